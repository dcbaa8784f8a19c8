/*
 * Feeds three lists about a scan: its largest files, and the users and extensions of the shown
 * folder. The top-files presenter takes its rows from the root of the shown element, keeps that
 * root and the ranking under a lock, and reads both back when a refill words the empty text. The
 * users and extensions presenters share SizeArrayOf, which yields either the current figures or
 * their difference to a compared scan, and their CanFillList sets the empty text when the
 * statistic is not there. RegisterListPresenters builds these presenters plus the details list and
 * hands them to the manager.
 */
#include "presenters/lists/Korvalin.Presenter.Lists.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/viewmodels/Qiv.ViewModels.Statistics.h"
#include "presenters/viewmodels/Qiv.ViewModels.TopFiles.h"

namespace {

// Shared by the three lists for the case that the setting behind a statistic is off, as opposed to
// a scan that was merely made before it was switched on.
QString OptionNotActivatedText()
{
  return ResStr("The option to create this statistics is currently not activated.") + QStringLiteral("\r\n") +
         ResStr("You can activate this option in the options dialog at ") + QLatin1Char('"') +
         ResStr("Scan > General") + QLatin1Char('"');
}

// The array of one kind of pCurrent, or its difference to the compared scan.
Ref<ICustomAssocSizeArray> SizeArrayOf(const Ref<IHierarchicalElement>& pCurrent, bool pCompared,
                                       Ref<ICustomAssocSizeArray> (*pArrayOf)(IDistributionProvider&),
                                       Ref<ICustomAssocSizeArray> (*pCreateEmpty)())
{
  // Null and an empty array mean different things to callers: null says there are no figures to
  // show, an empty array says the figures exist but hold no entries. An element without
  // distributions gives null.
  const Ref<IDistributionProvider> lProvider = Supports<IDistributionProvider>(pCurrent);
  if (!lProvider)
    return nullptr;
  if (!pCompared)
    return pArrayOf(*lProvider);
  const Ref<IHierarchicalRoot> lRoot = pCurrent->GetRoot();
  // GetState is a bit mask, so the flag is tested with &. Without a compared scan on the root
  // there is nothing to subtract, and the answer is null rather than the plain current figures.
  if (!lRoot || (lRoot->GetState() & rsCompared) == 0)
    return nullptr;
  const Ref<ICompareDataProvider> lCompare = Supports<ICompareDataProvider>(lRoot);
  const Ref<IHierarchicalElement> lCounterpart = lCompare ? lCompare->GetCompareElement(pCurrent) : nullptr;
  // An element with no counterpart in the compared scan gets an empty array of the right kind, not
  // its full sizes as growth.
  if (!lCounterpart)
    return pCreateEmpty();
  const Ref<ICustomAssocSizeArray> lOwn = pArrayOf(*lProvider);
  if (!lOwn)
    return nullptr;
  // Subtract works on the clone, so the array the provider handed out keeps its current figures
  // for the uncompared view. If the counterpart has no array, the clone is returned unreduced.
  const Ref<ICustomAssocSizeArray> lDifference = lOwn->Clone();
  if (const Ref<IDistributionProvider> lPrevious = Supports<IDistributionProvider>(lCounterpart))
    if (const Ref<ICustomAssocSizeArray> lPreviousArray = pArrayOf(*lPrevious))
      lDifference->Subtract(lPreviousArray);
  return lDifference;
}

// Whether the top files rank by allocated space: the size kind the view shows, Size or
// Allocated; any other kind (files, percent) ranks by the measure sizes are compared by.
bool TopFilesRankOnStorage(const TModelSettings& pSettings)
{
  if (pSettings.ViewMode == Own(vt_Size))
    return false;
  if (pSettings.ViewMode == Own(vt_Allocated))
    return true;
  // Example: with the view on file counts and UseSizeOnStorageforCompare set, the result is true
  // and the list ranks by allocated space.
  return pSettings.UseSizeOnStorageforCompare;
}

} // namespace

// ---- top files ---------------------------------------------------------------------------

TMetaDataArray TopFilesListDefaultVisibleColumns()
{
  return OwnColumns({vt_Name, vt_DisplayPathWithoutName, vt_Size, vt_LastChange, vt_Allocated});
}

TMetaDataArray TKRVTopFilesListPresenter::GetDefaultVisibleMetaData() const
{
  return TopFilesListDefaultVisibleColumns();
}

void TKRVTopFilesListPresenter::SetCurrentHierarchicalObject(const Ref<IHierarchicalElement>& pObject)
{
  // Read once, so that the list picked, the stored flag and the sort column below agree even if
  // the setting changes meanwhile.
  const bool lOnStorage = TopFilesRankOnStorage(*TModelSettings::Current());
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> lList;
  Ref<IHierarchicalRoot> lRoot = pObject ? pObject->GetRoot() : nullptr;
  if (lRoot)
    if (const Ref<ITopSizeList> lTop = Supports<ITopSizeList>(lRoot)) {
      const Ref<IRankedTopSizeList> lRanked = Supports<IRankedTopSizeList>(lTop);
      // A list that can rank itself is asked for the wanted order; another kind is shown in the
      // order it has. With no root or no top-size list, lList stays null, which EmptyListText
      // tells apart from a list without rows.
      lList = lRanked ? lRanked->RankedBy(lOnStorage) : Supports<IConcurrentList<Ref<IHierarchicalObject>>>(lTop);
    }
  {
    // The lock covers just these two fields and is released before SetResultList. FillList takes
    // the same mutex, which is not recursive, so a refill started inside that call would otherwise
    // deadlock.
    std::lock_guard lGuard(fShownLock);
    fShownRoot = lRoot;
    fRanksOnStorage = lOnStorage;
  }
  SetResultList(Ref<ISimpleList<Ref<IHierarchicalObject>>>(lList));
  // A new size kind sorts the rows as the list ranks them.
  if (fView && IsMainThread() && fRankedBy != std::optional<bool>(lOnStorage)) {
    // fRankedBy starts empty and so differs from both true and false: the first call with a view
    // on the main thread sorts. Later calls with the same kind skip this, which leaves a column
    // the user chose in place.
    fRankedBy = lOnStorage;
    SortBy(Own(lOnStorage ? vt_Allocated : vt_Size));
  }
}

void TKRVTopFilesListPresenter::FillList()
{
  // The text shows only while there are no rows.
  if (fView) {
    Ref<IHierarchicalRoot> lRoot;
    bool lOnStorage = false;
    {
      // Copies both fields together, so root and ranking belong to the same call of
      // SetCurrentHierarchicalObject, and the text is then built without holding the lock.
      std::lock_guard lGuard(fShownLock);
      lRoot = fShownRoot;
      lOnStorage = fRanksOnStorage;
    }
    fView->SetEmptyListMessage(EmptyListText(lRoot, GetResultList() != nullptr, lOnStorage));
  }
  TInherited::FillList();
}

QString TKRVTopFilesListPresenter::EmptyListText(const Ref<IHierarchicalRoot>& pRoot, bool pHasList, bool pOnStorage)
{
  // The order of the tests decides the text. The root comes first because the later ones read its
  // state; a missing list comes before the scan test, so a running scan that keeps no list reports
  // the setting or the rescan instead of asking to wait.
  if (!pRoot || (pRoot->GetState() & rsDisposed))
    return ResStr("No folder is selected");
  // A count above 0 means the setting is on now but this root has no list, so a rescan helps; with
  // 0 the setting itself must be changed first.
  if (!pHasList)
    return TModelSettings::Current()->NumberOfTopFiles > 0
               ? ResStr("A rescan must be performed to gather this information.")
               : OptionNotActivatedText();
  if (pRoot->GetState() & (rsInitializing | rsScanning))
    return ResStr("This folder is currently being scanned. Please wait.");
  if (pOnStorage)
    return ResStr("No file of this scan takes space on its storage (empty and sparse files take none). "
                  "View > Size lists the files by their size.");
  return ResStr("No file of this scan is larger than 0 bytes.");
}

bool TKRVTopFilesListPresenter::InvokeCommandOnSelected(const TShellCommand& pOperation)
{
  if (pOperation == saPaste)
    return false;
  THierarchicalObjects lSelection = GetSelectedObjects();
  // Null entries go before the expansion and before constFirst() is dereferenced below. Emptiness
  // is tested after both steps, since either may change the selection.
  lSelection.removeIf([](const Ref<IHierarchicalObject>& pItem) { return !pItem; });
  THierarchicalObjectsHelper::ExpandFileCollections(lSelection);
  if (lSelection.isEmpty())
    return false;
  // The first object's root stands for the whole selection, as the rows come from the top-size
  // list of one root.
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(lSelection.constFirst()->GetRoot());
  if (!lOperations)
    return false;
  lOperations->InvokeOperation(lSelection, pOperation);
  // True means the command was handed over; it says nothing about how the operation ended.
  return true;
}

void TKRVTopFilesListPresenter::SortBy(const TShellColumnId& pColumn)
{
  // These three columns take the inherited sort. SetCurrentHierarchicalObject passes only size or
  // allocated, so its request is never redirected below.
  if (pColumn == Own(vt_Name) || pColumn == Own(vt_Size) || pColumn == Own(vt_Allocated)) {
    TInherited::SortBy(pColumn);
    return;
  }
  // Any other column is replaced by the compare measure, here regardless of the view mode. Sorting
  // by vt_LastChange with UseSizeOnStorageforCompare off, for instance, ends as vt_Size,
  // descending.
  const TShellColumnId lSize = TModelSettings::Current()->UseSizeOnStorageforCompare ? Own(vt_Allocated) : Own(vt_Size);
  const Ref<IViewTypeColumns> lColumns = GetColumns();
  // The view wants a position among its columns, not an id; -1 stands in when there are no columns
  // to look it up in.
  fView->SetSortColumn(lColumns ? lColumns->GetUIListMapper()->IndexOfColumn(lSize, false) : -1);
  fView->SetSortDirection(sdDescending);
  SyncViewModelSort(fViewModelProvider);
  // Without auto sort only the column and direction are set here, and the rows are not reordered.
  if (fView->AutoSort())
    SortTree();
}

// ---- users -------------------------------------------------------------------------------

TMetaDataArray TKRVUsersListPresenter::GetDefaultAvailableMetaData() const
{
  return OwnColumns({vt_Name, vt_Size, vt_Allocated, vt_Percent, vt_Files, vt_SizeChange, vt_SizeChangePercent,
                     vt_UserFullName, vt_UserComment, vt_UserQuotaUsage, vt_UserQuotaLimit, vt_Cost});
}

TMetaDataArray TKRVUsersListPresenter::GetDefaultVisibleMetaData() const
{
  return OwnColumns({vt_Name, vt_Size, vt_Allocated, vt_Percent, vt_Files});
}

Ref<ICustomAssocSizeArray> TKRVUsersListPresenter::GetSizeArray(bool pCompared)
{
  // The lambdas capture nothing, which lets them convert to the plain function pointers
  // SizeArrayOf takes; adding a capture would not compile.
  return SizeArrayOf(
      GetCurrentHierarchicalObject(), pCompared,
      [](IDistributionProvider& pProvider) { return pProvider.GetUserSizeArray(); },
      [] { return Ref<ICustomAssocSizeArray>(Make<TUserSizeArray>()); });
}

bool TKRVUsersListPresenter::CanFillList()
{
  if (!TQivUsersListPresenter::CanFillList())
    return false;
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  // A missing element or a root of another kind ends in false with the empty text left as it was;
  // only the cases further down set one.
  const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(lCurrent ? lCurrent->GetRoot() : nullptr);
  if (!lRoot)
    return false;
  // Both are needed: the statistic switched on for this scan and an array for this folder. Only
  // the current figures are asked for, even if the list shows a comparison.
  if (lRoot->GetDoUsersStatistics() && GetSizeArray(false))
    return true;
  // Reasons that lie in the scan's source are tested before the setting, because neither a rescan
  // nor the option would bring owners to an import or to a target without security information.
  const TRootStates lState = lRoot->GetState();
  if (lState & rsSnapshotDatabase)
    fView->SetEmptyListMessage(ResStr("The imported scan does not contain user information. Please activate the "
                                      "column for the original scan and export the data again."));
  else if (lState & rsNoSecurityInfo)
    fView->SetEmptyListMessage(ResStr("The current scan target does not provide owner information."));
  else if (TModelSettings::Current()->GroupUsers)
    fView->SetEmptyListMessage(ResStr("A rescan must be performed to gather this information."));
  else
    fView->SetEmptyListMessage(OptionNotActivatedText());
  return false;
}

// ---- extensions --------------------------------------------------------------------------

TMetaDataArray TKRVExtensionsListPresenter::GetDefaultAvailableMetaData() const
{
  return OwnColumns({vt_Name, vt_Size, vt_Allocated, vt_Percent, vt_Files, vt_SizeChange, vt_SizeChangePercent,
                     vt_FileType, vt_Cost});
}

TMetaDataArray TKRVExtensionsListPresenter::GetDefaultVisibleMetaData() const
{
  return OwnColumns({vt_Name, vt_Size, vt_Allocated, vt_Percent, vt_Files, vt_FileType});
}

Ref<ICustomAssocSizeArray> TKRVExtensionsListPresenter::GetSizeArray(bool pCompared)
{
  return SizeArrayOf(
      GetCurrentHierarchicalObject(), pCompared,
      [](IDistributionProvider& pProvider) { return pProvider.GetExtensionSizeArray(); },
      [] { return Ref<ICustomAssocSizeArray>(Make<TExtensionSizeArray>()); });
}

bool TKRVExtensionsListPresenter::CanFillList()
{
  if (!TQivExtensionsListPresenter::CanFillList())
    return false;
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(lCurrent ? lCurrent->GetRoot() : nullptr);
  if (!lRoot)
    return false;
  if (lRoot->GetDoExtensionsStatistics() && GetSizeArray(false)) {
    // The statistic exists but the folder counts no files, so the text says the folder is empty
    // instead of advising a rescan.
    if (lCurrent->GetPlainValue(Own(vt_Files)) != 0)
      return true;
    fView->SetEmptyListMessage(ResStr("This folder is empty"));
    return false;
  }
  // Setting on but no figures means the scan predates it or lacks them, hence the rescan; setting
  // off leads to the hint about the options.
  fView->SetEmptyListMessage(TModelSettings::Current()->GroupExtensions
                                 ? ResStr("A rescan must be performed to gather this information.")
                                 : OptionNotActivatedText());
  return false;
}

// ---- registration --------------------------------------------------------------------------

namespace {

QString ListTitle(const TPresenterID& pID)
{
  return TPresenterIDHelper::ToDisplayName(pID);
}

} // namespace

Ref<IPresenter<IHierarchicalElement>>
CreateTopFilesListPresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pManager)
{
  return Make<TKRVTopFilesListPresenter>(nullptr, pManager,
                                         Ref<IViewModelProvider<IHierarchicalElement>>(
                                             Make<TTopFilesViewModelProvider>(ListTitle(PresenterIDTopFilesList))),
                                         PresenterIDTopFilesList, nullptr);
}

Ref<IPresenter<IHierarchicalElement>>
CreateUsersListPresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pManager)
{
  return Make<TKRVUsersListPresenter>(
      nullptr, pManager,
      Ref<IViewModelProvider<IHierarchicalElement>>(Make<TUsersViewModelProvider>(ListTitle(PresenterIDUsersList))),
      PresenterIDUsersList, nullptr);
}

Ref<IPresenter<IHierarchicalElement>>
CreateExtensionsListPresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pManager)
{
  return Make<TKRVExtensionsListPresenter>(
      nullptr, pManager,
      Ref<IViewModelProvider<IHierarchicalElement>>(
          Make<TExtensionsViewModelProvider>(ListTitle(PresenterIDExtensionsList))),
      PresenterIDExtensionsList, nullptr);
}

void RegisterListPresenters(const Ref<IPresenterManager<IHierarchicalElement>>& pManager)
{
  // Tested before any presenter is created, so a nil manager leaves nothing half done.
  if (!pManager)
    throw EArgumentNilException(QStringLiteral("pManager must not be nil"));
  // Each presenter is created and registered in turn, so an error for a duplicate id leaves the
  // ones before it registered.
  pManager->RegisterPresenter(PresenterIDTopFilesList, CreateTopFilesListPresenter(pManager), true);
  pManager->RegisterPresenter(PresenterIDUsersList, CreateUsersListPresenter(pManager), true);
  pManager->RegisterPresenter(PresenterIDExtensionsList, CreateExtensionsListPresenter(pManager), true);
  pManager->RegisterPresenter(PresenterIDDetailsList, CreateDetailsListPresenter(pManager), true);
}
