// The print preview's "Page Setup" over the program's settings: the options dialog opens on
// its Printer page, the top margin typed into its page-setup frame and confirmed moves the
// printed report's first line down by that much (pdftotext -bbox).
#include "gui/foundation/Qiv.UI.SpinEdit.h"
#include "gui/options/Korvalin.UI.Options.h"
#include "gui/options/Qiv.UI.PageSetupFrame.h"
#include "gui/printpreview/Qiv.UI.PrintPreview.h"
#include "reports/drawn/Qiv.PrintUtils.h"
#include "settings/Korvalin.Options.h"
#include "tests/reports/drawn/ReportTestSupport.h"
#include "tests/settings/SettingsTestSupport.h"
#include "tests/support/PrinterToFile.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the preview against a settings object of its own, so a margin confirmed in the dialog can
// be read back from fMain and seen in the next print.
class PrintPreviewPageSetupTest : public TSettingsTestBase
{
protected:
  void SetUp() override
  {
    // The base set-up comes before the skip check because TearDown runs even for a skipped test
    // and calls the base's counterpart.
    TSettingsTestBase::SetUp();
    if (!ReportTest::HasPopplerTools())
      GTEST_SKIP() << "pdftotext and pdfinfo (poppler-utils) are needed";
    // Removes an options file left on disk, so that the object made next does not start from an
    // earlier run's margins.
    QFile::remove(Make<TGlobalOptions>()->XMLFileName());
    fMain = Make<TGlobalOptions>();
    fMain->SetSaveOptionsBeforeDestroy(sbdNever);
    fMain->WriteOptions();
    SetMainSettings(fMain.get());
    TQivGlobalContainer::RegisterType<IOptionsUIProvider, TOptionsDialogProvider>();
    TQivGlobalContainer::Build();
    fTree = std::make_unique<ReportTest::TScannedTree>(
        ReportTest::BuildWideTree(fFolder.path() + QStringLiteral("/wide"), 3, 20));
    ASSERT_TRUE(fTree->Valid()) << "the fixture tree could not be scanned";
  }
  // Undoes SetUp from the window down: the window goes before the tree it draws, and the main
  // settings pointer is cleared before fMain gives up the object behind it. After a skip, the
  // window, tree and settings are still null here.
  void TearDown() override
  {
    fWindow.reset();
    fTree.reset();
    SetMainSettings(nullptr);
    fMain.Reset();
    TSettingsTestBase::TearDown();
  }
  // The top of the first word on page 1 of pFile in points; -1 without one.
  static double FirstLineTop(const QString& pFile)
  {
    const QString lBoxes = ReportTest::RunText(QStringLiteral("pdftotext"),
                                               {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"),
                                                QStringLiteral("-l"), QStringLiteral("1"), pFile, QStringLiteral("-")});
    double lTop = -1;
    QRegularExpressionMatchIterator lWords =
        QRegularExpression(QStringLiteral("<word xMin=\"[\\d.]+\" yMin=\"([\\d.]+)\"")).globalMatch(lBoxes);
    while (lWords.hasNext()) {
      // Takes the smallest yMin, as words need not be listed from top to bottom: 60.2, 42.5, 71.0
      // gives 42.5. The value is measured down from the page's top edge.
      const double lWordTop = lWords.next().captured(1).toDouble();
      if (lTop < 0 || lWordTop < lTop)
        lTop = lWordTop;
    }
    return lTop;
  }
  // Prints the window's pages into pFile (the window closes).
  void Print(const QString& pFile)
  {
    // Must stay in scope while the action runs; the redirection to pFile lasts as long as this
    // object.
    const TPrinterToFile lPrinter(pFile);
    fWindow->Action(QStringLiteral("PrintAction"))->trigger();
  }

  QTemporaryDir fFolder;
  Ref<TGlobalOptions> fMain;
  std::unique_ptr<ReportTest::TScannedTree> fTree;
  std::unique_ptr<TQIVPrintPreview> fWindow;
};

TEST_F(PrintPreviewPageSetupTest, TheTopMarginSetThereMovesTheFirstLineByThatMuch)
{
  const TPrinterToFile lPaper(fFolder.filePath(QStringLiteral("unused.pdf")));
  fWindow = std::make_unique<TQIVPrintPreview>();
  const TExportSettings lSettings = ReportTest::TreeSettings(fTree->RootFolder());
  fWindow->SetPreviewHandler([lSettings](const Ref<IPrintPreviewPresenter>& pPresenter) {
    TPrintPreviewExport::PreviewPages(pPresenter, lSettings);
  });
  fWindow->SetPrintHandler([lSettings](const Ref<IPrintPreviewPresenter>& pPresenter) {
    TPrintPreviewExport::PrintPages(pPresenter, lSettings);
  });
  fWindow->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
  ASSERT_TRUE(fWindow->Action(QStringLiteral("PageSetupAction"))->isEnabled());
  const QString lBefore = fFolder.filePath(QStringLiteral("before.pdf"));
  Print(lBefore);
  const double lTopBefore = FirstLineTop(lBefore);
  ASSERT_GT(lTopBefore, 0) << "no text on the first page";

  // The options dialog is modal: it is driven from inside its own event loop.
  fWindow->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(fWindow.get()));
  // Stays -1 if the timer's code never reaches the frame, which the check after the dialog then
  // reports.
  double lMarginBefore = -1;
  constexpr double cMoved = 150; // 15 mm in 0.1 mm
  bool lOnPrinterPage = false;
  // Queued before the action is triggered, because trigger() does not return until the dialog
  // closes. That also keeps the locals captured by reference alive while this runs. Without a
  // modal dialog it returns early and lOnPrinterPage stays false.
  QTimer::singleShot(0, fWindow.get(), [&] {
    auto* lDialog = qobject_cast<TOptionDlg*>(QApplication::activeModalWidget());
    if (!lDialog)
      return;
    TPageSetupFrame* lFrame = lDialog->PageSetupFrame(odmpPrinter);
    lOnPrinterPage = lFrame && lFrame->isVisible();
    if (lFrame) {
      // The edit's internal value is in 0.1 mm, the unit of the stored margin compared below: 100
      // becomes 250.
      lMarginBefore = lFrame->MarginTopSpinEdit()->InternalValue();
      lFrame->MarginTopSpinEdit()->SetInternalValue(lMarginBefore + cMoved);
    }
    // Clicked even when the frame was not found, so the modal loop ends and the test fails instead
    // of hanging.
    lDialog->OKButton()->click();
  });
  fWindow->Action(QStringLiteral("PageSetupAction"))->trigger();
  ASSERT_TRUE(lOnPrinterPage) << "the options dialog opens on the Printer page";
  ASSERT_GE(lMarginBefore, 0);
  // Checks the stored setting apart from the printed result, which tells a margin not saved from
  // one not drawn.
  EXPECT_EQ(fMain->Media()->GetItem(cmPrinter)->PrintMargins().Top, static_cast<int>(lMarginBefore + cMoved));

  const QString lAfter = fFolder.filePath(QStringLiteral("after.pdf"));
  // The handlers still hold the same lSettings as for the first print, so the shift can only come
  // from the program's settings. Expected are 150 * 72 / 254 = 42.5 pt, give or take 1.4 pt.
  Print(lAfter);
  const double lTopAfter = FirstLineTop(lAfter);
  // 0.1 mm in points: 72 / 254; within 0.5 mm.
  EXPECT_NEAR(lTopAfter - lTopBefore, cMoved * 72.0 / 254.0, 5 * 72.0 / 254.0)
      << "before " << lTopBefore << " pt, after " << lTopAfter << " pt";
}

} // namespace
