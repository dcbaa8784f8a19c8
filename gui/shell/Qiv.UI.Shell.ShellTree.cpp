/*
 * Shows folders as a tree: a lazily filled item model of shell nodes, and the tree view that owns
 * it, watches the open folders and runs edits, drags, drops and refreshes on them. A level is
 * listed when the view first asks for it; small local folders are read at once, while network
 * folders, places and the rest of large folders are listed on workers whose answers return queued
 * to the main thread. Workers carry node ids and copied paths, and an answer looks its node up
 * again because the node may have gone. Changes to the rows keep the children, their row numbers
 * and the id table in step, and raise a counter that puts off fetches asked for meanwhile. Opening
 * a folder starts its watch, whose events add, remove or rename single nodes. A new current node
 * is announced to the owner and to the linked controls, after a delay when the keyboard moved it.
 */
#include "gui/shell/Qiv.UI.Shell.ShellTree.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/paths/Qiv.Shell.SpecialFolders.h"
#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.Futures.h"
#include "core/threading/Qiv.Threading.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "fileops/Qiv.FileOperations.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.ViewDragDrop.h"
#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"
#include "gui/shell/Qiv.Shell.Controls.ContextMenu.h"
#include "gui/shell/Qiv.Shell.Controls.DragScroll.h"
#include "gui/shell/Qiv.Shell.Controls.ItemColors.h"
#include "gui/shell/Qiv.Shell.Controls.ShellDrop.h"
#include "gui/shell/ShellControls.SelectionStateImageList.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Volumes.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.DragManager.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "shellitems/QivItemIdList.Helpers.h"
#include "shellitems/QivItemIdList.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPixmap>
#include <QScopeGuard>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <utility>

namespace {

// The middle button's key-state bit (MK_MBUTTON).
constexpr int cMiddleButtonKeyState = 0x10;

// The folder events the tree watches for (files too with ShowFiles).
TNotificationEvents TreeEvents()
{
  // The set is the same whatever the tree shows. Events of files that are not to be seen are
  // dropped later, in EntryAdded, which tests the show options and the filter.
  return TNotificationEvents{neFileCreate,   neFileDelete,   neFileRename, neFolderCreate, neFolderDelete,
                             neFolderRename, neFolderUpdate, neDriveAdd,   neDriveRemove};
}

// Puts in the delimiter only where the folder does not end in one: "/" and "usr" give "/usr",
// "/home" and "docs" give "/home/docs".
QString JoinPath(const QString& pFolder, const QString& pName)
{
  return pFolder.endsWith(QLatin1Char('/')) ? pFolder + pName : pFolder + QLatin1Char('/') + pName;
}

// Cuts the last part off the text without asking the disk: "/a/b" gives "/a", "/a" gives "/", and
// a text without a slash gives an empty string.
QString ParentOf(const QString& pPath)
{
  const qsizetype lSlash = pPath.lastIndexOf(QLatin1Char('/'));
  if (lSlash < 0)
    return QString();
  return lSlash == 0 ? QStringLiteral("/") : pPath.left(lSlash);
}

// Without a slash lastIndexOf gives -1, so the cut begins at 0 and the whole text is the name. A
// path that ends in a slash has an empty name here.
QString NameOf(const QString& pPath)
{
  return pPath.mid(pPath.lastIndexOf(QLatin1Char('/')) + 1);
}

// Siblings in the order of their captions: case-insensitive first, then exact.
int CaptionCompare(const QString& pLeft, const QString& pRight)
{
  // The second comparison decides only between captions that differ in case alone, such as "Docs"
  // and "docs". Without it their order would depend on the order in which the disk listed them.
  const int lResult = pLeft.compare(pRight, Qt::CaseInsensitive);
  return lResult != 0 ? lResult : pLeft.compare(pRight);
}

bool CaptionLess(const QString& pLeft, const QString& pRight)
{
  return CaptionCompare(pLeft, pRight) < 0;
}

// A folder of a share as SMB names one (no delimiter, none of the characters SMB keeps out
// of names, no control character, not "." or "..") whose address is pFolder's and the
// name: a server's answer can reach no other folder through the tree.
bool IsShareFolderRow(const QString& pFolder, const TShellPlaceRow& pRow)
{
  const QString& lName = pRow.Caption;
  if (lName.isEmpty() || lName == QLatin1String(".") || lName == QLatin1String(".."))
    return false;
  for (const QChar lChar : lName)
    if (lChar.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(lChar))
      return false;
  // A fitting caption is not enough, since the address is what the node is opened by. For the
  // folder "\\host\share" and the caption "docs" the address has to be exactly
  // "\\host\share\docs".
  return pRow.Address == pFolder + QLatin1Char('\\') + lName;
}

// The style's standard picture stands in where the icon theme has no icon of that name, so that
// the row is not left without one.
QIcon ThemeIcon(const char* pName, QStyle::StandardPixmap pFallback)
{
  return QIcon::fromTheme(QString::fromLatin1(pName), QApplication::style()->standardIcon(pFallback));
}

bool IsTrashFilesFolder(const TQivShellTreeNode* pNode)
{
  return pNode && pNode->SpecialFolder == SF_BITBUCKET;
}

// The tree's state pictures, and the space above the roots: a root's row is twice as high,
// its upper half left empty (TQivShellTree::drawRow). Rows below the top level are all as
// high as the first one asked, so that laying out a large level reads none of its rows.
class TQivShellTreeDelegate : public TQivStateImageDelegate
{
public:
  explicit TQivShellTreeDelegate(TQivShellTree* pTree)
      : TQivStateImageDelegate(pTree)
      , fTree(pTree)
  {
  }

  // Only top-level rows are measured one by one. With a row height of 20 the first root stays 20
  // high and the roots after it get 40, of which drawRow leaves the upper 20 empty; rows below the
  // top level share the one size kept in fRowSize.
  QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    if (pIndex.parent().isValid()) {
      // An invalid size means that no lower row was measured yet. The first one asked sets the
      // height for the rest until Forget makes the size invalid again.
      if (!fRowSize.isValid())
        fRowSize = TQivStateImageDelegate::sizeHint(pOption, pIndex);
      return fRowSize;
    }
    QSize lSize = TQivStateImageDelegate::sizeHint(pOption, pIndex);
    if (fTree->HasRootGap(pIndex))
      lSize.rheight() *= 2;
    return lSize;
  }

  bool editorEvent(QEvent* pEvent, QAbstractItemModel* pModel, const QStyleOptionViewItem& pOption,
                   const QModelIndex& pIndex) override
  {
    // The check box is where the row is drawn, below the space.
    QStyleOptionViewItem lOption(pOption);
    // The full row height goes into RootGap, as in drawRow, so both shift by the same amount: a
    // row that begins at 100 and is 40 high has its check box looked for from 120 down.
    lOption.rect.setTop(lOption.rect.top() + fTree->RootGap(pIndex, pOption.rect.height()));
    return TQivStateImageDelegate::editorEvent(pEvent, pModel, lOption, pIndex);
  }

  // A new font or style: the rows' height is asked again.
  void Forget() { fRowSize = QSize(); }

protected:
  // With CustomIcons the custom-icon handler's picture and caption for the node's path.
  void initStyleOption(QStyleOptionViewItem* pOption, const QModelIndex& pIndex) const override
  {
    // The base class fills the option first; the customization below then replaces the caption or
    // the picture, each only where it gives one.
    TQivStateImageDelegate::initStyleOption(pOption, pIndex);
    // NodeOf takes the index's internal pointer for a node, so an index of another model must not
    // get that far.
    if (!fTree->CustomIcons() || !pIndex.isValid() || pIndex.model() != fTree->ShellModel())
      return;
    const QString lPath = fTree->ShellModel()->NodeOf(pIndex)->Path();
    if (lPath.isEmpty() || !TGlobalCustomIconHandler::HasCustomization(fTree, lPath))
      return;
    // GetCustomization is given no path, so it has to follow the HasCustomization call that named
    // this one, with no other query between them.
    const TCustomizeIconEventArgs lCustomization = TGlobalCustomIconHandler::GetCustomization();
    if (!lCustomization.fCaption.isEmpty())
      pOption->text = lCustomization.fCaption;
    if (const auto* lList = qobject_cast<const TQivVirtualImageList*>(lCustomization.fImageList))
      lList->SetAsDecoration(lCustomization.fImageIndex, *pOption);
  }

private:
  // The tree is the delegate's parent object and is asked for the gap, the model and the
  // custom-icon setting; the delegate does not own it.
  TQivShellTree* fTree;
  // Mutable because sizeHint is const and measures on first use.
  mutable QSize fRowSize;
};

} // namespace

// ---- TQivShellTreeNode ----------------------------------------------------------------------------

TQivShellTreeNode::~TQivShellTreeNode()
{
  // The token exists only once icon work was queued for the node. Cancelling spares the worker the
  // reading; the work still answers, empty, so that the model's count of open icon work comes
  // down.
  if (CancellationToken)
    CancellationToken->Cancel();
}

// The path is taken from the item each time, so it follows when a rename gives the node another
// item. Nodes without an item have an empty path.
QString TQivShellTreeNode::Path() const
{
  return ItemIdList ? ItemIdList->Path() : QString();
}

// ---- TQivShellTreeModel ---------------------------------------------------------------------------

TQivShellTreeModel::TQivShellTreeModel(QObject* pParent)
    : QAbstractItemModel(pParent)
    , fNavlora(std::make_unique<TNavlora>())
    , fCancellationToken(Make<TCancellationToken>())
{
  // The invisible root gets its children from SetRoots, AddRoot and MergeRoots and has no folder
  // to list. Marked as listed, it is passed over by FillNow.
  fRoot.Listed = true;
}

TQivShellTreeModel::~TQivShellTreeModel()
{
  // Worker closures hold their own reference to this token, so it outlives the model. They test it
  // before they hand over an answer, and the queued answers test it again before they touch the
  // model.
  fCancellationToken->Cancel();
}

// Replaces the whole top level in two announced steps, a removal and an insertion. The new nodes
// are built apart from the tree first, so that a handler can refuse or rename a root before a view
// sees it.
void TQivShellTreeModel::SetRoots(const QList<TQivShellTreeRoot>& pRoots)
{
  // Removed and inserted rather than reset: a model tester or view that fetches a level
  // while it hears of a reset would insert inside it.
  if (!fRoot.Children.empty()) {
    // While fChanging is above zero, fetchMore queues its fill instead of running it, so a level
    // is not filled between a begin and an end call.
    ++fChanging;
    beginRemoveRows(QModelIndex(), 0, int(fRoot.Children.size()) - 1);
    for (auto& lChild : fRoot.Children)
      ForgetIds(lChild.get());
    // The ids were taken out before this, because fNodesById holds plain pointers to the nodes
    // that are destroyed here.
    fRoot.Children.clear();
    endRemoveRows();
    --fChanging;
  }
  std::vector<std::unique_ptr<TQivShellTreeNode>> lNodes;
  for (const TQivShellTreeRoot& lRoot : pRoots)
    if (lRoot.ItemIdList) {
      std::unique_ptr<TQivShellTreeNode> lNode = MakeRootNode(lRoot);
      if (!DoAddFolder(lNode.get()))
        continue;
      lNodes.push_back(std::move(lNode));
      // The row counts the accepted roots only: of three roots whose second is refused, the first
      // gets row 0 and the third row 1.
      lNodes.back()->Row = int(lNodes.size()) - 1;
    }
  if (lNodes.empty())
    return;
  std::vector<TQivShellTreeNode*> lAdded;
  ++fChanging;
  beginInsertRows(QModelIndex(), 0, int(lNodes.size()) - 1);
  for (auto& lNode : lNodes) {
    // The table keeps the plain pointer. It stays right when the owning pointer moves into the
    // children two lines below, since the node itself does not move in memory.
    fNodesById[lNode->Id] = lNode.get();
    lAdded.push_back(lNode.get());
    fRoot.Children.push_back(std::move(lNode));
  }
  endInsertRows();
  --fChanging;
  // Asked once the insertion has ended. The test works on ids, so a root that goes before the
  // answer comes is simply passed over.
  TestSubFolders(lAdded);
}

// Makes a root that is not in the tree yet: it has a parent but no row, and its id is not in the
// table. Ids come from a counter that only goes up, so a late answer for a node that has gone
// cannot reach a newer one.
std::unique_ptr<TQivShellTreeNode> TQivShellTreeModel::MakeRootNode(const TQivShellTreeRoot& pRoot)
{
  auto lNode = std::make_unique<TQivShellTreeNode>();
  lNode->Parent = &fRoot;
  lNode->ItemIdList = pRoot.ItemIdList;
  lNode->Caption = pRoot.Caption;
  lNode->SpecialFolder = pRoot.SpecialFolder;
  lNode->Flags = {sitIsFolder, sitIsRoot};
  lNode->Id = fNextId++;
  // A node with a row source is a place: its level comes from that source instead of a folder
  // listing, and many methods below branch on it.
  lNode->Rows = MakePlaceRows(pRoot.SpecialFolder, fNetworkLister, fShareLister, fShareFolderLister);
  return lNode;
}

// Called before a node is put into the tree, so a refusal costs the views nothing: the caller
// drops the node. The handler may also write another caption; such a node is marked, and
// SetFileNameFormat then leaves its caption as it is.
bool TQivShellTreeModel::DoAddFolder(TQivShellTreeNode* pNode)
{
  if (!OnAddFolder)
    return true;
  bool lCanAdd = true;
  const QString lCaption = pNode->Caption;
  OnAddFolder(pNode, pNode->Path(), lCanAdd);
  if (pNode->Caption != lCaption)
    pNode->Flags.Include(sitCustomCaption);
  return lCanAdd;
}

// A negative row, or one past the end, appends: with three roots, rows -1 and 5 both become 3. The
// result is null where the root has no item or the handler refuses it, and then nothing has
// changed.
TQivShellTreeNode* TQivShellTreeModel::AddRoot(const TQivShellTreeRoot& pRoot, int pRow)
{
  if (!pRoot.ItemIdList)
    return nullptr;
  std::unique_ptr<TQivShellTreeNode> lNode = MakeRootNode(pRoot);
  if (!DoAddFolder(lNode.get()))
    return nullptr;
  TQivShellTreeNode* lAdded = lNode.get();
  const int lRow = pRow < 0 || size_t(pRow) > fRoot.Children.size() ? int(fRoot.Children.size()) : pRow;
  ++fChanging;
  beginInsertRows(QModelIndex(), lRow, lRow);
  fNodesById[lNode->Id] = lAdded;
  fRoot.Children.insert(fRoot.Children.begin() + lRow, std::move(lNode));
  // The roots from the new one on are numbered before endInsertRows, because views ask for indexes
  // during that call and IndexOf answers from the stored row.
  Renumber(&fRoot, lRow);
  endInsertRows();
  --fChanging;
  TestSubFolders({lAdded});
  return lAdded;
}

// The folder kind stands before the path, so a bookmark and a special folder with the same path
// are different roots, and roots without a path differ by their kind alone.
QString TQivShellTreeModel::RootKey(const QString& pPath, TQivShellFolder pFolder)
{
  return QString::number(int(pFolder)) + QLatin1Char(':') + pPath;
}

// Brings the top level to the wanted list without rebuilding it: roots whose key is still wanted
// keep their nodes, with what is listed and open below them.
void TQivShellTreeModel::MergeRoots(const QList<TQivShellTreeRoot>& pRoots)
{
  const auto lKey = &RootKey;
  QStringList lWanted;
  for (const TQivShellTreeRoot& lRoot : pRoots)
    if (lRoot.ItemIdList)
      lWanted.append(lKey(lRoot.ItemIdList->Path(), lRoot.SpecialFolder));
  // Goes from the last row up, so that a removal does not shift the rows still to be looked at.
  for (int lRow = int(fRoot.Children.size()) - 1; lRow >= 0; --lRow) {
    const TQivShellTreeNode& lNode = *fRoot.Children[size_t(lRow)];
    if (!lWanted.contains(lKey(lNode.Path(), lNode.SpecialFolder)))
      RemoveChild(&fRoot, lRow);
  }
  // The roots kept are in their order already; the new ones go between them.
  int lRow = 0;
  // lRow is where the next wanted root belongs. With A and C shown and A, B, C wanted, A matches
  // and moves it to 1, B is inserted at 1 and moves it to 2, and C matches there.
  for (const TQivShellTreeRoot& lRoot : pRoots) {
    if (!lRoot.ItemIdList)
      continue;
    const QString lWantedKey = lKey(lRoot.ItemIdList->Path(), lRoot.SpecialFolder);
    const auto lHere = [&] {
      return size_t(lRow) < fRoot.Children.size() &&
             lKey(fRoot.Children[size_t(lRow)]->Path(), fRoot.Children[size_t(lRow)]->SpecialFolder) == lWantedKey;
    };
    if (lHere()) {
      ++lRow;
      continue;
    }
    const bool lElsewhere = std::any_of(fRoot.Children.begin(), fRoot.Children.end(), [&](const auto& pNode) {
      return lKey(pNode->Path(), pNode->SpecialFolder) == lWantedKey;
    });
    if (lElsewhere)
      continue; // kept where it is (the order was changed outside)
    // A root the handler refuses does not advance lRow, so the next wanted one is compared with
    // the same row.
    if (AddRoot(lRoot, lRow))
      ++lRow;
  }
}

// Destroys the node and what is below it; the caller's pointer is of no use afterwards. The
// invisible root and a null pointer are left alone.
void TQivShellTreeModel::RemoveNode(TQivShellTreeNode* pNode)
{
  if (pNode && pNode != &fRoot && pNode->Parent)
    RemoveChild(pNode->Parent, pNode->Row);
}

// Sets how CheckStateOf treats row 0 of the top level. Only that row can look different
// afterwards, so it alone is compared and announced.
void TQivShellTreeModel::SetFirstRootRule(bool pApplies, bool pHasPath)
{
  if (fFirstRootRule == pApplies && fFirstRootHasPath == pHasPath)
    return;
  fFirstRootRule = pApplies;
  fFirstRootHasPath = pHasPath;
  if (fSelectionList && !fRoot.Children.empty()) {
    TQivShellTreeNode* lFirstNode = fRoot.Children.front().get();
    // A state index below zero means that the node's check box was not shown yet, so there is no
    // old state whose change could be reported.
    if (lFirstNode->StateIndex >= 0 && TQivSelectionState(lFirstNode->StateIndex) != CheckStateOf(lFirstNode)) {
      lFirstNode->StateIndex = CheckStateOf(lFirstNode);
      if (OnCheckStateChanged)
        OnCheckStateChanged(lFirstNode, TQivSelectionState(lFirstNode->StateIndex));
    }
    const QModelIndex lFirst = IndexOf(lFirstNode);
    Q_EMIT dataChanged(lFirst, lFirst, {Qt::CheckStateRole, TQivSelectionStateRole});
  }
}

// Reads the shown levels again after a show option changed. RefreshNode goes down through the
// listed levels itself, and it does not remove a child of the invisible root, so the loop over the
// roots stays valid. Folders of shares are no folder listing and get a walk of their own.
void TQivShellTreeModel::RelistAll(TQivShellTreeNode* pNode)
{
  for (auto& lChild : pNode->Children)
    if (lChild->Listed)
      RefreshNode(lChild.get());
  for (auto& lChild : pNode->Children)
    if (lChild->Rows)
      RelistShareFolders(lChild.get());
}

void TQivShellTreeModel::RelistShareFolders(TQivShellTreeNode* pPlace)
{
  // The answers come queued: the levels walked stay as they are meanwhile.
  for (auto& lChild : pPlace->Children)
    if (lChild->Rows) {
      // Only sorted levels depend on the show options: ShowsPlaceRow lets each row of an unsorted
      // place through.
      if (lChild->Listed && lChild->Rows->Sorted)
        FillPlace(lChild.get());
      RelistShareFolders(lChild.get());
    }
}

// Tells whether a row of a place becomes a node. MergePlaceRows asks it for the nodes already
// there too, so a row that no longer passes loses its node at the next merge.
bool TQivShellTreeModel::ShowsPlaceRow(const TQivShellTreeNode* pPlace, const TShellPlaceRow& pRow) const
{
  if (!pPlace->Rows->Sorted)
    return true;
  return IsShareFolderRow(pPlace->PlaceAddress, pRow) && (fShowHidden || !pRow.Caption.startsWith(QLatin1Char('.')));
}

void TQivShellTreeModel::SetShowHidden(bool pValue)
{
  if (fShowHidden == pValue)
    return;
  fShowHidden = pValue;
  // Worker listings take this number along. One that began at 4 and comes back at 5 was made with
  // the old options; it is not merged but listed again.
  ++fListingOptions;
  RelistAll(&fRoot);
}

void TQivShellTreeModel::SetShowFiles(bool pValue)
{
  if (fShowFiles == pValue)
    return;
  fShowFiles = pValue;
  ++fListingOptions;
  RelistAll(&fRoot);
}

QString TQivShellTreeModel::Filter() const
{
  return fNavlora->Filter();
}

void TQivShellTreeModel::SetFilter(const QString& pFilter)
{
  const QString lOld = fNavlora->Filter();
  fNavlora->SetFilter(pFilter);
  ++fListingOptions;
  // What is compared is the filter as fNavlora holds it before and after, so setting one that
  // comes out the same does not read the levels again.
  if (fNavlora->Filter() != lOld)
    RelistAll(&fRoot);
}

bool TQivShellTreeModel::FileSystemOnly() const
{
  return fNavlora->FileSystemOnly();
}

// The setting reaches the expanders: TestSubFolders passes it to the worker, and the relisting
// asks again for closed folders that had an answer already.
void TQivShellTreeModel::SetFileSystemOnly(bool pValue)
{
  if (fNavlora->FileSystemOnly() == pValue)
    return;
  fNavlora->SetFileSystemOnly(pValue);
  ++fListingOptions;
  RelistAll(&fRoot);
}

// Turns check boxes on with a list and off with null. The remembered states go first, as they came
// from the other list; otherwise CheckStatesChanged would report the change of lists as if the
// user had checked or unchecked folders.
void TQivShellTreeModel::SetSelectionList(TQivSelectionList* pSelectionList)
{
  // Other check boxes, or none: no state was shown for them yet.
  const std::function<void(TQivShellTreeNode*)> lForget = [&lForget](TQivShellTreeNode* pNode) {
    for (auto& lChild : pNode->Children) {
      lChild->StateIndex = -1;
      lForget(lChild.get());
    }
  };
  if (pSelectionList != fSelectionList)
    lForget(&fRoot);
  fSelectionList = pSelectionList;
  CheckStatesChanged();
}

// An invalid index stands for the invisible root, so the top level is handled like the others. A
// valid index has to be one of this model, as its internal pointer is taken for the node unseen.
TQivShellTreeNode* TQivShellTreeModel::NodeOf(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid())
    return const_cast<TQivShellTreeNode*>(&fRoot);
  return static_cast<TQivShellTreeNode*>(pIndex.internalPointer());
}

// Answers from the stored row without a search. That is why each change to a level's children has
// to renumber them before it asks for an index again.
QModelIndex TQivShellTreeModel::IndexOf(const TQivShellTreeNode* pNode) const
{
  if (!pNode || pNode == &fRoot)
    return QModelIndex();
  return createIndex(pNode->Row, 0, const_cast<TQivShellTreeNode*>(pNode));
}

// Finds the nodes already in the tree for a path; nothing is listed for it. One folder can be
// shown several times, for instance below a bookmark and below a drive, so callers go over the
// whole list. An empty path means Computer.
QList<TQivShellTreeNode*> TQivShellTreeModel::FindNodes(const QString& pPath) const
{
  QList<TQivShellTreeNode*> lResult;
  for (const auto& lRoot : fRoot.Children) {
    // Computer holds the drives: its children are searched as roots of their own.
    std::vector<TQivShellTreeNode*> lStarts;
    if (lRoot->SpecialFolder == SF_DRIVES) {
      if (pPath.isEmpty())
        lResult.append(lRoot.get());
      for (const auto& lDrive : lRoot->Children)
        lStarts.push_back(lDrive.get());
    } else
      lStarts.push_back(lRoot.get());
    for (TQivShellTreeNode* lNode : lStarts) {
      const QString lBase = lNode->Path();
      if (lBase.isEmpty() || pPath.isEmpty())
        continue;
      if (pPath != lBase && !TPath::IsSubPathOf(lBase, pPath))
        continue;
      // What follows the root's path is split into names. Skipping empty parts makes the roots "/"
      // and "/home" work alike: "/home/docs" leaves "home/docs" for the first and "/docs" for the
      // second, that is two names and one.
      const QStringList lParts = pPath.mid(lBase.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
      TQivShellTreeNode* lCurrent = lNode;
      // Not only listed levels: a level not listed yet may hold sticky nodes.
      for (const QString& lPart : lParts) {
        lCurrent = ChildByName(lCurrent, lPart);
        if (!lCurrent)
          break;
      }
      if (lCurrent)
        lResult.append(lCurrent);
    }
  }
  return lResult;
}

// Gives the root or drive whose path is the longest beginning of pPath: of the drives "/" and
// "/media/disk", the second holds "/media/disk/a". Between equal paths the first root wins,
// because the length has to be greater. The result is null where no root holds the path.
TQivShellTreeNode* TQivShellTreeModel::HoldingNode(const QString& pPath)
{
  TQivShellTreeNode* lBest = nullptr;
  qsizetype lBestLength = -1;
  const auto lConsider = [&](TQivShellTreeNode* pNode) {
    const QString lBase = pNode->Path();
    if (!lBase.isEmpty() && (pPath == lBase || TPath::IsSubPathOf(lBase, pPath)) && lBase.size() > lBestLength) {
      lBest = pNode;
      lBestLength = lBase.size();
    }
  };
  for (const auto& lRoot : fRoot.Children) {
    if (lRoot->SpecialFolder != SF_DRIVES) {
      lConsider(lRoot.get());
      continue;
    }
    // Computer's drives may not be listed yet and are needed as candidates, so this search, unlike
    // FindNodes, can insert rows.
    FillNow(lRoot.get());
    for (const auto& lDrive : lRoot->Children)
      lConsider(lDrive.get());
  }
  return lBest;
}

// Walks from pFrom down to pPath and makes the nodes that are missing, whether or not the show
// options would show them. It returns null where the path is not there, lies outside pFrom, passes
// through something that is no folder, or is refused by the handler. pFrom may be null, so the
// answer of HoldingNode can be passed on as it is.
TQivShellTreeNode* TQivShellTreeModel::AddStickyNode(TQivShellTreeNode* pFrom, const QString& pPath)
{
  if (!pFrom || !PathExists(pPath, TItemKind::Any, TFollowLinks::No))
    return nullptr;
  const QString lBase = pFrom->Path();
  if (lBase.isEmpty() || (pPath != lBase && !TPath::IsSubPathOf(lBase, pPath)))
    return nullptr;
  TQivShellTreeNode* lCurrent = pFrom;
  for (const QString& lPart : pPath.mid(lBase.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (!lCurrent->IsFolder())
      return nullptr;
    TQivShellTreeNode* lChild = ChildByName(lCurrent, lPart);
    if (!lChild) {
      // Links are followed to tell a folder from a file here, so a link to a folder can be walked
      // through. The existence test at the top does not follow them, so a link whose target is
      // gone can still get a node.
      const QString lChildPath = JoinPath(lCurrent->Path(), lPart);
      std::unique_ptr<TQivShellTreeNode> lNew =
          MakeChild(lCurrent, {EncodeFileName(lPart), PathExists(lChildPath, TItemKind::Folder, TFollowLinks::Yes)});
      if (!DoAddFolder(lNew.get()))
        return nullptr;
      // The sticky mark keeps the node when RefreshNode compares the level with a listing in which
      // the filters left the entry out.
      lNew->Flags.Include(sitSticky);
      lChild = lNew.get();
      InsertChild(lCurrent, std::move(lNew));
      TestSubFolders({lChild});
    }
    lCurrent = lChild;
  }
  // The last node is marked even if it was there already: it was asked for by path and has to
  // outlast a later change of the show options.
  lCurrent->Flags.Include(sitSticky);
  return lCurrent;
}

// Compares file names, not captions, since a caption can be formatted or set by a handler. The
// comparison is exact, case included.
TQivShellTreeNode* TQivShellTreeModel::ChildByName(TQivShellTreeNode* pParent, const QString& pName) const
{
  for (const auto& lChild : pParent->Children)
    if (lChild->ItemIdList && lChild->ItemIdList->Name() == pName)
      return lChild.get();
  return nullptr;
}

// Reads one folder and touches no node or model, so the main thread and the workers can both use
// it. The callback returns true to go on with the next entry and false to stop.
QList<TQivShellTreeModel::TEntry> TQivShellTreeModel::ListEntries(const QString& pFolder, bool pShowHidden,
                                                                  bool pShowFiles, const TNavlora* pFilter, int pLimit,
                                                                  bool& pComplete)
{
  QList<TEntry> lEntries;
  pComplete = true;
  ListFolder(pFolder, TFollowLinks::Yes, [&](int pParent, const char* pName, unsigned char pType) {
    if (!pShowHidden && pName[0] == '.')
      return true;
    // The type that comes with the directory entry decides, without a further system call. Only
    // links, and entries whose type the file system does not tell, are looked up through the link;
    // if that fails, as with a link to nothing, the entry counts as a file.
    bool lFolder = pType == DT_DIR;
    if (pType == DT_LNK || pType == DT_UNKNOWN) {
      struct statx lStat;
      lFolder = StatAt(pParent, pName, TFollowLinks::Yes, STATX_TYPE, lStat) == 0 && S_ISDIR(lStat.stx_mode);
    }
    // The filter applies to files only. A folder whose name does not match stays, since files that
    // match may lie below it.
    if (!lFolder && (!pShowFiles || (pFilter && pFilter->HasFilter() &&
                                     !pFilter->NameMatchesFilter(DecodeFileName(QByteArray(pName))))))
      return true;
    // The name is kept in the system's bytes, so that names which are not valid UTF-8 can still be
    // told apart when listings are compared.
    lEntries.append({QByteArray(pName), lFolder});
    // The listing stops as soon as the limit is reached, without looking whether more follows, so
    // a folder with exactly pLimit entries to show is reported as not complete too.
    if (lEntries.size() >= pLimit) {
      pComplete = false;
      return false;
    }
    return true;
  });
  return lEntries;
}

// Builds a node that is not in the tree yet, from the parent's path and one entry, without reading
// the disk. Its row has no meaning until it is inserted and the level numbered.
std::unique_ptr<TQivShellTreeNode> TQivShellTreeModel::MakeChild(TQivShellTreeNode* pParent, const TEntry& pEntry)
{
  auto lNode = std::make_unique<TQivShellTreeNode>();
  lNode->Parent = pParent;
  const QString lName = DecodeFileName(pEntry.Name);
  lNode->ItemIdList = Ref<IItemIdList>(Make<TQivItemIdList>(JoinPath(pParent->Path(), lName)));
  lNode->Caption = CaptionOf(pParent, lNode->ItemIdList, lName, pEntry.IsFolder);
  lNode->Hidden = pEntry.Name.startsWith('.');
  if (pEntry.IsFolder)
    lNode->Flags.Include(sitIsFolder);
  lNode->Id = fNextId++;
  return lNode;
}

// The one order of siblings. OnCompare is given the result of the captions and may change it; its
// answers have to be consistent (if A comes before B, B must not come before A), because the sorts
// and the search for an insertion row rely on that.
bool TQivShellTreeModel::NodeLess(const TQivShellTreeNode* pLeft, const TQivShellTreeNode* pRight) const
{
  int lCompare = CaptionCompare(pLeft->Caption, pRight->Caption);
  if (OnCompare)
    OnCompare(pLeft, pRight, lCompare);
  return lCompare < 0;
}

// A trashed file shows the caption TrashedItemCaption gives instead of its name in the trash. If
// formatting leaves nothing, the name itself is shown, so that the row does not stand without
// text.
QString TQivShellTreeModel::CaptionOf(const TQivShellTreeNode* pParent, const Ref<IItemIdList>& pItem,
                                      const QString& pName, bool pIsFolder) const
{
  if (IsTrashFilesFolder(pParent))
    return TrashedItemCaption(pParent->Path(), pName);
  const QString lFormatted = TShellControlHelper::FormattedCaption(pItem, pName, pIsFolder, fFileNameFormat, true);
  return lFormatted.isEmpty() ? pName : lFormatted;
}

// Captions of files are made again; folders and captions a handler has set keep theirs. A level is
// sorted only if one of its captions changed.
void TQivShellTreeModel::SetFileNameFormat(TQivFileNameFormat pValue)
{
  if (std::exchange(fFileNameFormat, pValue) == pValue)
    return;
  std::function<void(TQivShellTreeNode*)> lVisit = [&](TQivShellTreeNode* pNode) {
    bool lChanged = false;
    for (auto& lChild : pNode->Children) {
      if (!lChild->IsFolder() && lChild->ItemIdList && !lChild->Flags.Contains(sitCustomCaption)) {
        const QString lCaption = CaptionOf(pNode, lChild->ItemIdList, lChild->ItemIdList->Name(), false);
        lChanged = lChanged || lCaption != lChild->Caption;
        lChild->Caption = lCaption;
      }
      lVisit(lChild.get());
    }
    // Sorting waits until the loop over the children has ended, as it moves the very pointers the
    // loop runs over.
    if (lChanged)
      SortChildren(pNode);
  };
  lVisit(&fRoot);
  AllRowsChanged({Qt::DisplayRole, Qt::EditRole, Qt::AccessibleTextRole});
}

// Finds the place by halving, so the level has to be in NodeLess order. A node equal to others
// comes after them.
int TQivShellTreeModel::SortedRow(const TQivShellTreeNode* pParent, const TQivShellTreeNode* pNode) const
{
  const auto lAt =
      std::upper_bound(pParent->Children.begin(), pParent->Children.end(), pNode,
                       [this](const TQivShellTreeNode* pNew, const std::unique_ptr<TQivShellTreeNode>& pOld) {
                         return NodeLess(pNew, pOld.get());
                       });
  return int(lAt - pParent->Children.begin());
}

// Sorts one level and keeps what views hold on to, such as the selection and open nodes, on the
// same nodes. OnSort hears of the start and the end even if the order was right already.
void TQivShellTreeModel::SortChildren(TQivShellTreeNode* pNode)
{
  if (!pNode)
    return;
  if (OnSort)
    OnSort(ssBeforeSort);
  const auto lAfter = qScopeGuard([this]() {
    if (OnSort)
      OnSort(ssAfterSort);
  });
  const auto lLess = [this](const std::unique_ptr<TQivShellTreeNode>& pLeft,
                            const std::unique_ptr<TQivShellTreeNode>& pRight) {
    return NodeLess(pLeft.get(), pRight.get());
  };
  // A level already in order ends here, which saves the views a new layout.
  if (std::is_sorted(pNode->Children.begin(), pNode->Children.end(), lLess))
    return;
  const QModelIndex lParent = IndexOf(pNode);
  // Qt reads an empty list of parents as a change of the whole model, which is how the top level
  // is announced; for a lower level its parent alone is named.
  const QList<QPersistentModelIndex> lParents =
      pNode == &fRoot ? QList<QPersistentModelIndex>() : QList<QPersistentModelIndex>{QPersistentModelIndex(lParent)};
  ++fChanging;
  Q_EMIT layoutAboutToBeChanged(lParents, QAbstractItemModel::VerticalSortHint);
  // Taken after the announcement, because a view may make further persistent indexes while it
  // handles that signal, and those have to be carried over too.
  const QModelIndexList lBefore = persistentIndexList();
  // The layout is announced as changed also when a comparison fails half-way: the rows are
  // numbered as they stand.
  const auto lDone = qScopeGuard([this, pNode, &lParents, &lBefore]() {
    Renumber(pNode, 0);
    QModelIndexList lNow;
    lNow.reserve(lBefore.size());
    // An index carries the pointer to its node, and sorting moves only the owning pointers. The
    // new index is therefore the same node with its new row; indexes of other levels stay as they
    // were.
    for (const QModelIndex& lIndex : lBefore) {
      TQivShellTreeNode* lNode = NodeOf(lIndex);
      lNow.append(lNode->Parent == pNode ? createIndex(lNode->Row, 0, lNode) : lIndex);
    }
    changePersistentIndexList(lBefore, lNow);
    Q_EMIT layoutChanged(lParents, QAbstractItemModel::VerticalSortHint);
    --fChanging;
  });
  // When the sort ends, the guards run in reverse order: first the rows are numbered and the
  // layout is announced, then OnSort hears that the sort is over.
  std::stable_sort(pNode->Children.begin(), pNode->Children.end(), lLess);
}

// Reached when a view asks for a node's icon, that is when the node is first painted. The flag
// makes it happen once for each node, although painting repeats.
void TQivShellTreeModel::AnnounceUpdated(const TQivShellTreeNode* pNode) const
{
  if (pNode->Updated)
    return;
  const_cast<TQivShellTreeNode*>(pNode)->Updated = true;
  if (!OnUpdatedFolder)
    return;
  // After the paint: the handler may change the model, which a paint must not see.
  if (fUpdatedPending.isEmpty())
    QMetaObject::invokeMethod(const_cast<TQivShellTreeModel*>(this), &TQivShellTreeModel::FlushUpdated,
                              Qt::QueuedConnection);
  // Ids are kept rather than pointers, as nodes may go before the flush. Only the first id of an
  // empty list queues a call, so thirty rows painted together lead to one FlushUpdated.
  fUpdatedPending.append(pNode->Id);
}

void TQivShellTreeModel::FlushUpdated()
{
  // The list is taken away before the handlers run, so a node painted during a handler starts a
  // new list and a new call. Each id is looked up just before its use, since the handler before it
  // may have removed the node.
  for (const uint64_t lId : std::exchange(fUpdatedPending, {}))
    if (const auto lFound = fNodesById.find(lId); lFound != fNodesById.end() && OnUpdatedFolder)
      OnUpdatedFolder(lFound->second);
}

// Restores the rule that a node's row is its place among its parent's children. Rows before pFrom
// are not touched, so callers pass the first place that changed.
void TQivShellTreeModel::Renumber(TQivShellTreeNode* pParent, int pFrom)
{
  for (size_t lRow = size_t(pFrom); lRow < pParent->Children.size(); ++lRow)
    pParent->Children[lRow]->Row = int(lRow);
}

// Inserts one child at its sorted place and takes ownership. The caller has to note the plain
// pointer beforehand if it needs the node afterwards.
void TQivShellTreeModel::InsertChild(TQivShellTreeNode* pParent, std::unique_ptr<TQivShellTreeNode> pChild)
{
  const int lRow = SortedRow(pParent, pChild.get());
  ++fChanging;
  beginInsertRows(IndexOf(pParent), lRow, lRow);
  // Entered in the table before the next line moves pChild away, after which it is null.
  fNodesById[pChild->Id] = pChild.get();
  pParent->Children.insert(pParent->Children.begin() + lRow, std::move(pChild));
  Renumber(pParent, lRow);
  endInsertRows();
  --fChanging;
}

// Takes a node and everything below it out of the id table. It has to run before the nodes are
// destroyed, or late worker answers would find pointers to nothing.
void TQivShellTreeModel::ForgetIds(TQivShellTreeNode* pNode)
{
  fNodesById.erase(pNode->Id);
  for (auto& lChild : pNode->Children)
    ForgetIds(lChild.get());
}

// Destroys the child with its subtree, so pointers to those nodes must not be used after the call.
// Views move their current index away during beginRemoveRows, while the nodes are still there.
void TQivShellTreeModel::RemoveChild(TQivShellTreeNode* pParent, int pRow)
{
  ++fChanging;
  beginRemoveRows(IndexOf(pParent), pRow, pRow);
  ForgetIds(pParent->Children[size_t(pRow)].get());
  pParent->Children.erase(pParent->Children.begin() + pRow);
  Renumber(pParent, pRow);
  endRemoveRows();
  --fChanging;
}

void TQivShellTreeModel::ClearChildren(TQivShellTreeNode* pNode)
{
  if (!pNode->Children.empty()) {
    ++fChanging;
    beginRemoveRows(IndexOf(pNode), 0, int(pNode->Children.size()) - 1);
    for (auto& lChild : pNode->Children)
      ForgetIds(lChild.get());
    pNode->Children.clear();
    endRemoveRows();
    --fChanging;
  }
  pNode->Listed = false;
  pNode->Flags.Exclude(sitFilledAsync);
}

// Brings a level in line with a listing and returns whether nodes were added, in which case the
// caller sorts. With pRemoveMissing, children that are not in the listing go, apart from sticky
// ones. Names are compared as bytes, and the nodes kept are not touched, so what is open below
// them stays.
bool TQivShellTreeModel::MergeEntries(TQivShellTreeNode* pNode, const QList<TEntry>& pEntries, bool pRemoveMissing)
{
  QSet<QByteArray> lNames;
  for (const TEntry& lEntry : pEntries)
    lNames.insert(lEntry.Name);
  if (pRemoveMissing)
    for (int lRow = int(pNode->Children.size()) - 1; lRow >= 0; --lRow) {
      const TQivShellTreeNode& lChild = *pNode->Children[size_t(lRow)];
      if (!lChild.Flags.Contains(sitSticky) && !lNames.contains(EncodeFileName(lChild.ItemIdList->Name())))
        RemoveChild(pNode, lRow);
    }
  QSet<QByteArray> lPresent;
  for (const auto& lChild : pNode->Children)
    lPresent.insert(EncodeFileName(lChild->ItemIdList->Name()));
  // New entries sorted, then inserted from the end so that runs that fall together stay
  // one insertion each.
  std::vector<std::unique_ptr<TQivShellTreeNode>> lNew;
  // The limit counts the children there and the new ones together; entries beyond it are left out
  // of the level.
  for (const TEntry& lEntry : pEntries)
    if (!lPresent.contains(lEntry.Name) && int(pNode->Children.size() + lNew.size()) < cMaxEntriesPerLevel) {
      // Noted at once, so a name that the listing holds twice gives one node.
      lPresent.insert(lEntry.Name);
      if (std::unique_ptr<TQivShellTreeNode> lChild = MakeChild(pNode, lEntry); DoAddFolder(lChild.get()))
        lNew.push_back(std::move(lChild));
    }
  if (lNew.empty())
    return false;
  std::sort(lNew.begin(), lNew.end(),
            [this](const auto& pLeft, const auto& pRight) { return NodeLess(pLeft.get(), pRight.get()); });
  // In sorted order, so that the rows at the top get their answers first.
  std::vector<TQivShellTreeNode*> lAdded;
  lAdded.reserve(lNew.size());
  // The pointers are noted before the loop below moves the ownership into the level.
  for (const auto& lNode : lNew)
    lAdded.push_back(lNode.get());
  size_t lEnd = lNew.size();
  while (lEnd > 0) {
    // An example: B and F are shown and A, C, D, G are new. From the end, G goes to row 2; D and C
    // both belong at row 1 and are inserted as one run; A goes to row 0. Three announcements serve
    // four nodes, and rows worked out for earlier names are not disturbed by insertions further
    // down.
    const int lRow = SortedRow(pNode, lNew[lEnd - 1].get());
    size_t lBegin = lEnd - 1;
    while (lBegin > 0 && SortedRow(pNode, lNew[lBegin - 1].get()) == lRow)
      --lBegin;
    const int lCount = int(lEnd - lBegin);
    ++fChanging;
    beginInsertRows(IndexOf(pNode), lRow, lRow + lCount - 1);
    for (size_t lIndex = lBegin; lIndex < lEnd; ++lIndex) {
      fNodesById[lNew[lIndex]->Id] = lNew[lIndex].get();
      // Within a run the nodes go in from the first to the last, each one place further, so the
      // run keeps its sorted order.
      pNode->Children.insert(pNode->Children.begin() + lRow + int(lIndex - lBegin), std::move(lNew[lIndex]));
    }
    Renumber(pNode, lRow);
    endInsertRows();
    --fChanging;
    lEnd = lBegin;
  }
  TestSubFolders(lAdded);
  return true;
}

// Fills a level the first time it is needed, in one of four ways: a place through its row source,
// Computer with the drives, a network folder on a worker, and any other folder at once up to a
// limit. For levels listed already, for files and for null it does nothing, so it can be called
// freely before a level is used.
void TQivShellTreeModel::FillNow(TQivShellTreeNode* pNode)
{
  if (!pNode || pNode->Listed || !pNode->IsFolder())
    return;
  // Set before rows are inserted: a view may ask for the same level again during the insertion,
  // and that call then returns at the top.
  pNode->Listed = true;
  if (pNode->Rows) {
    FillPlace(pNode);
    return;
  }
  if (pNode->SpecialFolder == SF_DRIVES) {
    std::vector<std::unique_ptr<TQivShellTreeNode>> lNodes;
    for (const TMountEntry& lDrive : Drives())
      if (std::unique_ptr<TQivShellTreeNode> lNode = MakeDriveNode(pNode, lDrive))
        lNodes.push_back(std::move(lNode));
    std::sort(lNodes.begin(), lNodes.end(),
              [this](const auto& pLeft, const auto& pRight) { return NodeLess(pLeft.get(), pRight.get()); });
    if (lNodes.empty())
      return;
    std::vector<TQivShellTreeNode*> lAdded;
    ++fChanging;
    beginInsertRows(IndexOf(pNode), 0, int(lNodes.size()) - 1);
    for (auto& lNode : lNodes) {
      fNodesById[lNode->Id] = lNode.get();
      lAdded.push_back(lNode.get());
      pNode->Children.push_back(std::move(lNode));
    }
    Renumber(pNode, 0);
    endInsertRows();
    --fChanging;
    TestSubFolders(lAdded);
    // The drives went in sorted, so this normally moves nothing; it lets OnSort hear of the new
    // level as it does for other folders.
    SortChildren(pNode);
    return;
  }
  // A server that does not answer would hold up the main thread, so such a folder is not read
  // here.
  if (TItemIdListHelper::IsNetworkPath(pNode->ItemIdList)) {
    StartBackgroundListing(pNode);
    return;
  }
  bool lComplete = true;
  const QList<TEntry> lEntries =
      ListEntries(pNode->Path(), fShowHidden, fShowFiles, fNavlora.get(), cMaxEntriesListedAtOnce, lComplete);
  // The first part of a large folder is shown at once. The worker then lists the whole folder
  // again, and the merge of its answer skips the names already there. Nothing is removed, as
  // sticky nodes may stand in the level already.
  MergeEntries(pNode, lEntries, false);
  if (!lComplete)
    StartBackgroundListing(pNode); // ordered once the rest is in
  else
    SortChildren(pNode);
}

// Makes a drive's node, or null if the handler refuses it. The caption is the mount point, and the
// root mark keeps the drive from being renamed, dragged or deleted in the tree.
std::unique_ptr<TQivShellTreeNode> TQivShellTreeModel::MakeDriveNode(TQivShellTreeNode* pComputer,
                                                                     const TMountEntry& pDrive)
{
  auto lNode = std::make_unique<TQivShellTreeNode>();
  lNode->Parent = pComputer;
  lNode->ItemIdList = Ref<IItemIdList>(Make<TQivItemIdList>(pDrive.MountPoint));
  lNode->Caption = pDrive.MountPoint;
  lNode->Flags = {sitIsFolder, sitIsRoot}; // a drive is a root below Computer
  lNode->Id = fNextId++;
  if (!DoAddFolder(lNode.get()))
    return nullptr;
  return lNode;
}

void TQivShellTreeModel::MergeDrives(TQivShellTreeNode* pComputer)
{
  // By mount point: a drive mounted or unmounted elsewhere on the machine leaves the others
  // as they are, with what is listed, open and selected below them.
  QSet<QString> lMounted;
  const QList<TMountEntry> lDrives = Drives();
  for (const TMountEntry& lDrive : lDrives)
    lMounted.insert(lDrive.MountPoint);
  // From the last row up, since each removal moves the rows after it.
  for (int lRow = int(pComputer->Children.size()) - 1; lRow >= 0; --lRow)
    if (!lMounted.contains(pComputer->Children[size_t(lRow)]->Path()))
      RemoveChild(pComputer, lRow);
  QSet<QString> lShown;
  for (const auto& lChild : pComputer->Children)
    lShown.insert(lChild->Path());
  std::vector<TQivShellTreeNode*> lAdded;
  for (const TMountEntry& lDrive : lDrives) {
    if (lShown.contains(lDrive.MountPoint))
      continue;
    // Noted as shown at once, because one mount point can appear more than once in the list when
    // file systems are mounted over each other; it still gets one node.
    lShown.insert(lDrive.MountPoint);
    if (std::unique_ptr<TQivShellTreeNode> lNode = MakeDriveNode(pComputer, lDrive)) {
      // The pointer is noted before the next line hands the node over to the level.
      lAdded.push_back(lNode.get());
      InsertChild(pComputer, std::move(lNode));
    }
  }
  TestSubFolders(lAdded);
}

// Lists a place through its row source. A quick source is read and merged here; a slow one is read
// on a worker, and the level shows a busy row meanwhile if it is empty. A later refresh keeps the
// old rows in view until the answer comes.
void TQivShellTreeModel::FillPlace(TQivShellTreeNode* pPlace)
{
  if (!pPlace->Rows->Slow) {
    MergePlaceRows(pPlace, pPlace->Rows->List());
    return;
  }
  if (pPlace->Flags.Contains(sitFilledAsync))
    return; // a listing runs already
  pPlace->Flags.Include(sitFilledAsync);
  if (pPlace->Children.empty()) {
    auto lBusy = std::make_unique<TQivShellTreeNode>();
    lBusy->Parent = pPlace;
    // The busy row borrows the place's item, so code that reads a node's item finds one. The Busy
    // flag makes MergePlaceRows take the row away when the listing arrives.
    lBusy->ItemIdList = pPlace->ItemIdList;
    lBusy->Caption = pPlace->Rows->BusyCaption;
    lBusy->Busy = true;
    lBusy->Leaf = true;
    lBusy->Id = fNextId++;
    ++fChanging;
    beginInsertRows(IndexOf(pPlace), 0, 0);
    fNodesById[lBusy->Id] = lBusy.get();
    pPlace->Children.push_back(std::move(lBusy));
    endInsertRows();
    --fChanging;
  }
  // Each listing counted here is taken back when its answer reaches the main thread. Listings
  // dropped by the token need no counting, as the token is cancelled only when the model goes.
  ++fBackgroundListings;
  const uint64_t lId = pPlace->Id;
  // A shared copy of the source keeps it alive for the worker even if the place's node is removed
  // during the listing.
  const std::shared_ptr<const TQivShellTreeRowSource> lRows = pPlace->Rows;
  QPointer<TQivShellTreeModel> lModel(this);
  const Ref<ICancellationToken> lToken = fCancellationToken;
  TFuture<bool>::CreateAndQueue(
      [lId, lRows, lModel, lToken]() {
        if (lToken->IsCancellationRequested())
          return false; // the tree went before the listing began
        QList<TShellPlaceRow> lListed;
        QString lError;
        // Errors are turned into a text on the worker and travel with the answer, so the place's
        // level can show the reason as a row instead of staying busy.
        try {
          lListed = lRows->List();
        } catch (const std::exception& lException) {
          // A computer or a folder that refuses or does not answer: its level says why.
          lError = ExceptionMessage(lException);
          if (lError.isEmpty())
            lError = ResStr("The listing failed.");
        }
        if (lToken->IsCancellationRequested())
          return false;
        // The model is touched only on the main thread. The token is tested once more there,
        // because the model may go between queuing and running.
        QueueOnMainThread([lId, lListed, lError, lModel, lToken]() {
          if (lModel && !lToken->IsCancellationRequested())
            lModel->PlaceListed(lId, lListed, lError);
        });
        return true;
      },
      lToken, TWorkerPool::GlobalInstance());
}

// Counts a listing as answered and returns a guard that sends BackgroundListingsDone when the
// caller's scope ends. The caller has to keep the guard in a variable: then the signal comes after
// the rows are merged, and not at all if the caller has started another listing by then.
QScopeGuard<std::function<void()>> TQivShellTreeModel::TakeBackgroundListing()
{
  --fBackgroundListings;
  return qScopeGuard(std::function<void()>([this] {
    if (fBackgroundListings == 0)
      Q_EMIT BackgroundListingsDone();
  }));
}

// Takes a worker's answer for a place. On an error the rows are empty, since the listing gave
// none, so the merge clears the level and one row with the reason is added.
void TQivShellTreeModel::PlaceListed(uint64_t pId, const QList<TShellPlaceRow>& pRows, const QString& pError)
{
  const auto lAnnounce = TakeBackgroundListing();
  const auto lFound = fNodesById.find(pId);
  if (lFound == fNodesById.end())
    return; // the place went meanwhile
  TQivShellTreeNode* lPlace = lFound->second;
  // Cleared before the merge, so that a refresh from here on can start a new listing; FillPlace
  // does nothing while the flag is set.
  lPlace->Flags.Exclude(sitFilledAsync);
  MergePlaceRows(lPlace, pRows);
  if (pError.isEmpty()) {
    // MergePlaceRows appends new rows in the order of the source. Only places whose source asks
    // for it are sorted by caption afterwards.
    if (lPlace->Rows->Sorted)
      SortChildren(lPlace);
    return;
  }
  // What was listed before goes with the busy row: the level holds the reason alone.
  auto lFailed = std::make_unique<TQivShellTreeNode>();
  lFailed->Parent = lPlace;
  lFailed->ItemIdList = lPlace->ItemIdList;
  lFailed->Caption = pError;
  lFailed->Failed = true;
  lFailed->Leaf = true;
  lFailed->Id = fNextId++;
  const int lRow = int(lPlace->Children.size());
  ++fChanging;
  beginInsertRows(IndexOf(lPlace), lRow, lRow);
  fNodesById[lFailed->Id] = lFailed.get();
  lPlace->Children.push_back(std::move(lFailed));
  Renumber(lPlace, lRow);
  endInsertRows();
  --fChanging;
}

void TQivShellTreeModel::MergePlaceRows(TQivShellTreeNode* pPlace, const QList<TShellPlaceRow>& pRows)
{
  // By path: the rows still there keep their nodes (and what is open below them), the busy
  // row and the rows gone go, new ones come after the others in the place's order.
  QSet<QString> lWanted;
  for (const TShellPlaceRow& lRow : pRows)
    if (ShowsPlaceRow(pPlace, lRow))
      lWanted.insert(lRow.Address);
  // Busy and failed rows go in each merge, whatever the listing holds: they tell about the listing
  // before.
  for (int lRow = int(pPlace->Children.size()) - 1; lRow >= 0; --lRow) {
    const TQivShellTreeNode& lChild = *pPlace->Children[size_t(lRow)];
    if (lChild.Busy || lChild.Failed || !lWanted.contains(lChild.PlaceAddress))
      RemoveChild(pPlace, lRow);
  }
  QSet<QString> lShown;
  for (const auto& lChild : pPlace->Children)
    lShown.insert(lChild->PlaceAddress);
  std::vector<std::unique_ptr<TQivShellTreeNode>> lNew;
  for (const TShellPlaceRow& lRow : pRows) {
    if (lShown.contains(lRow.Address) || !ShowsPlaceRow(pPlace, lRow))
      continue;
    // An address the source lists twice gives one node.
    lShown.insert(lRow.Address);
    auto lNode = std::make_unique<TQivShellTreeNode>();
    lNode->Parent = pPlace;
    lNode->ItemIdList = Ref<IItemIdList>(Make<TQivItemIdList>(lRow.Address));
    lNode->Caption = lRow.Caption;
    lNode->PlaceAddress = lRow.Address;
    lNode->Flags = {sitIsFolder};
    lNode->Leaf = pPlace->Rows->LeafRows;
    lNode->Hidden = pPlace->Rows->Sorted && lRow.Caption.startsWith(QLatin1Char('.')); // drawn dimmed
    // A row can get a source of its own and is then a place in turn. That is how a computer of the
    // network lists its shares, and a share its folders, each when it is opened.
    if (pPlace->Rows->RowsBelow)
      lNode->Rows = pPlace->Rows->RowsBelow(lRow);
    lNode->Id = fNextId++;
    if (DoAddFolder(lNode.get()))
      lNew.push_back(std::move(lNode));
  }
  if (lNew.empty())
    return;
  std::vector<TQivShellTreeNode*> lAdded;
  // New rows go after those that stayed, in one insertion.
  const int lFirst = int(pPlace->Children.size());
  ++fChanging;
  beginInsertRows(IndexOf(pPlace), lFirst, lFirst + int(lNew.size()) - 1);
  for (auto& lNode : lNew) {
    fNodesById[lNode->Id] = lNode.get();
    lAdded.push_back(lNode.get());
    pPlace->Children.push_back(std::move(lNode));
  }
  Renumber(pPlace, lFirst);
  endInsertRows();
  --fChanging;
  // Rows that are places or leaves are passed over by the test, so only plain folders, such as
  // bookmarks, are asked for sub-folders.
  TestSubFolders(lAdded);
}

void TQivShellTreeModel::StartBackgroundListing(TQivShellTreeNode* pNode)
{
  // The flag says that an answer is awaited: hasChildren keeps the expander while it is set, and
  // BackgroundListingDone drops an answer that finds it cleared.
  pNode->Flags.Include(sitFilledAsync);
  ListOnWorkers(pNode, &TQivShellTreeModel::BackgroundListingDone);
}

// Lists a folder on the worker pool and gives the result to pDone on the main thread. Fills and
// reconciliations share it and differ only in pDone. What the worker needs is copied here, because
// it may read neither the node nor the model's options.
void TQivShellTreeModel::ListOnWorkers(TQivShellTreeNode* pNode, TListingDone pDone)
{
  ++fBackgroundListings;
  const uint64_t lId = pNode->Id;
  const QString lPath = pNode->Path();
  const bool lShowHidden = fShowHidden, lShowFiles = fShowFiles;
  const QString lMasks = fNavlora->Filter();
  const uint64_t lOptions = fListingOptions;
  QPointer<TQivShellTreeModel> lModel(this);
  const Ref<ICancellationToken> lToken = fCancellationToken;
  TFuture<bool>::CreateAndQueue(
      [lId, lPath, lShowHidden, lShowFiles, lMasks, lOptions, lModel, lToken, pDone]() {
        bool lComplete = true;
        TNavlora lFilter; // the worker's own: the model's stays the main thread's
        lFilter.SetFilter(lMasks);
        const QList<TEntry> lEntries =
            ListEntries(lPath, lShowHidden, lShowFiles, &lFilter, cMaxEntriesPerLevel, lComplete);
        if (lToken->IsCancellationRequested())
          return false;
        QueueOnMainThread([lId, lEntries, lComplete, lOptions, lModel, lToken, pDone]() {
          if (!lModel || lToken->IsCancellationRequested())
            return;
          // If the show options changed while the worker read, the entries were chosen by the old
          // ones. The folder is listed again, with the same pDone, instead of being merged.
          if (lModel->fListingOptions != lOptions)
            lModel->ListAgainOnWorkers(lId, pDone);
          else
            (lModel.data()->*pDone)(lId, lEntries, lComplete);
        });
        return true;
      },
      lToken, TWorkerPool::GlobalInstance());
}

void TQivShellTreeModel::ListAgainOnWorkers(uint64_t pId, TListingDone pDone)
{
  // The listing answered is taken off the count first, because ListOnWorkers counts the new one
  // itself.
  --fBackgroundListings;
  const auto lFound = fNodesById.find(pId);
  if (lFound != fNodesById.end())
    ListOnWorkers(lFound->second, pDone);
}

// Merges the answer of a fill into its level. Nothing is removed: entries added by events since
// the worker read the folder are newer than the answer and have to stay.
void TQivShellTreeModel::BackgroundListingDone(uint64_t pId, const QList<TEntry>& pEntries, bool /*pComplete*/)
{
  const auto lAnnounce = TakeBackgroundListing();
  const auto lFound = fNodesById.find(pId);
  if (lFound == fNodesById.end())
    return; // the node went meanwhile
  TQivShellTreeNode* lNode = lFound->second;
  if (!lNode->Flags.Contains(sitFilledAsync))
    return; // collapsed and reset meanwhile
  lNode->Flags.Exclude(sitFilledAsync);
  MergeEntries(lNode, pEntries, false);
  SortChildren(lNode);
  // A watch that started during the fill left its note here. The comparison is queued before the
  // guard above runs, so the count is not zero and listeners are not told yet that the listings
  // are done.
  if (fReconcileAfterFill.remove(pId))
    ReconcileInBackground(lNode);
}

// Catches up what happened between the listing of a level and the start of its watch. A file made
// in that gap is neither in the listing nor in an event, so the folder is read once more and
// compared. Levels without a folder of their own, and levels not listed, need none of this.
void TQivShellTreeModel::ReconcileInBackground(TQivShellTreeNode* pNode)
{
  if (!pNode || !pNode->Listed || !pNode->IsFolder() || pNode->SpecialFolder == SF_DRIVES || pNode->Rows || pNode->Leaf)
    return;
  if (pNode->Flags.Contains(sitFilledAsync)) {
    // that fill's listing began before the watch too: compared once it is merged
    fReconcileAfterFill.insert(pNode->Id);
    return;
  }
  ListOnWorkers(pNode, &TQivShellTreeModel::ReconcileDone);
}

// Compares a second listing with the level and applies the differences that the disk still
// confirms. Events may have changed the level while the worker was reading, so the listing alone
// proves nothing.
void TQivShellTreeModel::ReconcileDone(uint64_t pId, const QList<TEntry>& pEntries, bool pComplete)
{
  const auto lAnnounce = TakeBackgroundListing();
  const auto lFound = fNodesById.find(pId);
  if (lFound == fNodesById.end())
    return; // the node went meanwhile
  TQivShellTreeNode* lNode = lFound->second;
  if (!lNode->Listed)
    return; // reset meanwhile: its next fill reads the folder
  const QString lFolder = lNode->Path();
  QSet<QByteArray> lListed;
  for (const TEntry& lEntry : pEntries)
    lListed.insert(lEntry.Name);
  // Only the differences are checked against the disk, as the events that follow would be;
  // a node kept although the filters hide it goes too once it is gone from the disk.
  if (pComplete)
    for (int lRow = int(lNode->Children.size()) - 1; lRow >= 0; --lRow) {
      const TQivShellTreeNode& lChild = *lNode->Children[size_t(lRow)];
      const QString lName = lChild.ItemIdList->Name();
      // A name missing from the listing may have been created after the worker read the folder and
      // added by its event. The node goes only if the path is gone from the disk as well.
      if (!lListed.contains(EncodeFileName(lName)) &&
          !PathExists(JoinPath(lFolder, lName), TItemKind::Any, TFollowLinks::No))
        RemoveChild(lNode, lRow);
    }
  QSet<QByteArray> lShown;
  for (const auto& lChild : lNode->Children)
    lShown.insert(EncodeFileName(lChild->ItemIdList->Name()));
  QList<TEntry> lNew;
  // The other way round, an entry listed may have been deleted since, with its event already
  // handled. Adding it without asking the disk would bring back a node that no later event
  // removes.
  for (const TEntry& lEntry : pEntries)
    if (!lShown.contains(lEntry.Name) &&
        PathExists(JoinPath(lFolder, DecodeFileName(lEntry.Name)), TItemKind::Any, TFollowLinks::No))
      lNew.append(lEntry);
  MergeEntries(lNode, lNew, false);
}

// Reads a listed node again on the main thread, then the listed levels below it. The node itself
// may be destroyed here if its folder is gone, so callers that go on with other nodes keep ids or
// look them up anew. Levels not listed are left alone, as their first fill reads the current
// state.
void TQivShellTreeModel::RefreshNode(TQivShellTreeNode* pNode)
{
  if (!pNode || !pNode->Listed)
    return;
  if (pNode->Rows) {
    FillPlace(pNode); // its rows read again
    if (OnUpdatedFolder)
      OnUpdatedFolder(pNode);
    return;
  }
  if (pNode->Leaf || pNode->Busy)
    return;
  if (pNode->SpecialFolder == SF_DRIVES) {
    MergeDrives(pNode);
    if (OnUpdatedFolder)
      OnUpdatedFolder(pNode);
    return;
  }
  // A node whose item cannot be reloaded goes from its level, with what is below it. Roots stay:
  // the top level is changed by the methods that build it.
  if (!pNode->ItemIdList->Reload() && pNode->Parent != &fRoot) {
    RemoveChild(pNode->Parent, pNode->Row);
    return;
  }
  bool lComplete = true;
  const QList<TEntry> lEntries =
      ListEntries(pNode->Path(), fShowHidden, fShowFiles, fNavlora.get(), cMaxEntriesPerLevel, lComplete);
  // A listing that only removed names leaves the rest in order, so sorting is needed only if
  // something was added.
  if (MergeEntries(pNode, lEntries, true))
    SortChildren(pNode);
  // Folders not listed may have gained or lost sub-folders unseen (only listed levels are
  // watched): those answered before are asked again; new ones were asked by the merge.
  // The children are taken by key: a refresh below may remove one of them.
  std::vector<uint64_t> lChildren;
  for (const auto& lChild : pNode->Children)
    lChildren.push_back(lChild->Id);
  std::vector<TQivShellTreeNode*> lAnswered;
  for (const uint64_t lId : lChildren) {
    // Looked up for each child, because refreshing one runs handlers and may have removed others.
    const auto lFound = fNodesById.find(lId);
    if (lFound == fNodesById.end())
      continue;
    TQivShellTreeNode* lChild = lFound->second;
    if (lChild->Listed)
      RefreshNode(lChild);
    else if (lChild->SubFolders != TQivShellTreeNode::TSubFolders::Unknown)
      lAnswered.push_back(lChild);
  }
  TestSubFolders(lAnswered);
  if (OnUpdatedFolder)
    OnUpdatedFolder(pNode);
}

// Finds out in the background which closed folders have sub-folders, so that the others lose their
// expander. Listed nodes are left out, as their children are known, and so are places, leaves,
// files and Computer.
void TQivShellTreeModel::TestSubFolders(const std::vector<TQivShellTreeNode*>& pNodes)
{
  QList<QPair<uint64_t, QString>> lFolders;
  for (const TQivShellTreeNode* lNode : pNodes)
    // Computer is virtual and always has the drives.
    if (lNode->IsFolder() && !lNode->Listed && lNode->SpecialFolder != SF_DRIVES && !lNode->Rows && !lNode->Leaf)
      lFolders.append({lNode->Id, lNode->Path()});
  if (lFolders.isEmpty())
    return;
  // One count for the whole batch of folders, however many messages bring its answers; the message
  // marked as last takes it back.
  ++fSubFolderTests;
  QPointer<TQivShellTreeModel> lModel(this);
  const Ref<ICancellationToken> lToken = fCancellationToken;
  const bool lFileSystemOnly = fNavlora->FileSystemOnly();
  TFuture<bool>::CreateAndQueue(
      [lFolders, lFileSystemOnly, lModel, lToken]() {
        QList<QPair<uint64_t, bool>> lAnswers;
        // Answers are handed over in portions, so the first expanders are right before a long list
        // is finished. The queued closure holds its own copy, and the list is emptied for the next
        // portion.
        const auto lHandOver = [&lAnswers, &lModel, &lToken](bool pLast) {
          QueueOnMainThread([lAnswers, pLast, lModel, lToken]() {
            if (lModel && !lToken->IsCancellationRequested())
              lModel->SubFoldersAnswered(lAnswers, pLast);
          });
          lAnswers.clear();
        };
        // Set by the first test that runs out of time. The folders after it are answered with yes
        // without being tested, so a mount that hangs costs one time limit and not one for each
        // folder.
        bool lTimedOut = false;
        for (const auto& [lId, lPath] : lFolders) {
          if (lToken->IsCancellationRequested())
            return false;
          bool lHas = true;
          // An item of its own: the node's item stays the main thread's. A link to a folder
          // is listed through the link, which the test does not follow: it keeps its
          // expander, as does everything after a test that did not answer in time.
          const Ref<IItemIdList> lItem = Ref<IItemIdList>(Make<TQivItemIdList>(lPath));
          if (!lTimedOut && !lItem->HasAttributes(SFGAO_LINK)) {
            bool lFinished = false;
            lHas = TItemIdListHelper::TryHasSubFolders(lItem, cSubFolderTestMs, lFileSystemOnly, lFinished, lToken);
            lTimedOut = !lFinished;
            // A test that did not finish has not shown that there is no sub-folder, so the
            // expander stays.
            lHas = lHas || lTimedOut;
          }
          lAnswers.append({lId, lHas});
          if (lAnswers.size() >= cSubFolderAnswersPerBatch)
            lHandOver(false);
        }
        // Sent even if the list is empty, since it carries the mark that brings the count of
        // running tests down.
        lHandOver(true);
        return true;
      },
      lToken, TWorkerPool::GlobalInstance());
}

// Stores the answers and repaints only rows whose expander changes. Unknown counts as yes, because
// hasChildren shows an expander until it is told no: from unknown to yes nothing changes, from
// unknown to no and from no to yes the row is announced.
void TQivShellTreeModel::SubFoldersAnswered(const QList<QPair<uint64_t, bool>>& pAnswers, bool pLast)
{
  for (const auto& [lId, lHas] : pAnswers) {
    const auto lFound = fNodesById.find(lId);
    if (lFound == fNodesById.end())
      continue; // the node went meanwhile
    TQivShellTreeNode* lNode = lFound->second;
    const auto lOld = lNode->SubFolders;
    lNode->SubFolders = lHas ? TQivShellTreeNode::TSubFolders::Yes : TQivShellTreeNode::TSubFolders::No;
    // One row at a time: a tree view takes a row's expander anew only from a change of that
    // row alone.
    const bool lShownBefore = lOld != TQivShellTreeNode::TSubFolders::No;
    if (!lNode->Listed && lShownBefore != lHas) {
      const QModelIndex lIndex = IndexOf(lNode);
      Q_EMIT dataChanged(lIndex, lIndex);
    }
  }
  if (pLast && --fSubFolderTests == 0)
    Q_EMIT SubFolderTestsDone();
}

// Adds one entry to each level that shows the folder. An event can come for something the listing
// already holds, hence the test by name first. The show options and the filter are applied as in
// ListEntries, so events and listings agree on what is seen.
void TQivShellTreeModel::EntryAdded(const QString& pFolder, const QString& pName)
{
  for (TQivShellTreeNode* lNode : FindNodes(pFolder)) {
    if (!lNode->Listed || ChildByName(lNode, pName))
      continue; // a level not listed yet lists the entry with the rest
    if (!fShowHidden && pName.startsWith(QLatin1Char('.')))
      continue;
    const QString lPath = JoinPath(pFolder, pName);
    const bool lFolder = PathExists(lPath, TItemKind::Folder, TFollowLinks::Yes);
    if (!lFolder && (!fShowFiles || !fNavlora->NameMatchesFilter(pName)))
      continue;
    // Links are not followed here, so a link whose target is missing still counts as there. The
    // event is older than this moment, and the entry may have gone again.
    if (!PathExists(lPath, TItemKind::Any, TFollowLinks::No))
      continue; // gone again
    std::unique_ptr<TQivShellTreeNode> lChild = MakeChild(lNode, {EncodeFileName(pName), lFolder});
    if (!DoAddFolder(lChild.get()))
      continue;
    TQivShellTreeNode* lAdded = lChild.get();
    InsertChild(lNode, std::move(lChild));
    TestSubFolders({lAdded});
  }
}

// Takes the entry out of each level that shows it, listed or not, as a level not listed can hold
// sticky nodes. A name that no level shows changes nothing.
void TQivShellTreeModel::EntryRemoved(const QString& pFolder, const QString& pName)
{
  for (TQivShellTreeNode* lNode : FindNodes(pFolder))
    if (TQivShellTreeNode* lChild = ChildByName(lNode, pName))
      RemoveChild(lNode, lChild->Row);
}

// Within one folder the node keeps its identity: it takes the new name, and what is listed and
// open below it stays. Levels that did not show the old name get the new one as a new entry at the
// end.
void TQivShellTreeModel::EntryRenamed(const QString& pOldPath, const QString& pNewPath)
{
  const QString lFolder = ParentOf(pOldPath);
  // A move such as "/a/x" to "/b/x" crosses folders. The node is dropped from the first level, and
  // the second gets a fresh one if it is listed.
  if (lFolder != ParentOf(pNewPath)) {
    // Moved to another folder: it goes from one level and is listed in the other.
    EntryRemoved(lFolder, NameOf(pOldPath));
    EntryAdded(ParentOf(pNewPath), NameOf(pNewPath));
    return;
  }
  const QString lNewName = NameOf(pNewPath);
  for (TQivShellTreeNode* lParent : FindNodes(lFolder)) {
    // Looked up in a listed level only. A missing node means that this level did not show the old
    // name, for example because it was hidden.
    TQivShellTreeNode* lNode = lParent->Listed ? ChildByName(lParent, NameOf(pOldPath)) : nullptr;
    if (!lNode)
      continue;
    if (TQivShellTreeNode* lOther = ChildByName(lParent, lNewName); lOther && lOther != lNode) {
      // The new name was heard of first: its node stays, the old one goes.
      RemoveChild(lParent, lNode->Row);
      continue;
    }
    if (!fShowHidden && lNewName.startsWith(QLatin1Char('.'))) {
      RemoveChild(lParent, lNode->Row); // renamed out of sight
      continue;
    }
    TakeItem(lNode, Ref<IItemIdList>(Make<TQivItemIdList>(pNewPath)));
  }
  // Levels that did not show the old name list the new one.
  EntryAdded(lFolder, lNewName);
}

// Gives a node another item after a rename: new caption and hidden state, new paths for everything
// below, icons asked again, then a move to the sorted place. The node object stays the same, so
// its id, its open levels and the view's selection are kept.
void TQivShellTreeModel::TakeItem(TQivShellTreeNode* pNode, const Ref<IItemIdList>& pItem)
{
  const QString lOldPath = pNode->Path();
  TQivShellTreeNode* lParent = pNode->Parent;
  pNode->ItemIdList = pItem;
  pNode->Caption = CaptionOf(lParent, pItem, pItem->Name(), pNode->IsFolder());
  pNode->Hidden = pItem->Name().startsWith(QLatin1Char('.'));
  // What is listed below keeps its place; only its paths follow.
  std::function<void(TQivShellTreeNode*)> lRepath = [&](TQivShellTreeNode* pFolder) {
    for (auto& lChild : pFolder->Children) {
      lChild->ItemIdList =
          Ref<IItemIdList>(Make<TQivItemIdList>(JoinPath(pFolder->Path(), lChild->ItemIdList->Name())));
      lRepath(lChild.get());
    }
  };
  lRepath(pNode);
  ForgetIcons(pNode); // asked again for the new name
  const QModelIndex lIndex = IndexOf(pNode);
  Q_EMIT dataChanged(lIndex, lIndex);
  const int lOldRow = pNode->Row;
  // The search for the new place needs a sorted level, which it is not while the renamed node
  // stands at its old row. The node is taken out, the row is looked up, and the node goes back,
  // all before the move is announced.
  std::unique_ptr<TQivShellTreeNode> lOwned = std::move(lParent->Children[size_t(lOldRow)]);
  lParent->Children.erase(lParent->Children.begin() + lOldRow);
  const int lNewRow = SortedRow(lParent, pNode);
  lParent->Children.insert(lParent->Children.begin() + lOldRow, std::move(lOwned));
  if (lNewRow != lOldRow) {
    const QModelIndex lParentIndex = IndexOf(lParent);
    // beginMoveRows counts the destination before the move.
    ++fChanging;
    // In A, B, C, D the node B becomes E. Without it the level is A, C, D and the new row is 3,
    // but Qt wants the destination in the old numbering, so 4 is passed. For a move up the two
    // numberings agree.
    beginMoveRows(lParentIndex, lOldRow, lOldRow, lParentIndex, lNewRow > lOldRow ? lNewRow + 1 : lNewRow);
    lOwned = std::move(lParent->Children[size_t(lOldRow)]);
    lParent->Children.erase(lParent->Children.begin() + lOldRow);
    lParent->Children.insert(lParent->Children.begin() + lNewRow, std::move(lOwned));
    // Only rows from the smaller of the two places on can have changed.
    Renumber(lParent, std::min(lOldRow, lNewRow));
    endMoveRows();
    --fChanging;
  }
  // Called even if the row stayed the same, because the watches hang on the path and have to
  // follow it.
  if (OnNodeMoved)
    OnNodeMoved(lOldPath, pItem->Path());
}

// Compares the state last shown of each node with the one it has now and reports the differences.
// Nodes whose box was not shown yet are passed over; the new state is stored before the handler
// runs, so a handler that asks again finds it.
void TQivShellTreeModel::UpdateShownCheckStates(TQivShellTreeNode* pNode)
{
  for (auto& lChild : pNode->Children) {
    if (lChild->StateIndex >= 0) {
      const TQivSelectionState lState = CheckStateOf(lChild.get());
      if (TQivSelectionState(lChild->StateIndex) != lState) {
        lChild->StateIndex = lState;
        if (OnCheckStateChanged)
          OnCheckStateChanged(lChild.get(), lState);
      }
    }
    UpdateShownCheckStates(lChild.get());
  }
}

TQivSelectionState TQivShellTreeModel::ShownCheckStateOf(const TQivShellTreeNode* pNode) const
{
  // Always the state now: the selection list may change before the tree hears of it.
  const TQivSelectionState lState = CheckStateOf(pNode);
  // Only the first state shown is remembered here. If this line also took over later changes,
  // UpdateShownCheckStates would find no difference and the change would go unreported.
  if (pNode->StateIndex < 0)
    pNode->StateIndex = lState;
  return lState;
}

// To be called when the selection list has changed. Checking one folder can alter the boxes of its
// parents and of what is below it, so the whole tree is compared and repainted rather than one
// row.
void TQivShellTreeModel::CheckStatesChanged()
{
  UpdateShownCheckStates(&fRoot);
  AllRowsChanged({Qt::CheckStateRole, TQivSelectionStateRole});
}

void TQivShellTreeModel::SetShowOverlayIcons(bool pValue)
{
  if (std::exchange(fShowOverlayIcons, pValue) == pValue)
    return;
  // Every icon asked again, with or without its emblems.
  std::function<void(TQivShellTreeNode*)> lForget = [&](TQivShellTreeNode* pNode) {
    for (auto& lChild : pNode->Children) {
      ForgetIcons(lChild.get());
      lForget(lChild.get());
    }
  };
  lForget(&fRoot);
  // The text colour is repainted too, because data dims hidden entries only while overlay icons
  // are shown.
  AllRowsChanged({Qt::DecorationRole, Qt::ForegroundRole});
}

void TQivShellTreeModel::SetOpened(TQivShellTreeNode* pNode, bool pOpened)
{
  // No change is announced: a view lays out and paints again what it opens or closes, and a
  // model tester would list every level below at each announcement.
  if (pNode)
    pNode->Opened = pOpened;
}

// Leaves pNode as the one node shown as cut; null takes the mark from all. Only rows whose mark
// changes are repainted.
void TQivShellTreeModel::SetCutNode(TQivShellTreeNode* pNode)
{
  for (TQivShellTreeNode* lCut : CutNodes())
    if (lCut != pNode) {
      lCut->Cut = false;
      const QModelIndex lIndex = IndexOf(lCut);
      Q_EMIT dataChanged(lIndex, lIndex, {Qt::ForegroundRole});
    }
  if (pNode && !pNode->Cut) {
    pNode->Cut = true;
    const QModelIndex lIndex = IndexOf(pNode);
    Q_EMIT dataChanged(lIndex, lIndex, {Qt::ForegroundRole});
  }
}

QList<TQivShellTreeNode*> TQivShellTreeModel::CutNodes() const
{
  QList<TQivShellTreeNode*> lCut;
  for (const auto& [lId, lNode] : fNodesById)
    if (lNode->Cut)
      lCut.append(lNode);
  return lCut;
}

// Ids whose nodes have gone are left out, so the result can be shorter than pIds, or empty.
QList<TQivShellTreeNode*> TQivShellTreeModel::FindNodesByIds(const QList<uint64_t>& pIds) const
{
  QList<TQivShellTreeNode*> lNodes;
  for (const uint64_t lId : pIds)
    if (const auto lFound = fNodesById.find(lId); lFound != fNodesById.end())
      lNodes.append(lFound->second);
  return lNodes;
}

// Switches only the colouring. Whether an item is compressed or encrypted is read together with
// its icon and kept in the node's flags, so nothing has to be read again.
void TQivShellTreeModel::SetKindColors(bool pCompressed, bool pEncrypted)
{
  if (fColorCompressed == pCompressed && fColorEncrypted == pEncrypted)
    return;
  fColorCompressed = pCompressed;
  fColorEncrypted = pEncrypted;
  AllRowsChanged({Qt::ForegroundRole});
}

// One announcement for each level, as Qt wants the first and last index of a change to have the
// same parent.
void TQivShellTreeModel::AllRowsChanged(const QList<int>& pRoles)
{
  std::function<void(TQivShellTreeNode*)> lVisit = [&](TQivShellTreeNode* pNode) {
    if (pNode->Children.empty())
      return;
    Q_EMIT dataChanged(IndexOf(pNode->Children.front().get()), IndexOf(pNode->Children.back().get()), pRoles);
    for (auto& lChild : pNode->Children)
      lVisit(lChild.get());
  };
  lVisit(&fRoot);
}

QIcon TQivShellTreeModel::IconOf(TQivShellTreeNode* pNode) const
{
  // Asked when the node is drawn: Computer and the drives from the theme; any other node
  // shows a provisional icon until its own arrives from the worker pool.
  if (pNode->SpecialFolder == SF_DRIVES)
    return ThemeIcon("computer", QStyle::SP_ComputerIcon);
  // The places and the network's rows from the theme as well.
  if (pNode->Busy)
    return ThemeIcon("content-loading", QStyle::SP_BrowserReload);
  if (pNode->Failed)
    return ThemeIcon("dialog-error", QStyle::SP_MessageBoxWarning);
  if (pNode->Parent && pNode->Parent->Rows && pNode->Parent->SpecialFolder == SF_NETWORK)
    return ThemeIcon("network-server", QStyle::SP_ComputerIcon);
  if (pNode->Parent && pNode->Parent->Parent && pNode->Parent->Parent->SpecialFolder == SF_NETWORK &&
      pNode->Parent->Parent->Rows)
    return ThemeIcon("folder-remote", QStyle::SP_DriveNetIcon); // a computer's share
  if (pNode->Rows && pNode->Rows->Sorted)                       // a folder of a share
    return pNode->Opened ? ThemeIcon("folder-open", QStyle::SP_DirOpenIcon) : ThemeIcon("folder", QStyle::SP_DirIcon);
  if (pNode->Rows)
    return pNode->SpecialFolder == SF_NETWORK     ? ThemeIcon("network-workgroup", QStyle::SP_DriveNetIcon)
           : pNode->SpecialFolder == SF_LIBRARIES ? ThemeIcon("folder-documents", QStyle::SP_DirIcon)
                                                  : ThemeIcon("user-bookmarks", QStyle::SP_DirLinkIcon);
  if (pNode->Parent && pNode->Parent->SpecialFolder == SF_DRIVES)
    return ThemeIcon("drive-harddisk", QStyle::SP_DriveHDIcon);
  // Only folders of this kind change their picture when opened, which is what the open form below
  // is asked for.
  const bool lPlainFolder = pNode->IsFolder() && pNode->SpecialFolder == SF_FILESYSTEMFOLDER;
  // For both icon numbers -2 means not asked yet. For the open form -1 means asked but not there
  // yet; for the node's own icon a negative number falls back to the theme.
  if (pNode->IconNumber == -2) {
    // The folder's icon, or the one of the file's extension: nothing is read for it.
    pNode->IconNumber = pNode->IsFolder() ? TQivSystemImageList::GetFolderIconNumber(false)
                                          : TQivSystemImageList::GetIndexFromPathByExt(pNode->Path(), si_Small, false);
    pNode->IconLoaded = false;
    // A node that is already open when first drawn needs both forms. One piece of work fetches
    // them together, and -1 keeps the block further down from asking for the open form again.
    const bool lSelected = pNode->Opened && lPlainFolder && pNode->OpenedIconNumber == -2;
    if (lSelected)
      pNode->OpenedIconNumber = -1;
    QueueIconWork(pNode, true, lSelected);
  }
  if (pNode->IconNumber < 0)
    return ThemeIcon(pNode->IsFolder() ? "folder" : "text-x-generic",
                     pNode->IsFolder() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
  int lNumber = pNode->IconNumber;
  // A plain folder shown open has the opened folder's icon; special folders keep their own.
  if (pNode->Opened && lPlainFolder) {
    if (pNode->OpenedIconNumber == -2) {
      pNode->OpenedIconNumber = -1;
      QueueIconWork(pNode, false, true);
    }
    // Until the open form arrives the folder goes on showing its closed icon.
    if (pNode->OpenedIconNumber >= 0)
      lNumber = pNode->OpenedIconNumber;
  }
  // Pictures are kept by icon number, so nodes with the same icon share one. Usually IconWorkDone
  // has put the worker's picture here already; otherwise it is made now.
  auto lFound = fIcons.find(lNumber);
  if (lFound == fIcons.end())
    lFound =
        fIcons.emplace(lNumber, QIcon(QPixmap::fromImage(TQivSystemImageList::GetInstance(si_Small).Image(lNumber))))
            .first;
  return lFound->second;
}

// What the worker pool made for a node's icons.
struct TQivShellTreeModel::TIconAnswer
{
  bool Normal = false;   // asked for the node's own icon
  bool Selected = false; // asked for its open form
  // A negative index means no icon; SetItemImage then leaves the number shown as it is.
  int NormalIndex = -1;
  int SelectedIndex = -1;
  QImage NormalImage; // the pictures of the two, drawn on the worker
  QImage SelectedImage;
  // Filled only when the node's own icon was asked for, since both kinds come from the same
  // reading of the item.
  bool IsCompressed = false;
  bool IsEncrypted = false;
};

// Fetches a node's icons on the worker pool. The node's own token lets a rename or the node's end
// cancel its work, while the model's token drops the work altogether. The path and the other
// values are copied, so the worker does not touch the node.
void TQivShellTreeModel::QueueIconWork(TQivShellTreeNode* pNode, bool pNormal, bool pSelected) const
{
  if (!pNode->CancellationToken)
    pNode->CancellationToken = Make<TCancellationToken>();
  ++fIconWorks;
  const uint64_t lId = pNode->Id;
  const QByteArray lPath = EncodeFileName(pNode->Path());
  const TQivShellFolder lSpecialFolder = pNode->SpecialFolder;
  const int lEdge = TQivSystemImageList::GetInstance(si_Small).Width();
  QPointer<TQivShellTreeModel> lModel(const_cast<TQivShellTreeModel*>(this));
  // The pool drops the work only when the model goes; a node that went answers empty, so
  // that the count of work not answered comes down.
  TAsyncProcedure::CreateAndQueue(
      [lId, lPath, lSpecialFolder, lEdge, pNormal, pSelected, lModel, lNodeToken = pNode->CancellationToken] {
        TIconAnswer lAnswer;
        // With the work cancelled or no path, both flags stay false. IconWorkDone then only lowers
        // its count.
        if (!lNodeToken->IsCancellationRequested() && !lPath.isEmpty()) {
          lAnswer.Normal = pNormal;
          lAnswer.Selected = pSelected;
          if (pNormal) {
            // The folder list's routine: the item's status (links not followed), its icon
            // number and picture.
            const TQivShellListItemData lData = ReadShellListItemData(lPath, {}, lEdge, 1.0);
            const TQivSystemImageList& lList = TQivSystemImageList::GetInstance(si_Small);
            // The icon of the special folder comes first; the one read from the item is used where
            // the node is a plain folder or its kind has none.
            lAnswer.NormalIndex =
                lSpecialFolder != SF_FILESYSTEMFOLDER ? lList.GetSpecialFolderIcon(lSpecialFolder) : -1;
            if (lAnswer.NormalIndex >= 0)
              lAnswer.NormalImage = lList.Image(lAnswer.NormalIndex);
            else {
              lAnswer.NormalIndex = lData.ImageIndex;
              lAnswer.NormalImage = lData.Icon;
            }
            lAnswer.IsCompressed = lData.IsCompressed;
            lAnswer.IsEncrypted = lData.IsEncrypted;
          }
          if (pSelected) {
            lAnswer.SelectedIndex = TQivSystemImageList::GetIndexFromPath(DecodeFileName(lPath), si_Small, true);
            lAnswer.SelectedImage = TQivSystemImageList::GetInstance(si_Small).Image(lAnswer.SelectedIndex);
          }
        }
        // Sent for cancelled work too, as each piece counted at the start has to be answered once.
        QueueOnMainThread([lModel, lId, lNodeToken, lAnswer] {
          if (lModel)
            lModel->IconWorkDone(lId, lNodeToken.get(), lAnswer);
        });
      },
      fCancellationToken);
}

// Takes the worker's icons for a node. The token decides whether they still count: ForgetIcons
// takes the token away, and new work makes another, so an answer to older work finds a different
// one. The closure still holds the old token, so its address cannot have been given to a new one
// meanwhile.
void TQivShellTreeModel::IconWorkDone(uint64_t pNodeId, ICancellationToken* pToken, const TIconAnswer& pAnswer)
{
  --fIconWorks;
  const auto lFound = fNodesById.find(pNodeId);
  // Work asked before the node's icons were forgotten (a rename) answers for what was.
  if (lFound != fNodesById.end() && lFound->second->CancellationToken.get() == pToken &&
      !pToken->IsCancellationRequested() && (pAnswer.Normal || pAnswer.Selected)) {
    TQivShellTreeNode* lNode = lFound->second;
    // The pictures drawn on the worker, for numbers not drawn yet.
    const auto lKeep = [this](int pIndex, const QImage& pImage) {
      if (pIndex >= 0 && !pImage.isNull() && fIcons.find(pIndex) == fIcons.end())
        fIcons.emplace(pIndex, QIcon(QPixmap::fromImage(pImage)));
    };
    if (pAnswer.Normal) {
      int lIndex = pAnswer.NormalIndex;
      // With overlay icons off the number is changed to the plain one. The worker's picture does
      // not belong to that number and is not kept; IconOf makes the plain one when it is needed.
      if (fShowOverlayIcons)
        lKeep(lIndex, pAnswer.NormalImage);
      else
        lIndex = TQivSystemImageList::WithoutEmblems(lIndex);
      // The kinds for the colours, read with the icon.
      const bool lKindChanged = lNode->Flags.Contains(sitCompressed) != pAnswer.IsCompressed ||
                                lNode->Flags.Contains(sitEncrypted) != pAnswer.IsEncrypted;
      if (pAnswer.IsCompressed)
        lNode->Flags.Include(sitCompressed);
      else
        lNode->Flags.Exclude(sitCompressed);
      if (pAnswer.IsEncrypted)
        lNode->Flags.Include(sitEncrypted);
      else
        lNode->Flags.Exclude(sitEncrypted);
      lNode->IconLoaded = true;
      SetItemImage(lIndex, itNormal, pNodeId);
      // SetItemImage announces only the picture. The colour of the text depends on the kind flags
      // and is announced apart, and only if they changed.
      if (lKindChanged) {
        const QModelIndex lIndexOfNode = IndexOf(lNode);
        Q_EMIT dataChanged(lIndexOfNode, lIndexOfNode, {Qt::ForegroundRole});
      }
    }
    if (pAnswer.Selected) {
      int lIndex = pAnswer.SelectedIndex;
      if (fShowOverlayIcons)
        lKeep(lIndex, pAnswer.SelectedImage);
      else
        lIndex = TQivSystemImageList::WithoutEmblems(lIndex);
      SetItemImage(lIndex, itSelected, pNodeId);
    }
  }
  // Tested for answers that were dropped as well, so the signal comes when the last work is done
  // even if its node has gone.
  if (fIconWorks == 0)
    Q_EMIT IconsLoaded();
}

// Stores the number for one of the two forms and repaints the row only if it is a new one, which
// for a provisional icon that turns out right is not the case.
void TQivShellTreeModel::SetItemImage(int pIndex, TQivIconType pType, uint64_t pNodeId)
{
  if (pIndex < 0 || pType == itOverlay)
    return; // emblems are drawn from the icon number
  const auto lFound = fNodesById.find(pNodeId);
  if (lFound == fNodesById.end())
    return; // the node went meanwhile
  TQivShellTreeNode* lNode = lFound->second;
  int& lShown = pType == itNormal ? lNode->IconNumber : lNode->OpenedIconNumber;
  if (lShown == pIndex)
    return;
  lShown = pIndex;
  const QModelIndex lIndex = IndexOf(lNode);
  Q_EMIT dataChanged(lIndex, lIndex, {Qt::DecorationRole});
}

// Puts the node back to where IconOf asks for everything at the next painting. The token is taken
// from the node before it is cancelled, so the next work gets a fresh one.
void TQivShellTreeModel::ForgetIcons(TQivShellTreeNode* pNode)
{
  // Work asked for the icons shown until now answers for nothing.
  if (pNode->CancellationToken)
    std::exchange(pNode->CancellationToken, nullptr)->Cancel();
  pNode->IconNumber = -2;
  pNode->OpenedIconNumber = -2;
  pNode->IconLoaded = false;
}

// Asks for the open form when a folder is selected, so that it is likely there when the folder
// opens. The conditions are those under which IconOf would show it, which leaves out files,
// special folders and drives.
void TQivShellTreeModel::PrepareSelectedIcon(TQivShellTreeNode* pNode)
{
  if (!pNode || pNode->OpenedIconNumber != -2 || !pNode->IsFolder() || pNode->SpecialFolder != SF_FILESYSTEMFOLDER ||
      (pNode->Parent && pNode->Parent->SpecialFolder == SF_DRIVES) || !pNode->ItemIdList)
    return;
  pNode->OpenedIconNumber = -1;
  QueueIconWork(pNode, false, true);
}

// Works out the state from the selection list each time. Computer is partly checked as soon as a
// local path is selected and disabled otherwise; the Trash is disabled, and so are places, their
// busy and failed rows and rows that are no local path.
TQivSelectionState TQivShellTreeModel::CheckStateOf(const TQivShellTreeNode* pNode) const
{
  if (!fSelectionList)
    return ssUnused;
  // For the folder the tree is built at, two questions decide. With a local path selected, a root
  // with a path shows its own state and one without is grayed; with nothing selected, the first is
  // unchecked and the second disabled.
  if (fFirstRootRule && pNode->Parent == &fRoot && pNode->Row == 0) {
    // The root the tree was built at: checkable only where that folder has a path.
    if (fSelectionList->IsLocalPathSelected())
      return fFirstRootHasPath ? fSelectionList->IsPathSelected(pNode->Path()) : ssGrayed;
    return fFirstRootHasPath ? ssUnChecked : ssDisabled;
  }
  // Computer and the Trash are no folders one checks as a whole.
  if (pNode->SpecialFolder == SF_DRIVES || pNode->SpecialFolder == SF_BITBUCKET)
    return fSelectionList->IsLocalPathSelected() && pNode->SpecialFolder == SF_DRIVES ? ssGrayed : ssDisabled;
  // Nor are the places themselves, their busy row and the network's computers.
  if (pNode->Rows || pNode->Busy || pNode->Failed ||
      (pNode->Parent && pNode->Parent->Rows && !pNode->Path().startsWith(QLatin1Char('/'))))
    return ssDisabled;
  return fSelectionList->IsPathSelected(pNode->Path());
}

// Each index carries the pointer to its node, from which parent and NodeOf work. Rows out of range
// and columns other than 0 give an invalid index, as Qt expects.
QModelIndex TQivShellTreeModel::index(int pRow, int pColumn, const QModelIndex& pParent) const
{
  const TQivShellTreeNode* lParent = NodeOf(pParent);
  if (pColumn != 0 || pRow < 0 || size_t(pRow) >= lParent->Children.size())
    return QModelIndex();
  return createIndex(pRow, 0, lParent->Children[size_t(pRow)].get());
}

QModelIndex TQivShellTreeModel::parent(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid())
    return QModelIndex();
  return IndexOf(NodeOf(pIndex)->Parent);
}

int TQivShellTreeModel::rowCount(const QModelIndex& pParent) const
{
  // By Qt's convention only column 0 has children.
  if (pParent.column() > 0)
    return 0;
  return int(NodeOf(pParent)->Children.size());
}

int TQivShellTreeModel::columnCount(const QModelIndex&) const
{
  return 1;
}

QVariant TQivShellTreeModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!pIndex.isValid())
    return QVariant();
  const TQivShellTreeNode* lNode = NodeOf(pIndex);
  switch (pRole) {
  case Qt::DisplayRole:
  case Qt::EditRole:
  case Qt::AccessibleTextRole: return lNode->Caption;
  case Qt::ToolTipRole:
    // A failed row shows its whole message, which may be cut off in the tree. The others show the
    // path, then the address of a place's row, and the caption as the last resort.
    return lNode->Failed                    ? lNode->Caption
           : !lNode->Path().isEmpty()       ? lNode->Path()
           : !lNode->PlaceAddress.isEmpty() ? lNode->PlaceAddress
                                            : lNode->Caption;
  // A view asks for the icon when it paints the row, so this request is taken as the sign that the
  // node has come into view.
  case Qt::DecorationRole: AnnounceUpdated(lNode); return IconOf(const_cast<TQivShellTreeNode*>(lNode));
  case Qt::ForegroundRole: {
    // Cut to the clipboard ghosted, then the owner's colour; hidden ghosted as in the
    // folder list.
    if (lNode->Cut)
      return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    if (OnNodeTextColor)
      if (const QColor lOwn = OnNodeTextColor(*lNode); lOwn.isValid()) {
        const QPalette lPalette = QApplication::palette();
        return ReadableTextColor(lPalette.color(QPalette::Base), lOwn, lPalette);
      }
    if (lNode->Hidden && fShowOverlayIcons)
      return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
    // The colour of the kind comes last: cut items, a colour from the owner and dimmed hidden
    // entries have returned before it.
    const QColor lKind = ShellItemKindColor(fColorEncrypted, lNode->Flags.Contains(sitEncrypted), fColorCompressed,
                                            lNode->Flags.Contains(sitCompressed));
    return lKind.isValid() ? QVariant(lKind) : QVariant();
  }
  case TQivSelectionStateRole: return fSelectionList ? QVariant(int(ShownCheckStateOf(lNode))) : QVariant();
  case Qt::CheckStateRole: {
    if (!fSelectionList)
      return QVariant();
    // A disabled box is drawn unchecked here, while setData and flags keep it from being changed.
    // The state ssUnused reaches the default, so such a row has no box.
    switch (ShownCheckStateOf(lNode)) {
    case ssChecked: return Qt::Checked;
    case ssGrayed: return Qt::PartiallyChecked;
    case ssUnChecked:
    case ssDisabled: return Qt::Unchecked;
    default: return QVariant();
    }
  }
  default: return QVariant();
  }
}

// Serves two edits: the check box, which changes the selection list, and the caption, which
// renames the file on disk. A refused rename returns false and leaves the node as it was.
bool TQivShellTreeModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
  if (!pIndex.isValid())
    return false;
  TQivShellTreeNode* lNode = NodeOf(pIndex);
  if (pRole == Qt::CheckStateRole) {
    if (!fSelectionList || CheckStateOf(lNode) == ssDisabled)
      return false;
    // A partly checked value is treated like an unchecked one: the folder is taken out of the
    // selection.
    if (pValue.value<Qt::CheckState>() == Qt::Checked)
      fSelectionList->AddPIDLToSelection(lNode->ItemIdList);
    else
      fSelectionList->RemovePIDLFromSelection(lNode->ItemIdList);
    CheckStatesChanged(); // a folder's state changes those above and below it
    return true;
  }
  if (pRole != Qt::EditRole || lNode->Flags.Contains(sitIsRoot))
    return false;
  // Where extensions are hidden a name typed without one keeps the old one.
  const QString lTyped = pValue.toString();
  const QString lNewName =
      lTyped.isEmpty() ? lTyped
                       : TShellControlHelper::PrepareForRename(lNode->ItemIdList->Name(), lTyped, fFileNameFormat);
  // Leaving the editor without a change ends here, before the disk or a handler is involved.
  if (lNewName == lNode->ItemIdList->Name())
    return false;
  const QString lOldPath = lNode->Path();
  // The rename runs on a second item for the same path. If it fails, the node's own item still
  // names the file as it is.
  const Ref<IItemIdList> lRenamed = Ref<IItemIdList>(Make<TQivItemIdList>(lOldPath));
  if (OnRenaming)
    OnRenaming(true);
  // Made after OnRenaming(true), so each start gets its end even if the rename throws. Between the
  // two the tree ignores change events, or the event of this very rename would be applied a second
  // time.
  const auto lEnd = qScopeGuard([this]() {
    if (OnRenaming)
      OnRenaming(false);
  });
  try {
    lRenamed->Rename(lNewName, 0, true);
  } catch (const Exception& lError) {
    if (OnRenameRefused)
      OnRenameRefused(pIndex, lError.Message());
    return false;
  }
  // The node takes the new item before the selection list and the owner hear of the rename, as the
  // tree's handler compares the node's path with the new one.
  TakeItem(lNode, lRenamed);
  if (fSelectionList)
    fSelectionList->PathWasRenamed(lOldPath, lRenamed->Path());
  if (OnRenamed)
    OnRenamed(lOldPath, lRenamed->Path());
  return true;
}

// Drives carry the root mark like the roots, so neither can be renamed or dragged. Entries of a
// place cannot be renamed, but those that are local folders can be dragged and dropped on.
Qt::ItemFlags TQivShellTreeModel::flags(const QModelIndex& pIndex) const
{
  if (!pIndex.isValid())
    return Qt::NoItemFlags;
  const TQivShellTreeNode* lNode = NodeOf(pIndex);
  // Such a row is not selectable, so it cannot become a target for commands.
  if (lNode->Busy || lNode->Failed)
    return Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
  Qt::ItemFlags lFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // A place's entries stand for folders elsewhere: not renamed here.
  const bool lPlaceEntry = lNode->Parent && lNode->Parent->Rows;
  // The network's computers are no folders of this machine.
  const bool lLocal = !lPlaceEntry || lNode->Path().startsWith(QLatin1Char('/'));
  if (!lNode->Flags.Contains(sitIsRoot)) {
    if (!lPlaceEntry)
      lFlags |= Qt::ItemIsEditable;
    if (lLocal)
      lFlags |= Qt::ItemIsDragEnabled;
    if (!lNode->IsFolder() || lNode->Leaf)
      lFlags |= Qt::ItemNeverHasChildren;
  }
  // A drop needs a real folder to go into, which rules out Computer, the places and the computers
  // of the network.
  if (lNode->IsFolder() && lNode->SpecialFolder != SF_DRIVES && !lNode->Rows && lLocal)
    lFlags |= Qt::ItemIsDropEnabled;
  if (fSelectionList && CheckStateOf(lNode) != ssDisabled)
    lFlags |= Qt::ItemIsUserCheckable;
  return lFlags;
}

// Decides about the expander, if possible without listing the folder. Too many expanders do little
// harm, as one disappears when the folder turns out empty; a missing one would hide what is there.
bool TQivShellTreeModel::hasChildren(const QModelIndex& pParent) const
{
  const TQivShellTreeNode* lNode = NodeOf(pParent);
  if (lNode == &fRoot)
    return !fRoot.Children.empty();
  if (!lNode->IsFolder() || lNode->Leaf)
    return false;
  if (lNode->Rows) // a place: not known before it is listed
    return !lNode->Listed || !lNode->Children.empty();
  // The background test looks for sub-folders only. While files or hidden entries are shown, its
  // no does not mean that the folder is empty, so the expander stays.
  if (!lNode->Listed) // the answer of the background test; an expander until it arrives
    return !lNode->Children.empty() || lNode->SubFolders != TQivShellTreeNode::TSubFolders::No || fShowFiles ||
           fShowHidden;
  // While the fill still runs an empty level may yet get rows.
  return !lNode->Children.empty() || lNode->Flags.Contains(sitFilledAsync);
}

// True only for levels that FillNow would fill. Once a level is listed the view stops asking;
// large folders get their remaining rows from the worker, not through further fetches.
bool TQivShellTreeModel::canFetchMore(const QModelIndex& pParent) const
{
  const TQivShellTreeNode* lNode = NodeOf(pParent);
  return lNode != &fRoot && lNode->IsFolder() && !lNode->Leaf && !lNode->Listed;
}

void TQivShellTreeModel::fetchMore(const QModelIndex& pParent)
{
  if (!pParent.isValid())
    return;
  if (fChanging == 0) {
    FillNow(NodeOf(pParent));
    return;
  }
  // Asked from inside the announcement of another change (a model tester checks the rows
  // just inserted): the level is filled right after it, not within it.
  const uint64_t lId = NodeOf(pParent)->Id;
  // The id travels instead of the pointer, since the node may be removed before the queued call
  // runs.
  QMetaObject::invokeMethod(
      this,
      [this, lId]() {
        if (const auto lFound = fNodesById.find(lId); lFound != fNodesById.end())
          FillNow(lFound->second);
      },
      Qt::QueuedConnection);
}

QStringList TQivShellTreeModel::mimeTypes() const
{
  return {QString::fromLatin1(TDragData::cUriListFormat), QString::fromLatin1(TDragData::cCopiedFilesFormat)};
}

// Roots and drives are left out, and if nothing remains the result is null, by which
// DragSelectedNode knows that there is nothing to drag. The caller owns the data returned.
QMimeData* TQivShellTreeModel::mimeData(const QModelIndexList& pIndexes) const
{
  QStringList lPaths;
  for (const QModelIndex& lIndex : pIndexes)
    if (lIndex.isValid() && !NodeOf(lIndex)->Flags.Contains(sitIsRoot))
      lPaths.append(NodeOf(lIndex)->Path());
  if (lPaths.isEmpty())
    return nullptr;
  return TDragData::CreateMimeData(lPaths, false).release();
}

// The row and column are ignored: a drop goes into the folder pParent, not between two rows,
// because the order follows the captions. A read-only tree takes nothing.
bool TQivShellTreeModel::canDropMimeData(const QMimeData* pData, Qt::DropAction pAction, int, int,
                                         const QModelIndex& pParent) const
{
  if (fReadOnly || !pData || !pParent.isValid() ||
      (pAction != Qt::MoveAction && pAction != Qt::CopyAction && pAction != Qt::LinkAction))
    return false;
  const TQivShellTreeNode* lNode = NodeOf(pParent);
  if (!lNode->IsFolder() || lNode->SpecialFolder == SF_DRIVES)
    return false;
  return TElementDropTarget::CanTake(TDragData::ReadMimeData(*pData), lNode->Path());
}

// Tests the target once more, as Qt can call this directly, and hands the files to the tree
// through OnDropFiles.
bool TQivShellTreeModel::dropMimeData(const QMimeData* pData, Qt::DropAction pAction, int pRow, int pColumn,
                                      const QModelIndex& pParent)
{
  if (!canDropMimeData(pData, pAction, pRow, pColumn, pParent) || !OnDropFiles)
    return false;
  OnDropFiles(TDragData::ReadMimeData(*pData), NodeOf(pParent)->Path(), pAction);
  // The engine moves the files in the background: the source is told nothing to remove.
  return false;
}

Qt::DropActions TQivShellTreeModel::supportedDropActions() const
{
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

// Links can be dropped here but are not offered for a drag that starts in the tree.
Qt::DropActions TQivShellTreeModel::supportedDragActions() const
{
  return Qt::CopyAction | Qt::MoveAction;
}

// ---- TQivShellTree --------------------------------------------------------------------------------

TQivShellTree::TQivShellTree(QWidget* pParent)
    : QTreeView(pParent)
    , fModel(new TQivShellTreeModel(this))
    , fShellChangeNotifier(std::make_unique<TQivShellChangeNotifier>(true))
    , fHistory(CreateShellHistory())
    , fRoots({MakeShellTreeRoot(TQivItemIdList::CreateForSpecialFolder(SF_DESKTOP, false), SF_DESKTOP)})
    , fCancellationToken(Make<TCancellationToken>())
{
  setObjectName(QStringLiteral("ShellTree"));
  setAccessibleName(ResStr("Folders"));
  setModel(fModel);
  setItemDelegate(new TQivShellTreeDelegate(this));
  setHeaderHidden(true);
  // Equal heights would let the view skip asking each row, which is right only if the roots have
  // no space above them.
  setUniformRowHeights(fSingleSpacedRoots);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDefaultDropAction(Qt::MoveAction);
  // A folder the drag rests on opens.
  setAutoExpandDelay(cHoverExpandDelayMs);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  resize(200, 300);
  fNavlora = std::make_unique<TNavlora>(this);
  // The tree shows errors itself through ShowError, so this object must not show them a second
  // time.
  fNavlora->SetShowErrorMessages(false);

  fModel->OnDropFiles = [this](const TDragData::TDroppedFiles& pFiles, const QString& pFolder, Qt::DropAction pAction) {
    // Files that were cut are moved even if the drop action says copy; a link stays a link.
    DropFiles(pFiles, pFolder,
              pAction == Qt::LinkAction                 ? DROPEFFECT_LINK
              : pAction == Qt::MoveAction || pFiles.Cut ? DROPEFFECT_MOVE
                                                        : DROPEFFECT_COPY);
  };
  fModel->OnRenameRefused = [this](const QModelIndex& pIndex, const QString& pMessage) {
    ShowError(pMessage);
    // The old caption stays; the editor opens again so that the name can be corrected.
    const QPersistentModelIndex lIndex(pIndex);
    // Waits for the event loop, because the view is still closing the editor whose text was
    // refused. The index is persistent, as the row may move or go in that time.
    QTimer::singleShot(0, this, [this, lIndex]() {
      if (lIndex.isValid())
        edit(lIndex);
    });
  };
  // A counter rather than a flag, so that one rename ending inside another does not switch the
  // change events on too early.
  fModel->OnRenaming = [this](bool pRunning) { fIsRenaming += pRunning ? 1 : -1; };
  // The model's handlers pass on to the tree's own, which are looked up when the event comes, so
  // the owner can set or change them at any time after construction.
  fModel->OnAddFolder = [this](TQivShellTreeNode* pNode, const QString& pPath, bool& pCanAdd) {
    if (OnAddFolder)
      OnAddFolder(this, pNode, pPath, pCanAdd);
  };
  fModel->OnCheckStateChanged = [this](TQivShellTreeNode* pNode, TQivSelectionState pState) {
    DoCheckStateChanged(fModel->IndexOf(pNode), pState);
  };
  fModel->OnRenamed = [this](const QString& pOldPath, const QString& pNewPath) {
    Report(TQivShellOperations{sopRename}, {pOldPath}, pNewPath);
    // The other controls follow the selected folder to its new name.
    const QModelIndex lCurrent = currentIndex();
    if (lCurrent.isValid() && fModel->NodeOf(lCurrent)->Path() == pNewPath)
      AnnounceSelection(lCurrent);
  };
  fModel->OnNodeMoved = [this](const QString& pOldPath, const QString& pNewPath) { MoveWatches(pOldPath, pNewPath); };
  fModel->OnCompare = [this](const TQivShellTreeNode* pNode1, const TQivShellTreeNode* pNode2, int& pCompare) {
    if (OnCompare)
      OnCompare(this, pNode1, pNode2, pCompare);
  };
  fModel->OnSort = [this](TSortStage pStage) {
    if (OnSort)
      OnSort(this, pStage);
  };
  fModel->OnUpdatedFolder = [this](TQivShellTreeNode* pNode) {
    if (OnUpdatedFolder)
      OnUpdatedFolder(this, fModel->IndexOf(pNode));
  };
  connect(this, &QTreeView::expanded, this, &TQivShellTree::Expanded);
  fChangeTimer.setSingleShot(true);
  // The node waiting is announced only if it is still the current one when the time is up.
  connect(&fChangeTimer, &QTimer::timeout, this, [this]() {
    if (fAnnouncePending.isValid() && fAnnouncePending == currentIndex())
      AnnounceSelection(fAnnouncePending);
  });
  connect(this, &QTreeView::collapsed, this, &TQivShellTree::Collapsed);

  fShellChangeNotifier->SetEventFilter(TreeEvents());
  fShellChangeNotifier->OnChange = [this](TQivShellChangeNotifier*, TNotificationEvent pEvent, const QString& pPath1,
                                          const QString& pPath2) { HandleChange(pEvent, pPath1, pPath2); };
  // A level is listed before its watch is in place (and a collapsed one is not watched):
  // once the watch is, what changed in between is caught up.
  fShellChangeNotifier->OnWatchStarted = [this](TQivShellChangeNotifier*, const QString& pPath) {
    for (TQivShellTreeNode* lNode : fModel->FindNodes(pPath))
      fModel->ReconcileInBackground(lNode);
    if (fMultipleRoots == mrFirstLevel && !fFirstLevelRoot.isEmpty() && pPath == fFirstLevelRoot)
      CatchUpFirstLevel();
  };
  // The watcher is enabled last, when its filter and both handlers are in place.
  fShellChangeNotifier->SetEnabled(fAutomaticRefresh);
}

TQivShellTree::~TQivShellTree()
{
  // Ends the delayed work first, then leaves the link, then stops the watcher, so no event reaches
  // the tree while its members are being destroyed.
  fCancellationToken->Cancel();
  SetShellLink(nullptr);
  fShellChangeNotifier.reset();
}

QString TQivShellTree::Version() const
{
  return QStringLiteral("TQivShellTree V12.3.0.931");
}

// Notes which node is being edited, because closeEditor is told the editor but not the index. It
// is noted only if an editor really opened.
bool TQivShellTree::edit(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent)
{
  const bool lOpened = QTreeView::edit(pIndex, pTrigger, pEvent);
  if (lOpened && state() == QAbstractItemView::EditingState)
    fEditedIndex = pIndex;
  return lOpened;
}

void TQivShellTree::closeEditor(QWidget* pEditor, QAbstractItemDelegate::EndEditHint pHint)
{
  // Taken and cleared before the base class runs, so an editor opened from there gets an index of
  // its own. The hint RevertModelCache is what an editor left with Escape gives, and only that is
  // reported as cancelled.
  const QPersistentModelIndex lEdited = fEditedIndex;
  fEditedIndex = QPersistentModelIndex();
  QTreeView::closeEditor(pEditor, pHint);
  if (pHint == QAbstractItemDelegate::RevertModelCache && lEdited.isValid() && OnEditCanceled)
    OnEditCanceled(this, lEdited);
}

void TQivShellTree::DoCheckStateChanged(const QModelIndex& pNode, TQivSelectionState pState)
{
  if (OnTreeNodeCheckStateChanged)
    OnTreeNodeCheckStateChanged(this, pNode, pState);
}

// The interfaces the tree derives from, such as its filter for the shell link.
void* TQivShellTree::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return pQuery.Cast(this);
}

void TQivShellTree::SetFilter(const QString& Filter)
{
  fModel->SetFilter(Filter);
}

void TQivShellTree::SetFileSystemOnly(bool pValue)
{
  fModel->SetFileSystemOnly(pValue);
}

// ---- the top level

void TQivShellTree::PopulateRoots()
{
  // Builds the top level for the mode set: from the desktop, from one folder, or from the folders
  // within one. The selection is kept by path, since the nodes are all made anew.
  if (fMultipleRoots == mrMultipleRoots)
    return; // the owner adds the roots
  const QString lSelected = currentIndex().isValid() ? SelectedFolder() : QString();
  QList<TQivShellTreeRoot> lRoots;
  fFirstLevelRoot.clear();
  if (fMultipleRoots == mrAuto) {
    lRoots = AutoRoots();
  } else {
    const TQivShellTreeRoot lRoot = ConfiguredRoot();
    fRoots = {lRoot};
    // A folder that is not there gives no roots.
    const bool lThere = lRoot.ItemIdList && !lRoot.ItemIdList->IsInvalid();
    if (lThere && fMultipleRoots == mrSingleRoot)
      lRoots = {lRoot};
    else if (lThere) {
      fFirstLevelRoot = lRoot.ItemIdList->Path();
      lRoots = FirstLevelRoots();
    }
  }
  // Clears the watches and the rule for the first root, so both are set again below and not
  // before.
  ReplaceRoots(lRoots);
  // The first root is no folder one checks as a whole where the tree is built at one
  // without a path (the desktop's namespace, Computer).
  const TQivShellFolder lRootedAt = RootedAt();
  fModel->SetFirstRootRule(fRootedAtFileSystemFolder.isEmpty(),
                           lRootedAt != SF_DESKTOP && !GetSpecialFolderPath(lRootedAt).isEmpty());
  // The folder itself is not in the tree, so no expanding would start a watch for it.
  if (!fFirstLevelRoot.isEmpty())
    fShellChangeNotifier->AddPath(fFirstLevelRoot, false, TreeEvents()); // its new folders become roots
  if (fMultipleRoots != mrFirstLevel && fModel->rowCount() > 0) {
    // The root selected first is open, and so is Quick Access; Libraries and Network stay
    // closed until asked for.
    const QModelIndex lFirst = currentIndex().isValid() ? currentIndex() : fModel->index(0, 0);
    // The first root and the one selected can be two, when Quick Access stands before Computer.
    // Both are opened, and if they are the same the second round changes nothing.
    for (const QModelIndex& lOpen : {fModel->index(0, 0), lFirst}) {
      TQivShellTreeNode* lNode = fModel->NodeOf(lOpen);
      if (lNode->Rows && lNode->SpecialFolder != SF_QUICKACCESS)
        continue;
      fModel->FillNow(lNode);
      expand(lOpen);
    }
  }
  // Selects the earlier folder again as far as the new roots reach it.
  if (!lSelected.isEmpty())
    GotoFolder(lSelected);
}

// Works out the roots afresh and merges them, so that adding or removing a bookmark leaves the
// other roots open as they are.
void TQivShellTree::RefreshBookmarkRoots()
{
  if (fMultipleRoots != mrAuto)
    return; // only the roots built from the desktop hold the bookmarks
  const QList<TQivShellTreeRoot> lRoots = AutoRoots();
  QSet<QString> lWanted;
  for (const TQivShellTreeRoot& lRoot : lRoots)
    if (lRoot.ItemIdList)
      lWanted.insert(TQivShellTreeModel::RootKey(lRoot.ItemIdList->Path(), lRoot.SpecialFolder));
  // The roots that go are closed first, so that their watches end with them.
  for (int lRow = 0; lRow < fModel->rowCount(); ++lRow) {
    const QModelIndex lIndex = fModel->index(lRow, 0);
    const TQivShellTreeNode* lNode = fModel->NodeOf(lIndex);
    // Collapsing runs Collapsed, which ends the watch. After the merge the node would be gone and
    // its path with it.
    if (!lWanted.contains(TQivShellTreeModel::RootKey(lNode->Path(), lNode->SpecialFolder)) && isExpanded(lIndex))
      collapse(lIndex);
  }
  fModel->MergeRoots(lRoots);
  // Quick Access holds the bookmarks too.
  for (int lRow = 0; lRow < fModel->rowCount(); ++lRow)
    if (TQivShellTreeNode* lNode = fModel->NodeOf(fModel->index(lRow, 0)); lNode->SpecialFolder == SF_QUICKACCESS)
      fModel->RefreshNode(lNode);
}

void TQivShellTree::SetRoots(const QList<TQivShellTreeRoot>& pRoots)
{
  ReplaceRoots(pRoots);
}

void TQivShellTree::ReplaceRoots(const QList<TQivShellTreeRoot>& pRoots)
{
  // The watches belong to levels that are about to go, so they end first; opening the new levels
  // starts new ones.
  fShellChangeNotifier->Clear();
  fModel->SetFirstRootRule(false, false); // roots given are checked like any folder
  fModel->SetRoots(pRoots);
  // The first root that is no place (Computer before Quick Access).
  for (int lRow = 0; lRow < fModel->rowCount(); ++lRow)
    if (!fModel->NodeOf(fModel->index(lRow, 0))->Rows) {
      setCurrentIndex(fModel->index(lRow, 0));
      return;
    }
  if (fModel->rowCount() > 0)
    setCurrentIndex(fModel->index(0, 0));
}

// Quick Access is put before the roots of the desktop, Libraries and Network after them. The Trash
// is taken out if it is not to be shown.
QList<TQivShellTreeRoot> TQivShellTree::AutoRoots() const
{
  QList<TQivShellTreeRoot> lRoots = CollectShellTreeRoots();
  if (!fShowRecycleBin)
    lRoots.removeIf([](const TQivShellTreeRoot& pRoot) { return pRoot.SpecialFolder == SF_BITBUCKET; });
  if (fShowPlaces) {
    lRoots.prepend(MakePlaceRoot(TShellPlacesModel::trQuickAccess));
    lRoots.append(MakePlaceRoot(TShellPlacesModel::trLibraries));
    lRoots.append(MakePlaceRoot(TShellPlacesModel::trNetwork));
  }
  return lRoots;
}

// Adds one root at run time and returns its node, or null for a missing or invalid item or a
// refusal by the handler. GotoFolder relies on being able to pass null.
TQivShellTreeNode* TQivShellTree::AddRoot(const Ref<IItemIdList>& pAbsoluteItemIdList, bool pExpand)
{
  if (!pAbsoluteItemIdList || pAbsoluteItemIdList->IsInvalid())
    return nullptr;
  // Items without a special kind count as plain folders, which gives them a folder's icon handling
  // and check box.
  TQivShellFolder lFolder = pAbsoluteItemIdList->SpecialFolder();
  if (lFolder == SF_UNKNOWN || lFolder == SF_INVALID)
    lFolder = SF_FILESYSTEMFOLDER;
  TQivShellTreeNode* lNode = fModel->AddRoot(MakeShellTreeRoot(pAbsoluteItemIdList, lFolder));
  if (lNode && pExpand) {
    fModel->FillNow(lNode);
    expand(fModel->IndexOf(lNode));
  }
  return lNode;
}

// The current index is cleared first, so that the views do not follow a selection that is about to
// go. With a link it is the link's history that is emptied, as History returns the link then.
void TQivShellTree::ClearRoots()
{
  setCurrentIndex(QModelIndex());
  fRoots.clear();
  fFirstLevelRoot.clear();
  ReplaceRoots({});
  History()->Clear();
}

// Changing to mrMultipleRoots keeps the nodes shown, because PopulateRoots returns at once in that
// mode; only the rule for the first root is dropped. The other modes build the top level anew.
void TQivShellTree::SetMultipleRoots(TMultipleRoots pValue)
{
  if (pValue == fMultipleRoots)
    return;
  fMultipleRoots = pValue;
  if (pValue == mrMultipleRoots) {
    fRoots.clear();
    fModel->SetFirstRootRule(false, false); // the owner's roots are checked like any folder
  }
  PopulateRoots();
}

TQivShellFolder TQivShellTree::RootedAt() const
{
  if (fMultipleRoots == mrAuto)
    return SF_DESKTOP;
  return fRoots.isEmpty() ? SF_INVALID : fRoots.first().SpecialFolder;
}

void TQivShellTree::SetRootedAt(TQivShellFolder pValue)
{
  // Nothing to do if the tree is built at that folder already. A file-system folder is excepted,
  // since the same kind may now stand for another path.
  if (pValue == RootedAt() && fMultipleRoots == mrSingleRoot && pValue != SF_FILESYSTEMFOLDER && fModel->rowCount() > 0)
    return;
  if (fMultipleRoots == mrAuto)
    fMultipleRoots = mrSingleRoot;
  if (fMultipleRoots == mrSingleRoot || fMultipleRoots == mrFirstLevel)
    fRoots.clear();
  if (pValue != SF_FILESYSTEMFOLDER) {
    fRootedAtFileSystemFolder.clear();
    fRoots.append(MakeShellTreeRoot(TQivItemIdList::CreateForSpecialFolder(pValue, false), pValue));
  } else {
    // Without a folder there is nothing to root at: no roots.
    const QString& lFolder = fRootedAtFileSystemFolder;
    fRoots.append(MakeShellTreeRoot(lFolder.isEmpty() ? nullptr : TQivItemIdList::Parse(lFolder), SF_FILESYSTEMFOLDER));
  }
  PopulateRoots();
}

// An empty value only forgets the folder and leaves the tree as it is. A relative path, a file or
// a path that is not there throws before anything has changed.
void TQivShellTree::SetRootedAtFileSystemFolder(const QString& pValue)
{
  if (pValue.isEmpty()) {
    fRootedAtFileSystemFolder.clear();
    return;
  }
  // Only an absolute path: a relative one would mean another folder with each working
  // folder.
  if (!pValue.startsWith(QLatin1Char('/')) || !PathExists(pValue, TItemKind::Folder, TFollowLinks::Yes))
    throw ENavloraError(ResStr("TQivShellTree cannot be rooted at a file or non existing folder. Path: ") + pValue);
  // Stored before SetRootedAt is called, which reads the folder from here.
  fRootedAtFileSystemFolder = pValue;
  SetRootedAt(SF_FILESYSTEMFOLDER);
}

// The folder set by path comes first, then the special folder. Without either, Computer is the
// root.
TQivShellTreeRoot TQivShellTree::ConfiguredRoot() const
{
  if (!fRootedAtFileSystemFolder.isEmpty())
    return MakeShellTreeRoot(TQivItemIdList::Parse(fRootedAtFileSystemFolder), SF_FILESYSTEMFOLDER);
  TQivShellFolder lFolder = RootedAt();
  if (lFolder == SF_INVALID)
    lFolder = SF_DRIVES;
  // A root without an item is how PopulateRoots learns that there is nothing to show.
  if (lFolder == SF_FILESYSTEMFOLDER)
    return {QString(), nullptr, SF_FILESYSTEMFOLDER}; // no folder given
  return MakeShellTreeRoot(TQivItemIdList::CreateForSpecialFolder(lFolder, false), lFolder);
}

// The folders directly within fFirstLevelRoot, or the drives if it is empty, in the order of their
// captions. Files are not listed here whatever the show options say.
QList<TQivShellTreeRoot> TQivShellTree::FirstLevelRoots() const
{
  QList<TQivShellTreeRoot> lRoots;
  if (fFirstLevelRoot.isEmpty()) {
    // Computer: its drives.
    for (const TMountEntry& lDrive : ListDrives())
      lRoots.append({lDrive.MountPoint, TQivItemIdList::Parse(lDrive.MountPoint), SF_FILESYSTEMFOLDER});
  } else {
    bool lComplete = true;
    for (const TQivShellTreeModel::TEntry& lEntry :
         TQivShellTreeModel::ListEntries(fFirstLevelRoot, ShowHidden(), false, nullptr, cMaxEntriesPerLevel, lComplete))
      if (lEntry.IsFolder)
        lRoots.append(MakeShellTreeRoot(TQivItemIdList::Parse(JoinPath(fFirstLevelRoot, DecodeFileName(lEntry.Name))),
                                        SF_FILESYSTEMFOLDER));
  }
  std::sort(lRoots.begin(), lRoots.end(), [](const TQivShellTreeRoot& pLeft, const TQivShellTreeRoot& pRight) {
    return CaptionLess(pLeft.Caption, pRight.Caption);
  });
  return lRoots;
}

// Compares the roots with the folder once its watch is in place, as ReconcileInBackground does for
// lower levels. Roots still there keep their nodes.
void TQivShellTree::CatchUpFirstLevel()
{
  const QList<TQivShellTreeRoot> lNow = FirstLevelRoots();
  QSet<QString> lThere;
  for (const TQivShellTreeRoot& lRoot : lNow)
    lThere.insert(lRoot.ItemIdList->Path());
  QSet<QString> lShown;
  // Rows are visited from the last to the first, because RemoveNode shifts those after it.
  for (int lRow = fModel->rowCount() - 1; lRow >= 0; --lRow) {
    TQivShellTreeNode* lRoot = fModel->NodeOf(fModel->index(lRow, 0));
    if (lThere.contains(lRoot->Path()))
      lShown.insert(lRoot->Path());
    else
      fModel->RemoveNode(lRoot);
  }
  for (const TQivShellTreeRoot& lRoot : lNow)
    if (!lShown.contains(lRoot.ItemIdList->Path()))
      fModel->AddRoot(lRoot);
}

TQivShellTreeNode* TQivShellTree::RootWithPath(const QString& pPath) const
{
  for (int lRow = 0; lRow < fModel->rowCount(); ++lRow)
    if (TQivShellTreeNode* lRoot = fModel->NodeOf(fModel->index(lRow, 0)); lRoot->Path() == pPath)
      return lRoot;
  return nullptr;
}

// Keeps the roots in step with the watched folder, whose own node is not in the tree, so the
// model's handling of events does not reach them. A rename is a removal followed by an addition:
// "/a/x" to "/a/y" drops the root x and adds y. Changes deeper than one level are no roots and are
// passed over.
void TQivShellTree::FirstLevelChanged(TNotificationEvent pEvent, const QString& pPath1, const QString& pPath2)
{
  const bool lRename = pEvent == neFolderRename;
  if (pEvent == neFolderDelete || lRename)
    if (TQivShellTreeNode* lGone = ParentOf(pPath1) == fFirstLevelRoot ? RootWithPath(pPath1) : nullptr)
      fModel->RemoveNode(lGone);
  const QString lNew = lRename ? pPath2 : pPath1;
  if ((pEvent == neFolderCreate || lRename) && ParentOf(lNew) == fFirstLevelRoot && !RootWithPath(lNew) &&
      (ShowHidden() || !NameOf(lNew).startsWith(QLatin1Char('.'))))
    AddRoot(TQivItemIdList::Parse(lNew), false);
}

void TQivShellTree::SetColorCompressed(bool pValue)
{
  fColorCompressed = pValue;
  fModel->SetKindColors(fColorCompressed, fColorEncrypted);
}

void TQivShellTree::SetColorEncrypted(bool pValue)
{
  fColorEncrypted = pValue;
  fModel->SetKindColors(fColorCompressed, fColorEncrypted);
}

void TQivShellTree::SetShowRecycleBin(bool pValue)
{
  if (pValue == fShowRecycleBin)
    return;
  fShowRecycleBin = pValue;
  // Before the first roots exist there is nothing to build again; showEvent builds them with the
  // new setting.
  if (fMultipleRoots == mrAuto && fModel->rowCount() > 0)
    PopulateRoots();
}

void TQivShellTree::SetNetworkLister(TShellPlacesModel::TNetworkLister pLister)
{
  fModel->SetNetworkLister(std::move(pLister));
}

void TQivShellTree::SetShareLister(TShellPlacesModel::TShareLister pLister)
{
  fModel->SetShareLister(std::move(pLister));
}

void TQivShellTree::SetShareFolderLister(TShellPlacesModel::TFolderLister pLister)
{
  fModel->SetShareFolderLister(std::move(pLister));
}

void TQivShellTree::SetShowPlaces(bool pValue)
{
  if (pValue == fShowPlaces)
    return;
  fShowPlaces = pValue;
  if (fMultipleRoots == mrAuto && fModel->rowCount() > 0)
    PopulateRoots();
}

void TQivShellTree::SetSingleSpacedRoots(bool pValue)
{
  if (pValue == fSingleSpacedRoots)
    return;
  fSingleSpacedRoots = pValue;
  // Rows of one height are laid out without asking each; the roots' space needs otherwise.
  setUniformRowHeights(pValue);
  // The rows' heights change with the setting, and the view has them stored until it lays out
  // again.
  scheduleDelayedItemsLayout();
}

// The first root has no space above it, as nothing stands before it to be set apart from; lower
// levels have none either.
bool TQivShellTree::HasRootGap(const QModelIndex& pIndex) const
{
  return !fSingleSpacedRoots && pIndex.isValid() && !pIndex.parent().isValid() && pIndex.row() > 0;
}

// Expects the doubled height that sizeHint gave: a root's row of 40 has a gap of 20.
int TQivShellTree::RootGap(const QModelIndex& pIndex, int pRowHeight) const
{
  return HasRootGap(pIndex) ? pRowHeight / 2 : 0;
}

// Only the upper edge moves, so picture, text, selection and check box are all drawn in the lower
// half.
void TQivShellTree::drawRow(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const
{
  QStyleOptionViewItem lOption(pOption);
  lOption.rect.setTop(lOption.rect.top() + RootGap(pIndex, pOption.rect.height()));
  QTreeView::drawRow(pPainter, lOption, pIndex);
}

void TQivShellTree::showEvent(QShowEvent* pEvent)
{
  QTreeView::showEvent(pEvent);
  // The tree fills itself at its first showing only, and not if the owner has given roots by then
  // or has switched the filling off.
  if (std::exchange(fInitialized, true))
    return;
  if (!fNoFillOnStartup && fModel->rowCount() == 0)
    PopulateRoots();
}

// The result is null for an empty path, for a path that no root holds and for one that does not
// exist, as HoldingNode and AddStickyNode decide.
TQivShellTreeNode* TQivShellTree::AddHiddenItem(const QString& pPath)
{
  if (pPath.isEmpty())
    return nullptr;
  return fModel->AddStickyNode(fModel->HoldingNode(pPath), pPath);
}

// Check boxes need a selection list, which only a link provides. Without one the request leaves
// them off, and the model loses its list.
void TQivShellTree::SetCheckboxes(bool pValue)
{
  fCheckBoxes = pValue && fShellLink && fShellLink->SelectionList();
  fModel->SetSelectionList(fCheckBoxes ? fShellLink->SelectionList() : nullptr);
  ApplyStateImages();
}

// Brings the delegate's pictures in line with the check-box setting and the screen. Calling it
// again when nothing changed only repaints.
void TQivShellTree::ApplyStateImages()
{
  // The tree's own pictures: made while check boxes show, a new set for a new pixel ratio.
  auto* lDelegate = static_cast<TQivStateImageDelegate*>(itemDelegate());
  TQivSelectionStateImageList* lImages = lDelegate->StateImages();
  const bool lStale = lImages && lImages->DevicePixelRatio() != devicePixelRatioF();
  if (lImages && (!fCheckBoxes || lStale)) {
    // Taken from the delegate before it is deleted, so that a painting in between does not reach
    // for pictures that are gone.
    lDelegate->SetStateImages(nullptr);
    delete lImages;
    lImages = nullptr;
  }
  if (fCheckBoxes && !lImages)
    lDelegate->SetStateImages(new TQivSelectionStateImageList(this, 2));
  viewport()->update();
}

bool TQivShellTree::event(QEvent* pEvent)
{
  // The measured row height is forgotten before the base class handles the event, since that lays
  // out the rows and would find the height of the old font.
  if (pEvent->type() == QEvent::FontChange || pEvent->type() == QEvent::StyleChange)
    static_cast<TQivShellTreeDelegate*>(itemDelegate())->Forget();
  const bool lResult = QTreeView::event(pEvent);
  if (pEvent->type() == QEvent::ScreenChangeInternal && fCheckBoxes)
    ApplyStateImages();
  return lResult;
}

TQivSelectionStateImageList* TQivShellTree::StateImages() const
{
  return static_cast<TQivStateImageDelegate*>(itemDelegate())->StateImages();
}

void TQivShellTree::SetAutomaticRefresh(bool pValue)
{
  fAutomaticRefresh = pValue;
  fShellChangeNotifier->SetEnabled(pValue);
}

Ref<IItemIdList> TQivShellTree::SelectedItemIdList() const
{
  const QModelIndex lIndex = currentIndex();
  return lIndex.isValid() ? fModel->NodeOf(lIndex)->ItemIdList : nullptr;
}

// The path of the current node, be it a folder or, where files are shown, a file. It is empty
// without a current node and for nodes that have no path.
QString TQivShellTree::SelectedFolder() const
{
  const QModelIndex lIndex = currentIndex();
  return lIndex.isValid() ? fModel->NodeOf(lIndex)->Path() : QString();
}

// For rows of the network, which have no path, the address of the row is given instead. A busy or
// failed row has neither, so the result is empty.
QString TQivShellTree::SelectedAddress() const
{
  const QModelIndex lIndex = currentIndex();
  if (!lIndex.isValid())
    return QString();
  const TQivShellTreeNode* lNode = fModel->NodeOf(lIndex);
  const QString lPath = lNode->Path();
  return lPath.isEmpty() && !lNode->Busy && !lNode->Failed ? lNode->PlaceAddress : lPath;
}

// Selects an item the link allows going to. Computer has no path that GotoFolder could follow, so
// its root is looked for by kind; if there is none, the selection stays.
void TQivShellTree::SetSelectedItemIdList(const Ref<IItemIdList>& pItemIdList)
{
  if (!pItemIdList || pItemIdList->IsInvalid() || (fShellLink && !fShellLink->CanNavigate(this, pItemIdList)))
    return;
  if (pItemIdList->SpecialFolder() != SF_DRIVES) {
    GotoFolder(pItemIdList->Path());
    return;
  }
  // Computer is virtual: its root.
  for (int lRow = 0; lRow < fModel->rowCount(); ++lRow)
    if (fModel->NodeOf(fModel->index(lRow, 0))->SpecialFolder == SF_DRIVES) {
      setCurrentIndex(fModel->index(lRow, 0));
      return;
    }
}

TQivShellFolder TQivShellTree::SpecialFolder() const
{
  const QModelIndex lIndex = currentIndex();
  if (!lIndex.isValid())
    return SF_INVALID;
  const TQivShellTreeNode* lNode = fModel->NodeOf(lIndex);
  // A root knows its own; any other node is what its folder is (a bookmark of Documents).
  if (lNode->SpecialFolder != SF_FILESYSTEMFOLDER || !lNode->ItemIdList)
    return lNode->SpecialFolder;
  return lNode->ItemIdList->SpecialFolder();
}

// Looks for a root of that kind first, so that places and Computer can be selected without a path.
// Otherwise the kind's item is used like any other. The three values refused at the top name no
// particular folder.
void TQivShellTree::SetSpecialFolder(TQivShellFolder pValue)
{
  if (pValue == SF_FILESYSTEMFOLDER || pValue == SF_UNKNOWN || pValue == SF_INVALID)
    return;
  for (int lRow = 0; lRow < fModel->rowCount(); ++lRow)
    if (fModel->NodeOf(fModel->index(lRow, 0))->SpecialFolder == pValue) {
      const Ref<IItemIdList> lItem = fModel->NodeOf(fModel->index(lRow, 0))->ItemIdList;
      if (!fShellLink || (lItem && fShellLink->CanNavigate(this, lItem)))
        setCurrentIndex(fModel->index(lRow, 0));
      return;
    }
  SetSelectedItemIdList(TQivItemIdList::CreateForSpecialFolder(pValue, false));
}

void TQivShellTree::SetSelectedFolder(const QString& pPath)
{
  if (pPath.isEmpty()) {
    SetSpecialFolder(SF_DRIVES);
    return;
  }
  // Variables are replaced before the path is parsed, but the error message shows the text as it
  // was given.
  const QString lPath = TSystem::ExpandEnvironmentStrings(pPath);
  const Ref<IItemIdList> lItem = TQivItemIdList::Parse(lPath);
  if (!lItem || lItem->IsInvalid()) {
    if (fShowErrorMessages)
      ShowError(SysErrorMessage(ERROR_PATH_NOT_FOUND) + QStringLiteral(": ") + pPath);
    return;
  }
  SetSelectedItemIdList(lItem);
}

bool TQivShellTree::SelectSubFolder(const QString& pFolderName)
{
  const QModelIndex lCurrent = currentIndex();
  if (!lCurrent.isValid())
    return false;
  TQivShellTreeNode* lNode = fModel->NodeOf(lCurrent);
  fModel->FillNow(lNode);
  expand(lCurrent);
  if (lNode->Children.empty())
    return false;
  // Compares the captions shown, ignoring case; the first one that fits is selected.
  for (const auto& lChild : lNode->Children)
    if (lChild->Caption.compare(pFolderName, Qt::CaseInsensitive) == 0) {
      setCurrentIndex(fModel->IndexOf(lChild.get()));
      break;
    }
  return true;
}

QStringList TQivShellTree::WatchedFolders() const
{
  return fShellChangeNotifier->Directories().ToStringList();
}

bool TQivShellTree::WaitUntilWatching(int pGuardMs) const
{
  return fShellChangeNotifier->WaitUntilWatching(std::chrono::milliseconds(pGuardMs));
}

// An open level is a watched level. The listing comes before the watch, and OnWatchStarted later
// catches up what changed between the two.
void TQivShellTree::Expanded(const QModelIndex& pIndex)
{
  TQivShellTreeNode* lNode = fModel->NodeOf(pIndex);
  fModel->SetOpened(lNode, true);
  if (!fAutomaticRefresh || lNode->Rows)
    return; // a place is no folder to watch
  // One watch per expanded folder, never recursive; Computer watches the drives.
  fShellChangeNotifier->AddPath(lNode->SpecialFolder == SF_DRIVES ? QString() : lNode->Path(), false, TreeEvents());
}

// The counterpart of Expanded: the watch ends when the last node that shows the folder open is
// closed. The level stays listed, so reopening it shows the rows at once, and the new watch brings
// them up to date.
void TQivShellTree::Collapsed(const QModelIndex& pIndex)
{
  TQivShellTreeNode* lNode = fModel->NodeOf(pIndex);
  fModel->SetOpened(lNode, false);
  if (lNode->Rows)
    return;
  const QString lPath = lNode->SpecialFolder == SF_DRIVES ? QString() : lNode->Path();
  // Another root may show the same folder expanded: it stays watched then.
  for (TQivShellTreeNode* lOther : fModel->FindNodes(lPath))
    if (lOther != lNode && isExpanded(fModel->IndexOf(lOther)))
      return;
  fShellChangeNotifier->RemovePath(lPath);
}

// Turns the watcher's events into changes of single nodes. pPath2 is used for renames only. Events
// that arrive during a rename by the tree are left out, because the model has already given the
// node its new name.
void TQivShellTree::HandleChange(TNotificationEvent pEvent, const QString& pPath1, const QString& pPath2)
{
  if (fIsRenaming > 0)
    return;
  if (fMultipleRoots == mrFirstLevel && !fFirstLevelRoot.isEmpty())
    FirstLevelChanged(pEvent, pPath1, pPath2);
  switch (pEvent) {
  case neFolderCreate:
  case neFileCreate: fModel->EntryAdded(ParentOf(pPath1), NameOf(pPath1)); break;
  case neFolderDelete:
  case neFileDelete: fModel->EntryRemoved(ParentOf(pPath1), NameOf(pPath1)); break;
  case neFolderRename:
  case neFileRename: fModel->EntryRenamed(pPath1, pPath2); break;
  case neFolderUpdate:
    // The watcher names no single entry for this event, so the folder is read again.
    for (TQivShellTreeNode* lNode : fModel->FindNodes(pPath1))
      fModel->RefreshNode(lNode);
    break;
  case neDriveAdd:
  case neDriveRemove:
    for (TQivShellTreeNode* lNode : fModel->FindNodes(QString()))
      fModel->RefreshNode(lNode); // Computer merges its drives
    if (pEvent == neDriveAdd && !pPath1.isEmpty())
      // a mount point that holds another file system now: its listed levels are read again
      for (TQivShellTreeNode* lNode : fModel->FindNodes(pPath1))
        if (lNode->Parent && lNode->Parent->SpecialFolder == SF_DRIVES)
          fModel->RefreshNode(lNode);
    break;
  default: break;
  }
}

void TQivShellTree::rowsAboutToBeRemoved(const QModelIndex& pParent, int pStart, int pEnd)
{
  // A drive unmounted with the current node on it: Computer is the place left, not another
  // drive that the view would pick by its row.
  const TQivShellTreeNode* lParent = fModel->NodeOf(pParent);
  // Goes up from the current node to see whether it lies within the drives that are going. For a
  // folder two levels below the drive in row 1, the third step reaches that drive, whose parent is
  // Computer and whose row is in the range, and Computer becomes current. This has to come before
  // the base class, which picks a neighbour.
  if (pParent.isValid() && lParent->SpecialFolder == SF_DRIVES)
    for (QModelIndex lIndex = currentIndex(); lIndex.isValid(); lIndex = lIndex.parent())
      if (lIndex.parent() == pParent && lIndex.row() >= pStart && lIndex.row() <= pEnd) {
        setCurrentIndex(pParent);
        break;
      }
  QTreeView::rowsAboutToBeRemoved(pParent, pStart, pEnd);
}

// Opens the way to a path and selects its node. If the way ends early, the deepest node reached is
// selected and the result is false; true means that the node of exactly this path is current.
bool TQivShellTree::GotoFolder(const QString& pPath)
{
  TQivShellTreeNode* lBest = fModel->HoldingNode(pPath);
  if (!lBest && !pPath.isEmpty() && (fMultipleRoots == mrAuto || fMultipleRoots == mrMultipleRoots)) {
    // No root holds the folder: one is added, opened, where the link allows going there.
    // Computer holds every local folder; in mrMultipleRoots the folder itself is the root.
    Ref<IItemIdList> lItem = TQivItemIdList::Parse(pPath);
    if (lItem && !lItem->IsInvalid() && (!fShellLink || fShellLink->CanNavigate(this, lItem))) {
      // With a Computer root already there, adding it again would not help, so the item becomes
      // null and AddRoot declines it.
      if (fMultipleRoots == mrAuto)
        lItem =
            fModel->FindNodes(QString()).isEmpty() ? TQivItemIdList::CreateForSpecialFolder(SF_DRIVES, false) : nullptr;
      else if (!lItem->IsFolder())
        lItem = TQivItemIdList::Parse(ParentOf(pPath));
      if (AddRoot(lItem, true))
        lBest = fModel->HoldingNode(pPath);
    }
  }
  if (!lBest)
    return false;
  TQivShellTreeNode* lCurrent = lBest;
  for (const QString& lPart : pPath.mid(lBest->Path().size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    // Each level is filled before it is searched. In a large or a network folder the rest may
    // still be on its way, and a part not found yet then gets its node through the step for
    // missing levels.
    fModel->FillNow(lCurrent);
    expand(fModel->IndexOf(lCurrent));
    TQivShellTreeNode* lNext = nullptr;
    for (const auto& lChild : lCurrent->Children)
      if (lChild->ItemIdList->Name() == lPart)
        lNext = lChild.get();
    if (!lNext) {
      // A level the show options leave out (a hidden folder, say): the folder gets sticky
      // nodes on the way so that it can be selected, and refreshes keep them. Not while a
      // caption is edited; a file only where files are shown.
      if (!IsEditing() && (ShowFiles() || PathExists(pPath, TItemKind::Folder, TFollowLinks::Yes)))
        if (TQivShellTreeNode* lAdded = fModel->AddStickyNode(lCurrent, pPath)) {
          // Opens the levels between the last node found and the one added, from the bottom up;
          // lCurrent itself was opened before the search.
          for (TQivShellTreeNode* lLevel = lAdded->Parent; lLevel && lLevel != lCurrent; lLevel = lLevel->Parent)
            expand(fModel->IndexOf(lLevel));
          lCurrent = lAdded;
        }
      break;
    }
    lCurrent = lNext;
  }
  // Taken after the walk, because filling levels may have moved rows.
  const QModelIndex lIndex = fModel->IndexOf(lCurrent);
  setCurrentIndex(lIndex);
  scrollTo(lIndex);
  return lCurrent->Path() == pPath;
}

// Makes a folder, selects it and, if asked, opens its name for editing. A missing or invalid
// parent throws to the caller; an error while the folder is being made is shown to the user
// instead.
void TQivShellTree::CreateDir(const QString& pPath, const QString& pFolderName, bool pEditMode)
{
  if (pPath.isEmpty())
    throw EInvalidArgumentValue(ResStr("Parent folder must be specified."));
  const Ref<IItemIdList> lParent = TQivItemIdList::Parse(pPath);
  if (lParent->IsInvalid() || !lParent->IsFolder())
    throw EInvalidArgumentValue(ResStr("Parent folder of a new folder must be valid."));
  try {
    const Ref<IItemIdList> lNew = lParent->CreateNewFolder(pFolderName);
    GotoFolder(pPath);
    TQivShellTreeNode* lFolder = fModel->NodeOf(currentIndex());
    // The parent could not be reached in the tree, so the folder exists but there is no level to
    // show it in.
    if (lFolder->Path() != lParent->Path())
      return;
    // Exactly one of these two calls reads the folder: RefreshNode works on a listed level,
    // FillNow on one not listed yet.
    fModel->RefreshNode(lFolder);
    fModel->FillNow(lFolder);
    expand(currentIndex());
    for (const auto& lChild : lFolder->Children)
      if (lChild->ItemIdList->Name() == lNew->Name()) {
        const QModelIndex lIndex = fModel->IndexOf(lChild.get());
        setCurrentIndex(lIndex);
        if (pEditMode) {
          setFocus();
          if (fMenuShown)
            fEditAfterMenu = true; // once the menu has gone
          else
            edit(lIndex);
        }
        break;
      }
  } catch (const Exception& lError) {
    if (fShowErrorMessages)
      ShowError(lError.Message());
  }
}

// Starts the operation for dropped files and returns the effect TShellDrop answers with. The
// report comes through the closure, which may run after the tree has gone, hence the guarded
// pointer.
int TQivShellTree::DropFiles(const TDragData::TDroppedFiles& pFiles, const QString& pFolder, int pEffect, int pKeyState,
                             int pAllowed)
{
  if (IsReadOnly())
    return DROPEFFECT_NONE;
  QPointer<TQivShellTree> lTree(this);
  const QStringList lPaths = pFiles.Paths;
  return TShellDrop::DropFiles(
      pFiles, pFolder, pEffect,
      [lTree, lPaths, pFolder](int pDone, const QStringList& pDonePaths) {
        if (!lTree)
          return;
        // Marked as a drop in each case, and as a move or copy in addition when the effect was one
        // of those.
        TQivShellOperations lOperations{sopDrop};
        if (pDone == DROPEFFECT_MOVE)
          lOperations.Include(sopMove);
        else if (pDone == DROPEFFECT_COPY)
          lOperations.Include(sopCopy);
        lTree->OperationDone(lOperations, lPaths, pDonePaths, pFolder);
      },
      pKeyState, pAllowed);
}

// Makes the closure that the file operation calls at its end. It works out what was done from the
// engine's lists and then queues OperationDone, since nodes may be changed only on the main
// thread.
TOnOperationFinishedEvent TQivShellTree::OperationFinished(TQivShellOperations pOperations, const QStringList& pPaths,
                                                           const QString& pDestination)
{
  QPointer<TQivShellTree> lTree(this);
  const TQivShellOperations lOperation = pOperations;
  return [lTree, lOperation, pPaths, pDestination](const TFileOperationOptions&, const THierarchicalObjects& pHandled,
                                                   const THierarchicalObjects& pFailed, bool pCancelled) {
    // Only what the engine did is reported: not a file that failed, nor one a cancel left.
    const QStringList lDone = TShellDrop::DonePaths(pPaths, pHandled, pFailed, pCancelled);
    // The engine ends on its pool: the tree hears of it on the main thread.
    QueueOnMainThread([lTree, lOperation, pPaths, lDone, pDestination]() {
      if (lTree)
        lTree->OperationDone(lOperation, pPaths, lDone, pDestination);
    });
  };
}

// Brings the tree up to date after an operation without waiting for events, which may be switched
// off: the destination is read again, and sources that are gone lose their nodes.
void TQivShellTree::OperationDone(TQivShellOperations pOperations, const QStringList& pPaths, const QStringList& pDone,
                                  const QString& pDestination)
{
  if (!pDestination.isEmpty())
    for (TQivShellTreeNode* lNode : fModel->FindNodes(pDestination))
      fModel->RefreshNode(lNode);
  QStringList lGone;
  for (const QString& lPath : pPaths)
    if (!PathExists(lPath, TItemKind::Any, TFollowLinks::No)) {
      fModel->EntryRemoved(ParentOf(lPath), NameOf(lPath));
      lGone.append(lPath);
    }
  // A paste moved what was cut (its first source is gone) and copied the rest; nothing is
  // shown as cut any more.
  if (pOperations.Contains(sopPaste)) {
    pOperations = PasteOperationsOf(pPaths);
    fModel->SetCutNode(nullptr);
  }
  // For a deletion the paths that are really gone are reported; for the rest, those the operation
  // says it finished.
  Report(pOperations, pOperations.Contains(sopDelete) ? lGone : pDone, pDestination);
}

void TQivShellTree::SetAllowedDragEffects(TQivDropEffects pValue)
{
  // A copy mode set earlier is dropped together with the old effects.
  fAllowedDragEffects = pValue;
  fCopyMode = deDefault;
}

void TQivShellTree::SetAllowedDropEffects(TQivDropEffects pValue)
{
  fAllowedDropEffects = pValue;
  fCopyMode = deDefault;
}

// Works out what a drop at this place would do, for the drag's pointer and for the drop itself, so
// that both agree. pAllowed, if given, gets the effects that were open to choose from, which a
// right-button drop needs for its menu.
int TQivShellTree::DropEffectAt(const QModelIndex& pIndex, const QMimeData* pData, int pKeyState, const QPoint& pPoint,
                                Qt::DropActions pPossible, Qt::DropAction pProposed, int* pAllowed)
{
  if (pAllowed)
    *pAllowed = DROPEFFECT_NONE;
  // The copy action stands for whichever comes later; the question here is only whether the node
  // can take these files.
  if (!pData || !fModel->canDropMimeData(pData, Qt::CopyAction, -1, -1, pIndex))
    return DROPEFFECT_NONE;
  const TDragData::TDroppedFiles lFiles = TDragData::ReadMimeData(*pData);
  TQivDropEffect lMode = fCopyMode;
  if (OnShellDragOver)
    OnShellDragOver(this, pIndex, lFiles.Paths, pKeyState, pPoint.x(), pPoint.y(), lMode);
  if (lMode == deNone)
    return DROPEFFECT_NONE;
  // What both sides permit: if the tree allows copy and move but the source offers only a copy,
  // copy is left.
  const int lAllowed = DropEffectFromCopyMode(lMode, fAllowedDropEffects) & TViewDragDrop::EffectsOf(pPossible);
  if (pAllowed)
    *pAllowed = lAllowed;
  return TShellDrop::EffectOfKeyState(pKeyState, lAllowed, lFiles.Cut, TViewDragDrop::EffectsOf(pProposed));
}

void TQivShellTree::startDrag(Qt::DropActions)
{
  DragSelectedNode(Qt::LeftButton);
}

// Runs a drag of the current node and returns when it has ended. An event loop runs during the
// drag, so the tree can be gone afterwards, and what is needed then is noted before.
void TQivShellTree::DragSelectedNode(Qt::MouseButton pButton)
{
  fExpandPending = QPersistentModelIndex(); // a drag opens nothing
  const QModelIndex lIndex = currentIndex();
  if (!lIndex.isValid())
    return;
  std::unique_ptr<QMimeData> lData(fModel->mimeData({lIndex}));
  if (!lData)
    return; // roots and drives are not dragged
  const int lAllowed = DropEffectFromCopyMode(fCopyMode, fAllowedDragEffects);
  if (lAllowed == DROPEFFECT_NONE)
    return;
  fDragButton =
      pButton == Qt::RightButton ? MK_RBUTTON : (pButton == Qt::MiddleButton ? cMiddleButtonKeyState : MK_LBUTTON);
  QPointer<TQivShellTree> lTree(this);
  // Clears the button on the early returns too. It holds a guarded pointer, because it also runs
  // if the tree was destroyed during the drag.
  const auto lDragEnds = qScopeGuard([lTree] {
    if (lTree)
      lTree->fDragButton = 0;
  });
  // The handler may replace the data, or empty the pointer to stop the drag.
  if (OnBeforeShellDrag) {
    OnBeforeShellDrag(this, lData);
    if (!lData)
      return;
  }
  // The paths are read now, after the handler and before the data is given away to RunDrag.
  const QStringList lNames = TDragData::ReadMimeData(*lData).Paths;
  const TQivShellTreeNode* lParent = fModel->NodeOf(lIndex)->Parent;
  const QString lFolder = lParent ? lParent->Path() : QString();
  const int lEffect = TShellDrop::RunDrag(this, std::move(lData), lAllowed);
  if (!lTree)
    return;
  // The drag is over at this point; the refresh below can call handlers, which should not find the
  // button still noted.
  fDragButton = 0;
  // The dragged folder may have gone: its level is listed again.
  for (TQivShellTreeNode* lNode : fModel->FindNodes(lFolder))
    fModel->RefreshNode(lNode);
  if (lEffect != DROPEFFECT_NONE)
    Report(TShellDrop::DragOperationsOf(lEffect), lNames, QString());
}

void TQivShellTree::dragMoveEvent(QDragMoveEvent* pEvent)
{
  // The view scrolls, opens the folder the drag rests on and draws the indicator; the
  // effect is the tree's own.
  QTreeView::dragMoveEvent(pEvent);
  const QPoint lAt = pEvent->position().toPoint();
  const int lKeyState = TViewDragDrop::KeyStateOf(pEvent->modifiers(), pEvent->buttons());
  const int lEffect =
      DropEffectAt(indexAt(lAt), pEvent->mimeData(), lKeyState, lAt, pEvent->possibleActions(), pEvent->dropAction());
  // Answers after the base class, whose own answer knows nothing of the effects the tree allows.
  TViewDragDrop::Answer(pEvent, lEffect);
  // Kept for dropEvent, which comes when the buttons have been released.
  fDropButton = lKeyState;
}

void TQivShellTree::dragLeaveEvent(QDragLeaveEvent* pEvent)
{
  fDropButton = 0;
  QTreeView::dragLeaveEvent(pEvent);
}

// Takes the drop without the base class, as the tree decides the effect and the target itself.
void TQivShellTree::dropEvent(QDropEvent* pEvent)
{
  const QPoint lAt = pEvent->position().toPoint();
  const QModelIndex lIndex = indexAt(lAt);
  // The buttons are up by now: the key state the drag moved with tells a right-button drag.
  const int lKeyState =
      fDropButton != 0 ? fDropButton : TViewDragDrop::KeyStateOf(pEvent->modifiers(), pEvent->buttons());
  fDropButton = 0;
  int lAllowed = DROPEFFECT_NONE;
  const int lEffect = DropEffectAt(lIndex, pEvent->mimeData(), lKeyState, lAt, pEvent->possibleActions(),
                                   pEvent->dropAction(), &lAllowed);
  const TDragData::TDroppedFiles lFiles =
      pEvent->mimeData() ? TDragData::ReadMimeData(*pEvent->mimeData()) : TDragData::TDroppedFiles();
  bool lExecute = lEffect != DROPEFFECT_NONE;
  if (lExecute && OnBeforeShellDrop)
    OnBeforeShellDrop(this, lIndex, lFiles.Paths, lExecute, lKeyState);
  // The base class would have ended the view's dragging state; since it is not called, that is
  // done here.
  setState(NoState);
  viewport()->update();
  if (!lExecute) {
    TViewDragDrop::Answer(pEvent, DROPEFFECT_NONE);
    return;
  }
  // Into the folder under the pointer, whatever the indicator showed. The engine moves the
  // files in the background: the source is told nothing to remove.
  QPointer<TQivShellTree> lTree(this);
  const int lDone = DropFiles(lFiles, fModel->NodeOf(lIndex)->Path(), lEffect, lKeyState, lAllowed);
  // The drop menu's own event loop may have seen the tree go.
  if (lTree)
    TViewDragDrop::Answer(pEvent, lDone);
}

// Only starts the deletion, which runs in the background. The node goes when OperationDone finds
// the path gone, so a deletion that is cancelled or fails leaves it in place.
void TQivShellTree::InvokeDelete(bool pPermanent)
{
  const QModelIndex lIndex = currentIndex();
  if (IsReadOnly() || !lIndex.isValid())
    return;
  TQivShellTreeNode* lNode = fModel->NodeOf(lIndex);
  if (lNode->Flags.Contains(sitIsRoot))
    return; // roots and drives are not deleted from the tree
  const QString lPath = lNode->Path();
  TQivShellClipboard::Execute({lPath}, pPermanent ? DeleteNoUndoOperation : DeleteOperation, QString(),
                              OperationFinished(TQivShellOperations{sopDelete, sopRemove}, {lPath}, QString()));
}

void TQivShellTree::CopyToClipboard(bool pCut)
{
  const QModelIndex lIndex = currentIndex();
  if (!lIndex.isValid() || fModel->NodeOf(lIndex)->Flags.Contains(sitIsRoot))
    return;
  TQivShellClipboard::SetFiles({fModel->NodeOf(lIndex)->Path()}, pCut);
  // A copy also takes the cut look from an earlier node, because the clipboard no longer holds it.
  fModel->SetCutNode(pCut ? fModel->NodeOf(lIndex) : nullptr);
}

void TQivShellTree::PasteFromClipboard()
{
  const QString lFolder = SelectedFolder();
  if (IsReadOnly() || lFolder.isEmpty())
    return;
  try {
    QStringList lPaths;
    // The sources are noted before the paste starts, as OperationDone needs them to see which have
    // moved away. Entries that are no local file are left out.
    for (const QString& lUri : TQivShellClipboard::ReadWindowClipboard().Uris) {
      QString lPath;
      if (TDragData::PathOfFileUri(lUri.toUtf8(), lPath))
        lPaths.append(lPath);
    }
    TQivShellClipboard::Paste(lFolder, OperationFinished(TQivShellOperations{sopPaste, sopAdd}, lPaths, lFolder));
  } catch (const Exception& lError) {
    ShowError(lError.Message());
  }
}

void TQivShellTree::Report(TQivShellOperations pOperations, const QStringList& pFiles, const QString& pDestination)
{
  if (OnOperation && !pFiles.isEmpty())
    OnOperation(this, pOperations, pFiles, pDestination);
}

// After a rename the watches of the folder and of the open folders below it get their new paths.
// With "/a/old" renamed to "/a/new", the watch of "/a/old/sub" keeps its end "/sub" and becomes
// "/a/new/sub".
void TQivShellTree::MoveWatches(const QString& pOldPath, const QString& pNewPath)
{
  // The watch of the old path ends before the one of the new path begins: both are the same
  // folder, which the watcher follows once.
  for (const QString& lWatched : WatchedFolders())
    if (lWatched == pOldPath || TPath::IsSubPathOf(pOldPath, lWatched)) {
      fShellChangeNotifier->RemovePath(lWatched);
      fShellChangeNotifier->AddPath(pNewPath + lWatched.mid(pOldPath.size()), false, TreeEvents());
    }
}

void TQivShellTree::ShowError(const QString& pMessage)
{
  TDialog::ShowError(QString(), pMessage);
}

// Refreshes from the roots down, on the main thread. The row count is asked in each round, as a
// handler may change the roots.
void TQivShellTree::FullRefresh()
{
  if (fModel->rowCount() == 0) {
    PopulateRoots(); // nothing to refresh: the top level is built
    return;
  }
  for (int lRow = 0; lRow < fModel->rowCount(); ++lRow)
    fModel->RefreshNode(fModel->NodeOf(fModel->index(lRow, 0)));
  fModel->CheckStatesChanged();
}

// Reads only the current node again, and with it the folders from which something was cut.
void TQivShellTree::SmartRefresh()
{
  const QModelIndex lCurrent = currentIndex();
  if (!lCurrent.isValid())
    return;
  TQivShellTreeNode* lNode = fModel->NodeOf(lCurrent);
  if (lNode->Caption.isEmpty() && lNode->Parent && lNode->Parent->ItemIdList)
    lNode = lNode->Parent;
  // The id serves to leave the selected node out of the list below; it is refreshed anyway.
  const uint64_t lSelected = lNode->Id;
  // Without watches no change tells of a cut folder pasted elsewhere: their levels are
  // listed again too.
  QList<uint64_t> lCutParents;
  if (!fAutomaticRefresh)
    for (const TQivShellTreeNode* lCut : fModel->CutNodes())
      if (lCut->Parent && lCut->Parent->ItemIdList && lCut->Parent->Id != lSelected)
        lCutParents.append(lCut->Parent->Id);
  fModel->RefreshNode(lNode);
  for (const uint64_t lId : lCutParents) // each looked up anew: a refresh may remove another
    for (TQivShellTreeNode* lParent : fModel->FindNodesByIds({lId}))
      fModel->RefreshNode(lParent);
  if (fCheckBoxes)
    fModel->CheckStatesChanged();
}

void TQivShellTree::Resort(const QModelIndex& aNode)
{
  // An index of another model is ignored, since its pointer is no node of this one.
  if (aNode.isValid() && aNode.model() == fModel)
    fModel->SortChildren(fModel->NodeOf(aNode));
}

void TQivShellTree::contextMenuEvent(QContextMenuEvent* pEvent)
{
  // The menu of a right press on a node waits for the release: the press may begin a drag.
  if (pEvent->reason() == QContextMenuEvent::Mouse && fRightPress &&
      (QGuiApplication::mouseButtons() & Qt::RightButton)) {
    // mouseReleaseEvent sends the event again once the button is up. By then fRightPress is
    // cleared, so the menu is shown that time.
    fMenuDeferred = true;
    pEvent->accept();
    return;
  }
  QPoint lAt = pEvent->globalPos();
  // From the keyboard the menu opens at the selected node, wherever the pointer is. With the mouse
  // the node under the pointer is selected first, since the commands run on the current node.
  if (pEvent->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid())
    lAt = SelectedNodeMenuPoint();
  else if (const QModelIndex lHit = indexAt(pEvent->pos()); lHit.isValid())
    setCurrentIndex(lHit);
  ShowContextMenu(lAt);
}

QPoint TQivShellTree::SelectedNodeMenuPoint() const
{
  return viewport()->mapToGlobal(visualRect(currentIndex()).bottomLeft());
}

void TQivShellTree::mousePressEvent(QMouseEvent* pEvent)
{
  // The extra buttons move in the history, only without keys held; they select nothing.
  if (pEvent->button() == Qt::BackButton || pEvent->button() == Qt::ForwardButton) {
    if (pEvent->modifiers() == Qt::NoModifier)
      MoveInHistory(pEvent->button() == Qt::BackButton ? -1 : 1);
    pEvent->accept();
    return;
  }
  // The space above a root takes no clicks.
  const QPoint lAt = pEvent->position().toPoint();
  const QModelIndex lHit = indexAt(lAt);
  const QRect lRect = visualRect(lHit);
  // For a root whose row begins at 100 and is 40 high, clicks from 100 to 119 are swallowed.
  // Otherwise a click into the empty space would select the root below it.
  if (lHit.isValid() && lAt.y() < lRect.top() + RootGap(lHit, lRect.height())) {
    pEvent->accept();
    return;
  }
  // Only a press on a node can become a drag; elsewhere, or with dragging off, the menu need not
  // wait.
  fRightPress = pEvent->button() == Qt::RightButton && dragEnabled() && lHit.isValid();
  fRightPressAt = lAt;
  fMenuDeferred = false;
  QTreeView::mousePressEvent(pEvent);
}

void TQivShellTree::mouseMoveEvent(QMouseEvent* pEvent)
{
  // Below the start distance the movement counts as an unsteady click, and the menu still comes at
  // the release.
  if (fRightPress && (pEvent->buttons() & Qt::RightButton) &&
      (pEvent->position().toPoint() - fRightPressAt).manhattanLength() >= QApplication::startDragDistance()) {
    // A drag with the right button: its drop asks what to do, and the menu is not shown.
    fRightPress = false;
    fMenuDeferred = false;
    pEvent->accept();
    // The node is looked up where the button went down, as the pointer may be over another row by
    // now.
    if (const QModelIndex lPressed = indexAt(fRightPressAt); lPressed.isValid()) {
      setCurrentIndex(lPressed);
      DragSelectedNode(Qt::RightButton);
    }
    return;
  }
  QTreeView::mouseMoveEvent(pEvent);
}

void TQivShellTree::keyPressEvent(QKeyEvent* pEvent)
{
  const bool lEditing = state() == QAbstractItemView::EditingState;
  // The keypad mark is taken off, so that the arrows and Enter of the keypad work in the
  // combinations below.
  const Qt::KeyboardModifiers lModifiers = pEvent->modifiers() & ~Qt::KeypadModifier;
  // While a name is edited the keys belong to the editor: Delete must not delete the folder.
  if (!lEditing) {
    switch (pEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (lModifiers.testFlag(Qt::AltModifier)) {
        InvokeProperties();
        return;
      }
      break;
    case Qt::Key_Asterisk:
      // The base class would open everything below the node on this key, which could list a whole
      // disk. On the main keyboard the asterisk is an ordinary character of the search.
      if (pEvent->modifiers().testFlag(Qt::KeypadModifier)) {
        // The selected node opens one level; nothing below it is listed.
        if (currentIndex().isValid()) {
          expand(currentIndex());
          scrollTo(currentIndex());
        }
      } else
        keyboardSearch(pEvent->text());
      return;
    case Qt::Key_F10:
      if (lModifiers == Qt::ShiftModifier) {
        if (currentIndex().isValid())
          ShowContextMenu(SelectedNodeMenuPoint());
        return;
      }
      break;
    case Qt::Key_Delete: InvokeDelete(); return;
    case Qt::Key_F2:
      if (!IsReadOnly() && currentIndex().isValid())
        edit(currentIndex());
      return;
    case Qt::Key_F5:
      FullRefresh();
      if (fShellLink)
        fShellLink->Refresh(this, rfFull, nullptr);
      return;
    case Qt::Key_Up:
      if (lModifiers == Qt::AltModifier) {
        GoUp();
        return;
      }
      break;
    case Qt::Key_Left:
    case Qt::Key_Right:
      if (lModifiers == Qt::AltModifier) {
        MoveInHistory(pEvent->key() == Qt::Key_Left ? -1 : 1);
        return;
      }
      break;
    case Qt::Key_C:
      if (lModifiers == Qt::ControlModifier) {
        CopyToClipboard(false);
        return;
      }
      break;
    case Qt::Key_X:
      // In a read-only tree the key goes on to the base class, as if the tree had no such command.
      if (lModifiers == Qt::ControlModifier && !IsReadOnly()) {
        CopyToClipboard(true);
        return;
      }
      break;
    case Qt::Key_V:
      if (lModifiers == Qt::ControlModifier && !IsReadOnly()) {
        PasteFromClipboard();
        return;
      }
      break;
    case Qt::Key_A:
      if (lModifiers == Qt::ControlModifier && fShellLink) {
        fShellLink->SelectAll(this);
        return;
      }
      break;
    default: break;
    }
  }
  // Keyboard navigation announces the new folder only after ChangeDelay, so that moving
  // over many folders does not make the other controls list each of them.
  fKeyboardNavigation = true;
  QTreeView::keyPressEvent(pEvent);
  fKeyboardNavigation = false;
}

// The central point for each change of the current node, by mouse, key or code. An invalid index,
// as when the tree is emptied, is not announced.
void TQivShellTree::currentChanged(const QModelIndex& pCurrent, const QModelIndex& pPrevious)
{
  QTreeView::currentChanged(pCurrent, pPrevious);
  if (!pCurrent.isValid())
    return;
  fModel->PrepareSelectedIcon(fModel->NodeOf(pCurrent));
  if (fKeyboardNavigation && fChangeDelay > 0) {
    fAnnouncePending = QPersistentModelIndex(pCurrent);
    // Each further key starts the time again, so five quick steps lead to one announcement, for
    // the folder the user stops at.
    fChangeTimer.start(fChangeDelay);
    return;
  }
  // A change by mouse or code is announced at once and ends a wait left from the keyboard, or the
  // same folder could be announced twice.
  fChangeTimer.stop();
  AnnounceSelection(pCurrent);
}

// Closes the other nodes of the same level and opens this one, so that one branch of the level is
// open at a time.
void TQivShellTree::ExpandSelected(const QModelIndex& pIndex)
{
  if (!pIndex.isValid())
    return;
  const QModelIndex lParent = pIndex.parent();
  for (int lRow = 0; lRow < fModel->rowCount(lParent); ++lRow)
    if (lRow != pIndex.row())
      collapse(fModel->index(lRow, 0, lParent));
  fModel->FillNow(fModel->NodeOf(pIndex));
  expand(pIndex);
}

void TQivShellTree::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
  // The base class opens or closes folders. What follows concerns files only, and only a file that
  // is also the current node, because the command runs on that.
  QTreeView::mouseDoubleClickEvent(pEvent);
  if (pEvent->button() != Qt::LeftButton || !ShowFiles())
    return;
  const QModelIndex lHit = indexAt(pEvent->position().toPoint());
  if (!lHit.isValid() || lHit != currentIndex())
    return;
  const Ref<IItemIdList> lItem = fModel->NodeOf(lHit)->ItemIdList;
  // A file opens; a folder only opens in the tree.
  if (lItem && !lItem->IsInvalid() && !lItem->IsFolder())
    InvokeCommandOnSelected(TShellCommand(saDefault));
}

void TQivShellTree::SetCustomIcons(bool pValue)
{
  if (fCustomIcons == pValue)
    return;
  fCustomIcons = pValue;
  viewport()->update();
}

void TQivShellTree::mouseReleaseEvent(QMouseEvent* pEvent)
{
  // The flags are read and cleared before the base class runs. The tests stop at the first that
  // fails, so releasing another button leaves a right press under way as it is.
  const bool lMenuDue =
      pEvent->button() == Qt::RightButton && std::exchange(fRightPress, false) && std::exchange(fMenuDeferred, false);
  QTreeView::mouseReleaseEvent(pEvent);
  if (lMenuDue) {
    QContextMenuEvent lMenu(QContextMenuEvent::Mouse, pEvent->position().toPoint(), pEvent->globalPosition().toPoint(),
                            pEvent->modifiers());
    contextMenuEvent(&lMenu);
  }
  // A click that selected a folder opens it now that the button is up.
  const QPersistentModelIndex lPending = std::exchange(fExpandPending, QPersistentModelIndex());
  // The pending node is opened only if it is still current; a drag has cleared it in
  // DragSelectedNode.
  if (lPending.isValid() && lPending == currentIndex())
    ExpandSelected(lPending);
}

// Tells the history, the owner and the linked controls of the new current node, in this order, and
// opens the node at the end if the tree is set to.
void TQivShellTree::AnnounceSelection(const QModelIndex& pCurrent)
{
  if (!pCurrent.isValid())
    return;
  const TQivShellTreeNode* lNode = fModel->NodeOf(pCurrent);
  // With a link the link keeps the history of what the controls show.
  if (!fShellLink && !fIsMoving)
    fHistory->Add(lNode->ItemIdList);
  // Persistent, because the handlers called below may insert or remove rows. The expansion is done
  // by the guard, so it happens on each way out of this method and after the others have been
  // told.
  const QPersistentModelIndex lCurrent(pCurrent);
  const auto lExpand = qScopeGuard([this, lCurrent] {
    if (!fExpandOnSelected || !lCurrent.isValid() || lCurrent != currentIndex())
      return;
    if (QApplication::mouseButtons() & Qt::LeftButton)
      fExpandPending = lCurrent; // opened when the button is released without a drag
    else
      ExpandSelected(lCurrent);
  });
  if (OnSelectionChanged)
    OnSelectionChanged(this, lNode->ItemIdList);
  if (!fShellLink || lNode->Rows ||
      (lNode->Parent && lNode->Parent->Rows && !lNode->Path().startsWith(QLatin1Char('/'))))
    return; // the linked views show no place itself, nor the network's computers
  fShellLink->SetShowParentFolderItem(!lNode->Flags.Contains(sitIsRoot));
  if (lNode->IsFolder())
    fShellLink->PathChanged(this, lNode->ItemIdList);
  else if (lNode->Parent && lNode->Parent->ItemIdList) {
    // A file: the other views show its folder with the file chosen.
    fShellLink->PathChanged(this, lNode->Parent->ItemIdList);
    // Sent after the change of folder, as the file's name only means something to a view that
    // shows its folder.
    fShellLink->FileChanged(this, lNode->Parent->ItemIdList, lNode->ItemIdList->GetLastPart());
  }
}

void TQivShellTree::SetShellLink(TQivShellLink* pShellLink)
{
  // SwitchShellLink leaves the old link and joins the new one. If it reports no change, history
  // and check boxes stay.
  if (!SwitchShellLink(this, fShellLink, pShellLink))
    return;
  // A tree that has left its link begins a history of its own.
  if (!fShellLink)
    fHistory = CreateShellHistory();
  // The boxes stay on only if they were on and the new link has a selection list; the model then
  // gets that list in place of the old one.
  SetCheckboxes(fCheckBoxes && fShellLink);
}

// The link stands in as the history of all its controls; only a tree without a link uses its own.
IQivShellHistory* TQivShellTree::History() const
{
  if (fShellLink)
    return fShellLink;
  return fHistory.get();
}

void TQivShellTree::MoveInHistory(int pDelta)
{
  if (!IsMovePossible(pDelta))
    return;
  // The history takes its steps as a small unsigned number. A delta of -1 becomes one step back,
  // and -300 is cut to 255 steps.
  const auto lSteps = std::uint8_t(std::clamp(std::abs(pDelta), 0, 255));
  if (fShellLink) {
    if (pDelta < 1)
      fShellLink->MoveBack(lSteps);
    else
      fShellLink->MoveForward(lSteps);
    return;
  }
  // While this is set AnnounceSelection adds nothing to the history; otherwise each step back
  // would be recorded as a new visit.
  fIsMoving = true;
  const auto lDone = qScopeGuard([this] { fIsMoving = false; });
  if (pDelta < 1)
    fHistory->MoveBack(lSteps);
  else
    fHistory->MoveForward(lSteps);
  if (const Ref<IItemIdList> lCurrent = fHistory->CurrentFolderItemIdList())
    GotoFolder(lCurrent->Path());
}

// Follows a folder chosen in another control. It is left out while the tree is disabled or
// renaming. Where files are not shown, a file's folder is selected in its place.
void TQivShellTree::ChangePath(const Ref<IItemIdList>& pItemIdList)
{
  if (!isEnabled() || fIsRenaming > 0 || !pItemIdList)
    return;
  QString lPath = pItemIdList->Path();
  if (!ShowFiles() && !pItemIdList->IsFolder())
    lPath = ParentOf(lPath);
  else if (fShellLink && !fShellLink->CanNavigate(this, pItemIdList))
    return;
  // The selection is cleared only if the tree has no node for the path at all, so that it does not
  // point at a folder the other controls have left.
  if (!GotoFolder(lPath) && fModel->FindNodes(lPath).isEmpty())
    clearSelection();
}

void TQivShellTree::ChangeFile(const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL)
{
  if (!isEnabled() || !FolderPIDL)
    return;
  GotoFolder(FolderPIDL->Path());
  // The file's own node only where files are shown and its folder is open already.
  if (!ShowFiles() || !FilePIDL || !isExpanded(currentIndex()))
    return;
  // The file comes as a part relative to its folder, so the two are joined before the path is
  // followed.
  const Ref<IItemIdList> lFile = FolderPIDL->Concat(FilePIDL);
  if (!lFile->IsInvalid())
    GotoFolder(lFile->Path());
}

// With an item, the smart refresh reads the nodes of that path again, wherever they are shown;
// without one, it takes the current node.
void TQivShellTree::Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>& pItemIdList)
{
  switch (pRefreshLevel) {
  case rfFull: FullRefresh(); break;
  case rfSmart:
    if (pItemIdList)
      for (TQivShellTreeNode* lNode : fModel->FindNodes(pItemIdList->Path()))
        fModel->RefreshNode(lNode);
    else
      SmartRefresh();
    break;
  case rfCheckboxes: fModel->CheckStatesChanged(); break;
  default: throw EInvalidOperation(QStringLiteral("Unknown TRefreshLevel"));
  }
}

// Goes to the parent node in the tree, which for a root does not exist even if its folder has a
// parent on the disk; the result is false then.
bool TQivShellTree::GoUp()
{
  const QModelIndex lIndex = currentIndex();
  if (!lIndex.isValid() || !lIndex.parent().isValid())
    return false;
  setCurrentIndex(lIndex.parent());
  return true;
}
