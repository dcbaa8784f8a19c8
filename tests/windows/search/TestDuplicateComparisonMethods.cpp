// The choice of how the duplicate search compares files, without its menu: the methods
// offered in order with their captions, the settings' method and a method being applied
// joining the list once, custom combinations added once before the last entry, the method
// in force (the file content standing for the settings' checksum column) and what applying
// a method stores in the settings.
#include "search/settings/Search.Options.h"
#include "tests/support/TestSupport.h"
#include "windows/search/Search.UI.Main.ComparisonMethods.h"

#include <gtest/gtest.h>

namespace {

using Methods = TDuplicateComparisonMethods;

QString ContentCaption()
{
  return TMetaDataHelper::GetCaption(TPatternTargetHelper::ToMetaData(ptaFileContent));
}

} // namespace

TEST(DuplicateComparisonMethods, TheListOffersTheFixedMethodsAndTheStoredAndAppliedOnesOnce)
{
  const TMetaDataArray cNameAndSize{Own(vt_Name), Own(vt_Size)};
  const TMetaDataArray cSize{Own(vt_Size)};
  const TMetaDataArray cThree{Own(vt_Size), Own(vt_Name), Own(vt_SimilarFilename)};
  const QStringList cFixed{ContentCaption(), S("Similar Filename"), S("Size and Date"), S("Name, Size and Date")};
  const QString cCustom = S("Select a custom combination...");
  const struct
  {
    const char* Case;
    TMetaDataArray Stored;
    TMetaDataArray Extra;
    QStringList Added;
  } cCases[] = {
      {"the file content stored", Methods::FileContent(), {}, {}},
      // A listed method in another order of its columns is the same method.
      {"a listed method stored", {Own(vt_LastChange), Own(vt_Size)}, {}, {}},
      {"name and size stored", cNameAndSize, {}, {S("Name and Size")}},
      {"one column stored, the same applied", cSize, cSize, {S("Size")}},
      {"stored and applied differ", cNameAndSize, cThree, {S("Name and Size"), S("Size, Name, Similar Filename")}},
      {"nothing stored", {}, {}, {}},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Case);
    Methods lMethods;
    lMethods.Build(lCase.Stored, lCase.Extra);
    EXPECT_EQ(lMethods.Captions(), cFixed + lCase.Added + QStringList{cCustom});
    const qsizetype lLast = lMethods.Methods().size() - 1;
    EXPECT_TRUE(lMethods.IsCustomCombination(lLast));
    EXPECT_FALSE(lMethods.IsCustomCombination(0));
    EXPECT_FALSE(lMethods.IsCustomCombination(lLast + 1));
    if (!lCase.Stored.isEmpty()) {
      EXPECT_GE(lMethods.IndexOf(lCase.Stored), 0);
    }
  }
}

TEST(DuplicateComparisonMethods, ACustomCombinationJoinsOnceBeforeTheLastEntry)
{
  Methods lMethods;
  lMethods.Build(Methods::FileContent());
  const qsizetype lCount = lMethods.Methods().size();
  const TMetaDataArray cCombination{Own(vt_Name), Own(vt_LastChange)};
  const qsizetype lAt = lMethods.AddCustom(cCombination);
  EXPECT_EQ(lAt, lCount - 1);
  EXPECT_EQ(lMethods.Methods().size(), lCount + 1);
  EXPECT_TRUE(lMethods.IsCustomCombination(lCount));
  // The same columns again, in any order, and a listed method add nothing.
  EXPECT_EQ(lMethods.AddCustom({Own(vt_LastChange), Own(vt_Name)}), lAt);
  EXPECT_EQ(lMethods.AddCustom({Own(vt_Size), Own(vt_LastChange)}), 2);
  EXPECT_EQ(lMethods.AddCustom({}), -1);
  EXPECT_EQ(lMethods.Methods().size(), lCount + 1);
  EXPECT_EQ(lMethods.Captions().at(lAt),
            TMetaDataHelper::GetCaption(Own(vt_Name)) + S(", ") + TMetaDataHelper::GetCaption(Own(vt_LastChange)));
}

TEST(DuplicateComparisonMethods, TheMethodInForceAndWhatApplyingOneStores)
{
  TFileSearchOptions lOptions;
  lOptions.SetDuplicatesCompareMetaDataArray({Own(vt_SHA256)});
  // A checksum column stored is the file content with that checksum.
  ASSERT_EQ(lOptions.GetDuplicatesCompareMetaDataArray(), Methods::FileContent());
  ASSERT_EQ(lOptions.DuplicatesSearchChecksumMethod, Own(vt_SHA256));
  Methods lMethods;
  lMethods.Build(lOptions.GetDuplicatesCompareMetaDataArray());
  const TMetaDataArray cSizeAndDate{Own(vt_Size), Own(vt_LastChange)};
  // The entry chosen; the file content hands over the checksum column.
  EXPECT_EQ(lMethods.MethodInForce(0, false, lOptions), TMetaDataArray{Own(vt_SHA256)});
  EXPECT_EQ(lMethods.MethodInForce(2, false, lOptions), cSizeAndDate);
  // Nothing chosen: the first entry, or the settings' method while one is being applied;
  // past the end: the last entry.
  EXPECT_EQ(lMethods.MethodInForce(-1, false, lOptions), TMetaDataArray{Own(vt_SHA256)});
  lOptions.SetDuplicatesCompareMetaDataArray(cSizeAndDate);
  EXPECT_EQ(lMethods.MethodInForce(-1, true, lOptions), cSizeAndDate);
  EXPECT_EQ(lMethods.MethodInForce(-1, false, lOptions), TMetaDataArray{Own(vt_SHA256)});
  EXPECT_EQ(lMethods.MethodInForce(99, false, lOptions), Methods::CustomCombination());

  // Applying stores the method and answers its entry; a checksum column is the content.
  EXPECT_EQ(lMethods.Apply({Own(vt_Name), Own(vt_Size), Own(vt_LastChange)}, lOptions), 3);
  EXPECT_EQ(lOptions.GetDuplicatesCompareMetaDataArray(),
            TMetaDataArray({Own(vt_Name), Own(vt_Size), Own(vt_LastChange)}));
  EXPECT_EQ(lMethods.Apply({Own(vt_MD5)}, lOptions), 0);
  EXPECT_EQ(lOptions.GetDuplicatesCompareMetaDataArray(), Methods::FileContent());
  EXPECT_EQ(lOptions.DuplicatesSearchChecksumMethod, Own(vt_MD5));
  EXPECT_EQ(lMethods.Apply({Own(vt_Name), Own(vt_Size)}, lOptions), -1);
  EXPECT_EQ(lOptions.GetDuplicatesCompareMetaDataArray(), TMetaDataArray({Own(vt_Name), Own(vt_Size)}));
}
