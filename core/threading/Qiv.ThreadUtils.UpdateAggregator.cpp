#include "core/threading/Qiv.ThreadUtils.UpdateAggregator.h"

// A cycle has two parts: the run part (the procedure, on a worker or the main thread) and
// the interval part (a delayed procedure on a worker). Requests during the cycle only
// raise the count; the part that finishes last resets the count and, when requests came
// meanwhile, starts the next cycle at once. Both parts are delayed procedures whose token
// is the aggregator itself, so Dispose drops whatever is still pending.

TUpdateAggregator::TUpdateAggregator(std::function<void()> pProcedureToExecute, bool pAsync, int32_t pUpdateInterval,
                                     bool pOneExecutionAtATime)
    : fCancellationToken(TCancellationToken::Construct())
    , fUpdateInterval(pUpdateInterval)
    , fProcedureToExecute(std::move(pProcedureToExecute))
    , fAsync(pAsync)
    , fOneExecutionAtATime(pOneExecutionAtATime)
{
}

void TUpdateAggregator::Execute()
{
  if (fUpdateCount.fetch_add(1, std::memory_order_acq_rel) + 1 != 1)
    return; // a cycle is under way; the count remembers this request
  // A disposed aggregator keeps its count above zero, so it never starts again.
  if (fCancellationToken->IsCancellationRequested())
    return;
  fPendingParts.store(fExecuting | fResetting, std::memory_order_release);
  QueueRunPart();
  if (!fOneExecutionAtATime)
    QueueIntervalPart();
}

bool TUpdateAggregator::IsCancellationRequested()
{
  return fCancellationToken->IsCancellationRequested();
}

void TUpdateAggregator::Dispose()
{
  fCancellationToken->Cancel();
}

void TUpdateAggregator::QueueRunPart()
{
  Ref<TUpdateAggregator> lSelf(this);
  TDelayedProcedure::CreateAndQueue([lSelf] { lSelf->RunPart(); }, 0, fAsync, Ref<ICancellationIndicator>(this));
}

void TUpdateAggregator::QueueIntervalPart()
{
  Ref<TUpdateAggregator> lSelf(this);
  TDelayedProcedure::CreateAndQueue([lSelf] { lSelf->IntervalPart(); }, fUpdateInterval, true,
                                    Ref<ICancellationIndicator>(this));
}

void TUpdateAggregator::RunPart()
{
  // The run ends also when the procedure raises, so that one failure does not stop all
  // later updates; the exception then goes on to the pool's handling.
  try {
    if (!IsCancellationRequested())
      fProcedureToExecute();
  } catch (...) {
    EndRun();
    throw;
  }
  EndRun();
}

void TUpdateAggregator::EndRun()
{
  if (fOneExecutionAtATime)
    QueueIntervalPart();
  PartFinished(fExecuting);
}

void TUpdateAggregator::IntervalPart()
{
  PartFinished(fResetting);
}

void TUpdateAggregator::PartFinished(uint8_t pPart)
{
  const uint8_t lPending = fPendingParts.fetch_and(static_cast<uint8_t>(~pPart), std::memory_order_acq_rel);
  if ((lPending & ~pPart) != 0)
    return; // the other part is still pending and will close the cycle
  if (fUpdateCount.exchange(0, std::memory_order_acq_rel) > 1)
    Execute();
}
