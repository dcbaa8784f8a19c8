// The print-preview window offscreen over a report of several pages: as many pages as the
// PDF export writes, a page deleted there left out of the print and brought back by the
// reset, the page edit and the navigation, the zoom within its limits, and the preview
// export's "Customize Print..." on the tool bar taking the print settings changed there.
#include "tests/gui/printpreview/PrintPreviewTestSupport.h"

#include <QAbstractItemModelTester>
#include <QListWidget>
#include <QPrintPreviewWidget>

TEST_F(PrintPreviewWindowTest, ShowsAsManyPagesAsThePdfExportWritesWithAThumbnailEach)
{
  const QStringList lReference = PdfPages();
  ASSERT_GE(lReference.size(), 4);
  TQIVPrintPreview& lWindow = Open();
  QAbstractItemModelTester lTester(lWindow.ThumbnailPreview()->model(),
                                   QAbstractItemModelTester::FailureReportingMode::Fatal);
  EXPECT_EQ(lWindow.windowTitle(), QStringLiteral("Print Preview"));
  EXPECT_EQ(lWindow.Presenter()->GetSkippedPages(), QList<int>());
  EXPECT_EQ(lWindow.PrintPreview()->pageCount(), lReference.size());
  EXPECT_EQ(lWindow.ThumbnailPreview()->count(), lReference.size());
  EXPECT_EQ(lWindow.TotalPagesLabel()->text(), QStringLiteral("/ %1").arg(lReference.size()));
  EXPECT_EQ(lWindow.CurrentPageEdit()->text(), QStringLiteral("1"));
  // Each page drawn: its thumbnail holds ink besides the paper's white.
  for (int i = 0; i < lWindow.ThumbnailPreview()->count(); ++i) {
    const QImage lThumb = lWindow.ThumbnailPreview()->item(i)->icon().pixmap(QSize(96, 136)).toImage();
    bool lInk = false;
    for (int y = 0; y < lThumb.height() && !lInk; ++y)
      for (int x = 0; x < lThumb.width() && !lInk; ++x)
        lInk = qGray(lThumb.pixel(x, y)) < 160;
    EXPECT_TRUE(lInk) << "thumbnail " << i + 1;
  }
}

TEST_F(PrintPreviewWindowTest, APageDeletedIsLeftOutOfThePrintAndTheResetBringsItBack)
{
  const QStringList lReference = PdfPages();
  ASSERT_GE(lReference.size(), 4);
  TQIVPrintPreview& lWindow = Open();
  TypePage(QStringLiteral("2"));
  ASSERT_EQ(lWindow.PrintPreview()->currentPage(), 2);
  Trigger("RemovePageAction");
  EXPECT_EQ(lWindow.TotalPagesLabel()->text(), QStringLiteral("/ %1").arg(lReference.size() - 1));
  // The former page 3 is page 2 now; deleting it with the Delete key in the thumbnails records 3.
  lWindow.ThumbnailPreview()->setFocus();
  QTest::keyClick(lWindow.ThumbnailPreview(), Qt::Key_Delete);
  EXPECT_EQ(lWindow.Presenter()->GetSkippedPages(), (QList<int>{2, 3}));
  EXPECT_EQ(lWindow.ThumbnailPreview()->count(), lReference.size() - 2);
  const QString lFile = fTree.Report(QStringLiteral("printed.pdf"));
  {
    const TPrinterToFile lPrinter(lFile);
    Trigger("PrintAction");
  }
  EXPECT_EQ(lWindow.result(), QDialog::Accepted) << "the window closes once printed";
  QStringList lExpected = lReference;
  lExpected.removeAt(2);
  lExpected.removeAt(1);
  const QStringList lPrinted = Pages(lFile);
  ASSERT_EQ(lPrinted.size(), lExpected.size());
  for (qsizetype i = 0; i < lPrinted.size(); ++i)
    EXPECT_EQ(lPrinted.at(i).toStdString(), lExpected.at(i).toStdString()) << "printed page " << i + 1;
  // The report's page numbers tell the pages left out apart.
  EXPECT_FALSE(lPrinted.join(QLatin1Char('\n')).contains(QStringLiteral("Page 2")));
  EXPECT_FALSE(lPrinted.join(QLatin1Char('\n')).contains(QStringLiteral("Page 3")));

  lWindow.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lWindow));
  Trigger("ResetAction");
  EXPECT_EQ(lWindow.PrintPreview()->pageCount(), lReference.size());
  EXPECT_EQ(lWindow.Presenter()->GetSkippedPages(), QList<int>());
}

TEST_F(PrintPreviewWindowTest, ThePageEditAndTheCommandsNavigate)
{
  TQIVPrintPreview& lWindow = Open();
  const int lCount = lWindow.PrintPreview()->pageCount();
  ASSERT_GE(lCount, 4);
  EXPECT_FALSE(Enabled("PreviousPageAction"));
  EXPECT_TRUE(Enabled("NextPageAction"));
  const struct
  {
    const char* Typed;
    int Page;
  } cTyped[] = {{"3", 3}, {"abc", 1}, {"4", 4}, {"0", 4}, {"999", 4}, {"2", 2}};
  for (const auto& lCase : cTyped) {
    TypePage(QString::fromLatin1(lCase.Typed));
    EXPECT_EQ(lWindow.PrintPreview()->currentPage(), lCase.Page) << lCase.Typed;
    EXPECT_EQ(lWindow.CurrentPageEdit()->text(), QString::number(lCase.Page)) << lCase.Typed;
    EXPECT_EQ(lWindow.CurrentPageEdit()->selectedText(), QString::number(lCase.Page)) << lCase.Typed;
  }
  TypePage(QString::number(lCount));
  EXPECT_FALSE(Enabled("NextPageAction"));
  Trigger("PreviousPageAction");
  EXPECT_EQ(lWindow.PrintPreview()->currentPage(), lCount - 1);
  EXPECT_TRUE(Enabled("NextPageAction"));
  // A thumbnail clicked shows its page.
  lWindow.ThumbnailPreview()->setCurrentRow(0);
  EXPECT_EQ(lWindow.CurrentPageEdit()->text(), QStringLiteral("1"));
  EXPECT_FALSE(Enabled("PreviousPageAction"));
  // The thumbnails hide and show again.
  Trigger("ShowThumbnailsAction");
  EXPECT_FALSE(lWindow.ThumbnailPreview()->isVisible());
  Trigger("ShowThumbnailsAction");
  EXPECT_TRUE(lWindow.ThumbnailPreview()->isVisible());
}

TEST_F(PrintPreviewWindowTest, ZoomStaysBetweenThirtyAndTwoHundredPerCent)
{
  TQIVPrintPreview& lWindow = Open();
  lWindow.Presenter()->SetZoom(100);
  Trigger("ZoomInAction");
  EXPECT_EQ(lWindow.Presenter()->GetZoom(), 105);
  while (Enabled("ZoomInAction"))
    Trigger("ZoomInAction");
  EXPECT_EQ(lWindow.Presenter()->GetZoom(), 200);
  while (Enabled("ZoomOutAction"))
    Trigger("ZoomOutAction");
  EXPECT_EQ(lWindow.Presenter()->GetZoom(), 30);
  EXPECT_TRUE(Enabled("ZoomInAction"));
  // Zoom to 100 % fits the whole page in the paper.
  Trigger("Zoom100Action");
  EXPECT_EQ(lWindow.PrintPreview()->zoomMode(), QPrintPreviewWidget::FitInView);
}

// The window as the preview export drives it, shown without a modal loop: ShowModal shows it
// and runs pWhileShown, as the user would while the window is up.
class TDrivenPreviewWindow : public TInterfacedObject, public virtual IQivPrintPreviewWindow
{
public:
  TDrivenPreviewWindow(TQIVPrintPreview& pWindow, std::function<void()> pWhileShown)
      : fWindow(pWindow)
      , fWhileShown(std::move(pWhileShown))
  {
  }
  void SetPreviewHandler(TPreviewCallBack pHandler) override { fWindow.SetPreviewHandler(std::move(pHandler)); }
  void SetPrintHandler(TPreviewCallBack pHandler) override { fWindow.SetPrintHandler(std::move(pHandler)); }
  void SetMapMode(int pMapMode) override { fWindow.SetMapMode(pMapMode); }
  void SetCustomAction(const QString& pCaption, const QString& pHint, std::function<void()> pHandler) override
  {
    fWindow.SetCustomAction(pCaption, pHint, std::move(pHandler));
  }
  void SetPageSetupHandler(std::function<void()> pHandler) override
  {
    fWindow.SetPageSetupHandler(std::move(pHandler));
  }
  void UpdatePages() override { fWindow.UpdatePages(); }
  void ShowModal() override
  {
    fWindow.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&fWindow));
    fWhileShown();
    fWindow.hide();
  }

private:
  TQIVPrintPreview& fWindow;
  std::function<void()> fWhileShown;
};

// "Customize Print..." sits after its separator, both hidden until the preview export gives
// the window the print settings to open; it and the page setup open them, and a change of
// the printer medium's object types there is in the pages drawn again (folders only: fewer
// pages). Without the print settings there is no such command.
TEST_F(PrintPreviewWindowTest, CustomizePrintOpensThePrintSettingsAndTheirChangesAreShown)
{
  TQIVPrintPreview& lWindow = Open();
  QAction* lCustom = lWindow.Action(QStringLiteral("CustomAction"));
  QAction* lSeparator = lWindow.Action(QStringLiteral("SeparatorAction"));
  ASSERT_NE(lCustom, nullptr);
  ASSERT_NE(lSeparator, nullptr);
  EXPECT_FALSE(lCustom->isVisible());
  EXPECT_FALSE(lSeparator->isVisible());
  const int lFullPages = lWindow.PrintPreview()->pageCount();
  ASSERT_GE(lFullPages, 4);
  lWindow.hide();

  int lOpened = 0;
  // What the options dialog would do: the printer medium reports folders only.
  const auto lOpenPrintSettings = [&] {
    ++lOpened;
    fSettings.Medium(cmPrinter).SetIncludedObjectTypes({htFolder});
    fSettings.Publish(ReportTest::PrintColumns());
  };
  const TPrinterToFile lPaper(fTree.Report(QStringLiteral("unused.pdf")));
  QList<int> lPages;
  const auto lWhileShown = [&] {
    lPages.append(lWindow.PrintPreview()->pageCount());
    ASSERT_TRUE(lCustom->isVisible());
    EXPECT_TRUE(lSeparator->isVisible());
    EXPECT_EQ(lCustom->text(), QStringLiteral("Customize Print..."));
    EXPECT_EQ(lCustom->toolTip(), QStringLiteral("Add charts and columns by displaying OptionsDialog"));
    QWidget* lButton = lWindow.findChild<QWidget*>(QStringLiteral("CustomToolButton"));
    ASSERT_NE(lButton, nullptr);
    EXPECT_TRUE(lButton->isVisible());
    EXPECT_EQ(lButton->accessibleName(), QStringLiteral("Customize Print..."));
    lCustom->trigger();
    lPages.append(lWindow.PrintPreview()->pageCount());
    ASSERT_TRUE(Enabled("PageSetupAction"));
    Trigger("PageSetupAction");
  };
  const Ref<TPrintPreviewExport> lExport =
      Make<TPrintPreviewExport>(TPrintProperties{}, lOpenPrintSettings, nullptr, [&] {
        return Ref<IQivPrintPreviewWindow>(Make<TDrivenPreviewWindow>(lWindow, lWhileShown));
      });
  lExport->PerformExport(Settings());
  EXPECT_EQ(lOpened, 2) << "the custom command and the page setup";
  ASSERT_EQ(lPages.size(), 2);
  EXPECT_EQ(lPages.at(0), lFullPages);
  EXPECT_LT(lPages.at(1), lFullPages) << "folders only";
  EXPECT_TRUE(lExport->GetExportSettings().RecursionLevel.HierarchicalObjectTypes ==
              THierarchicalObjectTypes{htFolder});
  lExport->Dispose();
  EXPECT_FALSE(lCustom->isVisible()) << "taken away with the export";
  EXPECT_FALSE(lSeparator->isVisible());
}
