/*
 * Turns a constant table into a tree that a treemap control can query by parent ID and child
 * index. The rows are copied once into nodes held by a shared instance, and the lookups read only
 * those nodes. Links between nodes are slot numbers, so a row can't be moved without adjusting the
 * first-child slots that point at or past it.
 */
#include "gui/treemap/Qiv.UI.Treemap.SampleData.h"

#include "gui/treemap/Qiv.UI.Treemap.Chart.h"

namespace {
struct TSampleDataRow
{
  const char16_t* Caption;
  int Size;
  int Childs;
  int ChildStartIndex;
};

// slot: caption, size, children, first child slot
constexpr TSampleDataRow cSampleDataRows[TInitSampleData::cSampleCount] = {
    {u"directory", 800, 10, 1}, {u"directory", 400, 2, 11}, {u".exe", 50, 0, 0},        {u".dll", 50, 0, 0},
    {u"directory", 50, 2, 13},  {u"directory", 150, 4, 15}, {u".mp3", 30, 0, 0},        {u".exe", 20, 0, 0},
    {u".cpp", 10, 0, 0},        {u".res", 15, 0, 0},        {u".dll", 25, 0, 0},        {u"directory", 100, 2, 19},
    {u"directory", 300, 2, 21}, {u".h", 25, 0, 0},          {u".res", 25, 0, 0},        {u".xml", 20, 0, 0},
    {u"directory", 70, 8, 23},  {u".lib", 30, 0, 0},        {u".vcd", 30, 0, 0},        {u".mp3", 30, 0, 0},
    {u".exe", 70, 0, 0},        {u".txt", 150, 0, 0},       {u"directory", 150, 9, 31}, {u".cpp", 5, 0, 0},
    {u".gif", 3, 0, 0},         {u".tiff", 4, 0, 0},        {u".jpg", 3, 0, 0},         {u".bmp", 30, 0, 0},
    {u".png", 10, 0, 0},        {u".vcd", 2, 0, 0},         {u".avi", 13, 0, 0},        {u".dll", 5, 0, 0},
    {u".xml", 10, 0, 0},        {u".mp3", 3, 0, 0},         {u"directory", 40, 7, 40},  {u".exe", 30, 0, 0},
    {u".res", 2, 0, 0},         {u".cpp", 1, 0, 0},         {u".sys", 4, 0, 0},         {u".vcd", 55, 0, 0},
    {u".txt", 1, 0, 0},         {u".cpp", 2, 0, 0},         {u".res", 10, 0, 0},        {u".avi", 3, 0, 0},
    {u".mp3", 4, 0, 0},         {u".bmp", 15, 0, 0},        {u".jpg", 5, 0, 0},
};
} // namespace

TInitSampleData::TInitSampleData()
{
  fSampleData.reserve(cSampleCount);
  for (int i = 0; i < cSampleCount; ++i) {
    const TSampleDataRow& lRow = cSampleDataRows[i];
    // Positional initialisation in TSampleData's field order, which differs from the row's: the
    // caption comes fourth here, first there.
    fSampleData.push_back({i, lRow.Size, lRow.Childs, QString::fromUtf16(lRow.Caption), lRow.ChildStartIndex, 1});
  }
}

const TInitSampleData& TInitSampleData::Instance()
{
  static const TInitSampleData lInstance;
  return lInstance;
}

void TInitSampleData::GetSampleData(TTreemapElementID pParentID, int pIndex, TTreemapItem& pTreemapData) const
{
  // Index -1 is tested first, so the parent ID isn't read for the root request. Otherwise parent
  // 12 with index 1 gives 1 + 21 = slot 22, a folder of size 150. pIndex must stay below the
  // parent's child count: slot 1 has two children, and index 2 would give slot 13, a child of slot
  // 4.
  const int lSlot = pIndex == -1 ? 0 : pIndex + Node(static_cast<int>(pParentID)).ChildStartIndex;
  const TSampleData& lNode = Node(lSlot);
  pTreemapData.Value = lNode.Size;
  pTreemapData.Caption = lNode.Caption;
  pTreemapData.HasChildren = lNode.HasChildren();
  // The slot goes out as the ID because later calls pass it back as pParentID.
  pTreemapData.ID = lSlot;
}

void TInitSampleData::GetSampleChildCount(TTreemapElementID pParentID, int& pChildCount) const
{
  pChildCount = Node(static_cast<int>(pParentID)).Childs;
}

int TInitSampleData::GetSampleImageIndex(const TTreemapItem& pTreemapData) const
{
  return pTreemapData.Caption == u"directory"_qs ? 73 : -1;
}

void TInitSampleData::AttachTo(TTreemapChart& pChart) const
{
  // Both lambdas keep this, so the table must outlive every call to them; the static in Instance()
  // lasts until the program exits. The image index callback isn't set here.
  pChart.OnGetChildCount = [this](TTreemapElementID pParentID, ITreeMapWorkItem&, int& pChildCount) {
    GetSampleChildCount(pParentID, pChildCount);
  };
  pChart.OnGetChildData = [this](TTreemapElementID pParentID, int pIndex, TTreemapElementID, ITreeMapWorkItem&,
                                 TTreemapItem& pData) { GetSampleData(pParentID, pIndex, pData); };
}
