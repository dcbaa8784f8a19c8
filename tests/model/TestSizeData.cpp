// Size data: plain values, texts, arithmetic, assignment and reading from scan files.
#include "model/Qiv.SizeData.h"
#include "tests/model/ModelTestSupport.h"
#include "tests/support/XmlElementTestSupport.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

Ref<TSizeData> SizeData(int64_t pSize, int64_t pAllocated, int64_t pFiles, int64_t pFolders = 0)
{
  Ref<TSizeData> lData = Make<TSizeData>();
  lData->SetSize(pSize);
  lData->SetAllocated(pAllocated);
  lData->SetFiles(pFiles);
  lData->SetFolders(pFolders);
  return lData;
}

TEST(SizeData, Construction)
{
  Ref<TBasicSizeData> lFive = Make<TBasicSizeData>(int64_t(5));
  EXPECT_EQ(lFive->GetSize(), 5);
  EXPECT_EQ(lFive->GetAllocated(), 5);
  EXPECT_EQ(lFive->GetFiles(), 5);

  Ref<IMetaDataFormatter> lSource =
      Make<TFixedFormatter>(std::initializer_list<std::pair<TShellColumnId, int64_t>>{{Own(vt_Size), 10},
                                                                                      {Own(vt_Allocated), 4096},
                                                                                      {Own(vt_Files), 1},
                                                                                      {Own(vt_Folders), 0},
                                                                                      {CompressionStateColumn, 2}});
  Ref<TSizeData> lCopy = Make<TSizeData>(lSource, TMetaDataArray());
  EXPECT_EQ(lCopy->GetSize(), 10);
  EXPECT_EQ(lCopy->GetAllocated(), 4096);
  EXPECT_EQ(lCopy->GetFiles(), 1);
  EXPECT_EQ(lCopy->GetFolders(), 0);
  EXPECT_EQ(lCopy->GetCompression(), TCompressionStates{compr_yes});

  Ref<TSizeData> lFromSizeData = Make<TSizeData>(Ref<ISizeData>(SizeData(1, 2, 3, 4)));
  EXPECT_EQ(lFromSizeData->GetPlainValue(Own(vt_Folders)), 4);
}

TEST(SizeData, PlainValues)
{
  struct TCase
  {
    Ref<IBasicSizeData> Data;
    TViewType Column;
    int64_t Expected;
  };
  const TCase lCases[] = {
      {BasicSizeData(5000, 4096, 1), vt_Wasted, 0},
      {BasicSizeData(100, 4096, 1), vt_Wasted, 3996},
      {SizeData(0, 0, 0, 0), vt_CDSize, 2048},
      {SizeData(1, 4096, 1), vt_CDSize, 2048},
      {SizeData(4096, 4096, 1), vt_CDSize, 4096},
      {SizeData(4096, 8192, 2), vt_CDSize, 10240},
      {SizeData(4096, 8192, 2, 3), vt_CDSize, (2 + 2 + 3 + 1) * 2048},
      {BasicSizeData(0, 0, 0), vt_CDSize, 0},
      {BasicSizeData(1, 4096, 1), vt_CDSize, 1025},
      {BasicSizeData(4096, 4096, 1), vt_CDSize, 5120},
      {BasicSizeData(1000, 250, 1), vt_CompressionRate, 750000},
      {BasicSizeData(0, 250, 1), vt_CompressionRate, 0},
      {BasicSizeData(1000, 1000, 1), vt_CompressionRate, 0},
      {BasicSizeData(10, 0, 3), vt_AverageFileSize, 3},
      {BasicSizeData(10, 0, 0), vt_AverageFileSize, 0},
      {BasicSizeData(5, 0, 2), vt_AverageFileSize, 2}, // 2.5 rounds to even
      {BasicSizeData(7, 0, 2), vt_AverageFileSize, 4}, // 3.5 rounds to even
      {BasicSizeData(7, 0, 2), vt_Folders, 0},
      {SizeData(7, 0, 2, 9), vt_Folders, 9},
      {BasicSizeData(7, 0, 2), vt_DirLevel, NoPlainValue},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(EnumValueName(lCase.Column).toStdString());
    EXPECT_EQ(lCase.Data->GetPlainValue(Own(lCase.Column)), lCase.Expected);
  }
  EXPECT_EQ(BasicSizeData(1, 1, 1)->GetPlainValue(CompressionStateColumn), 0);
  Ref<TSizeData> lCompressed = SizeData(1, 1, 1);
  lCompressed->SetCompression({compr_no, compr_yes});
  EXPECT_EQ(lCompressed->GetPlainValue(CompressionStateColumn), 3);
  EXPECT_THROW(BasicSizeData(1, 1, 1)->GetPlainValue(Own(vt_Owner)), EUnknownEnumException);
  EXPECT_THROW(BasicSizeData(1, 1, 1)->GetPlainValue(TShellColumns::Size()), EUnknownEnumException);
}

TEST(SizeData, TextsFollowTheSettingsFormat)
{
  TModelSettings lSettings;
  lSettings.SizeFormat = TSizeFormat::Create(suKilo, 1, iuAlways);
  TModelSettingsScope lScope(lSettings);
  Ref<TSizeData> lData = SizeData(1536, 1000, 1234, 2);
  EXPECT_EQ(lData->GetFormattedString(Own(vt_Size)), QStringLiteral("1.5 KB"));
  EXPECT_EQ(lData->GetFormattedString(Own(vt_Files)), QStringLiteral("1,234 Files"));
  EXPECT_EQ(lData->GetFormattedString(Own(vt_Folders)), QStringLiteral("2 Folders"));
  // 1 - 1000/1536 = 0.34895...
  EXPECT_EQ(lData->GetFormattedString(Own(vt_CompressionRate)), QStringLiteral("34.9 %"));
  EXPECT_EQ(lData->GetFormattedString(Own(vt_AverageFileSize)), QStringLiteral("0.0 KB"));
  EXPECT_THROW(lData->GetFormattedString(Own(vt_Owner)), EUnknownEnumException);

  const QString lHint = lData->GetFormattedString(Own(vt_LongHintText));
  const QStringList lLines = lHint.split(QStringLiteral("\r\n"));
  ASSERT_EQ(lLines.size(), 3);
  EXPECT_TRUE(lLines[0].startsWith(QStringLiteral("Size :")));
  EXPECT_TRUE(lLines[0].endsWith(QStringLiteral("1.5 KB")));
  EXPECT_TRUE(lLines[2].endsWith(QStringLiteral("1,234 Files")));

  TModelSettings lPlain;
  lPlain.SizeFormat = TSizeFormat::Default();
  TModelSettings::SetCurrent(std::make_shared<const TModelSettings>(lPlain));
  EXPECT_EQ(lData->GetFormattedString(Own(vt_Files)), QStringLiteral("1,234"));
  EXPECT_EQ(lData->GetFormattedString(Own(vt_Size)), QStringLiteral("2 KB"));
}

TEST(SizeData, Arithmetic)
{
  Ref<TSizeData> lTotal = SizeData(10, 20, 1, 1);
  lTotal->SetCompression({compr_no});
  Ref<TSizeData> lOther = SizeData(5, 5, 2, 3);
  lOther->SetCompression({compr_yes});
  lTotal->Add(Ref<IBasicSizeData>(lOther));
  EXPECT_EQ(lTotal->GetSize(), 15);
  EXPECT_EQ(lTotal->GetAllocated(), 25);
  EXPECT_EQ(lTotal->GetFiles(), 3);
  EXPECT_EQ(lTotal->GetFolders(), 4);
  EXPECT_EQ(lTotal->GetCompression(), (TCompressionStates{compr_no, compr_yes}));

  lTotal->Subtract(Ref<IBasicSizeData>(lOther));
  EXPECT_EQ(lTotal->GetSize(), 10);
  EXPECT_EQ(lTotal->GetFolders(), 1);
  EXPECT_EQ(lTotal->GetCompression(), (TCompressionStates{compr_no, compr_yes})); // never removed

  lTotal->Add(Ref<IBasicSizeData>(BasicSizeData(1, 1, 1))); // no folder count to add
  EXPECT_EQ(lTotal->GetFolders(), 1);
  EXPECT_EQ(lTotal->GetFiles(), 2);

  lTotal->Reset(7);
  EXPECT_EQ(lTotal->GetFolders(), 7);
  EXPECT_EQ(lTotal->GetSize(), 7);
  EXPECT_TRUE(lTotal->GetCompression().IsEmpty());
  EXPECT_TRUE(TBasicSizeData::IsZero(Ref<IBasicSizeData>(SizeData(0, 0, 0, 5))));
  EXPECT_FALSE(TBasicSizeData::IsZero(Ref<IBasicSizeData>(SizeData(0, 0, 1))));
}

TEST(SizeData, AssignLeavesOutExcludedColumns)
{
  Ref<TSizeData> lSource = SizeData(1, 2, 3, 4);
  lSource->SetCompression({compr_yes});
  for (const TShellColumnId& lExcluded : {Own(vt_Folders), CompressionStateColumn}) {
    Ref<TSizeData> lTarget = SizeData(9, 9, 9, 9);
    TSizeData::Assign(Ref<IBasicSizeData>(lSource), Ref<IBasicSizeData>(lTarget), {lExcluded});
    EXPECT_EQ(lTarget->GetSize(), 1);
    EXPECT_EQ(lTarget->GetFolders(), 9);
    EXPECT_TRUE(lTarget->GetCompression().IsEmpty());
  }
  Ref<TSizeData> lTarget = SizeData(9, 9, 9, 9);
  TSizeData::Assign(Ref<IBasicSizeData>(lSource), Ref<IBasicSizeData>(lTarget), {Own(vt_Allocated)});
  EXPECT_EQ(lTarget->GetAllocated(), 9);
  EXPECT_EQ(lTarget->GetFiles(), 3);
  EXPECT_EQ(lTarget->GetFolders(), 4);

  lTarget->SetCompression({compr_yes});
  TSizeData::Assign(Ref<IBasicSizeData>(), Ref<IBasicSizeData>(lTarget), {});
  EXPECT_EQ(lTarget->GetSize(), 0);
  EXPECT_EQ(lTarget->GetFolders(), 0);
  EXPECT_TRUE(lTarget->GetCompression().IsEmpty());
}

TEST(SizeData, UnitStrings)
{
  EXPECT_EQ(TSizeData::GetUnitString(suMega, vt_Wasted), QStringLiteral(" MB"));
  EXPECT_EQ(TSizeData::GetUnitString(suMega, vt_Percent), QStringLiteral(" %"));
  EXPECT_EQ(TSizeData::GetUnitString(suMega, vt_Files), QStringLiteral(" Files"));
  EXPECT_EQ(TSizeData::GetUnitString(suMega, vt_Owner), QString());
}

TEST(SizeData, ReadsScanFileAttributes)
{
  QXmlStreamReader lReader(QStringLiteral("<Folder size=\"12\" FILES=\"3\" Allocated=\"4096\" Compression=\"258\" "
                                          "Name=\"x\"/>"));
  ASSERT_TRUE(lReader.readNextStartElement());
  Ref<TSizeData> lData = Make<TSizeData>();
  lData->ReadFromXML(lReader.attributes());
  EXPECT_EQ(lData->GetSize(), 12);
  EXPECT_EQ(lData->GetFiles(), 3);
  EXPECT_EQ(lData->GetAllocated(), 4096);
  EXPECT_EQ(lData->GetCompression(), TCompressionStates{compr_yes}); // the low byte of 258

  QXmlStreamReader lBad(QStringLiteral("<Folder Size=\"12x\"/>"));
  ASSERT_TRUE(lBad.readNextStartElement());
  EXPECT_THROW(lData->ReadFromXML(lBad.attributes()), EConvertError);
  try {
    lData->WriteToXML();
    FAIL();
  } catch (const ENotImplemented& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("TSizeData.WriteToXML not implemented."));
  }
}

TEST(SizeData, ToStringInKilobytes)
{
  TModelSettingsScope lScope;
  EXPECT_EQ(SizeData(1500000, 1, 42)->ToString(), QStringLiteral("Size: 1,465 KB    Allocated: 1 KB    Files: 42"));
}

TEST(SizeData, ReadsTheSameFromTheBytesOfATag)
{
  const struct
  {
    const char* What;
    QXmlStreamAttributes Attributes;
    bool Fails;
  } cCases[] = {
      {"plain numbers in any case", XmlAttributes({{"SIZE", "48338605969317"}, {"files", "7"}, {"Allocated", "-1"}}),
       false},
      {"blanks around a number", XmlAttributes({{"Size", " 12 "}, {"Files", "\t3"}}), false},
      {"the largest file count", XmlAttributes({{"Files", "2147483647"}, {"Compression", "258"}}), false},
      {"other attributes are passed over", XmlAttributes({{"Name", "x"}, {"Sizes", "y"}, {"Size", "5"}}), false},
      {"a file count beyond 32 bits", XmlAttributes({{"Files", "3000000000"}}), true},
      {"no number", XmlAttributes({{"Size", "12x"}}), true},
      {"an empty value", XmlAttributes({{"Allocated", ""}}), true},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    const Ref<TSizeData> lFromText = Make<TSizeData>();
    const Ref<TSizeData> lFromBytes = Make<TSizeData>();
    if (lCase.Fails) {
      EXPECT_THROW(lFromText->ReadFromXML(lCase.Attributes), EConvertError);
      WithRawAttributes(lCase.Attributes, [&](const TXMLRawAttributes& pRaw) {
        EXPECT_THROW(lFromBytes->ReadFromXML(pRaw), EConvertError);
      });
      continue;
    }
    lFromText->ReadFromXML(lCase.Attributes);
    WithRawAttributes(lCase.Attributes, [&](const TXMLRawAttributes& pRaw) { lFromBytes->ReadFromXML(pRaw); });
    EXPECT_EQ(lFromBytes->GetSize(), lFromText->GetSize());
    EXPECT_EQ(lFromBytes->GetFiles(), lFromText->GetFiles());
    EXPECT_EQ(lFromBytes->GetAllocated(), lFromText->GetAllocated());
    EXPECT_EQ(lFromBytes->GetCompression(), lFromText->GetCompression());
  }
  // The values arrived: the comparisons above are not between two untouched objects.
  const Ref<TSizeData> lFirst = Make<TSizeData>();
  WithRawAttributes(cCases[0].Attributes, [&](const TXMLRawAttributes& pRaw) { lFirst->ReadFromXML(pRaw); });
  EXPECT_EQ(lFirst->GetSize(), 48338605969317);
  EXPECT_EQ(lFirst->GetFiles(), 7);
  EXPECT_EQ(lFirst->GetAllocated(), -1);
}

} // namespace
