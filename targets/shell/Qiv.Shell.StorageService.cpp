/*
 * Deletes items of the Trash for good and refuses the file transfers and folder creation of the
 * service interface. Delete passes the object's address to DeleteTrashItem, which finds the
 * trashed item through LocalPathOf and then works relative to open descriptors of the trash folder
 * and its "files". A whole item is removed together with its ".trashinfo" record, while an entry
 * inside a trashed folder goes alone. Failures leave as EOSError, with errno values translated to
 * Windows codes.
 */
#include "targets/shell/Qiv.Shell.StorageService.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"
#include "platform/Platform.Trash.h"
#include "targets/shell/Qiv.Shell.Places.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void ShellNotSupported(const QString& pWhat)
{
  throw EOSError(QStringLiteral("%1 is not supported for the places of \"shell:\"").arg(pWhat), ERROR_NOT_SUPPORTED);
}

// pError is an errno value; the text and the code of the exception both come from its Windows
// counterpart.
[[noreturn]] void ShellDeleteFailed(const QString& pPath, int pError)
{
  throw EOSError(
      QStringLiteral("\"%1\" cannot be deleted: %2").arg(pPath, SysErrorMessage(WindowsErrorFromErrno(pError))),
      WindowsErrorFromErrno(pError));
}

QString ShellParentOf(const QString& pPath)
{
  const qsizetype lCut = pPath.lastIndexOf(QLatin1Char('/'));
  // "/t/files/a" gives "/t/files"; "/a" and a text without any "/" give the root.
  return lCut <= 0 ? QStringLiteral("/") : pPath.left(lCut);
}

// Removes pName in the folder pFolder: a folder with its content, anything else (a link
// too) as itself.
int RemoveShellEntry(int pFolder, const QByteArray& pName)
{
  struct stat lStat;
  // The link itself is examined, so a link to a folder takes the unlinkat branch and its target
  // stays. The result is 0 or an errno value, and the caller decides how to report it.
  if (::fstatat(pFolder, pName.constData(), &lStat, AT_SYMLINK_NOFOLLOW) != 0)
    return errno;
  if (!S_ISDIR(lStat.st_mode))
    return ::unlinkat(pFolder, pName.constData(), 0) == 0 ? 0 : errno;
  int lRemoved = 0;
  return RemoveTreeAt(pFolder, pName.constData(), TRemoveTreeControl{}, lRemoved);
}

} // namespace

void TShellRemoteStorageService::DeleteTrashItem(const QString& pAddress)
{
  TShellAddress lAddress;
  // ShellNotSupported does not return, so below this test lAddress is a parsed Trash address with
  // at least one name.
  if (!ParseShellAddress(pAddress, lAddress) || lAddress.Kind != TShellPlaceKind::Trash || lAddress.Below.isEmpty())
    ShellNotSupported(QStringLiteral("Deleting \"%1\"").arg(pAddress));
  // The trashed item itself: its place in "files" of its trash folder.
  TShellAddress lTop = lAddress;
  // Only the first name needs the listing. The names after it are real file names and are walked
  // from the open "files" folder.
  lTop.Below = QStringList{lAddress.Below.first()};
  QString lError;
  const QString lItemPath = LocalPathOf(lTop, &lError);
  if (lItemPath.isEmpty())
    throw EOSError(lError, ERROR_FILE_NOT_FOUND);
  const QString lFilesFolder = ShellParentOf(lItemPath);
  const QString lTrashFolder = ShellParentOf(lFilesFolder);
  // Taken from the path and not from the address, since the two can differ: an item listed as
  // "report.txt (2)" can be "report.txt" in the "files" of another trash folder.
  const QByteArray lName = EncodeFileName(lItemPath.mid(lFilesFolder.size() + 1));
  // The user's own trash folder may be a link and is opened through it; with O_NOFOLLOW any other
  // trash folder that is a link fails to open.
  const bool lHome = lTrashFolder == HomeTrashFolder();
  const TDescriptor lTrash(
      ::open(EncodeFileName(lTrashFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (lHome ? 0 : O_NOFOLLOW)));
  if (lTrash.Get() < 0)
    ShellDeleteFailed(lItemPath, errno);
  const TDescriptor lFiles(::openat(lTrash.Get(), "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (lFiles.Get() < 0)
    ShellDeleteFailed(lItemPath, errno);
  if (lAddress.Below.size() > 1) {
    // Something inside a trashed folder: walked down to without passing a link.
    QStringList lInside = lAddress.Below.mid(1);
    const QByteArray lLast = EncodeFileName(lInside.takeLast());
    // The walk starts at the trashed folder's name on disk. For "shell:Trash/dir/sub/a.txt" with
    // dir stored under that name, lRelative becomes "dir/sub" and lLast is "a.txt".
    QByteArray lRelative = lName;
    for (const QString& lPart : lInside) {
      if (lPart == QStringLiteral("..") || lPart == QStringLiteral("."))
        ShellDeleteFailed(pAddress, EINVAL);
      lRelative += '/' + EncodeFileName(lPart);
    }
    const TDescriptor lParent(OpenFolderBelow(lFiles.Get(), lRelative, [](int) { return false; }));
    if (lParent.Get() < 0)
      ShellDeleteFailed(pAddress, errno);
    // Opening "." gives a readable descriptor of the very folder just reached, without looking its
    // name up again.
    const TDescriptor lOpened(::openat(lParent.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (lOpened.Get() < 0)
      ShellDeleteFailed(pAddress, errno);
    if (const int lResult = RemoveShellEntry(lOpened.Get(), lLast); lResult != 0)
      ShellDeleteFailed(pAddress, lResult);
    // The record in "info" stays, because the trashed folder it describes is still in the Trash.
    return;
  }
  // The item goes before its record: if the removal fails, the record is still there and keeps the
  // original path and deletion date.
  if (const int lResult = RemoveShellEntry(lFiles.Get(), lName); lResult != 0)
    ShellDeleteFailed(lItemPath, lResult);
  // Its information goes with it; one that is already gone is no failure.
  const TDescriptor lInfo(::openat(lTrash.Get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (lInfo.Get() >= 0 && ::unlinkat(lInfo.Get(), (lName + ".trashinfo").constData(), 0) != 0 && errno != ENOENT)
    ShellDeleteFailed(lTrashFolder + QStringLiteral("/info/") + DecodeFileName(lName) + QStringLiteral(".trashinfo"),
                      errno);
}

void TShellRemoteStorageService::Delete(const Ref<IHierarchicalBase>& pObject, bool /*pPermanently*/)
{
  // Checked first, since the next step reads the address from the object.
  if (!pObject)
    throw EArgumentNilException(QStringLiteral("pObject"));
  DeleteTrashItem(pObject->GetFullPath());
}

void TShellRemoteStorageService::Upload(const QString&, const Ref<IHierarchicalBase>&, bool)
{
  ShellNotSupported(QStringLiteral("Copying into a place"));
}

void TShellRemoteStorageService::Download(const Ref<IHierarchicalBase>&, const QString&)
{
  ShellNotSupported(QStringLiteral("Copying out of a place"));
}

void TShellRemoteStorageService::CopyFile(const QString&, const QString&)
{
  ShellNotSupported(QStringLiteral("Copying"));
}

void TShellRemoteStorageService::CreateFolder(const QString&, const QString&, const QString&)
{
  ShellNotSupported(QStringLiteral("Making a folder"));
}

void TShellRemoteStorageService::PerformAuthAttempt(const TURL&) {}

// Succeeds without contacting anything and ignores the URL, as a local place has no server to sign
// in to.
bool TShellRemoteStorageService::PerformAnonymousAttempt(const TURL&)
{
  return true;
}

void RegisterShellStorageService()
{
  TQivGlobalContainer::RegisterType<IRemoteStorageService, TShellRemoteStorageService>(QStringLiteral("shell"));
}
