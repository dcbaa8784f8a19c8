// The shell breadcrumb bar's panes offscreen over a folder tree of the test's own: the panes
// made and freed as the set changes (kept as they are when it does not), the panes following
// the bar's link both ways, the crumbs laid out in the width the panes leave, the refresh
// button's click, the settings the bar hands on, and a bar with panes going cleanly.
#include "gui/shell/QivShellBreadCrumbBar.HistoryPane.h"
#include "gui/shell/QivShellBreadCrumbBar.SearchPane.h"
#include "gui/shell/QivShellBreadCrumbBar.Shell.h"
#include "shellitems/QivItemIdList.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int cPaneGuardMs = 30000;

// Runs the deletions the bar left for the end of the event in hand.
void RunDeferredDeletes()
{
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class ShellBreadCrumbBarPanesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fRoot = fTemp.path();
    ASSERT_TRUE(QDir().mkpath(fRoot + QStringLiteral("/alpha/beta/gamma")));
    fBar = std::make_unique<TQivShellBreadCrumbBar>();
    fBar->resize(900, fBar->GetIdealHeight());
    fBar->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fBar.get()));
  }
  void TearDown() override
  {
    fBar.reset();
    RunDeferredDeletes();
  }

  // Goes to pPath and waits until the last crumb knows whether it keeps its arrow, so the
  // layout stays as it is from here on.
  void GoTo(const QString& pPath)
  {
    QSignalSpy lProbed(fBar.get(), &TQivShellBreadCrumbBar::SubFoldersProbed);
    fBar->SetAbsoluteItemIdList(TQivItemIdList::Parse(pPath));
    ASSERT_EQ(fBar->Path(), pPath);
    if (fBar->IsProbingSubFolders()) {
      ASSERT_TRUE(lProbed.wait(cPaneGuardMs));
    }
  }

  static TQivShellBreadCrumbBarPanes AllPanes() { return {bpHistory, bpSearchEdit, bpRefreshButton}; }

  QTemporaryDir fTemp;
  QString fRoot;
  std::unique_ptr<TQivShellBreadCrumbBar> fBar;
};

// ---- made and freed ------------------------------------------------------------------------

TEST_F(ShellBreadCrumbBarPanesTest, PanesAreMadeAndFreedAsTheSetChanges)
{
  EXPECT_TRUE(fBar->VisiblePanes().IsEmpty());
  EXPECT_EQ(fBar->HistoryPane(), nullptr);
  EXPECT_EQ(fBar->SearchEdit(), nullptr);
  EXPECT_EQ(fBar->RefreshButton(), nullptr);
  EXPECT_EQ(fBar->SearchEditSplitter(), nullptr);

  // Each step a set; a pane kept from one step to the next stays the same widget, a pane
  // taken out goes, and the splitter comes and goes with the search box.
  const QList<TQivShellBreadCrumbBarPanes> lSteps{
      {bpHistory},
      {bpHistory},
      {bpHistory, bpRefreshButton},
      {bpSearchEdit, bpRefreshButton},
      {bpSearchEdit, bpRefreshButton},
      {bpSearchEdit},
      {bpHistory, bpSearchEdit, bpRefreshButton},
      {},
  };
  QPointer<QWidget> lHistory, lSearch, lRefresh, lSplitter;
  for (int lStep = 0; lStep < lSteps.size(); ++lStep) {
    SCOPED_TRACE(lStep);
    const TQivShellBreadCrumbBarPanes lSet = lSteps.at(lStep);
    const TQivShellBreadCrumbBarPanes lBefore = fBar->VisiblePanes();
    const QPointer<QWidget> lOldHistory = lHistory, lOldSearch = lSearch, lOldRefresh = lRefresh,
                            lOldSplitter = lSplitter;
    fBar->SetVisiblePanes(lSet);
    RunDeferredDeletes();
    EXPECT_EQ(fBar->VisiblePanes(), lSet);
    lHistory = fBar->HistoryPane();
    lSearch = fBar->SearchEdit();
    lRefresh = fBar->RefreshButton();
    lSplitter = fBar->SearchEditSplitter();

    const auto lCheck = [&](TQivShellBreadCrumbBarPane pPane, const QPointer<QWidget>& pOld,
                            const QPointer<QWidget>& pNow) {
      SCOPED_TRACE(int(pPane));
      EXPECT_EQ(pNow != nullptr, lSet.Contains(pPane));
      if (lSet.Contains(pPane)) {
        EXPECT_EQ(pNow->parentWidget(), fBar.get());
        EXPECT_TRUE(pNow->isVisible());
        // Kept when it was there before, made when it was not.
        if (lBefore.Contains(pPane))
          EXPECT_EQ(pNow, pOld);
        else
          EXPECT_NE(pNow, pOld);
      } else if (lBefore.Contains(pPane)) {
        EXPECT_TRUE(pOld.isNull()) << "a pane taken out of the set is freed";
      }
    };
    lCheck(bpHistory, lOldHistory, lHistory);
    lCheck(bpSearchEdit, lOldSearch, lSearch);
    lCheck(bpRefreshButton, lOldRefresh, lRefresh);
    lCheck(bpSearchEdit, lOldSplitter, lSplitter);
  }
}

TEST_F(ShellBreadCrumbBarPanesTest, BarWithPanesGoesCleanlyBeforeAndAfterItsLink)
{
  // The bar's own link: the panes leave it before it goes, also a pane taken out whose
  // deletion is still to come.
  fBar->SetVisiblePanes(AllPanes());
  QPointer<QWidget> lHistory = fBar->HistoryPane();
  QPointer<QWidget> lSearch = fBar->SearchEdit();
  fBar->SetVisiblePanes({bpHistory, bpRefreshButton});
  EXPECT_FALSE(lSearch.isNull());
  fBar.reset();
  EXPECT_TRUE(lHistory.isNull());
  EXPECT_TRUE(lSearch.isNull());
  RunDeferredDeletes();

  // A link of the caller's that outlives the bar: nothing of the bar is left in it.
  TQivShellLink lLink(CreateShellHistory());
  fBar = std::make_unique<TQivShellBreadCrumbBar>();
  fBar->SetShellLink(&lLink);
  fBar->SetVisiblePanes(AllPanes());
  EXPECT_TRUE(lLink.IsRegistered(fBar->HistoryPane()));
  EXPECT_TRUE(lLink.IsRegistered(fBar->SearchEdit()));
  EXPECT_TRUE(lLink.IsRegistered(fBar->RefreshButton()));
  // A pane taken out leaves the link at once.
  const IQivShellControl* lRefresh = fBar->RefreshButton();
  fBar->SetVisiblePanes({bpHistory, bpSearchEdit});
  EXPECT_FALSE(lLink.IsRegistered(lRefresh));
  RunDeferredDeletes();
  fBar.reset();
  RunDeferredDeletes();
  // Every control of the group is told of a new folder: none of the bar's may answer.
  lLink.PathChanged(nullptr, TQivItemIdList::Parse(fRoot));
  EXPECT_EQ(lLink.CurrentFolderItemIdList()->Path(), fRoot);
}

// ---- the link ------------------------------------------------------------------------------

TEST_F(ShellBreadCrumbBarPanesTest, PanesFollowTheBarsLinkBothWays)
{
  const QString lAlpha = fRoot + QStringLiteral("/alpha");
  const QString lBeta = lAlpha + QStringLiteral("/beta");
  GoTo(lAlpha);
  fBar->SetVisiblePanes(AllPanes());
  TQivShellHistoryPane* lPane = fBar->HistoryPane();
  ASSERT_NE(lPane, nullptr);
  ASSERT_NE(fBar->GetShellLink(), nullptr);
  EXPECT_EQ(lPane->GetShellLink(), fBar->GetShellLink());
  EXPECT_EQ(fBar->SearchEdit()->GetShellLink(), fBar->GetShellLink());
  EXPECT_EQ(fBar->RefreshButton()->GetShellLink(), fBar->GetShellLink());
  // The history starts at the folder shown.
  EXPECT_FALSE(lPane->BackwardButton()->isEnabled());
  ASSERT_NE(fBar->SearchEdit()->CurrentFolder(), nullptr);
  EXPECT_EQ(fBar->SearchEdit()->CurrentFolder()->Path(), lAlpha);

  // Navigating in the bar: the pane can go back, the search box searches the new folder.
  GoTo(lBeta);
  EXPECT_TRUE(lPane->BackwardButton()->isEnabled());
  EXPECT_FALSE(lPane->ForwardButton()->isEnabled());
  EXPECT_EQ(fBar->SearchEdit()->CurrentFolder()->Path(), lBeta);

  // Back in the pane: the bar shows the folder before.
  QSignalSpy lChanged(fBar.get(), &TQivShellBreadCrumbBar::FolderChanged);
  lPane->MoveBack();
  EXPECT_EQ(lChanged.count(), 1);
  EXPECT_EQ(fBar->Path(), lAlpha);
  EXPECT_TRUE(lPane->ForwardButton()->isEnabled());
  lPane->MoveForward();
  EXPECT_EQ(fBar->Path(), lBeta);

  // A link set afterwards reaches the panes, and the bar goes to its folder.
  TQivShellLink lLink(CreateShellHistory());
  lLink.PathChanged(nullptr, TQivItemIdList::Parse(fRoot));
  fBar->SetShellLink(&lLink);
  EXPECT_EQ(lPane->GetShellLink(), &lLink);
  EXPECT_EQ(fBar->SearchEdit()->GetShellLink(), &lLink);
  EXPECT_EQ(fBar->RefreshButton()->GetShellLink(), &lLink);
  EXPECT_EQ(fBar->Path(), fRoot);
  fBar->SetShellLink(nullptr);
}

// ---- layout --------------------------------------------------------------------------------

TEST_F(ShellBreadCrumbBarPanesTest, CrumbsTakeTheWidthThePanesLeave)
{
  GoTo(fRoot + QStringLiteral("/alpha/beta/gamma"));
  EXPECT_EQ(fBar->CrumbsRect(), fBar->rect());

  fBar->SetVisiblePanes(AllPanes());
  const auto lCheckLayout = [&] {
    const int lHeight = fBar->height();
    const QRect lHistory = fBar->HistoryPane()->geometry();
    const QRect lRefresh = fBar->RefreshButton()->geometry();
    const QRect lSplitter = fBar->SearchEditSplitter()->geometry();
    const QRect lSearch = fBar->SearchEdit()->geometry();
    const QRect lCrumbs = fBar->CrumbsRect();
    // History | crumbs | refresh | splitter | search box, edge to edge, at the bar's height.
    EXPECT_EQ(lHistory.left(), 0);
    EXPECT_EQ(lHistory.width(), fBar->HistoryPane()->ButtonsWidth(lHeight));
    EXPECT_EQ(lCrumbs.left(), lHistory.right() + 1);
    EXPECT_EQ(lRefresh.left(), lCrumbs.right() + 1);
    EXPECT_EQ(lRefresh.width(), lHeight);
    EXPECT_EQ(lSplitter.left(), lRefresh.right() + 1);
    EXPECT_EQ(lSplitter.width(), TQivShellBreadCrumbBarSplitter::cWidth);
    EXPECT_EQ(lSearch.left(), lSplitter.right() + 1);
    EXPECT_EQ(lSearch.right(), fBar->width() - 1);
    for (const QRect& lRect : {lHistory, lRefresh, lSplitter, lSearch, lCrumbs}) {
      EXPECT_EQ(lRect.height(), lHeight);
    }
    // Every crumb shown lies within the crumbs' part.
    fBar->EnsureLayout();
    for (int32_t i = 0; i < fBar->Items()->Count(); ++i) {
      TBreadCrumbItem* lItem = fBar->Items()->GetButton(i);
      if (lItem->Visible() && !lItem->GetBoundsRect().isEmpty()) {
        EXPECT_TRUE(lCrumbs.contains(lItem->GetBoundsRect())) << i;
      }
    }
  };
  lCheckLayout();
  const int lCrumbsWidth = fBar->CrumbsRect().width();
  const int lSearchWidth = fBar->SearchEdit()->width();

  // The splitter dragged left widens the box by as much as the crumbs lose.
  QSignalSpy lMoved(fBar->SearchEditSplitter(), &TQivShellBreadCrumbBarSplitter::Moved);
  const QPoint lGrip = fBar->SearchEditSplitter()->rect().center();
  QTest::mousePress(fBar->SearchEditSplitter(), Qt::LeftButton, {}, lGrip);
  QMouseEvent lMove(QEvent::MouseMove, QPointF(lGrip - QPoint(60, 0)),
                    QPointF(fBar->SearchEditSplitter()->mapToGlobal(lGrip - QPoint(60, 0))), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(fBar->SearchEditSplitter(), &lMove);
  QTest::mouseRelease(fBar->SearchEditSplitter(), Qt::LeftButton, {}, lGrip - QPoint(60, 0));
  EXPECT_EQ(lMoved.count(), 1);
  EXPECT_EQ(fBar->SearchEdit()->width(), lSearchWidth + 60);
  EXPECT_EQ(fBar->CrumbsRect().width(), lCrumbsWidth - 60);
  lCheckLayout();
  // However far it is dragged, the crumbs and the box keep their minimum.
  fBar->SearchEditSplitter()->MoveBy(-5000);
  EXPECT_GE(fBar->CrumbsRect().width(), TQivShellBreadCrumbBarSplitter::cMinimumPaneWidth);
  fBar->SearchEditSplitter()->MoveBy(5000);
  EXPECT_EQ(fBar->SearchEdit()->width(), TQivShellBreadCrumbBarSplitter::cMinimumPaneWidth);
  lCheckLayout();

  // A wider bar gives the crumbs the new width; a new height reaches every pane.
  const int lBefore = fBar->CrumbsRect().width();
  fBar->resize(fBar->width() + 100, fBar->height());
  EXPECT_EQ(fBar->CrumbsRect().width(), lBefore + 100);
  QFont lFont = fBar->font();
  lFont.setPointSizeF(lFont.pointSizeF() * 2);
  fBar->setFont(lFont);
  EXPECT_EQ(fBar->height(), fBar->GetIdealHeight());
  lCheckLayout();

  // Without panes the crumbs have the whole bar again.
  fBar->SetVisiblePanes({});
  EXPECT_EQ(fBar->CrumbsRect(), fBar->rect());
}

// ---- refresh and settings ------------------------------------------------------------------

TEST_F(ShellBreadCrumbBarPanesTest, RefreshClickReachesOnRefreshClick)
{
  // Set before and after the button is made: either way a click on it runs the handler.
  for (const bool lHandlerFirst : {true, false}) {
    SCOPED_TRACE(lHandlerFirst);
    fBar->SetVisiblePanes({});
    RunDeferredDeletes();
    QList<QObject*> lSenders;
    const auto lHandler = [&](QObject* pSender) { lSenders.append(pSender); };
    if (lHandlerFirst)
      fBar->SetOnRefreshClick(lHandler);
    fBar->SetVisiblePanes({bpRefreshButton});
    if (!lHandlerFirst)
      fBar->SetOnRefreshClick(lHandler);
    TQivShellBreadCrumbBarRefreshButton* lButton = fBar->RefreshButton();
    ASSERT_NE(lButton, nullptr);
    QTest::mouseClick(lButton->RefreshButton(), Qt::LeftButton);
    ASSERT_EQ(lSenders.size(), 1);
    EXPECT_EQ(lSenders.first(), lButton);
    fBar->SetOnRefreshClick(nullptr);
    QTest::mouseClick(lButton->RefreshButton(), Qt::LeftButton);
    EXPECT_EQ(lSenders.size(), 1);
  }
}

TEST_F(ShellBreadCrumbBarPanesTest, BorderAndTabStopReachTheSearchBox)
{
  fBar->SetVisiblePanes({bpSearchEdit});
  TQivShellSearchEdit* lSearch = fBar->SearchEdit();
  ASSERT_NE(lSearch, nullptr);
  EXPECT_TRUE(lSearch->QuickSearch());
  EXPECT_TRUE(fBar->TabStop());
  EXPECT_EQ(lSearch->focusPolicy(), Qt::StrongFocus);
  EXPECT_NE(lSearch->frameShape(), QFrame::NoFrame);

  fBar->SetFramed(false);
  EXPECT_EQ(lSearch->frameShape(), QFrame::NoFrame);
  fBar->SetTabStop(false);
  EXPECT_EQ(fBar->focusPolicy(), Qt::ClickFocus);
  EXPECT_EQ(lSearch->focusPolicy(), Qt::ClickFocus);

  // A box made afterwards takes the settings in effect.
  fBar->SetVisiblePanes({});
  fBar->SetVisiblePanes({bpSearchEdit});
  EXPECT_EQ(fBar->SearchEdit()->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(fBar->SearchEdit()->focusPolicy(), Qt::ClickFocus);
  fBar->SetFramed(true);
  fBar->SetTabStop(true);
  EXPECT_NE(fBar->SearchEdit()->frameShape(), QFrame::NoFrame);
  EXPECT_EQ(fBar->SearchEdit()->focusPolicy(), Qt::StrongFocus);
}

} // namespace
