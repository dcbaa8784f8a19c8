// A guard against an event loop that never ends: when the loop still runs pAfter after the
// guard was made, it is ended with exit code 1 and Fired answers true. The guard stops with
// its owner, so that it never ends a later test's loop (all tests of a program may share one
// process) nor touches what the test kept, as a timer left running would. Main thread only.
#pragma once

#include <QTimer>
#include <chrono>

class TEventLoopGuard
{
public:
  explicit TEventLoopGuard(std::chrono::milliseconds pAfter = std::chrono::seconds(60));
  TEventLoopGuard(const TEventLoopGuard&) = delete;
  TEventLoopGuard& operator=(const TEventLoopGuard&) = delete;
  bool Fired() const { return fFired; }

private:
  QTimer fTimer;
  bool fFired = false;
};
