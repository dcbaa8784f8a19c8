// Deduplication by links: the marked files of a group of duplicates are replaced by links
// to one file of the group that is kept (TFileOperation::ReplaceFileByHardLink: a hard link
// on one file system, a symbolic link across file systems when the settings allow it).
//
// - TDeduplicationWorkItem: one group. The kept file is preferably an unmarked file, on the
//   same file system ("drive": st_dev), and the newest one. Before any link, the sizes and
//   times of last change of the kept file and the duplicate are checked against the values
//   the rows carry from the search; then both are opened without following a final link,
//   checked as regular files through what was opened, and compared byte for byte through
//   it, and the link is made only to the file compared. A mismatch fails that file with
//   its reason and nothing of it is replaced. So does a file whose owner, group, mode or
//   access list differ from the kept file's: a link would hand its name to another
//   owner's inode or give it another mode. A file that already is the kept file under
//   another name (one inode) is done as it is: it frees nothing, is counted on its own and
//   is no failure. Leftover temporary links of a run that died are removed from each
//   folder first.
// - TDeduplicationRun: one run over many groups: its log (private, 0600, plain or CSV),
//   the work items' results collected, its end.
//
// Threads: a work item runs on one thread (a one-thread pool, or the caller's in an
// unattended run); the run is made, fed and finished on the main thread. The members'
// marks are a snapshot taken when the work item is made, never read from a view later.
#pragma once

#include "core/threading/Qiv.Progress.h"
#include "core/threading/Qiv.Threading.h"
#include "fileops/Qiv.FileOperations.Delete.h"
#include "fileops/Qiv.FileOperations.Log.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "search/settings/Search.Options.h"

#include <QList>
#include <QString>
#include <optional>

using TDeduplicationViewStates = TSmallSet<TViewState, uint8_t>;

// A member of a group as a deduplication sees it: its row and its view states when the
// run started (vsVisible for every row a list shows; vsChecked, vsSelected).
struct TDeduplicationMember
{
  Ref<IHierarchicalObject> Item;
  TDeduplicationViewStates ViewStates;
};

// ms_All and ms_UnSpecified are their own opposites; checked and unchecked, selected and
// unselected are each other's.
TMarkState OppositeMarkState(TMarkState pMarkState);
// Whether view states pViewStates have mark state pMarkState: for ms_All, ms_Checked and
// ms_Selected the view state vsVisible, vsChecked or vsSelected; for the others the view
// state of the opposite mark state is missing.
bool HasMarkState(TDeduplicationViewStates pViewStates, TMarkState pMarkState);

class TDeduplicationWorkItem : public TBasicWorkItem
{
public:
  // The code of a file on a target without link support, or of a group without a file
  // to keep.
  static constexpr uint32_t cUnsupportedCode = 316;
  // The code of a file that differs from the kept file or from its search values.
  static constexpr uint32_t cChangedCode = 13;
  // The code of a file whose owner, group, mode or access list differ from the kept file's.
  static constexpr uint32_t cOtherOwnerCode = 5;

  // pMembers: the group's members with their marks; pSettings: the run's copy; pLog and
  // pProgress may be nil (the progress's cancellation cancels the work item).
  TDeduplicationWorkItem(const Ref<IHierarchicalObject>& pDuplicatesGroup, TMarkState pMarkState,
                         QList<TDeduplicationMember> pMembers, const Ref<TFileSearchOptions>& pSettings,
                         const Ref<IFileOperationLogFile>& pLog, const Ref<IQivProgressControl>& pProgress);

  void DoWork() override;

  // The file kept for the files on drive pDrive (none: any drive): among the members,
  // newest first, the first unmarked one on pDrive, else the first marked one there, else
  // the first unmarked one anywhere, else the first marked one. Nil without members.
  Ref<IHierarchicalObject> LinkTarget(std::optional<uint64_t> pDrive) const;
  // The drive of pItem's file (its st_dev); none when it cannot be told.
  std::optional<uint64_t> DriveOf(const Ref<IHierarchicalObject>& pItem) const;
  // The path the operation uses: vt_EffectiveFullPath with FollowReparsePoints, else the
  // full path.
  QString PathOf(const Ref<IHierarchicalObject>& pItem) const;

  const Ref<IHierarchicalObject>& DuplicatesGroup() const { return fDuplicatesGroup; }
  // After DoWork: the files replaced, and the files that could not be (their vt_Error and
  // vt_ErrorCode set).
  const THierarchicalObjects& ProcessedFiles() const { return fProcessedFiles; }
  const THierarchicalObjects& OperationErrors() const { return fOperationErrors; }
  // After DoWork: the files that already were one file with their kept file (hard links of
  // one inode); nothing was done to them.
  const THierarchicalObjects& AlreadyLinkedFiles() const { return fAlreadyLinkedFiles; }
  // After DoWork: each file replaced by a symbolic link to a kept file on another volume,
  // as "file" -> "kept file": it keeps its data only while that volume is there.
  const QStringList& OtherVolumeLinks() const { return fOtherVolumeLinks; }

private:
  // The members sorted newest first (time of last change, then name, both descending); a
  // row without a time takes its file's.
  QList<TDeduplicationMember> NewestFirst() const;
  // Replaces each of pFiles by a link to pKept.
  void ReplaceByLinks(const THierarchicalObjects& pFiles, const Ref<IHierarchicalObject>& pKept);
  // Whether pFile and pKept are names of one file (one device and inode).
  bool IsOneFileWith(const Ref<IHierarchicalObject>& pFile, const Ref<IHierarchicalObject>& pKept) const;
  // Empty when pFile and pKept have one owner, group, mode and access list (neither
  // followed if it is a symbolic link); else what differs, or why it cannot be told.
  QString OtherSecurity(const Ref<IHierarchicalObject>& pFile, const Ref<IHierarchicalObject>& pKept) const;
  // Empty when pFile may be replaced by a link to pKept; else why not.
  // Both are opened without following a final link, must be regular files of one owner,
  // group and mode, and are compared through what was opened; pCompared then names the
  // two files compared.
  QString VerifyBeforeLink(const Ref<IHierarchicalObject>& pFile, const Ref<IHierarchicalObject>& pKept,
                           TLinkPairIdentity& pCompared) const;
  void Fail(const Ref<IHierarchicalObject>& pFile, const QString& pKeptPath, uint32_t pCode, QString pMessage,
            bool pLogged);

  const Ref<IHierarchicalObject> fDuplicatesGroup;
  const TMarkState fMarkState;
  const QList<TDeduplicationMember> fMembers;
  const Ref<TFileSearchOptions> fSettings;
  Ref<IFileOperationLogFile> fLog;
  const Ref<IQivProgressControl> fProgressDialog;
  THierarchicalObjects fProcessedFiles;
  THierarchicalObjects fOperationErrors;
  THierarchicalObjects fAlreadyLinkedFiles;
  QStringList fOtherVolumeLinks;
  QStringList fFoldersCleaned;
};

class TDeduplicationRun
{
public:
  // pSettings: the run's own copy of the settings. The kinds of volume read by an earlier
  // run are forgotten (TDeleteOperations::ForgetLinkTargetVolumes).
  explicit TDeduplicationRun(const Ref<TFileSearchOptions>& pSettings);

  // The log: DeduplicateLogFile when DeduplicateLogOperations is on and the name is not
  // empty, else a new temporary ".txt" file; a TCSVLog for ".csv", else a TTextLog, made
  // 0600, with the entries "Start replacing duplicates by links." and what every replaced
  // name then shows. False with pError when it cannot be made (the run may go on without).
  bool OpenLog(QString& pError);
  const QString& LogFileName() const { return fLogFileName; }
  const Ref<IFileOperationLogFile>& Log() const { return fLog; }
  const Ref<TFileSearchOptions>& Settings() const { return fSettings; }

  Ref<TDeduplicationWorkItem> CreateWorkItem(const Ref<IHierarchicalObject>& pGroup, TMarkState pMarkState,
                                             QList<TDeduplicationMember> pMembers,
                                             const Ref<IQivProgressControl>& pProgress) const;
  // A finished work item's results join the run's.
  void Collect(const TDeduplicationWorkItem& pWorkItem);
  // The end: "Operation aborted by user." or "Operation finished." in the log, which is
  // then closed; with a file replaced, TFileSearchOptions::AutoActivateDuplicatesIgnoreHardLinks
  // on the settings instance.
  void Finish(bool pCancelled);

  // What the run did, as its result dialog says it: "{0} files have been replaced.", the
  // count of files that already were links to their kept file when there are any, and with
  // failed files a text that names each of them with its reason; then OtherVolumeText.
  QString ResultText() const;
  // The files replaced by symbolic links to another volume, each with its kept file, under
  // a line that says so; empty when there are none.
  QString OtherVolumeText() const;

  const THierarchicalObjects& DeduplicatedItems() const { return fDeduplicatedItems; }
  // The files that already were one file with their kept file: done, not replaced.
  const THierarchicalObjects& AlreadyLinkedItems() const { return fAlreadyLinkedItems; }
  const THierarchicalObjects& DeduplicationErrors() const { return fDeduplicationErrors; }

private:
  QString AlreadyLinkedText() const;

  const Ref<TFileSearchOptions> fSettings;
  QString fLogFileName;
  Ref<IFileOperationLogFile> fLog;
  THierarchicalObjects fDeduplicatedItems;
  THierarchicalObjects fDeduplicationErrors;
  THierarchicalObjects fAlreadyLinkedItems;
  QStringList fOtherVolumeLinks;
};
