#include "gui/foundation/Qiv.UI.ListTableControl.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QSignalBlocker>

TListTableControl::TListTableControl(QWidget* pParent)
    : QTableView(pParent)
    , fKeys(this, [this](const QModelIndex& pIndex) {
      return pIndex.isValid() ? model()->index(pIndex.row() + 1, 0, pIndex.parent()) : QModelIndex();
    })
{
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // F2 is decided by the keys (one row: in place; more: the bulk renamer).
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTabKeyNavigation(false);
  setShowGrid(false);
  setWordWrap(false);
  setCornerButtonEnabled(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(1);
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(true);
}

void TListTableControl::keyPressEvent(QKeyEvent* pEvent)
{
  if (fKeys.KeyPress(pEvent, state() == QAbstractItemView::EditingState)) {
    pEvent->accept();
    return;
  }
  QTableView::keyPressEvent(pEvent);
}

QModelIndex TListTableControl::moveCursor(CursorAction pAction, Qt::KeyboardModifiers pModifiers)
{
  // Rows are selected whole: sideways the view scrolls, as a tree's does.
  if (pAction == MoveLeft || pAction == MoveRight) {
    horizontalScrollBar()->triggerAction(pAction == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                             : QAbstractSlider::SliderSingleStepAdd);
    return currentIndex();
  }
  return QTableView::moveCursor(pAction, pModifiers);
}

void TListTableControl::setModel(QAbstractItemModel* pModel)
{
  QTableView::setModel(pModel);
  FitRowHeight();
}

void TListTableControl::reset()
{
  QTableView::reset();
  FitRowHeight();
}

void TListTableControl::rowsInserted(const QModelIndex& pParent, int pStart, int pEnd)
{
  QTableView::rowsInserted(pParent, pStart, pEnd);
  if (!pParent.isValid() && pStart == 0)
    FitRowHeight();
}

void TListTableControl::changeEvent(QEvent* pEvent)
{
  QTableView::changeEvent(pEvent);
  if (pEvent->type() == QEvent::FontChange || pEvent->type() == QEvent::StyleChange)
    FitRowHeight();
}

void TListTableControl::FitRowHeight()
{
  // The first row gives the height of all (a tree's uniform row heights). The header tells
  // of every section it resizes, which costs a record per row in the table: the view is
  // laid out once instead.
  if (!model() || model()->rowCount(rootIndex()) == 0)
    return;
  const int lHeight = sizeHintForRow(0);
  if (lHeight <= 0 || lHeight == verticalHeader()->defaultSectionSize())
    return;
  {
    const QSignalBlocker lQuiet(verticalHeader());
    verticalHeader()->setDefaultSectionSize(lHeight);
  }
  updateGeometries();
  viewport()->update();
}
