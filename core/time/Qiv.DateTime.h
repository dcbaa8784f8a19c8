// TDateTime, the date/time value of the whole program: a double counting days since
// 1899-12-30 00:00, whose fraction is the time of day (local time unless a name says UTC).
// A negative value counts days before 1899-12-30 and its fraction is still the time of day
// forward from midnight (-1.25 is 1899-12-29 06:00). This unit holds the calendar arithmetic
// on such values; texts come from Qiv.FormatSettings, zones from Qiv.FileTime.
// Every function is pure (Now reads the clock and the time zone) and may run on any thread.
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <cstdint>

using TDateTime = double;

// 1970-01-01 00:00.
constexpr TDateTime UnixDateDelta = 25569.0;
// 0001-01-01 00:00 and 9999-12-31 23:59:59.999, the bounds of the calendar.
constexpr TDateTime MinDateTime = -693593.0;
constexpr TDateTime MaxDateTime = 2958465.9999999884;
constexpr int64_t MSecsPerDay = 86400000;
constexpr int64_t SecsPerDay = 86400;

// Raised when a value lies outside the representable calendar (not a number, or before
// year 1, or after year 9999) and must be split into its parts.
class EInvalidOp : public Exception
{
public:
  EInvalidOp()
      : Exception(QStringLiteral("Invalid floating point operation"))
  {
  }
  using Exception::Exception;
};

// A value split into its calendar parts. DayOfWeek is 1 for Sunday to 7 for Saturday.
struct TDateTimeParts
{
  int Year = 0;
  int Month = 0;
  int Day = 0;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int MilliSecond = 0;
  int DayOfWeek = 0;
};

bool IsLeapYear(int pYear) noexcept;
int DaysInAMonth(int pYear, int pMonth) noexcept;

// Days since 1970-01-01 of a proleptic Gregorian date (no range test), and the reverse.
int64_t DaysFromCivil(int pYear, int pMonth, int pDay) noexcept;
void CivilFromDays(int64_t pDays, int& pYear, int& pMonth, int& pDay) noexcept;

// False when the parts do not form a date of years 1..9999 (or a time of day).
bool TryEncodeDate(int pYear, int pMonth, int pDay, TDateTime& pDate) noexcept;
bool TryEncodeTime(int pHour, int pMinute, int pSecond, int pMilliSecond, TDateTime& pTime) noexcept;
// The same, raising EConvertError for invalid parts.
TDateTime EncodeDate(int pYear, int pMonth, int pDay);
TDateTime EncodeTime(int pHour, int pMinute, int pSecond, int pMilliSecond);
// Date and time joined the way negative values require (the time counts forward).
TDateTime ComposeDateTime(TDateTime pDate, TDateTime pTime) noexcept;
TDateTime EncodeDateTime(int pYear, int pMonth, int pDay, int pHour, int pMinute, int pSecond, int pMilliSecond);

// Splits a value, rounded to the nearest millisecond. False when the value is outside the
// calendar (see EInvalidOp).
bool TryDecodeDateTime(TDateTime pValue, TDateTimeParts& pParts) noexcept;
// The same, raising EInvalidOp.
TDateTimeParts DecodeDateTime(TDateTime pValue);

// 1 Sunday .. 7 Saturday.
int DayOfWeek(TDateTime pValue);

// Whole days (truncated toward zero) and the time of day.
TDateTime DateOf(TDateTime pValue) noexcept;
TDateTime TimeOf(TDateTime pValue) noexcept;

// pValue moved by pMonths calendar months, the day clamped to the month's length, the
// time of day kept.
TDateTime IncMonth(TDateTime pValue, int pMonths);

// The current local time, to the millisecond.
TDateTime Now();
