// A file-system root whose end of scan can be waited for, made directly or by the container
// (from the root arguments): the whole-tree benchmarks and the sample windows scan with it.
#pragma once

#include "scanning/Qiv.Roots.FileSystem.h"

#include <QVariantList>
#include <condition_variable>
#include <mutex>

class TBenchScanRoot : public TFileSystemRoot
{
public:
  using TFileSystemRoot::TFileSystemRoot;
  explicit TBenchScanRoot(const QVariantList& pArguments)
      : TFileSystemRoot(TRootArguments::From(pArguments))
  {
  }
  void ScanFinished() override
  {
    TFileSystemRoot::ScanFinished();
    std::lock_guard lLock(fLock);
    fDone = true;
    fFinished.notify_all();
  }
  // Scans and waits for this scan's end (a root may be scanned again).
  void ScanAndWait()
  {
    {
      std::lock_guard lLock(fLock);
      fDone = false;
    }
    Scan();
    std::unique_lock lLock(fLock);
    fFinished.wait(lLock, [this] { return fDone; });
  }

private:
  std::mutex fLock;
  std::condition_variable fFinished;
  bool fDone = false;
};
