#include "search/engine/Search.Results.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Generics.Enumerators.h"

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

// ---- TDuplicatesGroup -------------------------------------------------------------------------

TDuplicatesGroup::TDuplicatesGroup(const QString& pName)
    : TSearchResultData(Make<THierarchicalBaseDummy>(QString(), QString(), nullptr), nullptr, nullptr)
    , fName(pName)
{
}

QString TDuplicatesGroup::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == Own(vt_Name) || pViewType == Own(vt_Title))
    return fName;
  return QString();
}

Ref<IEnumerator<Ref<IMetaDataFormatter>>> TDuplicatesGroup::GetEnumerator()
{
  QList<Ref<IMetaDataFormatter>> lMembers;
  for (const Ref<IHierarchicalObject>& lChild : GetChildList()->ToArray())
    lMembers.append(Ref<IMetaDataFormatter>(lChild));
  return Make<TDeletionSafeEnumerator<Ref<IMetaDataFormatter>>>(std::move(lMembers));
}

int64_t TDuplicatesGroup::GetPlainValue(const TShellColumnId& pViewType)
{
  if (pViewType == Own(vt_Size) || pViewType == Own(vt_Allocated) || pViewType == Own(vt_Files))
    return GetChildSize(pViewType);
  return NoPlainValue;
}

int64_t TDuplicatesGroup::GetChildSize(const TShellColumnId& pColumn)
{
  bool lAny = false;
  int64_t lSum = 0;
  for (const Ref<IHierarchicalObject>& lChild : GetChildList()->ToArray()) {
    const int64_t lValue = lChild->GetPlainValue(pColumn);
    if (lValue == NoPlainValue)
      continue;
    lSum += lValue;
    lAny = true;
  }
  return lAny ? lSum : NoPlainValue;
}
