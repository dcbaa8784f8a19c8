/*
 * Converts between the page's controls and TTriggerOptions and judges whether the controls form a
 * schedule that can be saved. SetTriggerOptions loads a task's trigger into the controls, and
 * GetTriggerOptions builds a trigger from them, taking its kind from GetTriggerType. Because
 * GetTriggerType throws on an unfinished choice, CheckBeforeSaving should pass before a trigger is
 * requested. Weekdays exist in two forms: WeeklyDay is an item number starting at Monday, WeekDays
 * a bit mask starting at Sunday.
 */
#include "windows/scheduler/Korvalin.UI.Scheduler.SchedulePage.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"

namespace {

// The weekly box's items, Monday first, as day-of-week bits.
constexpr uint32_t cWeeklyItemBits[] = {cMonday, cTuesday, cWednesday, cThursday, cFriday, cSaturday, cSunday};

} // namespace

void TSchedulePageCore::SetDefaults(const QDateTime& pNow)
{
  StartDate = pNow.date();
  // At 14:20 this gives 15:00. The remainder keeps the hour within 0 to 23, since QTime(24, 0)
  // would be an invalid time.
  StartTime = QTime((pNow.time().hour() + 1) % 24, 0);
}

TTaskTriggerType TSchedulePageCore::GetTriggerType() const
{
  switch (Kind) {
  case TKind::Once: return TASK_TIME_TRIGGER_ONCE;
  case TKind::Daily: return TASK_TIME_TRIGGER_DAILY;
  case TKind::Weekly: return TASK_TIME_TRIGGER_WEEKLY;
  case TKind::Monthly:
    if (MonthlyForm == TMonthlyForm::OnDays)
      return TASK_TIME_TRIGGER_MONTHLYDATE;
    if (MonthlyForm == TMonthlyForm::OnWeek)
      return TASK_TIME_TRIGGER_MONTHLYDOW;
    throw ENotImplemented(ResStr("None of the monthly Schedule Task options (on day X, every Xth week) is checked!"));
  default: throw ENotImplemented(ResStr("None of the Schedule Task options (once, daily, weekly) is checked!"));
  }
}

// The date, time and day masks are filled in whatever the kind is; TriggerType tells which kind of
// schedule was selected.
TTriggerOptions TSchedulePageCore::GetTriggerOptions() const
{
  TTriggerOptions lOptions;
  lOptions.TriggerType = GetTriggerType();
  lOptions.TriggerDate = StartDate;
  lOptions.TriggerTime = StartTime;
  lOptions.TriggerInterval =
      lOptions.TriggerType == TASK_TIME_TRIGGER_WEEKLY ? 1u : static_cast<uint32_t>(DailyInterval);
  lOptions.TriggerDaysOfMonth = MonthDays;
  // The item number becomes one bit: item 0 gives 1, item 2 gives 4, item 4 gives 16. The range
  // test keeps -1 (no week) out of the shift, where a negative count is undefined, and gives an
  // empty mask.
  lOptions.TriggerWeeksOfMonth = MonthWeek >= 0 && MonthWeek <= 4 ? 1u << MonthWeek : 0u;
  // A weekly trigger takes its day from the single-choice box through the table, so item 0 becomes
  // cMonday. qBound keeps the index inside the table.
  lOptions.TriggerDaysOfWeek =
      lOptions.TriggerType == TASK_TIME_TRIGGER_WEEKLY ? cWeeklyItemBits[qBound(0, WeeklyDay, 6)] : WeekDays;
  lOptions.TriggerMonthsOfYear = cAllMonths;
  return lOptions;
}

void TSchedulePageCore::SetTriggerOptions(const TTriggerOptions& pOptions)
{
  // Runs before any other control is set, so an unknown kind throws with the page unchanged.
  switch (pOptions.TriggerType) {
  case TASK_TIME_TRIGGER_ONCE: Kind = TKind::Once; break;
  case TASK_TIME_TRIGGER_DAILY: Kind = TKind::Daily; break;
  case TASK_TIME_TRIGGER_WEEKLY: Kind = TKind::Weekly; break;
  case TASK_TIME_TRIGGER_MONTHLYDATE:
    Kind = TKind::Monthly;
    MonthlyForm = TMonthlyForm::OnDays;
    break;
  case TASK_TIME_TRIGGER_MONTHLYDOW:
    Kind = TKind::Monthly;
    MonthlyForm = TMonthlyForm::OnWeek;
    break;
  default:
    throw EUnknownEnumException(QStringLiteral("Unknown enumerator of type TTaskTriggerType:") +
                                QString::number(static_cast<int>(pOptions.TriggerType)));
  }
  StartTime = pOptions.TriggerTime;
  StartDate = pOptions.TriggerDate;
  // Loads just the controls that belong to the kind; those of the other kinds keep their earlier
  // values.
  switch (pOptions.TriggerType) {
  case TASK_TIME_TRIGGER_DAILY: DailyInterval = static_cast<int>(pOptions.TriggerInterval); break;
  case TASK_TIME_TRIGGER_WEEKLY:
    // The box holds one day: a single day selects it, several leave the box as it is.
    for (int i = 0; i < 7; ++i)
      if (pOptions.TriggerDaysOfWeek == cWeeklyItemBits[i])
        WeeklyDay = i;
    break;
  case TASK_TIME_TRIGGER_MONTHLYDATE: MonthDays = pOptions.TriggerDaysOfMonth; break;
  case TASK_TIME_TRIGGER_MONTHLYDOW:
    // Any value other than these four, the first week's included, selects item 0.
    switch (pOptions.TriggerWeeksOfMonth) {
    case cSecondWeek: MonthWeek = 1; break;
    case cThirdWeek: MonthWeek = 2; break;
    case cFourthWeek: MonthWeek = 3; break;
    case cLastWeek: MonthWeek = 4; break;
    default: MonthWeek = 0;
    }
    WeekDays = pOptions.TriggerDaysOfWeek & 0x7F;
    break;
  default: break;
  }
  // GetTriggerOptions copies none of these three values from the page, so saving would drop them;
  // locking warns the user first. It is a plain assignment, so loading a trigger without them
  // unlocks the page again.
  Locked = pOptions.MinutesDuration != 0 || pOptions.MinutesInterval != 0 || pOptions.RgFlags != 0;
}

bool TSchedulePageCore::IsScheduleComplete() const
{
  switch (Kind) {
  case TKind::Once:
  case TKind::Daily:
  case TKind::Weekly: return true;
  case TKind::Monthly:
    // The mask covers 31 days, bits 0 to 30. Bit 31 stands for no day and cannot make the schedule
    // complete.
    if (MonthlyForm == TMonthlyForm::OnDays)
      return (MonthDays & 0x7FFFFFFF) != 0;
    if (MonthlyForm == TMonthlyForm::OnWeek)
      return MonthWeek >= 0 && (WeekDays & 0x7F) != 0;
    return false;
  default: return false;
  }
}

QString TSchedulePageCore::CheckBeforeSaving(const QDateTime& pNow) const
{
  if (!IsScheduleComplete())
    return ResStr("The scheduling options are incomplete.");
  // A start equal to pNow still passes. The rule holds for repeating kinds too: a daily schedule
  // whose start date was yesterday is refused.
  if (QDateTime(StartDate, StartTime) < pNow)
    return ResStr("The configured start date/time is in the past.");
  return {};
}

QString TSchedulePageCore::UnsupportedTitle()
{
  return ResStr("Unsupported schedule settings");
}

QString TSchedulePageCore::UnsupportedText()
{
  return ResStr("The current task uses unsupported schedule settings. If you modify this task's schedule settings, "
                "they will be overwritten.");
}
