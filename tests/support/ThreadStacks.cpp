#include "tests/support/ThreadStacks.h"

#include <cstdint>
#include <cstdlib>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

size_t PageSize()
{
  static const size_t sPage = size_t(::sysconf(_SC_PAGESIZE));
  return sPage;
}

// Starts a thread with pAttributes (default attributes when null) that runs pBody, and waits.
bool RunThread(const pthread_attr_t* pAttributes, const std::function<void()>& pBody)
{
  const auto lStart = [](void* pArgument) -> void* {
    (*static_cast<const std::function<void()>*>(pArgument))();
    return nullptr;
  };
  pthread_t lThread;
  if (::pthread_create(&lThread, pAttributes, lStart, const_cast<std::function<void()>*>(&pBody)) != 0)
    return false;
  ::pthread_join(lThread, nullptr);
  return true;
}

// Runs pBody on a thread whose stack is pStackSize bytes of memory of its own, below them a
// guard page; false when it could not be made. Not glibc's stacks: it hands a new thread a
// cached stack of up to four times the size asked, which would give the thread far more.
bool RunWithStackSize(size_t pStackSize, const std::function<void()>& pBody)
{
  const size_t lPage = PageSize();
  const size_t lMapped = pStackSize + lPage;
  void* const lMemory =
      ::mmap(nullptr, lMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (lMemory == MAP_FAILED)
    return false;
  bool lRan = false;
  pthread_attr_t lAttributes;
  if (::mprotect(lMemory, lPage, PROT_NONE) == 0 && ::pthread_attr_init(&lAttributes) == 0) {
    lRan = ::pthread_attr_setstack(&lAttributes, static_cast<char*>(lMemory) + lPage, pStackSize) == 0 &&
           RunThread(&lAttributes, pBody);
    ::pthread_attr_destroy(&lAttributes);
  }
  ::munmap(lMemory, lMapped);
  return lRan;
}

// What a thread's code loses of its stack size: measured on one thread with room to spare.
size_t StackOverhead()
{
  static const size_t sOverhead = [] {
    const size_t lProbeSize = size_t(8) << 20;
    size_t lUsable = 0;
    if (!RunWithStackSize(lProbeSize, [&lUsable] { lUsable = UsableStackOfThisThread(); }) || lUsable == 0 ||
        lUsable > lProbeSize)
      std::abort(); // no thread of 8 MiB: nothing in this process could run anyway
    return lProbeSize - lUsable;
  }();
  return sOverhead;
}

// Checks on the thread itself that its code has pUsable bytes, within a page.
testing::AssertionResult CheckUsable(size_t pUsable, size_t pGot)
{
  const size_t lOff = pGot > pUsable ? pGot - pUsable : pUsable - pGot;
  if (lOff > PageSize())
    return testing::AssertionFailure() << "the thread's code has " << pGot << " bytes of stack, not " << pUsable;
  return testing::AssertionSuccess();
}

} // namespace

size_t UsableStackOfThisThread()
{
  pthread_attr_t lAttributes;
  if (::pthread_getattr_np(::pthread_self(), &lAttributes) != 0)
    return 0;
  void* lLowest = nullptr;
  size_t lSize = 0;
  const bool lKnown = ::pthread_attr_getstack(&lAttributes, &lLowest, &lSize) == 0;
  ::pthread_attr_destroy(&lAttributes);
  // The frame's own address, not a local's: under AddressSanitizer locals may live on its
  // heap-allocated fake stack.
  const auto lHere = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const auto lFloor = reinterpret_cast<uintptr_t>(lLowest);
  return lKnown && lHere > lFloor ? size_t(lHere - lFloor) : 0;
}

size_t StackSizeForUsable(size_t pUsable)
{
  const size_t lPage = PageSize();
  return (pUsable + StackOverhead() + lPage - 1) / lPage * lPage;
}

testing::AssertionResult RunWithUsableStack(size_t pUsable, const std::function<void()>& pBody)
{
  testing::AssertionResult lResult = testing::AssertionSuccess();
  const bool lRan = RunWithStackSize(StackSizeForUsable(pUsable), [&] {
    lResult = CheckUsable(pUsable, UsableStackOfThisThread());
    if (lResult)
      pBody();
  });
  if (!lRan)
    return testing::AssertionFailure() << "no thread with " << StackSizeForUsable(pUsable) << " bytes of stack";
  return lResult;
}

testing::AssertionResult SetDefaultUsableStack(size_t pUsable)
{
  pthread_attr_t lAttributes;
  if (::pthread_attr_init(&lAttributes) != 0)
    return testing::AssertionFailure() << "no thread attributes";
  const size_t lSize = StackSizeForUsable(pUsable);
  const bool lSet =
      ::pthread_attr_setstacksize(&lAttributes, lSize) == 0 && ::pthread_setattr_default_np(&lAttributes) == 0;
  ::pthread_attr_destroy(&lAttributes);
  if (!lSet)
    return testing::AssertionFailure() << "the default stack size " << lSize << " was refused";
  testing::AssertionResult lResult = testing::AssertionFailure() << "no thread with the default attributes";
  RunThread(nullptr, [&] { lResult = CheckUsable(pUsable, UsableStackOfThisThread()); });
  return lResult;
}
