/*
 * Presents duplicate files as a tree with group nodes at the top and their files as children, and
 * lets the user mark, compare and deduplicate them. Files enter through NodeAdded, which builds
 * the child nodes, and leave through RemoveFromView, which keeps tree, result list and parent
 * links in step and dissolves a group that is down to one file. A group's check mark is derived
 * from its files, so code that changes file marks calls UpdateGroupCheckState afterwards.
 * Deduplication takes a snapshot of the marks, runs in work items, and comes back to
 * DeduplicationFinished, which clears the run and removes the finished files from the view.
 */
#include "windows/search/Search.Presenter.Duplicates.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Streams.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/ThreadPool.h"
#include "search/engine/Search.Results.h"
#include "settings/Qiv.GlobalOptions.Common.h"

#include <memory>
#include <optional>

namespace {

// Gives null for a null node and for node data that is not a hierarchical object.
Ref<IHierarchicalObject> ObjectOf(PVirtualNode pNode)
{
  return pNode ? Supports<IHierarchicalObject>(pNode->Data) : nullptr;
}

bool IsGroupNode(PVirtualNode pNode)
{
  return pNode && Supports<IFileGroup>(pNode->Data);
}

// A box that is checked and being pressed counts as checked; the mixed and disabled states do not.
// The node must not be null.
bool NodeChecked(PVirtualNode pNode)
{
  return pNode->CheckState == csCheckedNormal || pNode->CheckState == csCheckedPressed;
}

// -1, 0 or 1 by the time of last change, then the last access; 0 on a full tie.
int CompareByAge(const Ref<IHierarchicalObject>& pLeft, const Ref<IHierarchicalObject>& pRight)
{
  for (const auto& lTime : {std::pair{pLeft->GetLastChangeDate().Date, pRight->GetLastChangeDate().Date},
                            std::pair{pLeft->GetLastAccessDate().Date, pRight->GetLastAccessDate().Date}})
    if (lTime.first != lTime.second)
      return lTime.first < lTime.second ? -1 : 1;
  return 0;
}

// Sharing denies nothing, so a file that another program holds open can often still be read. An
// EOSError becomes null, which lets VerifyFiles go on with the other files.
std::unique_ptr<TQivFileStream> OpenForCompare(const Ref<IHierarchicalObject>& pItem)
{
  try {
    return std::make_unique<TQivFileStream>(pItem->GetFullPath(), uint32_t(fmOpenRead | fmShareDenyNone));
  } catch (const EOSError&) {
    return nullptr;
  }
}

// The group numbering and the summary stay null here, because the presenter that supplies them is
// still being constructed; its constructor body sets both.
Ref<IViewModelProvider<IHierarchicalObject>> DuplicatesViewModel(const TSearchPresenterCreationParams& pParams)
{
  return Make<TDuplicatesSearchViewModelProvider>(TConcurrentList<Ref<IHierarchicalObject>>::CreateList(),
                                                  pParams.Title, Make<TSearchResultSummary>(pParams.PresenterID),
                                                  nullptr, nullptr);
}

} // namespace

// ---- TDuplicatesSearchViewModelProvider ----------------------------------------------------------

TDuplicatesSearchViewModelProvider::TDuplicatesSearchViewModelProvider(
    const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pResultList, const QString& pTitle,
    const Ref<ISearchResultSummary>& pResultSummary, std::function<Ref<ISearchResultSummary>()> pDeduplicationSummary,
    IGroupIDGenerator* pGroupIdGenerator)
    : TSearchViewModelProvider(pResultList, pTitle, pResultSummary)
    , fDeduplicationSummary(std::move(pDeduplicationSummary))
    , fGroupIdGenerator(pGroupIdGenerator)
{
}

QString TDuplicatesSearchViewModelProvider::GetText(const Ref<IMetaDataFormatter>& pObject,
                                                    const TShellColumnId& pColumn,
                                                    const Ref<IHierarchicalObject>& pCurrentObject,
                                                    const TSizeFormat& pSizeFormat)
{
  if (!TMetaDataHelper::IsViewType(pColumn, vt_GroupID))
    return TSearchViewModelProvider::GetText(pObject, pColumn, pCurrentObject, pSizeFormat);
  // Without a generator, or for an object outside the groups, the number is -1 and the column
  // stays empty.
  const int lGroup = fGroupIdGenerator ? fGroupIdGenerator->GetGroupID(pObject) : -1;
  return lGroup < 0 ? QString() : QString::number(lGroup);
}

// Adds the expected effect of a deduplication to the inherited title. The summary is computed
// afresh on each call that gets past the first test, so its cost grows with the number of listed
// files.
QString TDuplicatesSearchViewModelProvider::GetTitle(TMarkState pMarkState)
{
  const QString lTitle = TSearchViewModelProvider::GetTitle(pMarkState);
  if (pMarkState == ms_UnSpecified || !fDeduplicationSummary)
    return lTitle;
  const Ref<ISearchResultSummary> lSummary = fDeduplicationSummary();
  // GetDeduplicationInformation counts for these three mark states alone; another state would show
  // figures that were not collected.
  if (!lSummary || (pMarkState != ms_All && pMarkState != ms_Checked && pMarkState != ms_Selected))
    return lTitle;
  return lTitle + QStringLiteral(" - ") +
         ResStr("Deduplication will remove {0} duplicates ({1})")
             .replace(QStringLiteral("{0}"), QString::number(lSummary->NumberOfItems(pMarkState)))
             .replace(QStringLiteral("{1}"), TSizeFormat::Default().Format(lSummary->SizeOfItems(pMarkState)));
}

// ---- TDuplicateSearchPresenter -------------------------------------------------------------------

TDuplicateSearchPresenter::TDuplicateSearchPresenter(const TSearchPresenterCreationParams& pParams)
    : TInherited(pParams, DuplicatesViewModel(pParams))
{
  if (auto* lProvider = dynamic_cast<TDuplicatesSearchViewModelProvider*>(fViewModelProvider.get())) {
    // The provider lives no longer than its presenter.
    lProvider->SetGroupIdGenerator(this);
    lProvider->SetDeduplicationSummary([this] { return GetDeduplicationInformation(); });
  }
  if (fView)
    fView->SetCheckSupport(true);
}

TMetaDataArray TDuplicateSearchPresenter::GetDefaultAvailableMetaData() const
{
  return TInherited::GetDefaultAvailableMetaData() + OwnColumns({vt_AverageFileSize});
}

TMetaDataArray TDuplicateSearchPresenter::GetDefaultVisibleMetaData() const
{
  return TInherited::GetDefaultVisibleMetaData() + OwnColumns({vt_Files});
}

// For CSV the group number becomes the first visible column, so that rows of the same group can
// still be recognised in a flat table. Other media get the inherited columns unchanged.
Ref<IViewTypeColumns> TDuplicateSearchPresenter::GetColumnsForMedia(TMediaType pMediaType)
{
  const Ref<IViewTypeColumns> lColumns = TInherited::GetColumnsForMedia(pMediaType);
  if (pMediaType != cmCSV)
    return lColumns;
  Ref<IColumn> lGroupID;
  if (!lColumns->TryGetValue(Own(vt_GroupID), lGroupID)) {
    lColumns->AddColumn(Own(vt_GroupID), TMediaTypes{});
    lGroupID = lColumns->GetColumn(Own(vt_GroupID));
  }
  const Ref<IEnumerator<Ref<IColumn>>> lAll = lColumns->GetEnumerator();
  while (lAll->MoveNext()) {
    Ref<IColumnSettings> lSettings;
    // The other CSV columns move one place back to free position 0: orders 0, 1, 2 become 1, 2, 3.
    // The group column is left out, as its order is set below.
    if (lAll->GetCurrent().get() != lGroupID.get() && lAll->GetCurrent()->GetMedia()->TryGetValue(cmCSV, lSettings))
      lSettings->SetOrder(lSettings->GetOrder() + 1);
  }
  Ref<IColumnSettings> lSettings;
  if (!lGroupID->GetMedia()->TryGetValue(cmCSV, lSettings)) {
    lGroupID->AddMediaType(cmCSV);
    lSettings = lGroupID->GetMedia()->GetItem(cmCSV);
  }
  lSettings->SetVisible(true);
  lSettings->SetOrder(0);
  // The orders were changed directly in the column settings, so the visible order has to be worked
  // out again.
  lColumns->InvalidateVisibleOrder();
  return lColumns;
}

// Lists the group nodes in view order, which also defines the group numbers; the list is empty
// without a view. It is a separate list, so a caller's loop does not depend on the root node count
// while it runs.
QList<PVirtualNode> TDuplicateSearchPresenter::GroupNodes() const
{
  QList<PVirtualNode> lGroups;
  for (int i = 0; fView && i < fView->RootNodeCount(); ++i)
    if (IsGroupNode(fView->RootNode(i)))
      lGroups.append(fView->RootNode(i));
  return lGroups;
}

QList<PVirtualNode> TDuplicateSearchPresenter::FileNodes(PVirtualNode pGroup)
{
  QList<PVirtualNode> lFiles;
  for (const std::unique_ptr<TListNode>& lChild : pGroup->Children)
    lFiles.append(lChild.get());
  return lFiles;
}

// Adds a child node for each member not yet mapped and enters it in the mapper, through which
// GetGroupID and RemoveFromView later find nodes. Nodes that are not groups are left as they are.
void TDuplicateSearchPresenter::NodeAdded(PVirtualNode pNode)
{
  const Ref<IFileGroup> lGroup = pNode ? Supports<IFileGroup>(pNode->Data) : nullptr;
  if (!lGroup)
    return;
  for (const Ref<IHierarchicalObject>& lMember : lGroup->GetChildList()->ToArray()) {
    const Ref<IMetaDataFormatter> lData(lMember);
    // A file can be announced again by the grouping.
    if (GetModelViewMapper()->ContainsKey(lData))
      continue;
    GetModelViewMapper()->Add(lData, fView->AddChild(pNode, lData));
  }
  fView->SetExpanded(pNode, true);
}

void TDuplicateSearchPresenter::AddToSelection(PVirtualNode pNode)
{
  TInherited::AddToSelection(pNode);
  // Selecting a group selects its files as well, but not while the view is inside a BeginUpdate
  // and EndUpdate pair.
  if (IsGroupNode(pNode) && fView->UpdateCount() == 0)
    for (PVirtualNode lFile : FileNodes(pNode))
      fView->SetSelected(lFile, true);
}

// The number is the zero-based position of the group among the current group nodes, and a file
// gets that of its parent. It is not a lasting id: when group 0 is removed, the former group 1
// becomes 0.
int TDuplicateSearchPresenter::GetGroupID(const Ref<IMetaDataFormatter>& pElement)
{
  PVirtualNode lNode = nullptr;
  if (!pElement || !GetModelViewMapper()->TryGetValue(pElement, lNode))
    return -1;
  if (!IsGroupNode(lNode))
    lNode = TListTree::GetParent(lNode);
  return IsGroupNode(lNode) ? GroupNodes().indexOf(lNode) : -1;
}

void TDuplicateSearchPresenter::SetNodeChecked(PVirtualNode pNode, bool pChecked)
{
  // A locked file keeps its mark.
  if (IsDisabledCheckState(pNode->CheckState))
    return;
  fView->SetCheckState(pNode, pChecked ? csCheckedNormal : csUncheckedNormal);
}

// Derives the group's box from its files: with three files, none checked gives unchecked, two give
// mixed, three give checked. A locked file counts as unchecked, so a group holding one cannot
// become fully checked. A group without files ends up unchecked because the zero test comes first.
void TDuplicateSearchPresenter::UpdateGroupCheckState(PVirtualNode pGroup)
{
  int lChecked = 0;
  const QList<PVirtualNode> lFiles = FileNodes(pGroup);
  for (PVirtualNode lFile : lFiles)
    lChecked += NodeChecked(lFile) ? 1 : 0;
  fView->SetCheckState(pGroup, lChecked == 0               ? csUncheckedNormal
                               : lChecked == lFiles.size() ? csCheckedNormal
                                                           : csMixedNormal);
}

// Picks one reference file per group among the files that match pMarkState, then sets the marks
// around it. For three matching files f1, f2, f3, allBut with first checks f2 and f3, only with
// last checks just f3, and uncheck with newest clears the newest and leaves the other two as they
// were. Locked files keep their state throughout, because the changes go through SetNodeChecked.
void TDuplicateSearchPresenter::Check(TCheckAmount pAmount, TCheckSpecification pSpecification, TMarkState pMarkState)
{
  fView->BeginUpdate();
  const QList<PVirtualNode> lGroups = GroupNodes();
  if (pAmount == allBut || pAmount == only)
    for (PVirtualNode lGroup : lGroups)
      for (PVirtualNode lFile : FileNodes(lGroup))
        if (HasMarkState(lFile->Data, pMarkState))
          SetNodeChecked(lFile, false);
  for (PVirtualNode lGroup : lGroups) {
    QList<PVirtualNode> lFiles;
    for (PVirtualNode lFile : FileNodes(lGroup))
      if (HasMarkState(lFile->Data, pMarkState))
        lFiles.append(lFile);
    // No file to choose from means no reference, and first() or last() on an empty list is not
    // allowed. The group's box is still refreshed, since the loop above may have cleared marks.
    if (lFiles.isEmpty()) {
      UpdateGroupCheckState(lGroup);
      continue;
    }
    PVirtualNode lReference = pSpecification == last ? lFiles.last() : lFiles.first();
    if (pSpecification == newest || pSpecification == oldest)
      for (PVirtualNode lFile : std::as_const(lFiles)) {
        // The comparison is strict, so on a tie the earlier file in the list remains the
        // reference. With change times 10:00, 12:00 and 12:00 and differing access times the
        // access time decides; if those are equal too, newest picks the second file.
        const int lOrder = CompareByAge(ObjectOf(lFile), ObjectOf(lReference));
        if ((pSpecification == newest && lOrder > 0) || (pSpecification == oldest && lOrder < 0))
          lReference = lFile;
      }
    for (PVirtualNode lFile : std::as_const(lFiles)) {
      // The reference gets the opposite mark to the others: checked for only, unchecked for the
      // other amounts.
      if (lFile == lReference)
        SetNodeChecked(lFile, pAmount == only);
      else if (pAmount != uncheck)
        SetNodeChecked(lFile, pAmount == allBut);
    }
    UpdateGroupCheckState(lGroup);
  }
  fView->EndUpdate();
}

void TDuplicateSearchPresenter::EnsureOneUncheckedDuplicate()
{
  for (PVirtualNode lGroup : GroupNodes()) {
    const QList<PVirtualNode> lFiles = FileNodes(lGroup);
    // Groups with a single file are passed over, and a locked file is enough to satisfy the rule,
    // as it counts as unchecked.
    if (lFiles.size() < 2 ||
        std::any_of(lFiles.cbegin(), lFiles.cend(), [](PVirtualNode p) { return !NodeChecked(p); }))
      continue;
    SetNodeChecked(lFiles.first(), false);
    UpdateGroupCheckState(lGroup);
  }
}

// Sets one file's mark and, if the settings ask for it, keeps an unchecked file in the group by
// clearing another one, so the user's latest click wins.
void TDuplicateSearchPresenter::SetFileChecked(PVirtualNode pNode, bool pChecked)
{
  PVirtualNode lGroup = TListTree::GetParent(pNode);
  SetNodeChecked(pNode, pChecked);
  if (!IsGroupNode(lGroup))
    return;
  const Ref<TFileSearchOptions> lSettings = TFileSearchOptions::Instance();
  if (pChecked && lSettings && lSettings->EnsureOneUncheckedDuplicate) {
    const QList<PVirtualNode> lFiles = FileNodes(lGroup);
    // Looks for another unchecked file besides pNode. If there is none, the file after pNode is
    // cleared, wrapping round at the end: checking the third of three files, index 2, gives (2 +
    // 1) % 3 = 0 and clears the first.
    if (lFiles.size() > 1 &&
        std::none_of(lFiles.cbegin(), lFiles.cend(), [pNode](PVirtualNode p) { return p != pNode && !NodeChecked(p); }))
      SetNodeChecked(lFiles.at((lFiles.indexOf(pNode) + 1) % lFiles.size()), false);
  }
  UpdateGroupCheckState(lGroup);
}

void TDuplicateSearchPresenter::SetFileLocked(PVirtualNode pNode, bool pLocked)
{
  // Locking also removes an existing check mark, and unlocking does not bring it back. The state
  // is set directly on the view, because SetNodeChecked would refuse to change a locked node.
  fView->SetCheckState(pNode, pLocked ? csUncheckedDisabled : csUncheckedNormal);
  if (PVirtualNode lGroup = TListTree::GetParent(pNode); IsGroupNode(lGroup))
    UpdateGroupCheckState(lGroup);
}

// Marks files outside pFolder in those groups that have at least one file inside it; groups
// without one are left alone. Files inside the folder keep the marks they had.
void TDuplicateSearchPresenter::CheckDuplicatesOutsideFolder(const QString& pFolder, bool pValue, TMarkState pMarkState)
{
  fView->BeginUpdate();
  const auto lInside = [&pFolder](PVirtualNode pFile) {
    const QString lPath = ObjectOf(pFile)->GetFullPath();
    // The folder's own path does not count as lying inside it.
    return TPath::IsSubPathOf(pFolder, lPath) && !TPath::Equals(pFolder, lPath);
  };
  for (PVirtualNode lGroup : GroupNodes()) {
    const QList<PVirtualNode> lFiles = FileNodes(lGroup);
    if (std::none_of(lFiles.cbegin(), lFiles.cend(), lInside))
      continue;
    for (PVirtualNode lFile : lFiles)
      if (!lInside(lFile) && HasMarkState(lFile->Data, pMarkState))
        SetNodeChecked(lFile, pValue);
    UpdateGroupCheckState(lGroup);
  }
  fView->EndUpdate();
}

// Takes a file or a whole group out of the view, the result list and its parent. Null is ignored,
// and an item that was already detached has no parent, so no group is touched for it.
void TDuplicateSearchPresenter::RemoveFromView(const Ref<IHierarchicalObject>& pItem)
{
  if (!pItem)
    return;
  const Ref<ISimpleList<Ref<IHierarchicalObject>>> lList = GetResultList();
  if (const Ref<IFileGroup> lGroup = Supports<IFileGroup>(pItem)) {
    // The loop runs over an array of the members, because clearing a member's parent can change
    // the child list.
    for (const Ref<IHierarchicalObject>& lMember : lGroup->GetChildList()->ToArray()) {
      ItemRemoved(Ref<IMetaDataFormatter>(lMember));
      if (const Ref<IHasParent<Ref<IHierarchicalObject>>> lChild =
              Supports<IHasParent<Ref<IHierarchicalObject>>>(lMember))
        lChild->SetParent(nullptr);
    }
    ItemRemoved(Ref<IMetaDataFormatter>(pItem));
    if (lList)
      lList->Remove(pItem);
    return;
  }
  Ref<IHierarchicalObject> lParent;
  if (const Ref<IHasParent<Ref<IHierarchicalObject>>> lChild = Supports<IHasParent<Ref<IHierarchicalObject>>>(pItem)) {
    // The parent must be fetched before the link is cut, as it decides below what happens to the
    // remaining group.
    lParent = lChild->GetParent();
    lChild->SetParent(nullptr);
  }
  ItemRemoved(Ref<IMetaDataFormatter>(pItem));
  if (lList)
    lList->Remove(pItem);
  const Ref<IFileGroup> lGroup = Supports<IFileGroup>(lParent);
  // A single remaining file is no duplicate, so its group goes too. Of a group A, B, removing B
  // leaves one child; the second call then takes the group branch, which detaches A and returns
  // without recursing further.
  if (lGroup && lGroup->GetChildList()->GetCount() == 1)
    RemoveFromView(lParent);
  else if (lGroup) {
    PVirtualNode lNode = nullptr;
    if (GetModelViewMapper()->TryGetValue(Ref<IMetaDataFormatter>(lParent), lNode))
      UpdateGroupCheckState(lNode);
  }
}

// Compares the first file with the rest byte by byte, then repeats this with those that differ,
// and returns how many files found no equal partner. With pCreateNew false, equal files stay in
// their present group; with true they move to a new one. For contents X, X, Y, Y the first pass
// keeps the X files and the second puts the Y files in a new group, result 0. For X, X, Y, Z the
// files Y and Z each end alone, result 2.
int TDuplicateSearchPresenter::VerifyFiles(THierarchicalObjects pFiles, bool pCreateNew)
{
  if (pFiles.isEmpty())
    return 0;
  // The end of the recursion: a lone file has nothing left to equal.
  if (pFiles.size() == 1) {
    RemoveFromView(pFiles.first());
    return 1;
  }
  const Ref<IHierarchicalObject> lFirst = pFiles.takeFirst();
  const std::unique_ptr<TQivFileStream> lFirstStream = OpenForCompare(lFirst);
  if (!lFirstStream) {
    RemoveFromView(lFirst);
    // The unreadable first file counts as removed, and the others are compared among themselves.
    return 1 + VerifyFiles(pFiles, true);
  }
  THierarchicalObjects lDifferent;
  Ref<TDuplicatesGroup> lNewGroup;
  bool lEqualFound = false;
  for (const Ref<IHierarchicalObject>& lFile : std::as_const(pFiles)) {
    const std::unique_ptr<TQivFileStream> lStream = OpenForCompare(lFile);
    if (!lStream)
      continue;
    if (!lFirstStream->HasSameContent(*lStream)) {
      lDifferent.append(lFile);
      RemoveFromView(lFile);
      continue;
    }
    lEqualFound = true;
    if (!pCreateNew)
      continue;
    // The new group is made at the first match, so files without a partner do not leave an empty
    // group behind. It takes its name from the first file.
    if (!lNewGroup) {
      RemoveFromView(lFirst);
      lNewGroup = Make<TDuplicatesGroup>(lFirst->GetObjectName());
      Supports<IHasParent<Ref<IHierarchicalObject>>>(lFirst)->SetParent(Ref<IHierarchicalObject>(lNewGroup));
    }
    // The file has to leave its old parent before the new one is set; in the other order
    // RemoveFromView would cut the new link.
    RemoveFromView(lFile);
    Supports<IHasParent<Ref<IHierarchicalObject>>>(lFile)->SetParent(Ref<IHierarchicalObject>(lNewGroup));
  }
  if (lNewGroup) {
    if (const Ref<ISimpleList<Ref<IHierarchicalObject>>> lList = GetResultList())
      lList->Add(Ref<IHierarchicalObject>(lNewGroup));
    // The group is announced after its members have been attached, because NodeAdded builds the
    // child nodes from the child list it finds at that moment.
    ItemAdded(Ref<IMetaDataFormatter>(Ref<IHierarchicalObject>(lNewGroup)));
  }
  int lCount = 0;
  if (!lEqualFound) {
    RemoveFromView(lFirst);
    lCount = 1;
  }
  // The differing files shrink by at least one per call, since the first file is taken out each
  // time, so the recursion ends.
  if (!lDifferent.isEmpty())
    lCount += VerifyFiles(lDifferent, true);
  return lCount;
}

int TDuplicateSearchPresenter::CompareSelectedDupGroupBytewise()
{
  if (!fView || fView->SelectedCount() == 0)
    return 0;
  // The groups are collected before any comparison, because VerifyFiles removes nodes and would
  // upset a walk through the selection. The list holds references to the objects, not to nodes
  // that may vanish.
  QList<Ref<IHierarchicalObject>> lGroups;
  for (PVirtualNode lNode = fView->GetFirstSelected(); lNode; lNode = fView->GetNextSelected(lNode))
    if (IsGroupNode(lNode))
      lGroups.append(ObjectOf(lNode));
  fView->BeginUpdate();
  int lTotal = 0;
  const Ref<TFileSearchOptions> lSettings = TFileSearchOptions::Instance();
  for (const Ref<IHierarchicalObject>& lGroup : std::as_const(lGroups)) {
    // VerifyFiles works on this array of members, not on the child list that it changes while
    // regrouping.
    const THierarchicalObjects lFiles = Supports<IFileGroup>(lGroup)->GetChildList()->ToArray();
    if (lFiles.size() >= 2)
      lTotal += VerifyFiles(lFiles, false);
    // Regrouping can leave a group whose files are all checked, so the rule is applied again after
    // each compared group.
    if (lSettings && lSettings->EnsureOneUncheckedDuplicate)
      EnsureOneUncheckedDuplicate();
  }
  fView->EndUpdate();
  TCommonMessageManager::WriteInformation(
      ResStr("{0} files have been removed.").replace(QStringLiteral("{0}"), QString::number(lTotal)));
  return lTotal;
}

// Adds up, for three mark states, how many files a deduplication would replace and their size. It
// reads the current marks and changes nothing.
Ref<ISearchResultSummary> TDuplicateSearchPresenter::GetDeduplicationInformation()
{
  const Ref<TSearchResultSummary> lSummary = Make<TSearchResultSummary>(GetPresenterID());
  for (PVirtualNode lGroup : GroupNodes()) {
    const QList<PVirtualNode> lFiles = FileNodes(lGroup);
    for (TMarkState lState : {ms_All, ms_Selected, ms_Checked}) {
      QList<PVirtualNode> lMatching;
      for (PVirtualNode lFile : lFiles)
        if (HasMarkState(lFile->Data, lState))
          lMatching.append(lFile);
      // One file of a group stays.
      if (!lMatching.isEmpty() && lMatching.size() == lFiles.size())
        lMatching.removeLast();
      for (PVirtualNode lFile : std::as_const(lMatching)) {
        lSummary->ChangeNumberOfItems(lState, 1);
        // A negative size counts as 0, so it cannot lower the total.
        lSummary->ChangeSizeOfItems(lState, std::max<int64_t>(0, ObjectOf(lFile)->GetSize()));
      }
    }
  }
  return lSummary;
}

// Silent mode counts as consent. Otherwise fConfirm decides, and without such a function the
// answer is no and nothing is deduplicated.
bool TDuplicateSearchPresenter::ShowDeduplicationDialog(TMarkState pMarkState)
{
  if (TQIVCommonGlobalOptions::SilentMode())
    return true;
  return fConfirm && fConfirm(pMarkState);
}

void TDuplicateSearchPresenter::DeduplicateFiles(TMarkState pMarkState)
{
  if (!ShowDeduplicationDialog(pMarkState))
    return;
  // fDeduplicationRun exists from here until DeduplicationFinished clears it, and so serves as the
  // mark that a run is in progress.
  if (fDeduplicationRun) {
    TDialog::ShowError(ResStr("Deduplication running"),
                       ResStr("A deduplication is already running. Please wait for the process to finish before a "
                              "new one is started."));
    return;
  }
  // The run gets its own settings object, filled from the shared instance where there is one, so
  // later assignments to that instance's options do not reach it.
  const Ref<TFileSearchOptions> lSettings = Make<TFileSearchOptions>();
  if (const Ref<TFileSearchOptions> lInstance = TFileSearchOptions::Instance())
    lSettings->Assign(*lInstance);
  fDeduplicationRun = std::make_unique<TDeduplicationRun>(lSettings);
  fLastDeduplicated.clear();
  fLastErrors.clear();
  QString lError;
  // OpenLog is called in either case, but a failure is reported only if logging was asked for; the
  // run goes on without a log.
  if (!fDeduplicationRun->OpenLog(lError) && lSettings->DeduplicateLogOperations)
    TDialog::ShowError(ResStr("Error while creating log file"),
                       lError + QStringLiteral("\n\n") + ResStr("The process will continue without a log file"));
  fLogFileName = fDeduplicationRun->LogFileName();
  // The marks are taken now, for every group, before anything changes.
  QList<Ref<TDeduplicationWorkItem>> lWorkItems;
  for (PVirtualNode lGroup : GroupNodes()) {
    QList<TDeduplicationMember> lMembers;
    for (PVirtualNode lFile : FileNodes(lGroup))
      lMembers.append({ObjectOf(lFile), GetViewStates(lFile->Data)});
    lWorkItems.append(fDeduplicationRun->CreateWorkItem(ObjectOf(lGroup), pMarkState, std::move(lMembers), nullptr));
  }
  // Without a user, in this thread and in order; otherwise on a pool of one thread, each
  // work item's results collected on the main thread before the end is handled there.
  if (TQIVCommonGlobalOptions::SilentMode()) {
    for (const Ref<TDeduplicationWorkItem>& lWorkItem : std::as_const(lWorkItems)) {
      lWorkItem->DoWork();
      fDeduplicationRun->Collect(*lWorkItem);
    }
    DeduplicationFinished(false);
    return;
  }
  // The callbacks hold this reference, so the presenter stays alive until the pool's work has been
  // handled. Presenter and pool then refer to each other, which DeduplicationFinished undoes by
  // letting go of the pool.
  const Ref<TDuplicateSearchPresenter> lSelf(this);
  TWorkerPoolConfig lConfig = TWorkerPoolConfig::Create();
  lConfig.MaxRunningThreads = 1;
  lConfig.OnAllWorkItemsFinished = [lSelf](bool pCancelled) {
    QueueOnMainThread([lSelf, pCancelled] { lSelf->DeduplicationFinished(pCancelled); });
  };
  IWorkItems lQueued;
  for (const Ref<TDeduplicationWorkItem>& lWorkItem : std::as_const(lWorkItems)) {
    lWorkItem->SetOnWorkDone([lSelf](const Ref<IWorkItem>& pDone) {
      // A result that arrives after the run has been cleared is dropped.
      if (lSelf->fDeduplicationRun)
        if (auto* lDone = dynamic_cast<TDeduplicationWorkItem*>(pDone.get()))
          lSelf->fDeduplicationRun->Collect(*lDone);
    });
    lQueued.push_back(Ref<IWorkItem>(lWorkItem));
  }
  fDeduplicationThreadPool = Make<TWorkerThreadPoolRefCounted>(lConfig);
  fDeduplicationThreadPool->AddWorkItems(lQueued, TPriority::Normal);
}

// Ends a run, whether completed or cancelled, on the direct path of silent mode as well as on the
// queued one from the pool. fDeduplicationRun must still be set on entry.
void TDuplicateSearchPresenter::DeduplicationFinished(bool pCancelled)
{
  fDeduplicationThreadPool = nullptr;
  fDeduplicationRun->Finish(pCancelled);
  // The results are taken over before the reset below destroys the run that holds them.
  fLastDeduplicated = fDeduplicationRun->DeduplicatedItems();
  fLastErrors = fDeduplicationRun->DeduplicationErrors();
  const THierarchicalObjects lAlreadyLinked = fDeduplicationRun->AlreadyLinkedItems();
  const QString lResult = fDeduplicationRun->ResultText();
  // Cleared before the view is updated and the result is shown, so from here on a new
  // deduplication is no longer turned away.
  fDeduplicationRun.reset();
  fView->BeginUpdate();
  // What already was a link to its kept file is done too.
  for (const Ref<IHierarchicalObject>& lReplaced : fLastDeduplicated + lAlreadyLinked)
    RemoveFromView(lReplaced);
  fView->EndUpdate();
  if (fLastErrors.isEmpty())
    TCommonMessageManager::WriteInformation(lResult);
  else
    TDialog::ShowError(ResStr("Deduplication"), lResult);
}
