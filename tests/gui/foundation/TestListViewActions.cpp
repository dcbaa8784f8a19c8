// The actions of any report list: the list copied as text (a column of 2 pixels left out
// of header and rows, values quoted and separated as asked), and printed as a paged table
// into a PDF file (the headings and the footer "Page n" on every page, every row once),
// nothing printed when the print dialog is cancelled.
#include "core/composition/Qiv.ServiceLocator.h"
#include "gui/foundation/Qiv.UI.ListView.Actions.h"
#include "gui/foundation/Qiv.UI.ListView.h"
#include "reports/drawn/Qiv.PrintUtils.h"
#include "tests/support/PrinterToFile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPageLayout>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Name, Size and Date; the rows "file-000" ... with their size and date.
std::unique_ptr<TListViewEx> MakeReportList(int pRows)
{
  // Row 149, for example, reads "file-149", "1490 KB", "2026-12-10": the size is ten times the
  // index and the day runs from 1 to 28. Three padded digits keep any name from being part of
  // another up to 1000 rows, which counting them in the printed text relies on.
  auto lList = std::make_unique<TListViewEx>();
  lList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date")});
  lList->headerItem()->setTextAlignment(1, Qt::AlignRight);
  for (int i = 0; i < pRows; ++i)
    lList->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("file-%1").arg(i, 3, 10, QLatin1Char('0')),
                                                           QStringLiteral("%1 KB").arg(i * 10),
                                                           QStringLiteral("2026-12-%1").arg(i % 28 + 1)}));
  lList->resize(600, 300);
  for (int i = 0; i < 3; ++i)
    lList->header()->resizeSection(i, 120);
  return lList;
}

} // namespace

TEST(ListViewActions, CopyLeavesOutNarrowColumnsAndQuotesAsAsked)
{
  const auto lList = MakeReportList(2);
  // The minimum has to be lowered first, since the header would otherwise raise a width of 2 to
  // its own minimum and the column would not count as narrow.
  lList->header()->setMinimumSectionSize(1);
  lList->header()->resizeSection(1, 2);
  struct TCase
  {
    const char* What;
    bool IncludeHeader;
    QString Separator;
    QString Quote;
    QString Expected;
  };
  // The Size column is missing from header and rows alike, and no doubled separator marks its
  // place. Each line ends with CR LF, the last one too. An empty quote leaves the values bare.
  const TCase cCases[] = {
      {"with header", true, QStringLiteral("\t"), QString(),
       QStringLiteral("Name\tDate\r\nfile-000\t2026-12-1\r\nfile-001\t2026-12-2\r\n")},
      {"quoted, without header", false, QStringLiteral(";"), QStringLiteral("\""),
       QStringLiteral("\"file-000\";\"2026-12-1\"\r\n\"file-001\";\"2026-12-2\"\r\n")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    EXPECT_EQ(ListViewToText(lList.get(), lCase.IncludeHeader, lCase.Separator, lCase.Quote), lCase.Expected);
  }

  // The copy action puts the tab-separated text with its header on the clipboard.
  TListViewCopy lCopy;
  // The enabled state is only brought up to date by Update, so it is called once without a list
  // and again after one is set.
  lCopy.Update();
  EXPECT_FALSE(lCopy.isEnabled()); // no list yet
  lCopy.SetListView(lList.get());
  lCopy.Update();
  EXPECT_TRUE(lCopy.isEnabled());
  EXPECT_EQ(lCopy.text(), QStringLiteral("&Copy list to clipboard"));
  // Emptying the clipboard first means the text found afterwards was put there by the action.
  QGuiApplication::clipboard()->clear();
  lCopy.trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), cCases[0].Expected);
}

TEST(ListViewActions, PrintRepeatsHeadingsAndFootersOnEveryPage)
{
  const QString lPdfToText = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lFile = lDir.filePath(QStringLiteral("list.pdf"));
  const int cRows = 150;
  const auto lList = MakeReportList(cRows);
  {
    // The block limits the redirection to this one print job and ends it before the file is looked
    // at.
    const TPrinterToFile lPrinter(lFile);
    TListViewPrint lPrint;
    lPrint.SetListView(lList.get());
    lPrint.SetHeader(QStringLiteral("Largest files"));
    bool lBefore = false;
    lPrint.SetOnBeforePrint([&lBefore](QTreeView*) { lBefore = true; });
    lPrint.trigger();
    EXPECT_TRUE(lBefore);
  }
  ASSERT_TRUE(QFileInfo(lFile).isFile());
  // The skip comes after the print and the check of the file, so these still count where the tool
  // is missing.
  if (lPdfToText.isEmpty())
    GTEST_SKIP() << "pdftotext is not installed: the printed text cannot be read back";
  QProcess lProcess;
  lProcess.start(lPdfToText, {QStringLiteral("-layout"), lFile, QStringLiteral("-")});
  ASSERT_TRUE(lProcess.waitForFinished(30000));
  const QString lText = QString::fromUtf8(lProcess.readAllStandardOutput());
  // The tool ends each page with a form feed, the last one included; the empty part behind it is
  // dropped so that the number of parts equals the number of pages.
  const QStringList lPages = lText.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
  ASSERT_GE(lPages.size(), 2) << "more rows than one page holds";
  for (int lPage = 0; lPage < lPages.size(); ++lPage) {
    SCOPED_TRACE(lPage + 1);
    const QString& lPageText = lPages.at(lPage);
    EXPECT_TRUE(lPageText.contains(QStringLiteral("Name"))) << "headings on every page";
    EXPECT_TRUE(lPageText.contains(QStringLiteral("Size")));
    EXPECT_TRUE(lPageText.contains(QStringLiteral("Page %1").arg(lPage + 1))) << "the footer";
  }
  EXPECT_TRUE(lPages.first().contains(QStringLiteral("Largest files")));
  // The count runs over the text of the whole document: a row lost at a page break gives 0, a row
  // printed on both sides of it gives 2.
  for (int i = 0; i < cRows; ++i) {
    const QString lName = QStringLiteral("file-%1").arg(i, 3, 10, QLatin1Char('0'));
    EXPECT_EQ(lText.count(lName), 1) << lName.toStdString();
  }
  // The size of the last row, 149 * 10, shows that the columns beside the name are printed to the
  // end.
  EXPECT_TRUE(lText.contains(QStringLiteral("1490 KB")));
}

TEST(ListViewActions, PrintDialogCancelledPrintsNothing)
{
  TQivGlobalContainer::RegisterType<IQivPrintDialog, TAnsweringPrintDialog>();
  TQivGlobalContainer::Build();
  const auto lList = MakeReportList(3);
  for (const bool lAnswer : {false, true}) {
    SCOPED_TRACE(lAnswer);
    QTemporaryDir lDir;
    ASSERT_TRUE(lDir.isValid());
    const QString lFile = lDir.filePath(QStringLiteral("list.pdf"));
    // Answer and counter are static and outlive a pass, so both are set again before each print.
    TAnsweringPrintDialog::Answer = lAnswer;
    TAnsweringPrintDialog::Shown = 0;
    {
      const TPrinterToFile lPrinter(lFile);
      TListViewPrint lPrint;
      lPrint.SetListView(lList.get());
      lPrint.SetShowPrintDialog(true);
      lPrint.trigger();
    }
    // The dialog must appear once whatever the answer is; only an accepted one may leave a file.
    EXPECT_EQ(TAnsweringPrintDialog::Shown, 1);
    EXPECT_EQ(QFileInfo::exists(lFile), lAnswer);
  }
  // The container is global, so it is closed here instead of being left to the tests that follow.
  TQivGlobalContainer::Finalize();
}
