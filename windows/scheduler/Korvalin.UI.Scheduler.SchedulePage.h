// The Schedule page of the scheduler dialog without widgets: the controls of the one trigger
// of a task (once, daily every n days, weekly on a day, monthly on days of the month or on a
// week and days of the week), their conversion to and from TTriggerOptions, their enabled
// states and the checks before a task is saved.
//
// The page offers no idle trigger: a systemd timer has none. A weekly schedule runs every
// week (systemd's calendar has no "every n weeks"), so the weekly trigger's interval is 1.
//
// Threads: main thread only.
#pragma once

#include "windows/scheduler/Qiv.Scheduler.Units.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

class TSchedulePageCore
{
public:
  enum class TKind { None, Once, Daily, Weekly, Monthly };
  enum class TMonthlyForm { None, OnDays, OnWeek };

  // The controls.
  TKind Kind = TKind::Once;
  TMonthlyForm MonthlyForm = TMonthlyForm::OnDays;
  QDate StartDate;
  QTime StartTime;
  int DailyInterval = 1;  // 1 to 365
  int WeeklyDay = 0;      // 0 Monday ... 6 Sunday
  uint32_t MonthDays = 0; // item i checked: bit i (day i+1)
  int MonthWeek = 0;      // 0 first ... 4 last; -1 none
  uint32_t WeekDays = 0;  // item i checked: bit i (0 Sunday)
  // The unsupported-settings notice: the controls are locked until ModifySchedule.
  bool Locked = false;

  // The defaults of a shown dialog: today, at the next full hour of pNow (after 23:00 the
  // hour 00:00 of the same day).
  void SetDefaults(const QDateTime& pNow);

  // The trigger of the controls; every month, no repetition.
  TTriggerOptions GetTriggerOptions() const;
  // Sets the controls from a trigger; raises EUnknownEnumException for a kind the page has
  // no controls for (idle, boot, logon). Repetition values lock the page.
  void SetTriggerOptions(const TTriggerOptions& pOptions);
  // The kind of the selected controls; ENotImplemented when none, or monthly without form.
  TTaskTriggerType GetTriggerType() const;
  // Unlocks the controls after the notice.
  void ModifySchedule() { Locked = false; }

  // Enabled states.
  bool DailyIntervalEnabled() const { return !Locked && Kind == TKind::Daily; }
  bool WeeklyDayEnabled() const { return !Locked && Kind == TKind::Weekly; }
  bool MonthlyFormsEnabled() const { return !Locked && Kind == TKind::Monthly; }
  bool MonthDaysEnabled() const { return MonthlyFormsEnabled() && MonthlyForm == TMonthlyForm::OnDays; }
  bool MonthWeekEnabled() const { return MonthlyFormsEnabled() && MonthlyForm == TMonthlyForm::OnWeek; }

  // Once, daily and weekly always; monthly with a day checked, or a week and a day of the week.
  bool IsScheduleComplete() const;
  // Empty when the schedule can be saved at pNow, else the warning: "The scheduling options
  // are incomplete." or "The configured start date/time is in the past.".
  QString CheckBeforeSaving(const QDateTime& pNow) const;
  // The notice shown while the page is locked.
  static QString UnsupportedTitle();
  static QString UnsupportedText();
};
