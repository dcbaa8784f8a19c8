// The interval picker on a fixed "today" (Wednesday, 16 December 2026, 10:30): the span and
// the bounds of every choice, the manual range typed or picked, the time-since row, Cancel
// and Esc, and the drop-down field with its check box.
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.Timespan.h"
#include "core/time/Qiv.FormatSettings.h"
#include "gui/foundation/Qiv.UI.IntervalPickerPopup.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Freezes the popup's clock and compares what its choices, edits and field report with dates
// worked out by hand. MakePopup passes this value in through SetToday, Choice finds the radio
// button to click, and Day, EndOfDay and NearlyEqual build and compare the expected bounds. The
// 10:30 matters: expected starts are midnights, so a start that kept the clock's time would be
// 10.5 hours off.
const TDateTime cToday = EncodeDateTime(2026, 12, 16, 10, 30, 0, 0);
// Marks an open end: the cases that use it expect ReadEnd to give MaxDateTime and the end's check
// to be off.
const TDateTime cNoEnd = MaxDateTime;

TDateTime Day(int pYear, int pMonth, int pDay)
{
  return EncodeDate(pYear, pMonth, pDay);
}

// The last whole second of the day, so an end is inclusive and lies one second before the next
// Day.
TDateTime EndOfDay(int pYear, int pMonth, int pDay)
{
  return EncodeDateTime(pYear, pMonth, pDay, 23, 59, 59, 0);
}

TIntervalDefinitions AllIntervals()
{
  TIntervalDefinitions lAll;
  // Walks the ordinals from 0, so CustomInterval has to stay the last member and the values must
  // have no gaps; a definition placed after it would not be offered to the tests.
  for (int i = 0; i <= static_cast<int>(TIntervalDefinition::CustomInterval); ++i)
    lAll.Include(static_cast<TIntervalDefinition>(i));
  return lAll;
}

// A popup on the fixed day with every choice.
std::unique_ptr<TQivIntervalPickerPopup> MakePopup(TIntervalDefinitions pIntervals = AllIntervals())
{
  auto lPopup = std::make_unique<TQivIntervalPickerPopup>();
  // The clock goes in before the choices, so that texts depending on the date, such as "This month
  // (December)", can be built from cToday.
  lPopup->SetToday([] { return cToday; });
  lPopup->SetPredefinedIntervals(pIntervals);
  return lPopup;
}

// Gives nullptr for a definition the popup holds no button for; the callers that use the result at
// once rely on having set AllIntervals.
TIntervalRadioButton* Choice(const TQivIntervalPickerPopup& pPopup, TIntervalDefinition pDefinition)
{
  for (TIntervalRadioButton* lChoice : pPopup.Choices())
    if (lChoice->IntervalDefinition() == pDefinition)
      return lChoice;
  return nullptr;
}

bool NearlyEqual(TDateTime a, TDateTime b)
{
  // A TDateTime counts days, so 1.0 / 86400 is one second. The tolerance absorbs floating-point
  // rounding yet still tells 23:59:59 from the midnight after it.
  return std::abs(a - b) < 1.0 / 86400 / 10; // a tenth of a second
}

TEST(IntervalPicker, EveryChoiceGivesItsSpanOnAFixedToday)
{
  struct TCase
  {
    TIntervalDefinition Definition;
    const char* Caption;
    TDateTime Start;
    TDateTime End;
  };
  // Periods still running have no end, finished ones stop at 23:59:59. With the 16th a Wednesday,
  // this week starts on Monday the 14th and last week runs from the 7th to the 13th.
  const TCase cCases[] = {
      {TIntervalDefinition::ThisDay, "Today", Day(2026, 12, 16), cNoEnd},
      {TIntervalDefinition::Yesterday, "Yesterday", Day(2026, 12, 15), EndOfDay(2026, 12, 15)},
      {TIntervalDefinition::ThisWeek, "This week (Monday - Today)", Day(2026, 12, 14), cNoEnd},
      {TIntervalDefinition::LastWeek, "Last week (Monday - Sunday)", Day(2026, 12, 7), EndOfDay(2026, 12, 13)},
      {TIntervalDefinition::ThisMonth, "This month (December)", Day(2026, 12, 1), cNoEnd},
      {TIntervalDefinition::LastMonth, "Last month (November)", Day(2026, 11, 1), EndOfDay(2026, 11, 30)},
      {TIntervalDefinition::ThisYear, "This year (2026)", Day(2026, 1, 1), cNoEnd},
      {TIntervalDefinition::LastYear, "Last year (2025)", Day(2025, 1, 1), EndOfDay(2025, 12, 31)},
  };
  // One popup serves all cases, so each click also has to replace the choice made before it.
  std::unique_ptr<TQivIntervalPickerPopup> lPopup = MakePopup();
  lPopup->show();
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Caption);
    TIntervalRadioButton* lChoice = Choice(*lPopup, lCase.Definition);
    ASSERT_NE(lChoice, nullptr);
    EXPECT_EQ(lChoice->text(), QString::fromUtf8(lCase.Caption));
    // A new spy per case, so the count below covers this click alone.
    QSignalSpy lChanged(lPopup.get(), &TQivIntervalPickerPopup::Changed);
    QTest::mouseClick(lChoice, Qt::LeftButton, Qt::NoModifier, QPoint(8, lChoice->height() / 2));
    EXPECT_TRUE(lChoice->isChecked());
    EXPECT_GE(lChanged.count(), 1);
    // The relative span is compared first, then the dates it resolves to on cToday; either could
    // be wrong while the other is right.
    EXPECT_TRUE(lPopup->Timespan().Equals(TIntervalDefinitionHelper::ToTimespan(lCase.Definition)));
    EXPECT_TRUE(NearlyEqual(lPopup->ReadStart(), lCase.Start)) << lPopup->ReadStart();
    EXPECT_TRUE(NearlyEqual(lPopup->ReadEnd(), lCase.End)) << lPopup->ReadEnd();
    EXPECT_EQ(lPopup->EndChecked(), lCase.End != cNoEnd);
    EXPECT_FALSE(lPopup->CalendarsVisible());
    EXPECT_EQ(lPopup->GetIntervalCaption(false), lChoice->IntervalDescription());
  }
  // The whole time span: no restriction.
  TIntervalRadioButton* lWhole = Choice(*lPopup, TIntervalDefinition::FullRange);
  QTest::mouseClick(lWhole, Qt::LeftButton, Qt::NoModifier, QPoint(8, lWhole->height() / 2));
  EXPECT_TRUE(lPopup->Timespan().Equals(TTimespan::Unrestricted()));
  EXPECT_EQ(lPopup->GetIntervalCaption(false), QStringLiteral("No restriction"));
  EXPECT_EQ(lPopup->LabelFrom()->text(), QStringLiteral("No restriction"));
  // Within the last 3 weeks: exactly 21 days back, no end.
  lPopup->SpinEditSince()->setValue(3);
  // The index is the unit's ordinal, so the entries must stand in the order of TDateValue. Setting
  // the two controls is enough to make this row the current span; its radio button is not clicked.
  lPopup->ComboboxSince()->setCurrentIndex(static_cast<int>(dvWeeks));
  EXPECT_TRUE(lPopup->Timespan().Equals(TTimespan::Create(0, 3, dvWeeks, true)));
  // 3 weeks are 21 days: 16 December less 21 days is 25 November, at midnight.
  EXPECT_TRUE(NearlyEqual(lPopup->ReadStart(), Day(2026, 11, 25))) << lPopup->ReadStart();
  EXPECT_FALSE(lPopup->EndChecked());
  EXPECT_EQ(lPopup->GetIntervalCaption(false), QStringLiteral("Within the last 3 weeks"));
}

TEST(IntervalPicker, ANewPopupHoldsTheLast36MonthsUntilChoicesAreSet)
{
  TQivIntervalPickerPopup lPopup;
  lPopup.SetToday([] { return cToday; });
  TIntervalRadioButton* lManual = lPopup.CheckedChoice();
  ASSERT_NE(lManual, nullptr);
  EXPECT_EQ(lManual->IntervalDefinition(), TIntervalDefinition::CustomInterval);
  EXPECT_TRUE(lManual->isHidden());
  EXPECT_FALSE(lPopup.Timespan().IsRelative());
  // The initial range is absolute and exists before SetToday is called, so it is measured from the
  // real date and not from cToday.
  const TDateTime lToday = DateOf(Now());
  EXPECT_TRUE(NearlyEqual(lPopup.ReadStart(), IncMonth(lToday, -36)));
  // Tomorrow's midnight less one second, that is 23:59:59 today.
  EXPECT_TRUE(NearlyEqual(lPopup.ReadEnd(), lToday + 1 - EncodeTime(0, 0, 1, 0)));
  TIntervalDefinitions lSome;
  // Included in the reverse of the expected order, to show that the buttons do not follow the
  // order of inclusion.
  lSome.Include(TIntervalDefinition::LastWeek);
  lSome.Include(TIntervalDefinition::ThisDay);
  lPopup.SetPredefinedIntervals(lSome);
  // Three buttons for two included definitions: the list also holds one that is not offered, which
  // is why the loop below skips hidden buttons.
  ASSERT_EQ(lPopup.Choices().size(), 3);
  EXPECT_EQ(lPopup.Choices().first()->IntervalDefinition(), TIntervalDefinition::ThisDay) << "ordered";
  EXPECT_TRUE(lPopup.Choices().first()->isChecked()) << "the top choice";
  EXPECT_TRUE(lPopup.LabelFrom()->isReadOnly()) << "no manual choice: nothing to type";
  for (TIntervalRadioButton* lChoice : lPopup.Choices()) {
    if (!lChoice->isHidden())
      lChoice->click();
    EXPECT_FALSE(lPopup.CalendarsVisible());
  }
}

TEST(IntervalPicker, TypedDatesSetTheManualRange)
{
  // Dates in numbers, as a user types them.
  TFormatSettings::SetProgramShortDateFormat(QStringLiteral("dd/mm/yyyy"), QLatin1Char('/'));
  std::unique_ptr<TQivIntervalPickerPopup> lPopup = MakePopup();
  lPopup->show();
  const QString lFormat = TFormatSettings::Current()->ShortDateFormat;
  QSignalSpy lChanged(lPopup.get(), &TQivIntervalPickerPopup::Changed);
  lPopup->LabelFrom()->clear();
  // Typed as 04/03/2026. Day and month differ, so reading them the wrong way round would give 3
  // April and fail. Typing alone must move the check to the manual choice.
  QTest::keyClicks(lPopup->LabelFrom(), FormatDateTime(lFormat, Day(2026, 3, 4)));
  lPopup->LabelTo()->clear();
  QTest::keyClicks(lPopup->LabelTo(), FormatDateTime(lFormat, Day(2026, 5, 6)));
  EXPECT_EQ(lPopup->CheckedChoice()->IntervalDefinition(), TIntervalDefinition::CustomInterval);
  EXPECT_TRUE(NearlyEqual(lPopup->ReadStart(), Day(2026, 3, 4)));
  // A typed end date has no time and stands for the whole day, so its last second is expected.
  EXPECT_TRUE(NearlyEqual(lPopup->ReadEnd(), EndOfDay(2026, 5, 6)));
  EXPECT_TRUE(lPopup->Timespan().Equals(TTimespan::Create(lPopup->ReadStart(), lPopup->ReadEnd())));
  EXPECT_TRUE(lPopup->SpanValid());
  // A date in another form parses but counts for nothing; the change is still reported.
  const int lBefore = lChanged.count();
  lPopup->LabelFrom()->clear();
  QTest::keyClicks(lPopup->LabelFrom(), QStringLiteral("2026-1-2"));
  EXPECT_TRUE(NearlyEqual(lPopup->ReadStart(), Day(2026, 3, 4)));
  // A start after the end is kept and shown as invalid.
  lPopup->LabelFrom()->clear();
  QTest::keyClicks(lPopup->LabelFrom(), FormatDateTime(lFormat, Day(2026, 8, 9)));
  EXPECT_GT(lChanged.count(), lBefore);
  EXPECT_FALSE(lPopup->SpanValid());
  EXPECT_EQ(lPopup->LabelFrom()->toolTip(), QStringLiteral("Start date must not be after end date."));
  // The bounds appear as typed, 9 August before 6 May; they are not swapped into order.
  EXPECT_EQ(lPopup->GetIntervalCaption(false), QStringLiteral("Between 09/08/2026 and 06/05/2026"));
  // The format belongs to the program and not to the popup, so it would outlast this test if it
  // were not set again. The EXPECT checks above do not return early, so a failed one does not skip
  // this line.
  TFormatSettings::SetProgramShortDateFormat(QString(), QChar());
}

TEST(IntervalPicker, ARelativeSpanBeyondTheCountGoesIntoTheRowInLargerUnits)
{
  std::unique_ptr<TQivIntervalPickerPopup> lPopup = MakePopup();
  lPopup->SetTimespan(TTimespan::Create(0, 2000, dvDays, true));
  int lCount = 0;
  // The expected unit and count come from the same helper, with lCount filled as an output; the
  // test thus fixes that the row agrees with it, not the numbers themselves.
  const TDateValue lUnit = TDateValueHelper::FromDays(2000, lCount);
  // If the helper kept days, the checks below would say nothing about a change of unit.
  ASSERT_NE(lUnit, dvDays);
  EXPECT_EQ(lPopup->SpinEditSince()->value(), lCount);
  EXPECT_EQ(lPopup->ComboboxSince()->currentIndex(), static_cast<int>(lUnit));
  EXPECT_EQ(lPopup->CheckedChoice()->IntervalDefinition(), TIntervalDefinition::CustomTimeSince);
  // A span that a choice has checks that choice.
  lPopup->SetTimespan(TIntervalDefinitionHelper::ToTimespan(TIntervalDefinition::LastMonth));
  EXPECT_EQ(lPopup->CheckedChoice()->IntervalDefinition(), TIntervalDefinition::LastMonth);
}

TEST(IntervalPicker, CancelRestoresTheSpanOfTheOpeningEscapeKeepsTheCurrentOne)
{
  for (const bool lCancel : {true, false}) {
    TQivIntervalPickerPanel lField;
    lField.Popup()->SetToday([] { return cToday; });
    lField.SetPredefinedIntervals(AllIntervals());
    lField.resize(250, 24);
    lField.show();
    lField.Popup()->SetShowButtons(true);
    // The span held at this moment, still the full range, is the one Cancel has to bring back; the
    // choice of last year comes after it.
    lField.TogglePopup();
    ASSERT_TRUE(lField.PopupVisible());
    Choice(*lField.Popup(), TIntervalDefinition::LastYear)->click();
    // Cancel is found as the last button among the popup's children, so a button added behind it
    // would be clicked instead.
    if (lCancel)
      lField.Popup()->findChildren<QAbstractButton*>().constLast()->click(); // Cancel
    else
      QTest::keyClick(lField.Popup(), Qt::Key_Escape);
    EXPECT_FALSE(lField.PopupVisible());
    const TIntervalDefinition lExpected = lCancel ? TIntervalDefinition::FullRange : TIntervalDefinition::LastYear;
    EXPECT_TRUE(lField.Value().Equals(TIntervalDefinitionHelper::ToTimespan(lExpected))) << lCancel;
  }
}

TEST(IntervalPicker, TheFieldShowsTheSpanAndItsCheckBox)
{
  TQivIntervalPickerPanel lField;
  lField.Popup()->SetToday([] { return cToday; });
  lField.SetPredefinedIntervals(AllIntervals());
  lField.resize(250, 24);
  lField.show();
  QApplication::setActiveWindow(&lField);
  lField.setFocus();
  // The six leading spaces are there only while the check box is shown; without it the text starts
  // at once, as checked below.
  EXPECT_EQ(lField.Text(), QStringLiteral("      No restriction"));
  // The popup has not been opened: click() works on a button that is not on screen, and the field
  // must follow and tick its box.
  Choice(*lField.Popup(), TIntervalDefinition::Yesterday)->click();
  EXPECT_TRUE(lField.Checked());
  EXPECT_EQ(lField.Text(), QStringLiteral("      Yesterday"));
  lField.SetShowCheckbox(false);
  EXPECT_EQ(lField.Text(), QStringLiteral("Yesterday"));
  // Down opens and closes, with any modifiers.
  QTest::keyClick(&lField, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_TRUE(lField.PopupVisible());
  lField.TogglePopup();
  // Space toggles a shown check box.
  lField.SetShowCheckbox(true);
  QSignalSpy lClicked(&lField, &TQivIntervalPickerPanel::CheckboxClicked);
  QTest::keyClick(&lField, Qt::Key_Space);
  EXPECT_EQ(lClicked.count(), 1);
  // The box was ticked by choosing Yesterday, so one Space clears it.
  EXPECT_FALSE(lField.Checked());
}

TEST(IntervalPicker, EveryControlOfThePopupHasAnAccessibleName)
{
  std::unique_ptr<TQivIntervalPickerPopup> lPopup = MakePopup();
  lPopup->show();
  int lChecked = 0;
  for (QWidget* lWidget : lPopup->findChildren<QWidget*>()) {
    bool lInCalendar = false;
    // Looks at all ancestors, because the calendar's inner buttons and edits can be nested several
    // levels deep. The calendar itself has no calendar above it and is still checked.
    for (QWidget* p = lWidget->parentWidget(); p; p = p->parentWidget())
      lInCalendar = lInCalendar || qobject_cast<QCalendarWidget*>(p);
    const bool lInteractive = qobject_cast<QAbstractButton*>(lWidget) || qobject_cast<QLineEdit*>(lWidget) ||
                              qobject_cast<QAbstractSpinBox*>(lWidget) || qobject_cast<QComboBox*>(lWidget) ||
                              qobject_cast<QCalendarWidget*>(lWidget);
    // The line edit inside a spin box is skipped, as the spin box around it is the control that
    // needs the name.
    if (lInCalendar || !lInteractive ||
        (lWidget->parentWidget() && qobject_cast<QAbstractSpinBox*>(lWidget->parentWidget())))
      continue;
    QAccessibleInterface* lInterface = QAccessible::queryAccessibleInterface(lWidget);
    ASSERT_NE(lInterface, nullptr);
    EXPECT_FALSE(lInterface->text(QAccessible::Name).isEmpty())
        << lWidget->metaObject()->className() << " " << lWidget->objectName().toStdString();
    ++lChecked;
  }
  // Keeps the test from passing on an empty loop: at least 16 controls must have got through the
  // filter.
  EXPECT_GT(lChecked, 15);
}

} // namespace
