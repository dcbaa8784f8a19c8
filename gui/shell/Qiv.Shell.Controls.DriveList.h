// The drive list: the mounted file systems of Computer (ListDrives) and the paths a caller
// or the user adds, each row with its name, total size, free space and a bar of the share
// of free space, coloured by thresholds; check boxes optional (CheckedDrives).
//
// TQivDriveListModel is the list's item model on the shell lists' base model (no
// QFileSystemModel: the columns are addressed by TShellColumnId, rows carry space, drive type
// and check state). The base keeps and sorts the rows, by CompareDriveListItems; the view
// never sorts through a proxy.
//
// TQivDriveList is the view, a custom file list whose rows it reads itself (none of its
// rows is read by the pool's work items). It reads the drives and the space of each row off the main
// thread: every reading runs on a thread of its own (a hung network mount keeps that
// thread, never the main thread or a pool worker), at most one per row at a time. A row
// whose reading has not answered within SpaceTimeLimit (2 s) shows "not responding" until
// the reading returns. The space of every row is read again every DefaultUpdateInterval
// ms, one second after a drive was mounted or unmounted.
//
// Threads: models and views on the main thread only; readings report back queued.
#pragma once

#include "core/shell/Qiv.Shell.ChangeNotifier.Types.h"
#include "core/shell/Qiv.Shell.Types.ColumnId.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"
#include "gui/shell/Qiv.Shell.Controls.CustomFileList.h"
#include "gui/shell/Qiv.Shell.Controls.Volumes.h"
#include "platform/Platform.Volumes.h"
#include "shellitems/Qiv.Shell.Controls.Types.h"
#include "shellitems/ShellLink.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QTreeView>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QTimer;
class TQivShellChangeNotifier;
class TQivDriveList;
// Where the readings of space and of the drives report: the list while it lives (a reading
// that returns after the list went, from a mount that hung, finds nobody).
using TDriveSpaceReplies = TListReplies<TQivDriveList>;

// A colour as the program stores colours: $00BBGGRR.
using TDriveListColor = uint32_t;
QColor DriveListColorToQColor(TDriveListColor pColor);

// The drive list's custom columns (custom-column ids of the shell library).
class TCustomDriveListColumns
{
public:
  TCustomDriveListColumns() = delete;
  // Drive health; always hidden.
  static TShellColumnId SMART();
  // Used space (total minus free), "Used".
  static TShellColumnId UsedSize();
};

// One row: a path with its space. TotalSpace -1: not known yet.
struct TQivDriveListItem
{
  QString Path;
  QString Caption; // empty: the path
  QString Label;   // the volume's label when it has one
  QString InfoTip; // the folder's type and date, read with its space; shown while available
  int64_t FreeSpace = 0;
  int64_t TotalSpace = -1;
  TVolumeKind DriveType = TVolumeKind::Unknown;
  bool Filled = false;              // the texts of the space columns were made once
  bool NotResponding = false;       // the running reading passed the time limit
  bool Calculating = false;         // a reading of the space is running
  bool Placeholder = false;         // the row of a path being typed in (AddEditable)
  bool PathChecked = false;         // the first reading answered: the path was found or not
  bool Followed = false;            // a folder added by path: the watch of its folder follows it
  bool IsSynchronizedCloud = false; // the mount of a cloud storage client, listed with IncludeClouds

  // free / total × 100; 0 when the total is < 1.
  double PercentFree() const;
  // The total is > 0, or the row is a cloud storage client's mount.
  bool IsAvailable() const { return TotalSpace > 0 || IsSynchronizedCloud; }
};

// One column of the list: its id, caption and width in pixels.
struct TDriveListColumn
{
  TShellColumnId Id;
  QString Caption;
  int Width = 100;
  bool Visible = true;
};

// The rows are the base model's rows (one a path, told apart by their serial numbers, sorted
// and kept by the base); each row's drive data is kept beside it by its serial number. The
// check marks are the base rows' check states (CheckStateChanged tells of a change).
class TQivDriveListModel : public TQivBaseShellListModel
{
  Q_OBJECT
public:
  // Beside the base model's roles: the row's share of free space (double), its bar colour,
  // whether it is available; PathRole gives the row's path.
  enum TRole {
    PercentFreeRole = SortValueRole + 1,
    BarColorRole,
    AvailableRole,
    PathRole = TQivBaseShellListModel::PathRole
  };

  explicit TQivDriveListModel(QObject* pParent = nullptr);

  // ---- columns: name, total size, free space, the bar, used space, SMART
  const std::vector<TDriveListColumn>& Columns() const { return fColumns; }
  // The position of a column id; -1 when the list has no such column.
  int ColumnOf(const TShellColumnId& pId) const;
  void SetColumnCaption(const TShellColumnId& pId, const QString& pCaption);
  void SetColumnWidth(const TShellColumnId& pId, int pWidth);
  void SetColumnVisible(const TShellColumnId& pId, bool pVisible);
  // Gives the base model these columns again (the list's base sets columns of its own).
  void ResetBaseColumns();
  // Appends a column of an owner (its cells are empty; the owner paints them) unless the
  // list has one of that id; answers its position.
  int AddColumn(const TDriveListColumn& pColumn);
  // The cells of the columns an owner added (AddColumn), for the display, decoration, tip
  // and accessible roles; none: empty cells.
  std::function<QVariant(int pRow, const TShellColumnId& pId, int pRole)> OwnerColumnData;

  // ---- rows
  const TQivDriveListItem& Item(int pRow) const;
  // The first row whose path is pPath (exact); -1 when none.
  int RowOf(const QString& pPath) const;
  // Appends a row, checked (ssChecked) or not (ssUnChecked); answers its position.
  int Append(const TQivDriveListItem& pItem, bool pChecked = false);
  // The row's check state is ssChecked (a grey, partly checked mark does not count).
  bool GetChecked(int pRow) const { return GetItemSelectionState(pRow) == ssChecked; }
  void Remove(int pRow);
  void Clear();
  // Replaces a row's data and reports the change of its cells.
  void Change(int pRow, const TQivDriveListItem& pItem);
  // A row's info tip alone (its texts unchanged).
  void SetInfoTip(int pRow, const QString& pTip);

  // ---- look
  bool ShowShellObjectNames() const { return fShowShellObjectNames; }
  void SetShowShellObjectNames(bool pValue);
  // The caption of a row: its path, or with ShowShellObjectNames its display name. The tip
  // names what the caption does not: the path, or without ShowShellObjectNames the display
  // name.
  QString GetItemName(const TQivDriveListItem& pItem) const;
  // "label (path)" when the volume has a label, else the path.
  static QString DisplayName(const TQivDriveListItem& pItem);
  TDriveListColor StatusBarColor = 0xFF9090;
  TDriveListColor WarnColor = 0x00FFFF;
  TDriveListColor ErrorColor = 0x0000FF;
  // The name cells of all rows take a typed path (the list is not read-only); the
  // placeholder's always does.
  bool EditableNames = false;
  int WarnLevelPercent = 8;
  int ErrorLevelPercent = 2;
  // Rows of drives that are not available in the disabled text colour, and this sentence at
  // the end of their tool tip (none when empty).
  bool DimUnavailable = false;
  QString UnavailableHint;
  // StatusBarColor for a CD-ROM drive; else ErrorColor below ErrorLevelPercent, WarnColor
  // below WarnLevelPercent, StatusBarColor otherwise (compared unrounded and strictly).
  TDriveListColor GetSpaceColor(const TQivDriveListItem& pItem) const;

  // The text of a cell as the list shows it.
  QString CellText(int pRow, int pColumn) const;
  // Name: same paths by caption, else empty and "//" paths last, else CompareText of the
  // paths; sizes (and the used space) by bytes then caption; the bar by the rounded
  // percentage then caption; other columns keep their order. Negative, 0 or positive.
  int CompareDriveListItems(int pColumn, const TQivDriveListItem& pLeft, const TQivDriveListItem& pRight) const;

  // ---- QAbstractItemModel
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole = Qt::EditRole) override;
  QVariant headerData(int pSection, Qt::Orientation pOrientation, int pRole = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& pIndex) const override;

  // The list's user may change the ascending result of two rows by the column at pColumn
  // (the order then applies the direction).
  std::function<void(const TQivDriveListItem& pLeft, const TQivDriveListItem& pRight, int pColumn, int& pResult)>
      OnCompare;

private:
  // A valid index of this model's rows (no message for an invalid one, as checkIndex gives).
  bool IsRowIndex(const QModelIndex& pIndex) const;
  const TQivDriveListItem& DriveOf(uint64_t pSerial) const;
  TQivDriveListItem& DriveAt(int pRow);

  std::vector<TDriveListColumn> fColumns;
  // The list's own columns come first; those after them are an owner's.
  size_t fOwnColumnCount = 0;
  // The drive data of each row, by the row's serial number.
  QHash<uint64_t, TQivDriveListItem> fDrives;
  // The row being taken in: asked for while the base inserts it, before it has a serial.
  const TQivDriveListItem* fIncoming = nullptr;
  bool fShowShellObjectNames = true;
};

class QMenu;
class TQivDriveList;

// The drive list's column layout as a settings object: Columns holds one entry per column,
// "name,width,shown" (name: the column's canonical name; shown: 1 or 0), the entries
// separated by ";". Reading takes what it knows: unknown names and malformed entries are
// skipped, widths are bounded, a text over 64 KiB is ignored.
class TQivDriveListColumnLayout : public QObject
{
  Q_OBJECT
  Q_PROPERTY(QString Columns READ Columns WRITE SetColumns)
public:
  explicit TQivDriveListColumnLayout(TQivDriveList* pList);
  QString Columns() const;
  void SetColumns(const QString& pText);

private:
  TQivDriveList* fList;
};

class TQivDriveList : public TQivCustomFileList
{
  Q_OBJECT
public:
  // What a reading of a row finds: the space (Error 0) or the errno, the kind of drive, the
  // volume's label and the folder's info tip.
  struct TDriveReading
  {
    int Error = 0;
    TVolumeSpace Space;
    TVolumeKind Kind = TVolumeKind::Unknown;
    QString Label;
    QString InfoTip;
  };
  // How a row is read (ReadDrive unless a test sets another); called on a thread of its own.
  using TSpaceReader = std::function<TDriveReading(const QString& pPath)>;
  // statvfs of the path (GetVolumeSpace), the kind of its mount and, for a mount point on a
  // block device, the label; once the space is read, the info tip of the folder (its type
  // and date, as the shell lists' tips give them). May block as long as the file system does.
  static TDriveReading ReadDrive(const QString& pPath);
  // The drives to list (ListDrives unless a test sets another); called on a thread of its own.
  using TDriveSource = std::function<QList<TMountEntry>()>;
  // Whether a path is still the root of a mount (HasRoot unless a test sets another); asked on
  // the main thread when a drive's arrival is told.
  using TRootCheck = std::function<bool(const QString& pPath)>;
  // The mount table has a mount at pPath itself. Only the table is read, never the path (a
  // mount whose server is gone would keep the main thread).
  static bool HasRoot(const QString& pPath);

  explicit TQivDriveList(QWidget* pParent = nullptr);
  ~TQivDriveList() override;

  TQivDriveListModel* Model() const { return fDriveModel; }
  using QTreeView::edit;
  void SetSpaceReader(TSpaceReader pReader) { fSpaceReader = std::move(pReader); }
  void SetDriveSource(TDriveSource pSource) { fDriveSource = std::move(pSource); }
  void SetRootCheck(TRootCheck pCheck) { fRootCheck = std::move(pCheck); }

  // ---- filling
  // Lists the drives off the main thread (once at a time); they arrive as rows unchecked.
  void FillDriveList();
  // Clears the rows and fills the list again.
  void FullRefresh() override;
  // Fills the list and reads the space of every row again.
  void SmartRefresh() override;
  // The drive enumeration runs.
  bool IsPopulating() const { return fPopulating; }
  // A reading of space runs for some row.
  bool IsCalculating() const;
  // Adds a row for pPath unless it is excluded or listed, or OnAddPath refuses it; -1 when
  // none was added, else its position. Its space is read at once.
  int Add(const QString& pPath, bool pChecked);
  // Adds each path unchecked.
  void AddStrings(const QStringList& pPaths);
  // A row to type a path into, starting with pPath, selected and in editing (checked with
  // pChecked when the list shows check boxes); -1 while an edit runs, else its position.
  // A changed, absolute path is added checked and selected when the edit ends; an edit
  // cancelled, left unchanged, empty or relative only removes the row.
  int AddEditable(const QString& pPath, bool pChecked);
  // Removes the row of pPath.
  void DeleteItem(const QString& pPath);
  // A row's path is being typed or edited in place.
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
  // The selected rows' paths, in row order.
  QStringList SelectedRowPaths() const { return SelectedPaths(); }
  // Removes the selected rows, as the Delete key does: each local path goes to the exclude
  // list (another computer's path does not). Answers how many rows went.
  int DeleteSelected();
  int SelectedCount() const;
  // The list's own commands on the selected rows, after the command hooks: saDelete is
  // DeleteSelected (the rows leave the list; no file is touched), saCopy puts the rows'
  // paths on the clipboard (Ctrl+C), saExplore opens them in the desktop's application for
  // folders. False for any other command, without a selection and
  // when a hook refuses. The keys and the double click of the custom file list run their
  // commands here, so that Enter and a double click open nothing.
  bool InvokeCommandOnSelected(const TShellCommand& pCommand) override;
  // The list's context menu at pGlobalPos, as its context-menu policy gives it: by default
  // the program's menu of the selected rows (CreateItemContextMenu), after OnContextPopup;
  // otherwise the owner's actions, or customContextMenuRequested at the point in the
  // viewport. The verb that ran; empty when none did.
  QString ShowContextMenu(const QPoint& pGlobalPos) override;
  // The program's menu over the selected rows (mounts and added folders) is the custom file
  // list's CreateItemContextMenu, "Drive menu": no properties window exists, Cut is never
  // offered. Move to Trash and Delete only take the rows off the list, as the Delete key
  // does; Rename edits the row's path in place; the rest runs through the menu (a paste into
  // the folder through the engine). A read-only list offers nothing that changes files or
  // rows.
  // Asked before the menu is shown: Sender, the point in the viewport, Handled (starts
  // false; true shows no menu).
  std::function<void(QObject* Sender, const QPoint& pPos, bool& pHandled)> OnContextPopup;
  // The hooks asked before a command of the menu or of InvokeCommandOnSelected runs are the
  // custom file list's OnBeforeCommand and OnBeforeShellCommand.
  // A file operation of the menu that ended (a paste) is told through the base's OnOperation.
  // Sorts the rows by the model's sort column and order, then scrolls the selected row into
  // view; nothing while an in-place entry runs (its end sorts).
  void DoSort();
  // The rows checked, sorted.
  QStringList CheckedDrives() const;
  // Paths that are not added (a row deleted with the Delete key is put here).
  const QStringList& ExcludeList() const { return fExcludeList; }
  void SetExcludeList(const QStringList& pPaths);
  // Takes pPath off the exclude list.
  void RemoveFromExcludeList(const QString& pPath);

  // ---- settings
  // On (the default), no row takes a typed path but the one of AddEditable. Off, F2 or a
  // click on the selected row edits its path, and a changed, absolute path replaces the row
  // by a checked row of that path.
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool pValue);
  bool ShowShellObjectNames() const { return fDriveModel->ShowShellObjectNames(); }
  void SetShowShellObjectNames(bool pValue) { fDriveModel->SetShowShellObjectNames(pValue); }
  TDriveListColor StatusBarColor() const { return fDriveModel->StatusBarColor; }
  // Stores the colour; a changed colour refreshes the list when it is enabled.
  void SetStatusBarColor(TDriveListColor pColor);
  bool CheckIfExists = false;
  // The mounts of cloud storage clients (IsCloudFileSystemType) listed from the next filling
  // on are cloud rows: always available, their space never read (the provider's figures
  // mean nothing, and reading them waits for the network), their path never checked.
  bool IncludeClouds = false;
  // Milliseconds between space readings of all rows; 0: none.
  uint32_t DefaultUpdateInterval() const { return fDefaultUpdateInterval; }
  void SetDefaultUpdateInterval(uint32_t pValue);
  // How long a reading may take before its row shows "not responding".
  int SpaceTimeLimit = cVolumeReadingTimeLimitMs;
  // The text of a row whose reading does not answer.
  static QString NotRespondingText();
  // The bar in pRect, shrunk by pInset: frame, fill of pPercent in pColor, pText centred, in
  // the button text colour beside the fill and over it in black or white, whichever reads
  // on pColor (TColorHelper::ReadableTextColor).
  static void DrawPercentageBar(QPainter* pPainter, const QPalette& pPalette, const QRect& pRect, double pPercent,
                                const QColor& pColor, int pInset, const QString& pText);

  // Reads the space of the row again (not while a reading of it runs).
  void RefreshItemSpace(int pRow);
  // What the change notifier reports (pEvent a TNotificationEvent): an arriving drive is
  // added (one whose path is no mount root any more by then counts as gone), a removable one
  // that went removed, every row's space read a second later; a
  // folder added by path that another process renamed (pNewPath) follows its folder, one
  // deleted leaves the list; a row's folder updated, or a watched folder whose changes were
  // lost, has the space of its rows read again. During an in-place entry it is kept for the end of the entry,
  // which then refreshes the list.
  void ShellChanged(int pEvent, const QString& pPath, const QString& pNewPath = QString());
  // A change the list would handle is offered first to the base's OnShellNotification.
  // The folders watched for the rows added by path (one watch per folder that holds them)
  // are the custom file list's WatchedFolderCount.
  // Waits until the watches asked for so far are in place, at most pGuard.
  bool WaitUntilWatching(std::chrono::milliseconds pGuard) const;
  // Makes the columns anew: ColumnsCreated lets its handlers change them, then the header
  // shows them.
  void CreateColumns();
  // Shows or hides a column by its id (drive health stays hidden).
  void SetColumnVisibility(const TShellColumnId& pId, bool pVisible);
  // The header's menu, made anew: one checkable entry per column, by its header caption,
  // checked when shown; the name column cannot be hidden, drive health is not offered.
  // Owned by the list; a right click on the header shows it.
  QMenu* CreateHeaderMenu() override;
  // The column layout to register with the settings; owned by the list.
  TQivDriveListColumnLayout* ColumnLayout() const { return fColumnLayout; }

  // A row's path was checked, once, with its first reading (shiPathCheckFailed when it is
  // not there), and each time the texts of its space columns were made (shiDataLoaded; the
  // presenter adds its own columns then). The row is in the list while it is told.
  std::function<void(TQivDriveList* Sender, int pRow, TQivListItemAction pAction)> OnListItemAction;

Q_SIGNALS:
  // A row's free space changed.
  void DriveSpaceChanged(const QString& pPath, int64_t pTotalSpace, int64_t pFreeSpace);
  // The enumeration of the drives ended.
  void Populated();
  // A reading of a row passed the time limit.
  void ItemNotResponding(const QString& pPath);
  // The columns were made anew (FullRefresh); a handler may change captions, widths and
  // visibility through the model.
  void ColumnsCreated();
  // No reading of space runs any more (but those that passed the time limit).
  void CalculationsFinished();
  // The user showed or hid a column with the header menu.
  void ColumnVisibilityChanged(const TShellColumnId& pId, bool pVisible);

protected:
  // The custom file list's keys, whose commands are the list's own (InvokeCommandOnSelected);
  // F5 is SmartRefresh, and Delete, when no path is being typed in, is DeleteSelected.
  void keyPressEvent(QKeyEvent* pEvent) override;
  void contextMenuEvent(QContextMenuEvent* pEvent) override;
  bool edit(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent) override;
  void closeEditor(QWidget* pEditor, QAbstractItemDelegate::EndEditHint pHint) override;
  void changeEvent(QEvent* pEvent) override;
  // A tip asked for a row reads its space again (the tip shows what is known meanwhile).
  bool viewportEvent(QEvent* pEvent) override;
  // Nothing is dropped onto the list, and its rows are read by the list itself.
  bool TakesDrops() const override { return false; }
  bool FillsOnPool(const TQivShellListItem& /*pItem*/) const override { return false; }
  // The row menu: the rows by path, named "Drive menu", read-only as the list is, never
  // offering Cut; a delete only takes the rows off (DeleteSelected), Rename edits the one
  // selected row's path.
  Ref<IItemIdListCollection> SelectionCollection() const override;
  QString ItemMenuName() const override;
  bool MenuReadOnly() const override;
  QStringList LeftOutMenuVerbs() const override;
  bool DeleteTakesRowsOff() const override { return true; }
  void RemoveSelectedRows() override;
  bool RenameSelected() override;
  // What the list's watcher tells (the drives and the folders of the rows added by path):
  // ShellChanged.
  void ShellChangeNotify(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath) override;
  // The bar column, on the shell lists' delegate: a frame in the button colours, the free
  // share filled in the row's bar colour, the percentage centred; columns of 10 pixels or
  // less show the text only. The name column of a drive that is not available gets a cross
  // over its icon.
  bool PaintCell(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;
  void PaintCellOver(QPainter* pPainter, const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override;

private:
  friend class TQivDriveListColumnLayout;
  void ApplyColumns();
  void ScrollToSelected();
  void FinishLabelEdit(bool pCancelled, const QString& pTyped);
  void ListItemAction(int pRow, TQivListItemAction pAction);
  void CalculateItemSpace(int pRow);
  void UpdateDiskSpace(const QString& pPath, uint64_t pSerial, const TDriveReading& pReading);
  void SpaceTimedOut(const QString& pPath, uint64_t pSerial);
  void DrivesListed(uint64_t pSerial, const QList<TMountEntry>& pDrives);
  void UpdateTimerTimer();
  bool IsExcluded(const QString& pPath) const;
  int AddRow(const QString& pPath, bool pChecked, bool pDrive, bool pCloud = false);
  // The folder that is watched for a row; empty for a row that is not followed.
  static QString FollowedFolderOf(const TQivDriveListItem& pItem);
  void FollowRows(int pFirst, int pLast, bool pFollow);
  // A followed row's folder was renamed or deleted by another process.
  void FolderChanged(int pEvent, const QString& pPath, const QString& pNewPath);
  // The selected rows' paths, in row order.
  QStringList SelectedPaths() const;

  TQivDriveListModel* const fDriveModel;
  QMenu* fHeaderMenu = nullptr;
  bool fApplyingColumns = false;
  QString fEditStartPath;           // the first text of an in-place entry
  QPersistentModelIndex fEditIndex; // the row of the in-place entry
  bool fReadOnly = true;
  std::optional<bool> fReadOnlyAfterEntry; // ReadOnly to restore when AddEditable's entry ends
  bool fRefreshLater = false;              // a change arrived during an in-place entry
  TQivDriveListColumnLayout* fColumnLayout;
  std::shared_ptr<TDriveSpaceReplies> fReplies;
  TSpaceReader fSpaceReader;
  TDriveSource fDriveSource;
  TRootCheck fRootCheck;
  QStringList fExcludeList;
  QTimer* fUpdateTimer;
  bool fWatchingDrives = false;
  // changes of followed folders told during an in-place entry: event, path, new path
  struct TLaterChange
  {
    int Event;
    QString Path;
    QString NewPath;
  };
  QList<TLaterChange> fLaterChanges;
  uint32_t fDefaultUpdateInterval = 10000;
  bool fPopulating = false;
  uint64_t fNextSerial = 1;
  uint64_t fEnumerationSerial = 0;
  // The reading running for a path: kept until it answers, across refreshes and deleted
  // rows, so that a path never has two.
  struct TRunningReading
  {
    uint64_t Serial = 0;
    bool TimedOut = false;
  };
  QHash<QString, TRunningReading> fRunning;
};
