// The Schedule page's controls as a trigger and back, their enabled states and the checks
// before a task is saved.
#include "core/base/Qiv.Exceptions.h"
#include "tests/support/TestSupport.h"
#include "windows/scheduler/Korvalin.UI.Scheduler.SchedulePage.h"

#include <gtest/gtest.h>

namespace {

TSchedulePageCore Page(TSchedulePageCore::TKind pKind)
{
  TSchedulePageCore lPage;
  lPage.SetDefaults(QDateTime(QDate(2027, 1, 2), QTime(9, 41)));
  lPage.Kind = pKind;
  return lPage;
}

} // namespace

// Days of the month, the week of the month and the days of the week as masks and back; the
// weekly box maps Monday to Sunday onto the day bits; a weekly trigger runs every week.
TEST(SchedulePage, ControlsAndTriggerMasks)
{
  TSchedulePageCore lPage = Page(TSchedulePageCore::TKind::Monthly);
  lPage.MonthlyForm = TSchedulePageCore::TMonthlyForm::OnDays;
  lPage.MonthDays = 1u | (1u << 30);
  const TTriggerOptions lByDate = lPage.GetTriggerOptions();
  EXPECT_EQ(lByDate.TriggerType, TASK_TIME_TRIGGER_MONTHLYDATE);
  EXPECT_EQ(lByDate.TriggerDaysOfMonth, 1u | (1u << 30));
  EXPECT_EQ(lByDate.TriggerMonthsOfYear, cAllMonths);
  EXPECT_EQ(lByDate.TriggerTime, QTime(10, 0));
  TSchedulePageCore lLoaded;
  lLoaded.SetTriggerOptions(lByDate);
  EXPECT_EQ(lLoaded.MonthDays, 1u | (1u << 30));
  EXPECT_EQ(lLoaded.Kind, TSchedulePageCore::TKind::Monthly);
  EXPECT_EQ(lLoaded.MonthlyForm, TSchedulePageCore::TMonthlyForm::OnDays);

  // The last Friday.
  lPage.MonthlyForm = TSchedulePageCore::TMonthlyForm::OnWeek;
  lPage.MonthWeek = 4;
  lPage.WeekDays = cFriday;
  const TTriggerOptions lByWeek = lPage.GetTriggerOptions();
  EXPECT_EQ(lByWeek.TriggerType, TASK_TIME_TRIGGER_MONTHLYDOW);
  EXPECT_EQ(lByWeek.TriggerWeeksOfMonth, cLastWeek);
  EXPECT_EQ(lByWeek.TriggerDaysOfWeek, cFriday);
  EXPECT_EQ(CalendarExpressions(lByWeek), QStringList{S("Fri *-*~07/1 10:00:00")});
  lLoaded.SetTriggerOptions(lByWeek);
  EXPECT_EQ(lLoaded.MonthWeek, 4);
  EXPECT_EQ(lLoaded.WeekDays, cFriday);

  const uint32_t lWeeklyBits[] = {cMonday, cTuesday, cWednesday, cThursday, cFriday, cSaturday, cSunday};
  TSchedulePageCore lWeekly = Page(TSchedulePageCore::TKind::Weekly);
  lWeekly.DailyInterval = 3;
  for (int i = 0; i < 7; ++i) {
    lWeekly.WeeklyDay = i;
    const TTriggerOptions lOptions = lWeekly.GetTriggerOptions();
    EXPECT_EQ(lOptions.TriggerDaysOfWeek, lWeeklyBits[i]) << i;
    EXPECT_EQ(lOptions.TriggerInterval, 1u) << "systemd runs a weekly timer every week";
    EXPECT_NO_THROW(CalendarExpressions(lOptions));
    TSchedulePageCore lBack;
    lBack.SetTriggerOptions(lOptions);
    EXPECT_EQ(lBack.WeeklyDay, i);
  }
  // Two days do not fit the box, which keeps its day.
  TSchedulePageCore lTwoDays;
  lTwoDays.WeeklyDay = 5;
  TTriggerOptions lMondayThursday = lWeekly.GetTriggerOptions();
  lMondayThursday.TriggerDaysOfWeek = cMonday | cThursday;
  lTwoDays.SetTriggerOptions(lMondayThursday);
  EXPECT_EQ(lTwoDays.WeeklyDay, 5);

  TSchedulePageCore lDaily = Page(TSchedulePageCore::TKind::Daily);
  lDaily.DailyInterval = 3;
  EXPECT_EQ(lDaily.GetTriggerOptions().TriggerInterval, 3u);
  EXPECT_EQ(CalendarExpressions(lDaily.GetTriggerOptions()), QStringList{S("*-*-02/3 10:00:00")});
}

// Kinds without controls, and no kind, are refused; repetition values lock the page until
// the schedule is modified; the controls follow the kind.
TEST(SchedulePage, KindsStatesAndLock)
{
  for (const TTaskTriggerType lType :
       {TASK_EVENT_TRIGGER_ON_IDLE, TASK_EVENT_TRIGGER_AT_SYSTEMSTART, TASK_EVENT_TRIGGER_AT_LOGON}) {
    TSchedulePageCore lPage;
    TTriggerOptions lOptions;
    lOptions.TriggerType = lType;
    try {
      lPage.SetTriggerOptions(lOptions);
      ADD_FAILURE() << "loaded kind " << lType;
    } catch (const EUnknownEnumException& lError) {
      EXPECT_EQ(lError.Message(), S("Unknown enumerator of type TTaskTriggerType:") + QString::number(lType));
    }
  }
  TSchedulePageCore lNone = Page(TSchedulePageCore::TKind::None);
  EXPECT_THROW(lNone.GetTriggerType(), ENotImplemented);
  TSchedulePageCore lMonthly = Page(TSchedulePageCore::TKind::Monthly);
  lMonthly.MonthlyForm = TSchedulePageCore::TMonthlyForm::None;
  EXPECT_THROW(lMonthly.GetTriggerType(), ENotImplemented);

  TSchedulePageCore lPage = Page(TSchedulePageCore::TKind::Daily);
  EXPECT_TRUE(lPage.DailyIntervalEnabled());
  EXPECT_FALSE(lPage.WeeklyDayEnabled());
  EXPECT_FALSE(lPage.MonthDaysEnabled());
  TTriggerOptions lRepeating = lPage.GetTriggerOptions();
  lRepeating.MinutesInterval = 15;
  lPage.SetTriggerOptions(lRepeating);
  EXPECT_TRUE(lPage.Locked);
  EXPECT_FALSE(lPage.DailyIntervalEnabled());
  lPage.ModifySchedule();
  EXPECT_TRUE(lPage.DailyIntervalEnabled());
  EXPECT_EQ(lPage.GetTriggerOptions().MinutesInterval, 0u);
  lPage.Kind = TSchedulePageCore::TKind::Monthly;
  lPage.MonthlyForm = TSchedulePageCore::TMonthlyForm::OnWeek;
  EXPECT_TRUE(lPage.MonthWeekEnabled());
  EXPECT_FALSE(lPage.MonthDaysEnabled());
}

// A monthly schedule needs its days; a start in the past is refused, also for repeating
// kinds, and after 23:00 the proposed start (00:00 of the same day) is in the past.
TEST(SchedulePage, ChecksBeforeSaving)
{
  const QDateTime lNow(QDate(2027, 1, 2), QTime(9, 41));
  TSchedulePageCore lMonthly = Page(TSchedulePageCore::TKind::Monthly);
  lMonthly.MonthlyForm = TSchedulePageCore::TMonthlyForm::OnDays;
  EXPECT_EQ(lMonthly.CheckBeforeSaving(lNow), S("The scheduling options are incomplete."));
  lMonthly.MonthDays = 1u << 14;
  EXPECT_EQ(lMonthly.CheckBeforeSaving(lNow), QString());
  lMonthly.MonthlyForm = TSchedulePageCore::TMonthlyForm::OnWeek;
  lMonthly.MonthWeek = 1;
  EXPECT_FALSE(lMonthly.IsScheduleComplete());
  lMonthly.WeekDays = cSunday;
  EXPECT_TRUE(lMonthly.IsScheduleComplete());

  TSchedulePageCore lDaily = Page(TSchedulePageCore::TKind::Daily);
  EXPECT_EQ(lDaily.CheckBeforeSaving(lNow.addSecs(3600)), S("The configured start date/time is in the past."));

  TSchedulePageCore lLate;
  const QDateTime lEvening(QDate(2027, 1, 2), QTime(23, 20));
  lLate.SetDefaults(lEvening);
  EXPECT_EQ(lLate.StartTime, QTime(0, 0));
  EXPECT_EQ(lLate.StartDate, QDate(2027, 1, 2));
  EXPECT_EQ(lLate.CheckBeforeSaving(lEvening), S("The configured start date/time is in the past."));
}
