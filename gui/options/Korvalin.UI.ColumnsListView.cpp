/*
 * Shows the core's column items as a check list and sends check marks, selection and moves back to
 * that core. The model holds no items of its own; it reads the core on each request, so a change
 * made there must be announced by dataChanged or a reset. The selection lives twice, in the list's
 * selection model and in the Selected marks of the core's items. The view therefore copies it to
 * the core before an operation that works on it, and back after a reset has cleared the list's
 * side.
 */
#include "gui/options/Korvalin.UI.ColumnsListView.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Dialogs.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// ---- TColumnsListModel ----------------------------------------------------------------------

TColumnsListModel::TColumnsListModel(TColumnsListCore* pCore, QObject* pParent)
    : QAbstractListModel(pParent)
    , fCore(pCore)
{
}

int TColumnsListModel::rowCount(const QModelIndex& pParent) const
{
  // The list is flat: only the invisible root has rows, and a valid parent reports 0.
  return pParent.isValid() ? 0 : static_cast<int>(fCore->Items().size());
}

QVariant TColumnsListModel::data(const QModelIndex& pIndex, int pRole) const
{
  if (!checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return {};
  const TColumnListItem& lItem = fCore->Items().at(pIndex.row());
  switch (pRole) {
  case Qt::DisplayRole:
  case Qt::AccessibleTextRole: return lItem.Caption;
  // A grayed item is drawn as checked; flags() leaves out the checkable flag for it, so the user
  // cannot uncheck it.
  case Qt::CheckStateRole: return lItem.State == ssChecked || lItem.State == ssGrayed ? Qt::Checked : Qt::Unchecked;
  default: return {};
  }
}

Qt::ItemFlags TColumnsListModel::flags(const QModelIndex& pIndex) const
{
  if (!checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
    return Qt::NoItemFlags;
  const TQivSelectionState lState = fCore->Items().at(pIndex.row()).State;
  Qt::ItemFlags lFlags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (lState == ssChecked || lState == ssUnChecked)
    lFlags |= Qt::ItemIsUserCheckable;
  return lFlags;
}

bool TColumnsListModel::setData(const QModelIndex& pIndex, const QVariant& pValue, int pRole)
{
  if (pRole != Qt::CheckStateRole ||
      !checkIndex(pIndex, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) ||
      !(flags(pIndex) & Qt::ItemIsUserCheckable))
    return false;
  const bool lWanted = pValue.toInt() == Qt::Checked;
  // ToggleItem takes a row and no wanted state, so a request for the state the item already has
  // must end here. Setting Checked on a checked item, for example, returns false and leaves it
  // checked.
  if (lWanted == (fCore->Items().at(pIndex.row()).State == ssChecked))
    return false;
  const bool lDone = fCore->ToggleItem(pIndex.row());
  // Announced for the whole list, since a toggle can reach other selected rows, and also after a
  // refusal, so that the marks shown match the core again.
  Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
  if (!lDone)
    Q_EMIT Refused(TColumnsListCore::AtLeastOneColumnText());
  return lDone;
}

void TColumnsListModel::Reload()
{
  // A reset clears the view's selection without emitting selectionChanged. The Selected marks in
  // the core thus survive, and callers restore the selection from them.
  beginResetModel();
  endResetModel();
}

// ---- TColumnsListView -----------------------------------------------------------------------

TColumnsListView::TColumnsListView(TColumnsListCore* pCore, QWidget* pParent)
    : QWidget(pParent)
    , fCore(pCore)
{
  setObjectName(QStringLiteral("ColumnsListViewFrame"));
  auto* lLayout = new QHBoxLayout(this);
  lLayout->setContentsMargins(0, 0, 0, 0);
  auto* lButtons = new QVBoxLayout;
  fUp = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QString(), this);
  fUp->setObjectName(QStringLiteral("UpButton"));
  fUp->setAccessibleName(ResStr("Move the selected column up."));
  fUp->setToolTip(fUp->accessibleName());
  fDown = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QString(), this);
  fDown->setObjectName(QStringLiteral("DownButton"));
  fDown->setAccessibleName(ResStr("Move the selected column down."));
  fDown->setToolTip(fDown->accessibleName());
  lButtons->addWidget(fUp);
  lButtons->addWidget(fDown);
  lButtons->addStretch(1);
  lLayout->addLayout(lButtons);

  fModel = new TColumnsListModel(fCore, this);
  fList = new QListView(this);
  fList->setObjectName(QStringLiteral("ColumnList"));
  fList->setAccessibleName(ResStr("Column"));
  fList->setToolTip(ResStr("Use the column list to specify which information shall be visible in this list."));
  fList->setSelectionMode(QAbstractItemView::ExtendedSelection);
  fList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  fList->setModel(fModel);
  fList->installEventFilter(this);
  lLayout->addWidget(fList, 1);
  setTabOrder(fUp, fDown);
  setTabOrder(fDown, fList);

  connect(fModel, &TColumnsListModel::Refused, this,
          [](const QString& pMessage) { TDialog::ShowError(QString(), pMessage); });
  // The selection model comes into being with setModel, so this connection must follow it.
  connect(fList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    SelectionToCore();
    UpdateButtons();
  });
  connect(fUp, &QPushButton::clicked, this, [this] { Move(true); });
  connect(fDown, &QPushButton::clicked, this, [this] { Move(false); });
  UpdateButtons();
}

void TColumnsListView::ShowValues()
{
  fModel->Reload();
  SelectionFromCore();
  UpdateButtons();
}

bool TColumnsListView::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched == fList && pEvent->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Space) {
    // The key is handled here for the whole selection and then consumed; passed on, the list would
    // also toggle the current item by its own rule.
    SelectionToCore();
    const bool lDone = fCore->SpaceKey();
    Q_EMIT fModel->dataChanged(fModel->index(0), fModel->index(fModel->rowCount() - 1), {Qt::CheckStateRole});
    if (!lDone)
      TDialog::ShowError(QString(), TColumnsListCore::AtLeastOneColumnText());
    return true;
  }
  // Entering a list without a selection makes the first row current, which also selects it, so
  // keyboard users have a row to act on. The event still goes on to the list.
  if (pWatched == fList && pEvent->type() == QEvent::FocusIn && !fList->selectionModel()->hasSelection() &&
      fModel->rowCount() > 0) {
    fList->setCurrentIndex(fModel->index(0));
  }
  return QWidget::eventFilter(pWatched, pEvent);
}

void TColumnsListView::SelectionToCore()
{
  QList<int> lRows;
  for (const QModelIndex& lIndex : fList->selectionModel()->selectedIndexes())
    lRows.append(lIndex.row());
  fCore->SetSelection(lRows);
}

void TColumnsListView::SelectionFromCore()
{
  // The selection is collected first and applied in one call. Selecting row by row would fire
  // selectionChanged in between, and SelectionToCore would overwrite the marks this loop is still
  // reading.
  QItemSelection lSelection;
  QModelIndex lCurrent;
  for (int lRow = 0; lRow < fCore->Items().size(); ++lRow) {
    if (!fCore->Items().at(lRow).Selected)
      continue;
    lSelection.select(fModel->index(lRow), fModel->index(lRow));
    if (!lCurrent.isValid())
      lCurrent = fModel->index(lRow);
  }
  fList->selectionModel()->select(lSelection, QItemSelectionModel::ClearAndSelect);
  // The first selected row becomes current for the keyboard; NoUpdate keeps the other rows
  // selected.
  if (lCurrent.isValid())
    fList->selectionModel()->setCurrentIndex(lCurrent, QItemSelectionModel::NoUpdate);
}

void TColumnsListView::UpdateButtons()
{
  fUp->setEnabled(fCore->CanMoveUp());
  fDown->setEnabled(fCore->CanMoveDown());
}

void TColumnsListView::Move(bool pUp)
{
  SelectionToCore();
  if (pUp)
    fCore->MoveUp();
  else
    fCore->MoveDown();
  // The rows have new places now, so the order matters: reset the model, select by the core's
  // marks, then ask the core which moves remain possible.
  fModel->Reload();
  SelectionFromCore();
  UpdateButtons();
}
