/*
 * Shows the content of the window's current folder as rows of a list, keeps the rows in step with
 * the model and runs commands on the selected ones. A request to show an object goes from Update
 * through the main thread's queue to ApplyUpdate, which either re-sorts or calls FillList. Model
 * notifications enter at DoUpdateElement, which drops them, turns them into an Update or passes
 * them to HandleElement. Between request and execution the next object waits in fUpcomingNode,
 * under its own lock. File commands go to the operations of the shown folder's root, while steps
 * into and out of folders go through the presenter manager.
 */
#include "presenters/lists/Qiv.Presenter.Details.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Debug.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "model/Qiv.SizeData.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.DragManager.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/viewmodels/Qiv.ViewModels.Details.h"

#include <cmath>

namespace {

// The Windows volume property of free space.
constexpr TFormatId cVolumeFreeSpaceFormat = TFormatId::Make(0x9B174B35, 0x40FF, 0x11D2, 0xA27E00C04FC30871ull);

// A missing node and a row whose data is no hierarchical element both give null, so callers need
// one check.
Ref<IHierarchicalElement> DetailsElementOf(PVirtualNode pNode)
{
  return pNode ? Supports<IHierarchicalElement>(pNode->Data) : nullptr;
}

// Identities are compared because one object can be reached through interface pointers with
// different addresses. Two nulls do not count as the same object.
bool SameDetailsObject(const Ref<IInterface>& pLeft, const Ref<IInterface>& pRight)
{
  return pLeft && pRight && ObjectIdentity(pLeft.get()) == ObjectIdentity(pRight.get());
}

// A scan of pElement's root is requested or running, or a comparison is being prepared.
bool DetailsRootIsBusy(const Ref<IHierarchicalObject>& pElement)
{
  // One of the three flags is enough. A null element, or one without a root, counts as not busy.
  const Ref<IHierarchicalRoot> lRoot = pElement ? pElement->GetRoot() : nullptr;
  return lRoot && (lRoot->GetState() & (rsInitializing | rsScanning | rsComparing)) != 0;
}

} // namespace

// ---- TQivDiskSpaceListPresenter --------------------------------------------------------------

bool TQivDiskSpaceListPresenter::InvokeCommandOnSelected(const TShellCommand& pOperation)
{
  // Where the settings do not let the lists run files' default actions, the command is
  // taken and nothing is done.
  if (pOperation == saDefault && !TModelSettings::Current()->PerformDefaultActionsOnFiles)
    return true;
  // The root is taken from the folder shown, not from the selected rows, so a command goes to one
  // root's operations.
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lCurrent ? lCurrent->GetRoot() : nullptr;
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(lRoot);
  if (!lOperations)
    return false;
  // The plain action serves to pick the case here; the operations still receive pOperation itself.
  const TShellAction lAction = pOperation;
  // A list whose empty area takes drops takes pastes the same way: into the folder it
  // shows, whatever is selected. Any other list pastes only into its one selected folder.
  if (lAction == saPaste && dynamic_cast<const IBackgroundDroppable*>(this)) {
    // The cast above asks for the object's dynamic type, so it succeeds for a derived list such as
    // TQivDetailsListPresenter although this class does not implement the interface.
    lOperations->InvokeOperation(THierarchicalObjects{Ref<IHierarchicalObject>(lCurrent)}, pOperation);
    return true;
  }
  // This is a list returned by value: filtering and expanding it below leaves the selection in the
  // view as it is.
  THierarchicalObjects lSelection = GetSelectedObjects();
  // The size is tested first, so constFirst is not reached on an empty selection.
  if (lAction == saPaste && (lSelection.size() != 1 || !lSelection.constFirst() ||
                             lSelection.constFirst()->GetHierarchicalObjectType() != htFolder))
    return false;
  // Unsuitable items are dropped one by one instead of refusing the command. With a root's top
  // folder and two files selected, a delete goes on with the two files. Null entries go for every
  // action.
  lSelection.removeIf([lAction](const Ref<IHierarchicalObject>& pItem) {
    if (!pItem)
      return true;
    if (lAction == saDelete || lAction == saDeleteNoUndo)
      return HasState(Supports<IHierarchicalElement>(pItem), fsIsRoot);
    return false;
  });
  // Files nodes are replaced by their files before the emptiness test, so InvokeOperation does not
  // get an empty list.
  THierarchicalObjectsHelper::ExpandFileCollections(lSelection);
  if (lSelection.isEmpty())
    return false;
  lOperations->InvokeOperation(lSelection, pOperation);
  // True means that the command was handed over; it says nothing about the outcome of the
  // operation.
  return true;
}

// False leaves the key to the caller. TQivDetailsListPresenter ends up here for the keys it does
// not handle itself.
bool TQivDiskSpaceListPresenter::KeyDown(int pKeyCode)
{
  (void)pKeyCode;
  return false;
}

// ---- TQivDetailsListPresenter: columns -------------------------------------------------------

TMetaDataArray TQivDetailsListPresenter::DetailsAvailableColumns()
{
  TMetaDataArray lResult = DefaultListPresenterColumns();
  lResult += OwnColumns({vt_Cost, vt_Folders});
  // This column is identified by a format id and a number instead of a vt_ value, so it is
  // appended by itself between the two OwnColumns groups to keep its place in the order.
  lResult.append(TShellColumnId(cVolumeFreeSpaceFormat, 2));
  lResult += OwnColumns({vt_MD5, vt_Percent, vt_SHA256});
  return lResult;
}

TMetaDataArray TQivDetailsListPresenter::GetDefaultAvailableMetaData() const
{
  // Forwarding to the static function keeps the set of an instance and the set asked for without
  // one identical.
  return DetailsAvailableColumns();
}

TMetaDataArray TQivDetailsListPresenter::DetailsAdditionalColumns()
{
  TMetaDataArray lResult = AdditionalListPresenterColumns();
  lResult += OwnColumns({vt_SizeChange, vt_SizeChangePercent});
  return lResult;
}

TMetaDataArray TQivDetailsListPresenter::GetAdditionallyAvailableMetaData() const
{
  return DetailsAdditionalColumns();
}

Ref<IViewTypeColumns> TQivDetailsListPresenter::GetColumns()
{
  // Lists under another id, such as the folder content preview's, keep their own set, so changing
  // their columns leaves the main set alone.
  if (GetPresenterID() != PresenterIDDetailsList)
    return TInherited::GetColumns();
  const Ref<IViewTypeColumns> lMain = Supports<IViewTypeColumns>(TModelSettings::Current()->Columns);
  if (!lMain)
    return TInherited::GetColumns();
  // This getter can change the header, so with a view it belongs on the main thread. Counts are
  // compared, not ids: 7 header columns against 8 in the set are applied again, while a mere
  // change of order is left to HeaderColumnsChanged.
  if (fView && fView->HeaderColumns().size() != lMain->GetCount())
    fView->SetHeaderColumns(lMain->GetColumnIds());
  return lMain;
}

void TQivDetailsListPresenter::CreateDefaultColumns()
{
  // The main column set exists already where settings are; without them the list keeps
  // a set of its own.
  if (GetPresenterID() == PresenterIDDetailsList && Supports<IViewTypeColumns>(TModelSettings::Current()->Columns))
    return;
  TInherited::CreateDefaultColumns();
}

void TQivDetailsListPresenter::HeaderColumnsChanged(bool pAllViews)
{
  // The ids are set even if GetColumns has just compared the counts, because moving a column
  // changes the order but not the count.
  if (fView)
    if (const Ref<IViewTypeColumns> lColumns = GetColumns())
      fView->SetHeaderColumns(lColumns->GetColumnIds());
  if (!pAllViews)
    return;
  if (const Ref<IPresenterManager<IHierarchicalElement>> lManager = GetPresenterManager())
    lManager->UpdatePresenters(GetCurrentHierarchicalObject(), ualFull);
}

// ---- updates ---------------------------------------------------------------------------------

void TQivDetailsListPresenter::ApplyViewOptions()
{
  TInherited::ApplyViewOptions();
  if (fView)
    fView->SetCheckSupport(TModelSettings::Current()->ShowCheckBoxesInDetails);
}

Ref<IHierarchicalElement> TQivDetailsListPresenter::ExchangeUpcomingNode(Ref<IHierarchicalElement> pNode)
{
  // The previous object is returned instead of being released here, so its last reference cannot
  // go while the lock is held.
  std::lock_guard lGuard(fUpcomingLock);
  return std::exchange(fUpcomingNode, std::move(pNode));
}

Ref<IHierarchicalElement> TQivDetailsListPresenter::GetUpcomingNode() const
{
  // The copy is made under the lock; the caller's reference then keeps the object alive even if
  // another thread replaces the field.
  std::lock_guard lGuard(fUpcomingLock);
  return fUpcomingNode;
}

void TQivDetailsListPresenter::Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  if (pToDisplay)
    TDebug::Log(QStringLiteral("TQivDetailsListPresenter.Update(/) called for: ") +
                pToDisplay->GetFormattedString(Own(vt_DisplayPath)));
  if (IsCancellationRequested()) {
    // IsDestroying is tested before a reference to this is taken, because a counted reference
    // cannot keep alive an object that is already being destroyed.
    if (pToDisplay || IsDestroying())
      return;
    Ref<TQivDetailsListPresenter> lSelf(this);
    TQivThread::Synchronize([lSelf, pUpdateLevel] { lSelf->ApplyUpdate(nullptr, pUpdateLevel); });
    return;
  }
  (void)ExchangeUpcomingNode(pToDisplay);
  // The body runs after the caller's event, on the main thread; the closure keeps the
  // presenter and the object alive until then, and a disposed presenter drops it.
  Ref<TQivDetailsListPresenter> lSelf(this);
  // The upcoming object is recorded before the body is queued, so a removal notified in between
  // can already see what will be shown next.
  QueueOnMainThread([lSelf, pToDisplay, pUpdateLevel] {
    if (!lSelf->IsCancellationRequested())
      lSelf->ApplyUpdate(pToDisplay, pUpdateLevel);
  });
}

void TQivDetailsListPresenter::ApplyUpdate(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  // Read before the base update changes the current object; the comparison below needs the old
  // one.
  const Ref<IHierarchicalElement> lBefore = GetCurrentHierarchicalObject();
  // A refill would take the row away from under the user's editor, so the update is given up. A
  // shown folder that is being removed takes precedence over the edit.
  if (fView && fView->IsEditing() && !(lBefore && IsBeingRemoved(lBefore)))
    return;
  // The qualified call goes straight to the base list's code; a virtual call would return to this
  // class's Update and queue the work again.
  TQivBaseListPresenter<IHierarchicalElement>::Update(pToDisplay, pUpdateLevel);
  const Ref<IHierarchicalElement> lNow = GetCurrentHierarchicalObject();
  {
    // The field is cleared only if it still names the object now shown. After Update(A) and
    // Update(B) in quick succession, the body for A finds B here and leaves it for the second
    // body.
    std::lock_guard lGuard(fUpcomingLock);
    if (fUpcomingNode && lNow.get() == fUpcomingNode.get())
      fUpcomingNode = nullptr;
  }
  if (!fView)
    return;
  // With the same object and less than a full update the rows stay and just their order is
  // renewed. Another object, or ualFull, needs a refill.
  if (pUpdateLevel < ualFull && lNow.get() == lBefore.get()) {
    ReSort();
    return;
  }
  FillList();
}

void TQivDetailsListPresenter::FillList()
{
  TDebug::Log(QStringLiteral("TQivDetailsListPresenter.FillList"));
  if (!fView)
    return;
  TListTree* lView = fView.get();
  // An open update bracket means that other code is changing the tree; filling inside it would mix
  // two sets of changes.
  if (lView->UpdateCount() > 0) {
    TDebug::Log(QStringLiteral("Not re-filling Details View as its UpdateCount is >0 and so another method is "
                               "currently working on it."));
    return;
  }
  // Row updates still waiting belong to the old rows; the fill below reads the model afresh.
  UpdateQueue()->Clear();
  lView->BeginUpdate();
  // Sort work must stop before the rows it deals with are replaced.
  CancelSortWork();
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  // A refill of the folder shown (its scan or refresh ended, a files node came) keeps the
  // rows the user selected and the focused one: a command given right after it still
  // acts on them.
  QList<Ref<IMetaDataFormatter>> lSelected;
  Ref<IMetaDataFormatter> lFocused;
  // After a change of folder the identities differ and both lists stay empty, so no selection is
  // carried from one folder to another.
  if (lCurrent && ObjectIdentity(lCurrent.get()) == fFilledFolder) {
    // The rows' data objects are kept, not the node pointers, since the fill makes new nodes.
    for (PVirtualNode lNode = lView->GetFirstSelected(); lNode; lNode = lView->GetNextSelected(lNode))
      lSelected.append(lNode->Data);
    if (const PVirtualNode lFocus = lView->FocusedNode())
      lFocused = lFocus->Data;
  }
  const Ref<IFormatterMapper> lMapper = GetModelViewMapper();
  // Selection and focus have to be collected before this: afterwards the mapper knows just the
  // rows added by this fill.
  lMapper->Reset();
  // If filling is not possible, the folder is being removed or there is no model, no rows are
  // added, but control still reaches EndUpdate to balance BeginUpdate.
  if (CanFillList() && !IsBeingRemoved(lCurrent))
    if (const Ref<IViewModelRows> lRows =
            fViewModelProvider ? fViewModelProvider->ComputeViewModel(lCurrent) : nullptr) {
      // Null rows are skipped here because AddToView raises an exception for them.
      const Ref<IEnumerator<Ref<IMetaDataFormatter>>> lWalk = lRows->GetEnumerator();
      while (lWalk->MoveNext())
        if (const Ref<IMetaDataFormatter> lRow = lWalk->GetCurrent())
          AddToView(lRow, nullptr);
    }
  // Objects without a row after the fill drop out of the selection. If three were selected and one
  // is gone, the other two are selected again.
  for (const Ref<IMetaDataFormatter>& lRow : lSelected) {
    PVirtualNode lNode = nullptr;
    if (lMapper->TryGetValue(lRow, lNode))
      lView->SetSelected(lNode, true);
  }
  PVirtualNode lFocusNode = nullptr;
  if (lFocused && lMapper->TryGetValue(lFocused, lFocusNode))
    lView->SetFocusedNode(lFocusNode);
  // Null when nothing is shown, so the next fill has no selection to restore.
  fFilledFolder = lCurrent ? ObjectIdentity(lCurrent.get()) : nullptr;
  // The flag must be set before EndUpdate and stay set through SortTree; the destructor of lEnd
  // clears it on leaving the function, also after an exception.
  fNoSortDelay = true;
  struct TEndFill
  {
    TQivDetailsListPresenter* Self;
    ~TEndFill() { Self->fNoSortDelay = false; }
  } lEnd{this};
  lView->EndUpdate();
  // A negative sort column means that the list is unsorted and the rows stay in the view model's
  // order.
  if (lView->SortColumn() >= 0)
    SortTree();
  // Each completed fill sets or empties the hint, so it does not outlast the pending state it
  // describes.
  fBusyHint = lCurrent && lCurrent->GetFolderState().Contains(fsUpdatePending)
                  ? ResStr("This folder is currently being updated. Results may be incomplete. Please wait.")
                  : QString();
}

void TQivDetailsListPresenter::AddToView(const Ref<IMetaDataFormatter>& pElement,
                                         const Ref<IMetaDataFormatter>& pParent)
{
  if (!pElement)
    throw EArgumentNilException(QStringLiteral("pFolder"));
  // FillList and ItemAdded both add rows through this method, so neither can bring back an item
  // whose removal has begun.
  if (IsBeingRemoved(Ref<IInterface>(pElement.get())))
    return;
  TInherited::AddToView(pElement, pParent);
}

void TQivDetailsListPresenter::DoUpdateElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation)
{
  if (!pElement)
    return;
  // Folders and files nodes change constantly while their root is busy, so their tvoChanged is
  // dropped. tvoFinished for the same folder still passes.
  if (pOperation == tvoChanged && pElement->GetHierarchicalObjectType() != htFile && DetailsRootIsBusy(pElement))
    return;
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  if (!lCurrent) {
    // Nothing shown: only a new scan root's folder is taken (the list switches to it).
    if (pOperation == tvoAdd && !pElement->GetParent())
      Update(pElement, ualFull);
    return;
  }
  // Items found during the scan get their rows from the refill at its end. As this test comes
  // first, a new root's folder does not displace a folder that is still scanning either.
  if (pOperation == tvoAdd && lCurrent->GetFolderState().Contains(fsScanning))
    return;
  // An added element without a parent is the top folder of a new root, so the list switches to it.
  if (pOperation == tvoAdd && !pElement->GetParent()) {
    Update(pElement, ualFull);
    return;
  }
  // The list is emptied unless another object is already due. If A is shown and Update(B) is
  // queued, an Update(nullptr) for the removal of A would run after B's and wipe B's rows.
  if (pOperation == tvoRemove && SameDetailsObject(pElement, lCurrent)) {
    const Ref<IHierarchicalElement> lUpcoming = GetUpcomingNode();
    if (!lUpcoming || SameDetailsObject(lUpcoming, pElement)) {
      Update(nullptr, ualFull);
      return;
    }
  }
  // A files node stands for its files, so its removal concerns several rows at once and is handled
  // by a refill.
  if (pOperation == tvoRemove && pElement->GetHierarchicalObjectType() == htFileCollection &&
      SameDetailsObject(pElement->GetParent(), lCurrent)) {
    Update(lCurrent, ualFull);
    return;
  }
  // These two are passed on wherever the element sits in the tree; the parent test below is for
  // the remaining operations.
  if (pOperation == tvoFinished || pOperation == tvoRemove) {
    HandleElement(Ref<IInterface>(pElement.get()), pOperation);
    return;
  }
  // The distance of 1 limits this to direct children. With A shown, a change to A/B passes, one to
  // A/B/C does not.
  if (!pElement->GetParent() || IsParentElementOf(lCurrent, pElement, 1))
    HandleElement(Ref<IInterface>(pElement.get()), pOperation);
}

void TQivDetailsListPresenter::ItemAdded(const Ref<IMetaDataFormatter>& pItem)
{
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pItem);
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  // A new files node brings the rows of its files, which a single AddToView would not cover.
  if (lElement && lElement->GetHierarchicalObjectType() == htFileCollection) {
    Update(lCurrent, ualFull);
    return;
  }
  if (!lCurrent || !lCurrent->GetFolderState().Contains(fsUpdatePending))
    fBusyHint.clear();
  // Rows that are no hierarchical elements have no visibility to ask for and are added; a null
  // item is ignored.
  if (!pItem || (lElement && !IsShownInViews(lElement)))
    return;
  AddToView(pItem, nullptr);
  // A row added after the fill takes its place in the list's order with the next re-sort.
  if (fView && fView->SortColumn() >= 0)
    ReSort();
}

void TQivDetailsListPresenter::ItemChanged(const Ref<IMetaDataFormatter>& pItem)
{
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pItem);
  if (!lElement)
    return;
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  // A change of the shown folder itself while the list has no rows may mean that it now has
  // content, so it is filled anew.
  if (lCurrent && lElement.get() == lCurrent.get() && fView && fView->RootNodeCount() == 0) {
    Update(lCurrent, ualFull);
    return;
  }
  // A changed value can move the row. While the root is busy the sort is left out, as the values
  // are still in motion.
  if (lElement->GetRoot() && !DetailsRootIsBusy(lElement))
    ReSort();
  TInherited::ItemChanged(pItem);
}

// ---- commands --------------------------------------------------------------------------------

bool TQivDetailsListPresenter::KeyDown(int pKeyCode)
{
  // Backspace counts as consumed even at a top folder, where NavigateUp finds no parent and does
  // nothing.
  if (pKeyCode == cListKeyBackspace) {
    NavigateUp();
    return true;
  }
  return TInherited::KeyDown(pKeyCode);
}

void TQivDetailsListPresenter::NavigateUp()
{
  // The manager's current object is used, not this list's, which may lag behind while an update is
  // queued. A parent can be found only when the manager exists, so the call below needs no check.
  const Ref<IPresenterManager<IHierarchicalElement>> lManager = GetPresenterManager();
  const Ref<IHierarchicalElement> lCurrent = lManager ? lManager->GetCurrentHierarchicalObject() : nullptr;
  if (const Ref<IHierarchicalElement> lParent = lCurrent ? lCurrent->GetParent() : nullptr)
    lManager->SetCurrentHierarchicalObject(lParent);
}

bool TQivDetailsListPresenter::InvokeCommandOnSelected(const TShellCommand& pOperation)
{
  const Ref<IPresenterManager<IHierarchicalElement>> lManager = GetPresenterManager();
  // This case comes before the base class, whose settings check would otherwise swallow the step
  // into a folder. A single file or several selected folders go on to the base.
  if (pOperation == saDefault && lManager && fView && fView->SelectedCount() == 1)
    if (const Ref<IHierarchicalElement> lFolder = DetailsElementOf(fView->GetFirstSelected()))
      if (lFolder->GetHierarchicalObjectType() == htFolder) {
        lManager->SetCurrentHierarchicalObject(lFolder);
        return true;
      }
  return TInherited::InvokeCommandOnSelected(pOperation);
}

Ref<IDropTarget> TQivDetailsListPresenter::GetBackgroundDropTarget()
{
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lCurrent ? lCurrent->GetRoot() : nullptr;
  if (!lRoot || !Supports<IRootOperations>(lRoot))
    return nullptr;
  // GetDropTarget belongs to the concrete TDragManager, so a drag manager of another class yields
  // no target here.
  const Ref<TDragManager> lDrags = Supports<TDragManager>(Supports<IDragManager>(GetPresenterManager()));
  return lDrags ? lDrags->GetDropTarget(Ref<IHierarchicalObject>(lCurrent)) : nullptr;
}

// ---- selection, states, export ---------------------------------------------------------------

QList<Ref<IBasicSizeData>> TQivDetailsListPresenter::GetSelectedItems()
{
  QList<Ref<IBasicSizeData>> lResult;
  // The first selected row decides for the whole selection whether snapshots can be made.
  PVirtualNode lNode = fView ? fView->GetFirstSelected() : nullptr;
  // The scan's nodes answer no IBasicSizeData of their own (their sizes are read by
  // column); a snapshot is made of them as of any size data.
  if (!lNode || (!Supports<IBasicSizeData>(lNode->Data) && !Supports<IHierarchicalObject>(lNode->Data)))
    return lResult;
  // A row without data contributes a null entry, which keeps the result aligned with the
  // selection; callers must expect nulls.
  for (; lNode; lNode = fView->GetNextSelected(lNode))
    lResult.append(lNode->Data ? Ref<IBasicSizeData>(Make<TSizeData>(lNode->Data, TMetaDataArray{})) : nullptr);
  return lResult;
}

void TQivDetailsListPresenter::SetStateInView(const Ref<IMetaDataFormatter>& pElement, TViewState pViewState,
                                              bool pEnable)
{
  if (pViewState != vsSelected) {
    TInherited::SetStateInView(pElement, pViewState, pEnable);
    return;
  }
  Ref<TQivDetailsListPresenter> lSelf(this);
  // The row is looked up inside the closure, since mapper and tree belong to the main thread and a
  // refill may have replaced the node. An element without a row is ignored.
  ExecuteInMainThread([lSelf, pElement, pEnable] {
    PVirtualNode lNode = nullptr;
    if (lSelf->fView && lSelf->GetModelViewMapper()->TryGetValue(pElement, lNode))
      lSelf->fView->SetSelected(lNode, pEnable);
  });
}

TRecursionLevel TQivDetailsListPresenter::GetRecursionLevel(const Ref<IMetaDataFormatter>& pObject,
                                                            const TExportSettings& pExportSettings)
{
  // Of the base's result just the QueryablePresenter is used; level and object types are set here.
  const TRecursionLevel lStates = TInherited::GetRecursionLevel(pObject, pExportSettings);
  TRecursionLevel lResult = TRecursionLevel::Create(
      Own(vt_DirLevel), 0.0, false, THierarchicalObjectTypes{htFolder, htFile}, lStates.QueryablePresenter);
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pObject);
  if (!lElement)
    return lResult;
  const Ref<IHierarchicalRoot> lRoot = lElement->GetRoot();
  // Otherwise the limit is one below the object's own level: an object at level 2 gives 3.0.
  if (lElement->GetFolderState().Contains(fsIsRoot) && lRoot && (lRoot->GetState() & rsVirtual))
    lResult.Value = 0.0;
  else
    lResult.Value = static_cast<double>(lElement->GetPlainValue(Own(vt_DirLevel)) + 1);
  return lResult;
}

// ---- what a view draws -----------------------------------------------------------------------

QString TQivDetailsListPresenter::GetHintText(PVirtualNode pNode, int pColumn, bool& pMultiLine)
{
  // Set before the first return, so the caller's variable is defined on every path.
  pMultiLine = false;
  if (!pNode || !pNode->Data || !fViewModelProvider)
    return QString();
  QString lText = fViewModelProvider->GetText(pNode->Data, GetColumnId(pColumn), GetCurrentHierarchicalObject(),
                                              TModelSettings::Current()->SizeFormat);
  if (!lText.contains(QStringLiteral(" | "), Qt::CaseInsensitive))
    return lText;
  const QString lBreak = QStringLiteral("\r\n");
  lText.replace(QStringLiteral(" | "), lBreak, Qt::CaseInsensitive);
  // Each pass removes one space after every break, so up to two padding spaces go. "A |   B"
  // becomes a break with two spaces before B, then one, then none.
  for (int i = 0; i < 2; ++i)
    lText.replace(lBreak + QLatin1Char(' '), lBreak);
  pMultiLine = true;
  // Trimming also removes a break left at the end by an empty last part: "A | " ends up as "A".
  return lText.trimmed();
}

std::optional<double> TQivDetailsListPresenter::GetPercentBar(PVirtualNode pNode)
{
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  if (!lCurrent || lCurrent->GetFolderState().Contains(fsScanning) || !pNode || !pNode->Data)
    return std::nullopt;
  const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pNode->Data);
  if (!lObject)
    return std::nullopt;
  // The share is an integer in millionths: 250000 gives 0.25.
  const double lRatio = static_cast<double>(THierarchicalComparer::GetPercentOfParent(lObject)) / 1000000.0;
  // The negated form matters: NaN fails every comparison, so a plain "< 0.0" would let it through.
  if (!(lRatio >= 0.0))
    return std::nullopt;
  // A share above the whole is cut, so 1200000 fills the bar exactly.
  return std::min(lRatio, 1.0);
}

bool TQivDetailsListPresenter::IsGhosted(PVirtualNode pNode)
{
  const Ref<IHierarchicalElement> lElement = DetailsElementOf(pNode);
  if (!lElement)
    return false;
  const int64_t lAttributes = lElement->GetPlainValue(Own(vt_Attributes));
  // The mask holds the Windows hidden (0x2) and system (0x4) bits: 0x22 is greyed, 0x20 is not.
  // NoPlainValue is ruled out first, because its bits are no attributes.
  return (lAttributes != NoPlainValue && (lAttributes & (0x2 | 0x4)) != 0) ||
         lElement->GetFolderState().Contains(fsIsDummyForComparison);
}

TImageIndex TQivDetailsListPresenter::GetOverlayImage(PVirtualNode pNode)
{
  const Ref<IHierarchicalElement> lElement = DetailsElementOf(pNode);
  if (!lElement || lElement->GetFolderState().Contains(fsIsRoot))
    return -1;
  const Ref<IPending> lPending = Supports<IPending>(lElement);
  // Scanning or waiting wins over an error, so an item with both shows the scanning overlay until
  // it is done.
  if (lElement->GetFolderState().Contains(fsScanning) || (lPending && lPending->IsPending()))
    return cScanningOverlay;
  if (!lElement->GetFormattedString(Own(vt_Error)).isEmpty())
    return cErrorOverlay;
  return -1;
}

// ---- creation --------------------------------------------------------------------------------

Ref<IPresenter<IHierarchicalElement>>
CreateDetailsListPresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pManager)
{
  // The id serves twice: for the view model's title and as the presenter's own id, by which
  // GetColumns chooses the shared main column set.
  return Make<TQivDetailsListPresenter>(nullptr, pManager,
                                        Ref<IViewModelProvider<IHierarchicalElement>>(Make<TDetailsViewModelProvider>(
                                            TPresenterIDHelper::ToDisplayName(PresenterIDDetailsList))),
                                        PresenterIDDetailsList, nullptr);
}

// ---- the folder content preview's list ---------------------------------------------------------

QString TFolderContentPreviewPresenter::GetTitle(TMarkState)
{
  // The title is fixed and ignores the mark state, since the display name of this list's id could
  // not supply one.
  return ResStr("Folder content list");
}
