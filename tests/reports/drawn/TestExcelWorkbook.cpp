// The Excel workbook: number formats, sheet names (unique, 31 characters, invalid characters
// replaced), continuation sheets, links beyond the hyperlink limit, cells from texts, the
// refused Excel 97 format, and a written workbook read back with openpyxl.
#include "core/base/Qiv.Exceptions.h"
#include "reports/drawn/Qiv.XLSReadWrite.Workbook.h"
#include "tests/reports/drawn/ExcelTestSupport.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ExcelTest;

namespace {

struct TFormatCase
{
  TViewType Column;
  int Decimals;
  // Given as the size texts carry it, perhaps with a blank in front. The format puts in one blank
  // of its own, so " KB" does not yield two.
  const char* Unit;
  const char* Expected;
};

class TNumberFormats : public ::testing::TestWithParam<TFormatCase>
{
};

// Calls the static function directly, without a workbook. Decimals are a wish: byte units in
// either case and the file count drop them.
TEST_P(TNumberFormats, FollowColumnDecimalsAndUnit)
{
  const TFormatCase lCase = GetParam();
  EXPECT_EQ(TQivXLSReadWrite::GetNumberFormat(Own(lCase.Column), lCase.Decimals, QString::fromUtf8(lCase.Unit)),
            QString::fromUtf8(lCase.Expected));
}

// Files with 3 decimals still gives "#,0", and Size in Bytes drops its 2. The percent sign stays
// outside quotes, as Excel multiplies by 100 only for a bare one. In the last case the quotes
// around $ are removed, since one of them would close the literal early.
INSTANTIATE_TEST_SUITE_P(Cases, TNumberFormats,
                         ::testing::Values(TFormatCase{vt_Size, 2, " KB", "#,0.00 \"KB\""},
                                           TFormatCase{vt_Size, 2, " Bytes", "#,0 \"Bytes\""},
                                           TFormatCase{vt_Size, 2, "bytes", "#,0 \"bytes\""},
                                           TFormatCase{vt_Files, 3, "", "#,0"},
                                           TFormatCase{vt_Percent, 2, "%", "#,0.00%"},
                                           TFormatCase{vt_Size, 0, "", "#,0"},
                                           // A quote of a unit cannot end the quoted unit.
                                           TFormatCase{vt_Cost, 1, "\"$\"/year", "#,0.0 \"$/year\""}));

TEST(ExcelSheetNames, SecondSheetOfATakenNameGetsTheNumberOne)
{
  // A workbook without a file name is enough here, as it is filled in memory and not written.
  TQivXLSReadWrite lBook;
  lBook.AddSheetWithName(QStringLiteral("Report"), 0, false);
  // The first free number is taken. For "REPORT" below that is 2, because "REPORT (1)" would
  // differ from "Report (1)" in case alone.
  EXPECT_EQ(lBook.AddSheetWithName(QStringLiteral("Report"), 1, false)->Name(), QStringLiteral("Report (1)"));
  // Names are unique without regard to case, as in Excel.
  EXPECT_EQ(lBook.AddSheetWithName(QStringLiteral("REPORT"), 2, false)->Name(), QStringLiteral("REPORT (2)"));
}

TEST(ExcelSheetNames, InvalidCharactersAreReplacedAndNamesCutTo31)
{
  TQivXLSReadWrite lBook;
  // Eight characters are replaced one for one, so the length stays 16. The apostrophe is among
  // them because Excel does not allow one at the end of a sheet name.
  const QString lName = lBook.AddSheetWithUniqueName(QStringLiteral("a[b]c/d\\e*f?g:h'"))->Name();
  EXPECT_EQ(lName, QStringLiteral("a_b_c_d_e_f_g_h_"));
  const QString lLong = QString(40, QLatin1Char('x'));
  const TQivXLSWorkSheet* lSheet = lBook.AddSheetWithName(lLong, 0, false);
  EXPECT_EQ(lSheet->Name(), QString(31, QLatin1Char('x')));
  // The search cuts the name in the same way as the adding, so a caller can go on using its long
  // name.
  EXPECT_EQ(lBook.GetSheetByName(lLong), lSheet);
  // A rename to a name another sheet has is refused.
  TQivXLSWorkSheet* lOther = lBook.AddSheetWithName(QStringLiteral("other"), 0, false);
  // The wanted name is compared after the cut, where it equals that of the first sheet. The
  // refused sheet keeps its former name.
  EXPECT_FALSE(lBook.RenameSheet(lOther, lLong));
  EXPECT_EQ(lOther->Name(), QStringLiteral("other"));
}

TEST(ExcelSheetNames, ContinuationOfA31CharacterSheetTakesTheNextFreeNumber)
{
  TQivXLSReadWrite lBook;
  const QString lName = QStringLiteral("abcdefghijklmnopqrstuvwxyz01234");
  // The case needs a name with no room left for a number, so the length is checked first.
  ASSERT_EQ(lName.size(), 31);
  TQivXLSWorkSheet* lSheet = lBook.AddSheetWithName(lName, 0, false);
  lSheet->WriteText(0, 0, QStringLiteral("x"));
  lBook.SetMaxRowCount(10);
  int lRow = 9;
  // The sheet and the row go in and come out: on true, lSheet points to the new sheet and lRow is
  // back at 0. With a limit of 10 the last row is 9, which is what triggers the change.
  ASSERT_TRUE(lBook.CheckForNewSheet(lSheet, lRow, true));
  // " (2)" takes 4 characters, so 27 of the name remain and 27 + 4 = 31. Numbering starts at 2, as
  // the first sheet counts as one.
  EXPECT_EQ(lSheet->Name(), lName.left(27) + QStringLiteral(" (2)"));
  EXPECT_EQ(lRow, 0);
  // A continuation goes behind its sheet, not to the first position.
  EXPECT_EQ(lBook.GetSheet(1), lSheet);
  lSheet->WriteText(0, 0, QStringLiteral("x"));
  lRow = 9;
  ASSERT_TRUE(lBook.CheckForNewSheet(lSheet, lRow, true));
  // The number is replaced, not added to: the third sheet is named after the first, without a
  // "(2)" in it.
  EXPECT_EQ(lSheet->Name(), lName.left(27) + QStringLiteral(" (3)"));
  EXPECT_EQ(lBook.GetSheet(2), lSheet);
  // Below the last row nothing happens.
  lRow = 7;
  EXPECT_FALSE(lBook.CheckForNewSheet(lSheet, lRow, true));
}

TEST(ExcelLinks, QuotesOfPathAndCaptionCannotBreakTheFormula)
{
  // In an Excel formula a quote within a text is written twice. Left single, the quote in the path
  // would end the first argument and the rest would be read as formula.
  EXPECT_EQ(TQivXLSWorkSheet::HyperLinkFormula(QStringLiteral("/a\"),\"x"), QStringLiteral("c\"d")),
            QStringLiteral("HYPERLINK(\"/a\"\"),\"\"x\",\"c\"\"d\")"));
}

TEST(ExcelLinks, BeyondTheHyperlinkLimitLinksBecomeFormulasAndLongPathsText)
{
  TQivXLSReadWrite lBook;
  TQivXLSWorkSheet* lSheet = lBook.AddSheetWithName(QStringLiteral("Links"), 0, false);
  // Fills the sheet up to the limit exactly, so that the next link is the first one beyond it.
  for (int i = 0; i < TQivXLSReadWrite::cMaxHyperLinks; ++i)
    lSheet->AddPathAsLink(0, i, QStringLiteral("/data/f%1").arg(i), hetClickable, QString());
  EXPECT_EQ(lSheet->HyperLinkCount(), TQivXLSReadWrite::cMaxHyperLinks);
  EXPECT_EQ(lSheet->CellLink(0, 7), QStringLiteral("file:///data/f7"));
  const int lNext = TQivXLSReadWrite::cMaxHyperLinks;
  // The two quotes are treated differently: in the path they are percent-encoded to %22 and need
  // no doubling, in the caption they are doubled.
  lSheet->AddPathAsLink(0, lNext, QStringLiteral("/data/a \"b\""), hetClickable, QStringLiteral("a \"b\""));
  const TXLSCell* lFormula = lSheet->Cell(0, lNext);
  ASSERT_NE(lFormula, nullptr);
  EXPECT_EQ(lFormula->Kind, xckFormula);
  // The cell does not hold its text but a reference to it, which the workbook resolves to UTF-8
  // bytes.
  EXPECT_EQ(QString::fromUtf8(lBook.StringAt(lFormula->Text)),
            QStringLiteral("HYPERLINK(\"file:///data/a%20%22b%22\",\"a \"\"b\"\"\")"));
  // 300 characters. Excel limits a text within a formula to 255, so this path cannot become a
  // formula and is kept whole as plain text without a link.
  const QString lLong = QStringLiteral("/") + QString(299, QLatin1Char('p'));
  lSheet->AddPathAsLink(0, lNext + 1, lLong, hetClickable, QString());
  ASSERT_NE(lSheet->Cell(0, lNext + 1), nullptr);
  EXPECT_EQ(lSheet->Cell(0, lNext + 1)->Kind, xckText);
  EXPECT_EQ(lSheet->CellText(0, lNext + 1), lLong);
  EXPECT_TRUE(lSheet->CellLink(0, lNext + 1).isEmpty());
}

TEST(ExcelLinks, ClickableAndColorizedLinksAreUnderlinedInTheLinkColour)
{
  TQivXLSReadWrite lBook;
  TQivXLSWorkSheet* lSheet = lBook.AddSheetWithName(QStringLiteral("Links"), 0, false);
  // A # or % in the path has to be encoded as %23 and %25, or the link would point to another
  // file.
  lSheet->AddPathAsLink(1, 2, QStringLiteral("/data/x#1%.txt"), hetClickableAndColorized, QStringLiteral("x"));
  EXPECT_EQ(lSheet->CellLink(1, 2), QStringLiteral("file:///data/x%231%25.txt"));
  EXPECT_TRUE(lSheet->CellStyle(1, 2).Underline);
  EXPECT_EQ(lSheet->CellStyle(1, 2).FontColor, 0x4D83B8);
  // Without a caption the path itself is shown, here without a link.
  lSheet->AddPathAsLink(1, 3, QStringLiteral("/data/y"), hetNotClickable, QString());
  EXPECT_TRUE(lSheet->CellLink(1, 3).isEmpty());
  EXPECT_EQ(lSheet->CellText(1, 3), QStringLiteral("/data/y"));
  // No path: plain text with the marks that break the display replaced.
  lSheet->AddPathAsLink(1, 4, QStringLiteral("just text\u200E"), hetClickable, QString());
  EXPECT_EQ(lSheet->CellText(1, 4), QStringLiteral("just text?"));
  EXPECT_TRUE(lSheet->CellLink(1, 4).isEmpty());
}

TEST(ExcelText2Cell, DecimalCommaPercentBecomesAFractionWithAPercentFormat)
{
  // The default locale belongs to the whole process, so the former one is kept for the tests that
  // run after this one.
  const QLocale lFormer;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  TQivXLSReadWrite lBook;
  lBook.AssignFileName(QStringLiteral("/nowhere/book.xlsx"));
  TQivXLSWorkSheet* lSheet = lBook.AddSheetWithName(QStringLiteral("T"), 0, false);
  // 12.5 divided by 100 is stored, as the percent format multiplies by 100 again.
  lSheet->Text2Cell(QStringLiteral("12,5 %"), 1, 0, false, hetClickable);
  // In German the point groups thousands and the comma starts the decimals, so this is 1234.5. The
  // unit moves into the number format.
  lSheet->Text2Cell(QStringLiteral("1.234,5 KB"), 1, 1, false, hetClickable);
  lSheet->Text2Cell(QStringLiteral("12.34"), 1, 2, false, hetClickable);
  // Set back before the first ASSERT, which leaves the test when it fails and would otherwise
  // leave the German locale to the tests that follow.
  QLocale::setDefault(lFormer);
  const TXLSCell* lPercent = lSheet->Cell(1, 0);
  ASSERT_NE(lPercent, nullptr);
  EXPECT_EQ(lPercent->Kind, xckNumber);
  EXPECT_DOUBLE_EQ(lPercent->Number, 0.125);
  EXPECT_EQ(lSheet->CellStyle(1, 0).NumberFormat, QStringLiteral("#,0.00%"));
  ASSERT_NE(lSheet->Cell(1, 1), nullptr);
  EXPECT_DOUBLE_EQ(lSheet->Cell(1, 1)->Number, 1234.5);
  EXPECT_EQ(lSheet->CellStyle(1, 1).NumberFormat, QStringLiteral("#,0.00 \"KB\""));
  // A group of two digits is no number: the text stays.
  ASSERT_NE(lSheet->Cell(1, 2), nullptr);
  EXPECT_EQ(lSheet->Cell(1, 2)->Kind, xckText);
}

TEST(ExcelFormats, Excel97FileNamesAreRefusedNamingXlsx)
{
  QTemporaryDir lFolder;
  try {
    // The suffix is in capitals, so it has to be compared without regard to case. The refusal
    // comes when the workbook is made, before anything was filled in for nothing.
    TQivXLSReadWrite::CreateForFile(lFolder.filePath(QStringLiteral("old.XLS")), QString(), true);
    ADD_FAILURE() << "a .xls workbook was made";
  } catch (const EStreamError& E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral(".xlsx"))) << E.Message().toStdString();
  }
  EXPECT_TRUE(QDir(lFolder.path()).isEmpty());
}

TEST(ExcelWorkbook, WrittenCellsReadBackWithOpenpyxl)
{
  if (!HaveOpenpyxl())
    GTEST_SKIP() << "openpyxl is not installed";
  QTemporaryDir lFolder;
  // The folder sub does not exist yet; it has to be there by the time the file is written.
  const QString lPath = lFolder.filePath(QStringLiteral("sub/book.xlsx"));
  std::unique_ptr<TQivXLSReadWrite> lBook = TQivXLSReadWrite::CreateForFile(lPath, QStringLiteral("Korvalin"), true);
  TQivXLSWorkSheet* lSheet = lBook->AddSheetWithUniqueName(QStringLiteral("First"));
  lSheet->WriteText(0, 0, QStringLiteral("Name"));
  // The area is columns 0 to 1 of row 0. A1 has its text already and B1 gets it afterwards, so the
  // checks on both show that format and text can be set in either order.
  lSheet->SetColumnHeaderFormat(TXLSCellArea{0, 0, 1, 0});
  lSheet->WriteText(1, 0, QStringLiteral("Size"));
  lSheet->AddPathAsLink(0, 1, QStringLiteral("/data/ä b"), hetClickable, QStringLiteral("ä b"));
  // The format is set before the number, and writing the number must not reset it.
  lSheet->SetCellFormat(1, 1, QStringLiteral("#,0.00 \"KB\""));
  lSheet->WriteNumber(1, 1, 1.5);
  // Rows are 0-based here, so these are Excel's rows 3 and 4. They are grouped before they hold a
  // cell, and true collapses them.
  lSheet->GroupRows(2, 3, true);
  lSheet->WriteText(0, 2, QStringLiteral("inner"));
  lSheet->WriteText(0, 3, QStringLiteral("inner 2"));
  // The last two numbers bound the width. The lower one, 5, is checked at the end; 255 is the
  // widest column Excel allows.
  lSheet->AutoFitColumns(0, 1, 5, 255);
  // New sheets go to the first position.
  lBook->AddSheetWithUniqueName(QStringLiteral("Second"))->WriteNumber(0, 0, 7);
  lBook->Write();
  // The workbook is the sole file, hidden ones included, so no temporary file remains after
  // writing.
  EXPECT_EQ(QDir(lFolder.filePath(QStringLiteral("sub"))).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("book.xlsx")});

  QString lError;
  const QJsonObject lRead = ReadWorkbook(lPath, lError);
  ASSERT_FALSE(lRead.isEmpty()) << lError.toStdString();
  EXPECT_EQ(SheetNames(lRead), (QStringList{QStringLiteral("Second"), QStringLiteral("First")}));
  EXPECT_EQ(lRead.value(QStringLiteral("creator")).toString(), QStringLiteral("Korvalin"));
  // "First" was moved to index 1 by the sheet added later.
  const QJsonObject lFirst = Sheet(lRead, 1);
  EXPECT_TRUE(CellOf(lFirst, QStringLiteral("A1")).value(QStringLiteral("bold")).toBool());
  EXPECT_EQ(CellOf(lFirst, QStringLiteral("B1")).value(QStringLiteral("border")).toString(), QStringLiteral("thin"));
  EXPECT_EQ(CellOf(lFirst, QStringLiteral("A2")).value(QStringLiteral("value")).toString(), QStringLiteral("ä b"));
  EXPECT_EQ(CellOf(lFirst, QStringLiteral("A2")).value(QStringLiteral("link")).toString(),
            QStringLiteral("file:///data/%C3%A4%20b"));
  EXPECT_EQ(CellOf(lFirst, QStringLiteral("B2")).value(QStringLiteral("type")).toString(), QStringLiteral("n"));
  EXPECT_DOUBLE_EQ(CellOf(lFirst, QStringLiteral("B2")).value(QStringLiteral("value")).toDouble(), 1.5);
  EXPECT_EQ(CellOf(lFirst, QStringLiteral("B2")).value(QStringLiteral("format")).toString(),
            QStringLiteral("#,0.00 \"KB\""));
  const QJsonObject lRows = lFirst.value(QStringLiteral("rows")).toObject();
  EXPECT_EQ(lRows.value(QStringLiteral("3")).toObject().value(QStringLiteral("level")).toInt(), 1);
  EXPECT_TRUE(lRows.value(QStringLiteral("4")).toObject().value(QStringLiteral("hidden")).toBool());
  // Row 2 holds cells but is in no group, so it has no entry among the grouped rows.
  EXPECT_FALSE(lRows.contains(QStringLiteral("2")));
  EXPECT_GE(lFirst.value(QStringLiteral("widths")).toObject().value(QStringLiteral("A")).toDouble(), 5.0);
}

} // namespace
