/*
 * Checks that the common settings object keeps one slice-colour dictionary and one chart palette
 * while their contents change: list setters refill the palette and leave the pointer a caller
 * already holds in place.
 */
#include "SettingsTestSupport.h"
#include "settings/Qiv.GlobalOptions.Common.h"

namespace {

using CommonColorsTest = TSettingsTestBase;

TEST_F(CommonColorsTest, PaletteAndSliceColoursAreOwnedObjectsThatTakeCopies)
{
  const auto lSettings = Make<TQIVCommonGlobalOptions>(
      nullptr, TGlobalOptionsConfig::Create(fTemp.path() + QStringLiteral("/Options.xml"), sbdNever, 0, false));
  TCustomColorDictionary* lSlices = lSettings->CustomSliceColors();
  ASSERT_NE(lSlices, nullptr);
  EXPECT_EQ(lSlices->GetCount(), 0);
  lSlices->Add(QStringLiteral("Other"), 0x00C0C0C0);
  EXPECT_EQ(lSettings->CustomSliceColors(), lSlices);

  TQivColorList* lPalette = lSettings->ChartColorList();
  ASSERT_NE(lPalette, nullptr);
  lSettings->SetChartColor({1, 2});
  EXPECT_EQ(lPalette->ToList(), (QList<TColor>{1, 2}));

  auto lOther = Make<TQivColorList>(QList<TColor>{3});
  lSettings->SetChartColorList(lOther.get());
  // Changes lOther after the assignment, so a palette that shared its storage would read {3, 4}
  // here and not {3}.
  lOther->Add(4); // the settings hold a copy
  EXPECT_EQ(lSettings->ChartColorList(), lPalette);
  EXPECT_EQ(lSettings->ChartColor(), QList<TColor>{3});
  lSettings->SetChartColorList(lPalette); // itself: unchanged
  EXPECT_EQ(lSettings->ChartColor(), QList<TColor>{3});
  // Null counts as an empty list: the colours are gone afterwards, and the call must not fail.
  lSettings->SetChartColorList(nullptr);
  EXPECT_TRUE(lSettings->ChartColor().isEmpty());
}

} // namespace
