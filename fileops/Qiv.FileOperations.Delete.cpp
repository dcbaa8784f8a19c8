#include "fileops/Qiv.FileOperations.Delete.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.h"
#include "enumerators/Qiv.IO.Directory.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Trash.h"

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

uint32_t LogLinkFailure(const Ref<IFileOperationLogFile>& pLog, const QString& pSource, const QString& pDestination,
                        uint32_t pCode)
{
  LogLinkReplacement(pLog, pSource, pDestination,
                     ResStr("Failed to create link: {0}").replace(QStringLiteral("{0}"), SysErrorMessage(pCode)));
  return pCode;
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
                                                const Ref<IFileOperationLogFile>& pLog)
{
  if (!pNoUndo)
    return RecordTrashPut(MoveToTrash(pPath), DestinationText(false), pLog);
  TDeleteItemResult lResult;
  lResult.Source = pPath;
  if (!PathExists(pPath, TItemKind::Any, TFollowLinks::No)) {
    lResult.Skipped = true;
    LogVanishedItem(pLog, DeleteNoUndoOperation, pPath, DestinationText(true));
    return lResult;
  }
  lResult.Error = PathExists(pPath, TItemKind::Folder, TFollowLinks::No) ? DeleteDirectoryTreeGetErrorCode(pPath, true)
                                                                         : TFile::TryDelete(pPath, false);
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

QList<TDeleteItemResult> TDeleteOperations::RecycleItems(const QStringList& pPaths,
                                                         const Ref<IFileOperationLogFile>& pLog)
{
  QList<TDeleteItemResult> lResults;
  lResults.reserve(pPaths.size());
  for (const TTrashPutResult& lPut : MoveToTrash(pPaths))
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
                                                  const Ref<IFileOperationLogFile>& pLog)
{
  // Without a file to link to, the duplicate is all that is left of its data.
  if (pDestination.isEmpty() || pSource.isEmpty())
    return LogLinkFailure(pLog, pSource, pDestination, ERROR_INVALID_PARAMETER);
  if (PathExists(pSource, TItemKind::Folder, TFollowLinks::No)) {
    LogLinkReplacement(pLog, pSource, pDestination, SysErrorMessage(cDeleteErrorDirectoryNotSupported));
    return cDeleteErrorDirectoryNotSupported;
  }
  if (!PathExists(pSource, TItemKind::Any, TFollowLinks::No) ||
      !PathExists(pDestination, TItemKind::RegularFile, TFollowLinks::Yes))
    return LogLinkFailure(pLog, pSource, pDestination, ERROR_FILE_NOT_FOUND);
  TByHandleFileInformation lSourceInformation, lDestinationInformation;
  try {
    TFile::GetFileInformation(pSource, lSourceInformation);
    TFile::GetFileInformation(pDestination, lDestinationInformation);
  } catch (const EOSError& lError) {
    return LogLinkFailure(pLog, pSource, pDestination, lError.ErrorCode);
  }
  // One file already: nothing to replace, and deleting either name would lose it.
  if (lSourceInformation.VolumeSerialNumber == lDestinationInformation.VolumeSerialNumber &&
      lSourceInformation.FileIndex == lDestinationInformation.FileIndex)
    return LogLinkFailure(pLog, pSource, pDestination, ERROR_ALREADY_EXISTS);
  const bool lSameVolume = lSourceInformation.VolumeSerialNumber == lDestinationInformation.VolumeSerialNumber;
  if (!lSameVolume && !pSymbolicLinksOnOtherVolumes) {
    LogLinkReplacement(pLog, pSource, pDestination, ResStr("Root paths are not equal"));
    return ERROR_NOT_SAME_DEVICE;
  }
  QString lTemporary = pSource;
  while (lTemporary.size() > 1 && lTemporary.endsWith(QLatin1Char('/')))
    lTemporary.chop(1);
  lTemporary += QStringLiteral(".temp");
  TLinkType lLinkType = lSameVolume ? TLinkType::ltHardLink : TLinkType::ltSymbolicLink;
  try {
    // Never over an existing name: a taken temporary name fails here.
    TFile::CreateLink(lTemporary, pDestination, lLinkType, true);
  } catch (const EOSError& lError) {
    return lError.ErrorCode;
  }
  TFileMoveOptions lReplace;
  lReplace.MoveFlags = MOVEFILE_REPLACE_EXISTING;
  lReplace.CreateTargetFolder = false;
  lReplace.TakeOwnershipOnAccessDenied = false;
  try {
    TFile::Move(lTemporary, pSource, lReplace);
  } catch (const EOSError& lError) {
    TFile::TryDelete(lTemporary, false);
    return LogLinkFailure(pLog, pSource, pDestination, lError.ErrorCode);
  }
  LogLinkReplacement(pLog, pSource, pDestination, ResStr("Success."));
  return 0;
}
