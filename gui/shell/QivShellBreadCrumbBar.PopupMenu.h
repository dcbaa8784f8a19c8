// TQivShellBreadCrumbPopupMenu: the drop-down of a crumb of the shell breadcrumb bar. A
// borderless pop-up window with two lists: on top, for the bar's first crumb and its
// overflow chevron, the crumbs that did not fit into the bar (TQivShellOverflowListView);
// below, the sub-folders of the crumb's folder (TQivShellPopupMenu). Choosing an entry tells
// the shell link, so the bar and every other linked control go there.
//
// The sub-folders are listed on the global worker pool, never on the main thread (a hung
// network mount must not freeze the window); the rows arrive queued, a newer listing cancels
// the older, and the window pops up once its rows are there (Listed). At most
// TQivPathCompletionModel::cMaxCompletionEntries entries are listed.
//
// The menu belongs to its bar (a QObject child) and joins the bar's shell link as a control
// that is not counted. Main thread only.
#pragma once

#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/threading/Qiv.Threading.h"
#include "shellitems/ShellLink.h"

#include <QIcon>
#include <QListWidget>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class TQivShellBreadCrumbBar;

// One list of the pop-up window; each row holds its folder.
class TQivShellMenuListBase : public QListWidget
{
  Q_OBJECT
public:
  using QListWidget::QListWidget;
  static constexpr int cItemRole = Qt::UserRole + 7;

  void AddFolder(const Ref<IItemIdList>& pFolder, const QString& pCaption, const QIcon& pIcon);
  Ref<IItemIdList> FolderAt(int pRow) const;
  // Height of one row as the list paints it.
  int RowHeight() const;
};

// The crumbs that did not fit into the bar, then the bar's root.
class TQivShellOverflowListView : public TQivShellMenuListBase
{
  Q_OBJECT
public:
  using TQivShellMenuListBase::TQivShellMenuListBase;
};

// The sub-folders of the listed folder.
class TQivShellPopupMenu : public TQivShellMenuListBase
{
  Q_OBJECT
public:
  using TQivShellMenuListBase::TQivShellMenuListBase;
};

class TQivShellBreadCrumbPopupMenu : public QObject, public virtual IQivShellControl
{
  Q_OBJECT

public:
  using TItemClickEvent = std::function<void(const Ref<IItemIdList>& pFolderIdList)>;

  explicit TQivShellBreadCrumbPopupMenu(TQivShellBreadCrumbBar* pOwner);
  ~TQivShellBreadCrumbPopupMenu() override;

  // Rows shown before the list scrolls; values below 2 become 2.
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int pValue);
  bool FileSystemOnly() const { return FFileSystemOnly; }
  void SetFileSystemOnly(bool pValue) { FFileSystemOnly = pValue; }
  bool ShowHidden() const { return FShowHidden; }
  void SetShowHidden(bool pValue) { FShowHidden = pValue; }
  // The current folder and the listed folder both become pValue.
  void SetFolderIdList(const Ref<IItemIdList>& pValue);
  // The folder whose sub-folders are listed.
  Ref<IItemIdList> SelectedFolderIdList() const { return FListedFolder; }
  // Lists pFolder's sub-folders (on a worker); the overflow list shows the bar's hidden
  // crumbs and its root when pFolder is the bar's root, else it is hidden.
  void SetSelectedFolderIdList(const Ref<IItemIdList>& pFolder);
  Ref<IItemIdList> CurrentFolderIdList() const { return FCurrentFolderIdList; }
  int ItemCount() const;
  bool IsListing() const { return FListing; }
  bool Visible() const;

  // Shows the window with its top-left corner at the screen point once the sub-folders are
  // listed; with no row at all, the window stays hidden and OnEmpty is told.
  void Popup(const QPoint& pScreenPoint);
  void Close();

  QWidget* Window() const { return FProxyWnd.get(); }
  TQivShellOverflowListView* OverflowList() const { return FOverflowedItems; }
  TQivShellPopupMenu* ShellList() const { return FShellList; }
  // The entry of the list chosen (pRow of pList): told to OnItemClicked and the link, then
  // the menu closes. An invalid entry only closes it.
  void ChooseRow(QListWidget* pList, int pRow);

  TItemClickEvent OnItemClicked;
  // A pop-up found no row to show.
  std::function<void()> OnEmpty;
  // The window closed (chosen, Escape, or a click elsewhere).
  std::function<void()> OnClosed;

  // ---- IQivShellControl
  void SetShellLink(TQivShellLink* pShellLink) override;
  TQivShellLink* GetShellLink() const override { return FShellLink; }
  void ChangePath(const Ref<IItemIdList>& pItemIdList) override;
  void ChangeFile(const Ref<IItemIdList>&, const Ref<IItemIdList>&) override {}
  void SelectAll() override {}
  void Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>& pItemIdList) override;
  bool GoUp() override;
  // A QObject of its bar: not counted.
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery&) noexcept override { return nullptr; }

Q_SIGNALS:
  // The sub-folders of pFolder arrived (rows may be none).
  void Listed();
  void Shown();
  void Closed();

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
  void StartListing();
  void ApplyListing(const QList<Ref<IItemIdList>>& pFolders);
  void FillOverflow();
  void MarkCurrentPath();
  void ShowNow();
  bool HandleKey(QListWidget* pList, int pKey);

  TQivShellBreadCrumbBar* FOwner;
  std::unique_ptr<QWidget> FProxyWnd;
  TQivShellOverflowListView* FOverflowedItems;
  TQivShellPopupMenu* FShellList;
  TQivShellLink* FShellLink = nullptr;
  int FDropDownCount = 18;
  bool FFileSystemOnly = false;
  bool FShowHidden = false;
  Ref<IItemIdList> FCurrentFolderIdList;
  Ref<IItemIdList> FListedFolder;
  CancellationToken FCancellationToken;
  bool FListing = false;
  bool FPopupPending = false;
  QPoint FPopupPoint;
};
