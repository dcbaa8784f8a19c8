// The action search boxes: the box at the end of a tool bar (opened by a click, F6 or
// Ctrl+Q, registered 300 ms later), the box as a control, the drop-down field, the border
// colours and the navigation to a found control.
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "gui/foundation/Qiv.UI.ActionSearchBox.h"
#include "gui/foundation/Qiv.UI.Actions.h"
#include "gui/foundation/Qiv.UI.Panel.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A main window with a tool bar ending in the title search box, one action, and a check
// box on the second tab page.
class TSearchBoxSampleWindow
{
public:
  // The action goes into the tool bar before the box is made, so the box can come last. The check
  // box sits on the second page and is therefore hidden at first, which the navigation test relies
  // on. The width of 900 lies above the minimum of 800 that the narrow window test sets.
  TSearchBoxSampleWindow()
  {
    Window.setWindowTitle(QStringLiteral("Sample"));
    QToolBar* lToolBar = Window.addToolBar(QStringLiteral("Main"));
    auto* lRefresh = new TQivCustomAction(&Window);
    lRefresh->setText(QStringLiteral("&Refresh"));
    lRefresh->SetCategory(QStringLiteral("File"));
    lToolBar->addAction(lRefresh);
    Box = new TTitleSearchBox(&Window, lToolBar);
    auto* lTabs = new QTabWidget;
    lTabs->addTab(new QWidget, QStringLiteral("General"));
    auto* lAdvanced = new QWidget;
    Option = new QCheckBox(QStringLiteral("Follow links"), lAdvanced);
    lTabs->addTab(lAdvanced, QStringLiteral("Advanced"));
    Tabs = lTabs;
    Window.setCentralWidget(lTabs);
    Window.resize(900, 400);
    Window.show();
    // Key shortcuts and keyboard focus work only in the active window, so the tests of F6, Ctrl+Q
    // and hasFocus depend on this.
    QApplication::setActiveWindow(&Window);
  }

  // Joins the captions of the popup's rows in display order. The model has two levels, groups
  // above and rows below; the group captions are left out, and a model without groups gives an
  // empty string.
  QString PopupRows() const
  {
    const TActionSearcherResultsModel* lModel = Box->SearchBoxHelper().PopupForm()->ResultsModel();
    QStringList lRows;
    for (int lGroup = 0; lGroup < lModel->rowCount(); ++lGroup) {
      const QModelIndex lGroupIndex = lModel->index(lGroup, 0);
      for (int lRow = 0; lRow < lModel->rowCount(lGroupIndex); ++lRow)
        lRows.append(lModel->index(lRow, 0, lGroupIndex).data().toString());
    }
    return lRows.join(QStringLiteral(" | "));
  }

  // The window is the only member held by value. The tabs and the check box belong to its widget
  // tree, so their pointers are good as long as the sample lives.
  QMainWindow Window;
  TTitleSearchBox* Box = nullptr;
  QTabWidget* Tabs = nullptr;
  QCheckBox* Option = nullptr;
};

} // namespace

// The action has two shortcuts, but the hint names only the first, F6.
TEST(ActionSearchBoxTest, HintNamesTheFindOptionKey)
{
  QWidget lOwner;
  TSearchBoxHelper lHelper(&lOwner, {});
  EXPECT_EQ(lHelper.GetActionSearchHint(), QStringLiteral("Find option (F6)"));
  EXPECT_EQ(lHelper.PopupForm()->SearchInputEdit()->placeholderText(), QStringLiteral("Find option (F6)"));
  EXPECT_EQ(lHelper.ShortcutAction()->shortcuts(),
            (QList<QKeySequence>{QKeySequence(Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Q)}));
}

// Only pure white takes the window frame colour: a fill of 254, 255, 255, one step off in red,
// already gets black. The dark fills, pure black and 40, 44, 52, both get white.
TEST(ActionSearchBoxTest, BorderIsWhiteOnDarkWindowFrameOnWhiteBlackOnOtherLight)
{
  const QColor lWindowFrame = ToQColor(ColorToRGB(0xFF000006));
  const std::pair<QColor, QColor> lCases[] = {
      {QColor(0, 0, 0), QColor(255, 255, 255)}, {QColor(40, 44, 52), QColor(255, 255, 255)},
      {QColor(255, 255, 255), lWindowFrame},    {QColor(254, 255, 255), QColor(0, 0, 0)},
      {QColor(240, 240, 240), QColor(0, 0, 0)},
  };
  for (const auto& [lFill, lBorder] : lCases)
    EXPECT_EQ(TSearchBoxHelper::GetAppropriateBorderColor(lFill), lBorder) << lFill.name().toStdString();
}

TEST(ActionSearchBoxTest, DrawnBoxHasTheBorderColourAroundItsFill)
{
  QWidget lOwner;
  TSearchBoxHelper lHelper(&lOwner, {});
  for (const QColor& lFill : {QColor(32, 32, 32), QColor(230, 230, 230)}) {
    // One pixel larger each way than the rectangle passed below, because the outline of a 158 by
    // 18 rectangle also covers column 158 and row 18. The red ground shows up a corner or inner
    // pixel that was left unpainted.
    QImage lImage(159, 19, QImage::Format_RGB32);
    lImage.fill(Qt::red);
    QPainter lPainter(&lImage);
    lHelper.DrawSearchBox(lPainter, QRect(0, 0, 158, 18), lFill, 1.0);
    lPainter.end();
    const QColor lBorder = TSearchBoxHelper::GetAppropriateBorderColor(lFill);
    EXPECT_EQ(lImage.pixelColor(0, 0), lBorder);
    EXPECT_EQ(lImage.pixelColor(158, 18), lBorder);
    // Row 17 is the last one inside the bottom border at row 18, so this also proves that the
    // border is one pixel thick there.
    EXPECT_EQ(lImage.pixelColor(80, 17), lFill);
    // The glass at the right end: pixels nearer the border colour than the fill.
    const auto lGlassPixels = [&lImage, &lFill, &lBorder](int pLeft, int pRight) {
      // Comparing red alone is enough, as the fills are grey and their borders black or white.
      // With a fill of 32 and a white border, a pixel of 200 is 55 from the border and 168 from
      // the fill, so it counts. Rows 2 to 16 keep the top and bottom border out of the count.
      int lCount = 0;
      for (int x = pLeft; x <= pRight; ++x)
        for (int y = 2; y <= 16; ++y) {
          const QColor lPixel = lImage.pixelColor(x, y);
          if (std::abs(lPixel.red() - lBorder.red()) < std::abs(lPixel.red() - lFill.red()))
            ++lCount;
        }
      return lCount;
    };
    // Columns 140 to 154, which stop short of the right border at column 158.
    EXPECT_GT(lGlassPixels(158 - 18, 158 - 4), 10);
  }
}

// Follows the box through three states: opened but not yet registered, registered after the delay,
// and opened a second time. The checks straight after the first click must come before the event
// loop runs again, or the loading state could already be over.
TEST(ActionSearchBoxTest, TitleBoxEndsTheToolBarAndRegistersAfterItsFirstOpening)
{
  TSearchBoxSampleWindow lSample;
  QToolBar* lToolBar = lSample.Window.findChild<QToolBar*>();
  EXPECT_EQ(lToolBar->widgetForAction(lToolBar->actions().last()), lSample.Box);
  EXPECT_GT(lSample.Box->geometry().left(), lToolBar->width() / 2);
  // The size is 159 by 19 at 96 dpi and scales with the screen: at 144 dpi it is 238.5 by 28.5,
  // rounded to 239 by 29.
  EXPECT_EQ(lSample.Box->size(),
            QSize(qRound(159 * lSample.Box->logicalDpiY() / 96.0), qRound(19 * lSample.Box->logicalDpiY() / 96.0)));

  // Connected before the click, so that no signal is missed and the count at the end covers both
  // openings.
  QSignalSpy lInitialized(lSample.Box, &TTitleSearchBox::OnInitialize);
  QTest::mouseClick(lSample.Box, Qt::LeftButton);
  TQivActionSearcherResultsForm* lPopup = lSample.Box->SearchBoxHelper().PopupForm();
  ASSERT_TRUE(lPopup->isVisible());
  // The popup lies exactly over the box, so its input field appears in the box's place.
  EXPECT_EQ(lPopup->pos(), lSample.Box->mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(lPopup->SearchInputEdit()->width(), lSample.Box->width() + 1);
  EXPECT_FALSE(lSample.Box->IsInitialized());
  EXPECT_EQ(lPopup->ResultList()->EmptyListMessage(), QStringLiteral("Loading options..."));
  EXPECT_EQ(lSample.PopupRows(), QString());

  // Runs the event loop until the signal arrives; the five seconds are only the limit for a slow
  // machine.
  ASSERT_TRUE(lInitialized.wait(5000));
  EXPECT_TRUE(lSample.Box->IsInitialized());
  // The box's own shortcut action is listed as well, and Advanced stands before General although
  // General was added first.
  EXPECT_EQ(lSample.PopupRows(), QStringLiteral("Refresh | Find option (F6) | Advanced | General | Follow links"));
  EXPECT_EQ(lPopup->ResultList()->EmptyListMessage(), QStringLiteral("No option was found that matches your search"));

  // Opened again: registered once only.
  lPopup->reject();
  QTest::mouseClick(lSample.Box, Qt::LeftButton);
  EXPECT_EQ(lSample.PopupRows(), QStringLiteral("Refresh | Find option (F6) | Advanced | General | Follow links"));
  // Registering again would have emitted the signal a second time.
  EXPECT_EQ(lInitialized.size(), 1);
}

TEST(ActionSearchBoxTest, F6AndCtrlQOpenTheTitleBox)
{
  for (const QKeySequence& lKey : {QKeySequence(Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Q)}) {
    SCOPED_TRACE(lKey.toString().toStdString());
    // A new window for each key, so the second key meets a closed popup and a box that was never
    // opened.
    TSearchBoxSampleWindow lSample;
    TQivActionSearcherResultsForm* lPopup = lSample.Box->SearchBoxHelper().PopupForm();
    ASSERT_FALSE(lPopup->isVisible());
    QTest::keySequence(&lSample.Window, lKey);
    EXPECT_TRUE(lPopup->isVisible());
  }
}

TEST(ActionSearchBoxTest, NarrowWindowHidesTheBoxAndItsClick)
{
  TSearchBoxSampleWindow lSample;
  lSample.Box->SetFormMinWidth(800);
  // One pixel below the minimum hides the box, while exactly 800 further down shows it again: the
  // minimum itself counts as wide enough.
  lSample.Window.resize(799, 400);
  QCoreApplication::processEvents();
  EXPECT_FALSE(lSample.Box->isVisible());
  // The click is sent directly to the box even though it is hidden, so it is the box that has to
  // ignore it.
  QTest::mouseClick(lSample.Box, Qt::LeftButton);
  EXPECT_FALSE(lSample.Box->SearchBoxHelper().PopupForm()->isVisible());
  lSample.Window.resize(800, 400);
  QCoreApplication::processEvents();
  EXPECT_TRUE(lSample.Box->isVisible());
}

TEST(ActionSearchBoxTest, FoundControlIsBroughtToFrontFocusedAndRinged)
{
  TSearchBoxSampleWindow lSample;
  // Registers the controls directly, without a popup or the delay, so the search below already has
  // something to find.
  lSample.Box->Initialize();
  ASSERT_EQ(lSample.Tabs->currentIndex(), 0);
  // The lower-case text finds "Follow links": the search ignores case.
  const TActionSearcherItems lItems = lSample.Box->ActionSearcher()->GetMatchingItems(QStringLiteral("follow"));
  ASSERT_EQ(lItems.size(), 1);
  // Executing the item has to switch the page first, since a control on a hidden page can neither
  // be seen nor take the focus.
  lItems[0]->Execute();
  EXPECT_EQ(lSample.Tabs->currentIndex(), 1);
  EXPECT_TRUE(lSample.Option->isVisible());
  EXPECT_TRUE(lSample.Option->hasFocus());
  // Ringed for one second, and only the found control.
  const QList<TControlHighlighter*> lRings = lSample.Window.findChildren<TControlHighlighter*>();
  ASSERT_EQ(lRings.size(), 1);
  EXPECT_EQ(lRings[0]->Owner(), lSample.Option);
  EXPECT_EQ(lRings[0]->OpenMode(), ToplevelPanelOpenMode::Duration);
  EXPECT_EQ(lRings[0]->Duration(), 1000);
  EXPECT_TRUE(lRings[0]->isVisible());
}

// Unlike the title box, this one has no delay: the signal is counted straight after the click,
// with no wait in between.
TEST(ActionSearchBoxTest, PanelBoxRegistersAtOnceWhenOpened)
{
  QWidget lWindow;
  auto* lAction = new TQivCustomAction(&lWindow);
  lAction->setText(QStringLiteral("Export"));
  auto* lBox = new TActionSearchBox(&lWindow);
  auto* lLayout = new QVBoxLayout(&lWindow);
  lLayout->addWidget(lBox);
  lLayout->addWidget(new QLineEdit(&lWindow));
  lWindow.show();
  QSignalSpy lInitialized(lBox, &TActionSearchBox::OnInitialize);
  QTest::mouseClick(lBox, Qt::LeftButton);
  EXPECT_EQ(lInitialized.size(), 1);
  TQivActionSearcherResultsForm* lPopup = lBox->SearchBoxHelper().PopupForm();
  EXPECT_TRUE(lPopup->isVisible());
  EXPECT_EQ(lPopup->pos(), lBox->mapToGlobal(QPoint(0, 0)));
  EXPECT_EQ(lPopup->ResultList()->EmptyListMessage(), QStringLiteral("No option was found that matches your search"));
  // Called without a parent, rowCount counts the groups and not the rows in them, so the single
  // action makes one group.
  EXPECT_EQ(lPopup->ResultsModel()->rowCount(), 1);
}

TEST(ActionSearchBoxTest, ComboBoxTakesTheCaptionOfTheChosenRowAndReportsItOnce)
{
  QWidget lWindow;
  auto* lCombo = new TActionSearcherComboBox(&lWindow);
  QAction lCompare;
  lCompare.setText(QStringLiteral("Compare by content"));
  lCompare.setShortcut(QKeySequence(Qt::Key_F9));
  lCombo->ActionSearcher()->RegisterActions({&lCompare});
  lWindow.show();
  QList<Ref<IActionSearcherItem>> lReported;
  lCombo->SetOnItemSelected([&lReported](const Ref<IActionSearcherItem>& pItem) { lReported.append(pItem); });
  lCombo->DropDown();
  // Moving to the row with Down is enough to choose it; no Enter follows. The field then holds the
  // caption with the shortcut in brackets, the same text the reported item gives.
  QTest::keyClick(lCombo->Popup()->SearchInputEdit(), Qt::Key_Down);
  EXPECT_EQ(lCombo->Text(), QStringLiteral("Compare by content (F9)"));
  ASSERT_EQ(lReported.size(), 1);
  EXPECT_EQ(lReported[0]->GetCaption(), QStringLiteral("Compare by content (F9)"));
}

// The box tells the two ways of gaining focus apart by the reason in the event. If it opened on
// both, closing the popup would hand the focus back and open it again at once.
TEST(ActionSearchBoxTest, PanelBoxOpensOnTabButNotWhenFocusComesBackFromThePopup)
{
  QWidget lWindow;
  auto* lBefore = new QLineEdit(&lWindow);
  auto* lBox = new TActionSearchBox(&lWindow);
  auto* lLayout = new QVBoxLayout(&lWindow);
  lLayout->addWidget(lBefore);
  lLayout->addWidget(lBox);
  lWindow.show();
  QApplication::setActiveWindow(&lWindow);
  lBefore->setFocus();
  TQivActionSearcherResultsForm* lPopup = lBox->SearchBoxHelper().PopupForm();
  QTest::keyClick(lBefore, Qt::Key_Tab);
  ASSERT_TRUE(lPopup->isVisible());
  lPopup->reject();
  // Sent by hand with the reason Qt uses when a popup gives the focus back, so the result does not
  // depend on how the window system moves the focus.
  QFocusEvent lBack(QEvent::FocusIn, Qt::PopupFocusReason);
  QCoreApplication::sendEvent(lBox, &lBack);
  EXPECT_FALSE(lPopup->isVisible());
}
