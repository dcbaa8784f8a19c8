// File times: TQivFileTime, the 64-bit UTC time stamp every scan model, enumerator,
// exporter and file operation carries (FILETIME: 100-ns ticks since 1601-01-01 00:00 UTC,
// 0 = no date), and TUTCDateTime, a TDateTime that holds UTC.
//
// Local conversions use the process time zone (TZ, read by tzset(); a process that
// changes TZ calls tzset() afterwards) with the rules in force at the converted date.
// A local wall time that does not exist (skipped by a change to summer time) is read with
// the offset in force before the change; one that occurs twice is read as the later
// (standard-time) instant. Both records are plain values; every function may run on any
// thread.
#pragma once

#include "core/time/Qiv.DateTime.h"

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <ctime>
#include <optional>
#include <sys/stat.h>

enum TDateFormat : int;

// The Windows FILETIME layout: low half first.
struct FILETIME
{
  uint32_t dwLowDateTime = 0;
  uint32_t dwHighDateTime = 0;
};

// Raised by a failed conversion to local time while debug logging is on.
class EDateTimeException : public EConvertError
{
  using EConvertError::EConvertError;
};

struct TUTCDateTime;

struct TQivFileTime
{
  // Ticks since 1601-01-01 00:00 UTC; 0 means no date.
  uint64_t Date = 0;

  // 1970-01-01 00:00 UTC.
  static constexpr uint64_t UnixEpoch = 116444736000000000ULL;
  static constexpr uint64_t TicksPerSecond = 10000000ULL;
  static constexpr uint64_t TicksPerMilliSecond = 10000ULL;

  constexpr TQivFileTime() noexcept = default;
  // The same 64 bits (raw ticks).
  constexpr explicit TQivFileTime(uint64_t pTicks) noexcept
      : Date(pTicks)
  {
  }
  constexpr explicit TQivFileTime(int64_t pTicks) noexcept
      : Date(static_cast<uint64_t>(pTicks))
  {
  }
  constexpr TQivFileTime(FILETIME pFileTime) noexcept
      : Date((static_cast<uint64_t>(pFileTime.dwHighDateTime) << 32) | pFileTime.dwLowDateTime)
  {
  }

  constexpr uint32_t dwLowDateTime() const noexcept { return static_cast<uint32_t>(Date); }
  constexpr uint32_t dwHighDateTime() const noexcept { return static_cast<uint32_t>(Date >> 32); }
  constexpr operator FILETIME() const noexcept { return FILETIME{dwLowDateTime(), dwHighDateTime()}; }
  constexpr explicit operator uint64_t() const noexcept { return Date; }

  // Local date/time values. 0 gives 0.0; a value the calendar cannot hold (top bit set,
  // or after 9999 local time) gives 0.0, or raises EDateTimeException while debug logging
  // is on.
  TDateTime ToLocalDateTime() const;
  // 0.0 is converted like any other value (1899-12-30 00:00 local). Values outside the
  // calendar or before 1601-01-01 UTC give 0.
  static TQivFileTime FromLocalDateTime(TDateTime pValue);
  // Null or invalid gives 0; any other variant is read as a local TDateTime number.
  static TQivFileTime FromVariant(const QVariant& pValue);

  // UTC date/time values, no zone conversion; a failure gives 0.0 (and 0 the other way).
  TUTCDateTime ToUTCDateTime() const;
  static TQivFileTime FromUTCDateTime(TUTCDateTime pValue);

  // statx/timespec time stamps (seconds and nanoseconds since 1970-01-01 UTC), for file
  // metadata. Instants before 1601 or beyond the 63-bit range give 0; the nanoseconds are
  // truncated to 100 ns. ToUnixTime of 0 gives the instant 1601-01-01.
  static TQivFileTime FromUnixTime(int64_t pSeconds, uint32_t pNanoSeconds) noexcept;
  static TQivFileTime FromStatxTimestamp(const struct statx_timestamp& pTimestamp) noexcept;
  timespec ToUnixTime() const noexcept;

  friend constexpr bool operator==(TQivFileTime pLeft, TQivFileTime pRight) noexcept = default;
  friend constexpr std::strong_ordering operator<=>(TQivFileTime pLeft, TQivFileTime pRight) noexcept
  {
    return pLeft.Date <=> pRight.Date;
  }

  // -1, 0 or 1; differences below pResolution ticks count as equal. Time stamps of copied,
  // zipped or duplicate files are compared with 20000000 (2 seconds).
  int Compare(TQivFileTime pFileTime, int64_t pResolution) const noexcept;
  bool IsValid() const noexcept { return Date != 0; }
  // The current UTC time from the system clock.
  static TQivFileTime Now() noexcept;

  // Empty for 0 and for stamps not later than 1970-01-01 00:00 local; otherwise the
  // locale's short date (and short time).
  QString ToString(bool pWithTime) const;
  QString ToString(TDateFormat pDateFormat) const;
  // The age in words: empty below pLeaveBlankForLessSeconds seconds, "Just now",
  // "{0} minutes ago" up to 99 minutes, "{0} hours ago" up to 23 hours, then the date
  // (with time up to 71 hours). Reads the clock; future stamps read like past ones.
  QString ToHumanReadable(int pLeaveBlankForLessSeconds) const;

  // Absolute differences.
  int64_t MilliSecondsBetween(TQivFileTime pSecondValue) const noexcept;
  int64_t SecondsBetween(TQivFileTime pSecondValue) const noexcept;
  int64_t MinutesBetween(TQivFileTime pSecondValue) const noexcept;
  // Rounded to the nearest hour, halves to the even neighbour.
  int64_t HoursBetween(TQivFileTime pSecondValue) const noexcept;

  // Reads an XML-Schema dateTime ("2024-05-06T07:08:09.250+02:00"; fraction and zone
  // optional, no zone meaning local time) and stores its instant. Raises EConvertError,
  // with the parser's error as inner exception, for a malformed text.
  void AssignFromISO(const QString& pValue);
  // Reads a date/time text in the locale's short forms; an unreadable text counts as the
  // local value 0.0 (so the result is 1899-12-30 00:00 local, not 0).
  static TQivFileTime FromString(const QString& pString);
};

static_assert(sizeof(TQivFileTime) == 8);

// A file time that may be absent.
using TOptionalFileTime = std::optional<TQivFileTime>;

// A TDateTime that holds UTC.
struct TUTCDateTime
{
  TDateTime fData = 0;

  constexpr TUTCDateTime() noexcept = default;
  constexpr TUTCDateTime(TDateTime pValue) noexcept
      : fData(pValue)
  {
  }
  constexpr operator TDateTime() const noexcept { return fData; }

  // 0.0 stays 0.0; otherwise the zone conversion through TQivFileTime.
  static TUTCDateTime FromLocal(TDateTime pLocal);
  TDateTime ToLocal() const;

  TDateTime ExtractDate() const noexcept;
  TDateTime ExtractTime() const noexcept;
  // Keeps its own day and takes the time of day of pSource.
  TUTCDateTime ReplaceTime(TDateTime pSource) const noexcept;
  // The current local time converted to UTC.
  static TUTCDateTime Now();
};

static_assert(sizeof(TUTCDateTime) == 8);

// The offset of local time from UTC at the local wall time pLocal (seconds east of UTC),
// by the rules in force then; used for texts that name the zone.
int LocalUtcOffsetSeconds(TDateTime pLocal);
