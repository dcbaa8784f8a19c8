// The change event of the program settings as the libraries below settings/ see it: the
// reach of a change (TUpdateLevel) and one process-wide event that the process-wide
// settings object raises after every change, once the new snapshot (Qiv.ModelSettings.h)
// is published. Presenters and their managers subscribe here; they never include settings/.
//
// Threads: any thread may subscribe, unsubscribe and notify. Handlers run synchronously on
// the notifying thread, with no lock held. Unsubscribe returns only when no call of that
// handler runs on another thread any more, and none starts afterwards, so a handler may
// use the object that subscribed it until that object unsubscribes (a handler may also
// unsubscribe itself).
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <cstdint>
#include <functional>

// The reach of a settings change, from the least to the most far-reaching.
enum TUpdateLevel : uint8_t { ualRepaint, ualQuick, ualFull, ualConfigChanged };
QIV_ENUM_NAMES(TUpdateLevel, "ualRepaint", "ualQuick", "ualFull", "ualConfigChanged");

// A handler of the change event.
using TModelSettingsChangedEvent = std::function<void(TUpdateLevel pUpdateLevel)>;

class TModelSettingsChange
{
public:
  TModelSettingsChange() = delete;

  // Answers a cookie for Unsubscribe (never 0). An empty handler is not kept (answers 0).
  static int Subscribe(TModelSettingsChangedEvent pHandler);
  // Unknown cookies (and 0) are ignored. Waits for calls of the handler running on other
  // threads.
  static void Unsubscribe(int pCookie);
  // Calls every handler subscribed when the call reaches it, in order of subscription.
  // An exception from a handler ends the pass and reaches the caller.
  static void Notify(TUpdateLevel pUpdateLevel);
  // The number of handlers (tests).
  static int Count();
};
