/*
 * Paints the panels from stored colours that are resolved against the palette at each paint, so a
 * colour setter only stores its value and asks for a repaint. Rounded panels also carry a mask
 * that depends on their size and is renewed at each resize. TTopLevelPanel adds a lifetime: it
 * lies in its owner's window, starts its timer at the first paint and ends in Remove, be it by the
 * timer, a press elsewhere or the mouse leaving, depending on the open mode. TControlHighlighter
 * builds on it and follows its control by an event filter, masked down to a ring.
 */
#include "gui/foundation/Qiv.UI.Panel.h"

#include "core/base/Qiv.GraphicsUtils.ColorHelper.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

// The corner radius of rounded panels (the frame's corner ellipses are 4 + 1 wide).
constexpr int cPanelCornerRadius = 4;
// The corner ellipse is 5 wide, which makes the radius 2.5.
constexpr qreal cFrameCornerRadius = (cPanelCornerRadius + 1) / 2.0;
// How far a highlighter's ring lies outside its control, and how wide it is.
constexpr int cHighlightOutset = 4;
// With an outset of 4 and a ring of 2, a gap of 2 pixels remains between ring and control.
constexpr int cHighlightRing = 2;

} // namespace

// --- TQivRoundablePanel ----------------------------------------------------------------

TQivRoundablePanel::TQivRoundablePanel(QWidget* pParent)
    : QWidget(pParent)
{
  // Children never cover the frame.
  setContentsMargins(1, 1, 1, 1);
  // pNow is null when no widget of the program has the focus, which clears the state. SetFocused
  // is virtual, so a descendant can adjust what the follower reports.
  fFocusFollower = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* pNow) {
    SetFocused(pNow && (pNow == this || isAncestorOf(pNow)));
  });
}

TQivRoundablePanel::~TQivRoundablePanel()
{
  // Not left to QObject's destructor: QWidget's destructor can clear the focus and so emit
  // focusChanged, and the lambda would then run on a panel whose own part is already gone.
  disconnect(fFocusFollower);
}

void TQivRoundablePanel::SetStyle(TPanelStyle pStyle)
{
  fStyle = pStyle;
  // The mask is otherwise renewed only at a resize, so a changed style would keep the old shape
  // until then.
  UpdateRoundedRegion();
  update();
}

void TQivRoundablePanel::SetBorderColor(TColor pColor)
{
  fBorderColor = pColor;
  update();
}

void TQivRoundablePanel::SetBorderStyle(TBorderStyle pStyle)
{
  fBorderStyle = pStyle;
  update();
}

void TQivRoundablePanel::SetBorderWidth(int pWidth)
{
  fBorderWidth = pWidth;
  update();
}

void TQivRoundablePanel::SetColor(TColor pColor)
{
  fColor = pColor;
  update();
}

void TQivRoundablePanel::SetDrawFocusedState(bool pDraw)
{
  fDrawFocusedState = pDraw;
  update();
}

void TQivRoundablePanel::SetFocused(bool pFocused)
{
  // Each panel hears every focus change of the program; leaving early spares the repaint when
  // nothing changed for this one. The state is kept even while fDrawFocusedState is off, so
  // switching that on later shows the right frame.
  if (fFocused == pFocused)
    return;
  fFocused = pFocused;
  update();
}

QColor TQivRoundablePanel::FrameColor() const
{
  // The focus colour wins over both the border colour and the disabled one.
  if (fDrawFocusedState && fFocused)
    return palette().color(QPalette::Highlight);
  return ResolvedColor(isEnabled() ? fBorderColor : clInactiveBorder, palette());
}

void TQivRoundablePanel::UpdateRoundedRegion()
{
  if (fStyle == TPanelStyle::Rounded)
    TControlHelper::SetRoundedCorners(this, cPanelCornerRadius);
  else
    clearMask();
}

void TQivRoundablePanel::PaintBackground(QPainter& pPainter) const
{
  pPainter.fillRect(rect(), ResolvedColor(fColor, palette()));
}

void TQivRoundablePanel::PaintFrame(QPainter& pPainter) const
{
  if (fBorderStyle != bsSingle)
    return;
  // A border width of 0 still draws a line of 1 while the style is bsSingle; only another style
  // removes the frame.
  const int lPen = std::max(fBorderWidth, 1);
  pPainter.save();
  pPainter.setPen(QPen(FrameColor(), lPen));
  pPainter.setBrush(Qt::NoBrush);
  // A pen is centred on its path, so the path moves in by half the pen: 1.5 for a width of 3.
  // Otherwise the outer half of the line would be cut off at the widget's edge.
  const QRectF lFrame = QRectF(rect()).adjusted(lPen / 2.0, lPen / 2.0, -lPen / 2.0, -lPen / 2.0);
  if (fStyle == TPanelStyle::Rounded) {
    pPainter.setRenderHint(QPainter::Antialiasing, true);
    pPainter.drawRoundedRect(lFrame, cFrameCornerRadius, cFrameCornerRadius);
  } else {
    pPainter.drawRect(lFrame);
  }
  pPainter.restore();
}

void TQivRoundablePanel::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  PaintBackground(lPainter);
  PaintFrame(lPainter);
}

void TQivRoundablePanel::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  UpdateRoundedRegion();
}

void TQivRoundablePanel::changeEvent(QEvent* pEvent)
{
  // The frame's colour depends on the enabled state, so a change needs a repaint.
  if (pEvent->type() == QEvent::EnabledChange)
    update();
  QWidget::changeEvent(pEvent);
}

// --- TRoundStackPanel ------------------------------------------------------------------

TRoundStackPanel::TRoundStackPanel(Qt::Orientation pOrientation, QWidget* pParent)
    : QWidget(pParent)
    , fStack(new QBoxLayout(pOrientation == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, this))
{
  setContentsMargins(1, 1, 1, 1);
}

void TRoundStackPanel::SetBorderColor(TColor pColor)
{
  fBorderColor = pColor;
  update();
}

void TRoundStackPanel::SetBorderStyle(TBorderStyle pStyle)
{
  fBorderStyle = pStyle;
  update();
}

void TRoundStackPanel::SetColor(TColor pColor)
{
  fColor = pColor;
  update();
}

void TRoundStackPanel::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  const QColor lColor = ResolvedColor(fColor, palette());
  // Without a border the outline takes the fill colour, so the shape keeps its full size.
  const QColor lPen =
      fBorderStyle == bsNone ? lColor : ResolvedColor(isEnabled() ? fBorderColor : clInactiveBorder, palette());
  lPainter.setRenderHint(QPainter::Antialiasing, true);
  lPainter.setPen(QPen(lPen, 1));
  lPainter.setBrush(lColor);
  lPainter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cFrameCornerRadius, cFrameCornerRadius);
}

void TRoundStackPanel::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  TControlHelper::SetRoundedCorners(this, cPanelCornerRadius);
}

// --- TQivPanel -------------------------------------------------------------------------

TQivPanel::TQivPanel(QWidget* pParent)
    : QWidget(pParent)
{
}

void TQivPanel::SetCaption(const QString& pCaption)
{
  fCaption = pCaption;
  // The caption is only painted, so a screen reader learns of it through the accessible name.
  setAccessibleName(pCaption);
  update();
}

void TQivPanel::SetColor(TColor pColor)
{
  fColor = pColor;
  update();
}

void TQivPanel::SetGradientColor1(TColor pColor)
{
  fGradientColor1 = pColor;
  update();
}

void TQivPanel::SetGradientColor2(TColor pColor)
{
  fGradientColor2 = pColor;
  update();
}

void TQivPanel::SetGradientColor3(TColor pColor)
{
  fGradientColor3 = pColor;
  update();
}

void TQivPanel::SetDirection(TGradientDirection pDirection)
{
  fDirection = pDirection;
  update();
}

void TQivPanel::SetGradientActive(bool pActive)
{
  fGradientActive = pActive;
  update();
}

void TQivPanel::SetBorderStyle(TBorderStyle pStyle)
{
  fBorderStyle = pStyle;
  update();
}

void TQivPanel::SetBorderWidth(int pWidth)
{
  fBorderWidth = pWidth;
  // The margins keep the layout, the gradient and the caption inside the border, as they all go by
  // the contents rectangle.
  setContentsMargins(pWidth, pWidth, pWidth, pWidth);
  update();
}

void TQivPanel::showEvent(QShowEvent* pEvent)
{
  // Done at the first show only. Repeated, the header font would grow each time: 10 points become
  // 12, then 14. Colours or fTextAsHeader changed after that no longer affect this choice.
  if (!fLookApplied) {
    fLookApplied = true;
    const TColor lColor = FromQColor(ResolvedColor(fColor, palette()));
    const TColor lText = FromQColor(palette().color(QPalette::WindowText));
    // Dark text on a dark panel turns white; every other pairing keeps the palette's text colour.
    if (TColorHelper::IsDark(lColor) && TColorHelper::IsDark(lText)) {
      QPalette lPalette = palette();
      lPalette.setColor(QPalette::WindowText, Qt::white);
      setPalette(lPalette);
    }
    if (fTextAsHeader) {
      QFont lFont = font();
      lFont.setBold(true);
      lFont.setPointSize(RoundEven(lFont.pointSizeF() * 1.2));
      setFont(lFont);
    }
  }
  QWidget::showEvent(pEvent);
}

void TQivPanel::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  const QColor lColor = ResolvedColor(fColor, palette());
  lPainter.fillRect(rect(), lColor);
  if (fGradientActive) {
    auto lPlain = [this](TColor pColor) {
      // clNone is handed on unresolved, so it stays distinct from a real colour.
      return pColor == clNone ? clNone : FromQColor(ResolvedColor(pColor, palette()));
    };
    DrawGradientRect(lPainter, fDirection, contentsRect(), lPlain(fGradientColor1), lPlain(fGradientColor2),
                     lPlain(fGradientColor3), nullptr);
  }
  if (fBorderWidth > 0 && fBorderStyle == bsNone) {
    lPainter.setBrush(Qt::NoBrush);
    lPainter.setPen(QPen(ToQColor(TColorHelper::GetReducedColor(FromQColor(lColor), 0.5)), fBorderWidth));
    // drawRect puts its right and bottom lines one pixel beyond the QRect. In a panel of 100 by 30
    // with a border of 1 the rectangle runs from 0,0 to 98,28, and the lines fall on 99 and 29,
    // the last pixels.
    lPainter.drawRect(QRect(QPoint(fBorderWidth - 1, fBorderWidth - 1), contentsRect().bottomRight()));
  }
  if (!fCaption.isEmpty()) {
    lPainter.setPen(palette().color(QPalette::WindowText));
    lPainter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine, fCaption);
  }
}

// --- Composited panels -----------------------------------------------------------------

TCompositedPanel::TCompositedPanel(QWidget* pParent)
    : QWidget(pParent)
{
  setAutoFillBackground(true);
}

TCompositedScrollBox::TCompositedScrollBox(QWidget* pParent)
    : QScrollArea(pParent)
{
}

// --- TTopLevelPanel --------------------------------------------------------------------

TTopLevelPanel::TTopLevelPanel(QWidget* pOwner)
    : TQivRoundablePanel(pOwner ? pOwner->window() : nullptr)
    , fOwner(pOwner)
{
  SetStyle(TPanelStyle::Normal);
  setAttribute(Qt::WA_Hover);
  // The panel goes with its owner.
  if (pOwner && pOwner != parentWidget())
    connect(pOwner, &QObject::destroyed, this, [this] { delete this; });
  // The filter sits on the application because the presses that close a Popup panel go to other
  // widgets.
  qApp->installEventFilter(this);
}

TTopLevelPanel::~TTopLevelPanel() = default;

void TTopLevelPanel::SetOpenMode(ToplevelPanelOpenMode pMode)
{
  fOpenMode = pMode;
  // Replaces a duration set earlier, so a hint that needs another time must get it after this
  // call.
  if (pMode == ToplevelPanelOpenMode::Hint)
    fDuration = 500;
}

bool TTopLevelPanel::MouseInside() const
{
  return rect().contains(mapFromGlobal(QCursor::pos()));
}

void TTopLevelPanel::Remove()
{
  if (fRemoved)
    return;
  // Set before hide, since several triggers can ask for removal, even while the panel is being
  // hidden. Deletion is deferred because the calls come from the panel's own event handlers and
  // timer.
  fRemoved = true;
  if (QWidget* lParent = parentWidget())
    lParent->update(geometry());
  hide();
  deleteLater();
}

void TTopLevelPanel::StartTimer()
{
  // Every paint calls this; the flag lets only the first one start the timer, so the time counts
  // from when the panel is really seen. A duration of 0 or less never ends the panel by time.
  if (fDuration <= 0 || fTimerStarted)
    return;
  fTimerStarted = true;
  QTimer::singleShot(fDuration, this, &TTopLevelPanel::TimerElapsed);
}

void TTopLevelPanel::TimerElapsed()
{
  // A hint under the mouse is asked again after another full duration and goes at the first check
  // that finds the mouse outside.
  if (fOpenMode == ToplevelPanelOpenMode::Hint && MouseInside())
    QTimer::singleShot(fDuration, this, &TTopLevelPanel::TimerElapsed);
  else
    Remove();
}

void TTopLevelPanel::paintEvent(QPaintEvent* pEvent)
{
  TQivRoundablePanel::paintEvent(pEvent);
  StartTimer();
}

void TTopLevelPanel::leaveEvent(QEvent* pEvent)
{
  TQivRoundablePanel::leaveEvent(pEvent);
  // The cursor's position is tested as well, so a leave event that comes while the mouse is still
  // over the panel does not remove it.
  if (fOpenMode == ToplevelPanelOpenMode::Hint && !MouseInside())
    Remove();
}

bool TTopLevelPanel::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // The receiver first (see TFormAssistant::eventFilter).
  if (fOpenMode == ToplevelPanelOpenMode::Popup && pWatched->isWidgetType() &&
      pEvent->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(pEvent)->button() == Qt::LeftButton) {
    // Global coordinates are needed, as the event's local ones belong to whichever widget was
    // pressed. The press is not consumed here and still does its work there.
    const QPointF lAt = static_cast<QMouseEvent*>(pEvent)->globalPosition();
    if (!rect().contains(mapFromGlobal(lAt.toPoint())))
      Remove();
  }
  return TQivRoundablePanel::eventFilter(pWatched, pEvent);
}

// --- TControlHighlighter ---------------------------------------------------------------

TControlHighlighter::TControlHighlighter(QWidget* pControl)
    : TTopLevelPanel(pControl)
{
  SetBorderStyle(bsNone);
  // The panel covers its control, so without this it would take the control's clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(ResStr("Highlight"));
  // pControl must not be null here, unlike the owner of a plain TTopLevelPanel.
  pControl->installEventFilter(this);
}

TControlHighlighter* TControlHighlighter::HighlightControl(QWidget* pControl, int pDuration)
{
  auto* lHighlighter = new TControlHighlighter(pControl);
  lHighlighter->SetDuration(pDuration);
  lHighlighter->Place();
  lHighlighter->show();
  return lHighlighter;
}

void TControlHighlighter::UnhighlightControl(QWidget* pControl)
{
  if (!pControl)
    return;
  // Highlighters are children of the window, not of the control, so the search starts there and
  // the owner picks the right ones. Remove only schedules the deletion, which keeps the list's
  // pointers valid during the loop.
  const QList<TControlHighlighter*> lAll = pControl->window()->findChildren<TControlHighlighter*>();
  for (qsizetype i = lAll.size() - 1; i >= 0; --i)
    if (lAll[i]->Owner() == pControl)
      lAll[i]->Remove();
}

void TControlHighlighter::ClearAllHighlights(QWidget* pParentForm)
{
  for (TControlHighlighter* lHighlighter : pParentForm->findChildren<TControlHighlighter*>())
    lHighlighter->Remove();
}

void TControlHighlighter::Place()
{
  QWidget* lOwner = Owner();
  if (!lOwner || !parentWidget())
    return;
  // A control of 80 by 20 at 100,50 in the window gives a highlighter of 88 by 28 at 96,46.
  const QPoint lTopLeft = lOwner->mapTo(parentWidget(), QPoint(0, 0));
  setGeometry(QRect(lTopLeft, lOwner->size())
                  .adjusted(-cHighlightOutset, -cHighlightOutset, cHighlightOutset, cHighlightOutset));
  if (OpenMode() != ToplevelPanelOpenMode::Duration || Duration() > 0)
    raise();
}

void TControlHighlighter::resizeEvent(QResizeEvent* pEvent)
{
  TTopLevelPanel::resizeEvent(pEvent);
  // The inner rectangle lies within the outer one, so xor leaves just the ring: 88 by 28 loses a
  // hole of 84 by 24, through which the control shows.
  setMask(QRegion(rect()).xored(
      QRegion(rect().adjusted(cHighlightRing, cHighlightRing, -cHighlightRing, -cHighlightRing))));
}

bool TControlHighlighter::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == Owner() && (pEvent->type() == QEvent::Move || pEvent->type() == QEvent::Resize))
    Place();
  return TTopLevelPanel::eventFilter(pWatched, pEvent);
}

void TControlHighlighter::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  // The ring is red on every look: it points at a control, it is no part of the window.
  lPainter.setPen(QPen(QColor(Qt::red), cHighlightRing));
  lPainter.setBrush(Qt::NoBrush);
  // Half the pen's width of 2, so the line fills the masked ring exactly.
  lPainter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  // The base paintEvent, which starts the timer for other panels, is not called here; without this
  // line the highlight would never time out.
  StartTimer();
}
