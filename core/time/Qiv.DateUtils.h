// TDateUtils: the one place where date/time values become text — the locale's formats for
// lists, columns, reports and dialogs, fixed ISO forms for files and spreadsheets, time
// stamps inside file names, and the decimal form SQL statements carry. Also the
// enumerations of dates, days and units the rest of the program shares.
//
// A value that is 0 or not after 1970-01-01 00:00 (25569.0) is shown as the empty text in
// every TDateFormat. Regional patterns follow the process locale (QLocale()); every
// function may run on any thread.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.FileTime.h"
#include "core/time/Qiv.FormatSettings.h"

#include <QString>
#include <cstdint>
#include <initializer_list>

// A set of small ordinals (enumeration values or integers 0..N-1, N <= 64).
template <class T, int N>
class TEnumSet
{
  static_assert(N > 0 && N <= 64);

public:
  constexpr TEnumSet() noexcept = default;
  constexpr TEnumSet(std::initializer_list<T> pMembers) noexcept
  {
    for (T lMember : pMembers)
      Include(lMember);
  }
  constexpr bool Contains(T pValue) const noexcept
  {
    const int lOrdinal = static_cast<int>(pValue);
    return lOrdinal >= 0 && lOrdinal < N && (fBits >> lOrdinal) & 1u;
  }
  constexpr void Include(T pValue) noexcept
  {
    const int lOrdinal = static_cast<int>(pValue);
    if (lOrdinal >= 0 && lOrdinal < N)
      fBits |= uint64_t(1) << lOrdinal;
  }
  constexpr void Exclude(T pValue) noexcept
  {
    const int lOrdinal = static_cast<int>(pValue);
    if (lOrdinal >= 0 && lOrdinal < N)
      fBits &= ~(uint64_t(1) << lOrdinal);
  }
  constexpr bool IsEmpty() const noexcept { return fBits == 0; }
  // The members as a bit mask, bit n for ordinal n; FromMask ignores bits from N up.
  constexpr uint64_t ToMask() const noexcept { return fBits; }
  static constexpr TEnumSet FromMask(uint64_t pMask) noexcept
  {
    TEnumSet lResult;
    lResult.fBits = N == 64 ? pMask : pMask & ((uint64_t(1) << N) - 1);
    return lResult;
  }
  friend constexpr bool operator==(TEnumSet pLeft, TEnumSet pRight) noexcept = default;

private:
  uint64_t fBits = 0;
};

enum TDateFormat : int {
  dfDate,
  dfDateTimeShort,
  dfDateTimeLong,
  dfDateTimeISO,
  dfDateTimeISOTZD,
  dfTimeShort,
  dfTimeLong,
  dfDateISO
};
QIV_ENUM_NAMES(TDateFormat, "dfDate", "dfDateTimeShort", "dfDateTimeLong", "dfDateTimeISO", "dfDateTimeISOTZD",
               "dfTimeShort", "dfTimeLong", "dfDateISO");
using TDateFormats = TEnumSet<TDateFormat, 8>;

// Which date of an item a view, filter or chart uses.
enum TDateType : int { dtLastAccess, dtLastChange, dtCreation, dtLastSave, dtNone };
QIV_ENUM_NAMES(TDateType, "dtLastAccess", "dtLastChange", "dtCreation", "dtLastSave", "dtNone");

// The unit of a time span.
enum TDateValue : int { dvDays, dvWeeks, dvMonths, dvYears };
QIV_ENUM_NAMES(TDateValue, "dvDays", "dvWeeks", "dvMonths", "dvYears");

// A day of the month; md_Last (31) stands for the last day of any month.
enum TDayOfMonth : int {
  md_None,
  md_1,
  md_2,
  md_3,
  md_4,
  md_5,
  md_6,
  md_7,
  md_8,
  md_9,
  md_10,
  md_11,
  md_12,
  md_13,
  md_14,
  md_15,
  md_16,
  md_17,
  md_18,
  md_19,
  md_20,
  md_21,
  md_22,
  md_23,
  md_24,
  md_25,
  md_26,
  md_27,
  md_28,
  md_29,
  md_30,
  md_Last
};
using TDaysOfMonth = TEnumSet<TDayOfMonth, 32>;

// Days of the week as plain ordinals: 0 none, 1 Sunday, 2 Monday .. 7 Saturday.
using TDayOfWeekOrdinal = int;
using TDaysOfWeek = TEnumSet<TDayOfWeekOrdinal, 8>;

class TDateUtils
{
public:
  TDateUtils() = delete;

  // The locale's short date pattern in ISO notation (dd.MM.yy, M/d/yy, ...). It follows
  // the process locale; each locale's settings are built once.
  static QString GetShortDateFormat();
  // The pattern of a format; an unknown value raises EUnknownEnumException.
  static QString GetDateFormat(TDateFormat pDateFormat);
  // Formatter notation to the ISO notation of locale patterns (y, M, d, H or h, m, s, tt;
  // separators written out, literal text in single quotes).
  static QString NativeFormatToIso(const QString& pNativeFormat);
  // ISO notation to formatter notation: the date separator becomes "/", "m" "n", "M" "m",
  // the first "tt" "am/pm", then the first remaining "t" "a/p".
  static QString IsoFormatToNative(const QString& pIsoFormat);
  // The current settings with "-" and ":" as separators, "yyyy-MM-dd" as date patterns
  // and "hh:mm:ss" as time patterns.
  static TFormatSettings GetISOFormatSettings();

  // "yyyy-MM-dd", "yyyy-MM-dd_hh-nn-ss" (the time stamp in file names), "hh-nn-ss".
  static QString GetPrefixByDate(TDateTime pDate);
  static QString GetPrefixByDateTime(TDateTime pDateTime);
  static QString GetPrefixByTime(TDateTime pTime);

  static TDateTime ExtractDate(TDateTime pDateTime) noexcept;
  static TDateTime ExtractTime(TDateTime pDateTime) noexcept;
  // 0 when the values are less than pResolution days apart, otherwise the floating
  // comparison with the default epsilon.
  static int Compare(TDateTime pDateTime1, TDateTime pDateTime2, double pResolution) noexcept;
  static bool Equal(TDateTime pDateTime1, TDateTime pDateTime2, double pResolution) noexcept;

  // The value with a formatter-notation pattern and the current locale; no validity test.
  static QString DateTimeToString(const QString& Format, TDateTime DateTime);
  // The locale's short date (and a blank and the short time). Empty for 0 and for values
  // not after 1970. A value outside the calendar gives the empty text when
  // pCatchInvalidOpError is set and raises EInvalidArgumentValue otherwise.
  static QString DateTimeToString(TDateTime pDateTime, bool pWithTime, bool pCatchInvalidOpError);
  // The value in a format, with the same rules.
  static QString DateTimeToString(TDateTime pDateTime, TDateFormat pDateTimeFormat, bool pCatchInvalidOpError);

  // The last day of the month, keeping the time of day.
  static TDateTime GetLastDayOfMonth(TDateTime pDateTime);
  static TDateTime GetFirstDayOfNextMonth(TDateTime pDateTime);
  // The first day of the next month moved forward to pDayOfWeek (1 Sunday .. 7 Saturday;
  // 0 any day).
  static TDateTime GetFirstWeekDayOfNextMonth(TDateTime pDateTime, TDayOfWeekOrdinal pDayOfWeek);

  static QString DayOfWeekToString(TDayOfWeekOrdinal pDayOfWeek);
  static QString DaysOfWeekToString(TDaysOfWeek pDaysOfWeek, const QString& pSeparator);
  static QString DayOfMonthToString(TDayOfMonth pDayOfMonth);
  static QString DaysOfMonthToString(TDaysOfMonth pDaysOfMonth, const QString& pSeparator);

  // The general decimal text with "." as decimal separator: 45418.5.
  static QString ToSQLString(TDateTime pDateTime);
  static QString ToMSSQLString(TDateTime pDateTime, int pOffset);
  static TDateTime NextFullHour(TDateTime pDateTime) noexcept;
  // 23:59:59.000 of that day.
  static TDateTime EndOfDay(TDateTime pDateTime) noexcept;
  // A duration in words: "1 day, 1 hour, 1 minute, 1 second"; empty for 0 or less.
  static QString SecondsToTimeString(int pSecondsValue);

  // The long month names of the program's own table, "January" (1) .. "December" (12),
  // translated.
  static QString MonthName(int pMonth);
};

// Operations on plain TDateTime values.
struct TDateTimeHelper
{
  static TDateTime DateOnly(TDateTime pValue) noexcept { return DateOf(pValue); }
  static TDateTime TimeOnly(TDateTime pValue) noexcept { return TimeOf(pValue); }
  static int Day(TDateTime pValue) { return DecodeDateTime(pValue).Day; }
  static int Month(TDateTime pValue) { return DecodeDateTime(pValue).Month; }
  static int Year(TDateTime pValue) { return DecodeDateTime(pValue).Year; }
  // Not 0 and strictly after pMinimum.
  static bool IsSetAndAfter(TDateTime pValue, TDateTime pMinimum) noexcept { return pValue != 0 && pValue > pMinimum; }
  static QString ToString(TDateTime pValue, TDateFormat pDateTimeFormat)
  {
    return TDateUtils::DateTimeToString(pValue, pDateTimeFormat, false);
  }
};
