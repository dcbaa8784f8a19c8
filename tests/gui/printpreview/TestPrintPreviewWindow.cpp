// The print-preview window offscreen over a report of several pages: as many pages as the
// PDF export writes, a page deleted there left out of the print and brought back by the
// reset, the page edit and the navigation, and the zoom within its limits.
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
