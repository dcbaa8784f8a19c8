// The contract of the chart component as the chart presenters use it: the chart
// (IQivChart), its series (IQivSeries), the collecting "Others" segment of a pie, the three
// chart kinds (IBarChart, ILineChart, IPieChart), the host's own members (IQivChartControl),
// the events a host reports (IQivChartEvents) and the window side that makes the hosts
// (IQivChartViews). The program draws the charts itself (TQivBaseChart, Qiv.UI.Charting, on
// Qt Widgets); the presenters see only this contract, so they link no widget library.
//
// Colours are ARGB with the alpha in the top byte of the low 32 bits; cChartNoColor
// ($1FFFFFFF) stands for no colour. Segment indexes: 0 and up are the presenter's own
// positions, -1 is the "Others" segment, -2 the free-space segment.
//
// Threads: main thread only (the host is a widget). Header only.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QFont>
#include <QPoint>
#include <QString>
#include <cstdint>

inline constexpr int64_t cChartNoColor = 0x1FFFFFFF;
inline constexpr int32_t cChartOthersSegment = -1;
inline constexpr int32_t cChartFreeSpaceSegment = -2;

// The kind of host a presenter asks for.
enum TQivChartKind : int32_t {
  qckBar,
  qckLine,
  qckPie,
};

// The display options of setOption (chart) that the drawing reads; the others are kept.
enum TQivChartOption : int32_t {
  qcoThreeD = 0,
  qcoShowLegend = 3,
  qcoVerticalGrid = 4,
  qcoHorizontalGrid = 5,
  qcoShowScrollBar = 9,
  qcoCanGoUp = 10,
  qcoDarkMode = 12,
};

// The series options of SetSeriesOption that the drawing reads.
enum TQivSeriesOption : int32_t {
  qsoSegmentGradient = 4,
  qsoHideSmallLabels = 5,
};

// The pie's collecting segment: values below ThresholdPercent of the whole, and those
// beyond MaxSegmentCount, are drawn together as one segment (index -1).
struct TOthersSegmentProperties
{
  double ThresholdPercent = 0;
  QString SegmentTitle;
  QString SegmentLabel;
  int64_t SegmentColor = cChartNoColor;
  QString TooManyValuesMessage;
  QString CannotDrawMessage;
  int32_t MaxValueCount = 0;   // 0: no limit
  int32_t MaxSegmentCount = 0; // 0: no limit
};

// A click on the chart. Segment is meaningful only when NoSegment is false.
struct TQivMouseEvent
{
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Segment = 0;
  bool DoubleClick = false;
  bool NoSegment = true;
  int32_t Button = 0; // 0 left, 1 right, 2 middle
};

// The hint of the segment under the mouse; a handler may change HintText, or set Clear.
struct TQivHintEvent
{
  QString HintText;
  int32_t Segment = 0;
  double Value = 0;
  double Percent = 0;
  bool Clear = false;
};

// A key pressed while the chart has the focus: the Qt key and the keyboard modifiers.
struct TQivKeyEvent
{
  int32_t KeyCode = 0;
  uint32_t Modifiers = 0;
};

class IQivSeries : public virtual IInterface
{
public:
  virtual QString GetSeriesTitle() = 0;
  virtual void SetSeriesTitle(const QString& pValue) = 0;
  virtual int64_t GetSeriesColor() = 0;
  virtual void SetSeriesColor(int64_t pValue) = 0;
  virtual int32_t GetValueCount() = 0;
  // 0 (opaque) to 100 (invisible).
  virtual int32_t GetTransparency() = 0;
  virtual void SetTransparency(int32_t pValue) = 0;
  // pBy 0: by legend text, 1: by X position, 2: by value; pDirection 0 ascending, 1 descending.
  virtual void Sort(int32_t pBy, int32_t pDirection) = 0;
  // A point at X position pX (a date of a line chart is a TDateTime).
  virtual void AddValue(double pValue, double pX, const QString& pLabel, int64_t pTag) = 0;
  // A point or segment with its own colour; pLabel may hold #PERCENT{P1}, #LEGENDTEXT and
  // #VALY{#,##0.#}, which the chart replaces.
  virtual void AddValueWithLabel(double pValue, double pSegment, const QString& pLegendText, int64_t pColor,
                                 const QString& pLabel) = 0;
  virtual void SetSeriesOption(int32_t pOption, bool pValue) = 0;
  virtual TOthersSegmentProperties GetOthersSegment() = 0;
  virtual void SetOthersSegment(const TOthersSegmentProperties& pValue) = 0;
  // Recolours the segments of that index (-1 the "Others" segment, -2 free space).
  virtual void SetSegmentColor(int32_t pSegment, int64_t pColor) = 0;
};

class IQivChart : public virtual IInterface
{
public:
  virtual QString GetTitle() = 0;
  virtual void SetTitle(const QString& pValue) = 0;
  // Percent; 100 shows the whole chart.
  virtual int32_t GetZoom() = 0;
  virtual void SetZoom(int32_t pValue) = 0;
  virtual QString GetAxisXFormat() = 0;
  virtual void SetAxisXFormat(const QString& pValue) = 0;
  virtual QString GetAxisYFormat() = 0;
  virtual void SetAxisYFormat(const QString& pValue) = 0;
  // Removes all series and values; the default series stays, empty.
  virtual void Reset() = 0;
  virtual Ref<IQivSeries> AddSeries() = 0;
  // A series that shows the average of pSeries as a line.
  virtual Ref<IQivSeries> AddAverageSeries(const Ref<IQivSeries>& pSeries, const QString& pTitle,
                                           const QString& pLabelFormat) = 0;
  // The plot background from pFrom to pTo; two equal colours give a plain background.
  virtual void setBackground(int64_t pFrom, int64_t pTo) = 0;
  virtual void setOption(int32_t pOption, bool pValue) = 0;
  // Writes the chart as a picture of exactly that size, the format by the file's extension
  // (PNG, JPEG, BMP); raises EInOutError when it cannot be written.
  virtual void ExportWithResolution(const QString& pFilePath, int32_t pWidth, int32_t pHeight) = 0;
  // Puts the chart picture on the clipboard.
  virtual void ExportToClipBoard() = 0;
  // Size of all chart texts in points.
  virtual void SetFontSize(float pSize) = 0;
  // A batch of changes: the chart is drawn again at the outermost EndEdit.
  virtual void BeginEdit() = 0;
  virtual void EndEdit() = 0;
  // Lets go of the series; called before the host goes away.
  virtual void DisposeControl() = 0;
};

// The host's own members. The events are the host's signals (Click, Hint, Key,
// PropertyChanged: TQivBaseChart), which its views pass on as IQivChartEvents; its menu is
// the views' (IQivChartViews).
class IQivChartControl : public virtual IQivChart
{
public:
  virtual int32_t GetHeight() = 0;
  virtual int32_t GetWidth() = 0;
  virtual void SetHint(const QString& pValue) = 0;
  // The default series that the presenters fill.
  virtual Ref<IQivSeries> GetSeries() = 0;
  // The size of all chart texts in points, as SetFontSize set it.
  virtual float GetFontSize() = 0;
  // The font the host draws with, and its resolution in dots per inch.
  virtual QFont GetFont() = 0;
  virtual int32_t GetLogicalDpiX() = 0;
  virtual int32_t GetLogicalDpiY() = 0;
  // Whether the palette the host shows (the one of the window it sits in) is a dark scheme.
  virtual bool IsDark() = 0;
  // Puts pText on the clipboard.
  virtual void CopyTextToClipboard(const QString& pText) = 0;
};

// What a host reports to its presenter: a click (after the host took the focus), the hint of
// the segment under the mouse (the handler may change the text or clear it), a key, and a
// zoom change (by the wheel, the keys or SetZoom).
class IQivChartEvents
{
public:
  virtual void ChartClick(const TQivMouseEvent& pEvent) = 0;
  virtual void ChartHint(TQivHintEvent& pEvent) = 0;
  virtual void ChartKey(const TQivKeyEvent& pEvent) = 0;
  virtual void ChartZoomChanged() = 0;

protected:
  ~IQivChartEvents() = default;
};

// The window side of a chart presenter: it makes the presenter's host where the chart is
// shown and owns it, opens the chart's menu, and binds the menu's commands to the presenter.
// Main thread.
class IQivChartViews : public virtual IInterface
{
public:
  // A new host of pKind (the one before it is destroyed), reporting to pEvents (not owned)
  // until ReleaseChart or Detach.
  virtual IQivChartControl* CreateChart(TQivChartKind pKind, IQivChartEvents* pEvents) = 0;
  // The host made last; nil before the first, after ReleaseChart and once its parent
  // destroyed it.
  virtual IQivChartControl* GetChart() = 0;
  // Destroys the host: the next use makes a new one.
  virtual void ReleaseChart() = 0;
  // Opens the chart's menu at the pointer, its commands set to the presenter's state; At: at
  // that point of the host.
  virtual void ShowPopupMenu() = 0;
  virtual void ShowPopupMenuAt(const QPoint& pPoint) = 0;
  // Shows or hides the shell's entries in the chart's menu (the sub-menu of the shell anchor).
  virtual void ShowShellEntries(bool pVisible) = 0;
  // The presenter goes: no event and no command reaches it any more.
  virtual void Detach() = 0;
};

class IBarChart : public virtual IInterface
{
public:
  // Bars shown per page; 0 shows all.
  virtual int32_t GetSegmentsPerInterval() = 0;
  virtual void SetSegmentsPerInterval(int32_t pValue) = 0;
  // 0 vertical bars, 1 horizontal bars.
  virtual int32_t GetOrientation() = 0;
  virtual void SetOrientation(int32_t pValue) = 0;
  virtual int32_t GetStyle() = 0;
  virtual void SetStyle(int32_t pValue) = 0;
};

class ILineChart : public virtual IInterface
{
public:
  virtual int32_t GetSegmentsPerInterval() = 0;
  virtual void SetSegmentsPerInterval(int32_t pValue) = 0;
  virtual bool GetShowMarkers() = 0;
  virtual void SetShowMarkers(bool pValue) = 0;
  virtual int32_t GetLineThickness() = 0;
  virtual void SetLineThickness(int32_t pValue) = 0;
  virtual bool GetShowZeroPoint() = 0;
  virtual void SetShowZeroPoint(bool pValue) = 0;
  // A horizontal marker line at pValue with its text.
  virtual void PaintLine(bool pVisible, double pValue, const QString& pText, int64_t pColor) = 0;
  // The chart's data as text: a header line, then one line per X position, tab-separated.
  virtual QString CreateTextualRepresentation() = 0;
  // The text of an X position: a date (TDateTime) in the X axis format, the short date
  // without one.
  virtual QString DateText(double pX) = 0;
};

// The host of a line chart.
class IQivLineChartControl : public virtual IQivChartControl, public virtual ILineChart
{
};

class IPieChart : public virtual IInterface
{
public:
  // The selected (exploded) segment's index; -3 when none.
  virtual int32_t GetSelected() = 0;
  virtual void SetSelected(int32_t pValue) = 0;
  // Percent of the whole below which a value goes to the "Others" segment.
  virtual double GetThreshold() = 0;
  virtual void SetThreshold(double pValue) = 0;
  virtual bool GetIsDoughnut() = 0;
  virtual void SetIsDoughnut(bool pValue) = 0;
  // The sum of the values the "Others" segment collects.
  virtual double GetCollectedValue() = 0;
};
