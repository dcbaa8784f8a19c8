#include "fileops/Qiv.FileOperations.ChangeOwner.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <utility>

TChangeOwnerRun::TChangeOwnerRun(QString pOwner, TOwnerErrorQuestion pOnError)
    : fOwner(std::move(pOwner))
    , fOnError(std::move(pOnError))
{
}

bool TChangeOwnerRun::ChangeItem(const Ref<IHierarchicalObject>& pItem)
{
  if (!pItem)
    return true;
  if (pItem->GetHierarchicalObjectType() == htFileCollection) {
    // the row of a folder's files stands for those files
    THierarchicalObjects lFiles{pItem};
    THierarchicalObjectsHelper::ExpandFileCollections(lFiles);
    for (const Ref<IHierarchicalObject>& lFile : std::as_const(lFiles))
      if (lFile != pItem && !ChangeItem(lFile))
        return false;
    return true;
  }
  TShellCommand lCommand(QString::fromLatin1(cSetOwnerVerb));
  const Ref<IHierarchicalRoot> lRoot = pItem->GetRoot();
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(lRoot);
  if (!lOperations || !lOperations->CanInvoke(lCommand, pItem))
    return true;
  lCommand.Destination = fOwner;
  fAnySupported = true;
  try {
    lOperations->InvokeOperation(pItem, lCommand);
  } catch (const EOSError& lError) {
    ++fFailed;
    if (fIgnoreAll || !fOnError)
      return true;
    switch (fOnError(pItem->GetFullPath(), fOwner, lError.Message())) {
    case TOwnerErrorAnswer::Abort: return false;
    case TOwnerErrorAnswer::IgnoreAll: fIgnoreAll = true; return true;
    case TOwnerErrorAnswer::Ignore: return true;
    }
    return true;
  }
  ++fChanged;
  if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pItem))
    lSetter->SetValue(Own(vt_Owner), fOwner);
  return true;
}

QString TChangeOwnerRun::ErrorTitle(const QString& pPath, const QString& pOwner)
{
  return ResStr("Error while changing owner of file \"%1\" to \"%2\".").arg(pPath, pOwner);
}

QString TChangeOwnerRun::UnsupportedTitle()
{
  return ResStr("Unsupported operations");
}

QString TChangeOwnerRun::UnsupportedText()
{
  return ResStr("Operation \"%1\" is not supported.").arg(ResStr("Change owner"));
}
