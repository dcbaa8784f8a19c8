/*
 * Keeps a group box's height, header and focus in step with its content. Child and layout events
 * schedule AdjustAutoHeight through ExecuteLater; the box installs itself as an event filter on
 * its child widgets, so their moves and visibility changes reach it too. CaptionRect, measured in
 * HeaderFont, is the shared measure for placing the information button and drawing the header
 * line. Focus arriving on the box is handed on later by PassFocusOn, using the previous widget
 * recorded in fFocusBefore.
 */
#include "gui/foundation/Qiv.UI.GroupBox.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Controls.h"

#include <QApplication>
#include <QChildEvent>
#include <QFocusEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <cmath>

namespace {

constexpr int cInfoButtonSide = 24; // not scaled

} // namespace

TQivGroupBox::TQivGroupBox(QWidget* pParent)
    : TQivGroupBox(QString(), pParent)
{
}

TQivGroupBox::TQivGroupBox(const QString& pTitle, QWidget* pParent)
    : QGroupBox(pTitle, pParent)
{
  UpdateHeaderMargin();
  // Remembers the widget that lost the focus to the box; PassFocusOn needs it to tell Shift+Tab
  // from inside the group from focus arriving from outside.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* pOld, QWidget* pNow) {
    if (pNow == this)
      fFocusBefore = pOld;
  });
}

void TQivGroupBox::SetAutoSize(bool pAutoSize)
{
  fAutoSize = pAutoSize;
  AdjustAutoHeight();
}

void TQivGroupBox::AdjustAutoHeight()
{
  // The progress flag makes a call that arrives while setFixedHeight is running return at once.
  if (!parentWidget() || !fAutoSize || fAutoResizeInProgress)
    return;
  fAutoResizeInProgress = true;
  const int lHeight = TControlHelper::GetRequiredClientHeight(this) + contentsMargins().bottom();
  setFixedHeight(lHeight);
  fAutoResizeInProgress = false;
}

void TQivGroupBox::SetHeaderFontHeight(int pHeight)
{
  fHeaderFontHeight = pHeight;
  UpdateHeaderMargin();
}

QFont TQivGroupBox::HeaderFont() const
{
  QFont lFont = font();
  // The stored height may be negative, so its absolute value is scaled: -16 asks for 16 pixels
  // before scaling. The family still comes from the widget's own font.
  lFont.setPixelSize(ScaleValue(this, std::abs(fHeaderFontHeight)));
  return lFont;
}

void TQivGroupBox::SetUseModernStyle(bool pUse)
{
  fUseModernStyle = pUse;
  UpdateHeaderMargin();
  update();
}

QRect TQivGroupBox::CaptionRect() const
{
  if (title().isEmpty())
    return {};
  const QFontMetrics lMetrics(HeaderFont());
  return {0, 0, lMetrics.horizontalAdvance(title()), lMetrics.height()};
}

void TQivGroupBox::UpdateHeaderMargin()
{
  if (!fUseModernStyle)
    return;
  // The content starts below the header: the caption's height and a little room.
  const int lTop = QFontMetrics(HeaderFont()).height() + ScaleValue(this, 2);
  const QMargins lMargins = contentsMargins();
  setContentsMargins(lMargins.left(), lTop, lMargins.right(), lMargins.bottom());
}

void TQivGroupBox::SetShowInfoButtonMode(TShowButtonMode pMode)
{
  if (pMode == fShowInfoButtonMode)
    return;
  fShowInfoButtonMode = pMode;
  if (pMode == TShowButtonMode::Never) {
    delete fHelpButton;
    fHelpButton = nullptr;
  } else if (!fHelpButton) {
    fHelpButton = new QToolButton(this);
    fHelpButton->setObjectName(QStringLiteral("InfoButton"));
    fHelpButton->setAccessibleName(ResStr("Information"));
    fHelpButton->setAutoRaise(true);
    fHelpButton->setFixedSize(cInfoButtonSide, cInfoButtonSide);
    fHelpButton->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    fHelpButton->hide();
    // Receivers are looked up at each click, so one connected after the button was made still
    // takes over from ShowWidgetHelp.
    connect(fHelpButton, &QToolButton::clicked, this, [this] {
      // A handler of the click replaces the box's help topic.
      if (isSignalConnected(QMetaMethod::fromSignal(&TQivGroupBox::InfoButtonClicked)))
        Q_EMIT InfoButtonClicked();
      else
        ShowWidgetHelp(this);
    });
  }
  UpdateInfoButton();
}

void TQivGroupBox::SetShowHelpButton(bool pShow)
{
  SetShowInfoButtonMode(pShow ? TShowButtonMode::OnMouseOver : TShowButtonMode::Never);
}

void TQivGroupBox::UpdateInfoButton()
{
  if (!fHelpButton)
    return;
  // QRect::right() is the last pixel inside, hence the 1: a caption 80 wide has right() 79, and
  // with a gap of 6 the button starts at 86. Without a caption right() is -1 and the button starts
  // at 6.
  fHelpButton->move(CaptionRect().right() + 1 + ScaleValue(this, 6), 0);
  if (fShowInfoButtonMode == TShowButtonMode::Always)
    fHelpButton->show();
  update();
}

void TQivGroupBox::enterEvent(QEnterEvent* pEvent)
{
  QGroupBox::enterEvent(pEvent);
  if (fShowInfoButtonMode != TShowButtonMode::OnMouseOver || !fHelpButton)
    return;
  bool lCanShow = true;
  if (OnCanShowHelpButton)
    OnCanShowHelpButton(lCanShow);
  if (lCanShow) {
    // Placed anew, as a title set since the last placement changes the caption's width.
    fHelpButton->move(CaptionRect().right() + 1 + ScaleValue(this, 6), 0);
    fHelpButton->show();
    update();
  }
}

void TQivGroupBox::leaveEvent(QEvent* pEvent)
{
  QGroupBox::leaveEvent(pEvent);
  // Moving onto the button itself keeps it.
  if (fShowInfoButtonMode == TShowButtonMode::OnMouseOver && fHelpButton && !TControlHelper::IsMouseInside(this)) {
    fHelpButton->hide();
    update();
  }
}

void TQivGroupBox::SetChildControlsEnabled(bool pEnabled)
{
  for (QWidget* lChild : findChildren<QWidget*>())
    lChild->setEnabled(pEnabled);
}

bool TQivGroupBox::event(QEvent* pEvent)
{
  switch (pEvent->type()) {
  case QEvent::ChildAdded:
    if (auto* lChild = qobject_cast<QWidget*>(static_cast<QChildEvent*>(pEvent)->child()))
      lChild->installEventFilter(this);
    break;
  case QEvent::ChildRemoved:
  case QEvent::LayoutRequest:
  case QEvent::Show:
  case QEvent::ParentChange: ExecuteLater(this, [this] { AdjustAutoHeight(); }); break;
  case QEvent::FontChange:
    // HeaderFont is built from the widget's font, so the caption's metrics change with it; the top
    // margin and the button's position both depend on them.
    UpdateHeaderMargin();
    UpdateInfoButton();
    break;
  default: break;
  }
  return QGroupBox::event(pEvent);
}

bool TQivGroupBox::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // A child shown, hidden, moved or resized: the height follows on the next alignment.
  switch (pEvent->type()) {
  case QEvent::Show:
  case QEvent::Hide:
  case QEvent::Move:
  case QEvent::Resize:
    if (pWatched != fHelpButton)
      ExecuteLater(this, [this] { AdjustAutoHeight(); });
    break;
  default: break;
  }
  return QGroupBox::eventFilter(pWatched, pEvent);
}

void TQivGroupBox::focusInEvent(QFocusEvent* pEvent)
{
  QGroupBox::focusInEvent(pEvent);
  // Decided once the application has told where the focus came from.
  const Qt::FocusReason lReason = pEvent->reason();
  // The reason is copied because the event object is gone when the deferred call runs.
  ExecuteLater(this, [this, lReason] { PassFocusOn(lReason); });
}

void TQivGroupBox::PassFocusOn(Qt::FocusReason pReason)
{
  // The focus may have moved on before the deferred call ran; its new owner then keeps it.
  if (QApplication::focusWidget() != this)
    return;
  const QList<QWidget*> lChildren = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  if (lChildren.isEmpty())
    return;
  if (pReason == Qt::BacktabFocusReason && fFocusBefore && isAncestorOf(fFocusBefore)) {
    // Shift+Tab from inside leaves the group for the widget before it.
    TControlHelper::SelectNextControl(window(), this, false, true);
    return;
  }
  QWidget* lTopmost = nullptr;
  // Picks the visible direct child with the smallest y. The strict comparison keeps the earlier
  // child on a tie, so of y 30, 10 and 10 the second wins.
  for (QWidget* lChild : lChildren)
    if (lChild != fHelpButton && lChild->isVisibleTo(this) && (!lTopmost || lChild->y() < lTopmost->y()))
      lTopmost = lChild;
  TControlHelper::TrySetFocus(lTopmost);
}

void TQivGroupBox::paintEvent(QPaintEvent* pEvent)
{
  if (!fUseModernStyle) {
    QGroupBox::paintEvent(pEvent);
    return;
  }
  QPainter lPainter(this);
  const QRect lCaption = CaptionRect();
  // Ties go to the even neighbour in the default rounding mode: a caption 25 high gives 12, one 27
  // high gives 14.
  const int lLineY = int(std::nearbyint(double(lCaption.height()) / 2));
  // At scale 1 a caption 80 wide starts the line at 86, and a visible button 24 wide moves that to
  // 86 + 24 + 6 = 116. The line therefore has to be repainted when the button appears or goes.
  int lLineLeft = lCaption.isEmpty() ? 0 : lCaption.right() + 1 + ScaleValue(this, 6);
  if (fHelpButton && fHelpButton->isVisible())
    lLineLeft += fHelpButton->width() + ScaleValue(this, 6);
  lPainter.setPen(palette().color(QPalette::Mid));
  lPainter.drawLine(lLineLeft, lLineY, width() - ScaleValue(this, 6), lLineY);
  if (!lCaption.isEmpty()) {
    lPainter.setFont(HeaderFont());
    lPainter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    lPainter.drawText(lCaption, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine), title());
  }
}
