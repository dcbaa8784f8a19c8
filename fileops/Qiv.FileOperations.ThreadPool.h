// The private pool of one file operation and the work items it runs: one
// TInvokeOperationWorkItem per source (move, copy, delete, zip, execute, compress), or one
// TInvokeMultiOperationWorkItem for all sources of a root handled as a whole (a recycle on
// a file system, a serial execute or copy, the clipboard copy).
//
// When the invoke items are done, the all-done handler runs the stages of the operation
// one after the other, each as a stage work item: writing the ZIP file, moving a ZIP made
// locally to its remote destination, deleting the folders a move emptied; then it ends the
// operation (closing log lines, summary, undo footer, change notifications, the finish
// callback, the finished event the operation work item waits on).
//
// The stage chain always reaches its end: a stage item calls the handler again when it has
// finished, and a call that comes while the handler is still running is remembered and
// replayed as soon as the running one returns. An exception inside the handler still ends
// the operation, so that nobody waits for it forever.
//
// The pool is owned by the operation work item, which deletes it (ShutDownBeforeFree first)
// after WaitForOperationFinished. The handler and the finish callback run on a worker of
// the pool.
#pragma once

#include "core/threading/ThreadPool.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "fileops/Qiv.FileOperations.UndoScript.h"
#include "fileops/Qiv.FileOperations.Zip.h"
#include "fileops/Qiv.FileOperations.h"
#include "fileops/Qiv.RootOperations.Meta.h"

#include <condition_variable>
#include <mutex>

class TFileOperationThreadPool : public TWorkerThreadPool
{
public:
  // pUndoStreamWriter and pContainer may be nil.
  TFileOperationThreadPool(TRootShares pRootDictionary, const TFileOperationOptions& pOptions,
                           const TFileOperationLogging& pLogging, Ref<IUndoStreamWriter> pUndoStreamWriter,
                           Ref<IQivZIP> pContainer);
  ~TFileOperationThreadPool() override;

  bool IsOperationFinished();
  // Blocks until the operation has ended (woken by its end, no polling).
  void WaitForOperationFinished();
  // Set before the pool is unpaused.
  void SetOnOperationFinished(const TOnOperationFinishedEvent& pValue) { fOnOperationFinished = pValue; }

  // Called by a stage item when it has finished: the handler runs again.
  void StageDone();

protected:
  // Called after the handler has queued a stage item, before it returns.
  virtual void StageQueued(const Ref<IWorkItem>& pItem) { (void)pItem; }

private:
  // The handler, run once per trigger; calls that come while it runs are replayed.
  void RunAllWorkItemsDone();
  // One run of the handler: true when the operation has ended.
  void AllWorkItemsDone();
  void AddStage(std::function<void()> pWork);
  void EndOperation();
  void NotifyChanges();
  // The parent folders of pObjects (repeats kept), appended to pFolders.
  static void CollectParentFolders(const THierarchicalObjects& pObjects, THierarchicalObjects& pFolders);
  bool ProgressCancelled();

  TRootShares fRootDictionary;
  TFileOperationOptions fOptions;
  TFileOperationLogging fLogging;
  Ref<IUndoStreamWriter> fUndoStreamWriter;
  Ref<IQivZIP> fContainer;
  TOnOperationFinishedEvent fOnOperationFinished;

  std::mutex fHandlerLock; // guards the fields below; with fFinishedChanged
  std::condition_variable fFinishedChanged;
  bool fHandlerRunning = false;
  bool fReplay = false;
  bool fStagesStarted = false; // the invoke items are done: only stage items trigger the handler
  bool fEnded = false;         // EndOperation ran (or is running)
  bool fIsOperationFinished = false;
};

class TInvokeOperationWorkItem : public TBasicWorkItem, public virtual INonInterruptable
{
public:
  // pUndoStreamWriter and pContainer may be nil.
  TInvokeOperationWorkItem(const TOperationWorkItemSettings& pSettings, Ref<IUndoStreamWriter> pUndoStreamWriter,
                           Ref<IQivZIP> pContainer);

  void DoWork() override;

protected:
  // Runs the options' Destination as a program with the path of pSource as its one
  // argument (an argv, never a shell; a name ending in ".ps1" is run like any other
  // program) and waits for its end.
  void ExecuteObject(const Ref<IHierarchicalObject>& pSource);
  void InvokeDeleteOperation();
  void InvokeZipOperation();
  // Sets (compress) or clears (decompress) the file system's compression flag of the
  // source and of everything below it; a file system that does not take it reports each
  // object failed with code 50.
  void InvokeCompressOperation();
  // Every source reported failed with pMessage, against pDestination.
  void ReportErrors(const QString& pDestination, const QString& pMessage);

  Ref<IUndoStreamWriter> fUndoStreamWriter;
  Ref<IQivZIP> fContainer;
  TOperationWorkItemSettings fSettings;
};

class TInvokeMultiOperationWorkItem : public TInvokeOperationWorkItem
{
public:
  // pUndoStreamWriter may be nil.
  TInvokeMultiOperationWorkItem(const TOperationWorkItemSettings& pSettings, Ref<IHierarchicalRoot> pRoot,
                                Ref<IUndoStreamWriter> pUndoStreamWriter = nullptr);

  void DoWork() override;

private:
  void InvokeMultiDeleteOperation();
  // The copy of the sources to the clipboard: without a window there is none, so every
  // source is reported failed with code 50 against "Clipboard".
  void InvokeCopyToClipboardOperation();
  // ExecuteObject for each source in order (the programs run one after the other).
  void InvokeExecOperation();

  Ref<IHierarchicalRoot> fRoot;
};
