// The panels: frame colours of the rounded panel by state, the stack panel's rectangle
// without a border, the gradient panel's looks, and the highlighter's ring and its removal.
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.Panel.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A window holding a panel with an edit and another edit beside it, shown and active, so
// that the focus moves as a user moves it.
struct TPanelWindow
{
  // Declared first, so it exists when the pointers below are initialised with it as their parent.
  // The parent chain owns the three children and deletes them with the window; nothing here
  // deletes them by hand.
  QWidget Window;
  TQivRoundablePanel* Panel = new TQivRoundablePanel(&Window);
  QLineEdit* Inside = new QLineEdit(Panel);
  QLineEdit* Outside = new QLineEdit(&Window);

  explicit TPanelWindow(const QPalette& pPalette)
  {
    Window.setPalette(pPalette);
    Panel->setGeometry(10, 10, 120, 40);
    Inside->setGeometry(20, 10, 60, 20);
    Outside->setGeometry(10, 70, 60, 20);
    Window.resize(200, 120);
    Window.show();
    // Qt gives the keyboard focus only within the active window, so the activation has to come
    // before setFocus. The focus starts in Outside, which leaves the panel unfocused until a test
    // moves it to Inside.
    QApplication::setActiveWindow(&Window);
    Outside->setFocus();
  }
};

// Each row gets a window of its own, so no focus or border carries over from the row before; the
// result is read from pixels of the grabbed panel.
TEST(RoundablePanel, TheFrameColourFollowsFocusStateAndEnabling)
{
  const QPalette lPalette = TUIAppearance::Palette(TColorScheme::Light);
  const QColor lActive = ResolvedColor(clActiveBorder, lPalette);
  const QColor lInactive = ResolvedColor(clInactiveBorder, lPalette);
  const QColor lHighlight = lPalette.color(QPalette::Highlight);
  // If the palette gave both borders one colour, the rows for a disabled panel would pass without
  // proving anything.
  ASSERT_NE(lActive, lInactive);
  struct TCase
  {
    bool DrawFocusedState, FocusInside, Enabled;
    TBorderStyle Border;
    QColor Expected;
  };
  // The highlight colour needs all of it together: DrawFocusedState on, the focus inside and the
  // panel enabled. Drop the first or the second and the frame is back to lActive; disabled rows
  // expect lInactive whatever DrawFocusedState says.
  const TCase cCases[] = {
      {false, false, true, bsSingle, lActive},
      {false, true, true, bsSingle, lActive},
      {true, true, true, bsSingle, lHighlight},
      {true, false, true, bsSingle, lActive},
      {false, false, false, bsSingle, lInactive},
      {true, false, false, bsSingle, lInactive},
      {false, false, true, bsNone, lPalette.color(QPalette::Base)},
  };
  for (const TCase& lCase : cCases) {
    TPanelWindow lWindow(lPalette);
    lWindow.Panel->SetDrawFocusedState(lCase.DrawFocusedState);
    lWindow.Panel->SetBorderStyle(lCase.Border);
    if (lCase.FocusInside)
      lWindow.Inside->setFocus();
    // Qt takes the focus away from widgets that become disabled, so a disabled row can't ask for
    // FocusInside and still find the panel focused below.
    lWindow.Panel->setEnabled(lCase.Enabled);
    SCOPED_TRACE(testing::Message() << lCase.DrawFocusedState << lCase.FocusInside << lCase.Enabled << lCase.Border);
    EXPECT_EQ(lWindow.Panel->Focused(), lCase.FocusInside);
    const QImage lImage = lWindow.Panel->grab().toImage();
    // The panel is 120 by 40, so (60, 0) is the middle of the top edge and (0, 20) the middle of
    // the left one, both clear of the rounded corners. Inside covers rows 10 to 29 of the panel,
    // so (60, 30) is the first free row beneath it.
    EXPECT_EQ(lImage.pixelColor(60, 0), lCase.Expected);
    EXPECT_EQ(lImage.pixelColor(0, 20), lCase.Expected);
    EXPECT_EQ(lImage.pixelColor(60, 30), lPalette.color(QPalette::Base)) << "the inside is the window colour";
  }
}

TEST(RoundablePanel, RoundedPanelsLoseTheirCornersNormalOnesKeepThem)
{
  // No style is set before the first checks, so they also pin down that a new panel is rounded.
  TQivRoundablePanel lPanel;
  lPanel.resize(50, 30);
  lPanel.show();
  EXPECT_FALSE(lPanel.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(lPanel.mask().contains(QPoint(25, 0)));
  EXPECT_TRUE(lPanel.mask().contains(QPoint(3, 3)));
  lPanel.SetStyle(TPanelStyle::Normal);
  EXPECT_TRUE(lPanel.mask().isEmpty()) << "no shape: the whole rectangle";
  // One pixel of frame on each side: 50 - 2 = 48 wide and 30 - 2 = 28 high, starting at (1, 1).
  EXPECT_EQ(lPanel.contentsRect(), QRect(1, 1, 48, 28)) << "children never cover the frame";
}

TEST(RoundStackPanel, WithoutABorderTheRectangleIsDrawnInThePanelsColour)
{
  const QPalette lPalette = TUIAppearance::Palette(TColorScheme::Dark);
  for (const TBorderStyle lBorder : {bsSingle, bsNone}) {
    TRoundStackPanel lPanel;
    lPanel.setPalette(lPalette);
    lPanel.resize(80, 30);
    lPanel.show();
    lPanel.SetBorderStyle(lBorder);
    const QImage lImage = lPanel.grab().toImage();
    // Without a border the edge pixel must match the inside, which is Base for both border styles.
    const QColor lExpected =
        lBorder == bsNone ? lPalette.color(QPalette::Base) : ResolvedColor(clActiveBorder, lPalette);
    EXPECT_EQ(lImage.pixelColor(40, 0), lExpected) << int(lBorder);
    EXPECT_EQ(lImage.pixelColor(40, 15), lPalette.color(QPalette::Base));
    EXPECT_FALSE(lPanel.mask().contains(QPoint(0, 0))) << "rounded whatever the border";
  }
}

TEST(QivPanel, ADarkPanelWithDarkTextTurnsItWhiteAndHeadersGrow)
{
  struct TCase
  {
    TColor Color;
    QColor Text;
    QColor Expected;
  };
  // Only the first row changes: black on dark turns white. Light text on the same dark colour
  // stays as it was set, and so does black on a light panel.
  const TCase cCases[] = {{0x202020, Qt::black, Qt::white},
                          {0x202020, QColor(0xee, 0xee, 0xee), QColor(0xee, 0xee, 0xee)},
                          {0xF0F0F0, Qt::black, Qt::black}};
  for (const TCase& lCase : cCases) {
    TQivPanel lPanel;
    QPalette lPalette = lPanel.palette();
    lPalette.setColor(QPalette::WindowText, lCase.Text);
    lPanel.setPalette(lPalette);
    lPanel.SetColor(lCase.Color);
    lPanel.show();
    EXPECT_EQ(lPanel.palette().color(QPalette::WindowText), lCase.Expected) << std::hex << lCase.Color;
  }
  TQivPanel lHeader;
  QFont lFont = lHeader.font();
  // A fixed size keeps the expected 11 (two points more than 9) independent of the desktop's
  // default font.
  lFont.setPointSize(9);
  lHeader.setFont(lFont);
  lHeader.SetTextAsHeader(true);
  lHeader.show();
  EXPECT_EQ(lHeader.font().pointSize(), 11);
  EXPECT_TRUE(lHeader.font().bold());
}

TEST(QivPanel, TheGradientRunsThroughItsColours)
{
  struct TCase
  {
    TGradientDirection Direction;
    TColor Middle;
  };
  // The third case adds a green middle colour; clNone leaves a run of two colours, for which the
  // middle pixel isn't checked.
  for (const TCase& lCase : {TCase{gdVertical, clNone}, TCase{gdHorizontal, clNone}, TCase{gdVertical, 0x00FF00}}) {
    TQivPanel lPanel;
    lPanel.resize(100, 100);
    lPanel.SetGradientColor1(0x0000FF); // red
    lPanel.SetGradientColor2(0xFF0000); // blue
    lPanel.SetGradientColor3(lCase.Middle);
    lPanel.SetDirection(lCase.Direction);
    lPanel.SetGradientActive(true);
    const QImage lImage = lPanel.grab().toImage();
    const QPoint lStart = lCase.Direction == gdVertical ? QPoint(50, 0) : QPoint(0, 50);
    const QPoint lEnd = lCase.Direction == gdVertical ? QPoint(50, 99) : QPoint(99, 50);
    // Limits rather than exact values, because the outermost pixel may already be slightly
    // blended: over 100 pixels a linear run changes by about 2.6 per pixel.
    EXPECT_GT(lImage.pixelColor(lStart).red(), 230);
    EXPECT_GT(lImage.pixelColor(lEnd).blue(), 230);
    if (lCase.Middle != clNone) {
      EXPECT_GT(lImage.pixelColor(50, 50).green(), 200) << "the middle colour lies in the middle";
    }
  }
}

TEST(ControlHighlighter, ARingAroundTheControlUntilRemoved)
{
  QWidget lWindow;
  lWindow.resize(300, 200);
  auto* lTarget = new QLineEdit(&lWindow);
  lTarget->setGeometry(50, 40, 100, 24);
  auto* lOther = new QLineEdit(&lWindow);
  lOther->setGeometry(50, 120, 100, 24);
  lWindow.show();
  // QPointer turns null when its object is destroyed, which is how the checks below see that a
  // ring has gone.
  QPointer<TControlHighlighter> lRing = TControlHighlighter::HighlightControl(lTarget, 0);
  QPointer<TControlHighlighter> lOtherRing = TControlHighlighter::HighlightControl(lOther, 0);
  EXPECT_EQ(lRing->parentWidget(), &lWindow);
  // Four pixels wider than the control on every side: 50 - 4 = 46, 40 - 4 = 36, 100 + 8 = 108, 24
  // + 8 = 32.
  EXPECT_EQ(lRing->geometry(), QRect(46, 36, 108, 32));
  EXPECT_TRUE(lRing->mask().contains(QPoint(0, 10)));
  EXPECT_TRUE(lRing->mask().contains(QPoint(1, 10)));
  // Columns 0 and 1 are the ring, 2 and 3 a gap, and the control begins at column 4; (54, 16) is
  // the middle of the ring's rectangle.
  EXPECT_FALSE(lRing->mask().contains(QPoint(2, 10))) << "only a two-pixel ring";
  EXPECT_FALSE(lRing->mask().contains(QPoint(54, 16))) << "the control shows through";
  // The ring paints red; with no time it stays.
  const QImage lImage = lRing->grab().toImage();
  EXPECT_EQ(lImage.pixelColor(0, 10), QColor(Qt::red));
  QApplication::processEvents();
  EXPECT_TRUE(lRing);
  // It follows its control.
  lTarget->move(60, 40);
  EXPECT_EQ(lRing->geometry().topLeft(), QPoint(56, 36));
  TControlHighlighter::UnhighlightControl(lTarget);
  // Objects given to deleteLater wait for an event loop, and none runs here, so their deletion is
  // delivered by hand before the pointers are checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(lRing);
  EXPECT_TRUE(lOtherRing) << "only the rings of that control";
  TControlHighlighter::ClearAllHighlights(&lWindow);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(lOtherRing);
}

TEST(ControlHighlighter, ATimedRingGoesAfterItsTime)
{
  QWidget lWindow;
  lWindow.resize(300, 200);
  auto* lTarget = new QLineEdit(&lWindow);
  lTarget->setGeometry(50, 40, 100, 24);
  lWindow.show();
  TControlHighlighter* lRing = TControlHighlighter::HighlightControl(lTarget, 30);
  // The spy is in place before any event is processed, so it can't miss the destruction. After the
  // wait lRing dangles and must not be used again.
  QSignalSpy lGone(lRing, &QObject::destroyed);
  lRing->repaint(); // the time runs from the first paint
  EXPECT_TRUE(lGone.wait(5000));
  // With its control, a ring goes too.
  QPointer<TControlHighlighter> lLasting = TControlHighlighter::HighlightControl(lTarget, 0);
  delete lTarget;
  // No deferred deletions are sent first: the ring has to be gone as soon as the control's
  // destructor has run.
  EXPECT_FALSE(lLasting);
}

TEST(TopLevelPanel, APopupPanelGoesAtAClickOutsideIt)
{
  QWidget lWindow;
  lWindow.resize(300, 200);
  lWindow.show();
  // On the heap, because the panel is expected to be deleted while the test is still running.
  QPointer<TTopLevelPanel> lPanel = new TTopLevelPanel(&lWindow);
  lPanel->SetOpenMode(ToplevelPanelOpenMode::Popup);
  lPanel->setGeometry(20, 20, 100, 60);
  lPanel->show();
  // The point is in the panel's own coordinates, the centre of its 100 by 60; the later click uses
  // the window's.
  QTest::mouseClick(lPanel, Qt::LeftButton, Qt::NoModifier, QPoint(50, 30));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(lPanel) << "a click inside keeps it";
  QTest::mouseClick(&lWindow, Qt::LeftButton, Qt::NoModifier, QPoint(250, 150));
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(lPanel);
  // Declared after its parent lWindow, so it is destroyed first and leaves the parent's child list
  // before the window deletes its children.
  TTopLevelPanel lHint(&lWindow);
  lHint.SetOpenMode(ToplevelPanelOpenMode::Hint);
  // The test sets no duration, so 500 is what the panel reports by itself in Hint mode.
  EXPECT_EQ(lHint.Duration(), 500);
}

} // namespace
