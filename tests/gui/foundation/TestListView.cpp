// The plain report list: sort state and column widths remembered across instances under
// the registry's names, the stored state read back bounded by the view (columns it lacks
// dropped, widths clamped, a sort column or order out of range read as none), and the
// header-click rule of the sort direction, the default sort of dates and numbers, and the
// column menu hiding and showing columns.
#include "core/system/Qiv.Registry.h"
#include "core/time/Qiv.FormatSettings.h"
#include "gui/foundation/Qiv.UI.ListView.h"

#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A list of three columns and three rows under a name of its own.
std::unique_ptr<TListViewEx> MakeList(const QString& pName)
{
  // The rows go in as "b", "c", "a", an order that neither an ascending ("abc") nor a descending
  // ("cba") sort gives, so an unsorted list is told apart from both. The caller owns the list, and
  // it is not shown here.
  auto lList = std::make_unique<TListViewEx>();
  lList->setObjectName(pName);
  lList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date")});
  for (const char* lName : {"b", "c", "a"})
    lList->addTopLevelItem(new QTreeWidgetItem(QStringList{QString::fromLatin1(lName), QString(), QString()}));
  lList->resize(600, 200);
  return lList;
}

// A fresh name for each call keeps the stored state of one list away from another test, another
// case or an earlier run, because the registry key is derived from the name.
QString NewListName()
{
  return QStringLiteral("list") + QUuid::createUuid().toString(QUuid::Id128);
}

// Joins the captions in row order into one string, so that a sort order can be compared at once,
// such as "bca" for the order of insertion.
QString FirstColumn(const TListViewEx& pList)
{
  QString lText;
  for (int i = 0; i < pList.topLevelItemCount(); ++i)
    lText += pList.topLevelItem(i)->text(0);
  return lText;
}

} // namespace

TEST(ListView, SortStateAndWidthsSurviveANewList)
{
  const QString lName = NewListName();
  {
    // The block ends the life of the first list before the store is read, so what is checked below
    // has outlived it.
    const auto lList = MakeList(lName);
    lList->SetAutoSaveSettings(true);
    lList->header()->resizeSection(0, 150);
    lList->header()->resizeSection(1, 90);
    lList->header()->setSectionHidden(2, true);
    lList->SetSortDirection(TListViewSortDirection::Descending);
    lList->SetSortColumn(0);
  }
  // The sort state lies directly under the list's key, the width in a section for its column. The
  // default -9 is a value no check expects, so a missing entry cannot pass for a stored 0.
  TRegIniFile lStore(TListViewColumnState::KeyOf(lName));
  EXPECT_EQ(lStore.ReadInteger(QString(), QStringLiteral("SortColumn"), -9), 0);
  // Descending is stored as 2; the cases of the next test read 1 as ascending.
  EXPECT_EQ(lStore.ReadInteger(QString(), QStringLiteral("SortOrder"), -9), 2);
  EXPECT_EQ(lStore.ReadInteger(QStringLiteral("ListColumn1"), QStringLiteral("Width"), -9), 90);

  const auto lAgain = MakeList(lName);
  // This list is never shown, so its state has to be loaded by an explicit call.
  lAgain->LoadSettings();
  EXPECT_EQ(lAgain->header()->sectionSize(0), 150);
  EXPECT_EQ(lAgain->header()->sectionSize(1), 90);
  EXPECT_TRUE(lAgain->header()->isSectionHidden(2));
  EXPECT_EQ(lAgain->SortColumn(), 0);
  EXPECT_EQ(lAgain->SortDirection(), TListViewSortDirection::Descending);
  // Loading must also sort the rows, not just set column and direction: without a sort the
  // captions would still read "bca".
  EXPECT_EQ(FirstColumn(*lAgain), QStringLiteral("cba"));
}

TEST(ListView, StoredStateIsReadBoundedByTheView)
{
  struct TCase
  {
    const char* What;
    int SortColumn;
    int SortOrder;
    QList<int> StoredWidths; // ListColumn0.. (more than the view's three columns)
    int ExpectedSortColumn;
    TListViewSortDirection ExpectedDirection;
    // One entry for each column of the view, however many were stored; -1 stands for a column with
    // no usable width.
    QList<int> ExpectedWidths;
  };
  // The cases use a view of 3 columns and 600 pixels. Stored widths 1000000000, -5 and 0 come back
  // as 600, -1 and 0: too wide is cut to the view, negative counts as not stored, and zero is
  // kept. A sort column out of range also drops a valid direction, while a bad order leaves the
  // column 0 in place.
  const TCase cCases[] = {
      {"in range", 1, 1, {100, 80, 60}, 1, TListViewSortDirection::Ascending, {100, 80, 60}},
      {"unknown columns dropped", 2, 2, {100, 80, 60, 70, 90}, 2, TListViewSortDirection::Descending, {100, 80, 60}},
      {"sort column beyond the view", 7, 1, {100}, -1, TListViewSortDirection::None, {100, -1, -1}},
      {"negative sort column", -4, 1, {}, -1, TListViewSortDirection::None, {-1, -1, -1}},
      {"order out of range", 0, 9, {}, 0, TListViewSortDirection::None, {-1, -1, -1}},
      {"widths clamped to the view", 0, 1, {1000000000, -5, 0}, 0, TListViewSortDirection::Ascending, {600, -1, 0}},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    const QString lName = NewListName();
    {
      // The store object goes out of scope before the state is read back through its own access to
      // the same key.
      TRegIniFile lStore(TListViewColumnState::KeyOf(lName));
      lStore.WriteInteger(QString(), QStringLiteral("SortColumn"), lCase.SortColumn);
      lStore.WriteInteger(QString(), QStringLiteral("SortOrder"), lCase.SortOrder);
      for (int i = 0; i < lCase.StoredWidths.size(); ++i)
        lStore.WriteInteger(QStringLiteral("ListColumn%1").arg(i), QStringLiteral("Width"), lCase.StoredWidths.at(i));
    }
    const TListViewColumnState lState = TListViewColumnState::Read(lName, 3, 600);
    EXPECT_EQ(lState.SortColumn, lCase.ExpectedSortColumn);
    EXPECT_EQ(lState.SortDirection, lCase.ExpectedDirection);
    EXPECT_EQ(lState.Widths, lCase.ExpectedWidths);
  }
}

TEST(ListView, HeaderClicksTurnTheSortOfTheSameColumnOnly)
{
  const auto lList = MakeList(NewListName());
  struct TStep
  {
    int Section;
    TListViewSortDirection Direction;
    const char* Order;
  };
  // The steps build on each other, as they run on one list. Column 0 goes ascending, descending,
  // ascending; column 1 then starts ascending, where a mere turn of the last direction would have
  // given descending.
  const TStep cSteps[] = {{0, TListViewSortDirection::Ascending, "abc"},
                          {0, TListViewSortDirection::Descending, "cba"},
                          {0, TListViewSortDirection::Ascending, "abc"},
                          {1, TListViewSortDirection::Ascending, nullptr}};
  for (const TStep& lStep : cSteps) {
    // Emitting the header's signal stands in for a mouse click, so the list need not be shown.
    Q_EMIT lList->header()->sectionClicked(lStep.Section);
    EXPECT_EQ(lList->SortColumn(), lStep.Section);
    EXPECT_EQ(lList->SortDirection(), lStep.Direction);
    // The Size texts are empty in these rows, so a sort by that column defines no order to
    // compare.
    if (lStep.Order) {
      EXPECT_EQ(FirstColumn(*lList), QString::fromLatin1(lStep.Order));
    }
    EXPECT_EQ(lList->header()->sortIndicatorSection(), lStep.Section);
  }
}

TEST(ListView, DefaultSortReadsDatesAndNumbers)
{
  // "," groups thousands, "." is the decimal separator, dates are month/day/year.
  const QLocale lFormer;
  // The default locale belongs to the whole process, so the former one is kept and set again at
  // the end. The checks in between are EXPECTs, which do not leave the test early.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Dates are formatted by the program's own function instead of being typed in, so input and
  // expectation follow the same format settings.
  auto lDate = [](int pYear, int pMonth, int pDay, int pHour, int pMinute) {
    return FormatDateTime(QStringLiteral("ddddd t"), EncodeDateTime(pYear, pMonth, pDay, pHour, pMinute, 0, 0));
  };
  struct TCase
  {
    const char* What;
    QStringList Texts;
    QStringList Ascending;
  };
  auto L = [](std::initializer_list<const char*> pTexts) {
    QStringList lTexts;
    for (const char* lText : pTexts)
      lTexts.append(QString::fromUtf8(lText));
    return lTexts;
  };
  // Each case but the plain text has an order that differs from a comparison by value or by
  // characters. As text "1,234 KB" would come before "12 KB"; as numbers it is 12, 999, 1234.
  // "12,34" is not read as 1234, so it is compared as text and stands before "9". "Gamma" after
  // "beta" shows that case does not decide.
  const TCase cCases[] = {
      {"numbers with a unit", L({"999 KB", "1,234 KB", "12 KB"}), L({"12 KB", "999 KB", "1,234 KB"})},
      {"a group of two digits is no number", L({"9", "12,34"}), L({"12,34", "9"})},
      {"amounts in percent", L({"50%", "7%", "100%"}), L({"7%", "50%", "100%"})},
      {"dates and times",
       {lDate(2026, 2, 1, 9, 0), lDate(2025, 12, 31, 23, 59), lDate(2026, 1, 15, 8, 30)},
       {lDate(2025, 12, 31, 23, 59), lDate(2026, 1, 15, 8, 30), lDate(2026, 2, 1, 9, 0)}},
      {"plain text", L({"beta", "alpha", "Gamma"}), L({"alpha", "beta", "Gamma"})},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    TListViewEx lList;
    lList.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    for (const QString& lText : lCase.Texts)
      lList.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("item"), lText}));
    lList.SetSortColumn(1);
    lList.SetSortDirection(TListViewSortDirection::Ascending);
    QStringList lShown;
    for (int i = 0; i < lList.topLevelItemCount(); ++i)
      lShown.append(lList.topLevelItem(i)->text(1));
    EXPECT_EQ(lShown, lCase.Ascending);
    lList.SetSortDirection(TListViewSortDirection::Descending);
    QStringList lReversed;
    // Read from the bottom up, a descending list must give the ascending order again. This holds
    // because no case contains two equal values.
    for (int i = lList.topLevelItemCount() - 1; i >= 0; --i)
      lReversed.append(lList.topLevelItem(i)->text(1));
    EXPECT_EQ(lReversed, lCase.Ascending);
  }
  TDateTime lValue = 0;
  EXPECT_TRUE(TryReadDateTime(lDate(2026, 3, 4, 5, 6), lValue));
  EXPECT_FALSE(TryReadDateTime(QStringLiteral("12,34"), lValue));
  QLocale::setDefault(lFormer);
}

TEST(ListView, ColumnMenuHidesAndShowsColumnsWithTheirWidth)
{
  const auto lList = MakeList(NewListName());
  lList->header()->resizeSection(1, 90);
  lList->header()->setSectionHidden(2, true); // never shown with a width
  // The menu is requested anew for each reading, so its check marks reflect the header as it is
  // now: "Size+" is a shown column, "Size-" a hidden one.
  auto lEntries = [&lList] {
    QStringList lTexts;
    for (QAction* lAction : lList->BuildColumnHeaderMenu()->actions())
      lTexts.append(lAction->text() + (lAction->isChecked() ? QStringLiteral("+") : QStringLiteral("-")));
    return lTexts;
  };
  // The column number serves as the index of the action, which requires one action per column in
  // column order, with nothing before them.
  auto lClick = [&lList](int pColumn) { lList->BuildColumnHeaderMenu()->actions().at(pColumn)->trigger(); };
  EXPECT_EQ(lEntries(), (QStringList{QStringLiteral("Name+"), QStringLiteral("Size+"), QStringLiteral("Date-")}));

  lClick(1);
  EXPECT_TRUE(lList->header()->isSectionHidden(1));
  // A hidden section reports size 0, so the 90 pixels expected after the next click cannot come
  // from this value.
  EXPECT_EQ(lList->header()->sectionSize(1), 0);
  EXPECT_EQ(lEntries(), (QStringList{QStringLiteral("Name+"), QStringLiteral("Size-"), QStringLiteral("Date-")}));
  EXPECT_FALSE(lList->ColumnsWidth().value(1).Visible);

  lClick(1);
  EXPECT_FALSE(lList->header()->isSectionHidden(1));
  EXPECT_EQ(lList->header()->sectionSize(1), 90); // its remembered width
  EXPECT_TRUE(lList->ColumnsWidth().value(1).Visible);

  lClick(2);
  EXPECT_FALSE(lList->header()->isSectionHidden(2));
  // With no width to return to, the column becomes as wide as its caption in the list's font.
  EXPECT_EQ(lList->header()->sectionSize(2), lList->fontMetrics().horizontalAdvance(QStringLiteral("Date")));
}
