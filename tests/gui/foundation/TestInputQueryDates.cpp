// The date query with its time part and bounds: a value with a time of day shows a date and a
// time picker, any other one picker of the asked kind; the date picker holds its bounds; with
// "false if not changed" an untouched answer reports no change and leaves the value.
#include "core/base/Qiv.Exceptions.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "core/time/Qiv.DateTime.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QDateEdit>
#include <QTimeEdit>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Each table row runs one modal date query on the main thread. An answerer is prepared first: it
// notes which pickers the window holds and sends the row's keys, while the query call blocks until
// the window closes. The flag it returns and the value it changed in place are then folded into
// one string, so a wrong flag and a wrong value fail the same comparison. The second test calls
// the same query from a worker thread and expects an exception.
class InputQueryDatesTest : public TWindowedDialogTest
{
};

// The flag prints as 0 or 1 and the parts from month to second are padded to two digits, so an
// accepted 14 March 2026, 19:30:15 gives "1 2026-03-14 19:30:15". Anything below a second is not
// shown and so not compared.
QString DescribeDateAnswer(bool pOk, TDateTime pValue)
{
  const TDateTimeParts lParts = DecodeDateTime(pValue);
  return QStringLiteral("%1 %2-%3-%4 %5:%6:%7")
      .arg(pOk)
      .arg(lParts.Year)
      .arg(lParts.Month, 2, 10, QLatin1Char('0'))
      .arg(lParts.Day, 2, 10, QLatin1Char('0'))
      .arg(lParts.Hour, 2, 10, QLatin1Char('0'))
      .arg(lParts.Minute, 2, 10, QLatin1Char('0'))
      .arg(lParts.Second, 2, 10, QLatin1Char('0'));
}

// The pickers a date query showed, and the date picker's bounds ("" without one).
struct TShownDatePickers
{
  QStringList Pickers;
  QString Bounds;
};

// Finds the pickers by type and object name. A missing one is just left out, and the date picker
// is always listed first, the order the expected lists rely on.
void RecordShownDatePickers(QWidget* pWindow, TShownDatePickers& pShown)
{
  if (const auto* lDate = pWindow->findChild<QDateEdit*>(QStringLiteral("InputQueryDate"))) {
    pShown.Pickers << lDate->objectName();
    // Only the dates of the bounds are kept: a minimum of 1 March 9:00 reads "2026-03-01".
    pShown.Bounds = lDate->minimumDate().toString(Qt::ISODate) + u' ' + lDate->maximumDate().toString(Qt::ISODate);
  }
  if (const auto* lTime = pWindow->findChild<QTimeEdit*>(QStringLiteral("InputQueryTime")))
    pShown.Pickers << lTime->objectName();
}

} // namespace

TEST_F(InputQueryDatesTest, EachPickerKindIsAnsweredWithKeys)
{
  struct TCase
  {
    const char* Name;
    TDateTime Value;
    TDateTime Minimum;
    TDateTime Maximum;
    TDateTimeKind Kind;
    bool FalseIfNotChanged;
    QList<TKeyPress> Keys;
    QString ExpectedAnswer;
    QStringList ExpectedPickers;
    QString ExpectedBounds;
  };
  const TDateTime lEvening = EncodeDateTime(2026, 3, 14, 18, 30, 15, 0);
  const TDateTime lDay = EncodeDate(2026, 3, 14);
  // The third member aims the key at the time picker by object name, wherever the focus is. Up
  // raises the hour, so 18:30:15 becomes 19:30:15.
  const TKeyPress cTimeUp{Qt::Key_Up, Qt::NoModifier, QStringLiteral("InputQueryTime")};
  const QStringList lBoth{QStringLiteral("InputQueryDate"), QStringLiteral("InputQueryTime")};
  const QStringList lDateOnly{QStringLiteral("InputQueryDate")};
  const QStringList lTimeOnly{QStringLiteral("InputQueryTime")};
  // The range a QDateEdit has by itself; rows that pass 0 for both bounds expect it unchanged.
  const QString lNoBounds = QStringLiteral("1752-09-14 9999-12-31");
  // The value decides the pickers: lEvening is asked for as dtkDate but has a time of day, so both
  // show. 0.25 is a quarter of day zero, 1899-12-30 06:00, and one hour up gives 07:00. 1 April
  // lies past the maximum of 15 March, so Enter alone returns 15 March.
  const TCase cCases[] = {
      {"date and time, untouched: no change",
       lEvening,
       0,
       0,
       dtkDate,
       true,
       {{Qt::Key_Return}},
       QStringLiteral("0 2026-03-14 18:30:15"),
       lBoth,
       lNoBounds},
      {"date and time, the hour one up",
       lEvening,
       0,
       0,
       dtkDate,
       true,
       {cTimeUp, {Qt::Key_Return}},
       QStringLiteral("1 2026-03-14 19:30:15"),
       lBoth,
       lNoBounds},
      {"date and time, untouched, a change asked for anyway",
       lEvening,
       0,
       0,
       dtkDate,
       false,
       {{Qt::Key_Return}},
       QStringLiteral("1 2026-03-14 18:30:15"),
       lBoth,
       lNoBounds},
      {"a day past the bounds shows the last day",
       EncodeDate(2026, 4, 1),
       EncodeDateTime(2026, 3, 1, 9, 0, 0, 0),
       EncodeDate(2026, 3, 15),
       dtkDate,
       false,
       {{Qt::Key_Return}},
       QStringLiteral("1 2026-03-15 00:00:00"),
       lDateOnly,
       QStringLiteral("2026-03-01 2026-03-15")},
      {"a date alone, untouched: no change",
       lDay,
       0,
       0,
       dtkDate,
       true,
       {{Qt::Key_Return}},
       QStringLiteral("0 2026-03-14 00:00:00"),
       lDateOnly,
       lNoBounds},
      {"a time alone, the hour one up",
       0.25,
       0,
       0,
       dtkTime,
       true,
       {cTimeUp, {Qt::Key_Return}},
       QStringLiteral("1 1899-12-30 07:00:00"),
       lTimeOnly,
       QString()},
      {"Esc leaves the value",
       lEvening,
       0,
       0,
       dtkDate,
       false,
       {cTimeUp, {Qt::Key_Escape}},
       QStringLiteral("0 2026-03-14 18:30:15"),
       lBoth,
       lNoBounds},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TShownDatePickers lShown;
    const auto lAnswerer =
        AnswerNextModalWindow(QList<TKeyPress>(lCase.Keys) << TKeyPress{Qt::Key_Escape},
                              [&lShown](QWidget* pWindow) { RecordShownDatePickers(pWindow, lShown); });
    // The query writes its answer into this copy; the row stays as it was.
    TDateTime lValue = lCase.Value;
    const bool lOk = TInputQuery::DatePicker(QStringLiteral("Older than"), QStringLiteral("Last access:"), lValue,
                                             lCase.Minimum, lCase.Maximum, lCase.Kind, lCase.FalseIfNotChanged);
    EXPECT_EQ(DescribeDateAnswer(lOk, lValue), lCase.ExpectedAnswer);
    EXPECT_EQ(lShown.Pickers, lCase.ExpectedPickers);
    EXPECT_EQ(lShown.Bounds, lCase.ExpectedBounds);
  }
}

// Like every query but the text ones, the date query belongs to the main thread.
TEST_F(InputQueryDatesTest, AnotherThreadIsRefused)
{
  bool lRefused = false;
  std::thread lWorker([&lRefused] {
    TDateTime lValue = EncodeDate(2026, 1, 1);
    // The exception has to be caught inside the worker, because one that leaves a std::thread
    // function ends the whole program. Without an exception lRefused stays false and the test
    // fails.
    try {
      TInputQuery::DatePicker(QString(), QString(), lValue, 0, 0, dtkDate, false);
    } catch (const EInvalidOperation&) {
      lRefused = true;
    }
  });
  // The join also orders the worker's write to lRefused before the read below, so a plain bool is
  // enough.
  lWorker.join();
  EXPECT_TRUE(lRefused);
}
