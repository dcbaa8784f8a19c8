#include "gui/shell/Qiv.Shell.Controls.BaseShellListView.h"
#include "shellitems/Qiv.Shell.ControlHelper.h"

#include <QPainter>

QPixmap CreateSortArrowBitmap(Qt::SortOrder pDirection)
{
  const int lEdge = TShellControlHelper::ScaledPixels(8);
  const int lTop = TShellControlHelper::ScaledPixels(2);
  const int lSize = TShellControlHelper::ScaledPixels(3);
  QPixmap lPixmap(lEdge, lEdge);
  lPixmap.fill(Qt::transparent);
  QPainter lPainter(&lPixmap);
  const QColor lGrey(0x80, 0x80, 0x80);
  lPainter.setPen(lGrey);
  lPainter.setBrush(lGrey);
  // Up for ascending: the point at the top, the base below it; down the other way round.
  const bool lUp = pDirection == Qt::AscendingOrder;
  const QPoint lPoints[] = {QPoint(0, lUp ? lTop + lSize : lTop), QPoint(lSize, lUp ? lTop : lTop + lSize),
                            QPoint(2 * lSize, lUp ? lTop + lSize : lTop)};
  lPainter.drawPolygon(lPoints, 3);
  return lPixmap;
}
