/*
 * Builds caption and value pairs for the top folder of the shown object's root and hands them to
 * the panel view, together with the root's icon and a hint made of the same pairs. UpdateStatus
 * chooses between Rebuild, which clears the panel first, and RefreshValues, which lets the view
 * change its texts in place. fShownColumns records the columns last handed over, and IsOrderValid
 * compares it with the settings to tell whether a rebuild is due. Calls to either update path from
 * another thread queue themselves to the main thread, holding a Ref to the presenter until they
 * run.
 */
#include "presenters/status/Qiv.Presenter.OverviewPanel.h"

#include "core/paths/Qiv.Shell.PathList.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.Interfaces.h"

namespace {

// The own columns that make no sense for a whole root.
constexpr TViewType cNoOverviewColumns[] = {vt_Name,
                                            vt_Percent,
                                            vt_DirLevel,
                                            vt_DisplayPath,
                                            vt_CreationDate,
                                            vt_OfficeAuthor,
                                            vt_OfficeLastSaveDate,
                                            vt_Attributes,
                                            vt_Version,
                                            vt_FileType,
                                            vt_Extension,
                                            vt_CurrentDate,
                                            vt_Hardlinks,
                                            vt_PathWithoutName,
                                            vt_DisplayPathWithoutName,
                                            vt_UserFullName,
                                            vt_UserComment,
                                            vt_ADS,
                                            vt_MD5,
                                            vt_SHA256,
                                            vt_InheritPermissions,
                                            vt_OwnPermissions,
                                            vt_FRN,
                                            vt_LinkTarget};
// A column added to or dropped from the table stops the build until this count is changed too.
static_assert(std::size(cNoOverviewColumns) == 24);

// The blanks after a value, and between caption and value in the hint.
const QString cOverviewGap = QStringLiteral("    ");

// The columns visible on the screen medium in the settings' set, in display order.
TMetaDataArray OverviewVisibleColumns()
{
  // The snapshot is held for the whole walk, so the column set and the medium come from the same
  // settings.
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  TMetaDataArray lResult;
  const Ref<IViewTypeColumns> lColumns = Supports<IViewTypeColumns>(lSettings->Columns);
  if (!lColumns)
    return lResult;
  const Ref<IEnumerator<Ref<IColumn>>> lWalk = lColumns->GetVisibleEnumerator(lSettings->DefaultScreenMediaType);
  while (lWalk && lWalk->MoveNext())
    lResult.append(lWalk->GetCurrent()->GetMetaData());
  return lResult;
}

} // namespace

// ---- THeadlessOverviewPanelView -------------------------------------------------------------

void THeadlessOverviewPanelView::ShowPairs(const QList<TOverviewPair>& pPairs, bool pRebuild)
{
  // Clearing also passes true, so one Rebuild of the presenter that shows pairs raises the counter
  // by two: once for the empty list, once for the new pairs.
  if (pRebuild)
    ++Rebuilds;
  Pairs = pPairs;
}

// ---- TOverviewPanelPresenter ----------------------------------------------------------------

TOverviewPanelPresenter::TOverviewPanelPresenter(const Ref<IOverviewPanelView>& pOverviewPanel,
                                                 const Ref<IPresenterManager<IHierarchicalElement>>& pPresenterManager,
                                                 const TPresenterID& pPresenterID,
                                                 const Ref<IObservable<Ref<IHierarchicalRoot>>>& pRoots)
    : TInherited(pPresenterManager, pPresenterID, pRoots)
    , fOverviewPanel(pOverviewPanel)
{
}

void TOverviewPanelPresenter::Dispose()
{
  TInherited::Dispose();
  // Calls that were queued earlier and run after this find no panel and return.
  fOverviewPanel = nullptr;
}

bool TOverviewPanelPresenter::IsOverviewColumn(const TShellColumnId& pColumn, const Ref<IHierarchicalRoot>& pRoot)
{
  if (!TMetaDataHelper::IsViewType(pColumn))
    return false;
  for (TViewType lType : cNoOverviewColumns)
    if (pColumn == Own(lType))
      return false;
  // Owner and permissions depend on the root: they are refused when its top folder is "\" or a
  // bare server. Without a root or top folder they are accepted.
  if (pColumn == Own(vt_Permissions) || pColumn == Own(vt_Owner))
    if (const Ref<IHierarchicalElement> lTop = pRoot ? pRoot->GetRootFolder() : nullptr) {
      const QString lPath = lTop->GetFullPath();
      if (lPath == QStringLiteral("\\") || TQivPathList::IsUncServer(lPath))
        return false;
    }
  return true;
}

QList<TOverviewPair> TOverviewPanelPresenter::GetOverviewPairs(const Ref<IHierarchicalRoot>& pRoot)
{
  QList<TOverviewPair> lPairs;
  const Ref<IHierarchicalElement> lTop = pRoot ? pRoot->GetRootFolder() : nullptr;
  if (!lTop)
    return lPairs;
  // Read once before the loop, so that each pair is formatted with the same filter.
  const TShellColumnId lFilter = TModelSettings::Current()->FilteredViewType;
  for (const TShellColumnId& lColumn : OverviewVisibleColumns())
    if (IsOverviewColumn(lColumn, pRoot))
      lPairs.append({lColumn, TMetaDataHelper::GetCaption(lColumn) + QLatin1Char(':'),
                     GetFilteredFormattedString(Ref<IMetaDataFormatter>(lTop), lColumn, lFilter) + cOverviewGap});
  return lPairs;
}

QString TOverviewPanelPresenter::GetOverviewHint(const QList<TOverviewPair>& pPairs)
{
  QString lHint;
  for (const TOverviewPair& lPair : pPairs) {
    // The text so far serves as the test for the first pair; it cannot stay empty after one, since
    // each line contains at least the gap.
    if (!lHint.isEmpty())
      lHint += QStringLiteral("\r\n");
    lHint += lPair.Caption + cOverviewGap + lPair.Value;
  }
  return lHint;
}

void TOverviewPanelPresenter::Update(const Ref<IHierarchicalElement>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  // A quick update bypasses the base, so pToDisplay is ignored and the shown object stays as it
  // is.
  if (pUpdateLevel == ualQuick)
    RefreshValues();
  else
    TInherited::Update(pToDisplay, pUpdateLevel);
}

void TOverviewPanelPresenter::SetCurrentHierarchicalObject(const Ref<IHierarchicalElement>& pObject)
{
  TInherited::SetCurrentHierarchicalObject(pObject);
  // The getter is asked after the base call instead of testing pObject, so what counts is the
  // object the presenter really shows now.
  if (!GetCurrentHierarchicalObject()) {
    Ref<TOverviewPanelPresenter> lSelf(this);
    ExecuteInMainThread([lSelf] { lSelf->ClearTexts(); });
  }
}

void TOverviewPanelPresenter::DoUpdateElement(const Ref<IHierarchicalElement>& pElement, TElementOperation pOperation)
{
  const Ref<IHierarchicalElement> lShown = GetCurrentHierarchicalObject();
  // Identities are compared rather than interface pointers. Past this test pElement is the shown
  // object and therefore not null.
  if (!lShown || ObjectIdentity(pElement.get()) != ObjectIdentity(lShown.get()))
    return;
  // A removal empties the panel and then still goes on to the base below, unless the root is
  // scanning.
  if (pOperation == tvoRemove) {
    Ref<TOverviewPanelPresenter> lSelf(this);
    ExecuteInMainThread([lSelf] { lSelf->ClearTexts(); });
  }
  const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
  if (lRoot && (lRoot->GetState() & rsScanning) == 0)
    TInherited::DoUpdateElement(pElement, pOperation);
}

void TOverviewPanelPresenter::UpdateStatus(TUpdateLevel pUpdateLevel)
{
  if (!IsMainThread()) {
    Ref<TOverviewPanelPresenter> lSelf(this);
    QueueOnMainThread([lSelf, pUpdateLevel] { lSelf->UpdateStatus(pUpdateLevel); });
    return;
  }
  if (!fOverviewPanel || IsCancellationRequested())
    return;
  // No recorded columns means that nothing is shown yet, for instance because the panel was hidden
  // or the root initializing at the last Rebuild; each later update then tries a rebuild again. A
  // full update rebuilds only when the column order has changed, and everything else keeps the
  // pairs and renews their texts.
  if (pUpdateLevel == ualConfigChanged || fShownColumns.isEmpty())
    Rebuild();
  else if (pUpdateLevel == ualFull && !IsOrderValid())
    Rebuild();
  else
    RefreshValues();
}

void TOverviewPanelPresenter::ClearTexts()
{
  // Done before the test for the panel: the empty list is what makes the next UpdateStatus
  // rebuild.
  fShownColumns.clear();
  if (!fOverviewPanel)
    return;
  fOverviewPanel->ShowPairs({}, true);
  fOverviewPanel->ShowRootImage(nullptr);
  fOverviewPanel->SetHint(QString());
}

void TOverviewPanelPresenter::Rebuild()
{
  // Clearing first leaves an empty panel when one of the conditions below ends the method, and it
  // empties fShownColumns, to which the loop only appends.
  ClearTexts();
  const Ref<IHierarchicalElement> lShown = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lShown ? lShown->GetRoot() : nullptr;
  if (!fOverviewPanel || !fOverviewPanel->IsPanelVisible() || !lRoot || (lRoot->GetState() & rsInitializing) != 0)
    return;
  const QList<TOverviewPair> lPairs = GetOverviewPairs(lRoot);
  for (const TOverviewPair& lPair : lPairs)
    fShownColumns.append(lPair.Column);
  fOverviewPanel->ShowRootImage(lRoot->GetRootFolder());
  fOverviewPanel->ShowPairs(lPairs, true);
  fOverviewPanel->SetHint(GetOverviewHint(lPairs));
}

void TOverviewPanelPresenter::RefreshValues()
{
  if (!IsMainThread()) {
    Ref<TOverviewPanelPresenter> lSelf(this);
    QueueOnMainThread([lSelf] { lSelf->RefreshValues(); });
    return;
  }
  const Ref<IHierarchicalElement> lShown = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lShown ? lShown->GetRoot() : nullptr;
  // Unlike Rebuild, this return leaves the present texts standing. A disposed root is skipped as
  // well, and the panel's visibility is not asked.
  if (!fOverviewPanel || !lRoot || (lRoot->GetState() & (rsInitializing | rsDisposed)) != 0)
    return;
  const QList<TOverviewPair> lPairs = GetOverviewPairs(lRoot);
  // Recorded anew because columns may have appeared or gone since the last call, which the view
  // handles without a rebuild.
  fShownColumns.clear();
  for (const TOverviewPair& lPair : lPairs)
    fShownColumns.append(lPair.Column);
  fOverviewPanel->ShowRootImage(lRoot->GetRootFolder());
  fOverviewPanel->ShowPairs(lPairs, false);
  fOverviewPanel->SetHint(GetOverviewHint(lPairs));
}

bool TOverviewPanelPresenter::IsOrderValid() const
{
  // Passes if the positions of the shown columns in the visible set never fall. With A, B, C shown
  // and A, C, B visible, the positions are 0, 2, 1 and the step from 2 to 1 fails. A newly visible
  // column does not count as a change of order.
  int lLast = -1;
  const TMetaDataArray lVisible = OverviewVisibleColumns();
  for (const TShellColumnId& lColumn : fShownColumns) {
    const int lIndex = int(lVisible.indexOf(lColumn));
    if (lIndex < 0)
      continue; // hidden now: the refresh removes it
    if (lIndex < lLast)
      return false;
    lLast = lIndex;
  }
  return true;
}
