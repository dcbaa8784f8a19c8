// The retry rules of the object stores' storage operations and of throttled answers.
//
// TCloudRetry::Run runs an operation and repeats it when it fails in a way the rule
// repeats: the first wait is 900 ms plus a random part below 200 ms (unless the net
// settings' RetryFirstWaitMs gives one), each retry writes
// "Retry: " and the budget left to the debug log, waits on the calling thread and runs
// the operation again from its start with the wait doubled (but in the region form). When the budget is used the
// last failure is raised as an EOSError with the rule's code. Two forms:
//   S3Form: repeats an answer that was invalid or a connection that was reset (budget 3:
//     five attempts, retries logged with 3, 2, 1 and 0); another failure of the HTTP layer
//     becomes EOSError code 1 with its message; a cancelled request passes unchanged.
//   S3RegionForm: the S3 form with a fixed wait: every retry waits twice the first wait,
//     the wait does not grow (the bucket-region lookup).
//   BlobForm: repeats the failures of the HTTP client below HTTP (resolve, connect, TLS,
//     an invalid answer or a reset, a time-out: four attempts, retries logged with 3, 2
//     and 1); once the budget is used the failure becomes EOSError 12007; a failed answer
//     (too large, a refused redirect) and a cancelled request pass unchanged.
// Anything else an operation raises passes unchanged.
//
// TThrottleWait decides whether a throttled answer (429 or 503) is waited out: for the
// time its Retry-After header gives (seconds or an HTTP date), else for a wait that
// doubles from 2 s (the net settings' ThrottleFirstWaitMs), as long as the waits so far
// stay within the maximum throttle wait (minutes; negative: no limit; 0: never waits). The
// main thread never waits.
//
// Threads: any thread; the waits block the calling thread and end early once the
// cancellation check answers true (asked at the start and when the process announces an
// event, see TSystem::Delay).
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <QByteArray>
#include <cstdint>
#include <exception>
#include <functional>

struct TCloudRetryRule
{
  // True for a failure the rule repeats.
  bool (*Repeats)(const std::exception& pFailure);
  // The lowest budget that still allows a retry (0: the S3 form, 1: the Blob form).
  int LowestRetry;
  // The code of the EOSError raised once the budget is used.
  uint32_t GiveUpCode;
  // The code a failure of the HTTP layer that is not repeated becomes; 0 keeps it as it is.
  uint32_t OtherNetworkFailureCode;
  // A retry waits WaitScale times the current wait; after it the current wait is
  // multiplied by WaitGrowth.
  uint32_t WaitScale = 1;
  uint32_t WaitGrowth = 2;
};

class TCloudRetry
{
public:
  TCloudRetry() = delete;

  static constexpr int cRetries = 3;

  // 900 ms plus a random part below 200 ms, or the net settings' RetryFirstWaitMs: the first
  // wait of an operation.
  static uint32_t FirstWait();

  static const TCloudRetryRule& S3Form();
  static const TCloudRetryRule& S3RegionForm();
  static const TCloudRetryRule& BlobForm();

  // The wait before retry pRetry (0 for the first) of an operation whose first wait is
  // pWait.
  static uint32_t WaitBefore(const TCloudRetryRule& pRule, uint32_t pWait, int pRetry) noexcept;

  // Runs pOperation under pRule with the wait pWait before the first retry and the budget
  // pRetriesLeft. pCancelled (may be empty) ends a wait early; the operation then runs
  // once more, so that its own cancellation check reports it.
  template <class F>
  static auto Run(const TCloudRetryRule& pRule, F&& pOperation, uint32_t pWait, int pRetriesLeft,
                  const std::function<bool()>& pCancelled = {}) -> decltype(pOperation())
  {
    for (;;) {
      try {
        return pOperation();
      } catch (const std::exception& lFailure) {
        HandleFailure(pRule, lFailure, pRetriesLeft);
      }
      WaitBeforeRetry(pRetriesLeft, pWait * pRule.WaitScale, pCancelled);
      pWait *= pRule.WaitGrowth;
      --pRetriesLeft;
    }
  }

  template <class F>
  static auto Run(const TCloudRetryRule& pRule, F&& pOperation, const std::function<bool()>& pCancelled = {})
      -> decltype(pOperation())
  {
    return Run(pRule, std::forward<F>(pOperation), FirstWait(), cRetries, pCancelled);
  }

private:
  // Returns when pFailure is repeated with pRetriesLeft; otherwise raises what the rule
  // makes of it (from within the handler, so the failure itself can be raised again).
  static void HandleFailure(const TCloudRetryRule& pRule, const std::exception& pFailure, int pRetriesLeft);
  static void WaitBeforeRetry(int pRetriesLeft, uint32_t pWait, const std::function<bool()>& pCancelled);
};

class TThrottleWait
{
public:
  // pMaxThrottleWaitMinutes: the waits of one operation in all; negative: no limit.
  explicit TThrottleWait(int pMaxThrottleWaitMinutes) noexcept;

  // True for the statuses of a throttling server.
  static bool IsThrottled(int pStatus) noexcept;
  // The wait a Retry-After value asks for, in milliseconds: delta seconds or an HTTP date
  // (from pNowUtcMs, milliseconds since 1970); -1 when the value is neither.
  static int64_t RetryAfterMs(const QByteArray& pValue, int64_t pNowUtcMs);

  // For a throttled answer with its Retry-After value: waits and answers true when the
  // request is to be sent again; false when the wait would pass the maximum, on the main
  // thread, or when the cancellation check answered true (the caller raises the answer's
  // error then).
  bool WaitOut(int pStatus, const QByteArray& pRetryAfter, const std::function<bool()>& pCancelled = {});

  // The milliseconds waited so far.
  int64_t Waited() const noexcept { return fWaitedMs; }

  // The next wait WaitOut would take for the answer, or -1 when it would not wait (on the
  // calling thread, at the current time).
  int64_t NextWaitMs(int pStatus, const QByteArray& pRetryAfter) const;

private:
  int fMaxMinutes;
  int64_t fWaitedMs = 0;
  int64_t fNextFallbackMs;
};
