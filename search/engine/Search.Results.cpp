/*
 * Supplies the texts and values shown for found files and for groups of duplicates, and the
 * ordering used to compare duplicate entries. A row enters itself into its parent's child list,
 * and a change of that list calls back into the row that owns it, which is how a group learns that
 * its cached values are stale. A group asks its cache first and otherwise has the shared supplier
 * derive the value from the child rows. The child list and the cache are raw counted pointers
 * published by compare-and-swap, so two threads that make one at the same time end up sharing a
 * single object.
 */
#include "search/engine/Search.Results.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"

TSearchResultData::TSearchResultData(const Ref<IHierarchicalObject>& pDecoratedObject,
                                     const Ref<IHierarchicalObject>& pParent, const Ref<IMatchReason>& pMatchReason)
    : TInherited(pDecoratedObject, pMatchReason)
{
  SetParent(pParent);
}

TSearchResultData::~TSearchResultData()
{
  // The field is a raw pointer that owns one reference, so it has to be given back by hand.
  // Exchanging it for null first leaves no pointer to a released list behind.
  if (IConcurrentList<Ref<IHierarchicalObject>>* lList = fChildItems.exchange(nullptr))
    lList->Release();
}

QString TSearchResultData::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == Own(vt_MatchReason))
    return Data() ? Data()->ToString() : QString();
  if (pViewType == Own(vt_LongHintText)) {
    QString lHint = TInherited::GetFormattedString(pViewType);
    const QString lReason = Data() ? Data()->ToString() : QString();
    // "Matching Criteria: " has 19 characters, so 11 blanks bring it to 30. leftJustified does not
    // cut, so a longer translation pushes the reason to the right instead.
    if (!lReason.isEmpty())
      lHint +=
          QStringLiteral("\r\n") + (ResStr("Matching Criteria") + QStringLiteral(": ")).leftJustified(30) + lReason;
    return lHint;
  }
  if (pViewType == Own(vt_MD5)) {
    // The digest set on the row wins over the item's metadata cache. It is looked at before the
    // folder test, so a folder row with a digest shows it.
    if (const TMD5Hash lHash = GetMD5Hash(); !lHash.IsInvalid())
      return lHash.ToString();
    if (IsFolder())
      return QString();
    const Ref<IHierarchicalObject> lItem = DecoratedObject();
    const Ref<IMetaDataCache> lCache = Supports<IMetaDataCache>(lItem);
    if (!lCache)
      return TInherited::GetFormattedString(pViewType);
    QVariant lValue;
    lCache->GetValue(lValue, pViewType, Ref<IMetaDataFormatter>(lItem), true);
    return VarToColumnText(lValue, pViewType);
  }
  if (pViewType == Own(vt_SHA256) && IsFolder())
    return QString();
  return TInherited::GetFormattedString(pViewType);
}

TMD5Hash TSearchResultData::GetMD5Hash()
{
  const TReadLockGuard lGuard(fMD5HashLock);
  return fMD5Hash;
}

void TSearchResultData::SetMD5Hash(const TMD5Hash& pHash)
{
  const TWriteLockGuard lGuard(fMD5HashLock);
  fMD5Hash = pHash;
}

void TSearchResultData::SetParent(const Ref<IHierarchicalObject>& pParent)
{
  // Held for the whole move: the old parent's list may own the last other reference, and removing
  // the row from it must not destroy the row before it joins the new list.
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
  // The list lives no longer than the row: the row holds the only lasting reference.
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> lCreated = Make<TConcurrentList<Ref<IHierarchicalObject>>>(
      [this](const Ref<IHierarchicalObject>&, TCollectionChangedAction) { ChildItemsChanged(); });
  IConcurrentList<Ref<IHierarchicalObject>>* lExpected = nullptr;
  lCreated->AddRef(); // the field's reference
  // When another thread published first, the exchange fails and puts that thread's pointer into
  // lExpected. The reference taken for the field is handed back, the local list dies with
  // lCreated, and the caller gets the list that won.
  if (!fChildItems.compare_exchange_strong(lExpected, lCreated.get(), std::memory_order_acq_rel)) {
    lCreated->Release();
    return Ref<IConcurrentList<Ref<IHierarchicalObject>>>(lExpected);
  }
  return lCreated;
}

void TSearchResultData::Dispose()
{
  // The row counts its parent and the parent's list counts the row. Leaving the parent breaks that
  // cycle, which would otherwise keep both alive.
  if (fParent)
    SetParent(nullptr);
  TInherited::Dispose();
}

namespace {

// The sum of the members' plain values of pColumn, skipping the not-computed marker; the
// marker itself when no member has a value.
int64_t SumOfMemberValues(const QList<Ref<IHierarchicalObject>>& pMembers, const TShellColumnId& pColumn)
{
  // Tells a sum of 0 from no sum at all: 100, the marker and 50 give 150, two zeros give 0, and
  // two markers give the marker.
  bool lAny = false;
  int64_t lSum = 0;
  for (const Ref<IHierarchicalObject>& lMember : pMembers) {
    const int64_t lValue = lMember->GetPlainValue(pColumn);
    if (lValue == NoPlainValue)
      continue;
    lSum += lValue;
    lAny = true;
  }
  return lAny ? lSum : NoPlainValue;
}

// Dates of copies differ by up to this many ticks (2 seconds).
constexpr int64_t cGroupDateResolution = 20000000;

// The quotient rounded to the nearest integer, halves to the even neighbour; pDivisor > 0.
int64_t DivideRoundingHalfToEven(int64_t pDividend, int64_t pDivisor)
{
  int64_t lQuotient = pDividend / pDivisor;
  int64_t lRemainder = pDividend % pDivisor;
  if (lRemainder < 0) { // floor division, so the remainder counts upwards
    lRemainder += pDivisor;
    --lQuotient;
  }
  // Comparing the remainder with what is missing to the next multiple avoids doubling it, which
  // could overflow. 7 / 2 ties at quotient 3, which is odd, so 4; 5 / 2 ties at 2, which is even
  // and stays; -7 / 2 floors to -4 and stays there.
  const int64_t lRest = pDivisor - lRemainder;
  if (lRemainder > lRest || (lRemainder == lRest && (lQuotient & 1) != 0))
    ++lQuotient;
  return lQuotient;
}

} // namespace

// ---- TDuplicatesGroup -------------------------------------------------------------------------

TDuplicatesGroup::TDuplicatesGroup(const QString& pName)
    : TSearchResultData(Make<THierarchicalBaseDummy>(QString(), QString(), nullptr), nullptr, nullptr)
    , fName(pName)
{
}

TDuplicatesGroup::~TDuplicatesGroup()
{
  if (IMetaDataCache* lCache = fMetaDataCache.exchange(nullptr)) {
    lCache->Dispose();
    lCache->Release();
  }
}

const TMetaDataArray& TDuplicatesGroup::GroupMetaData()
{
  static const TMetaDataArray cColumns{
      Own(vt_LastAccess),   Own(vt_LastChange),     Own(vt_CreationDate), Own(vt_OfficeLastSaveDate),
      Own(vt_Size),         Own(vt_Allocated),      Own(vt_Files),        Own(vt_Wasted),
      Own(vt_CDSize),       Own(vt_PathLength),     Own(vt_Hardlinks),    Own(vt_ADS),
      Own(vt_VersionCount), Own(vt_AverageFileSize)};
  return cColumns;
}

Ref<IMetaDataCache> TDuplicatesGroup::MetaDataCache()
{
  if (IMetaDataCache* lCache = fMetaDataCache.load(std::memory_order_acquire))
    return Ref<IMetaDataCache>(lCache);
  Ref<IMetaDataCache> lCreated = Make<TMetaDataCache>(TDuplicatesGroupMetaDataSupplier::Instance(), nullptr, false);
  IMetaDataCache* lExpected = nullptr;
  lCreated->AddRef(); // the field's reference
  if (!fMetaDataCache.compare_exchange_strong(lExpected, lCreated.get(), std::memory_order_acq_rel)) {
    lCreated->Release();
    lCreated->Dispose();
    return Ref<IMetaDataCache>(lExpected);
  }
  return lCreated;
}

void TDuplicatesGroup::ChildItemsChanged()
{
  // Looks at the field directly instead of calling MetaDataCache: without a cache nothing is
  // stale, and none needs to be made just to be cleared.
  if (IMetaDataCache* lCache = fMetaDataCache.load(std::memory_order_acquire))
    lCache->Clear();
}

QVariant TDuplicatesGroup::GroupValue(const TShellColumnId& pColumn)
{
  const Ref<IMetaDataCache> lCache = MetaDataCache();
  const Ref<IMetaDataFormatter> lSelf(static_cast<IHierarchicalObject*>(this));
  QVariant lValue;
  lCache->GetValue(lValue, pColumn, lSelf, false);
  if (!lValue.isNull())
    return lValue;
  // Worked out here rather than by the cache, which would answer an in-progress value for
  // some of these columns on the main thread: the members' values are at hand.
  bool lCacheable = true;
  TDuplicatesGroupMetaDataSupplier::Instance()->GetMetaData(lValue, lSelf, pColumn, lCacheable);
  // Sums come back as not cacheable and are worked out again on each request. A null answer is not
  // stored either, since null is what the code above takes for a missing entry.
  if (lCacheable && !lValue.isNull())
    lCache->SetValue(pColumn, lValue, TMetaDataCache::cNeverExpires);
  return lValue;
}

QString TDuplicatesGroup::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == Own(vt_Name) || pViewType == Own(vt_Title))
    return fName;
  // The group has no path of its own and matched as a whole.
  if (pViewType == Own(vt_MatchReason) || pViewType == Own(vt_FullPath))
    return QString();
  const QVariant lValue = GroupValue(pViewType);
  if (TMetaDataHelper::IsInViewTypes(pViewType, TDuplicatesGroupMetaDataSupplier::DateTypeMetaData())) {
    if (lValue.isNull())
      return QString();
    // Null means that no member has a date, 0 that the dates differ. The two must stay apart,
    // because differing dates show a text and missing dates show nothing.
    const uint64_t lDate = lValue.toULongLong();
    if (lDate == 0)
      return ResStr("[multiple]");
    return TQivFileTime(lDate).ToString(TModelSettings::Current()->DateTimeFormat);
  }
  return VarToColumnText(lValue, pViewType);
}

Ref<IEnumerator<Ref<IMetaDataFormatter>>> TDuplicatesGroup::GetEnumerator()
{
  // The members are copied first, so rows that leave the group during the enumeration do not
  // disturb it, and the copy keeps them alive.
  QList<Ref<IMetaDataFormatter>> lMembers;
  for (const Ref<IHierarchicalObject>& lChild : GetChildList()->ToArray())
    lMembers.append(Ref<IMetaDataFormatter>(lChild));
  return Make<TDeletionSafeEnumerator<Ref<IMetaDataFormatter>>>(std::move(lMembers));
}

int64_t TDuplicatesGroup::GetPlainValue(const TShellColumnId& pViewType)
{
  const QVariant lValue = GroupValue(pViewType);
  // Null becomes 0, while the not-computed marker of a size column passes through, so callers can
  // still tell an unknown size from an empty one.
  return lValue.isNull() ? 0 : lValue.toLongLong();
}

TQivFileTime TDuplicatesGroup::GetLastAccessDate()
{
  return TQivFileTime(static_cast<uint64_t>(GroupValue(Own(vt_LastAccess)).toULongLong()));
}

TQivFileTime TDuplicatesGroup::GetLastChangeDate()
{
  return TQivFileTime(static_cast<uint64_t>(GroupValue(Own(vt_LastChange)).toULongLong()));
}

TQivFileTime TDuplicatesGroup::GetCreationDate()
{
  return TQivFileTime(static_cast<uint64_t>(GroupValue(Own(vt_CreationDate)).toULongLong()));
}

TMetaDataArray TDuplicatesGroup::GetAdditionalMetaData()
{
  return GroupMetaData();
}

int64_t TDuplicatesGroup::GetChildSize(const TShellColumnId& pColumn)
{
  return SumOfMemberValues(GetChildList()->ToArray(), pColumn);
}

// ---- TDuplicatesGroupMetaDataSupplier -------------------------------------------------------

Ref<IMetaDataSupplier> TDuplicatesGroupMetaDataSupplier::Instance()
{
  static const Ref<IMetaDataSupplier> sInstance = Make<TDuplicatesGroupMetaDataSupplier>();
  return sInstance;
}

const TViewTypes& TDuplicatesGroupMetaDataSupplier::SizeMetaData()
{
  static constexpr TViewTypes cColumns{vt_Size, vt_Allocated, vt_Files, vt_Wasted, vt_CDSize, vt_ADS, vt_VersionCount};
  return cColumns;
}

const TViewTypes& TDuplicatesGroupMetaDataSupplier::DateTypeMetaData()
{
  static constexpr TViewTypes cColumns{vt_LastChange, vt_LastAccess, vt_CreationDate, vt_OfficeLastSaveDate};
  return cColumns;
}

void TDuplicatesGroupMetaDataSupplier::GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter,
                                                   const TShellColumnId& Column, bool& Cacheable)
{
  Value = QVariant();
  const Ref<IHierarchicalParent> lGroup = Supports<IHierarchicalParent>(Formatter);
  if (!lGroup)
    return;
  const QList<Ref<IHierarchicalObject>> lChildren = lGroup->GetChildList()->ToArray();

  if (TMetaDataHelper::IsInViewTypes(Column, SizeMetaData())) {
    // Members get their sizes while the group is shown; the sum is cheap to redo.
    Cacheable = false;
    Value = QVariant(qlonglong(SumOfMemberValues(lChildren, Column)));
    return;
  }
  if (TMetaDataHelper::IsInViewTypes(Column, DateTypeMetaData())) {
    TQivFileTime lCommon;
    for (const Ref<IHierarchicalObject>& lChild : lChildren) {
      const TQivFileTime lDate(lChild->GetPlainValue(Column));
      // Each date is measured against the previous one, not the first: members at 10 s, 11.5 s and
      // 13 s count as alike, and the answer is the last date, 13 s. While lCommon holds no valid
      // date there is nothing to compare with, so undated members at the front are passed over.
      if (lCommon.IsValid() && lCommon.Compare(lDate, cGroupDateResolution) != 0) {
        Value = QVariant(qulonglong(0)); // the dates differ
        return;
      }
      lCommon = lDate;
    }
    if (lCommon.IsValid())
      Value = QVariant(qulonglong(lCommon.Date));
    return;
  }
  if (Column == Own(vt_AverageFileSize)) {
    const int64_t lSum = SumOfMemberValues(lChildren, Own(vt_Size));
    // Members whose size was skipped still count in the divisor: 100, 50 and a marker give 150 / 3
    // = 50. Sizes 10 and 15 give 12.5 and so 12.
    const int64_t lCount = lChildren.size();
    Value = QVariant(
        qlonglong(lSum == NoPlainValue || lCount == 0 ? NoPlainValue : DivideRoundingHalfToEven(lSum, lCount)));
    return;
  }
  QString lCommon;
  for (const Ref<IHierarchicalObject>& lChild : lChildren) {
    const QString lText = lChild->GetFormattedString(Column);
    if (!lCommon.isEmpty() && lCommon.compare(lText, Qt::CaseInsensitive) != 0) {
      lCommon = ResStr("[multiple]");
      break;
    }
    lCommon = lText;
  }
  Value = lCommon;
}

// ---- TDuplicateFileListEntryComparer --------------------------------------------------------

TDuplicateFileListEntryComparer::TDuplicateFileListEntryComparer()
    : TDuplicateFileListEntryComparer(TMetaDataArray{Own(vt_Size)})
{
}

TDuplicateFileListEntryComparer::TDuplicateFileListEntryComparer(TMetaDataArray pCompareTypes)
    : fCompareTypes(std::move(pCompareTypes))
{
}

int TDuplicateFileListEntryComparer::Compare(const Ref<IHierarchicalObject>& Left,
                                             const Ref<IHierarchicalObject>& Right)
{
  // Change times in blocks of 2^24 ticks.
  constexpr uint64_t cChangeTimeMask = 0xFFFFFFFFFF000000ULL;
  for (const TShellColumnId& lColumn : fCompareTypes) {
    int lResult;
    if (lColumn == Own(vt_LastChange)) {
      // Cutting off the low 24 bits puts both times on block starts: 0x1000001 and 0x1FFFFFF
      // compare equal, and 0x2000000 begins the next block. Fixed blocks, unlike a tolerance
      // between two times, keep the order transitive, which sorting depends on.
      const int64_t lLeft = static_cast<int64_t>(Left->GetLastChangeDate().Date & cChangeTimeMask);
      const int64_t lRight = static_cast<int64_t>(Right->GetLastChangeDate().Date & cChangeTimeMask);
      lResult = lLeft < lRight ? -1 : (lLeft > lRight ? 1 : 0);
    } else if (lColumn == Own(vt_MD5)) {
      const Ref<IHasMD5Hash> lLeft = Supports<IHasMD5Hash>(Left);
      const Ref<IHasMD5Hash> lRight = Supports<IHasMD5Hash>(Right);
      if (!lLeft || !lRight)
        throw EInvalidArgumentValue(QStringLiteral("Duplicate entries without a hash cannot be compared by hash"));
      lResult = lLeft->GetMD5Hash().Compare(lRight->GetMD5Hash());
    } else
      lResult =
          THierarchicalComparer::Compare(Ref<IHierarchicalBase>(Left), Ref<IHierarchicalBase>(Right), lColumn, false);
    // Later columns are looked at only on a tie, so with vt_Size before vt_MD5 the digests are
    // read just for entries of equal size.
    if (lResult != 0)
      return lResult;
  }
  return 0;
}
