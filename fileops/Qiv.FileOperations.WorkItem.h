// The entry of every file operation: TFileOperation::Execute (and the engine the container
// hands out, TFileOperationEngine) queues one TFileOperationWorkItem on the global pool.
// The work item groups the selection by root, drops nested and repeated sources, opens the
// log and the undo script, asks its confirmations, fills the operation's private pool
// (TFileOperationThreadPool) with one invoke work item per source or per root, and waits
// for the pool's finished event.
//
// The finish callback is called exactly once for every Execute: by the pool at the end of
// the operation (on one of its workers), or by the work item itself when the operation
// ends before anything ran (cancelled preparation, nothing left to do). A refused paste
// (no window here) and an empty selection call it at once on the calling thread.
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "fileops/Qiv.FileOperations.Dialogs.h"
#include "fileops/Qiv.FileOperations.UndoScript.h"
#include "fileops/Qiv.FileOperations.h"
#include "fileops/Qiv.RootOperations.Meta.h"

// The settings of the file operations that the engine reads, registered in the container
// by the settings (none registered: every value is off). Any thread.
class IFileOperationEngineSettings : public virtual IInterface
{
public:
  // Programs of an execute operation run one after the other, in selection order.
  virtual bool GetSingleThreadedFileOperations() = 0;
};

class TFileOperationWorkItem : public TBasicWorkItem, public virtual INonInterruptable
{
public:
  TFileOperationWorkItem(const THierarchicalObjects& pHierarchicalObjects,
                         const TFileOperationOptions& pFileOperationOptions,
                         const TOnOperationFinishedEvent& pOnOperationFinished);

  void DoWork() override;

  // Cancels every operation under way in the process as the Cancel button of its progress
  // does: the item in hand ends as a cancel ends it, no further item starts, and the log
  // and the undo script are closed. Every operation that starts afterwards is cancelled
  // at its start, until AllowOperationsAgain. Any thread.
  static void CancelRunningOperations();
  // Operations start again as they did before CancelRunningOperations (a process that goes
  // on after the run it interrupted: a test's next case).
  static void AllowOperationsAgain();

  // Sorts pList by path and removes every object that lies inside the one before it or
  // equals it, so that nothing is transferred twice. Stops when pProgress (may be nil) is
  // cancelled.
  static void RemoveNestedSources(THierarchicalObjects& pList, const Ref<IQivProgressControl>& pProgress);
  // drOk when pObject may run: no destination, RenameNewIfExisting, or a target that is
  // neither pObject itself nor inside it; else the answer to the question (drYesToAll at
  // once when pYesToAll).
  static TQivDialogResult CheckSourceAndDestination(const Ref<IHierarchicalObject>& pObject,
                                                    const TFileOperationOptions& pOptions, bool pYesToAll);
  // Whether the objects of pRoot run as one work item for the root.
  static bool UseRootWorkItem(const TFileOperationOptions& pOptions, const Ref<IHierarchicalRoot>& pRoot,
                              bool pSingleThreaded);

private:
  // The callback with pCancelled true, on this thread; once.
  void InvokeCancelFinishEvent();
  // The callback of an operation that ran nothing; once.
  void InvokeFinishEvent(bool pCancelled);
  bool InitializeLogFile(Ref<IFileOperationLogFile>& pLogFile);
  bool ConfirmOperation();
  // Opens the undo script asked for, of a move or copy to a destination, a recycle or a zip; a
  // delete for good gets none (it cannot be undone) and says so on standard error. False:
  // the operation is cancelled.
  bool InitializeUndoStreamWriter(Ref<IUndoStreamWriter>& pUndoStreamWriter);
  int CountSources(const Ref<IQivProgressControl>& pProgress);

  THierarchicalObjects fHierarchicalObjects;
  TRootShares fRootDictionary;
  TFileOperationOptions fFileOperationOptions;
  TOnOperationFinishedEvent fOnOperationFinished;
  Ref<ISimpleList<Ref<IHierarchicalObject>>> fErrors;
  Ref<ISimpleList<Ref<IHierarchicalObject>>> fAffectedElements;
};

// The container's IFileOperationEngine: TFileOperation::Execute.
class TFileOperationEngine : public TInterfacedObject, public virtual IFileOperationEngine
{
public:
  void Execute(const THierarchicalObjects& pObjects, const TFileOperationOptions& pOptions,
               const TOnOperationFinishedEvent& pOnFinished) override;
};

// Registers TFileOperationEngine as the IFileOperationEngine of the global container.
void RegisterFileOperationEngine();
