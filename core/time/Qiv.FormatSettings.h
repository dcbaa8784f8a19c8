// Regional format settings and the program's own date/time formatter and parser.
//
// Patterns in "formatter notation" are the classic Delphi pattern letters:
//   d dd ddd dddd ddddd dddddd   day, day with zero, short/long day name, short/long date
//   m mm mmm mmmm                month (minutes directly after an hour token), names
//   y yy (two digits), yyyy      year
//   h hh  n nn  s ss  z zzz      hour (12-hour clock when an AM/PM token is present),
//                                minutes, seconds, milliseconds
//   am/pm a/p (the letters as written)  ampm (the locale's designators)
//   c   short date, and the long time when the time is not midnight
//   t tt  short/long time;  /  date separator;  :  time separator
//   "text" or 'text'  literal;  every other character is copied.
// Letters are case-insensitive.
//
// TFormatSettings::Current() follows the process locale (QLocale(), which tests may pin
// with QLocale::setDefault) and the program's own short date format. Each thread keeps a
// snapshot of its own: renewed when the program's format changes (a generation counter,
// read without a lock) or the locale is another one; inside a TLocaleScope the locale is
// compared once per scope instead of per call. Every function here may run on any thread.
#pragma once

#include "core/time/Qiv.DateTime.h"

#include <QLocale>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>

struct TFormatSettings
{
  QChar DateSeparator = QLatin1Char('/');
  QChar TimeSeparator = QLatin1Char(':');
  QChar DecimalSeparator = QLatin1Char('.');
  // Formatter notation, "/" and ":" standing for the separators.
  QString ShortDateFormat;
  QString LongDateFormat;
  QString ShortTimeFormat;
  QString LongTimeFormat;
  QString TimeAMString;
  QString TimePMString;
  // Index 0 is January / Sunday.
  std::array<QString, 12> ShortMonthNames;
  std::array<QString, 12> LongMonthNames;
  std::array<QString, 7> ShortDayNames;
  std::array<QString, 7> LongDayNames;
  // The locale's own time patterns in ISO notation (H or h, mm, ss, tt for AM/PM, literal
  // text in single quotes): the short time and the time pattern of the locale.
  QString ShortTimePattern;
  QString LongTimePattern;

  // The settings of pLocale, from Qt's locale data. The time-zone field of Qt's time
  // patterns is left out (a TDateTime carries no zone).
  static TFormatSettings Create(const QLocale& pLocale);
  // The settings of the process locale (QLocale()), with the program's own short date
  // format over the locale's when one is set: this thread's snapshot, which only this
  // thread counts (no process-wide lock or shared count once it is made).
  static std::shared_ptr<const TFormatSettings> Current();
  // The program's own short date format (formatter notation) and date separator for the
  // rest of the run; an empty pattern or a null separator keeps the locale's. Every
  // thread's next Current() has it.
  static void SetProgramShortDateFormat(const QString& pShortDateFormat, QChar pDateSeparator);
};

// While one lives on a thread, the caches of the process locale on that thread (the format
// settings, the number formats of core/columns, the time zone of the local file times)
// compare the locale once, when the outermost scope begins, instead of building a QLocale
// (or reading TZ) for every text: for the jobs that write the rows of a report, during
// which the locale and the zone do not change. The program's own date format is followed
// inside a scope too. Scopes nest; other threads are not affected.
class TLocaleScope
{
public:
  TLocaleScope() noexcept;
  ~TLocaleScope();
  TLocaleScope(const TLocaleScope&) = delete;
  TLocaleScope& operator=(const TLocaleScope&) = delete;

  // 0 outside a scope; inside, a number of this thread's outermost scope that no earlier
  // scope of the thread had. A cache that compared the locale in this scope need not again.
  static uint64_t ThisThreadScope() noexcept;
  // For a cache that compares the locale (or the zone) once per scope, keeping in
  // pComparedIn the scope it last compared in: true when that is this thread's current
  // scope; otherwise pComparedIn becomes the current scope (0 outside one) and the answer is
  // false, so the caller compares now.
  static bool ComparedIn(uint64_t& pComparedIn) noexcept;
};

// Reads formatter notation token by token, left to right; one reader per pattern (it
// remembers the last letter token).
class TFormatTokenReader
{
public:
  struct TToken
  {
    char16_t Token;  // the letter upper-cased, "N" for minutes; any other character as it is
    QChar Starter;   // the character as written
    qsizetype Count; // a run of the same letter, else 1
  };

  // The token that starts at pIndex. An "M" directly after an hour token is read as "N".
  TToken Read(const QString& pFormat, qsizetype pIndex);
  static bool IsLetter(QChar pChar) noexcept;

private:
  char16_t fLastToken = u' ';
};

// pDateTime formatted with pFormat (formatter notation); an empty pattern means "c".
// Raises EInvalidOp when the value lies outside the calendar.
QString FormatDateTime(const QString& pFormat, TDateTime pDateTime, const TFormatSettings& pSettings);
QString FormatDateTime(const QString& pFormat, TDateTime pDateTime);

// Reads a date, a time, or a date and a time in the short forms of pSettings: numbers in
// the order of ShortDateFormat separated by DateSeparator (a missing year is the current
// one, two-digit years fall within 50 years before or after now), then hours, minutes,
// seconds and milliseconds separated by TimeSeparator and ".", then an optional AM/PM
// designator. Blanks around the parts are allowed.
bool TryStrToDateTime(const QString& pText, TDateTime& pValue, const TFormatSettings& pSettings);

// The general decimal text of pValue: up to 15 significant digits, no thousands
// separators, fixed notation unless the value needs more than 15 integer digits or is
// below 0.00001, then "1.5E20" / "1E-6".
QString FloatToStrGeneral(double pValue, QChar pDecimalSeparator);
// The same text with "." as the decimal separator, written as ASCII into pBuffer (room for
// cFloatTextSize characters, no terminating NUL); its length. For writers that run it for
// every row.
inline constexpr int cFloatTextSize = 32;
int FloatToGeneralAscii(double pValue, char* pBuffer) noexcept;
// pValue (finite, above 0) rounded to 15 significant digits, the digits of
// FloatToGeneralAscii: pDigits in [10^14, 10^15) and the decimal exponent of its first
// digit, rounded as printf's "%.14e" rounds (the exact binary value, half to even). Exact
// in 128-bit integers for values from 10^-18 to below 10^15 (dates and sizes); false for
// the others.
bool FifteenDigits(double pValue, int64_t& pDigits, int& pExponent) noexcept;
