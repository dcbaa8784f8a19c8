// TQivCustomFileList: a list of arbitrary files and folders that the program adds by path or
// shell item, rather than the contents of one folder (the base of TQivFileList).
//
// A row's key (NameBytes) is its full path as bytes; its caption is made by GetItemName (the
// name, or the path in descendants that want it). The same path is listed once unless
// AllowDuplicates is on; rows of one path stay apart by their serial numbers.
//
// Filling: an added row gets its column values, lstat size and icon from work items on the
// global pool, in batches (cShellListFillBatch), like the folder list; with CheckIfExists a
// row whose entry is missing then goes. A row's file size and file count (the total below
// a folder, links not followed) are computed on request (CalculateFileData), also on a
// worker; the main thread reads no file status for any row.
//
// Keeping current (AutomaticRefresh): one change-notifier watch per folder that holds rows,
// never recursive (TShellListWatches). Rows of deleted entries go, renamed ones follow their
// entry; descendants react to the other events (ShellChangeNotify).
//
// Threads: main thread only. Work items carry the list's token and the row's own token;
// removing the row or refreshing the list cancels them, so late results reach no row.
#pragma once

#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/ShellLink.h"

#include <QHash>
#include <QMimeData>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <chrono>
#include <memory>

class QMenu;
class TQivCustomFileList;
using TFileListReplies = TListReplies<TQivCustomFileList>;

// The deepest folder level below a row that its file size and count take in.
constexpr int cMaxFolderTotalsDepth = 256;
// SmartRefresh fills again the rows written this recently (0.0002 days).
constexpr double cSmartRefreshSeconds = 17.28;

class TQivCustomFileList : public TQivBaseShellListView
{
  Q_OBJECT

public:
  explicit TQivCustomFileList(QWidget* pParent = nullptr);
  ~TQivCustomFileList() override;

  // ---- adding and removing
  // Adds the entry at pPath; its row, or -1 when it was refused (OnAddItem, OnAddPath) or
  // listed already (then that row was asked again and kept when accepted). Raises
  // EArgumentException for an empty path and, with FileSystemOnly, for a path that is not
  // absolute. pPos: the row to insert at (out of range: at the end; a sorted list sorts).
  int Add(const QString& pPath, bool pChecked = false, int pPos = -1);
  // The same for a shell item; raises EArgumentException for a nil item.
  int Add(const Ref<IItemIdList>& pItemIdList, bool pChecked = false, int pPos = -1);
  // Adds many entries in one insertion of rows (a search's hits): paths that are empty, not
  // absolute (with FileSystemOnly) or refused are left out, and so are paths listed already
  // when pOnlyNew is set or duplicates are not allowed. The number of rows added.
  int AddPaths(const QStringList& pPaths, bool pOnlyNew);
  // Adds each non-empty path; a leading "-" adds the path after it unchecked even with
  // pInitiallyChecked.
  void AddStrings(const QStringList& pPaths, bool pInitiallyChecked);
  // Removes every row of pFullPath.
  void DeleteItem(const QString& pFullPath);
  // Removes one row (its work is cancelled).
  void RemoveItem(int pRow);
  void Clear();
  // The first row from pStartIndex whose path is pFilePath (a trailing "/" ignored); -1
  // when none.
  int ReturnItemInList(const QString& pFilePath, int pStartIndex = 0) const;
  bool IsItemInList(const QString& pFileName) const { return ReturnItemInList(pFileName) >= 0; }
  QString GetFullPath(int pRow) const;
  // The paths of all rows, sorted; with PrefixCheckStates and check boxes an unchecked
  // row's path starts with "-".
  QStringList Paths() const;
  // Empties the list and adds pPaths.
  void SetPaths(const QStringList& pPaths);
  QString SelectedPath() const;
  QStringList SelectedPaths() const;
  // Selects the rows of these paths (compared ignoring case); an empty list clears the
  // selection.
  void SetSelectedPaths(const QStringList& pPaths);
  // The items of the selected rows, in row order.
  QList<Ref<IItemIdList>> GetSelectedElements() const;
  void CheckAll() { SetAllChecked(true); }
  void UnCheckAll() { SetAllChecked(false); }

  // ---- sizes
  // Starts computing the row's file size and count (a file: its size and 1; a folder: the
  // totals of every file below it); FileDataLoaded tells when they are in.
  void CalculateFileData(int pRow);
  void CalculateAllFileData();
  // -1 while not computed (or the entry is missing), else the size in bytes.
  int64_t FileSize(int pRow) const;
  int64_t FileCount(int pRow) const;
  // The sums over all (or the selected) rows whose values are in.
  int64_t TotalFileSize() const;
  int64_t TotalFileCount() const;
  int64_t SelectedFileSize() const;
  int64_t SelectedFileCount() const;

  // ---- options
  bool AllowDuplicates = false;
  // Rows whose entry turns out missing go.
  bool CheckIfExists = false;
  // Only file-system paths (absolute) may be added.
  bool FileSystemOnly = true;
  bool PrefixCheckStates = false;
  bool AutomaticRefresh() const { return fAutomaticRefresh; }
  void SetAutomaticRefresh(bool pValue);
  // Asked before a row is accepted or kept: false refuses it.
  std::function<bool(const TQivShellListItem& pItem)> OnAddItem;
  std::function<bool(const QString& pPath)> OnAddPath;

  // ---- commands (Qiv.Shell.Controls.CustomFileList.Commands.cpp)
  // The program's menu over the selected rows, whatever folders they are in; nil without a
  // selection.
  std::unique_ptr<QMenu> CreateItemContextMenu();
  // Shows that menu; the verb that ran (empty when none did).
  QString ShowContextMenu(const QPoint& pGlobalPos) override;
  // Runs pCommand on the selected rows: Paste adds the clipboard's files as rows, Delete
  // without ExecuteDelete only takes the rows off, Rename edits in place; the rest runs
  // through the program's menu (file operations through the engine). False when refused
  // (a read-only list refuses what changes files), unsupported or failed. The keys and the
  // double click run their commands through it (descendants may run their own).
  virtual bool InvokeCommandOnSelected(const TShellCommand& pCommand);
  bool InvokeContextMenuCommand(const QString& pVerb) { return InvokeCommandOnSelected(TShellCommand(pVerb)); }
  // Adds the files of the clipboard as rows (it copies no file); the number added.
  int PasteFilesFromClipboard();
  // Delete deletes the files (else it only takes their rows off the list).
  bool ExecuteDelete = false;
  TOnBeforeCommand& OnBeforeCommand();
  TOnBeforeShellCommand& OnBeforeShellCommand();
  // The effect forced on drags from the list (deDefault: none forced).
  TQivDropEffect CopyMode() const { return fCopyMode; }
  void SetCopyMode(TQivDropEffect pValue) { fCopyMode = pValue; }
  // Sender, the row under the drop (-1 none), the dropped files, whether to add them (false
  // cancels), the key state.
  std::function<void(QObject* Sender, int pDropRow, const QStringList& pDroppedFiles, bool& pExecuteDrop,
                     int pKeyState)>
      OnBeforeShellDrop;
  // The data of the selected rows' drag: replaced, or reset to cancel the drag.
  std::function<void(QObject* Sender, std::unique_ptr<QMimeData>& pDraggedFiles)> OnBeforeShellDrag;

  // ---- refreshing
  // Every row is asked again (OnAddItem, OnAddPath) and filled again.
  void FullRefresh() override;
  // Rows whose entry was written in the last cSmartRefreshSeconds are filled again; the
  // others take their check state from the selection list of the shell link.
  void SmartRefresh() override;
  // Column values and icons are still being made.
  bool IsFilling() const { return fPendingFills > 0 || fFillTimer.isActive(); }
  // The folders watched for the rows.
  int WatchedFolderCount() const { return fWatches.Count(); }
  // Waits until the watches of the rows' folders are in place (the watcher's thread puts
  // them there), at most pGuard; true when they are.
  bool WaitUntilWatching(std::chrono::milliseconds pGuard) const;

Q_SIGNALS:
  // Every row has its values and icon.
  void ItemsFilled();
  // A row's file size and count are in (the list's change of state).
  void FileDataLoaded(int pRow);
  // Rows the watcher or the existence check changed, by path.
  void ItemRemoved(const QString& pPath);
  void ItemRenamed(const QString& pOldPath, const QString& pNewPath);
  // A command of the menu or a key failed (the message of its error).
  void CommandFailed(const QString& pMessage);

protected:
  // A descendant's own model of rows (see TQivBaseShellListView).
  TQivCustomFileList(std::unique_ptr<TQivBaseShellListModel> pModel, QWidget* pParent);
  // The caption of a row made for pPath.
  virtual QString GetItemName(const QString& pPath) const;
  // OnAddItem and OnAddPath; true when the item may stay.
  bool DoAddItem(const TQivShellListItem& pItem) const;
  // A change the notifier reported: deletions and renames of listed entries.
  virtual void ShellChangeNotify(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath);
  // The in-place rename's end: the row follows its entry as after a rename it was told of.
  void RowRenamed(int pRow, const QString& pOldPath, const Ref<IItemIdList>& pNewItem) override;
  // The captions of all rows are made again.
  void RecaptionRows();
  // Queues the rows of these serial numbers for filling.
  void FillLater(const QList<uint64_t>& pSerials);
  TQivShellChangeNotifier& Notifier() { return *fNotifier; }
  const TQivShellChangeNotifier& Notifier() const { return *fNotifier; }
  TShellListWatches& Watches() { return fWatches; }
  std::shared_ptr<TFileListReplies> Replies() const { return fReplies; }
  // Whether the pool's work items fill this row (lstat, column values, icon). A descendant
  // answers false for rows it reads in a way of its own, such as a mount point whose file
  // system may hang: such a row keeps the pool's workers free and is never checked for
  // existence here.
  virtual bool FillsOnPool(const TQivShellListItem& /*pItem*/) const { return true; }
  // Called when a row's values arrived (descendants add thumbnails).
  virtual void ItemFilled(int pRow);
  // Whether the list takes drops at all (descendants may forbid them).
  virtual bool TakesDrops() const { return true; }
  // Offers the link effect: a drop adds rows, whatever the source proposes.
  void DragOver(QDragMoveEvent* pEvent) override;
  // The dropped files are added as rows; the source hears of no effect.
  void Drop(QDropEvent* pEvent) override;
  void startDrag(Qt::DropActions pSupportedActions) override;
  void BeginOleDrag(Qt::MouseButton pButton) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
  bool DoBeforeCommand(TBeforeCommandEventArgs& pArgs);
  // The command hooks' answer for pCommand on pItems (pSource: where it came from).
  bool AllowedByHooks(const TShellCommand& pCommand, const Ref<IItemIdListCollection>& pItems, TCommandSource pSource);

  // ---- what a descendant's row menu changes (CreateItemContextMenu and its verbs)
  // The selected rows as the menu and the command hooks take them; by default their items.
  virtual Ref<IItemIdListCollection> SelectionCollection() const;
  // The menu's accessible name.
  virtual QString ItemMenuName() const;
  // Whether the menu offers and runs nothing that changes files (the list's ReadOnly).
  virtual bool MenuReadOnly() const;
  // The verbs the menu leaves out: in a read-only menu those that change files.
  virtual QStringList LeftOutMenuVerbs() const;
  // Whether a delete only takes the selected rows off (RemoveSelectedRows): without
  // ExecuteDelete.
  virtual bool DeleteTakesRowsOff() const;
  // Takes the selected rows off the list.
  virtual void RemoveSelectedRows();
  // Starts editing the selected row's name; false when no edit started.
  virtual bool RenameSelected();
  // Runs pVerb of the program's menu on pItems; false when it did not run (a paste needs one
  // folder row and files on the clipboard). A failure with a message is told by
  // CommandFailed.
  bool RunVerb(const QString& pVerb, const QList<Ref<IItemIdList>>& pItems);

private:
  int AddRow(const Ref<IItemIdList>& pItemIdList, bool pChecked, int pPos, bool pIsFolder);
  void SetAllChecked(bool pValue);
  void StartFills();
  void FillDone(uint64_t pGeneration, const QList<uint64_t>& pSerials, std::vector<TQivShellListItemData> pData);
  void FileDataDone(uint64_t pSerial, int64_t pSize, int64_t pCount);
  void ShowFolderTotal(int pRow);
  Ref<ICancellationToken> RowToken(uint64_t pSerial);
  void ForgetRow(int pRow);
  void WatchRowFolder(const QString& pPath);
  // The row of pOldPath now shows pNewItem: its name, caption, watch and values follow.
  void RowFollowsEntry(int pRow, const QString& pOldPath, const Ref<IItemIdList>& pNewItem);

  // Adds the local files pPaths as rows (those refused or not absolute are left out).
  int AddDropped(const QStringList& pPaths);
  void RunMenuVerb(const QString& pVerb);

  std::unique_ptr<TNavlora> fNavlora;
  TQivDropEffect fCopyMode = deDefault;
  QString fLastMenuVerb;
  std::shared_ptr<TFileListReplies> fReplies;
  std::unique_ptr<TQivShellChangeNotifier> fNotifier;
  TShellListWatches fWatches;
  // Each row's own token, by serial number, made when its first work starts.
  QHash<uint64_t, Ref<ICancellationToken>> fRowTokens;
  QList<uint64_t> fToFill;
  QSet<uint64_t> fFileDataPending; // rows whose totals are being made
  QTimer fFillTimer;
  uint64_t fGeneration = 0;
  int fPendingFills = 0;
  bool fAutomaticRefresh = false;
};
