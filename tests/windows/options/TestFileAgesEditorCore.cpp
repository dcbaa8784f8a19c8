// The file-age interval editor's core: the rows a border list shows, what Apply makes of
// them (rounded unit days, the open upper end appended), "+" and "-", and the change flag
// that an update holds back.
#include "core/base/Qiv.Exceptions.h"
#include "windows/options/Korvalin.UI.FileAgeEditor.Core.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using TRow = TFileAgesEditorCore::TRow;
// The closing border of the lists below. It stands for the open upper end, gets no row of its own,
// and Apply puts it back behind the rows.
constexpr int64_t cEnd = TFileAgesEditorCore::cMaxBorderValue;

// Building the editor turns borders into a count and a unit, and Apply turns them back into days,
// so a border that is not a whole number of units comes back altered without an edit.
TEST(FileAgesEditorCore, ShowsEveryBorderButTheLastAndAppliesWhatItShows)
{
  struct TCase
  {
    QList<int64_t> Borders;
    QList<TRow> Rows;
    QList<int64_t> Applied;
  };
  const TCase cCases[] = {
      {{7, 30, 365, cEnd}, {{1, dvWeeks}, {1, dvMonths}, {1, dvYears}}, {7, 30, 365, cEnd}},
      // 60 days show as 2 months (61 days), 45 as 6 weeks (42 days).
      {{60, cEnd}, {{2, dvMonths}}, {61, cEnd}},
      {{45, cEnd}, {{6, dvWeeks}}, {42, cEnd}},
      {{1, 3, 14, 730, cEnd}, {{1, dvDays}, {3, dvDays}, {2, dvWeeks}, {2, dvYears}}, {1, 3, 14, 730, cEnd}},
      // The upper end is the largest 32-bit border, whatever the list ended with.
      {{7, 9223372036854775807LL}, {{1, dvWeeks}}, {7, cEnd}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int64_t>(lCase.Borders.begin(), lCase.Borders.end())));
    TFileAgesEditorCore lEditor(lCase.Borders);
    ASSERT_EQ(lEditor.RowCount(), lCase.Rows.size());
    for (int lRow = 0; lRow < lEditor.RowCount(); ++lRow) {
      EXPECT_EQ(lEditor.Rows().at(lRow).Count, lCase.Rows.at(lRow).Count) << lRow;
      EXPECT_EQ(lEditor.Rows().at(lRow).Unit, lCase.Rows.at(lRow).Unit) << lRow;
    }
    lEditor.Apply();
    EXPECT_EQ(lEditor.DistributionList(), lCase.Applied);
    // Turning 60 into 61 does not count as a change, because no row was edited.
    EXPECT_FALSE(lEditor.ValuesChanged());
  }
}

TEST(FileAgesEditorCore, UnitDaysAreRoundedAndTheUnitsAreNamed)
{
  EXPECT_EQ(TFileAgesEditorCore::DaysOf(3, dvDays), 3);
  EXPECT_EQ(TFileAgesEditorCore::DaysOf(3, dvWeeks), 21);
  // Months and years are not flat 30 and 365 days: those would give 150 for five months and 1095
  // for three years.
  EXPECT_EQ(TFileAgesEditorCore::DaysOf(5, dvMonths), 152);
  EXPECT_EQ(TFileAgesEditorCore::DaysOf(3, dvYears), 1096);
  EXPECT_EQ(TFileAgesEditorCore::UnitCaptions(), (QStringList{QStringLiteral("days"), QStringLiteral("weeks"),
                                                              QStringLiteral("months"), QStringLiteral("years")}));
  TFileAgesEditorCore lEditor({7, cEnd});
  EXPECT_THROW(lEditor.SetUnit(0, static_cast<TDateValue>(4)), EUnknownEnumException);
}

TEST(FileAgesEditorCore, EditsChangeTheRowsUntilApplyAndSetTheChangeFlag)
{
  TFileAgesEditorCore lEditor({7, 30, cEnd});
  int lEvents = 0;
  lEditor.OnValuesChanged = [&] { ++lEvents; };
  lEditor.SetCount(0, 2);
  EXPECT_TRUE(lEditor.ValuesChanged());
  EXPECT_EQ(lEvents, 1);
  // The count stays when the unit changes: 1 month becomes 1 year, and the count of 4 set further
  // down makes 4 years, 1461 days.
  lEditor.SetUnit(1, dvYears);
  lEditor.SetCount(1, 0); // clamped to 1
  EXPECT_EQ(lEditor.Rows().at(1).Count, 1);
  lEditor.SetCount(1, 100000); // clamped to 99999
  EXPECT_EQ(lEditor.Rows().at(1).Count, 99999);
  lEditor.SetCount(1, 4);
  EXPECT_EQ(lEditor.DistributionList(), (QList<int64_t>{7, 30, cEnd})); // not applied yet
  lEditor.Apply();
  EXPECT_EQ(lEditor.DistributionList(), (QList<int64_t>{14, 1461, cEnd}));
}

TEST(FileAgesEditorCore, PlusAddsARowWithTheSameValueAndMinusNeverRemovesTheLastRow)
{
  TFileAgesEditorCore lEditor({7, 30, cEnd});
  // The copy of the one-week row goes in right behind it, at index 1. Apply keeps the duplicate,
  // so 7 occurs twice in the list.
  EXPECT_EQ(lEditor.AddInterval(0), 1);
  ASSERT_EQ(lEditor.RowCount(), 3);
  EXPECT_TRUE(lEditor.ValuesChanged());
  lEditor.Apply();
  EXPECT_EQ(lEditor.DistributionList(), (QList<int64_t>{7, 7, 30, cEnd}));

  // Rows edited out of order: the new row lands by its value.
  lEditor.SetCount(0, 3); // 3 weeks
  lEditor.SetUnit(2, dvDays);
  lEditor.SetCount(2, 2); // 2 days, below the others
  // The rows now stand for 21, 7 and 2 days. Adding a copy of the first also sorts them into 2, 7,
  // 21, 21, so a caller has to use the returned index and not assume the next row.
  const int lNew = lEditor.AddInterval(0);
  EXPECT_EQ(lEditor.Value(lNew), 21);
  for (int lRow = 1; lRow < lEditor.RowCount(); ++lRow)
    EXPECT_LE(lEditor.Value(lRow - 1), lEditor.Value(lRow));

  // The assertion also ends the loop: a refused removal with several rows left would repeat
  // forever.
  while (lEditor.RowCount() > 1)
    ASSERT_TRUE(lEditor.RemoveInterval(0));
  EXPECT_FALSE(lEditor.RemoveInterval(0));
  EXPECT_EQ(lEditor.RowCount(), 1);
}

TEST(FileAgesEditorCore, AChangeDuringAnUpdateIsIgnoredAndFiresNothing)
{
  TFileAgesEditorCore lEditor({7, 30, cEnd});
  int lEvents = 0;
  lEditor.OnValuesChanged = [&] { ++lEvents; };
  lEditor.BeginUpdate();
  lEditor.SetValuesChanged(true);
  // A row edit runs into the same held-back flag, and EndUpdate does not make up for it: flag and
  // event count are still untouched afterwards.
  lEditor.SetCount(0, 5);
  EXPECT_EQ(lEditor.UpdateCount(), 1);
  lEditor.EndUpdate();
  EXPECT_FALSE(lEditor.ValuesChanged());
  EXPECT_EQ(lEvents, 0);
  lEditor.SetValuesChanged(true);
  EXPECT_TRUE(lEditor.ValuesChanged());
  EXPECT_EQ(lEvents, 1);
}

TEST(FileAgesEditorCore, ABorderListWithoutRowsAppliesNothing)
{
  TFileAgesEditorCore lEditor({cEnd});
  EXPECT_EQ(lEditor.RowCount(), 0);
  lEditor.Apply();
  EXPECT_EQ(lEditor.DistributionList(), (QList<int64_t>{cEnd}));
}

} // namespace
