// The folder combo box: the drop-down box in which the user picks or types the folder to
// scan. It lists the mounted file systems of the Computer folder (optionally without
// removable and optical drives), the mounts of cloud storage clients (rclone, s3fs, ...:
// the synchronised cloud folders of this system), phones and media players mounted over
// MTP (the mobile devices), the Documents folder and any folder the program adds
// (AddFolder: the folder drop-down presenter adds the recently scanned paths), and
// completes typed paths by listing the parent folder on a worker. Clouds and devices are
// told by their file-system type in the mount table, which is read without touching the
// mounts themselves (a hung network mount cannot stop the box).
//
// - TQivComboItem: the data behind one entry.
// - TQivFolderComboModel: the box's own item model over its entries (one row an entry).
// - TQivCustomFolderCombo: entries with their shell items, path lookup, keys and selection.
// - TQivFolderCombo: filling, refresh, the background resolution of added folders.
//
// Shell items are made by the factory the owner gives (the namespace implementation sits
// in another library); it is called on workers. Paths are checked and resolved on the
// global worker pool; results come back on the main thread and are dropped when the entry
// or the box was cancelled meanwhile. Main thread only otherwise.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "gui/shell/Qiv.UI.Shell.ItemFactory.h"
#include "gui/shell/QivControls.EditComboBox.h"
#include "platform/Platform.Volumes.h"
#include "presenters/shell/Korvalin.Presenter.FolderDropDown.h"
#include "shellitems/QivWorkItems.h"

#include <QAbstractListModel>
#include <QIcon>
#include <functional>
#include <memory>
#include <vector>

class TQivComboItem
{
public:
  explicit TQivComboItem(Ref<IItemIdList> pItemIdList)
      : fPidl(std::move(pItemIdList))
  {
  }
  ~TQivComboItem()
  {
    fCancellationToken.Cancel();
    if (fPathExistsWorkItem)
      fPathExistsWorkItem->Terminate();
  }

  const Ref<IItemIdList>& PIDL() const { return fPidl; }
  // The display path of the item, or the caption when there is no item.
  QString Path() const;
  // Persistent entries first, then drive roots (mount points), then by path text.
  int CompareTo(const TQivComboItem& pItem2) const;
  // The item is the desktop folder.
  bool IsDesktop() const { return fPidl && fPidl->IsSpecialFolder(SF_DESKTOP); }

  bool fPersistent = false;
  Ref<IItemIdList> fPidl;
  CancellationToken fCancellationToken;
  // The pending check whether the item's path is still there; terminated with the item.
  Ref<IWorkItem> fPathExistsWorkItem;
  bool fStillValid = false;
  QString fCaption;
  int fIndent = 0;
  QString fIconName; // the theme icon's name
};

class TQivFolderComboModel : public QAbstractListModel
{
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& pParent = {}) const override;
  QVariant data(const QModelIndex& pIndex, int pRole = Qt::DisplayRole) const override;

  int Count() const { return int(fItems.size()); }
  TQivComboItem* Item(int pRow) const { return fItems.at(size_t(pRow)).get(); }
  // Inserts at pRow (appends for a negative row or one past the end); answers the row.
  int Insert(int pRow, std::unique_ptr<TQivComboItem> pItem);
  void Remove(int pRow);
  void Clear();
  // Orders the entries by TQivComboItem::CompareTo (a stable sort; one layout change).
  void Sort();
  // The icon of a theme icon name ("folder", "drive-harddisk", ...), the style's picture of
  // the kind when the theme has none.
  static QIcon IconOf(const QString& pIconName);

private:
  std::vector<std::unique_ptr<TQivComboItem>> fItems;
};

class TQivCustomFolderCombo : public TQivCustomEditComboBox
{
  Q_OBJECT
public:
  explicit TQivCustomFolderCombo(QWidget* pParent = nullptr);
  ~TQivCustomFolderCombo() override;

  TQivFolderComboModel* Model() const { return fModel; }
  bool Sorted() const { return fSorted; }
  // Sorted again at once when switched on.
  void SetSorted(bool pValue);

  int Add(const Ref<IItemIdList>& pItemIdList);
  // A new entry for the item at pIndex (negative: the sorted place, or the end); its row.
  int InsertItem(int pIndex, int pIndent, const Ref<IItemIdList>& pItemIdList, const QString& pIconName,
                 const QString& pCaption);
  void Delete(int pIndex);
  void Clear();
  // The first entry whose item's display path is pFullPath, or whose caption is it; -1.
  int IndexOfPath(const QString& pFullPath) const;
  TQivComboItem* GetQivComboItem(int pIndex) const;
  // Fewer than 100 ms since the list last closed.
  bool IsClosingUp() const;
  QString SelectedDisplayPath() const;
  virtual QString ReadSelectedFolder() const = 0;
  virtual void SetSelectedFolder(const QString& pValue) = 0;

  // Selects the entry of the text (or of the selected entry's path when the text is
  // empty); otherwise selects none and keeps the text.
  void MatchTextToItem();
  // Selects the root file system's entry, or the first, when nothing is selected.
  void SelectDefaultItem();

  void hidePopup() override;

protected:
  void Select(int pIndex) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void focusInEvent(QFocusEvent* pEvent) override;
  void focusOutEvent(QFocusEvent* pEvent) override;

  bool fUseEditText = false; // the user typed: the edit text is the value
  bool fSorted = true;

private:
  TQivFolderComboModel* fModel;
  uint64_t fLastCloseUp = 0; // ms of the steady clock at the last close-up
};

// Which kinds of mounted file systems a list of the computer's drives shows. The folder
// combo box chooses by its Include options; the folder list's Computer view shows them all.
struct TListedMountKinds
{
  bool Drives = true;
  bool RemovableDrives = true; // removable and optical drives, with Drives
  bool Clouds = true;          // the mounts of cloud storage clients, even without Drives
  bool MobileDevices = true;   // phones and media players, never counted as drives
};

// Whether pMount is of a kind pKinds lists; told by its file-system type and the kind of
// its volume, without touching the mount itself.
bool IsListedMount(const TMountEntry& pMount, const TListedMountKinds& pKinds);

class TQivFolderCombo : public TQivCustomFolderCombo, public IQivFolderComboView, public virtual IPathExistsViewer
{
  Q_OBJECT
public:
  // The mounted file systems listed as drives (ListDrives unless a test gives others).
  using TDriveSource = std::function<QList<TMountEntry>()>;

  TQivFolderCombo(TQivItemIdListFactory pFactory, QWidget* pParent = nullptr);
  ~TQivFolderCombo() override;

  void SetDriveSource(TDriveSource pSource) { fDriveSource = std::move(pSource); }

  bool IncludeDrives() const { return fIncludeDrives; }
  void SetIncludeDrives(bool pValue) override;
  bool IncludeRemovableDrives() const { return fIncludeRemovableDrives; }
  void SetIncludeRemovableDrives(bool pValue);
  // The mounts of cloud storage clients, with or without the drives.
  bool IncludeClouds() const { return fIncludeClouds; }
  void SetIncludeClouds(bool pValue);
  // Phones and media players (MTP and Apple device mounts); never listed as drives.
  bool IncludeMobileDevices() const { return fIncludeMobileDevices; }
  void SetIncludeMobileDevices(bool pValue) override;
  bool IncludeMyDocuments() const { return fIncludeMyDocuments; }
  void SetIncludeMyDocuments(bool pValue) override;
  void SetEditable(bool pValue) override;

  // Fills the entries again: drives, clouds, Documents; entries not found again are checked
  // in the background and removed when their path is gone. Fires OnPopulated.
  void FullRefresh();
  void AddFolder(const QString& pPath, int pIndent, bool pSelect) override;
  void RemoveFolder(const QString& pPath);
  bool SelectFolder(const QString& pFolder) override;
  void SetSelectedFolder(const QString& pValue) override;
  QString ReadSelectedFolder() const override { return currentText(); }
  QString EditText() const override;

  bool AutomaticRefresh() const { return fAutomaticRefresh; }
  void SetAutomaticRefresh(bool pValue);
  // A change of the Computer folder: an arriving drive or medium is added at once; one that
  // went away, or a change of the whole folder, refills the box after the current event.
  void ChangeNotification(TNotificationEvent pEvent, const QString& pPath);

  // ---- IQivFolderComboView
  void SetOnDropDown(std::function<void()> pHandler) override { fOnDropDown = std::move(pHandler); }
  void SetOnPopulated(std::function<void()> pHandler) override { fOnPopulated = std::move(pHandler); }
  int ItemIndex() const override { return currentIndex(); }
  void SetItemIndex(int pIndex) override { setCurrentIndex(pIndex); }
  int IndexOfCaption(const QString& pCaption) const override;
  bool HandleAllocated() const override { return fFilled; }

  // Fires OnPopulated (after every FullRefresh).
  virtual void NotifyPopulated();

  void showPopup() override;

  // ---- IPathExistsViewer: an item whose path is gone leaves the box.
  void SetPathExists(TPathExistsWorkItem& pWorkItem) override;
  // A widget: not counted.
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery&) noexcept override { return nullptr; }

Q_SIGNALS:
  // A folder of AddFolder was resolved and listed (or found unusable): for waiting tests.
  void FolderResolved(const QString& pPath);

protected:
  void BeginEditHandler() override;
  void showEvent(QShowEvent* pEvent) override;
  // Enabled again: filled afresh; either way the default entry is selected when none is.
  void changeEvent(QEvent* pEvent) override;

private:
  // Whether an item belongs in the box.
  bool IsListable(const Ref<IItemIdList>& pItem, const TMountEntry* pMount) const;
  int AddShellItem(const Ref<IItemIdList>& pItem, const TMountEntry* pMount);
  bool RemoveShellItem(const Ref<IItemIdList>& pItem);
  int IndexOfItemIdList(const Ref<IItemIdList>& pItem) const;
  void ItemIdListLoaded(const QString& pPath, int pIndent, const Ref<IItemIdList>& pItem, bool pValid);
  void CheckPathExists(TQivComboItem* pItem);

  void DoDelayedFullRefresh();

  const TQivItemIdListFactory fFactory;
  TDriveSource fDriveSource;
  bool fAutomaticRefresh = false;
  // Watches the Computer folder (the mount table), not recursively.
  std::unique_ptr<TQivShellChangeNotifier> fShellChangeNotifier;
  bool fIncludeDrives = false;
  bool fIncludeClouds = false;
  bool fIncludeRemovableDrives = false;
  bool fIncludeMobileDevices = false;
  bool fIncludeMyDocuments = false;
  bool fIsUpdating = false;
  bool fFilled = false; // FullRefresh ran once the box was shown
  QString fPathToSelect;
  std::function<void()> fOnDropDown;
  std::function<void()> fOnPopulated;
};
