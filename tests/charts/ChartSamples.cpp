#include "tests/charts/ChartSamples.h"

#include "core/time/Qiv.DateTime.h"

#include <QApplication>
#include <QPalette>
#include <QVBoxLayout>

namespace {

void ConfigureSampleChart(TQivBaseChart& pChart, const QString& pTitle)
{
  pChart.BeginEdit();
  pChart.SetTitle(pTitle);
  pChart.SetAxisYFormat(QStringLiteral("{#,##0.##} MB"));
  pChart.setOption(qcoShowLegend, true);
  pChart.setOption(qcoHorizontalGrid, true);
  pChart.setOption(qcoDarkMode, QApplication::palette().color(QPalette::Base).lightness() < 128);
}

} // namespace

void FillSamplePie(TQivPieChart& pChart)
{
  ConfigureSampleChart(pChart, QStringLiteral("/home/sample\r\n(Size)"));
  const Ref<IQivSeries> lSeries = pChart.GetSeries();
  TOthersSegmentProperties lOthers;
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
  pChart.SetSelected(1);
}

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
  const TDateTime lDates[] = {EncodeDate(2024, 1, 15), EncodeDate(2024, 3, 2), EncodeDate(2024, 5, 20),
                              EncodeDate(2024, 8, 9), EncodeDate(2024, 11, 30)};
  const double lSizes[] = {8200, 8900, 9400, 9100, 10400};
  const struct
  {
    const char* Title;
    double Share;
    int64_t Color;
  } lMeasures[] = {{"Size", 1.0, 0xFF4E79A7}, {"Allocated", 1.08, 0xFFF28E2B}, {"Files (thousands)", 0.35, 0xFF59A14F}};
  bool lFirst = true;
  for (const auto& lMeasure : lMeasures) {
    const Ref<IQivSeries> lSeries = lFirst ? pChart.GetSeries() : pChart.AddSeries();
    lFirst = false;
    lSeries->SetSeriesTitle(QString::fromLatin1(lMeasure.Title));
    lSeries->SetSeriesColor(lMeasure.Color);
    for (int i = 0; i < 5; ++i)
      lSeries->AddValue(lSizes[i] * lMeasure.Share, lDates[i], QString(), 0);
  }
  pChart.EndEdit();
}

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
