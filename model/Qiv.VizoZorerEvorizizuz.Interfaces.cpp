/*
 * Turns media, marks and file operations into captions, file filters and view states, decides
 * which items a walk or export takes, and builds the paths and export settings that go with it. A
 * TRecursionLevel carries the limits of a walk, and its tests all end in Includes, except the
 * look-ahead MayIncludeChildrenOf. Ancestry tests climb the parent chain by object identity. Full
 * paths are built top down from the nearest known parent, with help from a per-thread memo that
 * holds entries only while a TFullPathMemoScope lives on that thread. The state word functions are
 * lock-free and may be called from several threads at once.
 */
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/threading/Qiv.Progress.h"
#include "model/Qiv.FullPathMemo.h"
#include "platform/Platform.FileNames.h"

#include <QUrl>
#include <algorithm>
#include <array>
#include <bit>

namespace {

// The largest 32-bit int serves as "no limit" both for a level's Value and for MaxLevels. A walk
// cannot count past it, so the test lLevels > pMaxLevels never stops such a walk.
constexpr int cUnlimited = 2147483647;

} // namespace

// ---- Media ------------------------------------------------------------------------------------

QString TMediaTypeHelper::GetCaption(TMediaType pMediaType)
{
  // The switch has no default: a medium without a caption (cmTouchUI) and a value outside the enum
  // both reach the throw below, while cmScreen is valid and simply has an empty caption.
  switch (pMediaType) {
  case cmScreen: return {};
  case cmExcel: return ResStr("Excel");
  case cmText: return ResStr("Text");
  case cmPrinter: return ResStr("Printer");
  case cmHTML: return ResStr("HTML");
  case cmCSV: return ResStr("CSV");
  case cmXML: return ResStr("XML");
  case cmMail: return ResStr("Email");
  case cmPDF: return ResStr("PDF");
  case cmSQLite: return ResStr("SQLite");
  case cmTouchUI: break;
  }
  throw EUnknownEnumException::CreateForValue(pMediaType);
}

QString TMediaTypeHelper::ToCommandLineName(TMediaType pMediaType)
{
  // Indexed by the ordinal of TMediaType, so the entries must stay in the order of the enum. The
  // nullptr at index 8 keeps PDF at 9 and SQLITE at 10; that medium has no command line name.
  static const char* const cNames[] = {"SCREEN", "EXCEL", "TEXT",  "PRINTER", "HTML",  "CSV",
                                       "XML",    "EMAIL", nullptr, "PDF",     "SQLITE"};
  // The cast to size_t turns a negative value into a huge one, so a single comparison covers both
  // ends of the table before it is read.
  if (static_cast<size_t>(pMediaType) >= std::size(cNames) || !cNames[pMediaType])
    throw EUnknownEnumException::CreateForValue(pMediaType);
  return QString::fromLatin1(cNames[pMediaType]);
}

TFileFilter TMediaTypeHelper::ToFileFilter(TMediaType pMediaType)
{
  switch (pMediaType) {
  case cmExcel: return ffExcelSave;
  case cmText: return ffText;
  case cmHTML: return ffHtml;
  case cmCSV: return ffCsv;
  case cmXML: return ffxmlZippedSave;
  case cmPDF: return ffPdf;
  case cmSQLite: return ffSQLite;
  case cmScreen:
  case cmPrinter:
  case cmMail:
  case cmTouchUI: return ffUndefined;
  }
  throw EUnknownEnumException::CreateForValue(pMediaType);
}

TFileFilters TMediaTypeHelper::ToFileFilterSet(TMediaType pMediaType)
{
  return {ToFileFilter(pMediaType)};
}

// Collects the filters of all media in the set into pFilters and returns the one to preselect.
// With cmExcel and cmPDF, pFilters gets both filters plus ffAllFiles, and the result is ffPdf
// because its ordinal is higher.
TFileFilter TMediaTypesHelper::ToFileFilters(TMediaTypes pMediaTypes, TFileFilters& pFilters)
{
  // The caller's set is replaced, not extended. An empty pMediaTypes leaves it empty, without
  // ffAllFiles, and returns ffUndefined.
  pFilters = {};
  TFileFilter lResult = ffUndefined;
  for (int i = cmScreen; i <= cmSQLite; ++i) {
    const auto lMedium = static_cast<TMediaType>(i);
    if (!pMediaTypes.Contains(lMedium))
      continue;
    pFilters = TFileFilters::FromMask(pFilters.ToMask() | TMediaTypeHelper::ToFileFilterSet(lMedium).ToMask());
    lResult = TMediaTypeHelper::ToFileFilter(lMedium); // the highest ordinal wins
  }
  if (!pFilters.IsEmpty())
    pFilters.Include(ffAllFiles);
  return lResult;
}

TFileFilter TMediaTypesHelper::ToFileFilter(TMediaTypes pMediaTypes)
{
  TFileFilters lFilters;
  return ToFileFilters(pMediaTypes, lFilters);
}

// ---- Recursion levels ---------------------------------------------------------------------------

TRecursionLevel TRecursionLevel::Create(const TShellColumnId& pMetaData, double pValue, bool pIncludeExpandedOnly,
                                        THierarchicalObjectTypes pHierarchicalObjectTypes,
                                        const Ref<IFormatterViewStateProvider>& pQueryablePresenter)
{
  TRecursionLevel lLevel;
  lLevel.MetaData = pMetaData;
  lLevel.Value = pValue;
  lLevel.IncludeExpandedOnly = pIncludeExpandedOnly;
  lLevel.HierarchicalObjectTypes = pHierarchicalObjectTypes;
  lLevel.QueryablePresenter = pQueryablePresenter;
  // Only names the column for a size threshold. Includes reads it when FilterSmallerThan is above
  // 0.
  lLevel.FilterSmallerThanMetaData = Own(vt_Allocated);
  return lLevel;
}

TRecursionLevel TRecursionLevel::Unrestricted()
{
  return Create(Own(vt_DirLevel), cUnlimited, false, {htFolder, htFile, htFileCollection}, nullptr);
}

// Folders and files nodes without the single files; Unrestricted adds the files. IsFull holds for
// both, since it asks for the first two types and does not exclude the third.
TRecursionLevel TRecursionLevel::Full()
{
  return Create(Own(vt_DirLevel), cUnlimited, false, {htFolder, htFileCollection}, nullptr);
}

TRecursionLevel TRecursionLevel::AllFiles()
{
  return Create(Own(vt_DirLevel), cUnlimited, false, {htFile}, nullptr);
}

// The neutral start for Maximize: flags merged with && start as true and the threshold merged with
// std::min starts at INT64_MAX, so the first real level merged in decides them. The invalid
// MetaData marks the level as not yet set.
TRecursionLevel TRecursionLevel::Minimal()
{
  TRecursionLevel lLevel;
  lLevel.MetaData = TShellColumnId();
  lLevel.FilterSmallerThanMetaData = TShellColumnId();
  lLevel.IncludeExpandedOnly = true;
  lLevel.IncludeInitializedOnly = true;
  lLevel.FlatListOnly = true;
  lLevel.MarkState = ms_UnSpecified;
  lLevel.FilterSmallerThan = INT64_MAX;
  return lLevel;
}

// Compares the column, the limit, the expanded flag and the types only. Levels that differ just in
// MarkState, the size threshold, the other flags or the presenter count as equal.
bool TRecursionLevel::Equals(const TRecursionLevel& pCompareTo) const noexcept
{
  return MetaData == pCompareTo.MetaData && Value == pCompareTo.Value &&
         IncludeExpandedOnly == pCompareTo.IncludeExpandedOnly &&
         HierarchicalObjectTypes == pCompareTo.HierarchicalObjectTypes;
}

bool TRecursionLevel::IsFull() const noexcept
{
  // Any depth above 100 counts as full, not only cUnlimited: a Value of 150 passes, a Value of 100
  // does not.
  return MetaData == Own(vt_DirLevel) && Value > 100 && HierarchicalObjectTypes.Contains(htFolder) &&
         HierarchicalObjectTypes.Contains(htFileCollection) && !IncludeExpandedOnly;
}

// Merges two levels into one wide enough for both: depths 3 and 5 give 5, thresholds 1000 and 4096
// give 1000, the types are united, and a restricting flag survives only when both levels set it. A
// valid MetaData of this level is kept, so both Values should limit the same column.
TRecursionLevel TRecursionLevel::Maximize(const TRecursionLevel& pMergeWith) const
{
  TRecursionLevel lThis = *this;
  TRecursionLevel lResult = *this;
  // A level without a column has not been set yet. Its other fields are replaced by the neutral
  // ones of Minimal, so that leftover defaults cannot widen or narrow the result.
  if (!MetaData.IsValid()) {
    lThis = Minimal();
    lResult.MetaData = pMergeWith.MetaData;
  }
  lResult.QueryablePresenter = lThis.QueryablePresenter ? lThis.QueryablePresenter : pMergeWith.QueryablePresenter;
  lResult.FilterSmallerThanMetaData = lThis.FilterSmallerThanMetaData.IsValid() ? lThis.FilterSmallerThanMetaData
                                                                                : pMergeWith.FilterSmallerThanMetaData;
  lResult.Value = std::max(lThis.Value, pMergeWith.Value);
  lResult.IncludeExpandedOnly = lThis.IncludeExpandedOnly && pMergeWith.IncludeExpandedOnly;
  lResult.IncludeInitializedOnly = lThis.IncludeInitializedOnly && pMergeWith.IncludeInitializedOnly;
  lResult.FlatListOnly = lThis.FlatListOnly && pMergeWith.FlatListOnly;
  lResult.MarkState = std::min(lThis.MarkState, pMergeWith.MarkState);
  lResult.HierarchicalObjectTypes = lThis.HierarchicalObjectTypes + pMergeWith.HierarchicalObjectTypes;
  lResult.FilterSmallerThan = std::min(lThis.FilterSmallerThan, pMergeWith.FilterSmallerThan);
  return lResult;
}

bool TRecursionLevel::ShouldInclude(const Ref<IMetaDataFormatter>& pData, bool pForEnumeration) const
{
  // A row that is no hierarchical object yields nil here; Includes then skips the tests on type
  // and removal and judges it by its column values and view states alone.
  const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pData);
  const Ref<IHierarchicalElement> lElement = lObject ? Supports<IHierarchicalElement>(lObject) : nullptr;
  return Includes(*pData, lObject.get(), lElement.get(), pForEnumeration);
}

// The element serves as row, object and element at once, which spares the interface queries of
// ShouldInclude for each item of a walk.
bool TRecursionLevel::ShouldIncludeElement(const Ref<IHierarchicalElement>& pElement, bool pForEnumeration) const
{
  return Includes(*pElement, pElement.get(), pElement.get(), pForEnumeration);
}

bool TRecursionLevel::Includes(IMetaDataFormatter& pData, IHierarchicalObject* pObject, IHierarchicalElement* pElement,
                               bool pForEnumeration) const
{
  if (pObject) {
    // An item being removed is left out even when it is only asked about as a step of an
    // enumeration.
    if (pElement && pElement->GetFolderState().Contains(fsRemoving))
      return false;
    // The type decides only whether an item is delivered, not whether the walk may pass through
    // it. With AllFiles a folder fails here when pForEnumeration is false but gets past this test
    // when it is true, so the files below it stay reachable.
    if (!pForEnumeration && !HierarchicalObjectTypes.Contains(pObject->GetHierarchicalObjectType()))
      return false;
  }
  // For any column but the directory level, Value is a lower bound: with 1000, an item of 1000
  // passes and one of 999 does not. For the directory level it is an upper bound: with 2, level 2
  // passes and level 3 does not.
  if (MetaData != Own(vt_DirLevel)) {
    if (!(Value <= static_cast<double>(pData.GetPlainValue(MetaData))))
      return false;
  } else if (Round(Value) != cUnlimited) {
    // Reached only with a real depth limit, so an unlimited walk never asks for the level. An item
    // that cannot tell its level is left out.
    const int64_t lLevel = pData.GetPlainValue(MetaData);
    if (lLevel == NoPlainValue || static_cast<double>(lLevel) > Value)
      return false;
  }
  if (FilterSmallerThan > 0 && pData.GetPlainValue(FilterSmallerThanMetaData) < FilterSmallerThan)
    return false;
  // The presenter is asked through a counted reference; most walks have none.
  auto lHas = [this, &pData](TViewState pState) {
    return QueryablePresenter && QueryablePresenter->HasViewState(Ref<IMetaDataFormatter>(&pData), pState);
  };
  // Without a presenter lHas answers false, so a level that asks for selected, checked or
  // initialized items then lets nothing through. Other mark states are not tested here.
  if (MarkState == ms_Selected && !lHas(vsSelected))
    return false;
  if (MarkState == ms_Checked && !lHas(vsChecked))
    return false;
  if (IncludeInitializedOnly && !lHas(vsInitialized))
    return false;
  if (IncludeExpandedOnly) {
    Ref<IHierarchicalElement> lParent = pElement ? pElement->GetParent() : nullptr;
    // An item is delivered when its parent is expanded, because that is when its row can show. For
    // an enumeration the question is whether to go below the item, so its own state counts, as it
    // does for an item without a parent.
    if (!pForEnumeration && lParent)
      return QueryablePresenter && QueryablePresenter->HasViewState(Ref<IMetaDataFormatter>(lParent), vsExpanded);
    return lHas(vsExpanded);
  }
  return true;
}

// Lets a walk skip whole branches that the depth limit rules out. It answers true whenever it
// cannot be sure, so a true still needs the test of each child, while a false is final.
bool TRecursionLevel::MayIncludeChildrenOf(const Ref<IMetaDataFormatter>& pData) const
{
  if (!pData || MetaData != Own(vt_DirLevel) || Round(Value) == cUnlimited)
    return true;
  const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pData);
  if (!lObject)
    return true;
  const int64_t lLevel = pData->GetPlainValue(MetaData);
  if (lLevel == NoPlainValue)
    return true;
  switch (lObject->GetHierarchicalObjectType()) {
  // Child folders lie one level deeper: with a Value of 2, a folder at level 1 may have matching
  // children (1 + 1 = 2), a folder at level 2 may not. The files of a files node are counted at
  // the node's own level, so nothing is added there.
  case htFolder: return static_cast<double>(lLevel + 1) <= Value;
  case htFileCollection: return static_cast<double>(lLevel) <= Value;
  default: return true;
  }
}

QString TRecursionLevel::ToString(const TSizeFormat& pSizeFormat) const
{
  return pSizeFormat.Format(Round(Value));
}

QString TRecursionLevel::ToString() const
{
  return ToString(TSizeFormat::Create(suAuto, 0, iuAlways));
}

// ---- Records ----------------------------------------------------------------------------------

TSummaryFormatOptions TSummaryFormatOptions::Create(TMarkState pMarkState, TFilesFolders pContext, bool pIncludeSize,
                                                    const TSizeFormat& pSizeFormat, const QString& pTitle)
{
  TSummaryFormatOptions lOptions;
  lOptions.MarkState = pMarkState;
  lOptions.Context = pContext;
  lOptions.IncludeSize = pIncludeSize;
  lOptions.SizeFormat = pSizeFormat;
  lOptions.Title = pTitle;
  return lOptions;
}

QString TMarkStateHelper::GetCaption(TMarkState pMarkState)
{
  switch (pMarkState) {
  case ms_All: return ResStr("None");
  case ms_Checked: return ResStr("Checked");
  case ms_Selected: return ResStr("Selected");
  case ms_UnChecked: return ResStr("Unchecked");
  case ms_UnSelected: return ResStr("Unselected");
  case ms_UnSpecified: return {};
  }
  throw EUnknownEnumException::CreateForValue(pMarkState);
}

TViewState TMarkStateHelper::ToViewState(TMarkState pMarkState)
{
  switch (pMarkState) {
  case ms_All: return vsVisible;
  case ms_Checked: return vsChecked;
  case ms_Selected: return vsSelected;
  // The negative states (unchecked, unselected) and ms_UnSpecified have no single view state to
  // ask for. For a value outside the enum, GetCaption throws EUnknownEnumException while the
  // message is being built, so that is what the caller gets.
  default:
    throw EInvalidArgumentValue(QStringLiteral("Cannot determine TViewState for TMarkState: ") +
                                GetCaption(pMarkState));
  }
}

QString TFileOperationTypeHelper::GetCaption(TFileOperationType pOperation)
{
  switch (pOperation) {
  case MoveOperation: return ResStr("Move");
  case CopyOperation: return ResStr("Copy");
  case DeleteOperation:
  case DeleteNoUndoOperation: return ResStr("Delete");
  case ZipOperation: return ResStr("Zip");
  case ExecOperation: return ResStr("Execute");
  case CompressOperation: return ResStr("Compress");
  case DeCompressOperation: return ResStr("Decompress");
  case NoOperation: return {};
  case PasteOperation: return ResStr("Paste");
  }
  throw EUnknownEnumException::CreateForValue(pOperation);
}

THierarchicalObjectTypes THierarchicalObjectTypesHelper::FromInteger(THierarchicalObjectTypes pTypes,
                                                                     int Value) noexcept
{
  // Adds to pTypes instead of replacing it, and takes only the low three bits, one per object
  // type: a Value of 9 (binary 1001) adds just bit 0.
  return pTypes + THierarchicalObjectTypes::FromBits(static_cast<uint8_t>(Value & 0x7));
}

int THierarchicalObjectTypesHelper::Count(THierarchicalObjectTypes pTypes) noexcept
{
  return std::popcount(static_cast<unsigned>(pTypes.Bits()));
}

THierarchicalObjectType THierarchicalObjectTypesHelper::ToHierarchicalObjectType(THierarchicalObjectTypes pTypes)
{
  // With exactly one bit set, the number of zeros below it is the ordinal of the type: binary 100
  // gives 2. An empty set would give 32, which is no type, and a larger set would silently lose
  // its higher members.
  if (Count(pTypes) != 1)
    throw EInvalidOperation(QStringLiteral("ToHierarchicalObjectType() can only be called if a single flag is set."));
  return static_cast<THierarchicalObjectType>(std::countr_zero(static_cast<unsigned>(pTypes.Bits())));
}

// ---- State words ------------------------------------------------------------------------------

bool AtomicIncludeStates(std::atomic<uint32_t>& States, uint32_t Flags) noexcept
{
  // The first read may be stale: a failed exchange stores the current word in lOld, and the loop
  // tries again with that, so flags set by other threads in between are not lost.
  uint32_t lOld = States.load(std::memory_order_relaxed);
  while (!States.compare_exchange_weak(lOld, lOld | Flags, std::memory_order_acq_rel, std::memory_order_relaxed)) {
  }
  // True only when this call added a bit: a word of 0101 with flags 0001 gives false, with flags
  // 0011 it becomes 0111 and gives true. When several threads set the same clear flag, just one of
  // them gets true, as long as nobody clears it in between.
  return (lOld | Flags) != lOld;
}

uint32_t AtomicExcludeStates(std::atomic<uint32_t>& States, uint32_t Flags) noexcept
{
  uint32_t lOld = States.load(std::memory_order_relaxed);
  while (!States.compare_exchange_weak(lOld, lOld & ~Flags, std::memory_order_acq_rel, std::memory_order_relaxed)) {
  }
  // The word before the change, so the caller can tell which flags it really cleared: the result
  // masked with Flags.
  return lOld;
}

// ---- Item arrays ------------------------------------------------------------------------------

void THierarchicalObjectsHelper::AddRange(THierarchicalObjects& pItems, const THierarchicalObjects& Other)
{
  pItems.append(Other);
}

void THierarchicalObjectsHelper::AssignFromList(THierarchicalObjects& pItems,
                                                const Ref<IEnumerable<Ref<IHierarchicalObject>>>& List)
{
  pItems.clear();
  if (!List)
    return;
  Ref<IEnumerator<Ref<IHierarchicalObject>>> lItems = List->GetEnumerator();
  while (lItems->MoveNext())
    pItems.append(lItems->GetCurrent());
}

void THierarchicalObjectsHelper::AssignMatching(THierarchicalObjects& pItems, const Ref<IHierarchicalElement>& Source,
                                                const QString& Pattern)
{
  pItems.clear();
  if (!Source)
    return;
  // The full path of each file is built only when there is something to match. Note that the
  // pattern is held against the whole path, not just the name.
  const bool lAll = Pattern == QLatin1String("*");
  Ref<IHierarchicalElementEnumerator> lFiles = Source->GetEnumeratorFiltered(TRecursionLevel::AllFiles())->GetValue();
  while (lFiles && lFiles->MoveNext()) {
    Ref<IHierarchicalElement> lFile = lFiles->GetCurrent();
    if (lFile && (lAll || WildcardMatchesAny(lFile->GetFullPath(), Pattern, cShellMaskRules, false)))
      pItems.append(Ref<IHierarchicalObject>(lFile));
  }
}

void THierarchicalObjectsHelper::ExpandFileCollections(THierarchicalObjects& pItems)
{
  // Runs backwards because items are removed and appended on the way: neither moves an index still
  // to be visited, and the appended files are not visited again. [folder, node of a and b, x]
  // becomes [folder, x, a, b], so the order of the items is not kept.
  for (qsizetype i = pItems.size() - 1; i >= 0; --i) {
    Ref<IHierarchicalElement> lCollection = Supports<IHierarchicalElement>(pItems.at(i));
    if (!lCollection || lCollection->GetHierarchicalObjectType() != htFileCollection)
      continue;
    pItems.removeAt(i);
    Ref<IHierarchicalElementEnumerator> lFiles =
        lCollection->GetEnumeratorFiltered(TRecursionLevel::AllFiles())->GetValue();
    while (lFiles && lFiles->MoveNext())
      pItems.append(Ref<IHierarchicalObject>(lFiles->GetCurrent()));
  }
}

void THierarchicalObjectsHelper::RemoveNestedItems(THierarchicalObjects& pItems, bool Compact)
{
  // Each item is tested against this unchanged copy, so an ancestor that has itself been set to
  // nil still removes what lies below it. The cost grows with the square of the number of items.
  const THierarchicalObjects lOriginal = pItems;
  for (qsizetype i = 0; i < pItems.size(); ++i) {
    if (!pItems.at(i))
      continue;
    // The test for the same reference comes first because IsParentOf answers true for a root
    // folder asked about itself. An item listed twice therefore does not remove itself.
    for (const Ref<IHierarchicalObject>& lOther : lOriginal)
      if (lOther && lOther != pItems.at(i) && IsParentOf(lOther, pItems.at(i), cUnlimited)) {
        pItems[i] = nullptr;
        break;
      }
  }
  // Without Compact the removed items stay as nil, so that the indexes of the others do not
  // change.
  if (Compact)
    THierarchicalObjectsHelper::Compact(pItems);
}

void THierarchicalObjectsHelper::Compact(THierarchicalObjects& pItems)
{
  pItems.removeIf([](const Ref<IHierarchicalObject>& pItem) { return !pItem; });
}

void THierarchicalObjectsHelper::Remove(THierarchicalObjects& pItems, const Ref<IHierarchicalObject>& Item)
{
  // Compares identities, since the same object can be held through different interface pointers.
  // Only the first match is removed.
  for (qsizetype i = 0; i < pItems.size(); ++i)
    if (ObjectIdentity(pItems.at(i).get()) == ObjectIdentity(Item.get())) {
      pItems.removeAt(i);
      return;
    }
}

// ---- Ancestry ---------------------------------------------------------------------------------

namespace {

bool SameObject(IInterface* pLeft, IInterface* pRight) noexcept
{
  return ObjectIdentity(pLeft) == ObjectIdentity(pRight);
}

// The walk up from pChild: true when pParent is reached within pMaxLevels counted levels.
bool WalkUpTo(IInterface* pParent, Ref<IHierarchicalElement> pChild, int pMaxLevels)
{
  int lLevels = 0;
  Ref<IHierarchicalElement> lCurrent = std::move(pChild);
  while (lCurrent) {
    // Tested before the first step up, so pChild itself counts as reached at 0 levels; IsParentOf
    // sorts out that case beforehand.
    if (SameObject(lCurrent.get(), pParent))
      return true;
    lCurrent = lCurrent->GetParent();
    // Files nodes are passed without being counted. For a file in the files node of folder A,
    // which lies in folder B, A is 1 level up and B is 2, so a pMaxLevels of 1 reaches A but not
    // B.
    if (lCurrent && lCurrent->GetHierarchicalObjectType() != htFileCollection)
      ++lLevels;
    if (lLevels > pMaxLevels)
      return false;
  }
  return false;
}

} // namespace

bool IsParentOf(const Ref<IHierarchicalObject>& Parent, const Ref<IHierarchicalObject>& Child, int MaxLevels)
{
  if (!Parent || !Child)
    return false;
  Ref<IHierarchicalRoot> lParentRoot = Parent->GetRoot();
  Ref<IHierarchicalRoot> lChildRoot = Child->GetRoot();
  if (!lParentRoot || !lChildRoot || !SameObject(lParentRoot.get(), lChildRoot.get()))
    return false;
  // Everything in a root lies below its root folder, so no walk is needed. With a limit the levels
  // must be counted, and the walk below does that.
  if (MaxLevels == cUnlimited && SameObject(lParentRoot->GetRootFolder().get(), Parent.get()))
    return true;
  Ref<IHierarchicalElement> lParentElement = Supports<IHierarchicalElement>(Parent);
  Ref<IHierarchicalElement> lChildElement = Supports<IHierarchicalElement>(Child);
  if (!lChildElement)
    return false;
  if (lParentElement) {
    Ref<IHierarchicalElement> lParentsParent = lParentElement->GetParent();
    Ref<IHierarchicalElement> lChildsParent = lChildElement->GetParent();
    // Besides sparing siblings the walk to the top, this keeps an item from being its own parent,
    // which WalkUpTo would answer with true.
    if (SameObject(lParentsParent.get(), lChildsParent.get()))
      return false; // siblings, or the same item twice
  }
  return WalkUpTo(Parent.get(), lChildElement, MaxLevels);
}

bool IsParentElementOf(const Ref<IHierarchicalElement>& Parent, const Ref<IHierarchicalElement>& Child, int MaxLevels)
{
  return IsParentOf(Ref<IHierarchicalObject>(Parent), Ref<IHierarchicalObject>(Child), MaxLevels);
}

QString GetEncodedObjectName(const Ref<IHierarchicalObject>& Item, IHierarchicalRoot* pRoot)
{
  const QString lName = Item->GetObjectName();
  // The root's count is shared by every thread that reads its nodes: a known root is
  // asked without one.
  Ref<IHierarchicalRoot> lAsked;
  // pRoot is a plain pointer; when it is looked up here, lAsked must live to the end of the
  // function to keep the root alive.
  if (!pRoot) {
    lAsked = Item->GetRoot();
    pRoot = lAsked.get();
  }
  if (!pRoot || !HasState(pRoot->GetState(), 14))
    return lName;
  // The names of a Unix host reached over ssh are bytes: those are encoded (a byte that is
  // not UTF-8 as itself), not the UTF-8 of the characters that stand for them.
  const bool lFileNames = pRoot->GetPath().startsWith(QLatin1String("ssh:"), Qt::CaseInsensitive);
  QString lEncoded =
      QString::fromLatin1(lFileNames ? EncodeFileName(lName).toPercentEncoding() : QUrl::toPercentEncoding(lName));
  if (lEncoded.startsWith(QLatin1Char('/')))
    lEncoded.remove(0, 1);
  return lEncoded;
}

namespace {

// The parents' full paths and folder levels of the walk on this thread
// (TFullPathMemoScope).
struct TFullPathMemo
{
  // The size of both rings. When a ring is full, the oldest entry is overwritten: the 33rd parent
  // kept takes the place of the first.
  static constexpr size_t cEntries = 32;
  struct TEntry
  {
    // A counted reference on purpose: lookups compare addresses, and as long as the entry holds
    // the element, its address cannot be reused by another one.
    Ref<IHierarchicalElement> Parent;
    QString Path;
  };
  struct TLevelEntry
  {
    Ref<IHierarchicalElement> Parent;
    int64_t Level = 0;
  };
  int Scopes = 0;
  size_t Next = 0;
  std::array<TEntry, cEntries> Entries;
  size_t NextLevel = 0;
  std::array<TLevelEntry, cEntries> Levels;
};

// One memo per thread, so it needs no lock, and a scope on one thread does not switch on the memo
// of another.
thread_local TFullPathMemo tFullPathMemo;

// The memo's path of pParent; false when it holds none (or no scope lives).
bool FindMemoPath(const IHierarchicalElement* pParent, QString& pPath)
{
  const TFullPathMemo& lMemo = tFullPathMemo;
  if (lMemo.Scopes == 0)
    return false;
  // The parent kept last first: the rows of one folder ask for it one after the other.
  for (size_t i = 0; i < TFullPathMemo::cEntries; ++i) {
    // Next is the slot to be written next, so the newest entry lies just before it: with Next at 3
    // the order is 2, 1, 0, 31 and so on. Adding cEntries first keeps the unsigned sum from
    // dropping below zero.
    const TFullPathMemo::TEntry& lEntry =
        lMemo.Entries[(lMemo.Next + TFullPathMemo::cEntries - 1 - i) % TFullPathMemo::cEntries];
    if (lEntry.Parent.get() == pParent) {
      pPath = lEntry.Path;
      return true;
    }
  }
  return false;
}

void KeepMemoPath(const Ref<IHierarchicalElement>& pParent, const QString& pPath)
{
  TFullPathMemo& lMemo = tFullPathMemo;
  if (lMemo.Scopes == 0)
    return;
  // There is no search for an existing entry of the same parent: the callers look first, and of
  // two entries the newer one would be found first.
  TFullPathMemo::TEntry& lEntry = lMemo.Entries[lMemo.Next];
  lMemo.Next = (lMemo.Next + 1) % TFullPathMemo::cEntries;
  lEntry.Parent = pParent;
  lEntry.Path = pPath;
}

} // namespace

// pParent must not be nil: unused slots hold a nil parent and would match it with level 0.
bool FindMemoDirLevel(const IHierarchicalElement* pParent, int64_t& pLevel)
{
  const TFullPathMemo& lMemo = tFullPathMemo;
  if (lMemo.Scopes == 0)
    return false;
  // The folder asked last first: the rows of one folder ask for it one after the other.
  for (size_t i = 0; i < TFullPathMemo::cEntries; ++i) {
    const TFullPathMemo::TLevelEntry& lEntry =
        lMemo.Levels[(lMemo.NextLevel + TFullPathMemo::cEntries - 1 - i) % TFullPathMemo::cEntries];
    if (lEntry.Parent.get() == pParent) {
      pLevel = lEntry.Level;
      return true;
    }
  }
  return false;
}

void KeepMemoDirLevel(const Ref<IHierarchicalElement>& pParent, int64_t pLevel)
{
  TFullPathMemo& lMemo = tFullPathMemo;
  if (lMemo.Scopes == 0)
    return;
  TFullPathMemo::TLevelEntry& lEntry = lMemo.Levels[lMemo.NextLevel];
  lMemo.NextLevel = (lMemo.NextLevel + 1) % TFullPathMemo::cEntries;
  lEntry.Parent = pParent;
  lEntry.Level = pLevel;
}

namespace {

// The parent whose full path BuildEncodedFullPath on this thread is asking for. A parent
// whose path is its own parent's with its name calls BuildEncodedFullPath for itself when
// asked: that call only notes it (FromItsParent), and the walk goes on upwards in its loop
// instead of one call per level, which a deep chain of folders would not fit on a stack.
struct TFullPathQuestion
{
  const IHierarchicalElement* Asked = nullptr;
  bool FromItsParent = false;
};

thread_local TFullPathQuestion tFullPathQuestion;

// pParent's full path as it answers it; false (pPath undefined) when it would build it
// from its parent's.
bool AskFullPath(const Ref<IHierarchicalElement>& pParent, QString& pPath)
{
  // Puts the outer question back on every way out, also when the parent raises an exception, so
  // that nested questions do not disturb each other.
  struct TRestore
  {
    TFullPathQuestion Outer = tFullPathQuestion;
    ~TRestore() { tFullPathQuestion = Outer; }
  } lRestore;
  tFullPathQuestion = {pParent.get(), false};
  pPath = pParent->GetFormattedString(Own(vt_FullPath));
  // The result is computed before lRestore is destroyed, so it still sees the answer to this
  // question and not the restored outer one.
  return !tFullPathQuestion.FromItsParent;
}

} // namespace

// Scopes may nest; only the count matters. Nothing updates the kept paths and levels when an
// element is renamed or moved, so a scope should live no longer than one walk, and must end on the
// thread where it began.
TFullPathMemoScope::TFullPathMemoScope()
{
  ++tFullPathMemo.Scopes;
}

TFullPathMemoScope::~TFullPathMemoScope()
{
  TFullPathMemo& lMemo = tFullPathMemo;
  if (--lMemo.Scopes == 0) {
    // The last scope drops the references too; otherwise the thread would keep up to 64 elements
    // alive after its walk.
    for (TFullPathMemo::TEntry& lEntry : lMemo.Entries)
      lEntry = {};
    lMemo.Next = 0;
    for (TFullPathMemo::TLevelEntry& lEntry : lMemo.Levels)
      lEntry = {};
    lMemo.NextLevel = 0;
  }
}

QString BuildEncodedFullPath(const Ref<IHierarchicalElement>& Element, IHierarchicalRoot* pRoot)
{
  // Only the element being asked about is turned away; a call for any other element during the
  // question is answered in full. Clearing Asked makes a further call for the same element build
  // its path normally.
  if (tFullPathQuestion.Asked && tFullPathQuestion.Asked == Element.get()) {
    tFullPathQuestion = {nullptr, true}; // the asking walk builds it
    return {};
  }
  // A folder's path is asked by several rows of a walk (its own, its files node's, its
  // files' fill, its owner): kept like the parents' paths, it is built once.
  const bool lFolder = Element->GetHierarchicalObjectType() == htFolder;
  QString lKept;
  if (lFolder && FindMemoPath(Element.get(), lKept))
    return lKept;
  Ref<IHierarchicalElement> lParent = Element->GetParent();
  if (!lParent)
    return {};
  // Up to the nearest parent whose path is known (kept, or answered by the parent itself),
  // then down again, each path built from the one above it.
  std::vector<Ref<IHierarchicalElement>> lBuilt; // nearest parent first
  QString lPath;
  // Say the top folder answers "/r/" and a, b and c are nested below it. Asked for c, the loop
  // collects b, then a, and stops at the top; on the way down a becomes "/r/a/", b "/r/a/b/" and
  // finally c "/r/a/b/c/".
  while (!FindMemoPath(lParent.get(), lPath)) {
    if (AskFullPath(lParent, lPath)) {
      KeepMemoPath(lParent, lPath);
      break;
    }
    Ref<IHierarchicalElement> lAbove = lParent->GetParent();
    if (!lAbove) {
      lPath.clear(); // a parent without a parent has no path
      KeepMemoPath(lParent, lPath);
      break;
    }
    lBuilt.push_back(std::move(lParent));
    lParent = std::move(lAbove);
  }
  for (auto lBelow = lBuilt.rbegin(); lBelow != lBuilt.rend(); ++lBelow) {
    lPath = BuildEncodedFullPath(*lBelow, std::move(lPath));
    KeepMemoPath(*lBelow, lPath);
  }
  QString lFullPath = BuildEncodedFullPath(Element, std::move(lPath), pRoot);
  // Only folders are kept. The path of a file would just push the path of a parent out of the
  // ring.
  if (lFolder)
    KeepMemoPath(Element, lFullPath);
  return lFullPath;
}

// Appends one element to the path of its parent. The path comes by value, so a caller that moves
// it in lets the text grow in place instead of being copied at each level.
QString BuildEncodedFullPath(const Ref<IHierarchicalElement>& Element, QString pParentPath, IHierarchicalRoot* pRoot)
{
  QString& lPath = pParentPath;
  const QString lDelimiter = Element->GetFormattedString(Own(vt_PathDelimiter));
  auto lEnsureDelimiter = [&lDelimiter](QString& pText) {
    // An empty path gets no delimiter, so a first name does not start with one, and a path that
    // already ends with it does not get a second.
    if (!pText.isEmpty() && !pText.endsWith(lDelimiter, Qt::CaseInsensitive))
      pText += lDelimiter;
  };
  switch (Element->GetHierarchicalObjectType()) {
  case htFolder:
    // A folder's path ends with the delimiter ("/r" and "a" give "/r/a/"), a file's does not
    // ("/r/a/x"). A files node adds no name of its own and shares the path of its folder.
    lEnsureDelimiter(lPath);
    lPath += GetEncodedObjectName(Ref<IHierarchicalObject>(Element), pRoot);
    lEnsureDelimiter(lPath);
    return lPath;
  case htFile: lEnsureDelimiter(lPath); return lPath + GetEncodedObjectName(Ref<IHierarchicalObject>(Element), pRoot);
  case htFileCollection: return lPath;
  }
  return lPath;
}

// ---- What an export gets ------------------------------------------------------------------

TExportSettings TExportSettings::Create(const Ref<IHierarchicalObject>& pRootFolder,
                                        const TRecursionLevel& pRecursionLevel, const TExportPresenters& pPresenters,
                                        bool pExplicitAsync, const QString& pSheetName)
{
  TExportSettings lResult;
  lResult.RecursionLevel = pRecursionLevel;
  lResult.Presenter = pPresenters;
  lResult.SheetName = pSheetName;
  lResult.RootFolder = pRootFolder;
  const THierarchicalObjectTypes lTypes = pRecursionLevel.HierarchicalObjectTypes;
  // The text names folders only when the types are given and leave out single files; an empty set
  // gets no text.
  const QString lText = (!lTypes.IsEmpty() && !lTypes.Contains(htFile)) ? ResStr("Folders") : QString();
  // The two option words differ only in the lowest bit, which is set when the call comes from the
  // main thread without pExplicitAsync.
  const TProgressDialogOptions lOptions = (!IsMainThread() || pExplicitAsync) ? 0x80A : 0x80B;
  lResult.Progress = CreateProgressControl(lOptions, lText, nullptr);
  return lResult;
}

Ref<IHierarchicalObject> TExportSettings::HierarchicalObject() const
{
  return Supports<IHierarchicalObject>(RootFolder);
}

TExportOptions TExportOptions::Create(const Ref<IHierarchicalObject>& pRootFolder, const QString& pFilePath)
{
  TExportOptions lResult;
  lResult.Settings =
      TExportSettings::Create(pRootFolder,
                              TRecursionLevel::Create(TViewTypeHelper::ToMetaData(vt_DirLevel), 2147483647.0, false,
                                                      THierarchicalObjectTypes{htFolder, htFileCollection}, nullptr),
                              {}, false, QString());
  lResult.FilePath = pFilePath;
  return lResult;
}

TExportOptions TExportOptions::ChartExportOptions(const Ref<IHierarchicalObject>& pRootFolder, const QString& pFilePath,
                                                  int pImageWidth, int pImageHeight)
{
  TExportOptions lResult = Create(pRootFolder, pFilePath);
  lResult.ImageWidth = pImageWidth;
  lResult.ImageHeight = pImageHeight;
  return lResult;
}

TExportOptions TExportOptions::UnattendedExportOptions(const Ref<IHierarchicalObject>& pRootFolder,
                                                       const QString& pFilePath, TMediaType pMediaType)
{
  TExportOptions lResult = Create(pRootFolder, pFilePath);
  lResult.MediaType = pMediaType;
  return lResult;
}

TExportOptions TExportOptions::ListExportOptions(const QString& pFilePath, TMediaType pMediaType, const QString& pTitle,
                                                 bool pSelectedElementsOnly, bool pCheckedElementsOnly)
{
  // A list has no root folder. Create has already made a progress control with the text for
  // folders, so after the types are cleared it is replaced by one without text.
  TExportOptions lResult = Create(nullptr, pFilePath);
  lResult.Settings.RecursionLevel.HierarchicalObjectTypes = THierarchicalObjectTypes{};
  lResult.Settings.Progress = CreateProgressControl(0x80B, QString(), nullptr);
  lResult.MediaType = pMediaType;
  lResult.Title = pTitle;
  // The two flags are independent: with both set, RequiredStates holds both mark states.
  if (pSelectedElementsOnly)
    lResult.RequiredStates.Include(ms_Selected);
  if (pCheckedElementsOnly)
    lResult.RequiredStates.Include(ms_Checked);
  return lResult;
}
