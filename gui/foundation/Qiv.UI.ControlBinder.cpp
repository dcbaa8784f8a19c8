/*
 * Copies the width or the height of a source widget to its destinations by way of an event filter
 * on the source. A new source, mode or destination and each resize of the source lead to
 * ApplySizeValues, which leaves the other dimension alone.
 */
#include "gui/foundation/Qiv.UI.ControlBinder.h"

#include <QEvent>

TControlBinder::TControlBinder(QObject* pParent, TControlBinderMode pMode)
    : QObject(pParent)
    , fMode(pMode)
{
}

TControlBinder::~TControlBinder()
{
  SetSource(nullptr);
}

void TControlBinder::SetSource(QWidget* pSource)
{
  if (fSource)
    fSource->removeEventFilter(this);
  fSource = pSource;
  if (!pSource)
    return;
  pSource->installEventFilter(this);
  ApplySizeValues();
}

void TControlBinder::SetMode(TControlBinderMode pMode)
{
  fMode = pMode;
  ApplySizeValues();
}

void TControlBinder::AddDestination(QWidget* pControl)
{
  fDestinationControls.append(pControl);
  ApplySizeValues();
}

void TControlBinder::RemoveDestination(QWidget* pControl)
{
  fDestinationControls.removeAll(pControl);
}

void TControlBinder::ApplySizeValues()
{
  if (!fSource)
    return;
  for (const QPointer<QWidget>& lControl : fDestinationControls) {
    if (!lControl)
      continue;
    if (fMode == TControlBinderMode::ApplyHeight)
      lControl->resize(lControl->width(), fSource->height());
    else
      lControl->resize(fSource->width(), lControl->height());
  }
}

bool TControlBinder::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // Qt has stored the new geometry before it sends the event, so the source's size is already
  // current here.
  if (pWatched == fSource && pEvent->type() == QEvent::Resize)
    ApplySizeValues();
  return QObject::eventFilter(pWatched, pEvent);
}
