/*
 * Gathers the sources of a zip operation in one archive update and settles each of them at the
 * end. CanAdd applies the collision rule and may leave a mark in fReplaced; AddFile and AddStream
 * both pass through AddEntry, which reads that mark, adds the data and remembers the source.
 * WriteZipFile commits once, takes the remembered list out of the lock's reach, and then either
 * reports the sources or passes them to DeleteZippedSources. CanAdd therefore has to come before
 * the add of the same item, and an add after the write is refused. An archive that failed to open
 * lives on as an error text that AddEntry reports.
 */
#include "fileops/Qiv.FileOperations.Zip.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "fileops/Qiv.FileOperations.Delete.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"

#include <QDateTime>
#include <QStringList>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

QString ZipOperationCaption()
{
  return ResStr("Zip");
}

QString ZipInitializeCaption()
{
  return ResStr("Initialize Zip file");
}

// The date and time infix of a renamed entry.
QString ZipRenameInfix()
{
  // The format has no AM/PM part, so the hour is on the 24-hour clock: 2:07:09 in the afternoon
  // ends the infix with "14-07-09". Neither a "/" nor a ":" gets into the name.
  return QStringLiteral(" (%1)").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh-mm-ss")));
}

} // namespace

// --- Names ----------------------------------------------------------------------------------

QString TFileOperationsZip::ZipEntryName(const QString& pPathInZip)
{
  QStringList lParts;
  // "/a/./b/../c" goes through as a, then a b, then a again, then a c, and gives "a/c".
  for (const QString& lPart : pPathInZip.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
    if (lPart == QStringLiteral("..")) {
      // A ".." with nothing before it is dropped, so "../../x" becomes "x" and no entry name
      // climbs above the root of the archive.
      if (!lParts.isEmpty())
        lParts.removeLast();
    } else if (lPart != QStringLiteral("."))
      lParts.append(lPart);
  }
  return lParts.join(QLatin1Char('/'));
}

QString TFileOperationsZip::PathInZip(const QString& pSourcePath, int pPreserveDirLevel)
{
  const QStringList lParts = pSourcePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  // A path such as "/" has no parts, and the index of the last part below would be -1. AddEntry
  // refuses the empty name this returns.
  if (lParts.isEmpty())
    return QString();
  // For "/home/u/docs/a.txt" (four parts) level 2 gives "docs/a.txt" and level 0 keeps all four.
  // Level 9 is cut to 3, the index of the last part, and gives "a.txt", as -1 does.
  const qsizetype lFirst =
      pPreserveDirLevel < 0 ? lParts.size() - 1 : std::min<qsizetype>(pPreserveDirLevel, lParts.size() - 1);
  return lParts.mid(lFirst).join(QLatin1Char('/'));
}

// --- The container --------------------------------------------------------------------------

TFileOperationsZip::TFileOperationsZip(const TOperationWorkItemSettings& pSettings)
    : fSettings(pSettings)
{
  // A reference into fSettings: the corrected path is what the log, the undo script and
  // GetFileName see later. The trailing delimiter goes first, so that "/b/out/" becomes
  // "/b/out.zip" and the extension has a file name to go on.
  QString& lDestination = fSettings.FileOperationOptions.Destination;
  lDestination =
      TPath::EnsureFileExtension(TPathUtils::ExcludeTrailingPathDelimiter(lDestination), QStringLiteral(".zip"));
  try {
    const QString lFolder = TPath::ExtractFilePath(lDestination);
    if (!lFolder.isEmpty())
      TFile::ForceDirectories(lFolder);
    fArchive = std::make_unique<TZipArchiveUpdate>(lDestination);
    // False for a new archive, which lets CanAdd return before any collision rule: there are no
    // former entries to collide with.
    fAppendToFile = fArchive->Existed();
  } catch (const Exception& lError) {
    fOpenError = lError.Message();
    fAppendToFile = true; // whatever is there stays untouched
    if (fSettings.Logging.Logfile)
      fSettings.Logging.Logfile->WriteEntry(true, ZipInitializeCaption(), lDestination, QString(),
                                            ResStr("Error: ") + fOpenError);
  }
}

TFileOperationsZip::~TFileOperationsZip() = default;

// Every caller has left the scope of fLock before it comes here, so writing a result does not hold
// up workers that are adding. The Destination read here does not change after the constructor.
void TFileOperationsZip::Report(const Ref<IHierarchicalObject>& pItem, bool pSucceeded, const QString& pDetail,
                                uint32_t pErrorCode)
{
  if (fSettings.Logging.Logfile)
    fSettings.Logging.Logfile->WriteResult(ZipOperation, pItem->GetFullPath(),
                                           fSettings.FileOperationOptions.Destination, pSucceeded, pDetail);
  // The lists get the result even when the operation has no log.
  TFileOperation::AddToResults(fSettings.Logging, pItem, pSucceeded, pDetail, pErrorCode);
}

// For events that are not the result of one source, such as a renamed entry or a failed write:
// they reach the log but not the lists of results.
void TFileOperationsZip::LogEntry(const QString& pOperation, const QString& pSource, const QString& pDestination,
                                  const QString& pInformation)
{
  if (fSettings.Logging.Logfile)
    fSettings.Logging.Logfile->WriteEntry(true, pOperation, pSource, pDestination, pInformation);
}

bool TFileOperationsZip::CanAdd(const Ref<IHierarchicalObject>& pItem, const QString& pPathInZip)
{
  // Folders never collide: AddEntry takes a folder entry that exists already as success.
  if (pItem->IsFolder())
    return true;
  const QString lName = ZipEntryName(pPathInZip);
  QString lSkipped;
  QString lFailure;
  {
    // A write lock although this is a question: the answer may rename an entry or mark one in
    // fReplaced.
    TWriteLockGuard lGuard(fLock);
    // A name in fNewIndexes was added by this operation and is no entry of the former archive, so
    // the collision rules do not apply. It passes here, and AddEntry refuses the second file.
    if (fArchive == nullptr || !fAppendToFile || fNewIndexes.contains(lName) || !fArchive->HasEntry(lName))
      return true;
    const QString lArchive = fSettings.FileOperationOptions.Destination;
    try {
      switch (fSettings.FileOperationOptions.CollisionBehavior) {
      case KeepExisting:
        lSkipped = ResStr("Skipped") + QStringLiteral(". ") + ResStr("The destination already exists.");
        break;
      case RenameExisting: {
        const QString lNewName = TPath::AddFileNameInFix(lName, ZipRenameInfix());
        // Done in the update at once, so that the name is free when the item is added. If it
        // throws, the item is reported failed and not added.
        fArchive->RenameEntry(lName, lNewName);
        LogEntry(ResStr("Rename old backup"), lArchive + QLatin1Char('[') + lName + QLatin1Char(']'),
                 lArchive + QLatin1Char('[') + lNewName + QLatin1Char(']'), ResStr("Success."));
        return true;
      }
      case ReplaceOlderExisting: {
        const int64_t lEntryTime = fArchive->EntryModified(lName);
        // The item's own time: a link is archived as a link, so its target's time is none of its business.
        struct statx lItem
        {
        };
        // The mask is checked too, because statx can succeed without supplying the time. When
        // either time is unknown the entry is replaced. With an item time of 1000, an entry of
        // 1002 stays (1002 <= 1002) and one of 1001 is replaced.
        const bool lItemTimeKnown = StatDeepPath(pItem->GetFullPath(), TFollowLinks::No, STATX_MTIME, lItem) == 0 &&
                                    (lItem.stx_mask & STATX_MTIME);
        // Older by two seconds at least (the resolution of ZIP times): the entry stays.
        if (lEntryTime >= 0 && lItemTimeKnown && int64_t(lItem.stx_mtime.tv_sec) + 2 <= lEntryTime) {
          lSkipped = ResStr("Skipped") + QStringLiteral(". ") +
                     ResStr("The destination already exists with a newer timestamp.");
          break;
        }
        // Only a mark: AddEntry hands it to the add step as pReplace.
        fReplaced.insert(lName);
        return true;
      }
      case ReplaceExisting: fReplaced.insert(lName); return true;
      default: // RenameNewIfExisting: AddEntry gives the new entry a name of its own
        return true;
      }
    } catch (const Exception& lError) {
      lFailure = lError.Message();
    }
  }
  // A skip, or an entry of the former archive that could not be moved aside.
  Report(pItem, lFailure.isEmpty(), lFailure.isEmpty() ? lSkipped : lFailure);
  // A skip was reported as succeeded with its reason as the detail, an exception as failed; the
  // caller gets false for both.
  return false;
}

// The common path of files, data and folders, which differ only in pStep. The step runs under the
// write lock, so entries go in one at a time however many workers call. A success is not reported
// here: the source waits in fNewItems for the outcome of WriteZipFile.
bool TFileOperationsZip::AddEntry(const Ref<IHierarchicalObject>& pItem, const Ref<IHierarchicalRoot>& pRoot,
                                  const QString& pPathInZip, bool pIsFolder, const TAddStep& pStep)
{
  QString lError;
  uint32_t lCode = 0;
  {
    TWriteLockGuard lGuard(fLock);
    QString lName = ZipEntryName(pPathInZip);
    // Tested before fArchive, which is null after the write as well; the other order would report
    // fOpenError, which is empty when the archive had opened.
    if (fWritten) {
      lCode = ERROR_INVALID_FUNCTION;
      lError = SysErrorMessage(lCode);
    } else if (fArchive == nullptr)
      lError = fOpenError;
    else if (lName.isEmpty()) {
      lCode = ERROR_INVALID_NAME;
      lError = EOSError::CreateFromCodeWithInfo(lCode, pPathInZip).Message();
    } else if (pIsFolder && (fNewIndexes.contains(lName) || fArchive->HasEntry(lName)))
      return true; // the folder is there already
    else {
      // Only a clash with the former archive earns a new name. A name this operation added itself
      // is left alone and fails at the check below.
      if (fArchive->HasEntry(lName) && !fNewIndexes.contains(lName) &&
          fSettings.FileOperationOptions.CollisionBehavior == RenameNewIfExisting)
        lName = TPath::AddFileNameInFix(lName, ZipRenameInfix());
      try {
        // A name this operation added already is taken: the later source stays unzipped.
        if (fNewIndexes.contains(lName))
          throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, lName);
        // The entry of the former archive goes only when its successor is in.
        const TZipItemIdentity lArchived = pStep(*fArchive, lName, fReplaced.contains(lName));
        // Recorded only after the step returned, so a failed add leaves neither a name nor an item
        // behind. The size before push_back is the index of the new item: 0 for the first.
        fNewIndexes.insert(lName, qsizetype(fNewItems.size()));
        fNewItems.push_back(TNewItem{lName, pItem, pRoot, pIsFolder, lArchived});
        return true;
      } catch (const Exception& lException) {
        lError = lException.Message();
        // Other exceptions carry no system code; the report then has the text with code 0.
        if (const auto* lOSError = dynamic_cast<const EOSError*>(&lException))
          lCode = lOSError->ErrorCode;
      }
    }
  }
  // A folder that could not be added shows only in the return value.
  if (!pIsFolder)
    Report(pItem, false, lError, lCode);
  return false;
}

bool TFileOperationsZip::AddFile(const Ref<IHierarchicalObject>& pItem, const Ref<IHierarchicalRoot>& pRoot,
                                 const QString& pPathInZip)
{
  if (pItem->IsFolder())
    return AddEntry(pItem, pRoot, pPathInZip, true, [](TZipArchiveUpdate& pArchive, const QString& pName, bool) {
      pArchive.AddFolder(pName);
      return TZipItemIdentity();
    });
  const QString lPath = pItem->GetFullPath();
  // Capturing the local path by reference is sound because AddEntry runs the step before it
  // returns and does not keep it.
  return AddEntry(pItem, pRoot, pPathInZip, false,
                  [&lPath](TZipArchiveUpdate& pArchive, const QString& pName, bool pReplace) {
                    return pArchive.AddFile(lPath, pName, pReplace);
                  });
}

bool TFileOperationsZip::AddStream(QIODevice* pStream, const Ref<IHierarchicalObject>& pItem,
                                   const Ref<IHierarchicalRoot>& pRoot, const QString& pPathInZip)
{
  if (pStream == nullptr || pItem->IsFolder())
    return AddEntry(pItem, pRoot, pPathInZip, true, [](TZipArchiveUpdate& pArchive, const QString& pName, bool) {
      pArchive.AddFolder(pName);
      return TZipItemIdentity();
    });
  // Read before the lock is taken; bounded like every whole read.
  QByteArray lData;
  QString lReadError;
  if (!pStream->isOpen() && !pStream->open(QIODevice::ReadOnly))
    lReadError = pStream->errorString();
  else {
    // One byte more than allowed is asked for, to tell a stream of exactly the limit from a longer
    // one. With a limit of 10, a result of 10 bytes passes and 11 is refused.
    lData = pStream->read(TFile::cReadAllBytesLimit + 1);
    if (int64_t(lData.size()) > TFile::cReadAllBytesLimit)
      lReadError = SysErrorMessage(ERROR_FILE_TOO_LARGE);
    else if (!pStream->atEnd() && !pStream->errorString().isEmpty())
      lReadError = pStream->errorString();
  }
  if (!lReadError.isEmpty()) {
    // Reported here because the item never reaches AddEntry.
    Report(pItem, false, lReadError);
    return false;
  }
  return AddEntry(pItem, pRoot, pPathInZip, false,
                  [&lData](TZipArchiveUpdate& pArchive, const QString& pName, bool pReplace) {
                    pArchive.AddData(pName, lData, pReplace);
                    return TZipItemIdentity();
                  });
}

QString TFileOperationsZip::GetFileName()
{
  TReadLockGuard lGuard(fLock);
  return fSettings.FileOperationOptions.Destination;
}

TFileOperationOptions TFileOperationsZip::GetFileOperationOptions()
{
  TReadLockGuard lGuard(fLock);
  return fSettings.FileOperationOptions;
}

// Takes no lock, so the script has to be in place before other threads use the container.
void TFileOperationsZip::SetUndoScript(Ref<IUndoStreamWriter> pUndoScript)
{
  fUndoScript = std::move(pUndoScript);
}

void TFileOperationsZip::WriteZipFile()
{
  std::vector<TNewItem> lItems;
  QString lError;
  {
    TWriteLockGuard lGuard(fLock);
    if (fWritten)
      return;
    // Set before the commit and under the lock: a second call returns at once, and a worker that
    // was waiting to add finds the container closed.
    fWritten = true;
    // Moved to a local list so that the reports and deletions below run without the lock. The
    // clear that follows gives the moved-from vector a definite empty state.
    lItems = std::move(fNewItems);
    fNewItems.clear();
    fNewIndexes.clear();
    fReplaced.clear();
    if (fArchive != nullptr) {
      try {
        fArchive->Commit();
      } catch (const Exception& lException) {
        lError = lException.Message();
      }
      // The update is let go after a failed commit as well.
      fArchive.reset();
    }
  }
  // The archive gets one log line of its own, then each file fails with the same text. The return
  // keeps the sources from being deleted.
  if (!lError.isEmpty()) {
    LogEntry(ZipOperationCaption(), QString(), fSettings.FileOperationOptions.Destination, ResStr("Error: ") + lError);
    for (const TNewItem& lNew : lItems)
      if (!lNew.IsFolder)
        Report(lNew.Item, false, lError);
    return;
  }
  if (fSettings.FileOperationOptions.Flags.Contains(KeepAfterZip)) {
    for (const TNewItem& lNew : lItems)
      if (!lNew.IsFolder)
        Report(lNew.Item, true, QString());
    return;
  }
  // Reached only when the commit raised nothing.
  DeleteZippedSources(lItems);
}

// Each file takes the same steps: open its folder, compare its identity, write the undo line,
// delete, look again. Whichever step ends it, the file gets one report and the loop goes on with
// the next.
void TFileOperationsZip::DeleteZippedSources(const std::vector<TNewItem>& pItems)
{
  // Folder entries stay: the folders go with the deletion of empty folders, when asked.
  for (const TNewItem& lNew : pItems) {
    if (lNew.IsFolder)
      continue;
    const QString lPath = lNew.Item->GetFullPath();
    const QString lFailed = ResStr("Deleting zipped objects from disk") + QStringLiteral(": ");
    // The source goes through its folder walked down from the root: no folder swapped in
    // since takes the removal, and a path longer than the system takes in one call is
    // reached all the same.
    TDescriptor lParent;
    QString lChanged;
    if (const uint32_t lCode = TFileOperation::OpenListedParent(lNew.Item, lParent, lChanged)) {
      Report(lNew.Item, false, lFailed + lChanged, lCode);
      continue;
    }
    const QByteArray lName = EncodeFileName(TPath::ExtractFileName(lPath));
    // What bears the source's name now, not followed: 0 or the errno.
    const auto lStatNow = [&](struct statx& pNow) {
      // Without a folder descriptor the whole path is looked up instead.
      if (lParent.Get() < 0)
        return StatDeepPath(lPath, TFollowLinks::No, STATX_TYPE | STATX_INO, pNow);
      return ::statx(lParent.Get(), lName.constData(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_INO, &pNow) == 0 ? 0
                                                                                                                : errno;
    };
    // Only what was archived goes: a name that now bears another file, a folder or a
    // link put there since, stays.
    if (lNew.Archived.Inode != 0) {
      struct statx lNow
      {
      };
      // The lookup comes first, so lNow is read only when it was filled; a source that has
      // vanished ends here too. Device and inode count together, since inode 77 can exist on two
      // file systems. The link test catches a number reused for another kind of item.
      if (lStatNow(lNow) != 0 || makedev(lNow.stx_dev_major, lNow.stx_dev_minor) != lNew.Archived.Device ||
          lNow.stx_ino != lNew.Archived.Inode || S_ISLNK(lNow.stx_mode) != lNew.Archived.IsLink) {
        Report(lNew.Item, false,
               lFailed + ResStr("\"{0}\" is no longer the item that was archived; it is not deleted.")
                             .replace(QStringLiteral("{0}"), lPath),
               ERROR_INVALID_DATA);
        continue;
      }
    }
    // Written before the delete: a stop between the two leaves a line for a source that is still
    // there, not a removed source without a line.
    if (fUndoScript)
      fUndoScript->WriteUnzip(fSettings.FileOperationOptions.Destination, lNew.Name, lPath);
    // The source's one line is the zip line below: the delete itself logs nothing.
    TDeleteItemResult lDeleted = TDeleteOperations::DeleteItem(lPath, true, nullptr, true, lParent.Get());
    // Whatever the removal said, a source that is still there was not removed.
    struct statx lAfter
    {
    };
    // Only ENOENT proves the name gone. A lookup that succeeds, or fails for another reason, turns
    // the reported success into a failure.
    if (lDeleted.Error == 0 && lStatNow(lAfter) != ENOENT) {
      lDeleted.Error = ERROR_CANT_ACCESS_FILE;
      lDeleted.Message =
          ResStr("\"{0}\" could not be removed after it was archived; it stays.").replace(QStringLiteral("{0}"), lPath);
    }
    if (lDeleted.Error == 0)
      Report(lNew.Item, true, QString());
    else
      Report(lNew.Item, false, lFailed + lDeleted.Message, lDeleted.Error);
  }
}

// --- The write-out work item ------------------------------------------------------------------

void TWriteZipFileWorkItem::DoWork()
{
  // The reference moves to a local, so it is released when DoWork ends, even by an exception, and
  // not only when the work item is destroyed. A second run finds nil and does nothing.
  const Ref<IQivZIP> lContainer = std::exchange(fContainer, nullptr);
  if (lContainer)
    lContainer->WriteZipFile();
}
