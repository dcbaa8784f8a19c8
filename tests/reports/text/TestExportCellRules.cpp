// The cells of the scan tree's rows made by their columns' rules (TViewModelCells, decided
// once per list) against the view model's text of every cell, over a tree of awkward names,
// a table of columns, size formats and percentage bases; and whole CSV and text reports
// written by the rules against those written cell by cell through the view model.
#include "model/Qiv.MetaData.Cache.h"
#include "tests/reports/text/ExportTestSupport.h"

#include <QRegularExpression>
#include <gtest/gtest.h>
#include <optional>
#include <set>

using namespace ExportTest;

namespace {

// The columns of the table: names and paths, sizes and counts, shares, dates, texts of the
// node and of the root, and the view model's own (costs, changes).
const TViewType cRuleColumns[] = {vt_Name,
                                  vt_Title,
                                  vt_DisplayPath,
                                  vt_FullPath,
                                  vt_Size,
                                  vt_Allocated,
                                  vt_Files,
                                  vt_Folders,
                                  vt_Percent,
                                  vt_LastChange,
                                  vt_LastAccess,
                                  vt_CreationDate,
                                  vt_Attributes,
                                  vt_Extension,
                                  vt_Owner,
                                  vt_Wasted,
                                  vt_CDSize,
                                  vt_AverageFileSize,
                                  vt_CompressionRate,
                                  vt_DirLevel,
                                  vt_PathLength,
                                  vt_NameWithoutExtension,
                                  vt_Cost,
                                  vt_SizeChange,
                                  vt_SizeChangePercent,
                                  vt_Error,
                                  vt_ErrorCode,
                                  vt_FileType};

// The percentage bases of the table: the default, a size and the file count.
const std::optional<TViewType> cPercentBases[] = {std::nullopt, vt_Size, vt_Files};

// A report without its drive line (the free space of the volume may change between two).
QByteArray WithoutDriveLine(const QByteArray& pReport)
{
  return QString::fromUtf8(pReport)
      .remove(QRegularExpression(QStringLiteral("^Drive: [^\\r\\n]*\\r\\n"), QRegularExpression::MultilineOption))
      .toUtf8();
}

// A view model that writes the texts of the scan tree's own: the exporters ask it cell by
// cell, as they ask any view model that is not the scan tree's.
class TCellByCellViewModel : public TDefaultHierarchicalViewModelProvider
{
public:
  using TDefaultHierarchicalViewModelProvider::TDefaultHierarchicalViewModelProvider;
};

// A scanned tree of awkward names and dense files (so that sizes and allocations differ).
class TCellRules : public ::testing::Test
{
protected:
  void SetUp() override
  {
    fBuilt = std::make_unique<ScanTest::TTree>(QStringList{
        QStringLiteral("--hostile"), QStringLiteral("--dense"), QStringLiteral("--files"), QStringLiteral("40"),
        QStringLiteral("--dirs"), QStringLiteral("6"), QStringLiteral("--seed"), QStringLiteral("3")});
    ASSERT_FIXTURE(fBuilt->Outcome());
    fTree = std::make_unique<TScannedTree>(fBuilt->Path());
    ASSERT_TRUE(fTree->RootFolder());
  }

  // Every row of the tree: the root folder, the folders, the files nodes and the files.
  QList<Ref<IMetaDataFormatter>> Rows() const
  {
    QList<Ref<IMetaDataFormatter>> lRows{Ref<IMetaDataFormatter>(fTree->RootFolder())};
    for (qsizetype i = 0; i < lRows.size(); ++i) {
      const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lRows.at(i));
      if (!lElement || lElement->GetHierarchicalObjectType() == htFile)
        continue;
      const Ref<IHierarchicalElementEnumerator> lChildren =
          lElement->GetEnumeratorFiltered(FoldersAndFiles())->GetValue();
      while (lChildren && lChildren->MoveNext())
        lRows.append(Ref<IMetaDataFormatter>(lChildren->GetCurrent()));
    }
    return lRows;
  }

  // Every column of the table visible in text and CSV reports, 40 characters wide in text.
  static Ref<IViewTypeColumns> RuleColumns()
  {
    const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmText, cmCSV});
    for (TViewType lType : cRuleColumns) {
      lSet->AddColumn(Own(lType), TMediaTypes());
      for (TMediaType lMedia : {cmText, cmCSV})
        lSet->GetColumn(Own(lType))->GetMedia()->GetItem(lMedia)->SetVisible(true);
      // Wide enough for most cells of the fixed-width report, too narrow for long paths.
      lSet->GetColumn(Own(lType))->GetMedia()->GetItem(cmText)->SetWidth(40);
    }
    lSet->InvalidateVisibleOrder();
    return lSet;
  }

  static void SetPercentBase(TModelSettings& pSettings, const std::optional<TViewType>& pBase)
  {
    if (pBase)
      pSettings.DefaultViewTypeForPercent = Own(*pBase);
  }

  std::unique_ptr<ScanTest::TTree> fBuilt;
  std::unique_ptr<TScannedTree> fTree;
};

TEST_F(TCellRules, EveryCellByItsColumnsRuleIsTheViewModelsText)
{
  const TSizeFormat cFormats[] = {TSizeFormat::Default(), TSizeFormat::Plain(),
                                  TSizeFormat::Create(suKilo, 2, iuSizeValues),
                                  TSizeFormat::Create(suMega, 1, iuNoUnit), TSizeFormat::Create(suByte, 0, iuAlways)};
  const QList<Ref<IMetaDataFormatter>> lRows = Rows();
  ASSERT_GT(lRows.size(), 50);
  TPublishedExportSettings lPublished;
  // Values are read as an export reads them: at once, never by a background query that
  // answers the first question with nothing.
  TMetaDataCache::BeginNoAsync();
  struct TEndNoAsync
  {
    ~TEndNoAsync() { TMetaDataCache::EndNoAsync(); }
  } lEndNoAsync;
  const Ref<TDefaultHierarchicalViewModelProvider> lViewModel = Make<TDefaultHierarchicalViewModelProvider>(QString());
  ASSERT_TRUE(lViewModel->TextsAreCellRules());
  EXPECT_FALSE(Make<TCellByCellViewModel>(QString())->TextsAreCellRules());
  // Which rules the table reached: each must be met, or the table proves nothing of it.
  std::set<std::pair<int, int>> lKinds;
  int lNumbers = 0;
  for (const std::optional<TViewType>& lBase : cPercentBases) {
    lPublished.Publish(nullptr, [&](TModelSettings& pSettings) { SetPercentBase(pSettings, lBase); });
    const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
    for (TViewType lType : cRuleColumns) {
      const TViewModelCells::TRule lRule = TViewModelCells::RuleOf(*lSettings, Own(lType));
      lKinds.insert({lRule.Kind, lRule.Kind == TViewModelCells::ckFormatted ? int(lRule.Formatted) : -1});
      for (const TSizeFormat& lFormat : cFormats) {
        const bool lNumber = TViewModelCells::IsPlainNumber(lRule, lFormat);
        lNumbers += lNumber ? 1 : 0;
        for (const Ref<IMetaDataFormatter>& lRow : lRows) {
          const QString lExpected = lViewModel->GetText(lRow, Own(lType), nullptr, lFormat);
          const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(lRow);
          SCOPED_TRACE(::testing::Message() << "column " << TMetaDataHelper::GetCanonicalName(Own(lType)).toStdString()
                                            << ", unit " << int(lFormat.SizeUnit) << ", row "
                                            << lRow->GetFormattedString(Own(vt_FullPath)).toStdString());
          if (lRule.Kind != TViewModelCells::ckOwn) {
            EXPECT_EQ(TViewModelCells::Text(*lSettings, lRule, lRow.get(), lObject.get(), lFormat).toStdString(),
                      lExpected.toStdString());
          }
          if (lNumber) {
            const int64_t lValue = TViewModelCells::PlainNumber(*lSettings, lRule, lRow.get(), lObject.get());
            EXPECT_EQ((lValue == NoPlainValue ? QString() : QString::number(lValue)).toStdString(),
                      lExpected.toStdString());
          }
        }
      }
    }
  }
  for (const std::pair<int, int>& lKind :
       {std::pair<int, int>{TViewModelCells::ckOwn, -1}, std::pair<int, int>{TViewModelCells::ckValue, -1},
        std::pair<int, int>{TViewModelCells::ckFormatted, THierarchicalComparer::fkObjectText},
        std::pair<int, int>{TViewModelCells::ckFormatted, THierarchicalComparer::fkCount},
        std::pair<int, int>{TViewModelCells::ckFormatted, THierarchicalComparer::fkPercent}})
    EXPECT_TRUE(lKinds.count(lKind)) << "rule " << lKind.first << "/" << lKind.second << " not met";
  EXPECT_GT(lNumbers, 0);
}

// The CSV, tab-separated and fixed-width reports of the scan tree's view model (cells by
// their rules, numbers written as digits) are those of a view model asked cell by cell,
// byte for byte, with and without units, in every percentage base, with a separator that
// numbers hold too.
TEST_F(TCellRules, ReportsByTheRulesAreTheReportsWrittenCellByCell)
{
  struct TCase
  {
    const char* Name;
    bool Units;
    TSizeUnit Unit;
    const char* Separator;
  };
  const TCase cCases[] = {{"units", true, suAuto, ","},
                          {"bytes", false, suByte, ","},
                          {"bytes, separator of digits", false, suByte, "1"},
                          {"megabytes without unit", false, suMega, ";"}};
  TPublishedExportSettings lPublished;
  int lReports = 0;
  for (const TCase& lCase : cCases)
    for (const std::optional<TViewType>& lBase : cPercentBases) {
      SCOPED_TRACE(::testing::Message() << lCase.Name << ", base " << (lBase ? int(*lBase) : -1));
      for (TMediaType lMedia : {cmCSV, cmText}) {
        lPublished.Medium(lMedia).SetUseDetailsViewColumns(false);
        lPublished.Medium(lMedia).SetHeaderSettings(THeaderSettings{ColumnHeaders});
        lPublished.Medium(lMedia).SetAppendtoFiles(false);
        lPublished.Medium(lMedia).SetIncludeUnits(lCase.Units);
        lPublished.Medium(lMedia).SetSizeUnit(lCase.Unit);
      }
      lPublished.Medium(cmCSV).SetListSeparator(QString::fromLatin1(lCase.Separator));
      lPublished.Publish(RuleColumns(), [&](TModelSettings& pSettings) { SetPercentBase(pSettings, lBase); });
      for (const char* lKind : {"csv", "tab-separated", "fixed-width"}) {
        QByteArray lTexts[2];
        for (int lByRules = 0; lByRules < 2; ++lByRules) {
          const QString lFile = fTree->Report(QStringLiteral("report-%1-%2.txt").arg(lReports).arg(lByRules));
          const std::string_view lName(lKind);
          const Ref<TFileStreamExport> lExporter = lName == "csv" ? Ref<TFileStreamExport>(Make<TCSVExport>(lFile))
                                                   : lName == "tab-separated"
                                                       ? Ref<TFileStreamExport>(Make<TTextExport>(lFile))
                                                       : Ref<TFileStreamExport>(Make<TFormattedTextExport>(lFile));
          TExportSettings lSettings = TreeSettings(fTree->RootFolder());
          if (!lByRules)
            lSettings.Presenter = {Ref<IInterface>(Make<TCellByCellViewModel>(QString()))};
          RunExport(lExporter, lSettings);
          lTexts[lByRules] = WithoutDriveLine(ReadBytes(lFile));
        }
        ++lReports;
        ASSERT_GT(lTexts[0].count("\r\n"), 50) << lKind;
        EXPECT_EQ(lTexts[1].toStdString(), lTexts[0].toStdString()) << lKind;
      }
    }
}

} // namespace
