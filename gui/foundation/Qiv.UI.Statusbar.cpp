/*
 * Lays out, paints and serves a row of text panels and describes them to assistive programs. A
 * change to a panel goes through Changed to UpdatePanels, which computes the widths, then the
 * rectangles in fRects, then the places of the controls, and repaints. Painting, hit tests, hints
 * and the accessible classes all work from those rectangles. No more than cMaxPanels panels are
 * laid out; a later one stays in the list without a rectangle. The mouse handlers remember the
 * panel under the mouse and the pressed one, and a click handler runs when both are the same on
 * release.
 */
#include "gui/foundation/Qiv.UI.Statusbar.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QToolTip>
#include <cmath>
#include <mutex>

// The bar is the QObject parent and so deletes the panel. The constructor does not enter it in the
// bar's list; AddPanel does.
TQivStatusPanel::TQivStatusPanel(TQivStatusBar* pBar)
    : QObject(pBar)
    , fBar(pBar)
{
}

int TQivStatusPanel::Index() const
{
  // Gives -1 while the panel is not in the bar's list. The cast is needed only because the list
  // holds non-const pointers.
  return int(fBar->fPanels.indexOf(const_cast<TQivStatusPanel*>(this)));
}

void TQivStatusPanel::Changed()
{
  fBar->UpdatePanels();
}

namespace {

// One panel of the bar: a label that reads the panel's text, its hint as the description.
class TStatusPanelAccessible : public QAccessibleInterface
{
public:
  explicit TStatusPanelAccessible(TQivStatusPanel* pPanel)
      : fPanel(pPanel)
  {
  }

  // Once the panel or its bar is gone, the text and rectangle come back empty and the state says
  // invalid.
  bool isValid() const override { return fPanel && Bar(); }
  QObject* object() const override { return fPanel; }
  QWindow* window() const override { return Bar() ? Bar()->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(Bar()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text pText) const override
  {
    if (!isValid())
      return QString();
    switch (pText) {
    // Trimmed because ChangeText puts a blank before the first panel's text, which is not part of
    // the name.
    case QAccessible::Name: return fPanel->Text().trimmed();
    case QAccessible::Description: return fPanel->Hint();
    default: return QString();
    }
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override
  {
    if (!isValid())
      return QRect();
    // Panel rectangles are in the bar's coordinates, while accessibility expects screen
    // coordinates, so the corner is mapped and the size kept.
    const QRect lLocal = Bar()->PanelRect(fPanel->Index());
    return QRect(Bar()->mapToGlobal(lLocal.topLeft()), lLocal.size());
  }
  QAccessible::Role role() const override { return QAccessible::StaticText; }
  QAccessible::State state() const override
  {
    QAccessible::State lState;
    if (!isValid()) {
      lState.invalid = true;
      return lState;
    }
    lState.readOnly = true;
    lState.invisible = !Bar()->isVisible();
    // A panel beyond cMaxPanels, or one squeezed to no width, has an empty rectangle and counts as
    // off screen.
    lState.offscreen = Bar()->PanelRect(fPanel->Index()).isEmpty();
    return lState;
  }

private:
  // Taken from the parent at each call. When the bar is being destroyed and its children go, it is
  // no longer a TQivStatusBar, the cast gives null and the panel reads as invalid.
  TQivStatusBar* Bar() const { return fPanel ? qobject_cast<TQivStatusBar*>(fPanel->parent()) : nullptr; }

  QPointer<TQivStatusPanel> fPanel;
};

// The bar: its panels first, then the widgets placed on it.
class TStatusBarAccessible : public QAccessibleWidget
{
public:
  explicit TStatusBarAccessible(TQivStatusBar* pBar)
      : QAccessibleWidget(pBar, QAccessible::StatusBar)
  {
  }

  TQivStatusBar* Bar() const { return static_cast<TQivStatusBar*>(widget()); }
  // Capped like the layout, so that each panel child has a rectangle.
  int PanelCount() const { return int(std::min<qsizetype>(Bar()->Panels().size(), TQivStatusBar::cMaxPanels)); }

  int childCount() const override { return PanelCount() + QAccessibleWidget::childCount(); }
  QAccessibleInterface* child(int pIndex) const override
  {
    if (pIndex < 0)
      return nullptr;
    if (pIndex < PanelCount())
      return QAccessible::queryAccessibleInterface(Bar()->Panel(pIndex));
    // Widget children are numbered after the panels: with 3 panels, child 3 is the first widget.
    // indexOfChild makes the same shift the other way.
    return QAccessibleWidget::child(pIndex - PanelCount());
  }
  int indexOfChild(const QAccessibleInterface* pChild) const override
  {
    // A panel of another bar, or one beyond the limit, is no child here and gives -1.
    if (auto* lPanel = pChild ? qobject_cast<TQivStatusPanel*>(pChild->object()) : nullptr)
      return lPanel->parent() == Bar() && lPanel->Index() < PanelCount() ? lPanel->Index() : -1;
    const int lIndex = QAccessibleWidget::indexOfChild(pChild);
    return lIndex < 0 ? -1 : PanelCount() + lIndex;
  }
  QAccessibleInterface* childAt(int pX, int pY) const override
  {
    // The placed widgets lie over their panels: they are asked first.
    for (int i = 0; i < QAccessibleWidget::childCount(); ++i)
      if (QAccessibleInterface* lWidget = QAccessibleWidget::child(i);
          lWidget && !lWidget->state().invisible && lWidget->rect().contains(pX, pY))
        return lWidget;
    // The point arrives in screen coordinates, but PanelAt works in the bar's own.
    TQivStatusPanel* lPanel = Bar()->PanelAt(Bar()->mapFromGlobal(QPoint(pX, pY)));
    return lPanel ? QAccessible::queryAccessibleInterface(lPanel) : nullptr;
  }
};

// Serves both the bar and its panels. Panels are plain QObjects, for which Qt has no accessible
// interface of its own.
QAccessibleInterface* StatusBarAccessibleFactory(const QString&, QObject* pObject)
{
  if (auto* lBar = qobject_cast<TQivStatusBar*>(pObject))
    return new TStatusBarAccessible(lBar);
  if (auto* lPanel = qobject_cast<TQivStatusPanel*>(pObject))
    return new TStatusPanelAccessible(lPanel);
  return nullptr;
}

} // namespace

void TQivStatusPanel::SetText(const QString& pText)
{
  // In a link, blanks at the ends would be underlined with the text.
  const QString lText = fLink ? pText.trimmed() : pText;
  const bool lNewText = lText != fText;
  fText = lText;
  Changed();
  // Sent after the new text is stored, so that a reader asking for the name gets it, and only when
  // the text differs and an assistive program is listening.
  if (lNewText && QAccessible::isActive()) {
    QAccessibleEvent lEvent(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&lEvent);
  }
}

void TQivStatusPanel::ChangeText(const QString& pText)
{
  // The blank sets the first panel's text off from the window edge: "Ready" becomes " Ready",
  // while a text that already starts with a blank stays as it is. SetText takes the blank away
  // again if the panel is a link.
  if (Index() == 0 && !pText.isEmpty() && pText.front() != u' ')
    SetText(u' ' + pText);
  else
    SetText(pText);
}

void TQivStatusPanel::SetAlignment(Qt::Alignment pAlignment)
{
  fAlignment = pAlignment;
  Changed();
}

// Text, widths, alignment, indent and control are kept; hint, image, font, progress and click
// handler go.
void TQivStatusPanel::Reset()
{
  fHint.clear();
  fCursor = crDefault;
  fImageIndex = -1;
  fFont.reset();
  fProgressInPercent = -1;
  // With an empty handler the panel becomes no link in spite of the true. This call also refreshes
  // the cursor and the layout, so it comes last.
  SetClickHandler({}, -1, true);
}

void TQivStatusPanel::SetClickHandler(TClickHandler pHandler, int pImageIndex, bool pFormatAsLink)
{
  fOnClick = std::move(pHandler);
  fImageIndex = pImageIndex;
  // Tests the member, since pHandler has been moved from. Without a handler there is no link,
  // whatever the caller asked for.
  fLink = pFormatAsLink && fOnClick;
  if (fLink) {
    // A copy of the bar's font as it is now; a later change of the bar's font does not reach the
    // link.
    QFont lFont = fBar->font();
    lFont.setUnderline(true);
    fFont = lFont;
    fCursor = crHandPoint;
    fText = fText.trimmed();
  } else {
    // This drops a font given by SetFont too, so a panel's own font has to be set after the
    // handler.
    fFont.reset();
    fCursor = crDefault;
  }
  // The mouse may already rest on this panel, and no move would come to change the cursor.
  fBar->UpdateCursor();
  Changed();
}

void TQivStatusPanel::SetHint(const QString& pHint)
{
  if (pHint == fHint)
    return;
  fHint = pHint;
  Changed();
}

void TQivStatusPanel::SetImageIndex(int pIndex)
{
  fImageIndex = pIndex;
  Changed();
}

void TQivStatusPanel::SetParentFont(bool pParentFont)
{
  if (pParentFont)
    fFont.reset();
  else if (!fFont)
    fFont = fBar->font();
  Changed();
}

QFont TQivStatusPanel::Font() const
{
  return fFont ? *fFont : fBar->font();
}

void TQivStatusPanel::SetFont(const QFont& pFont)
{
  fFont = pFont;
  Changed();
}

void TQivStatusPanel::SetProgress(double pFraction)
{
  // A fraction from 0 to 1 in spite of the field's name: 0.5 fills half the panel, a negative
  // value shows no progress and more than 1 is drawn as full.
  fProgressInPercent = pFraction;
  Changed();
}

void TQivStatusPanel::SetWidth(int pWidth)
{
  // In both automatic modes ComputeAutoWidths sets the width, and a value given here would be
  // overwritten.
  if (fAutoSize || fAutoWidth)
    return;
  // std::clamp requires its upper bound not to lie below the lower one, hence the max: with a
  // minimum of 50 and a maximum of 30 the width becomes 50.
  const int lWidth = std::clamp(pWidth, fMinWidth, std::max(fMinWidth, fMaxWidth));
  if (lWidth == fWidth)
    return;
  fWidth = lWidth;
  Changed();
}

void TQivStatusPanel::SetMinWidth(int pWidth)
{
  if (pWidth == fMinWidth)
    return;
  fMinWidth = pWidth;
  if (!fAutoSize && fWidth < pWidth)
    fWidth = pWidth;
  Changed();
}

void TQivStatusPanel::SetMaxWidth(int pWidth)
{
  if (pWidth == fMaxWidth)
    return;
  fMaxWidth = pWidth;
  if (!fAutoSize && fWidth > pWidth)
    fWidth = pWidth;
  Changed();
}

void TQivStatusPanel::SetAutoSize(bool pAutoSize)
{
  if (pAutoSize == fAutoSize)
    return;
  fAutoSize = pAutoSize;
  // The two automatic modes exclude each other: one shares out the free space, the other follows
  // the text. On switching off, the last shared width stays, brought within the limits.
  if (pAutoSize)
    fAutoWidth = false;
  else
    fWidth = std::clamp(fWidth, fMinWidth, std::max(fMinWidth, fMaxWidth));
  Changed();
}

void TQivStatusPanel::SetAutoWidth(bool pAutoWidth)
{
  if (pAutoWidth == fAutoWidth)
    return;
  fAutoWidth = pAutoWidth;
  if (pAutoWidth)
    fAutoSize = false;
  Changed();
}

void TQivStatusPanel::SetIndent(int pIndent)
{
  if (pIndent == fIndent)
    return;
  fIndent = pIndent;
  Changed();
}

void TQivStatusPanel::SetControl(QWidget* pControl)
{
  if (pControl == fControl)
    return;
  fControl = pControl;
  if (!pControl)
    return;
  // A control sits on one panel at a time. If its former panel kept it, both would place it at
  // every layout.
  for (TQivStatusPanel* lOther : fBar->fPanels)
    if (lOther != this && lOther->fControl == pControl)
      lOther->fControl = nullptr;
  pControl->setParent(fBar);
  // Needed because setParent hides a widget. The bar is now its parent and will delete it.
  pControl->show();
  fBar->UpdateControlBounds(this);
}

TQivStatusBar::TQivStatusBar(QWidget* pParent)
    : QWidget(pParent)
{
  static std::once_flag sInstalled;
  // Installed once per process, however many bars are created.
  std::call_once(sInstalled, [] { QAccessible::installFactory(&StatusBarAccessibleFactory); });
  // Hand cursor and hint removal depend on moves without a pressed button.
  setMouseTracking(true);
  setAccessibleName(ResStr("Status bar"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

TQivStatusPanel* TQivStatusBar::AddPanel()
{
  auto* lPanel = new TQivStatusPanel(this);
  fPanels.append(lPanel);
  UpdatePanels();
  return lPanel;
}

void TQivStatusBar::SetImages(const QList<QIcon>& pImages)
{
  fImages = pImages;
  UpdatePanels();
}

QSize TQivStatusBar::sizeHint() const
{
  // The vertical size policy is fixed, so this height is the one a layout gives the bar: one text
  // line plus 8 scaled pixels.
  return {ScaleValue(this, 200), fontMetrics().height() + ScaleValue(this, 8)};
}

int TQivStatusBar::AutoTextWidth(const TQivStatusPanel* pPanel) const
{
  // At scale 1 a text 60 wide with indent 0 gives 60 + 25 = 85, and a valid image adds 26 to make
  // 111; the limits apply last.
  int lWidth =
      QFontMetrics(pPanel->Font()).horizontalAdvance(pPanel->fText) + (pPanel->fIndent + 1) * ScaleValue(this, 25);
  if (pPanel->fImageIndex >= 0 && pPanel->fImageIndex < fImages.size())
    lWidth += ScaleValue(this, 16) + ScaleValue(this, 10);
  return std::clamp(lWidth, pPanel->fMinWidth, std::max(pPanel->fMinWidth, pPanel->fMaxWidth));
}

void TQivStatusBar::ComputeAutoWidths()
{
  const qsizetype lCount = std::min<qsizetype>(fPanels.size(), cMaxPanels);
  // Panels with a width of their own are subtracted first, and the auto-size ones share what
  // remains: 800 less 200 and 100 leaves 250 for each of two.
  int lLeft = width();
  QList<TQivStatusPanel*> lShared;
  for (qsizetype i = 0; i < lCount; ++i) {
    TQivStatusPanel* lPanel = fPanels[i];
    if (lPanel->fAutoSize) {
      lShared.append(lPanel);
      continue;
    }
    if (lPanel->fAutoWidth)
      lPanel->fWidth = AutoTextWidth(lPanel);
    lLeft -= lPanel->fWidth;
  }
  for (TQivStatusPanel* lPanel : lShared)
    lPanel->fWidth = std::max(0, lLeft / int(lShared.size()));
}

void TQivStatusBar::UpdatePanels()
{
  // The order counts: the rectangles are built from these widths, and the controls are placed in
  // the rectangles.
  ComputeAutoWidths();
  fRects.clear();
  const qsizetype lCount = std::min<qsizetype>(fPanels.size(), cMaxPanels);
  int lX = 0;
  for (qsizetype i = 0; i < lCount; ++i) {
    // The last part reaches to the right end.
    const int lRight = i + 1 == lCount ? std::max(lX, width()) : lX + fPanels[i]->fWidth;
    fRects.append(QRect(lX, 0, lRight - lX, height()));
    lX = lRight;
  }
  for (TQivStatusPanel* lPanel : fPanels)
    UpdateControlBounds(lPanel);
  update();
}

QRect TQivStatusBar::PanelRect(int pIndex) const
{
  // An index outside the list, -1 included, gives a null rectangle.
  return fRects.value(pIndex);
}

TQivStatusPanel* TQivStatusBar::PanelAt(const QPoint& pPoint) const
{
  // fRects holds the first panels in list order, so one index serves both lists. A panel of width
  // 0 contains no point and cannot be hit.
  for (qsizetype i = 0; i < fRects.size(); ++i)
    if (fRects[i].contains(pPoint))
      return fPanels[i];
  return nullptr;
}

void TQivStatusBar::UpdateControlBounds(TQivStatusPanel* pPanel)
{
  if (!pPanel->fControl)
    return;
  const QRect lRect = PanelRect(int(fPanels.indexOf(pPanel)));
  // One pixel stays free on each side, so the separator line at the panel's right edge remains
  // visible.
  pPanel->fControl->setGeometry(lRect.adjusted(1, 1, -1, -1));
}

void TQivStatusBar::UpdateCursor()
{
  const TCursorId lCursor = fMousePanel ? fMousePanel->fCursor : crDefault;
  if (lCursor == crHandPoint)
    setCursor(Qt::PointingHandCursor);
  else
    unsetCursor();
}

void TQivStatusBar::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  // Shared widths and the last panel's right end depend on the bar's width, so everything is laid
  // out again.
  UpdatePanels();
}

void TQivStatusBar::mouseMoveEvent(QMouseEvent* pEvent)
{
  TQivStatusPanel* lPanel = PanelAt(pEvent->position().toPoint());
  if (lPanel != fMousePanel) {
    fMousePanel = lPanel;
    QToolTip::hideText(); // the hint of the panel left behind
    UpdateCursor();
  }
  QWidget::mouseMoveEvent(pEvent);
}

void TQivStatusBar::mousePressEvent(QMouseEvent* pEvent)
{
  QWidget::mousePressEvent(pEvent);
  // Looked up here as well, because a press may come without a move before it.
  fMousePanel = PanelAt(pEvent->position().toPoint());
  fPressedPanel = fMousePanel;
  // Pressing another button during a left press clears the flag, and the release then counts as no
  // click.
  fPressed = pEvent->button() == Qt::LeftButton;
}

void TQivStatusBar::mouseReleaseEvent(QMouseEvent* pEvent)
{
  QWidget::mouseReleaseEvent(pEvent);
  if (!fPressed || pEvent->button() != Qt::LeftButton || !rect().contains(pEvent->position().toPoint()))
    return;
  // Cleared before any listener runs, since a handler may open a dialog and process further
  // events.
  fPressed = false;
  Q_EMIT Clicked();
  // Moves during the press keep fMousePanel current, so a release over another panel still emits
  // Clicked but runs no handler.
  if (fPressedPanel && fPressedPanel == fMousePanel && fPressedPanel->fOnClick)
    fPressedPanel->fOnClick(fPressedPanel);
}

bool TQivStatusBar::event(QEvent* pEvent)
{
  if (pEvent->type() == QEvent::ToolTip) {
    auto* lHelp = static_cast<QHelpEvent*>(pEvent);
    const TQivStatusPanel* lPanel = PanelAt(lHelp->pos());
    // A panel without a hint, or a point outside the panels, falls back to the bar's own tool tip.
    const QString lHint = lPanel && !lPanel->fHint.isEmpty() ? lPanel->fHint : toolTip();
    if (lHint.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(lHelp->globalPos(), lHint, this);
    return true;
  }
  return QWidget::event(pEvent);
}

void TQivStatusBar::paintEvent(QPaintEvent*)
{
  QPainter lPainter(this);
  for (qsizetype i = 0; i < fRects.size(); ++i) {
    const QRect lRect = fRects[i];
    // When set, the callback draws the panels in place of the default drawing; the separators are
    // still painted here, over its result.
    if (OnDrawPanel)
      OnDrawPanel(lPainter, fPanels[i], lRect);
    else
      DrawPanelDefault(lPainter, fPanels[i], lRect);
    if (i + 1 < fRects.size()) {
      lPainter.setPen(palette().color(QPalette::Mid));
      lPainter.drawLine(lRect.right(), lRect.top() + 2, lRect.right(), lRect.bottom() - 2);
    }
  }
}

void TQivStatusBar::DrawPanelDefault(QPainter& pPainter, TQivStatusPanel* pPanel, const QRect& pRect) const
{
  const int lMiddle = int(std::nearbyint(pRect.top() + pRect.height() / 2.0));
  QRect lTextRect = pRect;
  QRect lFill;
  if (pPanel->fProgressInPercent >= 0) {
    const double lFraction = std::min(1.0, pPanel->fProgressInPercent);
    // Measured on the width less one, which leaves the separator column free: a panel 101 wide at
    // 0.5 is filled for 50 pixels, at 1 for 100.
    const int lWidth = int(std::nearbyint((pRect.width() - 1) * lFraction));
    lFill = QRect(pRect.left(), pRect.top(), lWidth, pRect.height());
    pPainter.fillRect(lFill, palette().color(QPalette::Highlight));
  }
  if (pPanel->fImageIndex >= 0 && pPanel->fImageIndex < fImages.size()) {
    const int lSide = ScaleValue(this, 16);
    const int lTop = lMiddle - int(std::nearbyint(lSide / 2.0));
    fImages[pPanel->fImageIndex].paint(&pPainter, QRect(pRect.left() + ScaleValue(this, 2), lTop, lSide, lSide));
    lTextRect.setLeft(lTextRect.left() + lSide + ScaleValue(this, 4));
  }
  const QFont lFont = pPanel->Font();
  // Centres one line of the panel's font: with the middle at 12 and a font height of 16 the text
  // starts at 4.
  lTextRect.setTop(lMiddle - int(std::nearbyint(QFontMetrics(lFont).height() / 2.0)));
  lTextRect.adjust(ScaleValue(this, 2), 0, -ScaleValue(this, 2), 0);
  const TControlTextAlignment lAlignment = pPanel->fAlignment & Qt::AlignHCenter ? TControlTextAlignment::Center
                                           : pPanel->fAlignment & Qt::AlignRight ? TControlTextAlignment::Right
                                                                                 : TControlTextAlignment::Left;
  const QFont* lPanelFont = pPanel->fFont ? &*pPanel->fFont : nullptr;
  const QPalette::ColorRole lRole = pPanel->fLink ? QPalette::Link : QPalette::WindowText;
  // Without progress, or with one that rounds to no width, a single pass is enough.
  if (lFill.isEmpty()) {
    DrawControlText(pPainter, this, pPanel->fText, lTextRect, lAlignment, lPanelFont, lRole);
    return;
  }
  // The text beside the progress in the panel's colour, over it in the selection's text
  // colour, which reads on the highlight (the window text does not: 4.1:1 and 4.4:1 in the
  // dark and the light style).
  pPainter.save();
  // Both passes draw the same text in the same rectangle under complementary clips, so a letter
  // cut by the progress edge changes colour there without shifting. Intersecting keeps any clip
  // already set on the painter, and save and restore keep the first clip from limiting the second
  // pass.
  pPainter.setClipRegion(QRegion(pRect).subtracted(QRegion(lFill)), Qt::IntersectClip);
  DrawControlText(pPainter, this, pPanel->fText, lTextRect, lAlignment, lPanelFont, lRole);
  pPainter.restore();
  pPainter.save();
  pPainter.setClipRect(lFill, Qt::IntersectClip);
  DrawControlText(pPainter, this, pPanel->fText, lTextRect, lAlignment, lPanelFont, QPalette::HighlightedText);
  pPainter.restore();
}
