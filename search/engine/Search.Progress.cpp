/*
 * Turns counts of walked files and folders into a percentage, measured against per-path estimates
 * in a store that is resolved anew on each call. SearchRunProgress builds on SearchWalkProgress,
 * and StoreSearchItemEstimates writes the counts of a run back, where they become the measure for
 * the next one.
 */
#include "search/engine/Search.Progress.h"

#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.Search.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

namespace {

Ref<IItemCountEstimates> SearchItemEstimates()
{
  Ref<IItemCountEstimates> lEstimates;
  TQivGlobalContainer::TryResolve<IItemCountEstimates>(lEstimates);
  return lEstimates;
}

} // namespace

int SearchWalkProgress(const QStringList& pScanPaths, const Ref<TProcessedItemCounts>& pProcessed)
{
  const Ref<IItemCountEstimates> lEstimates = SearchItemEstimates();
  int64_t lTotal = 0;
  for (const QString& lPath : pScanPaths) {
    if (lPath.startsWith(QLatin1Char('-')))
      continue;
    TItemCount lEstimate;
    // One checked path without an estimate makes the whole total unknown, so the sum is given up
    // rather than understated. A missing store counts the same.
    if (!lEstimates || !lEstimates->TryGetItemCount(lPath, lEstimate))
      return -1;
    lTotal += lEstimate.Files + lEstimate.Folders;
  }
  if (lTotal == 0)
    return 0;
  int64_t lProcessed = 0;
  if (pProcessed) {
    const Ref<IEnumerator<TPair<QString, TItemCount>>> lEntries = pProcessed->GetEnumerator();
    while (lEntries->MoveNext()) {
      const TItemCount lCount = lEntries->GetCurrent().Value;
      lProcessed += lCount.Files + lCount.Folders;
    }
  }
  // Estimates of 150 files and 50 folders with 60 items processed give 60 / 200, so 30.
  return int(Round(double(lProcessed) / double(lTotal) * 100.0));
}

int SearchRunProgress(const QStringList& pScanPaths, const Ref<TProcessedItemCounts>& pProcessed,
                      bool pDuplicatesActive, const Ref<IWorkItem>& pDuplicateFinder)
{
  if (!pDuplicatesActive)
    return SearchWalkProgress(pScanPaths, pProcessed);
  if (pDuplicateFinder) {
    const Ref<IProgressive> lProgressive = Supports<IProgressive>(pDuplicateFinder);
    const int lFinder = lProgressive ? lProgressive->GetProgress() : 0;
    // A finder at 30 shows 65; one still at 0 shows 50, where a finished walk leaves off.
    return int(Round(lFinder / 2.0)) + 50;
  }
  const int lWalk = SearchWalkProgress(pScanPaths, pProcessed);
  return lWalk < 0 ? -1 : int(Round(lWalk / 2.0));
}

void StoreSearchItemEstimates(const QStringList& pScanPaths, const Ref<TProcessedItemCounts>& pProcessed)
{
  const Ref<IItemCountEstimates> lEstimates = SearchItemEstimates();
  if (!lEstimates || !pProcessed)
    return;
  for (const QString& lPath : pScanPaths) {
    TItemCount lCount;
    if (pProcessed->TryGetValue(lPath, lCount))
      lEstimates->SetItemCount(lPath, lCount);
  }
}
