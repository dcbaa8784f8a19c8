// TBaseHierarchicalObject: fields, the lazily made metadata cache, change notification.
#include "sizetree/Qiv.Hierarchical.Data.h"

#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/containers/Qiv.Interfaces.h"
#include "model/Qiv.MetaData.Cache.h"

#include <limits>

namespace {

// A file time from a plain value; "no value" is no date.
TQivFileTime FileTimeOfPlainValue(int64_t pValue)
{
  return pValue == NoPlainValue ? TQivFileTime() : TQivFileTime(pValue);
}

// Gives askers an IDisposable whose Dispose is passed on to the item; QueryInterface creates it on
// request.
class TDisposableView : public TOwnerView<TBaseHierarchicalObject, IDisposable>
{
public:
  using TOwnerView::TOwnerView;
  void Dispose() override { Owner().Dispose(); }
};

// The item's shell item as the item hands it out: the view keeps the shell item stored in
// the cache alive for as long as the asker holds it, even when the cache drops or replaces
// its value meanwhile; every operation goes to that shell item.
class TItemIdListView : public TOwnerView<TBaseHierarchicalObject, IItemIdList>
{
public:
  // pItem must not be null, as the methods below use it without a check. QueryInterface creates
  // the view only after it has found a shell item.
  TItemIdListView(TBaseHierarchicalObject* pOwner, Ref<IItemIdList> pItem)
      : TOwnerView(pOwner)
      , fItem(std::move(pItem))
  {
  }

  void InvokeCommand(const TShellCommand& pCommand) override { fItem->InvokeCommand(pCommand); }
  Ref<IItemIdList> Concat(const Ref<IItemIdList>& pItemIdList2) override { return fItem->Concat(pItemIdList2); }
  Ref<IItemIdList> GetStartItemIdList(int pFragments) override { return fItem->GetStartItemIdList(pFragments); }
  Ref<IItemIdList> GetParent() override { return fItem->GetParent(); }
  Ref<IItemIdList> GetLastPart() override { return fItem->GetLastPart(); }
  bool Equals(const Ref<IItemIdList>& pItemIdList2, TItemIdListComparison pComparison) override
  {
    return fItem->Equals(pItemIdList2, pComparison);
  }
  int CompareTo(const Ref<IItemIdList>& pItemIdList2, TItemIdListComparison pComparison) override
  {
    return fItem->CompareTo(pItemIdList2, pComparison);
  }
  QString Path() override { return fItem->Path(); }
  int Depth() override { return fItem->Depth(); }
  bool IsInvalid() override { return fItem->IsInvalid(); }
  TQivShellFolder SpecialFolder() override { return fItem->SpecialFolder(); }
  bool IsSpecialFolder(TQivShellFolder pSpecialFolderToCheck) override
  {
    return fItem->IsSpecialFolder(pSpecialFolderToCheck);
  }
  QString DisplayName(TItemIdListDisplayNameFormat pDisplayFormat) override
  {
    return fItem->DisplayName(pDisplayFormat);
  }
  QString Name() override { return fItem->Name(); }
  QString DisplayPath() override { return fItem->DisplayPath(); }
  Ref<IItemIdList> LinkTarget() override { return fItem->LinkTarget(); }
  bool IsParentOf(const Ref<IItemIdList>& pChildItemIdList, bool pAcceptsEquals,
                  TItemIdListComparison pComparisonType) override
  {
    return fItem->IsParentOf(pChildItemIdList, pAcceptsEquals, pComparisonType);
  }
  bool IsFolder() override { return fItem->IsFolder(); }
  bool IsAbsolute() override { return fItem->IsAbsolute(); }
  bool IsSlow() override { return fItem->IsSlow(); }
  bool IsResolved() override { return fItem->IsResolved(); }
  bool HasAttributes(uint32_t pAttributes) override { return fItem->HasAttributes(pAttributes); }
  bool Reload() override { return fItem->Reload(); }
  TShellPropertyValue GetPropertyValue(const TShellColumnId& pShellColumnId) override
  {
    return fItem->GetPropertyValue(pShellColumnId);
  }
  QString GetShellInformation(const QList<TShellColumnId>& pSHColumns, bool pFirstOnly) override
  {
    return fItem->GetShellInformation(pSHColumns, pFirstOnly);
  }
  void SetPropertyValue(const TShellColumnId& pKey, const TShellPropertyValue& pValue) override
  {
    fItem->SetPropertyValue(pKey, pValue);
  }
  Ref<IItemIdList> CreateNewFolder(const QString& pNewFolderName) override
  {
    return fItem->CreateNewFolder(pNewFolderName);
  }
  void Rename(const QString& pNewName, uint64_t pWindowHandle, bool pUpdatePidl) override
  {
    fItem->Rename(pNewName, pWindowHandle, pUpdatePidl);
  }

private:
  // Set once and const, so the view stays with the same shell item for its whole life.
  const Ref<IItemIdList> fItem;
};

} // namespace

// Takes the root as a bare pointer and adds no reference. Dispose sets it to null, so code that
// uses RootPointer has to expect null.
TBaseHierarchicalObject::TBaseHierarchicalObject(IHierarchicalRoot* pRoot)
    : fRoot(pRoot)
{
}

TBaseHierarchicalObject::~TBaseHierarchicalObject()
{
  // Gives back the reference that GetMetaDataCache added for this field. The exchange takes the
  // pointer out in the same step, so it cannot be released twice.
  if (IMetaDataCache* lCache = fMetaDataCache.exchange(nullptr, std::memory_order_acq_rel))
    lCache->Release();
}

// Disposes while derived parts still exist. A query running in the cache may call overridden
// methods, and in the base destructor those calls would no longer reach the derived class.
void TBaseHierarchicalObject::BeforeDestruction()
{
  Dispose();
}

void TBaseHierarchicalObject::Assign(const Ref<IHierarchicalBase>& Source)
{
  AssignFrom(Source, nullptr);
}

// Copies the fixed fields first, then the additional columns. With pRawName the name is taken over
// as bytes and the source is not asked for it; with null it comes from the source as a string.
// Source itself must not be null.
void TBaseHierarchicalObject::AssignFrom(const Ref<IHierarchicalBase>& Source, const std::string_view* pRawName)
{
  SetAttributesField(Source->GetAttributes());
  SetCreationDateField(FileTimeOfPlainValue(Source->GetPlainValue(Own(vt_CreationDate))));
  SetLastAccessDateField(Source->GetLastAccessDate());
  SetLastChangeDateField(Source->GetLastChangeDate());
  if (pRawName)
    SetNameBytes(*pRawName);
  else
    SetName(Source->GetObjectName());
  SetSizeField(Source->GetSize());
  SetAllocatedField(Source->GetAllocated());
  const TMetaDataArray lAdditional = Source->GetAdditionalMetaData();
  if (lAdditional.isEmpty())
    return;
  // A source can name additional columns without being able to deliver their values; the copy then
  // ends with the fixed fields.
  const Ref<IVariantMetaDataProvider> lProvider = Supports<IVariantMetaDataProvider>(Source);
  if (!lProvider)
    return;
  // Runs last, so a value delivered here replaces one copied above if SetValue leads to the same
  // field.
  for (const TShellColumnId& lColumn : lAdditional)
    SetValue(lColumn, lProvider->GetVariantValue(lColumn));
}

// The base names no extra columns, which ends AssignFrom early for a source that does not override
// this.
TMetaDataArray TBaseHierarchicalObject::GetAdditionalMetaData()
{
  return {};
}

// The root is cleared before the cache is disposed: a query that finishes in between calls
// MetaDataUpdated, finds no root and notifies nobody. The cache object itself stays in its field
// until the destructor.
void TBaseHierarchicalObject::Dispose()
{
  fRoot.store(nullptr, std::memory_order_release);
  if (const Ref<IMetaDataCache> lCache = ExistingMetaDataCache())
    lCache->Dispose();
}

QString TBaseHierarchicalObject::GetObjectName()
{
  return fName.ToString();
}

QString TBaseHierarchicalObject::GetFullPath()
{
  return GetFormattedString(Own(vt_FullPath));
}

int64_t TBaseHierarchicalObject::GetSize()
{
  // Relaxed order is enough for a single number, but it ties size and allocated space together in
  // no way: a reader may see the new size beside the old allocated value.
  return fSize.load(std::memory_order_relaxed);
}

int64_t TBaseHierarchicalObject::GetAllocated()
{
  return fAllocated.load(std::memory_order_relaxed);
}

TAttributes TBaseHierarchicalObject::GetAttributes()
{
  return fAttributes;
}

TQivFileTime TBaseHierarchicalObject::GetLastChangeDate()
{
  return LastChangeDateField();
}

// Decided by the directory attribute alone, so an item whose attributes are not set yet counts as
// a file.
THierarchicalObjectType TBaseHierarchicalObject::GetHierarchicalObjectType()
{
  return (GetAttributes() & FILE_ATTRIBUTE_DIRECTORY) != 0 ? htFolder : htFile;
}

// Sparse files are reported as compressed too, although their compressed attribute may be missing.
TCompressionStates TBaseHierarchicalObject::GetCompression()
{
  const TAttributes lAttributes = GetAttributes();
  if ((lAttributes & (FILE_ATTRIBUTE_COMPRESSED | FILE_ATTRIBUTE_SPARSE_FILE)) != 0)
    return {compr_yes};
  return {compr_no};
}

Ref<IHierarchicalRoot> TBaseHierarchicalObject::GetRoot()
{
  return Ref<IHierarchicalRoot>(RootPointer());
}

// Null when the root is gone or does not supply metadata; GetMetaDataCache puts a substitute in
// its place.
Ref<IMetaDataSupplier> TBaseHierarchicalObject::GetMetaDataSupplier()
{
  return Supports<IMetaDataSupplier>(static_cast<IInterface*>(RootPointer()));
}

// Makes the cache if there is none yet. The value does not expire, so a set value is not replaced
// by a query just because time has passed.
void TBaseHierarchicalObject::SetValue(const TShellColumnId& pViewType, const QVariant& pValue)
{
  GetMetaDataCache()->SetValue(pViewType, pValue, TMetaDataCache::cNeverExpires);
}

// Tells the root's observers that the item changed, but not which column. Nothing is sent while
// the item is being constructed, after the root is gone or disposed, or during a scan, when a
// message per item would flood the observers.
void TBaseHierarchicalObject::MetaDataUpdated(const TShellColumnId& pViewType)
{
  if (IsConstructing())
    return;
  IHierarchicalRoot* lRoot = RootPointer();
  if (!lRoot)
    return;
  if (const Ref<IDisposeToken> lToken = Supports<IDisposeToken>(static_cast<IInterface*>(lRoot)))
    if (lToken->IsDisposed())
      return;
  if ((lRoot->GetState() & RootStateScanning) != 0)
    return;
  using TObjectObservable = IObservable<Ref<IHierarchicalObject>>;
  if (const Ref<TObjectObservable> lObservable = Supports<TObjectObservable>(static_cast<IInterface*>(lRoot)))
    lObservable->Notify(Ref<IHierarchicalObject>(this), tvoChanged);
}

// The name is part of the full path, so a cached path must go with the old name. No cache is made
// just to remove something from it.
void TBaseHierarchicalObject::SetName(const QString& pName)
{
  fName.Set(pName);
  if (const Ref<IMetaDataCache> lCache = ExistingMetaDataCache())
    lCache->Remove(Own(vt_FullPath));
}

// The same as SetName for a name that is already in bytes, which saves the way through a QString.
void TBaseHierarchicalObject::SetNameBytes(std::string_view pNameBytes)
{
  fName.SetBytes(pNameBytes);
  if (const Ref<IMetaDataCache> lCache = ExistingMetaDataCache())
    lCache->Remove(Own(vt_FullPath));
}

// A stored 0 means not known. With a root, the date is then fetched through the cache, and
// computed only if the root's state is valid. If this yields nothing, 0 is stored again and the
// next call makes a new attempt.
TQivFileTime TBaseHierarchicalObject::GetLastAccessDate()
{
  uint64_t lAccess = fLastAccessDate.load(std::memory_order_relaxed);
  if (lAccess == 0 && RootPointer()) {
    const QVariant lValue = CachedValue(Own(vt_LastAccess), (RootState() & RootStateValid) != 0);
    lAccess = static_cast<uint64_t>(VarToInt64Def(lValue, 0));
    fLastAccessDate.store(lAccess, std::memory_order_relaxed);
  }
  const uint64_t lChange = fLastChangeDate.load(std::memory_order_relaxed);
  // A known access date is not allowed to lie before the last change: access 100 and change 250
  // give 250, which is also stored. An unknown access date stays 0 and is not filled from the
  // change date.
  if (lAccess > 0 && lAccess < lChange) {
    lAccess = lChange;
    fLastAccessDate.store(lAccess, std::memory_order_relaxed);
  }
  return TQivFileTime(lAccess);
}

bool TBaseHierarchicalObject::IsFolder()
{
  return GetHierarchicalObjectType() == htFolder;
}

// Makes the cache on first use without a lock. Once filled, the field keeps its cache until the
// destructor, so a pointer read from it can be wrapped in a Ref right away.
Ref<IMetaDataCache> TBaseHierarchicalObject::GetMetaDataCache()
{
  if (IMetaDataCache* lExisting = fMetaDataCache.load(std::memory_order_acquire))
    return Ref<IMetaDataCache>(lExisting);
  // The handler points to this object without a count: the object disposes the cache
  // (which drops the handler and waits for its queries) before it goes.
  TMetaDataUpdated lHandler = [this](const TShellColumnId& pColumn) { MetaDataUpdated(pColumn); };
  // Without a supplier the cache still keeps the values set on the item and answers
  // Null for every other column.
  Ref<IMetaDataSupplier> lSupplier = GetMetaDataSupplier();
  if (!lSupplier) {
    // One null supplier serves the items without a supplier of their own.
    static const Ref<IMetaDataSupplier> sNoSupplier = Make<TNullSupplier>();
    lSupplier = sNoSupplier;
  }
  Ref<IMetaDataCache> lNew = Make<TMetaDataCache>(lSupplier, std::move(lHandler), true);
  IMetaDataCache* lExpected = nullptr;
  // Succeeds only if the field is still null. On failure lExpected receives the cache of the other
  // thread, which is then returned, so callers share one cache.
  if (fMetaDataCache.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel,
                                             std::memory_order_acquire)) {
    lNew->AddRef(); // the field's reference
    return lNew;
  }
  // Another thread installed its cache first; ours goes with lNew.
  return Ref<IMetaDataCache>(lExpected);
}

// Null as long as no cache has been made. Removing and disposing go through here to avoid creating
// one for nothing.
Ref<IMetaDataCache> TBaseHierarchicalObject::ExistingMetaDataCache() const noexcept
{
  return Ref<IMetaDataCache>(fMetaDataCache.load(std::memory_order_acquire));
}

// With the delimiter "/", "/data" becomes "/data/" and "/data/" stays as it is. An empty path
// stays empty, because a lone delimiter would point to the top folder. The slash is also the
// fallback when there is no root or it names no delimiter.
QString TBaseHierarchicalObject::AppendPathDelimiter(const QString& pPath)
{
  if (pPath.isEmpty())
    return pPath;
  QString lDelimiter;
  if (IHierarchicalRoot* lRoot = RootPointer())
    lDelimiter = lRoot->GetFormattedString(Own(vt_PathDelimiter));
  if (lDelimiter.isEmpty())
    lDelimiter = QStringLiteral("/");
  return pPath.endsWith(lDelimiter) ? pPath : pPath + lDelimiter;
}

// The item answers for its cache, for disposing and for its shell item without implementing those
// interfaces itself; other requests go to the base. Since the method is noexcept, an exception
// leaving it would end the process, so the two branches that may run a query catch it and answer
// null.
void* TBaseHierarchicalObject::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<IMetaDataCache>()) {
    try {
      return GetMetaDataCache()->QueryInterface(pQuery);
    } catch (...) {
      return nullptr;
    }
  }
  if (pQuery.Is<IDisposable>())
    return QueryView<TDisposableView>(this, pQuery);
  if (pQuery.Is<IItemIdList>() || pQuery.Is<ICommandInvokable>()) {
    try {
      // Looking up the shell item may start a query. Without a result the request counts as not
      // supported.
      if (Ref<IItemIdList> lItem = GetItemIdList())
        return QueryView<TItemIdListView>(this, pQuery, std::move(lItem));
    } catch (...) {
    }
    return nullptr;
  }
  return TBaseVariantMetaDataProvider::QueryInterface(pQuery);
}

// The cached variant may be Null or hold another type, so its type is compared before the
// interface is taken out.
Ref<IItemIdList> TBaseHierarchicalObject::GetItemIdList()
{
  const QVariant lValue = CachedValue(TMetaDataCache::ItemIdListColumn(), true);
  if (lValue.metaType() != QMetaType::fromType<Ref<IInterface>>())
    return nullptr;
  return Supports<IItemIdList>(lValue.value<Ref<IInterface>>());
}

TRootStates TBaseHierarchicalObject::RootState() const
{
  // Reads the pointer once into a local: Dispose may clear the field between the test and the
  // call. Without a root the state is 0, which makes tests for flags such as RootStateValid fail.
  IHierarchicalRoot* lRoot = RootPointer();
  return lRoot ? lRoot->GetState() : 0;
}

// With pCompute false this is a mere lookup: no cache is created, and an existing one is told not
// to compute. A missing value comes back as Null, which callers turn into their own default, such
// as 0 or NoPlainValue.
QVariant TBaseHierarchicalObject::CachedValue(const TShellColumnId& pColumn, bool pCompute)
{
  const Ref<IMetaDataCache> lCache = pCompute ? GetMetaDataCache() : ExistingMetaDataCache();
  QVariant lValue = VarNull();
  if (lCache)
    lCache->GetValue(lValue, pColumn, Ref<IMetaDataFormatter>(this), pCompute);
  return lValue;
}
