/*
 * Counts the pending users of each name and lets threads block until a set of names is free.
 * AddReference raises a count and opens the registration phase; the releasing, reading and waiting
 * methods first go through WaitForRegistrationEnd, which returns once EndRegistration has cleared
 * the flag. The counts live under fLock, while fReleaseLock and fReleased only carry the wake-up
 * from a release to a waiter.
 */
#include "core/threading/Qiv.GlobalResource.h"

#include "core/threading/Qiv.SysUtils.h"

namespace {

constexpr uint32_t cRegistrationPollMilliseconds = 100;

std::atomic<IGlobalResourceReferences*> gGlobalResourceReferences{nullptr};

// Adds pDelta with the wrap-around of 32-bit arithmetic (no undefined overflow).
int32_t AddWrapping(int32_t pValue, int32_t pDelta)
{
  return static_cast<int32_t>(static_cast<uint32_t>(pValue) + static_cast<uint32_t>(pDelta));
}

} // namespace

Ref<IGlobalResourceReferences> TGlobalResourceReferences::Instance()
{
  IGlobalResourceReferences* lCurrent = gGlobalResourceReferences.load(std::memory_order_acquire);
  if (!lCurrent) {
    // The stored reference is held until the process ends.
    IGlobalResourceReferences* lNew = Make<TGlobalResourceReferences>().Detach();
    // When the exchange fails it writes the winner's pointer into lCurrent, so the losing thread
    // only has to drop its own table.
    if (gGlobalResourceReferences.compare_exchange_strong(lCurrent, lNew, std::memory_order_acq_rel))
      lCurrent = lNew;
    else
      lNew->Release();
  }
  return Ref<IGlobalResourceReferences>(lCurrent);
}

void TGlobalResourceReferences::AddReference(const QString& pName)
{
  TWriteLockGuard lGuard(fLock);
  // An unseen name is inserted with 0 here, so its first reference makes it 1.
  int32_t& lCount = fCounts[pName];
  lCount = AddWrapping(lCount, 1);
  fRegistering.store(true, std::memory_order_release);
}

void TGlobalResourceReferences::ReleaseReference(const QString& pName)
{
  WaitForRegistrationEnd();
  {
    TWriteLockGuard lGuard(fLock);
    int32_t& lCount = fCounts[pName];
    lCount = AddWrapping(lCount, -1);
  }
  // Taking the lock orders the wake after a waiter's last look at the counts.
  {
    const std::lock_guard<std::mutex> lRelease(fReleaseLock);
  }
  fReleased.notify_all();
}

bool TGlobalResourceReferences::WaitUntilReleased(const QStringList& pNames, std::chrono::milliseconds pTimeout)
{
  const auto lDeadline = std::chrono::steady_clock::now() + pTimeout;
  WaitForRegistrationEnd();
  const auto lReleased = [this, &pNames] {
    TReadLockGuard lGuard(fLock);
    // The counts offset each other: 2 and -1 add up to 1 and keep the waiter asleep, 1 and -1 add
    // up to 0 and let it go on.
    int64_t lSum = 0;
    for (const QString& lName : pNames)
      lSum += fCounts.value(lName, 0);
    return lSum <= 0;
  };
  std::unique_lock<std::mutex> lRelease(fReleaseLock);
  // The condition is tested before the first sleep and again at the deadline, so free names answer
  // true even with no time left. It takes fLock while fReleaseLock is held; ReleaseReference gives
  // fLock back before it touches fReleaseLock, so the two locks never wait on each other.
  return fReleased.wait_until(lRelease, lDeadline, lReleased);
}

int32_t TGlobalResourceReferences::GetReferenceCount(const QString& pName)
{
  WaitForRegistrationEnd();
  TReadLockGuard lGuard(fLock);
  return fCounts.value(pName, 0);
}

void TGlobalResourceReferences::EndRegistration()
{
  fRegistering.store(false, std::memory_order_release);
  SignalMainThreadWait(); // the waits in WaitForRegistrationEnd look again
}

void TGlobalResourceReferences::WaitForRegistrationEnd()
{
  const auto lEnded = [this] { return !fRegistering.load(std::memory_order_acquire); };
  while (!TSystem::Delay(cRegistrationPollMilliseconds, TSystem::pmDefault, lEnded)) {
  }
}
