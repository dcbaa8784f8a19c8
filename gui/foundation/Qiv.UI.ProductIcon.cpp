/*
 * Shows the program's icon in a label and redraws it only when something visible changed. Resize,
 * palette and screen events and a new resource name all lead to LoadIcon, which compares the
 * control's size and pixel ratio with those of the last drawing.
 */
#include "gui/foundation/Qiv.UI.ProductIcon.h"

#include "gui/foundation/Qiv.UI.About.h"

#include <QEvent>
#include <QResizeEvent>

TProductIcon::TProductIcon(QWidget* pParent)
    : QLabel(pParent)
{
  setObjectName(QStringLiteral("ProductIcon"));
  setAlignment(Qt::AlignCenter);
  LoadIcon();
}

void TProductIcon::SetResourceName(const QString& pValue)
{
  if (fResourceName == pValue)
    return;
  fResourceName = pValue;
  // An invalid size never equals the control's size, so LoadIcon cannot skip the drawing.
  fLoadedSize = QSize();
  LoadIcon();
}

void TProductIcon::LoadIcon()
{
  // The icon is square: a control of 40 by 24 gets one of 24.
  const int lSize = qMin(width(), height());
  if (lSize <= 0 || fResourceName.isEmpty())
    return;
  const qreal lRatio = devicePixelRatioF();
  if (fLoadedSize == size() && qFuzzyCompare(fLoadedRatio, lRatio))
    return;
  fLoadedSize = size();
  fLoadedRatio = lRatio;
  setPixmap(ProductIconPixmap(this, lSize));
}

void TProductIcon::resizeEvent(QResizeEvent* pEvent)
{
  QLabel::resizeEvent(pEvent);
  LoadIcon();
}

void TProductIcon::changeEvent(QEvent* pEvent)
{
  QLabel::changeEvent(pEvent);
  if (pEvent->type() == QEvent::PaletteChange) {
    fLoadedSize = QSize(); // the drawn mark takes the palette's colours
    LoadIcon();
  }
}

bool TProductIcon::event(QEvent* pEvent)
{
  // A move to a screen of another resolution.
  const bool lResult = QLabel::event(pEvent);
  if (pEvent->type() == QEvent::ScreenChangeInternal)
    LoadIcon();
  return lResult;
}

TQivCalendarView::TQivCalendarView(QWidget* pParent)
    : QCalendarWidget(pParent)
{
  setObjectName(QStringLiteral("CalendarView"));
  if (pParent)
    setFont(pParent->font());
}
