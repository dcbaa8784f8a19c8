/*
 * Fills pie, bar and line charts with fixed values, puts one of them in a dialog, and checks where
 * a chart's texts stand in its layout. Each fill function starts with ConfigureSampleChart, which
 * opens an edit block, then adds its series values and closes the block itself. ChartTextFaults is
 * independent of the samples: it reads the current layout of the chart it is given and measures
 * the texts again with fonts derived from that chart.
 */
#include "tests/charts/ChartSamples.h"

#include "core/time/Qiv.DateTime.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPalette>
#include <QVBoxLayout>

namespace {

// Leaves the edit block open on return, so each caller must call EndEdit once its values are
// added.
void ConfigureSampleChart(TQivBaseChart& pChart, const QString& pTitle)
{
  pChart.BeginEdit();
  pChart.SetTitle(pTitle);
  pChart.SetAxisYFormat(QStringLiteral("{#,##0.##} MB"));
  pChart.setOption(qcoShowLegend, true);
  pChart.setOption(qcoHorizontalGrid, true);
  // Dark mode follows the application's palette: a base colour in the darker half of the 0 to 255
  // lightness range turns it on.
  pChart.setOption(qcoDarkMode, QApplication::palette().color(QPalette::Base).lightness() < 128);
}

} // namespace

QFont ChartTitleFont(const TQivBaseChart& pChart)
{
  QFont lFont = pChart.font();
  lFont.setPointSizeF(pChart.FontSize());
  lFont.setBold(true);
  return lFont;
}

// Tests each text by itself and against those before it. One text can add several lines, since a
// fault does not end its checks.
QStringList ChartTextFaults(TQivBaseChart& pChart)
{
  const TQivChartLayout& lLayout = pChart.CurrentLayout();
  QFont lFont = pChart.font();
  lFont.setPointSizeF(pChart.FontSize());
  const QFont lTitleFont = ChartTitleFont(pChart);
  // Half a pixel of slack on each side keeps rounding from being reported as a fault.
  const QRectF lBounds = lLayout.Bounds.adjusted(-0.5, -0.5, 0.5, 0.5);
  QStringList lFaults;
  auto lName = [](const TQivChartText& pText) {
    QRectF r = pText.Rect;
    return QStringLiteral("\"%1\" (kind %2) at %3,%4 %5x%6")
        .arg(pText.Text)
        .arg(int(pText.Kind))
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height());
  };
  for (qsizetype i = 0; i < lLayout.Texts.size(); ++i) {
    const TQivChartText& lText = lLayout.Texts[i];
    // Titles are drawn bold and need more room, so measuring them with the plain font would miss a
    // title that is too wide.
    const QFontMetricsF lMetrics(lText.Kind == TQivChartText::Title ? lTitleFont : lFont);
    if (!lBounds.contains(lText.Rect))
      lFaults.append(lName(lText) + QStringLiteral(" outside the picture"));
    // A segment's label stands on the plot, off the axes and their texts.
    if (lText.Kind == TQivChartText::Label && !lLayout.Plot.adjusted(-0.5, -0.5, 0.5, 0.5).contains(lText.Rect))
      lFaults.append(lName(lText) + QStringLiteral(" off the plot"));
    // The space the text takes with its own alignment and wrapping flags, which may be larger than
    // the rectangle the layout gave it.
    const QRectF lNeeded = lMetrics.boundingRect(lText.Rect, lText.Flags, lText.Text);
    if (!lText.Rect.adjusted(-0.5, -0.5, 0.5, 0.5).contains(lNeeded))
      lFaults.append(lName(lText) + QStringLiteral(" needs %1x%2").arg(lNeeded.width()).arg(lNeeded.height()));
    if (lText.Text.contains(QChar(0x2026)))
      lFaults.append(lName(lText) + QStringLiteral(" shortened"));
    // Looks only at earlier texts, so a pair is reported once. Rectangles that merely share an
    // edge do not intersect.
    for (qsizetype j = 0; j < i; ++j)
      if (lLayout.Texts[j].Rect.intersects(lText.Rect))
        lFaults.append(lName(lText) + QStringLiteral(" over ") + lName(lLayout.Texts[j]));
  }
  return lFaults;
}

void FillSamplePie(TQivPieChart& pChart)
{
  ConfigureSampleChart(pChart, QStringLiteral("/home/sample\r\n(Size)"));
  const Ref<IQivSeries> lSeries = pChart.GetSeries();
  TOthersSegmentProperties lOthers;
  // The values add up to 9892, so 2 % is about 198: .txt (40) and .ini (12) fall below it, while
  // .zip (640) keeps its own slice.
  lOthers.ThresholdPercent = 2;
  lOthers.SegmentTitle = QStringLiteral("Others");
  lOthers.SegmentLabel = QStringLiteral("Others\r\n#PERCENT{P1}");
  lOthers.SegmentColor = 0xFF9C9C9C;
  lSeries->SetOthersSegment(lOthers);
  int i = 0;
  for (const TChartSampleValue& lValue : cChartSampleValues)
    lSeries->AddValueWithLabel(lValue.Value, i++, QString::fromLatin1(lValue.Key), lValue.Color,
                               QStringLiteral("#LEGENDTEXT\r\n#PERCENT{P1}"));
  pChart.EndEdit();
  // Selects after the edit block is closed; 1 is the position .iso was added with.
  pChart.SetSelected(1);
}

// Sets no "Others" segment, so the small .txt and .ini values stay bars of their own beside 4200
// for .mkv.
void FillSampleBars(TQivBarChart& pChart)
{
  ConfigureSampleChart(pChart, QStringLiteral("/home/sample\r\n(Size)"));
  const Ref<IQivSeries> lSeries = pChart.GetSeries();
  int i = 0;
  for (const TChartSampleValue& lValue : cChartSampleValues)
    lSeries->AddValueWithLabel(lValue.Value, i++, QString::fromLatin1(lValue.Key), lValue.Color,
                               QStringLiteral("#VALY{#,##0}"));
  pChart.EndEdit();
}

void FillSampleLines(TQivLineChart& pChart)
{
  ConfigureSampleChart(pChart, QStringLiteral("History of /home/sample"));
  pChart.setOption(qcoVerticalGrid, true);
  pChart.SetAxisXFormat(QStringLiteral("yyyy-mm-dd"));
  // The dates are unevenly spaced, and lSizes must hold one size for each of them, since the loop
  // below pairs the two by index up to 5.
  const TDateTime lDates[] = {EncodeDate(2024, 1, 15), EncodeDate(2024, 3, 2), EncodeDate(2024, 5, 20),
                              EncodeDate(2024, 8, 9), EncodeDate(2024, 11, 30)};
  const double lSizes[] = {8200, 8900, 9400, 9100, 10400};
  const struct
  {
    const char* Title;
    // Factor on lSizes that gives the measure's values: the first size, 8200, becomes 8856 for
    // Allocated and 2870 for the files.
    double Share;
    int64_t Color;
  } lMeasures[] = {{"Size", 1.0, 0xFF4E79A7}, {"Allocated", 1.08, 0xFFF28E2B}, {"Files (thousands)", 0.35, 0xFF59A14F}};
  bool lFirst = true;
  for (const auto& lMeasure : lMeasures) {
    // The first measure takes the series the chart already has; adding one for it too would leave
    // the default series empty.
    const Ref<IQivSeries> lSeries = lFirst ? pChart.GetSeries() : pChart.AddSeries();
    lFirst = false;
    lSeries->SetSeriesTitle(QString::fromLatin1(lMeasure.Title));
    lSeries->SetSeriesColor(lMeasure.Color);
    for (int i = 0; i < 5; ++i)
      lSeries->AddValue(lSizes[i] * lMeasure.Share, lDates[i], QString(), 0);
  }
  pChart.EndEdit();
}

// The chart gets the dialog as parent at once, so it is freed with it. For an unknown name the
// dialog made here is destroyed on return.
std::unique_ptr<QDialog> SampleChartWindow(const QString& pKind)
{
  auto lWindow = std::make_unique<QDialog>();
  auto* lLayout = new QVBoxLayout(lWindow.get());
  TQivBaseChart* lChart = nullptr;
  if (pKind == QLatin1String("pie")) {
    auto* lPie = new TQivPieChart(lWindow.get());
    FillSamplePie(*lPie);
    lChart = lPie;
  } else if (pKind == QLatin1String("bar-vertical") || pKind == QLatin1String("bar-horizontal")) {
    auto* lBars = new TQivBarChart(lWindow.get());
    lBars->SetOrientation(pKind == QLatin1String("bar-horizontal") ? 1 : 0);
    FillSampleBars(*lBars);
    lChart = lBars;
  } else if (pKind == QLatin1String("line")) {
    auto* lLines = new TQivLineChart(lWindow.get());
    FillSampleLines(*lLines);
    lChart = lLines;
  } else
    return nullptr;
  lLayout->addWidget(lChart);
  lWindow->setWindowTitle(QStringLiteral("Chart"));
  lWindow->resize(640, 440);
  return lWindow;
}
