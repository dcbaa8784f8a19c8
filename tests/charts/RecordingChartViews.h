// The window side of a chart presenter without a window, for the presenters' tests that link
// no widget library: TRecordingChartViews makes TRecordingChart hosts, which keep what the
// presenter hands them (title, series points, segment colours, options, hints, texts put on
// the clipboard) and draw nothing; the test plays the host's events and reads what the
// presenter asked of its views (menus opened, hosts released, the detach at its end).
#pragma once

#include "charts/Qiv.UI.Charting.Interfaces.h"

#include <QGuiApplication>
#include <QHash>
#include <QList>

namespace ChartTest {

// A click on pSegment (below 0: beside the segments), as a chart host reports it.
inline TQivMouseEvent MouseEvent(int32_t pSegment, int32_t pButton, bool pDoubleClick = false)
{
  // Segment 0 is a real segment, so only negative numbers set NoSegment. MouseEvent(-1, 1) gives
  // Segment -1 with NoSegment true, MouseEvent(0, 1) a hit on the first segment.
  TQivMouseEvent lEvent;
  lEvent.Segment = pSegment;
  lEvent.NoSegment = pSegment < 0;
  lEvent.Button = pButton;
  lEvent.DoubleClick = pDoubleClick;
  return lEvent;
}

// One point of a series, as the presenter added it.
struct TRecordedPoint
{
  double Value = 0;
  double X = 0;
  QString Legend;
  int64_t Color = cChartNoColor;
  QString Label;
};

// A series whose setters only store into public fields. Tests read those fields directly, and
// ColorOf answers the one question that needs two of them together.
class TRecordingSeries : public TInterfacedObject, public virtual IQivSeries
{
public:
  QString GetSeriesTitle() override { return Title; }
  void SetSeriesTitle(const QString& pValue) override { Title = pValue; }
  int64_t GetSeriesColor() override { return Color; }
  void SetSeriesColor(int64_t pValue) override { Color = pValue; }
  int32_t GetValueCount() override { return static_cast<int32_t>(Points.size()); }
  int32_t GetTransparency() override { return Transparency; }
  void SetTransparency(int32_t pValue) override { Transparency = pValue; }
  // Each call is appended, so a test sees repeated sorts and their order. The points themselves
  // stay in the order they were added.
  void Sort(int32_t pBy, int32_t pDirection) override { Sorts.append({pBy, pDirection}); }
  void AddValue(double pValue, double pX, const QString& pLabel, int64_t) override
  {
    // The colour passed in is dropped and no legend is kept. ColorOf therefore finds a colour for
    // such a point only after SetSegmentColor.
    Points.append({pValue, pX, QString(), cChartNoColor, pLabel});
  }
  void AddValueWithLabel(double pValue, double pSegment, const QString& pLegendText, int64_t pColor,
                         const QString& pLabel) override
  {
    // The segment number is stored as the point's X, which is where ColorOf looks for it.
    Points.append({pValue, pSegment, pLegendText, pColor, pLabel});
  }
  // One entry per option, so a later value replaces the earlier one.
  void SetSeriesOption(int32_t pOption, bool pValue) override { Options.insert(pOption, pValue); }
  TOthersSegmentProperties GetOthersSegment() override { return Others; }
  void SetOthersSegment(const TOthersSegmentProperties& pValue) override { Others = pValue; }
  void SetSegmentColor(int32_t pSegment, int64_t pColor) override { SegmentColors.insert(pSegment, pColor); }

  // The colour a segment is drawn in: the one set for it last, else its point's own.
  int64_t ColorOf(int32_t pSegment) const
  {
    // Setting cChartNoColor counts as taking the colour back. After SetSegmentColor(2, c) and then
    // SetSegmentColor(2, cChartNoColor), segment 2 has its point's own colour again.
    if (SegmentColors.contains(pSegment) && SegmentColors.value(pSegment) != cChartNoColor)
      return SegmentColors.value(pSegment);
    // Points are matched by their X, not by their place in the list, so the answer does not depend
    // on the order of adding. If two points carry the same segment number, the first one counts.
    for (const TRecordedPoint& lPoint : Points)
      if (static_cast<int32_t>(lPoint.X) == pSegment)
        return lPoint.Color;
    return cChartNoColor;
  }

  QString Title;
  int64_t Color = cChartNoColor;
  int32_t Transparency = 0;
  QList<TRecordedPoint> Points;
  QHash<int32_t, bool> Options;
  QHash<int32_t, int64_t> SegmentColors;
  TOthersSegmentProperties Others;
  QList<QPair<int32_t, int32_t>> Sorts;
};

// One class serves every chart kind by implementing the line, bar and pie interfaces together.
// Kind only records what was asked for and switches nothing.
class TRecordingChart : public TInterfacedObject,
                        public virtual IQivLineChartControl,
                        public virtual IBarChart,
                        public virtual IPieChart
{
public:
  explicit TRecordingChart(TQivChartKind pKind)
      : Kind(pKind)
  {
  }

  // ---- IQivChart
  QString GetTitle() override { return Title; }
  void SetTitle(const QString& pValue) override { Title = pValue; }
  int32_t GetZoom() override { return Zoom; }
  void SetZoom(int32_t pValue) override { Zoom = pValue; }
  QString GetAxisXFormat() override { return AxisXFormat; }
  void SetAxisXFormat(const QString& pValue) override { AxisXFormat = pValue; }
  QString GetAxisYFormat() override { return AxisYFormat; }
  void SetAxisYFormat(const QString& pValue) override { AxisYFormat = pValue; }
  void Reset() override
  {
    // A new object replaces the default series, so a reference fetched before Reset keeps the old
    // points and no longer sees what is added. AverageOf must be emptied together with Added,
    // because its keys are positions in that list. Title, options, hint and the other fields
    // survive a Reset.
    Series = Make<TRecordingSeries>();
    Added.clear();
    AverageOf.clear();
    Selected = -3;
  }
  Ref<IQivSeries> AddSeries() override
  {
    // The list keeps its own reference, so the series can still be read after the presenter drops
    // the returned one.
    Added.append(Make<TRecordingSeries>());
    return Added.back();
  }
  // The average line: pTitle as its title, pLabelFormat as its label.
  Ref<IQivSeries> AddAverageSeries(const Ref<IQivSeries>& pSeries, const QString& pTitle,
                                   const QString& pLabelFormat) override
  {
    Added.append(Make<TRecordingSeries>());
    Added.back()->Title = pTitle;
    // Runs after the append, so the key is the new line's own position: the first added series has
    // key 0. The value holds the series it averages and the label format.
    AverageOf.insert(Added.size() - 1, {pSeries, pLabelFormat});
    return Added.back();
  }
  void setBackground(int64_t pFrom, int64_t pTo) override { Background = {pFrom, pTo}; }
  void setOption(int32_t pOption, bool pValue) override { Options.insert(pOption, pValue); }
  void ExportWithResolution(const QString& pFilePath, int32_t pWidth, int32_t pHeight) override
  {
    Exports.append({pFilePath, QSize(pWidth, pHeight)});
  }
  void ExportToClipBoard() override { ++PicturesCopied; }
  void SetFontSize(float pSize) override { FontSize = pSize; }
  // Back at 0 when each BeginEdit had its EndEdit. A value above 0 means an edit is still open,
  // one below 0 an EndEdit too many.
  void BeginEdit() override { ++EditDepth; }
  void EndEdit() override { --EditDepth; }
  // Nothing is torn down, so what was recorded stays readable afterwards.
  void DisposeControl() override {}

  // ---- IQivChartControl
  int32_t GetHeight() override { return Size.height(); }
  int32_t GetWidth() override { return Size.width(); }
  void SetHint(const QString& pValue) override { Hint = pValue; }
  Ref<IQivSeries> GetSeries() override { return Series; }
  float GetFontSize() override { return FontSize; }
  QFont GetFont() override { return QGuiApplication::font(); }
  // A fixed resolution keeps sizes derived from it the same on every screen.
  int32_t GetLogicalDpiX() override { return 96; }
  int32_t GetLogicalDpiY() override { return 96; }
  bool IsDark() override { return false; }
  void CopyTextToClipboard(const QString& pText) override { CopiedTexts.append(pText); }

  // ---- IBarChart
  int32_t GetSegmentsPerInterval() override { return SegmentsPerInterval; }
  void SetSegmentsPerInterval(int32_t pValue) override { SegmentsPerInterval = pValue; }
  int32_t GetOrientation() override { return Orientation; }
  void SetOrientation(int32_t pValue) override { Orientation = pValue; }
  int32_t GetStyle() override { return Style; }
  void SetStyle(int32_t pValue) override { Style = pValue; }
  // ---- ILineChart
  bool GetShowMarkers() override { return ShowMarkers; }
  void SetShowMarkers(bool pValue) override { ShowMarkers = pValue; }
  int32_t GetLineThickness() override { return LineThickness; }
  void SetLineThickness(int32_t pValue) override { LineThickness = pValue; }
  bool GetShowZeroPoint() override { return ShowZeroPoint; }
  void SetShowZeroPoint(bool pValue) override { ShowZeroPoint = pValue; }
  // Only visible lines are recorded, without their colour. A hidden one leaves no trace in
  // MarkerLines.
  void PaintLine(bool pVisible, double pValue, const QString& pText, int64_t) override
  {
    if (pVisible)
      MarkerLines.append({pValue, pText});
  }
  // A header line of the series' titles, then per point of the default series its X
  // position and the values of every series at that position.
  QString CreateTextualRepresentation() override
  {
    // The default series comes first, then the added ones in order. This order fixes the columns
    // of the header and of each row.
    QList<Ref<TRecordingSeries>> lAll{Series};
    lAll.append(Added);
    QString lText;
    // Each title is preceded by a tab, which leaves the header's first column empty above the X
    // positions.
    for (const Ref<TRecordingSeries>& lSeries : lAll)
      lText += QLatin1Char('\t') + lSeries->Title;
    // Rows pair points by index, and the default series sets their number. With three default
    // points and an added series of two, the third row ends in an empty field. Points of an added
    // series beyond the third would not appear.
    for (qsizetype i = 0; i < Series->Points.size(); ++i) {
      lText += QLatin1String("\r\n") + DateText(Series->Points[i].X);
      for (const Ref<TRecordingSeries>& lSeries : lAll)
        lText +=
            QLatin1Char('\t') + (i < lSeries->Points.size() ? QString::number(lSeries->Points[i].Value) : QString());
    }
    return lText;
  }
  QString DateText(double pX) override { return QString::number(pX, 'f', 2); }
  // ---- IPieChart
  int32_t GetSelected() override { return Selected; }
  void SetSelected(int32_t pValue) override { Selected = pValue; }
  // The threshold lives in the series' others-segment properties, not in the chart.
  // SetOthersSegment therefore changes it too, and Reset drops it with the old series.
  double GetThreshold() override { return Series->Others.ThresholdPercent; }
  void SetThreshold(double pValue) override { Series->Others.ThresholdPercent = pValue; }
  bool GetIsDoughnut() override { return IsDoughnut; }
  void SetIsDoughnut(bool pValue) override { IsDoughnut = pValue; }
  double GetCollectedValue() override { return 0; }

  const TQivChartKind Kind;
  // Present from construction on, so GetSeries and the threshold calls work before the first
  // Reset.
  Ref<TRecordingSeries> Series = Make<TRecordingSeries>();
  // The series added after the default one, and which of them are averages of what.
  QList<Ref<TRecordingSeries>> Added;
  QHash<qsizetype, QPair<Ref<IQivSeries>, QString>> AverageOf;
  QString Title;
  int32_t Zoom = 100;
  QString AxisXFormat;
  QString AxisYFormat;
  QPair<int64_t, int64_t> Background{cChartNoColor, cChartNoColor};
  QHash<int32_t, bool> Options;
  QList<QPair<QString, QSize>> Exports;
  int PicturesCopied = 0;
  float FontSize = 9;
  // BeginEdit calls not yet matched by an EndEdit.
  int EditDepth = 0;
  QSize Size{640, 440};
  QString Hint;
  QStringList CopiedTexts;
  int32_t SegmentsPerInterval = 0;
  int32_t Orientation = 0;
  int32_t Style = 0;
  int32_t Selected = -3;
  bool IsDoughnut = false;
  bool ShowMarkers = true;
  int32_t LineThickness = 2;
  bool ShowZeroPoint = true;
  QList<QPair<double, QString>> MarkerLines;
};

// Stands in for the views a presenter is given. It owns the current chart through a reference but
// holds the presenter's event interface as a plain pointer, which is why both ReleaseChart and
// Detach clear that pointer.
class TRecordingChartViews : public TInterfacedObject, public virtual IQivChartViews
{
public:
  IQivChartControl* CreateChart(TQivChartKind pKind, IQivChartEvents* pEvents) override
  {
    // The caller gets a plain pointer, and Chart keeps the object alive. A second call replaces
    // the first chart, so a test that wants to read a chart after that, or after ReleaseChart,
    // must hold its own reference.
    Chart = Make<TRecordingChart>(pKind);
    Events = pEvents;
    ++Created;
    return Chart.get();
  }
  IQivChartControl* GetChart() override { return Chart.get(); }
  void ReleaseChart() override
  {
    Chart = nullptr;
    Events = nullptr;
    // Counts every call, also one made when no chart is there.
    ++Released;
  }
  void ShowPopupMenu() override { ++PopupMenus; }
  void ShowPopupMenuAt(const QPoint& pPoint) override
  {
    // Counted together with ShowPopupMenu. The number of menus opened at a given point is the
    // length of PopupPoints.
    ++PopupMenus;
    PopupPoints.append(pPoint);
  }
  void ShowShellEntries(bool pVisible) override { ShellEntries.append(pVisible); }
  void Detach() override
  {
    // Unlike ReleaseChart, this leaves Chart in place and Released unchanged, so the recorded
    // content can still be read.
    Events = nullptr;
    Detached = true;
  }

  // The host's click, as a host reports it.
  void Click(int32_t pSegment, int32_t pButton, bool pDoubleClick = false)
  {
    // After a release or a detach there is nobody to tell, and the click is dropped.
    if (Events)
      Events->ChartClick(MouseEvent(pSegment, pButton, pDoubleClick));
  }

  Ref<TRecordingChart> Chart;
  IQivChartEvents* Events = nullptr;
  int Created = 0;
  int Released = 0;
  int PopupMenus = 0;
  QList<QPoint> PopupPoints; // the points of ShowPopupMenuAt
  QList<bool> ShellEntries;  // each ShowShellEntries

  bool Detached = false;
};

} // namespace ChartTest
