/*
 * Binds searches, their result lists and the presenters that show them through one shared id. When
 * the container's collection reports a list under an id, the manager hands that list to the
 * presenter registered under the same id. A presenter counts its results afresh on each request
 * and the manager adds those counts up, so no running total is stored here. The status text goes
 * the other way, from a visible list's id back to its search. Commands on selected rows pass the
 * read-only and clipboard limits before they reach the file operations.
 */
#include "windows/search/Search.Presenters.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/threading/ThreadPool.h"
#include "fileops/Qiv.RootOperations.Meta.h"
#include "presenters/viewmodels/Qiv.ViewModels.Search.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "settings/Korvalin.Options.h"

// ---- TFileSearchPresenterManager ---------------------------------------------------------

TFileSearchPresenterManager::TFileSearchPresenterManager(IPresenterView* pView, const Ref<ISearchContainer>& pContainer)
    : TInherited(pView)
    , fContainer(pContainer ? pContainer : TSearchContainer::Instance())
{
  // A collection that can't be observed leaves fCollection null; the manager then works without
  // following it, and Dispose has nothing to unsubscribe.
  fCollection = Supports<IObservable<TPresenterID>>(fContainer->SearchCollection());
  if (fCollection)
    fCollection->Subscribe(Ref<IObserver<TPresenterID>>(this));
}

void TFileSearchPresenterManager::Update(const TPresenterID& pValue, TElementOperation pOperation)
{
  if (pOperation != tvoAdd && pOperation != tvoRemove)
    return;
  Ref<IPresenter<IHierarchicalObject>> lPresenter;
  if (!TryGetPresenter(pValue, lPresenter))
    return;
  const Ref<IResultListPresenter> lList = Supports<IResultListPresenter>(lPresenter);
  if (!lList)
    return;
  // Stays null for tvoRemove, and handing that null to SetResultList is what unbinds the
  // presenter's list.
  Ref<TSearchResults> lResults;
  if (pOperation == tvoAdd)
    fContainer->SearchCollection()->TryGetValue(pValue, lResults);
  lList->SetResultList(lResults);
}

Ref<ISearchResultSummary> TFileSearchPresenterManager::GetSummaryInformation(const TPresenterIDs& pSearchTypes)
{
  // The null id marks a total that belongs to no single search.
  const Ref<TSearchResultSummary> lSummary = Make<TSearchResultSummary>(QUuid());
  // An id given twice in pSearchTypes is added twice.
  const TPresenterIDs lIDs = pSearchTypes.isEmpty() ? GetPresenterIDs() : pSearchTypes;
  for (const TPresenterID& lID : lIDs) {
    Ref<IPresenter<IHierarchicalObject>> lPresenter;
    if (!TryGetPresenter(lID, lPresenter))
      continue;
    const Ref<IFileSearchPresenter> lSearchList = Supports<IFileSearchPresenter>(lPresenter);
    if (!lSearchList)
      continue;
    const Ref<ISearchResultSummary> lOwn = lSearchList->GetResultSummary();
    for (TMarkState lState : {ms_Checked, ms_Selected, ms_All}) {
      // The change calls add to what is there: lists with 3 and 5 checked files give 8 for
      // ms_Checked.
      lSummary->ChangeNumberOfItems(lState, lOwn->NumberOfItems(lState));
      lSummary->ChangeSizeOfItems(lState, lOwn->SizeOfItems(lState));
    }
  }
  return lSummary;
}

void TFileSearchPresenterManager::Dispose()
{
  // Unsubscribing comes before the base disposes the presenters, so that no report of the
  // collection is passed to one already disposed. Clearing fCollection makes a second call skip
  // this step.
  if (fCollection)
    fCollection->Unsubscribe(Ref<IObserver<TPresenterID>>(this));
  fCollection = nullptr;
  TInherited::Dispose();
}

// ---- TFileSearchPresenter ----------------------------------------------------------------

namespace {

Ref<IViewModelProvider<IHierarchicalObject>> SearchListViewModel(const TSearchPresenterCreationParams& pParams)
{
  // Starts with an empty list of its own, so the view model has a list before the first Update
  // binds a search's results.
  return Make<TSearchViewModelProvider>(TConcurrentList<Ref<IHierarchicalObject>>::CreateList(), pParams.Title,
                                        Make<TSearchResultSummary>(pParams.PresenterID));
}

} // namespace

TFileSearchPresenter::TFileSearchPresenter(const TSearchPresenterCreationParams& pParams)
    : TFileSearchPresenter(pParams, SearchListViewModel(pParams))
{
}

TFileSearchPresenter::TFileSearchPresenter(const TSearchPresenterCreationParams& pParams,
                                           const Ref<IViewModelProvider<IHierarchicalObject>>& pViewModelProvider)
    : TInherited(nullptr, pParams.PresenterManager, pViewModelProvider, pParams.PresenterID, nullptr)
    , fSearchID(pParams.PresenterID)
    , fOnChange(pParams.OnChange)
    , fMatchOptions(Make<TKRVFileMatchOptions>())
{
  fMatchOptions->Title = pParams.Title;
}

QString TFileSearchPresenter::GetTitle(TMarkState pMarkState)
{
  (void)pMarkState;
  return fMatchOptions->Title;
}

void TFileSearchPresenter::Rename(const QString& pNewName)
{
  fMatchOptions->Title = pNewName;
}

void TFileSearchPresenter::SetFileMatchOptions(const Ref<TKRVFileMatchOptions>& pOptions)
{
  // Null and the presenter's own object are ignored. The values are copied into the existing
  // object, so whoever holds the reference from GetFileMatchOptions sees the new definition.
  if (pOptions && pOptions.get() != fMatchOptions.get())
    fMatchOptions->Assign(*pOptions);
}

bool TFileSearchPresenter::InvokeCommandOnSelected(const TShellCommand& pOperation)
{
  THierarchicalObjects lItems = GetAsArray(ms_Selected);
  // Null entries are dropped first, so a selection of nothing else counts as empty and they don't
  // use up the clipboard limit.
  lItems.removeIf([](const Ref<IHierarchicalObject>& pItem) { return !pItem; });
  if (lItems.isEmpty())
    return false;
  // Read-only mode leaves the commands that change nothing on disk.
  const TGlobalOptions* lSettings = MainSettings();
  const bool lChangesNothing = pOperation == saDefault || pOperation == saOpen || pOperation == saExplore ||
                               pOperation == saProperties || pOperation == saCopyPath;
  if (lSettings && lSettings->ReadOnlyMode() && !lChangesNothing)
    return false;
  // Exactly cMaxClipboardItems rows still pass; one more refuses the whole command instead of
  // cutting the selection short.
  if ((pOperation == saCopy || pOperation == saCut) && lItems.size() > cMaxClipboardItems)
    return false;
  TMetaRootOperations::Invoke(nullptr, lItems, pOperation, fOnCommandFinished);
  // True means the command was handed over, not that it succeeded; its end is reported through
  // fOnCommandFinished.
  return true;
}

Ref<ISearchResultSummary> TFileSearchPresenter::GetResultSummary()
{
  const Ref<TSearchResultSummary> lSummary = Make<TSearchResultSummary>(fSearchID);
  const auto lAdd = [&lSummary](TMarkState pState, const Ref<IHierarchicalObject>& pItem) {
    lSummary->ChangeNumberOfItems(pState, 1);
    // A negative size counts as 0 while the item itself is still counted: sizes 100, -1 and 50
    // give 3 items and 150 bytes.
    lSummary->ChangeSizeOfItems(pState, std::max<int64_t>(0, pItem->GetSize()));
  };
  // ms_All is counted from the bound list, the other two states from the presenter's rows. Without
  // a bound list ms_All stays at zero.
  if (const Ref<ISimpleList<Ref<IHierarchicalObject>>> lList = GetResultList()) {
    const Ref<IEnumerator<Ref<IHierarchicalObject>>> lItems = lList->GetEnumerator();
    while (lItems->MoveNext())
      if (const Ref<IHierarchicalObject>& lItem = lItems->GetCurrent())
        lAdd(ms_All, lItem);
  }
  // A row that is both checked and selected counts once under each state.
  for (TMarkState lState : {ms_Checked, ms_Selected})
    for (const Ref<IHierarchicalObject>& lItem : GetAsArray(lState))
      if (lItem)
        lAdd(lState, lItem);
  return lSummary;
}

TMetaDataArray TFileSearchPresenter::DefaultAvailableMetaData()
{
  TMetaDataArray lColumns = DefaultListPresenterColumns();
  lColumns += OwnColumns({vt_MatchReason, vt_MD5, vt_SHA256});
  return lColumns;
}

TMetaDataArray TFileSearchPresenter::DefaultVisibleMetaData()
{
  return OwnColumns({vt_Name, vt_DisplayPathWithoutName, vt_Size, vt_LastChange});
}

// ---- status text -------------------------------------------------------------------------

QString FileSearchStatusText(const Ref<IObjectPresenterManager>& pManager, const Ref<ISearchContainer>& pContainer,
                             IPresenterView* pView)
{
  // Keeps its default value when no search list is visible or pView is null. The loop has no early
  // exit, so the last visible list wins.
  TPresenterID lShown;
  for (const TPresenterID& lID : pManager->GetPresenterIDs()) {
    Ref<IPresenter<IHierarchicalObject>> lPresenter;
    if (pManager->TryGetPresenter(lID, lPresenter) && Supports<IFileSearchPresenter>(lPresenter) && pView &&
        pView->IsPresenterVisible(lID))
      lShown = lID;
  }
  const Ref<ISearch> lSearch = pContainer ? pContainer->GetSearch(lShown) : nullptr;
  if (!lSearch || lSearch->GetState() != ssSearching)
    return QString();
  const Ref<IHasStatusInformation> lStatus = Supports<IHasStatusInformation>(lSearch);
  const QString lInformation = lStatus ? lStatus->GetStatusInformation() : QString();
  auto* const lPool = dynamic_cast<TWorkerThreadPool*>(lSearch->GetThreadPool().get());
  // Only a TWorkerThreadPool can tell its active threads; with another pool, or none, the count is
  // 0 and the status information appears alone.
  const int lThreads = lPool ? lPool->ActiveThreadCount() : 0;
  if (lThreads > 0)
    return Format(ResStr("%d thread(s) running     %s"), {QString::number(lThreads), lInformation});
  return lInformation;
}
