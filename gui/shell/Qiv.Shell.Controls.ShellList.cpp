#include "gui/shell/Qiv.Shell.Controls.ShellList.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/shell/Navlora.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "gui/foundation/Qiv.UI.ViewDragDrop.h"
#include "gui/shell/Qiv.Shell.Controls.BackgroundMenu.h"
#include "gui/shell/Qiv.Shell.Controls.ShellDrop.h"
#include "gui/shell/QivControls.FolderCombo.h"
#include "platform/Platform.Directory.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.DragManager.h"
#include "shellitems/Qiv.Shell.ColumnProvider.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "shellitems/Qiv.Shell.ThumbnailExtractor.h"
#include "shellitems/Qiv.Shell.ViewSettings.h"
#include "shellitems/QivItemIdList.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeType>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

TQivShellList::TQivShellList(QWidget* pParent)
    : TQivBaseShellListView(pParent)
    , fNotifier(std::make_unique<TQivShellChangeNotifier>(false))
    , fWatches(*fNotifier)
{
  fReplies = std::make_shared<TShellListReplies>(this);
  setAccessibleName(ResStr("Folder contents"));
  fNotifier->SetEnabled(false);
  fNotifier->SetRecursive(false);
  fNotifier->SetEventFilter(ShellListEventFilter());
  fNotifier->OnChange = [this](TQivShellChangeNotifier*, TNotificationEvent pEvent, const QString& pPath1,
                               const QString& pPath2) { ShellNotification(int(pEvent), pPath1, pPath2); };
  // The folder is read while its watch is still being put in place: once it is, entries
  // made or removed in between are caught up with.
  fNotifier->OnWatchStarted = [this](TQivShellChangeNotifier*, const QString& pPath) {
    if (fFolder && EncodeFileName(pPath) == EncodeFileName(fFolder->Path()))
      CatchUpWithFolder();
  };
  fUpdateTimer.setSingleShot(true);
  connect(&fUpdateTimer, &QTimer::timeout, this, &TQivShellList::UpdateTimerElapsed);
  SetViewSettings(Make<TPerSpecialFolderViewSettings>());
  SetNameColumnFixed(false); // the folder list lets the name column move
  SetUpCommands();
  SetUpLink();
  ApplyKindColors();
}

TQivShellList::~TQivShellList()
{
  StoreColumnState();
  fCancellationToken->Cancel();
  SetShellLink(nullptr);
  fReplies->Detach();
  fNotifier->OnChange = nullptr;
}

QString TQivShellList::Path() const
{
  return fFolder ? fFolder->Path() : QString();
}

namespace {

// How long a reading waits for the watch to hand on the changes made before it ended (the
// watch's thread does so at once; the guard is for a watch that stopped).
constexpr std::chrono::milliseconds cListSynchronizeGuard{5000};

// The path of a row's entry: a name in the folder, or the full path of a mount point that
// Computer lists (names of entries never hold a "/").
QByteArray ShellListEntryPath(const QByteArray& pFolder, const QByteArray& pName)
{
  if (pName.startsWith('/'))
    return pName;
  return pFolder == "/" ? "/" + pName : pFolder + '/' + pName;
}

} // namespace

void TQivShellList::SetPath(const QString& pPath)
{
  const Ref<IItemIdList> lFolder = TQivItemIdList::Parse(pPath);
  // The folder shown already: its rows stay (an empty list is read again).
  if (fFolder && lFolder && fModel->Count() > 1 && fFolder->Path() == lFolder->Path())
    return;
  // A path that is not there or is no folder: the list stays on its folder.
  if (!pPath.isEmpty() && (!lFolder || lFolder->IsInvalid() || !lFolder->IsFolder())) {
    const uint32_t lCode = lFolder && !lFolder->IsInvalid() ? ERROR_DIRECTORY : ERROR_PATH_NOT_FOUND;
    if (ShowErrorMessages)
      TDialog::ShowError(QString(), SysErrorMessage(lCode) + QStringLiteral(": ") + pPath);
    if (fFolder)
      FullRefresh();
    return;
  }
  SetFolderIdList(lFolder);
}

void TQivShellList::SetFolderIdList(const Ref<IItemIdList>& pFolder)
{
  if (!CanNavigate(pFolder))
    return;
  StoreColumnState();
  fFolder = pFolder;
  fModel->Clear();
  CreateColumns();
  WatchFolder();
  FullRefresh();
  AnnouncePath();
  Q_EMIT PathChanged();
}

TQivShellFolder TQivShellList::SpecialFolder() const
{
  if (!fFolder)
    return SF_DRIVES;
  const TQivShellFolder lFolder = fFolder->SpecialFolder();
  return lFolder == SF_DRIVES && !fFolder->Path().isEmpty() ? SF_FILESYSTEMFOLDER : lFolder;
}

void TQivShellList::SetSpecialFolder(TQivShellFolder pValue)
{
  if (pValue == SF_FILESYSTEMFOLDER || pValue == SF_UNKNOWN || pValue == SF_INVALID)
    return;
  SetFolderIdList(TQivItemIdList::CreateForSpecialFolder(pValue, true));
}

bool TQivShellList::IsComputerShown() const
{
  return fFolder && fFolder->Path().isEmpty() && fFolder->IsSpecialFolder(SF_DRIVES);
}

void TQivShellList::CreateColumns()
{
  TColumnInfoArray lColumns;
  try {
    if (!fFolder || !ViewSettings()->Open(fFolder, fPropertyBagName))
      throw ENavloraError(ResStr("No folder"));
    lColumns = ViewSettings()->ReadColumnInfo();
  } catch (const EOSError&) {
    // unreadable or malformed settings: the folder's own columns
    try {
      for (const TShellColumnId& lId : Make<TQivShellColumnProvider>()->GetColumns(fFolder, false))
        lColumns.append(TQivShellColumnProvider::ReadColumnInfo(fFolder, lId));
    } catch (const ENavloraError&) {
      lColumns.clear();
    }
  }
  ApplyColumnInfos(lColumns);
  fColumnStateToSave = fFolder != nullptr;
  DoCreateColumns();
}

void TQivShellList::StoreColumnState()
{
  if (!fColumnStateToSave || !fFolder)
    return;
  fColumnStateToSave = false;
  StoreColumnWidths();
  if (fPersistViewSettings == TQivPersistViewSettings::None)
    return;
  TColumnInfoArray lColumns;
  for (const TColumnInfo& lColumn : CurrentColumnInfos())
    if (!TShellColumns::IsCustomColumnId(lColumn.fShellColumn))
      lColumns.append(lColumn);
  try {
    ViewSettings()->WriteColumnInfo(lColumns);
  } catch (const EOSError&) {
    // a store that cannot be written keeps the earlier columns; the list goes on
  } catch (const EInvalidOperation&) {
  }
}

void TQivShellList::SetPropertyBagName(const QString& pValue)
{
  if (fPropertyBagName == pValue)
    return;
  fPropertyBagName = pValue;
  if (fFolder)
    try {
      ViewSettings()->Open(fFolder, fPropertyBagName);
    } catch (const EOSError&) {
      // settings that cannot be opened: the shown columns stay, nothing is written back
      fColumnStateToSave = false;
    }
}

void TQivShellList::SetPersistViewSettings(TQivPersistViewSettings pValue)
{
  if (fPersistViewSettings == pValue)
    return;
  StoreColumnState();
  fPersistViewSettings = pValue;
  switch (pValue) {
  case TQivPersistViewSettings::None: SetViewSettings(Make<TNoPersistViewSettings>()); break;
  case TQivPersistViewSettings::Temporary: SetViewSettings(Make<TPerSpecialFolderViewSettings>()); break;
  case TQivPersistViewSettings::Persistent: SetViewSettings(Make<TQivViewSettingsPropertyBag>(false)); break;
  case TQivPersistViewSettings::PersistentSpecialFolder:
    SetViewSettings(Make<TQivViewSettingsPropertyBag>(
        true, [](const QString& pPath) -> Ref<IItemIdList> { return TQivItemIdList::Parse(pPath); }));
    break;
  }
  if (fFolder) {
    CreateColumns();
    FullRefresh();
  }
}

void TQivShellList::FillColumn(int /*pColumn*/)
{
  // the rows' values are made again with the new column among them
  QList<QByteArray> lNames;
  for (int lRow = 0; lRow < fModel->Count(); ++lRow)
    if (!fModel->Item(lRow).IsParentFolderItem) {
      lNames.push_back(fModel->Item(lRow).NameBytes);
      fModel->ResetItemData(lRow);
    }
  FillRows(lNames);
}

bool TQivShellList::GoUp()
{
  if (!fFolder || fFolder->Depth() == 0)
    return false;
  Ref<IItemIdList> lParent = fFolder->GetParent();
  // The nearest folder that is still there.
  while (lParent->Depth() > 0 && !PathExists(lParent->Path()))
    lParent = lParent->GetParent();
  if (!lParent || lParent->IsInvalid() || !CanNavigate(lParent))
    return false;
  const TBeforeCommandFunc lBefore = [this](TBeforeCommandEventArgs& pArgs) { return DoBeforeCommand(pArgs); };
  if (!TShellControlHelper::DoBeforeShellCommand(lBefore, TShellCommand(saGoUp), lParent, TCommandSource::Call))
    return false;
  // The entry of the parent that leads to the folder left: its row is selected once listed.
  const Ref<IItemIdList> lLeft = fFolder->GetStartItemIdList(lParent->Depth() + 1);
  SetFolderIdList(lParent);
  if (fFolder != lParent)
    return false; // the link refused the move
  fSelectWhenListed = EncodeFileName(lLeft->Name());
  SelectListedFile();
  return true;
}

void TQivShellList::SetShowHidden(bool pValue)
{
  if (std::exchange(fShowHidden, pValue) != pValue && fFolder)
    FullRefresh();
}

void TQivShellList::SetShowFolders(bool pValue)
{
  if (std::exchange(fShowFolders, pValue) != pValue && fFolder)
    FullRefresh();
}

void TQivShellList::SetShowFiles(bool pValue)
{
  if (std::exchange(fShowFiles, pValue) != pValue && fFolder)
    FullRefresh();
}

void TQivShellList::SetShowParentFolder(bool pValue)
{
  if (std::exchange(fShowParentFolder, pValue) != pValue && fFolder)
    FullRefresh();
}

void TQivShellList::SetColorCompressed(bool pValue)
{
  fColorCompressed = pValue;
  ApplyKindColors();
}

void TQivShellList::SetColorEncrypted(bool pValue)
{
  fColorEncrypted = pValue;
  ApplyKindColors();
}

void TQivShellList::SetShowOverlayIcons(bool pValue)
{
  if (std::exchange(fShowOverlayIcons, pValue) == pValue)
    return;
  ApplyKindColors();
  if (fFolder)
    FullRefresh();
}

void TQivShellList::SetBackgroundImage(const QImage& pValue)
{
  fBackgroundImage = pValue;
  ApplyBackgroundImage();
}

void TQivShellList::SetBackgroundImageStyle(TQivBackgroundImageStyle pValue)
{
  fBackgroundImageStyle = pValue;
  ApplyBackgroundImage();
}

void TQivShellList::ApplyBackgroundImage()
{
  RowsView()->viewport()->update();
}

void TQivShellList::PaintBackground(QAbstractItemView* pView)
{
  if (!HasBackgroundImage())
    return;
  QWidget* const lArea = pView->viewport();
  QPainter lPainter(lArea);
  // The picture at its own size: its pixels are the view's pixels.
  QImage lPicture = fBackgroundImage;
  lPicture.setDevicePixelRatio(lArea->devicePixelRatioF());
  const QSizeF lSize = lPicture.deviceIndependentSize();
  switch (fBackgroundImageStyle) {
  case bisLeftTop: lPainter.drawImage(QPointF(0, 0), lPicture); break;
  case bisRightBottom:
    lPainter.drawImage(QPointF(lArea->width() - lSize.width(), lArea->height() - lSize.height()), lPicture);
    break;
  case bisTiled: lPainter.drawTiledPixmap(lArea->rect(), QPixmap::fromImage(lPicture)); break;
  }
}

void TQivShellList::SetThumbnails(bool pValue)
{
  TQivBaseShellListView::SetThumbnails(pValue);
  ApplyKindColors();
}

void TQivShellList::ApplyKindColors()
{
  fModel->SetKindColors(fColorCompressed, fColorEncrypted, fShowOverlayIcons && !Thumbnails());
}

QString TQivShellList::Filter() const
{
  return fNavlora->Filter();
}

void TQivShellList::SetFilter(const QString& Filter)
{
  const QString lOld = fNavlora->Filter();
  fNavlora->SetFilter(Filter);
  if (fNavlora->Filter() != lOld && fFolder)
    FullRefresh();
}

bool TQivShellList::FileSystemOnly() const
{
  return fNavlora->FileSystemOnly();
}

void TQivShellList::SetFileSystemOnly(bool pValue)
{
  fNavlora->SetFileSystemOnly(pValue);
  if (fFolder)
    FullRefresh();
}

void TQivShellList::SetAutomaticRefresh(bool pValue)
{
  fAutomaticRefresh = pValue;
  fNotifier->SetEnabled(pValue && fFolder);
}

void TQivShellList::WatchFolder()
{
  fWatches.Clear();
  fNotifier->RemovePath(QString());
  if (!fFolder)
    return;
  if (IsComputerShown()) {
    // Its rows are the drives: the mount table tells when they come and go.
    fNotifier->AddPath(QString(), false, TNotificationEvents{neDriveAdd, neDriveRemove});
  } else if (fFolder->Path().isEmpty()) {
    return;
  } else {
    fWatches.Add(fFolder->Path());
    // The drive that holds the folder may go; its mount point is above the folder.
    fNotifier->AddPath(QString(), false, TNotificationEvents{neDriveRemove});
  }
  fNotifier->SetEnabled(fAutomaticRefresh);
}

QString TQivShellList::GetFullPath(int pIndex) const
{
  return pIndex >= 0 && pIndex < fModel->Count() ? fModel->Item(pIndex).Path() : QString();
}

bool TQivShellList::IsFolder(int pIndex) const
{
  return pIndex >= 0 && pIndex < fModel->Count() && fModel->Item(pIndex).AbsoluteItemIdList &&
         fModel->Item(pIndex).AbsoluteItemIdList->IsFolder();
}

TQivShellFolder TQivShellList::IsSpecialObject(int pIndex) const
{
  if (pIndex < 0 || pIndex >= fModel->Count() || !fModel->Item(pIndex).AbsoluteItemIdList)
    return SF_INVALID;
  return fModel->Item(pIndex).AbsoluteItemIdList->SpecialFolder();
}

int64_t TQivShellList::SelectedFilesSize() const
{
  // the size the shell browser gives an item: its Size value, none for folders
  int64_t lTotal = 0;
  for (const Ref<IItemIdList>& lItem : GetSelectedElements())
    if (const Ref<IMetaDataFormatter> lFormatter = Supports<IMetaDataFormatter>(lItem)) {
      const int64_t lSize = lFormatter->GetPlainValue(TShellColumns::Size());
      if (lSize > 0 && lSize != NoPlainValue)
        lTotal += lSize;
    }
  return lTotal;
}

int TQivShellList::FindItem(const Ref<IItemIdList>& pItemIdList) const
{
  if (!pItemIdList || pItemIdList->IsInvalid())
    return -1;
  const int lRow = fModel->RowOfName(EncodeFileName(pItemIdList->Name()));
  return lRow >= 0 && !fModel->Item(lRow).IsParentFolderItem ? lRow : -1;
}

QList<Ref<IItemIdList>> TQivShellList::GetSelectedElements() const
{
  QList<int> lRows;
  for (const QModelIndex& lIndex : selectionModel()->selectedRows())
    if (!fModel->Item(lIndex.row()).IsParentFolderItem)
      lRows.push_back(lIndex.row());
  std::sort(lRows.begin(), lRows.end());
  QList<Ref<IItemIdList>> lResult;
  for (int lRow : lRows)
    lResult.push_back(fModel->Item(lRow).AbsoluteItemIdList);
  return lResult;
}

QStringList TQivShellList::SelectedFiles() const
{
  QStringList lNames;
  for (const Ref<IItemIdList>& lItem : GetSelectedElements())
    lNames.push_back(lItem->Name());
  return lNames;
}

void TQivShellList::SetSelectedFiles(const QStringList& pNames)
{
  QItemSelection lSelection;
  QModelIndex lCurrent;
  for (const QString& lName : pNames) {
    const int lRow = fModel->RowOfName(EncodeFileName(lName));
    if (lRow >= 0) {
      lCurrent = fModel->index(lRow, 0);
      lSelection.select(lCurrent, fModel->index(lRow, fModel->columnCount() - 1));
    }
  }
  selectionModel()->select(lSelection, QItemSelectionModel::ClearAndSelect);
  if (lCurrent.isValid()) {
    selectionModel()->setCurrentIndex(lCurrent, QItemSelectionModel::NoUpdate);
    scrollTo(lCurrent);
  }
}

void TQivShellList::SaveState()
{
  const QStringList lNames = SelectedFiles();
  fOldSelection = QSet<QString>(lNames.begin(), lNames.end());
}

void TQivShellList::RestoreState()
{
  // While the folder is being read the rows come later: each is matched as it arrives.
  if (!fPopulating)
    SetSelectedItems();
}

void TQivShellList::SetSelectedItems()
{
  const QStringList lNames(fOldSelection.begin(), fOldSelection.end());
  fOldSelection.clear();
  selectionModel()->clearSelection();
  if (lNames.isEmpty())
    return;
  const qint64 lRows = fModel->Count();
  if (lNames.size() == lRows) {
    SelectAll();
    return;
  }
  if (qint64(lNames.size()) * lRows > cMaxRestoreSelectionWork)
    return;
  SetSelectedFiles(lNames);
  QTimer::singleShot(300, this, [this, lToken = ListCancellationToken()] {
    if (!lToken->IsCancellationRequested() && currentIndex().isValid() && selectionModel()->isSelected(currentIndex()))
      scrollTo(currentIndex());
  });
}

void TQivShellList::RestoreOldSelection(int pRow)
{
  if (fOldSelection.isEmpty() || pRow < 0 || pRow >= fModel->Count())
    return;
  const TQivShellListItem& lItem = fModel->Item(pRow);
  if (lItem.IsParentFolderItem || !fOldSelection.remove(lItem.AbsoluteItemIdList->Name()))
    return;
  selectionModel()->select(fModel->index(pRow, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TQivShellList::RowRenamed(int pRow, const QString& /*pOldPath*/, const Ref<IItemIdList>& pNewItem)
{
  const QByteArray lOldName = fModel->Item(pRow).NameBytes;
  const QByteArray lNewName = EncodeFileName(pNewItem->Name());
  const TQivShellListItem lRenamed = MakeItem(lNewName, fModel->Item(pRow).IsFolder);
  fModel->RenameRow(pRow, lNewName, lRenamed.AbsoluteItemIdList, lRenamed.CustomCaption);
  Q_EMIT ItemRenamed(lOldName, lNewName);
}

bool TQivShellList::MoveInHistoryByButton(int pDelta)
{
  MoveInHistory(pDelta);
  return true;
}

// ---- filling ------------------------------------------------------------------------------

bool TQivShellList::ShouldShow(const QByteArray& pName, bool pIsFolder) const
{
  if (pName.isEmpty() || pName == "." || pName == "..")
    return false;
  // The drives of Computer, whatever the options for entries say.
  if (IsComputerShown())
    return true;
  if (!fShowHidden && pName.startsWith('.'))
    return false;
  if (!pIsFolder && fNavlora->HasFilter() && !fNavlora->NameMatchesFilter(DecodeFileName(pName)))
    return false;
  return pIsFolder ? fShowFolders : fShowFiles;
}

TQivShellListItem TQivShellList::MakeItem(const QByteArray& pName, bool pIsFolder) const
{
  TQivShellListItem lItem;
  lItem.NameBytes = pName;
  lItem.IsFolder = pIsFolder;
  lItem.AbsoluteItemIdList = IsComputerShown() ? TQivItemIdList::FromBytes(pName, true)
                                               : fFolder->Concat(TQivItemIdList::FromBytes(pName, false));
  lItem.CustomCaption = ShellNameCaption(lItem);
  return lItem;
}

QString TQivShellList::ShellNameCaption(const TQivShellListItem& pItem) const
{
  // Only a list that hides extensions shows a file under another name than its own; the
  // others ask nothing of the file system for it (a folder is read on the main thread).
  return TShellControlHelper::FormattedCaption(pItem.AbsoluteItemIdList, DecodeFileName(pItem.NameBytes),
                                               pItem.IsFolder, FileNameFormat(), ShowShellNames());
}

void TQivShellList::FullRefresh()
{
  if (OnBeforeFullRefresh)
    OnBeforeFullRefresh(this);
  TQivBaseShellListView::FullRefresh();
  fUpdateTimer.stop();
  fModel->Clear();
  fPendingFills = 0;
  fCatchUpAfterReading = false;
  if (!fFolder)
    return;
  // The link hides the row where its tree shows a root (there is nowhere up to go).
  if (fShowParentFolder && fFolder->Depth() > 0 && (!fShellLink || fShellLink->ShowParentFolderItem())) {
    TQivShellListItem lParent;
    lParent.IsParentFolderItem = true;
    lParent.IsFolder = true;
    lParent.CheckState = ssDisabled;
    lParent.AbsoluteItemIdList = fFolder->GetParent();
    lParent.Initialized = true;
    std::vector<TQivShellListItem> lItems;
    lItems.push_back(std::move(lParent));
    fModel->AddItems(std::move(lItems));
  }
  Populate();
}

void TQivShellList::SmartRefresh()
{
  ReadFolderAgain(true);
}

void TQivShellList::CatchUpWithFolder()
{
  if (fPopulating)
    fCatchUpAfterReading = true; // that reading may have begun before the watch
  else
    ReadFolderAgain(false);
}

void TQivShellList::ReadFolderAgain(bool pRefillRows)
{
  if (!fFolder)
    return;
  if (fPopulating) {
    // A reading runs and may have missed the change: read again after the update delay.
    RestartUpdateTimer();
    return;
  }
  const uint64_t lGeneration = fGeneration;
  const QByteArray lPath = EncodeFileName(fFolder->Path());
  const bool lComputer = IsComputerShown();
  const TDriveSource lDrives = fDriveSource ? fDriveSource : TDriveSource([] { return ListDrives(); });
  fPopulating = true;
  fChangedWhileReading.clear();
  TAsyncProcedure::CreateAndQueue(
      [lReplies = fReplies, lGeneration, lPath, lComputer, lDrives, pRefillRows, lToken = ListCancellationToken(),
       lAfterChanges = fNotifier->AfterChanges()] {
        std::vector<TEntry> lEntries;
        TComputerDrives lKinds;
        TDirectoryReader lReader;
        if (lComputer) {
          // The mount table only: a hung mount cannot hold the reading.
          for (const TMountEntry& lMount : lDrives())
            if (lEntries.size() < size_t(cMaxFolderListEntries) && IsListedMount(lMount, TListedMountKinds())) {
              lEntries.push_back({EncodeFileName(lMount.MountPoint), true});
              lKinds.insert(lEntries.back().Name, TComputerDrive{GetVolumeKind(lMount), lMount.FileSystemType});
            }
        } else if (lReader.Open(AT_FDCWD, lPath.constData()) == 0) {
          while (lReader.Next()) {
            if (lEntries.size() >= size_t(cMaxFolderListEntries) || lToken->IsCancellationRequested())
              break;
            bool lFolder = lReader.Type() == DT_DIR;
            if (lReader.Type() == DT_UNKNOWN) {
              struct statx lStat;
              lFolder = lReader.Stat(STATX_TYPE, lStat) == 0 && S_ISDIR(lStat.stx_mode);
            }
            lEntries.push_back({QByteArray(lReader.Name(), qsizetype(lReader.NameLength())), lFolder});
          }
        }
        auto lDone = [lReplies, lGeneration, lEntries = std::move(lEntries), pRefillRows,
                      lKinds = std::move(lKinds)]() mutable {
          lReplies->Post([lGeneration, lEntries = std::move(lEntries), pRefillRows,
                          lKinds = std::move(lKinds)](TQivShellList* pList) mutable {
            pList->EnumerationDone(lGeneration, std::move(lEntries), pRefillRows, std::move(lKinds));
          });
        };
        if (lComputer)
          lDone();
        else
          // Behind the changes the watch saw before the reading ended: the reading then only
          // confirms what they did.
          lAfterChanges(cListSynchronizeGuard, std::move(lDone));
      },
      ListCancellationToken());
}

void TQivShellList::Populate()
{
  ++fGeneration;
  fPopulating = false;
  fAwaitingFirstFill = true;
  SmartRefresh();
}

void TQivShellList::EnumerationDone(uint64_t pGeneration, std::vector<TEntry> pEntries, bool pRefillRows,
                                    TComputerDrives pDrives)
{
  if (pGeneration != fGeneration)
    return;
  fPopulating = false;
  // The first reading of a folder ends its population, even when the watch added rows of
  // entries made meanwhile before it.
  const bool lFirstFill = std::exchange(fAwaitingFirstFill, false);
  const bool lEmpty = fModel->Count() == 0 || (fModel->Count() == 1 && fModel->Item(0).IsParentFolderItem);
  if (IsComputerShown())
    fComputerDrives = std::move(pDrives);
  // Rows of entries gone go; the others are filled again, new entries come.
  QSet<QByteArray> lPresent;
  std::vector<TEntry> lNew;
  for (TEntry& lEntry : pEntries) {
    if (!ShouldShow(lEntry.Name, lEntry.IsFolder))
      continue;
    lPresent.insert(lEntry.Name);
    if (fChangedWhileReading.contains(lEntry.Name))
      continue; // the watch changed it meanwhile: its changes tell, on the first fill too
    // After the first fill, an entry that went after the reading without a change seen (a
    // watch that does not run) does not come back from it.
    if (lEmpty || (fModel->RowOfName(lEntry.Name) < 0 &&
                   (lFirstFill || IsComputerShown() ||
                    PathExists(DecodeFileName(ShellListEntryPath(EncodeFileName(fFolder->Path()), lEntry.Name)),
                               TItemKind::Any, TFollowLinks::No))))
      lNew.push_back(std::move(lEntry));
  }
  QList<QByteArray> lRefill;
  QStringList lCutGone;
  if (!lEmpty) {
    for (int lRow = fModel->Count() - 1; lRow >= 0; --lRow) {
      const TQivShellListItem& lItem = fModel->Item(lRow);
      if (lItem.IsParentFolderItem)
        continue;
      if (!lPresent.contains(lItem.NameBytes)) {
        // The reading may be older than the row: an entry made after it came through the
        // watch. What is gone from the disk goes, and what the options no longer show; a
        // name the watch changed after the reading may have begun is left to its changes.
        // A drive's mount point stays behind when its file system goes.
        if (IsComputerShown() || !ShouldShow(lItem.NameBytes, lItem.IsFolder) ||
            (!fChangedWhileReading.contains(lItem.NameBytes) &&
             !PathExists(lItem.Path(), TItemKind::Any, TFollowLinks::No)))
          RemoveVanishedRow(lRow, lCutGone);
      } else if (pRefillRows) {
        lRefill.push_back(lItem.NameBytes);
        fModel->ResetItemData(lRow);
        RestoreOldSelection(lRow);
      }
    }
  }
  AddEntries(std::move(lNew), !lEmpty);
  if (!lRefill.isEmpty())
    FillRows(lRefill);
  ReportCutGone(lCutGone);
  if (lFirstFill) {
    if (AutoSizeColumn() > fModel->columnCount())
      // an auto-size column past the last: every column fits its contents, once filled
      QTimer::singleShot(200, this, [this, lToken = ListCancellationToken()] {
        if (!lToken->IsCancellationRequested())
          AutoAdjustColumnWidths(50, 750);
      });
    Q_EMIT Populated();
  }
  if (fPendingFills == 0)
    Q_EMIT ItemsFilled();
  fChangedWhileReading.clear();
  if (std::exchange(fCatchUpAfterReading, false))
    ReadFolderAgain(false);
}

void TQivShellList::RemoveVanishedRow(int pRow, QStringList& pCutGone)
{
  const TQivShellListItem& lItem = fModel->Item(pRow);
  const QByteArray lName = lItem.NameBytes;
  if (lItem.Cut)
    pCutGone.push_back(lItem.Path());
  fModel->RemoveRow(pRow);
  Q_EMIT ItemRemoved(lName);
}

void TQivShellList::ReportCutGone(const QStringList& pCutGone)
{
  // Cut entries left the folder (pasted elsewhere).
  if (!pCutGone.isEmpty())
    DoOperation(TQivShellOperations{sopCut, sopRemove}, pCutGone, QString());
}

void TQivShellList::AddEntries(std::vector<TEntry> pEntries, bool pAnnounce)
{
  if (pEntries.empty())
    return;
  std::vector<TQivShellListItem> lItems;
  lItems.reserve(pEntries.size());
  QList<QByteArray> lNames;
  lNames.reserve(qsizetype(pEntries.size()));
  for (const TEntry& lEntry : pEntries) {
    TQivShellListItem lItem = MakeItem(lEntry.Name, lEntry.IsFolder);
    if (OnAddItem) {
      const QString lName = lItem.Caption();
      lItem.CustomCaption = lName;
      bool lCanAdd = true;
      OnAddItem(lItem, lCanAdd);
      if (!lCanAdd)
        continue;
      // a caption that differs from the name only in case is the name
      if (lItem.CustomCaption.compare(lName, Qt::CaseInsensitive) == 0)
        lItem.CustomCaption.clear();
    }
    lNames.push_back(lEntry.Name);
    lItems.push_back(std::move(lItem));
  }
  if (lItems.empty())
    return;
  fModel->AddItems(std::move(lItems));
  if (pAnnounce)
    for (const QByteArray& lName : lNames)
      Q_EMIT ItemAdded(lName);
  // Only the new rows are filled, in row order, so that the rows on screen come first.
  std::vector<std::pair<int, QByteArray>> lRows;
  lRows.reserve(size_t(lNames.size()));
  for (const QByteArray& lName : lNames)
    lRows.emplace_back(fModel->RowOfName(lName), lName);
  std::sort(lRows.begin(), lRows.end());
  for (const auto& lRow : lRows)
    RestoreOldSelection(lRow.first);
  QList<QByteArray> lFill;
  lFill.reserve(qsizetype(lRows.size()));
  for (const auto& [lRow, lName] : lRows)
    lFill.push_back(lName);
  FillRows(lFill);
}

void TQivShellList::FillRows(const QList<QByteArray>& pNames)
{
  if (pNames.isEmpty() || !fFolder)
    return;
  if (IsComputerShown()) {
    for (const QByteArray& lName : pNames)
      ReadDriveRow(lName);
    return;
  }
  std::vector<TColumnInfo> lColumns = fModel->FillColumns();
  const QByteArray lFolder = EncodeFileName(fFolder->Path());
  const uint64_t lGeneration = fGeneration;
  // The icons at the screen's pixel ratio.
  const int lIconEdge = SmallImages().Width();
  const qreal lPixelRatio = devicePixelRatioF();
  const bool lByExtension = IconsBasedOnFileExtension;
  for (qsizetype lStart = 0; lStart < pNames.size(); lStart += cShellListFillBatch) {
    const QList<QByteArray> lBatch = pNames.mid(lStart, cShellListFillBatch);
    ++fPendingFills;
    TAsyncProcedure::CreateAndQueue(
        [lReplies = fReplies, lBatch, lColumns, lFolder, lGeneration, lIconEdge, lPixelRatio, lByExtension,
         lToken = ListCancellationToken()] {
          std::vector<TQivShellListItemData> lData;
          lData.reserve(size_t(lBatch.size()));
          for (const QByteArray& lName : lBatch) {
            TQivShellListItemData lOne;
            if (!lToken->IsCancellationRequested())
              lOne = ReadShellListItemData(ShellListEntryPath(lFolder, lName), lColumns, lIconEdge, lPixelRatio,
                                           lByExtension);
            lData.push_back(std::move(lOne));
          }
          lReplies->Post([lGeneration, lBatch, lData = std::move(lData)](TQivShellList* pList) mutable {
            pList->FillDone(lGeneration, lBatch, std::move(lData));
          });
        },
        ListCancellationToken());
  }
}

void TQivShellList::FillDone(uint64_t pGeneration, const QList<QByteArray>& pNames,
                             std::vector<TQivShellListItemData> pData)
{
  if (pGeneration != fGeneration)
    return;
  --fPendingFills;
  ReselectDroppedFiles();
  for (qsizetype i = 0; i < pNames.size() && size_t(i) < pData.size(); ++i) {
    const int lRow = fModel->RowOfName(pNames[i]);
    if (lRow < 0)
      continue;
    if (!pData[size_t(i)].Exists)
      continue; // gone meanwhile: its deletion event removes the row
    fModel->SetItemData(lRow, std::move(pData[size_t(i)]));
  }
  FillsFinished();
}

void TQivShellList::FillsFinished()
{
  if (fPendingFills != 0)
    return;
  if (fModel->IsSorted && fModel->SortColumn() > 0)
    fModel->DoSort();
  Q_EMIT ItemsFilled();
}

// ---- Computer's drives ------------------------------------------------------------------------

void TQivShellList::ReadDriveRow(const QByteArray& pName)
{
  const int lRow = fModel->RowOfName(pName);
  if (lRow < 0)
    return;
  const TComputerDrive lDrive = fComputerDrives.value(pName);
  // What the mount table tells shows at once, whether the drive answers or not.
  const std::vector<TColumnInfo>& lShown = fModel->Columns();
  for (size_t i = 0; i < lShown.size(); ++i) {
    QVariant lValue;
    if (DriveMountColumnValue(lShown[i].fShellColumn, lDrive.Kind, lDrive.FileSystemType, lValue))
      fModel->SetColumnValue(lRow, int(i), lValue.toString(), lValue);
  }
  if (const auto lRunning = fDriveReadings.find(pName); lRunning != fDriveReadings.end()) {
    // Its answer is this row's; a drive known to hang is not waited for again.
    lRunning->Again = true;
    if (!lRunning->TimedOut && !(lRunning->Pending && lRunning->Generation == fGeneration)) {
      lRunning->Pending = true;
      lRunning->Generation = fGeneration;
      ++fPendingFills;
    }
    return;
  }
  const uint64_t lSerial = ++fLastDriveReading;
  fDriveReadings.insert(pName, TDriveReading{lSerial, fGeneration, true, false, false});
  ++fPendingFills;
  const std::vector<TColumnInfo> lColumns = fModel->FillColumns();
  const TSpaceReader lReader = fSpaceReader ? fSpaceReader : TSpaceReader(&GetVolumeSpace);
  const int lIconEdge = SmallImages().Width();
  const qreal lPixelRatio = devicePixelRatioF();
  const bool lByExtension = IconsBasedOnFileExtension;
  StartVolumeReading<TQivShellList, TQivShellListItemData>(
      this, fReplies, SpaceTimeLimit,
      [pName, lDrive, lColumns, lReader, lIconEdge, lPixelRatio, lByExtension] {
        // The space first: a drive that hangs hangs here, before anything else waits on it.
        TVolumeSpace lSpace;
        const int lError = lReader(DecodeFileName(pName), lSpace);
        TQivShellListItemData lData = ReadShellListItemData(pName, lColumns, lIconEdge, lPixelRatio, lByExtension);
        for (size_t i = 0; i < lColumns.size() && qsizetype(i) < lData.Values.size(); ++i) {
          const TShellColumnId& lId = lColumns[i].fShellColumn;
          QVariant lValue;
          QString lText;
          if (DriveMountColumnValue(lId, lDrive.Kind, lDrive.FileSystemType, lValue))
            lText = lValue.toString();
          else if (!DriveSpaceColumnValue(lId, lError, lSpace, lValue, lText))
            continue;
          lData.Values[qsizetype(i)] = lValue;
          lData.Texts[qsizetype(i)] = lText;
        }
        return lData;
      },
      [pName, lSerial](TQivShellList* pList, const TQivShellListItemData& pData) {
        pList->DriveRowRead(pName, lSerial, pData);
      },
      [this, pName, lSerial] { DriveReadingTimedOut(pName, lSerial); });
}

void TQivShellList::DriveRowRead(const QByteArray& pName, uint64_t pSerial, const TQivShellListItemData& pData)
{
  const auto lIt = fDriveReadings.find(pName);
  if (lIt == fDriveReadings.end() || lIt->Serial != pSerial)
    return;
  const TDriveReading lReading = *lIt;
  fDriveReadings.erase(lIt);
  const bool lCounted = lReading.Pending && lReading.Generation == fGeneration && fPendingFills > 0;
  if (lCounted)
    --fPendingFills;
  // A late answer (after a refresh, or after the time limit) is still the drive's.
  const int lRow = IsComputerShown() ? fModel->RowOfName(pName) : -1;
  if (lRow >= 0 && pData.Exists) {
    fModel->SetItemData(lRow, pData);
    if (lReading.Again)
      ReadDriveRow(pName);
  }
  if (lCounted || lRow >= 0)
    FillsFinished();
}

void TQivShellList::DriveReadingTimedOut(const QByteArray& pName, uint64_t pSerial)
{
  const auto lIt = fDriveReadings.find(pName);
  if (lIt == fDriveReadings.end() || lIt->Serial != pSerial)
    return;
  lIt->TimedOut = true;
  // The row stays without the values the drive owes; the list no longer waits for them.
  if (lIt->Pending && lIt->Generation == fGeneration && fPendingFills > 0) {
    lIt->Pending = false;
    --fPendingFills;
    FillsFinished();
  }
}

// ---- thumbnails ---------------------------------------------------------------------------

void TQivShellList::RequestThumbnails(const std::vector<TThumbnailRequest>& pRequests)
{
  if (!fFolder || (fFolder->Path().isEmpty() && !IsComputerShown()))
    return;
  const QByteArray lFolder = EncodeFileName(fFolder->Path());
  const uint64_t lGeneration = fGeneration;
  const QSize lSize = ThumbnailImages().PixelSize();
  const Ref<IWorkerThreadPool> lPool = TThumbnailThreadPool::Instance();
  for (const TThumbnailRequest& lRequest : pRequests) {
    const bool lCachedOnly = FastFolderThumbnails && fModel->Item(lRequest.Row).IsFolder;
    const QByteArray lName = lRequest.Name;
    const int lIndex = lRequest.Index;
    lPool->AddWorkItem(TAsyncProcedure::CreateNoAdd(
        [lReplies = fReplies, lFolder, lName, lIndex, lGeneration, lSize, lCachedOnly,
         lToken = ListCancellationToken()] {
          if (lToken->IsCancellationRequested())
            return;
          const QString lPath = DecodeFileName(ShellListEntryPath(lFolder, lName));
          TThumbnailOptions lOptions;
          lOptions.Size = lSize;
          lOptions.IconInstead = true;
          lOptions.CachedOnly = lCachedOnly;
          QImage lImage = TQivThumbnailExtractor::GetThumbnailBitmap(lPath, QMimeType(), lOptions, lToken);
          if (lImage.isNull() || lToken->IsCancellationRequested())
            return;
          lReplies->Post([lGeneration, lName, lIndex, lImage = std::move(lImage)](TQivShellList* pList) mutable {
            pList->ThumbnailDone(lGeneration, lName, lIndex, std::move(lImage));
          });
        },
        ListCancellationToken()));
  }
}

void TQivShellList::ThumbnailDone(uint64_t pGeneration, const QByteArray& pName, int pIndex, QImage pImage)
{
  // Another folder, or the row went or was asked for again meanwhile: the picture is stale.
  if (pGeneration != fGeneration || !Thumbnails())
    return;
  const int lRow = fModel->RowOfName(pName);
  if (lRow < 0 || fModel->Item(lRow).ThumbnailIndex != pIndex)
    return;
  SetThumbnailBitmap(std::move(pImage), pIndex, lRow);
}

void TQivShellList::ChangeScale()
{
  TQivBaseShellListView::ChangeScale();
  // The icons at the new pixel ratio: every row is filled again.
  SmartRefresh();
}

// ---- changes ------------------------------------------------------------------------------

QByteArray TQivShellList::NameInFolder(const QString& pPath) const
{
  if (!fFolder || pPath.isEmpty())
    return {};
  const QByteArray lFolder = EncodeFileName(fFolder->Path());
  const QByteArray lPath = EncodeFileName(pPath);
  const QByteArray lPrefix = lFolder.endsWith('/') ? lFolder : lFolder + '/';
  if (!lPath.startsWith(lPrefix))
    return {};
  const QByteArray lName = lPath.mid(lPrefix.size());
  return lName.isEmpty() || lName.contains('/') ? QByteArray() : lName;
}

void TQivShellList::RestartUpdateTimer()
{
  fUpdateTimer.start(fModel->Count() + 300);
}

void TQivShellList::UpdateTimerElapsed()
{
  fUpdateTimer.stop();
  // The folder went unnoticed: Computer, unless a link is there to lead the controls
  // elsewhere; then the rows are reconciled with what is left.
  if (SpecialFolder() == SF_FILESYSTEMFOLDER && !Path().isEmpty() && !PathExists(Path()) && !GetShellLink()) {
    SetSpecialFolder(SF_DRIVES);
    return;
  }
  SmartRefresh();
}

void TQivShellList::ShellNotification(int pEvent, const QString& pPath1, const QString& pPath2)
{
  if (!fFolder)
    return;
  const auto lEvent = TNotificationEvent(pEvent);
  if (DoShellNotification(lEvent, pPath1, pPath2))
    return;
  const bool lIsFolderItself = !pPath1.isEmpty() && EncodeFileName(pPath1) == EncodeFileName(fFolder->Path());
  if (IsComputerShown()) {
    ComputerNotification(lEvent, pPath1);
    return;
  }
  if (fPopulating)
    for (const QString* lPath : {&pPath1, &pPath2})
      if (const QByteArray lName = NameInFolder(*lPath); !lName.isEmpty())
        fChangedWhileReading.insert(lName);
  switch (lEvent) {
  case neDriveRemove:
  case neMediaRemove:
  case neNetShare:
    if (lEvent != neNetShare && !pPath1.isEmpty()) {
      // The drive of the folder went: nothing above it on that drive is left to go up to.
      if (TQivItemIdList::Parse(pPath1)->IsParentOf(fFolder, true, ilcExact)) {
        fUpdateTimer.stop();
        SetSpecialFolder(SF_DRIVES);
        return;
      }
      // A drive elsewhere (the mount table reports them all) leaves the rows as they are.
      if (NameInFolder(pPath1).isEmpty())
        return;
    }
    fUpdateTimer.stop();
    FullRefresh();
    return;
  case neFileDelete:
  case neFolderDelete: {
    if (lIsFolderItself) {
      GoUp();
      return;
    }
    const QByteArray lName = NameInFolder(pPath1);
    const int lRow = lName.isEmpty() ? -1 : fModel->RowOfName(lName);
    if (lRow >= 0) {
      QStringList lCutGone;
      RemoveVanishedRow(lRow, lCutGone);
      ReportCutGone(lCutGone);
    } else if (lName.isEmpty())
      RestartUpdateTimer();
    return;
  }
  case neFileRename:
  case neFolderRename: {
    if (lIsFolderItself && !pPath2.isEmpty()) {
      SetPath(pPath2); // the list follows its renamed folder
      return;
    }
    const QByteArray lOld = NameInFolder(pPath1);
    const QByteArray lNew = NameInFolder(pPath2);
    if (lOld.isEmpty() && lNew.isEmpty()) {
      RestartUpdateTimer();
      return;
    }
    const bool lIsFolder = lEvent == neFolderRename;
    const int lOldRow = lOld.isEmpty() ? -1 : fModel->RowOfName(lOld);
    // A rename over an existing entry replaces its row.
    const int lTaken = lNew.isEmpty() ? -1 : fModel->RowOfName(lNew);
    QStringList lCutGone;
    if (lTaken >= 0 && lTaken != lOldRow && lOldRow >= 0)
      RemoveVanishedRow(lTaken, lCutGone);
    const int lRow = lOld.isEmpty() ? -1 : fModel->RowOfName(lOld);
    if (lRow >= 0 && !lNew.isEmpty() && ShouldShow(lNew, lIsFolder)) {
      const TQivShellListItem lRenamed = MakeItem(lNew, fModel->Item(lRow).IsFolder);
      fModel->RenameRow(lRow, lNew, lRenamed.AbsoluteItemIdList, lRenamed.CustomCaption);
      Q_EMIT ItemRenamed(lOld, lNew);
      FillRows({lNew});
    } else if (lRow >= 0) {
      RemoveVanishedRow(lRow, lCutGone); // moved out of the folder
    } else if (!lNew.isEmpty() && fModel->RowOfName(lNew) < 0 && ShouldShow(lNew, lIsFolder)) {
      AddEntries({TEntry{lNew, lIsFolder}}, true);
    }
    ReportCutGone(lCutGone);
    return;
  }
  case neFolderUpdate:
    // The folder itself changed or events were lost: reconcile after the update delay.
    RestartUpdateTimer();
    return;
  case neFileChange:
  case neFileCreate:
  case neFolderCreate: {
    const QByteArray lName = NameInFolder(pPath1);
    if (lName.isEmpty()) {
      RestartUpdateTimer();
      return;
    }
    const int lRow = fModel->RowOfName(lName);
    if (lRow >= 0) {
      fModel->ResetItemData(lRow);
      ForgetThumbnail(lRow);
      RestoreOldSelection(lRow);
      FillRows({lName});
    } else if (ShouldShow(lName, lEvent == neFolderCreate))
      AddEntries({TEntry{lName, lEvent == neFolderCreate}}, true);
    return;
  }
  default: RestartUpdateTimer(); return;
  }
}

void TQivShellList::ComputerNotification(TNotificationEvent pEvent, const QString& pPath)
{
  switch (pEvent) {
  case neDriveAdd:
  case neShellDriveAdd:
  case neMediaInsert:
    // The drive source decides whether the new mount is a drive of Computer.
    fUpdateTimer.stop();
    SmartRefresh();
    return;
  case neDriveRemove:
  case neMediaRemove: {
    fUpdateTimer.stop();
    const int lRow = pPath.isEmpty() ? -1 : fModel->RowOfName(EncodeFileName(WithoutTrailingDelimiter(pPath)));
    if (lRow < 0)
      return;
    QStringList lCutGone;
    RemoveVanishedRow(lRow, lCutGone);
    return;
  }
  default: RestartUpdateTimer(); return;
  }
}

// ---- drag and drop ----------------------------------------------------------------------------

void TQivShellList::SetAllowedDragEffects(TQivDropEffects pValue)
{
  TQivBaseShellListView::SetAllowedDragEffects(pValue);
  fCopyMode = deDefault;
}

void TQivShellList::SetAllowedDropEffects(TQivDropEffects pValue)
{
  TQivBaseShellListView::SetAllowedDropEffects(pValue);
  fCopyMode = deDefault;
}

std::unique_ptr<QMimeData> TQivShellList::CreateDragData() const
{
  QStringList lPaths;
  for (const Ref<IItemIdList>& lItem : GetSelectedElements())
    lPaths.append(lItem->Path());
  std::unique_ptr<QMimeData> lData = TDragData::CreateMimeData(lPaths, false);
  if (!lData->hasFormat(QString::fromLatin1(TDragData::cUriListFormat)))
    return nullptr;
  return lData;
}

int TQivShellList::DragEffectsOfSelection() const
{
  int lEffects = DropEffectFromCopyMode(fCopyMode, AllowedDragEffects());
  // Moving takes the entries out of the shown folder: only where its user may change it.
  const QString lFolder = Path();
  if (lFolder.isEmpty() || ::access(EncodeFileName(lFolder).constData(), W_OK | X_OK) != 0)
    lEffects &= ~DROPEFFECT_MOVE;
  return lEffects;
}

QString TQivShellList::GetDropTargetFor(int pRow) const
{
  if (pRow < 0 || pRow >= fModel->Count())
    return fDragging ? QString() : Path();
  const TQivShellListItem& lItem = fModel->Item(pRow);
  // The parent-folder row's item is the parent folder itself.
  return lItem.IsFolder ? lItem.Path() : QString();
}

void TQivShellList::startDrag(Qt::DropActions /*pSupportedActions*/)
{
  BeginOleDrag(Qt::LeftButton);
}

void TQivShellList::BeginOleDrag(Qt::MouseButton pButton)
{
  if (!OleDragDrop())
    return;
  std::unique_ptr<QMimeData> lData = CreateDragData();
  if (!lData)
    return;
  const int lAllowed = DragEffectsOfSelection();
  if (lAllowed == DROPEFFECT_NONE)
    return;
  if (OnBeforeShellDrag) {
    OnBeforeShellDrag(this, lData);
    if (!lData)
      return;
  }
  fDragging = true;
  if (RunDrag(std::move(lData), lAllowed, pButton))
    fDragging = false;
}

void TQivShellList::ChooseDropTarget(int pRow, int pKeyState, const QPoint& pPoint)
{
  const QStringList lFiles = GetDroppedFiles();
  fDropTarget = GetDropTargetFor(pRow);
  fCopyModeForDropTarget = pRow >= 0 && fDropTarget.isEmpty() ? deNone : fCopyMode;
  if (pRow >= 0 && OnShellDragOver)
    OnShellDragOver(this, pRow, lFiles, pKeyState, pPoint.x(), pPoint.y(), fCopyModeForDropTarget);
  const bool lRowTakes = pRow >= 0 && !fDropTarget.isEmpty() && fCopyModeForDropTarget != deNone;
  if (!lRowTakes) {
    // Nothing to drop into here (no row, a file, or a row the event refused): the shown
    // folder takes it, unless the drag came from it.
    fDropTarget = GetDropTargetFor(-1);
    fCopyModeForDropTarget = fDragging ? deNone : fCopyMode;
    if (OnShellDragOver)
      OnShellDragOver(this, -1, lFiles, pKeyState, pPoint.x(), pPoint.y(), fCopyModeForDropTarget);
  }
  SetDropTargetItem(pRow, lRowTakes);
  // The target refuses what it cannot take: foreign data, a folder into itself or below,
  // files already there.
  if (fDropTarget.isEmpty() || !TElementDropTarget::CanTake(DroppedData(nullptr), fDropTarget))
    fCopyModeForDropTarget = deNone;
  fDropTargetChosen = true;
}

int TQivShellList::DropEffectAt(QDropEvent* pEvent, int* pAllowed)
{
  const QPoint lPoint = pEvent->position().toPoint();
  const QModelIndex lIndex = RowsView()->indexAt(lPoint);
  const int lRow = lIndex.isValid() ? lIndex.row() : -1;
  const int lKeyState = KeyStateOf(pEvent);
  DroppedData(pEvent);
  if (!fDropTargetChosen || lRow != DropItem() || lKeyState != DropButton())
    ChooseDropTarget(lRow, lKeyState, lPoint);
  if (fDropTarget.isEmpty() || fCopyModeForDropTarget == deNone)
    return DROPEFFECT_NONE;
  const int lAllowed = DropEffectFromCopyMode(fCopyModeForDropTarget, AllowedDropEffects()) &
                       TViewDragDrop::EffectsOf(pEvent->possibleActions());
  if (pAllowed)
    *pAllowed = lAllowed;
  // The event's action is the source's proposal until the list answers it.
  return TShellDrop::EffectOfKeyState(lKeyState, lAllowed, DroppedData(pEvent).Cut,
                                      TViewDragDrop::EffectsOf(pEvent->dropAction()));
}

void TQivShellList::DragOver(QDragMoveEvent* pEvent)
{
  TViewDragDrop::Answer(pEvent, DropEffectAt(pEvent));
}

void TQivShellList::Drop(QDropEvent* pEvent)
{
  // The buttons are up by now: the key state the drag moved with tells a right-button drag.
  const int lKeyState = DropButton() != 0 ? DropButton() : KeyStateOf(pEvent);
  int lAllowed = DROPEFFECT_NONE;
  int lEffect = DropEffectAt(pEvent, &lAllowed);
  bool lExecute = true;
  const int lRow = IsDropItemHighlighted() ? DropItem() : -1;
  if (OnBeforeShellDrop)
    OnBeforeShellDrop(this, lRow, GetDroppedFiles(), lExecute, lKeyState);
  const QString lDestination = fDropTarget;
  QPointer<TQivShellList> lSelf(this);
  if (lExecute && lEffect != DROPEFFECT_NONE)
    lEffect = TShellDrop::DropFiles(
        DroppedData(pEvent), lDestination, lEffect,
        [lSelf, lDestination](int pEffect, const QStringList& pDone) {
          if (lSelf)
            lSelf->DropDone(pEffect, pDone, lDestination);
        },
        lKeyState, lAllowed);
  else
    lEffect = DROPEFFECT_NONE;
  // The drop menu's own event loop may have seen the list go.
  if (lSelf)
    TViewDragDrop::Answer(pEvent, lEffect);
}

void TQivShellList::DragLeave()
{
  fDropTarget.clear();
  fCopyModeForDropTarget = deNone;
  fDropTargetChosen = false;
  TQivBaseShellListView::DragLeave();
}

void TQivShellList::DropDone(int pEffect, const QStringList& pDone, const QString& pDestination)
{
  if (pDone.isEmpty())
    return;
  TQivShellOperations lOperations{sopDrop};
  if (pEffect == DROPEFFECT_COPY)
    lOperations.Include(sopCopy);
  else if (pEffect == DROPEFFECT_MOVE)
    lOperations.Include(sopMove);
  DoOperation(lOperations, pDone, pDestination);
}
