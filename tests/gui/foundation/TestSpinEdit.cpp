// The number, size and date edits: values shown in their largest exact unit, units listed
// by the maximum, typed numbers times the unit, limits that apply only when not 0, the
// check box a number box works for, and page measures by the locale.
#include "gui/foundation/Qiv.UI.SizeValueEdit.h"
#include "gui/foundation/Qiv.UI.SpinEdit.h"
#include "tests/gui/foundation/UITestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QStringList UnitsOf(const TCustomInt64Edit& pEdit)
{
  QStringList lUnits;
  for (int i = 0; i < pEdit.UnitPart()->count(); ++i)
    lUnits << pEdit.UnitPart()->itemText(i);
  return lUnits;
}

// Replaces the number part's text by pText, typed.
void TypeNumber(TCustomInt64Edit& pEdit, const QString& pText)
{
  QLineEdit* lLine = pEdit.NumberPart()->findChild<QLineEdit*>();
  QTest::keyClick(lLine, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(lLine, pText);
}

} // namespace

TEST(Int64EditTest, ShowsAValueInItsLargestExactUnit)
{
  struct TCase
  {
    int64_t Value;
    const char* Shown;
  };
  const TCase cSizes[] = {{2048, "2 KB"}, {1536, "1536 Bytes"}, {3221225472, "3 GB"},
                          {0, "0 Bytes"}, {5 << 20, "5 MB"},    {int64_t(7) << 40, "7 TB"}};
  TSizeValueEdit lSize;
  for (const TCase& lCase : cSizes) {
    SCOPED_TRACE(lCase.Shown);
    lSize.SetValue(lCase.Value);
    EXPECT_EQ(lSize.DisplayText(), QString::fromLatin1(lCase.Shown));
    EXPECT_EQ(lSize.Value(), lCase.Value);
  }
  const TCase cAges[] = {{14, "2 weeks"}, {60, "2 months"}, {730, "2 years"},
                         {10, "10 days"}, {0, "0 days"},    {21, "3 weeks"}};
  TDateValueEdit lAge;
  for (const TCase& lCase : cAges) {
    SCOPED_TRACE(lCase.Shown);
    lAge.SetValue(lCase.Value);
    EXPECT_EQ(lAge.DisplayText(), QString::fromLatin1(lCase.Shown));
    EXPECT_EQ(lAge.Value(), lCase.Value);
  }
}

TEST(Int64EditTest, TheMaximumChoosesTheUnitsListed)
{
  struct TCase
  {
    int64_t Max;
    QStringList SizeUnits;
    QStringList AgeUnits;
  };
  const QStringList lAllSizes{QStringLiteral("Bytes"), QStringLiteral("KB"), QStringLiteral("MB"), QStringLiteral("GB"),
                              QStringLiteral("TB")};
  const QStringList lAllAges{QStringLiteral("days"), QStringLiteral("weeks"), QStringLiteral("months"),
                             QStringLiteral("years")};
  const TCase cCases[] = {
      {1000, {QStringLiteral("Bytes")}, lAllAges},
      {0, lAllSizes, lAllAges},
      {TCustomInt64Edit::cDefaultMax, lAllSizes, lAllAges},
      {1024, {QStringLiteral("Bytes")}, lAllAges},
      {1025, {QStringLiteral("Bytes"), QStringLiteral("KB")}, lAllAges},
      {30, {QStringLiteral("Bytes")}, {QStringLiteral("days"), QStringLiteral("weeks")}},
      {365, {QStringLiteral("Bytes")}, {QStringLiteral("days"), QStringLiteral("weeks"), QStringLiteral("months")}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << "Max " << lCase.Max);
    TSizeValueEdit lSize;
    lSize.SetMax(lCase.Max);
    EXPECT_EQ(UnitsOf(lSize), lCase.SizeUnits);
    TDateValueEdit lAge;
    lAge.SetMax(lCase.Max);
    EXPECT_EQ(UnitsOf(lAge), lCase.AgeUnits);
  }
}

TEST(Int64EditTest, TypedNumberTimesTheUnitAndNothingWithoutAUnit)
{
  TShownEdit<TSizeValueEdit> lShown;
  ASSERT_TRUE(lShown.Active());
  TSizeValueEdit& lSize = *lShown.Edit;
  lSize.UnitPart()->setCurrentIndex(2); // MB
  int lChanges = 0;
  QObject::connect(&lSize, &TCustomInt64Edit::Changed, &lSize, [&lChanges] { ++lChanges; });
  TypeNumber(lSize, QStringLiteral("5"));
  EXPECT_EQ(lSize.Value(), 5242880);
  EXPECT_EQ(lSize.SizeUnit(), 2);
  EXPECT_GE(lChanges, 1);
  lSize.UnitPart()->setCurrentIndex(-1);
  EXPECT_EQ(lSize.Value(), 0);
  EXPECT_EQ(lSize.GetUnitFactor(), 0.0);
}

// A typed number above a maximum that is not 0 becomes the maximum, the caret at the end; a
// limit of 0 is no limit.
TEST(Int64EditTest, LimitsApplyOnlyWhenNotZero)
{
  TShownEdit<TDateValueEdit> lShown;
  ASSERT_TRUE(lShown.Active());
  TDateValueEdit& lAge = *lShown.Edit;
  lAge.SetMax(400);
  lAge.SetComboBoxItemIndex(0);
  TypeNumber(lAge, QStringLiteral("350"));
  EXPECT_EQ(lAge.Value(), 350);
  QLineEdit* lLine = lAge.NumberPart()->findChild<QLineEdit*>();
  lLine->setCursorPosition(1);
  QTest::keyClick(lLine, Qt::Key_9); // "3950" from the middle of the text
  EXPECT_EQ(lAge.Value(), 400);
  ASSERT_TRUE(QTest::qWaitFor([lLine] { return lLine->cursorPosition() == lLine->text().size(); }, 5000));
  lAge.SetMin(20);
  TypeNumber(lAge, QStringLiteral("3"));
  EXPECT_EQ(lAge.Value(), 20);

  lAge.SetMin(0);
  lAge.SetMax(0);
  lAge.SetValue(1);
  EXPECT_EQ(lAge.Value(), 1);
  TypeNumber(lAge, QStringLiteral("123456"));
  EXPECT_EQ(lAge.Value(), 123456);

  TQivSpinEditEx lBox;
  lBox.SetMax(10);
  lBox.setValue(50);
  EXPECT_EQ(lBox.value(), 10);
  lBox.SetMax(0);
  lBox.setValue(50);
  EXPECT_EQ(lBox.value(), 50);
}

// Typing checks the box; clearing the box greys the edit once the current event is done.
TEST(Int64EditTest, AnAttachedCheckBoxIsCheckedByTypingAndGreysTheEditWhenCleared)
{
  TShownEdit<TSizeValueEdit> lShown;
  auto* lBox = new QCheckBox(QStringLiteral("Limit"), &lShown.Window);
  lBox->move(0, 60);
  lBox->show();
  ASSERT_TRUE(lShown.Active());
  TSizeValueEdit& lSize = *lShown.Edit;
  lSize.SetCheckBox(lBox);
  lSize.SetValue(4096); // a value set by code checks nothing
  EXPECT_FALSE(lBox->isChecked());
  TQivSpinEditEx* lNumber = lSize.NumberPart();
  const QPalette lApplication = QApplication::palette(lNumber);
  EXPECT_EQ(lNumber->palette().color(QPalette::Active, QPalette::Base),
            lApplication.color(QPalette::Active, QPalette::Button));

  TypeNumber(lSize, QStringLiteral("7"));
  EXPECT_TRUE(lBox->isChecked());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return lNumber->palette().color(QPalette::Active, QPalette::Base) ==
               lApplication.color(QPalette::Active, QPalette::Base);
      },
      5000));

  lBox->setChecked(false);
  EXPECT_EQ(lNumber->palette().color(QPalette::Active, QPalette::Base),
            lApplication.color(QPalette::Active, QPalette::Base)); // not yet
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return lNumber->palette().color(QPalette::Active, QPalette::Text) ==
               lApplication.color(QPalette::Disabled, QPalette::Text);
      },
      5000));

  QTest::mouseClick(lSize.UnitPart(), Qt::LeftButton);
  EXPECT_TRUE(lBox->isChecked());
}

TEST(MeasureEditTest, KeepsTenthsOfAMillimetreByTheLocale)
{
  struct TCase
  {
    QLocale::Country Country;
    double Written;
    double Shown;
    QString Text;
  };
  const TCase cCases[] = {{QLocale::Germany, 254, 25, QStringLiteral("25 mm")},
                          {QLocale::Germany, 1000, 100, QStringLiteral("100 mm")},
                          {QLocale::UnitedStates, 254, 1, QStringLiteral("1.00 in")},
                          {QLocale::UnitedStates, 127, 0.5, QStringLiteral("0.50 in")}};
  const QLocale lBefore;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << lCase.Written << " " << qPrintable(lCase.Text));
    QLocale::setDefault(QLocale(QLocale::English, lCase.Country));
    TQivMeasureEdit lEdit;
    lEdit.setLocale(QLocale(QLocale::English, lCase.Country));
    lEdit.SetInternalValue(lCase.Written);
    EXPECT_DOUBLE_EQ(lEdit.value(), lCase.Shown);
    EXPECT_EQ(lEdit.text(), lCase.Text);
    const double lFactor = lCase.Country == QLocale::UnitedStates ? 254 : 10;
    EXPECT_DOUBLE_EQ(lEdit.InternalValue(), lCase.Shown * lFactor);
  }
  QLocale::setDefault(lBefore);
}

TEST(Int64EditTest, TheRoundedStyleShowsOnlyTheTwoRoundedParts)
{
  TShownEdit<TSizeValueEdit> lShown;
  TSizeValueEdit& lEdit = *lShown.Edit;
  TQivSpinEditEx* lNumber = lEdit.NumberPart();
  QComboBox* lUnit = lEdit.UnitPart();
  EXPECT_TRUE(lEdit.mask().isEmpty());
  EXPECT_TRUE(lNumber->hasFrame());

  lEdit.SetStyle(TPanelStyle::Rounded);
  QApplication::processEvents();
  EXPECT_EQ(lNumber->Style(), TPanelStyle::Rounded);
  EXPECT_FALSE(lNumber->hasFrame()) << "the number part paints its own rounded field";
  ASSERT_FALSE(lNumber->mask().isEmpty());
  EXPECT_FALSE(lNumber->mask().contains(QPoint(0, 0)));
  // The unit part drops down but is not typed into.
  ASSERT_TRUE(lUnit->isEditable());
  EXPECT_TRUE(lUnit->lineEdit()->isReadOnly());
  // The edit's shape: both rounded parts, each with its own corners.
  const QRegion lShape = lEdit.mask();
  ASSERT_FALSE(lShape.isEmpty());
  EXPECT_FALSE(lShape.contains(QPoint(0, 0)));
  EXPECT_FALSE(lShape.contains(QPoint(lUnit->x(), 0))) << "the unit part's corner";
  EXPECT_TRUE(lShape.contains(QPoint(lUnit->x() + 10, 0)));
  EXPECT_TRUE(lShape.contains(lNumber->geometry().center()));
  EXPECT_TRUE(lShape.contains(lUnit->geometry().center()));
  // The number part's edge is the field's own colour, not the style's frame.
  const QImage lPicture = lNumber->grab().toImage();
  EXPECT_EQ(lPicture.pixelColor(1, lPicture.height() / 2), lNumber->palette().color(QPalette::Base));

  // The value still comes from both parts.
  lEdit.SetValue(2048);
  EXPECT_EQ(lEdit.DisplayText(), QStringLiteral("2 KB"));

  lEdit.SetStyle(TPanelStyle::Normal);
  QApplication::processEvents();
  EXPECT_TRUE(lEdit.mask().isEmpty());
  EXPECT_TRUE(lNumber->mask().isEmpty());
  EXPECT_TRUE(lNumber->hasFrame());
  EXPECT_FALSE(lUnit->isEditable());
}
