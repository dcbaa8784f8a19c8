/*
 * Filters the events of a view's viewport to start drags of the selected rows and to pass drags
 * and drops over it to the drag manager. A left press marks a possible drag, a later move past the
 * start distance runs StartDrag, and a release cancels the mark. Drag events are translated to
 * effects and key states, put to the drag manager, and its verdict goes back to Qt through Answer.
 * Without a drag manager the filter leaves every event to the view.
 */
#include "gui/foundation/Qiv.UI.ViewDragDrop.h"

#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.DragManager.h"
#include "settings/Qiv.VizoZorerEvorizizuz.UITypes.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QSet>

TViewDragDrop::TViewDragDrop(QAbstractItemView* pView, const Ref<IDragManager>& pDragManager,
                             TElementOfIndex pElementOfIndex, const Ref<IBackgroundDroppable>& pBackground)
    : QObject(pView)
    , fView(pView)
    , fViewport(pView->viewport())
    , fDragManager(pDragManager)
    , fElementOfIndex(std::move(pElementOfIndex))
    , fBackground(pBackground)
    , fManualDragStart(IsTabletModeEnabled())
{
  fView->setDragEnabled(false); // the drags start here, not from the model's mime data
  fViewport->setAcceptDrops(true);
  fViewport->installEventFilter(this);
}

QList<Ref<IInterface>> TViewDragDrop::SelectedElements() const
{
  // An index arrives for each selected column, so rows are told apart by row number and parent:
  // row 5 selected over three columns gives one element, while row 5 under another parent counts
  // separately.
  QList<Ref<IInterface>> lElements;
  const QItemSelectionModel* lSelection = fView->selectionModel();
  if (!lSelection || !fElementOfIndex)
    return lElements;
  QSet<QPair<int, QModelIndex>> lRows;
  for (const QModelIndex& lIndex : lSelection->selectedIndexes()) {
    if (!lIndex.isValid())
      continue;
    const QPair<int, QModelIndex> lRow(lIndex.row(), lIndex.parent());
    if (lRows.contains(lRow))
      continue;
    // Noted before the lookup, so a row without an element is not asked for again at its next
    // column.
    lRows.insert(lRow);
    if (const Ref<IInterface> lElement = fElementOfIndex(lIndex))
      lElements.append(lElement);
  }
  return lElements;
}

std::unique_ptr<QMimeData> TViewDragDrop::CreateMimeDataOfSelection(bool pCut) const
{
  QStringList lPaths;
  // Elements that are no IHierarchicalObject have no path and are left out, so the list can be
  // shorter than the selection or empty.
  for (const Ref<IInterface>& lElement : SelectedElements())
    if (const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(lElement))
      lPaths.append(lObject->GetFullPath());
  return TDragData::CreateMimeData(lPaths, pCut);
}

void TViewDragDrop::StartDrag(Qt::DropActions pSupportedActions)
{
  // Nothing leaves a restricted or read-only run, nor a run whose settings forbid drags.
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  if (lSettings->RestrictedMode || lSettings->ReadOnlyMode || !lSettings->AllowDragDrop)
    return;
  std::unique_ptr<QMimeData> lData = CreateMimeDataOfSelection(false);
  // With no file URI in the data there is nothing to drag; the check comes before the drag manager
  // is told anything, so it needs no undoing.
  if (!lData->hasFormat(QString::fromLatin1(TDragData::cUriListFormat)))
    return;
  if (fDragManager)
    fDragManager->SetDraggedItems(SelectedElements());
  // Qt deletes the QDrag itself once the drag is over, and setMimeData takes over the data, hence
  // the release() and no delete here.
  auto* lDrag = new QDrag(fView);
  lDrag->setMimeData(lData.release());
  // Blocks until the drop or the cancel, so the dragged items stay set for a drop back into the
  // own window and are cleared straight afterwards.
  lDrag->exec(pSupportedActions, Qt::CopyAction);
  if (fDragManager)
    fDragManager->SetDraggedItems({});
}

int TViewDragDrop::KeyStateOf(Qt::KeyboardModifiers pModifiers, Qt::MouseButtons pButtons) noexcept
{
  int lState = 0;
  if (pButtons & Qt::LeftButton)
    lState |= MK_LBUTTON;
  if (pButtons & Qt::RightButton)
    lState |= MK_RBUTTON;
  if (pModifiers & Qt::ShiftModifier)
    lState |= MK_SHIFT;
  if (pModifiers & Qt::ControlModifier)
    lState |= MK_CONTROL;
  return lState;
}

int TViewDragDrop::EffectsOf(Qt::DropActions pActions) noexcept
{
  int lEffects = DROPEFFECT_NONE;
  if (pActions & Qt::CopyAction)
    lEffects |= DROPEFFECT_COPY;
  if (pActions & Qt::MoveAction)
    lEffects |= DROPEFFECT_MOVE;
  if (pActions & Qt::LinkAction)
    lEffects |= DROPEFFECT_LINK;
  return lEffects;
}

// One action is picked when several bits are set, with move before copy before link:
// DROPEFFECT_COPY | DROPEFFECT_MOVE gives Qt::MoveAction.
Qt::DropAction TViewDragDrop::ActionOf(int pEffect) noexcept
{
  if (pEffect & DROPEFFECT_MOVE)
    return Qt::MoveAction;
  if (pEffect & DROPEFFECT_COPY)
    return Qt::CopyAction;
  if (pEffect & DROPEFFECT_LINK)
    return Qt::LinkAction;
  return Qt::IgnoreAction;
}

void TViewDragDrop::Answer(QDropEvent* pEvent, int pEffect)
{
  // The action is set as well as the event ignored, since the drag source reads the action as the
  // result of the drag.
  if (pEffect == DROPEFFECT_NONE) {
    pEvent->setDropAction(Qt::IgnoreAction);
    pEvent->ignore();
    return;
  }
  pEvent->setDropAction(ActionOf(pEffect));
  pEvent->accept();
}

Ref<IInterface> TViewDragDrop::ElementAt(const QPoint& pPosition) const
{
  const QModelIndex lIndex = fView->indexAt(pPosition);
  return lIndex.isValid() && fElementOfIndex ? fElementOfIndex(lIndex) : nullptr;
}

bool TViewDragDrop::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  // fViewport is compared before fView is touched; once the viewport is gone the pointer is null
  // and the event goes to the base class.
  if (!fViewport || pWatched != fViewport.data() || !fDragManager)
    return QObject::eventFilter(pWatched, pEvent);
  switch (pEvent->type()) {
  case QEvent::MouseButtonPress: {
    auto* lMouse = static_cast<QMouseEvent*>(pEvent);
    const QModelIndex lIndex = fView->indexAt(lMouse->position().toPoint());
    // A finger or a pen has no press-then-drag of its own: its press starts the drag too.
    const QPointingDevice* lDevice = lMouse->pointingDevice();
    const bool lTouchOrPen = lDevice && (lDevice->type() == QInputDevice::DeviceType::TouchScreen ||
                                         lDevice->type() == QInputDevice::DeviceType::Stylus ||
                                         lDevice->type() == QInputDevice::DeviceType::Airbrush);
    // The filter runs before the view handles the press, so isSelected tells the state before this
    // press. A mouse press on an unselected row therefore just selects it.
    fDragPending = lMouse->button() == Qt::LeftButton && lIndex.isValid() && fView->selectionModel() &&
                   (fManualDragStart || lTouchOrPen || fView->selectionModel()->isSelected(lIndex));
    fPressPosition = lMouse->position().toPoint();
    // Not consumed: the view still has to do its own selecting.
    return false;
  }
  case QEvent::MouseMove: {
    auto* lMouse = static_cast<QMouseEvent*>(pEvent);
    // Manhattan length adds both axes: with a start distance of 10, a move by (6, 5) gives 11 and
    // starts the drag, one by (4, 5) gives 9 and does not.
    if (fDragPending && (lMouse->buttons() & Qt::LeftButton) &&
        (lMouse->position().toPoint() - fPressPosition).manhattanLength() >= QApplication::startDragDistance()) {
      // Cleared first, because StartDrag runs an event loop of its own and a move arriving there
      // must not start a second drag.
      fDragPending = false;
      StartDrag();
      return true;
    }
    return false;
  }
  case QEvent::MouseButtonRelease: fDragPending = false; return false;
  case QEvent::DragEnter:
  case QEvent::DragMove: {
    auto* lDrag = static_cast<QDragMoveEvent*>(pEvent);
    const Ref<IDataObject> lData = Make<TMimeDataObject>(*lDrag->mimeData());
    // The drag manager gets the point in screen coordinates, whereas ElementAt needs it in those
    // of the viewport.
    QPoint lPoint = fView->viewport()->mapToGlobal(lDrag->position().toPoint());
    // Starts as everything the source allows; what lEffect holds after an accepting DragOver is
    // answered, and a refusal turns it into none.
    int lEffect = EffectsOf(lDrag->possibleActions());
    if (!fDragManager->DragOver(lData, fBackground, ElementAt(lDrag->position().toPoint()),
                                KeyStateOf(lDrag->modifiers(), lDrag->buttons()), lPoint, lEffect))
      lEffect = DROPEFFECT_NONE;
    Answer(lDrag, lEffect);
    // Consumed, so the view's own drag and drop handling does not overrule the answer.
    return true;
  }
  case QEvent::DragLeave: fDragManager->DragLeave(); return true;
  case QEvent::Drop: {
    auto* lDrop = static_cast<QDropEvent*>(pEvent);
    const Ref<IDataObject> lData = Make<TMimeDataObject>(*lDrop->mimeData());
    QPoint lPoint = fView->viewport()->mapToGlobal(lDrop->position().toPoint());
    const int lEffect =
        fDragManager->DragDrop(lData, fBackground, lPoint, KeyStateOf(lDrop->modifiers(), lDrop->buttons()));
    Answer(lDrop, lEffect);
    return true;
  }
  default: return QObject::eventFilter(pWatched, pEvent);
  }
}
