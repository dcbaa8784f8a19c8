/*
 * Wraps one enumerator in another and changes part of what it answers: totals for whole sub-trees,
 * cached values, or only the items that pass a filter. The base class passes calls on to the
 * wrapped enumerator, which holds the position, and GetChildHierarchicalEnumerator sends each
 * child through WrapChild, where a subclass decides how the level below is wrapped. Totals travel
 * upwards: a summarizing level adds up its own items while it is walked and hands the sums to its
 * ancestors at its end. A folder's totals are therefore complete only after its child levels were
 * walked to the end and before the parent moves on.
 */
#include "enumerators/Qiv.Enumerators.Nested.h"

#include "core/base/Qiv.Exceptions.h"

#include <QScopeGuard>

namespace {

// Raises pDate to pCandidate when that is newer (file times compare as unsigned numbers;
// the empty time 0 is older than every date).
void RaiseTo(TQivFileTime& pDate, TQivFileTime pCandidate) noexcept
{
  if (pCandidate > pDate)
    pDate = pCandidate;
}

} // namespace

// ---- TBaseNestedHierarchicalEnumerator ------------------------------------------------------

TBaseNestedHierarchicalEnumerator::TBaseNestedHierarchicalEnumerator(Ref<IHierarchicalEnumerator> pNestedEnumerator)
    : fNestedEnumerator(std::move(pNestedEnumerator))
{
  // The forwarding methods use the reference without a check, so null is refused here. The member
  // is tested because the parameter has been moved from.
  if (!fNestedEnumerator)
    throw EArgumentNilException(QStringLiteral("pNestedEnumerator"));
}

QString TBaseNestedHierarchicalEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  return fNestedEnumerator->GetFormattedString(pViewType);
}

int64_t TBaseNestedHierarchicalEnumerator::GetPlainValue(const TShellColumnId& pViewType)
{
  return fNestedEnumerator->GetPlainValue(pViewType);
}

bool TBaseNestedHierarchicalEnumerator::Next()
{
  return fNestedEnumerator->Next();
}

void TBaseNestedHierarchicalEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  fNestedEnumerator->Reset(pFlags);
}

Ref<IHierarchicalEnumerator> TBaseNestedHierarchicalEnumerator::GetChildHierarchicalEnumerator()
{
  Ref<IHierarchicalEnumerator> lNestedChild = fNestedEnumerator->GetChildHierarchicalEnumerator();
  // A null child is passed on as null; wrapping it would raise in the constructor.
  if (!lNestedChild)
    return nullptr;
  return WrapChild(lNestedChild);
}

Ref<IHierarchicalEnumerator>
TBaseNestedHierarchicalEnumerator::WrapChild(const Ref<IHierarchicalEnumerator>& pNestedChild)
{
  return Make<TBaseNestedHierarchicalEnumerator>(pNestedChild);
}

int64_t TBaseNestedHierarchicalEnumerator::GetSize()
{
  return fNestedEnumerator->GetSize();
}

int64_t TBaseNestedHierarchicalEnumerator::GetAllocated()
{
  return fNestedEnumerator->GetAllocated();
}

TQivFileTime TBaseNestedHierarchicalEnumerator::GetLastAccessDate()
{
  return fNestedEnumerator->GetLastAccessDate();
}

TQivFileTime TBaseNestedHierarchicalEnumerator::GetLastChangeDate()
{
  return fNestedEnumerator->GetLastChangeDate();
}

TMetaDataArray TBaseNestedHierarchicalEnumerator::GetAdditionalMetaData()
{
  return fNestedEnumerator->GetAdditionalMetaData();
}

Ref<IEnumerator<QString>> TBaseNestedHierarchicalEnumerator::GetEnumerator()
{
  // The strings are taken from the wrapper, not from the wrapped enumerator, so that overridden
  // steps and values take part in the walk.
  return Make<TStringsHierarchicalObjectEnumerator>(Ref<IHierarchicalEnumerator>(this));
}

QString TBaseNestedHierarchicalEnumerator::GetObjectName()
{
  return fNestedEnumerator->GetObjectName();
}

QString TBaseNestedHierarchicalEnumerator::GetFullPath()
{
  return fNestedEnumerator->GetFullPath();
}

TAttributes TBaseNestedHierarchicalEnumerator::GetAttributes()
{
  return fNestedEnumerator->GetAttributes();
}

bool TBaseNestedHierarchicalEnumerator::IsFolder()
{
  return fNestedEnumerator->IsFolder();
}

void TBaseNestedHierarchicalEnumerator::GetImage(TImageKind pImageKind, int pLongestEdge, TImageIndex& pImageIndex,
                                                 Ref<IInterface>& pImageList)
{
  if (Ref<IImageProvider> lImages = Supports<IImageProvider>(fNestedEnumerator)) {
    lImages->GetImage(pImageKind, pLongestEdge, pImageIndex, pImageList);
    return;
  }
  // Without an image provider both results are still set, so the caller does not go on with old
  // values.
  pImageIndex = -1;
  pImageList = nullptr;
}

void* TBaseNestedHierarchicalEnumerator::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  // The wrapper's own interfaces first (including IHierarchicalBase: handing out the
  // wrapped one would bypass what a wrapper changes), then the wrapped enumerator's.
  if (void* lOwn = TBaseVariantMetaDataProvider::QueryInterface(pQuery))
    return lOwn;
  // An interface found here is the wrapped enumerator's own, and calls through it do not pass the
  // wrapper's overrides.
  return fNestedEnumerator->QueryInterface(pQuery);
}

// ---- TSummarizingEnumerator -----------------------------------------------------------------

TSummarizingEnumerator::TSummarizingEnumerator(Ref<IHierarchicalEnumerator> pNestedEnumerator,
                                               Ref<TSummarizingEnumerator> pParentEnumerator,
                                               bool pFolderDateBasedOnFilesOnly)
    : TBaseNestedHierarchicalEnumerator(std::move(pNestedEnumerator))
    , fParentEnumerator(std::move(pParentEnumerator))
    , fFolderDateBasedOnFilesOnly(pFolderDateBasedOnFilesOnly)
{
}

// The child holds a counted reference to this level. That keeps all ancestors alive while
// AddChildTotals climbs them by plain pointer. The date rule is the same for the whole tree.
Ref<IHierarchicalEnumerator> TSummarizingEnumerator::WrapChild(const Ref<IHierarchicalEnumerator>& pNestedChild)
{
  return Make<TSummarizingEnumerator>(pNestedChild, Ref<TSummarizingEnumerator>(this), fFolderDateBasedOnFilesOnly);
}

// Two sets of totals are kept apart: fSummarized adds up the items of this level, fChild what lies
// below the current item. Only fSummarized is handed on, because deeper levels have already
// reported to all ancestors themselves.
bool TSummarizingEnumerator::Next()
{
  const Ref<IHierarchicalEnumerator>& lNested = NestedEnumerator();
  const bool lFound = lNested->Next();
  if (lFound) {
    if (lNested->IsFolder()) {
      fSummarized.NumberOfFolders++;
      // With dates based on files only, a folder's own dates stay out of the totals, though the
      // folder is still counted.
      if (!fFolderDateBasedOnFilesOnly) {
        RaiseTo(fSummarized.LastAccessDate, lNested->GetLastAccessDate());
        RaiseTo(fSummarized.LastChangeDate, lNested->GetLastChangeDate());
      }
    } else {
      fSummarized.PlainSize += lNested->GetSize();
      fSummarized.SizeOnStorage += lNested->GetAllocated();
      fSummarized.NumberOfFiles++;
      RaiseTo(fSummarized.LastAccessDate, lNested->GetLastAccessDate());
      RaiseTo(fSummarized.LastChangeDate, lNested->GetLastChangeDate());
    }
    // The new item starts with empty totals. Sub-folders must be walked before the next step, or
    // their sums are credited to the wrong item.
    fChild = TSummarizedTotals();
  } else if (fParentEnumerator && !fTotalsHandedOn) {
    // Once per walk: a caller that asks again at the end must not count the level twice.
    fTotalsHandedOn = true;
    // Example: folder A holds a file of 10 bytes and folder B, and B holds a file of 5. The end of
    // B adds 5 to the current item of A's level and to that of the level above. The end of A adds
    // its own 10 to the level above, which now shows A with 15 bytes, 2 files and 1 folder.
    fParentEnumerator->AddChildTotals(fSummarized);
  }
  return lFound;
}

void TSummarizingEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TBaseNestedHierarchicalEnumerator::Reset(pFlags);
  fTotalsHandedOn = false;
}

// The result wraps the same enumerator, so a step of either moves both. Having no parent, it hands
// its totals to nobody, and it starts with totals of its own.
Ref<TSummarizingEnumerator> TSummarizingEnumerator::Detached() const
{
  return Make<TSummarizingEnumerator>(NestedEnumerator(), nullptr, fFolderDateBasedOnFilesOnly);
}

// Adds the totals of a finished level to the current item of this level and of every level above
// it, since the sub-tree lies below all of those items.
void TSummarizingEnumerator::AddChildTotals(const TSummarizedTotals& pTotals)
{
  // Up the chain in a loop: a deep tree must not cost a deep recursion.
  for (TSummarizingEnumerator* lLevel = this; lLevel; lLevel = lLevel->fParentEnumerator.get()) {
    TSummarizedTotals& lChild = lLevel->fChild;
    lChild.PlainSize += pTotals.PlainSize;
    lChild.SizeOnStorage += pTotals.SizeOnStorage;
    lChild.NumberOfFiles += pTotals.NumberOfFiles;
    lChild.NumberOfFolders += pTotals.NumberOfFolders;
    RaiseTo(lChild.LastAccessDate, pTotals.LastAccessDate);
    // A subtree is not last accessed before it was last changed.
    if (lChild.LastAccessDate.IsValid() && lChild.LastAccessDate < pTotals.LastChangeDate)
      lChild.LastAccessDate = pTotals.LastChangeDate;
    // Example for an empty fChild: access 100 and change 150 arrive. The access date is raised to
    // 100, then lifted to 150, and the change date becomes 150. Without any access date it stays
    // empty, even though a change date is known.
    RaiseTo(lChild.LastChangeDate, pTotals.LastChangeDate);
  }
}

// Chooses the date shown for a folder. With 50 from below and 80 of its own, the answer is 50 when
// only files count and 80 otherwise; with nothing from below it is 80 in both cases.
TQivFileTime TSummarizingEnumerator::FolderDate(TQivFileTime pChildDate, TQivFileTime pOwnDate) const
{
  if (!pChildDate.IsValid())
    return pOwnDate;
  if (fFolderDateBasedOnFilesOnly)
    return pChildDate;
  return pChildDate > pOwnDate ? pChildDate : pOwnDate;
}

int64_t TSummarizingEnumerator::GetSize()
{
  // A folder shows what its walked sub-tree has added up so far, so its size is that of empty
  // totals until a child level has ended. A file answers for itself.
  return IsFolder() ? fChild.PlainSize : NestedEnumerator()->GetSize();
}

int64_t TSummarizingEnumerator::GetAllocated()
{
  return IsFolder() ? fChild.SizeOnStorage : NestedEnumerator()->GetAllocated();
}

TQivFileTime TSummarizingEnumerator::GetLastAccessDate()
{
  const TQivFileTime lOwnDate = NestedEnumerator()->GetLastAccessDate();
  return IsFolder() ? FolderDate(fChild.LastAccessDate, lOwnDate) : lOwnDate;
}

TQivFileTime TSummarizingEnumerator::GetLastChangeDate()
{
  const TQivFileTime lOwnDate = NestedEnumerator()->GetLastChangeDate();
  return IsFolder() ? FolderDate(fChild.LastChangeDate, lOwnDate) : lOwnDate;
}

// Counts come from fChild; sizes and dates go through the getters above, so a column shows the
// same sum as the direct call. Other columns are the wrapped enumerator's.
int64_t TSummarizingEnumerator::GetPlainValue(const TShellColumnId& pViewType)
{
  if (TMetaDataHelper::IsViewType(pViewType)) {
    switch (TMetaDataHelper::AsViewType(pViewType)) {
    case vt_Files: return fChild.NumberOfFiles;
    case vt_Folders: return fChild.NumberOfFolders;
    case vt_Size: return GetSize();
    case vt_Allocated: return GetAllocated();
    case vt_LastChange: return static_cast<int64_t>(GetLastChangeDate().Date);
    case vt_LastAccess: return static_cast<int64_t>(GetLastAccessDate().Date);
    default: break;
    }
  }
  return TBaseNestedHierarchicalEnumerator::GetPlainValue(pViewType);
}

// Mirrors GetPlainValue column by column. A column treated in only one of the two would show a
// text that does not match its number.
QString TSummarizingEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  if (TMetaDataHelper::IsViewType(pViewType)) {
    switch (TMetaDataHelper::AsViewType(pViewType)) {
    case vt_Files: return QString::number(fChild.NumberOfFiles);
    case vt_Folders: return QString::number(fChild.NumberOfFolders);
    case vt_Size: return TSizeFormat::Default().Format(GetSize());
    case vt_Allocated: return TSizeFormat::Default().Format(GetAllocated());
    case vt_LastChange: return GetLastChangeDate().ToString(dfDate);
    case vt_LastAccess: return GetLastAccessDate().ToString(dfDate);
    default: break;
    }
  }
  return TBaseNestedHierarchicalEnumerator::GetFormattedString(pViewType);
}

TMetaDataArray TSummarizingEnumerator::GetAdditionalMetaData()
{
  TMetaDataArray lResult = TBaseNestedHierarchicalEnumerator::GetAdditionalMetaData();
  // The two counts are answered by this class, so it lists them itself, behind the wrapped
  // enumerator's columns.
  lResult.append(TViewTypeHelper::ToMetaData(vt_Files));
  lResult.append(TViewTypeHelper::ToMetaData(vt_Folders));
  return lResult;
}

// ---- TCachingEnumerator ---------------------------------------------------------------------

TCachingEnumerator::TCachingEnumerator(Ref<IHierarchicalEnumerator> pNestedEnumerator)
    : TBaseNestedHierarchicalEnumerator(std::move(pNestedEnumerator))
{
}

Ref<IHierarchicalEnumerator> TCachingEnumerator::WrapChild(const Ref<IHierarchicalEnumerator>& pNestedChild)
{
  // Each level has caches of its own. The keys name only a column, not an item, so shared caches
  // would mix up parent and child.
  return Make<TCachingEnumerator>(pNestedChild);
}

QVariant TCachingEnumerator::GetVariantValue(const TShellColumnId& pMetaData)
{
  auto lFound = fVariantCache.find(pMetaData);
  if (lFound != fVariantCache.end())
    return lFound->second;
  // The common rules read this object's texts and numbers, so they come from the caches.
  QVariant lValue = GetMetaData(Ref<IMetaDataFormatter>(this), pMetaData);
  // Stored only after the value has been worked out: a call that raises leaves no entry, and the
  // next one tries again.
  fVariantCache.emplace(pMetaData, lValue);
  return lValue;
}

QString TCachingEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  auto lFound = fFormattedStringsCache.find(pViewType);
  if (lFound != fFormattedStringsCache.end())
    return lFound->second;
  // Calls the base class, which asks the wrapped enumerator; the cached text is valid only until
  // the next step.
  QString lValue = TBaseNestedHierarchicalEnumerator::GetFormattedString(pViewType);
  fFormattedStringsCache.emplace(pViewType, lValue);
  return lValue;
}

int64_t TCachingEnumerator::GetPlainValue(const TShellColumnId& pViewType)
{
  auto lFound = fPlainValuesCache.find(pViewType);
  if (lFound != fPlainValuesCache.end())
    return lFound->second;
  // Numbers and texts are cached separately, so asking for one form of a column does not produce
  // the other.
  const int64_t lValue = TBaseNestedHierarchicalEnumerator::GetPlainValue(pViewType);
  fPlainValuesCache.emplace(pViewType, lValue);
  return lValue;
}

bool TCachingEnumerator::Next()
{
  // The caches go whatever the wrapped enumerator answers or raises.
  const auto lClear = qScopeGuard([this] { ClearCaches(); });
  // The step is finished before the guard runs, so the caches are cleared once the wrapped
  // enumerator has moved, or while its exception passes through. Clearing them earlier would let a
  // value read during the step survive into the next item.
  return TBaseNestedHierarchicalEnumerator::Next();
}

void TCachingEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  const auto lClear = qScopeGuard([this] { ClearCaches(); });
  TBaseNestedHierarchicalEnumerator::Reset(pFlags);
}

// The three caches are emptied together, as a variant may be built from the cached texts and
// numbers of the same item.
void TCachingEnumerator::ClearCaches()
{
  // clear() keeps the buckets: the next item reuses them.
  fVariantCache.clear();
  fFormattedStringsCache.clear();
  fPlainValuesCache.clear();
}

// ---- Filters --------------------------------------------------------------------------------

bool TBaseFilterEnumerator::Next()
{
  // Rejected items are passed over within one call, so true always means an accepted item and
  // false that the wrapped level has ended. If nothing is accepted, the first call reads the whole
  // level.
  while (NestedEnumerator()->Next())
    if (AcceptItem())
      return true;
  return false;
}

TFileFilterEnumerator::TFileFilterEnumerator(Ref<IHierarchicalEnumerator> pHierarchicalEnumerator,
                                             Ref<IPatterns> pPatterns)
    : TBaseFilterEnumerator(std::move(pHierarchicalEnumerator))
    , fPatterns(std::move(pPatterns))
{
  if (!fPatterns)
    throw EArgumentNilException(QStringLiteral("pPatterns"));
}

bool TFileFilterEnumerator::AcceptItem()
{
  // The patterns judge the wrapped enumerator at its current item, so the check has to follow its
  // Next directly.
  return fPatterns->Matches(NestedEnumerator().get(), false);
}

Ref<IHierarchicalEnumerator> TFileFilterEnumerator::WrapChild(const Ref<IHierarchicalEnumerator>& pNestedChild)
{
  // The child is returned unwrapped: these patterns apply to this level only, and items of the
  // levels below are not tested against them here.
  return pNestedChild;
}
