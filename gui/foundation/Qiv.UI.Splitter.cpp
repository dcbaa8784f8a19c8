/*
 * Paints splitter handles in the chosen look and runs a side pane that folds to a narrow strip.
 * The splitter creates its own handle class, whose paint code reads colour, style and grip back
 * from the splitter, so a setter only stores its value and repaints the handles. The pane keeps
 * its open width in fOpenedWidth: dragging the attached splitter and Close write it, Open applies
 * it through the splitter's sizes. Clicks, hover and painting share the rectangle from
 * ToggleStrip, which depends on whether the pane is open.
 */
#include "gui/foundation/Qiv.UI.Splitter.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Controls.h"

#include <QAccessibleWidget>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <mutex>

namespace {

// Ties go to the even number in the default rounding mode: 5 gives 2 and 7 gives 4.
int RoundedHalf(int pValue)
{
  return int(std::nearbyint(pValue / 2.0));
}

} // namespace

namespace {

QAccessibleInterface* SplitterHandleAccessibleFactory(const QString&, QObject* pObject)
{
  // The cast accepts derived classes too, so a TQivSplitterHandle gets the separator role like a
  // plain handle.
  if (auto* lHandle = qobject_cast<QSplitterHandle*>(pObject))
    return new QAccessibleWidget(lHandle, QAccessible::Separator);
  // Null leaves the object to Qt's other factories.
  return nullptr;
}

} // namespace

void InstallSplitterHandleAccessibleFactory()
{
  // Each TQivSplitter constructor comes through here, so the flag limits the installation to one
  // per process.
  static std::once_flag sInstalled;
  std::call_once(sInstalled, [] { QAccessible::installFactory(&SplitterHandleAccessibleFactory); });
}

TQivSplitter::TQivSplitter(Qt::Orientation pOrientation, QWidget* pParent)
    : QSplitter(pOrientation, pParent)
{
  InstallSplitterHandleAccessibleFactory();
  setHandleWidth(ScaleValue(this, 8));
  // A drag stops at a pane's minimum size instead of hiding the pane.
  setChildrenCollapsible(false);
}

void TQivSplitter::SetStyle(TSplitterStyle pStyle)
{
  fStyle = pStyle;
  for (int i = 0; i < count(); ++i)
    handle(i)->update();
}

void TQivSplitter::SetShowGrip(bool pShowGrip)
{
  fShowGrip = pShowGrip;
  for (int i = 0; i < count(); ++i)
    handle(i)->update();
}

void TQivSplitter::SetGradientColor(const QColor& pColor)
{
  fGradientColor = pColor;
  for (int i = 0; i < count(); ++i)
    handle(i)->update();
}

QColor TQivSplitter::Color() const
{
  return palette().color(QPalette::Mid);
}

// QSplitter calls this for each pane it takes in. The handle keeps the splitter as a TQivSplitter
// pointer, since its painting needs the style, colours and grip.
QSplitterHandle* TQivSplitter::createHandle()
{
  return new TQivSplitterHandle(orientation(), this);
}

TQivSplitterHandle::TQivSplitterHandle(Qt::Orientation pOrientation, TQivSplitter* pParent)
    : QSplitterHandle(pOrientation, pParent)
    , fSplitter(pParent)
{
}

QList<QPoint> TQivSplitterHandle::GripDots() const
{
  const int lStep = ScaleValue(this, 4);
  const QPoint lCentre(RoundedHalf(width()), RoundedHalf(height()));
  QList<QPoint> lDots;
  // Offsets run from -4 to +5 steps, so the fifth dot sits on the centre. In an unscaled handle 8
  // wide and 100 high the dots lie at x = 4, from y = 34 to y = 70.
  for (int i = 0; i < 10; ++i)
    lDots << (orientation() == Qt::Horizontal ? QPoint(lCentre.x(), lCentre.y() + (i - 4) * lStep)
                                              : QPoint(lCentre.x() + (i - 4) * lStep, lCentre.y()));
  return lDots;
}

void TQivSplitterHandle::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  const QColor lColor = fSplitter->Color();
  lPainter.setPen(lColor);
  // A handle between panes side by side acts as a left-aligned splitter: its line runs
  // down its right edge.
  const bool lVerticalLine = orientation() == Qt::Horizontal;
  switch (fSplitter->Style()) {
  case TSplitterStyle::SingleLine:
    if (lVerticalLine)
      lPainter.drawLine(RoundedHalf(width()), 0, RoundedHalf(width()), height());
    else
      lPainter.drawLine(0, RoundedHalf(height()), width(), RoundedHalf(height()));
    break;
  case TSplitterStyle::Filled: lPainter.fillRect(rect(), lColor); break;
  case TSplitterStyle::Gradient: {
    // An unset gradient colour is invalid and gives way to the window colour, so the handle blends
    // into its surroundings at that end.
    const QColor lFrom =
        fSplitter->GradientColor().isValid() ? fSplitter->GradientColor() : palette().color(QPalette::Window);
    QLinearGradient lGradient(0, 0, width(), 0);
    lGradient.setColorAt(0, lVerticalLine ? lFrom : lColor.lighter(115));
    lGradient.setColorAt(1, lVerticalLine ? lColor.lighter(115) : lFrom);
    lPainter.fillRect(rect(), lGradient);
    if (lVerticalLine)
      lPainter.drawLine(width() - 1, 0, width() - 1, height());
    else
      lPainter.drawLine(0, 0, width(), 0);
    break;
  }
  case TSplitterStyle::Empty: break;
  }
  if (fSplitter->ShowGrip()) {
    const int d = ScaleValue(this, 1);
    for (const QPoint& lDot : GripDots()) {
      // A dark square and a light one moved by (d, d): a small raised dot.
      lPainter.fillRect(QRect(lDot.x() - d, lDot.y() - d, 2 * d, 2 * d), palette().color(QPalette::Shadow));
      // The order matters: with d = 1 the dark square covers x - 1 and x, the light one x and x +
      // 1, and the later one keeps the shared pixel.
      lPainter.fillRect(QRect(lDot.x(), lDot.y(), 2 * d, 2 * d), palette().color(QPalette::Light));
    }
  }
}

void TQivSplitterHandle::mouseReleaseEvent(QMouseEvent* pEvent)
{
  // The base class goes first because a splitter without opaque resizing moves its panes only on
  // release; listeners of StopSizing then read the final sizes.
  QSplitterHandle::mouseReleaseEvent(pEvent);
  if (pEvent->button() == Qt::LeftButton)
    Q_EMIT fSplitter->StopSizing();
}

TQivSplitView::TQivSplitView(QWidget* pParent)
    : QWidget(pParent)
{
  // Without tracking, moves arrive only while a button is held, and the strip could not react to
  // hovering.
  setMouseTracking(true);
  setAccessibleName(ResStr("Side pane"));
  setContentsMargins(0, 0, 23, 0); // room for the chevron strip (not scaled)
}

void TQivSplitView::SetSplitter(QSplitter* pSplitter)
{
  // The former splitter must stop writing fOpenedWidth. This also keeps a second call with the
  // same splitter from connecting twice.
  if (fSplitter)
    disconnect(fSplitter, nullptr, this, nullptr);
  fSplitter = pSplitter;
  if (!pSplitter)
    return;
  // Only an open pane is measured; the compact width of a closed one must not replace the width to
  // return to.
  connect(pSplitter, &QSplitter::splitterMoved, this, [this] {
    if (fOpened)
      fOpenedWidth = width();
  });
}

void TQivSplitView::EnableSplitterHandle(bool pEnabled)
{
  if (!fSplitter)
    return;
  // Qt numbers a handle like the pane that follows it, hence the + 1 below. A view that is the
  // last pane has no such handle and nothing changes.
  const int lIndex = fSplitter->indexOf(this);
  // The handle after the view moves its right edge.
  if (lIndex >= 0 && lIndex + 1 < fSplitter->count())
    fSplitter->handle(lIndex + 1)->setEnabled(pEnabled);
}

void TQivSplitView::Open()
{
  if (fOpened)
    return;
  fOpened = true;
  // Lifts the fixed width set by Close; under it the splitter could not widen the pane.
  setMinimumWidth(0);
  setMaximumWidth(QWIDGETSIZE_MAX);
  if (fSplitter && fSplitter->indexOf(this) >= 0) {
    QList<int> lSizes = fSplitter->sizes();
    const int lIndex = fSplitter->indexOf(this);
    // The next pane pays for the growth, so the total stays the same: with an opened width of 200,
    // sizes of 22 and 778 grow by 178 and become 200 and 600.
    const int lGrow = fOpenedWidth - lSizes[lIndex];
    lSizes[lIndex] = fOpenedWidth;
    if (lIndex + 1 < lSizes.size())
      lSizes[lIndex + 1] -= lGrow;
    fSplitter->setSizes(lSizes);
  } else
    resize(fOpenedWidth, height());
  setContentsMargins(0, 0, 23, 0);
  Q_EMIT Opened();
  EnableSplitterHandle(true);
  update();
}

void TQivSplitView::Close()
{
  if (!fOpened)
    return;
  // Must be read before setFixedWidth shrinks the view, or Open would come back at the compact
  // width.
  fOpenedWidth = width();
  fOpened = false;
  setFixedWidth(cCompactWidth);
  Q_EMIT Closed();
  // At scale 1 this margin equals cCompactWidth and leaves the pane's contents no width.
  setContentsMargins(ScaleValue(this, 22), 0, 0, 0);
  EnableSplitterHandle(false);
  update();
}

void TQivSplitView::SetCollapsedText(const QString& pText)
{
  fCollapsedText = pText;
  update();
}

int TQivSplitView::CollapsedTextPixelSize() const
{
  // QFontInfo gives a pixel size even for a font set in points, where QFont itself reports -1.
  const int lSize = QFontInfo(font()).pixelSize();
  return fCollapsedText.size() <= 3 ? lSize + ScaleValue(this, 2) : lSize;
}

QRect TQivSplitView::ToggleStrip() const
{
  if (!fOpened)
    return rect();
  // Both corner points are inclusive: at scale 1 a view 200 wide has its strip from 177 to 199,
  // which is 23 pixels, the width of the right margin.
  const int lLeft = width() - ScaleValue(this, 22) - 1;
  return QRect(QPoint(lLeft, 0), QPoint(width() - 1, height() - 1));
}

void TQivSplitView::SetHot(bool pHot)
{
  // Moves come in a stream; only a real change touches the cursor and repaints.
  if (pHot == fMouseOver)
    return;
  fMouseOver = pHot;
  if (pHot)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
  update();
}

void TQivSplitView::mouseMoveEvent(QMouseEvent* pEvent)
{
  SetHot(ToggleStrip().contains(pEvent->position().toPoint()));
  QWidget::mouseMoveEvent(pEvent);
}

void TQivSplitView::leaveEvent(QEvent* pEvent)
{
  SetHot(false);
  QWidget::leaveEvent(pEvent);
}

void TQivSplitView::mousePressEvent(QMouseEvent* pEvent)
{
  if (pEvent->button() == Qt::LeftButton && ToggleStrip().contains(pEvent->position().toPoint())) {
    if (fOpened)
      Close();
    else
      Open();
    // The toggle has moved the strip under a resting mouse. A click at x = 10 opens a closed view,
    // whose strip then lies at the right edge, so the hover ends without waiting for a move.
    SetHot(ToggleStrip().contains(pEvent->position().toPoint()));
    return;
  }
  QWidget::mousePressEvent(pEvent);
}

void TQivSplitView::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  const QRect lStrip = ToggleStrip();
  const QColor lBackground = palette().color(QPalette::Window);
  // A dark background is lightened and a light one darkened, so the hover shows in both kinds of
  // palette.
  if (fMouseOver)
    lPainter.fillRect(lStrip, lBackground.lightness() < 128 ? lBackground.lighter(106) : lBackground.darker(106));
  lPainter.setRenderHint(QPainter::Antialiasing);
  lPainter.setPen(QPen(palette().color(QPalette::Mid), 1));
  const int lMiddle = lStrip.top() + lStrip.height() / 2;
  const int lHalf = RoundedHalf(ScaleValue(this, 10));
  const int lReach = ScaleValue(this, 5);
  if (fOpened) { // pointing left: the view closes
    const int lApex = lStrip.left() + ScaleValue(this, 9);
    lPainter.drawLine(lApex, lMiddle, lApex + lReach, lMiddle - lHalf);
    lPainter.drawLine(lApex, lMiddle, lApex + lReach, lMiddle + lHalf);
  } else { // pointing right: the view opens
    // The apex is shifted by the reach, so both chevrons fill the same columns, 9 to 14 from the
    // strip's left at scale 1.
    const int lApex = lStrip.left() + ScaleValue(this, 9) + lReach;
    lPainter.drawLine(lApex, lMiddle, lApex - lReach, lMiddle - lHalf);
    lPainter.drawLine(lApex, lMiddle, lApex - lReach, lMiddle + lHalf);
    if (!fCollapsedText.isEmpty()) {
      QFont lFont = font();
      lFont.setPixelSize(CollapsedTextPixelSize());
      lFont.setBold(false);
      lPainter.setFont(lFont);
      lPainter.setPen(palette().color(QPalette::Highlight));
      const QPoint lCentre(lStrip.left() + lStrip.width() / 2, lMiddle + ScaleValue(this, 10) + ScaleValue(this, 9));
      const QFontMetrics lMetrics(lFont);
      const int lTextWidth = lMetrics.horizontalAdvance(fCollapsedText);
      // drawText takes the baseline, so half the ascent is added to bring the letters roughly to
      // the centre's height.
      lPainter.drawText(lCentre.x() - lTextWidth / 2, lCentre.y() + lMetrics.ascent() / 2, fCollapsedText);
    }
  }
}
