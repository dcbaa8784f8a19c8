// The Excel report of scanned trees read back with openpyxl: cell types and number formats,
// links, sheet names, continuation sheets with a small row limit, row groups, appending to
// workbooks of this and other programs, and workbooks that cannot be carried over (kept as
// they were, the report written beside them).
#include "core/composition/Qiv.ServiceLocator.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Excel.h"
#include "tests/reports/drawn/ExcelTestSupport.h"
#include "tests/reports/text/ExportTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

using namespace ExportTest;
using namespace ExcelTest;

namespace {

// Name, Size, Files, Percent, LastChange and FullPath, visible in Excel reports.
Ref<IViewTypeColumns> ExcelColumns()
{
  // The set is made for the screen and Excel media. The order of the types below fixes the sheet
  // columns the tests address: Name is A (0), Size B (1), Files C (2), Percent D (3), LastChange E
  // (4), FullPath F (5). A new type belongs at the end, or the coordinates in the tests shift.
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmExcel});
  for (TViewType lType : {vt_Name, vt_Size, vt_Files, vt_Percent, vt_LastChange, vt_FullPath}) {
    // The column is added with an empty media set, so its visibility in Excel has to be switched
    // on separately in the next step.
    lSet->AddColumn(Own(lType), TMediaTypes());
    lSet->GetColumn(Own(lType))->GetMedia()->GetItem(cmExcel)->SetVisible(true);
  }
  // The visibility was changed on the columns' media items, behind the set's back, so the order of
  // visible columns has to be worked out anew before the set is used.
  lSet->InvalidateVisibleOrder();
  return lSet;
}

// A scanned tree:
//   big.bin (1536 bytes), small.bin (900), q"uote #1.txt (3), sub/c.dat (10),
//   sub/deeper/d (30), sub/deeper/deepest/e (5)
class TExcelTree : public ::testing::Test
{
protected:
  // Builds the files, scans them and publishes the settings, in that order. A skip or a failed
  // ASSERT here ends SetUp, and googletest then leaves out the test body, so the tests can use
  // fTree without a null check.
  void SetUp() override
  {
    if (!HaveOpenpyxl())
      GTEST_SKIP() << "openpyxl is not installed";
    // The tree gets a folder of its own below the temporary one. Reports are written beside it, so
    // they do not become part of the tree, and a listing of the files in fFolder shows reports
    // without tree items.
    fPath = fFolder.filePath(QStringLiteral("tree"));
    // mkpath makes missing parents too, so one call yields sub, deeper and deepest.
    QDir().mkpath(fPath + QStringLiteral("/sub/deeper/deepest"));
    // The sizes are picked around the unit limit: 1536 / 1024 = 1.5 needs KB and a decimal, 900
    // stays below 1024 and in bytes. The name with a quote, a blank and a # tests the links.
    const std::pair<const char*, int> cFiles[] = {{"big.bin", 1536}, {"small.bin", 900},   {"q\"uote #1.txt", 3},
                                                  {"sub/c.dat", 10}, {"sub/deeper/d", 30}, {"sub/deeper/deepest/e", 5}};
    for (const auto& [lName, lSize] : cFiles)
      ASSERT_TRUE(WriteBytes(fPath + QLatin1Char('/') + QString::fromUtf8(lName), QByteArray(lSize, 'x')));
    // The scan comes after the last file is written, as tests count on six files and three folders
    // below the root.
    fTree = std::make_unique<TScannedTree>(fPath);
    ASSERT_TRUE(fTree->Valid());
    TMediaSettings& lMedium = fSettings.Medium(cmExcel);
    lMedium.SetUseDetailsViewColumns(false);
    // Appending is off here, so a test that needs it turns it on and publishes again.
    lMedium.SetAppendtoFiles(false);
    lMedium.SetIncludeUnits(true);
    lMedium.SetSizeUnit(suAuto);
    lMedium.SetUseHyperLinks(hetClickable);
    lMedium.SetHeaderSettings(THeaderSettings{ColumnHeaders});
    Publish();
  }
  // Hands the medium settings as they stand, with the columns and the size and date formats, to
  // the exporters. A test that changes fSettings calls this again before Export.
  void Publish()
  {
    fSettings.Publish(ExcelColumns(), [](TModelSettings& pSettings) {
      // The automatic unit with two decimals gives 1536 bytes the format with KB and .00, which
      // the cell test expects.
      pSettings.SizeFormat = TSizeFormat::Create(suAuto, 2, iuSizeValues);
      pSettings.DateTimeFormat = dfDateTimeISO;
    });
  }
  QString Report(const QString& pName) const { return fFolder.filePath(pName); }
  // Exports the tree into pFile (with pSheet; pMaxRows > 0 limits the rows of a sheet).
  void Export(const QString& pFile, const QString& pSheet = QString(), int pMaxRows = 0)
  {
    // A new exporter for every call: when a test exports twice into one file, the second run knows
    // the first list from the file alone, as a later program run would.
    const Ref<TExcelExport> lExporter = Make<TExcelExport>(pFile, pSheet);
    lExporter->SetMaxRowCount(pMaxRows);
    RunExport(lExporter, TreeSettings(fTree->RootFolder()));
    // The name really written is kept, since it differs from pFile when the former workbook could
    // not be carried over.
    fWritten = lExporter->WrittenFileName();
  }
  // A workbook that cannot be read is recorded as a failure but does not stop the test. The empty
  // object returned then gives empty values in later lookups, so those checks fail too instead of
  // crashing.
  QJsonObject Read(const QString& pFile)
  {
    QString lError;
    const QJsonObject lBook = ReadWorkbook(pFile, lError);
    EXPECT_FALSE(lBook.isEmpty()) << lError.toStdString();
    return lBook;
  }
  // The row (0-based) whose column A holds pName; -1 when none.
  static int RowOf(const QJsonObject& pSheet, const QString& pName)
  {
    // Cells are keyed by their Excel name, so "A3" gives 3 - 1 = 2. The test of the first letter
    // would also take columns from AA on; the sheets searched here end at F. Keys come in text
    // order ("A10" before "A2"), so for a name found twice the row returned need not be the upper
    // one.
    const QJsonObject lCells = pSheet.value(QStringLiteral("cells")).toObject();
    for (auto lAt = lCells.begin(); lAt != lCells.end(); ++lAt)
      if (lAt.key().startsWith(QLatin1Char('A')) &&
          lAt.value().toObject().value(QStringLiteral("value")).toString() == pName)
        return lAt.key().mid(1).toInt() - 1;
    return -1;
  }

  // Members are destroyed in reverse order, so the temporary folder, declared first, is removed
  // after the tree and the settings are gone.
  QTemporaryDir fFolder;
  QString fPath;
  std::unique_ptr<TScannedTree> fTree;
  TPublishedExportSettings fSettings;
  QString fWritten;
};

TEST_F(TExcelTree, CellsHaveTheirTypesNumberFormatsAndLinks)
{
  const QString lFile = Report(QStringLiteral("report.xlsx"));
  Export(lFile, QStringLiteral("Tree"));
  const QJsonObject lBook = Read(lFile);
  // The exact list also shows that no empty default sheet was left in the workbook.
  ASSERT_EQ(SheetNames(lBook), QStringList{QStringLiteral("Tree")});
  const QJsonObject lSheet = Sheet(lBook, 0);
  // Column headers: bold with a thin bottom border.
  const QJsonObject lHeader = CellOf(lSheet, QStringLiteral("B1"));
  EXPECT_EQ(lHeader.value(QStringLiteral("value")).toString(), QStringLiteral("Size"));
  EXPECT_TRUE(lHeader.value(QStringLiteral("bold")).toBool());
  EXPECT_EQ(lHeader.value(QStringLiteral("border")).toString(), QStringLiteral("thin"));

  // Rows are 0-based and row 0 holds the headers, so a result above 0 means both that the name was
  // found (not -1) and that it stands below the headers.
  const int lBig = RowOf(lSheet, QStringLiteral("big.bin"));
  const int lSmall = RowOf(lSheet, QStringLiteral("small.bin"));
  ASSERT_GT(lBig, 0);
  ASSERT_GT(lSmall, 0);
  // 1536 bytes: 1.5 with two decimals and KB; 900 bytes: 900 Bytes without decimals.
  const QJsonObject lBigSize = CellOf(lSheet, Coordinate(1, lBig));
  // openpyxl marks a numeric cell with "n" and a text cell with "s". The size has to be a number
  // so that Excel can add and sort it.
  EXPECT_EQ(lBigSize.value(QStringLiteral("type")).toString(), QStringLiteral("n"));
  EXPECT_DOUBLE_EQ(lBigSize.value(QStringLiteral("value")).toDouble(), 1.5);
  // The unit lives in the number format as a quoted literal: the cell holds 1.5 and Excel shows
  // 1.50 KB.
  EXPECT_EQ(lBigSize.value(QStringLiteral("format")).toString(), QStringLiteral("#,0.00 \"KB\""));
  const QJsonObject lSmallSize = CellOf(lSheet, Coordinate(1, lSmall));
  EXPECT_DOUBLE_EQ(lSmallSize.value(QStringLiteral("value")).toDouble(), 900);
  EXPECT_EQ(lSmallSize.value(QStringLiteral("format")).toString(), QStringLiteral("#,0 \"Bytes\""));
  // Counts are plain numbers; the share of the parent a fraction with the percent format.
  const int lSub = RowOf(lSheet, QStringLiteral("sub"));
  ASSERT_GT(lSub, 0);
  // The count covers the whole branch, not just the files directly in the folder: sub/c.dat,
  // sub/deeper/d and sub/deeper/deepest/e make 3.
  EXPECT_EQ(CellOf(lSheet, Coordinate(2, lSub)).value(QStringLiteral("value")).toDouble(), 3);
  const QJsonObject lPercent = CellOf(lSheet, Coordinate(3, lBig));
  EXPECT_EQ(lPercent.value(QStringLiteral("format")).toString(), QStringLiteral("#,0.00%"));
  // Excel multiplies by 100 when it shows a percent format, so the stored share has to lie between
  // 0 and 1; a value such as 61.8 would be shown as 6180.00%.
  EXPECT_GT(lPercent.value(QStringLiteral("value")).toDouble(), 0.0);
  EXPECT_LE(lPercent.value(QStringLiteral("value")).toDouble(), 1.0);
  // ISO dates are real dates.
  const QJsonObject lDate = CellOf(lSheet, Coordinate(4, lBig));
  EXPECT_TRUE(lDate.value(QStringLiteral("date")).toBool())
      << lDate.value(QStringLiteral("value")).toString().toStdString();
  // The year is compared with that of the file itself, not with the clock, so a run across New
  // Year's Eve still agrees.
  EXPECT_EQ(lDate.value(QStringLiteral("value")).toString().left(4),
            QString::number(QFileInfo(fPath + QStringLiteral("/big.bin")).lastModified().date().year()));
  // Names and paths link to the items; awkward characters are percent-encoded.
  const int lQuote = RowOf(lSheet, QStringLiteral("q\"uote #1.txt"));
  ASSERT_GT(lQuote, 0);
  const QString lLink = CellOf(lSheet, Coordinate(0, lQuote)).value(QStringLiteral("link")).toString();
  // The link is decoded and compared as a path. With a bare # the URL would end its path there and
  // the rest of the name would become a fragment, so this check needs the percent-encoding to be
  // right.
  EXPECT_EQ(QUrl(lLink).toLocalFile(), fPath + QStringLiteral("/q\"uote #1.txt")) << lLink.toStdString();
  EXPECT_EQ(CellOf(lSheet, Coordinate(5, lBig)).value(QStringLiteral("value")).toString(),
            fPath + QStringLiteral("/big.bin"));
  EXPECT_EQ(QUrl(CellOf(lSheet, Coordinate(5, lBig)).value(QStringLiteral("link")).toString()).toLocalFile(),
            fPath + QStringLiteral("/big.bin"));
}

TEST_F(TExcelTree, SheetNamesAreValidUniqueAndCutTo31)
{
  const QString lFile = Report(QStringLiteral("names.xlsx"));
  fSettings.Medium(cmExcel).SetAppendtoFiles(true);
  Publish();
  // 34 characters with seven that Excel forbids in sheet names. Each of them becomes an
  // underscore, and the cut to 31 drops the final "ail".
  const QString lName = QStringLiteral("a/b*c?d[e]f:g and a very long tail");
  Export(lFile, lName);
  // The second export has to find the sheet under its replaced and cut name. A search with the raw
  // name would find nothing and add another sheet.
  Export(lFile, lName);
  const QStringList lNames = SheetNames(Read(lFile));
  ASSERT_EQ(lNames.size(), 1) << lNames.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(lNames.first(), QStringLiteral("a_b_c_d_e_f_g and a very long t"));
  // Without a sheet name every list gets a sheet of its own, at the first position.
  Export(lFile);
  const QStringList lMore = SheetNames(Read(lFile));
  ASSERT_EQ(lMore.size(), 2);
  EXPECT_EQ(lMore.at(1), lNames.first());
  EXPECT_NE(lMore.at(0), lNames.first());
}

TEST_F(TExcelTree, SecondListWithTheSameSheetGoesThreeRowsBelow)
{
  const QString lFile = Report(QStringLiteral("twice.xlsx"));
  fSettings.Medium(cmExcel).SetAppendtoFiles(true);
  Publish();
  Export(lFile, QStringLiteral("Both"));
  const QJsonObject lFirst = Sheet(Read(lFile), 0);
  // Finds the last row in use as the highest number among the cell names. Cutting off one
  // character is enough as the columns are single letters. If the list ends in row 10, rows 11 and
  // 12 have to be empty and the new headers stand in A13.
  int lLast = 0;
  for (const QString& lKey : lFirst.value(QStringLiteral("cells")).toObject().keys())
    lLast = std::max(lLast, QStringView(lKey).mid(1).toInt());
  Export(lFile, QStringLiteral("Both"));
  const QJsonObject lBook = Read(lFile);
  ASSERT_EQ(SheetNames(lBook), QStringList{QStringLiteral("Both")});
  const QJsonObject lSheet = Sheet(lBook, 0);
  // Two empty rows, then the column headers again.
  EXPECT_EQ(CellOf(lSheet, QStringLiteral("A%1").arg(lLast + 3)).value(QStringLiteral("value")).toString(),
            QStringLiteral("Name"));
  // CellOf gives an empty object for a cell the sheet does not hold, which is how these tests ask
  // for an empty cell.
  EXPECT_TRUE(CellOf(lSheet, QStringLiteral("A%1").arg(lLast + 1)).isEmpty());
  EXPECT_TRUE(CellOf(lSheet, QStringLiteral("A%1").arg(lLast + 2)).isEmpty());
  // The first list's links came back from the file and were written again.
  EXPECT_FALSE(CellOf(lSheet, QStringLiteral("A2")).value(QStringLiteral("link")).toString().isEmpty());
}

TEST_F(TExcelTree, LongListsContinueOnFurtherSheetsWithTheirHeadersAndNoGroups)
{
  const QString lFile = Report(QStringLiteral("long.xlsx"));
  // Groups are turned on so that their absence on the continuation sheets below means something.
  fSettings.Medium(cmExcel).SetExpandableReport(true);
  Publish();
  // Rows 0 to 3 on a sheet: the header and three items.
  Export(lFile, QStringLiteral("Long"), 4);
  const QJsonObject lBook = Read(lFile);
  const QStringList lNames = SheetNames(lBook);
  // An ASSERT, as the next checks read the names at 0 to 2. Nine items at three a sheet fill three
  // sheets.
  ASSERT_GE(lNames.size(), 3) << lNames.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(lNames.at(0), QStringLiteral("Long"));
  EXPECT_EQ(lNames.at(1), QStringLiteral("Long (2)"));
  EXPECT_EQ(lNames.at(2), QStringLiteral("Long (3)"));
  QStringList lItems;
  // Sheets beyond the third, if there were some, are checked in the same way: headers again in A1,
  // items in A2 to A4, nothing in A5.
  for (qsizetype i = 0; i < lNames.size(); ++i) {
    const QJsonObject lSheet = Sheet(lBook, int(i));
    EXPECT_EQ(CellOf(lSheet, QStringLiteral("A1")).value(QStringLiteral("value")).toString(), QStringLiteral("Name"));
    for (int lRow = 1; lRow < 4; ++lRow) {
      const QJsonObject lCell = CellOf(lSheet, Coordinate(0, lRow));
      // A sheet that is not full leaves cells empty; they are no items.
      if (!lCell.isEmpty())
        lItems.append(lCell.value(QStringLiteral("value")).toString());
    }
    EXPECT_TRUE(CellOf(lSheet, QStringLiteral("A5")).isEmpty());
    if (i > 0) {
      // The first sheet is left out of this check, so groups there neither pass nor fail it.
      EXPECT_TRUE(lSheet.value(QStringLiteral("rows")).toObject().isEmpty()) << "row groups on sheet " << i;
    }
  }
  // Every item below the root once: three folders, six files.
  EXPECT_EQ(lItems.size(), 9) << lItems.join(QLatin1Char('|')).toStdString();
  // The list counts whole entries, so "deeper" is not taken for "e". The deepest item being there
  // once shows that the change of sheet neither drops nor repeats rows.
  EXPECT_EQ(lItems.count(QStringLiteral("e")), 1);
}

TEST_F(TExcelTree, ExpandableReportsGroupTheRowsOfEveryFolderBelowIt)
{
  const QString lFile = Report(QStringLiteral("groups.xlsx"));
  fSettings.Medium(cmExcel).SetExpandableReport(true);
  Publish();
  Export(lFile, QStringLiteral("Groups"));
  const QJsonObject lSheet = Sheet(Read(lFile), 0);
  const QJsonObject lRows = lSheet.value(QStringLiteral("rows")).toObject();
  // The row map is keyed by Excel's 1-based row number, hence the + 1. A row without an entry
  // reads as level 0, the same as a row that is not grouped, so the name is first checked to be in
  // the sheet.
  auto lLevel = [&](const QString& pName) {
    const int lRow = RowOf(lSheet, pName);
    EXPECT_GE(lRow, 0) << pName.toStdString();
    return lRows.value(QString::number(lRow + 1)).toObject().value(QStringLiteral("level")).toInt();
  };
  // A name that is not found would read as not hidden. The names asked for below have been through
  // lLevel before, which reports a missing one.
  auto lHidden = [&](const QString& pName) {
    return lRows.value(QString::number(RowOf(lSheet, pName) + 1)).toObject().value(QStringLiteral("hidden")).toBool();
  };
  // The rows of the root's view: one outline level per folder below them.
  EXPECT_EQ(lLevel(QStringLiteral("sub")), 0);
  // The level is the depth below the root's own list: sub/c.dat is one folder down (1),
  // sub/deeper/d two (2), sub/deeper/deepest/e three (3).
  EXPECT_EQ(lLevel(QStringLiteral("c.dat")), 1);
  EXPECT_EQ(lLevel(QStringLiteral("deeper")), 1);
  EXPECT_EQ(lLevel(QStringLiteral("d")), 2);
  EXPECT_EQ(lLevel(QStringLiteral("e")), 3);
  // The first level is shown, deeper levels are collapsed.
  EXPECT_FALSE(lHidden(QStringLiteral("c.dat")));
  EXPECT_FALSE(lHidden(QStringLiteral("deeper")));
  EXPECT_TRUE(lHidden(QStringLiteral("d")));
  EXPECT_TRUE(lHidden(QStringLiteral("e")));
}

TEST_F(TExcelTree, AppendingToAnotherProgramsWorkbookKeepsItsSheets)
{
  const QString lFile = Report(QStringLiteral("foreign.xlsx"));
  QString lError;
  // The script uses openpyxl and path without defining them, so it depends on MakeWorkbook to
  // supply both. It holds one example of each thing to be kept: font, number format, link,
  // formula, column width, outline level and a second sheet.
  ASSERT_TRUE(MakeWorkbook(lFile, QStringLiteral(R"(
from openpyxl.styles import Font
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Budget"
ws["A1"] = "Item"
ws["A1"].font = Font(bold=True)
ws["B1"] = 1234.5
ws["B1"].number_format = "#,##0.00"
ws["A2"] = "Link"
ws["A2"].hyperlink = "https://example.org/x"
ws["C3"] = "=B1*2"
ws.column_dimensions["A"].width = 30
ws.row_dimensions[2].outlineLevel = 1
wb.create_sheet("Notes")["A1"] = "kept"
wb.save(path)
)"),
                           lError))
      << lError.toStdString();
  // The width is read before the export, so that two values read from files are compared and not
  // the 30 of the script, which may be stored differently.
  const double lWidth =
      Sheet(Read(lFile), 0).value(QStringLiteral("widths")).toObject().value(QStringLiteral("A")).toDouble();
  fSettings.Medium(cmExcel).SetAppendtoFiles(true);
  Publish();
  Export(lFile, QStringLiteral("Scan"));
  // Written into the file itself, not beside it: this workbook holds nothing that stops it from
  // being carried over.
  EXPECT_EQ(fWritten, lFile);
  const QJsonObject lBook = Read(lFile);
  // The new sheet goes to the front, so Budget is now at 1 and Notes at 2 in the checks below.
  EXPECT_EQ(SheetNames(lBook),
            (QStringList{QStringLiteral("Scan"), QStringLiteral("Budget"), QStringLiteral("Notes")}));
  const QJsonObject lBudget = Sheet(lBook, 1);
  EXPECT_EQ(CellOf(lBudget, QStringLiteral("A1")).value(QStringLiteral("value")).toString(), QStringLiteral("Item"));
  EXPECT_TRUE(CellOf(lBudget, QStringLiteral("A1")).value(QStringLiteral("bold")).toBool());
  EXPECT_DOUBLE_EQ(CellOf(lBudget, QStringLiteral("B1")).value(QStringLiteral("value")).toDouble(), 1234.5);
  EXPECT_EQ(CellOf(lBudget, QStringLiteral("B1")).value(QStringLiteral("format")).toString(),
            QStringLiteral("#,##0.00"));
  EXPECT_EQ(CellOf(lBudget, QStringLiteral("A2")).value(QStringLiteral("link")).toString(),
            QStringLiteral("https://example.org/x"));
  // The formula has to come back as a formula; a value in its place would no longer follow B1.
  EXPECT_EQ(CellOf(lBudget, QStringLiteral("C3")).value(QStringLiteral("value")).toString(), QStringLiteral("=B1*2"));
  // The width survives the round trip unchanged (the writer's padding is not added twice).
  EXPECT_NEAR(lBudget.value(QStringLiteral("widths")).toObject().value(QStringLiteral("A")).toDouble(), lWidth, 0.01);
  // Guards the comparison above: if the column had no width in either file, both would read 0 and
  // agree.
  EXPECT_GE(lWidth, 30.0);
  EXPECT_EQ(lBudget.value(QStringLiteral("rows"))
                .toObject()
                .value(QStringLiteral("2"))
                .toObject()
                .value(QStringLiteral("level"))
                .toInt(),
            1);
  EXPECT_EQ(CellOf(Sheet(lBook, 2), QStringLiteral("A1")).value(QStringLiteral("value")).toString(),
            QStringLiteral("kept"));
  EXPECT_EQ(CellOf(Sheet(lBook, 0), QStringLiteral("A1")).value(QStringLiteral("value")).toString(),
            QStringLiteral("Name"));
}

struct TKeptCase
{
  // Becomes part of the test's name, so it has to be unique in the suite and free of blanks and
  // hyphens.
  const char* Name;
  const char* Code; // Python making the former file at "path"; empty: bytes that are no workbook
};

// TExcelTree is already a googletest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base. Each case gets a tree and a folder of its own.
class TKeptWorkbook : public TExcelTree, public ::testing::WithParamInterface<TKeptCase>
{
};

TEST_P(TKeptWorkbook, IsNeverReplacedTheReportGoesBesideIt)
{
  const TKeptCase lCase = GetParam();
  const QString lFile = Report(QStringLiteral("former.xlsx"));
  const QString lCode = QString::fromUtf8(lCase.Code);
  // The bytes begin like a ZIP archive, the container of xlsx files, so looking at the start of
  // the file is not enough to tell that it is no workbook.
  if (lCode.isEmpty())
    ASSERT_TRUE(WriteBytes(lFile, QByteArrayLiteral("PK\x03\x04 not really a workbook")));
  else {
    QString lError;
    ASSERT_TRUE(MakeWorkbook(lFile, lCode, lError)) << lError.toStdString();
  }
  // The whole file is compared byte by byte later, so even writing the same contents anew would be
  // noticed.
  const QByteArray lFormer = ReadBytes(lFile);
  fSettings.Medium(cmExcel).SetAppendtoFiles(true);
  Publish();
  Export(lFile, QStringLiteral("Scan"));
  EXPECT_EQ(ReadBytes(lFile), lFormer);
  // The number goes before the suffix, so the file still opens as a workbook.
  const QString lBeside = Report(QStringLiteral("former (2).xlsx"));
  EXPECT_EQ(fWritten, lBeside);
  // The workbook beside holds the new sheet alone; no sheet of the former one was copied.
  EXPECT_EQ(SheetNames(Read(lBeside)), QStringList{QStringLiteral("Scan")});
}

// Three reasons for not carrying a workbook over: it cannot be read, it holds a chart, it holds
// merged cells. The last two are sound workbooks that openpyxl itself wrote.
INSTANTIATE_TEST_SUITE_P(Workbooks, TKeptWorkbook,
                         ::testing::Values(TKeptCase{"Unreadable", ""}, TKeptCase{"Chart", R"(
from openpyxl.chart import BarChart, Reference
wb = openpyxl.Workbook()
ws = wb.active
for i in range(1, 5):
    ws.append([i, i * i])
chart = BarChart()
chart.add_data(Reference(ws, min_col=2, min_row=1, max_row=4))
ws.add_chart(chart, "D2")
wb.save(path)
)"},
                                           TKeptCase{"MergedCells", R"(
wb = openpyxl.Workbook()
ws = wb.active
ws["A1"] = "wide"
ws.merge_cells("A1:C1")
wb.save(path)
)"}),
                         [](const ::testing::TestParamInfo<TKeptCase>& pInfo) {
                           return std::string(pInfo.param.Name);
                         });

// Offers titles and no other interface, so the exporter finds no format it could write, and names
// it by its title in the error.
class TPictureOnlyPresenter : public TInterfacedObject, public virtual IHasTitle
{
public:
  QString GetTitle() override { return QStringLiteral("Chart"); }
  QString GetSubTitle() override { return QString(); }
  QString GetTitle(TMarkState) override { return GetTitle(); }
  QString GetDescription(TMarkState) override { return QString(); }
};

TEST_F(TExcelTree, FailedExportWritesNothing)
{
  const QString lFile = Report(QStringLiteral("failed.xlsx"));
  TExportSettings lSettings = TreeSettings(fTree->RootFolder());
  // It comes after what TreeSettings put into the list, so an exporter that saved after each
  // presenter would already have left a file when this one fails.
  lSettings.Presenter.append(Make<TPictureOnlyPresenter>());
  const Ref<TExcelExport> lExporter = Make<TExcelExport>(lFile, QStringLiteral("X"));
  // Caught by hand rather than with EXPECT_THROW because the message is checked too. An exception
  // of another type leaves the block and fails the test.
  try {
    RunExport(lExporter, lSettings);
    ADD_FAILURE() << "the picture-only presenter was exported";
  } catch (const EInvalidOp& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("Chart could not be exported to Excel as no compatible format was found."));
  }
  // Hidden files are listed as well, to catch a temporary file left behind. The tree is a folder
  // and does not appear.
  EXPECT_TRUE(QDir(fFolder.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(ExcelExportRegistration, ContainerMakesTheExcelReportForEveryExcelSuffix)
{
  // The registration has to come before Build, and Build before the first Resolve.
  RegisterExcelExporter();
  TQivGlobalContainer::Build();
  // The key alone chooses the exporter; the path in the arguments stays the same. The key xls is
  // served too, although CreateForFile refuses to make a workbook with that suffix.
  for (const char* lKey : {"xlsx", "xlsm", "xls"}) {
    const Ref<IExportMaster> lExporter = TQivGlobalContainer::Resolve<IExportMaster>(
        QString::fromLatin1(lKey), {QStringLiteral("/nowhere/x.xlsx"), QStringLiteral("Sheet")});
    // The path does not exist and need not, as the exporter is made but no export is run.
    ASSERT_TRUE(Supports<TExcelExport>(lExporter)) << lKey;
    EXPECT_EQ(Supports<TExcelExport>(lExporter)->FilePath(), QStringLiteral("/nowhere/x.xlsx"));
  }
}

} // namespace
