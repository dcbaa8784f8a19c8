#include "core/threading/Qiv.ThreadUtils.h"

namespace {

// Spins before a blocked thread goes to sleep; short enough that a lock held for long
// costs no CPU worth mentioning.
constexpr int cSpinLimit = 100;

inline void CpuRelax() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

} // namespace

bool TSlimReaderWriterLock::SleepWhile(uint32_t pState) noexcept
{
  const uint32_t lMarked = pState | cWaiters;
  if (lMarked != pState && !FLock.compare_exchange_strong(pState, lMarked, std::memory_order_relaxed))
    return false;
  FLock.wait(lMarked, std::memory_order_relaxed);
  return true;
}

void TSlimReaderWriterLock::BeginReadSlow() noexcept
{
  int lSpins = 0;
  for (;;) {
    uint32_t lState = FLock.load(std::memory_order_relaxed);
    if ((lState & cWriterBits) == 0) {
      if (FLock.compare_exchange_weak(lState, lState + 1, std::memory_order_acquire, std::memory_order_relaxed))
        return;
      continue;
    }
    if (lSpins < cSpinLimit) {
      ++lSpins;
      CpuRelax();
      continue;
    }
    SleepWhile(lState);
  }
}

void TSlimReaderWriterLock::BeginWriteSlow() noexcept
{
  int lSpins = 0;
  for (;;) {
    uint32_t lState = FLock.load(std::memory_order_relaxed);
    if ((lState & (cWriter | cReaderMask)) == 0) {
      // Taking the lock clears our waiting mark; other waiting writers set it again when
      // they wake. The sleepers mark stays, so that EndWrite wakes them.
      const uint32_t lTaken = (lState & ~cWriterWaiting) | cWriter;
      if (FLock.compare_exchange_weak(lState, lTaken, std::memory_order_acquire, std::memory_order_relaxed))
        return;
      continue;
    }
    if ((lState & cWriterWaiting) == 0) {
      // Hold back new readers while the present ones finish.
      FLock.compare_exchange_weak(lState, lState | cWriterWaiting, std::memory_order_relaxed);
      continue;
    }
    if (lSpins < cSpinLimit) {
      ++lSpins;
      CpuRelax();
      continue;
    }
    SleepWhile(lState);
  }
}

void TSlimReaderWriterLock::WakeWaiters() noexcept
{
  // The last reader left while others sleep (a writer waits for zero readers). Clear the
  // mark first: whoever still has to sleep after waking marks the word again.
  FLock.fetch_and(~cWaiters, std::memory_order_relaxed);
  FLock.notify_all();
}

bool TSlimReaderWriterLock::TryBeginRead() noexcept
{
  uint32_t lState = FLock.load(std::memory_order_relaxed);
  while ((lState & cWriterBits) == 0) {
    // A failed exchange means another reader came or went: try again.
    if (FLock.compare_exchange_weak(lState, lState + 1, std::memory_order_acquire, std::memory_order_relaxed))
      return true;
  }
  return false;
}

bool TSlimReaderWriterLock::TryBeginWrite() noexcept
{
  uint32_t lState = FLock.load(std::memory_order_relaxed);
  while ((lState & (cWriter | cReaderMask)) == 0) {
    const uint32_t lTaken = (lState & ~cWriterWaiting) | cWriter;
    if (FLock.compare_exchange_weak(lState, lTaken, std::memory_order_acquire, std::memory_order_relaxed))
      return true;
  }
  return false;
}

void TThreadSafeString::Assign(const QString& pValue)
{
  // Copy outside the lock: only the pointer swap happens under it, and the old value is
  // released after the lock is gone.
  QString lValue = pValue;
  {
    TWriteLockGuard lGuard(fLock);
    fValue.swap(lValue);
  }
}

TThreadSafeString::operator QString() const
{
  TReadLockGuard lGuard(fLock);
  return fValue;
}
