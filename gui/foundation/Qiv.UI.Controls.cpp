#include "gui/foundation/Qiv.UI.Controls.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.Help.Interfaces.h"
#include "core/composition/Qiv.ServiceLocator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

bool OnMainThread()
{
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Queues pProcedure to the main thread's event loop.
void QueueToMainThread(std::function<void()> pProcedure)
{
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(pProcedure), Qt::QueuedConnection);
}

Qt::CursorShape CursorShapeOf(TCursorId pCursor)
{
  switch (pCursor) {
  case crHourGlass: return Qt::WaitCursor;
  case crAppStart: return Qt::BusyCursor;
  case crHandPoint: return Qt::PointingHandCursor;
  default: return Qt::ArrowCursor;
  }
}

TCursorId CursorIdOf(Qt::CursorShape pShape)
{
  switch (pShape) {
  case Qt::WaitCursor: return crHourGlass;
  case Qt::BusyCursor: return crAppStart;
  case Qt::PointingHandCursor: return crHandPoint;
  default: return crDefault;
  }
}

// The balloon tip of the process (main thread only).
struct TBalloonTipState
{
  QPointer<QWidget> Control;
  QString Text;
  bool Open = false;
  int Opened = 0;
};

TBalloonTipState& BalloonTipState()
{
  static TBalloonTipState sState;
  return sState;
}

} // namespace

int ScaleValueAt(int pPixelsPerInch, int pValue)
{
  // nearbyint rounds in the current mode: to nearest, ties to even.
  return int(std::nearbyint(double(pPixelsPerInch) / 96.0 * double(pValue)));
}

int ScaleValue(const QWidget* pControl, int pValue)
{
  return ScaleValueAt(pControl ? pControl->logicalDpiY() : 96, pValue);
}

void ExecuteLater(QObject* pOwner, std::function<void()> pProcedure)
{
  if (OnMainThread() && pOwner)
    // The owner is the context: destroying it drops the queued call.
    QMetaObject::invokeMethod(pOwner, std::move(pProcedure), Qt::QueuedConnection);
  else
    QueueToMainThread(std::move(pProcedure));
}

TCursorId ScreenCursor()
{
  const QCursor* lCursor = QGuiApplication::overrideCursor();
  return lCursor ? CursorIdOf(lCursor->shape()) : crDefault;
}

void SetScreenCursor(TCursorId pCursor)
{
  if (pCursor == crDefault) {
    while (QGuiApplication::overrideCursor())
      QGuiApplication::restoreOverrideCursor();
  } else if (QGuiApplication::overrideCursor())
    QGuiApplication::changeOverrideCursor(QCursor(CursorShapeOf(pCursor)));
  else
    QGuiApplication::setOverrideCursor(QCursor(CursorShapeOf(pCursor)));
}

Ref<IQivWaitCursor> TQivWaitCursor::CreateAndApply(TCursorId pCursor)
{
  if (pCursor == crHourGlass && !OnMainThread())
    pCursor = crAppStart; // leaves the windows usable while a worker waits
  Ref<TQivWaitCursor> lCursor = Make<TQivWaitCursor>();
  lCursor->SetCursor(pCursor);
  return lCursor;
}

void TQivWaitCursor::SetCursor(TCursorId pCursor)
{
  if (OnMainThread()) {
    SetCursorOnMainThread(pCursor);
    return;
  }
  Ref<TQivWaitCursor> lSelf(this); // lives until the queued call has run
  QueueToMainThread([lSelf, pCursor] { lSelf->SetCursorOnMainThread(pCursor); });
}

void TQivWaitCursor::SetCursorOnMainThread(TCursorId pCursor)
{
  if (ScreenCursor() == pCursor)
    return;
  fSetCursor = pCursor;
  fSavedCursor = ScreenCursor();
  SetScreenCursor(pCursor);
}

void TQivWaitCursor::RestoreCursor()
{
  const TCursorId lSet = fSetCursor;
  const TCursorId lSaved = fSavedCursor;
  auto lRestore = [lSet, lSaved] {
    if (lSet != -1 && ScreenCursor() == lSet)
      SetScreenCursor(lSaved);
  };
  if (OnMainThread())
    lRestore();
  else
    QueueToMainThread(lRestore);
}

void TQivWaitCursor::BeforeDestruction()
{
  RestoreCursor();
}

bool ShowWidgetHelp(const QWidget* pControl)
{
  Ref<IQivHelp> lHelp;
  return pControl && TQivGlobalContainer::IsRegistered<IQivHelp>() && TQivGlobalContainer::TryResolve(lHelp) &&
         lHelp->ShowHelpContext(pControl->property("HelpContext").toInt());
}

void SetCheckedWithoutClick(QAbstractButton* pCheckBox, bool pChecked)
{
  const QSignalBlocker lBlocker(pCheckBox);
  pCheckBox->setChecked(pChecked);
}

void DrawControlText(QPainter& pPainter, const QWidget* pControl, const QString& pText, const QRect& pRect,
                     TControlTextAlignment pAlignment, const QFont* pFont, QPalette::ColorRole pRole)
{
  pPainter.save();
  if (pFont)
    pPainter.setFont(*pFont);
  pPainter.setPen(pControl->palette().color(pControl->isEnabled() ? QPalette::Active : QPalette::Disabled, pRole));
  Qt::Alignment lAlignment = Qt::AlignTop;
  switch (pAlignment) {
  case TControlTextAlignment::Left: lAlignment |= Qt::AlignLeft; break;
  case TControlTextAlignment::Right: lAlignment |= Qt::AlignRight; break;
  case TControlTextAlignment::Center: lAlignment |= Qt::AlignHCenter; break;
  }
  const QString lShown = QFontMetrics(pPainter.font()).elidedText(pText, Qt::ElideRight, pRect.width());
  pPainter.drawText(pRect, int(lAlignment | Qt::TextSingleLine | Qt::TextDontClip), lShown);
  pPainter.restore();
}

void SetRichEditText(QTextEdit* pEdit, const QString& pText)
{
  static const QRegularExpression sBraces(QStringLiteral("[{}]"));
  static const QRegularExpression sControlWords(QStringLiteral("\\\\\\w+."));
  QString lText = pText;
  lText.remove(sBraces);
  lText.remove(sControlWords);
  pEdit->setAcceptRichText(false);
  pEdit->setPlainText(lText);
}

QList<QWidget*> TControlHelper::DirectChildren(const QWidget* pContainer)
{
  return pContainer ? pContainer->findChildren<QWidget*>(Qt::FindDirectChildrenOnly) : QList<QWidget*>();
}

void TControlHelper::TrySetFocus(QWidget* pControl)
{
  if (!pControl)
    return;
  if (auto* lTabs =
          qobject_cast<QTabWidget*>(pControl->parentWidget() ? pControl->parentWidget()->parentWidget() : nullptr);
      lTabs && lTabs->indexOf(pControl) >= 0) {
    const QList<QWidget*> lChildren = DirectChildren(pControl);
    if (!lChildren.isEmpty()) {
      lChildren.first()->setFocus();
      return;
    }
  }
  if (pControl->isVisible() && pControl->isEnabled() && pControl->focusPolicy() != Qt::NoFocus)
    pControl->setFocus();
}

QWidget* TControlHelper::GetLowestVisibleControl(const QWidget* pContainer)
{
  QWidget* lLowest = nullptr;
  for (QWidget* lChild : DirectChildren(pContainer))
    if (lChild->isVisibleTo(pContainer) && !lChild->isWindow() &&
        (!lLowest || lChild->geometry().bottom() > lLowest->geometry().bottom()))
      lLowest = lChild;
  return lLowest;
}

int TControlHelper::GetRequiredClientHeight(const QWidget* pContainer)
{
  const QWidget* lLowest = GetLowestVisibleControl(pContainer);
  return lLowest ? lLowest->y() + lLowest->height() : 1;
}

bool TControlHelper::ContainsControl(const QWidget* pContainer, const QWidget* pControl)
{
  return pContainer && pControl && pContainer != pControl && pContainer->isAncestorOf(pControl);
}

void TControlHelper::SortTabOrderByPosition(QWidget* pContainer)
{
  QList<QWidget*> lOrdered;
  for (QWidget* lChild : DirectChildren(pContainer)) {
    if (lChild->isWindow())
      continue;
    const auto lBefore = std::find_if(lOrdered.begin(), lOrdered.end(), [lChild](const QWidget* pEntry) {
      return pEntry->y() > lChild->y() || (pEntry->y() == lChild->y() && pEntry->x() > lChild->x());
    });
    lOrdered.insert(lBefore, lChild);
    SortTabOrderByPosition(lChild);
  }
  for (qsizetype i = 1; i < lOrdered.size(); ++i)
    QWidget::setTabOrder(lOrdered[i - 1], lOrdered[i]);
}

bool TControlHelper::ContainsScreenPoint(const QWidget* pControl, const QPoint& pScreenPoint)
{
  return QRect(pControl->mapToGlobal(QPoint(0, 0)), pControl->size()).contains(pScreenPoint);
}

bool TControlHelper::IsMouseInside(const QWidget* pControl)
{
  return ContainsScreenPoint(pControl, QCursor::pos());
}

void TControlHelper::GrowParentScrollRange(QWidget* pControl, int pDx, int pDy)
{
  for (QWidget* lParent = pControl->parentWidget(); lParent; lParent = lParent->parentWidget())
    if (auto* lArea = qobject_cast<QScrollArea*>(lParent)) {
      if (!lArea->widgetResizable() && lArea->widget())
        lArea->widget()->resize(lArea->widget()->width() + pDx, lArea->widget()->height() + pDy);
      return;
    }
}

void TControlHelper::GrowParentHeights(QWidget* pControl, int pDelta)
{
  for (QWidget* lParent = pControl->parentWidget(); lParent; lParent = lParent->parentWidget()) {
    lParent->resize(lParent->width(), lParent->height() + pDelta);
    if (lParent->isWindow())
      break;
  }
}

void TControlHelper::SetRoundedCorners(QWidget* pControl, int pRadius)
{
  const qreal lDiameter = ScaleValue(pControl, pRadius);
  QPainterPath lPath;
  lPath.addRoundedRect(QRectF(0, 0, pControl->width() + 1, pControl->height() + 1), lDiameter / 2, lDiameter / 2);
  pControl->setMask(QRegion(lPath.toFillPolygon().toPolygon()));
  pControl->update();
}

void TControlHelper::ShowAndSelectPage(QWidget* pControl)
{
  pControl->show();
  for (QWidget* lPage = pControl; lPage; lPage = lPage->parentWidget()) {
    QWidget* lStack = lPage->parentWidget();
    if (auto* lTabs = qobject_cast<QTabWidget*>(lStack ? lStack->parentWidget() : nullptr);
        lTabs && lTabs->indexOf(lPage) >= 0) {
      lTabs->setCurrentWidget(lPage); // emits currentChanged, the page control's change
      return;
    }
  }
}

bool TControlHelper::SelectNextControl(QWidget* pContainer, QWidget* pCurrent, bool pForward, bool pCheckTabStop)
{
  QWidget* lStart = pCurrent ? pCurrent : pContainer;
  QWidget* lNext = lStart;
  do {
    lNext = pForward ? lNext->nextInFocusChain() : lNext->previousInFocusChain();
    const Qt::FocusPolicy lNeeded = pCheckTabStop ? Qt::TabFocus : Qt::ClickFocus;
    if (lNext != pContainer && pContainer->isAncestorOf(lNext) && lNext->isVisible() && lNext->isEnabled() &&
        (lNext->focusPolicy() & lNeeded) == lNeeded) {
      lNext->setFocus(pForward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  } while (lNext != lStart);
  return false;
}

void TControlHelper::CenterControlVertically(QWidget* pControl)
{
  const QWidget* lParent = pControl->parentWidget();
  if (!lParent)
    return;
  const double lTop = double(lParent->height()) / 2 - double(pControl->height()) / 2;
  pControl->move(pControl->x(), int(std::nearbyint(lTop)));
}

void ShowBalloonTip(QWidget* pControl, const QString& pTitle, const QString& pText, int pIcon, int pMaxWidth,
                    int pHideAfterMs)
{
  if (!pControl || pControl->window() != QApplication::activeWindow())
    return;
  TBalloonTipState& lState = BalloonTipState();
  if (lState.Open && lState.Control == pControl)
    return; // already open for this widget
  if (lState.Open)
    HideBalloonTip(lState.Control);
  static const char* const cIconNames[] = {"", "Information", "Warning", "Error"};
  const QString lIcon = pIcon > 0 && pIcon < 4 ? ResStr(cIconNames[pIcon]) : QString();
  const QString lTitle = lIcon.isEmpty() ? pTitle : lIcon + QStringLiteral(": ") + pTitle;
  const QString lHeading = lTitle.isEmpty() ? QString() : QStringLiteral("<b>%1</b><br>").arg(lTitle.toHtmlEscaped());
  const QString lTip =
      QStringLiteral("<div style=\"max-width:%1px\">%2%3</div>").arg(pMaxWidth).arg(lHeading, pText.toHtmlEscaped());
  lState.Control = pControl;
  lState.Text = pText;
  lState.Open = true;
  ++lState.Opened;
  TControlHelper::TrySetFocus(pControl);
  const QPoint lAnchor = pControl->mapToGlobal(QPoint(pControl->width() / 2, pControl->height() - 2));
  QToolTip::showText(lAnchor, lTip, pControl, pControl->rect().adjusted(-2, -2, 2, 2), pHideAfterMs);
  pControl->update();
}

void HideBalloonTip(QWidget* pControl)
{
  TBalloonTipState& lState = BalloonTipState();
  QToolTip::hideText();
  lState.Open = false;
  lState.Control = nullptr;
  if (pControl)
    pControl->update();
}

QWidget* BalloonTipControl()
{
  const TBalloonTipState& lState = BalloonTipState();
  return lState.Open ? lState.Control.data() : nullptr;
}

QString BalloonTipText()
{
  const TBalloonTipState& lState = BalloonTipState();
  return lState.Open ? lState.Text : QString();
}

int BalloonTipsOpened()
{
  return BalloonTipState().Opened;
}

TTransparentControl::TTransparentControl(QWidget* pParent)
    : QWidget(pParent)
{
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_TranslucentBackground);
  setAutoFillBackground(false);
}

void TTransparentControl::mousePressEvent(QMouseEvent* pEvent)
{
  Q_EMIT MouseDown(pEvent);
  QWidget::mousePressEvent(pEvent);
}

void TTransparentControl::mouseReleaseEvent(QMouseEvent* pEvent)
{
  Q_EMIT MouseUp(pEvent);
  if (rect().contains(pEvent->position().toPoint()))
    Q_EMIT Clicked();
  QWidget::mouseReleaseEvent(pEvent);
}
