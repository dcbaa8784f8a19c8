/*
 * Turns a task's name, command line and trigger into the text of a systemd service and timer unit,
 * and reads such text back. ServiceUnitText quotes the command through ExecStartValue, and
 * TimerUnitText writes the OnCalendar= lines of CalendarExpressions next to X-Korvalin keys that
 * hold the raw trigger. On the way back ParseUnitText yields flat entries, from which
 * TriggerOptionsOfTimer rebuilds the trigger by those keys alone, while ParseExecStartValue undoes
 * the quoting of a command. NextRunTimes predicts runs day by day through RunsOn, which has to
 * agree with the calendar expressions. There is no shared mutable state; schedules and commands
 * that systemd cannot hold raise EArgumentException.
 */
#include "windows/scheduler/Qiv.Scheduler.Units.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.FormatSettings.h"
#include "platform/Platform.FileNames.h"

#include <algorithm>
#include <array>

namespace {

// Indexed by the ordinal of TTaskTriggerType, so the order has to follow the enumeration. The
// words are also stored in timer files as X-Korvalin-Trigger: with another spelling,
// TriggerOptionsOfTimer would refuse the timers already written.
const std::array<const char*, 8> cTriggerKeys = {"once",        "daily",   "weekly",          "monthly_date",
                                                 "monthly_dow", "on_idle", "at_system_start", "at_logon"};

// systemd's longest unit name (without the terminating NUL), ".service" included.
constexpr qsizetype cUnitNameMax = 255;

// The characters a task's unit name keeps: systemd's unit-name escaping keeps ":" as well,
// but systemd-analyze verify reads "file:alias" from a path that holds one.
bool IsUnitNameChar(char pChar)
{
  // Neither "-" nor the backslash is kept. Since a literal backslash is escaped too, each
  // backslash in a stem starts an escape, which is what makes TaskNameOfUnitStem able to reverse
  // it.
  return (pChar >= 'a' && pChar <= 'z') || (pChar >= 'A' && pChar <= 'Z') || (pChar >= '0' && pChar <= '9') ||
         pChar == '_' || pChar == '.';
}

// The value 0 to 15 of a hex digit in either case, or -1 for another character; callers test for a
// negative value before they combine two digits.
int HexValue(char pChar)
{
  if (pChar >= '0' && pChar <= '9')
    return pChar - '0';
  if (pChar >= 'a' && pChar <= 'f')
    return pChar - 'a' + 10;
  if (pChar >= 'A' && pChar <= 'F')
    return pChar - 'A' + 10;
  return -1;
}

// Writes one byte as four characters, 0x2D as "\x2d". The digits must stay lower case:
// TaskNameOfUnitStem accepts only the spelling TaskUnitStem produces, so a change here would make
// existing unit names unrecognised.
void AppendHexByte(QByteArray& pOut, unsigned char pByte)
{
  static const char cDigits[] = "0123456789abcdef";
  pOut += "\\x";
  pOut += cDigits[pByte >> 4];
  pOut += cDigits[pByte & 0x0F];
}

// The length of the well-formed UTF-8 sequence at pText[pAt], 0 when there is none.
int Utf8SequenceLength(const QByteArray& pText, qsizetype pAt)
{
  // pAt must be a valid index. An ASCII byte also gives 0, so EscapeExecArgument handles bytes
  // below 0x80 without asking here.
  const auto lFirst = static_cast<unsigned char>(pText[pAt]);
  int lLength = 0;
  char32_t lCode = 0;
  // The lead byte fixes the length and supplies the top bits. 0xC0 and 0xC1 are left out because
  // they could only start overlong forms, and leads above 0xF4 would pass U+10FFFF.
  if (lFirst >= 0xC2 && lFirst <= 0xDF) {
    lLength = 2;
    lCode = lFirst & 0x1F;
  } else if (lFirst >= 0xE0 && lFirst <= 0xEF) {
    lLength = 3;
    lCode = lFirst & 0x0F;
  } else if (lFirst >= 0xF0 && lFirst <= 0xF4) {
    lLength = 4;
    lCode = lFirst & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text counts as malformed; the test also keeps the loop
  // below inside the array.
  if (pAt + lLength > pText.size())
    return 0;
  for (int i = 1; i < lLength; ++i) {
    const auto lNext = static_cast<unsigned char>(pText[pAt + i]);
    if ((lNext & 0xC0) != 0x80)
      return 0;
    // Each continuation byte adds six bits: for C3 A9 the code starts as 0x03 and becomes (0x03 <<
    // 6) | 0x29 = 0xE9.
    lCode = (lCode << 6) | (lNext & 0x3F);
  }
  const char32_t cMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  // The minimum is indexed by the sequence length and rejects overlong forms: E0 80 80 decodes to
  // 0, below 0x800. The surrogate range and codes past the Unicode limit have correct bit patterns
  // too and need their own tests.
  if (lCode < cMinimum[lLength] || lCode > 0x10FFFF || (lCode >= 0xD800 && lCode <= 0xDFFF))
    return 0;
  return lLength;
}

// For display only, since it follows the current format settings. Text for unit files comes from
// ClockText, whose form must not vary with the settings.
QString TimeText(const QTime& pTime)
{
  const auto lSettings = TFormatSettings::Current();
  return FormatDateTime(lSettings->ShortTimeFormat, EncodeTime(pTime.hour(), pTime.minute(), pTime.second(), 0),
                        *lSettings);
}

QString DateText(const QDate& pDate)
{
  const auto lSettings = TFormatSettings::Current();
  return FormatDateTime(lSettings->ShortDateFormat, EncodeDate(pDate.year(), pDate.month(), pDate.day()), *lSettings);
}

// The long day names of the mask, Monday first.
QString DayNames(uint32_t pMask)
{
  const auto lSettings = TFormatSettings::Current();
  QStringList lNames;
  for (int i = 1; i <= 7; ++i) {
    // Bit 0 of a day mask is Sunday, yet the list starts with Monday. Counting from 1 to 7 and
    // taking the remainder visits bits 1 to 6 first and bit 0 last.
    const int lDay = i % 7; // 1 Monday ... 6 Saturday, 0 Sunday
    if (pMask & (1u << lDay))
      lNames << lSettings->LongDayNames[static_cast<size_t>(lDay)];
  }
  return lNames.join(QStringLiteral(", "));
}

QString MonthNames(uint32_t pMask)
{
  const auto lSettings = TFormatSettings::Current();
  QStringList lNames;
  for (int i = 0; i < 12; ++i)
    if (pMask & (1u << i))
      lNames << lSettings->LongMonthNames[static_cast<size_t>(i)];
  return lNames.join(QStringLiteral(", "));
}

QString TwoDigits(int pValue)
{
  return QStringLiteral("%1").arg(pValue, 2, 10, QLatin1Char('0'));
}

// Fixed "HH:mm:ss" with leading zeros, used both in calendar expressions and for X-Korvalin-Time,
// which TriggerOptionsOfTimer parses with exactly that pattern.
QString ClockText(const QTime& pTime)
{
  return QStringLiteral("%1:%2:%3").arg(TwoDigits(pTime.hour()), TwoDigits(pTime.minute()), TwoDigits(pTime.second()));
}

// The systemd day names of the mask, Monday first ("Mon,Thu").
QString CalendarDays(uint32_t pMask)
{
  // Fixed English abbreviations, as systemd expects them whatever the user's language. Mask 0x12
  // has bits 1 and 4 set and gives "Mon,Thu".
  static const char* const cNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  QStringList lNames;
  for (int i = 1; i <= 7; ++i)
    if (pMask & (1u << (i % 7)))
      lNames << QLatin1String(cNames[i % 7]);
  return lNames.join(QLatin1Char(','));
}

// "*" for all twelve months, else "01,03".
QString CalendarMonths(uint32_t pMask)
{
  // Bits beyond the twelve months are ignored in both branches. An empty mask gives an empty
  // string, which is no valid month field, so CalendarExpressions rejects it before calling.
  if ((pMask & cAllMonths) == cAllMonths)
    return QStringLiteral("*");
  QStringList lMonths;
  for (int i = 0; i < 12; ++i)
    if (pMask & (1u << i))
      lMonths << TwoDigits(i + 1);
  return lMonths.join(QLatin1Char(','));
}

// Being noreturn, it lets CalendarExpressions end its default case without a return value, and the
// checks there can rely on the condition once they are past it.
[[noreturn]] void RaiseNoCalendar(const QString& pReason)
{
  throw EArgumentException(ResStr("This schedule cannot be kept by a systemd timer: %1").arg(pReason));
}

// The first day of the month of a daily series every pInterval days through pStart.
int FirstDayOfSeries(const QDate& pStart, uint32_t pInterval)
{
  // Steps back from the start day by whole intervals to the earliest day of the month. Day 17 with
  // interval 5 gives 16 % 5 + 1 = 2, and the series 2, 7, 12, 17 passes through the start. Only
  // the day of pStart counts, not its month or year. pInterval must not be 0.
  return static_cast<int>((static_cast<uint32_t>(pStart.day()) - 1) % pInterval) + 1;
}

// Whether a run falls on pDay (the time of day apart).
bool RunsOn(const TTriggerOptions& pOptions, const QDate& pDay)
{
  // Qt numbers Monday 1 to Sunday 7; the remainder turns Sunday into bit 0, the same layout
  // CalendarDays uses.
  const uint32_t lWeekDayBit = 1u << (pDay.dayOfWeek() % 7);
  const uint32_t lMonthBit = 1u << (pDay.month() - 1);
  switch (pOptions.TriggerType) {
  // The same pattern as the "first/interval" expression, so the count starts again each month:
  // with first day 2 and interval 5 the 27th is followed by the 2nd of the next month. The
  // interval is a divisor here; NextRunTimes has CalendarExpressions reject 0 beforehand.
  case TASK_TIME_TRIGGER_DAILY: {
    const int lFirst = FirstDayOfSeries(pOptions.TriggerDate, pOptions.TriggerInterval);
    return pDay.day() >= lFirst && static_cast<uint32_t>(pDay.day() - lFirst) % pOptions.TriggerInterval == 0;
  }
  case TASK_TIME_TRIGGER_WEEKLY: return (pOptions.TriggerDaysOfWeek & lWeekDayBit) != 0;
  case TASK_TIME_TRIGGER_MONTHLYDATE:
    return (pOptions.TriggerMonthsOfYear & lMonthBit) && (pOptions.TriggerDaysOfMonth & (1u << (pDay.day() - 1)));
  case TASK_TIME_TRIGGER_MONTHLYDOW: {
    if (!(pOptions.TriggerMonthsOfYear & lMonthBit) || !(pOptions.TriggerDaysOfWeek & lWeekDayBit))
      return false;
    // Days 1 to 7 give 0 and days 22 to 28 give 3, matching the ranges "01..07" to "22..28" of the
    // calendar expression. Days 29 to 31 can match only through the last week.
    const int lWeek = (pDay.day() - 1) / 7; // 0 first ... 3 fourth, 4 the days after the 28th
    if (lWeek < 4 && (pOptions.TriggerWeeksOfMonth & (1u << lWeek)))
      return true;
    // The last seven days depend on the month's length: from the 25th in a month of 31 days, from
    // the 22nd in one of 28. A day that is both in the fourth and the last week still counts as
    // one run.
    return (pOptions.TriggerWeeksOfMonth & cLastWeek) && pDay.day() > pDay.daysInMonth() - 7;
  }
  default: return false;
  }
}

// Both unit texts use this for Description=. A task named "50%" appears as "50%%" in the file,
// which systemd shows as a single sign again.
QByteArray UnitDescription(const QString& pTaskName)
{
  // A specifier would expand; the name was checked for line breaks. The quotes keep a
  // backslash at the end of the name from continuing the line.
  QByteArray lName = pTaskName.toUtf8();
  lName.replace("%", "%%");
  return "Korvalin scheduled task \"" + lName + "\"";
}

// The value in systemd's text for a key in the timer: "%" doubled.
QByteArray PlainValue(const QString& pText)
{
  QByteArray lValue = pText.toUtf8();
  lValue.replace("%", "%%");
  return lValue;
}

// False for a missing key as well as for text that is no number. Base 0 lets the prefix decide, so
// the decimal interval and the "0x" masks of TimerUnitText go through the same call.
bool ReadUnsigned(const QList<TUnitEntry>& pEntries, const char* pKey, uint32_t& pValue)
{
  QByteArray lText;
  if (!FindUnitValue(pEntries, QStringLiteral("Timer"), QLatin1String(pKey), lText))
    return false;
  bool lOk = false;
  pValue = lText.toUInt(&lOk, 0);
  return lOk;
}

} // namespace

QString TriggerTypeToKey(TTaskTriggerType pType)
{
  // The range check guards the array access: an enum variable can hold a number outside its
  // enumerators, for instance after a cast.
  const int lOrdinal = static_cast<int>(pType);
  if (lOrdinal < 0 || lOrdinal >= static_cast<int>(cTriggerKeys.size()))
    throw EUnknownEnumException(QStringLiteral("Unknown enumerator of type TTaskTriggerType:") +
                                QString::number(lOrdinal));
  return QLatin1String(cTriggerKeys[static_cast<size_t>(lOrdinal)]);
}

// The comparison is exact, case included. pType is left alone when no key matches.
bool TriggerTypeFromKey(const QString& pKey, TTaskTriggerType& pType)
{
  for (size_t i = 0; i < cTriggerKeys.size(); ++i)
    if (pKey == QLatin1String(cTriggerKeys[i])) {
      pType = static_cast<TTaskTriggerType>(i);
      return true;
    }
  return false;
}

// The values are bound by position to the fields of the structure. Many of them are uint32_t next
// to each other, so a changed field order would still compile and silently swap masks.
TTriggerOptions TTriggerOptions::Create(TTaskTriggerType pTriggerType, const QDate& pTriggerDate,
                                        const QTime& pTriggerTime, uint32_t pTriggerInterval,
                                        uint32_t pTriggerDaysOfMonth, uint32_t pTriggerWeeksOfMonth,
                                        uint32_t pTriggerMonthsOfYear, uint32_t pTriggerDaysOfWeek,
                                        uint32_t pMinutesInterval, uint32_t pMinutesDuration, uint32_t pRgFlags)
{
  return TTriggerOptions{pTriggerType,
                         pTriggerDate,
                         pTriggerTime,
                         pTriggerInterval,
                         pTriggerDaysOfMonth,
                         pTriggerWeeksOfMonth,
                         pTriggerMonthsOfYear,
                         pTriggerDaysOfWeek,
                         pMinutesInterval,
                         pMinutesDuration,
                         pRgFlags};
}

TTriggerOptions TTriggerOptions::Empty()
{
  // The clock is read once, so that date and time belong to the same moment even around midnight.
  const QDateTime lNow = QDateTime::currentDateTime();
  const QTime lTime = lNow.time();
  TTriggerOptions lOptions;
  lOptions.TriggerDate = lNow.date();
  // Milliseconds are dropped because the timer file stores whole seconds; otherwise a trigger read
  // back would differ from the one written.
  lOptions.TriggerTime = QTime(lTime.hour(), lTime.minute(), lTime.second());
  return lOptions;
}

// Describes the schedule for the user, with names and formats from the current settings. Types
// without a case, such as the logon trigger, give an empty string, so callers must cope with no
// text.
QString TTriggerOptions::ToString() const
{
  switch (TriggerType) {
  case TASK_TIME_TRIGGER_ONCE:
    return ResStr("At {0} on {1}")
        .replace(QStringLiteral("{0}"), TimeText(TriggerTime))
        .replace(QStringLiteral("{1}"), DateText(TriggerDate));
  case TASK_TIME_TRIGGER_DAILY: {
    const QString lEvery =
        TriggerInterval == 1 ? ResStr("every day")
                             : ResStr("every %d days").replace(QStringLiteral("%d"), QString::number(TriggerInterval));
    return ResStr("At {0} {1}")
        .replace(QStringLiteral("{0}"), TimeText(TriggerTime))
        .replace(QStringLiteral("{1}"), lEvery);
  }
  case TASK_TIME_TRIGGER_WEEKLY:
    return ResStr("Weekly at {0} every {1}")
        .replace(QStringLiteral("{0}"), TimeText(TriggerTime))
        .replace(QStringLiteral("{1}"), DayNames(TriggerDaysOfWeek));
  case TASK_TIME_TRIGGER_MONTHLYDATE: {
    QStringList lDays;
    // Bit 0 stands for day 1, so mask 0x4001 (bits 0 and 14) reads "1, 15".
    for (int i = 0; i < 31; ++i)
      if (TriggerDaysOfMonth & (1u << i))
        lDays << QString::number(i + 1);
    return ResStr("At {0} on day {1} of {2}")
        .replace(QStringLiteral("{0}"), TimeText(TriggerTime))
        .replace(QStringLiteral("{1}"), lDays.join(QStringLiteral(", ")))
        .replace(QStringLiteral("{2}"), MonthNames(TriggerMonthsOfYear));
  }
  case TASK_TIME_TRIGGER_MONTHLYDOW: {
    static const char* const cWeeks[] = {"First", "Second", "Third", "Fourth", "Last"};
    QStringList lWeeks;
    for (int i = 0; i < 5; ++i)
      if (TriggerWeeksOfMonth & (1u << i))
        lWeeks << ResStr(cWeeks[i]);
    return ResStr("Runs on the {0} {1}, each {2}")
        .replace(QStringLiteral("{0}"), lWeeks.join(QStringLiteral(", ")))
        .replace(QStringLiteral("{1}"), DayNames(TriggerDaysOfWeek))
        .replace(QStringLiteral("{2}"), MonthNames(TriggerMonthsOfYear));
  }
  default: return {};
  }
}

// --- Unit names -------------------------------------------------------------------------

QString CheckTaskName(const QString& pName)
{
  // Returns the reason the name is refused, or an empty string when it can be used. A name of
  // blanks only counts as missing.
  if (pName.trimmed().isEmpty())
    return ResStr("The task needs a name.");
  for (const QChar lChar : pName) {
    // Line breaks are control characters too, so this test has to come before the category test to
    // give its more exact message.
    if (lChar == QLatin1Char('\n') || lChar == QLatin1Char('\r'))
      return ResStr("A task name cannot hold a line break.");
    if (lChar.category() == QChar::Other_Control)
      return ResStr("A task name cannot hold a control character.");
    if (lChar == QLatin1Char('/'))
      return ResStr("A task name cannot hold \"/\".");
  }
  // The length is measured after escaping, because that is what the unit name holds: each byte
  // outside the kept characters takes four, so "é" with its two UTF-8 bytes takes eight.
  // ".service" is longer than ".timer", so a name that passes fits both units.
  if (TaskUnitStem(pName).size() + qsizetype(sizeof(".service") - 1) > cUnitNameMax)
    return ResStr("The task name is too long.");
  return {};
}

QString TaskUnitStem(const QString& pName)
{
  // Escaping works on UTF-8 bytes, not on characters, so the stem is pure ASCII behind the prefix.
  // "My-Task 1" becomes "My\x2dTask\x201". A dot is kept except in first place, where it becomes
  // "\x2e".
  const QByteArray lName = pName.toUtf8();
  QByteArray lEscaped;
  for (qsizetype i = 0; i < lName.size(); ++i) {
    const char lChar = lName[i];
    if (IsUnitNameChar(lChar) && !(i == 0 && lChar == '.'))
      lEscaped += lChar;
    else
      AppendHexByte(lEscaped, static_cast<unsigned char>(lChar));
  }
  return QLatin1String(cTaskUnitPrefix) + QString::fromLatin1(lEscaped);
}

bool TaskNameOfUnitStem(const QString& pStem, QString& pName)
{
  const QString lPrefix = QLatin1String(cTaskUnitPrefix);
  // A stem without the prefix belongs to some other unit, and the bare prefix stands for no name.
  if (!pStem.startsWith(lPrefix) || pStem.size() == lPrefix.size())
    return false;
  // A character beyond Latin-1 turns into "?", which the loop refuses, so a foreign stem cannot
  // slip through the conversion.
  const QByteArray lEscaped = pStem.mid(lPrefix.size()).toLatin1();
  QByteArray lName;
  for (qsizetype i = 0; i < lEscaped.size(); ++i) {
    const char lChar = lEscaped[i];
    if (lChar == '\\') {
      // An escape needs three more characters after the backslash; the test keeps the two digit
      // reads within the text.
      if (i + 3 >= lEscaped.size() || lEscaped[i + 1] != 'x')
        return false;
      const int lHigh = HexValue(lEscaped[i + 2]);
      const int lLow = HexValue(lEscaped[i + 3]);
      if (lHigh < 0 || lLow < 0)
        return false;
      lName += static_cast<char>((lHigh << 4) | lLow);
      // Skips the "x" and the two digits; the loop's own step passes the backslash.
      i += 3;
    } else if (IsUnitNameChar(lChar)) {
      lName += lChar;
    } else {
      return false;
    }
  }
  // pName is already set when the comparison fails, so callers may use it only after true. "\x41"
  // decodes to "A", whose stem is plain "A", and is therefore refused; bytes that are no valid
  // UTF-8 fail the same way. One name thus has exactly one stem.
  pName = QString::fromUtf8(lName);
  // Only the spelling TaskUnitStem writes: a name that escapes to another stem is not ours.
  return TaskUnitStem(pName) == pStem;
}

// --- ExecStart= -------------------------------------------------------------------------

QString CheckExecArgument(const QString& pArgument)
{
  // Returns the reason for a refusal, empty when the argument can be kept. Other control
  // characters pass, as EscapeExecArgument writes them as hex escapes: a tab becomes "\x09".
  if (pArgument.contains(QLatin1Char('\n')))
    return ResStr("A path or argument of a scheduled task cannot hold a line break: systemd reads a unit "
                  "file line by line.");
  if (FileNameHasNul(pArgument))
    return ResStr("A path or argument of a scheduled task cannot hold the character U+0000.");
  return {};
}

// Stricter than for arguments: on top of the common rules the path must be absolute and hold none
// of the characters listed below, even those EscapeExecArgument could escape.
QString CheckExecProgram(const QString& pProgram)
{
  const QString lReason = CheckExecArgument(pProgram);
  if (!lReason.isEmpty())
    return lReason;
  if (!pProgram.startsWith(QLatin1Char('/')))
    return ResStr("The program of a scheduled task needs an absolute path.");
  for (const QChar lChar : pProgram)
    if (lChar == QLatin1Char('"') || lChar == QLatin1Char('\'') || lChar == QLatin1Char('\\') ||
        lChar.unicode() < 0x20 || lChar.unicode() == 0x7F)
      return ResStr("systemd cannot start a program whose path holds a quote, a backslash or a control "
                    "character; move or rename the program.");
  return {};
}

// Quotes one word for ExecStart=. The surrounding quotes keep blanks together and make an empty
// argument visible as "". The argument 50% of $HOME becomes "50%% of $$HOME", so systemd expands
// neither a specifier nor a variable.
QByteArray EscapeExecArgument(const QString& pArgument, bool pProgram)
{
  const QByteArray lBytes = EncodeFileName(pArgument);
  QByteArray lOut = "\"";
  for (qsizetype i = 0; i < lBytes.size();) {
    const auto lByte = static_cast<unsigned char>(lBytes[i]);
    // Valid UTF-8 is copied whole and stays readable in the file. A byte that belongs to no valid
    // sequence, possible in a Linux file name, is written as a hex escape, because unit files have
    // to be UTF-8; only that byte is consumed before the next look.
    if (lByte >= 0x80) {
      const int lLength = Utf8SequenceLength(lBytes, i);
      if (lLength == 0) {
        AppendHexByte(lOut, lByte);
        ++i;
      } else {
        lOut += lBytes.mid(i, lLength);
        i += lLength;
      }
      continue;
    }
    switch (lByte) {
    case '\\': lOut += "\\\\"; break;
    case '"': lOut += "\\\""; break;
    case '%': lOut += "%%"; break;
    // systemd does not expand variables in the program's path, so a doubled sign there would
    // remain doubled. ParseExecStartValue makes the same distinction for its first word.
    case '$': lOut += pProgram ? "$" : "$$"; break;
    default:
      if (lByte < 0x20 || lByte == 0x7F)
        AppendHexByte(lOut, lByte);
      else
        lOut += static_cast<char>(lByte);
    }
    ++i;
  }
  lOut += '"';
  return lOut;
}

// Checks all parts before building anything, so the result is either a complete value or an
// EArgumentException naming the rejected path or argument.
QByteArray ExecStartValue(const QString& pProgram, const QStringList& pArguments)
{
  // A line break in the rejected value is shown as "\n" so that the message stays on one line.
  const auto lRaise = [](const QString& pReason, const QString& pValue) {
    throw EArgumentException(pReason + QStringLiteral(" (") +
                             QString(pValue).replace(QLatin1Char('\n'), QStringLiteral("\\n")) + QLatin1Char(')'));
  };
  const QString lProgramReason = CheckExecProgram(pProgram);
  if (!lProgramReason.isEmpty())
    lRaise(lProgramReason, pProgram);
  for (const QString& lArgument : pArguments) {
    const QString lReason = CheckExecArgument(lArgument);
    if (!lReason.isEmpty())
      lRaise(lReason, lArgument);
  }
  QByteArray lValue = EscapeExecArgument(pProgram, true);
  for (const QString& lArgument : pArguments)
    lValue += ' ' + EscapeExecArgument(lArgument);
  return lValue;
}

// Splits an ExecStart= value into words, the program first, and undoes the escapes. It also reads
// forms EscapeExecArgument does not write, such as single quotes and octal escapes. False means
// that the value is malformed or would be expanded by systemd; pArguments may then hold the words
// read so far.
bool ParseExecStartValue(const QByteArray& pValue, QStringList& pArguments)
{
  pArguments.clear();
  qsizetype i = 0;
  const qsizetype lSize = pValue.size();
  auto lIsBlank = [](char pChar) { return pChar == ' ' || pChar == '\t'; };
  while (true) {
    // Runs of blanks separate words but never make an empty one. An empty argument comes only from
    // a pair of quotes, which starts a word and adds nothing to it.
    while (i < lSize && lIsBlank(pValue[i]))
      ++i;
    if (i >= lSize)
      break;
    QByteArray lWord;
    char lQuote = 0;
    while (i < lSize) {
      const char lChar = pValue[i];
      if (!lQuote && lIsBlank(lChar))
        break;
      // Quotes switch the mode without ending the word, so a"b c"d gives "ab cd". Inside one kind
      // of quote the other kind is an ordinary character.
      if (!lQuote && (lChar == '"' || lChar == '\'')) {
        lQuote = lChar;
        ++i;
        continue;
      }
      if (lQuote && lChar == lQuote) {
        lQuote = 0;
        ++i;
        continue;
      }
      // Escapes are decoded in and outside quotes alike. The index moves past the backslash and
      // the following character first, so the number cases below find their next digit at i.
      if (lChar == '\\') {
        if (i + 1 >= lSize)
          return false;
        const char lNext = pValue[i + 1];
        i += 2;
        switch (lNext) {
        case 'a': lWord += '\a'; break;
        case 'b': lWord += '\b'; break;
        case 'f': lWord += '\f'; break;
        case 'n': lWord += '\n'; break;
        case 'r': lWord += '\r'; break;
        case 't': lWord += '\t'; break;
        case 'v': lWord += '\v'; break;
        case 's': lWord += ' '; break;
        case '\\':
        case '"':
        case '\'':
        case ';': lWord += lNext; break;
        case 'x': {
          if (i + 1 >= lSize)
            return false;
          const int lHigh = HexValue(pValue[i]);
          const int lLow = HexValue(pValue[i + 1]);
          // A zero byte is refused, since program arguments end at the first one.
          if (lHigh < 0 || lLow < 0 || (lHigh == 0 && lLow == 0))
            return false;
          lWord += static_cast<char>((lHigh << 4) | lLow);
          i += 2;
          break;
        }
        default:
          // Exactly three octal digits: "\101" is (1 << 6) | (0 << 3) | 1 = 65, the letter A.
          // Three digits can reach 511, so values above 0xFF are refused along with zero.
          if (lNext >= '0' && lNext <= '7') {
            if (i + 1 >= lSize)
              return false;
            const char lSecond = pValue[i];
            const char lThird = pValue[i + 1];
            if (lSecond < '0' || lSecond > '7' || lThird < '0' || lThird > '7')
              return false;
            const int lCode = ((lNext - '0') << 6) | ((lSecond - '0') << 3) | (lThird - '0');
            if (lCode == 0 || lCode > 0xFF)
              return false;
            lWord += static_cast<char>(lCode);
            i += 2;
            break;
          }
          return false;
        }
        continue;
      }
      // While pArguments is empty the word being read is the program, where a single "$" stands
      // for itself.
      if (lChar == '%' || (lChar == '$' && !pArguments.isEmpty())) {
        // Only the doubled signs stand for themselves; anything else would expand.
        if (i + 1 >= lSize || pValue[i + 1] != lChar)
          return false;
        lWord += lChar;
        i += 2;
        continue;
      }
      lWord += lChar;
      ++i;
    }
    // The value ended inside quotes.
    if (lQuote)
      return false;
    // systemd allows these signs before the program as modifiers of how it is started; they are no
    // part of the path. A path written by ExecStartValue begins with "/" and loses nothing.
    if (pArguments.isEmpty())
      while (!lWord.isEmpty() && QByteArray("-@:+!").contains(lWord[0]))
        lWord.remove(0, 1);
    // Decoded only when the word is complete, because hex escapes may have supplied the single
    // bytes of one character.
    pArguments << DecodeFileName(lWord);
  }
  return !pArguments.isEmpty();
}

// --- Calendar ---------------------------------------------------------------------------

QStringList CalendarExpressions(const TTriggerOptions& pOptions)
{
  // Checked ahead of the switch, so the logon and system start triggers need a valid time too,
  // although no expression uses it.
  if (!pOptions.TriggerTime.isValid())
    RaiseNoCalendar(ResStr("the time of day is missing"));
  const QString lTime = ClockText(pOptions.TriggerTime);
  switch (pOptions.TriggerType) {
  case TASK_TIME_TRIGGER_ONCE:
    if (!pOptions.TriggerDate.isValid())
      RaiseNoCalendar(ResStr("the day is missing"));
    // For example "2030-03-05 08:30:00": a full date without wildcards matches once.
    return {QStringLiteral("%1-%2-%3 %4")
                .arg(QString::number(pOptions.TriggerDate.year()), TwoDigits(pOptions.TriggerDate.month()),
                     TwoDigits(pOptions.TriggerDate.day()), lTime)};
  case TASK_TIME_TRIGGER_DAILY:
    if (pOptions.TriggerInterval == 0)
      RaiseNoCalendar(ResStr("a daily schedule needs an interval of at least one day"));
    // Every day needs neither the start date nor the series, so this case comes before the checks
    // on them.
    if (pOptions.TriggerInterval == 1)
      return {QStringLiteral("*-*-* ") + lTime};
    if (!pOptions.TriggerDate.isValid())
      RaiseNoCalendar(ResStr("the day is missing"));
    // From 31 on, no month has room for a second day of the series, and the interval would no
    // longer mean anything.
    if (pOptions.TriggerInterval > 30)
      RaiseNoCalendar(ResStr("a daily schedule can repeat every 30 days at most"));
    // Start day 17 and interval 5 give "*-*-02/5": days 2, 7, 12, 17, 22 and 27 of each month.
    return {QStringLiteral("*-*-%1/%2 %3")
                .arg(TwoDigits(FirstDayOfSeries(pOptions.TriggerDate, pOptions.TriggerInterval)),
                     QString::number(pOptions.TriggerInterval), lTime)};
  case TASK_TIME_TRIGGER_WEEKLY:
    // An interval of 0 is accepted like 1; neither changes the expression.
    if (pOptions.TriggerInterval > 1)
      RaiseNoCalendar(ResStr("a weekly schedule runs every week"));
    if ((pOptions.TriggerDaysOfWeek & 0x7F) == 0)
      RaiseNoCalendar(ResStr("no day of the week is chosen"));
    return {CalendarDays(pOptions.TriggerDaysOfWeek) + QStringLiteral(" *-*-* ") + lTime};
  case TASK_TIME_TRIGGER_MONTHLYDATE: {
    if ((pOptions.TriggerMonthsOfYear & cAllMonths) == 0)
      RaiseNoCalendar(ResStr("no month is chosen"));
    QStringList lDays;
    for (int i = 0; i < 31; ++i)
      if (pOptions.TriggerDaysOfMonth & (1u << i))
        lDays << TwoDigits(i + 1);
    if (lDays.isEmpty())
      RaiseNoCalendar(ResStr("no day of the month is chosen"));
    // For example "*-01,03-01,15 08:30:00". A chosen day that a month lacks, such as the 31st in
    // April, simply does not match there.
    return {QStringLiteral("*-%1-%2 %3")
                .arg(CalendarMonths(pOptions.TriggerMonthsOfYear), lDays.join(QLatin1Char(',')), lTime)};
  }
  case TASK_TIME_TRIGGER_MONTHLYDOW: {
    if ((pOptions.TriggerMonthsOfYear & cAllMonths) == 0)
      RaiseNoCalendar(ResStr("no month is chosen"));
    if ((pOptions.TriggerDaysOfWeek & 0x7F) == 0)
      RaiseNoCalendar(ResStr("no day of the week is chosen"));
    if ((pOptions.TriggerWeeksOfMonth & 0x1F) == 0)
      RaiseNoCalendar(ResStr("no week of the month is chosen"));
    const QString lDays = CalendarDays(pOptions.TriggerDaysOfWeek);
    const QString lMonths = CalendarMonths(pOptions.TriggerMonthsOfYear);
    QStringList lExpressions;
    QStringList lRanges;
    // The first four weeks are fixed day ranges combined with the weekday: the second Monday is
    // the Monday within "08..14". Several weeks share one expression, joined by commas.
    for (int i = 0; i < 4; ++i)
      if (pOptions.TriggerWeeksOfMonth & (1u << i))
        lRanges << QStringLiteral("%1..%2").arg(TwoDigits(i * 7 + 1), TwoDigits(i * 7 + 7));
    // The last week needs an expression of its own because it counts back from the end of the
    // month. With only the last week chosen there are no ranges, and this one is left out.
    if (!lRanges.isEmpty())
      lExpressions << QStringLiteral("%1 *-%2-%3 %4").arg(lDays, lMonths, lRanges.join(QLatin1Char(',')), lTime);
    // "~07/1": the last seven days of the month.
    if (pOptions.TriggerWeeksOfMonth & cLastWeek)
      lExpressions << QStringLiteral("%1 *-%2~07/1 %3").arg(lDays, lMonths, lTime);
    return lExpressions;
  }
  // An empty list means a valid trigger that has no calendar; TimerUnitText gives these two a
  // relative timer instead. The idle trigger raises.
  case TASK_EVENT_TRIGGER_AT_SYSTEMSTART:
  case TASK_EVENT_TRIGGER_AT_LOGON: return {};
  default: RaiseNoCalendar(ResStr("systemd has no idle trigger"));
  }
}

QList<QDateTime> NextRunTimes(const TTriggerOptions& pOptions, const QDateTime& pAfter, int pCount)
{
  QList<QDateTime> lTimes;
  // The expressions are built here as a check: an invalid schedule raises before RunsOn divides by
  // the interval, and triggers without a calendar have no predictable run. A count of 0 or less
  // returns before that check.
  if (pCount <= 0 || CalendarExpressions(pOptions).isEmpty())
    return lTimes;
  const QTime lTime = pOptions.TriggerTime;
  if (pOptions.TriggerType == TASK_TIME_TRIGGER_ONCE) {
    const QDateTime lRun(pOptions.TriggerDate, lTime);
    // Strictly later, so passing the last returned run as pAfter continues the series without
    // repeating it.
    if (lRun > pAfter)
      lTimes << lRun;
    return lTimes;
  }
  // Bounds the search for schedules that never match, such as February 30th, and for rare ones
  // such as February 29th. The result can therefore hold fewer than pCount runs.
  const QDate lLast = pAfter.date().addYears(30);
  // Begins with the day of pAfter itself, as its run may still lie ahead; the comparison below
  // drops it when its time has passed.
  for (QDate lDay = pAfter.date(); lDay <= lLast && lTimes.size() < pCount; lDay = lDay.addDays(1)) {
    if (!RunsOn(pOptions, lDay))
      continue;
    const QDateTime lRun(lDay, lTime);
    if (lRun > pAfter)
      lTimes << lRun;
  }
  return lTimes;
}

// --- Unit files -------------------------------------------------------------------------

QByteArray ServiceUnitText(const QString& pTaskName, const QString& pProgram, const QStringList& pArguments)
{
  // Evaluated first so that a command that cannot be kept raises before any text exists. The task
  // name is not checked here: callers have to pass it through CheckTaskName, as a line break in it
  // would start a new line in the unit.
  const QByteArray lExecStart = ExecStartValue(pProgram, pArguments);
  QByteArray lText;
  lText += "# Written by Korvalin: a scheduled task. Edit it in the program.\n";
  lText += "[Unit]\n";
  lText += "Description=" + UnitDescription(pTaskName) + "\n";
  lText += "\n[Service]\n";
  lText += "Type=oneshot\n";
  lText += "ExecStart=" + lExecStart + "\n";
  return lText;
}

QByteArray TimerUnitText(const QString& pTaskName, const TTriggerOptions& pOptions)
{
  // Raises for a schedule systemd cannot keep, so no timer text is made for it.
  const QStringList lCalendar = CalendarExpressions(pOptions);
  QByteArray lText;
  lText += "# Written by Korvalin: the schedule of a task. Edit it in the program.\n";
  lText += "[Unit]\n";
  lText += "Description=" + UnitDescription(pTaskName) + "\n";
  lText += "\n[Timer]\n";
  // Several OnCalendar= lines add up, which is how a monthly trigger with both numbered weeks and
  // the last week gets its two expressions.
  for (const QString& lExpression : lCalendar)
    lText += "OnCalendar=" + lExpression.toLatin1() + "\n";
  const char* lWantedBy = "timers.target";
  // OnStartupSec= counts from the start of the service manager, which for a user's manager is the
  // login, while OnBootSec= counts from the boot of the machine.
  if (pOptions.TriggerType == TASK_EVENT_TRIGGER_AT_LOGON) {
    lText += "OnStartupSec=0\n";
    lWantedBy = "default.target";
  } else if (pOptions.TriggerType == TASK_EVENT_TRIGGER_AT_SYSTEMSTART) {
    lText += "OnBootSec=0\n";
  }
  // systemd ignores keys that begin with "X-". They keep the trigger as it was entered, because
  // the expressions lose information: "02/5" no longer tells which start day was chosen. The names
  // must match those in TriggerOptionsOfTimer.
  lText += "X-Korvalin-Trigger=" + TriggerTypeToKey(pOptions.TriggerType).toLatin1() + "\n";
  if (pOptions.TriggerDate.isValid())
    lText += "X-Korvalin-Date=" + PlainValue(pOptions.TriggerDate.toString(Qt::ISODate)) + "\n";
  if (pOptions.TriggerTime.isValid())
    lText += "X-Korvalin-Time=" + PlainValue(ClockText(pOptions.TriggerTime)) + "\n";
  lText += "X-Korvalin-Interval=" + QByteArray::number(pOptions.TriggerInterval) + "\n";
  lText += "X-Korvalin-DaysOfMonth=0x" + QByteArray::number(pOptions.TriggerDaysOfMonth, 16) + "\n";
  lText += "X-Korvalin-WeeksOfMonth=0x" + QByteArray::number(pOptions.TriggerWeeksOfMonth, 16) + "\n";
  lText += "X-Korvalin-MonthsOfYear=0x" + QByteArray::number(pOptions.TriggerMonthsOfYear, 16) + "\n";
  lText += "X-Korvalin-DaysOfWeek=0x" + QByteArray::number(pOptions.TriggerDaysOfWeek, 16) + "\n";
  lText += "\n[Install]\n";
  lText += QByteArray("WantedBy=") + lWantedBy + "\n";
  return lText;
}

// Reads unit text into entries in file order, with repeated keys kept. Lines it cannot use are
// skipped without an error, so callers learn of a missing key only when they look for it.
QList<TUnitEntry> ParseUnitText(const QByteArray& pText)
{
  QList<TUnitEntry> lEntries;
  QString lSection;
  const QList<QByteArray> lLines = pText.split('\n');
  QByteArray lPending;
  for (const QByteArray& lRawLine : lLines) {
    QByteArray lLine = lPending + lRawLine;
    lPending.clear();
    // A backslash at the end joins the next line, with a space in its place as systemd does it.
    // This precedes the tests for comments and sections, which therefore see the joined line.
    if (lLine.endsWith('\\')) {
      lLine.chop(1);
      lPending = lLine + ' ';
      continue;
    }
    const QByteArray lTrimmed = lLine.trimmed();
    if (lTrimmed.isEmpty() || lTrimmed.startsWith('#') || lTrimmed.startsWith(';'))
      continue;
    if (lTrimmed.startsWith('[') && lTrimmed.endsWith(']')) {
      lSection = QString::fromUtf8(lTrimmed.mid(1, lTrimmed.size() - 2));
      continue;
    }
    // The first "=" separates key and value, so a value may hold further ones. Without one, or
    // with nothing before it, the line is no assignment.
    const qsizetype lEquals = lTrimmed.indexOf('=');
    if (lEquals <= 0)
      continue;
    // The value stays in bytes with its quoting and doubled signs; ParseExecStartValue needs it in
    // that form.
    lEntries.append(
        {lSection, QString::fromUtf8(lTrimmed.left(lEquals).trimmed()), lTrimmed.mid(lEquals + 1).trimmed()});
  }
  return lEntries;
}

// The last match wins, as for a systemd setting that takes a single value. pValue is unchanged
// when the key is absent.
bool FindUnitValue(const QList<TUnitEntry>& pEntries, const QString& pSection, const QString& pKey, QByteArray& pValue)
{
  bool lFound = false;
  for (const TUnitEntry& lEntry : pEntries)
    if (lEntry.Section == pSection && lEntry.Key == pKey) {
      pValue = lEntry.Value;
      lFound = true;
    }
  return lFound;
}

// Rebuilds the trigger from the X-Korvalin keys and does not look at OnCalendar=, so a schedule
// changed only there is not noticed. False for a timer without a known trigger key.
bool TriggerOptionsOfTimer(const QList<TUnitEntry>& pEntries, TTriggerOptions& pOptions)
{
  const QString lTimer = QStringLiteral("Timer");
  QByteArray lKey;
  TTriggerOptions lOptions;
  if (!FindUnitValue(pEntries, lTimer, QStringLiteral("X-Korvalin-Trigger"), lKey) ||
      !TriggerTypeFromKey(QString::fromLatin1(lKey), lOptions.TriggerType))
    return false;
  QByteArray lText;
  // Date and time may be absent, as TimerUnitText leaves out invalid ones, but a value that is
  // present and unreadable makes the whole timer unreadable.
  if (FindUnitValue(pEntries, lTimer, QStringLiteral("X-Korvalin-Date"), lText)) {
    lOptions.TriggerDate = QDate::fromString(QString::fromLatin1(lText), Qt::ISODate);
    if (!lOptions.TriggerDate.isValid())
      return false;
  }
  if (FindUnitValue(pEntries, lTimer, QStringLiteral("X-Korvalin-Time"), lText)) {
    lOptions.TriggerTime = QTime::fromString(QString::fromLatin1(lText), QStringLiteral("HH:mm:ss"));
    if (!lOptions.TriggerTime.isValid())
      return false;
  }
  // TimerUnitText writes all five numbers for each trigger type, so a missing one means that the
  // file is not a complete timer of this program.
  if (!ReadUnsigned(pEntries, "X-Korvalin-Interval", lOptions.TriggerInterval) ||
      !ReadUnsigned(pEntries, "X-Korvalin-DaysOfMonth", lOptions.TriggerDaysOfMonth) ||
      !ReadUnsigned(pEntries, "X-Korvalin-WeeksOfMonth", lOptions.TriggerWeeksOfMonth) ||
      !ReadUnsigned(pEntries, "X-Korvalin-MonthsOfYear", lOptions.TriggerMonthsOfYear) ||
      !ReadUnsigned(pEntries, "X-Korvalin-DaysOfWeek", lOptions.TriggerDaysOfWeek))
    return false;
  // Assigned only after everything was read, so the caller's options stay as they were on failure.
  pOptions = lOptions;
  return true;
}
