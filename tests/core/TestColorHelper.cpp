#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.GraphicsUtils.ExportHeader.h"

#include <array>
#include <gtest/gtest.h>

namespace {

constexpr TColor cWindow = 0xFF000005;    // the window background, a system colour
constexpr TColor cHighlight = 0xFF00000D; // the selection highlight, a system colour

constexpr TColor Rgb(uint32_t pRed, uint32_t pGreen, uint32_t pBlue)
{
  return pRed | (pGreen << 8) | (pBlue << 16);
}

// A visual style whose window colour is a dark blue-grey and whose other colours are red.
TColor DarkStyleColor(uint8_t pIndex)
{
  return pIndex == 5 ? Rgb(0x20, 0x28, 0x30) : Rgb(0xFF, 0, 0);
}

// Installs a resolver of system colours for one test and puts the previous one back.
class TSystemColorsGuard
{
public:
  explicit TSystemColorsGuard(TSystemColorResolver pResolver)
      : fPrevious(SetSystemColorResolver(pResolver))
  {
  }
  ~TSystemColorsGuard() { SetSystemColorResolver(fPrevious); }

private:
  TSystemColorResolver fPrevious;
};

TEST(ColorHelper, PerceivedBrightnessDecidesWhatIsDark)
{
  struct TCase
  {
    TColor Color;
    uint32_t Luminance;
    bool Dark;
  };
  const TCase lCases[] = {
      {Rgb(255, 255, 255), 255, false},                              // white
      {Rgb(192, 192, 192), 192, false},                              // silver
      {Rgb(161, 161, 161), 161, false},                              // the darkest light grey
      {Rgb(0, 255, 0), 195, false},                                  // pure green: Sqrt(0.587) x 255 = 195.4
      {Rgb(160, 160, 160), 160, true},                               // the lightest dark grey
      {Rgb(128, 128, 128), 128, true},  {Rgb(255, 0, 0), 139, true}, // pure red: Sqrt(0.299) x 255 = 139.4
      {Rgb(0, 0, 255), 86, true},                                    // pure blue: Sqrt(0.114) x 255 = 86.1
      {Rgb(0, 0, 0), 0, true},
  };
  for (const TCase& lCase : lCases) {
    EXPECT_EQ(TColorHelper::Luminance(lCase.Color), lCase.Luminance) << std::hex << lCase.Color;
    EXPECT_EQ(TColorHelper::IsDark(lCase.Color), lCase.Dark) << std::hex << lCase.Color;
    EXPECT_EQ(TColorHelper::ToGray(lCase.Color), Rgb(lCase.Luminance, lCase.Luminance, lCase.Luminance))
        << std::hex << lCase.Color;
  }
}

// Text on a filled background: black or white by the larger contrast ratio. Saturated greens
// and yellows, which IsDark counts dark, take black, and so does pure red (5.3:1 against
// white's 4.0:1); pure blue, a slightly deeper red and deep colours take white.
TEST(ColorHelper, ReadableTextTakesTheColourOfTheLargerContrast)
{
  constexpr TColor cBlack = 0x000000, cWhite = 0xFFFFFF;
  const struct
  {
    TColor Background;
    TColor Text;
  } lCases[] = {
      {Rgb(255, 255, 255), cBlack}, {Rgb(0, 0, 0), cWhite},       {Rgb(0, 191, 83), cBlack}, {Rgb(0, 232, 0), cBlack},
      {Rgb(232, 180, 23), cBlack},  {Rgb(255, 255, 0), cBlack},   {Rgb(255, 0, 0), cBlack},  {Rgb(0, 0, 255), cWhite},
      {Rgb(234, 0, 0), cWhite},     {Rgb(128, 128, 128), cBlack}, {Rgb(90, 90, 90), cWhite}, {Rgb(0, 100, 0), cWhite},
  };
  for (const auto& lCase : lCases)
    EXPECT_EQ(TColorHelper::ReadableTextColor(lCase.Background), lCase.Text) << std::hex << lCase.Background;
  // a system colour is resolved first: the default window colour is white
  EXPECT_EQ(TColorHelper::ReadableTextColor(0xFF000005), cBlack);
}

// WCAG's contrast ratio of relative luminances: 21 for black on white, 1 for a colour on
// itself, the same either way round; #767676 is the lightest grey that reaches 4.5:1 on
// white.
TEST(ColorHelper, ContrastRatioIsThatOfTheRelativeLuminances)
{
  const struct
  {
    TColor First;
    TColor Second;
    double Ratio;
  } lCases[] = {
      {Rgb(0, 0, 0), Rgb(255, 255, 255), 21.0},
      {Rgb(90, 90, 90), Rgb(90, 90, 90), 1.0},
      {Rgb(0x76, 0x76, 0x76), Rgb(255, 255, 255), 4.54},
      {Rgb(0x77, 0x77, 0x77), Rgb(255, 255, 255), 4.48},
      {Rgb(0, 0, 255), Rgb(0, 0, 0), 2.44},
      {Rgb(0xee, 0xee, 0xee), Rgb(0x2a, 0x2a, 0x2a), 12.37},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(testing::Message() << std::hex << lCase.First << " on " << lCase.Second);
    EXPECT_NEAR(TColorHelper::ContrastRatio(lCase.First, lCase.Second), lCase.Ratio, 0.01);
    EXPECT_DOUBLE_EQ(TColorHelper::ContrastRatio(lCase.Second, lCase.First),
                     TColorHelper::ContrastRatio(lCase.First, lCase.Second));
  }
  // a system colour is resolved first: the default window colour is white
  EXPECT_NEAR(TColorHelper::ContrastRatio(0xFF000005, Rgb(0, 0, 0)), 21.0, 0.01);
}

// Text wanted in a colour on a background: the colour itself where it reads (4.5:1), else
// its hue lightened on a dark background or darkened on a light one just enough, else the
// fallback where that reads, else black or white.
TEST(ColorHelper, ReadableTextKeepsTheWantedHueWhereItCan)
{
  constexpr TColor cBlack = 0x000000, cWhite = 0xFFFFFF;
  enum TOutcome { Kept, SameHue, Fallback, End };
  const struct
  {
    const char* Name;
    TColor Background;
    TColor Wanted;
    TColor Fallback;
    TOutcome Outcome;
    TColor Expected; // for Fallback and End
  } lCases[] = {
      {"green on white reads", Rgb(255, 255, 255), Rgb(0, 128, 0), cBlack, Kept, 0},
      {"light text on the dark list reads", Rgb(0x2a, 0x2a, 0x2a), Rgb(0xee, 0xee, 0xee), cWhite, Kept, 0},
      {"blue on the dark list is lightened", Rgb(0x2a, 0x2a, 0x2a), Rgb(0x20, 0x20, 0xff), cWhite, SameHue, 0},
      {"dark text on a dark group row is lightened", Rgb(0x4c, 0x5d, 0x69), Rgb(0, 0, 0), cWhite, SameHue, 0},
      {"yellow on white is darkened", Rgb(255, 255, 255), Rgb(255, 255, 0), cBlack, SameHue, 0},
      {"white on the light group row is darkened", Rgb(0xab, 0xc2, 0xd1), Rgb(255, 255, 255), cBlack, SameHue, 0},
      {"on mid grey no mix reads: the fallback", Rgb(0x77, 0x77, 0x77), cWhite, cBlack, Fallback, cBlack},
      {"nor the fallback: black", Rgb(0x77, 0x77, 0x77), cWhite, Rgb(10, 10, 10), End, cBlack},
  };
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const TColor lText = TColorHelper::ReadableTextColor(lCase.Background, lCase.Wanted, lCase.Fallback);
    EXPECT_GE(TColorHelper::ContrastRatio(lText, lCase.Background), TColorHelper::cMinTextContrast)
        << std::hex << lText;
    switch (lCase.Outcome) {
    case Kept: EXPECT_EQ(lText, lCase.Wanted); break;
    case SameHue: {
      // Mixed toward black or white: each channel moved the same share of its way, so the
      // order of the channels stays, and no further than needed (not the end itself).
      uint8_t lR, lG, lB, lWantedR, lWantedG, lWantedB;
      TColorHelper::GetRgbValues(lText, lR, lG, lB);
      TColorHelper::GetRgbValues(lCase.Wanted, lWantedR, lWantedG, lWantedB);
      EXPECT_NE(lText, lCase.Wanted);
      EXPECT_NE(lText, TColorHelper::ReadableTextColor(lCase.Background));
      EXPECT_EQ(lR < lB, lWantedR < lWantedB) << std::hex << lText;
      EXPECT_EQ(lG < lB, lWantedG < lWantedB) << std::hex << lText;
      EXPECT_EQ(lR == lG, lWantedR == lWantedG) << std::hex << lText;
      EXPECT_LT(TColorHelper::ContrastRatio(lText, lCase.Background), 6.0) << std::hex << lText;
      break;
    }
    case Fallback:
    case End: EXPECT_EQ(lText, lCase.Expected); break;
    }
  }
  // system colours are resolved first: the default window text on the default window
  EXPECT_EQ(TColorHelper::ReadableTextColor(0xFF000005, 0xFF000008, cWhite), cBlack);
}

TEST(ColorHelper, WebColorsSwapRedAndBlue)
{
  struct TCase
  {
    uint32_t Hex;
    TColor Expected;
  };
  const TCase lCases[] = {
      {0xFF8000, 0x0080FF},   // orange
      {0x123456, 0x563412},   // every byte lands in its place
      {0xAB123456, 0x563412}, // the top byte is no part of a web colour
      {0x000000, 0x000000},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TColorHelper::ToColor(lCase.Hex), lCase.Expected) << std::hex << lCase.Hex;
}

TEST(ColorHelper, ChannelArithmeticStopsAtTheEndsOfTheRange)
{
  const TColor lBase = Rgb(10, 20, 250);
  EXPECT_EQ(TColorHelper::IncreaseRgbValues(lBase, 300, 0, 3), Rgb(255, 20, 253));
  EXPECT_EQ(TColorHelper::IncreaseRgbValues(lBase, -11, -20, 5), Rgb(0, 0, 255));
  EXPECT_EQ(TColorHelper::IncreaseRgbValues(lBase, INT32_MAX, INT32_MIN, 0), Rgb(255, 0, 250));
  EXPECT_EQ(TColorHelper::DecreaseRgbValues(lBase, 9, 20, 255), Rgb(1, 0, 0));
  EXPECT_EQ(TColorHelper::DecreaseRgbValues(lBase, 0, 21, 1), Rgb(10, 0, 249));
}

TEST(ColorHelper, LuminanceChangesByRoundedStepsOfTheFactor)
{
  struct TCase
  {
    TColor Color;
    double Factor;
    TColor Expected;
  };
  const TCase lCases[] = {
      {Rgb(100, 150, 200), 0.1, Rgb(126, 176, 226)}, // Round(25.5) = 26, half to even
      {Rgb(100, 150, 200), -0.1, Rgb(74, 124, 174)}, // down by 26
      {Rgb(100, 150, 200), 0.3, Rgb(176, 226, 255)}, // Round(76.5) = 76; the top clamps
      {Rgb(100, 150, 200), -0.5, Rgb(0, 22, 72)},    // Round(-127.5) = -128
      {Rgb(100, 150, 200), 0.0, Rgb(100, 150, 200)}, // unchanged
      {Rgb(10, 20, 30), 1.0, Rgb(255, 255, 255)},    // the full step
      {Rgb(200, 220, 240), -1.0, Rgb(0, 0, 0)},      // the full step down
      {Rgb(200, 220, 240), -3.0, Rgb(0, 0, 0)},      // beyond the range still ends at black
      {Rgb(10, 20, 30), 3.0, Rgb(255, 255, 255)},    // and at white
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TColorHelper::ChangeLuminance(lCase.Color, lCase.Factor), lCase.Expected)
        << std::hex << lCase.Color << " by " << lCase.Factor;
}

TEST(ColorHelper, ReducedColorsMoveTowardTheMiddle)
{
  struct TCase
  {
    TColor Color;
    double Factor;
    TColor Expected;
  };
  const TCase lCases[] = {
      {Rgb(0, 0, 0), 0.12, Rgb(31, 31, 31)},          // dark: up by Round(30.6) = 31
      {Rgb(255, 255, 255), 0.12, Rgb(224, 224, 224)}, // light: down by 31
      {Rgb(160, 160, 160), 0.12, Rgb(191, 191, 191)}, // still dark
      {Rgb(161, 161, 161), 0.12, Rgb(130, 130, 130)}, // already light
      {Rgb(0, 0, 255), 0.12, Rgb(31, 31, 255)},       // pure blue is dark
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TColorHelper::GetReducedColor(lCase.Color, lCase.Factor), lCase.Expected) << std::hex << lCase.Color;
}

TEST(ColorHelper, ArgbKeepsPlainColorsAndTurnsOthersBlack)
{
  struct TCase
  {
    TColor Color;
    uint32_t Alpha;
    int64_t Expected;
  };
  const TCase lCases[] = {
      {Rgb(0x12, 0x34, 0x56), 0xFF, 0xFF123456},
      {Rgb(0x12, 0x34, 0x56), 0x80, 0x80123456},
      {Rgb(0x12, 0x34, 0x56), 0x1FF, 0xFF123456},             // only the lowest byte of the alpha
      {0x02000000 | Rgb(0x12, 0x34, 0x56), 0xFF, 0xFF123456}, // top bytes 1 and 2 keep the colour
      {0x01000000 | Rgb(0x12, 0x34, 0x56), 0x00, 0x00123456},
      {0x03000000 | Rgb(0x12, 0x34, 0x56), 0xFF, 0xFF000000}, // above 2: black
      {clNone, 0xFF, 0xFF000000},                             // the empty colour: opaque black
      {cWindow, 0xFF, 0xFFFFFFFF},                            // the window of a light desktop
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TColorHelper::ToARGB(lCase.Color, lCase.Alpha), lCase.Expected) << std::hex << lCase.Color;
}

TEST(ColorHelper, SystemColorsAreResolvedAtTheMomentOfTheCall)
{
  // A light desktop until the user interface says otherwise.
  EXPECT_EQ(ColorToRGB(cWindow), Rgb(255, 255, 255));
  EXPECT_EQ(ColorToRGB(cHighlight), Rgb(0x00, 0x78, 0xD7));
  EXPECT_FALSE(TColorHelper::IsDark(cWindow));
  EXPECT_EQ(ColorToRGB(clNone), clNone); // no system colour: unchanged
  EXPECT_EQ(ColorToRGB(0xFF0000FE), 0u); // an index no style defines

  {
    TSystemColorsGuard lDarkStyle(DarkStyleColor);
    EXPECT_TRUE(TColorHelper::IsDark(cWindow));
    uint8_t lRed = 0, lGreen = 0, lBlue = 0;
    TColorHelper::GetRgbValues(cWindow, lRed, lGreen, lBlue);
    EXPECT_EQ((std::array<uint8_t, 3>{lRed, lGreen, lBlue}), (std::array<uint8_t, 3>{0x20, 0x28, 0x30}));
    EXPECT_EQ(TColorHelper::ToARGB(cWindow, 0xFF), 0xFF202830);
    // Arithmetic starts from the resolved colour and gives a plain one.
    EXPECT_EQ(TColorHelper::ChangeLuminance(cWindow, 0.1), Rgb(0x20 + 26, 0x28 + 26, 0x30 + 26));
    EXPECT_EQ(ColorToRGB(Rgb(1, 2, 3)), Rgb(1, 2, 3)); // plain colours pass untouched
  }
  EXPECT_EQ(ColorToRGB(cWindow), Rgb(255, 255, 255)); // the default is back
}

TEST(ColorHelper, RandomColorsArePlainColors)
{
  TColor lFirst = TColorHelper::GetRandomColor();
  bool lDiffers = false;
  for (int i = 0; i < 64; ++i) {
    const TColor lColor = TColorHelper::GetRandomColor();
    EXPECT_LE(lColor, 0xFFFFFFu);
    lDiffers = lDiffers || lColor != lFirst;
  }
  EXPECT_TRUE(lDiffers);
}

TEST(ExportHeaderStrings, TheListHasFiveEntriesWithTheDriveBeforeTheFolder)
{
  struct TCase
  {
    QString Drive;
    QString Folder;
    QString Last;
  };
  const TCase lCases[] = {
      {QStringLiteral("Drive / (ext4)"), QStringLiteral("Folder /home"), QStringLiteral("Drive / (ext4)")},
      {QString(), QStringLiteral("Folder /home"), QStringLiteral("Folder /home")},
      {QString(), QString(), QString()},
  };
  for (const TCase& lCase : lCases) {
    TExportHeaderStrings lHeader;
    lHeader.TitleLine = QStringLiteral("Disk Space Report");
    lHeader.VersionInfo = QStringLiteral("Version 9.2\r\nBuild 1");
    lHeader.ExportTimeInfo = QString();
    lHeader.HeaderLine = QStringLiteral("Top files");
    lHeader.DriveInformation = lCase.Drive;
    lHeader.FolderInformation = lCase.Folder;
    EXPECT_EQ(lHeader.ToHeaderStringsList(),
              (QStringList{QStringLiteral("Disk Space Report"), QStringLiteral("Version 9.2\r\nBuild 1"), QString(),
                           QStringLiteral("Top files"), lCase.Last}))
        << lCase.Drive.toStdString() << " / " << lCase.Folder.toStdString();
  }
}

} // namespace
