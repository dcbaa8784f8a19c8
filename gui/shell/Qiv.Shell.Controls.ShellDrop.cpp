/*
 * Carries a file drag from its start to the finished drop: RunDrag runs the source side,
 * EffectOfKeyState chooses an effect from keys and permissions, and DropFiles carries it out. A
 * drop with the right button first asks through a menu. Links are made here one by one, while
 * copies and moves go to the clipboard's transfer. Both ways report the paths that succeeded
 * through a callback queued on the main thread.
 */
#include "gui/shell/Qiv.Shell.Controls.ShellDrop.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.DragManager.h"
#include "shellitems/Qiv.Shell.Clipboard.h"
#include "shellitems/Qiv.Shell.Errors.h"
#include "shellitems/QivItemIdList.Helpers.h"
#include "shellitems/QivItemIdList.h"

#include <QCursor>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <algorithm>
#include <array>

namespace TShellDrop {

// Modifier keys come first, then a cut, then the proposed effect. Control therefore copies even
// cut files. A proposal counts only if it is exactly one effect, not a combination.
int EffectOfKeyState(int pKeyState, int pAllowed, bool pCut, int pProposed) noexcept
{
  const bool lControl = (pKeyState & MK_CONTROL) != 0;
  const bool lShift = (pKeyState & MK_SHIFT) != 0;
  int lWanted = DROPEFFECT_NONE;
  if (lControl && lShift)
    lWanted = DROPEFFECT_LINK;
  else if (lControl)
    lWanted = DROPEFFECT_COPY;
  else if (lShift || pCut)
    lWanted = DROPEFFECT_MOVE;
  else if (pProposed == DROPEFFECT_COPY || pProposed == DROPEFFECT_MOVE || pProposed == DROPEFFECT_LINK)
    lWanted = pProposed;
  // A wish that is not allowed gives way to the first allowed effect. With copy and move allowed,
  // Control and Shift ask for a link and get a copy.
  if ((pAllowed & lWanted) != 0)
    return lWanted;
  for (const int lEffect : {DROPEFFECT_COPY, DROPEFFECT_MOVE, DROPEFFECT_LINK})
    if ((pAllowed & lEffect) != 0)
      return lEffect;
  return DROPEFFECT_NONE;
}

// A failed path is never done. After a complete run every other path counts, but after a cancel
// only those reported as handled do. For A, B and C with A handled and B failed, the result is A
// and C, or only A if cancelled. Paths must match exactly as strings.
QStringList DonePaths(const QStringList& pPaths, const THierarchicalObjects& pHandled,
                      const THierarchicalObjects& pFailed, bool pCancelled)
{
  QStringList lDone;
  for (const QString& lPath : pPaths) {
    const auto lIsPath = [&lPath](const Ref<IHierarchicalObject>& pObject) {
      return pObject && pObject->GetFullPath() == lPath;
    };
    if (std::any_of(pFailed.begin(), pFailed.end(), lIsPath))
      continue;
    if (pCancelled && std::none_of(pHandled.begin(), pHandled.end(), lIsPath))
      continue;
    lDone.append(lPath);
  }
  return lDone;
}

namespace {

// Links are no operation of the engine: each is one symlinkat, made here.
QStringList LinkFiles(const QStringList& pPaths, const QString& pFolder)
{
  QStringList lDone;
  // The try sits inside the loop so that one failure costs only its own file.
  for (const QString& lPath : pPaths)
    try {
      if (TShellLinkHelper::AddLinkTo(TQivItemIdList::Parse(lPath), pFolder, QString()))
        lDone.append(lPath);
    } catch (const ENavloraError&) {
      // a taken name or an unwritable folder: that file is not linked, the others are
    }
  return lDone;
}

} // namespace

std::unique_ptr<QMenu> CreateDropMenu(int pAllowed, int pDefault)
{
  auto lMenu = std::make_unique<QMenu>();
  lMenu->setAccessibleName(ResStr("Drop menu"));
  const std::array<std::pair<int, QString>, 3> lEntries = {std::pair{DROPEFFECT_COPY, ResStr("Copy Here")},
                                                           std::pair{DROPEFFECT_MOVE, ResStr("Move Here")},
                                                           std::pair{DROPEFFECT_LINK, ResStr("Create Link Here")}};
  for (const auto& [lEffect, lCaption] : lEntries) {
    QAction* lAction = lMenu->addAction(lCaption);
    // The effect travels in the action's data, which is how ChooseDropEffect reads the choice
    // back.
    lAction->setData(lEffect);
    lAction->setEnabled((pAllowed & lEffect) != 0);
    // An effect that is not allowed never becomes the default, so the menu may have none.
    if (lEffect == pDefault && lAction->isEnabled())
      lMenu->setDefaultAction(lAction);
  }
  lMenu->addSeparator();
  lMenu->addAction(ResStr("Cancel"))->setData(DROPEFFECT_NONE);
  return lMenu;
}

int ChooseDropEffect(const QPoint& pGlobalPos, int pAllowed, int pDefault)
{
  const std::unique_ptr<QMenu> lMenu = CreateDropMenu(pAllowed, pDefault);
  const QAction* lChosen = lMenu->exec(pGlobalPos, lMenu->defaultAction());
  // Closing the menu without a choice yields a null action, which counts as Cancel.
  const int lEffect = lChosen ? lChosen->data().toInt() : DROPEFFECT_NONE;
  return (pAllowed & lEffect) != 0 ? lEffect : DROPEFFECT_NONE;
}

// Returns the effect that was taken on, not its success: the list given to pOnDone tells which
// files made it. When the result is DROPEFFECT_NONE, pOnDone is not called.
int DropFiles(const TDragData::TDroppedFiles& pFiles, const QString& pFolder, int pEffect, TOnDropDone pOnDone,
              int pKeyState, int pAllowed)
{
  if (!TElementDropTarget::CanTake(pFiles, pFolder) || pEffect == DROPEFFECT_NONE)
    return DROPEFFECT_NONE;
  // A drag with the right button asks what to do where it was released.
  if ((pKeyState & MK_RBUTTON) != 0)
    pEffect = ChooseDropEffect(QCursor::pos(), pAllowed | pEffect, pEffect);
  if (pEffect == DROPEFFECT_LINK) {
    const QStringList lDone = LinkFiles(pFiles.Paths, pFolder);
    if (pOnDone)
      QueueOnMainThread([pOnDone, lDone] { pOnDone(DROPEFFECT_LINK, lDone); });
    return DROPEFFECT_LINK;
  }
  if (pEffect != DROPEFFECT_COPY && pEffect != DROPEFFECT_MOVE)
    return DROPEFFECT_NONE;
  // The completion handler keeps its own copies of the paths, callback and effect, so it does not
  // depend on pFiles or the parameters still existing.
  const QStringList lPaths = pFiles.Paths;
  TQivShellClipboard::Transfer(lPaths, pFolder, pEffect == DROPEFFECT_MOVE,
                               [pOnDone, lPaths, pEffect](const TFileOperationOptions&,
                                                          const THierarchicalObjects& pHandled,
                                                          const THierarchicalObjects& pFailed, bool pCancelled) {
                                 if (!pOnDone)
                                   return;
                                 const QStringList lDone = DonePaths(lPaths, pHandled, pFailed, pCancelled);
                                 QueueOnMainThread([pOnDone, pEffect, lDone] { pOnDone(pEffect, lDone); });
                               });
  return pEffect;
}

int RunDrag(QWidget* pSource, std::unique_ptr<QMimeData> pData, int pAllowed)
{
  Qt::DropActions lActions;
  if (pAllowed & DROPEFFECT_COPY)
    lActions |= Qt::CopyAction;
  if (pAllowed & DROPEFFECT_MOVE)
    lActions |= Qt::MoveAction;
  if (pAllowed & DROPEFFECT_LINK)
    lActions |= Qt::LinkAction;
  // Created with new because Qt deletes the drag object itself once the drag is over. It also
  // takes ownership of the data, hence the release().
  auto* lDrag = new QDrag(pSource);
  lDrag->setMimeData(pData.release());
  // The drag's own event loop runs until the drop or the cancel (Escape, another button).
  switch (lDrag->exec(lActions, (lActions & Qt::MoveAction) ? Qt::MoveAction : Qt::CopyAction)) {
  case Qt::CopyAction: return DROPEFFECT_COPY;
  case Qt::MoveAction: return DROPEFFECT_MOVE;
  case Qt::LinkAction: return DROPEFFECT_LINK;
  default: return DROPEFFECT_NONE;
  }
}

TQivShellOperations DragOperationsOf(int pEffect)
{
  // Only a move adds sopRemove, since the files then leave their source. A link or no effect
  // leaves just sopDrag.
  TQivShellOperations lOperations{sopDrag};
  if (pEffect == DROPEFFECT_COPY)
    lOperations.Include(sopCopy);
  else if (pEffect == DROPEFFECT_MOVE) {
    lOperations.Include(sopMove);
    lOperations.Include(sopRemove);
  }
  return lOperations;
}

} // namespace TShellDrop
