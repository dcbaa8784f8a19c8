// Printer reports through the process-wide printer set to write a PDF file: the same pages
// as the PDF export; a page range prints only its pages (with their own numbers) and a
// range chosen once holds for later prints; the first page only; pages deleted in the
// preview left out; the preview's pages drawn like the printer's. Without a printer the
// user is told and the print ends silently.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Dialogs.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.PDF.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Printer.h"
#include "reports/drawn/Qiv.PrintUtils.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "tests/reports/drawn/ReportTestSupport.h"
#include "tests/support/PrinterToFile.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <gtest/gtest.h>
#include <memory>

using namespace ReportTest;

namespace {

class TRecordingDialogHost : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override { Messages.append(pMessage); }
  QStringList Messages;
};

class TPrinterExportTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!HasPopplerTools())
      GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed";
    if (!fTree.Valid())
      FAIL() << "the fixture tree could not be scanned";
    PreparePrintMedia(fSettings);
    fSettings.Publish(PrintColumns());
  }

  // The wide tree's report on the printer (the job ends when the exporter goes).
  void Print(const QString& pFile, Ref<TPrinterExport> pExporter)
  {
    const TPrinterToFile lPrinter(pFile);
    RunExport(pExporter, Settings());
    pExporter = nullptr; // the last reference: the job ends while the printer writes pFile
  }
  TExportSettings Settings() const
  {
    return TitledTreeSettings(fWide.RootFolder(), QStringLiteral("Folders and files"));
  }
  // The text of each page of pFile.
  static QStringList Pages(const QString& pFile)
  {
    QStringList lPages;
    const int lCount = PdfPageCount(pFile);
    for (int lPage = 1; lPage <= lCount; ++lPage)
      lPages.append(Lines(PdfText(pFile, lPage)).join(QLatin1Char('\n')));
    return lPages;
  }
  // The report's pages as the PDF export writes them.
  QStringList PdfPages()
  {
    const QString lFile = fTree.Report(QStringLiteral("reference.pdf"));
    RunExport(Make<TPDFExport>(lFile), Settings());
    return Pages(lFile);
  }

  TScannedTree fTree;
  QTemporaryDir fFolder;
  TScannedTree fWide{BuildWideTree(fFolder.path() + QStringLiteral("/wide"), 6, 50)};
  TPublishedExportSettings fSettings;
};

} // namespace

TEST_F(TPrinterExportTest, PrinterPagesAreThePdfExportsPages)
{
  const QStringList lReference = PdfPages();
  ASSERT_GE(lReference.size(), 4);
  const QString lFile = fTree.Report(QStringLiteral("printed.pdf"));
  Print(lFile, Make<TPrinterExport>());
  EXPECT_EQ(Pages(lFile), lReference);
}

TEST_F(TPrinterExportTest, PageRangePrintsOnlyItsPagesAndHoldsForLaterPrints)
{
  const QStringList lReference = PdfPages();
  ASSERT_GE(lReference.size(), 4);
  const QString lFile = fTree.Report(QStringLiteral("range.pdf"));
  {
    const TPrinterToFile lPrinter(lFile);
    TPrinterHelper::SetPageRange(2, 3);
    RunExport(Make<TPrinterExport>(), Settings());
  }
  EXPECT_EQ(Pages(lFile), (QStringList{lReference.at(1), lReference.at(2)}));
  EXPECT_TRUE(lReference.at(2).endsWith(QStringLiteral("Page 3")));
  // A later print without a dialog prints the same pages.
  const QString lAgain = fTree.Report(QStringLiteral("again.pdf"));
  {
    const TPrinterToFile lPrinter(lAgain);
    TPrinterHelper::SetPageRange(2, 3);
    RunExport(Make<TPrinterExport>(), Settings());
    RunExport(Make<TPrinterExport>(), Settings()); // a second job, same range
  }
  EXPECT_EQ(Pages(lAgain), (QStringList{lReference.at(1), lReference.at(2)}));
}

TEST_F(TPrinterExportTest, FirstPageOnlyStopsWhenPageTwoWouldBegin)
{
  const QStringList lReference = PdfPages();
  const QString lFile = fTree.Report(QStringLiteral("first.pdf"));
  Print(lFile, Make<TPrinterExport>(TPrintProperties{ppFirstPageOnly}));
  EXPECT_EQ(Pages(lFile).join(QStringLiteral("\n=====\n")).toStdString(), lReference.at(0).toStdString());
}

TEST_F(TPrinterExportTest, PagesDeletedInThePreviewAreLeftOut)
{
  const QStringList lReference = PdfPages();
  ASSERT_GE(lReference.size(), 5);
  const QString lFile = fTree.Report(QStringLiteral("skipped.pdf"));
  Print(lFile, Make<TPrinterExport>(TPrintProperties{}, QList<int>{4, 2}, 1, 2147483647));
  QStringList lExpected = lReference;
  lExpected.removeAt(3);
  lExpected.removeAt(1);
  const QStringList lPrinted = Pages(lFile);
  ASSERT_EQ(lPrinted.size(), lExpected.size());
  for (qsizetype i = 0; i < lPrinted.size(); ++i)
    EXPECT_EQ(lPrinted.at(i).toStdString(), lExpected.at(i).toStdString()) << i;
}

TEST_F(TPrinterExportTest, PreviewPagesBreakLikeThePrintersPages)
{
  const QStringList lReference = PdfPages();
  const Ref<TImagePreviewView> lView = Make<TImagePreviewView>();
  lView->PageSize = QSize(2099, 2970);
  lView->DotsPerMeter = 10000;
  const Ref<TPrintPreviewPresenter> lPresenter = Make<TPrintPreviewPresenter>(Ref<IPrintPreviewView>(lView), nullptr);
  const TExportSettings lSettings = Settings();
  lPresenter->SetPreviewCallBack([lSettings](const Ref<IPrintPreviewPresenter>& pPresenter) {
    TPrintPreviewExport::PreviewPages(pPresenter, lSettings);
  });
  lPresenter->Update();
  lPresenter->SetPreviewCallBack(nullptr);
  ASSERT_EQ(lView->PageCount(), lReference.size());
  // The footer of the last page: a line from the bottom margin down.
  const QImage& lLast = lView->Page(lView->PageCount() - 1);
  bool lInk = false;
  for (int x = 100; x < 2000 && !lInk; ++x)
    for (int y = 2970 - 100; y < 2970 - 100 + 32 && !lInk; ++y)
      lInk = qGray(lLast.pixel(x, y)) < 128;
  EXPECT_TRUE(lInk) << "the footer at the bottom margin";
}

TEST_F(TPrinterExportTest, WithoutAPrinterTheUserIsToldAndThePrintEndsSilently)
{
  if (!QPrinterInfo::availablePrinters().isEmpty())
    GTEST_SKIP() << "this machine has a printer";
  const Ref<TRecordingDialogHost> lHost = Make<TRecordingDialogHost>();
  const Ref<IQivDialogHost> lFormer = TDialog::Host();
  TDialog::SetHost(lHost);
  QPrinter& lPrinter = TPrinterHelper::Printer();
  const QString lFormerFile = lPrinter.outputFileName();
  lPrinter.setOutputFileName(QString());
  try {
    RunExport(Make<TPrinterExport>(), Settings());
    ADD_FAILURE() << "the print went on";
  } catch (const EAbort& E) {
    EXPECT_EQ(E.Message(), QStringLiteral("The print seems to have been aborted by the user."));
  }
  lPrinter.setOutputFileName(lFormerFile);
  TDialog::SetHost(lFormer);
  EXPECT_EQ(lHost->Messages,
            QStringList{QStringLiteral("Printer Error: Please check your printer configuration in the system's printer "
                                       "settings.")});
  EXPECT_FALSE(TPrinterHelper::IsPrinting());
  // The run goes on: other reports are written.
  const QString lFile = fTree.Report(QStringLiteral("after.pdf"));
  RunExport(Make<TPDFExport>(lFile), Settings());
  EXPECT_GE(PdfPageCount(lFile), 1);
}

// The printer medium of the export helper is the registered printer report: without a
// printer the user is told once and the print ends silently, as the report itself does.
TEST_F(TPrinterExportTest, ThePrinterReachedThroughTheExportHelperEndsSilentlyWithoutAPrinter)
{
  if (!QPrinterInfo::availablePrinters().isEmpty())
    GTEST_SKIP() << "this machine has a printer";
  RegisterCanvasExporters();
  TQivGlobalContainer::Build();
  const Ref<TRecordingDialogHost> lHost = Make<TRecordingDialogHost>();
  const Ref<IQivDialogHost> lFormer = TDialog::Host();
  TDialog::SetHost(lHost);
  QPrinter& lPrinter = TPrinterHelper::Printer();
  const QString lFormerFile = lPrinter.outputFileName();
  lPrinter.setOutputFileName(QString());
  bool lAborted = false;
  try {
    const TExportResult lResult = TQivExportHelper::PerformExport(fWide.RootFolder(), QString(), cmPrinter, Settings());
    ADD_FAILURE() << "the print went on: " << lResult.Message.toStdString();
  } catch (const EAbort& E) {
    lAborted = true;
    EXPECT_EQ(E.Message(), QStringLiteral("The print seems to have been aborted by the user."));
  }
  lPrinter.setOutputFileName(lFormerFile);
  TDialog::SetHost(lFormer);
  TQivGlobalContainer::Finalize();
  EXPECT_TRUE(lAborted);
  EXPECT_EQ(lHost->Messages,
            QStringList{QStringLiteral("Printer Error: Please check your printer configuration in the system's printer "
                                       "settings.")});
  EXPECT_FALSE(TPrinterHelper::IsPrinting());
}

TEST_F(TPrinterExportTest, PrinterReportIsRegisteredUnderItsMediumsKey)
{
  RegisterCanvasExporters();
  TQivGlobalContainer::Build();
  EXPECT_TRUE(Supports<TPrinterExport>(TQivGlobalContainer::Resolve<IExportMaster>(QStringLiteral("PRINTER"))));
  EXPECT_TRUE(Supports<TPrinterExport>(TQivExportHelper::CreateExportMaster(cmPrinter, QString(), QString())));
  const QString lFile = fTree.Report(QStringLiteral("registered.pdf"));
  const Ref<IExportMaster> lPdf = TQivGlobalContainer::Resolve<IExportMaster>(QStringLiteral("pdf"), {lFile});
  ASSERT_TRUE(Supports<TPDFExport>(lPdf));
  EXPECT_EQ(Supports<TPDFExport>(lPdf)->FilePath(), lFile);
  EXPECT_TRUE(Supports<TPDFExport>(TQivExportHelper::CreateExportMaster(cmPDF, lFile, QString())));
  TQivGlobalContainer::Finalize();
}

TEST_F(TPrinterExportTest, PrintingFromThePreviewLeavesOutTheDeletedPages)
{
  const QStringList lReference = PdfPages();
  ASSERT_GE(lReference.size(), 5);
  // Preview pages of A4 at one pixel per 0.1 mm, the size of the PDF's pages.
  const Ref<TImagePreviewView> lView = Make<TImagePreviewView>();
  lView->PageSize = QSize(2099, 2970);
  lView->DotsPerMeter = 10000;
  const Ref<TPrintPreviewPresenter> lPresenter = Make<TPrintPreviewPresenter>(Ref<IPrintPreviewView>(lView), nullptr);
  const TExportSettings lSettings = Settings();
  lPresenter->SetPreviewCallBack([lSettings](const Ref<IPrintPreviewPresenter>& pPresenter) {
    TPrintPreviewExport::PreviewPages(pPresenter, lSettings);
  });
  lPresenter->SetPrintCallBack([lSettings](const Ref<IPrintPreviewPresenter>& pPresenter) {
    TPrintPreviewExport::PrintPages(pPresenter, lSettings);
  });
  lPresenter->Update();
  ASSERT_EQ(lView->PageCount(), lReference.size());
  lPresenter->Navigate(2);
  lPresenter->DeletePage(-1);
  const QString lFile = fTree.Report(QStringLiteral("from-preview.pdf"));
  {
    const TPrinterToFile lPrinter(lFile);
    ASSERT_TRUE(lPresenter->Print(false));
  }
  QStringList lExpected = lReference;
  lExpected.removeAt(1);
  EXPECT_EQ(Pages(lFile), lExpected);
  // Regenerating the preview brings the page back.
  lPresenter->Update();
  EXPECT_EQ(lView->PageCount(), lReference.size());
  lPresenter->SetPreviewCallBack(nullptr);
  lPresenter->SetPrintCallBack(nullptr);
}

TEST_F(TPrinterExportTest, PreviewWithoutAWindowIsRefused)
{
  const Ref<TPrintPreviewExport> lExport = Make<TPrintPreviewExport>();
  EXPECT_THROW(lExport->PerformExport(Settings()), ENotImplemented);
  lExport->Dispose();
}
