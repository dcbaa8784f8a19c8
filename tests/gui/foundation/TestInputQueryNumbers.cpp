// The integer query over the whole 64-bit range: values beyond 2^53 (where a double no longer
// holds every integer) come back exact, stepped or typed; a step at a bound stops there, and a
// typed number outside the bounds becomes the nearer bound.
#include "core/logging/Qiv.Dialogs.Input.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

// Each row opens the integer query on a copy of its start value, steps or types with keys, and
// compares the returned flag and number as one string. The rows sit where arithmetic goes wrong:
// just beyond 2^53, and within one step of either end of int64_t.
class InputQueryNumbersTest : public TWindowedDialogTest
{
};

} // namespace

TEST_F(InputQueryNumbersTest, IntegersStayExactOverTheWhole64BitRange)
{
  constexpr int64_t cMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t cMin = std::numeric_limits<int64_t>::min();
  // 9007199254740993, the first positive integer a double cannot hold. A detour through double
  // would turn it into 9007199254740992, so both the stepped and the typed row would show it.
  constexpr int64_t cBeyondDoubles = (int64_t(1) << 53) + 1;
  struct TCase
  {
    const char* Name;
    int64_t Value;
    int64_t Minimum;
    int64_t Maximum;
    int64_t Increment;
    QList<TKeyPress> Keys;
    QString ExpectedAnswer;
  };
  // Selects the old text so that the typed digits replace it; otherwise 5000 would be added to the
  // 10 already there.
  const TKeyPress cSelectAll{Qt::Key_A, Qt::ControlModifier};
  // cMax - 1 plus 5 and cMin + 2 minus 10 both leave the range of int64_t, so the bound has to be
  // noticed before the sum is formed. The last row steps 2^62 + 1 up and still expects the old
  // number, because Esc drops the change.
  const TCase cCases[] = {
      {"beyond 2^53, one step up",
       cBeyondDoubles,
       0,
       cMax,
       1,
       {{Qt::Key_Up}, {Qt::Key_Return}},
       QStringLiteral("1 9007199254740994")},
      {"beyond 2^53, typed", 0, 0, cMax, 1,
       QList<TKeyPress>{cSelectAll} << TypedKeys(QStringLiteral("9007199254740993")) << TKeyPress{Qt::Key_Return},
       QStringLiteral("1 9007199254740993")},
      {"a step past the largest number stops there",
       cMax - 1,
       cMin,
       cMax,
       5,
       {{Qt::Key_Up}, {Qt::Key_Return}},
       QStringLiteral("1 9223372036854775807")},
      {"a step past the smallest number stops there",
       cMin + 2,
       cMin,
       cMax,
       10,
       {{Qt::Key_Down}, {Qt::Key_Return}},
       QStringLiteral("1 -9223372036854775808")},
      {"a typed number above the maximum becomes the maximum", 10, 0, 1000, 1,
       QList<TKeyPress>{cSelectAll} << TypedKeys(QStringLiteral("5000")) << TKeyPress{Qt::Key_Return},
       QStringLiteral("1 1000")},
      {"Esc leaves a large value",
       (int64_t(1) << 62) + 1,
       0,
       cMax,
       1,
       {{Qt::Key_Up}, {Qt::Key_Escape}},
       QStringLiteral("0 4611686018427387905")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // The extra Esc closes a window that the row's own keys left open, so a failing row cannot
    // block the rest.
    const auto lAnswerer = AnswerNextModalWindow(QList<TKeyPress>(lCase.Keys) << TKeyPress{Qt::Key_Escape});
    int64_t lValue = lCase.Value;
    const bool lOk = TInputQuery::QueryInteger(QStringLiteral("Limit"), QStringLiteral("Largest size in bytes:"),
                                               lValue, lCase.Minimum, lCase.Maximum, lCase.Increment);
    EXPECT_EQ(QStringLiteral("%1 %2").arg(lOk).arg(lValue), lCase.ExpectedAnswer);
  }
}
