// What the main module's folder and file nodes share on top of their tree-element base:
// the root as the main module's scan root, the parent as a folder node, and raising the
// last-access and last-change dates of a node and its ancestors (compare-and-swap, no
// lock; a date later than the root's latest plausible item date is ignored); and telling
// the root's observers of an operation on a node.
#pragma once

#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

// Tells the observers of pRoot (when it is observable) of an operation on pNode.
inline void NotifyRoot(IHierarchicalRoot* pRoot, const Ref<IHierarchicalObject>& pNode, TElementOperation pOperation)
{
  if (Ref<IObservable<Ref<IHierarchicalObject>>> lObservable = Supports<IObservable<Ref<IHierarchicalObject>>>(pRoot))
    lObservable->Notify(pNode, pOperation);
}

template <class TBase>
class TKorvalinNode : public TBase, public virtual IFolderData
{
public:
  using TBase::TBase;

  Ref<IKorvalinRoot> GetScanRoot() override { return Ref<IKorvalinRoot>(KorvalinRoot()); }
  Ref<IFolderData> GetParentFolder() override { return Supports<IFolderData>(this->GetParent()); }
  void UpdateLastAccessDate(TQivFileTime pDate) override
  {
    if (IsPlausibleDate(pDate) && this->RaiseLastAccessDateField(pDate))
      if (Ref<IFolderData> lParent = GetParentFolder())
        lParent->UpdateLastAccessDate(pDate);
  }
  void UpdateLastChangeDate(TQivFileTime pDate) override
  {
    if (IsPlausibleDate(pDate) && this->RaiseLastChangeDateField(pDate))
      if (Ref<IFolderData> lParent = GetParentFolder())
        lParent->UpdateLastChangeDate(pDate);
  }

protected:
  // The root as the main module's scan root; nil for another kind of root.
  IKorvalinRoot* KorvalinRoot() const { return DynamicCast<IKorvalinRoot>(this->RootPointer()); }

private:
  // Not later than the root's latest plausible item date (a limit of 0: any date).
  bool IsPlausibleDate(TQivFileTime pDate) const
  {
    IKorvalinRoot* lRoot = KorvalinRoot();
    const TQivFileTime lLimit = lRoot ? lRoot->GetLatestPlausibleItemDate() : TQivFileTime();
    return lLimit.Date == 0 || pDate.Date <= lLimit.Date;
  }
};
