#include "search/engine/Search.Results.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"

TSearchResultData::TSearchResultData(const Ref<IHierarchicalObject>& pDecoratedObject,
                                     const Ref<IHierarchicalObject>& pParent, const Ref<IMatchReason>& pMatchReason)
    : TInherited(pDecoratedObject, pMatchReason)
{
  SetParent(pParent);
}

TSearchResultData::~TSearchResultData()
{
  if (IConcurrentList<Ref<IHierarchicalObject>>* lList = fChildItems.exchange(nullptr))
    lList->Release();
}

QString TSearchResultData::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == Own(vt_MatchReason))
    return Data() ? Data()->ToString() : QString();
  return TInherited::GetFormattedString(pViewType);
}

void TSearchResultData::SetParent(const Ref<IHierarchicalObject>& pParent)
{
  Ref<IHierarchicalObject> lSelf(static_cast<IHierarchicalObject*>(this));
  if (fParent)
    if (Ref<IHierarchicalParent> lOld = Supports<IHierarchicalParent>(fParent))
      lOld->GetChildList()->Remove(lSelf);
  fParent = pParent;
  if (fParent)
    if (Ref<IHierarchicalParent> lNew = Supports<IHierarchicalParent>(fParent))
      lNew->GetChildList()->Add(lSelf);
}

Ref<IConcurrentList<Ref<IHierarchicalObject>>> TSearchResultData::GetChildList()
{
  if (IConcurrentList<Ref<IHierarchicalObject>>* lList = fChildItems.load(std::memory_order_acquire))
    return Ref<IConcurrentList<Ref<IHierarchicalObject>>>(lList);
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> lCreated = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  IConcurrentList<Ref<IHierarchicalObject>>* lExpected = nullptr;
  lCreated->AddRef(); // the field's reference
  if (!fChildItems.compare_exchange_strong(lExpected, lCreated.get(), std::memory_order_acq_rel)) {
    lCreated->Release();
    return Ref<IConcurrentList<Ref<IHierarchicalObject>>>(lExpected);
  }
  return lCreated;
}

void TSearchResultData::Dispose()
{
  if (fParent)
    SetParent(nullptr);
  TInherited::Dispose();
}
