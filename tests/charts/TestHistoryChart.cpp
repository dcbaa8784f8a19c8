// The history chart over a real history database: the points of each measure as the scans
// were recorded, the file-count view, the hint of a point, the text form, the plot area in
// the window's colour scheme, and the menu's removal of a point.
#include "charts/Qiv.Presenter.Charts.History.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "gui/charts/Qiv.UI.Charting.HistoryMenu.h"
#include "gui/charts/Qiv.UI.Charting.Views.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Values.h"
#include "history/Korvalin.History.Document.h"
#include "model/Qiv.SizeData.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "settings/Korvalin.Options.h"
#include "tests/charts/ChartHostOf.h"
#include "tests/charts/ChartSamples.h"
#include "tests/charts/HistoryChartTestSupport.h"
#include "tests/charts/RecordingChartViews.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace PresenterTest;

namespace {

using namespace HistoryChartFixture;

class HistoryChartTest : public THistoryDatabaseTest
{
protected:
  void SetUp() override
  {
    THistoryDatabaseTest::SetUp();
    if (HasFatalFailure())
      return;
    fPanel = std::make_unique<QWidget>();
    new QVBoxLayout(fPanel.get());
    fPanel->resize(600, 400);
    fChart = Make<TKRVHistoryChartPresenter>(Make<TQivChartViews>(fPanel.get(), nullptr, nullptr), fManager,
                                             PresenterIDHistoryChart, Ref<IHistoryDocument>(fDocument.get()));
  }
  void TearDown() override
  {
    if (fChart) {
      fChart->ReleaseChartControl();
      fChart->Dispose();
    }
    THistoryDatabaseTest::TearDown();
  }
  void Show() { fChart->Update(Ref<IHierarchicalElement>(fRoot->Folder().get()), ualFull); }
  // The points of the first line as (date, value).
  QList<QPair<double, double>> FirstLine()
  {
    QList<QPair<double, double>> lPoints;
    const Ref<IQivSeries> lSeries = ChartHostOf(fChart)->GetSeries();
    for (const TQivChartPoint& lPoint : dynamic_cast<TQivChartSeries&>(*lSeries).Points())
      lPoints.append({lPoint.X, lPoint.Value});
    return lPoints;
  }
  // The rows of the text form after its heading lines: date and one value per line.
  QList<QStringList> TableRows()
  {
    QStringList lLines = fChart->GetTextualRepresentation(2).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QList<QStringList> lRows;
    for (const QString& lLine : lLines.mid(2))
      lRows.append(lLine.split(u'\t'));
    return lRows;
  }

  std::unique_ptr<QWidget> fPanel;
  Ref<TKRVHistoryChartPresenter> fChart;
};

} // namespace

// Three recorded scans give three points on each measure, at the scans' dates, with the
// sizes of each scan in the unit of the root folder's size.
TEST_F(HistoryChartTest, ThreeScansGiveThreePointsPerMeasureDatedAsTheScans)
{
  Show();
  QList<QPair<double, double>> lExpected;
  for (const THistoryScan& lScan : cHistoryScans)
    lExpected.append({lScan.Date, static_cast<double>(lScan.Size) / cMiB});
  EXPECT_EQ(FirstLine(), lExpected);
  const QList<QStringList> lRows = TableRows();
  ASSERT_EQ(lRows.size(), 3) << fChart->GetTextualRepresentation(2).toStdString();
  auto* lLines = dynamic_cast<TQivLineChart*>(ChartHostOf(fChart));
  for (int i = 0; i < 3; ++i) {
    const THistoryScan& lScan = cHistoryScans[i];
    EXPECT_EQ(lRows[i], (QStringList{lLines->DateText(lScan.Date), lLines->FormatValue(double(lScan.Size) / cMiB),
                                     lLines->FormatValue(double(lScan.Allocated) / cMiB)}));
  }
  const QString lText = fChart->GetTextualRepresentation(2);
  EXPECT_TRUE(lText.startsWith(QStringLiteral("History of ") + lLines->GetTitle() + QStringLiteral("\r\n\r\nDate\t")))
      << lText.toStdString();
  // Another format than 2 puts the list separator in place of the tabs.
  EXPECT_FALSE(fChart->GetTextualRepresentation(1).contains(u'\t'));
  QApplication::clipboard()->clear();
  EXPECT_TRUE(fChart->CopyToClipboard(ctmText));
  EXPECT_EQ(QApplication::clipboard()->text(), lText);
}

// In the file-count view one line shows the scans' file counts, whatever else is chosen.
TEST_F(HistoryChartTest, TheFileCountViewDrawsOneLineOfFileCounts)
{
  fSettings->SetViewMode(TViewTypeHelper::ToMetaData(vt_Files));
  Show();
  QList<QPair<double, double>> lExpected;
  for (const THistoryScan& lScan : cHistoryScans)
    lExpected.append({lScan.Date, static_cast<double>(lScan.Files)});
  EXPECT_EQ(FirstLine(), lExpected);
  const QList<QStringList> lRows = TableRows();
  ASSERT_EQ(lRows.size(), 3);
  for (const QStringList& lRow : lRows)
    EXPECT_EQ(lRow.size(), 2) << lRow.join(u'|').toStdString();
}

// The hint of a point names its scan's date and time and its value; beside the points the
// hint is cleared.
TEST_F(HistoryChartTest, TheHintOfAPointGivesTheScanDateAndItsValue)
{
  Show();
  TQivBaseChart* lChart = ChartHostOf(fChart);
  const struct
  {
    int32_t Segment;
    double Value;
    const char* Text;
  } lCases[] = {{0, 3, "3.0 MB"}, {2, 8, "8.0 MB"}};
  for (const auto& lCase : lCases) {
    TQivHintEvent lHint;
    lHint.Segment = lCase.Segment;
    lHint.Value = lCase.Value;
    Q_EMIT lChart->Hint(lHint);
    EXPECT_FALSE(lHint.Clear);
    EXPECT_EQ(lHint.HintText, TDateUtils::DateTimeToString(cHistoryScans[lCase.Segment].Date, dfDateTimeLong, true) +
                                  QStringLiteral(":\r\n") + QString::fromLatin1(lCase.Text));
  }
  TQivHintEvent lBeside;
  lBeside.Segment = 7;
  Q_EMIT lChart->Hint(lBeside);
  EXPECT_TRUE(lBeside.Clear);
}

// With the values shown on the points, a label is left out when it would lie closer than
// its own width and 10 pixels to the last one shown; the first point always keeps its own.
TEST_F(HistoryChartTest, LabelsThatWouldCollideAreLeftOut)
{
  fSettings->SetChartHistoryShowMarks(true);
  fSettings->SetHistoryShowTypes({st_size});
  fPanel->show();
  const struct
  {
    const char* Path;
    QList<TDateTime> Dates;
    QList<int32_t> Labelled;
  } lCases[] = {
      {"/one", {45000}, {0}},
      {"/close", {45000, 45000.001, 45030}, {0, 2}},
      {"/apart", {45000, 45015, 45030}, {0, 1, 2}},
  };
  for (const auto& lCase : lCases) {
    const Ref<TTestRoot> lRoot = Make<TTestRoot>(QString::fromLatin1(lCase.Path));
    lRoot->Folder()->SetValue(TViewTypeHelper::ToMetaData(vt_Size), 8 * cMiB);
    for (const TDateTime lDate : lCase.Dates) {
      auto lSizes = Make<TSizeData>();
      lSizes->SetSize(3 * cMiB);
      fDocument->AddToHistory(Ref<IHierarchicalRoot>(lRoot.get()), lSizes, lDate);
    }
    fChart->Update(Ref<IHierarchicalElement>(lRoot->Folder().get()), ualFull);
    QList<int32_t> lLabelled;
    for (const TQivChartShape& lShape : ChartHostOf(fChart)->CurrentLayout().Shapes)
      if (!lShape.Label.isEmpty()) {
        lLabelled.append(lShape.Point);
        EXPECT_EQ(lShape.Label, QStringLiteral("3.0 MB")) << lCase.Path;
      }
    EXPECT_EQ(lLabelled, lCase.Labelled) << lCase.Path;
    lRoot->Dispose();
  }
}

// Every text of the chart stands whole inside it: the values at the first and the last
// point, the dates under the axis and the lowest value beside it, at the sample window's
// size and at the page's, over a year of scans whose labels reach both ends.
TEST_F(HistoryChartTest, EveryTextStandsWholeInsideTheChart)
{
  constexpr int64_t cGiB = int64_t(1) << 30;
  fSettings->SetChartHistoryShowMarks(true);
  fSettings->SetHistoryShowTypes({st_size, st_alloc, st_average});
  const Ref<TTestRoot> lRoot = Make<TTestRoot>(QStringLiteral("/home/sample"));
  lRoot->Folder()->SetValue(TViewTypeHelper::ToMetaData(vt_Size), 14 * cGiB);
  for (const TSampleScan& lScan : cSampleYearOfScans) {
    auto lSizes = Make<TSizeData>();
    lSizes->SetSize(static_cast<int64_t>(lScan.SizeGiB * cGiB));
    lSizes->SetAllocated(static_cast<int64_t>(lScan.SizeGiB * 1.07 * cGiB));
    fDocument->AddToHistory(Ref<IHierarchicalRoot>(lRoot.get()), lSizes,
                            EncodeDate(lScan.Year, lScan.Month, lScan.Day));
  }
  // The chart fills the panel, so that it has each size.
  fPanel->layout()->setContentsMargins(0, 0, 0, 0);
  fPanel->show();
  for (const QSize lSize : {QSize(720, 460), QSize(600, 400), QSize(606, 478)}) {
    SCOPED_TRACE(testing::Message() << lSize.width() << 'x' << lSize.height());
    fPanel->resize(lSize);
    fPanel->layout()->activate();
    fChart->Update(Ref<IHierarchicalElement>(lRoot->Folder().get()), ualFull);
    TQivBaseChart* lHost = ChartHostOf(fChart);
    ASSERT_EQ(lHost->size(), lSize);
    const QStringList lFaults = ChartTextFaults(*lHost);
    EXPECT_TRUE(lFaults.isEmpty()) << qPrintable(lFaults.join(QLatin1Char('\n')));
    // The first and the last point keep their labels.
    QStringList lLabels;
    for (const TQivChartText& lText : lHost->CurrentLayout().Texts)
      if (lText.Kind == TQivChartText::Label)
        lLabels.append(lText.Text);
    EXPECT_TRUE(lLabels.contains(QStringLiteral("8.2 GB"))) << qPrintable(lLabels.join(QLatin1Char('|')));
    EXPECT_TRUE(lLabels.contains(QStringLiteral("14.0 GB"))) << qPrintable(lLabels.join(QLatin1Char('|')));
  }
  lRoot->Dispose();
}

// A scan that could not read some folders is drawn like any other, and says so: its point
// is labelled and its hint ends with "incomplete (N Errors)", and the text form names it
// after the table with the folders and their errors. Complete scans say nothing of it.
TEST_F(HistoryChartTest, AnIncompleteScanSaysSoInItsHintAndItsTextForm)
{
  const QString lPath = fRoot->GetPath();
  auto lSizes = Make<TSizeData>();
  lSizes->SetSize(9 * cMiB);
  const THistoryUnreadFolders lUnread{{lPath + QStringLiteral("/closed/"), 13, QStringLiteral("Permission denied")},
                                      {lPath + QStringLiteral("/gone/"), 2250, QString()}};
  THistoryDatabaseReaderWriter::WriteRootHistoryData(fFolder.filePath(QStringLiteral("scanhistory.sqlite")), lPath,
                                                     Make<THistoryData>(-1, 45040, 0, QString(), lSizes, lUnread), {},
                                                     0);
  fDocument->InvalidateHistory(Ref<IHierarchicalRoot>(fRoot.get()));
  Show();
  ASSERT_EQ(FirstLine().size(), 4);
  TQivBaseChart* lChart = ChartHostOf(fChart);
  // The point's label on the chart (its picture included).
  const QList<TQivChartPoint> lDrawn = dynamic_cast<TQivChartSeries&>(*lChart->GetSeries()).Points();
  for (qsizetype i = 0; i < lDrawn.size(); ++i)
    EXPECT_EQ(lDrawn[i].Label.contains(QStringLiteral("incomplete (2 Errors)")), i == 3)
        << lDrawn[i].Label.toStdString();
  for (const int32_t lSegment : {0, 3}) {
    TQivHintEvent lHint;
    lHint.Segment = lSegment;
    lHint.Value = 9;
    Q_EMIT lChart->Hint(lHint);
    EXPECT_EQ(lHint.HintText.endsWith(QStringLiteral("9.0 MB\r\nincomplete (2 Errors)")), lSegment == 3)
        << lHint.HintText.toStdString();
  }
  auto* lLines = dynamic_cast<TQivLineChart*>(lChart);
  const QString lText = fChart->GetTextualRepresentation(2);
  EXPECT_TRUE(lText.endsWith(
      QStringLiteral("\r\n\r\n") + lLines->DateText(45040) + QStringLiteral("\tincomplete (2 Errors)\r\n\t") + lPath +
      QStringLiteral("/closed/: Permission denied\r\n\t") + lPath + QStringLiteral("/gone/\r\n")))
      << lText.toStdString();
  EXPECT_EQ(lText.count(QStringLiteral("incomplete")), 1) << lText.toStdString();
}

// While the chart shows a folder, a change the document reports (a scan recorded) draws it
// again with the new point; once nothing is shown, the reports no longer reach it.
TEST_F(HistoryChartTest, AScanRecordedLaterIsDrawnWhenTheDocumentReportsIt)
{
  Show();
  ASSERT_EQ(FirstLine().size(), 3);
  auto lSizes = Make<TSizeData>();
  lSizes->SetSize(9 * cMiB);
  fDocument->AddToHistory(Ref<IHierarchicalRoot>(fRoot.get()), lSizes, 45040);
  fDocument->Notify(-1, tvoChanged);
  QList<QPair<double, double>> lExpected;
  for (const THistoryScan& lScan : cHistoryScans)
    lExpected.append({lScan.Date, static_cast<double>(lScan.Size) / cMiB});
  lExpected.append({45040, 9});
  EXPECT_EQ(FirstLine(), lExpected);
  // Nothing shown: a point put on the chart by hand stays, as no report redraws it.
  fChart->Update(nullptr, ualFull);
  ChartHostOf(fChart)->GetSeries()->AddValue(1, 45050, QString(), 0);
  fDocument->Notify(-1, tvoChanged);
  EXPECT_EQ(FirstLine().size(), 1);
}

// The history chart's plot area takes the scheme of the window it sits in, not the one the
// settings' UI style names.
TEST_F(HistoryChartTest, ThePlotAreaFollowsTheSchemeOfTheWindow)
{
  for (const TColorScheme lScheme : {TColorScheme::Dark, TColorScheme::Light}) {
    const bool lDark = lScheme == TColorScheme::Dark;
    SCOPED_TRACE(lDark ? "dark" : "light");
    fPanel->setPalette(TUIAppearance::Palette(lScheme));
    fSettings->SetUIStyle(lDark ? TUIStyle::Light : TUIStyle::Dark);
    Show();
    TQivBaseChart* lHost = ChartHostOf(fChart);
    const QImage lPicture = lHost->grab().toImage();
    const QRect lPlot = lHost->CurrentLayout().Plot.toAlignedRect();
    ASSERT_FALSE(lPlot.isEmpty());
    const QColor lBackground = lPicture.pixelColor(lPlot.topLeft() + QPoint(3, 3));
    if (lDark)
      EXPECT_LT(lBackground.lightness(), 80) << lBackground.name().toStdString();
    else
      EXPECT_GT(lBackground.lightness(), 200) << lBackground.name().toStdString();
  }
}

// The history chart's menu in a window: "&Remove this Point" comes first, is enabled over a
// point and removes that scan (the question answered from the settings' remembered
// answers), is disabled beside the points, hidden in the read-only mode, and leaves the
// menu with the presenter.
TEST_F(HistoryChartTest, TheMenuRemovesThePointUnderTheRightClick)
{
  fChart->ReleaseChartControl();
  fChart->Dispose();
  auto lMenu = std::make_unique<QMenu>();
  lMenu->addAction(QStringLiteral("Show &data points"));
  const Ref<TQivChartViews> lViews = Make<TQivChartViews>(fPanel.get(), lMenu.get(), nullptr);
  fChart = Make<TKRVHistoryChartPresenter>(lViews, fManager, PresenterIDHistoryChart,
                                           Ref<IHistoryDocument>(fDocument.get()));
  BindHistoryChartMenu(*lViews, *fChart);
  fSettings->DoNotAskAgainList()->AddOrSetValue(TKRVHistoryChartPresenter::DeletePointQuestionID(),
                                                TDialog::ModalResultOf(drOk));
  Show();
  ASSERT_EQ(lMenu->actions().size(), 2);
  auto* lRemove = qobject_cast<TChartDeletePointFromHistoryAction*>(lMenu->actions().first());
  ASSERT_NE(lRemove, nullptr);
  EXPECT_EQ(lRemove->text(), QStringLiteral("&Remove this Point"));
  // The host reports the click as its hit test found it.
  const auto lRightClick = [&](int32_t pSegment) {
    TQivBaseChart* lHost = ChartHostOf(fChart);
    ASSERT_NE(lHost, nullptr);
    Q_EMIT lHost->Click(ChartTest::MouseEvent(pSegment, 1));
    EXPECT_TRUE(lMenu->isVisible());
    lMenu->hide();
  };

  lRightClick(-1);
  EXPECT_TRUE(lRemove->isVisible());
  EXPECT_FALSE(lRemove->isEnabled());

  lRightClick(1);
  EXPECT_TRUE(lRemove->isVisible());
  ASSERT_TRUE(lRemove->isEnabled());
  lRemove->trigger();
  const Ref<IHierarchicalRoot> lRoot(fRoot.get());
  ASSERT_EQ(fDocument->GetHistoryCount(lRoot), 2);
  EXPECT_EQ(fDocument->GetHistoryData(0, lRoot)->GetDate(), cHistoryScans[0].Date);
  EXPECT_EQ(fDocument->GetHistoryData(1, lRoot)->GetDate(), cHistoryScans[2].Date);
  EXPECT_EQ(FirstLine().size(), 2);

  fSettings->SetReadOnlyMode(true);
  lRightClick(0);
  EXPECT_FALSE(lRemove->isVisible());
  fSettings->SetReadOnlyMode(false);

  const QPointer<QAction> lGone = lRemove;
  fChart->ReleaseChartControl();
  fChart->Dispose();
  fChart = nullptr;
  EXPECT_FALSE(lGone);
  EXPECT_EQ(lMenu->actions().size(), 1);
}
