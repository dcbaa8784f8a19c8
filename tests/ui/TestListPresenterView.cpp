// The list view of a list presenter: the selection mirrored both ways between the view's
// selection model and the tree's nodes, a header click sorting through the presenter,
// the column set written into the header and read back, and the accessibility walk.
#include "tests/ui/AccessibleWalk.h"
#include "tests/ui/ListSample.h"
#include "tests/ui/ListViewTestSupport.h"
#include "ui/Qiv.UI.ListHeader.h"
#include "ui/Qiv.UI.ListPresenterView.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

using namespace ListViewTest;

namespace {

// A list of four rows, shown in a view with the model tester attached.
struct TShownList : TNamedListFixture
{
  TShownList()
  {
    A = Add(QStringLiteral("a"), 30);
    B = Add(QStringLiteral("b"), 10);
    C = Add(QStringLiteral("c"), 20);
    D = Add(QStringLiteral("d"), 40);
    Presenter->SetNoSortDelay(true);
    Show();
    View = std::make_unique<TListPresenterView>(Ref<IListPresenterCells>(Presenter));
    Tester = std::make_unique<QAbstractItemModelTester>(View->model(),
                                                        QAbstractItemModelTester::FailureReportingMode::Fatal);
    View->resize(640, 300);
  }
  bool RowSelected(const Ref<TListItem>& pItem) const
  {
    return View->selectionModel()->isRowSelected(static_cast<int>(NodeOf(pItem)->Index), QModelIndex());
  }

  Ref<TListItem> A, B, C, D;
  std::unique_ptr<TListPresenterView> View;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

} // namespace

TEST(ListPresenterView, SelectionIsMirroredBothWays)
{
  TShownList lList;
  TListTree* lTree = lList.Presenter->GetView();
  const int64_t lAge = lList.Presenter->GetSelectionAge();

  // The view's selection reaches the nodes, as one change of the presenter's selection.
  lList.View->selectionModel()->select(lList.View->model()->index(1, 0),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  EXPECT_TRUE(lList.NodeOf(lList.B)->Selected);
  EXPECT_EQ(lList.Presenter->GetSelectedCount(), 1);
  EXPECT_EQ(lList.Presenter->GetSelectionAge(), lAge + 1);

  // The presenter's selection reaches the view: removing the selected row selects its
  // next sibling.
  lList.Presenter->ItemRemoved(Ref<IMetaDataFormatter>(lList.B));
  EXPECT_TRUE(lList.NodeOf(lList.C)->Selected);
  EXPECT_TRUE(lList.RowSelected(lList.C));
  EXPECT_EQ(lList.View->selectionModel()->selectedRows().size(), 1);

  // A whole-tree change in one bracket (select all) is taken over too.
  lTree->SelectAll();
  EXPECT_EQ(lList.View->selectionModel()->selectedRows().size(), 3);
  lTree->ClearSelection();
  EXPECT_FALSE(lList.View->selectionModel()->hasSelection());

  // The selection follows its rows through a sort.
  lTree->SetSelected(lList.NodeOf(lList.A), true);
  lList.Presenter->SortBy(Own(vt_Size));
  EXPECT_EQ(lList.NodeOf(lList.A)->Index, 1u);
  EXPECT_TRUE(lList.RowSelected(lList.A));
  EXPECT_EQ(lList.View->selectionModel()->selectedRows().size(), 1);
}

TEST(ListPresenterView, HeaderClickSortsThroughThePresenter)
{
  TShownList lList;
  lList.View->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lList.View.get()));
  const int lSize = lList.ColumnOf(vt_Size);
  const int lName = lList.ColumnOf(vt_Name);
  QHeaderView* lHeader = lList.View->header();
  auto lClick = [&](int pSection) {
    const QPoint lPoint(lHeader->sectionViewportPosition(pSection) + lHeader->sectionSize(pSection) / 2,
                        lHeader->height() / 2);
    QTest::mouseClick(lHeader->viewport(), Qt::LeftButton, Qt::NoModifier, lPoint);
  };
  struct TStep
  {
    int Section;
    QStringList Names;
    Qt::SortOrder Order;
  };
  // Size sorts largest first, a second click turns it; Name sorts ascending first.
  const TStep cSteps[] = {
      {lSize,
       {QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("b")},
       Qt::DescendingOrder},
      {lSize, {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("d")}, Qt::AscendingOrder},
  };
  for (const TStep& lStep : cSteps) {
    lClick(lStep.Section);
    EXPECT_EQ(ShownTexts(*lList.View->model(), lName), lStep.Names);
    EXPECT_EQ(lList.Names(), lStep.Names);
    EXPECT_EQ(lHeader->sortIndicatorSection(), lStep.Section);
    EXPECT_EQ(lHeader->sortIndicatorOrder(), lStep.Order);
  }
  // The sort is kept with the column set.
  const TColumnSortOptions lSort = lList.Presenter->GetColumns()->GetSortOptions(cmScreen);
  EXPECT_EQ(lSort.SortColumn, Own(vt_Size));
  EXPECT_EQ(lSort.SortDirection, sdAscending);
}

TEST(ListPresenterView, ColumnSetRoundTripsThroughTheHeader)
{
  TShownList lList;
  QHeaderView* lHeader = lList.View->header();
  const int lSize = lList.ColumnOf(vt_Size);
  const int lName = lList.ColumnOf(vt_Name);
  // The user makes Size wider, moves it first and hides the last column.
  const int lLast = lHeader->count() - 1;
  lHeader->resizeSection(lSize, 217);
  lHeader->moveSection(lHeader->visualIndex(lSize), 0);
  lHeader->setSectionHidden(lLast, true);
  lList.View->TakeOverColumns();

  const Ref<IViewTypeColumns> lColumns = lList.Presenter->GetColumns();
  const Ref<IColumnSettings> lSizeSettings = lColumns->GetColumn(Own(vt_Size))->GetMedia()->GetItem(cmScreen);
  EXPECT_EQ(lSizeSettings->GetOrder(), 0);
  EXPECT_EQ(lSizeSettings->GetScaledWidth(lHeader->logicalDpiX()), 217);
  EXPECT_FALSE(lColumns->GetColumn(lColumns->GetColumnIds().at(lLast))->GetMedia()->GetItem(cmScreen)->GetVisible());

  // A second view of the same presenter shows what was taken over.
  TListPresenterView lOther{Ref<IListPresenterCells>(lList.Presenter)};
  EXPECT_EQ(lOther.header()->visualIndex(lSize), 0);
  EXPECT_EQ(lOther.header()->sectionSize(lSize), 217);
  EXPECT_TRUE(lOther.header()->isSectionHidden(lLast));
  EXPECT_FALSE(lOther.header()->isSectionHidden(lName));

  // A header with fewer sections than the set is refused after taking the others over.
  QStandardItemModel lFewerColumns(0, lColumns->GetCount() - 1);
  QHeaderView lShort(Qt::Horizontal);
  lShort.setModel(&lFewerColumns);
  EXPECT_THROW(ExtractColumnSettings(lColumns, &lShort, nullptr, cmScreen), ERangeError);
}

TEST(ListPresenterView, EveryCellAndSectionHasANameForAssistiveTechnology)
{
  TShownList lList;
  lList.View->setObjectName(QStringLiteral("extensionsList"));
  lList.View->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lList.View.get()));
  const TAccessibleWalk lWalk = WalkAccessibleWindow(lList.View.get());
  EXPECT_GT(lWalk.Interactive, 0);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(lList.View->accessibleName(), QStringLiteral("Test list"));
}

TEST(ListPresenterView, TheSampleWindowPassesTheAccessibilityWalk)
{
  const std::unique_ptr<QDialog> lWindow = SampleListPresenterWindow();
  lWindow->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(lWindow.get()));
  const auto* lView = lWindow->findChild<TListPresenterView*>();
  ASSERT_NE(lView, nullptr);
  EXPECT_EQ(lView->model()->rowCount(), 6);
  EXPECT_EQ(lView->selectionModel()->selectedRows().size(), 1);
  const TAccessibleWalk lWalk = WalkAccessibleWindow(lWindow.get());
  EXPECT_GT(lWalk.Interactive, 0);
  EXPECT_TRUE(lWalk.Faults.isEmpty()) << lWalk.Faults.join(QLatin1Char('\n')).toStdString();
}
