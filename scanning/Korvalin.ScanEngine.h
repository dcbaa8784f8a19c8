// The scan engine of the main module's roots: one TScanEngine per running scan owns a
// private worker pool; one TScanJob per folder walks that folder's level through the
// root's enumerator, creates a node for every included sub-folder, sums the included
// files of the level privately and publishes the sums once, at the level's end, to the
// folder and every ancestor (atomic adds; no lock shared by all scan threads).
//
// Sub-folders of the root folder always get jobs of their own; deeper ones get a job
// while the queue is short, and are walked at once in the job's thread when the queue is
// long or the machine's CPU use reaches the pool's cap, up to 64 levels inside each other
// (below, a job again: a tree of any depth fits a thread's stack).
//
// Per file the engine takes the size tree's per-file step (TScanLevel), the same one a
// refresh takes: with an enumerator that answers IRawEntrySource it allocates nothing and
// makes no text.
//
// Every failure of a folder walk (an OS error, any other exception) is stored on the
// folder it concerns (error code and message), the folder leaves "scanning" and the scan
// goes on: a scan always completes. A job that ends before its walk (its root stopped,
// its folder being removed, a failure) takes the folder's "scanning" mark off too.
#pragma once

#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "core/threading/ThreadPool.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"

#include <functional>
#include <memory>

// How an engine's pool is set up besides the root's wishes; the defaults are the
// machine's. Tests and the benchmark driver set the rest.
struct TScanEngineTuning
{
  // Where the pool reads the machine's CPU use (default: the system's).
  std::function<int()> CpuUsageSource;
  // The logical processors the CPU cap is computed for (0: the machine's).
  int ProcessorCount = 0;
  // Milliseconds between two thread additions of the pool (0: the pool's default).
  uint32_t GrowthCheckInterval = 0;
  // Lifts the politeness of normal runs: no CPU cap, every thread started at once, and
  // sub-folders always queued. A setting of the benchmark driver only.
  bool Uncapped = false;
};

class TScanEngine : public TDisposableObject, public virtual IScanEngine, public virtual IHasDebugInfo
{
public:
  // A private pool running at most pMaxRunningThreads threads (at least 1; exactly 1 when
  // pRootEnumerator answers ISingleThreaded), keeping half of them for an IHighLatency
  // enumerator, with the CPU cap of CpuCapFor. pOnFinished runs (on a pool thread) when
  // the pool has no more work.
  TScanEngine(int pMaxRunningThreads, const Ref<IHierarchicalEnumerator>& pRootEnumerator,
              TThreadPriority pThreadPriority, TAllWorkItemsFinished pOnFinished,
              const TScanEngineTuning& pTuning = {});
  ~TScanEngine() override;

  // ---- IScanEngine
  void QueueJob(const Ref<IFolderData>& pFromFolder, const Ref<IHierarchicalEnumerator>& pEnumerator,
                const Ref<IScanConfiguration>& pRoot, bool pFolderDateBasedOnFilesOnly) override;
  // Stops the scan: queued jobs are dropped, running ones asked to end, and every folder
  // left unread so (never listed, or listed in part) gets the not-scanned error of
  // NotScannedText (ERROR_CANCELLED). Again: nothing. Releasing the engine ends its pool
  // without marking anything.
  void Dispose() override;

  // ---- IHasDebugInfo: "Threads: {0} of max {1}", or "No worker threadpool active".
  QString GetInfo(TItemIdListInfoLevel pLevel) override;

  // IPausable is the pool's own.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // The pool (nil after Dispose); for the root's progress and for tests.
  Ref<TWorkerThreadPoolRefCounted> Pool() const;

  // ---- the rules of the pool
  // The CPU cap in per cent for pLogicalProcessors: 100 - 5 x processors, kept within 60..80.
  static int CpuCapFor(int pLogicalProcessors);
  // The running threads a scan gets: pMaximumThreads - pActiveScans (this one included)
  // + 1, at least 1.
  static int RunningThreadsFor(int pMaximumThreads, int pActiveScans);
  // The threads a pool of an IHighLatency enumerator keeps: all of them up to 2, else
  // half rounded up.
  static int KeptThreadsFor(int pMaxRunningThreads);
  // Whether a sub-folder found by a job is walked at once in the job's thread (true) or
  // gets a job of its own (false). pFromRoot: the job's own folder is the tree's root
  // folder.
  static bool WalkInThread(bool pFromRoot, int pQueueLength, int pMaxRunningThreads, int pCpuUsage, int pMaxCpuUsage,
                           int pThreadCount, bool pCancelled);

  // Adds one file to a free-standing level node (the files of a level outside a scan, as
  // a refresh sums them): TScanLevel::ProcessFile.
  static void ProcessFile(const Ref<IFolderData>& pFolderData, const Ref<IBasicSizeData>& pFileSizeData,
                          const Ref<IHierarchicalBase>& pFindData, const Ref<ITopSizeList>& pTopSizeList,
                          bool pTopCheckForDuplicates);

  // What the jobs of one engine share besides the pool.
  struct TRules;

private:
  // Ends the pool (Dispose without the marks).
  void EndPool();

  mutable TSlimReaderWriterLock fLock; // guards fPool (Dispose may meet any other call)
  Ref<TWorkerThreadPoolRefCounted> fPool;
  // The pool until the engine goes, also after Dispose: its last reference is then let go
  // on the thread that releases the engine, not on a worker of the pool whose job ends.
  Ref<TWorkerThreadPoolRefCounted> fKeep;
  std::shared_ptr<const TRules> fRules;
  const bool fUncapped;
};
