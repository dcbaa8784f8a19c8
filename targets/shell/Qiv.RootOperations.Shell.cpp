/*
 * Offers and carries out one thing for "shell:" objects, the deletion of items below the Trash.
 * SupportsCommand and InvokeOperation both rest on IsTrashItem, which works on the address text
 * alone, while CheckIfValid goes on to ask the file system. An accepted delete goes to the
 * inherited DeleteRemoteObject.
 */
#include "targets/shell/Qiv.RootOperations.Shell.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "targets/shell/Qiv.Shell.Places.h"

#include <fcntl.h>
#include <sys/stat.h>

bool TShellRootOperations::IsTrashItem(const QString& pAddress)
{
  TShellAddress lAddress;
  // "shell:Trash/a.txt" parses to Below = {"a.txt"} and passes; "shell:Trash" alone has an empty
  // Below, so the Trash itself is never an item.
  return ParseShellAddress(pAddress, lAddress) && lAddress.Kind == TShellPlaceKind::Trash && !lAddress.Below.isEmpty();
}

bool TShellRootOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  switch (TShellAction(pCommand)) {
  case saDelete:
  // Without an object the answer is about the command in general; InvokeOperation still refuses a
  // null object.
  case saDeleteNoUndo: return !pObject || IsTrashItem(pObject->GetFullPath());
  default: return false;
  }
}

bool TShellRootOperations::CheckIfValid(const Ref<IHierarchicalObject>& pObject)
{
  if (!TBaseRemoteStorageRootOperations::CheckIfValid(pObject))
    return false;
  TShellAddress lAddress;
  if (!ParseShellAddress(pObject->GetFullPath(), lAddress))
    return false;
  // Has to come before LocalPathOf, which returns an empty path for a virtual place itself.
  if (lAddress.Kind != TShellPlaceKind::Folder && lAddress.Below.isEmpty())
    return true; // a virtual place is always there
  const QString lLocal = LocalPathOf(lAddress);
  struct stat lStat;
  return !lLocal.isEmpty() && ::fstatat(AT_FDCWD, EncodeFileName(lLocal).constData(), &lStat, AT_SYMLINK_NOFOLLOW) == 0;
}

void TShellRootOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  switch (TShellAction(pOperation)) {
  case saDelete:
  case saDeleteNoUndo:
    if (!pObject || !IsTrashItem(pObject->GetFullPath()))
      throw EOSError(QStringLiteral("Only items of the Trash can be deleted here"), ERROR_NOT_SUPPORTED);
    DeleteRemoteObject(pObject, true);
    return;
  default:
    throw EOSError(QStringLiteral("This command is not supported for the places of \"shell:\""), ERROR_NOT_SUPPORTED);
  }
}

void RegisterShellOperations()
{
  TQivGlobalContainer::RegisterType<IRootOperations, TShellRootOperations>(QStringLiteral("shell"));
}
