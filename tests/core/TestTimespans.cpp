// Time spans, their unit arithmetic and the predefined intervals.
#include "core/time/Qiv.DateUtils.Timespan.h"
#include "tests/core/TimeTestSupport.h"

namespace {

// Earliest start a span can report, as a raw tick value. The tests expect it for the full range,
// for a length of zero and for a start in 1950.
const TQivFileTime cFirstTicks(uint64_t(25569));

TDateTime Today()
{
  return DateOf(Now());
}

// Last instant of a day at millisecond resolution. Any time of day in the argument is dropped
// first, so that it is not added twice.
TDateTime LastMilliSecond(TDateTime pDay)
{
  return DateOf(pDay) + EncodeTime(23, 59, 59, 999);
}

// Spans report their bounds as file times, so expected local values pass through here. The result
// depends on the current time zone, which the fixture pins.
TQivFileTime Local(TDateTime pValue)
{
  return TQivFileTime::FromLocalDateTime(pValue);
}

// DayOfWeek counts from Sunday as 1. Monday (2) gives 7 % 7 = 0 days back, Wednesday (4) gives 2,
// and Sunday (1) gives 6, which keeps Sunday at the end of its week.
TDateTime MondayOf(TDateTime pDay)
{
  return DateOf(pDay) - (DayOfWeek(pDay) + 5) % 7;
}

TDateTime FirstOfMonth(TDateTime pDay)
{
  const TDateTimeParts lParts = DecodeDateTime(pDay);
  return EncodeDate(lParts.Year, lParts.Month, 1);
}

// --- Unit arithmetic -----------------------------------------------------------------

TEST(TimespanArithmetic, StepBackInTime)
{
  // 2024-05-08 is a Wednesday.
  const TDateTime lWednesdayEvening = EncodeDateTime(2024, 5, 8, 23, 59, 59, 999);
  const TDateTime lWednesday = EncodeDate(2024, 5, 8);
  struct TCase
  {
    TDateTime From;
    int Count;
    TDateValue Unit;
    // True subtracts full units from the given moment. False counts the unit in progress as the
    // first one and goes back to where a unit begins.
    bool Exact;
    TDateTime Expected;
  };
  // Calendar mode, from Wednesday evening: 3 days end at Monday's midnight, since the started
  // Wednesday is the first of them. Two weeks go 2 days back to Monday and 7 more, so 9. Weeks,
  // months and years keep the time of day, unlike days. Exact mode shortens a day that does not
  // exist in the target month: 31 March less one month is 29 February 2024. A result that would be
  // too early, such as 10.5 - 20, becomes 1.0.
  const TCase lCases[] = {
      {lWednesdayEvening, 0, dvDays, false, lWednesdayEvening},
      {lWednesdayEvening, 1, dvDays, false, lWednesday},
      {lWednesdayEvening, 3, dvDays, false, lWednesday - 2},
      {lWednesday, 3, dvDays, false, lWednesday - 3}, // midnight uses up no unit
      {lWednesdayEvening, 1, dvDays, true, lWednesdayEvening - 1},
      {lWednesdayEvening, 1, dvWeeks, false, lWednesdayEvening - 2}, // back to Monday
      {lWednesdayEvening, 2, dvWeeks, false, lWednesdayEvening - 9},
      {lWednesdayEvening, 1, dvWeeks, true, lWednesdayEvening - 7},
      {lWednesdayEvening, 1, dvMonths, false, EncodeDateTime(2024, 5, 1, 23, 59, 59, 999)},
      {lWednesdayEvening, 2, dvMonths, false, EncodeDateTime(2024, 4, 1, 23, 59, 59, 999)},
      {EncodeDate(2024, 3, 31), 1, dvMonths, true, EncodeDate(2024, 2, 29)},
      {lWednesdayEvening, 1, dvYears, false, EncodeDateTime(2024, 1, 1, 23, 59, 59, 999)},
      {lWednesdayEvening, 2, dvYears, false, EncodeDateTime(2023, 1, 1, 23, 59, 59, 999)},
      {EncodeDate(2024, 2, 29), 1, dvYears, true, EncodeDate(2023, 2, 28)},
      // Never below day 1.
      {10.5, 20, dvDays, true, 1.0},
      {100.0, 20, dvWeeks, true, 1.0},
      {100.0, 4, dvMonths, true, 1.0},
      {700.0, 2, dvYears, true, 1.0},
  };
  for (const TCase& lCase : lCases)
    EXPECT_DOUBLE_EQ(StepBackInTime(lCase.From, lCase.Count, lCase.Unit, lCase.Exact), lCase.Expected)
        << lCase.From << " " << lCase.Count << " " << EnumValueName(lCase.Unit).toStdString() << " " << lCase.Exact;
  // A unit outside the enumeration raises instead of returning the start value unchanged.
  EXPECT_THROW(StepBackInTime(lWednesday, 1, static_cast<TDateValue>(9), true), EUnknownEnumException);
}

TEST(TimespanArithmetic, EndOfUnitPeriod)
{
  const TDateTime lWednesday = EncodeDateTime(2024, 5, 8, 10, 0, 0, 0);
  EXPECT_DOUBLE_EQ(EndOfUnitPeriod(lWednesday, dvDays), LastMilliSecond(EncodeDate(2024, 5, 8)));
  // Weeks end on Sunday, here 12 May. The next check starts from that Sunday and must stay on it,
  // not move on to the following week.
  EXPECT_DOUBLE_EQ(EndOfUnitPeriod(lWednesday, dvWeeks), LastMilliSecond(EncodeDate(2024, 5, 12)));
  EXPECT_DOUBLE_EQ(EndOfUnitPeriod(EncodeDate(2024, 5, 12), dvWeeks), LastMilliSecond(EncodeDate(2024, 5, 12)));
  EXPECT_DOUBLE_EQ(EndOfUnitPeriod(lWednesday, dvMonths), LastMilliSecond(EncodeDate(2024, 5, 31)));
  EXPECT_DOUBLE_EQ(EndOfUnitPeriod(lWednesday, dvYears), LastMilliSecond(EncodeDate(2024, 12, 31)));
}

TEST(TimespanArithmetic, DisplayUnitFromDays)
{
  // The count is a rounded approximation in the unit chosen. 45 days become 6 weeks although that
  // is only 42 days, and 200 days become 7 months because 200 / 30.4 is about 6.6. Larger units
  // are not preferred at any price: 13 stays in days, and 400 is 13 months, not 1 year.
  const struct
  {
    int Days;
    TDateValue Unit;
    int Count;
  } lCases[] = {
      {1, dvDays, 1},      {5, dvDays, 5},     {13, dvDays, 13},    {14, dvWeeks, 2},   {7, dvWeeks, 1},
      {30, dvMonths, 1},   {31, dvMonths, 1},  {45, dvWeeks, 6},    {61, dvMonths, 2},  {59, dvMonths, 2},
      {100, dvWeeks, 14},  {200, dvMonths, 7}, {363, dvMonths, 12}, {365, dvYears, 1},  {366, dvYears, 1},
      {400, dvMonths, 13}, {730, dvYears, 2},  {700, dvMonths, 23}, {1461, dvYears, 4}, {1100, dvMonths, 36},
  };
  for (const auto& lCase : lCases) {
    // No row expects -1, so a call that fails to set the count is noticed.
    int lCount = -1;
    EXPECT_EQ(TDateValueHelper::FromDays(lCase.Days, lCount), lCase.Unit) << lCase.Days;
    EXPECT_EQ(lCount, lCase.Count) << lCase.Days;
  }
}

TEST(TimespanArithmetic, UnitWords)
{
  EXPECT_EQ(TDateValueHelper::ToString(dvWeeks), QStringLiteral("weeks"));
  EXPECT_EQ(TDateValueHelper::ToInvariantString(dvYears), QStringLiteral("years"));
  EXPECT_THROW(TDateValueHelper::ToString(static_cast<TDateValue>(7)), EUnknownEnumException);
}

// --- Bounds --------------------------------------------------------------------------

class Timespans : public ::testing::Test
{
protected:
  // Fixes the local zone for each test, so conversions do not depend on the machine. The rule has
  // summer time from the last Sunday in March to the last Sunday in October, so local dates in
  // January and May have different offsets.
  TPinnedTimeZone fZone{"CET-1CEST,M3.5.0,M10.5.0/3"};
};

TEST_F(Timespans, PredefinedIntervals)
{
  const TDateTime lToday = Today();
  // Stepping back a month before going to its first day also handles the turn of the year: from
  // January it lands on 1 December of the year before.
  const TDateTime lLastMonth = FirstOfMonth(IncMonth(lToday, -1));
  const int lYear = DecodeDateTime(lToday).Year;
  struct TCase
  {
    TIntervalDefinition Definition;
    TQivFileTime Start;
    TQivFileTime End;
  };
  // Periods still in progress are open-ended and run to MaxDateTime; completed ones stop at the
  // last millisecond of their last day. The two custom entries check the defaults: since
  // yesterday, and from 36 months ago until today. That last end is 23:59:59 with no milliseconds,
  // so LastMilliSecond would not match it.
  const TCase lCases[] = {
      {TIntervalDefinition::FullRange, cFirstTicks, Local(MaxDateTime)},
      {TIntervalDefinition::ThisDay, Local(lToday), Local(MaxDateTime)},
      {TIntervalDefinition::Yesterday, Local(lToday - 1), Local(LastMilliSecond(lToday - 1))},
      {TIntervalDefinition::ThisWeek, Local(MondayOf(lToday)), Local(MaxDateTime)},
      {TIntervalDefinition::LastWeek, Local(MondayOf(lToday) - 7), Local(LastMilliSecond(MondayOf(lToday) - 1))},
      {TIntervalDefinition::ThisMonth, Local(FirstOfMonth(lToday)), Local(MaxDateTime)},
      {TIntervalDefinition::LastMonth, Local(lLastMonth), Local(LastMilliSecond(FirstOfMonth(lToday) - 1))},
      {TIntervalDefinition::ThisYear, Local(EncodeDate(lYear, 1, 1)), Local(MaxDateTime)},
      {TIntervalDefinition::LastYear, Local(EncodeDate(lYear - 1, 1, 1)),
       Local(LastMilliSecond(EncodeDate(lYear - 1, 12, 31)))},
      {TIntervalDefinition::CustomTimeSince, Local(lToday - 1), Local(MaxDateTime)},
      {TIntervalDefinition::CustomInterval, Local(DateOf(IncMonth(lToday, -36))),
       Local(lToday + EncodeTime(23, 59, 59, 0))},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(EnumValueName(lCase.Definition).toStdString());
    TTimespan lSpan = TIntervalDefinitionHelper::ToTimespan(lCase.Definition);
    EXPECT_EQ(lSpan.GetTimespanStart(), lCase.Start);
    EXPECT_EQ(lSpan.GetTimespanEnd(), lCase.End);
    EXPECT_TRUE(lSpan.IsValid());
  }
  // The eleven definitions above are accepted; this value is none of them and must raise.
  EXPECT_THROW(TIntervalDefinitionHelper::ToTimespan(static_cast<TIntervalDefinition>(11)), EUnknownEnumException);
}

TEST_F(Timespans, LengthsInExactAndCalendarMode)
{
  const TDateTime lToday = Today();
  for (int lLength : {1, 3, 10}) {
    // The arguments are the distance of the end from now, the length, the unit and the exact flag.
    // For a length of 3, exact mode starts at today - 3 and calendar mode at today - 2, because
    // today is already one of the three days.
    TTimespan lExact = TTimespan::Create(0, lLength, dvDays, true);
    TTimespan lCalendar = TTimespan::Create(0, lLength, dvDays, false);
    EXPECT_EQ(lExact.GetTimespanStart(), Local(lToday - lLength)) << lLength;
    EXPECT_EQ(lCalendar.GetTimespanStart(), Local(lToday - (lLength - 1))) << lLength;
  }
  // Three weeks back from two weeks ago, whole weeks.
  TTimespan lWeeks = TTimespan::Create(2, 3, dvWeeks, false);
  // Two weeks ago is the week that begins at this Monday - 14, and + 6 is its Sunday. That week is
  // the first of the three, so the start lies only two weeks before its Monday, at - 28 in total.
  EXPECT_EQ(lWeeks.GetTimespanEnd(), Local(LastMilliSecond(MondayOf(lToday) - 14 + 6)));
  EXPECT_EQ(lWeeks.GetTimespanStart(), Local(MondayOf(lToday) - 14 - 14));
}

TEST_F(Timespans, ShortOrEarlyStartsReachBackToTheFileTimeEpoch)
{
  // A length of zero does not give an empty span: it removes the lower limit.
  TTimespan lZeroLength = TTimespan::Create(0, 0, dvDays, true);
  EXPECT_EQ(lZeroLength.GetTimespanStart(), cFirstTicks);
  // The early start is widened to the earliest bound, not kept, so the span covers more than was
  // asked for.
  TTimespan lEarly = TTimespan::Create(EncodeDate(1950, 1, 1), EncodeDate(2000, 1, 1));
  EXPECT_EQ(lEarly.GetTimespanStart(), cFirstTicks);
  EXPECT_TRUE(lEarly.ContainsDate(TQivFileTime::FromLocalDateTime(EncodeDate(1960, 1, 1))));
}

TEST_F(Timespans, ContainsDateIncludesBothBounds)
{
  TTimespan lSpan = TTimespan::Create(EncodeDate(2024, 5, 1), EncodeDateTime(2024, 5, 31, 23, 59, 59, 999));
  const TQivFileTime lStart = lSpan.GetTimespanStart();
  const TQivFileTime lEnd = lSpan.GetTimespanEnd();
  EXPECT_TRUE(lSpan.ContainsDate(lStart));
  EXPECT_TRUE(lSpan.ContainsDate(lEnd));
  // One tick beyond either bound is already outside, which pins both comparisons as inclusive and
  // exact to the tick.
  EXPECT_FALSE(lSpan.ContainsDate(TQivFileTime(lStart.Date - 1)));
  EXPECT_FALSE(lSpan.ContainsDate(TQivFileTime(lEnd.Date + 1)));
  // This tick count has its top bit set and would be negative if read as signed; it must still
  // count as outside.
  EXPECT_FALSE(lSpan.ContainsDate(TQivFileTime(uint64_t(1) << 63)));
  // Create accepts bounds in the wrong order without raising, so callers learn of it only from
  // IsValid.
  TTimespan lReversed = TTimespan::Create(EncodeDate(2024, 6, 1), EncodeDate(2024, 5, 1));
  EXPECT_FALSE(lReversed.IsValid());
}

TEST_F(Timespans, BoundsStayCachedUntilUpdated)
{
  TTimespan lSpan = TTimespan::Create(1, 1, dvDays, false);
  // Read before the fields are overwritten, to keep the true end for the comparison after the
  // update.
  const TQivFileTime lEnd = lSpan.GetTimespanEnd();
  const TQivFileTime lStale(lEnd.Date - 1000);
  // Values that no calculation would give here. If the getters return them, they read the stored
  // bounds and do not compute them again.
  lSpan.fTimespanEnd = lStale;
  lSpan.fTimespanStart = lStale;
  TTimespan lCopy = lSpan;
  EXPECT_EQ(lCopy.GetTimespanEnd(), lStale); // copies carry the cached bounds
  EXPECT_EQ(lSpan.GetTimespanStart(), lStale);
  // Recomputes both bounds from the span's definition and replaces the planted ones. Distance 1
  // and length 1 in calendar mode mean the whole of yesterday.
  lSpan.UpdateTimespanValues();
  EXPECT_EQ(lSpan.GetTimespanEnd(), lEnd);
  EXPECT_EQ(lSpan.GetTimespanStart(), Local(Today() - 1));
}

TEST_F(Timespans, EqualsIgnoresCachedBounds)
{
  TTimespan lFirst = TTimespan::Create(1, 2, dvWeeks, false);
  TTimespan lSecond = TTimespan::Create(1, 2, dvWeeks, false);
  // One span now has computed bounds and the other gets a planted start, so the two can only be
  // equal if the comparison looks at distance, length, unit and mode.
  lFirst.GetTimespanStart();
  lSecond.fTimespanStart = TQivFileTime(uint64_t(12345)); // as if computed on another day
  EXPECT_TRUE(lFirst.Equals(lSecond));
  EXPECT_FALSE(lFirst.Equals(TTimespan::Create(1, 3, dvWeeks, false)));
  EXPECT_FALSE(lFirst.Equals(TTimespan::Create(1, 2, dvWeeks, true)));
  // A relative span never matches this fixed one. The unrestricted span, in contrast, equals a
  // fixed pair from 0.0 to MaxDateTime, and a start of 1.0 is enough to make it different.
  EXPECT_FALSE(lFirst.Equals(TTimespan::Create(0.0, MaxDateTime)));
  EXPECT_TRUE(TTimespan::Unrestricted().Equals(TTimespan::Create(0.0, MaxDateTime)));
  EXPECT_FALSE(TTimespan::Unrestricted().Equals(TTimespan::Create(1.0, MaxDateTime)));
}

TEST_F(Timespans, Texts)
{
  // The expected words stay English under a German locale, so they must not be taken from the
  // locale.
  TPinnedLocale lLocale(QLocale(QLocale::German, QLocale::Germany));
  TTimespan lWithin = TTimespan::Create(0, 3, dvWeeks, true);
  EXPECT_EQ(lWithin.ToString(), QStringLiteral("Within the last 3 weeks"));
  EXPECT_EQ(lWithin.ToSerializableString(), QStringLiteral("Within the last 3 weeks"));

  TTimespan lFixed =
      TTimespan::Create(EncodeDateTime(2024, 5, 1, 8, 0, 0, 0), EncodeDateTime(2024, 5, 31, 18, 30, 0, 0));
  // Built with the same helper as the dates in the span's text, so the test checks which parts
  // appear and not how a date is formatted.
  const QString lFrom = TDateUtils::DateTimeToString(EncodeDateTime(2024, 5, 1, 8, 0, 0, 0), true, false);
  const QString lTo = TDateUtils::DateTimeToString(EncodeDateTime(2024, 5, 31, 18, 30, 0, 0), true, false);
  // The serializable text keeps the time of day, which the display text below drops for these
  // bounds.
  EXPECT_EQ(lFixed.ToSerializableString(), QStringLiteral("Between \"%1\" and \"%2\"").arg(lFrom, lTo));
  // Old bounds are dates in words: the date only.
  EXPECT_EQ(lFixed.ToString(), QStringLiteral("Between \"%1\" and \"%2\"")
                                   .arg(TDateUtils::DateTimeToString(EncodeDate(2024, 5, 1), dfDate, false),
                                        TDateUtils::DateTimeToString(EncodeDate(2024, 5, 31), dfDate, false)));
}

TEST(IntervalCaptions, CaptionsNameTheCurrentPeriods)
{
  // A single reading of the clock supplies year and month for all captions. The previous month
  // comes from IncMonth, so in January it is December and not month 0.
  const TDateTime lNow = Now();
  const TDateTimeParts lParts = DecodeDateTime(lNow);
  const TDateTimeParts lMonthAgo = DecodeDateTime(IncMonth(lNow, -1));
  const struct
  {
    TIntervalDefinition Definition;
    QString Caption;
  } lCases[] = {
      {TIntervalDefinition::FullRange, QStringLiteral("Whole time span")},
      {TIntervalDefinition::ThisDay, QStringLiteral("Today")},
      {TIntervalDefinition::Yesterday, QStringLiteral("Yesterday")},
      {TIntervalDefinition::ThisWeek, QStringLiteral("This week (Monday - Today)")},
      {TIntervalDefinition::LastWeek, QStringLiteral("Last week (Monday - Sunday)")},
      {TIntervalDefinition::ThisMonth, QStringLiteral("This month (%1)").arg(TDateUtils::MonthName(lParts.Month))},
      {TIntervalDefinition::LastMonth, QStringLiteral("Last month (%1)").arg(TDateUtils::MonthName(lMonthAgo.Month))},
      {TIntervalDefinition::ThisYear, QStringLiteral("This year (%1)").arg(lParts.Year)},
      {TIntervalDefinition::LastYear, QStringLiteral("Last year (%1)").arg(lParts.Year - 1)},
      {TIntervalDefinition::CustomTimeSince, QStringLiteral("Within the last {0} {1}")},
      {TIntervalDefinition::CustomInterval, QStringLiteral("Select manually ...")},
  };
  // The caption for CustomTimeSince must come back with {0} and {1} still in it; filling in count
  // and unit is left to the caller.
  for (const auto& lCase : lCases)
    EXPECT_EQ(TIntervalDefinitionHelper::ToString(lCase.Definition), lCase.Caption);
  // Month names are numbered from 1 to 12, not from 0.
  EXPECT_EQ(TDateUtils::MonthName(1), QStringLiteral("January"));
  EXPECT_EQ(TDateUtils::MonthName(12), QStringLiteral("December"));
  EXPECT_THROW(TIntervalDefinitionHelper::ToString(static_cast<TIntervalDefinition>(-1)), EUnknownEnumException);
}

} // namespace
