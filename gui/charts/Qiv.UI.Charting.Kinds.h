// The three chart kinds of the host: bars (vertical or horizontal), lines over a date axis
// and pies (exploded selection, labels, the collecting "Others" segment, doughnuts). Each lays
// out the default series' points (lines: every series) as the segments that TQivBaseChart
// paints, hit-tests and offers to screen readers. Main thread only.
#pragma once

#include "gui/charts/Qiv.UI.Charting.h"

class TQivBarChart : public TQivBaseChart, public virtual IBarChart
{
  Q_OBJECT

public:
  explicit TQivBarChart(QWidget* pParent = nullptr);

  // The bars on a page at the current zoom: those set (all for 0) at 100 %, fewer and wider
  // when zoomed in.
  int32_t GetSegmentsPerInterval() override { return static_cast<int32_t>(ShownCount()); }
  void SetSegmentsPerInterval(int32_t pValue) override;
  int32_t GetOrientation() override { return fOrientation; }
  void SetOrientation(int32_t pValue) override;
  int32_t GetStyle() override { return fStyle; }
  void SetStyle(int32_t pValue) override;

protected:
  void LayOut(TQivChartLayout& pLayout, const QRectF& pZoomedPlot) override;
  bool HasAxes() const override { return true; }
  bool ZoomsByScaling() const override { return false; }
  double LeftAxisWidth(const QFontMetricsF& pMetrics) override;
  int BottomAxisLines(const QFontMetricsF& pMetrics, double pPlotWidth) override;

private:
  // The points on the page shown at the current zoom.
  qsizetype ShownCount();

  int32_t fSegmentsPerInterval = 0;
  int32_t fOrientation = 0;
  int32_t fStyle = 0;
};

class TQivLineChart : public TQivBaseChart, public virtual IQivLineChartControl
{
  Q_OBJECT

public:
  explicit TQivLineChart(QWidget* pParent = nullptr);

  int32_t GetSegmentsPerInterval() override { return fSegmentsPerInterval; }
  void SetSegmentsPerInterval(int32_t pValue) override;
  bool GetShowMarkers() override { return fShowMarkers; }
  void SetShowMarkers(bool pValue) override;
  int32_t GetLineThickness() override { return fLineThickness; }
  void SetLineThickness(int32_t pValue) override;
  bool GetShowZeroPoint() override { return fShowZeroPoint; }
  void SetShowZeroPoint(bool pValue) override;
  void PaintLine(bool pVisible, double pValue, const QString& pText, int64_t pColor) override;
  QString CreateTextualRepresentation() override;

  QString DateText(double pX) override;

protected:
  void LayOut(TQivChartLayout& pLayout, const QRectF& pZoomedPlot) override;
  bool LegendOfSeries() const override { return true; }
  bool HasAxes() const override { return true; }
  double LeftAxisWidth(const QFontMetricsF& pMetrics) override;
  QString DataAsText() override { return CreateTextualRepresentation(); }

private:
  struct TMarkerLine
  {
    double Value = 0;
    QString Text;
    int64_t Color = cChartNoColor;
  };
  void ValueRange(double& pLow, double& pHigh);

  int32_t fSegmentsPerInterval = 0;
  bool fShowMarkers = true;
  int32_t fLineThickness = 2;
  bool fShowZeroPoint = true;
  QList<TMarkerLine> fMarkerLines;
};

class TQivPieChart : public TQivBaseChart, public virtual IPieChart
{
  Q_OBJECT

public:
  explicit TQivPieChart(QWidget* pParent = nullptr);

  int32_t GetSelected() override;
  void SetSelected(int32_t pValue) override;
  double GetThreshold() override { return GetSeries()->GetOthersSegment().ThresholdPercent; }
  void SetThreshold(double pValue) override;
  bool GetIsDoughnut() override { return fIsDoughnut; }
  void SetIsDoughnut(bool pValue) override;
  double GetCollectedValue() override;

  // The share of the radius by which the selected slice moves out of the pie.
  static constexpr double cExplodeShare = 0.12;

protected:
  void LayOut(TQivChartLayout& pLayout, const QRectF& pZoomedPlot) override;

private:
  bool fIsDoughnut = false;
  double fCollectedValue = 0;
};
