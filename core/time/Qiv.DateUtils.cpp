/*
 * Turns date/time values into text, converts patterns between formatter and ISO notation, and does
 * small calendar calculations. The DateTimeToString overloads with an error flag first drop values
 * that are not displayed, then format inside GuardInvalidOp with patterns from a cache that
 * belongs to the calling thread. ThisThreadDateFormats compares that cache with the current format
 * settings on each call, so a change of settings takes effect at the next call and no lock is
 * needed. The overload taking a free pattern, and the GetPrefix functions built on it, use neither
 * the display test nor the guard.
 */
#include "core/time/Qiv.DateUtils.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace {

// The T stands in quotes because a bare t is a formatter token for a time format of the settings,
// not a letter to print.
const QString cIsoDateTimePattern = QStringLiteral("yyyy-MM-dd\"T\"hh:mm:ss");
const QString cIsoDatePattern = QStringLiteral("yyyy-MM-dd");

// Makes a literal for ISO notation; a quote inside the text is doubled so that it does not end the
// literal: o'clock becomes 'o''clock'.
QString SingleQuoted(const QString& pText)
{
  QString lText = pText;
  lText.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + lText + QLatin1Char('\'');
}

// Converts formatter notation to ISO notation (see TDateUtils::NativeFormatToIso).
class TNativeToIso
{
public:
  // Only a reference is kept, so the settings must outlive the converter.
  explicit TNativeToIso(const TFormatSettings& pSettings)
      : fSettings(pSettings)
  {
  }

  // Walks the pattern token by token and appends the ISO form of each. pLevel counts how deep the
  // call sits inside formats that refer to other formats; callers from outside leave it at 0.
  QString Convert(const QString& pFormat, int pLevel = 0)
  {
    QString lResult;
    // Whether h means a 12- or 24-hour clock depends on a marker that usually comes later in the
    // pattern, so it has to be known before the first token: "hh:nn am/pm" gives "hh:mm tt", while
    // "hh:nn" gives "HH:mm". A nested format is tested on its own text.
    const bool lTwelveHours = pFormat.contains(QStringLiteral("am/pm"), Qt::CaseInsensitive) ||
                              pFormat.contains(QStringLiteral("a/p"), Qt::CaseInsensitive) ||
                              pFormat.contains(QStringLiteral("ampm"), Qt::CaseInsensitive);
    TFormatTokenReader lReader;
    qsizetype lIndex = 0;
    while (lIndex < pFormat.size()) {
      const TFormatTokenReader::TToken lToken = lReader.Read(pFormat, lIndex);
      if (lToken.Starter == QLatin1Char('"') || lToken.Starter == QLatin1Char('\'')) {
        qsizetype lEnd = pFormat.indexOf(lToken.Starter, lIndex + 1);
        // Without a closing quote the rest of the pattern is literal text; the index then lands
        // past the end and the loop stops.
        if (lEnd < 0)
          lEnd = pFormat.size();
        lResult += SingleQuoted(pFormat.mid(lIndex + 1, lEnd - lIndex - 1));
        lIndex = lEnd + 1;
        continue;
      }
      if (lToken.Token == u'A') {
        // A marker such as "am/pm" is made of several different characters, so AmPm matches the
        // remaining text itself and returns how many characters it used, instead of relying on the
        // token's count.
        lIndex += AmPm(pFormat.mid(lIndex), lResult);
        continue;
      }
      lResult += Token(lToken.Token, lToken.Starter, lToken.Count, lTwelveHours, pLevel);
      lIndex += lToken.Count;
    }
    return lResult;
  }

private:
  const TFormatSettings& fSettings;

  static QString Repeat(char pChar, qsizetype pCount) { return QString(pCount, QLatin1Char(pChar)); }

  qsizetype AmPm(const QString& pRest, QString& pResult)
  {
    if (pRest.startsWith(QStringLiteral("am/pm"), Qt::CaseInsensitive)) {
      pResult += QStringLiteral("tt");
      return 5;
    }
    if (pRest.startsWith(QStringLiteral("ampm"), Qt::CaseInsensitive)) {
      pResult += QStringLiteral("tt");
      return 4;
    }
    if (pRest.startsWith(QStringLiteral("a/p"), Qt::CaseInsensitive)) {
      pResult += QStringLiteral("t");
      return 3;
    }
    // The longer run must be tested first: "aaaa" also starts with "aaa" and would otherwise give
    // the short day name followed by a stray a.
    if (pRest.startsWith(QStringLiteral("aaaa"), Qt::CaseInsensitive)) {
      pResult += QStringLiteral("dddd");
      return 4;
    }
    if (pRest.startsWith(QStringLiteral("aaa"), Qt::CaseInsensitive)) {
      pResult += QStringLiteral("ddd");
      return 3;
    }
    // An a that starts no known marker becomes a literal. Returning 1 keeps the loop in Convert
    // moving forward.
    pResult += SingleQuoted(pRest.left(1));
    return 1;
  }

  // Ends the recursion when a format of the settings refers to itself. A pattern at level 0 may
  // pull in a format at level 1, and that one another at level 2; a reference found at level 2
  // yields nothing.
  QString Nested(const QString& pFormat, int pLevel) { return pLevel >= 2 ? QString() : Convert(pFormat, pLevel + 1); }

  QString Token(char16_t pToken, QChar pStarter, qsizetype pCount, bool pTwelveHours, int pLevel)
  {
    // The counts are clamped to what ISO notation knows: "yyy" becomes "yyyy" and "mmmmm" becomes
    // "MMMM". Formatter minutes (n) turn into m and months into M, so the case of the letter
    // carries the meaning afterwards. With "." as date separator, "dd/mm/yyyy" gives "dd.MM.yyyy".
    switch (pToken) {
    case u'Y': return pCount <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
    case u'M': return Repeat('M', std::min<qsizetype>(pCount, 4));
    case u'N': return Repeat('m', std::min<qsizetype>(pCount, 2));
    case u'D':
      if (pCount <= 4)
        return Repeat('d', pCount);
      // Five d stand for the short date format of the settings, six or more for the long one.
      return Nested(pCount == 5 ? fSettings.ShortDateFormat : fSettings.LongDateFormat, pLevel);
    case u'H': return Repeat(pTwelveHours ? 'h' : 'H', std::min<qsizetype>(pCount, 2));
    case u'S': return Repeat('s', std::min<qsizetype>(pCount, 2));
    case u'Z': return QString(); // locale patterns have no milliseconds
    case u'T': return Nested(pCount == 1 ? fSettings.ShortTimeFormat : fSettings.LongTimeFormat, pLevel);
    case u'C':
      return Nested(fSettings.ShortDateFormat, pLevel) + QLatin1Char(' ') + Nested(fSettings.LongTimeFormat, pLevel);
    case u'/': return QString(fSettings.DateSeparator);
    case u':': return QString(fSettings.TimeSeparator);
    default:
      // Letters without a meaning here are quoted, since a reader of the ISO pattern could take
      // them for specifiers; blanks and punctuation pass unchanged.
      if (TFormatTokenReader::IsLetter(pStarter))
        return SingleQuoted(QString(pCount, pStarter));
      return QString(pCount, pStarter);
    }
  }
};

// Runs a formatting step; the out-of-calendar error becomes the empty text or an
// EInvalidArgumentValue naming the value.
template <class F>
QString GuardInvalidOp(TDateTime pDateTime, bool pCatchInvalidOpError, F pFormat)
{
  try {
    return pFormat();
  } catch (const EInvalidOp& e) {
    if (pCatchInvalidOpError)
      return QString();
    EInvalidArgumentValue lError(QStringLiteral("pDateTime"),
                                 FloatToStrGeneral(pDateTime, TFormatSettings::Current()->DecimalSeparator),
                                 e.Message());
    // Must run inside the handler, where current_exception still refers to the caught error; the
    // new exception carries it as its cause.
    lError.SetInnerException(std::current_exception());
    throw lError;
  }
}

bool IsDisplayed(TDateTime pDateTime) noexcept
{
  return pDateTime != 0 && pDateTime > UnixDateDelta;
}

// A locale time pattern with every "tt" as "AMPM"; the formatter's own pattern when the
// locale has none.
QString TimePattern(const QString& pLocalePattern, const QString& pFallback)
{
  QString lPattern = pLocalePattern.isEmpty() ? pFallback : pLocalePattern;
  return lPattern.replace(QStringLiteral("tt"), QStringLiteral("AMPM"));
}

// The patterns of GetDateFormat and the ISO settings made from this thread's format
// settings, once per snapshot of them: a date cell costs no pattern built again and no copy
// of the settings.
class TThreadDateFormats
{
public:
  // Takes this thread's current format settings; what was made of earlier ones goes.
  void Refresh()
  {
    std::shared_ptr<const TFormatSettings> lSettings = TFormatSettings::Current();
    // Comparing pointers is enough: the cache holds a share of the old snapshot, so a new one
    // cannot appear at the same address.
    if (lSettings == fSettings)
      return;
    fSettings = std::move(lSettings);
    // The old pattern strings stay in their arrays but count as absent once their flags are
    // cleared.
    fMade = {};
    fIso.reset();
  }

  const TFormatSettings& Settings() const { return *fSettings; }

  const QString& Pattern(TDateFormat pDateFormat)
  {
    const int lIndex = static_cast<int>(pDateFormat);
    if (lIndex < 0 || lIndex >= int(fPatterns.size()))
      throw EUnknownEnumException::CreateForValue(pDateFormat);
    // The flag is set only after the pattern exists, so an exception on the way leaves the slot to
    // be built again. MakePattern may call back into this method for a time pattern, which fills a
    // different slot.
    if (!fMade[lIndex]) {
      fPatterns[lIndex] = MakePattern(pDateFormat);
      fMade[lIndex] = true;
    }
    return fPatterns[lIndex];
  }

  // The short date, with a blank and the short time when pWithTime.
  const QString& ShortDateTime(bool pWithTime)
  {
    QString& lFormat = fShortDateTime[pWithTime ? 1 : 0];
    // These two patterns use the flags behind those of the TDateFormat values: slot 8 without
    // time, slot 9 with it. They stay in formatter notation, with the separators still as tokens,
    // and take ShortTimeFormat, whereas dfTimeShort prefers the locale's ShortTimePattern.
    if (!fMade[cShortDateSlot + (pWithTime ? 1 : 0)]) {
      lFormat = fSettings->ShortDateFormat;
      if (pWithTime)
        lFormat += QLatin1Char(' ') + fSettings->ShortTimeFormat;
      fMade[cShortDateSlot + (pWithTime ? 1 : 0)] = true;
    }
    return lFormat;
  }

  const TFormatSettings& IsoSettings()
  {
    if (!fIso) {
      // Starts from a full copy so that everything except the separators and the date and time
      // patterns keeps its current value.
      TFormatSettings lSettings = *fSettings;
      lSettings.DateSeparator = QLatin1Char('-');
      lSettings.TimeSeparator = QLatin1Char(':');
      lSettings.ShortDateFormat = cIsoDatePattern;
      lSettings.LongDateFormat = cIsoDatePattern;
      lSettings.ShortTimeFormat = QStringLiteral("hh:mm:ss");
      lSettings.LongTimeFormat = QStringLiteral("hh:mm:ss");
      fIso = std::move(lSettings);
    }
    return *fIso;
  }

private:
  // Must equal the number of TDateFormat values, because their ordinals index fPatterns and fMade
  // directly.
  static constexpr int cFormatCount = 8;
  static constexpr int cShortDateSlot = cFormatCount;

  QString ShortDatePattern() const
  {
    QString lPattern = fSettings->ShortDateFormat;
    // Writes the separator out and raises the month letter to ISO case: "dd/mm/yyyy" with "."
    // becomes "dd.MM.yyyy".
    lPattern.replace(QLatin1Char('/'), fSettings->DateSeparator);
    lPattern.replace(QLatin1Char('m'), QLatin1Char('M'));
    return lPattern;
  }

  QString MakePattern(TDateFormat pDateFormat)
  {
    switch (pDateFormat) {
    case dfDate: return ShortDatePattern();
    case dfDateTimeShort: return ShortDatePattern() + QLatin1Char(' ') + Pattern(dfTimeShort);
    case dfDateTimeLong: return ShortDatePattern() + QLatin1Char(' ') + Pattern(dfTimeLong);
    case dfDateTimeISO: return cIsoDateTimePattern;
    // Serves callers of GetDateFormat. DateTimeToString does not format with it, because the zone
    // offset depends on the value; it calls FormatIsoWithZone instead.
    case dfDateTimeISOTZD: return QStringLiteral("yyyy-MM-dd\"T\"hh:mm:ss.sTZD");
    case dfTimeShort: return TimePattern(fSettings->ShortTimePattern, fSettings->ShortTimeFormat);
    case dfTimeLong: return TimePattern(fSettings->LongTimePattern, fSettings->LongTimeFormat);
    case dfDateISO: return cIsoDatePattern;
    }
    throw EUnknownEnumException::CreateForValue(pDateFormat);
  }

  std::shared_ptr<const TFormatSettings> fSettings;
  std::array<QString, cFormatCount> fPatterns;
  std::array<QString, 2> fShortDateTime;
  std::array<bool, cFormatCount + 2> fMade{};
  std::optional<TFormatSettings> fIso;
};

TThreadDateFormats& ThisThreadDateFormats()
{
  // One cache per thread. References obtained from it belong to this thread and hold their content
  // only until a later call finds changed settings, so public functions return copies.
  thread_local TThreadDateFormats tFormats;
  tFormats.Refresh();
  return tFormats;
}

// "2024-05-06T07:08:09.250+02:00", or "Z" for a zero offset.
QString FormatIsoWithZone(TDateTime pDateTime)
{
  // The ISO settings matter even with a fixed pattern: ":" is a token for the time separator, and
  // a locale with another separator would change the output.
  const QString lLocal =
      FormatDateTime(QStringLiteral("yyyy-mm-dd\"T\"hh:nn:ss.zzz"), pDateTime, ThisThreadDateFormats().IsoSettings());
  const int lOffsetMinutes = LocalUtcOffsetSeconds(pDateTime) / 60;
  if (lOffsetMinutes == 0)
    return lLocal + QLatin1Char('Z');
  // Hours and minutes are taken from the absolute value so that the sign appears once: -210
  // minutes gives 3 and 30, written "-03:30".
  const int lAbsolute = std::abs(lOffsetMinutes);
  return lLocal + (lOffsetMinutes < 0 ? QLatin1Char('-') : QLatin1Char('+')) +
         QStringLiteral("%1:%2")
             .arg(lAbsolute / 60, 2, 10, QLatin1Char('0'))
             .arg(lAbsolute % 60, 2, 10, QLatin1Char('0'));
}

// The part of a duration in words: "2 days", "1 day" or nothing.
QString DurationPart(int pCount, const char* pPlural, const char* pSingular)
{
  if (pCount >= 2)
    return QString::number(pCount) + QLatin1Char(' ') + ResStr(pPlural);
  if (pCount == 1)
    return QStringLiteral("1 ") + ResStr(pSingular);
  return QString();
}

} // namespace

QString TDateUtils::GetShortDateFormat()
{
  return GetDateFormat(dfDate);
}

QString TDateUtils::GetDateFormat(TDateFormat pDateFormat)
{
  return ThisThreadDateFormats().Pattern(pDateFormat);
}

QString TDateUtils::NativeFormatToIso(const QString& pNativeFormat)
{
  // The settings pointer lives until the end of this statement, which covers the converter's use
  // of its reference. A converter kept in a variable would need the pointer kept beside it.
  return TNativeToIso(*TFormatSettings::Current()).Convert(pNativeFormat);
}

QString TDateUtils::IsoFormatToNative(const QString& pIsoFormat)
{
  QString lResult = pIsoFormat;
  const QChar lSeparator = TFormatSettings::Current()->DateSeparator;
  lResult.replace(lSeparator, QLatin1Char('/'), Qt::CaseInsensitive);
  // The order matters. Minutes move to n before months take over m, otherwise both would end as n;
  // the am/pm markers come last, since their own m would be replaced too. "MM/dd/yyyy hh:mm tt"
  // becomes "mm/dd/yyyy hh:nn am/pm".
  lResult.replace(QLatin1Char('m'), QLatin1Char('n'));
  lResult.replace(QLatin1Char('M'), QLatin1Char('m'));
  qsizetype lPosition = lResult.indexOf(QStringLiteral("tt"));
  if (lPosition >= 0)
    lResult.replace(lPosition, 2, QStringLiteral("am/pm"));
  // The "t" of a just inserted "am/pm" has gone; look for one that remains.
  lPosition = lResult.indexOf(QLatin1Char('t'));
  if (lPosition >= 0)
    lResult.replace(lPosition, 1, QStringLiteral("a/p"));
  return lResult;
}

TFormatSettings TDateUtils::GetISOFormatSettings()
{
  return ThisThreadDateFormats().IsoSettings();
}

QString TDateUtils::GetPrefixByDate(TDateTime pDate)
{
  return DateTimeToString(cIsoDatePattern, pDate);
}

QString TDateUtils::GetPrefixByDateTime(TDateTime pDateTime)
{
  // Hyphens replace the colons of a time, which would be written as the locale's separator and are
  // not allowed in Windows file names. The fixed-width fields, largest unit first, make names sort
  // by time.
  return DateTimeToString(QStringLiteral("yyyy-MM-dd_hh-nn-ss"), pDateTime);
}

QString TDateUtils::GetPrefixByTime(TDateTime pTime)
{
  return DateTimeToString(QStringLiteral("hh-nn-ss"), pTime);
}

TDateTime TDateUtils::ExtractDate(TDateTime pDateTime) noexcept
{
  return DateOf(pDateTime);
}

TDateTime TDateUtils::ExtractTime(TDateTime pDateTime) noexcept
{
  return TimeOf(pDateTime);
}

int TDateUtils::Compare(TDateTime pDateTime1, TDateTime pDateTime2, double pResolution) noexcept
{
  // Strictly less: values exactly pResolution apart go on to the epsilon test.
  if (std::fabs(pDateTime1 - pDateTime2) < pResolution)
    return 0;
  // The default epsilon of a floating comparison: relative 1E-12, at least 1E-12.
  const double lEpsilon = std::max(std::min(std::fabs(pDateTime1), std::fabs(pDateTime2)) * 1E-12, 1E-12);
  // Applies even with a resolution of 0. For dates near 45000 the epsilon is 4.5E-8 days, about 4
  // milliseconds, so values closer than that count as equal.
  if (std::fabs(pDateTime1 - pDateTime2) <= lEpsilon)
    return 0;
  return pDateTime1 < pDateTime2 ? -1 : 1;
}

bool TDateUtils::Equal(TDateTime pDateTime1, TDateTime pDateTime2, double pResolution) noexcept
{
  return Compare(pDateTime1, pDateTime2, pResolution) == 0;
}

QString TDateUtils::DateTimeToString(const QString& Format, TDateTime DateTime)
{
  return FormatDateTime(Format, DateTime);
}

QString TDateUtils::DateTimeToString(TDateTime pDateTime, bool pWithTime, bool pCatchInvalidOpError)
{
  if (!IsDisplayed(pDateTime))
    return QString();
  return GuardInvalidOp(pDateTime, pCatchInvalidOpError, [&] {
    // Fetched inside the guarded step, on the thread that formats, so pattern and settings come
    // from the same snapshot.
    TThreadDateFormats& lFormats = ThisThreadDateFormats();
    return FormatDateTime(lFormats.ShortDateTime(pWithTime), pDateTime, lFormats.Settings());
  });
}

QString TDateUtils::DateTimeToString(TDateTime pDateTime, TDateFormat pDateTimeFormat, bool pCatchInvalidOpError)
{
  if (!IsDisplayed(pDateTime))
    return QString();
  return GuardInvalidOp(pDateTime, pCatchInvalidOpError, [&] {
    TThreadDateFormats& lFormats = ThisThreadDateFormats();
    switch (pDateTimeFormat) {
    // The two ISO forms are handled before the default branch because that one formats with the
    // locale's settings.
    case dfDateTimeISOTZD: return FormatIsoWithZone(pDateTime);
    case dfDateTimeISO: return FormatDateTime(cIsoDateTimePattern, pDateTime, lFormats.IsoSettings());
    default: return FormatDateTime(lFormats.Pattern(pDateTimeFormat), pDateTime, lFormats.Settings());
    }
  });
}

TDateTime TDateUtils::GetLastDayOfMonth(TDateTime pDateTime)
{
  const TDateTimeParts lParts = DecodeDateTime(pDateTime);
  // The day is encoded anew from the month's length, which covers leap years: 2024-02-10 14:30
  // gives 2024-02-29 14:30.
  return ComposeDateTime(EncodeDate(lParts.Year, lParts.Month, DaysInAMonth(lParts.Year, lParts.Month)),
                         TimeOf(pDateTime));
}

TDateTime TDateUtils::GetFirstDayOfNextMonth(TDateTime pDateTime)
{
  // Adding one day to the last day of the month also crosses the year's end, and the time of day
  // is kept.
  return GetLastDayOfMonth(pDateTime) + 1;
}

TDateTime TDateUtils::GetFirstWeekDayOfNextMonth(TDateTime pDateTime, TDayOfWeekOrdinal pDayOfWeek)
{
  TDateTime lResult = GetFirstDayOfNextMonth(pDateTime);
  // Besides 0 for any day, this catches every value that DayOfWeek never returns and on which the
  // loop below would not end. For a valid day the loop takes at most six steps.
  if (pDayOfWeek < 1 || pDayOfWeek > 7)
    return lResult;
  while (DayOfWeek(lResult) != pDayOfWeek)
    lResult += 1;
  return lResult;
}

QString TDateUtils::DayOfWeekToString(TDayOfWeekOrdinal pDayOfWeek)
{
  switch (pDayOfWeek) {
  case 0: return QString();
  case 1: return ResStr("Sunday");
  case 2: return ResStr("Monday");
  case 3: return ResStr("Tuesday");
  case 4: return ResStr("Wednesday");
  case 5: return ResStr("Thursday");
  case 6: return ResStr("Friday");
  case 7: return ResStr("Saturday");
  default: throw EUnknownEnumException::CreateForValue(pDayOfWeek);
  }
}

QString TDateUtils::DaysOfWeekToString(TDaysOfWeek pDaysOfWeek, const QString& pSeparator)
{
  QStringList lNames;
  // Starts at 1, so a 0 in the set adds no empty entry; the names come in the order Sunday to
  // Saturday, however the set was filled.
  for (int lDay = 1; lDay <= 7; ++lDay) {
    if (pDaysOfWeek.Contains(lDay))
      lNames << DayOfWeekToString(lDay);
  }
  return lNames.join(pSeparator);
}

QString TDateUtils::DayOfMonthToString(TDayOfMonth pDayOfMonth)
{
  if (pDayOfMonth == md_None)
    return QString();
  // md_Last has the ordinal 31, so the number 31 is never written.
  if (pDayOfMonth == md_Last)
    return ResStr("Last");
  return QString::number(static_cast<int>(pDayOfMonth));
}

QString TDateUtils::DaysOfMonthToString(TDaysOfMonth pDaysOfMonth, const QString& pSeparator)
{
  QStringList lTexts;
  for (int lDay = md_1; lDay <= md_Last; ++lDay) {
    if (pDaysOfMonth.Contains(static_cast<TDayOfMonth>(lDay)))
      lTexts << DayOfMonthToString(static_cast<TDayOfMonth>(lDay));
  }
  return lTexts.join(pSeparator);
}

QString TDateUtils::ToSQLString(TDateTime pDateTime)
{
  // The regional separator would only be replaced by "." again (and one that is neither
  // "," nor "." would make the number a text for SQL).
  return FloatToStrGeneral(pDateTime, QLatin1Char('.'));
}

QString TDateUtils::ToMSSQLString(TDateTime pDateTime, int pOffset)
{
  // The offset counts whole days, as 1.0 is one day in a TDateTime: 45418.5 with an offset of -2
  // gives "45416.5".
  return ToSQLString(pDateTime + pOffset);
}

TDateTime TDateUtils::NextFullHour(TDateTime pDateTime) noexcept
{
  // A value already on the hour moves on as well: 45418.5 (12:00) is 1090036 hours, and 1090037 /
  // 24 is 13:00 of that day.
  return (std::trunc(pDateTime * 24) + 1) / 24;
}

TDateTime TDateUtils::EndOfDay(TDateTime pDateTime) noexcept
{
  // Moments within the day's last second, after 23:59:59.000, compare greater than this result.
  return DateOf(pDateTime) + static_cast<double>(MSecsPerDay - 1000) / MSecsPerDay;
}

QString TDateUtils::SecondsToTimeString(int pSecondsValue)
{
  if (pSecondsValue <= 0)
    return QString();
  QString lResult = DurationPart(pSecondsValue / 86400, "days", "day");
  // Each remainder strips the larger units first: 90061 seconds are 1 day, then 3661 / 3600 = 1
  // hour, 61 / 60 = 1 minute and 1 second.
  const int lParts[3] = {pSecondsValue % 86400 / 3600, pSecondsValue % 3600 / 60, pSecondsValue % 60};
  const char* lWords[3][2] = {{"hours", "hour"}, {"minutes", "minute"}, {"seconds", "second"}};
  for (int i = 0; i < 3; ++i) {
    // The comma is added only between parts that have text, so units of zero leave no gap: 3605
    // gives "1 hour, 5 seconds".
    if (lParts[i] > 0 && !lResult.isEmpty())
      lResult += QStringLiteral(", ");
    lResult += DurationPart(lParts[i], lWords[i][0], lWords[i][1]);
  }
  return lResult;
}

QString TDateUtils::MonthName(int pMonth)
{
  static const char* const cNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
  // Checked before the table is indexed with pMonth - 1; 0 and 13 raise instead of reading outside
  // it.
  if (pMonth < 1 || pMonth > 12)
    throw EArgumentOutOfRangeException();
  return ResStr(cNames[pMonth - 1]);
}
