// TDragManager: the drag and drop of tree elements between the views of one window and
// between the views and the desktop (IDragManager). Views forward their drag events to it
// with the element under the cursor; it chooses the drop target of that element (a folder
// of a file-system root: TElementDropTarget) or of the view's background
// (IBackgroundDroppable), forwards the four IDropTarget calls to it, asks before system
// folders are moved, and refreshes both sides after a drop.
//
// TElementDropTarget: a folder element that takes dropped files. Only local files are
// taken: data that carries any URI other than a local "file:" one is refused as a whole
// and nothing of it is fetched. A drop copies or moves the files into the folder through
// the file-operation engine of the container (IFileOperationEngine), keeping their names;
// an existing name is kept, never replaced.
//
// Threads: main thread only (the drag events); the operation itself runs on the engine's
// pool and reports its end through the finish callback there.
#pragma once

#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.DragData.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"

#include <QList>

// The further key-state flags of a drag (MK_RBUTTON is with the drop effects).
inline constexpr int MK_LBUTTON = 1;
inline constexpr int MK_SHIFT = 4;
inline constexpr int MK_CONTROL = 8;

class TElementDropTarget : public TInterfacedObject, public virtual IDropTarget
{
public:
  // pFolder: the folder dropped onto; pOnFinished (may be empty) is given to the engine.
  TElementDropTarget(const Ref<IHierarchicalObject>& pFolder, TOnOperationFinishedEvent pOnFinished);

  // The effect of a drag with pKeyState over pAllowed: Ctrl copies, Shift moves, data
  // marked as cut moves, anything else copies; an effect that is not allowed falls back
  // to the other one. DROPEFFECT_NONE when neither is allowed.
  static int ChooseEffect(int pKeyState, int pAllowed, bool pCut) noexcept;
  // Whether the files may go into pFolderPath: none is foreign, there is at least one,
  // and none is the folder itself, lies above it or is already directly in it.
  static bool CanTake(const TDragData::TDroppedFiles& pFiles, const QString& pFolderPath);

  // ---- IDropTarget
  bool DragEnter(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect) override;
  bool DragOver(int pKeyState, const QPoint& pPoint, int& pEffect) override;
  bool DragLeave() override;
  // Runs the copy or move (chosen from pEffect as in ChooseEffect) and answers its effect.
  // False without an engine in the container or for data it cannot take.
  bool Drop(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect) override;

  const Ref<IHierarchicalObject>& GetFolder() const { return fFolder; }

private:
  // The files of pDataObject (none when it is no drag data of files).
  static TDragData::TDroppedFiles FilesOf(const Ref<IDataObject>& pDataObject);

  Ref<IHierarchicalObject> fFolder;
  TOnOperationFinishedEvent fOnFinished;
  TDragData::TDroppedFiles fFiles; // of the current drag; empty outside one
  bool fAcceptable = false;        // fFiles may be dropped here
};

class TDragManager : public TInterfacedObject, public virtual IDragManager
{
public:
  explicit TDragManager(TRefreshableQuery pOnGetDefaultRefreshable);

  // ---- IDragManager
  bool DragOver(const Ref<IDataObject>& pDataObject, const Ref<IBackgroundDroppable>& pBackground,
                const Ref<IInterface>& pDropItem, int pKeyState, QPoint& pPoint, int& pEffect) override;
  int DragDrop(const Ref<IDataObject>& pDataObject, const Ref<IBackgroundDroppable>& pBackground, QPoint& pPoint,
               int pKeyState) override;
  void SetDraggedItems(const QList<Ref<IInterface>>& pItems) override;
  void DragLeave() override;

  // The drop target of an element: a TElementDropTarget for a folder of a file-system root
  // that supports IRootOperations and is not being removed; nil otherwise.
  virtual Ref<IDropTarget> GetDropTarget(const Ref<IHierarchicalObject>& pElement);
  // Given to the drop targets made from now on (the engine calls it at an operation's end).
  void SetOnDropFinished(TOnOperationFinishedEvent pOnFinished) { fOnDropFinished = std::move(pOnFinished); }

  const QList<Ref<IInterface>>& GetDraggedItems() const { return fDraggedItems; }
  bool HasDropTarget() const { return static_cast<bool>(fShellDropItem); }

protected:
  // Whether a move of the dragged items may go on (the warning before system folders).
  virtual bool ConfirmDropOfDraggedItems();
  // Refreshes the drop side (pRefreshable, else the default refreshable) and the dragged
  // items of roots that do not follow the file system.
  virtual void RefreshAfterDrop(const Ref<IInterface>& pRefreshable);

private:
  // Forgets the dragged items when one of them is being removed.
  void ValidateDraggedItems();
  void ForgetDrag();

  QList<Ref<IInterface>> fDraggedItems;
  int fLastAcceptedEffect = 0;
  int fLastShiftState = 0;
  Ref<IInterface> fDropItem;
  Ref<IDropTarget> fShellDropItem;
  TRefreshableQuery fOnGetDefaultRefreshable;
  TOnOperationFinishedEvent fOnDropFinished;
};
