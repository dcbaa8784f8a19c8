/*
 * Extends the drive list panel with pinned paths, shown in an extra list column and changed by a
 * click there or by two menu entries. Clicks, the menu and PinItem all end in PinListItem, which
 * asks OnPinPath, updates fPinnedPaths, adds or drops the path's label and has the pin cell
 * painted again. In the other direction the list's model calls back through OwnerColumnData and
 * OnCompare, which look pins up by path, so a re-sort of the rows does not disturb them. IsPinned
 * searches by halving, hence fPinnedPaths has to stay sorted after every change.
 */
#include "gui/shell/Qiv.UI.PinDriveListPanel.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"

#include <QAction>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <utility>

namespace {

// The pin drawn in the text colour: a round head on a needle, leaning to the right.
QIcon PinIcon(const QColor& pColor)
{
  QPixmap lPixmap(16, 16);
  lPixmap.fill(Qt::transparent);
  QPainter lPainter(&lPixmap);
  lPainter.setRenderHint(QPainter::Antialiasing);
  lPainter.setPen(QPen(pColor, 1.5));
  lPainter.drawLine(QPointF(5, 11), QPointF(2, 14));
  lPainter.setBrush(pColor);
  QPainterPath lHead;
  lHead.addEllipse(QPointF(9.5, 6.5), 4.5, 4.5);
  lPainter.drawPath(lHead);
  lPainter.drawLine(QPointF(9.5, 6.5), QPointF(5, 11));
  return QIcon(lPixmap);
}

} // namespace

TQivPinDriveListPanel::TQivPinDriveListPanel(QWidget* pParent)
    : TQivDriveListPanel(pParent)
    , fPinAction(new QAction(this))
    , fUnpinAction(new QAction(this))
{
  setObjectName(QStringLiteral("PinDriveListPanel"));
  fPinAction->setObjectName(QStringLiteral("PinPath"));
  fPinAction->setData(101);
  fPinAction->setText(ResStr("Pin to list"));
  fPinAction->setToolTip(ResStr("Pin this path permanently to the list"));
  fUnpinAction->setObjectName(QStringLiteral("UnpinPath"));
  fUnpinAction->setData(102);
  fUnpinAction->setText(ResStr("Unpin from list"));
  fUnpinAction->setToolTip(ResStr("Unpin this path from the list"));
  connect(fPinAction, &QAction::triggered, this, [this] { PinSelected(true); });
  connect(fUnpinAction, &QAction::triggered, this, [this] { PinSelected(false); });
  // after "Browse and add path"
  QMenu* lMenu = Popup()->ContextMenu();
  const QList<QAction*> lActions = lMenu->actions();
  // With a menu of A, B, C the new entries go before B, giving A, Pin, Unpin, B, C. With fewer
  // than two entries lBefore is null and insertAction appends.
  QAction* lBefore = lActions.size() > 1 ? lActions.at(1) : nullptr;
  lMenu->insertAction(lBefore, fPinAction);
  lMenu->insertAction(lBefore, fUnpinAction);
  connect(lMenu, &QMenu::aboutToShow, this, &TQivPinDriveListPanel::AdaptMenu);
  SetupPinColumn();
}

TQivPinDriveListPanel::~TQivPinDriveListPanel()
{
  // The model's callbacks and connections capture this panel. They are cut here because the base
  // destructor still runs afterwards, and a call arriving then would reach members that are
  // already gone.
  if (TQivDriveList* lList = DriveList()) {
    lList->Model()->OwnerColumnData = nullptr;
    lList->Model()->OnCompare = nullptr;
    lList->viewport()->removeEventFilter(this);
    disconnect(lList->Model(), nullptr, this, nullptr);
  }
}

TShellColumnId TQivPinDriveListPanel::PinColumnId()
{
  return TShellColumns::CreateCustomId(253);
}

void TQivPinDriveListPanel::SetupPinColumn()
{
  TQivDriveList* lList = DriveList();
  TQivDriveListModel* lModel = lList->Model();
  lModel->AddColumn(TDriveListColumn{PinColumnId(), ResStr("Pin"), 35, true});
  lList->CreateColumns();
  // first on screen, its cells made here
  const auto lPlaceFirst = [this] {
    QHeaderView* lHeader = DriveList()->header();
    // PinColumn is the position in the model, which moving the section does not change; only the
    // visual index becomes 0. The check skips a move when the column already stands first.
    const int lColumn = PinColumn();
    if (lHeader->visualIndex(lColumn) > 0)
      lHeader->moveSection(lHeader->visualIndex(lColumn), 0);
    lHeader->setSectionResizeMode(lColumn, QHeaderView::Fixed);
  };
  lPlaceFirst();
  // a reset of the header's sections puts the column back at the end
  connect(lModel, &QAbstractItemModel::modelReset, this, lPlaceFirst);
  lModel->OwnerColumnData = [this](int pRow, const TShellColumnId& pId, int pRole) -> QVariant {
    // An empty QVariant for other columns, and for roles not handled below.
    if (!(pId == PinColumnId()))
      return QVariant();
    const bool lPinned = IsPinned(DriveList()->Model()->Item(pRow).Path);
    switch (pRole) {
    case Qt::DecorationRole:
      if (lPinned)
        return PinIcon(palette().color(QPalette::Text));
      // the row under the pointer offers its pin, greyed
      return pRow == fHotRow ? QVariant(PinIcon(palette().color(QPalette::PlaceholderText))) : QVariant();
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole: return lPinned ? ResStr("Pinned") : QString();
    default: return QVariant();
    }
  };
  // For any other column pResult is left as the caller set it.
  lModel->OnCompare = [this](const TQivDriveListItem& pLeft, const TQivDriveListItem& pRight, int pColumn,
                             int& pResult) {
    if (pColumn == PinColumn())
      pResult = ComparePinned(pLeft.Path, pRight.Path);
  };
  // Without this attribute Qt sends the viewport no hover events, and eventFilter could not track
  // the row under the pointer.
  lList->viewport()->setAttribute(Qt::WA_Hover);
  lList->viewport()->installEventFilter(this);
  // rows that come, go or move leave the row under the pointer to be found at the next move
  // (the list paints those rows anew itself)
  const auto lForget = [this] { fHotRow = -1; };
  // The handlers set fHotRow directly; going through SetHotRow would emit dataChanged in the
  // middle of the model's own change.
  connect(lModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, lForget);
  connect(lModel, &QAbstractItemModel::rowsAboutToBeInserted, this, lForget);
  connect(lModel, &QAbstractItemModel::modelAboutToBeReset, this, lForget);
  connect(lModel, &QAbstractItemModel::layoutAboutToBeChanged, this, lForget);
}

void TQivPinDriveListPanel::SetHotRow(int pRow)
{
  if (pRow == fHotRow)
    return;
  // The new row is stored before the signals, so a view that reads the cells at once already gets
  // the new state. Moving from row 2 to 5 refreshes both cells; from -1 to 5 only row 5, as the
  // range check drops -1 and rows that no longer exist.
  const int lOld = std::exchange(fHotRow, pRow);
  TQivDriveListModel* lModel = DriveList()->Model();
  const int lColumn = PinColumn();
  for (const int lRow : {lOld, pRow})
    if (lRow >= 0 && lRow < lModel->Count() && lColumn >= 0) {
      const QModelIndex lCell = lModel->index(lRow, lColumn);
      Q_EMIT lModel->dataChanged(lCell, lCell, {Qt::DecorationRole});
    }
}

int TQivPinDriveListPanel::PinColumn() const
{
  return DriveList()->Model()->ColumnOf(PinColumnId());
}

bool TQivPinDriveListPanel::PinColumnVisible() const
{
  return !DriveList()->header()->isSectionHidden(PinColumn());
}

void TQivPinDriveListPanel::SetPinColumnVisible(bool pValue)
{
  DriveList()->SetColumnVisibility(PinColumnId(), pValue);
}

int TQivPinDriveListPanel::ComparePinned(const QString& pLeft, const QString& pRight) const
{
  const bool lLeft = IsPinned(pLeft);
  const bool lRight = IsPinned(pRight);
  // A pinned "/z" comes before an unpinned "/a" (-1); the paths themselves are compared only when
  // both or neither are pinned.
  if (lLeft != lRight)
    return lLeft ? -1 : 1;
  return CompareTextLogical(pLeft, pRight);
}

bool TQivPinDriveListPanel::IsPinned(const QString& pPath) const
{
  // Exact, case-sensitive match: "/data" does not find "/Data" or "/data/".
  return std::binary_search(fPinnedPaths.cbegin(), fPinnedPaths.cend(), pPath);
}

void TQivPinDriveListPanel::SetPinnedPaths(const QStringList& pPaths)
{
  fPinnedPaths = pPaths;
  // std::unique drops only neighbouring duplicates, so the sort comes first: "/b", "/a", "/b" ends
  // as "/a", "/b". Labels are not touched here and OnPinPath is not asked.
  std::sort(fPinnedPaths.begin(), fPinnedPaths.end());
  fPinnedPaths.erase(std::unique(fPinnedPaths.begin(), fPinnedPaths.end()), fPinnedPaths.end());
  DriveList()->viewport()->update();
}

void TQivPinDriveListPanel::PinListItem(int pRow, bool pDoPin)
{
  TQivDriveListModel* lModel = DriveList()->Model();
  if (pRow < 0 || pRow >= lModel->Count())
    return;
  const QString lPath = lModel->Item(pRow).Path;
  // pDoPin goes in by reference, so the branch below follows the callback's answer, not the
  // caller's wish.
  if (OnPinPath)
    OnPinPath(lPath, pDoPin);
  if (pDoPin) {
    // Inserting at the lower bound keeps the order: "/b" goes between "/a" and "/c". A path pinned
    // already is not entered twice.
    if (!IsPinned(lPath))
      fPinnedPaths.insert(std::lower_bound(fPinnedPaths.begin(), fPinnedPaths.end(), lPath), lPath);
    CreatePathLabel(lPath, lModel->GetItemSelectionState(pRow) == ssChecked);
  } else {
    // The pin goes before the label, and the label goes through the base method, so the override,
    // which unpins, is not entered again.
    fPinnedPaths.removeAll(lPath);
    // an unchecked entry loses its label with the pin; a checked one keeps it
    if (lModel->GetItemSelectionState(pRow) == ssUnChecked)
      TQivDriveListPanel::DeletePathFromPanel(lPath);
  }
  // No role is named, so the tooltip and accessible text count as changed along with the icon.
  const QModelIndex lCell = lModel->index(pRow, PinColumn());
  Q_EMIT lModel->dataChanged(lCell, lCell);
}

void TQivPinDriveListPanel::PinItem(const QString& pPath, bool pDoPin, bool pCreateIfNotExist)
{
  TQivDriveList* lList = DriveList();
  int lRow = lList->Model()->RowOf(pPath);
  if (lRow < 0 && pCreateIfNotExist) {
    // Taken off the exclude list before it is added, so that the exclusion no longer applies to
    // the new row.
    lList->RemoveFromExcludeList(pPath);
    lRow = lList->Add(pPath, false);
  }
  // A path still without a row arrives as a negative row, which PinListItem ignores before asking
  // OnPinPath.
  PinListItem(lRow, pDoPin);
}

void TQivPinDriveListPanel::PinItems(const QStringList& pPaths, bool pDoPin, bool pCreateIfNotExist)
{
  for (const QString& lPath : pPaths)
    PinItem(lPath, pDoPin, pCreateIfNotExist);
}

void TQivPinDriveListPanel::DeletePathFromPanel(const QString& pPath)
{
  // Labels removed during destruction must not unpin their paths.
  if (fDestroying)
    return;
  // Read before the base call, which removes the label. Pins match exactly, so the label's own
  // path counts rather than the spelling passed in.
  const QString lPath = PathLabel(pPath) ? PathLabel(pPath)->Path() : pPath;
  TQivDriveListPanel::DeletePathFromPanel(pPath);
  // This passes OnPinPath as well: if the callback turns the unpinning round, PinListItem creates
  // the label again.
  if (IsPinned(lPath))
    PinItem(lPath, false, false);
}

void TQivPinDriveListPanel::PinSelected(bool pDoPin)
{
  // the rows in list order, by path: pinning may re-sort nothing, but labels come and go
  for (const QString& lPath : DriveList()->SelectedRowPaths())
    PinListItem(DriveList()->Model()->RowOf(lPath), pDoPin);
}

void TQivPinDriveListPanel::AdaptMenu()
{
  bool lAnyPinned = false;
  bool lAnyUnpinned = false;
  for (const QString& lPath : DriveList()->SelectedRowPaths())
    (IsPinned(lPath) ? lAnyPinned : lAnyUnpinned) = true;
  // A mixed selection shows both entries, an empty one neither.
  fPinAction->setVisible(lAnyUnpinned);
  fUnpinAction->setVisible(lAnyPinned);
  // Emitted last, so receivers find the visibility of both entries settled.
  Q_EMIT DriveListContextPopup(Popup()->ContextMenu());
}

bool TQivPinDriveListPanel::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  TQivDriveList* lList = DriveList();
  if (lList && pWatched == lList->viewport()) {
    // Outside the rows indexAt gives an invalid index whose row is -1, which clears the hot row.
    if (pEvent->type() == QEvent::HoverEnter || pEvent->type() == QEvent::HoverMove)
      SetHotRow(lList->indexAt(static_cast<QHoverEvent*>(pEvent)->position().toPoint()).row());
    else if (pEvent->type() == QEvent::HoverLeave)
      SetHotRow(-1);
  }
  if (lList && pWatched == lList->viewport() && pEvent->type() == QEvent::MouseButtonPress) {
    auto* lMouse = static_cast<QMouseEvent*>(pEvent);
    const QPoint lAt = lMouse->position().toPoint();
    // columnAt answers the model's column, not the place on screen, so it compares directly with
    // PinColumn.
    if (lMouse->button() == Qt::LeftButton && lList->columnAt(lAt.x()) == PinColumn()) {
      const int lRow = lList->indexAt(lAt).row();
      if (lRow >= 0)
        PinListItem(lRow, !IsPinned(lList->Model()->Item(lRow).Path));
    }
  }
  // The press is passed on even after it toggled a pin; the base filter decides whether it goes
  // further.
  return TQivDriveListPanel::eventFilter(pWatched, pEvent);
}
