/*
 * Lists and makes btrfs snapshots through the platform's mount and subvolume calls, turning their
 * errno results into failure reasons or exceptions that carry Windows error codes. A static
 * initialiser hands TryCreateInstance to the factory, which calls it later to learn whether a path
 * can be served. GetAllShadowCopies lists from the root of the mount and pairs snapshots with
 * their sources by uuid; the inherited GetShadowCopies then keeps those whose source equals
 * VolumeRootOf of the path. CreateShadowCopy makes the folder, checks it, and then tries names
 * until one is free.
 */
#include "core/system/Qiv.ShadowCopy.Btrfs.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.FileTime.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Snapshots.h"
#include "platform/Platform.Volumes.h"

#include <QDateTime>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Worded as every other system error of the program is ("Access is denied").
QString ErrnoText(int pErrno, TErrnoContext pContext = TErrnoContext::File)
{
  return SysErrorMessage(WindowsErrorFromErrno(pErrno, pContext));
}

TDateTime CreationTime(const TBtrfsSubvolume& pSubvolume)
{
  return TQivFileTime::FromUnixTime(pSubvolume.CreatedSeconds, static_cast<uint32_t>(pSubvolume.CreatedNanoseconds))
      .ToLocalDateTime();
}

// The subvolume at the root of the mount that holds pPath: where the listing starts.
int TopOfMount(const QString& pPath, TBtrfsSubvolume& pTop)
{
  const std::optional<TMountEntry> lMount = FindMountOfPath(pPath);
  if (!lMount)
    return ENOENT;
  return GetSubvolumeOf(lMount->MountPoint, pTop);
}

// Runs during static initialisation. The list it adds to is a function-local static, built on
// first use, so the order in which source files are initialised does not matter. With Provider and
// Creator declared, the factory tries this class for queries and for new snapshots but passes over
// it for Remote.
const bool cRegistered = [] {
  TShadowCopyProviderFactory::RegisterClass(
      TShadowCopyProviderClass{QStringLiteral("TBtrfsShadowCopyProvider"),
                               {TShadowCopyInterface::Provider, TShadowCopyInterface::Creator},
                               &TBtrfsShadowCopyProvider::TryCreateInstance},
      1);
  return true;
}();

} // namespace

TBtrfsShadowCopyProvider::TBtrfsShadowCopyProvider(QString pPath)
    : fPath(std::move(pPath))
{
}

bool TBtrfsShadowCopyProvider::TryCreateInstance(const QString& pPath, Ref<IShadowCopyProvider>& pInstance,
                                                 QString& pFailureReason)
{
  // Cleared first, so a return of false leaves no earlier instance with the caller.
  pInstance = nullptr;
  if (!TPath::IsPath(pPath) || !pPath.startsWith(QLatin1Char('/'))) {
    pFailureReason = ResStr("Snapshots are only supported on file system paths.");
    return false;
  }
  if (TRecentlyUsedPaths::IsNetworkPath(pPath)) {
    pFailureReason = ResStr("Network paths are not supported.");
    return false;
  }
  TBtrfsSubvolume lSubvolume;
  const int lError = GetSubvolumeOf(pPath, lSubvolume);
  // ENOTSUP is the one error that looks up the mount again, to name the file system in the reason.
  // The two-argument arg fills both places in one pass, so a "%2" inside the path itself is left
  // alone.
  if (lError == ENOTSUP) {
    const std::optional<TMountEntry> lMount = FindMountOfPath(pPath);
    pFailureReason = ResStr("Snapshots are only supported on btrfs volumes, and %1 lies on %2.")
                         .arg(pPath, lMount ? lMount->FileSystemType : ResStr("an unknown file system"));
    return false;
  }
  if (lError == ENOENT) {
    pFailureReason = ResStr("The root of the btrfs subvolume that holds %1 is not mounted.").arg(pPath);
    return false;
  }
  if (lError != 0) {
    pFailureReason = pPath + QStringLiteral(": ") + ErrnoText(lError);
    return false;
  }
  pInstance = Make<TBtrfsShadowCopyProvider>(pPath);
  return true;
}

// An error of the lookup gives an empty string, which makes GetShadowCopies answer an empty list
// without listing anything. The result is compared as text with the source paths from
// GetAllShadowCopies, so both must spell a subvolume's root the same way.
QString TBtrfsShadowCopyProvider::VolumeRootOf(const QString& pPath)
{
  TBtrfsSubvolume lSubvolume;
  if (GetSubvolumeOf(pPath, lSubvolume) != 0)
    return QString();
  return lSubvolume.Path;
}

QList<Ref<IShadowCopy>> TBtrfsShadowCopyProvider::GetAllShadowCopies()
{
  TBtrfsSubvolume lTop;
  if (const int lError = TopOfMount(fPath, lTop))
    throw EOSError(fPath + QStringLiteral(": ") + ErrnoText(lError), WindowsErrorFromErrno(lError));
  QList<TBtrfsSubvolume> lBelow;
  if (const int lError = ListSubvolumesBelow(lTop.Path, lBelow))
    throw EOSError(ResStr("The snapshots of %1 cannot be listed: %2").arg(lTop.Path, ErrnoText(lError)),
                   WindowsErrorFromErrno(lError));
  // The candidates for a source include the top subvolume, which the listing below it is joined to
  // here, and the plain subvolumes and snapshots as well. A snapshot of a snapshot therefore finds
  // its source too.
  QList<TBtrfsSubvolume> lAll{lTop};
  lAll.append(lBelow);
  QList<Ref<IShadowCopy>> lResult;
  for (const TBtrfsSubvolume& lSnapshot : lBelow) {
    if (!lSnapshot.IsSnapshot())
      continue;
    // Stays empty when no candidate has the parent's uuid, for example because the source was
    // deleted. Such a snapshot is still returned, but GetShadowCopies never matches it, as it
    // compares with a root that is not empty.
    QString lSource;
    for (const TBtrfsSubvolume& lCandidate : lAll)
      if (lCandidate.Uuid == lSnapshot.ParentUuid) {
        lSource = lCandidate.Path;
        break;
      }
    lResult.append(Ref<IShadowCopy>(Make<TShadowCopy>(lSource, CreationTime(lSnapshot), lSnapshot.Path)));
  }
  return lResult;
}

QString TBtrfsShadowCopyProvider::SnapshotName(const QDateTime& pTime)
{
  return pTime.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

Ref<IShadowCopy> TBtrfsShadowCopyProvider::CreateShadowCopy(const QString& pDrive)
{
  TBtrfsSubvolume lSource;
  if (const int lError = GetSubvolumeOf(pDrive, lSource))
    throw ECreateShadowCopyException(pDrive + QStringLiteral(": ") + ErrnoText(lError), WindowsErrorFromErrno(lError));
  const QString lFolder = lSource.Path + QLatin1Char('/') + QLatin1String(cSnapshotFolderName);
  // Made for this user alone; one that exists must be a folder of this user's that no one
  // else may write (the snapshot's call checks what it opens).
  const auto lRefused = [&lSource](int pError) {
    return ECreateShadowCopyException(
        ResStr("This user may not make a snapshot of %1 (%2). Administrator privileges required.")
            .arg(lSource.Path, ErrnoText(pError)),
        WindowsErrorFromErrno(pError));
  };
  if (mkdir(EncodeFileName(lFolder).constData(), 0700) != 0 && errno != EEXIST) {
    // Saved at once, because building the message may make calls that overwrite errno.
    const int lError = errno;
    if (lError == EPERM || lError == EACCES || lError == EROFS)
      throw lRefused(lError);
    throw ECreateShadowCopyException(
        ResStr("The folder %1 cannot be made: %2").arg(lFolder, ErrnoText(lError, TErrnoContext::Directory)),
        WindowsErrorFromErrno(lError));
  }
  struct stat lFolderStatus
  {
  };
  // lstat does not follow a symbolic link, so a link in the folder's place is refused even if it
  // leads to a folder. A folder owned by root is accepted as well as this user's. The mask 0022
  // covers writing by group and others: 0755 passes, while 0775 leaves 0020 and is refused.
  if (lstat(EncodeFileName(lFolder).constData(), &lFolderStatus) != 0 || !S_ISDIR(lFolderStatus.st_mode) ||
      (lFolderStatus.st_uid != geteuid() && lFolderStatus.st_uid != 0) || (lFolderStatus.st_mode & 0022) != 0)
    throw ECreateShadowCopyException(
        ResStr("%1 is not a folder of this user's that no one else may write: no snapshot is made in it.").arg(lFolder),
        ERROR_DIRECTORY);
  const QDateTime lNow = QDateTime::currentDateTime();
  const QString lBase = SnapshotName(lNow);
  // Names resolve to one second, so two snapshots made within the same second collide, as can
  // those of an hour repeated when clocks go back. The time is read once before the loop: the
  // tries are "2027-01-02_10-20-30", then the same with "_2", up to "_100". EEXIST alone leads to
  // another try.
  for (int lAttempt = 1; lAttempt <= 100; ++lAttempt) {
    const QString lName = lAttempt == 1 ? lBase : lBase + QStringLiteral("_%1").arg(lAttempt);
    const int lError = CreateReadOnlySnapshot(lSource.Path, lFolder, lName);
    if (lError == EEXIST)
      continue;
    if (lError == EPERM || lError == EACCES)
      throw lRefused(lError);
    if (lError != 0)
      throw ECreateShadowCopyException(
          ResStr("The snapshot of %1 cannot be made: %2").arg(lSource.Path, ErrnoText(lError)),
          WindowsErrorFromErrno(lError));
    const QString lPath = lFolder + QLatin1Char('/') + lName;
    TBtrfsSubvolume lMade;
    // By now the snapshot exists, so failing to read it back does not raise; the current time
    // stands in for its creation time.
    const TDateTime lTime = GetSubvolumeOf(lPath, lMade) == 0 ? CreationTime(lMade) : Now();
    TDebug::Log(QStringLiteral("Created snapshot of %1 at %2").arg(lSource.Path, lPath));
    return Make<TShadowCopy>(lSource.Path, lTime, lPath);
  }
  throw ECreateShadowCopyException(ResStr("The snapshot of %1 cannot be made: %2").arg(lSource.Path, ErrnoText(EEXIST)),
                                   WindowsErrorFromErrno(EEXIST));
}
