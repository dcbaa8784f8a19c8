#include "core/time/Qiv.FileTime.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/diagnostics/Qiv.DebugFlag.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"

#include <QRegularExpression>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

namespace {

// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t cEpochSeconds = 11644473600LL;
constexpr uint64_t cTicksPerDay = 864000000000ULL;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t cEpochDays = 134774;
constexpr uint64_t cMaxTicks = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

// The day since 1970-01-01 of pSeconds since then, rounded down.
int64_t DayOf(int64_t pSeconds) noexcept
{
  return pSeconds >= 0 ? pSeconds / SecsPerDay : -((-pSeconds + SecsPerDay - 1) / SecsPerDay);
}

// The local time of pUtcSeconds (Unix seconds) in the fields year, month, day, hour,
// minute, second and gmtoff of pLocal, as localtime_r gives them; false where it fails.
// localtime_r takes glibc's process-wide zone lock, which every exporter thread meets for
// every time cell, so each thread keeps the offsets of the UTC days it has converted:
// a day whose first and last second have the same offset, and whose fields at both ends
// are that offset added to UTC (not so in zones that count leap seconds), is converted by
// adding the offset. Any other day is converted by localtime_r. The days are forgotten
// when TZ or what tzset() last published (names, standard offset, summer time) changes.
class TLocalDayOffsets
{
public:
  static bool Convert(time_t pUtcSeconds, tm& pLocal)
  {
    // Made at the thread's first conversion (6 KB): a thread that converts no time keeps
    // none, and the static TLS block every thread copies at its start stays small.
    thread_local std::unique_ptr<TLocalDayOffsets> tDays;
    if (!tDays) [[unlikely]]
      tDays = std::make_unique<TLocalDayOffsets>();
    return tDays->DoConvert(pUtcSeconds, pLocal);
  }

private:
  struct TDay
  {
    int64_t Day = std::numeric_limits<int64_t>::min();
    long Offset = 0;
    bool Plain = false;
  };
  static constexpr size_t cDayCount = 256;

  // What identifies the zone glibc converts with.
  struct TZoneKey
  {
    std::string TZ;
    bool TZSet = false;
    const char* StandardName = nullptr;
    const char* SummerName = nullptr;
    long StandardOffset = 0;
    int Summer = 0;
  };

  // The fields of pSeconds plus pOffset, computed.
  static void AddOffset(int64_t pSeconds, long pOffset, tm& pLocal) noexcept
  {
    const int64_t lWall = pSeconds + pOffset;
    const int64_t lDay = DayOf(lWall);
    const int lSecondOfDay = static_cast<int>(lWall - lDay * SecsPerDay);
    int lYear = 0;
    int lMonth = 0;
    int lDayOfMonth = 0;
    CivilFromDays(lDay, lYear, lMonth, lDayOfMonth);
    pLocal.tm_year = lYear - 1900;
    pLocal.tm_mon = lMonth - 1;
    pLocal.tm_mday = lDayOfMonth;
    pLocal.tm_hour = lSecondOfDay / 3600;
    pLocal.tm_min = lSecondOfDay / 60 % 60;
    pLocal.tm_sec = lSecondOfDay % 60;
    pLocal.tm_gmtoff = pOffset;
  }

  // True when localtime_r's fields at pSeconds are its offset added to UTC.
  static bool IsPlain(int64_t pSeconds, const tm& pLocal) noexcept
  {
    tm lComputed{};
    AddOffset(pSeconds, pLocal.tm_gmtoff, lComputed);
    return lComputed.tm_year == pLocal.tm_year && lComputed.tm_mon == pLocal.tm_mon &&
           lComputed.tm_mday == pLocal.tm_mday && lComputed.tm_hour == pLocal.tm_hour &&
           lComputed.tm_min == pLocal.tm_min && lComputed.tm_sec == pLocal.tm_sec;
  }

  // Forgets every day when the zone is not the one they were converted in. Inside a locale
  // scope the zone is compared once, when the scope begins (reading TZ walks the whole
  // environment, which cost more than the conversion itself).
  void CheckZone()
  {
    if (TLocaleScope::ComparedIn(fCheckedScope))
      return;
    const char* lTZ = getenv("TZ");
    const bool lSame = fZone.TZSet == (lTZ != nullptr) && (!lTZ || fZone.TZ == lTZ) &&
                       fZone.StandardName == tzname[0] && fZone.SummerName == tzname[1] &&
                       fZone.StandardOffset == timezone && fZone.Summer == daylight;
    if (lSame)
      return;
    fZone.TZSet = lTZ != nullptr;
    fZone.TZ = lTZ ? lTZ : "";
    fZone.StandardName = tzname[0];
    fZone.SummerName = tzname[1];
    fZone.StandardOffset = timezone;
    fZone.Summer = daylight;
    fDays.fill(TDay());
  }

  bool DoConvert(time_t pUtcSeconds, tm& pLocal)
  {
    CheckZone();
    const int64_t lDay = DayOf(pUtcSeconds);
    TDay& lEntry = fDays[static_cast<uint64_t>(lDay) % cDayCount];
    if (lEntry.Day != lDay) {
      lEntry = TDay();
      const time_t lFirst = static_cast<time_t>(lDay * SecsPerDay);
      const time_t lLast = static_cast<time_t>(lFirst + SecsPerDay - 1);
      tm lAtFirst{};
      tm lAtLast{};
      if (localtime_r(&lFirst, &lAtFirst) && localtime_r(&lLast, &lAtLast)) {
        lEntry.Plain = lAtFirst.tm_gmtoff == lAtLast.tm_gmtoff && IsPlain(lFirst, lAtFirst) && IsPlain(lLast, lAtLast);
        lEntry.Offset = lAtFirst.tm_gmtoff;
      }
      lEntry.Day = lDay;
    }
    if (!lEntry.Plain)
      return localtime_r(&pUtcSeconds, &pLocal) != nullptr;
    AddOffset(pUtcSeconds, lEntry.Offset, pLocal);
    return true;
  }

  TZoneKey fZone;
  // The locale scope the zone was compared in last (0: none).
  uint64_t fCheckedScope = 0;
  std::array<TDay, cDayCount> fDays{};
};

// Seconds east of UTC of local time at the UTC instant pUtcSeconds (Unix seconds).
long OffsetAt(time_t pUtcSeconds)
{
  tm lLocal{};
  if (!TLocalDayOffsets::Convert(pUtcSeconds, lLocal))
    return 0;
  return lLocal.tm_gmtoff;
}

// The UTC instant (Unix seconds) of a local wall time given as seconds since 1970-01-01
// on the local clock. See the header for gaps and repeated hours.
int64_t LocalWallToUtc(int64_t pWall)
{
  const long lOffsetBefore = OffsetAt(static_cast<time_t>(pWall - SecsPerDay));
  const long lOffsetAfter = OffsetAt(static_cast<time_t>(pWall + SecsPerDay));
  const int64_t lCandidateBefore = pWall - lOffsetBefore;
  const int64_t lCandidateAfter = pWall - lOffsetAfter;
  const bool lBeforeValid = OffsetAt(static_cast<time_t>(lCandidateBefore)) == lOffsetBefore;
  const bool lAfterValid = OffsetAt(static_cast<time_t>(lCandidateAfter)) == lOffsetAfter;
  if (lBeforeValid && lAfterValid)
    return std::max(lCandidateBefore, lCandidateAfter);
  if (lAfterValid)
    return lCandidateAfter;
  return lCandidateBefore;
}

// Seconds since 1970-01-01 of the wall time in pParts (no zone).
int64_t WallSeconds(const TDateTimeParts& pParts)
{
  return DaysFromCivil(pParts.Year, pParts.Month, pParts.Day) * SecsPerDay + pParts.Hour * 3600 + pParts.Minute * 60 +
         pParts.Second;
}

TQivFileTime FromUnixMilliSeconds(int64_t pSeconds, int pMilliSeconds)
{
  return TQivFileTime::FromUnixTime(pSeconds, static_cast<uint32_t>(pMilliSeconds) * 1000000u);
}

// The local TDateTime of a file time, or false when the calendar cannot hold it.
bool TryToLocal(uint64_t pTicks, TDateTime& pResult)
{
  if (pTicks > cMaxTicks)
    return false;
  const time_t lSeconds = static_cast<time_t>(pTicks / TQivFileTime::TicksPerSecond) - cEpochSeconds;
  tm lLocal{};
  if (!TLocalDayOffsets::Convert(lSeconds, lLocal))
    return false;
  const int lMilliSeconds = static_cast<int>(pTicks / TQivFileTime::TicksPerMilliSecond % 1000);
  TDateTime lDate = 0;
  TDateTime lTime = 0;
  if (!TryEncodeDate(lLocal.tm_year + 1900, lLocal.tm_mon + 1, lLocal.tm_mday, lDate) ||
      !TryEncodeTime(lLocal.tm_hour, lLocal.tm_min, std::min(lLocal.tm_sec, 59), lMilliSeconds, lTime))
    return false;
  pResult = ComposeDateTime(lDate, lTime);
  return true;
}

// Integer part of a non-negative decimal text (at most 9 digits).
int Number(const QString& pText)
{
  return pText.isEmpty() ? 0 : pText.toInt();
}

[[noreturn]] void RaiseIsoError(const QString& pValue, const QString& pReason)
{
  throw EConvertError(QStringLiteral("\"%1\" is not a valid XML date/time: %2").arg(pValue, pReason));
}

// The instant of an XML-Schema dateTime text.
TQivFileTime ParseIsoDateTime(const QString& pValue)
{
  static const QRegularExpression sPattern(QStringLiteral(
      "^\\s*(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:\\.(\\d+))?(Z|[+-]\\d{2}:\\d{2})?\\s*$"));
  const QRegularExpressionMatch lMatch = sPattern.match(pValue);
  if (!lMatch.hasMatch())
    RaiseIsoError(pValue, QStringLiteral("expected yyyy-mm-ddThh:nn:ss[.fff][Z|+hh:nn]"));
  const int lMilliSeconds = Number((lMatch.captured(7) + QStringLiteral("000")).left(3));
  TDateTimeParts lParts;
  lParts.Year = Number(lMatch.captured(1));
  lParts.Month = Number(lMatch.captured(2));
  lParts.Day = Number(lMatch.captured(3));
  lParts.Hour = Number(lMatch.captured(4));
  lParts.Minute = Number(lMatch.captured(5));
  lParts.Second = Number(lMatch.captured(6));
  TDateTime lCheck = 0;
  if (!TryEncodeDate(lParts.Year, lParts.Month, lParts.Day, lCheck) ||
      !TryEncodeTime(lParts.Hour, lParts.Minute, lParts.Second, 0, lCheck))
    RaiseIsoError(pValue, QStringLiteral("date or time out of range"));
  const QString lZone = lMatch.captured(8);
  if (lZone.isEmpty())
    return TQivFileTime::FromLocalDateTime(EncodeDateTime(lParts.Year, lParts.Month, lParts.Day, lParts.Hour,
                                                          lParts.Minute, lParts.Second, lMilliSeconds));
  int64_t lOffset = 0;
  if (lZone != QLatin1String("Z")) {
    const int lHours = Number(lZone.mid(1, 2));
    const int lMinutes = Number(lZone.mid(4, 2));
    if (lHours > 14 || lMinutes > 59)
      RaiseIsoError(pValue, QStringLiteral("time zone offset out of range"));
    lOffset = (lHours * 3600 + lMinutes * 60) * (lZone.startsWith(QLatin1Char('-')) ? -1 : 1);
  }
  return FromUnixMilliSeconds(WallSeconds(lParts) - lOffset, lMilliSeconds);
}

} // namespace

// --- TQivFileTime --------------------------------------------------------------------

TDateTime TQivFileTime::ToLocalDateTime() const
{
  if (Date == 0)
    return 0.0;
  TDateTime lResult = 0;
  if (TryToLocal(Date, lResult))
    return lResult;
  if (TDebugFlag::Active())
    throw EDateTimeException(
        QStringLiteral("EConvertError in TQivFileTime.Implicit(TQivFileTime): TDateTime. pSource = \"%1\"").arg(Date));
  return 0.0;
}

TQivFileTime TQivFileTime::FromLocalDateTime(TDateTime pValue)
{
  TDateTimeParts lParts;
  if (!TryDecodeDateTime(pValue, lParts))
    return TQivFileTime();
  return FromUnixMilliSeconds(LocalWallToUtc(WallSeconds(lParts)), lParts.MilliSecond);
}

TQivFileTime TQivFileTime::FromVariant(const QVariant& pValue)
{
  if (!pValue.isValid() || pValue.isNull())
    return TQivFileTime();
  return FromLocalDateTime(pValue.toDouble());
}

TUTCDateTime TQivFileTime::ToUTCDateTime() const
{
  if (Date > cMaxTicks)
    return TUTCDateTime(0.0);
  const int64_t lDays = static_cast<int64_t>(Date / cTicksPerDay) - cEpochDays;
  const uint64_t lMilliSeconds = Date % cTicksPerDay / TicksPerMilliSecond;
  int lYear = 0;
  int lMonth = 0;
  int lDay = 0;
  CivilFromDays(lDays, lYear, lMonth, lDay);
  TDateTime lDate = 0;
  if (!TryEncodeDate(lYear, lMonth, lDay, lDate))
    return TUTCDateTime(0.0);
  return TUTCDateTime(ComposeDateTime(lDate, static_cast<double>(lMilliSeconds) / MSecsPerDay));
}

TQivFileTime TQivFileTime::FromUTCDateTime(TUTCDateTime pValue)
{
  TDateTimeParts lParts;
  if (!TryDecodeDateTime(pValue.fData, lParts))
    return TQivFileTime();
  return FromUnixMilliSeconds(WallSeconds(lParts), lParts.MilliSecond);
}

TQivFileTime TQivFileTime::FromUnixTime(int64_t pSeconds, uint32_t pNanoSeconds) noexcept
{
  constexpr int64_t cMaxSeconds = static_cast<int64_t>(cMaxTicks / TicksPerSecond) - cEpochSeconds - 1;
  if (pSeconds < -cEpochSeconds || pSeconds > cMaxSeconds)
    return TQivFileTime();
  const uint64_t lTicks = static_cast<uint64_t>(pSeconds + cEpochSeconds) * TicksPerSecond + pNanoSeconds / 100u;
  return TQivFileTime(lTicks);
}

TQivFileTime TQivFileTime::FromStatxTimestamp(const struct statx_timestamp& pTimestamp) noexcept
{
  return FromUnixTime(pTimestamp.tv_sec, pTimestamp.tv_nsec);
}

timespec TQivFileTime::ToUnixTime() const noexcept
{
  timespec lResult{};
  lResult.tv_sec = static_cast<time_t>(Date / TicksPerSecond) - cEpochSeconds;
  lResult.tv_nsec = static_cast<long>(Date % TicksPerSecond * 100u);
  return lResult;
}

int TQivFileTime::Compare(TQivFileTime pFileTime, int64_t pResolution) const noexcept
{
  if (Date == pFileTime.Date)
    return 0;
  const bool lGreater = Date > pFileTime.Date;
  const uint64_t lDifference = lGreater ? Date - pFileTime.Date : pFileTime.Date - Date;
  if (pResolution > 0 && lDifference < static_cast<uint64_t>(pResolution))
    return 0;
  return lGreater ? 1 : -1;
}

TQivFileTime TQivFileTime::Now() noexcept
{
  timespec lNow{};
  clock_gettime(CLOCK_REALTIME, &lNow);
  return FromUnixTime(lNow.tv_sec, static_cast<uint32_t>(lNow.tv_nsec));
}

QString TQivFileTime::ToString(bool pWithTime) const
{
  if (Date == 0)
    return QString();
  return TDateUtils::DateTimeToString(ToLocalDateTime(), pWithTime, false);
}

namespace {

// Whether a formatter pattern shows the date alone: outside quoted text only the day,
// month and year letters, and no "ddddd" (which stands for a format of the settings).
bool IsDayOnlyPattern(const QString& pPattern)
{
  QChar lQuote;
  int lDays = 0;
  for (const QChar lChar : pPattern) {
    if (!lQuote.isNull()) {
      if (lChar == lQuote)
        lQuote = QChar();
      continue;
    }
    if (lChar == QLatin1Char('"') || lChar == QLatin1Char('\'')) {
      lQuote = lChar;
      lDays = 0;
      continue;
    }
    const char16_t lLetter = lChar.toLower().unicode();
    lDays = lLetter == u'd' ? lDays + 1 : 0;
    if (lDays >= 5)
      return false;
    if (lChar.isLetter() && lLetter != u'd' && lLetter != u'm' && lLetter != u'y')
      return false;
  }
  return true;
}

// The file times of the local day that holds pTicks, when the zone's offset is one
// throughout that day: [pFrom, pTo). False on a day the offset changes.
bool LocalDayTicks(uint64_t pTicks, uint64_t& pFrom, uint64_t& pTo)
{
  const int64_t lUtc = static_cast<int64_t>(pTicks / TQivFileTime::TicksPerSecond) - cEpochSeconds;
  const long lOffset = OffsetAt(static_cast<time_t>(lUtc));
  const int64_t lWall = lUtc + lOffset;
  const int64_t lFrom = DayOf(lWall) * SecsPerDay - lOffset;
  const int64_t lTo = lFrom + SecsPerDay;
  if (lFrom + cEpochSeconds < 0 || OffsetAt(static_cast<time_t>(lFrom)) != lOffset ||
      OffsetAt(static_cast<time_t>(lTo - 1)) != lOffset)
    return false;
  pFrom = static_cast<uint64_t>(lFrom + cEpochSeconds) * TQivFileTime::TicksPerSecond;
  pTo = static_cast<uint64_t>(lTo + cEpochSeconds) * TQivFileTime::TicksPerSecond;
  return true;
}

} // namespace

// A format without the time of day gives one text for every moment of a local day: each
// thread keeps the text of the last day it made, so that the files of a folder, mostly
// written on a few days, have their day formatted once. Within a locale scope the zone
// stays the one the day was converted in, so a time of that day is known by its ticks.
QString TQivFileTime::ToString(TDateFormat pFormat) const
{
  if (Date == 0)
    return QString();
  struct TLastDay
  {
    std::shared_ptr<const TFormatSettings> Settings; // held: a new one never reuses its address
    TDateFormat Format = dfDate;
    bool DayOnly = false;
    double Day = 0; // the kept day (0: none)
    QString Text;
    uint64_t Scope = 0;  // the locale scope the ticks below were made in (0: none)
    bool Ranged = false; // From and To hold the file times of the kept day
    uint64_t From = 0;
    uint64_t To = 0;
    void KeepRange(uint64_t pScope, uint64_t pTicks)
    {
      Scope = pScope;
      Ranged = pScope != 0 && LocalDayTicks(pTicks, From, To);
    }
  };
  thread_local TLastDay tLast;
  std::shared_ptr<const TFormatSettings> lSettings = TFormatSettings::Current();
  if (lSettings != tLast.Settings || pFormat != tLast.Format) {
    tLast.DayOnly = IsDayOnlyPattern(TDateUtils::GetDateFormat(pFormat));
    tLast.Settings = std::move(lSettings);
    tLast.Format = pFormat;
    tLast.Day = 0;
    tLast.KeepRange(0, 0);
  }
  const uint64_t lScope = TLocaleScope::ThisThreadScope();
  if (lScope != 0 && lScope == tLast.Scope && tLast.Ranged && Date >= tLast.From && Date < tLast.To)
    return tLast.Text;
  const TDateTime lLocal = ToLocalDateTime();
  const double lDay = std::floor(lLocal);
  if (tLast.Day != 0 && lDay == tLast.Day) {
    if (lScope != tLast.Scope)
      tLast.KeepRange(lScope, Date);
    return tLast.Text;
  }
  QString lText = TDateUtils::DateTimeToString(lLocal, pFormat, false);
  // Kept only for a day whose every moment is shown: not for 1 January 1970, whose
  // midnight is not.
  if (tLast.DayOnly && lDay > UnixDateDelta) {
    tLast.Day = lDay;
    tLast.Text = lText;
    tLast.KeepRange(lScope, Date);
  }
  return lText;
}

QString TQivFileTime::ToHumanReadable(int pLeaveBlankForLessSeconds) const
{
  if (SecondsBetween(Now()) < pLeaveBlankForLessSeconds)
    return QString();
  if (SecondsBetween(Now()) <= 59)
    return ResStr("Just now");
  const int64_t lMinutes = MinutesBetween(Now());
  if (lMinutes <= 99)
    return FillPlaceholders(ResStr("{0} minutes ago"), QString::number(lMinutes));
  const int64_t lHours = HoursBetween(Now());
  if (lHours <= 23)
    return FillPlaceholders(ResStr("{0} hours ago"), QString::number(lHours));
  return ToString(lHours <= 71 ? dfDateTimeShort : dfDate);
}

int64_t TQivFileTime::MilliSecondsBetween(TQivFileTime pSecondValue) const noexcept
{
  return std::abs(static_cast<int64_t>(Date - pSecondValue.Date)) / static_cast<int64_t>(TicksPerMilliSecond);
}

int64_t TQivFileTime::SecondsBetween(TQivFileTime pSecondValue) const noexcept
{
  return std::abs(static_cast<int64_t>(Date - pSecondValue.Date)) / static_cast<int64_t>(TicksPerSecond);
}

int64_t TQivFileTime::MinutesBetween(TQivFileTime pSecondValue) const noexcept
{
  return std::abs(static_cast<int64_t>(Date - pSecondValue.Date)) / 600000000LL;
}

int64_t TQivFileTime::HoursBetween(TQivFileTime pSecondValue) const noexcept
{
  const double lDifference = std::fabs(static_cast<double>(Date) - static_cast<double>(pSecondValue.Date));
  return static_cast<int64_t>(std::nearbyint(lDifference / 36000000000.0));
}

void TQivFileTime::AssignFromISO(const QString& pValue)
{
  try {
    *this = ParseIsoDateTime(pValue);
  } catch (const EConvertError& e) {
    EConvertError lError(e.Message());
    lError.SetInnerException(std::current_exception());
    throw lError;
  }
}

TQivFileTime TQivFileTime::FromString(const QString& pString)
{
  TDateTime lValue = 0;
  if (!TryStrToDateTime(pString, lValue, *TFormatSettings::Current()))
    lValue = 0.0;
  return FromLocalDateTime(lValue);
}

// --- TUTCDateTime --------------------------------------------------------------------

TUTCDateTime TUTCDateTime::FromLocal(TDateTime pLocal)
{
  if (pLocal == 0.0)
    return TUTCDateTime(0.0);
  return TQivFileTime::FromLocalDateTime(pLocal).ToUTCDateTime();
}

TDateTime TUTCDateTime::ToLocal() const
{
  if (fData == 0.0)
    return 0.0;
  return TQivFileTime::FromUTCDateTime(*this).ToLocalDateTime();
}

TDateTime TUTCDateTime::ExtractDate() const noexcept
{
  return DateOf(fData);
}

TDateTime TUTCDateTime::ExtractTime() const noexcept
{
  return TimeOf(fData);
}

TUTCDateTime TUTCDateTime::ReplaceTime(TDateTime pSource) const noexcept
{
  return TUTCDateTime(ComposeDateTime(DateOf(fData), TimeOf(pSource)));
}

TUTCDateTime TUTCDateTime::Now()
{
  return FromLocal(::Now());
}

int LocalUtcOffsetSeconds(TDateTime pLocal)
{
  TDateTimeParts lParts;
  if (!TryDecodeDateTime(pLocal, lParts))
    return 0;
  const int64_t lWall = WallSeconds(lParts);
  return static_cast<int>(lWall - LocalWallToUtc(lWall));
}
