// TUpdateAggregator: merges bursts of update requests into few runs of one update
// procedure, so that views catch up at most once per interval instead of once per change.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.Threading.h"

#include <atomic>
#include <cstdint>
#include <functional>

// Something that can be told to do its one thing. Update aggregators are held through it.
class IExecutable : public virtual IInterface
{
public:
  virtual void Execute() = 0;
};

// Runs the first update request of a quiet period at once; every request that arrives
// while that run is under way or during the following interval is folded into exactly one
// further run, which starts when both are over. The procedure never runs twice at the
// same time and never on the stack of Execute.
//
// - Execute may be called from any thread.
// - pAsync true runs the procedure on a worker of the process-wide pool; false on the
//   main thread (through its event loop; the main thread must process its queue).
// - pOneExecutionAtATime true measures the interval from the end of a run, false from
//   its start.
// - Dispose is final: pending runs are dropped and Execute does nothing any more.
// The runs are delayed procedures on the process-wide pool; each holds a reference to the
// aggregator until it has run or been dropped.
class TUpdateAggregator : public TDisposableObject, public virtual ICancellationIndicator, public virtual IExecutable
{
public:
  TUpdateAggregator(std::function<void()> pProcedureToExecute, bool pAsync, int32_t pUpdateInterval,
                    bool pOneExecutionAtATime);

  // Registers one update request and returns at once.
  void Execute() override;
  // The state of the aggregator's own token: true once disposed.
  bool IsCancellationRequested() override;
  // Cancels the token; tolerates a second call.
  void Dispose() override;

private:
  void QueueRunPart();
  void QueueIntervalPart();
  void RunPart();
  // After the procedure: starts the interval (one execution at a time) and finishes the
  // run part.
  void EndRun();
  void IntervalPart();
  // Marks pPart finished; the part that finishes last closes the cycle and restarts it
  // when requests arrived during it.
  void PartFinished(uint8_t pPart);

  std::atomic<int32_t> fUpdateCount{0};
  const Ref<ICancellationToken> fCancellationToken;
  const int32_t fUpdateInterval;
  const std::function<void()> fProcedureToExecute;
  const bool fAsync;
  // The parts of the current cycle that have not finished yet: fExecuting (the run part)
  // and fResetting (the interval part), kept in one word so that exactly one part sees
  // itself finish last and closes the cycle.
  static constexpr uint8_t fExecuting = 1;
  static constexpr uint8_t fResetting = 2;
  std::atomic<uint8_t> fPendingParts{0};
  const bool fOneExecutionAtATime;
};
