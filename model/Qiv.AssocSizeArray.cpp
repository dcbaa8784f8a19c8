#include "model/Qiv.AssocSizeArray.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Lists.h"

#include <QLocale>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr TShellColumnId Own(TViewType pViewType) noexcept
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

// Lower case by the locale's mapping. Plain ASCII without "I" lowers alike in every
// locale, so the common case needs no locale and allocates nothing when already lower.
QString LocaleLower(const QString& pText)
{
  bool lPlain = true;
  for (QChar lChar : pText)
    if (lChar.unicode() >= 0x80 || lChar == QLatin1Char('I')) {
      lPlain = false;
      break;
    }
  return lPlain ? pText.toLower() : QLocale().toLower(pText);
}

TShellColumnId PercentBase()
{
  return TModelSettings::Current()->DefaultViewTypeForPercent;
}

} // namespace

// ---- TNamedSizeData ---------------------------------------------------------------------------

TNamedSizeData::TNamedSizeData(const QString& pName)
{
  fName.Assign(pName);
}

QString TNamedSizeData::GetFormattedString(const TShellColumnId& pViewType)
{
  if (TMetaDataHelper::IsViewType(pViewType, vt_Name))
    return fName;
  return TBasicSizeData::GetFormattedString(pViewType);
}

void TNamedSizeData::Add(const Ref<IBasicSizeData>& Other)
{
  AddValues(Other->GetSize(), Other->GetAllocated(), Other->GetFiles());
}

void TNamedSizeData::AddValues(int64_t pSize, int64_t pAllocated, int64_t pFiles) noexcept
{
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
  if (auto* lNamed = dynamic_cast<TNamedSizeData*>(pSource.get()))
    SetName(lNamed->GetName());
}

// ---- TSizeDataGroup ---------------------------------------------------------------------------

TSizeDataGroup::~TSizeDataGroup()
{
  if (IConcurrentList<Ref<IBasicSizeData>>* lChildren = fChildren.load(std::memory_order_acquire))
    lChildren->Release();
}

Ref<IConcurrentList<Ref<IBasicSizeData>>> TSizeDataGroup::GetChildList()
{
  IConcurrentList<Ref<IBasicSizeData>>* lChildren = fChildren.load(std::memory_order_acquire);
  if (lChildren)
    return Ref<IConcurrentList<Ref<IBasicSizeData>>>(lChildren);
  Ref<IConcurrentList<Ref<IBasicSizeData>>> lNew = TConcurrentList<Ref<IBasicSizeData>>::CreateList();
  IConcurrentList<Ref<IBasicSizeData>>* lExpected = nullptr;
  if (fChildren.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel)) {
    lNew->AddRef(); // the field's reference
    return lNew;
  }
  return Ref<IConcurrentList<Ref<IBasicSizeData>>>(lExpected); // the loser's list goes with lNew
}

void* TSizeDataGroup::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<IEnumerable<Ref<IBasicSizeData>>>() || pQuery.Is<IUntypedEnumerable>()) {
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
{
}

void* TCustomAssocSizeArray::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  return TInherited::QueryInterface(pQuery);
}

QString TCustomAssocSizeArray::StoredKey(const QString& pKey) const
{
  if (pKey.isEmpty())
    return ResStr("(none)");
  return fFlags.Contains(aoToLower) ? LocaleLower(pKey) : pKey;
}

void TCustomAssocSizeArray::DropCache() noexcept
{
  // Only a valid cache is written: adders on many threads then share the line read-only.
  if (fFilteredKeysArrayValid.load(std::memory_order_relaxed))
    fFilteredKeysArrayValid.store(false, std::memory_order_release);
}

Ref<TNamedSizeData> TCustomAssocSizeArray::CreateEntry(const QString& pName)
{
  return Make<TNamedSizeData>(pName);
}

Ref<TCustomAssocSizeArray> TCustomAssocSizeArray::CreateEmpty(TAssocSizeArrayOptions pOptions) const
{
  return Make<TCustomAssocSizeArray>(pOptions);
}

Ref<IBasicSizeData> TCustomAssocSizeArray::GetOrCreateStored(const QString& pStoredKey, const QString& pName)
{
  {
    TReadLockGuard lGuard(fLock);
    if (const Ref<IBasicSizeData>* lFound = fDictionary.Find(pStoredKey))
      return *lFound;
  }
  Ref<IBasicSizeData> lEntry;
  TWriteLockGuard lGuard(fLock);
  if (const Ref<IBasicSizeData>* lFound = fDictionary.Find(pStoredKey))
    return *lFound;
  lEntry = CreateEntry(pName);
  fDictionary.TryAdd(pStoredKey, lEntry);
  return lEntry;
}

Ref<IBasicSizeData> TCustomAssocSizeArray::GetOrCreate(const QString& Key)
{
  const QString lStoredKey = StoredKey(Key);
  {
    // The common case on the scan path: the entry exists, and no display name is needed.
    TReadLockGuard lGuard(fLock);
    if (const Ref<IBasicSizeData>* lFound = fDictionary.Find(lStoredKey))
      return *lFound;
  }
  return GetOrCreateStored(lStoredKey, Key.isEmpty() ? ResStr("(none)") : Key);
}

Ref<IBasicSizeData> TCustomAssocSizeArray::FindEntry(const QString& pKey)
{
  Ref<IBasicSizeData> lEntry;
  TInherited::TryGetValue(StoredKey(pKey), lEntry);
  return lEntry;
}

bool TCustomAssocSizeArray::TryGetValue(const QString& pKey, Ref<IBasicSizeData>& pValue)
{
  return TInherited::TryGetValue(StoredKey(pKey), pValue);
}

void TCustomAssocSizeArray::Clear()
{
  QStringList lOldKeys; // released after the lock
  {
    TWriteLockGuard lGuard(fLock);
    lOldKeys.swap(fFilteredKeys);
    fFilteredKeysArrayValid.store(false, std::memory_order_release);
  }
  TInherited::Clear();
}

void TCustomAssocSizeArray::SetEntry(const QString& Key, const Ref<IBasicSizeData>& Data)
{
  if (!Data)
    throw EInvalidArgumentValue(ResStr("The content of a size array must not be nil. Index: ") + Key);
  SetValue(Key, Data);
  DropCache();
}

void TCustomAssocSizeArray::Assign(const Ref<ICustomAssocSizeArray>& Source)
{
  if (Source.get() == static_cast<ICustomAssocSizeArray*>(this))
    return;
  Clear();
  if (!Source)
    return;
  Ref<IEnumerator<TSizeArrayPair>> lPairs = Source->GetEnumerator();
  while (lPairs->MoveNext()) {
    const TSizeArrayPair lPair = lPairs->GetCurrent();
    auto* lSourceEntry = dynamic_cast<TNamedSizeData*>(lPair.Value.get());
    Ref<IBasicSizeData> lEntry = GetOrCreateStored(lPair.Key, lSourceEntry ? lSourceEntry->GetName() : lPair.Key);
    if (auto* lNamed = dynamic_cast<TNamedSizeData*>(lEntry.get()))
      lNamed->Assign(lPair.Value);
    else
      TBasicSizeData::Assign(lPair.Value, lEntry, {});
  }
  DropCache();
}

int TCustomAssocSizeArray::CompareKeys(const QString& Key1, const QString& Key2, const TShellColumnId& Column)
{
  return Compare(GetOrCreate(Key1), GetOrCreate(Key2), Column);
}

bool TCustomAssocSizeArray::IsEmpty()
{
  return GetCount(true) == 0;
}

int TCustomAssocSizeArray::GetCount(bool NonEmptyOnly)
{
  return NonEmptyOnly ? static_cast<int>(GetKeys(true).size()) : TInherited::GetCount();
}

QStringList TCustomAssocSizeArray::GetKeys(bool NonEmptyOnly)
{
  if (!NonEmptyOnly) {
    TReadLockGuard lGuard(fLock);
    return fDictionary.Keys();
  }
  if (fFilteredKeysArrayValid.load(std::memory_order_acquire)) {
    TReadLockGuard lGuard(fLock);
    return QStringList(fFilteredKeys.cbegin(), fFilteredKeys.cend());
  }
  TWriteLockGuard lGuard(fLock);
  if (!fFilteredKeysArrayValid.load(std::memory_order_acquire)) {
    QStringList lKeys;
    for (const auto& [lKey, lEntry] : fDictionary)
      if (!TBasicSizeData::IsZero(lEntry))
        lKeys.append(lKey);
    fFilteredKeys.swap(lKeys);
    fFilteredKeysArrayValid.store(true, std::memory_order_release);
  }
  return QStringList(fFilteredKeys.cbegin(), fFilteredKeys.cend());
}

void TCustomAssocSizeArray::AddSizes(const QString& Key, const Ref<IMetaDataFormatter>& pFormattable)
{
  Ref<IBasicSizeData> lEntry = GetOrCreate(Key);
  const int64_t lSize = pFormattable->GetPlainValue(Own(vt_Size));
  const int64_t lAllocated = pFormattable->GetPlainValue(Own(vt_Allocated));
  const int64_t lFiles = pFormattable->GetPlainValue(Own(vt_Files));
  if (auto* lNamed = dynamic_cast<TNamedSizeData*>(lEntry.get()))
    lNamed->AddValues(lSize, lAllocated, lFiles); // no temporary object on the scan path
  else
    lEntry->Add(Make<TSizeData>(pFormattable, TMetaDataArray()));
  DropCache();
}

void TCustomAssocSizeArray::Add(const Ref<ICustomAssocSizeArray>& Other)
{
  if (!Other)
    return;
  Ref<IEnumerator<TSizeArrayPair>> lPairs = Other->GetEnumerator();
  while (lPairs->MoveNext()) {
    const TSizeArrayPair lPair = lPairs->GetCurrent();
    auto* lOtherEntry = dynamic_cast<TNamedSizeData*>(lPair.Value.get());
    GetOrCreateStored(lPair.Key, lOtherEntry ? lOtherEntry->GetName() : lPair.Key)->Add(lPair.Value);
  }
  DropCache();
}

void TCustomAssocSizeArray::Subtract(const Ref<ICustomAssocSizeArray>& Other)
{
  if (!Other)
    return;
  if (Other.get() == static_cast<ICustomAssocSizeArray*>(this)) {
    Clear();
    return;
  }
  Ref<IEnumerator<TSizeArrayPair>> lPairs = Other->GetEnumerator();
  while (lPairs->MoveNext()) {
    const TSizeArrayPair lPair = lPairs->GetCurrent();
    auto* lOtherEntry = dynamic_cast<TNamedSizeData*>(lPair.Value.get());
    GetOrCreateStored(lPair.Key, lOtherEntry ? lOtherEntry->GetName() : lPair.Key)->Subtract(lPair.Value);
  }
  DropCache();
}

QString TCustomAssocSizeArray::KeyToPattern(const QString& Key)
{
  return Key;
}

int64_t TCustomAssocSizeArray::GetValue(const QString& Key, const TShellColumnId& Column,
                                        const Ref<IBasicSizeData>& Parent)
{
  Ref<IBasicSizeData> lEntry = FindEntry(Key);
  if (!lEntry)
    return 0;
  if (TMetaDataHelper::IsViewType(Column, vt_Percent)) {
    const TShellColumnId lBase = PercentBase();
    return TSizeFormat::GetPercentOfParentInPPM(lEntry->GetPlainValue(lBase),
                                                Parent ? Parent->GetPlainValue(lBase) : 0);
  }
  return lEntry->GetPlainValue(Column);
}

QString TCustomAssocSizeArray::GetFormattedString(const QString& Key, const TShellColumnId& Column,
                                                  const TSizeFormat& SizeFormat, const Ref<IBasicSizeData>& Parent)
{
  if (TMetaDataHelper::IsViewType(Column, vt_Name) || TMetaDataHelper::IsViewType(Column, vt_Title))
    return Key;
  if (TMetaDataHelper::IsInViewTypes(Column, {vt_Size, vt_Allocated, vt_CDSize}))
    return SizeFormat.Format(GetValue(Key, Column, Parent));
  if (TMetaDataHelper::IsViewType(Column, vt_Percent))
    return TSizeFormat::FormatPercent(static_cast<double>(GetValue(Key, Column, Parent)) / 10000.0,
                                      static_cast<unsigned>(std::max(SizeFormat.Decimals, 0)), iuSizeValues);
  if (TMetaDataHelper::IsViewType(Column, vt_Files))
    return FormatFloatWithSeparators(static_cast<double>(GetValue(Key, Column, Parent)), 0);
  return GetOrCreate(Key)->GetFormattedString(Column);
}

double TCustomAssocSizeArray::GetValueAsDouble(const QString& Key, const TShellColumnId& Column,
                                               const TSizeFormat& SizeFormat, const Ref<IBasicSizeData>& Parent)
{
  if (TMetaDataHelper::IsInViewTypes(Column, {vt_Size, vt_Allocated, vt_Wasted, vt_CDSize, vt_AverageFileSize}))
    return SizeFormat.FormatValue(GetValue(Key, Column, Parent));
  if (TMetaDataHelper::IsViewType(Column, vt_Percent)) {
    const TShellColumnId lBase = PercentBase();
    Ref<IBasicSizeData> lEntry = FindEntry(Key);
    const double lValue = lEntry ? static_cast<double>(lEntry->GetPlainValue(lBase)) : 0.0;
    const double lParent = Parent ? static_cast<double>(Parent->GetPlainValue(lBase)) : 0.0;
    return lValue / (lParent + 1e-8);
  }
  if (TMetaDataHelper::IsInViewTypes(Column, CountViewTypes))
    return static_cast<double>(GetValue(Key, Column, Parent));
  if (TMetaDataHelper::IsViewType(Column, vt_CompressionRate))
    return static_cast<double>(GetValue(Key, Column, Parent)) / 1000000.0;
  throw EUnknownEnumException::CreateForValue(TMetaDataHelper::AsViewType(Column));
}

Ref<ICustomAssocSizeArray> TCustomAssocSizeArray::Clone()
{
  Ref<TCustomAssocSizeArray> lClone = CreateEmpty(fFlags);
  lClone->Assign(Ref<ICustomAssocSizeArray>(this));
  return lClone;
}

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
  uint32_t lHash = 0x811C9DC5u;
  for (QChar lChar : pKey) {
    lHash ^= lChar.unicode();
    lHash *= 0x01000193u;
  }
  return lHash;
}

TColor TCustomAssocSizeArray::GetColorForKey(const QString& pKey)
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  auto lCustom = lSettings->CustomSliceColors.constFind(pKey);
  if (lCustom != lSettings->CustomSliceColors.cend())
    return *lCustom;
  if (lSettings->ChartColors.isEmpty())
    return 0;
  // The absolute value of the hash as a signed number; its magnitude fits unsigned.
  const auto lSigned = static_cast<int32_t>(HashOfKey(pKey));
  const uint32_t lMagnitude = lSigned < 0 ? 0u - static_cast<uint32_t>(lSigned) : static_cast<uint32_t>(lSigned);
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
  return fSizeArray->CompareKeys(Right, Left, fSortType);
}
