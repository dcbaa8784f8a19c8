// Changes in followed folder trees and in the mount table, as they happen: one inotify
// instance per watcher with a watch per folder of each followed tree (added as folders
// appear, dropped as they go), and the mount table (/proc/self/mountinfo) for drives that
// come and go.
//
// Threads: each watcher owns one reader thread that sleeps in poll() on its inotify
// descriptor, the mount table and an eventfd (which wakes it for requests and shutdown).
// One thread per watcher keeps watchers independent of each other: a slow receiver holds
// up only its own watcher, and destroying one joins only its own thread. Requests
// (AddTree, RemoveTree, WatchDrives) are queued to that thread and never block the caller;
// the receiver is called on the reader thread, never while a lock of the watcher is held.
//
// Bounds: the read buffer (ReadBufferSize), the number of watches (the system's
// fs.inotify.max_user_watches or a smaller injected limit; ENOSPC from the kernel ends the
// adding as well), the folder depth below a root, and the records handed over at once.
// A tree that cannot be followed completely (limit, depth, an unreadable folder) makes the
// watcher partial: IsPartial() turns true and a Partial record names the root.
//
// Paths: names are bytes; every path reported is decoded through the file-name codec, so
// that encoding it again opens the item. Links are never followed (IN_DONT_FOLLOW), and
// mount points of pseudo file systems are not entered.
#pragma once

#include "platform/Platform.Volumes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

enum class TFileChangeKind : uint8_t {
  Created,      // Path appeared (made, or moved in from outside the followed trees)
  Deleted,      // Path went (removed, or moved out of the followed trees)
  Renamed,      // Path was renamed to NewPath (both inside the followed trees)
  Modified,     // the content of Path changed (writes and the close after writing, coalesced)
  Attributes,   // mode, owner, times or links of Path changed
  Overflow,     // events were lost: everything under the root Path must be read again
  Partial,      // the root Path is followed only in part (see IsPartial)
  DriveAdded,   // a file system was mounted at Path
  DriveRemoved, // the file system at Path was unmounted
  Started,      // the watches of the root Path are in place (asked for by AddTree): what
                // changed there before was not reported
};

struct TFileChange
{
  TFileChangeKind Kind = TFileChangeKind::Modified;
  bool IsFolder = false;
  QString Path;
  QString NewPath; // the new path of a rename, else empty
};

struct TChangeWatcherLimits
{
  // At most this many watches; 0 takes the system's fs.inotify.max_user_watches.
  int MaxWatches = 0;
  // Folder levels followed below a root (the root is level 0).
  int MaxDepth = 256;
  // Bytes read from the inotify descriptor at once.
  size_t ReadBufferSize = 65536;
  // Records handed to the receiver in one call at most.
  size_t MaxBatch = 4096;
};

// The system's fs.inotify.max_user_watches and max_queued_events (0 when unreadable).
int SystemMaxUserWatches();
int SystemMaxQueuedEvents();

// The drive changes between two drive lists (as ListDrives gives them): a mount point
// listed only before is DriveRemoved, one listed only after (or now holding another file
// system) is DriveAdded. In the order of the lists.
std::vector<TFileChange> DiffDrives(const QList<TMountEntry>& pBefore, const QList<TMountEntry>& pAfter);

class TChangeWatcher
{
public:
  // Called on the reader thread with the records of one read, in the order they happened;
  // it may take them (move out of the vector). It must not destroy the watcher.
  using TReceiver = std::function<void(std::vector<TFileChange>& pChanges)>;

  explicit TChangeWatcher(TReceiver pReceiver, TChangeWatcherLimits pLimits = {});
  // Stops and joins the reader thread; no receiver call runs after it returns.
  ~TChangeWatcher();
  TChangeWatcher(const TChangeWatcher&) = delete;
  TChangeWatcher& operator=(const TChangeWatcher&) = delete;

  // 0, or the errno that prevented the inotify instance or the reader thread.
  int Error() const noexcept { return fError; }

  // Follows pPath: a folder with its sub-folders (pRecursive) or alone, or a single file.
  // Checks the path here (0, or the errno: ENOENT, EINVAL for a path holding U+0000,
  // EOPNOTSUPP for a pseudo file system) and adds the watches on the reader thread.
  // Following a path again changes nothing. With pReportStart a Started record for pPath
  // follows once its watches are in place (not when it was followed already), so that a
  // caller who read the folder before can read it again and miss nothing in between.
  int AddTree(const QString& pPath, bool pRecursive, bool pReportStart = false);
  // Stops following pPath (as it was given to AddTree).
  void RemoveTree(const QString& pPath);
  // Reports mounts and unmounts of drives (DriveAdded, DriveRemoved) while on.
  void WatchDrives(bool pOn);

  // Waits until the requests made so far are done (the watches of added trees are in
  // place), at most pGuard. False when the guard ran out or the watcher does not run.
  bool WaitForRequests(std::chrono::milliseconds pGuard) const;
  // Waits until every change made before the call has been read and handed to the
  // receiver, at most pGuard. A reader of a watched folder calls it between its reading and
  // handing the result on, so that the result never comes before changes it already holds.
  // False when the guard ran out or the watcher does not run. Any thread but the receiver's.
  bool Synchronize(std::chrono::milliseconds pGuard);

  // True once a followed tree could not be followed completely. Any thread.
  bool IsPartial() const noexcept { return fPartial.load(std::memory_order_acquire); }
  // The number of watches in place. Any thread.
  int WatchCount() const noexcept { return fWatchCount.load(std::memory_order_acquire); }
  // The watch limit in force.
  int MaxWatches() const noexcept { return fMaxWatches; }

private:
  enum class TRequestKind : uint8_t { AddTree, RemoveTree, Drives, Synchronize };
  struct TRequest
  {
    TRequestKind Kind;
    QByteArray Path;
    bool Flag = false;
    bool ReportStart = false; // AddTree
    uint64_t Sequence = 0;
  };

  int Enqueue(TRequest pRequest);
  void Wake() noexcept;
  void Run();

  struct TState; // the reader thread's own
  TReceiver fReceiver;
  TChangeWatcherLimits fLimits;
  int fMaxWatches = 0;
  int fError = 0;
  int fInotify = -1;
  int fWake = -1;

  mutable std::mutex fLock; // guards the three below
  mutable std::condition_variable fDone;
  std::deque<TRequest> fRequests;
  uint64_t fRequested = 0;
  uint64_t fCompleted = 0;
  std::atomic<bool> fStop{false};
  std::atomic<bool> fRunning{false};

  std::atomic<bool> fPartial{false};
  std::atomic<int> fWatchCount{0};
  std::thread fThread;
};
