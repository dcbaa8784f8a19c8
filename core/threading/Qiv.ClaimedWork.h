// Work that a pool prepares ahead of the thread that uses it (the exporters' row and node
// pools): a piece is made by whoever claims it first, and a count of the jobs still running
// lets their owner wait until none touches its data any more; and work cut into pieces that
// the caller shares with a pool's free workers.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// One piece of work that a pool's job or its user makes, whoever claims it first; the other
// waits until it is done.
class TClaimedWork
{
public:
  TClaimedWork() = default;
  TClaimedWork(const TClaimedWork&) = delete;
  TClaimedWork& operator=(const TClaimedWork&) = delete;

  bool Claim() noexcept { return !fClaimed.exchange(true, std::memory_order_acq_rel); }
  void SetDone()
  {
    {
      std::lock_guard lGuard(fLock);
      fDone.store(true, std::memory_order_release);
    }
    fReady.notify_all();
  }
  bool IsDone() const noexcept { return fDone.load(std::memory_order_acquire); }
  void Wait()
  {
    std::unique_lock lGuard(fLock);
    fReady.wait(lGuard, [this] { return fDone.load(std::memory_order_relaxed); });
  }
  // Whether it was done within pTime.
  bool WaitFor(std::chrono::microseconds pTime)
  {
    std::unique_lock lGuard(fLock);
    return fReady.wait_for(lGuard, pTime, [this] { return fDone.load(std::memory_order_relaxed); });
  }

protected:
  // Not done and unclaimed again, for a piece that is used once more; what its user set
  // before is published to the job that claims it next.
  void Rearm() noexcept
  {
    fDone.store(false, std::memory_order_relaxed);
    fClaimed.store(false, std::memory_order_release);
  }

private:
  std::atomic<bool> fClaimed{false};
  std::atomic<bool> fDone{false};
  std::mutex fLock;
  std::condition_variable fReady;
};

// The jobs of one run still on a pool, and whether their work is still wanted.
class TClaimedWorkJobs
{
public:
  void Begin()
  {
    std::lock_guard lGuard(fLock);
    ++fRunning;
  }
  void End()
  {
    std::lock_guard lGuard(fLock);
    if (--fRunning == 0)
      fIdle.notify_all();
  }
  void WaitIdle()
  {
    std::unique_lock lGuard(fLock);
    fIdle.wait(lGuard, [this] { return fRunning == 0; });
  }
  std::atomic<bool> Canceled{false};

private:
  std::mutex fLock;
  std::condition_variable fIdle;
  int fRunning = 0;
};

class IWorkerThreadPool;

// Runs pPiece(0) .. pPiece(pCount - 1), each once, on the calling thread and on up to
// pHelpers workers of pPool (nil: the caller alone), and returns once every piece has run.
// For work that waits on memory rather than on the processor, where each core adds the
// misses it keeps in flight. The caller takes pieces too, in order, so a piece that no
// worker has taken when the caller gets to it runs on the caller: a busy pool slows the
// work down by nothing, and a worker that starts late finds nothing left and touches
// nothing of the caller's. A piece that raises does not stop the others; the first
// exception is raised again on the caller once every piece has ended.
void RunPieces(IWorkerThreadPool* pPool, size_t pCount, int pHelpers, const std::function<void(size_t)>& pPiece);
