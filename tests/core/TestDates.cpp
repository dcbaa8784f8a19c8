// Date/time values, the formatter, the locale formats and TDateUtils.
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "tests/core/TimeTestSupport.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

// The locales differ where the formatter has to follow them: German uses "." between date parts,
// US English "/", and Finnish puts "." between time parts too.
const QLocale cGerman(QLocale::German, QLocale::Germany);
const QLocale cEnglishUS(QLocale::English, QLocale::UnitedStates);
const QLocale cFinnish(QLocale::Finnish, QLocale::Finland);
const QLocale cKorean(QLocale::Korean, QLocale::SouthKorea);
const QLocale cFrench(QLocale::French, QLocale::France);

// 2024-05-06 07:08:09.250, a Monday.
const TDateTime cMorning = EncodeDateTime(2024, 5, 6, 7, 8, 9, 250);

// --- Calendar arithmetic ---------------------------------------------------------------

TEST(DateTimeValues, EncodeAndDecodeKnownDays)
{
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), UnixDateDelta);
  EXPECT_EQ(EncodeDate(2024, 5, 6), 45418.0);
  EXPECT_EQ(EncodeDate(1, 1, 1), MinDateTime);
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25); // the fraction counts forward
  // Days of the week count from Sunday as 1, so Monday is 2 and Saturday is 7.
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 5, 6)), 2);            // Monday
  EXPECT_EQ(DayOfWeek(0.0), 7);                               // 1899-12-30 was a Saturday

  const TDateTimeParts lMax = DecodeDateTime(MaxDateTime);
  EXPECT_EQ(lMax.Year, 9999);
  EXPECT_EQ(lMax.Month, 12);
  EXPECT_EQ(lMax.Day, 31);
  EXPECT_EQ(lMax.Hour, 23);
  EXPECT_EQ(lMax.MilliSecond, 999);

  // The whole part -1 is 1899-12-29 and the fraction 0.25 is 06:00 on that same day. Read as an
  // ordinary number, -1.25 would mean 18:00 on the 28th.
  const TDateTimeParts lNegative = DecodeDateTime(-1.25);
  EXPECT_EQ(lNegative.Day, 29);
  EXPECT_EQ(lNegative.Hour, 6);
}

TEST(DateTimeValues, InvalidPartsAndValuesOutsideTheCalendar)
{
  TDateTime lValue = 0;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, lValue));
  EXPECT_TRUE(TryEncodeDate(2024, 2, 29, lValue));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, lValue));
  // Hour 24 is refused and does not roll over to the next day.
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(DecodeDateTime(MaxDateTime + 1), EInvalidOp);
  // NaN fails every comparison, so a range check that asks just for "too small" or "too large"
  // would let it through.
  EXPECT_THROW(DecodeDateTime(std::nan("")), EInvalidOp);
  EXPECT_THROW(DecodeDateTime(MinDateTime - 2), EInvalidOp);
}

TEST(DateTimeValues, IncMonthClampsTheDayAndKeepsTheTime)
{
  struct TCase
  {
    TDateTime From;
    int Months;
    TDateTime Expected;
  };
  // Thirteen months back from March 2024 crosses a year and lands in February 2023, so the 31st
  // becomes the 28th. In the leap year 2024 the limit is the 29th, and the 10:00 is kept.
  const TCase lCases[] = {
      {EncodeDateTime(2024, 1, 31, 10, 0, 0, 0), 1, EncodeDateTime(2024, 2, 29, 10, 0, 0, 0)},
      {EncodeDate(2024, 3, 31), -13, EncodeDate(2023, 2, 28)},
      {EncodeDate(2024, 12, 15), 1, EncodeDate(2025, 1, 15)},
      {EncodeDate(2024, 1, 15), -36, EncodeDate(2021, 1, 15)},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(IncMonth(lCase.From, lCase.Months), lCase.Expected) << lCase.From << " " << lCase.Months;
}

// --- The formatter -------------------------------------------------------------------

struct TPatternCase
{
  const char* Pattern;
  TDateTime Value;
  const char* Expected;
};

TEST(FormatDateTime, PatternLettersUnderFixedSettings)
{
  // German settings: "." between date parts, ":" between time parts.
  TFormatSettings lSettings = TFormatSettings::Create(cGerman);
  // Fixed texts replace those of the locale, so the "ampm" cases do not depend on locale data. The
  // tokens "am/pm" and "a/p" ignore them and write their own letters in the case used by the
  // pattern.
  lSettings.TimeAMString = QStringLiteral("vorm.");
  lSettings.TimePMString = QStringLiteral("nachm.");
  const TDateTime lEvening = EncodeDateTime(2024, 5, 6, 19, 5, 3, 5);
  // Half past midnight shows as 12:30 on a 12-hour clock, not as 0:30.
  const TDateTime lAfterMidnight = EncodeDateTime(2024, 5, 6, 0, 30, 0, 0);
  // "/" and ":" stand for the separators of the settings, so "d/m/yy" gives "6.5.24" here. "n" is
  // always minutes, while "m" is the month unless an hour came before it. Characters without a
  // meaning are copied as they are.
  const TPatternCase lCases[] = {
      {"yyyy-mm-dd hh:nn:ss.zzz", cMorning, "2024-05-06 07:08:09.250"},
      {"d/m/yy", cMorning, "6.5.24"},
      {"y", cMorning, "24"},
      {"YYYY MM DD", cMorning, "2024 05 06"},
      {"h:m", cMorning, "7:8"},         // m after an hour token is minutes
      {"hh\"h\"mm", cMorning, "07h08"}, // also across quoted text
      {"hh:nn:ss", lEvening, "19:05:03"},
      {"h:nn am/pm", lEvening, "7:05 pm"},
      {"h:nn AM/PM", cMorning, "7:08 AM"},
      {"h:nn a/p", lEvening, "7:05 p"},
      {"hh:nn ampm", lAfterMidnight, "12:30 vorm."},
      {"ampm h:nn", lEvening, "nachm. 7:05"}, // the designator may come first
      {"s z zzz", lEvening, "3 5 005"},
      {"'yyyy' \"dd\"", cMorning, "yyyy dd"},
      {"x#", cMorning, "x#"},
  };
  for (const TPatternCase& lCase : lCases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(lCase.Pattern), lCase.Value, lSettings),
              QString::fromUtf8(lCase.Expected))
        << lCase.Pattern;
}

TEST(FormatDateTime, NamesAndCompositeTokensComeFromTheLocale)
{
  for (const QLocale& lLocale : {cGerman, cEnglishUS, cFinnish, cKorean}) {
    SCOPED_TRACE(lLocale.name().toStdString());
    const TFormatSettings lSettings = TFormatSettings::Create(lLocale);
    // The same moment as cMorning, in Qt's type, so that the expected texts can come from QLocale
    // and stay right when its data changes.
    const QDateTime lQt(QDate(2024, 5, 6), QTime(7, 8, 9, 250));
    auto lFormat = [&](const char* pPattern) {
      return FormatDateTime(QString::fromUtf8(pPattern), cMorning, lSettings);
    };
    const QString lShortDate = lLocale.toString(lQt.date(), QLocale::ShortFormat);
    // A long time format can contain a time zone, for which neither QTime nor TDateTime has a
    // value, so the expected text is built from the format without it.
    const QString lLongTime = lLocale.toString(lQt.time(), WithoutZoneField(lLocale.timeFormat(QLocale::LongFormat)));

    EXPECT_EQ(lFormat("mmmm"), lLocale.monthName(5, QLocale::LongFormat));
    EXPECT_EQ(lFormat("mmm"), lLocale.monthName(5, QLocale::ShortFormat));
    // Qt numbers Monday as 1, unlike DayOfWeek, where Monday is 2.
    EXPECT_EQ(lFormat("dddd"), lLocale.dayName(1, QLocale::LongFormat));
    EXPECT_EQ(lFormat("ddd"), lLocale.dayName(1, QLocale::ShortFormat));
    EXPECT_EQ(lFormat("ddddd"), lShortDate);
    EXPECT_EQ(lFormat("dddddd"), lLocale.toString(lQt.date(), QLocale::LongFormat));
    EXPECT_EQ(lFormat("t"), lLocale.toString(lQt.time(), QLocale::ShortFormat));
    EXPECT_EQ(lFormat("tt"), lLongTime);
    EXPECT_EQ(lFormat("c"), lShortDate + QLatin1Char(' ') + lLongTime);
    // An empty pattern behaves like "c", the short date followed by the long time.
    EXPECT_EQ(lFormat(""), lFormat("c"));
    // Midnight: "c" leaves the time out.
    EXPECT_EQ(FormatDateTime(QStringLiteral("c"), EncodeDate(2024, 5, 6), lSettings), lShortDate);
  }
}

TEST(FormatDateTime, SeparatorsFollowTheLocale)
{
  const TFormatSettings lFinnish = TFormatSettings::Create(cFinnish);
  EXPECT_EQ(lFinnish.TimeSeparator, QLatin1Char('.'));
  // The ":" in the pattern comes out as "." because it stands for the locale's time separator.
  EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn"), cMorning, lFinnish), QStringLiteral("07.08"));
  const TFormatSettings lGerman = TFormatSettings::Create(cGerman);
  EXPECT_EQ(lGerman.DateSeparator, QLatin1Char('.'));
  EXPECT_EQ(lGerman.DecimalSeparator, QLatin1Char(','));
  const TFormatSettings lUS = TFormatSettings::Create(cEnglishUS);
  EXPECT_EQ(FormatDateTime(QStringLiteral("m/d/yyyy"), cMorning, lUS), QStringLiteral("5/6/2024"));
}

TEST(FormatDateTime, CurrentSettingsFollowThePinnedLocale)
{
  {
    // Lives in a block of its own, so this pin has ended before the next locale is pinned.
    TPinnedLocale lLocale(cGerman);
    EXPECT_EQ(TFormatSettings::Current()->DateSeparator, QLatin1Char('.'));
    EXPECT_EQ(FormatDateTime(QStringLiteral("mmmm"), cMorning), QStringLiteral("Mai"));
  }
  TPinnedLocale lLocale(cEnglishUS);
  EXPECT_EQ(TFormatSettings::Current()->DateSeparator, QLatin1Char('/'));
  EXPECT_EQ(FormatDateTime(QStringLiteral("mmmm"), cMorning), QStringLiteral("May"));
}

// --- Formats of TDateUtils -------------------------------------------------------------

class DateFormats : public ::testing::TestWithParam<QLocale>
{
protected:
  // GoogleTest builds the fixture anew for each test, so the locale is pinned before the body
  // starts and until it has finished.
  TPinnedLocale fLocale{GetParam()};
};

TEST_P(DateFormats, RegionalFormatsMatchTheLocaleData)
{
  const QLocale lLocale = GetParam();
  // A morning, an evening and a half past midnight, which 12-hour locales have to tell apart by
  // the designator and the hour 12.
  for (const QTime& lTime : {QTime(7, 8, 9), QTime(19, 5, 3), QTime(0, 30, 0)}) {
    const QDateTime lQt(QDate(2024, 5, 6), lTime);
    SCOPED_TRACE(lQt.toString(Qt::ISODate).toStdString());
    const TDateTime lValue = ToTDateTime(lQt);
    const QString lDate = lLocale.toString(lQt.date(), QLocale::ShortFormat);
    const QString lShortTime = lLocale.toString(lTime, QLocale::ShortFormat);
    const QString lLongTime = lLocale.toString(lTime, WithoutZoneField(lLocale.timeFormat(QLocale::LongFormat)));

    EXPECT_EQ(TDateUtils::DateTimeToString(lValue, dfDate, false), lDate);
    EXPECT_EQ(TDateUtils::DateTimeToString(lValue, dfTimeShort, false), lShortTime);
    EXPECT_EQ(TDateUtils::DateTimeToString(lValue, dfTimeLong, false), lLongTime);
    EXPECT_EQ(TDateUtils::DateTimeToString(lValue, dfDateTimeShort, false), lDate + QLatin1Char(' ') + lShortTime);
    EXPECT_EQ(TDateUtils::DateTimeToString(lValue, dfDateTimeLong, false), lDate + QLatin1Char(' ') + lLongTime);
    // With a bool in second place another overload is called: false gives the date alone, true
    // adds the short time.
    EXPECT_EQ(TDateUtils::DateTimeToString(lValue, false, false), lDate);
    EXPECT_EQ(TDateUtils::DateTimeToString(lValue, true, false), lDate + QLatin1Char(' ') + lShortTime);
  }
}

TEST_P(DateFormats, IsoFormatsAndFileNameStampsIgnoreTheLocale)
{
  const TDateTime lValue = EncodeDateTime(2024, 5, 6, 7, 8, 9, 0);
  EXPECT_EQ(TDateUtils::DateTimeToString(lValue, dfDateTimeISO, false), QStringLiteral("2024-05-06T07:08:09"));
  EXPECT_EQ(TDateUtils::DateTimeToString(lValue, dfDateISO, false), QStringLiteral("2024-05-06"));
  // The time parts are joined by "-" and not ":", which is not allowed in file names on every
  // platform.
  EXPECT_EQ(TDateUtils::GetPrefixByDateTime(lValue), QStringLiteral("2024-05-06_07-08-09"));
  EXPECT_EQ(TDateUtils::GetPrefixByDate(lValue), QStringLiteral("2024-05-06"));
  EXPECT_EQ(TDateUtils::GetPrefixByTime(EncodeTime(19, 5, 3, 0)), QStringLiteral("19-05-03"));
}

TEST_P(DateFormats, ValuesNotAfter1970AreEmptyInEveryFormat)
{
  // One second, written as a fraction of a day.
  const TDateTime lOneSecondLater = UnixDateDelta + 1.0 / SecsPerDay;
  // Walks the enumerators by number, which relies on dfDate being the first and dfDateISO the last
  // without gaps. A format added after dfDateISO would not be reached.
  for (int lFormat = dfDate; lFormat <= dfDateISO; ++lFormat) {
    const auto lDateFormat = static_cast<TDateFormat>(lFormat);
    SCOPED_TRACE(EnumValueName(lDateFormat).toStdString());
    // The limit itself still counts as empty. 25000.5 is a real date in 1968 and is treated like
    // the unset value 0.
    for (TDateTime lValue : {0.0, UnixDateDelta, 25000.5, -3.0, std::nan("")})
      EXPECT_EQ(TDateUtils::DateTimeToString(lValue, lDateFormat, false), QString()) << lValue;
    EXPECT_FALSE(TDateUtils::DateTimeToString(lOneSecondLater, lDateFormat, false).isEmpty());
  }
  EXPECT_EQ(TDateUtils::DateTimeToString(UnixDateDelta, true, false), QString());
  EXPECT_FALSE(TDateUtils::DateTimeToString(lOneSecondLater, true, false).isEmpty());
}

TEST_P(DateFormats, ShortDatePatternIsTheLocalesInIsoNotation)
{
  // Every tested locale writes its short date with d, M and y only.
  EXPECT_EQ(TDateUtils::GetShortDateFormat(), GetParam().dateFormat(QLocale::ShortFormat));
  EXPECT_EQ(TDateUtils::GetDateFormat(dfDate), TDateUtils::GetShortDateFormat());
}

TEST_P(DateFormats, PatternConversionsRoundTrip)
{
  const TDateTime lValue = EncodeDateTime(2024, 5, 6, 19, 5, 3, 0);
  // Date patterns only: the ISO form writes the time separator out, and where it equals
  // the date separator (Finnish ".") the way back reads it as a date separator.
  for (const char* lPattern : {"dd/mm/yyyy", "m/d/yy", "yyyy/mm/dd", "d. mmmm yyyy", "dddd d/m"}) {
    const QString lNative = QString::fromUtf8(lPattern);
    const QString lRoundTrip = TDateUtils::IsoFormatToNative(TDateUtils::NativeFormatToIso(lNative));
    // Compares the formatted texts and not the patterns, since two different spellings of a
    // pattern can mean the same.
    EXPECT_EQ(FormatDateTime(lRoundTrip, lValue), FormatDateTime(lNative, lValue))
        << lPattern << " -> " << lRoundTrip.toStdString();
  }
}

// The locale names, such as de_DE, consist of letters and an underscore, which is what GoogleTest
// accepts in a test name.
INSTANTIATE_TEST_SUITE_P(Locales, DateFormats, ::testing::Values(cGerman, cEnglishUS, cFinnish, cFrench, cKorean),
                         [](const auto& pInfo) { return pInfo.param.name().toStdString(); });

TEST(DateUtils, PatternsOfTheFixedFormats)
{
  TPinnedLocale lLocale(cEnglishUS);
  // The T is quoted so that it is taken as text and not as the token for a time.
  EXPECT_EQ(TDateUtils::GetDateFormat(dfDateTimeISO), QStringLiteral("yyyy-MM-dd\"T\"hh:mm:ss"));
  EXPECT_EQ(TDateUtils::GetDateFormat(dfDateISO), QStringLiteral("yyyy-MM-dd"));
  EXPECT_EQ(TDateUtils::GetDateFormat(dfTimeShort), QStringLiteral("h:mm AMPM"));
  EXPECT_EQ(TDateUtils::GetDateFormat(dfDateTimeShort), QStringLiteral("M/d/yy h:mm AMPM"));
  // No enumerator has the value 42. Such a value raises an exception; there is no fallback to a
  // default format.
  EXPECT_THROW(TDateUtils::GetDateFormat(static_cast<TDateFormat>(42)), EUnknownEnumException);
  EXPECT_THROW(TDateUtils::DateTimeToString(cMorning, static_cast<TDateFormat>(42), false), EUnknownEnumException);
}

TEST(DateUtils, IsoAndNativeNotations)
{
  TPinnedLocale lLocale(cGerman);
  struct TCase
  {
    const char* From;
    const char* To;
  };
  // ISO notation writes M for months and m for minutes, the native one m and n. The German "."
  // becomes "/", the placeholder for the date separator.
  const TCase lToNative[] = {
      {"dd.MM.yyyy HH:mm", "dd/mm/yyyy HH:nn"},
      {"h:mm tt", "h:nn am/pm"},
      {"h:mm t", "h:nn a/p"},
  };
  for (const TCase& lCase : lToNative)
    EXPECT_EQ(TDateUtils::IsoFormatToNative(QString::fromUtf8(lCase.From)), QString::fromUtf8(lCase.To));
  // The way back also has to choose the hour letter: without a designator "hh" becomes "HH" for
  // the 24-hour clock, with one it stays "h". In the last case "mm" follows an hour, so it is
  // minutes and must not become "MM".
  const TCase lToIso[] = {
      {"dd/mm/yyyy hh:nn", "dd.MM.yyyy HH:mm"},
      {"h:nn ampm", "h:mm tt"},
      {"h:nn a/p", "h:mm t"},
      {"\"at\" d", "'at' d"},
      {"hh:mm", "HH:mm"},
  };
  for (const TCase& lCase : lToIso)
    EXPECT_EQ(TDateUtils::NativeFormatToIso(QString::fromUtf8(lCase.From)), QString::fromUtf8(lCase.To));
}

TEST(DateUtils, ValueOutsideTheCalendar)
{
  TPinnedLocale lLocale(cEnglishUS);
  const TDateTime lTooLate = 1e7; // year 29 278
  // With true as the last argument a value that cannot be formatted gives an empty text; with
  // false, as below, it raises an exception.
  EXPECT_EQ(TDateUtils::DateTimeToString(lTooLate, dfDate, true), QString());
  EXPECT_EQ(TDateUtils::DateTimeToString(lTooLate, true, true), QString());
  try {
    TDateUtils::DateTimeToString(lTooLate, dfDate, false);
    FAIL() << "no exception";
  } catch (const EInvalidArgumentValue& e) {
    EXPECT_EQ(
        e.Message(),
        QStringLiteral("The parameter pDateTime was invalid: \"10000000\"     (Invalid floating point operation)"));
    // The original error is kept inside the new one. Rethrowing it is the way to check its type.
    EXPECT_THROW(std::rethrow_exception(e.InnerException()), EInvalidOp);
  }
  EXPECT_THROW(TDateUtils::DateTimeToString(lTooLate, true, false), EInvalidArgumentValue);
}

TEST(DateUtils, SqlTextsUseAPointWhateverTheLocale)
{
  TPinnedLocale lLocale(cGerman);
  const TDateTime lNoon = EncodeDateTime(2024, 5, 6, 12, 0, 0, 0);
  // Noon is half a day, hence the .5 after the day number.
  EXPECT_EQ(TDateUtils::ToSQLString(lNoon), QStringLiteral("45418.5"));
  EXPECT_EQ(TDateUtils::ToSQLString(EncodeDate(2024, 5, 6)), QStringLiteral("45418"));
  // The second argument is added in days: 45418.5 + 2 is 45420.5.
  EXPECT_EQ(TDateUtils::ToMSSQLString(lNoon, 2), QStringLiteral("45420.5"));
  EXPECT_EQ(TDateUtils::ToSQLString(0.0), QStringLiteral("0"));
  EXPECT_EQ(TDateUtils::ToSQLString(EncodeDateTime(2024, 5, 6, 6, 0, 0, 0)), QStringLiteral("45418.25"));
  // 15 significant digits: a second is kept.
  EXPECT_EQ(TDateUtils::ToSQLString(EncodeDateTime(2024, 5, 6, 0, 0, 1, 0)), QStringLiteral("45418.0000115741"));
  // A region whose separator is neither "," nor "." still gets a number SQL reads as one.
  const QLocale lArabic(QLocale::Arabic, QLocale::Egypt);
  // Makes sure that the locale data really has a third kind of separator; otherwise the check
  // below would prove nothing new.
  ASSERT_NE(lArabic.decimalPoint(), QStringLiteral("."));
  ASSERT_NE(lArabic.decimalPoint(), QStringLiteral(","));
  TPinnedLocale lOther(lArabic);
  EXPECT_EQ(TDateUtils::ToSQLString(lNoon), QStringLiteral("45418.5"));
}

TEST(DateUtils, FloatToStrGeneralForms)
{
  const struct
  {
    double Value;
    const char* Expected;
  } lCases[] = {
      {45418.5, "45418,5"}, {-0.25, "-0,25"}, {1e-5, "0,00001"}, {1e-6, "1E-6"}, {1.5e20, "1,5E20"}, {100, "100"},
  };
  for (const auto& lCase : lCases)
    EXPECT_EQ(FloatToStrGeneral(lCase.Value, QLatin1Char(',')), QString::fromUtf8(lCase.Expected)) << lCase.Value;
}

// The general text as printf's rounding to 15 significant digits gives it, built the long
// way: the reference for the text the writers produce per row.
std::string GeneralTextByPrintf(double pValue)
{
  // Negative zero compares equal to 0 as well, so it is written without a sign.
  if (pValue == 0)
    return "0";
  char lBuffer[64];
  // One digit before the point and 14 after it make 15 significant digits. The sign is left out
  // here and put in front later.
  std::snprintf(lBuffer, sizeof(lBuffer), "%.14e", std::fabs(pValue));
  std::string lText(lBuffer);
  const size_t lE = lText.find('e');
  // Joins the digits without the point: 45418.5 is printed as 4.54185000000000e+04, which gives
  // 454185000000000, trimmed below to 454185 with exponent 4.
  std::string lDigits = lText.substr(0, 1) + lText.substr(2, lE - 2);
  // Stops at one digit, so the text can never become empty.
  while (lDigits.size() > 1 && lDigits.back() == '0')
    lDigits.pop_back();
  const int lExponent = std::stoi(lText.substr(lE + 1));
  std::string lResult = pValue < 0 ? "-" : "";
  // The limits of the plain form: 1e14 is written out and 1e15 becomes 1E15; 1e-5 is 0.00001 and
  // 1e-6 becomes 1E-6.
  if (lExponent >= 15 || lExponent < -5)
    return lResult + lDigits.substr(0, 1) + (lDigits.size() > 1 ? "." + lDigits.substr(1) : "") + "E" +
           std::to_string(lExponent);
  // Exponent -5 needs four zeros after the point before the first digit, which is 5 - 1.
  if (lExponent < 0)
    return lResult + "0." + std::string(size_t(-lExponent - 1), '0') + lDigits;
  // Exponent 4 means five digits before the point, so 454185 becomes 45418.5. For 100 the digits
  // are just "1", and the branch below adds the two missing zeros.
  const size_t lIntegerDigits = size_t(lExponent) + 1;
  if (lDigits.size() <= lIntegerDigits)
    return lResult + lDigits + std::string(lIntegerDigits - lDigits.size(), '0');
  return lResult + lDigits.substr(0, lIntegerDigits) + "." + lDigits.substr(lIntegerDigits);
}

TEST(DateUtils, TheAsciiGeneralTextIsPrintfsRoundingInEveryForm)
{
  // A fixed seed, so that a failing value turns up again in the next run.
  std::mt19937_64 lRandom(7);
  std::uniform_real_distribution<double> lDates(-700000.0, 2958465.0); // the range of dates
  std::uniform_real_distribution<double> lExponents(-30.0, 30.0);
  // Chosen by hand around the limits of the forms. 0.1 + 0.2 is slightly more than 0.3 as a
  // double, and rounding to 15 digits must hide that.
  std::vector<double> lValues{
      0.0,  45418.5, 45418.0000115741,    1e-5, 1e-6, 1.5e20, 99999999999999.95, -0.25, 100, 0.1 + 0.2,
      1e15, 1e14,    123456789012345678.0};
  for (int i = 0; i < 20000; ++i) {
    lValues.push_back(lDates(lRandom));
    // Draws the exponent evenly and not the value, so tiny numbers come up as often as huge ones.
    // Odd steps are negative.
    lValues.push_back((i % 2 ? -1 : 1) * std::pow(10.0, lExponents(lRandom)));
  }
  // Exact halves at the 15th digit (half to even), the neighbours of every power of ten
  // (the exponent changes, 9.99...95 rounds up to the next power), and the ends of the
  // double range.
  for (const double lHalf :
       {123456789012345.5, 123456789012344.5, 100000000000000.5, 999999999999999.5, 12345678901234.25, 1.5, 2.5})
    lValues.push_back(lHalf);
  for (int lPower = -25; lPower <= 25; ++lPower) {
    const double lTen = std::pow(10.0, lPower);
    // nextafter gives the closest doubles below and above the power of ten, where a wrongly
    // estimated exponent would show.
    lValues.insert(lValues.end(), {lTen, std::nextafter(lTen, 0.0), std::nextafter(lTen, HUGE_VAL), lTen * (1 - 5e-16),
                                   lTen * (1 - 4e-16)});
  }
  // The smallest subnormal, the smallest normal and the largest double, and two values next to
  // each other in size around 1e-18.
  lValues.insert(lValues.end(), {5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 1e-18, 9.99e-19});
  char lText[cFloatTextSize];
  for (const double lValue : lValues) {
    const std::string lExpected = GeneralTextByPrintf(lValue);
    // The text is cut by the returned length and not read up to a terminating zero, because the
    // buffer still holds the longer texts of earlier values.
    ASSERT_EQ(std::string(lText, size_t(FloatToGeneralAscii(lValue, lText))), lExpected) << lValue;
    ASSERT_EQ(FloatToStrGeneral(lValue, QLatin1Char(',')).toStdString(),
              QString::fromStdString(lExpected).replace(QLatin1Char('.'), QLatin1Char(',')).toStdString());
  }
  // Kept out of the loop because the reference function looks for an "e" with an exponent, which
  // printf does not write for NaN or infinity.
  EXPECT_EQ(std::string(lText, size_t(FloatToGeneralAscii(std::nan(""), lText))), "NAN");
  EXPECT_EQ(std::string(lText, size_t(FloatToGeneralAscii(-HUGE_VAL, lText))), "-INF");
}

TEST(DateUtils, EndOfDayIsOneSecondBeforeMidnight)
{
  // The last value shows that the result can lie before the input: 23:59:59.999 goes back to
  // 23:59:59.000.
  for (const TDateTime lValue : {EncodeDate(2024, 5, 6), cMorning, EncodeDateTime(2024, 5, 6, 23, 59, 59, 999)}) {
    const TDateTimeParts lParts = DecodeDateTime(TDateUtils::EndOfDay(lValue));
    EXPECT_EQ(lParts.Day, 6);
    EXPECT_EQ(lParts.Hour, 23);
    EXPECT_EQ(lParts.Minute, 59);
    EXPECT_EQ(lParts.Second, 59);
    EXPECT_EQ(lParts.MilliSecond, 0);
  }
  EXPECT_DOUBLE_EQ(TDateUtils::NextFullHour(cMorning), EncodeDateTime(2024, 5, 6, 8, 0, 0, 0));
  // Taking the day number off leaves a rounding error in the fraction, so the check allows a tenth
  // of a millisecond.
  EXPECT_NEAR(TDateUtils::ExtractTime(cMorning), EncodeTime(7, 8, 9, 250), 0.1 / MSecsPerDay);
  EXPECT_EQ(TDateUtils::ExtractDate(cMorning), EncodeDate(2024, 5, 6));
}

TEST(DateUtils, CompareWithResolution)
{
  const double lSecond = 1.0 / SecsPerDay;
  const TDateTime lHalfSecondLater = cMorning + lSecond / 2;
  // Half a second lies within the resolution of one second and counts as equal; two seconds do
  // not. With resolution 0, further down, the same half second makes a difference.
  EXPECT_EQ(TDateUtils::Compare(cMorning, lHalfSecondLater, lSecond), 0);
  EXPECT_TRUE(TDateUtils::Equal(cMorning, lHalfSecondLater, lSecond));
  EXPECT_EQ(TDateUtils::Compare(cMorning, cMorning + 2 * lSecond, lSecond), -1);
  EXPECT_EQ(TDateUtils::Compare(cMorning + 2 * lSecond, cMorning, lSecond), 1);
  EXPECT_EQ(TDateUtils::Compare(cMorning, lHalfSecondLater, 0), -1);
  EXPECT_EQ(TDateUtils::Compare(cMorning, cMorning, 0), 0);
}

TEST(DateUtils, MonthEndsAndNextWeekday)
{
  struct TCase
  {
    TDateTime Value;
    TDateTime LastDay;
  };
  const TCase lCases[] = {
      {EncodeDateTime(2024, 2, 10, 10, 0, 0, 0), EncodeDateTime(2024, 2, 29, 10, 0, 0, 0)},
      {EncodeDate(2023, 2, 1), EncodeDate(2023, 2, 28)},
      {EncodeDate(2024, 12, 5), EncodeDate(2024, 12, 31)},
      {EncodeDate(2024, 4, 30), EncodeDate(2024, 4, 30)},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TDateUtils::GetLastDayOfMonth(lCase.Value), lCase.LastDay);
  EXPECT_EQ(TDateUtils::GetFirstDayOfNextMonth(EncodeDate(2024, 12, 5)), EncodeDate(2025, 1, 1));
  // 2024-06-01 is a Saturday.
  EXPECT_EQ(TDateUtils::GetFirstWeekDayOfNextMonth(cMorning, 0), DateOf(EncodeDate(2024, 6, 1)) + TimeOf(cMorning));
  // Weekdays count from Sunday as 1. June starts on a Saturday, so 7 gives the 1st itself, 2 the
  // Monday on the 3rd, and 6 the Friday on the 7th, the latest day possible. 0 asks for no weekday
  // and gives the 1st.
  EXPECT_EQ(DateOf(TDateUtils::GetFirstWeekDayOfNextMonth(cMorning, 7)), EncodeDate(2024, 6, 1));
  EXPECT_EQ(DateOf(TDateUtils::GetFirstWeekDayOfNextMonth(cMorning, 2)), EncodeDate(2024, 6, 3));
  EXPECT_EQ(DateOf(TDateUtils::GetFirstWeekDayOfNextMonth(cMorning, 6)), EncodeDate(2024, 6, 7));
}

TEST(DateUtils, DurationsInWords)
{
  // 90061 is 86400 + 3600 + 60 + 1, one of each unit. Units that come to zero are left out, as in
  // 86401, and zero or negative durations give an empty text.
  const struct
  {
    int Seconds;
    const char* Expected;
  } lCases[] = {
      {90061, "1 day, 1 hour, 1 minute, 1 second"},
      {0, ""},
      {-5, ""},
      {59, "59 seconds"},
      {3600, "1 hour"},
      {7322, "2 hours, 2 minutes, 2 seconds"},
      {172800, "2 days"},
      {86401, "1 day, 1 second"},
      {180, "3 minutes"},
  };
  for (const auto& lCase : lCases)
    EXPECT_EQ(TDateUtils::SecondsToTimeString(lCase.Seconds), QString::fromUtf8(lCase.Expected)) << lCase.Seconds;
}

TEST(DateUtils, DayNamesAndDaysOfMonth)
{
  EXPECT_EQ(TDateUtils::DayOfWeekToString(0), QString());
  EXPECT_EQ(TDateUtils::DayOfWeekToString(1), QStringLiteral("Sunday"));
  EXPECT_EQ(TDateUtils::DayOfWeekToString(7), QStringLiteral("Saturday"));
  try {
    TDateUtils::DayOfWeekToString(8);
    FAIL() << "no exception";
  } catch (const EUnknownEnumException& e) {
    EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Supplied value was not an enum!"))) << e.what();
  }
  // The days are given out of order, yet come out in week order. The 0 adds neither a name nor a
  // separator.
  EXPECT_EQ(TDateUtils::DaysOfWeekToString(TDaysOfWeek{4, 2, 1, 0}, QStringLiteral(", ")),
            QStringLiteral("Sunday, Monday, Wednesday"));
  EXPECT_EQ(TDateUtils::DayOfMonthToString(md_None), QString());
  EXPECT_EQ(TDateUtils::DayOfMonthToString(md_15), QStringLiteral("15"));
  EXPECT_EQ(TDateUtils::DayOfMonthToString(md_Last), QStringLiteral("Last"));
  // md_Last is placed after the numbered days, and md_None leaves no trace in the list.
  EXPECT_EQ(TDateUtils::DaysOfMonthToString(TDaysOfMonth{md_Last, md_1, md_15, md_None}, QStringLiteral(";")),
            QStringLiteral("1;15;Last"));
}

TEST(DateUtils, DateTimeHelper)
{
  // 0.0 is later than -1.0 but counts as not set, so the answer is false. The next line shows that
  // an equal value is not "after" either.
  EXPECT_FALSE(TDateTimeHelper::IsSetAndAfter(0.0, -1.0));
  EXPECT_FALSE(TDateTimeHelper::IsSetAndAfter(UnixDateDelta, UnixDateDelta));
  EXPECT_TRUE(TDateTimeHelper::IsSetAndAfter(cMorning, UnixDateDelta));
  EXPECT_EQ(TDateTimeHelper::Year(cMorning), 2024);
  EXPECT_EQ(TDateTimeHelper::Month(cMorning), 5);
  EXPECT_EQ(TDateTimeHelper::Day(cMorning), 6);
  EXPECT_EQ(TDateTimeHelper::ToString(cMorning, dfDateISO), QStringLiteral("2024-05-06"));
}

// --- Reading texts -------------------------------------------------------------------

TEST(DateParsing, ShortFormsOfTheLocale)
{
  struct TCase
  {
    QLocale Locale;
    const char* Text;
    bool Valid;
    TDateTime Expected;
  };
  // Two-digit years land in this century, and a time alone gives a value on day 0. "13/6/2024" is
  // refused under US order and not reread as day 13, and text left over after a valid date makes
  // the whole input invalid.
  const TCase lCases[] = {
      {cGerman, "06.05.24 07:08", true, EncodeDateTime(2024, 5, 6, 7, 8, 0, 0)},
      {cGerman, "6.5.2024", true, EncodeDate(2024, 5, 6)},
      {cGerman, "06.05.2024 07:08:09", true, EncodeDateTime(2024, 5, 6, 7, 8, 9, 0)},
      {cEnglishUS, "5/6/2024 7:08 PM", true, EncodeDateTime(2024, 5, 6, 19, 8, 0, 0)},
      {cEnglishUS, "5/6/24 12:30 AM", true, EncodeDateTime(2024, 5, 6, 0, 30, 0, 0)},
      {cEnglishUS, "19:05", true, EncodeTime(19, 5, 0, 0)},
      {cEnglishUS, "13/6/2024", false, 0},
      {cEnglishUS, "yesterday", false, 0},
      {cEnglishUS, "5/6/2024 x", false, 0},
  };
  for (const TCase& lCase : lCases) {
    TDateTime lValue = -1;
    const bool lValid = TryStrToDateTime(QString::fromUtf8(lCase.Text), lValue, TFormatSettings::Create(lCase.Locale));
    EXPECT_EQ(lValid, lCase.Valid) << lCase.Text;
    // The value is compared for valid input alone; the test makes no promise about what the
    // variable holds after a refusal.
    if (lCase.Valid) {
      EXPECT_DOUBLE_EQ(lValue, lCase.Expected) << lCase.Text;
    }
  }
}

TEST(DateParsing, ReadsWhatTheFormatterWrites)
{
  for (const QLocale& lLocale : {cGerman, cEnglishUS, cFrench, cFinnish}) {
    const TFormatSettings lSettings = TFormatSettings::Create(lLocale);
    // The seconds are zero because a short time format does not write them, and they could not
    // come back from the text.
    const TDateTime lValue = EncodeDateTime(2024, 5, 6, 19, 5, 0, 0);
    const QString lText =
        FormatDateTime(lSettings.ShortDateFormat + QLatin1Char(' ') + lSettings.ShortTimeFormat, lValue, lSettings);
    TDateTime lRead = 0;
    // Stops the test at the first text that cannot be read, since comparing the value would then
    // mean nothing.
    ASSERT_TRUE(TryStrToDateTime(lText, lRead, lSettings)) << lText.toStdString();
    EXPECT_DOUBLE_EQ(lRead, lValue) << lText.toStdString();
  }
}

} // namespace
