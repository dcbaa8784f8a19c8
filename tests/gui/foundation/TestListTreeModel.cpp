// The list model over a list presenter's tree: the model tester attached while the
// presenter fills, adds, removes, sorts, repaints and clears; fills told as one insert;
// cells, values and styles as the view model gives them.
#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.ImageList.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "tests/gui/foundation/ListViewTestSupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace ListViewTest;

namespace {

// A row with the folder icon of the program's 16-pixel list.
class TIconItem : public TListItem, public virtual IImageProvider
{
public:
  using TListItem::TListItem;
  // The kind and size asked for are ignored: the index is a position in the 16-pixel list, so both
  // results have to be set together.
  void GetImage(TImageKind, int, TImageIndex& pImageIndex, Ref<IInterface>& pImageList) override
  {
    pImageIndex = TQivResources::cFolderIndex;
    pImageList = Make<TQivImageListReference>(TQivResources::Instance().GetImageListForSize(16));
  }
};

// The view model of the rows' own icons (the base view model's rule).
class TIconViewModel : public ListTest::TValueViewModel
{
public:
  using TValueViewModel::TValueViewModel;
  // Asks the row itself for its icon through IImageProvider. A row without that interface keeps
  // the index -1 and leaves pImages as the caller passed it.
  void GetImageIndex(const Ref<IMetaDataFormatter>& pObject, TImageKind pKind, int pImageSize, TImageIndex& pImageIndex,
                     Ref<IInterface>& pImages) override
  {
    // Set before the interface is queried, so that a row with no icon of its own does not leave
    // the caller's old index in place.
    pImageIndex = -1;
    if (const Ref<IImageProvider> lProvider = Supports<IImageProvider>(pObject))
      lProvider->GetImage(pKind, pImageSize, pImageIndex, pImages);
  }
};

// Reads the fixture's presenter at the time of the call, so a test that swaps the presenter has to
// do so before it builds its model.
Ref<IListPresenterCells> CellsOf(const TListFixture& pFixture)
{
  return Ref<IListPresenterCells>(pFixture.Presenter);
}

} // namespace

// In Fatal mode the tester ends the program at the first inconsistent signal or index, so each
// presenter call below is a check even where no expectation follows it.
TEST(ListTreeModel, ModelTesterFollowsEveryChangeOfThePresenter)
{
  TNamedListFixture lList;
  // The order is read straight after SortBy further down, with no event loop run in between, so
  // the sort must not wait for a timer.
  lList.Presenter->SetNoSortDelay(true);
  TListTreeModel lModel(CellsOf(lList));
  QAbstractItemModelTester lTester(&lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const int lName = lList.ColumnOf(vt_Name);
  ASSERT_GE(lName, 0);

  // The sizes run against the order of adding, so a sort by size visibly moves rows.
  const Ref<TListItem> lA = lList.Add(QStringLiteral("a"), 30);
  const Ref<TListItem> lB = lList.Add(QStringLiteral("b"), 10);
  lList.Add(QStringLiteral("c"), 20);
  // The model and its tester exist before the rows are shown, so the first fill is followed too.
  lList.Show();
  EXPECT_EQ(ShownTexts(lModel, lName), lList.Names());
  ASSERT_EQ(lModel.rowCount(), 3);

  // A row added on its own, and rows below a row (the item's parent is listed).
  const Ref<TListItem> lD = lList.Add(QStringLiteral("d"), 40);
  // The list holds the item before the presenter is told of it.
  lList.Presenter->ItemAdded(Ref<IMetaDataFormatter>(lD));
  const Ref<TTestElement> lChild = Make<TTestElement>(lList.Root.get(), lA.get(), QStringLiteral("a1"), htFile);
  lList.List->Add(Ref<IHierarchicalObject>(lChild));
  lList.Presenter->ItemAdded(Ref<IMetaDataFormatter>(lChild));
  // A plain index, good until rows next change; it is used up before the removal below.
  const QModelIndex lParent = lModel.index(0, 0);
  ASSERT_EQ(lModel.rowCount(lParent), 1);
  EXPECT_EQ(lModel.parent(lModel.index(0, 0, lParent)), lParent);

  lList.Presenter->ItemRemoved(Ref<IMetaDataFormatter>(lB));
  EXPECT_EQ(ShownTexts(lModel, lName), lList.Names());

  lList.Presenter->SortBy(Own(vt_Size));
  // Largest first: d 40, a 30, c 20. Unsorted, the rows would read a, c, d, so a sort that did
  // nothing fails here.
  EXPECT_EQ(ShownTexts(lModel, lName), (QStringList{QStringLiteral("d"), QStringLiteral("a"), QStringLiteral("c")}));
  EXPECT_EQ(lModel.parent(lModel.index(0, 0, lModel.index(1, 0))), lModel.index(1, 0)); // a keeps its child

  lList.Presenter->GetView()->Invalidate();
  // The node of a has to be looked up before Clear removes it.
  lList.Presenter->GetView()->InvalidateNode(lList.NodeOf(lA));
  lList.Presenter->GetView()->Clear();
  EXPECT_EQ(lModel.rowCount(), 0);
}

TEST(ListTreeModel, AFillIsToldAsOneInsertAndRowsAppearWhenItEnds)
{
  TNamedListFixture lList;
  TListTreeModel lModel(CellsOf(lList));
  QAbstractItemModelTester lTester(&lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  for (int i = 0; i < 500; ++i)
    lList.Add(QStringLiteral("item %1").arg(i), i);
  // The spy starts after the items are in the list, so it counts what showing them tells. The
  // signal's arguments are parent, first row and last row, hence 0 and 499 for 500 rows.
  QSignalSpy lInserted(&lModel, &QAbstractItemModel::rowsInserted);
  lList.Show();
  ASSERT_EQ(lInserted.count(), 1);
  EXPECT_EQ(lInserted.at(0).at(1).toInt(), 0);
  EXPECT_EQ(lInserted.at(0).at(2).toInt(), 499);
  EXPECT_EQ(lModel.rowCount(), 500);

  // Inside a bracket the rows wait; a removal tells them first.
  TListTree* lTree = lList.Presenter->GetView();
  lTree->BeginUpdate();
  // Both rows are in the tree but not yet told, so the model still counts 500.
  lList.Presenter->ItemAdded(Ref<IMetaDataFormatter>(lList.Add(QStringLiteral("x"), 1)));
  lList.Presenter->ItemAdded(Ref<IMetaDataFormatter>(lList.Add(QStringLiteral("y"), 2)));
  EXPECT_EQ(lModel.rowCount(), 500);
  lTree->DeleteNode(lTree->RootNode(0));
  // The two waiting rows are told before the first row goes: 500 + 2 - 1 = 501. Dropping them
  // would give 499.
  EXPECT_EQ(lModel.rowCount(), 501);
  lList.Presenter->ItemAdded(Ref<IMetaDataFormatter>(lList.Add(QStringLiteral("z"), 3)));
  lTree->EndUpdate();
  // z waited again after the removal; closing the bracket makes it the 502nd row, at index 501.
  EXPECT_EQ(lModel.rowCount(), 502);
  EXPECT_EQ(lModel.index(501, lList.ColumnOf(vt_Name)).data().toString(), QStringLiteral("z"));
}

TEST(ListTreeModel, CellsValuesAndStylesComeFromTheViewModel)
{
  TNamedListFixture lList;
  lList.ViewModel = Make<TStyledViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(lList.List));
  // The old presenter is disposed of before its replacement, which draws on the new view model
  // over the same list; items added later therefore reach the new one.
  lList.Presenter->Dispose();
  lList.Presenter = Make<ListTest::TCountingListPresenter>(
      nullptr, nullptr, Ref<IViewModelProvider<IHierarchicalElement>>(lList.ViewModel), ListTest::NewPresenterID(),
      nullptr);
  struct TCase
  {
    const char* Name;
    int64_t Size;
    bool Large;
  };
  // The order here is also the row order that the loop relies on. A size of exactly cLargeRow
  // still counts as small; one more makes the row large.
  const TCase cCases[] = {{"small", 10, false}, {"edge", cLargeRow, false}, {"large", cLargeRow + 1, true}};
  for (const TCase& lCase : cCases)
    lList.Add(QString::fromLatin1(lCase.Name), lCase.Size)
        ->SetText(Own(vt_Size), QStringLiteral("%1 B").arg(lCase.Size));
  lList.Show();
  TListTreeModel lModel(CellsOf(lList));
  QAbstractItemModelTester lTester(&lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const int lName = lList.ColumnOf(vt_Name);
  const int lSize = lList.ColumnOf(vt_Size);
  ASSERT_GE(lSize, 0);
  for (int lRow = 0; lRow < 3; ++lRow) {
    const TCase& lCase = cCases[lRow];
    SCOPED_TRACE(lCase.Name);
    EXPECT_EQ(lModel.index(lRow, lName).data().toString(), QString::fromLatin1(lCase.Name));
    EXPECT_EQ(lModel.index(lRow, lSize).data().toString(), QStringLiteral("%1 B").arg(lCase.Size));
    // The cell shows text such as "10 B" while this role gives the number 10, so mixing up the two
    // roles fails.
    EXPECT_EQ(lModel.index(lRow, lSize).data(TListTreeModel::RawValueRole).toLongLong(), lCase.Size);
    const QVariant lFont = lModel.index(lRow, lName).data(Qt::FontRole);
    const QVariant lColor = lModel.index(lRow, lName).data(Qt::ForegroundRole);
    // A row that is not large may still give a font, as long as it is not bold, but it must give
    // no colour at all.
    EXPECT_EQ(lFont.isValid() && lFont.value<QFont>().bold(), lCase.Large);
    EXPECT_EQ(lColor.isValid(), lCase.Large);
    if (lCase.Large) {
      // The view model's orange, darkened as far as it must be to read on the list's colour.
      const QPalette lPalette = QApplication::palette();
      EXPECT_EQ(lColor.value<QColor>(),
                ReadableTextColor(lPalette.color(QPalette::Base), QColor(0xE0, 0x70, 0x00), lPalette));
      // Red above green shows that a hue is left: a fallback to black, white or grey would have
      // the two equal.
      EXPECT_GT(lColor.value<QColor>().red(), lColor.value<QColor>().green());
    }
  }
  // Captions are the column set's, the Size column right-aligned as the set says.
  const Ref<IColumn> lSizeColumn = lList.Presenter->GetColumns()->GetColumn(Own(vt_Size));
  EXPECT_EQ(lModel.headerData(lSize, Qt::Horizontal).toString(), lSizeColumn->GetCaption());
  // The mask drops the vertical part of the alignment, which is not under test here.
  EXPECT_EQ(lModel.index(0, lSize).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask,
            lSizeColumn->GetAlignment() == taRightJustify ? Qt::AlignRight : Qt::AlignLeft);
}

TEST(ListTreeModel, TheMainColumnShowsTheRowsIcon)
{
  TNamedListFixture lList;
  lList.ViewModel = Make<TIconViewModel>(Ref<ISimpleList<Ref<IHierarchicalObject>>>(lList.List));
  lList.Presenter->Dispose();
  lList.Presenter = Make<ListTest::TCountingListPresenter>(
      nullptr, nullptr, Ref<IViewModelProvider<IHierarchicalElement>>(lList.ViewModel), ListTest::NewPresenterID(),
      nullptr);
  const Ref<TIconItem> lWithIcon = Make<TIconItem>(lList.Root.get(), QStringLiteral("folder"), 10);
  // Built by hand because the fixture's Add makes rows without an icon, so it also has to be put
  // into the list here.
  lList.List->Add(Ref<IHierarchicalObject>(lWithIcon));
  lList.Add(QStringLiteral("plain"), 5);
  lList.Show();
  TListTreeModel lModel(CellsOf(lList));
  QAbstractItemModelTester lTester(&lModel, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const int lMain = lList.Presenter->GetView()->MainColumn();
  const int lSize = lList.ColumnOf(vt_Size);
  ASSERT_NE(lMain, lSize);
  // An invalid variant converts to a null icon, so this fails both for a missing decoration and
  // for an empty one.
  EXPECT_FALSE(lModel.index(0, lMain).data(Qt::DecorationRole).value<QIcon>().isNull());
  EXPECT_FALSE(lModel.index(0, lSize).data(Qt::DecorationRole).isValid());
  // The plain row has no IImageProvider, so its index stays -1 and the model gives no decoration,
  // rather than an empty icon.
  EXPECT_FALSE(lModel.index(1, lMain).data(Qt::DecorationRole).isValid());
}
