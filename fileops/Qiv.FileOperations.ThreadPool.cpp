/*
 * Carries a file operation from its first work item to the finish callback. The work items branch
 * by operation type into moving or copying, deleting, zipping, executing or compressing, and
 * report each outcome to the log and result lists of their settings. When those items are done,
 * the pool's handler picks what follows from the options: it queues one further stage and returns,
 * or it ends the operation. A stage calls StageDone after its work, which brings control back to
 * the same handler to choose again. The handler's flags are guarded by fHandlerLock, which is not
 * held while a stage, a closing step or the finish callback runs.
 */
#include "fileops/Qiv.FileOperations.ThreadPool.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/system/Qiv.System.Process.h"
#include "fileops/Qiv.FileOperations.Delete.h"
#include "fileops/Qiv.FileOperations.DeleteEmptyFolders.h"
#include "fileops/Qiv.FileOperations.MoveCopy.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"

#include <QLocale>
#include <QSet>

namespace {

// One stage of an operation (ZIP writer, ZIP move, empty-folder deletion): its work, then
// the handler of its pool again. The pool outlives the item: it is deleted only after the
// operation ended, which is after the last stage called StageDone, and its deletion waits
// for its workers.
class TOperationStageWorkItem : public TBasicWorkItem, public virtual INonInterruptable
{
public:
  TOperationStageWorkItem(TFileOperationThreadPool* pPool, std::function<void()> pWork)
      : fPool(pPool)
      , fWork(std::move(pWork))
  {
  }
  void DoWork() override
  {
    // An exception must not leave this block: StageDone below would be skipped, the handler would
    // not run again, and WaitForOperationFinished would block for good.
    try {
      fWork();
    } catch (...) {
      HandleBackgroundException(nullptr, std::current_exception());
    }
    // What the closure captured is released before the pool is told, since StageDone may run the
    // whole end of the operation, which disposes the log and lets waiters go on.
    fWork = nullptr;
    fPool->StageDone();
  }

private:
  TFileOperationThreadPool* const fPool;
  std::function<void()> fWork;
};

QString OperationNotSupportedText()
{
  return ResStr("Operation is not supported.");
}

// The size of the handled items as the summary line shows it.
QString AffectedElementsSizeText(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pAffected)
{
  // A missing list gives 0, and a negative size counts as 0, so it cannot lower the total: sizes
  // of 100, -1 and 50 add up to 150.
  int64_t lSize = 0;
  if (pAffected)
    for (int lIndex = 0; lIndex < pAffected->GetCount(); ++lIndex)
      lSize += std::max<int64_t>(0, pAffected->GetItem(lIndex)->GetSize());
  return QLocale::system().formattedDataSize(lSize);
}

} // namespace

// ---- TFileOperationThreadPool --------------------------------------------------------------------

TFileOperationThreadPool::TFileOperationThreadPool(TRootShares pRootDictionary, const TFileOperationOptions& pOptions,
                                                   const TFileOperationLogging& pLogging,
                                                   Ref<IUndoStreamWriter> pUndoStreamWriter, Ref<IQivZIP> pContainer)
    : TWorkerThreadPool(true)
    , fRootDictionary(std::move(pRootDictionary))
    , fOptions(pOptions)
    , fLogging(pLogging)
    , fUndoStreamWriter(std::move(pUndoStreamWriter))
    , fContainer(std::move(pContainer))
{
  SetUseLIFO(true);
  SetMaxIdleTime(100);
  // The user waits for the operation: its workers start with the work, not one per growth
  // interval.
  SetMinWorkerThreads(MaxRunningThreads());
  // Only the first all-done call starts the handler. The pool runs empty again after a stage, but
  // that stage has already called StageDone; without fStagesStarted the handler would run twice
  // for one stage.
  SetOnAllWorkItemsDone([this](bool) {
    {
      // The inner block ends the lock before RunAllWorkItemsDone, which takes the same lock
      // itself.
      std::lock_guard lGuard(fHandlerLock);
      // After the invoke items, the stages trigger the handler themselves.
      if (fStagesStarted)
        return;
      fStagesStarted = true;
    }
    RunAllWorkItemsDone();
  });
}

TFileOperationThreadPool::~TFileOperationThreadPool() = default;

bool TFileOperationThreadPool::IsOperationFinished()
{
  std::lock_guard lGuard(fHandlerLock);
  return fIsOperationFinished;
}

// Returns once EndOperation has set its last flag, so the finish callback has already returned by
// then; a call made later returns at once. It must not be called from the finish callback or from
// a stage, because the flag it waits for is set only after they return.
void TFileOperationThreadPool::WaitForOperationFinished()
{
  std::unique_lock lLock(fHandlerLock);
  fFinishedChanged.wait(lLock, [this] { return fIsOperationFinished; });
}

// Runs on the worker that finished the stage. If the handler run that queued the stage has not
// returned yet, this call only leaves a replay request behind.
void TFileOperationThreadPool::StageDone()
{
  RunAllWorkItemsDone();
}

// Lets one thread at a time run the handler. A worker may finish a stage while the thread that
// queued it is still inside AllWorkItemsDone: the worker's call then sets fReplay and returns, and
// the first thread goes round the loop once more. One flag is enough, because a handler run queues
// at most one stage and so at most one call can be outstanding.
void TFileOperationThreadPool::RunAllWorkItemsDone()
{
  {
    std::lock_guard lGuard(fHandlerLock);
    if (fHandlerRunning) {
      fReplay = true; // the running handler runs once more when it returns
      return;
    }
    fHandlerRunning = true;
  }
  for (;;) {
    try {
      AllWorkItemsDone();
    } catch (...) {
      HandleBackgroundException(this, std::current_exception());
      EndOperation(); // the operation still ends: nobody waits for it forever
    }
    // Testing fReplay and clearing fHandlerRunning belong under one lock. Between two separate
    // locks a StageDone could still see a running handler, set fReplay and leave, and nobody would
    // act on it. Once fEnded is set, a replay is dropped, as there is nothing left to choose.
    std::lock_guard lGuard(fHandlerLock);
    if (!fReplay || fEnded) {
      fHandlerRunning = false;
      return;
    }
    fReplay = false;
  }
}

// Without a progress control the operation counts as not cancelled.
bool TFileOperationThreadPool::ProgressCancelled()
{
  return fLogging.Progress && fLogging.Progress->IsCancellationRequested();
}

void TFileOperationThreadPool::AddStage(std::function<void()> pWork)
{
  // The local reference keeps the item valid for StageQueued, even if a worker has already run it
  // by the time that call is made.
  const Ref<IWorkItem> lItem = Make<TOperationStageWorkItem>(this, std::move(pWork));
  AddWorkItem(lItem, TPriority::Highest);
  StageQueued(lItem);
}

// Each branch that queues a stage first uses up the state that selected it: the container is taken
// out, the operation type is changed, or the flag is cleared. The next run therefore falls through
// to a later branch. A ZIP for a remote destination takes one run to queue the writer, a second to
// queue the move, and a later one to end the operation.
void TFileOperationThreadPool::AllWorkItemsDone()
{
  {
    std::lock_guard lGuard(fHandlerLock);
    if (fEnded)
      return;
  }
  if (fOptions.OperationType == ZipOperation) {
    if (fContainer) {
      // The exchange empties fContainer before the stage is queued; if it stayed set, the run
      // after the writer would queue the writer again.
      const Ref<IWorkItem> lWriter = Make<TWriteZipFileWorkItem>(std::exchange(fContainer, nullptr));
      AddStage([lWriter] { lWriter->DoWork(); });
      return;
    }
    if (!fOptions.OriginalDestination.isEmpty()) {
      // The ZIP was made locally for a remote destination: it is moved there like any move.
      fOptions.OperationType = MoveOperation;
      TOperationWorkItemSettings lSettings;
      // The source has to be built before the next line overwrites Destination. With Destination
      // /tmp/a.zip and OriginalDestination R, the source becomes /tmp/a.zip, Destination becomes R
      // and OriginalDestination is left empty.
      lSettings.SetSource(TFileOperation::CreateFileSystemObject(fOptions.Destination, nullptr));
      fOptions.Destination = std::exchange(fOptions.OriginalDestination, QString());
      // The level -1 flattens the target, so the folders above the local archive are not made
      // again at the destination.
      fOptions.PreserveDirLevel = -1;
      // The settings take their copy of the options after all the changes above. The changes also
      // stay in fOptions, so the end of the operation notifies and calls back as a move, not as a
      // ZIP.
      lSettings.FileOperationOptions = fOptions;
      lSettings.Logging = fLogging;
      const Ref<IWorkItem> lMove = Make<TInvokeOperationWorkItem>(lSettings, fUndoStreamWriter, nullptr);
      AddStage([lMove] { lMove->DoWork(); });
      return;
    }
  }
  // Only a run that queues no stage gets as far as a closing line, so the log receives one of the
  // two, aborted or finished, and not one per stage.
  if (ProgressCancelled()) {
    if (fLogging.Logfile)
      fLogging.Logfile->WriteAborted();
  } else {
    // A copy takes nothing out of its source folders, so it is left out here.
    if (fOptions.OperationType != CopyOperation && fOptions.Flags.Contains(DeleteEmptyFolders)) {
      fOptions.Flags.Exclude(DeleteEmptyFolders); // this stage runs once
      if (!fRootDictionary.isEmpty()) {
        THierarchicalObjects lFolders;
        CollectParentFolders(fRootDictionary.first().Objects, lFolders);
        QStringList lCandidates;
        for (const Ref<IHierarchicalObject>& lFolder : lFolders)
          lCandidates.append(lFolder->GetFullPath());
        // The closure holds its own copies and reads no field of the pool, because the worker may
        // run it while this handler run is still returning.
        const TFileOperationLogging lLogging = fLogging;
        const Ref<IHierarchicalRoot> lRoot = fRootDictionary.first().Root;
        AddStage([lCandidates, lLogging, lRoot] {
          QStringList lFailed;
          // Only the folders that could not be deleted are added to the results, as errors; the
          // deleted ones are not counted among the affected elements here.
          TDeleteEmptyFolders::Run(lCandidates, lLogging.Logfile, &lFailed);
          for (const QString& lPath : lFailed)
            TFileOperation::AddToResults(lLogging, TFileOperation::CreateObjectForPath(lPath, lRoot, true), false,
                                         ResStr("Deleting empty folder"));
        });
        return;
      }
    }
    // Asked again because the user may have cancelled since the check above; the closing line then
    // says aborted.
    if (ProgressCancelled()) {
      if (fLogging.Logfile)
        fLogging.Logfile->WriteAborted();
    } else if (fLogging.Logfile)
      fLogging.Logfile->WriteFinished();
  }
  EndOperation();
}

// Closes the operation once, whether it is reached from the handler or from the catch in
// RunAllWorkItemsDone. fEnded says that the end has begun and turns further calls away;
// fIsOperationFinished says that it is complete. The order of the steps matters: the summary and
// the footer are written before the log and the undo script are disposed, and the callback comes
// after both.
void TFileOperationThreadPool::EndOperation()
{
  {
    std::lock_guard lGuard(fHandlerLock);
    if (fEnded)
      return;
    fEnded = true;
  }
  // Each step on its own: a failing one does not keep the others, nor the end, from running.
  const auto lStep = [this](const std::function<void()>& pStep) {
    try {
      pStep();
    } catch (...) {
      HandleBackgroundException(this, std::current_exception());
    }
  };
  lStep([this] { NotifyChanges(); });
  lStep([this] {
    if (fLogging.Logfile)
      fLogging.Logfile->WriteSummary(AffectedElementsSizeText(fLogging.AffectedElements),
                                     fLogging.AffectedElements ? fLogging.AffectedElements->GetCount() : 0,
                                     fLogging.Errors ? fLogging.Errors->GetCount() : 0);
  });
  lStep([this] {
    if (fUndoStreamWriter)
      fUndoStreamWriter->AddFooter();
  });
  // Read before the progress control is closed, so that closing it cannot change what the callback
  // is told.
  const bool lCancelled = ProgressCancelled();
  lStep([this] {
    if (fOptions.OperationType != DeleteOperation && fLogging.Progress)
      fLogging.Progress->Close();
  });
  lStep([this] {
    if (fLogging.Logfile)
      fLogging.Logfile->Dispose();
  });
  lStep([this] {
    if (fUndoStreamWriter)
      fUndoStreamWriter->Dispose();
  });
  lStep([this, lCancelled] {
    // The callback runs on the thread that ends the operation, without fHandlerLock. It may ask
    // IsOperationFinished, which still answers false, but waiting for the end from here would
    // never return.
    if (fOnOperationFinished) {
      THierarchicalObjects lHandled;
      THierarchicalObjects lFailed;
      if (fLogging.AffectedElements)
        for (int lIndex = 0; lIndex < fLogging.AffectedElements->GetCount(); ++lIndex)
          lHandled.append(fLogging.AffectedElements->GetItem(lIndex));
      if (fLogging.Errors)
        for (int lIndex = 0; lIndex < fLogging.Errors->GetCount(); ++lIndex)
          lFailed.append(fLogging.Errors->GetItem(lIndex));
      fOnOperationFinished(fOptions, lHandled, lFailed, lCancelled);
    }
  });
  // Set after every step, so a waiter finds the log closed and the callback done. Notifying under
  // the lock keeps a waiter from going on before notify_all has returned.
  std::lock_guard lGuard(fHandlerLock);
  fIsOperationFinished = true;
  fFinishedChanged.notify_all();
}

void TFileOperationThreadPool::NotifyChanges()
{
  // For a ZIP operation Destination names the archive and not a folder, so no folder notice is
  // sent for it.
  if (!fOptions.Destination.isEmpty() && fOptions.OperationType != ZipOperation) {
    const Ref<IHierarchicalObject> lFolder =
        TFileOperation::CreateObjectForPath(fOptions.Destination, fOptions.DestinationRoot, true);
    TBaseRootOperations::NotifyViaRoot(lFolder, tvoChanged);
  }
  if (fOptions.OperationType == MoveOperation) {
    THierarchicalObjects lFolders;
    for (const TRootShare& lShare : fRootDictionary)
      CollectParentFolders(lShare.Objects, lFolders);
    // Each folder once, however many of its items moved: a notice looks the folder up in
    // every root, which costs as much as the folder is deep.
    QSet<QString> lNotified;
    for (const Ref<IHierarchicalObject>& lFolder : lFolders) {
      const QString lPath = lFolder->GetFullPath();
      if (!lNotified.contains(lPath)) {
        lNotified.insert(lPath);
        TBaseRootOperations::NotifyViaRoot(lPath, tvoChanged);
      }
    }
  }
}

// Appends one entry per object and neither clears pFolders nor drops duplicates: /a/b/x and /a/b/y
// add /a/b twice. Calls for several root shares can thus build one list, and a caller that needs
// each folder once has to filter it, as NotifyChanges does.
void TFileOperationThreadPool::CollectParentFolders(const THierarchicalObjects& pObjects,
                                                    THierarchicalObjects& pFolders)
{
  for (const Ref<IHierarchicalObject>& lObject : pObjects) {
    // The trailing delimiter goes so that one folder has one spelling, which the comparison of
    // paths in NotifyChanges relies on.
    const QString lParent = TPathUtils::ExcludeTrailingPathDelimiter(TPath::GetParentFolder(lObject->GetFullPath()));
    if (!lParent.isEmpty())
      pFolders.append(TFileOperation::CreateObjectForPath(lParent, lObject->GetRoot(), true));
  }
}

// ---- TInvokeOperationWorkItem --------------------------------------------------------------------

TInvokeOperationWorkItem::TInvokeOperationWorkItem(const TOperationWorkItemSettings& pSettings,
                                                   Ref<IUndoStreamWriter> pUndoStreamWriter, Ref<IQivZIP> pContainer)
    : fUndoStreamWriter(std::move(pUndoStreamWriter))
    , fContainer(std::move(pContainer))
    , fSettings(pSettings)
{
}

// Gives every source of the settings the same error; null entries are passed over.
void TInvokeOperationWorkItem::ReportErrors(const QString& pDestination, const QString& pMessage)
{
  for (const Ref<IHierarchicalObject>& lSource : fSettings.Sources)
    if (lSource)
      TMoveCopyOperation::ReportError(fSettings, lSource, pDestination, pMessage);
}

void TInvokeOperationWorkItem::DoWork()
{
  // The wait comes before the cancellation check, so that a cancel given during the pause is seen
  // before any work starts.
  WaitWhilePaused();
  // A source that is not run is still reported once, so that every source reaches the log
  // and the finish callback.
  if (RawStatus() == TTaskStatus::Canceled ||
      (fSettings.Logging.Progress && fSettings.Logging.Progress->IsCancellationRequested())) {
    ReportErrors(fSettings.FileOperationOptions.Destination, TFileOperation::AbortedText());
    return;
  }
  const Ref<IHierarchicalObject> lSource = fSettings.GetSource();
  switch (fSettings.FileOperationOptions.OperationType) {
  case MoveOperation:
  case CopyOperation: {
    // The operation object lives for this one source. The cast below yields null on a thread that
    // does not belong to a pool of this kind, and the source's items are then all transferred on
    // this thread.
    TMoveCopyOperation lOperation(fSettings, fUndoStreamWriter);
    // The files of a folder are shared by the workers of the pool this item runs on.
    if (TQivThread* lThread = TQivThread::CurrentThread())
      lOperation.SetSpreadPool(dynamic_cast<TFileOperationThreadPool*>(lThread->ThreadPool()));
    lOperation.InvokeMoveCopyOperation(lSource);
    break;
  }
  case DeleteOperation:
  case DeleteNoUndoOperation: InvokeDeleteOperation(); break;
  case ZipOperation: InvokeZipOperation(); break;
  case ExecOperation: ExecuteObject(lSource); break;
  case CompressOperation:
  case DeCompressOperation: InvokeCompressOperation(); break;
  default: ReportErrors(fSettings.FileOperationOptions.Destination, OperationNotSupportedText()); break;
  }
}

// Starts the program named by Destination with the object's path as its one argument, and reports
// the object once.
void TInvokeOperationWorkItem::ExecuteObject(const Ref<IHierarchicalObject>& pSource)
{
  const QString lProgram = fSettings.FileOperationOptions.Destination;
  const QString lFullPath = pSource->GetFullPath();
  // A folder given as /a/b/ is passed as /a/b; a path of a single character, the root "/", is left
  // as it is instead of being cut to nothing.
  const QString lPath = lFullPath.size() > 1 ? TPathUtils::ExcludeTrailingPathDelimiter(lFullPath) : lFullPath;
  if (fSettings.Logging.Progress)
    fSettings.Logging.Progress->StepIt(
        1, pSource->GetObjectName(),
        Format(ResStr("From \"%s\" to \"%s\""), {TPath::GetParentFolderName(lPath), lProgram}));
  bool lStarted = false;
  try {
    TProcess lProcess(lProgram, QString());
    // With no shell in between and the path handed over as a list entry, blanks and quotes in a
    // name need no escaping.
    lProcess.SetUseShellExecute(false);
    lProcess.SetArgumentList({lPath});
    lProcess.SetWait(true);
    // Success means what Start returns. A false result and an exception end in the same error
    // text, so the log does not tell them apart.
    lStarted = lProcess.Start();
  } catch (const Exception&) {
    lStarted = false; // a program that is not there
  }
  if (lStarted)
    TMoveCopyOperation::ReportSuccess(fSettings, pSource, lProgram, QString());
  else
    TMoveCopyOperation::ReportError(fSettings, pSource, lProgram, ResStr("Execution failed."));
}

// Deletes one source by one of two routes: local items through TDeleteOperations, everything else
// through the operations of its root. An object without a root counts as local.
void TInvokeOperationWorkItem::InvokeDeleteOperation()
{
  const Ref<IHierarchicalObject> lSource = fSettings.GetSource();
  const bool lNoUndo = fSettings.FileOperationOptions.OperationType == DeleteNoUndoOperation;
  const QString lPath = lSource->GetFullPath();
  const Ref<IHierarchicalRoot> lRoot = lSource->GetRoot();
  if (fSettings.Logging.Progress)
    fSettings.Logging.Progress->StepIt(1, TPath::ExtractFileName(lPath),
                                       ResStr("Deleting") + QStringLiteral(": ") + lPath);
  if (!lRoot || TFileOperation::IsFileSystemRoot(lRoot)) {
    // A local item: deleted here, with its one log line; never through a folder that a
    // link has replaced since the listing.
    const TDeleteItemResult lResult =
        TDeleteOperations::DeleteListedItem(lSource, lNoUndo, fSettings.Logging.Logfile, fUndoStreamWriter);
    // A skipped item goes into neither list, so it changes no count in the summary.
    if (!lResult.Skipped)
      TFileOperation::AddToResults(fSettings.Logging, lSource, lResult.Error == 0, lResult.Message, lResult.Error);
    return;
  }
  const QString lDestination = TDeleteOperations::DestinationText(lNoUndo);
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(lRoot);
  TShellAction lCommand = lNoUndo ? saDeleteNoUndo : saDelete;
  // Only lCommand changes here; lNoUndo keeps the operation type that was chosen, and the undo
  // script below depends on it.
  if (!lNoUndo && lOperations && !lOperations->CanInvoke(saDelete, lSource))
    lCommand = saDeleteNoUndo; // the force-delete confirmation allowed it
  if (!lOperations || !lOperations->CanInvoke(lCommand, lSource)) {
    TMoveCopyOperation::ReportError(fSettings, lSource, lDestination, OperationNotSupportedText());
    return;
  }
  try {
    lOperations->InvokeOperation(lSource, TShellCommand(lCommand));
    // Written after the delete succeeded, so a failed item leaves no line. The test uses lNoUndo
    // and not lCommand, so an item that fell back to saDeleteNoUndo is also named in the script as
    // not restored.
    if (fUndoStreamWriter && !lNoUndo)
      fUndoStreamWriter->WriteNotUndone(lPath, ResStr("Not restored, the undo script cannot take it back from there"));
    TMoveCopyOperation::ReportSuccess(fSettings, lSource, lDestination, QString());
  } catch (const EOSError& lError) {
    // An item that is already gone is no error: it gets a log line as skipped and enters neither
    // list.
    if (lError.ErrorCode == ERROR_FILE_NOT_FOUND) {
      if (fSettings.Logging.Logfile)
        fSettings.Logging.Logfile->WriteResult(fSettings.FileOperationOptions.OperationType, lPath, lDestination, true,
                                               ResStr("Skipped") + QStringLiteral(". ") + ResStr("File not found."));
    } else
      TMoveCopyOperation::ReportError(fSettings, lSource, lDestination, TMoveCopyOperation::GetErrorText(lError),
                                      lError.ErrorCode);
  }
}

// Hands the source's expanded items to the container. The archive itself is written later by the
// stage that AllWorkItemsDone queues, so a local file added here has no result yet.
void TInvokeOperationWorkItem::InvokeZipOperation()
{
  const Ref<IHierarchicalObject> lSource = fSettings.GetSource();
  // Error reports need an archive name even when there is no container; Destination supplies it
  // then.
  const QString lArchive = fContainer ? fContainer->GetFileName() : fSettings.FileOperationOptions.Destination;
  if (!fContainer) {
    TMoveCopyOperation::ReportError(fSettings, lSource, lArchive, OperationNotSupportedText());
    return;
  }
  THierarchicalObjects lObjects;
  try {
    lObjects = TFileOperation::ExpandFolders(lSource, fSettings.Logging.Progress);
  } catch (const EOSError& lError) {
    TMoveCopyOperation::ReportError(fSettings, lSource, lArchive, TMoveCopyOperation::GetErrorText(lError),
                                    lError.ErrorCode);
    return;
  }
  const Ref<IHierarchicalRoot> lRoot = lSource->GetRoot();
  const bool lLocal = !lRoot || TFileOperation::IsFileSystemRoot(lRoot);
  for (const Ref<IHierarchicalObject>& lObject : lObjects) {
    if (fSettings.Logging.Progress && fSettings.Logging.Progress->IsCancellationRequested()) {
      // The rest of this source is not zipped; each such item is reported once.
      TMoveCopyOperation::ReportError(fSettings, lObject, lArchive, TFileOperation::AbortedText());
      continue;
    }
    const QString lPathInZip = TFileOperation::CombinePath(lObject, fSettings);
    const QString lPath = lObject->GetFullPath();
    if (fSettings.Logging.Progress)
      fSettings.Logging.Progress->StepIt(
          0, lObject->GetObjectName(),
          ResStr("Adding \"%1\" to \"%2\"")
              .arg(TPath::ExtractFileName(TPath::GetParentFolder(lPath)), TPath::ExtractFileName(lArchive)));
    if (lLocal) {
      TDescriptor lParent;
      QString lChanged;
      // Opening the parent folder serves as a check only, and the descriptor is not used further.
      // A nonzero code means the folder is not the one that was listed: the item is reported and
      // the loop goes on with the next.
      if (const uint32_t lCode = TFileOperation::OpenListedParent(lObject, lParent, lChanged)) {
        TMoveCopyOperation::ReportError(fSettings, lObject, lArchive, lChanged, lCode);
        continue;
      }
    }
    if (!fContainer->CanAdd(lObject, lPathInZip))
      continue; // reported by the container
    // A folder is added without a stream, whatever root it has, while the contents of a file are
    // taken only from the file system.
    if (lObject->IsFolder())
      fContainer->AddStream(nullptr, lObject, lRoot, lPathInZip);
    else if (lLocal)
      fContainer->AddFile(lObject, lRoot, lPathInZip); // reported when the archive is written
    else
      TMoveCopyOperation::ReportError(fSettings, lObject, lArchive, OperationNotSupportedText());
  }
}

// Compresses or decompresses the source and what lies below it. Local items go through TFile,
// others through a verb that their root must accept; each expanded object gets one result.
void TInvokeOperationWorkItem::InvokeCompressOperation()
{
  const Ref<IHierarchicalObject> lSource = fSettings.GetSource();
  const Ref<IQivProgressControl>& lProgress = fSettings.Logging.Progress;
  THierarchicalObjects lObjects;
  try {
    if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lSource))
      lObjects = TFileOperation::ExpandFolders(lElement, lProgress, true, true);
    else {
      lObjects = TFileOperation::ExpandFolders(lSource, lProgress);
      // The expansion may come back without the source itself. It is then appended last, so a
      // selected folder is handled along with its contents; the test keeps it from being handled
      // twice.
      if (!lObjects.contains(lSource))
        lObjects.append(lSource);
    }
  } catch (const EOSError& lError) {
    TMoveCopyOperation::ReportError(fSettings, lSource, QString(), TMoveCopyOperation::GetErrorText(lError),
                                    lError.ErrorCode);
    return;
  }
  if (lProgress)
    lProgress->SetMarquee(false);
  const bool lDecompress = fSettings.FileOperationOptions.OperationType == DeCompressOperation;
  const QString lVerb = lDecompress ? QStringLiteral("decompress") : QStringLiteral("compress");
  const QString lText = lDecompress ? ResStr("Decompressing") : ResStr("Compressing");
  for (const Ref<IHierarchicalObject>& lObject : lObjects) {
    if (lProgress && lProgress->IsCancellationRequested()) {
      TMoveCopyOperation::ReportError(fSettings, lObject, QString(), TFileOperation::AbortedText());
      continue;
    }
    const QString lPath = lObject->GetFullPath();
    const Ref<IHierarchicalRoot> lRoot = lObject->GetRoot();
    const bool lLocal = !lRoot || TFileOperation::IsFileSystemRoot(lRoot);
    const Ref<IRootOperations> lOperations = lLocal ? nullptr : Supports<IRootOperations>(lRoot);
    // Root and support are looked up per object, so a refusal concerns that object alone and the
    // others still run.
    if (!lLocal && (!lOperations || !lOperations->CanInvoke(TShellCommand(lVerb), lObject))) {
      TMoveCopyOperation::ReportError(fSettings, lObject, QString(), OperationNotSupportedText());
      continue;
    }
    if (lProgress)
      lProgress->StepIt(1, TPath::ExtractFileName(lPath), lText + QLatin1Char(' ') + lPath);
    // A system error is reported for this object and the loop continues with the next one.
    try {
      if (lLocal)
        TFile::SetCompressionState(lPath, lDecompress);
      else
        lOperations->InvokeOperation(lObject, TShellCommand(lVerb));
      TMoveCopyOperation::ReportSuccess(fSettings, lObject, QString(), QString());
    } catch (const EOSError& lError) {
      TMoveCopyOperation::ReportError(fSettings, lObject, QString(), TMoveCopyOperation::GetErrorText(lError),
                                      lError.ErrorCode);
    }
  }
}

// ---- TInvokeMultiOperationWorkItem ---------------------------------------------------------------

TInvokeMultiOperationWorkItem::TInvokeMultiOperationWorkItem(const TOperationWorkItemSettings& pSettings,
                                                             Ref<IHierarchicalRoot> pRoot,
                                                             Ref<IUndoStreamWriter> pUndoStreamWriter)
    : TInvokeOperationWorkItem(pSettings, std::move(pUndoStreamWriter), nullptr)
    , fRoot(std::move(pRoot))
{
}

// Handles all sources of the settings in one work item. A copy goes to the clipboard branch when
// Destination is empty. No spread pool is given to the copy operation here, so its sources are
// copied one after another on this thread.
void TInvokeMultiOperationWorkItem::DoWork()
{
  const TFileOperationOptions& lOptions = fSettings.FileOperationOptions;
  if (lOptions.OperationType == DeleteOperation)
    InvokeMultiDeleteOperation();
  else if (lOptions.OperationType == ExecOperation)
    InvokeExecOperation();
  else if (lOptions.OperationType == CopyOperation && !lOptions.Destination.isEmpty())
    TMoveCopyOperation(fSettings, fUndoStreamWriter).InvokeMoveCopyAll();
  else if (lOptions.OperationType == CopyOperation)
    InvokeCopyToClipboardOperation();
  else
    ReportErrors(lOptions.Destination, OperationNotSupportedText());
}

// Copies nothing: every source is reported as failed with the refusal text.
void TInvokeMultiOperationWorkItem::InvokeCopyToClipboardOperation()
{
  ReportErrors(QStringLiteral("Clipboard"), TFileOperation::ClipboardRefusalText());
}

void TInvokeMultiOperationWorkItem::InvokeExecOperation()
{
  for (const Ref<IHierarchicalObject>& lSource : fSettings.Sources) {
    // Cancellation is looked at between two programs, so one that has been started is not stopped;
    // the sources after it are reported as aborted.
    if (fSettings.Logging.Progress && fSettings.Logging.Progress->IsCancellationRequested())
      TMoveCopyOperation::ReportError(fSettings, lSource, fSettings.FileOperationOptions.Destination,
                                      TFileOperation::AbortedText());
    else
      ExecuteObject(lSource);
  }
}

void TInvokeMultiOperationWorkItem::InvokeMultiDeleteOperation()
{
  // Closed before the deletion starts; EndOperation leaves out its own Close for a
  // DeleteOperation.
  if (fSettings.Logging.Progress)
    fSettings.Logging.Progress->Close();
  // Both lists grow together, so the result at an index belongs to the source at that index. If
  // the second of three sources is refused, the lists hold the first and the third, and result 1
  // is the third source's.
  QStringList lPaths;
  THierarchicalObjects lSources;
  for (const Ref<IHierarchicalObject>& lSource : fSettings.Sources) {
    // Neither through a folder that a link has replaced since the listing, nor a folder
    // put in a listed file's place.
    const QString lPath = lSource->GetFullPath();
    TDescriptor lParent;
    QString lRefused;
    uint32_t lCode = TFileOperation::OpenListedParent(lSource, lParent, lRefused);
    // Looked at only when the parent folder passed. Links are not followed, so a link that points
    // to a folder does not count as a folder here.
    if (lCode == 0 && lSource->GetHierarchicalObjectType() == htFile &&
        PathExists(lPath, TItemKind::Folder, TFollowLinks::No)) {
      lCode = ERROR_DIRECTORY;
      lRefused = TFileOperation::ListedFileIsAFolderText(lPath);
    }
    if (lCode != 0) {
      // A refused item does not reach RecycleItems, so its log line and its error entry have to be
      // made here.
      if (fSettings.Logging.Logfile)
        fSettings.Logging.Logfile->WriteResult(DeleteOperation, lPath, TDeleteOperations::DestinationText(false), false,
                                               lRefused);
      TFileOperation::AddToResults(fSettings.Logging, lSource, false, lRefused, lCode);
      continue;
    }
    lPaths.append(lPath);
    lSources.append(lSource);
  }
  // Each item on its own: the real result of each reaches the log and the lists.
  const QList<TDeleteItemResult> lResults =
      TDeleteOperations::RecycleItems(lPaths, fSettings.Logging.Logfile, fUndoStreamWriter);
  // RecycleItems was given the log, so this loop fills only the lists. Both bounds are tested, so
  // a result list of another length cannot lead past either end.
  for (qsizetype lIndex = 0; lIndex < lResults.size() && lIndex < lSources.size(); ++lIndex)
    if (!lResults[lIndex].Skipped)
      TFileOperation::AddToResults(fSettings.Logging, lSources[lIndex], lResults[lIndex].Error == 0,
                                   lResults[lIndex].Message, lResults[lIndex].Error);
}
