#include "reports/text/Qiv.Hierarchical.Exporting.ReadAhead.h"

#include "core/threading/ThreadPool.h"
#include "core/time/Qiv.FormatSettings.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.FillsHere.h"
#include "model/Qiv.FullPathMemo.h"
#include "model/Qiv.ScanRoots.Interfaces.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

// The walk asks for the children of the folders in pre-order (a folder, then the folders
// below it, then its next sibling). Where the children include files, asking starts a
// fill that reads the folder's files from its source on the global pool, and the walk
// waits for it. The read-ahead follows the same order over the folder children the tree
// holds without a fill (sorted as the walk sorts them: a stable sort keeps the folders'
// order of the walk's mixed rows), and asks for the children of up to cReadAheadWindow
// folders before the writer needs them. The writer takes each folder's request from the
// front; a folder the writer passes by is forgotten, a folder it asks for that the
// read-ahead does not hold starts the read-ahead again below that folder. What the writer
// gets is what it would have asked for itself, so the output does not change. Not used
// for loaded scans, whose fills also make the sub-folders.
//
// With the row pool (PrepareOn) the read-ahead does more than ask: each folder becomes a
// TPreparedFolder, and the exporter's row pool takes them cPrepareBatch at a time (one
// queueing for the batch). A job fills the folder's children, sorts them as the walk
// does, and for each file row notes whether the list includes it and makes its text
// (IReadAheadWalk::PrepareFolder). The writer then walks the folders as before and copies
// the file rows' ready text; a folder whose job has not started yet when the writer needs
// it is prepared by the writer itself. The read-ahead refills once cPrepareBatch folders
// were taken, so at most cPreparedWindow folders are held ahead of the writer.

namespace {

constexpr qsizetype cReadAheadWindow = 64;
constexpr qsizetype cPrepareBatch = 16;
// With the row pool, a window of many batches per pool thread: the writer takes the
// folders in walk order, so a job that is slow (its thread waits for the processor on a
// busy machine, or its folder is large) holds up the writer, and with a short window the
// other threads then soon have nothing left to do. A window of 256 folders kept the pool
// about two thirds busy on a tree of ten files per folder.
constexpr qsizetype cPreparedWindow = 2048;
// What the window holds is bounded by rows too: no more folders are asked for while the
// prepared ones the writer has not taken yet hold more rows than this (their file nodes
// and texts), so that large folders do not make the export's memory grow.
constexpr int64_t cPreparedRows = 32768;
std::atomic<int64_t> gPreparedRowsLimit{0}; // 0: cPreparedRows

int64_t PreparedRowsLimit()
{
  const int64_t lLimit = gPreparedRowsLimit.load(std::memory_order_relaxed);
  return lLimit > 0 ? lLimit : cPreparedRows;
}

// What a pool thread made of a folder, given back to that thread once written (see
// TPrepareJobs::TLane).
struct TSpentRows
{
  QList<Ref<IMetaDataFormatter>> Rows;
  std::vector<TPreparedFolder::TRow> Info;
  QByteArray Text;
};

} // namespace

// The jobs of one list still running on the row pool, and whether their work is still
// wanted.
class TPrepareJobs : public TClaimedWorkJobs
{
public:
  // The rows of the folders the jobs prepared that the writer has not taken yet.
  std::atomic<int64_t> RowsReady{0};

  // What the writer is done with goes back to the pool thread that made it: its prepared
  // folders, rows included, and the folders whose filled files are to be let go. That
  // thread frees them at the start of its next job. Freed on any other thread, each block
  // waits for the allocator's lock of the thread that made it, which that thread holds
  // for its own allocations; with many threads that was most of their waiting.
  //
  // The lists themselves are the writer's: it fills them, the lane's thread swaps them
  // for its two emptied ones and empties them, so their blocks grow and go on the writer.
  // (The folders' records are the writer's too, and stay there.)
  struct TLane
  {
    std::mutex Lock;
    std::vector<TSpentRows> Spent;
    std::vector<Ref<IHierarchicalElement>> Released;
    // The lane thread's, between its turns (empty, their room kept).
    std::vector<TSpentRows> SpentEmptied;
    std::vector<Ref<IHierarchicalElement>> ReleasedEmptied;
  };
  void SetLanes(int pCount)
  {
    fLanes.clear();
    for (int i = 0; i < pCount; ++i)
      fLanes.push_back(std::make_unique<TLane>());
  }
  // The calling thread's lane (a pool thread's, the first time it asks), -1 once every lane
  // is taken.
  int LaneOfThisThread()
  {
    thread_local uint64_t tJobs = 0;
    thread_local int tLane = -1;
    if (tJobs != fGeneration) {
      tJobs = fGeneration;
      const int lLane = fNextLane.fetch_add(1, std::memory_order_relaxed);
      tLane = lLane < int(fLanes.size()) ? lLane : -1;
    }
    return tLane;
  }
  TLane* Lane(int pLane) { return pLane >= 0 && pLane < int(fLanes.size()) ? fLanes[size_t(pLane)].get() : nullptr; }
  int LaneCount() const { return int(fLanes.size()); }

private:
  inline static std::atomic<uint64_t> sGenerations{0};
  const uint64_t fGeneration = sGenerations.fetch_add(1, std::memory_order_relaxed) + 1;
  std::atomic<int> fNextLane{0};
  std::vector<std::unique_ptr<TLane>> fLanes;
};

namespace {

// Frees what the writer gave back to pLane's thread: the prepared folders first, so that
// the filled files are held by nobody else when they are let go.
// One thread at a time: the lane's own, or the writer once the jobs are idle.
void FreeLane(TPrepareJobs::TLane& pLane, const Ref<IDataModelUnloader>& pUnloader)
{
  std::vector<TSpentRows>& lSpent = pLane.SpentEmptied;
  std::vector<Ref<IHierarchicalElement>>& lReleased = pLane.ReleasedEmptied;
  {
    std::lock_guard lGuard(pLane.Lock);
    lSpent.swap(pLane.Spent);
    lReleased.swap(pLane.Released);
  }
  lSpent.clear();
  if (pUnloader)
    for (const Ref<IHierarchicalElement>& lElement : lReleased)
      pUnloader->ReleaseFiles(Ref<IInterface>(lElement));
  lReleased.clear();
}

// One batch of folders prepared on the row pool.
class TPrepareRowsWorkItem : public TBasicWorkItem
{
public:
  using TPrepare = std::function<void(TPreparedFolder&)>;

  TPrepareRowsWorkItem(std::vector<TPreparedRef> pFolders, std::shared_ptr<TPrepareJobs> pJobs, TPrepare pPrepare,
                       std::function<void()> pRelease, Ref<IDataModelUnloader> pUnloader)
      : fFolders(std::move(pFolders))
      , fJobs(std::move(pJobs))
      , fPrepare(std::move(pPrepare))
      , fRelease(std::move(pRelease))
      , fUnloader(std::move(pUnloader))
  {
    SetFireOnWorkDoneSynchronized(false);
  }
  ~TPrepareRowsWorkItem() override
  {
    // Never run (the pool ended first): the folders stay unclaimed for the writer.
    if (!fRan)
      fJobs->End();
  }

  void DoWork() override
  {
    fRan = true;
    const int lLane = fJobs->LaneOfThisThread();
    if (TPrepareJobs::TLane* lOwn = fJobs->Lane(lLane))
      FreeLane(*lOwn, fUnloader);
    if (fRelease)
      fRelease();
    {
      // The rows of a folder share their parents' full paths; the folders' fills run
      // here, one after the other, while the writer writes what the jobs made before.
      const TFullPathMemoScope lPaths;
      const TFillsHereScope lFills;
      const TLocaleScope lLocale;
      for (const TPreparedRef& lFolder : fFolders)
        if (lFolder->Claim()) {
          if (!fJobs->Canceled.load(std::memory_order_acquire))
            fPrepare(*lFolder);
          lFolder->Lane = lLane;
          lFolder->Counted = lFolder->Rows.size();
          fJobs->RowsReady.fetch_add(lFolder->Counted, std::memory_order_relaxed);
          lFolder->SetDone();
        }
    }
    // The writer gives the folders back with their rows once written; a reference kept here
    // until the pool lets go of this job would hold the rows' files.
    fFolders.clear();
    fJobs->End(); // the last touch of the exporter's list
  }

private:
  std::vector<TPreparedRef> fFolders;
  const std::shared_ptr<TPrepareJobs> fJobs;
  const TPrepare fPrepare;
  const std::function<void()> fRelease;
  const Ref<IDataModelUnloader> fUnloader;
  bool fRan = false;
};

} // namespace

TReadAhead::TReadAhead(IReadAheadWalk& pWalk, const TRecursionLevel& pListLevel, Ref<IDataModelUnloader> pUnloader)
    : fWalk(pWalk)
    , fListLevel(pListLevel)
    , fUnloader(std::move(pUnloader))
    , fJobs(std::make_shared<TPrepareJobs>())
{
}

TReadAhead::~TReadAhead()
{
  fJobs->Canceled = true;
  for (const TEntry& lEntry : fIssued)
    if (lEntry.Prepared && !lEntry.Prepared->Claim())
      lEntry.Prepared->Wait();
  fJobs->WaitIdle();
}

bool TReadAhead::IsFill(const TChildrenFuture& pFuture)
{
  return pFuture && !DynamicCast<TImmediateFuture<Ref<IHierarchicalElementEnumerator>>>(pFuture.get());
}

void TReadAhead::SetPreparedRowsLimit(int64_t pRows)
{
  gPreparedRowsLimit.store(pRows, std::memory_order_relaxed);
}

void TReadAhead::PrepareOn(Ref<IWorkerThreadPool> pRowPool, int pLanes)
{
  fRowPool = std::move(pRowPool);
  fPrepares = true;
  fJobs->SetLanes(pLanes);
}

bool TReadAhead::Take(const Ref<IHierarchicalElement>& pElement, TChildrenFuture& pChildren, bool& pFilled,
                      TPreparedRef& pReady)
{
  const auto lFound =
      std::find_if(fIssued.begin(), fIssued.end(), [&](const TEntry& pEntry) { return pEntry.Folder == pElement; });
  if (lFound == fIssued.end())
    return false;
  Drop(lFound - fIssued.begin());
  TEntry lEntry = std::move(fIssued.front());
  fIssued.pop_front();
  if (lEntry.Prepared) {
    lEntry.Prepared->Take([this](TPreparedFolder& pFolder) { fWalk.PrepareFolder(pFolder); });
    fJobs->RowsReady.fetch_sub(lEntry.Prepared->Counted, std::memory_order_relaxed);
    Advance();
    if (lEntry.Prepared->Error)
      std::rethrow_exception(lEntry.Prepared->Error);
    pFilled = lEntry.Prepared->Filled;
    pReady = std::move(lEntry.Prepared);
    pChildren = nullptr;
    return true;
  }
  Advance();
  pFilled = lEntry.Filled;
  pChildren = std::move(lEntry.Children);
  return true;
}

bool TReadAhead::RestartBelow(const Ref<IHierarchicalElement>& pElement)
{
  // The read-ahead starts (again) below this folder; its folders are read before the
  // folder's own fill may add its files to the same list.
  Drop(-1);
  fStack.clear();
  const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
  if (!lRoot || (lRoot->GetState() & RootStateLoadedScan) != 0) {
    Off = true;
    return false;
  }
  PushFolderFrame(pElement, fWalk.ChildrenLevel(Ref<IInterface>(pElement)));
  return true;
}

void TReadAhead::Advance()
{
  const qsizetype lWindow = fPrepares ? cPreparedWindow : cReadAheadWindow;
  // Prepared folders are asked for in batches: once a batch was taken, and while the
  // prepared ones left to take are not too many rows.
  if (fPrepares && (qsizetype(fIssued.size()) > lWindow - cPrepareBatch ||
                    fJobs->RowsReady.load(std::memory_order_relaxed) > PreparedRowsLimit()))
    return;
  std::vector<TPreparedRef> lBatch;
  while (qsizetype(fIssued.size()) < lWindow && !fStack.empty()) {
    TFrame& lFrame = fStack.back();
    if (lFrame.Next >= lFrame.Folders.size()) {
      fStack.pop_back();
      continue;
    }
    const Ref<IMetaDataFormatter> lItem = lFrame.Folders.at(lFrame.Next++);
    const Ref<IHierarchicalElement> lFolder = Supports<IHierarchicalElement>(lItem);
    if (!lFolder || lFolder->GetHierarchicalObjectType() == htFile || !fListLevel.MayIncludeChildrenOf(lItem))
      continue;
    const TRecursionLevel lLevel = fWalk.ChildrenLevel(Ref<IInterface>(lFolder));
    // The folders below are read before the folder's fill may add its files to the same
    // list.
    PushFolderFrame(lFolder, lLevel); // lFrame is not used after this
    if (!lLevel.HierarchicalObjectTypes.IsEmpty()) {
      if (fPrepares) {
        TPreparedRef lPrepared = std::make_shared<TPreparedFolder>(lFolder, lLevel);
        lBatch.push_back(lPrepared);
        fIssued.push_back({lFolder, nullptr, false, std::move(lPrepared)});
        if (qsizetype(lBatch.size()) == cPrepareBatch)
          QueuePrepared(std::exchange(lBatch, {}));
      } else {
        TChildrenFuture lChildren = lFolder->GetEnumeratorFiltered(lLevel);
        const bool lFilled = IsFill(lChildren);
        fIssued.push_back({lFolder, std::move(lChildren), lFilled, nullptr});
      }
    }
  }
  if (!lBatch.empty())
    QueuePrepared(std::move(lBatch));
}

void TReadAhead::QueuePrepared(std::vector<TPreparedRef> pFolders)
{
  fJobs->Begin();
  std::function<void()> lRelease;
  if (!fReleased.empty() && fUnloader)
    lRelease = [lUnloader = fUnloader, lReleased = std::exchange(fReleased, {})] {
      for (const Ref<IHierarchicalElement>& lElement : lReleased)
        lUnloader->ReleaseFiles(Ref<IInterface>(lElement));
    };
  const Ref<IWorkItem> lItem = Make<TPrepareRowsWorkItem>(
      std::move(pFolders), fJobs, [this](TPreparedFolder& pFolder) { fWalk.PrepareFolder(pFolder); },
      std::move(lRelease), fUnloader);
  try {
    fRowPool->AddWorkItem(lItem, TPriority::Normal);
  } catch (const Exception&) {
    // No pool to run it: the writer prepares the folders as it reaches them.
  }
}

void TReadAhead::Start(const QList<Ref<IMetaDataFormatter>>& pRows)
{
  if (Off || pRows.isEmpty())
    return;
  Ref<IHierarchicalRoot> lRoot;
  for (const Ref<IMetaDataFormatter>& lRow : pRows)
    if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lRow)) {
      lRoot = lElement->GetRoot();
      break;
    }
  Drop(-1);
  fStack.clear();
  if (!lRoot || (lRoot->GetState() & RootStateLoadedScan) != 0) {
    Off = true;
    return;
  }
  fStack.push_back({pRows, 0});
  Advance();
}

void TReadAhead::PushFolderFrame(const Ref<IHierarchicalElement>& pFolder, const TRecursionLevel& pLevel)
{
  // The walk goes below a folder it includes; the folders among the children are in the
  // tree without a fill.
  THierarchicalObjectTypes lTypes = pLevel.HierarchicalObjectTypes;
  lTypes.Exclude(htFile);
  if (lTypes.IsEmpty() || !fListLevel.ShouldInclude(Ref<IMetaDataFormatter>(pFolder), true))
    return;
  QList<Ref<IMetaDataFormatter>> lFolders;
  if (const Ref<IHierarchicalElementEnumerator> lWalk = ChildrenOrNone(pFolder->GetEnumeratorFiltered(
          TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false, lTypes, nullptr))))
    while (lWalk->MoveNext())
      lFolders.append(Ref<IMetaDataFormatter>(lWalk->GetCurrent()));
  if (lFolders.isEmpty())
    return;
  fWalk.SortRows(lFolders);
  fStack.push_back({std::move(lFolders), 0});
}

void TReadAhead::Drop(qsizetype pCount)
{
  if (pCount < 0 || pCount > qsizetype(fIssued.size()))
    pCount = qsizetype(fIssued.size());
  for (qsizetype i = 0; i < pCount; ++i) {
    TEntry lEntry = std::move(fIssued.front());
    fIssued.pop_front();
    if (lEntry.Prepared) {
      // Not begun: it is not needed any more. Else its fill ends first, so that what it
      // made is let go with it.
      if (lEntry.Prepared->Claim()) {
        lEntry.Prepared->SetDone();
        continue;
      }
      lEntry.Prepared->Wait();
      fJobs->RowsReady.fetch_sub(lEntry.Prepared->Counted, std::memory_order_relaxed);
      lEntry.Prepared->Rows.clear();
      lEntry.Filled = lEntry.Prepared->Filled;
      lEntry.Prepared.reset();
    } else if (lEntry.Filled)
      (void)ChildrenOrNone(lEntry.Children);
    if (lEntry.Filled)
      fWalk.ReleaseFilled(lEntry.Folder, -1);
  }
}

void TReadAhead::Release(const Ref<IHierarchicalElement>& pElement, int pLane)
{
  // The thread that filled them lets them go in its next job, else the row pool's next
  // job.
  if (TPrepareJobs::TLane* lLane = fJobs->Lane(pLane)) {
    std::lock_guard lGuard(lLane->Lock);
    lLane->Released.push_back(pElement);
  } else
    fReleased.push_back(pElement);
}

void TReadAhead::GiveBack(TPreparedRef pFolder)
{
  // A folder the writer prepared itself is freed here, where it was made. Of one a job
  // prepared, the rows, their texts and their files go back to the job's thread; the
  // folder's record, which the writer made, goes here.
  if (TPrepareJobs::TLane* lLane = fJobs->Lane(pFolder->Lane)) {
    TSpentRows lSpent{std::move(pFolder->Rows), std::move(pFolder->Info), std::move(pFolder->Text)};
    std::lock_guard lGuard(lLane->Lock);
    lLane->Spent.push_back(std::move(lSpent));
  }
}

void TReadAhead::Cancel()
{
  fJobs->Canceled = true;
}

void TReadAhead::FlushReleased()
{
  fJobs->WaitIdle();
  for (int i = 0; i < fJobs->LaneCount(); ++i)
    FreeLane(*fJobs->Lane(i), fUnloader);
  const std::vector<Ref<IHierarchicalElement>> lReleased = std::exchange(fReleased, {});
  if (fUnloader)
    for (const Ref<IHierarchicalElement>& lElement : lReleased)
      fUnloader->ReleaseFiles(Ref<IInterface>(lElement));
}
