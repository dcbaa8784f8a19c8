/*
 * Reduces two size totals to an order or an equality answer, keeping no state but the one
 * published comparer. The interface's Compare takes its column from the settings and hands over to
 * the static Compare, which swaps a percentage for its base column, reads one number per item
 * through ValueOf and returns the Sign of the pair. The Equals overloads go their own way and test
 * several values. Items must not be nil, as they are used unchecked.
 */
#include "model/Qiv.VizoZorerEvorizizuz.SizeData.Comparer.h"

#include "model/Qiv.ModelSettings.h"

#include <atomic>

namespace {

// The published instance; it holds one reference that is never given back.
std::atomic<IComparer<Ref<IBasicSizeData>>*> gSizeDataComparer{nullptr};

int64_t ValueOf(const Ref<IBasicSizeData>& pItem, TViewType pViewType, const TShellColumnId& pCompareType)
{
  switch (pViewType) {
  case vt_Size: return pItem->GetSize();
  case vt_Allocated: return pItem->GetAllocated();
  case vt_Files: return pItem->GetFiles();
  default: return pItem->GetPlainValue(pCompareType);
  }
}

} // namespace

Ref<IComparer<Ref<IBasicSizeData>>> TSizeDataComparer::GetInstance()
{
  IComparer<Ref<IBasicSizeData>>* lCurrent = gSizeDataComparer.load(std::memory_order_acquire);
  if (!lCurrent) {
    // Detach leaves the new object's reference with the raw pointer, so a thread that loses the
    // exchange must release it itself.
    IComparer<Ref<IBasicSizeData>>* lNew = Make<TSizeDataComparer>().Detach();
    // A failed exchange writes the winner's pointer into lCurrent, so both outcomes return the
    // published instance.
    if (gSizeDataComparer.compare_exchange_strong(lCurrent, lNew, std::memory_order_acq_rel, std::memory_order_acquire))
      lCurrent = lNew;
    else
      lNew->Release(); // another thread published first
  }
  return Ref<IComparer<Ref<IBasicSizeData>>>(lCurrent);
}

int TSizeDataComparer::Compare(const Ref<IBasicSizeData>& Left, const Ref<IBasicSizeData>& Right)
{
  return Compare(Left, Right, TModelSettings::Current()->DefaultViewTypeForPercent);
}

int TSizeDataComparer::Compare(const Ref<IBasicSizeData>& pItem1, const Ref<IBasicSizeData>& pItem2,
                               const TShellColumnId& pCompareType)
{
  TViewType lViewType = TMetaDataHelper::AsViewType(pCompareType);
  // With size as the base, items of 300 and 200 bytes give 1. The call nests once at most, since
  // the base passed on is not a percentage.
  if (lViewType == vt_Percent) {
    TShellColumnId lBase = TModelSettings::Current()->DefaultViewTypeForPercent;
    // A percentage that relates to itself would never end: it orders by its plain value.
    if (TMetaDataHelper::AsViewType(lBase) != vt_Percent)
      return Compare(pItem1, pItem2, lBase);
  }
  return Sign(ValueOf(pItem1, lViewType, pCompareType), ValueOf(pItem2, lViewType, pCompareType));
}

bool TSizeDataComparer::Equals(const Ref<IBasicSizeData>& pItem1, const Ref<IBasicSizeData>& pItem2)
{
  if (pItem1->GetSize() != pItem2->GetSize() || pItem1->GetAllocated() != pItem2->GetAllocated() ||
      pItem1->GetFiles() != pItem2->GetFiles())
    return false;
  // If either item lacks ISizeData, the three equal totals above decide alone.
  Ref<ISizeData> lSizeData1 = Supports<ISizeData>(pItem1);
  Ref<ISizeData> lSizeData2 = lSizeData1 ? Supports<ISizeData>(pItem2) : nullptr;
  if (!lSizeData1 || !lSizeData2)
    return true;
  return lSizeData1->GetFolders() == lSizeData2->GetFolders() &&
         lSizeData1->GetCompression() == lSizeData2->GetCompression();
}

bool TSizeDataComparer::Equals(const Ref<IMetaDataFormatter>& pItem1, const Ref<IMetaDataFormatter>& pItem2,
                               const TMetaDataArray& pCompareTypes)
{
  for (const TShellColumnId& lColumn : pCompareTypes)
    if (pItem1->GetPlainValue(lColumn) != pItem2->GetPlainValue(lColumn))
      return false;
  return true;
}

TMetaDataArray TSizeDataComparer::DefaultCompareTypes()
{
  return {TViewTypeHelper::ToMetaData(vt_Size), TViewTypeHelper::ToMetaData(vt_Allocated),
          TViewTypeHelper::ToMetaData(vt_Files), TViewTypeHelper::ToMetaData(vt_Folders), CompressionStateColumn};
}
