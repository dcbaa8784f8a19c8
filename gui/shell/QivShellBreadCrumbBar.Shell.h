// TQivShellBreadCrumbBar: the breadcrumb bar bound to the shell namespace. It shows the way
// from its root folder (Computer unless set) to the current folder as crumbs, each crumb a
// shell item (TQivShellBreadCrumbItem); a click on a caption goes to that folder, a press on
// an arrow opens the crumb's drop-down of sub-folders (TQivShellBreadCrumbPopupMenu; the first
// crumb's and the chevron's also list the crumbs that did not fit), and edit mode takes a
// typed path in a TBreadCrumbComboBox.
//
// A typed path is trimmed (blanks, tabs, no-break and zero-width spaces at either end),
// path variables expanded and surrounding double quotes removed, then checked: a path that is
// not there, or a search address, raises ENavloraError 3 ("The system cannot find the path
// specified."), which the base shows (or logs) while the edit stays open and the bar stays on
// its folder.
//
// It joins a TQivShellLink (the bar's own when none is set), so the bar, its drop-down and the
// other linked controls follow one current folder. It watches the folders on its path (one
// watch per folder, never recursive): a new sub-folder of the current folder gives the last
// crumb its arrow, a folder on the path deleted moves the bar to its parent, one renamed keeps
// the part of the path below it. Whether the last crumb has sub-folders is asked on a worker;
// its arrow shows until the answer says there are none.
//
// Panes (VisiblePanes) join the bar's link: the history buttons at its left end, the
// refresh button and the search box (with a splitter that sets the box's width) at its right
// end; the crumbs take the width between them.
//
// Main thread only.
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "core/time/Qiv.DateUtils.h"
#include "gui/shell/QivShellBreadCrumbBar.h"
#include "shellitems/ShellLink.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>

class TBreadCrumbComboBox;
class TQivShellBreadCrumbBarRefreshButton;
class TQivShellBreadCrumbBarSplitter;
class TQivShellBreadCrumbPopupMenu;
class TQivShellChangeNotifier;
class TQivShellHistoryPane;
class TQivShellSearchEdit;

enum TQivShellBreadCrumbBarPane : uint8_t { bpHistory, bpSearchEdit, bpRefreshButton };
using TQivShellBreadCrumbBarPanes = TEnumSet<TQivShellBreadCrumbBarPane, 3>;

class TQivShellBreadCrumbItem : public TBreadCrumbItem
{
  Q_OBJECT

public:
  Q_INVOKABLE TQivShellBreadCrumbItem() = default;
  ~TQivShellBreadCrumbItem() override { fCancellationToken.Cancel(); }

  Ref<IItemIdList> RelativeItemIdList() const { return fRelativeItemIdList; }
  void SetRelativeItemIdList(const Ref<IItemIdList>& pValue) { fRelativeItemIdList = pValue; }
  // The crumb's folder; made from Path when missing.
  Ref<IItemIdList> AbsoluteItemIdList();
  void SetAbsoluteItemIdList(const Ref<IItemIdList>& pValue);
  // The folder's path (the caption when there is no item), cached.
  QString Path();
  TQivShellFolder SpecialFolder() const;
  // Cancels the sub-folder question asked for this crumb.
  const CancellationToken& Cancellation() const { return fCancellationToken; }

private:
  Ref<IItemIdList> fRelativeItemIdList;
  Ref<IItemIdList> fAbsoluteItemIdList;
  QString fPath;
  CancellationToken fCancellationToken;
};

class TQivShellBreadCrumbBar : public TCustomBreadCrumbControl, public virtual IQivShellControl
{
  Q_OBJECT

public:
  using TOnAddShellBreadCrumbItem = std::function<void(TQivShellBreadCrumbItem* pItem)>;

  explicit TQivShellBreadCrumbBar(QWidget* pParent = nullptr);
  ~TQivShellBreadCrumbBar() override;

  // ---- the folder
  Ref<IItemIdList> AbsoluteItemIdList() const { return fAbsoluteItemIdList; }
  // Goes to pItemIdList: ignored unless it is valid, at or below the root and allowed by the
  // link; a file shows its folder (and the link is told the file).
  void SetAbsoluteItemIdList(const Ref<IItemIdList>& pItemIdList);
  void Select(const Ref<IItemIdList>& pItemIdList) { SetAbsoluteItemIdList(pItemIdList); }
  // Path write: goes to the folder of that path (empty is ignored).
  void SetPath(const QString& pValue) override;
  TQivShellFolder SpecialFolder() const;
  void SetSpecialFolder(TQivShellFolder pValue);

  // ---- the root
  Ref<IItemIdList> RootedAtItemIdList() const { return fRootedAtItemIdList; }
  TQivShellFolder RootedAt() const;
  // The root must be an existing folder (ENavloraError otherwise); a current folder not
  // below it moves to it.
  void SetRootedAt(TQivShellFolder pValue);
  QString RootedAtFileSystemFolder() const;
  void SetRootedAtFileSystemFolder(const QString& pValue);

  // ---- settings
  bool AutomaticRefresh() const { return fAutomaticRefresh; }
  void SetAutomaticRefresh(bool pValue);
  bool FileSystemOnly() const { return fFileSystemOnly; }
  void SetFileSystemOnly(bool pValue);
  bool OpenFilesExternally() const { return fOpenFilesExternally; }
  void SetOpenFilesExternally(bool pValue) { fOpenFilesExternally = pValue; }
  bool ShowHidden() const { return fShowHidden; }
  void SetShowHidden(bool pValue);
  void SetShowErrorMessages(bool pValue) override { fShowErrorMessages = pValue; }
  void SetFramed(bool pValue)
  {
    SetBorderStyle(pValue ? TBreadCrumbBorderStyle::bsSingle : TBreadCrumbBorderStyle::bsNone);
  }

  // ---- panes
  TQivShellBreadCrumbBarPanes VisiblePanes() const { return fVisiblePanes; }
  // Makes the panes added to the set and frees those taken out of it (nothing when the set
  // is unchanged); the panes join the bar's link, and the crumbs are laid out again.
  void SetVisiblePanes(TQivShellBreadCrumbBarPanes pValue);
  TQivShellHistoryPane* HistoryPane() const { return fHistoryPane; }
  TQivShellSearchEdit* SearchEdit() const { return fSearchEdit; }
  TQivShellBreadCrumbBarRefreshButton* RefreshButton() const { return fRefreshButton; }
  TQivShellBreadCrumbBarSplitter* SearchEditSplitter() const { return fSearchEditSplitter; }
  // What a click on the refresh button does instead of refreshing the linked controls.
  const std::function<void(QObject* Sender)>& OnRefreshClick() const { return fOnRefreshClick; }
  void SetOnRefreshClick(std::function<void(QObject* Sender)> pValue);
  // Whether Tab reaches the bar and its search box (a click still focuses them).
  bool TabStop() const { return fTabStop; }
  void SetTabStop(bool pValue);
  // The border also frames the search box.
  void SetBorderStyle(TBreadCrumbBorderStyle pValue) override;
  // The part between the left and right panes.
  QRect CrumbsRect() const override;

  TOnAddShellBreadCrumbItem OnAddItem;
  // Told instead of opening a typed address with a protocol (other than a folder); the
  // default hands it to the desktop.
  std::function<void(const QString& pAddress)> OnOpenAddress;

  // The shell link; the bar's own (made on first need) when none is set.
  void SetShellLink(TQivShellLink* pShellLink) override;
  TQivShellLink* GetShellLink() const override { return fShellLink; }

  TQivShellBreadCrumbPopupMenu* DropDownMenu() const { return fDropDownMenu.get(); }
  TBreadCrumbComboBox* Editor() const { return fCachedEditor.get(); }
  // The crumb at pIndex as a shell crumb.
  TQivShellBreadCrumbItem* Crumb(int32_t pIndex) const;

  // The entries of the edit box's list: with pClear the old ones go first; then each folder
  // in order at the top (path variables expanded, surrounding quotes and blanks removed).
  void SetCustomDropDownList(const QStringList& pFolders, bool pClear);
  // Makes the crumbs again from the current folder.
  void FullRefresh();
  void CloseMenu() override;
  // The mouse at a screen point while a drop-down is open: over another crumb's arrow (or a
  // caption without one) the drop-down moves there, as a move over the bar would.
  void TrackWhileDroppedDown(const QPoint& pGlobal);
  // The crumbs taken into the overflow (hidden ones, the chevron among them), nearest to
  // the shown crumbs first, after the first crumb.
  QList<TQivShellBreadCrumbItem*> OverflowedCrumbs();

  // A typed text as navigation takes it: blanks, tabs, no-break and zero-width spaces taken
  // off both ends, path variables expanded, surrounding double quotes removed.
  static QString CleanTypedPath(const QString& pText);
  // Whether the question if the current folder has sub-folders is still open.
  bool IsProbingSubFolders() const { return fProbing; }
  // Whether every folder on the path is watched already.
  bool IsPathWatched() const { return fPendingWatches.isEmpty(); }

  // ---- IQivShellControl
  void ChangePath(const Ref<IItemIdList>& pItemIdList) override;
  void ChangeFile(const Ref<IItemIdList>&, const Ref<IItemIdList>&) override {}
  void SelectAll() override {}
  void Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>& pItemIdList) override;
  bool GoUp() override { return false; }
  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery&) noexcept override { return nullptr; }

Q_SIGNALS:
  // The bar went to another folder.
  void FolderChanged();
  // The question whether the current folder has sub-folders was answered.
  void SubFoldersProbed();
  // Every folder on the path is watched now (after a navigation added watches).
  void PathWatched();
  // A drop-down found nothing to list and the crumb lost its arrow.
  void DropDownEmpty();

protected:
  QString GetPath() const override;
  QString GetEditText() const override;
  QString TranslateEditText(const QString& pText) const override;
  std::shared_ptr<IBreadCrumbEditor> CreateEditor() override;
  bool GetShowErrorMessages() const override { return fShowErrorMessages; }
  void ParsePath(const QString& pText) override;
  void ShowItemMenu(TBreadCrumbItem* pItem) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  // The panes take the bar's new height.
  void AdjustHeight() override;
  // Under the panes the bar shows the window's colour; the crumbs' part is the base's.
  void paintEvent(QPaintEvent* pEvent) override;
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
  // While a drop-down is open (it takes the mouse and the keys), the bar keeps its crumbs'
  // states: the pressed arrow stays pressed.
  void leaveEvent(QEvent* pEvent) override;
  void focusOutEvent(QFocusEvent* pEvent) override;

private:
  // The item of a typed text; ENavloraError 3 when it is no address of an existing item.
  Ref<IItemIdList> ParseTypedPath(const QString& pText) const;
  void AddCrumb(const Ref<IItemIdList>& pItemIdList, bool pLast);
  void ProbeSubFolders(TQivShellBreadCrumbItem* pCrumb);
  void EnsureShellLink();
  void EnsureDropDownMenu();
  void ChangeNotification(int pEvent, const QString& pPath1, const QString& pPath2);
  void WatchPath();
  void WatchStarted(const QString& pPath);
  // Makes pRoot (an existing folder) the root: a current folder not at or below it moves
  // there, else the crumbs are made again from the new root.
  void TakeRoot(const Ref<IItemIdList>& pRoot);
  bool IsRootDesktop() const;
  // Puts the panes at the bar's height: the history pane at the left end, the search box at
  // the right end with its splitter left of it, the refresh button left of those.
  void LayoutPanes();
  // A pane taken out of the set leaves the link and goes once the event in hand is done (it
  // may be the pane's own click).
  static void FreePane(QWidget* pPane);

  Ref<IItemIdList> fRootedAtItemIdList;
  // The panes: children of the bar, made while their member of fVisiblePanes is set.
  TQivShellHistoryPane* fHistoryPane = nullptr;
  TQivShellSearchEdit* fSearchEdit = nullptr;
  std::unique_ptr<TQivShellBreadCrumbPopupMenu> fDropDownMenu;
  TQivShellBreadCrumbBarSplitter* fSearchEditSplitter = nullptr;
  TQivShellBreadCrumbBarPanes fVisiblePanes;
  Ref<IItemIdList> fAbsoluteItemIdList;
  TQivShellLink* fShellLink = nullptr;
  std::unique_ptr<TQivShellLink> fOwnShellLink;
  std::unique_ptr<TQivShellChangeNotifier> fShellChangeNotifier;
  std::shared_ptr<TBreadCrumbComboBox> fCachedEditor;
  // The folders watched, and those whose watch is not in place yet.
  QStringList fWatchedPaths;
  QSet<QString> fPendingWatches;
  bool fProbing = false;
  bool fShowErrorMessages = false;
  bool fShowHidden = false;
  bool fAutomaticRefresh = true;
  TQivShellBreadCrumbBarRefreshButton* fRefreshButton = nullptr;
  std::function<void(QObject* Sender)> fOnRefreshClick;
  bool fOpenFilesExternally = true;
  bool fFileSystemOnly = false;
  bool fTabStop = true;
};

// The handle between the crumbs and the search box: dragging it sets the box's width.
class TQivShellBreadCrumbBarSplitter : public QWidget
{
  Q_OBJECT

public:
  static constexpr int cWidth = 10;
  // The narrowest search box and crumbs a drag leaves.
  static constexpr int cMinimumPaneWidth = 30;

  TQivShellBreadCrumbBarSplitter(TQivShellBreadCrumbBar* pBar, QWidget* pControl);

  // Moves the left edge of the controlled widget by pDelta pixels (a positive value makes it
  // narrower), within the bounds above; true when its width changed.
  bool MoveBy(int pDelta);

Q_SIGNALS:
  void Moved();

protected:
  void paintEvent(QPaintEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void mouseReleaseEvent(QMouseEvent* pEvent) override;

private:
  TQivShellBreadCrumbBar* fBar;
  QPointer<QWidget> fControl;
  int fPressX = -1;
};
