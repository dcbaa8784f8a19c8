#include "platform/Platform.ChangeNotify.h"

#include "platform/Platform.Directory.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// What every folder watch asks for. Links are not followed; an unlinked file that is still
// open reports nothing more.
constexpr uint32_t cWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                                IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// How long a move out of a folder waits for its other half when the read ended between the
// two. The kernel queues the halves of a rename one after the other, and on a busy machine
// the renaming process may wait for a processor between them: with 10 ms, and once with
// 250 ms on a machine loaded three times over, a rename came out as a deletion and a
// creation. A move out of the watched trees is reported that much later.
constexpr int cMovePairWaitMs = 1000;
// Reads per wake-up before requests and shutdown are looked at again.
constexpr int cReadsPerWake = 64;
// Without a readable system limit.
constexpr int cFallbackMaxWatches = 8192;

QByteArray JoinPath(const QByteArray& pFolder, const char* pName, size_t pLength)
{
  QByteArray lPath = pFolder;
  if (!lPath.endsWith('/'))
    lPath += '/';
  lPath.append(pName, qsizetype(pLength));
  return lPath;
}

// pPath is pFolder or lies below it (compared exactly, component by component).
bool IsSameOrBelow(const QByteArray& pPath, const QByteArray& pFolder)
{
  if (pPath == pFolder)
    return true;
  if (pFolder == "/")
    return pPath.startsWith('/');
  return pPath.size() > pFolder.size() && pPath.startsWith(pFolder) && pPath[pFolder.size()] == '/';
}

QByteArray WithoutTrailingDelimiter(QByteArray pPath)
{
  while (pPath.size() > 1 && pPath.endsWith('/'))
    pPath.chop(1);
  return pPath;
}

bool IsFolderAt(const char* pPath)
{
  struct statx lStat;
  return StatAt(AT_FDCWD, pPath, TFollowLinks::No, STATX_TYPE, lStat) == 0 && S_ISDIR(lStat.stx_mode);
}

} // namespace

namespace {

// A positive number from /proc/sys; 0 when it cannot be read.
int ReadSystemNumber(const char* pPath)
{
  const int lFile = OpenRegularFileAt(AT_FDCWD, pPath);
  if (lFile < 0)
    return 0;
  QByteArray lText;
  const bool lRead = ReadRegularFile(lFile, 64, lText);
  ::close(lFile);
  bool lOk = false;
  const qlonglong lValue = lRead ? lText.trimmed().toLongLong(&lOk) : 0;
  return lOk && lValue > 0 ? int(std::min<qlonglong>(lValue, 0x7FFFFFFF)) : 0;
}

} // namespace

int SystemMaxUserWatches()
{
  return ReadSystemNumber("/proc/sys/fs/inotify/max_user_watches");
}

int SystemMaxQueuedEvents()
{
  return ReadSystemNumber("/proc/sys/fs/inotify/max_queued_events");
}

std::vector<TFileChange> DiffDrives(const QList<TMountEntry>& pBefore, const QList<TMountEntry>& pAfter)
{
  QHash<QString, const TMountEntry*> lBefore, lAfter;
  for (const TMountEntry& lEntry : pBefore)
    lBefore.insert(lEntry.MountPoint, &lEntry);
  for (const TMountEntry& lEntry : pAfter)
    lAfter.insert(lEntry.MountPoint, &lEntry);
  const auto lSame = [](const TMountEntry& a, const TMountEntry& b) {
    return a.MountId == b.MountId && a.Device == b.Device && a.FileSystemType == b.FileSystemType;
  };
  std::vector<TFileChange> lChanges;
  for (const TMountEntry& lEntry : pBefore) {
    const TMountEntry* lNow = lAfter.value(lEntry.MountPoint);
    if (!lNow || !lSame(lEntry, *lNow))
      lChanges.push_back({TFileChangeKind::DriveRemoved, true, lEntry.MountPoint, {}});
  }
  for (const TMountEntry& lEntry : pAfter) {
    const TMountEntry* lThen = lBefore.value(lEntry.MountPoint);
    if (!lThen || !lSame(*lThen, lEntry))
      lChanges.push_back({TFileChangeKind::DriveAdded, true, lEntry.MountPoint, {}});
  }
  return lChanges;
}

// ---- the reader thread's state ---------------------------------------------------------

struct TChangeWatcher::TState
{
  struct TWatch
  {
    QByteArray Path;
    int Root = 0;
    int Depth = 0;
  };
  struct TRoot
  {
    QByteArray Path;
    bool Recursive = false;
    bool IsFolder = true;
    bool Partial = false;
  };

  explicit TState(TChangeWatcher& pWatcher)
      : W(pWatcher)
  {
  }
  ~TState()
  {
    if (MountFile >= 0)
      ::close(MountFile);
  }

  TChangeWatcher& W;
  std::unordered_map<int, TWatch> Watches;
  QHash<QByteArray, int> WatchByPath;
  std::unordered_map<int, TRoot> Roots;
  int NextRoot = 1;
  QSet<QByteArray> PseudoMounts;

  std::vector<TFileChange> Out;
  QSet<QByteArray> ModifiedInBatch;

  // The move out of a folder that waits for its move in.
  bool HasMove = false;
  uint32_t MoveCookie = 0;
  int MoveWatch = -1; // the watch of the folder moved out of
  QByteArray MovePath;
  bool MoveIsFolder = false;

  int MountFile = -1;
  QList<TMountEntry> Drives;

  // ---- records ----

  void Flush()
  {
    if (Out.empty())
      return;
    W.fReceiver(Out);
    Out.clear();
    ModifiedInBatch.clear();
  }

  void Push(TFileChange pChange)
  {
    Out.push_back(std::move(pChange));
    if (Out.size() >= W.fLimits.MaxBatch)
      Flush();
  }

  void Emit(TFileChangeKind pKind, bool pIsFolder, const QByteArray& pPath, const QByteArray& pNewPath = {})
  {
    if (pKind == TFileChangeKind::Modified) {
      // Writes come by the thousand: one record per item and batch.
      if (ModifiedInBatch.contains(pPath))
        return;
      ModifiedInBatch.insert(pPath);
    } else {
      ModifiedInBatch.remove(pPath);
      if (!pNewPath.isEmpty())
        ModifiedInBatch.remove(pNewPath);
    }
    Push({pKind, pIsFolder, DecodeFileName(pPath), pNewPath.isEmpty() ? QString() : DecodeFileName(pNewPath)});
  }

  void MarkPartial(int pRoot)
  {
    W.fPartial.store(true, std::memory_order_release);
    const auto lIt = Roots.find(pRoot);
    if (lIt == Roots.end() || lIt->second.Partial)
      return;
    lIt->second.Partial = true;
    Emit(TFileChangeKind::Partial, lIt->second.IsFolder, lIt->second.Path);
  }

  // ---- watches ----

  void ReadPseudoMounts()
  {
    PseudoMounts.clear();
    for (const TMountEntry& lEntry : ReadMountTable())
      if (IsPseudoFileSystemType(lEntry.FileSystemType))
        PseudoMounts.insert(EncodeFileName(lEntry.MountPoint));
  }

  enum class TAdd { Added, Present, Failed };

  TAdd AddWatch(const QByteArray& pPath, int pRoot, int pDepth, bool pIsFolder, int& pError)
  {
    pError = 0;
    if (int(Watches.size()) >= W.fMaxWatches) {
      pError = ENOSPC;
      return TAdd::Failed;
    }
    const int lWatch = inotify_add_watch(W.fInotify, pPath.constData(), cWatchMask | (pIsFolder ? IN_ONLYDIR : 0));
    if (lWatch < 0) {
      pError = errno;
      return TAdd::Failed;
    }
    if (Watches.count(lWatch))
      return TAdd::Present; // this folder, or the same one seen through another mount
    Watches.emplace(lWatch, TWatch{pPath, pRoot, pDepth});
    WatchByPath.insert(pPath, lWatch);
    W.fWatchCount.store(int(Watches.size()), std::memory_order_release);
    return TAdd::Added;
  }

  void DropWatch(int pWatch, bool pRemoveFromKernel)
  {
    const auto lIt = Watches.find(pWatch);
    if (lIt == Watches.end())
      return;
    if (pRemoveFromKernel)
      inotify_rm_watch(W.fInotify, pWatch);
    const auto lByPath = WatchByPath.constFind(lIt->second.Path);
    if (lByPath != WatchByPath.constEnd() && *lByPath == pWatch)
      WatchByPath.erase(lByPath);
    Watches.erase(lIt);
    W.fWatchCount.store(int(Watches.size()), std::memory_order_release);
  }

  void DropWatchesBelow(const QByteArray& pFolder)
  {
    std::vector<int> lGone;
    for (const auto& [lWatch, lInfo] : Watches)
      if (IsSameOrBelow(lInfo.Path, pFolder))
        lGone.push_back(lWatch);
    for (int lWatch : lGone)
      DropWatch(lWatch, true);
  }

  // A folder renamed inside the followed trees keeps its watches under the new path.
  void MoveWatches(const QByteArray& pFrom, const QByteArray& pTo, int pToDepth)
  {
    for (auto& [lWatch, lInfo] : Watches) {
      if (!IsSameOrBelow(lInfo.Path, pFrom))
        continue;
      const auto lByPath = WatchByPath.constFind(lInfo.Path);
      if (lByPath != WatchByPath.constEnd() && *lByPath == lWatch)
        WatchByPath.erase(lByPath);
      const int lBelow = int(std::count(lInfo.Path.begin() + pFrom.size(), lInfo.Path.end(), '/'));
      lInfo.Path = pTo + lInfo.Path.mid(pFrom.size());
      lInfo.Depth = pToDepth + lBelow;
      WatchByPath.insert(lInfo.Path, lWatch);
    }
  }

  // Watches pStart and, for a recursive root, the folders below it. With pReportContent
  // every item found below pStart is reported as created (it appeared before its folder's
  // watch was in place). False when the watch limit ended the walk.
  bool WalkTree(int pRoot, const QByteArray& pStart, int pDepth, bool pReportContent)
  {
    const auto lRootIt = Roots.find(pRoot);
    if (lRootIt == Roots.end())
      return true;
    const bool lRecursive = lRootIt->second.Recursive;
    std::vector<std::pair<QByteArray, int>> lPending{{pStart, pDepth}};
    while (!lPending.empty()) {
      if (W.fStop.load(std::memory_order_acquire))
        return true;
      auto [lPath, lDepth] = std::move(lPending.back());
      lPending.pop_back();
      const bool lIsFolder = lDepth > 0 || lRootIt->second.IsFolder;
      int lError = 0;
      const TAdd lAdded = AddWatch(lPath, pRoot, lDepth, lIsFolder, lError);
      if (lAdded == TAdd::Failed) {
        if (lError == ENOENT || lError == ENOTDIR)
          continue; // gone again, or replaced by a file
        MarkPartial(pRoot);
        if (lError == ENOSPC)
          return false;
        continue;
      }
      if (lAdded == TAdd::Present || !lIsFolder || !lRecursive)
        continue;
      TDirectoryReader lReader;
      if (lReader.Open(AT_FDCWD, lPath.constData()) != 0)
        continue;
      while (lReader.Next()) {
        bool lChildIsFolder = lReader.Type() == DT_DIR;
        if (lReader.Type() == DT_UNKNOWN) {
          struct statx lStat;
          lChildIsFolder = lReader.Stat(STATX_TYPE, lStat) == 0 && S_ISDIR(lStat.stx_mode);
        }
        const QByteArray lChild = JoinPath(lPath, lReader.Name(), lReader.NameLength());
        if (pReportContent)
          Emit(TFileChangeKind::Created, lChildIsFolder, lChild);
        if (!lChildIsFolder || !lRecursive || PseudoMounts.contains(lChild))
          continue;
        if (lDepth + 1 > W.fLimits.MaxDepth) {
          MarkPartial(pRoot);
          continue;
        }
        lPending.emplace_back(lChild, lDepth + 1);
      }
    }
    return true;
  }

  // ---- requests ----

  void AddRoot(const QByteArray& pPath, bool pRecursive, bool pReportStart)
  {
    for (const auto& [lId, lRoot] : Roots)
      if (lRoot.Path == pPath)
        return;
    const int lId = NextRoot++;
    const bool lIsFolder = IsFolderAt(pPath.constData());
    Roots.emplace(lId, TRoot{pPath, pRecursive && lIsFolder, lIsFolder, false});
    ReadPseudoMounts();
    WalkTree(lId, pPath, 0, false);
    if (pReportStart)
      Emit(TFileChangeKind::Started, lIsFolder, pPath);
  }

  void RemoveRoot(const QByteArray& pPath)
  {
    int lGone = 0;
    for (const auto& [lId, lRoot] : Roots)
      if (lRoot.Path == pPath)
        lGone = lId;
    if (!lGone)
      return;
    std::vector<int> lWatches;
    for (const auto& [lWatch, lInfo] : Watches)
      if (lInfo.Root == lGone)
        lWatches.push_back(lWatch);
    for (int lWatch : lWatches)
      DropWatch(lWatch, true);
    Roots.erase(lGone);
    // Watches are shared by overlapping roots: put back what the others still follow.
    for (const auto& [lId, lRoot] : Roots)
      if (IsSameOrBelow(lRoot.Path, pPath) || IsSameOrBelow(pPath, lRoot.Path))
        WalkTree(lId, lRoot.Path, 0, false);
  }

  void SetDrives(bool pOn)
  {
    if (pOn && MountFile < 0) {
      MountFile = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
      Drives = ListDrives();
    } else if (!pOn && MountFile >= 0) {
      ::close(MountFile);
      MountFile = -1;
      Drives.clear();
    }
  }

  void CheckDrives()
  {
    QList<TMountEntry> lNow = ListDrives();
    for (TFileChange& lChange : DiffDrives(Drives, lNow))
      Push(std::move(lChange));
    Drives = std::move(lNow);
  }

  // ---- events ----

  void FlushMove()
  {
    if (!HasMove)
      return;
    HasMove = false;
    Emit(TFileChangeKind::Deleted, MoveIsFolder, MovePath);
    if (MoveIsFolder)
      DropWatchesBelow(MovePath);
  }

  // Whether pEvent may only be placed after the waiting move out (see Handle).
  bool PlacesMoveFirst(const struct inotify_event& pEvent) const
  {
    if ((pEvent.mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_Q_OVERFLOW)) || pEvent.wd == MoveWatch)
      return true;
    const auto lIt = Watches.find(pEvent.wd);
    if (lIt == Watches.end())
      return true;
    const QByteArray& lPath = lIt->second.Path;
    return lPath == MovePath || (lPath.startsWith(MovePath) && lPath.at(MovePath.size()) == '/');
  }

  void Handle(const struct inotify_event& pEvent)
  {
    if (pEvent.mask & IN_Q_OVERFLOW) {
      FlushMove();
      for (const auto& [lId, lRoot] : Roots)
        Emit(TFileChangeKind::Overflow, lRoot.IsFolder, lRoot.Path);
      return;
    }
    // A move out that is not followed by its move in left the followed trees; its watches
    // go before this event is placed (it may come from one of them). Another process may
    // change another watched folder while the kernel queues the two halves of a rename, so
    // an event of such a folder leaves the move waiting for its other half; one of the
    // folder moved out of, from below the moved folder, or another move places it first.
    if (HasMove && !((pEvent.mask & IN_MOVED_TO) && pEvent.cookie == MoveCookie) && PlacesMoveFirst(pEvent))
      FlushMove();
    const auto lIt = Watches.find(pEvent.wd);
    if (lIt == Watches.end())
      return; // a watch dropped before its last events were read
    const TWatch lWatch = lIt->second;
    if (pEvent.mask & IN_IGNORED) {
      DropWatch(pEvent.wd, false);
      return;
    }
    const bool lIsFolder = pEvent.mask & IN_ISDIR;
    const QByteArray lPath =
        pEvent.len ? JoinPath(lWatch.Path, pEvent.name, strnlen(pEvent.name, pEvent.len)) : lWatch.Path;
    const auto lRoot = Roots.find(lWatch.Root);
    const bool lRecursive = lRoot != Roots.end() && lRoot->second.Recursive;

    if (pEvent.mask & IN_MOVED_FROM) {
      HasMove = true;
      MoveCookie = pEvent.cookie;
      MoveWatch = pEvent.wd;
      MovePath = lPath;
      MoveIsFolder = lIsFolder;
    } else if (pEvent.mask & IN_MOVED_TO) {
      if (HasMove && pEvent.cookie == MoveCookie) {
        HasMove = false;
        Emit(TFileChangeKind::Renamed, lIsFolder, MovePath, lPath);
        if (lIsFolder) {
          MoveWatches(MovePath, lPath, lWatch.Depth + 1);
          // A folder that was never watched (it moved on before its watch was in place):
          // what it holds now was never reported.
          if (lRecursive && !WatchByPath.contains(lPath))
            WalkFolderBelow(lWatch, lPath, true);
        }
      } else {
        Emit(TFileChangeKind::Created, lIsFolder, lPath);
        if (lIsFolder && lRecursive)
          WalkFolderBelow(lWatch, lPath, false);
      }
    } else if (pEvent.mask & IN_CREATE) {
      Emit(TFileChangeKind::Created, lIsFolder, lPath);
      if (lIsFolder && lRecursive)
        WalkFolderBelow(lWatch, lPath, true);
    } else if (pEvent.mask & IN_DELETE) {
      Emit(TFileChangeKind::Deleted, lIsFolder, lPath);
    } else if (pEvent.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
      // A folder below a root is reported by its parent; a root only here.
      if (lWatch.Depth == 0 && lRoot != Roots.end() && lRoot->second.Path == lWatch.Path) {
        Emit(TFileChangeKind::Deleted, lRoot->second.IsFolder, lWatch.Path);
        if (pEvent.mask & IN_MOVE_SELF)
          DropWatchesBelow(lWatch.Path);
      }
    } else if (pEvent.mask & IN_ATTRIB) {
      Emit(TFileChangeKind::Attributes, lIsFolder, lPath);
    } else if (pEvent.mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
      Emit(TFileChangeKind::Modified, lIsFolder, lPath);
    }
  }

  void WalkFolderBelow(const TWatch& pParent, const QByteArray& pPath, bool pReportContent)
  {
    if (pParent.Depth + 1 > W.fLimits.MaxDepth) {
      MarkPartial(pParent.Root);
      return;
    }
    if (PseudoMounts.contains(pPath))
      return;
    WalkTree(pParent.Root, pPath, pParent.Depth + 1, pReportContent);
  }

  // Reads what the kernel queued, a bounded number of buffers at a time.
  void ReadEvents(char* pBuffer, size_t pSize)
  {
    for (int lRead = 0; lRead < cReadsPerWake && !W.fStop.load(std::memory_order_acquire); ++lRead) {
      const ssize_t lLength = ::read(W.fInotify, pBuffer, pSize);
      if (lLength <= 0) {
        if (lLength < 0 && errno == EINTR)
          continue;
        if (HasMove) {
          struct pollfd lPoll
          {
            W.fInotify, POLLIN, 0
          };
          if (::poll(&lPoll, 1, cMovePairWaitMs) > 0)
            continue;
          FlushMove();
        }
        return;
      }
      for (ssize_t lAt = 0; lAt + ssize_t(sizeof(inotify_event)) <= lLength;) {
        const auto* lEvent = reinterpret_cast<const struct inotify_event*>(pBuffer + lAt);
        Handle(*lEvent);
        lAt += ssize_t(sizeof(inotify_event)) + lEvent->len;
      }
    }
  }
};

// ---- the watcher -------------------------------------------------------------------------

TChangeWatcher::TChangeWatcher(TReceiver pReceiver, TChangeWatcherLimits pLimits)
    : fReceiver(std::move(pReceiver))
    , fLimits(pLimits)
{
  const int lSystem = SystemMaxUserWatches();
  fMaxWatches = lSystem > 0 ? lSystem : cFallbackMaxWatches;
  if (fLimits.MaxWatches > 0)
    fMaxWatches = std::min(fMaxWatches, fLimits.MaxWatches);
  fLimits.MaxDepth = std::max(0, fLimits.MaxDepth);
  fLimits.ReadBufferSize = std::max<size_t>(fLimits.ReadBufferSize, sizeof(inotify_event) + NAME_MAX + 1);
  fLimits.MaxBatch = std::max<size_t>(fLimits.MaxBatch, 1);

  fInotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fInotify < 0) {
    fError = errno;
    return;
  }
  fWake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fWake < 0) {
    fError = errno;
    return;
  }
  try {
    fRunning.store(true, std::memory_order_release);
    fThread = std::thread([this] { Run(); });
  } catch (const std::system_error& e) {
    fRunning.store(false, std::memory_order_release);
    fError = e.code().value() ? e.code().value() : EAGAIN;
  }
}

TChangeWatcher::~TChangeWatcher()
{
  fStop.store(true, std::memory_order_release);
  Wake();
  if (fThread.joinable())
    fThread.join();
  if (fWake >= 0)
    ::close(fWake);
  if (fInotify >= 0)
    ::close(fInotify);
}

void TChangeWatcher::Wake() noexcept
{
  if (fWake < 0)
    return;
  const uint64_t lOne = 1;
  [[maybe_unused]] const ssize_t lWritten = ::write(fWake, &lOne, sizeof lOne);
}

int TChangeWatcher::Enqueue(TRequest pRequest)
{
  if (!fRunning.load(std::memory_order_acquire))
    return fError ? fError : ESHUTDOWN;
  {
    std::lock_guard lGuard(fLock);
    pRequest.Sequence = ++fRequested;
    fRequests.push_back(std::move(pRequest));
  }
  Wake();
  return 0;
}

int TChangeWatcher::AddTree(const QString& pPath, bool pRecursive, bool pReportStart)
{
  if (pPath.isEmpty())
    return ENOENT;
  if (FileNameHasNul(pPath))
    return EINVAL;
  const QByteArray lPath = WithoutTrailingDelimiter(EncodeFileName(pPath));
  struct statx lStat;
  if (const int lError = StatAt(AT_FDCWD, lPath.constData(), TFollowLinks::No, STATX_TYPE, lStat))
    return lError;
  if (const auto lMount = FindMountOfPath(pPath); lMount && IsPseudoFileSystemType(lMount->FileSystemType))
    return EOPNOTSUPP;
  return Enqueue({TRequestKind::AddTree, lPath, pRecursive, pReportStart});
}

void TChangeWatcher::RemoveTree(const QString& pPath)
{
  if (pPath.isEmpty() || FileNameHasNul(pPath))
    return;
  Enqueue({TRequestKind::RemoveTree, WithoutTrailingDelimiter(EncodeFileName(pPath))});
}

void TChangeWatcher::WatchDrives(bool pOn)
{
  Enqueue({TRequestKind::Drives, {}, pOn});
}

bool TChangeWatcher::WaitForRequests(std::chrono::milliseconds pGuard) const
{
  std::unique_lock lGuard(fLock);
  const uint64_t lTarget = fRequested;
  return fDone.wait_for(lGuard, pGuard, [&] {
    return fCompleted >= lTarget || !fRunning.load(std::memory_order_acquire);
  }) && fCompleted >= lTarget;
}

bool TChangeWatcher::Synchronize(std::chrono::milliseconds pGuard)
{
  return Enqueue({TRequestKind::Synchronize, {}}) == 0 && WaitForRequests(pGuard);
}

void TChangeWatcher::Run()
{
  try {
    TState lState(*this);
    // Aligned for the events read into it.
    std::unique_ptr<uint64_t[]> lBuffer(new uint64_t[(fLimits.ReadBufferSize + 7) / 8]);
    char* const lBytes = reinterpret_cast<char*>(lBuffer.get());
    const size_t lSize = (fLimits.ReadBufferSize + 7) / 8 * 8;
    while (!fStop.load(std::memory_order_acquire)) {
      struct pollfd lPoll[3] = {{fWake, POLLIN, 0}, {fInotify, POLLIN, 0}, {lState.MountFile, POLLPRI, 0}};
      if (::poll(lPoll, lState.MountFile >= 0 ? 3 : 2, -1) < 0) {
        if (errno == EINTR)
          continue;
        break;
      }
      if (lPoll[0].revents & POLLIN) {
        uint64_t lCount;
        [[maybe_unused]] const ssize_t lRead = ::read(fWake, &lCount, sizeof lCount);
      }
      if (fStop.load(std::memory_order_acquire))
        break;

      std::deque<TRequest> lRequests;
      {
        std::lock_guard lGuard(fLock);
        lRequests.swap(fRequests);
      }
      uint64_t lLast = 0;
      bool lDrain = false; // a synchronization reads what the queue holds, woken or not
      for (const TRequest& lRequest : lRequests) {
        switch (lRequest.Kind) {
        case TRequestKind::AddTree: lState.AddRoot(lRequest.Path, lRequest.Flag, lRequest.ReportStart); break;
        case TRequestKind::RemoveTree: lState.RemoveRoot(lRequest.Path); break;
        case TRequestKind::Drives: lState.SetDrives(lRequest.Flag); break;
        case TRequestKind::Synchronize: lDrain = true; break;
        }
        lLast = lRequest.Sequence;
      }

      if ((lPoll[1].revents & POLLIN) || lDrain)
        lState.ReadEvents(lBytes, lSize);
      if (lState.MountFile >= 0 && (lPoll[2].revents & (POLLPRI | POLLERR)))
        lState.CheckDrives();
      lState.Flush();

      if (lLast) {
        std::lock_guard lGuard(fLock);
        fCompleted = std::max(fCompleted, lLast);
        fDone.notify_all();
      }
    }
  } catch (const std::exception&) {
    // Out of memory in the reader: the watcher stops; waiters are released below.
  }
  std::lock_guard lGuard(fLock);
  fRunning.store(false, std::memory_order_release);
  fDone.notify_all();
}
