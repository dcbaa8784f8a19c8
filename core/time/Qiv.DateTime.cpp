/*
 * Converts between TDateTime doubles and calendar parts through integer day numbers and
 * milliseconds. Encoding checks the parts, counts days from 1970 and shifts them by UnixDateDelta;
 * decoding rounds to milliseconds and goes the other way. The Try functions do the work and return
 * false on bad input, while their counterparts raise instead. IncMonth and Now go through the
 * raising ones.
 */
#include "core/time/Qiv.DateTime.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// Day number (TDateTime) of 0001-01-01 and of 10000-01-01.
constexpr int64_t cFirstDay = -693593;
constexpr int64_t cDayAfterLast = 2958466;

// Rounds down where plain division truncates toward zero: FloorDiv(-1, 400) is -1, not 0.
// Remainders derived from it therefore stay non-negative for dates before year 0.
int64_t FloorDiv(int64_t pValue, int64_t pDivisor) noexcept
{
  int64_t lQuotient = pValue / pDivisor;
  if ((pValue % pDivisor != 0) && ((pValue < 0) != (pDivisor < 0)))
    --lQuotient;
  return lQuotient;
}

} // namespace

bool IsLeapYear(int pYear) noexcept
{
  return (pYear % 4 == 0) && ((pYear % 100 != 0) || (pYear % 400 == 0));
}

// pMonth must be 1..12, as it indexes the table unchecked.
int DaysInAMonth(int pYear, int pMonth) noexcept
{
  static constexpr int cDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (pMonth == 2 && IsLeapYear(pYear))
    return 29;
  return cDays[pMonth - 1];
}

// Civil calendar arithmetic after H. Hinnant's public-domain algorithms.
int64_t DaysFromCivil(int pYear, int pMonth, int pDay) noexcept
{
  // Counting years from March puts the leap day last, where it shifts no other month. 1970-01-01
  // belongs to 1969: era 4, day of era 135080, and 584388 + 135080 - 719468 gives 0.
  const int64_t lYear = static_cast<int64_t>(pYear) - (pMonth <= 2 ? 1 : 0);
  const int64_t lEra = FloorDiv(lYear, 400);
  const int64_t lYearOfEra = lYear - lEra * 400;
  const int64_t lDayOfYear = (153 * (pMonth + (pMonth > 2 ? -3 : 9)) + 2) / 5 + pDay - 1;
  const int64_t lDayOfEra = lYearOfEra * 365 + lYearOfEra / 4 - lYearOfEra / 100 + lDayOfYear;
  return lEra * 146097 + lDayOfEra - 719468;
}

void CivilFromDays(int64_t pDays, int& pYear, int& pMonth, int& pDay) noexcept
{
  const int64_t lShifted = pDays + 719468;
  const int64_t lEra = FloorDiv(lShifted, 146097);
  const int64_t lDayOfEra = lShifted - lEra * 146097;
  // The corrections remove the leap days so that 365 divides out the year. The last one matters on
  // day 146096, the era's final day, which would otherwise yield year 400 instead of 399.
  const int64_t lYearOfEra = (lDayOfEra - lDayOfEra / 1460 + lDayOfEra / 36524 - lDayOfEra / 146096) / 365;
  const int64_t lDayOfYear = lDayOfEra - (365 * lYearOfEra + lYearOfEra / 4 - lYearOfEra / 100);
  const int64_t lMonthIndex = (5 * lDayOfYear + 2) / 153;
  pDay = static_cast<int>(lDayOfYear - (153 * lMonthIndex + 2) / 5 + 1);
  pMonth = static_cast<int>(lMonthIndex < 10 ? lMonthIndex + 3 : lMonthIndex - 9);
  pYear = static_cast<int>(lYearOfEra + lEra * 400 + (pMonth <= 2 ? 1 : 0));
}

bool TryEncodeDate(int pYear, int pMonth, int pDay, TDateTime& pDate) noexcept
{
  if (pYear < 1 || pYear > 9999 || pMonth < 1 || pMonth > 12 || pDay < 1 || pDay > DaysInAMonth(pYear, pMonth))
    return false;
  pDate = static_cast<TDateTime>(DaysFromCivil(pYear, pMonth, pDay)) + UnixDateDelta;
  return true;
}

bool TryEncodeTime(int pHour, int pMinute, int pSecond, int pMilliSecond, TDateTime& pTime) noexcept
{
  if (pHour < 0 || pHour > 23 || pMinute < 0 || pMinute > 59 || pSecond < 0 || pSecond > 59 || pMilliSecond < 0 ||
      pMilliSecond > 999)
    return false;
  // 06:00 is 21600000 ms, hence 0.25. The largest input gives 86399999 ms, so a time stays below
  // 1.
  const int64_t lMs = ((static_cast<int64_t>(pHour) * 60 + pMinute) * 60 + pSecond) * 1000 + pMilliSecond;
  pTime = static_cast<TDateTime>(lMs) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int pYear, int pMonth, int pDay)
{
  TDateTime lResult = 0;
  if (!TryEncodeDate(pYear, pMonth, pDay, lResult))
    throw EConvertError(QStringLiteral("Invalid argument to date encode"));
  return lResult;
}

TDateTime EncodeTime(int pHour, int pMinute, int pSecond, int pMilliSecond)
{
  TDateTime lResult = 0;
  if (!TryEncodeTime(pHour, pMinute, pSecond, pMilliSecond, lResult))
    throw EConvertError(QStringLiteral("Invalid argument to time encode"));
  return lResult;
}

TDateTime ComposeDateTime(TDateTime pDate, TDateTime pTime) noexcept
{
  // For 06:00 on day -1 this gives -1.25; adding would give -0.75, which decodes as 18:00 on day
  // 0.
  return pDate < 0 ? pDate - pTime : pDate + pTime;
}

TDateTime EncodeDateTime(int pYear, int pMonth, int pDay, int pHour, int pMinute, int pSecond, int pMilliSecond)
{
  return ComposeDateTime(EncodeDate(pYear, pMonth, pDay), EncodeTime(pHour, pMinute, pSecond, pMilliSecond));
}

bool TryDecodeDateTime(TDateTime pValue, TDateTimeParts& pParts) noexcept
{
  // One day of slack at each end, since -693593.25 is still 06:00 on the first day; the exact test
  // follows the rounding. Non-finite and huge values must stop here, before the cast to int64_t.
  if (!std::isfinite(pValue) || pValue <= cFirstDay - 1 || pValue >= cDayAfterLast + 1)
    return false;
  const double lScaled = pValue * MSecsPerDay;
  // Rounding comes before the split so that it can carry into the date: 1.9999999999 becomes
  // 172800000 ms, which is day 2 at 00:00.
  const int64_t lTotal = static_cast<int64_t>(lScaled < 0 ? lScaled - 0.5 : lScaled + 0.5);
  const int64_t lDay = lTotal / MSecsPerDay; // toward zero: the fraction counts forward
  int64_t lMs = lTotal % MSecsPerDay;
  if (lMs < 0)
    lMs = -lMs;
  if (lDay < cFirstDay || lDay >= cDayAfterLast)
    return false;
  CivilFromDays(lDay - static_cast<int64_t>(UnixDateDelta), pParts.Year, pParts.Month, pParts.Day);
  pParts.MilliSecond = static_cast<int>(lMs % 1000);
  pParts.Second = static_cast<int>(lMs / 1000 % 60);
  pParts.Minute = static_cast<int>(lMs / 60000 % 60);
  pParts.Hour = static_cast<int>(lMs / 3600000);
  // 1899-12-30 (day 0) was a Saturday.
  pParts.DayOfWeek = static_cast<int>((((lDay + 6) % 7) + 7) % 7) + 1;
  return true;
}

TDateTimeParts DecodeDateTime(TDateTime pValue)
{
  TDateTimeParts lParts;
  if (!TryDecodeDateTime(pValue, lParts))
    throw EInvalidOp();
  return lParts;
}

int DayOfWeek(TDateTime pValue)
{
  return DecodeDateTime(pValue).DayOfWeek;
}

TDateTime DateOf(TDateTime pValue) noexcept
{
  return std::trunc(pValue);
}

TDateTime TimeOf(TDateTime pValue) noexcept
{
  return std::fabs(pValue - std::trunc(pValue));
}

TDateTime IncMonth(TDateTime pValue, int pMonths)
{
  const TDateTimeParts lParts = DecodeDateTime(pValue);
  // 2024-03-31 moved by -1 is index 24289, so year 2024 and month 2, and the day drops to 29.
  // EncodeDate raises if the year leaves 1..9999.
  int64_t lMonthIndex = static_cast<int64_t>(lParts.Year) * 12 + (lParts.Month - 1) + pMonths;
  const int lYear = static_cast<int>(FloorDiv(lMonthIndex, 12));
  const int lMonth = static_cast<int>(lMonthIndex - static_cast<int64_t>(lYear) * 12) + 1;
  const int lDay = std::min(lParts.Day, DaysInAMonth(lYear, lMonth));
  return ComposeDateTime(EncodeDate(lYear, lMonth, lDay), TimeOf(pValue));
}

TDateTime Now()
{
  timespec lNow{};
  clock_gettime(CLOCK_REALTIME, &lNow);
  tm lLocal{};
  localtime_r(&lNow.tv_sec, &lLocal);
  // tm_sec can reach 60 in a leap second, which EncodeTime would reject.
  return EncodeDateTime(lLocal.tm_year + 1900, lLocal.tm_mon + 1, lLocal.tm_mday, lLocal.tm_hour, lLocal.tm_min,
                        std::min(lLocal.tm_sec, 59), static_cast<int>(lNow.tv_nsec / 1000000));
}
