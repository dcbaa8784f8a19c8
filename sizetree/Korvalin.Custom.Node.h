// What the main module's folder and file nodes share on top of their tree-element base:
// the root as the main module's scan root, the parent as a folder node, and raising the
// last-access and last-change dates of a node and its ancestors (compare-and-swap, no
// lock; a date later than the root's latest plausible item date is ignored); and telling
// the root's observers of an operation on a node.
#pragma once

#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <sys/stat.h>

// Tells the observers of pRoot (when it is observable) of an operation on pNode.
inline void NotifyRoot(IHierarchicalRoot* pRoot, const Ref<IHierarchicalObject>& pNode, TElementOperation pOperation)
{
  if (Ref<IObservable<Ref<IHierarchicalObject>>> lObservable = Supports<IObservable<Ref<IHierarchicalObject>>>(pRoot))
    lObservable->Notify(pNode, pOperation);
}

// No owner's user id kept by a node: (uid_t)-1 names no user.
inline constexpr uint32_t cNoKeptOwnerId = UINT32_MAX;

// The owner's user id of pRaw's current entry, when pRaw tells it of an entry that is no
// link: the status is not followed, while the owner of a link is its target's. What a
// file's fill and a folder's scan keep on the node.
inline bool RawOwnerOfEntry(IRawEntrySource& pRaw, uint32_t& pUser) noexcept
{
  const struct statx* lStatus = pRaw.GetRawStatus();
  return lStatus && (lStatus->stx_mask & STATX_TYPE) != 0 && !S_ISLNK(lStatus->stx_mode) && pRaw.GetRawOwnerId(pUser);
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
    if (RaiseOwnDate(pDate, true))
      RaiseAncestorDates(pDate, true);
  }
  void UpdateLastChangeDate(TQivFileTime pDate) override
  {
    if (RaiseOwnDate(pDate, false))
      RaiseAncestorDates(pDate, false);
  }

  // Raises this node's last-access (pAccess) or last-change date alone, when pDate is
  // plausible and later; true when this call raised it.
  bool RaiseOwnDate(TQivFileTime pDate, bool pAccess)
  {
    if (!IsPlausibleDate(pDate))
      return false;
    return pAccess ? this->RaiseLastAccessDateField(pDate) : this->RaiseLastChangeDateField(pDate);
  }

protected:
  // Raises the date of pParent and it  // Raises the date of the parent and its ancestors, one after the other, up to
  // the first one that is not raised: one walk up without counts (TParentWalk), a loop, not a call per level, so that
  // no thread's stack limits the depth of a tree. Another kind of node carries the date on to its own ancestors, after
  // the walk.
  void RaiseAncestorDates(TQivFileTime pDate, bool pAccess)
  {
    using TNode = TKorvalinNode<TContainerHierarchicalElement>;
    Ref<IFolderData> lOther;
    {
      const TParentWalk lWalk;
      IHierarchicalElement* lParent = this->ParentDuring(lWalk);
      while (lParent) {
        TNode* const lFolder = DynamicCast<TNode>(lParent);
        if (!lFolder) {
          lOther = Supports<IFolderData>(Ref<IHierarchicalElement>(lParent));
          break;
        }
        if (!lFolder->RaiseOwnDate(pDate, pAccess))
          break;
        lParent = lFolder->ParentDuring(lWalk);
      }
    }
    if (!lOther)
      return;
    if (pAccess)
      lOther->UpdateLastAccessDate(pDate);
    else
      lOther->UpdateLastChangeDate(pDate);
  }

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
