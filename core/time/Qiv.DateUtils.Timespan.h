// Time spans: TTimespan, through which filters, search options, the file-age chart and the
// interval picker say "today", "last month", "within the last three weeks" or a fixed
// range; the predefined intervals (TIntervalDefinition) with their captions; and the unit
// words of TDateValue.
//
// A relative span computes its bounds (UTC file times) when they are first asked for and
// keeps them in the record (copies carry them) until UpdateTimespanValues: a span that
// lives past midnight keeps the day it was computed on. The record has no lock; the
// functions that fill the cache are non-const, and a span shared between threads is
// copied first.
#pragma once

#include "core/time/Qiv.DateUtils.h"

enum class TIntervalDefinition : int {
  FullRange,
  ThisDay,
  Yesterday,
  ThisWeek,
  LastWeek,
  ThisMonth,
  LastMonth,
  ThisYear,
  LastYear,
  CustomTimeSince,
  CustomInterval
};
QIV_ENUM_NAMES(TIntervalDefinition, "FullRange", "ThisDay", "Yesterday", "ThisWeek", "LastWeek", "ThisMonth",
               "LastMonth", "ThisYear", "LastYear", "CustomTimeSince", "CustomInterval");
using TIntervalDefinitions = TEnumSet<TIntervalDefinition, 11>;

struct TTimespan
{
  bool fRelative = false;
  // Bounds of an absolute span (local).
  TDateTime fDateFrom = 0;
  TDateTime fDateTo = 0;
  // Computed bounds (UTC), cached on first use.
  TOptionalFileTime fTimespanStart;
  TOptionalFileTime fTimespanEnd;
  // Parameters of a relative span.
  TDateValue fIntervalUnit = dvDays;
  int32_t fOffsetFromToday = 0;
  int32_t fIntervalLength = 0;
  bool fUseExactInterval = true;

  // An absolute span.
  static TTimespan Create(TDateTime pDateFrom, TDateTime pDateTo);
  // A span relative to today: pIntervalLength units ending pOffsetFromToday units ago
  // (offset 0: no upper limit). Not exact: whole calendar days, weeks (Monday to Sunday),
  // months and years.
  static TTimespan Create(int32_t pOffsetFromToday, int32_t pIntervalLength, TDateValue pIntervalUnit,
                          bool pUseExactInterval);
  // From 0 to the last representable date.
  static TTimespan Unrestricted();

  TQivFileTime GetTimespanStart();
  TQivFileTime GetTimespanEnd();
  // Computes the end, then the start, and replaces both cached values.
  void UpdateTimespanValues();

  bool IsRelative() const noexcept { return fRelative; }
  // Start <= end.
  bool IsValid();
  // Start <= pDate <= end.
  bool ContainsDate(TQivFileTime pDate);
  // The bounds (local) as they are on the day pToday, without touching the cached ones.
  void BoundsOn(TDateTime pToday, TDateTime& pStart, TDateTime& pEnd) const;
  // Equal definitions; the cached bounds do not take part.
  bool Equals(const TTimespan& pOther) const noexcept;

  // "Within the last {0} {1}" for a relative span with offset 0, otherwise
  // Between "{0}" and "{1}" with the bounds in words (translated).
  QString ToString();
  // The same forms untranslated, with the bounds as short date and time.
  QString ToSerializableString();

private:
  TDateTime ComputeEnd() const;
  TDateTime ComputeStart(TDateTime pEnd) const;
  // Against the last millisecond of "today".
  TDateTime ComputeEnd(TDateTime pTodayEnd) const;
  TDateTime ComputeStart(TDateTime pEnd, TDateTime pTodayEnd) const;
  static TQivFileTime StartToFileTime(TDateTime pStart);
};

struct TDateValueHelper
{
  // "days", "weeks", "months", "years" (translated); ToInvariantString untranslated.
  static QString ToString(TDateValue pValue);
  static QString ToInvariantString(TDateValue pValue);
  // A display unit and count for a number of days: 61 gives 2 months, 14 two weeks,
  // 366 one year.
  static TDateValue FromDays(int pDays, int& pCount);
};

struct TIntervalDefinitionHelper
{
  // The caption, translated ("Last week (Monday - Sunday)").
  static QString ToString(TIntervalDefinition pValue);
  // The caption with the month and year names of the day pToday.
  static QString ToString(TIntervalDefinition pValue, TDateTime pToday);
  static TTimespan ToTimespan(TIntervalDefinition pValue);
};

// Steps back from pReference by pCount units: in calendar mode first to the start of the
// current unit (which uses up one unit). Never goes below 1.0.
TDateTime StepBackInTime(TDateTime pReference, int pCount, TDateValue pUnit, bool pExact);
// The last millisecond of the day, week (Monday to Sunday), month or year of pValue.
TDateTime EndOfUnitPeriod(TDateTime pValue, TDateValue pUnit);
