/*
 * Fills the status bar from the shown object and its root: panel 0 has the free space, panel 1 the
 * files or scan state and the progress, panel 2 the errors or excluded objects, and panel 3 the
 * application hint or the block size and file system. A multi-selection reaches UpdateElement from
 * an observed view and is kept as a sum in fSizeData; as long as that is set, UpdateStatus shows
 * the selection in panels 1 and 2 instead. TStatusPresenter provides the trigger, leading both
 * Update and the end of the shown element's scan to UpdateStatus. The headless view merely records
 * what it is given.
 */
#include "presenters/status/Qiv.Presenter.Status.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.SizeData.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "presenters/lists/Qiv.Presenter.Details.h"

// ---- THeadlessStatusBarView ---------------------------------------------------------------

THeadlessStatusBarView::THeadlessStatusBarView(int pPanelCount)
{
  // The number of panels is fixed here; the setters ignore an index outside it.
  for (int i = 0; i < pPanelCount; ++i)
    fPanels.append(TPanel());
}

QString THeadlessStatusBarView::GetPanelText(int pIndex)
{
  return Panel(pIndex).Text;
}

void THeadlessStatusBarView::SetPanelText(int pIndex, const QString& pText)
{
  if (pIndex >= 0 && pIndex < fPanels.size())
    fPanels[pIndex].Text = pText;
}

QString THeadlessStatusBarView::GetPanelHint(int pIndex)
{
  return Panel(pIndex).Hint;
}

void THeadlessStatusBarView::SetPanelHint(int pIndex, const QString& pHint)
{
  if (pIndex >= 0 && pIndex < fPanels.size())
    fPanels[pIndex].Hint = pHint;
}

void THeadlessStatusBarView::SetPanelProgress(int pIndex, double pFraction)
{
  if (pIndex >= 0 && pIndex < fPanels.size())
    fPanels[pIndex].Progress = pFraction;
}

void THeadlessStatusBarView::SetPanelClickHandler(int pIndex, std::function<void()> pHandler, int pImageIndex,
                                                  bool pFormatAsLink)
{
  if (pIndex < 0 || pIndex >= fPanels.size())
    return;
  TPanel& lPanel = fPanels[pIndex];
  // A link needs a handler, so a null handler gives a plain panel even with pFormatAsLink set.
  // This has to be evaluated before the next line moves the handler away.
  lPanel.Link = pFormatAsLink && pHandler;
  lPanel.OnClick = std::move(pHandler);
  lPanel.ImageIndex = pImageIndex;
}

void THeadlessStatusBarView::ResetPanel(int pIndex)
{
  if (pIndex < 0 || pIndex >= fPanels.size())
    return;
  // The text survives the reset, while hint, progress, image and click handler return to their
  // defaults. A caller that wants an empty panel must clear the text itself.
  const QString lText = fPanels[pIndex].Text;
  fPanels[pIndex] = TPanel();
  fPanels[pIndex].Text = lText;
}

THeadlessStatusBarView::TPanel THeadlessStatusBarView::Panel(int pIndex) const
{
  // QList::value returns a default panel for an index out of range, so the getters then give empty
  // strings.
  return fPanels.value(pIndex);
}

// ---- TStatusPresenter ---------------------------------------------------------------------

TStatusPresenter::TStatusPresenter(const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                                   const TPresenterID& pPresenterID,
                                   const Ref<IObservable<Ref<IHierarchicalRoot>>>& pRoots)
    : TInherited(pPresenterManager, pPresenterID)
{
  (void)pRoots;
  SetUpdateOnElements(TReactOnElementsConfiguration::CurrentElementOnly);
}

void TStatusPresenter::Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  // The base goes first, so that UpdateStatus already reads the new shown object.
  TInherited::Update(pToDisplay, pUpdateLevel);
  UpdateStatus(pUpdateLevel);
}

void TStatusPresenter::DoUpdateElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation)
{
  const Ref<IHierarchicalElement> lShown = GetCurrentHierarchicalObject();
  if (!lShown)
    return;
  // When the shown element is finished the status is renewed at once and the base is not called;
  // other operations and elements are left to the base.
  if (pOperation == tvoFinished && ObjectIdentity(pElement.get()) == ObjectIdentity(lShown.get())) {
    UpdateStatus(ualFull);
    return;
  }
  TInherited::DoUpdateElement(pElement, pOperation);
}

// ---- TStatusBarPresenter ------------------------------------------------------------------

namespace {

// "%.0n": the count with thousands separators, no decimals.
QString StatusCountText(int64_t pCount)
{
  // The conversion to double is exact for counts up to 2^53.
  return FormatFloatWithSeparators(double(pCount), 0);
}

// A root value; 0 when the root has none.
int64_t StatusRootValue(const Ref<IHierarchicalRoot>& pRoot, const TShellColumnId& pColumn)
{
  const int64_t lValue = pRoot->GetPlainValue(pColumn);
  return lValue == NoPlainValue ? 0 : lValue;
}

} // namespace

TStatusBarPresenter::TStatusBarPresenter(const Ref<IStatusBarView>& pStatusBar,
                                         const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                                         const TPresenterID& pPresenterID,
                                         const Ref<IObservable<Ref<IHierarchicalRoot>>>& pRoots,
                                         std::function<void()> pOnExclude, std::function<void()> pOnLimit,
                                         std::function<void(const Ref<IHierarchicalRoot>&)> pOnShowErrors)
    : TInherited(pPresenterManager, pPresenterID, pRoots)
    , fView(pStatusBar)
    , fOnExcludeHandler(std::move(pOnExclude))
    , fOnLimitHandler(std::move(pOnLimit))
    , fOnShowErrors(std::move(pOnShowErrors))
{
  // Without a manager there are no views to subscribe to. Views that join the manager later are
  // not subscribed here either.
  if (!pPresenterManager)
    return;
  const Ref<ISizeDataSelectableObserver> lSelf(this);
  for (const Ref<IPresenter<IHierarchicalElement>>& lPresenter :
       pPresenterManager->GetPresenters({InterfaceQueryOf<ISelectionObservable>()}, false, {}))
    if (const Ref<ISelectionObservable> lObservable = Supports<ISelectionObservable>(lPresenter)) {
      lObservable->Subscribe(lSelf);
      // Kept so that Dispose can unsubscribe from exactly these.
      fObserved.append(lObservable);
    }
}

void TStatusBarPresenter::Dispose()
{
  const Ref<ISizeDataSelectableObserver> lSelf(this);
  // The list is emptied before the loop runs, so a second Dispose finds nothing left to
  // unsubscribe.
  for (const Ref<ISelectionObservable>& lObservable : std::exchange(fObserved, {}))
    lObservable->Unsubscribe(lSelf);
  TInherited::Dispose();
  fSizeData = nullptr;
  fPercentagesRelativeTo = nullptr;
  // The panels' click handlers hold the presenter: letting go of the bar ends the cycle.
  fView = nullptr;
}

double TStatusBarPresenter::GetScanProgress(const Ref<IHierarchicalElement>& pShown,
                                            const Ref<IHierarchicalRoot>& pRoot) const
{
  // -1 stands for no progress to show.
  if (!pShown || !pRoot)
    return -1;
  const int64_t lValue = pRoot->GetPlainValue(RootProgressColumn);
  if (lValue == NoPlainValue || lValue < 0)
    return -1;
  // The root keeps its progress in millionths: 250000 gives 0.25.
  return double(lValue) / 1000000.0;
}

void TStatusBarPresenter::UpdateStatus(TUpdateLevel pUpdateLevel)
{
  if (!IsMainThread()) {
    Ref<TStatusBarPresenter> lSelf(this);
    QueueOnMainThread([lSelf, pUpdateLevel] { lSelf->UpdateStatus(pUpdateLevel); });
    return;
  }
  if (!fView || IsCancellationRequested())
    return;
  const Ref<IHierarchicalElement> lShown = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lShown ? lShown->GetRoot() : nullptr;
  if (!lRoot) {
    // With no root to show, only a full update empties the panels; other levels leave them as they
    // are.
    if (pUpdateLevel == ualFull)
      for (int i = 0; i < fView->GetPanelCount(); ++i) {
        // Resetting may keep the text, as the headless view does, so it is cleared separately.
        fView->ResetPanel(i);
        fView->SetPanelText(i, QString());
      }
    return;
  }
  // Set before the branch below, so the progress also moves on while a selection is shown.
  fView->SetPanelProgress(1, GetScanProgress(lShown, lRoot));
  // A selection takes over panels 1 and 2; panels 0 and 3 are not renewed meanwhile.
  if (fSizeData) {
    ShowSelection(lShown);
    return;
  }
  ShowFreeSpace(lShown);
  ShowFiles(lShown, lRoot);
  // The error and exclusion counts and the hint panel are not renewed for a disposed root.
  if ((lRoot->GetState() & rsDisposed) != 0)
    return;
  ShowErrorsOrExcluded(lRoot);
  RefreshHintPanel();
}

void TStatusBarPresenter::ShowSelection(const Ref<IHierarchicalElement>& pShown)
{
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const TShellColumnId lPercentColumn = lSettings->DefaultViewTypeForPercent;
  if (lSettings->ViewMode == Own(vt_Percent)) {
    const Ref<IMetaDataFormatter> lBase =
        fPercentagesRelativeTo ? fPercentagesRelativeTo : Ref<IMetaDataFormatter>(pShown);
    // The tiny addend keeps an empty base from dividing by zero: 0 of 0 gives 0 percent, while 50
    // of 200 still gives 25.
    const double lPercent =
        double(fSizeData->GetPlainValue(lPercentColumn)) / (double(lBase->GetPlainValue(lPercentColumn)) + 1e-8) * 100;
    const QString lText = FormatFloatWithSeparators(lPercent, lSettings->SizeFormat.Decimals) + QStringLiteral(" %");
    fView->SetPanelText(2, lText);
    fView->SetPanelHint(2, ResStr("{0} of {1}")
                               .replace(QStringLiteral("{0}"), lText)
                               .replace(QStringLiteral("{1}"), lBase->GetFormattedString(Own(vt_Name))));
  } else {
    // Panel 1 already shows the number of files, so panel 2 falls back to the allocated size when
    // files are the percent column.
    const TShellColumnId lColumn = lPercentColumn == Own(vt_Files) ? Own(vt_Allocated) : lPercentColumn;
    QString lText;
    TMetaDataHelper::FormatValue(lColumn, lText, fSizeData.get(), lSettings->SizeFormat);
    fView->SetPanelText(2, lText);
  }
  // Drops the handler set by ShowErrorsOrExcluded; otherwise a click on the selection's size would
  // still open the errors or the exclusions.
  fView->SetPanelClickHandler(2, nullptr, -1, true);
  QString lFiles;
  TMetaDataHelper::FormatValue(Own(vt_Files), lFiles, fSizeData.get(), TSizeFormat::Create(suDefault, 0, iuAlways));
  fView->SetPanelText(1, lFiles);
  if (lSettings->FilteredViewType.IsValid())
    SetLimitClickHandler();
  else
    fView->SetPanelClickHandler(1, nullptr, -1, true);
}

void TStatusBarPresenter::SetLimitClickHandler()
{
  // The handler holds a Ref to the presenter, and it looks up fOnLimitHandler only when clicked;
  // if that is empty, the click does nothing.
  Ref<TStatusBarPresenter> lSelf(this);
  fView->SetPanelClickHandler(
      1,
      [lSelf] {
        if (lSelf->fOnLimitHandler)
          lSelf->fOnLimitHandler();
      },
      -1, true);
}

void TStatusBarPresenter::ShowFreeSpace(const Ref<IHierarchicalElement>& pShown)
{
  const int64_t lCapacity = pShown->GetPlainValue(TShellColumns::FullCapacity());
  // Objects without a known capacity, or with a capacity of 0, get an empty panel.
  if (lCapacity == NoPlainValue || lCapacity < 1) {
    fView->SetPanelText(0, QString());
    return;
  }
  // Gives a text of the form "Free Space: x  (of y)"; an unknown free space is shown as 0.
  const int64_t lFree = pShown->GetPlainValue(TShellColumns::Volume_FreeSpace());
  const TSizeFormat lFormat = TSizeFormat::Create(suAuto, 1, iuSizeValues);
  fView->SetPanelText(0, ResStr("Free Space") + QStringLiteral(": ") +
                             lFormat.Format(lFree == NoPlainValue ? 0 : lFree) + QStringLiteral("  (") + ResStr("of") +
                             QLatin1Char(' ') + lFormat.Format(lCapacity) + QLatin1Char(')'));
}

void TStatusBarPresenter::ShowFiles(const Ref<IHierarchicalElement>& pShown, const Ref<IHierarchicalRoot>& pRoot)
{
  const TRootStates lState = pRoot->GetState();
  const TShellColumnId lFilter = TModelSettings::Current()->FilteredViewType;
  const int64_t lFound = StatusRootValue(pRoot, RootFilesSeenColumn);
  QString lText;
  // The order of the cases is their priority: initializing hides an active filter, and a filter
  // hides the running count of a scan or comparison. Those two counts also need at least one file
  // found, so a scan that has only just begun shows the plain file count of the last case.
  if ((lState & rsInitializing) != 0)
    lText = ResStr("Initializing") + QStringLiteral("...");
  else if (lFilter.IsValid()) {
    QString lKind;
    // The format id of the filter column tells its kind; whatever is neither an extension nor a
    // group is worded as a user.
    if (lFilter.Column.fmtid == THierarchicalComparer::ExtensionsFilterFormatId)
      lKind = ResStr("File Extension");
    else if (lFilter.Column.fmtid == THierarchicalComparer::GroupsFilterFormatId)
      lKind = ResStr("File Group");
    else
      lKind = ResStr("User");
    lText = QStringLiteral("{0}: \"{1}\"")
                .replace(QStringLiteral("{0}"), lKind)
                .replace(QStringLiteral("{1}"), TMetaDataHelper::GetCaption(lFilter));
    SetLimitClickHandler();
  } else if ((lState & rsScanning) != 0 && lFound > 0)
    lText = ResStr("{0} Files found").replace(QStringLiteral("{0}"), StatusCountText(lFound));
  else if ((lState & rsComparing) != 0 && lFound > 0)
    lText = ResStr("{0} Files found for comparison").replace(QStringLiteral("{0}"), StatusCountText(lFound));
  else {
    // This count belongs to the shown element, while the counts of files found above are those of
    // the whole root.
    const int64_t lFiles = pShown->GetPlainValue(Own(vt_Files));
    lText = StatusCountText(lFiles == NoPlainValue ? 0 : lFiles) + QLatin1Char(' ') + ResStr("Files");
  }
  fView->SetPanelText(1, lText);
  // Without a filter nothing is left to click. With one, the handler set above or by an earlier
  // call stays in place.
  if (!lFilter.IsValid())
    fView->SetPanelClickHandler(1, nullptr, -1, true);
}

void TStatusBarPresenter::ShowErrorsOrExcluded(const Ref<IHierarchicalRoot>& pRoot)
{
  Ref<TStatusBarPresenter> lSelf(this);
  const int64_t lErrors = StatusRootValue(pRoot, RootErrorCountColumn);
  // Errors take precedence: with even one of them, the number of excluded objects is not shown.
  if (lErrors > 0) {
    fView->SetPanelText(2, StatusCountText(lErrors) + QLatin1Char(' ') + ResStr("Errors"));
    fView->SetPanelHint(2, ResStr("An error occurred during the scan. Click here to open a list of folders that "
                                  "could not be accessed and details on the actual error(s)."));
    fView->SetPanelClickHandler(
        2,
        [lSelf] {
          // The shown object is asked for at the click, because it may have changed since the
          // panel was filled.
          const Ref<IHierarchicalElement> lShown = lSelf->GetCurrentHierarchicalObject();
          if (lSelf->fOnShowErrors && lShown)
            lSelf->fOnShowErrors(lShown->GetRoot());
        },
        cErrorImageIndex, true);
    return;
  }
  const int64_t lExcluded = StatusRootValue(pRoot, RootExcludedObjectsColumn);
  fView->SetPanelText(2, StatusCountText(lExcluded) + QLatin1Char(' ') + ResStr("Excluded"));
  if (const Ref<IExpression> lExpression = Supports<IExpression>(pRoot))
    fView->SetPanelHint(2, ResStr("Filter") + QStringLiteral(": ") + lExpression->ToString());
  // The handler is set even when nothing is excluded; only the look of a link depends on the
  // count.
  fView->SetPanelClickHandler(
      2,
      [lSelf] {
        if (lSelf->fOnExcludeHandler)
          lSelf->fOnExcludeHandler();
      },
      -1, lExcluded > 0);
}

QString TStatusBarPresenter::OneLineHint(const QString& pHint)
{
  QString lText = pHint;
  // The pair must go before the single characters, or each CR LF would turn into two blanks.
  lText.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  lText.replace(QLatin1Char('\r'), QLatin1Char(' '));
  lText.replace(QLatin1Char('\n'), QLatin1Char(' '));
  // Two line breaks in a row have left two blanks, which are merged into one here.
  lText.replace(QStringLiteral("  "), QStringLiteral(" "));
  return lText.trimmed();
}

void TStatusBarPresenter::ApplicationHintChanged(const QString& pHint, bool pWindowActive)
{
  // Both values are stored because UpdateStatus refreshes the panel later without passing them.
  fApplicationHint = pHint;
  fWindowActive = pWindowActive;
  RefreshHintPanel();
}

void TStatusBarPresenter::RefreshHintPanel()
{
  // Panel 3 is written only if the bar has at least four panels, the window is active and no chart
  // colour is set; otherwise its text stays.
  if (!fView || IsCancellationRequested() || !fWindowActive || fView->GetPanelCount() <= 3 ||
      fChartColorizeColor != clNone)
    return;
  // The application's hint goes before the facts about the file system.
  if (!fApplicationHint.isEmpty()) {
    fView->SetPanelText(3, OneLineHint(fApplicationHint));
    return;
  }
  const Ref<IHierarchicalElement> lShown = GetCurrentHierarchicalObject();
  if (!lShown || lShown->GetFolderState().Contains(fsRemoving)) {
    fView->SetPanelText(3, QString());
    return;
  }
  const Ref<IHierarchicalRoot> lRoot = lShown->GetRoot();
  if (!lRoot)
    return;
  const QString lCluster = StatusCountText(StatusRootValue(lRoot, RootClusterSizeColumn)) + ResStr(" Bytes per Block");
  const QString lFileSystem = lRoot->GetFormattedString(RootFileSystemColumn);
  // A root past its initialization with a known file system gives, for example, "4,096 Bytes per
  // Block (ext4)"; otherwise only the block size is shown.
  if ((lRoot->GetState() & rsInitializing) == 0 && !lFileSystem.isEmpty())
    fView->SetPanelText(3, QStringLiteral("{0} ({1})")
                               .replace(QStringLiteral("{0}"), lCluster)
                               .replace(QStringLiteral("{1}"), lFileSystem));
  else
    fView->SetPanelText(3, lCluster);
}

// UpdateElement reads a result of more than one entry as a multi-selection. Views that select
// folders get their objects summed up here, others hand over their own items. pAllInside turns
// false when a selected object does not lie below the shown one.
QList<Ref<IBasicSizeData>> TStatusBarPresenter::SelectedEntries(const Ref<ISelectable<IBasicSizeData>>& pElement,
                                                                bool& pAllInside)
{
  pAllInside = true;
  const Ref<IFolderSelectable> lFolders = Supports<IFolderSelectable>(pElement);
  if (!lFolders)
    return pElement->GetSelectedItems();
  THierarchicalObjects lObjects = lFolders->GetSelectedObjects();
  // A folder's values include those of its subfolders, so nested items would count twice. A folder
  // selected with its own subfolder leaves one object, which is no multi-selection.
  THierarchicalObjectsHelper::RemoveNestedItems(lObjects, false);
  if (lObjects.size() <= 1)
    return {};
  const Ref<IHierarchicalElement> lShown = GetCurrentHierarchicalObject();
  const Ref<TSizeData> lSum = Make<TSizeData>();
  for (const Ref<IHierarchicalObject>& lObject : lObjects) {
    if (!lObject)
      continue;
    if (const Ref<IBasicSizeData> lData = Supports<IBasicSizeData>(lObject))
      lSum->Add(lData);
    else if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(lObject))
      lSum->Add(Ref<IBasicSizeData>(Make<TSizeData>(Ref<IMetaDataFormatter>(lElement), TMetaDataArray())));
    if (!IsParentOf(Ref<IHierarchicalObject>(lShown), lObject, 1))
      pAllInside = false;
  }
  // The empty second entry adds nothing to the sum; it brings the list to two entries, so that the
  // caller's test for more than one passes.
  return {Ref<IBasicSizeData>(lSum), Ref<IBasicSizeData>(Make<TSizeData>())};
}

void TStatusBarPresenter::UpdateElement(const Ref<ISelectable<IBasicSizeData>>& pElement, TElementOperation pOperation)
{
  if (!IsMainThread()) {
    Ref<TStatusBarPresenter> lSelf(this);
    QueueOnMainThread([lSelf, pElement, pOperation] { lSelf->UpdateElement(pElement, pOperation); });
    return;
  }
  if (!pElement || IsCancellationRequested())
    return;
  const Ref<IPresenterManager<IHierarchicalElement>> lManager = GetPresenterManager();
  if (!lManager)
    return;
  // A multi-selection takes over the bar in any case. A smaller one must first make sure that no
  // other visible view still holds a multi-selection.
  const bool lMulti = pElement->GetSelectedCount() > 1;
  bool lSenderVisible = false;
  for (const Ref<IPresenter<IHierarchicalElement>>& lPresenter : lManager->GetPresenters(
           {InterfaceQueryOf<ISelectionObservable>(), InterfaceQueryOf<ISelectable<IBasicSizeData>>()}, true, {})) {
    if (TGenerics::IsSameObject(lPresenter, pElement)) {
      lSenderVisible = true;
      continue;
    }
    if (lMulti)
      continue;
    if (const Ref<ISelectable<IBasicSizeData>> lOther = Supports<ISelectable<IBasicSizeData>>(lPresenter))
      if (lOther->GetSelectedCount() > 1)
        return; // another visible view holds a multi-selection and keeps the bar
  }
  // A sender that is not among the visible views changes nothing, and the selection kept so far
  // stays.
  if (!lSenderVisible)
    return;
  // Cleared first, so that going back to a single item returns the bar to the scan values.
  fSizeData = nullptr;
  fPercentagesRelativeTo = nullptr;
  bool lAllInside = true;
  const QList<Ref<IBasicSizeData>> lItems = SelectedEntries(pElement, lAllInside);
  if (lItems.size() > 1) {
    const Ref<TSizeData> lSum = Make<TSizeData>();
    for (const Ref<IBasicSizeData>& lItem : lItems)
      if (lItem)
        lSum->Add(lItem);
    fSizeData = Ref<IBasicSizeData>(lSum);
    const Ref<IHierarchicalElement> lShown = GetCurrentHierarchicalObject();
    // Percentages refer to the shown element, but to the root's top folder as soon as part of the
    // selection lies outside it, since the shown element would then be the wrong whole.
    fPercentagesRelativeTo = Ref<IMetaDataFormatter>(lShown);
    if (!lAllInside && lShown)
      if (const Ref<IHierarchicalRoot> lRoot = lShown->GetRoot())
        fPercentagesRelativeTo = Ref<IMetaDataFormatter>(lRoot->GetRootFolder());
  }
  UpdateStatus(ualFull);
}
