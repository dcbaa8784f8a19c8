// TQivShellTree: the folder tree of the shell views over the real file system, on its own
// item model (TQivShellTreeModel). The top level holds the roots of Qiv.UI.Shell.TreeRoots
// (Computer with the drives below it, Home, the XDG folders, the local bookmarks, the
// Trash folders); each level is listed when it is first expanded (canFetchMore/fetchMore)
// and listed again only by a refresh or a change notification. A level that lists slowly
// (a network mount, or more than cMaxEntriesListedAtOnce entries) shows what was listed at
// once and is continued on the worker pool; the rest arrives queued, in batches.
//
// Whether a folder not listed yet has sub-folders (its expander) is asked on the worker pool
// (TItemIdListHelper::TryHasSubFolders, at most cSubFolderTestMs a folder) for each level as
// it is listed; until the answer arrives the folder shows an expander. The main thread
// reads no folder for it.
//
// Every expanded folder is watched, one watch each and never recursive; a collapsed one is
// no longer watched. Creations, deletions and renames below a watched folder change its
// level at once; an update of the folder (also the notifier's replacement for records it
// lost) merges the level with a new listing.
//
// Check boxes mirror the selection list of the shell link (TQivSelectionList): a node's
// state is the list's answer for its path, grayed when something below it is checked;
// Computer and the Trash are never checkable themselves, and neither is the first root of
// a top level the tree built itself at a folder without a path of its own (RootedAt
// SF_DESKTOP, SF_DRIVES).
//
// The places (Quick Access, Libraries, Network) are roots whose level comes from their row
// source (TQivShellTreeRowSource) instead of a folder: Quick Access's entries have no level
// of their own, Libraries' folders are browsed as any; the network, the shares of a
// computer and the folders of a share or of its folders (folders only, in the order of
// local folders) are listed on the worker pool when opened, with a busy row meanwhile. A
// computer or folder that refuses, cannot be read or does not answer (within the SMB
// settings' time-out) shows the reason as its one entry; a share or a folder of one stands
// for its address ("\\name\share\folder"), what a scan of it reads. The places are not
// watched, checked, dropped on or renamed, and the shell link is not sent to them.
//
// The top level (MultipleRoots): mrAuto the roots of Qiv.UI.Shell.TreeRoots; mrSingleRoot
// one root, RootedAtFileSystemFolder or the special folder RootedAt; mrFirstLevel the
// folders inside that one as roots, new ones added as they appear; mrMultipleRoots what
// the owner adds (AddRoot). Going to a folder no root holds adds one in mrAuto (Computer)
// and mrMultipleRoots (the folder itself).
//
// File operations (drops, pastes, deletes, cut and copy) go through the shell clipboard
// (TQivShellClipboard) to the file-operation engine; renames and new folders through the
// shell item
// (RENAME_NOREPLACE: an existing item is never replaced). Drops and pastes take file URIs
// of this machine only (TDragData); anything else is refused as a whole.
//
// Icons: a node drawn for the first time shows a provisional icon at once (the folder's,
// or the one of the file's extension: nothing is read for it) and asks for its own on the
// worker pool (ReadShellListItemData, the folder list's routine: the item's status, its
// icon number and picture); the open form of a folder is asked when it is selected or
// opened. Answers come back queued through SetItemImage; a node that went meanwhile has
// its token cancelled, and its answer is dropped.
//
// Threads: the tree and its model live on the main thread; listings on the worker pool
// hand their results back queued and are dropped when the node went meanwhile.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/shell/Qiv.Shell.ChangeNotifier.Types.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/threading/Qiv.Threading.h"
#include "core/time/Qiv.DateUtils.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "gui/shell/Qiv.UI.Shell.TreeRoots.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "platform/Platform.Volumes.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Controls.Types.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/QivWorkItems.h"
#include "shellitems/ShellLink.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TNavlora;
class TQivShellChangeNotifier;
class TQivSelectionList;
class TQivSelectionStateImageList;
class QMenu;
class IContextMenu;

// Per-node state of the shell tree.
enum TQivShellItemFlag : uint8_t {
  sitIsFolder,
  sitCompressed,
  sitEncrypted,
  sitIsSlow,
  sitIsRoot,
  sitSticky,
  sitFilledAsync,
  sitCustomCaption,
  sitDummy
};
QIV_ENUM_NAMES(TQivShellItemFlag, "sitIsFolder", "sitCompressed", "sitEncrypted", "sitIsSlow", "sitIsRoot", "sitSticky",
               "sitFilledAsync", "sitCustomCaption", "sitDummy");
using TQivShellItemFlags = TEnumSet<TQivShellItemFlag, 9>;

// How the shell tree builds its top level (PopulateRoots).
enum TMultipleRoots : uint8_t { mrSingleRoot, mrMultipleRoots, mrAuto, mrFirstLevel };
QIV_ENUM_NAMES(TMultipleRoots, "mrSingleRoot", "mrMultipleRoots", "mrAuto", "mrFirstLevel");

// How long after "Remove from Bookmarks" the roots are brought up to date.
constexpr int cUnpinRefreshDelayMs = 300;

// The most entries of a level listed on the main thread before the rest is continued on the
// worker pool.
constexpr int cMaxEntriesListedAtOnce = 2000;
// The most entries a listing adds to one level.
constexpr int cMaxEntriesPerLevel = 1000000;
// How long the test of one folder for sub-folders may take; a folder that does not answer
// in time (and the rest of its level, on the same mount) keeps its expander.
constexpr int cSubFolderTestMs = 2000;
// Answers of the sub-folder test handed to the main thread at a time.
constexpr int cSubFolderAnswersPerBatch = 64;

// One node: a root or a folder (or, with ShowFiles, a file) below one.
struct TQivShellTreeNode
{
  TQivShellTreeNode() = default;
  TQivShellTreeNode(const TQivShellTreeNode&) = delete;
  TQivShellTreeNode& operator=(const TQivShellTreeNode&) = delete;
  // Cancels the token: the node's work on the worker pool stops and delivers nothing.
  ~TQivShellTreeNode();

  TQivShellTreeNode* Parent = nullptr;
  std::vector<std::unique_ptr<TQivShellTreeNode>> Children;
  Ref<IItemIdList> ItemIdList;
  QString Caption;
  TQivShellFolder SpecialFolder = SF_FILESYSTEMFOLDER;
  TQivShellItemFlags Flags;
  uint64_t Id = 0;     // the model's key of the node for queued results
  bool Listed = false; // the level was listed (or is being listed)
  bool Hidden = false; // a dot name: drawn dimmed
  int Row = 0;         // the node's row below its parent
  // Of the program's icon source; -2 not asked yet, -1 none. Provisional until IconLoaded.
  int IconNumber = -2;
  bool IconLoaded = false; // the worker pool's answer for IconNumber arrived
  bool Updated = false;    // drawn once, and OnUpdatedFolder told of it
  bool Opened = false;     // expanded: a plain folder shows the opened folder's icon
  bool Cut = false;        // on the clipboard as cut: drawn ghosted
  // IconNumber's open form: -2 not asked, -1 asked (or none); asked on the worker pool
  // when the node is first selected or shown open.
  int OpenedIconNumber = -2;
  // The token of the node's work on the worker pool (icons); made with the first of it.
  Ref<ICancellationToken> CancellationToken;
  // The check state last shown (a TQivSelectionState); -1 until it is first asked.
  mutable int StateIndex = -1;
  // The answer of the background test for sub-folders; Unknown until it arrives.
  enum class TSubFolders : uint8_t { Unknown, Yes, No };
  TSubFolders SubFolders = TSubFolders::Unknown;
  // A place's root (Quick Access, Libraries, Network): its level is these rows.
  std::shared_ptr<const TQivShellTreeRowSource> Rows;
  QString PlaceAddress; // a place's entry: the path or address it stands for
  bool Leaf = false;    // a place's entry without a level of its own
  bool Busy = false;    // the row shown while a place's rows are listed on the worker pool
  bool Failed = false;  // the one row of a place whose listing failed: the reason

  bool IsFolder() const { return Flags.Contains(sitIsFolder); }
  // The node's path; "" for Computer.
  QString Path() const;
};

class TQivShellTreeModel : public QAbstractItemModel
{
  Q_OBJECT

public:
  explicit TQivShellTreeModel(QObject* pParent = nullptr);
  ~TQivShellTreeModel() override;

  // Replaces every node by a node for each root.
  void SetRoots(const QList<TQivShellTreeRoot>& pRoots);
  // A node for pRoot at row pRow of the top level (-1: after the last root); nil for a root
  // without item.
  TQivShellTreeNode* AddRoot(const TQivShellTreeRoot& pRoot, int pRow = -1);
  // The top level brought to pRoots: roots among them (the same path and special folder)
  // keep their nodes and what is listed and open below them, the others go, and new ones
  // are inserted at their places.
  void MergeRoots(const QList<TQivShellTreeRoot>& pRoots);
  // What makes two roots the same for MergeRoots.
  static QString RootKey(const QString& pPath, TQivShellFolder pFolder);
  // Removes a node (and what is below it) from its level.
  void RemoveNode(TQivShellTreeNode* pNode);
  // Whether the first root follows the rule of a top level built at a folder: with
  // pApplies its state is the list's answer where pHasPath, else grayed while a local path
  // is selected and disabled otherwise.
  void SetFirstRootRule(bool pApplies, bool pHasPath);
  bool ShowHidden() const { return fShowHidden; }
  bool ShowFiles() const { return fShowFiles; }
  // Each clears the listed levels so that they are listed again.
  void SetShowHidden(bool pValue);
  void SetShowFiles(bool pValue);
  // File-name masks separated by ";" ("*" when there is none): with ShowFiles, files of
  // other names are not listed; folders always are. A change lists the listed levels again.
  QString Filter() const;
  void SetFilter(const QString& pFilter);
  // Only items of the file system: an archive counts as a file, not as a folder with
  // sub-folders. A change lists the listed levels again.
  bool FileSystemOnly() const;
  void SetFileSystemOnly(bool pValue);
  // How files are captioned (ShowFiles): ExcludeExtensions without their extensions, which
  // a rename then keeps; folders always by their names. A change captions the files shown
  // again.
  TQivFileNameFormat FileNameFormat() const { return fFileNameFormat; }
  void SetFileNameFormat(TQivFileNameFormat pValue);
  // Emblems on the icons (a link, an unreadable item) and hidden entries dimmed (default
  // true); a change draws every icon again.
  bool ShowOverlayIcons() const { return fShowOverlayIcons; }
  void SetShowOverlayIcons(bool pValue);
  // An icon answer of the worker pool (main thread): the node of pNodeId takes pIndex as
  // its pType icon when it differs, and is drawn again. A negative index, an overlay, and
  // the answer for a node that went are dropped.
  // Which of a node's icons an answer of the worker pool is: its own, its open (selected)
  // form, or its overlay (emblems are part of the icon number here, so none comes).
  void SetItemImage(int pIndex, TQivIconType pType, uint64_t pNodeId);
  // The node was selected: its open form is asked for ahead of its opening.
  void PrepareSelectedIcon(TQivShellTreeNode* pNode);
  // Icon work of the worker pool has not answered yet.
  bool IsLoadingIcons() const { return fIconWorks > 0; }
  // The node shown open (expanded) or closed, as the view that does it says; it paints the
  // node again itself.
  void SetOpened(TQivShellTreeNode* pNode, bool pOpened);
  // Only pNode (nil: none) is shown as cut to the clipboard.
  void SetCutNode(TQivShellTreeNode* pNode);
  // The nodes shown as cut.
  QList<TQivShellTreeNode*> CutNodes() const;
  // The nodes of those keys still there.
  QList<TQivShellTreeNode*> FindNodesByIds(const QList<uint64_t>& pIds) const;
  // Compressed entries drawn blue, encrypted ones green (ShellItemKindColor), each as asked.
  void SetKindColors(bool pCompressed, bool pEncrypted);
  // The owner's text colour of a node, asked as the node is drawn: an invalid colour leaves
  // the node to the rules of the kinds; a valid one is made readable on the palette's list
  // colour and comes after the cut mark only.
  std::function<QColor(const TQivShellTreeNode& pNode)> OnNodeTextColor;
  // The owner's colours changed: every node is drawn again.
  void NodeTextColorsChanged() { AllRowsChanged({Qt::ForegroundRole}); }
  // The selection behind the check boxes; nil: no check boxes.
  void SetSelectionList(TQivSelectionList* pSelectionList);
  TQivSelectionList* SelectionList() const { return fSelectionList; }

  TQivShellTreeNode* NodeOf(const QModelIndex& pIndex) const;
  QModelIndex IndexOf(const TQivShellTreeNode* pNode) const;
  // The nodes shown for pPath (one per root that holds it).
  QList<TQivShellTreeNode*> FindNodes(const QString& pPath) const;
  // The root, or drive below Computer, with the longest path that holds pPath (Computer's
  // drives are listed for it); nil when none does.
  TQivShellTreeNode* HoldingNode(const QString& pPath);
  // Makes sure pPath has a node below pFrom, which holds it: a level without one gets one,
  // also where the options would hide it, marked sitSticky so that listings keep it. The
  // levels on the way are not listed for it. Nil when the path is not there.
  TQivShellTreeNode* AddStickyNode(TQivShellTreeNode* pFrom, const QString& pPath);
  // Lists the node's level now, on this thread (a search that goes down a path).
  void FillNow(TQivShellTreeNode* pNode);
  // Lists a listed level again and merges: new entries added, gone ones removed. A level
  // not listed yet is left for its expansion. Computer merges its drives the same way: the
  // nodes of the drives still mounted stay with what is listed, open and selected below
  // them.
  void RefreshNode(TQivShellTreeNode* pNode);
  // The mounted file systems Computer lists (ListDrives unless a test gives others); called
  // on the main thread.
  using TDriveSource = std::function<QList<TMountEntry>()>;
  void SetDriveSource(TDriveSource pSource) { fDriveSource = std::move(pSource); }
  // Lists the network's computers for a Network root made from then on (MakePlaceRows).
  void SetNetworkLister(TShellPlacesModel::TNetworkLister pLister) { fNetworkLister = std::move(pLister); }
  // Lists the shares of the network's computers below a Network root made from then on.
  void SetShareLister(TShellPlacesModel::TShareLister pLister) { fShareLister = std::move(pLister); }
  // Lists the folders of the shares below a Network root made from then on.
  void SetShareFolderLister(TShellPlacesModel::TFolderLister pLister) { fShareFolderLister = std::move(pLister); }
  // Lists a listed level again on the worker pool and brings it in line with the folder:
  // entries listed but not shown are added, shown ones not listed removed, each checked
  // against the disk when the answer arrives, so that changes reported meanwhile stand. For
  // a level read before its watch began (after a fill still under way).
  void ReconcileInBackground(TQivShellTreeNode* pNode);
  // An entry appeared in, vanished from or was renamed in the folder pFolder.
  void EntryAdded(const QString& pFolder, const QString& pName);
  void EntryRemoved(const QString& pFolder, const QString& pName);
  void EntryRenamed(const QString& pOldPath, const QString& pNewPath);
  // The check states of every shown node changed: OnCheckStateChanged hears of each node
  // whose state was shown before and is another now.
  void CheckStatesChanged();
  // Orders the children of pNode again (after OnCompare changed), between OnSort's
  // ssBeforeSort and ssAfterSort, also when it fails; the order stays for what is added
  // later. Every level is ordered so as it is filled.
  void SortChildren(TQivShellTreeNode* pNode);
  // Whether a listing runs on the worker pool.
  bool IsListingInBackground() const { return fBackgroundListings > 0; }
  // Whether tests for sub-folders are still under way.
  bool IsTestingSubFolders() const { return fSubFolderTests > 0; }

Q_SIGNALS:
  // The last pending test for sub-folders answered.
  void SubFolderTestsDone();
  // The last pending icon work answered (taken, or dropped for a node gone).
  void IconsLoaded();
  // The last listing on the worker pool was taken in (or dropped for a node gone):
  // IsListingInBackground is false now.
  void BackgroundListingsDone();

public:
  // What a drop on a folder asks for: the local paths, the folder, copy or move.
  std::function<void(const TDragData::TDroppedFiles& pFiles, const QString& pFolder, Qt::DropAction pAction)>
      OnDropFiles;
  // A rename the shell item refused: the node and the message.
  std::function<void(const QModelIndex& pIndex, const QString& pMessage)> OnRenameRefused;
  // A rename that took place.
  std::function<void(const QString& pOldPath, const QString& pNewPath)> OnRenamed;
  // An in-place rename begins (true) and ends (false), also when it fails.
  std::function<void(bool pRunning)> OnRenaming;
  // A node took a new item in its folder (a rename): its path and those of the nodes
  // below it changed from pOldPath to pNewPath.
  std::function<void(const QString& pOldPath, const QString& pNewPath)> OnNodeMoved;
  // A node shown with one check state has another now.
  std::function<void(TQivShellTreeNode* pNode, TQivSelectionState pState)> OnCheckStateChanged;
  // A node about to be added (not in the model yet), its path, whether to add it: pCanAdd
  // false leaves it out; a caption changed here is the node's own (sitCustomCaption).
  std::function<void(TQivShellTreeNode* pNode, const QString& pPath, bool& pCanAdd)> OnAddFolder;
  // How two siblings compare (negative, 0, positive): by caption (case-insensitive, then
  // exact) unless the handler changes pCompare. Asked while a level is ordered.
  std::function<void(const TQivShellTreeNode* pNode1, const TQivShellTreeNode* pNode2, int& pCompare)> OnCompare;
  // Around each ordering of a level (SortChildren).
  std::function<void(TSortStage pStage)> OnSort;
  // A node's display was brought up to date: when it is first drawn (told after that paint)
  // and at each refresh of it.
  std::function<void(TQivShellTreeNode* pNode)> OnUpdatedFolder;
  // A read-only tree takes no drops.
  bool IsReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool pValue) { fReadOnly = pValue; }

  // ---- QAbstractItemModel
  QModelIndex index(int pRow, int pColumn, const QModelIndex& pParent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& pIndex) const override;
  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;
  bool hasChildren(const QModelIndex& pParent = QModelIndex()) const override;
  bool canFetchMore(const QModelIndex& pParent) const override;
  void fetchMore(const QModelIndex& pParent) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& pIndexes) const override;
  bool canDropMimeData(const QMimeData* pData, Qt::DropAction pAction, int pRow, int pColumn,
                       const QModelIndex& pParent) const override;
  bool dropMimeData(const QMimeData* pData, Qt::DropAction pAction, int pRow, int pColumn,
                    const QModelIndex& pParent) override;
  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;

  struct TEntry
  {
    QByteArray Name;
    bool IsFolder = false;
  };
  // The entries of pFolder the options show (files only where pFilter's masks take them;
  // nil: all); pComplete false when pLimit stopped it. Any thread.
  static QList<TEntry> ListEntries(const QString& pFolder, bool pShowHidden, bool pShowFiles, const TNavlora* pFilter,
                                   int pLimit, bool& pComplete);

private:
  std::unique_ptr<TQivShellTreeNode> MakeChild(TQivShellTreeNode* pParent, const TEntry& pEntry);
  // The caption of an entry pName of pParent: a trashed item's former name, a file's as
  // FileNameFormat gives it.
  QString CaptionOf(const TQivShellTreeNode* pParent, const Ref<IItemIdList>& pItem, const QString& pName,
                    bool pIsFolder) const;
  std::unique_ptr<TQivShellTreeNode> MakeRootNode(const TQivShellTreeRoot& pRoot);
  // A node for the drive pDrive below Computer (pComputer); nil when OnAddFolder leaves it out.
  std::unique_ptr<TQivShellTreeNode> MakeDriveNode(TQivShellTreeNode* pComputer, const TMountEntry& pDrive);
  QList<TMountEntry> Drives() const { return fDriveSource ? fDriveSource() : ListDrives(); }
  // Computer's drives brought to those mounted now: gone ones removed, new ones inserted.
  void MergeDrives(TQivShellTreeNode* pComputer);
  // A place's level: its rows now, or (a slow one) a busy row and its rows from the worker
  // pool; listed again, the rows still there keep their nodes.
  void FillPlace(TQivShellTreeNode* pPlace);
  // Counts one listing on the workers as answered; the guard announces
  // BackgroundListingsDone as it goes when that was the last.
  QScopeGuard<std::function<void()>> TakeBackgroundListing();
  // pError non-empty: the listing raised it, and it is the level's one row.
  void PlaceListed(uint64_t pId, const QList<TShellPlaceRow>& pRows, const QString& pError);
  void MergePlaceRows(TQivShellTreeNode* pPlace, const QList<TShellPlaceRow>& pRows);
  // OnAddFolder's answer for a node about to be added; true without a handler.
  bool DoAddFolder(TQivShellTreeNode* pNode);
  void StartBackgroundListing(TQivShellTreeNode* pNode);
  // Lists pNode's folder on the worker pool (at most cMaxEntriesPerLevel entries) and hands
  // the entries, and whether they are all, to pDone on the main thread.
  using TListingDone = void (TQivShellTreeModel::*)(uint64_t pId, const QList<TEntry>& pEntries, bool pComplete);
  void ListOnWorkers(TQivShellTreeNode* pNode, TListingDone pDone);
  // A listing made under options changed meanwhile: made again under the new ones.
  void ListAgainOnWorkers(uint64_t pId, TListingDone pDone);
  void BackgroundListingDone(uint64_t pId, const QList<TEntry>& pEntries, bool pComplete);
  void ReconcileDone(uint64_t pId, const QList<TEntry>& pEntries, bool pComplete);
  // Asks on the worker pool whether the folders among pNodes that are not listed yet have
  // sub-folders, in their order.
  void TestSubFolders(const std::vector<TQivShellTreeNode*>& pNodes);
  void SubFoldersAnswered(const QList<QPair<uint64_t, bool>>& pAnswers, bool pLast);
  // Inserts pEntries not there yet, each at its sorted place (contiguous runs together).
  // Whether it added any.
  bool MergeEntries(TQivShellTreeNode* pNode, const QList<TEntry>& pEntries, bool pRemoveMissing);
  // Where pNode goes among pParent's children (after those equal to it).
  int SortedRow(const TQivShellTreeNode* pParent, const TQivShellTreeNode* pNode) const;
  bool NodeLess(const TQivShellTreeNode* pLeft, const TQivShellTreeNode* pRight) const;
  // OnUpdatedFolder for the nodes drawn for the first time, after the paint that drew them.
  void AnnounceUpdated(const TQivShellTreeNode* pNode) const;
  void FlushUpdated();
  void InsertChild(TQivShellTreeNode* pParent, std::unique_ptr<TQivShellTreeNode> pChild);
  void RemoveChild(TQivShellTreeNode* pParent, int pRow);
  void ClearChildren(TQivShellTreeNode* pNode);
  void Renumber(TQivShellTreeNode* pParent, int pFrom);
  void ForgetIds(TQivShellTreeNode* pNode);
  TQivSelectionState CheckStateOf(const TQivShellTreeNode* pNode) const;
  // CheckStateOf, remembered in the node the first time it is asked.
  TQivSelectionState ShownCheckStateOf(const TQivShellTreeNode* pNode) const;
  // The nodes below pNode whose remembered state differs from their state now take it, each
  // reported to OnCheckStateChanged.
  void UpdateShownCheckStates(TQivShellTreeNode* pNode);
  // Every shown row's pRoles changed, level by level.
  void AllRowsChanged(const QList<int>& pRoles);
  QIcon IconOf(TQivShellTreeNode* pNode) const;
  // Asks the worker pool for the node's icon (pNormal) and its open form (pSelected).
  void QueueIconWork(TQivShellTreeNode* pNode, bool pNormal, bool pSelected) const;
  struct TIconAnswer;
  // pToken: the node's token the work was asked with.
  void IconWorkDone(uint64_t pNodeId, ICancellationToken* pToken, const TIconAnswer& pAnswer);
  // The node's icons asked again when next drawn; work asked before answers for nothing.
  static void ForgetIcons(TQivShellTreeNode* pNode);
  TQivShellTreeNode* ChildByName(TQivShellTreeNode* pParent, const QString& pName) const;
  void RelistAll(TQivShellTreeNode* pNode);
  // The listed levels of the shares' folders below the place pPlace read again (a place is
  // listed again without what is open below it).
  void RelistShareFolders(TQivShellTreeNode* pPlace);
  // Whether the place pPlace shows the row pRow now: a folder of a share only with a name
  // SMB allows and its address below pPlace's, one with a dot name only with ShowHidden.
  bool ShowsPlaceRow(const TQivShellTreeNode* pPlace, const TShellPlaceRow& pRow) const;
  // The node takes pItem, renamed in the same folder: caption and sorted place, and the
  // paths of the listed nodes below it follow; expansion and selection stay.
  void TakeItem(TQivShellTreeNode* pNode, const Ref<IItemIdList>& pItem);

  TQivShellTreeNode fRoot; // the invisible root of the top level
  std::unordered_map<uint64_t, TQivShellTreeNode*> fNodesById;
  uint64_t fNextId = 1;
  bool fShowHidden = false;
  bool fShowFiles = false;
  bool fReadOnly = false;
  bool fShowOverlayIcons = true;
  bool fColorCompressed = false;
  bool fColorEncrypted = false;
  TQivFileNameFormat fFileNameFormat = TQivFileNameFormat::Auto;
  std::unique_ptr<TNavlora> fNavlora; // keeps Filter and FileSystemOnly
  TDriveSource fDriveSource;
  TShellPlacesModel::TNetworkLister fNetworkLister;
  TShellPlacesModel::TShareLister fShareLister;
  TShellPlacesModel::TFolderLister fShareFolderLister;
  uint64_t fListingOptions = 0; // counts the changes of what a listing shows
  TQivSelectionList* fSelectionList = nullptr;
  bool fFirstRootRule = false;
  bool fFirstRootHasPath = false;
  int fBackgroundListings = 0;        // fills and reconciles on the worker pool
  QSet<uint64_t> fReconcileAfterFill; // nodes whose reconcile waits for their fill
  int fSubFolderTests = 0;
  int fChanging = 0; // inside a begin/end pair of this model's changes
  Ref<ICancellationToken> fCancellationToken;
  mutable std::unordered_map<int, QIcon> fIcons; // by icon number
  mutable int fIconWorks = 0;                    // icon work queued, not answered yet
  mutable QList<uint64_t> fUpdatedPending;       // drawn for the first time, not announced yet
};

class TQivShellTree : public QTreeView, public virtual IQivShellControl, public virtual IQivSupportsFilter
{
  Q_OBJECT
  Q_PROPERTY(bool Checkboxes READ Checkboxes WRITE SetCheckboxes)
  Q_PROPERTY(bool ShowHidden READ ShowHidden WRITE SetShowHidden)
  Q_PROPERTY(bool ShowFiles READ ShowFiles WRITE SetShowFiles)
  Q_PROPERTY(QString Filter READ Filter WRITE SetFilter)
  Q_PROPERTY(bool FileSystemOnly READ FileSystemOnly WRITE SetFileSystemOnly)
  Q_PROPERTY(bool AutomaticRefresh READ AutomaticRefresh WRITE SetAutomaticRefresh)
  Q_PROPERTY(int ChangeDelay READ ChangeDelay WRITE SetChangeDelay)
  Q_PROPERTY(bool ExpandOnSelected READ ExpandOnSelected WRITE SetExpandOnSelected)
  Q_PROPERTY(QString RootedAtFileSystemFolder READ RootedAtFileSystemFolder WRITE SetRootedAtFileSystemFolder)
  Q_PROPERTY(QString Version READ Version STORED false)
  Q_PROPERTY(bool SingleSpacedRoots READ SingleSpacedRoots WRITE SetSingleSpacedRoots)
  Q_PROPERTY(bool ShowRecycleBin READ ShowRecycleBin WRITE SetShowRecycleBin)
  Q_PROPERTY(bool NoFillOnStartup READ NoFillOnStartup WRITE SetNoFillOnStartup)
  Q_PROPERTY(bool ShowOverlayIcons READ ShowOverlayIcons WRITE SetShowOverlayIcons)
  Q_PROPERTY(bool CustomIcons READ CustomIcons WRITE SetCustomIcons)
  Q_PROPERTY(bool ColorCompressed READ ColorCompressed WRITE SetColorCompressed)
  Q_PROPERTY(bool ColorEncrypted READ ColorEncrypted WRITE SetColorEncrypted)

public:
  explicit TQivShellTree(QWidget* pParent = nullptr);
  ~TQivShellTree() override;

  TQivShellTreeModel* ShellModel() const { return fModel; }
  // Builds the top level as MultipleRoots says (nothing in mrMultipleRoots) and selects
  // what was selected where the new roots hold it, else the first root.
  void PopulateRoots();
  // Replaces the top level by the given roots, whatever the mode.
  void SetRoots(const QList<TQivShellTreeRoot>& pRoots);
  // A root for the item after the last one, listed and opened with pExpand; nil for a nil
  // or invalid item.
  TQivShellTreeNode* AddRoot(const Ref<IItemIdList>& pAbsoluteItemIdList, bool pExpand);
  // No roots, nodes, selection or history any more.
  void ClearRoots();
  TMultipleRoots MultipleRoots() const { return fMultipleRoots; }
  // A change rebuilds the top level; mrMultipleRoots forgets the roots to build.
  virtual void SetMultipleRoots(TMultipleRoots pValue);
  // SF_DESKTOP in mrAuto, SF_INVALID without roots, else the first root's special folder.
  TQivShellFolder RootedAt() const;
  // Roots the tree at the special folder (mrAuto becomes mrSingleRoot), or with
  // SF_FILESYSTEMFOLDER at RootedAtFileSystemFolder; any other value clears that. The top
  // level is built again.
  void SetRootedAt(TQivShellFolder pValue);
  QString RootedAtFileSystemFolder() const { return fRootedAtFileSystemFolder; }
  // Roots the tree at an existing folder (RootedAt SF_FILESYSTEMFOLDER). Anything else
  // raises ENavloraError and changes nothing; an empty value is only stored.
  void SetRootedAtFileSystemFolder(const QString& pValue);
  // A folder selected is opened and its siblings closed (not while the left mouse button
  // that selected it is down: a click opens it when released, a drag does not).
  bool ExpandOnSelected() const { return fExpandOnSelected; }
  void SetExpandOnSelected(bool pValue) { fExpandOnSelected = pValue; }
  // Makes sure a node exists for pPath below the root that holds it, even where ShowHidden
  // or ShowFiles would hide it, kept by refreshes (sitSticky). Nil for an empty path, one
  // no root holds, or one that is not there.
  TQivShellTreeNode* AddHiddenItem(const QString& pPath);

  // The Trash folders among the roots mrAuto builds (default true); a change builds the top
  // level again in that mode.
  bool ShowRecycleBin() const { return fShowRecycleBin; }
  void SetShowRecycleBin(bool pValue);
  // The desktop's places among the roots mrAuto builds (default true): Quick Access first,
  // Libraries and Network last (MakePlaceRoot); a place is never the root selected first. A
  // change builds the top level again in that mode.
  bool ShowPlaces() const { return fShowPlaces; }
  void SetShowPlaces(bool pValue);
  // Lists the computers below Network (samples, tests); empty:
  // TShellPlacesModel::ListNetworkComputers. For the roots built from then on.
  void SetNetworkLister(TShellPlacesModel::TNetworkLister pLister);
  // Lists the shares of the computers below Network (samples, tests); empty:
  // TShellPlacesModel::ListComputerShares. For the roots built from then on.
  void SetShareLister(TShellPlacesModel::TShareLister pLister);
  // Lists the folders of the shares below Network and of their folders (samples, tests);
  // empty: TShellPlacesModel::ListShareFolders. For the roots built from then on.
  void SetShareFolderLister(TShellPlacesModel::TFolderLister pLister);
  // The first show leaves a tree without roots empty; by default (false) it builds them as
  // MultipleRoots says. Roots given before the first show stay either way.
  bool NoFillOnStartup() const { return fNoFillOnStartup; }
  void SetNoFillOnStartup(bool pValue) { fNoFillOnStartup = pValue; }
  // No space between the roots; by default (false) each root after the first has a row's
  // height of space above it, which takes no clicks.
  bool SingleSpacedRoots() const { return fSingleSpacedRoots; }
  void SetSingleSpacedRoots(bool pValue);
  // The space above the node's row: a row's height above a root after the first unless
  // SingleSpacedRoots, else 0. pRowHeight is the height the row has with it.
  int RootGap(const QModelIndex& pIndex, int pRowHeight) const;
  bool HasRootGap(const QModelIndex& pIndex) const;

  // Link and unreadable emblems on the icons, hidden folders dimmed (default true).
  bool ShowOverlayIcons() const { return fModel->ShowOverlayIcons(); }
  void SetShowOverlayIcons(bool pValue) { fModel->SetShowOverlayIcons(pValue); }
  // Each node's path is offered to TGlobalCustomIconHandler as it is drawn: its picture
  // replaces the node's icon, its caption the node's text (default true).
  bool CustomIcons() const { return fCustomIcons; }
  void SetCustomIcons(bool pValue);
  // Compressed folders drawn blue, encrypted ones green, as the folder list does (default
  // false each).
  bool ColorCompressed() const { return fColorCompressed; }
  void SetColorCompressed(bool pValue);
  bool ColorEncrypted() const { return fColorEncrypted; }
  void SetColorEncrypted(bool pValue);

  // How files are captioned with ShowFiles (default Auto); folders keep their names.
  TQivFileNameFormat FileNameFormat() const { return fModel->FileNameFormat(); }
  void SetFileNameFormat(TQivFileNameFormat pValue) { fModel->SetFileNameFormat(pValue); }

  bool Checkboxes() const { return fCheckBoxes; }
  // Check boxes need a shell link with a selection list; without one they stay off. They
  // are drawn from the tree's own TQivSelectionStateImageList while they show.
  void SetCheckboxes(bool pValue);
  TQivSelectionStateImageList* StateImages() const;
  bool ShowHidden() const { return fModel->ShowHidden(); }
  void SetShowHidden(bool pValue) { fModel->SetShowHidden(pValue); }
  bool ShowFiles() const { return fModel->ShowFiles(); }
  void SetShowFiles(bool pValue) { fModel->SetShowFiles(pValue); }
  // File-name masks for the files shown with ShowFiles (the model's Filter); the shell
  // link's FilterChanged sets it. A change refreshes the tree.
  QString Filter() const { return fModel->Filter(); }
  void SetFilter(const QString& Filter) override;
  bool FileSystemOnly() const { return fModel->FileSystemOnly(); }
  void SetFileSystemOnly(bool pValue);
  bool AutomaticRefresh() const { return fAutomaticRefresh; }
  void SetAutomaticRefresh(bool pValue);
  int ChangeDelay() const { return fChangeDelay; }
  void SetChangeDelay(int pValue) { fChangeDelay = pValue; }
  bool IsReadOnly() const { return fModel->IsReadOnly(); }
  void SetReadOnly(bool pValue) { fModel->SetReadOnly(pValue); }
  QString Version() const;
  using QTreeView::edit; // the public one opens the caption editor of a node
  // A caption editor is open.
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }

  // The selected node's item, nil without one; the selected node's path.
  Ref<IItemIdList> SelectedItemIdList() const;
  // Goes to the item (Computer for SF_DRIVES) when the shell link allows it; nil or an
  // invalid item changes nothing.
  void SetSelectedItemIdList(const Ref<IItemIdList>& pItemIdList);
  QString SelectedFolder() const;
  // The address a scan of the selected node reads: its folder's path, or a place entry's
  // address where it has no path here (a computer "\\name", a share "\\name\share", a
  // folder of a share "\\name\share\folder").
  QString SelectedAddress() const;
  // The selected node's special folder (SF_FILESYSTEMFOLDER for a plain folder); SF_INVALID
  // without a selection.
  TQivShellFolder SpecialFolder() const;
  // Selects the root of that special folder, else goes to its folder as
  // SetSelectedItemIdList does. SF_FILESYSTEMFOLDER, SF_UNKNOWN and SF_INVALID are ignored.
  void SetSpecialFolder(TQivShellFolder pValue);
  // Goes to pPath (path variables %NAME% in it expanded) when the shell link allows it;
  // an empty path selects Computer. A path that is not there changes nothing and, with
  // ShowErrorMessages, says so.
  void SetSelectedFolder(const QString& pPath);
  bool ShowErrorMessages() const { return fShowErrorMessages; }
  void SetShowErrorMessages(bool pValue) { fShowErrorMessages = pValue; }
  // Opens the selected node and selects its first child captioned pFolderName (in any
  // case); false without a selection or when the node has no children, else true (also
  // when no child matched).
  bool SelectSubFolder(const QString& pFolderName);
  // Goes down to pPath (the root with the longest matching path), listing the levels on
  // the way, and selects it; false when no root holds it. Levels the show options leave
  // out (hidden folders) get sticky nodes, as AddHiddenItem gives them; a file does only
  // with ShowFiles.
  bool GotoFolder(const QString& pPath);
  // A new folder below pPath (the shell's default name for an empty pFolderName), then
  // selected; with pEditMode its caption editor opens. Raises EInvalidArgument "Parent
  // folder must be specified." and "Parent folder of a new folder must be valid.".
  void CreateDir(const QString& pPath, const QString& pFolderName, bool pEditMode);
  // The context menu of the selected node (built fresh each time; the caller shows it),
  // with the entries of PopupMenu after the node's entries (before them without
  // ShowContextMenuOnTop).
  std::unique_ptr<QMenu> CreateContextMenu();
  // The owner's entries merged into the node's menu (not owned).
  QPointer<QMenu> PopupMenu;
  // The shell's entries above the owner's in the node's menu (default false).
  bool ShowContextMenuOnTop() const { return fShowContextMenuOnTop; }
  void SetShowContextMenuOnTop(bool pValue) { fShowContextMenuOnTop = pValue; }
  // Shows the menu of the selected node at pGlobalPos until a choice: the verb run, empty
  // when none ran or no node is selected. A node whose item went meanwhile has its level
  // listed again. OnContextPopup is asked first. After "Empty Trash" (here or through
  // InvokeCommandOnSelected) the node is listed again and the shell link's controls
  // refreshed fully.
  QString ShowContextMenu(const QPoint& pGlobalPos);
  // Asked before the node's menu is shown: Sender, the point in the viewport, Handled
  // (starts false; true shows no menu).
  std::function<void(QObject* Sender, const QPoint& pPos, bool& pHandled)> OnContextPopup;
  // The bookmarks among the roots (mrAuto) brought up to date with the bookmarks file:
  // "Add to Bookmarks" on a folder does it at once, "Remove from Bookmarks" after
  // cUnpinRefreshDelayMs. Roots that stay keep what is open below them.
  void RefreshBookmarkRoots();
  // Runs pCommand on the selected node after the hooks (OnBeforeShellCommand,
  // OnBeforeCommand): "NewFolder" makes a folder in it with its editor open, saRename opens
  // the caption editor, the rest runs as the node's menu runs it. False without a
  // selected node, when a hook refused, when a read-only tree refuses what changes files,
  // or when the command failed.
  bool InvokeCommandOnSelected(const TShellCommand& pCommand);
  // Every command first passes these hooks of the tree's shell browser, which may refuse
  // it; copy, cut and paste then clear the cut look.
  TOnBeforeCommand& OnBeforeCommand() { return fNavlora->OnBeforeCommand; }
  TOnBeforeShellCommand& OnBeforeShellCommand() { return fNavlora->OnBeforeShellCommand; }
  // Told of each verb chosen in the node's menu before the hooks; Execute false refuses it.
  TOnContextMenuSelectEvent& OnContextMenuSelect() { return fNavlora->OnContextMenuSelect; }
  // Moves, copies or links (pEffect, DROPEFFECT_*) the dropped files into pFolder through
  // the file-operation engine; what the folder refuses (foreign data, a folder into itself)
  // changes nothing. pKeyState is the key state the drag moved with: a right-button drag
  // asks first with the drop menu, offering pAllowed. The effect carried out;
  // DROPEFFECT_NONE, with nothing done or reported, for a refusal or a cancelled menu.
  int DropFiles(const TDragData::TDroppedFiles& pFiles, const QString& pFolder, int pEffect, int pKeyState = 0,
                int pAllowed = DROPEFFECT_NONE);
  // The mouse button of the drag out that runs (MK_LBUTTON, MK_RBUTTON or MK_MBUTTON); 0
  // when none does.
  int DragButton() const { return fDragButton; }
  // The key state of the last move of a drag over the tree; 0 when no drag is over it.
  int DropButton() const { return fDropButton; }
  // The back/forward history: the shell link's while one is set, else the tree's own
  // (a new, empty one each time the link is taken away). Not owned by the caller.
  IQivShellHistory* History() const;
  // Back by -pDelta steps (pDelta < 1) or forward by pDelta steps, then the history's
  // current folder selected; the move itself adds nothing to the history. With a shell
  // link the link moves every control, this tree among them.
  void MoveInHistory(int pDelta);
  bool IsMovePossible(int pDelta) const { return History()->IsMovePossible(pDelta); }
  // ---- drag and drop
  // The effect forced on drags and drops (deDefault: none forced; deNone: none at all).
  TQivDropEffect CopyMode() const { return fCopyMode; }
  void SetCopyMode(TQivDropEffect pValue) { fCopyMode = pValue; }
  // Each also resets CopyMode to deDefault.
  TQivDropEffects AllowedDragEffects() const { return fAllowedDragEffects; }
  void SetAllowedDragEffects(TQivDropEffects pValue);
  TQivDropEffects AllowedDropEffects() const { return fAllowedDropEffects; }
  void SetAllowedDropEffects(TQivDropEffects pValue);
  // Drops make symbolic links (CopyMode deLink).
  bool CreateLinkOnDrop() const { return fCopyMode == deLink; }
  void SetCreateLinkOnDrop(bool pValue) { fCopyMode = pValue ? deLink : deDefault; }
  // Sender, the data of a starting drag: replaced, or reset to cancel the drag.
  std::function<void(QObject* Sender, std::unique_ptr<QMimeData>& pDraggedFiles)> OnBeforeShellDrag;
  // Sender, the node under the drag, the dropped files, the key state, the point: may force
  // or forbid (deNone) the effect there.
  std::function<void(QObject* Sender, const QModelIndex& pDropNode, const QStringList& pDroppedFiles, int pKeyState,
                     int X, int Y, TQivDropEffect& pCopyMode)>
      OnShellDragOver;
  // Sender, the node dropped on, the dropped files, whether to drop (false cancels), the
  // key state.
  std::function<void(QObject* Sender, const QModelIndex& pDropNode, const QStringList& pDroppedFiles,
                     bool& pExecuteDrop, int pKeyState)>
      OnBeforeShellDrop;

  // The folders watched for changes (the expanded ones).
  QStringList WatchedFolders() const;
  // Waits until those watches are in place, at most pGuardMs.
  bool WaitUntilWatching(int pGuardMs) const;
  // Every listed level listed again and merged; an empty tree builds its top level.
  void FullRefresh();
  // The selected node (its parent while its caption is empty) listed again with the listed
  // levels below it; check states brought up to date. Nothing without a selection.
  void SmartRefresh();
  // The children of aNode ordered again, between OnSort's ssBeforeSort and ssAfterSort;
  // nothing for an invalid index.
  void Resort(const QModelIndex& aNode);

  // A finished file operation: what it was, the files it did, and where to ({sopCopy or
  // sopMove, sopDrop}, {sopCopy or sopMove, sopPaste, sopAdd}, {sopDelete, sopRemove},
  // {sopRename} with the old path and the new one).
  std::function<void(QObject* Sender, TQivShellOperations pOperations, const QStringList& pFiles,
                     const QString& pDestination)>
      OnOperation;
  TItemIdListEvent OnSelectionChanged;
  // Sender, the node: its display was brought up to date (first drawn, or refreshed).
  std::function<void(QObject* Sender, const QModelIndex& pNode)> OnUpdatedFolder;
  // Sender, before (ssBeforeSort) and after (ssAfterSort) a level is ordered (Resort, and
  // each level as it is filled).
  std::function<void(QObject* Sender, TSortStage pSortStage)> OnSort;
  // Sender, two siblings and their order by caption (negative, 0, positive), which may be
  // changed. Resort applies a new order to a level shown already.
  std::function<void(QObject* Sender, const TQivShellTreeNode* pNode1, const TQivShellTreeNode* pNode2, int& pCompare)>
      OnCompare;
  // Sender, a node about to be added (a root, a folder or, with ShowFiles, a file) and its
  // path: pCanAdd false leaves it out; a caption changed here stays the node's.
  std::function<void(QObject* Sender, TQivShellTreeNode* pNode, const QString& pPath, bool& pCanAdd)> OnAddFolder;
  // Sender, the node: its caption editor was closed without taking the text (Escape).
  std::function<void(QObject* Sender, const QModelIndex& pNode)> OnEditCanceled;
  // Sender, the node, its new check state: a check state shown before changed (a check box
  // ticked or cleared, or the shell link's selection list changed).
  std::function<void(QObject* Sender, const QModelIndex& pNode, TQivSelectionState pState)> OnTreeNodeCheckStateChanged;

  // ---- IQivShellControl
  void SetShellLink(TQivShellLink* pShellLink) override;
  TQivShellLink* GetShellLink() const override { return fShellLink; }
  void ChangePath(const Ref<IItemIdList>& pItemIdList) override;
  void ChangeFile(const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL) override;
  void SelectAll() override {}
  void Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>& pItemIdList) override;
  bool GoUp() override;
  // A widget: not counted.
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;
  // A change the tree's notifier reports (public so that a test can deliver one that the
  // machine cannot make, a drive mounted or unmounted).
  void HandleChange(TNotificationEvent pEvent, const QString& pPath1, const QString& pPath2);

protected:
  // A drive about to go that holds the current node: Computer becomes current first.
  void rowsAboutToBeRemoved(const QModelIndex& pParent, int pStart, int pEnd) override;
  // Fires OnTreeNodeCheckStateChanged.
  virtual void DoCheckStateChanged(const QModelIndex& pNode, TQivSelectionState pState);
  // A move to a screen of another pixel ratio remakes the state pictures.
  bool event(QEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void contextMenuEvent(QContextMenuEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  // The right button held on a node past the drag distance drags it.
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void startDrag(Qt::DropActions pSupportedActions) override;
  void dragMoveEvent(QDragMoveEvent* pEvent) override;
  void dragLeaveEvent(QDragLeaveEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;
  void currentChanged(const QModelIndex& pCurrent, const QModelIndex& pPrevious) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  // A double click on the selected file node (with ShowFiles) runs its default action.
  void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
  void showEvent(QShowEvent* pEvent) override;
  // A root's row below its space.
  void drawRow(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;
  // Remember the node whose caption editor opens, for OnEditCanceled.
  bool edit(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent) override;
  void closeEditor(QWidget* pEditor, QAbstractItemDelegate::EndEditHint pHint) override;

private:
  void ApplyStateImages();
  void Expanded(const QModelIndex& pIndex);
  // Tells OnSelectionChanged and the shell link about the node now current, then opens it
  // with ExpandOnSelected.
  void AnnounceSelection(const QModelIndex& pCurrent);
  // Opens the node and closes its siblings.
  void ExpandSelected(const QModelIndex& pIndex);
  // The top level replaced by pRoots, the first one selected; no watches are left and the
  // first root is checked like any folder.
  void ReplaceRoots(const QList<TQivShellTreeRoot>& pRoots);
  // The roots of mrAuto: the desktop's (CollectShellTreeRoots) and the places, as the
  // options say.
  QList<TQivShellTreeRoot> AutoRoots() const;
  // The root PopulateRoots builds in mrSingleRoot and mrFirstLevel.
  TQivShellTreeRoot ConfiguredRoot() const;
  // The folders inside fFirstLevelRoot as roots, in caption order.
  QList<TQivShellTreeRoot> FirstLevelRoots() const;
  // The first level was read before its watch began: roots for the folders made meanwhile,
  // none any more for those gone.
  void CatchUpFirstLevel();
  // A change inside fFirstLevelRoot: roots added, removed or renamed.
  void FirstLevelChanged(TNotificationEvent pEvent, const QString& pPath1, const QString& pPath2);
  TQivShellTreeNode* RootWithPath(const QString& pPath) const;
  void Collapsed(const QModelIndex& pIndex);
  // Into the Trash, or deleted for good with pPermanent.
  void InvokeDelete(bool pPermanent = false);
  // A verb chosen in the context menu: OnContextMenuSelect and the hooks first, then
  // RunVerb; the verb is kept for ShowContextMenu.
  void RunMenuVerb(const QString& pVerb, const Ref<IContextMenu>& pMenu);
  // Runs a verb on the selected node: the tree's own commands here, the rest by pMenu (the
  // node's menu, made here when nil). False when it did not run.
  bool RunVerb(const QString& pVerb, Ref<IContextMenu> pMenu);
  // The hooks of the shell browser: false when one refused the command.
  bool DoBeforeCommand(TBeforeCommandEventArgs& pArgs);
  void CopyToClipboard(bool pCut);
  // The drop effect (DROPEFFECT_*) of a drag over pIndex: the node's folder must take the
  // data; CopyMode, or what OnShellDragOver makes of it, within AllowedDropEffects and
  // the source's actions; then the keys (TShellDrop::EffectOfKeyState).
  // pAllowed (may be nil) receives the effects the drop may offer.
  int DropEffectAt(const QModelIndex& pIndex, const QMimeData* pData, int pKeyState, const QPoint& pPoint,
                   Qt::DropActions pPossible, Qt::DropAction pProposed, int* pAllowed = nullptr);
  // Drags the selected node out with pButton held: the drag loop, then its report.
  void DragSelectedNode(Qt::MouseButton pButton);
  // After "Empty Trash": the node listed again, the shell link's controls refreshed fully.
  void TrashEmptied();
  // The properties verb of the selected node's menu, when it has one.
  void InvokeProperties();
  // Where the menu of the selected node opens from the keyboard: below its text.
  QPoint SelectedNodeMenuPoint() const;
  void PasteFromClipboard();
  void Report(TQivShellOperations pOperations, const QStringList& pFiles, const QString& pDestination);
  // The watches of pOldPath and of the folders below it move to pNewPath (a rename).
  void MoveWatches(const QString& pOldPath, const QString& pNewPath);
  void ShowError(const QString& pMessage);
  // The end of an engine operation on pPaths: the levels shown refreshed on the main
  // thread and the operation reported (a delete only for what went).
  TOnOperationFinishedEvent OperationFinished(TQivShellOperations pOperations, const QStringList& pPaths,
                                              const QString& pDestination);
  // The main thread's part of it: pDone are the files the operation did.
  void OperationDone(TQivShellOperations pOperations, const QStringList& pPaths, const QStringList& pDone,
                     const QString& pDestination);

  TQivShellTreeModel* fModel;
  std::unique_ptr<TQivShellChangeNotifier> fShellChangeNotifier;
  TQivShellLink* fShellLink = nullptr;
  bool fCheckBoxes = false;
  bool fAutomaticRefresh = true;
  bool fShowErrorMessages = false;
  int fChangeDelay = 200;
  int fIsRenaming = 0;
  // The tree's own history while no shell link is set.
  Ref<IQivShellHistory> fHistory;
  bool fIsMoving = false;           // a move in the tree's own history is under way
  bool fKeyboardNavigation = false; // inside keyPressEvent
  QTimer fChangeTimer;              // the ChangeDelay of keyboard navigation
  TQivDropEffect fCopyMode = deDefault;
  TQivDropEffects fAllowedDragEffects = DropEffectsOf({deDefault});
  TQivDropEffects fAllowedDropEffects = DropEffectsOf({deDefault});
  QPersistentModelIndex fAnnouncePending;
  TMultipleRoots fMultipleRoots = mrAuto;
  // The roots PopulateRoots builds from in mrSingleRoot and mrFirstLevel (the first one).
  QList<TQivShellTreeRoot> fRoots;
  QString fRootedAtFileSystemFolder;
  QString fFirstLevelRoot; // the folder whose folders are the roots in mrFirstLevel
  bool fExpandOnSelected = false;
  bool fShowRecycleBin = true;
  bool fShowPlaces = true;
  bool fColorCompressed = false;
  bool fColorEncrypted = false;
  bool fNoFillOnStartup = false;
  bool fSingleSpacedRoots = false;
  bool fInitialized = false;            // shown once
  QPersistentModelIndex fExpandPending; // selected while the left button was down
  QPersistentModelIndex fEditedIndex;   // the node whose caption editor is open
  std::unique_ptr<TNavlora> fNavlora;   // the command hooks and the menu's select event
  QString fLastMenuVerb;                // the verb the shown menu ran
  bool fCustomIcons = true;
  bool fShowContextMenuOnTop = false;
  bool fMenuShown = false;     // ShowContextMenu's menu is open
  bool fEditAfterMenu = false; // its Rename opens the editor once it closed
  int fDragButton = 0;         // MK_LBUTTON, MK_RBUTTON or MK_MBUTTON while a drag out runs
  int fDropButton = 0;         // the key state of the last move of a drag over the tree
  bool fRightPress = false;    // the right button went down on a node and may drag
  QPoint fRightPressAt;        // where, in the viewport
  bool fMenuDeferred = false;  // that press asked for the menu: shown at the release
  // Cancelled when the tree goes: its delayed work (the roots after an unpin) does not run.
  Ref<ICancellationToken> fCancellationToken;
};
