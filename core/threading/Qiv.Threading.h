// Threading contracts shared by the worker pool, its work items and the code that queues
// work.
#pragma once

#include "core/base/Qiv.Core.h"

// Tells long-running work whether it should stop. Work items keep the indicator they are
// given as a counted reference for as long as they exist; a work item whose indicator
// reports cancellation counts as cancelled. May be asked from any thread.
class ICancellationIndicator : public virtual IInterface
{
public:
  virtual bool IsCancellationRequested() = 0;
};
