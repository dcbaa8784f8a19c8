// Shared by the shell change notifier tests: a notifier whose clock the test sets and
// whose notifications the test can hand in, a recorder of OnChange calls, and a wait
// that runs the owner thread's events until a condition holds (with a generous guard).
#pragma once

#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

inline constexpr int cNotifierGuardMs = 20000;

class TTestNotifier : public TQivShellChangeNotifier
{
public:
  using TQivShellChangeNotifier::TQivShellChangeNotifier;

  void Notify(TNotificationEvent pEvent, const QString& pPath1, const QString& pPath2 = {}, bool pIsFolder = false)
  {
    HandleChangeEvent(pEvent, pPath1, pPath2, pIsFolder);
  }
  std::atomic<uint64_t> Now{100000};

protected:
  uint64_t Ticks() const override { return Now.load(); }
};

struct TNotified
{
  TNotificationEvent Event;
  QString Path1;
  QString Path2;
  bool OnOwnerThread;
};

class TNotifiedRecorder
{
public:
  void Attach(TQivShellChangeNotifier& pNotifier)
  {
    QThread* const lOwner = QThread::currentThread();
    pNotifier.OnChange = [this, lOwner](TQivShellChangeNotifier*, TNotificationEvent e, const QString& p1,
                                        const QString& p2) {
      std::lock_guard lGuard(fLock);
      fNotified.push_back({e, p1, p2, QThread::currentThread() == lOwner});
    };
  }
  std::vector<TNotified> All() const
  {
    std::lock_guard lGuard(fLock);
    return fNotified;
  }
  bool Has(TNotificationEvent pEvent, const QString& pPath1, const QString& pPath2 = {}) const
  {
    for (const TNotified& n : All())
      if (n.Event == pEvent && n.Path1 == pPath1 && (pPath2.isEmpty() || n.Path2 == pPath2))
        return true;
    return false;
  }

private:
  mutable std::mutex fLock;
  std::vector<TNotified> fNotified;
};

// Runs the events of this thread until pDone answers true; false when the guard ran out.
inline bool RunEventsUntil(const std::function<bool()>& pDone, int pGuardMs = cNotifierGuardMs)
{
  QDeadlineTimer lGuard(pGuardMs);
  while (!pDone()) {
    if (lGuard.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

// A temporary folder whose content is removed through descriptors.
class TNotifierTestFolder
{
public:
  TNotifierTestFolder() { fFolder.setAutoRemove(false); }
  ~TNotifierTestFolder() { RemoveTreeAt(EncodeFileName(fFolder.path())); }
  TNotifierTestFolder(const TNotifierTestFolder&) = delete;
  TNotifierTestFolder& operator=(const TNotifierTestFolder&) = delete;

  QString Path() const { return fFolder.path(); }
  QString operator/(const QString& pName) const { return fFolder.path() + u'/' + pName; }

private:
  QTemporaryDir fFolder;
};

inline bool WriteFile(const QString& pPath, const QByteArray& pContent = "x")
{
  const int lFile = ::open(EncodeFileName(pPath).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (lFile < 0)
    return false;
  const bool lWritten = ::write(lFile, pContent.constData(), size_t(pContent.size())) == pContent.size();
  return ::close(lFile) == 0 && lWritten;
}
