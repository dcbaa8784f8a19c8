/*
 * Holds the data series and the base widget that the chart kinds share. Each change to a series or
 * a property ends in InvalidateLayout or a plain repaint, and the next reader calls CurrentLayout,
 * which rebuilds the cached layout through MakeLayout, the kind's LayOut and PlaceTexts. Painting,
 * hit-testing, keyboard selection and the data text work from that cached layout, while image
 * export makes its own for the size asked for. The selection is kept as a segment number, not as a
 * shape index, so it outlasts a rebuild.
 */
#include "gui/charts/Qiv.UI.Charting.h"

#include "core/base/Qiv.Exceptions.h"
#include "gui/charts/Qiv.UI.Charting.Accessibility.h"
#include "gui/foundation/Qiv.UI.Appearance.h"
#include "presenters/framework/Korvalin.OptionsHints.h"
#include "reports/drawn/Qiv.GraphicsUtils.Images.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolTip>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace {

// The zoom step of the wheel and the keys, in percent.
constexpr int32_t cChartZoomStep = 10;
// The number pattern of a "{#,##0.##}" format: decimals at most and at least, grouping.
struct TChartNumberPattern
{
  // MaxDecimals counts both '0' and '#' after the point, so it is never below MinDecimals.
  int MaxDecimals = 0;
  int MinDecimals = 0;
  bool Grouping = false;
};

// Reads only what the formatter needs. "#,##0.##" gives grouping, at least 0 and at most 2
// decimals; "0.0#" gives no grouping, at least 1 and at most 2. A comma counts only before the
// point, and other characters are ignored.
TChartNumberPattern ReadChartNumberPattern(const QString& pPattern)
{
  TChartNumberPattern lResult;
  const qsizetype lPoint = pPattern.indexOf(QLatin1Char('.'));
  lResult.Grouping = pPattern.left(lPoint < 0 ? pPattern.size() : lPoint).contains(QLatin1Char(','));
  if (lPoint >= 0)
    for (qsizetype i = lPoint + 1; i < pPattern.size(); ++i) {
      if (pPattern[i] == QLatin1Char('0'))
        ++lResult.MinDecimals, ++lResult.MaxDecimals;
      else if (pPattern[i] == QLatin1Char('#'))
        ++lResult.MaxDecimals;
    }
  return lResult;
}

// Prints the number with the most decimals allowed and then cuts trailing zeros down to the least.
// With "#,##0.##" in an English locale 1234.5 becomes "1,234.50" and then "1,234.5".
QString FormatChartNumber(double pValue, const QString& pPattern)
{
  const TChartNumberPattern lPattern = ReadChartNumberPattern(pPattern);
  QLocale lLocale;
  lLocale.setNumberOptions(lPattern.Grouping ? QLocale::DefaultNumberOptions : QLocale::OmitGroupSeparator);
  QString lText = lLocale.toString(pValue, 'f', lPattern.MaxDecimals);
  if (lPattern.MaxDecimals > lPattern.MinDecimals) {
    const QString lDecimalPoint = lLocale.decimalPoint();
    const qsizetype lPoint = lText.lastIndexOf(lDecimalPoint);
    if (lPoint >= 0) {
      qsizetype lEnd = lText.size();
      while (lEnd > lPoint + lDecimalPoint.size() + lPattern.MinDecimals && lText[lEnd - 1] == QLatin1Char('0'))
        --lEnd;
      // No decimals are left, so the decimal point goes too: "1,200.00" has shrunk to "1,200." and
      // ends as "1,200".
      if (lEnd == lPoint + lDecimalPoint.size())
        lEnd = lPoint;
      lText.truncate(lEnd);
    }
  }
  return lText;
}

// pFormat with each "{pattern}" replaced by pValue in that pattern; a format without braces
// is the pattern itself.
QString FormatChartValueText(const QString& pFormat, double pValue)
{
  if (pFormat.isEmpty())
    return FormatChartNumber(pValue, QStringLiteral("#,##0.##"));
  if (!pFormat.contains(QLatin1Char('{')))
    return FormatChartNumber(pValue, pFormat);
  // Text between the braces groups is copied as it stands, so "{0.0} kg" gives "2.5 kg" for 2.5.
  // An opening brace that is not closed matches nothing, and the format then comes out as literal
  // text.
  static const QRegularExpression cBraces(QStringLiteral("\\{([^}]*)\\}"));
  QString lResult;
  qsizetype lAt = 0;
  for (QRegularExpressionMatchIterator lIt = cBraces.globalMatch(pFormat); lIt.hasNext();) {
    const QRegularExpressionMatch lMatch = lIt.next();
    lResult += pFormat.mid(lAt, lMatch.capturedStart() - lAt);
    lResult += FormatChartNumber(pValue, lMatch.captured(1));
    lAt = lMatch.capturedEnd();
  }
  return lResult + pFormat.mid(lAt);
}

} // namespace

// ---- TQivChartSeries ------------------------------------------------------------------------

TQivChartSeries::TQivChartSeries(TQivBaseChart* pHost)
    : fHost(pHost)
{
}

// Each setter ends here. A series without a host can still be changed by whoever holds a reference
// to it; nothing is repainted then.
void TQivChartSeries::Changed()
{
  if (fHost)
    fHost->SeriesChanged();
}

void TQivChartSeries::SetSeriesTitle(const QString& pValue)
{
  fTitle = pValue;
  Changed();
}

void TQivChartSeries::SetSeriesColor(int64_t pValue)
{
  fColor = pValue;
  Changed();
}

void TQivChartSeries::SetTransparency(int32_t pValue)
{
  fTransparency = std::clamp(pValue, 0, 100);
  Changed();
}

// Orders by legend (0), by X (1) or, for other values, by value. The sort is stable, so equal
// points keep the order they had, and each point carries its segment number along to its new
// place.
void TQivChartSeries::Sort(int32_t pBy, int32_t pDirection)
{
  const bool lDescending = pDirection == 1;
  std::stable_sort(fPoints.begin(), fPoints.end(),
                   [pBy, lDescending](const TQivChartPoint& a, const TQivChartPoint& b) {
                     // Descending swaps the operands instead of negating the result. Negating
                     // would make equal points each come before the other, which std::stable_sort
                     // does not allow.
                     const TQivChartPoint& lLeft = lDescending ? b : a;
                     const TQivChartPoint& lRight = lDescending ? a : b;
                     switch (pBy) {
                     case 0: return QString::localeAwareCompare(lLeft.Legend, lRight.Legend) < 0;
                     case 1: return lLeft.X < lRight.X;
                     default: return lLeft.Value < lRight.Value;
                     }
                   });
  Changed();
}

void TQivChartSeries::AddValue(double pValue, double pX, const QString& pLabel, int64_t)
{
  TQivChartPoint lPoint;
  lPoint.Value = pValue;
  lPoint.X = pX;
  // The segment number is the count of points before this one, so the first point gets 0. It is
  // fixed here and does not follow a later Sort.
  lPoint.Segment = static_cast<int32_t>(fPoints.size());
  lPoint.Legend = pLabel;
  lPoint.Label = pLabel;
  fPoints.append(lPoint);
  Changed();
}

void TQivChartSeries::AddValueWithLabel(double pValue, double pSegment, const QString& pLegendText, int64_t pColor,
                                        const QString& pLabel)
{
  TQivChartPoint lPoint;
  lPoint.Value = pValue;
  lPoint.X = pSegment;
  // X keeps the exact position while the segment number is rounded, halves away from zero: 2.4
  // gives 2 and 2.5 gives 3. Two points can therefore share a segment number.
  lPoint.Segment = static_cast<int32_t>(std::llround(pSegment));
  lPoint.Legend = pLegendText;
  lPoint.Color = pColor;
  lPoint.Label = pLabel;
  fPoints.append(lPoint);
  Changed();
}

void TQivChartSeries::SetSeriesOption(int32_t pOption, bool pValue)
{
  fOptions.insert(pOption, pValue);
  Changed();
}

void TQivChartSeries::SetOthersSegment(const TOthersSegmentProperties& pValue)
{
  fOthers = pValue;
  Changed();
}

// The collecting segment's colour is also kept in its own properties, so that it holds without a
// point of that number. The loop does not stop at the first match because segment numbers may
// repeat.
void TQivChartSeries::SetSegmentColor(int32_t pSegment, int64_t pColor)
{
  if (pSegment == cChartOthersSegment)
    fOthers.SegmentColor = pColor;
  for (TQivChartPoint& lPoint : fPoints)
    if (lPoint.Segment == pSegment)
      lPoint.Color = pColor;
  Changed();
}

void TQivChartSeries::SetAverageOf(const Ref<TQivChartSeries>& pSeries, const QString& pLabelFormat)
{
  fAverageOf = pSeries;
  fAverageLabelFormat = pLabelFormat;
  Changed();
}

// ---- TQivBaseChart --------------------------------------------------------------------------

TQivBaseChart::TQivBaseChart(QWidget* pParent)
    : QWidget(pParent)
{
  InstallQivChartAccessibleFactory();
  // The list must hold at least one series: MakeLayout reads fSeries.front() without a check.
  // Reset and DisposeControl put a fresh one in for the same reason.
  fSeries.append(Make<TQivChartSeries>(this));
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events would come only while a button is held, and the hints depend on
  // them.
  setMouseTracking(true);
  // Qt does not clear the background under this attribute, so Draw has to fill the whole bounds
  // itself, which it does first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(120, 90);
  setAccessibleName(QStringLiteral("Chart"));
}

TQivBaseChart::~TQivBaseChart()
{
  // The segments' interfaces go first. The series are then detached because callers may hold
  // references that outlive the chart, and a later change must not reach a dead host.
  fAccessibleSegments.Reset(0);
  for (const Ref<TQivChartSeries>& lSeries : fSeries)
    lSeries->Detach();
}

void* TQivBaseChart::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return pQuery.Cast(this);
}

void TQivBaseChart::SetTitle(const QString& pValue)
{
  fTitle = pValue;
  InvalidateLayout();
  SyncOptionsHint();
}

// Shows, updates or hides the button that leads to an options page, depending on whether the title
// contains a known hint. The button is made on first need and afterwards only hidden, so its
// connection and tab position remain. Screen readers are told only when it appears or goes, not
// when its text changes.
void TQivBaseChart::SyncOptionsHint()
{
  const TOptionsHint* lHint = HasOptionsUI() ? OptionsHintIn(fTitle) : nullptr;
  // isHidden tells whether the button itself was hidden; isVisible would also be false while the
  // chart or its window is not shown.
  const bool lWasShown = fOptionsHintButton && !fOptionsHintButton->isHidden();
  if (!lHint) {
    if (lWasShown) {
      fOptionsHintButton->hide();
      QAccessibleEvent lEvent(this, QAccessible::ObjectReorder);
      QAccessible::updateAccessibility(&lEvent);
    }
    return;
  }
  if (!fOptionsHintButton) {
    fOptionsHintButton = new QPushButton(this);
    fOptionsHintButton->setObjectName(QStringLiteral("OptionsHintButton"));
    // The page is read from the member at the click, so a later hint changes the target without a
    // new connection.
    connect(fOptionsHintButton, &QPushButton::clicked, this, [this] { ShowOptionsPage(fOptionsHintPage); });
    QWidget::setTabOrder(this, fOptionsHintButton);
  }
  fOptionsHintPage = lHint->Page;
  const QString lCaption = OptionsHintCommandCaption(*lHint);
  fOptionsHintButton->setText(lCaption);
  fOptionsHintButton->setAccessibleName(lCaption);
  fOptionsHintButton->setAccessibleDescription(lHint->Text);
  // Below the title's lines, centred as the title is.
  QFont lTitleFont = font();
  lTitleFont.setBold(true);
  const int lLines = static_cast<int>(QString(fTitle).remove(QLatin1Char('\r')).count(QLatin1Char('\n'))) + 1;
  const QSize lSize = fOptionsHintButton->sizeHint();
  // For a title of two lines, each 16 high, the top is 4 + 32 + 6 = 42.
  const int lTop = 4 + qCeil(lLines * QFontMetricsF(lTitleFont).height()) + 6;
  fOptionsHintButton->setGeometry(QRect(QPoint(std::max(0, (width() - lSize.width()) / 2), lTop), lSize));
  if (!lWasShown) {
    fOptionsHintButton->show();
    QAccessibleEvent lEvent(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&lEvent);
  }
}

void TQivBaseChart::SetZoom(int32_t pValue)
{
  // The zoom has a lower limit of 1 and no upper one here: at 10, one step down asks for 0 and
  // gets 1, and the next step up gives 11. An unchanged zoom returns before the signal, so a
  // listener that sets the same value again causes no loop.
  const int32_t lZoom = std::max(1, pValue);
  if (lZoom == fZoom)
    return;
  fZoom = lZoom;
  InvalidateLayout();
  Q_EMIT PropertyChanged();
}

void TQivBaseChart::SetAxisXFormat(const QString& pValue)
{
  fAxisXFormat = pValue;
  InvalidateLayout();
}

void TQivBaseChart::SetAxisYFormat(const QString& pValue)
{
  fAxisYFormat = pValue;
  InvalidateLayout();
}

// Drops the data and the selection; title, zoom, formats and options stay. The old series are
// detached first, so references still held outside no longer affect this chart.
void TQivBaseChart::Reset()
{
  for (const Ref<TQivChartSeries>& lSeries : fSeries)
    lSeries->Detach();
  fSeries.clear();
  fSeries.append(Make<TQivChartSeries>(this));
  fSelectedSegment.reset();
  InvalidateLayout();
}

Ref<IQivSeries> TQivBaseChart::AddSeries()
{
  fSeries.append(Make<TQivChartSeries>(this));
  InvalidateLayout();
  return fSeries.back();
}

Ref<IQivSeries> TQivBaseChart::AddAverageSeries(const Ref<IQivSeries>& pSeries, const QString& pTitle,
                                                const QString& pLabelFormat)
{
  Ref<TQivChartSeries> lOf = Supports<TQivChartSeries>(pSeries);
  // The average is computed from a series of the same chart, so one that is not in this list is
  // refused before anything is added.
  if (!lOf || !fSeries.contains(lOf))
    throw EInvalidArgumentValue(QStringLiteral("The series is no series of this chart"));
  const Ref<TQivChartSeries> lAverage = Make<TQivChartSeries>(this);
  lAverage->SetSeriesTitle(pTitle);
  lAverage->SetAverageOf(lOf, pLabelFormat);
  fSeries.append(lAverage);
  InvalidateLayout();
  return lAverage;
}

void TQivBaseChart::setBackground(int64_t pFrom, int64_t pTo)
{
  fBackgroundFrom = pFrom;
  fBackgroundTo = pTo;
  update();
}

void TQivBaseChart::setOption(int32_t pOption, bool pValue)
{
  fOptions.insert(pOption, pValue);
  InvalidateLayout();
}

void TQivBaseChart::SetFontSize(float pSize)
{
  // A size of 0 or less falls back to 9, since the font needs a positive point size.
  fFontSize = pSize > 0 ? pSize : 9;
  InvalidateLayout();
}

void TQivBaseChart::EndEdit()
{
  // Only the call that takes the count from 1 to 0 repaints, so nested edits repaint once at the
  // outermost end. A surplus call finds 0 and does nothing.
  if (fEditCount > 0 && --fEditCount == 0)
    InvalidateLayout();
}

void TQivBaseChart::DisposeControl()
{
  // Unlike in Reset, the interfaces are dropped even if the layout is already invalid. The widget
  // stays usable with one empty series until it is deleted.
  fAccessibleSegments.Reset(0);
  for (const Ref<TQivChartSeries>& lSeries : fSeries)
    lSeries->Detach();
  fSeries.clear();
  fSeries.append(Make<TQivChartSeries>(this));
  fSelectedSegment.reset();
  InvalidateLayout();
}

void TQivBaseChart::SeriesChanged()
{
  InvalidateLayout();
}

void TQivBaseChart::InvalidateLayout()
{
  // Only the change from valid to invalid drops the interfaces and tells screen readers. Adding
  // 100 points in a row thus sends one event, unless something asks for the layout in between.
  if (fLayoutValid) {
    fLayoutValid = false;
    fAccessibleSegments.Reset(0);
    QAccessibleEvent lEvent(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&lEvent);
  }
  // During an edit the layout is marked stale but no repaint is asked for; EndEdit makes up for
  // it.
  if (fEditCount == 0)
    update();
}

QColor TQivBaseChart::ChartColor(int64_t pArgb, int32_t pTransparency)
{
  // The "no colour" value becomes an invalid QColor, which callers must test with isValid before
  // painting with it.
  if (pArgb == cChartNoColor)
    return QColor();
  QColor lColor = QColor::fromRgba(static_cast<QRgb>(pArgb & 0xFFFFFFFF));
  // The transparency scales the alpha the colour already has: half-opaque with a transparency of
  // 50 ends a quarter opaque.
  if (pTransparency > 0)
    lColor.setAlphaF(lColor.alphaF() * (100 - pTransparency) / 100.0);
  return lColor;
}

// Fills the placeholders of a label. The legend is put in first, so placeholders inside the legend
// text are filled as well.
QString TQivBaseChart::ResolveLabel(const QString& pLabel, const QString& pLegend, double pValue, double pPercent)
{
  if (pLabel.isEmpty())
    return QString();
  static const QRegularExpression cPercent(QStringLiteral("#PERCENT\\{P(\\d)\\}"));
  static const QRegularExpression cValue(QStringLiteral("#VALY\\{([^}]*)\\}"));
  QString lText = pLabel;
  lText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  lText.replace(QLatin1String("#LEGENDTEXT"), pLegend);
  // Each replacement changes the length of the text, so the search starts afresh instead of using
  // old positions. It ends because the inserted number contains no placeholder. The percentage is
  // expected ready-made, not as a fraction: 12.34 with "#PERCENT{P1}" uses the pattern "0.0" and
  // gives "12.3%".
  for (QRegularExpressionMatch lMatch = cPercent.match(lText); lMatch.hasMatch(); lMatch = cPercent.match(lText)) {
    const int lDecimals = lMatch.captured(1).toInt();
    const QString lPattern =
        lDecimals > 0 ? QStringLiteral("0.") + QString(lDecimals, QLatin1Char('0')) : QStringLiteral("0");
    lText.replace(lMatch.capturedStart(), lMatch.capturedLength(),
                  FormatChartNumber(pPercent, lPattern) + QLatin1Char('%'));
  }
  for (QRegularExpressionMatch lMatch = cValue.match(lText); lMatch.hasMatch(); lMatch = cValue.match(lText))
    lText.replace(lMatch.capturedStart(), lMatch.capturedLength(), FormatChartNumber(pValue, lMatch.captured(1)));
  return lText;
}

QColor TQivBaseChart::DefaultSegmentColor(qsizetype pIndex)
{
  // Steps of 47 degrees keep neighbours apart: indexes 0, 1 and 2 get the hues 0, 47 and 94, and
  // index 8 wraps from 376 to 16. As 47 and 360 share no factor, a hue returns only after 360
  // segments. The index must not be negative, as % would keep the sign.
  return QColor::fromHsv(static_cast<int>((pIndex * 47) % 360), 150, 220);
}

QString TQivBaseChart::FormatValue(double pValue) const
{
  return FormatChartValueText(fAxisYFormat, pValue);
}

// Returns the cached layout, rebuilt if stale. The reference points into the member, so shapes
// read through it must not be used after a call that may invalidate and rebuild it, such as
// SelectShape.
const TQivChartLayout& TQivBaseChart::CurrentLayout()
{
  // The bounds are compared as well because Qt holds back the resize event of a hidden widget,
  // whose size may already differ from the cached layout's.
  if (!fLayoutValid || fLayout.Bounds != QRectF(rect())) {
    fLayout = MakeLayout(QRectF(rect()));
    fLayoutValid = true;
    // the segments' interfaces of the old layout go
    fAccessibleSegments.Reset(fLayout.Shapes.size());
  }
  return fLayout;
}

// Cuts the bounds up from the outside in: margin, title at the top, legend at the right, axes at
// the left and bottom; the rest is the plot. It leaves the cached layout alone, so an export can
// call it with any size.
TQivChartLayout TQivBaseChart::MakeLayout(const QRectF& pBounds)
{
  TQivChartLayout lLayout;
  lLayout.Bounds = pBounds;
  QFont lFont = font();
  lFont.setPointSizeF(fFontSize);
  const QFontMetricsF lMetrics(lFont);
  const double lMargin = std::ceil(lMetrics.height() * 0.5);
  QRectF lArea = pBounds.adjusted(lMargin, lMargin, -lMargin, -lMargin);
  if (!fTitle.isEmpty()) {
    const int lTitleLines = static_cast<int>(fTitle.count(QLatin1Char('\n'))) + 1;
    lArea.setTop(lArea.top() + lTitleLines * lMetrics.height() + lMargin);
  }
  if (Option(qcoShowLegend)) {
    double lLegendWidth = 0;
    if (LegendOfSeries()) {
      for (const Ref<TQivChartSeries>& lSeries : fSeries)
        lLegendWidth = std::max(lLegendWidth, lMetrics.horizontalAdvance(lSeries->GetSeriesTitle()));
    } else {
      for (const TQivChartPoint& lPoint : fSeries.front()->Points())
        lLegendWidth = std::max(lLegendWidth, lMetrics.horizontalAdvance(lPoint.Legend));
    }
    // The legend takes at most a third of the width. In an area 384 wide with a row height of 16,
    // a longest text of 200 asks for 232 and gets 128.
    lLegendWidth = std::min(lLegendWidth + lMetrics.height() * 2, lArea.width() / 3);
    lLayout.LegendArea = QRectF(lArea.right() - lLegendWidth, lArea.top(), lLegendWidth, lArea.height());
    lArea.setRight(lLayout.LegendArea.left() - lMargin);
  }
  if (HasAxes()) {
    // The left axis is taken off before the bottom one is measured, because the number of lines
    // the bottom texts wrap into depends on the final plot width.
    lArea.setLeft(lArea.left() + std::min(LeftAxisWidth(lMetrics) + 6, lArea.width() / 3));
    const int lLines = std::clamp(BottomAxisLines(lMetrics, lArea.width()), 1, cMaxAxisTextLines);
    lArea.setBottom(lArea.bottom() - lLines * lMetrics.lineSpacing() - 4);
  }
  // A widget too small for its surroundings gets an empty plot: LayOut is skipped and only the
  // title is placed and painted.
  lLayout.Plot = lArea.width() > 0 && lArea.height() > 0 ? lArea : QRectF();
  if (!lLayout.Plot.isEmpty()) {
    // Plot remains the visible window, and only the rectangle handed to the kind grows around the
    // same centre: at 200 % a plot of 300 x 200 is laid out as 600 x 400. A kind that zooms in its
    // own way gets the plot unscaled.
    const double lScale = ZoomsByScaling() ? fZoom / 100.0 : 1.0;
    QRectF lZoomed(0, 0, lLayout.Plot.width() * lScale, lLayout.Plot.height() * lScale);
    lZoomed.moveCenter(lLayout.Plot.center());
    LayOut(lLayout, lZoomed);
  }
  // Must come after LayOut, which supplies the ticks and the labels placed here.
  PlaceTexts(lLayout, lFont);
  return lLayout;
}

namespace {

// pRect moved by the least that brings it inside pArea, where it fits (else to its left or
// top edge).
QRectF MovedInside(QRectF pRect, const QRectF& pArea)
{
  // Right and bottom go first so that left and top win when the rectangle is too large. A span of
  // 0 to 50 in an area of 10 to 40 moves to -10 to 40 and then to 10 to 60.
  if (pRect.right() > pArea.right())
    pRect.moveRight(pArea.right());
  if (pRect.left() < pArea.left())
    pRect.moveLeft(pArea.left());
  if (pRect.bottom() > pArea.bottom())
    pRect.moveBottom(pArea.bottom());
  if (pRect.top() < pArea.top())
    pRect.moveTop(pArea.top());
  return pRect;
}

bool OverlapsAny(const QList<TQivChartText>& pTexts, const QRectF& pRect)
{
  // Rectangles that merely touch do not count as overlapping, so texts may sit edge to edge.
  return std::any_of(pTexts.cbegin(), pTexts.cend(), [&](const TQivChartText& t) { return t.Rect.intersects(pRect); });
}

} // namespace

// Returns 1 both for a text that fits and for one that cannot be wrapped, so the caller must
// compare the width again to tell them apart.
int TQivBaseChart::WrappedLines(const QFontMetricsF& pMetrics, const QString& pText, double pRoom)
{
  if (pRoom <= 0 || pMetrics.horizontalAdvance(pText) <= pRoom)
    return 1;
  const QRectF lWrapped = pMetrics.boundingRect(QRectF(0, 0, pRoom, 1e6), Qt::AlignHCenter | Qt::TextWordWrap, pText);
  // A word wider than the room is not broken: that text gets one shortened line.
  if (lWrapped.width() > pRoom + 0.5)
    return 1;
  // Rounded because the measured height need not be an exact multiple of the spacing: 47 at a
  // spacing of 16 is 2.94 and counts as 3 lines.
  return static_cast<int>(std::lround(lWrapped.height() / pMetrics.lineSpacing()));
}

// Places texts in order of precedence: title, Y axis, X axis, segment labels. From the axes on, a
// text is kept only if it overlaps none placed earlier, so changing the order changes which texts
// disappear.
void TQivBaseChart::PlaceTexts(TQivChartLayout& pLayout, const QFont& pFont) const
{
  const QFontMetricsF lMetrics(pFont);
  const double lHeight = lMetrics.height();
  const QRectF lBounds = pLayout.Bounds;
  QList<TQivChartText>& lTexts = pLayout.Texts;
  if (!fTitle.isEmpty()) {
    QFont lTitleFont = pFont;
    lTitleFont.setBold(true);
    const QFontMetricsF lTitleMetrics(lTitleFont);
    const double lRoom = std::max(0.0, lBounds.width() - 8);
    double lTop = lBounds.top() + 4;
    for (const QString& lLine : QString(fTitle).remove(QLatin1Char('\r')).split(QLatin1Char('\n'))) {
      const QString lShown = lTitleMetrics.elidedText(lLine, Qt::ElideMiddle, lRoom);
      const double lWidth = std::min(lRoom, lTitleMetrics.horizontalAdvance(lShown) + 2);
      const QRectF lRect(lBounds.center().x() - lWidth / 2, lTop, lWidth, lTitleMetrics.height());
      lTexts.append({TQivChartText::Title, lRect.intersected(lBounds), lShown, Qt::AlignCenter});
      lTop += lTitleMetrics.height();
    }
  }
  if (pLayout.Plot.isEmpty())
    return;
  const QRectF lPlot = pLayout.Plot;
  // The Y axis: right-aligned left of the plot, the lowest one no lower than the X axis.
  const double lYRoom = std::max(0.0, lPlot.left() - lBounds.left() - 4);
  for (const TQivChartTick& lTick : pLayout.YTicks) {
    // A zoomed layout also has ticks outside the visible plot; those get no text. The 1 pixel of
    // tolerance keeps the ones on the edge.
    if (lTick.At < lPlot.top() - 1 || lTick.At > lPlot.bottom() + 1 || lTick.Text.isEmpty())
      continue;
    const QString lShown = lMetrics.elidedText(lTick.Text, Qt::ElideRight, lYRoom);
    const double lWidth = std::min(lYRoom, lMetrics.horizontalAdvance(lShown) + 1);
    QRectF lRect(lPlot.left() - 4 - lWidth, lTick.At - lHeight / 2, lWidth, lHeight);
    lRect =
        MovedInside(lRect, QRectF(QPointF(lBounds.left(), lBounds.top()), QPointF(lPlot.left(), lPlot.bottom() + 2)));
    if (!OverlapsAny(lTexts, lRect))
      lTexts.append({TQivChartText::AxisY, lRect, lShown, Qt::AlignRight | Qt::AlignVCenter});
  }
  // The X axis: centred under their place, wrapped into their room, kept inside the picture;
  // one that would cover an earlier one is left out.
  const QRectF lBelow(QPointF(lBounds.left(), lPlot.bottom() + 2), lBounds.bottomRight());
  for (const TQivChartTick& lTick : pLayout.XTicks) {
    if (lTick.At < lPlot.left() - 1 || lTick.At > lPlot.right() + 1 || lTick.Text.isEmpty())
      continue;
    // A tick without a room of its own may use the whole width of the picture.
    const double lRoom = std::min(lTick.Room > 0 ? lTick.Room : lBounds.width(), lBounds.width());
    int lLines = WrappedLines(lMetrics, lTick.Text, lRoom);
    QString lShown = lTick.Text;
    // Two cases end in one shortened line: too many wrapped lines, and a single word wider than
    // the room, for which WrappedLines also answers 1.
    if (lLines > cMaxAxisTextLines || (lLines == 1 && lMetrics.horizontalAdvance(lShown) > lRoom)) {
      lShown = lMetrics.elidedText(lTick.Text, Qt::ElideRight, lRoom);
      lLines = 1;
    }
    // A wrapped text keeps the full room it was measured with; a narrower rectangle could break it
    // into more lines when drawn.
    const double lWidth = lLines > 1 ? lRoom : std::min(lRoom, lMetrics.horizontalAdvance(lShown) + 4);
    QRectF lRect(lTick.At - lWidth / 2, lBelow.top(), lWidth, lLines * lMetrics.lineSpacing());
    lRect = MovedInside(lRect, lBelow);
    if (!OverlapsAny(lTexts, lRect))
      lTexts.append({TQivChartText::AxisX, lRect, lShown,
                     static_cast<int>(Qt::AlignHCenter | Qt::AlignTop) | (lLines > 1 ? int(Qt::TextWordWrap) : 0)});
  }
  // Labels over the segments, inside the plot; one that would cover an earlier one is left
  // out, and so is one whose place is out of sight (zoomed).
  for (const TQivChartShape& lShape : pLayout.Shapes) {
    if (lShape.Label.isEmpty() || !lPlot.contains(lShape.LabelAt))
      continue;
    QRectF lRect(QPointF(), lMetrics.size(0, lShape.Label) + QSizeF(4, 2));
    lRect.moveCenter(lShape.LabelAt);
    lRect = MovedInside(lRect, lPlot);
    if (!OverlapsAny(lTexts, lRect))
      lTexts.append({TQivChartText::Label, lRect, lShape.Label, Qt::AlignCenter});
  }
}

// Translates the selected segment number into an index of the current shapes. It gives -1 without
// a selection and also when the selected segment has no shape in this layout. If a number repeats,
// the first shape counts.
int32_t TQivBaseChart::SelectedShape()
{
  if (!fSelectedSegment)
    return -1;
  const QList<TQivChartShape>& lShapes = CurrentLayout().Shapes;
  for (qsizetype i = 0; i < lShapes.size(); ++i)
    if (lShapes[i].Segment == *fSelectedSegment)
      return static_cast<int32_t>(i);
  return -1;
}

void TQivBaseChart::SelectSegment(std::optional<int32_t> pSegment)
{
  if (pSegment == fSelectedSegment)
    return;
  fSelectedSegment = pSegment;
  // The pie's exploded slice moves: lay out again.
  InvalidateLayout();
}

void TQivBaseChart::SelectShape(int32_t pShape)
{
  const QList<TQivChartShape>& lShapes = CurrentLayout().Shapes;
  // With 5 shapes an index of 9 becomes 4, and one below 0 becomes -1, which clears the selection,
  // as does a chart without shapes.
  const int32_t lShape = lShapes.isEmpty() ? -1 : std::clamp(pShape, int32_t(-1), int32_t(lShapes.size() - 1));
  SelectSegment(lShape < 0 ? std::nullopt : std::optional<int32_t>(lShapes[lShape].Segment));
  // Then tell the focus to screen readers.
  if (hasFocus())
    NotifyPaintedCellFocus(this, lShape);
}

std::optional<int32_t> TQivBaseChart::SegmentAt(const QPoint& pPoint)
{
  const TQivChartLayout& lLayout = CurrentLayout();
  // Zoomed shapes can reach beyond the plot, where painting clips them, so a point out there must
  // not hit them.
  if (!lLayout.Plot.contains(pPoint))
    return std::nullopt;
  // The last drawn lies on top.
  for (qsizetype i = lLayout.Shapes.size() - 1; i >= 0; --i)
    if (lLayout.Shapes[i].Path.contains(QPointF(pPoint)))
      return lLayout.Shapes[i].Segment;
  return std::nullopt;
}

QImage TQivBaseChart::RenderImage(const QSize& pSize)
{
  QImage lImage(pSize, QImage::Format_ARGB32_Premultiplied);
  lImage.fill(palette().color(QPalette::Base));
  QPainter lPainter(&lImage);
  lPainter.setRenderHint(QPainter::Antialiasing);
  // The picture is laid out anew for its own size instead of scaling the screen's, so texts keep
  // their point size and are wrapped and left out to suit.
  Draw(lPainter, MakeLayout(QRectF(QPointF(0, 0), QSizeF(pSize))));
  return lImage;
}

void TQivBaseChart::ExportWithResolution(const QString& pFilePath, int32_t pWidth, int32_t pHeight)
{
  // The writer receives a function, not a finished image, so the chart is drawn for the size the
  // writer passes in.
  WritePictureFile(pFilePath, QSize(pWidth, pHeight), [this](const QSize& pSize) { return RenderImage(pSize); });
}

void TQivBaseChart::ExportToClipBoard()
{
  // A side of 0 would give a null image, so each side is at least 1 pixel.
  QApplication::clipboard()->setImage(RenderImage(size().expandedTo(QSize(1, 1))));
}

bool TQivBaseChart::IsDark()
{
  return TUIAppearance::IsDark(palette());
}

void TQivBaseChart::CopyTextToClipboard(const QString& pText)
{
  QApplication::clipboard()->setText(pText);
}

QString TQivBaseChart::GetTextualRepresentation(int32_t)
{
  QString lText = fTitle;
  // The pair is replaced before the single character, so a Windows line break becomes one space
  // and leaves no stray carriage return.
  lText.replace(QLatin1String("\r\n"), QLatin1String(" "));
  lText.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return lText + QLatin1String("\r\n") + DataAsText();
}

QString TQivBaseChart::DataAsText()
{
  QString lText;
  // Lists the shapes of the current layout, one row each with tabs between the fields. A label
  // equal to the legend is not repeated, and its line breaks become spaces, since a break would
  // split the row.
  for (const TQivChartShape& lShape : CurrentLayout().Shapes) {
    lText += lShape.Legend + QLatin1Char('\t') + FormatValue(lShape.Value);
    if (!lShape.Label.isEmpty() && lShape.Label != lShape.Legend)
      lText += QLatin1Char('\t') + QString(lShape.Label).replace(QLatin1Char('\n'), QLatin1Char(' '));
    lText += QLatin1String("\r\n");
  }
  return lText;
}

// Paints the layout it is given and computes no positions of segments or texts itself, which lets
// screen and export share it. Later steps cover earlier ones: background, grid, segments, lines,
// selection frame, then texts and axes.
void TQivBaseChart::Draw(QPainter& pPainter, const TQivChartLayout& pLayout)
{
  QFont lFont = font();
  lFont.setPointSizeF(fFontSize);
  pPainter.setFont(lFont);
  const QPalette& lPalette = palette();
  pPainter.fillRect(pLayout.Bounds, lPalette.color(QPalette::Base));
  if (pLayout.Plot.isEmpty()) {
    DrawTexts(pPainter, pLayout);
    return;
  }
  const QColor lFrom = ChartColor(fBackgroundFrom);
  const QColor lTo = ChartColor(fBackgroundTo);
  // A gradient needs two valid colours that differ. Otherwise the first colour fills the plot
  // alone, and if that one is invalid the base colour stays.
  if (lFrom.isValid() && lTo.isValid() && lFrom != lTo) {
    QLinearGradient lGradient(pLayout.Plot.topLeft(), pLayout.Plot.bottomLeft());
    lGradient.setColorAt(0, lFrom);
    lGradient.setColorAt(1, lTo);
    pPainter.fillRect(pLayout.Plot, lGradient);
  } else if (lFrom.isValid())
    pPainter.fillRect(pLayout.Plot, lFrom);
  pPainter.save();
  // One pixel wider than the plot, so that outlines running along its edge are not cut in half.
  pPainter.setClipRect(pLayout.Plot.adjusted(-1, -1, 1, 1));
  // The grid and the axes.
  const QColor lGridColor = lPalette.color(QPalette::Mid);
  pPainter.setPen(QPen(lGridColor, 0, Qt::DotLine));
  if (Option(qcoHorizontalGrid))
    for (const TQivChartTick& lTick : pLayout.YTicks)
      pPainter.drawLine(QPointF(pLayout.Plot.left(), lTick.At), QPointF(pLayout.Plot.right(), lTick.At));
  if (Option(qcoVerticalGrid))
    for (const TQivChartTick& lTick : pLayout.XTicks)
      pPainter.drawLine(QPointF(lTick.At, pLayout.Plot.top()), QPointF(lTick.At, pLayout.Plot.bottom()));
  // The segments, their frames in the palette's text colour, the selected one's wider.
  const QColor lFrameColor = lPalette.color(QPalette::Base);
  for (qsizetype i = 0; i < pLayout.Shapes.size(); ++i) {
    const TQivChartShape& lShape = pLayout.Shapes[i];
    pPainter.setPen(QPen(lFrameColor, 1));
    pPainter.setBrush(lShape.Color);
    pPainter.drawPath(lShape.Path);
  }
  for (qsizetype i = 0; i < pLayout.Lines.size(); ++i) {
    pPainter.setPen(QPen(pLayout.LineColors.value(i, lPalette.color(QPalette::Text)), 2));
    pPainter.setBrush(Qt::NoBrush);
    pPainter.drawPolyline(pLayout.Lines[i]);
  }
  // The selected frame is drawn in a second pass, because a neighbour painted later would cover
  // part of it.
  for (const TQivChartShape& lShape : pLayout.Shapes)
    if (fSelectedSegment && lShape.Segment == *fSelectedSegment) {
      pPainter.setPen(QPen(lPalette.color(QPalette::Highlight), 2));
      pPainter.setBrush(Qt::NoBrush);
      pPainter.drawPath(lShape.Path);
      break;
    }
  // Lifts the clipping; the title, the axis texts and the legend lie outside the plot and would
  // not appear otherwise.
  pPainter.restore();
  DrawTexts(pPainter, pLayout);
  // A layout without ticks, such as one for a kind without axes, gets no axis lines.
  if (!pLayout.YTicks.isEmpty() || !pLayout.XTicks.isEmpty()) {
    pPainter.setPen(QPen(lPalette.color(QPalette::WindowText), 1));
    pPainter.drawLine(pLayout.Plot.bottomLeft(), pLayout.Plot.bottomRight());
    pPainter.drawLine(pLayout.Plot.bottomLeft(), pLayout.Plot.topLeft());
  }
  if (!pLayout.Message.isEmpty())
    pPainter.drawText(pLayout.Plot, Qt::AlignCenter | Qt::TextWordWrap, pLayout.Message);
  if (!pLayout.LegendArea.isEmpty())
    DrawLegend(pPainter, pLayout);
}

void TQivBaseChart::DrawTexts(QPainter& pPainter, const TQivChartLayout& pLayout)
{
  const QPalette& lPalette = palette();
  const QFont lFont = pPainter.font();
  QFont lTitleFont = lFont;
  lTitleFont.setBold(true);
  // Labels get a mostly opaque backing in the base colour so that they stay readable over segments
  // of any colour.
  QColor lLabelBack = lPalette.color(QPalette::Base);
  lLabelBack.setAlpha(200);
  pPainter.setPen(lPalette.color(QPalette::Text));
  for (const TQivChartText& lText : pLayout.Texts) {
    pPainter.setFont(lText.Kind == TQivChartText::Title ? lTitleFont : lFont);
    if (lText.Kind == TQivChartText::Label)
      pPainter.fillRect(lText.Rect, lLabelBack);
    pPainter.drawText(lText.Rect, lText.Flags, lText.Text);
  }
  // The bold title font must not remain set: Draw goes on with the message, and DrawLegend
  // measures its rows with the painter's font.
  pPainter.setFont(lFont);
}

void TQivBaseChart::DrawLegend(QPainter& pPainter, const TQivChartLayout& pLayout)
{
  const QFontMetricsF lMetrics(pPainter.font());
  const double lLine = lMetrics.height() + 2;
  const double lBox = lMetrics.height() * 0.7;
  double lY = pLayout.LegendArea.top();
  auto lEntry = [&](const QColor& pColor, const QString& pText) {
    // Rows have equal height, so once one does not fit, no later one does. With rows of 18 in an
    // area 100 high, five are drawn (90) and the sixth would need 108.
    if (lY + lLine > pLayout.LegendArea.bottom())
      return;
    const QRectF lSquare(pLayout.LegendArea.left(), lY + (lLine - lBox) / 2, lBox, lBox);
    pPainter.setPen(QPen(palette().color(QPalette::WindowText), 0));
    pPainter.setBrush(pColor);
    pPainter.drawRect(lSquare);
    pPainter.setPen(palette().color(QPalette::Text));
    const QRectF lText(lSquare.right() + 4, lY, pLayout.LegendArea.right() - lSquare.right() - 4, lLine);
    pPainter.drawText(lText, Qt::AlignLeft | Qt::AlignVCenter,
                      lMetrics.elidedText(pText, Qt::ElideRight, lText.width()));
    lY += lLine;
  };
  if (LegendOfSeries()) {
    // LineColors is read with the index of the series, so a kind with a series legend must fill it
    // in the order of fSeries.
    for (qsizetype i = 0; i < fSeries.size(); ++i)
      lEntry(pLayout.LineColors.value(i), fSeries[i]->GetSeriesTitle());
  } else {
    for (const TQivChartShape& lShape : pLayout.Shapes)
      lEntry(lShape.Color, lShape.Legend);
  }
}

void TQivBaseChart::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  lPainter.setRenderHint(QPainter::Antialiasing);
  Draw(lPainter, CurrentLayout());
  // The focus frame is drawn here and not in Draw, so that it does not appear in exported
  // pictures.
  if (hasFocus()) {
    QStyleOptionFocusRect lFocus;
    lFocus.initFrom(this);
    lFocus.rect = rect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &lFocus, &lPainter, this);
  }
}

void TQivBaseChart::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  InvalidateLayout();
  // The button is centred by the widget's width, so it has to be placed again.
  if (fOptionsHintButton)
    SyncOptionsHint();
}

void TQivBaseChart::ClickAt(QMouseEvent* pEvent, bool pDoubleClick)
{
  // Comes before the selection, because SelectShape tells screen readers only while the chart has
  // the focus.
  setFocus(Qt::MouseFocusReason);
  TQivMouseEvent lEvent;
  lEvent.X = pEvent->position().toPoint().x();
  lEvent.Y = pEvent->position().toPoint().y();
  const std::optional<int32_t> lSegment = SegmentAt(pEvent->position().toPoint());
  // Segment is 0 both for a hit on segment 0 and for no hit, so handlers must look at NoSegment
  // first.
  lEvent.NoSegment = !lSegment;
  lEvent.Segment = lSegment.value_or(0);
  lEvent.DoubleClick = pDoubleClick;
  lEvent.Button = pEvent->button() == Qt::RightButton ? 1 : pEvent->button() == Qt::MiddleButton ? 2 : 0;
  if (lSegment) {
    const TQivChartLayout& lLayout = CurrentLayout();
    // SegmentAt gives a segment number, but SelectShape wants an index, so the search from the top
    // down is made again. The loop must end after SelectShape, as that call invalidates the layout
    // being read.
    for (qsizetype i = lLayout.Shapes.size() - 1; i >= 0; --i)
      if (lLayout.Shapes[i].Path.contains(pEvent->position())) {
        SelectShape(static_cast<int32_t>(i));
        break;
      }
  }
  // Sent after the selection, so a handler already sees the clicked segment as the selected one.
  Q_EMIT Click(lEvent);
}

void TQivBaseChart::mousePressEvent(QMouseEvent* pEvent)
{
  ClickAt(pEvent, false);
}

void TQivBaseChart::mouseDoubleClickEvent(QMouseEvent* pEvent)
{
  // Qt sends an ordinary press before this event, so a double click emits Click twice, first with
  // DoubleClick false and then with true.
  ClickAt(pEvent, true);
}

void TQivBaseChart::mouseMoveEvent(QMouseEvent* pEvent)
{
  const TQivChartLayout& lLayout = CurrentLayout();
  for (qsizetype i = lLayout.Shapes.size() - 1; i >= 0; --i) {
    const TQivChartShape& lShape = lLayout.Shapes[i];
    if (!lLayout.Plot.contains(pEvent->position()) || !lShape.Path.contains(pEvent->position()))
      continue;
    TQivHintEvent lHint;
    lHint.Segment = lShape.Segment;
    lHint.Value = lShape.Value;
    lHint.Percent = lShape.Percent;
    lHint.HintText = lShape.Legend + QLatin1String(": ") + FormatValue(lShape.Value);
    // The event is passed by reference and read again below: a handler can change HintText or set
    // Clear. That works only with handlers called directly, not with queued ones.
    Q_EMIT Hint(lHint);
    if (lHint.Clear)
      QToolTip::hideText();
    else
      QToolTip::showText(pEvent->globalPosition().toPoint(), lHint.HintText, this);
    return;
  }
  QToolTip::hideText();
}

void TQivBaseChart::keyPressEvent(QKeyEvent* pEvent)
{
  TQivKeyEvent lKey;
  lKey.KeyCode = pEvent->key();
  lKey.Modifiers = static_cast<uint32_t>(pEvent->modifiers().toInt());
  const qsizetype lCount = CurrentLayout().Shapes.size();
  const int32_t lSelected = SelectedShape();
  // The arrows wrap around: with 4 shapes, forward from index 3 gives (3 + 1) % 4 = 0, and back
  // from 0 gives 3. With nothing selected, forward starts at the first and back at the last.
  switch (pEvent->key()) {
  case Qt::Key_Right:
  case Qt::Key_Down:
    if (lCount > 0)
      SelectShape(lSelected < 0 ? 0 : static_cast<int32_t>((lSelected + 1) % lCount));
    break;
  case Qt::Key_Left:
  case Qt::Key_Up:
    if (lCount > 0)
      SelectShape(lSelected <= 0 ? static_cast<int32_t>(lCount - 1) : lSelected - 1);
    break;
  case Qt::Key_Home: SelectShape(0); break;
  // Without shapes this passes -1, which SelectShape takes as no selection.
  case Qt::Key_End: SelectShape(static_cast<int32_t>(lCount - 1)); break;
  case Qt::Key_Plus: SetZoom(fZoom + cChartZoomStep); break;
  case Qt::Key_Minus: SetZoom(fZoom - cChartZoomStep); break;
  default: break;
  }
  // Sent for each key, including those handled above, and after them, so a handler finds the new
  // selection and zoom.
  Q_EMIT Key(lKey);
}

void TQivBaseChart::wheelEvent(QWheelEvent* pEvent)
{
  // The wheel zooms the chart only while the pointer is over it; otherwise it belongs to the
  // parent (a scrolling page).
  if (!rect().contains(pEvent->position().toPoint()) || !(pEvent->modifiers() & Qt::ControlModifier)) {
    pEvent->ignore();
    return;
  }
  // One notch of a common wheel is 120, so a delta of 240 is two steps and takes a zoom of 100 to
  // 120.
  const int lSteps = pEvent->angleDelta().y() / 120;
  if (lSteps != 0)
    SetZoom(fZoom + lSteps * cChartZoomStep);
  pEvent->accept();
}

void TQivBaseChart::contextMenuEvent(QContextMenuEvent* pEvent)
{
  // The presenter may have opened the menu on the press that this event comes from.
  if (fPopupMenu && !fPopupMenu->isVisible())
    fPopupMenu->popup(pEvent->globalPos());
}
