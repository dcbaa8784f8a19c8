/*
 * Runs one duplicate search over a list of candidates and sends what it finds to the search
 * results. DoWork picks the route: folders have a pass of their own, while files are narrowed by
 * size when checksums are compared and then queried in one pass or two. Query items work out a key
 * per candidate and pass it to the shared group generator, which calls back into
 * NewDuplicateAdded. Pool threads and the search's own thread share the atomic counters behind
 * progress and status, and the list of second-pass items, which has its own lock. Unique files can
 * be told apart only after grouping has ended, so they are published last.
 */
#include "search/engine/Search.Duplicates.WorkItems.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/threading/ThreadPool.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "search/engine/Search.Results.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

Ref<TSearchResults> NewDuplicateCandidatesList()
{
  return TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
}

// Whether two candidates are equal in pColumn, as the candidate filter compares them.
bool DuplicateCandidatesEqualIn(const Ref<IHierarchicalObject>& pLeft, const Ref<IHierarchicalObject>& pRight,
                                const TShellColumnId& pColumn)
{
  // The way of comparing depends on the column: MD5 goes through the shared comparer, SHA-256 is
  // compared as its formatted text, and other columns by their plain value.
  if (pColumn == Own(vt_MD5))
    return THierarchicalComparer::Compare(Ref<IHierarchicalBase>(pLeft), Ref<IHierarchicalBase>(pRight), pColumn,
                                          false) == 0;
  if (pColumn == Own(vt_SHA256))
    return pLeft->GetFormattedString(pColumn) == pRight->GetFormattedString(pColumn);
  return pLeft->GetPlainValue(pColumn) == pRight->GetPlainValue(pColumn);
}

// Lets other code obtain the work item through an interface. It keeps no state, so one instance
// can serve any number of searches. Missing options or candidates give null here, because the work
// item's constructor dereferences both without a test.
class TDuplicatesSearchHandOff : public TInterfacedObject, public virtual IDuplicatesSearchHandOff
{
public:
  Ref<IWorkItem> CreateDuplicateSearchWorkItem(const Ref<IKRVSearch>& pSearch, const Ref<TFileSearchOptions>& pOptions,
                                               const Ref<TSearchResults>& pCandidates) override
  {
    if (!pOptions || !pCandidates)
      return nullptr;
    return Make<TDuplicateSearchWorkItem>(pSearch, pOptions, pCandidates);
  }
};

} // namespace

// A search by file content alone becomes a search by the checksum column chosen in the options, so
// [content] turns into [vt_MD5] when that is the method. A list that mixes content with another
// column stays as it is. The isEmpty test matters because all_of is true for an empty list, which
// would otherwise turn into a checksum search.
TMetaDataArray TDuplicateSearchWorkItem::CompareColumnsOf(const TFileSearchOptions& pOptions)
{
  const TMetaDataArray& lColumns = pOptions.GetDuplicatesCompareMetaDataArray();
  const TShellColumnId lContent = TPatternTargetHelper::ToMetaData(ptaFileContent);
  if (!lColumns.isEmpty() && std::all_of(lColumns.cbegin(), lColumns.cend(),
                                         [&lContent](const TShellColumnId& pColumn) { return pColumn == lContent; }))
    return TMetaDataArray{pOptions.DuplicatesSearchChecksumMethod};
  return lColumns;
}

TDuplicateSearchWorkItem::TDuplicateSearchWorkItem(const Ref<IKRVSearch>& pSearch,
                                                   const Ref<TFileSearchOptions>& pSearchOptions,
                                                   const Ref<TSearchResults>& pCandidates)
    : TBasicWorkItem(Supports<ICancellationIndicator>(pSearch))
    , fDuplicatesCompareTypes(CompareColumnsOf(*pSearchOptions))
    , fCandidatesList(pCandidates)
    , fSearchMode(pSearchOptions->DuplicatesSearchMode)
    , fSearch(pSearch)
{
  // ComparesChecksums reads fDuplicatesCompareTypes, which the initializer list has already
  // filled. Zero means there is no partial first pass, and searches that compare no checksum
  // always get zero, so their items never carry a read length.
  fSmallChecksumSize = ComparesChecksums() ? pSearchOptions->DuplicatesSmallCheckSumSize : 0;
  fItemsRemaining = fCandidatesList->GetCount();
  fItemsInPass = fCandidatesList->GetCount();
  // Filter replaces fCandidatesList and drops files whose size nobody shares, yet exactly those
  // are unique. This copy of the full list is what PublishUniqueFiles walks later.
  if (fSearchMode == TDuplicatesSearchMode::UniqueFiles) {
    fOriginalCandidatesList = NewDuplicateCandidatesList();
    fOriginalCandidatesList->AddRange(Ref<IEnumerable<Ref<IHierarchicalObject>>>(fCandidatesList));
  }
  TWorkerPoolConfig lConfig = TWorkerPoolConfig::Create();
  lConfig.MaxCpuUsage = 90;
  lConfig.MaxRunningThreads = std::max(1, TModelSettings::Current()->MaximumThreads);
  // Every thread at once: the pool lives for this one search, whose items are all queued
  // in one batch, and growing by one thread per check interval would leave most of them
  // waiting on a single worker.
  lConfig.MinRunningThreads = lConfig.MaxRunningThreads;
  fChecksumThreadPool = TWorkerPool::CreateInstance(lConfig);
  fDuplicateGroupGenerator = Make<TDuplicatesGroupGenerator>();
  fDuplicateGroupGenerator->SetOnNewDuplicateAdded(
      [this](const Ref<IHierarchicalObject>& pItem) { NewDuplicateAdded(pItem); });
  fUpdateAggregator = Make<TUpdateAggregator>([this] { UpdateStatus(); }, false, 500, true);
  TDebug::Log(QString::number(fCandidatesList->GetCount()) + QStringLiteral(" items in candidates list"));
}

TDuplicateSearchWorkItem::~TDuplicateSearchWorkItem()
{
  // The aggregator and the generator both hold callbacks that capture this as a plain pointer.
  // They are cut off first, so neither can call into an object that is being taken apart.
  fUpdateAggregator->Dispose();
  fDuplicateGroupGenerator->SetOnNewDuplicateAdded({});
  fChecksumThreadPool = nullptr;
  TDebug::Log(QStringLiteral("TDuplicateSearchWorkItem destroyed"));
}

bool TDuplicateSearchWorkItem::ComparesChecksums() const
{
  return fDuplicatesCompareTypes.contains(Own(vt_MD5)) || fDuplicatesCompareTypes.contains(Own(vt_SHA256));
}

// With 200 files in the pass and 50 remaining this gives (200 - 50) / 200, so 75. The value may
// fall during a two-pass search, since QueueSecondPass raises both counters: 100 in the pass with
// 20 remaining is 80, and 60 more files make it 160 with 80 remaining, so 50. An empty pass counts
// as done.
int TDuplicateSearchWorkItem::GetProgress()
{
  const int lCount = fItemsInPass.load();
  if (lCount <= 0)
    return 100;
  return int(std::nearbyint(double(lCount - fItemsRemaining.load()) / lCount * 100.0));
}

void TDuplicateSearchWorkItem::Finished()
{
  if (GetStatus() != TTaskStatus::Canceled) {
    TBasicWorkItem::Finished();
    return;
  }
  // The pool delivers no completion for a cancelled item; the search waits for it.
  if (const TWorkDoneEvent lEvent = GetOnWorkDone())
    lEvent(Ref<IWorkItem>(this));
}

// Looks the list up anew on each call and gives null when there is no search collection, so
// callers test the result before adding to it.
Ref<TSearchResults> TDuplicateSearchWorkItem::ResultList()
{
  const auto lCollection = TSearchContainer::Instance()->SearchCollection();
  return lCollection ? lCollection->GetItem(PresenterIDDuplicatesSearch) : nullptr;
}

void TDuplicateSearchWorkItem::DoWork()
{
  if (fSearchMode == TDuplicatesSearchMode::DuplicateFolders) {
    RunFolderPass();
    return;
  }
  // Files of different sizes cannot have equal contents, so a file whose size no other candidate
  // shares is dropped before anything is read. Without checksums this step is left out, because
  // files with equal names, for instance, may well differ in size.
  if (ComparesChecksums())
    Filter({Own(vt_Size)}, 0);
  if (ComparesChecksums() && fSmallChecksumSize != 0)
    RunTwoPasses();
  else
    RunQueryPass();
  WaitWhilePaused();
  if (IsCancellationRequested())
    return;
  // Reached only when the passes ran to their end. After a cancellation some files would have no
  // group merely because they were never compared, and they would be listed as unique.
  if (fSearchMode == TDuplicatesSearchMode::UniqueFiles)
    PublishUniqueFiles();
}

// Keeps candidates that equal a neighbour in pColumns. Sorting brings equal items together, so
// comparing each item with the next one is enough. Sizes 5, 7, 7, 7, 9 leave the three 7s. The
// result stays in sorted order, which SideBySideRuns relies on after a filter by size. A list of
// one item or none ends up empty.
void TDuplicateSearchWorkItem::Filter(const TMetaDataArray& pColumns, int64_t pMinSize)
{
  QList<Ref<IHierarchicalObject>> lItems = fCandidatesList->ToArray();
  const Ref<TDuplicateFileListEntryComparer> lComparer = Make<TDuplicateFileListEntryComparer>(pColumns);
  std::stable_sort(lItems.begin(), lItems.end(),
                   [&](const Ref<IHierarchicalObject>& pLeft, const Ref<IHierarchicalObject>& pRight) {
                     return lComparer->Compare(pLeft, pRight) < 0;
                   });
  const bool lChecksums = ComparesChecksums();
  QList<Ref<IHierarchicalObject>> lKept;
  for (qsizetype i = 0; i + 1 < lItems.size(); ++i) {
    const Ref<IHierarchicalObject>& lLeft = lItems[i];
    const int64_t lSize = lLeft->GetSize();
    // Empty files all have the same digest and would form one large, meaningless group, so a
    // checksum search passes over them.
    if ((lChecksums && lSize == 0) || lSize < pMinSize || lLeft->GetPlainValue(Own(vt_ErrorCode)) != 0)
      continue;
    const Ref<IHierarchicalObject>& lRight = lItems[i + 1];
    if (!std::all_of(pColumns.cbegin(), pColumns.cend(),
                     [&](const TShellColumnId& pColumn) { return DuplicateCandidatesEqualIn(lLeft, lRight, pColumn); }))
      continue;
    // In a run of equal items the left one was already appended as the right one of the pair
    // before. Checking the last entry keeps it from being listed twice.
    if (lKept.isEmpty() || lKept.last() != lLeft)
      lKept.append(lLeft);
    lKept.append(lRight);
  }
  const Ref<TSearchResults> lFiltered = NewDuplicateCandidatesList();
  for (const Ref<IHierarchicalObject>& lItem : lKept)
    lFiltered->Add(lItem);
  fCandidatesList = lFiltered;
  TDebug::Log(QString::number(lFiltered->GetCount()) + QStringLiteral(" items in filtered candidates list"));
}

// Queries each candidate once. The read length is zero whenever this is reached, so checksum items
// cover whole files. Metadata items run one after another on this thread, while checksum items go
// to the pool in runs of one size. The lambdas capture locals by reference, which holds because
// RunItems does not return before it has made its last item.
void TDuplicateSearchWorkItem::RunQueryPass()
{
  const QList<Ref<IHierarchicalObject>> lCandidates = fCandidatesList->ToArray();
  const auto lItemOf = [&](qsizetype pIndex) {
    return CreateDuplicateQueryWorkItem({Ref<ISearch>(fSearch),
                                         lCandidates[pIndex],
                                         fDuplicateGroupGenerator,
                                         fSmallChecksumSize,
                                         fDuplicatesCompareTypes,
                                         {},
                                         {}});
  };
  if (!ComparesChecksums()) {
    RunItems(lCandidates.size(), lItemOf, false);
    return;
  }
  const QList<QPair<qsizetype, qsizetype>> lRuns = SideBySideRuns(lCandidates);
  RunItems(
      lRuns.size(), [&](qsizetype pRun) { return ItemOfRun(lRuns[pRun], lItemOf); }, true, lCandidates.size());
}

// Cuts the candidates into pairs of first index and count, each covering files of one size. Equal
// sizes must be adjacent in the list, otherwise they end up in separate runs and are not read
// together.
QList<QPair<qsizetype, qsizetype>>
TDuplicateSearchWorkItem::SideBySideRuns(const QList<Ref<IHierarchicalObject>>& pCandidates)
{
  QList<QPair<qsizetype, qsizetype>> lRuns;
  const qsizetype lMost = qsizetype(TContinuedDigest::cSideBySideFiles);
  for (qsizetype lStart = 0; lStart < pCandidates.size();) {
    const int64_t lSize = pCandidates[lStart]->GetSize();
    qsizetype lEnd = lStart + 1;
    while (lEnd < pCandidates.size() && pCandidates[lEnd]->GetSize() == lSize)
      ++lEnd;
    // A run of one size in parts of at most lMost, as even as they come.
    const qsizetype lParts = (lEnd - lStart + lMost - 1) / lMost;
    // The integer bounds spread the remainder, so no part is left with a lone file while others
    // are full. If the limit were 4, ten files would need (10 + 3) / 4 = 3 parts with bounds 0, 3,
    // 6 and 10, giving 3, 3 and 4 files.
    for (qsizetype lPart = 0; lPart < lParts; ++lPart) {
      const qsizetype lFrom = lStart + (lEnd - lStart) * lPart / lParts;
      const qsizetype lTo = lStart + (lEnd - lStart) * (lPart + 1) / lParts;
      lRuns.append({lFrom, lTo - lFrom});
    }
    lStart = lEnd;
  }
  return lRuns;
}

Ref<IWorkItem>
TDuplicateSearchWorkItem::ItemOfRun(const QPair<qsizetype, qsizetype>& pRun,
                                    const std::function<Ref<TDuplicateQueryHashWorkItem>(qsizetype)>& pItemOf)
{
  // A lone file has nothing to be read beside, so its query item is used directly. RunItems tells
  // the two kinds apart by type when it counts files.
  if (pRun.second == 1)
    return pItemOf(pRun.first);
  QList<Ref<TDuplicateQueryHashWorkItem>> lItems;
  for (qsizetype i = pRun.first; i < pRun.first + pRun.second; ++i)
    lItems.append(pItemOf(i));
  return Make<TDuplicateQueryBatchWorkItem>(Ref<ISearch>(fSearch), std::move(lItems));
}

// The first-pass items of the candidates of one size larger than the read length.
struct TDuplicateSearchWorkItem::TPartialKeyGroup
{
  // First-pass items of this size that have not ended yet, including those not created so far.
  std::atomic<int> Pending{0};
  std::mutex Lock;
  QList<Ref<TDuplicateQueryHashWorkItem>> Items; // guarded by Lock; emptied once evaluated
};

// The first pass hashes at most fSmallChecksumSize bytes per file, which completes the key of
// files no longer than that. Longer files are grouped by size, and once a group's last item has
// ended, PartialKeysKnown queues the members worth reading whole. Both passes therefore overlap on
// the pool, and this method waits for the first and then the second.
void TDuplicateSearchWorkItem::RunTwoPasses()
{
  QList<Ref<IHierarchicalObject>> lCandidates = fCandidatesList->ToArray();
  // The largest files first, so that their second pass overlaps the rest of the first.
  std::stable_sort(lCandidates.begin(), lCandidates.end(),
                   [](const Ref<IHierarchicalObject>& pLeft, const Ref<IHierarchicalObject>& pRight) {
                     return pLeft->GetSize() > pRight->GetSize();
                   });
  // Each group knows all its members before the first of them is queued: its last item
  // to end is the one that evaluates it.
  QHash<int64_t, std::shared_ptr<TPartialKeyGroup>> lGroups;
  // The comparison is strict: with a read length of 4096, a file of 4096 bytes already has its
  // complete key after the first pass, while one of 4097 bytes joins a group.
  for (const Ref<IHierarchicalObject>& lCandidate : std::as_const(lCandidates))
    if (lCandidate->GetSize() > fSmallChecksumSize) {
      std::shared_ptr<TPartialKeyGroup>& lEntry = lGroups[lCandidate->GetSize()];
      if (!lEntry)
        lEntry = std::make_shared<TPartialKeyGroup>();
      lEntry->Pending.fetch_add(1);
    }
  const auto lItemOf = [&](qsizetype pIndex) {
    const Ref<IHierarchicalObject>& lCandidate = lCandidates[pIndex];
    TDuplicatesWorkItemParameters lParameters{Ref<ISearch>(fSearch),
                                              lCandidate,
                                              fDuplicateGroupGenerator,
                                              fSmallChecksumSize,
                                              fDuplicatesCompareTypes,
                                              {},
                                              {}};
    std::shared_ptr<TPartialKeyGroup> lGroup =
        lCandidate->GetSize() > fSmallChecksumSize ? lGroups.value(lCandidate->GetSize()) : nullptr;
    if (lGroup)
      lParameters.OnQueried = [this, lGroup](TDuplicateQueryHashWorkItem&) {
        // fetch_sub returns the value before the subtraction. Three members see 3, 2 and 1, so
        // exactly one of them, the last to end, evaluates the group.
        if (lGroup->Pending.fetch_sub(1) == 1)
          PartialKeysKnown(*lGroup);
      };
    const Ref<TDuplicateQueryHashWorkItem> lItem = CreateDuplicateQueryWorkItem(lParameters);
    // The item enters the group before it is returned and can be queued. When Pending reaches
    // zero, each member has ended and so the list is complete.
    if (lGroup) {
      const std::lock_guard lGuard(lGroup->Lock);
      lGroup->Items.append(lItem);
    }
    return lItem;
  };
  const QList<QPair<qsizetype, qsizetype>> lRuns = SideBySideRuns(lCandidates);
  RunItems(
      lRuns.size(), [&](qsizetype pRun) { return ItemOfRun(lRuns[pRun], lItemOf); }, true, lCandidates.size());
  // Every first-pass item has ended its DoWork, so every second-pass item is queued.
  IWorkItems lSecondPass;
  if (!IsCancellationRequested()) {
    const std::lock_guard lGuard(fSecondPassLock);
    lSecondPass = fSecondPassItems;
  }
  WaitForWorkItems(lSecondPass);
  fSmallChecksumSize = 0;
  RemoveFailed(lSecondPass);
  // An item holds its OnQueried callback, the callback holds the group, and the group holds the
  // item. Evaluation breaks that ring, but after a cancellation some groups are never evaluated,
  // so their lists are emptied here to let the items go.
  for (const std::shared_ptr<TPartialKeyGroup>& lGroup : std::as_const(lGroups)) {
    const std::lock_guard lGuard(lGroup->Lock);
    lGroup->Items.clear();
  }
  const std::lock_guard lGuard(fSecondPassLock);
  fSecondPassItems.clear();
}

// Runs on the thread of the group's last item, inside that item's DoWork. For keys A, B, A the two
// files with A are queued for a whole read; B differs from the others within its first bytes and
// needs no more reading. Failed candidates and invalid keys are left out.
void TDuplicateSearchWorkItem::PartialKeysKnown(TPartialKeyGroup& pGroup)
{
  QList<Ref<TDuplicateQueryHashWorkItem>> lItems;
  {
    const std::lock_guard lGuard(pGroup.Lock);
    lItems = std::exchange(pGroup.Items, {});
  }
  if (IsCancellationRequested())
    return;
  // The files of one size whose first-pass keys are equal, in the order met, each with the
  // first pass's digest state to go on from (the others' states end here).
  using TMember = QPair<Ref<IHierarchicalObject>, std::shared_ptr<TDuplicatePartialDigest>>;
  QHash<QPair<quint64, quint64>, QList<TMember>> lByKey;
  QList<QPair<quint64, quint64>> lOrder;
  for (const Ref<TDuplicateQueryHashWorkItem>& lItem : std::as_const(lItems)) {
    // Taken before the checks below, so the digest states of files that go no further are released
    // with this loop.
    std::shared_ptr<TDuplicatePartialDigest> lPartial = lItem->TakePartialDigest();
    const Ref<IHierarchicalObject>& lCandidate = lItem->Parameters().HierarchicalObject;
    if (lItem->GetHash().IsInvalid() || !lCandidate->GetFormattedString(Own(vt_Error)).isEmpty())
      continue;
    const QPair<quint64, quint64> lKey{lItem->GetHash().HashValueHigh(), lItem->GetHash().HashValueLow()};
    QList<TMember>& lMembers = lByKey[lKey];
    if (lMembers.isEmpty())
      lOrder.append(lKey);
    lMembers.append({lCandidate, std::move(lPartial)});
  }
  IWorkItems lWhole;
  for (const QPair<quint64, quint64>& lKey : std::as_const(lOrder))
    if (QList<TMember>& lMembers = lByKey[lKey]; lMembers.size() > 1)
      for (TMember& lMember : lMembers)
        lWhole.push_back(CreateDuplicateQueryWorkItem({Ref<ISearch>(fSearch),
                                                       lMember.first,
                                                       fDuplicateGroupGenerator,
                                                       0,
                                                       fDuplicatesCompareTypes,
                                                       {},
                                                       std::move(lMember.second)}));
  lByKey.clear();
  QueueSecondPass(lWhole);
}

void TDuplicateSearchWorkItem::QueueSecondPass(const IWorkItems& pItems)
{
  if (pItems.empty())
    return;
  // Both counters rise before the items reach the pool. An item may end at once, and its
  // completion would otherwise subtract files that had not been added yet.
  fItemsInPass.fetch_add(int(pItems.size()));
  fItemsRemaining.fetch_add(int(pItems.size()));
  for (const Ref<IWorkItem>& lItem : pItems)
    lItem->SetOnWorkDone([this](const Ref<IWorkItem>&) {
      fItemsRemaining.fetch_sub(1);
      fUpdateAggregator->Execute();
    });
  {
    // Recorded while the first-pass item that led here is still in its DoWork. RunTwoPasses copies
    // the list only after those items have ended, so it misses none.
    const std::lock_guard lGuard(fSecondPassLock);
    fSecondPassItems.insert(fSecondPassItems.end(), pItems.begin(), pItems.end());
  }
  // Ahead of the first pass still queued: these files are the longest to hash.
  fChecksumThreadPool->AddWorkItems(pItems, TPriority::Highest);
}

void TDuplicateSearchWorkItem::RunItems(const IWorkItems& pItems, bool pOnPool)
{
  RunItems(
      qsizetype(pItems.size()), [&pItems](qsizetype pIndex) { return pItems[size_t(pIndex)]; }, pOnPool);
}

// Creates and runs pCount items, asking pItemAt once per index, in rising order and on the calling
// thread. pFiles is the number of files behind the items, needed when one item stands for several;
// a negative value counts each item as one file.
void TDuplicateSearchWorkItem::RunItems(qsizetype pCount, const std::function<Ref<IWorkItem>(qsizetype)>& pItemAt,
                                        bool pOnPool, qsizetype pFiles)
{
  // About a thousand files in flight keep every worker busy between two batches.
  constexpr qsizetype cBatch = 1024;
  // Set before anything is queued, so files that QueueSecondPass adds during the pass come on top
  // of these numbers and are not overwritten.
  fItemsInPass = int(pFiles < 0 ? pCount : pFiles);
  fItemsRemaining = int(pFiles < 0 ? pCount : pFiles);
  if (pCount == 0 || IsCancellationRequested())
    return;
  // Off the pool each item ends before the next one is created, so a later item can build on what
  // an earlier one found. RunFolderPass needs this for nested folders.
  if (!pOnPool) {
    for (qsizetype i = 0; i < pCount && !IsCancellationRequested(); ++i) {
      const Ref<IWorkItem> lItem = pItemAt(i);
      lItem->DoWork();
      fItemsRemaining.fetch_sub(1);
      fUpdateAggregator->Execute();
      RemoveFailed({lItem});
    }
    return;
  }
  IWorkItems lQueued;
  for (qsizetype i = 0; i < pCount && !IsCancellationRequested();) {
    // A batch of about cBatch files: a run of files side by side counts as its files.
    IWorkItems lBatch;
    // The limit is tested before an item is added, so a batch may run over: at 1020 files, a run
    // of 8 brings it to 1028. Runs are never split.
    for (qsizetype lFilesInBatch = 0; i < pCount && lFilesInBatch < cBatch; ++i) {
      const Ref<IWorkItem> lItem = pItemAt(i);
      const auto* lRun = dynamic_cast<const TDuplicateQueryBatchWorkItem*>(lItem.get());
      const int lFiles = lRun ? int(lRun->Count()) : 1;
      lFilesInBatch += lFiles;
      lItem->SetOnWorkDone([this, lFiles](const Ref<IWorkItem>&) {
        fItemsRemaining.fetch_sub(lFiles);
        fUpdateAggregator->Execute();
      });
      lBatch.push_back(lItem);
    }
    // The new batch is queued before the wait for the previous one, so the workers have work while
    // this thread waits. With 3000 single files the batches are 1024, 1024 and 952, and no more
    // than two are held at a time.
    fChecksumThreadPool->AddWorkItems(lBatch, TPriority::Normal);
    WaitForWorkItems(lQueued);
    RemoveFailed(lQueued);
    lQueued = std::move(lBatch);
  }
  WaitForWorkItems(lQueued);
  RemoveFailed(lQueued);
}

// Takes failed candidates out of fCandidatesList. Call it only for items that have ended, as their
// errors are not settled before. The passes index their own array copies, so a removal here does
// not shift their positions.
void TDuplicateSearchWorkItem::RemoveFailed(const IWorkItems& pItems)
{
  for (const Ref<IWorkItem>& lItem : pItems) {
    const Ref<IScanErrorProvider> lProvider = Supports<IScanErrorProvider>(lItem);
    if (!lProvider)
      continue;
    const Ref<IEnumerator<Ref<IHierarchicalObject>>> lFailed = lProvider->GetErrors()->GetEnumerator();
    while (lFailed->MoveNext())
      fCandidatesList->Remove(lFailed->GetCurrent());
  }
}

// Equal folders must agree in their numbers of files and folders, and in size too when size or
// checksums are compared, so those columns filter first. The groups found are collected and
// published at the end, because nested ones can be judged only against the complete list.
void TDuplicateSearchWorkItem::RunFolderPass()
{
  if (ComparesChecksums() || fDuplicatesCompareTypes.contains(Own(vt_Size)))
    Filter({Own(vt_Files), Own(vt_Folders), Own(vt_Size)}, 0);
  else
    Filter({Own(vt_Files), Own(vt_Folders)}, 0);
  QList<Ref<IHierarchicalObject>> lCandidates = fCandidatesList->ToArray();
  const Ref<TDuplicateFileListEntryComparer> lByPath =
      Make<TDuplicateFileListEntryComparer>(TMetaDataArray{Own(vt_FullPath)});
  std::stable_sort(lCandidates.begin(), lCandidates.end(),
                   [&](const Ref<IHierarchicalObject>& pLeft, const Ref<IHierarchicalObject>& pRight) {
                     return lByPath->Compare(pLeft, pRight) < 0;
                   });
  const Ref<TKnownFolderKeys> lKnown = Make<TKnownFolderKeys>();
  IWorkItems lParallel, lSequential;
  // Sorted by path, a folder comes before the folders inside it, so walking backwards creates
  // inner ones first. For C:\a, C:\a\b, C:\a\c and C:\d, the neighbour tests send b and then a to
  // the sequential list, and d and c to the parallel one.
  for (qsizetype i = lCandidates.size() - 1; i >= 0; --i) {
    const QString lPath = lCandidates[i]->GetFullPath();
    const bool lHasInner = i + 1 < lCandidates.size() && TPath::IsSubPathOf(lPath, lCandidates[i + 1]->GetFullPath());
    const bool lIsInner = i > 0 && TPath::IsSubPathOf(lCandidates[i - 1]->GetFullPath(), lPath);
    const Ref<IWorkItem> lItem = Make<TDuplicateFolderWorkItem>(
        TDuplicatesWorkItemParameters{
            Ref<ISearch>(fSearch), lCandidates[i], fDuplicateGroupGenerator, 0, fDuplicatesCompareTypes, {}, {}},
        lKnown);
    (lHasInner || lIsInner ? lSequential : lParallel).push_back(lItem);
  }
  // The parallel folders have no candidate directly after them that lies inside them, so they need
  // not wait for one another. They end before the sequential ones start, and all the items share
  // lKnown.
  RunItems(lParallel, true);
  RunItems(lSequential, false);
  WaitWhilePaused();
  if (IsCancellationRequested())
    return;
  // The announcements ended with the items.
  QList<Ref<IHierarchicalObject>> lGroups = fDuplicateFolderGroups;
  RemoveNestedFolderGroups(lGroups);
  if (const Ref<TSearchResults> lResults = ResultList())
    for (const Ref<IHierarchicalObject>& lGroup : lGroups)
      lResults->Add(lGroup);
}

// Called by the generator for new groups and for new members. In a file search a group is added to
// the results, while a member only notifies the observers, since it is shown through its group. A
// folder search keeps the groups for later, and a search for unique files publishes no duplicates.
void TDuplicateSearchWorkItem::NewDuplicateAdded(const Ref<IHierarchicalObject>& pItem)
{
  const bool lGroup = Supports<IFileGroup>(pItem) != nullptr;
  switch (fSearchMode) {
  case TDuplicatesSearchMode::DuplicateFiles:
    if (const Ref<TSearchResults> lResults = ResultList()) {
      if (lGroup)
        lResults->Add(pItem);
      else if (const Ref<IObservable<Ref<IHierarchicalObject>>> lObservers =
                   Supports<IObservable<Ref<IHierarchicalObject>>>(lResults))
        lObservers->Notify(pItem, tvoAdd);
    }
    break;
  case TDuplicatesSearchMode::DuplicateFolders:
    if (lGroup)
      fDuplicateFolderGroups.append(pItem);
    break;
  case TDuplicatesSearchMode::UniqueFiles: break;
  }
}

// A candidate with a parent belongs to a group of duplicates; one without is unique, unless it is
// empty or has an error. For sizes 5, 7, 7 and 0 with equal 7s, only the 5 is listed. Nothing is
// added to the results when no file qualifies.
void TDuplicateSearchWorkItem::PublishUniqueFiles()
{
  const Ref<TDuplicatesGroup> lUnique = Make<TDuplicatesGroup>(ResStr("Unique Files"));
  int lCount = 0;
  // The groups of duplicates are not published in this mode: once the unique files are
  // known, their members leave them (a group and its members hold each other).
  QList<Ref<IHierarchicalObject>> lDuplicateGroups;
  QSet<IHierarchicalObject*> lSeenGroups;
  for (const Ref<IHierarchicalObject>& lCandidate : fOriginalCandidatesList->ToArray()) {
    const Ref<IHasParent<Ref<IHierarchicalObject>>> lChild = Supports<IHasParent<Ref<IHierarchicalObject>>>(lCandidate);
    if (!lChild)
      continue;
    if (const Ref<IHierarchicalObject> lGroup = lChild->GetParent()) {
      // Members of one group lead to the same parent, which must be listed once. Raw pointers
      // serve as set keys because lDuplicateGroups holds a reference to each.
      if (!lSeenGroups.contains(lGroup.get())) {
        lSeenGroups.insert(lGroup.get());
        lDuplicateGroups.append(lGroup);
      }
      continue;
    }
    if (lCandidate->GetSize() < 1 || !lCandidate->GetFormattedString(Own(vt_Error)).isEmpty())
      continue;
    lChild->SetParent(Ref<IHierarchicalObject>(lUnique));
    ++lCount;
  }
  // Must follow the loop, which recognises duplicates by their parent. Were a group dissolved
  // earlier, its remaining members would have no parent and pass for unique files.
  DissolveResultGroups(lDuplicateGroups);
  if (lCount > 0)
    if (const Ref<TSearchResults> lResults = ResultList())
      lResults->Add(Ref<IHierarchicalObject>(lUnique));
}

void TDuplicateSearchWorkItem::UpdateStatus()
{
  QString lLine;
  const QString lRemaining = QString::number(fItemsRemaining.load());
  if (fSearchMode == TDuplicatesSearchMode::DuplicateFolders)
    lLine = ResStr("Calculating folder checksums.") + u' ' +
            ResStr("{0} folders remaining").replace(QStringLiteral("{0}"), lRemaining);
  else if (ComparesChecksums())
    lLine = (fSmallChecksumSize >= 1 ? ResStr("Calculating small file checksums.")
                                     : ResStr("Calculating big file checksums.")) +
            u' ' + ResStr("{0} files remaining").replace(QStringLiteral("{0}"), lRemaining);
  else
    lLine = ResStr("Identifying duplicates.") + u' ' +
            ResStr("{0} files remaining").replace(QStringLiteral("{0}"), lRemaining);
  // At least one thread is reported, since work done on the search's own thread leaves the pool
  // idle.
  int lThreads = 1;
  if (auto* lPool = dynamic_cast<TWorkerThreadPool*>(fChecksumThreadPool.get()))
    lThreads = std::max(1, lPool->ActiveThreadCount());
  // The translated line is appended after formatting and is not part of the format string, so a
  // percent sign in it is shown as it is.
  if (const Ref<IHasStatusInformation> lStatus = Supports<IHasStatusInformation>(fSearch))
    lStatus->SetStatusInformation(QString::asprintf("%d thread(s) running     ", lThreads) + lLine);
}

// Has to run before the hand-off interface is first resolved from the container.
void RegisterDuplicateSearch()
{
  TQivGlobalContainer::RegisterType<IDuplicatesSearchHandOff, TDuplicatesSearchHandOff>().AsSingleton();
}
