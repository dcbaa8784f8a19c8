// Shared by the change-watcher tests: a receiver that keeps every record (and which call
// brought it), lets the test wait (with a generous guard) until a wanted record has
// arrived and can hold the reader thread in a call while the test makes changes; and a
// temporary folder removed through descriptors (hostile names included).
#pragma once

#include "platform/Platform.ChangeNotify.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

inline constexpr std::chrono::seconds cChangeGuard{20};

class TChangeCollector
{
public:
  TChangeWatcher::TReceiver Receiver()
  {
    return [this](std::vector<TFileChange>& pChanges) {
      std::unique_lock lGuard(fLock);
      fCallStarts.push_back(fChanges.size());
      for (TFileChange& lChange : pChanges)
        fChanges.push_back(std::move(lChange));
      fArrived.notify_all();
      if (!fHoldNext)
        return;
      fHoldNext = false;
      fHeld = true;
      fArrived.notify_all();
      fArrived.wait_for(lGuard, cChangeGuard, [this] { return !fHeld; });
    };
  }

  // The next receiver call keeps its records and then holds the reader thread until
  // Release: what happens meanwhile queues up in the kernel and comes in the next read.
  void HoldNextCall()
  {
    std::lock_guard lGuard(fLock);
    fHoldNext = true;
  }
  // Waits until a call is held; false when the guard ran out.
  bool WaitUntilHeld()
  {
    std::unique_lock lGuard(fLock);
    return fArrived.wait_for(lGuard, cChangeGuard, [this] { return fHeld; });
  }
  // Lets a held call return (and cancels a hold not yet used).
  void Release()
  {
    std::lock_guard lGuard(fLock);
    fHoldNext = false;
    fHeld = false;
    fArrived.notify_all();
  }

  // The records of each receiver call, in the order of the calls.
  std::vector<std::vector<TFileChange>> Calls() const
  {
    std::lock_guard lGuard(fLock);
    std::vector<std::vector<TFileChange>> lCalls;
    for (size_t i = 0; i < fCallStarts.size(); ++i) {
      const size_t lEnd = i + 1 < fCallStarts.size() ? fCallStarts[i + 1] : fChanges.size();
      lCalls.emplace_back(fChanges.begin() + std::ptrdiff_t(fCallStarts[i]), fChanges.begin() + std::ptrdiff_t(lEnd));
    }
    return lCalls;
  }

  // Waits until a record satisfies pWanted; false when the guard ran out.
  bool WaitFor(const std::function<bool(const TFileChange&)>& pWanted, std::chrono::seconds pGuard = cChangeGuard)
  {
    std::unique_lock lGuard(fLock);
    return fArrived.wait_for(lGuard, pGuard, [&] {
      for (const TFileChange& lChange : fChanges)
        if (pWanted(lChange))
          return true;
      return false;
    });
  }
  bool WaitFor(TFileChangeKind pKind, const QString& pPath, const QString& pNewPath = {})
  {
    return WaitFor([&](const TFileChange& c) {
      return c.Kind == pKind && c.Path == pPath && (pNewPath.isEmpty() || c.NewPath == pNewPath);
    });
  }

  std::vector<TFileChange> Changes() const
  {
    std::lock_guard lGuard(fLock);
    return fChanges;
  }
  int Count(const std::function<bool(const TFileChange&)>& pWanted) const
  {
    int lCount = 0;
    for (const TFileChange& lChange : Changes())
      lCount += pWanted(lChange) ? 1 : 0;
    return lCount;
  }
  // Whether any record names pPath (as the item, the new path, or below either).
  bool Mentions(const QString& pPath) const
  {
    const auto lBelow = [&](const QString& p) { return p == pPath || p.startsWith(pPath + u'/'); };
    return Count([&](const TFileChange& c) { return lBelow(c.Path) || lBelow(c.NewPath); }) > 0;
  }

private:
  mutable std::mutex fLock;
  std::condition_variable fArrived;
  std::vector<TFileChange> fChanges;
  std::vector<size_t> fCallStarts; // where the records of each call begin in fChanges
  bool fHoldNext = false;
  bool fHeld = false;
};

// A temporary folder whose content is removed through descriptors.
class TChangeTestFolder
{
public:
  TChangeTestFolder() { fFolder.setAutoRemove(false); }
  ~TChangeTestFolder() { RemoveTreeAt(EncodeFileName(fFolder.path())); }
  TChangeTestFolder(const TChangeTestFolder&) = delete;
  TChangeTestFolder& operator=(const TChangeTestFolder&) = delete;

  QString Path() const { return fFolder.path(); }
  QString operator/(const QString& pName) const { return fFolder.path() + u'/' + pName; }

private:
  QTemporaryDir fFolder;
};

inline bool MakeFile(const QString& pPath, const QByteArray& pContent = "x")
{
  const int lFile = ::open(EncodeFileName(pPath).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (lFile < 0)
    return false;
  const bool lWritten = ::write(lFile, pContent.constData(), size_t(pContent.size())) == pContent.size();
  return ::close(lFile) == 0 && lWritten;
}
inline bool MakeFolder(const QString& pPath)
{
  return ::mkdir(EncodeFileName(pPath).constData(), 0755) == 0;
}
inline bool RenameItem(const QString& pFrom, const QString& pTo)
{
  return ::rename(EncodeFileName(pFrom).constData(), EncodeFileName(pTo).constData()) == 0;
}
