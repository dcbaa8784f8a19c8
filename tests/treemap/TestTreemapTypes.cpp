/*
 * Pins down the rules of the treemap's basic types without running a layout or opening a window:
 * what their setters accept and report, how siblings are ordered, what a reset leaves behind and
 * which colours a scheme yields. Each test builds its own objects, so no state passes from one to
 * the next. The setter and colour tests walk a table of cases and name the current one in a trace,
 * so that a failing row can be told from the others.
 */
#include "treemap/Qiv.Treemap.Types.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

TEST(TreemapTypes, PhongSettersClampAndFireOnlyOnChange)
{
  // Each row pairs a setter call with the getter that reads the same property back, so a new
  // property needs a row and no new code. Vector components are held to -1..1 and the percentages
  // to 0..100, while shininess is stored as given, even 0 or negative.
  struct TCase
  {
    const char* Name;
    std::function<void(TPhongProperties&)> Set;
    std::function<double(const TPhongProperties&)> Get;
    double Expected;
    // The count shows that a change is judged on the stored value: light z starts at 1, so setting
    // 1 reports nothing, whereas light x set to 5 is stored as 1 and reports once.
    int Changes;
  };
  const TCase lCases[] = {
      {"light x above 1", [](TPhongProperties& p) { p.SetLightVector(0, 5); },
       [](const TPhongProperties& p) { return p.LightVector(0); }, 1, 1},
      {"light z at its default", [](TPhongProperties& p) { p.SetLightVector(2, 1); },
       [](const TPhongProperties& p) { return p.LightVector(2); }, 1, 0},
      {"view y below -1", [](TPhongProperties& p) { p.SetViewVector(1, -7.5f); },
       [](const TPhongProperties& p) { return p.ViewVector(1); }, -1, 1},
      {"diffuse above 100", [](TPhongProperties& p) { p.SetPhongDiffuseCoeff(250); },
       [](const TPhongProperties& p) { return p.PhongDiffuseCoeff(); }, 100, 1},
      {"ambient below 0", [](TPhongProperties& p) { p.SetPhongAmbientCoeff(-4); },
       [](const TPhongProperties& p) { return p.PhongAmbientCoeff(); }, 0, 1},
      {"specular at its default", [](TPhongProperties& p) { p.SetPhongSpecularCoeff(45); },
       [](const TPhongProperties& p) { return p.PhongSpecularCoeff(); }, 45, 0},
      {"shininess 0 kept", [](TPhongProperties& p) { p.SetPhongShininess(0); },
       [](const TPhongProperties& p) { return p.PhongShininess(); }, 0, 1},
      {"negative shininess kept", [](TPhongProperties& p) { p.SetPhongShininess(-3); },
       [](const TPhongProperties& p) { return p.PhongShininess(); }, -3, 1},
      {"specular colour above 100", [](TPhongProperties& p) { p.SetSpecularColor(2, 101); },
       [](const TPhongProperties& p) { return p.SpecularColor(2); }, 100, 1},
      {"layer colours at the default", [](TPhongProperties& p) { p.SetPhongDifferentLayerColors(true); },
       [](const TPhongProperties& p) { return p.PhongDifferentLayerColors() ? 1 : 0; }, 1, 0},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // A new object for each row keeps the defaults that the rows with 0 expected changes depend
    // on.
    Ref<TPhongProperties> lPhong = Make<TPhongProperties>();
    int lChanges = 0;
    // The handler captures the reference by address, so the object does not own itself through its
    // own callback.
    lPhong->OnChange = [&](TPhongProperties* pSender) {
      EXPECT_EQ(pSender, lPhong.get());
      ++lChanges;
    };
    lCase.Set(*lPhong);
    EXPECT_EQ(lCase.Get(*lPhong), lCase.Expected);
    EXPECT_EQ(lChanges, lCase.Changes);
  }
}

TEST(TreemapTypes, PhongNaNCountsAsChangedAndAssignCopiesOnlyTheLight)
{
  Ref<TPhongProperties> lPhong = Make<TPhongProperties>();
  int lChanges = 0;
  lPhong->OnChange = [&](TPhongProperties*) { ++lChanges; };
  // NaN is unequal to itself, so storing it a second time still counts as a change; hence two
  // notifications for two identical calls.
  lPhong->SetLightVector(0, std::numeric_limits<float>::quiet_NaN());
  lPhong->SetLightVector(0, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(lChanges, 2);

  Ref<TPhongProperties> lSource = Make<TPhongProperties>();
  // Halves and quarters are exact in a float, which lets the checks below compare with plain
  // equality.
  lSource->SetLightVector(0, 0.5f);
  lSource->SetLightVector(1, -0.25f);
  lSource->SetViewVector(0, 0.75f);
  lSource->SetPhongShininess(9);
  // Cleared so that the next check sees just what Assign fires, which must be nothing.
  lChanges = 0;
  lPhong->Assign(*lSource);
  EXPECT_EQ(lChanges, 0);
  EXPECT_EQ(lPhong->LightVector(0), 0.5f);
  EXPECT_EQ(lPhong->LightVector(1), -0.25f);
  // View and shininess were set on the source but must keep the target's defaults, 0 and 3.
  EXPECT_EQ(lPhong->ViewVector(0), 0.0f);
  EXPECT_EQ(lPhong->PhongShininess(), 3);
}

TEST(TreemapTypes, UpdateTreemapFlagAnswersWhetherTheSetChanged)
{
  TTreemapFlags lFlags{tmfShowRoot};
  EXPECT_FALSE(UpdateTreemapFlag(lFlags, tmfShowRoot, true));
  EXPECT_FALSE(UpdateTreemapFlag(lFlags, tmfLegend, false));
  // Still bit 0 alone: including a flag that is set, or excluding one that is not, answers false
  // and leaves the mask as it was.
  EXPECT_EQ(lFlags.ToMask(), 1u);
  EXPECT_TRUE(UpdateTreemapFlag(lFlags, tmfTerminateOutdatedWorker, true));
  EXPECT_EQ(lFlags.ToMask(), 1u | 1u << 18);
  EXPECT_TRUE(UpdateTreemapFlag(lFlags, tmfShowRoot, false));
  EXPECT_EQ(lFlags.ToMask(), 1u << 18);
}

TEST(TreemapTypes, DescendingSortPutsLargerFirstAndEqualValuesByCaption)
{
  auto lElement = [](int64_t pValue, const char* pCaption) {
    TSortArrayElement lResult;
    lResult.Data.Value = pValue;
    lResult.Data.Caption = QString::fromLatin1(pCaption);
    return lResult;
  };
  // The two spellings of alpha differ in case alone, and their order here decides their order
  // after the sort.
  TSortArray lLevel{lElement(5, "Beta"), lElement(7, "zeta"), lElement(5, "alpha"), lElement(1, "Gamma"),
                    lElement(5, "ALPHA")};
  // A positive result puts pA first. Value decides before caption, so 7 leads, the three 5s follow
  // by name and 1 comes last. The captions alpha and ALPHA compare equal, so a stable sort is
  // needed to keep them in input order.
  std::stable_sort(lLevel.begin(), lLevel.end(), [](const TSortArrayElement& pA, const TSortArrayElement& pB) {
    return TSortArrayElement::Compare(pA, pB) > 0;
  });
  QStringList lOrder;
  for (const TSortArrayElement& lEntry : lLevel)
    lOrder << lEntry.Data.Caption;
  EXPECT_EQ(lOrder, (QStringList{u"zeta"_qs, u"alpha"_qs, u"ALPHA"_qs, u"Beta"_qs, u"Gamma"_qs}));
  EXPECT_EQ(TSortArrayElement::Compare(lLevel[1], lLevel[2]), 0);
}

TEST(TreemapTypes, InitializeKeepsTheInterfaceReference)
{
  THintData lHint;
  lHint.TreemapItem.Value = 9;
  lHint.TreemapItem.ID = 4;
  lHint.TreemapItem.Caption = u"x"_qs;
  // Any reference-counted object will do here, as the test asks only whether the reference is
  // still set.
  lHint.TreemapItem.InterfaceReference = Make<TPhongProperties>();
  lHint.Index = 3;
  lHint.HierarchyRects.append(QRect(0, 0, 4, 4));
  lHint.Initialize();
  EXPECT_EQ(lHint.TreemapItem.Value, 0);
  EXPECT_EQ(lHint.TreemapItem.ID, cNoTreemapElement);
  EXPECT_TRUE(lHint.TreemapItem.Caption.isEmpty());
  EXPECT_TRUE(lHint.TreemapItem.InterfaceReference);
  EXPECT_EQ(lHint.Index, -1);
  EXPECT_TRUE(lHint.HierarchyRects.isEmpty());
}

TEST(TreemapTypes, ColourSchemesGiveTheirLevelColoursAndCaptions)
{
  struct TCase
  {
    TTreemapColorScheme Scheme;
    qsizetype Count;
    TColor First; // $00BBGGRR
    const char* Caption;
  };
  const TCase lCases[] = {
      {TTreemapColorScheme::Default, 10, 0xF07C31, "Default (Blue)"},
      {TTreemapColorScheme::DefaultV7, 10, 0xF07C31, "Default (Blue)"},
      {TTreemapColorScheme::DefaultV5, 16, 0x4E4ED4, "Red theme"},
      {TTreemapColorScheme::DefaultV6, 16, 0xA72947, "Dark turquoise"},
      {TTreemapColorScheme::HighContrast, 8, 0x7A7AEB, "High contrast"},
      {TTreemapColorScheme::GrayTones, 10, 0x494949, "Gray tones"},
      {TTreemapColorScheme::TouchUI, 10, 0x532C12, "Dark blue"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Caption);
    const QList<TColor> lColors = TreemapLevelColors(lCase.Scheme);
    // Stops the test on a wrong count, before first() could be called on an empty list.
    ASSERT_EQ(lColors.size(), lCase.Count);
    // With blue in the high byte, 0xF07C31 means blue 0xF0, green 0x7C and red 0x31.
    EXPECT_EQ(lColors.first(), lCase.First);
    EXPECT_EQ(TreemapColorSchemeCaption(lCase.Scheme), QString::fromLatin1(lCase.Caption));
  }
  EXPECT_EQ(TreemapLevelColors(TTreemapColorScheme::DefaultV7), TreemapLevelColors(TTreemapColorScheme::Default));
  EXPECT_EQ(TreemapLevelColors(TTreemapColorScheme::GrayTones).last(), 0xD0D0D0u);
  const QList<TColor> lCushion = TreemapCushionPalette();
  ASSERT_EQ(lCushion.size(), 16);
  EXPECT_EQ(lCushion.first(), 0xFF2600u);
  EXPECT_EQ(lCushion.last(), 0xFFFFFFu);
}
