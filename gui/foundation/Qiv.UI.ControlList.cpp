/*
 * Gives one list widget a press handler that guards a multiple selection, and another a delegate
 * that fixes the row height. In the first, a press on a selected row's check box emits
 * CheckBoxClicked instead of reaching the base class, and a flag makes the matching release skip
 * it too. In the second, the delegate reads the group's height whenever the view asks for a size
 * hint.
 */
#include "gui/foundation/Qiv.UI.ControlList.h"

#include "gui/foundation/Qiv.UI.Controls.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

namespace {

// Every item of a check group as high as the group says.
class TCheckGroupItemDelegate : public QStyledItemDelegate
{
public:
  // The group is also the QObject parent and deletes the delegate, because setItemDelegate takes
  // no ownership.
  TCheckGroupItemDelegate(const TQivCheckGroup* pGroup)
      : QStyledItemDelegate(const_cast<TQivCheckGroup*>(pGroup))
      , fGroup(pGroup)
  {
  }

  QSize sizeHint(const QStyleOptionViewItem& pOption, const QModelIndex& pIndex) const override
  {
    return {QStyledItemDelegate::sizeHint(pOption, pIndex).width(), fGroup->ItemHeight()};
  }

private:
  const TQivCheckGroup* fGroup;
};

} // namespace

TQivControlList::TQivControlList(QWidget* pParent)
    : QListWidget(pParent)
{
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TQivControlList::Scrolled);
}

int TQivControlList::GetFirstSelectedIndex() const
{
  int lFirst = -1;
  // The selection model promises no row order, so the smallest row is searched for.
  for (const QModelIndex& lIndex : selectionModel()->selectedRows())
    if (lFirst < 0 || lIndex.row() < lFirst)
      lFirst = lIndex.row();
  return lFirst;
}

QRect TQivControlList::CheckBoxRect(int pRow) const
{
  QStyleOptionViewItem lOption;
  initViewItemOption(&lOption);
  const QModelIndex lIndex = model()->index(pRow, 0);
  lOption.rect = visualRect(lIndex);
  // initViewItemOption fills in nothing about the item, so the style has to be told that the row
  // has a check box.
  lOption.features |= QStyleOptionViewItem::HasCheckIndicator;
  lOption.index = lIndex;
  return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &lOption, this);
}

void TQivControlList::mousePressEvent(QMouseEvent* pEvent)
{
  fCheckClickTaken = false;
  const QPoint lPoint = pEvent->position().toPoint();
  const QModelIndex lIndex = indexAt(lPoint);
  // In an extended selection the base class would reduce the selection to the pressed row.
  if (pEvent->button() == Qt::LeftButton && lIndex.isValid() && (lIndex.flags() & Qt::ItemIsEnabled) &&
      selectionModel()->selectedRows().size() > 1 && selectionModel()->isSelected(lIndex) &&
      CheckBoxRect(lIndex.row()).contains(lPoint)) {
    // The selection stays, so that the click can act on all selected items.
    fCheckClickTaken = true;
    Q_EMIT CheckBoxClicked(lIndex.row());
    pEvent->accept();
    return;
  }
  QListWidget::mousePressEvent(pEvent);
}

void TQivControlList::mouseReleaseEvent(QMouseEvent* pEvent)
{
  if (fCheckClickTaken) {
    fCheckClickTaken = false;
    pEvent->accept();
    return;
  }
  QListWidget::mouseReleaseEvent(pEvent);
}

TQivCheckGroup::TQivCheckGroup(QWidget* pParent)
    : QListWidget(pParent)
    , fItemHeight(ScaleValue(this, 20))
{
  setUniformItemSizes(true);
  setItemDelegate(new TCheckGroupItemDelegate(this));
}

void TQivCheckGroup::SetItemHeight(int pHeight)
{
  fItemHeight = pHeight;
  // With uniform sizes the view keeps one measured size, so the new height needs a new layout.
  doItemsLayout();
}

QListWidgetItem* TQivCheckGroup::AddCheckItem(const QString& pText, bool pChecked)
{
  auto* lItem = new QListWidgetItem(pText, this);
  lItem->setFlags(lItem->flags() | Qt::ItemIsUserCheckable);
  lItem->setCheckState(pChecked ? Qt::Checked : Qt::Unchecked);
  return lItem;
}
