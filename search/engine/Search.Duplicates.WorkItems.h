// The duplicate search: TDuplicateSearchWorkItem takes the candidates the search run
// collected for the duplicates search, narrows them, works out their keys on a private
// pool (Search.Duplicates.Queries, Search.Duplicates.Folders), forms the groups
// (Search.Duplicates.Grouping) and publishes them into the result list of the
// duplicates search id.
//
// - Modes: duplicate files, duplicate folders (groups published at the end, nested ones
//   dropped), unique files (one group "Unique Files" of the candidates in no group).
// - Contents are compared in two passes: the first reads at most the small checksum size
//   of each file, which is final for files no larger; the second reads only the larger
//   files whose size and first-pass key both equal another's, from where their first pass
//   stopped. Files of one size are read side by side in runs of a few, so that the bytes
//   they share are hashed once (TDuplicateQueryBatchWorkItem). Metadata comparisons take
//   one pass in the work item's own thread.
// - Failed candidates are scan errors of the search and never join a group.
//
// Threads: DoWork runs on a worker of the process-wide pool and waits on the query items'
// completion; new groups reach the result list from the query workers. The status text
// is set on the main thread at most every 500 ms.
#pragma once

#include "core/threading/Qiv.ThreadUtils.UpdateAggregator.h"
#include "core/threading/Qiv.Threading.h"
#include "search/engine/Search.Duplicates.Folders.h"
#include "search/engine/Search.Duplicates.Grouping.h"
#include "search/engine/Search.Threads.h"

#include <atomic>
#include <functional>
#include <mutex>

class TDuplicateSearchWorkItem : public TBasicWorkItem, public virtual IProgressive
{
public:
  TDuplicateSearchWorkItem(const Ref<IKRVSearch>& pSearch, const Ref<TFileSearchOptions>& pSearchOptions,
                           const Ref<TSearchResults>& pCandidates);
  ~TDuplicateSearchWorkItem() override;

  // The whole search; returns when it is finished or cancelled.
  void DoWork() override;
  // A cancelled search still reports its end.
  void Finished() override;
  // 100 without candidates, else the share of finished query items.
  int GetProgress() override;

  // The columns that decide equality: the checksum column alone when the settings compare
  // file contents.
  static TMetaDataArray CompareColumnsOf(const TFileSearchOptions& pOptions);

private:
  bool ComparesChecksums() const;
  // Keeps the candidates that equal a neighbour in every column of pColumns (after
  // sorting by them), leaving out failed ones, files below pMinSize and, when checksums
  // are compared, empty files.
  void Filter(const TMetaDataArray& pColumns, int64_t pMinSize);
  // One query item per candidate, run on the pool (checksums) or here (metadata); the
  // failed candidates are removed afterwards.
  void RunQueryPass();
  // The first pass over every candidate and, for the larger files, the second: as soon as
  // every file of one size has its first-pass key, those whose keys equal another's are
  // queued to be hashed whole, while the first pass goes on.
  void RunTwoPasses();
  struct TPartialKeyGroup;
  // The last first-pass item of pGroup has ended.
  void PartialKeysKnown(TPartialKeyGroup& pGroup);
  void QueueSecondPass(const IWorkItems& pItems);
  void RunFolderPass();
  void RunItems(const IWorkItems& pItems, bool pOnPool);
  // Runs pCount items that pItemAt makes in turn, on the pool or here, and removes the
  // failed candidates. On the pool at most two batches of about a thousand files are alive
  // at once: the next batch is queued before the one before it is waited on, so the workers
  // never run dry and the items' memory does not grow with the number of candidates.
  // pFiles: the files the items stand for, when an item may stand for several (-1: one each).
  void RunItems(qsizetype pCount, const std::function<Ref<IWorkItem>(qsizetype)>& pItemAt, bool pOnPool,
                qsizetype pFiles = -1);
  // The runs (first index, count) of pCandidates, sorted by size, whose files are of one
  // size: at most TContinuedDigest::cSideBySideFiles each, to be read side by side.
  static QList<QPair<qsizetype, qsizetype>> SideBySideRuns(const QList<Ref<IHierarchicalObject>>& pCandidates);
  // The item of a run: pItemOf's item for a run of one, else the run's items as one.
  Ref<IWorkItem> ItemOfRun(const QPair<qsizetype, qsizetype>& pRun,
                           const std::function<Ref<TDuplicateQueryHashWorkItem>(qsizetype)>& pItemOf);
  void RemoveFailed(const IWorkItems& pItems);
  void PublishUniqueFiles();
  // The generator's announcement: a new group or a new member of one.
  void NewDuplicateAdded(const Ref<IHierarchicalObject>& pItem);
  void UpdateStatus();
  Ref<TSearchResults> ResultList();

  TMetaDataArray fDuplicatesCompareTypes;
  Ref<TSearchResults> fCandidatesList;
  Ref<TSearchResults> fOriginalCandidatesList; // UniqueFiles only
  // Read by the status line on the main thread while the search's own thread clears it.
  std::atomic<int64_t> fSmallChecksumSize = 0;
  Ref<IWorkerThreadPool> fChecksumThreadPool;
  TDuplicatesSearchMode fSearchMode = TDuplicatesSearchMode::DuplicateFiles;
  Ref<IDuplicatesGroupGenerator> fDuplicateGroupGenerator;
  QList<Ref<IHierarchicalObject>> fDuplicateFolderGroups; // guarded by the generator's announcement
  std::atomic<int> fItemsRemaining{0};
  std::atomic<int> fItemsInPass{0};
  std::mutex fSecondPassLock;
  IWorkItems fSecondPassItems; // guarded by fSecondPassLock
  Ref<TUpdateAggregator> fUpdateAggregator;
  Ref<IKRVSearch> fSearch;
};

// Registers the duplicate search as the search run's IDuplicatesSearchHandOff.
void RegisterDuplicateSearch();
