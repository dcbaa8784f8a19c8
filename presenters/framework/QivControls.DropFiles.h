// TQivDropFiles: a drop target for files. It turns what is dropped into a list of file-system
// paths and hands it to its owner through OnDrop (the directory tree scans dropped folders).
// Headless: there is no window to register and no drag image to show; whoever receives the
// window system's drag events forwards them through IDropTarget.
//
// Virtual items (names without a path of their own whose contents the source hands over:
// an image dragged out of a browser, a file out of an archive) are copied on the drop into
// a folder of this instance's own below the user's private temporary folder, and their
// copies are listed; the whole folder goes when the instance does. A drop takes at most
// cMaxVirtualItems such items and cMaxDropBytes of their contents together; beyond either
// it is refused and nothing is written. Names are cleaned so that none leaves the folder,
// and every copy is a new file (never through a link, never over another).
//
// Threads: main thread only, like the drag events.
#pragma once

#include "presenters/framework/Qiv.Presenter.Interfaces.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

// A dragged data object that carries file names (the window system's file list).
class IFileNamesDataObject : public virtual IDataObject
{
public:
  virtual QStringList GetFileNames() = 0;
};

// A dragged data object that also hands over the contents of its names that are no paths.
class IFileContentsDataObject : public virtual IDataObject
{
public:
  // The contents of the name at pIndex of GetFileNames, at most pMaxBytes of them; false
  // when the source gives none or more.
  virtual bool GetFileContents(int pIndex, int64_t pMaxBytes, QByteArray& pContents) = 0;
};

// What the owner may answer for a drag: the effect it allows.
enum TQivDropEffect : uint8_t { deDefault, deCopy, deMove, deLink, deNone };
QIV_ENUM_NAMES(TQivDropEffect, "deDefault", "deCopy", "deMove", "deLink", "deNone");

// The drop-effect mask of a choice: deDefault allows copy, move and link at once.
int DropEffectOf(TQivDropEffect pEffect) noexcept;
// A mask back to a choice: one effect names it, anything else is deDefault.
TQivDropEffect CopyModeFromDropEffect(int pEffect) noexcept;

// A set of choices, one bit per TQivDropEffect (bit 1 << effect).
using TQivDropEffects = uint8_t;
constexpr TQivDropEffects DropEffectsOf(std::initializer_list<TQivDropEffect> pEffects) noexcept
{
  TQivDropEffects lSet = 0;
  for (TQivDropEffect lEffect : pEffects)
    lSet |= TQivDropEffects(1u << lEffect);
  return lSet;
}
// The drop-effect mask of a set: every effect of its members; a set holding deDefault
// allows all three, one holding deNone none.
int DropEffectsToOle(TQivDropEffects pEffects) noexcept;
// Stores pNew in pOld, normalised against what pOld held: deNone, then deDefault, newly
// added replaces every other member; one already held is dropped when others come with it.
// ({deDefault} + deCopy gives {deCopy}; {deCopy} + deNone gives {deNone}.)
void NormalizeDropEffects(TQivDropEffects& pOld, TQivDropEffects pNew) noexcept;
// The drop-effect mask of a control's copy mode: deDefault takes the allowed set; every
// other mode allows exactly its own effect, whatever pAllowed holds.
int DropEffectFromCopyMode(TQivDropEffect pCopyMode, TQivDropEffects pAllowed) noexcept;

class TQivDropFiles : public TInterfacedObject, public virtual IDropTarget
{
public:
  // Sender, key state, point, and the effect the handler may change.
  using TQivDragDropEvent =
      std::function<void(TQivDropFiles* pSender, int pKeyState, const QPoint& pPoint, TQivDropEffect& pEffect)>;

  // The most virtual items one drop copies.
  static constexpr int cMaxVirtualItems = 256;
  // The name of a copy whose source gave no usable name.
  static inline const QString cDefaultFileName = QStringLiteral("Dropped item");

  TQivDropFiles() = default;
  // Removes the temporary root folder with every copy in it.
  ~TQivDropFiles() override;

  // The class name and the release of the control library.
  static QString Version() { return QStringLiteral("TQivDropFiles V12.3.0.931"); }
  // The data object of the current drag; nil outside a drag.
  const Ref<IDataObject>& DataObject() const { return fDataObject; }

  // The paths of the current or last drop.
  QStringList DroppedFiles() const { return fDroppedFiles; }
  bool Enabled() const { return fEnabled; }
  // A disabled target refuses every drag (effect none).
  void SetEnabled(bool pValue) { fEnabled = pValue; }
  // Whether virtual items are taken (as copies); on by default. Off, they are left out.
  bool UseTemporaryFiles() const { return fUseTemporaryFiles; }
  void SetUseTemporaryFiles(bool pValue) { fUseTemporaryFiles = pValue; }
  // The copies made so far.
  QStringList TempFiles() const { return fTempFiles; }
  // This instance's temporary root folder: the user's temporary folder and the instance's
  // address in decimal; empty until a drag needed it.
  QString TempRootFolder() const { return fTempRootFolder; }

  TQivDragDropEvent OnDrop;
  TQivDragDropEvent OnDragOver;
  TQivDragDropEvent OnDragEnter;
  std::function<void(TQivDropFiles* pSender)> OnDragLeave;

  // ---- IDropTarget
  // DragEnter and Drop raise EOSError when the folder for the copies cannot be made.
  bool DragEnter(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect) override;
  bool DragOver(int pKeyState, const QPoint& pPoint, int& pEffect) override;
  bool DragLeave() override;
  bool Drop(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect) override;

  // A local file-system path: absolute.
  static bool IsFileSystemPath(const QString& pName);
  // A name given by a drag's source as the name of one file in a folder: "/", NUL and other
  // control characters become "_", blanks around it go, "", "." and ".." become
  // cDefaultFileName, and it is shortened (before its extension) to 255 bytes as a file name.
  static QString CleanFileName(const QString& pName);

private:
  struct TVirtualItem
  {
    int Index = 0; // in the data object's names
    QString Path;  // of the copy
  };

  // The names of the data object: paths as they are, virtual items (with the temporary
  // files on and contents to be had) as paths of copies in a new temporary folder. False
  // when there are more virtual items than a drop may take.
  bool ReadFileNames(const Ref<IDataObject>& pDataObject);
  // Makes the folder of the current drag's copies (and the root); raises EOSError.
  void CreateTempDropTargetFolder();
  // Fetches every virtual item's contents, then writes the copies; on any failure removes
  // what it wrote and answers false.
  bool WriteVirtualItems(const Ref<IDataObject>& pDataObject);

  bool fEnabled = true;
  bool fUseTemporaryFiles = true;
  QStringList fDroppedFiles;
  QStringList fTempFiles;
  std::vector<TVirtualItem> fVirtualItems; // of the current or last drag
  QString fTempRootFolder;
  QString fTempDropTargetFolder; // the copies of the current drag
  Ref<IDataObject> fDataObject;  // the data object of the current drag
};
