// The fixed sample tree of 47 nodes (a folder tree with file-type leaves) that answers a
// treemap control's data callbacks where no owner does: in the tests and in the screenshots
// of the control. Slot 0 is the root; the children of a node occupy consecutive slots from
// its first-child slot, and an element's ID is its slot. Every folder's size is the sum of
// its children's.
//
// Threads: the table is immutable after its first use (made thread-safely); the callbacks may
// run on any thread.
#pragma once

#include "treemap/Qiv.Treemap.Worker.h"

class TTreemapChart;

// One node of the sample tree.
struct TSampleData
{
  int ID = 0;   // the creation number (its slot)
  int Size = 0; // the node's value
  int Childs = 0;
  QString Caption;
  int ChildStartIndex = 0; // slot of the first child
  int ImageIndex = 1;
  bool HasChildren() const { return Childs > 0; }
};

class TInitSampleData
{
public:
  static constexpr int cSampleCount = 47;
  // The shared table.
  static const TInitSampleData& Instance();

  const TSampleData& Node(int pSlot) const { return fSampleData[static_cast<size_t>(pSlot)]; }

  // Slot := 0 for Index -1 (the root request), else Index + first-child slot of ParentID.
  void GetSampleData(TTreemapElementID pParentID, int pIndex, TTreemapItem& pTreemapData) const;
  void GetSampleChildCount(TTreemapElementID pParentID, int& pChildCount) const;
  // 73 for a folder ("directory"), otherwise -1.
  int GetSampleImageIndex(const TTreemapItem& pTreemapData) const;
  // Installs the sample tree's callbacks on pChart.
  void AttachTo(TTreemapChart& pChart) const;

private:
  TInitSampleData();

  std::vector<TSampleData> fSampleData;
};
