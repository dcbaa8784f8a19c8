// What the main module's folder and file nodes share on top of their tree-element base:
// the root as the main module's scan root, the parent as a folder node, moving a node to
// another parent, and raising the last-access and last-change dates of a node and its
// ancestors (compare-and-swap, no lock; a date later than the root's latest plausible
// item date is ignored); a node's own steps of an unload and the report of an error value
// to the scan; and telling the root's observers of an operation on a node. Nothing here
// adds a field to a node.
#pragma once

#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.MetaData.Cache.h"
#include "sizetree/Korvalin.Custom.Values.h"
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
  // Moves the node below pParent; with pNotify, the parents' child lists follow, and the
  // new parent's ancestors take the node's sizes (the former ones gave them up already).
  void SetParentFolder(const Ref<IFolderData>& pParent, bool pNotify) override
  {
    Ref<IHierarchicalElement> lOld = this->ExchangeParent(Ref<IHierarchicalElement>(pParent));
    if (!pNotify)
      return;
    Ref<IFolderData> lSelf(this);
    if (pParent)
      pParent->AddSubFolder(lSelf);
    if (Ref<IFolderData> lOldParent = Supports<IFolderData>(lOld)) {
      lOldParent->RemoveSubFolder(lSelf);
      if (pParent)
        pParent->AddSizesRecursive(lSelf);
    }
  }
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

  // The first step of unloading this node (Unload without force): claims it for removal
  // (fsRemoving, then fsDisposed) and lets go of its cached values. False when it was
  // claimed before or has no root: then it is left alone.
  bool BeginUnload()
  {
    if (!this->ChangeFolderStatesInterlocked({fsRemoving}, {}) ||
        !this->ChangeFolderStatesInterlocked({fsDisposed}, {}) || !this->RootPointer())
      return false;
    if (Ref<IMetaDataCache> lCache = this->ExistingMetaDataCache())
      lCache->Dispose();
    return true;
  }
  // The last step of unloading this node before it is disposed: it leaves its parent's
  // child list, without touching the totals, and lets go of the parent. Answers the former
  // parent (nil for none).
  Ref<IFolderData> LeaveParentOnUnload()
  {
    Ref<IFolderData> lParent = GetParentFolder();
    if (lParent) {
      lParent->RemoveSubFolder(Ref<IFolderData>(this));
      this->ReleaseParent();
    }
    return lParent;
  }
  // Stores an error value (vt_Error, vt_ErrorCode) as the element base does, and reports
  // the node to the scan's error list unless the root holds single items.
  void SetErrorValue(const TShellColumnId& pViewType, const QVariant& pValue)
  {
    TBase::SetValue(pViewType, pValue);
    if (IHierarchicalRoot* lRoot = this->RootPointer())
      if ((lRoot->GetState() & RootStateSingleItems) == 0)
        if (const Ref<IScanConfiguration> lConfiguration = Supports<IScanConfiguration>(lRoot))
          lConfiguration->ReportError(Ref<IHierarchicalObject>(this));
  }

  // Whether the owner column pViewType is named from the owner the node keeps (the user id
  // a scan or a fill read with the entry, when it kept one): not where a value stored on
  // the node wins, nor below a root without security information, which shows none.
  bool KeptOwnerNamesColumn(const TShellColumnId& pViewType) const
  {
    QVariant lStored;
    return TMetaDataHelper::IsViewType(pViewType, vt_Owner) && (this->RootState() & RootStateNoSecurity) == 0 &&
           !this->TryGetMetaData(pViewType, lStored);
  }
  // A new name set through vt_Name, or through a path (vt_DisplayPath, vt_FullPath: its last
  // part, the path itself kept in the cache), and the item identifier column invalidated
  // (pRecursive: below the node too). False when vt_Name named the node's own name: nothing
  // changed.
  bool SetNameValue(const TShellColumnId& pViewType, const QVariant& pValue, bool pRecursive)
  {
    if (TMetaDataHelper::IsViewType(pViewType, vt_Name)) {
      const QString lName = pValue.toString();
      if (lName == this->GetObjectName())
        return false;
      this->SetName(lName);
    } else {
      this->SetName(TNodeValues::NameOfPath(pValue.toString(), TMetaDataHelper::IsViewType(pViewType, vt_FullPath)));
      this->GetMetaDataCache()->SetValue(pViewType, pValue, TMetaDataCache::cNeverExpires);
    }
    this->InvalidateColumn(TMetaDataCache::ItemIdListColumn(), pRecursive);
    return true;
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

// The node's values as a scan file, an enumerator or a rename sets them (IViewTypeSetter,
// a view made on query).
template <class TNode>
class TNodeValueSetterView : public TOwnerView<TNode, IViewTypeSetter>
{
public:
  using TOwnerView<TNode, IViewTypeSetter>::TOwnerView;
  void SetValue(const TShellColumnId& pViewType, const QVariant& pValue) override
  {
    this->Owner().SetValue(pViewType, pValue);
  }
};
