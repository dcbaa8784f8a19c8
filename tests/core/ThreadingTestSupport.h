// Helpers of the threading tests: a gate threads wait at, a work item running a closure,
// a main-thread pump with a failure guard, and the milliseconds passed since a start.
#pragma once

#include "core/threading/Qiv.Threading.h"
#include "core/threading/ThreadPool.h"

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// Only a guard against hangs: every wait in the tests ends by an event long before.
inline constexpr auto cFailureGuard = std::chrono::seconds(60);

// The milliseconds passed since pStart.
inline int64_t MillisecondsSince(std::chrono::steady_clock::time_point pStart)
{
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - pStart).count();
}

// A manual-reset event.
class TGate
{
public:
  // Notifies under the lock: a waiter may destroy the gate as soon as it wakes.
  void Open()
  {
    std::lock_guard lGuard(fLock);
    fOpen = true;
    fCondition.notify_all();
  }
  // True when opened before the failure guard ran out.
  bool Wait()
  {
    std::unique_lock lLock(fLock);
    return fCondition.wait_for(lLock, cFailureGuard, [this] { return fOpen; });
  }
  bool IsOpen()
  {
    std::lock_guard lGuard(fLock);
    return fOpen;
  }

private:
  std::mutex fLock;
  std::condition_variable fCondition;
  bool fOpen = false;
};

// Counts up and lets a thread wait for a value.
class TCounter
{
public:
  void Increment()
  {
    std::lock_guard lGuard(fLock);
    ++fValue;
    fCondition.notify_all();
  }
  // True when the value was reached within pBound.
  bool WaitFor(int pValue, std::chrono::steady_clock::duration pBound = cFailureGuard)
  {
    std::unique_lock lLock(fLock);
    return fCondition.wait_for(lLock, pBound, [this, pValue] { return fValue >= pValue; });
  }
  int Value()
  {
    std::lock_guard lGuard(fLock);
    return fValue;
  }

private:
  std::mutex fLock;
  std::condition_variable fCondition;
  int fValue = 0;
};

// A work item that runs a closure (given the item itself).
class TClosureItem : public TBasicWorkItem
{
public:
  explicit TClosureItem(std::function<void(TClosureItem&)> pBody, Ref<ICancellationIndicator> pToken = nullptr,
                        TWorkDoneEvent pOnWorkDone = {})
      : TBasicWorkItem(std::move(pToken), std::move(pOnWorkDone))
      , fBody(std::move(pBody))
  {
  }
  void DoWork() override { fBody(*this); }

private:
  std::function<void(TClosureItem&)> fBody;
};

// Processes the main thread's events until pDone is true; false when the guard ran out.
inline bool PumpMainThreadUntil(const std::function<bool()>& pDone)
{
  const auto lEnd = std::chrono::steady_clock::now() + cFailureGuard;
  while (!pDone()) {
    if (std::chrono::steady_clock::now() > lEnd)
      return false;
    QCoreApplication::processEvents();
    ProcessMainThreadQueue();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}
