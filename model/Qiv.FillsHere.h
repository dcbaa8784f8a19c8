// Fills of file children on the asking thread.
//
// Asking a folder for its files starts a fill that reads them from the folder's source on
// the global pool. A reader that asks from a worker of its own, and would only wait for
// the fill (an export preparing a folder's rows), opens a TFillsHereScope: while it lives,
// fills asked for on that thread run on that thread, before the answer is handed back,
// instead of going through the global pool. Other threads are not affected; scopes nest.
#pragma once

class TFillsHereScope
{
public:
  TFillsHereScope() noexcept { ++Depth(); }
  ~TFillsHereScope() { --Depth(); }
  TFillsHereScope(const TFillsHereScope&) = delete;
  TFillsHereScope& operator=(const TFillsHereScope&) = delete;

  // A scope lives on the calling thread.
  static bool Active() noexcept { return Depth() > 0; }

private:
  static int& Depth() noexcept
  {
    thread_local int tDepth = 0;
    return tDepth;
  }
};
