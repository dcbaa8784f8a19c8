// The largest files of one scan root, largest first, while the scan runs and afterwards.
// Scan workers offer every file they meet; the list admits a file only when it is larger
// than the smallest member of a full list, keeps itself sorted by a binary search on
// insertion and drops its smallest member when it overflows. Observers (the largest-files
// view) hear tvoAdd, tvoRemove and tvoChanged through the list's observable.
//
// Rankings: the list ranks by the measure it was made with (what the scan files and the
// exports write); a companion list that it makes ranks the same offers by the other
// measure (size instead of allocated space, or the reverse), for a view that shows the
// other one (IRankedTopSizeList). Every offer, removal, clear and refresh reaches both,
// and a tvoFinished told to the list's observable is told to the companion's too.
//
// Threads: any thread may call any operation. The admission test reads the threshold
// (an atomic) without the lock, so a file below it costs one atomic load; everything else
// runs under the list's exclusive lock, and observers are told after it is released.
//
// Paths: on a root whose delimiter is "/" (local file systems) two members are the same
// file only when their full paths are equal exactly; on a "\" root letter case and one
// trailing delimiter are ignored.
#pragma once

#include "core/containers/Qiv.Generics.Lists.h"
#include "core/threading/Qiv.ThreadUtils.UpdateAggregator.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>

class TTopSizeFileList : public TObservableConcurrentList<Ref<IHierarchicalObject>>,
                         public virtual ITopSizeList,
                         public virtual IRankedTopSizeList,
                         public virtual IRefreshable
{
  using TBase = TObservableConcurrentList<Ref<IHierarchicalObject>>;

public:
  // pRoot is not counted: the root owns the list. pMax is the capacity; pUseSizeOnStorage
  // measures files by allocated space instead of size. pWithCompanion: the list keeps the
  // companion that ranks by the other measure.
  TTopSizeFileList(const Ref<IHierarchicalRoot>& pRoot, int pMax, bool pUseSizeOnStorage, bool pWithCompanion = true);

  // Empties the list (observers hear each removal), stops the refresh and cuts the link to
  // the root: later offers are ignored. Tolerates a second call.
  void Dispose() override;
  // Empties the list (observers hear each removal) and resets the threshold to 1.
  void Clear() override;
  // Offers every item, in order, with the duplicate check.
  void AddRange(const Ref<IEnumerable<Ref<IHierarchicalObject>>>& pItems) override;

  // ITopSizeList
  void RemovePath(const QString& pPath) override;
  // With pCheckExisting a known file takes the candidate's values even when it shrank
  // below the threshold; the list is sorted again when it has to be.
  void AddItem(const Ref<IHierarchicalBase>& pItem, bool pCheckExisting) override;
  // The companion takes pMax and the other measure.
  void Reinitialize(int pMax, bool pUseSizeOnStorage) override;

  // IRankedTopSizeList: this list for its own measure, else the companion (this list too
  // when it keeps none).
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> RankedBy(bool pUseSizeOnStorage) override;

  // IRefreshable: asks for a refresh, which drops the members whose files are gone (through
  // the root's IRootOperations). Requests within 500 ms are merged into one run on a
  // worker; pRecursive means nothing here.
  void Refresh(bool pRecursive) override;

  // The admission threshold: 1 while the list is not full, else the smallest member's
  // measure + 1 (a list without capacity admits nothing).
  int64_t GetMinSizeNeeded() const noexcept { return fMinSizeNeeded.load(std::memory_order_relaxed); }

  // Whether pPath is pBase itself or lies below it, by the rules of a root with the
  // delimiter pDelimiter ("\": letter case ignored; otherwise exact). A trailing delimiter
  // of either is ignored.
  static bool IsAtOrBelow(const QString& pPath, const QString& pBase, QChar pDelimiter);
  // Whether two full paths name the same item on a root with the delimiter pDelimiter.
  static bool SamePath(const QString& pPath1, const QString& pPath2, QChar pDelimiter);

private:
  // What the aggregator's runs reach the list through: the list cuts the link on Dispose
  // and waits for a run under way, so a run never touches a list that is gone. (An
  // observer must therefore not drop the list's last reference from a notification of a
  // refresh run.)
  class TRefreshLink : public TInterfacedObject
  {
  public:
    std::mutex Lock;
    TTopSizeFileList* List = nullptr;
  };

  int64_t MeasureOf(IHierarchicalBase& pItem) const
  {
    return fUseSizeOnStorage.load(std::memory_order_relaxed) ? pItem.GetAllocated() : pItem.GetSize();
  }
  // The part of AddItem for a candidate at or above the threshold (or a known file that
  // shrank below it); kept out of line so that the rejection of small files stays short.
  [[gnu::noinline]] void Offer(const Ref<IHierarchicalBase>& pItem, int64_t pMeasure, bool pBelowThreshold,
                               bool pCheckExisting);
  // The run of the aggregator: removes the members whose files are gone.
  void DoRefresh();
  // The index of the member with pPath, searching from the end; -1 when none. Under the lock.
  int FindPath(const QString& pPath) const;
  // The insertion index of a candidate with measure pMeasure. Under the lock.
  int FindInsertPosition(int64_t pMeasure) const;
  // Sets the threshold from the list. Under the exclusive lock.
  void UpdateMinSizeNeeded();
  // Candidates from the system folders of Windows-style roots. Under the lock.
  static bool IsSystemItem(IHierarchicalBase& pItem);

  // Tells the companion's observers the tvoFinished that the list's observable hears; it
  // holds the companion's observable, not the companion.
  class TFinishedRelay;

  int fMax;                               // under fLock
  std::atomic<int64_t> fMinSizeNeeded{1}; // written under fLock, read without it
  QChar fDelimiter;                       // the root's delimiter; never changes
  bool fExcludeSystemFolders;             // the delimiter is "\"; never changes
  IHierarchicalRoot* fRoot;               // not counted; under fLock; nil after Dispose
  std::atomic<bool> fUseSizeOnStorage;
  const Ref<TRefreshLink> fRefreshLink;
  Ref<TUpdateAggregator> fRefreshAggregator;
  Ref<TTopSizeFileList> fCompanion; // nil when kept none; never replaced
  Ref<IObserver<Ref<IHierarchicalObject>>> fFinishedRelay;
};
