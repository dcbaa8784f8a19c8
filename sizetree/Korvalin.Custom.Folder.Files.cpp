// The "[Files]" node, the filtered children of a folder and the on-demand fill of its
// file nodes.
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Debug.h"
#include "model/Qiv.FillsHere.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.Errors.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Korvalin.Custom.SingleFile.h"
#include "sizetree/Korvalin.KeptFiles.h"
#include "sizetree/Qiv.Hierarchical.ChildList.h"

#include <optional>

namespace {

// Inside the renewed fill of a fill future's result (see TFillChildrenFuture::GetResult).
thread_local int tRefilling = 0;

} // namespace

// ---- TFileGroupData ----------------------------------------------------------------------------

TFileGroupData::TFileGroupData(const Ref<IHierarchicalElement>& pParentFolder, IKorvalinRoot* pRoot,
                               const Ref<IHierarchicalBase>& pAssignFrom)
    : TCustomFolderData(pParentFolder, pRoot, false, nullptr)
{
  if (Ref<IFolderData> lSource = Supports<IFolderData>(pAssignFrom)) {
    CopyFrom(lSource);
    SetValue(Own(vt_Folders), 0);
  }
  SetName(ResStr("[Files]"));
  SetAttributes(0);
  Ref<IFolderData> lParent = Supports<IFolderData>(pParentFolder);
  if (!lParent || !lParent->GetSubFolders() || lParent->GetPlainValue(Own(vt_Files)) <= 0)
    return;
  // The parent's file children move below this node: the ancestors keep their totals,
  // and this node already holds the files' sizes through CopyFrom.
  Ref<IFolderData> lSelf(this);
  Ref<IEnumerator<Ref<IFolderData>>> lChildren = lParent->GetSubFolders()->GetEnumerator();
  while (lChildren->MoveNext()) {
    const Ref<IFolderData> lFile = lChildren->GetCurrent();
    if (lFile->GetHierarchicalObjectType() != htFile)
      continue;
    if (Ref<IObservable<Ref<IHierarchicalObject>>> lObservable =
            Supports<IObservable<Ref<IHierarchicalObject>>>(RootPointer()))
      lObservable->Notify(lFile, tvoRemove);
    lFile->SetParentFolder(lSelf, true);
    TContainerHierarchicalElement::SubSizes(lFile, {});
  }
}

QString TFileGroupData::GetFormattedString(const TShellColumnId& pViewType)
{
  if (!TMetaDataHelper::IsViewType(pViewType))
    return TCustomFolderData::GetFormattedString(pViewType);
  switch (TMetaDataHelper::AsViewType(pViewType)) {
  case vt_Name:
  case vt_Title: return ResStr("[%1 Files]").arg(GetFilesCount());
  case vt_DisplayPath:
    if (GetFolderState().Contains(fsRemoving))
      return QString();
    return AppendPathDelimiter(GetFullPath()) + QStringLiteral("*.*");
  case vt_Owner:
  case vt_Extension: {
    const Ref<ICustomAssocSizeArray> lStatistics =
        TMetaDataHelper::AsViewType(pViewType) == vt_Owner ? GetUserSizeArray() : GetExtensionSizeArray();
    if (!lStatistics)
      return QString();
    const QStringList lKeys = lStatistics->GetKeys(true);
    if (lKeys.size() == 1)
      return lStatistics->GetFormattedString(lKeys.first(), Own(vt_Name), TModelSettings::Current()->SizeFormat,
                                             nullptr);
    return lKeys.isEmpty() ? QString() : ResStr("[multiple]");
  }
  case vt_MD5:
  case vt_SHA256: return QString();
  default: return TCustomFolderData::GetFormattedString(pViewType);
  }
}

// ---- children on demand ------------------------------------------------------------------------

Ref<IFuture<Ref<IHierarchicalElementEnumerator>>>
TCustomFolderData::GetEnumeratorFiltered(const TRecursionLevel& pIncludedObjects)
{
  Ref<IFolderData> lSelf(this);
  if (!pIncludedObjects.ShouldInclude(lSelf, true))
    return TEmptyEnumerator<Ref<IHierarchicalElement>>::CreateFuture();
  const bool lMayFill = pIncludedObjects.HierarchicalObjectTypes.Contains(htFile) || RootHas(RootStateLoadedScan);
  // Files found in place may be let go by another reader before the walk below takes them
  // (nobody held them between the check and the walk): they are then filled again.
  for (int lPass = 0;; ++lPass) {
    // Placeholders of compared scans arrive with the comparison of scans.
    if (lMayFill)
      if (Ref<IFolderDataFuture> lFuture = CheckFillFiles(pIncludedObjects, lSelf))
        return lFuture;
    bool lLetGo = false;
    Ref<IHierarchicalElementEnumerator> lResult = TFillChildrenFuture::GetFilteredResult(
        lSelf, pIncludedObjects, false, lMayFill && lPass < TFillChildrenFuture::cRefills ? &lLetGo : nullptr);
    if (!lLetGo)
      return Make<TImmediateFuture<Ref<IHierarchicalElementEnumerator>>>(std::move(lResult));
  }
}

Ref<IFuture<Ref<IHierarchicalElementEnumerator>>>
TCustomFolderData::GetEnumeratorForView(const TRecursionLevel& pIncludedObjects)
{
  // Only where GetEnumeratorFiltered lists at once: a fill of file nodes runs elsewhere.
  if (pIncludedObjects.HierarchicalObjectTypes.Contains(htFile) || RootHas(RootStateLoadedScan) ||
      !pIncludedObjects.ShouldInclude(Ref<IFolderData>(this), true))
    return GetEnumeratorFiltered(pIncludedObjects);
  return Make<TImmediateFuture<Ref<IHierarchicalElementEnumerator>>>(
      TFillChildrenFuture::GetFilteredResult(Ref<IFolderData>(this), pIncludedObjects, true));
}

Ref<IFolderDataFuture> TCustomFolderData::CheckFillFiles(const TRecursionLevel& pIncludedObjects,
                                                         const Ref<IHierarchicalElement>& pFolder)
{
  if (pIncludedObjects.HierarchicalObjectTypes.Contains(htFile))
    if (Ref<IFolderData> lFiles = GetFilesNode())
      return lFiles->CheckFillFiles(pIncludedObjects, pFolder);
  bool lNeeded = false;
  {
    TReadLockGuard lGuard(fLock);
    const TFolderStates lState = GetFolderState();
    if (!lState.Contains(fsScanning) && !lState.Contains(fsRemoving))
      lNeeded = !fSubItems || lState.Contains(fsUpdatePending);
  }
  if (!lNeeded || !RootPointer())
    return nullptr;
  if (!FillNeeded() && !RootHas(RootStateLoadedScan))
    return nullptr;
  Ref<TCustomFolderData> lSelf(this);
  return TFillChildrenFuture::CreateAndQueue(pFolder, pIncludedObjects, [lSelf]() { lSelf->FillFiles(); });
}

bool TCustomFolderData::FillNeeded() const
{
  return GetFilesCount() > 0 && RootHas(RootStateValid) && !RootHas(RootStateScanning | RootStateSingleItems);
}

void TCustomFolderData::FillFiles()
{
  bool lClaimed = false;
  WaitForStateChanges([this, &lClaimed] {
    lClaimed = TryClaimUpdate();
    return lClaimed || GetFolderState().Contains(fsRemoving);
  });
  if (!lClaimed)
    return;
  Ref<IFolderData> lSelfData(this);
  std::optional<TUpdateClaimScope> lClaim(std::in_place, *this);
  if (SubItems())
    return; // a fill or refresh that ran meanwhile already made the children
  IKorvalinRoot* lRoot = KorvalinRoot();
  if (!lRoot)
    return;
  const bool lLoaded = IsLoadedScanFolder();
  // The files the scan kept of the folder stand in for reading it again; else the folder
  // is read.
  const TKeptFileList lKept = lLoaded ? TKeptFileList() : TakeKeptFiles(lRoot);
  Ref<TKeptFileList::TReader> lKeptReader;
  Ref<IHierarchicalEnumerator> lEnumerator;
  if (!lKept.IsEmpty())
    lKeptReader = Make<TKeptFileList::TReader>(lKept, KeptFilesFolder()->GetFullPath());
  else
    lEnumerator = lRoot->CreateEnumerator({heoNoRecursive}, Ref<IHierarchicalBase>(this));
  if (!lEnumerator && !lKeptReader)
    return;
  const Ref<IHierarchicalBase> lItem =
      lKeptReader ? Ref<IHierarchicalBase>(lKeptReader) : Ref<IHierarchicalBase>(lEnumerator);
  // An enumerator that tells its entries' status hands each file node of a local root its
  // owner.
  IRawEntrySource* const lRaw =
      TCustomFileData::IsLocalOwnerPath(lRoot->GetPath()) ? DynamicCast<IRawEntrySource>(lItem.get()) : nullptr;
  const auto lNext = [&lKeptReader, &lEnumerator] { return lKeptReader ? lKeptReader->Next() : lEnumerator->Next(); };
  Ref<IFolderData> lStarted;
  Ref<IHierarchicalElement> lSelf(this);
  try {
    while (lNext() && !RootHas(RootStateStopped) && !GetFolderState().Contains(fsRemoving)) {
      if (lItem->IsFolder()) {
        if (lLoaded)
          CreateChild(lSelf, lRoot, htFolder, lItem);
        continue;
      }
      if (lLoaded && HasSubFolders() && !lStarted)
        lStarted = Make<TFileGroupData>(nullptr, lRoot, nullptr);
      Ref<IFolderData> lFile =
          CreateChild(lStarted ? Ref<IHierarchicalElement>(lStarted) : lSelf, lRoot, htFile, lItem);
      if (lRaw)
        if (TCustomFileData* lFileData = DynamicCast<TCustomFileData>(lFile.get()))
          lFileData->KeepFilledOwner(*lRaw);
      if (lStarted)
        lStarted->AddSizesRecursive(lFile);
    }
  } catch (const EOSError& lError) {
    TDebug::Log(QStringLiteral("Filling the files of %1 failed: %2").arg(GetFullPath(), lError.Message()));
    const TFolderStates lState = GetFolderState();
    if (lError.ErrorCode == ERROR_PATH_NOT_FOUND) {
      if (lState.Contains(fsIsRoot) || lState.Contains(fsIsXMLImport) || lState.Contains(fsIsDummyForComparison))
        return;
      // The folder vanished. The claim goes first: the parent's removal waits for the
      // claims of the nodes it takes along.
      lClaim.reset();
      Ref<IFolderData> lParent = GetParentFolder();
      if (GetHierarchicalObjectType() == htFileCollection && lParent)
        lParent->Remove(true);
      else
        Remove(true);
      return;
    }
    // Any other failure is the folder's error, shown with it; the items read before it
    // stay.
    SetValue(Own(vt_ErrorCode), QVariant(int32_t(lError.ErrorCode)));
    SetValue(Own(vt_Error), QVariant(lError.Message()));
  }
  if (lStarted) {
    CreateChild(lSelf, lRoot, htFileCollection, lStarted);
    lStarted->Remove(false);
  }
}

bool TCustomFolderData::TakeKeptFileRecords(QList<Ref<IHierarchicalElement>>& pRecords)
{
  IKorvalinRoot* const lRoot = KorvalinRoot();
  if (!lRoot || !FillNeeded() || RootHas(RootStateLoadedScan) || IsLoadedScanFolder())
    return false;
  // A root that keeps no lists (a run that asked for no files) leaves the claim alone.
  IKeptFilesHolder* const lHolder = DynamicCast<IKeptFilesHolder>(lRoot);
  if (!lHolder || !lHolder->KeptFiles().IsKeeping())
    return false;
  // Fills and refreshes take the claim: the children stay as they are while it is held.
  // One that holds it now makes the files itself; they are then read from the tree.
  if (!TryClaimUpdate())
    return false;
  const TUpdateClaimScope lClaim(*this);
  {
    TReadLockGuard lGuard(fLock);
    const TFolderStates lState = GetFolderState();
    if (lState.Contains(fsScanning) || lState.Contains(fsRemoving) || fSubItems)
      return false;
  }
  const TKeptFileList lKept = TakeKeptFiles(lRoot);
  if (lKept.IsEmpty())
    return false;
  // As FillFiles makes its file nodes, without putting them in the child list: each record
  // names this node its parent, so that its path and shares are the node's.
  const Ref<TKeptFileList::TReader> lReader = Make<TKeptFileList::TReader>(lKept, KeptFilesFolder()->GetFullPath());
  const Ref<IHierarchicalBase> lItem(lReader);
  const bool lOwners = TCustomFileData::IsLocalOwnerPath(lRoot->GetPath());
  const Ref<IHierarchicalElement> lSelf(this);
  while (lReader->Next() && !RootHas(RootStateStopped)) {
    const Ref<TFileData> lFile = Make<TFileData>(lSelf, lRoot, lItem);
    if (lOwners)
      lFile->KeepFilledOwner(*lReader);
    pRecords.append(Ref<IHierarchicalElement>(lFile));
  }
  return true;
}

Ref<IHierarchicalElementEnumerator> TCustomFolderData::KeptFileRows(const TRecursionLevel& pIncludedObjects)
{
  const Ref<IFolderData> lSelf(this);
  if (!pIncludedObjects.HierarchicalObjectTypes.Contains(htFile) || !pIncludedObjects.ShouldInclude(lSelf, true))
    return nullptr;
  // The files lie below the "[Files]" node of a folder that has one, else below the folder.
  const Ref<IFolderData> lFilesNode = GetHierarchicalObjectType() == htFolder ? GetFilesNode() : nullptr;
  TCustomFolderData* const lHolder = lFilesNode ? DynamicCast<TCustomFolderData>(lFilesNode.get()) : this;
  if (!lHolder)
    return nullptr;
  QList<Ref<IHierarchicalElement>> lRecords;
  if (!lHolder->TakeKeptFileRecords(lRecords))
    return nullptr;
  // The order of GetFilteredResult after a fill: the node's children (a fill appends its
  // files after them), then those of its "[Files]" node.
  QList<Ref<IHierarchicalElement>> lResult;
  for (const Ref<IFolderData>& lChild : ChildrenSnapshot()) {
    Ref<IHierarchicalElement> lElement(lChild);
    if (pIncludedObjects.ShouldIncludeElement(lElement, false))
      lResult.append(std::move(lElement));
  }
  for (Ref<IHierarchicalElement>& lRecord : lRecords)
    if (pIncludedObjects.ShouldIncludeElement(lRecord, false))
      lResult.append(std::move(lRecord));
  return Make<TChildList>(std::move(lResult));
}

Ref<IFolderData> TCustomFolderData::KeptFilesFolder()
{
  // A "[Files]" node lists its folder's files.
  if (GetHierarchicalObjectType() == htFileCollection)
    if (Ref<IFolderData> lParent = GetParentFolder())
      return lParent;
  return Ref<IFolderData>(this);
}

TKeptFileList TCustomFolderData::TakeKeptFiles(IKorvalinRoot* pRoot)
{
  IKeptFilesHolder* const lHolder = DynamicCast<IKeptFilesHolder>(pRoot);
  if (!lHolder)
    return {};
  return lHolder->KeptFiles().Take(KeptFilesFolder());
}

void TCustomFolderData::DropKeptFiles()
{
  if (IKeptFilesHolder* const lHolder = DynamicCast<IKeptFilesHolder>(KorvalinRoot()))
    lHolder->KeptFiles().Drop();
}

bool TCustomFolderData::ReleaseFilledFiles()
{
  if (GetHierarchicalObjectType() == htFolder) {
    const Ref<IFolderData> lFilesNode = GetFilesNode();
    if (TCustomFolderData* lFiles = DynamicCast<TCustomFolderData>(lFilesNode.get()))
      return lFiles->ReleaseFilledFiles();
  }
  // Only what CheckFillFiles makes again: the files of a live scan's folder.
  if (!RootPointer() || GetFilesCount() <= 0 || !RootHas(RootStateValid) ||
      RootHas(RootStateScanning | RootStateSingleItems | RootStateLoadedScan))
    return false;
  if (!TryClaimUpdate())
    return false;
  Ref<TSubFolderList> lList;
  {
    // Fills and refreshes take the claim: the children stay as they are while it is held.
    TUpdateClaimScope lClaim(*this);
    if (GetFolderState().Contains(fsScanning))
      return false;
    // Readers take the children under the node lock: with the list and every file held by
    // nobody else now, no reader is still walking them.
    TWriteLockGuard lGuard(fLock);
    if (!fSubItems || fSubItems->Items().isEmpty() || !fSubItems->Items().isDetached())
      return false;
    for (const Ref<IFolderData>& lChild : fSubItems->Items()) {
      if (lChild->GetHierarchicalObjectType() != htFile)
        return false;
      const auto* lCounted = DynamicCast<const TRefCounted<TObject>>(lChild.get());
      if (!lCounted || lCounted->RefCount() > 1)
        return false;
    }
    lList.Swap(fSubItems);
  }
  if (!lList)
    return false;
  // As Unload: the root is not told, since the files stay in the tree's totals and in the
  // list of the largest files; only their nodes go. The list is this thread's alone now.
  const QList<Ref<IFolderData>> lFiles = lList->TakeAll();
  for (const Ref<IFolderData>& lFile : lFiles)
    lFile->Unload(false);
  // The unloaded nodes have left their root: this only lets them go, as the list's Dispose.
  for (const Ref<IFolderData>& lFile : lFiles)
    lFile->Remove(false);
  return true;
}

// ---- TFillChildrenFuture -----------------------------------------------------------------------

TFillChildrenFuture::TFillChildrenFuture(const Ref<IFolderData>& pFolder, const TRecursionLevel& pIncludedObjects,
                                         std::function<void()> pProc)
    : TFuture<Ref<IHierarchicalElementEnumerator>>(
          Supports<ICancellationIndicator>(pFolder ? pFolder->GetScanRoot() : nullptr))
    , fFolder(pFolder)
    , fIncludedObjects(pIncludedObjects)
    , fProc(std::move(pProc))
{
}

Ref<IFolderDataFuture> TFillChildrenFuture::CreateAndQueue(const Ref<IHierarchicalElement>& pFolder,
                                                           const TRecursionLevel& pIncludedObjects,
                                                           std::function<void()> pProc)
{
  Ref<TFillChildrenFuture> lFuture =
      Make<TFillChildrenFuture>(Supports<IFolderData>(pFolder), pIncludedObjects, std::move(pProc));
  if (TFillsHereScope::Active()) {
    // As a worker of the pool runs it: a failure leaves the future cancelled.
    if (lFuture->GetStatus() != TTaskStatus::Canceled) {
      lFuture->SetStatus(TTaskStatus::Running);
      try {
        lFuture->DoWork();
      } catch (...) {
        lFuture->SetStatus(TTaskStatus::Canceled);
      }
      if (lFuture->GetStatus() != TTaskStatus::Canceled)
        lFuture->SetStatus(TTaskStatus::Completed);
      lFuture->Finished();
    }
    return lFuture;
  }
  TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lFuture), TPriority::Normal);
  return lFuture;
}

void TFillChildrenFuture::DoWork()
{
  if (fProc)
    fProc();
}

Ref<IHierarchicalElementEnumerator> TFillChildrenFuture::GetResult()
{
  // Another reader that was done with the files lets them go whenever nobody holds them:
  // between the fill and this reader, or between a check and the walk that takes them.
  // Then they are filled again, a few times at most. The refill's own reader (one level
  // down) only walks: its list is not the one handed out.
  if (!fFolder || tRefilling > 0)
    return GetFilteredResult(fFolder, fIncludedObjects);
  for (int lPass = 0;; ++lPass) {
    if (const Ref<IFolderDataFuture> lAgain = fFolder->CheckFillFiles(fIncludedObjects, fFolder)) {
      struct TDepth
      {
        TDepth() { ++tRefilling; }
        ~TDepth() { --tRefilling; }
      } lDepth;
      lAgain->GetValue();
    }
    bool lLetGo = false;
    Ref<IHierarchicalElementEnumerator> lResult =
        GetFilteredResult(fFolder, fIncludedObjects, false, lPass < cRefills ? &lLetGo : nullptr);
    if (!lLetGo)
      return lResult;
  }
}

Ref<IHierarchicalElementEnumerator> TFillChildrenFuture::GetFilteredResult(const Ref<IFolderData>& pFolder,
                                                                           const TRecursionLevel& pIncludedObjects,
                                                                           bool pMarkShown, bool* pFilesLetGo)
{
  QList<Ref<IHierarchicalElement>> lResult;
  if (!pFolder)
    return Make<TChildList>(std::move(lResult));
  // Sizes and allocated sizes of the tree's nodes are never negative: a least size of 0 or
  // less leaves nothing out, and the test need not read each child's value.
  const TRecursionLevel* lLevel = &pIncludedObjects;
  TRecursionLevel lWithoutThreshold;
  if (pIncludedObjects.Value <= 0 &&
      (pIncludedObjects.MetaData == Own(vt_Size) || pIncludedObjects.MetaData == Own(vt_Allocated))) {
    lWithoutThreshold = pIncludedObjects;
    lWithoutThreshold.MetaData = Own(vt_DirLevel);
    lWithoutThreshold.Value = TRecursionLevel::Full().Value;
    lLevel = &lWithoutThreshold;
  }
  // A level that tests nothing but a child's removal and kind: the tree's nodes hand out
  // those children in one walk under their lock.
  const bool lStateAndKindOnly = lLevel->MetaData == Own(vt_DirLevel) &&
                                 lLevel->Value == TRecursionLevel::Full().Value && lLevel->FilterSmallerThan <= 0 &&
                                 lLevel->MarkState != ms_Selected && lLevel->MarkState != ms_Checked &&
                                 !lLevel->IncludeInitializedOnly && !lLevel->IncludeExpandedOnly;
  // The states the walk by kind read while marking; given up when another walk adds to
  // the list (its children are then marked by the fill itself).
  std::vector<uint8_t> lShown;
  bool lShownWhole = pMarkShown && lStateAndKindOnly;
  // A node with files to fill that had no list when walked: its files were let go.
  const auto lNoteLetGo = [pFilesLetGo](TCustomFolderData* pNode, bool pNoList) {
    if (pFilesLetGo && pNoList && pNode->FillNeeded())
      *pFilesLetGo = true;
  };
  auto lAddIncluded = [&](const Ref<IFolderData>& pFrom) {
    TCustomFolderData* const lNode = DynamicCast<TCustomFolderData>(pFrom.get());
    bool lNoList = false;
    if (lStateAndKindOnly && lNode) {
      lNode->AppendChildrenOfKinds(lLevel->HierarchicalObjectTypes, lResult, lShownWhole ? &lShown : nullptr, &lNoList);
      lNoteLetGo(lNode, lNoList);
      return;
    }
    lShownWhole = false;
    // The children as the folder holds them under its lock: a fill of its files may add
    // to the list meanwhile (a reader of the sub-folders alone does not wait for it).
    QList<Ref<IFolderData>> lChildren;
    if (lNode) {
      lChildren = lNode->ChildrenSnapshot(&lNoList);
      lNoteLetGo(lNode, lNoList);
    } else if (const Ref<IFolderDataList> lList = pFrom->GetSubFolders()) {
      const Ref<IEnumerator<Ref<IFolderData>>> lWalk = lList->GetEnumerator();
      while (lWalk->MoveNext())
        lChildren.append(lWalk->GetCurrent());
    }
    // The included children move over: the snapshot's end then touches only the others.
    lResult.reserve(lResult.size() + lChildren.size());
    // Each child is converted once, with its snapshot's count: the test takes the element
    // itself, not a counted copy.
    for (qsizetype lIndex = 0; lIndex < lChildren.size(); ++lIndex) {
      TChildList::PrefetchAhead(lChildren, lIndex);
      Ref<IHierarchicalElement> lElement = Ref<IHierarchicalElement>::Adopt(lChildren[lIndex].Detach());
      if (lLevel->ShouldIncludeElement(lElement, false))
        lResult.append(std::move(lElement));
    }
  };
  lAddIncluded(pFolder);
  const qsizetype lOwn = lResult.size();
  if (pIncludedObjects.HierarchicalObjectTypes.Contains(htFile) && pFolder->GetHierarchicalObjectType() == htFolder)
    if (Ref<IFolderData> lFiles = pFolder->GetFilesNode())
      lAddIncluded(lFiles);
  const Ref<TChildList> lList = Make<TChildList>(std::move(lResult), Ref<IHierarchicalElement>(pFolder), lOwn);
  if (lShownWhole)
    lList->SetShownStates(std::move(lShown));
  return lList;
}
