// Shared by the drive watcher tests: a file-system root over a test tree whose drive
// watcher is a notifier the test can hand events to, and which counts the watchers made
// and ended and tells when it is destroyed.
#pragma once

#include "tests/core/ShellChangeNotifierTestSupport.h"
#include "tests/scanning/RootsTestSupport.h"

#include <atomic>
#include <memory>

namespace DriveWatcherTest {

using namespace RootsTest;

// The events the drive watcher wants: neDriveRemove, neDriveSpaceChange, neMediaRemove and
// neServerDisconnect.
inline constexpr uint64_t cDriveEventsMask = 0x20A80;

// What a root's watchers did; shared with the root, so that it outlives it.
struct TWatcherLog
{
  std::atomic<int> Made{0};
  std::atomic<int> Ended{0};
  // A watcher was made after the test's Dispose returned.
  std::atomic<bool> MadeAfterDisposal{false};
  std::atomic<bool> Disposed{false};
  std::atomic<bool> RootDestroyed{false};
  std::atomic<TTestNotifier*> Last{nullptr};
};

// A test notifier that tells the log when it ends.
class TLoggedNotifier : public TTestNotifier
{
public:
  TLoggedNotifier(std::shared_ptr<TWatcherLog> pLog, QThread* pOwnerThread)
      : TTestNotifier(true, TChangeWatcherLimits{}, pOwnerThread)
      , fLog(std::move(pLog))
  {
  }
  ~TLoggedNotifier() override
  {
    fLog->Last.store(nullptr);
    fLog->Ended.fetch_add(1);
  }

private:
  std::shared_ptr<TWatcherLog> fLog;
};

class TWatchedRoot : public TFsRoot
{
public:
  // pDrive: the drive text the root folder answers.
  TWatchedRoot(const QString& pPath, const QString& pDrive, std::shared_ptr<TWatcherLog> pLog = nullptr)
      : TFsRoot(pPath)
      , Log(pLog ? std::move(pLog) : std::make_shared<TWatcherLog>())
  {
    Folder()->SetText(RootDriveInfoColumn, pDrive);
  }
  ~TWatchedRoot() override { Log->RootDestroyed.store(true); }

  using TFileSystemRoot::StartDriveWatcher;
  // The test notifier of the watcher (nil without one).
  TTestNotifier* Notifier() const { return Log->Last.load(); }

  // Disposes and tells the log (a watcher made from now on is one too many).
  void DisposeAndLog()
  {
    Dispose();
    Log->Disposed.store(true);
  }

  const std::shared_ptr<TWatcherLog> Log;

protected:
  std::unique_ptr<TQivShellChangeNotifier> NewDriveChangeNotifier(QThread* pOwnerThread) override
  {
    if (Log->Disposed.load())
      Log->MadeAfterDisposal.store(true);
    auto lNotifier = std::make_unique<TLoggedNotifier>(Log, pOwnerThread);
    Log->Last.store(lNotifier.get());
    Log->Made.fetch_add(1);
    return lNotifier;
  }
};

} // namespace DriveWatcherTest
