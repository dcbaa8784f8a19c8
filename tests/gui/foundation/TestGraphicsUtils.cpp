// The drawing helpers of the windows: system colours answered from the palette, tooltip
// padding, near colours snapped, the selection look of list rows, the title-bar colour.
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/system/Qiv.RegUtils.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

constexpr TColor cSystemWindow = 0xFF000005;
constexpr TColor cSystemHighlight = 0xFF00000D;
constexpr TColor cSystemButtonFace = 0xFF00000F;

// The application's look and system colours as they were before a test changed them.
class TAppearanceGuard
{
public:
  TAppearanceGuard()
      : fPalette(QApplication::palette())
      , fStyle(QApplication::style()->name())
      , fResolver(SetSystemColorResolver(nullptr))
  {
    SetSystemColorResolver(fResolver);
  }
  ~TAppearanceGuard()
  {
    QApplication::setStyle(fStyle);
    QApplication::setPalette(fPalette);
    SetSystemColorResolver(fResolver);
  }

private:
  QPalette fPalette;
  QString fStyle;
  TSystemColorResolver fResolver;
};

TEST(UIGraphicsUtils, TheChosenSchemeAnswersTheSystemColours)
{
  TAppearanceGuard lGuard;
  for (const TColorScheme lScheme : {TColorScheme::Dark, TColorScheme::Light}) {
    TUIAppearance::Apply(*qApp, lScheme);
    const QPalette lPalette = TUIAppearance::Palette(lScheme);
    SCOPED_TRACE(lScheme == TColorScheme::Dark ? "dark" : "light");
    EXPECT_EQ(ColorToRGB(cSystemWindow), FromQColor(lPalette.color(QPalette::Base)));
    EXPECT_EQ(ColorToRGB(cSystemHighlight), FromQColor(lPalette.color(QPalette::Highlight)));
    EXPECT_EQ(ColorToRGB(cSystemButtonFace), FromQColor(lPalette.color(QPalette::Button)));
    EXPECT_EQ(TColorHelper::IsDark(cSystemWindow), lScheme == TColorScheme::Dark);
    // The border colours stand out from the window colour in both schemes.
    for (const TColor lBorder : {0xFF00000Au, 0xFF00000Bu})
      EXPECT_NE(ColorToRGB(lBorder), ColorToRGB(cSystemWindow)) << std::hex << lBorder;
  }
}

// An unchecked check box or radio button shows its frame in both schemes: along the
// indicator's middle row, from its left edge to its centre, some pixel stands out from
// the fill at its centre.
TEST(UIGraphicsUtils, UncheckedIndicatorsShowTheirFrameInBothSchemes)
{
  TAppearanceGuard lGuard;
  for (const TColorScheme lScheme : {TColorScheme::Dark, TColorScheme::Light}) {
    TUIAppearance::Apply(*qApp, lScheme);
    SCOPED_TRACE(lScheme == TColorScheme::Dark ? "dark" : "light");
    QCheckBox lCheckBox(QStringLiteral("Older than"));
    QRadioButton lRadio(QStringLiteral("Today"));
    const struct
    {
      QAbstractButton* Button;
      QStyle::SubElement Indicator;
    } lCases[] = {{&lCheckBox, QStyle::SE_CheckBoxIndicator}, {&lRadio, QStyle::SE_RadioButtonIndicator}};
    for (const auto& lCase : lCases) {
      SCOPED_TRACE(lCase.Button->text().toStdString());
      lCase.Button->resize(lCase.Button->sizeHint());
      const QImage lImage = lCase.Button->grab().toImage();
      QStyleOptionButton lOption;
      lOption.initFrom(lCase.Button);
      const QRect lBox = lCase.Button->style()->subElementRect(lCase.Indicator, &lOption, lCase.Button);
      const int lRow = lBox.center().y();
      const int lFill = lImage.pixelColor(lBox.center()).lightness();
      int lContrast = 0;
      for (int x = lBox.left(); x < lBox.center().x(); ++x)
        lContrast = std::max(lContrast, std::abs(lImage.pixelColor(x, lRow).lightness() - lFill));
      EXPECT_GE(lContrast, 30);
    }
  }
}

TEST(UIGraphicsUtils, PaddingCountsBlankWidthsRoundedToEven)
{
  const QFontMetrics lMetrics(QApplication::font());
  const int lBlank = lMetrics.horizontalAdvance(QLatin1Char(' '));
  const QString lText = QStringLiteral("Size :");
  const int lTextWidth = lMetrics.horizontalAdvance(lText);
  ASSERT_GT(lBlank, 1);
  // Widths of a whole number of blanks and of a half more: a half below a blank's middle
  // rounds down to the even count (2.5 to 2), one at or past it up (3.5 to 4).
  struct TCase
  {
    int Extra;
    int Expected;
  };
  const TCase cCases[] = {
      {3 * lBlank, 3},  {0, 0}, {-2 * lBlank, 0}, {2 * lBlank + lBlank / 2, 2}, {3 * lBlank + (lBlank + 1) / 2, 4},
      {30 * lBlank, 30}};
  for (const TCase& lCase : cCases)
    EXPECT_EQ(PadTextToWidth(lText, lTextWidth + lCase.Extra, lMetrics),
              lText + QString(lCase.Expected, QLatin1Char(' ')))
        << lCase.Extra;
  // The columns of the tooltip font: 30 blanks after a text of no width.
  EXPECT_EQ(PadTextToColumns(QString(), 30), QString(30, QLatin1Char(' ')));
}

TEST(UIGraphicsUtils, NearColoursBecomeTheColourWithinTheTolerance)
{
  struct TCase
  {
    QColor Pixel;
    bool Replaced;
  };
  const TCase cCases[] = {
      {QColor(18, 0, 0), true},    {QColor(19, 0, 0), false}, {QColor(0, 18, 18), true},
      {QColor(18, 18, 19), false}, {QColor(0, 0, 0), true},
  };
  for (const TCase& lCase : cCases) {
    QImage lImage(4, 3, QImage::Format_ARGB32);
    lImage.fill(lCase.Pixel);
    // Both edges of the rectangle count; the part past the image is skipped.
    ReplaceNearColor(lImage, QRect(QPoint(1, 0), QPoint(6, 2)), 0x000000, 19);
    const QColor lExpected = lCase.Replaced ? QColor(0, 0, 0) : lCase.Pixel;
    EXPECT_EQ(lImage.pixelColor(1, 0), lExpected) << lCase.Pixel.name().toStdString();
    EXPECT_EQ(lImage.pixelColor(3, 2), lExpected) << lCase.Pixel.name().toStdString();
    EXPECT_EQ(lImage.pixelColor(0, 1), lCase.Pixel) << "left of the rectangle";
  }
}

TEST(UIGraphicsUtils, ARowSelectionKeepsTheFrameOnlyOnItsKeptSides)
{
  const QPalette lPalette = TUIAppearance::Palette(TColorScheme::Light);
  const QColor lFrame = lPalette.color(QPalette::Highlight);
  struct TCase
  {
    uint8_t KeptSides;
    bool Left, Top, Right, Bottom;
  };
  const TCase cCases[] = {
      {ksLeft | ksTop | ksRight | ksBottom, true, true, true, true},
      {ksLeft | ksRight, true, false, true, false},
      {ksTop, false, true, false, false},
      {0, false, false, false, false},
  };
  for (const TCase& lCase : cCases) {
    QImage lImage(60, 30, QImage::Format_ARGB32);
    lImage.fill(lPalette.color(QPalette::Base));
    {
      QPainter lPainter(&lImage);
      DrawExplorerItemBackground(lPainter, QRect(10, 5, 40, 20), tlListItemSelected, lCase.KeptSides, lPalette);
    }
    SCOPED_TRACE(int(lCase.KeptSides));
    const QColor lFill = lImage.pixelColor(30, 15);
    EXPECT_NE(lFill, lFrame);
    EXPECT_NE(lFill, lPalette.color(QPalette::Base));
    EXPECT_EQ(lImage.pixelColor(10, 15), lCase.Left ? lFrame : lFill);
    EXPECT_EQ(lImage.pixelColor(30, 5), lCase.Top ? lFrame : lFill);
    EXPECT_EQ(lImage.pixelColor(49, 15), lCase.Right ? lFrame : lFill);
    EXPECT_EQ(lImage.pixelColor(30, 24), lCase.Bottom ? lFrame : lFill);
    // Nothing outside the rectangle.
    EXPECT_EQ(lImage.pixelColor(9, 15), lPalette.color(QPalette::Base));
    EXPECT_EQ(lImage.pixelColor(30, 4), lPalette.color(QPalette::Base));
  }
}

TEST(UIGraphicsUtils, TheTitleBarColourIsTheAccentOfTheActiveWindowOnly)
{
  QTemporaryDir lRegistry;
  ASSERT_TRUE(lRegistry.isValid());
  const QByteArray lPrevious = qgetenv("KORVALIN_REGISTRY_ROOT");
  qputenv("KORVALIN_REGISTRY_ROOT", lRegistry.path().toLocal8Bit());
  QWidget lForm;
  lForm.show();
  QApplication::setActiveWindow(&lForm);
  QWidget lOther;
  struct TCase
  {
    bool Prevalence;
    const QWidget* Form;
    int64_t Expected;
  };
  const TCase cCases[] = {{false, &lForm, -1}, {true, &lForm, 0xFF112233}, {true, &lOther, -1}, {true, nullptr, -1}};
  TRegUtils::SetKeyValue(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\DWM\\AccentColor"), 0x7F332211);
  for (const TCase& lCase : cCases) {
    TRegUtils::SetKeyBool(QStringLiteral("SOFTWARE\\Microsoft\\Windows\\DWM\\ColorPrevalence"), lCase.Prevalence);
    EXPECT_EQ(IsDwmColorPrevalenceEnabled(), lCase.Prevalence);
    EXPECT_EQ(GetActiveTitleBarColor(lCase.Form), lCase.Expected) << lCase.Prevalence;
  }
  if (lPrevious.isNull())
    qunsetenv("KORVALIN_REGISTRY_ROOT");
  else
    qputenv("KORVALIN_REGISTRY_ROOT", lPrevious);
}

} // namespace
