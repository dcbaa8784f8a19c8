// The chart host: one widget per chart view that keeps the series the presenters fill and
// draws them with the program's own QPainter renderer. TQivBaseChart holds what every kind
// shares (title, legend, background, zoom, options, the series, picture and clipboard
// export, the text form, hit testing, keyboard selection, the accessible segments); the
// kinds (Qiv.UI.Charting.Kinds) lay out their segments: pie slices, bars, line points.
//
// The segments are laid out once per size, zoom and change of the data (TQivChartLayout);
// painting, hit testing and the accessible children all read that one layout, so what is
// drawn is what a click or a screen reader finds. The series colours are data (the
// presenters' ARGB values); frames, axes and texts take the widget's palette roles.
//
// The widget is owned by its parent as any widget: its references are not counted and never
// free it. The series are counted objects that point back to the host; DisposeControl and
// the destructor cut that link. Main thread only.
#pragma once

#include "charts/Qiv.UI.Charting.Interfaces.h"
#include "gui/foundation/Qiv.UI.Accessibility.h"
#include "presenters/charts/Qiv.Presenter.Charts.Interfaces.h"

#include <QAction>
#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <optional>

class QPushButton;
class TQivBaseChart;

// One point of a series, as added.
struct TQivChartPoint
{
  double Value = 0;
  double X = 0;
  int32_t Segment = 0;
  QString Legend;
  int64_t Color = cChartNoColor;
  QString Label;
};

// A series of the chart: its points and options. The host reads it when it lays out.
class TQivChartSeries : public TInterfacedObject, public virtual IQivSeries
{
public:
  explicit TQivChartSeries(TQivBaseChart* pHost);

  QString GetSeriesTitle() override { return fTitle; }
  void SetSeriesTitle(const QString& pValue) override;
  int64_t GetSeriesColor() override { return fColor; }
  void SetSeriesColor(int64_t pValue) override;
  int32_t GetValueCount() override { return static_cast<int32_t>(fPoints.size()); }
  int32_t GetTransparency() override { return fTransparency; }
  void SetTransparency(int32_t pValue) override;
  void Sort(int32_t pBy, int32_t pDirection) override;
  void AddValue(double pValue, double pX, const QString& pLabel, int64_t pTag) override;
  void AddValueWithLabel(double pValue, double pSegment, const QString& pLegendText, int64_t pColor,
                         const QString& pLabel) override;
  void SetSeriesOption(int32_t pOption, bool pValue) override;
  TOthersSegmentProperties GetOthersSegment() override { return fOthers; }
  void SetOthersSegment(const TOthersSegmentProperties& pValue) override;
  void SetSegmentColor(int32_t pSegment, int64_t pColor) override;

  const QList<TQivChartPoint>& Points() const { return fPoints; }
  bool Option(int32_t pOption) const { return fOptions.value(pOption, false); }
  // The series whose average this one shows; nil for a series of its own values.
  TQivChartSeries* AverageOf() const { return fAverageOf.get(); }
  void SetAverageOf(const Ref<TQivChartSeries>& pSeries, const QString& pLabelFormat);
  const QString& AverageLabelFormat() const { return fAverageLabelFormat; }
  // Called by the host when it lets go of its series.
  void Detach() { fHost = nullptr; }

private:
  void Changed();

  TQivBaseChart* fHost; // not owned; nil once detached
  QString fTitle;
  int64_t fColor = cChartNoColor;
  int32_t fTransparency = 0;
  QList<TQivChartPoint> fPoints;
  QHash<int32_t, bool> fOptions;
  TOthersSegmentProperties fOthers;
  Ref<TQivChartSeries> fAverageOf;
  QString fAverageLabelFormat;
};

// One laid-out segment: the slice, bar or point marker, in widget coordinates.
struct TQivChartShape
{
  int32_t Segment = 0; // the segment index the presenter gave (-1 others, -2 free space)
  int32_t Point = -1;  // the point's position in its series; -1 for the "Others" slice
  QPainterPath Path;
  QColor Color;
  QString Legend;
  QString Label; // keywords replaced; empty when no label is drawn
  QPointF LabelAt;
  double Value = 0;
  double Percent = 0;
};

// A line of text on an axis at a position (x for the X axis, y for the Y axis). Room is
// the width a text of the X axis may take, wrapped into lines where it is wider (a bar's
// band); 0 for one line as wide as the text.
struct TQivChartTick
{
  double At = 0;
  QString Text;
  double Room = 0;
};

// A text of the picture where it is drawn: the title's lines, the axes' texts and the
// segments' labels. Every rectangle lies inside the picture and holds its text whole (a
// text is shortened with "..." only where the picture has no room for it); no two overlap.
struct TQivChartText
{
  enum TKind { Title, AxisY, AxisX, Label };
  TKind Kind = Label;
  QRectF Rect;
  QString Text;  // as drawn, shortened where it had to be
  int Flags = 0; // Qt::AlignmentFlag and Qt::TextFlag for drawText
};

// What a kind lays out for one size and zoom.
struct TQivChartLayout
{
  QRectF Bounds; // the whole picture
  QRectF Plot;   // where the segments are drawn (clipped)
  QRectF LegendArea;
  QList<TQivChartShape> Shapes;
  QList<TQivChartTick> XTicks;
  QList<TQivChartTick> YTicks;
  QList<QPolygonF> Lines; // the lines of a line chart, in the series' colours
  QList<QColor> LineColors;
  QString Message; // drawn in place of the chart (a pie that cannot be drawn)
  QList<TQivChartText> Texts;
};

class TQivBaseChart : public QWidget, public virtual IQivChartControl, public virtual IHasTextualRepresentation
{
  Q_OBJECT

public:
  explicit TQivBaseChart(QWidget* pParent = nullptr);
  ~TQivBaseChart() override;

  void AddRef() noexcept override {}
  void Release() noexcept override {}
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // ---- IQivChart
  QString GetTitle() override { return fTitle; }
  // A title that holds a hint naming a setting of the options dialog (Korvalin.OptionsHints.h)
  // shows a button below it that opens the dialog on the setting's page, while a dialog is
  // registered; the button follows the chart in the tab order.
  void SetTitle(const QString& pValue) override;
  // The button of the title's options hint (nil until one was shown).
  QPushButton* OptionsHintButton() const { return fOptionsHintButton; }
  int32_t GetZoom() override { return fZoom; }
  // Any percent from 1; PropertyChanged follows a change.
  void SetZoom(int32_t pValue) override;
  QString GetAxisXFormat() override { return fAxisXFormat; }
  void SetAxisXFormat(const QString& pValue) override;
  QString GetAxisYFormat() override { return fAxisYFormat; }
  void SetAxisYFormat(const QString& pValue) override;
  void Reset() override;
  Ref<IQivSeries> AddSeries() override;
  Ref<IQivSeries> AddAverageSeries(const Ref<IQivSeries>& pSeries, const QString& pTitle,
                                   const QString& pLabelFormat) override;
  void setBackground(int64_t pFrom, int64_t pTo) override;
  void setOption(int32_t pOption, bool pValue) override;
  void ExportWithResolution(const QString& pFilePath, int32_t pWidth, int32_t pHeight) override;
  void ExportToClipBoard() override;
  void SetFontSize(float pSize) override;
  void BeginEdit() override { ++fEditCount; }
  void EndEdit() override;
  void DisposeControl() override;

  // ---- IQivChartControl
  int32_t GetHeight() override { return height(); }
  int32_t GetWidth() override { return width(); }
  void SetHint(const QString& pValue) override { fHint = pValue; }
  Ref<IQivSeries> GetSeries() override { return fSeries.front(); }
  float GetFontSize() override { return fFontSize; }
  QFont GetFont() override { return font(); }
  int32_t GetLogicalDpiX() override { return logicalDpiX(); }
  int32_t GetLogicalDpiY() override { return logicalDpiY(); }
  bool IsDark() override;
  void CopyTextToClipboard(const QString& pText) override;

  // ---- IHasTextualRepresentation: the title, then a line per shown segment or X position
  // with the series' values; tab-separated whatever pFormat.
  QString GetTextualRepresentation(int32_t pFormat) override;

  // The menu the host opens on its context-menu event (unless open already), and the shell's
  // entry of it (neither owned; nil: none).
  QMenu* GetPopupMenu() const { return fPopupMenu; }
  QAction* GetPopUpShellAnchor() const { return fPopUpShellAnchor; }
  void SetPopupMenu(QMenu* pMenu) { fPopupMenu = pMenu; }
  void SetPopUpShellAnchor(QAction* pAnchor) { fPopUpShellAnchor = pAnchor; }
  bool Option(int32_t pOption) const { return fOptions.value(pOption, false); }
  float FontSize() const { return fFontSize; }

  // The picture at pSize, as exported and copied.
  QImage RenderImage(const QSize& pSize);
  // The segment under pPoint (widget coordinates): its index, or nothing when the point hits
  // none (outside the plot, between the bars, in the pie's hole).
  std::optional<int32_t> SegmentAt(const QPoint& pPoint);
  // The layout of the widget's current size.
  const TQivChartLayout& CurrentLayout();
  // The position in CurrentLayout().Shapes of the selected segment; -1 when none.
  int32_t SelectedShape();
  // Selects that shape (clamped; -1 for none): the pie explodes it, the others frame it; the
  // accessible focus follows. The selection is kept by segment index, so it stays on the
  // segment when the chart is laid out again.
  void SelectShape(int32_t pShape);
  // Selects the segment of that index, also before the chart has a size.
  void SelectSegment(std::optional<int32_t> pSegment);
  std::optional<int32_t> SelectedSegment() const { return fSelectedSegment; }

  // The value text of a chart value in the Y axis format ("{#,##0.##} MB").
  QString FormatValue(double pValue) const;
  // The colour of an ARGB value, with the series' transparency.
  static QColor ChartColor(int64_t pArgb, int32_t pTransparency = 0);

  // Called by the series when they change.
  void SeriesChanged();
  // The accessible children made for the segments of the current layout (Qiv.UI.Charting.
  // Accessibility), by shape position; they are deleted when the layout changes.
  TPaintedCellIds& AccessibleSegments() { return fAccessibleSegments; }

Q_SIGNALS:
  // The component's events: after the host took the focus for a click.
  void Click(const TQivMouseEvent& pEvent);
  // Before the hint shows; a handler may change the text or clear it.
  void Hint(TQivHintEvent& pEvent);
  void Key(const TQivKeyEvent& pEvent);
  // The zoom changed (by the wheel, the keys or SetZoom).
  void PropertyChanged();

protected:
  // The kinds' layout of the segments inside pLayout.Plot (zoomed by Zoom around its centre).
  virtual void LayOut(TQivChartLayout& pLayout, const QRectF& pZoomedPlot) = 0;
  // Whether the kind draws a legend of its points (pie, bars) or of its series (lines).
  virtual bool LegendOfSeries() const { return false; }
  // The room the kind's axes take left of and below the plot (none for a pie).
  virtual double LeftAxisWidth(const QFontMetricsF& pMetrics)
  {
    (void)pMetrics;
    return 0;
  }
  virtual bool HasAxes() const { return false; }
  // The lines the texts under the X axis take when the plot is pPlotWidth wide.
  virtual int BottomAxisLines(const QFontMetricsF& pMetrics, double pPlotWidth)
  {
    (void)pMetrics;
    (void)pPlotWidth;
    return 1;
  }
  // Whether zoom magnifies the plot (pies, lines) or the kind zooms its own way (bars: fewer
  // bars per page).
  virtual bool ZoomsByScaling() const { return true; }
  // The most lines a text under the X axis is wrapped into; a longer one is shortened.
  static constexpr int cMaxAxisTextLines = 3;
  // The lines pText takes wrapped at its words into pRoom (0: one line); 1 when a word is
  // wider than pRoom (the text is then shortened to one line).
  static int WrappedLines(const QFontMetricsF& pMetrics, const QString& pText, double pRoom);
  // pLabel with the keywords #PERCENT{Pn}, #LEGENDTEXT and #VALY{pattern} replaced.
  static QString ResolveLabel(const QString& pLabel, const QString& pLegend, double pValue, double pPercent);
  // The fill of a point without a colour of its own: one of a few hues by its position.
  static QColor DefaultSegmentColor(qsizetype pIndex);
  // The text form of the kind's data (after the title line).
  virtual QString DataAsText();
  // Series 0 is the default series; the others were added by AddSeries or AddAverageSeries.
  const QList<Ref<TQivChartSeries>>& AllSeries() const { return fSeries; }
  void InvalidateLayout();

  void paintEvent(QPaintEvent* pEvent) override;
  void resizeEvent(QResizeEvent* pEvent) override;
  void mousePressEvent(QMouseEvent* pEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* pEvent) override;
  void mouseMoveEvent(QMouseEvent* pEvent) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  void wheelEvent(QWheelEvent* pEvent) override;
  void contextMenuEvent(QContextMenuEvent* pEvent) override;

private:
  void Draw(QPainter& pPainter, const TQivChartLayout& pLayout);
  void DrawLegend(QPainter& pPainter, const TQivChartLayout& pLayout);
  // pLayout.Texts in the palette's text colour, the labels on a veil of the ground.
  void DrawTexts(QPainter& pPainter, const TQivChartLayout& pLayout);
  TQivChartLayout MakeLayout(const QRectF& pBounds);
  // The title, axis texts and labels of pLayout placed as TQivChartText.
  void PlaceTexts(TQivChartLayout& pLayout, const QFont& pFont) const;
  void ClickAt(QMouseEvent* pEvent, bool pDoubleClick);
  // The options hint's button shown below the title when the title holds a hint, else hidden.
  void SyncOptionsHint();

  QList<Ref<TQivChartSeries>> fSeries;
  QString fTitle;
  QPushButton* fOptionsHintButton = nullptr;
  int fOptionsHintPage = -1;
  QString fAxisXFormat;
  QString fAxisYFormat;
  QString fHint;
  int32_t fZoom = 100;
  int64_t fBackgroundFrom = cChartNoColor;
  int64_t fBackgroundTo = cChartNoColor;
  QHash<int32_t, bool> fOptions;
  float fFontSize = 9;
  int32_t fEditCount = 0;
  std::optional<int32_t> fSelectedSegment;
  bool fLayoutValid = false;
  TQivChartLayout fLayout;
  QPointer<QMenu> fPopupMenu;
  QPointer<QAction> fPopUpShellAnchor;
  TPaintedCellIds fAccessibleSegments;
};
