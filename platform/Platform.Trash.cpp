#include "platform/Platform.Trash.h"

#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

// The folders of a trash whose entries are removed; "expunged" is where other programs
// park what they are removing.
constexpr const char* cTrashParts[] = {"files", "info", "expunged"};

QString Child(const QString& pFolder, const QString& pName)
{
  const QString lFolder = WithoutTrailingDelimiter(pFolder);
  return lFolder == QStringLiteral("/") ? lFolder + pName : lFolder + QLatin1Char('/') + pName;
}

// lstat of a path: whether it is a folder (no link), with its mode and owner.
bool IsFolderNoLink(const QString& pPath, struct statx& pStat)
{
  return StatPath(pPath, TFollowLinks::No, STATX_TYPE | STATX_MODE | STATX_UID, pStat) == 0 && S_ISDIR(pStat.stx_mode);
}

void Note(TEmptyTrashResult& pResult, int pError, const QString& pPath)
{
  if (pResult.Error == 0 && pError != 0) {
    pResult.Error = pError;
    pResult.FailedPath = pPath;
  }
}

// Removes every entry of the folder open at pFolder (a folder below: the whole tree; a
// link: the link).
void RemoveEntries(int pFolder, const QString& pPath, TEmptyTrashResult& pResult)
{
  std::vector<QByteArray> lNames;
  const int lListError = ListFolderAt(pFolder, [&lNames](int, const char* pName, unsigned char) {
    lNames.emplace_back(pName);
    return true;
  });
  Note(pResult, lListError, pPath);
  for (const QByteArray& lName : lNames) {
    struct stat lStat;
    if (::fstatat(pFolder, lName.constData(), &lStat, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT)
        Note(pResult, errno, Child(pPath, DecodeFileName(lName)));
      continue;
    }
    int lError = 0;
    if (S_ISDIR(lStat.st_mode)) {
      int lRemovedFolders = 0;
      QByteArray lFailed;
      lError = RemoveTreeAt(pFolder, lName.constData(), TRemoveTreeControl{{}, true}, lRemovedFolders, &lFailed);
      if (lError != 0 && !lFailed.isEmpty()) {
        Note(pResult, lError, Child(pPath, DecodeFileName(lFailed)));
        continue;
      }
    } else if (::unlinkat(pFolder, lName.constData(), 0) != 0 && errno != ENOENT) {
      lError = errno;
    }
    if (lError != 0)
      Note(pResult, lError, Child(pPath, DecodeFileName(lName)));
    else
      ++pResult.RemovedItems;
  }
}

// --- putting items into the trash -----------------------------------------------------------

constexpr char cTrashInfoSuffix[] = ".trashinfo";
// The longest name in "files": "NAME.trashinfo" must still be one name of "info".
constexpr qsizetype cMaxTrashedNameBytes = NAME_MAX - qsizetype(sizeof(cTrashInfoSuffix) - 1);
// An extension longer than this is no extension when a name is numbered or shortened.
constexpr qsizetype cMaxTrashedExtensionBytes = 16;
// Names tried for one item before the trash counts as full (EEXIST).
constexpr int cMaxTrashNameTries = 100000;

// The item to be trashed: its absolute path (no empty, "." or ".." parts), the folder that
// holds it and its name as bytes.
struct TTrashItemPath
{
  QString Path;
  QString Folder;
  QByteArray Name;
};

int SplitTrashItemPath(const QString& pPath, TTrashItemPath& pItem)
{
  if (pPath.isEmpty() || FileNameHasNul(pPath))
    return EINVAL;
  QString lAbsolute = pPath;
  if (!lAbsolute.startsWith(QLatin1Char('/'))) {
    const std::unique_ptr<char, decltype(&std::free)> lCurrent(::getcwd(nullptr, 0), &std::free);
    if (!lCurrent)
      return errno;
    lAbsolute = DecodeFileName(lCurrent.get()) + QLatin1Char('/') + lAbsolute;
  }
  QStringList lParts = lAbsolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // "x/." and "x/.." name no item of their own; "/" cannot go anywhere.
  if (lParts.isEmpty() || lParts.last() == QStringLiteral(".") || lParts.last() == QStringLiteral(".."))
    return EINVAL;
  const QString lName = lParts.takeLast();
  lParts.removeAll(QStringLiteral("."));
  QString lFolder = QLatin1Char('/') + lParts.join(QLatin1Char('/'));
  if (lParts.contains(QStringLiteral(".."))) {
    // ".." after a link leads elsewhere than the text says: the system tells where.
    int lError = 0;
    lFolder = ResolvedPath(lFolder, &lError);
    if (lFolder.isEmpty())
      return lError;
  }
  pItem.Folder = lFolder;
  pItem.Name = EncodeFileName(lName);
  pItem.Path = Child(lFolder, lName);
  return 0;
}

// Name number pNumber for pName in the trash: "report.txt", "report.2.txt", "report.3.txt",
// ...; a name whose only dot is its first character has no extension (".profile.2"). The
// stem is shortened, never inside a UTF-8 sequence, when the name would not fit.
QByteArray TrashNameCandidate(const QByteArray& pName, int pNumber)
{
  const qsizetype lDot = pName.lastIndexOf('.');
  const bool lHasExtension = lDot > 0 && pName.size() - lDot <= cMaxTrashedExtensionBytes;
  QByteArray lStem = lHasExtension ? pName.left(lDot) : pName;
  const QByteArray lExtension = lHasExtension ? pName.mid(lDot) : QByteArray();
  const QByteArray lNumber = pNumber > 1 ? '.' + QByteArray::number(pNumber) : QByteArray();
  const qsizetype lRoom = cMaxTrashedNameBytes - lNumber.size() - lExtension.size();
  if (lStem.size() > lRoom) {
    qsizetype lCut = lRoom;
    while (lCut > 1 && (uchar(lStem.at(lCut)) & 0xC0) == 0x80)
      --lCut;
    lStem.truncate(lCut);
  }
  return lStem + lNumber + lExtension;
}

// "YYYY-MM-DDThh:mm:ss" in local time.
QByteArray DeletionDateText()
{
  const time_t lNow = ::time(nullptr);
  struct tm lLocal;
  char lText[32];
  if (::localtime_r(&lNow, &lLocal) == nullptr || ::strftime(lText, sizeof lText, "%Y-%m-%dT%H:%M:%S", &lLocal) == 0)
    return QByteArray();
  return QByteArray(lText);
}

QByteArray TrashInfoText(const QString& pPath)
{
  return QByteArrayLiteral("[Trash Info]\nPath=") + EncodeFileName(pPath).toPercentEncoding("/") +
         QByteArrayLiteral("\nDeletionDate=") + DeletionDateText() + '\n';
}

// What the items of one call share: the user, the home trash with its device, and the mount
// table, read when the first item off the home trash's volume needs it.
struct TTrashPutContext
{
  uid_t UserId = ::getuid();
  QString HomeTrash = HomeTrashFolder();
  std::optional<std::optional<dev_t>> HomeDevice;
  std::optional<QList<TMountEntry>> Mounts;
};

// A trash folder taken for one item, with its "files" and "info" folders open.
struct TOpenTrash
{
  QString Folder;
  TDescriptor Files;
  TDescriptor Info;
};

// Opens the folder pName of the folder pParent, making it (mode 0700) when missing; a link
// there is not followed (ELOOP or ENOTDIR). The descriptor, or -1 with errno set.
int OpenOrMakeTrashFolder(int pParent, const char* pName)
{
  constexpr int cFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  const int lFolder = ::openat(pParent, pName, cFlags);
  if (lFolder >= 0 || errno != ENOENT)
    return lFolder;
  if (::mkdirat(pParent, pName, 0700) != 0 && errno != EEXIST)
    return -1;
  return ::openat(pParent, pName, cFlags);
}

// A folder of this user on the item's device: the admission of a volume's trash folder.
bool IsOwnFolderOn(int pFolder, uid_t pUserId, dev_t pDevice)
{
  struct stat lStat;
  return ::fstat(pFolder, &lStat) == 0 && S_ISDIR(lStat.st_mode) && lStat.st_uid == pUserId && lStat.st_dev == pDevice;
}

// Opens (or makes) "files" and "info" of the trash folder open at pTrash. 0 or the errno.
int OpenTrashParts(int pTrash, const QString& pFolder, TOpenTrash& pOpen)
{
  pOpen.Files.Reset(OpenOrMakeTrashFolder(pTrash, "files"));
  if (pOpen.Files.Get() < 0)
    return errno;
  pOpen.Info.Reset(OpenOrMakeTrashFolder(pTrash, "info"));
  if (pOpen.Info.Get() < 0)
    return errno;
  pOpen.Folder = pFolder;
  return 0;
}

// The home trash for an item on pDevice: 0 when it is open, ENODEV when it lies on another
// volume, else the errno of making or opening it.
int OpenHomeTrash(TTrashPutContext& pContext, dev_t pDevice, TOpenTrash& pOpen)
{
  if (!pContext.HomeDevice) {
    // The trash need not exist yet: its nearest existing folder tells the volume.
    TMountIdentity lIdentity;
    pContext.HomeDevice.emplace();
    if (GetMountIdentity(pContext.HomeTrash, lIdentity) == 0)
      *pContext.HomeDevice = lIdentity.Device;
  }
  if (*pContext.HomeDevice != pDevice)
    return ENODEV;
  if (const int lError = MakeFolderPath(pContext.HomeTrash, 0700); lError != 0)
    return lError;
  // The home trash may be a link (as for emptying); what it leads to must be on the volume.
  const TDescriptor lTrash(::open(EncodeFileName(pContext.HomeTrash).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (lTrash.Get() < 0)
    return errno;
  struct stat lStat;
  if (::fstat(lTrash.Get(), &lStat) != 0)
    return errno;
  if (lStat.st_dev != pDevice)
    return ENODEV;
  return OpenTrashParts(lTrash.Get(), pContext.HomeTrash, pOpen);
}

// The trash of the volume that holds pItem, on pDevice: "$topdir/.Trash/$uid", else
// "$topdir/.Trash-$uid". 0 when one is open; else the errno (EOPNOTSUPP when the volume
// takes no trash or no folder there passes the checks) with pMessage.
int OpenVolumeTrash(TTrashPutContext& pContext, const TTrashItemPath& pItem, dev_t pDevice, TOpenTrash& pOpen,
                    QString& pMessage)
{
  if (!pContext.Mounts)
    pContext.Mounts = ReadMountTable();
  const std::optional<TMountEntry> lMount = FindMountOfPath(*pContext.Mounts, pItem.Folder);
  if (!lMount) {
    pMessage = QStringLiteral("The volume that holds \"%1\" is not in the mount table.").arg(pItem.Path);
    return ENODEV;
  }
  const QString& lTop = lMount->MountPoint;
  if (lMount->ReadOnly) {
    pMessage = QStringLiteral("The volume mounted at \"%1\" is read-only.").arg(lTop);
    return EROFS;
  }
  if (IsPseudoFileSystemType(lMount->FileSystemType) || GetVolumeKind(*lMount) == TVolumeKind::Remote) {
    pMessage = QStringLiteral("The volume mounted at \"%1\" (%2) has no trash.").arg(lTop, lMount->FileSystemType);
    return EOPNOTSUPP;
  }
  const TDescriptor lTopFolder(::open(EncodeFileName(lTop).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (lTopFolder.Get() < 0) {
    const int lError = errno;
    pMessage = QStringLiteral("The volume's top folder \"%1\" cannot be opened: %2")
                   .arg(lTop, SysErrorMessage(WindowsErrorFromErrno(lError, TErrnoContext::Directory)));
    return lError;
  }
  const QByteArray lUser = QByteArray::number(qulonglong(pContext.UserId));
  int lLastError = 0;
  // "$topdir/.Trash" counts only as a folder (no link) with the sticky bit.
  const TDescriptor lShared(::openat(lTopFolder.Get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat lSharedStat;
  if (lShared.Get() >= 0 && ::fstat(lShared.Get(), &lSharedStat) == 0 && (lSharedStat.st_mode & S_ISVTX)) {
    const TDescriptor lOwn(OpenOrMakeTrashFolder(lShared.Get(), lUser.constData()));
    if (lOwn.Get() < 0)
      lLastError = errno;
    else if (IsOwnFolderOn(lOwn.Get(), pContext.UserId, pDevice)) {
      const QString lFolder = Child(Child(lTop, QStringLiteral(".Trash")), QString::fromLatin1(lUser));
      if (const int lError = OpenTrashParts(lOwn.Get(), lFolder, pOpen); lError == 0)
        return 0;
      else
        lLastError = lError;
    }
  }
  const QByteArray lOwnName = ".Trash-" + lUser;
  const TDescriptor lOwn(OpenOrMakeTrashFolder(lTopFolder.Get(), lOwnName.constData()));
  if (lOwn.Get() < 0)
    lLastError = errno;
  else if (IsOwnFolderOn(lOwn.Get(), pContext.UserId, pDevice)) {
    const QString lFolder = Child(lTop, QString::fromLatin1(lOwnName));
    if (const int lError = OpenTrashParts(lOwn.Get(), lFolder, pOpen); lError == 0)
      return 0;
    else
      lLastError = lError;
  }
  // A link or someone else's folder in the trash's place fails the checks: no OS error.
  if (lLastError == 0 || lLastError == ELOOP || lLastError == ENOTDIR)
    lLastError = EOPNOTSUPP;
  pMessage = QStringLiteral("No trash folder can be used on the volume mounted at \"%1\": %2")
                 .arg(lTop, SysErrorMessage(WindowsErrorFromErrno(lLastError, TErrnoContext::Directory)));
  return lLastError;
}

// Writes the info file and renames the item into "files" under the first free name. 0 or
// the errno; the item stays where it was unless 0. pAhead (may be empty) hears of each name
// before the item is renamed to it.
int PutIntoOpenTrash(const TTrashItemPath& pItem, TOpenTrash& pOpen, QByteArray& pTrashedName,
                     const TTrashPutAhead& pAhead)
{
  const QByteArray lSource = EncodeFileName(pItem.Path);
  const QByteArray lInfoText = TrashInfoText(pItem.Path);
  for (int lNumber = 1; lNumber <= cMaxTrashNameTries; ++lNumber) {
    const QByteArray lName = TrashNameCandidate(pItem.Name, lNumber);
    const QByteArray lInfoName = lName + cTrashInfoSuffix;
    struct stat lStat;
    if (::fstatat(pOpen.Files.Get(), lName.constData(), &lStat, AT_SYMLINK_NOFOLLOW) == 0)
      continue;
    if (errno != ENOENT)
      return errno;
    // O_EXCL: a name taken by anything, a link too, is not opened.
    TDescriptor lInfo(
        ::openat(pOpen.Info.Get(), lInfoName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lInfo.Get() < 0) {
      if (errno == EEXIST)
        continue;
      return errno;
    }
    int lError = WriteAllBytes(lInfo.Get(), lInfoText);
    if (const int lCloseError = lInfo.Close(); lError == 0)
      lError = lCloseError;
    if (lError == 0 && pAhead)
      pAhead(pItem.Path, pOpen.Folder, DecodeFileName(lName));
    if (lError == 0) {
      if (::renameat2(AT_FDCWD, lSource.constData(), pOpen.Files.Get(), lName.constData(), RENAME_NOREPLACE) == 0) {
        pTrashedName = lName;
        return 0;
      }
      lError = errno;
      if (lError == EINVAL) {
        // A file system without RENAME_NOREPLACE ("files" is this user's own folder).
        if (::fstatat(pOpen.Files.Get(), lName.constData(), &lStat, AT_SYMLINK_NOFOLLOW) == 0)
          lError = EEXIST;
        else if (::renameat(AT_FDCWD, lSource.constData(), pOpen.Files.Get(), lName.constData()) == 0) {
          pTrashedName = lName;
          return 0;
        } else
          lError = errno;
      }
    }
    ::unlinkat(pOpen.Info.Get(), lInfoName.constData(), 0);
    if (lError != EEXIST)
      return lError;
  }
  return EEXIST;
}

TTrashPutResult PutIntoTrash(TTrashPutContext& pContext, const QString& pPath, const TTrashPutAhead& pAhead)
{
  TTrashPutResult lResult;
  lResult.Source = pPath;
  const auto lFail = [&lResult](int pError, const QString& pMessage) {
    lResult.Error = pError;
    lResult.Message = pMessage.isEmpty() ? QStringLiteral("\"%1\" cannot be moved to the trash: %2")
                                               .arg(lResult.Source, SysErrorMessage(WindowsErrorFromErrno(pError)))
                                         : pMessage;
    return lResult;
  };
  TTrashItemPath lItem;
  if (const int lError = SplitTrashItemPath(pPath, lItem); lError != 0)
    return lFail(lError, {});
  struct statx lStat;
  if (const int lError = StatPath(lItem.Path, TFollowLinks::No, STATX_TYPE, lStat); lError != 0)
    return lFail(lError, {});
  const dev_t lDevice = makedev(lStat.stx_dev_major, lStat.stx_dev_minor);
  TOpenTrash lOpen;
  int lError = OpenHomeTrash(pContext, lDevice, lOpen);
  QString lMessage;
  if (lError == ENODEV)
    lError = OpenVolumeTrash(pContext, lItem, lDevice, lOpen, lMessage);
  else if (lError != 0)
    lMessage = QStringLiteral("The trash folder \"%1\" cannot be made: %2")
                   .arg(pContext.HomeTrash, SysErrorMessage(WindowsErrorFromErrno(lError, TErrnoContext::Directory)));
  if (lError != 0)
    return lFail(lError, lMessage);
  QByteArray lName;
  if (const int lPutError = PutIntoOpenTrash(lItem, lOpen, lName, pAhead); lPutError != 0)
    return lFail(lPutError, QStringLiteral("\"%1\" cannot be moved to the trash folder \"%2\": %3")
                                .arg(pPath, lOpen.Folder, SysErrorMessage(WindowsErrorFromErrno(lPutError))));
  lResult.TrashFolder = lOpen.Folder;
  lResult.TrashedName = DecodeFileName(lName);
  lResult.OriginalPath = lItem.Path;
  return lResult;
}

} // namespace

QString HomeTrashFolder()
{
  return Child(DataHomeFolder(), QStringLiteral("Trash"));
}

QStringList VolumeTrashFolders(const QString& pTopFolder, uid_t pUserId)
{
  QStringList lFolders;
  const QString lUser = QString::number(pUserId);
  struct statx lStat;
  const QString lShared = Child(pTopFolder, QStringLiteral(".Trash"));
  if (IsFolderNoLink(lShared, lStat) && (lStat.stx_mode & S_ISVTX)) {
    const QString lOwn = Child(lShared, lUser);
    if (IsFolderNoLink(lOwn, lStat))
      lFolders.append(lOwn);
  }
  const QString lOwn = Child(pTopFolder, QStringLiteral(".Trash-") + lUser);
  if (IsFolderNoLink(lOwn, lStat) && lStat.stx_uid == pUserId)
    lFolders.append(lOwn);
  return lFolders;
}

QStringList TrashFolders(const QList<TMountEntry>& pMounts, uid_t pUserId)
{
  QStringList lFolders;
  const QString lHome = HomeTrashFolder();
  if (PathExists(lHome, TItemKind::Folder))
    lFolders.append(lHome);
  for (const TMountEntry& lMount : pMounts) {
    if (lMount.ReadOnly || IsPseudoFileSystemType(lMount.FileSystemType) ||
        GetVolumeKind(lMount) == TVolumeKind::Remote)
      continue;
    for (const QString& lFolder : VolumeTrashFolders(lMount.MountPoint, pUserId))
      if (!lFolders.contains(lFolder))
        lFolders.append(lFolder);
  }
  return lFolders;
}

QStringList TrashFolders()
{
  return TrashFolders(ListDrives(), ::getuid());
}

TEmptyTrashResult EmptyTrashFolder(const QString& pTrashFolder, bool pFollowLink)
{
  TEmptyTrashResult lResult;
  if (pTrashFolder.isEmpty() || FileNameHasNul(pTrashFolder)) {
    Note(lResult, EINVAL, pTrashFolder);
    return lResult;
  }
  const int lTrash = ::open(EncodeFileName(pTrashFolder).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | (pFollowLink ? 0 : O_NOFOLLOW));
  if (lTrash < 0) {
    if (errno != ENOENT)
      Note(lResult, errno, pTrashFolder);
    return lResult;
  }
  for (const char* lPart : cTrashParts) {
    const QString lPath = Child(pTrashFolder, QString::fromLatin1(lPart));
    const int lFolder = ::openat(lTrash, lPart, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lFolder < 0) {
      // Missing is empty; a link or anything else in its place is left alone.
      if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
        Note(lResult, errno, lPath);
      continue;
    }
    RemoveEntries(lFolder, lPath, lResult);
    ::close(lFolder);
  }
  // The size cache describes folders that are gone now.
  struct stat lCache;
  if (::fstatat(lTrash, "directorysizes", &lCache, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(lCache.st_mode) &&
      ::unlinkat(lTrash, "directorysizes", 0) != 0 && errno != ENOENT)
    Note(lResult, errno, Child(pTrashFolder, QStringLiteral("directorysizes")));
  ::close(lTrash);
  return lResult;
}

TEmptyTrashResult EmptyTrash(const QList<TMountEntry>& pMounts)
{
  TEmptyTrashResult lResult;
  const QString lHome = HomeTrashFolder();
  for (const QString& lFolder : TrashFolders(pMounts, ::getuid())) {
    const TEmptyTrashResult lOne = EmptyTrashFolder(lFolder, lFolder == lHome);
    lResult.RemovedItems += lOne.RemovedItems;
    Note(lResult, lOne.Error, lOne.FailedPath);
  }
  return lResult;
}

TEmptyTrashResult EmptyTrash()
{
  return EmptyTrash(ListDrives());
}

TTrashPutResult MoveToTrash(const QString& pPath, const TTrashPutAhead& pAhead)
{
  TTrashPutContext lContext;
  return PutIntoTrash(lContext, pPath, pAhead);
}

QList<TTrashPutResult> MoveToTrash(const QStringList& pPaths, const TTrashPutAhead& pAhead)
{
  TTrashPutContext lContext;
  QList<TTrashPutResult> lResults;
  lResults.reserve(pPaths.size());
  for (const QString& lPath : pPaths)
    lResults.append(PutIntoTrash(lContext, lPath, pAhead));
  return lResults;
}

QByteArray TrashInfoValue(const QByteArray& pInfo, const QByteArray& pKey)
{
  bool lInGroup = false;
  for (const QByteArray& lRawLine : pInfo.split('\n')) {
    const QByteArray lLine = lRawLine.trimmed();
    if (lLine.startsWith('[')) {
      lInGroup = lLine == "[Trash Info]";
      continue;
    }
    if (lInGroup && lLine.startsWith(pKey + '='))
      return lLine.mid(pKey.size() + 1);
  }
  return {};
}

namespace {

// An info file is a few lines; anything larger is no info file of a trash.
constexpr qint64 cMaxTrashInfoBytes = 64 * 1024;

struct TTrashedEntry
{
  QString TrashFolder;
  QByteArray InfoName;
  QByteArray Date;
};

} // namespace

TTrashRestoreResult RestoreFromTrash(const QString& pPath)
{
  TTrashRestoreResult lResult;
  lResult.Path = pPath;
  const QByteArray lWanted = EncodeFileName(pPath);
  std::optional<TTrashedEntry> lNewest;
  for (const QString& lFolder : TrashFolders()) {
    const TDescriptor lInfo(::open(EncodeFileName(Child(lFolder, QStringLiteral("info"))).constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (lInfo.Get() < 0)
      continue;
    std::vector<QByteArray> lNames;
    ListFolderAt(lInfo.Get(), [&lNames](int, const char* pName, unsigned char) {
      const QByteArray lName(pName);
      if (lName.endsWith(cTrashInfoSuffix))
        lNames.push_back(lName);
      return true;
    });
    for (const QByteArray& lName : lNames) {
      // The info file itself, never what a link in its place leads to.
      const TDescriptor lFile(OpenRegularFileAt(lInfo.Get(), lName.constData()));
      QByteArray lText;
      if (lFile.Get() < 0 || !IsFileNamed(lFile.Get(), lInfo.Get(), lName.constData()) ||
          !ReadRegularFile(lFile.Get(), cMaxTrashInfoBytes, lText))
        continue;
      if (QByteArray::fromPercentEncoding(TrashInfoValue(lText, "Path")) != lWanted)
        continue;
      const QByteArray lDate = TrashInfoValue(lText, "DeletionDate");
      if (!lNewest || lDate > lNewest->Date)
        lNewest = TTrashedEntry{lFolder, lName, lDate};
    }
  }
  if (!lNewest) {
    lResult.Error = ENOENT;
    lResult.Message = QStringLiteral("No item of the trash comes from this path");
    return lResult;
  }
  lResult.TrashFolder = lNewest->TrashFolder;
  const TDescriptor lFiles(::open(EncodeFileName(Child(lNewest->TrashFolder, QStringLiteral("files"))).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  const TDescriptor lInfo(::open(EncodeFileName(Child(lNewest->TrashFolder, QStringLiteral("info"))).constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (lFiles.Get() < 0 || lInfo.Get() < 0) {
    lResult.Error = errno;
    lResult.Message = QStringLiteral("The trash folder cannot be opened");
    return lResult;
  }
  const QByteArray lItemName = lNewest->InfoName.chopped(qsizetype(sizeof(cTrashInfoSuffix) - 1));
  if (::renameat2(lFiles.Get(), lItemName.constData(), AT_FDCWD, lWanted.constData(), RENAME_NOREPLACE) != 0) {
    lResult.Error = errno;
    lResult.Message = lResult.Error == EEXIST ? QStringLiteral("An item of that name is in the way")
                                              : QStringLiteral("The item cannot be moved back");
    return lResult;
  }
  ::unlinkat(lInfo.Get(), lNewest->InfoName.constData(), 0);
  return lResult;
}
