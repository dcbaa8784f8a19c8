// What the folder views share when files are dropped on them: the effect that the keys of a
// drag ask for, the drop itself (copies and moves through the file-operation engine via
// TQivShellClipboard, links as symbolic links of the shell item) and the files an engine
// operation did. The folder tree and the folder list drop through here.
//
// The files come from TDragData (file URIs of this host only, the data bounded): a drop
// that TElementDropTarget::CanTake refuses (foreign data, a folder into itself or below
// itself, files already in the folder) does nothing.
//
// Threads: DropFiles on the main thread; the engine ends on its pool, and what DropFiles
// reports reaches the main thread through QueueOnMainThread.
#pragma once

#include "core/shell/Qiv.Shell.Types.Enums.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QMenu;
class QMimeData;
class QPoint;
class QWidget;

namespace TShellDrop {

// The drop effect (DROPEFFECT_*) a drag with pKeyState asks for out of pAllowed: Ctrl and
// Shift together link, Ctrl copies, Shift moves; without either, data marked as cut moves,
// else pProposed (the source's proposal) when it is allowed. What is not allowed falls back
// to copy, then move, then link; DROPEFFECT_NONE when nothing is.
int EffectOfKeyState(int pKeyState, int pAllowed, bool pCut, int pProposed) noexcept;

// The paths of pPaths that an engine operation did: not those that failed, and after a
// cancel only those it handled.
QStringList DonePaths(const QStringList& pPaths, const THierarchicalObjects& pHandled,
                      const THierarchicalObjects& pFailed, bool pCancelled);

// The end of a drop on the main thread: the effect carried out and the files it did.
using TOnDropDone = std::function<void(int pEffect, const QStringList& pDone)>;

// The menu a drop made with the right button shows where it was released: "Copy Here",
// "Move Here", "Create Link Here", a separator and "Cancel", each action carrying its
// effect. Only the entries of pAllowed are enabled; pDefault is the default entry.
std::unique_ptr<QMenu> CreateDropMenu(int pAllowed, int pDefault);

// Shows the drop menu at pGlobalPos until a choice: the effect chosen, DROPEFFECT_NONE for
// Cancel or a menu closed without a choice.
int ChooseDropEffect(const QPoint& pGlobalPos, int pAllowed, int pDefault);

// Carries out a drop of pFiles into pFolder with pEffect (DROPEFFECT_COPY, _MOVE or _LINK):
// copies and moves through the file-operation engine, links made at once (a taken name is
// never replaced). pKeyState is the key state the drag moved with: with MK_RBUTTON the drop
// menu (ChooseDropEffect at the cursor) asks first, offering the effects of pAllowed (the
// source's and the target's), pEffect as the default. The effect carried out;
// DROPEFFECT_NONE, with nothing done, for data the folder does not take, no effect or a
// cancelled menu. pOnDone (may be empty) hears on the main thread what was done.
int DropFiles(const TDragData::TDroppedFiles& pFiles, const QString& pFolder, int pEffect, TOnDropDone pOnDone,
              int pKeyState = 0, int pAllowed = DROPEFFECT_NONE);

// Drags pData out of pSource with the effects pAllowed (DROPEFFECT_*) until the drop or
// the cancel (Escape, another button); the effect that happened, DROPEFFECT_NONE for none.
// pSource may be gone when it returns: the caller checks that first.
int RunDrag(QWidget* pSource, std::unique_ptr<QMimeData> pData, int pAllowed);

// The operations a drag out that ended with pEffect did: {sopDrag}, with sopCopy for a
// copy, sopMove and sopRemove for a move.
TQivShellOperations DragOperationsOf(int pEffect);

} // namespace TShellDrop
