// The classes through which one file-system item is seen as a counted object that
// answers column values:
// - TBaseHierarchicalObject: identity of an item in fields (name, sizes, dates,
//   attributes, root); every other column through a metadata cache made on first use;
// - TBaseHierarchicalElement: a node of a scanned tree (parent, folder-state word, full
//   path from the parent, size hooks, hint texts); TContainerHierarchicalElement: a node
//   with children (file and folder counts, compression states). The folder, "[Files]" and
//   file nodes derive from these;
// - THierarchicalObject: a free-standing item (search result, command-line item, item
//   read from a scan file); THierarchicalBaseDummy: a placeholder that answers only the
//   values set on it, with THierarchicalDummyMetaDataSupplier;
// - THierarchicalObjectDecorator<T>: a result-list wrapper carrying a value along.
//
// Memory: the tree holds millions of nodes, so a node is one object with one vtable chain
// (the IHierarchicalElement chain). The other interfaces a node answers (IDisposable,
// IVariantMetaDataProvider, the enumerable of a container) are small view objects made
// when somebody queries them (TOwnerView); IMetaDataCache is answered by the cache object
// itself. The name is kept as file-name bytes (TCompactName). A tree element takes 104
// bytes, a container element 120, before the classes derived from them add their own.
// Free-standing items are few and derive from IBasicSizeData and IViewTypeSetter.
//
// Ownership: the root owns the tree and outlives every node, so a node keeps its root as
// a plain pointer without a count (cleared by Dispose); the root's dispose token is asked
// of the root when a change is reported rather than kept in every node. A node holds a
// counted reference to its parent; the parent holds its children: the cycle is broken by
// Dispose.
//
// Threads: column queries come from the main thread and from scan, export and metadata
// workers at once. The cache is made once (compare-and-swap from nil; a losing thread
// drops its own); the folder-state word is read plainly and changed only by
// ChangeFolderStatesInterlocked (compare-and-swap). The parent reference is an atomic
// pointer; a replaced parent is let go only once the walks up that might still read it have
// ended (TParentWalk), so a walk up from a node never meets a parent released under it. Sizes and counts are relaxed
// atomics: AddSizes/SubSizes of one node come from one thread at a time (its folder serialises them), and readers on
// other threads never see a torn value. Names, dates and attributes are set by the node's owner (construction, Assign,
// scan) before other threads read them.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Generics.Decorators.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/time/Qiv.FileTime.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.VariantMetaDataProvider.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "sizetree/Qiv.CompactName.h"

#include <QString>
#include <QVariant>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// Full paths longer than this mark their folder with fsContainsLongPaths.
inline constexpr int MaxShortPathLength = 259;

// The depth of a path with an item's delimiter ('/' when there is none).
inline int PathDepth(const QString& pPath, const QString& pDelimiter)
{
  return TPath::GetDepth(pPath, pDelimiter.isEmpty() ? QLatin1Char('/') : pDelimiter.at(0));
}

// ---- TBaseHierarchicalObject ----------------------------------------------------------------

class TBaseHierarchicalObject : public TBaseVariantMetaDataProvider, public virtual IHierarchicalObject
{
public:
  // pRoot is kept without a count (the root outlives its items); nil for none. A plain
  // pointer: counting it here would have every thread that makes nodes of one root write the
  // root's count, once up and once down, for each node.
  explicit TBaseHierarchicalObject(IHierarchicalRoot* pRoot);
  // Releases the cache (Dispose ran before, from BeforeDestruction).
  ~TBaseHierarchicalObject() override;

  // ---- virtual operations (the node classes override them) ----
  // Copies attributes, creation, access and change dates, name, size and allocated
  // space, then the values of the source's additional columns through SetValue.
  void Assign(const Ref<IHierarchicalBase>& Source) override;
  TMetaDataArray GetAdditionalMetaData() override;
  // Drops the root and disposes the cache (the cache reference stays). May run twice.
  virtual void Dispose();
  QString GetObjectName() override;
  // The object's own text of vt_FullPath.
  QString GetFullPath() override;
  int64_t GetSize() override;
  int64_t GetAllocated() override;
  TAttributes GetAttributes() override;
  TQivFileTime GetLastChangeDate() override;
  // htFolder when the attributes hold the directory bit, else htFile.
  THierarchicalObjectType GetHierarchicalObjectType() override;
  // {compr_yes} when compressed or sparse, else {compr_no}.
  virtual TCompressionStates GetCompression();
  Ref<IHierarchicalRoot> GetRoot() override;
  // The root as IMetaDataSupplier; nil without a root or when it supplies nothing.
  virtual Ref<IMetaDataSupplier> GetMetaDataSupplier();
  // Stores the value in the cache (made when needed), never expiring.
  virtual void SetValue(const TShellColumnId& pViewType, const QVariant& pValue);
  // Called by the cache after a stored value changed: tells the root's observers that
  // the item changed, unless the object is still being constructed, has no (live) root,
  // or the root is scanning.
  virtual void MetaDataUpdated(const TShellColumnId& pViewType);
  // Sets the name and drops a cached vt_FullPath.
  virtual void SetName(const QString& pName);
  // The same from the file-name codec's bytes of a local name (no text is made).
  void SetNameBytes(std::string_view pNameBytes);

  // ---- non-virtual operations ----
  TQivFileTime GetCreationDate() const noexcept { return TQivFileTime(fCreationDate.load(std::memory_order_relaxed)); }
  // Filled from the cache on first use (while 0 and a root exists); never earlier than the
  // change date.
  TQivFileTime GetLastAccessDate() override;
  bool IsFolder() override;
  // The cache, made on first use.
  Ref<IMetaDataCache> GetMetaDataCache();
  // The item's shell item: the value of the item identifier list pseudo-column from the
  // cache (computed by the root's supplier when missing); nil when there is none.
  Ref<IItemIdList> GetItemIdList();
  // The cache when it exists; nil otherwise (nothing is made).
  Ref<IMetaDataCache> ExistingMetaDataCache() const noexcept;
  // pPath with the root's delimiter (the platform's without a root) appended when missing;
  // empty stays empty.
  QString AppendPathDelimiter(const QString& pPath);

  // Answers IMetaDataCache with the cache, IDisposable with a view, and IItemIdList (and
  // its parent ICommandInvokable) with a view on the item's shell item when there is one.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

protected:
  // The column rules shared by the folder and file nodes read the root state and the cache.
  friend struct TNodeValues;

  void BeforeDestruction() override;

  // Assign with the name taken as the file-name codec's bytes pRawName when given (the
  // current entry's of a raw source), else through SetName.
  void AssignFrom(const Ref<IHierarchicalBase>& Source, const std::string_view* pRawName);

  // The root pointer without a count; nil after Dispose.
  IHierarchicalRoot* RootPointer() const noexcept { return fRoot.load(std::memory_order_acquire); }
  // The root's state word; 0 without a root.
  TRootStates RootState() const;
  // The cached value of a column, computed when pCompute and missing; Null without one.
  QVariant CachedValue(const TShellColumnId& pColumn, bool pCompute);

  void SetSizeField(int64_t pValue) noexcept { fSize.store(pValue, std::memory_order_relaxed); }
  void SetAllocatedField(int64_t pValue) noexcept { fAllocated.store(pValue, std::memory_order_relaxed); }
  void AddToSizeField(int64_t pValue) noexcept { fSize.fetch_add(pValue, std::memory_order_relaxed); }
  void AddToAllocatedField(int64_t pValue) noexcept { fAllocated.fetch_add(pValue, std::memory_order_relaxed); }
  void SetAttributesField(TAttributes pValue) noexcept { fAttributes = pValue; }
  void SetLastAccessDateField(TQivFileTime pValue) noexcept
  {
    fLastAccessDate.store(pValue.Date, std::memory_order_relaxed);
  }
  void SetLastChangeDateField(TQivFileTime pValue) noexcept
  {
    fLastChangeDate.store(pValue.Date, std::memory_order_relaxed);
  }
  void SetCreationDateField(TQivFileTime pValue) noexcept
  {
    fCreationDate.store(pValue.Date, std::memory_order_relaxed);
  }
  TQivFileTime LastChangeDateField() const noexcept
  {
    return TQivFileTime(fLastChangeDate.load(std::memory_order_relaxed));
  }
  TQivFileTime LastAccessDateField() const noexcept
  {
    return TQivFileTime(fLastAccessDate.load(std::memory_order_relaxed));
  }
  // Raise the date to pValue when it is later (compare-and-swap, no lock); true when this
  // call raised it.
  bool RaiseLastAccessDateField(TQivFileTime pValue) noexcept { return RaiseDate(fLastAccessDate, pValue.Date); }
  bool RaiseLastChangeDateField(TQivFileTime pValue) noexcept { return RaiseDate(fLastChangeDate, pValue.Date); }
  const TCompactName& NameField() const noexcept { return fName; }
  TCompactName& NameField() noexcept { return fName; }

private:
  static bool RaiseDate(std::atomic<uint64_t>& pField, uint64_t pValue) noexcept
  {
    uint64_t lOld = pField.load(std::memory_order_relaxed);
    while (lOld < pValue)
      if (pField.compare_exchange_weak(lOld, pValue, std::memory_order_relaxed))
        return true;
    return false;
  }

  // First, so that it fills the padding after the reference count.
  TAttributes fAttributes = 0;
  std::atomic<IHierarchicalRoot*> fRoot;
  TCompactName fName;
  std::atomic<int64_t> fSize{0};
  std::atomic<int64_t> fAllocated{0};
  std::atomic<uint64_t> fLastAccessDate{0};
  std::atomic<uint64_t> fLastChangeDate{0};
  std::atomic<uint64_t> fCreationDate{0};
  // Holds one counted reference once made.
  std::atomic<IMetaDataCache*> fMetaDataCache{nullptr};
};

// ---- TParentWalk ----------------------------------------------------------------------------

// A walk up a node's parents that takes no count and no lock on them (the scan threads walk
// up from every folder they finish, and all of them pass the top nodes).
//
// Why it is sound: a node holds a counted reference to its parent, so while no parent
// reference on the way is let go, every node a walk reaches stays alive as long as the node
// it started from, which its caller keeps alive. The parent references change only in
// ExchangeParent (moves through SetParentFolder, the scan's AttachLevel, ReleaseParent in
// removals and unloads): it swaps the pointer at once and, when there was an old parent,
// waits until every walk under way at the swap has ended before it hands the old reference
// back (ReleaseParent within a TParentReleaseBatch hands it to the batch, which waits so
// before it lets it go); a walk that begins after the swap reads the new pointer. Any thread may swap, except
// from inside a walk of its own; a walk calls out to nothing that swaps, takes a lock or
// waits, and lasts only as long as its loop. Walks on one thread may nest.
//
// Cost: entering and leaving is one atomic add each on a counter of the thread's own (one of
// a few, each on a cache line of its own); a swap that lets a parent go reads those counters.
class TParentWalk
{
public:
  TParentWalk() noexcept;
  ~TParentWalk();
  TParentWalk(const TParentWalk&) = delete;
  TParentWalk& operator=(const TParentWalk&) = delete;

  // Returns once every walk that was under way at the call has ended; at once when none
  // is. Wakes on the walks' ends, not on a timer. Never from inside a walk.
  static void WaitForWalksUnderWay() noexcept;

private:
  std::atomic<uint32_t>& fWalkers;
};

// Parents let go together. While a batch is open on a thread, ReleaseParent there swaps the
// parent out at once but keeps the old reference in the batch instead of waiting for the
// walks under way; the batch waits once for all of them (a walk under way at any of its
// swaps is under way at its wait, or has ended) and lets the parents go when it is full or
// closes. For a thread that lets go of many nodes one after the other (an export that
// unloads each folder it wrote, a removal of a subtree) while other threads walk up the
// same tree: each release would wait for their walks. Batches nest (the outermost keeps the
// parents). Not inside a walk.
class TParentReleaseBatch
{
public:
  TParentReleaseBatch() noexcept;
  ~TParentReleaseBatch();
  TParentReleaseBatch(const TParentReleaseBatch&) = delete;
  TParentReleaseBatch& operator=(const TParentReleaseBatch&) = delete;

  // The batch open on this thread; nil when none is.
  static TParentReleaseBatch* Current() noexcept;
  // Takes over the counted reference pParent (its pointer already swapped out).
  void Keep(IHierarchicalElement* pParent) noexcept;
  // Waits for the walks under way, then lets go of the parents kept so far.
  void Flush() noexcept;

private:
  static constexpr size_t cMaxKept = 1024;
  std::vector<IHierarchicalElement*> fKept;
  bool fOutermost;
};

// ---- TBaseHierarchicalElement ---------------------------------------------------------------

class TBaseHierarchicalElement : public TBaseHierarchicalObject, public virtual IHierarchicalElement
{
public:
  // pParent is counted; nil at the top.
  TBaseHierarchicalElement(IHierarchicalRoot* pRoot, const Ref<IHierarchicalElement>& pParent);
  ~TBaseHierarchicalElement() override;

  // The base assignment, then fsContainsLongPaths when the source's full path is longer
  // than 259 characters.
  void Assign(const Ref<IHierarchicalBase>& Source) override;
  // The cached vt_FullPath; else, off the root node, the parent's path and the name;
  // else the root's path with its delimiter.
  QString GetFullPath() override;
  // Filled from the cache on first use while 0.
  TQivFileTime GetLastChangeDate() override;

  // ---- slots of tree elements ----
  // An already completed future with an empty enumerator; containers override it.
  Ref<IFuture<Ref<IHierarchicalElementEnumerator>>>
  GetEnumeratorFiltered(const TRecursionLevel& pIncludedObjects) override;
  Ref<IHierarchicalElement> GetSubFolder(const QString& pSubFolderName, bool pCreate,
                                         THierarchicalObjectTypes pHierarchicalObjectType) override = 0;
  // Adds pInlcude and removes pExclude with one compare-and-swap of the state word; true
  // when the word changed. Any thread. A change that ends work on the node (fsScanning or
  // fsUpdatePending cleared) or begins its removal (fsRemoving set) wakes the threads in
  // WaitForStateChanges.
  bool ChangeFolderStatesInterlocked(TFolderStates pInlcude, TFolderStates pExclude) override;
  // Waits until pDone answers true: asks it at once and again after each change of any
  // node's state that ends work or begins a removal (see ChangeFolderStatesInterlocked),
  // never on a timer. pDone runs with no lock held and may take a claim. Any thread, as
  // long as the work it waits for does not need that thread.
  static void WaitForStateChanges(const std::function<bool()>& pDone);
  // fSize += the plain vt_Size and fAllocated += the plain vt_Allocated of pFormattable,
  // each unless its column is in pMetaDataToExclude. Changes this node only.
  void AddSizes(const Ref<IMetaDataFormatter>& pFormattable, const TMetaDataArray& pMetaDataToExclude) override;
  void SubSizes(const Ref<IMetaDataFormatter>& pFormattable, const TMetaDataArray& pMetaDataToExclude) override;

  // ---- non-virtual operations ----
  Ref<IHierarchicalElement> GetParent() final;
  // The parent without a count: alive until pWalk ends (see TParentWalk).
  IHierarchicalElement* ParentDuring(const TParentWalk& pWalk) const noexcept
  {
    (void)pWalk;
    return fParentFolder.load(std::memory_order_seq_cst);
  }
  TFolderStates GetFolderState() final;
  bool IsRoot();
  // The root's supplier's answer for this element (no cache); Null without a root.
  QVariant GetMetaDataFromSupplier(const TShellColumnId& pColumn);
  // The stored value of the column when the cache exists (nothing is made or computed);
  // true when it is not Null.
  bool TryGetMetaData(const TShellColumnId& pColumn, QVariant& pValue) const;
  // The size change (vt_SizeChange) as text: "+" for growth in a compared root, then the
  // value in pSizeFormat (or as a file count when percentages relate to files).
  QString FormatSizeChange(const TSizeFormat& pSizeFormat);
  // The tooltip text of the tree; empty without a root.
  QString GetLongHintText();

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

protected:
  // Asks for the memory of the state word (GetFolderState) ahead of a read, for walks over
  // many scattered nodes.
  void PrefetchFolderState() const noexcept { __builtin_prefetch(&fFolderState); }
  // Drops the parent reference (breaks the parent/child cycle); for Dispose of the node
  // classes. Within a TParentReleaseBatch on this thread the batch lets it go.
  void ReleaseParent() noexcept;
  // Replaces the parent reference and answers the old one, once no walk up can still read
  // it (TParentWalk); the caller releases it. Any thread, also while others walk up from
  // this node, but not from inside a walk.
  Ref<IHierarchicalElement> ExchangeParent(Ref<IHierarchicalElement> pParent) noexcept;

private:
  // Puts pParent's count in place of the old parent's, which it answers; whoever takes the
  // old one waits for the walks under way before letting it go.
  IHierarchicalElement* SwapParent(IHierarchicalElement* pParent) noexcept
  {
    return fParentFolder.exchange(pParent, std::memory_order_seq_cst);
  }

  // Holds one count of the parent (nil at the top). Swapped only by SwapParent.
  std::atomic<IHierarchicalElement*> fParentFolder;
  std::atomic<uint16_t> fFolderState{0};
};

// ---- TContainerHierarchicalElement ----------------------------------------------------------

// A node with children. Answers IEnumerable<Ref<IHierarchicalElement>> (and
// IUntypedEnumerable) with a view that calls GetEnumerator.
class TContainerHierarchicalElement : public TBaseHierarchicalElement
{
public:
  using TBaseHierarchicalElement::TBaseHierarchicalElement;

  // The element's assignment, then the compression states (compressed bit only), the
  // file and the folder count of the source.
  void Assign(const Ref<IHierarchicalBase>& Source) override;
  TCompressionStates GetCompression() override;
  // The inherited name; for a root folder without a name the root's vt_DisplayPath.
  QString GetObjectName() override;
  // The element's step, then vt_Files and vt_Folders (and, adding only, the compression
  // states) unless excluded.
  void AddSizes(const Ref<IMetaDataFormatter>& pFormattable, const TMetaDataArray& pMetaDataToExclude) override;
  void SubSizes(const Ref<IMetaDataFormatter>& pFormattable, const TMetaDataArray& pMetaDataToExclude) override;

  // The children, a snapshot enumerator.
  virtual Ref<IHierarchicalElementEnumerator> GetEnumerator() = 0;

  int64_t GetFilesCount() const noexcept { return fFiles.load(std::memory_order_relaxed); }
  int64_t GetFoldersCount() const noexcept { return fFolders.load(std::memory_order_relaxed); }
  // For a walk over many children that takes each and reads its kind, state and counts:
  // asks for the memory of all of them a few children ahead (the node's reference count
  // and attributes lie at its start, the state word and the counts further on).
  void PrefetchForWalk() const noexcept
  {
    __builtin_prefetch(this, 1);
    PrefetchFolderState();
    __builtin_prefetch(&fFolders);
    __builtin_prefetch(&fFiles);
  }

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

protected:
  void SetFilesCount(int64_t pValue) noexcept { fFiles.store(pValue, std::memory_order_relaxed); }
  void SetFoldersCount(int64_t pValue) noexcept { fFolders.store(pValue, std::memory_order_relaxed); }
  void AddToFilesCount(int64_t pValue) noexcept { fFiles.fetch_add(pValue, std::memory_order_relaxed); }
  // Answers the new count.
  int64_t AddToFoldersCount(int64_t pValue) noexcept
  {
    return fFolders.fetch_add(pValue, std::memory_order_relaxed) + pValue;
  }
  void SetCompressionField(TCompressionStates pValue) noexcept
  {
    fCompression.store(pValue.Bits(), std::memory_order_relaxed);
  }
  void AddCompression(TCompressionStates pValue) noexcept
  {
    fCompression.fetch_or(pValue.Bits(), std::memory_order_relaxed);
  }

private:
  // First, so that it fills the padding after the folder-state word.
  std::atomic<uint8_t> fCompression{0};
  std::atomic<int64_t> fFolders{0};
  std::atomic<int64_t> fFiles{0};
};

// ---- Free-standing items --------------------------------------------------------------------

// Answers IBasicSizeData and IViewTypeSetter as well (free-standing items are few).
class THierarchicalObject : public TBaseHierarchicalObject,
                            public virtual IBasicSizeData,
                            public virtual IViewTypeSetter
{
public:
  // No size until one is set.
  explicit THierarchicalObject(const Ref<IHierarchicalRoot>& pRoot);
  // Assigned from pEnumerator when given; size 0 until assigned.
  THierarchicalObject(const Ref<IHierarchicalBase>& pEnumerator, const Ref<IHierarchicalRoot>& pRoot);

  QString GetFormattedString(const TShellColumnId& pViewType) override;
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;
  void Assign(const Ref<IHierarchicalBase>& Source) override;
  QString GetFullPath() override;
  void SetValue(const TShellColumnId& pViewType, const QVariant& pValue) override;
  void SetName(const QString& pName) override;

  // The parent folder path, ending with the root's delimiter (empty without a parent).
  QString GetPath() const { return fPath; }
  void SetPath(const QString& pValue);
  void SetFullPath(const QString& pValue);
  QString GetLongHintText();

  // IBasicSizeData (not atomic: a free-standing item is changed by its one owner).
  void SetSize(int64_t Value) override { SetSizeField(Value); }
  int64_t GetSize() override { return TBaseHierarchicalObject::GetSize(); }
  void SetAllocated(int64_t Value) override { SetAllocatedField(Value); }
  int64_t GetAllocated() override { return TBaseHierarchicalObject::GetAllocated(); }
  void SetFiles(int64_t Value) override { fFiles = Value; }
  // 1 for a file, else the stored count.
  int64_t GetFiles() override;
  void Add(const Ref<IBasicSizeData>& Other) override;
  void Subtract(const Ref<IBasicSizeData>& Other) override;
  void Reset(int64_t Value) override;

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

protected:
  // A variant as attributes: numbers and numeric text; -1 ($FFFFFFFF) is unknown. Other
  // values raise EConvertError.
  static TAttributes AttributesOfVariant(const QVariant& pValue);

private:
  int64_t fFiles = 0;
  QString fPath;
  // Worked out on first use; readers on several threads (a list view, an export, the
  // refresh of the list of largest files) may ask at once, so it is read and written
  // under its own lock.
  QString fFullPath;
  mutable TSlimReaderWriterLock fFullPathLock;
  // A free-standing item outlives the tree it was copied from (a search's results, the
  // list of largest files, a file operation's items), and a value computed for it in the
  // background still reads its root: the item keeps the root, disposed or not, until it
  // goes itself.
  const Ref<IHierarchicalRoot> fRootReference;
};

// A placeholder item: answers what was set on it; any other column raises
// EInvalidOperation from its supplier.
class THierarchicalBaseDummy : public THierarchicalObject
{
public:
  // The cache receives vt_FullPath and, when given, vt_Error; the name is the last part
  // of pFullPath.
  THierarchicalBaseDummy(const QString& pFullPath, const QString& pErrorMessage, const Ref<IHierarchicalRoot>& pRoot);

  QString GetFormattedString(const TShellColumnId& pViewType) override;
  QString GetFullPath() override;
  Ref<IMetaDataSupplier> GetMetaDataSupplier() override;
  void SetValue(const TShellColumnId& pViewType, const QVariant& pValue) override;
};

// The supplier of placeholder items: derives the name and the path columns from the full
// path set on the item, answers Null for the item-id list, vt_Error and vt_LastAccess, and
// raises EInvalidOperation for every other column. One shared instance; any thread.
class THierarchicalDummyMetaDataSupplier : public TInterfacedObject, public virtual IMetaDataSupplier
{
public:
  static Ref<IMetaDataSupplier> Instance();
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override;
};

// ---- Decorator ------------------------------------------------------------------------------

// Wraps an item of a result list and carries a value along (the reason a search matched,
// for example). Every operation goes to the decorated item.
template <class T>
class THierarchicalObjectDecorator : public TDataInterfaceDecorator<IHierarchicalObject, T>,
                                     public virtual IHierarchicalObject,
                                     public virtual IDisposable
{
  using TInherited = TDataInterfaceDecorator<IHierarchicalObject, T>;

public:
  using TInherited::TInherited;

  QString GetFormattedString(const TShellColumnId& pViewType) override
  {
    return Decorated()->GetFormattedString(pViewType);
  }
  int64_t GetPlainValue(const TShellColumnId& pViewType) override { return Decorated()->GetPlainValue(pViewType); }
  QString GetObjectName() override { return Decorated()->GetObjectName(); }
  QString GetFullPath() override { return Decorated()->GetFullPath(); }
  TAttributes GetAttributes() override { return Decorated()->GetAttributes(); }
  TQivFileTime GetLastAccessDate() override { return Decorated()->GetLastAccessDate(); }
  TQivFileTime GetLastChangeDate() override { return Decorated()->GetLastChangeDate(); }
  // The decorated item's plain vt_CreationDate.
  TQivFileTime GetCreationDate()
  {
    return TQivFileTime(Decorated()->GetPlainValue(TViewTypeHelper::ToMetaData(vt_CreationDate)));
  }
  int64_t GetSize() override { return Decorated()->GetSize(); }
  int64_t GetAllocated() override { return Decorated()->GetAllocated(); }
  bool IsFolder() override { return Decorated()->IsFolder(); }
  TMetaDataArray GetAdditionalMetaData() override { return Decorated()->GetAdditionalMetaData(); }
  THierarchicalObjectType GetHierarchicalObjectType() override { return Decorated()->GetHierarchicalObjectType(); }
  Ref<IHierarchicalRoot> GetRoot() override { return Decorated()->GetRoot(); }
  void Assign(const Ref<IHierarchicalBase>& Source) override { Decorated()->Assign(Source); }
  // Disposes the decorated item when it can be disposed.
  void Dispose() override
  {
    if (Ref<IDisposable> lDisposable = Supports<IDisposable>(Decorated()))
      lDisposable->Dispose();
  }

protected:
  const Ref<IHierarchicalObject>& Decorated() const noexcept { return this->DecoratedObject(); }
};
