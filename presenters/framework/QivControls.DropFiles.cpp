#include "presenters/framework/QivControls.DropFiles.h"

int DropEffectOf(TQivDropEffect pEffect) noexcept
{
  switch (pEffect) {
  case deDefault: return DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  case deCopy: return DROPEFFECT_COPY;
  case deMove: return DROPEFFECT_MOVE;
  case deLink: return DROPEFFECT_LINK;
  case deNone: return DROPEFFECT_NONE;
  }
  return DROPEFFECT_NONE;
}

TQivDropEffect CopyModeFromDropEffect(int pEffect) noexcept
{
  switch (pEffect) {
  case DROPEFFECT_NONE: return deNone;
  case DROPEFFECT_COPY: return deCopy;
  case DROPEFFECT_MOVE: return deMove;
  case DROPEFFECT_LINK: return deLink;
  default: return deDefault;
  }
}

bool TQivDropFiles::IsFileSystemPath(const QString& pName)
{
  return pName.startsWith(QLatin1Char('/'));
}

void TQivDropFiles::ReadFileNames(const Ref<IDataObject>& pDataObject)
{
  fDroppedFiles.clear();
  const Ref<IFileNamesDataObject> lNames = Supports<IFileNamesDataObject>(pDataObject);
  if (!lNames)
    return;
  for (const QString& lName : lNames->GetFileNames())
    if (IsFileSystemPath(lName))
      fDroppedFiles.append(lName);
}

bool TQivDropFiles::DragEnter(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect)
{
  pEffect = DROPEFFECT_NONE;
  if (!fEnabled)
    return false;
  fDataObject = pDataObject;
  ReadFileNames(pDataObject);
  TQivDropEffect lProposal = CopyModeFromDropEffect(DROPEFFECT_NONE);
  try {
    if (OnDragEnter)
      OnDragEnter(this, pKeyState, pPoint, lProposal);
  } catch (...) {
    fDroppedFiles.clear();
    pEffect = DROPEFFECT_NONE;
    return false;
  }
  pEffect = DropEffectOf(lProposal);
  return true;
}

bool TQivDropFiles::DragOver(int pKeyState, const QPoint& pPoint, int& pEffect)
{
  if (!fEnabled) {
    pEffect = DROPEFFECT_NONE;
    return false;
  }
  TQivDropEffect lProposal = CopyModeFromDropEffect(DROPEFFECT_COPY);
  if (OnDragOver)
    OnDragOver(this, pKeyState, pPoint, lProposal);
  pEffect = DropEffectOf(lProposal);
  return true;
}

bool TQivDropFiles::DragLeave()
{
  fDataObject = nullptr;
  if (OnDragLeave)
    OnDragLeave(this);
  return true;
}

bool TQivDropFiles::Drop(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect)
{
  pEffect = DROPEFFECT_NONE;
  if (!fEnabled)
    return false;
  // A drop without a preceding DragEnter (or with another object) reads its own names.
  if (pDataObject && ObjectIdentity(pDataObject.get()) != ObjectIdentity(fDataObject.get()))
    ReadFileNames(pDataObject);
  fDataObject = nullptr;
  TQivDropEffect lProposal = CopyModeFromDropEffect(pEffect);
  if (OnDrop)
    OnDrop(this, pKeyState, pPoint, lProposal);
  pEffect = DropEffectOf(lProposal);
  return true;
}
