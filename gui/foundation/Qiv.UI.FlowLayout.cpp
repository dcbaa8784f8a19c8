/*
 * Measuring and placing share one routine. heightForWidth runs Arrange without moving anything and
 * setGeometry runs it with placing on, so the height answered for a width and the rows built
 * follow the same break rule. The order of the entries is the order on screen, and each change to
 * them calls invalidate so that Qt drops its cached sizes.
 */
#include "gui/foundation/Qiv.UI.FlowLayout.h"

#include <QWidget>
#include <QWidgetItem>

TQivFlowLayout::TQivFlowLayout(QWidget* pParent)
    : QLayout(pParent)
{
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

TQivFlowLayout::~TQivFlowLayout()
{
  // takeAt gives up the item and answers null on an empty list, which ends the loop. Deleting a
  // QWidgetItem leaves its widget alive.
  while (QLayoutItem* lItem = takeAt(0))
    delete lItem;
}

void TQivFlowLayout::InsertWidget(int pIndex, QWidget* pWidget, const QMargins& pMargins)
{
  // Comes before the new entry is made: Qt reparents the widget here and first takes it out of a
  // layout that already holds it.
  addChildWidget(pWidget);
  const TEntry lEntry{new QWidgetItem(pWidget), pMargins};
  // With 3 entries, -1 and 4 append, while 3 goes through insert and lands last as well.
  if (pIndex < 0 || pIndex > fEntries.size())
    fEntries.append(lEntry);
  else
    fEntries.insert(pIndex, lEntry);
  invalidate();
}

void TQivFlowLayout::SetWidgetMargins(QWidget* pWidget, const QMargins& pMargins)
{
  for (TEntry& lEntry : fEntries)
    if (lEntry.Item->widget() == pWidget) {
      lEntry.Margins = pMargins;
      invalidate();
      return;
    }
}

QMargins TQivFlowLayout::WidgetMargins(QWidget* pWidget) const
{
  for (const TEntry& lEntry : fEntries)
    if (lEntry.Item->widget() == pWidget)
      return lEntry.Margins;
  return QMargins();
}

void TQivFlowLayout::addItem(QLayoutItem* pItem)
{
  fEntries.append(TEntry{pItem, QMargins()});
  invalidate();
}

int TQivFlowLayout::count() const
{
  return int(fEntries.size());
}

QLayoutItem* TQivFlowLayout::itemAt(int pIndex) const
{
  // Qt walks a layout by raising the index until it gets null, so an index out of range must not
  // assert.
  return pIndex >= 0 && pIndex < fEntries.size() ? fEntries.at(pIndex).Item : nullptr;
}

QLayoutItem* TQivFlowLayout::takeAt(int pIndex)
{
  if (pIndex < 0 || pIndex >= fEntries.size())
    return nullptr;
  QLayoutItem* lItem = fEntries.takeAt(pIndex).Item;
  invalidate();
  return lItem;
}

Qt::Orientations TQivFlowLayout::expandingDirections() const
{
  return {};
}

bool TQivFlowLayout::hasHeightForWidth() const
{
  return true;
}

int TQivFlowLayout::heightForWidth(int pWidth) const
{
  return Arrange(QRect(0, 0, pWidth, 0), false);
}

QSize TQivFlowLayout::sizeHint() const
{
  // everything in one row
  int lWidth = 0;
  int lHeight = 0;
  for (const TEntry& lEntry : fEntries) {
    if (lEntry.Item->isEmpty())
      continue;
    const QSize lSize = lEntry.Item->sizeHint();
    lWidth += lSize.width() + lEntry.Margins.left() + lEntry.Margins.right();
    lHeight = qMax(lHeight, lSize.height() + lEntry.Margins.top() + lEntry.Margins.bottom());
  }
  const QMargins lOwn = contentsMargins();
  return QSize(lWidth + lOwn.left() + lOwn.right(), lHeight + lOwn.top() + lOwn.bottom());
}

QSize TQivFlowLayout::minimumSize() const
{
  // the widest single widget
  QSize lSize;
  for (const TEntry& lEntry : fEntries)
    if (!lEntry.Item->isEmpty())
      lSize = lSize.expandedTo(lEntry.Item->minimumSize().grownBy(lEntry.Margins));
  const QMargins lOwn = contentsMargins();
  return lSize.grownBy(lOwn);
}

void TQivFlowLayout::setGeometry(const QRect& pRect)
{
  QLayout::setGeometry(pRect);
  Arrange(pRect, true);
}

int TQivFlowLayout::Arrange(const QRect& pRect, bool pApply) const
{
  const QRect lArea = pRect.marginsRemoved(contentsMargins());
  int lX = lArea.x();
  int lY = lArea.y();
  int lRowHeight = 0;
  for (const TEntry& lEntry : fEntries) {
    QLayoutItem* lItem = lEntry.Item;
    if (lItem->isEmpty())
      continue;
    // The maximum is applied last and wins if it is below the minimum.
    const QSize lSize = lItem->sizeHint().expandedTo(lItem->minimumSize()).boundedTo(lItem->maximumSize());
    const QMargins& lRoom = lEntry.Margins;
    const int lOuterWidth = lSize.width() + lRoom.left() + lRoom.right();
    // the next row, unless it is the first widget of this one
    if (lX > lArea.x() && lX + lOuterWidth > lArea.x() + lArea.width()) {
      // In an area 100 wide, outer widths 40, 40 and 20 share a row (80 + 20 is not above 100);
      // with 30 as the third, 110 breaks the row.
      lX = lArea.x();
      lY += lRowHeight;
      lRowHeight = 0;
    }
    if (pApply)
      lItem->setGeometry(QRect(QPoint(lX + lRoom.left(), lY + lRoom.top()), lSize));
    lX += lOuterWidth;
    lRowHeight = qMax(lRowHeight, lSize.height() + lRoom.top() + lRoom.bottom());
  }
  // lY already includes the top margin. With margins of 5 and two rows of 20: 25 + 20 - 0 + 5 =
  // 50.
  return lY + lRowHeight - pRect.y() + contentsMargins().bottom();
}
