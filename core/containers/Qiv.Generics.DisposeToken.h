// The dispose token: a shared flag, disposed or not, that outlives its owner.
//
// Protocol: the owner creates a token when it is constructed, answers a query for
// IDisposeToken by handing out the token (it keeps its own reference count), and disposes
// it first thing in its own Dispose. Objects that point to the owner without a counted
// reference take the token when they are constructed and check IsDisposed before they
// report anything through the owner.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"

#include <atomic>

// The flag is written once, from false to true, and may be read from any thread.
class TDisposeToken : public TDisposableObject, public virtual IDisposeToken
{
public:
  TDisposeToken() = default;
  void Dispose() override { fIsDisposed.store(true, std::memory_order_release); }
  bool IsDisposed() override { return fIsDisposed.load(std::memory_order_acquire); }

private:
  std::atomic<bool> fIsDisposed{false};
};
