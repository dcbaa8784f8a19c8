// TQivDropFiles: a drop target for files. It turns what is dropped into a list of file-system
// paths and hands it to its owner through OnDrop (the directory tree scans dropped folders).
// Headless: there is no window to register and no drag image to show; whoever receives the
// window system's drag events forwards them through IDropTarget. Names that are no local
// paths (virtual items of other programs) are left out: nothing here can ask their source
// for a copy.
//
// Threads: main thread only, like the drag events.
#pragma once

#include "presenters/framework/Qiv.Presenter.Interfaces.h"

#include <QStringList>
#include <functional>

// A dragged data object that carries file names (the window system's file list).
class IFileNamesDataObject : public virtual IDataObject
{
public:
  virtual QStringList GetFileNames() = 0;
};

// What the owner may answer for a drag: the effect it allows.
enum TQivDropEffect : uint8_t { deDefault, deCopy, deMove, deLink, deNone };
QIV_ENUM_NAMES(TQivDropEffect, "deDefault", "deCopy", "deMove", "deLink", "deNone");

// The drop-effect mask of a choice: deDefault allows copy, move and link at once.
int DropEffectOf(TQivDropEffect pEffect) noexcept;
// A mask back to a choice: one effect names it, anything else is deDefault.
TQivDropEffect CopyModeFromDropEffect(int pEffect) noexcept;

class TQivDropFiles : public TInterfacedObject, public virtual IDropTarget
{
public:
  // Sender, key state, point, and the effect the handler may change.
  using TDragDropEvent =
      std::function<void(TQivDropFiles* pSender, int pKeyState, const QPoint& pPoint, TQivDropEffect& pEffect)>;

  TQivDropFiles() = default;

  // The paths of the current or last drop.
  QStringList DroppedFiles() const { return fDroppedFiles; }
  bool Enabled() const { return fEnabled; }
  // A disabled target refuses every drag (effect none).
  void SetEnabled(bool pValue) { fEnabled = pValue; }

  TDragDropEvent OnDrop;
  TDragDropEvent OnDragOver;
  TDragDropEvent OnDragEnter;
  std::function<void(TQivDropFiles* pSender)> OnDragLeave;

  // ---- IDropTarget
  bool DragEnter(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect) override;
  bool DragOver(int pKeyState, const QPoint& pPoint, int& pEffect) override;
  bool DragLeave() override;
  bool Drop(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect) override;

  // A local file-system path: absolute.
  static bool IsFileSystemPath(const QString& pName);

private:
  void ReadFileNames(const Ref<IDataObject>& pDataObject);

  bool fEnabled = true;
  QStringList fDroppedFiles;
  Ref<IDataObject> fDataObject; // the data object of the current drag
};
