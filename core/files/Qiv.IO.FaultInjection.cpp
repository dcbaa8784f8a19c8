/*
 * Decides at each fault point whether a call is to fail, from faults armed earlier. Take asks the
 * lists shared by all threads first, then the calling thread's own list. The shared lists change
 * only under gAnyThreadLock, and an atomic count of their entries lets Take skip the lock while
 * they are empty.
 */
#include "core/files/Qiv.IO.FaultInjection.h"

#include <QList>
#include <QSet>
#include <atomic>
#include <mutex>

namespace {

struct TArmedFault
{
  TFaultPoint Point;
  QString Path;
  uint32_t Code;
  int Count;
  int Skip;
};

// Every Every-th path asking at Point fails; Failed holds the paths that did.
struct TEveryNthFault
{
  TFaultPoint Point;
  uint32_t Code;
  int64_t Every;
  int64_t Asked;
  QSet<QString> Failed;
};

thread_local QList<TArmedFault> tArmed;

std::mutex gAnyThreadLock;
QList<TArmedFault> gAnyThreadArmed;   // guarded by gAnyThreadLock
QList<TEveryNthFault> gEveryNthArmed; // guarded by gAnyThreadLock
std::atomic<int> gAnyThreadCount{0};  // entries of both lists

// Called under gAnyThreadLock.
uint32_t TakeEveryNthFault(TFaultPoint pPoint, const QString& pPath)
{
  for (TEveryNthFault& lFault : gEveryNthArmed) {
    if (lFault.Point != pPoint)
      continue;
    // With Every 3, the third counted call fails and its path is remembered. Later calls for that
    // path return here, before the counter moves.
    if (lFault.Failed.contains(pPath))
      return lFault.Code;
    if (++lFault.Asked % lFault.Every != 0)
      return 0;
    lFault.Failed.insert(pPath);
    return lFault.Code;
  }
  return 0;
}

uint32_t TakeAnyThreadFault(TFaultPoint pPoint, const QString& pPath)
{
  if (gAnyThreadCount.load(std::memory_order_acquire) == 0)
    return 0;
  std::lock_guard lGuard(gAnyThreadLock);
  for (qsizetype i = 0; i < gAnyThreadArmed.size(); ++i) {
    TArmedFault& lFault = gAnyThreadArmed[i];
    if (lFault.Point != pPoint || lFault.Path != pPath)
      continue;
    // Copied first, because removeAt below leaves lFault dangling.
    const uint32_t lCode = lFault.Code;
    if (--lFault.Count == 0) {
      gAnyThreadArmed.removeAt(i);
      gAnyThreadCount.fetch_sub(1, std::memory_order_acq_rel);
    }
    return lCode;
  }
  return TakeEveryNthFault(pPoint, pPath);
}

} // namespace

void TFaultInjection::Arm(TFaultPoint pPoint, const QString& pPath, uint32_t pCode, int pCount, int pSkip)
{
  if (pCount > 0)
    tArmed.append(TArmedFault{pPoint, pPath, pCode, pCount, pSkip});
}

void TFaultInjection::ArmForAnyThread(TFaultPoint pPoint, const QString& pPath, uint32_t pCode, int pCount)
{
  // An empty path is refused, as the shared list compares paths exactly and has no "any path"
  // entry.
  if (pCount <= 0 || pPath.isEmpty())
    return;
  std::lock_guard lGuard(gAnyThreadLock);
  gAnyThreadArmed.append(TArmedFault{pPoint, pPath, pCode, pCount, 0});
  gAnyThreadCount.fetch_add(1, std::memory_order_acq_rel);
}

void TFaultInjection::ArmEveryNth(TFaultPoint pPoint, uint32_t pCode, int pEvery)
{
  // Zero for pEvery would divide by zero in the modulo, and a zero code would read as "go ahead".
  if (pEvery <= 0 || pCode == 0)
    return;
  std::lock_guard lGuard(gAnyThreadLock);
  gEveryNthArmed.append(TEveryNthFault{pPoint, pCode, pEvery, 0, {}});
  gAnyThreadCount.fetch_add(1, std::memory_order_acq_rel);
}

void TFaultInjection::ClearAnyThread()
{
  std::lock_guard lGuard(gAnyThreadLock);
  // The sizes must be read before the lists are cleared.
  gAnyThreadCount.fetch_sub(int(gAnyThreadArmed.size() + gEveryNthArmed.size()), std::memory_order_acq_rel);
  gAnyThreadArmed.clear();
  gEveryNthArmed.clear();
}

uint32_t TFaultInjection::Take(TFaultPoint pPoint, const QString& pPath)
{
  // A shared fault wins and leaves the thread's own entries untouched, including their skip
  // counts.
  if (const uint32_t lAnyThread = TakeAnyThreadFault(pPoint, pPath))
    return lAnyThread;
  if (tArmed.isEmpty())
    return 0;
  for (qsizetype i = 0; i < tArmed.size(); ++i) {
    TArmedFault& lFault = tArmed[i];
    if (lFault.Point != pPoint || (!lFault.Path.isEmpty() && lFault.Path != pPath))
      continue;
    // With Skip 2 and Count 1, two matching calls pass and the third fails. A skipped call ends
    // the search, so later entries are not consulted.
    if (lFault.Skip > 0) {
      --lFault.Skip;
      return 0;
    }
    const uint32_t lCode = lFault.Code;
    if (--lFault.Count == 0)
      tArmed.removeAt(i);
    return lCode;
  }
  return 0;
}

int TFaultInjection::Pending()
{
  int lPending = 0;
  for (const TArmedFault& lFault : tArmed)
    lPending += lFault.Count;
  return lPending;
}

void TFaultInjection::Clear()
{
  tArmed.clear();
}
