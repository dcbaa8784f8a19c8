/*
 * Runs the subscribed handlers one after another outside gLock. Notify works on a copy of the list
 * and enters its thread in RunningOn around each call; Unsubscribe marks the entry Removed, then
 * sleeps on gCallEnded until no other thread is listed there. Shared pointers keep an entry alive
 * for a pass that copied it before its removal.
 */
#include "model/Qiv.ModelSettings.Changes.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct TSubscription
{
  int Cookie = 0;
  TModelSettingsChangedEvent Handler;
  bool Removed = false;                   // guarded by gLock
  std::vector<std::thread::id> RunningOn; // guarded by gLock: one entry per running call
};

std::mutex gLock;
std::condition_variable gCallEnded;
std::vector<std::shared_ptr<TSubscription>> gSubscriptions; // guarded by gLock
int gNextCookie = 1;                                        // guarded by gLock

// Call under gLock. The caller's own calls don't count, or a handler unsubscribing itself would
// wait for its own end.
bool RunsElsewhere(const TSubscription& pSubscription)
{
  const std::thread::id lSelf = std::this_thread::get_id();
  return std::any_of(pSubscription.RunningOn.begin(), pSubscription.RunningOn.end(),
                     [lSelf](std::thread::id pThread) { return pThread != lSelf; });
}

} // namespace

int TModelSettingsChange::Subscribe(TModelSettingsChangedEvent pHandler)
{
  if (!pHandler)
    return 0;
  auto lSubscription = std::make_shared<TSubscription>();
  lSubscription->Handler = std::move(pHandler);
  std::lock_guard lGuard(gLock);
  lSubscription->Cookie = gNextCookie++;
  gSubscriptions.push_back(lSubscription);
  return lSubscription->Cookie;
}

void TModelSettingsChange::Unsubscribe(int pCookie)
{
  if (pCookie == 0)
    return;
  std::unique_lock lLock(gLock);
  auto lFound = std::find_if(gSubscriptions.begin(), gSubscriptions.end(),
                             [pCookie](const auto& pSubscription) { return pSubscription->Cookie == pCookie; });
  if (lFound == gSubscriptions.end())
    return;
  std::shared_ptr<TSubscription> lSubscription = *lFound;
  gSubscriptions.erase(lFound);
  // Set before the wait, which releases gLock: a pass holding an older copy must skip this entry.
  lSubscription->Removed = true;
  gCallEnded.wait(lLock, [&lSubscription] { return !RunsElsewhere(*lSubscription); });
}

void TModelSettingsChange::Notify(TUpdateLevel pUpdateLevel)
{
  std::vector<std::shared_ptr<TSubscription>> lSubscriptions;
  {
    std::lock_guard lGuard(gLock);
    lSubscriptions = gSubscriptions;
  }
  const std::thread::id lSelf = std::this_thread::get_id();
  for (const std::shared_ptr<TSubscription>& lSubscription : lSubscriptions) {
    {
      std::lock_guard lGuard(gLock);
      if (lSubscription->Removed)
        continue;
      // Under the same lock as the Removed test, so Unsubscribe cannot return between test and
      // call.
      lSubscription->RunningOn.push_back(lSelf);
    }
    // The destructor also runs when the handler throws, so a waiting Unsubscribe still wakes.
    struct TCallEnd
    {
      TSubscription& Subscription;
      std::thread::id Thread;
      ~TCallEnd()
      {
        {
          std::lock_guard lGuard(gLock);
          auto& lRunning = Subscription.RunningOn;
          // Erases one entry only: after a nested Notify, [A, A] becomes [A] and the outer call
          // still counts.
          lRunning.erase(std::find(lRunning.begin(), lRunning.end(), Thread));
        }
        gCallEnded.notify_all();
      }
    } lCallEnd{*lSubscription, lSelf};
    lSubscription->Handler(pUpdateLevel);
  }
}

int TModelSettingsChange::Count()
{
  std::lock_guard lGuard(gLock);
  return static_cast<int>(gSubscriptions.size());
}
