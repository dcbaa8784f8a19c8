/*
 * Fills a flat or two-level list from a view model and turns its selected rows into filters,
 * detail columns and search expressions. A full or configuration update first lets the list note
 * its state, then runs the inherited update, refills the rows and sorts them, in that order;
 * repaint and quick updates just sort. Entry names and column ids are tied together by the mapper
 * in the model settings, which both the filter commands and the highlighted row go through. Work
 * on the tree is sent to the main thread with a counted reference that keeps the presenter alive
 * until it has run.
 */
#include "presenters/lists/Qiv.Presenter.Lists.AssocSizeArray.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "platform/Platform.FileTypes.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.Filter.Interfaces.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"

#include <QSet>
#include <algorithm>
#include <utility>

namespace {

bool IsGroup(const Ref<IMetaDataFormatter>& pEntry)
{
  // The kind of a row is told by its interface alone: whatever offers a list of child size entries
  // is a group. Filtering, hashing, hints and exports rest on this one test.
  return Supports<IParent<Ref<IBasicSizeData>>>(pEntry) != nullptr;
}

} // namespace

// ---- TQivSizeArrayBaseListPresenter ----------------------------------------------------------

void TQivSizeArrayBaseListPresenter::AfterConstruction()
{
  TInherited::AfterConstruction();
  // File type groups are drawn as group rows.
  fHighlightFirstLevelNodes = true;
}

bool TQivSizeArrayBaseListPresenter::NodeIsFileTypeGroup(PVirtualNode pNode)
{
  return pNode && IsGroup(pNode->Data);
}

// Gives -1 without a mapper. Otherwise the index becomes the property id of a column: if ".txt"
// has index 7, its column is the extensions format with id 7, and GetLimitedCriteriaName goes back
// from 7 to the name.
int32_t TQivSizeArrayBaseListPresenter::MapperIndexOf(const QString& pName)
{
  const Ref<IColumnsMapper> lMapper = TModelSettings::Current()->CustomColumnsMapper;
  return lMapper ? lMapper->GetIndex(pName) : -1;
}

TShellColumnId TQivSizeArrayBaseListPresenter::GetDetailsColumn(const QString& pName) const
{
  return TQivExtensionsListPresenter::GetExtensionDetailsColumn(pName);
}

QString TQivSizeArrayBaseListPresenter::GetLimitedCriteriaName()
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const TShellColumnId lFilter = lSettings->FilteredViewType;
  // The property id is looked up as a mapper index just for the list's own formats. Under another
  // format the same number would mean something else and could highlight an unrelated row.
  if (!lFilter.IsValid() || !IsOwnFilterFormat(lFilter.Column.fmtid) || !lSettings->CustomColumnsMapper)
    return QString();
  return lSettings->CustomColumnsMapper->GetName(static_cast<int32_t>(lFilter.Column.pid));
}

bool TQivSizeArrayBaseListPresenter::CanExtractSearchExpression()
{
  return fView && fView->SelectedCount() > 0;
}

Ref<IExpression> TQivSizeArrayBaseListPresenter::CreateFileSearchOptions(const TShellColumnId& pPatternTarget,
                                                                         TStringOperator pOperator)
{
  // Starts from an empty OR, so the result is an expression even when nothing is selected. Each
  // condition is then combined into it, and lResult is replaced by the combination.
  Ref<IExpression> lResult = Make<TExpressionOr>();
  IterateItems(
      [&](const Ref<IMetaDataFormatter>& pEntry, bool&) {
        Ref<IExpression> lCondition;
        const QString lKey = NameOf(pEntry);
        // The order of the cases matters: a group is recognised by its kind before its name is
        // looked at. For an extension list ".txt" is compared with pOperator, while the key "." is
        // not usable as text and becomes the array's pattern with Matches, whatever pOperator is.
        if (IsGroup(pEntry))
          lCondition = Make<TFileTypeGroupExpression>(lKey, TStringOperator::Equals, false);
        else if (lKey.compare(QStringLiteral("."), Qt::CaseInsensitive) != 0)
          lCondition = Make<TStringExpression>(
              TStringExpressionParameters::Create(lKey, pOperator, pPatternTarget, false, false, false));
        else if (const Ref<ICustomAssocSizeArray> lArray = GetSizeArray(false))
          lCondition = Make<TStringExpression>(TStringExpressionParameters::Create(
              lArray->KeyToPattern(lKey), TStringOperator::Matches, pPatternTarget, false, false, false));
        // No condition exists for the key "." when there is no size array; that entry is then left
        // out of the search.
        if (lCondition)
          lResult = TMultiExpression::Combine<TExpressionOr>({lResult, lCondition});
      },
      ms_Selected, inAllNodes, nullptr);
  return lResult;
}

void TQivSizeArrayBaseListPresenter::DoUpdateElement(const Ref<IHierarchicalElement>& pElement,
                                                     TElementOperation pOperation)
{
  // The rows are statistics of the current folder, not tree elements.
  if (pOperation == tvoChanged || pOperation == tvoFinished)
    TInherited::DoUpdateElement(pElement, pOperation);
}

void TQivSizeArrayBaseListPresenter::ProcessUpdateQueue()
{
  if (IsApplicationTerminated() || !fView)
    return;
  // The thread is checked before the queue is emptied, so a call from another thread takes nothing
  // and the repeated call on the main thread finds the whole batch.
  if (!IsMainThread()) {
    Ref<TQivSizeArrayBaseListPresenter> lSelf(this);
    QueueOnMainThread([lSelf] { lSelf->ProcessUpdateQueue(); });
    return;
  }
  // Takes the batch even if there is no current object, so old notifications do not pile up for a
  // later one.
  const TElementOperationLists<Ref<IMetaDataFormatter>> lBatch = UpdateQueue()->TakeAll();
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  if (!lCurrent)
    return;
  // Objects are compared by identity, as the queue and the current object may be held through
  // different interfaces. The first match is enough: one full update rebuilds the list, however
  // many other changes the batch holds.
  for (const Ref<IMetaDataFormatter>& lItem : lBatch.value(tvoChanged))
    if (ObjectIdentity(lItem.get()) == ObjectIdentity(lCurrent.get())) {
      Update(lCurrent, ualFull);
      return;
    }
}

void TQivSizeArrayBaseListPresenter::Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  // During destruction no new reference to this object may be taken, so the call goes straight to
  // the base, before lSelf is made.
  if (IsDestroying()) {
    TInherited::Update(pToDisplay, pUpdateLevel);
    return;
  }
  Ref<TQivSizeArrayBaseListPresenter> lSelf(this);
  // Must come before the refill, since the expanded groups are read from the rows still in the
  // tree. Without a current object the step is skipped, and names noted earlier are kept instead
  // of being overwritten from a list that may be empty.
  if ((pUpdateLevel == ualFull || pUpdateLevel == ualConfigChanged) && GetCurrentHierarchicalObject())
    ExecuteInMainThread([lSelf] { lSelf->BeforeRefill(); });
  if (!pToDisplay && (pUpdateLevel == ualFull || pUpdateLevel == ualConfigChanged))
    ExecuteInMainThread([lSelf] {
      // Sort work is cancelled before the rows go, so that none is left over for nodes that Clear
      // removes.
      lSelf->CancelSortWork();
      if (lSelf->fView)
        lSelf->fView->Clear();
    });
  TInherited::Update(pToDisplay, pUpdateLevel);
  ExecuteInMainThread([lSelf, pUpdateLevel] {
    if (!lSelf->fView)
      return;
    // These two levels leave the rows in place and just put them in order again; the other levels
    // rebuild them through FillList.
    if (pUpdateLevel == ualRepaint || pUpdateLevel == ualQuick)
      lSelf->SortTree();
    else
      lSelf->FillList();
  });
}

void TQivSizeArrayBaseListPresenter::FillList()
{
  if (!fView)
    return;
  TListTree* lView = fView.get();
  if (!FillRows(lView))
    return;
  // The rows come in the array's order (groups in the order first met): a filled list is
  // sorted at once, as its header shows, the groups and the members of each.
  if (lView->SortColumn() < 0)
    return;
  // Puts the former value of fNoSortDelay back when the scope ends, also if SortTree throws.
  // Restoring the former value rather than false keeps a setting made by a caller.
  struct TEndSort
  {
    TQivSizeArrayBaseListPresenter* Self;
    bool Former;
    ~TEndSort() { Self->fNoSortDelay = Former; }
  } lEndSort{this, std::exchange(fNoSortDelay, true)};
  SortTree();
}

bool TQivSizeArrayBaseListPresenter::FillRows(TListTree* pView)
{
  pView->BeginUpdate();
  // Pairs BeginUpdate with EndUpdate on each way out, including the early returns below and an
  // exception while rows are added.
  struct TEnd
  {
    TListTree* View;
    ~TEnd() { View->EndUpdate(); }
  } lEnd{pView};
  // What is still queued, being sorted or mapped belongs to the old rows. It is dropped before the
  // checks below, so it is gone even when the list turns out to have nothing to show.
  UpdateQueue()->Clear();
  CancelSortWork();
  GetModelViewMapper()->Reset();
  if (!CanFillList())
    return false;
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  const Ref<IViewModelRows> lRows = fViewModelProvider ? fViewModelProvider->ComputeViewModel(lCurrent) : nullptr;
  if (!lRows)
    return false;
  // A std::function, because the lambda calls itself for the members of a group. A row is added
  // before its members, as it is their parent: a group "Images" with ".png" and ".jpg" gives one
  // top row and then two below it. A group without a child list stays a row without members.
  std::function<void(const Ref<IMetaDataFormatter>&, const Ref<IMetaDataFormatter>&)> lAdd =
      [&](const Ref<IMetaDataFormatter>& pRow, const Ref<IMetaDataFormatter>& pParent) {
        AddToView(pRow, pParent);
        if (const Ref<IParent<Ref<IBasicSizeData>>> lGroup = Supports<IParent<Ref<IBasicSizeData>>>(pRow))
          if (const Ref<IConcurrentList<Ref<IBasicSizeData>>> lMembers = lGroup->GetChildList())
            for (const Ref<IBasicSizeData>& lMember : lMembers->ToArray())
              lAdd(Ref<IMetaDataFormatter>(lMember), pRow);
      };
  const Ref<IEnumerator<Ref<IMetaDataFormatter>>> lWalk = lRows->GetEnumerator();
  // Rows of the view model that are not size entries are passed over.
  while (lWalk->MoveNext())
    if (const Ref<IMetaDataFormatter> lRow = Supports<IBasicSizeData>(lWalk->GetCurrent()))
      lAdd(lRow, nullptr);
  AfterFill();
  return true;
}

QList<Ref<IBasicSizeData>> TQivSizeArrayBaseListPresenter::GetSelectedItems()
{
  QList<Ref<IBasicSizeData>> lResult;
  // Does not go below a selected node, so a selected group with three selected members yields one
  // item, the group, and its members are not counted twice. If the group is not selected, the same
  // three members yield three items.
  std::function<void(PVirtualNode)> lWalk = [&](PVirtualNode pFirst) {
    for (PVirtualNode lNode = pFirst; lNode; lNode = fView->GetNextSibling(lNode)) {
      if (lNode->Selected)
        lResult.append(Supports<IBasicSizeData>(lNode->Data));
      else if (TListTree::HasChildren(lNode))
        lWalk(fView->GetFirstChild(lNode));
    }
  };
  lWalk(fView->GetFirst());
  return lResult;
}

Ref<IEqualityComparer<Ref<IMetaDataFormatter>>> TQivSizeArrayBaseListPresenter::GetEqualityComparer()
{
  // One comparer serves all the lists; it holds no state of its own. Equality and hash must stay
  // in step: whatever the first function calls equal must get the same hash from the second.
  static const Ref<IEqualityComparer<Ref<IMetaDataFormatter>>> sComparer =
      TEqualityComparer<Ref<IMetaDataFormatter>>::Construct(
          [](const Ref<IMetaDataFormatter>& pLeft, const Ref<IMetaDataFormatter>& pRight) {
            if (pLeft.get() == pRight.get())
              return true;
            if (!pLeft || !pRight)
              return false;
            if (ObjectIdentity(pLeft.get()) == ObjectIdentity(pRight.get()))
              return true;
            // Lets a group made again for a refill match the earlier object of the same name.
            // Entries that are not groups match by identity alone, even with equal names.
            return IsGroup(pLeft) && IsGroup(pRight) && NameOf(pLeft) == NameOf(pRight);
          },
          [](const Ref<IMetaDataFormatter>& pValue) -> size_t {
            if (!pValue)
              return 0;
            if (IsGroup(pValue)) {
              // Hashes the name, not the address, because two different group objects of one name
              // are equal. The length is given in bytes: "Images" has 6 UTF-16 units, so 12 bytes
              // are hashed. Upper and lower case count, as in the comparison.
              const QString lName = NameOf(pValue);
              return Lookup3HashLittle(lName.utf16(), static_cast<size_t>(lName.size()) * sizeof(char16_t), 0);
            }
            // Just the low 32 bits of the address go into the hash. Two objects may share them,
            // which costs a collision but no wrong match, since equality compares the full
            // identity.
            const uint32_t lLow = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(ObjectIdentity(pValue.get())));
            return Lookup3HashLittle(&lLow, sizeof lLow, 0);
          });
  return sComparer;
}

bool TQivSizeArrayBaseListPresenter::GetStateInView(const Ref<IMetaDataFormatter>& pModelObject, TViewState pViewState)
{
  if (IsGroup(pModelObject)) {
    // Answered without the tree: for these three states a group counts as shown and open, whatever
    // its node looks like. Other states, such as the check mark, are asked of the mapped node
    // below.
    if (pViewState == vsExpanded || pViewState == vsVisible || pViewState == vsExpandable)
      return true;
    // A group made afresh by a view model is found by its name.
    if (const Ref<ISimpleDictionary<Ref<IMetaDataFormatter>, PVirtualNode>> lMap =
            Supports<ISimpleDictionary<Ref<IMetaDataFormatter>, PVirtualNode>>(GetModelViewMapper())) {
      const QString lName = NameOf(pModelObject);
      const Ref<IEnumerator<Ref<IMetaDataFormatter>>> lKeys = lMap->GetKeys();
      while (lKeys->MoveNext())
        if (IsGroup(lKeys->GetCurrent()) && NameOf(lKeys->GetCurrent()) == lName)
          return GetModelViewMapper()->GetStateInView(lKeys->GetCurrent(), pViewState);
    }
    return TInherited::GetStateInView(pModelObject, pViewState);
  }
  // Extensions and owners carry no check mark in these lists.
  if (pViewState == vsChecked)
    return false;
  if (pViewState != vsExpanded && pViewState != vsVisible)
    return TInherited::GetStateInView(pModelObject, pViewState);
  // Without a current object there are no nodes to ask, so the settings decide. A list that can
  // expand and is grouped by file type follows ExportGroupsExpanded; the users list, which is not
  // expandable, answers true.
  if (!GetCurrentHierarchicalObject()) {
    const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
    if (Supports<IExpandable>(Ref<IInterface>(this)) && lSettings->GroupExtensionsByFileType)
      return lSettings->ExportGroupsExpanded;
    return true;
  }
  PVirtualNode lNode = nullptr;
  // A first look on the calling thread spares the switch to the main thread for objects that have
  // no row.
  if (!GetModelViewMapper()->TryGetValue(pModelObject, lNode))
    return false;
  bool lResult = false;
  TQivThread::Synchronize([&] {
    PVirtualNode lNow = nullptr;
    // Looked up again on the main thread, because a refill may have replaced the node since the
    // first look; lNode from outside must not be used here. A top-level row has no parent and
    // counts as visible, a member just when its group is open. If the row has gone, the result
    // stays false.
    if (GetModelViewMapper()->TryGetValue(pModelObject, lNow))
      lResult = !lNow->Parent || lNow->Parent->Expanded;
  });
  return lResult;
}

// ---- commands on the selection ---------------------------------------------------------------

namespace {

// The column of the entry pNode stands for: a group's of its file type group, any other
// of pList's kind.
TShellColumnId EntryColumnOf(const TQivSizeArrayBaseListPresenter& pList, PVirtualNode pNode)
{
  const QString lName = NameOf(pNode->Data);
  return TQivSizeArrayBaseListPresenter::NodeIsFileTypeGroup(pNode)
             ? TQivExtensionsListPresenter::GetGroupedDetailsColumn(lName)
             : pList.GetDetailsColumn(lName);
}

} // namespace

// With several rows selected, the first one decides. A group is filtered through the groups format
// and an entry through the list's own, as EntryColumnOf chooses.
void TQivSizeArrayBaseListPresenter::LimitToCriteria()
{
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  PVirtualNode lFirst = fView ? fView->GetFirstSelected() : nullptr;
  if (!lCurrent || !lCurrent->GetRoot() || !lFirst || !lFirst->Data)
    return;
  Ref<IFilteredViewTypeSetting> lSetting;
  if (TQivGlobalContainer::TryResolve(lSetting) && lSetting)
    lSetting->SetFilteredViewType(EntryColumnOf(*this, lFirst));
}

TListCommandState TQivSizeArrayBaseListPresenter::GetLimitToCriteriaState()
{
  const int lSelected = fView ? fView->SelectedCount() : 0;
  // The caption follows the count even when the command is disabled: with two rows selected it is
  // off but reads in the plural, and with none it reads in the singular.
  return TListCommandState{lSelected == 1, GetLimitToCriteriaCaption(lSelected > 1)};
}

TListCommandState TQivSizeArrayBaseListPresenter::GetAddDetailsColumnState()
{
  const int lSelected = fView ? fView->SelectedCount() : 0;
  return TListCommandState{lSelected >= 1, GetAddDetailsColumnCaption(lSelected > 1)};
}

void TQivSizeArrayBaseListPresenter::AddDetailsColumns()
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const Ref<IViewTypeColumns> lMain = Supports<IViewTypeColumns>(lSettings->Columns);
  if (!lMain || !fView)
    return;
  const TMediaType lScreen = lSettings->DefaultScreenMediaType;
  for (PVirtualNode lNode = fView->GetFirstSelected(); lNode; lNode = fView->GetNextSelected(lNode)) {
    if (!lNode->Data)
      continue;
    const TShellColumnId lColumnId = EntryColumnOf(*this, lNode);
    Ref<IColumn> lColumn;
    Ref<IColumnSettings> lOnScreen;
    // A column already in the set is never added a second time; at most its visibility on the
    // default screen medium changes, and its settings for other media stay as they are.
    if (lMain->TryGetValue(lColumnId, lColumn) && lColumn) {
      if (lColumn->GetMedia()->TryGetValue(lScreen, lOnScreen) && lOnScreen)
        lOnScreen->SetVisible(true);
      continue;
    }
    TMediaTypes lHidden;
    // Collects the media the new column is hidden on, which is the whole range from cmScreen to
    // cmSQLite without the default one. The loop counts through the enumeration, so a medium
    // placed outside these two ends would be missed.
    for (int lMedium = cmScreen; lMedium <= cmSQLite; ++lMedium)
      if (static_cast<TMediaType>(lMedium) != lScreen)
        lHidden.Include(static_cast<TMediaType>(lMedium));
    lMain->AddColumn(lColumnId, lHidden);
  }
}

// Groups are left out here but not in KeyDown, so a group can be filtered by with Return and not
// with a double click.
void TQivSizeArrayBaseListPresenter::DblClick()
{
  PVirtualNode lFirst = fView ? fView->GetFirstSelected() : nullptr;
  if (lFirst && !NodeIsFileTypeGroup(lFirst))
    LimitToCriteria();
}

bool TQivSizeArrayBaseListPresenter::KeyDown(int pKeyCode)
{
  if (pKeyCode != cListKeyReturn)
    return false;
  LimitToCriteria();
  // The key counts as handled even when LimitToCriteria found nothing to filter by.
  return true;
}

// ---- what a view draws ------------------------------------------------------------------------

QString TQivSizeArrayBaseListPresenter::GetHintAt(PVirtualNode pNode)
{
  return pNode && pNode->Data ? NameOf(pNode->Data) : QString();
}

bool TQivSizeArrayBaseListPresenter::IsLimitedRow(PVirtualNode pNode)
{
  // Groups are ruled out before names are compared, so a group row is not highlighted, even while
  // its own filter is active.
  if (!pNode || !pNode->Data || NodeIsFileTypeGroup(pNode))
    return false;
  const QString lLimited = GetLimitedCriteriaName();
  return !lLimited.isEmpty() && lLimited.compare(NameOf(pNode->Data), Qt::CaseInsensitive) == 0;
}

void TQivSizeArrayBaseListPresenter::GetCellStyle(PVirtualNode pNode, int pColumn, TCustomStyleSettings& pStyles)
{
  // The inherited style comes first, so that the highlight colour replaces the background it may
  // have set.
  TInherited::GetCellStyle(pNode, pColumn, pStyles);
  if (IsLimitedRow(pNode))
    pStyles.BackGroundColor = TModelSettings::Current()->LimitElementHighlightColor;
}

std::optional<double> TQivSizeArrayBaseListPresenter::GetPercentBar(PVirtualNode pNode)
{
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  if (!lCurrent || !pNode || !pNode->Data)
    return std::nullopt;
  const TShellColumnId lBase = TModelSettings::Current()->DefaultViewTypeForPercent;
  // The small addend avoids a division by zero and does not show otherwise: 25 of 100 gives 0.25.
  // With a total of 0, an entry of 0 gives 0, and an entry of 5 gives a huge ratio that the clamp
  // brings down to 1. Negative ratios become 0.
  const double lRatio = static_cast<double>(pNode->Data->GetPlainValue(lBase)) /
                        (static_cast<double>(lCurrent->GetPlainValue(lBase)) + 1e-8);
  return std::clamp(lRatio, 0.0, 1.0);
}

// ---- TQivExtensionsListPresenter -------------------------------------------------------------

QString TQivExtensionsListPresenter::GetHintAt(PVirtualNode pNode)
{
  if (!pNode || !pNode->Data || NodeIsFileTypeGroup(pNode))
    return TQivSizeArrayBaseListPresenter::GetHintAt(pNode);
  const QString lKey = NameOf(pNode->Data);
  // Three spellings of "no extension" are accepted: an empty name, the key "." and the translated
  // text "(none)".
  if (lKey.isEmpty() || lKey == QStringLiteral(".") || lKey == ResStr("(none)"))
    return ResStr("No file extension");
  // Both values go into one arg call, which replaces them in a single pass; a "%2" within the file
  // type's name would otherwise be taken for a placeholder.
  return QStringLiteral("%1 (%2)").arg(FileTypeOfExtension(lKey), lKey);
}

Ref<IExpression> TQivExtensionsListPresenter::ExtractSearchExpression()
{
  return CreateFileSearchOptions(TViewTypeHelper::ToMetaData(vt_Name), TStringOperator::EndsWith);
}

TShellColumnId TQivExtensionsListPresenter::GetGroupedDetailsColumn(const QString& pName)
{
  // Differs from GetExtensionDetailsColumn in the format id alone. A group and an extension of the
  // same name get the same mapper index, and the format keeps their columns apart.
  return TShellColumnId(THierarchicalComparer::GroupsFilterFormatId, MapperIndexOf(pName));
}

TShellColumnId TQivExtensionsListPresenter::GetExtensionDetailsColumn(const QString& pName)
{
  return TShellColumnId(THierarchicalComparer::ExtensionsFilterFormatId, MapperIndexOf(pName));
}

bool TQivExtensionsListPresenter::IsOwnFilterFormat(const TFormatId& pFormat) const
{
  // Both formats belong to this list, as it shows groups and extensions together.
  return pFormat == THierarchicalComparer::ExtensionsFilterFormatId ||
         pFormat == THierarchicalComparer::GroupsFilterFormatId;
}

void TQivExtensionsListPresenter::ExpandAll(int pValue)
{
  // Without grouping the top-level rows are extensions with nothing below them. A value of 0 or
  // less collapses the groups.
  if (!TModelSettings::Current()->GroupExtensionsByFileType || !fView)
    return;
  for (int i = 0; i < fView->RootNodeCount(); ++i)
    fView->SetExpanded(fView->RootNode(i), pValue > 0);
}

void TQivExtensionsListPresenter::BeforeRefill()
{
  if (!fView)
    return;
  // Starts afresh each time, so a group collapsed since the last refill is forgotten. The flag
  // stays set even if no group is open, and tells AfterFill that a state was noted.
  fExpandedGroups.clear();
  fHasExpandedGroups = true;
  for (PVirtualNode lNode = fView->GetFirst(); lNode; lNode = fView->GetNext(lNode))
    if (NodeIsFileTypeGroup(lNode) && lNode->Expanded)
      fExpandedGroups.append(NameOf(lNode->Data));
}

void TQivExtensionsListPresenter::AfterFill()
{
  if (!fHasExpandedGroups || !fView)
    return;
  // Matches by name, since the refill made new nodes. Groups are just opened, never closed, and a
  // noted name that no longer occurs is ignored.
  const QSet<QString> lExpanded(fExpandedGroups.begin(), fExpandedGroups.end());
  for (int i = 0; i < fView->RootNodeCount(); ++i)
    if (lExpanded.contains(NameOf(fView->RootNode(i)->Data)))
      fView->SetExpanded(fView->RootNode(i), true);
}

TRecursionLevel TQivExtensionsListPresenter::GetRecursionLevel(const Ref<IMetaDataFormatter>& pObject,
                                                               const TExportSettings& pExportSettings)
{
  TRecursionLevel lResult = TQivSizeArrayBaseListPresenter::GetRecursionLevel(pObject, pExportSettings);
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  if (!lSettings->GroupExtensionsByFileType)
    return lResult;
  // What is open in the list decides here, so no depth limit is set beyond the base's level.
  if (pExportSettings.WYSIWYG) {
    lResult.IncludeExpandedOnly = true;
    return lResult;
  }
  lResult.IncludeExpandedOnly = false;
  lResult.MetaData = TViewTypeHelper::ToMetaData(vt_DirLevel);
  // The limit is a directory level: 1 stops at the groups, while the largest 32-bit signed integer
  // is in practice no limit and lets the extensions through as well.
  lResult.Value = lSettings->ExportGroupsExpanded ? 2147483647.0 : 1.0;
  return lResult;
}

bool TQivExtensionsListPresenter::AllSelectedAreGroups()
{
  // An empty selection must not pass as "all groups", which the loop alone would report. One
  // extension among the selected rows is also enough for false, so a mixed selection gets the
  // captions for extensions.
  if (!fView || fView->SelectedCount() == 0)
    return false;
  for (PVirtualNode lNode = fView->GetFirstSelected(); lNode; lNode = fView->GetNextSelected(lNode))
    if (!NodeIsFileTypeGroup(lNode))
      return false;
  return true;
}

QString TQivExtensionsListPresenter::GetLimitToCriteriaCaption(bool pPlural)
{
  if (AllSelectedAreGroups())
    return pPlural ? ResStr("&Filter by these file groups") : ResStr("&Filter by this file group");
  return pPlural ? ResStr("&Filter by these extensions") : ResStr("&Filter by this extension");
}

QString TQivExtensionsListPresenter::GetAddDetailsColumnCaption(bool pPlural)
{
  if (AllSelectedAreGroups())
    return pPlural ? ResStr("Add column for these file groups to the &Details list")
                   : ResStr("Add column for this file group to the &Details list");
  return pPlural ? ResStr("Add column for these extensions to the &Details list")
                 : ResStr("Add column for this extension to the &Details list");
}

// ---- TQivUsersListPresenter ------------------------------------------------------------------

bool TQivUsersListPresenter::IsOwnFilterFormat(const TFormatId& pFormat) const
{
  return pFormat == THierarchicalComparer::UsersFilterFormatId;
}

Ref<IExpression> TQivUsersListPresenter::ExtractSearchExpression()
{
  // Compares the whole owner name, where the extensions list tests just the end of the file name.
  return CreateFileSearchOptions(TViewTypeHelper::ToMetaData(vt_Owner), TStringOperator::Equals);
}

TShellColumnId TQivUsersListPresenter::GetDetailsColumn(const QString& pName) const
{
  return GetUserDetailsColumn(pName);
}

TShellColumnId TQivUsersListPresenter::GetUserDetailsColumn(const QString& pName)
{
  // Uses the same mapper as the extensions, so the users format is what marks the index as an
  // owner's.
  return TShellColumnId(THierarchicalComparer::UsersFilterFormatId, MapperIndexOf(pName));
}

QString TQivUsersListPresenter::GetLimitToCriteriaCaption(bool pPlural)
{
  return pPlural ? ResStr("&Filter by these users") : ResStr("&Filter by this user");
}

QString TQivUsersListPresenter::GetAddDetailsColumnCaption(bool pPlural)
{
  return pPlural ? ResStr("Add column for these users to the &Details list")
                 : ResStr("Add column for this user to the &Details list");
}
