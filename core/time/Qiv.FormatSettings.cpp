/*
 * Formats date/time values by pattern, reads them back from text, and writes floating-point
 * numbers with up to 15 significant digits. Qt's locale patterns are first translated into the
 * formatter's own notation and stored with names and separators in a settings snapshot, which both
 * the formatter and the scanner work from. The formatter walks a pattern token by token and calls
 * itself for tokens that stand for another pattern of the settings. Snapshots are kept per thread
 * over one copy shared under a mutex; an atomic generation number marks them stale when the
 * program's own date format changes. Inside a locale scope a thread compares the process locale
 * once and then reuses its snapshot without locking.
 */
#include "core/time/Qiv.FormatSettings.h"

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

bool IsAsciiLetter(QChar pChar) noexcept
{
  const char16_t lCode = pChar.unicode();
  return (lCode >= u'a' && lCode <= u'z') || (lCode >= u'A' && lCode <= u'Z');
}

// Folds ASCII letters only and returns any other character unchanged, so '/' and ':' can be tested
// in the same switch as the letters.
char16_t UpCase(QChar pChar) noexcept
{
  const char16_t lCode = pChar.unicode();
  return (lCode >= u'a' && lCode <= u'z') ? static_cast<char16_t>(lCode - 32) : lCode;
}

// Compares characters exactly, so "Mm" is two runs of one. With pIndex inside the text the result
// is at least 1, which the reading loops need in order to move on.
qsizetype RunLength(const QString& pText, qsizetype pIndex)
{
  qsizetype lEnd = pIndex;
  while (lEnd < pText.size() && pText[lEnd] == pText[pIndex])
    ++lEnd;
  return lEnd - pIndex;
}

// --- Qt locale patterns ---------------------------------------------------------------

// The first character after a field of pFieldLetters that is neither a letter nor a
// quote: the separator the pattern uses, or pDefault.
QChar SeparatorOf(const QString& pQtPattern, const QString& pFieldLetters, QChar pDefault)
{
  bool lInQuotes = false;
  // Stays set once a wanted field has been seen. Spaces are passed over, so "d. M. yyyy" yields
  // '.', while "d MMMM yyyy" has no candidate and yields pDefault.
  bool lAfterField = false;
  for (QChar lChar : pQtPattern) {
    if (lChar == QLatin1Char('\'')) {
      lInQuotes = !lInQuotes;
      continue;
    }
    if (lInQuotes)
      continue;
    if (IsAsciiLetter(lChar)) {
      lAfterField = lAfterField || pFieldLetters.contains(lChar);
      continue;
    }
    if (lAfterField && !lChar.isSpace())
      return lChar;
  }
  return pDefault;
}

// Switches to single quotes when the text holds a double one, because the formatter ends a literal
// at the next quote of the kind that opened it.
QString QuoteLiteral(const QString& pText)
{
  const QChar lQuote = pText.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
  return lQuote + pText + lQuote;
}

// Reads Qt's quoted text starting at the opening quote; '' is a quote character.
QString ReadQtQuoted(const QString& pPattern, qsizetype& pIndex)
{
  QString lText;
  ++pIndex;
  while (pIndex < pPattern.size()) {
    if (pPattern[pIndex] == QLatin1Char('\'')) {
      // The doubled quote must be tested before the closing one: 'h ''o''' reads as h 'o'. If the
      // text ends without a closing quote, everything up to the end counts as quoted.
      if (pIndex + 1 < pPattern.size() && pPattern[pIndex + 1] == QLatin1Char('\'')) {
        lText += QLatin1Char('\'');
        pIndex += 2;
        continue;
      }
      ++pIndex;
      break;
    }
    lText += pPattern[pIndex++];
  }
  return lText;
}

// One part of a Qt pattern: quoted text, the AM/PM field ("AP", "ap", "A", "a"), a run of
// one letter, or any other character.
struct TQtPatternPart
{
  enum TKind { Quoted, AmPm, Field, Other };
  TKind Kind = Other;
  QString Source; // the part as written
  QString Text;   // Quoted: the text inside the quotes
};

// The part of pPattern that starts at pIndex; pIndex moves past it.
TQtPatternPart ReadQtPatternPart(const QString& pPattern, qsizetype& pIndex)
{
  // pIndex must lie inside the pattern. Each branch moves it by at least one character, so the
  // callers' loops end and Source is never empty.
  const qsizetype lStart = pIndex;
  const QChar lChar = pPattern[pIndex];
  TQtPatternPart lPart;
  if (lChar == QLatin1Char('\'')) {
    lPart.Kind = TQtPatternPart::Quoted;
    lPart.Text = ReadQtQuoted(pPattern, pIndex);
  } else if (UpCase(lChar) == u'A') {
    lPart.Kind = TQtPatternPart::AmPm;
    // This branch comes before the general letter run because 'A' and 'P' differ and would
    // otherwise be split into two fields. "AP" takes two characters, a lone "A" one.
    pIndex += (pIndex + 1 < pPattern.size() && UpCase(pPattern[pIndex + 1]) == u'P') ? 2 : 1;
  } else if (IsAsciiLetter(lChar)) {
    lPart.Kind = TQtPatternPart::Field;
    pIndex += RunLength(pPattern, pIndex);
  } else {
    ++pIndex;
  }
  lPart.Source = pPattern.mid(lStart, pIndex - lStart);
  return lPart;
}

// Month and minute change letters: Qt's 'M' becomes 'm' and its 'm' becomes 'n', since 'm' means
// month to the formatter unless an hour came before. An empty result tells the caller that the
// letter is no known field.
QString NativeField(char16_t pLetter, qsizetype pCount)
{
  auto lRepeat = [](char pChar, qsizetype pTimes) { return QString(pTimes, QLatin1Char(pChar)); };
  switch (pLetter) {
  // The cap of 4 matters: a run of five or more 'd' would reach AppendDay as a request for the
  // whole short or long date pattern.
  case u'd': return lRepeat('d', std::min<qsizetype>(pCount, 4));
  case u'M': return lRepeat('m', std::min<qsizetype>(pCount, 4));
  case u'y': return pCount == 2 ? QStringLiteral("yy") : QStringLiteral("yyyy");
  case u'h':
  case u'H': return lRepeat('h', std::min<qsizetype>(pCount, 2));
  case u'm': return lRepeat('n', std::min<qsizetype>(pCount, 2));
  case u's': return lRepeat('s', std::min<qsizetype>(pCount, 2));
  case u'z': return pCount >= 3 ? QStringLiteral("zzz") : QStringLiteral("z");
  default: return {};
  }
}

// A Qt pattern in formatter notation. pDateSeparator and pTimeSeparator (when not null)
// become "/" and ":"; every other "/" or ":" and every stray letter is quoted.
QString QtPatternToNative(const QString& pPattern, QChar pDateSeparator, QChar pTimeSeparator)
{
  QString lResult;
  qsizetype lIndex = 0;
  while (lIndex < pPattern.size()) {
    const TQtPatternPart lPart = ReadQtPatternPart(pPattern, lIndex);
    const QChar lChar = lPart.Source[0];
    switch (lPart.Kind) {
    case TQtPatternPart::Quoted:
      if (!lPart.Text.isEmpty())
        lResult += QuoteLiteral(lPart.Text);
      break;
    case TQtPatternPart::AmPm: lResult += QStringLiteral("ampm"); break;
    case TQtPatternPart::Field:
      if (lChar != QLatin1Char('t')) { // the zone field has no counterpart
        const QString lField = NativeField(lChar.unicode(), lPart.Source.size());
        // An unknown letter has to be quoted, or the formatter could take it for one of its own
        // tokens.
        lResult += lField.isEmpty() ? QuoteLiteral(lPart.Source) : lField;
      }
      break;
    case TQtPatternPart::Other:
      if (!pDateSeparator.isNull() && lChar == pDateSeparator)
        lResult += QLatin1Char('/');
      else if (!pTimeSeparator.isNull() && lChar == pTimeSeparator)
        lResult += QLatin1Char(':');
      else if (lChar == QLatin1Char('/') || lChar == QLatin1Char(':') || lChar == QLatin1Char('"'))
        lResult += QuoteLiteral(lChar);
      else
        lResult += lChar;
      break;
    }
  }
  // A dropped zone field leaves its space behind: "HH:mm:ss t" becomes "hh:nn:ss " before the
  // trim.
  return lResult.trimmed();
}

// A Qt time pattern in ISO notation: the AM/PM field becomes "tt", the zone field goes.
QString QtPatternToIso(const QString& pPattern)
{
  // Unlike QtPatternToNative this copies the parts as written, quotes included, so "h:mm AP"
  // becomes "h:mm tt".
  QString lResult;
  qsizetype lIndex = 0;
  while (lIndex < pPattern.size()) {
    const TQtPatternPart lPart = ReadQtPatternPart(pPattern, lIndex);
    if (lPart.Kind == TQtPatternPart::AmPm)
      lResult += QStringLiteral("tt");
    else if (lPart.Kind != TQtPatternPart::Field || lPart.Source[0] != QLatin1Char('t'))
      lResult += lPart.Source;
  }
  return lResult.trimmed();
}

// --- Formatter -----------------------------------------------------------------------

class TDateTimeFormatter
{
public:
  // Keeps a reference to the settings, which must outlive the formatter, and decodes the value
  // once so that each token just reads a ready part.
  TDateTimeFormatter(const TFormatSettings& pSettings, TDateTime pValue)
      : fSettings(pSettings)
      , fParts(DecodeDateTime(pValue))
  {
  }

  QString Run(const QString& pFormat)
  {
    fResult.reserve(32); // most texts fit: the one allocation of the cell's text
    // An empty pattern means "C": the short date, followed by the time unless it is midnight.
    AppendFormat(pFormat.isEmpty() ? QStringLiteral("C") : pFormat);
    return fResult;
  }

private:
  const TFormatSettings& fSettings;
  TDateTimeParts fParts;
  QString fResult;
  // Once set it holds for the rest of the text, nested patterns included, so at 13:00 "ampm hh"
  // writes the hour as 01.
  bool fUse12HourClock = false;
  // Depth of patterns opened from within patterns; AppendNested raises and lowers it.
  int fLevel = 0;

  // pValue in decimal, with leading zeros to pDigits digits (as "%1".arg(pValue, pDigits,
  // 10, '0') writes it: a minus sign comes before the zeros).
  void AppendNumber(int pValue, qsizetype pDigits)
  {
    char16_t lText[16];
    int lAt = 16;
    // Negating as unsigned keeps the smallest int from overflowing. The digits are then written
    // from the end of the buffer backwards.
    unsigned lRest = pValue < 0 ? 0u - static_cast<unsigned>(pValue) : static_cast<unsigned>(pValue);
    do {
      lText[--lAt] = static_cast<char16_t>(u'0' + lRest % 10);
      lRest /= 10;
    } while (lRest != 0);
    // The minus sign counts towards the width: -5 with four digits gives "-005". A longer number
    // is written in full, as pDigits is a minimum.
    const qsizetype lWidth = (16 - lAt) + (pValue < 0 ? 1 : 0);
    if (pValue < 0)
      fResult += QLatin1Char('-');
    for (qsizetype i = lWidth; i < pDigits; ++i)
      fResult += QLatin1Char('0');
    fResult.append(reinterpret_cast<const QChar*>(lText + lAt), 16 - lAt);
  }

  void AppendNested(const QString& pFormat)
  {
    // Stops endless recursion when a settings pattern refers to itself, such as a ShortDateFormat
    // that contains "ddddd". Two nested levels are written; a deeper one adds nothing.
    if (fLevel >= 2)
      return;
    ++fLevel;
    AppendFormat(pFormat);
    --fLevel;
  }

  // Whether an AM/PM token follows (up to the next hour token), outside quotes.
  bool AmPmFollows(const QString& pFormat, qsizetype pIndex) const
  {
    QChar lQuote;
    for (qsizetype i = pIndex; i < pFormat.size(); ++i) {
      const QChar lChar = pFormat[i];
      if (!lQuote.isNull()) {
        if (lChar == lQuote)
          lQuote = QChar();
        continue;
      }
      if (lChar == QLatin1Char('\'') || lChar == QLatin1Char('"')) {
        lQuote = lChar;
      } else if (UpCase(lChar) == u'A') {
        const QString lRest = pFormat.mid(i);
        return lRest.startsWith(QStringLiteral("am/pm"), Qt::CaseInsensitive) ||
               lRest.startsWith(QStringLiteral("a/p"), Qt::CaseInsensitive) ||
               lRest.startsWith(QStringLiteral("ampm"), Qt::CaseInsensitive);
      } else if (UpCase(lChar) == u'H') {
        // The next hour token ends the search, so a designator behind it does not count for the
        // hour being written.
        return false;
      }
    }
    return false;
  }

  void AppendHour(const QString& pFormat, qsizetype pIndex, qsizetype pCount)
  {
    // The hour is written before its designator is reached, hence the look ahead. pIndex points
    // just past the hour's own letters, otherwise the search would stop at them at once.
    fUse12HourClock = fUse12HourClock || AmPmFollows(pFormat, pIndex);
    int lHour = fParts.Hour;
    // On the 12-hour clock 0 becomes 12, 12 stays and 13 becomes 1.
    if (fUse12HourClock)
      lHour = lHour == 0 ? 12 : (lHour > 12 ? lHour - 12 : lHour);
    AppendNumber(lHour, std::min<qsizetype>(pCount, 2));
  }

  // At an "a"/"A": the AM/PM tokens or "aaa"/"aaaa" day names. Returns the characters used.
  qsizetype AppendAmPm(const QString& pFormat, qsizetype pIndex)
  {
    const QString lRest = pFormat.mid(pIndex);
    const bool lPm = fParts.Hour >= 12;
    if (lRest.startsWith(QStringLiteral("am/pm"), Qt::CaseInsensitive)) {
      // Copies the half of the pattern's own token that applies, so its case is kept: "AM/PM"
      // gives "PM" and "am/pm" gives "pm". The "ampm" form further down takes the texts of the
      // settings instead.
      fResult += lRest.mid(lPm ? 3 : 0, 2);
      fUse12HourClock = true;
      return 5;
    }
    if (lRest.startsWith(QStringLiteral("a/p"), Qt::CaseInsensitive)) {
      fResult += lRest.mid(lPm ? 2 : 0, 1);
      fUse12HourClock = true;
      return 3;
    }
    if (lRest.startsWith(QStringLiteral("ampm"), Qt::CaseInsensitive)) {
      fResult += lPm ? fSettings.TimePMString : fSettings.TimeAMString;
      fUse12HourClock = true;
      return 4;
    }
    // Must be tested before "aaa", which is a prefix of it and would leave one letter over.
    if (lRest.startsWith(QStringLiteral("aaaa"), Qt::CaseInsensitive)) {
      fResult += fSettings.LongDayNames[fParts.DayOfWeek - 1];
      return 4;
    }
    if (lRest.startsWith(QStringLiteral("aaa"), Qt::CaseInsensitive)) {
      fResult += fSettings.ShortDayNames[fParts.DayOfWeek - 1];
      return 3;
    }
    // An "a" that starts none of these tokens is copied as it stands, and one character is used.
    fResult += pFormat[pIndex];
    return 1;
  }

  void AppendDay(qsizetype pCount)
  {
    switch (pCount) {
    case 1:
    case 2: AppendNumber(fParts.Day, pCount); break;
    case 3: fResult += fSettings.ShortDayNames[fParts.DayOfWeek - 1]; break;
    case 4: fResult += fSettings.LongDayNames[fParts.DayOfWeek - 1]; break;
    // Five letters insert the short date pattern and six or more the long one, both through the
    // depth check of AppendNested.
    case 5: AppendNested(fSettings.ShortDateFormat); break;
    default: AppendNested(fSettings.LongDateFormat); break;
    }
  }

  void AppendMonth(qsizetype pCount)
  {
    if (pCount <= 2)
      AppendNumber(fParts.Month, pCount);
    else if (pCount == 3)
      fResult += fSettings.ShortMonthNames[fParts.Month - 1];
    else
      fResult += fSettings.LongMonthNames[fParts.Month - 1];
  }

  void AppendShortDateAndTime()
  {
    AppendNested(fSettings.ShortDateFormat);
    // At exactly midnight the date stands alone; a single millisecond past it is enough to bring
    // in the long time.
    if (fParts.Hour != 0 || fParts.Minute != 0 || fParts.Second != 0 || fParts.MilliSecond != 0) {
      fResult += QLatin1Char(' ');
      AppendNested(fSettings.LongTimeFormat);
    }
  }

  qsizetype AppendQuoted(const QString& pFormat, qsizetype pIndex)
  {
    const QChar lQuote = pFormat[pIndex];
    qsizetype lEnd = pFormat.indexOf(lQuote, pIndex + 1);
    // A literal without its closing quote runs to the end of the pattern. The minimum in the
    // return value then keeps the index from passing the end.
    if (lEnd < 0)
      lEnd = pFormat.size();
    fResult += pFormat.mid(pIndex + 1, lEnd - pIndex - 1);
    return std::min(lEnd + 1, pFormat.size()) - pIndex;
  }

  void AppendFormat(const QString& pFormat)
  {
    // Each pattern gets a reader of its own, so an hour in the outer pattern cannot turn the month
    // of a nested date into minutes, or the other way round.
    TFormatTokenReader lReader;
    qsizetype lIndex = 0;
    while (lIndex < pFormat.size()) {
      const TFormatTokenReader::TToken lToken = lReader.Read(pFormat, lIndex);
      // The reader counts equal letters, but "am/pm" mixes several, so its count is ignored here
      // and AppendAmPm tells how far to move.
      if (lToken.Token == u'A') {
        lIndex += AppendAmPm(pFormat, lIndex);
        continue;
      }
      if (lToken.Starter == QLatin1Char('"') || lToken.Starter == QLatin1Char('\'')) {
        lIndex += AppendQuoted(pFormat, lIndex);
        continue;
      }
      lIndex += AppendToken(lToken.Token, lToken.Starter, lToken.Count, pFormat, lIndex + lToken.Count);
    }
  }

  // Appends one token of lCount equal characters; returns the characters used.
  qsizetype AppendToken(char16_t pToken, QChar pStarter, qsizetype pCount, const QString& pFormat, qsizetype pNext)
  {
    switch (pToken) {
    case u'Y':
      // One or two letters give the year in two digits, three or more in at least four: 2024
      // becomes "24" or "2024".
      if (pCount <= 2)
        AppendNumber(fParts.Year % 100, 2);
      else
        AppendNumber(fParts.Year, 4);
      return pCount;
    case u'M': AppendMonth(pCount); return pCount;
    case u'D': AppendDay(pCount); return pCount;
    case u'H': AppendHour(pFormat, pNext, pCount); return pCount;
    case u'N': AppendNumber(fParts.Minute, std::min<qsizetype>(pCount, 2)); return pCount;
    case u'S': AppendNumber(fParts.Second, std::min<qsizetype>(pCount, 2)); return pCount;
    case u'Z': AppendNumber(fParts.MilliSecond, std::min<qsizetype>(pCount, 3)); return pCount;
    case u'T': AppendNested(pCount == 1 ? fSettings.ShortTimeFormat : fSettings.LongTimeFormat); return pCount;
    case u'C': AppendShortDateAndTime(); return pCount;
    // The pattern's '/' stands for the separator of the settings, and a null separator writes
    // nothing. A slash that must appear as such has to be quoted.
    case u'/':
      if (!fSettings.DateSeparator.isNull())
        fResult += fSettings.DateSeparator;
      return 1;
    case u':':
      if (!fSettings.TimeSeparator.isNull())
        fResult += fSettings.TimeSeparator;
      return 1;
    // Letters without a meaning are written back in their original case, which is why pStarter is
    // used and not the upper-case pToken.
    default: fResult += QString(pCount, pStarter); return pCount;
    }
  }
};

// --- Parser --------------------------------------------------------------------------

class TDateTimeScanner
{
public:
  // Keeps references to the text and the settings, so both must outlive the scanner.
  TDateTimeScanner(const QString& pText, const TFormatSettings& pSettings)
      : fText(pText)
      , fSettings(pSettings)
  {
  }

  // Reads two or three numbers with separators between them. On failure the position may already
  // have moved, so a caller that wants to try something else must call Rewind.
  bool ScanDate(TDateTime& pDate)
  {
    int lValues[3] = {};
    int lDigits[3] = {};
    int lCount = 0;
    SkipBlanks();
    while (lCount < 3) {
      if (lCount > 0 && !ScanChar(fSettings.DateSeparator))
        break;
      if (!ScanNumber(lValues[lCount], lDigits[lCount]))
        return false;
      ++lCount;
    }
    if (lCount < 2)
      return false;
    ScanChar(fSettings.DateSeparator); // a trailing separator ("24. 5. 6.")
    return EncodeScanned(lValues, lDigits, lCount, pDate);
  }

  bool ScanTime(TDateTime& pTime)
  {
    int lParts[4] = {};
    int lDigits = 0;
    SkipBlanks();
    if (!ScanNumber(lParts[0], lDigits))
      return false;
    int lCount = 1;
    while (lCount < 3 && ScanChar(fSettings.TimeSeparator)) {
      if (!ScanNumber(lParts[lCount++], lDigits))
        return false;
    }
    // Milliseconds are looked for only after seconds have been read. The point is accepted as well
    // as the decimal separator of the settings.
    if (lCount == 3 && (ScanChar(QLatin1Char('.')) || ScanChar(fSettings.DecimalSeparator))) {
      if (!ScanNumber(lParts[3], lDigits))
        return false;
    }
    // A lone number is a time only with a designator: "7" is refused, "7 pm" is 19:00.
    if (lCount == 1 && !PeekAmPm())
      return false;
    int lHour = lParts[0];
    if (!ApplyAmPm(lHour))
      return false;
    return TryEncodeTime(lHour, lParts[1], lParts[2], lParts[3], pTime);
  }

  bool AtEnd()
  {
    SkipBlanks();
    return fPos >= fText.size();
  }

  qsizetype Position() const { return fPos; }
  void Rewind(qsizetype pPosition) { fPos = pPosition; }

private:
  const QString& fText;
  const TFormatSettings& fSettings;
  qsizetype fPos = 0;

  void SkipBlanks()
  {
    while (fPos < fText.size() && fText[fPos].isSpace())
      ++fPos;
  }

  // Skips leading blanks and leaves them skipped even when the character does not match. If the
  // separator is itself a space, the skipped blanks are the match, provided that more text
  // follows. A null character matches nothing.
  bool ScanChar(QChar pChar)
  {
    const qsizetype lStart = fPos;
    SkipBlanks();
    if (pChar.isSpace())
      return fPos > lStart && fPos < fText.size();
    if (fPos < fText.size() && !pChar.isNull() && fText[fPos] == pChar) {
      ++fPos;
      return true;
    }
    return false;
  }

  bool ScanNumber(int& pValue, int& pDigits)
  {
    SkipBlanks();
    pValue = 0;
    pDigits = 0;
    // Nine digits are the most that surely fit an int; further digits stay unread. The digit count
    // is handed back because ExpandYear treats "24" and "0024" differently.
    while (fPos < fText.size() && fText[fPos] >= QLatin1Char('0') && fText[fPos] <= QLatin1Char('9') && pDigits < 9) {
      pValue = pValue * 10 + (fText[fPos].unicode() - u'0');
      ++pDigits;
      ++fPos;
    }
    return pDigits > 0;
  }

  // Skips blanks but leaves the designator in place, for ApplyAmPm to consume.
  bool PeekAmPm()
  {
    SkipBlanks();
    const QString lRest = fText.mid(fPos);
    for (const QString& lDesignator :
         {fSettings.TimeAMString, fSettings.TimePMString, QStringLiteral("AM"), QStringLiteral("PM")}) {
      if (!lDesignator.isEmpty() && lRest.startsWith(lDesignator, Qt::CaseInsensitive))
        return true;
    }
    return false;
  }

  bool ApplyAmPm(int& pHour)
  {
    SkipBlanks();
    const QString lRest = fText.mid(fPos);
    auto lTry = [&](const QString& pDesignator, bool pPm) {
      if (pDesignator.isEmpty() || !lRest.startsWith(pDesignator, Qt::CaseInsensitive))
        return false;
      fPos += pDesignator.size();
      // Setting 12 to 0 before adding 12 makes both ends right: 12 AM becomes 0 and 12 PM becomes
      // 12.
      if (pHour == 12)
        pHour = 0;
      if (pPm)
        pHour += 12;
      return true;
    };
    // The texts of the settings go first, then the English ones, and the first match ends the
    // search so that just one is applied. An hour beyond 23 is refused: 14 PM would be 26. Without
    // a designator the hour stays as it was read.
    if (lTry(fSettings.TimeAMString, false) || lTry(fSettings.TimePMString, true) ||
        lTry(QStringLiteral("AM"), false) || lTry(QStringLiteral("PM"), true))
      return pHour <= 23;
    return true;
  }

  // The order of day, month and year as ShortDateFormat gives it: 'D', 'M' or 'Y' first.
  char16_t DateOrder() const
  {
    for (QChar lChar : fSettings.ShortDateFormat) {
      const char16_t lToken = UpCase(lChar);
      if (lToken == u'D' || lToken == u'M' || lToken == u'Y')
        return lToken;
    }
    // A format with none of the three letters counts as month first.
    return u'M';
  }

  static int ExpandYear(int pYear, int pDigits)
  {
    // Years above 99 or typed with more than two digits are taken literally, so "0024" means the
    // year 24.
    if (pYear > 99 || pDigits > 2)
      return pYear;
    // Places a short year in the hundred years that begin 50 years before the current one. If the
    // current year is 2024 the window is 1974 to 2073: "74" gives 1974, while "73" first gives
    // 1973, lies before the window and becomes 2073.
    const int lWindowStart = DecodeDateTime(Now()).Year - 50;
    int lYear = pYear + lWindowStart / 100 * 100;
    if (lYear < lWindowStart)
      lYear += 100;
    return lYear;
  }

  bool EncodeScanned(const int* pValues, const int* pDigits, int pCount, TDateTime& pDate) const
  {
    int lYear = 0;
    int lMonth = 0;
    int lDay = 0;
    const char16_t lOrder = DateOrder();
    // With two numbers the current year is filled in. They are read as day and month if the format
    // starts with the day, otherwise as month and day, which also covers formats that start with
    // the year.
    if (pCount == 2) {
      lYear = DecodeDateTime(Now()).Year;
      const bool lDayFirst = lOrder == u'D';
      lDay = lDayFirst ? pValues[0] : pValues[1];
      lMonth = lDayFirst ? pValues[1] : pValues[0];
    } else if (lOrder == u'Y') {
      lYear = ExpandYear(pValues[0], pDigits[0]);
      lMonth = pValues[1];
      lDay = pValues[2];
    } else {
      lYear = ExpandYear(pValues[2], pDigits[2]);
      lDay = lOrder == u'D' ? pValues[0] : pValues[1];
      lMonth = lOrder == u'D' ? pValues[1] : pValues[0];
    }
    return TryEncodeDate(lYear, lMonth, lDay, pDate);
  }
};

} // namespace

// Must be called from left to right with one reader per pattern, because the meaning of 'm'
// depends on the letter token before it. pIndex must lie inside the pattern.
TFormatTokenReader::TToken TFormatTokenReader::Read(const QString& pFormat, qsizetype pIndex)
{
  const QChar lStarter = pFormat[pIndex];
  char16_t lToken = UpCase(lStarter);
  // Returns without touching fLastToken, so the ':' in "hh:mm" does not hide the hour from the
  // "mm" behind it.
  if (!IsLetter(lStarter))
    return {lToken, lStarter, 1};
  // In "yyyy-mm-dd hh:mm" the first "mm" follows a year and stays the month, the second follows an
  // hour and becomes minutes.
  if (lToken == u'M' && fLastToken == u'H')
    lToken = u'N';
  fLastToken = lToken;
  return {lToken, lStarter, RunLength(pFormat, pIndex)};
}

bool TFormatTokenReader::IsLetter(QChar pChar) noexcept
{
  return IsAsciiLetter(pChar);
}

TFormatSettings TFormatSettings::Create(const QLocale& pLocale)
{
  TFormatSettings lSettings;
  const QString lShortDate = pLocale.dateFormat(QLocale::ShortFormat);
  const QString lShortTime = pLocale.timeFormat(QLocale::ShortFormat);
  const QString lLongTime = pLocale.timeFormat(QLocale::LongFormat);
  // The separators are worked out first because the translations below need them to decide which
  // characters become the "/" and ":" tokens.
  lSettings.DateSeparator = SeparatorOf(lShortDate, QStringLiteral("dMy"), QLatin1Char('/'));
  lSettings.TimeSeparator = SeparatorOf(lShortTime, QStringLiteral("hH"), QLatin1Char(':'));
  lSettings.DecimalSeparator = pLocale.decimalPoint().isEmpty() ? QLatin1Char('.') : pLocale.decimalPoint()[0];
  lSettings.ShortDateFormat = QtPatternToNative(lShortDate, lSettings.DateSeparator, QChar());
  // Two null separators keep the long date's punctuation fixed: a '/' or ':' in it is quoted, so a
  // changed DateSeparator does not affect it.
  lSettings.LongDateFormat = QtPatternToNative(pLocale.dateFormat(QLocale::LongFormat), QChar(), QChar());
  lSettings.ShortTimeFormat = QtPatternToNative(lShortTime, QChar(), lSettings.TimeSeparator);
  lSettings.LongTimeFormat = QtPatternToNative(lLongTime, QChar(), lSettings.TimeSeparator);
  lSettings.ShortTimePattern = QtPatternToIso(lShortTime);
  lSettings.LongTimePattern = QtPatternToIso(lLongTime);
  lSettings.TimeAMString = pLocale.amText();
  lSettings.TimePMString = pLocale.pmText();
  for (int i = 0; i < 12; ++i) {
    lSettings.ShortMonthNames[i] = pLocale.monthName(i + 1, QLocale::ShortFormat);
    lSettings.LongMonthNames[i] = pLocale.monthName(i + 1, QLocale::LongFormat);
  }
  for (int i = 0; i < 7; ++i) {
    // Index 0 holds Sunday, matching the formatter, which looks names up with DayOfWeek - 1.
    const int lQtDay = i == 0 ? 7 : i; // Qt counts Monday = 1 .. Sunday = 7
    lSettings.ShortDayNames[i] = pLocale.dayName(lQtDay, QLocale::ShortFormat);
    lSettings.LongDayNames[i] = pLocale.dayName(lQtDay, QLocale::LongFormat);
  }
  return lSettings;
}

namespace {

// The settings of the process locale and the program's own date format over them, as last
// built for any thread (each thread copies them into a snapshot of its own).
struct TCurrentSettings
{
  // Guards all the fields below. The settings object is const and gets replaced, not edited, so a
  // pointer handed out earlier stays usable after the lock is released.
  QMutex Lock;
  QLocale Locale;
  std::shared_ptr<const TFormatSettings> Settings;
  uint64_t SettingsGeneration = 0;
  QString ProgramShortDateFormat;
  QChar ProgramDateSeparator;
};

TCurrentSettings& CurrentSettings()
{
  // Built on the first call, which C++ makes safe between threads, so there is no dependence on
  // the order in which globals are initialised.
  static TCurrentSettings sCurrent;
  return sCurrent;
}

// Moves on with every change of the program's own format.
std::atomic<uint64_t> gFormatSettingsGeneration{1};

// One thread's snapshot: the generation and locale it was made for, and the scope in which
// the locale was last compared.
struct TThreadFormatSettings
{
  // Starts at 0 while the shared counter starts at 1, so a fresh record does not pass for current.
  uint64_t Generation = 0;
  // 0 means the last comparison was made outside any scope and must be repeated.
  uint64_t Scope = 0;
  QLocale Locale;
  std::shared_ptr<const TFormatSettings> Settings;
};

thread_local TThreadFormatSettings tFormatSettings;
thread_local int tLocaleScopeDepth = 0;
// Grows with each outermost scope of the thread, so a serial remembered from an earlier scope does
// not match a later one.
thread_local uint64_t tLocaleScopeSerial = 0;

// The process-wide settings of pLocale for pGeneration, built when they are not.
std::shared_ptr<const TFormatSettings> SharedSettings(const QLocale& pLocale, uint64_t pGeneration)
{
  TCurrentSettings& lCurrent = CurrentSettings();
  QMutexLocker lGuard(&lCurrent.Lock);
  // Checked and built under the lock, so threads that arrive together after a change wait for one
  // build and share it.
  if (!lCurrent.Settings || lCurrent.SettingsGeneration != pGeneration || !(lCurrent.Locale == pLocale)) {
    TFormatSettings lSettings = TFormatSettings::Create(pLocale);
    // The program's format and separator replace those of the locale independently; an empty or
    // null one leaves the locale's value in place.
    if (!lCurrent.ProgramShortDateFormat.isEmpty())
      lSettings.ShortDateFormat = lCurrent.ProgramShortDateFormat;
    if (!lCurrent.ProgramDateSeparator.isNull())
      lSettings.DateSeparator = lCurrent.ProgramDateSeparator;
    lCurrent.Settings = std::make_shared<const TFormatSettings>(std::move(lSettings));
    // Stores the number the caller read before locking. If the format has changed since, this
    // entry looks outdated to the next caller with the newer number and is built again.
    lCurrent.SettingsGeneration = pGeneration;
    lCurrent.Locale = pLocale;
  }
  return lCurrent.Settings;
}

} // namespace

std::shared_ptr<const TFormatSettings> TFormatSettings::Current()
{
  TThreadFormatSettings& lOwn = tFormatSettings;
  const uint64_t lGeneration = gFormatSettingsGeneration.load(std::memory_order_acquire);
  const uint64_t lScope = TLocaleScope::ThisThreadScope();
  // The fast path: it neither constructs a QLocale nor takes the lock. A change of locale within a
  // scope therefore shows only after the scope ends, whereas a change of the program's format
  // shows at once through the generation.
  if (lOwn.Settings && lOwn.Generation == lGeneration && lScope != 0 && lOwn.Scope == lScope)
    return lOwn.Settings;
  const QLocale lLocale;
  if (!lOwn.Settings || lOwn.Generation != lGeneration || !(lOwn.Locale == lLocale)) {
    // A copy with a count of its own, so that the cells of this thread touch no count that
    // other threads touch.
    lOwn.Settings = std::make_shared<const TFormatSettings>(*SharedSettings(lLocale, lGeneration));
    lOwn.Generation = lGeneration;
    lOwn.Locale = lLocale;
  }
  // Recorded even when the snapshot was kept, so that the next call in this scope takes the fast
  // path. Outside a scope this stores 0 and the next call compares again.
  lOwn.Scope = lScope;
  return lOwn.Settings;
}

void TFormatSettings::SetProgramShortDateFormat(const QString& pShortDateFormat, QChar pDateSeparator)
{
  TCurrentSettings& lCurrent = CurrentSettings();
  QMutexLocker lGuard(&lCurrent.Lock);
  lCurrent.ProgramShortDateFormat = pShortDateFormat;
  lCurrent.ProgramDateSeparator = pDateSeparator;
  // Built again on the next call of every thread; holders of an old snapshot keep theirs.
  lCurrent.Settings.reset();
  // Raised after the new values are stored and while the lock is held, so a thread that sees the
  // new number waits for the lock and then finds the new format.
  gFormatSettingsGeneration.fetch_add(1, std::memory_order_acq_rel);
}

TLocaleScope::TLocaleScope() noexcept
{
  // A nested scope joins the outermost one and keeps its serial, so comparisons already made stay
  // valid.
  if (tLocaleScopeDepth++ == 0)
    ++tLocaleScopeSerial;
}

TLocaleScope::~TLocaleScope()
{
  // Depth and serial are thread-local, so a scope must end on the thread that began it.
  --tLocaleScopeDepth;
}

uint64_t TLocaleScope::ThisThreadScope() noexcept
{
  return tLocaleScopeDepth > 0 ? tLocaleScopeSerial : 0;
}

// pComparedIn is the caller's own memory of the last scope. False means the caller has to compare
// the locale now, and the scope is noted for next time; outside any scope the answer is false each
// time.
bool TLocaleScope::ComparedIn(uint64_t& pComparedIn) noexcept
{
  const uint64_t lScope = ThisThreadScope();
  if (lScope != 0 && pComparedIn == lScope)
    return true;
  pComparedIn = lScope;
  return false;
}

QString FormatDateTime(const QString& pFormat, TDateTime pDateTime, const TFormatSettings& pSettings)
{
  return TDateTimeFormatter(pSettings, pDateTime).Run(pFormat);
}

QString FormatDateTime(const QString& pFormat, TDateTime pDateTime)
{
  // The temporary pointer lives until the end of the full expression and so keeps the snapshot
  // alive while the text is built.
  return FormatDateTime(pFormat, pDateTime, *TFormatSettings::Current());
}

bool TryStrToDateTime(const QString& pText, TDateTime& pValue, const TFormatSettings& pSettings)
{
  TDateTimeScanner lScanner(pText, pSettings);
  TDateTime lDate = 0;
  TDateTime lTime = 0;
  // A date may stand alone or be followed by a time.
  if (lScanner.ScanDate(lDate)) {
    if (!lScanner.AtEnd() && !lScanner.ScanTime(lTime))
      return false;
  } else {
    // ScanDate may have used part of the text: with '/' as date separator, "12:30" loses its 12
    // before the date fails. The time is therefore read from the start, with 0 as the date.
    lScanner.Rewind(0);
    if (!lScanner.ScanTime(lTime))
      return false;
  }
  // Leftover text makes the whole input unreadable, and pValue is then left as it was.
  if (!lScanner.AtEnd())
    return false;
  pValue = ComposeDateTime(lDate, lTime);
  return true;
}

namespace {

// 5^0 … 5^32.
constexpr auto cPowersOfFive = [] {
  // The largest power stays below 2^75, so its product with a 53-bit mantissa fits into 128 bits
  // without loss.
  std::array<unsigned __int128, 33> lPowers{};
  lPowers[0] = 1;
  for (size_t i = 1; i < lPowers.size(); ++i)
    lPowers[i] = lPowers[i - 1] * 5;
  return lPowers;
}();

} // namespace

// On success pValue is about pDigits * 10^(pExponent - 14), with exactly 15 digits: 0.5 gives
// 500000000000000 and -1. False means that the value is outside what this integer method handles
// and the caller must use another way; the outputs then hold nothing useful.
bool FifteenDigits(double pValue, int64_t& pDigits, int& pExponent) noexcept
{
  constexpr int64_t cLow = 100000000000000;   // 10^14
  constexpr int64_t cHigh = 1000000000000000; // 10^15
  // Written as a negation so that NaN fails too. Zero, negative and subnormal values are also
  // turned away, which is what allows the implicit top bit to be added to the mantissa below.
  if (!(pValue >= 1e-18 && pValue < 1e15))
    return false;
  // A normal double: pValue = lMantissa * 2^lTwos, lMantissa of 53 bits.
  const auto lBits = std::bit_cast<uint64_t>(pValue);
  const uint64_t lMantissa = (lBits & ((uint64_t(1) << 52) - 1)) | (uint64_t(1) << 52);
  // 1075 is the exponent bias 1023 plus the 52 fraction bits, since the mantissa is used here as a
  // whole number.
  const int lTwos = int((lBits >> 52) & 0x7FF) - 1075;
  // 2^(lTwos + 52) <= pValue: the decimal exponent is floor((lTwos + 52) * log10(2)) or one
  // more (78913 / 2^18 lies just below log10(2)).
  int lExponent = ((lTwos + 52) * 78913) >> 18;
  for (int lTry = 0; lTry < 3; ++lTry) {
    // pValue * 10^(14 - lExponent) = lMantissa * 5^k * 2^(lTwos + k)
    const int k = 14 - lExponent;
    if (k < 0 || k > 32)
      return false;
    const unsigned __int128 lScaled = lMantissa * cPowersOfFive[k];
    const int lShift = lTwos + k;
    unsigned __int128 lWhole = 0;
    bool lRoundUp = false;
    if (lShift >= 0) {
      if (lShift > 20)
        return false;
      lWhole = lScaled << lShift;
    } else {
      // A negative shift divides by a power of two. The bits cut off are kept in full as the
      // remainder, so the rounding decision is exact.
      const int lRight = -lShift;
      if (lRight >= 127)
        return false;
      lWhole = lScaled >> lRight;
      const unsigned __int128 lRest = lScaled - (lWhole << lRight);
      const unsigned __int128 lHalf = static_cast<unsigned __int128>(1) << (lRight - 1);
      // Above half rounds up, and exactly half goes to the even neighbour.
      lRoundUp = lRest > lHalf || (lRest == lHalf && (lWhole & 1) != 0);
    }
    if (lWhole < static_cast<unsigned __int128>(cLow)) {
      --lExponent;
      continue;
    }
    // The estimate was one too low. For 10.0 it is 0, which gives 10^15, one digit too many; the
    // next try with exponent 1 gives 10^14.
    if (lWhole >= static_cast<unsigned __int128>(cHigh)) {
      ++lExponent;
      continue;
    }
    // Rounding waits until the truncated number is known to have 15 digits, so just the carry to
    // 10^15 is left to handle.
    pDigits = static_cast<int64_t>(lWhole) + (lRoundUp ? 1 : 0);
    pExponent = lExponent;
    if (pDigits == cHigh) { // 9.99…95 rounds up to the next power of ten
      pDigits = cLow;
      ++pExponent;
    }
    return true;
  }
  return false;
}

// Returns the length written and adds no terminating zero. pBuffer needs room for cFloatTextSize
// characters.
int FloatToGeneralAscii(double pValue, char* pBuffer) noexcept
{
  auto lPut = [pBuffer](int pAt, std::string_view pText) {
    std::memcpy(pBuffer + pAt, pText.data(), pText.size());
    return pAt + int(pText.size());
  };
  if (std::isnan(pValue))
    return lPut(0, "NAN");
  if (std::isinf(pValue))
    return lPut(0, pValue > 0 ? "INF" : "-INF");
  // Negative zero compares equal to 0 as well, so it is written without a sign.
  if (pValue == 0)
    return lPut(0, "0");
  // 15 significant digits, rounded as printf's "%.14e" rounds: in integers where they are
  // exact, else through the library's "d.dddddddddddddde±x".
  char lDigits[16];
  int lDigitCount = 0;
  int lExponent = 0;
  // Works on the absolute value; the sign is put in front once the digits are known.
  if (int64_t lFifteen = 0; FifteenDigits(std::fabs(pValue), lFifteen, lExponent)) {
    lDigitCount = 15;
    for (int i = 14; i >= 0; --i, lFifteen /= 10)
      lDigits[i] = char('0' + lFifteen % 10);
  } else {
    char lScientific[cFloatTextSize];
    const std::to_chars_result lEnd = std::to_chars(lScientific, lScientific + sizeof(lScientific), std::fabs(pValue),
                                                    std::chars_format::scientific, 14);
    const char* lE = std::find(lScientific, lEnd.ptr, 'e');
    for (const char* p = lScientific; p < lE; ++p)
      if (*p != '.')
        lDigits[lDigitCount++] = *p;
    const char* p = lE + 1;
    // std::from_chars does not accept a leading plus sign, which the library writes for positive
    // exponents.
    if (*p == '+')
      ++p;
    std::from_chars(p, lEnd.ptr, lExponent);
  }
  // Drops trailing zeros but keeps at least one digit: the 15 digits of 0.5 shrink to "5".
  while (lDigitCount > 1 && lDigits[lDigitCount - 1] == '0')
    --lDigitCount;
  const std::string_view lAll(lDigits, size_t(lDigitCount));
  int lAt = pValue < 0 ? lPut(0, "-") : 0;
  // Fixed notation covers exponents from -5 to 14: 0.00001 is written out, while 0.000001 becomes
  // "1E-6" and 10^15 becomes "1E15".
  if (lExponent >= 15 || lExponent < -5) {
    lAt = lPut(lAt, lAll.substr(0, 1));
    if (lDigitCount > 1) {
      lAt = lPut(lAt, ".");
      lAt = lPut(lAt, lAll.substr(1));
    }
    lAt = lPut(lAt, "E");
    return int(std::to_chars(pBuffer + lAt, pBuffer + cFloatTextSize, lExponent).ptr - pBuffer);
  }
  if (lExponent < 0) {
    lAt = lPut(lAt, "0.");
    // Exponent -3 needs two zeros after the point, so 0.005 is "0." followed by "00" and "5".
    for (int i = 0; i < -lExponent - 1; ++i)
      lAt = lPut(lAt, "0");
    return lPut(lAt, lAll);
  }
  const int lIntegerDigits = lExponent + 1;
  // No digits are left for a fraction, so zeros fill the places up to the units: 1200 has the
  // digits "12" and exponent 3 and gets two zeros.
  if (lDigitCount <= lIntegerDigits) {
    lAt = lPut(lAt, lAll);
    for (int i = lDigitCount; i < lIntegerDigits; ++i)
      lAt = lPut(lAt, "0");
    return lAt;
  }
  // Splits the digits at the decimal point: 12.5 has "125" and exponent 1, so two digits go before
  // it.
  lAt = lPut(lAt, lAll.substr(0, size_t(lIntegerDigits)));
  lAt = lPut(lAt, ".");
  return lPut(lAt, lAll.substr(size_t(lIntegerDigits)));
}

QString FloatToStrGeneral(double pValue, QChar pDecimalSeparator)
{
  char lText[cFloatTextSize];
  // The length is passed along because the buffer has no terminator.
  QString lResult = QString::fromLatin1(lText, FloatToGeneralAscii(pValue, lText));
  if (pDecimalSeparator != QLatin1Char('.'))
    lResult.replace(QLatin1Char('.'), pDecimalSeparator);
  return lResult;
}
