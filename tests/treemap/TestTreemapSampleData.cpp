#include "gui/treemap/Qiv.UI.Treemap.Chart.h"
#include "gui/treemap/Qiv.UI.Treemap.SampleData.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

// A root request (Index -1) answers the root whatever the parent.
TEST(TreemapSampleData, RootRequestOfAnyParentIsTheRoot)
{
  const TInitSampleData& lData = TInitSampleData::Instance();
  for (const TTreemapElementID lParent : {TTreemapElementID(0), TTreemapElementID(5), TTreemapElementID(22)}) {
    SCOPED_TRACE(lParent);
    TTreemapItem lItem;
    lData.GetSampleData(lParent, -1, lItem);
    EXPECT_EQ(lItem.ID, 0);
    EXPECT_EQ(lItem.Value, 800);
    EXPECT_TRUE(lItem.HasChildren);
  }
}

// Each folder's children, fetched through the callbacks as a work item does, add up to the
// folder's size; those of slot 22 are slots 31 to 39.
TEST(TreemapSampleData, ChildrenAddUpToTheirFolder)
{
  const TInitSampleData& lData = TInitSampleData::Instance();
  int lFolders = 0;
  for (int lSlot = 0; lSlot < TInitSampleData::cSampleCount; ++lSlot) {
    int lCount = 0;
    lData.GetSampleChildCount(lSlot, lCount);
    if (lCount == 0)
      continue;
    ++lFolders;
    SCOPED_TRACE(lSlot);
    int64_t lSum = 0;
    std::vector<TTreemapElementID> lIDs;
    for (int i = 0; i < lCount; ++i) {
      TTreemapItem lChild;
      lData.GetSampleData(lSlot, i, lChild);
      lSum += lChild.Value;
      lIDs.push_back(lChild.ID);
    }
    EXPECT_EQ(lSum, lData.Node(lSlot).Size);
    if (lSlot == 22) {
      EXPECT_EQ(lSum, 150);
      EXPECT_EQ(lIDs, (std::vector<TTreemapElementID>{31, 32, 33, 34, 35, 36, 37, 38, 39}));
    }
  }
  EXPECT_EQ(lFolders, 9);
  TTreemapItem lFolder;
  lData.GetSampleData(0, 0, lFolder);
  EXPECT_EQ(lData.GetSampleImageIndex(lFolder), 73);
  TTreemapItem lLeaf;
  lData.GetSampleData(0, 1, lLeaf);
  EXPECT_EQ(lData.GetSampleImageIndex(lLeaf), -1);
}

// The control over the sample tree shows the root's ten children, the largest first.
TEST(TreemapSampleData, ControlLaysOutTheSampleTree)
{
  TTreemapChart lChart;
  TInitSampleData::Instance().AttachTo(lChart);
  QSignalSpy lTaken(&lChart, &TTreemapChart::PictureTaken);
  lChart.resize(640, 400);
  lChart.show();
  ASSERT_TRUE(lTaken.wait(30000));
  const TSortArrayElement& lRoot = lChart.CachedElementsRoot();
  EXPECT_EQ(lRoot.Data.Value, 800);
  ASSERT_EQ(lRoot.Children.size(), 10u);
  EXPECT_EQ(lRoot.Children[0].Data.Value, 400);
  EXPECT_EQ(lRoot.Children[0].Children.size(), 2u);
}
