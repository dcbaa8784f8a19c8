// The drawing routines of reports and lists: colour squares, size bars and the report
// header block against small golden images; the measures the report layout relies on
// (header and footer heights, bar margins, text alignment in bars); file names shortened to
// a width; gradients; the list of colour squares; the PNG transforms.
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "reports/drawn/Qiv.GraphicsUtils.Images.h"
#include "tests/reports/drawn/ReportTestSupport.h"

#include <QFont>
#include <QPainter>
#include <gtest/gtest.h>

using namespace ReportTest;

namespace {

// QImage's constructor leaves the pixels uninitialised, so the fill is needed: InkColumns and the
// checks for untouched pixels count on a white ground.
QImage WhiteImage(int pWidth, int pHeight)
{
  QImage lImage(pWidth, pHeight, QImage::Format_ARGB32);
  lImage.fill(Qt::white);
  return lImage;
}

// The result keeps the alpha, so a comparison with an opaque QColor also fails on a pixel that is
// not fully opaque.
QColor Pixel(const QImage& pImage, int x, int y)
{
  return QColor::fromRgba(pImage.pixel(x, y));
}

// The first and last columns holding a pixel darker than mid-grey; -1 when none does.
std::pair<int, int> InkColumns(const QImage& pImage)
{
  // Columns are scanned from left to right, so the first hit fixes the left edge and each later
  // hit moves the right one. The limit of 100 leaves out frames of grey 176, the 224 shade and the
  // pale bar colours used here, so in a bar only the text counts as ink.
  int lFirst = -1;
  int lLast = -1;
  for (int x = 0; x < pImage.width(); ++x)
    for (int y = 0; y < pImage.height(); ++y)
      if (qGray(pImage.pixel(x, y)) < 100) {
        if (lFirst < 0)
          lFirst = x;
        lLast = x;
        // One dark pixel settles a column.
        break;
      }
  return {lFirst, lLast};
}

// Draws a bar over the whole image. TColor keeps blue in its high byte, so the start colour
// 0xFFC0C0 reads back as red 0xC0, green 0xC0, blue 0xFF. Passing clNone as pFrame leaves the
// frame out, which the text tests use to have nothing dark but the text.
QImage PercentBar(int pWidth, int pHeight, double pFraction, const QString& pText, TColor pFrame = 0xB0B0B0)
{
  QImage lImage = WhiteImage(pWidth, pHeight);
  QPainter lPainter(&lImage);
  // The unfilled part of the bar is a shade of this brush; white comes out as (224, 224, 224).
  lPainter.setBrush(Qt::white);
  QFont lFont(QStringLiteral("Arial"));
  SetFontHeight(lFont, 13);
  lPainter.setFont(lFont);
  DrawColoredPercentBar(lPainter, QRect(0, 0, pWidth, pHeight), pFraction, 0xFFC0C0, 0xFF7070, pText, pFrame);
  return lImage;
}

// Fills each block that takes up height, so that every gap between blocks shows up in the expected
// bottom. The export time has a text too, yet the expected sum holds no term for it.
TExportHeaderStrings FullHeader()
{
  TExportHeaderStrings lHeader;
  lHeader.TitleLine = QStringLiteral("Disk Report");
  lHeader.VersionInfo = QStringLiteral("V 9.2");
  lHeader.ExportTimeInfo = QStringLiteral("not drawn");
  lHeader.HeaderLine = QStringLiteral("/srv/data");
  lHeader.DriveInformation = QStringLiteral("Drive: /srv");
  lHeader.FolderInformation = QStringLiteral("This Folder:  Size: 1 GB");
  return lHeader;
}

} // namespace

TEST(ReportDrawing, ColorSquareHasShadowColourAndOutline)
{
  QImage lImage = WhiteImage(16, 16);
  {
    // The inner scope ends the painter before the image is compared and read.
    QPainter lPainter(&lImage);
    // Size 16 with a shadow offset of 2 leaves 14 pixels for the square: it covers 0 to 13, and
    // the shadow covers 2 to 15 on both axes.
    DrawColorSquare(lPainter, 0x0000FF, 0, 0, 16, 2); // red
  }
  QString lWhy;
  EXPECT_TRUE(MatchesGolden(lImage, QStringLiteral("color-square-16.png"), lWhy)) << lWhy.toStdString();
  EXPECT_EQ(Pixel(lImage, 0, 0), QColor(Qt::black));
  EXPECT_EQ(Pixel(lImage, 13, 13), QColor(Qt::black)); // the outline's far corner
  EXPECT_EQ(Pixel(lImage, 6, 6), QColor(255, 0, 0));
  EXPECT_EQ(Pixel(lImage, 15, 15), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(Pixel(lImage, 14, 2), QColor(0xC0, 0xC0, 0xC0)); // the shadow starts 2 down
  // The shadow is shifted, not a border: the top right and bottom left corners stay untouched.
  EXPECT_EQ(Pixel(lImage, 15, 1), QColor(Qt::white));
  EXPECT_EQ(Pixel(lImage, 1, 15), QColor(Qt::white));
}

TEST(ReportDrawing, PercentBarMatchesGolden)
{
  const QImage lImage = PercentBar(120, 20, 0.4, QStringLiteral("40 %"));
  QString lWhy;
  EXPECT_TRUE(MatchesGolden(lImage, QStringLiteral("percent-bar-40.png"), lWhy)) << lWhy.toStdString();
  // Margin 1, the frame, then the bar: the gradient begins in the start colour, the part
  // beyond 40 % shows the background shade of white (224, 224, 224).
  EXPECT_EQ(Pixel(lImage, 0, 0), QColor(Qt::white));
  EXPECT_EQ(Pixel(lImage, 1, 1), QColor(0xB0, 0xB0, 0xB0));
  // Column 2 is the first one inside the margin (column 0) and the frame (column 1).
  EXPECT_EQ(Pixel(lImage, 2, 10), QColor(0xC0, 0xC0, 0xFF));
  EXPECT_EQ(Pixel(lImage, 110, 10), QColor(224, 224, 224));
}

struct TBarMargin
{
  int Height;
  int Margin;
};

class TPercentBarMargin : public ::testing::TestWithParam<TBarMargin>
{
};

// Margin and frame are equally thick. For height 40 the margin is 2: row 1 is white, rows 2 and 3
// are frame, row 4 belongs to the bar.
TEST_P(TPercentBarMargin, IsATwentiethOfTheHeightAtLeastOne)
{
  const TBarMargin lCase = GetParam();
  const QImage lImage = PercentBar(60, lCase.Height, 0.5, QString());
  const int b = lCase.Margin;
  EXPECT_EQ(Pixel(lImage, 30, b - 1), QColor(Qt::white)) << "outside the margin";
  EXPECT_EQ(Pixel(lImage, 30, b), QColor(0xB0, 0xB0, 0xB0)) << "the frame";
  EXPECT_EQ(Pixel(lImage, 30, 2 * b - 1), QColor(0xB0, 0xB0, 0xB0)) << "the frame's inner edge";
  // Column 30 lies right at the 50 % edge, where either the gradient or the background may show,
  // so the check only rules out the frame colour.
  EXPECT_NE(Pixel(lImage, 30, 2 * b), QColor(0xB0, 0xB0, 0xB0)) << "the bar";
}

// 19 / 20 would give 0 and is raised to 1; 20 is the first height that reaches 1 by itself.
INSTANTIATE_TEST_SUITE_P(Heights, TPercentBarMargin,
                         ::testing::Values(TBarMargin{19, 1}, TBarMargin{20, 1}, TBarMargin{40, 2}, TBarMargin{60, 3}));

TEST(ReportDrawing, PercentBarOfNothingStaysInTheBackgroundShade)
{
  // Without a frame the shade reaches from column 1 to column 58, with just the one-pixel margin
  // left on each side.
  const QImage lImage = PercentBar(60, 20, 0.0, QString(), clNone);
  for (int x = 1; x < 59; ++x)
    EXPECT_EQ(Pixel(lImage, x, 10), QColor(224, 224, 224)) << x;
}

TEST(ReportDrawing, PercentBarCentresShortTextsAndTextsWithPercent)
{
  // The mean of the first and last ink column is the text's centre, expected at 300 / 2 = 150. The
  // tolerance covers the blank space glyphs have at their sides.
  const auto [lShortFirst, lShortLast] = InkColumns(PercentBar(300, 20, 0, QStringLiteral("12.3 GB"), clNone));
  const auto [lPercentFirst, lPercentLast] =
      InkColumns(PercentBar(300, 20, 0, QStringLiteral("percent of a long text 45 %"), clNone));
  const auto [lLongFirst, lLongLast] = InkColumns(PercentBar(300, 20, 0, QStringLiteral("1,234,567 Bytes"), clNone));
  ASSERT_GE(lShortFirst, 0);
  // Without ink the first column is -1, which would pass the check for a left-aligned text below,
  // so a missing text has to stop the test here.
  ASSERT_GE(lLongFirst, 0);
  ASSERT_GE(lPercentFirst, 0);
  EXPECT_NEAR((lShortFirst + lShortLast) / 2.0, 150, 4);
  EXPECT_NEAR((lPercentFirst + lPercentLast) / 2.0, 150, 4);
  EXPECT_LE(lLongFirst, 5);
}

TEST(ReportDrawing, HeaderBlockMatchesGolden)
{
  // The expected bottom adds up to 350, so the block fits into the 360 rows.
  QImage lImage = WhiteImage(500, 360);
  int lBottom = 0;
  {
    QPainter lPainter(&lImage);
    lPainter.scale(1, -1); // the report's upward axis, 1 pixel per unit
    lPainter.setPen(Qt::black);
    lPainter.setFont(QFont(QStringLiteral("Arial")));
    // The TRect holds four margins in the order left, top, right, bottom, not a rectangle. The
    // returned bottom is a positive distance from the page's top, although the axis is flipped.
    lBottom = DrawExportHeader(lPainter, QPoint(500, 360), TRect::Create(10, 10, 10, 10), FullHeader(), 32);
  }
  QString lWhy;
  EXPECT_TRUE(MatchesGolden(lImage, QStringLiteral("header-block.png"), lWhy)) << lWhy.toStdString();
  // 10 + 58, gap 2 + 24, gap 36 + 36, gap 24 + 36, gap 24 + 36, then 64.
  EXPECT_EQ(lBottom, 10 + 58 + 2 + 24 + 36 + 36 + 24 + 36 + 24 + 36 + 64);
  // The title is centred; the drive line starts at the left margin.
  const auto [lFirst, lLast] = InkColumns(lImage.copy(0, 10, 500, 50));
  EXPECT_NEAR((lFirst + lLast) / 2.0, 250, 6);
  // The strip starts at row 190, the sum of everything above the drive line, and takes 30 of that
  // line's 36 rows.
  const auto [lDriveFirst, lDriveLast] = InkColumns(lImage.copy(0, 10 + 58 + 2 + 24 + 36 + 36 + 24, 500, 30));
  EXPECT_NEAR(lDriveFirst, 10, 4);
}

// One combination of header blocks and the bottom it must give; Name becomes the test's suffix.
struct THeaderCase
{
  const char* Name;
  bool Title;
  bool Version;
  bool Header;
  int Bottom;
};

class THeaderHeight : public ::testing::TestWithParam<THeaderCase>
{
};

// A gap is added only when something was drawn above. With title and header line the bottom is 100
// + 58 + 36 + 72 + 64 = 330; with the header line alone the 36 gap is gone and it is 236. The
// closing 64 is added even when nothing is drawn.
TEST_P(THeaderHeight, CountsGapsOnlyBetweenBlocksDrawn)
{
  const THeaderCase lCase = GetParam();
  TExportHeaderStrings lHeader;
  if (lCase.Title)
    lHeader.TitleLine = QStringLiteral("Title");
  if (lCase.Version)
    lHeader.VersionInfo = QStringLiteral("V 9.2");
  if (lCase.Header)
    lHeader.HeaderLine = QStringLiteral("first\r\n\r\nsecond"); // the empty line is dropped
  QImage lImage = WhiteImage(400, 400);
  QPainter lPainter(&lImage);
  lPainter.scale(1, -1);
  EXPECT_EQ(DrawExportHeader(lPainter, QPoint(400, 400), TRect::Create(10, 100, 10, 10), lHeader, 32), lCase.Bottom);
}

INSTANTIATE_TEST_SUITE_P(Blocks, THeaderHeight,
                         ::testing::Values(THeaderCase{"TitleOnly", true, false, false, 100 + 58 + 64},
                                           THeaderCase{"NoVersion", true, false, true, 100 + 58 + 36 + 2 * 36 + 64},
                                           THeaderCase{"HeaderFirst", false, false, true, 100 + 2 * 36 + 64},
                                           THeaderCase{"Nothing", false, false, false, 100 + 64}),
                         [](const auto& pInfo) { return std::string(pInfo.param.Name); });

TEST(ReportDrawing, FooterPutsThePageNumberAtTheRightMargin)
{
  int lLineHeight = 0;
  // Draws one footer on a fresh page. The image is the result, the bottom comes back through
  // pBottom and the line height through the capture.
  auto lFooter = [&lLineHeight](int pPage, int& pBottom) {
    QImage lImage = WhiteImage(600, 100);
    QPainter lPainter(&lImage);
    lPainter.scale(1, -1);
    lPainter.setPen(Qt::black);
    QFont lFont(QStringLiteral("Arial"));
    SetFontHeight(lFont, 32);
    lPainter.setFont(lFont);
    // Measured after setFont, because the height depends on the painter's current font.
    lLineHeight = TextHeight(lPainter, QStringLiteral("Gg"));
    pBottom = DrawPageFooter(lPainter, QPoint(600, 100),
                             QStringLiteral("/srv/data  a footer text that is long enough "
                                            "to reach the page number on the right side"),
                             TRect::Create(20, 10, 30, 50), pPage);
    // The painter is still in scope at the return, so it is ended first to let go of the image.
    lPainter.end();
    return lImage;
  };
  int lBottom = 0;
  const QImage lNumbered = lFooter(3, lBottom);
  EXPECT_EQ(lBottom, 100 - 50 + lLineHeight) << "the footer line's y plus the height of \"Gg\"";
  EXPECT_NEAR(lLineHeight, 32, 1) << "a font of height 32 is 32 high";
  const auto [lFirst, lLast] = InkColumns(lNumbered);
  EXPECT_NEAR(lFirst, 20, 3);
  // The rightmost ink is the page number, ending at the right margin: 600 - 30 = 570.
  EXPECT_NEAR(lLast, 600 - 30, 3);
  // Without a number the text gets the whole width and is cut at the right margin.
  const QImage lPlain = lFooter(-1, lBottom);
  EXPECT_LE(InkColumns(lPlain).second, 600 - 30);
  EXPECT_NE(lPlain, lNumbered);
}

TEST(ReportDrawing, ColumnTextOfNegativeWidthDrawsNothing)
{
  QImage lImage = WhiteImage(200, 40);
  QPainter lPainter(&lImage);
  lPainter.setPen(Qt::black);
  DrawColumnText(lPainter, 5, 5, QStringLiteral("Text"), -1, taLeftJustify);
  lPainter.end();
  // A first column of -1 means that no ink was found at all.
  EXPECT_EQ(InkColumns(lImage).first, -1);
}

TEST(ReportDrawing, ColumnTextShowsAmpersands)
{
  auto lInk = [](const QString& pText) {
    QImage lImage = WhiteImage(300, 40);
    QPainter lPainter(&lImage);
    lPainter.setPen(Qt::black);
    QFont lFont(QStringLiteral("Arial"));
    SetFontHeight(lFont, 20);
    lPainter.setFont(lFont);
    DrawColumnText(lPainter, 5, 5, pText, 290, taLeftJustify);
    lPainter.end();
    const auto [lFirst, lLast] = InkColumns(lImage);
    return lLast - lFirst;
  };
  // An ampersand taken as a mnemonic prefix would vanish and leave "A&B" as wide as "AB"; the 5
  // pixels demand a real glyph between the letters.
  EXPECT_GT(lInk(QStringLiteral("A&B")), lInk(QStringLiteral("AB")) + 5);
}

// A file name and the number of characters that must remain after the dots.
struct TShortenCase
{
  const char* Name;
  int Tail;
};

class TShortenFileName : public ::testing::TestWithParam<TShortenCase>
{
};

// The tail is the extension with its dot, held between 3 and 6 characters: ".docx" keeps 5, ".c"
// is raised to 3 ("m.c"), ".torrent" is cut to 6 ("orrent"), and a name without extension keeps
// its last 3.
TEST_P(TShortenFileName, KeepsATailOfTheExtensionsLength)
{
  const TShortenCase lCase = GetParam();
  QImage lImage = WhiteImage(10, 10);
  QPainter lPainter(&lImage);
  QFont lFont(QStringLiteral("Arial"));
  SetFontHeight(lFont, 16);
  lPainter.setFont(lFont);
  const QString lName = QString::fromUtf8(lCase.Name);
  const QString lShort = ShortenFileNameToWidth(lName, 120, &lPainter);
  // Has to hold before the head is cut out below: indexOf would give -1, and left(-1) returns the
  // whole string.
  ASSERT_TRUE(lShort.contains(QStringLiteral("..."))) << lShort.toStdString();
  EXPECT_TRUE(lShort.endsWith(QStringLiteral("...") + lName.right(lCase.Tail))) << lShort.toStdString();
  EXPECT_TRUE(lName.startsWith(lShort.left(lShort.indexOf(QStringLiteral("...")))));
  EXPECT_LE(TextWidth(lPainter, lShort), 120);
  // Too narrow for anything: the head keeps two characters.
  const QString lTiny = ShortenFileNameToWidth(lName, 5, &lPainter);
  // This shortest form is returned even though it is wider than the 5 pixels asked for, so callers
  // can't rely on the width in very narrow columns.
  EXPECT_EQ(lTiny, lName.left(2) + QStringLiteral("...") + lName.right(lCase.Tail));
  // What fits stays.
  EXPECT_EQ(ShortenFileNameToWidth(QStringLiteral("a.docx"), 120, &lPainter), QStringLiteral("a.docx"));
}

INSTANTIATE_TEST_SUITE_P(Extensions, TShortenFileName,
                         ::testing::Values(TShortenCase{"a rather long document name of the report.docx", 5},
                                           TShortenCase{"a rather long source file name of the program.c", 3},
                                           TShortenCase{"a rather long name of a download of a film.torrent", 6},
                                           TShortenCase{"a rather long name without any extension at all", 3}));

TEST(ReportDrawing, GradientRunsThroughTheMiddleColour)
{
  // An odd width gives the gradient an exact middle column, 50.
  QImage lImage = WhiteImage(101, 10);
  {
    QPainter lPainter(&lImage);
    // Start, end, then middle colour: red, blue and green, given with blue in the high byte.
    DrawGradientRect(lPainter, gdHorizontal, QRect(0, 0, 101, 10), 0x0000FF, 0xFF0000, 0x00FF00, nullptr);
  }
  EXPECT_GT(Pixel(lImage, 0, 5).red(), 240);
  EXPECT_GT(Pixel(lImage, 100, 5).blue(), 240);
  EXPECT_GT(Pixel(lImage, 50, 5).green(), 230);
  // Clipped: nothing outside the clip rectangle.
  QImage lClipped = WhiteImage(100, 10);
  {
    QPainter lPainter(&lClipped);
    const QRect lClip(0, 0, 50, 10);
    // Both ends are black and clNone stands for no middle colour, so any pixel inside the clip is
    // plain black.
    DrawGradientRect(lPainter, gdVertical, QRect(0, 0, 100, 10), 0x000000, 0x000000, clNone, &lClip);
  }
  EXPECT_EQ(Pixel(lClipped, 25, 5), QColor(Qt::black));
  EXPECT_EQ(Pixel(lClipped, 75, 5), QColor(Qt::white));
}

TEST(ColorQuadImageList, OneSquarePerColourAndFreshIndexesAfterResizing)
{
  TQivColorQuadImageList lList(16);
  lList.InitializeColors();
  const QList<TColor> lPalette = TModelSettings::Current()->ChartColors;
  ASSERT_FALSE(lPalette.isEmpty());
  EXPECT_EQ(lList.Count(), lPalette.size());
  // The palette's colours take the first indexes in palette order.
  EXPECT_EQ(lList.GetImageIndex(lPalette.at(1)), 1);
  const int lCount = lList.Count();
  const TColor lNew = 0x123456;
  const int lIndex = lList.GetImageIndex(lNew);
  // An unknown colour is appended, so its index is the former count; asking again finds it and
  // adds nothing.
  EXPECT_EQ(lIndex, lCount);
  EXPECT_EQ(lList.GetImageIndex(lNew), lIndex);
  EXPECT_EQ(lList.Count(), lCount + 1);
  EXPECT_EQ(QColor::fromRgba(lList.Image(lIndex).pixel(5, 5)), ToQColor(lNew));
  // Resizing empties the list, so indexes handed out before are no longer valid. The colour that
  // had index 1 now gets 0, as the first one asked for.
  lList.ChangeSize(24);
  EXPECT_EQ(lList.Count(), 0);
  EXPECT_EQ(lList.GetImageIndex(lPalette.at(1)), 0);
  EXPECT_EQ(lList.Image(0).size(), QSize(24, 24));
}

TEST(PngTransforms, PlaceInFrameFitsOrRaises)
{
  QImage lSource(16, 16, QImage::Format_ARGB32);
  lSource.fill(QColor(10, 20, 30, 255));
  // 8 + 16 = 24 fits the frame exactly; an offset of 9 would need 25 and raises, on either axis.
  const QImage lPlaced = PlacePngInFrame(lSource, 8, 0, 24, 24);
  EXPECT_EQ(lPlaced.size(), QSize(24, 24));
  EXPECT_EQ(qAlpha(lPlaced.pixel(7, 0)), 0);
  EXPECT_EQ(lPlaced.pixel(8, 0), lSource.pixel(0, 0));
  EXPECT_EQ(lPlaced.pixel(23, 15), lSource.pixel(15, 15));
  EXPECT_EQ(qAlpha(lPlaced.pixel(23, 16)), 0);
  EXPECT_THROW(PlacePngInFrame(lSource, 9, 0, 24, 24), EInvalidGraphicOperation);
  EXPECT_THROW(PlacePngInFrame(lSource, 0, 9, 24, 24), EInvalidGraphicOperation);
}

TEST(PngTransforms, LuminanceMovesColoursAndKeepsAlpha)
{
  QImage lSource(2, 1, QImage::Format_ARGB32);
  lSource.setPixel(0, 0, qRgba(0, 0, 0, 255));
  lSource.setPixel(1, 0, qRgba(200, 10, 0, 0));
  // The shift is a share of 255 added to each channel: 0.5 gives 128 for black, while red 200
  // would reach 328 and stops at 255.
  const QImage lLighter = ChangePngLuminance(lSource, 0.5);
  EXPECT_EQ(lLighter.pixel(0, 0), qRgba(128, 128, 128, 255));
  EXPECT_EQ(qAlpha(lLighter.pixel(1, 0)), 0);
  // The colour of a fully transparent pixel can be read here because ARGB32 is not premultiplied.
  EXPECT_EQ(qRed(lLighter.pixel(1, 0)), 255);
  const QImage lDarker = ChangePngLuminance(lLighter, -0.1);
  // 0.1 of 255 is 25.5, which takes 128 down to 102.
  EXPECT_EQ(lDarker.pixel(0, 0), qRgba(102, 102, 102, 255));
}

// Judges the arrows by image rows, as a reader sees them: on a flipped axis, a routine that
// ignored the flip would swap up and down.
TEST(ReportDrawing, SortArrowsPointDownAndUpOnAnUpwardCanvas)
{
  // The width of the triangle's ink per image row, top to bottom.
  auto lWidths = [](TScrollDirection pDirection) {
    QImage lImage = WhiteImage(40, 40);
    {
      QPainter lPainter(&lImage);
      lPainter.scale(1, -1);
      lPainter.setPen(Qt::black);
      DrawArrow(lPainter, pDirection, QPoint(10, -10), 20); // the square (10, 10)..(30, 30)
    }
    QList<int> lResult;
    // Rows 10 to 29 are the square's own, so the first and last entries are the triangle's base
    // and tip.
    for (int y = 10; y < 30; ++y) {
      int lInk = 0;
      for (int x = 0; x < 40; ++x)
        lInk += qGray(lImage.pixel(x, y)) < 128 ? 1 : 0;
      lResult.append(lInk);
    }
    return lResult;
  };
  const QList<int> lDown = lWidths(sdDown);
  const QList<int> lUp = lWidths(sdUp);
  EXPECT_GT(lDown.first(), 15);
  EXPECT_LT(lDown.last(), 5);
  EXPECT_LT(lUp.first(), 5);
  EXPECT_GT(lUp.last(), 15);
}
