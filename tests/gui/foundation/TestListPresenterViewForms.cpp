// The two forms of a list view: a flat list is shown as a table, rows with child rows by
// the tree form laid over it until the list is flat again; in either form the selection
// reaches the nodes, the keys move, search and rename as in a tree, and the accessibility
// walk finds every element named.
#include "gui/foundation/Qiv.UI.BulkRenamer.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.NameEditor.h"
#include "gui/foundation/Qiv.UI.VirtualTree.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/foundation/ListViewTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

using namespace ListViewTest;

namespace {

// A member of a group row: its name is its title, and its parent's row is its group.
class TGroupMember : public TTestElement
{
public:
  TGroupMember(ListTest::TTestRoot* pRoot, TTestElement* pGroup, const QString& pName)
      : TTestElement(pRoot, pGroup, pName, htFile)
  {
  }
  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    if (pColumn == Own(vt_Name) || pColumn == Own(vt_Title))
      return GetObjectName();
    return TTestElement::GetFormattedString(pColumn);
  }
};

// The rows a, b.txt, c, d shown in a view under the model tester; with pGroups b.txt holds
// b1.txt and b2.txt (added after the view was made, as rows a scan finds later).
struct TFormsList : TNamedListFixture
{
  explicit TFormsList(bool pGroups)
  {
    for (const char* lName : {"a", "b.txt", "c", "d"})
      Rows.append(Add(QString::fromLatin1(lName), 10));
    Show();
    View = std::make_unique<TListPresenterView>(Ref<IListPresenterCells>(Presenter));
    Tester = std::make_unique<QAbstractItemModelTester>(View->model(),
                                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    View->setObjectName(QStringLiteral("formsList"));
    // The sample root has no file operations to ask; the rename check has tests of its own.
    View->NameEditor()->SetRenameCheck([](const Ref<IHierarchicalObject>&) { return true; });
    View->resize(640, 300);
    View->show();
    if (pGroups)
      for (const char* lName : {"b1.txt", "b2.txt"}) {
        const Ref<TGroupMember> lMember = Make<TGroupMember>(Root.get(), Rows.at(1).get(), QString::fromLatin1(lName));
        Members.append(lMember);
        List->Add(Ref<IHierarchicalObject>(lMember));
        Presenter->ItemAdded(Ref<IMetaDataFormatter>(lMember));
      }
  }
  // The item view that shows the rows: the tree form while it shows, else the view.
  QAbstractItemView* Shown() const
  {
    if (auto* lTree = View->findChild<QTreeView*>(); lTree && lTree->isVisible())
      return lTree;
    return View.get();
  }
  QModelIndex RowNamed(const QString& pName) const
  {
    const QModelIndexList lFound = View->model()->match(View->model()->index(0, ColumnOf(vt_Name)), Qt::EditRole, pName,
                                                        1, Qt::MatchExactly | Qt::MatchRecursive);
    return lFound.isEmpty() ? QModelIndex() : lFound.constFirst().siblingAtColumn(0);
  }
  QString CurrentName() const
  {
    return Shown()->currentIndex().siblingAtColumn(ColumnOf(vt_Name)).data(Qt::EditRole).toString();
  }
  PVirtualNode NodeOfRow(const QString& pName) const { return TListTreeModel::NodeOf(RowNamed(pName)); }

  QList<Ref<TListItem>> Rows;
  QList<Ref<TGroupMember>> Members;
  std::unique_ptr<TListPresenterView> View;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

struct TFormCase
{
  const char* Form;
  bool Groups;
  QString Selected; // the row selected, renamed and moved from
  QString Below;    // the row Down reaches from it
  QString Edited;   // what the name editor starts with selected
};

const TFormCase cFormCases[] = {
    {"flat", false, QStringLiteral("b.txt"), QStringLiteral("c"), QStringLiteral("b")},
    {"tree", true, QStringLiteral("b1.txt"), QStringLiteral("b2.txt"), QStringLiteral("b1")},
};

// The names of the items handed to the bulk renamer, in their order.
QStringList RenamerNames(const THierarchicalObjects& pObjects)
{
  QStringList lNames;
  for (const Ref<IHierarchicalObject>& lObject : pObjects)
    lNames.append(lObject->GetObjectName());
  return lNames;
}

} // namespace

TEST(ListPresenterViewForms, AFlatListIsATableAndRowsBelowRowsShowTheTreeFormUntilTheListIsFlatAgain)
{
  TFormsList lList(false);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lList.View.get()));
  // A QTreeView lays out a record for every row; a flat list's view is none.
  EXPECT_EQ(qobject_cast<QTreeView*>(lList.View.get()), nullptr);
  EXPECT_EQ(lList.Shown(), lList.View.get());
  const QHeaderView* lFlatHeader = lList.View->header();
  ASSERT_TRUE(lFlatHeader->isVisible());

  // A row below a row: the tree form shows it, with the columns in its header.
  const Ref<TGroupMember> lMember = Make<TGroupMember>(lList.Root.get(), lList.Rows.at(0).get(), QStringLiteral("a1"));
  lList.List->Add(Ref<IHierarchicalObject>(lMember));
  lList.Presenter->ItemAdded(Ref<IMetaDataFormatter>(lMember));
  auto* lTree = qobject_cast<QTreeView*>(lList.Shown());
  ASSERT_NE(lTree, nullptr);
  EXPECT_EQ(lTree->model(), lList.View->model());
  EXPECT_EQ(lTree->selectionModel(), lList.View->selectionModel());
  EXPECT_EQ(lTree->geometry(), lList.View->rect());
  EXPECT_EQ(lList.View->header(), lTree->header());
  EXPECT_EQ(lTree->header()->count(), lFlatHeader->count());
  // The table's rows are as high as the tree form's (the first row's height).
  EXPECT_EQ(lList.View->rowHeight(2), lTree->visualRect(lList.RowNamed(QStringLiteral("c"))).height());
  const QModelIndex lGroup = lList.RowNamed(QStringLiteral("a"));
  lTree->expand(lGroup);
  EXPECT_TRUE(lTree->visualRect(lList.RowNamed(QStringLiteral("a1"))).isValid());
  EXPECT_FALSE(lTree->accessibleName().isEmpty());

  // Emptied, the list is flat again.
  lList.Presenter->GetView()->Clear();
  EXPECT_EQ(lList.Shown(), lList.View.get());
  EXPECT_EQ(lList.View->header(), lFlatHeader);
  EXPECT_FALSE(lTree->isVisible());
}

TEST(ListPresenterViewForms, SelectionKeysTypingAndRenameWorkInEitherForm)
{
  for (const TFormCase& lCase : cFormCases) {
    SCOPED_TRACE(lCase.Form);
    TFormsList lList(lCase.Groups);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lList.View.get()));
    QAbstractItemView* lShown = lList.Shown();
    ASSERT_EQ(qobject_cast<QTreeView*>(lShown) != nullptr, lCase.Groups);
    if (auto* lTree = qobject_cast<QTreeView*>(lShown))
      lTree->expandAll();
    lList.View->setFocus();

    // The selection reaches the nodes, and the nodes' selection the view.
    const QModelIndex lRow = lList.RowNamed(lCase.Selected);
    ASSERT_TRUE(lRow.isValid());
    lShown->selectionModel()->setCurrentIndex(lRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_TRUE(lList.NodeOfRow(lCase.Selected)->Selected);
    EXPECT_EQ(lList.Presenter->GetSelectedCount(), 1);
    lList.Presenter->GetView()->SelectAll();
    EXPECT_EQ(lShown->selectionModel()->selectedRows().size(), lCase.Groups ? 6 : 4);
    lShown->selectionModel()->setCurrentIndex(lRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);

    // Down moves to the row below; Right and Left keep the row and its column (a group
    // member has no children to open); on a group they close and open it.
    QTest::keyClick(lList.View.get(), Qt::Key_Down);
    EXPECT_EQ(lList.CurrentName(), lCase.Below);
    QTest::keyClick(lList.View.get(), Qt::Key_Up);
    const int lColumn = lShown->currentIndex().column();
    QTest::keyClick(lList.View.get(), Qt::Key_Right);
    EXPECT_EQ(lList.CurrentName(), lCase.Selected);
    EXPECT_EQ(lShown->currentIndex().column(), lColumn);
    QTest::keyClick(lList.View.get(), Qt::Key_Left);
    EXPECT_EQ(lList.CurrentName(), lCase.Selected);
    EXPECT_EQ(lShown->currentIndex().column(), lColumn);
    if (auto* lTree = qobject_cast<QTreeView*>(lShown)) {
      const QModelIndex lGroup = lList.RowNamed(QStringLiteral("b.txt"));
      lTree->setCurrentIndex(lGroup);
      QTest::keyClick(lList.View.get(), Qt::Key_Left);
      EXPECT_FALSE(lTree->isExpanded(lGroup));
      QTest::keyClick(lList.View.get(), Qt::Key_Right);
      EXPECT_TRUE(lTree->isExpanded(lGroup));
    }

    // Typing finds the next row whose name begins with the text.
    lList.View->keyboardSearch(QString());
    QTest::keyClicks(lList.View.get(), QStringLiteral("d"));
    EXPECT_EQ(lList.CurrentName(), QStringLiteral("d"));

    // F2 edits the one selected row's name in place, from the name without its extension;
    // Escape leaves it.
    lShown->selectionModel()->setCurrentIndex(lRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTest::keyClick(lList.View.get(), Qt::Key_F2);
    auto* lEdit = lShown->findChild<QLineEdit*>();
    ASSERT_NE(lEdit, nullptr) << "F2 opens the name editor";
    EXPECT_EQ(lEdit->text(), lCase.Selected);
    EXPECT_EQ(lEdit->selectedText(), lCase.Edited);
    EXPECT_TRUE(lShown->viewport()->isAncestorOf(lEdit));
    const QPointer<QLineEdit> lClosing(lEdit);
    QTest::keyClick(lEdit, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(lClosing.isNull());

    // Every element of the view is named for assistive technology.
    const TAccessibleWalk lWalk = WalkAccessibleWindow(lList.View.get());
    EXPECT_GT(lWalk.Interactive, 0);
    EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
  }
}

TEST(ListPresenterViewForms, SeveralSelectedRowsGoToTheBulkRenamerOnF2AndTheRenameCommandInEitherForm)
{
  struct TBulkCase
  {
    const char* Form;
    bool Groups;
    QStringList Selected;
  };
  const TBulkCase cBulkCases[] = {
      {"flat", false, {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")}},
      {"tree", true, {QStringLiteral("b1.txt"), QStringLiteral("b2.txt")}},
  };
  for (const TBulkCase& lCase : cBulkCases) {
    SCOPED_TRACE(lCase.Form);
    TFormsList lList(lCase.Groups);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lList.View.get()));
    QAbstractItemView* lShown = lList.Shown();
    ASSERT_EQ(qobject_cast<QTreeView*>(lShown) != nullptr, lCase.Groups);
    if (auto* lTree = qobject_cast<QTreeView*>(lShown))
      lTree->expandAll();
    lList.View->setFocus();
    lShown->selectionModel()->clearSelection();
    for (const QString& lName : lCase.Selected)
      lShown->selectionModel()->select(lList.RowNamed(lName), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(lShown->selectionModel()->selectedRows().size(), lCase.Selected.size());

    QList<QStringList> lHanded;
    SetBulkRenamer([&](const THierarchicalObjects& pObjects) { lHanded.append(RenamerNames(pObjects)); });
    QTest::keyClick(lList.View.get(), Qt::Key_F2);
    EXPECT_EQ(lHanded, QList<QStringList>{lCase.Selected});
    EXPECT_EQ(lShown->findChild<QLineEdit*>(), nullptr) << "no name is edited in place";
    lList.View->RenameSelected();
    EXPECT_EQ(lHanded, (QList<QStringList>{lCase.Selected, lCase.Selected}));
    SetBulkRenamer(nullptr);

    // One row selected: the rename command edits its name in place.
    lShown->selectionModel()->setCurrentIndex(lList.RowNamed(lCase.Selected.constFirst()),
                                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    lList.View->RenameSelected();
    auto* lEdit = lShown->findChild<QLineEdit*>();
    ASSERT_NE(lEdit, nullptr) << "the rename command opens the name editor";
    EXPECT_EQ(lEdit->text(), lCase.Selected.constFirst());
    QTest::keyClick(lEdit, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(ListPresenterViewForms, WithCheckBoxesTheNameColumnsHeaderChecksAndUnchecksEveryRowAndShowsTheirState)
{
  for (const TFormCase& lCase : cFormCases) {
    SCOPED_TRACE(lCase.Form);
    TFormsList lList(lCase.Groups);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(lList.View.get()));
    TListTree* const lTree = lList.Presenter->GetView();
    auto* lHeader = qobject_cast<TVTHeaderEx*>(lList.View->header());
    ASSERT_NE(lHeader, nullptr);
    EXPECT_FALSE(lHeader->HasMasterCheckbox()) << "no check boxes, no master check box";

    lTree->SetCheckSupport(true);
    lList.View->ApplyViewOptions();
    ASSERT_TRUE(lHeader->HasMasterCheckbox());
    EXPECT_EQ(lHeader->MasterColumn(), lTree->MainColumn());
    EXPECT_EQ(lHeader->MasterCheckState(), csUncheckedNormal);
    int lRows = 0;
    for (PVirtualNode lNode = lTree->GetFirst(); lNode; lNode = lTree->GetNext(lNode))
      ++lRows;
    const auto lChecked = [&] {
      int lCount = 0;
      for (PVirtualNode lNode = lTree->GetFirst(); lNode; lNode = lTree->GetNext(lNode))
        lCount += lNode->CheckState == csCheckedNormal ? 1 : 0;
      return lCount;
    };
    const auto lClickMaster = [&] {
      QTest::mouseClick(lHeader->viewport(), Qt::LeftButton, {}, lHeader->MasterCheckboxRect().center());
    };

    // One row checked in its cell: some are, the box shows partial.
    const QModelIndex lName = lList.RowNamed(lCase.Selected).siblingAtColumn(lTree->MainColumn());
    ASSERT_TRUE(lList.View->model()->setData(lName, Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(lChecked(), 1);
    EXPECT_EQ(lHeader->MasterCheckState(), csMixedNormal);
    // The box is drawn at the start of the name column's caption.
    {
      QImage lPicture(lHeader->viewport()->size(), QImage::Format_ARGB32);
      lHeader->viewport()->render(&lPicture);
      const QRect lBox = lHeader->MasterCheckboxRect();
      const int lEmptyX =
          lHeader->sectionViewportPosition(lTree->MainColumn()) + lHeader->sectionSize(lTree->MainColumn()) - 4;
      EXPECT_NE(lPicture.pixel(lBox.center()), lPicture.pixel(lEmptyX, lBox.center().y())) << "the box shows";
    }
    // A click on the box checks every row, the next unchecks every row.
    lClickMaster();
    EXPECT_EQ(lChecked(), lRows);
    EXPECT_EQ(lHeader->MasterCheckState(), csCheckedNormal);
    lClickMaster();
    EXPECT_EQ(lChecked(), 0);
    EXPECT_EQ(lHeader->MasterCheckState(), csUncheckedNormal);
    lClickMaster();
    ASSERT_TRUE(lList.View->model()->setData(lName, Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(lHeader->MasterCheckState(), csMixedNormal);

    // The check boxes go: so does the master check box.
    lTree->SetCheckSupport(false);
    lList.View->ApplyViewOptions();
    EXPECT_FALSE(lHeader->HasMasterCheckbox());
  }
}
