// The base of the chart-host presenters, offscreen: the host made on first use only, the
// zoom clamp and the bar chart's zoom steps, colouring of segments into the settings, the
// clipboard copy's modes, picture exports, the release of the host and its colours in the
// window's scheme.
#include "charts/Qiv.Presenter.Charts.MSChart.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "gui/charts/Qiv.UI.Charting.Views.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"
#include "settings/Korvalin.Options.h"
#include "tests/charts/ChartHostOf.h"
#include "tests/presenters/PresenterFrameworkTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace PresenterTest;

namespace {

// A chart presenter of pies or bars that fills pValues into the default series.
class TSampleChartPresenter : public TQivChartBasePresenter
{
public:
  TSampleChartPresenter(QWidget* pParent, bool pBars, QList<double> pValues,
                        const Ref<IPresenterManager<IHierarchicalElement>>& pManager)
      : TQivChartBasePresenter(Make<TQivChartViews>(pParent, nullptr, nullptr), pManager, PresenterIDPieChart)
      , fBars(pBars)
      , fValues(std::move(pValues))
  {
  }

  int Redraws = 0;
  QList<IInterface*> Shown; // the element shown at each redraw
  QList<int64_t> Colors;    // the value's colour by position (empty: one colour for all)

protected:
  TQivChartKind ChartKind() override { return fBars ? qckBar : qckPie; }
  void _UpdateChartInternal() override
  {
    TQivChartBasePresenter::_UpdateChartInternal();
    ++Redraws;
    Shown.append(ObjectIdentity(GetCurrentHierarchicalObject().get()));
    for (qsizetype i = 0; i < fValues.size(); ++i)
      GetChart()->GetSeries()->AddValueWithLabel(fValues[i], static_cast<double>(i), QStringLiteral("v%1").arg(i),
                                                 Colors.value(i, 0xFF3060C0), QString());
  }

private:
  bool fBars;
  QList<double> fValues;
};

class ChartPresenterBaseTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TRunMode::SetUnattended(false);
    fSettings = Make<TGlobalOptions>();
    fSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    fSettings->SetChartColor(QList<TColor>(10, 0x808080));
    NewPanel();
    fView = Make<TTestView>();
    fManager = Make<TPresenterManager<IHierarchicalElement>>(fView.get());
    fRoot = Make<TTestRoot>(QStringLiteral("/data"));
    fX = fRoot->Folder()->Add(QStringLiteral("x"));
  }
  void TearDown() override
  {
    if (fChart) {
      fChart->ReleaseChartControl();
      fChart->Dispose();
    }
    fManager->Dispose();
    fRoot->Dispose();
    fSettings = nullptr;
    TRunMode::SetUnattended(false);
  }
  // The panel the charts sit in; a panel made after a change of the colour scheme starts in it.
  void NewPanel()
  {
    fPanel = std::make_unique<QWidget>();
    new QVBoxLayout(fPanel.get());
    fPanel->resize(400, 300);
  }
  Ref<TSampleChartPresenter> Presenter(bool pBars, QList<double> pValues)
  {
    fChart = Make<TSampleChartPresenter>(fPanel.get(), pBars, std::move(pValues), fManager);
    return fChart;
  }
  Ref<IHierarchicalElement> X() const { return Ref<IHierarchicalElement>(fX.get()); }

  Ref<TGlobalOptions> fSettings;
  std::unique_ptr<QWidget> fPanel;
  Ref<TTestView> fView;
  Ref<TPresenterManager<IHierarchicalElement>> fManager;
  Ref<TTestRoot> fRoot;
  Ref<TTestElement> fX;
  Ref<TSampleChartPresenter> fChart;
};

} // namespace

TEST_F(ChartPresenterBaseTest, AnUpdateForNothingMakesNoChartAndTheFirstElementMakesOne)
{
  const Ref<TSampleChartPresenter> lChart = Presenter(false, {3, 2, 1});
  lChart->Update(nullptr, ualFull);
  EXPECT_FALSE(lChart->HasChart());
  EXPECT_EQ(lChart->Redraws, 0);
  EXPECT_EQ(lChart->GetZoom(), 100);
  EXPECT_FALSE(lChart->HasChart());
  lChart->Update(X(), ualFull);
  ASSERT_TRUE(lChart->HasChart());
  EXPECT_EQ(ChartHostOf(lChart)->parentWidget(), fPanel.get());
  EXPECT_EQ(lChart->Redraws, 1);
  EXPECT_EQ(ChartHostOf(lChart)->GetSeries()->GetValueCount(), 3);
  // Once there is a chart, an update for nothing passes on and redraws it.
  lChart->Update(nullptr, ualFull);
  EXPECT_EQ(lChart->Redraws, 2);
  EXPECT_EQ(ChartHostOf(lChart)->GetSeries()->GetValueCount(), 3);
}

TEST_F(ChartPresenterBaseTest, AZoomTheChartReportsIsKeptWithinTheRange)
{
  const Ref<TSampleChartPresenter> lChart = Presenter(false, {3, 2, 1});
  lChart->Update(X(), ualFull);
  const struct
  {
    int Reported, Kept;
  } lCases[] = {{20, 35}, {300, 200}, {150, 150}, {35, 35}, {201, 200}};
  for (const auto& lCase : lCases) {
    ChartHostOf(lChart)->SetZoom(lCase.Reported);
    EXPECT_EQ(lChart->GetZoom(), lCase.Kept) << lCase.Reported;
    EXPECT_EQ(lChart->GetInternalZoom(), lCase.Kept) << lCase.Reported;
  }
  // The presenter's own zoom is not clamped by the report it causes.
  lChart->SetZoom(20);
  EXPECT_EQ(lChart->GetZoom(), 20);
}

TEST_F(ChartPresenterBaseTest, AZoomStepOfABarChartStopsWhereTheBarsPerPageChange)
{
  const Ref<TSampleChartPresenter> lTen = Presenter(true, {10, 9, 8, 7, 6, 5, 4, 3, 2, 1});
  lTen->Update(X(), ualFull);
  auto* lBars = dynamic_cast<IBarChart*>(ChartHostOf(lTen));
  ASSERT_NE(lBars, nullptr);
  EXPECT_EQ(lBars->GetSegmentsPerInterval(), 10);
  // 10 bars at 100 %, 9 from 101 %, 8 from 112 %; back out to 10 at 100 %; 100 resets.
  const struct
  {
    int32_t Towards;
    int Zoom;
    int32_t Bars;
  } lSteps[] = {{150, 101, 9}, {150, 112, 8}, {50, 111, 9}, {50, 100, 10}, {150, 101, 9}, {100, 100, 10}};
  for (const auto& lStep : lSteps) {
    lTen->StepZoom(lStep.Towards);
    EXPECT_EQ(lTen->GetZoom(), lStep.Zoom) << lStep.Towards;
    EXPECT_EQ(lBars->GetSegmentsPerInterval(), lStep.Bars) << lStep.Towards;
  }
  // One bar never changes: the step leaves the range one percent beyond it.
  lTen->ReleaseChartControl();
  const Ref<TSampleChartPresenter> lOne = Presenter(true, {5});
  lOne->Update(X(), ualFull);
  lOne->StepZoom(150);
  EXPECT_EQ(lOne->GetZoom(), 201);
}

TEST_F(ChartPresenterBaseTest, ColouringASegmentStoresThePickedColourForItsKind)
{
  const Ref<TSampleChartPresenter> lChart = Presenter(false, {3, 2, 1});
  lChart->Update(X(), ualFull);
  const TColor cPicked = 0x0000FF; // red as $00BBGGRR
  const int64_t cPickedArgb = 0xFFFF0000;
  fSettings->SetChartColorizeColor(cPicked);
  lChart->ColorizeSegment(cChartOthersSegment);
  EXPECT_EQ(fSettings->ChartOtherSliceColor(), cPicked);
  EXPECT_EQ(ChartHostOf(lChart)->GetSeries()->GetOthersSegment().SegmentColor, cPickedArgb);
  EXPECT_EQ(fSettings->ChartColorizeColor(), clNone);
  fSettings->SetChartColorizeColor(cPicked);
  lChart->ColorizeSegment(cChartFreeSpaceSegment);
  EXPECT_EQ(fSettings->ChartFreeSpaceColor(), cPicked);
  fSettings->SetChartColorizeColor(cPicked);
  lChart->ColorizeSegment(12);
  QList<TColor> lExpected(10, 0x808080);
  lExpected[2] = cPicked;
  EXPECT_EQ(fSettings->ChartColor(), lExpected);
  EXPECT_EQ(fSettings->ChartColorizeColor(), clNone);
  // Nothing picked: nothing changes.
  lChart->ColorizeSegment(3);
  EXPECT_EQ(fSettings->ChartColor(), lExpected);
}

TEST_F(ChartPresenterBaseTest, TheClipboardGetsThePictureAndNoText)
{
  const Ref<TSampleChartPresenter> lChart = Presenter(false, {3, 2, 1});
  lChart->Update(X(), ualFull);
  QApplication::clipboard()->clear();
  for (const TCopyToClipBoardMode lMode : {ctmAuto, ctmImage}) {
    QApplication::clipboard()->clear();
    EXPECT_TRUE(lChart->CopyToClipboard(lMode));
    EXPECT_EQ(QApplication::clipboard()->image().size(), ChartHostOf(lChart)->size());
  }
  EXPECT_THROW(lChart->CopyToClipboard(ctmText), EUnknownEnumException);
}

TEST_F(ChartPresenterBaseTest, ExportsWritePicturesOfTheExportSizeAndShowTheManagersElementAgain)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const Ref<TSampleChartPresenter> lChart = Presenter(true, QList<double>(250, 1.0));
  fView->SetVisible(PresenterIDPieChart, true);
  const Ref<TTestElement> lOther = fRoot->Folder()->Add(QStringLiteral("other"));
  fManager->SetCurrentHierarchicalObject(X());
  lChart->Update(X(), ualFull);
  // Another type writes nothing.
  const QString lText = lFolder.filePath(QStringLiteral("chart.txt"));
  EXPECT_FALSE(
      lChart->ExportToFile(TExportOptions::ChartExportOptions(Ref<IHierarchicalObject>(lOther.get()), lText, 400, -1)));
  EXPECT_FALSE(QFile::exists(lText));
  // A picture at the width asked and the height of the aspect ratio, drawn for its element.
  lChart->Shown.clear();
  const QString lPicture = lFolder.filePath(QStringLiteral("chart.png"));
  EXPECT_TRUE(lChart->ExportToFile(
      TExportOptions::ChartExportOptions(Ref<IHierarchicalObject>(lOther.get()), lPicture, 400, -1)));
  EXPECT_EQ(QImage(lPicture).size(), QSize(400, 300));
  ASSERT_GE(lChart->Shown.size(), 2);
  EXPECT_EQ(lChart->Shown.front(), ObjectIdentity(lOther.get()));
  EXPECT_EQ(lChart->Shown.back(), ObjectIdentity(fX.get()));
  // Unattended, all 250 bars go onto the picture; the page is given back afterwards.
  auto* lBars = dynamic_cast<IBarChart*>(ChartHostOf(lChart));
  lBars->SetSegmentsPerInterval(20);
  TRunMode::SetUnattended(true);
  EXPECT_TRUE(
      lChart->ExportToFile(TExportOptions::ChartExportOptions(Ref<IHierarchicalObject>(fX.get()), lPicture, -1, -1)));
  EXPECT_EQ(QImage(lPicture).size(), QSize(800, 800));
  EXPECT_EQ(lBars->GetSegmentsPerInterval(), 20);
}

// A point well inside pShape of pLayout: the square of 7 pixels around it lies in the shape
// and under no shape drawn after it, and away from the labels. Nothing when there is none.
std::optional<QPoint> InsideShape(const TQivChartLayout& pLayout, qsizetype pShape)
{
  const QPainterPath& lPath = pLayout.Shapes[pShape].Path;
  const QRect lBounds = lPath.boundingRect().toAlignedRect();
  const auto lOnlyHere = [&](QPointF pAt) {
    if (!lPath.contains(pAt))
      return false;
    for (qsizetype i = pShape + 1; i < pLayout.Shapes.size(); ++i)
      if (pLayout.Shapes[i].Path.contains(pAt))
        return false;
    for (const TQivChartShape& lShape : pLayout.Shapes)
      if (!lShape.Label.isEmpty() && QLineF(lShape.LabelAt, pAt).length() < 40)
        return false;
    return true;
  };
  for (int y = lBounds.top(); y <= lBounds.bottom(); y += 2)
    for (int x = lBounds.left(); x <= lBounds.right(); x += 2) {
      bool lInside = true;
      for (int dy = -3; dy <= 3 && lInside; ++dy)
        for (int dx = -3; dx <= 3 && lInside; ++dx)
          lInside = lOnlyHere(QPointF(x + dx + 0.5, y + dy + 0.5));
      if (lInside)
        return QPoint(x, y);
    }
  return std::nullopt;
}

// The export helper writes the picture of the view itself: at the size asked, each cell in
// the colour the view lays it out with; a failed write leaves no file behind.
TEST_F(ChartPresenterBaseTest, TheExportHelperWritesTheViewsPictureInItsCellColours)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const Ref<TSampleChartPresenter> lChart = Presenter(false, {5, 4, 3, 2, 1.5});
  lChart->Colors = {0xFF2030C0, 0xFF20A040, 0xFFC08020, 0xFF9020B0, 0xFF10B0B0};
  fView->SetVisible(PresenterIDPieChart, true);
  fManager->SetCurrentHierarchicalObject(X());
  lChart->Update(X(), ualFull);
  const QSize cAsked(360, 240);
  const QString lPicture = lFolder.filePath(QStringLiteral("pie.png"));
  ASSERT_TRUE(
      TQivExportHelper::PerformExport(X(), lPicture, ffUndefined, Ref<IElementPresenter>(lChart), cAsked).Succeeded());
  const QImage lRead(lPicture);
  ASSERT_EQ(lRead.size(), cAsked);
  // The view's own layout at that size says where each cell is and its colour.
  TQivBaseChart* lHost = ChartHostOf(lChart);
  lHost->resize(cAsked);
  const TQivChartLayout& lLayout = lHost->CurrentLayout();
  int lSampled = 0;
  for (qsizetype i = 0; i < lLayout.Shapes.size(); ++i) {
    if (lLayout.Shapes[i].Segment < 0)
      continue;
    const std::optional<QPoint> lAt = InsideShape(lLayout, i);
    ASSERT_TRUE(lAt) << "no inner point of cell " << i;
    EXPECT_EQ(lRead.pixelColor(*lAt).rgb(), lLayout.Shapes[i].Color.rgb()) << "cell " << i;
    ++lSampled;
  }
  EXPECT_EQ(lSampled, 5);
  // Two cells differ: a picture of one colour would not pass.
  EXPECT_NE(lLayout.Shapes[0].Color.rgb(), lLayout.Shapes[1].Color.rgb());

  // A write that fails at its end (a folder holds the name) is an error and leaves nothing
  // beside it.
  const QString lTaken = lFolder.filePath(QStringLiteral("taken.png"));
  ASSERT_TRUE(QDir().mkpath(lTaken + QStringLiteral("/inside")));
  EXPECT_THROW((void)TQivExportHelper::PerformExport(X(), lTaken, ffUndefined, Ref<IElementPresenter>(lChart), cAsked),
               EInOutError);
  EXPECT_EQ(QDir(lFolder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList({QStringLiteral("pie.png"), QStringLiteral("taken.png")}));
  EXPECT_TRUE(QFileInfo(lTaken).isDir());
}

TEST_F(ChartPresenterBaseTest, AReleasedChartIsMadeAgainOnTheNextUse)
{
  const Ref<TSampleChartPresenter> lChart = Presenter(false, {3, 2, 1});
  lChart->Update(X(), ualFull);
  QPointer<TQivBaseChart> lFirst = ChartHostOf(lChart);
  lChart->ReleaseChartControl();
  EXPECT_TRUE(lFirst.isNull());
  EXPECT_FALSE(lChart->HasChart());
  lChart->Update(X(), ualFull);
  ASSERT_TRUE(lChart->HasChart());
  EXPECT_EQ(ChartHostOf(lChart)->GetSeries()->GetValueCount(), 3);
}

TEST_F(ChartPresenterBaseTest, TheTitleShowsTheElementAndTheViewTypeBelow)
{
  TSettingsScope lSettings(
      [](TModelSettings& pSettings) { pSettings.ViewMode = TViewTypeHelper::ToMetaData(vt_Size); });
  const Ref<TSampleChartPresenter> lChart = Presenter(false, {3, 2, 1});
  lChart->Update(X(), ualFull);
  EXPECT_EQ(lChart->GetViewTypeCaption(), QStringLiteral("(Size)"));
}

// The chart follows the scheme the window shows, whatever the settings' UI style says: the
// application's palette is switched the way the windows' look switches it.
TEST_F(ChartPresenterBaseTest, ThePlotAreaAndTextFollowTheSchemeOfTheWindow)
{
  struct TCase
  {
    TColorScheme Scheme;
    bool Bars;
    bool Gradient;
  };
  const TCase lCases[] = {
      {TColorScheme::Dark, false, false},  {TColorScheme::Dark, true, false}, {TColorScheme::Dark, false, true},
      {TColorScheme::Light, false, false}, {TColorScheme::Light, true, true},
  };
  auto* lApplication = qobject_cast<QApplication*>(QCoreApplication::instance());
  ASSERT_NE(lApplication, nullptr);
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(testing::Message() << (lCase.Scheme == TColorScheme::Dark ? "dark" : "light")
                                    << (lCase.Bars ? " bars" : " pie") << (lCase.Gradient ? " gradient" : ""));
    TUIAppearance::Apply(*lApplication, lCase.Scheme);
    // The settings' style says the other scheme: the window's one counts.
    fSettings->SetUIStyle(lCase.Scheme == TColorScheme::Dark ? TUIStyle::Light : TUIStyle::Dark);
    fSettings->SetChartShowGradient(lCase.Gradient);
    if (fChart) {
      fChart->ReleaseChartControl();
      fChart->Dispose();
    }
    NewPanel();
    const Ref<TSampleChartPresenter> lChart = Presenter(lCase.Bars, {3, 2, 1});
    lChart->Update(X(), ualFull);
    TQivBaseChart* lHost = ChartHostOf(lChart);
    lHost->SetTitle(QStringLiteral("Title"));
    const QImage lPicture = lHost->grab().toImage();
    const QRect lPlot = lHost->CurrentLayout().Plot.toAlignedRect();
    ASSERT_FALSE(lPlot.isEmpty());
    const QColor lBackground = lPicture.pixelColor(lPlot.topLeft() + QPoint(3, 3));
    int lLightest = 0;
    for (int y = 0; y < lPlot.top(); ++y)
      for (int x = 0; x < lPicture.width(); ++x)
        lLightest = std::max(lLightest, lPicture.pixelColor(x, y).lightness());
    if (lCase.Scheme == TColorScheme::Dark) {
      EXPECT_LT(lBackground.lightness(), 80) << lBackground.name().toStdString();
      EXPECT_GT(lLightest, 200);
    } else
      EXPECT_GT(lBackground.lightness(), 200) << lBackground.name().toStdString();
  }
  TUIAppearance::Apply(*lApplication, TColorScheme::Light);
}
