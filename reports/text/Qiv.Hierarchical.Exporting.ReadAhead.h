// The read-ahead of the export walk (TReadAhead): while a list that includes files is
// written, the children of the next folders of the walk are asked for ahead of the writer,
// in the order the walk takes them, so that the fills that read the folders' files from
// their source run side by side on the global pool; with the exporter's row pool, each of
// those folders becomes a TPreparedFolder that a TPrepareRowsWorkItem fills, sorts and
// writes the file rows of ahead of the writer. What the writer gets is what it would have
// asked for itself: the output does not change.
//
// The read-ahead is the writer's: every call but IReadAheadWalk::PrepareFolder comes on
// the writer's thread, and it asks the walk it serves (the exporter) for the walk's order
// and levels. No job of the row pool outlives it: its destructor takes back what is still
// queued and waits for what runs.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.ClaimedWork.h"
#include "core/threading/Qiv.Threading.Futures.h"
#include "core/threading/Qiv.Threading.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

using TChildrenFuture = Ref<IFuture<Ref<IHierarchicalElementEnumerator>>>;

// The children a request for an element's children gave: nil for an element that answers
// no request (it enumerates nothing) as for one whose request gave no enumerator.
inline Ref<IHierarchicalElementEnumerator> ChildrenOrNone(const TChildrenFuture& pChildren)
{
  return pChildren ? pChildren->GetValue() : nullptr;
}

// What the read-ahead had the row pool make of one folder ahead of the writer: whoever
// claims it first (a job of the pool, or the writer when it needs the folder before a job
// took it) prepares it, the other waits.
struct TPreparedFolder : TClaimedWork
{
  struct TRow
  {
    // The row's text in Text.
    qsizetype Begin = 0;
    qsizetype Size = 0;
    // Made here: for a child, a file row (it has no children) with its inclusion and text;
    // for Own, the folder's own row.
    bool File = false;
    bool Included = false;
  };

  TPreparedFolder(Ref<IHierarchicalElement> pFolder, const TRecursionLevel& pLevel)
      : Folder(std::move(pFolder))
      , Level(pLevel)
  {
  }

  // Prepared now by pPrepare (called with this folder) when the caller claims it first,
  // else waited for.
  template <class TPrepare>
  void Take(TPrepare&& pPrepare)
  {
    if (Claim()) {
      pPrepare(*this);
      SetDone();
    } else
      Wait();
  }

  const Ref<IHierarchicalElement> Folder;
  const TRecursionLevel Level;
  // The children asked for (a job asks for those of all its folders first, so that their
  // fills run side by side).
  TChildrenFuture Children;
  // The folder's own row (made after its fill, as the writer writes it), its children in
  // the walk's order, and what was made of each.
  TRow Own;
  QList<Ref<IMetaDataFormatter>> Rows;
  std::vector<TRow> Info;
  QByteArray Text;
  bool Filled = false;
  // Raised by the fill or the sort: raised again where the writer takes the folder.
  std::exception_ptr Error;
  // The rows a job made, as counted in the jobs' RowsReady (none where the writer made
  // them).
  int64_t Counted = 0;
  // The lane of the pool thread that made it (-1: the writer, or a thread without one).
  int Lane = -1;
};
using TPreparedRef = std::shared_ptr<TPreparedFolder>;

// What the read-ahead asks of the walk it runs ahead of.
class IReadAheadWalk
{
public:
  // The level at which the walk asks for the children of pSource.
  virtual TRecursionLevel ChildrenLevel(const Ref<IInterface>& pSource) const = 0;
  // Puts pRows in the order the walk writes them.
  virtual void SortRows(QList<Ref<IMetaDataFormatter>>& pRows) = 0;
  // Asks for pFolder's children (unless asked already), sorts them and makes the text of
  // its file rows; on a job of the row pool or on the writer's thread.
  virtual void PrepareFolder(TPreparedFolder& pFolder) = 0;
  // Lets go of the file nodes filled for pFolder, which nobody needs any more (pLane: the
  // row pool's lane of the thread that filled them, -1: none).
  virtual void ReleaseFilled(const Ref<IHierarchicalElement>& pFolder, int pLane) = 0;

protected:
  ~IReadAheadWalk() = default;
};

class TPrepareJobs;

class TReadAhead
{
public:
  // Runs ahead of pWalk over the list whose level is pListLevel (read as it stands at each
  // call); the files filled for the folders it drops are let go through pUnloader (nil:
  // kept).
  TReadAhead(IReadAheadWalk& pWalk, const TRecursionLevel& pListLevel, Ref<IDataModelUnloader> pUnloader);
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;
  // No job outlives the list: what is still queued is not done, what runs is waited for.
  ~TReadAhead();

  // Whether pFuture, a request for a folder's children, reads them from the source (a
  // fill), not from the tree.
  static bool IsFill(const TChildrenFuture& pFuture);
  // The rows that the prepared folders may hold ahead of the writer before no more are
  // asked for (0: the default), so that tests reach that bound with small trees.
  static void SetPreparedRowsLimit(int64_t pRows);

  // From here on the folders are prepared on pRowPool, whose threads get a lane each of
  // pLanes (see TPrepareJobs).
  void PrepareOn(Ref<IWorkerThreadPool> pRowPool, int pLanes);
  bool Prepares() const { return fPrepares; }

  // The rows of a list (in the walk's order) become the next folders.
  void Start(const QList<Ref<IMetaDataFormatter>>& pRows);
  // The children of pElement when they were asked for already (pChildren and pFilled; or,
  // where the pool prepared the folder, pReady with its rows in order and pChildren nil);
  // the folders before it are passed by and the read-ahead moves on. False when the
  // read-ahead does not hold pElement.
  bool Take(const Ref<IHierarchicalElement>& pElement, TChildrenFuture& pChildren, bool& pFilled, TPreparedRef& pReady);
  // The walk asks for pElement's children itself: the read-ahead starts again below it.
  // True when it is to move on (Advance) once that request was made.
  bool RestartBelow(const Ref<IHierarchicalElement>& pElement);
  // Asks for the children of the next folders of the walk until the window is full.
  void Advance();
  // Forgets the first pCount folders (all when negative): the walk passed them by. Their
  // filled files are let go again.
  void Drop(qsizetype pCount);
  // The files filled for pElement, which the writer is done with, are let go by the pool
  // thread of lane pLane in its next job (-1, or a thread without lane: the pool's next
  // job). Only while the read-ahead prepares.
  void Release(const Ref<IHierarchicalElement>& pElement, int pLane);
  // Hands a prepared folder the writer is done with back to the pool thread that made it
  // (one the writer made goes now).
  void GiveBack(TPreparedRef pFolder);
  // What is still queued is not wanted any more.
  void Cancel();
  // After the jobs ended: what they did not let go yet goes now.
  void FlushReleased();

  // Not for this list (a loaded scan, one thread, or no files in the level).
  bool Off = false;

private:
  struct TEntry
  {
    Ref<IHierarchicalElement> Folder;
    TChildrenFuture Children;
    bool Filled = false;
    TPreparedRef Prepared;
  };
  struct TFrame
  {
    QList<Ref<IMetaDataFormatter>> Folders;
    qsizetype Next = 0;
  };

  // The folders below pFolder (children level pLevel) become the next ones.
  void PushFolderFrame(const Ref<IHierarchicalElement>& pFolder, const TRecursionLevel& pLevel);
  // Queues the preparation of pFolders as one job on the row pool.
  void QueuePrepared(std::vector<TPreparedRef> pFolders);

  IReadAheadWalk& fWalk;
  const TRecursionLevel& fListLevel;
  const Ref<IDataModelUnloader> fUnloader;
  Ref<IWorkerThreadPool> fRowPool;
  bool fPrepares = false;
  // Asked for, in walk order, not yet taken by the writer.
  std::deque<TEntry> fIssued;
  // The folders still to ask for, as the walk's stack of sibling lists.
  std::vector<TFrame> fStack;
  const std::shared_ptr<TPrepareJobs> fJobs;
  // Folders the writer is done with whose filled files the next job lets go.
  std::vector<Ref<IHierarchicalElement>> fReleased;
};
