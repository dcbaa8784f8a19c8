/*
 * Connects a list shown in a tree control to the model: it maps elements to nodes, answers the
 * tree's questions about cells and order, and keeps the column set, the selection and the preview
 * up to date. Element changes are queued from the calling thread, bundled by an aggregator and
 * applied to the tree on the main thread. A sort begun by the tree passes StartOperation, which
 * can let it run, or stop it and ask for a later one through ReSort and RunResort. Result lists
 * fill the same tree from an observed list. fWorkLock guards the update queue and the pending work
 * items.
 */
#include "presenters/lists/Qiv.Presenter.Lists.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/shell/Qiv.Shell.Types.PropertyValue.h"
#include "core/threading/ThreadPool.h"
#include "model/Qiv.MetaData.Cache.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.Presenter.Columns.h"

#include <QMap>
#include <QSet>
#include <algorithm>

namespace {

using TColumnSets = ISimpleDictionary<TPresenterID, Ref<IViewTypeColumns>>;

// The lists' column sets: the settings' own dictionary once they published it, else one
// kept for the process (a run without settings, tests).
Ref<TColumnSets> ListColumnSets()
{
  // The settings are asked on each call, so a dictionary published later is used from then on.
  // Column sets put into the process-wide one before that are not carried over here.
  if (const Ref<TColumnSets> lPublished = Supports<TColumnSets>(TModelSettings::Current()->ListPresenterColumns))
    return lPublished;
  static const Ref<TColumnSets> sOwn = Ref<TColumnSets>(Make<TPresenterColumnsDictionary>(false));
  return sOwn;
}

// pType is written only when the result is true. Callers pass an uninitialised variable and must
// not read it after false.
bool IsOwn(const TShellColumnId& pColumn, TViewType& pType)
{
  if (!TMetaDataHelper::IsViewType(pColumn))
    return false;
  pType = TMetaDataHelper::AsViewType(pColumn);
  return true;
}

// Own columns whose values are computed in the background and cached: a sort by one of
// them computes the values first.
bool NeedsSortPreparation(const TShellColumnId& pColumn)
{
  TViewType lType;
  // A column that is no view type of the program, such as a shell property, counts as one to
  // prepare as well. View types not listed in the switch are sorted without a preparation.
  if (!IsOwn(pColumn, lType))
    return true;
  switch (lType) {
  case vt_Owner:
  case vt_Permissions:
  case vt_Version:
  case vt_Hardlinks:
  case vt_ADS:
  case vt_MD5:
  case vt_UserFullName:
  case vt_OfficeAuthor:
  case vt_OfficeLastSaveDate:
  case vt_SHA256:
  case vt_InheritPermissions:
  case vt_OwnPermissions:
  case vt_LinkTarget:
  case vt_Description:
  case vt_VersionCount:
  case vt_ImageIndex: return true;
  default: return false;
  }
}

// Combined with a property number this forms a complete column id, for example with 206 in the
// additional columns or 208 in the multi-select filter columns.
constexpr TFormatId cPermissionChangeFormat = TFormatId::Make(0xF074E564, 0x364D, 0x42FA, 0xB8483BA8DCB31D0Eull);

} // namespace

// ---- sort preparation ----------------------------------------------------------------------

// Computes the values of the sort column for every mapped element on a worker, so that the
// tree sorts with cached values; then asks the list for a re-sort.
template <class T>
class TQivBaseListPresenter<T>::TListSortPreparationWorkItem : public TBasicWorkItem
{
public:
  // The base class is built first and so still sees the parameter pPresenterToResort before it is
  // moved away. fProgress then has to go through the member fPresenterToResort, which must stay
  // declared ahead of it because members are initialised in declaration order.
  TListSortPreparationWorkItem(Ref<IFormatterMapper> pMapper, const TShellColumnId& pSortType,
                               Ref<TQivBaseListPresenter<T>> pPresenterToResort, QString pCaption)
      : TBasicWorkItem(Ref<ICancellationIndicator>(pPresenterToResort.get()))
      , fMapper(std::move(pMapper))
      , fSortType(pSortType)
      , fPresenterToResort(std::move(pPresenterToResort))
      , fProgress(fPresenterToResort->CreateListProgress(QString()))
      , fCaption(std::move(pCaption))
  {
  }

  // Runs through the mapper's elements and leaves by one of two ends: canceled, without a re-sort,
  // or completed, with one. StartOperation reads the status afterwards to decide whether the sort
  // may run or has to be prepared again.
  void DoWork() override
  {
    const Ref<ISimpleReadOnlyDictionary<Ref<IMetaDataFormatter>, PVirtualNode>> lMap =
        Supports<ISimpleDictionary<Ref<IMetaDataFormatter>, PVirtualNode>>(fMapper);
    if (!lMap)
      return;
    fProgress->SetMax(lMap->GetCount());
    // With the caption "Owner" the text becomes "Calculating data to sort by Owner".
    fProgress->SetCaption(ResStr("Calculating data to sort by {0}").replace(QStringLiteral("{0}"), fCaption));
    fProgress->Show();
    const Ref<IEnumerator<TPair<Ref<IMetaDataFormatter>, PVirtualNode>>> lPairs = lMap->GetEnumerator();
    while (lPairs->MoveNext()) {
      WaitWhilePaused();
      // Tested before each element, so a cancellation waits at most for the value being computed
      // at that moment.
      if (GetStatus() == TTaskStatus::Canceled || IsApplicationTerminated()) {
        fProgress->Close();
        return;
      }
      // The text itself is thrown away, the call is made to get the value computed and cached.
      // Keys that are no hierarchical object are passed over but still count as a step.
      if (const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(lPairs->GetCurrent().Key))
        (void)lObject->GetFormattedString(fSortType);
      fProgress->StepIt(1, QString(), QString());
    }
    // The status has to be Completed before ReSort is called. The sort that follows comes back to
    // StartOperation, which would take any other uncanceled status for work still going on and
    // stop the sort again.
    SetStatus(TTaskStatus::Completed);
    fPresenterToResort->ReSort();
    fProgress->Close();
  }

  TShellColumnId SortType() const { return fSortType; }

private:
  const Ref<IFormatterMapper> fMapper;
  const TShellColumnId fSortType;
  // A counted reference that keeps the presenter alive as long as this item. The presenter holds
  // the item in turn, until StartOperation or CancelSortWork lets go of it.
  const Ref<TQivBaseListPresenter<T>> fPresenterToResort;
  const Ref<IQivProgressControl> fProgress;
  const QString fCaption;
};

// ---- construction --------------------------------------------------------------------------

template <class T>
TQivBaseListPresenter<T>::TQivBaseListPresenter(std::shared_ptr<TListTree> pView,
                                                const Ref<IPresenterManager<T>>& pPresenterManager,
                                                const Ref<IViewModelProvider<T>>& pViewModelProvider,
                                                const TPresenterID& pPresenterID, const Ref<IViewTypeColumns>& pColumns)
    : TInherited(pPresenterManager, pPresenterID)
    , fView(pView ? std::move(pView) : std::make_shared<TListTree>())
    , fViewModelProvider(pViewModelProvider)
    , fObservers(Make<TObservable<Ref<ISelectable<IBasicSizeData>>>>())
    , fMarkStateObservable(Make<TMarkStateObservable>())
    , fModelViewMapper(Make<TFolderDataTreeNodeMapper<IMetaDataFormatter>>(fView.get()))
    , fUpdateQueue(Make<TUpdateQueue<Ref<IMetaDataFormatter>>>())
    , fPendingColumns(pColumns)
{
  // Remembered so that Update can notice a changed setting and rebuild the header columns then.
  fLastDefaultViewType = TModelSettings::Current()->DefaultViewTypeForPercent;
  // The aggregators' closures hold the presenter without a count: Dispose ends them first.
  TQivBaseListPresenter* lSelf = this;
  fUpdateAggregator = Make<TUpdateAggregator>([lSelf] { lSelf->ProcessUpdateQueue(); }, false, 500, true);
  // The object to show is fetched when the refresh runs and not when it was requested, so the
  // refresh works on whatever is current by then.
  fFullRefreshAggregator = Make<TUpdateAggregator>(
      [lSelf] { lSelf->Update(lSelf->GetCurrentHierarchicalObject(), ualFull); }, false, 500, true);
  BindView();
}

// The columns given to the constructor wait in fPendingColumns until this point, because virtual
// calls made during construction do not reach a derived class. The exchange empties the field, so
// the columns are handed over once.
template <class T>
void TQivBaseListPresenter<T>::AfterConstruction()
{
  TInherited::AfterConstruction();
  // Now the class is complete: its default columns are its own.
  if (const Ref<IViewTypeColumns> lColumns = std::exchange(fPendingColumns, nullptr))
    SetColumns(lColumns);
  else
    GetColumns();
  if (fView)
    ApplyViewOptions();
}

// The handlers capture a plain pointer to the presenter. A handler added here therefore also needs
// its reset in UnbindView, else the tree could call into a presenter that no longer exists.
template <class T>
void TQivBaseListPresenter<T>::BindView()
{
  TListTree* lView = fView.get();
  lView->OnCompareNodes = [this](PVirtualNode p1, PVirtualNode p2, int pColumn) {
    return CompareNodes(p1, p2, pColumn);
  };
  lView->OnGetSortKeys = [this](const std::vector<PVirtualNode>& pNodes, int pColumn, std::vector<int64_t>& pKeys) {
    return GetSortKeys(pNodes, pColumn, pKeys);
  };
  lView->OnGetTieTexts = [this](const std::vector<PVirtualNode>& pNodes, int pColumn, std::vector<QString>& pTexts,
                                int& pDirection) { return GetTieTexts(pNodes, pColumn, pTexts, pDirection); };
  lView->OnChange = [this] { SelectionChanged(); };
  lView->OnAddToSelection = [this](PVirtualNode pNode) { AddToSelection(pNode); };
  lView->OnRemoveFromSelection = [this](PVirtualNode pNode) { RemoveFromSelection(pNode); };
  lView->OnStartOperation = [this](TVTOperationKind pKind) { StartOperation(pKind); };
  lView->OnEndOperation = [this](TVTOperationKind pKind) { EndOperation(pKind); };
  lView->OnUpdating = [this](bool pStarting) { Updating(pStarting); };
}

// The tree is held by a shared pointer and can outlive the presenter, so each of the nine handlers
// set in BindView is taken away again.
template <class T>
void TQivBaseListPresenter<T>::UnbindView()
{
  if (!fView)
    return;
  TListTree* lView = fView.get();
  lView->OnCompareNodes = nullptr;
  lView->OnGetSortKeys = nullptr;
  lView->OnGetTieTexts = nullptr;
  lView->OnChange = nullptr;
  lView->OnAddToSelection = nullptr;
  lView->OnRemoveFromSelection = nullptr;
  lView->OnStartOperation = nullptr;
  lView->OnEndOperation = nullptr;
  lView->OnUpdating = nullptr;
}

// Several interfaces are implemented by parts of the presenter, and the query is handed on to the
// part concerned. If that part is absent the answer is nullptr, and the base class is not asked.
template <class T>
void* TQivBaseListPresenter<T>::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<IMarkStateObservable>() || pQuery.Is<IObservable<TMarkState>>())
    return fMarkStateObservable ? fMarkStateObservable->QueryInterface(pQuery) : nullptr;
  if (pQuery.Is<ISelectionObservable>())
    return fObservers ? fObservers->QueryInterface(pQuery) : nullptr;
  if (pQuery.Is<IImageFileExportable>()) {
    const Ref<IImageFileExportable> lView = GetPictureView();
    return lView ? lView->QueryInterface(pQuery) : nullptr;
  }
  if (pQuery.Is<IThumbnailView>())
    return fThumbnailView ? fThumbnailView->QueryInterface(pQuery) : nullptr;
  // Compiled only into the list of IHierarchicalElement, since the interface asked for is that of
  // the same element type. After Dispose the query falls through to the base class.
  if constexpr (std::is_same_v<T, IHierarchicalElement>)
    if (pQuery.Is<IViewModelProvider<IHierarchicalElement>>() && !fDisposed) {
      // An exporter given the list reads its rows through the view model, in the list's
      // order.
      // The view model follows the list's sort (SortTree, SortBy, HeaderClick).
      return fViewModelProvider ? fViewModelProvider->QueryInterface(pQuery) : nullptr;
    }
  return TInherited::QueryInterface(pQuery);
}

template <class T>
void TQivBaseListPresenter<T>::Dispose()
{
  // The flag is raised before any work is ended. ReSort and UpdatePreview test it under fWorkLock
  // before they store an item, so a late call either stored its item in time to be ended below or
  // sees the flag and stores none. A second Dispose returns at once.
  if (fDisposed.exchange(true))
    return;
  TInherited::Dispose();
  CancelSortWork();
  SetPictureView(nullptr);
  fThumbnailView = nullptr;
  {
    std::lock_guard lGuard(fWorkLock);
    if (fUpdatePreviewWorkItem)
      fUpdatePreviewWorkItem->Terminate();
    fUpdatePreviewWorkItem = nullptr;
  }
  if (fObservers)
    fObservers->Dispose();
  if (const Ref<IDisposable> lMapper = Supports<IDisposable>(fModelViewMapper))
    lMapper->Dispose();
  if (fUpdateAggregator)
    fUpdateAggregator->Dispose();
  if (fFullRefreshAggregator)
    fFullRefreshAggregator->Dispose();
  // The tree itself is not destroyed here, it just loses its way back to the presenter.
  UnbindView();
}

// ---- the tree ------------------------------------------------------------------------------

template <class T>
void TQivBaseListPresenter<T>::AddToView(const Ref<IMetaDataFormatter>& pElement,
                                         const Ref<IMetaDataFormatter>& pParent)
{
  // Null and elements that already have a node are ignored, so an element is added once however
  // often it is reported.
  if (!pElement || fModelViewMapper->ContainsKey(pElement))
    return;
  // A parent has to be in the mapper already for the new node to be placed below it, so parents
  // must be added ahead of their children.
  PVirtualNode lParent = nullptr;
  if (pParent)
    fModelViewMapper->TryGetValue(pParent, lParent);
  PVirtualNode lNode = fView->AddChild(lParent, pElement);
  fModelViewMapper->Add(pElement, lNode);
}

template <class T>
bool TQivBaseListPresenter<T>::IsEmpty()
{
  // Emptiness is judged by the displayed object and not by the number of rows.
  // TQivResultListPresenter has its own version that counts nodes.
  return !this->GetCurrentHierarchicalObject();
}

// Tells whether rows should be built and sets the message for an empty list on the way. The two
// are independent: a pending update and a symbolic link set a message and still return true. The
// checks run from the general to the special, and a later message replaces an earlier one.
template <class T>
bool TQivBaseListPresenter<T>::CanFillList()
{
  // Cleared first, so that the message of the folder shown before does not stay behind when no
  // check sets a new one.
  fView->SetEmptyListMessage(QString());
  const Ref<T> lCurrent = this->GetCurrentHierarchicalObject();
  if (!lCurrent) {
    fView->SetEmptyListMessage(ResStr("No folder is selected"));
    return false;
  }
  // Something that is no hierarchical object has no root, state or counts to check, so it may be
  // filled without further questions.
  const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(lCurrent);
  if (!lObject)
    return true;
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lObject);
  const Ref<IHierarchicalRoot> lRoot = lObject->GetRoot();
  // A file, a folder on its way out and an object without a live root are all treated as if no
  // folder were selected. The test for a missing root comes before its state is read, here and in
  // the next check.
  if (lObject->GetHierarchicalObjectType() == htFile || (lElement && lElement->GetFolderState().Contains(fsRemoving)) ||
      !lRoot || (lRoot->GetState() & rsDisposed)) {
    fView->SetEmptyListMessage(ResStr("No folder is selected"));
    return false;
  }
  if (lRoot->GetState() & rsInitializing) {
    fView->SetEmptyListMessage(ResStr("This folder is currently being scanned. Please wait."));
    return false;
  }
  // Both counts must be exactly 0. A folder with 0 files and 3 folders goes on to the check for a
  // pending update.
  if (lObject->GetPlainValue(Own(vt_Files)) == 0 && lObject->GetPlainValue(Own(vt_Folders)) == 0) {
    const QString lError = lObject->GetFormattedString(Own(vt_Error));
    fView->SetEmptyListMessage(lError.isEmpty() ? ResStr("This folder is empty") : lError);
    const int64_t lAttributes = lObject->GetPlainValue(Own(vt_Attributes));
    // The special value NoPlainValue has to be excluded first, because its bits say nothing about
    // attributes. After that, 0x410 & 0x400 gives 0x400 and takes the link branch, while 0x10 &
    // 0x400 gives 0 and does not.
    if (lAttributes != NoPlainValue && (lAttributes & 0x400) != 0) {
      const QString lTarget = lObject->GetFormattedString(Own(vt_LinkTarget));
      if (!lTarget.isEmpty())
        fView->SetEmptyListMessage(ResStr("This folder is a symbolic link. For links to external targets, you can "
                                          "enable the option to follow these links in the Options dialog.") +
                                   QStringLiteral("\r\n") +
                                   ResStr("Link target: {0}").replace(QStringLiteral("{0}"), lTarget));
      else
        fView->SetEmptyListMessage(ResStr("This folder is a symbolic link, whose target can not be resolved."));
      // A link without content returns true, unlike the ordinary empty folder further down.
      return true;
    }
    // While the folder is still being scanned, having no content yet is normal, so this message
    // replaces the one about an empty folder or an error.
    if (lElement && lElement->GetFolderState().Contains(fsScanning))
      fView->SetEmptyListMessage(ResStr("This folder is currently being scanned. Please wait."));
    return false;
  }
  if (lElement && lElement->GetFolderState().Contains(fsUpdatePending))
    fView->SetEmptyListMessage(
        ResStr("This folder is currently being updated. Results may be incomplete. Please wait."));
  return true;
}

// ---- updates -------------------------------------------------------------------------------

template <class T>
Ref<IUpdateQueue<Ref<IMetaDataFormatter>>> TQivBaseListPresenter<T>::UpdateQueue()
{
  // The caller gets its own counted reference, so the queue stays alive for it even if
  // ReplaceUpdateQueue swaps in a new one right afterwards.
  std::lock_guard lGuard(fWorkLock);
  return fUpdateQueue;
}

template <class T>
void TQivBaseListPresenter<T>::ReplaceUpdateQueue()
{
  // Declared ahead of the lock guard on purpose: locals are destroyed in reverse order, so the old
  // queue and the elements it holds are released after fWorkLock is free again.
  Ref<IUpdateQueue<Ref<IMetaDataFormatter>>> lOld;
  std::lock_guard lGuard(fWorkLock);
  lOld = std::exchange(fUpdateQueue,
                       Ref<IUpdateQueue<Ref<IMetaDataFormatter>>>(Make<TUpdateQueue<Ref<IMetaDataFormatter>>>()));
}

template <class T>
void TQivBaseListPresenter<T>::DoUpdateElement(const Ref<T>& pElement, TElementOperation pOperation)
{
  HandleElement(Ref<IInterface>(pElement.get()), pOperation);
}

// Entry point for element changes from the calling thread. A finished element is handled at once,
// a removed one that is being destroyed leads to a full refresh, and the rest goes through the
// queue to ProcessUpdateQueue.
template <class T>
void TQivBaseListPresenter<T>::HandleElement(const Ref<IInterface>& pElement, TElementOperation pOperation)
{
  if (pOperation == tvoFinished) {
    ItemFinished(Supports<IMetaDataFormatter>(pElement));
    return;
  }
  if (pOperation == tvoRemove && pElement && IsInterfaceObjectDestroying(pElement.get())) {
    // A dying element must not be held: the list is refreshed as a whole instead.
    fFullRefreshAggregator->Execute();
    return;
  }
  const Ref<IMetaDataFormatter> lFormatter = Supports<IMetaDataFormatter>(pElement);
  // Null passes this check and is queued as null; ItemRemoved, ItemFinished and ItemChanged ignore
  // it. A real object that is no IMetaDataFormatter is refused.
  if (pElement && !lFormatter)
    throw EInvalidOperation(QStringLiteral("All view elements have to implement IMetaDataFormatter"));
  // Queue first, then the aggregator: the run it starts must find the element in the queue.
  UpdateQueue()->Enqueue(pOperation, lFormatter);
  fUpdateAggregator->Execute();
}

// Applies the collected changes to the tree as one batch. Off the main thread it only queues
// itself there, holding a counted reference, and the checks at the top are then made anew.
template <class T>
void TQivBaseListPresenter<T>::ProcessUpdateQueue()
{
  if (IsApplicationTerminated() || !fView || fDisposed)
    return;
  if (!IsMainThread()) {
    Ref<TQivBaseListPresenter<T>> lSelf(this);
    QueueOnMainThread([lSelf] { lSelf->ProcessUpdateQueue(); });
    return;
  }
  // The queue is emptied here on the main thread and not before the hop, so elements that arrive
  // in between still join this batch.
  TElementOperationLists<Ref<IMetaDataFormatter>> lBatch = UpdateQueue()->TakeAll();
  fView->BeginUpdate();
  // Ends the update also when an item handler throws, as ItemAdded of the result list can. Without
  // it the BeginUpdate above would be left unmatched.
  struct TEnd
  {
    TListTree* View;
    ~TEnd() { View->EndUpdate(); }
  } lEnd{fView.get()};
  // Additions go first, so that a removal from the same batch finds the node it has to delete. An
  // element that is in both lists therefore ends up removed, whichever was reported first.
  for (const Ref<IMetaDataFormatter>& lItem : lBatch.value(tvoAdd))
    ItemAdded(lItem);
  for (const Ref<IMetaDataFormatter>& lItem : lBatch.value(tvoRemove))
    ItemRemoved(lItem);
  for (const Ref<IMetaDataFormatter>& lItem : lBatch.value(tvoFinished))
    ItemFinished(lItem);
  for (const Ref<IMetaDataFormatter>& lItem : lBatch.value(tvoChanged))
    ItemChanged(lItem);
}

// The basic list places no nodes on its own for added elements. TQivResultListPresenter extends
// this method and creates them.
template <class T>
void TQivBaseListPresenter<T>::ItemAdded(const Ref<IMetaDataFormatter>& pItem)
{
  (void)pItem;
}

template <class T>
void TQivBaseListPresenter<T>::ItemRemoved(const Ref<IMetaDataFormatter>& pItem)
{
  PVirtualNode lNode = nullptr;
  if (!pItem || !fModelViewMapper->TryGetValue(pItem, lNode))
    return;
  // The neighbour has to be found before the node is deleted, because the node can't be asked
  // afterwards. With A, B and C in the list, removing a selected B selects C, and removing a
  // selected C selects B. If the node was not selected, the selection stays as it is.
  PVirtualNode lSelect = nullptr;
  if (lNode->Selected) {
    lSelect = fView->GetNextSibling(lNode);
    if (!lSelect)
      lSelect = fView->GetPreviousSibling(lNode);
  }
  fView->DeleteNode(lNode);
  if (lSelect) {
    fView->SetSelected(lSelect, true);
    // The focus moves only if the deletion left none, so a focus elsewhere in the list is not
    // taken away.
    if (!fView->FocusedNode())
      fView->SetFocusedNode(lSelect);
  }
}

template <class T>
void TQivBaseListPresenter<T>::ItemFinished(const Ref<IMetaDataFormatter>& pItem)
{
  const Ref<T> lCurrent = this->GetCurrentHierarchicalObject();
  // Compared by identity and not by pointer, as the two references are of different interface
  // types and may differ although they belong to one object. Other finished elements cause no
  // refresh here.
  if (lCurrent && pItem && ObjectIdentity(pItem.get()) == ObjectIdentity(lCurrent.get()))
    Update(lCurrent, ualFull);
}

// Repaints the element's row if it has one. It doesn't sort again, so a row whose sort value
// changed stays where it is until the next sort.
template <class T>
void TQivBaseListPresenter<T>::ItemChanged(const Ref<IMetaDataFormatter>& pItem)
{
  if (!IsMainThread()) {
    Ref<TQivBaseListPresenter<T>> lSelf(this);
    QueueOnMainThread([lSelf, pItem] { lSelf->ItemChanged(pItem); });
    return;
  }
  PVirtualNode lNode = nullptr;
  if (fView && pItem && fModelViewMapper->TryGetValue(pItem, lNode))
    fView->InvalidateNode(lNode);
}

// The inherited part runs on the caller's thread, the work on the tree is passed to the main
// thread. A counted reference keeps the presenter alive until then.
template <class T>
void TQivBaseListPresenter<T>::Update(const Ref<T>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  TInherited::Update(pToDisplay, pUpdateLevel);
  // While the presenter dies nothing may hold it for later; its tree goes with it.
  if (this->IsDestroying())
    return;
  Ref<TQivBaseListPresenter<T>> lSelf(this);
  this->ExecuteInMainThread([lSelf, pUpdateLevel] {
    // A plain repaint ends here, before header, view options and observers are touched. The view
    // and fDisposed are tested inside the closure because they may change before it runs.
    if (pUpdateLevel == ualRepaint || !lSelf->fView || lSelf->fDisposed)
      return;
    const TShellColumnId lPercent = TModelSettings::Current()->DefaultViewTypeForPercent;
    // The header is rebuilt after a configuration change, and also when the default percent column
    // differs from the one remembered. This catches a changed setting even if the caller asked for
    // an ordinary update.
    if (pUpdateLevel == ualConfigChanged || lSelf->fLastDefaultViewType != lPercent) {
      lSelf->fView->SetHeaderColumns(lSelf->GetColumns()->GetColumnIds());
      lSelf->fLastDefaultViewType = lPercent;
    }
    lSelf->ApplyViewOptions();
    if (lSelf->IsEmpty())
      return;
    lSelf->fObservers->Notify(Ref<ISelectable<IBasicSizeData>>(lSelf.get()), tvoChanged);
    lSelf->fView->Invalidate();
  });
}

template <class T>
void TQivBaseListPresenter<T>::SelectionChanged()
{
  // Cleared before the observers are told, since they may call GetSelectedObjects from within the
  // notification and would otherwise get the previous selection.
  fSelectionCache.clear();
  fSelectionAge.fetch_add(1, std::memory_order_acq_rel);
  fObservers->Notify(Ref<ISelectable<IBasicSizeData>>(this), tvoChanged);
  UpdatePreview();
}

// Ends the preview still waiting and plans a new one after a delay. Moving quickly through the
// list thus leads to a preview of the row where the selection comes to rest.
template <class T>
void TQivBaseListPresenter<T>::UpdatePreview()
{
  {
    std::lock_guard lGuard(fWorkLock);
    if (fUpdatePreviewWorkItem)
      fUpdatePreviewWorkItem->Terminate();
    fUpdatePreviewWorkItem = nullptr;
  }
  const Ref<IPresenterManager<T>> lManager = this->GetPresenterManager();
  Ref<IPresenter<T>> lPreview;
  if (fDisposed || !fView || !lManager || !lManager->TryGetPresenter(PresenterIDPreview, lPreview) || !lPreview)
    return;
  // Stays null when nothing is selected or a group has no members. The null is still passed on, so
  // the preview then drops what it showed before.
  Ref<T> lElement;
  if (const PVirtualNode lNode = fView->GetFirstSelected()) {
    Ref<IInterface> lData(lNode->Data.get());
    // A group stands for several files and is previewed by its first member.
    if (const Ref<IFileGroup> lGroup = Supports<IFileGroup>(lData)) {
      const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lMembers = lGroup->GetChildList();
      const QList<Ref<IHierarchicalObject>> lFirst = lMembers ? lMembers->ToArray() : QList<Ref<IHierarchicalObject>>();
      lData = lFirst.isEmpty() ? nullptr : Ref<IInterface>(lFirst.first().get());
    } else if (!Supports<T>(lData)) {
      // A row that is neither a group nor of the presenter's element type plans no new preview.
      return;
    }
    lElement = Supports<T>(lData);
  }
  // The closure runs later than the selection, so the state of the presenter, the element and its
  // root is read again at that time. Both references are counted, which keeps the objects alive
  // during the delay.
  const Ref<IWorkItem> lItem = Make<TDelayedProcedure>(
      [lPreview, lElement] {
        // A preview presenter that went takes nothing; a node on its way out, or one of a
        // scan that was stopped, is not previewed.
        if (const Ref<ICancellationIndicator> lGone = Supports<ICancellationIndicator>(lPreview))
          if (lGone->IsCancellationRequested())
            return;
        Ref<T> lShown = lElement;
        if (const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(lElement)) {
          const Ref<IHierarchicalElement> lNode = Supports<IHierarchicalElement>(lObject);
          const Ref<IHierarchicalRoot> lRoot = lObject->GetRoot();
          if ((lNode && lNode->GetFolderState().Contains(fsRemoving)) ||
              (lRoot && (lRoot->GetState() & RootStateStopped)))
            lShown = nullptr;
        }
        lPreview->Update(lShown, ualFull);
      },
      500, false, Ref<ICancellationIndicator>(this));
  {
    // The test of fDisposed and the store belong under one lock, see Dispose. The item is stored
    // before the pool gets it, so that the next selection change can end it.
    std::lock_guard lGuard(fWorkLock);
    if (fDisposed)
      return;
    fUpdatePreviewWorkItem = lItem;
  }
  TWorkerPool::GlobalInstance()->AddWorkItem(lItem, TPriority::Highest);
}

// ---- columns -------------------------------------------------------------------------------

template <class T>
Ref<IViewTypeColumns> TQivBaseListPresenter<T>::GetColumns()
{
  const Ref<TColumnSets> lSets = ListColumnSets();
  Ref<IViewTypeColumns> lColumns;
  // A missing entry and a null entry are handled alike. CreateDefaultColumns stores its set
  // through SetColumns, so the dictionary is simply read a second time.
  if (!lSets->TryGetValue(this->GetPresenterID(), lColumns) || !lColumns) {
    CreateDefaultColumns();
    lSets->TryGetValue(this->GetPresenterID(), lColumns);
  }
  // Only the counts are compared, which is cheap enough for a method called this often. A set of
  // equal size leaves the header alone here, whereas SetColumns and a configuration change set it
  // regardless.
  if (lColumns && fView && fView->HeaderColumns().size() != lColumns->GetCount())
    fView->SetHeaderColumns(lColumns->GetColumnIds());
  return lColumns;
}

template <class T>
void TQivBaseListPresenter<T>::CreateDefaultColumns()
{
  SetColumns(Make<TViewTypeListColumns>(GetDefaultAvailableMetaData(), GetDefaultVisibleMetaData()));
}

template <class T>
void TQivBaseListPresenter<T>::SetColumns(const Ref<IViewTypeColumns>& pColumns)
{
  if (!pColumns)
    return;
  const Ref<TColumnSets> lSets = ListColumnSets();
  Ref<IViewTypeColumns> lStored;
  // The new set takes over what is stored under the same presenter id before it replaces it. A set
  // that is already the stored one is not merged with itself.
  if (lSets->TryGetValue(this->GetPresenterID(), lStored) && lStored && lStored.get() != pColumns.get())
    pColumns->Merge(lStored); // saved widths, order and visibility survive
  lSets->AddOrSetValue(this->GetPresenterID(), pColumns);
  if (fView)
    fView->SetHeaderColumns(pColumns->GetColumnIds());
}

// Works on a copy, so the columns of the list on the screen keep their settings while the copy is
// prepared for another medium. The visible order is invalidated after the copying, as one worked
// out earlier would not reflect the new settings.
template <class T>
Ref<IViewTypeColumns> TQivBaseListPresenter<T>::GetColumnsForMedia(TMediaType pMediaType)
{
  const Ref<IViewTypeColumns> lCopy = Make<TViewTypeColumns>(GetColumns());
  lCopy->GetUIListMapper()->CopyScreenSettingsTo(pMediaType);
  lCopy->InvalidateVisibleOrder();
  return lCopy;
}

// Translates a column index of the tree into a column id. With four header columns, -1 gives the
// name column, 2 gives the third header entry, and 6 is looked up in the column set.
template <class T>
TShellColumnId TQivBaseListPresenter<T>::GetColumnId(int pColumn)
{
  if (pColumn < 0)
    return Own(vt_Name);
  const TMetaDataArray& lHeader = fView->HeaderColumns();
  if (pColumn < lHeader.size())
    return lHeader.at(pColumn);
  return GetColumns()->GetUIListMapper()->GetColumnIdByIndex(pColumn);
}

// ---- cells ---------------------------------------------------------------------------------

namespace {

// The data of a node whose cell is asked for; a nil node or one without data is refused.
const Ref<IMetaDataFormatter>& CellDataOf(PVirtualNode pNode)
{
  // The result is a reference into the node, so it must not be used after the node is deleted or
  // its data replaced.
  if (!pNode)
    throw EArgumentNilException(QStringLiteral("Node"));
  if (!pNode->Data)
    throw EArgumentNilException(QStringLiteral("Node.GetData"));
  return pNode->Data;
}

} // namespace

template <class T>
QString TQivBaseListPresenter<T>::GetText(PVirtualNode pNode, int pColumn, const TSizeFormat& pSizeFormat)
{
  const Ref<IMetaDataFormatter>& lData = CellDataOf(pNode);
  TShellColumnId lColumn = GetColumnId(pColumn);
  // The name column shows the title as its text. GetCellValue and GetCellStyle ask with the name
  // column unchanged.
  if (lColumn == Own(vt_Name))
    lColumn = Own(vt_Title);
  // The field is preferred because GetViewModelProvider can return a fresh clone on each call,
  // which would be expensive for every single cell.
  const Ref<IViewModelProvider<T>> lProvider = fViewModelProvider ? fViewModelProvider : GetViewModelProvider();
  if (lProvider)
    return lProvider->GetText(lData, lColumn, this->GetCurrentHierarchicalObject(), pSizeFormat);
  // Without a view model the text comes from the base class, with the filter taken from the
  // settings.
  return TInherited::GetFilteredFormattedString(lData, lColumn, TModelSettings::Current()->FilteredViewType);
}

template <class T>
int64_t TQivBaseListPresenter<T>::GetCellValue(PVirtualNode pNode, int pColumn)
{
  const Ref<IMetaDataFormatter>& lData = CellDataOf(pNode);
  const TShellColumnId lColumn = GetColumnId(pColumn);
  const Ref<IViewModelProvider<T>> lProvider = fViewModelProvider ? fViewModelProvider : GetViewModelProvider();
  return lProvider ? lProvider->GetValue(lData, lColumn, this->GetCurrentHierarchicalObject())
                   : lData->GetPlainValue(lColumn);
}

template <class T>
void TQivBaseListPresenter<T>::GetCellStyle(PVirtualNode pNode, int pColumn, TCustomStyleSettings& pStyles)
{
  const Ref<IMetaDataFormatter>& lData = CellDataOf(pNode);
  if (fViewModelProvider)
    fViewModelProvider->GetStyleSettings(lData, GetColumnId(pColumn), this->GetCurrentHierarchicalObject(), pStyles);
}

template <class T>
void TQivBaseListPresenter<T>::GetCellImage(PVirtualNode pNode, TImageKind pKind, int pImageSize,
                                            TImageIndex& pImageIndex, Ref<IInterface>& pImages)
{
  // Set before anything can fail, so the caller sees "no image" without a view model too. pImages
  // is left untouched in that case.
  pImageIndex = -1;
  const Ref<IMetaDataFormatter>& lData = CellDataOf(pNode);
  if (fViewModelProvider)
    fViewModelProvider->GetImageIndex(lData, pKind, pImageSize, pImageIndex, pImages);
}

template <class T>
TMetaDataArray TQivBaseListPresenter<T>::GetDefaultVisibleMetaData() const
{
  // These four are also part of DefaultListPresenterColumns, which holds the columns that can be
  // chosen.
  return OwnColumns({vt_Name, vt_DisplayPathWithoutName, vt_Size, vt_LastChange});
}

TMetaDataArray DefaultListPresenterColumns()
{
  return OwnColumns({vt_Name,
                     vt_DisplayPathWithoutName,
                     vt_DisplayPath,
                     vt_Files,
                     vt_Size,
                     vt_Allocated,
                     vt_LastChange,
                     vt_LastAccess,
                     vt_CreationDate,
                     vt_Owner,
                     vt_FileType,
                     vt_Extension,
                     vt_PathLength,
                     vt_DirLevel,
                     vt_DirLevelAbsolute,
                     vt_Attributes,
                     vt_Permissions,
                     vt_InheritPermissions,
                     vt_OwnPermissions,
                     vt_Hardlinks,
                     vt_OfficeAuthor,
                     vt_Version,
                     vt_CDSize,
                     vt_CompressionRate,
                     vt_OfficeLastSaveDate,
                     vt_UserFullName,
                     vt_LinkTarget,
                     vt_ADS,
                     vt_Description});
}

// Some of these, such as vt_DirLevel, vt_Hardlinks and vt_LinkTarget, are in
// DefaultListPresenterColumns as well. Code that joins the two lists has to expect duplicates.
TMetaDataArray AdditionalListPresenterColumns()
{
  TMetaDataArray lResult;
  lResult.append(TShellColumns::LastSavedBy());
  lResult.append(TShellColumns::Image_Compression());
  lResult.append(Own(vt_VersionCount));
  lResult.append(TShellColumnId(RootColumnsFormatId, 53));
  lResult += OwnColumns({vt_NameLength, vt_MD5, vt_SHA256, vt_DirLevel, vt_DirLevelAbsolute, vt_AverageFileSize,
                         vt_CDSize, vt_OfficeLastSaveDate});
  lResult.append(TShellColumnId(cPermissionChangeFormat, 206));
  lResult += OwnColumns({vt_Hardlinks, vt_Error, vt_CurrentDate, vt_UserFullName, vt_LinkTarget});
  lResult.append(TShellColumnId(cPermissionChangeFormat, 200));
  return lResult;
}

template <class T>
TMetaDataArray TQivBaseListPresenter<T>::GetDefaultAvailableMetaData() const
{
  return DefaultListPresenterColumns();
}

template <class T>
TMetaDataArray TQivBaseListPresenter<T>::GetAdditionallyAvailableMetaData() const
{
  return AdditionalListPresenterColumns();
}

template <class T>
TMetaDataArray TQivBaseListPresenter<T>::GetMultiSelectFilterColumns()
{
  return TMetaDataArray{Own(vt_Permissions), TShellColumnId(cPermissionChangeFormat, 208),
                        TShellColumnId(cPermissionChangeFormat, 209), TShellColumnId(cPermissionChangeFormat, 211)};
}

// The entry for no filter takes index 0, so a value at index 3 of GetFilterValues is found at
// index 4 here.
template <class T>
QStringList TQivBaseListPresenter<T>::GetAvailableFilterValues(const TShellColumnId& pColumn)
{
  return QStringList{ResStr("No filter")} + GetFilterValues(pColumn);
}

// Collects the distinct texts of a column over the rows of the view model, grouped by an optional
// prefix that ends in ": ". The rows "b", "a" and "G: x" in this order give "a", "b", "//G", "x".
// Without a view model, or without rows, the result is empty.
template <class T>
QStringList TQivBaseListPresenter<T>::GetFilterValues(const TShellColumnId& pColumn)
{
  // For the full path the choice is offered by the path without the name, since full paths would
  // give nearly one value per row.
  const TShellColumnId lColumn = pColumn == Own(vt_DisplayPath) ? Own(vt_DisplayPathWithoutName) : pColumn;
  // Group name (empty: the unnamed group) to its values, both in text order.
  QMap<QString, QSet<QString>> lGroups;
  QString lGroup;
  const Ref<T> lCurrent = this->GetCurrentHierarchicalObject();
  const Ref<IViewModelProvider<T>> lProvider = fViewModelProvider;
  const Ref<IViewModelRows> lRows = lProvider ? lProvider->ComputeViewModel(lCurrent) : nullptr;
  if (lRows) {
    const Ref<IEnumerator<Ref<IMetaDataFormatter>>> lWalk = lRows->GetEnumerator();
    while (lWalk->MoveNext()) {
      const Ref<IMetaDataFormatter> lItem = lWalk->GetCurrent();
      if (!lItem)
        continue;
      const QString lPart = lItem->GetFormattedString(lColumn).trimmed();
      if (lPart.isEmpty())
        continue;
      // The first ": " divides group and value. In "G: x" it is at index 1, so left(1) gives "G"
      // and mid(3) gives "x".
      const qsizetype lMarker = lPart.indexOf(QStringLiteral(": "));
      if (lMarker >= 0) {
        lGroup = lPart.left(lMarker);
        lGroups[lGroup].insert(lPart.mid(lMarker + 2).trimmed());
      } else
        lGroups[lGroup].insert(lPart);
    }
  }
  QStringList lResult;
  // The map is walked in ascending key order, so the empty key comes first and its values stand
  // ahead of all headings. The leading "//" tells a heading from a value.
  for (auto lAt = lGroups.constBegin(); lAt != lGroups.constEnd(); ++lAt) {
    if (!lAt.key().isEmpty())
      lResult.append(QStringLiteral("//") + lAt.key());
    // The set has already dropped duplicates but keeps no order of its own, so the values are
    // sorted here.
    QStringList lValues(lAt.value().begin(), lAt.value().end());
    std::sort(lValues.begin(), lValues.end());
    lResult += lValues;
  }
  return lResult;
}

// ---- sorting -------------------------------------------------------------------------------

template <class T>
TSortDirection TQivBaseListPresenter<T>::GetDefaultSortDirection(const TShellColumnId& pColumn)
{
  // Sizes, counts, rates and costs start with the largest value on top. Other columns, including
  // those that are no view type, start ascending.
  TViewType lType;
  if (IsOwn(pColumn, lType))
    switch (lType) {
    case vt_Size:
    case vt_Allocated:
    case vt_Percent:
    case vt_Wasted:
    case vt_CDSize:
    case vt_Files:
    case vt_Folders:
    case vt_CompressionRate:
    case vt_AverageFileSize:
    case vt_ADS:
    case vt_SizeChange:
    case vt_SizeChangePercent:
    case vt_SizeChangeLastWeek:
    case vt_SizeChangeLastMonth:
    case vt_Cost: return sdDescending;
    default: break;
    }
  return sdAscending;
}

template <class T>
TSignedSortDirection TQivBaseListPresenter<T>::HeaderDirection() const
{
  return fView && fView->SortDirection() == sdDescending ? -1 : 1;
}

// Passes the sort of the tree's header on to a view model. The header knows column indexes and the
// view model column ids, hence the translation. An unsorted tree, with column -1, is passed on as
// the invalid column with direction 1.
template <class T>
void TQivBaseListPresenter<T>::SyncViewModelSort(const Ref<IViewModelProvider<T>>& pProvider)
{
  if (!pProvider || !fView)
    return;
  const int lColumn = fView->SortColumn();
  if (lColumn < 0)
    pProvider->SetSortColumn(TShellColumns::Invalid(), 1);
  else
    pProvider->SetSortColumn(GetColumnId(lColumn), HeaderDirection());
}

template <class T>
void TQivBaseListPresenter<T>::SortTree()
{
  // The view model must know the column and the direction before the tree starts, because the
  // comparisons are answered by it.
  SyncViewModelSort(fViewModelProvider);
  fView->SortTree(fView->SortColumn(), fView->SortDirection());
}

template <class T>
void TQivBaseListPresenter<T>::SortBy(const TShellColumnId& pColumn)
{
  const Ref<IViewTypeColumns> lColumns = GetColumns();
  // A column that is not in the list is ignored, and the current sort stays.
  const int lIndex = lColumns ? lColumns->GetUIListMapper()->IndexOfColumn(pColumn, false) : -1;
  if (lIndex < 0)
    return;
  // Direction and column belong together, and the bracket has them reach the tree as one change.
  // With AutoSort on, no explicit sort is requested afterwards.
  fView->BeginUpdate();
  fView->SetSortDirection(GetDefaultSortDirection(pColumn));
  fView->SetSortColumn(lIndex);
  fView->EndUpdate();
  SyncViewModelSort(fViewModelProvider);
  if (!fView->AutoSort())
    SortTree();
}

template <class T>
void TQivBaseListPresenter<T>::HeaderClick(int pColumn)
{
  if (pColumn < 0)
    return;
  // A click on another column starts with its default direction, a click on the current one
  // reverses it. Clicking the size column twice gives descending, then ascending. The test needs
  // the old sort column, so the new one is set afterwards.
  if (pColumn != fView->SortColumn())
    fView->SetSortDirection(GetDefaultSortDirection(GetColumnId(pColumn)));
  else
    fView->SetSortDirection(fView->SortDirection() == sdDescending ? sdAscending : sdDescending);
  fView->SetSortColumn(pColumn);
  SyncViewModelSort(fViewModelProvider);
  if (!fView->AutoSort())
    SortTree();
  // The sort is kept with the columns.
  if (const Ref<IViewTypeColumns> lColumns = GetColumns()) {
    TColumnSortOptions lOptions = TColumnSortOptions::Create(GetColumnId(pColumn));
    lOptions.SortDirection = fView->SortDirection();
    lColumns->SetSortOptions(cmScreen, lOptions);
  }
}

// Decides the order of two nodes for the tree, by the view model if there is one and both nodes
// have data, else by the column's texts. A node without data then counts as an empty text.
template <class T>
int TQivBaseListPresenter<T>::CompareNodes(PVirtualNode pNode1, PVirtualNode pNode2, int pColumn)
{
  if (pColumn < 0)
    return 0;
  Ref<IViewModelProvider<T>> lProvider = fViewModelProvider;
  // Set for each comparison, since the tree names the column with each call and the shared view
  // model may have been given another one in the meantime.
  if (lProvider)
    lProvider->SetSortColumn(GetColumnId(pColumn), HeaderDirection());
  else
    lProvider = GetViewModelProvider();
  if (lProvider && pNode1->Data && pNode2->Data)
    return lProvider->Compare(pNode1->Data, pNode2->Data, this->GetCurrentHierarchicalObject());
  const TShellColumnId lColumn = GetColumnId(pColumn);
  const QString lText1 = pNode1->Data ? pNode1->Data->GetFormattedString(lColumn) : QString();
  const QString lText2 = pNode2->Data ? pNode2->Data->GetFormattedString(lColumn) : QString();
  return CompareTextLogical(lText1, lText2);
}

// Offers one number per node in place of many calls to CompareNodes. It is all or nothing: if a
// single node has no data or no key the result is false, and pKeys may then be partly filled and
// must not be used. On success pKeys[i] belongs to pNodes[i].
template <class T>
bool TQivBaseListPresenter<T>::GetSortKeys(const std::vector<PVirtualNode>& pNodes, int pColumn,
                                           std::vector<int64_t>& pKeys)
{
  // CompareNodes' view model with the same sort column and direction.
  const Ref<IViewModelProvider<T>> lProvider = fViewModelProvider;
  if (pColumn < 0 || !lProvider)
    return false;
  lProvider->SetSortColumn(GetColumnId(pColumn), HeaderDirection());
  const Ref<IViewModelSortKeys> lKeys = Supports<IViewModelSortKeys>(lProvider);
  if (!lKeys || !lKeys->HasSortKey())
    return false;
  pKeys.resize(pNodes.size());
  for (size_t i = 0; i < pNodes.size(); ++i)
    if (!pNodes[i]->Data || !lKeys->TryGetSortKey(pNodes[i]->Data, pKeys[i]))
      return false;
  return true;
}

// Supplies the texts that decide between nodes with equal keys, under the same all-or-nothing rule
// as GetSortKeys. pDirection is written only on success.
template <class T>
bool TQivBaseListPresenter<T>::GetTieTexts(const std::vector<PVirtualNode>& pNodes, int pColumn,
                                           std::vector<QString>& pTexts, int& pDirection)
{
  // CompareNodes' view model with the same sort column and direction.
  const Ref<IViewModelProvider<T>> lProvider = fViewModelProvider;
  if (pColumn < 0 || !lProvider)
    return false;
  lProvider->SetSortColumn(GetColumnId(pColumn), HeaderDirection());
  const Ref<IViewModelSortKeys> lKeys = Supports<IViewModelSortKeys>(lProvider);
  if (!lKeys)
    return false;
  pTexts.resize(pNodes.size());
  for (size_t i = 0; i < pNodes.size(); ++i)
    if (!pNodes[i]->Data || !lKeys->TryGetTieText(pNodes[i]->Data, pTexts[i]))
      return false;
  pDirection = lKeys->TieDirection();
  return true;
}

// Returns a clone where the view model can be cloned, so that a caller may sort or change it
// without disturbing the list. One that can't be cloned is returned itself. Either way it is given
// the current sort of the header first.
template <class T>
Ref<IViewModelProvider<T>> TQivBaseListPresenter<T>::GetViewModelProvider()
{
  Ref<IViewModelProvider<T>> lProvider = fViewModelProvider;
  if (const Ref<ICloneable<IViewModelProvider<T>>> lCloneable = Supports<ICloneable<IViewModelProvider<T>>>(lProvider))
    lProvider = lCloneable->Clone();
  SyncViewModelSort(lProvider);
  return lProvider;
}

// The larger the list, the longer the wait before a re-sort, as each one costs more. The limits
// themselves belong to the lower step: 50000 nodes wait 500, 50001 wait 1000 and 200001 wait 2000.
template <class T>
int TQivBaseListPresenter<T>::ResortDelay() const
{
  const int lCount = fView ? fView->RootNodeCount() : 0;
  if (lCount > 200000)
    return 2000;
  if (lCount > 50000)
    return 1000;
  return 500;
}

// Gate for each sort the tree begins. Returning without CancelOperation lets the sort run;
// CancelOperation stops it, and a later re-sort brings the tree back here. The first part deals
// with columns whose values must be computed, the last part with the delay for the others.
template <class T>
void TQivBaseListPresenter<T>::StartOperation(TVTOperationKind pKind)
{
  if (pKind != okSortTree || fView->SortColumn() < 0)
    return;
  const TShellColumnId lSortColumn = GetColumnId(fView->SortColumn());
  Ref<TBasicWorkItem> lPreparation;
  {
    std::lock_guard lGuard(fWorkLock);
    lPreparation = fSortPreparationWorkItem;
  }
  if (lPreparation) {
    // The values being computed are for a column no longer wanted, so that work is ended.
    if (fSortPreparationColumn != lSortColumn)
      lPreparation->Terminate();
    const TTaskStatus lStatus = lPreparation->GetStatus();
    if (lStatus == TTaskStatus::Completed) {
      std::lock_guard lGuard(fWorkLock);
      fSortPreparationWorkItem = nullptr;
      return; // the values are cached: sort now
    }
    if (lStatus != TTaskStatus::Canceled) {
      // This sort is given up, not postponed: the work item asks for a new one through ReSort once
      // its values are there.
      fView->CancelOperation(); // still computing
      return;
    }
    std::lock_guard lGuard(fWorkLock);
    // A canceled preparation is forgotten, and the code below may start a new one for the current
    // column.
    fSortPreparationWorkItem = nullptr;
  }
  if (NeedsSortPreparation(lSortColumn)) {
    fView->CancelOperation();
    Ref<IColumn> lColumn;
    const Ref<IViewTypeColumns> lColumns = GetColumns();
    const QString lCaption =
        lColumns && lColumns->TryGetValue(lSortColumn, lColumn) && lColumn ? lColumn->GetCaption() : QString();
    const Ref<TListSortPreparationWorkItem> lItem = Make<TListSortPreparationWorkItem>(
        fModelViewMapper, lSortColumn, Ref<TQivBaseListPresenter<T>>(this), lCaption);
    {
      // Item and column are stored before the pool can start the work, so the sort it triggers at
      // its end finds both of them.
      std::lock_guard lGuard(fWorkLock);
      fSortPreparationWorkItem = lItem;
      fSortPreparationColumn = lSortColumn;
    }
    TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lItem), TPriority::Highest);
    return;
  }
  bool lResortPending;
  {
    std::lock_guard lGuard(fWorkLock);
    lResortPending = fResortWorkItem != nullptr;
  }
  // The first request finds nothing pending, plans a re-sort and is canceled. Further requests
  // during the wait are canceled without planning another. RunResort then clears fWaitForResort
  // but leaves the item in place, so its own sort finds an item pending and no wait, and passes.
  // fNoSortDelay lets each of them through at once.
  if ((!lResortPending || fWaitForResort.load()) && !fNoSortDelay) {
    if (!fWaitForResort.load())
      ReSort();
    fView->CancelOperation();
  }
}

template <class T>
void TQivBaseListPresenter<T>::EndOperation(TVTOperationKind pKind)
{
  (void)pKind;
}

// Plans a single delayed sort, also when called from the worker that prepared the values. Requests
// made while one is pending are absorbed by it.
template <class T>
void TQivBaseListPresenter<T>::ReSort()
{
  Ref<TQivBaseListPresenter<T>> lSelf(this);
  const Ref<IWorkItem> lItem =
      Make<TDelayedProcedure>([lSelf] { lSelf->RunResort(); }, ResortDelay(), false, Ref<ICancellationIndicator>(this));
  {
    std::lock_guard lGuard(fWorkLock);
    if (fResortWorkItem || fDisposed)
      return; // another request won
    // Item and flag change together under the lock, because StartOperation reads their combination
    // to tell a waiting re-sort from a running one.
    fResortWorkItem = lItem;
    fWaitForResort.store(true);
  }
  TWorkerPool::GlobalInstance()->AddWorkItem(lItem, TPriority::Highest);
}

template <class T>
void TQivBaseListPresenter<T>::RunResort()
{
  if (!fView || fDisposed || fView->IsEditing())
    return;
  // The flag has to fall before SortTree and the item may be cleared only after it. In any other
  // order StartOperation would take this sort for a new request and cancel it.
  fWaitForResort.store(false);
  SortTree();
  // Declared ahead of the guard, so the item is released after the lock. Its closure holds a
  // reference to the presenter, and letting go of that should not happen while fWorkLock is held.
  Ref<IWorkItem> lDone;
  std::lock_guard lGuard(fWorkLock);
  lDone = std::exchange(fResortWorkItem, nullptr);
}

// Both items are taken out under the lock and ended outside it, so Terminate is never called while
// fWorkLock is held. With the fields empty and the flag cleared, a later sort starts from the
// beginning.
template <class T>
void TQivBaseListPresenter<T>::CancelSortWork()
{
  Ref<IWorkItem> lResort;
  Ref<TBasicWorkItem> lPreparation;
  {
    std::lock_guard lGuard(fWorkLock);
    lResort = std::exchange(fResortWorkItem, nullptr);
    lPreparation = std::exchange(fSortPreparationWorkItem, nullptr);
    fWaitForResort.store(false);
  }
  if (lResort)
    lResort->Terminate();
  if (lPreparation)
    lPreparation->Terminate();
}

// ---- iteration and selection ---------------------------------------------------------------

template <class T>
Ref<IQivProgressControl> TQivBaseListPresenter<T>::CreateListProgress(const QString& pText)
{
  // Callers such as the sort preparation and GetRecursionLevel use the result without a null test,
  // so a replacement of this method has to return an object too.
  const Ref<TDummyProgressControl> lProgress = Make<TDummyProgressControl>();
  lProgress->SetCaption(pText);
  return Ref<IQivProgressControl>(lProgress);
}

namespace {

bool IsChecked(PVirtualNode pNode)
{
  // A partly checked node counts as checked, and so it is not reported as unchecked either.
  return pNode->CheckState == csCheckedNormal || pNode->CheckState == csMixedNormal;
}

// The test for children comes first and holds for each mark state. States without a case of their
// own, ms_All among them, accept the node.
bool Matches(PVirtualNode pNode, TMarkState pMarkState, TIterateNodes pKind)
{
  if (pKind == inNodesWithoutChildren && TListTree::HasChildren(pNode))
    return false;
  if (pKind == inNodesWithChildren && !TListTree::HasChildren(pNode))
    return false;
  switch (pMarkState) {
  case ms_Checked: return IsChecked(pNode);
  case ms_Selected: return pNode->Selected;
  case ms_UnChecked: return !IsChecked(pNode);
  case ms_UnSelected: return !pNode->Selected;
  default: return true;
  }
}

} // namespace

// Calls the procedure for the matching nodes from the last to the first; GetAsArray turns the
// result round again. The walk ends at the first node, when the procedure sets its stop flag, or
// on cancellation.
template <class T>
void TQivBaseListPresenter<T>::IterateItems(const TIterateItemsProc& pProcedureToCall, TMarkState pMarkState,
                                            TIterateNodes pKind, const Ref<IQivProgressControl>& pProgress)
{
  TListTree* lView = fView.get();
  // When the selection of a visible tree is walked, nodes not yet initialised are left out.
  const bool lInitializedOnly = pMarkState == ms_Selected && lView->Visible();
  auto lPrevious = [&](PVirtualNode pNode) {
    PVirtualNode lNode = lView->GetPrevious(pNode);
    while (lNode && (!Matches(lNode, pMarkState, pKind) || (lInitializedOnly && !lNode->Initialized)))
      lNode = lView->GetPrevious(lNode);
    return lNode;
  };
  struct TEnd
  {
    TQivBaseListPresenter* Self;
    const Ref<IQivProgressControl>& Progress;
    // Runs on every way out, the early return for an empty tree and exceptions included, so the
    // progress is closed and no node pointer stays behind in the field.
    ~TEnd()
    {
      Self->fNextItemForIterateItems = nullptr;
      if (Progress)
        Progress->Close();
    }
  } lEnd{this, pProgress};
  if (pProgress) {
    pProgress->SetMax(0);
    pProgress->SetMax(pMarkState == ms_Selected ? lView->SelectedCount() : lView->TotalCount());
    pProgress->Show();
  }
  PVirtualNode lNode = lView->GetLast();
  if (!lNode)
    return;
  if (!Matches(lNode, pMarkState, pKind) || (lInitializedOnly && !lNode->Initialized))
    lNode = lPrevious(lNode);
  bool lStop = false;
  while (lNode && !lStop) {
    if (pProgress) {
      if (pProgress->IsCancellationRequested())
        break;
      // When the selection is walked, the maximum is set to its size but no step is made here.
      if (pMarkState != ms_Selected)
        pProgress->StepIt(1, QString(), QString());
    }
    // The following node is found before the call, because the procedure may delete the current
    // one. It is kept in a field and read back from there, so a change made to the field during
    // the call takes effect.
    fNextItemForIterateItems = lPrevious(lNode);
    pProcedureToCall(lNode->Data, lStop);
    lNode = fNextItemForIterateItems;
  }
}

template <class T>
int TQivBaseListPresenter<T>::GetSelectedCount()
{
  return fView ? fView->SelectedCount() : 0;
}

template <class T>
QList<Ref<IBasicSizeData>> TQivBaseListPresenter<T>::GetSelectedItems()
{
  QList<Ref<IBasicSizeData>> lResult;
  PVirtualNode lNode = fView->GetFirstSelected();
  // The first selected node speaks for all: if it has no size data the result is empty, and the
  // others are not tested.
  if (!lNode || !Supports<IBasicSizeData>(lNode->Data))
    return lResult;
  for (; lNode; lNode = fView->GetNextSelected(lNode))
    lResult.append(Supports<IBasicSizeData>(lNode->Data));
  return lResult;
}

template <class T>
THierarchicalObjects TQivBaseListPresenter<T>::GetSelectedObjects()
{
  const int lCount = fView->SelectedCount();
  PVirtualNode lFirst = fView->GetFirstSelected();
  // A single selection is answered directly and doesn't touch the cache.
  if (lCount == 1) {
    const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(lFirst->Data);
    return lObject ? THierarchicalObjects{lObject} : THierarchicalObjects{};
  }
  // The cache is emptied on each change of the selection, so an equal count means it was filled
  // for the present one. With nothing selected, 0 equals 0 and the empty list is returned.
  if (fSelectionCache.size() == lCount)
    return fSelectionCache;
  fSelectionCache.clear();
  if (lFirst && Supports<IHierarchicalObject>(lFirst->Data))
    for (PVirtualNode lNode = lFirst; lNode; lNode = fView->GetNextSelected(lNode))
      fSelectionCache.append(Supports<IHierarchicalObject>(lNode->Data));
  return fSelectionCache;
}

template <class T>
void TQivBaseListPresenter<T>::AddToSelection(PVirtualNode pNode)
{
  (void)pNode;
  fMarkStateObservable->Notify(ms_Selected, tvoAdd);
}

template <class T>
void TQivBaseListPresenter<T>::RemoveFromSelection(PVirtualNode pNode)
{
  (void)pNode;
  fMarkStateObservable->Notify(ms_Selected, tvoRemove);
}

template <class T>
void TQivBaseListPresenter<T>::Updating(bool pStarting)
{
  // Observers are told once, at the end of an update, that all mark states may have changed.
  if (!pStarting)
    fMarkStateObservable->Notify(ms_All, tvoFinished);
}

// ---- view states and export support --------------------------------------------------------

template <class T>
bool TQivBaseListPresenter<T>::GetStateInView(const Ref<IMetaDataFormatter>& pModelObject, TViewState pViewState)
{
  // Apart from the expanded state, the mapper answers for the node itself. Expanded here means
  // that the parent node is open or that there is no parent, and an element without a node counts
  // as expanded.
  if (pViewState != vsExpanded)
    return fModelViewMapper->GetStateInView(pModelObject, pViewState);
  PVirtualNode lNode = nullptr;
  if (!this->GetCurrentHierarchicalObject() || !fModelViewMapper->TryGetValue(pModelObject, lNode))
    return true;
  bool lResult = true;
  TQivThread::Synchronize([&] {
    PVirtualNode lNow = nullptr;
    // Looked up again on the main thread, because the node found above may have been deleted
    // before this runs. In that case the result stays true.
    if (fModelViewMapper->TryGetValue(pModelObject, lNow))
      lResult = !lNow->Parent || lNow->Parent->Expanded;
  });
  return lResult;
}

template <class T>
void TQivBaseListPresenter<T>::SetStateInView(const Ref<IMetaDataFormatter>&, TViewState, bool)
{
  throw ENotImplemented(QStringLiteral(
      "SetStateInView is not implemented here. Did you mean to address the IDirectoryTreeBasePresenter?"));
}

template <class T>
TViewStates TQivBaseListPresenter<T>::GetViewStates(const Ref<IMetaDataFormatter>& pModelObject)
{
  TViewStates lResult;
  for (TViewState lState : {vsSelected, vsExpanded, vsVisible, vsExpandable, vsChecked, vsInitialized})
    if (GetStateInView(pModelObject, lState))
      lResult.Include(lState);
  return lResult;
}

template <class T>
bool TQivBaseListPresenter<T>::HasMarkState(const Ref<IMetaDataFormatter>& pElement, TMarkState pMarkState)
{
  switch (pMarkState) {
  case ms_All: return true;
  case ms_Checked: return GetStateInView(pElement, vsChecked);
  case ms_Selected: return GetStateInView(pElement, vsSelected);
  case ms_UnChecked: return !GetStateInView(pElement, vsChecked);
  case ms_UnSelected: return !GetStateInView(pElement, vsSelected);
  default:
    throw EUnknownEnumException(QStringLiteral("Unknown TMarkState, status cannot be derermined (") +
                                QString::number(static_cast<int>(pMarkState)) + QStringLiteral(")."));
  }
}

template <class T>
Ref<IEqualityComparer<Ref<IMetaDataFormatter>>> TQivBaseListPresenter<T>::GetEqualityComparer()
{
  // Elements are equal when they are the same object, whichever interface they are reached
  // through. The comparer is made once for each instantiation and then shared.
  static const Ref<IEqualityComparer<Ref<IMetaDataFormatter>>> sComparer =
      TEqualityComparer<Ref<IMetaDataFormatter>>::Construct(
          [](const Ref<IMetaDataFormatter>& pLeft, const Ref<IMetaDataFormatter>& pRight) {
            return pLeft.get() == pRight.get() ||
                   (pLeft && pRight && ObjectIdentity(pLeft.get()) == ObjectIdentity(pRight.get()));
          },
          [](const Ref<IMetaDataFormatter>& pValue) -> size_t {
            IInterface* lIdentity = ObjectIdentity(pValue.get());
            if (!lIdentity)
              return 0;
            // The hash uses the low 32 bits of the address. Objects at 0x100001000 and 0x200001000
            // both hash 0x1000 and are told apart by the comparison above. Equal objects have one
            // identity and so the same hash.
            const uint32_t lLow = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(lIdentity));
            return Lookup3HashLittle(&lLow, sizeof lLow, 0);
          });
  return sComparer;
}

// Takes a snapshot of the view states of all nodes on the main thread and wraps it for the export,
// which can then ask about elements without touching the tree. For a null object the unrestricted
// level is returned without a snapshot.
template <class T>
TRecursionLevel TQivBaseListPresenter<T>::GetRecursionLevel(const Ref<IMetaDataFormatter>& pObject,
                                                            const TExportSettings& pExportSettings)
{
  TRecursionLevel lResult = TRecursionLevel::Unrestricted();
  if (!pObject)
    return lResult;
  const Ref<TConcurrentDictionary<Ref<IMetaDataFormatter>, TViewStates>> lStates =
      Make<TConcurrentDictionary<Ref<IMetaDataFormatter>, TViewStates>>(fView ? fView->RootNodeCount() : 0,
                                                                        GetEqualityComparer());
  TQivThread::Synchronize([&] {
    if (!fView)
      return;
    const Ref<IHasTitle> lTitled = Supports<IHasTitle>(Ref<IInterface>(this));
    const Ref<IQivProgressControl> lProgress =
        CreateListProgress(ResStr("Collecting items for the export of: {0}")
                               .replace(QStringLiteral("{0}"), lTitled ? lTitled->GetTitle() : QString()));
    lProgress->SetMax(fView->RootNodeCount());
    lProgress->Show();
    fView->BeginUpdate();
    for (PVirtualNode lNode = fView->GetLast(); lNode; lNode = fView->GetPrevious(lNode)) {
      if (lNode->Data)
        lStates->AddOrSetValue(lNode->Data, GetViewStates(lNode->Data));
      lProgress->StepIt(1, QString(), QString());
      // Canceling here also cancels the export itself through its own progress. The states
      // collected so far are still returned.
      if (lProgress->IsCancellationRequested()) {
        if (pExportSettings.Progress)
          pExportSettings.Progress->Cancel();
        break;
      }
    }
    fView->EndUpdate();
    lProgress->Close();
  });
  lResult.QueryablePresenter = Make<TViewStateProvider<IMetaDataFormatter>>(
      Ref<ISimpleDictionary<Ref<IMetaDataFormatter>, TViewStates>>(lStates));
  return lResult;
}

template <class T>
bool TQivBaseListPresenter<T>::CanRename() const
{
  return Supports<IRenamable>(fViewModelProvider) != nullptr;
}

// Does nothing when the view model can't be renamed, so callers should ask CanRename first.
template <class T>
void TQivBaseListPresenter<T>::Rename(const QString& pNewName)
{
  if (const Ref<IRenamable> lRenamable = Supports<IRenamable>(fViewModelProvider))
    lRenamable->Rename(pNewName);
}

// ---- result lists --------------------------------------------------------------------------

template <class T>
void TQivResultListPresenter<T>::Dispose()
{
  // The list goes before the base class is disposed, because letting go of it still uses the
  // mapper, the view and the update queue. On a second call the list is already null, and
  // SetResultList returns early.
  SetResultList(nullptr);
  TInherited::Dispose();
}

template <class T>
Ref<IUpdatable> TQivResultListPresenter<T>::GetUpdatable()
{
  // Created on first use. call_once makes sure that threads asking at the same time get the same
  // object.
  std::call_once(fUpdatableMade, [this] { fUpdatable = Make<TUpdatable>(); });
  return fUpdatable;
}

template <class T>
Ref<ISimpleList<Ref<IHierarchicalObject>>> TQivResultListPresenter<T>::GetResultList()
{
  std::lock_guard lGuard(fListLock);
  return fResultList;
}

// Exchanges the list shown. Nothing happens if it is the same list; otherwise what belongs to the
// old one is dropped, the subscription moves over, and the tree is filled again on the main thread
// before the method returns.
template <class T>
void TQivResultListPresenter<T>::SetResultList(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pResultList)
{
  Ref<ISimpleList<Ref<IHierarchicalObject>>> lPrevious;
  {
    std::lock_guard lGuard(fListLock);
    lPrevious = std::exchange(fResultList, pResultList);
  }
  if (lPrevious.get() == pResultList.get())
    return;
  // Changes still waiting belong to the old list and must not be applied to the new one. A sort
  // preparation working through the old nodes is ended for the same reason.
  this->ReplaceUpdateQueue();
  this->CancelSortWork();
  const Ref<IElementObserver> lSelf(this);
  if (const Ref<IObservable<Ref<IHierarchicalObject>>> lOld =
          Supports<IObservable<Ref<IHierarchicalObject>>>(lPrevious))
    lOld->Unsubscribe(lSelf);
  if (const Ref<IObservable<Ref<IHierarchicalObject>>> lNew =
          Supports<IObservable<Ref<IHierarchicalObject>>>(pResultList))
    lNew->Subscribe(lSelf);
  Ref<TQivResultListPresenter<T>> lKeep(this);
  TQivThread::Synchronize([lKeep] { lKeep->FillList(); });
}

// Creates and maps the node of one item, below its parent's node if the parent is in the list too.
// The callers check beforehand that the item has no node yet. NodeAdded comes after the mapping,
// so it can already look the item up.
template <class T>
void TQivResultListPresenter<T>::AddItemNode(const Ref<IHierarchicalObject>& pItem)
{
  PVirtualNode lParent = nullptr;
  if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pItem))
    if (const Ref<IHierarchicalElement> lParentElement = lElement->GetParent())
      this->GetModelViewMapper()->TryGetValue(Ref<IMetaDataFormatter>(lParentElement), lParent);
  const Ref<IMetaDataFormatter> lData(pItem);
  PVirtualNode lNode = this->fView->AddChild(lParent, lData);
  this->GetModelViewMapper()->Add(lData, lNode);
  NodeAdded(lNode);
  // An open parent keeps the new row in sight.
  if (lParent)
    this->fView->SetExpanded(lParent, true);
}

// Rebuilds the whole tree from the list and must run on the main thread. Without a list it stops
// after the reset.
template <class T>
void TQivResultListPresenter<T>::FillList()
{
  if (IsApplicationTerminated() || !this->fView)
    return;
  TListTree* lView = this->fView.get();
  lView->BeginUpdate();
  struct TEnd
  {
    TListTree* View;
    ~TEnd() { View->EndUpdate(); }
  } lEnd{lView};
  // The queue is emptied before the list is read, so an addition thrown away here is found in the
  // list just after.
  this->UpdateQueue()->Clear();
  this->GetModelViewMapper()->Reset();
  const Ref<ISimpleList<Ref<IHierarchicalObject>>> lList = GetResultList();
  if (!lList)
    return;
  const Ref<IEnumerator<Ref<IHierarchicalObject>>> lItems = lList->GetEnumerator();
  while (lItems->MoveNext())
    if (const Ref<IHierarchicalObject> lItem = lItems->GetCurrent())
      if (!this->GetModelViewMapper()->ContainsKey(Ref<IMetaDataFormatter>(lItem)))
        AddItemNode(lItem);
}

template <class T>
void TQivResultListPresenter<T>::ItemAdded(const Ref<IMetaDataFormatter>& pItem)
{
  TInherited::ItemAdded(pItem);
  // An element already shown is ignored even when no list is set; the exception below is for new
  // ones.
  if (!pItem || this->GetModelViewMapper()->ContainsKey(pItem))
    return;
  if (!GetResultList())
    throw EInvalidOperation(
        QStringLiteral("Elements should newer be added to a ResultListPresenter that has no ResultList assigned."));
  if (const Ref<IHierarchicalObject> lItem = Supports<IHierarchicalObject>(pItem))
    AddItemNode(lItem);
}

template <class T>
void TQivResultListPresenter<T>::AddToView(const Ref<IMetaDataFormatter>&, const Ref<IMetaDataFormatter>&)
{
  throw EInvalidOperation(QStringLiteral(
      "Result list presenters should never add objects to the view using \"AddToView\". Instead, they should use set "
      "the RootNode count and implement OnInitNode/OnInitChildren."));
}

// Here the rows count and not the displayed object, as a result list can have content without a
// current folder.
template <class T>
bool TQivResultListPresenter<T>::IsEmpty()
{
  return !this->fView || this->fView->RootNodeCount() == 0;
}

// Once the producer of the list reports the end, the tree is rebuilt from the complete list. This
// makes up for notifications dropped or still queued until then.
template <class T>
void TQivResultListPresenter<T>::ItemFinished(const Ref<IMetaDataFormatter>& pItem)
{
  TInherited::ItemFinished(pItem);
  if (IsMainThread()) {
    FillList();
    return;
  }
  Ref<TQivResultListPresenter<T>> lSelf(this);
  QueueOnMainThread([lSelf] { lSelf->FillList(); });
}

template <class T>
void TQivResultListPresenter<T>::DoUpdateElement(const Ref<T>& pElement, TElementOperation pOperation)
{
  // Changes reported during a running update are dropped and not kept for later, so they show
  // after the next FillList.
  if (GetUpdatable()->IsUpdating())
    return;
  TInherited::DoUpdateElement(pElement, pOperation);
}

template <class T>
void TQivResultListPresenter<T>::Update(const Ref<IHierarchicalObject>& pElement, TElementOperation pOperation)
{
  // Elements of the presenter's own type, and null, take the usual way through the base class.
  if (!pElement || Supports<T>(pElement)) {
    TInherited::Update(pElement, pOperation);
    return;
  }
  // An item of the list that is no tree element (the largest files are copies of the
  // scanned entries): the list is all the presenter shows, so it is taken as it is.
  if (GetUpdatable()->IsUpdating())
    return;
  this->HandleElement(Ref<IInterface>(pElement.get()), pOperation);
}

// Unlike the basic list this returns the view model itself and no clone, so a caller that changes
// its sort changes that of the list.
template <class T>
Ref<IViewModelProvider<T>> TQivResultListPresenter<T>::GetViewModelProvider()
{
  this->SyncViewModelSort(this->fViewModelProvider);
  return this->fViewModelProvider;
}

template <class T>
THierarchicalObjects TQivResultListPresenter<T>::GetAsArray(TMarkState pMarkState)
{
  THierarchicalObjects lResult;
  this->IterateItems([&lResult](const Ref<IMetaDataFormatter>& pElement,
                                bool&) { lResult.append(Supports<IHierarchicalObject>(pElement)); },
                     pMarkState, inNodesWithoutChildren, nullptr);
  // IterateItems walks from the last node to the first, so rows A, B, C arrive as C, B, A and are
  // put back into display order here. Nodes with children are left out.
  std::reverse(lResult.begin(), lResult.end());
  return lResult;
}

// ---- the selection as objects --------------------------------------------------------------

template <class T>
THierarchicalObjects TVTCommonEvents<T>::GetSelection(const TListTree* pView)
{
  THierarchicalObjects lResult;
  if (!pView)
    return lResult;
  // Avoids duplicates while keeping the order in which objects are first met. If a group of a and
  // b is selected together with the row of b, the result is a, b.
  QSet<IInterface*> lSeen;
  auto lAdd = [&](const Ref<IHierarchicalObject>& pObject) {
    if (pObject && !lSeen.contains(pObject.get())) {
      lSeen.insert(pObject.get());
      lResult.append(pObject);
    }
  };
  for (PVirtualNode lNode = pView->GetFirstSelected(); lNode; lNode = pView->GetNextSelected(lNode)) {
    if (const Ref<IFileGroup> lGroup = Supports<IFileGroup>(lNode->Data)) {
      if (const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lMembers = lGroup->GetChildList())
        for (const Ref<IHierarchicalObject>& lMember : lMembers->ToArray())
          lAdd(lMember);
    } else
      lAdd(Supports<IHierarchicalObject>(lNode->Data));
  }
  return lResult;
}

// The template bodies are in a source file, so other source files can link only against the
// instantiations listed here. A further element type needs its own line.
template class TQivBaseListPresenter<IHierarchicalElement>;
template class TQivBaseListPresenter<IHierarchicalObject>;
template class TQivResultListPresenter<IHierarchicalElement>;
template class TQivResultListPresenter<IHierarchicalObject>;
template class TVTCommonEvents<IMetaDataFormatter>;
template class TVTCommonEvents<IHierarchicalElement>;
template class TVTCommonEvents<IHierarchicalObject>;
