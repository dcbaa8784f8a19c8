/*
 * Decides which elements of the scanned trees have a node in the view, and keeps these nodes in
 * step with the scans. Element notifications are collected under a lock, one entry per element,
 * and after a delay HandleElement turns them into node changes on the main thread; root
 * notifications go through UpdateElement. Child nodes are created when a folder is expanded, and a
 * walk from the top folders reviews visibility after a scan or a settings change. Dispose ends the
 * subscriptions and empties the view, so the methods check for cancellation before they add
 * anything.
 */
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"

#include "core/base/Qiv.Format.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/threading/Qiv.Progress.h"
#include "core/threading/Qiv.SysUtils.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.ScanErrors.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "presenters/directorytree/Qiv.DirectoryTree.View.Headless.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "scanning/Qiv.Roots.List.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Qiv.Hierarchical.ChildList.h"

#include <QtMath>
#include <algorithm>
#include <limits>

namespace {

// The root-state bits the tree looks at.
constexpr TRootStates cInitializing = rsInitializing; // 1
constexpr TRootStates cScanning = rsScanning;         // 2
constexpr TRootStates cComparing = rsComparing;       // 4
// This is the bit of a disposed root. SetStateInView refuses every change for elements of such a
// root.
constexpr TRootStates cStopped = rsDisposed;          // 8
constexpr TRootStates cTerminated = rsTerminated;     // $10
constexpr TRootStates cCompared = rsCompared;         // $80
constexpr TRootStates cVirtual = rsVirtual;           // $100

// A root with this many sub-folders or more is not expanded by itself during its scan.
constexpr int64_t cAutoExpandFolderLimit = 900;

// Value 3 gives 8, for example. The layout must stay the one the view uses (bit n for state n),
// because these bytes are handed to it unchanged. Only values 0 to 7 fit into the byte; a higher
// one would be cut to 0.
constexpr uint8_t Bit(TViewState pState)
{
  return uint8_t(1u << unsigned(pState));
}

// An element that is nil has no state at all, so callers can ask about a missing parent or current
// object without testing it first.
bool HasState(const Ref<IHierarchicalElement>& pElement, TFolderState pState)
{
  return pElement && pElement->GetFolderState().Contains(pState);
}

// Without an element or a root the result is 0, so each test for a state bit fails.
TRootStates RootStateOf(const Ref<IHierarchicalElement>& pElement)
{
  const Ref<IHierarchicalRoot> lRoot = pElement ? pElement->GetRoot() : nullptr;
  return lRoot ? lRoot->GetState() : 0;
}

// One object can be reached through several interfaces whose pointers differ, so the identities
// are compared and not the pointers.
bool SameObject(IInterface* pLeft, IInterface* pRight)
{
  return ObjectIdentity(pLeft) == ObjectIdentity(pRight);
}

} // namespace

// ---- TDirectoryTreeBasePresenter --------------------------------------------------------

TDirectoryTreeBasePresenter::TDirectoryTreeBasePresenter(
    const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager, const TPresenterID& pPresenterID)
    : TVizoZorerEvorizizuzPresenter<IHierarchicalElement>(pPresenterManager, pPresenterID)
{
}

// Finds the unit suffix with the most characters once, so that ChildAlignWidth can reserve room
// for it each time without going through the units again.
void TDirectoryTreeBasePresenter::AfterConstruction()
{
  TVizoZorerEvorizizuzPresenter<IHierarchicalElement>::AfterConstruction();
  // The first of equal lengths stays.
  for (TSizeUnit lUnit : {suByte, suKilo, suMega, suGiga, suTera}) {
    const QString lSuffix = TSizeUnitHelper::GetSuffix(lUnit);
    if (lSuffix.size() > fLongestUnitString.size())
      fLongestUnitString = lSuffix;
  }
}

// Only a top folder can get the addition in parentheses; for other elements the root is not even
// asked.
QString TDirectoryTreeBasePresenter::NodeTitle(const Ref<IHierarchicalElement>& pElement)
{
  QString lTitle = pElement->GetFormattedString(Own(vt_Title));
  if (!pElement->GetFolderState().Contains(fsIsRoot))
    return lTitle;
  if (const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot(); lRoot && IsStoppedScan(lRoot->GetState()))
    lTitle += QStringLiteral("  (") + StoppedScanText() + QLatin1Char(')');
  return lTitle;
}

// The view mode selects the form: counts of files and folders without decimals and with the
// column's caption, ratios as percentages, and the rest as sizes with their unit.
QString TDirectoryTreeBasePresenter::FormatDisplayedValue(const Ref<IHierarchicalElement>& pElement)
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  bool lIsSizeChange = false;
  const int64_t lValue = GetDisplayedValue(pElement, lIsSizeChange);
  // A folder a stopped scan never listed has no figure rather than a zero.
  if (lValue == 0 && IsNotScannedFolder(*pElement))
    return NotScannedCellText();
  const TShellColumnId lColumn = lSettings->ViewMode;
  QString lResult;
  if (TMetaDataHelper::IsInViewTypes(lColumn, TViewTypes{vt_Files, vt_Folders})) {
    lResult = FormatFloatWithSeparators(double(lValue), 0);
    const QString lCaption = TMetaDataHelper::GetCaption(lColumn);
    if (!lCaption.isEmpty())
      lResult += QLatin1Char(' ') + lCaption;
  } else if (TMetaDataHelper::IsInViewTypes(lColumn,
                                            TViewTypes{vt_Percent, vt_CompressionRate, vt_SizeChangePercent})) {
    // A negative number of decimals is raised to 0 before the conversion to unsigned, which would
    // otherwise turn -1 into a huge number.
    lResult = TSizeFormat::FormatPercent(lValue, unsigned(std::max(0, lSettings->SizeFormat.Decimals)));
  } else {
    // The unit is forced on a copy, because the settings object is shared and must not change.
    TSizeFormat lFormat = lSettings->SizeFormat;
    lFormat.IncludeUnit = iuAlways;
    lResult = lFormat.Format(lValue);
  }
  // Growth is marked here with a plus, so a change shown as 5 becomes +5. Zero gets no sign, and
  // the form of a negative change is left to the formatting above.
  if (lIsSizeChange && lValue > 0)
    lResult.prepend(QLatin1Char('+'));
  return lResult;
}

// Returns the width in pixels to reserve for the value part of a node. A child's width is derived
// from its parent and not from its own text, so that the children of one folder get the same base
// width and line up.
int TDirectoryTreeBasePresenter::GetSplitPosition(const Ref<IHierarchicalElement>& pElement, ITreeCanvas* pCanvas)
{
  if (!pCanvas)
    throw EInvalidArgumentValue(QStringLiteral("Parameter \"pCanvas\" must not be nil."));
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const bool lAutomaticUnits = lSettings->SizeFormat.SizeUnit == suAuto;
  const TShellColumnId lViewType = lSettings->ViewMode;
  int lWidth = 0;
  const Ref<IHierarchicalElement> lParent = pElement ? pElement->GetParent() : nullptr;
  if (lParent) {
    lWidth = ChildAlignWidth(lParent, lSettings, *pCanvas);
  } else {
    // The width of a space is measured with an element that has no parent, and ChildAlignWidth
    // later uses ten times that width as its minimum. A top-level element therefore has to be
    // measured before its children. Zero would remove the minimum, so it is refused.
    fSpaceWidth = pCanvas->TextWidth(QStringLiteral(" "));
    if (fSpaceWidth == 0)
      throw EInvalidOperation(ClassName() +
                              QStringLiteral(".GetSplitPosition(): Canvas.TextWidth(). returned zero for a space"));
    lWidth = pCanvas->TextWidth(FormatDisplayedValue(pElement));
  }
  // In a compared scan the values can be changes with a plus sign, so room for it is added. Size
  // modes with automatic units get the sign alone; the other cases get one digit more.
  if (pElement && !HasState(pElement, fsRemoving) && (RootStateOf(pElement) & cCompared) != 0 &&
      lSettings->ShowSizeChangesIfCompared) {
    const bool lSizeView = lAutomaticUnits && TMetaDataHelper::IsInViewTypes(
                                                  lViewType, TViewTypes{vt_Size, vt_Allocated, vt_Wasted, vt_CDSize,
                                                                        vt_AverageFileSize, vt_ADS, vt_SizeChange,
                                                                        vt_SizeChangeLastWeek, vt_SizeChangeLastMonth});
    lWidth += pCanvas->TextWidth(lSizeView ? QStringLiteral("+") : QStringLiteral("+0"));
  }
  return lWidth;
}

// Works out the width the children of pParent share. With a fixed unit, and for percentages and
// file counts, the parent's own text is the measure, though at least ten spaces. With automatic
// units a child's text can be longer than its parent's, as 999 of a smaller unit is longer than 1
// of the next, so a template is measured instead: with 2 decimals it is "000,00" followed by the
// longest suffix.
int TDirectoryTreeBasePresenter::ChildAlignWidth(const Ref<IHierarchicalElement>& pParent,
                                                 const std::shared_ptr<const TModelSettings>& pSettings,
                                                 ITreeCanvas& pCanvas)
{
  int lWidth = 0;
  if (pSettings->SizeFormat.SizeUnit != suAuto ||
      TMetaDataHelper::IsInViewTypes(pSettings->ViewMode, TViewTypes{vt_Percent, vt_Files}))
    lWidth = std::max(pCanvas.TextWidth(FormatDisplayedValue(pParent)), fSpaceWidth * 10);
  else
    lWidth =
        pCanvas.TextWidth(QStringLiteral("000,") +
                          QString(std::max(0, pSettings->SizeFormat.Decimals), QLatin1Char('0')) + fLongestUnitString);
  // The canvas measured in a normal font but the text will be bold and wider, so 15 percent is
  // added: 100 pixels become 115. A canvas that is already bold has measured the true width.
  if (TDefaultHierarchicalViewModelProvider::ToShowBold(*pSettings, pParent) && !pCanvas.IsFontBold())
    lWidth = int(qRound(lWidth * 1.15));
  return lWidth;
}

void TDirectoryTreeBasePresenter::SearchDirectoryTree(const Ref<IHierarchicalElement>&, const QString&) {}

void TDirectoryTreeBasePresenter::ExpandToLevel(const Ref<IHierarchicalElement>&, const TRecursionLevel&) {}

void TDirectoryTreeBasePresenter::ShowContextMenu(const QPoint&) {}

Ref<IQivProgressControl> TDirectoryTreeBasePresenter::GetProgressControl()
{
  return CreateProgressControl();
}

// Adds the element's folder count to the present maximum, so calls for several elements add up: a
// maximum of 100 and 250 folders give 350.
void TDirectoryTreeBasePresenter::PrepareProgress(const Ref<IQivProgressControl>& pProgress,
                                                  const Ref<IHierarchicalElement>& pElement)
{
  if (!pProgress || !pElement)
    return;
  const int64_t lFolders = std::max<int64_t>(0, pElement->GetPlainValue(Own(vt_Folders)));
  // The sum is formed in 64 bits and capped before it is narrowed, as a large tree on top of a
  // high maximum could overflow the 32-bit value.
  pProgress->SetMax(int32_t(std::min<int64_t>(int64_t(pProgress->GetMax()) + lFolders, INT32_MAX)));
}

// ---- TDirectoryTreePresenter: life ------------------------------------------------------

TDirectoryTreePresenter::TDirectoryTreePresenter(const Ref<IScanRoots>& pScanRoots,
                                                 const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                                                 const TPresenterID& pPresenterID)
    : TDirectoryTreeBasePresenter(pPresenterManager, pPresenterID)
    , fRoots(pScanRoots)
    , fTreeView(Make<THeadlessDirectoryTreeView>())
{
}

namespace {
// An argument that is missing or of another type gives nil and no error, so the constructor below
// can be called with a shorter list.
template <class T>
Ref<T> ArgumentAt(const QVariantList& pArguments, int pIndex)
{
  if (pIndex >= pArguments.size() || !pArguments.at(pIndex).canConvert<Ref<T>>())
    return nullptr;
  return pArguments.at(pIndex).value<Ref<T>>();
}
} // namespace

// The arguments are read by position: the roots, the presenter manager, then the presenter id.
// Without a usable id the presenter takes that of the scan tree.
TDirectoryTreePresenter::TDirectoryTreePresenter(const QVariantList& pArguments)
    : TDirectoryTreePresenter(ArgumentAt<IScanRoots>(pArguments, 0),
                              ArgumentAt<IPresenterManager<IHierarchicalElement>>(pArguments, 1),
                              pArguments.size() > 2 && pArguments.at(2).canConvert<QUuid>() ? pArguments.at(2).toUuid()
                                                                                            : PresenterIDScantree)
{
}

TDirectoryTreePresenter::~TDirectoryTreePresenter() = default;

// Subscribing waits until here because it hands out a counted reference to the presenter, which
// should then be completely built.
void TDirectoryTreePresenter::AfterConstruction()
{
  TDirectoryTreeBasePresenter::AfterConstruction();
  Subscribe();
}

// Follows only the list of roots, which tells of added and removed scans. The elements of a single
// root are followed from AddToView on, when its top folder gets a node.
void TDirectoryTreePresenter::Subscribe()
{
  if (const Ref<IObservable<Ref<IHierarchicalRoot>>> lList = Supports<IObservable<Ref<IHierarchicalRoot>>>(GetRoots()))
    lList->Subscribe(Ref<IRootObserver>(this));
}

// Returns a counted reference taken under the lock, so a caller can go on using the list while
// Dispose takes it away on another thread. After Dispose the result is nil, which callers have to
// expect.
Ref<IScanRoots> TDirectoryTreePresenter::GetRoots() const
{
  std::lock_guard lGuard(fRootsLock);
  return fRoots;
}

void TDirectoryTreePresenter::Dispose()
{
  TDirectoryTreeBasePresenter::Dispose();
  // The list is swapped out under the lock and used after the lock is released. From then on
  // GetRoots gives nil, and the calls into the roots below run without holding the lock.
  Ref<IScanRoots> lRoots;
  {
    std::lock_guard lGuard(fRootsLock);
    lRoots.Swap(fRoots);
  }
  if (lRoots) {
    // The presenter leaves every root of the list, whether or not the root's top folder ever got a
    // node.
    const Ref<IElementObserver> lSelf(this);
    Ref<IEnumerator<Ref<IHierarchicalRoot>>> lWalk = lRoots->GetEnumerator();
    while (lWalk && lWalk->MoveNext())
      if (const Ref<IObservable<Ref<IHierarchicalObject>>> lObservable =
              Supports<IObservable<Ref<IHierarchicalObject>>>(lWalk->GetCurrent()))
        lObservable->Unsubscribe(lSelf);
    if (const Ref<IObservable<Ref<IHierarchicalRoot>>> lList = Supports<IObservable<Ref<IHierarchicalRoot>>>(lRoots))
      lList->Unsubscribe(Ref<IRootObserver>(this));
  }
  {
    // The index holds positions in the pending list, so the two are only ever emptied together.
    // Clearing them also releases the references to the waiting elements.
    std::lock_guard lGuard(fPendingLock);
    fPending.clear();
    fPendingIndex.clear();
  }
  fTreeView->Clear();
  fLastSortedElement = nullptr;
  // Whoever still holds the drop target reaches the presenter no more.
  if (fBackgroundDropTarget)
    fBackgroundDropTarget->OnDrop = nullptr;
}

void TDirectoryTreePresenter::Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  SetCurrentHierarchicalObject(pToDisplay);
  UpdateStatus(pUpdateLevel);
}

// ---- roots list -------------------------------------------------------------------------

void TDirectoryTreePresenter::Update(const Ref<IHierarchicalRoot>& pRoot, TElementOperation pOperation)
{
  UpdateElement(pRoot, pOperation);
}

// On another thread the call queues itself again with a counted reference, so the presenter lives
// until it has run. The check for cancellation is then made a second time, since the presenter can
// be disposed while the call waits.
void TDirectoryTreePresenter::UpdateElement(const Ref<IHierarchicalRoot>& pRoot, TElementOperation pOperation)
{
  if (!pRoot || IsCancellationRequested())
    return;
  if (!IsMainThread()) {
    Ref<TDirectoryTreePresenter> lSelf(this);
    QueueOnMainThreadCounted([lSelf, pRoot, pOperation] { lSelf->UpdateElement(pRoot, pOperation); });
    return;
  }
  const Ref<IHierarchicalElement> lTop = pRoot->GetRootFolder();
  const bool lNoFilesYet = pRoot->GetPlainValue(RootFilesSeenColumn) == 0;
  const TRootStates lState = pRoot->GetState();
  switch (pOperation) {
  case tvoAdd:
    if (lTop) {
      AddToView(lTop);
      // Only a scan that has seen no files yet takes over the current object. Adding a root that
      // already holds data, or a virtual one, leaves the user's position alone.
      if (lNoFilesYet && (lState & cVirtual) == 0)
        SetCurrentHierarchicalObject(lTop);
    }
    break;
  case tvoRemove:
    if (lTop) {
      // The path is read and taken out of the navigation history while the top folder is still at
      // hand, before its nodes go.
      GetNavigatedPaths().Remove(lTop->GetFullPath());
      RemoveFromView(lTop);
    }
    break;
  case tvoChanged:
    if (!lTop)
      break;
    // A scan that is just starting makes its top folder current. Later in the scan the top folder
    // is opened by itself if it has no child nodes yet and its folder count is below the limit:
    // 899 opens it, 900 does not. Since a collapsed node keeps its child nodes, one the user has
    // closed is not opened again.
    if (lNoFilesYet && (lState & cInitializing) != 0)
      SetCurrentHierarchicalObject(lTop);
    else if ((lState & (cInitializing | cScanning | cComparing)) != 0 &&
             lTop->GetPlainValue(Own(vt_Folders)) < cAutoExpandFolderLimit && GetChildCountInView(lTop) == 0)
      SetStateInView(lTop, vsExpanded, true);
    UpdateFolderParent(lTop);
    // The top folder's row shows the scan's progress.
    fTreeView->NodeChanged(lTop);
    break;
  case tvoFinished:
    if (lTop)
      fTreeView->NodeChanged(lTop);
    // Virtual and terminated roots only get their row redrawn; they are neither made current nor
    // expanded.
    if ((lState & (cVirtual | cTerminated)) != 0 || !lTop)
      break;
    if (lNoFilesYet)
      SetCurrentHierarchicalObject(lTop);
    // The folder limit applies only while the scan runs. At the end the top folder is expanded
    // whatever its count.
    SetStateInView(lTop, vsExpanded, true);
    {
      Ref<TDirectoryTreePresenter> lSelf(this);
      ExecuteInMainThread([lSelf] { lSelf->UpdateVisibilityInPasses(); });
    }
    break;
  default: break;
  }
}

// ---- element notifications --------------------------------------------------------------

void TDirectoryTreePresenter::DoUpdateElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation)
{
  // Elements the view cannot show are dropped before they take the lock or a place in the list.
  if (!pElement || IsCancellationRequested() || !ViewMayShow(pElement))
    return;
  // One entry per element: a removal wins, otherwise the stronger operation.
  bool lFirst = false;
  {
    std::lock_guard lGuard(fPendingLock);
    IInterface* const lKey = ObjectIdentity(pElement.get());
    const auto lIt = fPendingIndex.constFind(lKey);
    if (lIt == fPendingIndex.cend()) {
      // The notification that finds the list empty starts the delayed processing, and those that
      // come during the delay only join the list. ProcessPendingElements empties it, so the next
      // notification after that starts a new round.
      lFirst = fPending.isEmpty();
      fPendingIndex.insert(lKey, fPending.size());
      fPending.append({pElement, pOperation});
    } else {
      TElementOperation& lPending = fPending[*lIt].second;
      // Strength is the numeric order of the enumerators, so reordering TElementOperation would
      // change which of two waiting operations is carried out.
      if (lPending != tvoRemove && (pOperation == tvoRemove || pOperation > lPending))
        lPending = pOperation;
    }
  }
  if (!lFirst)
    return;
  Ref<TDirectoryTreePresenter> lSelf(this);
  // The call is queued after the lock was released. The delay is that of the operation that opened
  // the round; a later one with a shorter delay does not bring it forward.
  GetDelayQueue()->QueueDelayed([lSelf] { lSelf->ExecuteInMainThread([lSelf] { lSelf->ProcessPendingElements(); }); },
                                GetUpdateDelay(pOperation), Ref<ICancellationIndicator>(this));
}

// Decides from the marks on the elements alone, without asking the view, whose nodes belong to the
// main thread. MarkShown sets these marks when a node is inserted, so an element below a folder
// that was never shown is turned away cheaply.
bool TDirectoryTreePresenter::ViewMayShow(const Ref<IHierarchicalElement>& pElement)
{
  const auto lMarked = [](TFolderStates pState) {
    return pState.Contains(fsShownInView) || pState.Contains(fsInShownFolder) || pState.Contains(fsIsRoot);
  };
  if (lMarked(pElement->GetFolderState()))
    return true;
  // A size-tree node got its folder's mark when it joined it; another element's folder is
  // asked.
  if (Supports<IFolderData>(pElement))
    return false;
  // An element without a parent is let through, as it may be a top-level node. Any other needs a
  // parent that has a node.
  const Ref<IHierarchicalElement> lParent = pElement->GetParent();
  return !lParent || lParent->GetFolderState().Contains(fsShownInView);
}

void TDirectoryTreePresenter::ProcessPendingElements()
{
  QList<std::pair<Ref<IHierarchicalElement>, TElementOperation>> lPending;
  {
    // The list is taken over whole and the lock released before any element is handled.
    // Notifications that arrive during the handling go into the emptied list and open a round of
    // their own.
    std::lock_guard lGuard(fPendingLock);
    lPending.swap(fPending);
    fPendingIndex.clear();
  }
  for (const auto& [lElement, lOperation] : std::as_const(lPending)) {
    if (IsCancellationRequested())
      return;
    HandleElement(lElement, lOperation);
  }
}

void TDirectoryTreePresenter::QueueOnMainThreadCounted(std::function<void()> pProcedure)
{
  // The count goes down when the last copy of the procedure goes: after it has run, or
  // when the queue drops it unrun. The token holds the presenter for that moment.
  struct TQueuedToken
  {
    Ref<TDirectoryTreePresenter> Presenter;
    ~TQueuedToken() { Presenter->fQueuedToMainThread.fetch_sub(1, std::memory_order_acq_rel); }
  };
  fQueuedToMainThread.fetch_add(1, std::memory_order_acq_rel);
  // The function object may be copied on its way through the queue. Its copies share this one
  // token, so the counter goes down once and not once per copy.
  const auto lToken = std::make_shared<const TQueuedToken>(Ref<TDirectoryTreePresenter>(this));
  QueueOnMainThread([lToken, lProcedure = std::move(pProcedure)] { lProcedure(); });
}

// Turns one operation into changes of the view's nodes. It is reached from the pending list with
// the operation that won there, and from the visibility walk with tvoChanged for each element
// visited. It works on the view directly, so it has to run on the main thread.
void TDirectoryTreePresenter::HandleElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation)
{
  if (!pElement)
    return;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  if (pElement->GetHierarchicalObjectType() == htFile && !lSettings->FilesInTree)
    return;
  const Ref<IHierarchicalElement> lParent = pElement->GetParent();
  switch (pOperation) {
  case tvoAdd:
    // An element without a parent can become a top-level node; any other needs a visible parent.
    // AddToView checks further and may still create no node, for instance below a collapsed folder
    // that was never filled.
    if (!lParent || GetStateInView(lParent, vsVisible))
      AddToView(pElement);
    break;
  case tvoRemove:
    if (RemoveFromView(pElement)) {
      // When the last child that can be shown has gone, the parent must also lose its expand
      // button.
      if (lParent && !HasVisibleChildren(lParent))
        SetStateInView(lParent, vsExpandable, false);
      if (HasState(pElement, fsIsRoot))
        UpdateStatus(ualFull);
      ShowFolderPreview(nullptr, QPoint(0, 0));
    }
    break;
  case tvoChanged: {
    // During a visibility walk the filter found at its start is used, so it is not looked up for
    // each element.
    bool lVisible = fWalkingVisibility ? IsShownInViews(pElement, fWalkFilter) : IsShownInViews(pElement);
    // With small folders hidden, an element below the threshold disappears. The top folder of a
    // root that is not disposed is the exception: without it the whole scan would vanish from the
    // view.
    if (lVisible && lSettings->HideSmallFolders && lSettings->FinalExpandLevel &&
        !lSettings->FinalExpandLevel->ShouldInclude(pElement, false))
      lVisible = HasState(pElement, fsIsRoot) && (RootStateOf(pElement) & cStopped) == 0;
    // For an element without a node this does nothing. If it is to be shown, AddToView below
    // inserts its node, which starts as visible.
    SetStateInView(pElement, vsVisible, lVisible);
    fTreeView->NodeChanged(pElement);
    if (lVisible && (!lParent || GetStateInView(lParent, vsVisible))) {
      AddToView(pElement);
      SetStateInView(pElement, vsExpandable, HasVisibleChildren(pElement));
      // Many changes can arrive below one folder, so NeedsResort limits how often a new order is
      // requested for it.
      if (lParent && NeedsResort(lParent))
        SortDirectoryTree(lParent, false);
      UpdateStatus(ualRepaint);
    }
    break;
  }
  case tvoFinished:
    fTreeView->NodeChanged(pElement);
    // The children's order is only requested once the parent's sub-folders are all scanned, as
    // their values could still change before that.
    if (lParent && HasState(lParent, fsSubFolderScanningFinished))
      SortDirectoryTree(lParent, false);
    if (HasState(pElement, fsIsRoot)) {
      // The display filters can judge elements differently once the final values are known. With
      // restricted mode or hidden small folders the end of a scan therefore asks for the level
      // that walks the whole tree again; otherwise the quick one is enough.
      UpdateStatus(lSettings->RestrictedMode || lSettings->HideSmallFolders ? ualConfigChanged : ualQuick);
      SortDirectoryTree(pElement, true);
    }
    break;
  default: break;
  }
}

// Answers true for a parent other than the last one, or when more than the update delay has passed
// since the last true. With a delay of 1000, a second change below the same parent 400 ticks later
// gets false. Asking has an effect: a true is remembered as the last sort.
bool TDirectoryTreePresenter::NeedsResort(const Ref<IHierarchicalElement>& pParent)
{
  if (IsUpdating() || !pParent)
    return false;
  const uint64_t lNow = TSystem::TickCount();
  bool lDue = !SameObject(pParent.get(), fLastSortedElement.get()) ||
              lNow - fLastResortTickCount > uint64_t(GetUpdateDelay(tvoChanged));
  // While the root is being scanned the answer is no, and nothing is remembered. The first change
  // after the scan is thus judged as if the refused ones had not been asked.
  if (lDue && (RootStateOf(pParent) & cScanning) != 0)
    lDue = false;
  if (lDue) {
    fLastResortTickCount = lNow;
    fLastSortedElement = Ref<IHierarchicalObject>(pParent);
  }
  return lDue;
}

bool TDirectoryTreePresenter::HasVisibleChildren(const Ref<IHierarchicalElement>& pElement)
{
  return HasVisibleChildren(pElement, *TModelSettings::Current());
}

// Decides whether a node gets an expand button. Normally the counts are enough; with small folders
// hidden a count does not tell whether any child passes the threshold, so the filtered children
// are listed and the first one settles it.
bool TDirectoryTreePresenter::HasVisibleChildren(const Ref<IHierarchicalElement>& pElement,
                                                 const TModelSettings& pSettings)
{
  if (!pElement)
    return false;
  if (pSettings.HideSmallFolders && pSettings.FinalExpandLevel) {
    const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture =
        pElement->GetEnumeratorFiltered(*pSettings.FinalExpandLevel);
    Ref<IHierarchicalElementEnumerator> lChildren;
    // The wait is limited because this runs while nodes are being built. A listing that is not
    // ready in time leaves lChildren nil and counts as having no children.
    if (lFuture)
      lFuture->TryGetValue(100, lChildren);
    return lChildren && lChildren->MoveNext();
  }
  if (pElement->GetPlainValue(Own(vt_Folders)) >= 1)
    return true;
  // Files make a folder expandable only if the tree shows files. A file element is excluded
  // whatever count it reports, since nothing lies below it.
  return pSettings.FilesInTree && pElement->GetHierarchicalObjectType() != htFile &&
         pElement->GetPlainValue(Own(vt_Files)) > 0;
}

// Creates the child nodes of a folder that is about to expand. The result says whether there is
// something to show below it, not whether nodes were added: SetStateInView takes the expand button
// away when it is false.
bool TDirectoryTreePresenter::PopulateChildren(const Ref<IHierarchicalElement>& pElement)
{
  if (!pElement)
    return false;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  TRecursionLevel lLevel =
      lSettings->HideSmallFolders && lSettings->FinalExpandLevel
          ? *lSettings->FinalExpandLevel
          : TRecursionLevel::Create(Own(vt_Size), 0, false, lSettings->ScreenIncludedObjectTypes, nullptr);
  const bool lHasSubFolders = pElement->GetPlainValue(Own(vt_Folders)) > 0;
  // A folder with sub-folders does not list its single files; they are listed only where there are
  // no sub-folders.
  if (lHasSubFolders)
    lLevel.HierarchicalObjectTypes.Exclude(htFile);
  // A size-tree folder in the view marks its children shown as it lists them.
  TCustomFolderData* const lFolder =
      fTreeView->HasNode(pElement) ? DynamicCast<TCustomFolderData>(pElement.get()) : nullptr;
  const Ref<IFuture<Ref<IHierarchicalElementEnumerator>>> lFuture =
      lFolder ? lFolder->GetEnumeratorForView(lLevel) : pElement->GetEnumeratorFiltered(lLevel);
  Ref<IHierarchicalElementEnumerator> lChildren;
  // Inside an update the listing is not waited for. A visibility walk can touch very many folders,
  // and a timeout of 40 for each of 1000 folders could add up to 40000.
  if (lFuture)
    lFuture->TryGetValue(IsUpdating() ? 0 : 40, lChildren);
  if (lChildren && AddChildren(lChildren, pElement))
    return true;
  // The listing may only have been too slow. If the counts say that there are children, the node
  // stays expandable, so it does not lose its button over a delay.
  if (lHasSubFolders)
    return true;
  return lSettings->ScreenIncludedObjectTypes.Contains(htFile) && pElement->GetPlainValue(Own(vt_Files)) > 0;
}

void TDirectoryTreePresenter::UpdateVisibility()
{
  // Ends a walk that is still running in passes. The new number makes its queued continuation
  // stop, and the walk here then visits the whole tree in one go, starting from the current roots.
  fVisibilityPasses.reset();
  ++fVisibilityPassesNumber;
  TVisibilityWalk lWalk = StartVisibilityWalk();
  (void)ContinueVisibilityWalk(lWalk, std::numeric_limits<int>::max());
}

void TDirectoryTreePresenter::UpdateVisibilityInPasses()
{
  // A tree of a million files has tens of thousands of visible folders: at once, their
  // walk held the main thread for some 40 ms at the end of every scan.
  fVisibilityPasses = std::make_unique<TVisibilityWalk>(StartVisibilityWalk());
  ContinueVisibilityPasses(++fVisibilityPassesNumber);
}

void TDirectoryTreePresenter::ContinueVisibilityPasses(uint64_t pWalk)
{
  // Only the newest walk goes on. If walk 3 has a pass queued and another walk starts, the number
  // becomes 4, and the queued pass returns here without touching the new walk's state.
  if (pWalk != fVisibilityPassesNumber || !fVisibilityPasses)
    return;
  if (IsCancellationRequested()) {
    fVisibilityPasses.reset();
    return;
  }
  bool lDone = true;
  try {
    // The walk is passed as a reference into fVisibilityPasses, so nothing called during a pass
    // may reset it. HandleElement keeps to this for tvoChanged: it asks only for ualRepaint, which
    // UpdateStatus leaves at once and which starts no new walk.
    lDone = ContinueVisibilityWalk(*fVisibilityPasses, fVisibilityPassSize);
  } catch (...) {
    fVisibilityPasses.reset();
    throw;
  }
  if (lDone) {
    fVisibilityPasses.reset();
    return;
  }
  Ref<TDirectoryTreePresenter> lSelf(this);
  // The next pass is queued instead of run in a loop, so that other work waiting for the main
  // thread gets its turn in between.
  QueueOnMainThreadCounted([lSelf, pWalk] { lSelf->ContinueVisibilityPasses(pWalk); });
}

TDirectoryTreePresenter::TVisibilityWalk TDirectoryTreePresenter::StartVisibilityWalk()
{
  // The walk asks the display filter for every element shown: it is looked up once.
  TVisibilityWalk lWalk;
  lWalk.Filter = ViewsDisplayFilter();
  // The top folders are collected once. A root added later is not part of this walk; it reaches
  // the view through UpdateElement.
  if (const Ref<IScanRoots> lRoots = GetRoots()) {
    Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRootWalk = lRoots->GetEnumerator();
    while (lRootWalk && lRootWalk->MoveNext())
      if (const Ref<IHierarchicalElement> lTop =
              lRootWalk->GetCurrent() ? lRootWalk->GetCurrent()->GetRootFolder() : nullptr)
        lWalk.Tops.append(lTop);
  }
  return lWalk;
}

bool TDirectoryTreePresenter::ContinueVisibilityWalk(TVisibilityWalk& pWalk, int pCount)
{
  // Switches the walking flag and the filter on for this pass and puts the previous values back on
  // leaving, also after an exception. A walk nested in another thus gives the outer one its own
  // filter back.
  struct TWalking
  {
    TDirectoryTreePresenter& Presenter;
    const bool WasWalking;
    Ref<IHierarchicalElementVisibility> OuterFilter;
    TWalking(TDirectoryTreePresenter& pPresenter, const Ref<IHierarchicalElementVisibility>& pFilter)
        : Presenter(pPresenter)
        , WasWalking(std::exchange(pPresenter.fWalkingVisibility, true))
        , OuterFilter(std::exchange(pPresenter.fWalkFilter, pFilter))
    {
    }
    ~TWalking()
    {
      Presenter.fWalkingVisibility = WasWalking;
      Presenter.fWalkFilter = std::move(OuterFilter);
    }
  } lWalking(*this, pWalk.Filter);
  const auto lEnterChildren = [&pWalk](const Ref<IHierarchicalElement>& pParent) {
    if (const Ref<IEnumerable<Ref<IHierarchicalElement>>> lEnumerable =
            Supports<IEnumerable<Ref<IHierarchicalElement>>>(pParent))
      if (Ref<IEnumerator<Ref<IHierarchicalElement>>> lChildren = lEnumerable->GetEnumerator())
        pWalk.Children.append(std::move(lChildren));
  };
  // A top folder that left the view since the last pass (its root was removed) is not
  // walked on: its elements would be looked at for nothing.
  if (!pWalk.Children.isEmpty() && pWalk.NextTop > 0 && !fTreeView->HasNode(pWalk.Tops[pWalk.NextTop - 1]))
    pWalk.Children.clear();
  bool lDone = false;
  // Between BeginUpdate and EndUpdate NeedsResort answers false and PopulateChildren does not wait
  // for listings. The view is brought up to date once per pass and not once per element.
  BeginUpdate();
  try {
    // The order of IterateElements with vsVisible: an element, then the children of a
    // visible one.
    for (int lCount = 0; lCount < pCount;) {
      // The stack of enumerators is the position in the tree, and it survives between passes. With
      // a count of 3 and a top folder A whose visible child B has children C and D, the first pass
      // handles A, B and C, and the next one starts with D. Taking a finished enumerator off the
      // stack does not count.
      if (pWalk.Children.isEmpty()) {
        if (pWalk.NextTop >= pWalk.Tops.size()) {
          lDone = true;
          break;
        }
        const Ref<IHierarchicalElement> lTop = pWalk.Tops[pWalk.NextTop++];
        HandleElement(lTop, tvoChanged);
        ++lCount;
        lEnterChildren(lTop);
        continue;
      }
      // This refers to an entry of the list that lEnterChildren appends to, and appending can move
      // the entries. It must not be used again after that call.
      const Ref<IEnumerator<Ref<IHierarchicalElement>>>& lChildren = pWalk.Children.last();
      if (!lChildren->MoveNext()) {
        pWalk.Children.removeLast();
        continue;
      }
      const Ref<IHierarchicalElement> lChild = lChildren->GetCurrent();
      if (!lChild)
        continue;
      HandleElement(lChild, tvoChanged);
      ++lCount;
      if (GetStateInView(lChild, vsVisible))
        lEnterChildren(lChild);
    }
    // When the count ran out on the last top folder and there is nothing to walk below it, the
    // walk is complete now and needs no empty extra pass.
    if (!lDone && pWalk.Children.isEmpty() && pWalk.NextTop >= pWalk.Tops.size())
      lDone = true;
  } catch (...) {
    // The update has to be closed on this path too. Otherwise the counter would stay raised, and
    // the view would remain in its updating state for good.
    EndUpdate();
    throw;
  }
  EndUpdate();
  return lDone;
}

// Calls pProc for elements from the top down, with pState choosing the branches. For the selected,
// expanded and expandable states an element without the state is skipped together with everything
// below it. For vsVisible each child reached is passed on, but only visible ones are entered. The
// other states restrict nothing. The starting elements are passed on without any test.
void TDirectoryTreePresenter::IterateElements(const std::function<void(const Ref<IHierarchicalElement>&)>& pProc,
                                              const Ref<IHierarchicalElement>& pStart, TViewState pState)
{
  std::function<void(const Ref<IHierarchicalElement>&)> lChildren = [&](const Ref<IHierarchicalElement>& pParent) {
    const Ref<IEnumerable<Ref<IHierarchicalElement>>> lEnumerable =
        Supports<IEnumerable<Ref<IHierarchicalElement>>>(pParent);
    if (!lEnumerable)
      return;
    const Ref<IEnumerator<Ref<IHierarchicalElement>>> lWalk = lEnumerable->GetEnumerator();
    while (lWalk && lWalk->MoveNext()) {
      const Ref<IHierarchicalElement> lChild = lWalk->GetCurrent();
      if (!lChild)
        continue;
      switch (pState) {
      case vsSelected:
      case vsExpanded:
      case vsExpandable:
        if (GetStateInView(lChild, pState)) {
          pProc(lChild);
          lChildren(lChild);
        }
        break;
      case vsVisible:
        pProc(lChild);
        if (GetStateInView(lChild, vsVisible))
          lChildren(lChild);
        break;
      default:
        pProc(lChild);
        lChildren(lChild);
        break;
      }
    }
  };
  QList<Ref<IHierarchicalElement>> lStarts;
  // Without a starting element the top folder of each root is one. They are collected first, so
  // changes to the list of roots made by pProc do not disturb the iteration.
  if (pStart)
    lStarts.append(pStart);
  else if (const Ref<IScanRoots> lRoots = GetRoots()) {
    Ref<IEnumerator<Ref<IHierarchicalRoot>>> lWalk = lRoots->GetEnumerator();
    while (lWalk && lWalk->MoveNext())
      if (const Ref<IHierarchicalElement> lTop = lWalk->GetCurrent() ? lWalk->GetCurrent()->GetRootFolder() : nullptr)
        lStarts.append(lTop);
  }
  for (const Ref<IHierarchicalElement>& lStart : std::as_const(lStarts)) {
    pProc(lStart);
    lChildren(lStart);
  }
}

// ---- current element, status ------------------------------------------------------------

void TDirectoryTreePresenter::SetCurrentHierarchicalObject(const Ref<IHierarchicalElement>& pObject)
{
  // Setting the current object again does nothing, which also ends the round trip if the manager
  // hands the same object back. An element that is being removed is not accepted.
  const Ref<IHierarchicalElement> lPrevious = GetCurrentHierarchicalObject();
  if (SameObject(pObject.get(), lPrevious.get()) || HasState(pObject, fsRemoving))
    return;
  TDirectoryTreeBasePresenter::SetCurrentHierarchicalObject(pObject);
  if (IsCancellationRequested())
    return; // disposing: nothing is shown any more
  // The base follows the root of the shown object only; the tree follows every root it shows.
  const Ref<IHierarchicalRoot> lPreviousRoot = lPrevious ? lPrevious->GetRoot() : nullptr;
  if (lPreviousRoot && fTreeView->HasNode(lPreviousRoot->GetRootFolder()))
    if (const Ref<IObservable<Ref<IHierarchicalObject>>> lObservable =
            Supports<IObservable<Ref<IHierarchicalObject>>>(lPreviousRoot))
      lObservable->Subscribe(Ref<IElementObserver>(this));
  // The node may not exist yet. AddToView alone creates none below a collapsed folder, but
  // selecting expands the parents until it does. The new element is selected before the old one
  // loses its selection.
  if (pObject) {
    AddToView(pObject);
    SetStateInView(pObject, vsSelected, true);
  }
  if (lPrevious)
    SetStateInView(lPrevious, vsSelected, false);
  // The current object is read again, because inserting and selecting nodes can change it. The
  // history and the manager then get the one that is valid now, or nil, and an element whose
  // removal has begun meanwhile is not passed on.
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  if (lCurrent) {
    if (HasState(lCurrent, fsRemoving))
      return;
    GetNavigatedPaths().Add(lCurrent->GetFullPath());
  }
  if (const Ref<IPresenterManager<IHierarchicalElement>> lManager = GetPresenterManager())
    lManager->SetCurrentHierarchicalObject(lCurrent);
}

void TDirectoryTreePresenter::UpdateStatus(TUpdateLevel pUpdateLevel)
{
  // A repaint would only show the progress on the taskbar, which Linux doesn't have.
  if (pUpdateLevel == ualRepaint || TModelSettings::Current()->NOGUI || IsCancellationRequested())
    return;
  if (!IsMainThread()) {
    Ref<TDirectoryTreePresenter> lSelf(this);
    QueueOnMainThreadCounted([lSelf, pUpdateLevel] { lSelf->UpdateStatus(pUpdateLevel); });
    return;
  }
  // There is no taskbar progress on Linux: the progress is only a reason to re-sort.
  const int lActive = TDSMCustomRoots::ActiveScans(GetRoots());
  if (GetCurrentHierarchicalObject() && lActive > 0 && GetScanProgress() >= 0)
    ResortAllRoots();
  // Only this level reviews which elements are visible. The walk comes first, because it can add
  // nodes that have to be put in order afterwards.
  if (pUpdateLevel == ualConfigChanged) {
    UpdateVisibility();
    ResortAllRoots();
  }
}

// Reports the progress of the slowest scan in percent. Roots at 437500 and 900000 give 437500,
// which is 43.75 and rounded to 44.
int TDirectoryTreePresenter::GetScanProgress()
{
  int64_t lLeast = -1;
  if (const Ref<IScanRoots> lRoots = GetRoots()) {
    Ref<IEnumerator<Ref<IHierarchicalRoot>>> lWalk = lRoots->GetEnumerator();
    while (lWalk && lWalk->MoveNext()) {
      const Ref<IHierarchicalRoot> lRoot = lWalk->GetCurrent();
      if (!lRoot)
        continue;
      // Values below -1 or above the full 1000000 are cut to this range. A negative value means no
      // progress, so such a root does not count towards the least.
      const int64_t lValue = std::clamp<int64_t>(lRoot->GetPlainValue(RootProgressColumn), -1, 1000000);
      if (lValue >= 0 && (lLeast < 0 || lValue < lLeast))
        lLeast = lValue;
    }
  }
  return int(qRound(double(lLeast) / 10000.0));
}

void TDirectoryTreePresenter::ResortAllRoots()
{
  if (!IsMainThread()) {
    Ref<TDirectoryTreePresenter> lSelf(this);
    QueueOnMainThreadCounted([lSelf] { lSelf->ResortAllRoots(); });
    return;
  }
  const Ref<IScanRoots> lRoots = GetRoots();
  if (!lRoots)
    return;
  Ref<IEnumerator<Ref<IHierarchicalRoot>>> lWalk = lRoots->GetEnumerator();
  while (lWalk && lWalk->MoveNext())
    if (const Ref<IHierarchicalElement> lTop = lWalk->GetCurrent() ? lWalk->GetCurrent()->GetRootFolder() : nullptr)
      SortDirectoryTree(lTop, true);
}

void TDirectoryTreePresenter::BeginUpdate()
{
  // Calls can be nested: only the EndUpdate that belongs to the first BeginUpdate refreshes the
  // view.
  fBeginUpdateCount.fetch_add(1, std::memory_order_acq_rel);
}

void TDirectoryTreePresenter::EndUpdate()
{
  // fetch_sub returns the count before the subtraction, so 1 identifies the outermost call. On
  // another thread the count still goes down, but no refresh is made.
  if (fBeginUpdateCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && IsMainThread())
    Update(GetCurrentHierarchicalObject(), ualFull);
}

// ---- navigation, drops, commands -------------------------------------------------------

TPathNavigationList& TDirectoryTreePresenter::GetNavigatedPaths()
{
  // Main thread only, like the tree.
  if (!fNavigatedPaths)
    fNavigatedPaths = std::make_unique<TPathNavigationList>();
  return *fNavigatedPaths;
}

bool TDirectoryTreePresenter::NavigateToPath(const QString& pPath)
{
  QString lPath = pPath;
  THierarchicalObjectTypes lTypes{htFolder, htFile};
  if (pPath.endsWith(QStringLiteral("*.*")) && pPath.size() > 3) {
    const QChar lDelimiter = pPath.at(pPath.size() - 4);
    if (lDelimiter == QLatin1Char('\\') || lDelimiter == QLatin1Char('/')) {
      lPath = TPath::GetParentFolder(pPath);
      lTypes = THierarchicalObjectTypes{htFileCollection};
    }
  }
  Ref<IHierarchicalElement> lElement;
  if (const Ref<IScanRoots> lRoots = GetRoots()) {
    Ref<IEnumerator<Ref<IHierarchicalRoot>>> lWalk = lRoots->GetEnumerator();
    while (!lElement && lWalk && lWalk->MoveNext())
      if (const Ref<IHierarchicalRoot> lRoot = lWalk->GetCurrent())
        lElement = lRoot->GetElementByPath(lPath, false, lTypes, nullptr);
  }
  // The first root that knows the path wins. From here on the result is true, even if the element
  // found is current already and nothing changes.
  if (!lElement)
    return false;
  SetCurrentHierarchicalObject(lElement);
  return true;
}

void TDirectoryTreePresenter::NavigateUp()
{
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  if (const Ref<IHierarchicalElement> lParent = lCurrent ? lCurrent->GetParent() : nullptr)
    SetCurrentHierarchicalObject(lParent);
}

Ref<IDropTarget> TDirectoryTreePresenter::GetBackgroundDropTarget()
{
  // Created at the first request and then reused, so Dispose has a single target to disconnect.
  if (!fBackgroundDropTarget) {
    fBackgroundDropTarget = Make<TQivDropFiles>();
    // The target is the presenter's: it must not hold the presenter.
    TDirectoryTreePresenter* lSelf = this;
    fBackgroundDropTarget->OnDrop = [lSelf](TQivDropFiles* pSender, int, const QPoint&, TQivDropEffect&) {
      const Ref<IScanRoots> lRoots = lSelf->GetRoots();
      if (!lRoots)
        return;
      for (const QString& lPath : pSender->DroppedFiles())
        TDSMCustomRoots::Scan(lPath, lRoots, true);
    };
  }
  return Ref<IDropTarget>(fBackgroundDropTarget);
}

// Carries out a shell command on the selected elements through the root of the current object.
// False means that nothing was started: there is no root able to run operations, or no element is
// left to which the command applies.
bool TDirectoryTreePresenter::InvokeCommandOnSelected(const TShellCommand& pOperation)
{
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lCurrent ? lCurrent->GetRoot() : nullptr;
  if (!lRoot || !Supports<IRootOperations>(lRoot))
    return false;
  THierarchicalObjects lSelection = GetSelectedObjects();
  const TShellAction lAction = pOperation;
  // The default action is not applied to file collections, and a top folder is never deleted. Such
  // elements are dropped from the selection, while the rest of it is still handled.
  lSelection.removeIf([lAction](const Ref<IHierarchicalObject>& pItem) {
    if (!pItem)
      return true;
    if (lAction == saDefault)
      return pItem->GetHierarchicalObjectType() == htFileCollection;
    if (lAction == saDelete || lAction == saDeleteNoUndo)
      return HasState(Supports<IHierarchicalElement>(pItem), fsIsRoot);
    return false;
  });
  // This must come after the filter, which recognises collections by their type.
  THierarchicalObjectsHelper::ExpandFileCollections(lSelection);
  if (lSelection.isEmpty())
    return false;
  if (lAction == saPaste) {
    // Pasting needs exactly one target. A selected element that is no folder is replaced by its
    // parent, so pasting on a file goes into the folder that holds it.
    if (lSelection.size() >= 2)
      return false;
    const Ref<IHierarchicalObject> lItem = lSelection.first();
    if (!lItem->IsFolder())
      if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lItem))
        if (const Ref<IHierarchicalElement> lParent = lElement->GetParent())
          lSelection[0] = Ref<IHierarchicalObject>(lParent);
  }
  InvokeRootOperation(lRoot, lSelection, pOperation);
  return true;
}

void TDirectoryTreePresenter::InvokeRootOperation(const Ref<IHierarchicalRoot>& pRoot,
                                                  const THierarchicalObjects& pSelection,
                                                  const TShellCommand& pOperation)
{
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(pRoot);
  if (!lOperations)
    throw EInvalidOperation(Format(ResStr("The scan target runs no file operations: \"%s\" cannot be done."),
                                   {pOperation.ToString(false)}));
  lOperations->InvokeOperation(pSelection, pOperation);
}

void TDirectoryTreePresenter::ShowContextMenu(const QPoint& pPoint)
{
  fTreeView->ShowContextMenu(pPoint);
}

void TDirectoryTreePresenter::ShowFolderPreview(const Ref<IHierarchicalElement>&, const QPoint&) {}

// ---- the view's nodes ---------------------------------------------------------------------

void TDirectoryTreePresenter::SetTreeView(const Ref<IDirectoryTreeView>& pView)
{
  // The other methods use fTreeView without testing it, so nil must never get in.
  if (!pView)
    throw EArgumentNilException(QStringLiteral("pView"));
  // Nodes of the previous view are not carried over, so a view is best set before the first
  // element is shown.
  fTreeView = pView;
}

void TDirectoryTreePresenter::InsertNode(const Ref<IHierarchicalElement>& pElement)
{
  fTreeView->AddNode(pElement, MarkShown(pElement, *TModelSettings::Current()));
}

// Returns the states a new node starts with, and marks the element as shown and its children as
// lying in a shown folder. ViewMayShow relies on these marks: without them the notifications of
// the children would be dropped.
uint8_t TDirectoryTreePresenter::MarkShown(const Ref<IHierarchicalElement>& pElement, const TModelSettings& pSettings)
{
  const uint8_t lStates =
      uint8_t(Bit(vsVisible) | Bit(vsInitialized) | (HasVisibleChildren(pElement, pSettings) ? Bit(vsExpandable) : 0));
  // The mark first: a child the element takes after the walk gets its own from the tree.
  const bool lFirstMark = pElement->ChangeFolderStatesInterlocked({fsShownInView}, {});
  // A size-tree node marked before had its children marked then, and has marked each child
  // it took since; one without a child list has nothing to mark. No walk either way (a
  // folder's fill inserts a node per child, most of them without children, and a folder
  // shown again brings the same children).
  if (IFolderData* const lFolder = DynamicCast<IFolderData>(pElement.get());
      lFolder && (!lFirstMark || !lFolder->GetSubFolders()))
    return lStates;
  // Other elements have their children walked each time, as the shortcut above is only valid for
  // size-tree nodes, which pass the mark on by themselves.
  if (const Ref<IEnumerable<Ref<IHierarchicalElement>>> lEnumerable =
          Supports<IEnumerable<Ref<IHierarchicalElement>>>(pElement)) {
    const Ref<IEnumerator<Ref<IHierarchicalElement>>> lWalk = lEnumerable->GetEnumerator();
    while (lWalk && lWalk->MoveNext())
      if (const Ref<IHierarchicalElement> lChild = lWalk->GetCurrent())
        lChild->ChangeFolderStatesInterlocked({fsInShownFolder}, {});
  }
  return lStates;
}

// Turns the bits noted during a listing into node states without asking the child again. A folder
// with files only, for example, is visible and initialised, but expandable only if the tree shows
// files.
uint8_t TDirectoryTreePresenter::ShownStates(uint8_t pShown, const TModelSettings& pSettings)
{
  // As HasVisibleChildren decides from the counts.
  const bool lExpandable =
      (pShown & TChildList::ssHasFolders) != 0 || (pSettings.FilesInTree && (pShown & TChildList::ssHasFiles) != 0);
  return uint8_t(Bit(vsVisible) | Bit(vsInitialized) | (lExpandable ? Bit(vsExpandable) : 0));
}

QList<Ref<IHierarchicalElement>> TDirectoryTreePresenter::ElementsInView() const
{
  return fTreeView->Elements();
}

bool TDirectoryTreePresenter::GetStateInView(const Ref<IHierarchicalElement>& pElement, TViewState pViewState)
{
  if (pViewState == vsSelected)
    return fTreeView->Selection()->IsSelected(pElement);
  return fTreeView->GetState(pElement, pViewState);
}

void TDirectoryTreePresenter::SetStateInView(const Ref<IHierarchicalElement>& pElement, TViewState pViewState,
                                             bool pEnable)
{
  // Elements that are going away take no changes, not even a deselection; their nodes are dealt
  // with by RemoveFromView.
  if (!pElement || HasState(pElement, fsRemoving) || (RootStateOf(pElement) & cStopped) != 0)
    return;
  const Ref<ITreeSelection> lSelection = fTreeView->Selection();
  switch (pViewState) {
  case vsSelected:
    if (!pEnable) {
      lSelection->SetSelected(pElement, false);
      return;
    }
    // Expanding the parent creates the missing nodes from the top down. If only a is shown and c
    // in a/b/c is to be selected, the call for b finds no node and expands a first; that creates
    // b, and expanding b creates c.
    if (!fTreeView->HasNode(pElement))
      if (const Ref<IHierarchicalElement> lParent = pElement->GetParent())
        SetStateInView(lParent, vsExpanded, true);
    // A folder just made may be asked for before the tree hears of it (that news comes
    // queued): under a parent shown expanded it gets its node now, and the news later
    // finds it there.
    if (!fTreeView->HasNode(pElement))
      AddToView(pElement);
    if (fTreeView->HasNode(pElement)) {
      lSelection->SetSelected(pElement, true);
      ScrollToElement(pElement);
    }
    return;
  case vsExpanded:
    if (!fTreeView->HasNode(pElement) && pEnable) {
      if (const Ref<IHierarchicalElement> lParent = pElement->GetParent())
        SetStateInView(lParent, vsExpanded, true);
      else if (HasState(pElement, fsIsRoot))
        AddToView(pElement);
    }
    if (!fTreeView->HasNode(pElement) || fTreeView->GetState(pElement, vsExpanded) == pEnable)
      return;
    // Collapsing only clears the bit. The child nodes stay, which is why AddChildren has to look
    // for existing nodes when the folder is expanded again.
    if (!pEnable) {
      fTreeView->SetState(pElement, vsExpanded, false);
      return;
    }
    // The control asks before a node expands; a node without children to show keeps closed.
    if (PopulateChildren(pElement))
      fTreeView->SetState(pElement, vsExpanded, true);
    else
      SetStateInView(pElement, vsExpandable, false);
    return;
  case vsVisible:
  case vsExpandable:
  case vsChecked:
  case vsInitialized: fTreeView->SetState(pElement, pViewState, pEnable); return;
  }
}

void TDirectoryTreePresenter::AddToView(const Ref<IHierarchicalElement>& pFolderData)
{
  if (!pFolderData)
    throw EArgumentNilException(QStringLiteral("pFolderData"));
  if (fTreeView->HasNode(pFolderData) || HasState(pFolderData, fsRemoving) || IsCancellationRequested())
    return;
  bool lCurrentReplaced = false;
  if (const Ref<IHierarchicalElement> lParent = pFolderData->GetParent()) {
    // Nodes are added from the top down: below a parent that is not shown the element is left out,
    // and comes with the parent's listing later.
    if (!fTreeView->HasNode(lParent))
      return;
    // A collapsed parent without child nodes gets its children when it expands.
    if (!fTreeView->GetState(lParent, vsExpanded) && GetChildCountInView(lParent) == 0) {
      if (HasVisibleChildren(lParent))
        fTreeView->SetState(lParent, vsExpandable, true);
      return;
    }
  } else {
    const Ref<IHierarchicalRoot> lRoot = pFolderData->GetRoot();
    const Ref<ICancellationIndicator> lCancellation = Supports<ICancellationIndicator>(lRoot);
    if (!lRoot || (lCancellation && lCancellation->IsCancellationRequested()))
      return;
    // A root shows one top-level node: the tree of an earlier scan of it leaves the view.
    // When the current object went with it (a scan replaces, once it runs, the top
    // folder it was shown with, and the old one is disposed), the new top folder is
    // current in its place, so that the running scan stays the one its commands act on.
    QList<Ref<IHierarchicalElement>> lStale;
    // The nodes are only collected here and removed in a second loop, so the view does not change
    // while it is being searched.
    for (const Ref<IHierarchicalElement>& lElement : fTreeView->Elements())
      if (!lElement->GetParent() &&
          (lElement->GetFolderState().Contains(fsDisposed) || SameObject(lElement->GetRoot().get(), lRoot.get())))
        lStale.append(lElement);
    for (const Ref<IHierarchicalElement>& lOld : std::as_const(lStale)) {
      // Comparing before and after shows whether this removal cleared the current object. If there
      // was none before, the new top folder does not become current on this account.
      const bool lHadCurrent = bool(GetCurrentHierarchicalObject());
      if (RemoveFromView(lOld) && lHadCurrent && !GetCurrentHierarchicalObject())
        lCurrentReplaced = true;
    }
  }
  InsertNode(pFolderData);
  // From now on the root's element notifications reach DoUpdateElement. This is done for top
  // folders only, as one subscription covers the whole scan.
  if (HasState(pFolderData, fsIsRoot))
    if (const Ref<IObservable<Ref<IHierarchicalObject>>> lObservable =
            Supports<IObservable<Ref<IHierarchicalObject>>>(pFolderData->GetRoot()))
      lObservable->Subscribe(Ref<IElementObserver>(this));
  // This has to wait until the node exists, because setting the current object calls AddToView
  // again, which then finds the node and returns.
  if (lCurrentReplaced)
    SetCurrentHierarchicalObject(pFolderData);
}

bool TDirectoryTreePresenter::AddChildren(const Ref<IHierarchicalElementEnumerator>& pChildren,
                                          const Ref<IHierarchicalElement>& pParent)
{
  if (!pChildren || !fTreeView->HasNode(pParent))
    return false;
  // A parent without child nodes (a folder's first fill) has none of its children in the
  // view: they need no lookup each. The new nodes go to the view together, in one step.
  const bool lMayHaveNodes = fTreeView->ChildCount(pParent) > 0;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  std::vector<TNewTreeNode> lNew;
  bool lAny = false;
  // The marks and what the listing read while it set them stand for MarkShown, unless the
  // expand button asks for more than the child's counts.
  const bool lCountsTell = !(lSettings->HideSmallFolders && lSettings->FinalExpandLevel);
  // pListedParent: the child's parent when it was listed, if the list knows it; pShown: what
  // the listing read of it (TChildList::TShownState), 0 when it did not mark it.
  const auto lAdd = [&](Ref<IHierarchicalElement>&& pChild, IHierarchicalElement* pListedParent, uint8_t pShown) {
    if (!pChild)
      return;
    // Set for children that already have a node too: the result tells PopulateChildren whether the
    // folder has children to show, not whether nodes were created.
    lAny = true;
    if (!lMayHaveNodes || !fTreeView->HasNode(pChild)) {
      // Everything the view needs of the child is read now, while it is at hand.
      const uint8_t lStates = (pShown & TChildList::ssMarked) != 0 && lCountsTell ? ShownStates(pShown, *lSettings)
                                                                                  : MarkShown(pChild, *lSettings);
      // The parent has to be read before the next line moves the child away. The plain pointer is
      // enough, since the element keeps its parent alive.
      IHierarchicalElement* const lParent = pListedParent ? pListedParent : pChild->GetParent().get();
      lNew.push_back({std::move(pChild), lParent, lStates});
    }
  };
  // The size tree's own child list is taken over whole: its references move into the
  // rows instead of being counted again for each child, and the folder's own children
  // (those listed first) are not asked for their parent.
  if (TChildList* const lList = DynamicCast<TChildList>(pChildren.get())) {
    IHierarchicalElement* const lListedFrom = lList->ListedFrom();
    // The counts and states are fetched before TakeRemaining, which takes the children out of the
    // list.
    const qsizetype lListed = lList->RemainingListed();
    std::vector<uint8_t> lShown = lList->TakeShownStates();
    QList<Ref<IHierarchicalElement>> lChildren = lList->TakeRemaining();
    // States and children belong together by position, so the states are used only if there is
    // exactly one for each child.
    const bool lWithShown = lShown.size() == size_t(lChildren.size());
    // A first fill of the folder's own children: the list goes to the view as it is, with
    // the states worked out in the listing's own array.
    if (!lMayHaveNodes && lWithShown && lListedFrom && lListed == lChildren.size()) {
      const Ref<IHierarchicalElement>* const lEach = std::as_const(lChildren).data();
      for (qsizetype lIndex = 0; lIndex < lChildren.size(); ++lIndex) {
        if (!lEach[lIndex])
          continue;
        lAny = true;
        uint8_t& lState = lShown[size_t(lIndex)];
        // The same byte first holds what the listing read and then the node's states. Each entry
        // must therefore be converted only once.
        lState = (lState & TChildList::ssMarked) != 0 && lCountsTell ? ShownStates(lState, *lSettings)
                                                                     : MarkShown(lEach[lIndex], *lSettings);
      }
      if (lAny)
        fTreeView->AddChildNodes(lListedFrom, lChildren, lShown);
      return lAny;
    }
    lNew.reserve(size_t(lChildren.size()));
    for (qsizetype lIndex = 0; lIndex < lChildren.size(); ++lIndex) {
      // Marked children are not read again: only the listing's prefetch touched them.
      if (!lWithShown)
        TChildList::PrefetchAhead(std::as_const(lChildren), lIndex);
      // Children up to lListed belong to the listed folder itself: with 5 listed out of 7,
      // positions 0 to 4 take it as parent and positions 5 and 6 are asked for theirs.
      lAdd(std::move(lChildren[lIndex]), lIndex < lListed ? lListedFrom : nullptr,
           lWithShown ? lShown[size_t(lIndex)] : uint8_t(0));
    }
  } else
    while (pChildren->MoveNext())
      lAdd(pChildren->GetCurrent(), nullptr, 0);
  if (!lNew.empty())
    fTreeView->AddNodes(lNew);
  return lAny;
}

// Takes an element's whole branch out of the view. The result is true if a node was removed or the
// current object had to be cleared; AddToView uses it to notice that the current object is gone.
bool TDirectoryTreePresenter::RemoveFromView(const Ref<IHierarchicalElement>& pFolderData)
{
  bool lResult = false;
  // Tested apart from the nodes, since the current element can lack one and must still be given up
  // when it is removed.
  bool lCurrentRemoved = pFolderData && SameObject(pFolderData.get(), GetCurrentHierarchicalObject().get());
  if (pFolderData && fTreeView->HasNode(pFolderData)) {
    // The node and every node below it; a removed node takes the current object with it.
    IInterface* const lCurrent = ObjectIdentity(GetCurrentHierarchicalObject().get());
    for (const Ref<IHierarchicalElement>& lRemoved : fTreeView->RemoveNode(pFolderData))
      lCurrentRemoved = lCurrentRemoved || ObjectIdentity(lRemoved.get()) == lCurrent;
    // The parent's button is worked out again from what is left below it, because the removed
    // child may have been its last one.
    if (const Ref<IHierarchicalElement> lParent = pFolderData->GetParent())
      SetStateInView(lParent, vsExpandable, HasVisibleChildren(lParent));
    lResult = true;
  }
  if (lCurrentRemoved) {
    SetCurrentHierarchicalObject(nullptr);
    lResult = true;
  }
  return lResult;
}

void TDirectoryTreePresenter::UpdateFolderParent(const Ref<IHierarchicalElement>&) {}

int TDirectoryTreePresenter::GetSelectionCount()
{
  return fTreeView->Selection()->SelectedCount();
}

THierarchicalObjects TDirectoryTreePresenter::GetSelectedObjects()
{
  THierarchicalObjects lResult;
  for (const Ref<IHierarchicalElement>& lElement : fTreeView->Selection()->SelectedElements())
    lResult.append(Ref<IHierarchicalObject>(lElement));
  return lResult;
}

void TDirectoryTreePresenter::ScrollToElement(const Ref<IHierarchicalElement>&) {}

void TDirectoryTreePresenter::RenameSelected() {}

bool TDirectoryTreePresenter::ShowFindDialog()
{
  return false;
}

int TDirectoryTreePresenter::GetChildCountInView(const Ref<IHierarchicalElement>& pElement)
{
  return fTreeView->ChildCount(pElement);
}

void TDirectoryTreePresenter::SortDirectoryTree(const Ref<IHierarchicalElement>&, bool) {}

// ---- registration -----------------------------------------------------------------------

void RegisterDirectoryTreePresenter()
{
  // Makes the container supply this presenter for the interface, so it has to run before one is
  // requested there.
  TQivGlobalContainer::RegisterType<IDirectoryTreePresenter, TDirectoryTreePresenter>();
}
