/*
 * Keeps a drop-down list of mounts, Documents and added folders in step with the system. The first
 * show starts FullRefresh, which marks the entries as unconfirmed, reads the mounts, confirms what
 * it finds again and sends the rest to a background check; SetPathExists then deletes those whose
 * path is gone. Added folders take another way: AddFolder resolves them on a worker, and
 * ItemIdListLoaded inserts the entry and selects it if it is the one waited for. Rows move with
 * inserts, deletes and sorts, so these late results look their row up again by path. fUseEditText
 * tells whether typed text or the selected entry counts.
 */
#include "gui/shell/QivControls.FolderCombo.h"

#include "core/logging/Qiv.Utils.Debug.h"
#include "core/paths/Qiv.Shell.SpecialFolders.h"
#include "core/threading/Qiv.SysUtils.h"
#include "gui/shell/Qiv.UI.Shell.AutoComplete.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <chrono>

namespace {

// The steady clock does not jump when the system time is set, so the difference that IsClosingUp
// takes between two readings stays meaningful.
uint64_t SteadyMilliseconds()
{
  return uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

bool ContainsWildcards(const QString& pPath)
{
  return pPath.contains(QLatin1Char('?')) || pPath.contains(QLatin1Char('*'));
}

// Exact path identity (local paths are case-sensitive), trailing delimiters ignored.
bool SameLocalPath(const QString& pPath1, const QString& pPath2)
{
  // "/mnt/a/" and "/mnt/a" are the same here, "/mnt/a" and "/mnt/A" are not.
  return WithoutTrailingDelimiter(pPath1) == WithoutTrailingDelimiter(pPath2);
}

} // namespace

// ---- TQivComboItem --------------------------------------------------------------------

QString TQivComboItem::Path() const
{
  return fPidl ? fPidl->DisplayPath() : fCaption;
}

int TQivComboItem::CompareTo(const TQivComboItem& pItem2) const
{
  // Persistence outranks the other keys: a persistent entry "/z" stands before an added folder
  // "/a".
  if (fPersistent != pItem2.fPersistent)
    return fPersistent ? -1 : 1;
  const QString lPath1 = Path();
  const QString lPath2 = pItem2.Path();
  // Where Windows puts the drive roots ("C:\") first, the mount points of drives lead.
  const bool lRoot1 = fIconName.startsWith(QLatin1String("drive-"));
  // Only icon names that begin with "drive-" count as roots. A remote mount ("folder-remote") or a
  // phone therefore sorts by its path behind the drives, and changing an icon name changes the
  // order too.
  const bool lRoot2 = pItem2.fIconName.startsWith(QLatin1String("drive-"));
  if (lRoot1 != lRoot2)
    return lRoot1 ? -1 : 1;
  // Paths that differ only in case compare as equal here; the stable sort then keeps them in the
  // order they had.
  return lPath1.compare(lPath2, Qt::CaseInsensitive);
}

// ---- TQivFolderComboModel ---------------------------------------------------------------

QIcon TQivFolderComboModel::IconOf(const QString& pIconName)
{
  // The theme's icon, else the style's picture of the same kind.
  QStyle::StandardPixmap lFallback = QStyle::SP_DirIcon;
  // Names not matched here, such as "phone" or "folder-documents", fall back to the plain folder
  // picture.
  if (pIconName == QLatin1String("drive-harddisk") || pIconName == QLatin1String("drive-removable-media"))
    lFallback = QStyle::SP_DriveHDIcon;
  else if (pIconName == QLatin1String("drive-optical"))
    lFallback = QStyle::SP_DriveCDIcon;
  else if (pIconName == QLatin1String("folder-remote"))
    lFallback = QStyle::SP_DriveNetIcon;
  return QIcon::fromTheme(pIconName, QApplication::style()->standardIcon(lFallback));
}

int TQivFolderComboModel::rowCount(const QModelIndex& pParent) const
{
  // The list is flat: only the invalid root index has rows, an entry has no children.
  return pParent.isValid() ? 0 : Count();
}

QVariant TQivFolderComboModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!pIndex.isValid() || pIndex.parent().isValid() || pIndex.row() >= rowCount())
    return {};
  const TQivComboItem* lItem = Item(pIndex.row());
  switch (pRole) {
  case Qt::DisplayRole:
  case Qt::EditRole:
  case Qt::AccessibleTextRole: return lItem->fCaption;
  case Qt::ToolTipRole: return lItem->Path();
  case Qt::DecorationRole: return IconOf(lItem->fIconName);
  case TQivCustomEditComboBox::cIndentRole: return lItem->fIndent;
  default: return {};
  }
}

int TQivFolderComboModel::Insert(int pRow, std::unique_ptr<TQivComboItem> pItem)
{
  // With 3 entries, both -1 and 7 give row 3. The row has to be settled before beginInsertRows,
  // because views are told the final position ahead of the change.
  const int lRow = pRow < 0 || pRow > Count() ? Count() : pRow;
  beginInsertRows({}, lRow, lRow);
  fItems.insert(fItems.begin() + lRow, std::move(pItem));
  endInsertRows();
  return lRow;
}

void TQivFolderComboModel::Remove(int pRow)
{
  if (pRow < 0 || pRow >= Count())
    return;
  beginRemoveRows({}, pRow, pRow);
  // Erasing destroys the entry, and its destructor cancels its token and terminates a pending path
  // check. Pointers obtained from Item for this row are invalid afterwards.
  fItems.erase(fItems.begin() + pRow);
  endRemoveRows();
}

void TQivFolderComboModel::Clear()
{
  if (fItems.empty())
    return;
  beginRemoveRows({}, 0, Count() - 1);
  fItems.clear();
  endRemoveRows();
}

void TQivFolderComboModel::Sort()
{
  // Remembers which entry stood in which old row. The raw pointers stay valid through the sort,
  // because only the owning pointers move and the entries themselves do not.
  std::vector<TQivComboItem*> lOld;
  for (const auto& lItem : fItems)
    lOld.push_back(lItem.get());
  std::vector<std::unique_ptr<TQivComboItem>> lSorted = std::move(fItems);
  std::stable_sort(lSorted.begin(), lSorted.end(),
                   [](const auto& pA, const auto& pB) { return pA->CompareTo(*pB) < 0; });
  bool lSame = true;
  for (size_t i = 0; i < lSorted.size(); ++i)
    lSame = lSame && lSorted[i].get() == lOld[i];
  if (lSame) {
    // The entries were moved out for sorting, so they must be put back even when the order did not
    // change. Views get no layout signal in that case.
    fItems = std::move(lSorted);
    return;
  }
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // QComboBox holds its current entry as a persistent index. Mapping these indexes to the new rows
  // makes the selection follow its entry: if the selected one moves from row 0 to row 2, row 2 is
  // current afterwards.
  const QModelIndexList lPersistent = persistentIndexList();
  fItems = std::move(lSorted);
  QModelIndexList lMoved;
  for (const QModelIndex& lIndex : lPersistent) {
    // The index still carries the old row, so the entry is taken from lOld and then searched for
    // by identity in the new order.
    TQivComboItem* lItem = lOld[size_t(lIndex.row())];
    const auto lAt = std::find_if(fItems.begin(), fItems.end(), [lItem](const auto& p) { return p.get() == lItem; });
    lMoved.append(index(int(lAt - fItems.begin()), lIndex.column()));
  }
  changePersistentIndexList(lPersistent, lMoved);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- TQivCustomFolderCombo --------------------------------------------------------------

TQivCustomFolderCombo::TQivCustomFolderCombo(QWidget* pParent)
    : TQivCustomEditComboBox(pParent)
    , fModel(new TQivFolderComboModel(this))
{
  setModel(fModel);
  setIconSize(QSize(16, 16));
  setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  setMinimumContentsLength(24);
}

TQivCustomFolderCombo::~TQivCustomFolderCombo()
{
  // Callbacks still queued for this box test the token and do nothing once it is cancelled.
  fCancellationToken.Cancel();
}

int TQivCustomFolderCombo::Add(const Ref<IItemIdList>& pItemIdList)
{
  return InsertItem(-1, 0, pItemIdList, {}, {});
}

int TQivCustomFolderCombo::InsertItem(int pIndex, int pIndent, const Ref<IItemIdList>& pItemIdList,
                                      const QString& pIconName, const QString& pCaption)
{
  auto lItem = std::make_unique<TQivComboItem>(pItemIdList);
  lItem->fIndent = pIndent;
  lItem->fIconName = pIconName.isEmpty() ? QStringLiteral("folder") : pIconName;
  // The caption is the given text, else the item's path, else its display name. Without an item
  // and without a given text it stays empty.
  if (!pCaption.isEmpty())
    lItem->fCaption = pCaption;
  else if (pItemIdList && !pItemIdList->Path().isEmpty())
    lItem->fCaption = pItemIdList->Path();
  else if (pItemIdList)
    lItem->fCaption = pItemIdList->DisplayName(dnfInFolder);
  int lIndex = pIndex;
  // Finds the first entry with a greater path: with "/a" and "/c" listed, "/b" goes to row 1; if
  // none is greater, -1 appends. Only the path text counts here. Persistence and drive roots are
  // applied by the model's Sort, which FullRefresh and ChangeNotification run after adding.
  if (lIndex < 0 && fSorted) {
    const QString lPath = lItem->Path();
    lIndex = -1;
    for (int lRow = 0; lRow < fModel->Count(); ++lRow)
      if (QString::compare(fModel->Item(lRow)->Path(), lPath) > 0) {
        lIndex = lRow;
        break;
      }
  }
  // The first entry of an empty box stays unselected until someone selects it.
  const bool lNoneSelected = currentIndex() < 0;
  // QComboBox makes a row current by itself when rows arrive in an empty box, so the selection
  // before the insert is compared with the one after it.
  const int lRow = fModel->Insert(lIndex, std::move(lItem));
  if (lNoneSelected && currentIndex() >= 0)
    setCurrentIndex(-1);
  return lRow;
}

void TQivCustomFolderCombo::Delete(int pIndex)
{
  // Keeps the remembered row on the same entry: with 4 remembered, deleting row 2 makes it 3, and
  // deleting row 4 makes it -1. pIndex must be an existing row; callers test their lookup result
  // first.
  if (pIndex == fLastSelectedIndex)
    fLastSelectedIndex = -1;
  else if (pIndex < fLastSelectedIndex)
    --fLastSelectedIndex;
  fModel->Remove(pIndex);
}

void TQivCustomFolderCombo::Clear()
{
  fLastSelectedIndex = -1;
  fModel->Clear();
}

int TQivCustomFolderCombo::IndexOfPath(const QString& pFullPath) const
{
  for (int lRow = 0; lRow < fModel->Count(); ++lRow) {
    const TQivComboItem* lItem = fModel->Item(lRow);
    // The item's path is compared without regard to a trailing delimiter, the caption only letter
    // for letter. The desktop's item is left out of the path comparison, so that entry is found by
    // its caption alone.
    if ((lItem->fPidl && !lItem->IsDesktop() && SameLocalPath(lItem->fPidl->DisplayPath(), pFullPath)) ||
        lItem->fCaption == pFullPath)
      return lRow;
  }
  return -1;
}

TQivComboItem* TQivCustomFolderCombo::GetQivComboItem(int pIndex) const
{
  // Answers nullptr for -1, so currentIndex() can be passed in without a test when nothing is
  // selected.
  return pIndex >= 0 && pIndex < fModel->Count() ? fModel->Item(pIndex) : nullptr;
}

bool TQivCustomFolderCombo::IsClosingUp() const
{
  return SteadyMilliseconds() - fLastCloseUp < 100;
}

QString TQivCustomFolderCombo::SelectedDisplayPath() const
{
  const TQivComboItem* lItem = GetQivComboItem(currentIndex());
  return lItem && lItem->fPidl ? lItem->fPidl->DisplayPath() : QString();
}

void TQivCustomFolderCombo::MatchTextToItem()
{
  // The text is read first because setCurrentIndex(-1) empties the edit line of an editable
  // QComboBox; setEditText at the end puts it back.
  QString lText = currentText();
  if (lText.isEmpty())
    lText = SelectedDisplayPath();
  const int lIndex = IndexOfPath(lText);
  if (lIndex >= 0) {
    setCurrentIndex(lIndex);
    // The text now belongs to an entry, so it no longer counts as typed and FullRefresh restores
    // the selection instead of the text.
    fUseEditText = false;
    return;
  }
  if (currentIndex() != -1)
    setCurrentIndex(-1);
  if (isEditable())
    setEditText(lText);
}

void TQivCustomFolderCombo::SelectDefaultItem()
{
  if (currentIndex() >= 0 || fModel->Count() == 0)
    return;
  // The root entry is looked up by its caption; if drives are not listed, the first row takes its
  // place.
  const int lRoot = IndexOfPath(TShellComboPresenter::cDefaultRootCaption);
  setCurrentIndex(lRoot >= 0 ? lRoot : 0);
}

void TQivCustomFolderCombo::SetSorted(bool pValue)
{
  // Switching sorting off leaves the present order; new entries are then appended unless the
  // caller gives a row.
  fSorted = pValue;
  if (pValue)
    fModel->Sort();
}

void TQivCustomFolderCombo::hidePopup()
{
  // Noted before the base class closes the list, so code that runs during the closing already sees
  // IsClosingUp as true.
  fLastCloseUp = SteadyMilliseconds();
  TQivCustomEditComboBox::hidePopup();
}

void TQivCustomFolderCombo::Select(int pIndex)
{
  // Choosing an entry ends the typed state, so the entry's path becomes the value again.
  fUseEditText = false;
  fLastSelectedIndex = pIndex;
  TQivCustomEditComboBox::Select(pIndex);
}

void TQivCustomFolderCombo::keyPressEvent(QKeyEvent* pEvent)
{
  // Read before the base class handles the key, because the decision below needs the state from
  // before this key.
  const bool lWasCancelled = fCancelled;
  const bool lEnter = pEvent->key() == Qt::Key_Return || pEvent->key() == Qt::Key_Enter;
  // Backspace, Escape and Enter carry control characters or no text at all, so they do not count
  // as typing.
  const bool lTyping = !pEvent->text().isEmpty() && pEvent->text().at(0).isPrint();
  TQivCustomEditComboBox::keyPressEvent(pEvent);
  if (lTyping) {
    // Typing right after a cancelled edit goes back to the earlier entry instead of starting a
    // typed value.
    if (lWasCancelled && fLastSelectedIndex >= 0) {
      Undo();
      MatchTextToItem();
    } else
      fUseEditText = true;
  }
  if (pEvent->key() == Qt::Key_Escape && isEditable() && fLastSelectedIndex >= 0)
    Undo();
  if (lEnter) {
    SetSelectedFolder(currentText());
    // After the current event, once the entry of a folder that had to be added is there.
    QPointer<TQivCustomFolderCombo> lSelf(this);
    // The second pass runs only when the text is listed by then, so a folder that is still being
    // resolved is not queued again. The QPointer covers a box deleted in between.
    QTimer::singleShot(0, this, [lSelf] {
      if (lSelf && lSelf->IndexOfPath(lSelf->currentText()) != -1)
        lSelf->SetSelectedFolder(lSelf->currentText());
    });
  }
}

void TQivCustomFolderCombo::focusInEvent(QFocusEvent* pEvent)
{
  TQivCustomEditComboBox::focusInEvent(pEvent);
  if (EntersOrLeaves(pEvent))
    MatchTextToItem();
}

void TQivCustomFolderCombo::focusOutEvent(QFocusEvent* pEvent)
{
  // Text typed before leaving becomes the matching entry's selection; text that matches nothing
  // stays in the edit line with no entry selected.
  TQivCustomEditComboBox::focusOutEvent(pEvent);
  if (EntersOrLeaves(pEvent))
    MatchTextToItem();
}

// ---- TQivFolderCombo --------------------------------------------------------------------

TQivFolderCombo::TQivFolderCombo(TQivItemIdListFactory pFactory, QWidget* pParent)
    : TQivCustomFolderCombo(pParent)
    , fFactory(std::move(pFactory))
    , fDriveSource([] { return ListDrives(); })
{
  SetCustomIcons(true);
  setAccessibleName(QStringLiteral("Folder"));
  // Must exist before SetAutomaticRefresh below, which uses it without a test.
  fShellChangeNotifier = std::make_unique<TQivShellChangeNotifier>();
  // neDriveAdd, neDriveRemove, neShellDriveAdd, neMediaInsert, neMediaRemove, neFolderUpdate
  fShellChangeNotifier->SetEventFilter(TNotificationEvents::FromMask(36288));
  fShellChangeNotifier->SetRecursive(false);
  fShellChangeNotifier->OnChange = [this](TQivShellChangeNotifier*, TNotificationEvent pEvent, const QString& pPath,
                                          const QString&) { ChangeNotification(pEvent, pPath); };
  fShellChangeNotifier->AddPath(QString(), false, fShellChangeNotifier->EventFilter());
  // Comes last so that notifications start only when handler, filter and path are set.
  SetAutomaticRefresh(true);
}

void TQivFolderCombo::SetAutomaticRefresh(bool pValue)
{
  fAutomaticRefresh = pValue;
  fShellChangeNotifier->SetEnabled(pValue);
}

void TQivFolderCombo::ChangeNotification(TNotificationEvent pEvent, const QString& pPath)
{
  TDebugLog::LogDebugVerboseMessage(
      QStringLiteral("TQivFolderCombo.ChangeNotification: %1 for path %2: ").arg(EnumValueName(pEvent), pPath));
  switch (pEvent) {
  case neDriveAdd:
  case neShellDriveAdd:
  case neMediaInsert: {
    // Before the first show nothing needs adding: the first FullRefresh reads all mounts anyway.
    if (!fFilled || !fFactory || pPath.isEmpty())
      return;
    // The mount as the drive source lists it; without one it is no drive of this box.
    for (const TMountEntry& lMount : fDriveSource())
      if (lMount.MountPoint == WithoutTrailingDelimiter(pPath)) {
        // A drive that is already listed gives back its existing row, so a repeated notification
        // makes no second entry.
        const int lIndex = AddShellItem(fFactory(lMount.MountPoint), &lMount);
        if (lIndex >= 0 && fSorted)
          Model()->Sort();
        return;
      }
    return;
  }
  // The path is not used: FullRefresh finds out by itself which entries are no longer mounted, and
  // their paths are checked before they go.
  case neDriveRemove:
  case neMediaRemove: DoDelayedFullRefresh(); return;
  case neFolderUpdate:
    // The Computer folder itself ("" or "/"); other folders are not this box's business.
    if (pPath.isEmpty() || pPath == QLatin1String("/"))
      DoDelayedFullRefresh();
    return;
  default: return;
  }
}

void TQivFolderCombo::DoDelayedFullRefresh()
{
  const Ref<ICancellationToken> lToken = fCancellationToken.Token();
  QPointer<TQivFolderCombo> lSelf(this);
  // Waits until the current event is done, so the refill does not run inside the notifier's
  // callback. Several notifications in a row each queue their own refill.
  QTimer::singleShot(0, this, [lSelf, lToken] {
    if (lSelf && !lToken->IsCancellationRequested())
      lSelf->FullRefresh();
  });
}

TQivFolderCombo::~TQivFolderCombo()
{
  // The checks were given this box as their viewer, while the entries live until the model is
  // destroyed with the base widget. They have to be stopped here, while the box is still a whole
  // TQivFolderCombo.
  fCancellationToken.Cancel();
  fShellChangeNotifier->SetEnabled(false);
  // The items' checks tell this box; the items themselves go with the model, later.
  for (int lRow = 0; lRow < Model()->Count(); ++lRow)
    if (const Ref<IWorkItem>& lCheck = Model()->Item(lRow)->fPathExistsWorkItem)
      lCheck->Terminate();
}

void TQivFolderCombo::SetIncludeDrives(bool pValue)
{
  if (pValue == fIncludeDrives)
    return;
  // AddShellItem keeps an entry it finds by caption without asking IsListable again, so a refill
  // alone would leave the drives in the list. Clearing also drops the folders added through
  // AddFolder; OnPopulated gives the owner the moment to add them again.
  if (!pValue)
    Clear();
  fIncludeDrives = pValue;
  FullRefresh();
}

void TQivFolderCombo::SetIncludeRemovableDrives(bool pValue)
{
  if (pValue == fIncludeRemovableDrives)
    return;
  // Cleared for the same reason as in SetIncludeDrives: entries already listed are not tested
  // again for their kind.
  if (!pValue)
    Clear();
  fIncludeRemovableDrives = pValue;
  FullRefresh();
}

void TQivFolderCombo::SetIncludeClouds(bool pValue)
{
  if (pValue == fIncludeClouds)
    return;
  if (!pValue)
    Clear();
  fIncludeClouds = pValue;
  FullRefresh();
}

void TQivFolderCombo::SetIncludeMobileDevices(bool pValue)
{
  if (pValue == fIncludeMobileDevices)
    return;
  fIncludeMobileDevices = pValue;
  FullRefresh();
}

void TQivFolderCombo::SetIncludeMyDocuments(bool pValue)
{
  // No Clear is needed when switching off, because FullRefresh deletes the Documents entry itself.
  if (pValue == fIncludeMyDocuments)
    return;
  fIncludeMyDocuments = pValue;
  FullRefresh();
}

void TQivFolderCombo::SetEditable(bool pValue)
{
  // The base class comes first: a QComboBox has no line edit until it is editable.
  TQivCustomFolderCombo::SetEditable(pValue);
  if (pValue)
    EnableAutoComplete(lineEdit(), {acoFileSystem, acoFolderOnly});
}

bool IsListedMount(const TMountEntry& pMount, const TListedMountKinds& pKinds)
{
  // A phone is no drive: it comes with the mobile devices only.
  if (IsMobileDeviceFileSystemType(pMount.FileSystemType))
    return pKinds.MobileDevices;
  // With Clouds off, a cloud mount is not refused here but goes on to the drive rules. With Drives
  // off and Clouds on, a cloud mount is listed and a USB stick is not, whatever RemovableDrives
  // says.
  if (pKinds.Clouds && IsCloudFileSystemType(pMount.FileSystemType))
    return true;
  if (!pKinds.Drives)
    return false;
  const TVolumeKind lKind = GetVolumeKind(pMount);
  return pKinds.RemovableDrives || (lKind != TVolumeKind::Removable && lKind != TVolumeKind::CdRom);
}

bool TQivFolderCombo::IsListable(const Ref<IItemIdList>& pItem, const TMountEntry* pMount) const
{
  // The values are matched to TListedMountKinds by position: drives, removable drives, clouds,
  // mobile devices. Reordering that struct would silently swap the options.
  if (pMount)
    return IsListedMount(*pMount, {fIncludeDrives, fIncludeRemovableDrives, fIncludeClouds, fIncludeMobileDevices});
  // Without a mount, the Documents folder is the only item accepted.
  return fIncludeMyDocuments && pItem && SameLocalPath(pItem->Path(), GetSpecialFolderPath(SF_PERSONAL));
}

int TQivFolderCombo::AddShellItem(const Ref<IItemIdList>& pItem, const TMountEntry* pMount)
{
  // pItem must not be null. The result is the row of the new or already listed entry, or -1 when
  // the item is not to be listed.
  const QString lCaption = pItem->Path();
  const int lFound = IndexOfCaption(lCaption);
  if (lFound >= 0 || !IsListable(pItem, pMount))
    return lFound;
  // Used for fixed disks. The name also steers the order, as CompareTo puts "drive-" icons first.
  QString lIcon = QStringLiteral("drive-harddisk");
  if (pMount && IsMobileDeviceFileSystemType(pMount->FileSystemType))
    lIcon = QStringLiteral("phone");
  else if (pMount) {
    const TVolumeKind lKind = GetVolumeKind(*pMount);
    if (lKind == TVolumeKind::Removable)
      lIcon = QStringLiteral("drive-removable-media");
    else if (lKind == TVolumeKind::CdRom)
      lIcon = QStringLiteral("drive-optical");
    else if (lKind == TVolumeKind::Remote)
      lIcon = QStringLiteral("folder-remote");
  }
  const int lIndex = InsertItem(-1, 0, pItem, lIcon, lCaption);
  GetQivComboItem(lIndex)->fPersistent = true;
  return lIndex;
}

bool TQivFolderCombo::RemoveShellItem(const Ref<IItemIdList>& pItem)
{
  int lIndex = IndexOfCaption(pItem->DisplayName(dnfInFolder));
  if (lIndex < 0)
    lIndex = IndexOfPath(pItem->Path().isEmpty() ? pItem->DisplayPath() : pItem->Path());
  if (lIndex < 0)
    return false;
  Delete(lIndex);
  return true;
}

int TQivFolderCombo::IndexOfItemIdList(const Ref<IItemIdList>& pItem) const
{
  for (int lRow = 0; lRow < Model()->Count(); ++lRow) {
    // Compares the items themselves, so Documents is found whatever its caption says; entries
    // without an item are passed over.
    const Ref<IItemIdList>& lOther = Model()->Item(lRow)->fPidl;
    if (lOther && lOther->Equals(pItem, ilcExact))
      return lRow;
  }
  return -1;
}

int TQivFolderCombo::IndexOfCaption(const QString& pCaption) const
{
  for (int lRow = 0; lRow < Model()->Count(); ++lRow)
    if (Model()->Item(lRow)->fCaption == pCaption)
      return lRow;
  return -1;
}

void TQivFolderCombo::FullRefresh()
{
  // Nothing is filled before the first show or while disabled; showEvent and changeEvent catch up
  // on that. fIsUpdating keeps a refill from starting inside another one.
  if (!isEnabled() || fIsUpdating || !fFilled || !fFactory)
    return;
  fIsUpdating = true;
  TDebugLog::LogDebugVerboseMessage(QStringLiteral(" TQivFolderCombo.FullRefresh: "));
  // At most one of the two texts is set: the selected entry's caption, or what the user typed.
  const QString lSelectedCaption = fUseEditText || currentIndex() < 0 ? QString() : currentText();
  const QString lTypedText = fUseEditText ? currentText() : QString();
  // Entries are unmarked, not removed, so those that are found again keep their data and the
  // selection survives.
  for (int lRow = 0; lRow < Model()->Count(); ++lRow)
    Model()->Item(lRow)->fStillValid = false;
  // Read once, so that both loops below work on the same set of mounts.
  const QList<TMountEntry> lMounts = fDriveSource();
  try {
    for (const TMountEntry& lMount : lMounts) {
      const int lIndex = AddShellItem(fFactory(lMount.MountPoint), &lMount);
      if (lIndex >= 0)
        GetQivComboItem(lIndex)->fStillValid = true;
    }
  } catch (const Exception& lError) {
    TDebugLog::LogDebugVerboseMessage(QStringLiteral("TQivFolderCombo.FullRefresh: ") + lError.Message());
  }
  if (fIncludeClouds)
    try {
      // Cloud mounts from the first loop are found again by caption and only marked. The separate
      // pass still reaches them when an error ended the first loop early.
      for (const TMountEntry& lMount : lMounts)
        if (IsCloudFileSystemType(lMount.FileSystemType)) {
          const int lIndex = AddShellItem(fFactory(lMount.MountPoint), &lMount);
          if (lIndex >= 0)
            GetQivComboItem(lIndex)->fStillValid = true;
        }
    } catch (const Exception& lError) {
      TDebugLog::LogDebugVerboseMessage(QStringLiteral("Cloud path could not be added to TQivFolderCombo: ") +
                                        lError.Message());
    }
  try {
    const QString lDocuments = GetSpecialFolderPath(SF_PERSONAL);
    // An empty Documents path gives no item and index -1, so all branches below do nothing.
    const Ref<IItemIdList> lDocumentsItem = lDocuments.isEmpty() ? nullptr : fFactory(lDocuments);
    const int lDocumentsIndex = lDocumentsItem ? IndexOfItemIdList(lDocumentsItem) : -1;
    if (fIncludeMyDocuments && lDocumentsItem && lDocumentsIndex < 0) {
      // Row 0 is given outright, so the sorted search is skipped; the sort further down decides
      // the final place.
      const int lIndex = InsertItem(0, 0, lDocumentsItem, QStringLiteral("folder-documents"), lDocuments);
      GetQivComboItem(lIndex)->fPersistent = true;
      GetQivComboItem(lIndex)->fStillValid = true;
    } else if (fIncludeMyDocuments && lDocumentsIndex >= 0)
      GetQivComboItem(lDocumentsIndex)->fStillValid = true;
    else if (!fIncludeMyDocuments && lDocumentsIndex >= 0)
      Delete(lDocumentsIndex);
  } catch (const Exception& lError) {
    TDebugLog::LogDebugVerboseMessage(QStringLiteral("TQivFolderCombo.FullRefresh: ") + lError.Message());
  }
  // Folders from AddFolder end up here on each refill, since nothing above marks them unless they
  // are also a mount or Documents. They stay as long as their path exists; the removal comes later
  // through SetPathExists.
  for (int lRow = Model()->Count() - 1; lRow >= 0; --lRow)
    if (!Model()->Item(lRow)->fStillValid)
      CheckPathExists(Model()->Item(lRow));
  if (fSorted)
    Model()->Sort();
  // Reset before the selection and OnPopulated, so a handler that asks for a refill is not turned
  // away.
  fIsUpdating = false;
  // If the entry has gone, SelectFolder queues it to be resolved and selected again, and the first
  // row stands in meanwhile.
  if (!lSelectedCaption.isEmpty() && !SelectFolder(lSelectedCaption))
    setCurrentIndex(0);
  if (!lTypedText.isEmpty() && isEditable()) {
    // The steps above may have replaced the edit text. The typed text is put back with the cursor
    // at its end, so the user can go on typing.
    setEditText(lTypedText);
    lineEdit()->end(false);
  }
  NotifyPopulated();
}

void TQivFolderCombo::NotifyPopulated()
{
  if (fOnPopulated)
    fOnPopulated();
}

void TQivFolderCombo::CheckPathExists(TQivComboItem* pItem)
{
  // One pending check per entry at most. The new one carries the entry's own token, so deleting
  // the entry cancels it.
  if (pItem->fPathExistsWorkItem)
    pItem->fPathExistsWorkItem->Terminate();
  pItem->fPathExistsWorkItem =
      Make<TPathExistsWorkItem>(pItem->Path(), this, 0, Ref<ICancellationIndicator>(pItem->fCancellationToken));
  TWorkerPool::GlobalInstance()->AddWorkItem(pItem->fPathExistsWorkItem);
}

void TQivFolderCombo::SetPathExists(TPathExistsWorkItem& pWorkItem)
{
  if (pWorkItem.Exists())
    return;
  // The row is looked up again by path, because entries may have moved or gone since the check was
  // queued.
  const int lIndex = IndexOfPath(pWorkItem.Path());
  if (lIndex >= 0)
    Delete(lIndex);
}

void TQivFolderCombo::AddFolder(const QString& pPath, int pIndent, bool pSelect)
{
  // A folder already listed is left as it is: it is not selected, and FolderResolved is not
  // emitted.
  if (IndexOfPath(pPath) >= 0)
    return;
  // Only the latest request is kept: after "/a" and then "/b" are added for selection, both get
  // listed but only "/b" is selected.
  if (pSelect)
    fPathToSelect = pPath;
  const bool lCheckIfExists = !ContainsWildcards(pPath);
  // The worker gets copies and does not touch the box, which could be deleted while it runs.
  const TQivItemIdListFactory lFactory = fFactory;
  const Ref<ICancellationToken> lToken = fCancellationToken.Token();
  struct TResolved
  {
    Ref<IItemIdList> Item;
    bool Valid = false;
  };
  // Shared by the two steps: the worker writes the result, and the completion step reads it
  // afterwards.
  auto lResolved = std::make_shared<TResolved>();
  QPointer<TQivFolderCombo> lSelf(this);
  TAsyncProcedure::CreateAndQueue(
      [pPath, lCheckIfExists, lFactory, lResolved] {
        lResolved->Item = lFactory ? lFactory(pPath) : nullptr;
        // The disk is asked only for a usable item without wildcards.
        lResolved->Valid = lResolved->Item && !lResolved->Item->IsInvalid() && (!lCheckIfExists || PathExists(pPath));
      },
      lToken,
      [lSelf, pPath, pIndent, lResolved, lToken] {
        if (lSelf && !lToken->IsCancellationRequested())
          lSelf->ItemIdListLoaded(pPath, pIndent, lResolved->Item, lResolved->Valid);
      });
}

void TQivFolderCombo::ItemIdListLoaded(const QString& pPath, int pIndent, const Ref<IItemIdList>& pItem, bool pValid)
{
  if (!pValid && !ContainsWildcards(pPath)) {
    Q_EMIT FolderResolved(pPath);
    return;
  }
  const QString lDisplayPath = pItem ? pItem->DisplayPath() : pPath;
  TDebugLog::LogDebugVerboseMessage(QStringLiteral("TQivFolderCombo.SetItemIdList: ") + lDisplayPath);
  // Looked up again, since the same folder may have been added while the worker ran, and the
  // item's display path can differ from the path asked for.
  int lIndex = IndexOfPath(lDisplayPath);
  TDebugLog::LogDebugVerboseMessage(QStringLiteral("TQivFolderCombo.SetItemIdList: Initial Index") +
                                    QString::number(lIndex));
  if (lIndex < 0)
    lIndex = InsertItem(-1, pIndent, pItem, {}, {});
  TDebugLog::LogDebugVerboseMessage(QStringLiteral("TQivFolderCombo.SetItemIdList: Index after insert: ") +
                                    QString::number(lIndex));
  if (!fPathToSelect.isEmpty() && SameLocalPath(fPathToSelect, pPath)) {
    TDebugLog::LogDebugVerboseMessage(QStringLiteral("TQivFolderCombo.SetItemIdList: Setting ItemIndex: ") +
                                      QString::number(lIndex));
    fPathToSelect.clear();
    setCurrentIndex(lIndex);
  }
  Q_EMIT FolderResolved(pPath);
}

void TQivFolderCombo::RemoveFolder(const QString& pPath)
{
  // Only the exact caption counts: "/data/" does not remove "/data".
  const int lIndex = IndexOfCaption(pPath);
  if (lIndex >= 0)
    Delete(lIndex);
}

bool TQivFolderCombo::SelectFolder(const QString& pFolder)
{
  if (!isEnabled())
    return false;
  // An empty folder selects nothing and counts as success. An unlisted one answers false although
  // its resolution is under way, and it is selected once it arrives.
  const int lIndex = pFolder.isEmpty() ? -1 : IndexOfPath(pFolder);
  if (lIndex < 0 && !pFolder.isEmpty()) {
    AddFolder(pFolder, 0, true);
    return false;
  }
  setCurrentIndex(lIndex);
  return true;
}

void TQivFolderCombo::SetSelectedFolder(const QString& pValue)
{
  TDebugLog::LogDebugVerboseMessage(QStringLiteral(" TQivFolderCombo.SetSelectedFolder: ") + pValue);
  // Variables are expanded first, then a surrounding pair of quotes is removed and doubled quotes
  // inside become single: "/my ""x""" with its outer quotes becomes /my "x". A lone quote is kept,
  // since two characters are needed.
  QString lFolder = TSystem::ExpandEnvironmentStrings(pValue);
  if (lFolder.size() >= 2 && lFolder.startsWith(QLatin1Char('"')) && lFolder.endsWith(QLatin1Char('"')))
    lFolder = lFolder.mid(1, lFolder.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
  SelectFolder(lFolder);
  MatchTextToItem();
}

QString TQivFolderCombo::EditText() const
{
  // An untouched selection gives its item's display path, which can differ from the caption shown;
  // typed text is returned as it stands.
  if (!fUseEditText && currentIndex() >= 0 && !SelectedDisplayPath().isEmpty())
    return SelectedDisplayPath();
  return currentText();
}

void TQivFolderCombo::BeginEditHandler()
{
  // Editing starts from the entry's full path, as its caption may be something else.
  if (currentIndex() >= 0 && isEditable())
    setEditText(GetQivComboItem(currentIndex())->Path());
}

void TQivFolderCombo::showEvent(QShowEvent* pEvent)
{
  TQivCustomFolderCombo::showEvent(pEvent);
  if (fFilled)
    return;
  // Set before the call, because FullRefresh returns at once while it is false. Later shows do not
  // refill the box.
  fFilled = true;
  FullRefresh();
  SelectDefaultItem();
}

void TQivFolderCombo::changeEvent(QEvent* pEvent)
{
  TQivCustomFolderCombo::changeEvent(pEvent);
  // Refills asked for while the box was disabled were dropped, so enabling it has to read
  // everything anew.
  if (pEvent->type() != QEvent::EnabledChange)
    return;
  // The style draws a disabled box in its disabled colours; nothing to keep aside here.
  if (isEnabled())
    FullRefresh();
  SelectDefaultItem();
}

void TQivFolderCombo::showPopup()
{
  // Called before the list opens, so entries the handler adds at once are already in it.
  if (fOnDropDown)
    fOnDropDown();
  TQivCustomFolderCombo::showPopup();
}
