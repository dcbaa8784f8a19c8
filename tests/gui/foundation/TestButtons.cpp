// The program's buttons: widths that follow captions and pictures, the states of the themed
// drop-down button, the flat tool buttons of a row, the touch picture button's parts, and
// the link label's placeholder.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.ButtonEx.h"
#include "gui/foundation/Qiv.UI.Controls.ImageButton.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.LinkLabel.h"
#include "gui/foundation/Qiv.UI.SpeedButtonEx.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A square picture of one colour.
QIcon SolidIcon(const QColor& pColor, int pSide = 16)
{
  QPixmap lPixmap(pSide, pSide);
  lPixmap.fill(pColor);
  return QIcon(lPixmap);
}

QString AccessibleName(QWidget* pWidget)
{
  // Asks the accessibility interface instead of the widget's accessibleName property, so a name
  // derived from the text counts too. Qt keeps ownership of the interface, so it is not deleted
  // here.
  QAccessibleInterface* lInterface = QAccessible::queryAccessibleInterface(pWidget);
  return lInterface ? lInterface->text(QAccessible::Name) : QString();
}

TEST(ButtonEx, TheWidthFollowsTheCaptionThePictureAndTheMinimum)
{
  const QString lLong = QStringLiteral("Replace the existing file with this report");
  TButtonEx lProbe;
  const int lOkText = lProbe.fontMetrics().horizontalAdvance(QStringLiteral("OK")) + 8;
  const int lLongText = lProbe.fontMetrics().horizontalAdvance(lLong) + 8;
  // The table relies on both: "OK" must be narrower than the minimum of 75 and the long caption
  // wider, or the expected sums would not hold with this font.
  ASSERT_LT(lOkText, 75);
  ASSERT_GT(lLongText, 75);
  struct TCase
  {
    QString Caption;
    bool Image;
    TImageAlignment Alignment;
    // The minimum of 75 replaces a short text's width, not the width of the whole button. "OK"
    // with a picture on the left gives 2 x 2 + 3 = 7, then 16 + 10 + 75, so 108. The left margins
    // count even without a picture (82), a picture on top adds nothing, and a centred one adds its
    // width and the gap but no margins.
    int Expected;
  };
  // Margins left 2, right 3: a picture on the left takes 2 x 2 + 3, on the right 3 x 2 + 2,
  // plus its width (16) and 10 beside a caption.
  const TCase cCases[] = {
      {QStringLiteral("OK"), false, iaLeft, 7 + 75},
      {lLong, false, iaTop, lLongText},
      {QStringLiteral("OK"), true, iaLeft, 7 + 16 + 10 + 75},
      {QStringLiteral("OK"), true, iaRight, 8 + 16 + 10 + 75},
      {QString(), true, iaLeft, 7 + 16 + 75},
      {QStringLiteral("OK"), true, iaTop, 75},
      {QStringLiteral("OK"), true, iaCenter, 16 + 10 + 75},
      {QStringLiteral("&OK"), false, iaTop, 75},
  };
  for (const TCase& lCase : cCases) {
    TButtonEx lButton;
    lButton.setMinimumWidth(75);
    lButton.SetImageMargins(QMargins(2, 0, 3, 0));
    lButton.SetImageAlignment(lCase.Alignment);
    if (lCase.Image) {
      lButton.setIconSize(QSize(16, 16));
      lButton.SetImage(SolidIcon(Qt::red));
    }
    // The caption comes last, so the width read next reflects all the settings above.
    lButton.SetCaption(lCase.Caption);
    EXPECT_EQ(lButton.width(), lCase.Expected) << lCase.Caption.toStdString() << " " << int(lCase.Alignment);
    EXPECT_EQ(lButton.sizeHint().width(), lCase.Expected);
  }
  // Without AutoSize the width stays where it was put.
  TButtonEx lFixed(QStringLiteral("OK"));
  lFixed.SetAutoSize(false);
  lFixed.resize(200, 24);
  lFixed.SetCaption(lLong);
  EXPECT_EQ(lFixed.width(), 200);
}

TEST(ButtonEx, AnAlignmentOutsideTheThreeIsRefusedWhenShown)
{
  TButtonEx lButton(QStringLiteral("OK"));
  // Stands outside the try block: the setter has to accept the value, and an exception thrown here
  // would fail the test. The refusal is expected from show().
  lButton.SetTextAlign(static_cast<TAlignment>(7));
  try {
    lButton.show();
    // FAIL returns from the test, so the handler below runs only for the exception expected.
    FAIL() << "no exception";
  } catch (const EUnknownEnumException& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Unexpected flag found for enum type ")))
        << e.Message().toStdString();
  }
}

// Sends the mouse events a user makes on a button: e enters, l leaves, p presses, r releases.
void Operate(QWidget& pButton, const char* pSteps)
{
  // Every press and release lands on the centre, so a drag off the button is expressed by 'l'
  // alone and not by coordinates.
  const QPoint lInside = pButton.rect().center();
  for (const char* c = pSteps; *c; ++c) {
    switch (*c) {
    case 'e': {
      // Entering and leaving are sent by hand because the real pointer is not over the button.
      // sendEvent delivers at once, so the state can be read as soon as the steps end.
      QEnterEvent lEnter(lInside, pButton.mapToGlobal(lInside), pButton.mapToGlobal(lInside));
      QApplication::sendEvent(&pButton, &lEnter);
      break;
    }
    case 'l': {
      QEvent lLeave(QEvent::Leave);
      QApplication::sendEvent(&pButton, &lLeave);
      break;
    }
    case 'p': QTest::mousePress(&pButton, Qt::LeftButton, Qt::NoModifier, lInside); break;
    case 'r': QTest::mouseRelease(&pButton, Qt::LeftButton, Qt::NoModifier, lInside); break;
    }
  }
}

TEST(ThemeButton, StatesAndClicksFollowTheMouse)
{
  struct TCase
  {
    // A plain button clicks on release: "ep" gives 0 clicks, "epr" 1, and leaving before the
    // release gives none. A toggle button clicks on press and stays pressed through release and
    // leave; the second press in "eprlep" lets it up again, which leaves it hot with 2 clicks.
    bool Toggle;
    const char* Steps;
    TThemeButtonState State;
    int Clicks;
  };
  const TCase cCases[] = {
      {false, "e", bsHot, 0},     {false, "el", bsNormal, 0},  {false, "ep", bsPressed, 0},
      {false, "epr", bsHot, 1},   {false, "epl", bsNormal, 0}, {false, "eprl", bsNormal, 1},
      {true, "ep", bsPressed, 1}, {true, "epr", bsPressed, 1}, {true, "eprl", bsPressed, 1},
      {true, "eprlep", bsHot, 2}, {true, "eprp", bsHot, 2},    {true, "eprpr", bsHot, 2},
  };
  for (const TCase& lCase : cCases) {
    // A new button for each case, since a toggle state left over would reverse the meaning of the
    // next press.
    TThemeButton lButton;
    lButton.resize(18, 22);
    lButton.SetIsToggleButton(lCase.Toggle);
    QSignalSpy lClicks(&lButton, &TThemeButton::Clicked);
    Operate(lButton, lCase.Steps);
    EXPECT_EQ(lButton.State(), lCase.State) << lCase.Toggle << " " << lCase.Steps;
    EXPECT_EQ(lClicks.count(), lCase.Clicks) << lCase.Toggle << " " << lCase.Steps;
  }
  TThemeButton lButton;
  EXPECT_FALSE(AccessibleName(&lButton).isEmpty());
}

TEST(ThemeButton, ThePressedStateIsDrawnDifferently)
{
  // A fixed palette keeps the colours compared below independent of the desktop's theme.
  const QPalette lPalette = TUIAppearance::Palette(TColorScheme::Light);
  TThemeButton lButton;
  lButton.setPalette(lPalette);
  lButton.resize(18, 22);
  const QImage lNormal = lButton.grab().toImage();
  lButton.SetState(bsPressed);
  const QImage lPressed = lButton.grab().toImage();
  // The corner shows the field's colour when normal, the pressed panel when pressed.
  EXPECT_EQ(lNormal.pixelColor(2, 2), lPalette.color(QPalette::Base));
  EXPECT_NE(lPressed.pixelColor(2, 2), lPalette.color(QPalette::Base));
  // The arrow in the middle is darker than the field in both.
  for (const QImage& lImage : {lNormal, lPressed}) {
    // Searches row 11, the middle of the height of 22, for its darkest pixel. One pixel below 128
    // is enough, so the exact shape of the arrow does not matter.
    int lDarkest = 255;
    for (int x = 4; x < 14; ++x)
      lDarkest = std::min(lDarkest, lImage.pixelColor(x, 11).lightness());
    EXPECT_LT(lDarkest, 128);
  }
}

TEST(SpeedButton, ButtonsForActionsJoinTheRowAtItsRightEnd)
{
  QWidget lPanel;
  lPanel.resize(300, 30);
  QAction lFirst(SolidIcon(Qt::red), QStringLiteral("Refresh"));
  QAction lSecond(SolidIcon(Qt::blue), QStringLiteral("Stop"));
  // Disabled before its button is made, so the button has to take over the action's present state
  // and not just later changes.
  lSecond.setEnabled(false);
  TQivSpeedButton* lOne = TQivSpeedButton::CreateForAction(&lFirst, &lPanel);
  TQivSpeedButton* lTwo = TQivSpeedButton::CreateForAction(&lSecond, &lPanel);
  EXPECT_EQ(lOne->parentWidget(), &lPanel);
  // QRect::right() is the last column inside the rectangle, so the first free one is right() + 1:
  // a button at 0 with width 24 ends at 23 and the next may start at 24.
  EXPECT_GE(lTwo->x(), lOne->geometry().right() + 1);
  EXPECT_TRUE(lOne->Flat());
  EXPECT_EQ(lOne->toolButtonStyle(), Qt::ToolButtonIconOnly);
  EXPECT_TRUE(lOne->isEnabled());
  EXPECT_FALSE(lTwo->isEnabled());
  // The button shows only its icon, so the action's text has to reach assistive technology as the
  // name.
  EXPECT_EQ(AccessibleName(lTwo), QStringLiteral("Stop"));
}

TEST(SpeedButton, TheRoundedLookHasAFrameWithRoundCorners)
{
  // Sets the style for the whole application, so it stays in force for tests that run later in the
  // same process.
  QApplication::setStyle(QStringLiteral("Fusion"));
  for (const TColorScheme lScheme : {TColorScheme::Light, TColorScheme::Dark}) {
    const QPalette lPalette = TUIAppearance::Palette(lScheme);
    TQivSpeedButton lButton;
    lButton.setPalette(lPalette);
    lButton.resize(40, 24);
    lButton.SetStyle(TPanelStyle::Rounded);
    const QImage lImage = lButton.grab().toImage();
    const QColor lBorder = ToQColor(PaletteSystemColor(lPalette, 10));
    const QColor lTop = lImage.pixelColor(20, 0);
    // The top edge is compared by lightness with a tolerance of 12, not for an equal colour. The
    // frame checks that follow use this drawn pixel as their reference instead of the palette.
    EXPECT_LE(std::abs(lTop.lightness() - lBorder.lightness()), 12) << lTop.name().toStdString();
    EXPECT_EQ(lImage.pixelColor(0, 12), lImage.pixelColor(20, 0)) << "the left edge is framed too";
    EXPECT_NE(lImage.pixelColor(0, 0), lImage.pixelColor(20, 0)) << "the corner is round";
    EXPECT_EQ(lImage.pixelColor(20, 12), lPalette.color(QPalette::Button));
  }
}

TEST(TouchImageButton, ThePictureLeavesRoomForTheCaption)
{
  struct TCase
  {
    bool ShowCaption;
    // A height of 0 takes all the room there is: 64 without a caption, 22 with one. A set height
    // is kept while it fits, so 16 stays 16, but 40 is cut to 22.
    int ImageHeight;
    TImageAlignment Position;
    int PictureHeight;
  };
  const TCase cCases[] = {
      {true, 0, iaTop, 22},  {false, 0, iaTop, 64},   {true, 16, iaTop, 16},
      {true, 40, iaTop, 22}, {true, 0, iaBottom, 22},
  };
  for (const TCase& lCase : cCases) {
    TTouchImageButton lButton;
    lButton.SetImageHeight(lCase.ImageHeight);
    lButton.SetImageWidth(0);
    lButton.SetShowCaption(lCase.ShowCaption);
    lButton.SetImagePosition(lCase.Position);
    lButton.resize(64, 64);
    lButton.show();
    EXPECT_EQ(lButton.PictureRect().height(), lCase.PictureHeight) << lCase.ShowCaption << " " << lCase.ImageHeight;
    if (lCase.ShowCaption) {
      // Holds for iaBottom as well: that position does not move the picture under the caption.
      EXPECT_GE(lButton.CaptionRect().top(), lButton.PictureRect().bottom()) << "the caption is below the picture";
    }
  }
}

TEST(TouchImageButton, CheckingShowsTheHotPictureOrOnlyTheBackground)
{
  const QPalette lPalette = TUIAppearance::Palette(TColorScheme::Light);
  InstallPaletteSystemColors(lPalette);
  struct TCase
  {
    // With -1 there is no hot picture, so checking keeps index 0 and changes only the background;
    // with 1 the second icon replaces the first.
    int HotImageIndex;
    int ShownWhenChecked;
  };
  for (const TCase& lCase : {TCase{-1, 0}, TCase{1, 1}}) {
    TTouchImageButton lButton;
    lButton.resize(80, 80);
    lButton.SetImageList({SolidIcon(Qt::red), SolidIcon(Qt::blue)}, QSize(16, 16));
    lButton.SetImageIndex(0);
    lButton.SetHotImageIndex(lCase.HotImageIndex);
    lButton.SetCaption(QStringLiteral("Drives"));
    // Green has the same value whether red or blue is the lowest byte, so the comparison does not
    // depend on the byte order.
    lButton.SetCheckedColor(0x00FF00);
    // Taken near the lower left corner before checking, to prove that the green found there later
    // comes from the checked state.
    const QColor lPlain = lButton.grab().toImage().pixelColor(1, 79);
    lButton.SetChecked(true);
    EXPECT_EQ(lButton.ShownImageIndex(), lCase.ShownWhenChecked);
    const QImage lChecked = lButton.grab().toImage();
    EXPECT_EQ(lChecked.pixelColor(1, 79), QColor(0, 255, 0));
    EXPECT_NE(lPlain, QColor(0, 255, 0));
    // The picture in the middle of its part shows the chosen icon.
    const QPoint lCentre = lButton.PictureRect().center();
    EXPECT_EQ(lChecked.pixelColor(lCentre), lCase.ShownWhenChecked == 0 ? QColor(Qt::red) : QColor(Qt::blue));
  }
}

TEST(TouchImageButton, TheActionDrivesCaptionStateAndVisibility)
{
  QAction lAction(QStringLiteral("Show drives"));
  // Qt ignores setChecked on an action that is not checkable.
  lAction.setCheckable(true);
  QSignalSpy lTriggered(&lAction, &QAction::triggered);
  TTouchImageButton lButton;
  lButton.resize(80, 80);
  lButton.show();
  // The spy starts after show() and before SetAction, so the single signal counted below belongs
  // to disabling the action; neither showing the button, attaching the action nor checking it adds
  // one.
  QSignalSpy lVisibility(&lButton, &TTouchImageButton::ChangeVisibility);
  lButton.SetAction(&lAction);
  EXPECT_EQ(lButton.Caption(), QStringLiteral("Show drives"));
  EXPECT_EQ(AccessibleName(&lButton), QStringLiteral("Show drives"));
  lAction.setChecked(true);
  EXPECT_TRUE(lButton.Checked());
  // A disabled action hides the picture and caption but not the widget itself, so a layout would
  // not close the gap.
  lAction.setEnabled(false);
  EXPECT_FALSE(lButton.PartsVisible());
  EXPECT_FALSE(lButton.isHidden()) << "the button keeps its place";
  EXPECT_EQ(lVisibility.count(), 1);
  EXPECT_TRUE(lButton.CaptionFitsButton()) << "hidden parts always fit";
  lAction.setEnabled(true);
  EXPECT_TRUE(lButton.PartsVisible());
  // The action has to be enabled again by now, since a disabled one does not trigger. The click
  // and the Return key each count once; setChecked and setEnabled above emit no triggered signal.
  QTest::mouseClick(&lButton, Qt::LeftButton, Qt::NoModifier, QPoint(40, 70));
  QTest::keyClick(&lButton, Qt::Key_Return);
  EXPECT_EQ(lTriggered.count(), 2);
}

TEST(LinkLabel, AFreshLabelShowsThePlaceholderLink)
{
  TQivLinkLabel lLabel;
  EXPECT_EQ(lLabel.text(), QStringLiteral("<a>QivLinkLabel</a>"));
  EXPECT_EQ(lLabel.textFormat(), Qt::RichText);
  EXPECT_TRUE(lLabel.textInteractionFlags() & Qt::LinksAccessibleByKeyboard);
  // The name is the bare text of the link, without the markup that text() returns.
  EXPECT_EQ(AccessibleName(&lLabel), QStringLiteral("QivLinkLabel"));
}

} // namespace
