// The history presenter without a window, over a real history database: the lines it hands
// its host for each measure (one point per recorded scan, at the scan's date, in the unit of
// the root folder's size), the file-count view, the average line, the hint of a point and
// the text form on the clipboard of its views. The program links no widget library.
#include "charts/Qiv.Presenter.Charts.History.h"
#include "core/time/Qiv.DateUtils.h"
#include "history/Korvalin.History.Document.h"
#include "model/Qiv.SizeData.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "settings/Korvalin.Options.h"
#include "tests/charts/HistoryChartTestSupport.h"
#include "tests/charts/RecordingChartViews.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PresenterTest;
using ChartTest::TRecordedPoint;
using ChartTest::TRecordingChartViews;
using ChartTest::TRecordingSeries;

namespace {

using namespace HistoryChartFixture;

class HistoryPresenterTest : public THistoryDatabaseTest
{
protected:
  void SetUp() override
  {
    THistoryDatabaseTest::SetUp();
    if (HasFatalFailure())
      return;
    fViews = Make<TRecordingChartViews>();
    fChart = Make<TKRVHistoryChartPresenter>(fViews, fManager, PresenterIDHistoryChart,
                                             Ref<IHistoryDocument>(fDocument.get()));
  }
  void TearDown() override
  {
    if (fChart)
      fChart->Dispose();
    THistoryDatabaseTest::TearDown();
  }
  void Show() { fChart->Update(Ref<IHierarchicalElement>(fRoot->Folder().get()), ualFull); }
  // Every line the presenter drew: the default series first.
  QList<Ref<TRecordingSeries>> Lines() const
  {
    QList<Ref<TRecordingSeries>> lLines{fViews->Chart->Series};
    lLines.append(fViews->Chart->Added);
    return lLines;
  }
  static QList<QPair<double, double>> PointsOf(const TRecordingSeries& pSeries)
  {
    QList<QPair<double, double>> lPoints;
    for (const TRecordedPoint& lPoint : pSeries.Points)
      lPoints.append({lPoint.X, lPoint.Value});
    return lPoints;
  }

  Ref<TRecordingChartViews> fViews;
  Ref<TKRVHistoryChartPresenter> fChart;
};

} // namespace

TEST_F(HistoryPresenterTest, ItDrawsAPointPerScanOnEachMeasureInTheUnitOfTheRoot)
{
  Show();
  ASSERT_TRUE(fViews->Chart);
  EXPECT_EQ(fViews->Chart->Kind, qckLine);
  EXPECT_EQ(fViews->Chart->EditDepth, 0);
  EXPECT_EQ(fViews->Chart->Title, fRoot->GetPath());
  EXPECT_TRUE(fViews->Chart->AxisYFormat.startsWith(QStringLiteral("{#,##0.##}")));
  const QList<Ref<TRecordingSeries>> lLines = Lines();
  ASSERT_EQ(lLines.size(), 2);
  QList<QPair<double, double>> lSizes;
  QList<QPair<double, double>> lAllocated;
  for (const THistoryScan& lScan : cHistoryScans) {
    lSizes.append({lScan.Date, static_cast<double>(lScan.Size) / cMiB});
    lAllocated.append({lScan.Date, static_cast<double>(lScan.Allocated) / cMiB});
  }
  EXPECT_EQ(lLines[0]->Title, TMetaDataHelper::GetCaption(TViewTypeHelper::ToMetaData(vt_Size)));
  EXPECT_EQ(PointsOf(*lLines[0]), lSizes);
  EXPECT_EQ(lLines[1]->Title, TMetaDataHelper::GetCaption(TViewTypeHelper::ToMetaData(vt_Allocated)));
  EXPECT_EQ(PointsOf(*lLines[1]), lAllocated);
}

TEST_F(HistoryPresenterTest, TheFileCountViewDrawsOneLineOfFileCounts)
{
  fSettings->SetViewMode(TViewTypeHelper::ToMetaData(vt_Files));
  Show();
  const QList<Ref<TRecordingSeries>> lLines = Lines();
  ASSERT_EQ(lLines.size(), 1);
  QList<QPair<double, double>> lExpected;
  for (const THistoryScan& lScan : cHistoryScans)
    lExpected.append({lScan.Date, static_cast<double>(lScan.Files)});
  EXPECT_EQ(PointsOf(*lLines[0]), lExpected);
  EXPECT_EQ(fViews->Chart->AxisYFormat, QStringLiteral("{#,##0}"));
}

TEST_F(HistoryPresenterTest, TheAverageLineFollowsTheMeasureOfTheView)
{
  fSettings->SetHistoryShowTypes({st_size, st_alloc, st_average});
  for (const TViewType lView : {vt_Size, vt_Allocated}) {
    SCOPED_TRACE(static_cast<int>(lView));
    fSettings->SetViewMode(TViewTypeHelper::ToMetaData(lView));
    Show();
    const QList<Ref<TRecordingSeries>> lLines = Lines();
    ASSERT_EQ(lLines.size(), 3);
    ASSERT_EQ(fViews->Chart->AverageOf.size(), 1);
    ASSERT_TRUE(fViews->Chart->AverageOf.contains(1)) << "the average is the line after the allocated one";
    const Ref<IQivSeries> lOf = fViews->Chart->AverageOf.value(1).first;
    EXPECT_EQ(lOf.get(), lView == vt_Size ? lLines[0].get() : lLines[1].get());
    EXPECT_EQ(lLines[2]->Title, QStringLiteral("Average (%1)").arg(lOf->GetSeriesTitle()));
    EXPECT_EQ(lLines[2]->Color, THistoryBaseChartPresenter::cDefaultAverageSeriesColor);
  }
}

TEST_F(HistoryPresenterTest, TheHintOfAPointGivesTheScanDateAndItsValue)
{
  Show();
  ASSERT_TRUE(fViews->Events);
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
    fViews->Events->ChartHint(lHint);
    EXPECT_FALSE(lHint.Clear);
    const QString lWanted = TDateUtils::DateTimeToString(cHistoryScans[lCase.Segment].Date, dfDateTimeLong, true) +
                            QStringLiteral(":\r\n") + QString::fromLatin1(lCase.Text);
    EXPECT_EQ(lHint.HintText, lWanted);
    EXPECT_EQ(fViews->Chart->Hint, lWanted);
  }
  TQivHintEvent lBeside;
  lBeside.Segment = 7;
  fViews->Events->ChartHint(lBeside);
  EXPECT_TRUE(lBeside.Clear);
  EXPECT_TRUE(fViews->Chart->Hint.isEmpty());
}

TEST_F(HistoryPresenterTest, TheTextFormGoesToTheClipboardThroughTheViews)
{
  Show();
  const QString lText = fChart->GetTextualRepresentation(2);
  EXPECT_EQ(lText, QStringLiteral("History of ") + fViews->Chart->Title + QStringLiteral("\r\n\r\nDate") +
                       fViews->Chart->CreateTextualRepresentation());
  EXPECT_FALSE(fChart->GetTextualRepresentation(1).contains(u'\t'));
  ASSERT_TRUE(fChart->CopyToClipboard(ctmText));
  EXPECT_EQ(fViews->Chart->CopiedTexts, QStringList{lText});
  EXPECT_EQ(fViews->Chart->PicturesCopied, 0);
}

namespace {

// The dates of the points pDocument holds for pRoot now.
QList<TDateTime> DatesOf(IHistoryDocument& pDocument, const Ref<IHierarchicalRoot>& pRoot)
{
  QList<TDateTime> lDates;
  for (int i = 0; i < pDocument.GetHistoryCount(pRoot); ++i)
    lDates.append(pDocument.GetHistoryData(i, pRoot)->GetDate());
  std::sort(lDates.begin(), lDates.end());
  return lDates;
}

} // namespace

// "&Remove this Point": a right click notes the point under it and opens the menu; the
// removal asks first (a refusal keeps the point), then deletes that scan from the database
// alone and draws the chart again; a click beside the points, the read-only mode and a
// point gone meanwhile remove nothing.
TEST_F(HistoryPresenterTest, RemoveThisPointDeletesTheClickedScanAloneAfterAsking)
{
  Show();
  ASSERT_TRUE(fViews->Events);
  const Ref<IHierarchicalRoot> lRoot(fRoot.get());
  int lQuestions = 0;
  bool lAnswer = false;
  fChart->SetOnConfirmDeletePoint([&] {
    ++lQuestions;
    return lAnswer;
  });
  const QList<TDateTime> lAll{cHistoryScans[0].Date, cHistoryScans[1].Date, cHistoryScans[2].Date};

  // Beside the points: the entry does nothing.
  fViews->Events->ChartClick(ChartTest::MouseEvent(-1, 1));
  EXPECT_EQ(fViews->PopupMenus, 1);
  EXPECT_EQ(fChart->GetLastClickedPoint(), -1);
  EXPECT_FALSE(fChart->CanDeleteClickedPoint());
  fChart->DeleteClickedPoint();
  EXPECT_EQ(lQuestions, 0);

  // The middle point, refused, then removed.
  fViews->Events->ChartClick(ChartTest::MouseEvent(1, 1));
  EXPECT_EQ(fViews->PopupMenus, 2);
  EXPECT_EQ(fChart->GetLastClickedPoint(), 1);
  ASSERT_TRUE(fChart->CanDeleteClickedPoint());
  fChart->DeleteClickedPoint();
  EXPECT_EQ(lQuestions, 1);
  EXPECT_EQ(DatesOf(*fDocument, lRoot), lAll);
  lAnswer = true;
  fChart->DeleteClickedPoint();
  EXPECT_EQ(lQuestions, 2);
  EXPECT_EQ(DatesOf(*fDocument, lRoot), (QList<TDateTime>{cHistoryScans[0].Date, cHistoryScans[2].Date}));
  // The chart shows the two points left.
  ASSERT_FALSE(Lines().isEmpty());
  EXPECT_EQ(PointsOf(*Lines()[0]),
            (QList<QPair<double, double>>{{cHistoryScans[0].Date, double(cHistoryScans[0].Size) / cMiB},
                                          {cHistoryScans[2].Date, double(cHistoryScans[2].Size) / cMiB}}));
  EXPECT_EQ(fChart->GetLastClickedPoint(), -1);
  // The database file holds the rest, values and all, for another reader.
  {
    const Ref<THistoryDocument> lOther = Make<THistoryDocument>();
    const Ref<IHistoryData> lLast = lOther->GetLatestHistoryData(lRoot);
    EXPECT_EQ(lOther->GetHistoryCount(lRoot), 2);
    ASSERT_TRUE(lLast);
    EXPECT_EQ(lLast->GetDate(), cHistoryScans[2].Date);
    EXPECT_EQ(lLast->GetSizeData()->GetAllocated(), cHistoryScans[2].Allocated);
    lOther->Dispose();
  }

  // A point clicked, then an earlier scan recorded before the removal: the point clicked
  // goes, not the one that took its place.
  fViews->Events->ChartClick(ChartTest::MouseEvent(1, 1));
  auto lEarlier = Make<TSizeData>();
  lEarlier->SetSize(cMiB);
  fDocument->AddToHistory(lRoot, lEarlier, 44990.0);
  fChart->DeleteClickedPoint();
  EXPECT_EQ(DatesOf(*fDocument, lRoot), (QList<TDateTime>{44990.0, cHistoryScans[0].Date}));

  // A point gone before the removal removes nothing.
  fViews->Events->ChartClick(ChartTest::MouseEvent(0, 1));
  fDocument->DeleteHistoryBefore(45000.0, lRoot);
  fChart->DeleteClickedPoint();
  EXPECT_EQ(DatesOf(*fDocument, lRoot), (QList<TDateTime>{cHistoryScans[0].Date}));

  // Read-only: nothing to remove.
  fSettings->SetReadOnlyMode(true);
  fViews->Events->ChartClick(ChartTest::MouseEvent(0, 1));
  EXPECT_EQ(fChart->GetLastClickedPoint(), 0);
  EXPECT_FALSE(fChart->CanDeleteClickedPoint());
  const int lAsked = lQuestions;
  fChart->DeleteClickedPoint();
  EXPECT_EQ(lQuestions, lAsked);
  EXPECT_EQ(DatesOf(*fDocument, lRoot), (QList<TDateTime>{cHistoryScans[0].Date}));
  fSettings->SetReadOnlyMode(false);
}
