// TQivShellChangeNotifier: watches folders, files and the drives for changes and reports
// each as a TNotificationEvent with the one or two paths involved (OnChange). Scan roots
// keep a scanned tree current with it; views, file operations and dialogs own their own.
//
// Underneath, one TChangeWatcher (inotify and the mount table) follows every watched
// path; its reader thread hands records over to the owner thread (the thread that made
// the notifier; the main thread in the program) through a queued call, so that the
// duplicate check and OnChange run there, or, with NotifyAsynchronously, on the global
// worker pool. At most cMaxPendingEvents records wait for the owner thread; beyond that
// they are replaced by one neFolderUpdate per watched folder.
//
// The Computer folder (the drives) is watched as the empty path: it reports drives
// mounted and unmounted anywhere. A watched folder reports the drives mounted inside it.
//
// Threads: make, use and destroy the notifier on its owner thread (the thread that made it,
// unless it was made for another one, as a worker does for the main thread). AddItemIdList and
// AddPath from other threads are queued to the owner thread and dropped when the notifier
// is destroyed first; RemoveItemIdList, RemovePath, Count and the queries may be called
// from any thread. The destructor waits for asynchronous handlers that already run.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/shell/Qiv.Shell.ChangeNotifier.Types.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/threading/Qiv.Threading.h"
#include "platform/Platform.ChangeNotify.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;
class TQivShellChangeNotifier;

// One watched item: its registration and what it was added with.
struct TNotificationDetails
{
  uint64_t NotificationHandle = 0; // 0 while not registered
  bool Recursive = false;
  TNotificationEvents EventFilter;
};

// The notifier's watched folders as paths. Adding a path watches it, deleting one stops
// watching it; the list is rebuilt from the notifier when read empty. Owner thread.
class TQivShellChangeNotifierList : public TQivPathList
{
public:
  explicit TQivShellChangeNotifierList(TQivShellChangeNotifier* aOwner);
  // Clears the list (no events) and adds every path of Value to the owner (AddPath), in
  // order; ends no watch.
  void Assign(const TQivPathList& Value);

protected:
  void DoAdd(const QString& pPath, int Index) override;
  void DoRemove(const QString& pPath, int Index) override;

private:
  friend class TQivShellChangeNotifier;
  TQivShellChangeNotifier* const fOwner; // Not owned: the owner owns the list.
  bool fUpdating = false;
  bool fCallingOwner = false;
};

class TQivShellChangeNotifier
{
public:
  // Sender, event, the path of the item and, for renames, its new path.
  using TQivShellNotifierEvent = std::function<void(TQivShellChangeNotifier* Sender, TNotificationEvent Event,
                                                    const QString& path1, const QString& path2)>;

  static constexpr int cMaxPendingEvents = 10000;
  // Time within which the same deletion or drive event counts as a duplicate.
  static constexpr uint64_t cDuplicateSpanMs = 3000;

  // pOwnerThread: the thread that receives the notifications (nil: the calling thread). A
  // worker may set a notifier up for the main thread this way; its additions then reach the
  // owner thread queued.
  explicit TQivShellChangeNotifier(bool pCheckForDuplicates = true, TChangeWatcherLimits pLimits = {},
                                   QThread* pOwnerThread = nullptr);
  virtual ~TQivShellChangeNotifier();
  TQivShellChangeNotifier(const TQivShellChangeNotifier&) = delete;
  TQivShellChangeNotifier& operator=(const TQivShellChangeNotifier&) = delete;

  // Watches the item's path. A nil item raises EInvalidArgumentValue; an invalid item is
  // ignored; an empty filter takes EventFilter.
  void AddItemIdList(const Ref<IItemIdList>& pItemIdList, bool pRecursive, TNotificationEvents pEventFilter);
  void AddItemIdList(const Ref<IItemIdList>& pItemIdList, TNotificationEvents pEventFilter);
  // Watches pPath with Recursive and EventFilter ("" is the Computer folder).
  void AddPath(const QString& pPath);
  void AddPath(const QString& pPath, bool pRecursive, TNotificationEvents pEventFilter);
  void RemoveItemIdList(const Ref<IItemIdList>& pItemIdList);
  void RemovePath(const QString& pPath);
  void Clear();

  // After the owner set the notifier up: with nothing watched and Recursive set, the
  // Computer folder is watched (until something else is); then Start.
  void Loaded();
  void Start();
  void Stop();
  void Restart();

  bool Enabled() const { return fEnabled.load(std::memory_order_acquire); }
  void SetEnabled(bool Value);
  bool Recursive() const { return fRecursive.load(std::memory_order_acquire); }
  void SetRecursive(bool Value);
  TNotificationEvents EventFilter() const;
  void SetEventFilter(TNotificationEvents Value);
  bool NotifyAsynchronously() const { return fNotifyAsynchronously.load(std::memory_order_acquire); }
  void SetNotifyAsynchronously(bool Value) { fNotifyAsynchronously.store(Value, std::memory_order_release); }
  bool CheckForDuplicates() const { return fCheckForDuplicates; }

  // Set on the owner thread before watching starts.
  TQivShellNotifierEvent OnChange;
  // Fired on the owner thread when a watched tree turned out to be followed only in part
  // (the system's watch limit, depth, an unreadable folder).
  std::function<void(TQivShellChangeNotifier* Sender)> OnPartialTree;
  // Set on the owner thread before watching starts: fired there with a watched path once its
  // watch is in place (not when it was watched already). A folder read before its watch
  // began may have changed unseen meanwhile; its owner reads it again.
  std::function<void(TQivShellChangeNotifier* Sender, const QString& pPath)> OnWatchStarted;

  TQivShellChangeNotifierList& Directories();
  int Count() const;
  // Whether pPath is watched with a registration in place.
  bool IsRegistered(const QString& pPath) const;
  // Whether some watched tree is followed only in part.
  bool FollowsPartOfTree() const;
  // Waits until the watches asked for so far are in place (they are put in place on the
  // watcher's thread), at most pGuard; true when they are (or nothing is watched).
  bool WaitUntilWatching(std::chrono::milliseconds pGuard) const;
  // For a reading of a watched folder on another thread, to hand its result on: runs pThen
  // on the owner thread behind the changes the watch saw before the call (it waits, at most
  // pGuard, for the watch's thread to read them), so that the result never comes before
  // changes it already holds. Once the notifier is gone, pThen is dropped unrun. Any thread.
  using TAfterChanges = std::function<void(std::chrono::milliseconds pGuard, std::function<void()> pThen)>;
  TAfterChanges AfterChanges() const;

  // The event a watcher record stands for.
  static TNotificationEvent EventOf(const TFileChange& pChange) noexcept;

protected:
  // The duplicate check and OnChange for one notification (owner thread, or a worker in
  // asynchronous mode). pIsFolder tells whether path1 is a folder.
  virtual void HandleChangeEvent(TNotificationEvent Event, const QString& path1, const QString& path2, bool pIsFolder);
  virtual void DoChange(TNotificationEvent Event, const QString& path1, const QString& path2);
  // Milliseconds for the duplicate check (the system's tick count).
  virtual uint64_t Ticks() const;

private:
  friend class TQivShellChangeNotifierList;
  struct TEntry
  {
    QString Path;
    TNotificationDetails Details;
  };
  struct TPending
  {
    TNotificationEvent Event;
    QString Path1;
    QString Path2;
    bool IsFolder;
  };

  bool IsOwnerThread() const;
  void AddEntry(const QString& pPath, bool pRecursive, TNotificationEvents pEventFilter);
  uint64_t RegisterItem(const QString& pPath, bool pRecursive, TNotificationEvents pEventFilter);
  void DeregisterHandle(const QString& pPath, uint64_t pHandle);
  void RemoveDefaultItem();
  void InvalidateDirectories();
  TEntry* FindEntry(const QString& pPath);
  const TEntry* FindEntry(const QString& pPath) const;
  // Whether a watched entry whose filter holds pEvent covers pPath.
  bool IsCovered(TNotificationEvent pEvent, const QString& pPath) const;
  void Receive(std::vector<TFileChange>& pChanges); // reader thread
  void Deliver();                                   // owner thread
  void Dispatch(const TPending& pPending);

  CancellationToken fCancellationToken;
  const TChangeWatcherLimits fLimits;
  std::unique_ptr<TChangeWatcher> fWatcher; // made with the first registration
  class TOwnerQueue;
  TOwnerQueue* fContext = nullptr; // owned; lives on the owner thread
  struct TLifetime;
  std::shared_ptr<TLifetime> fLifetime; // shared with queued calls and work items
  std::atomic<bool> fEnabled{true};
  std::atomic<bool> fRecursive{true};
  std::atomic<uint64_t> fEventFilter{cDefaultNotificationEvents.ToMask()};
  std::atomic<bool> fNotifyAsynchronously{false};
  const bool fCheckForDuplicates;
  bool fStarted = false;
  bool fDefaultItem = false; // the Computer folder was watched by Loaded
  uint64_t fNextHandle = 0;

  mutable std::recursive_mutex fListLock; // guards fNotificationHandles, fDirectories, fWatcher
  std::vector<TEntry> fNotificationHandles;
  TQivShellChangeNotifierList fDirectories;

  std::mutex fDuplicationLock; // guards PrevTicks and fLastItem
  uint64_t PrevTicks = 0;
  QString fLastItem;
  bool fHasLastItem = false;
  std::atomic<bool> fDuplicationLockInUse{true};

  std::mutex fPendingLock; // guards the four below
  std::vector<TPending> fPending;
  QStringList fStartedPaths; // watches now in place, for OnWatchStarted
  bool fDeliveryQueued = false;
  bool fPendingOverflowed = false;
  bool fPartialToReport = false;
};
