// The base of the shell lists: the list's own item model (rows of shell items, columns by
// TShellColumnId, check boxes through a TQivSelectionList, sorting by column) and the view
// that shows it (the delayed selection notification, in-place rename through the shell item,
// the empty-list text, the way to the menus of rows and of the empty area, the report of
// the file operations it ran, the view style the background menu switches, the common
// parts of drag and drop: the dropped data read once per drag, the drop highlight, the
// recorded key state, the selection of dropped files once their rows are filled).
//
// TQivBaseShellListModel fills nothing itself: its owner (TQivShellList, TQivCustomFileList)
// appends rows and hands in the column values that its work items made (ReadShellListItemData,
// shared by both). Names stay bytes (TQivShellListItem::NameBytes); texts are made when asked.
// Each row has a serial number of its own, so that rows of the same name (a file list may
// show a path twice) stay apart.
//
// The row " .. " (the parent-folder row) always sorts first, in both directions. Other rows:
// folders before files, then by the sort column's value (names logically, numbers and times
// by value), equal values by name.
//
// Images and drawing: rows show the icon source's pictures at the screen's pixel ratio, in
// report style small, in icon style at IconSize; in thumbnail mode (icon style) the list's
// own TQivThumbnailImageList holds the pictures descendants deliver (SetThumbnailBitmap)
// for the rows that were painted (RequestThumbnails), the row's icon until then. The
// delegate TQivShellListDelegate paints the state pictures of the check boxes, the custom
// icons of TGlobalCustomIconHandler and the rows' text colours and styles.
//
// Threads: models and views on the main thread only. Work items carry the model's
// cancellation token; a full refresh replaces it, so late results never reach new rows.
#pragma once

#include "core/shell/Qiv.Shell.ChangeNotifier.Types.h"
#include "core/shell/Qiv.Shell.Types.ColumnId.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/threading/Qiv.Threading.h"
#include "gui/shell/Qiv.Shell.Controls.ShellListDelegate.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "presenters/framework/QivControls.DropFiles.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Controls.Types.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "shellitems/ShellLink.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QTimer>
#include <QTreeView>
#include <QVariant>
#include <QVector>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class IQivViewSettings;
class QMenu;
class QListView;
class TQivShellIconView;
class TQivSelectionList;
class TQivSelectionStateImageList;
class TQivShellChangeNotifier;

// How a list's check boxes act.
enum class TQivCheckMode : uint8_t { None, Simple, SelectionList, AutoCheckSelect };
// The icon size of the icon styles.
enum class TQivIconSize : uint8_t { Small, Large, ExtraLarge, Jumbo };
// How the rows are laid out: big icons in a grid, small icons, a list of names, or rows
// with columns.
enum TViewStyle : uint8_t { vsIcon, vsSmallIcon, vsList, vsReport };
// What happened to a column.
enum TQivShellColumnChangedEvent : uint8_t { scAdded, scRemoved };
// The keys of columns, in screen order.
using TColumnArray = std::vector<TShellColumnId>;

// Above this many dropped names times rows the dropped files are not looked for.
constexpr int64_t cMaxReselectComparisons = 24000000;
// After a refused in-place rename the editor opens again this much later.
constexpr int cReopenEditorDelayMs = 100;

// One row of a shell list: a shell item of the shown folder, or the parent-folder row.
struct TQivShellListItem
{
  QByteArray NameBytes;                // the entry's name as the folder holds it
  Ref<IItemIdList> AbsoluteItemIdList; // the item; for the parent-folder row the parent folder
  bool IsFolder = false;
  bool IsParentFolderItem = false;
  bool Initialized = false; // the column values and the icon arrived
  bool CheckStateKnown = false;
  TQivSelectionState CheckState = ssUnChecked;
  int64_t StatSize = -1;   // st_size as lstat gives it, -1 while not read
  int ImageIndex = -1;     // icon number of TQivSystemImageList
  int ThumbnailIndex = -1; // picture of the list's thumbnail images; -1 not asked for
  TColor TextColor = clWindowText;
  TFontStyles TextStyle;
  uint64_t Tag = 0;         // seen-mark of the reconciliation
  uint64_t Serial = 0;      // the row's own number, given when the model takes it
  bool Cut = false;         // on the clipboard as cut: drawn ghosted
  QVector<QVariant> Values; // raw values, by column
  // The value and text of a sort key whose column is not shown (see SortByHiddenColumn).
  QVariant SortValue;
  QString SortText;
  QStringList Texts;     // display texts, by column
  QString CustomCaption; // the caption the owner made; empty: the decoded name
  QIcon Thumbnail;       // the row's own picture, shown instead of its icon
  // The file system keeps the entry compressed, encrypted.
  bool IsCompressed = false;
  bool IsEncrypted = false;
  // Of the file lists: the size of the file or of everything below the folder, and the
  // number of files (-1 and 0 while not computed).
  int64_t FileSize = -1;
  int64_t FileCount = 0;

  // The caption: " .. " for the parent-folder row, else CustomCaption or the decoded name.
  QString Caption() const;
  QString Path() const;
};

// The values a work item made for a row.
struct TQivShellListItemData
{
  bool IsFolder = false;
  bool Exists = false;
  bool IsCompressed = false;
  bool IsEncrypted = false;
  int64_t StatSize = -1;
  int ImageIndex = -1;
  QImage Icon; // the picture of ImageIndex, drawn on the worker
  QVector<QVariant> Values;
  QStringList Texts;
  // The keys of Values and Texts, in order; empty: the model's columns. Columns shown or
  // hidden while a work item ran get their values by key.
  std::vector<TShellColumnId> Columns;
};

// Rows filled by one work item: the top rows arrive first, and a refresh drops little work.
constexpr int cShellListFillBatch = 64;

// What a work item makes for the row of the entry at pPathBytes (lstat, the values of
// pColumns, the small icon): on a worker, so that the main thread reads no file status.
// The parent-folder column (TShellColumns::ParentFolder, "In Folder") is the folder part of
// the path. pIconByExtension: the icon of a file that is no link comes from its extension,
// a folder's is the folder icon.
TQivShellListItemData ReadShellListItemData(const QByteArray& pPathBytes, const std::vector<TColumnInfo>& pColumns,
                                            int pIconEdge, qreal pPixelRatio, bool pIconByExtension = false);

// The arrow of a sorted column's header: 8 x 8 pixels scaled to the screen, transparent, a
// grey ($808080) arrow pointing up for ascending and down for descending order. For headers
// that draw their own arrows.
QPixmap CreateSortArrowBitmap(Qt::SortOrder pDirection);

// The folder part of a path, up to and including its last "/" ("" without one).
QString FolderPartOfPath(const QString& pPath);

// The events the shell lists follow.
TNotificationEvents ShellListEventFilter();

// The change-notifier watches of a list: one watch per folder that holds shown rows, never
// recursive, counted by the rows (or the owner) that need it. Main thread.
class TShellListWatches
{
public:
  explicit TShellListWatches(TQivShellChangeNotifier& pNotifier)
      : fNotifier(pNotifier)
  {
  }
  // One more user of the watch on pFolder; the first one starts it.
  void Add(const QString& pFolder);
  // One user less; the last one ends the watch.
  void Release(const QString& pFolder);
  void Clear();
  bool IsWatched(const QString& pFolder) const { return fUsers.contains(pFolder); }
  int Count() const { return int(fUsers.size()); }

private:
  TQivShellChangeNotifier& fNotifier;
  QHash<QString, int> fUsers;
};

// The work items' way back to a list: a call queued to the main thread that reaches the
// list while it lives. Workers hold it shared; only the main thread reads or clears the list.
template <class TList>
class TListReplies : public std::enable_shared_from_this<TListReplies<TList>>
{
public:
  explicit TListReplies(TList* pList)
      : fList(pList)
  {
  }
  void Detach() { fList = nullptr; }
  // Any thread.
  void Post(std::function<void(TList*)> pCall)
  {
    QueueOnMainThread([lSelf = this->shared_from_this(), pCall = std::move(pCall)] {
      if (lSelf->fList)
        pCall(lSelf->fList);
    });
  }

private:
  TList* fList; // main thread only
};

class TQivBaseShellListModel : public QAbstractItemModel
{
  Q_OBJECT

public:
  enum TRole { NameBytesRole = Qt::UserRole + 1, StatSizeRole, PathRole, IsParentFolderRole, SortValueRole };
  // The column argument of CompareItems for the hidden sort key (SortByHiddenColumn).
  static constexpr int cHiddenSortColumn = -2;

  explicit TQivBaseShellListModel(QObject* pParent = nullptr);

  // ---- columns
  const std::vector<TColumnInfo>& Columns() const { return fColumns; }
  // Replaces the columns; the rows' values are dropped (they are filled again).
  void SetColumns(std::vector<TColumnInfo> pColumns);
  // The position of a column; -1 when the list has no such column.
  int ColumnOf(const TShellColumnId& pId) const;
  // One column added at pPosition (its values empty until filled) or removed; the rows keep
  // the values of the other columns.
  void InsertColumn(int pPosition, const TColumnInfo& pColumn);
  void RemoveColumn(int pPosition);

  // ---- rows
  int Count() const { return int(fItems.size()); }
  const TQivShellListItem& Item(int pRow) const { return fItems.at(size_t(pRow)); }
  // The (first) row of a name; -1 when none.
  int RowOfName(const QByteArray& pName) const;
  // The row of a serial number; -1 when none.
  int RowOfSerial(uint64_t pSerial) const;
  // Adds rows at their sorted places (all at the end when the list is not sorted); their
  // serial numbers, in the order given.
  std::vector<uint64_t> AddItems(std::vector<TQivShellListItem> pItems);
  // Adds one row at pRow (at its sorted place when the list is sorted; at the end for a
  // row out of range); its row.
  int InsertItem(int pRow, TQivShellListItem pItem);
  void RemoveRow(int pRow);
  void Clear();
  // A row's name changed (a rename); its place follows the sort.
  // pCaption: the row's new CustomCaption.
  void RenameRow(int pRow, const QByteArray& pNewName, const Ref<IItemIdList>& pNewItem,
                 const QString& pCaption = QString());
  // A row's caption made by the owner.
  void SetCaption(int pRow, const QString& pCaption);
  // One column's value of a row.
  void SetColumnValue(int pRow, int pColumn, const QString& pText, const QVariant& pValue);
  // The file size and count of a row (file lists).
  void SetFileData(int pRow, int64_t pSize, int64_t pCount);
  void SetThumbnail(int pRow, const QImage& pImage);
  // The values a work item made for a row.
  void SetItemData(int pRow, TQivShellListItemData pData);
  // Marks a row as cut (drawn ghosted) or clears the mark; the parent-folder row never is.
  void SetCut(int pRow, bool pCut);
  // Marks a row's data as to be made again (the row keeps its texts until then).
  void ResetItemData(int pRow);
  // The row's text colour (clWindowText: the list's own) and font styles.
  void SetItemTextStyle(int pRow, TColor pColor, TFontStyles pStyle);
  // Text colours of the rows' kinds: compressed entries blue, encrypted ones green (green
  // when both), hidden ones ghosted. A row's own colour and the cut mark come first.
  void SetKindColors(bool pCompressed, bool pEncrypted, bool pGhostHidden);
  // The row's picture in the list's thumbnail images (-1: none asked for).
  void SetItemThumbnailIndex(int pRow, int pIndex);
  // Every row's thumbnail forgotten (the thumbnail images were emptied).
  void ClearThumbnailIndexes();

  // ---- check boxes
  bool ShowCheckBoxes() const { return fShowCheckBoxes; }
  void SetShowCheckBoxes(bool pValue);
  // The list whose entries the check boxes show (nil: the check boxes are the rows' own).
  TQivSelectionList* SelectionList() const { return fSelectionList; }
  void SetSelectionList(TQivSelectionList* pSelectionList);
  // The check state of a row (asked of the selection list on first use after a change).
  TQivSelectionState GetItemSelectionState(int pRow) const;
  // The selection list changed at pPath ("" everything): the check boxes are asked again.
  void RefreshCheckBoxes(const QString& pPath);
  // False: the check boxes are the rows' own even with a selection list (the check modes
  // Simple and AutoCheckSelect).
  bool UsesSelectionList() const { return fUseSelectionList; }
  void SetUsesSelectionList(bool pValue);
  // A row's own check state (ssDisabled and ssUnused cannot be toggled).
  void SetItemCheckState(int pRow, TQivSelectionState pState);

  // ---- sorting
  int SortColumn() const { return fSortColumn; }
  Qt::SortOrder SortOrder() const { return fSortOrder; }
  bool IsSorted = true;
  // Negative, 0 or positive: the parent-folder row first (in both directions); then
  // CustomCompare or, without it, folders before files, then by the column's value, then
  // by name; then OnCompare; the result reversed for the descending order.
  int CompareItems(const TQivShellListItem& pLeft, const TQivShellListItem& pRight, int pColumn) const;
  // A descendant's order of two rows by the column at pColumn, ascending (the model applies
  // the direction).
  std::function<int(const TQivShellListItem& pLeft, const TQivShellListItem& pRight, int pColumn)> CustomCompare;
  // The list's user may change the ascending result of two rows by the column at pColumn.
  std::function<void(const TQivShellListItem& pLeft, const TQivShellListItem& pRight, int pColumn, int& pResult)>
      OnCompare;
  // Sorts again by the current column and order; nothing while the list is unsorted
  // (sorting by a column, sort or SortByHiddenColumn, makes it sorted).
  void DoSort();
  // Asked before the rows are reordered: while it answers true, sorting only records the
  // column and the order (a list keeps the row under an in-place editor where it is).
  std::function<bool()> HoldSort;
  // Sorts by a key that has no column here: the rows are compared by the values work items
  // make for it (FillColumns holds it); until a row's value came it sorts first. Showing or
  // sorting by a column (sort) ends it.
  void SortByHiddenColumn(const TColumnInfo& pColumn, Qt::SortOrder pOrder);
  bool SortsByHiddenColumn() const { return fSortByHidden; }
  const TColumnInfo& HiddenSortColumn() const { return fHiddenSortColumn; }
  // The columns work items make values for: the shown ones and a hidden sort key.
  std::vector<TColumnInfo> FillColumns() const;

  // ---- icons
  // The picture of an icon number that a work item drew; none before it did.
  QIcon IconOf(int pImageIndex) const;
  // Forgets the pictures (the pixel ratio changed; work items draw them again).
  void ClearIcons();

  // ---- QAbstractItemModel
  QModelIndex index(int pRow, int pColumn, const QModelIndex& pParent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& pChild) const override;
  int rowCount(const QModelIndex& pParent = QModelIndex()) const override;
  int columnCount(const QModelIndex& pParent = QModelIndex()) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;
  QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;
  void sort(int pColumn, Qt::SortOrder pOrder = Qt::AscendingOrder) override;

  // The in-place editor's answer: the owner renames (nil: names cannot be edited).
  std::function<void(int pRow, const QString& pNewName)> OnRename;
  bool ReadOnly = false;

Q_SIGNALS:
  void CheckStateChanged(int pRow, const QString& pPath, TQivSelectionState pState);
  void Sort(TSortStage pStage);

private:
  bool IsRowIndex(const QModelIndex& pIndex) const;
  // Values made for other columns moved to the model's columns by key.
  void RemapToColumns(TQivShellListItemData& pData) const;
  void RowsMoved();
  int InsertPosition(const TQivShellListItem& pItem) const;
  void SortItems();

  std::vector<TColumnInfo> fColumns;
  std::vector<TQivShellListItem> fItems;
  bool fShowCheckBoxes = false;
  bool fColorCompressed = false;
  bool fColorEncrypted = false;
  bool fGhostHidden = false;
  bool fUseSelectionList = true;
  TQivSelectionList* fSelectionList = nullptr; // not owned
  int fSortColumn = 0;
  Qt::SortOrder fSortOrder = Qt::AscendingOrder;
  bool fSortByHidden = false;
  TColumnInfo fHiddenSortColumn;
  bool fHiddenSortPending = false; // values of the hidden key came: one sort once idle
  mutable QHash<int, QIcon> fIcons;
  // Row of each name, made again on the first look-up after rows moved.
  mutable QHash<QByteArray, int> fRowsByName;
  mutable bool fRowsByNameValid = false;
  mutable QHash<uint64_t, int> fRowsBySerial;
  mutable bool fRowsBySerialValid = false;
  uint64_t fLastSerial = 0;
};

// The list's columns as a collection, for the columns a caller adds of its own (custom
// columns: keys TShellColumns::CreateCustomId, no shell index, values set by the caller).
// A custom column that is hidden stays in the list, and comes back with its width.
class TQivShellListColumns
{
public:
  explicit TQivShellListColumns(TQivBaseShellListView& pOwner)
      : fOwner(pOwner)
  {
  }
  // Adds a shown custom column keyed CreateCustomId(pPid) at the screen position pPosition
  // (-1: last); its model column. EArgumentException "pPid must be unique." when the list
  // has a column of that key.
  int Add(int pPid, const QString& pCaption = QString(), int pWidth = 100, int pPosition = -1);
  // Add with the list's next number of its own (a refused number is not offered again).
  int Add();
  int Count() const;
  // A column after the first is a custom one.
  bool HasCustomColumns() const;
  // The model column pIndex is a custom one.
  bool IsCustomColumn(int pIndex) const;

private:
  TQivBaseShellListView& fOwner;
  int fNextColumnId = 0;
};

class TQivBaseShellListView : public QTreeView, public virtual IQivShellControl
{
  Q_OBJECT

public:
  explicit TQivBaseShellListView(QWidget* pParent = nullptr);
  ~TQivBaseShellListView() override;

  TQivBaseShellListModel* Model() const { return fModel; }

  QString Version() const;
  // Milliseconds between a selection change and OnSelectionChanged; 0: at once.
  int ChangeDelay() const { return fChangeTimer.interval(); }
  void SetChangeDelay(int pValue) { fChangeTimer.setInterval(pValue); }
  TQivCheckMode CheckMode() const { return fCheckMode; }
  bool Checkboxes() const { return fModel->ShowCheckBoxes(); }
  const QString& EmptyText() const { return fEmptyText; }
  void SetEmptyText(const QString& pValue);
  // Where the empty list's text is drawn in the viewport.
  QRect EmptyTextRect() const;
  bool IsEmpty() const { return fModel->Count() == 0; }
  bool IsItemSelected(int pIndex) const;
  // The first row after StartIndex (StartIndex - 1 with Inclusive) whose caption starts
  // with (Partial) or equals Value, ignoring case; with Wrap then from row 0 up to that
  // index. -1 when none.
  int FindCaption(int pStartIndex, const QString& pValue, bool pPartial, bool pInclusive, bool pWrap) const;
  // Starts the in-place editor on the selected row.
  void EditSelected();
  // Renames the row's entry to pNewName through its shell item (never over an existing
  // entry; names with "/" or NUL, "." and ".." and names longer than NAME_MAX are refused).
  // Done: the row shows the new name, the selection list follows and OnOperation hears of
  // sopRename. False when it was refused or failed (RenameFailed tells why, and a message
  // box with ShowErrorMessages); the row keeps its name then, and when the name came from
  // the editor the editor opens again cReopenEditorDelayMs later.
  bool RenameItem(int pRow, const QString& pNewName);
  // Rename errors shown in a message box as well as reported.
  bool ShowErrorMessages = false;
  // How names show their extensions, and whether the shell's names are shown
  // (TShellControlHelper::GetDisplayName); a typed name is completed for the format before a
  // rename (PrepareForRename). A change lists the rows again.
  TQivFileNameFormat FileNameFormat() const { return fFileNameFormat; }
  void SetFileNameFormat(TQivFileNameFormat pValue);
  bool ShowShellNames() const { return fShowShellNames; }
  void SetShowShellNames(bool pValue);
  using QTreeView::edit;
  // A caption editor is open (in the report or in the icon view of the other styles).
  bool IsEditing() const;
  // The view that shows the rows: the icon view in the icon, small-icon and list styles,
  // else the report. Points of the list's mouse and drag events are in its viewport.
  QAbstractItemView* RowsView() const;
  // The cancellation token of the list's work; FullRefresh replaces it.
  Ref<ICancellationIndicator> ListCancellationToken() const { return fCancellationToken; }
  // Cancels the work of the list and starts a new token.
  virtual void FullRefresh();
  // Nesting: while updating, the rows are not repainted and the shell link's selection list
  // holds back its notifications; the outermost EndUpdate lets both go again.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  bool IsUpdating() const { return fIsUpdating > 0; }
  // The back/forward history: the shell link's while one is set, else the list's own (a
  // new, empty one each time the link is taken away). Not owned by the caller.
  IQivShellHistory* History() const;
  // Sender, the row, what happened to it (the row is still there when its path was not
  // found).
  std::function<void(TQivBaseShellListView* Sender, int pRow, TQivListItemAction pAction)> OnListItemAction;
  // Remember what a rebuild of the rows would lose (the selection) and bring it back after
  // it; nothing in the base.
  virtual void SaveState() {}
  virtual void RestoreState() {}
  // Right clicks on rows go here when the list shows no shell menu of its own
  // (ShellContextMenu false), and on the empty area when it has no background menu.
  std::function<void(const QPoint& pGlobalPos, const QList<int>& pRows)> OnItemContextMenu;

  // ---- the shell link: the list and the window's other shell controls follow one folder;
  // with a link the check boxes show its selection list.
  void SetShellLink(TQivShellLink* pShellLink) override;
  TQivShellLink* GetShellLink() const override { return fShellLink; }
  // Another control moved to a folder or selected a file (descendants follow).
  void ChangePath(const Ref<IItemIdList>& pItemIdList) override;
  void ChangeFile(const Ref<IItemIdList>& pFolder, const Ref<IItemIdList>& pFile) override;
  // Selects every row and takes the focus.
  void SelectAll() override;
  // rfFull: FullRefresh; rfSmart: SmartRefresh; rfCheckboxes: the check boxes at the item.
  void Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>& pItemIdList) override;
  // False: the base has no parent to go to.
  bool GoUp() override { return false; }
  // Updates the rows in place; nothing in the base.
  virtual void SmartRefresh() {}
  // A widget: not counted.
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // ---- columns, by key (positions are the screen's)
  TQivShellListColumns& Columns() { return fColumns; }
  const TQivShellListColumns& Columns() const { return fColumns; }
  // Sender: after the list made the columns of a folder, where custom columns are added.
  // Custom columns it leaves left of a shell column are pinned to their places: columns
  // shown later go around them.
  std::function<void(TQivBaseShellListView* Sender)> OnCreateColumns;
  // ShowColumn or HideColumn; the header menu is made again on next use.
  int SetColumnVisibility(const TShellColumnId& pId, bool pVisible);
  // The column's screen position; -1 when the folder does not offer it.
  int ShowColumn(const TShellColumnId& pId);
  // -1 when hidden; -2 for the name column (always shown); -3 when it is not shown.
  int HideColumn(const TShellColumnId& pId);
  bool IsColumnVisible(const TShellColumnId& pId) const;
  // The screen position of a shown column; -1 when not shown.
  int GetColumnPosition(const TShellColumnId& pId) const;
  TColumnArray GetVisibleColumns() const;
  // The shown columns in screen order with their widths: what the view settings keep.
  QList<TColumnInfo> CurrentColumnInfos() const;
  // Shows these columns in this order. Bounded: keys the folder does not offer and repeated
  // keys are dropped, the name column is always there, widths are clamped to the view.
  void ApplyColumnInfos(const QList<TColumnInfo>& pColumns);
  // The remembered width of a shell column of the current folder's kind (-3 none, 0 shown,
  // > 0 the width it had, < 0 hidden with minus that width).
  int RememberedColumnWidth(int pShellIndex) const;
  // Remembers the widths of the shown columns for the current folder's kind.
  void StoreColumnWidths();
  // The folder's own columns again; the remembered widths of its kind are forgotten.
  void ResetColumns();
  // The name column cannot leave the first place, nor can another take it (default True).
  bool NameColumnFixed() const { return fNameColumnFixed; }
  void SetNameColumnFixed(bool pValue);
  // The screen position of the column that takes the rest of the view's width (at least
  // 80 pixels) after columns change and 100 ms after a resize; -1 none.
  int AutoSizeColumn() const { return fAutoSizeColumn; }
  void SetAutoSizeColumn(int pValue);
  void AdjustAutoSizeColumn();
  // Every column as wide as its contents in the visible rows, once those rows are filled
  // (tried again 100 ms later while they are not; a full refresh stops that), then
  // AdjustAutoSizeColumn. Widths stay within pMinWidth and pMaxWidth.
  void AutoAdjustColumnWidths(int pMinWidth, int pMaxWidth);
  // The header's menu of columns, made when needed; right clicks on the header show it.
  QMenu* GetHeaderMenu();
  virtual QMenu* CreateHeaderMenu();
  // The chooser of all the folder's columns (the header menu's "Additional..."): modal; the
  // columns ticked there are shown, the others hidden.
  void ChooseColumns();
  bool ShowHeaderContextMenu = true;
  // Asked before the header menu shows or hides a column; False refuses.
  std::function<bool(const TShellColumnId& pId, TQivShellColumnChangedEvent pEvent)> OnBeforeShellColumnChanged;
  // May change a column's description (title, width, alignment) each time one is applied or
  // offered in the menu or the chooser.
  std::function<void(const TShellColumnId& pId, TColumnInfo& pInfo)> OnGetColumnInfo;
  // The folder's description of a column, as OnGetColumnInfo leaves it.
  TColumnInfo DescribeColumn(const Ref<IItemIdList>& pFolder, const TShellColumnId& pId) const;

  // ---- sorting, by key
  // Sorts by the column in direction 1 (ascending) or -1; nothing for the invalid key.
  // ENavloraError for a key the folder does not offer that is not a custom column.
  void Sort(const TShellColumnId& pId, int pDirection);
  // Sorts again with the stored column and direction.
  void Sort();
  TShellColumnId SortedBy() const;
  int GetSortDirection() const;
  bool ReverseSortOrder() const { return GetSortDirection() == -1; }
  void SetReverseSortOrder(bool pValue);
  bool IsSorted() const { return fModel->IsSorted; }
  void SetIsSorted(bool pValue);
  // The screen position of the sort column, -1 none. Setting the current one reverses the
  // direction; another starts descending for numbers and dates, else ascending; -1 stops
  // sorting. EArgumentException for a position out of range.
  int SortColumn() const;
  virtual void SetSortColumn(int pPosition);
  // The header's arrow at the sort column.
  void UpdateSortArrows();
  // Where the sort column and direction (and, for descendants, the columns) are kept.
  Ref<IQivViewSettings> ViewSettings() const;
  void SetViewSettings(const Ref<IQivViewSettings>& pValue);

  // ---- check boxes
  void SetCheckMode(TQivCheckMode pValue);
  // On with CheckMode None gives SelectionList; off gives None.
  virtual void SetCheckboxes(bool pValue);
  bool IsItemChecked(int pRow) const;
  // Toggles a row's mark; rows in ssDisabled or ssUnused stay.
  void ToggleChecked(int pRow);
  void SetAllChecked(bool pChecked, bool pSelectedOnly);
  // Where a row's check box is drawn, in viewport coordinates.
  QRect CheckBoxRect(int pRow) const;
  // A left-button event on a row's check box: the list's own, never the start of an edit.
  bool IsCheckBoxClick(const QModelIndex& pIndex, const QEvent* pEvent) const;

  // ---- commands and menus
  // The shell's menu for rows (descendants set it; the base shows none).
  bool ShellContextMenu() const { return fContextMenu; }
  void SetShellContextMenu(bool pValue) { fContextMenu = pValue; }
  // A read-only list runs nothing that changes files and edits no names.
  bool ReadOnly() const { return fModel->ReadOnly; }
  // Whether a read-only list refuses pCommand: what changes files (cut, paste, delete,
  // rename, new entries).
  bool RefusedWhileReadOnly(const TShellCommand& pCommand) const;
  void SetReadOnly(bool pValue) { fModel->ReadOnly = pValue; }
  // The menu of the selected rows at a screen point; the verb that ran ("" none).
  virtual QString ShowContextMenu(const QPoint& pGlobalPos);
  // The menu of the empty area; false when the list has none.
  virtual bool ShowBackgroundMenu(const QPoint& pGlobalPos);
  // Reports a file operation the list ran (OnOperation); a drag's end also forgets the
  // drag's button.
  void DoOperation(TQivShellOperations pOperations, const QStringList& pFiles, const QString& pDestination);
  // Sender, operations, the paths concerned, the destination.
  std::function<void(QObject* Sender, TQivShellOperations pOperations, const QStringList& pFiles,
                     const QString& pDestination)>
      OnOperation;
  // Asked first by the lists that follow change notifications: Sender, the event, the items
  // of its two paths (nil for a path the event does not have), Handled (starts False; True
  // ends the list's own handling of the notification).
  std::function<void(QObject* Sender, TNotificationEvent pEvent, const Ref<IItemIdList>& pItemIdList1,
                     const Ref<IItemIdList>& pItemIdList2, bool& pHandled)>
      OnShellNotification;

  // ---- tips
  // The tip of a row: the shell item's info tip (its type, size and date; none for the
  // file-system root), the path for rows TipIsPath names; an extra text of a descendant
  // follows on a line of its own.
  QString ToolTipText(int pRow);

  // ---- images and drawing
  TViewStyle ViewStyle() const { return fViewStyle; }
  // Another style leaves thumbnail mode (and clears the rows' thumbnails); the icon, small
  // icon and list styles show the rows in a grid or list of their own over the report.
  void SetViewStyle(TViewStyle pValue);
  TQivIconSize IconSize() const { return fIconSize; }
  // The icons of the icon style: the icon source's size class of pValue at the screen's
  // pixel ratio.
  void SetIconSize(TQivIconSize pValue);
  // In icon style, not in thumbnail mode, with the icons of that size.
  bool ShowExtraLargeIcons() const;
  bool ShowJumboIcons() const;
  // True: leaves thumbnail mode, icon style, IconSize ExtraLarge (Jumbo); false: nothing.
  void SetShowExtraLargeIcons(bool pValue);
  void SetShowJumboIcons(bool pValue);
  // Room around the icons of the icon style (-1: the style's own).
  int IconSpacing() const { return fIconSpacing; }
  void SetIconSpacing(int pValue);
  // The width of the columns of the list style (-1: each as wide as its widest name).
  int DefaultColumnWidth() const { return fDefaultColumnWidth; }
  void SetDefaultColumnWidth(int pValue);
  bool Thumbnails() const { return fThumbnails; }
  // True: icon style with the thumbnail images; false: the icons again.
  virtual void SetThumbnails(bool pValue);
  int ThumbnailWidth() const { return fThumbnailImages.Width(); }
  int ThumbnailHeight() const { return fThumbnailImages.Height(); }
  void SetThumbnailWidth(int pValue);
  void SetThumbnailHeight(int pValue);
  TColor ThumbnailBorderColor() const { return fThumbnailBorderColor; }
  void SetThumbnailBorderColor(TColor pValue);
  // Folders get only thumbnails the cache holds (read by descendants).
  bool FastFolderThumbnails = false;
  // Icons by the names' extensions, the files never read; links (symbolic links and names
  // ending in ".lnk") still get their own icons (read by descendants).
  bool IconsBasedOnFileExtension = false;
  const TQivThumbnailImageList& ThumbnailImages() const { return fThumbnailImages; }
  // Ask TGlobalCustomIconHandler for each row's icon and caption; false forgets the rows'
  // icons so that they are asked for again.
  bool CustomIcons() const { return fCustomIcons; }
  void SetCustomIcons(bool pValue);
  // Stores a row's thumbnail at pIndex: centred across, at the bottom, in the window colour,
  // framed in ThumbnailBorderColor unless clNone; a null picture or an index past the
  // images is dropped. pRow -1: the row went meanwhile.
  virtual void SetThumbnailBitmap(QImage pBitmap, int pIndex, int pRow);
  // OnThumbnailUpdated may give another picture (brought to the thumbnail size).
  virtual void DoThumbnailUpdated(int pRow, QImage& pBitmap);
  std::function<void(TQivBaseShellListView* Sender, int pRow, QImage& pBitmap)> OnThumbnailUpdated;
  // An icon work item's answer: kind 0 the icon number (not negative), kind 1 the overlay.
  virtual void SetItemImage(int pImageIndex, int pKind, int pRow);
  // What the row's image is drawn from now: its thumbnail or placeholder in thumbnail mode,
  // a custom icon, or its icon at the style's size (device pixels).
  QImage ItemImage(int pRow) const;
  // The row's caption as drawn: the custom caption when the hook gives one.
  QString ItemCaption(int pRow) const;
  // The check boxes' pictures while check boxes show; nil else.
  TQivSelectionStateImageList* StateImages() const;
  // The icon source at the style's size and the screen's pixel ratio.
  const TQivSystemImageList& SmallImages() const { return *fSmallImages; }
  const TQivSystemImageList* LargeImages() const { return fLargeImages.get(); }

  // ---- drag and drop
  // Rows can be dragged and the list takes drops (default on).
  bool OleDragDrop() const { return fOleDragDrop; }
  void SetOleDragDrop(bool pValue);
  // The effects a drag from the list and a drop onto it may have (default {deDefault}: all);
  // stored normalised against the set held (NormalizeDropEffects).
  TQivDropEffects AllowedDragEffects() const { return fAllowedDragEffects; }
  virtual void SetAllowedDragEffects(TQivDropEffects pValue) { NormalizeDropEffects(fAllowedDragEffects, pValue); }
  TQivDropEffects AllowedDropEffects() const { return fAllowedDropEffects; }
  virtual void SetAllowedDropEffects(TQivDropEffects pValue) { NormalizeDropEffects(fAllowedDropEffects, pValue); }
  // The row under a drag (-1 none) and whether it is highlighted as the drop target.
  int DropItem() const { return fDropItem.isValid() ? fDropItem.row() : -1; }
  bool IsDropItemHighlighted() const { return fDropItemHighlighted && fDropItem.isValid(); }
  // Remembers pRow (-1 none) as the row under the drag, highlighted when pHighlight.
  void SetDropTargetItem(int pRow, bool pHighlight = true);
  // The local paths the data of the current drag carries (none for foreign data).
  QStringList GetDroppedFiles();
  // Selects the rows of the files just dropped, once: every row when there are as many
  // names as rows, else each row whose name equals a dropped name's last part (ignoring
  // case); nothing above cMaxReselectComparisons. The names are forgotten in every case.
  void ReselectDroppedFiles();

Q_SIGNALS:
  // The selected row's item, or nil when nothing is selected; ChangeDelay after the first
  // change of a burst.
  void SelectionChanged(const Ref<IItemIdList>& pItemIdList);
  // A full paint of the rows ended (the bench measures with it).
  void Painted();
  // A column was shown (scAdded) or hidden (scRemoved).
  void ShellColumnChanged(const TShellColumnId& pId, TQivShellColumnChangedEvent pEvent);
  void Sorted(TSortStage pStage);
  // AutoAdjustColumnWidths set the widths.
  void ColumnWidthsAdjusted();
  // A row's thumbnail was stored.
  void ThumbnailUpdated(int pRow);
  // An in-place rename was refused or failed: the row's caption, the name typed, why.
  void RenameFailed(const QString& pOldName, const QString& pNewName, const QString& pMessage);

protected:
  // A descendant whose rows need more than the base model gives hands in a model of its own,
  // made without parent; the list takes it over and shows it.
  TQivBaseShellListView(std::unique_ptr<TQivBaseShellListModel> pModel, QWidget* pParent);
  // Calls OnShellNotification for a notification of pPath1 and pPath2; true when the
  // handler took it (the list then leaves it alone).
  bool DoShellNotification(TNotificationEvent pEvent, const QString& pPath1, const QString& pPath2);
  // The descendant makes the thumbnails of these painted rows (top rows first) and hands
  // each to SetThumbnailBitmap with the index given; the base does nothing.
  struct TThumbnailRequest
  {
    int Row = -1;
    int Index = -1;
    QByteArray Name;
  };
  virtual void RequestThumbnails(const std::vector<TThumbnailRequest>& pRequests);
  // The screen's pixel ratio changed: the image lists were made again; descendants draw
  // their rows' icons again.
  virtual void ChangeScale();
  // A painted row without thumbnail in thumbnail mode (the delegate tells).
  void ThumbnailWanted(int pRow);
  // The row's thumbnail is made again when it is painted next (its file changed).
  void ForgetThumbnail(int pRow);
  bool event(QEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void paintEvent(QPaintEvent* pEvent) override;
  void contextMenuEvent(QContextMenuEvent* pEvent) override;
  // Keys and double clicks the list leaves to Qt go back to the icon view when they came
  // from it: its own navigation follows its grid, not the report's rows.
  void keyPressEvent(QKeyEvent* pEvent) override;
  // Ctrl+Alt+Shift+E (no editor open) hands a test exception to the crash reporter.
  void keyReleaseEvent(QKeyEvent* pEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
  // The mouse's back and forward buttons (without modifier keys) go to MoveInHistoryByButton.
  // A press of the right button on a row may begin a drag (BeginOleDrag with the right
  // button once the pointer moved the drag distance): the row's menu waits for the release.
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;
  // One step back (-1) or forward (1) in the folders shown; false when the list keeps no
  // history (the base) and the press goes on as any other.
  virtual bool MoveInHistoryByButton(int /*pDelta*/) { return false; }
  // The editor of a row opens in the view that shows the rows: in the other styles the icon
  // view.
  bool EditInRowsView(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent);
  // The open editor of the selected row pIndex selects the name without its extension: the
  // text before its last "." when that dot is not its first character, else all of it.
  virtual void SelectEditNamePart(const QModelIndex& pIndex);
  // The report and the icon view share the delegate: each takes its own editors only.
  void commitData(QWidget* pEditor) override;
  void closeEditor(QWidget* pEditor, QAbstractItemDelegate::EndEditHint pHint) override;
  void selectionChanged(const QItemSelection& pSelected, const QItemSelection& pDeselected) override;
  // The drag auto-scroll at the edges, one step per cAutoScrollIntervalMs at most; elsewhere
  // DragOver decides, and the key state is recorded.
  void dragMoveEvent(QDragMoveEvent* pEvent) override;
  // Reads the dragged data once and takes the drag when it carries files of this machine
  // (never in a read-only list or with OleDragDrop off).
  void dragEnterEvent(QDragEnterEvent* pEvent) override;
  void dragLeaveEvent(QDragLeaveEvent* pEvent) override;
  void dropEvent(QDropEvent* pEvent) override;

  // The key-state bit of the button a drag from the list runs with; descendants call it
  // before they run the drag.
  virtual void BeginOleDrag(Qt::MouseButton pButton);
  // Runs a drag of pData from the list with the DROPEFFECT_* effects pAllowed (the button
  // recorded first) and reports what it did (DoOperation: sopDrag, plus sopCopy, or sopMove
  // and sopRemove). False when the list went during the drag's own event loop.
  bool RunDrag(std::unique_ptr<QMimeData> pData, int pAllowed, Qt::MouseButton pButton);
  // The descendants' parts of a drag over the list and of its drop: the base takes nothing.
  virtual void DragOver(QDragMoveEvent* pEvent);
  virtual void Drop(QDropEvent* pEvent);
  // The end of a drag over the list (a leave or after a drop): the highlight and the data go.
  virtual void DragLeave();
  // The key state of a drag event (MK_* bits).
  static int KeyStateOf(const QDropEvent* pEvent);
  // The dropped data of the current drag (read on entry, or at a drop that came without).
  const TDragData::TDroppedFiles& DroppedData(const QDropEvent* pEvent);
  int DragButton() const { return fDragButton; }
  // The key state recorded by the last drag move over the list (0 outside a drag).
  int DropButton() const { return fDropButton; }
  // Check-box clicks and Space act on all selected rows (see SetAllChecked); other edits
  // open in the view that shows the rows.
  bool edit(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent) override;

  // RenameItem renamed the row's entry (pOldPath) to pNewItem: the row takes the new name.
  // Descendants whose rows are keyed otherwise, or who tell of renames, add to it.
  virtual void RowRenamed(int pRow, const QString& pOldPath, const Ref<IItemIdList>& pNewItem);
  // A text a descendant adds to a row's tip.
  virtual QString ExtraToolTip(int /*pRow*/) const { return QString(); }
  // Whether a row's tip is its path rather than the shell item's info tip: the parent-folder
  // row's.
  virtual bool TipIsPath(const TQivShellListItem& pItem) const { return pItem.IsParentFolderItem; }
  // Shows the tip of the row under a help event of pView's viewport; true when handled.
  bool ShowRowTip(QAbstractItemView* pView, QHelpEvent* pEvent);
  bool viewportEvent(QEvent* pEvent) override;
  // The folder whose columns the list shows; nil: only the columns it has.
  virtual Ref<IItemIdList> ColumnFolder() const { return nullptr; }
  // A column was added at this model position (-1: all columns are new): descendants fill
  // its values.
  virtual void FillColumn(int /*pColumn*/) {}
  // A cell the descendant paints itself; true when it did, and the delegate then paints
  // nothing of it. CellStyleOption gives the cell's text, icon and state.
  virtual bool PaintCell(QPainter* /*pPainter*/, const QStyleOptionViewItem& /*pOption*/,
                         const QModelIndex& /*pIndex*/) const
  {
    return false;
  }
  // Paints over a cell the delegate painted (a mark over its icon).
  virtual void PaintCellOver(QPainter* /*pPainter*/, const QStyleOptionViewItem& /*pOption*/,
                             const QModelIndex& /*pIndex*/) const
  {
  }
  // pOption of a cell as the list's delegate paints it: its text, icon and state.
  QStyleOptionViewItem CellStyleOption(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const;
  // Paints behind the rows of pView's viewport (the report or the icon view), before them.
  virtual void PaintBackground(QAbstractItemView* /*pView*/) {}
  // The link's FileChanged for the selected row's item (nil: nothing selected).
  virtual void NotifyLinkOfSelection(const Ref<IItemIdList>& pItem);
  // Fires OnCreateColumns, then pins the custom columns left of a shell column; descendants
  // call it once they made a folder's columns.
  void DoCreateColumns();
  // Fires OnListItemAction.
  void DoListItemEvent(int pRow, TQivListItemAction pAction);

  TQivBaseShellListModel* const fModel;
  TQivShellLink* fShellLink = nullptr; // not owned; the link clears it when it goes
  // True while a call of the link is handled: the list does not tell the link back.
  bool fLinkCall = false;
  bool fIgnoreChanges = false;
  Ref<ICancellationToken> fCancellationToken;
  Ref<IQivShellHistory> fHistory; // the list's own, used without a link

private:
  friend class TQivShellListDelegate;
  friend class TQivShellIconView;
  friend class TQivShellListColumns;
  void NotifySelection();
  void ConnectColumnHeader();
  void KeepNameColumnFirst();
  bool ToggleFromMenu(const TShellColumnId& pId, bool pVisible);
  // The header menu no longer tells the columns: made again on next use.
  void DropHeaderMenu();
  int NewColumnPosition(int pShellIndex) const;
  int MaxColumnWidth() const;
  int& RememberedWidth(int pShellIndex);
  // Sorts the model by the stored column; one that is not shown by the values the rows'
  // work items make for it (the rows are filled again for it), the name when there is none.
  void ApplySortState();
  void AutoCheckSelection(const QItemSelection& pSelected, const QItemSelection& pDeselected);

  Ref<IQivViewSettings> fViewSettings;
  QMenu* fHeaderMenu = nullptr;
  QList<int> fCheckClickRows; // selected rows when a check box was pressed
  bool fNameColumnFixed = true;
  bool fRestoringNameColumn = false;
  int fAutoSizeColumn = -1;
  QTimer fAutoSizeTimer;
  // Per kind of folder, per shell column index: the remembered width (see RememberedColumnWidth).
  std::vector<std::array<int, 321>> fColumnWidth;
  void PaintEmptyText();
  // The image-list part of the view: applied after each setting changes.
  void ApplyImageLists();
  void ApplyThumbnailList();
  void ApplyStateImages();
  void ApplyIconView();
  void LeaveThumbnailMode();
  void ClearThumbnails();
  void FlushThumbnailRequests();
  // The row's picture at the icon style's size (shared by icon number).
  QPixmap LargeIconOf(int pImageIndex) const;
  static int QuickIconOf(const TQivShellListItem& pItem);
  // The row's custom icon and caption from TGlobalCustomIconHandler (with CustomIcons); true
  // when it has an icon.
  bool CustomIconOf(int pRow, QImage* pImage, QString* pCaption) const;
  QImage PlaceholderOf(int pImageIndex) const;
  QSize IconViewIconSize() const;

  bool fContextMenu = false;
  TQivFileNameFormat fFileNameFormat = TQivFileNameFormat::Auto;
  bool fShowShellNames = true;
  // The drop highlight over the row under the drag.
  void PaintDropHighlight();

  QTimer fChangeTimer;
  QElapsedTimer fLastAutoScroll;
  bool fOleDragDrop = true;
  TQivDropEffects fAllowedDragEffects = DropEffectsOf({deDefault});
  TQivDropEffects fAllowedDropEffects = DropEffectsOf({deDefault});
  int fDragButton = 0; // MK_LBUTTON, MK_RBUTTON or MK_MBUTTON while a drag from here runs
  int fDropButton = 0;
  bool fHasDroppedData = false;
  TDragData::TDroppedFiles fDroppedData;
  QStringList fDroppedFiles; // the names of the last drop, until the next filled rows
  QPersistentModelIndex fDropItem;
  bool fDropItemHighlighted = false;
  TQivCheckMode fCheckMode = TQivCheckMode::None;
  QString fEmptyText;

  TQivShellListDelegate* fDelegate;
  TQivShellIconView* fIconView = nullptr; // the icon, small-icon and list styles; a child
  // A key or double click of the icon view runs through the list's handlers; one the list
  // leaves to Qt is marked and handled by the icon view.
  bool fRightPress = false;   // the right button went down on a row and may drag
  QPoint fRightPressAt;       // where, in the rows view's viewport
  bool fMenuDeferred = false; // that press asked for the menu: shown at the release
  bool fForwardingFromIconView = false;
  bool fLeftToIconView = false;
  TViewStyle fViewStyle = vsReport;
  TQivIconSize fIconSize = TQivIconSize::Large;
  int fIconSpacing = -1;
  int fDefaultColumnWidth = -1;
  TQivShellListColumns fColumns{*this};
  // The screen positions custom columns are pinned to, by key.
  QHash<TShellColumnId, int> fFixedPositions;
  // The rank of the column at this model index among the columns for a new one's place.
  int PlaceRank(int pLogical) const;
  int fIsUpdating = 0;
  bool fThumbnails = false;
  bool fIsUpdatingThumbnails = false;
  bool fCustomIcons = true;
  TColor fThumbnailBorderColor = clNone;
  TQivThumbnailImageList fThumbnailImages;
  std::unique_ptr<TQivSystemImageList> fSmallImages;
  std::unique_ptr<TQivSystemImageList> fLargeImages;
  qreal fDevicePixelRatio = 1;
  mutable QHash<int, QPixmap> fLargeIcons;
  mutable QHash<int, QImage> fPlaceholders;
  QList<QByteArray> fWantedThumbnails;
  QTimer fThumbnailRequestTimer;
};
