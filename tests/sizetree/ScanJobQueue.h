// The folder jobs that simulated scan threads hand each other (tests and the size-tree
// benchmark): Put adds a folder, Take blocks until a job is there or every thread is idle
// with nothing left (then it answers false), Done ends the job Take handed out.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

class TScanJobQueue
{
public:
  void Put(int pFolder)
  {
    {
      std::lock_guard lGuard(fMutex);
      fJobs.push_back(pFolder);
    }
    fChanged.notify_one();
  }
  bool Take(int& pFolder)
  {
    std::unique_lock lGuard(fMutex);
    fChanged.wait(lGuard, [this] { return !fJobs.empty() || fRunning == 0; });
    if (fJobs.empty())
      return false;
    pFolder = fJobs.front();
    fJobs.pop_front();
    ++fRunning;
    return true;
  }
  void Done()
  {
    {
      std::lock_guard lGuard(fMutex);
      --fRunning;
    }
    fChanged.notify_all();
  }

private:
  std::mutex fMutex;
  std::condition_variable fChanged;
  std::deque<int> fJobs;
  int fRunning = 0;
};
