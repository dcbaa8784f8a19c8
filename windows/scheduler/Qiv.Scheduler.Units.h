// The scheduled tasks as systemd user units: one "korvalin-<name>.timer" and its
// "korvalin-<name>.service" per task in the user's unit folder. This file holds what the
// units are made of and read back from, without a service manager:
//
// - the trigger record and its readable text;
// - the unit name of a task (the UTF-8 name escaped as systemd escapes unit names, ":" too,
//   so that the name comes back from the file name alone);
// - ExecStart= arguments written and read by systemd's rules: each argument in double
//   quotes, "\" and "\"" escaped, "%" written "%%" (specifiers), "$" written "$$"
//   (environment variables), control characters and bytes that are not UTF-8 as "\xNN";
//   the bytes come from the lossless file-name codec, so any path comes back unchanged. A
//   line break cannot stand in a unit's value and is refused, as is U+0000;
// - the calendar expressions of a trigger (OnCalendar=) and the run times they give;
// - the unit files' texts and a reader of their sections and keys.
//
// The trigger's own values are kept in "X-Korvalin-..." keys of the timer (systemd skips
// keys that begin with "X-"), so that a task is read back exactly as it was written.
//
// Pure functions; any thread may call.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <cstdint>
#include <utility>

// The kinds of trigger, in the order of the stored ordinals.
enum TTaskTriggerType : int {
  TASK_TIME_TRIGGER_ONCE = 0,
  TASK_TIME_TRIGGER_DAILY = 1,
  TASK_TIME_TRIGGER_WEEKLY = 2,
  TASK_TIME_TRIGGER_MONTHLYDATE = 3,
  TASK_TIME_TRIGGER_MONTHLYDOW = 4,
  TASK_EVENT_TRIGGER_ON_IDLE = 5,
  TASK_EVENT_TRIGGER_AT_SYSTEMSTART = 6,
  TASK_EVENT_TRIGGER_AT_LOGON = 7
};

// "once", "daily", "weekly", "monthly_date", "monthly_dow", "on_idle", "at_system_start",
// "at_logon"; EUnknownEnumException "Unknown enumerator of type TTaskTriggerType:" and the
// ordinal for any other value.
QString TriggerTypeToKey(TTaskTriggerType pType);
// The kind of a key; false for an unknown key.
bool TriggerTypeFromKey(const QString& pKey, TTaskTriggerType& pType);

// Bits of the day-of-week mask.
constexpr uint32_t cSunday = 0x01, cMonday = 0x02, cTuesday = 0x04, cWednesday = 0x08, cThursday = 0x10, cFriday = 0x20,
                   cSaturday = 0x40;
// Bits of the weeks-of-month mask.
constexpr uint32_t cFirstWeek = 0x01, cSecondWeek = 0x02, cThirdWeek = 0x04, cFourthWeek = 0x08, cLastWeek = 0x10;
// All twelve months.
constexpr uint32_t cAllMonths = 0x0FFF;

// One trigger of a task. Masks: TriggerDaysOfMonth bit n = day n+1; TriggerMonthsOfYear bit
// 0 = January; TriggerDaysOfWeek and TriggerWeeksOfMonth as the constants above.
// TriggerInterval: days between runs (daily) or weeks between runs (weekly). The
// repetition fields are never written to a task and read back as 0.
struct TTriggerOptions
{
  TTaskTriggerType TriggerType = TASK_TIME_TRIGGER_ONCE;
  QDate TriggerDate;
  QTime TriggerTime;
  uint32_t TriggerInterval = 0;
  uint32_t TriggerDaysOfMonth = 0;
  uint32_t TriggerWeeksOfMonth = 0;
  uint32_t TriggerMonthsOfYear = 0;
  uint32_t TriggerDaysOfWeek = 0;
  uint32_t MinutesInterval = 0;
  uint32_t MinutesDuration = 0;
  uint32_t RgFlags = 0;

  static TTriggerOptions Create(TTaskTriggerType pTriggerType, const QDate& pTriggerDate, const QTime& pTriggerTime,
                                uint32_t pTriggerInterval, uint32_t pTriggerDaysOfMonth, uint32_t pTriggerWeeksOfMonth,
                                uint32_t pTriggerMonthsOfYear, uint32_t pTriggerDaysOfWeek, uint32_t pMinutesInterval,
                                uint32_t pMinutesDuration, uint32_t pRgFlags);
  // Once, today, at the current time of day (whole seconds); every other field 0.
  static TTriggerOptions Empty();

  // The readable schedule: "At {0} on {1}", "At {0} {1}", "Weekly at {0} every {1}", "At {0}
  // on day {1} of {2}", "Runs on the {0} {1}, each {2}"; empty for idle, boot and logon.
  QString ToString() const;

  bool operator==(const TTriggerOptions&) const = default;
};

// The unit-name prefix of the program's tasks.
inline constexpr const char* cTaskUnitPrefix = "korvalin-";

// An empty text when pName can be a task's name, else why not: empty, longer than a unit
// name allows, or holding "/" or a control character (a line break included).
QString CheckTaskName(const QString& pName);
// "korvalin-" + the escaped name, without the unit type; CheckTaskName must pass.
QString TaskUnitStem(const QString& pName);
// The task name of a unit stem; false when the stem is none of ours or not escaped right.
bool TaskNameOfUnitStem(const QString& pStem, QString& pName);

// An empty text when pArgument can stand in ExecStart=, else the reason (a line break,
// U+0000).
QString CheckExecArgument(const QString& pArgument);
// An empty text when pProgram can be the program of ExecStart=, else the reason: systemd
// wants an absolute path without quotes, backslashes or control characters there.
QString CheckExecProgram(const QString& pProgram);
// One argument by systemd's rules (see above), in double quotes; CheckExecArgument must pass.
// The program (pProgram) keeps "$" as it is: systemd expands variables in the arguments
// only.
QByteArray EscapeExecArgument(const QString& pArgument, bool pProgram = false);
// The value of ExecStart= for the program and its arguments; raises EArgumentException with
// the reason of CheckExecProgram or CheckExecArgument (and the value) when one cannot be
// written.
QByteArray ExecStartValue(const QString& pProgram, const QStringList& pArguments);
// The arguments (the program first) of an ExecStart= value, by systemd's rules: quoted and
// unquoted words, the C escapes, "%%", and "$$" in the arguments; the program's prefixes
// ("-", "@", ":", "+", "!") dropped. False for a value that systemd would refuse (an open quote, a bad escape, a
// lone "%" or "$" sign, which would expand to something else).
bool ParseExecStartValue(const QByteArray& pValue, QStringList& pArguments);

// The OnCalendar= expressions of a trigger (one or two; none for idle, boot and logon).
// Raises EArgumentException where systemd has no calendar for the trigger: a weekly trigger
// every n > 1 weeks, an empty mask of days or months, a daily interval 0.
//
// A daily trigger every n days repeats the day of the month by n ("*-*-02/3": days 2, 5, 8,
// ... of every month), the first day of the series being the earliest day of the month
// that falls on the start day's series; the count starts again with every month.
QStringList CalendarExpressions(const TTriggerOptions& pOptions);
// The next pCount run times of the trigger after pAfter (local time, whole seconds), as
// the timer of CalendarExpressions runs them; fewer for a single run, none for the event
// triggers. Looks ahead at most 30 years.
QList<QDateTime> NextRunTimes(const TTriggerOptions& pOptions, const QDateTime& pAfter, int pCount);

// The service unit: its description names the task; a one-shot ExecStart=.
QByteArray ServiceUnitText(const QString& pTaskName, const QString& pProgram, const QStringList& pArguments);
// The timer unit: OnCalendar= lines, or OnStartupSec=0 (the user manager's start, which is
// the first logon of the user, wanted by default.target) or OnBootSec=0 (the machine's start;
// a user manager that runs from boot needs "loginctl enable-linger"); the trigger's values
// in X-Korvalin- keys.
QByteArray TimerUnitText(const QString& pTaskName, const TTriggerOptions& pOptions);

// The keys of a unit file, in order: section, key, raw value (continued lines joined).
struct TUnitEntry
{
  QString Section;
  QString Key;
  QByteArray Value;
};
QList<TUnitEntry> ParseUnitText(const QByteArray& pText);
// The last value of pKey in pSection; false when there is none.
bool FindUnitValue(const QList<TUnitEntry>& pEntries, const QString& pSection, const QString& pKey, QByteArray& pValue);
// The trigger stored in a timer's text; false when a value is missing or malformed.
bool TriggerOptionsOfTimer(const QList<TUnitEntry>& pEntries, TTriggerOptions& pOptions);
