/*
 * Keeps a list of watched paths, registers them with a file-system watcher and turns its records
 * into filtered calls of OnChange. A record enters through Receive on the reader thread, waits in
 * fPending, is taken out by Deliver on the owner thread and passes Dispatch (filters, coverage)
 * and HandleChangeEvent (duplicates) on its way to DoChange. fListLock guards the entries and the
 * watcher, fPendingLock the waiting records; Deliver calls the handlers with neither held. Queued
 * calls share a TLifetime that can outlive the notifier, and the destructor closes it before it
 * takes the rest down.
 */
#include "core/system/Qiv.Shell.ChangeNotifier.h"

#include "core/logging/Qiv.Utils.Debug.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <algorithm>
#include <deque>

namespace {

// pPath is pFolder's own path or lies below it; pRecursive false: directly in it.
bool IsInFolder(const QString& pPath, const QString& pFolder, bool pRecursive)
{
  if (pPath == pFolder)
    return true;
  // The separator keeps siblings apart: "/a/bc" starts with "/a/b" but not with "/a/b/". The root
  // "/" already ends with one and must not get a second.
  const QString lPrefix = pFolder.endsWith(u'/') ? pFolder : pFolder + u'/';
  if (!pPath.startsWith(lPrefix))
    return false;
  // For the folder "/a/b", "/a/b/c" has no further slash after the prefix and counts as directly
  // inside; "/a/b/c/d" has one and needs pRecursive.
  return pRecursive || pPath.indexOf(u'/', lPrefix.size()) < 0;
}

bool IsDriveEvent(TNotificationEvent pEvent)
{
  return pEvent == neDriveAdd || pEvent == neDriveRemove;
}

bool WantsDrives(TNotificationEvents pEvents)
{
  return pEvents.Contains(neDriveAdd) || pEvents.Contains(neDriveRemove);
}

// Whether the filter wants events of the items of a folder tree; a filter of drive events
// alone needs no watch on the tree (the mount table reports them), which matters for a
// whole drive followed recursively.
bool WantsTree(TNotificationEvents pEvents)
{
  for (TNotificationEvent lEvent : {neAttributesChange, neFileChange, neFileCreate, neFileDelete, neFileRename,
                                    neFolderCreate, neFolderDelete, neFolderRename, neFolderUpdate})
    if (pEvents.Contains(lEvent))
      return true;
  return false;
}

} // namespace

// ---- the directory list --------------------------------------------------------------------

TQivShellChangeNotifierList::TQivShellChangeNotifierList(TQivShellChangeNotifier* aOwner)
    : fOwner(aOwner)
{
}

// Goes through the owner instead of filling this list: each AddPath that changes the entries makes
// the owner clear the list, and Directories() fills it again from the entries.
void TQivShellChangeNotifierList::Assign(const TQivPathList& Value)
{
  Clear();
  for (int i = 0; i < Value.Count(); ++i)
    fOwner->AddPath(Value[i]);
}

namespace {

// Marks the list as calling its owner: the owner leaves the list alone meanwhile (the list
// is in the middle of its own change, and shows the owner's paths once it is done).
class TOwnerCall
{
public:
  explicit TOwnerCall(bool& pFlag)
      : fFlag(pFlag)
  {
    fFlag = true;
  }
  ~TOwnerCall() { fFlag = false; }

private:
  bool& fFlag;
};

} // namespace

// The base list changes first, then the owner is told. fUpdating is set while Directories() copies
// the owner's entries in; without that test the copy would add the same paths to the owner again.
void TQivShellChangeNotifierList::DoAdd(const QString& pPath, int Index)
{
  TQivPathList::DoAdd(pPath, Index);
  if (fUpdating)
    return;
  TOwnerCall lCall(fCallingOwner);
  fOwner->AddPath(pPath, fOwner->Recursive(), fOwner->EventFilter());
}

// Mirrors DoAdd: while lCall lives, the InvalidateDirectories at the end of RemovePath leaves this
// list alone, so it is not cleared in the middle of its own deletion.
void TQivShellChangeNotifierList::DoRemove(const QString& pPath, int Index)
{
  TQivPathList::DoRemove(pPath, Index);
  if (fUpdating)
    return;
  TOwnerCall lCall(fCallingOwner);
  fOwner->RemovePath(pPath);
}

// ---- the notifier --------------------------------------------------------------------------

// What queued calls check before they touch the notifier, and the gate of asynchronous
// handlers, which the destructor closes and waits on.
struct TQivShellChangeNotifier::TLifetime
{
  std::mutex Lock;
  std::condition_variable Idle;
  // Changed under Lock, but atomic because calls on the owner thread read it without the lock.
  // That suffices there: the destructor runs on the same thread, so the value cannot change
  // between the test and the use.
  std::atomic<bool> Alive{true};
  int Running = 0; // guarded by Lock
  // The owner queue and the watcher, for AfterChanges; cleared before they are destroyed.
  std::mutex WatcherLock;
  TOwnerQueue* Context = nullptr;    // guarded by WatcherLock
  TChangeWatcher* Watcher = nullptr; // guarded by WatcherLock
};

// The calls handed to the owner thread, in order. The posted event only says "run the
// calls"; the calls pass through this mutex, so every hand-over is ordered for the memory
// model (and for ThreadSanitizer, which cannot see into Qt's event queue).
class TQivShellChangeNotifier::TOwnerQueue : public QObject
{
public:
  void Post(std::function<void()> pCall)
  {
    std::lock_guard lGuard(fLock);
    // One event serves a whole batch: three calls posted before the event loop gets to run cause
    // one event, since the second and third find the queue filled.
    const bool lWasEmpty = fCalls.empty();
    fCalls.push_back(std::move(pCall));
    if (lWasEmpty)
      QCoreApplication::postEvent(this, new QEvent(QEvent::User));
  }

protected:
  bool event(QEvent* pEvent) override
  {
    std::deque<std::function<void()>> lCalls;
    bool lOurs;
    {
      // Taken before the event is read: the event was posted under it.
      std::lock_guard lGuard(fLock);
      lOurs = pEvent->type() == QEvent::User;
      // Takes the whole batch and leaves the queue empty. The calls then run without fLock, so
      // they may Post themselves; such a call finds an empty queue and gets an event of its own.
      if (lOurs)
        lCalls.swap(fCalls);
    }
    if (!lOurs)
      return QObject::event(pEvent); // a deferred deletion among others
    for (std::function<void()>& lCall : lCalls) {
      // Caught per call, so that one that throws neither drops the calls behind it nor lets an
      // exception escape into Qt's event loop.
      try {
        lCall();
      } catch (...) {
        HandleBackgroundException(nullptr, std::current_exception());
      }
    }
    return true;
  }

private:
  std::mutex fLock;
  std::deque<std::function<void()>> fCalls; // guarded by fLock
};

// fContext's thread defines the owner thread for IsOwnerThread and for the queued calls.
// QObject::moveToThread must be called from the thread the object lives on, which is why the move
// happens here.
TQivShellChangeNotifier::TQivShellChangeNotifier(bool pCheckForDuplicates, TChangeWatcherLimits pLimits,
                                                 QThread* pOwnerThread)
    : fLimits(pLimits)
    , fContext(new TOwnerQueue)
    , fLifetime(std::make_shared<TLifetime>())
    , fCheckForDuplicates(pCheckForDuplicates)
    , fDirectories(this)
{
  // The queue was made on this thread, which may hand it on (before anything is posted).
  if (pOwnerThread && pOwnerThread != fContext->thread())
    fContext->moveToThread(pOwnerThread);
  fLifetime->Context = fContext; // before any thread can see the lifetime
}

TQivShellChangeNotifier::~TQivShellChangeNotifier()
{
  // Handlers still running from here on skip the duplicate check.
  fDuplicationLockInUse.store(false, std::memory_order_release);
  fCancellationToken.Cancel();
  {
    // Queued additions and deliveries are dropped; handlers already running end first.
    std::unique_lock lGuard(fLifetime->Lock);
    // Set under Lock, the same lock under which an asynchronous handler tests Alive and counts
    // itself in Running. So a handler is either counted already and waited for, or it sees false
    // and returns without touching the notifier.
    fLifetime->Alive.store(false, std::memory_order_release);
    fLifetime->Idle.wait(lGuard, [&] { return fLifetime->Running == 0; });
  }
  std::unique_ptr<TChangeWatcher> lWatcher;
  {
    std::lock_guard lGuard(fListLock);
    for (TEntry& lEntry : fNotificationHandles)
      DeregisterHandle(lEntry.Path, std::exchange(lEntry.Details.NotificationHandle, 0));
    lWatcher = std::move(fWatcher);
  }
  {
    // A hand-over under way ends first (the reader thread still runs).
    std::lock_guard lGuard(fLifetime->WatcherLock);
    fLifetime->Context = nullptr;
    fLifetime->Watcher = nullptr;
  }
  // Joins the reader thread: outside the lock, so that the join never waits under it.
  lWatcher.reset();
  // The queue goes last, because the reader thread can post to it from Receive until the join
  // above is done. On another thread the deletion is left to the owner thread's event loop; calls
  // still queued there find Alive false.
  if (IsOwnerThread())
    delete fContext;
  else
    fContext->deleteLater();
}

bool TQivShellChangeNotifier::IsOwnerThread() const
{
  return QThread::currentThread() == fContext->thread();
}

TNotificationEvents TQivShellChangeNotifier::EventFilter() const
{
  return TNotificationEvents::FromMask(fEventFilter.load(std::memory_order_acquire));
}

// ---- adding and removing -------------------------------------------------------------------

void TQivShellChangeNotifier::AddItemIdList(const Ref<IItemIdList>& pItemIdList, bool pRecursive,
                                            TNotificationEvents pEventFilter)
{
  if (!pItemIdList)
    throw EInvalidArgumentValue(
        QStringLiteral("TQivShellChangeNotifier.AddItemIdList(): Parameter pItemIdList must not be nil."));
  if (pItemIdList->IsInvalid())
    return;
  // The drives folder is stored as the empty path, the form in which RegisterItem and IsCovered
  // recognise it.
  const QString lPath = pItemIdList->IsSpecialFolder(SF_DRIVES) ? QString() : pItemIdList->Path();
  AddPath(lPath, pRecursive, pEventFilter);
  // A link is watched together with its target.
  const Ref<IItemIdList> lTarget = pItemIdList->LinkTarget();
  // A target equal to the item itself or without a path is left out; an empty path would otherwise
  // be taken for the drives folder.
  if (lTarget && !lTarget->IsInvalid() && !lTarget->Equals(pItemIdList, ilcExact) && !lTarget->Path().isEmpty())
    AddPath(lTarget->Path(), pRecursive, pEventFilter);
}

void TQivShellChangeNotifier::AddItemIdList(const Ref<IItemIdList>& pItemIdList, TNotificationEvents pEventFilter)
{
  AddItemIdList(pItemIdList, Recursive(), pEventFilter);
}

void TQivShellChangeNotifier::AddPath(const QString& pPath)
{
  AddPath(pPath, Recursive(), {});
}

void TQivShellChangeNotifier::AddPath(const QString& pPath, bool pRecursive, TNotificationEvents pEventFilter)
{
  // Resolved before the thread test, so an addition queued from another thread carries the filter
  // in force when it was asked for, not when it runs.
  if (pEventFilter.IsEmpty())
    pEventFilter = EventFilter();
  if (!IsOwnerThread()) {
    // Runs later on the owner thread, unless the notifier was destroyed meanwhile.
    fContext->Post([this, lLifetime = fLifetime, pPath, pRecursive, pEventFilter] {
      if (lLifetime->Alive.load(std::memory_order_acquire))
        AddPath(pPath, pRecursive, pEventFilter);
    });
    return;
  }
  {
    std::lock_guard lGuard(fListLock);
    // With the check on, a path that is already registered keeps its entry, even if the new call
    // asks for another filter or recursion. An entry whose handle is 0 (disabled, stopped or
    // failed) does not count and is replaced in AddEntry.
    if (fCheckForDuplicates) {
      const TEntry* lEntry = FindEntry(pPath);
      if (fCancellationToken.IsCancellationRequested() || (lEntry && lEntry->Details.NotificationHandle != 0))
        return;
    }
    AddEntry(pPath, pRecursive, pEventFilter);
  }
  RemoveDefaultItem();
  InvalidateDirectories();
}

void TQivShellChangeNotifier::AddEntry(const QString& pPath, bool pRecursive, TNotificationEvents pEventFilter)
{
  // fListLock is recursive, so methods that hold it may call one another; AddPath already holds it
  // here.
  std::lock_guard lGuard(fListLock);
  // An entry for the same path is replaced; its registration ends first (the watcher
  // follows a path once, so the new one is made after).
  if (TEntry* lOld = FindEntry(pPath)) {
    DeregisterHandle(lOld->Path, std::exchange(lOld->Details.NotificationHandle, 0));
    lOld->Details = {0, pRecursive, pEventFilter};
  } else {
    fNotificationHandles.push_back({pPath, {0, pRecursive, pEventFilter}});
  }
  // Looked up again because push_back may have moved the entries. While the notifier is disabled
  // the handle stays 0, and Start registers the entry later.
  if (Enabled())
    FindEntry(pPath)->Details.NotificationHandle = RegisterItem(pPath, pRecursive, pEventFilter);
}

// Returns a new handle, or 0 if the watcher could not be made or the tree not be added; the entry
// then stays in the list and the next Start tries again.
uint64_t TQivShellChangeNotifier::RegisterItem(const QString& pPath, bool pRecursive, TNotificationEvents pEventFilter)
{
  std::lock_guard lGuard(fListLock);
  if (!fWatcher) {
    auto lWatcher = std::make_unique<TChangeWatcher>([this](std::vector<TFileChange>& c) { Receive(c); }, fLimits);
    // A watcher that failed to set up is dropped, not kept in fWatcher, so the next registration
    // makes a new one.
    if (lWatcher->Error() != 0)
      return 0;
    fWatcher = std::move(lWatcher);
    // WatcherLock is taken inside fListLock here. Code that holds WatcherLock must therefore not
    // ask for fListLock, or two threads could block each other.
    std::lock_guard lWatcherGuard(fLifetime->WatcherLock);
    fLifetime->Watcher = fWatcher.get();
  }
  // Whether OnWatchStarted is set is read at this moment and handed to the watcher, which is why
  // the handler has to be in place before watching starts.
  if (!pPath.isEmpty() && WantsTree(pEventFilter) && fWatcher->AddTree(pPath, pRecursive, bool(OnWatchStarted)) != 0)
    return 0;
  if (pPath.isEmpty() || WantsDrives(pEventFilter))
    fWatcher->WatchDrives(true);
  // Counts up before use, so the first handle is 1 and 0 stays free to mean "not registered".
  return ++fNextHandle;
}

// Callers set the entry's handle to 0 with std::exchange before this runs, so the entry no longer
// counts as registered in the search below. A handle of 0 is ignored, which makes a repeated call
// harmless.
void TQivShellChangeNotifier::DeregisterHandle(const QString& pPath, uint64_t pHandle)
{
  if (pHandle == 0 || !fWatcher)
    return;
  if (!pPath.isEmpty())
    fWatcher->RemoveTree(pPath);
  // The mount table is read while some registered entry wants drive events.
  const bool lDrives = std::any_of(fNotificationHandles.begin(), fNotificationHandles.end(), [&](const TEntry& e) {
    return e.Details.NotificationHandle != 0 && e.Details.NotificationHandle != pHandle &&
           (e.Path.isEmpty() || WantsDrives(e.Details.EventFilter));
  });
  if (!lDrives)
    fWatcher->WatchDrives(false);
}

void TQivShellChangeNotifier::RemoveDefaultItem()
{
  std::lock_guard lGuard(fListLock);
  // Two entries mean the default one and the first path added beside it. The flag is cleared
  // first, so the default goes once, and an empty path added explicitly later is kept.
  if (fNotificationHandles.size() == 2 && fDefaultItem) {
    fDefaultItem = false;
    RemovePath(QString());
  }
}

void TQivShellChangeNotifier::RemoveItemIdList(const Ref<IItemIdList>& pItemIdList)
{
  if (!pItemIdList)
    return;
  RemovePath(pItemIdList->IsSpecialFolder(SF_DRIVES) ? QString() : pItemIdList->Path());
}

void TQivShellChangeNotifier::RemovePath(const QString& pPath)
{
  {
    std::lock_guard lGuard(fListLock);
    const auto lIt = std::find_if(fNotificationHandles.begin(), fNotificationHandles.end(),
                                  [&](const TEntry& e) { return e.Path == pPath; });
    if (lIt != fNotificationHandles.end()) {
      // pPath may refer to the very entry that is erased, as it does when Clear calls, so it must
      // not be read after the erase.
      DeregisterHandle(lIt->Path, std::exchange(lIt->Details.NotificationHandle, 0));
      fNotificationHandles.erase(lIt);
    }
  }
  InvalidateDirectories();
}

void TQivShellChangeNotifier::Clear()
{
  InvalidateDirectories();
  std::lock_guard lGuard(fListLock);
  // Ends because each pass erases one entry: the path comes from the list itself, and AddEntry
  // keeps paths unique.
  while (!fNotificationHandles.empty())
    RemovePath(fNotificationHandles.back().Path);
}

TQivShellChangeNotifier::TEntry* TQivShellChangeNotifier::FindEntry(const QString& pPath)
{
  for (TEntry& lEntry : fNotificationHandles)
    if (lEntry.Path == pPath)
      return &lEntry;
  return nullptr;
}

const TQivShellChangeNotifier::TEntry* TQivShellChangeNotifier::FindEntry(const QString& pPath) const
{
  return const_cast<TQivShellChangeNotifier*>(this)->FindEntry(pPath);
}

// ---- life cycle ----------------------------------------------------------------------------

void TQivShellChangeNotifier::Loaded()
{
  // The flag is set after AddPath, so the RemoveDefaultItem inside that call does not act on it
  // yet.
  if (Count() == 0 && Recursive()) {
    AddPath(QString(), Recursive(), {});
    fDefaultItem = true;
  }
  Start();
}

void TQivShellChangeNotifier::Start()
{
  if (!Enabled())
    return;
  std::lock_guard lGuard(fListLock);
  // Entries that hold a handle are passed over, so Start may be called again at any time; it picks
  // up those added while disabled and those whose registration failed.
  for (TEntry& lEntry : fNotificationHandles)
    if (lEntry.Details.NotificationHandle == 0)
      lEntry.Details.NotificationHandle =
          RegisterItem(lEntry.Path, lEntry.Details.Recursive, lEntry.Details.EventFilter);
  fStarted = true;
}

void TQivShellChangeNotifier::Stop()
{
  std::lock_guard lGuard(fListLock);
  if (!fStarted)
    return;
  fStarted = false;
  // The entries stay in the list with handle 0, which is how a later Start knows what to register
  // again.
  for (TEntry& lEntry : fNotificationHandles)
    DeregisterHandle(lEntry.Path, std::exchange(lEntry.Details.NotificationHandle, 0));
}

void TQivShellChangeNotifier::Restart()
{
  std::lock_guard lGuard(fListLock);
  if (!fStarted)
    return;
  Stop();
  Start();
}

void TQivShellChangeNotifier::SetEnabled(bool Value)
{
  // Setting the same value again does nothing while there are entries; with an empty list the call
  // goes through.
  if (Value == Enabled() && Count() > 0)
    return;
  // Stored before Start, which returns at once while Enabled() is false.
  fEnabled.store(Value, std::memory_order_release);
  if (Value)
    Start();
  else
    Stop();
}

void TQivShellChangeNotifier::SetRecursive(bool Value)
{
  if (fRecursive.exchange(Value, std::memory_order_acq_rel) != Value)
    Restart();
}

void TQivShellChangeNotifier::SetEventFilter(TNotificationEvents Value)
{
  if (Value == EventFilter())
    return;
  Stop();
  fEventFilter.store(Value.ToMask(), std::memory_order_release);
  Start();
}

// ---- queries -------------------------------------------------------------------------------

TQivShellChangeNotifierList& TQivShellChangeNotifier::Directories()
{
  std::lock_guard lGuard(fListLock);
  // An empty list means "out of date" as well as "nothing watched", so it is filled again in both
  // cases. The drives folder has no path to show and is left out.
  if (fDirectories.Count() == 0) {
    fDirectories.fUpdating = true;
    for (const TEntry& lEntry : fNotificationHandles)
      if (!lEntry.Path.isEmpty())
        fDirectories.Add(lEntry.Path);
    fDirectories.fUpdating = false;
  }
  return fDirectories;
}

void TQivShellChangeNotifier::InvalidateDirectories()
{
  std::lock_guard lGuard(fListLock);
  if (!fDirectories.fCallingOwner)
    fDirectories.Clear();
}

int TQivShellChangeNotifier::Count() const
{
  std::lock_guard lGuard(fListLock);
  return int(fNotificationHandles.size());
}

bool TQivShellChangeNotifier::IsRegistered(const QString& pPath) const
{
  std::lock_guard lGuard(fListLock);
  const TEntry* lEntry = FindEntry(pPath);
  return lEntry && lEntry->Details.NotificationHandle != 0;
}

bool TQivShellChangeNotifier::FollowsPartOfTree() const
{
  std::lock_guard lGuard(fListLock);
  return fWatcher && fWatcher->IsPartial();
}

bool TQivShellChangeNotifier::WaitUntilWatching(std::chrono::milliseconds pGuard) const
{
  const TChangeWatcher* lWatcher;
  {
    std::lock_guard lGuard(fListLock);
    // The lock is released before the wait, which may last as long as pGuard and would hold up
    // other threads that need the entries.
    lWatcher = fWatcher.get(); // made and destroyed on the owner thread, this one
  }
  return !lWatcher || lWatcher->WaitForRequests(pGuard);
}

TQivShellChangeNotifier::TAfterChanges TQivShellChangeNotifier::AfterChanges() const
{
  // Captures the shared lifetime and not the notifier, so the function may be kept and called
  // after the notifier is gone; Context is then null and the call returns.
  return [lLifetime = fLifetime](std::chrono::milliseconds pGuard, std::function<void()> pThen) {
    std::lock_guard lGuard(lLifetime->WatcherLock);
    if (!lLifetime->Context)
      return;
    // The records read go to the owner queue ahead of pThen, in the same queue.
    if (lLifetime->Watcher)
      lLifetime->Watcher->Synchronize(pGuard);
    lLifetime->Context->Post([lLifetime, pThen = std::move(pThen)] {
      if (lLifetime->Alive.load(std::memory_order_acquire))
        pThen();
    });
  };
}

bool TQivShellChangeNotifier::IsCovered(TNotificationEvent pEvent, const QString& pPath) const
{
  std::lock_guard lGuard(fListLock);
  for (const TEntry& lEntry : fNotificationHandles) {
    if (lEntry.Details.NotificationHandle == 0 || !lEntry.Details.EventFilter.Contains(pEvent))
      continue;
    // The empty path covers drive events wherever they happen and nothing else. A folder entry
    // goes by location: "/a" followed recursively covers a drive mounted at "/a/b/c", but not one
    // at "/d".
    if (lEntry.Path.isEmpty() ? IsDriveEvent(pEvent) : IsInFolder(pPath, lEntry.Path, lEntry.Details.Recursive))
      return true;
  }
  return false;
}

TNotificationEvent TQivShellChangeNotifier::EventOf(const TFileChange& pChange) noexcept
{
  switch (pChange.Kind) {
  case TFileChangeKind::Created: return pChange.IsFolder ? neFolderCreate : neFileCreate;
  case TFileChangeKind::Deleted: return pChange.IsFolder ? neFolderDelete : neFileDelete;
  case TFileChangeKind::Renamed: return pChange.IsFolder ? neFolderRename : neFileRename;
  // Also for a folder; HandleChangeEvent turns that case into neFolderUpdate.
  case TFileChangeKind::Modified: return neFileChange;
  case TFileChangeKind::Attributes: return neAttributesChange;
  case TFileChangeKind::Overflow: return neFolderUpdate;
  case TFileChangeKind::DriveAdded: return neDriveAdd;
  case TFileChangeKind::DriveRemoved: return neDriveRemove;
  case TFileChangeKind::Partial:
  // Receive takes these two kinds out before it asks for an event.
  case TFileChangeKind::Started: break;
  }
  return neUnknown;
}

// ---- delivery ------------------------------------------------------------------------------

void TQivShellChangeNotifier::Receive(std::vector<TFileChange>& pChanges)
{
  bool lQueue = false;
  {
    std::lock_guard lGuard(fPendingLock);
    for (TFileChange& lChange : pChanges) {
      // Partial and Started are handled ahead of the overflow test, so they are still reported
      // when the change records are given up.
      if (lChange.Kind == TFileChangeKind::Partial) {
        fPartialToReport = true;
        continue;
      }
      if (lChange.Kind == TFileChangeKind::Started) {
        if (fStartedPaths.size() < cMaxPendingEvents)
          fStartedPaths.append(std::move(lChange.Path));
        continue;
      }
      if (fPendingOverflowed)
        continue;
      // With 10000 records waiting, the next one clears them all and sets the flag; further
      // changes are skipped until Deliver resets it.
      if (fPending.size() >= size_t(cMaxPendingEvents)) {
        // The owner thread lags behind: it reads every watched folder again instead.
        fPending.clear();
        fPendingOverflowed = true;
        continue;
      }
      fPending.push_back({EventOf(lChange), std::move(lChange.Path), std::move(lChange.NewPath), lChange.IsFolder});
    }
    // At most one Deliver is queued at a time. If records arrive in three batches before it runs,
    // the first batch queues it and the other two just add to fPending.
    lQueue =
        !fDeliveryQueued && (!fPending.empty() || fPendingOverflowed || fPartialToReport || !fStartedPaths.isEmpty());
    fDeliveryQueued = fDeliveryQueued || lQueue;
  }
  if (lQueue)
    fContext->Post([this, lLifetime = fLifetime] {
      if (lLifetime->Alive.load(std::memory_order_acquire))
        Deliver();
    });
}

void TQivShellChangeNotifier::Deliver()
{
  std::vector<TPending> lPending;
  QStringList lStarted;
  bool lOverflowed, lPartial;
  {
    // Everything is swapped out in one step, so the reader thread can go on while the handlers
    // run. As fDeliveryQueued is reset under the same lock, a record that arrives later queues a
    // new Deliver and is not left behind.
    std::lock_guard lGuard(fPendingLock);
    lPending.swap(fPending);
    lStarted.swap(fStartedPaths);
    lOverflowed = std::exchange(fPendingOverflowed, false);
    lPartial = std::exchange(fPartialToReport, false);
    fDeliveryQueued = false;
  }
  if (lPartial && OnPartialTree)
    OnPartialTree(this);
  // Before the changes read with them: those came after the watch began.
  if (OnWatchStarted && Enabled())
    for (const QString& lPath : std::as_const(lStarted))
      OnWatchStarted(this, lPath);
  if (lOverflowed) {
    QStringList lFolders;
    {
      // The paths are copied so that a handler may add or remove paths without disturbing the loop
      // that calls it.
      std::lock_guard lGuard(fListLock);
      for (const TEntry& lEntry : fNotificationHandles)
        if (!lEntry.Path.isEmpty())
          lFolders.append(lEntry.Path);
    }
    for (const QString& lFolder : lFolders)
      Dispatch({neFolderUpdate, lFolder, {}, true});
  }
  for (const TPending& lOne : lPending)
    Dispatch(lOne);
}

void TQivShellChangeNotifier::Dispatch(const TPending& pPending)
{
  if (!Enabled() || !EventFilter().Contains(pPending.Event))
    return;
  // A rename counts if either end is covered, so moves into and out of a watched folder are both
  // reported. For other events an empty Path2 matches no folder.
  if (!IsCovered(pPending.Event, pPending.Path1) && !IsCovered(pPending.Event, pPending.Path2))
    return;
  if (!NotifyAsynchronously()) {
    try {
      HandleChangeEvent(pPending.Event, pPending.Path1, pPending.Path2, pPending.IsFolder);
    } catch (...) {
      HandleBackgroundException(nullptr, std::current_exception());
    }
    return;
  }
  // Captures a copy of pPending, since Deliver's records are gone by the time a worker runs this.
  TAsyncProcedure::CreateAndQueue(
      [this, lLifetime = fLifetime, pPending] {
        {
          std::lock_guard lGuard(lLifetime->Lock);
          if (!lLifetime->Alive.load(std::memory_order_acquire))
            return;
          ++lLifetime->Running;
        }
        try {
          HandleChangeEvent(pPending.Event, pPending.Path1, pPending.Path2, pPending.IsFolder);
        } catch (...) {
          // Nothing may leave this block by exception: Running would stay above 0 and the
          // destructor would wait forever.
          HandleBackgroundException(nullptr, std::current_exception());
        }
        std::lock_guard lGuard(lLifetime->Lock);
        --lLifetime->Running;
        lLifetime->Idle.notify_all();
      },
      fCancellationToken.Token());
}

uint64_t TQivShellChangeNotifier::Ticks() const
{
  return TSystem::TickCount();
}

void TQivShellChangeNotifier::HandleChangeEvent(TNotificationEvent Event, const QString& path1, const QString& path2,
                                                bool pIsFolder)
{
  // The event changes here, after Dispatch tested the filter for neFileChange, so the filter is
  // asked again for neFolderUpdate.
  if (Event == neFileChange && pIsFolder) {
    Event = neFolderUpdate;
    if (!EventFilter().Contains(neFolderUpdate))
      return;
  }
  const bool lChecked =
      Event == neFileDelete || Event == neDriveAdd || Event == neDriveRemove || Event == neMediaInsert;
  if (fDuplicationLockInUse.load(std::memory_order_acquire)) {
    std::lock_guard lGuard(fDuplicationLock);
    // Another kind of event ends the comparison: if a file is deleted, created and deleted again
    // within a second, both deletions are reported.
    if (!lChecked) {
      fHasLastItem = false;
    } else {
      const uint64_t lNow = Ticks();
      // Example: "/a/x" is deleted at tick 10000 and reported. The same at 11000 is dropped, and
      // PrevTicks stays at 10000 because of the early return. At 13000 the difference is 3000, no
      // longer below the span, and the event is reported again.
      if (lNow - PrevTicks >= cDuplicateSpanMs) {
        TDebugLog::LogDebugVerboseMessage(
            QStringLiteral("Duplicate change event NOT filtered , Tick Count time span: %1").arg(lNow - PrevTicks));
        fHasLastItem = false;
      } else if (fHasLastItem && fLastItem == path1) {
        TDebugLog::LogDebugVerboseMessage(QStringLiteral("Duplicate change event filtered for: ") + path1);
        return;
      } else {
        TDebugLog::LogDebugVerboseMessage(QStringLiteral("Duplicate change event NOT filtered for: ") + path1);
      }
      PrevTicks = lNow;
      fLastItem = path1;
      fHasLastItem = true;
    }
  }
  if (!OnChange)
    return;
  QString lPath1 = path1;
  TDebugLog::LogDebugVerboseMessage(QStringLiteral("TQivShellChangeNotifier: %1  (%2)").arg(lPath1).arg(int(Event)));
  if (Event == neAssociationChange)
    lPath1.clear();
  if (!lPath1.isEmpty() || Event == neDriveSpaceChange)
    DoChange(Event, lPath1, path2);
}

void TQivShellChangeNotifier::DoChange(TNotificationEvent Event, const QString& path1, const QString& path2)
{
  // Tested here as well, since a subclass may call DoChange directly and calling an empty
  // std::function throws.
  if (OnChange)
    OnChange(this, Event, path1, path2);
}
