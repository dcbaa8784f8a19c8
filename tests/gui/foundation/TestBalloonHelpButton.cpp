// The balloon help button offscreen: clicks show and hide the balloon, a shown balloon hides
// by itself after its duration, the wrapping of its text, its place beside the control and
// inside the work area, the button's name for assistive technology.
#include "gui/foundation/Qiv.UI.BalloonHelpButton.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Generous: the balloon's own timer is what ends the wait.
constexpr int cBalloonGuardMs = 30000;

QString S(const char* pText)
{
  return QString::fromUtf8(pText);
}

TEST(BalloonHelpButton, TwoClicksShowAndHideTheBalloonAndEachCallsTheHookFirst)
{
  QWidget lWindow;
  auto* lButton = new TQivBalloonHelpButton(&lWindow);
  lButton->SetBalloonHelpText(S("The server name is the address of the site collection."));
  lButton->SetBallonHelpMargin(5);
  lButton->SetBalloonHelpMaxWidth(20);
  int lHooks = 0;
  bool lShownAtHook = true;
  lButton->BeforeOnClick = [&] {
    ++lHooks;
    lShownAtHook = lButton->Balloon()->isVisible();
  };
  lWindow.resize(200, 80);
  lWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));
  // The defaults of a new button.
  EXPECT_EQ(lButton->BalloonHelpPosition(), THintPosition::Right);
  EXPECT_EQ(lButton->BalloonHelpDuration(), 30000);
  EXPECT_FALSE(lButton->Balloon()->isVisible());

  QTest::mouseClick(lButton, Qt::LeftButton);
  TQivBalloonHint* const lBalloon = lButton->Balloon();
  EXPECT_EQ(lHooks, 1);
  EXPECT_FALSE(lShownAtHook);
  ASSERT_TRUE(lBalloon->isVisible());
  EXPECT_EQ(lBalloon->Description(), lButton->BalloonHelpText());
  EXPECT_EQ(lBalloon->Control(), lButton);
  EXPECT_EQ(lBalloon->Position(), THintPosition::Right);
  EXPECT_EQ(lBalloon->HideAfter(), 30000);
  EXPECT_EQ(lBalloon->ShownText(), TQivBalloonHint::WrapText(lButton->BalloonHelpText(), 20));
  // Right of the button, the margin apart (at the button's resolution).
  const QPoint lButtonOnScreen = lButton->mapToGlobal(QPoint(lButton->width(), 0));
  EXPECT_GE(lBalloon->geometry().left(), lButtonOnScreen.x());

  QTest::mouseClick(lButton, Qt::LeftButton);
  EXPECT_EQ(lHooks, 2);
  EXPECT_TRUE(lShownAtHook);
  EXPECT_FALSE(lBalloon->isVisible());
  // CloseBalloonHelp hides a shown one.
  QTest::mouseClick(lButton, Qt::LeftButton);
  ASSERT_TRUE(lBalloon->isVisible());
  lButton->CloseBalloonHelp();
  EXPECT_FALSE(lBalloon->isVisible());
}

TEST(BalloonHelpButton, AShownBalloonHidesByItselfAfterItsDuration)
{
  QWidget lWindow;
  auto* lButton = new TQivBalloonHelpButton(&lWindow);
  lButton->SetBalloonHelpText(S("Log in with the account of this computer."));
  lButton->SetBalloonHelpDuration(50);
  lWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));
  QSignalSpy lHidden(lButton->Balloon(), &TQivBalloonHint::Hidden);
  QTest::mouseClick(lButton, Qt::LeftButton);
  ASSERT_TRUE(lButton->Balloon()->isVisible());
  ASSERT_TRUE(lHidden.wait(cBalloonGuardMs));
  EXPECT_FALSE(lButton->Balloon()->isVisible());
  // The balloon took the button's duration.
  EXPECT_EQ(lButton->Balloon()->HideAfter(), 50);
}

TEST(BalloonHelpButton, IsNamedAndHintedForEveryone)
{
  QWidget lWindow;
  auto* lButton = new TQivBalloonHelpButton(&lWindow);
  lWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));
  EXPECT_EQ(lButton->toolTip(), S("Click here for more information."));
  EXPECT_FALSE(lButton->accessibleName().isEmpty());
  EXPECT_FALSE(lButton->icon().isNull());
  EXPECT_FALSE(lButton->Balloon()->accessibleName().isEmpty());
}

TEST(BalloonHint, WrapsAtWordBreaksIntoLinesOfAtMostTheWidth)
{
  struct TCase
  {
    QString Text;
    int Width;
    QString Expected;
  };
  const TCase cCases[] = {
      {S("In order to authenticate with your account, you first need to set up your directory."), 40,
       S("In order to authenticate with your\r\naccount, you first need to set up your\r\ndirectory.")},
      // No width: unchanged.
      {S("one two  three"), 0, S("one two  three")},
      // A word longer than the line stays whole.
      {S("see https://example.invalid/a/very/long/address now"), 10,
       S("see\r\nhttps://example.invalid/a/very/long/address\r\nnow")},
      // Hyphens are break points; tabs are blanks; line breaks of the text stay.
      {S("well-known\tsite-collection names\nsecond line"), 12,
       S("well-known\r\nsite-\r\ncollection\r\nnames\r\nsecond line")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Text.toStdString());
    const QString lWrapped = TQivBalloonHint::WrapText(lCase.Text, lCase.Width);
    EXPECT_EQ(lWrapped, lCase.Expected);
    if (lCase.Width > 0) {
      for (const QString& lLine : lWrapped.split(S("\r\n"))) {
        if (!lLine.contains(QLatin1Char('/'))) {
          EXPECT_LE(lLine.size(), lCase.Width) << lLine.toStdString();
        }
      }
    }
  }
}

TEST(BalloonHint, StandsBesideItsControlAndInsideTheWorkArea)
{
  const QRect lArea(0, 0, 1000, 800);
  const QRect lControl(400, 300, 20, 20); // right 419, bottom 319
  const QSize lSize(200, 60);
  struct TCase
  {
    const char* Name;
    QRect Control;
    QSize Size;
    THintPosition Position;
    QRect Expected;
  };
  const TCase cCases[] = {
      {"above", lControl, lSize, THintPosition::Above, QRect(400, 300 - 60 - 5, 200, 60)},
      {"below", lControl, lSize, THintPosition::Below, QRect(400, 320 + 5, 200, 60)},
      {"left", lControl, lSize, THintPosition::Left, QRect(400 - 200 - 5, 300, 200, 60)},
      {"right", lControl, lSize, THintPosition::Right, QRect(420 + 5, 300, 200, 60)},
      // At the right edge: to the left of the control.
      {"right at the edge", QRect(960, 300, 20, 20), lSize, THintPosition::Right, QRect(960 - 200 - 5, 300, 200, 60)},
      // At the bottom: moved up to end at the bottom.
      {"below at the bottom", QRect(400, 780, 20, 20), lSize, THintPosition::Below, QRect(400, 800 - 60, 200, 60)},
      // Above the top: held at the top.
      {"above at the top", QRect(400, 10, 20, 20), lSize, THintPosition::Above, QRect(400, 0, 200, 60)},
      // Left of the left edge: held at the left.
      {"left at the edge", QRect(50, 300, 20, 20), lSize, THintPosition::Left, QRect(0, 300, 200, 60)},
      // Wider and higher than the area: its size.
      {"too big", lControl, QSize(1500, 900), THintPosition::Right, QRect(0, 0, 1000, 800)},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QRect lPlaced = TQivBalloonHint::PlaceBalloon(lCase.Control, lCase.Size, lCase.Position, 5, lArea);
    EXPECT_EQ(lPlaced, lCase.Expected);
    EXPECT_TRUE(lArea.contains(lPlaced)) << lPlaced.x() << "," << lPlaced.y();
  }
  // Without a work area nothing is held.
  EXPECT_EQ(TQivBalloonHint::PlaceBalloon(QRect(960, 300, 20, 20), lSize, THintPosition::Right, 5, QRect()),
            QRect(985, 300, 200, 60));
}

TEST(BalloonHint, ARightBalloonOfAButtonAtTheScreensRightEdgeStaysOnTheScreen)
{
  const QRect lArea = QGuiApplication::primaryScreen()->availableGeometry();
  QWidget lWindow;
  auto* lButton = new TQivBalloonHelpButton(&lWindow);
  lButton->SetBalloonHelpText(S("A rather long explanation that makes the balloon wide enough to matter."));
  lWindow.resize(60, 40);
  lWindow.move(lArea.right() - 60, lArea.top() + 100);
  lButton->move(30, 5);
  lWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));
  QTest::mouseClick(lButton, Qt::LeftButton);
  ASSERT_TRUE(lButton->Balloon()->isVisible());
  EXPECT_TRUE(lArea.contains(lButton->Balloon()->geometry()))
      << lButton->Balloon()->geometry().x() << " " << lButton->Balloon()->geometry().width();
}

} // namespace
