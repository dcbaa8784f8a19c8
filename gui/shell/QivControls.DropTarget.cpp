/*
 * Connects Qt's drag events on one widget to a drop component that thinks in data objects, key
 * states and effect bits. The event filter turns each event into a call on that component:
 * DragEnter with the data, DragOver while moving, then DragLeave or Drop. The effect that comes
 * back is translated into a Qt action by ApplyEffect. The drag's data is looked at on enter and
 * again on drop, not while moving.
 */
#include "gui/shell/QivControls.DropTarget.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QWidget>

namespace {

const QString cUriListFormat = QStringLiteral("text/uri-list");

// The file names of a drag as the drop-files component reads them.
class TFileNamesDataObject : public TInterfacedObject, public virtual IFileNamesDataObject
{
public:
  explicit TFileNamesDataObject(QStringList pFiles)
      : fFiles(std::move(pFiles))
  {
  }
  QStringList GetFileNames() override { return fFiles; }

private:
  const QStringList fFiles;
};

int EffectOfAction(Qt::DropAction pAction)
{
  switch (pAction) {
  case Qt::CopyAction: return DROPEFFECT_COPY;
  case Qt::MoveAction: return DROPEFFECT_MOVE;
  case Qt::LinkAction: return DROPEFFECT_LINK;
  default: return DROPEFFECT_NONE;
  }
}

} // namespace

TQivControlDropTarget::TQivControlDropTarget(QWidget* pControl, Ref<TQivDropFiles> pDropFiles)
    : QObject(pControl)
    , fControl(pControl)
    , fDropFiles(std::move(pDropFiles))
{
  // Qt sends drag events only to widgets that accept drops. As a child of the control, this object
  // is destroyed along with it.
  pControl->setAcceptDrops(true);
  pControl->installEventFilter(this);
}

QStringList TQivControlDropTarget::LocalFilesOf(const QMimeData* pData)
{
  if (!pData || !pData->hasFormat(cUriListFormat))
    return {};
  try {
    // A list that cannot be read counts as no files, which lets DataObjectOf go on to look for a
    // virtual item.
    return ReadLocalFileUriList(pData->data(cUriListFormat), cMaxDropBytes);
  } catch (const EOSError&) {
    return {};
  }
}

// Local files come first; a virtual item is considered only when there are none and the component
// allows temporary files. Null means there is nothing to drop.
Ref<IDataObject> TQivControlDropTarget::DataObjectOf(const QMimeData* pData) const
{
  if (!pData)
    return nullptr;
  const QStringList lFiles = LocalFilesOf(pData);
  if (!lFiles.isEmpty())
    return Make<TFileNamesDataObject>(lFiles);
  if (!fDropFiles->UseTemporaryFiles())
    return nullptr;
  TDragData::TVirtualItem lItem = TDragData::FindVirtualItem(*pData);
  if (lItem.Format.isEmpty())
    return nullptr;
  return Make<TVirtualItemDataObject>(*pData, std::move(lItem));
}

// Builds a bit mask: the left button with Shift and Control held gives 0x0001 + 0x0004 + 0x0008 =
// 0x000D.
int TQivControlDropTarget::KeyStateOf(const QDropEvent* pEvent)
{
  int lState = 0;
  if (pEvent->buttons() & Qt::LeftButton)
    lState |= 0x0001;
  if (pEvent->buttons() & Qt::RightButton)
    lState |= 0x0002;
  if (pEvent->modifiers() & Qt::ShiftModifier)
    lState |= 0x0004;
  if (pEvent->modifiers() & Qt::ControlModifier)
    lState |= 0x0008;
  if (pEvent->modifiers() & Qt::AltModifier)
    lState |= 0x0020;
  return lState;
}

void TQivControlDropTarget::ApplyEffect(QDropEvent* pEvent, int pEffect)
{
  const int lProposed = EffectOfAction(pEvent->proposedAction());
  const Qt::DropActions lPossible = pEvent->possibleActions();
  // The action the source proposes wins if the component allows it. Otherwise copy, move and link
  // are tried in that order, and only those the source offers: a proposed move answered with copy
  // or link becomes a copy, if possible. DROPEFFECT_NONE matches nothing and ends in ignore.
  if ((pEffect & lProposed) != 0) {
    pEvent->acceptProposedAction();
    return;
  }
  for (const auto& [lEffect, lAction] :
       {std::pair{DROPEFFECT_COPY, Qt::CopyAction}, std::pair{DROPEFFECT_MOVE, Qt::MoveAction},
        std::pair{DROPEFFECT_LINK, Qt::LinkAction}})
    if ((pEffect & lEffect) != 0 && (lPossible & lAction)) {
      pEvent->setDropAction(lAction);
      pEvent->accept();
      return;
    }
  pEvent->ignore();
}

bool TQivControlDropTarget::eventFilter(QObject* pWatched, QEvent* pEvent)
{
  if (pWatched != fControl)
    return false;
  switch (pEvent->type()) {
  case QEvent::DragEnter: {
    auto* lEvent = static_cast<QDragEnterEvent*>(pEvent);
    const Ref<IDataObject> lData = DataObjectOf(lEvent->mimeData());
    int lEffect = DROPEFFECT_NONE;
    bool lTaken = false;
    try {
      lTaken = lData && fDropFiles->DragEnter(lData, KeyStateOf(lEvent), lEvent->position().toPoint(), lEffect);
    } catch (const Exception& lError) {
      TDebugLog::LogMessage(lError.Message());
    }
    // Also reached after an exception, as lTaken is still false then. Returning true keeps the
    // event from the widget's own handlers.
    if (!lTaken) {
      lEvent->ignore();
      return true;
    }
    ApplyEffect(lEvent, lEffect);
    return true;
  }
  case QEvent::DragMove: {
    auto* lEvent = static_cast<QDragMoveEvent*>(pEvent);
    int lEffect = DROPEFFECT_NONE;
    if (!fDropFiles->DragOver(KeyStateOf(lEvent), lEvent->position().toPoint(), lEffect)) {
      lEvent->ignore();
      return true;
    }
    ApplyEffect(lEvent, lEffect);
    return true;
  }
  case QEvent::DragLeave: fDropFiles->DragLeave(); return true;
  case QEvent::Drop: {
    auto* lEvent = static_cast<QDropEvent*>(pEvent);
    // Read again: the data of the drop is what counts, and it may differ from the enter's.
    const Ref<IDataObject> lData = DataObjectOf(lEvent->mimeData());
    // The component may still be in the drag that DragEnter began, so it is told that the drag has
    // left before the drop is turned down.
    if (!lData) {
      fDropFiles->DragLeave();
      lEvent->ignore();
      return true;
    }
    // Unlike on enter and move, the component starts from the proposed action's effect here and
    // may change it.
    int lEffect = EffectOfAction(lEvent->proposedAction());
    bool lTaken = false;
    try {
      lTaken = fDropFiles->Drop(lData, KeyStateOf(lEvent), lEvent->position().toPoint(), lEffect);
    } catch (const Exception& lError) {
      TDebugLog::LogMessage(lError.Message());
    }
    if (!lTaken) {
      lEvent->ignore();
      return true;
    }
    ApplyEffect(lEvent, lEffect);
    return true;
  }
  default: return false;
  }
}
