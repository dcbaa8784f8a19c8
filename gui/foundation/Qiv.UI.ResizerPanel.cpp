/*
 * Keeps a size grip in the corner of the widget it serves by watching that widget's resize events.
 */
#include "gui/foundation/Qiv.UI.ResizerPanel.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Controls.h"

#include <QEvent>

TResizerGrip::TResizerGrip(QWidget* pParent)
    : QSizeGrip(pParent)
{
  setFixedSize(cGripSide, cGripSide);
  setAccessibleName(ResStr("Resize"));
}

void TResizerGrip::SetResizeComponent(QWidget* pControl)
{
  // Stops watching the previous widget, whose resizes would otherwise still arrive here.
  if (fResizeComponent)
    fResizeComponent->removeEventFilter(this);
  fResizeComponent = pControl;
  if (!pControl)
    return;
  if (!parentWidget())
    setParent(pControl);
  pControl->installEventFilter(this);
  PlaceAtCorner();
  show();
  ExecuteLater(this, [this] { raise(); });
}

void TResizerGrip::PlaceAtCorner()
{
  // A panel of 300 by 200 puts the grip at 277, 177. A grip with another parent is not moved.
  if (fResizeComponent && parentWidget() == fResizeComponent)
    move(fResizeComponent->width() - width() - cEdgeDistance, fResizeComponent->height() - height() - cEdgeDistance);
}

bool TResizerGrip::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == fResizeComponent && pEvent->type() == QEvent::Resize)
    PlaceAtCorner();
  return QSizeGrip::eventFilter(pWatched, pEvent);
}
