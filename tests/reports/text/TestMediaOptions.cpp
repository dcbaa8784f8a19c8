// The export settings per medium: defaults, the separator and header rules, the size
// format each medium reports, Assign, and the stored form in the XML settings store.
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "model/Qiv.ModelSettings.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// IDs of the presenters a report can contain. cScantree is the one whose absence from the list
// resets the depth limit.
const QUuid cScantree(QStringLiteral("{2B51C689-03FB-4A5B-86AB-21A3DA602335}"));
const QUuid cPieChart(QStringLiteral("{5150E69B-0BFC-4B40-ACBA-08C1067CF840}"));
const QUuid cDetailsList(QStringLiteral("{C3A81AE2-AC4C-4458-9F5C-D2916BB7AC19}"));

// Restores the global size format (the model snapshot) after each test.
class MediaOptions : public ::testing::Test
{
protected:
  // Starts without a model snapshot, so no size format of an earlier test shines through.
  void SetUp() override { TModelSettings::SetCurrent(nullptr); }
  void TearDown() override
  {
    // Two empty functions take away any installed accessors. This matters after the screen test,
    // whose accessors refer to a local variable that no longer exists by now.
    TMediaSettings::InstallGlobalSizeFormat({}, {});
    TModelSettings::SetCurrent(nullptr);
  }
  // Sets the format through TMediaSettings, the way the screen medium does, so it ends up in the
  // model snapshot as long as no accessors are installed.
  static void SetGlobal(TSizeUnit pUnit, int pDecimals, TIncludeUnit pIncludeUnit)
  {
    TSizeFormat lFormat;
    lFormat.SizeUnit = pUnit;
    lFormat.Decimals = pDecimals;
    lFormat.IncludeUnit = pIncludeUnit;
    TMediaSettings::SetGlobalSizeFormat(lFormat);
  }
  // Each call gives an independent store whose root element is "Root", the name the hand-written
  // XML below uses too.
  static Ref<TXMLOptionsReaderWriter> NewStore()
  {
    return Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("Root"), false, false, 0, true);
  }
};

// Holds only what differs between media; the defaults they share are written out as fixed values
// in the loop.
struct TDefaultsCase
{
  TMediaType Medium;
  bool IncludeExpandedOnly;
  THierarchicalObjectTypes Types;
  bool UseDetailsViewColumns;
  bool ExpandableReport;
  TPresenterIDs Presenters;
  QString Separator;
};

TEST_F(MediaOptions, EveryMediumHasItsDefaults)
{
  const THierarchicalObjectTypes lFolders{htFolder, htFileCollection};
  // cmCSV has no row here because its separator depends on the region;
  // CsvSeparatorFollowsTheRegionAndTheChosenKind covers it.
  const TDefaultsCase lCases[] = {
      {cmScreen, false, lFolders, false, false, {cScantree}, QStringLiteral("\t")},
      {cmExcel, true, lFolders, true, false, {cScantree}, QStringLiteral("\t")},
      {cmText, true, lFolders, true, false, {cScantree}, QStringLiteral(" ")},
      {cmPrinter, true, lFolders, true, false, {cScantree, cPieChart}, QStringLiteral("\t")},
      {cmHTML, false, lFolders, true, true, {cScantree, cPieChart}, QStringLiteral("</td><td>")},
      {cmXML, false, lFolders, false, false, {cScantree}, QStringLiteral("\r\n")},
      {cmMail, true, lFolders, true, false, {cScantree}, QStringLiteral(" ")},
      {cmTouchUI, true, lFolders, true, false, {cScantree}, QStringLiteral("\t")},
      {cmPDF, true, lFolders, true, false, {cScantree, cPieChart}, QStringLiteral("\t")},
      {cmSQLite, false, THierarchicalObjectTypes{htFolder, htFile}, false, false, {cScantree}, QStringLiteral("\r\n")},
  };
  for (const TDefaultsCase& lCase : lCases) {
    SCOPED_TRACE(EnumValueName(lCase.Medium).toStdString());
    const Ref<TMediaSettings> lSettings = Make<TMediaSettings>(lCase.Medium);
    EXPECT_EQ(lSettings->IncludeExpandedOnly(), lCase.IncludeExpandedOnly);
    EXPECT_EQ(lSettings->IncludedObjectTypes(), lCase.Types);
    EXPECT_EQ(lSettings->UseDetailsViewColumns(), lCase.UseDetailsViewColumns);
    EXPECT_EQ(lSettings->ExpandableReport(), lCase.ExpandableReport);
    EXPECT_EQ(lSettings->PresenterIDs(), lCase.Presenters);
    EXPECT_EQ(lSettings->ListSeparator(), lCase.Separator);
    EXPECT_EQ(lSettings->PrintMargins(), TRect::Create(100, 100, 100, 100));
    EXPECT_EQ(lSettings->UseHyperLinks(), hetClickable);
    EXPECT_TRUE(lSettings->AppendtoFiles());
    EXPECT_FALSE(lSettings->UseBoldTextAndColors());
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments. A set with one element does not need them.
    EXPECT_EQ(lSettings->HeaderSettings(), (THeaderSettings{ColumnHeaders, SummaryInformation}));
    EXPECT_EQ(lSettings->RecursionLevel().MetaData, TViewTypeHelper::ToMetaData(vt_DirLevel));
    // The largest signed 32-bit number, held as a floating-point value. It stays as it is while
    // the tree is among the presenters.
    EXPECT_EQ(lSettings->RecursionLevel().Value, 2147483647.0);
  }
}

TEST_F(MediaOptions, AFreshDictionaryHoldsElevenMediaAndRejectsOthers)
{
  const Ref<TMediaOptions> lOptions = Make<TMediaOptions>();
  EXPECT_EQ(lOptions->GetCount(), 11);
  // The media are numbered without gaps, from cmScreen as 0 to cmSQLite as 10, so a plain counter
  // reaches all eleven.
  for (int lMedium = cmScreen; lMedium <= cmSQLite; ++lMedium)
    EXPECT_EQ(lOptions->GetItem(static_cast<TMediaType>(lMedium))->MediaType(), lMedium);
  // 11 is the first number after cmSQLite; the constructor throws instead of falling back to some
  // default.
  EXPECT_THROW(Make<TMediaSettings>(static_cast<TMediaType>(11)), EUnknownEnumException);
}

TEST_F(MediaOptions, CsvSeparatorFollowsTheRegionAndTheChosenKind)
{
  // A QLocale made without arguments takes the current default, which is kept here to be put back.
  const QLocale lPrevious;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const Ref<TMediaSettings> lGerman = Make<TMediaSettings>(cmCSV);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  const Ref<TMediaSettings> lEnglish = Make<TMediaSettings>(cmCSV);
  // Restored before the first check, so the changed default cannot leak into other tests. It also
  // means both separators are read under the old locale: the expected values hold only if the
  // separator is settled when the settings are created.
  QLocale::setDefault(lPrevious);
  EXPECT_EQ(lGerman->ListSeparator(), QStringLiteral(";"));
  EXPECT_EQ(lEnglish->ListSeparator(), QStringLiteral(","));

  // A chosen kind overrides the separator of the region. Setting a text such as "#" then turns the
  // kind back to lsDefault while the text itself stays in force.
  lGerman->SetListSeparatorEnum(lsComma);
  EXPECT_EQ(lGerman->ListSeparator(), QStringLiteral(","));
  lGerman->SetListSeparator(QStringLiteral("#"));
  EXPECT_EQ(lGerman->ListSeparatorEnum(), lsDefault);
  EXPECT_EQ(lGerman->ListSeparator(), QStringLiteral("#"));

  EXPECT_EQ(TListSeparatorTypeHelper::GetSeparator(lsTab), QStringLiteral("\t"));
  EXPECT_EQ(TListSeparatorTypeHelper::GetCaption(lsPipe), QStringLiteral("Pipe Symbol"));
  // A value outside the enumeration throws rather than giving an empty separator.
  EXPECT_THROW(TListSeparatorTypeHelper::GetSeparator(static_cast<TListSeparatorType>(6)), EUnknownEnumException);
}

TEST_F(MediaOptions, LeavingOutTheHeaderDropsColumnHeadersOnlyForCsv)
{
  const Ref<TMediaSettings> lCsv = Make<TMediaSettings>(cmCSV);
  const Ref<TMediaSettings> lText = Make<TMediaSettings>(cmText);
  // Both media start with column headers and summary information. Without the header CSV keeps
  // neither, while text loses only the summary.
  lCsv->SetIncludeHeader(false);
  lText->SetIncludeHeader(false);
  EXPECT_EQ(lCsv->HeaderSettings(), THeaderSettings{});
  EXPECT_EQ(lText->HeaderSettings(), THeaderSettings{ColumnHeaders});
  // False although ColumnHeaders is still set, so column headers alone do not count as a header.
  EXPECT_FALSE(lText->IncludeHeader());
  // Switching the header on again brings back both parts for CSV, not only the summary.
  lCsv->SetIncludeHeader(true);
  EXPECT_EQ(lCsv->HeaderSettings(), (THeaderSettings{ColumnHeaders, SummaryInformation}));
}

TEST_F(MediaOptions, PresenterIdsWithoutTheTreeEmptyADepthLimit)
{
  const Ref<TMediaSettings> lSettings = Make<TMediaSettings>(cmExcel);
  // The tree is still in the list, so the level keeps its default. The next call leaves the tree
  // out and the value drops to -1.
  lSettings->SetPresenterIDs({cScantree, cDetailsList});
  EXPECT_EQ(lSettings->RecursionLevel().Value, 2147483647.0);
  lSettings->SetPresenterIDs({cDetailsList});
  EXPECT_EQ(lSettings->PresenterIDs(), TPresenterIDs{cDetailsList});
  EXPECT_EQ(lSettings->RecursionLevel().Value, -1.0);

  // A level by another column keeps its value.
  TRecursionLevel lBySize = lSettings->RecursionLevel();
  // The level now counts by vt_Allocated instead of vt_DirLevel. The empty presenter list below
  // lacks the tree as well, yet 1024 stays, since only a level by directory depth is reset.
  lBySize.MetaData = TViewTypeHelper::ToMetaData(vt_Allocated);
  lBySize.Value = 1024;
  lSettings->SetRecursionLevel(lBySize);
  lSettings->SetPresenterIDs({});
  EXPECT_EQ(lSettings->RecursionLevel().Value, 1024.0);
}

// The first three fields are the input, the last three what the settings must report for it.
struct TSizeFormatCase
{
  TSizeUnit GlobalUnit;
  TSizeUnit MediumUnit;
  bool IncludeUnits;
  TSizeUnit ExpectedUnit;
  TIncludeUnit ExpectedIncludeUnit;
  bool PlainBytes;
};

TEST_F(MediaOptions, SizeFormatOfANonScreenMedium)
{
  // suDefault takes the global unit, any other unit of the medium wins over it: global suMega with
  // suDefault stays suMega, global suAuto with suKilo gives suKilo. suAuto without units turns
  // into suByte, but UsePlainByteValues stays false there. It is true only in the row that sets
  // suByte and leaves the units out.
  const TSizeFormatCase lCases[] = {
      // Plain byte values need the unit suByte itself, not the unit the format arrives at.
      {suAuto, suDefault, false, suByte, iuNoUnit, false}, {suAuto, suDefault, true, suAuto, iuSizeValues, false},
      {suMega, suDefault, false, suMega, iuNoUnit, false}, {suAuto, suKilo, false, suKilo, iuNoUnit, false},
      {suMega, suByte, false, suByte, iuNoUnit, true},     {suMega, suByte, true, suByte, iuSizeValues, false},
  };
  for (const TSizeFormatCase& lCase : lCases) {
    SCOPED_TRACE(testing::Message() << int(lCase.GlobalUnit) << "/" << int(lCase.MediumUnit) << "/"
                                    << lCase.IncludeUnits);
    // The three decimals must come through unchanged in every row. iuAlways must not: the medium's
    // own IncludeUnits replaces it with iuNoUnit or iuSizeValues.
    SetGlobal(lCase.GlobalUnit, 3, iuAlways);
    const Ref<TMediaSettings> lSettings = Make<TMediaSettings>(cmText);
    lSettings->SetSizeUnit(lCase.MediumUnit);
    lSettings->SetIncludeUnits(lCase.IncludeUnits);
    const TSizeFormat lFormat = lSettings->SizeFormat();
    EXPECT_EQ(lFormat.SizeUnit, lCase.ExpectedUnit);
    EXPECT_EQ(lFormat.IncludeUnit, lCase.ExpectedIncludeUnit);
    EXPECT_EQ(lFormat.Decimals, 3);
    EXPECT_EQ(lSettings->UsePlainByteValues(), lCase.PlainBytes);
  }
}

TEST_F(MediaOptions, TheScreenMediumMirrorsTheGlobalSizeFormat)
{
  SetGlobal(suGiga, 1, iuSizeValues);
  const Ref<TMediaSettings> lScreen = Make<TMediaSettings>(cmScreen);
  // Nothing was set on the screen settings themselves, so the unit can only come from the global
  // format.
  EXPECT_EQ(lScreen->SizeUnit(), suGiga);
  EXPECT_TRUE(lScreen->IncludeUnits());

  // On the screen suDefault changes nothing, and the global unit stays suGiga.
  lScreen->SetSizeUnit(suDefault);
  EXPECT_EQ(TMediaSettings::GlobalSizeFormat().SizeUnit, suGiga);
  lScreen->SetSizeUnit(suKilo);
  lScreen->SetIncludeUnits(false);
  // The setters of the screen medium write through to the model snapshot, so changing its settings
  // changes the global format.
  EXPECT_EQ(TModelSettings::Current()->SizeFormat.SizeUnit, suKilo);
  EXPECT_EQ(TModelSettings::Current()->SizeFormat.IncludeUnit, iuNoUnit);
  EXPECT_EQ(lScreen->SizeFormat(), TMediaSettings::GlobalSizeFormat());

  // Installed accessors replace the model snapshot as the source.
  TSizeFormat lOwned = TSizeFormat::Create(suTera, 2, iuSizeValues);
  // Both accessors hold a reference to lOwned and must not be called after this test ends;
  // TearDown removes them.
  TMediaSettings::InstallGlobalSizeFormat([&lOwned] { return lOwned; },
                                          [&lOwned](const TSizeFormat& pValue) { lOwned = pValue; });
  EXPECT_EQ(lScreen->SizeUnit(), suTera);
  lScreen->SetSizeUnit(suMega);
  EXPECT_EQ(lOwned.SizeUnit, suMega);
  // The snapshot still has the suKilo from before, which shows that suMega went to the accessors
  // alone.
  EXPECT_EQ(TModelSettings::Current()->SizeFormat.SizeUnit, suKilo);
}

TEST_F(MediaOptions, AssignCopiesEveryPublishedSetting)
{
  const Ref<TMediaSettings> lSource = Make<TMediaSettings>(cmPDF);
  // Each value set here differs from the cmPDF default, so a setting that Assign forgets shows up
  // as a default in the copy.
  lSource->SetUseHyperLinks(hetClickableAndColorized);
  lSource->SetAppendtoFiles(false);
  lSource->SetPrintMargins(TRect::Create(1, 2, 3, 4));
  lSource->SetListSeparatorEnum(lsPipe);
  lSource->SetSizeUnit(suKilo);
  lSource->SetIncludeUnits(false);
  lSource->SetIncludedObjectTypes({htFile});
  lSource->SetPresenterIDs({cDetailsList});
  lSource->SetHeaderSettings({});

  const Ref<TMediaOptions> lTarget = Make<TMediaOptions>();
  const Ref<TMediaOptions> lOther = Make<TMediaOptions>();
  // Replaces the default PDF settings of the other dictionary, so lSource itself is what Assign
  // meets there.
  lOther->AddOrSetValue(cmPDF, lSource);
  lTarget->Assign(lOther.get());
  const Ref<TMediaSettings> lCopy = lTarget->GetItem(cmPDF);
  // The target must hold an object of its own; sharing it would let later changes to the source
  // reach the copy.
  EXPECT_NE(lCopy.get(), lSource.get());
  EXPECT_EQ(lCopy->UseHyperLinks(), hetClickableAndColorized);
  EXPECT_FALSE(lCopy->AppendtoFiles());
  EXPECT_EQ(lCopy->PrintMargins(), TRect::Create(1, 2, 3, 4));
  EXPECT_EQ(lCopy->ListSeparatorEnum(), lsPipe);
  EXPECT_EQ(lCopy->SizeUnit(), suKilo);
  EXPECT_FALSE(lCopy->IncludeUnits());
  EXPECT_EQ(lCopy->IncludedObjectTypes(), THierarchicalObjectTypes{htFile});
  EXPECT_EQ(lCopy->PresenterIDs(), TPresenterIDs{cDetailsList});
  // Never set directly: the source got -1 when its presenters were set without the tree, and the
  // copy has to agree.
  EXPECT_EQ(lCopy->RecursionLevel().Value, -1.0);
  EXPECT_EQ(lCopy->HeaderSettings(), THeaderSettings{});
  // Other media keep their defaults.
  EXPECT_TRUE(lTarget->GetItem(cmPrinter)->AppendtoFiles());

  // Copy constructor: same medium, also a separator set as text.
  lSource->SetListSeparator(QStringLiteral("~"));
  // The constructor is given no medium and takes it from the source. lSource now has a separator
  // set as text, which the kind alone could not carry over.
  const Ref<TMediaSettings> lClone = Make<TMediaSettings>(lSource.get());
  EXPECT_EQ(lClone->MediaType(), cmPDF);
  EXPECT_EQ(lClone->ListSeparator(), QStringLiteral("~"));
}

TEST_F(MediaOptions, AssignFromAnotherClassFails)
{
  const Ref<TMediaSettings> lSettings = Make<TMediaSettings>(cmText);
  // A bare TPersistent has no media settings to copy, and Assign must refuse it with an exception
  // instead of leaving the target as it was without a word.
  TPersistent lOther;
  EXPECT_THROW(lSettings->Assign(&lOther), Exception);
}

TEST_F(MediaOptions, FileTypesSelectTheirMedium)
{
  const Ref<TMediaOptions> lOptions = Make<TMediaOptions>();
  // Several filters share a medium, and those without one of their own get the text settings. That
  // includes ffPdf, although a cmPDF medium exists, and ffExcelOpen, while ffExcelSave gives
  // cmExcel.
  const std::pair<TFileFilter, TMediaType> lCases[] = {
      {ffHtml, cmHTML},      {ffCsv, cmCSV},         {ffxmlZippedSave, cmXML}, {ffXmlZippedOpen, cmXML},
      {ffXml, cmXML},        {ffExcelSave, cmExcel}, {ffSQLite, cmSQLite},     {ffPdf, cmText},
      {ffExcelOpen, cmText}, {ffText, cmText},       {ffRtf, cmText},
  };
  for (const auto& [lFilter, lMedium] : lCases) {
    SCOPED_TRACE(EnumValueName(lFilter).toStdString());
    EXPECT_EQ(lOptions->GetSettingsForFileType(lFilter)->MediaType(), lMedium);
  }
}

// ---- Stored form --------------------------------------------------------------------------

TEST_F(MediaOptions, WritingGivesElevenItemsInMediumOrder)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  Make<TMediaOptions>()->WriteProperties(lStore.get(), QStringLiteral("Media"));
  // The store works with a cursor. It goes into the section first and then to its first item; the
  // reads below refer to wherever it stands. The check is fatal because they would mean nothing
  // elsewhere.
  ASSERT_TRUE(lStore->MoveToChildSection(QStringLiteral("Media"), coNever));
  EXPECT_EQ(lStore->ReadObjectType(), QStringLiteral("TMediaOptions"));
  QList<int> lKeys;
  ASSERT_TRUE(lStore->MoveToFirstChild());
  // The cursor already stands on the first item, so the body has to run once before moving on.
  do {
    EXPECT_EQ(lStore->ReadCurrentName(), QStringLiteral("Item"));
    // -1 is no medium, so a failed read also shows up as a wrong entry in the key list.
    int32_t lKey = -1;
    EXPECT_TRUE(lStore->ReadInteger(QStringLiteral("Key"), lKey));
    lKeys.append(lKey);
    EXPECT_TRUE(lStore->SectionExists(QStringLiteral("Value")));
  } while (lStore->MoveToNextSibling());
  EXPECT_EQ(lKeys, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(MediaOptions, WriteAndReadRoundTrip)
{
  const Ref<TMediaOptions> lWritten = Make<TMediaOptions>();
  const Ref<TMediaSettings> lCsv = lWritten->GetItem(cmCSV);
  // The CSV values below differ from the defaults, so they can only reappear by way of the store.
  // Excel gets a single change, and text stays untouched for comparison.
  lCsv->SetListSeparatorEnum(lsTab);
  lCsv->SetPrintMargins(TRect::Create(5, 6, 7, 8));
  lCsv->SetPresenterIDs({cDetailsList, cPieChart});
  lCsv->SetIncludedObjectTypes({htFile});
  lCsv->SetIncludeExpandedOnly(false);
  lCsv->SetSizeUnit(suMega);
  lCsv->SetHeaderSettings({SummaryInformation});
  lWritten->GetItem(cmExcel)->SetUseHyperLinks(hetNotClickable);

  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  lWritten->WriteProperties(lStore.get(), QStringLiteral("Media"));
  // Through the text form of the file, as a saved file would be read.
  const Ref<TXMLOptionsReaderWriter> lReader = NewStore();
  lReader->Assign(QString::fromUtf8(lStore->GetXMLBytes()));

  // Reading goes into a fresh dictionary, so every change found there was really stored and read.
  const Ref<TMediaOptions> lRead = Make<TMediaOptions>();
  EXPECT_TRUE(lRead->ReadProperties(lReader.get(), QStringLiteral("Media")));
  const Ref<TMediaSettings> lCsvRead = lRead->GetItem(cmCSV);
  EXPECT_EQ(lCsvRead->ListSeparatorEnum(), lsTab);
  EXPECT_EQ(lCsvRead->PrintMargins(), TRect::Create(5, 6, 7, 8));
  EXPECT_EQ(lCsvRead->PresenterIDs(), (TPresenterIDs{cDetailsList, cPieChart}));
  EXPECT_EQ(lCsvRead->IncludedObjectTypes(), THierarchicalObjectTypes{htFile});
  EXPECT_FALSE(lCsvRead->IncludeExpandedOnly());
  EXPECT_EQ(lCsvRead->RecursionLevel().MetaData, TViewTypeHelper::ToMetaData(vt_DirLevel));
  // The presenters written for CSV lack the tree, which had set the level to -1. Reading has to
  // arrive at the same value, still by directory depth.
  EXPECT_EQ(lCsvRead->RecursionLevel().Value, -1.0);
  EXPECT_EQ(lCsvRead->SizeUnit(), suMega);
  EXPECT_EQ(lCsvRead->HeaderSettings(), THeaderSettings{SummaryInformation});
  EXPECT_EQ(lRead->GetItem(cmExcel)->UseHyperLinks(), hetNotClickable);
  // The text medium still has its default, so the Excel value did not spill over to it.
  EXPECT_EQ(lRead->GetItem(cmText)->UseHyperLinks(), hetClickable);
}

TEST_F(MediaOptions, TheScreenMediumStoresNoSizeUnit)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  Make<TMediaOptions>()->WriteProperties(lStore.get(), QStringLiteral("Media"));
  const QString lXml = QString::fromUtf8(lStore->GetXMLBytes());
  // Ten media carry their own SizeUnit and IncludeUnits, the screen none.
  EXPECT_EQ(lXml.count(QStringLiteral("<SizeUnit")), 10);
  EXPECT_EQ(lXml.count(QStringLiteral("<IncludeUnits")), 10);
}

TEST_F(MediaOptions, ReadingOneItemChangesOnlyItsMedium)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  // Key 5 is cmCSV and changes one setting. Key 11 belongs to no medium and must be skipped
  // without an exception, unlike in the TMediaSettings constructor. Key 2 has no Value, so that
  // medium keeps its defaults.
  lStore->Assign(QStringLiteral("<Root><Media Type=\"TMediaOptions\">"
                                "<Item><Key>5</Key><Value><AppendtoFiles>False</AppendtoFiles></Value></Item>"
                                "<Item><Key>11</Key><Value><AppendtoFiles>False</AppendtoFiles></Value></Item>"
                                "<Item><Key>2</Key></Item>"
                                "</Media></Root>"));
  const Ref<TMediaOptions> lOptions = Make<TMediaOptions>();
  EXPECT_TRUE(lOptions->ReadProperties(lStore.get(), QStringLiteral("Media")));
  // Walks through all eleven media: CSV alone may have changed.
  for (int lMedium = cmScreen; lMedium <= cmSQLite; ++lMedium)
    EXPECT_EQ(lOptions->GetItem(static_cast<TMediaType>(lMedium))->AppendtoFiles(), lMedium != cmCSV) << lMedium;
  // The store's cursor is back where it started.
  EXPECT_TRUE(lStore->SectionExists(QStringLiteral("Media")));
}

TEST_F(MediaOptions, AMissingSectionReadsNothing)
{
  const Ref<TXMLOptionsReaderWriter> lStore = NewStore();
  const Ref<TMediaOptions> lOptions = Make<TMediaOptions>();
  EXPECT_FALSE(lOptions->ReadProperties(lStore.get(), QStringLiteral("Media")));
  // Looking for a section that is not there must not create it, and the options keep their
  // defaults.
  EXPECT_FALSE(lStore->SectionExists(QStringLiteral("Media")));
  EXPECT_TRUE(lOptions->GetItem(cmCSV)->AppendtoFiles());
}

} // namespace
