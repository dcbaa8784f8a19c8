// The print-preview window over the report of a scanned tree of six folders of fifty files:
// the window's handlers draw and print that report as the preview export's do, and the
// process-wide printer writes PDF files on A4 (the PDF export's paper) while a test prints.
#pragma once

#include "gui/printpreview/Qiv.UI.PrintPreview.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.PDF.h"
#include "tests/reports/drawn/ReportTestSupport.h"
#include "tests/support/PrinterToFile.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

class PrintPreviewWindowTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!ReportTest::HasPopplerTools())
      GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed";
    if (!fTree.Valid() || !fWide.Valid())
      FAIL() << "the fixture tree could not be scanned";
    ReportTest::PreparePrintMedia(fSettings);
    fSettings.Publish(ReportTest::PrintColumns());
  }
  void TearDown() override { fWindow.reset(); }

  TExportSettings Settings() const
  {
    return ReportTest::TitledTreeSettings(fWide.RootFolder(), QStringLiteral("Folders and files"));
  }
  // The report's pages as the PDF export writes them.
  QStringList PdfPages()
  {
    const QString lFile = fTree.Report(QStringLiteral("reference.pdf"));
    ReportTest::RunExport(Make<TPDFExport>(lFile), Settings());
    return Pages(lFile);
  }
  static QStringList Pages(const QString& pFile)
  {
    QStringList lPages;
    const int lCount = ReportTest::PdfPageCount(pFile);
    for (int lPage = 1; lPage <= lCount; ++lPage)
      lPages.append(ReportTest::Lines(ReportTest::PdfText(pFile, lPage)).join(QLatin1Char('\n')));
    return lPages;
  }
  // The window shown with its pages drawn on the printer's paper (A4 while pPaper lives).
  TQIVPrintPreview& Open()
  {
    const TPrinterToFile lPaper(fTree.Report(QStringLiteral("unused.pdf")));
    fWindow = std::make_unique<TQIVPrintPreview>();
    const TExportSettings lSettings = Settings();
    fWindow->SetPreviewHandler([lSettings](const Ref<IPrintPreviewPresenter>& pPresenter) {
      TPrintPreviewExport::PreviewPages(pPresenter, lSettings);
    });
    fWindow->SetPrintHandler([lSettings](const Ref<IPrintPreviewPresenter>& pPresenter) {
      TPrintPreviewExport::PrintPages(pPresenter, lSettings);
    });
    fWindow->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
    return *fWindow;
  }
  // Types pText into the page edit and presses Enter.
  void TypePage(const QString& pText)
  {
    fWindow->CurrentPageEdit()->setFocus();
    fWindow->CurrentPageEdit()->clear();
    QTest::keyClicks(fWindow->CurrentPageEdit(), pText);
    QTest::keyClick(fWindow->CurrentPageEdit(), Qt::Key_Return);
  }
  bool Enabled(const char* pAction) const { return fWindow->Action(QString::fromLatin1(pAction))->isEnabled(); }
  void Trigger(const char* pAction) { fWindow->Action(QString::fromLatin1(pAction))->trigger(); }

  ReportTest::TScannedTree fTree;
  QTemporaryDir fFolder;
  ReportTest::TScannedTree fWide{ReportTest::BuildWideTree(fFolder.path() + QStringLiteral("/wide"), 6, 50)};
  ReportTest::TPublishedExportSettings fSettings;
  std::unique_ptr<TQIVPrintPreview> fWindow;
};
