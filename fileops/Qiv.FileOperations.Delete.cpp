#include "fileops/Qiv.FileOperations.Delete.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.h"
#include "enumerators/Qiv.IO.Directory.h"
#include "fileops/Qiv.FileOperations.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"
#include "platform/Platform.Trash.h"
#include "platform/Platform.Volumes.h"

#include <QHash>
#include <QRandomGenerator>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

// Windows codes of the link replacement that the error table does not name.
constexpr uint32_t cDeleteErrorDirectoryNotSupported = 336;

QString ReplaceByLinkCaption()
{
  return ResStr("Replace by link");
}

// The log line of an item that was gone before it could be deleted.
void LogVanishedItem(const Ref<IFileOperationLogFile>& pLog, TFileOperationType pOperation, const QString& pPath,
                     const QString& pDestination)
{
  if (pLog)
    pLog->WriteEntry(true, TFileOperationTypeHelper::GetCaption(pOperation), pPath, pDestination,
                     ResStr("Success.") + ResStr("Skipped") + QStringLiteral(". ") + ResStr("File not found."));
}

// The result of one trash put as a delete result, logged once; a failure's line names
// pErrorDestination.
TDeleteItemResult RecordTrashPut(const TTrashPutResult& pPut, const QString& pErrorDestination,
                                 const Ref<IFileOperationLogFile>& pLog)
{
  TDeleteItemResult lResult;
  lResult.Source = pPut.Source;
  if (pPut.Error == 0) {
    if (pLog)
      pLog->WriteResult(DeleteOperation, pPut.Source, TDeleteOperations::DestinationText(false), true, QString());
    return lResult;
  }
  if (pPut.Error == ENOENT) {
    lResult.Skipped = true;
    LogVanishedItem(pLog, DeleteOperation, pPut.Source, TDeleteOperations::DestinationText(false));
    return lResult;
  }
  lResult.Error = WindowsErrorFromErrno(pPut.Error);
  lResult.Message = EOSError::CreateFromCodeWithInfo(lResult.Error, pPut.Source).Message();
  if (!pPut.Message.isEmpty())
    lResult.Message = pPut.Message;
  if (pLog)
    pLog->WriteResult(DeleteOperation, pPut.Source, pErrorDestination, false, lResult.Message);
  return lResult;
}

void LogLinkReplacement(const Ref<IFileOperationLogFile>& pLog, const QString& pSource, const QString& pDestination,
                        const QString& pInformation)
{
  if (pLog)
    pLog->WriteEntry(true, ReplaceByLinkCaption(), pSource, pDestination, pInformation);
}

// The replacement of one duplicate: its failures are logged with both names and handed
// back as text.
struct TLinkReplacement
{
  const QString& Source;
  const QString& Destination;
  const Ref<IFileOperationLogFile>& Log;
  QString* Message;

  // pReason empty: the system message of pCode. The log gets it after "Failed to create
  // link: ", the caller the reason alone.
  uint32_t Fail(uint32_t pCode, const QString& pReason = QString()) const
  {
    const QString lReason = pReason.isEmpty() ? SysErrorMessage(pCode) : pReason;
    TDeleteOperations::LogLinkFailure(Log, Source, Destination, lReason);
    if (Message)
      *Message = lReason;
    return pCode;
  }
};

std::atomic<void (*)(const QString&)> gLinkPlacedHook{nullptr};

// What the volumes that symbolic links were to lead to are, by device: empty for a volume
// that keeps its files, else its kind for the refusal. Read once per volume until
// ForgetLinkTargetVolumes (a deduplication run starts afresh, as device numbers of
// volumes unmounted meanwhile may be given to others).
std::mutex gLinkTargetVolumesLock;
QHash<dev_t, QString> gLinkTargetVolumes;

// Why no symbolic link may lead to pPath on device pDevice: a file system whose files are
// gone after a restart (tmpfs, ramfs) or one that is taken away (a removable disk, an
// optical disc, a phone), or "unknown" when pPath no longer bears a file on that device;
// empty otherwise.
QString VolatileOrRemovableVolume(const QString& pPath, dev_t pDevice)
{
  {
    const std::lock_guard lGuard(gLinkTargetVolumesLock);
    const auto lKnown = gLinkTargetVolumes.constFind(pDevice);
    if (lKnown != gLinkTargetVolumes.cend())
      return lKnown.value();
  }
  // Asked of what the name bears on that device; a volume that cannot be asked so is told
  // afresh the next time.
  const TDescriptor lFd(::open(EncodeFileName(pPath).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat lStat
  {
  };
  struct statfs lFileSystem
  {
  };
  if (lFd.Get() < 0 || ::fstat(lFd.Get(), &lStat) != 0 || lStat.st_dev != pDevice ||
      ::fstatfs(lFd.Get(), &lFileSystem) != 0)
    return ResStr("unknown");
  QString lKind;
  if (lFileSystem.f_type == TMPFS_MAGIC || lFileSystem.f_type == RAMFS_MAGIC)
    lKind = lFileSystem.f_type == TMPFS_MAGIC ? QStringLiteral("tmpfs") : QStringLiteral("ramfs");
  else if (const std::optional<TMountEntry> lMount = FindMountOfPath(pPath); lMount && lMount->Device == pDevice) {
    const TVolumeKind lVolumeKind = GetVolumeKind(*lMount);
    if (lVolumeKind == TVolumeKind::RamDisk || lVolumeKind == TVolumeKind::Removable ||
        lVolumeKind == TVolumeKind::CdRom || IsMobileDeviceFileSystemType(lMount->FileSystemType))
      lKind = lMount->FileSystemType + QStringLiteral(", ") + ResStr("removable");
  }
  const std::lock_guard lGuard(gLinkTargetVolumesLock);
  gLinkTargetVolumes.insert(pDevice, lKind);
  return lKind;
}

bool PathIsSymbolicLink(const QString& pPath)
{
  struct statx lStat;
  return StatPath(pPath, TFollowLinks::No, STATX_TYPE, lStat) == 0 && S_ISLNK(lStat.stx_mode);
}

// A new name beside pSource for its temporary link: the prefix and 64 random bits.
QString TemporaryLinkPath(const QString& pSource)
{
  QString lFolder = pSource;
  while (lFolder.size() > 1 && lFolder.endsWith(QLatin1Char('/')))
    lFolder.chop(1);
  lFolder.truncate(lFolder.lastIndexOf(QLatin1Char('/')) + 1);
  return lFolder + TDeleteOperations::TemporaryLinkPrefix() +
         QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, QLatin1Char('0'));
}

// Whether another open description of pPath may write to it: a read lease is refused
// (EAGAIN) while the file is open for writing anywhere. The lease is given back at once.
// While it is held, a writer's open would break it with a signal; SIGURG is asked for
// instead of SIGIO, since its default is to be ignored. Where no lease can be taken (not
// the file's owner, a file system without leases), the answer is false.
bool IsOpenForWriting(const QString& pPath)
{
  const int lFile =
      ::open(EncodeFileName(pPath).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (lFile < 0)
    return false;
  bool lWriters = false;
  if (::fcntl(lFile, F_SETSIG, SIGURG) == 0) {
    if (::fcntl(lFile, F_SETLEASE, F_RDLCK) == 0)
      ::fcntl(lFile, F_SETLEASE, F_UNLCK);
    else
      lWriters = errno == EAGAIN;
  }
  ::close(lFile);
  return lWriters;
}

// Moves each item of pPaths into the trash; pUndoScript (may be nil) gets each item's line
// before it is renamed into the trash, and the check once it is there.
QList<TTrashPutResult> PutIntoTrashWithUndo(const QStringList& pPaths, const Ref<IUndoStreamWriter>& pUndoScript)
{
  if (!pUndoScript)
    return MoveToTrash(pPaths);
  const QList<TTrashPutResult> lPuts =
      MoveToTrash(pPaths, [&pUndoScript](const QString& pSource, const QString& pTrashFolder, const QString& pName) {
        pUndoScript->WriteTrashAhead(pSource, pTrashFolder, pName);
      });
  for (const TTrashPutResult& lPut : lPuts)
    if (lPut.Error == 0)
      pUndoScript->WriteTrashed(lPut.OriginalPath, lPut.TrashFolder, lPut.TrashedName);
  return lPuts;
}

} // namespace

// ---- TTrashRecycleBin ---------------------------------------------------------------------------

void TTrashRecycleBin::DeleteWithUndo(const QString& pPath)
{
  const TTrashPutResult lPut = MoveToTrash(pPath);
  if (lPut.Error != 0)
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lPut.Error), pPath);
}

void RegisterRecycleBinPutter()
{
  TQivGlobalContainer::RegisterType<IRecycleBinPutter, TTrashRecycleBin>().AsSingleton();
}

// ---- TDeleteOperations --------------------------------------------------------------------------

QString TDeleteOperations::DestinationText(bool pNoUndo)
{
  return pNoUndo ? ResStr("Deleted") : ResStr("Recycle Bin");
}

TDeleteItemResult TDeleteOperations::DeleteItem(const QString& pPath, bool pNoUndo,
                                                const Ref<IFileOperationLogFile>& pLog, bool pListedAsFile, int pParent,
                                                const Ref<IUndoStreamWriter>& pUndoScript)
{
  TDeleteItemResult lResult;
  lResult.Source = pPath;
  // What stands at the item's name now (not followed): through the folder's descriptor when
  // there is one, which also reaches a path longer than the system takes in one call.
  const QByteArray lName = EncodeFileName(TPath::ExtractFileName(pPath));
  const auto lIs = [&](TItemKind pKind) {
    if (pParent < 0)
      return PathExists(pPath, pKind, TFollowLinks::No);
    struct stat lStat;
    if (::fstatat(pParent, lName.constData(), &lStat, AT_SYMLINK_NOFOLLOW) != 0)
      return false;
    return pKind == TItemKind::Any || (pKind == TItemKind::Folder) == S_ISDIR(lStat.st_mode);
  };
  if (pListedAsFile && lIs(TItemKind::Folder)) {
    // Someone put a folder in the file's place since the search: what it holds was never
    // listed, nor asked for.
    lResult.Error = ERROR_DIRECTORY;
    lResult.Message = TFileOperation::ListedFileIsAFolderText(pPath);
    if (pLog)
      pLog->WriteResult(pNoUndo ? DeleteNoUndoOperation : DeleteOperation, pPath, DestinationText(pNoUndo), false,
                        lResult.Message);
    return lResult;
  }
  if (!pNoUndo)
    return RecordTrashPut(PutIntoTrashWithUndo({pPath}, pUndoScript).value(0), DestinationText(false), pLog);
  if (!lIs(TItemKind::Any)) {
    lResult.Skipped = true;
    LogVanishedItem(pLog, DeleteNoUndoOperation, pPath, DestinationText(true));
    return lResult;
  }
  if (lIs(TItemKind::Folder))
    lResult.Error = DeleteDirectoryTreeGetErrorCode(pPath, true);
  else if (pParent >= 0)
    lResult.Error = ::unlinkat(pParent, lName.constData(), 0) == 0 ? 0 : WindowsErrorFromErrno(errno);
  else
    lResult.Error = TFile::TryDelete(pPath, false);
  if (lResult.Error == ERROR_FILE_NOT_FOUND || lResult.Error == ERROR_PATH_NOT_FOUND) {
    lResult.Error = 0;
    lResult.Skipped = true;
    LogVanishedItem(pLog, DeleteNoUndoOperation, pPath, DestinationText(true));
    return lResult;
  }
  if (lResult.Error != 0)
    lResult.Message = EOSError::CreateFromCodeWithInfo(lResult.Error, pPath).Message();
  if (pLog)
    pLog->WriteResult(DeleteNoUndoOperation, pPath, DestinationText(true), lResult.Error == 0, lResult.Message);
  return lResult;
}

TDeleteItemResult TDeleteOperations::DeleteListedItem(const Ref<IHierarchicalObject>& pItem, bool pNoUndo,
                                                      const Ref<IFileOperationLogFile>& pLog,
                                                      const Ref<IUndoStreamWriter>& pUndoScript)
{
  const QString lPath = pItem->GetFullPath();
  TDescriptor lParent;
  QString lChanged;
  if (const uint32_t lCode = TFileOperation::OpenListedParent(pItem, lParent, lChanged)) {
    if (pLog)
      pLog->WriteResult(pNoUndo ? DeleteNoUndoOperation : DeleteOperation, lPath, DestinationText(pNoUndo), false,
                        lChanged);
    TDeleteItemResult lResult;
    lResult.Source = lPath;
    lResult.Error = lCode;
    lResult.Message = lChanged;
    return lResult;
  }
  return DeleteItem(lPath, pNoUndo, pLog, pItem->GetHierarchicalObjectType() == htFile, lParent.Get(), pUndoScript);
}

QList<TDeleteItemResult> TDeleteOperations::RecycleItems(const QStringList& pPaths,
                                                         const Ref<IFileOperationLogFile>& pLog,
                                                         const Ref<IUndoStreamWriter>& pUndoScript)
{
  QList<TDeleteItemResult> lResults;
  lResults.reserve(pPaths.size());
  for (const TTrashPutResult& lPut : PutIntoTrashWithUndo(pPaths, pUndoScript))
    lResults.append(RecordTrashPut(lPut, DestinationText(true), pLog));
  return lResults;
}

QString TDeleteOperations::BackupFile(const QString& pPath, int pNumberOfBackups,
                                      const Ref<IFileOperationLogFile>& pLog)
{
  return TFile::CreateBackup(pPath, pNumberOfBackups, pLog);
}

uint32_t TDeleteOperations::ReplaceFileByHardLink(const QString& pSource, const QString& pDestination,
                                                  bool pSymbolicLinksOnOtherVolumes,
                                                  const Ref<IFileOperationLogFile>& pLog, QString* pMessage,
                                                  const TLinkPairIdentity* pCompared)
{
  TLinkReplacement lReplacement{pSource, pDestination, pLog, pMessage};
  // Whether pPath (not followed) still bears the file pVolume/pIndex.
  const auto lBears = [](const QString& pPath, uint64_t pVolume, uint64_t pIndex) {
    TByHandleFileInformation lNow;
    try {
      TFile::GetFileInformation(pPath, lNow);
    } catch (const EOSError&) {
      return false;
    }
    return lNow.VolumeSerialNumber == pVolume && lNow.FileIndex == pIndex;
  };
  const auto lFailChanged = [&](const QString& pName) {
    return lReplacement.Fail(ERROR_INVALID_DATA,
                             ResStr("\"{0}\" is no longer the file that was compared; nothing is replaced.")
                                 .replace(QStringLiteral("{0}"), pName));
  };
  // Without a file to link to, the duplicate is all that is left of its data.
  if (pDestination.isEmpty() || pSource.isEmpty())
    return lReplacement.Fail(ERROR_INVALID_PARAMETER);
  if (PathExists(pSource, TItemKind::Folder, TFollowLinks::No))
    return lReplacement.Fail(cDeleteErrorDirectoryNotSupported, SysErrorMessage(cDeleteErrorDirectoryNotSupported));
  if (!PathExists(pSource, TItemKind::Any, TFollowLinks::No) ||
      !PathExists(pDestination, TItemKind::RegularFile, TFollowLinks::Yes))
    return lReplacement.Fail(ERROR_FILE_NOT_FOUND);
  TByHandleFileInformation lSourceInformation, lDestinationInformation;
  try {
    TFile::GetFileInformation(pSource, lSourceInformation);
    TFile::GetFileInformation(pDestination, lDestinationInformation);
  } catch (const EOSError& lError) {
    return lReplacement.Fail(lError.ErrorCode);
  }
  if (pCompared) {
    if (lSourceInformation.VolumeSerialNumber != pCompared->SourceVolume ||
        lSourceInformation.FileIndex != pCompared->SourceIndex)
      return lFailChanged(pSource);
    if (lDestinationInformation.VolumeSerialNumber != pCompared->KeptVolume ||
        lDestinationInformation.FileIndex != pCompared->KeptIndex)
      return lFailChanged(pDestination);
  }
  // One file already: nothing to replace, and deleting either name would lose it.
  if (lSourceInformation.VolumeSerialNumber == lDestinationInformation.VolumeSerialNumber &&
      lSourceInformation.FileIndex == lDestinationInformation.FileIndex)
    return lReplacement.Fail(ERROR_ALREADY_EXISTS);
  const bool lSameVolume = lSourceInformation.VolumeSerialNumber == lDestinationInformation.VolumeSerialNumber;
  if (!lSameVolume && !pSymbolicLinksOnOtherVolumes)
    return lReplacement.Fail(ERROR_NOT_SAME_DEVICE, ResStr("Root paths are not equal"));
  // A symbolic link to a volume that loses its files or is taken away would leave this
  // name without its data.
  if (!lSameVolume)
    if (const QString lKind =
            VolatileOrRemovableVolume(pDestination, dev_t(lDestinationInformation.VolumeSerialNumber));
        !lKind.isEmpty())
      return lReplacement.Fail(ERROR_NOT_SAME_DEVICE,
                               ResStr("The kept file \"{0}\" lies on a volatile or removable file system ({1}); a "
                                      "symbolic link to it would lose this file's data; nothing is replaced.")
                                   .replace(QStringLiteral("{0}"), pDestination)
                                   .replace(QStringLiteral("{1}"), lKind));
  if (lSourceInformation.NumberOfLinks > 1 && !PathIsSymbolicLink(pSource))
    return lReplacement.Fail(ERROR_NOT_SUPPORTED, ResStr("The file has other hard links; replacing this name would "
                                                         "free nothing and part it from them."));
  if (IsOpenForWriting(pSource))
    return lReplacement.Fail(ERROR_SHARING_VIOLATION,
                             ResStr("The file is open for writing by another program; it is not replaced."));
  TLinkType lLinkType = lSameVolume ? TLinkType::ltHardLink : TLinkType::ltSymbolicLink;
  QString lTemporary;
  for (int lAttempt = 0;; ++lAttempt) {
    lTemporary = TemporaryLinkPath(pSource);
    try {
      // Never over an existing name: a name taken meanwhile is tried again with another.
      TFile::CreateLink(lTemporary, pDestination, lLinkType, true);
      break;
    } catch (const EOSError& lError) {
      if ((lError.ErrorCode == ERROR_ALREADY_EXISTS || lError.ErrorCode == ERROR_FILE_EXISTS) && lAttempt < 16)
        continue;
      return lReplacement.Fail(lError.ErrorCode, lError.Message());
    }
  }
  if (const auto lHook = gLinkPlacedHook.load())
    lHook(lTemporary);
  // The link made must lead to the file compared (a hard link is that file; a symbolic
  // link names a path that must still bear it), and the duplicate's name must still bear
  // the duplicate compared.
  if (pCompared) {
    const bool lHardLink = lLinkType == TLinkType::ltHardLink;
    const QString lChanged = !lBears(lHardLink ? lTemporary : pDestination, pCompared->KeptVolume, pCompared->KeptIndex)
                                 ? pDestination
                             : !lBears(pSource, pCompared->SourceVolume, pCompared->SourceIndex) ? pSource
                                                                                                 : QString();
    if (!lChanged.isEmpty()) {
      TFile::TryDelete(lTemporary, false);
      return lFailChanged(lChanged);
    }
  }
  TFileMoveOptions lReplace;
  lReplace.MoveFlags = MOVEFILE_REPLACE_EXISTING;
  lReplace.CreateTargetFolder = false;
  lReplace.TakeOwnershipOnAccessDenied = false;
  try {
    TFile::Move(lTemporary, pSource, lReplace);
  } catch (const EOSError& lError) {
    TFile::TryDelete(lTemporary, false);
    return lReplacement.Fail(lError.ErrorCode);
  }
  LogLinkReplacement(pLog, pSource, pDestination, ResStr("Success."));
  return 0;
}

void TDeleteOperations::ForgetLinkTargetVolumes()
{
  const std::lock_guard lGuard(gLinkTargetVolumesLock);
  gLinkTargetVolumes.clear();
}

void TDeleteOperations::LogLinkFailure(const Ref<IFileOperationLogFile>& pLog, const QString& pSource,
                                       const QString& pKept, const QString& pReason)
{
  LogLinkReplacement(pLog, pSource, pKept,
                     ResStr("Failed to create link: {0}").replace(QStringLiteral("{0}"), pReason));
}

int TDeleteOperations::RemoveLeftoverLinks(const QString& pFolder, const Ref<IFileOperationLogFile>& pLog)
{
  const QByteArray lPrefix = EncodeFileName(TemporaryLinkPrefix());
  QStringList lLeftovers;
  ListFolder(pFolder, TFollowLinks::No, [&](int pDir, const char* pName, unsigned char) {
    if (std::strncmp(pName, lPrefix.constData(), size_t(lPrefix.size())) != 0)
      return true;
    struct statx lStat;
    if (StatAt(pDir, pName, TFollowLinks::No, STATX_TYPE | STATX_NLINK, lStat) != 0)
      return true;
    // A regular file without another name may be someone's data: it stays.
    if (S_ISLNK(lStat.stx_mode) || (S_ISREG(lStat.stx_mode) && lStat.stx_nlink > 1))
      lLeftovers.append(DecodeFileName(QByteArray(pName)));
    return true;
  });
  int lRemoved = 0;
  const QString lFolder = pFolder.endsWith(QLatin1Char('/')) ? pFolder : pFolder + QLatin1Char('/');
  for (const QString& lName : std::as_const(lLeftovers)) {
    const uint32_t lCode = TFile::TryDelete(lFolder + lName, false);
    if (pLog)
      pLog->WriteEntry(true, ResStr("Remove leftover link"), lFolder + lName, QString(),
                       lCode == 0 ? ResStr("Success.") : SysErrorMessage(lCode));
    if (lCode == 0)
      ++lRemoved;
  }
  return lRemoved;
}

void TDeleteOperations::SetLinkPlacedHook(void (*pHook)(const QString& pTemporaryLink))
{
  gLinkPlacedHook = pHook;
}
