// The size-data comparer: order by a column, equality of size totals and of column sets.
#include "model/Qiv.SizeData.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeData.Comparer.h"
#include "tests/model/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

Ref<TSizeData> SizeDataOf(int64_t pSize, int64_t pAllocated, int64_t pFiles, int64_t pFolders = 0,
                          TCompressionStates pCompression = {})
{
  Ref<TSizeData> lData = Make<TSizeData>();
  lData->SetSize(pSize);
  lData->SetAllocated(pAllocated);
  lData->SetFiles(pFiles);
  lData->SetFolders(pFolders);
  lData->SetCompression(pCompression);
  return lData;
}

TModelSettings PercentOf(TViewType pViewType)
{
  TModelSettings lSettings;
  lSettings.DefaultViewTypeForPercent = Own(pViewType);
  return lSettings;
}

TEST(SizeDataComparer, ComparesByTheChosenColumn)
{
  TModelSettingsScope lScope(PercentOf(vt_Allocated));
  // Item 1 is larger in size, smaller in allocated space, equal in files, more folders.
  Ref<IBasicSizeData> lItem1 = SizeDataOf(500, 4096, 3, 7);
  Ref<IBasicSizeData> lItem2 = SizeDataOf(100, 8192, 3, 2);
  struct TCase
  {
    TShellColumnId Column;
    int Expected;
  };
  const TCase lCases[] = {
      {Own(vt_Size), 1},
      {Own(vt_Allocated), -1},
      {Own(vt_Files), 0},
      {Own(vt_Folders), 1},                                    // by plain value
      {Own(vt_Percent), -1},                                   // like its base, allocated space
      {Own(vt_Wasted), -1},                                    // by plain value: 4096 − 500 < 8192 − 100
      {TShellColumnId(AdditionalColumnsFormatId, vt_Size), 1}, // only the low byte counts
  };
  for (const TCase& lCase : lCases) {
    EXPECT_EQ(TSizeDataComparer::Compare(lItem1, lItem2, lCase.Column), lCase.Expected)
        << TMetaDataHelper::GetCanonicalName(lCase.Column).toStdString();
    EXPECT_EQ(TSizeDataComparer::Compare(lItem2, lItem1, lCase.Column), -lCase.Expected);
  }
}

TEST(SizeDataComparer, PercentFollowsTheSettings)
{
  Ref<IBasicSizeData> lSmallButWide = SizeDataOf(100, 8192, 1);
  Ref<IBasicSizeData> lLargeButDense = SizeDataOf(5000, 4096, 1);
  {
    TModelSettingsScope lScope(PercentOf(vt_Allocated));
    EXPECT_EQ(TSizeDataComparer::Compare(lSmallButWide, lLargeButDense, Own(vt_Percent)), 1);
    // The instance orders by the percentage base too.
    EXPECT_EQ(TSizeDataComparer::GetInstance()->Compare(lSmallButWide, lLargeButDense), 1);
  }
  {
    TModelSettingsScope lScope(PercentOf(vt_Size));
    EXPECT_EQ(TSizeDataComparer::Compare(lSmallButWide, lLargeButDense, Own(vt_Percent)), -1);
    EXPECT_EQ(TSizeDataComparer::GetInstance()->Compare(lSmallButWide, lLargeButDense), -1);
  }
}

TEST(SizeDataComparer, PercentRelatedToItselfEnds)
{
  TModelSettingsScope lScope(PercentOf(vt_Percent));
  // No endless descent: the percentage is asked for its plain value, which size data does
  // not have (it raises), where an item with percentages answers.
  EXPECT_THROW(TSizeDataComparer::Compare(SizeDataOf(100, 100, 1), SizeDataOf(200, 200, 2), Own(vt_Percent)),
               EUnknownEnumException);
}

TEST(SizeDataComparer, ExtremeValuesKeepTheirOrder)
{
  TModelSettingsScope lScope;
  // A difference that would overflow 64 bits must still give the right sign.
  Ref<IBasicSizeData> lHuge = BasicSizeData(INT64_MAX, INT64_MAX, 0);
  Ref<IBasicSizeData> lNegative = BasicSizeData(-2, INT64_MIN, 0);
  EXPECT_EQ(TSizeDataComparer::Compare(lHuge, lNegative, Own(vt_Size)), 1);
  EXPECT_EQ(TSizeDataComparer::Compare(lNegative, lHuge, Own(vt_Allocated)), -1);
  EXPECT_EQ(TSizeDataComparer::Compare(lHuge, lHuge, Own(vt_Size)), 0);
}

TEST(SizeDataComparer, EqualsOfSizeData)
{
  TModelSettingsScope lScope;
  struct TCase
  {
    const char* Name;
    Ref<IBasicSizeData> Item1;
    Ref<IBasicSizeData> Item2;
    bool Expected;
  };
  const TCase lCases[] = {
      {"same", SizeDataOf(1, 2, 3, 4, {compr_yes}), SizeDataOf(1, 2, 3, 4, {compr_yes}), true},
      {"size", SizeDataOf(1, 2, 3), SizeDataOf(9, 2, 3), false},
      {"allocated", SizeDataOf(1, 2, 3), SizeDataOf(1, 9, 3), false},
      {"files", SizeDataOf(1, 2, 3), SizeDataOf(1, 2, 9), false},
      {"folders", SizeDataOf(1, 2, 3, 4), SizeDataOf(1, 2, 3, 5), false},
      {"compression", SizeDataOf(1, 2, 3, 4, {compr_no}), SizeDataOf(1, 2, 3, 4, {compr_no, compr_yes}), false},
      {"basic pair", BasicSizeData(1, 2, 3), BasicSizeData(1, 2, 3), true},
      // Only one side knows folders: the basic values decide.
      {"mixed pair", SizeDataOf(1, 2, 3, 4, {compr_yes}), BasicSizeData(1, 2, 3), true},
      {"mixed pair differs", BasicSizeData(1, 2, 3), SizeDataOf(1, 2, 4, 4), false},
  };
  for (const TCase& lCase : lCases) {
    EXPECT_EQ(TSizeDataComparer::Equals(lCase.Item1, lCase.Item2), lCase.Expected) << lCase.Name;
    EXPECT_EQ(TSizeDataComparer::Equals(lCase.Item2, lCase.Item1), lCase.Expected) << lCase.Name;
  }
}

TEST(SizeDataComparer, EqualsOfColumnSets)
{
  TModelSettingsScope lScope;
  Ref<IMetaDataFormatter> lItem1 = SizeDataOf(1, 2, 3, 4, {compr_yes});
  Ref<IMetaDataFormatter> lItem2 = SizeDataOf(1, 2, 3, 5, {compr_yes});
  EXPECT_TRUE(TSizeDataComparer::Equals(lItem1, lItem2, TMetaDataArray()));
  EXPECT_TRUE(TSizeDataComparer::Equals(lItem1, lItem2, {Own(vt_Size), Own(vt_Files)}));
  EXPECT_FALSE(TSizeDataComparer::Equals(lItem1, lItem2, TSizeDataComparer::DefaultCompareTypes()));
  // Compression states take part through their column.
  Ref<IMetaDataFormatter> lUncompressed = SizeDataOf(1, 2, 3, 4, {compr_no});
  EXPECT_FALSE(TSizeDataComparer::Equals(lItem1, lUncompressed, {CompressionStateColumn}));
  EXPECT_TRUE(
      TSizeDataComparer::Equals(lItem1, SizeDataOf(1, 2, 3, 4, {compr_yes}), TSizeDataComparer::DefaultCompareTypes()));
}

TEST(SizeDataComparer, DefaultCompareTypes)
{
  const TMetaDataArray lExpected{
      Own(vt_Size), Own(vt_Allocated), Own(vt_Files), Own(vt_Folders),
      TShellColumnId(TFormatId::Make(0xF074E564, 0x364D, 0x42FA, 0xB8483BA8DCB31D0Eull), 203)};
  EXPECT_EQ(TSizeDataComparer::DefaultCompareTypes(), lExpected);
}

TEST(SizeDataComparer, OneInstance)
{
  Ref<IComparer<Ref<IBasicSizeData>>> lFirst = TSizeDataComparer::GetInstance();
  ASSERT_TRUE(lFirst);
  EXPECT_EQ(lFirst.get(), TSizeDataComparer::GetInstance().get());
}

} // namespace
