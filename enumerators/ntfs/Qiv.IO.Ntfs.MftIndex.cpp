/*
 * Reads the master file table of an NTFS volume into memory and answers questions about folders,
 * files and paths from there. A scan runs through Scan, PrepareScan, Fill and FinishScan, on the
 * caller's thread or on one of its own. Fill passes the names in each record through AddItem into
 * the folder or the file dictionary, and links sub-folders to parents once the table has been
 * read. Folder record numbers tie the three dictionaries together, as key of a folder, of its
 * files and of its sub-folders. fLock guards the path, the dictionary references and the fill
 * thread, while state bits and counters are atomic.
 */
#include "enumerators/ntfs/Qiv.IO.Ntfs.MftIndex.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/logging/Qiv.Debug.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "enumerators/Qiv.IO.Drive.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.MftReader.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "platform/Platform.Errors.h"

#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

constexpr TAttributes cReparseAndRecall = cMftReparsePoint | cMftRecallOnDataAccess;
// No path has more folders than this (PATH_MAX holds at most 2,048 of them): a longer walk
// up the parents is a cycle the visited set has not caught yet.
constexpr int cMaxPathDepth = 4096;

void DebugOutput(const QString& pText)
{
  if (TDebug::Active())
    TDebug::Log(pText);
}

} // namespace

// --- TFileDictionary --------------------------------------------------------------------

TFileDictionary::TFileDictionary(int pCapacity)
    : TConcurrentDictionary<int64_t, QList<TMftItemData>>(pCapacity)
    , fItemDataObservers(Make<TMftItemDataObservable>())
{
}

TFileDictionary::~TFileDictionary()
{
  fItemDataObservers->Dispose();
}

// Callers must hold the write lock, even to read: an unknown parent gets an empty list here, and
// the one-entry cache changes. The cache saves the lookup when consecutive files share a parent.
// Its pointer is good only while that entry stays in the map, which is why Remove and Clear reset
// it.
QList<TMftItemData>& TFileDictionary::ListOf(int64_t pParent)
{
  if (fLastList && fLastParent == pParent)
    return *fLastList;
  const QList<TMftItemData>* lFound = fDictionary.Find(pParent);
  if (!lFound) {
    fDictionary.TryAdd(pParent, {});
    lFound = fDictionary.Find(pParent);
  }
  fLastParent = pParent;
  fLastList = const_cast<QList<TMftItemData>*>(lFound); // the map's own value; Find is const only
  return *fLastList;
}

void TFileDictionary::Remove(const int64_t& pKey)
{
  {
    TWriteLockGuard lGuard(fLock);
    fLastList = nullptr;
  }
  TConcurrentDictionary<int64_t, QList<TMftItemData>>::Remove(pKey);
}

void TFileDictionary::Clear()
{
  {
    TWriteLockGuard lGuard(fLock);
    fLastList = nullptr;
  }
  TConcurrentDictionary<int64_t, QList<TMftItemData>>::Clear();
}

void TFileDictionary::AppendFile(const TMftItemData& pItem)
{
  ListOf(pItem.MftHardlinkData.MftUniqueHardlinkData.ParentFRN).append(pItem);
  fFileCount.fetch_add(1, std::memory_order_relaxed);
}

// Observers are told after the write lock is released, so an observer that calls back into the
// dictionary does not meet a lock held by its own thread.
void TFileDictionary::AddFile(const TMftItemData& pItem)
{
  {
    TWriteLockGuard lGuard(fLock);
    AppendFile(pItem);
  }
  fItemDataObservers->NotifyAdded(pItem);
}

// Searches from the end, so of several entries with the same name the one added last goes. The
// removed item is handed back in pItem, which stays untouched when the result is false. An emptied
// list remains under its parent, and observers hear nothing of the removal.
bool TFileDictionary::RemoveFile(int64_t pParent, const QString& pName, TMftItemData& pItem)
{
  TWriteLockGuard lGuard(fLock);
  const QList<TMftItemData>* lFound = fDictionary.Find(pParent);
  if (!lFound)
    return false;
  QList<TMftItemData>& lList = const_cast<QList<TMftItemData>&>(*lFound);
  for (qsizetype i = lList.size(); i-- > 0;)
    if (lList[i].MftHardlinkData.MftUniqueHardlinkData.Name == pName) {
      pItem = lList.takeAt(i);
      fFileCount.fetch_sub(1, std::memory_order_relaxed);
      return true;
    }
  return false;
}

// Takes the item out and appends it under the new parent within one write lock, so no reader sees
// it missing or twice. An empty pNewName keeps the old name. Observers get the moved item as an
// added one, without a notice that the old entry is gone.
bool TFileDictionary::MoveFile(int64_t pParent, int64_t pNewParent, const QString& pName, const QString& pNewName)
{
  TMftItemData lItem;
  {
    TWriteLockGuard lGuard(fLock);
    const QList<TMftItemData>* lFound = fDictionary.Find(pParent);
    if (!lFound)
      return false;
    QList<TMftItemData>& lList = const_cast<QList<TMftItemData>&>(*lFound);
    qsizetype lIndex = lList.size();
    // The decrement happens even in the test that fails, so a search without a match ends at -1.
    // With two items, lIndex goes 2, 1, 0, -1; a match on the last item stops it at 1. The index
    // type must stay signed.
    while (lIndex-- > 0 && lList[lIndex].MftHardlinkData.MftUniqueHardlinkData.Name != pName) {
    }
    if (lIndex < 0)
      return false;
    lItem = lList.takeAt(lIndex);
    // AppendFile counts the item again, so this keeps the total unchanged by a move.
    fFileCount.fetch_sub(1, std::memory_order_relaxed);
    lItem.MftHardlinkData.MftUniqueHardlinkData.ParentFRN = pNewParent;
    lItem.MftHardlinkData.MftUniqueHardlinkData.Name = pNewName.isEmpty() ? pName : pNewName;
    AppendFile(lItem);
  }
  fItemDataObservers->NotifyAdded(lItem);
  return true;
}

// As a move within the same parent, a rename also puts the item at the end of its folder's list.
bool TFileDictionary::RenameFile(int64_t pParent, const QString& pName, const QString& pNewName)
{
  return MoveFile(pParent, pParent, pName, pNewName);
}

QList<TMftItemData> TFileDictionary::GetFolderFiles(int64_t pParent)
{
  // A write lock although this only returns a copy, because ListOf may insert an empty list and
  // moves the cache.
  TWriteLockGuard lGuard(fLock);
  return ListOf(pParent);
}

// Updates the first item whose name equals the object's name; false means that the parent or the
// name is unknown, and nothing is added then. The record number is taken from the stored item and
// passed on with the new data.
bool TFileDictionary::UpdateFromObject(IHierarchicalBase& pObject, int64_t pParent)
{
  const QString lName = pObject.GetFormattedString(TViewTypeHelper::ToMetaData(vt_Name));
  TWriteLockGuard lGuard(fLock);
  const QList<TMftItemData>* lFound = fDictionary.Find(pParent);
  if (!lFound)
    return false;
  QList<TMftItemData>& lList = const_cast<QList<TMftItemData>&>(*lFound);
  for (TMftItemData& lItem : lList)
    if (lItem.MftHardlinkData.MftUniqueHardlinkData.Name == lName) {
      const int64_t lRecord = lItem.MftHardlinkData.MftCommonHardlinkData.MftRecordNumber;
      lItem.AssignFromObject(pObject, lRecord, pParent);
      return true;
    }
  return false;
}

// Returns a copy of the lists and subscribes the observer under the same read lock, so no file
// falls between the two: one stored earlier is in the copy, one stored later is notified. A file
// stored just before the lock but notified after it can arrive both ways, so observers must cope
// with duplicates. After a cancellation the result is incomplete and the observer remains
// subscribed.
QList<QList<TMftItemData>> TFileDictionary::GetFolderFileLists(const Ref<IObserver<const TMftItemData*>>& pObserver,
                                                               const Ref<ICancellationIndicator>& pCancellation)
{
  QList<QList<TMftItemData>> lLists;
  TReadLockGuard lGuard(fLock);
  if (pObserver)
    fItemDataObservers->Subscribe(pObserver);
  lLists.reserve(fDictionary.Count());
  for (auto lEntry = fDictionary.begin(); lEntry != fDictionary.end(); ++lEntry) {
    if (pCancellation && pCancellation->IsCancellationRequested())
      break;
    lLists.append(lEntry->second);
  }
  return lLists;
}

// --- TFolderDictionary ------------------------------------------------------------------

TFolderDictionary::TFolderDictionary()
    : fItemDataObservers(Make<TMftItemDataObservable>())
{
}

TFolderDictionary::~TFolderDictionary()
{
  fItemDataObservers->Dispose();
}

// Stores just the hardlink data under the record number, without the file size data; observers
// receive the full item.
void TFolderDictionary::AddFolder(const TMftItemData& pItem)
{
  AddOrSetValue(pItem.MftHardlinkData.MftCommonHardlinkData.MftRecordNumber, pItem.MftHardlinkData);
  fItemDataObservers->NotifyAdded(pItem);
}

Ref<IEnumerator<TPair<int64_t, TMftHardlinkData>>>
TFolderDictionary::GetFolderEnumerator(const Ref<IObserver<const TMftItemData*>>& pObserver)
{
  // Copying the pairs and subscribing under one lock leaves no gap between the enumerated folders
  // and the notified ones. The enumerator owns its copy, so the lock need not be held while the
  // caller walks it.
  TReadLockGuard lGuard(fLock);
  if (pObserver)
    fItemDataObservers->Subscribe(pObserver);
  QList<TPair<int64_t, TMftHardlinkData>> lPairs;
  lPairs.reserve(fDictionary.Count());
  for (auto lEntry = fDictionary.begin(); lEntry != fDictionary.end(); ++lEntry)
    lPairs.append({lEntry->first, lEntry->second});
  return Make<TDeletionSafeEnumerator<TPair<int64_t, TMftHardlinkData>>>(std::move(lPairs));
}

// --- TSubFolderDictionary ---------------------------------------------------------------

TSubFolderDictionary::TSubFolderDictionary(int pCapacity)
    : TConcurrentDictionary<int64_t, QList<int64_t>>(pCapacity)
{
}

// Does not look for duplicates: adding the same sub-folder twice lists it twice, so Fill adds each
// folder once.
void TSubFolderDictionary::AddSubFolder(int64_t pParent, int64_t pSubFolder)
{
  TWriteLockGuard lGuard(fLock);
  if (const QList<int64_t>* lFound = fDictionary.Find(pParent))
    const_cast<QList<int64_t>&>(*lFound).append(pSubFolder);
  else
    fDictionary.TryAdd(pParent, {pSubFolder});
}

QList<int64_t> TSubFolderDictionary::GetSubFolders(int64_t pParent)
{
  // An unknown parent is entered with an empty list, hence the write lock in a getter.
  TWriteLockGuard lGuard(fLock);
  if (const QList<int64_t>* lFound = fDictionary.Find(pParent))
    return *lFound;
  fDictionary.TryAdd(pParent, {});
  return {};
}

// --- THierarchicalMftRoot ---------------------------------------------------------------

THierarchicalMftRoot::THierarchicalMftRoot(const QString& pPath, bool pFillAsync,
                                           std::function<void(THierarchicalMftRoot*)> pOnWorkDone)
    : fPath(pPath.endsWith(u'/') ? pPath : pPath + u'/')
    , fFillAsync(pFillAsync)
    , fOnWorkDone(std::move(pOnWorkDone))
    , fRootObservers(Make<TMftRootObservable>())
    , fFolders(Make<TFolderDictionary>())
    , fFiles(Make<TFileDictionary>())
    , fSubFolderMftRecordNumbers(Make<TSubFolderDictionary>())
{
}

THierarchicalMftRoot::~THierarchicalMftRoot()
{
  // The fill thread works on this object through a plain pointer, so it must have ended before the
  // members are destroyed.
  Terminate();
  fRootObservers->Dispose();
  TMftVolumeInformationCache::RemoveMftVolumeInformation(GetPath());
}

QString THierarchicalMftRoot::GetPath() const
{
  std::lock_guard lGuard(fLock);
  return fPath;
}

// Overwrites all state bits at once, including rsTerminated, which Scan leaves set. Dropping the
// estimates makes the next LoadEstimates ask for stored counts again.
void THierarchicalMftRoot::ResetState()
{
  fState.store(rsNewRoot, std::memory_order_release);
  fEstimatedFileCount = cNoEstimate;
  fEstimatedFolderCount = cNoEstimate;
}

// The order matters: the running fill must end before its state is reset, otherwise its FinishScan
// would write bits and estimates into the new state.
void THierarchicalMftRoot::Refresh()
{
  Terminate();
  ResetState();
  Scan();
  if (fOnWorkDone)
    fOnWorkDone(this);
}

void THierarchicalMftRoot::Rename(const QString& pNewPath)
{
  std::lock_guard lGuard(fLock);
  // The trailing slash is an invariant of fPath: GetItemPath puts the folder names straight after
  // it.
  fPath = pNewPath.endsWith(u'/') ? pNewPath : pNewPath + u'/';
}

QString THierarchicalMftRoot::GetFormattedString(const TShellColumnId& pColumn) const
{
  if (pColumn == TViewTypeHelper::ToMetaData(vt_ProtocolPrefix))
    return QStringLiteral("file:");
  if (pColumn == TViewTypeHelper::ToMetaData(vt_PathDelimiter))
    return QStringLiteral("/");
  if (pColumn == RootVolumeNameColumn)
    return TVolumeInformationCache::GetDriveInformation(GetPath())->VolumeName();
  return QString();
}

QString THierarchicalMftRoot::ParentCycleMarker()
{
  return ResStr("<parent cycle>");
}

bool THierarchicalMftRoot::IsCancellationRequested()
{
  return fCancelled.load(std::memory_order_acquire);
}

// The flag is set before the wait, because Fill checks it after every record and would otherwise
// run to the end of the table. Returns once the fill has ended, except when called on the fill
// thread itself.
void THierarchicalMftRoot::Terminate()
{
  fCancelled.store(true, std::memory_order_release);
  Include(rsTerminated);
  WaitForFill();
}

void THierarchicalMftRoot::WaitForFill()
{
  std::unique_lock lGuard(fLock);
  if (fFillThread.joinable() && fFillThread.get_id() == std::this_thread::get_id())
    return; // the fill itself (an observer of its end)
  // Every waiter waits for the end of the fill; the first one to see it joins the thread.
  fFillEnded.wait(lGuard, [this] { return !fFillRunning; });
  if (!fFillThread.joinable())
    return;
  // Moved out under the lock, so exactly one waiter joins; the others find fFillThread no longer
  // joinable and return. The join itself then runs without holding fLock.
  std::thread lThread = std::move(fFillThread);
  lGuard.unlock();
  lThread.join();
}

// True means that no fill is running, also when none was ever started. The thread is not joined
// here; that is left to the WaitForFill without a timeout.
bool THierarchicalMftRoot::WaitForFill(std::chrono::milliseconds pTimeout)
{
  std::unique_lock lGuard(fLock);
  if (fFillThread.joinable() && fFillThread.get_id() == std::this_thread::get_id())
    return false; // the fill itself
  return fFillEnded.wait_for(lGuard, pTimeout, [this] { return !fFillRunning; });
}

// Marks last for one scan, as PrepareScan empties the set.
void THierarchicalMftRoot::MarkListed(int64_t pFolderRecordNumber)
{
  std::lock_guard lGuard(fLock);
  fListedFolders.insert(pFolderRecordNumber);
}

bool THierarchicalMftRoot::WasListed(int64_t pFolderRecordNumber) const
{
  std::lock_guard lGuard(fLock);
  return fListedFolders.contains(pFolderRecordNumber);
}

// The reference is copied under the lock because PrepareScan replaces the dictionary. A caller
// keeps the one it got, so it should fetch the reference once per operation rather than mix two
// scans.
Ref<IFolderDictionary> THierarchicalMftRoot::GetFolders() const
{
  std::lock_guard lGuard(fLock);
  return fFolders;
}

Ref<IFileDictionary> THierarchicalMftRoot::GetFiles() const
{
  std::lock_guard lGuard(fLock);
  return fFiles;
}

Ref<ISubFolderDictionary> THierarchicalMftRoot::GetSubFolderDictionary() const
{
  std::lock_guard lGuard(fLock);
  return fSubFolderMftRecordNumbers;
}

QString THierarchicalMftRoot::GetFillError() const
{
  std::lock_guard lGuard(fLock);
  return fFillError;
}

int64_t THierarchicalMftRoot::GetLastRecordNumberInUse()
{
  return TMftVolumeInformationCache::GetMftVolumeInformation(GetPath())->GetLastMftRecordNumberInUse();
}

// Fills in estimates on first use. Negative stored counts become 0, which PrepareScan takes as a
// sign that nothing is known.
void THierarchicalMftRoot::LoadEstimates() const
{
  if (fEstimatedFileCount.load() != cNoEstimate && fEstimatedFolderCount.load() != cNoEstimate)
    return;
  TItemCount lCount;
  Ref<IItemCountEstimates> lEstimates;
  if (!TQivGlobalContainer::TryResolve(lEstimates) || !lEstimates || !lEstimates->TryGetItemCount(GetPath(), lCount))
    lCount = TItemCount::CreateNew();
  int64_t lNone = cNoEstimate;
  // Only the "no estimate" value is replaced, so counts written meanwhile by another thread
  // survive. A failed exchange stores the current value in lNone, which is why it is set again
  // before the second one.
  fEstimatedFileCount.compare_exchange_strong(lNone, std::max<int64_t>(lCount.Files, 0));
  lNone = cNoEstimate;
  fEstimatedFolderCount.compare_exchange_strong(lNone, std::max<int64_t>(lCount.Folders, 0));
}

int64_t THierarchicalMftRoot::GetEstimatedFileCount() const
{
  LoadEstimates();
  return fEstimatedFileCount.load();
}

int64_t THierarchicalMftRoot::GetEstimatedFolderCount() const
{
  LoadEstimates();
  return fEstimatedFolderCount.load();
}

// Percentage of the estimated objects found so far, or -1 without an estimate. It is not capped:
// 150 objects found against an estimate of 100 give 150. For rounding, 1 of 8 is 12.5 and gives
// 12, while 3 of 8 is 37.5 and gives 38.
int THierarchicalMftRoot::GetProgress() const
{
  const int64_t lEstimate = GetEstimatedFileCount() + GetEstimatedFolderCount();
  if (lEstimate < 1)
    return -1;
  // Halves to the even number (the default rounding mode).
  return int(std::nearbyint(double(fTotalObjectsFound.load()) / double(lEstimate) * 100.0));
}

void THierarchicalMftRoot::PrepareScan()
{
  fTotalObjectsFound = 0;
  fDamagedRecords = 0;
  fDamageReported = false;
  // These calls reach GetPath, which takes fLock itself, so they come before the lock below. One
  // missing count is enough to replace both.
  if (GetEstimatedFileCount() == 0 || GetEstimatedFolderCount() == 0) {
    // Nothing stored for this path: the volume's records in use, nine in ten of them files.
    const int64_t lLast = GetLastRecordNumberInUse();
    // The folders get the remainder, so both parts add up to lLast in spite of integer division:
    // 1,005 gives 904 files and 101 folders. An unknown last record (negative) gives zeros, and
    // GetProgress then reports -1.
    const int64_t lFiles = lLast < 0 ? 0 : lLast * 9 / 10;
    fEstimatedFileCount = lFiles;
    fEstimatedFolderCount = lLast < 0 ? 0 : lLast - lFiles;
  }
  std::lock_guard lGuard(fLock);
  fFolders = Make<TFolderDictionary>();
  // The file dictionary has one key per parent folder, so it is sized by folders with a third to
  // spare: 300 folders give 400. The cap of 16,777,216 also keeps the value within int.
  fFiles = Make<TFileDictionary>(int(std::min<int64_t>(fEstimatedFolderCount.load() * 4 / 3, 1 << 24)));
  fSubFolderMftRecordNumbers = Make<TSubFolderDictionary>();
  fFillError.clear();
  fFillFailed = false;
  fParentCycleRecords.clear();
  fCancelled = false;
  fListedFolders.clear();
}

void THierarchicalMftRoot::Scan()
{
  // Setting the bit and testing its old value is one atomic step, so of several simultaneous
  // callers one scans and the others return at once, without waiting for the result.
  if ((fState.fetch_or(rsScanning, std::memory_order_acq_rel) & rsScanning) != 0)
    return;
  WaitForFill(); // the thread of an earlier fill has ended: its state is cleared
  Exclude(rsInitializing | rsScanFinished);
  PrepareScan();
  DebugOutput(QStringLiteral("<MFT INDEX start: ") + GetPath() + u'>');
  if (fFillAsync) {
    std::lock_guard lGuard(fLock);
    // Set before the thread starts and under the lock, so that a waiter never sees a started fill
    // as not running. The lock also keeps WaitForFill from reading fFillThread while it is being
    // assigned.
    fFillRunning = true;
    fFillThread = std::thread([this] {
      Fill();
      FinishScan();
      {
        // Changing the flag under the lock keeps a waiter from testing it and then going to sleep
        // just after the notification.
        std::lock_guard lEnded(fLock);
        fFillRunning = false;
      }
      fFillEnded.notify_all();
    });
    return;
  }
  Fill();
  FinishScan();
  // A synchronous caller gets a failed fill as an exception. On the fill thread an exception could
  // not be passed on, so there the error stays readable through GetFillError.
  const QString lError = GetFillError();
  if (!lError.isEmpty())
    throw ENtfsVolumeError(lError, ERROR_FILE_CORRUPT);
}

// Normalises the attributes before storing. The reparse and recall bits are dropped when both are
// set. If the reparse bit is still there and the item has a size above 0, it goes together with
// the sparse bit; with size 0 it stays. So a reparse item of 4,096 bytes is stored as an ordinary
// one. The item is copied only when its attributes change.
void THierarchicalMftRoot::AddItem(const TMftItemData& pItem)
{
  const TAttributes lAttributes = pItem.MftHardlinkData.MftCommonHardlinkData.Attributes;
  TAttributes lNormalised = lAttributes;
  if ((lNormalised & cReparseAndRecall) == cReparseAndRecall)
    lNormalised &= ~cReparseAndRecall;
  if (pItem.MftFileSizeData.Size > 0 && (lNormalised & cMftReparsePoint) != 0)
    lNormalised &= ~(cMftReparsePoint | cMftSparse);
  const TMftItemData* lItem = &pItem;
  TMftItemData lCopy;
  if (lNormalised != lAttributes) {
    lCopy = pItem;
    lCopy.MftHardlinkData.MftCommonHardlinkData.Attributes = lNormalised;
    lItem = &lCopy;
  }
  if ((lNormalised & cMftDirectory) != 0)
    fFolders->AddFolder(*lItem);
  else
    fFiles->AddFile(*lItem);
  fTotalObjectsFound.fetch_add(1, std::memory_order_relaxed);
}

// Changes pParents in place. For 30 below 50, 50 below 60 and 60 below 50, a walk from 30 collects
// 30, 50, 60 and meets 50 again: the cycle is 50 and 60, record 50 moves below the root, and 30
// keeps its parent. A folder that is its own parent is a cycle of one. The result does not depend
// on the map's order, since the lowest record is chosen.
QList<int64_t> THierarchicalMftRoot::BreakParentCycles(std::unordered_map<int64_t, int64_t>& pParents)
{
  // Each folder's parents are followed until the root, a record that is no folder, or a
  // record already settled; a record met again on the same walk closes a cycle, which no
  // walk from the root reaches. Its lowest record is hung below the root.
  enum TWalkState : uint8_t { wsNew, wsOnWalk, wsSettled };
  std::unordered_map<int64_t, TWalkState> lStates;
  QList<int64_t> lCycleRecords;
  std::vector<int64_t> lWalk;
  for (const auto& [lStart, lStartParent] : pParents) {
    lWalk.clear();
    int64_t lCurrent = lStart;
    // The test for the root comes first, as NTFS names the root folder as its own parent and that
    // must not count as a cycle. A record without an entry in lStates is created as wsNew, the
    // zero value. Since settled records stop a walk, each record is walked once.
    while (lCurrent != cNtfsRootFolderRecord && pParents.contains(lCurrent) && lStates[lCurrent] == wsNew) {
      lStates[lCurrent] = wsOnWalk;
      lWalk.push_back(lCurrent);
      lCurrent = pParents.at(lCurrent);
    }
    const auto lState = lStates.find(lCurrent);
    if (lState != lStates.end() && lState->second == wsOnWalk) {
      const auto lCycle = std::find(lWalk.begin(), lWalk.end(), lCurrent);
      // The key already exists, so this assignment inserts nothing and leaves the running loop
      // over pParents valid.
      pParents[*std::min_element(lCycle, lWalk.end())] = cNtfsRootFolderRecord;
      lCycleRecords.append(QList<int64_t>(lCycle, lWalk.end()));
    }
    for (const int64_t lRecord : lWalk)
      lStates[lRecord] = wsSettled;
  }
  return lCycleRecords;
}

// Hands out the report once per scan; later calls get an empty string until PrepareScan resets the
// flag. Call it after the fill has ended: both sources are filled in by Fill, and an early call
// uses up the turn with nothing to tell.
QString THierarchicalMftRoot::TakeFillDamageReport()
{
  if (fDamageReported.exchange(true, std::memory_order_acq_rel))
    return QString();
  QStringList lParts;
  if (const uint64_t lDamaged = fDamagedRecords.load())
    lParts << QStringLiteral("holds %1 damaged records; the files and folders they held are missing").arg(lDamaged);
  const QList<int64_t> lCycle = GetParentCycleRecords();
  if (!lCycle.isEmpty()) {
    QStringList lRecords;
    for (const int64_t lRecord : lCycle)
      lRecords << QString::number(lRecord);
    lParts << QStringLiteral("names the folder records %1 as parents of each other; they are listed below the "
                             "volume's root")
                  .arg(lRecords.join(QStringLiteral(", ")));
  }
  if (lParts.isEmpty())
    return QString();
  // Both arguments go into one arg call, which replaces them in a single pass, so a percent sign
  // in the path is not taken for a placeholder.
  return QStringLiteral("The master file table of %1 %2").arg(GetPath(), lParts.join(QStringLiteral(", and ")));
}

QList<int64_t> THierarchicalMftRoot::GetParentCycleRecords() const
{
  std::lock_guard lGuard(fLock);
  return fParentCycleRecords;
}

void THierarchicalMftRoot::Fill()
{
  // An exception leaving the function of a std::thread ends the process, so both kinds are caught
  // and kept for FinishScan and GetFillError.
  try {
    // No counted reference to the root from its own thread (the last release would then
    // wait for that thread): the loop below checks the cancellation after every record.
    TReadFileMftEnumerator lReader(GetPath(), nullptr);
    // Records with an attribute list (and extension records) are merged and added last.
    std::unordered_map<int64_t, TMultiMftItemData> lListed;
    TMftItemData lItem;
    while (lReader.Next()) {
      if (IsCancellationRequested())
        break;
      const TMultiMftItemData& lRecord = lReader.GetMultiItemEntry();
      if (lRecord.MftEntryAttributes.Contains(cNtfsAttributeList)) {
        // Several records can contribute to one entry, keyed by the record number the reader
        // reports. Each attribute type is taken over only from a record that contains it, so one
        // without names does not disturb those collected before.
        TMultiMftItemData& lEntry = lListed[lReader.GetCurrentMftRecordNumber()];
        if (lEntry.MftCommonHardlinkData.MftRecordNumber < 0)
          lEntry.MftCommonHardlinkData.MftRecordNumber = lReader.GetCurrentMftRecordNumber();
        for (uint32_t lType : {cNtfsStandardInformation, cNtfsFileName, cNtfsData})
          if (lRecord.MftEntryAttributes.Contains(lType))
            lEntry.AssignMftAttributeData(lRecord, lType);
        if (lRecord.MftEntryAttributes.Contains(cNtfsFileName))
          lEntry.NumberOfHardlinks += lRecord.NumberOfHardlinks;
        continue;
      }
      // Each hardlink becomes an item of its own under its own parent, so a file with three names
      // is stored and counted three times. A record without names adds nothing.
      for (int32_t i = 0; i < lRecord.NumberOfHardlinks; ++i)
        if (lRecord.GetItemEntry(i, lItem))
          AddItem(lItem);
    }
    fDamagedRecords = lReader.GetDamagedRecordCount();
    for (const auto& [lRecordNumber, lEntry] : lListed) {
      if (IsCancellationRequested())
        break;
      for (int32_t i = 0; i < lEntry.NumberOfHardlinks; ++i)
        if (lEntry.GetItemEntry(i, lItem))
          AddItem(lItem);
    }
    // A cancelled fill has read part of the folders at best, so no hierarchy is built from it.
    // Until this block runs, GetSubFolders finds no children, although folders and files are
    // already there.
    if (!IsCancellationRequested()) {
      const Ref<IFolderDictionary> lFolders = GetFolders();
      const Ref<ISubFolderDictionary> lSubFolders = GetSubFolderDictionary();
      // The sub-folders in the order of the folder dictionary, under the parents the table
      // names, or below the root for a folder that breaks a cycle.
      std::unordered_map<int64_t, int64_t> lParents;
      QList<int64_t> lOrder;
      for (const Ref<IEnumerator<TPair<int64_t, TMftHardlinkData>>> lEnum = lFolders->GetEnumerator();
           lEnum->MoveNext();) {
        const TPair<int64_t, TMftHardlinkData> lPair = lEnum->GetCurrent();
        lParents[lPair.Key] = lPair.Value.MftUniqueHardlinkData.ParentFRN;
        lOrder.append(lPair.Key);
      }
      // Must come before the sub-folders are added, as it changes lParents. The folder dictionary
      // keeps the parents named by the table, so GetItemPath still meets such a cycle and shows
      // its marker.
      QList<int64_t> lCycleRecords = BreakParentCycles(lParents);
      for (const int64_t lFolder : std::as_const(lOrder))
        lSubFolders->AddSubFolder(lParents.at(lFolder), lFolder);
      // The cycles come in the order of a hash map; sorting gives the report a stable order.
      std::sort(lCycleRecords.begin(), lCycleRecords.end());
      std::lock_guard lGuard(fLock);
      fParentCycleRecords = std::move(lCycleRecords);
    }
  } catch (const Exception& lError) {
    std::lock_guard lGuard(fLock);
    fFillFailed = true;
    fFillError = lError.Message();
  } catch (const std::exception& lError) {
    std::lock_guard lGuard(fLock);
    fFillFailed = true;
    fFillError = QString::fromLocal8Bit(lError.what());
  }
}

// Settles the outcome of a fill on the thread that ran it. A failure takes precedence over a
// cancellation, and neither one stores estimates or notifies the observers.
void THierarchicalMftRoot::FinishScan()
{
  bool lFailed = false;
  {
    std::lock_guard lGuard(fLock);
    lFailed = fFillFailed;
  }
  const bool lCancelled = IsCancellationRequested() || (GetState() & rsModifiable) == 0;
  if (lFailed) {
    // A failed fill is no index: the enumerators go back to the file system.
    Include(rsTerminated);
    DebugOutput(QStringLiteral("<INDEX FAILED: Path: \"%1\". %2>").arg(GetPath(), GetFillError()));
  } else if (lCancelled) {
    DebugOutput(QStringLiteral("<INDEX CANCELED: Path: \"%1\">").arg(GetPath()));
  } else {
    DebugOutput(QStringLiteral("<INDEX: Path: \"%1\". %2 files, %3 folders>")
                    .arg(GetPath())
                    .arg(GetFiles()->GetFileCount())
                    .arg(GetFolders()->GetCount()));
  }
  if (!lFailed && !lCancelled) {
    // Set before rsScanning is cleared below, so a finished scan never shows a moment with neither
    // bit set.
    Include(rsScanFinished);
    // What this fill found is the estimate of the next one, also of the next process.
    TItemCount lFound;
    lFound.Files = int64_t(GetFiles()->GetFileCount());
    lFound.Folders = GetFolders()->GetCount();
    fEstimatedFileCount = lFound.Files;
    fEstimatedFolderCount = lFound.Folders;
    Ref<IItemCountEstimates> lEstimates;
    if (TQivGlobalContainer::TryResolve(lEstimates) && lEstimates)
      lEstimates->SetItemCount(GetPath(), lFound);
  }
  Exclude(rsScanning);
  TMftVolumeInformationCache::RemoveMftVolumeInformation(GetPath());
  // The state is read again because Terminate may have been called since lCancelled was
  // determined. Observers come last, when the state and the estimates are final; with an
  // asynchronous fill they run on the fill thread.
  if (!lFailed && !lCancelled && (GetState() & rsTerminated) == 0)
    fRootObservers->Notify(this, tvoFinished);
}

// During a fill this returns the files found so far. An unknown folder gives an empty list, just
// like a folder without files.
QList<TMftItemData> THierarchicalMftRoot::GetFolderFiles(int64_t pFolderRecordNumber)
{
  const Ref<IFileDictionary> lFiles = GetFiles();
  return lFiles ? lFiles->GetFolderFiles(pFolderRecordNumber) : QList<TMftItemData>();
}

QList<TMftHardlinkData> THierarchicalMftRoot::GetSubFolders(int64_t pFolderRecordNumber)
{
  QList<TMftHardlinkData> lResult;
  const Ref<ISubFolderDictionary> lSubFolders = GetSubFolderDictionary();
  const Ref<IFolderDictionary> lFolders = GetFolders();
  if (!lSubFolders || !lFolders)
    return lResult;
  const QList<int64_t> lNumbers = lSubFolders->GetSubFolders(pFolderRecordNumber);
  lResult.reserve(lNumbers.size());
  TMftHardlinkData lFolder;
  // A number without an entry in the folder dictionary is skipped, so the result can be shorter
  // than the list of numbers.
  for (int64_t lNumber : lNumbers)
    if (lFolders->TryGetValue(lNumber, lFolder))
      lResult.append(lFolder);
  return lResult;
}

// Builds the path of an item called pName in the folder pRecordNumber. Names are collected from
// that folder upwards and then reversed: folder "b" in "a" below the root, with path "/mnt/win/"
// and name "x.txt", gives "/mnt/win/a/b/x.txt". With the root's record or -1 the name follows the
// path directly.
QString THierarchicalMftRoot::GetItemPath(int64_t pRecordNumber, const QString& pName)
{
  const Ref<IFolderDictionary> lFolders = GetFolders();
  QStringList lParts;
  QSet<int64_t> lVisited;
  int64_t lCurrent = pRecordNumber;
  TMftHardlinkData lFolder;
  TMftItemData lItem;
  while (lCurrent != -1 && lCurrent != cNtfsRootFolderRecord) {
    if (lVisited.contains(lCurrent) || lParts.size() >= cMaxPathDepth) {
      std::reverse(lParts.begin(), lParts.end());
      // The marker takes the place of the volume path, so the result is for display and does not
      // name a file that can be opened.
      lParts.prepend(ParentCycleMarker());
      lParts.append(pName);
      return lParts.join(u'/');
    }
    lVisited.insert(lCurrent);
    if (lFolders && lFolders->TryGetValue(lCurrent, lFolder)) {
      lParts.append(lFolder.MftUniqueHardlinkData.Name);
      lCurrent = lFolder.MftUniqueHardlinkData.ParentFRN;
      continue;
    }
    // A folder the fill has not reached yet is looked up through the volume information instead.
    // If that fails or yields no name, the parts collected so far are dropped and a placeholder
    // text is returned, so callers must not take every result for a path.
    if (!TMftVolumeInformationCache::GetMftVolumeInformation(GetPath())->GetMftItemData(lCurrent, lItem) ||
        lItem.MftHardlinkData.MftUniqueHardlinkData.Name.isEmpty())
      return ResStr("calculating...");
    lParts.append(lItem.MftHardlinkData.MftUniqueHardlinkData.Name);
    lCurrent = lItem.MftHardlinkData.MftUniqueHardlinkData.ParentFRN;
  }
  std::reverse(lParts.begin(), lParts.end());
  lParts.append(pName);
  return GetPath() + lParts.join(u'/');
}
