// One run of the file search and its work.
//
// - TSearch: copies the search settings when it starts, turns every checked path into one
//   root work item on its private pool and, once the walk is over, starts the post-search
//   work (the topmost filter; the duplicate finder through IDuplicatesSearchHandOff when one
//   is registered), then ends as ssFinished.
// - TSearchWorkItem: walks one folder level of a scan root, tests every item against the
//   definitions of the run and carries the walk into sub-folders in its own thread or as
//   new items on the pool. Folders that are links are entered only when the settings
//   follow links, and never a folder that is already one of the folders above it (by
//   device and inode).
// - TTopmostItemsWorkItem / TTopmostWorkItemPerSearch: keep only the topmost candidates of
//   each topmost-only search and move them to its result list.
//
// Threads: Start, ThreadsDone and the post-search hand-offs run on the main thread (the
// handlers called on workers queue themselves there). Work items share only the search,
// its concurrent lists and the roots list.
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "core/threading/ThreadPool.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.Search.Interfaces.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "search/settings/Search.Options.h"

#include <QSet>
#include <QString>
#include <cstdint>
#include <mutex>
#include <utility>

// A running search with its candidates lists and its copy of the settings.
class IKRVSearch : public virtual ISearch
{
public:
  // The matches that are not final results yet, by search id; made on first use.
  virtual Ref<TSearchCollection> CandidatesLists() = 0;
  // The settings this run works on; nil before the first Start.
  virtual Ref<TFileSearchOptions> SearchOptions() = 0;
  // Where the final results go, by search id: the search container's lists, or the run's
  // own (TSearch::SetOwnRun).
  virtual Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>> ResultLists() = 0;
};

// The duplicate finder as the run starts it; registered by the duplicate finder. Without a
// registration the duplicates candidates stay where the walk put them.
class IDuplicatesSearchHandOff : public virtual IInterface
{
public:
  // The work item that groups pCandidates; nil when there is nothing to do.
  virtual Ref<IWorkItem> CreateDuplicateSearchWorkItem(const Ref<IKRVSearch>& pSearch,
                                                       const Ref<TFileSearchOptions>& pOptions,
                                                       const Ref<TSearchResults>& pCandidates) = 0;
};

// What the walk of a work item reports to the run.
class ISearchWorkItem : public virtual IInterface
{
public:
  // The scan path of the root item (sub-items carry their root's).
  virtual QString GetPath() = 0;
  virtual TItemCount GetNumberOfProcessedItems() = 0;
};

enum class TSpawnThreads : uint8_t { Never, IfNoMatch, Always };

// Which searches still need matching or traversing below the current folder, and when the
// walk spreads over the pool.
struct TTraversalOptions
{
  TPresenterIDs AllSearchIDs;
  TPresenterIDs SearchesToStopTraversing;
  TPresenterIDs SearchesToStopMatching;
  TSpawnThreads SpawnThreads = TSpawnThreads::Always;
  bool FoldersIncluded = false;
  bool TraverseFoldersBeforeMatching = false;
  bool Initialized = false;

  static TTraversalOptions Create(const TSearchDefinitions& pDefinitions);
  void MakeSingleThreaded();
  void ResetOptimizationSettings();
  void StopMatching(const TSearchDefinition& pDefinition);
  void StopTraversing(const TSearchDefinition& pDefinition);
  bool CanStopMatching(const TSearchDefinition& pDefinition) const;
  // Every search has stopped traversing.
  bool CanStopTraversing() const;
  // Raises EInvalidOperation for an uninitialised source.
  void Assign(const TTraversalOptions& pSource);
};

// One match of one definition.
struct TMatch
{
  TSearchDefinition SearchDefinition;
  Ref<IMatchResult> MatchResult;
  bool UseCandidatesList = false;

  static TMatch Create(const TSearchDefinition& pDefinition, const Ref<IMatchResult>& pMatchResult,
                       const TTraversalOptions& pOptions);
};

struct TSearchWorkItemParameters
{
  QString Path;
  Ref<IKRVSearch> Search;
  THierarchicalEnumeratorFlags EnumeratorOptions;
  TSearchDefinitions SearchDefinitions;
  Ref<ICancellationIndicator> CancellationToken;
  // Whether folders that are links are entered.
  bool FollowReparsePoints = false;
};

// The identity of a folder on its file system.
using TFolderIdentity = std::pair<uint64_t, uint64_t>;

class TSearchWorkItem : public TBasicWorkItem, public virtual ISearchWorkItem
{
public:
  // A root item for pParameters.Path.
  explicit TSearchWorkItem(const TSearchWorkItemParameters& pParameters);
  // A sub-item of pParent over pEnumerator (pRoot: nil for the parent's root).
  TSearchWorkItem(TSearchWorkItem& pParent, const Ref<IHierarchicalEnumerator>& pEnumerator,
                  const Ref<IHierarchicalRoot>& pRoot, const QSet<TFolderIdentity>& pFoldersAbove);

  void DoWork() override;
  // Cancels the item, and its enumerator when that can be cancelled.
  void Terminate() override;
  QString GetPath() override { return fInitialParameters.Path; }
  TItemCount GetNumberOfProcessedItems() override;

  // The identity of the folder at pPath (links followed); false when it cannot be told.
  static bool FolderIdentityOf(const QString& pPath, TFolderIdentity& pIdentity);

private:
  // False: cancelled, or the path cannot be searched (reported).
  bool Prepare();
  void Walk(const Ref<IHierarchicalEnumerator>& pEnumerator, const TTraversalOptions& pOptions);
  // True while the item may go on; waits while it is paused.
  bool Proceed();
  bool CanTraverse(const Ref<IHierarchicalEnumerator>& pItem);
  // The status of the current entry of pItem when it is a symbolic link the search does not
  // follow (to a file, to a folder or to nothing), as the system gave it; nil for any other
  // entry and whenever links are followed. Valid until the enumerator's next Next.
  const struct statx* UnfollowedLinkStatus(const Ref<IHierarchicalEnumerator>& pItem);
  // The item a symbolic link to a folder that the walk does not enter is matched and listed
  // as: the link itself, as a link to a file is (no folder, its own size, its path without
  // a delimiter), so that what acts on the found items acts on the link, never on what it
  // leads to. Nil for any other item (the root of a mount stays a folder).
  Ref<IHierarchicalObject> LinkToFolderItem(const Ref<IHierarchicalEnumerator>& pItem);
  void Traverse(const Ref<IHierarchicalEnumerator>& pItem, const TTraversalOptions& pOptions, bool pHasMatch);
  // pListed: the item to list instead of a copy of pItem (nil for the copy), but in the
  // duplicate search's candidates.
  void AddResult(const Ref<IHierarchicalEnumerator>& pItem, const TMatch& pMatch,
                 const Ref<IHierarchicalObject>& pListed);
  // The sub work items of the level walked, handed to the pool unless the search stops.
  void QueueSubWorkItems();
  // A scan error of pPath in the search's list of them; pCode 0: none is known.
  void AddScanError(const QString& pPath, const QString& pMessage, uint32_t pCode = 0);

  TSearchWorkItemParameters fInitialParameters;
  Ref<IHierarchicalRoot> fSearchRoot;
  // Set by the walk's thread; Terminate, from any thread, reads it under fEnumeratorLock.
  Ref<IHierarchicalEnumerator> fEnumerator;
  std::mutex fEnumeratorLock;
  TTraversalOptions fTraversalMode;
  std::atomic<int64_t> fProcessedFolders{0};
  IWorkItems fSubWorkItems;
  // The folders above the level this item walks (only while links are followed).
  QSet<TFolderIdentity> fFoldersAbove;
  bool fSummarizing = false;
};

class TSearch : public TBaseSearch, public virtual IKRVSearch
{
public:
  TSearch();

  // ---- ISearch
  void Start(const TPresenterIDs& pSearchIDs) override;
  Ref<TSearchExpressions> GetSearchExpressions() override;
  int GetProgress() override;

  // ---- IKRVSearch
  Ref<TSearchCollection> CandidatesLists() override;
  Ref<TFileSearchOptions> SearchOptions() override;
  Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>> ResultLists() override;

  // Makes the following runs independent of the process-wide search: each works on a copy
  // of pOptions instead of the process-wide settings and puts its results into pResults
  // instead of the search container's lists. Main thread, before Start.
  void SetOwnRun(const Ref<TFileSearchOptions>& pOptions, const Ref<TSearchCollection>& pResults);

  bool SearchIsRunning() { return GetState() == ssSearching; }

  // The priority and thread cap of the main settings.
  static void SetThreadPoolLimitations(const Ref<IWorkerThreadPool>& pPool);
  // The enumerator flags of a run.
  static THierarchicalEnumeratorFlags EnumeratorFlagsFor(const Ref<TFileSearchOptions>& pOptions,
                                                         const TSearchDefinitions& pDefinitions);

protected:
  void ThreadsDone(bool pWasTerminated) override;

private:
  void SearchWorkItemDone(const Ref<IWorkItem>& pWorkItem);
  void PostSearchWorkItemDone(const Ref<IWorkItem>& pWorkItem);
  bool StartDuplicatesSearchWorkItem();
  void StartTopMostItemsWorkItem();
  static bool IsFinal(const Ref<IWorkItem>& pWorkItem);

  TSlimReaderWriterLock fLock; // guards the fields below
  Ref<TSearchCollection> fCandidatesLists;
  Ref<TFileSearchOptions> fSearchOptions;
  Ref<TFileSearchOptions> fOwnOptions;
  Ref<TSearchCollection> fOwnResults;
  Ref<IWorkItem> fDuplicatesSearchWorkItem;
  Ref<IWorkItem> fTopmostItemsWorkItem;
  std::mutex fCountLock; // makes each update of a path's processed count one step
};

// Registers TSearch as the ISearch of the service container, and the duplicate search.
void RegisterFileSearch();

class TTopmostWorkItemPerSearch : public TBasicWorkItem
{
public:
  TTopmostWorkItemPerSearch(const Ref<ICancellationIndicator>& pCancellationToken,
                            const Ref<TSearchResults>& pCandidatesList, const Ref<TSearchResults>& pResultList);
  void DoWork() override;

private:
  Ref<TSearchResults> fCandidatesList;
  Ref<TSearchResults> fResultList;
};

class TTopmostItemsWorkItem : public TBasicWorkItem
{
public:
  explicit TTopmostItemsWorkItem(const Ref<IKRVSearch>& pSearch);
  // Runs the per-search items on a pool of its own and waits for them.
  void DoWork() override;

private:
  IWorkItems fSubWorkItems;
};
