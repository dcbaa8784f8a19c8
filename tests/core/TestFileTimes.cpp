// File times: conversions at the epoch and across summer-time changes under pinned zones,
// comparisons, texts, ISO parsing and statx time stamps.
#include "core/logging/Qiv.Debug.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "tests/core/TimeTestSupport.h"

#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The Unix epoch in file-time ticks of 100 ns counted from 1601-01-01: 11644473600 seconds times
// 10000000.
constexpr uint64_t cEpoch = 116444736000000000ULL;
constexpr uint64_t cSecond = 10000000ULL;
constexpr uint64_t cHour = 3600 * cSecond;

TQivFileTime Unix(int64_t pSeconds)
{
  return TQivFileTime::FromUnixTime(pSeconds, 0);
}

// Unix seconds of a UTC calendar time.
int64_t UtcSeconds(int pYear, int pMonth, int pDay, int pHour, int pMinute, int pSecond)
{
  // Plain arithmetic that asks no time zone, so expected values do not depend on the zone a test
  // has pinned: 1970-01-01 01:00:00 gives 3600.
  return DaysFromCivil(pYear, pMonth, pDay) * SecsPerDay + pHour * 3600 + pMinute * 60 + pSecond;
}

// --- Raw values ----------------------------------------------------------------------

TEST(FileTimeValues, LayoutAndOrdering)
{
  // FILETIME lists the low half first, so 0x89ABCDEF becomes the lower 32 bits of the 64-bit
  // value.
  const TQivFileTime lValue(FILETIME{0x89ABCDEFu, 0x01234567u});
  EXPECT_EQ(lValue.Date, 0x0123456789ABCDEFULL);
  EXPECT_EQ(static_cast<uint64_t>(lValue), 0x0123456789ABCDEFULL);
  const FILETIME lBack = lValue;
  EXPECT_EQ(lBack.dwLowDateTime, 0x89ABCDEFu);
  EXPECT_EQ(lBack.dwHighDateTime, 0x01234567u);
  // A signed value keeps its bits, so -1 becomes the largest date rather than an invalid one.
  EXPECT_EQ(TQivFileTime(int64_t(-1)).Date, UINT64_MAX);

  // As a signed number this would be negative and sort before all dates; the order has to be
  // unsigned.
  const TQivFileTime lTopBit(uint64_t(1) << 63);
  EXPECT_GT(lTopBit, TQivFileTime::FromUTCDateTime(TUTCDateTime(MaxDateTime)));
  EXPECT_LT(TQivFileTime(uint64_t(1)), lTopBit);
  EXPECT_EQ(TQivFileTime(uint64_t(5)), TQivFileTime(int64_t(5)));
  // Zero stands for "no date"; the first tick after it is already valid.
  EXPECT_FALSE(TQivFileTime().IsValid());
  EXPECT_TRUE(TQivFileTime(uint64_t(1)).IsValid());
}

TEST(FileTimeValues, CompareWithResolution)
{
  const TQivFileTime lBase(cEpoch);
  // The resolution is in ticks, so 20000000 means 2 seconds. A difference below it counts as equal
  // (1.9 s gives 0), one that reaches it does not (2 s gives 1). With 0 or 1 a single tick already
  // counts.
  const struct
  {
    uint64_t Later;
    int64_t Resolution;
    int Expected;
  } lCases[] = {
      {cEpoch, 20000000, 0}, {cEpoch + 19000000, 20000000, 0}, {cEpoch + 20000000, 20000000, 1}, {cEpoch + 1, 0, 1},
      {cEpoch + 1, 1, 1},
  };
  for (const auto& lCase : lCases) {
    EXPECT_EQ(TQivFileTime(lCase.Later).Compare(lBase, lCase.Resolution), lCase.Expected) << lCase.Later;
    // Swapping the sides must only change the sign.
    EXPECT_EQ(lBase.Compare(TQivFileTime(lCase.Later), lCase.Resolution), -lCase.Expected) << lCase.Later;
  }
  // Unsigned: a value with the top bit set is greater.
  EXPECT_EQ(TQivFileTime(uint64_t(1) << 63).Compare(lBase, 20000000), 1);
}

TEST(FileTimeValues, Differences)
{
  const TQivFileTime lBase(cEpoch);
  // Differences have no sign. Milliseconds, seconds and minutes are cut off: 59.9999999 s gives
  // 59999 ms, 59 s and 0 min. Hours are rounded: 95 minutes are 1.58 hours and give 2.
  const struct
  {
    uint64_t Other;
    int64_t MilliSeconds;
    int64_t Seconds;
    int64_t Minutes;
    int64_t Hours;
  } lCases[] = {
      {cEpoch + 95 * 60 * cSecond + 9999, 5700000, 5700, 95, 2}, {cEpoch - 95 * 60 * cSecond, 5700000, 5700, 95, 2},
      {cEpoch + 5 * cHour / 2, 9000000, 9000, 150, 2}, // 2.5 hours: halves to even
      {cEpoch + 7 * cHour / 2, 12600000, 12600, 210, 4},         {cEpoch + 59 * cSecond + 9999999, 59999, 59, 0, 0},
  };
  for (const auto& lCase : lCases) {
    const TQivFileTime lOther(lCase.Other);
    EXPECT_EQ(lBase.MilliSecondsBetween(lOther), lCase.MilliSeconds);
    EXPECT_EQ(lBase.SecondsBetween(lOther), lCase.Seconds);
    // Asked from the other side than the rest, which must make no difference.
    EXPECT_EQ(lOther.MinutesBetween(lBase), lCase.Minutes);
    EXPECT_EQ(lBase.HoursBetween(lOther), lCase.Hours);
  }
}

// --- Zones -----------------------------------------------------------------------------

struct TZoneCase
{
  const char* Zone;
  int64_t UtcSeconds;
  // The local wall time.
  int Year, Month, Day, Hour, Minute, Second;
  // The wall time occurs twice; reading it back gives the later instant, an hour on.
  bool Repeated = false;
};

class FileTimeZones : public ::testing::TestWithParam<TZoneCase>
{
};

TEST_P(FileTimeZones, UtcToLocalAndBack)
{
  const TZoneCase& lCase = GetParam();
  // Comes before the pin, since a system without the zone data cannot give the expected wall
  // times.
  SKIP_WITHOUT_ZONE(lCase.Zone);
  TPinnedTimeZone lZone(lCase.Zone);
  // The quarter second shows that the fraction of a second survives the conversions.
  const TQivFileTime lFileTime = TQivFileTime::FromUnixTime(lCase.UtcSeconds, 250000000);
  const TDateTime lLocal = lFileTime.ToLocalDateTime();
  const TDateTime lExpected =
      EncodeDateTime(lCase.Year, lCase.Month, lCase.Day, lCase.Hour, lCase.Minute, lCase.Second, 250);
  EXPECT_DOUBLE_EQ(lLocal, lExpected);
  if (lCase.Repeated) {
    // 00:59:59 UTC shows as 02:59:59 in Berlin in autumn. Read back, that wall time means 01:59:59
    // UTC, an hour later, so the round-trip checks below cannot hold and are left out.
    EXPECT_EQ(TQivFileTime::FromLocalDateTime(lExpected).Date, lFileTime.Date + cHour);
    return;
  }
  EXPECT_EQ(TQivFileTime::FromLocalDateTime(lExpected), lFileTime);
  // The way through TUTCDateTime must agree with the direct one in both directions.
  EXPECT_EQ(TUTCDateTime::FromLocal(lExpected), lFileTime.ToUTCDateTime());
  EXPECT_DOUBLE_EQ(lFileTime.ToUTCDateTime().ToLocal(), lExpected);
}

// The cases get their index as name because zone names contain a slash, which GoogleTest does not
// allow in test names.
INSTANTIATE_TEST_SUITE_P(
    Zones, FileTimeZones,
    ::testing::Values(
        // The file-time value of 1970-01-01 00:00 UTC.
        TZoneCase{"UTC", 0, 1970, 1, 1, 0, 0, 0}, TZoneCase{"Europe/Berlin", 0, 1970, 1, 1, 1, 0, 0},
        TZoneCase{"America/New_York", 0, 1969, 12, 31, 19, 0, 0},
        // Berlin, spring 2024: 02:00 CET becomes 03:00 CEST at 01:00 UTC.
        TZoneCase{"Europe/Berlin", UtcSeconds(2024, 3, 31, 0, 59, 59), 2024, 3, 31, 1, 59, 59},
        TZoneCase{"Europe/Berlin", UtcSeconds(2024, 3, 31, 1, 0, 0), 2024, 3, 31, 3, 0, 0},
        // Berlin, autumn: the last second of summer time, then standard time.
        TZoneCase{"Europe/Berlin", UtcSeconds(2024, 10, 27, 0, 59, 59), 2024, 10, 27, 2, 59, 59, true},
        TZoneCase{"Europe/Berlin", UtcSeconds(2024, 10, 27, 1, 30, 0), 2024, 10, 27, 2, 30, 0},
        // Berlin had no summer time in 1975.
        TZoneCase{"Europe/Berlin", UtcSeconds(1975, 7, 1, 12, 0, 0), 1975, 7, 1, 13, 0, 0},
        // New York: 2 a.m. EST becomes 3 a.m. EDT at 07:00 UTC.
        TZoneCase{"America/New_York", UtcSeconds(2024, 3, 10, 6, 59, 59), 2024, 3, 10, 1, 59, 59},
        TZoneCase{"America/New_York", UtcSeconds(2024, 3, 10, 7, 0, 0), 2024, 3, 10, 3, 0, 0},
        TZoneCase{"America/New_York", UtcSeconds(2024, 11, 3, 5, 59, 59), 2024, 11, 3, 1, 59, 59, true},
        TZoneCase{"America/New_York", UtcSeconds(2024, 11, 3, 6, 0, 0), 2024, 11, 3, 1, 0, 0},
        // The rules of the date: summer time began in April before 2007.
        TZoneCase{"America/New_York", UtcSeconds(2006, 3, 20, 12, 0, 0), 2006, 3, 20, 7, 0, 0},
        TZoneCase{"America/New_York", UtcSeconds(2024, 3, 20, 12, 0, 0), 2024, 3, 20, 8, 0, 0}),
    [](const auto& pInfo) { return "Case" + std::to_string(pInfo.index); });

TEST(FileTimeConversions, EpochValues)
{
  TPinnedTimeZone lZone("UTC");
  EXPECT_EQ(TQivFileTime::FromUnixTime(0, 0).Date, cEpoch);
  // UnixDateDelta is the day number of 1970-01-01, with day 0 at 1899-12-30.
  EXPECT_EQ(TQivFileTime(cEpoch).ToUTCDateTime(), UnixDateDelta);
  EXPECT_EQ(TQivFileTime::FromUTCDateTime(TUTCDateTime(UnixDateDelta)).Date, cEpoch);
  EXPECT_EQ(TQivFileTime(cEpoch).ToLocalDateTime(), UnixDateDelta);
  // 1601-01-01 00:00 is tick 0 and day -109205.
  EXPECT_EQ(TQivFileTime(uint64_t(1)).ToUTCDateTime(), EncodeDate(1601, 1, 1));
  // One day after the start: 86400 seconds times 10000000 ticks.
  EXPECT_EQ(TQivFileTime::FromUTCDateTime(TUTCDateTime(EncodeDate(1601, 1, 2))).Date, 864000000000ULL);
  // 12345678 ticks are 1.2345678 seconds: 1 whole second, and the remaining 2345678 ticks times
  // 100 give the nanoseconds.
  const timespec lSpec = TQivFileTime(cEpoch + 12345678).ToUnixTime();
  EXPECT_EQ(lSpec.tv_sec, 1);
  EXPECT_EQ(lSpec.tv_nsec, 234567800);
}

TEST(FileTimeConversions, ZeroAndEarlyValues)
{
  SKIP_WITHOUT_ZONE("Europe/Berlin");
  TPinnedTimeZone lZone("Europe/Berlin");
  // An invalid time also converts to 0.0, the same number as the real date checked next; only
  // IsValid on the file time tells them apart.
  EXPECT_EQ(TQivFileTime().ToLocalDateTime(), 0.0);
  EXPECT_EQ(TQivFileTime().ToString(true), QString());
  // 0.0 is 1899-12-30 00:00 local, a real file time.
  const TQivFileTime lZeroDate = TQivFileTime::FromLocalDateTime(0.0);
  EXPECT_TRUE(lZeroDate.IsValid());
  EXPECT_DOUBLE_EQ(lZeroDate.ToLocalDateTime(), 0.0);
  // A valid stamp of 1969, and the epoch itself in local time, show as nothing.
  EXPECT_EQ(Unix(-86400 * 100).ToString(true), QString());
  // Local midnight of 1970-01-01 in Berlin is 23:00 UTC of the day before. One second later, 1.0 /
  // SecsPerDay of a day, the text appears.
  EXPECT_EQ(TQivFileTime::FromLocalDateTime(UnixDateDelta).ToString(dfDateISO), QString());
  EXPECT_EQ(TQivFileTime::FromLocalDateTime(UnixDateDelta + 1.0 / SecsPerDay).ToString(dfDateISO),
            QStringLiteral("1970-01-01"));
  // Before 1601 there is no file time.
  EXPECT_FALSE(TQivFileTime::FromLocalDateTime(EncodeDate(1500, 1, 1)).IsValid());
  // One second before 1601-01-01, which itself is -11644473600.
  EXPECT_FALSE(TQivFileTime::FromUnixTime(-11644473601LL, 0).IsValid());
}

// In the gap a round trip changes the wall time: 02:30 becomes 01:30 UTC, and that instant reads
// as 03:30 in summer time.
TEST(FileTimeConversions, LocalTimesInTheGapAndTheRepeatedHour)
{
  SKIP_WITHOUT_ZONE("Europe/Berlin");
  TPinnedTimeZone lZone("Europe/Berlin");
  // 02:30 on 2024-03-31 does not exist: read with the offset before the change (+1).
  EXPECT_EQ(TQivFileTime::FromLocalDateTime(EncodeDateTime(2024, 3, 31, 2, 30, 0, 0)),
            Unix(UtcSeconds(2024, 3, 31, 1, 30, 0)));
  // 02:30 on 2024-10-27 occurs twice: the later, standard-time instant.
  EXPECT_EQ(TQivFileTime::FromLocalDateTime(EncodeDateTime(2024, 10, 27, 2, 30, 0, 0)),
            Unix(UtcSeconds(2024, 10, 27, 1, 30, 0)));
  // Seconds to add to UTC for the local time: 7200 in summer, 3600 in winter.
  EXPECT_EQ(LocalUtcOffsetSeconds(EncodeDate(2024, 7, 1)), 7200);
  EXPECT_EQ(LocalUtcOffsetSeconds(EncodeDate(2024, 1, 1)), 3600);
}

TEST(FileTimeConversions, FailuresGiveZeroOrRaiseInDebugMode)
{
  TPinnedTimeZone lZone("UTC");
  const TQivFileTime lTopBit(uint64_t(1) << 63);
  // The largest signed tick count lies some 29000 years after 1601, beyond the year 9999 that
  // dates can hold. lTopBit is one tick more.
  const TQivFileTime lYear30000(uint64_t(INT64_MAX));
  EXPECT_EQ(lTopBit.ToLocalDateTime(), 0.0);
  EXPECT_EQ(lYear30000.ToLocalDateTime(), 0.0);
  EXPECT_EQ(lTopBit.ToUTCDateTime(), 0.0);
  EXPECT_EQ(lYear30000.ToUTCDateTime(), 0.0);

  // The debug switch is shared by the whole process, so its former state is put back at the end.
  const bool lWasActive = TDebug::Active();
  TDebug::SetActive(true);
  try {
    lTopBit.ToLocalDateTime();
    ADD_FAILURE() << "no exception";
  } catch (const EDateTimeException& e) {
    // The value in the message is 2 to the power of 63 written as an unsigned number.
    EXPECT_EQ(e.Message(), QStringLiteral("EConvertError in TQivFileTime.Implicit(TQivFileTime): TDateTime. "
                                          "pSource = \"9223372036854775808\""));
  }
  // Asked while debug mode is still on: "no date" must not raise even there.
  EXPECT_EQ(TQivFileTime().ToLocalDateTime(), 0.0); // 0 is no failure
  TDebug::SetActive(lWasActive);
}

TEST(FileTimeConversions, VariantsAndUtcValues)
{
  SKIP_WITHOUT_ZONE("Europe/Berlin");
  TPinnedTimeZone lZone("Europe/Berlin");
  // An empty variant means "no date", while a variant holding 0.0 is the real date 1899-12-30.
  EXPECT_FALSE(TQivFileTime::FromVariant(QVariant()).IsValid());
  EXPECT_TRUE(TQivFileTime::FromVariant(QVariant(0.0)).IsValid());
  const TDateTime lNoon = EncodeDateTime(2024, 5, 6, 12, 0, 0, 0);
  EXPECT_EQ(TQivFileTime::FromVariant(QVariant(lNoon)), Unix(UtcSeconds(2024, 5, 6, 10, 0, 0)));

  // 0.0 passes both ways unchanged, with no zone offset applied.
  EXPECT_EQ(TUTCDateTime::FromLocal(0.0), 0.0);
  EXPECT_EQ(TUTCDateTime(0.0).ToLocal(), 0.0);
  const TUTCDateTime lUtc = TUTCDateTime::FromLocal(lNoon);
  EXPECT_DOUBLE_EQ(lUtc, EncodeDateTime(2024, 5, 6, 10, 0, 0, 0));
  EXPECT_EQ(lUtc.ExtractDate(), EncodeDate(2024, 5, 6));
  // A time of day taken out of a day number loses a few digits, hence the tolerance of a tenth of
  // a millisecond.
  EXPECT_NEAR(lUtc.ExtractTime(), EncodeTime(10, 0, 0, 0), 0.1 / MSecsPerDay);
  // Only the time of day is taken from the argument; its date, 2000-01-01, is dropped.
  EXPECT_DOUBLE_EQ(lUtc.ReplaceTime(EncodeDateTime(2000, 1, 1, 8, 30, 0, 0)), EncodeDateTime(2024, 5, 6, 8, 30, 0, 0));
  // The two clocks are read one after the other, so a few seconds of difference are allowed.
  EXPECT_NEAR(TUTCDateTime::Now(), TQivFileTime::Now().ToUTCDateTime(), 5.0 / SecsPerDay);
}

// The local date/time localtime_r gives for pSeconds, as ToLocalDateTime builds it.
TDateTime LocalTimeOfLibc(int64_t pSeconds)
{
  const time_t lSeconds = static_cast<time_t>(pSeconds);
  tm lLocal{};
  TDateTime lDate = 0;
  TDateTime lTime = 0;
  // tm counts years from 1900 and months from 0. A leap second, which the right/ zones report as
  // 60, is held at 59. What cannot be encoded gives 0.0, as the conversion under test does.
  if (!localtime_r(&lSeconds, &lLocal) ||
      !TryEncodeDate(lLocal.tm_year + 1900, lLocal.tm_mon + 1, lLocal.tm_mday, lDate) ||
      !TryEncodeTime(lLocal.tm_hour, lLocal.tm_min, std::min(lLocal.tm_sec, 59), 0, lTime))
    return 0.0;
  return ComposeDateTime(lDate, lTime);
}

TEST(FileTimeConversions, LocalTimesOnTheDaysOfAChangeAndFarAway)
{
  SKIP_WITHOUT_ZONE("Europe/Berlin");
  TPinnedTimeZone lZone("Europe/Berlin");
  // The pairs around each change are one second apart in UTC. In 1893 the clock jumped from
  // 23:59:59 to 00:06:32, because the offset grew from 0:53:28 to a full hour. In the last case
  // local time would reach the year 10000, which gives 0.0.
  const struct
  {
    int64_t Utc;
    TDateTime Local;
  } lCases[] = {
      // The change to summer time, 2024-03-31 01:00 UTC, and back, 2024-10-27 01:00 UTC.
      {UtcSeconds(2024, 3, 31, 0, 59, 59), EncodeDateTime(2024, 3, 31, 1, 59, 59, 0)},
      {UtcSeconds(2024, 3, 31, 1, 0, 0), EncodeDateTime(2024, 3, 31, 3, 0, 0, 0)},
      {UtcSeconds(2024, 3, 31, 23, 59, 59), EncodeDateTime(2024, 4, 1, 1, 59, 59, 0)},
      {UtcSeconds(2024, 10, 27, 0, 59, 59), EncodeDateTime(2024, 10, 27, 2, 59, 59, 0)},
      {UtcSeconds(2024, 10, 27, 1, 0, 0), EncodeDateTime(2024, 10, 27, 2, 0, 0, 0)},
      {UtcSeconds(2024, 10, 27, 22, 30, 0), EncodeDateTime(2024, 10, 27, 23, 30, 0, 0)},
      // Local mean time before 1893 (+0:53:28), and the rule of the zone far ahead.
      {UtcSeconds(1800, 6, 1, 12, 0, 0), EncodeDateTime(1800, 6, 1, 12, 53, 28, 0)},
      {UtcSeconds(1893, 3, 31, 23, 6, 31), EncodeDateTime(1893, 3, 31, 23, 59, 59, 0)},
      {UtcSeconds(1893, 3, 31, 23, 6, 32), EncodeDateTime(1893, 4, 1, 0, 6, 32, 0)},
      {UtcSeconds(2200, 7, 1, 12, 0, 0), EncodeDateTime(2200, 7, 1, 14, 0, 0, 0)},
      {UtcSeconds(9999, 12, 31, 22, 59, 59), EncodeDateTime(9999, 12, 31, 23, 59, 59, 0)},
      {UtcSeconds(9999, 12, 31, 23, 0, 0), 0.0},
  };
  // Each case is converted after the first and the last second of its UTC day, in both
  // orders, so that what the conversions before it learnt about the day is put to use.
  for (const bool lLastFirst : {false, true}) {
    for (const auto& lCase : lCases) {
      // The remainder of a negative number is negative in C++, so a day is added and the remainder
      // taken again. For -1 this gives 86399 and a day start of -86400, not 0.
      const int64_t lDayStart = lCase.Utc - ((lCase.Utc % SecsPerDay) + SecsPerDay) % SecsPerDay;
      const int64_t lEnds[2] = {lDayStart, lDayStart + SecsPerDay - 1};
      for (const int64_t lEnd : {lEnds[lLastFirst ? 1 : 0], lEnds[lLastFirst ? 0 : 1]})
        EXPECT_EQ(Unix(lEnd).ToLocalDateTime(), LocalTimeOfLibc(lEnd)) << lEnd;
      // Compared without tolerance: whatever the earlier conversions of the day left behind must
      // not change a single bit.
      EXPECT_EQ(Unix(lCase.Utc).ToLocalDateTime(), lCase.Local) << lCase.Utc;
    }
  }
}

TEST(FileTimeConversions, LocalTimesFollowAChangedZone)
{
  SKIP_WITHOUT_ZONE("Europe/Berlin");
  // Noon UTC on a July day, once in a year when Berlin kept no summer time and once in one when it
  // did.
  const int64_t lSummer1975 = UtcSeconds(1975, 7, 1, 12, 0, 0);
  const int64_t lSummer2024 = UtcSeconds(2024, 7, 1, 12, 0, 0);
  {
    // Each pin lasts to the end of its block, so the zone changes while the process, and what its
    // conversions have kept, goes on.
    TPinnedTimeZone lZone("UTC");
    EXPECT_EQ(Unix(lSummer2024).ToLocalDateTime(), EncodeDateTime(2024, 7, 1, 12, 0, 0, 0));
  }
  {
    // The same names and offsets as Europe/Berlin, but summer time in every year.
    TPinnedTimeZone lZone("CET-1CEST,M3.5.0,M10.5.0/3");
    EXPECT_EQ(Unix(lSummer2024).ToLocalDateTime(), EncodeDateTime(2024, 7, 1, 14, 0, 0, 0));
    // 14:00 here and 13:00 under Europe/Berlin below. Both zones agree on 2024, so comparing the
    // offset of today or the zone's abbreviations would not notice the change.
    EXPECT_EQ(Unix(lSummer1975).ToLocalDateTime(), EncodeDateTime(1975, 7, 1, 14, 0, 0, 0));
  }
  {
    // West Germany kept no summer time from 1950 to 1979.
    TPinnedTimeZone lZone("Europe/Berlin");
    EXPECT_EQ(Unix(lSummer1975).ToLocalDateTime(), EncodeDateTime(1975, 7, 1, 13, 0, 0, 0));
    EXPECT_EQ(Unix(lSummer2024).ToLocalDateTime(), EncodeDateTime(2024, 7, 1, 14, 0, 0, 0));
  }
}

// A locale scope (the rows of a report) reads the zone once, when it begins: a zone changed
// between two scopes is followed by the next, also for a day the former scope converted,
// and in a scope nested in it.
TEST(FileTimeConversions, LocaleScopesFollowAZoneChangedBetweenThem)
{
  const int64_t lSummer2024 = UtcSeconds(2024, 7, 1, 12, 0, 0);
  const TDateTime lNoon = EncodeDateTime(2024, 7, 1, 12, 0, 0, 0);
  const TDateTime lTwoHoursOn = EncodeDateTime(2024, 7, 1, 14, 0, 0, 0);
  TPinnedTimeZone lUtc("UTC");
  {
    const TLocaleScope lScope;
    EXPECT_EQ(Unix(lSummer2024).ToLocalDateTime(), lNoon);
  }
  {
    // Declared before the scope, so the zone is in place when the scope begins and goes away only
    // after the scope has ended.
    TPinnedTimeZone lZone("CET-1CEST,M3.5.0,M10.5.0/3");
    const TLocaleScope lScope;
    EXPECT_EQ(Unix(lSummer2024).ToLocalDateTime(), lTwoHoursOn);
    // The nested scope begins within the changed zone and must not bring back the UTC result of
    // the first one.
    const TLocaleScope lNested;
    EXPECT_EQ(Unix(lSummer2024).ToLocalDateTime(), lTwoHoursOn);
  }
  // The inner pin has ended, so UTC applies again, for the very day that was converted with two
  // hours more just before.
  const TLocaleScope lScope;
  EXPECT_EQ(Unix(lSummer2024).ToLocalDateTime(), lNoon);
}

// Every day of 1960 to 2040 in zones with half-hour offsets, half-hour summer time,
// negative summer time and leap seconds gives what the C library gives.
TEST(FileTimeConversions, LocalTimesMatchTheCLibraryDayByDay)
{
  for (const char* lName :
       {"Europe/Berlin", "America/St_Johns", "Australia/Lord_Howe", "Europe/Dublin", "right/Europe/Berlin"}) {
    // A zone that is not installed is passed over; the others are still checked.
    if (!TPinnedTimeZone::Available(lName))
      continue;
    TPinnedTimeZone lZone(lName);
    int lMismatches = 0;
    // 80 years are 29220 days, each looked at in four places counted from midnight UTC: 00:00:00,
    // 01:29:59, 02:30:00 and 23:59:59. The inner two lie near the hours at which changes take
    // effect.
    for (int64_t lDay = DaysFromCivil(1960, 1, 1); lDay < DaysFromCivil(2040, 1, 1); ++lDay)
      for (const int64_t lSecond : {int64_t(0), int64_t(5399), int64_t(9000), int64_t(86399)}) {
        const int64_t lInstant = lDay * SecsPerDay + lSecond;
        // The count goes up only for a mismatch. The first three are reported one by one and the
        // rest only in the total below, so that a wrong rule does not flood the log.
        if (Unix(lInstant).ToLocalDateTime() != LocalTimeOfLibc(lInstant) && ++lMismatches <= 3)
          ADD_FAILURE() << lName << " at " << lInstant;
      }
    EXPECT_EQ(lMismatches, 0) << lName;
  }
}

// --- Texts -----------------------------------------------------------------------------

class FileTimeTexts : public ::testing::Test
{
protected:
  // A rule written out in full: an hour ahead of UTC (the sign counts westwards), with summer time
  // from the last Sunday in March to the last Sunday in October. It needs no zone data, so these
  // tests have no reason to skip.
  TPinnedTimeZone fZone{"CET-1CEST,M3.5.0,M10.5.0/3"};
  TPinnedLocale fLocale{QLocale(QLocale::English, QLocale::UnitedStates)};
};

TEST_F(FileTimeTexts, AgeInWords)
{
  // Read once for all cases, while ToHumanReadable runs slightly later. The ages therefore keep
  // well away from the limits between two forms.
  const uint64_t lNow = TQivFileTime::Now().Date;
  const uint64_t lMinute = 60 * cSecond;
  const TQivFileTime lThirtyHours(lNow - 30 * cHour);
  const TQivFileTime lFourDays(lNow - 96 * cHour);
  // An age below Blank, in seconds, gives no text: 5 s with 10 is blank, 30 s is not. 90 minutes
  // still read as minutes, 100 minutes round to 2 hours, a day and more gives date and time, and
  // four days the date alone.
  const struct
  {
    TQivFileTime Value;
    int Blank;
    QString Expected;
  } lCases[] = {
      {TQivFileTime(lNow - 5 * cSecond), 10, QString()},
      {TQivFileTime(lNow - 30 * cSecond), 10, QStringLiteral("Just now")},
      {TQivFileTime(lNow + 30 * cSecond), 0, QStringLiteral("Just now")}, // the future reads like the past
      {TQivFileTime(lNow - 90 * lMinute), 0, QStringLiteral("90 minutes ago")},
      {TQivFileTime(lNow - 100 * lMinute), 0, QStringLiteral("2 hours ago")},
      {TQivFileTime(lNow - 23 * cHour), 0, QStringLiteral("23 hours ago")},
      {lThirtyHours, 0, TDateUtils::DateTimeToString(lThirtyHours.ToLocalDateTime(), dfDateTimeShort, false)},
      {lFourDays, 0, TDateUtils::DateTimeToString(lFourDays.ToLocalDateTime(), dfDate, false)},
  };
  for (const auto& lCase : lCases)
    EXPECT_EQ(lCase.Value.ToHumanReadable(lCase.Blank), lCase.Expected) << lCase.Expected.toStdString();
  EXPECT_NE(lThirtyHours.ToHumanReadable(0), lFourDays.ToHumanReadable(0));
}

TEST_F(FileTimeTexts, FormatsOfTheLocalValue)
{
  // 2024-05-06 05:08:09.250 UTC is 07:08:09.250 CEST.
  const TQivFileTime lValue = TQivFileTime::FromUnixTime(UtcSeconds(2024, 5, 6, 5, 8, 9), 250000000);
  const QLocale lLocale;
  // Built from the local time without the 250 ms, which the short texts do not show.
  const QDateTime lLocalQt(QDate(2024, 5, 6), QTime(7, 8, 9));
  EXPECT_EQ(lValue.ToString(false), lLocale.toString(lLocalQt.date(), QLocale::ShortFormat));
  EXPECT_EQ(lValue.ToString(true), lLocale.toString(lLocalQt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
                                       lLocale.toString(lLocalQt.time(), QLocale::ShortFormat));
  // This form drops both the milliseconds and the zone; the one with the zone designator keeps the
  // two.
  EXPECT_EQ(lValue.ToString(dfDateTimeISO), QStringLiteral("2024-05-06T07:08:09"));
  EXPECT_EQ(lValue.ToString(dfDateTimeISOTZD), QStringLiteral("2024-05-06T07:08:09.250+02:00"));
  const TQivFileTime lWinter = TQivFileTime::FromUnixTime(UtcSeconds(2024, 1, 6, 5, 8, 9), 0);
  // The offset is that of the value's own date: +01:00 in January, whatever the season when the
  // test runs.
  EXPECT_EQ(lWinter.ToString(dfDateTimeISOTZD), QStringLiteral("2024-01-06T06:08:09.000+01:00"));
}

// A day's text is kept per thread: within a locale scope it holds from the day's first
// moment to its last, also on a day of 23 hours, and a zone changed between two scopes
// gives the new zone's day.
TEST_F(FileTimeTexts, ADaysTextHoldsForItsMomentsAndFollowsTheZoneOfTheScope)
{
  // The expected text takes the way over the date value, not the one of ToString, whose kept text
  // is being checked.
  const auto lReference = [](int64_t pUtc) {
    return TDateUtils::DateTimeToString(Unix(pUtc).ToLocalDateTime(), dfDate, false);
  };
  // Local times in CET/CEST: 2024-05-06 and 2024-03-31, whose 02:00 does not exist.
  const int64_t lInstants[] = {
      UtcSeconds(2024, 5, 6, 10, 0, 0),    UtcSeconds(2024, 5, 6, 21, 59, 59),  UtcSeconds(2024, 5, 6, 22, 0, 0),
      UtcSeconds(2024, 5, 5, 22, 0, 0),    UtcSeconds(2024, 5, 5, 21, 59, 59),  UtcSeconds(2024, 3, 31, 0, 30, 0),
      UtcSeconds(2024, 3, 30, 23, 0, 0),   UtcSeconds(2024, 3, 31, 21, 59, 59), UtcSeconds(2024, 3, 31, 22, 0, 0),
      UtcSeconds(2024, 3, 30, 22, 59, 59),
  };
  {
    const TLocaleScope lScope;
    // The instants jump back and forth across midnight. 2024-05-06 runs from 22:00:00 UTC of the
    // day before to 21:59:59. 2024-03-31 starts at 23:00:00 UTC and also ends at 21:59:59, an hour
    // short. A kept text used one second too long shows here.
    for (const int64_t lUtc : lInstants)
      EXPECT_EQ(Unix(lUtc).ToString(dfDate), lReference(lUtc)) << lUtc;
  }
  // Makes sure that neighbouring days do have different texts; otherwise the loop above would
  // prove nothing.
  EXPECT_NE(lReference(UtcSeconds(2024, 5, 6, 21, 59, 59)), lReference(UtcSeconds(2024, 5, 6, 22, 0, 0)));
  // 23:30 UTC is the same day in UTC, the next one in CEST.
  const int64_t lLate = UtcSeconds(2024, 5, 6, 23, 30, 0);
  QString lInCest;
  {
    const TLocaleScope lScope;
    lInCest = Unix(lLate).ToString(dfDate);
  }
  // The fixture's zone stays pinned underneath; this pin comes on top and must precede the scope.
  TPinnedTimeZone lUtc("UTC");
  const TLocaleScope lScope;
  // First and late moment of the same UTC day. In the former zone 23:30 UTC was already 01:30 of
  // 2024-05-07.
  EXPECT_EQ(Unix(UtcSeconds(2024, 5, 6, 0, 0, 0)).ToString(dfDate), Unix(lLate).ToString(dfDate));
  EXPECT_NE(Unix(lLate).ToString(dfDate), lInCest);
}

TEST(FileTimeTextsByZone, IsoWithZoneDesignator)
{
  const struct
  {
    const char* Zone;
    const char* Expected;
  } lCases[] = {
      {"UTC", "2024-05-06T05:08:09.007Z"},
      {"America/New_York", "2024-05-06T01:08:09.007-04:00"},
      {"Asia/Kolkata", "2024-05-06T10:38:09.007+05:30"},
  };
  // 7 ms, which must be padded to ".007".
  const TQivFileTime lValue = TQivFileTime::FromUnixTime(UtcSeconds(2024, 5, 6, 5, 8, 9), 7000000);
  for (const auto& lCase : lCases) {
    // UTC runs even where no zone file for it is found.
    if (!TPinnedTimeZone::Available(lCase.Zone) && QByteArray(lCase.Zone) != "UTC")
      continue;
    TPinnedTimeZone lZone(lCase.Zone);
    EXPECT_EQ(lValue.ToString(dfDateTimeISOTZD), QString::fromUtf8(lCase.Expected)) << lCase.Zone;
  }
}

// --- Reading ---------------------------------------------------------------------------

TEST(FileTimeReading, IsoTexts)
{
  TPinnedTimeZone lZone("CET-1CEST,M3.5.0,M10.5.0/3");
  const int64_t lInstant = UtcSeconds(2024, 5, 6, 5, 8, 9);
  // The offset is taken off the written time: 00:08:09 at -05:00 is 05:08:09 UTC. Fractions are
  // read to the millisecond and cut off there: ".25" is 250 ms, ".1239" is 123 ms and not 124.
  const struct
  {
    const char* Text;
    TQivFileTime Expected;
  } lCases[] = {
      {"2024-05-06T05:08:09Z", Unix(lInstant)},
      {"2024-05-06T07:08:09+02:00", Unix(lInstant)},
      {"2024-05-06T00:08:09-05:00", Unix(lInstant)},
      {"2024-05-06T07:08:09", Unix(lInstant)}, // no zone: local time
      {"2024-05-06T05:08:09.25Z", TQivFileTime::FromUnixTime(lInstant, 250000000)},
      {"2024-05-06T05:08:09.1239Z", TQivFileTime::FromUnixTime(lInstant, 123000000)},
  };
  for (const auto& lCase : lCases) {
    TQivFileTime lValue;
    lValue.AssignFromISO(QString::fromUtf8(lCase.Text));
    EXPECT_EQ(lValue, lCase.Expected) << lCase.Text;
  }
  // Among them are a month 13, a blank in place of the "T", an hour 25 and an offset with a
  // single-digit hour.
  for (const char* lBad : {"2024-13-06T07:08:09Z", "garbage", "2024-05-06 07:08:09", "2024-05-06T25:00:00",
                           "2024-05-06T07:08:09+2:00", ""}) {
    // A value that no text gives, to show below that a failed call leaves its object as it was.
    TQivFileTime lValue(uint64_t(42));
    try {
      lValue.AssignFromISO(QString::fromUtf8(lBad));
      ADD_FAILURE() << "accepted " << lBad;
    } catch (const EConvertError& e) {
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(lBad))) << e.what();
      // The outer exception names the text; the one inside it holds the cause and must be set,
      // since rethrowing needs a real exception.
      EXPECT_THROW(std::rethrow_exception(e.InnerException()), EConvertError);
    }
    EXPECT_EQ(lValue.Date, 42u) << lBad;
  }
}

TEST(FileTimeReading, LocaleTexts)
{
  TPinnedTimeZone lZone("CET-1CEST,M3.5.0,M10.5.0/3");
  // German order, day before month, with the year 24 read as 2024. 07:08 in summer time is 05:08
  // UTC.
  TPinnedLocale lLocale(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(TQivFileTime::FromString(QStringLiteral("06.05.24 07:08")), Unix(UtcSeconds(2024, 5, 6, 5, 8, 0)));
  // An unreadable text is the local value 0.0, not "no date".
  EXPECT_EQ(TQivFileTime::FromString(QStringLiteral("no date")), TQivFileTime::FromLocalDateTime(0.0));
}

// --- statx ---------------------------------------------------------------------------

TEST(FileTimeStatx, TimestampsConvertBothWays)
{
  // The nanoseconds count forward from the second also before 1970: -1 s and 500000000 ns is half
  // a second before the epoch, hence minus 10000000 and plus 5000000 ticks.
  const struct
  {
    int64_t Seconds;
    uint32_t NanoSeconds;
    uint64_t Ticks;
  } lCases[] = {
      {0, 0, cEpoch},
      {1, 999999999, cEpoch + cSecond + 9999999},
      {-1, 500000000, cEpoch - cSecond + 5000000},
      {-11644473600LL, 0, 0}, // 1601-01-01 00:00 is tick 0, which reads as "no date"
      {-11644473600LL, 100, 1},
      {UtcSeconds(2024, 5, 6, 5, 8, 9), 123456700,
       cEpoch + uint64_t(UtcSeconds(2024, 5, 6, 5, 8, 9)) * cSecond + 1234567},
  };
  for (const auto& lCase : lCases) {
    statx_timestamp lStamp{};
    lStamp.tv_sec = lCase.Seconds;
    lStamp.tv_nsec = lCase.NanoSeconds;
    const TQivFileTime lValue = TQivFileTime::FromStatxTimestamp(lStamp);
    EXPECT_EQ(lValue.Date, lCase.Ticks) << lCase.Seconds;
    const timespec lBack = lValue.ToUnixTime();
    // The way back must keep that form, so the half second before the epoch returns as -1 and not
    // as 0 with negative nanoseconds. Tick 0 still gives the seconds of 1601, although it counts
    // as "no date".
    EXPECT_EQ(lBack.tv_sec, lCase.Seconds);
    // Ticks hold 100 ns, so the last two digits are lost: 999999999 comes back as 999999900.
    EXPECT_EQ(lBack.tv_nsec, static_cast<long>(lCase.NanoSeconds / 100 * 100));
  }
  // So many seconds times 10000000 exceed 64 bits; the result must be "no date" and not a wrapped
  // value that looks like a real time.
  EXPECT_FALSE(TQivFileTime::FromUnixTime(INT64_MAX, 0).IsValid());
  EXPECT_FALSE(TQivFileTime::FromUnixTime(INT64_MIN, 0).IsValid());
}

TEST(FileTimeStatx, ModificationTimeOfARealFile)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QByteArray lPath = lDir.filePath(QStringLiteral("stamp")).toUtf8();
  const int lFile = ::open(lPath.constData(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(lFile, 0);
  ::close(lFile);
  // The nanoseconds are a multiple of 100, so nothing is lost in ticks and the times read back can
  // be compared exactly.
  const TQivFileTime lWanted = TQivFileTime::FromUnixTime(UtcSeconds(2021, 7, 15, 12, 34, 56), 789012300);
  // The first entry is the access time, the second the modification time.
  const timespec lTimes[2] = {lWanted.ToUnixTime(), lWanted.ToUnixTime()};
  ASSERT_EQ(::utimensat(AT_FDCWD, lPath.constData(), lTimes, 0), 0);
  // The keyword is needed because the function statx has the same name; the empty braces zero the
  // fields.
  struct statx lInfo
  {
  };
  ASSERT_EQ(::statx(AT_FDCWD, lPath.constData(), 0, STATX_MTIME | STATX_ATIME, &lInfo), 0);
  EXPECT_EQ(TQivFileTime::FromStatxTimestamp(lInfo.stx_mtime), lWanted);
  EXPECT_EQ(TQivFileTime::FromStatxTimestamp(lInfo.stx_atime), lWanted);
}

} // namespace
