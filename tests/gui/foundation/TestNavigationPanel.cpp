// Navigation items and their area: activation by mouse and keys, the inert state, the
// selection's look and margin, the marquee bar, renaming, and the area's order and grip.
#include "UITestSupport.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.Panel.Navigation.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A window with a card stack and an item bound to its second card, shown and active.
struct TNavigationWindow
{
  // Declared first because the stack and the item below take its address as their parent; it
  // deletes them when it goes.
  QWidget Window;
  QStackedWidget* Cards = new QStackedWidget(&Window);
  // The cards have no parent until the constructor adds them to the stack, which then owns them.
  QWidget* First = new QWidget;
  QWidget* Second = new QWidget;
  TNavigationPanel* Item = new TNavigationPanel(&Window);

  TNavigationWindow()
  {
    // The first card added becomes the current one, so a switch to Second can only come from
    // activating the item.
    Cards->addWidget(First);
    Cards->addWidget(Second);
    Cards->setGeometry(200, 0, 100, 100);
    // Covers x 0 to 179 and y 0 to 29, so the tests' click at (100, 15) hits it and stays clear of
    // the cards from x 200 on.
    Item->setGeometry(0, 0, 180, 30);
    Item->SetCaption(QStringLiteral("&Drives"));
    Item->SetFocusControl(Second);
    Window.resize(300, 100);
    Window.show();
    // Mnemonics such as Alt+D reach a widget only in the active window.
    QApplication::setActiveWindow(&Window);
  }
};

TEST(NavigationPanel, TheCaptionShowsItsMnemonicUnderlinedAndKeepsItsText)
{
  struct TCase
  {
    const char* Caption;
    const char* Shown; // the label's rich text
    const char* Accessible;
  };
  // A single ampersand marks the next letter, a doubled one stands for itself. Angle brackets must
  // be escaped, or the rich text label would take "lab" for a tag. Trailing blanks survive in both
  // forms.
  const TCase cCases[] = {
      {"&Drives   ", "<u>D</u>rives   ", "Drives   "},
      {"Azure &Blob", "Azure <u>B</u>lob", "Azure Blob"},
      {"R&&D <lab>", "R&amp;D &lt;lab&gt;", "R&D <lab>"},
      {"Plain", "Plain", "Plain"},
  };
  for (const TCase& lCase : cCases) {
    TNavigationPanel lItem;
    lItem.SetCaption(QString::fromUtf8(lCase.Caption));
    EXPECT_EQ(lItem.Caption(), QString::fromUtf8(lCase.Caption));
    auto* lLabel = lItem.findChild<QLabel*>();
    ASSERT_NE(lLabel, nullptr);
    EXPECT_EQ(lLabel->textFormat(), Qt::RichText);
    EXPECT_EQ(lLabel->text(), QString::fromUtf8(lCase.Shown)) << lCase.Caption;
    EXPECT_EQ(lItem.accessibleName(), QString::fromUtf8(lCase.Accessible)) << lCase.Caption;
  }
}

TEST(NavigationPanel, ClicksAndKeysActivateTheBoundCard)
{
  struct TCase
  {
    const char* Input;
    int Clicks;
    bool CheckedAfter;
  };
  // Space activates, toggles the check box (a click of its own) and so reports twice.
  const TCase cCases[] = {{"click", 1, false},   {"enter", 1, false},       {"space", 2, true},
                          {"checkbox", 1, true}, {"right click", 0, false}, {"accelerator", 1, false}};
  // A new window for each case, since the check mark and the current card would carry over to the
  // next one.
  for (const TCase& lCase : cCases) {
    TNavigationWindow lWindow;
    QSignalSpy lClicked(lWindow.Item, &TNavigationPanel::Clicked);
    const std::string lInput = lCase.Input;
    if (lInput == "click")
      QTest::mouseClick(lWindow.Item, Qt::LeftButton, Qt::NoModifier, QPoint(100, 15));
    else if (lInput == "right click")
      QTest::mouseClick(lWindow.Item, Qt::RightButton, Qt::NoModifier, QPoint(100, 15));
    else if (lInput == "checkbox")
      lWindow.Item->Checkbox()->click();
    else if (lInput == "accelerator")
      QTest::keyClick(&lWindow.Window, Qt::Key_D, Qt::AltModifier);
    else {
      lWindow.Item->setFocus();
      // Both key cases end here; any input other than "space" sends Return.
      QTest::keyClick(lWindow.Item, lInput == "space" ? Qt::Key_Space : Qt::Key_Return);
    }
    EXPECT_EQ(lClicked.count(), lCase.Clicks) << lCase.Input;
    EXPECT_EQ(lWindow.Item->Checked(), lCase.CheckedAfter) << lCase.Input;
    // The card changes exactly when a click was reported: the right click gives 0 and leaves the
    // first card in front.
    EXPECT_EQ(lWindow.Cards->currentWidget() == lWindow.Second, lCase.Clicks > 0) << lCase.Input;
  }
  // Checking from code is no click.
  TNavigationWindow lWindow;
  QSignalSpy lClicked(lWindow.Item, &TNavigationPanel::Clicked);
  lWindow.Item->SetChecked(true);
  EXPECT_EQ(lClicked.count(), 0);
  EXPECT_EQ(lWindow.Item->accessibleName(), QStringLiteral("Drives"));
}

TEST(NavigationPanel, AnInertPanelIgnoresEverything)
{
  TNavigationWindow lWindow;
  lWindow.Item->setToolTip(QStringLiteral("No drives on this machine"));
  lWindow.Item->SetActivated(false);
  // Editable on purpose, so that F2 is ignored because of the inert state and not because renaming
  // is off.
  lWindow.Item->SetEditable(true);
  QSignalSpy lClicked(lWindow.Item, &TNavigationPanel::Clicked);
  // Watched separately from Clicked, as the press alone must not be reported either.
  QSignalSpy lDown(lWindow.Item, &TNavigationPanel::MouseDown);
  QTest::mouseClick(lWindow.Item, Qt::LeftButton, Qt::NoModifier, QPoint(100, 15));
  for (const Qt::Key lKey : {Qt::Key_Return, Qt::Key_Space, Qt::Key_F2})
    QTest::keyClick(lWindow.Item, lKey);
  QTest::keyClick(&lWindow.Window, Qt::Key_D, Qt::AltModifier);
  EXPECT_EQ(lClicked.count(), 0);
  EXPECT_EQ(lDown.count(), 0);
  EXPECT_FALSE(lWindow.Item->Checked());
  EXPECT_EQ(lWindow.Item->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(lWindow.Item->toolTip(), QStringLiteral("No drives on this machine"));
  EXPECT_EQ(lWindow.Cards->currentWidget(), lWindow.First);
}

TEST(NavigationPanel, TheSelectedButtonShowsItsAccentBarAndGivesUpItsMargin)
{
  const QPalette lPalette = TUIAppearance::Palette(TColorScheme::Light);
  TNavigationPanel lItem;
  // A fixed palette keeps the compared colours independent of the machine's theme.
  lItem.setPalette(lPalette);
  lItem.resize(180, 30);
  lItem.SetCaption(QStringLiteral("Directory"));
  lItem.SetShowCheckbox(false);
  const QImage lPlain = lItem.grab().toImage();
  EXPECT_EQ(lPlain.pixelColor(6, 15), lPalette.color(QPalette::Base));
  lItem.SetSelected(true);
  // Selecting sets the right margin to 0 and remembers the former 3 for the deselection below.
  EXPECT_EQ(lItem.MarginRight(), 0);
  const QImage lSelected = lItem.grab().toImage();
  EXPECT_EQ(lSelected.pixelColor(6, 15), lPalette.color(QPalette::Highlight)) << "the accent bar";
  EXPECT_EQ(lSelected.pixelColor(3, 15), lPalette.color(QPalette::Base)) << "left of the bar";
  lItem.SetSelected(false);
  EXPECT_EQ(lItem.MarginRight(), 3) << "given back";
  // One selected while its margin is 0 has nothing to give back.
  lItem.SetMarginRight(0);
  lItem.SetSelected(true);
  // A panel that restored a fixed 3 instead of the remembered margin would fail here.
  lItem.SetSelected(false);
  EXPECT_EQ(lItem.MarginRight(), 0);
}

TEST(NavigationPanel, TheBadgeAndTheMarqueeBar)
{
  const QPalette lPalette = TUIAppearance::Palette(TColorScheme::Dark);
  TNavigationPanel lItem;
  lItem.setPalette(lPalette);
  lItem.resize(180, 30);
  lItem.SetCaption(QStringLiteral("Duplicate Search"));
  const QImage lWithout = lItem.grab().toImage();
  lItem.SetHighlightText(QStringLiteral("12"));
  const QImage lWith = lItem.grab().toImage();
  // The point (168, 6), near the top right corner.
  const QPoint lInBadge(180 - 12, 6);
  EXPECT_EQ(lWithout.pixelColor(lInBadge), lPalette.color(QPalette::Base));
  // The distance of 40 on a scale to 255 keeps a faint shade from passing as the badge.
  EXPECT_GT(lWith.pixelColor(lInBadge).lightness(), lPalette.color(QPalette::Base).lightness() + 40)
      << "a light badge on the dark look";
  lItem.SetInProgress(true);
  // Repeated on purpose: a second start must not add a second bar.
  lItem.SetInProgress(true);
  EXPECT_EQ(lItem.findChildren<QProgressBar*>().size(), 1);
  const QProgressBar* lBar = lItem.findChild<QProgressBar*>();
  // QRect's bottom is y + height - 1, so the bar fills rows 27 and 28 of the 30 and leaves the
  // last one free.
  EXPECT_EQ(lBar->geometry().bottom(), 30 - 2);
  EXPECT_EQ(lBar->height(), 2);
  EXPECT_EQ(lBar->x(), 2);
  lItem.SetSelected(true);
  // The same bar moves from x 2 to 7 as the selection changes; it is not created anew, or lBar
  // would be stale.
  EXPECT_EQ(lBar->x(), 7) << "beside the accent bar";
  lItem.SetInProgress(false);
  lItem.SetInProgress(false);
  // No events run in between, so the bar must leave the panel at once. lBar may not be used after
  // this.
  EXPECT_TRUE(lItem.findChildren<QProgressBar*>().isEmpty());
}

TEST(NavigationPanel, AutoWidthCountsCaptionCheckBoxAndPicture)
{
  TNavigationPanel lItem;
  lItem.SetCaption(QStringLiteral("Outlook"));
  // Wider than needed, so the automatic width has to shrink the panel.
  lItem.resize(300, 30);
  lItem.SetAutoWidth(true);
  // A caption counts for at least 20 pixels, however short it is.
  const int lText = std::max(lItem.fontMetrics().horizontalAdvance(QStringLiteral("Outlook")), 20);
  const int lBox = lItem.Checkbox()->width();
  // With a text of 45 and a box of 18 pixels this is 69. The picture raises it to 81, placing it
  // on the left to 97, and dropping the check box leaves 79.
  EXPECT_EQ(lItem.width(), lText + 6 + lBox);
  QPixmap lPixmap(16, 16);
  lPixmap.fill(Qt::red);
  lItem.SetImageList({QIcon(lPixmap)}, QSize(16, 16));
  EXPECT_EQ(lItem.width(), lText + 6 + lBox + 12);
  lItem.SetImageLeft(true);
  EXPECT_EQ(lItem.width(), lText + 6 + lBox + 12 + 16);
  lItem.SetShowCheckbox(false);
  EXPECT_EQ(lItem.width(), lText + 6 + 12 + 16);
}

// The rename dialog is modal, so this test needs the base that can answer such windows.
class NavigationRename : public TWindowedDialogTest
{
};

TEST_F(NavigationRename, F2RenamesAnEditablePanel)
{
  TNavigationWindow lWindow;
  lWindow.Item->SetEditable(true);
  lWindow.Item->SetCaption(QStringLiteral("My search"));
  lWindow.Item->setFocus();
  QSignalSpy lEdited(lWindow.Item, &TNavigationPanel::CaptionEdited);
  QString lTitle;
  // Ctrl+A selects the old name, so the typed one replaces it instead of being added to it.
  QList<TKeyPress> lKeys = {TKeyPress{Qt::Key_A, Qt::ControlModifier}};
  lKeys.append(TypedKeys(QStringLiteral("big files")));
  lKeys.append(TKeyPress{Qt::Key_Return});
  // Must be in place before F2 is sent: the key press does not return until the modal dialog is
  // closed.
  auto lAnswer = AnswerNextModalWindow(lKeys, [&](QWidget* pWindow) { lTitle = pWindow->windowTitle(); });
  QTest::keyClick(lWindow.Item, Qt::Key_F2);
  EXPECT_EQ(lTitle, QStringLiteral("Rename \"My search\""));
  EXPECT_EQ(lWindow.Item->Caption(), QStringLiteral("big files"));
  EXPECT_EQ(lEdited.count(), 1);
}

TEST(NavigationArea, ItemsKeepTheirOrderAndTheEdgeResizesTheArea)
{
  TNavigationArea lArea;
  lArea.resize(200, 300);
  QList<TNavigationPanel*> lItems;
  for (const char* lCaption : {"Directory", "Drives", "WebDAV"}) {
    auto* lItem = new TNavigationPanel;
    lItem->SetCaption(QString::fromUtf8(lCaption));
    lArea.AddControl(lItem);
    lItems.append(lItem);
  }
  lArea.show();
  EXPECT_EQ(lArea.GetControlIndex(lItems[2]), 2);
  // Directory, Drives, WebDAV becomes Drives, WebDAV, Directory; the index 99 is cut to 2.
  lArea.SetControlIndex(lItems[0], 99);
  EXPECT_EQ(lArea.GetControlIndex(lItems[0]), 2) << "beyond the end: the last place";
  EXPECT_EQ(lArea.GetControlIndex(lItems[1]), 0);
  EXPECT_EQ(lArea.Spacing(), 2);
  EXPECT_EQ(lItems[1]->width(), lArea.viewport()->width()) << "every item as wide as the area";
  // With neither colour the strip is not drawn, but it still resizes the area.
  lArea.SetGradientColor(clNone);
  lArea.SetRightBorderColor(clNone);
  // The rightmost 8 of the 200 pixels. Equal colours at both ends mean neither gradient nor line
  // was painted.
  const QImage lStrip = lArea.grab(QRect(192, 0, 8, 300)).toImage();
  EXPECT_EQ(lStrip.pixelColor(7, 150), lStrip.pixelColor(0, 150));
  QWidget* lGrip = lArea.Grip();
  EXPECT_EQ(lGrip->geometry(), QRect(192, 0, 8, 300));
  QTest::mousePress(lGrip, Qt::LeftButton, Qt::NoModifier, QPoint(4, 100));
  // Built by hand so that it carries the held left button, which makes it a drag. From x 4 to 34
  // is 30 pixels, taking the width from 200 to 230.
  QMouseEvent lMove(QEvent::MouseMove, QPointF(34, 100), lGrip->mapToGlobal(QPointF(34, 100)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(lGrip, &lMove);
  QTest::mouseRelease(lGrip, Qt::LeftButton, Qt::NoModifier, QPoint(34, 100));
  EXPECT_EQ(lArea.width(), 230);
}

TEST(NavigationArea, TheStripRunsIntoTheBorderLine)
{
  const QPalette lPalette = TUIAppearance::Palette(TColorScheme::Light);
  TNavigationArea lArea;
  lArea.setPalette(lPalette);
  lArea.resize(200, 100);
  lArea.show();
  const QImage lImage = lArea.grab().toImage();
  // The last column, x 199, is the border line. The gradient is compared between 192 and 198, so
  // that the line itself cannot make the difference.
  EXPECT_EQ(lImage.pixelColor(199, 50), ResolvedColor(clActiveBorder, lPalette)) << "the line";
  EXPECT_NE(lImage.pixelColor(192, 50), lImage.pixelColor(198, 50)) << "a gradient";
}

} // namespace
