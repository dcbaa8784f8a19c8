// The link setting that conditions reading an item's content follow on this thread. A walk
// with a link setting of its own (a file search and its "follow links" option) holds a
// TLinkSettingScope for as long as it evaluates conditions; elsewhere the scan's setting
// (heoFollowLinks in the model settings) counts.
//
// Threads: the setting belongs to the thread that holds the scope; scopes nest.
#pragma once

#include <cstdint>
#include <optional>

class TLinkSettingScope
{
public:
  explicit TLinkSettingScope(bool pFollowLinks) noexcept
      : fPrevious(sCurrent)
  {
    sCurrent = pFollowLinks ? 1 : 0;
  }
  ~TLinkSettingScope() { sCurrent = fPrevious; }
  TLinkSettingScope(const TLinkSettingScope&) = delete;
  TLinkSettingScope& operator=(const TLinkSettingScope&) = delete;

  // The setting of the innermost scope on this thread; none outside every scope.
  static std::optional<bool> Current() noexcept
  {
    if (sCurrent < 0)
      return std::nullopt;
    return sCurrent != 0;
  }

private:
  // -1: no scope; else 0 or 1.
  static inline thread_local int8_t sCurrent = -1;
  int8_t fPrevious;
};
