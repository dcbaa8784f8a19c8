// TCustomRoot: the scan root of the main module, the base of every root the main window,
// the command line and the scan history scan (file-system, shell, archive and remote roots,
// and the aggregate "ALL SCANS" root). On top of the root base it owns the tree's root
// folder and the lock that guards its replacement, runs scans through a scan engine
// (IScanEngine) on the engine's private pool, and answers the engine's questions as the
// scan configuration: what the filter includes, which statistics are kept, the list of
// largest files, where errors go. It counts the files seen and the entries excluded,
// estimates progress (TScanProgress), finishes a scan, and answers its root values.
// TCustomUnixRoot is the variant for targets with exact, "/"-delimited paths.
//
// Refreshes, change notifications and exclusion (Korvalin.Root.Refresh.*) and the
// comparison with an earlier scan (Korvalin.Root.Compare.*) are further concerns of this
// class; they arrive through the virtual hooks of the "refresh" and "compare" sections
// below, whose least bodies (Korvalin.Root.Hooks.cpp) do nothing.
//
// Threads:
// - Scan, AddScanJob, SetState, Terminate, Rename and SetRootProperty run on the main thread
//   (SetRootProperty also on a scan-file reader's thread); the scan configuration and the
//   end of a scan run on the engine's pool threads; Notify on whichever thread reports.
// - fSynchronizer (many readers, one writer) guards the creation and replacement of the root
//   folder and the comparison cache; GetRootFolder looks at the folder once outside and
//   once inside the write lock. Observers are told with no root lock held.
// - The engine, the last scanned folder and the root enumerator are exchanged atomically:
//   a reader sees the old or the new object, never a half-released one.
// - The counters are atomics; the statistics switches, the date type and the date ceiling
//   are atomics read by scan threads; the filter expression and the top-size list are
//   published under fConfigLock and read as counted copies.
#pragma once

#include "core/threading/Qiv.ThreadUtils.UpdateAggregator.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/ThreadPool.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Korvalin.PostScanActions.Interfaces.h"
#include "model/Korvalin.RootChanges.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "scanning/Korvalin.Root.Progress.h"
#include "scanning/Korvalin.ScanEngine.h"
#include "scanning/Qiv.Roots.Base.h"
#include "scanning/Qiv.Roots.List.h"
#include "sizetree/Korvalin.KeptFiles.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

// A root whose tree can be queried live and that scanned its target to the end, and is no
// stored scan (a live comparison source): its states masked with cLiveSourceMask give
// cLiveSource.
inline constexpr TRootStates cLiveSourceMask = rsComparisonSource | rsScanFinished | rsModifiable | rsPreviousState;
inline constexpr TRootStates cLiveSource = rsComparisonSource | rsScanFinished | rsModifiable;

// The paths scanned lately, which the settings keep (registered in the service container):
// a root's scan adds its path. Any thread (the list itself lives on the main thread).
class IRecentlyScannedPaths : public virtual IInterface
{
public:
  virtual void Add(const QString& pPath) = 0;
};

// What the user is told when a scan ends in an interactive run: the list of the items that
// carry errors, or a short notification. The windows register theirs; the program without
// windows registers one that writes to the console.
class IScanEndFeedback : public virtual IInterface
{
public:
  virtual void ShowErrors(const Ref<IScanErrorProvider>& pErrors) = 0;
  virtual void Notify(const QString& pTitle, const QString& pText) = 0;
};

// What an interactive run offers when a folder of a local file-system root cannot be read: a
// scan with more rights. The main window registers its own; without one nothing is offered.
// Called on the scan's threads for each error the root is told of: the implementation decides
// cheaply, and shows its question on the main thread.
class IScanErrorFeedback : public virtual IInterface
{
public:
  // pRoots: the list of the root (may be nil); pErrorCode the item's Windows code; pPath the
  // item's path as shown.
  virtual void FolderError(const Ref<IScanRoots>& pRoots, uint32_t pErrorCode, const QString& pPath) = 0;
};

class TCustomRoot : public TBaseRoot,
                    public virtual IKorvalinRoot,
                    public virtual IPausable,
                    public virtual IScanErrorProvider,
                    public virtual IViewTypeSetter,
                    public virtual IFileAgeProvider,
                    public virtual ICompareDataProvider,
                    public virtual IRefreshable,
                    public virtual IScanConfiguration,
                    public virtual IKeptFilesHolder,
                    public virtual IScanFileCounter,
                    public virtual IScanEngineOwner,
                    public virtual IRenamable,
                    public virtual IPathChangeObserver,
                    public virtual IExcludable<Ref<IHierarchicalObject>>,
                    public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  // The list of roots (may be nil), the enumerator of the path (may be nil: made on the
  // first need) and the path. The path is split into the folder and a trailing wildcard
  // part (kept whole in PathWithWildcards); credentials of an address are dropped before
  // the path is kept.
  TCustomRoot(const Ref<IScanRoots>& pOwner, const Ref<IHierarchicalEnumerator>& pRootEnumerator, const QString& pPath);
  // As the list of roots builds a root class.
  explicit TCustomRoot(const TRootArguments& pArguments);
  ~TCustomRoot() override;

  // Answers ITopSizeList with the current list (nil without one), IExpression with the
  // filter expression and IStringEqualityComparer with the path comparer.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // ---- scanning (main thread)
  // Starts a full scan and returns at once; the scan runs on the engine's pool. A target
  // that cannot be read leaves the error on the root folder and starts nothing.
  void Scan() override;
  // Scans pFolder (the root folder, or any folder of the tree for a partial rescan) with
  // pEnumerator (nil: one made for the folder). Nothing happens for a closed root or a
  // folder being removed. A job that no engine takes (no enumerator, a failing one, the
  // root terminated meanwhile, also from another thread) leaves neither the folder
  // "scanning" nor the root in a scan it began.
  void AddScanJob(const Ref<IHierarchicalElement>& pFolder, const Ref<IHierarchicalEnumerator>& pEnumerator) override;
  // ---- IKeptFilesHolder: kept by a whole scan started while KeepsFilesOfScans holds; a
  // refresh, a rescan of a branch, a followed change and the next scan let them go.
  TKeptFileLists& KeptFiles() override { return fKeptFiles; }
  // Stops the scan: the token is cancelled, rsTerminated stored, the engine disposed.
  void Terminate() override;
  // Without rsCompared (while comparing or compared) the comparison ends; with rsDisposed
  // (newly) the scan stops first. Then the word is stored.
  void SetState(TRootStates pState) override;
  // ---- IPausable: the engine's pause (false without engine)
  bool GetPaused() override;
  void SetPaused(bool pValue) override;
  // The end of a scan as a whole (once per scan): counts kept for the next progress
  // estimate, the top-size list told, the error list or the completion notice offered,
  // the comparison followed up, the post-scan actions run.
  virtual void ScanFinished();

  // ---- the tree
  // Made once (looked at outside and inside the write lock); nil for a closed root that
  // has none.
  Ref<IHierarchicalElement> GetRootFolder() override;
  // The inherited enumerator when the root enumerator exists; else the root enumerator is
  // made by the factory (nil for a virtual or closed root; an unsupported path sets the root
  // folder's error code 3 and answers nil).
  Ref<IHierarchicalEnumerator> CreateEnumerator(THierarchicalEnumeratorFlags pExtraFlags,
                                                const Ref<IHierarchicalBase>& pElement) override;
  // While a scan runs, changes of single items are not passed on; a change of the root
  // folder also tells the owning list and resets an automatic title; a removal leaves the
  // error list and the top-size list.
  void Notify(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation) override;
  // The root folder removed, the top-size list and aggregator disposed, the root taken out
  // of its parent root and its list, the comparison ended.
  void Dispose() override;

  // ---- IKorvalinRoot
  bool GetDoUsersStatistics() override;
  bool GetDoExtensionsStatistics() override;
  TDateType GetFileAgesDateType() override { return fFileAgesDateType.load(std::memory_order_acquire); }
  // Nil when the scan keeps no file-age statistics.
  Ref<IFileAges> GetFileAges() override;
  // The start of the day after the scan started; 0 before the first scan.
  TQivFileTime GetLatestPlausibleItemDate() override;
  Ref<IKorvalinRoot> GetParentOrSelf() override;
  void SetRootProperty(const QString& pName, const QVariant& pValue) override;

  // ---- IFileAgeProvider: SetFileAges also passes the intervals to the parent root.
  void SetFileAges(const Ref<IFileAges>& pFileAges) override;
  // The settings' file-age intervals as a new list (the defaults when the settings name
  // none or cannot be read).
  static Ref<IFileAges> SettingsFileAges();
  // The end of a whole scan of a root that hangs below no other: the post-scan actions run
  // on pRoot (pOwner: its list); when pInLoop, pRoot is scanned again after a short pause,
  // unless it is stopped or closed by then.
  static void RunPostScanActions(const Ref<IKorvalinRoot>& pRoot, const Ref<IInterface>& pOwner, bool pInLoop);
  // Whether the command line asks for scans over and over (the switch "LOOP").
  static bool LoopSwitchGiven();

  // ---- IScanConfiguration (pool threads)
  bool IsIncluded(const Ref<IHierarchicalBase>& pItem, bool pCount) override;
  bool IsIncludedWithSize(const Ref<IHierarchicalBase>& pItem, const Ref<ISizeData>& pSize, bool pCount) override;
  bool IsIncludedWithValues(const Ref<IHierarchicalBase>& pItem, const Ref<IViewTypeSetter>& pSetter,
                            bool pCount) override;
  // Counts a file seen (the first one ends rsInitializing), then asks IsIncluded.
  bool CheckFile(const Ref<IHierarchicalBase>& pItem, bool pCountFile);
  // ---- IScanFileCounter: every file is included when the filter is not effective.
  bool GetIncludesEveryFile() override;
  void AddFilesSeen(int64_t pCount) override;
  // ---- IScanEngineOwner: the engine of the last scan begun (a stopped one until the next
  // scan takes its place).
  bool ScansWith(const IScanEngine* pEngine) override { return pEngine && GetScanEngine().get() == pEngine; }
  // Nil while comparing.
  Ref<ITopSizeList> GetTopSizeList() override;
  // HandleError: the item joins the error list once (not while the root shows a previous
  // state or compares); observers hear tvoChanged.
  void ReportError(const Ref<IHierarchicalObject>& pItem) override;
  virtual void HandleError(const Ref<IHierarchicalObject>& pItem);

  // ---- IScanErrorProvider
  Ref<IEnumerable<Ref<IHierarchicalObject>>> GetErrors() override;
  int ErrorCount();

  // ---- values and titles
  int64_t GetPlainValue(const TShellColumnId& pColumn) override;
  QString GetFormattedString(const TShellColumnId& pColumn) override;
  QString GetDefaultTitle() override;
  // PathWithWildcards when set, else the path.
  QString ToString() override;
  // IViewTypeSetter: the file-ages date type (resets the tree when it changes), the number
  // of excluded objects, the scan time, the title; other columns go to the metadata cache.
  void SetValue(const TShellColumnId& pColumn, const QVariant& pValue) override;
  // IRenamable: "%ROOTPATH%" becomes the path, environment variables are expanded; the
  // title then stays until the next rename.
  bool CanRename() const override { return true; }
  void Rename(const QString& pNewName) override;
  QString GetPathWithWildcards() const;
  QChar GetPathDelimiter() const { return PathDelimiter(); }
  // Adds pRoot's path to pList; for an aggregate root the paths of its members.
  static void AddPathTo(const Ref<IHierarchicalRoot>& pRoot, QStringList& pList);

  // ---- progress
  // Percent × 10000 of the running scan; -1 when nothing runs.
  virtual int64_t GetProgress();
  // Counts the included top-level folders before the scan; an error reading the target is
  // left on the root folder.
  virtual void InitProgressMax();
  // Signs in to the target's remote storage service (when there is one); an OS error is
  // left on the root folder and raised again.
  virtual void AuthenticateStorageService();

  // ---- counters and switches (any thread)
  int64_t TotalFilesFound() const { return fTotalFilesFound.load(std::memory_order_acquire); }
  int64_t ExcludedObjects() const { return fExcludedObjects.load(std::memory_order_acquire); }
  int64_t LastScanNumberOfFiles() const { return fLastScanNumberOfFiles.load(std::memory_order_acquire); }
  Ref<IExpression> GetExpression() const;
  // The filter becomes the current one ANDed with pExpression (pExpression alone without
  // one); a stored scan restores the patterns it was made with this way.
  void JoinFilter(const Ref<IExpression>& pExpression);
  Ref<IHierarchicalElement> GetLastScannedFolder() const;
  TSlimReaderWriterLock& Synchronizer() { return fSynchronizer; }
  // The engine of the running or last scan (nil before the first).
  Ref<IScanEngine> GetScanEngine() const;
  // How the engines of later scans set up their pools (tests, the benchmark driver).
  void SetScanEngineTuning(const TScanEngineTuning& pTuning);

  // ---- refresh, notifications and exclusion (Korvalin.Root.Refresh.*)
  // Scans pElement again (the whole root when nil; pRescan forces a new scan).
  void RefreshElement(const Ref<IHierarchicalElement>& pElement, bool pRescan) override;
  // IRefreshable: RefreshElement(nil, pRescan).
  void Refresh(bool pRescan) override { RefreshElement(nullptr, pRescan); }
  // Brings the tree in line with a change of pPath reported by a change notifier.
  virtual void RefreshPath(const QString& pPath, TElementOperation pOperation,
                           THierarchicalObjectType pHierarchicalObjectType);
  // Excludes pItem from the tree (and, with pGlobally, from every later scan).
  void Exclude(const Ref<IHierarchicalObject>& pItem, bool pGlobally) override;
  // IPathChangeObserver: HandleChangeNotifierMessage.
  void PathChanged(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath) override;
  // Turns one change event of a followed path into refreshes, removals and renames of
  // tree nodes (main thread; the work runs on worker threads).
  virtual void HandleChangeNotifierMessage(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath);
  // Follows the root's path with a change notifier of the calling thread (the main
  // thread), or stops following it. Events lost by the system refresh the whole root. Any
  // thread: a stop and a removal of the root change its state on threads of their own.
  void FollowChanges(bool pOn);
  // Whether a change notifier follows the root's path.
  bool FollowsChanges() const
  {
    std::lock_guard lLock(fChangeFollowerLock);
    return fChangeFollower != nullptr;
  }
  // Whether the notifier follows only part of the tree (the system's watch limit, depth,
  // an unreadable folder): changes elsewhere are not seen.
  bool FollowsPartOfTree() const { return fFollowsPartOfTree.load(std::memory_order_acquire); }

  // ---- comparison with an earlier scan (Korvalin.Root.Compare.*)
  void CompareWithPath(const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate) override;
  void CompareWithRoot(const Ref<IHierarchicalRoot>& pCompareRoot, TScanCompareType pCompareType,
                       TQivFileTime pDate) override;
  TCompareData GetCompareData() override;
  Ref<IHierarchicalElement> GetCompareElement(const Ref<IHierarchicalElement>& pElement) override;
  // In progress while the root is comparing (rsComparing); the procedures run when its
  // data is complete or it is stopped or replaced.
  void AfterComparison(std::function<void()> pProcedure) override;
  // Notifications of the compare root's tree.
  virtual void CompareRootChanged(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation);
  // IObserver of the compare root's tree elements: CompareRootChanged.
  void Update(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation) override
  {
    CompareRootChanged(pValue, pOperation);
  }

protected:
  // Called by the engine on a pool thread when it ran out of work.
  void AllWorkDone();
  // Tells the owning list's observers about this root.
  void NotifyOwner(TElementOperation pOperation);
  // The top-size list whatever the state (GetTopSizeList answers nil while comparing).
  Ref<ITopSizeList> GetTopSizeListInternal() const;
  // Replaces the tree by a new, empty root folder (kept under the aggregate root's folder
  // when the old one was).
  void ResetTree();
  // The statistics wanted for the scan: all in an interactive run, else what the post-scan
  // actions need.
  virtual TPostScanInformation WantedStatistics();
  // The previous scan's number of files of this root's path from the scan history (0: none).
  virtual int64_t PreviousScanNumberOfFiles();
  // The clock of the scan time and of the progress estimate (tests stand in for it).
  virtual TQivFileTime CurrentTime();
  // Whether every finished scan starts the next one (the command-line switch "LOOP", for
  // runs that scan over and over).
  virtual bool ScansInLoop();
  // At the end of a whole scan in an interactive run: the error list when errors are to be
  // shown and there are some, else a notification after a scan of more than 30 seconds.
  void GiveScanEndFeedback();
  // In a run without a window: every error of the scan that says its source is damaged
  // (ERROR_FILE_CORRUPT) and every folder the scan could not read in full (whatever its
  // error) goes to standard error, the folder named, and the first makes the exit code its
  // code (1 without one) unless an earlier failure set one.
  void NoteUnreadItems();
  const TScanProgress& ProgressOf() const { return fProgress; }
  // Finished top-level folders (0 before the root level is walked).
  int GetFinishedFolders();
  // Pauses, terminates and resets the comparison's own parts (Korvalin.Root.Compare.*).
  virtual void ResetCompareData();
  virtual void ClearCompareCache();
  virtual void TerminateCompareRoot();
  virtual void PauseCompareRoot(bool pValue);
  // ScanFinished's follow-up of a live comparison.
  virtual void CompareAfterScanFinished();
  // Runs the procedures given to AfterComparison so far (none are kept): the comparison
  // has ended. Never under the root's locks.
  void ComparisonEnded();

  // ---- fields the refresh and compare units share
  // The comparison this root takes part in, and the cache of compare partners (the compare
  // unit's object); both under fSynchronizer.
  TCompareData fCompareData;
  Ref<IInterface> fCompareCache;
  // What waits for the end of the comparison in progress (AfterComparison), under its lock.
  std::mutex fComparisonWaitLock;
  std::vector<std::function<void()>> fComparisonWaits;
  // The user gave the root a title of their own (never reset by a change).
  std::atomic<bool> fRenamed{false};
  // The change follower of the root's path (the refresh unit's object, under its lock; it
  // is disposed outside the lock, since its notifier's thread may ask for it), and whether
  // it follows only part of the tree.
  mutable std::mutex fChangeFollowerLock;
  Ref<IDisposable> fChangeFollower;
  std::atomic<bool> fFollowsPartOfTree{false};

private:
  class TRecountLink;
  void Init(const Ref<IScanRoots>& pOwner, const Ref<IHierarchicalEnumerator>& pRootEnumerator, const QString& pPath);
  void NormalizePath();
  void FinishLastFolder();
  // Ends the moment of the scan's end (rsFinishing) that AllWorkDone began, and lets the
  // post-scan handler end the run if this root was the last.
  void EndFinishing();
  Ref<IHierarchicalElement> NewRootFolder();
  // The aggregator's recount of finished top-level folders (a pool thread).
  void RecountFinishedFolders();
  // The filter of a new scan: the settings' expression joined with the wildcard part.
  Ref<IExpression> BuildScanExpression();
  void SetExpression(const Ref<IExpression>& pExpression);
  void SetTopSizeList(const Ref<ITopSizeList>& pList);
  // Publishes pEngine and disposes the one it replaces.
  void ExchangeScanEngine(const Ref<IScanEngine>& pEngine);

  TSlimReaderWriterLock fSynchronizer;
  // Guards fTopSizeList, fFileAges, fErrors, fTuning and the expressions and lists kept
  // (exchanged, not changed).
  mutable std::mutex fConfigLock;
  // The filter of the current scan, read without a lock by scan threads; every expression
  // it ever pointed to stays in fExpressions until the root ends.
  std::atomic<IExpression*> fExpression{nullptr};
  QList<Ref<IExpression>> fExpressions;
  // Guards counted reads of the engine and last-folder slots against their exchange.
  mutable std::mutex fSlotLock;
  // The current list of largest files. QueryInterface hands out a pointer to it that the
  // caller counts only afterwards: every list it ever was stays in fTopSizeLists until
  // the root ends, as the expressions do.
  Ref<ITopSizeList> fTopSizeList;
  QList<Ref<ITopSizeList>> fTopSizeLists;
  Ref<IFileAges> fFileAges;
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> fErrors;
  TScanEngineTuning fTuning;                                      // under fConfigLock
  TKeptFileLists fKeptFiles;                                      // the files the last scan kept
  QString fPathWithWildcards;                                     // set during construction only
  Ref<IHierarchicalElement> fFolderData;                          // under fSynchronizer
  std::atomic<IScanEngine*> fScanEngine{nullptr};                 // holds one reference
  std::atomic<IHierarchicalElement*> fLastScannedFolder{nullptr}; // holds one reference
  TScanProgress fProgress;
  Ref<TUpdateAggregator> fFinishedSubFolderUpdateAggregator;
  Ref<TRecountLink> fRecountLink;
  std::atomic<uint64_t> fEngineGeneration{0};
  std::atomic<int64_t> fLastScanNumberOfFiles{NoPlainValue};
  std::atomic<int64_t> fTotalFilesFound{0};
  std::atomic<int64_t> fExcludedObjects{0};
  std::atomic<int64_t> fLatestPlausibleItemDate{0};
  std::atomic<TDateType> fFileAgesDateType{dtNone};
  std::atomic<bool> fDoExtensionsStatistics{false};
  std::atomic<bool> fDoUsersStatistics{false};
};

// The variant for targets with exact, "/"-delimited paths (cloud stores, SSH): the path
// comparer is exact, the delimiter "/", an address keeps no credentials, the top of a store
// is a drive root, and rsUnixPaths is set.
class TCustomUnixRoot : public TCustomRoot
{
public:
  TCustomUnixRoot(const Ref<IScanRoots>& pOwner, const Ref<IHierarchicalEnumerator>& pRootEnumerator,
                  const QString& pPath);
  explicit TCustomUnixRoot(const TRootArguments& pArguments);
  // The same from the list's arguments as the container passes them.
  explicit TCustomUnixRoot(const QVariantList& pArguments);

  Ref<IStringEqualityComparer> GetPathComparer() override;
  // The Unix form of the path (run by Make after the constructors).
  void AfterConstruction() override;
};
