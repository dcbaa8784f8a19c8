// The date format box: its entries are the offered formats in their order, each the moment
// of the build in its format; the format follows the user's pick before the box's other
// listeners hear of it; a format written that the box does not offer keeps the selection.
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "gui/options/Qiv.UI.DateFormatComboBox.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

const TDateTime cMoment = EncodeDateTime(2024, 7, 9, 13, 5, 42, 0);

TEST(DateFormatComboBox, EntriesAreTheOfferedFormatsInTheirOrderEachAnExampleOfTheMoment)
{
  struct TCase
  {
    const char* Name;
    TDateFormats Offered;
    std::vector<TDateFormat> Expected;
  };
  const std::vector<TCase> lCases = {
      {"none offered: the three defaults", TDateFormats{}, {dfDate, dfDateTimeShort, dfDateTimeLong}},
      {"the dialogs' four",
       TDateFormats{dfDate, dfDateTimeShort, dfDateTimeLong, dfDateTimeISO},
       {dfDate, dfDateTimeShort, dfDateTimeLong, dfDateTimeISO}},
      {"given out of order", TDateFormats{dfDateISO, dfTimeShort, dfDate}, {dfDate, dfTimeShort, dfDateISO}},
  };
  TDateFormatComboBox lBox;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    lBox.SetAvailableDateFormats(lCase.Offered, cMoment);
    EXPECT_EQ(lBox.AvailableDateFormats(), lCase.Offered);
    ASSERT_EQ(lBox.count(), int(lCase.Expected.size()));
    for (int lIndex = 0; lIndex < lBox.count(); ++lIndex) {
      EXPECT_EQ(lBox.FormatAt(lIndex), lCase.Expected[lIndex]);
      EXPECT_EQ(lBox.itemText(lIndex), FormatDateTime(TDateUtils::GetDateFormat(lCase.Expected[lIndex]), cMoment));
    }
    EXPECT_EQ(lBox.currentIndex(), 0);
  }
}

TEST(DateFormatComboBox, AWrittenFormatSelectsItsEntryOrKeepsTheSelectionAndIsHeld)
{
  TDateFormatComboBox lBox;
  lBox.SetAvailableDateFormats(TDateFormats{dfDate, dfDateTimeShort, dfDateTimeLong, dfDateTimeISO}, cMoment);
  lBox.SetCurrentDateFormat(dfDateTimeLong);
  EXPECT_EQ(lBox.currentIndex(), 2);
  EXPECT_EQ(lBox.CurrentDateFormat(), dfDateTimeLong);

  lBox.SetCurrentDateFormat(dfTimeLong); // not offered
  EXPECT_EQ(lBox.currentIndex(), 2);
  EXPECT_EQ(lBox.CurrentDateFormat(), dfTimeLong);

  // A rebuild selects the first entry and leaves the property alone.
  lBox.SetAvailableDateFormats(TDateFormats{dfDateTimeShort, dfDateISO}, cMoment);
  EXPECT_EQ(lBox.currentIndex(), 0);
  EXPECT_EQ(lBox.CurrentDateFormat(), dfTimeLong);
}

TEST(DateFormatComboBox, TheUsersPickIsTheFormatWhenTheChangeIsHeard)
{
  TDateFormatComboBox lBox;
  lBox.SetAvailableDateFormats(TDateFormats{dfDate, dfDateTimeShort, dfDateTimeLong}, cMoment);
  lBox.SetCurrentDateFormat(dfDate);
  QList<TDateFormat> lHeard;
  QObject::connect(&lBox, &QComboBox::currentIndexChanged, &lBox,
                   [&lBox, &lHeard](int) { lHeard.append(lBox.CurrentDateFormat()); });
  lBox.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&lBox));
  lBox.setFocus();
  QTest::keyClick(&lBox, Qt::Key_Down);
  QTest::keyClick(&lBox, Qt::Key_Down);
  EXPECT_EQ(lHeard, (QList<TDateFormat>{dfDateTimeShort, dfDateTimeLong}));
  EXPECT_EQ(lBox.CurrentDateFormat(), dfDateTimeLong);
}

} // namespace
