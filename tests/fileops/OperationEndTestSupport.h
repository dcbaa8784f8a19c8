// The end of a file operation, waited for: the engine calls the completion handler on its
// pool; the test waits for the call and reads how many items failed.
#pragma once

#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

struct TOperationEnd
{
  std::mutex Lock;
  std::condition_variable Changed;
  int Calls = 0;
  int Failed = 0;

  TOnOperationFinishedEvent Event()
  {
    return
        [this](const TFileOperationOptions&, const THierarchicalObjects&, const THierarchicalObjects& pFailed, bool) {
          std::lock_guard lGuard(Lock);
          ++Calls;
          Failed += static_cast<int>(pFailed.size());
          Changed.notify_all();
        };
  }
  // True when the operation ended within the guard.
  bool Wait()
  {
    std::unique_lock lLock(Lock);
    return Changed.wait_for(lLock, std::chrono::seconds(60), [this] { return Calls > 0; });
  }
  void Reset()
  {
    std::lock_guard lGuard(Lock);
    Calls = 0;
    Failed = 0;
  }
  int CallCount()
  {
    std::lock_guard lGuard(Lock);
    return Calls;
  }
};
