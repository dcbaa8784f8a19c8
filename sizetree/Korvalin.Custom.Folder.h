// The folder nodes of the main module's size tree:
// - TCustomFolderData / TFolderData: a scanned folder. It keeps the totals of its whole
//   subtree (size, allocated space, file and folder counts, compression states, newest
//   dates) and its children. Statistics (when the root collects them) are stored only by
//   the node that holds a folder level's files; a folder's subtree statistics are summed
//   from its children when asked and kept while nothing below changed (see TStatistics
//   in the source). The arrays a folder hands out read the current subtree values; changes
//   through them go to the folder's own part, so every reader of the folder and of its
//   ancestors sees them;
// - TFileGroupData: the "[Files]" node that holds the totals of a folder's own files while
//   the folder also has sub-folders, and the free-standing accumulator in which a scan job
//   sums one folder level before publishing it with AddSizesRecursive;
// - TFillChildrenFuture: delivers a folder's children, filling its file nodes on demand
//   (files are not kept as nodes during a scan).
//
// Totals are relaxed atomics: a scan thread sums a folder level privately and publishes it
// with one atomic add per total per ancestor, so no lock is shared by all scan threads.
// The node lock (4 bytes) guards the child list only; statistics arrays carry their own
// locks. Locks are never nested: a node never holds its lock while it calls another node.
//
// Ownership: the root owns the tree (nodes keep it uncounted); a child holds its parent
// and the parent its children (through the child list): Remove/Dispose breaks the cycle.
#pragma once

#include "core/base/Qiv.FileAttributes.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "sizetree/Korvalin.Custom.Node.h"
#include "sizetree/Korvalin.KeptFiles.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class IScanConfiguration;
class TTopSizeFileList;

class TCustomFolderData : public TKorvalinNode<TContainerHierarchicalElement>
{
public:
  // A folder without parent (the root folder of a scan, a virtual root); attributes =
  // directory.
  explicit TCustomFolderData(IKorvalinRoot* pRoot);
  // The node constructor of every folder class: statistics as the root asks for them,
  // then Assign(pAssignFrom) when given, then the parent (not yet in its child list).
  TCustomFolderData(const Ref<IHierarchicalElement>& pParent, IKorvalinRoot* pRoot, bool pDirectory,
                    const Ref<IHierarchicalBase>& pAssignFrom);
  // A free-standing copy of pSource's values (root from the source, then CopyFrom).
  explicit TCustomFolderData(TCustomFolderData& pSource);
  ~TCustomFolderData() override;

  // A new node of the given type (htFolder: TFolderData, htFile: TFileData,
  // htFileCollection: TFileGroupData), added to pParentfolder's children when given;
  // with pAssignFrom the root's observers hear tvoAdd.
  static Ref<IFolderData> CreateChild(const Ref<IHierarchicalElement>& pParentfolder, IKorvalinRoot* pRoot,
                                      THierarchicalObjectType pType, const Ref<IHierarchicalBase>& pAssignFrom);

  // ---- IFolderData ----
  bool HasNameBytes(std::string_view pNameBytes) override { return NameField().EqualsBytes(pNameBytes); }
  void AddSubFolder(const Ref<IFolderData>& pChild) override;
  void RemoveSubFolder(const Ref<IFolderData>& pChild) override;
  QString GetPathName() override { return GetFullPath(); }
  TCompressionStates SetAttributes(TAttributes pAttributes) override;
  Ref<ICustomAssocSizeArray> GetExtensionSizeArray() override;
  Ref<ICustomAssocSizeArray> GetUserSizeArray() override;
  Ref<IFileAgeDistribution> GetFileAgeDistribution(const Ref<IFileAges>& pFileAges, TDateType pDateType) override;
  // The largest files of this loaded scan's folder from the scan's store (the settings'
  // number and measure); nil when the scan answers none.
  Ref<TTopSizeFileList> CreateStoredTopSizeList();
  Ref<IFolderDataList> GetSubFolders() override;
  void AssignFrom(const Ref<IHierarchicalBase>& pSource) override { Assign(pSource); }
  void AssignDistributions(const Ref<IDistributionProvider>& pProvider) override;
  void Remove(bool pUpdateParent) override;
  void AddSizesRecursive(const Ref<IFolderData>& pSource) override;
  void SubSizesRecursive(const Ref<IFolderData>& pSource, bool pNotify) override;
  Ref<IFolderData> GetFilesNode() override;
  Ref<IFolderData> CreateSubItem(const Ref<IHierarchicalBase>& pItem) override;
  void SetNewSize(const Ref<IFolderData>& pSizes) override;
  void InvalidateColumn(const TShellColumnId& pColumn, bool pRecursive) override;
  int64_t IncrementFolderCount() override;
  // Adds pDelta to the folder counts of this node and its ancestors; answers this node's
  // new count.
  int64_t AddToFolderCounts(int64_t pDelta);
  Ref<IFolderDataFuture> CheckFillFiles(const TRecursionLevel& pIncludedObjects,
                                        const Ref<IHierarchicalElement>& pFolder) override;
  void Unload(bool pForce) override;
  // Drops the file nodes an on-demand fill made, so that the next reader fills them again;
  // the folder keeps its totals and statistics (the scan counted the files, not the
  // nodes). For a folder whose children are all files, or through its "[Files]" node, of
  // a live scan that has ended. False when nothing was dropped: a fill, refresh or removal
  // runs, the children are more than files, or the root could not fill them again.
  bool ReleaseFilledFiles();
  // The kept files of this folder, or of its "[Files]" node, as records out of the tree,
  // after the folder's own included children (see IFolderData).
  Ref<IHierarchicalElementEnumerator> KeptFileRows(const TRecursionLevel& pIncludedObjects) override;
  // The tree changes after its scan: the root's store lets go of every file list its scan
  // kept (Korvalin.KeptFiles.h), so that each fill reads its folder again.
  void DropKeptFiles();
  // Whether CheckFillFiles would fill this node's files from its source now (a live scan
  // that has ended, files not in the tree, no scan or removal running).
  bool FillNeeded() const;
  // The children, sharing the list's array (see TSubFolderList::Snapshot), taken under the
  // node lock. pNoList, when given, tells whether the node had no child list then.
  QList<Ref<IFolderData>> ChildrenSnapshot(bool* pNoList = nullptr) const;
  // Appends to pResult, as elements, the children not being removed whose kind is in
  // pTypes, in one walk under the node lock: each child is counted once, and only when
  // taken. Reads nothing of a child but its state and kind.
  // With pShown, for a view that shows this folder: each folder child taken is marked
  // fsShownInView in the same walk, and pShown gets one TChildList::TShownState per child
  // appended (what the walk read of it; 0 for another kind of node, which the walk leaves
  // unmarked); a child marked for the first time then has its own children
  // marked fsInShownFolder, after this node's lock is let go (under the child's lock, never
  // both at once).
  // pNoList as for ChildrenSnapshot.
  void AppendChildrenOfKinds(THierarchicalObjectTypes pTypes, QList<Ref<IHierarchicalElement>>& pResult,
                             std::vector<uint8_t>* pShown = nullptr, bool* pNoList = nullptr) const;
  // Folders with this many children or more are walked by AppendChildrenOfKinds in
  // stretches of cWalkPiece, shared with up to cWalkHelpers free workers of the pool while
  // the caller holds the node lock (and so are the marks of their children's children).
  static constexpr qsizetype cWalkInPiecesFrom = 16384;
  static constexpr qsizetype cWalkPiece = 4096;
  static constexpr int cWalkHelpers = 3;
  // The children get fsInShownFolder, under the node lock: once this folder is marked
  // shown, a child added later gets the mark from AddSubFolder, one there before from here.
  void MarkChildrenInShownFolder() const;
  // GetEnumeratorFiltered for the fill of a view that shows this folder: where the children
  // come at once and the level tests only their kind, they are marked shown as they are
  // listed (see AppendChildrenOfKinds) and the list carries their states (TChildList::
  // ShownStates); otherwise as GetEnumeratorFiltered, nothing marked.
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> GetEnumeratorForView(const TRecursionLevel& pIncludedObjects);

  // ---- node operations ----
  // The sizes, and (when the root has file-age intervals) the item's file age.
  void AddSizes(const Ref<IMetaDataFormatter>& pFormattable, const TMetaDataArray& pMetaDataToExclude) override;
  // Identity and metadata of pSource; sizes and counts come from the children.
  void Assign(const Ref<IHierarchicalBase>& Source) override;
  void Dispose() override;
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>>
  GetEnumeratorFiltered(const TRecursionLevel& pIncludedObjects) override;
  Ref<IHierarchicalElement> GetSubFolder(const QString& pSubFolderName, bool pCreate,
                                         THierarchicalObjectTypes pHierarchicalObjectType) override;
  bool ChangeFolderStatesInterlocked(TFolderStates pInlcude, TFolderStates pExclude) override;
  // Marks pAncestor and each folder above it, up to the first that has the mark, as holding a
  // long path below it: in a loop, as a chain of folders may be deeper than a thread's stack
  // holds calls (each level's own change used to call its parent's).
  static void MarkLongPathsBelow(Ref<IHierarchicalElement> pAncestor);
  // A snapshot of the children (the "[Files]" node included).
  Ref<IHierarchicalElementEnumerator> GetEnumerator() override;

  virtual bool HasSubFolders();
  // Whether the tree shows an expand button.
  virtual bool HasChildren();
  bool ContainsChildOfType(THierarchicalObjectType pType);
  bool IsPending();
  // fsRemoving is set or the root is stopped.
  bool IsStopping();
  // Marks the children (and, while the scan runs below, the whole subtree) fsRemoving so
  // that their scan jobs stop; with pWait waits until nothing below is pending.
  void CancelPendingScans(bool pWait);
  // Waits until IsPending answers false: asked again when scan work ends somewhere (see
  // WaitForStateChanges), not on a timer.
  void WaitWhilePending();
  // Name, state (without fsScanning, fsUpdatePending, fsIsRoot, fsRefreshRequested and the
  // view marks), dates, sizes, counts, compression states and statistics of pSource.
  void CopyFrom(const Ref<IFolderData>& pSource);
  // A new unattached copy.
  Ref<IFolderData> Clone();
  // A debug check that is not part of release builds: raises EInvalidOperation.
  void Test(bool pRecursive);

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // The owner column's text from the user id the scan read with the folder's entry (the
  // user's cached name, else its SID text), so that the owner is named without asking the
  // file system again; false when the node keeps none (the scan's top folder, assigned
  // from an entry that tells no status or is a link, below a root that is no local path,
  // or its owner column invalidated): the root's supplier then reads the owner. Any
  // thread.
  bool GetScannedOwnerText(QString& pText);

  // ---- column values ----
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  // The number behind a display text: percentages as fractions, sizes in pSizeFormat's
  // unit; with the settings' owner or extension filter, the filtered part of the folder.
  double GetFormattedValue(const TShellColumnId& pViewType, const TSizeFormat& pSizeFormat);
  void SetValue(const TShellColumnId& pViewType, const QVariant& pValue) override;

  // ---- refresh and re-summing ----
  // Brings the folder up to date with its source (IRefreshable): one level, or with
  // pRecursive the whole sub-branch (rescanned by the root). On the main thread the
  // re-read of a level is queued on the global worker pool; elsewhere it runs at once.
  void Refresh(bool pRecursive);
  // Re-reads one level: new sub-folders are added and scanned, vanished children removed,
  // and the folder's own file totals replaced by freshly summed ones (SetNewSize). A
  // sub-folder renamed since the tree knew it keeps its node under the new name; one the
  // listing did not show is looked for in a second listing before it leaves.
  void RefreshNonRecursive();
  // Empties the folder before its sub-branch is scanned again: its totals leave the
  // ancestors, its children go.
  void Reset();

  // ---- the update claim (fsUpdatePending) ----
  // One re-read or fill of the folder's level at a time, and Remove waits for the one that
  // runs, so that what it applies to the totals leaves with the folder and is never
  // subtracted twice. TryClaimUpdate sets fsUpdatePending; it fails while the claim is
  // taken or the folder is being removed (fsRemoving).
  bool TryClaimUpdate();
  // Where a scan of the folder's level or a claim on it ends: a refresh asked for
  // meanwhile (fsRefreshRequested) is queued now. A change reported while the level was
  // read may have been passed over by that read.
  void RunRequestedRefresh();
  // The child list shrinks to what it holds: called where the walk of the folder's level
  // has ended, after which only refreshes add children.
  void CompactChildren();
  // The claim, taken already, held by the calling thread while the scope runs and given
  // back at its end. A Remove of the folder on the holding thread does not wait for it.
  class TUpdateClaimScope
  {
  public:
    explicit TUpdateClaimScope(TCustomFolderData& pFolder);
    ~TUpdateClaimScope();
    TUpdateClaimScope(const TUpdateClaimScope&) = delete;
    TUpdateClaimScope& operator=(const TUpdateClaimScope&) = delete;

  private:
    TCustomFolderData& fFolder;
  };

private:
  // What one re-read of the level may take a rename's source from (see the source).
  struct TRenameSources;
  // The sub-folder node that pItem, a folder the re-read lists under a name the tree did
  // not know, was before a rename whose change event has not arrived yet (or never will):
  // a folder child not yet seen by the re-read, with pItem's creation date (a rename keeps
  // it, a new folder does not share it), whose own path is gone or that carries pItem's
  // name by now (its rename event came meanwhile). Nil when there is none or the source
  // keeps no creation dates.
  Ref<IFolderData> FindRenamedSubFolder(const Ref<IHierarchicalBase>& pItem, TRenameSources& pSources);
  // The node FindRenamedSubFolder finds takes pItem's name and counts as seen by the
  // re-read; false when there is none.
  bool TakeRenamedSubFolder(const Ref<IHierarchicalBase>& pItem, TRenameSources& pSources);
  // A listing that runs beside a rename may show neither name of the folder: when the
  // re-read's listing left sub-folders unseen, the level is listed once more for them (by
  // name, or renamed), so that only folders missing from both listings leave.
  void FindMissedSubFolders(const Ref<IScanConfiguration>& pConfiguration, TRenameSources& pSources);
  // The file age of pItem (by its date) counted with the values of pValues.
  void AddFileAge(const Ref<IMetaDataFormatter>& pItem, const Ref<IMetaDataFormatter>& pValues);
  // The IRefreshable view of the folder.
  void* QueryRefreshable(const TInterfaceQuery& pQuery) noexcept;
  // Whether the calling thread holds the update claim (inside a TUpdateClaimScope).
  bool HoldsUpdateClaim() const;
  // Takes the update claim for Remove, waiting while another thread holds it (fsRemoving
  // need not be clear). False when the calling thread holds it already.
  bool WaitForUpdateClaim();

protected:
  bool RootHas(TRootStates pStates) const { return (RootState() & pStates) != 0; }
  // Bytes this node holds beyond its object (name block, child list, statistics); for the
  // size-tree benchmark.
public:
  size_t HeapBytes() const;
  // The part of HeapBytes in statistics blocks, and the entries stored there.
  size_t StatisticHeapBytes() const;
  int StoredStatisticCount() const;

  // ---- statistics summed when asked (the kinds: extensions, owners, file ages) ----
  // File ages are entries keyed by interval index + 1, only for the intervals in use.
  static constexpr int cExtensionKind = 0;
  static constexpr int cUserKind = 1;
  static constexpr int cAgeKind = 2;
  static constexpr int cStatisticKinds = 3;
  // Moves whenever the subtree statistics may have changed; 0 without statistics.
  uint64_t StatisticGeneration() const;
  // The subtree statistics of a kind, sorted by key id (kept on this node for reuse).
  std::vector<TStatisticEntry> SubtreeStatistics(int pKind);
  // Changes of this node's own part of every kind (requires statistics), keys tagged by
  // KindKey (as TStatisticStore's AddSorted, Ensure, SetName); call StatisticsChanged
  // after a change.
  void ChangeOwnEntries(const TStatisticEntry* pEntries, size_t pCount, int pSign);
  // The statistics of a folder level published into this node's own part (entries tagged
  // and sorted as for ChangeOwnEntries); call StatisticsChanged after. A part that is still
  // empty stores an owner or file-age entry that carries the level's whole totals (the
  // sum of its extension entries) as its key only.
  void TakeLevelEntries(const TStatisticEntry* pEntries, size_t pCount);
  void EnsureOwnEntry(TStatisticKey pKey);
  void SetOwnEntryName(TStatisticKeyId pKey, TStatisticKeyId pName);
  // The key id of pKey in the own part: the kind in the two top bits (key ids stay below
  // 2^30, see TStatisticKeys::MaxKeys).
  static constexpr int cKindShift = 30;
  static constexpr TStatisticKeyId cKindKeyMask = (TStatisticKeyId(1) << cKindShift) - 1;
  static constexpr TStatisticKeyId KindKey(int pKind, TStatisticKeyId pKey)
  {
    return (TStatisticKeyId(pKind) << cKindShift) | (pKey & cKindKeyMask);
  }
  // Moves the generation of this node and of its ancestors.
  void StatisticsChanged();

  // ---- publishing a scanned folder level (one scan thread per folder) ----
  // The statistics kinds a node of pRoot collects (see CreateStatistics): pDirectory for a
  // folder, else a file or "[Files]" node.
  struct TStatisticKinds
  {
    bool Extensions = false;
    bool Users = false;
    int AgeIntervals = 0;
  };
  static TStatisticKinds StatisticKindsOf(IKorvalinRoot* pRoot, bool pDirectory);
  // What a level's files and a subtree carry to every ancestor alike: the level sums of a
  // scan thread and the totals of a node's sizes added or taken away.
  struct TFileTotals
  {
    int64_t Size = 0;
    int64_t Allocated = 0;
    int64_t Files = 0;
    TCompressionStates Compression;
    TQivFileTime LastAccess;
    TQivFileTime LastChange;
    bool LongPaths = false;
  };
  // The sums of the files of one folder level, summed by a scan thread (TScanLevel).
  struct TLevelSums : TFileTotals
  {
    // Tagged by KindKey and sorted by key id; not owned.
    const TStatisticEntry* Entries = nullptr;
    size_t Count = 0;
  };
  // The level of a folder without sub-folders: its statistics become the folder's own part
  // and its totals reach the folder and every ancestor, once each. pMakeNode makes a
  // free-standing level node of the same sums, asked for only when an ancestor is another
  // kind of node (which takes the sizes from such a node).
  void TakeLevel(const TLevelSums& pSums, const std::function<Ref<IFolderData>()>& pMakeNode);
  // pLevel, a free-standing "[Files]" node that holds the level of a folder with
  // sub-folders, becomes the folder's "[Files]" node; its totals reach the folder and every
  // ancestor once, and its statistics stay in it (the folder's sum reads them there).
  void AttachLevel(const Ref<IFolderData>& pLevel);
  // Whether this node collects the statistics of kind pKind (a folder of a loaded scan
  // answers its statistics from the scan instead).
  bool HasKind(int pKind) const;

private:
  // One stretch [pBegin, pEnd) of the walk of AppendChildrenOfKinds over the children
  // pEach: the children taken go to pTaken and, with pShown, their states to pShown, both
  // from index 0 on; children marked for the first time are added to pFirstMarked. Answers
  // how many were taken. Runs under the node lock its caller holds.
  static qsizetype WalkChildrenOfKinds(const Ref<IFolderData>* pEach, qsizetype pBegin, qsizetype pEnd,
                                       THierarchicalObjectTypes pTypes, Ref<IHierarchicalElement>* pTaken,
                                       uint8_t* pShown, std::vector<TCustomFolderData*>& pFirstMarked);
  struct TStatistics;
  struct TStatisticSum;
  struct TStoredStatistics;
  struct TTotals;
  // Adds the own part's entries (tagged, sorted) to the kinds of pSum, keys without the
  // kind (merged with what pSum holds).
  static void SplitKinds(const std::vector<TStatisticEntry>& pOwn, TStatisticSum& pSum);
  // The subtree sum at the current generation; kept on the node when pKeep.
  Ref<TStatisticSum> SubtreeSum(bool pKeep);
  // Adds (pSign > 0) or subtracts the statistics of pTotals to this node's own part.
  void ChangeOwnStatistics(const TTotals& pTotals, int pSign);
  // pKinds: cStatisticKinds lists, sorted by key id. pLocked: the caller holds the node
  // lock exclusively.
  void ChangeOwnStatistics(const std::vector<TStatisticEntry>* pKinds, int pSign, bool pLocked);
  // The same with a list per kind that may be nil (nothing of that kind).
  void ChangeOwnStatistics(const std::vector<TStatisticEntry>* const* pKinds, int pSign, bool pLocked);
  // The subtree statistics of pChild (nil: none) and of the children in pChildren.
  static Ref<TStatisticSum> SumOf(IInterface* pChild);
  static Ref<TStatisticSum> SumOf(const Ref<TSubFolderList>& pChildren);
  // Whether the root had this node collect statistics.
  bool CollectsStatistics() const { return (fStatisticFlags & cCollects) != 0; }
  // The statistics block, made when missing (any thread). Used under the node lock: the
  // block is freed only under the exclusive lock.
  TStatistics& EnsureStatistics();
  // The totals of pTotals taken from this node and its ancestors, parent first.
  void SubTotalsUpward(const TTotals& pTotals, const Ref<IFolderData>& pSource, bool pNotify);
  // The totals of pTotals added to this node and its ancestors, the topmost first; an
  // ancestor of another kind takes the sizes of pSource (made when needed) to its own
  // ancestors.
  void AddTotalsUpward(const TTotals& pTotals, const std::function<Ref<IFolderData>()>& pSource);
  // pTotals added to each of the pCount folders of pChain (a node and its ancestors, parent
  // after child), the last first. Also during a walk up (TParentWalk).
  static void ApplyTotalsDownward(TCustomFolderData* const* pChain, qsizetype pCount, const TTotals& pTotals);
  // Remove in two parts around the children: the first takes the folder out of the tree's
  // totals (pUpdateParent) and its children away (nil when the folder is gone already);
  // the second, after the children, leaves the parent and ends the node.
  struct TRemoval;
  std::unique_ptr<TRemoval> BeginRemove(bool pUpdateParent);
  void EndRemove(TRemoval& pRemoval);
  // The own part's entries, the implied ones (see fImplied) included, in pInto (its memory
  // reused); under the node lock.
  void OwnEntries(const TStatistics& pStatistics, std::vector<TStatisticEntry>& pInto) const;
  // The implied entries become stored ones (fImplied 0): before any change of the own part
  // and before a sum is kept. The caller holds the node lock exclusively.
  void StoreImpliedEntries();
  // pChange(block) on the own part under the shared node lock, once no entry is implied;
  // pEnsure: the block is made when missing (else pChange may get nil).
  template <class TChange>
  void ChangeOwnPart(bool pEnsure, TChange&& pChange);
  // The kept sum of a block; nil while entries are implied. Under the node lock.
  TStatisticSum* KeptSum(const TStatistics* pStatistics) const;
  // Frees a block taken from the node (pImplied: its fImplied when taken).
  static void FreeStatistics(TStatistics* pStatistics, uint8_t pImplied) noexcept;
  // Takes the child list away (the node keeps its statistics).
  Ref<TSubFolderList> DetachChildren();
  void CreateStatistics(IKorvalinRoot* pRoot, bool pDirectory);
  // The interval of the item's file age (a file without date is in the last), or -1
  // (no intervals, or the item is no file-system item).
  int AgeIntervalOf(const Ref<IMetaDataFormatter>& pItem);
  // pStatistics: the source's subtree statistics too.
  static void SnapshotTotals(const Ref<IFolderData>& pSource, TTotals& pTotals, bool pStatistics);
  // pLimit: the latest plausible item date of the node's root (0: any date).
  void ApplyTotals(const TTotals& pTotals, int pSign, TQivFileTime pLimit);
  // The latest plausible item date of the node's root (0: any date or no root).
  TQivFileTime PlausibleDateLimit() const;
  bool IsLoadedScanFolder() const;
  // The enumerator of a loaded scan standing on this folder (its statistics and largest
  // files come from the scan's store); nil for other folders.
  Ref<IHierarchicalEnumerator> StoredScanEnumerator();
  // The statistic of kind pKind (an array or the file-age distribution) of this loaded
  // scan's folder, read from the store on first use and kept.
  Ref<IInterface> StoredStatistic(int pKind);
  Ref<TSubFolderList> SubItems();
  Ref<IFolderData> SelfRef() { return Ref<IFolderData>(this); }
  Ref<IHierarchicalElement> FindChild(const QList<Ref<IFolderData>>& pCandidates, const QString& pName,
                                      THierarchicalObjectTypes pTypes);
  void AppendChild(const Ref<IFolderData>& pChild);
  // Creates the folder level's file nodes (on a pool worker) from the files its scan kept,
  // else by enumerating the level again.
  void FillFiles();
  // The folder whose files this node lists: itself, or the folder of a "[Files]" node.
  Ref<IFolderData> KeptFilesFolder();
  // Under the update claim: the records of the kept files, not in the tree, appended to
  // pRecords; false (nothing appended) when the files are in the tree or were not kept.
  bool TakeKeptFileRecords(QList<Ref<IHierarchicalElement>>& pRecords);
  // The files the scan of pRoot kept of KeptFilesFolder, taken from the root's store; empty
  // when it keeps none.
  TKeptFileList TakeKeptFiles(IKorvalinRoot* pRoot);
  void CreateFilesNodeIfNeeded(int64_t pNewFolderCount, bool pCheckLoaded);
  // ---- column values ----
  // The children a tree shows (the "[Files]" node counts as its files); fills them first
  // when needed.
  int64_t ChildCount();
  // The value of a statistic column (extension, file type group, owner, file age) in the
  // settings' percentage column; NoPlainValue without the statistics.
  int64_t StatisticValue(const TShellColumnId& pColumn);

  static constexpr uint8_t cCollects = 0x1;
  static constexpr uint8_t cExtensions = 0x2;
  static constexpr uint8_t cUsers = 0x4;

  mutable TSlimReaderWriterLock fLock;
  // The owner's user id read with the folder's entry (see GetScannedOwnerText);
  // cNoKeptOwnerId for none.
  std::atomic<uint32_t> fScannedOwnerId{cNoKeptOwnerId};
  // The statistics kinds the node collects (cCollects, cExtensions, cUsers) and its
  // number of file-age intervals (0: no file ages).
  uint8_t fStatisticFlags = 0;
  uint8_t fAgeIntervals = 0;
  // The own part's kinds whose one entry is implied (cImpliedUser, cImpliedAge): the entry
  // carries the sum of the part's extension entries and only its key is kept, in the
  // block's place of the kept sum. Changed under the exclusive node lock.
  std::atomic<uint8_t> fImplied{0};
  static constexpr uint8_t cImpliedUser = 0x1;
  static constexpr uint8_t cImpliedAge = 0x2;
  // Moves whenever the subtree statistics may have changed.
  std::atomic<uint64_t> fStatisticGeneration{0};
  // The own part and the kept sum; nil until first needed. Owned.
  std::atomic<TStatistics*> fStatistics{nullptr};
  // The children; nil before the first. Guarded by fLock.
  Ref<TSubFolderList> fSubItems;
};

class TFolderData : public TCustomFolderData
{
public:
  using TCustomFolderData::TCustomFolderData;
};

// The "[Files]" node of a folder, or a free-standing accumulator of one folder level.
class TFileGroupData : public TCustomFolderData
{
public:
  // With pAssignFrom: starts with the totals of the source's files (its folder count 0)
  // and moves the source's file children below itself.
  TFileGroupData(const Ref<IHierarchicalElement>& pParentFolder, IKorvalinRoot* pRoot,
                 const Ref<IHierarchicalBase>& pAssignFrom);

  THierarchicalObjectType GetHierarchicalObjectType() override { return htFileCollection; }
  QString GetFormattedString(const TShellColumnId& pViewType) override;
};

// The children of a folder as a future: the work (pProc, a fill of the file children)
// runs on the global pool; the value is built when a consumer asks for it after
// completion, from the children known at that moment.
class TFillChildrenFuture : public TFuture<Ref<IHierarchicalElementEnumerator>>
{
public:
  TFillChildrenFuture(const Ref<IFolderData>& pFolder, const TRecursionLevel& pIncludedObjects,
                      std::function<void()> pProc);

  // Creates the future and queues it on the global worker pool.
  static Ref<IFolderDataFuture> CreateAndQueue(const Ref<IHierarchicalElement>& pFolder,
                                               const TRecursionLevel& pIncludedObjects, std::function<void()> pProc);
  // The children of pFolder the level includes and the settings show, followed (when the
  // level takes files) by the included children of its "[Files]" node.
  // With pMarkShown the children a walk by kind takes are marked shown (see
  // TCustomFolderData::GetEnumeratorForView).
  // pFilesLetGo, when given, is set if a node read had no child list although it has files
  // to fill: they were let go (ReleaseFilledFiles) before the walk took them.
  static Ref<IHierarchicalElementEnumerator> GetFilteredResult(const Ref<IFolderData>& pFolder,
                                                               const TRecursionLevel& pIncludedObjects,
                                                               bool pMarkShown = false, bool* pFilesLetGo = nullptr);
  // How often a reader fills files again that another reader let go before this one took
  // them; past that it takes the children as they are.
  static constexpr int cRefills = 3;

protected:
  void DoWork() override;

public:
  Ref<IHierarchicalElementEnumerator> GetResult() override;

private:
  Ref<IFolderData> fFolder;
  TRecursionLevel fIncludedObjects;
  std::function<void()> fProc;
};
