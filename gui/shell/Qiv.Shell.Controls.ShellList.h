// TQivShellList: the contents of one folder as a list, one row per entry with its icon, name
// and the folder's columns, optionally a " .. " row that leads to the parent folder.
//
// Filling: the folder is read on a worker (names and entry types only); the rows arrive
// at once, sorted by name, and are painted. Their column values, lstat sizes and icons are
// made by work items on the global pool, the top rows first, and arrive row by row; the main
// thread reads no file status for them.
//
// Computer: the rows are the mounted file systems, with the drives' columns (type of storage,
// total size, free space, file system). The type of storage and the file system come from
// the mount table at once; the rest of a row (its space through statvfs, its status and icon)
// is read on a thread of its own, at most one reading per drive at a time, as the drive list
// reads its rows: a hung network mount keeps that thread only. A drive that has not answered
// within SpaceTimeLimit counts as filled without its values, which arrive when it answers.
//
// Keeping current (AutomaticRefresh): one change-notifier watch on the shown folder, never
// recursive. Entries created, changed, deleted or renamed in it change their rows at once;
// lost events (the kernel's queue overflowed) and changes elsewhere start the update timer
// (rows + 300 ms), after which the rows are reconciled with the folder (SmartRefresh). The
// folder itself deleted moves the list up to the nearest folder that exists.
//
// In-place rename goes through the row's shell item (IItemIdList::Rename): a refused name
// or a taken one changes nothing and is reported through RenameFailed.
//
// Commands (Qiv.Shell.Controls.ShellList.Commands.cpp): the keys (Enter opens, Backspace
// and Alt+Up go up, Alt+Left and Alt+Right move in the history, F2 renames, Delete moves
// into the Trash and Shift+Delete deletes, Ctrl+C, Ctrl+X and Ctrl+V, F5, Ctrl+A, Escape
// clears the cut marks), the double click, the item menu (the program's shell menu) and
// the background menu (Qiv.Shell.Controls.BackgroundMenu). Each passes the hooks of the
// list's shell browser first; file operations run through the file-operation engine.
//
// Thumbnail mode: the thumbnails of the painted rows are made on TThumbnailThreadPool (the
// desktop's cache, else made from the file, else the file's icon), top rows first, and
// arrive queued; those of rows that went or of a folder no longer shown are dropped.
//
// Drag and drop: the selected rows (never " .. ") are dragged as file URIs (TDragData),
// marked neither copied nor cut. Drops go into the folder of the row under the cursor, the
// parent folder for the " .. " row, or the shown folder over the empty area and over rows
// that take nothing (files), never into the folder a drag from this same list came from;
// they run through TShellDrop (copies and moves by the file-operation engine, links as
// symbolic links) and are reported through OnOperation once done. CopyMode, the allowed
// effects and the events OnBeforeShellDrag, OnShellDragOver and OnBeforeShellDrop narrow
// or veto them; Ctrl copies, Shift moves, Ctrl+Shift links.
//
// Shell link (Qiv.Shell.Controls.ShellList.Link.cpp): registered with a window's
// TQivShellLink, the list moves with the other linked controls and tells them where it went
// (never echoed back to it), asks the link's veto before each move, tells the row chosen,
// forwards F5, keeps the link's history and shows the link's check-mark selection.
//
// Threads: main thread only; work items report back queued and are dropped after a refresh.
#pragma once

#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"
#include "gui/shell/Qiv.Shell.Controls.Volumes.h"
#include "platform/Platform.Volumes.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/ShellLink.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QMenu;
class TNavlora;
class TQivBackgroundContextMenu;
class TQivShellList;
using TShellListReplies = TListReplies<TQivShellList>;

// The most entries of a folder the list shows; the rest are not listed.
constexpr int cMaxFolderListEntries = 1 << 20;

// Restoring a remembered selection is skipped above this many names times rows.
constexpr qint64 cMaxRestoreSelectionWork = 3'000'000;

// How the list keeps each folder's columns (order, widths) and sort column: not at all, in
// memory per kind of folder, in the per-folder view-state bags, or in one bag per kind.
enum class TQivPersistViewSettings : uint8_t { None, Temporary, Persistent, PersistentSpecialFolder };

// Where the background picture goes: once at the top left, once at the bottom right, or
// repeated over the whole area.
enum TQivBackgroundImageStyle : uint8_t { bisLeftTop, bisRightBottom, bisTiled };

class TQivShellList : public TQivBaseShellListView, public virtual IQivSupportsFilter
{
  Q_OBJECT

public:
  explicit TQivShellList(QWidget* pParent = nullptr);
  ~TQivShellList() override;

  // ---- the folder
  QString Path() const;
  // Shows the folder at pPath (a full refresh); the folder shown already with its rows
  // changes nothing. A path that is not there or is no folder leaves the list on its folder
  // (read again) and, with ShowErrorMessages, says so.
  void SetPath(const QString& pPath);
  Ref<IItemIdList> FolderIdList() const { return fFolder; }
  void SetFolderIdList(const Ref<IItemIdList>& pFolder);
  // The special folder shown: SF_FILESYSTEMFOLDER for a folder of files that is no special
  // one, SF_DRIVES for Computer (also while no folder is shown yet). Setting one shows it
  // (Computer: the mounted file systems as rows, the drives the folder combo box lists);
  // SF_FILESYSTEMFOLDER, SF_UNKNOWN and SF_INVALID are ignored.
  TQivShellFolder SpecialFolder() const;
  void SetSpecialFolder(TQivShellFolder pValue);
  // The mounted file systems Computer lists (ListDrives unless a test gives others); called
  // on a worker.
  using TDriveSource = std::function<QList<TMountEntry>()>;
  void SetDriveSource(TDriveSource pSource) { fDriveSource = std::move(pSource); }
  // How Computer reads the space of a drive (GetVolumeSpace unless a test gives another); called
  // on a thread of its own, it may block as long as the file system does. 0 or the errno.
  using TSpaceReader = std::function<int(const QString& pPath, TVolumeSpace& pSpace)>;
  void SetSpaceReader(TSpaceReader pReader) { fSpaceReader = std::move(pReader); }
  // How long Computer waits for a drive's reading before its row counts as filled.
  int SpaceTimeLimit = cVolumeReadingTimeLimitMs;
  // To the parent folder (the nearest one still there), unless the hooks refuse saGoUp or
  // the link's veto the move; the row of the folder left is then selected, current and
  // scrolled into view once listed. False at the root, without folder and when refused.
  bool GoUp() override;
  // The change notifier's handler: rows of single entries change at once, other changes
  // reconcile the rows after the update delay; Computer adds and removes its drives.
  void ShellNotification(int pEvent, const QString& pPath1, const QString& pPath2);
  // What the list watches (its folder, or the mount table for Computer).
  const TQivShellChangeNotifier& Notifier() const { return *fNotifier; }

  // ---- column settings
  TQivPersistViewSettings PersistViewSettings() const { return fPersistViewSettings; }
  void SetPersistViewSettings(TQivPersistViewSettings pValue);
  // Writes the shown columns to the view settings of the folder (done on leaving it).
  void StoreColumnState();
  // The name of the view settings the folders' columns are kept under ("": the default
  // ones); a new name opens them for the shown folder, where its columns go when it is left.
  const QString& PropertyBagName() const { return fPropertyBagName; }
  void SetPropertyBagName(const QString& pValue);

  // ---- what is shown
  bool ShowHidden() const { return fShowHidden; }
  void SetShowHidden(bool pValue);
  bool ShowFolders() const { return fShowFolders; }
  void SetShowFolders(bool pValue);
  bool ShowFiles() const { return fShowFiles; }
  void SetShowFiles(bool pValue);
  bool ShowParentFolder() const { return fShowParentFolder; }
  void SetShowParentFolder(bool pValue);
  // File-name masks separated by ";" ("*" when there is none): files of other names are
  // not listed, folders always are. A different value reads the folder again. The shell
  // link's FilterChanged sets it.
  QString Filter() const;
  void SetFilter(const QString& Filter) override;
  // Only items of the file system; each assignment reads the folder again.
  bool FileSystemOnly() const;
  void SetFileSystemOnly(bool pValue);
  // Compressed entries drawn blue, encrypted ones green (green when both).
  bool ColorCompressed() const { return fColorCompressed; }
  void SetColorCompressed(bool pValue);
  bool ColorEncrypted() const { return fColorEncrypted; }
  void SetColorEncrypted(bool pValue);
  // Hidden entries drawn ghosted, outside thumbnail mode (default True); a change reads
  // the folder again.
  bool ShowOverlayIcons() const { return fShowOverlayIcons; }
  void SetShowOverlayIcons(bool pValue);
  // The picture behind the rows, kept as a copy at its own size (a null image: none); the
  // rows' texts stay without a background of their own over it.
  const QImage& BackgroundImage() const { return fBackgroundImage; }
  void SetBackgroundImage(const QImage& pValue);
  bool HasBackgroundImage() const { return fBackgroundImage.width() > 0; }
  TQivBackgroundImageStyle BackgroundImageStyle() const { return fBackgroundImageStyle; }
  void SetBackgroundImageStyle(TQivBackgroundImageStyle pValue);
  void SetThumbnails(bool pValue) override;
  bool AutomaticRefresh() const { return fAutomaticRefresh; }
  void SetAutomaticRefresh(bool pValue);

  // ---- rows
  // The full path of a row; "" for an index without row.
  QString GetFullPath(int pIndex) const;
  // Whether the row's item is a folder; false for an index without row.
  bool IsFolder(int pIndex) const;
  // The kind of special folder the row's item is; SF_INVALID for an index without row.
  TQivShellFolder IsSpecialObject(int pIndex) const;
  // The sum of the sizes of the files of the selected rows (folders and the parent-folder
  // row add nothing).
  int64_t SelectedFilesSize() const;
  // The row of the entry named as pItemIdList's last part; -1 for nil, an item that is not
  // there and a name without row.
  int FindItem(const Ref<IItemIdList>& pItemIdList) const;
  // Each new row before it is listed: CanAdd false leaves it out, a caption other than its
  // name (ignoring case) becomes its CustomCaption.
  std::function<void(TQivShellListItem& Item, bool& CanAdd)> OnAddItem;
  // At the start of every full refresh.
  std::function<void(QObject* Sender)> OnBeforeFullRefresh;
  // The items of the selected rows but the parent-folder row, in row order.
  QList<Ref<IItemIdList>> GetSelectedElements() const;
  // The names of the selected rows; selecting by names selects exactly the rows of those
  // names (unknown names are ignored).
  QStringList SelectedFiles() const;
  // The row of the last name found becomes the current row.
  void SetSelectedFiles(const QStringList& pNames);
  // The names of the selected rows remembered, e.g. before FullRefresh.
  void SaveState() override;
  // The remembered rows selected again: at once when the rows are listed; while the folder
  // is being read, each row as it arrives.
  void RestoreState() override;
  // Selects the rows of the remembered names and forgets them: every row when each row is
  // named, nothing when names times rows exceed cMaxRestoreSelectionWork; the selected row
  // is scrolled into view 300 ms later, once the rows are laid out.
  void SetSelectedItems();
  TQivSelectionState GetItemSelectionState(int pIndex) const { return fModel->GetItemSelectionState(pIndex); }

  // ---- drag and drop
  // The effect forced on drags and drops (deDefault: none forced; deNone: no drops).
  TQivDropEffect CopyMode() const { return fCopyMode; }
  void SetCopyMode(TQivDropEffect pValue) { fCopyMode = pValue; }
  // Each also resets CopyMode to deDefault.
  void SetAllowedDragEffects(TQivDropEffects pValue) override;
  void SetAllowedDropEffects(TQivDropEffects pValue) override;
  // The drag data of the selected rows but " .. "; nil when none is selected.
  std::unique_ptr<QMimeData> CreateDragData() const;
  // The drop effects (DROPEFFECT_*) a drag of the selected rows allows: CopyMode within
  // AllowedDragEffects, moves only out of a folder the user may change.
  int DragEffectsOfSelection() const;
  // The folder a drop on pRow goes into: the parent folder for " .. ", a folder row's path;
  // for -1 the shown folder, but none while the drag came from this list. "" for none.
  QString GetDropTargetFor(int pRow) const;
  // Sender, the data of a starting drag: replaced, or reset to cancel the drag.
  std::function<void(QObject* Sender, std::unique_ptr<QMimeData>& pDraggedFiles)> OnBeforeShellDrag;
  // Sender, the row under the drag (-1: the list itself), the dropped files, the key state,
  // the point: may force or forbid (deNone) the effect there.
  std::function<void(QObject* Sender, int pDropRow, const QStringList& pDroppedFiles, int pKeyState, int X, int Y,
                     TQivDropEffect& pCopyMode)>
      OnShellDragOver;
  // Sender, the row dropped on (-1: the list itself), the dropped files, whether to drop
  // (false cancels), the key state.
  std::function<void(QObject* Sender, int pDropRow, const QStringList& pDroppedFiles, bool& pExecuteDrop,
                     int pKeyState)>
      OnBeforeShellDrop;

  // ---- refreshing
  // Empties the list and reads the folder again.
  void FullRefresh() override;
  // Reconciles the rows with the folder: rows of entries gone go, new entries come, the
  // rest are filled again.
  void SmartRefresh() override;
  // Column values and icons are still being made.
  bool IsFilling() const { return fPendingFills > 0; }
  bool IsPopulating() const { return fPopulating; }

  // ---- commands, context menus and keys (Qiv.Shell.Controls.ShellList.Commands.cpp)
  // Every command first passes the hooks of the list's shell browser (OnBeforeCommand,
  // OnBeforeShellCommand), which may refuse it; a read-only list refuses whatever changes
  // files. Operations the list ran are reported through OnOperation, the ones the
  // file-operation engine runs when it is done, with what it did.
  TOnBeforeCommand& OnBeforeCommand();
  TOnBeforeShellCommand& OnBeforeShellCommand();
  // Told of each verb chosen in the item menu before the hooks; Execute false refuses it.
  TOnContextMenuSelectEvent& OnContextMenuSelect();
  // The hooks: false when one refused the command. Copy, cut and paste clear the cut marks.
  bool DoBeforeCommand(TBeforeCommandEventArgs& pArgs);
  // Runs the command on the selected rows (Enter on the parent-folder row goes up, on a
  // folder or a link to one opens it in the list); false when refused or it failed.
  bool InvokeCommandOnSelected(const TShellCommand& pCommand);
  // Runs the command on the shown folder ("NewFolder" makes one with its editor open).
  bool InvokeCommandOnFolder(const TShellCommand& pCommand);
  // A new folder pName (empty: "New Folder", numbered when taken); with pEditMode its row
  // is selected and its caption editor opened once it is listed.
  bool CreateDir(const QString& pName, bool pEditMode);
  // Symbolic links in the folder to the clipboard's files (an existing name is skipped).
  int PasteShortcuts();
  // The menu of the selected rows (nil without one): the program's shell menu with the
  // entries of PopupMenu after it (before it without ShowContextMenuOnTop); PopupMenu's
  // entries alone when the rows' menu cannot be made.
  std::unique_ptr<QMenu> CreateItemContextMenu();
  // The owner's entries merged into the item menu (not owned).
  QPointer<QMenu> PopupMenu;
  // The shell's entries above the owner's in the item menu.
  bool ShowContextMenuOnTop() const { return fShowContextMenuOnTop; }
  void SetShowContextMenuOnTop(bool pValue) { fShowContextMenuOnTop = pValue; }
  QString ShowContextMenu(const QPoint& pGlobalPos) override;
  bool ShowBackgroundMenu(const QPoint& pGlobalPos) override;
  // Shown on the empty area instead of the built-in menu when set (not owned).
  QPointer<QMenu> BackgroundPopupMenu;
  // The built-in menu of the empty area, made on first use for the folder shown.
  TQivBackgroundContextMenu* BackgroundContextMenu();
  void ClearCutStates();
  TQivShellOperations OperationsForCommand(const TShellCommand& pCommand) const;
  // Back (negative) or forward in the folders shown: with a shell link the link moves every
  // control, this list among them.
  void MoveInHistory(int pDelta);
  bool IsMovePossible(int pDelta) const;

  // ---- the shell link (Qiv.Shell.Controls.ShellList.Link.cpp; the base registers)
  // Another control moved: the list shows pItemIdList unless it shows it already.
  void ChangePath(const Ref<IItemIdList>& pItemIdList) override;
  // Another control chose a file of the folder shown: its row becomes the selection (once
  // listed; nil FilePIDL: no row), unless the user selected several rows.
  void ChangeFile(const Ref<IItemIdList>& FolderPIDL, const Ref<IItemIdList>& FilePIDL) override;
  // The clipboard holds files (Paste can run).
  static bool ClipboardHasFiles();
  // Replaces the default command of a double click when set.
  std::function<void()> OnDblClick;
  using TQivBaseShellListView::edit;

Q_SIGNALS:
  // The folder was read and its rows are in the list (the values may still be coming).
  void Populated();
  // Every row has its values and icon (on Computer, a drive that did not answer within
  // SpaceTimeLimit counts as filled; when its values arrive later, this is told again).
  void ItemsFilled();
  void PathChanged();
  // Model changes the watcher caused, by name.
  void ItemAdded(const QByteArray& pName);
  void ItemRemoved(const QByteArray& pName);
  void ItemRenamed(const QByteArray& pOldName, const QByteArray& pNewName);
  // A command failed (also shown in a message box with ShowErrorMessages).
  void CommandFailed(const QString& pMessage);

protected:
  void keyPressEvent(QKeyEvent* pEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
  // A caption editor opens only for a selection the hooks let be renamed.
  bool edit(const QModelIndex& pIndex, EditTrigger pTrigger, QEvent* pEvent) override;
  Ref<IItemIdList> ColumnFolder() const override { return fFolder; }
  void RowRenamed(int pRow, const QString& pOldPath, const Ref<IItemIdList>& pNewItem) override;
  // The parent-folder row, and rows whose values are still being made, show their path.
  bool TipIsPath(const TQivShellListItem& pItem) const override
  {
    return pItem.IsParentFolderItem || !pItem.Initialized;
  }
  // Back and forward through MoveInHistory.
  bool MoveInHistoryByButton(int pDelta) override;
  void FillColumn(int pColumn) override;

protected:
  // Shows the background picture as it now is (the picture or its style changed).
  virtual void ApplyBackgroundImage();
  void PaintBackground(QAbstractItemView* pView) override;
  void RequestThumbnails(const std::vector<TThumbnailRequest>& pRequests) override;
  void ChangeScale() override;
  void startDrag(Qt::DropActions pSupportedActions) override;
  void BeginOleDrag(Qt::MouseButton pButton) override;
  void DragOver(QDragMoveEvent* pEvent) override;
  void Drop(QDropEvent* pEvent) override;
  void DragLeave() override;

private:
  // The folder's columns and sort column from the view settings.
  void CreateColumns();

  // Chooses the drop target for the row under the drag (-1 none) with pKeyState at pPoint.
  void ChooseDropTarget(int pRow, int pKeyState, const QPoint& pPoint);
  // The target for pEvent's row and keys (chosen again when either changed) and the effect
  // (DROPEFFECT_*) a drop there has; pAllowed (may be null) gets the effects the source and
  // the target allow.
  int DropEffectAt(QDropEvent* pEvent, int* pAllowed = nullptr);
  // A drop's end on the main thread: reported when it did any file.
  void DropDone(int pEffect, const QStringList& pDone, const QString& pDestination);

  // ---- commands (Qiv.Shell.Controls.ShellList.Commands.cpp)
  void SetUpCommands();
  bool HandleOpen(const Ref<IItemIdList>& pItem, const TShellCommand& pCommand);
  // Runs a verb of the program's menu on pItems (empty: the folder's background).
  bool RunVerb(const QString& pVerb, const QList<Ref<IItemIdList>>& pItems, bool pAllowUndo = true);
  // The verb a menu entry chose, after the hooks (source ContextMenu) allowed it.
  void RunMenuVerb(const QString& pVerb, const QList<Ref<IItemIdList>>& pItems);
  // The caption of a row made for the list's name format ("" when its own name shows).
  QString ShellNameCaption(const TQivShellListItem& pItem) const;
  // The end of an engine operation: deletes report what went, pastes what the engine
  // copied or moved (nothing when it did none).
  TOnOperationFinishedEvent ReportWhenDone(const QString& pVerb, const QStringList& pPaths,
                                           const QString& pPasteFolder);
  void EditRowWhenListed(const QString& pPath);
  void EditListedRow();
  void ShowCommandError(const QString& pMessage);
  Ref<IItemIdListCollection> SelectionCollection() const;

  // ---- the shell link (Qiv.Shell.Controls.ShellList.Link.cpp)
  void SetUpLink();
  // The link's veto; true without a link.
  bool CanNavigate(const Ref<IItemIdList>& pFolder);
  // After the folder changed: the history (without a link) or the link told.
  void AnnouncePath();
  // The row chosen told to the link, but not an empty selection while a file another
  // control chose is still being listed.
  void NotifyLinkOfSelection(const Ref<IItemIdList>& pItem) override;
  // F5: the list and the linked controls refreshed.
  void RefreshLinked();
  // Backspace: up, unless the link hides the parent-folder row.
  void GoUpByKey();
  // Selects the row of fSelectWhenListed once it is listed (asked again as rows arrive).
  void SelectListedFile();

  QByteArray fSelectWhenListed; // the name of the file another control chose
  // Names SaveState remembered; rows listed later are selected by RestoreOldSelection.
  QSet<QString> fOldSelection;
  // The row selected when its name was remembered (the name is forgotten then).
  void RestoreOldSelection(int pRow);
  std::unique_ptr<TNavlora> fNavlora;
  std::unique_ptr<TQivBackgroundContextMenu> fQivBackgroundCM;
  bool fIsMoving = false;
  QByteArray fEditWhenListed; // the name whose row opens its editor once listed
  QString fLastMenuVerb;      // what the shown menu ran

  struct TEntry
  {
    QByteArray Name;
    bool IsFolder = false;
  };
  // One of Computer's drives, as the mount table tells it.
  struct TComputerDrive
  {
    TVolumeKind Kind = TVolumeKind::Unknown;
    QString FileSystemType;
  };
  using TComputerDrives = QHash<QByteArray, TComputerDrive>; // by row name
  void Populate();
  // Reads the folder's names on the worker pool; the rows of entries gone go, new entries
  // come, and with pRefillRows the other rows are filled again.
  void ReadFolderAgain(bool pRefillRows);
  // The watch of the shown folder is in place: entries made or removed before it began are
  // caught up with (after a reading that runs).
  void CatchUpWithFolder();
  // pDrives: Computer's drives (empty for a folder).
  void EnumerationDone(uint64_t pGeneration, std::vector<TEntry> pEntries, bool pRefillRows, TComputerDrives pDrives);
  void AddEntries(std::vector<TEntry> pEntries, bool pAnnounce);
  // Removes the row of an entry that left the folder; a cut one's path goes to pCutGone.
  void RemoveVanishedRow(int pRow, QStringList& pCutGone);
  // Reports the cut entries that left the folder (sopCut, sopRemove), if any.
  void ReportCutGone(const QStringList& pCutGone);
  bool ShouldShow(const QByteArray& pName, bool pIsFolder) const;
  // Computer is shown: the rows are mount points, named by their full paths.
  bool IsComputerShown() const;
  // Mount points are no entries of a folder: they are not cut, deleted or renamed here.
  bool RefusedOnComputer(const TShellCommand& pCommand) const;
  TQivShellListItem MakeItem(const QByteArray& pName, bool pIsFolder) const;
  // Queues work items that fill the rows of these names.
  void FillRows(const QList<QByteArray>& pNames);
  void FillDone(uint64_t pGeneration, const QList<QByteArray>& pNames, std::vector<TQivShellListItemData> pData);
  void ThumbnailDone(uint64_t pGeneration, const QByteArray& pName, int pIndex, QImage pImage);
  // A change while Computer is shown: drives that came or went.
  void ComputerNotification(TNotificationEvent pEvent, const QString& pPath);
  // Computer's rows: the values the mount table gives set at once, the rest read on a thread
  // of the drive's own (none while one of its readings runs: that one answers for it).
  void ReadDriveRow(const QByteArray& pName);
  void DriveRowRead(const QByteArray& pName, uint64_t pSerial, const TQivShellListItemData& pData);
  void DriveReadingTimedOut(const QByteArray& pName, uint64_t pSerial);
  // The fills counted for the shown rows are all in: sorted by a value column, told.
  void FillsFinished();
  // pPath's name when it is an entry of the shown folder; else empty.
  QByteArray NameInFolder(const QString& pPath) const;
  void RestartUpdateTimer();
  // The update delay ran out: the rows are reconciled with the folder.
  void UpdateTimerElapsed();
  void WatchFolder();

  // Where work items answer; detached when the list goes.
  std::shared_ptr<TShellListReplies> fReplies;
  Ref<IItemIdList> fFolder;
  std::unique_ptr<TQivShellChangeNotifier> fNotifier;
  TShellListWatches fWatches;
  QTimer fUpdateTimer;
  uint64_t fGeneration = 0;
  int fPendingFills = 0;
  bool fPopulating = false;
  bool fCatchUpAfterReading = false; // the watch began while a reading ran
  // The names the watch changed while a reading ran: the reading may be older than those
  // changes, so its result leaves their rows to the changes.
  QSet<QByteArray> fChangedWhileReading;
  bool fAwaitingFirstFill = false; // Populate's reading has not answered yet
  bool fShowHidden = false;
  bool fShowContextMenuOnTop = false;
  bool fShowFolders = true;
  bool fShowFiles = true;
  bool fShowParentFolder = false;
  bool fAutomaticRefresh = true;
  bool fColorCompressed = false;
  bool fColorEncrypted = false;
  bool fShowOverlayIcons = true;
  TDriveSource fDriveSource;
  TSpaceReader fSpaceReader;
  // Computer's drives, as the last reading of the mount table gave them.
  TComputerDrives fComputerDrives;
  // The readings of drives that run, by row name; they outlive a refresh (the one of a hung
  // mount answers for the rows of that drive made since).
  struct TDriveReading
  {
    uint64_t Serial = 0;
    uint64_t Generation = 0; // the rows whose fills count it (fPendingFills) while Pending
    bool Pending = false;
    bool TimedOut = false; // it passed SpaceTimeLimit
    bool Again = false;    // the row was asked for again meanwhile: read once more after it
  };
  QHash<QByteArray, TDriveReading> fDriveReadings;
  uint64_t fLastDriveReading = 0;
  QImage fBackgroundImage;
  TQivBackgroundImageStyle fBackgroundImageStyle = bisTiled;
  void ApplyKindColors();
  TQivPersistViewSettings fPersistViewSettings = TQivPersistViewSettings::Temporary;
  QString fPropertyBagName;
  // The columns were set up for the shown folder and are written back when it is left.
  bool fColumnStateToSave = false;
  // drag and drop
  TQivDropEffect fCopyMode = deDefault;
  TQivDropEffect fCopyModeForDropTarget = deNone; // the effect in force for fDropTarget
  QString fDropTarget;                            // the folder a drop goes into; "" none
  bool fDropTargetChosen = false;
  bool fDragging = false; // a drag from this list runs
};
