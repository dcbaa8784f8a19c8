/*
 * Supplies a shell list as a flat Qt item model, a tree view that shows it as a report, and a
 * QListView laid over that for the icon, small-icon and list styles. Both views share one model,
 * selection model and delegate; events on the overlay run through the tree view's handlers, which
 * hand back what they leave to Qt. Data read by ReadShellListItemData enters a row through
 * SetItemData, matched to the columns by key. Sorting moves rows, so they are found again by name
 * or serial number. Thumbnail wishes are collected by name and answered later through a slot
 * number.
 */
#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "core/shell/Navlora.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "gui/foundation/Qiv.UI.Edit.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.ViewDragDrop.h"
#include "gui/shell/Qiv.Shell.Controls.DragScroll.h"
#include "gui/shell/Qiv.Shell.Controls.ItemColors.h"
#include "gui/shell/Qiv.Shell.Controls.ShellDrop.h"
#include "gui/shell/ShellControls.SelectionStateImageList.h"
#include "platform/Platform.FileNames.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "shellitems/Qiv.Shell.ViewSettings.h"
#include "shellitems/QivItemIdList.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <utility>

// The rows of the icon, small-icon and list styles over the report: the list's own keys,
// menus, double clicks, editors, drags and drops run here as in the report, with the
// points in this view's viewport.
class TQivShellIconView final : public QListView
{
public:
  // The parent is the list itself and not its viewport, so the overlay can cover the header too;
  // ApplyIconView and resizeEvent give it the list's whole rect().
  explicit TQivShellIconView(TQivBaseShellListView* pOwner)
      : QListView(pOwner)
      , fOwner(pOwner)
  {
  }

  // Called by the list once it has decided that the name may be edited. The qualified call skips
  // this class's edit(), which would hand the request back to the list.
  bool OpenEditor(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent)
  {
    return QListView::edit(pIndex, pTrigger, pEvent);
  }
  // state() is protected in Qt, so the list asks through here whether an editor is open in the
  // overlay.
  bool IsEditing() const { return state() == EditingState; }
  // Both views listen to one shared delegate, so each also hears of editors opened by the other.
  // An item view creates its editors as children of its own viewport, and that tells them apart.
  bool IsOwnEditor(const QWidget* pEditor) const { return pEditor && pEditor->parentWidget() == viewport(); }
  // The height of a row of the list style: an icon beside a line of text.
  int ListRowHeight() const
  {
    QStyleOptionViewItem lOption;
    initViewItemOption(&lOption);
    // The measuring is done without an index, so the option has to claim a text and an icon
    // itself; without these two features the style would leave room for neither.
    lOption.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    // A capital and a letter with a descender stand for any caption, so the height does not depend
    // on the rows.
    lOption.text = QStringLiteral("Xg");
    lOption.decorationSize = iconSize();
    return style()->sizeFromContents(QStyle::CT_ItemViewItem, &lOption, QSize(), this).height();
  }

protected:
  // The list's handlers run; what they leave to Qt falls back here.
  template <class TEvent, class THandler, class TFallBack>
  void Forward(TEvent* pEvent, THandler pHandler, TFallBack pFallBack)
  {
    {
      // Tells the handler that the event came from the overlay: instead of calling QTreeView's
      // version it sets fLeftToIconView. The rollback restores the earlier value however the
      // handler ends.
      const QScopedValueRollback lForwarding(fOwner->fForwardingFromIconView, true);
      // Cleared before the call, so that a handler that consumes the event leaves no request of an
      // earlier event behind.
      fOwner->fLeftToIconView = false;
      (fOwner->*pHandler)(pEvent);
    }
    // Read after the scope has closed, so the fallback runs with forwarding switched off again.
    // The flag is cleared before the call because QListView's handler may cause further events.
    if (std::exchange(fOwner->fLeftToIconView, false))
      (this->*pFallBack)(pEvent);
  }
  // A pointer to a virtual member still dispatches virtually, so a descendant's override of the
  // list's handler runs for events of the overlay as well. The key and mouse handlers below work
  // the same way.
  void keyPressEvent(QKeyEvent* pEvent) override
  {
    Forward(pEvent, &TQivBaseShellListView::keyPressEvent, &TQivShellIconView::QListViewKeyPress);
  }
  void keyReleaseEvent(QKeyEvent* pEvent) override
  {
    Forward(pEvent, &TQivBaseShellListView::keyReleaseEvent, &TQivShellIconView::QListViewKeyRelease);
  }
  void mouseDoubleClickEvent(QMouseEvent* pEvent) override
  {
    Forward(pEvent, &TQivBaseShellListView::mouseDoubleClickEvent, &TQivShellIconView::QListViewDoubleClick);
  }
  void mousePressEvent(QMouseEvent* pEvent) override
  {
    Forward(pEvent, &TQivBaseShellListView::mousePressEvent, &TQivShellIconView::QListViewMousePress);
  }
  void mouseMoveEvent(QMouseEvent* pEvent) override
  {
    Forward(pEvent, &TQivBaseShellListView::mouseMoveEvent, &TQivShellIconView::QListViewMouseMove);
  }
  void mouseReleaseEvent(QMouseEvent* pEvent) override
  {
    Forward(pEvent, &TQivBaseShellListView::mouseReleaseEvent, &TQivShellIconView::QListViewMouseRelease);
  }
  // Needs no fallback through Forward: the list's handler sees the event through to its end and
  // asks RowsView() for the row at the position.
  void contextMenuEvent(QContextMenuEvent* pEvent) override { fOwner->contextMenuEvent(pEvent); }
  bool viewportEvent(QEvent* pEvent) override
  {
    // The overlay passes itself along, because the event's position and the row's rectangle only
    // fit the view that received the event.
    if (pEvent->type() == QEvent::ToolTip)
      return fOwner->ShowRowTip(this, static_cast<QHelpEvent*>(pEvent));
    return QListView::viewportEvent(pEvent);
  }
  bool edit(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent) override
  {
    // Through the list, which decides whether a name may be edited.
    return fOwner->edit(pIndex, pTrigger, pEvent);
  }
  // An editor of the report is left to the report's own commitData; Qt warns when a view is handed
  // an editor that it did not open.
  void commitData(QWidget* pEditor) override
  {
    if (IsOwnEditor(pEditor))
      QListView::commitData(pEditor);
  }
  void closeEditor(QWidget* pEditor, QAbstractItemDelegate::EndEditHint pHint) override
  {
    if (IsOwnEditor(pEditor))
      QListView::closeEditor(pEditor, pHint);
  }
  // Drags and drops run wholly in the list. QListView's versions are not called, so its own moving
  // of items and its drop indicator stay out of play.
  void startDrag(Qt::DropActions pSupportedActions) override { fOwner->startDrag(pSupportedActions); }
  void dragEnterEvent(QDragEnterEvent* pEvent) override { fOwner->dragEnterEvent(pEvent); }
  void dragMoveEvent(QDragMoveEvent* pEvent) override { fOwner->dragMoveEvent(pEvent); }
  void dragLeaveEvent(QDragLeaveEvent* pEvent) override { fOwner->dragLeaveEvent(pEvent); }
  void dropEvent(QDropEvent* pEvent) override { fOwner->dropEvent(pEvent); }
  void paintEvent(QPaintEvent* pEvent) override
  {
    // The background goes first, the rows over it and the drop tint last, so that it covers the
    // row it marks. The list's own paintEvent leaves the tint out while this view shows the rows.
    fOwner->PaintBackground(this);
    QListView::paintEvent(pEvent);
    fOwner->PaintDropHighlight();
  }

private:
  // Forward needs these named wrappers: a member pointer to the virtual QListView function would
  // dispatch back to the override above and loop, while the qualified call in here reaches Qt's
  // version.
  void QListViewKeyPress(QKeyEvent* pEvent) { QListView::keyPressEvent(pEvent); }
  void QListViewKeyRelease(QKeyEvent* pEvent) { QListView::keyReleaseEvent(pEvent); }
  void QListViewDoubleClick(QMouseEvent* pEvent) { QListView::mouseDoubleClickEvent(pEvent); }
  void QListViewMousePress(QMouseEvent* pEvent) { QListView::mousePressEvent(pEvent); }
  void QListViewMouseMove(QMouseEvent* pEvent) { QListView::mouseMoveEvent(pEvent); }
  void QListViewMouseRelease(QMouseEvent* pEvent) { QListView::mouseReleaseEvent(pEvent); }

  // The parent widget, which deletes this view; the pointer is set once and not owned.
  TQivBaseShellListView* const fOwner;
};

namespace {

// Display text only. Code that has to recognise the row tests IsParentFolderItem and not this
// caption.
QString ParentFolderCaption()
{
  return QStringLiteral(" .. ");
}

// Values of one kind compared by value; texts logically; a missing value before any value.
int CompareValues(const QVariant& pLeft, const QVariant& pRight)
{
  const bool lLeftValid = pLeft.isValid() && !pLeft.isNull();
  const bool lRightValid = pRight.isValid() && !pRight.isNull();
  // A missing value against 5 gives 0 - 1 = -1, 5 against a missing value gives 1, and two missing
  // values give 0.
  if (!lLeftValid || !lRightValid)
    return int(lLeftValid) - int(lRightValid);
  // One text is enough: the other value is then converted to text too, so both sides are compared
  // by the same rule.
  if (pLeft.typeId() == QMetaType::QString || pRight.typeId() == QMetaType::QString)
    return CompareTextLogical(pLeft.toString(), pRight.toString());
  // Values that Qt cannot order come back as unordered and count as equal here, which leaves the
  // decision to the caption in CompareItems.
  const QPartialOrdering lOrder = QVariant::compare(pLeft, pRight);
  if (lOrder == QPartialOrdering::Less)
    return -1;
  if (lOrder == QPartialOrdering::Greater)
    return 1;
  return 0;
}

} // namespace

// ---- TQivShellListItem ---------------------------------------------------------------------

QString TQivShellListItem::Caption() const
{
  // An empty CustomCaption means that there is none. The text is then decoded from the name's
  // bytes on each call, because the bytes are what the row keeps as its name.
  if (IsParentFolderItem)
    return ParentFolderCaption();
  return CustomCaption.isEmpty() ? DecodeFileName(NameBytes) : CustomCaption;
}

// Empty for a row without an item, so callers get a usable string instead of having to test the
// pointer.
QString TQivShellListItem::Path() const
{
  return AbsoluteItemIdList ? AbsoluteItemIdList->Path() : QString();
}

// ---- shared by the lists --------------------------------------------------------------------

QString FolderPartOfPath(const QString& pPath)
{
  // The slash stays with the folder: "/home/a/b.txt" gives "/home/a/", "/x" gives "/", and a text
  // without a slash gives an empty string.
  const qsizetype lSlash = pPath.lastIndexOf(QLatin1Char('/'));
  return lSlash < 0 ? QString() : pPath.left(lSlash + 1);
}

// Gathers all it reads about one entry in a record of its own. It touches neither the model nor a
// row, and it delivers the icon as a QImage, which unlike a QPixmap may be used outside the GUI
// thread.
TQivShellListItemData ReadShellListItemData(const QByteArray& pPathBytes, const std::vector<TColumnInfo>& pColumns,
                                            int pIconEdge, qreal pPixelRatio, bool pIconByExtension)
{
  TQivShellListItemData lData;
  struct statx lStat;
  // A symbolic link is described itself and not followed, so a link to a folder has IsFolder
  // false. Exists turns false on every failure of the call, not only for an entry that is gone.
  lData.Exists = ::statx(AT_FDCWD, pPathBytes.constData(), AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT,
                         STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS, &lStat) == 0;
  lData.IsFolder = lData.Exists && S_ISDIR(lStat.stx_mode);
  // -1 marks a size that could not be read and keeps it apart from an empty file's 0.
  lData.StatSize = lData.Exists ? int64_t(lStat.stx_size) : -1;
  if (lData.Exists) {
    // Only after a successful call: lStat is not initialised, so its fields mean nothing
    // otherwise.
    const uint32_t lAttributes = FileAttributesFromStatx(lStat, false);
    lData.IsCompressed = lAttributes & FILE_ATTRIBUTE_COMPRESSED;
    lData.IsEncrypted = lAttributes & FILE_ATTRIBUTE_ENCRYPTED;
  }
  const Ref<TQivItemIdList> lItem = TQivItemIdList::FromBytes(pPathBytes, true);
  const QString lPath = lItem->Path();
  for (const TColumnInfo& lColumn : pColumns) {
    if (TShellColumns::IsCustomColumnId(lColumn.fShellColumn)) {
      // the caller's own values
      lData.Values.push_back(QVariant());
      lData.Texts.push_back(QString());
      continue;
    }
    // Worked out from the path alone, without asking the item for a property; value and text are
    // the same.
    if (lColumn.fShellColumn == TShellColumns::ParentFolder()) {
      const QString lFolder = FolderPartOfPath(lPath);
      lData.Values.push_back(lFolder);
      lData.Texts.push_back(lFolder);
      continue;
    }
    // Value and text are kept side by side: cells show the text, while sorting compares the values
    // of most columns.
    const QVariant lValue = lItem->GetPropertyValue(lColumn.fShellColumn).ToVariant();
    lData.Values.push_back(lValue);
    lData.Texts.push_back(FormatPropertyForDisplay(lValue, lColumn.fShellColumn));
  }
  // columns shown or hidden meanwhile take these values by key
  for (const TColumnInfo& lColumn : pColumns)
    lData.Columns.push_back(lColumn.fShellColumn);
  // The icon source draws on any thread and keeps each picture once.
  const bool lIsLink = lData.Exists && (S_ISLNK(lStat.stx_mode) || lPath.endsWith(u".lnk", Qt::CaseInsensitive));
  // By extension, a folder gets the general folder icon and a file that of its extension. A
  // symbolic link or a name ending in .lnk is still asked by its full path. An entry that does not
  // exist counts as neither folder nor link and also goes by extension.
  if (pIconByExtension && lData.IsFolder)
    lData.ImageIndex = TQivSystemImageList::GetFolderIconNumber(false);
  else if (pIconByExtension && !lIsLink)
    lData.ImageIndex = TQivSystemImageList::GetIndexFromPathByExt(lPath, si_Small, false);
  else
    lData.ImageIndex = TQivSystemImageList::GetIndexFromPath(lPath, si_Small, false);
  lData.Icon = TQivSystemImageList(pIconEdge, si_Small).Image(lData.ImageIndex);
  // Makes Qt draw the picture at its logical size: an image 32 pixels wide at ratio 2 covers 16
  // units.
  lData.Icon.setDevicePixelRatio(pPixelRatio);
  return lData;
}

// The one set of events that TShellListWatches passes to the notifier for each folder it adds.
TNotificationEvents ShellListEventFilter()
{
  TNotificationEvents lEvents;
  for (TNotificationEvent lEvent :
       {neFileChange, neFileCreate, neFileDelete, neFileRename, neDriveAdd, neDriveRemove, neShellDriveAdd,
        neMediaInsert, neMediaRemove, neFolderCreate, neFolderDelete, neFolderRename, neFolderUpdate, neNetShare})
    lEvents.Include(lEvent);
  return lEvents;
}

// Watches are counted per folder. Two calls of Add and one Release leave the folder watched, and
// the second Release ends the watch, so every Add needs its own Release.
void TShellListWatches::Add(const QString& pFolder)
{
  if (pFolder.isEmpty())
    return;
  // A folder not seen before is inserted with the count 0, so the test below starts its watch
  // exactly once.
  int& lUsers = fUsers[pFolder];
  if (lUsers++ == 0)
    fNotifier.AddPath(pFolder, false, ShellListEventFilter());
}

void TShellListWatches::Release(const QString& pFolder)
{
  // A folder without a count is ignored, as happens for a Release that comes after Clear().
  const auto lIt = fUsers.find(pFolder);
  if (lIt == fUsers.end())
    return;
  if (--lIt.value() <= 0) {
    fUsers.erase(lIt);
    fNotifier.RemovePath(pFolder);
  }
}

// Drops all counts together with the notifier's paths; the two must not drift apart, or Add would
// take a folder for watched that no longer is.
void TShellListWatches::Clear()
{
  fUsers.clear();
  fNotifier.Clear();
}

// ---- TQivBaseShellListModel ----------------------------------------------------------------

TQivBaseShellListModel::TQivBaseShellListModel(QObject* pParent)
    : QAbstractItemModel(pParent)
{
}

// Changes the whole column set by a model reset. The rows stay, but their values belonged to the
// old columns, so they are dropped and each row is marked as not filled.
void TQivBaseShellListModel::SetColumns(std::vector<TColumnInfo> pColumns)
{
  beginResetModel();
  fColumns = std::move(pColumns);
  for (TQivShellListItem& lItem : fItems) {
    lItem.Values.clear();
    lItem.Texts.clear();
    lItem.Initialized = false;
  }
  // The sort column is kept as a position; one past the new end would index outside fColumns, so
  // the first column takes over.
  if (fSortColumn >= int(fColumns.size()))
    fSortColumn = 0;
  endResetModel();
  RowsMoved();
}

// Gives the position of the first column with this key, or -1 when the key is not shown.
int TQivBaseShellListModel::ColumnOf(const TShellColumnId& pId) const
{
  for (size_t i = 0; i < fColumns.size(); ++i)
    if (fColumns[i].fShellColumn == pId)
      return int(i);
  return -1;
}

// Builds its map on the first question after RowsMoved(), so a run of inserts costs one pass over
// the rows instead of one for each insert. The parent folder row is left out, and an unknown name
// gives -1.
int TQivBaseShellListModel::RowOfName(const QByteArray& pName) const
{
  if (!fRowsByNameValid) {
    fRowsByName.clear();
    fRowsByName.reserve(qsizetype(fItems.size()));
    for (size_t i = 0; i < fItems.size(); ++i)
      // The first row of a name wins.
      if (!fItems[i].IsParentFolderItem && !fRowsByName.contains(fItems[i].NameBytes))
        fRowsByName.insert(fItems[i].NameBytes, int(i));
    fRowsByNameValid = true;
  }
  return fRowsByName.value(pName, -1);
}

// Works like RowOfName but includes the parent folder row. Serial numbers are counted up by
// AddItems and InsertItem, so no test for duplicates is needed.
int TQivBaseShellListModel::RowOfSerial(uint64_t pSerial) const
{
  if (!fRowsBySerialValid) {
    fRowsBySerial.clear();
    fRowsBySerial.reserve(qsizetype(fItems.size()));
    for (size_t i = 0; i < fItems.size(); ++i)
      fRowsBySerial.insert(fItems[i].Serial, int(i));
    fRowsBySerialValid = true;
  }
  return fRowsBySerial.value(pSerial, -1);
}

// Has to follow each change of the rows' order, number or names; otherwise the two maps keep
// answering with rows that have since moved.
void TQivBaseShellListModel::RowsMoved()
{
  fRowsByNameValid = false;
  fRowsBySerialValid = false;
}

int TQivBaseShellListModel::InsertPosition(const TQivShellListItem& pItem) const
{
  if (!IsSorted)
    return int(fItems.size());
  // A row equal to existing ones goes behind them: among 10, 20, 20, 30 a new 20 lands at position
  // 3, where a stable sort of an appended row would put it too.
  const auto lIt = std::upper_bound(fItems.begin(), fItems.end(), pItem, [&](const auto& pLeft, const auto& pRight) {
    return CompareItems(pLeft, pRight, fSortColumn) < 0;
  });
  return int(lIt - fItems.begin());
}

// Returns the serial numbers in the order of pItems. Row numbers would be of no use to the caller,
// as the sort or the next insert shifts them; RowOfSerial finds the rows later.
std::vector<uint64_t> TQivBaseShellListModel::AddItems(std::vector<TQivShellListItem> pItems)
{
  std::vector<uint64_t> lSerials;
  if (pItems.empty())
    return lSerials;
  lSerials.reserve(pItems.size());
  for (TQivShellListItem& lItem : pItems) {
    // Numbered before the items are moved into fItems, because the moved-from items below hold
    // nothing reliable.
    lItem.Serial = ++fLastSerial;
    lSerials.push_back(lItem.Serial);
  }
  // Each single insert shifts the rows behind it and signals the views. From 17 items on, or into
  // an empty list, one announced block and one sort replace that; 16 items into a filled list are
  // still inserted one by one.
  if (fItems.empty() || pItems.size() > 16) {
    // Many at once: appended together, then one sort.
    const int lFirst = int(fItems.size());
    // Both ends of the range are included: three items after ten rows are announced as 10 to 12.
    beginInsertRows(QModelIndex(), lFirst, lFirst + int(pItems.size()) - 1);
    for (TQivShellListItem& lItem : pItems)
      fItems.push_back(std::move(lItem));
    endInsertRows();
    // Needed although DoSort does the same, since DoSort can return early, as for an unsorted list
    // or while HoldSort answers true.
    RowsMoved();
    if (IsSorted)
      DoSort();
    return lSerials;
  }
  for (TQivShellListItem& lItem : pItems) {
    // Looked up afresh for each item, because the one before it is already among the rows.
    const int lRow = InsertPosition(lItem);
    beginInsertRows(QModelIndex(), lRow, lRow);
    fItems.insert(fItems.begin() + lRow, std::move(lItem));
    endInsertRows();
    RowsMoved();
  }
  return lSerials;
}

// pRow counts only in an unsorted list, and a value outside the rows, such as -1, appends. In a
// sorted list the order decides. The row actually taken is returned, so callers must go by that.
int TQivBaseShellListModel::InsertItem(int pRow, TQivShellListItem pItem)
{
  pItem.Serial = ++fLastSerial;
  const int lRow = IsSorted ? InsertPosition(pItem) : (pRow >= 0 && pRow < Count() ? pRow : Count());
  beginInsertRows(QModelIndex(), lRow, lRow);
  fItems.insert(fItems.begin() + lRow, std::move(pItem));
  endInsertRows();
  RowsMoved();
  return lRow;
}

void TQivBaseShellListModel::RemoveRow(int pRow)
{
  if (pRow < 0 || pRow >= Count())
    return;
  beginRemoveRows(QModelIndex(), pRow, pRow);
  fItems.erase(fItems.begin() + pRow);
  endRemoveRows();
  RowsMoved();
}

// Empties the rows by a reset, which an already empty list spares the views. The serial counter
// goes on, so a number kept from before the clear finds no row instead of a new one.
void TQivBaseShellListModel::Clear()
{
  if (fItems.empty())
    return;
  beginResetModel();
  fItems.clear();
  endResetModel();
  RowsMoved();
}

// Gives a row a new name and item but leaves its serial number, so work that knows the row by that
// number still finds it. The row may move at the end, after which pRow can name another one.
void TQivBaseShellListModel::RenameRow(int pRow, const QByteArray& pNewName, const Ref<IItemIdList>& pNewItem,
                                       const QString& pCaption)
{
  if (pRow < 0 || pRow >= Count())
    return;
  TQivShellListItem& lItem = fItems[size_t(pRow)];
  lItem.NameBytes = pNewName;
  lItem.CustomCaption = pCaption;
  // The place is the same, but the map of names still holds the old name.
  RowsMoved();
  lItem.AbsoluteItemIdList = pNewItem;
  // The check state was looked up under the old path and has to be asked again under the new one.
  lItem.CheckStateKnown = false;
  // The name column keeps copies of the caption in Texts and Values. They are renewed only when
  // the name is shown and the row has a place for it; an unfilled row gets them with its data.
  const int lName = ColumnOf(TShellColumns::Name());
  if (lName >= 0 && lName < lItem.Texts.size()) {
    lItem.Texts[lName] = lItem.Caption();
    lItem.Values[lName] = lItem.Texts[lName];
  }
  Q_EMIT dataChanged(index(pRow, 0), index(pRow, columnCount() - 1));
  // Last, because the sort moves rows and lItem may then refer to a different one.
  if (IsSorted)
    DoSort();
}

// Changes only what is shown: the name, the item and the row's place stay as they are.
void TQivBaseShellListModel::SetCaption(int pRow, const QString& pCaption)
{
  if (pRow < 0 || pRow >= Count() || fItems[size_t(pRow)].CustomCaption == pCaption)
    return;
  fItems[size_t(pRow)].CustomCaption = pCaption;
  Q_EMIT dataChanged(index(pRow, 0), index(pRow, columnCount() - 1));
}

void TQivBaseShellListModel::SetColumnValue(int pRow, int pColumn, const QString& pText, const QVariant& pValue)
{
  if (pRow < 0 || pRow >= Count() || pColumn < 0 || pColumn >= int(fColumns.size()))
    return;
  TQivShellListItem& lItem = fItems[size_t(pRow)];
  // A row not filled yet has no places. Writing column 3 of an empty row first makes the places 0
  // to 3, so that the assignment below stays inside the lists.
  while (lItem.Texts.size() <= pColumn)
    lItem.Texts.push_back(QString());
  while (lItem.Values.size() <= pColumn)
    lItem.Values.push_back(QVariant());
  lItem.Texts[pColumn] = pText;
  lItem.Values[pColumn] = pValue;
  Q_EMIT dataChanged(index(pRow, pColumn), index(pRow, pColumn));
}

// Stores the two numbers without a change signal, since data() in this model shows neither of
// them.
void TQivBaseShellListModel::SetFileData(int pRow, int64_t pSize, int64_t pCount)
{
  if (pRow < 0 || pRow >= Count())
    return;
  fItems[size_t(pRow)].FileSize = pSize;
  fItems[size_t(pRow)].FileCount = pCount;
}

// A null image takes the thumbnail away, and data() then falls back to the icon of the row's icon
// number.
void TQivBaseShellListModel::SetThumbnail(int pRow, const QImage& pImage)
{
  if (pRow < 0 || pRow >= Count())
    return;
  fItems[size_t(pRow)].Thumbnail = pImage.isNull() ? QIcon() : QIcon(QPixmap::fromImage(pImage));
  Q_EMIT dataChanged(index(pRow, 0), index(pRow, 0), {Qt::DecorationRole});
}

// Takes over a record from ReadShellListItemData and marks the row as filled. The order inside
// matters: the hidden sort value is taken first, then the values are matched to the shown columns,
// then the caller's own values are put back.
void TQivBaseShellListModel::SetItemData(int pRow, TQivShellListItemData pData)
{
  if (pRow < 0 || pRow >= Count())
    return;
  TQivShellListItem& lItem = fItems[size_t(pRow)];
  // Compared before the field is overwritten. Folders and files sort apart, so a row that turns
  // out to be the other kind has to move.
  const bool lFolderChanged = lItem.IsFolder != pData.IsFolder;
  lItem.IsFolder = pData.IsFolder;
  lItem.StatSize = pData.StatSize;
  lItem.IsCompressed = pData.IsCompressed;
  lItem.IsEncrypted = pData.IsEncrypted;
  lItem.ImageIndex = pData.ImageIndex;
  // The first picture that arrives for an icon number serves every row with that number; later
  // ones are ignored until ClearIcons().
  if (pData.ImageIndex >= 0 && !pData.Icon.isNull() && !fIcons.contains(pData.ImageIndex)) {
    // Rows share the picture of their icon number.
    QIcon lIcon;
    lIcon.addPixmap(QPixmap::fromImage(pData.Icon));
    fIcons.insert(pData.ImageIndex, lIcon);
  }
  if (fSortByHidden) {
    // The hidden sort key's value, before the values go to the shown columns.
    const auto lAt = std::find(pData.Columns.begin(), pData.Columns.end(), fHiddenSortColumn.fShellColumn);
    const qsizetype lFrom = lAt - pData.Columns.begin();
    if (lAt != pData.Columns.end() && lFrom < pData.Values.size() && lFrom < pData.Texts.size()) {
      lItem.SortValue = pData.Values[lFrom];
      lItem.SortText = pData.Texts[lFrom];
      // Many rows filled in one turn of the event loop lead to one sort: the first sets the flag
      // and starts the timer, the others find it set. With the model as context, the timer's call
      // is dropped if the model goes first.
      if (IsSorted && !std::exchange(fHiddenSortPending, true))
        QTimer::singleShot(0, this, [this] {
          // Cleared before the sort, so that values arriving afterwards can queue the next one.
          // The sort key is tested again because it may have changed since the timer was started.
          fHiddenSortPending = false;
          if (fSortByHidden && IsSorted)
            DoSort();
        });
    }
  }
  // From here on, position i in pData means fColumns[i], which the loop below relies on.
  RemapToColumns(pData);
  // the values of custom columns are the caller's: a fill keeps them
  for (size_t i = 0; i < fColumns.size(); ++i)
    if (TShellColumns::IsCustomColumnId(fColumns[i].fShellColumn) && qsizetype(i) < pData.Texts.size() &&
        qsizetype(i) < pData.Values.size() && qsizetype(i) < lItem.Texts.size() && qsizetype(i) < lItem.Values.size()) {
      pData.Texts[qsizetype(i)] = lItem.Texts[qsizetype(i)];
      pData.Values[qsizetype(i)] = lItem.Values[qsizetype(i)];
    }
  lItem.Values = std::move(pData.Values);
  lItem.Texts = std::move(pData.Texts);
  lItem.Initialized = true;
  Q_EMIT dataChanged(index(pRow, 0), index(pRow, columnCount() - 1));
  // Comes last, since pRow and lItem no longer name this row once the rows have been sorted.
  if (lFolderChanged && IsSorted)
    DoSort();
}

void TQivBaseShellListModel::RemapToColumns(TQivShellListItemData& pData) const
{
  // A record without keys is taken as being in the order of the shown columns already, which is
  // how SetItemImage builds it.
  if (pData.Columns.empty())
    return;
  // Most records match and are left alone. One read with the hidden sort key appended by
  // FillColumns has one entry more, so it goes through the matching below, which drops that entry.
  bool lSame = pData.Columns.size() == fColumns.size();
  for (size_t i = 0; lSame && i < fColumns.size(); ++i)
    lSame = pData.Columns[i] == fColumns[i].fShellColumn;
  if (lSame)
    return;
  // The columns changed while the work item ran: each value goes to its key's column.
  QVector<QVariant> lValues(qsizetype(fColumns.size()));
  QStringList lTexts;
  for (size_t i = 0; i < fColumns.size(); ++i) {
    // Example: a record read for Name, Size, Date with a, 5, d becomes a, d once Size has been
    // hidden. A column shown only since then finds no key and gets an empty value and text.
    const auto lAt = std::find(pData.Columns.begin(), pData.Columns.end(), fColumns[i].fShellColumn);
    const qsizetype lFrom = lAt - pData.Columns.begin();
    const bool lHave = lAt != pData.Columns.end() && lFrom < pData.Values.size() && lFrom < pData.Texts.size();
    if (lHave)
      lValues[qsizetype(i)] = pData.Values[lFrom];
    lTexts.push_back(lHave ? pData.Texts[lFrom] : QString());
  }
  pData.Values = std::move(lValues);
  pData.Texts = std::move(lTexts);
}

void TQivBaseShellListModel::InsertColumn(int pPosition, const TColumnInfo& pColumn)
{
  // A model without columns already reports one to the views (see columnCount), so the first real
  // column replaces that one by a reset instead of being inserted beside it.
  if (fColumns.empty()) {
    SetColumns({pColumn});
    return;
  }
  // Positions outside the range are moved to the nearest end; the column count itself is allowed
  // and appends.
  pPosition = std::clamp(pPosition, 0, int(fColumns.size()));
  beginInsertColumns(QModelIndex(), pPosition, pPosition);
  fColumns.insert(fColumns.begin() + pPosition, pColumn);
  // Only rows filled for the old columns get a place; the others are filled whole later.
  const qsizetype lOldCount = qsizetype(fColumns.size()) - 1;
  for (TQivShellListItem& lItem : fItems) {
    // With three columns before, a row holding three values gets a fourth place, while a row
    // holding none stays empty. Values and Texts are tested apart, as SetColumnValue may have
    // given a row fewer places.
    if (lItem.Values.size() == lOldCount)
      lItem.Values.insert(pPosition, QVariant());
    if (lItem.Texts.size() == lOldCount)
      lItem.Texts.insert(pPosition, QString());
  }
  // The sort column is a position and has to follow its column: sorted by 2, an insert at 1 makes
  // it 3.
  if (fSortColumn >= pPosition)
    ++fSortColumn;
  endInsertColumns();
}

void TQivBaseShellListModel::RemoveColumn(int pPosition)
{
  // The last column cannot be removed, so the set does not become empty this way.
  if (pPosition < 0 || pPosition >= int(fColumns.size()) || fColumns.size() == 1)
    return;
  beginRemoveColumns(QModelIndex(), pPosition, pPosition);
  // Taken before the erase: only rows that had a place for each old column lose one.
  const qsizetype lOldCount = qsizetype(fColumns.size());
  fColumns.erase(fColumns.begin() + pPosition);
  for (TQivShellListItem& lItem : fItems) {
    if (lItem.Values.size() == lOldCount)
      lItem.Values.removeAt(pPosition);
    if (lItem.Texts.size() == lOldCount)
      lItem.Texts.removeAt(pPosition);
  }
  endRemoveColumns();
  // Placed after endRemoveColumns(), since DoSort sends layout signals of its own that must not
  // fall inside an announced removal.
  if (fSortColumn == pPosition) {
    // the sort column went: by name, in the same direction
    fSortColumn = std::max(0, ColumnOf(TShellColumns::Name()));
    if (IsSorted)
      DoSort();
  } else if (fSortColumn > pPosition)
    --fSortColumn;
}

// Switches the rows between the selection list's states and marks of their own. Disabled and
// unused rows keep their state, while checked and grayed ones go back to unchecked.
void TQivBaseShellListModel::SetUsesSelectionList(bool pValue)
{
  if (std::exchange(fUseSelectionList, pValue) == pValue)
    return;
  // the states read from the selection list are no marks of the rows' own, and back
  for (TQivShellListItem& lItem : fItems)
    if (lItem.CheckState == ssChecked || lItem.CheckState == ssGrayed)
      lItem.CheckState = ssUnChecked;
  // Makes GetItemSelectionState ask the selection list again instead of trusting a state from the
  // time before the switch.
  for (TQivShellListItem& lItem : fItems)
    lItem.CheckStateKnown = false;
  if (fShowCheckBoxes && !fItems.empty())
    Q_EMIT dataChanged(index(0, 0), index(Count() - 1, 0), {Qt::CheckStateRole});
}

// Sets the row's own state. While a selection list is in use, the field is only a copy of the
// list's answer and gives way as soon as CheckStateKnown is false.
void TQivBaseShellListModel::SetItemCheckState(int pRow, TQivSelectionState pState)
{
  if (pRow < 0 || pRow >= Count())
    return;
  fItems[size_t(pRow)].CheckState = pState;
  Q_EMIT dataChanged(index(pRow, 0), index(pRow, 0), {Qt::CheckStateRole});
}

void TQivBaseShellListModel::SetCut(int pRow, bool pCut)
{
  if (pRow < 0 || pRow >= Count() || fItems[size_t(pRow)].IsParentFolderItem || fItems[size_t(pRow)].Cut == pCut)
    return;
  fItems[size_t(pRow)].Cut = pCut;
  Q_EMIT dataChanged(index(pRow, 0), index(pRow, columnCount() - 1), {Qt::ForegroundRole});
}

// Marks the row for another fill. Its old values stay and remain visible until SetItemData
// replaces them, so a refresh does not blank the row; no signal is sent.
void TQivBaseShellListModel::ResetItemData(int pRow)
{
  if (pRow >= 0 && pRow < Count()) {
    fItems[size_t(pRow)].Initialized = false;
    fItems[size_t(pRow)].CheckStateKnown = false;
  }
}

void TQivBaseShellListModel::SetKindColors(bool pCompressed, bool pEncrypted, bool pGhostHidden)
{
  if (fColorCompressed == pCompressed && fColorEncrypted == pEncrypted && fGhostHidden == pGhostHidden)
    return;
  fColorCompressed = pCompressed;
  fColorEncrypted = pEncrypted;
  fGhostHidden = pGhostHidden;
  // An empty model has no last row, and the range would be built from invalid indexes.
  if (Count() > 0)
    Q_EMIT dataChanged(index(0, 0), index(Count() - 1, columnCount() - 1), {Qt::ForegroundRole});
}

// clWindowText stands for no colour of the row's own: data() then goes on to the colour of the
// row's kind or the list's text colour.
void TQivBaseShellListModel::SetItemTextStyle(int pRow, TColor pColor, TFontStyles pStyle)
{
  if (pRow < 0 || pRow >= Count())
    return;
  TQivShellListItem& lItem = fItems[size_t(pRow)];
  lItem.TextColor = pColor;
  lItem.TextStyle = pStyle;
  Q_EMIT dataChanged(index(pRow, 0), index(pRow, columnCount() - 1), {Qt::ForegroundRole, Qt::FontRole});
}

void TQivBaseShellListModel::SetItemThumbnailIndex(int pRow, int pIndex)
{
  if (pRow >= 0 && pRow < Count())
    fItems[size_t(pRow)].ThumbnailIndex = pIndex;
}

// With -1 the rows count as having no thumbnail slot, so ThumbnailWanted accepts each of them
// again.
void TQivBaseShellListModel::ClearThumbnailIndexes()
{
  for (TQivShellListItem& lItem : fItems)
    lItem.ThumbnailIndex = -1;
}

void TQivBaseShellListModel::SetShowCheckBoxes(bool pValue)
{
  if (fShowCheckBoxes == pValue)
    return;
  fShowCheckBoxes = pValue;
  if (!fItems.empty())
    Q_EMIT dataChanged(index(0, 0), index(Count() - 1, 0), {Qt::CheckStateRole, TQivSelectionStateRole});
}

// Keeps only the pointer. With nullptr the rows show their own CheckState; the empty path passed
// on below makes every row forget the state it had looked up.
void TQivBaseShellListModel::SetSelectionList(TQivSelectionList* pSelectionList)
{
  fSelectionList = pSelectionList;
  RefreshCheckBoxes(QString());
}

// Gives the state a row's check box shows: disabled for a row outside the list and for the parent
// folder row, the row's own mark without a selection list, and otherwise the list's answer for the
// row's path.
TQivSelectionState TQivBaseShellListModel::GetItemSelectionState(int pRow) const
{
  if (pRow < 0 || pRow >= Count())
    return ssDisabled;
  const TQivShellListItem& lItem = fItems[size_t(pRow)];
  if (lItem.IsParentFolderItem)
    return ssDisabled;
  if (!fSelectionList || !fUseSelectionList)
    return lItem.CheckState;
  if (!lItem.CheckStateKnown) {
    // Asked when the row is drawn: at most the visible rows read their status here.
    auto& lMutable = const_cast<TQivShellListItem&>(lItem);
    // CheckState doubles as the cache of the answer, which is why a const method writes it.
    // RefreshCheckBoxes, RenameRow and ResetItemData withdraw it by clearing CheckStateKnown.
    lMutable.CheckState = fSelectionList->IsPathSelected(lItem.Path());
    lMutable.CheckStateKnown = true;
  }
  return lItem.CheckState;
}

// Makes rows ask for their state again after a change at pPath; an empty path means all rows. Only
// the flag is cleared here, and the lookup happens when a row's state is next wanted.
void TQivBaseShellListModel::RefreshCheckBoxes(const QString& pPath)
{
  if (fItems.empty())
    return;
  for (size_t i = 0; i < fItems.size(); ++i) {
    TQivShellListItem& lItem = fItems[i];
    // Nothing is cached for this row, so the building and comparing of its path can be spared.
    if (!lItem.CheckStateKnown)
      continue;
    // A change at a folder changes the rows below it; one at a row's path that row.
    const QString lPath = lItem.Path();
    // A change at "/a/b" concerns the rows "/a/b", "/a/b/c" and "/a", whose mark may turn gray.
    // The added slash keeps "/a/bc" out.
    if (pPath.isEmpty() || lPath == pPath || lPath.startsWith(pPath + QLatin1Char('/')) ||
        pPath.startsWith(lPath + QLatin1Char('/')))
      lItem.CheckStateKnown = false;
  }
  if (fShowCheckBoxes)
    Q_EMIT dataChanged(index(0, 0), index(Count() - 1, 0), {Qt::CheckStateRole, TQivSelectionStateRole});
}

// Orders two rows: the parent folder row, then folders before files, then the column's values,
// then the caption and finally the bytes of the name. CustomCompare replaces all of this but the
// first step.
int TQivBaseShellListModel::CompareItems(const TQivShellListItem& pLeft, const TQivShellListItem& pRight,
                                         int pColumn) const
{
  // Returned before the direction is applied, so the parent folder row stays on top in descending
  // order too.
  if (pLeft.IsParentFolderItem != pRight.IsParentFolderItem)
    return pLeft.IsParentFolderItem ? -1 : 1;
  int lResult = 0;
  if (CustomCompare)
    lResult = CustomCompare(pLeft, pRight, pColumn);
  else if (pLeft.IsFolder != pRight.IsFolder)
    lResult = pLeft.IsFolder ? -1 : 1;
  else {
    const bool lByHidden = pColumn == cHiddenSortColumn;
    // A position without a column also counts as the name. No value is compared for the name,
    // since the caption comparison below does that work.
    const bool lByName = !lByHidden && (pColumn < 0 || pColumn >= int(fColumns.size()) ||
                                        fColumns[size_t(pColumn)].fShellColumn == TShellColumns::Name());
    if (lByHidden) {
      // The element type is compared by its displayed text, here and for a shown column alike;
      // other keys compare by value.
      lResult = fHiddenSortColumn.fShellColumn == TShellColumns::ElementType()
                    ? CompareTextLogical(pLeft.SortText, pRight.SortText)
                    : CompareValues(pLeft.SortValue, pRight.SortValue);
    } else if (!lByName) {
      // A row not filled yet has no value at this position. CompareValues puts a missing value
      // before any other, so such rows come first in ascending order.
      const QVariant lLeft = pColumn < pLeft.Values.size() ? pLeft.Values[pColumn] : QVariant();
      const QVariant lRight = pColumn < pRight.Values.size() ? pRight.Values[pColumn] : QVariant();
      if (fColumns[size_t(pColumn)].fShellColumn == TShellColumns::ElementType())
        lResult = CompareTextLogical(pColumn < pLeft.Texts.size() ? pLeft.Texts[pColumn] : QString(),
                                     pColumn < pRight.Texts.size() ? pRight.Texts[pColumn] : QString());
      else
        lResult = CompareValues(lLeft, lRight);
    }
    if (lResult == 0)
      lResult = CompareTextLogical(pLeft.Caption(), pRight.Caption());
    // Captions can be equal for different names. The bytes decide then, which keeps the order the
    // same from one sort to the next.
    if (lResult == 0)
      lResult = pLeft.NameBytes < pRight.NameBytes ? -1 : (pRight.NameBytes < pLeft.NameBytes ? 1 : 0);
  }
  // Runs before the direction is applied, so a handler thinks in ascending order whatever the user
  // chose.
  if (OnCompare)
    OnCompare(pLeft, pRight, pColumn, lResult);
  // Turns the whole result around, the division into folders and files included: descending order
  // lists files before folders.
  return fSortOrder == Qt::DescendingOrder ? -lResult : lResult;
}

void TQivBaseShellListModel::SortItems()
{
  const int lColumn = fSortByHidden ? cHiddenSortColumn : fSortColumn;
  // Stable, so rows that compare equal keep their present order. The handlers CustomCompare and
  // OnCompare have to answer consistently, because the algorithm needs a strict weak ordering.
  std::stable_sort(fItems.begin(), fItems.end(), [&](const TQivShellListItem& pLeft, const TQivShellListItem& pRight) {
    return CompareItems(pLeft, pRight, lColumn) < 0;
  });
}

// Sorts by a key that need not be a shown column. Rows have no value for a new key at first and so
// fall back to the caption; as fills bring the values, SetItemData queues the next sort.
void TQivBaseShellListModel::SortByHiddenColumn(const TColumnInfo& pColumn, Qt::SortOrder pOrder)
{
  if (!fSortByHidden || !(fHiddenSortColumn.fShellColumn == pColumn.fShellColumn)) {
    // Another key: the values of the one before mean nothing for it.
    for (TQivShellListItem& lItem : fItems) {
      lItem.SortValue = QVariant();
      lItem.SortText.clear();
    }
  }
  fSortByHidden = true;
  fHiddenSortColumn = pColumn;
  fSortOrder = pOrder;
  IsSorted = true;
  DoSort();
}

// Lists the columns a fill has to read. A hidden sort key goes to the end, so the shown columns
// keep their positions; one that is shown anyway is not read twice.
std::vector<TColumnInfo> TQivBaseShellListModel::FillColumns() const
{
  std::vector<TColumnInfo> lColumns = fColumns;
  if (fSortByHidden && ColumnOf(fHiddenSortColumn.fShellColumn) < 0)
    lColumns.push_back(fHiddenSortColumn);
  return lColumns;
}

// Sorts the rows and carries the views' selection and current row along. It does nothing, and
// sends no signals, for an unsorted list, for fewer than two rows and while HoldSort answers true.
void TQivBaseShellListModel::DoSort()
{
  // An unsorted list keeps its rows in the order they came.
  if (!IsSorted || fItems.size() < 2 || (HoldSort && HoldSort()))
    return;
  Q_EMIT Sort(ssBeforeSort);
  // Has to come before the persistent indexes are read: a selection model answers this signal by
  // storing its ranges as persistent indexes, and those must be in the list too.
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Persistent indexes follow their rows: rows are told apart by their serial numbers.
  const QModelIndexList lOld = persistentIndexList();
  // Read before the sort, while the old row numbers still fit the rows.
  std::vector<uint64_t> lSerials;
  lSerials.reserve(size_t(lOld.size()));
  for (const QModelIndex& lIndex : lOld)
    lSerials.push_back(fItems[size_t(lIndex.row())].Serial);
  SortItems();
  RowsMoved();
  if (!lOld.isEmpty()) {
    QModelIndexList lNew;
    lNew.reserve(lOld.size());
    for (qsizetype i = 0; i < lOld.size(); ++i) {
      // Example: the index of row 4 belongs to serial 17, and after the sort that row stands at 0,
      // so (4, c) becomes (0, c). A serial that is not found gives an invalid index.
      const int lRow = RowOfSerial(lSerials[size_t(i)]);
      lNew.push_back(lRow < 0 ? QModelIndex() : index(lRow, lOld[i].column()));
    }
    // Has to be done before layoutChanged, since the views use their persistent indexes as soon as
    // that signal arrives.
    changePersistentIndexList(lOld, lNew);
  }
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  Q_EMIT Sort(ssAfterSort);
}

// An icon number whose picture has not arrived yet gives a null icon.
QIcon TQivBaseShellListModel::IconOf(int pImageIndex) const
{
  return fIcons.value(pImageIndex);
}

// The pictures come back as rows are filled again, because SetItemData is what stores them.
void TQivBaseShellListModel::ClearIcons()
{
  fIcons.clear();
}

// Turns away invalid indexes, those of another model and positions beyond the present rows or
// columns. data(), setData() and flags() index fItems only after this test.
bool TQivBaseShellListModel::IsRowIndex(const QModelIndex& pIndex) const
{
  return pIndex.isValid() && pIndex.model() == this && !pIndex.parent().isValid() && pIndex.row() >= 0 &&
         pIndex.row() < Count() && pIndex.column() >= 0 && pIndex.column() < columnCount();
}

QModelIndex TQivBaseShellListModel::index(int pRow, int pColumn, const QModelIndex& pParent) const
{
  if (pParent.isValid() || pRow < 0 || pRow >= Count() || pColumn < 0 || pColumn >= columnCount())
    return QModelIndex();
  return createIndex(pRow, pColumn);
}

// The list is flat: no row has a parent, and rowCount and columnCount give 0 below a valid index.
QModelIndex TQivBaseShellListModel::parent(const QModelIndex& /*pChild*/) const
{
  return QModelIndex();
}

int TQivBaseShellListModel::rowCount(const QModelIndex& pParent) const
{
  return pParent.isValid() ? 0 : Count();
}

// Stays at one or more: a model without columns shows a single one, which data(), flags() and
// headerData() treat as the name.
int TQivBaseShellListModel::columnCount(const QModelIndex& pParent) const
{
  return pParent.isValid() ? 0 : std::max(1, int(fColumns.size()));
}

QVariant TQivBaseShellListModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!IsRowIndex(pIndex))
    return QVariant();
  const TQivShellListItem& lItem = fItems[size_t(pIndex.row())];
  const int lColumn = pIndex.column();
  const bool lNameColumn = fColumns.empty() || fColumns[size_t(lColumn)].fShellColumn == TShellColumns::Name();
  switch (pRole) {
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole:
    if (lNameColumn)
      return lItem.Caption();
    return lItem.IsParentFolderItem || lColumn >= lItem.Texts.size() ? QString() : lItem.Texts[lColumn];
  case Qt::EditRole:
    // The editor holds the entry's own name, whatever the caption shows (a file list may
    // show full paths).
    if (!lNameColumn || lItem.IsParentFolderItem)
      return QVariant();
    // An entry without an item has only its caption to offer for editing.
    return lItem.AbsoluteItemIdList ? lItem.AbsoluteItemIdList->Name() : lItem.Caption();
  case Qt::ToolTipRole: return lNameColumn && !lItem.IsParentFolderItem ? QVariant(lItem.Path()) : QVariant();
  case Qt::DecorationRole:
    // The picture goes with the first column, whatever that column shows.
    if (lColumn != 0)
      return QVariant();
    if (lItem.IsParentFolderItem) {
      // No picture, but the room of one: the rows keep one height.
      static const QIcon lBlank = [] {
        QPixmap lPixmap(16, 16);
        lPixmap.fill(Qt::transparent);
        return QIcon(lPixmap);
      }();
      return lBlank;
    }
    // A thumbnail of the row's own comes before the picture shared by its icon number.
    if (!lItem.Thumbnail.isNull())
      return lItem.Thumbnail;
    return IconOf(lItem.ImageIndex);
  case Qt::CheckStateRole: {
    if (lColumn != 0 || !fShowCheckBoxes || lItem.IsParentFolderItem)
      return QVariant();
    const TQivSelectionState lState = GetItemSelectionState(pIndex.row());
    // Qt knows three states, so disabled and unused rows show as unchecked here;
    // TQivSelectionStateRole gives the exact state to whoever draws it.
    return lState == ssChecked ? Qt::Checked : (lState == ssGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  }
  case TQivSelectionStateRole:
    if (lColumn != 0 || !fShowCheckBoxes)
      return QVariant();
    return int(GetItemSelectionState(pIndex.row()));
  case Qt::ForegroundRole: {
    // A row on the clipboard as cut is ghosted, and so is a hidden one when asked; else a
    // colour of the row's own, the colour of its kind, or the list's text colour.
    if (lItem.Cut || (fGhostHidden && !lItem.IsParentFolderItem && lItem.NameBytes.startsWith('.')))
      return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    if (lItem.TextColor != clWindowText) {
      const QPalette lPalette = QGuiApplication::palette();
      return ReadableTextColor(lPalette.color(QPalette::Base), ResolvedColor(lItem.TextColor, lPalette), lPalette);
    }
    if (const QColor lKind =
            ShellItemKindColor(fColorEncrypted, lItem.IsEncrypted, fColorCompressed, lItem.IsCompressed);
        lKind.isValid())
      return lKind;
    return QVariant();
  }
  case Qt::FontRole: {
    if (lItem.TextStyle.IsEmpty())
      return QVariant();
    // Only the four style attributes are set. Qt's delegate resolves this font against that of the
    // view, which thereby keeps its family and size.
    QFont lFont;
    lFont.setBold(lItem.TextStyle.Contains(fsBold));
    lFont.setItalic(lItem.TextStyle.Contains(fsItalic));
    lFont.setUnderline(lItem.TextStyle.Contains(fsUnderline));
    lFont.setStrikeOut(lItem.TextStyle.Contains(fsStrikeOut));
    return lFont;
  }
  case Qt::TextAlignmentRole:
    return fColumns.empty() || fColumns[size_t(lColumn)].fAlignment != taRightJustify
               ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
               : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
  case NameBytesRole: return lItem.NameBytes;
  case StatSizeRole: return qlonglong(lItem.StatSize);
  case PathRole: return lItem.Path();
  case IsParentFolderRole: return lItem.IsParentFolderItem;
  case SortValueRole: return lColumn < lItem.Values.size() ? lItem.Values[lColumn] : QVariant();
  default: return QVariant();
  }
}

// Takes the two changes that a user makes in the views: a click on a check box and a name typed
// into the editor. The parent folder row accepts neither.
bool TQivBaseShellListModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
  if (!IsRowIndex(pIndex))
    return false;
  TQivShellListItem& lItem = fItems[size_t(pIndex.row())];
  if (lItem.IsParentFolderItem)
    return false;
  if (pRole == Qt::CheckStateRole && pIndex.column() == 0 && fShowCheckBoxes &&
      (flags(pIndex) & Qt::ItemIsUserCheckable)) {
    // Anything but unchecked counts as a wish to check, the partly checked state included.
    const bool lChecked = pValue.toInt() != Qt::Unchecked;
    const QString lPath = lItem.Path();
    if (fSelectionList && fUseSelectionList) {
      if (lChecked)
        fSelectionList->AddPathToSelection(lPath);
      else
        fSelectionList->RemovePathFromSelection(lPath);
      // The change can alter the marks of rows above and below this path as well, so more than the
      // clicked row has to ask again.
      RefreshCheckBoxes(lPath);
    } else {
      lItem.CheckState = TQivSelectionList::BoolToSelectionState(lChecked);
      Q_EMIT dataChanged(pIndex, pIndex, {Qt::CheckStateRole, TQivSelectionStateRole});
    }
    // The state is read anew rather than passed on as wished, because the selection list has the
    // last word on it.
    Q_EMIT CheckStateChanged(pIndex.row(), lPath, GetItemSelectionState(pIndex.row()));
    return true;
  }
  if (pRole == Qt::EditRole && OnRename && !ReadOnly && (flags(pIndex) & Qt::ItemIsEditable)) {
    // The result true means only that the name was handed on. Whether the rename worked is settled
    // by the handler, which opens the editor again after a refusal.
    OnRename(pIndex.row(), pValue.toString());
    return true;
  }
  return false;
}

QVariant TQivBaseShellListModel::headerData(int pSection, Qt::Orientation pOrientation, int pRole) const
{
  if (pOrientation != Qt::Horizontal || pSection < 0 || pSection >= columnCount())
    return QVariant();
  if (fColumns.empty())
    return pRole == Qt::DisplayRole ? QVariant(ResStr("Name")) : QVariant();
  const TColumnInfo& lColumn = fColumns[size_t(pSection)];
  if (pRole == Qt::DisplayRole)
    return lColumn.fTitle;
  if (pRole == Qt::TextAlignmentRole)
    return lColumn.fAlignment == taRightJustify ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                : int(Qt::AlignLeft | Qt::AlignVCenter);
  return QVariant();
}

// Tells the views what a row allows. The parent folder row can be selected but not dragged,
// renamed or checked.
Qt::ItemFlags TQivBaseShellListModel::flags(const QModelIndex& pIndex) const
{
  if (!IsRowIndex(pIndex))
    return Qt::NoItemFlags;
  Qt::ItemFlags lFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  const TQivShellListItem& lItem = fItems[size_t(pIndex.row())];
  if (lItem.IsParentFolderItem)
    return lFlags;
  lFlags |= Qt::ItemIsDragEnabled;
  const bool lNameColumn = fColumns.empty() || fColumns[size_t(pIndex.column())].fShellColumn == TShellColumns::Name();
  // Without an OnRename handler nobody would carry out the rename, so no editor is offered either.
  if (lNameColumn && !ReadOnly && OnRename)
    lFlags |= Qt::ItemIsEditable;
  // Disabled and unused rows have a fixed check box, but only while the marks are the rows' own;
  // with a selection list in use, the field just repeats that list's answer.
  const bool lOwnStateFixed =
      (!fSelectionList || !fUseSelectionList) && (lItem.CheckState == ssDisabled || lItem.CheckState == ssUnused);
  if (pIndex.column() == 0 && fShowCheckBoxes && !lOwnStateFixed)
    lFlags |= Qt::ItemIsUserCheckable;
  return lFlags;
}

// Called by the view for a click on a header, or by code. Choosing a shown column ends a sort by
// hidden key and makes an unsorted list a sorted one.
void TQivBaseShellListModel::sort(int pColumn, Qt::SortOrder pOrder)
{
  if (pColumn < 0 || pColumn >= columnCount())
    return;
  fSortByHidden = false;
  fSortColumn = pColumn;
  fSortOrder = pOrder;
  IsSorted = true;
  DoSort();
}

// ---- TQivBaseShellListView -----------------------------------------------------------------

QStyleOptionViewItem TQivBaseShellListView::CellStyleOption(const QStyleOptionViewItem& pOption,
                                                            const QModelIndex& pIndex) const
{
  return fDelegate->StyleOption(pOption, pIndex);
}

TQivBaseShellListView::TQivBaseShellListView(QWidget* pParent)
    : TQivBaseShellListView(std::make_unique<TQivBaseShellListModel>(), pParent)
{
}

// Takes over the model, which must not have a parent yet. release() gives up the pointer's hold,
// and the model belongs to Qt's object tree once setParent has run.
TQivBaseShellListView::TQivBaseShellListView(std::unique_ptr<TQivBaseShellListModel> pModel, QWidget* pParent)
    : QTreeView(pParent)
    , fModel(pModel.release())
    , fCancellationToken(TCancellationToken::Construct())
    , fHistory(CreateShellHistory())
{
  Q_ASSERT(fModel && !fModel->QObject::parent());
  fModel->setParent(this);
  setModel(fModel);
  setRootIsDecorated(false);
  // All rows have one height, so the tree view measures a single row instead of each one.
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  setAllColumnsShowFocus(true);
  setAutoScroll(false); // the list scrolls at its edges itself (dragMoveEvent)
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(false); // the row under a drag is highlighted by PaintDropHighlight
  header()->setSectionsMovable(true);
  ConnectColumnHeader();
  // Made before the overlay can exist, since ApplyIconView hands this same delegate to it.
  fDelegate = new TQivShellListDelegate(this);
  setItemDelegate(fDelegate);
  fThumbnailRequestTimer.setSingleShot(true);
  // Interval 0 fires once the events at hand are done, so wishes voiced during one pass of
  // painting end up in one batch.
  fThumbnailRequestTimer.setInterval(0);
  connect(&fThumbnailRequestTimer, &QTimer::timeout, this, &TQivBaseShellListView::FlushThumbnailRequests);
  ApplyImageLists();
  fChangeTimer.setSingleShot(true);
  // The default delay for selection notifications; with an interval of 0, selectionChanged reports
  // at once.
  fChangeTimer.setInterval(200);
  connect(&fChangeTimer, &QTimer::timeout, this, &TQivBaseShellListView::NotifySelection);
  // A name committed in an editor of either view arrives here through the model's setData.
  // RenameItem answers true for an unchanged name as well, so only a refused or failed rename
  // reopens the editor.
  fModel->OnRename = [this](int pRow, const QString& pNewName) {
    // A refused name: the editor opens again on the row, so that the user can correct it.
    if (!RenameItem(pRow, pNewName))
      QTimer::singleShot(cReopenEditorDelayMs, this, &TQivBaseShellListView::EditSelected);
  };
}

TQivBaseShellListView::~TQivBaseShellListView()
{
  // Leaves the link while this object's members still exist. SetShellLink also closes an update
  // that is still open on the link's selection list.
  SetShellLink(nullptr);
  // Tells work still holding this token that its result is no longer wanted.
  fCancellationToken->Cancel();
}

QString TQivBaseShellListView::Version() const
{
  return QString::fromLatin1(metaObject()->className()) + QStringLiteral(" V12.3.0.931");
}

void TQivBaseShellListView::SetEmptyText(const QString& pValue)
{
  if (fEmptyText == pValue)
    return;
  fEmptyText = pValue;
  viewport()->update();
}

bool TQivBaseShellListView::IsItemSelected(int pIndex) const
{
  if (pIndex < 0 || pIndex >= fModel->Count())
    return false;
  return selectionModel()->isRowSelected(pIndex, QModelIndex());
}

int TQivBaseShellListView::FindCaption(int pStartIndex, const QString& pValue, bool pPartial, bool pInclusive,
                                       bool pWrap) const
{
  // An inclusive search from 3 gives the reference 2 and begins at row 3; an exclusive one begins
  // at row 4. A start below 0 is raised to -1, which begins at row 0.
  const int lReference = std::max(-1, pInclusive ? pStartIndex - 1 : pStartIndex);
  const auto lMatches = [&](int pRow) {
    const QString lCaption = fModel->Item(pRow).Caption();
    // A partial match means the beginning of the caption, not any place inside it; both kinds
    // ignore case.
    return pPartial ? lCaption.startsWith(pValue, Qt::CaseInsensitive)
                    : lCaption.compare(pValue, Qt::CaseInsensitive) == 0;
  };
  for (int i = lReference + 1; i < fModel->Count(); ++i)
    if (lMatches(i))
      return i;
  if (pWrap)
    for (int i = 0; i < lReference && i < fModel->Count(); ++i)
      if (lMatches(i))
        return i;
  return -1;
}

void TQivBaseShellListView::EditSelected()
{
  // The current row when it is selected, else the first selected one (a selection made by
  // names leaves the current row where it was).
  QModelIndex lRow = currentIndex();
  if (!lRow.isValid() || !IsItemSelected(lRow.row())) {
    // selectedRows() promises no order, so the topmost row has to be picked out by its number.
    const QModelIndexList lSelected = selectionModel()->selectedRows();
    lRow = lSelected.isEmpty() ? QModelIndex()
                               : *std::min_element(lSelected.begin(), lSelected.end(),
                                                   [](const QModelIndex& pLeft, const QModelIndex& pRight) {
                                                     return pLeft.row() < pRight.row();
                                                   });
    if (lRow.isValid())
      selectionModel()->setCurrentIndex(lRow, QItemSelectionModel::NoUpdate);
  }
  if (lRow.isValid())
    edit(fModel->index(lRow.row(), 0));
}

void TQivBaseShellListView::SetFileNameFormat(TQivFileNameFormat pValue)
{
  if (std::exchange(fFileNameFormat, pValue) != pValue)
    FullRefresh();
}

void TQivBaseShellListView::SetShowShellNames(bool pValue)
{
  if (std::exchange(fShowShellNames, pValue) != pValue)
    FullRefresh();
}

// Renames the entry on disk and then tells the row, the selection list and the operation's
// listeners, in that order. It returns true also when the name did not change, and false for a row
// that cannot be renamed or a failed rename.
bool TQivBaseShellListView::RenameItem(int pRow, const QString& pTypedName)
{
  if (pRow < 0 || pRow >= fModel->Count() || fModel->Item(pRow).IsParentFolderItem ||
      !fModel->Item(pRow).AbsoluteItemIdList)
    return false;
  const TQivShellListItem& lItem = fModel->Item(pRow);
  const QString lOldName = lItem.AbsoluteItemIdList->Name();
  // A list that hides extensions keeps the old one when the typed name has none (an empty
  // name stays empty and is refused).
  const QString lNewName =
      pTypedName.isEmpty() ? pTypedName : TShellControlHelper::PrepareForRename(lOldName, pTypedName, fFileNameFormat);
  if (lNewName == lOldName)
    return true;
  // Caption and path are copied now, because the row may move when RowRenamed sorts, and lItem
  // would then refer to another row.
  const QString lCaption = lItem.Caption();
  const QString lOldPath = lItem.Path();
  Ref<IItemIdList> lRenamed;
  try {
    // A copy: the row keeps its own item until the rename is done.
    lRenamed = TQivItemIdList::FromBytes(EncodeFileName(lOldPath), true);
    lRenamed->Rename(lNewName, 0, true);
  } catch (const EOSError& lError) {
    // The signal goes out even when message boxes are switched off, so a caller still learns of
    // the failure.
    Q_EMIT RenameFailed(lCaption, lNewName, lError.Message());
    if (ShowErrorMessages)
      QMessageBox::warning(this, ResStr("Rename"), lError.Message());
    return false;
  }
  const QString lNewPath = lRenamed->Path();
  // Reached only after the disk accepted the new name, so the row does not show a name that was
  // refused.
  RowRenamed(pRow, lOldPath, lRenamed);
  // The selection list goes by paths; untold, it would keep a mark for the old path and know
  // nothing of the new one.
  if (TQivSelectionList* lSelection = fModel->SelectionList())
    lSelection->PathWasRenamed(lOldPath, lNewPath);
  DoOperation(TQivShellOperations{sopRename}, {lOldPath}, lNewPath);
  return true;
}

void TQivBaseShellListView::RowRenamed(int pRow, const QString& /*pOldPath*/, const Ref<IItemIdList>& pNewItem)
{
  fModel->RenameRow(pRow, EncodeFileName(pNewItem->Name()), pNewItem);
}

// Does only the part common to all lists: it stops running work and forgets the thumbnails.
// Reading the rows again is not done here.
void TQivBaseShellListView::FullRefresh()
{
  // Cancelled before it is replaced, as the old token is the one that running work holds; work
  // begun later gets the new one.
  fCancellationToken->Cancel();
  fCancellationToken = TCancellationToken::Construct();
  ClearThumbnails();
}

void TQivBaseShellListView::paintEvent(QPaintEvent* pEvent)
{
  PaintBackground(this);
  QTreeView::paintEvent(pEvent);
  // While the overlay shows the rows, it paints the highlight itself.
  if (RowsView() == this)
    PaintDropHighlight();
  if (fModel->Count() == 0 && !fEmptyText.isEmpty())
    PaintEmptyText();
  Q_EMIT Painted();
}

QRect TQivBaseShellListView::EmptyTextRect() const
{
  // One line, centred across the rows' area and moving with it, 10 pixels below the header.
  const QSize lText = fontMetrics().size(Qt::TextSingleLine, fEmptyText);
  // In a viewport 400 wide, a text 100 wide begins at (400 - 100) / 2 = 150; scrolled 30 to the
  // right, it begins at 120.
  const int lLeft = (viewport()->width() - lText.width()) / 2 - horizontalScrollBar()->value();
  return QRect(QPoint(lLeft, 10), lText);
}

void TQivBaseShellListView::PaintEmptyText()
{
  QPainter lPainter(viewport());
  lPainter.setPen(palette().color(QPalette::Text));
  lPainter.drawText(EmptyTextRect(), Qt::AlignCenter | Qt::TextSingleLine | Qt::TextDontClip, fEmptyText);
}

// Asks both views, because either one may hold the open editor.
bool TQivBaseShellListView::IsEditing() const
{
  return state() == QAbstractItemView::EditingState || (fIconView && fIconView->IsEditing());
}

// Gives the view whose viewport shows the rows: the overlay for the other styles once it exists,
// else the list itself. Positions, rectangles and repaints must go through it, as points in one
// viewport mean nothing in the other.
QAbstractItemView* TQivBaseShellListView::RowsView() const
{
  if (fIconView && fViewStyle != vsReport)
    return fIconView;
  return const_cast<TQivBaseShellListView*>(this);
}

void TQivBaseShellListView::keyPressEvent(QKeyEvent* pEvent)
{
  // QTreeView's handler would work with the report's layout, which is not what the user sees, so
  // an event from the overlay goes back to QListView. The mouse handlers below do the same.
  if (fForwardingFromIconView)
    fLeftToIconView = true;
  else
    QTreeView::keyPressEvent(pEvent);
}

void TQivBaseShellListView::keyReleaseEvent(QKeyEvent* pEvent)
{
  constexpr Qt::KeyboardModifiers cAllThree = Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier;
  if (pEvent->key() == Qt::Key_E && (pEvent->modifiers() & cAllThree) == cAllThree && !IsEditing()) {
    // The test of the crash-report path: the exception reaches the reporter as one that
    // nobody handled (Qt lets no exception leave an event handler).
    try {
      throw ENavloraError(QStringLiteral("Test exception"));
    } catch (const ENavloraError&) {
      // current_exception() has something to give only while the handler is running, so the report
      // has to be made inside it.
      TExceptionLogUtils::ReportUnhandledException(std::current_exception(),
                                                   QString::fromLatin1(metaObject()->className()));
    }
    pEvent->accept();
    return;
  }
  if (fForwardingFromIconView)
    fLeftToIconView = true;
  else
    QTreeView::keyReleaseEvent(pEvent);
}

void TQivBaseShellListView::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
  if (fForwardingFromIconView)
    fLeftToIconView = true;
  else
    QTreeView::mouseDoubleClickEvent(pEvent);
}

QString TQivBaseShellListView::ToolTipText(int pRow)
{
  if (pRow < 0 || pRow >= fModel->Count())
    return QString();
  const TQivShellListItem& lItem = fModel->Item(pRow);
  if (TipIsPath(lItem))
    return lItem.Path();
  QString lTip;
  // The root is a mount point like any other: its tip would ask a possibly slow device.
  if (lItem.AbsoluteItemIdList && lItem.Path() != QLatin1String("/")) {
    try {
      lTip = TNavlora(lItem.AbsoluteItemIdList).GetInfoTip(false);
    } catch (const Exception&) {
      lTip.clear(); // an entry that went meanwhile has no tip
    }
  }
  const QString lExtra = ExtraToolTip(pRow);
  if (!lTip.isEmpty() && !lExtra.isEmpty())
    lTip += QLatin1String("\r\n") + lExtra; // the line break of the tip's own lines
  return lTip;
}

// Returns true in each case, which keeps Qt from showing a tip of its own from the model's
// ToolTipRole. Without a text, a tip still showing is taken down.
bool TQivBaseShellListView::ShowRowTip(QAbstractItemView* pView, QHelpEvent* pEvent)
{
  const QModelIndex lIndex = pView->indexAt(pEvent->pos());
  const QString lTip = lIndex.isValid() ? ToolTipText(lIndex.row()) : QString();
  if (lTip.isEmpty()) {
    QToolTip::hideText();
    pEvent->ignore();
    return true;
  }
  // With the cell's rectangle given, Qt hides the tip as soon as the mouse leaves that cell.
  QToolTip::showText(pEvent->globalPos(), lTip, pView->viewport(), pView->visualRect(lIndex));
  return true;
}

bool TQivBaseShellListView::viewportEvent(QEvent* pEvent)
{
  if (pEvent->type() == QEvent::ToolTip)
    return ShowRowTip(this, static_cast<QHelpEvent*>(pEvent));
  return QTreeView::viewportEvent(pEvent);
}

void TQivBaseShellListView::mousePressEvent(QMouseEvent* pEvent)
{
  // The mouse's back and forward buttons, without modifier keys, move in the history.
  const bool lHistoryButton = pEvent->button() == Qt::BackButton || pEvent->button() == Qt::ForwardButton;
  // When the history has nowhere to go, MoveInHistoryByButton answers false and the press goes on
  // as an ordinary one.
  if (lHistoryButton && pEvent->modifiers() == Qt::NoModifier &&
      MoveInHistoryByButton(pEvent->button() == Qt::BackButton ? -1 : 1)) {
    pEvent->accept();
    return;
  }
  // Only a right press on a row, with dragging allowed, may turn into a drag. Any other press
  // clears the mark, and a menu then opens without waiting for the release.
  fRightPress = pEvent->button() == Qt::RightButton && fOleDragDrop &&
                RowsView()->indexAt(pEvent->position().toPoint()).isValid();
  fRightPressAt = pEvent->position().toPoint();
  fMenuDeferred = false;
  if (fForwardingFromIconView)
    fLeftToIconView = true;
  else
    QTreeView::mousePressEvent(pEvent);
}

void TQivBaseShellListView::mouseMoveEvent(QMouseEvent* pEvent)
{
  // The distance adds both directions: with a start distance of 10, a move of 6 across and 4 down
  // is just enough.
  if (fRightPress && (pEvent->buttons() & Qt::RightButton) &&
      (pEvent->position().toPoint() - fRightPressAt).manhattanLength() >= QApplication::startDragDistance()) {
    // A drag with the right button: its drop asks what to do, and the menu is not shown.
    fRightPress = false;
    fMenuDeferred = false;
    pEvent->accept();
    BeginOleDrag(Qt::RightButton);
    return;
  }
  if (fForwardingFromIconView)
    fLeftToIconView = true;
  else
    QTreeView::mouseMoveEvent(pEvent);
}

void TQivBaseShellListView::mouseReleaseEvent(QMouseEvent* pEvent)
{
  // Both marks are taken back before the view handles the release, and the menu opens after it, so
  // the view is done with the press by then. A menu is due only if contextMenuEvent put one off
  // and no drag began.
  const bool lMenuDue =
      pEvent->button() == Qt::RightButton && std::exchange(fRightPress, false) && std::exchange(fMenuDeferred, false);
  if (fForwardingFromIconView)
    fLeftToIconView = true;
  else
    QTreeView::mouseReleaseEvent(pEvent);
  if (lMenuDue) {
    // This second event is not put off again: fRightPress is false by now, so contextMenuEvent
    // goes on to show a menu.
    QContextMenuEvent lMenu(QContextMenuEvent::Mouse, pEvent->position().toPoint(), pEvent->globalPosition().toPoint(),
                            pEvent->modifiers());
    contextMenuEvent(&lMenu);
  }
}

// Opens the editor in whichever view shows the rows. Both calls are qualified or wrapped so that
// they reach Qt's own edit() and do not come back here.
bool TQivBaseShellListView::EditInRowsView(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent)
{
  // edit() also answers true for an editor that is already open. Its text must not be selected
  // anew, or the user would lose the cursor's place.
  const bool lWasOpen = pIndex.isValid() && RowsView()->indexWidget(pIndex) != nullptr;
  const bool lHandled =
      RowsView() != this ? fIconView->OpenEditor(pIndex, pTrigger, pEvent) : QTreeView::edit(pIndex, pTrigger, pEvent);
  // A new editor: the view selected its whole text.
  if (lHandled && !lWasOpen && pIndex.isValid())
    SelectEditNamePart(pIndex);
  return lHandled;
}

void TQivBaseShellListView::SelectEditNamePart(const QModelIndex& pIndex)
{
  // Another kind of editor, or a row that is not selected, keeps the selection that the view made.
  auto* lEditor = qobject_cast<QLineEdit*>(RowsView()->indexWidget(pIndex));
  if (!lEditor || !IsItemSelected(pIndex.row()))
    return;
  // The name before its last ".", unless that dot starts it (".profile" stays whole).
  TQIVEdit::SelectAllExceptExtension(lEditor);
}

void TQivBaseShellListView::commitData(QWidget* pEditor)
{
  // The counterpart of the overlay's test: whatever the overlay did not open belongs to the
  // report, which covers the time before an overlay exists too.
  if (!fIconView || !fIconView->IsOwnEditor(pEditor))
    QTreeView::commitData(pEditor);
}

void TQivBaseShellListView::closeEditor(QWidget* pEditor, QAbstractItemDelegate::EndEditHint pHint)
{
  if (!fIconView || !fIconView->IsOwnEditor(pEditor))
    QTreeView::closeEditor(pEditor, pHint);
}

void TQivBaseShellListView::contextMenuEvent(QContextMenuEvent* pEvent)
{
  // The menu of a right press on a row waits for the release: the press may begin a drag.
  if (pEvent->reason() == QContextMenuEvent::Mouse && fRightPress &&
      (QGuiApplication::mouseButtons() & Qt::RightButton)) {
    fMenuDeferred = true;
    pEvent->accept();
    return;
  }
  QList<int> lRows;
  QAbstractItemView* const lView = RowsView();
  // The keyboard's menu is for the current row, the mouse's for the row under it. Without such a
  // row lRows stays empty even if rows are selected, and the background's menu is meant.
  const QModelIndex lAt =
      pEvent->reason() == QContextMenuEvent::Keyboard ? currentIndex() : lView->indexAt(pEvent->pos());
  if (lAt.isValid())
    for (const QModelIndex& lIndex : selectionModel()->selectedRows())
      lRows.push_back(lIndex.row());
  QPoint lPos = pEvent->globalPos();
  // A menu from the keyboard opens at the lower left corner of the current row, or near the
  // viewport's corner when there is none.
  if (pEvent->reason() == QContextMenuEvent::Keyboard)
    lPos = lView->viewport()->mapToGlobal(lAt.isValid() ? lView->visualRect(lAt).bottomLeft() : QPoint(1, 1));
  // Tried in turn: the shell menu for rows, the background menu for an empty place, the handler,
  // and last Qt's default. The handler gets an empty list of rows when ShowBackgroundMenu
  // declined.
  if (!lRows.isEmpty() && fContextMenu)
    ShowContextMenu(lPos);
  else if (lRows.isEmpty() && ShowBackgroundMenu(lPos))
    return;
  else if (OnItemContextMenu)
    OnItemContextMenu(lPos, lRows);
  else
    QTreeView::contextMenuEvent(pEvent);
}

QString TQivBaseShellListView::ShowContextMenu(const QPoint& /*pGlobalPos*/)
{
  return QString();
}

// The answer false lets contextMenuEvent go on to OnItemContextMenu; a descendant that shows a
// menu answers true.
bool TQivBaseShellListView::ShowBackgroundMenu(const QPoint& /*pGlobalPos*/)
{
  return false;
}

void TQivBaseShellListView::SelectAll()
{
  selectAll();
  setFocus();
}

void TQivBaseShellListView::DoOperation(TQivShellOperations pOperations, const QStringList& pFiles,
                                        const QString& pDestination)
{
  if (pOperations.Contains(sopDrag)) {
    // The drag is over whatever came of it, so its button is forgotten before the early return
    // below.
    fDragButton = 0;
    if (pFiles.isEmpty())
      return; // a drag that ended without an effect did nothing to report
  }
  // Files gone from a folder leave the other controls of the link with stale rows and nodes;
  // a rename is the selection list's business (RenameItem tells it).
  if (fShellLink && !pFiles.isEmpty() && !pOperations.Contains(sopRename) &&
      (pOperations.Contains(sopMove) || pOperations.Contains(sopDelete) || pOperations.Contains(sopRemove)))
    fShellLink->Refresh(this, rfSmart, nullptr);
  if (OnOperation)
    OnOperation(this, pOperations, pFiles, pDestination);
}

bool TQivBaseShellListView::DoShellNotification(TNotificationEvent pEvent, const QString& pPath1, const QString& pPath2)
{
  if (!OnShellNotification)
    return false;
  // An event with a single path gives the handler a null item for the other.
  const auto lItemOf = [](const QString& pPath) {
    return pPath.isEmpty() ? Ref<IItemIdList>() : TQivItemIdList::Parse(pPath);
  };
  bool lHandled = false;
  OnShellNotification(this, pEvent, lItemOf(pPath1), lItemOf(pPath2), lHandled);
  return lHandled;
}

void TQivBaseShellListView::selectionChanged(const QItemSelection& pSelected, const QItemSelection& pDeselected)
{
  QTreeView::selectionChanged(pSelected, pDeselected);
  // Check marks follow the selection even while fIgnoreChanges holds back the notification.
  AutoCheckSelection(pSelected, pDeselected);
  if (fIgnoreChanges)
    return;
  if (fChangeTimer.interval() >= 1) {
    // A burst of changes gives one notification, ChangeDelay after its first change.
    if (!fChangeTimer.isActive())
      fChangeTimer.start();
  } else
    NotifySelection();
}

void TQivBaseShellListView::NotifySelection()
{
  // This method is also called without the timer; one still running would then report the same
  // change a second time.
  fChangeTimer.stop();
  Ref<IItemIdList> lItem;
  const QModelIndexList lRows = selectionModel()->selectedRows();
  // Several selected rows are reported by one item. With none selected lItem stays null, and the
  // link is told that no file is selected.
  if (!lRows.isEmpty())
    lItem = fModel->Item(lRows.front().row()).AbsoluteItemIdList;
  Q_EMIT SelectionChanged(lItem);
  NotifyLinkOfSelection(lItem);
}

// ---- drag and drop ----------------------------------------------------------------------------

namespace {

// The middle button's key-state bit (MK_MBUTTON).
constexpr int cMiddleButtonKeyState = 0x10;

} // namespace

void TQivBaseShellListView::SetOleDragDrop(bool pValue)
{
  fOleDragDrop = pValue;
  setDragEnabled(pValue);
  setAcceptDrops(pValue);
  // An overlay that exists has to be told as well; one made later takes these settings over in
  // ApplyIconView.
  if (fIconView) {
    fIconView->setDragEnabled(pValue);
    fIconView->viewport()->setAcceptDrops(pValue);
  }
}

void TQivBaseShellListView::BeginOleDrag(Qt::MouseButton pButton)
{
  // Kept as the button's key-state bit: 1 for the left button and for any other not named here.
  // DoOperation sets 0 once the drag is over.
  fDragButton = pButton == Qt::RightButton ? MK_RBUTTON : (pButton == Qt::MiddleButton ? cMiddleButtonKeyState : 1);
}

// Runs a whole drag and reports it through DoOperation. The result false means that the list was
// destroyed during the drag, so the caller must not touch it any more.
bool TQivBaseShellListView::RunDrag(std::unique_ptr<QMimeData> pData, int pAllowed, Qt::MouseButton pButton)
{
  // Read now, because pData is moved into the drag below.
  const QStringList lNames = TDragData::ReadMimeData(*pData).Paths;
  // The qualified call runs just this class's part, which notes the button.
  TQivBaseShellListView::BeginOleDrag(pButton);
  // A drag runs an event loop, in which the list may be deleted. Only this guarded pointer may be
  // asked afterwards, before any member is used.
  QPointer<TQivBaseShellListView> lSelf(this);
  const int lEffect = TShellDrop::RunDrag(this, std::move(pData), pAllowed);
  if (!lSelf)
    return false;
  // Without an effect the file list is empty, which DoOperation takes as a drag with nothing to
  // report.
  DoOperation(TShellDrop::DragOperationsOf(lEffect), lEffect == DROPEFFECT_NONE ? QStringList() : lNames, QString());
  return true;
}

int TQivBaseShellListView::KeyStateOf(const QDropEvent* pEvent)
{
  return TViewDragDrop::KeyStateOf(pEvent->modifiers(), pEvent->buttons());
}

// Reads the drag's data once, at the first event that brings any, and then serves each move from
// the copy. The reference holds until DragLeave() clears it; with nullptr the copy is returned as
// it stands.
const TDragData::TDroppedFiles& TQivBaseShellListView::DroppedData(const QDropEvent* pEvent)
{
  if (!fHasDroppedData && pEvent && pEvent->mimeData()) {
    fDroppedData = TDragData::ReadMimeData(*pEvent->mimeData());
    fHasDroppedData = true;
  }
  return fDroppedData;
}

QStringList TQivBaseShellListView::GetDroppedFiles()
{
  return fHasDroppedData && !fDroppedData.Foreign ? fDroppedData.Paths : QStringList();
}

void TQivBaseShellListView::SetDropTargetItem(int pRow, bool pHighlight)
{
  // A persistent index follows its row when the list is sorted or rows arrive during the drag. Any
  // row outside the list, such as -1, gives an invalid index and clears the target.
  const QPersistentModelIndex lItem(pRow >= 0 && pRow < fModel->Count() ? fModel->index(pRow, 0) : QModelIndex());
  const bool lHighlight = pHighlight && lItem.isValid();
  // Moves within one row come often and change nothing, so they cause no repaint.
  if (lItem == fDropItem && lHighlight == fDropItemHighlighted)
    return;
  fDropItem = lItem;
  fDropItemHighlighted = lHighlight;
  RowsView()->viewport()->update();
}

void TQivBaseShellListView::PaintDropHighlight()
{
  if (!IsDropItemHighlighted())
    return;
  QAbstractItemView* const lView = RowsView();
  const QModelIndex lFirst = fModel->index(fDropItem.row(), 0);
  QRect lRect = lView->visualRect(lFirst);
  // The report's row spans its shown columns; an icon shows the first column only.
  if (lView == this)
    for (int lColumn = 1; lColumn < fModel->columnCount(); ++lColumn)
      if (!isColumnHidden(lColumn))
        lRect = lRect.united(visualRect(fModel->index(fDropItem.row(), lColumn)));
  if (!lRect.isValid())
    return;
  // A tint and a frame of the selection colour: unlike the selection itself, the row's
  // texts stay readable, and a selected row under the drag still shows as the target.
  QPainter lPainter(lView->viewport());
  QColor lColour = palette().color(QPalette::Active, QPalette::Highlight);
  // The pen is made while the colour is still opaque; the alpha of 64 out of 255, set next, gives
  // only the brush a tint of about a quarter.
  lPainter.setPen(QPen(lColour, 2));
  lColour.setAlpha(64);
  lPainter.setBrush(lColour);
  // A pen 2 wide is centred on the rectangle's edge, so moving each side in by 1 keeps the whole
  // frame inside the row.
  lPainter.drawRect(lRect.adjusted(1, 1, -1, -1));
}

void TQivBaseShellListView::ReselectDroppedFiles()
{
  if (fDroppedFiles.isEmpty())
    return;
  // Taken out at once, so a drop is reselected a single time and later refreshes leave the user's
  // selection alone.
  const QStringList lNames = std::exchange(fDroppedFiles, QStringList());
  const int lCount = fModel->Count();
  QItemSelection lSelection;
  const auto lSelectRow = [&](int pRow) {
    lSelection.select(fModel->index(pRow, 0), fModel->index(pRow, fModel->columnCount() - 1));
  };
  if (lNames.size() == lCount) {
    for (int lRow = 0; lRow < lCount; ++lRow)
      lSelectRow(lRow);
  } else if (int64_t(lNames.size()) * lCount <= cMaxReselectComparisons) {
    // The search costs names times rows, so beyond cMaxReselectComparisons nothing is selected.
    // The product is formed in 64 bits: 100000 names and as many rows already exceed 32.
    QStringList lLeft;
    for (const QString& lName : lNames)
      lLeft.append(QFileInfo(lName).fileName());
    for (int lRow = 0; lRow < lCount && !lLeft.isEmpty(); ++lRow) {
      if (fModel->Item(lRow).IsParentFolderItem)
        continue;
      const QString lRowName = QFileInfo(fModel->Item(lRow).Path()).fileName();
      for (qsizetype i = 0; i < lLeft.size(); ++i)
        if (lLeft[i].compare(lRowName, Qt::CaseInsensitive) == 0) {
          lSelectRow(lRow);
          // Each name selects one row and leaves the list, which shortens the later searches and
          // ends the outer loop once every name is found.
          lLeft.removeAt(i);
          break;
        }
    }
  }
  // One call for all rows gives one change of the selection. When no row matched, the present
  // selection stays.
  if (!lSelection.isEmpty())
    selectionModel()->select(lSelection, QItemSelectionModel::ClearAndSelect);
}

void TQivBaseShellListView::dragEnterEvent(QDragEnterEvent* pEvent)
{
  // Nothing of an earlier drag stays, even when its leave never came.
  DragLeave();
  // A new drag ends the wait for the rows of the drop before it.
  fDroppedFiles.clear();
  // Started on entering, so the list does not scroll at its edge before a full interval has
  // passed.
  fLastAutoScroll.start();
  const TDragData::TDroppedFiles& lFiles = DroppedData(pEvent);
  if (fModel->ReadOnly || !fOleDragDrop || lFiles.Foreign || lFiles.Paths.isEmpty()) {
    pEvent->ignore();
    return;
  }
  // Taken here; each move decides where and how it may drop.
  pEvent->acceptProposedAction();
}

void TQivBaseShellListView::dragMoveEvent(QDragMoveEvent* pEvent)
{
  if (fModel->ReadOnly || !fOleDragDrop) {
    pEvent->ignore();
    return;
  }
  // Limits the scrolling to one step per interval, however fast the moves arrive.
  if (!fLastAutoScroll.isValid() || fLastAutoScroll.elapsed() >= cAutoScrollIntervalMs) {
    fLastAutoScroll.start();
    if (AutoScrollAtEdges(RowsView(), pEvent->position().toPoint())) {
      // In a margin the drag only scrolls; the drop state stays as it was.
      fDropButton = KeyStateOf(pEvent);
      return;
    }
  }
  DragOver(pEvent);
  // Noted after DragOver, which therefore still sees the value of the move before.
  fDropButton = KeyStateOf(pEvent);
}

// The base list accepts no drop anywhere; a descendant decides by row and data.
void TQivBaseShellListView::DragOver(QDragMoveEvent* pEvent)
{
  pEvent->ignore();
}

void TQivBaseShellListView::dragLeaveEvent(QDragLeaveEvent* pEvent)
{
  DragLeave();
  pEvent->accept();
}

// Forgets the target row and the cached data, so that the next drag reads its own. It serves as
// the cleanup after a drop and before a new drag too.
void TQivBaseShellListView::DragLeave()
{
  SetDropTargetItem(-1);
  fHasDroppedData = false;
  fDroppedData = {};
  fDropButton = 0;
}

void TQivBaseShellListView::dropEvent(QDropEvent* pEvent)
{
  if (fModel->ReadOnly || !fOleDragDrop)
    pEvent->ignore();
  else
    Drop(pEvent);
  // The dropped files are selected once their rows arrive (ReselectDroppedFiles).
  if (pEvent->isAccepted())
    fDroppedFiles = GetDroppedFiles();
  // Has to come last: it clears the data that Drop and GetDroppedFiles read.
  DragLeave();
}

void TQivBaseShellListView::Drop(QDropEvent* pEvent)
{
  // Tells the drag's source that nothing was copied or moved, so that it leaves its files alone.
  pEvent->setDropAction(Qt::IgnoreAction);
  pEvent->ignore();
}

// ---- images and drawing -------------------------------------------------------------------

namespace {

TQivImageListSize SystemSizeOf(TQivIconSize pSize)
{
  switch (pSize) {
  case TQivIconSize::Small: return si_Small;
  case TQivIconSize::Large: return si_Large;
  case TQivIconSize::ExtraLarge: return si_ExtraLarge;
  case TQivIconSize::Jumbo: return si_Jumbo;
  }
  return si_Large;
}

// 96 is the density at ratio 1, so 1.25 gives 120 and 1.5 gives 144; rounding evens out ratios
// that are not exact.
int PixelsPerInch(qreal pDevicePixelRatio)
{
  return int(std::lround(96 * pDevicePixelRatio));
}

} // namespace

// Rebuilds the icon sources for the present size and pixel ratio. It must run after a change of
// either, or of the thumbnail mode, and it ends by laying out the overlay anew.
void TQivBaseShellListView::ApplyImageLists()
{
  // The icon source at the screen's pixel ratio: small for the report, IconSize for icons.
  fDevicePixelRatio = devicePixelRatioF();
  fSmallImages = TQivSystemImageList::CreateScaled(si_Small, PixelsPerInch(fDevicePixelRatio));
  // Thumbnail mode draws no large icons, so the source is left out; its users test the pointer
  // first.
  fLargeImages = fThumbnails
                     ? nullptr
                     : TQivSystemImageList::CreateScaled(SystemSizeOf(fIconSize), PixelsPerInch(fDevicePixelRatio));
  // Both caches go by icon number alone, without size or ratio, so pictures of the old size would
  // be served if they stayed.
  fLargeIcons.clear();
  fPlaceholders.clear();
  ApplyIconView();
}

void TQivBaseShellListView::ChangeScale()
{
  // Comes first, as it records the new pixel ratio that the later steps and icons are measured by.
  ApplyImageLists();
  fModel->ClearIcons();
  if (fThumbnails)
    ApplyThumbnailList();
  if (Checkboxes())
    ApplyStateImages();
}

bool TQivBaseShellListView::event(QEvent* pEvent)
{
  const bool lResult = QTreeView::event(pEvent);
  // Compared with the ratio the images were made for, so moving to a screen of the same ratio
  // rebuilds nothing.
  if (pEvent->type() == QEvent::ScreenChangeInternal && devicePixelRatioF() != fDevicePixelRatio)
    ChangeScale();
  return lResult;
}

void TQivBaseShellListView::resizeEvent(QResizeEvent* pEvent)
{
  QTreeView::resizeEvent(pEvent);
  // The overlay is no part of the list's layout and has to be given its size by hand.
  if (fIconView)
    fIconView->setGeometry(rect());
  if (fAutoSizeColumn >= 0)
    fAutoSizeTimer.start(); // the auto-size column takes the new width 100 ms later
}

void TQivBaseShellListView::SetViewStyle(TViewStyle pValue)
{
  if (fViewStyle == pValue)
    return;
  // Set before thumbnail mode is left, because leaving it lays out the overlay and reads the
  // style. Thumbnails exist only in the icon style.
  fViewStyle = pValue;
  if (pValue != vsIcon)
    LeaveThumbnailMode();
  ApplyIconView();
}

QSize TQivBaseShellListView::IconViewIconSize() const
{
  if (fThumbnails)
    return fThumbnailImages.Size();
  if (fViewStyle != vsIcon || !fLargeImages)
    return QSize(NominalPixels(si_Small), NominalPixels(si_Small));
  // The source measures in screen pixels, the view in logical units: 64 pixels at ratio 2 make an
  // edge of 32.
  const int lEdge = int(std::lround(fLargeImages->Width() / fDevicePixelRatio));
  return QSize(lEdge, lEdge);
}

// Brings the overlay in line with the style and all settings that shape it. It is made at the
// first need and only hidden for the report, so it can be called after any change.
void TQivBaseShellListView::ApplyIconView()
{
  if (fViewStyle == vsReport) {
    if (fIconView) {
      fIconView->hide();
      // The list takes the keys itself again, as the hidden overlay could not.
      setFocusProxy(nullptr);
      setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    return;
  }
  if (!fIconView) {
    // The other styles over the report's own rows, selection and delegate.
    fIconView = new TQivShellIconView(this);
    fIconView->setObjectName(QStringLiteral("IconView"));
    fIconView->setAccessibleName(accessibleName());
    fIconView->setModel(fModel);
    // After setModel(), which gives the view a selection model of its own; in the other order the
    // shared one would be replaced. Sharing it keeps the selection across styles.
    fIconView->setSelectionModel(selectionModel());
    fIconView->setItemDelegate(fDelegate);
    fIconView->setSelectionMode(selectionMode());
    fIconView->setEditTriggers(editTriggers());
    // Spares the view measuring each item: the first one's size serves for all.
    fIconView->setUniformItemSizes(true);
    fIconView->setResizeMode(QListView::Adjust);
    fIconView->setWordWrap(true);
  }
  // The report's own scroll bars stay under the other styles.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  const bool lIcons = fViewStyle == vsIcon;
  fIconView->setViewMode(lIcons ? QListView::IconMode : QListView::ListMode);
  fIconView->setFlow(fViewStyle == vsList ? QListView::TopToBottom : QListView::LeftToRight);
  fIconView->setWrapping(fViewStyle != vsReport);
  fIconView->setMovement(QListView::Static);
  // A static grid takes no drags of its own (setMovement); the list's drags and drops run.
  fIconView->setDragEnabled(dragEnabled());
  fIconView->viewport()->setAcceptDrops(acceptDrops());
  fIconView->setIconSize(IconViewIconSize());
  const QSize lIcon = IconViewIconSize();
  // The spacing counts from the icon's edges; the text goes below it.
  QSize lGrid;
  // With a spacing of 20 and an icon of 48, a cell is 68 wide and high. A negative spacing leaves
  // the grid unset, as the list style does without a width of its own.
  if (lIcons && fIconSpacing >= 0)
    lGrid = QSize(fIconSpacing + lIcon.width(), fIconSpacing + lIcon.height());
  else if (fViewStyle == vsList && fDefaultColumnWidth >= 0)
    lGrid = QSize(fDefaultColumnWidth, fIconView->ListRowHeight());
  // An unset size turns the grid off, and QListView places the items by their own sizes.
  fIconView->setGridSize(lGrid);
  fIconView->setSpacing(lIcons && fIconSpacing < 0 ? 6 : 0);
  fIconView->setGeometry(rect());
  fIconView->show();
  fIconView->raise();
  // Focus given to the list goes to the overlay, whose key events come back to the list's handlers
  // through Forward.
  setFocusProxy(fIconView);
  fIconView->doItemsLayout();
}

void TQivBaseShellListView::SetIconSize(TQivIconSize pValue)
{
  fIconSize = pValue;
  ApplyImageLists();
}

// Judged by the height of the pictures in use, not by fIconSize: two sizes that come out equally
// high at this pixel ratio are both reported as shown.
bool TQivBaseShellListView::ShowExtraLargeIcons() const
{
  return fViewStyle == vsIcon && !fThumbnails && fLargeImages &&
         fLargeImages->Height() ==
             TQivSystemImageList::CreateScaled(si_ExtraLarge, PixelsPerInch(fDevicePixelRatio))->Height();
}

bool TQivBaseShellListView::ShowJumboIcons() const
{
  return fViewStyle == vsIcon && !fThumbnails && fLargeImages &&
         fLargeImages->Height() ==
             TQivSystemImageList::CreateScaled(si_Jumbo, PixelsPerInch(fDevicePixelRatio))->Height();
}

// Only true has an effect; to leave the size, another one has to be set.
void TQivBaseShellListView::SetShowExtraLargeIcons(bool pValue)
{
  if (!pValue)
    return;
  LeaveThumbnailMode();
  // Assigned directly, because SetIconSize ends by laying out the overlay for the new style
  // anyway.
  fViewStyle = vsIcon;
  SetIconSize(TQivIconSize::ExtraLarge);
}

void TQivBaseShellListView::SetShowJumboIcons(bool pValue)
{
  if (!pValue)
    return;
  LeaveThumbnailMode();
  fViewStyle = vsIcon;
  SetIconSize(TQivIconSize::Jumbo);
}

// A negative value means no spacing of its own, and ApplyIconView then uses its default.
void TQivBaseShellListView::SetIconSpacing(int pValue)
{
  fIconSpacing = pValue;
  ApplyIconView();
}

void TQivBaseShellListView::SetDefaultColumnWidth(int pValue)
{
  // -1 means no width of its own, and anything lower is raised to it.
  fDefaultColumnWidth = std::max(pValue, -1);
  ApplyIconView();
}

void TQivBaseShellListView::SetThumbnails(bool pValue)
{
  if (fThumbnails == pValue)
    return;
  if (pValue) {
    fViewStyle = vsIcon;
    // Set before the list is applied, since IconViewIconSize takes the thumbnail size only when
    // this flag is on.
    fThumbnails = true;
    ApplyThumbnailList();
  } else {
    LeaveThumbnailMode();
    ApplyImageLists();
  }
}

void TQivBaseShellListView::LeaveThumbnailMode()
{
  if (!fThumbnails)
    return;
  // Cleared first, because ApplyImageLists makes the large icons only while the flag is off.
  fThumbnails = false;
  ClearThumbnails();
  ApplyImageLists();
}

// Pictures, the rows' slot numbers and open wishes go together: a number left in a row would point
// into the emptied list, and the row would not ask again.
void TQivBaseShellListView::ClearThumbnails()
{
  fThumbnailImages.Clear();
  fModel->ClearThumbnailIndexes();
  fWantedThumbnails.clear();
}

void TQivBaseShellListView::ForgetThumbnail(int pRow)
{
  if (!fThumbnails || pRow < 0 || pRow >= fModel->Count())
    return;
  // With -1 the row asks for a new thumbnail when it is painted next. The old slot stays in the
  // list until ClearThumbnails().
  fModel->SetItemThumbnailIndex(pRow, -1);
  const QModelIndex lIndex = fModel->index(pRow, 0);
  if (fIconView)
    fIconView->update(lIndex);
}

void TQivBaseShellListView::ApplyThumbnailList()
{
  // SetThumbnailBitmap sets this flag while it stores a picture. A handler that changes a
  // thumbnail setting during that time must not empty the list under it.
  if (fIsUpdatingThumbnails)
    return;
  // The rows ask for their thumbnails again when they are painted next.
  fLargeImages.reset();
  fThumbnailImages.SetDevicePixelRatio(devicePixelRatioF());
  ClearThumbnails();
  fPlaceholders.clear();
  ApplyIconView();
  // The overlay exists by now: thumbnail mode goes with the icon style, for which ApplyIconView
  // creates it.
  fIconView->viewport()->update();
}

void TQivBaseShellListView::SetThumbnailWidth(int pValue)
{
  fThumbnailImages.SetSize(pValue, fThumbnailImages.Height());
  if (fThumbnails)
    ApplyThumbnailList();
}

void TQivBaseShellListView::SetThumbnailHeight(int pValue)
{
  fThumbnailImages.SetSize(fThumbnailImages.Width(), pValue);
  if (fThumbnails)
    ApplyThumbnailList();
}

// The border is painted into each stored picture, so a new colour means that all of them have to
// be made again.
void TQivBaseShellListView::SetThumbnailBorderColor(TColor pValue)
{
  fThumbnailBorderColor = pValue;
  if (fThumbnails)
    ApplyThumbnailList();
}

void TQivBaseShellListView::SetCustomIcons(bool pValue)
{
  if (fCustomIcons == pValue)
    return;
  fCustomIcons = pValue;
  viewport()->update();
  if (fIconView)
    fIconView->viewport()->update();
}

// Notes a row that needs a thumbnail. It goes by name and not by row number, because rows can move
// before the wishes are handled. Rows with a slot and names already noted are passed over.
void TQivBaseShellListView::ThumbnailWanted(int pRow)
{
  const TQivShellListItem& lItem = fModel->Item(pRow);
  if (lItem.IsParentFolderItem || lItem.ThumbnailIndex >= 0 || fWantedThumbnails.contains(lItem.NameBytes))
    return;
  fWantedThumbnails.push_back(lItem.NameBytes);
  fThumbnailRequestTimer.start();
}

void TQivBaseShellListView::FlushThumbnailRequests()
{
  std::vector<TThumbnailRequest> lRequests;
  // The collected names are taken out in one step, so a wish that comes in meanwhile starts a new
  // batch.
  for (const QByteArray& lName : std::exchange(fWantedThumbnails, {})) {
    const int lRow = fModel->RowOfName(lName);
    // Tested again, since the mode may have ended, the row may have gone or it may have received a
    // slot since the wish.
    if (!fThumbnails || lRow < 0 || fModel->Item(lRow).ThumbnailIndex >= 0)
      continue;
    // The slot is reserved before the picture exists. The row's number is then no longer negative,
    // which keeps it from asking a second time while the work runs.
    const int lIndex = fThumbnailImages.Add();
    fModel->SetItemThumbnailIndex(lRow, lIndex);
    lRequests.push_back({lRow, lIndex, lName});
  }
  // The top rows first.
  std::sort(lRequests.begin(), lRequests.end(), [](const auto& a, const auto& b) { return a.Row < b.Row; });
  if (!lRequests.empty())
    RequestThumbnails(lRequests);
}

void TQivBaseShellListView::RequestThumbnails(const std::vector<TThumbnailRequest>& /*pRequests*/) {}

// Receives the finished picture for a slot, fits it into the cell and repaints the row. The row
// may have gone since the request; the picture is then stored without a repaint.
void TQivBaseShellListView::SetThumbnailBitmap(QImage pBitmap, int pIndex, int pRow)
{
  // No picture could be made: the slot stays as it is, and the row goes on showing its
  // placeholder.
  if (pBitmap.isNull())
    return;
  // An answer to a request from before the list was emptied, whose slot no longer exists.
  if (pIndex >= fThumbnailImages.Count())
    return;
  TDebugLog::LogDebugVerboseMessage(pRow >= 0 && pRow < fModel->Count()
                                        ? QStringLiteral("SetThumbnailBitmap for item: ") + fModel->Item(pRow).Caption()
                                        : QStringLiteral("Item not availably (anymore)"));
  const QScopedValueRollback lUpdating(fIsUpdatingThumbnails, true);
  // The picture centred across and at the bottom of the cell, the rest in the window colour.
  const QSize lCell = fThumbnailImages.PixelSize();
  QImage lCanvas(lCell, QImage::Format_ARGB32_Premultiplied);
  lCanvas.fill(palette().color(QPalette::Base));
  {
    QPainter lPainter(&lCanvas);
    // Pictures are only ever made smaller, with their proportions kept; one that fits is drawn at
    // its own size.
    const QImage lPicture = pBitmap.width() > lCell.width() || pBitmap.height() > lCell.height()
                                ? pBitmap.scaled(lCell, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                : pBitmap;
    // In a cell of 120 by 120, a picture of 100 by 80 is drawn at (10, 40): centred across, its
    // lower edge on the cell's.
    lPainter.drawImage(QPoint((lCell.width() - lPicture.width()) / 2, lCell.height() - lPicture.height()), lPicture);
    if (fThumbnailBorderColor != clNone) {
      lPainter.setPen(ResolvedColor(fThumbnailBorderColor, palette()));
      lPainter.setBrush(Qt::NoBrush);
      // drawRect with a thin pen reaches one pixel beyond the rectangle's size, so width and
      // height are one less here to keep the right and lower lines inside.
      lPainter.drawRect(QRect(QPoint(0, 0), lCell).adjusted(0, 0, -1, -1));
    }
  }
  // Set only after the painting, which counted in plain pixels; with the ratio set earlier, every
  // position above would have been scaled.
  lCanvas.setDevicePixelRatio(fThumbnailImages.DevicePixelRatio());
  fThumbnailImages.Replace(pIndex, lCanvas);
  DoThumbnailUpdated(pRow, lCanvas);
  if (pRow >= 0 && pRow < fModel->Count()) {
    const QModelIndex lIndex = fModel->index(pRow, 0);
    update(lIndex);
    if (fIconView)
      fIconView->update(lIndex);
    Q_EMIT ThumbnailUpdated(pRow);
  }
}

void TQivBaseShellListView::DoThumbnailUpdated(int pRow, QImage& pBitmap)
{
  if (!OnThumbnailUpdated)
    return;
  // A copy shares its data until it is written to, and its cacheKey changes then. Comparing the
  // keys below shows whether the handler changed or replaced the picture, without comparing
  // pixels.
  QImage lReplacement = pBitmap;
  OnThumbnailUpdated(this, pRow, lReplacement);
  if (!lReplacement.isNull() && lReplacement.cacheKey() != pBitmap.cacheKey()) {
    // A replacement of another size is stretched to the whole cell, without regard to its
    // proportions.
    pBitmap = lReplacement.size() == fThumbnailImages.PixelSize()
                  ? lReplacement
                  : lReplacement.scaled(fThumbnailImages.PixelSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    pBitmap.setDevicePixelRatio(fThumbnailImages.DevicePixelRatio());
  }
  if (pRow >= 0 && pRow < fModel->Count())
    fThumbnailImages.Replace(fModel->Item(pRow).ThumbnailIndex, pBitmap);
}

void TQivBaseShellListView::SetItemImage(int pImageIndex, int pKind, int pRow)
{
  if (pRow < 0 || pRow >= fModel->Count() || pKind != 0)
    return; // overlays are drawn from the icon number's emblems
  if (pImageIndex >= 0 && pImageIndex != fModel->Item(pRow).ImageIndex) {
    TQivShellListItemData lData;
    const TQivShellListItem& lItem = fModel->Item(pRow);
    lData.IsFolder = lItem.IsFolder;
    lData.Exists = true;
    lData.StatSize = lItem.StatSize;
    lData.ImageIndex = pImageIndex;
    lData.Icon = fSmallImages->Image(pImageIndex);
    lData.Values = lItem.Values;
    lData.Texts = lItem.Texts;
    fModel->SetItemData(pRow, std::move(lData));
  }
}

int TQivBaseShellListView::QuickIconOf(const TQivShellListItem& pItem)
{
  // Until the row's own icon arrives: a folder's, or its extension's (no status read).
  if (pItem.IsParentFolderItem)
    return TQivSystemImageList::GetFolderIconNumber(false);
  if (pItem.ImageIndex >= 0)
    return pItem.ImageIndex;
  return pItem.IsFolder ? TQivSystemImageList::GetFolderIconNumber(false)
                        : TQivSystemImageList::GetIndexFromPathByExt(DecodeFileName(pItem.NameBytes), si_Small, false);
}

QPixmap TQivBaseShellListView::LargeIconOf(int pImageIndex) const
{
  // Few distinct icon numbers: each drawn once per size.
  auto lFound = fLargeIcons.find(pImageIndex);
  if (lFound == fLargeIcons.end()) {
    // Without a source, as in thumbnail mode, a null pixmap is cached; ApplyImageLists empties the
    // cache when the source comes back.
    QImage lImage = fLargeImages ? fLargeImages->Image(pImageIndex) : QImage();
    lImage.setDevicePixelRatio(fDevicePixelRatio);
    lFound = fLargeIcons.insert(pImageIndex, QPixmap::fromImage(lImage));
  }
  return *lFound;
}

QImage TQivBaseShellListView::PlaceholderOf(int pImageIndex) const
{
  // The jumbo icon in a cell of the thumbnail size, shared by all rows of one icon number.
  auto lFound = fPlaceholders.find(pImageIndex);
  if (lFound == fPlaceholders.end()) {
    const QSize lCell = fThumbnailImages.PixelSize();
    // A negative number stands for an icon not known yet and gets the picture of an unknown file,
    // cached under that negative number.
    QImage lImage = TQivSystemImageList::GetInstance(si_Jumbo).GetAsBitmap(
        pImageIndex < 0 ? TQivSystemImageList::GetUnknownFileIconNumber() : pImageIndex, lCell.height(), lCell.width(),
        fThumbnailBorderColor, clNone, true);
    lImage.setDevicePixelRatio(fThumbnailImages.DevicePixelRatio());
    lFound = fPlaceholders.insert(pImageIndex, lImage);
  }
  return *lFound;
}

// Answers true only when a custom picture was found. A custom caption is filled in before that is
// known, so it can arrive together with the answer false.
bool TQivBaseShellListView::CustomIconOf(int pRow, QImage* pImage, QString* pCaption) const
{
  if (!fCustomIcons || pRow < 0 || pRow >= fModel->Count())
    return false;
  const TQivShellListItem& lItem = fModel->Item(pRow);
  if (lItem.IsParentFolderItem ||
      !TGlobalCustomIconHandler::HasCustomization(const_cast<TQivBaseShellListView*>(this), lItem.Path()))
    return false;
  // GetCustomization() names no item, so it has to follow the HasCustomization() question for this
  // path directly.
  const TCustomizeIconEventArgs lArgs = TGlobalCustomIconHandler::GetCustomization();
  if (pCaption)
    *pCaption = lArgs.fCaption;
  const auto* lList = qobject_cast<TQivVirtualImageList*>(lArgs.fImageList);
  if (!lList || lArgs.fImageIndex < 0)
    return false;
  if (pImage)
    *pImage = lList->Image(lArgs.fImageIndex);
  return true;
}

// Looks in turn for a custom picture, the thumbnail or its placeholder, the large icon and last
// the small one. The parent folder row has a picture of its own only in the icon style.
QImage TQivBaseShellListView::ItemImage(int pRow) const
{
  if (pRow < 0 || pRow >= fModel->Count())
    return QImage();
  QImage lCustom;
  if (CustomIconOf(pRow, &lCustom, nullptr))
    return lCustom;
  const TQivShellListItem& lItem = fModel->Item(pRow);
  if (lItem.IsParentFolderItem && fViewStyle != vsIcon)
    return QImage();
  if (fThumbnails) {
    const QImage lThumbnail = fThumbnailImages.Image(lItem.ThumbnailIndex);
    return lThumbnail.isNull() ? PlaceholderOf(QuickIconOf(lItem)) : lThumbnail;
  }
  if (fViewStyle == vsIcon)
    return LargeIconOf(QuickIconOf(lItem)).toImage();
  // The first size available is the picture as it was stored, so nothing is scaled; a number
  // without a picture gives a null image.
  const QList<QSize> lSizes = fModel->IconOf(lItem.ImageIndex).availableSizes();
  return lSizes.isEmpty() ? QImage() : fModel->IconOf(lItem.ImageIndex).pixmap(lSizes.front()).toImage();
}

QString TQivBaseShellListView::ItemCaption(int pRow) const
{
  if (pRow < 0 || pRow >= fModel->Count())
    return QString();
  QString lCaption;
  // The answer is ignored on purpose: it speaks of the picture, while the caption is filled in
  // whenever there is one.
  CustomIconOf(pRow, nullptr, &lCaption);
  return lCaption.isEmpty() ? fModel->Item(pRow).Caption() : lCaption;
}

TQivSelectionStateImageList* TQivBaseShellListView::StateImages() const
{
  return fDelegate->StateImages();
}

void TQivBaseShellListView::ApplyStateImages()
{
  // The list's own pictures while check boxes show; a new set for a new pixel ratio.
  TQivSelectionStateImageList* lImages = fDelegate->StateImages();
  const bool lStale = lImages && lImages->DevicePixelRatio() != devicePixelRatioF();
  if (lImages && (!Checkboxes() || lStale)) {
    // The delegate lets go of the pictures before they are deleted, or it would be left with a
    // pointer to freed memory.
    fDelegate->SetStateImages(nullptr);
    delete lImages;
    lImages = nullptr;
  }
  // Reached for check boxes just switched on and after a stale set was removed above; the list is
  // the parent and so owns the new set.
  if (Checkboxes() && !lImages)
    fDelegate->SetStateImages(new TQivSelectionStateImageList(this));
  viewport()->update();
}
