// The chart host's renderer, offscreen: each kind drawn from a series (facts on pixels, not
// whole pictures), hit testing of points to segment indexes, zoom, the picture export and
// the clipboard copy, the text form, the segments as a screen reader walks them, and the
// button below a title that names a page of the options dialog.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/time/Qiv.DateTime.h"
#include "gui/charts/Qiv.UI.Charting.Kinds.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "reports/drawn/Qiv.GraphicsUtils.Drawing.h"
#include "tests/charts/ChartSamples.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/presenters/OptionsUIRecorder.h"
#include "tests/support/InkContrast.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr QSize cChartTestSize(400, 300);

// The colour of a test chart's segment, opaque.
QColor TestChartColor(int64_t pArgb)
{
  return QColor::fromRgba(static_cast<QRgb>(pArgb));
}

bool NearChartColor(QColor pSeen, QColor pWanted)
{
  return std::abs(pSeen.red() - pWanted.red()) <= 8 && std::abs(pSeen.green() - pWanted.green()) <= 8 &&
         std::abs(pSeen.blue() - pWanted.blue()) <= 8;
}

// A chart without title and legend fills its picture; the pie's centre is the picture's
// centre, its radius leaves room for the exploded slice.
double TestPieRadius(const QSize& pSize)
{
  return std::min(pSize.width(), pSize.height()) / 2.0 / (1 + TQivPieChart::cExplodeShare) - 12;
}

// The point at pAngle degrees clockwise from twelve o'clock, pShare of pRadius from the centre.
QPoint PointOnPie(const QSize& pSize, double pAngle, double pShare, double pRadius)
{
  const double lRadians = pAngle * std::numbers::pi / 180;
  return QPoint(static_cast<int>(std::lround(pSize.width() / 2.0 + std::sin(lRadians) * pRadius * pShare)),
                static_cast<int>(std::lround(pSize.height() / 2.0 - std::cos(lRadians) * pRadius * pShare)));
}

struct TTestSlice
{
  double Value;
  int Segment;
  int64_t Color;
};

// Red 50 % (right half), green 30 %, blue 20 %, in that order clockwise from twelve o'clock.
const TTestSlice cThreeSlices[] = {{50, 0, 0xFFE00000}, {30, 1, 0xFF00C000}, {20, 2, 0xFF0000E0}};

void FillTestPie(TQivPieChart& pChart, std::initializer_list<TTestSlice> pSlices)
{
  for (const TTestSlice& lSlice : pSlices)
    pChart.GetSeries()->AddValueWithLabel(lSlice.Value, lSlice.Segment, QStringLiteral("key%1").arg(lSlice.Segment),
                                          lSlice.Color, QString());
}

void FillThreeSlices(TQivPieChart& pChart)
{
  FillTestPie(pChart, {cThreeSlices[0], cThreeSlices[1], cThreeSlices[2]});
}

} // namespace

// ---- drawing --------------------------------------------------------------------------------

TEST(ChartHost, ATitleThatNamesAnOptionsPageOffersAButtonThatOpensIt)
{
  const QString cLinkTitle = QStringLiteral(
      "home Modified\r\nSize\r\n(This folder is a symbolic link. For links to external targets, you can enable "
      "the option to follow these links in the Options dialog.)");
  {
    // Without an options dialog the title stays a title.
    TQivPieChart lChart;
    lChart.SetTitle(cLinkTitle);
    EXPECT_TRUE(lChart.OptionsHintButton() == nullptr || lChart.OptionsHintButton()->isHidden());
  }
  const TRecordingOptionsDialogScope lDialog;
  QWidget lWindow;
  auto* lChart = new TQivPieChart(&lWindow);
  lChart->setAccessibleName(QStringLiteral("Age of files"));
  lChart->setFocusPolicy(Qt::StrongFocus);
  lChart->resize(cChartTestSize);
  lWindow.resize(cChartTestSize);
  lWindow.show();
  lWindow.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&lWindow));
  lChart->SetTitle(cLinkTitle);
  QPushButton* lButton = lChart->OptionsHintButton();
  ASSERT_NE(lButton, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lButton->isVisible(); }));
  EXPECT_EQ(lButton->text(), QStringLiteral("Open Options > Scan > General"));
  // Below the title's three lines, inside the chart.
  EXPECT_GT(lButton->y(), 3 * lChart->fontMetrics().height());
  EXPECT_TRUE(lChart->rect().contains(lButton->geometry()));
  // A screen reader finds it among the chart's children, named.
  QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lChart);
  ASSERT_NE(lAccessible, nullptr);
  QAccessibleInterface* lFound = nullptr;
  for (int i = 0; i < lAccessible->childCount(); ++i)
    if (lAccessible->child(i) && lAccessible->child(i)->object() == lButton)
      lFound = lAccessible->child(i);
  ASSERT_NE(lFound, nullptr);
  EXPECT_EQ(lAccessible->indexOfChild(lFound), lAccessible->childCount() - 1);
  EXPECT_EQ(lFound->role(), QAccessible::PushButton);
  EXPECT_EQ(lFound->text(QAccessible::Name), QStringLiteral("Open Options > Scan > General"));
  EXPECT_TRUE(WalkAccessibleWindow(&lWindow).Faults.isEmpty());
  // Tab from the chart reaches it; Space opens the General scan page.
  lChart->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return lChart->hasFocus(); }));
  QTest::keyClick(lChart, Qt::Key_Tab);
  ASSERT_TRUE(QTest::qWaitFor([&] { return lButton->hasFocus(); }));
  QTest::keyClick(lButton, Qt::Key_Space);
  EXPECT_EQ(TRecordingOptionsDialog::Pages(), QList<int>{IOptionsUI::cScanGeneralPage});
  // A title without a hint takes it away, from the screen and from the reader's children.
  lChart->SetTitle(QStringLiteral("home Modified\r\nSize"));
  EXPECT_TRUE(lButton->isHidden());
  for (int i = 0; i < lAccessible->childCount(); ++i)
    EXPECT_FALSE(lAccessible->child(i) && lAccessible->child(i)->object() == lButton);
}

TEST(ChartHost, ThePieDrawsEachSliceInItsColourClockwiseFromTheTop)
{
  TQivPieChart lChart;
  FillThreeSlices(lChart);
  const QImage lImage = lChart.RenderImage(cChartTestSize);
  const double lRadius = TestPieRadius(cChartTestSize);
  // The middle of each slice: 50 % spans 0..180 degrees, 30 % 180..288, 20 % 288..360.
  const struct
  {
    double Angle;
    int Slice;
  } lCases[] = {{90, 0}, {10, 0}, {170, 0}, {234, 1}, {190, 1}, {324, 2}, {350, 2}};
  for (const auto& lCase : lCases) {
    const QPoint lAt = PointOnPie(cChartTestSize, lCase.Angle, 0.6, lRadius);
    EXPECT_TRUE(NearChartColor(lImage.pixelColor(lAt), TestChartColor(cThreeSlices[lCase.Slice].Color)))
        << "angle " << lCase.Angle << " seen " << qPrintable(lImage.pixelColor(lAt).name());
  }
}

TEST(ChartHost, TheSelectedSliceIsExplodedOutOfThePie)
{
  TQivPieChart lChart;
  lChart.resize(cChartTestSize);
  FillThreeSlices(lChart);
  const double lRadius = TestPieRadius(cChartTestSize);
  // Just outside the circle, right of the centre (the red slice's middle).
  const QPoint lOutside = PointOnPie(cChartTestSize, 90, 1.1, lRadius);
  const QColor lRed = TestChartColor(cThreeSlices[0].Color);
  EXPECT_FALSE(NearChartColor(lChart.RenderImage(cChartTestSize).pixelColor(lOutside), lRed));
  lChart.SetSelected(0);
  EXPECT_EQ(lChart.GetSelected(), 0);
  const QImage lExploded = lChart.RenderImage(cChartTestSize);
  EXPECT_TRUE(NearChartColor(lExploded.pixelColor(lOutside), lRed));
  // The other slices stay where they were.
  EXPECT_TRUE(NearChartColor(lExploded.pixelColor(PointOnPie(cChartTestSize, 234, 0.6, lRadius)),
                             TestChartColor(cThreeSlices[1].Color)));
}

TEST(ChartHost, BarsOfBothOrientationsGrowWithTheirValues)
{
  for (const int32_t lOrientation : {0, 1}) {
    TQivBarChart lChart;
    lChart.SetOrientation(lOrientation);
    for (const TTestSlice& lSlice : cThreeSlices)
      lChart.GetSeries()->AddValueWithLabel(lSlice.Value, lSlice.Segment, QStringLiteral("key%1").arg(lSlice.Segment),
                                            lSlice.Color, QString());
    const QImage lImage = lChart.RenderImage(cChartTestSize);
    // Each bar's colour along its band, from the value axis outwards; the longest bar's
    // colour reaches further than the shorter ones.
    QList<int> lLengths;
    for (const TTestSlice& lSlice : cThreeSlices) {
      const QColor lWanted = TestChartColor(lSlice.Color);
      int lBest = 0;
      // Count the pixels of the colour on the scan line or column through the band's middle.
      for (int lLine = 0; lLine < (lOrientation == 0 ? lImage.width() : lImage.height()); ++lLine) {
        int lCount = 0;
        for (int lAlong = 0; lAlong < (lOrientation == 0 ? lImage.height() : lImage.width()); ++lAlong) {
          const QColor lSeen = lOrientation == 0 ? lImage.pixelColor(lLine, lAlong) : lImage.pixelColor(lAlong, lLine);
          lCount += NearChartColor(lSeen, lWanted) ? 1 : 0;
        }
        lBest = std::max(lBest, lCount);
      }
      lLengths.append(lBest);
    }
    SCOPED_TRACE(lOrientation);
    ASSERT_GT(lLengths[2], 10);
    EXPECT_GT(lLengths[0], lLengths[1]);
    EXPECT_GT(lLengths[1], lLengths[2]);
    // 50 : 20 within the rounding of a pixel or two.
    EXPECT_NEAR(double(lLengths[0]) / lLengths[2], 2.5, 0.15);
  }
}

TEST(ChartHost, TheLineChartDrawsItsSeriesOverADateAxis)
{
  TQivLineChart lChart;
  FillSampleLines(lChart);
  const QImage lImage = lChart.RenderImage(QSize(640, 400));
  int lBlue = 0;
  for (int y = 0; y < lImage.height(); ++y)
    for (int x = 0; x < lImage.width(); ++x)
      lBlue += NearChartColor(lImage.pixelColor(x, y), TestChartColor(0xFF4E79A7)) ? 1 : 0;
  EXPECT_GT(lBlue, 100);
  // The text form: one row per date in the axis format, a column per measure.
  const QStringList lLines = lChart.GetTextualRepresentation(2).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lLines.size(), 7) << qPrintable(lLines.join(QLatin1Char('|')));
  EXPECT_EQ(lLines[1], QStringLiteral("\tSize\tAllocated\tFiles (thousands)"));
  EXPECT_TRUE(lLines[2].startsWith(QStringLiteral("2024-01-15\t8,200 MB\t"))) << qPrintable(lLines[2]);
  EXPECT_TRUE(lLines[6].startsWith(QStringLiteral("2024-11-30\t10,400 MB\t"))) << qPrintable(lLines[6]);
  // The date axis carries the first date.
  bool lFirstDate = false;
  for (const TQivChartTick& lTick : lChart.CurrentLayout().XTicks)
    lFirstDate = lFirstDate || lTick.Text == QLatin1String("2024-01-15");
  lChart.resize(640, 400);
  for (const TQivChartTick& lTick : lChart.CurrentLayout().XTicks)
    lFirstDate = lFirstDate || lTick.Text == QLatin1String("2024-01-15");
  EXPECT_TRUE(lFirstDate);
}

// A point added with a label shows that label, its keywords replaced; one without shows none.
TEST(ChartHost, ALinePointShowsTheLabelItWasAddedWith)
{
  TQivLineChart lChart;
  lChart.resize(cChartTestSize);
  lChart.SetAxisYFormat(QStringLiteral("{#,##0} MB"));
  const Ref<IQivSeries> lSeries = lChart.GetSeries();
  lSeries->AddValue(10, 45000, QStringLiteral("ten"), 0);
  lSeries->AddValue(20, 45010, QString(), 0);
  lSeries->AddValue(30, 45020, QStringLiteral("#VALY{#,##0} MB"), 0);
  QStringList lLabels;
  for (const TQivChartShape& lShape : lChart.CurrentLayout().Shapes)
    lLabels.append(lShape.Label);
  EXPECT_EQ(lLabels, (QStringList{QStringLiteral("ten"), QString(), QStringLiteral("30 MB")}));
}

TEST(ChartHost, TheTextFormListsTheSegmentsWithTheirLabels)
{
  TQivPieChart lChart;
  lChart.resize(cChartTestSize);
  FillSamplePie(lChart);
  const QString lText = lChart.GetTextualRepresentation(2);
  EXPECT_TRUE(lText.startsWith(QStringLiteral("/home/sample (Size)\r\n"))) << qPrintable(lText);
  // 4200 of 9892 MB; the two values below 2 % are collected as "Others".
  EXPECT_TRUE(lText.contains(QStringLiteral(".mkv\t4,200 MB\t.mkv 42.5%\r\n"))) << qPrintable(lText);
  EXPECT_TRUE(lText.contains(QStringLiteral("Others\t52 MB\tOthers 0.5%\r\n"))) << qPrintable(lText);
  EXPECT_FALSE(lText.contains(QStringLiteral(".ini")));
  EXPECT_DOUBLE_EQ(lChart.GetCollectedValue(), 52);
}

// ---- hit testing ----------------------------------------------------------------------------

TEST(ChartHost, AClickFindsTheSegmentIndexOfOwnOthersAndFreeSpaceSlices)
{
  TQivPieChart lChart;
  lChart.resize(cChartTestSize);
  TOthersSegmentProperties lOthers;
  lOthers.ThresholdPercent = 5;
  lChart.GetSeries()->SetOthersSegment(lOthers);
  // 40 % (0..144 degrees), 30 % (144..252), free space 28 % (252..352.8), then the two small
  // ones collected as "Others" at the end (352.8..360).
  FillTestPie(lChart, {{40, 0, 0xFFE00000},
                       {30, 1, 0xFF00C000},
                       {1, 2, 0xFF0000E0},
                       {1, 3, 0xFF00E0E0},
                       {28, cChartFreeSpaceSegment, 0xFFC0C0C0}});
  const double lRadius = TestPieRadius(cChartTestSize);
  const struct
  {
    double Angle;
    double Share;
    std::optional<int32_t> Segment;
  } lCases[] = {{72, 0.5, 0},
                {198, 0.5, 1},
                {300, 0.5, cChartFreeSpaceSegment},
                {356.4, 0.8, cChartOthersSegment},
                {72, 1.3, std::nullopt},
                {45, 1.6, std::nullopt}};
  for (const auto& lCase : lCases)
    EXPECT_EQ(lChart.SegmentAt(PointOnPie(cChartTestSize, lCase.Angle, lCase.Share, lRadius)), lCase.Segment)
        << "angle " << lCase.Angle << " share " << lCase.Share;
  // A click reports the segment after moving the focus to the chart.
  lChart.show();
  QApplication::setActiveWindow(&lChart);
  QSignalSpy lClicks(&lChart, &TQivBaseChart::Click);
  bool lFocusFirst = false;
  QObject::connect(&lChart, &TQivBaseChart::Click, &lChart, [&] { lFocusFirst = lChart.hasFocus(); });
  QTest::mouseClick(&lChart, Qt::LeftButton, {}, PointOnPie(cChartTestSize, 198, 0.5, lRadius));
  QTest::mouseClick(&lChart, Qt::RightButton, {}, QPoint(2, 2));
  ASSERT_EQ(lClicks.size(), 2);
  const auto lHit = lClicks[0][0].value<TQivMouseEvent>();
  EXPECT_FALSE(lHit.NoSegment);
  EXPECT_EQ(lHit.Segment, 1);
  EXPECT_EQ(lHit.Button, 0);
  const auto lMiss = lClicks[1][0].value<TQivMouseEvent>();
  EXPECT_TRUE(lMiss.NoSegment);
  EXPECT_EQ(lMiss.Button, 1);
  EXPECT_TRUE(lFocusFirst);
}

TEST(ChartHost, AClickOnABarFindsItsIndexAndBetweenBarsNone)
{
  TQivBarChart lChart;
  lChart.resize(cChartTestSize);
  for (const TTestSlice& lSlice : cThreeSlices)
    lChart.GetSeries()->AddValueWithLabel(lSlice.Value, lSlice.Segment + 10, QString(), lSlice.Color, QString());
  const QImage lImage = lChart.RenderImage(cChartTestSize);
  // Along the line just above the value axis, each bar's colour run maps to its segment; the
  // gaps between the runs hit nothing.
  const int y = lChart.CurrentLayout().Plot.bottom() - 3;
  QList<std::optional<int32_t>> lSeen;
  for (int x = 0; x < lImage.width(); ++x) {
    int lBar = -1;
    for (int i = 0; i < 3; ++i)
      if (NearChartColor(lImage.pixelColor(x, y), TestChartColor(cThreeSlices[i].Color)))
        lBar = i;
    const std::optional<int32_t> lHit = lChart.SegmentAt(QPoint(x, y));
    if (lBar >= 0) {
      EXPECT_EQ(lHit, std::optional<int32_t>(lBar + 10)) << "x " << x;
    }
    if (lSeen.isEmpty() || lSeen.back() != lHit)
      lSeen.append(lHit);
  }
  const QList<std::optional<int32_t>> lRuns = {std::nullopt, 10, std::nullopt, 11, std::nullopt, 12, std::nullopt};
  EXPECT_EQ(lSeen, lRuns);
}

// ---- zoom -----------------------------------------------------------------------------------

TEST(ChartHost, ZoomEnlargesThePieAndReportsTheChange)
{
  TQivPieChart lChart;
  lChart.resize(cChartTestSize);
  FillThreeSlices(lChart);
  const double lRadius = TestPieRadius(cChartTestSize);
  const QPoint lBeyond = PointOnPie(cChartTestSize, 90, 1.3, lRadius);
  EXPECT_EQ(lChart.SegmentAt(lBeyond), std::nullopt);
  QSignalSpy lChanged(&lChart, &TQivBaseChart::PropertyChanged);
  lChart.SetZoom(200);
  EXPECT_EQ(lChart.SegmentAt(lBeyond), std::optional<int32_t>(0));
  EXPECT_TRUE(
      NearChartColor(lChart.RenderImage(cChartTestSize).pixelColor(lBeyond), TestChartColor(cThreeSlices[0].Color)));
  // The wheel with Ctrl held zooms in steps of 10 over the chart.
  QWheelEvent lWheel(QPointF(200, 150), QPointF(200, 150), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
  QApplication::sendEvent(&lChart, &lWheel);
  EXPECT_EQ(lChart.GetZoom(), 190);
  EXPECT_EQ(lChanged.size(), 2);
  // Without Ctrl the wheel belongs to the parent.
  QWheelEvent lPlain(QPointF(200, 150), QPointF(200, 150), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
  QApplication::sendEvent(&lChart, &lPlain);
  EXPECT_EQ(lChart.GetZoom(), 190);
  EXPECT_FALSE(lPlain.isAccepted());
}

// ---- pictures -------------------------------------------------------------------------------

TEST(ChartHost, TheClipboardCopyRoundTripsThePicture)
{
  TQivPieChart lChart;
  lChart.resize(cChartTestSize);
  FillThreeSlices(lChart);
  QApplication::clipboard()->clear();
  lChart.ExportToClipBoard();
  const QImage lCopy = QApplication::clipboard()->image();
  ASSERT_EQ(lCopy.size(), cChartTestSize);
  const QPoint lAt = PointOnPie(cChartTestSize, 90, 0.6, TestPieRadius(cChartTestSize));
  EXPECT_TRUE(NearChartColor(lCopy.pixelColor(lAt), TestChartColor(cThreeSlices[0].Color)));
}

TEST(ChartHost, ExportsWritePicturesOfTheSizeAskedAndRefuseOtherTypes)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  TQivPieChart lChart;
  FillThreeSlices(lChart);
  for (const char* lName : {"chart.png", "chart.jpg", "chart.bmp"}) {
    const QString lPath = lFolder.filePath(QString::fromLatin1(lName));
    lChart.ExportWithResolution(lPath, 320, 200);
    const QImage lRead(lPath);
    EXPECT_EQ(lRead.size(), QSize(320, 200)) << lName;
  }
  // Another type, and sizes out of range, write nothing.
  const QString lText = lFolder.filePath(QStringLiteral("chart.txt"));
  EXPECT_THROW(lChart.ExportWithResolution(lText, 320, 200), EInOutError);
  for (const QSize lSize : {QSize(20000, 10), QSize(0, 10), QSize(10000, 10000)})
    EXPECT_THROW(
        lChart.ExportWithResolution(lFolder.filePath(QStringLiteral("big.png")), lSize.width(), lSize.height()),
        EInOutError)
        << lSize.width() << " x " << lSize.height();
  EXPECT_FALSE(QFile::exists(lText));
  EXPECT_FALSE(QFile::exists(lFolder.filePath(QStringLiteral("big.png"))));
  // A link at the target is replaced, the file it points to left alone.
  const QString lOther = lFolder.filePath(QStringLiteral("other.txt"));
  QFile lOtherFile(lOther);
  ASSERT_TRUE(lOtherFile.open(QIODevice::WriteOnly));
  lOtherFile.write("keep");
  lOtherFile.close();
  const QString lLink = lFolder.filePath(QStringLiteral("link.png"));
  ASSERT_TRUE(QFile::link(lOther, lLink));
  lChart.ExportWithResolution(lLink, 100, 80);
  EXPECT_FALSE(QFileInfo(lLink).isSymLink());
  EXPECT_EQ(QImage(lLink).size(), QSize(100, 80));
  ASSERT_TRUE(lOtherFile.open(QIODevice::ReadOnly));
  EXPECT_EQ(lOtherFile.readAll(), QByteArray("keep"));
}

// ---- accessibility --------------------------------------------------------------------------

TEST(ChartHost, AScreenReaderWalksTheSlicesAndBarsByNameAndValue)
{
  for (const QString& lKind : {QStringLiteral("pie"), QStringLiteral("bar-vertical")}) {
    SCOPED_TRACE(qPrintable(lKind));
    const std::unique_ptr<QDialog> lWindow = SampleChartWindow(lKind);
    lWindow->show();
    auto* lChart = lWindow->findChild<TQivBaseChart*>();
    ASSERT_NE(lChart, nullptr);
    QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lChart);
    ASSERT_NE(lAccessible, nullptr);
    EXPECT_EQ(lAccessible->role(), QAccessible::Chart);
    EXPECT_EQ(lAccessible->text(QAccessible::Name), QStringLiteral("/home/sample (Size)"));
    QStringList lNames;
    for (int i = 0; i < lAccessible->childCount(); ++i) {
      QAccessibleInterface* lSegment = lAccessible->child(i);
      ASSERT_NE(lSegment, nullptr);
      EXPECT_EQ(lSegment->parent(), lAccessible);
      EXPECT_EQ(lAccessible->indexOfChild(lSegment), i);
      lNames.append(lSegment->text(QAccessible::Name) + QLatin1Char('=') + lSegment->text(QAccessible::Value));
    }
    const QStringList lBars = {QStringLiteral(".mkv=4,200 MB"), QStringLiteral(".iso=2,600 MB"),
                               QStringLiteral(".jpg=1,500 MB"), QStringLiteral(".pdf=900 MB"),
                               QStringLiteral(".zip=640 MB"),   QStringLiteral(".txt=40 MB"),
                               QStringLiteral(".ini=12 MB")};
    const QStringList lSlices = lBars.mid(0, 5) + QStringList{QStringLiteral("Others=52 MB")};
    EXPECT_EQ(lNames, lKind == QLatin1String("pie") ? lSlices : lBars);
    const TAccessibleWalk lWalk = WalkAccessibleWindow(lWindow.get());
    EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
  }
}

// Reading a segment of a hidden chart whose size changed rebuilds the layout from inside
// the read: the segment read (and every other of the old layout) answers as one that is
// gone, and is deleted on the next pass of the event loop, also when the chart went first.
TEST(ChartHost, ASegmentReadWhileItsLayoutIsRebuiltAnswersAsGone)
{
  const struct
  {
    const char* Read;
    bool (*AnswersAsGone)(QAccessibleInterface* pSegment);
  } lReads[] = {
      {"name", [](QAccessibleInterface* pSegment) { return pSegment->text(QAccessible::Name).isEmpty(); }},
      {"rect", [](QAccessibleInterface* pSegment) { return pSegment->rect().isNull(); }},
      {"state", [](QAccessibleInterface* pSegment) { return bool(pSegment->state().invalid); }},
      {"valid", [](QAccessibleInterface* pSegment) { return !pSegment->isValid(); }},
  };
  for (const bool lChartGoesFirst : {false, true})
    for (const auto& lRead : lReads) {
      SCOPED_TRACE(std::string(lRead.Read) + (lChartGoesFirst ? " (chart deleted)" : ""));
      auto lChart = std::make_unique<TQivPieChart>();
      lChart->resize(cChartTestSize);
      FillThreeSlices(*lChart);
      ASSERT_FALSE(lChart->isVisible());
      QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lChart.get());
      ASSERT_NE(lAccessible, nullptr);
      QAccessibleInterface* lSegment = lAccessible->child(0);
      ASSERT_NE(lSegment, nullptr);
      QAccessibleInterface* lOther = lAccessible->child(1);
      ASSERT_NE(lOther, nullptr);
      const QString lName = lSegment->text(QAccessible::Name);
      EXPECT_FALSE(lName.isEmpty());
      const QAccessible::Id lSegmentId = QAccessible::uniqueId(lSegment);
      const QAccessible::Id lOtherId = QAccessible::uniqueId(lOther);
      // Hidden, the chart gets no resize event: the read finds the layout of the old size.
      lChart->resize(cChartTestSize / 2);
      EXPECT_TRUE(lRead.AnswersAsGone(lSegment));
      EXPECT_FALSE(lOther->isValid());
      EXPECT_EQ(lAccessible->indexOfChild(lSegment), -1);
      QAccessibleInterface* lNew = lAccessible->child(0);
      ASSERT_NE(lNew, nullptr);
      EXPECT_NE(QAccessible::uniqueId(lNew), lSegmentId);
      EXPECT_EQ(lNew->text(QAccessible::Name), lName);
      // Until the event loop runs, the old segments are still there to answer.
      EXPECT_EQ(QAccessible::accessibleInterface(lSegmentId), lSegment);
      const QAccessible::Id lNewId = QAccessible::uniqueId(lNew);
      if (lChartGoesFirst)
        lChart.reset();
      QCoreApplication::sendPostedEvents();
      EXPECT_EQ(QAccessible::accessibleInterface(lSegmentId), nullptr);
      EXPECT_EQ(QAccessible::accessibleInterface(lOtherId), nullptr);
      if (lChart) {
        EXPECT_EQ(QAccessible::accessibleInterface(lNewId), lNew);
        lChart.reset();
      }
      // The chart's own segments go with it, after it.
      QCoreApplication::sendPostedEvents();
      EXPECT_EQ(QAccessible::accessibleInterface(lNewId), nullptr);
    }
}

TEST(ChartHost, TheFocusedSliceFollowsTheKeyboard)
{
  const std::unique_ptr<QDialog> lWindow = SampleChartWindow(QStringLiteral("pie"));
  lWindow->show();
  QApplication::setActiveWindow(lWindow.get());
  auto* lChart = lWindow->findChild<TQivPieChart*>();
  ASSERT_NE(lChart, nullptr);
  lChart->setFocus();
  QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lChart);
  // The sample selects segment 1 (.iso); Right moves to .jpg, Left twice back to .mkv, Left
  // again wraps to "Others".
  const struct
  {
    Qt::Key Key;
    const char* Name;
    int Segment;
  } lSteps[] = {{Qt::Key_Right, ".jpg", 2},
                {Qt::Key_Left, ".iso", 1},
                {Qt::Key_Left, ".mkv", 0},
                {Qt::Key_Left, "Others", cChartOthersSegment}};
  QSignalSpy lKeys(lChart, &TQivBaseChart::Key);
  for (const auto& lStep : lSteps) {
    QTest::keyClick(lChart, lStep.Key);
    QAccessibleInterface* lFocused = lAccessible->focusChild();
    ASSERT_NE(lFocused, nullptr);
    EXPECT_EQ(lFocused->text(QAccessible::Name), QString::fromLatin1(lStep.Name));
    EXPECT_TRUE(lFocused->state().focused);
    EXPECT_EQ(lChart->GetSelected(), lStep.Segment);
  }
  EXPECT_EQ(lKeys.size(), 4);
}

// Every text a chart draws reads on what it stands on, in both shipped styles: the title,
// the axes' texts, the legend and the labels over the segments (on their backdrop over the
// segment's colour), over the plot's gradient the presenters give. The chart is drawn twice
// with an unsmoothed font, once with the text colour made transparent; each pixel that
// then differs and holds the text colour is weighed against the same pixel of the picture
// without text. (The frame's colour is moved by one step so that it cannot pass for text.)
TEST(ChartHost, EveryTextReadsOnWhatItStandsOnInBothStyles)
{
  for (const TColorScheme lScheme : {TColorScheme::Light, TColorScheme::Dark}) {
    const bool lDark = lScheme == TColorScheme::Dark;
    QPalette lPalette = TUIAppearance::Palette(lScheme);
    const QColor lText = lPalette.color(QPalette::Text);
    lPalette.setColor(QPalette::WindowText, lDark ? lText.darker(101) : QColor(0x01, 0x01, 0x01));
    QPalette lWithoutText = lPalette;
    lWithoutText.setColor(QPalette::Text, Qt::transparent);
    std::vector<std::pair<const char*, std::unique_ptr<TQivBaseChart>>> lCharts;
    {
      auto lPie = std::make_unique<TQivPieChart>();
      FillSamplePie(*lPie);
      lCharts.emplace_back("pie", std::move(lPie));
      auto lBars = std::make_unique<TQivBarChart>();
      FillSampleBars(*lBars);
      lCharts.emplace_back("bars", std::move(lBars));
      auto lLines = std::make_unique<TQivLineChart>();
      FillSampleLines(*lLines);
      lCharts.emplace_back("lines", std::move(lLines));
    }
    QFont lFont(QStringLiteral("DejaVu Sans"));
    lFont.setPixelSize(12);
    lFont.setStyleStrategy(QFont::NoAntialias);
    for (const auto& [lName, lChart] : lCharts) {
      SCOPED_TRACE(testing::Message() << (lDark ? "dark " : "light ") << lName);
      lChart->setFont(lFont);
      lChart->SetTitle(QStringLiteral("Sample (Size)"));
      lChart->setOption(qcoShowLegend, true);
      lChart->setBackground(lDark ? 0xFF122C53 : 0xFFFFFFFF, lDark ? 0xFF000000 : 0xFFC7DEF5);
      lChart->setPalette(lPalette);
      const QImage lWith = lChart->RenderImage(QSize(640, 400)).convertToFormat(QImage::Format_RGB32);
      lChart->setPalette(lWithoutText);
      const QImage lWithout = lChart->RenderImage(QSize(640, 400)).convertToFormat(QImage::Format_RGB32);
      const TInkContrast lContrast =
          WeakestInkContrast(lWith, lWithout, QRect(), [&lText](QRgb pPixel) { return QColor(pPixel) == lText; });
      EXPECT_GT(lContrast.Ink, 200) << "the texts were drawn";
      EXPECT_TRUE(lContrast.Readable()) << lContrast.WorstPair;
    }
  }
}
