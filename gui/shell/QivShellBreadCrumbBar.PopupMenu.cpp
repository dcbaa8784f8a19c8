/*
 * Fills and shows a crumb's drop-down in two independent steps. SetSelectedFolderIdList clears the
 * rows, starts a worker listing and fills the overflow list; Popup records the screen point and
 * shows the window at once, or leaves that to ApplyListing while FListing is set. FPopupPending
 * links the two: whichever step finishes last calls ShowNow, and Close or a hide in between drops
 * the request. Clicks and Return both end in ChooseRow, and the window's hide event reports the
 * closing. FListedFolder is the folder whose children are shown; FCurrentFolderIdList only decides
 * which row is bold.
 */
#include "gui/shell/QivShellBreadCrumbBar.PopupMenu.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/shell/Qiv.UI.Shell.AutoComplete.h"
#include "gui/shell/QivControls.FolderCombo.h"
#include "gui/shell/QivShellBreadCrumbBar.Shell.h"
#include "platform/Platform.Volumes.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "shellitems/QivItemIdList.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The pop-up window: a borderless popup with a thin frame of its own that tells its menu
// when it goes. While it is open it gets the mouse everywhere: moves outside it go to
// pOnMoveOutside (the bar moves the drop-down to the arrow under the mouse).
class TPopupWindow : public QFrame
{
public:
  // The window has no parent, so the unique_ptr in the menu is its owner; the lists inside are its
  // children and go with it.
  TPopupWindow(std::function<void()> pOnHide, std::function<void(const QPoint&)> pOnMoveOutside)
      : QFrame(nullptr, Qt::Popup | Qt::FramelessWindowHint)
      , fOnHide(std::move(pOnHide))
      , fOnMoveOutside(std::move(pOnMoveOutside))
  {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setForegroundRole(QPalette::Mid);
    // With tracking on, moves arrive without a button held, which following the mouse from one
    // arrow to the next depends on.
    setMouseTracking(true);
  }

protected:
  void hideEvent(QHideEvent* pEvent) override
  {
    QFrame::hideEvent(pEvent);
    // Runs for each way the window can be hidden, so Close and a click elsewhere share one
    // notification path.
    if (fOnHide)
      fOnHide();
  }
  void mouseMoveEvent(QMouseEvent* pEvent) override
  {
    QFrame::mouseMoveEvent(pEvent);
    // The position is relative to the window while rect() starts at 0,0, so a move left of it has
    // a negative x and counts as outside. The callback gets global coordinates because the bar is
    // another window.
    if (!rect().contains(pEvent->position().toPoint()) && fOnMoveOutside)
      fOnMoveOutside(pEvent->globalPosition().toPoint());
  }

private:
  std::function<void()> fOnHide;
  std::function<void(const QPoint&)> fOnMoveOutside;
};

// The small system icon of that number; none for -1. Rows never ask the file system for
// their icon on the main thread: sub-folders show the folder icon, drives the drive icon,
// hidden crumbs the icon their crumb has.
QIcon SmallIcon(int pIndex)
{
  const QImage lImage = pIndex >= 0 ? TQivSystemImageList::GetInstance(si_Small).Image(pIndex) : QImage();
  return lImage.isNull() ? QIcon() : QIcon(QPixmap::fromImage(lImage));
}

void SetUpList(QListWidget* pList)
{
  pList->setSelectionMode(QAbstractItemView::SingleSelection);
  pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  pList->setFrameShape(QFrame::NoFrame);
  // All rows have one height, which lets RowHeight measure row 0 and ShowNow multiply by the
  // number of rows.
  pList->setUniformItemSizes(true);
  pList->setMouseTracking(true);
  pList->setIconSize(QSize(16, 16));
  // Captions too long for the window are cut rather than scrolled; a horizontal bar would take
  // space from the fixed height computed for the rows. The vertical policy is set anew at each
  // pop-up.
  pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pList->setFocusPolicy(Qt::StrongFocus);
  pList->setBackgroundRole(QPalette::Button);
}

} // namespace

// ---- the lists -----------------------------------------------------------------------------

void TQivShellMenuListBase::AddFolder(const Ref<IItemIdList>& pFolder, const QString& pCaption, const QIcon& pIcon)
{
  // Passing the list as parent appends the row and makes the list its owner, so clear() deletes
  // it.
  auto* lRow = new QListWidgetItem(pIcon, pCaption, this);
  lRow->setData(Qt::AccessibleTextRole, pCaption);
  lRow->setData(Qt::ToolTipRole, pFolder ? pFolder->DisplayPath() : QString());
  // The row keeps its folder as its path (Computer by a flag of its own).
  lRow->setData(cItemRole, pFolder ? pFolder->Path() : QString());
  // FolderAt tests this flag before it looks at the path, so both roles have to be written
  // together.
  lRow->setData(cItemRole + 1, pFolder && pFolder->IsSpecialFolder(SF_DRIVES));
}

// Builds a new folder object from the row's data at each call, so compare results by path and not
// by pointer. A row out of range, such as the -1 of a list without a current row, gives nullptr.
Ref<IItemIdList> TQivShellMenuListBase::FolderAt(int pRow) const
{
  const QListWidgetItem* lRow = item(pRow);
  if (!lRow)
    return nullptr;
  if (lRow->data(cItemRole + 1).toBool())
    return TQivItemIdList::CreateForSpecialFolder(SF_DRIVES);
  return Ref<IItemIdList>(Make<TQivItemIdList>(lRow->data(cItemRole).toString()));
}

int TQivShellMenuListBase::RowHeight() const
{
  // An empty list has no row to measure; the font height plus 4 stands in, so callers get a usable
  // height before rows arrive.
  const int lHeight = count() > 0 ? sizeHintForRow(0) : 0;
  return lHeight > 0 ? lHeight : fontMetrics().height() + 4;
}

// ---- TQivShellBreadCrumbPopupMenu ------------------------------------------------------------

TQivShellBreadCrumbPopupMenu::TQivShellBreadCrumbPopupMenu(TQivShellBreadCrumbBar* pOwner)
    : QObject(pOwner)
    , FOwner(pOwner)
    , FProxyWnd(std::make_unique<TPopupWindow>(
          [this] {
            // A window that goes away takes its open request with it; otherwise a listing that
            // ends later would pop it up again.
            FPopupPending = false;
            if (OnClosed)
              OnClosed();
            Q_EMIT Closed();
          },
          [this](const QPoint& pGlobal) { FOwner->TrackWhileDroppedDown(pGlobal); }))
{
  FProxyWnd->setObjectName(QStringLiteral("BreadCrumbDropDown"));
  FProxyWnd->setAccessibleName(ResStr("Folders"));
  FProxyWnd->setFont(pOwner->font());
  auto* lLayout = new QVBoxLayout(FProxyWnd.get());
  lLayout->setContentsMargins(1, 1, 1, 1);
  lLayout->setSpacing(0);
  FOverflowedItems = new TQivShellOverflowListView(FProxyWnd.get());
  FOverflowedItems->setAccessibleName(ResStr("Hidden folders of the path"));
  FShellList = new TQivShellPopupMenu(FProxyWnd.get());
  FShellList->setAccessibleName(ResStr("Sub-folders"));
  for (QListWidget* lList : {static_cast<QListWidget*>(FOverflowedItems), static_cast<QListWidget*>(FShellList)}) {
    SetUpList(lList);
    // Keys reach the menu through the filter and clicks through itemClicked, so the list classes
    // need no handlers of their own.
    lList->installEventFilter(this);
    lLayout->addWidget(lList);
    connect(lList, &QListWidget::itemClicked, this,
            [this, lList](QListWidgetItem* pRow) { ChooseRow(lList, lList->row(pRow)); });
  }
  FOverflowedItems->hide();
  FProxyWnd->setTabOrder(FOverflowedItems, FShellList);
  // Only records the bar's folder; nothing is listed until SetSelectedFolderIdList, Refresh or
  // GoUp asks for it.
  SetFolderIdList(pOwner->AbsoluteItemIdList());
}

TQivShellBreadCrumbPopupMenu::~TQivShellBreadCrumbPopupMenu()
{
  // Cancelling comes first so that a listing still under way is discarded. With OnClosed cleared,
  // no later step of the teardown can call the bar through it.
  FCancellationToken.Cancel();
  OnClosed = nullptr;
  SetShellLink(nullptr);
  FProxyWnd.reset();
}

void TQivShellBreadCrumbPopupMenu::SetDropDownCount(int pValue)
{
  // ShowNow reads the count, so a change applies from the next pop-up; 0 or 1 is stored as 2.
  FDropDownCount = std::max(pValue, 2);
}

void TQivShellBreadCrumbPopupMenu::SetFolderIdList(const Ref<IItemIdList>& pValue)
{
  // Does not touch the rows: the lists keep showing the earlier folder until the next listing.
  FCurrentFolderIdList = pValue;
  FListedFolder = pValue;
}

int TQivShellBreadCrumbPopupMenu::ItemCount() const
{
  return FShellList->count();
}

bool TQivShellBreadCrumbPopupMenu::Visible() const
{
  return FProxyWnd && FProxyWnd->isVisible();
}

void TQivShellBreadCrumbPopupMenu::SetSelectedFolderIdList(const Ref<IItemIdList>& pFolder)
{
  // Set before the two calls, since both read it. The overflow list is filled right here, while
  // the sub-folders come later, so it is complete by the time the queued rows trigger ShowNow.
  FListedFolder = pFolder;
  StartListing();
  FillOverflow();
}

void TQivShellBreadCrumbPopupMenu::FillOverflow()
{
  FOverflowedItems->clear();
  const Ref<IItemIdList> lRoot = FOwner->RootedAtItemIdList();
  // Hidden crumbs belong only to the bar's root; for another folder, or when either folder is
  // null, the list is emptied and hidden.
  if (!FListedFolder || !lRoot || !FListedFolder->Equals(lRoot, ilcDisplay)) {
    FOverflowedItems->hide();
    return;
  }
  for (TQivShellBreadCrumbItem* lCrumb : FOwner->OverflowedCrumbs())
    FOverflowedItems->AddFolder(lCrumb->AbsoluteItemIdList(), lCrumb->Caption(), SmallIcon(lCrumb->ImageIndex()));
  const TQivShellBreadCrumbItem* lRootCrumb = FOwner->Crumb(0);
  // The root itself is added last, even when no crumb is hidden, so a drop-down of the root has at
  // least one row and does not end in OnEmpty.
  FOverflowedItems->AddFolder(FListedFolder, FListedFolder->DisplayName(dnfInFolder),
                              SmallIcon(lRootCrumb ? lRootCrumb->ImageIndex() : -1));
  // Three hidden crumbs and the root make 4 rows; at 20 pixels each the list is 84 pixels high.
  FOverflowedItems->setFixedHeight(FOverflowedItems->count() * FOverflowedItems->RowHeight() + 4);
  FOverflowedItems->show();
}

void TQivShellBreadCrumbPopupMenu::StartListing()
{
  // Has to come before Token() below, so that the new listing holds a token of its own and the
  // previous one is cancelled.
  FCancellationToken.Reset();
  FShellList->clear();
  const Ref<IItemIdList> lFolder = FListedFolder;
  if (!lFolder) {
    FListing = false;
    return;
  }
  FListing = true;
  const Ref<ICancellationToken> lToken = FCancellationToken.Token();
  // What the worker needs is copied into locals here; its lambda captures no this, because the
  // menu may change or be destroyed while it runs.
  const bool lComputer = lFolder->IsSpecialFolder(SF_DRIVES);
  const QString lPath = lFolder->Path();
  const bool lShowHidden = FShowHidden;
  // Filled on the worker, read on the main thread once the worker is done.
  auto lFolders = std::make_shared<QList<Ref<IItemIdList>>>();
  QPointer<TQivShellBreadCrumbPopupMenu> lSelf(this);
  TAsyncProcedure::CreateAndQueue(
      [lComputer, lPath, lShowHidden, lToken, lFolders] {
        if (lComputer) {
          for (const TMountEntry& lDrive : ListDrives())
            lFolders->append(Ref<IItemIdList>(Make<TQivItemIdList>(lDrive.MountPoint)));
          return;
        }
        // The root "/" stays as it is and "/home" becomes "/home/", so appending a name gives one
        // slash between the parts.
        const QString lFolderPath = lPath.endsWith(QLatin1Char('/')) ? lPath : lPath + QLatin1Char('/');
        for (const QString& lName : TQivPathCompletionModel::ListFolder(lFolderPath, true, lToken))
          if (lShowHidden || !lName.startsWith(QLatin1Char('.')))
            lFolders->append(Ref<IItemIdList>(Make<TQivItemIdList>(lFolderPath + lName)));
      },
      lToken,
      [lSelf, lToken, lFolders] {
        // Checked on the main thread: the menu may be gone, or a newer listing may have been
        // started after this one finished but before its result was delivered. Without the token
        // test old rows would replace new ones.
        if (lSelf && !lToken->IsCancellationRequested())
          lSelf->ApplyListing(*lFolders);
      });
}

void TQivShellBreadCrumbPopupMenu::ApplyListing(const QList<Ref<IItemIdList>>& pFolders)
{
  // Cleared before the signal and ShowNow, so that a handler of Listed already sees the listing as
  // done.
  FListing = false;
  FShellList->clear();
  const bool lDrives = FListedFolder && FListedFolder->IsSpecialFolder(SF_DRIVES);
  const QIcon lIcon = lDrives ? TQivFolderComboModel::IconOf(QStringLiteral("drive-harddisk"))
                              : SmallIcon(TQivSystemImageList::GetFolderIconNumber(false));
  // Drives show their whole mount path, sub-folders only their name.
  for (const Ref<IItemIdList>& lFolder : pFolders)
    FShellList->AddFolder(lFolder, lDrives ? lFolder->Path() : lFolder->DisplayName(dnfInFolder), lIcon);
  MarkCurrentPath();
  Q_EMIT Listed();
  // Set only if Popup was called while the listing ran; a refresh of an open window just exchanges
  // the rows.
  if (FPopupPending)
    ShowNow();
}

void TQivShellBreadCrumbPopupMenu::MarkCurrentPath()
{
  // The entry on the way to the current folder is bold in its parent's list.
  if (!FCurrentFolderIdList || !FListedFolder || FCurrentFolderIdList->Depth() <= 0)
    return;
  const bool lFromComputer = FListedFolder->IsSpecialFolder(SF_DRIVES);
  // The row to mark lies one level below the listed folder: with the listed folder at depth 1 and
  // the current one at depth 3, the current path is cut at depth 2. From Computer the cut is at
  // depth 0.
  const int lDepth = lFromComputer ? 0 : FListedFolder->Depth() + 1;
  // A current folder outside the listed one has no row here, so nothing is marked.
  if (!lFromComputer && !FListedFolder->IsParentOf(FCurrentFolderIdList, false, ilcExact))
    return;
  const QString lOnPath = FCurrentFolderIdList->GetStartItemIdList(lDepth)->Path();
  for (int lRow = 0; lRow < FShellList->count(); ++lRow) {
    QListWidgetItem* lItem = FShellList->item(lRow);
    QFont lFont = lItem->font();
    lFont.setBold(lItem->data(TQivShellMenuListBase::cItemRole).toString() == lOnPath);
    lItem->setFont(lFont);
  }
}

void TQivShellBreadCrumbPopupMenu::Popup(const QPoint& pScreenPoint)
{
  FPopupPoint = pScreenPoint;
  FPopupPending = true;
  // While rows are still on their way only the point and the request are kept, and ApplyListing
  // shows the window there.
  if (!FListing)
    ShowNow();
}

void TQivShellBreadCrumbPopupMenu::ShowNow()
{
  FPopupPending = false;
  const int lRows = FShellList->count();
  // The window is usually still hidden here, so isVisible() would be false; isVisibleTo asks
  // whether the list would show once the window does.
  const bool lOverflow = FOverflowedItems->isVisibleTo(FProxyWnd.get()) && FOverflowedItems->count() > 0;
  if (lRows == 0 && !lOverflow) {
    // If the window was open, this hide reports OnClosed first and OnEmpty follows.
    FProxyWnd->hide();
    if (OnEmpty)
      OnEmpty();
    return;
  }
  const int lRowHeight = FShellList->RowHeight();
  int lWidth = 0;
  const QFontMetrics lMetrics(FShellList->font());
  for (QListWidget* lList : {static_cast<QListWidget*>(FOverflowedItems), static_cast<QListWidget*>(FShellList)})
    for (int lRow = 0; lRow < lList->count(); ++lRow)
      lWidth = std::max(lWidth, lMetrics.horizontalAdvance(lList->item(lRow)->text()));
  lWidth += 16 + 24 + FShellList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FShellList);
  // The widest caption of both lists plus room for icon, padding and scroll bar, held between 160
  // and 480: a caption of 100 with a 16 pixel scroll bar gives 156 and becomes 160.
  lWidth = std::clamp(lWidth, 160, 480);
  // With 40 rows, a limit of 18 and rows of 20 pixels, 18 are shown, the list is 364 high, its
  // scroll bar is on and the window gets 368 before the overflow list is added.
  const int lShown = std::min(lRows, FDropDownCount);
  FShellList->setVerticalScrollBarPolicy(lRows > FDropDownCount ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  FShellList->setFixedHeight(lShown * lRowHeight + 4);
  FShellList->setVisible(lRows > 0);
  int lHeight = (lRows > 0 ? lShown * lRowHeight + 4 : 0) + 4;
  if (lOverflow) {
    // No row starts out chosen, so Return before any arrow key finds row -1 and merely closes the
    // menu.
    FOverflowedItems->setCurrentRow(-1);
    FOverflowedItems->clearSelection();
    lHeight += FOverflowedItems->height();
  }
  FProxyWnd->resize(lWidth, lHeight);
  FProxyWnd->move(FPopupPoint);
  FProxyWnd->show();
  // The upper list takes the focus when it is there, so the arrow keys start at the top of the
  // window.
  if (lOverflow)
    FOverflowedItems->setFocus(Qt::PopupFocusReason);
  else
    FShellList->setFocus(Qt::PopupFocusReason);
  Q_EMIT Shown();
}

void TQivShellBreadCrumbPopupMenu::Close()
{
  FPopupPending = false;
  // Hiding reaches OnClosed through the hide event. A window that was not yet shown has no such
  // event, so OnClosed is called directly, without the Closed signal.
  if (FProxyWnd->isVisible())
    FProxyWnd->hide();
  else if (OnClosed)
    OnClosed();
}

void TQivShellBreadCrumbPopupMenu::ChooseRow(QListWidget* pList, int pRow)
{
  // Valid because the two lists passed in here both derive from TQivShellMenuListBase.
  auto* lList = static_cast<TQivShellMenuListBase*>(pList);
  const Ref<IItemIdList> lChosen = lList->FolderAt(pRow);
  if (lChosen && !lChosen->IsInvalid()) {
    if (OnItemClicked)
      OnItemClicked(FListedFolder);
    FListedFolder = lChosen;
    FCurrentFolderIdList = lChosen;
    // Both folders are already the chosen one when the closing is reported, and the window is
    // hidden before the link starts to navigate.
    Close();
    if (FShellLink)
      FShellLink->PathChanged(this, lChosen);
    return;
  }
  Close();
}

// True means the key is used up and the list does not see it; false leaves ordinary moves within a
// list to Qt. Only the ends are handled here, joining both lists into one ring.
bool TQivShellBreadCrumbPopupMenu::HandleKey(QListWidget* pList, int pKey)
{
  const bool lFromOverflow = pList == FOverflowedItems;
  const bool lOverflowShown = FOverflowedItems->isVisible() && FOverflowedItems->count() > 0;
  switch (pKey) {
  case Qt::Key_Return:
  case Qt::Key_Enter: ChooseRow(pList, pList->currentRow()); return true;
  case Qt::Key_Escape: Close(); return true;
  case Qt::Key_Up:
    // Row 0 and no row (-1) both leave upwards to the last row of the other list. If that list is
    // hidden or empty, the move wraps round in the same list.
    if (pList->currentRow() <= 0) {
      QListWidget* lNext = lFromOverflow || !lOverflowShown ? static_cast<QListWidget*>(FShellList) : FOverflowedItems;
      if (lNext->count() == 0)
        lNext = pList;
      // Cleared before the new row is set: when lNext is pList itself, clearing later would remove
      // the row just chosen.
      pList->setCurrentRow(-1);
      lNext->setFocus(Qt::OtherFocusReason);
      lNext->setCurrentRow(lNext->count() - 1);
      lNext->scrollToItem(lNext->currentItem());
      return true;
    }
    return false;
  case Qt::Key_Down:
    // An empty list also passes this test, -1 being equal to 0 - 1, so the focus can still leave
    // it.
    if (pList->currentRow() == pList->count() - 1) {
      QListWidget* lNext = lFromOverflow    ? static_cast<QListWidget*>(FShellList)
                           : lOverflowShown ? static_cast<QListWidget*>(FOverflowedItems)
                                            : static_cast<QListWidget*>(FShellList);
      if (lNext->count() == 0)
        lNext = pList;
      pList->setCurrentRow(-1);
      lNext->setFocus(Qt::OtherFocusReason);
      lNext->setCurrentRow(0);
      lNext->scrollToItem(lNext->currentItem());
      return true;
    }
    return false;
  default: return false;
  }
}

bool TQivShellBreadCrumbPopupMenu::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pEvent->type() == QEvent::KeyPress && (pWatched == FOverflowedItems || pWatched == FShellList))
    return HandleKey(static_cast<QListWidget*>(pWatched), static_cast<QKeyEvent*>(pEvent)->key());
  if (pEvent->type() == QEvent::FocusOut && (pWatched == FOverflowedItems || pWatched == FShellList)) {
    auto* lList = static_cast<QListWidget*>(pWatched);
    // Keeps the highlight in the list that has the focus, so two rows are not marked at once. The
    // event itself goes on to the list.
    lList->setCurrentRow(-1);
  }
  return QObject::eventFilter(pWatched, pEvent);
}

// ---- IQivShellControl ----------------------------------------------------------------------

void TQivShellBreadCrumbPopupMenu::SetShellLink(TQivShellLink* pShellLink)
{
  SwitchShellLink(this, FShellLink, pShellLink);
}

void TQivShellBreadCrumbPopupMenu::ChangePath(const Ref<IItemIdList>& pItemIdList)
{
  // Takes the folder without listing it, null included; rows already shown stay until the next
  // listing.
  FCurrentFolderIdList = pItemIdList;
  FListedFolder = pItemIdList;
}

void TQivShellBreadCrumbPopupMenu::Refresh(TRefreshLevel pRefreshLevel, const Ref<IItemIdList>&)
{
  // A hidden menu skips the work, as SetSelectedFolderIdList lists afresh anyway. The rows have no
  // check boxes, so that level changes nothing here.
  if (pRefreshLevel != rfCheckboxes && Visible())
    StartListing();
}

bool TQivShellBreadCrumbPopupMenu::GoUp()
{
  if (!FListedFolder || FListedFolder->IsSpecialFolder(SF_DRIVES) || FListedFolder->Depth() == 0)
    return false;
  // Only the listed folder moves up; the current one stays, so MarkCurrentPath can mark the way
  // back down to it.
  FListedFolder = FListedFolder->GetParent();
  if (Visible())
    StartListing();
  return true;
}
