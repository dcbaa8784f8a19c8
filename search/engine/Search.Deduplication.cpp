/*
 * Replaces the marked files of duplicate groups by links and gathers the outcome for a report.
 * DoWork sorts the marked rows into batches, LinkTarget picks the kept file of a batch, and
 * ReplaceByLinks takes each file through its checks before it asks TFileOperation for the link. A
 * file that gets an outcome lands in the replaced, already linked or failed list, and a failure is
 * also written to the row when the row accepts values. The run opens its log before it makes work
 * items, because each takes the log reference at creation; it then collects their lists and builds
 * the report from them.
 */
#include "search/engine/Search.Deduplication.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Streams.h"
#include "fileops/Qiv.FileOperations.Delete.h"
#include "fileops/Qiv.FileOperations.h"
#include "platform/Platform.Acl.h"
#include "platform/Platform.Errors.h"

#include <QMap>
#include <algorithm>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>

namespace {

QString UnsupportedDriveText()
{
  return ResStr("This file is located on a drive, which does not support the operation \"Replace by hardlinks\".");
}

// A row counts as supported unless its root names a protocol outside the list, so a row without a
// root or with an empty prefix passes. Letter case is ignored but the whole prefix must match:
// "FILE:" passes, "file" without the colon does not.
bool SupportsLinks(const Ref<IHierarchicalObject>& pItem)
{
  const Ref<IHierarchicalRoot> lRoot = pItem->GetRoot();
  const QString lPrefix = lRoot ? lRoot->GetFormattedString(Own(vt_ProtocolPrefix)) : QString();
  if (lPrefix.isEmpty())
    return true;
  for (const char* lSupported : {"file:", "webdav:", "vdisk:"})
    if (lPrefix.compare(QLatin1StringView(lSupported), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// Owner, group, mode and access list of a file as a text for messages: "uid 0, gid 0,
// mode 0755", with ", access list" when the file has one beyond its mode bits.
QString SecurityText(const TPathSecurity& pSecurity)
{
  QString lText = QStringLiteral("uid %1, gid %2, mode %3")
                      .arg(pSecurity.Owner)
                      .arg(pSecurity.Group)
                      .arg(uint(pSecurity.Mode), 4, 8, QLatin1Char('0'));
  if (pSecurity.Access.size() > 3)
    lText += QStringLiteral(", ") + ResStr("access list");
  return lText;
}

// The folder of a file path, ending with its delimiter.
QString FolderOf(const QString& pPath)
{
  // "/a/b.txt" has its last slash at index 2, so three characters, "/a/", remain. Without a slash
  // the index is -1 and the result is empty.
  return pPath.left(pPath.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

// LinkTarget uses this to look for unmarked rows before marked ones. Since ms_All maps to itself,
// both searches are then the same one over the visible rows.
TMarkState OppositeMarkState(TMarkState pMarkState)
{
  switch (pMarkState) {
  case ms_Checked: return ms_UnChecked;
  case ms_UnChecked: return ms_Checked;
  case ms_Selected: return ms_UnSelected;
  case ms_UnSelected: return ms_Selected;
  default: return pMarkState;
  }
}

// Check and selection are judged apart from each other: a row with vsVisible and vsChecked has
// ms_All, ms_Checked and ms_UnSelected, but neither ms_UnChecked nor ms_Selected.
bool HasMarkState(TDeduplicationViewStates pViewStates, TMarkState pMarkState)
{
  switch (pMarkState) {
  case ms_All: return pViewStates.Contains(vsVisible);
  case ms_Checked: return pViewStates.Contains(vsChecked);
  case ms_Selected: return pViewStates.Contains(vsSelected);
  case ms_UnChecked: return !pViewStates.Contains(vsChecked);
  case ms_UnSelected: return !pViewStates.Contains(vsSelected);
  default: return true; // ms_UnSpecified: no mark state is asked for
  }
}

// ---- TDeduplicationWorkItem ----------------------------------------------------------------------

TDeduplicationWorkItem::TDeduplicationWorkItem(const Ref<IHierarchicalObject>& pDuplicatesGroup, TMarkState pMarkState,
                                               QList<TDeduplicationMember> pMembers,
                                               const Ref<TFileSearchOptions>& pSettings,
                                               const Ref<IFileOperationLogFile>& pLog,
                                               const Ref<IQivProgressControl>& pProgress)
    : TBasicWorkItem(pProgress)
    , fDuplicatesGroup(pDuplicatesGroup)
    , fMarkState(pMarkState)
    , fMembers(std::move(pMembers))
    , fSettings(pSettings)
    , fLog(pLog)
    , fProgressDialog(pProgress)
{
}

// The checks, the log entries and the link operation all take their paths from here. They have to
// agree, or one file would be compared and another replaced.
QString TDeduplicationWorkItem::PathOf(const Ref<IHierarchicalObject>& pItem) const
{
  if (fSettings && fSettings->FollowReparsePoints) {
    const QString lEffective = pItem->GetFormattedString(Own(vt_EffectiveFullPath));
    if (!lEffective.isEmpty())
      return lEffective;
  }
  return pItem->GetFullPath();
}

std::optional<uint64_t> TDeduplicationWorkItem::DriveOf(const Ref<IHierarchicalObject>& pItem) const
{
  TByHandleFileInformation lInformation;
  try {
    TFile::GetFileInformation(PathOf(pItem), lInformation);
  } catch (const EOSError&) {
    // No value, rather than zero, keeps an unreadable file apart from a real drive number.
    // LinkTarget never matches it to a requested drive, and DoWork gives such files a batch of
    // their own.
    return std::nullopt;
  }
  return lInformation.VolumeSerialNumber;
}

QList<TDeduplicationMember> TDeduplicationWorkItem::NewestFirst() const
{
  // A row without a time (read from a path list) is as new as its file is now.
  const auto lTimeOf = [this](const Ref<IHierarchicalObject>& pItem) {
    uint64_t lTime = pItem->GetLastChangeDate().Date;
    if (lTime == 0) {
      TByHandleFileInformation lInformation;
      try {
        TFile::GetFileInformation(PathOf(pItem), lInformation);
        lTime = lInformation.LastWriteTime.Date;
      } catch (const EOSError&) {
        // Gone: the oldest.
      }
    }
    return lTime;
  };
  // Times are read once per member, before the sort. Reading them inside the comparison could
  // query a file repeatedly and get changing answers while it is being written, and the sort needs
  // a consistent order.
  QList<std::pair<uint64_t, TDeduplicationMember>> lTimed;
  for (const TDeduplicationMember& lMember : fMembers)
    lTimed.append({lTimeOf(lMember.Item), lMember});
  std::stable_sort(lTimed.begin(), lTimed.end(), [](const auto& pLeft, const auto& pRight) {
    if (pLeft.first != pRight.first)
      return pLeft.first > pRight.first;
    // Names are compared in descending order without regard to case: of "a.txt" and "B.txt" with
    // equal times, "B.txt" comes first. Rows equal in both keep their order in fMembers, because
    // the sort is stable.
    return pLeft.second.Item->GetObjectName().compare(pRight.second.Item->GetObjectName(), Qt::CaseInsensitive) > 0;
  });
  QList<TDeduplicationMember> lSorted;
  for (const auto& lEntry : std::as_const(lTimed))
    lSorted.append(lEntry.second);
  return lSorted;
}

Ref<IHierarchicalObject> TDeduplicationWorkItem::LinkTarget(std::optional<uint64_t> pDrive) const
{
  const QList<TDeduplicationMember> lSorted = NewestFirst();
  const TMarkState lOpposite = OppositeMarkState(fMarkState);
  const auto lFind = [&](TMarkState pState, bool pOnDrive) -> Ref<IHierarchicalObject> {
    for (const TDeduplicationMember& lMember : lSorted)
      if (HasMarkState(lMember.ViewStates, pState) && (!pOnDrive || !pDrive || DriveOf(lMember.Item) == pDrive))
        return lMember.Item;
    return nullptr;
  };
  // The drive outranks the mark. Take pDrive 1, fMarkState ms_Checked, a checked A on drive 1 and
  // an unchecked B on drive 2: the first search finds nothing and the second returns A, so A is
  // kept although it is marked and B is not.
  for (const auto& [lState, lOnDrive] : {std::pair{lOpposite, true}, std::pair{fMarkState, true},
                                         std::pair{lOpposite, false}, std::pair{fMarkState, false}})
    if (Ref<IHierarchicalObject> lKept = lFind(lState, lOnDrive))
      return lKept;
  return nullptr;
}

void TDeduplicationWorkItem::DoWork()
{
  if (IsCancellationRequested()) {
    fLog = nullptr;
    return;
  }
  THierarchicalObjects lMarked;
  for (const TDeduplicationMember& lMember : fMembers)
    if (HasMarkState(lMember.ViewStates, fMarkState))
      lMarked.append(lMember.Item);
  // One kept file serves all marked files here, since a symbolic link can cross drives; the
  // reference drive only steers which member that is.
  if (fSettings->DeduplicateUseSymLinksForOtherDrives) {
    std::optional<uint64_t> lReference;
    if (!fSettings->DeduplicateReferenceDrive.isEmpty()) {
      TByHandleFileInformation lInformation;
      try {
        TFile::GetFileInformation(fSettings->DeduplicateReferenceDrive, lInformation);
        lReference = lInformation.VolumeSerialNumber;
      } catch (const EOSError&) {
        // A reference drive that is gone: any drive.
      }
    }
    ReplaceByLinks(lMarked, LinkTarget(lReference));
  } else {
    // Each drive keeps a file of its own; files whose drive cannot be told fail below.
    QMap<uint64_t, THierarchicalObjects> lByDrive;
    THierarchicalObjects lUnknown;
    for (const Ref<IHierarchicalObject>& lFile : std::as_const(lMarked))
      if (const std::optional<uint64_t> lDrive = DriveOf(lFile))
        lByDrive[*lDrive].append(lFile);
      else
        lUnknown.append(lFile);
    // The kept file is chosen anew for each drive, so a batch may contain it; ReplaceByLinks
    // passes over it. A drive with a single marked file and no unmarked one therefore sees no
    // change.
    for (auto lIt = lByDrive.cbegin(); lIt != lByDrive.cend() && !IsCancellationRequested(); ++lIt)
      ReplaceByLinks(lIt.value(), LinkTarget(lIt.key()));
    if (!IsCancellationRequested())
      ReplaceByLinks(lUnknown, LinkTarget(std::nullopt));
  }
  // Gives up this item's reference to the shared log; the run holds its own and closes the log in
  // Finish.
  fLog = nullptr;
}

bool TDeduplicationWorkItem::IsOneFileWith(const Ref<IHierarchicalObject>& pFile,
                                           const Ref<IHierarchicalObject>& pKept) const
{
  TByHandleFileInformation lFile, lKept;
  try {
    TFile::GetFileInformation(PathOf(pFile), lFile);
    TFile::GetFileInformation(PathOf(pKept), lKept);
  } catch (const EOSError&) {
    return false; // what is gone is reported by the checks that follow
  }
  // An index identifies a file only within its volume: index 50 on volume 1 and index 50 on volume
  // 2 are two files, so both numbers must match.
  return lFile.VolumeSerialNumber == lKept.VolumeSerialNumber && lFile.FileIndex == lKept.FileIndex &&
         (lFile.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A failure to read either file's values comes back as text, just like a difference, so the caller
// refuses a file it cannot judge. One differing value is enough, such as mode 0644 against 0640.
QString TDeduplicationWorkItem::OtherSecurity(const Ref<IHierarchicalObject>& pFile,
                                              const Ref<IHierarchicalObject>& pKept) const
{
  TPathSecurity lFile, lKept;
  for (const auto& [lItem, lSecurity] : {std::pair{&pFile, &lFile}, std::pair{&pKept, &lKept}})
    if (const int lErrno = ReadPathSecurity(PathOf(*lItem), TFollowLinks::No, *lSecurity))
      return EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lErrno), PathOf(*lItem)).Message();
  if (lFile.Owner == lKept.Owner && lFile.Group == lKept.Group && lFile.Mode == lKept.Mode &&
      lFile.Access == lKept.Access)
    return QString();
  return ResStr("The file's owner, group, mode or access list ({0}) differs from those of the kept file \"{1}\" "
                "({2}); it is not linked to it.")
      .replace(QStringLiteral("{0}"), SecurityText(lFile))
      .replace(QStringLiteral("{1}"), PathOf(pKept))
      .replace(QStringLiteral("{2}"), SecurityText(lKept));
}

// Cheap checks come first: the search values by path, then type, owner, group and mode of the
// opened files, and only then the full content. pCompared is filled just before the empty result,
// so its values count only when that result is returned.
QString TDeduplicationWorkItem::VerifyBeforeLink(const Ref<IHierarchicalObject>& pFile,
                                                 const Ref<IHierarchicalObject>& pKept,
                                                 TLinkPairIdentity& pCompared) const
{
  // What the search saw must still be there: a row that carries a time of last change
  // carries the size of that moment too.
  for (const Ref<IHierarchicalObject>& lItem : {pFile, pKept}) {
    const TQivFileTime lSearched = lItem->GetLastChangeDate();
    // Such a row has no search values to hold against the file; the checks on the opened files
    // still apply to it.
    if (lSearched.Date == 0)
      continue;
    TByHandleFileInformation lNow;
    try {
      TFile::GetFileInformation(PathOf(lItem), lNow);
    } catch (const EOSError& lError) {
      return lError.Message();
    }
    if (lNow.FileSize != lItem->GetSize() || lNow.LastWriteTime.Date != lSearched.Date)
      return ResStr("\"{0}\" has changed since the search (its size or time of last change differs); nothing is "
                    "replaced.")
          .replace(QStringLiteral("{0}"), PathOf(lItem));
  }
  try {
    // Both names are opened as they are (a symbolic link is refused), checked as regular
    // files of one owner, group and mode, and compared through what was opened; the link
    // is then made only to the file compared.
    TQivFileStream lFile(PathOf(pFile), uint32_t(fmOpenRead | fmShareDenyNone | fmOpenNoFollow));
    TQivFileStream lKept(PathOf(pKept), uint32_t(fmOpenRead | fmShareDenyNone | fmOpenNoFollow));
    struct statx lFileStat, lKeptStat;
    const unsigned lMask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID | STATX_INO;
    for (const auto& [lStream, lStat, lItem] :
         {std::tuple{&lFile, &lFileStat, &pFile}, std::tuple{&lKept, &lKeptStat, &pKept}}) {
      if (const int lErrno = lStream->Stat(lMask, *lStat))
        return EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lErrno), PathOf(*lItem)).Message();
      if (!S_ISREG(lStat->stx_mode))
        return ResStr("\"{0}\" is no regular file; nothing is replaced.")
            .replace(QStringLiteral("{0}"), PathOf(*lItem));
    }
    // OtherSecurity read these values by path earlier. Here they come from the opened files, so a
    // file put under either name in between is judged by its own values. The mask drops the file
    // type: 0100644 & 07777 leaves 0644.
    if (lFileStat.stx_uid != lKeptStat.stx_uid || lFileStat.stx_gid != lKeptStat.stx_gid ||
        (lFileStat.stx_mode & 07777) != (lKeptStat.stx_mode & 07777))
      return ResStr("\"{0}\" has another owner, group or mode than the kept file \"{1}\"; nothing is replaced.")
          .replace(QStringLiteral("{0}"), PathOf(pFile))
          .replace(QStringLiteral("{1}"), PathOf(pKept));
    if (!lFile.HasSameContent(lKept))
      return ResStr("The file's content differs from the kept file \"{0}\"; nothing is replaced.")
          .replace(QStringLiteral("{0}"), PathOf(pKept));
    // statx reports a device as a major and a minor number; makedev joins them into one value, so
    // 8 and 1 become 2049. ReplaceByLinks compares the two volumes after the link is made.
    pCompared.SourceVolume = makedev(lFileStat.stx_dev_major, lFileStat.stx_dev_minor);
    pCompared.SourceIndex = lFileStat.stx_ino;
    pCompared.KeptVolume = makedev(lKeptStat.stx_dev_major, lKeptStat.stx_dev_minor);
    pCompared.KeptIndex = lKeptStat.stx_ino;
  } catch (const EOSError& lError) {
    return lError.Message();
  }
  return QString();
}

// Files that already are names of the kept file are sorted out before the security and content
// checks, so they are neither relinked nor reported as failures. Cancellation takes effect between
// files, and files not reached then appear in no result list.
void TDeduplicationWorkItem::ReplaceByLinks(const THierarchicalObjects& pFiles, const Ref<IHierarchicalObject>& pKept)
{
  const QString lKeptPath = pKept ? PathOf(pKept) : QString();
  for (const Ref<IHierarchicalObject>& lFile : pFiles) {
    if (IsCancellationRequested())
      return;
    if (!pKept) {
      Fail(lFile, lKeptPath, cUnsupportedCode, QString(), false);
      continue;
    }
    // The kept file can itself be marked, for example when every member is. It must stay as it is
    // and enters no result list, so the replaced count of a fully marked group is at least one
    // below its size.
    if (lFile.get() == pKept.get())
      continue;
    if (!SupportsLinks(lFile)) {
      Fail(lFile, lKeptPath, cUnsupportedCode, QString(), false);
      continue;
    }
    if (IsOneFileWith(lFile, pKept)) {
      // Already a name of the kept file: done, and nothing is freed.
      if (fLog)
        fLog->WriteEntry(true, ResStr("Replace by link"), PathOf(lFile), lKeptPath,
                         ResStr("Already linked: both names are one file."));
      fAlreadyLinkedFiles.append(lFile);
      continue;
    }
    const QString lPath = PathOf(lFile);
    const QString lFolder = FolderOf(lPath);
    // Duplicates often share a folder, so the list limits the cleanup to one per folder and work
    // item. An item for another group has its own list and cleans the folder again.
    if (!fFoldersCleaned.contains(lFolder)) {
      fFoldersCleaned.append(lFolder);
      TDeleteOperations::RemoveLeftoverLinks(lFolder, fLog);
    }
    // A link would give this name the kept file's owner, group, mode and access list.
    if (const QString lOther = OtherSecurity(lFile, pKept); !lOther.isEmpty()) {
      Fail(lFile, lKeptPath, cOtherOwnerCode, lOther, false);
      continue;
    }
    TLinkPairIdentity lCompared;
    if (const QString lMismatch = VerifyBeforeLink(lFile, pKept, lCompared); !lMismatch.isEmpty()) {
      Fail(lFile, lKeptPath, cChangedCode, lMismatch, false);
      continue;
    }
    QString lMessage;
    const uint32_t lResult =
        TFileOperation::ReplaceFileByHardLink(lPath, lKeptPath, fSettings->DeduplicateUseSymLinksForOtherDrives,
                                              fProgressDialog, fLog, &lMessage, &lCompared);
    if (lResult == 0) {
      fProcessedFiles.append(lFile);
      // Different volumes mean that the link made is symbolic, since a hard link cannot leave its
      // file system. The file is in fProcessedFiles too, so this list describes a part of the
      // replaced files.
      if (lCompared.SourceVolume != lCompared.KeptVolume)
        fOtherVolumeLinks.append(u'"' + lPath + QStringLiteral("\" -> \"") + lKeptPath + u'"');
    } else
      Fail(lFile, lKeptPath, lResult, lMessage, true);
  }
}

void TDeduplicationWorkItem::Fail(const Ref<IHierarchicalObject>& pFile, const QString& pKeptPath, uint32_t pCode,
                                  QString pMessage, bool pLogged)
{
  // Missing link support overrides the code passed in: code 5 on a row with an unsupported root
  // becomes 316 with the drive text, while on a "file:" root code 5 and its own message stay.
  if (pCode == cUnsupportedCode || !SupportsLinks(pFile)) {
    pCode = cUnsupportedCode;
    pMessage = UnsupportedDriveText();
  } else if (pMessage.isEmpty())
    pMessage = SysErrorMessage(pCode);
  // The link operation logs its own failures with both names.
  if (fLog && !pLogged)
    TDeleteOperations::LogLinkFailure(fLog, PathOf(pFile), pKeptPath, pMessage);
  if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pFile)) {
    lSetter->SetValue(Own(vt_ErrorCode), QVariant::fromValue<qint64>(pCode));
    lSetter->SetValue(Own(vt_Error), pMessage);
  }
  fOperationErrors.append(pFile);
}

// ---- TDeduplicationRun ---------------------------------------------------------------------------

TDeduplicationRun::TDeduplicationRun(const Ref<TFileSearchOptions>& pSettings)
    : fSettings(pSettings)
{
  TDeleteOperations::ForgetLinkTargetVolumes();
}

bool TDeduplicationRun::OpenLog(QString& pError)
{
  fLogFileName = fSettings->DeduplicateLogOperations && !fSettings->DeduplicateLogFile.isEmpty()
                     ? fSettings->DeduplicateLogFile
                     : TTemporaryFiles::Get(QStringLiteral("txt"));
  try {
    fLog = TTextLog::OpenPrivate(fLogFileName);
  } catch (const EOSError& lError) {
    pError = lError.Message();
    fLog = nullptr;
    return false;
  }
  fLog->WriteEntry(true, ResStr("Start replacing duplicates by links."), QString(), QString(), QString());
  fLog->WriteEntry(true, ResStr("Every replaced name then shows the mode, owner and times of its kept file."),
                   QString(), QString(), QString());
  return true;
}

Ref<TDeduplicationWorkItem> TDeduplicationRun::CreateWorkItem(const Ref<IHierarchicalObject>& pGroup,
                                                              TMarkState pMarkState,
                                                              QList<TDeduplicationMember> pMembers,
                                                              const Ref<IQivProgressControl>& pProgress) const
{
  return Make<TDeduplicationWorkItem>(pGroup, pMarkState, std::move(pMembers), fSettings, fLog, pProgress);
}

// Call it once per item, after DoWork has ended: the lists are appended without a check for
// duplicates, so a second call would count the same files twice.
void TDeduplicationRun::Collect(const TDeduplicationWorkItem& pWorkItem)
{
  fDeduplicatedItems.append(pWorkItem.ProcessedFiles());
  fDeduplicationErrors.append(pWorkItem.OperationErrors());
  fAlreadyLinkedItems.append(pWorkItem.AlreadyLinkedFiles());
  fOtherVolumeLinks.append(pWorkItem.OtherVolumeLinks());
}

void TDeduplicationRun::Finish(bool pCancelled)
{
  if (fLog) {
    fLog->WriteEntry(true, pCancelled ? ResStr("Operation aborted by user.") : ResStr("Operation finished."), QString(),
                     QString(), QString());
    // Work items write to this same log, so they must have ended by now. Clearing fLog afterwards
    // keeps a second call from writing to the closed log.
    fLog->Dispose();
    fLog = nullptr;
  }
  if (!fDeduplicatedItems.isEmpty())
    if (const Ref<TFileSearchOptions> lInstance = TFileSearchOptions::Instance())
      lInstance->AutoActivateDuplicatesIgnoreHardLinks();
}

QString TDeduplicationRun::ResultText() const
{
  const QString lReplaced = ResStr("{0} files have been replaced.")
                                .replace(QStringLiteral("{0}"), QString::number(fDeduplicatedItems.size())) +
                            AlreadyLinkedText();
  const QString lOtherVolumes = OtherVolumeText();
  // Without failures the text ends here, so the log file's name appears only in a report that
  // lists failures.
  if (fDeduplicationErrors.isEmpty())
    return lOtherVolumes.isEmpty() ? lReplaced : lReplaced + u'\n' + lOtherVolumes;
  QString lText = ResStr("Deduplication failed for some files") + QStringLiteral("\n\n") + lReplaced + u'\n' +
                  ResStr("The following files could not be replaced by a link:");
  for (const Ref<IHierarchicalObject>& lFailed : fDeduplicationErrors)
    lText += u'\n' + lFailed->GetFullPath() + QStringLiteral(": ") + lFailed->GetFormattedString(Own(vt_Error));
  if (!lOtherVolumes.isEmpty())
    lText += u'\n' + lOtherVolumes;
  if (!fLogFileName.isEmpty())
    lText += u'\n' + ResStr("Log file") + QStringLiteral(": ") + fLogFileName;
  return lText;
}

// These files are part of the replaced count as well: with ten replaced, four of them across
// volumes, the report says ten and lists four here.
QString TDeduplicationRun::OtherVolumeText() const
{
  if (fOtherVolumeLinks.isEmpty())
    return QString();
  return ResStr("{0} files were replaced by symbolic links to a file on another volume; each keeps its data only "
                "while that volume is mounted:")
             .replace(QStringLiteral("{0}"), QString::number(fOtherVolumeLinks.size())) +
         u'\n' + fOtherVolumeLinks.join(u'\n');
}

// The text brings its own leading line break so that ResultText can append it directly, and an
// empty result adds no blank line.
QString TDeduplicationRun::AlreadyLinkedText() const
{
  if (fAlreadyLinkedItems.isEmpty())
    return QString();
  return u'\n' + ResStr("{0} files already were links to their kept file; they free nothing.")
                     .replace(QStringLiteral("{0}"), QString::number(fAlreadyLinkedItems.size()));
}
