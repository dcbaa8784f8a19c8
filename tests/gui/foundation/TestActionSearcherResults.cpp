// The results popup of the action searcher: its model under QAbstractItemModelTester, the
// grouping and order of the rows, which groups start expanded, the keyboard (typing, Down
// over group and disabled rows, Enter runs the item) and the selection-list mode.
#include "gui/foundation/Qiv.UI.ActionSearcherResults.h"
#include "gui/foundation/Qiv.UI.Actions.h"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// An item with fixed texts that counts its executions.
class TSampleResultItem : public TBaseActionSearcherItem
{
public:
  // The defaults give an enabled item in an expanded group, so a test names just what differs.
  TSampleResultItem(const QString& pCaption, const QString& pCategory, bool pEnabled = true, bool pGroupExpanded = true)
      : fCaption(pCaption)
      , fCategory(pCategory)
      , fEnabled(pEnabled)
      , fGroupExpanded(pGroupExpanded)
  {
  }

  void Execute() override { ++Executed; }
  // Nothing to refresh, because the state is fixed at construction.
  void Update() override {}
  bool GetEnabled() const override { return fEnabled; }
  bool GetVisible() const override { return true; }
  QString GetCategory() const override { return fCategory; }
  QString GetCaption() const override { return fCaption; }
  // The added " hint" puts a blank into the hint of each item, which the test that types a single
  // blank depends on.
  QString GetHint() const override { return fCaption + QStringLiteral(" hint"); }
  QKeySequence GetShortCut() const override { return {}; }
  bool GetGroupExpanded() const override { return fGroupExpanded; }

  int Executed = 0;

private:
  QString fCaption;
  QString fCategory;
  bool fEnabled;
  bool fGroupExpanded;
};

// The rows as the list shows them: "[group]" and the captions of the expanded groups.
QString ShownRows(const TQivActionSearcherResultsForm& pForm)
{
  // Reads the model and the expanded state instead of painted rows. A collapsed group gives its
  // name alone, as "[Second]" in "[First] Open file [Second]".
  const TActionSearcherResultsModel* lModel = pForm.ResultsModel();
  QStringList lRows;
  for (int lGroup = 0; lGroup < lModel->rowCount(); ++lGroup) {
    const QModelIndex lGroupIndex = lModel->index(lGroup, 0);
    lRows.append(QLatin1Char('[') + lGroupIndex.data().toString() + QLatin1Char(']'));
    if (pForm.ResultList()->isExpanded(lGroupIndex))
      for (int lRow = 0; lRow < lModel->rowCount(lGroupIndex); ++lRow)
        lRows.append(lModel->index(lRow, 0, lGroupIndex).data().toString());
  }
  return lRows.join(QStringLiteral(" "));
}

QString CurrentRow(const TQivActionSearcherResultsForm& pForm)
{
  // With no current row the index is invalid and the result is an empty text.
  return pForm.ResultList()->currentIndex().data().toString();
}

class ActionSearcherResultsTest : public ::testing::Test
{
protected:
  // Registers the item with the form's searcher but does not fill the list; that takes showing the
  // form or calling ApplyItems. The returned reference lets a test read Executed later.
  Ref<TSampleResultItem> Add(const QString& pCaption, const QString& pCategory, bool pEnabled = true,
                             bool pGroupExpanded = true)
  {
    Ref<TSampleResultItem> lItem = Make<TSampleResultItem>(pCaption, pCategory, pEnabled, pGroupExpanded);
    fForm.ActionSearcher()->RegisterItem(lItem);
    return lItem;
  }

  // Built anew for each test and destroyed after the test's local variables, so a model tester
  // goes before the model it watches.
  TQivActionSearcherResultsForm fForm;
};

} // namespace

TEST_F(ActionSearcherResultsTest, ModelPassesTheItemModelTester)
{
  // Attached while the model is empty, so it checks the signals of each change that follows; Fatal
  // ends the program at the first broken rule.
  QAbstractItemModelTester lTester(fForm.ResultsModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
  Add(QStringLiteral("Beta"), QStringLiteral("Second"));
  Add(QStringLiteral("Alpha"), QStringLiteral("First"));
  Add(QStringLiteral("Gamma"), QStringLiteral("Second"), false);
  // The form is never shown in this test, so the items are applied by hand.
  fForm.ApplyItems(fForm.ActionSearcher()->GetMatchingItems(QString()));
  fForm.SetShowCheckboxes(true);
  TActionSearcherResultsModel* lModel = fForm.ResultsModel();
  // "Second" was registered first and is group 0, and "Beta" sorts before "Gamma", so this is
  // Beta's row.
  const QModelIndex lBeta = lModel->index(0, 0, lModel->index(0, 0));
  EXPECT_TRUE(lModel->setData(lBeta, Qt::Checked, Qt::CheckStateRole));
  EXPECT_TRUE(lModel->ItemAt(lBeta)->GetChecked());
  EXPECT_EQ(lBeta.data(Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
  // A group row has no item behind it to check, so the model must refuse.
  EXPECT_FALSE(lModel->setData(lModel->index(0, 0), Qt::Checked, Qt::CheckStateRole));
  // Shrinks the list from two groups to one and then to none under the tester's eyes. lBeta must
  // not be used from here on, as plain indexes do not survive such changes.
  fForm.ApplyItems(fForm.ActionSearcher()->GetMatchingItems(QStringLiteral("alpha")));
  fForm.ApplyItems({});
  EXPECT_EQ(lModel->rowCount(), 0);
}

TEST_F(ActionSearcherResultsTest, GroupsFollowFirstOccurrenceAndRowsSortByOrdinalCaption)
{
  Add(QStringLiteral("beta"), QStringLiteral("Second"));
  Add(QStringLiteral("Zulu"), QStringLiteral("First"));
  Add(QStringLiteral("Alpha"), QStringLiteral("Second"));
  Add(QStringLiteral("Delta"), QStringLiteral("Second"));
  fForm.show();
  // Ordinal order puts capitals before small letters, so "beta" comes after "Delta". "Second"
  // leads because its first item was registered first.
  EXPECT_EQ(ShownRows(fForm), QStringLiteral("[Second] Alpha Delta beta [First] Zulu"));

  // An item comparer decides instead: here the reverse order.
  fForm.SetItemComparer([](const Ref<IActionSearcherItem>& pLeft, const Ref<IActionSearcherItem>& pRight) {
    // Left and right are swapped to reverse the order. The comparer works within a group; the
    // groups themselves stay where they were.
    return QString::compare(pRight->GetCaption(), pLeft->GetCaption(), Qt::CaseInsensitive);
  });
  fForm.ApplyItems(fForm.ActionSearcher()->GetMatchingItems(QString()));
  EXPECT_EQ(ShownRows(fForm), QStringLiteral("[Second] Delta beta Alpha [First] Zulu"));
}

TEST_F(ActionSearcherResultsTest, GroupsThatStartCollapsedOpenOnceTextIsTyped)
{
  Add(QStringLiteral("Open file"), QStringLiteral("First"), true, false);
  Add(QStringLiteral("Show options"), QStringLiteral("Second"), true, false);
  Add(QStringLiteral("Output"), QStringLiteral("Third"));
  fForm.show();
  // The first group is open although its item asks for a collapsed one; the second stays closed.
  EXPECT_EQ(ShownRows(fForm), QStringLiteral("[First] Open file [Second] [Third] Output"));
  // A blank finds every item (through the hints) but counts as nothing typed.
  QTest::keyClick(fForm.SearchInputEdit(), Qt::Key_Space);
  EXPECT_EQ(ShownRows(fForm), QStringLiteral("[First] Open file [Second] [Third] Output"));
  // Without clearing, the query would be " o" instead of "o".
  fForm.SearchInputEdit()->clear();
  QTest::keyClicks(fForm.SearchInputEdit(), QStringLiteral("o"));
  EXPECT_EQ(ShownRows(fForm), QStringLiteral("[First] Open file [Second] Show options [Third] Output"));
}

TEST_F(ActionSearcherResultsTest, TypedActionRunsOnEnter)
{
  QWidget lWindow;
  auto* lSave = new TQivCustomAction(&lWindow);
  lSave->setText(QStringLiteral("&Save report"));
  lSave->SetCategory(QStringLiteral("File"));
  auto* lPrint = new TQivCustomAction(&lWindow);
  lPrint->setText(QStringLiteral("&Print report"));
  lPrint->SetCategory(QStringLiteral("File"));
  int lSaves = 0;
  int lPrints = 0;
  lSave->SetOnExecute([&lSaves](TQivCustomAction*) { ++lSaves; });
  lPrint->SetOnExecute([&lPrints](TQivCustomAction*) { ++lPrints; });
  // The searcher takes actions from a window that is showing, so this has to come before
  // RegisterActions.
  lWindow.show();
  fForm.ActionSearcher()->RegisterActions(&lWindow, {});
  fForm.show();
  // Sorted by caption, so Print comes first although Save was created first.
  EXPECT_EQ(ShownRows(fForm), QStringLiteral("[File] Print report Save report"));

  QTest::keyClicks(fForm.SearchInputEdit(), QStringLiteral("save"));
  EXPECT_EQ(ShownRows(fForm), QStringLiteral("[File] Save report"));
  // Enter with no row chosen runs nothing; Down chooses the first result row.
  QTest::keyClick(fForm.SearchInputEdit(), Qt::Key_Return);
  EXPECT_TRUE(fForm.isVisible());
  // The key goes to the edit, which keeps the focus on typing while the current row moves in the
  // list.
  QTest::keyClick(fForm.SearchInputEdit(), Qt::Key_Down);
  EXPECT_EQ(CurrentRow(fForm), QStringLiteral("Save report"));
  QTest::keyClick(fForm.SearchInputEdit(), Qt::Key_Return);
  EXPECT_EQ(lSaves, 1);
  EXPECT_EQ(lPrints, 0);
  EXPECT_FALSE(fForm.isVisible());
  EXPECT_EQ(fForm.result(), QDialog::Accepted);
}

TEST_F(ActionSearcherResultsTest, UpAndDownSkipGroupRowsAndDisabledRows)
{
  Add(QStringLiteral("A1"), QStringLiteral("A"));
  Ref<TSampleResultItem> lA2 = Add(QStringLiteral("A2"), QStringLiteral("A"));
  Add(QStringLiteral("B1"), QStringLiteral("B"), false);
  Add(QStringLiteral("B2"), QStringLiteral("B"));
  fForm.show();
  QStringList lVisited;
  // The third press passes the group row B and the disabled B1 to reach B2; the fourth finds
  // nothing below and stays there instead of wrapping around.
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(fForm.ResultList(), Qt::Key_Down);
    lVisited.append(CurrentRow(fForm));
  }
  QTest::keyClick(fForm.ResultList(), Qt::Key_Up);
  lVisited.append(CurrentRow(fForm));
  EXPECT_EQ(lVisited.join(QLatin1Char(' ')), QStringLiteral("A1 A2 B2 B2 A2"));
  // Key_Enter is the key on the number pad, Key_Return the main one; both have to run the current
  // row, here A2.
  QTest::keyClick(fForm.ResultList(), Qt::Key_Enter);
  EXPECT_EQ(lA2->Executed, 1);
}

TEST_F(ActionSearcherResultsTest, SelectionListClosesOnlyThroughItsButtons)
{
  Ref<TSampleResultItem> lFirst = Add(QStringLiteral("Name"), QStringLiteral("Columns"));
  Add(QStringLiteral("Size"), QStringLiteral("Columns"));
  // The mode is set before the form is shown, as are the check boxes.
  fForm.SetMode(TActionSearcherMode::SelectionList);
  fForm.SetShowCheckboxes(true);
  fForm.show();
  QPushButton* lOk = fForm.findChild<QPushButton*>(QStringLiteral("OkButton"));
  ASSERT_NE(lOk, nullptr);
  EXPECT_TRUE(lOk->isVisible());
  const QModelIndex lName = fForm.ResultsModel()->index(0, 0, fForm.ResultsModel()->index(0, 0));
  // A current row is needed here; without one, Enter would do nothing in either mode and the check
  // would prove little.
  fForm.ResultList()->setCurrentIndex(lName);
  // visualRect is in viewport coordinates, so the click goes to the viewport and not to the list
  // itself.
  QTest::mouseDClick(fForm.ResultList()->viewport(), Qt::LeftButton, {},
                     fForm.ResultList()->visualRect(lName).center());
  QTest::keyClick(fForm.ResultList(), Qt::Key_Return);
  EXPECT_TRUE(fForm.isVisible());
  EXPECT_EQ(lFirst->Executed, 0);
  QTest::mouseClick(lOk, Qt::LeftButton);
  EXPECT_FALSE(fForm.isVisible());
  EXPECT_EQ(fForm.result(), QDialog::Accepted);
}

TEST_F(ActionSearcherResultsTest, SearchBoxHasItsSizeAndShowsTheEmptyListMessage)
{
  fForm.show();
  EXPECT_EQ(fForm.ResultsModel()->rowCount(), 0);
  EXPECT_EQ(fForm.ResultList()->EmptyListMessage(), QStringLiteral("Loading options..."));
  // At 96 dpi the factor is 1, giving a width of 361. At 144 dpi it is 1.5, so 541.5 rounds to 542
  // and the 350 below the search box becomes 525.
  const double lScale = fForm.logicalDpiY() / 96.0;
  EXPECT_EQ(fForm.width(), qRound(361 * lScale));
  EXPECT_EQ(fForm.height(), fForm.SearchboxPanel()->height() + qRound(350 * lScale));
  // Its interactive widgets have names for assistive technology.
  for (QWidget* lWidget : {static_cast<QWidget*>(fForm.SearchInputEdit()), static_cast<QWidget*>(fForm.ResultList())}) {
    QAccessibleInterface* lAccessible = QAccessible::queryAccessibleInterface(lWidget);
    ASSERT_NE(lAccessible, nullptr);
    EXPECT_FALSE(lAccessible->text(QAccessible::Name).isEmpty()) << lWidget->objectName().toStdString();
  }
}

TEST_F(ActionSearcherResultsTest, ReplacingTheSearcherDestroysThePreviousOne)
{
  // A QPointer turns null when its object is destroyed, so it can be tested after the deletion.
  QPointer<TActionSearcher> lFirst = fForm.ActionSearcher();
  // Setting the searcher already in use must not delete it.
  fForm.SetActionSearcher(lFirst);
  EXPECT_FALSE(lFirst.isNull());
  auto* lSecond = new TActionSearcher(&fForm);
  fForm.SetActionSearcher(lSecond);
  // No event loop runs in between, so the old searcher has to be deleted at once and not by
  // deleteLater.
  EXPECT_TRUE(lFirst.isNull());
  EXPECT_EQ(fForm.ActionSearcher(), lSecond);
}
