/*
 * Turns a date span, either two fixed dates or a number of units back from today, into file-time
 * bounds and text. For a relative span the end is computed first and the start is stepped back
 * from it, or from today when the end is open. GetTimespanStart and GetTimespanEnd cache the
 * bounds on first use, and validity, containment and the date texts read those caches. The helpers
 * at the end choose a unit for a number of days and map named intervals to labels and spans.
 */
#include "core/time/Qiv.DateUtils.Timespan.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"

#include <cmath>

namespace {

constexpr int cMonday = 2;
// Both templates also go into the serialized text as they stand, so rewording them changes that
// format too.
const char* const cWithinTemplate = "Within the last {0} {1}";
const char* const cBetweenTemplate = "Between \"{0}\" and \"{1}\"";

TDateTime LastMilliSecondOf(TDateTime pDay)
{
  return ComposeDateTime(DateOf(pDay), EncodeTime(23, 59, 59, 999));
}

TDateTime TodayEndOfDay()
{
  return LastMilliSecondOf(Now());
}

const char* UnitWord(TDateValue pValue)
{
  switch (pValue) {
  case dvDays: return "days";
  case dvWeeks: return "weeks";
  case dvMonths: return "months";
  case dvYears: return "years";
  }
  throw EUnknownEnumException::CreateForValue(pValue);
}

} // namespace

// Without pExact the first step only reaches the start of the current unit, unless the value is
// already there: one day back from 23:59:59.999 is 00:00 of the same day, but from 00:00 it is the
// previous midnight. With pExact a negative pCount steps forward. A count that reaches back beyond
// day 0 yields 1.0.
TDateTime StepBackInTime(TDateTime pReference, int pCount, TDateValue pUnit, bool pExact)
{
  if (pCount == 0)
    return pReference;
  TDateTime lValue = pReference;
  int lCount = pCount;
  switch (pUnit) {
  case dvDays:
    if (!pExact && TimeOf(lValue) > 0) {
      lValue = DateOf(lValue);
      --lCount;
    }
    return lCount > lValue ? 1.0 : lValue - lCount;
  case dvWeeks:
    if (!pExact && DayOfWeek(lValue) != cMonday) {
      while (DayOfWeek(lValue) != cMonday)
        lValue -= 1;
      --lCount;
    }
    return 7.0 * lCount > lValue ? 1.0 : lValue - 7.0 * lCount;
  case dvMonths:
    if (!pExact && DecodeDateTime(lValue).Day != 1) {
      lValue -= DecodeDateTime(lValue).Day - 1;
      --lCount;
    }
    // The estimate of 30.4 days per month stops an oversized count before IncMonth could raise for
    // leaving the calendar.
    return 30.4 * lCount > lValue ? 1.0 : IncMonth(lValue, -lCount);
  case dvYears: {
    const TDateTimeParts lParts = DecodeDateTime(lValue);
    if (!pExact && (lParts.Month != 1 || lParts.Day != 1)) {
      lValue = ComposeDateTime(EncodeDate(lParts.Year, 1, 1), TimeOf(lValue));
      --lCount;
    }
    return 365.24 * lCount > lValue ? 1.0 : IncMonth(lValue, -12 * lCount);
  }
  }
  throw EUnknownEnumException::CreateForValue(pUnit);
}

TDateTime EndOfUnitPeriod(TDateTime pValue, TDateValue pUnit)
{
  switch (pUnit) {
  case dvDays: return LastMilliSecondOf(pValue);
  // Sunday ends the week: Sunday (1) adds 0 days, Monday (2) adds 6, Saturday (7) adds 1.
  case dvWeeks: return LastMilliSecondOf(pValue + (8 - DayOfWeek(pValue)) % 7);
  case dvMonths: return LastMilliSecondOf(TDateUtils::GetLastDayOfMonth(pValue));
  case dvYears: return LastMilliSecondOf(EncodeDate(DecodeDateTime(pValue).Year, 12, 31));
  }
  throw EUnknownEnumException::CreateForValue(pUnit);
}

// --- TTimespan -----------------------------------------------------------------------

TTimespan TTimespan::Create(TDateTime pDateFrom, TDateTime pDateTo)
{
  TTimespan lResult;
  lResult.fRelative = false;
  lResult.fDateFrom = pDateFrom;
  lResult.fDateTo = pDateTo;
  return lResult;
}

TTimespan TTimespan::Create(int32_t pOffsetFromToday, int32_t pIntervalLength, TDateValue pIntervalUnit,
                            bool pUseExactInterval)
{
  TTimespan lResult;
  lResult.fRelative = true;
  lResult.fOffsetFromToday = pOffsetFromToday;
  lResult.fIntervalLength = pIntervalLength;
  lResult.fIntervalUnit = pIntervalUnit;
  lResult.fUseExactInterval = pUseExactInterval;
  return lResult;
}

TTimespan TTimespan::Unrestricted()
{
  return Create(0.0, MaxDateTime);
}

TDateTime TTimespan::ComputeEnd() const
{
  return ComputeEnd(TodayEndOfDay());
}

TDateTime TTimespan::ComputeStart(TDateTime pEnd) const
{
  return ComputeStart(pEnd, TodayEndOfDay());
}

// Takes the day from pToday instead of the clock and leaves the cached bounds alone. pEnd has to
// be set first, because the start is measured from it.
void TTimespan::BoundsOn(TDateTime pToday, TDateTime& pStart, TDateTime& pEnd) const
{
  const TDateTime lTodayEnd = LastMilliSecondOf(pToday);
  pEnd = ComputeEnd(lTodayEnd);
  pStart = ComputeStart(pEnd, lTodayEnd);
}

TDateTime TTimespan::ComputeEnd(TDateTime pTodayEnd) const
{
  if (!fRelative)
    return fDateTo;
  // Offset 0 leaves the end open, so dates later than today count too.
  if (fOffsetFromToday == 0)
    return MaxDateTime;
  // The shift is exact and only then widened to the end of its unit: for last week, Wednesday
  // 2024-05-15 goes to the 8th and on to Sunday the 12th. A negative offset moves into the future
  // and is not widened.
  TDateTime lEnd = StepBackInTime(pTodayEnd, fOffsetFromToday, fIntervalUnit, true);
  if (fOffsetFromToday > 0 && !fUseExactInterval)
    lEnd = EndOfUnitPeriod(lEnd, fIntervalUnit);
  return lEnd;
}

TDateTime TTimespan::ComputeStart(TDateTime pEnd, TDateTime pTodayEnd) const
{
  if (!fRelative)
    return fDateFrom;
  TDateTime lReference = fOffsetFromToday != 0 ? pEnd : pTodayEnd;
  // Starting from the period's end makes the first step of StepBackInTime land on that period's
  // own start: from Sunday 2024-05-12 one week back is Monday the 6th. From a Monday it would be
  // the Monday before.
  if (!fUseExactInterval)
    lReference = EndOfUnitPeriod(lReference, fIntervalUnit);
  // A length below 1 sets no lower limit: 0 lies before 1970, which StartToFileTime widens to the
  // earliest file time.
  if (fIntervalLength < 1)
    return 0;
  return DateOf(StepBackInTime(lReference, fIntervalLength, fIntervalUnit, fUseExactInterval));
}

TQivFileTime TTimespan::StartToFileTime(TDateTime pStart)
{
  // Before 1970 the span reaches back to the first ticks of the file-time epoch, so that
  // every valid file date is inside.
  if (pStart < UnixDateDelta)
    return TQivFileTime(uint64_t(25569));
  return TQivFileTime::FromLocalDateTime(pStart);
}

TQivFileTime TTimespan::GetTimespanEnd()
{
  if (!fTimespanEnd)
    fTimespanEnd = TQivFileTime::FromLocalDateTime(ComputeEnd());
  return *fTimespanEnd;
}

TQivFileTime TTimespan::GetTimespanStart()
{
  if (!fTimespanStart) {
    const TDateTime lEnd = ComputeEnd();
    if (!fTimespanEnd)
      fTimespanEnd = TQivFileTime::FromLocalDateTime(lEnd);
    fTimespanStart = StartToFileTime(ComputeStart(lEnd));
  }
  return *fTimespanStart;
}

// Overwrites both caches, which a relative span needs once the day has changed.
void TTimespan::UpdateTimespanValues()
{
  const TDateTime lEnd = ComputeEnd();
  fTimespanEnd = TQivFileTime::FromLocalDateTime(lEnd);
  fTimespanStart = StartToFileTime(ComputeStart(lEnd));
}

bool TTimespan::IsValid()
{
  return GetTimespanStart() <= GetTimespanEnd();
}

bool TTimespan::ContainsDate(TQivFileTime pDate)
{
  return GetTimespanStart() <= pDate && pDate <= GetTimespanEnd();
}

// Compares definitions, not bounds: a relative span never equals a fixed one, even when both cover
// the same days.
bool TTimespan::Equals(const TTimespan& pOther) const noexcept
{
  if (fRelative != pOther.fRelative)
    return false;
  if (!fRelative)
    return fDateFrom == pOther.fDateFrom && fDateTo == pOther.fDateTo;
  return fIntervalUnit == pOther.fIntervalUnit && fOffsetFromToday == pOther.fOffsetFromToday &&
         fIntervalLength == pOther.fIntervalLength && fUseExactInterval == pOther.fUseExactInterval;
}

QString TTimespan::ToString()
{
  if (fRelative && fOffsetFromToday == 0)
    return FillPlaceholders(ResStr(cWithinTemplate), QString::number(fIntervalLength),
                            TDateValueHelper::ToString(fIntervalUnit));
  return FillPlaceholders(ResStr(cBetweenTemplate), GetTimespanStart().ToHumanReadable(0),
                          GetTimespanEnd().ToHumanReadable(0));
}

// Bypasses ResStr for the template and the unit word. Only a relative span with offset 0 keeps its
// relative form; Yesterday, with offset 1, is written as the two dates computed for it.
QString TTimespan::ToSerializableString()
{
  if (fRelative && fOffsetFromToday == 0)
    return FillPlaceholders(QString::fromUtf8(cWithinTemplate), QString::number(fIntervalLength),
                            TDateValueHelper::ToInvariantString(fIntervalUnit));
  return FillPlaceholders(QString::fromUtf8(cBetweenTemplate), GetTimespanStart().ToString(true),
                          GetTimespanEnd().ToString(true));
}

// --- TDateValueHelper ----------------------------------------------------------------

QString TDateValueHelper::ToString(TDateValue pValue)
{
  return ResStr(UnitWord(pValue));
}

QString TDateValueHelper::ToInvariantString(TDateValue pValue)
{
  return QString::fromUtf8(UnitWord(pValue));
}

// Tries whole months first: 61 days is within 2 of 2 * 30.4 and gives 2 months. 14 gives 2 weeks,
// 10 stays 10 days, and values below 7, zero and negative included, are returned as days.
TDateValue TDateValueHelper::FromDays(int pDays, int& pCount)
{
  auto lRound = [](double pValue) { return static_cast<int>(std::nearbyint(pValue)); };
  for (int k = 2; k <= 23; ++k) {
    // 12 is left out so that 365 days (12 * 30.4 = 364.8) can become 1 year below.
    if (k != 12 && std::fabs(k * 30.4 - pDays) < 2) {
      pCount = k;
      return dvMonths;
    }
  }
  pCount = 1;
  if (pDays == 1)
    return dvDays;
  if (pDays < 7 || (pDays < 30 && pDays % 7 != 0)) {
    pCount = pDays;
    return dvDays;
  }
  if (pDays == 7)
    return dvWeeks;
  if (pDays == 30 || pDays == 31)
    return dvMonths;
  if (pDays <= 100) {
    pCount = lRound(pDays / 7.0);
    return dvWeeks;
  }
  // The allowed excess over whole years grows by one day per 1460 days to absorb leap days: 1461
  // leaves 1, under the limit of 4, and gives 4 years, while 500 leaves 135 and becomes 16 months.
  if (pDays < 365 || pDays % 365 >= pDays / 1460 + 3) {
    pCount = lRound(pDays / 30.4);
    return dvMonths;
  }
  pCount = pDays / 365;
  return dvYears;
}

// --- TIntervalDefinitionHelper -------------------------------------------------------

QString TIntervalDefinitionHelper::ToString(TIntervalDefinition pValue)
{
  return ToString(pValue, Now());
}

QString TIntervalDefinitionHelper::ToString(TIntervalDefinition pValue, TDateTime pToday)
{
  const TDateTime lNow = pToday;
  switch (pValue) {
  case TIntervalDefinition::FullRange: return ResStr("Whole time span");
  case TIntervalDefinition::ThisDay: return ResStr("Today");
  case TIntervalDefinition::Yesterday: return ResStr("Yesterday");
  case TIntervalDefinition::ThisWeek:
    return ResStr("This week") +
           Format(QStringLiteral(" (%s - %s)"), {TDateUtils::DayOfWeekToString(cMonday), ResStr("Today")});
  case TIntervalDefinition::LastWeek:
    return ResStr("Last week") + Format(QStringLiteral(" (%s - %s)"),
                                        {TDateUtils::DayOfWeekToString(cMonday), TDateUtils::DayOfWeekToString(1)});
  case TIntervalDefinition::ThisMonth:
    return ResStr("This month") + Format(QStringLiteral(" (%s)"), {TDateUtils::MonthName(DecodeDateTime(lNow).Month)});
  // IncMonth clamps the day, so on 31 March this names February, where subtracting 30 days would
  // still name March.
  case TIntervalDefinition::LastMonth:
    return ResStr("Last month") +
           Format(QStringLiteral(" (%s)"), {TDateUtils::MonthName(DecodeDateTime(IncMonth(lNow, -1)).Month)});
  case TIntervalDefinition::ThisYear:
    return ResStr("This year") + Format(QStringLiteral(" (%d)"), {QString::number(DecodeDateTime(lNow).Year)});
  case TIntervalDefinition::LastYear:
    return ResStr("Last year") +
           Format(QStringLiteral(" (%d)"), {QString::number(DecodeDateTime(IncMonth(lNow, -12)).Year)});
  case TIntervalDefinition::CustomTimeSince: return ResStr(cWithinTemplate);
  case TIntervalDefinition::CustomInterval: return ResStr("Select manually ...");
  }
  throw EUnknownEnumException::CreateForValue(pValue);
}

TTimespan TIntervalDefinitionHelper::ToTimespan(TIntervalDefinition pValue)
{
  // The first argument selects the unit: 0 is the current one, with an open end, and 1 the one
  // before. Length 1 without exact stepping starts the span at that unit's beginning.
  switch (pValue) {
  case TIntervalDefinition::FullRange: return TTimespan::Unrestricted();
  case TIntervalDefinition::ThisDay: return TTimespan::Create(0, 1, dvDays, false);
  case TIntervalDefinition::Yesterday: return TTimespan::Create(1, 1, dvDays, false);
  case TIntervalDefinition::ThisWeek: return TTimespan::Create(0, 1, dvWeeks, false);
  case TIntervalDefinition::LastWeek: return TTimespan::Create(1, 1, dvWeeks, false);
  case TIntervalDefinition::ThisMonth: return TTimespan::Create(0, 1, dvMonths, false);
  case TIntervalDefinition::LastMonth: return TTimespan::Create(1, 1, dvMonths, false);
  case TIntervalDefinition::ThisYear: return TTimespan::Create(0, 1, dvYears, false);
  case TIntervalDefinition::LastYear: return TTimespan::Create(1, 1, dvYears, false);
  // Exact stepping goes from the end of today to the end of yesterday, so the span starts at 00:00
  // yesterday.
  case TIntervalDefinition::CustomTimeSince: return TTimespan::Create(0, 1, dvDays, true);
  case TIntervalDefinition::CustomInterval: {
    const TDateTime lNow = Now();
    return TTimespan::Create(DateOf(IncMonth(lNow, -36)), TDateUtils::EndOfDay(lNow));
  }
  }
  throw EUnknownEnumException::CreateForValue(pValue);
}
