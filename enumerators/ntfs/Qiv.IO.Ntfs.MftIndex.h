// The index of a whole NTFS volume built from its master file table, and the root that
// fills it.
//
// - TFolderDictionary: one entry per folder, keyed by its record number.
// - TFileDictionary: one list per parent folder, keyed by the parent's record number: an
//   item for every name of every file in that folder (hard links in two folders are in
//   both lists), in the order the fill met them.
// - TSubFolderDictionary: per folder, its sub-folders' record numbers, built at the end of
//   a fill.
// Keys are record numbers without sequence numbers (48 bits); the root folder is record
// 5 and its own parent. Names compare exactly (the volume's names as a mount shows them).
//
// THierarchicalMftRoot fills the index from one TReadFileMftEnumerator, on a thread of its
// own (background filling) or in the calling thread, and keeps it for the MFT enumerators.
// Its state word uses the root states: new $201 (rsInitializing, rsModifiable); Scan sets
// rsScanning; the end of the fill clears it and sets rsScanFinished when the index is
// complete. A fill that fails (a volume that cannot be opened or read) never counts as
// complete: the root is terminated (rsTerminated, so that the enumerators fall back to
// the native one), keeps the error (GetFillError), and a fill in the calling thread raises
// it again.
//
// One writer (the fill) and any number of readers: every dictionary takes its slim
// reader/writer lock; lists are handed out as copies.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Generics.Dictionaries.h"
#include "core/containers/Qiv.Generics.HashSet.h"
#include "core/threading/Qiv.Threading.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.FileRecords.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

// The record number of the root folder of an NTFS volume.
constexpr int64_t cNtfsRootFolderRecord = 5;

// The observers of the items a dictionary gains, as their users subscribe to them.
class IMftItemDataObservable : public virtual IObservable<const TMftItemData*>
{
};

// The observers of the items a dictionary gains: each hears the item (valid for the call
// only) with tvoAdd, after the dictionary's lock is released, so it may read the
// dictionary. A dictionary without observers pays one relaxed load per item.
class TMftItemDataObservable : public TObservable<const TMftItemData*>, public virtual IMftItemDataObservable
{
public:
  void Subscribe(const Ref<IObserver<const TMftItemData*>>& pObserver) override
  {
    TObservable<const TMftItemData*>::Subscribe(pObserver);
    fObserved.store(true, std::memory_order_release);
  }
  void NotifyAdded(const TMftItemData& pItem)
  {
    if (fObserved.load(std::memory_order_relaxed))
      Notify(&pItem, tvoAdd);
  }

private:
  std::atomic<bool> fObserved{false};
};

// The files of the index by their parents' record numbers, as the index hands them out to
// the fill and its readers.
class IFileDictionary : public virtual IInterface
{
public:
  // Appends the item to the list of its parent (made when missing).
  virtual void AddFile(const TMftItemData& pItem) = 0;
  // Takes the last item of the parent's list named exactly pName; false when none.
  virtual bool RemoveFile(int64_t pParent, const QString& pName, TMftItemData& pItem) = 0;
  // Moves the item named pName to pNewParent under pNewName (pName when empty).
  virtual bool MoveFile(int64_t pParent, int64_t pNewParent, const QString& pName, const QString& pNewName) = 0;
  virtual bool RenameFile(int64_t pParent, const QString& pName, const QString& pNewName) = 0;
  // Replaces the first item of the parent's list named exactly as pObject (its name column)
  // with the object's values, under that item's record number; false when none is so named.
  virtual bool UpdateFromObject(IHierarchicalBase& pObject, int64_t pParent) = 0;
  // A copy of the parent's list; an empty entry is left for a parent without files.
  virtual QList<TMftItemData> GetFolderFiles(int64_t pParent) = 0;
  // Names added minus names removed.
  virtual uint64_t GetFileCount() const noexcept = 0;
  // Subscribes pObserver (when given), then answers a copy of every parent's list, in the
  // dictionary's order; a cancellation ends the copying early with what was copied.
  virtual QList<QList<TMftItemData>> GetFolderFileLists(const Ref<IObserver<const TMftItemData*>>& pObserver,
                                                        const Ref<ICancellationIndicator>& pCancellation) = 0;
};

class TFileDictionary : public TConcurrentDictionary<int64_t, QList<TMftItemData>>, public virtual IFileDictionary
{
public:
  explicit TFileDictionary(int pCapacity = 0);
  ~TFileDictionary() override;
  void AddFile(const TMftItemData& pItem) override;
  bool RemoveFile(int64_t pParent, const QString& pName, TMftItemData& pItem) override;
  bool MoveFile(int64_t pParent, int64_t pNewParent, const QString& pName, const QString& pNewName) override;
  bool RenameFile(int64_t pParent, const QString& pName, const QString& pNewName) override;
  QList<TMftItemData> GetFolderFiles(int64_t pParent) override;
  bool UpdateFromObject(IHierarchicalBase& pObject, int64_t pParent) override;
  QList<QList<TMftItemData>> GetFolderFileLists(const Ref<IObserver<const TMftItemData*>>& pObserver,
                                                const Ref<ICancellationIndicator>& pCancellation) override;
  uint64_t GetFileCount() const noexcept override { return fFileCount.load(std::memory_order_relaxed); }
  TMftItemDataObservable& Observers() noexcept { return *fItemDataObservers; }

  void Remove(const int64_t& pKey) override;
  void Clear() override;

private:
  QList<TMftItemData>& ListOf(int64_t pParent); // under the write lock
  void AppendFile(const TMftItemData& pItem);   // under the write lock
  const Ref<TMftItemDataObservable> fItemDataObservers;
  std::atomic<uint64_t> fFileCount{0};
  // The list the last name went to (the files of one folder mostly follow each other in
  // the table); under the write lock. The map's values stay where they are when it grows.
  int64_t fLastParent = -1;
  QList<TMftItemData>* fLastList = nullptr;
};

// The folders of the index by their record numbers, as the index hands them out: the
// dictionary's own operations, then the two the fill and its readers need.
class IFolderDictionary : public virtual ISimpleDictionary<int64_t, TMftHardlinkData>
{
public:
  // Stores the item's folder under its record number, so that a later name of the same
  // folder replaces an earlier one; then tells the observers the item with tvoAdd.
  virtual void AddFolder(const TMftItemData& pItem) = 0;
  // Subscribes pObserver (when given), then answers an enumerator over a copy of the
  // (record number, folder) pairs, which the dictionary may change under.
  virtual Ref<IEnumerator<TPair<int64_t, TMftHardlinkData>>>
  GetFolderEnumerator(const Ref<IObserver<const TMftItemData*>>& pObserver) = 0;
};

class TFolderDictionary : public TConcurrentDictionary<int64_t, TMftHardlinkData>, public virtual IFolderDictionary
{
public:
  TFolderDictionary();
  ~TFolderDictionary() override;
  void AddFolder(const TMftItemData& pItem) override;
  Ref<IEnumerator<TPair<int64_t, TMftHardlinkData>>>
  GetFolderEnumerator(const Ref<IObserver<const TMftItemData*>>& pObserver) override;
  TMftItemDataObservable& Observers() noexcept { return *fItemDataObservers; }

private:
  const Ref<TMftItemDataObservable> fItemDataObservers;
};

// Per folder of the index, the record numbers of its sub-folders, as the fill leaves them.
class ISubFolderDictionary : public virtual IInterface
{
public:
  // Appends pSubFolder to the parent's list (made when missing).
  virtual void AddSubFolder(int64_t pParent, int64_t pSubFolder) = 0;
  // A copy of the parent's list; an empty entry is left for a parent without sub-folders.
  virtual QList<int64_t> GetSubFolders(int64_t pParent) = 0;
};

class TSubFolderDictionary : public TConcurrentDictionary<int64_t, QList<int64_t>>, public virtual ISubFolderDictionary
{
public:
  explicit TSubFolderDictionary(int pCapacity = 0);
  void AddSubFolder(int64_t pParent, int64_t pSubFolder) override;
  QList<int64_t> GetSubFolders(int64_t pParent) override;
};

class THierarchicalMftRoot;
// The observers of an index root: each hears the root with tvoFinished when a fill has made
// the index complete (not after a cancelled or failed fill), on the filling thread.
using TMftRootObservable = TObservable<THierarchicalMftRoot*>;

class THierarchicalMftRoot : public TInterfacedObject, public virtual ICancellationToken
{
public:
  // pPath: the volume's mount point (or a folder a test named an image for); it gets a
  // trailing "/". pOnWorkDone, when given, runs after each Refresh.
  THierarchicalMftRoot(const QString& pPath, bool pFillAsync,
                       std::function<void(THierarchicalMftRoot*)> pOnWorkDone = {});
  ~THierarchicalMftRoot() override;

  // Fills the index anew: stops a running fill, forgets state and estimates, scans.
  void Refresh();
  // The index belongs to its volume: a rename only changes the path (with its "/").
  bool CanRename() const noexcept { return true; }
  void Rename(const QString& pNewPath);
  // The root's own columns: the protocol prefix ("file:"), the path delimiter ("/") and the
  // volume's name; empty for any other column.
  QString GetFormattedString(const TShellColumnId& pColumn) const;
  TMftRootObservable& RootObservers() noexcept { return *fRootObservers; }

  // Starts the fill; a second call while one runs returns at once. Without background
  // filling the fill runs here and its error is raised again.
  void Scan();
  TRootStates GetState() const noexcept { return fState.load(std::memory_order_acquire); }
  // Stops the fill at its next record and sets rsTerminated; waits for its thread.
  void Terminate();
  void Cancel() override { Terminate(); }
  bool IsCancellationRequested() override;
  // Waits until a background fill has ended (tests, and the synchronous users); any number
  // of threads may wait at once, and each returns only after the end.
  void WaitForFill();
  // Waits at most pTimeout for a background fill to end; true when none runs (any more).
  // Leaves joining its thread to WaitForFill.
  bool WaitForFill(std::chrono::milliseconds pTimeout);
  // The folder levels an MFT enumerator listed from this index since its fill began: a
  // level listed here is listed from here again when its files are read once more.
  void MarkListed(int64_t pFolderRecordNumber);
  bool WasListed(int64_t pFolderRecordNumber) const;

  QString GetPath() const;
  // Normalises the item's attributes and adds it to the folder or the file dictionary.
  void AddItem(const TMftItemData& pItem);
  Ref<IFolderDictionary> GetFolders() const;
  Ref<IFileDictionary> GetFiles() const;
  Ref<ISubFolderDictionary> GetSubFolderDictionary() const;
  // The file list of a folder (a copy).
  QList<TMftItemData> GetFolderFiles(int64_t pFolderRecordNumber);
  // The folder entries of a folder's sub-folders, in the order the fill listed them.
  QList<TMftHardlinkData> GetSubFolders(int64_t pFolderRecordNumber);
  // The full path of an item: the root path, the names of its folders and pName. The walk
  // up the parents is bounded; a parent cycle gives the path that begins with
  // ParentCycleMarker(); a record neither in the index nor on the volume gives
  // "calculating...".
  QString GetItemPath(int64_t pRecordNumber, const QString& pName);
  static QString ParentCycleMarker();

  // -1 without estimates, else the items found against the estimate in per cent.
  int GetProgress() const;
  // The files and folders expected: what the last complete fill of this path found (kept by
  // the settings), else taken from the volume's last record in use at the start of a fill;
  // 0 while neither is known.
  int64_t GetEstimatedFileCount() const;
  int64_t GetEstimatedFolderCount() const;
  int64_t GetTotalObjectsFound() const noexcept { return fTotalObjectsFound.load(); }
  // The error that ended the last fill; empty when it did not fail.
  QString GetFillError() const;
  // The damaged records the last fill skipped.
  uint64_t GetDamagedRecordCount() const noexcept { return fDamagedRecords.load(); }
  // The folder records of the parent cycles the last fill met (folders that were each
  // other's parents, which no walk from the root reaches), ascending. The fill breaks each
  // cycle: its lowest record is listed below the root; the folder dictionary keeps the
  // parents the table names.
  QList<int64_t> GetParentCycleRecords() const;
  // What the last fill found damaged, for the one level that reports it (the first level
  // listed from the index that ends): a text with the number of damaged records skipped
  // and the records of the parent cycles broken, once per fill; empty for every other
  // caller and for a sound table. Any thread.
  QString TakeFillDamageReport();
  // The number of the last record in use of the volume; -1 when it cannot be read.
  int64_t GetLastRecordNumberInUse();

private:
  // A new root's state, without estimates.
  void ResetState();
  // Breaks the parent cycles of pParents (folder record to parent record) and answers
  // their records.
  static QList<int64_t> BreakParentCycles(std::unordered_map<int64_t, int64_t>& pParents);
  void PrepareScan();
  void Fill();
  void FinishScan();
  void Include(TRootStates pStates) noexcept { fState.fetch_or(pStates, std::memory_order_acq_rel); }
  TRootStates Exclude(TRootStates pStates) noexcept { return fState.fetch_and(~pStates, std::memory_order_acq_rel); }

  QString fPath; // under fLock once the root is shared
  const bool fFillAsync;
  const std::function<void(THierarchicalMftRoot*)> fOnWorkDone;
  const Ref<TMftRootObservable> fRootObservers;
  std::atomic<TRootStates> fState{rsNewRoot};
  std::atomic<bool> fCancelled{false};
  std::atomic<int64_t> fTotalObjectsFound{0};
  std::atomic<uint64_t> fDamagedRecords{0};
  std::atomic<bool> fDamageReported{false};
  // No estimate taken yet.
  static constexpr int64_t cNoEstimate = INT64_MIN;
  void LoadEstimates() const;
  mutable std::atomic<int64_t> fEstimatedFileCount{cNoEstimate};
  mutable std::atomic<int64_t> fEstimatedFolderCount{cNoEstimate};
  mutable std::mutex fLock; // guards the dictionaries' references, the error and the thread
  Ref<IFolderDictionary> fFolders;
  Ref<IFileDictionary> fFiles;
  Ref<ISubFolderDictionary> fSubFolderMftRecordNumbers;
  QString fFillError;
  bool fFillFailed = false;
  QList<int64_t> fParentCycleRecords;
  std::thread fFillThread;
  bool fFillRunning = false; // a background fill's thread has not ended its work
  std::condition_variable fFillEnded;
  std::unordered_set<int64_t> fListedFolders;
};
