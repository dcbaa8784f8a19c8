#include "core/base/Qiv.Core.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"

#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <new>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

QString TObject::ClassName() const
{
  return ClassNameOf(typeid(*this));
}

QString ClassNameOf(const std::type_info& pType)
{
  const char* lMangled = pType.name();
  int lStatus = 0;
  std::unique_ptr<char, decltype(&std::free)> lName(abi::__cxa_demangle(lMangled, nullptr, nullptr, &lStatus),
                                                    &std::free);
  return QString::fromUtf8(lStatus == 0 && lName ? lName.get() : lMangled);
}

bool TRefCount::Decrement() noexcept
{
  uint32_t lPrevious = fValue.fetch_sub(1, std::memory_order_acq_rel);
  if (lPrevious != 1u)
    return false;
  // Nobody holds a reference any more; mark the object as being destroyed so that code
  // inspecting it during destruction sees a dying object, and so that a temporary
  // reference taken (and dropped) during Dispose cannot bring the count to zero again.
  fValue.fetch_or(DestroyingFlag, std::memory_order_acq_rel);
  return true;
}

namespace {
void DefaultDestructionErrorHandler(const TObject& pObject, const std::exception& pError)
{
  qWarning("Exception while destroying %s: %s", qUtf8Printable(pObject.ClassName()), pError.what());
}
std::atomic<TDestructionErrorHandler> gDestructionErrorHandler{&DefaultDestructionErrorHandler};

} // namespace

void SetDestructionErrorHandler(TDestructionErrorHandler pHandler)
{
  gDestructionErrorHandler.store(pHandler ? pHandler : &DefaultDestructionErrorHandler);
}

void ReportDestructionError(const TObject& pObject, const std::exception& pError) noexcept
{
  try {
    gDestructionErrorHandler.load()(pObject, pError);
  } catch (...) {
  }
}

// Runs the object's last step before its destructor; an exception cannot leave a
// release, so it goes to the destruction error handler.
template <class T>
void QivDetail::TDestroyer::Destroy(T* pObject) noexcept
{
  try {
    pObject->BeforeDestruction();
  } catch (const std::exception& e) {
    ReportDestructionError(*pObject, e);
  } catch (...) {
    ReportDestructionError(*pObject, std::runtime_error("unknown exception"));
  }
  delete pObject;
}

template <class TBase>
void TRefCounted<TBase>::Release() noexcept
{
  if (FRefCount.Decrement())
    QivDetail::TDestroyer::Destroy(this);
}

template <class TBase>
void* TRefCounted<TBase>::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return pQuery.Cast(this);
}

template class TRefCounted<TObject>;
template class TRefCounted<TPersistent>;

TUpdatable::TUpdatable(TNotifyEvent pEndUpdateHandler)
    : fEndUpdateHandler(std::move(pEndUpdateHandler))
{
}

void TUpdatable::BeginUpdate()
{
  fUpdateCount.fetch_add(1, std::memory_order_acq_rel);
}

void TUpdatable::EndUpdate()
{
  if (fUpdateCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && fEndUpdateHandler)
    fEndUpdateHandler(this);
}

bool TUpdatable::IsUpdating()
{
  return fUpdateCount.load(std::memory_order_acquire) > 0;
}

void TPersistent::Assign(TPersistent* Source)
{
  if (Source)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest)
{
  Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* Source)
{
  QString lSourceName = Source ? Source->ClassName() : QStringLiteral("nil");
  throw EConvertError(Format(QStringLiteral("Cannot assign a %s to a %s"), {lSourceName, ClassName()}));
}

void TInterfacedPersistentRefCount::BeforeDestruction()
{
  int32_t lCount = RefCount();
  if (lCount > 0)
    throw EInvalidOperation(
        Format(QStringLiteral("Object %s gets destroyed even though it is still referenced by %d instances."),
               {ClassName(), QString::number(lCount)}));
}

void TInterfacedPersistentRefCount::Free()
{
  BeforeDestruction();
  delete this;
}

namespace {

std::atomic<std::size_t> gCastMemoPairs{0};

// Frees the calling thread's cast memories at its end.
struct TCastMemosOwner
{
  void Hold() noexcept {}
  ~TCastMemosOwner()
  {
    QivDetail::TThreadCastMemos& lMemos = QivDetail::tCastMemos;
    for (std::size_t i = 0; i < lMemos.ChunkCount; ++i)
      delete[] lMemos.Chunks[i];
    delete[] lMemos.Chunks;
    lMemos = {nullptr, 0, true};
  }
};
thread_local TCastMemosOwner tCastMemosOwner;

} // namespace

std::size_t QivDetail::NewCastMemoIndex() noexcept
{
  return gCastMemoPairs.fetch_add(1, std::memory_order_relaxed);
}

QivDetail::TCastMemo* QivDetail::NewCastMemo(std::size_t pIndex) noexcept
{
  TThreadCastMemos& lMemos = tCastMemos;
  if (lMemos.Ended)
    return nullptr;
  const std::size_t lChunk = pIndex / cCastMemoChunk;
  if (lChunk >= lMemos.ChunkCount) {
    // Room for the chunks of every pair numbered so far, so that the list grows rarely.
    const std::size_t lPairs = std::max(pIndex + 1, gCastMemoPairs.load(std::memory_order_relaxed));
    const std::size_t lCount = std::max(lChunk + 1, (lPairs + cCastMemoChunk - 1) / cCastMemoChunk);
    auto** lChunks = new (std::nothrow) TCastMemo*[lCount]();
    if (!lChunks)
      return nullptr;
    if (!lMemos.Chunks)
      tCastMemosOwner.Hold(); // its end frees what this thread makes
    std::copy(lMemos.Chunks, lMemos.Chunks + lMemos.ChunkCount, lChunks);
    delete[] lMemos.Chunks;
    lMemos.Chunks = lChunks;
    lMemos.ChunkCount = lCount;
  }
  if (!lMemos.Chunks[lChunk]) {
    lMemos.Chunks[lChunk] = new (std::nothrow) TCastMemo[cCastMemoChunk * cCastMemoSize];
    if (!lMemos.Chunks[lChunk])
      return nullptr;
  }
  return lMemos.Chunks[lChunk] + (pIndex % cCastMemoChunk) * cCastMemoSize;
}

namespace {

// The process id, read once per process, and the calling thread's kernel id, read once per
// thread: the question is asked for every notification and update, and each read is a
// system call. A child made by fork has one thread, the one that forked: the handler gives
// it the child's ids.
std::atomic<pid_t> gProcessId{0};
thread_local pid_t tThreadId = 0;

void TakeIdsAfterFork() noexcept
{
  gProcessId.store(getpid(), std::memory_order_relaxed);
  tThreadId = static_cast<pid_t>(syscall(SYS_gettid));
}

} // namespace

bool IsMainThread() noexcept
{
  [[maybe_unused]] static const bool sKnown = [] {
    gProcessId.store(getpid(), std::memory_order_relaxed);
    pthread_atfork(nullptr, nullptr, TakeIdsAfterFork);
    return true;
  }();
  if (tThreadId == 0)
    tThreadId = static_cast<pid_t>(syscall(SYS_gettid));
  return tThreadId == gProcessId.load(std::memory_order_relaxed);
}

bool IsInterfaceObjectDestroying(IInterface* pObject) noexcept
{
  auto* lObject = dynamic_cast<TInterfacedObject*>(pObject);
  return lObject && lObject->IsDestroying();
}
