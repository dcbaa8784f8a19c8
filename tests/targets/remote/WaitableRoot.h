// A root of a remote target whose end of scan a test can wait for: ScanAndWait starts a
// scan and returns when that scan has finished (a guard of two minutes against a hang, not
// a timing). TRoot is the target's root class.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

template <class TRoot>
class TWaitableRoot : public TRoot
{
public:
  using TRoot::TRoot;

  void ScanFinished() override
  {
    TRoot::ScanFinished();
    std::lock_guard lLock(fLock);
    fFinished = true;
    fEvent.notify_all();
  }
  bool ScanAndWait()
  {
    {
      std::lock_guard lLock(fLock);
      fFinished = false;
    }
    this->Scan();
    std::unique_lock lLock(fLock);
    return fEvent.wait_for(lLock, std::chrono::minutes(2), [this] { return fFinished; });
  }

private:
  std::mutex fLock;
  std::condition_variable fEvent;
  bool fFinished = false;
};
