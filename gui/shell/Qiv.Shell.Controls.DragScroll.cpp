/*
 * Moves a scroll area one step at a time: AutoScrollAtEdges compares a point with the margins of
 * the viewport and has ScrollControlLine step the matching bar.
 */
#include "gui/shell/Qiv.Shell.Controls.DragScroll.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

void ScrollControlLine(QAbstractScrollArea* pControl, Qt::Orientation pOrientation, bool pForward)
{
  QScrollBar* lBar = pOrientation == Qt::Horizontal ? pControl->horizontalScrollBar() : pControl->verticalScrollBar();
  if (!lBar || lBar->maximum() - lBar->minimum() <= 0)
    return;
  lBar->triggerAction(pForward ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
}

bool AutoScrollAtEdges(QAbstractScrollArea* pControl, const QPoint& pPoint)
{
  const QSize lClient = pControl->viewport()->size();
  bool lInMargin = false;
  // In a viewport 200 wide, x below 25 steps left and x above 175 steps right; 25 and 175
  // themselves do neither.
  if (pPoint.x() < cHorizontalScrollMargin) {
    ScrollControlLine(pControl, Qt::Horizontal, false);
    lInMargin = true;
  } else if (pPoint.x() > lClient.width() - cHorizontalScrollMargin) {
    ScrollControlLine(pControl, Qt::Horizontal, true);
    lInMargin = true;
  }
  if (pPoint.y() < cVerticalScrollMargin) {
    ScrollControlLine(pControl, Qt::Vertical, false);
    return true;
  }
  if (pPoint.y() > lClient.height() - cVerticalScrollMargin) {
    ScrollControlLine(pControl, Qt::Vertical, true);
    return true;
  }
  // No vertical hit, so the horizontal test alone decides.
  return lInMargin;
}
