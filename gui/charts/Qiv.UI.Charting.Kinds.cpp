/*
 * Turns the series of bar, line and pie charts into a layout of shapes, ticks and lines, placed
 * inside the zoomed plot rectangle. Bar and line charts share one value axis helper, whose range
 * is kept above zero because their position lambdas divide by it. Most setters store a value and
 * invalidate the layout, so the geometry is worked out later in LayOut. The methods that measure
 * axis room have to use the same points and widths as LayOut, or the labels would not match the
 * space kept for them.
 */
#include "gui/charts/Qiv.UI.Charting.Kinds.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/time/Qiv.FormatSettings.h"

#include <QtMath>
#include <algorithm>
#include <cmath>
#include <map>

namespace {

// A round step (1, 2 or 5 times a power of ten) that divides pRange into about pTicks parts.
double RoundChartAxisStep(double pRange, int pTicks)
{
  // Written as a negation so that NaN is caught too, since any comparison with it is false. The
  // logarithm below needs a positive, finite range.
  if (!(pRange > 0) || !std::isfinite(pRange))
    return 1;
  const double lRaw = pRange / pTicks;
  // For a range of 730 and 5 ticks the raw step is 146, the power 100 and the share 1.46, which
  // rounds up to 2 and gives a step of 200.
  const double lPower = std::pow(10.0, std::floor(std::log10(lRaw)));
  const double lShare = lRaw / lPower;
  return (lShare <= 1 ? 1 : lShare <= 2 ? 2 : lShare <= 5 ? 5 : 10) * lPower;
}

// The value axis from 0 (or below) to a round top above pHigh, with its ticks.
struct TChartValueAxis
{
  double Low = 0;
  double High = 1;
  double Step = 1;
};

TChartValueAxis MakeChartValueAxis(double pLow, double pHigh)
{
  TChartValueAxis lAxis;
  // Zero stays on the axis even when all values are positive, so bars have a base to grow from.
  lAxis.Low = std::min(0.0, pLow);
  // When nothing lies above Low, as with only zeros, a range of 1 is assumed; the axis then runs
  // from 0 to 1 in steps of 0.2.
  const double lHigh = pHigh > lAxis.Low ? pHigh : lAxis.Low + 1;
  lAxis.Step = RoundChartAxisStep(lHigh - lAxis.Low, 5);
  // Both ends move outward to whole steps: -30 to 730 has a step of 200 and becomes -200 to 800.
  lAxis.Low = std::floor(lAxis.Low / lAxis.Step) * lAxis.Step;
  lAxis.High = std::ceil(lHigh / lAxis.Step) * lAxis.Step;
  if (lAxis.High <= lAxis.Low)
    lAxis.High = lAxis.Low + lAxis.Step;
  return lAxis;
}

} // namespace

// ---- TQivBarChart ---------------------------------------------------------------------------

TQivBarChart::TQivBarChart(QWidget* pParent)
    : TQivBaseChart(pParent)
{
  setObjectName(QStringLiteral("BarChart"));
}

void TQivBarChart::SetSegmentsPerInterval(int32_t pValue)
{
  // Negative input becomes 0, which ShownCount takes as no limit.
  fSegmentsPerInterval = std::max(0, pValue);
  InvalidateLayout();
}

void TQivBarChart::SetOrientation(int32_t pValue)
{
  // 1 lays the bars horizontally; any other value gives vertical bars.
  fOrientation = pValue;
  InvalidateLayout();
}

void TQivBarChart::SetStyle(int32_t pValue)
{
  fStyle = pValue;
  InvalidateLayout();
}

qsizetype TQivBarChart::ShownCount()
{
  const qsizetype lCount = AllSeries().front()->Points().size();
  // With 40 points, a limit of 20 and a zoom of 200 percent, 10 bars are shown; at 50 percent all
  // 40 are. At least one bar remains at high zoom, and an empty series returns 0 without reaching
  // the clamp, whose bounds would be reversed.
  const qsizetype lAtFull = fSegmentsPerInterval > 0 ? std::min<qsizetype>(lCount, fSegmentsPerInterval) : lCount;
  const auto lZoomed = static_cast<qsizetype>(std::floor(static_cast<double>(lAtFull) * 100.0 / GetZoom()));
  return lCount == 0 ? 0 : std::clamp<qsizetype>(lZoomed, 1, lCount);
}

double TQivBarChart::LeftAxisWidth(const QFontMetricsF& pMetrics)
{
  double lWidth = 0;
  const QList<TQivChartPoint>& lPoints = AllSeries().front()->Points();
  const qsizetype lShown = ShownCount();
  // Horizontal bars have their categories on the left, so the widest legend decides; otherwise the
  // axis holds values.
  if (fOrientation == 1) {
    for (qsizetype i = 0; i < lShown; ++i)
      lWidth = std::max(lWidth, pMetrics.horizontalAdvance(lPoints[i].Legend));
  } else {
    double lHigh = 0;
    for (qsizetype i = 0; i < lShown; ++i)
      lHigh = std::max(lHigh, lPoints[i].Value);
    // Measures the rounded top of the axis, not the highest value: for 730 the label to fit is
    // that of 800.
    lWidth = pMetrics.horizontalAdvance(FormatValue(MakeChartValueAxis(0, lHigh).High));
  }
  return lWidth;
}

int TQivBarChart::BottomAxisLines(const QFontMetricsF& pMetrics, double pPlotWidth)
{
  const qsizetype lShown = ShownCount();
  // Horizontal bars have plain values at the bottom, which take one line. Zero bars must leave
  // here, before the division by lShown.
  if (fOrientation == 1 || lShown == 0)
    return 1;
  // The categories under the bars, each in its band (as LayOut gives it).
  const double lRoom = pPlotWidth / static_cast<double>(lShown) - 4;
  int lLines = 1;
  const QList<TQivChartPoint>& lPoints = AllSeries().front()->Points();
  for (qsizetype i = 0; i < lShown; ++i)
    lLines = std::max(lLines, WrappedLines(pMetrics, lPoints[i].Legend, lRoom));
  return lLines;
}

void TQivBarChart::LayOut(TQivChartLayout& pLayout, const QRectF& pZoomedPlot)
{
  // Only the first series gives bars, and it has to exist; further series matter only as average
  // lines.
  TQivChartSeries& lSeries = *AllSeries().front();
  const qsizetype lShown = ShownCount();
  if (lShown == 0)
    return;
  // Starting both at 0 keeps zero within the range. lTotal adds up positive values only and is the
  // base of the percentages.
  double lLow = 0;
  double lHigh = 0;
  double lTotal = 0;
  for (qsizetype i = 0; i < lShown; ++i) {
    lLow = std::min(lLow, lSeries.Points()[i].Value);
    lHigh = std::max(lHigh, lSeries.Points()[i].Value);
    lTotal += std::max(0.0, lSeries.Points()[i].Value);
  }
  const TChartValueAxis lAxis = MakeChartValueAxis(lLow, lHigh);
  const bool lHorizontal = fOrientation == 1;
  // Along the categories and along the values.
  const double lCategoryLength = lHorizontal ? pZoomedPlot.height() : pZoomedPlot.width();
  const double lValueLength = lHorizontal ? pZoomedPlot.width() : pZoomedPlot.height();
  const double lBand = lCategoryLength / static_cast<double>(lShown);
  // Screen Y grows downward, so vertical bars subtract from the bottom: on an axis of 0 to 800 and
  // a height of 400, the value 600 lies 300 above it.
  auto lValueAt = [&](double pValue) {
    const double lShare = (pValue - lAxis.Low) / (lAxis.High - lAxis.Low);
    return lHorizontal ? pZoomedPlot.left() + lShare * lValueLength : pZoomedPlot.bottom() - lShare * lValueLength;
  };
  // The extra half step keeps the top tick when repeated addition of fractional steps drifts
  // slightly past High.
  for (double lTick = lAxis.Low; lTick <= lAxis.High + lAxis.Step / 2; lTick += lAxis.Step) {
    TQivChartTick lEntry{lValueAt(lTick), FormatValue(lTick)};
    (lHorizontal ? pLayout.XTicks : pLayout.YTicks).append(lEntry);
  }
  const double lZero = lValueAt(0);
  QFont lFont = font();
  lFont.setPointSizeF(FontSize());
  const QFontMetricsF lMetrics(lFont);
  const QColor lSeriesColor = ChartColor(lSeries.GetSeriesColor(), lSeries.GetTransparency());
  for (qsizetype i = 0; i < lShown; ++i) {
    const TQivChartPoint& lPoint = lSeries.Points()[i];
    const double lFrom = (lHorizontal ? pZoomedPlot.top() : pZoomedPlot.left()) + lBand * static_cast<double>(i);
    // A band of 50 gives a bar of 35 with 7.5 free on each side; very narrow bands still get a bar
    // of 1.
    const double lThickness = std::max(1.0, lBand * 0.7);
    const double lStart = lFrom + (lBand - lThickness) / 2;
    const double lEnd = lValueAt(lPoint.Value);
    // Bars start at the zero line, so negative values extend the other way; min and max keep the
    // rectangle's width and height from turning negative.
    const QRectF lBar =
        lHorizontal
            ? QRectF(QPointF(std::min(lZero, lEnd), lStart), QPointF(std::max(lZero, lEnd), lStart + lThickness))
            : QRectF(QPointF(lStart, std::min(lZero, lEnd)), QPointF(lStart + lThickness, std::max(lZero, lEnd)));
    TQivChartShape lShape;
    lShape.Segment = lPoint.Segment;
    // No bar is skipped, so this index is also the shape's position in the layout.
    lShape.Point = static_cast<int32_t>(i);
    lShape.Path.addRect(lBar);
    const QColor lOwn = ChartColor(lPoint.Color, lSeries.GetTransparency());
    // The point's own colour comes first, then the series colour, then a default chosen by
    // position.
    lShape.Color = lOwn.isValid() ? lOwn : lSeriesColor.isValid() ? lSeriesColor : DefaultSegmentColor(i);
    lShape.Legend = lPoint.Legend;
    lShape.Value = lPoint.Value;
    lShape.Percent = lTotal > 0 ? std::max(0.0, lPoint.Value) * 100 / lTotal : 0;
    // A label equal to the legend is left out, as the category axis already shows that text.
    if (lPoint.Label != lPoint.Legend)
      lShape.Label = ResolveLabel(lPoint.Label, lPoint.Legend, lPoint.Value, lShape.Percent);
    // Inside the bar when the label fits there, else beyond the bar's end.
    const QSizeF lLabelSize = lMetrics.size(0, lShape.Label) + QSizeF(6, 4);
    lShape.LabelAt = lBar.center();
    if (lHorizontal && lLabelSize.width() > lBar.width())
      lShape.LabelAt.setX(lBar.right() + lLabelSize.width() / 2);
    else if (!lHorizontal && lLabelSize.height() > lBar.height())
      lShape.LabelAt.setY(lBar.top() - lLabelSize.height() / 2);
    pLayout.Shapes.append(lShape);
    // The tick sits in the middle of the band. For vertical bars the third value is the width
    // BottomAxisLines wraps to, so the two must change together.
    TQivChartTick lCategory{lFrom + lBand / 2, lPoint.Legend, lHorizontal ? 0.0 : lBand - 4};
    (lHorizontal ? pLayout.YTicks : pLayout.XTicks).append(lCategory);
  }
  // An average series: a line across at the average of its source.
  for (const Ref<TQivChartSeries>& lOther : AllSeries())
    if (lOther->AverageOf() == &lSeries && lShown > 0) {
      // The average is taken over the shown bars only, so the line can move when the zoom changes.
      const double lAt = lValueAt(lTotal / static_cast<double>(lShown));
      pLayout.Lines.append(lHorizontal
                               ? QPolygonF({QPointF(lAt, pZoomedPlot.top()), QPointF(lAt, pZoomedPlot.bottom())})
                               : QPolygonF({QPointF(pZoomedPlot.left(), lAt), QPointF(pZoomedPlot.right(), lAt)}));
      const QColor lColor = ChartColor(lOther->GetSeriesColor());
      pLayout.LineColors.append(lColor.isValid() ? lColor : palette().color(QPalette::Text));
    }
}

// ---- TQivLineChart --------------------------------------------------------------------------

TQivLineChart::TQivLineChart(QWidget* pParent)
    : TQivBaseChart(pParent)
{
  setObjectName(QStringLiteral("LineChart"));
}

void TQivLineChart::SetSegmentsPerInterval(int32_t pValue)
{
  fSegmentsPerInterval = std::max(0, pValue);
  InvalidateLayout();
}

void TQivLineChart::SetShowMarkers(bool pValue)
{
  fShowMarkers = pValue;
  InvalidateLayout();
}

void TQivLineChart::SetLineThickness(int32_t pValue)
{
  fLineThickness = std::max(1, pValue);
  InvalidateLayout();
}

void TQivLineChart::SetShowZeroPoint(bool pValue)
{
  fShowZeroPoint = pValue;
  InvalidateLayout();
}

void TQivLineChart::PaintLine(bool pVisible, double pValue, const QString& pText, int64_t pColor)
{
  // Each visible call adds another line, while a call with false removes all of them, whatever
  // value it passes.
  if (pVisible)
    fMarkerLines.append({pValue, pText, pColor});
  else
    fMarkerLines.clear();
  InvalidateLayout();
}

QString TQivLineChart::DateText(double pX)
{
  try {
    return FormatDateTime(GetAxisXFormat().isEmpty() ? QStringLiteral("ddddd") : GetAxisXFormat(), pX);
  } catch (const Exception&) {
    // A date that cannot be formatted is shown as its number, so the layout and the text form
    // still get built.
    return QString::number(pX);
  }
}

void TQivLineChart::ValueRange(double& pLow, double& pHigh)
{
  // Until lAny is set the first value replaces both ends, so the range is not pulled towards 0.
  // Marker lines count as well, which keeps them inside the plot.
  bool lAny = false;
  for (const Ref<TQivChartSeries>& lSeries : AllSeries())
    for (const TQivChartPoint& lPoint : lSeries->Points()) {
      pLow = lAny ? std::min(pLow, lPoint.Value) : lPoint.Value;
      pHigh = lAny ? std::max(pHigh, lPoint.Value) : lPoint.Value;
      lAny = true;
    }
  for (const TMarkerLine& lLine : fMarkerLines) {
    pLow = lAny ? std::min(pLow, lLine.Value) : lLine.Value;
    pHigh = lAny ? std::max(pHigh, lLine.Value) : lLine.Value;
    lAny = true;
  }
  if (!lAny)
    pLow = pHigh = 0;
}

double TQivLineChart::LeftAxisWidth(const QFontMetricsF& pMetrics)
{
  double lLow = 0;
  double lHigh = 0;
  ValueRange(lLow, lHigh);
  const TChartValueAxis lAxis = MakeChartValueAxis(fShowZeroPoint ? lLow : lLow, lHigh);
  // Both ends are measured because a negative low end can be wider than the high one, as -200
  // against 800.
  return std::max(pMetrics.horizontalAdvance(FormatValue(lAxis.High)),
                  pMetrics.horizontalAdvance(FormatValue(lAxis.Low)));
}

void TQivLineChart::LayOut(TQivChartLayout& pLayout, const QRectF& pZoomedPlot)
{
  double lLow = 0;
  double lHigh = 0;
  ValueRange(lLow, lHigh);
  double lFirstX = 0;
  double lLastX = 0;
  bool lAnyX = false;
  // All series share one X range, so points of the same date line up.
  for (const Ref<TQivChartSeries>& lSeries : AllSeries())
    for (const TQivChartPoint& lPoint : lSeries->Points()) {
      lFirstX = lAnyX ? std::min(lFirstX, lPoint.X) : lPoint.X;
      lLastX = lAnyX ? std::max(lLastX, lPoint.X) : lPoint.X;
      lAnyX = true;
    }
  // Without points nothing is laid out, not even the marker lines.
  if (!lAnyX)
    return;
  TChartValueAxis lAxis = MakeChartValueAxis(lLow, lHigh);
  // Lifts the axis off zero but keeps the step found from zero: values from 620 to 730 have a step
  // of 200, so the axis runs from 600 to 800.
  if (!fShowZeroPoint && lLow > 0) {
    lAxis.Low = std::floor(lLow / lAxis.Step) * lAxis.Step;
    if (lAxis.High <= lAxis.Low)
      lAxis.High = lAxis.Low + lAxis.Step;
  }
  const double lXSpan = lLastX > lFirstX ? lLastX - lFirstX : 1;
  const double lInset = 8;
  // The margin leaves room for the markers of the first, last and highest points; the bottom keeps
  // none, so the lowest tick lies on the plot's edge.
  const QRectF lArea = pZoomedPlot.adjusted(lInset, lInset, -lInset, 0);
  auto lXAt = [&](double pX) {
    // When all points share one X they go to the centre, as there is no span to spread them over.
    return lLastX > lFirstX ? lArea.left() + (pX - lFirstX) / lXSpan * lArea.width() : lArea.center().x();
  };
  auto lYAt = [&](double pValue) {
    return lArea.bottom() - (pValue - lAxis.Low) / (lAxis.High - lAxis.Low) * lArea.height();
  };
  for (double lTick = lAxis.Low; lTick <= lAxis.High + lAxis.Step / 2; lTick += lAxis.Step)
    pLayout.YTicks.append({lYAt(lTick), FormatValue(lTick)});
  // The date axis: the X positions of the points, thinned to what fits side by side.
  std::map<double, bool> lXs;
  // The map sorts the positions and drops duplicates, so points of several series at one X give a
  // single tick.
  for (const Ref<TQivChartSeries>& lSeries : AllSeries())
    for (const TQivChartPoint& lPoint : lSeries->Points())
      lXs.emplace(lPoint.X, true);
  QFont lFont = font();
  lFont.setPointSizeF(FontSize());
  const QFontMetricsF lMetrics(lFont);
  const double lLabelWidth = lMetrics.horizontalAdvance(DateText(lLastX)) + 12;
  // With labels 70 wide including the gap, 30 positions and an area 600 wide, the ratio is 3.5, so
  // every 4th position gets text.
  const auto lEvery = static_cast<qsizetype>(
      std::max(1.0, std::ceil(lLabelWidth * static_cast<double>(lXs.size()) / std::max(1.0, lArea.width()))));
  qsizetype lIndex = 0;
  for (const auto& [lX, lUnused] : lXs) {
    (void)lUnused;
    // Positions left without text still get their tick.
    pLayout.XTicks.append({lXAt(lX), lIndex % lEvery == 0 ? DateText(lX) : QString()});
    ++lIndex;
  }
  const double lMarker = std::max(3.0, fLineThickness + 2.0);
  for (qsizetype s = 0; s < AllSeries().size(); ++s) {
    TQivChartSeries& lSeries = *AllSeries()[s];
    const QColor lOwn = ChartColor(lSeries.GetSeriesColor(), lSeries.GetTransparency());
    const QColor lColor = lOwn.isValid() ? lOwn : DefaultSegmentColor(s);
    QPolygonF lLine;
    // An average series draws a level line at the mean of its source's points; its own points are
    // not drawn and it adds no shapes. An empty source puts the line at 0.
    if (lSeries.AverageOf()) {
      double lSum = 0;
      for (const TQivChartPoint& lPoint : lSeries.AverageOf()->Points())
        lSum += lPoint.Value;
      const qsizetype lCount = lSeries.AverageOf()->Points().size();
      const double lY = lYAt(lCount > 0 ? lSum / static_cast<double>(lCount) : 0);
      lLine = QPolygonF({QPointF(lArea.left(), lY), QPointF(lArea.right(), lY)});
    } else {
      // Sorts a copy so the line runs from left to right. The loop below goes through the unsorted
      // points, because Point has to stay the index within the series.
      QList<TQivChartPoint> lPoints = lSeries.Points();
      std::stable_sort(lPoints.begin(), lPoints.end(),
                       [](const TQivChartPoint& a, const TQivChartPoint& b) { return a.X < b.X; });
      for (const TQivChartPoint& lPoint : lPoints)
        lLine.append(QPointF(lXAt(lPoint.X), lYAt(lPoint.Value)));
      for (qsizetype i = 0; i < lSeries.Points().size(); ++i) {
        const TQivChartPoint& lPoint = lSeries.Points()[i];
        TQivChartShape lShape;
        lShape.Segment = lPoint.Segment;
        lShape.Point = static_cast<int32_t>(i);
        const QPointF lAt(lXAt(lPoint.X), lYAt(lPoint.Value));
        // Without markers a radius of 1 remains, so each point still has a shape.
        lShape.Path.addEllipse(lAt, fShowMarkers ? lMarker : 1.0, fShowMarkers ? lMarker : 1.0);
        lShape.Color = lColor;
        lShape.Legend = DateText(lPoint.X);
        lShape.Value = lPoint.Value;
        // A point's label is its own text (AddValue gives it as the legend as well).
        if (!lPoint.Label.isEmpty())
          lShape.Label = ResolveLabel(lPoint.Label, lShape.Legend, lPoint.Value, 0);
        lShape.LabelAt = lAt - QPointF(0, lMetrics.height());
        pLayout.Shapes.append(lShape);
      }
    }
    // Lines and LineColors are matched by index, so each line needs exactly one colour appended
    // with it.
    pLayout.Lines.append(lLine);
    pLayout.LineColors.append(lColor);
  }
  for (const TMarkerLine& lMarkerLine : fMarkerLines) {
    const double lY = lYAt(lMarkerLine.Value);
    pLayout.Lines.append(QPolygonF({QPointF(lArea.left(), lY), QPointF(lArea.right(), lY)}));
    const QColor lColor = ChartColor(lMarkerLine.Color);
    pLayout.LineColors.append(lColor.isValid() ? lColor : palette().color(QPalette::Text));
  }
}

QString TQivLineChart::CreateTextualRepresentation()
{
  // A column per series of its own values; a row per X position, oldest first.
  QList<TQivChartSeries*> lColumns;
  // Average series get no column, as they have no values of their own to list.
  for (const Ref<TQivChartSeries>& lSeries : AllSeries())
    if (!lSeries->AverageOf())
      lColumns.append(lSeries.get());
  QString lText;
  for (TQivChartSeries* lSeries : lColumns)
    lText += QLatin1Char('\t') + lSeries->GetSeriesTitle();
  lText += QLatin1String("\r\n");
  std::map<double, QStringList> lRows;
  for (qsizetype c = 0; c < lColumns.size(); ++c)
    for (const TQivChartPoint& lPoint : lColumns[c]->Points()) {
      // A row is created at the first value for its X and padded to all columns, so a series
      // without a value there leaves an empty cell and the columns stay aligned. If a series
      // repeats an X, its later value wins.
      QStringList& lRow = lRows[lPoint.X];
      while (lRow.size() < lColumns.size())
        lRow.append(QString());
      lRow[c] = FormatValue(lPoint.Value);
    }
  for (const auto& [lX, lRow] : lRows)
    lText += DateText(lX) + QLatin1Char('\t') + lRow.join(QLatin1Char('\t')) + QLatin1String("\r\n");
  return lText;
}

// ---- TQivPieChart ---------------------------------------------------------------------------

TQivPieChart::TQivPieChart(QWidget* pParent)
    : TQivBaseChart(pParent)
{
  setObjectName(QStringLiteral("PieChart"));
}

int32_t TQivPieChart::GetSelected()
{
  // -3 stands for no selection, here and in SetSelected, so the two convert both ways without
  // loss.
  return SelectedSegment().value_or(-3);
}

void TQivPieChart::SetSelected(int32_t pValue)
{
  SelectSegment(pValue == -3 ? std::nullopt : std::optional<int32_t>(pValue));
}

void TQivPieChart::SetThreshold(double pValue)
{
  // Changes a copy and writes it back, which leaves the other settings of the collected segment as
  // they were.
  TOthersSegmentProperties lOthers = GetSeries()->GetOthersSegment();
  lOthers.ThresholdPercent = pValue;
  GetSeries()->SetOthersSegment(lOthers);
}

void TQivPieChart::SetIsDoughnut(bool pValue)
{
  fIsDoughnut = pValue;
  InvalidateLayout();
}

double TQivPieChart::GetCollectedValue()
{
  // Called for its effect: LayOut sets fCollectedValue, so the layout has to be current before the
  // field is read.
  CurrentLayout();
  return fCollectedValue;
}

void TQivPieChart::LayOut(TQivChartLayout& pLayout, const QRectF& pZoomedPlot)
{
  TQivChartSeries& lSeries = *AllSeries().front();
  const TOthersSegmentProperties& lOthers = lSeries.GetOthersSegment();
  // Reset before the early returns, so a chart that shows only a message does not report an
  // earlier sum.
  fCollectedValue = 0;
  // A limit of 0 or less switches this check off.
  if (lOthers.MaxValueCount > 0 && lSeries.Points().size() > lOthers.MaxValueCount) {
    pLayout.Message = lOthers.TooManyValuesMessage;
    return;
  }
  double lTotal = 0;
  for (const TQivChartPoint& lPoint : lSeries.Points())
    lTotal += std::max(0.0, lPoint.Value);
  // Leaves before the divisions by lTotal; the negated form also stops a NaN total.
  if (!(lTotal > 0)) {
    pLayout.Message = lOthers.CannotDrawMessage;
    return;
  }
  // The slices drawn on their own, in the order given; the rest goes to "Others".
  QList<qsizetype> lOwn;
  for (qsizetype i = 0; i < lSeries.Points().size(); ++i) {
    const TQivChartPoint& lPoint = lSeries.Points()[i];
    // Zero and negative values get no slice; they are not in the collected sum either.
    if (!(lPoint.Value > 0))
      continue;
    // With a total of 200 and a threshold of 5 percent, a value of 8 is 4 percent and is
    // collected. Once MaxSegmentCount slices stand on their own, later points are collected
    // whatever their size, so the order of the points matters.
    const bool lCollected = lPoint.Segment == cChartOthersSegment ||
                            lPoint.Value * 100 / lTotal < lOthers.ThresholdPercent ||
                            (lOthers.MaxSegmentCount > 0 && lOwn.size() >= lOthers.MaxSegmentCount);
    if (lCollected)
      fCollectedValue += lPoint.Value;
    else
      lOwn.append(i);
  }
  // Leaves room for the selected slice to move outward: with a share of 0.1 and a side of 220 the
  // radius is 100, and the shift of 10 still fits.
  const double lRadius = std::min(pZoomedPlot.width(), pZoomedPlot.height()) / 2 / (1 + cExplodeShare);
  if (!(lRadius > 1))
    return;
  const QPointF lCentre = pZoomedPlot.center();
  const QRectF lCircle(lCentre - QPointF(lRadius, lRadius), QSizeF(lRadius * 2, lRadius * 2));
  QPainterPath lHole;
  if (fIsDoughnut)
    lHole.addEllipse(lCentre, lRadius / 2, lRadius / 2);
  double lStart = 90; // degrees, counter-clockwise from three o'clock; slices go clockwise
  auto lAddSlice = [&](const TQivChartPoint* pPoint, int32_t pPointIndex, double pValue, QColor pColor) {
    // The sweep is negative to go clockwise: 50 of 200 gives -90 degrees, so the first slice runs
    // from twelve to three o'clock.
    const double lSweep = -360.0 * pValue / lTotal;
    TQivChartShape lShape;
    lShape.Segment = pPoint ? pPoint->Segment : cChartOthersSegment;
    lShape.Point = pPointIndex;
    lShape.Value = pValue;
    lShape.Percent = pValue * 100 / lTotal;
    lShape.Legend = pPoint ? pPoint->Legend : lOthers.SegmentTitle.isEmpty() ? ResStr("Others") : lOthers.SegmentTitle;
    lShape.Color = pColor;
    const double lMiddle = qDegreesToRadians(lStart + lSweep / 2);
    // The sine is negated because screen Y grows downward while the angles count
    // counter-clockwise.
    const QPointF lDirection(std::cos(lMiddle), -std::sin(lMiddle));
    const QPointF lOffset = SelectedSegment() == lShape.Segment ? lDirection * (lRadius * cExplodeShare) : QPointF();
    QPainterPath lPath;
    // A slice that fills the whole circle is drawn as an ellipse, since a pie path would leave a
    // seam from the centre to the rim. The tolerance absorbs rounding in the sweep.
    if (lSweep <= -360.0 + 1e-9)
      lPath.addEllipse(lCircle);
    else {
      lPath.moveTo(lCentre);
      lPath.arcTo(lCircle, lStart, lSweep);
      lPath.closeSubpath();
    }
    // The hole is cut before the path is shifted, so a selected slice keeps its ring shape.
    if (fIsDoughnut)
      lPath = lPath.subtracted(lHole);
    lShape.Path = lPath.translated(lOffset);
    const bool lSmall = lShape.Percent < 3;
    if (!(lSmall && lSeries.Option(qsoHideSmallLabels)))
      lShape.Label = ResolveLabel(pPoint ? pPoint->Label : lOthers.SegmentLabel, lShape.Legend, pValue, lShape.Percent);
    // In a doughnut 0.75 of the radius is the middle of the ring, which runs from half the radius
    // to the full one.
    lShape.LabelAt = lCentre + lOffset + lDirection * (lRadius * (fIsDoughnut ? 0.75 : 0.62));
    pLayout.Shapes.append(lShape);
    // The next slice starts where this one ends, so the order of the calls sets the order around
    // the circle.
    lStart += lSweep;
  };
  for (qsizetype i = 0; i < lOwn.size(); ++i) {
    const TQivChartPoint& lPoint = lSeries.Points()[lOwn[i]];
    const QColor lColor = ChartColor(lPoint.Color, lSeries.GetTransparency());
    // Passes the index within the series, not the position among the slices, so skipped points do
    // not shift it; the default colour goes by slice position.
    lAddSlice(&lPoint, static_cast<int32_t>(lOwn[i]), lPoint.Value, lColor.isValid() ? lColor : DefaultSegmentColor(i));
  }
  // Added last, with -1 as it belongs to no single point. Together with the slices above it makes
  // up lTotal, so the circle closes.
  if (fCollectedValue > 0) {
    const QColor lColor = ChartColor(lOthers.SegmentColor, lSeries.GetTransparency());
    lAddSlice(nullptr, -1, fCollectedValue, lColor.isValid() ? lColor : palette().color(QPalette::Mid));
  }
}
