// A treemap data provider over a tree held in memory, for the work item's tests.
#pragma once

#include "treemap/Qiv.Treemap.Worker.h"

#include <QString>
#include <vector>

// Element i of the tree has the id i + 1; the root is element 0.
struct TTreemapTestNode
{
  QString Caption;
  int64_t Value = 0;
  std::vector<int> Children;
};

class TTreemapTestTree
{
public:
  // The root with the given caption and value.
  explicit TTreemapTestTree(const QString& pRootCaption, int64_t pRootValue = 0)
  {
    fNodes.push_back({pRootCaption, pRootValue, {}});
  }
  // Adds a child of pParent (a node index); answers its index.
  int Add(int pParent, const QString& pCaption, int64_t pValue)
  {
    fNodes.push_back({pCaption, pValue, {}});
    const int lIndex = static_cast<int>(fNodes.size()) - 1;
    fNodes[static_cast<size_t>(pParent)].Children.push_back(lIndex);
    return lIndex;
  }
  const TTreemapTestNode& Node(TTreemapElementID pID) const { return fNodes[static_cast<size_t>(pID - 1)]; }

  // Installs the callbacks on pItem; the tree must outlive the item's run.
  void Attach(TTreemapWorkItem& pItem) const
  {
    pItem.OnGetChildCount = [this](TTreemapElementID pParentID, ITreeMapWorkItem&, int& pCount) {
      pCount = static_cast<int>(Node(pParentID).Children.size());
    };
    pItem.OnGetChildData = [this](TTreemapElementID pParentID, int pIndex, TTreemapElementID, ITreeMapWorkItem&,
                                  TTreemapItem& pData) { Fill(pParentID, pIndex, pData); };
  }
  void Fill(TTreemapElementID pParentID, int pIndex, TTreemapItem& pData) const
  {
    const int lNode = pParentID == 0 ? 0 : Node(pParentID).Children[static_cast<size_t>(pIndex)];
    const TTreemapTestNode& lEntry = fNodes[static_cast<size_t>(lNode)];
    pData.ID = lNode + 1;
    pData.Caption = lEntry.Caption;
    pData.Value = lEntry.Value;
    pData.HasChildren = !lEntry.Children.empty();
  }

private:
  std::vector<TTreemapTestNode> fNodes;
};
