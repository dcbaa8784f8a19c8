// The move and copy of one selected object, as one invoke work item runs it: the object is
// expanded into files, links and empty folders (TFileOperation::ExpandFolders), each item
// gets its target path, a name collision is settled by the options' collision rule, the
// item is transferred, and each item is reported once, as done or failed, to the log, the
// lists of the settings and (for file-system transfers) the undo script.
//
// Within one operation (its work items share TOperationWorkItemSettings::Targets), a file
// never replaces the target another of its items wrote: with a rule that would replace,
// the later item goes under the unique name beside it (TBaseRootOperations::GetUniquePath),
// logged as renamed.
//
// File-system transfers never replace an existing item unless the rule is a replace:
// renames use RENAME_NOREPLACE and copies are written under a fresh name beside the target
// and renamed into place without replacing. An item that appears at the target meanwhile
// (EEXIST, 183) goes back to the collision rule. A replace renames over the target, so a
// link planted at the target is replaced as a link, never followed. A complete folder move
// then removes the source folders it emptied, deepest first, and only when they are empty.
//
// The transfer of file-system items is serialised process-wide when target names can
// collide across work items (flattened targets without replace). Any thread.
//
// Given the pool its work item runs on (SetSpreadPool), a folder source's items are
// transferred in batches by the pool's workers: the batches are queued before the calling
// item ends, so the pool's all-done handler runs after the last of them; the last batch to
// end removes the source folders the move emptied.
//
// A move to another file system makes its copies durable in batches: a batch's copies are
// put in place, then flushed with one flush of the target file system, and only then are
// their sources removed and the items reported. A failed copy or flush removes no source
// whose copy is not durable (a copy not flushed goes again); the undo script has each
// move's line before the copy is made, so a run cut off at any point is undone.
//
// Hard links within a source stay links: a further name of a file whose data this operation
// copied (a copy, or a move to another file system) is made a hard link to that copy, once
// the copy is checked through a descriptor to be the inode that was made. The batches of a
// source share what was copied; the transfer of a file with more than one name is
// serialised among them.
#pragma once

#include "core/files/Qiv.IO.Files.h"
#include "fileops/Qiv.FileOperations.UndoScript.h"
#include "fileops/Qiv.FileOperations.h"
#include "model/Qiv.RemoteStorage.Interfaces.h"
#include "model/Qiv.RootOperations.Interfaces.h"

#include <QSet>
#include <array>
#include <atomic>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

class TWorkerThreadPool;
class TMoveCopyBatchWorkItem;

class TMoveCopyOperation
{
public:
  // pUndoScript may be nil.
  TMoveCopyOperation(const TOperationWorkItemSettings& pSettings, const Ref<IUndoStreamWriter>& pUndoScript);

  // Moves or copies pSource with everything below it.
  void InvokeMoveCopyOperation(const Ref<IHierarchicalObject>& pSource);
  // The pool the calling work item runs on (not owned; it outlives the operation), whose
  // workers then share the items of a folder source; nil (default): all on this thread.
  void SetSpreadPool(TWorkerThreadPool* pPool) { fSpreadPool = pPool; }
  // The bounds of a batch of moves to another file system that is made durable at once:
  // a batch is flushed once it holds pItems copies or pBytes bytes (at least one each).
  void SetFlushBounds(qsizetype pItems, int64_t pBytes);
  // Each source of the settings in order; once the progress is cancelled, each further
  // source (and each further item of a source) is reported failed as aborted.
  void InvokeMoveCopyAll();

  // Whether the item is to be transferred to pTarget (which a rule may change); pReplace
  // tells the transfer that it may replace what is there. An item not transferred is
  // reported here.
  bool HandleCollision(const Ref<IHierarchicalObject>& pSource, QString& pTarget, bool& pReplace);
  // The file-system transfer of one item; the result is 50 only when the rest of the
  // source is not to be tried (a target on an optical disc that cannot be written).
  uint32_t MoveOrCopyFile(const Ref<IHierarchicalObject>& pItem, const QString& pTarget, bool pIsMove,
                          bool& pRemoveSourceFolder);
  // Creates pFolderPath with its missing parents, with the source folder's mode (and its
  // owner, access list and times when the flags ask); problems go to the log only. True when the folder is
  // there afterwards.
  bool CreateDestinationFolder(const QString& pFolderPath, const Ref<IHierarchicalObject>& pSourceFolder);

  // Folders with the access and modification times they are to be given.
  using TFolderTimes = std::map<QString, std::array<timespec, 2>>;
  // Whether the folders the operation makes below its destination get their source
  // folders' times: a move's always (as a rename of the folder keeps them), a copy's with
  // PreserveTimestamps; only into the file system.
  static bool KeepsMadeFolderTimes(const TOperationWorkItemSettings& pSettings);
  // Adds to pFolders each folder below the destination that an item of pItems (of the
  // settings' source) is written into and that is not there yet, with the times its source
  // folder has now (before a move takes the files away); a folder that is there keeps its
  // own. Raises nothing.
  static void CollectMadeFolderTimes(const TOperationWorkItemSettings& pSettings, const THierarchicalObjects& pItems,
                                     TFolderTimes& pFolders);
  // Gives each folder of pFolders its times once every write into it is done, through the
  // folder a walk from pDestination without a link finds. Raises nothing.
  static void ApplyFolderTimes(const QString& pDestination, const TFolderTimes& pFolders);

  // True when PreserveDirLevel is -1 and the rule is not ReplaceExisting.
  static bool NeedsSerializedTransfer(const TFileOperationOptions& pOptions);

  // The reporting of one item: added to the affected elements, one success line.
  static void ReportSuccess(const TOperationWorkItemSettings& pSettings, const Ref<IHierarchicalObject>& pObject,
                            const QString& pDestination, const QString& pDetail);
  // A copy of the object with its error text (and its code, when not 0) added to the
  // errors, one error line.
  static void ReportError(const TOperationWorkItemSettings& pSettings, const Ref<IHierarchicalObject>& pObject,
                          const QString& pDestination, const QString& pMessage, uint32_t pErrorCode = 0);
  // The same under the step pOperation.
  static void HandleError(const TOperationWorkItemSettings& pSettings, const QString& pOperation,
                          const Ref<IHierarchicalObject>& pObject, const QString& pDestination, const QString& pMessage,
                          uint32_t pErrorCode = 0);
  // " (" + code + ") " + message.
  static QString GetErrorText(const EOSError& pError);

private:
  friend class TMoveCopyBatchWorkItem;
  struct TSpread;
  // The transfer of pItems[pBegin, pEnd) of the current source, each reported once;
  // pStopped set (and seen) when the rest of the source is not to be tried.
  void TransferItems(const THierarchicalObjects& pItems, qsizetype pBegin, qsizetype pEnd, bool pSourceFileSystem,
                     bool& pRemoveSourceFolder, std::atomic<bool>& pStopped);
  // After the last item of pSource: the source folders a complete move emptied go.
  void FinishSource(const Ref<IHierarchicalObject>& pSource, const THierarchicalObjects& pItems, bool pSourceFileSystem,
                    bool pRemoveSourceFolder);
  // For a copy with PreserveTimestamps: each folder below the destination that holds an
  // item of pItems (of the source set now), with the source folder it stands for, goes
  // into pFolders; ApplyFolderTimes then gives each its source folder's times, as `cp -a`
  // leaves them (the files written into it had changed them), once all were written: after
  // the last item of a selected folder. A folder not reached from the destination without
  // a link is left alone. Raise nothing.
  void CollectFolderTimes(const THierarchicalObjects& pItems, std::map<QString, QString>& pFolders) const;
  static void ApplyFolderTimes(const QString& pDestination, const std::map<QString, QString>& pFolders);
  // The items of pSource in batches on fSpreadPool.
  // pMadeFolderTimes: given to the folders once the last batch ends.
  void SpreadItems(const Ref<IHierarchicalObject>& pSource, THierarchicalObjects pItems, bool pRemoveSourceFolder,
                   TFolderTimes pMadeFolderTimes);
  // The destination is of file-system kind: no root, or a root of that kind.
  bool DestinationIsFileSystem() const;
  Ref<IRootOperations> DestinationOperations() const;
  // A local item into a destination of remote storage, through the destination root's
  // IRemoteStorageService: a folder is created there, a file uploaded under its own name
  // (a target of another name, or one that exists when it is to be replaced, is refused);
  // a move then deletes the local file. Reported once; pRemoveSourceFolder cleared on a
  // failure.
  void UploadItem(const Ref<IHierarchicalObject>& pItem, QString pTarget, bool pIsMove, bool& pRemoveSourceFolder);
  // A file of a source that is no file system (an archive, remote storage) to pTarget on
  // the file system: the target's folder is made first (as for a folder source, so that
  // every part of the target path is a folder, also one named like an archive), the
  // source's root operations copy the file under a fresh name beside the target, and that
  // regular file is renamed into place (replacing only when pReplace). Raises EOSError.
  void DownloadFile(const Ref<IRootOperations>& pSourceOperations, const Ref<IHierarchicalObject>& pItem,
                    const QString& pTarget, bool pReplace);
  // The undo script's lines of an item of a source that is no file system, moved or copied
  // to pTarget on the file system: a copy is removed again, a created folder too; a move
  // cannot be put back from a shell, so the script names it and fails, and a run without a
  // window names it on standard error.
  void WriteDownloadUndo(const Ref<IHierarchicalObject>& pItem, const QString& pTarget, bool pIsMove);
  // Creates the folders of pFolder below the destination root that its target lacks.
  void EnsureRemoteFolder(const Ref<IRemoteStorageService>& pService, const QString& pFolder);
  // The backup of an existing target on a root that is no file system; raises EOSError.
  void BackupOnRoot(const Ref<IHierarchicalObject>& pTarget, const Ref<IRootOperations>& pRootOperations);
  // The rules that may replace an existing target.
  static bool RuleReplaces(TFileCollisionBehavior pRule);
  // Takes pTarget among the operation's targets (appended to pTaken); false when another
  // item of the operation has it.
  bool TakeTarget(const QString& pTarget, QStringList& pTaken);
  // The unique name beside pTarget that neither the destination nor the operation's
  // targets have, taken (appended to pTaken).
  QString TakeUniqueTarget(const QString& pTarget, QStringList& pTaken);
  // The collision rule for one item, with the targets the operation's other items took:
  // a file item takes pTarget (appended to pTaken) and never replaces another item's
  // target, whatever the rule; it goes under the unique name beside pPlanned instead
  // (pRenamed, which a later round keeps; pReplace is then false). A rule that keeps or
  // renames still decides. False when the rule skips or fails the item (reported).
  bool DecideTarget(const Ref<IHierarchicalObject>& pItem, bool pIsFolder, const QString& pPlanned, QString& pTarget,
                    bool& pReplace, bool& pRenamed, QStringList& pTaken);
  // Gives back the targets in pTaken: the item wrote nothing there.
  void ReleaseTargets(const QStringList& pTaken);
  // Removes pTemporary, the copy of a transfer that did not reach its place (this
  // operation's own: made under a fresh name); one that cannot be removed (a file system
  // that turned read-only) is named in the log.
  void RemoveTemporary(const QString& pTemporary) const;
  // The transfer itself; raises EOSError. pLinkLeft: what a move left at the old place.
  // pDeferred (a move only): a move to another file system may stop once its copy is in
  // place (pDeferred->Pending), for FlushPendingMoves.
  void TransferFile(const QString& pSource, const QString& pTarget, bool pIsMove, bool pReplace, bool pIsLink,
                    TLinkType& pLinkLeft, TDeferredMove* pDeferred = nullptr);
  // TransferFile's copy of the regular file pSource to pTarget made through pSourceFolder
  // and pTargetFolder, the descriptors held for their folders: nothing walks either path.
  void CopyInHeldFolders(int pSourceFolder, const QString& pSource, int pTargetFolder, const QString& pTarget,
                         bool pReplace);
  // CopyInHeldFolders' copy that replaces nothing, made in a file without a name that is
  // linked in as pTargetName once complete (EEXIST when the name is taken meanwhile). False
  // when the target's file system (or the process) cannot make or link such a file: nothing
  // is left, and the copy goes under a name. Raises EOSError.
  bool CopyUnnamedInHeldFolders(int pSourceFolder, const QString& pSource, int pTargetFolder, const QString& pTarget,
                                const QByteArray& pTargetName);
  // For a further name pSource of a file already copied within the source: a hard link to
  // that copy at pTarget (a move then removes pSource). False when there is no copy to link
  // to (or it is no longer the inode that was made, or on another file system): the file is
  // transferred as usual. Raises EOSError.
  bool LinkToEarlierCopy(const QString& pSource, const struct statx& pSourceStat, const QString& pTarget, bool pIsMove,
                         bool pReplace);
  // The source folders of the items (up to pSource) that a complete move emptied.
  void RemoveEmptiedSourceFolders(const Ref<IHierarchicalObject>& pSource, const THierarchicalObjects& pItems);
  void WriteLogLine(const QString& pOperation, const QString& pSource, const QString& pDestination,
                    const QString& pInformation) const;

  // A move to another file system whose copy is in place, not yet durable; its source
  // stays until the batch is flushed, and the item is reported then.
  struct TPendingMove
  {
    TDeferredMove Move;
    Ref<IHierarchicalObject> Item;
    QString Source;
    QString Target;
    bool Renamed = false;
    bool MoveAhead = false; // its undo line was written before the move
    QStringList Taken;
  };
  // Makes the pending copies durable (one flush per target file system) and ends their
  // moves; each item is reported once. A failure sets fPendingFailed.
  void FlushPendingMoves();
  // A pending move's copy that must be durable now (its owner could not be applied): it is
  // flushed and its source removed at once; raises EOSError.
  void FinishMoveAtOnce(const TDeferredMove& pMove);

  TOperationWorkItemSettings fSettings;
  Ref<IUndoStreamWriter> fUndoScript;
  std::vector<TPendingMove> fPending;
  int64_t fPendingBytes = 0;
  bool fPendingFailed = false; // a pending move failed since the last TransferItems began
  // The default bounds of a batch: few flushes, and little left to copy again after a crash.
  static constexpr qsizetype cFlushItems = 1024;
  static constexpr int64_t cFlushBytes = int64_t(128) << 20;
  qsizetype fFlushItems = cFlushItems;
  int64_t fFlushBytes = cFlushBytes;
  TWorkerThreadPool* fSpreadPool = nullptr;
  std::shared_ptr<TOperationLinkedNames> fLinkedNames; // shared with the batches of a spread source
  // The target folder the last file of this operation went into, there at that time: the
  // next file into it does not look again.
  QString fEnsuredFolder;
  // The folders the last file came from and went into as their walks found them: the next
  // file of the same folders is checked against them instead of walking again.
  TFileOperation::TWalkedFolder fWalkedSource;
  TFileOperation::TWalkedFolder fWalkedTarget;
};
