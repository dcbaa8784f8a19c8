/*
 * Runs the treemap work item directly on the test's thread and checks the cells it lays out, its
 * cancelling and its hit test. A tree in memory answers the item's callbacks, DoWork asks it level
 * by level, and the result is read back as a root element with nested children. Most tests switch
 * painting off, so geometry can be checked without a picture. Callbacks, flags and rectangles have
 * to be set before DoWork, and the cells are read after it.
 */
#include "tests/treemap/TreemapTestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {
Ref<TTreemapWorkItem> MakeLayoutOnlyItem(const TTreemapTestTree& pTree, const QRect& pRect, TTreemapFlags pFlags,
                                         TPaintAlgorithm pAlgorithm = paStandard)
{
  Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
  // The callbacks hold a pointer to pTree, so callers declare the tree before the item and keep it
  // until DoWork returns.
  pTree.Attach(*lItem);
  lItem->SetFlags(pFlags);
  lItem->SetPaintAlgorithm(pAlgorithm);
  // Zoom and client rectangle are the same, so the whole map is visible and cell coordinates can
  // be compared with pRect directly.
  lItem->SetZoomRect(pRect);
  lItem->SetClientRect(pRect);
  lItem->SetPaintingEnabled(false);
  return lItem;
}

QString DescribeRect(const TTreemapRect& pRect)
{
  // Right and bottom are exclusive: a cell that ends at 225 and one that starts at 225 touch
  // without overlapping.
  return QStringLiteral("(%1, %2, %3, %4)").arg(pRect.Left).arg(pRect.Top).arg(pRect.Right).arg(pRect.Bottom);
}

// Every laid-out cell below pElement: finite, inside its parent, not overlapping a sibling.
void ExpectNestedCellsSound(const TSortArrayElement& pElement, const TTreemapRect& pParentRect)
{
  std::vector<TTreemapRect> lSiblings;
  for (const TSortArrayElement& lChild : pElement.Children) {
    // A failed assertion leaves just this call, so the rest of this level goes unchecked while the
    // caller carries on with its own siblings.
    ASSERT_TRUE(std::isfinite(lChild.X) && std::isfinite(lChild.Y) && std::isfinite(lChild.Width) &&
                std::isfinite(lChild.Height))
        << lChild.Data.Caption.toStdString();
    const TTreemapRect lRect = TTreemapRect::OfElement(lChild);
    // A cell without area cannot overlap anything, and what lies below it is not visited either.
    if (lRect.IsEmpty())
      continue;
    EXPECT_TRUE(lRect.Left >= pParentRect.Left && lRect.Top >= pParentRect.Top && lRect.Right <= pParentRect.Right &&
                lRect.Bottom <= pParentRect.Bottom)
        << lChild.Data.Caption.toStdString() << " " << DescribeRect(lRect).toStdString() << " outside "
        << DescribeRect(pParentRect).toStdString();
    // Each cell is compared with those before it, which covers every pair of siblings once.
    for (const TTreemapRect& lOther : lSiblings)
      EXPECT_FALSE(lRect.Intersects(lOther))
          << DescribeRect(lRect).toStdString() << " overlaps " << DescribeRect(lOther).toStdString();
    lSiblings.push_back(lRect);
    // The cell becomes the parent rectangle of the next level, so a grandchild is held to its own
    // parent and not just to the root.
    ExpectNestedCellsSound(lChild, lRect);
  }
}
} // namespace

TEST(TreemapWorker, SquarifiedRowsFollowTheOrientationRule)
{
  struct TCase
  {
    const char* Name;
    bool KeepOrientation;
    QStringList Expected; // the cells of A, B and C
  };
  // The areas follow the weights 6, 6 and 4 of 16 over 600 x 400 = 240000 pixels: 90000 for A and
  // B, 60000 for C. As columns that makes widths of 225, 225 and 150. With a row along the top, A
  // and B share a strip 300 high, and C gets the remaining 600 x 100.
  const TCase lCases[] = {
      {"first row a column", false, {u"(0, 0, 225, 400)"_qs, u"(225, 0, 450, 400)"_qs, u"(450, 0, 600, 400)"_qs}},
      {"first row along the top", true, {u"(0, 0, 300, 300)"_qs, u"(300, 0, 600, 300)"_qs, u"(0, 300, 600, 400)"_qs}},
  };
  // The root's value is the sum of its children, so the cells fill the rectangle completely.
  TTreemapTestTree lTree(u"root"_qs, 16);
  lTree.Add(0, u"A"_qs, 6);
  lTree.Add(0, u"B"_qs, 6);
  lTree.Add(0, u"C"_qs, 4);
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TTreemapFlags lFlags;
    if (lCase.KeepOrientation)
      lFlags.Include(tmfKeepOrientation);
    Ref<TTreemapWorkItem> lItem = MakeLayoutOnlyItem(lTree, QRect(0, 0, 600, 400), lFlags);
    lItem->DoWork();
    const TSortArrayElement lRoot = lItem->CachedElementsRoot();
    QStringList lCells;
    // The cells are listed in the order of the laid-out children, so the check also covers that A
    // stays before B at equal size.
    for (const TSortArrayElement& lChild : lRoot.Children)
      lCells << DescribeRect(TTreemapRect::OfElement(lChild));
    EXPECT_EQ(lCells, lCase.Expected);
  }
}

// Sizes that must neither divide by zero nor give NaN: every cell is finite, lies in its
// parent and overlaps no sibling; the cells that get an area are those of positive size.
TEST(TreemapWorker, LayoutEdgeCasesStayInsideTheirParents)
{
  struct TCase
  {
    const char* Name;
    int64_t ParentValue;
    std::vector<int64_t> Sizes;
    QRect Rect;
    int ExpectedCells; // children with a non-empty rectangle
    bool FillsParent;  // their areas add up to the parent's
  };
  // Shares are measured against whole pixels. Sizes 5, 0 and 3 split 60000 pixels into 37500 and
  // 22500, and the 0 gets no cell. One part in a million million of the same area is far below a
  // pixel, so that child stays empty. Three children on a single pixel leave room for one cell,
  // and 100 children on 4 x 3 pixels would get 0.12 pixel each.
  const TCase lCases[] = {
      {"all children empty", 0, {0, 0, 0}, QRect(0, 0, 300, 200), 3, true}, // a parent of no weight: equal shares
      {"positive parent, empty children", 10, {0, 0}, QRect(0, 0, 300, 200), 0, false},
      {"zero among sizes", 8, {5, 0, 3}, QRect(0, 0, 300, 200), 2, true},
      {"one child", 7, {7}, QRect(0, 0, 300, 200), 1, true},
      {"very skewed sizes", 1'000'000'000'001, {1'000'000'000'000, 1}, QRect(0, 0, 300, 200), 1, false},
      {"negative size", 4, {4, -5}, QRect(0, 0, 300, 200), 1, true},
      {"one pixel", 3, {1, 1, 1}, QRect(0, 0, 1, 1), 1, true},
      {"no width", 3, {1, 2}, QRect(0, 0, 0, 50), 0, false},
      {"a sliver", 30, {10, 10, 10}, QRect(0, 0, 3, 200), 3, true},
      {"two pixels for two", 2, {1, 1}, QRect(0, 0, 2, 2), 2, true},
      // below a pixel each: the level of detail leaves them all empty
      {"many below a pixel", 100, std::vector<int64_t>(100, 1), QRect(0, 0, 4, 3), 0, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TTreemapTestTree lTree(u"root"_qs, lCase.ParentValue);
    for (size_t i = 0; i < lCase.Sizes.size(); ++i)
      lTree.Add(0, QStringLiteral("c%1").arg(i), lCase.Sizes[i]);
    Ref<TTreemapWorkItem> lItem = MakeLayoutOnlyItem(lTree, lCase.Rect, {});
    lItem->DoWork();
    const TSortArrayElement lRoot = lItem->CachedElementsRoot();
    // Runs for every row, including those with no cells, where it still checks that no coordinate
    // is NaN or infinite.
    ExpectNestedCellsSound(lRoot, TTreemapRect::FromQRect(lCase.Rect));
    int lCells = 0;
    int64_t lArea = 0;
    for (const TSortArrayElement& lChild : lRoot.Children) {
      const TTreemapRect lRect = TTreemapRect::OfElement(lChild);
      if (lRect.IsEmpty())
        continue;
      ++lCells;
      lArea += int64_t(lRect.Width()) * lRect.Height();
      // Holds for the parent of no weight too: the tree gave its children 0, so the positive value
      // read here was put in by the layout for the equal shares.
      EXPECT_TRUE(lChild.Data.Value > 0) << lChild.Data.Caption.toStdString();
    }
    EXPECT_EQ(lCells, lCase.ExpectedCells);
    // Rows that do not fill their parent have just their cell count and soundness checked.
    if (lCase.FillsParent) {
      EXPECT_EQ(lArea, int64_t(lCase.Rect.width()) * lCase.Rect.height());
    }
  }
}

TEST(TreemapWorker, ZeroWeightParentSharesEquallyAndNestedLevelsStayInside)
{
  // Root and both folders weigh 0, although the files in one folder add up to 1000. The folders
  // must share the root equally all the same, and the layout must still descend into them.
  TTreemapTestTree lTree(u"root"_qs, 0);
  const int lEmpty = lTree.Add(0, u"empty"_qs, 0);
  for (int i = 0; i < 3; ++i)
    lTree.Add(lEmpty, QStringLiteral("e%1").arg(i), 0);
  const int lFull = lTree.Add(0, u"full"_qs, 0);
  lTree.Add(lFull, u"big"_qs, 900);
  lTree.Add(lFull, u"small"_qs, 100);
  Ref<TTreemapWorkItem> lItem = MakeLayoutOnlyItem(lTree, QRect(0, 0, 400, 300), TTreemapFlags{tmfParents});
  // A fixed padding of 2 with no extra per layer leaves a border in each parent, so nested cells
  // have less room than their parent's rectangle.
  lItem->SetPadding(2);
  lItem->SetLayerDependentPadding(0);
  lItem->DoWork();
  const TSortArrayElement lRoot = lItem->CachedElementsRoot();
  ExpectNestedCellsSound(lRoot, TTreemapRect{0, 0, 400, 300});
  ASSERT_EQ(lRoot.Children.size(), 2u);
  for (const TSortArrayElement& lChild : lRoot.Children) {
    // stored back as 0 before its own level was laid out
    EXPECT_EQ(lChild.Data.Value, 0) << lChild.Data.Caption.toStdString();
    ASSERT_FALSE(lChild.Children.empty()) << lChild.Data.Caption.toStdString();
  }
  // Looked up by caption, so the test does not depend on which of two equally weighted folders
  // comes first.
  const TSortArrayElement& lEmptyElement =
      lRoot.Children[0].Data.Caption == u"empty"_qs ? lRoot.Children[0] : lRoot.Children[1];
  std::vector<int64_t> lAreas;
  for (const TSortArrayElement& lChild : lEmptyElement.Children) {
    const TTreemapRect lRect = TTreemapRect::OfElement(lChild);
    lAreas.push_back(int64_t(lRect.Width()) * lRect.Height());
  }
  ASSERT_EQ(lAreas.size(), 3u);
  const auto [lMin, lMax] = std::minmax_element(lAreas.begin(), lAreas.end());
  // Needed beside the tolerance below, which three cells of area 0 would also pass.
  EXPECT_GT(*lMin, 0);
  // Whole pixels rarely divide evenly, so the areas may differ by a twentieth of the largest: with
  // 10000 as the largest, 9500 still passes.
  EXPECT_LE(*lMax - *lMin, *lMax / 20) << "three equal shares";
}

// What the control reads of an item it holds are queries: a finished item read through a
// const reference gives back the request and the result, and reading changes nothing (the
// laid-out root is still there for a second copy and for the take-over).
TEST(TreemapWorker, ReadersOfAFinishedItemAreQueries)
{
  TTreemapTestTree lTree(u"root"_qs, 0);
  const int lFolder = lTree.Add(0, u"folder"_qs, 0);
  lTree.Add(lFolder, u"a"_qs, 300);
  lTree.Add(lFolder, u"b"_qs, 100);
  Ref<TTreemapWorkItem> lItem = MakeLayoutOnlyItem(lTree, QRect(0, 0, 200, 100), TTreemapFlags{tmfParents});
  // Time, offset and rectangles all get different values, so a getter that returned the wrong
  // field would show.
  lItem->SetLogicalTime(7);
  lItem->SetScrollOffset(QPoint(3, 4));
  lItem->SetLegendRect(QRect(10, 20, 30, 40));
  lItem->DoWork();
  // Through a const reference only const methods compile, so a reader that began to change the
  // item would break the build here.
  const ITreeMapWorkItem& lRead = *lItem;
  EXPECT_EQ(lRead.LogicalTime(), 7);
  EXPECT_EQ(lRead.Flags(), TTreemapFlags{tmfParents});
  EXPECT_EQ(lRead.ScrollOffset(), QPoint(3, 4));
  EXPECT_EQ(lRead.ZoomRect(), QRect(0, 0, 200, 100));
  EXPECT_EQ(lRead.ClientRect(), QRect(0, 0, 200, 100));
  EXPECT_EQ(lRead.LegendRect(), QRect(10, 20, 30, 40));
  EXPECT_EQ(lRead.CanvasPPI(), 96);
  // Layers count from the root at 0: the folder is 1 and its two files are 2.
  EXPECT_EQ(lRead.DeepestLayer(), 2);
  EXPECT_TRUE(lRead.ClientBitmap().isNull()) << "a layout without painting paints nothing";
  EXPECT_TRUE(lRead.LegendBitmap().isNull());
  const TSortArrayElement lFirst = lRead.CachedElementsRoot();
  ASSERT_EQ(lFirst.Children.size(), 1u);
  EXPECT_EQ(lFirst.Children[0].Children.size(), 2u);
  EXPECT_EQ(lRead.CachedElementsRoot().Children.size(), 1u) << "a copy leaves the laid-out root";
  // Called on the item itself, since taking the root over empties it; the next check relies on
  // that.
  EXPECT_EQ(lItem->TakeCachedElementsRoot().Children.size(), 1u);
  EXPECT_TRUE(lRead.CachedElementsRoot().Children.empty()) << "taken over";
}

TEST(TreemapWorker, CheckCanceledComparesLogicalTimes)
{
  struct TCase
  {
    const char* Name;
    TTreemapFlags Flags;
    int64_t Latest, Current;
    bool Canceled;
  };
  // The item's own time is 5. A current time above 5 cancels it, as a newer picture is already
  // shown. A latest time above 5 cancels it only with the terminate flag, so 6 and 5 give false
  // without the flag and true with it. Exporting overrides both reasons, even at 7 and 7.
  const TCase lCases[] = {
      {"newest request", {}, 5, 5, false},
      {"newer picture shown", {}, 6, 6, true},
      {"newer request pending, not terminated", {}, 6, 5, false},
      {"newer request pending, terminated", TTreemapFlags{tmfTerminateOutdatedWorker}, 6, 5, true},
      {"exporting ignores a newer picture", TTreemapFlags{tmfExporting, tmfTerminateOutdatedWorker}, 7, 7, false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
    lItem->SetLogicalTime(5);
    lItem->SetFlags(lCase.Flags);
    lItem->OnGetCurrentLogicalTime = [&lCase](int64_t& pLatest, int64_t& pCurrent) {
      pLatest = lCase.Latest;
      pCurrent = lCase.Current;
    };
    EXPECT_EQ(lItem->CheckCanceled(), lCase.Canceled);
    // CheckCanceled does more than answer: when it says yes, it has also set the item's status.
    EXPECT_EQ(lItem->GetStatus() == TTaskStatus::Canceled, lCase.Canceled);
  }
}

TEST(TreemapWorker, MissingCallbacksCancelTheRequest)
{
  // No tree is attached, so the item cannot ask for children. The absent time callback is not the
  // cause, because the layout-only items above run to their end without one.
  Ref<TTreemapWorkItem> lItem = Make<TTreemapWorkItem>();
  lItem->SetZoomRect(QRect(0, 0, 100, 100));
  lItem->SetPaintingEnabled(false);
  lItem->DoWork();
  EXPECT_EQ(lItem->GetStatus(), TTaskStatus::Canceled);
  EXPECT_TRUE(lItem->CachedElementsRoot().Children.empty());
}

TEST(TreemapWorker, HitTestFindsTheCellAndTheParentInItsHeader)
{
  TTreemapTestTree lTree(u"root"_qs, 1000);
  const int lFolder = lTree.Add(0, u"folder"_qs, 600);
  lTree.Add(lFolder, u"a.txt"_qs, 400);
  lTree.Add(lFolder, u"b.txt"_qs, 200);
  lTree.Add(0, u"c.bin"_qs, 400);
  const TTreemapFlags lFlags{tmfParents, tmfShowLeafs, tmfShowRoot};
  Ref<TTreemapWorkItem> lItem = MakeLayoutOnlyItem(lTree, QRect(0, 0, 500, 400), lFlags);
  lItem->SetPadding(10);
  lItem->SetLayerDependentPadding(0);
  lItem->DoWork();
  const TSortArrayElement lRoot = lItem->CachedElementsRoot();
  // The size checks come before the indexing below. The folder is expected first because 600 sorts
  // before 400.
  ASSERT_EQ(lRoot.Children.size(), 2u);
  const TSortArrayElement& lFolderElement = lRoot.Children[0];
  ASSERT_EQ(lFolderElement.Data.Caption, u"folder"_qs);
  ASSERT_EQ(lFolderElement.Children.size(), 2u);

  struct TCase
  {
    const char* Name;
    QPoint Point;
    QString Caption, Path;
    int Layer;
  };
  const TTreemapRect lFolderRect = TTreemapRect::OfElement(lFolderElement);
  const TTreemapRect lLeafRect = TTreemapRect::OfElement(lFolderElement.Children[0]);
  const TTreemapRect lOtherRect = TTreemapRect::OfElement(lRoot.Children[1]);
  const TCase lCases[] = {
      {"inside a leaf of the folder",
       QPoint((lLeafRect.Left + lLeafRect.Right) / 2, (lLeafRect.Top + lLeafRect.Bottom) / 2),
       lFolderElement.Children[0].Data.Caption, u"folder/"_qs + lFolderElement.Children[0].Data.Caption, 2},
      {"the folder's padding", QPoint(lFolderRect.Left + 3, lFolderRect.Top + 3), u"folder"_qs, u"folder"_qs, 1},
      {"a leaf of the root", QPoint((lOtherRect.Left + lOtherRect.Right) / 2, (lOtherRect.Top + lOtherRect.Bottom) / 2),
       u"c.bin"_qs, u"c.bin"_qs, 1},
      {"the root's padding", QPoint(2, 2), u"root"_qs, QString(), 0},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    THintData lHint;
    lHint.Initialize();
    // A parent id of 0 stands for the root whatever the index, so the hint starts out describing
    // the root. A point that hits no child leaves it that way.
    lTree.Fill(0, -1, lHint.TreemapItem);
    // The root's own padding is cut off first, giving 10, 10, 490, 390. The point (2, 2) lies
    // outside, which is why it yields the root with an empty path and layer 0.
    const TTreemapRect lSearch = TTreemapRect{0, 0, 500, 400}.Shrunk(10);
    lItem->CalculateHint(lRoot, lSearch.ToQRect(), lCase.Point, lHint);
    EXPECT_EQ(lHint.TreemapItem.Caption, lCase.Caption);
    EXPECT_EQ(lHint.HintPath, lCase.Path);
    EXPECT_EQ(lHint.Layer, lCase.Layer);
    if (lCase.Layer > 0) {
      ASSERT_FALSE(lHint.HierarchyRects.isEmpty());
      // The last rectangle belongs to the innermost element found, so it must contain the point.
      EXPECT_TRUE(lHint.HierarchyRects.last().contains(lCase.Point));
    }
  }
}
