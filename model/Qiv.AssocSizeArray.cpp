/*
 * Keeps file count, size and allocated space per text key, with the texts replaced by interned ids
 * in a TStatisticStore. An array works on its own store, on a store it is handed, or on a private
 * copy of a source's sum, which Store() renews when the source's generation has moved. Changes go
 * to the source if there is one, else to the store. Callers get views that hold a key id and look
 * the entry up at each call, so their values follow the array. The list of keys with non-zero
 * values is cached apart from the store.
 */
#include "model/Qiv.AssocSizeArray.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/system/Qiv.HashUtils.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Read from the current settings at each call, so a changed choice takes effect at the next read
// without touching stored entries.
TShellColumnId PercentBase()
{
  return TModelSettings::Current()->DefaultViewTypeForPercent;
}

// The totals a formatter answers.
TStatisticValues ValuesOf(const Ref<IMetaDataFormatter>& pFormattable)
{
  return {pFormattable->GetPlainValue(Own(vt_Files)), pFormattable->GetPlainValue(Own(vt_Size)),
          pFormattable->GetPlainValue(Own(vt_Allocated))};
}

TStatisticValues ValuesOf(const Ref<IBasicSizeData>& pData)
{
  return {pData->GetFiles(), pData->GetSize(), pData->GetAllocated()};
}

// The key and name ids of an entry taken over as it is (the name of a named entry, else
// the key).
TStatisticKey StoredKeyOf(const QString& pKey, const Ref<IBasicSizeData>& pData)
{
  // A key "a" with the name "b" gives two ids; when the name equals the key, the key's id serves
  // for both and the second interning is saved.
  const TStatisticKeyId lKey = TStatisticKeys::Intern(pKey);
  auto* lNamed = dynamic_cast<TNamedSizeData*>(pData.get());
  const QString lName = lNamed ? lNamed->GetName() : pKey;
  return {lKey, lName == pKey ? lKey : TStatisticKeys::Intern(lName)};
}

// Passed as a plain int to SetEntryField and on to the store's SetExistingField, so the numbering
// has to match there. With a source, SetEntryField takes whatever is neither fiFiles nor fiSize as
// fiAllocated.
enum TField { fiFiles, fiSize, fiAllocated };

// The view of one live entry of an array's store. Every call reads or changes the store;
// the entry's key id is all it keeps.
class TAssocSizeArrayEntry final : public TNamedSizeData
{
public:
  TAssocSizeArrayEntry(const Ref<TCustomAssocSizeArray>& pArray, TStatisticKeyId pKey)
      : fArray(pArray)
      , fKey(pKey)
  {
  }

  QString GetName() const override
  {
    TStatisticEntry lEntry;
    // An entry removed while its view is still held is answered with the key's text here, and with
    // zeros by Values().
    return TStatisticKeys::Text(Store().Find(fKey, lEntry) ? lEntry.Name : fKey);
  }
  void SetName(const QString& pName) override { fArray->SetEntryName(fKey, TStatisticKeys::Intern(pName)); }

  int64_t GetSize() override { return Values().Size; }
  int64_t GetAllocated() override { return Values().Allocated; }
  int64_t GetFiles() override { return Values().Files; }
  void SetSize(int64_t Value) override { fArray->SetEntryField(fKey, fiSize, Value); }
  void SetAllocated(int64_t Value) override { fArray->SetEntryField(fKey, fiAllocated, Value); }
  void SetFiles(int64_t Value) override { fArray->SetEntryField(fKey, fiFiles, Value); }

  void AddValues(int64_t pSize, int64_t pAllocated, int64_t pFiles) override
  {
    fArray->AddToEntry(fKey, {pFiles, pSize, pAllocated});
  }
  void Add(const Ref<IBasicSizeData>& Other) override { fArray->AddToEntry(fKey, ValuesOf(Other)); }
  void Subtract(const Ref<IBasicSizeData>& Other) override
  {
    const TStatisticValues lValues = ValuesOf(Other);
    // Subtraction is an addition of negated values: taking off 2 files of 300 bytes passes -2 and
    // -300, so both directions share AddToEntry and its treatment of a missing entry.
    fArray->AddToEntry(fKey, {-lValues.Files, -lValues.Size, -lValues.Allocated});
  }
  void Reset(int64_t Value) override
  {
    // Three separate changes, not one: a concurrent reader can see the new size beside the old
    // file count.
    SetSize(Value);
    SetAllocated(Value);
    SetFiles(Value);
  }

private:
  TStatisticStore& Store() const noexcept { return fArray->Store(); }
  TStatisticValues Values() const
  {
    TStatisticEntry lEntry;
    return Store().Find(fKey, lEntry) ? lEntry.Values() : TStatisticValues{};
  }

  // A strong reference: a view that a caller keeps also keeps the array alive.
  const Ref<TCustomAssocSizeArray> fArray;
  const TStatisticKeyId fKey;
};

} // namespace

// ---- TNamedSizeData ---------------------------------------------------------------------------

TNamedSizeData::TNamedSizeData(const QString& pName)
{
  fName.Assign(pName);
}

QString TNamedSizeData::GetFormattedString(const TShellColumnId& pViewType)
{
  // The lists show a row's name as its title.
  if (TMetaDataHelper::IsViewType(pViewType, vt_Name) || TMetaDataHelper::IsViewType(pViewType, vt_Title))
    return GetName();
  return TBasicSizeData::GetFormattedString(pViewType);
}

void TNamedSizeData::Add(const Ref<IBasicSizeData>& Other)
{
  AddValues(Other->GetSize(), Other->GetAllocated(), Other->GetFiles());
}

void TNamedSizeData::AddValues(int64_t pSize, int64_t pAllocated, int64_t pFiles)
{
  // Each figure is an atomic sum of its own, so concurrent additions are not lost. The three are
  // not updated as one, and a reader may find them briefly out of step.
  fSize.fetch_add(pSize, std::memory_order_relaxed);
  fAllocated.fetch_add(pAllocated, std::memory_order_relaxed);
  fFiles.fetch_add(pFiles, std::memory_order_relaxed);
}

void TNamedSizeData::Subtract(const Ref<IBasicSizeData>& Other)
{
  fSize.fetch_sub(Other->GetSize(), std::memory_order_relaxed);
  fAllocated.fetch_sub(Other->GetAllocated(), std::memory_order_relaxed);
  fFiles.fetch_sub(Other->GetFiles(), std::memory_order_relaxed);
}

void TNamedSizeData::Assign(const Ref<IBasicSizeData>& pSource)
{
  TBasicSizeData::Assign(pSource, Ref<IBasicSizeData>(this), {});
  // A source without a name of its own leaves this entry's name as it was.
  if (auto* lNamed = dynamic_cast<TNamedSizeData*>(pSource.get()))
    SetName(lNamed->GetName());
}

// ---- TSizeDataGroup ---------------------------------------------------------------------------

TSizeDataGroup::~TSizeDataGroup()
{
  // fChildren is a raw atomic pointer that owns one reference, taken in GetChildList; it stays
  // null when the children were never asked for.
  if (IConcurrentList<Ref<IBasicSizeData>>* lChildren = fChildren.load(std::memory_order_acquire))
    lChildren->Release();
}

// Makes the list at the first request, without a lock. Threads that arrive together may each make
// one, but the exchange lets a single pointer into fChildren, and all of them return that list.
Ref<IConcurrentList<Ref<IBasicSizeData>>> TSizeDataGroup::GetChildList()
{
  IConcurrentList<Ref<IBasicSizeData>>* lChildren = fChildren.load(std::memory_order_acquire);
  if (lChildren)
    return Ref<IConcurrentList<Ref<IBasicSizeData>>>(lChildren);
  Ref<IConcurrentList<Ref<IBasicSizeData>>> lNew = TConcurrentList<Ref<IBasicSizeData>>::CreateList();
  IConcurrentList<Ref<IBasicSizeData>>* lExpected = nullptr;
  if (fChildren.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel)) {
    // lNew still holds its own reference across the exchange, so another thread cannot free the
    // list between its publication and this AddRef.
    lNew->AddRef(); // the field's reference
    return lNew;
  }
  // The failed exchange has written the winner's pointer to lExpected.
  return Ref<IConcurrentList<Ref<IBasicSizeData>>>(lExpected); // the loser's list goes with lNew
}

void* TSizeDataGroup::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  // Enumeration is answered by the child list itself, so the interface handed out is that list's,
  // and asking for it creates the list if need be.
  if (pQuery.Is<IEnumerable<Ref<IBasicSizeData>>>() || pQuery.Is<IUntypedEnumerable>()) {
    // Making the list can throw, for instance when memory runs out. An exception leaving this
    // noexcept method would end the program, so it becomes a query without an answer.
    try {
      return GetChildList()->QueryInterface(pQuery);
    } catch (...) {
      return nullptr;
    }
  }
  return TNamedSizeData::QueryInterface(pQuery);
}

// ---- TCustomAssocSizeArray ----------------------------------------------------------------------

TCustomAssocSizeArray::TCustomAssocSizeArray(TAssocSizeArrayOptions pOptions)
    : fFlags(pOptions)
    , fStore(&fOwnStore)
{
}

// Works directly on pStore without copying it, so arrays over the same store see each other's
// changes. fStore is a plain pointer: pStore must outlive the array, and fOwner holds a reference
// to pOwner for as long as the array exists.
TCustomAssocSizeArray::TCustomAssocSizeArray(TAssocSizeArrayOptions pOptions, TStatisticStore& pStore,
                                             const Ref<IInterface>& pOwner)
    : fFlags(pOptions)
    , fStore(&pStore)
    , fOwner(pOwner)
{
}

// fStore points at the array's own store, which serves as a copy of the source's sum. Nothing is
// summed here; that waits for a Store() call that finds fSeen different from the source's
// generation.
TCustomAssocSizeArray::TCustomAssocSizeArray(TAssocSizeArrayOptions pOptions, std::unique_ptr<IStatisticSource> pSource,
                                             const Ref<IInterface>& pOwner)
    : fFlags(pOptions)
    , fStore(&fOwnStore)
    , fOwner(pOwner)
    , fSource(std::move(pSource))
{
}

TCustomAssocSizeArray::~TCustomAssocSizeArray() = default;

// With a source, brings the copy up to date before handing it out. The acquire pairs with the
// release in Refresh, so a thread that sees the generation also sees the entries written before
// it. The const_cast is needed because a read through a const method may have to renew the copy.
TStatisticStore& TCustomAssocSizeArray::Store() const
{
  if (fSource && fSeen.load(std::memory_order_acquire) != fSource->Generation())
    const_cast<TCustomAssocSizeArray*>(this)->Refresh();
  return *fStore;
}

// The generation is read before the sum: a change that lands during the sum moves it
// again, and the next read sums once more.
void TCustomAssocSizeArray::Refresh()
{
  TWriteLockGuard lGuard(fRefreshLock);
  // If 7 is read here and a change makes it 8 during the sum, fSeen becomes 7 and the next Store()
  // call finds 7 against 8.
  const uint64_t lGeneration = fSource->Generation();
  // Threads that waited for the lock while another one summed find the work done and leave.
  if (fSeen.load(std::memory_order_relaxed) == lGeneration)
    return;
  const std::vector<TStatisticEntry> lSum = fSource->Sum();
  fStore->AssignSorted(lSum.data(), lSum.size());
  // Published after the entries: set earlier, it would let other threads skip Refresh and read the
  // old sum.
  fSeen.store(lGeneration, std::memory_order_release);
  DropCache();
}

// pSign is 1 to add the entries and -1 to take them off. The entries must be in key order. Callers
// finish with Changed(), which is not called here.
void TCustomAssocSizeArray::TargetAdd(const TStatisticEntry* pEntries, size_t pCount, int pSign)
{
  if (fSource)
    fSource->Add(pEntries, pCount, pSign);
  else
    fStore->AddSorted(pEntries, pCount, pSign);
}

// An array with a source and one without do not count as sharing a target. Assign relies on the
// answer so that it does not clear the data it is about to copy.
bool TCustomAssocSizeArray::SameTarget(const TCustomAssocSizeArray& pOther) const
{
  if (fSource || pOther.fSource)
    return fSource && pOther.fSource && fSource->SameTarget(*pOther.fSource);
  return fStore == pOther.fStore;
}

// Ends a change once its values are with the target; a whole batch of entries needs a single call.
void TCustomAssocSizeArray::Changed()
{
  if (fSource)
    fSource->Changed();
  DropCache();
}

// The source is given differences, so a value is set by adding its distance from the current sum:
// with a size of 100 present, setting 130 adds 30 and setting 80 adds -20. A key not found counts
// as zero, so its full values are added.
void TCustomAssocSizeArray::SetBySource(TStatisticKey pKey, const TStatisticValues& pValues)
{
  TStatisticEntry lOld;
  const TStatisticValues lCurrent = Store().Find(pKey.Key, lOld) ? lOld.Values() : TStatisticValues{};
  const TStatisticEntry lChange{pKey.Key, pKey.Name, pValues.Files - lCurrent.Files, pValues.Size - lCurrent.Size,
                                pValues.Allocated - lCurrent.Allocated};
  fSource->Add(&lChange, 1, 1);
  // Set apart from the values, so that an entry that existed before also takes the new name.
  fSource->SetName(pKey.Key, pKey.Name);
  Changed();
}

// With a source, a key not found is left alone rather than made anew, so a view kept past its
// entry's removal does not bring the entry back.
void TCustomAssocSizeArray::AddToEntry(TStatisticKeyId pKey, const TStatisticValues& pValues)
{
  if (!fSource) {
    fStore->AddToExisting(pKey, pValues);
    return;
  }
  TStatisticEntry lEntry;
  if (!Store().Find(pKey, lEntry))
    return;
  const TStatisticEntry lChange{lEntry.Key, lEntry.Name, pValues.Files, pValues.Size, pValues.Allocated};
  fSource->Add(&lChange, 1, 1);
  Changed();
}

void TCustomAssocSizeArray::SetEntryField(TStatisticKeyId pKey, int pField, int64_t pValue)
{
  if (!fSource) {
    fStore->SetExistingField(pKey, pField, pValue);
    return;
  }
  TStatisticEntry lEntry;
  if (!Store().Find(pKey, lEntry))
    return;
  // The other two fields keep their current sums, so the differences SetBySource works out for
  // them are zero.
  TStatisticValues lValues = lEntry.Values();
  (pField == fiFiles ? lValues.Files : pField == fiSize ? lValues.Size : lValues.Allocated) = pValue;
  SetBySource({lEntry.Key, lEntry.Name}, lValues);
}

void TCustomAssocSizeArray::SetEntryName(TStatisticKeyId pKey, TStatisticKeyId pName)
{
  if (!fSource) {
    fStore->SetName(pKey, pName);
    return;
  }
  TStatisticEntry lEntry;
  if (!Store().Find(pKey, lEntry))
    return;
  // Ensure comes before SetName so that the source has an entry for the name to go to.
  fSource->Ensure({pKey, pName});
  fSource->SetName(pKey, pName);
  Changed();
}

void* TCustomAssocSizeArray::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  // As the concurrent dictionaries: the array is used through its own interface only.
  if (pQuery.Is<ISimpleReadOnlyDictionary<QString, Ref<IBasicSizeData>>>() ||
      pQuery.Is<IEnumerable<TSizeArrayPair>>() || pQuery.Is<IUntypedEnumerable>())
    return nullptr;
  return TInterfacedObject::QueryInterface(pQuery);
}

// Brings a text to the form the options prescribe for stored keys; FindEntry and GetValue pass
// their keys through here before they look for an id.
QString TCustomAssocSizeArray::StoredKey(const QString& pKey) const
{
  return TStatisticKeys::StoredForm(pKey, fFlags);
}

void TCustomAssocSizeArray::DropCache() noexcept
{
  // Only a valid cache is written: adders on many threads then share the line read-only.
  if (fFilteredKeysArrayValid.load(std::memory_order_relaxed))
    fFilteredKeysArrayValid.store(false, std::memory_order_release);
}

Ref<TCustomAssocSizeArray> TCustomAssocSizeArray::CreateEmpty(TAssocSizeArrayOptions pOptions) const
{
  return Make<TCustomAssocSizeArray>(pOptions);
}

// Makes a new view at each call: two views of one key are different objects over the same entry,
// so their pointers say nothing about whether the entries are the same.
Ref<IBasicSizeData> TCustomAssocSizeArray::ViewOf(TStatisticKeyId pKey)
{
  return Make<TAssocSizeArrayEntry>(Ref<TCustomAssocSizeArray>(this), pKey);
}

Ref<IBasicSizeData> TCustomAssocSizeArray::FindStored(const QString& pStoredKey)
{
  // A text that has no id cannot be the key of a stored entry, so the store is not asked then.
  TStatisticKeyId lKey = 0;
  if (!TStatisticKeys::TryFind(pStoredKey, lKey) || !Store().Contains(lKey))
    return nullptr;
  return ViewOf(lKey);
}

Ref<IBasicSizeData> TCustomAssocSizeArray::FindEntry(const QString& pKey)
{
  return FindStored(StoredKey(pKey));
}

// Returns a copy in key order, detached from pOther, so a caller may change its own target while
// it uses the entries, even when pOther is the same array.
std::vector<TStatisticEntry> TCustomAssocSizeArray::EntriesOf(const Ref<ICustomAssocSizeArray>& pOther)
{
  if (auto* lArray = dynamic_cast<TCustomAssocSizeArray*>(pOther.get()))
    return lArray->Store().Snapshot();
  std::vector<TStatisticEntry> lEntries;
  Ref<IEnumerator<TSizeArrayPair>> lPairs = pOther->GetEnumerator();
  while (lPairs->MoveNext()) {
    const TSizeArrayPair lPair = lPairs->GetCurrent();
    const TStatisticKey lKey = StoredKeyOf(lPair.Key, lPair.Value);
    const TStatisticValues lValues = ValuesOf(lPair.Value);
    lEntries.push_back({lKey.Key, lKey.Name, lValues.Files, lValues.Size, lValues.Allocated});
  }
  // The order of a foreign enumerator is not known, while AddSorted needs the entries by key id.
  std::sort(lEntries.begin(), lEntries.end(),
            [](const TStatisticEntry& pLeft, const TStatisticEntry& pRight) { return pLeft.Key < pRight.Key; });
  return lEntries;
}

// Ordered by text instead of key id. QString's comparison goes by character code, so "Zip" comes
// before "avi".
std::vector<std::pair<QString, TStatisticValues>> TCustomAssocSizeArray::EntriesByKeyText() const
{
  const std::vector<TStatisticEntry> lEntries = Store().Snapshot();
  std::vector<std::pair<QString, TStatisticValues>> lResult;
  lResult.reserve(lEntries.size());
  for (const TStatisticEntry& lEntry : lEntries)
    lResult.emplace_back(TStatisticKeys::Text(lEntry.Key), lEntry.Values());
  std::stable_sort(lResult.begin(), lResult.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return lResult;
}

// The set of pairs is fixed at the call, the values are not: each pair carries a live view, so an
// entry changed during the walk is read with its new values and a removed one with zeros.
Ref<IEnumerator<TSizeArrayPair>> TCustomAssocSizeArray::GetEnumerator()
{
  QList<TSizeArrayPair> lPairs;
  for (const TStatisticEntry& lEntry : Store().Snapshot())
    lPairs.append(TSizeArrayPair{TStatisticKeys::Text(lEntry.Key), ViewOf(lEntry.Key)});
  return Make<TDeletionSafeEnumerator<TSizeArrayPair>>(std::move(lPairs));
}

Ref<IEnumerator<QString>> TCustomAssocSizeArray::GetKeys()
{
  // With false, keys whose values are zero are listed too.
  return Make<TDeletionSafeEnumerator<QString>>(GetKeys(false));
}

int TCustomAssocSizeArray::GetCount()
{
  return Store().Count();
}

bool TCustomAssocSizeArray::TryGetValue(const QString& pKey, Ref<IBasicSizeData>& pValue)
{
  // A miss overwrites pValue with nil, whatever the caller had in it.
  pValue = FindEntry(pKey);
  return pValue != nullptr;
}

bool TCustomAssocSizeArray::ContainsKey(const QString& pKey)
{
  TStatisticKeyId lKey = 0;
  return TStatisticKeys::TryFind(pKey, lKey) && Store().Contains(lKey);
}

void TCustomAssocSizeArray::Add(const QString& pKey, const Ref<IBasicSizeData>& pValue)
{
  if (!pValue)
    throw EInvalidArgumentValue(ResStr("The content of a size array must not be nil. Index: ") + pKey);
  const TStatisticKey lKey = StoredKeyOf(pKey, pValue);
  if (fSource) {
    if (Store().Contains(lKey.Key))
      throw EListError(ResStr("Duplicates not allowed"));
    SetBySource(lKey, ValuesOf(pValue));
    return;
  }
  // Ensure makes the entry and answers false if the key was there already, so no separate look-up
  // is needed before the values are set.
  if (!fStore->Ensure(lKey))
    throw EListError(ResStr("Duplicates not allowed"));
  fStore->SetEntry(lKey, ValuesOf(pValue));
  DropCache();
}

void TCustomAssocSizeArray::AddOrSetValue(const QString& pKey, const Ref<IBasicSizeData>& pValue)
{
  SetEntry(pKey, pValue);
}

void TCustomAssocSizeArray::Remove(const QString& pKey)
{
  TStatisticKeyId lKey = 0;
  if (TStatisticKeys::TryFind(pKey, lKey)) {
    // With a source, the entry's current sum is fetched and added with sign -1; a key that is not
    // in the sum has nothing to take off.
    TStatisticEntry lEntry;
    if (!fSource)
      fStore->Remove(lKey);
    else if (Store().Find(lKey, lEntry))
      fSource->Add(&lEntry, 1, -1);
  }
  Changed();
}

void TCustomAssocSizeArray::Clear()
{
  QStringList lOldKeys; // released after the lock
  {
    TWriteLockGuard lGuard(fCacheLock);
    lOldKeys.swap(fFilteredKeys);
    fFilteredKeysArrayValid.store(false, std::memory_order_release);
  }
  if (!fSource) {
    fStore->Clear();
    return;
  }
  // The source is not emptied as such: what the array shows at this moment is copied and added
  // with sign -1.
  const std::vector<TStatisticEntry> lEntries = Store().Snapshot();
  fSource->Add(lEntries.data(), lEntries.size(), -1);
  Changed();
}

// Unlike Add, overwrites the values of a key that is already present. Nil data raises before
// anything is changed.
void TCustomAssocSizeArray::SetEntry(const QString& Key, const Ref<IBasicSizeData>& Data)
{
  if (!Data)
    throw EInvalidArgumentValue(ResStr("The content of a size array must not be nil. Index: ") + Key);
  if (fSource) {
    SetBySource(StoredKeyOf(Key, Data), ValuesOf(Data));
    return;
  }
  fStore->SetEntry(StoredKeyOf(Key, Data), ValuesOf(Data));
  DropCache();
}

// Makes this array equal to Source; nil leaves it empty. Both identity checks must come before
// Clear: for the array itself, or another array on the same target, Clear would wipe the entries
// about to be copied.
void TCustomAssocSizeArray::Assign(const Ref<ICustomAssocSizeArray>& Source)
{
  if (Source.get() == static_cast<ICustomAssocSizeArray*>(this))
    return;
  auto* lSource = dynamic_cast<TCustomAssocSizeArray*>(Source.get());
  if (lSource && SameTarget(*lSource)) // another view of the same store
    return;
  Clear();
  if (!Source)
    return;
  if (fSource) {
    const std::vector<TStatisticEntry> lEntries = EntriesOf(Source);
    fSource->Add(lEntries.data(), lEntries.size(), 1);
    Changed();
    return;
  }
  if (lSource) {
    fStore->Assign(lSource->Store());
  } else {
    const std::vector<TStatisticEntry> lEntries = EntriesOf(Source);
    fStore->AddSorted(lEntries.data(), lEntries.size());
  }
  DropCache();
}

// Goes through GetOrCreate, so a key without an entry gets one by being compared.
int TCustomAssocSizeArray::CompareKeys(const QString& Key1, const QString& Key2, const TShellColumnId& Column)
{
  return Compare(GetOrCreate(Key1), GetOrCreate(Key2), Column);
}

// Entries with zero values do not count: an array that holds only such entries is empty here,
// while GetCount(false) is above 0.
bool TCustomAssocSizeArray::IsEmpty()
{
  return GetCount(true) == 0;
}

int TCustomAssocSizeArray::GetCount(bool NonEmptyOnly)
{
  return NonEmptyOnly ? static_cast<int>(GetKeys(true).size()) : Store().Count();
}

QStringList TCustomAssocSizeArray::GetKeys(bool NonEmptyOnly)
{
  if (!NonEmptyOnly) {
    QStringList lKeys;
    for (const TStatisticEntry& lEntry : Store().Snapshot())
      lKeys.append(TStatisticKeys::Text(lEntry.Key));
    return lKeys;
  }
  Store(); // a copy of a source's sum made current drops the cache
  if (fFilteredKeysArrayValid.load(std::memory_order_acquire)) {
    TReadLockGuard lGuard(fCacheLock);
    // Copying by range builds a separate list under the lock instead of one that shares its data
    // with fFilteredKeys.
    return QStringList(fFilteredKeys.cbegin(), fFilteredKeys.cend());
  }
  // The keys are made outside the cache lock; the cache takes them unless another thread
  // made it current meanwhile.
  const std::vector<TStatisticEntry> lEntries = Store().Snapshot();
  QStringList lKeys;
  for (const TStatisticEntry& lEntry : lEntries)
    if (!lEntry.Values().IsZero())
      lKeys.append(TStatisticKeys::Text(lEntry.Key));
  TWriteLockGuard lGuard(fCacheLock);
  if (!fFilteredKeysArrayValid.load(std::memory_order_acquire)) {
    // After the swap lKeys holds the outdated list. It was declared before lGuard, so it is
    // destroyed after the lock is released.
    fFilteredKeys.swap(lKeys);
    fFilteredKeysArrayValid.store(true, std::memory_order_release);
  }
  return QStringList(fFilteredKeys.cbegin(), fFilteredKeys.cend());
}

void TCustomAssocSizeArray::AddSizes(const QString& Key, const Ref<IMetaDataFormatter>& pFormattable)
{
  const TStatisticKey lKey = KeyOf(AddedKey(Key));
  const TStatisticValues lValues = ValuesOf(pFormattable);
  const TStatisticEntry lEntry{lKey.Key, lKey.Name, lValues.Files, lValues.Size, lValues.Allocated};
  // A single entry is in key order by itself, so it needs no sorting.
  TargetAdd(&lEntry, 1, 1);
  Changed();
}

// Reads the figures of all items first; the other overload then sends them to the target as one
// batch.
void TCustomAssocSizeArray::AddSizesOf(const std::vector<std::pair<QString, Ref<IMetaDataFormatter>>>& pItems)
{
  std::vector<std::pair<QString, TStatisticValues>> lItems;
  lItems.reserve(pItems.size());
  for (const auto& [lName, lSizes] : pItems)
    lItems.emplace_back(lName, ValuesOf(lSizes));
  AddSizesOf(lItems);
}

void TCustomAssocSizeArray::AddSizesOf(const std::vector<std::pair<QString, TStatisticValues>>& pItems)
{
  // An empty batch must leave here: the resize to lLast + 1 further down would make one entry out
  // of nothing.
  if (pItems.empty())
    return;
  std::vector<TStatisticEntry> lEntries;
  lEntries.reserve(pItems.size());
  for (const auto& [lName, lValues] : pItems) {
    const TStatisticKey lKey = KeyOf(AddedKey(lName));
    lEntries.push_back(TStatisticEntry{lKey.Key, lKey.Name, lValues.Files, lValues.Size, lValues.Allocated});
  }
  // Sorted by key, a key's sizes summed: the first name of a key is the one an entry made
  // for it gets, as when they are added one after the other.
  std::stable_sort(lEntries.begin(), lEntries.end(),
                   [](const TStatisticEntry& a, const TStatisticEntry& b) { return a.Key < b.Key; });
  // lLast is the last merged slot. With keys 3, 3, 5 and sizes 10, 20, 7, the second 3 is summed
  // into slot 0 (size 30), 5 moves to slot 1, and the resize keeps 2 entries.
  size_t lLast = 0;
  for (size_t i = 1; i < lEntries.size(); ++i) {
    if (lEntries[i].Key == lEntries[lLast].Key) {
      lEntries[lLast].Files += lEntries[i].Files;
      lEntries[lLast].Size += lEntries[i].Size;
      lEntries[lLast].Allocated += lEntries[i].Allocated;
    } else
      lEntries[++lLast] = lEntries[i];
  }
  lEntries.resize(lLast + 1);
  TargetAdd(lEntries.data(), lEntries.size(), 1);
  Changed();
}

void TCustomAssocSizeArray::Add(const Ref<ICustomAssocSizeArray>& Other)
{
  if (!Other)
    return;
  // The copy is complete before the target changes, so adding an array to itself doubles its
  // values.
  const std::vector<TStatisticEntry> lEntries = EntriesOf(Other);
  TargetAdd(lEntries.data(), lEntries.size(), 1);
  Changed();
}

void TCustomAssocSizeArray::Subtract(const Ref<ICustomAssocSizeArray>& Other)
{
  if (!Other)
    return;
  // An array taken from itself leaves nothing, which Clear achieves directly.
  if (Other.get() == static_cast<ICustomAssocSizeArray*>(this)) {
    Clear();
    return;
  }
  if (auto* lOther = dynamic_cast<TCustomAssocSizeArray*>(Other.get())) {
    const std::vector<TStatisticEntry> lEntries = lOther->Store().Snapshot();
    TargetAdd(lEntries.data(), lEntries.size(), -1);
  } else {
    for (const TStatisticEntry& lEntry : EntriesOf(Other))
      TargetAdd(&lEntry, 1, -1);
  }
  Changed();
}

QString TCustomAssocSizeArray::KeyToPattern(const QString& Key)
{
  return Key;
}

// A key without an entry answers 0 and no entry is made for it, unlike with GetOrCreate.
int64_t TCustomAssocSizeArray::GetValue(const QString& Key, const TShellColumnId& Column,
                                        const Ref<IBasicSizeData>& Parent)
{
  TStatisticKeyId lKey = 0;
  TStatisticEntry lEntry;
  if (!TStatisticKeys::TryFind(StoredKey(Key), lKey) || !Store().Find(lKey, lEntry))
    return 0;
  return ValueOf(lEntry.Values(), Column, Parent);
}

// Percent is not stored but worked out from the base column, in parts per million: 250 of a
// parent's 1000 gives 250000. Without a parent, 0 is passed as the parent's value.
int64_t TCustomAssocSizeArray::ValueOf(const TStatisticValues& pValues, const TShellColumnId& Column,
                                       const Ref<IBasicSizeData>& Parent)
{
  if (TMetaDataHelper::IsViewType(Column, vt_Percent)) {
    const TShellColumnId lBase = PercentBase();
    return TSizeFormat::GetPercentOfParentInPPM(
        TBasicSizeData::PlainValueOf(pValues.Size, pValues.Allocated, pValues.Files, lBase),
        Parent ? Parent->GetPlainValue(lBase) : 0);
  }
  return TBasicSizeData::PlainValueOf(pValues.Size, pValues.Allocated, pValues.Files, Column);
}

QString TCustomAssocSizeArray::GetFormattedString(const QString& Key, const TShellColumnId& Column,
                                                  const TSizeFormat& SizeFormat, const Ref<IBasicSizeData>& Parent)
{
  if (TMetaDataHelper::IsViewType(Column, vt_Name) || TMetaDataHelper::IsViewType(Column, vt_Title))
    return Key;
  if (TMetaDataHelper::IsInViewTypes(Column, {vt_Size, vt_Allocated, vt_CDSize}))
    return SizeFormat.Format(GetValue(Key, Column, Parent));
  // GetValue answers in parts per million, so 250000 / 10000 shows as 25 percent. The max keeps a
  // negative Decimals from turning into a huge unsigned number.
  if (TMetaDataHelper::IsViewType(Column, vt_Percent))
    return TSizeFormat::FormatPercent(static_cast<double>(GetValue(Key, Column, Parent)) / 10000.0,
                                      static_cast<unsigned>(std::max(SizeFormat.Decimals, 0)), iuSizeValues);
  if (TMetaDataHelper::IsViewType(Column, vt_Files))
    return FormatFloatWithSeparators(static_cast<double>(GetValue(Key, Column, Parent)), 0);
  // The remaining columns are formatted by a view. GetOrCreate supplies one even for an unknown
  // key, which thereby gets an entry.
  return GetOrCreate(Key)->GetFormattedString(Column);
}

double TCustomAssocSizeArray::GetValueAsDouble(const QString& Key, const TShellColumnId& Column,
                                               const TSizeFormat& SizeFormat, const Ref<IBasicSizeData>& Parent)
{
  if (TMetaDataHelper::IsInViewTypes(Column, {vt_Size, vt_Allocated, vt_Wasted, vt_CDSize, vt_AverageFileSize}))
    return SizeFormat.FormatValue(GetValue(Key, Column, Parent));
  // Here percent is a fraction worked out from the base column in floating point, not the parts
  // per million of GetValue: 250 of 1000 gives about 0.25.
  if (TMetaDataHelper::IsViewType(Column, vt_Percent)) {
    const TShellColumnId lBase = PercentBase();
    Ref<IBasicSizeData> lEntry = FindEntry(Key);
    const double lValue = lEntry ? static_cast<double>(lEntry->GetPlainValue(lBase)) : 0.0;
    const double lParent = Parent ? static_cast<double>(Parent->GetPlainValue(lBase)) : 0.0;
    // The small addend prevents a division by zero when the parent is nil or empty: 0 / 1e-8 is 0.
    return lValue / (lParent + 1e-8);
  }
  if (TMetaDataHelper::IsInViewTypes(Column, CountViewTypes))
    return static_cast<double>(GetValue(Key, Column, Parent));
  // Scaled from parts per million to a fraction: 500000 becomes 0.5.
  if (TMetaDataHelper::IsViewType(Column, vt_CompressionRate))
    return static_cast<double>(GetValue(Key, Column, Parent)) / 1000000.0;
  // A column without a numeric branch raises instead of returning a number that could pass for a
  // value.
  throw EUnknownEnumException::CreateForValue(TMetaDataHelper::AsViewType(Column));
}

// The result is a view, not nil, at the price that asking for an unknown key adds an entry;
// FindEntry looks without adding.
Ref<IBasicSizeData> TCustomAssocSizeArray::GetOrCreate(const QString& Key)
{
  const TStatisticKey lKey = KeyOf(Key);
  if (!fSource) {
    fStore->Ensure(lKey);
  } else if (!Store().Contains(lKey.Key)) {
    // Reached for a missing key only, so asking for an existing entry does not report a change to
    // the source.
    fSource->Ensure(lKey);
    Changed();
  }
  return ViewOf(lKey.Key);
}

// The copy gets a store of its own, even when this array works on a shared store or a source, so
// later changes do not pass between the two.
Ref<ICustomAssocSizeArray> TCustomAssocSizeArray::Clone()
{
  Ref<TCustomAssocSizeArray> lClone = CreateEmpty(fFlags);
  lClone->Assign(Ref<ICustomAssocSizeArray>(this));
  return lClone;
}

// Percent is compared by its base column because no parent is given; among entries of one parent
// the order is the same. The result comes from comparisons, since a difference of 64-bit values
// could overflow.
int TCustomAssocSizeArray::Compare(const Ref<IBasicSizeData>& pSizeData1, const Ref<IBasicSizeData>& pSizeData2,
                                   const TShellColumnId& pCompareType)
{
  const TShellColumnId lColumn = TMetaDataHelper::IsViewType(pCompareType, vt_Percent) ? PercentBase() : pCompareType;
  const int64_t lValue1 = pSizeData1->GetPlainValue(lColumn);
  const int64_t lValue2 = pSizeData2->GetPlainValue(lColumn);
  return lValue1 < lValue2 ? -1 : (lValue1 > lValue2 ? 1 : 0);
}

QStringList TCustomAssocSizeArray::GetKeysSorted(const Ref<ICustomAssocSizeArray>& pSizeArray,
                                                 const TShellColumnId& pSortBy)
{
  // The values are read once before sorting: scan threads may change them meanwhile, and a
  // sort whose order changes under it can run past the ends of the list.
  const TShellColumnId lColumn = TMetaDataHelper::IsViewType(pSortBy, vt_Percent) ? PercentBase() : pSortBy;
  const QStringList lKeys = pSizeArray->GetKeys(true);
  // Each value carries the index of its key, so the sorted keys are picked from lKeys without
  // further look-ups. Keys with equal values come in no fixed order.
  std::vector<std::pair<int64_t, qsizetype>> lValues;
  lValues.reserve(static_cast<size_t>(lKeys.size()));
  for (qsizetype i = 0; i < lKeys.size(); ++i)
    lValues.emplace_back(pSizeArray->GetOrCreate(lKeys.at(i))->GetPlainValue(lColumn), i);
  std::sort(lValues.begin(), lValues.end(),
            [](const auto& pLeft, const auto& pRight) { return pLeft.first > pRight.first; });
  QStringList lSorted;
  lSorted.reserve(lKeys.size());
  for (const auto& lValue : lValues)
    lSorted.append(lKeys.at(lValue.second));
  return lSorted;
}

uint32_t TCustomAssocSizeArray::HashOfKey(const QString& pKey) noexcept
{
  return THashUtils::FNV1a32(pKey);
}

// A colour set for the key wins. Otherwise its hash picks one of the chart colours, so a text
// keeps its colour as long as that list stays the same; with an empty list the answer is 0.
TColor TCustomAssocSizeArray::GetColorForKey(const QString& pKey)
{
  // The local pointer keeps these settings alive while lCustom points into them.
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  auto lCustom = lSettings->CustomSliceColors.constFind(pKey);
  if (lCustom != lSettings->CustomSliceColors.cend())
    return *lCustom;
  if (lSettings->ChartColors.isEmpty())
    return 0;
  // The absolute value of the hash as a signed number; its magnitude fits unsigned.
  const auto lSigned = static_cast<int32_t>(HashOfKey(pKey));
  const uint32_t lMagnitude = lSigned < 0 ? 0u - static_cast<uint32_t>(lSigned) : static_cast<uint32_t>(lSigned);
  // With 8 colours, a hash of 0xFFFFFFFD is -3 as a signed number, its magnitude is 3, and the
  // fourth colour is taken.
  return lSettings->ChartColors.at(static_cast<qsizetype>(lMagnitude % lSettings->ChartColors.size()));
}

TCustomAssocSizeArray::TSizeArrayComparer::TSizeArrayComparer(const Ref<ICustomAssocSizeArray>& pSizeArray,
                                                              const TShellColumnId& pSortBy)
    : fSizeArray(pSizeArray)
    , fSortType(pSortBy)
{
}

int TCustomAssocSizeArray::TSizeArrayComparer::Compare(const QString& Left, const QString& Right)
{
  // The keys are swapped so that a sort puts the largest first: with 10 for Left and 20 for Right,
  // 20 is compared with 10, and the result 1 places Left behind Right.
  return fSizeArray->CompareKeys(Right, Left, fSortType);
}
