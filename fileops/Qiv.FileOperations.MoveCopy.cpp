#include "fileops/Qiv.FileOperations.MoveCopy.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/ThreadPool.h"
#include "enumerators/Qiv.IO.Directory.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileSystem.Operations.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

// Taken exclusively around the test and transfer of one item when flattened targets can
// collide across work items.
TSlimReaderWriterLock& MoveCopyTransferLock()
{
  static TSlimReaderWriterLock sLock;
  return sLock;
}

// Taken around the creation of missing target folders, so that work items making the same
// folders at once write each one's undo line once.
std::mutex& MoveCopyFolderCreationLock()
{
  static std::mutex sLock;
  return sLock;
}

// The fewest items a batch of a spread folder source holds, and how many batches per
// worker it is cut into at most (big and small files even out across the workers).
constexpr qsizetype cMoveCopyMinBatchItems = 16;
constexpr qsizetype cMoveCopyBatchesPerWorker = 8;

// How often an item that meets a name taken meanwhile goes back to the collision rule
// before its transfer is given up as failed.
constexpr int cMoveCopyCollisionRounds = 4;

bool IsNameTakenCode(uint32_t pCode)
{
  return pCode == ERROR_ALREADY_EXISTS || pCode == ERROR_FILE_EXISTS;
}

// Two seconds in file-time ticks: time stamps closer than that count as equal.
constexpr int64_t cMoveCopyTimeResolution = 20000000;

// The identity of an inode: device (major, minor) and inode number.
using TInodeKey = std::tuple<uint32_t, uint32_t, uint64_t>;

TInodeKey InodeKeyOf(const struct statx& pStat)
{
  return {pStat.stx_dev_major, pStat.stx_dev_minor, pStat.stx_ino};
}

// Whether linkat may name a file by its descriptor alone (AT_EMPTY_PATH needs the
// capability to search any folder); cleared at the first refusal, for the process.
std::atomic<bool> gLinkByDescriptor{true};

// Gives pFile, an unnamed file made in pFolder with O_TMPFILE, the name pName there, never
// over an entry that is there (EEXIST). 0, or the errno (ENOENT also where neither way of
// naming a descriptor is open to the process: no capability and no /proc).
int LinkUnnamedInFolder(int pFile, int pFolder, const char* pName)
{
  if (gLinkByDescriptor.load(std::memory_order_relaxed)) {
    if (::linkat(pFile, "", pFolder, pName, AT_EMPTY_PATH) == 0)
      return 0;
    if (errno != ENOENT)
      return errno;
    gLinkByDescriptor.store(false, std::memory_order_relaxed);
  }
  const QByteArray lLink = "/proc/self/fd/" + QByteArray::number(pFile);
  return ::linkat(AT_FDCWD, lLink.constData(), pFolder, pName, AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

} // namespace

// The copies made of files with more than one name: source inode -> the copy's path and inode.
// One per operation, so that the names of a file among different sources (found files)
// stay one file too.
struct TOperationLinkedNames
{
  struct TCopy
  {
    QString Target;
    TInodeKey Inode;
    // The names of the source not yet met: at none the entry goes, so that an inode number
    // used again after a move took every name never meets this copy.
    uint64_t Remaining;
    // The source's size and modification time when copied; a further name must show them.
    uint64_t Size;
    int64_t ModifiedSeconds;
    uint32_t ModifiedNanoseconds;
  };
  std::mutex Lock; // held over the transfer of a file with more than one name
  std::map<TInodeKey, TCopy> Copies;
};

std::shared_ptr<TOperationLinkedNames> NewOperationLinkedNames()
{
  return std::make_shared<TOperationLinkedNames>();
}

TMoveCopyOperation::TMoveCopyOperation(const TOperationWorkItemSettings& pSettings,
                                       const Ref<IUndoStreamWriter>& pUndoScript)
    : fSettings(pSettings)
    , fUndoScript(pUndoScript)
    , fLinkedNames(pSettings.LinkedNames ? pSettings.LinkedNames : NewOperationLinkedNames())
{
  // The folders one work item opens by name serve the operation's others (found files are
  // an item each, taken by any thread).
  fWalkedSource.ShareThrough(fSettings.SourceFolders.get());
  fWalkedTarget.ShareThrough(fSettings.TargetFolders.get());
}

void TMoveCopyOperation::SetFlushBounds(qsizetype pItems, int64_t pBytes)
{
  fFlushItems = std::max<qsizetype>(pItems, 1);
  fFlushBytes = std::max<int64_t>(pBytes, 1);
}

bool TMoveCopyOperation::NeedsSerializedTransfer(const TFileOperationOptions& pOptions)
{
  return pOptions.PreserveDirLevel == -1 && pOptions.CollisionBehavior != ReplaceExisting;
}

// ---- Reporting --------------------------------------------------------------------------------

QString TMoveCopyOperation::GetErrorText(const EOSError& pError)
{
  return QStringLiteral(" (") + QString::number(pError.ErrorCode) + QStringLiteral(") ") + pError.Message();
}

void TMoveCopyOperation::ReportSuccess(const TOperationWorkItemSettings& pSettings,
                                       const Ref<IHierarchicalObject>& pObject, const QString& pDestination,
                                       const QString& pDetail)
{
  TFileOperation::AddToResults(pSettings.Logging, pObject, true, QString());
  if (pSettings.Logging.Logfile)
    pSettings.Logging.Logfile->WriteResult(pSettings.FileOperationOptions.OperationType, pObject->GetFullPath(),
                                           pDestination, true, pDetail);
}

void TMoveCopyOperation::ReportError(const TOperationWorkItemSettings& pSettings,
                                     const Ref<IHierarchicalObject>& pObject, const QString& pDestination,
                                     const QString& pMessage, uint32_t pErrorCode)
{
  HandleError(pSettings, TFileOperationTypeHelper::GetCaption(pSettings.FileOperationOptions.OperationType), pObject,
              pDestination, pMessage, pErrorCode);
}

void TMoveCopyOperation::HandleError(const TOperationWorkItemSettings& pSettings, const QString& pOperation,
                                     const Ref<IHierarchicalObject>& pObject, const QString& pDestination,
                                     const QString& pMessage, uint32_t pErrorCode)
{
  TDebugLog::LogMessage(QStringLiteral("TFileOperation.HandleError. Message: \"") + pOperation +
                        QStringLiteral("\" File: \"") + pObject->GetFullPath() + QStringLiteral("\" Error: \"") +
                        pMessage + QLatin1Char('"'));
  TFileOperation::AddToResults(pSettings.Logging, pObject, false, pMessage, pErrorCode);
  if (pSettings.Logging.Logfile)
    pSettings.Logging.Logfile->LogOperation(false, pOperation, pObject->GetFullPath(), pDestination, pMessage);
}

void TMoveCopyOperation::WriteLogLine(const QString& pOperation, const QString& pSource, const QString& pDestination,
                                      const QString& pInformation) const
{
  if (fSettings.Logging.Logfile)
    fSettings.Logging.Logfile->WriteEntry(true, pOperation, pSource, pDestination, pInformation);
}

// ---- Kinds of the destination -----------------------------------------------------------------

bool TMoveCopyOperation::DestinationIsFileSystem() const
{
  const Ref<IHierarchicalRoot>& lRoot = fSettings.FileOperationOptions.DestinationRoot;
  return !lRoot || TFileOperation::IsFileSystemRoot(lRoot);
}

Ref<IRootOperations> TMoveCopyOperation::DestinationOperations() const
{
  const Ref<IHierarchicalRoot>& lRoot = fSettings.FileOperationOptions.DestinationRoot;
  if (DestinationIsFileSystem())
    return Make<TFileSystemRootOperations>(lRoot);
  return Supports<IRootOperations>(lRoot);
}

void TMoveCopyOperation::BackupOnRoot(const Ref<IHierarchicalObject>& pTarget,
                                      const Ref<IRootOperations>& pRootOperations)
{
  // The numbered backup of an item of a root that is no file system belongs to the delete
  // and backup operations; until they are there it is refused.
  (void)pRootOperations;
  throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, pTarget->GetFullPath());
}

// ---- The collision rule -----------------------------------------------------------------------

bool TMoveCopyOperation::HandleCollision(const Ref<IHierarchicalObject>& pSource, QString& pTarget, bool& pReplace)
{
  const TFileOperationOptions& lOptions = fSettings.FileOperationOptions;
  pReplace = false;
  if ((pSource->IsFolder() && !TFileOperation::IsLink(pSource)) || lOptions.CollisionBehavior == ReplaceExisting) {
    pReplace = lOptions.CollisionBehavior == ReplaceExisting;
    return true; // folders merge
  }
  const Ref<IRootOperations> lRootOperations = DestinationOperations();
  if (!lRootOperations) {
    ReportError(fSettings, pSource, pTarget, ResStr("Operation is not supported."));
    return false;
  }
  const Ref<IHierarchicalObject> lTargetObject =
      TFileOperation::CreateObjectForPath(pTarget, lOptions.DestinationRoot, false);
  bool lExists = false;
  try {
    lExists = lRootOperations->CheckIfValid(lTargetObject);
  } catch (const EOSError& lError) {
    ReportError(fSettings, pSource, pTarget, lError.Message(), lError.ErrorCode);
    return false;
  }
  if (!lExists)
    return true;
  switch (lOptions.CollisionBehavior) {
  case KeepExisting:
    ReportSuccess(fSettings, pSource, pTarget,
                  ResStr("Skipped") + QStringLiteral(". ") + ResStr("The destination already exists."));
    return false;
  case RenameExisting:
    try {
      if (DestinationIsFileSystem()) {
        Ref<IQivFileOperationLogFile> lLog = fSettings.Logging.Logfile;
        TFile::CreateBackup(pTarget, std::numeric_limits<int32_t>::max(), lLog);
      } else {
        BackupOnRoot(lTargetObject, lRootOperations);
      }
    } catch (const EOSError& lError) {
      ReportError(fSettings, pSource, pTarget, SysErrorMessage(lError.ErrorCode), lError.ErrorCode);
      return false;
    }
    pReplace = true; // the backup is a copy: the target itself is replaced
    return true;
  case ReplaceOlderExisting: {
    // A target whose time cannot be read is kept: replacing it unseen could lose a newer file.
    TQivFileTime lTargetTime;
    // A local source is compared as it is on disk now, whatever the item was given.
    TQivFileTime lSourceTime = pSource->GetLastChangeDate();
    if (!pSource->GetRoot() || TFileOperation::IsFileSystemRoot(pSource->GetRoot())) {
      const TFileTimeStamps lStamps = TFile::TryGetTimeStamps(pSource->GetFullPath());
      if (lStamps.LastChange.IsValid())
        lSourceTime = lStamps.LastChange;
    }
    try {
      lTargetTime = DestinationIsFileSystem() ? TFile::GetTimeStamp(pTarget, Own(vt_LastChange))
                                              : lTargetObject->GetLastChangeDate();
    } catch (const EOSError&) {
      ReportError(fSettings, pSource, pTarget, ResStr("The file time could not be retrieved."));
      return false;
    }
    if (lSourceTime.Compare(lTargetTime, cMoveCopyTimeResolution) < 0) {
      ReportSuccess(fSettings, pSource, pTarget,
                    ResStr("Skipped") + QStringLiteral(". ") +
                        ResStr("The destination already exists with a newer timestamp."));
      return false;
    }
    pReplace = true;
    return true;
  }
  case RenameNewIfExisting: pTarget = TBaseRootOperations::GetUniquePath(pTarget, lRootOperations); return true;
  case ReplaceExisting: break;
  }
  pReplace = true;
  return true;
}

bool TMoveCopyOperation::RuleReplaces(TFileCollisionBehavior pRule)
{
  return pRule == ReplaceExisting || pRule == RenameExisting || pRule == ReplaceOlderExisting;
}

bool TMoveCopyOperation::TakeTarget(const QString& pTarget, QStringList& pTaken)
{
  if (!fSettings.Targets->Take(pTarget))
    return false;
  pTaken.append(pTarget);
  return true;
}

QString TMoveCopyOperation::TakeUniqueTarget(const QString& pTarget, QStringList& pTaken)
{
  const Ref<IRootOperations> lRootOperations = DestinationOperations();
  const std::shared_ptr<TOperationTargets>& lTargets = fSettings.Targets;
  for (;;) {
    const QString lUnique = TBaseRootOperations::GetUniquePath(
        pTarget, lRootOperations, [&lTargets](const QString& pPath) { return lTargets->IsTaken(pPath); });
    if (TakeTarget(lUnique, pTaken))
      return lUnique;
  }
}

bool TMoveCopyOperation::DecideTarget(const Ref<IHierarchicalObject>& pItem, bool pIsFolder, const QString& pPlanned,
                                      QString& pTarget, bool& pReplace, bool& pRenamed, QStringList& pTaken)
{
  pReplace = false;
  if (!pIsFolder && (pRenamed || (!pTaken.contains(pTarget) && !TakeTarget(pTarget, pTaken)))) {
    // Another item of this operation wrote (or writes) this target: it is never
    // replaced, whatever the rule; a rule that keeps or renames still decides.
    if (pRenamed || RuleReplaces(fSettings.FileOperationOptions.CollisionBehavior)) {
      pTarget = TakeUniqueTarget(pPlanned, pTaken);
      pRenamed = true;
    }
  }
  if (!pRenamed && !HandleCollision(pItem, pTarget, pReplace))
    return false;
  // A rule that renamed the item takes its new target as well; one that keeps what is
  // there is met by the transfer, which then does not replace.
  if (!pIsFolder && !pRenamed && !pTaken.contains(pTarget) && !TakeTarget(pTarget, pTaken) && pReplace) {
    pTarget = TakeUniqueTarget(pPlanned, pTaken);
    pRenamed = true;
  }
  if (pRenamed)
    pReplace = false;
  return true;
}

void TMoveCopyOperation::ReleaseTargets(const QStringList& pTaken)
{
  for (const QString& lPath : pTaken)
    fSettings.Targets->Release(lPath);
}

// ---- File-system transfers --------------------------------------------------------------------

bool TMoveCopyOperation::CreateDestinationFolder(const QString& pFolderPath,
                                                 const Ref<IHierarchicalObject>& pSourceFolder)
{
  if (pFolderPath.isEmpty())
    return false;
  // A folder that is there needs nothing; one that is not is made under the lock.
  if (PathExists(pFolderPath, TItemKind::Folder, TFollowLinks::No))
    return true;
  std::lock_guard lGuard(MoveCopyFolderCreationLock());
  // Something else at the path itself is not made a folder of.
  if (PathExists(pFolderPath, TItemKind::Any, TFollowLinks::No))
    return PathExists(pFolderPath, TItemKind::Folder, TFollowLinks::No);
  // The folders made here, as the walk down made them: the undo script removes them again
  // when empty. (Asking each level's full path whether it is there would cost the square
  // of the depth.)
  QStringList lMade;
  const TFileOperationFlags lFlags = fSettings.FileOperationOptions.Flags;
  // A folder made for the move or copy gets the source folder's mode, whatever else is kept;
  // for a move also its owner, as the files moved into it keep theirs (what a rename keeps).
  const bool lKeepOwner =
      lFlags.Contains(PreservePermissions) || fSettings.FileOperationOptions.OperationType == MoveOperation;
  const uint32_t lTemplateFlags = cForceDirCopyMode | (lKeepOwner ? cForceDirCopySecurity : 0u) |
                                  (lFlags.Contains(PreserveTimestamps) ? cForceDirCopyTimeStamps : 0u);
  bool lDone = false;
  if (pSourceFolder && lTemplateFlags != cForceDirCopyMode) {
    try {
      ForceDirectoriesEx(pFolderPath, pSourceFolder->GetFullPath(), lTemplateFlags, &lMade);
      lDone = true;
    } catch (const EOSError& lError) {
      WriteLogLine(ResStr("Create destination folder"), pFolderPath, QString(),
                   ResStr("Error preserving the permissions") + QLatin1Char(' ') + lError.Message());
    }
  }
  if (!lDone) {
    try {
      ForceDirectoriesEx(pFolderPath, pSourceFolder ? pSourceFolder->GetFullPath() : QString(),
                         pSourceFolder ? cForceDirCopyMode : 0u, &lMade);
    } catch (const EOSError& lError) {
      WriteLogLine(ResStr("Create destination folder"), pFolderPath, QString(),
                   ResStr("Error while creating destination folder.") + QLatin1Char(' ') + lError.Message());
    }
  }
  if (fUndoScript)
    for (const QString& lFolder : lMade)
      fUndoScript->WriteCreatedFolder(lFolder);
  return PathExists(pFolderPath, TItemKind::Folder, TFollowLinks::No);
}

void TMoveCopyOperation::RemoveTemporary(const QString& pTemporary) const
{
  const uint32_t lCode = TFile::TryDelete(pTemporary, false);
  if (lCode == 0 || !PathExists(pTemporary, TItemKind::Any, TFollowLinks::No))
    return;
  WriteLogLine(ResStr("Remove temporary file"), pTemporary, QString(),
               ResStr("Error") + QStringLiteral(": ") + EOSError::CreateFromCode(lCode).MessageWithoutPath());
}

void TMoveCopyOperation::TransferFile(const QString& pSource, const QString& pTarget, bool pIsMove, bool pReplace,
                                      bool pIsLink, TLinkType& pLinkLeft, TDeferredMove* pDeferred)
{
  const TFileOperationOptions& lOptions = fSettings.FileOperationOptions;
  const bool lKeepOwner = lOptions.Flags.Contains(PreservePermissions);
  const bool lKeepTimes = lOptions.Flags.Contains(PreserveTimestamps);
  // A file of more than one name (a move that leaves links behind keeps its own way); in
  // a move, the last names of a file are single names once the others have gone.
  const unsigned cStatMask = STATX_TYPE | STATX_INO | STATX_NLINK | STATX_SIZE | STATX_MTIME;
  struct statx lSourceStat;
  const bool lRegular = !pIsLink && !(pIsMove && lOptions.GetLinkType() != TLinkType::ltNone) &&
                        StatPath(pSource, TFollowLinks::No, cStatMask, lSourceStat) == 0 &&
                        S_ISREG(lSourceStat.stx_mode);
  bool lLinked = lRegular && lSourceStat.stx_nlink > 1;
  if (lRegular && !lLinked && pIsMove) {
    std::lock_guard lLookUp(fLinkedNames->Lock);
    lLinked = fLinkedNames->Copies.count(InodeKeyOf(lSourceStat)) != 0;
  }
  // A further name is linked to an earlier copy that must be durable first; the names of
  // such a file are moved one by one.
  if (lLinked && pIsMove)
    FlushPendingMoves();
  std::unique_lock<std::mutex> lLinkGuard;
  if (lLinked)
    lLinkGuard = std::unique_lock(fLinkedNames->Lock);
  // What was made at the target for a file of more than one name, for its further names.
  auto lRecordCopy = [&] {
    struct statx lTargetStat;
    if (lLinked && lSourceStat.stx_nlink > 1 &&
        StatPath(pTarget, TFollowLinks::No, STATX_TYPE | STATX_INO, lTargetStat) == 0 && S_ISREG(lTargetStat.stx_mode))
      fLinkedNames->Copies.try_emplace(InodeKeyOf(lSourceStat),
                                       TOperationLinkedNames::TCopy{pTarget, InodeKeyOf(lTargetStat),
                                                                    lSourceStat.stx_nlink - 1, lSourceStat.stx_size,
                                                                    lSourceStat.stx_mtime.tv_sec,
                                                                    lSourceStat.stx_mtime.tv_nsec});
  };
  if (pIsMove) {
    if (lLinked && LinkToEarlierCopy(pSource, lSourceStat, pTarget, true, pReplace)) {
      pLinkLeft = TLinkType::ltNone;
      return;
    }
    TFileMoveOptions lMove =
        TFileMoveOptions::Create(lKeepOwner, lKeepTimes, lOptions.GetLinkType(), false, true, true,
                                 pReplace ? uint32_t(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) : 0u);
    if (!lLinked && lMove.LinkType == TLinkType::ltNone)
      lMove.DeferSourceRemoval = pDeferred;
    try {
      TFile::Move(pSource, pTarget, lMove);
    } catch (const EFileSecurityApplyError&) {
      // The copy is in place without its owner: the move is made all the same.
      if (pDeferred && pDeferred->Pending) {
        pDeferred->Pending = false;
        FinishMoveAtOnce(*pDeferred);
      }
      throw;
    }
    pLinkLeft = lMove.LinkType;
    lRecordCopy();
    return;
  }
  pLinkLeft = TLinkType::ltNone;
  if (lLinked && LinkToEarlierCopy(pSource, lSourceStat, pTarget, false, pReplace))
    return;
  // The copy is made under a name nobody else uses and renamed into place, so that it
  // never writes into whatever is at the target (a link there is not followed) and a
  // target that appears meanwhile is met by the rename.
  TDescriptor lHold; // a regular file's copy stays locked until it is in place
  // A source just seen as a regular file needs no second look before its copy is held
  // (the copy itself reads only the regular file it opens).
  QString lTemporary;
  if (pIsLink)
    lTemporary = TTemporaryFiles::NameBeside(pTarget);
  else if (lRegular)
    lHold.Reset(TTemporaryFiles::CreateBeside(pTarget, lTemporary, false));
  else
    lTemporary = TTemporaryFiles::HoldBeside(pSource, pTarget, lHold);
  try {
    if (pIsLink) {
      TFile::CopySymbolicLink(pSource, lTemporary, lKeepTimes);
    } else if (lHold.Get() >= 0) {
      TFile::CopyInto(pSource, lTemporary, lHold.Get(), lKeepOwner, lKeepTimes);
    } else {
      TFile::Copy(pSource, lTemporary, true, lKeepOwner, lKeepTimes);
    }
    TFileMoveOptions lPlace = TFileMoveOptions::Create(false, false, TLinkType::ltNone, false, false, false,
                                                       pReplace ? uint32_t(MOVEFILE_REPLACE_EXISTING) : 0u);
    TFile::Move(lTemporary, pTarget, lPlace);
  } catch (...) {
    RemoveTemporary(lTemporary);
    throw;
  }
  lRecordCopy();
}

void TMoveCopyOperation::CopyInHeldFolders(int pSourceFolder, const QString& pSource, int pTargetFolder,
                                           const QString& pTarget, bool pReplace)
{
  const TFileOperationFlags lFlags = fSettings.FileOperationOptions.Flags;
  const QByteArray lSourceName = EncodeFileName(pSource.mid(pSource.lastIndexOf(u'/') + 1));
  const qsizetype lSlash = pTarget.lastIndexOf(u'/');
  const QByteArray lTargetName = EncodeFileName(pTarget.mid(lSlash + 1));
  // A copy that replaces nothing is written into a file without a name, which gets the
  // target's name once it is complete, never over what is there: a copy cut off (a full
  // disk, a killed run) leaves nothing, and no entry of the folder is made and renamed.
  if (!pReplace && CopyUnnamedInHeldFolders(pSourceFolder, pSource, pTargetFolder, pTarget, lTargetName))
    return;
  // As TransferFile makes it: under a name nobody else uses, held locked until it is in
  // place, renamed over what is there only when the rule replaces.
  QByteArray lTemporaryName;
  TDescriptor lHold(TTemporaryFiles::CreateBesideAt(pTargetFolder, lTargetName, pTarget, lTemporaryName));
  const QString lTemporary = pTarget.left(lSlash + 1) + DecodeFileName(lTemporaryName);
  try {
    TFile::CopyIntoAt(pSourceFolder, lSourceName.constData(), pSource, lTemporary, lHold.Get(),
                      lFlags.Contains(PreservePermissions), lFlags.Contains(PreserveTimestamps));
    if (const uint32_t lCode = TFile::RenameInFolder(pTargetFolder, lTemporaryName.constData(), lTargetName.constData(),
                                                     lTemporary, pReplace))
      throw EOSError::CreateFromCodeWithInfo(lCode, lTemporary);
  } catch (...) {
    RemoveTemporary(lTemporary);
    throw;
  }
}

bool TMoveCopyOperation::CopyUnnamedInHeldFolders(int pSourceFolder, const QString& pSource, int pTargetFolder,
                                                  const QString& pTarget, const QByteArray& pTargetName)
{
  TDescriptor lUnnamed(::openat(pTargetFolder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (lUnnamed.Get() < 0)
    return false; // a file system without unnamed files (or a real failure, which the named way meets too)
  const TFileOperationFlags lFlags = fSettings.FileOperationOptions.Flags;
  const QByteArray lSourceName = EncodeFileName(pSource.mid(pSource.lastIndexOf(u'/') + 1));
  // A special file swapped in for the source since it was checked is made anew under this
  // free name (never opened), and then renamed into place as the named way does.
  const QString lTemporary = TTemporaryFiles::NameBeside(pTarget);
  const QByteArray lTemporaryName = EncodeFileName(lTemporary.mid(lTemporary.lastIndexOf(u'/') + 1));
  const auto lSpecialMade = [&] {
    struct stat lMade;
    return ::fstatat(pTargetFolder, lTemporaryName.constData(), &lMade, AT_SYMLINK_NOFOLLOW) == 0 &&
           !S_ISREG(lMade.st_mode) && !S_ISDIR(lMade.st_mode);
  };
  try {
    TFile::CopyIntoAt(pSourceFolder, lSourceName.constData(), pSource, lTemporary, lUnnamed.Get(),
                      lFlags.Contains(PreservePermissions), lFlags.Contains(PreserveTimestamps));
  } catch (...) {
    if (lSpecialMade())
      RemoveTemporary(lTemporary);
    throw;
  }
  // Nothing was written into the unnamed file when a special file was made instead.
  struct stat lWritten;
  if (::fstat(lUnnamed.Get(), &lWritten) == 0 && lWritten.st_size == 0 && lSpecialMade()) {
    try {
      if (const uint32_t lCode = TFile::RenameInFolder(pTargetFolder, lTemporaryName.constData(),
                                                       pTargetName.constData(), lTemporary, false))
        throw EOSError::CreateFromCodeWithInfo(lCode, lTemporary);
    } catch (...) {
      RemoveTemporary(lTemporary);
      throw;
    }
    return true;
  }
  // The step that puts the copy in place, as the named way's rename is.
  uint32_t lCode = TFaultInjection::Take(TFaultPoint::Move, lTemporary);
  if (lCode == 0) {
    const int lErrno = LinkUnnamedInFolder(lUnnamed.Get(), pTargetFolder, pTargetName.constData());
    if (lErrno == 0)
      return true;
    // A name taken meanwhile goes back to the rule; any other refusal (no way to name the
    // descriptor, a file system that links no such file) leaves it to the named way, which
    // copies again once the unnamed file is let go, and reports what it meets itself.
    if (lErrno != EEXIST)
      return false;
    lCode = SetLastErrorFromErrno(lErrno, TErrnoContext::Directory);
  } else {
    SetLastError(lCode);
  }
  throw EOSError::CreateFromCodeWithInfo(lCode, pTarget);
}

bool TMoveCopyOperation::LinkToEarlierCopy(const QString& pSource, const struct statx& pSourceStat,
                                           const QString& pTarget, bool pIsMove, bool pReplace)
{
  const auto lCopy = fLinkedNames->Copies.find(InodeKeyOf(pSourceStat));
  if (lCopy == fLinkedNames->Copies.end())
    return false;
  TOperationLinkedNames::TCopy& lMade = lCopy->second;
  // This name is met: the last one ends the entry, whatever happens to it.
  const TOperationLinkedNames::TCopy lEarlier = lMade;
  if (--lMade.Remaining == 0)
    fLinkedNames->Copies.erase(lCopy);
  // The earlier name was renamed (its inode is the source's), or the source is no longer
  // what was copied: nothing to join.
  if (lEarlier.Inode == InodeKeyOf(pSourceStat) || lEarlier.Size != pSourceStat.stx_size ||
      lEarlier.ModifiedSeconds != pSourceStat.stx_mtime.tv_sec ||
      lEarlier.ModifiedNanoseconds != pSourceStat.stx_mtime.tv_nsec)
    return false;
  // The copy as it is now, reached without following a link: linked only while it is the
  // regular file that was made, and through its descriptor, so that is the inode linked.
  const TAtPath lCopyPath(lEarlier.Target);
  if (lCopyPath.Error() != 0)
    return false;
  const int lCopyFile = ::openat(lCopyPath.Dir(), lCopyPath.Name(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (lCopyFile < 0)
    return false;
  struct statx lCopyStat;
  const bool lSame = StatDescriptor(lCopyFile, STATX_TYPE | STATX_INO, lCopyStat) == 0 && S_ISREG(lCopyStat.stx_mode) &&
                     InodeKeyOf(lCopyStat) == lEarlier.Inode;
  const QString lTemporary = TTemporaryFiles::NameBeside(pTarget);
  const TAtPath lTemporaryPath(lTemporary);
  const QByteArray lCopyLink = "/proc/self/fd/" + QByteArray::number(lCopyFile);
  const bool lLinked =
      lSame && lTemporaryPath.Error() == 0 &&
      ::linkat(AT_FDCWD, lCopyLink.constData(), lTemporaryPath.Dir(), lTemporaryPath.Name(), AT_SYMLINK_FOLLOW) == 0;
  ::close(lCopyFile);
  if (!lLinked)
    return false;
  try {
    TFileMoveOptions lPlace = TFileMoveOptions::Create(false, false, TLinkType::ltNone, false, false, false,
                                                       pReplace ? uint32_t(MOVEFILE_REPLACE_EXISTING) : 0u);
    TFile::Move(lTemporary, pTarget, lPlace);
  } catch (...) {
    RemoveTemporary(lTemporary);
    throw;
  }
  if (pIsMove)
    if (const uint32_t lCode = TFile::TryDelete(pSource, false))
      throw EOSError::CreateFromCodeWithInfo(lCode, pSource);
  return true;
}

uint32_t TMoveCopyOperation::MoveOrCopyFile(const Ref<IHierarchicalObject>& pItem, const QString& pTarget, bool pIsMove,
                                            bool& pRemoveSourceFolder)
{
  const TFileOperationOptions& lOptions = fSettings.FileOperationOptions;
  const QString lSource = TPath::GetUnicodeAPICallPath(pItem->GetFullPath(), true, false);
  const bool lSerialized = NeedsSerializedTransfer(lOptions);
  if (lSerialized)
    MoveCopyTransferLock().BeginWrite();
  struct TUnlock
  {
    bool Locked;
    ~TUnlock()
    {
      if (Locked)
        MoveCopyTransferLock().EndWrite();
    }
  } lUnlock{lSerialized};

  // Asked of the disk as well: an item handed in without attributes may still be a link
  // (or a mount's root, which counts as one); one look serves the check for a folder below.
  struct statx lOnDisk;
  const bool lSeen = StatPath(TPath::ExcludeTrailingPathDelimiter(lSource), TFollowLinks::No,
                              STATX_TYPE | STATX_MODE | STATX_NLINK, lOnDisk) == 0;
  const bool lMountRoot = lSeen && (lOnDisk.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                          (lOnDisk.stx_attributes & STATX_ATTR_MOUNT_ROOT);
  const bool lIsLink = TFileOperation::IsLink(pItem) || (lSeen && S_ISLNK(lOnDisk.stx_mode)) || lMountRoot;
  const bool lIsFolder = pItem->IsFolder() && !lIsLink;
  // The copy of a regular file of one name goes through the descriptors that the checks of
  // its source and target folders hold (CopyInHeldFolders): each check finds the folder
  // still at its path, and what the copy does from there walks no path again.
  const QString lItemPath = pItem->GetFullPath();
  const QString lSourceFolder = lItemPath.left(std::max<qsizetype>(lItemPath.lastIndexOf(u'/'), 0));
  const bool lThroughHeld = !pIsMove && !lIsLink && !lIsFolder && lSeen && S_ISREG(lOnDisk.stx_mode) &&
                            lOnDisk.stx_nlink == 1 && lSource == lItemPath;
  {
    // Never through a folder that a link has replaced since the listing.
    QString lChanged;
    if (const uint32_t lCode = TFileOperation::CheckListedParent(pItem, fWalkedSource, lChanged)) {
      pRemoveSourceFolder = false;
      ReportError(fSettings, pItem, pTarget, lChanged, lCode);
      return 0;
    }
  }
  if (!lIsFolder && !lIsLink && lSeen && S_ISDIR(lOnDisk.stx_mode)) {
    // Someone put a folder in the file's place since it was listed: what it holds was
    // neither listed nor asked for.
    pRemoveSourceFolder = false;
    ReportError(fSettings, pItem, pTarget, TFileOperation::ListedFileIsAFolderText(lSource), ERROR_DIRECTORY);
    return 0;
  }
  QString lTarget = pTarget;
  // The targets this item took among the operation's: given back when it wrote nothing.
  QStringList lTaken;
  const auto lRelease = [&] { ReleaseTargets(lTaken); };
  // Set once the item goes under a unique name beside another item's target.
  bool lRenamed = false;
  for (int lRound = 1;; ++lRound) {
    bool lReplace = false;
    if (!DecideTarget(pItem, lIsFolder, pTarget, lTarget, lReplace, lRenamed, lTaken)) {
      lRelease();
      pRemoveSourceFolder = false;
      return 0; // reported by the rule; a stale error of this thread is no reason to stop
    }
    bool lMoveAhead = false;
    try {
      if (lIsFolder) {
        // An empty folder: made at the target (merged with one that is there); a move
        // then removes the source folder, only while it is empty.
        const bool lExisted = PathExists(lTarget, TItemKind::Any, TFollowLinks::No);
        if (!CreateDestinationFolder(lTarget, pItem))
          throw EOSError::CreateFromCodeWithInfo(lExisted ? ERROR_ALREADY_EXISTS : ERROR_PATH_NOT_FOUND, lTarget);
        if (pIsMove) {
          if (const uint32_t lCode = RemoveDirectoryRetry(lSource, false))
            throw EOSError::CreateFromCodeWithInfo(lCode, lSource);
          if (fUndoScript && !lExisted)
            fUndoScript->WriteMoveOperation(lSource, lTarget, TLinkType::ltNone);
        } else {
          pRemoveSourceFolder = false;
        }
      } else {
        if (!pIsMove)
          pRemoveSourceFolder = false;
        const QString lTargetFolder = TPath::GetParentFolder(lTarget);
        // A folder another item of the operation made sure of counts as this one's.
        if (lTargetFolder != fEnsuredFolder && fSettings.EnsuredFolders->Contains(lTargetFolder))
          fEnsuredFolder = lTargetFolder;
        const bool lNewFolder = lTargetFolder != fEnsuredFolder;
        if (lNewFolder &&
            CreateDestinationFolder(lTargetFolder, TFileOperation::CreateParentFolderObject(lSource, pItem->GetRoot())))
          fEnsuredFolder = lTargetFolder;
        // A folder of the target that a link has taken since it was made (or that was a
        // link from the start) would take the file elsewhere.
        QString lRefused;
        if (const uint32_t lCode =
                TFileOperation::CheckTargetFolder(lOptions.Destination, lTargetFolder, lRefused, &fWalkedTarget))
          throw EOSError(lRefused, lCode);
        // What a killed run left there while it copied; the copies being made now (this
        // run's, another's) are locked and stay.
        if (lNewFolder && lTargetFolder == fEnsuredFolder) {
          TTemporaryFiles::RemoveStaleInFolder(lTargetFolder);
          fSettings.EnsuredFolders->Add(lTargetFolder);
        }
        TLinkType lLinkLeft = TLinkType::ltNone;
        // A move that leaves nothing behind is in the undo script before it is made, so that
        // a run cut off during it is still undone; one that leaves a link needs that link.
        lMoveAhead = fUndoScript && pIsMove && lOptions.GetLinkType() == TLinkType::ltNone;
        if (lMoveAhead)
          fUndoScript->WriteMoveAhead(lSource, lTarget);
        const int lSourceHeld = lThroughHeld ? fWalkedSource.HeldFor(lSourceFolder) : -1;
        const int lTargetHeld = lThroughHeld ? fWalkedTarget.HeldFor(lTargetFolder) : -1;
        TDeferredMove lDeferred;
        if (lSourceHeld >= 0 && lTargetHeld >= 0)
          CopyInHeldFolders(lSourceHeld, lSource, lTargetHeld, lTarget, lReplace);
        else
          TransferFile(lSource, lTarget, pIsMove, lReplace, lIsLink, lLinkLeft, pIsMove ? &lDeferred : nullptr);
        if (lDeferred.Pending) {
          // Reported once the batch is durable and the source gone.
          fPendingBytes += lDeferred.Size;
          fPending.push_back({std::move(lDeferred), pItem, lSource, lTarget, lRenamed, lMoveAhead, lTaken});
          if (qsizetype(fPending.size()) >= fFlushItems || fPendingBytes >= fFlushBytes)
            FlushPendingMoves();
          return 0;
        }
        if (fUndoScript && !lMoveAhead)
          fUndoScript->WriteResult(lOptions.OperationType, lSource, lTarget, true, lLinkLeft, false);
      }
      ReportSuccess(fSettings, pItem, lTarget,
                    lRenamed ? ResStr("Renamed: another item of this operation has the same target.") : QString());
      return 0;
    } catch (const EOSError& lError) {
      if (lMoveAhead && !dynamic_cast<const EFileSecurityApplyError*>(&lError))
        fUndoScript->WriteMoveNotMade(lSource, lTarget);
      if (!lReplace && IsNameTakenCode(lError.ErrorCode) && lRound < cMoveCopyCollisionRounds && !lIsFolder)
        continue; // the target appeared meanwhile: the rule (or the next unique name) decides once more
      lRelease();
      pRemoveSourceFolder = false;
      if (IsOnCdRomDrive(lTarget)) {
        ReportError(fSettings, pItem, lTarget,
                    ResStr("Error while burning files. Please ensure that the disk is created as \"Live File system "
                           "(LFS)\" and not in \"Mastered\" mode."));
        return ERROR_NOT_SUPPORTED;
      }
      if (fUndoScript && !lMoveAhead && dynamic_cast<const EFileSecurityApplyError*>(&lError) && !lIsFolder)
        fUndoScript->WriteResult(lOptions.OperationType, lSource, lTarget, true, TLinkType::ltNone, false);
      ReportError(fSettings, pItem, lTarget, GetErrorText(lError), lError.ErrorCode);
      return 0;
    }
  }
}

void TMoveCopyOperation::FinishMoveAtOnce(const TDeferredMove& pMove)
{
  uint32_t lCode = TFile::FlushItem(pMove.To, false);
  if (lCode == 0)
    lCode = TFile::FlushItem(TPath::ExcludeTrailingPathDelimiter(TPath::GetParentFolder(pMove.To)), true);
  if (lCode != 0) {
    QString lMessage = EOSError::CreateFromCodeWithInfo(lCode, pMove.To).Message();
    const QString lLeft = TFile::TakeBackDeferredMove(pMove);
    if (!lLeft.isEmpty())
      lMessage += u' ' + ResStr("The copy made at the target stays there:") + u' ' + lLeft;
    throw EOSError(lMessage, lCode);
  }
  TFile::FinishDeferredMove(pMove);
}

void TMoveCopyOperation::FlushPendingMoves()
{
  if (fPending.empty())
    return;
  std::vector<TPendingMove> lPending = std::exchange(fPending, {});
  fPendingBytes = 0;
  // One flush for each target file system (the batch's first folder on it names it); a
  // batch of one (a found file is a work item of its own) flushes the copy and its folder
  // only, as the rest of the file system may hold much else to write.
  std::map<std::pair<uint32_t, uint32_t>, uint32_t> lFlushed;
  for (const TPendingMove& lMove : lPending) {
    const std::pair<uint32_t, uint32_t> lDevice{lMove.Move.DeviceMajor, lMove.Move.DeviceMinor};
    if (lFlushed.count(lDevice) != 0)
      continue;
    uint32_t& lCode = lFlushed[lDevice];
    if (lPending.size() > 1)
      lCode = TFile::FlushFileSystem(TPath::GetParentFolder(lMove.Target));
    else if ((lCode = TFile::FlushItem(lMove.Target, false)) == 0)
      lCode = TFile::FlushItem(TPath::ExcludeTrailingPathDelimiter(TPath::GetParentFolder(lMove.Target)), true);
  }
  for (const TPendingMove& lMove : lPending) {
    try {
      if (const uint32_t lCode = lFlushed[{lMove.Move.DeviceMajor, lMove.Move.DeviceMinor}]) {
        // Not durable: the source stays, and the copy goes again.
        QString lMessage = EOSError::CreateFromCodeWithInfo(lCode, lMove.Target).Message();
        const QString lLeft = TFile::TakeBackDeferredMove(lMove.Move);
        if (!lLeft.isEmpty())
          lMessage += u' ' + ResStr("The copy made at the target stays there:") + u' ' + lLeft;
        throw EOSError(lMessage, lCode);
      }
      TFile::FinishDeferredMove(lMove.Move);
      ReportSuccess(fSettings, lMove.Item, lMove.Target,
                    lMove.Renamed ? ResStr("Renamed: another item of this operation has the same target.") : QString());
    } catch (const EOSError& lError) {
      if (lMove.MoveAhead)
        fUndoScript->WriteMoveNotMade(lMove.Source, lMove.Target);
      ReleaseTargets(lMove.Taken);
      fPendingFailed = true;
      ReportError(fSettings, lMove.Item, lMove.Target, GetErrorText(lError), lError.ErrorCode);
    }
  }
}

// ---- One selected object ----------------------------------------------------------------------

void TMoveCopyOperation::RemoveEmptiedSourceFolders(const Ref<IHierarchicalObject>& pSource,
                                                    const THierarchicalObjects& pItems)
{
  const QString lTop = TPath::ExcludeTrailingPathDelimiter(pSource->GetFullPath());
  QSet<QString> lFolders{lTop};
  for (const Ref<IHierarchicalObject>& lItem : pItems)
    for (QString lFolder = TPath::GetParentFolder(lItem->GetFullPath());
         !lFolder.isEmpty() && lFolder != lTop && TPath::IsSubPathOf(lTop, lFolder);
         lFolder = TPath::GetParentFolder(lFolder))
      lFolders.insert(lFolder);
  QStringList lOrdered(lFolders.begin(), lFolders.end());
  std::sort(lOrdered.begin(), lOrdered.end(), [](const QString& pLeft, const QString& pRight) {
    const qsizetype lLeft = pLeft.count(QLatin1Char('/'));
    const qsizetype lRight = pRight.count(QLatin1Char('/'));
    return lLeft != lRight ? lLeft > lRight : pLeft > pRight;
  });
  for (const QString& lFolder : lOrdered) {
    // Only a folder the move left empty goes; what came in meanwhile keeps its folder.
    const uint32_t lCode = RemoveDirectoryRetry(lFolder, false);
    if (lCode != 0 && lCode != ERROR_DIR_NOT_EMPTY)
      WriteLogLine(ResStr("Remove files from source"), lFolder, QString(),
                   ResStr("Error") + QStringLiteral(": ") +
                       GetErrorText(EOSError::CreateFromCodeWithInfo(lCode, lFolder)));
  }
}

void TMoveCopyOperation::InvokeMoveCopyOperation(const Ref<IHierarchicalObject>& pSource)
{
  TFileOperationOptions& lOptions = fSettings.FileOperationOptions;
  fSettings.SetSource(pSource);
  const bool lIsMove = lOptions.OperationType == MoveOperation;
  const bool lSourceIsFolder = pSource->IsFolder() && !TFileOperation::IsLink(pSource);
  bool lRemoveSourceFolder =
      lIsMove && lSourceIsFolder && !lOptions.Flags.Contains(CreateShortCuts) && !lOptions.Flags.Contains(CreateLinks);

  // A folder copied or moved into its own parent goes under a new name there.
  if (lOptions.CollisionBehavior == RenameNewIfExisting && lSourceIsFolder &&
      TPath::Equals(TPath::GetParentFolder(TPath::ExcludeTrailingPathDelimiter(pSource->GetFullPath())),
                    lOptions.Destination, true)) {
    if (const Ref<IRootOperations> lRootOperations = DestinationOperations()) {
      lOptions.Destination = TBaseRootOperations::GetUniquePath(
          TPath::ExcludeTrailingPathDelimiter(pSource->GetFullPath()), lRootOperations);
      lOptions.PreserveDirLevel = TFileOperation::GetPreserveDirLevel(pSource, -1) + 1;
    }
  }

  const Ref<IQivProgressControl>& lProgress = fSettings.Logging.Progress;
  THierarchicalObjects lItems;
  try {
    if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pSource)) {
      lItems = TFileOperation::ExpandFolders(lElement, lProgress, false, false);
      lRemoveSourceFolder = false;
    } else {
      lItems = TFileOperation::ExpandFolders(pSource, lProgress);
    }
  } catch (const EOSError& lError) {
    HandleError(fSettings, ResStr("Collect files"), pSource, QString(), GetErrorText(lError), lError.ErrorCode);
    return;
  }

  const bool lSourceFileSystem = !pSource->GetRoot() || TFileOperation::IsFileSystemRoot(pSource->GetRoot());
  // The folders a move of a folder makes take their source folders' times, read before the
  // files go (those of a copy are read once it is written, below).
  TFolderTimes lMadeFolderTimes;
  if (lIsMove && lSourceFileSystem && lSourceIsFolder && KeepsMadeFolderTimes(fSettings))
    CollectMadeFolderTimes(fSettings, lItems, lMadeFolderTimes);
  if (fSpreadPool && lSourceFileSystem && DestinationIsFileSystem() && !NeedsSerializedTransfer(lOptions) &&
      lItems.size() > 2 * cMoveCopyMinBatchItems) {
    SpreadItems(pSource, std::move(lItems), lRemoveSourceFolder, std::move(lMadeFolderTimes));
    return;
  }
  std::atomic<bool> lStopped{false};
  TransferItems(lItems, 0, lItems.size(), lSourceFileSystem, lRemoveSourceFolder, lStopped);
  FinishSource(pSource, lItems, lSourceFileSystem, lRemoveSourceFolder);
  ApplyFolderTimes(lOptions.Destination, lMadeFolderTimes);
  // The folders of a selected folder are all written now; those of a found file may take
  // further files of other items, and keep the times the writes leave.
  if (lSourceFileSystem && lSourceIsFolder) {
    std::map<QString, QString> lFolders;
    CollectFolderTimes(lItems, lFolders);
    ApplyFolderTimes(lOptions.Destination, lFolders);
  }
}

void TMoveCopyOperation::CollectFolderTimes(const THierarchicalObjects& pItems,
                                            std::map<QString, QString>& pFolders) const
{
  const TFileOperationOptions& lOptions = fSettings.FileOperationOptions;
  // A move has changed its source folders' times by taking their files away.
  if (lOptions.OperationType != CopyOperation || !lOptions.Flags.Contains(PreserveTimestamps) ||
      !DestinationIsFileSystem())
    return;
  try {
    const QString lDestination = TPath::ExcludeTrailingPathDelimiter(lOptions.Destination);
    // Each folder of the target once, with the source folder it stands for: the item's own
    // (an empty folder) or its parent, and each one above up to the destination.
    for (const Ref<IHierarchicalObject>& lItem : pItems) {
      const bool lFolder = lItem->IsFolder() && !TFileOperation::IsLink(lItem);
      QString lSource = TPath::ExcludeTrailingPathDelimiter(lItem->GetFullPath());
      QString lTarget = TPath::ExcludeTrailingPathDelimiter(TFileOperation::CombinePath(lItem, fSettings));
      if (!lFolder) {
        lSource = TPath::ExcludeTrailingPathDelimiter(TPath::GetParentFolder(lSource));
        lTarget = TPath::ExcludeTrailingPathDelimiter(TPath::GetParentFolder(lTarget));
      }
      while (!lSource.isEmpty() && TPath::IsSubPathOf(lDestination, lTarget) &&
             !TPath::Equals(lTarget, lDestination, true) && pFolders.try_emplace(lTarget, lSource).second) {
        lSource = TPath::ExcludeTrailingPathDelimiter(TPath::GetParentFolder(lSource));
        lTarget = TPath::ExcludeTrailingPathDelimiter(TPath::GetParentFolder(lTarget));
      }
    }
  } catch (...) {
    // Times are kept where they can be; nothing of the transfer depends on them.
  }
}

namespace {

// The access and modification times of the folder pPath (a link is not followed); false
// when it is no folder or cannot be read.
bool ReadFolderTimes(const QString& pPath, std::array<timespec, 2>& pTimes)
{
  struct statx lStat;
  if (StatPath(pPath, TFollowLinks::No, STATX_TYPE | STATX_ATIME | STATX_MTIME, lStat) != 0 || !S_ISDIR(lStat.stx_mode))
    return false;
  pTimes = {timespec{lStat.stx_atime.tv_sec, lStat.stx_atime.tv_nsec},
            timespec{lStat.stx_mtime.tv_sec, lStat.stx_mtime.tv_nsec}};
  return true;
}

} // namespace

void TMoveCopyOperation::ApplyFolderTimes(const QString& pDestination, const std::map<QString, QString>& pFolders)
{
  TFolderTimes lTimes;
  try {
    for (const auto& [lTarget, lSource] : pFolders) {
      std::array<timespec, 2> lRead;
      if (ReadFolderTimes(lSource, lRead))
        lTimes.emplace(lTarget, lRead);
    }
  } catch (...) {
    // Times are kept where they can be; nothing of the transfer depends on them.
  }
  ApplyFolderTimes(pDestination, lTimes);
}

void TMoveCopyOperation::ApplyFolderTimes(const QString& pDestination, const TFolderTimes& pFolders)
{
  try {
    const QString lDestination = TPath::ExcludeTrailingPathDelimiter(pDestination);
    for (const auto& [lTarget, lTimes] : pFolders) {
      // The folder as a walk from the destination without a link finds it; its times are set
      // through that descriptor's own name, so no link put there since is followed.
      TFileOperation::TWalkedFolder lWalked;
      QString lRefused;
      if (TFileOperation::CheckTargetFolder(lDestination, lTarget, lRefused, &lWalked) != 0)
        continue;
      const int lHeld = lWalked.HeldFor(lTarget);
      if (lHeld < 0)
        continue;
      const QByteArray lName = "/proc/self/fd/" + QByteArray::number(lHeld);
      ::utimensat(AT_FDCWD, lName.constData(), lTimes.data(), 0);
    }
  } catch (...) {
    // Times are kept where they can be; nothing of the transfer depends on them.
  }
}

bool TMoveCopyOperation::KeepsMadeFolderTimes(const TOperationWorkItemSettings& pSettings)
{
  const TFileOperationOptions& lOptions = pSettings.FileOperationOptions;
  const bool lKind = lOptions.OperationType == MoveOperation ||
                     (lOptions.OperationType == CopyOperation && lOptions.Flags.Contains(PreserveTimestamps));
  return lKind && !lOptions.Destination.isEmpty() &&
         (!lOptions.DestinationRoot || TFileOperation::IsFileSystemRoot(lOptions.DestinationRoot));
}

void TMoveCopyOperation::CollectMadeFolderTimes(const TOperationWorkItemSettings& pSettings,
                                                const THierarchicalObjects& pItems, TFolderTimes& pFolders)
{
  try {
    const QString lDestination = TPath::ExcludeTrailingPathDelimiter(pSettings.FileOperationOptions.Destination);
    // The folders looked at (with those pFolders holds, and so the ones above them): those
    // that are there are no folder of this operation's making.
    QSet<QString> lSeen;
    for (const Ref<IHierarchicalObject>& lItem : pItems) {
      const bool lFolder = lItem->IsFolder() && !TFileOperation::IsLink(lItem);
      QString lSource = TPath::ExcludeTrailingPathDelimiter(lItem->GetFullPath());
      QString lTarget = TPath::ExcludeTrailingPathDelimiter(TFileOperation::CombinePath(lItem, pSettings));
      if (!lFolder) {
        lSource = TPath::ExcludeTrailingPathDelimiter(TPath::GetParentFolder(lSource));
        lTarget = TPath::ExcludeTrailingPathDelimiter(TPath::GetParentFolder(lTarget));
      }
      while (!lSource.isEmpty() && TPath::IsSubPathOf(lDestination, lTarget) &&
             !TPath::Equals(lTarget, lDestination, true) && !lSeen.contains(lTarget) && pFolders.count(lTarget) == 0) {
        lSeen.insert(lTarget);
        // A folder that is there, and so each one above it, keeps its own times.
        if (PathExists(lTarget, TItemKind::Any, TFollowLinks::No))
          break;
        std::array<timespec, 2> lTimes;
        if (ReadFolderTimes(lSource, lTimes))
          pFolders.try_emplace(lTarget, lTimes);
        lSource = TPath::ExcludeTrailingPathDelimiter(TPath::GetParentFolder(lSource));
        lTarget = TPath::ExcludeTrailingPathDelimiter(TPath::GetParentFolder(lTarget));
      }
    }
  } catch (...) {
    // Times are kept where they can be; nothing of the transfer depends on them.
  }
}

void TMoveCopyOperation::TransferItems(const THierarchicalObjects& pItems, qsizetype pBegin, qsizetype pEnd,
                                       bool pSourceFileSystem, bool& pRemoveSourceFolder, std::atomic<bool>& pStopped)
{
  const bool lIsMove = fSettings.FileOperationOptions.OperationType == MoveOperation;
  const Ref<IQivProgressControl>& lProgress = fSettings.Logging.Progress;
  // The moves whose copies wait for their batch's flush end with the range, however it ends.
  fPendingFailed = false;
  struct TFlushAtEnd
  {
    TMoveCopyOperation& Operation;
    bool& RemoveSourceFolder;
    ~TFlushAtEnd()
    {
      try {
        Operation.FlushPendingMoves();
      } catch (...) {
        Operation.fPendingFailed = true;
      }
      if (Operation.fPendingFailed)
        RemoveSourceFolder = false;
    }
  } lFlushAtEnd{*this, pRemoveSourceFolder};
  for (qsizetype lIndex = pBegin; lIndex < pEnd && !pStopped.load(std::memory_order_relaxed); ++lIndex) {
    const Ref<IHierarchicalObject>& lItem = pItems[lIndex];
    if (lProgress && lProgress->IsCancellationRequested()) {
      // The rest is not transferred, and the source folder stays; each item is still
      // reported once.
      pRemoveSourceFolder = false;
      ReportError(fSettings, lItem, QString(), TFileOperation::AbortedText());
      continue;
    }
    QString lTarget = TFileOperation::CombinePath(lItem, fSettings);
    if (lProgress)
      lProgress->StepIt(1, lItem->GetObjectName(),
                        Format(ResStr("From \"%s\" to \"%s\""), {TPath::GetParentFolderName(lItem->GetFullPath()),
                                                                 TPath::GetParentFolderName(lTarget)}));
    if (pSourceFileSystem && DestinationIsFileSystem()) {
      if (MoveOrCopyFile(lItem, lTarget, lIsMove, pRemoveSourceFolder) == ERROR_NOT_SUPPORTED)
        pStopped.store(true, std::memory_order_relaxed);
      continue;
    }
    if (pSourceFileSystem) {
      UploadItem(lItem, lTarget, lIsMove, pRemoveSourceFolder);
      continue;
    }
    const Ref<IRootOperations> lSourceOperations = Supports<IRootOperations>(lItem->GetRoot());
    if (!lSourceOperations) {
      pRemoveSourceFolder = false;
      ReportError(fSettings, lItem, lTarget, ResStr("Operation is not supported."));
      continue;
    }
    // The targets this item took among the operation's: given back when it wrote nothing.
    QStringList lTaken;
    bool lWritten = false;
    try {
      const QString lPlanned = lTarget;
      bool lReplace = false;
      bool lRenamed = false;
      if (!DecideTarget(lItem, lItem->IsFolder(), lPlanned, lTarget, lReplace, lRenamed, lTaken)) {
        ReleaseTargets(lTaken);
        pRemoveSourceFolder = false;
        continue;
      }
      const bool lToFileSystem = DestinationIsFileSystem();
      if (lItem->IsFolder())
        CreateDestinationFolder(lTarget, lItem);
      else if (lToFileSystem)
        DownloadFile(lSourceOperations, lItem, lTarget, lReplace);
      else {
        // The copy of a root replaces what is at its target: one that another item of this
        // operation wrote meanwhile is kept.
        if (lRenamed && DestinationOperations()->CheckIfValid(TFileOperation::CreateObjectForPath(
                            lTarget, fSettings.FileOperationOptions.DestinationRoot, false)))
          throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, lTarget);
        lSourceOperations->InvokeOperation(lItem, TShellCommand::Create(saCopy, lTarget));
      }
      lWritten = true;
      if (lIsMove)
        lSourceOperations->InvokeOperation(lItem, TShellCommand(saDeleteNoUndo));
      if (lToFileSystem)
        WriteDownloadUndo(lItem, lTarget, lIsMove);
      ReportSuccess(fSettings, lItem, lTarget,
                    lRenamed ? ResStr("Renamed: another item of this operation has the same target.") : QString());
    } catch (const EOSError& lError) {
      if (!lWritten)
        ReleaseTargets(lTaken);
      pRemoveSourceFolder = false;
      ReportError(fSettings, lItem, lTarget, GetErrorText(lError), lError.ErrorCode);
    }
  }
}

void TMoveCopyOperation::DownloadFile(const Ref<IRootOperations>& pSourceOperations,
                                      const Ref<IHierarchicalObject>& pItem, const QString& pTarget, bool pReplace)
{
  // Given a path whose folders are not there, the root of an archive would read a part
  // named like an archive ("a.zip") as a new archive to write the file into; made first,
  // each part is a folder, and the copy under a fresh name is a file.
  const QString lFolder = TPath::GetParentFolder(pTarget);
  if (!CreateDestinationFolder(lFolder, nullptr))
    throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, lFolder);
  const QString lTemporary = TTemporaryFiles::NameBeside(pTarget);
  try {
    pSourceOperations->InvokeOperation(pItem, TShellCommand::Create(saCopy, lTemporary));
    // Only a regular file the copy made is put in place; anything else is no copy of it.
    struct statx lStat;
    if (StatPath(lTemporary, TFollowLinks::No, STATX_TYPE, lStat) != 0 || !S_ISREG(lStat.stx_mode))
      throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pTarget);
    TFileMoveOptions lPlace = TFileMoveOptions::Create(false, false, TLinkType::ltNone, false, false, false,
                                                       pReplace ? uint32_t(MOVEFILE_REPLACE_EXISTING) : 0u);
    TFile::Move(lTemporary, pTarget, lPlace);
  } catch (...) {
    if (PathExists(lTemporary, TItemKind::Any, TFollowLinks::No))
      RemoveTemporary(lTemporary);
    throw;
  }
}

void TMoveCopyOperation::WriteDownloadUndo(const Ref<IHierarchicalObject>& pItem, const QString& pTarget, bool pIsMove)
{
  if (!fUndoScript)
    return;
  const bool lIsFolder = pItem->IsFolder() && !TFileOperation::IsLink(pItem);
  if (!pIsMove) {
    fUndoScript->WriteResult(CopyOperation, pItem->GetFullPath(), pTarget, true, TLinkType::ltNone, lIsFolder);
    return;
  }
  const QString lArchive = TPath::ExtractZipFilePath(pItem->GetFullPath());
  fUndoScript->WriteMoveNotUndoable(pItem->GetFullPath(), pTarget, lArchive);
  if (TRunMode::Unattended())
    TConsole::WriteError(TFileOperationsUndoStreamWriter::NotUndoableText(pItem->GetFullPath(), pTarget, lArchive));
}

void TMoveCopyOperation::UploadItem(const Ref<IHierarchicalObject>& pItem, QString pTarget, bool pIsMove,
                                    bool& pRemoveSourceFolder)
{
  const Ref<IHierarchicalRoot>& lRoot = fSettings.FileOperationOptions.DestinationRoot;
  Ref<IRemoteStorageService> lService = Supports<IRemoteStorageService>(lRoot);
  if (const Ref<IRemoteStorageServiceProvider> lProvider = Supports<IRemoteStorageServiceProvider>(lRoot))
    lService = lProvider->GetRemoteStorageService();
  if (!lService) {
    pRemoveSourceFolder = false;
    ReportError(fSettings, pItem, pTarget, ResStr("Operation is not supported."));
    return;
  }
  // The targets this item took among the operation's: given back when it wrote nothing.
  QStringList lTaken;
  bool lWritten = false;
  try {
    const QString lPlanned = pTarget;
    const bool lIsFolder = pItem->IsFolder() && !TFileOperation::IsLink(pItem);
    bool lReplace = false;
    bool lRenamed = false;
    if (!DecideTarget(pItem, lIsFolder, lPlanned, pTarget, lReplace, lRenamed, lTaken)) {
      ReleaseTargets(lTaken);
      pRemoveSourceFolder = false;
      return;
    }
    // The service uploads under the local name only: the unique name beside a target that
    // another item of this operation has cannot be given, so the item fails, named.
    if (lRenamed) {
      pTarget = lPlanned;
      throw EOSError(ResStr("Another item of this operation has the same target."), ERROR_ALREADY_EXISTS);
    }
    const QString lFolder = TPath::GetParentFolder(pTarget);
    const QString lName = TPath::ExtractFileName(TPath::ExcludeTrailingPathDelimiter(pTarget));
    EnsureRemoteFolder(lService, lIsFolder ? TPath::ExcludeTrailingPathDelimiter(pTarget) : lFolder);
    if (!lIsFolder) {
      // The service uploads under the local name and never replaces what is there.
      if (lName != pItem->GetObjectName())
        throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, pTarget);
      if (lReplace && DestinationOperations()->CheckIfValid(TFileOperation::CreateObjectForPath(pTarget, lRoot, false)))
        throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, pTarget);
      lService->Upload(pItem->GetFullPath(), TFileOperation::CreateObjectForPath(lFolder, lRoot, true),
                       fSettings.FileOperationOptions.Flags.Contains(PreserveTimestamps));
      lWritten = true;
      if (pIsMove) {
        const uint32_t lCode = TFile::TryDelete(pItem->GetFullPath(), false);
        if (lCode != ERROR_SUCCESS)
          throw EOSError::CreateFromCodeWithInfo(lCode, pItem->GetFullPath());
      }
    }
    TBaseRootOperations::NotifyViaRoot(pTarget, tvoAdd);
    ReportSuccess(fSettings, pItem, pTarget, QString());
  } catch (const EOSError& lError) {
    if (!lWritten)
      ReleaseTargets(lTaken);
    pRemoveSourceFolder = false;
    ReportError(fSettings, pItem, pTarget, GetErrorText(lError), lError.ErrorCode);
  }
}

void TMoveCopyOperation::EnsureRemoteFolder(const Ref<IRemoteStorageService>& pService, const QString& pFolder)
{
  if (pFolder == fEnsuredFolder)
    return;
  const Ref<IHierarchicalRoot>& lRoot = fSettings.FileOperationOptions.DestinationRoot;
  const Ref<IRootOperations> lOperations = DestinationOperations();
  const QString lRootPath = TPath::ExcludeTrailingPathDelimiter(lRoot->GetPath());
  // The folders that are not there, up to the root's own folder.
  QStringList lMissing;
  for (QString lFolder = pFolder; TPath::IsSubPathOf(lRootPath, lFolder) && !TPath::Equals(lFolder, lRootPath, true);
       lFolder = TPath::GetParentFolder(lFolder)) {
    if (lOperations->CheckIfValid(TFileOperation::CreateObjectForPath(lFolder, lRoot, true)))
      break;
    lMissing.prepend(lFolder);
  }
  for (const QString& lFolder : lMissing)
    pService->CreateFolder(TPath::GetParentFolder(lFolder), TPath::ExtractFileName(lFolder), QString());
  fEnsuredFolder = pFolder;
}

void TMoveCopyOperation::FinishSource(const Ref<IHierarchicalObject>& pSource, const THierarchicalObjects& pItems,
                                      bool pSourceFileSystem, bool pRemoveSourceFolder)
{
  if (!pRemoveSourceFolder)
    return;
  if (pSourceFileSystem) {
    RemoveEmptiedSourceFolders(pSource, pItems);
    return;
  }
  if (const Ref<IRootOperations> lSourceOperations = Supports<IRootOperations>(pSource->GetRoot())) {
    try {
      lSourceOperations->InvokeOperation(pSource, TShellCommand(saDeleteNoUndo));
    } catch (const EOSError& lError) {
      WriteLogLine(ResStr("Remove files from source"), pSource->GetFullPath(), QString(),
                   ResStr("Error") + QStringLiteral(": ") + GetErrorText(lError));
    }
  }
}

// One batch of a spread folder source, on a worker of the operation's pool.
class TMoveCopyBatchWorkItem : public TBasicWorkItem, public virtual INonInterruptable
{
public:
  TMoveCopyBatchWorkItem(std::shared_ptr<TMoveCopyOperation::TSpread> pSpread, qsizetype pBegin, qsizetype pEnd)
      : fSpread(std::move(pSpread))
      , fBegin(pBegin)
      , fEnd(pEnd)
  {
  }
  void DoWork() override;

private:
  const std::shared_ptr<TMoveCopyOperation::TSpread> fSpread;
  const qsizetype fBegin;
  const qsizetype fEnd;
  std::atomic<bool> fRan{false}; // DoWork runs once, also when it is run here after a drop
};

// What the batches of one folder source share.
struct TMoveCopyOperation::TSpread
{
  TOperationWorkItemSettings Settings; // with the source and its own options
  Ref<IUndoStreamWriter> UndoScript;
  std::shared_ptr<TOperationLinkedNames> LinkedNames;
  Ref<IHierarchicalObject> Source;
  THierarchicalObjects Items;
  std::atomic<bool> RemoveSourceFolder{false};      // cleared by any batch that leaves something behind
  std::atomic<bool> Stopped{false};                 // the rest of the source is not to be tried
  std::atomic<qsizetype> Pending{0};                // batches not yet ended
  TMoveCopyOperation::TFolderTimes MadeFolderTimes; // given once the last batch ends
  qsizetype FlushItems = 0;                         // the bounds of the operation's flushes
  int64_t FlushBytes = 0;
};

void TMoveCopyBatchWorkItem::DoWork()
{
  if (fRan.exchange(true))
    return;
  TMoveCopyOperation lOperation(fSpread->Settings, fSpread->UndoScript);
  lOperation.fLinkedNames = fSpread->LinkedNames;
  lOperation.SetFlushBounds(fSpread->FlushItems, fSpread->FlushBytes);
  bool lRemoveSourceFolder = true;
  // The last batch to end, whatever way it ends, settles the source folders.
  struct TEnd
  {
    TMoveCopyBatchWorkItem* Item;
    TMoveCopyOperation& Operation;
    bool& RemoveSourceFolder;
    ~TEnd()
    {
      TMoveCopyOperation::TSpread& lSpread = *Item->fSpread;
      if (!RemoveSourceFolder)
        lSpread.RemoveSourceFolder.store(false);
      if (lSpread.Pending.fetch_sub(1) == 1) {
        Operation.FinishSource(lSpread.Source, lSpread.Items, true, lSpread.RemoveSourceFolder.load());
        std::map<QString, QString> lFolders;
        Operation.CollectFolderTimes(lSpread.Items, lFolders);
        TMoveCopyOperation::ApplyFolderTimes(lSpread.Settings.FileOperationOptions.Destination, lFolders);
        TMoveCopyOperation::ApplyFolderTimes(lSpread.Settings.FileOperationOptions.Destination,
                                             lSpread.MadeFolderTimes);
      }
    }
  } lEnd{this, lOperation, lRemoveSourceFolder};
  if (RawStatus() == TTaskStatus::Canceled) {
    // Not run: each item is still reported once.
    lRemoveSourceFolder = false;
    for (qsizetype lIndex = fBegin; lIndex < fEnd; ++lIndex)
      TMoveCopyOperation::ReportError(fSpread->Settings, fSpread->Items[lIndex], QString(),
                                      TFileOperation::AbortedText());
    return;
  }
  lOperation.TransferItems(fSpread->Items, fBegin, fEnd, true, lRemoveSourceFolder, fSpread->Stopped);
}

void TMoveCopyOperation::SpreadItems(const Ref<IHierarchicalObject>& pSource, THierarchicalObjects pItems,
                                     bool pRemoveSourceFolder, TFolderTimes pMadeFolderTimes)
{
  const auto lSpread = std::make_shared<TSpread>();
  lSpread->Settings = fSettings;
  lSpread->UndoScript = fUndoScript;
  lSpread->LinkedNames = fLinkedNames;
  lSpread->FlushItems = fFlushItems;
  lSpread->FlushBytes = fFlushBytes;
  lSpread->Source = pSource;
  lSpread->Items = std::move(pItems);
  lSpread->MadeFolderTimes = std::move(pMadeFolderTimes);
  lSpread->RemoveSourceFolder.store(pRemoveSourceFolder);
  const qsizetype lCount = lSpread->Items.size();
  const qsizetype lWorkers = std::max(1, fSpreadPool->MaxRunningThreads());
  const qsizetype lBatch = std::max(cMoveCopyMinBatchItems, (lCount + lWorkers * cMoveCopyBatchesPerWorker - 1) /
                                                                (lWorkers * cMoveCopyBatchesPerWorker));
  IWorkItems lBatches;
  for (qsizetype lBegin = 0; lBegin < lCount; lBegin += lBatch)
    lBatches.push_back(Make<TMoveCopyBatchWorkItem>(lSpread, lBegin, std::min(lCount, lBegin + lBatch)));
  lSpread->Pending.store(qsizetype(lBatches.size()));
  // Queued one at a time: each queueing lets the pool start one more worker.
  for (const Ref<IWorkItem>& lBatch : lBatches) {
    fSpreadPool->AddWorkItem(lBatch, TPriority::Highest);
    // A pool that is terminating drops the item unrun: it runs here, so that its items are
    // reported and the count of batches reaches its end.
    if (lBatch->GetStatus() == TTaskStatus::Canceled)
      lBatch->DoWork();
  }
}

void TMoveCopyOperation::InvokeMoveCopyAll()
{
  const THierarchicalObjects lSources = fSettings.Sources;
  const TFileOperationOptions lOptions = fSettings.FileOperationOptions;
  for (const Ref<IHierarchicalObject>& lSource : lSources) {
    if (fSettings.Logging.Progress && fSettings.Logging.Progress->IsCancellationRequested()) {
      ReportError(fSettings, lSource, QString(), TFileOperation::AbortedText()); // reported once all the same
      continue;
    }
    fSettings.FileOperationOptions = lOptions; // each source starts from the operation's options
    InvokeMoveCopyOperation(lSource);
  }
  fSettings.Sources = lSources;
}
