// TShortNetWaits: while it lives, the HTTP layer's stall time-out, the first waits of the
// cloud retry rules and of a throttled answer, and the wait before a failed listing page is
// asked again are short (the net settings that are no options of the user), so that a
// test of a peer's faults waits each one out in a fraction of the time; the rules stay as
// they ship. The time-out is long enough for a live peer on a busy machine, which sends
// bytes well within it; the previous settings come back when it goes.
#pragma once

#include "core/net/Qiv.Net.HTTP.Client.h"

#include <memory>

class TShortNetWaits
{
public:
  static constexpr int cStallTimeoutMs = 3000;
  static constexpr uint32_t cRetryFirstWaitMs = 50;
  static constexpr int64_t cThrottleFirstWaitMs = 100;
  static constexpr uint32_t cListingRetryWaitMs = 100;

  TShortNetWaits()
      : fPrevious(TNetSettings::Current())
  {
    auto lSettings = std::make_shared<TNetSettings>(*fPrevious);
    lSettings->StallTimeoutMs = cStallTimeoutMs;
    lSettings->RetryFirstWaitMs = cRetryFirstWaitMs;
    lSettings->ThrottleFirstWaitMs = cThrottleFirstWaitMs;
    lSettings->ListingRetryWaitMs = cListingRetryWaitMs;
    TNetSettings::SetCurrent(std::move(lSettings));
  }
  ~TShortNetWaits() { TNetSettings::SetCurrent(fPrevious); }
  TShortNetWaits(const TShortNetWaits&) = delete;
  TShortNetWaits& operator=(const TShortNetWaits&) = delete;

private:
  std::shared_ptr<const TNetSettings> fPrevious;
};
