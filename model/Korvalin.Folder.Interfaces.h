// The contract of the folder nodes of a scanned tree (IFolderData), the two small queries
// folder nodes answer besides it (IPending, IDistributionProvider), and the child list a
// folder keeps (TSubFolderList). The nodes themselves live in sizetree/.
//
// Threads: every operation of IFolderData may be called from scan workers, fill workers
// and the main thread at once; a folder serialises changes of its counts and children
// with its own node lock and never holds it while it calls another node.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.AssocSizeArray.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QList>
#include <atomic>
#include <string_view>

class IFolderData;

// Whether a folder, or a folder below it, is still being scanned.
class IPending : public virtual IInterface
{
public:
  virtual bool IsPending() = 0;
};

// The statistics of a folder's subtree. Each may be nil when the scan does not collect it.
// Folder nodes answer them; so does the enumerator of a stored scan (a SQLite snapshot),
// from its store, for its current item.
class IDistributionProvider : public virtual IInterface
{
public:
  // A folder node: only the distribution configured for the scan, pFileAges nil and
  // pDateType dtNone; anything else raises ENotSupportedException. A stored scan's
  // enumerator: the totals per interval of pFileAges by pDateType (nil without intervals
  // or for dtNone).
  virtual Ref<IFileAgeDistribution> GetFileAgeDistribution(const Ref<IFileAges>& pFileAges, TDateType pDateType) = 0;
  virtual Ref<ICustomAssocSizeArray> GetExtensionSizeArray() = 0;
  virtual Ref<ICustomAssocSizeArray> GetUserSizeArray() = 0;
};

using IFolderDataList = ISimpleList<Ref<IFolderData>>;
using IFolderDataFuture = IFuture<Ref<IHierarchicalElementEnumerator>>;

// A folder node, a "[Files]" node or a file node of the main module's size tree.
//
// Sizes pass parent-first: AddSizesRecursive/SubSizesRecursive call the parent before
// they change this node, so the topmost ancestor is updated first.
class IFolderData : public virtual IHierarchicalElement
{
public:
  // The root (not counted by the node: the root owns the tree).
  virtual Ref<IKorvalinRoot> GetScanRoot() = 0;
  virtual Ref<IFolderData> GetParentFolder() = 0;
  // Whether the node's name is exactly the name whose file-name bytes (the codec's
  // encoding) are pNameBytes, compared without making the name's text; only for names
  // whose text the codec carries back exactly (others are compared as texts).
  virtual bool HasNameBytes(std::string_view pNameBytes) = 0;
  // Exchanges the parent. With pNotify the node joins the new parent's children and
  // leaves the old one's; when there was an old parent, the new one and its ancestors
  // take over this node's totals.
  virtual void SetParentFolder(const Ref<IFolderData>& pParent, bool pNotify) = 0;
  // Appends a child; a new sub-folder is counted in this folder and its ancestors. A
  // folder that a view shows (fsShownInView) marks the child fsInShownFolder before the
  // child is announced, so that the mark of a node alone tells whether a view needs it.
  virtual void AddSubFolder(const Ref<IFolderData>& pChild) = 0;
  // Subtracts a child's totals (unless it is being removed) and drops it from the list.
  virtual void RemoveSubFolder(const Ref<IFolderData>& pChild) = 0;
  // The full path.
  virtual QString GetPathName() = 0;
  // Stores the attributes; answers the compression states they give.
  virtual TCompressionStates SetAttributes(TAttributes pAttributes) = 0;
  // Raise the date of this node and, when raised, of its ancestors; dates after the
  // latest plausible item date are ignored.
  virtual void UpdateLastAccessDate(TQivFileTime pDate) = 0;
  virtual void UpdateLastChangeDate(TQivFileTime pDate) = 0;
  virtual Ref<ICustomAssocSizeArray> GetExtensionSizeArray() = 0;
  virtual Ref<ICustomAssocSizeArray> GetUserSizeArray() = 0;
  virtual Ref<IFileAgeDistribution> GetFileAgeDistribution(const Ref<IFileAges>& pFileAges, TDateType pDateType) = 0;
  // The children (the "[Files]" node included); nil before the first child.
  virtual Ref<IFolderDataList> GetSubFolders() = 0;
  // Same as Assign.
  virtual void AssignFrom(const Ref<IHierarchicalBase>& pSource) = 0;
  // Takes over the statistics of pProvider.
  virtual void AssignDistributions(const Ref<IDistributionProvider>& pProvider) = 0;
  // Disposes the node and its subtree; with pUpdateParent the ancestors lose its totals.
  virtual void Remove(bool pUpdateParent) = 0;
  // Adds pSource's size, allocated space, file and folder counts, compression states,
  // dates and statistics to this node and every ancestor.
  virtual void AddSizesRecursive(const Ref<IFolderData>& pSource) = 0;
  virtual void SubSizesRecursive(const Ref<IFolderData>& pSource, bool pNotify) = 0;
  // The "[Files]" child, or nil.
  virtual Ref<IFolderData> GetFilesNode() = 0;
  // A new child for an enumerated item: a folder node for a folder, else a file node.
  virtual Ref<IFolderData> CreateSubItem(const Ref<IHierarchicalBase>& pItem) = 0;
  // Replaces the totals of the folder's own files by pSizes' (a re-sum).
  virtual void SetNewSize(const Ref<IFolderData>& pSizes) = 0;
  // Drops the cached value of a column, with pRecursive in the whole subtree.
  virtual void InvalidateColumn(const TShellColumnId& pColumn, bool pRecursive) = 0;
  // One more folder in this node and its ancestors; answers this node's new count.
  virtual int64_t IncrementFolderCount() = 0;
  // Starts filling the file children when they are needed; nil when no fill is needed
  // (the caller then enumerates the children directly).
  virtual Ref<IFolderDataFuture> CheckFillFiles(const TRecursionLevel& pIncludedObjects,
                                                const Ref<IHierarchicalElement>& pFolder) = 0;
  // Frees the subtree's nodes; the totals stay (pForce: same as Remove(true)).
  virtual void Unload(bool pForce) = 0;
  // For a run that writes every file once: where a folder's files are not in the tree and
  // its scan kept them, the included children in the order GetEnumeratorFiltered gives
  // them after a fill (the folder's own children, then its files), the files as records of
  // the kept entries that never enter the tree (no node is added, told to the root or
  // unloaded again), each answering what the file node of a fill would (parent, path,
  // values, owner). The kept list is taken as that fill takes it, under the folder's
  // update claim. Nil where GetEnumeratorFiltered must be asked: the files are in the tree
  // or were not kept, the folder is being changed, a loaded scan, a file.
  virtual Ref<IHierarchicalElementEnumerator> KeptFileRows(const TRecursionLevel& pIncludedObjects) = 0;
};

// The children of a folder node in the order they were added, with the "[Files]" child
// remembered. No lock of its own: the owning folder adds and removes children under its
// exclusive node lock and takes enumerators under its shared lock. Enumerators are
// snapshots, so callers walk them without a lock while the list changes.
class TSubFolderList : public TInterfacedObject, public virtual IFolderDataList, public virtual IDisposable
{
public:
  TSubFolderList() = default;

  Ref<IEnumerator<Ref<IFolderData>>> GetEnumerator() override
  {
    return Make<TDeletionSafeEnumerator<Ref<IFolderData>>>(fList);
  }
  // The children as a list of its own: take it under the owner's shared lock; it then needs
  // no lock. A copy, not the shared array: once a shared snapshot let go of the array, the
  // owner's next addition moved the children out of it in place, and Qt asks whether an
  // array is shared with a relaxed read, which does not order that move after the
  // snapshot's last reads on another thread.
  QList<Ref<IFolderData>> Snapshot() const { return QList<Ref<IFolderData>>(fList.cbegin(), fList.cend()); }
  // The children in place, for a walk under the owner's lock.
  const QList<Ref<IFolderData>>& Items() const noexcept { return fList; }
  Ref<IFolderData> GetItem(int pIndex) override
  {
    CheckIndex(pIndex);
    return fList.at(pIndex);
  }
  void SetItem(int pIndex, const Ref<IFolderData>& pItem) override
  {
    CheckIndex(pIndex);
    fList[pIndex] = pItem;
  }
  int GetCount() override { return int(fList.size()); }
  int Add(const Ref<IFolderData>& pItem) override
  {
    fList.append(pItem);
    return int(fList.size()) - 1;
  }
  int Remove(const Ref<IFolderData>& pItem) override
  {
    const int lIndex = int(fList.indexOf(pItem));
    if (lIndex >= 0)
      fList.removeAt(lIndex);
    if (fFilesNode == pItem)
      fFilesNode = nullptr;
    return lIndex;
  }

  // Forgets the files node and empties the list, then removes every former child
  // (Remove(false)), so each disposes its own subtree without touching the totals.
  void Dispose() override
  {
    fFilesNode = nullptr;
    QList<Ref<IFolderData>> lChildren;
    lChildren.swap(fList);
    for (const Ref<IFolderData>& lChild : lChildren)
      lChild->Remove(false);
  }

  // Empties the list and the files node; answers the former children in their order.
  QList<Ref<IFolderData>> TakeAll()
  {
    fFilesNode = nullptr;
    QList<Ref<IFolderData>> lChildren;
    lChildren.swap(fList);
    return lChildren;
  }

  // Gives back the room the list grew beyond its children.
  void Squeeze() { fList.squeeze(); }

  const Ref<IFolderData>& FilesNode() const noexcept { return fFilesNode; }
  void SetFilesNode(const Ref<IFolderData>& pValue) { fFilesNode = pValue; }

  // Creates a list into pIntf unless another thread stored one first (compare-and-swap
  // from nil; the loser's list is released).
  static void EnsureInitialized(std::atomic<IFolderDataList*>& pIntf)
  {
    if (pIntf.load(std::memory_order_acquire))
      return;
    Ref<IFolderDataList> lNew = Make<TSubFolderList>();
    IFolderDataList* lExpected = nullptr;
    if (pIntf.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel))
      lNew.Detach(); // the field holds this reference now
  }

protected:
  void BeforeDestruction() override { Dispose(); }

private:
  void CheckIndex(int pIndex) const
  {
    if (pIndex < 0 || pIndex >= fList.size())
      throw EArgumentOutOfRangeException();
  }

  Ref<IFolderData> fFilesNode;
  QList<Ref<IFolderData>> fList;
};
