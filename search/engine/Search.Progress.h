// The percentage of a search run: the walk measured against the item counts the last
// complete run of the same paths found (IItemCountEstimates, kept by the settings), and,
// with the duplicates search active, the walk as the first half and the duplicate finder
// as the second. Any thread.
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"

#include <QStringList>

// The walk progress: -1 when a checked path (one not beginning with "-") of pScanPaths has
// no estimate; otherwise the processed files and folders of pProcessed against the sum of
// the estimates, rounded (halves to even, not capped at 100), 0 when that sum is 0.
int SearchWalkProgress(const QStringList& pScanPaths, const Ref<TProcessedItemCounts>& pProcessed);

// The progress of a run over pScanPaths. With pDuplicatesActive: 50 plus half the
// finder's own progress once pDuplicateFinder runs (an item that cannot tell counts as 0),
// before that half the walk progress (-1 stays -1). Otherwise the walk progress.
int SearchRunProgress(const QStringList& pScanPaths, const Ref<TProcessedItemCounts>& pProcessed,
                      bool pDuplicatesActive, const Ref<IWorkItem>& pDuplicateFinder);

// Keeps the processed count of every path of pScanPaths that has one as that path's
// estimate for the next run. Nothing is kept while no estimates are registered.
void StoreSearchItemEstimates(const QStringList& pScanPaths, const Ref<TProcessedItemCounts>& pProcessed);
