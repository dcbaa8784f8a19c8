/*
 * Adapts a result list to a search: order, boldness, export count and title each adjust or replace
 * the inherited answer. Counts and sizes come from the shared summary, whose search ID also leads
 * GetTitle to the running search for its errors and paths. GetTitle builds on GetDescription,
 * which must therefore stay independent of it.
 */
#include "presenters/viewmodels/Qiv.ViewModels.Search.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.Search.Interfaces.h"

TSearchViewModelProvider::TSearchViewModelProvider(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pResultList,
                                                   const QString& pTitle,
                                                   const Ref<ISearchResultSummary>& pResultSummary)
    : TResultListViewModelProvider<IHierarchicalObject>(pResultList, pTitle)
    , fResultSummary(pResultSummary)
{
}

int TSearchViewModelProvider::Compare(const Ref<IMetaDataFormatter>& pItem1, const Ref<IMetaDataFormatter>& pItem2,
                                      const Ref<IHierarchicalObject>& pCurrentObject)
{
  // Equal results for every pair keep the found order only under a stable sort.
  if (GetSortColumn() == TShellColumns::Invalid())
    return 0;
  return TResultListViewModelProvider<IHierarchicalObject>::Compare(pItem1, pItem2, pCurrentObject);
}

int64_t TSearchViewModelProvider::GetExportItemCount(const Ref<IHierarchicalObject>& pObject,
                                                     const TRecursionLevel& pRecursionLevel, bool& pIncludesSubItems)
{
  (void)pObject;
  pIncludesSubItems = false;
  if (!fResultSummary)
    return 0;
  // The summary keeps totals for these three states only.
  const TMarkState lState = pRecursionLevel.MarkState == ms_Checked || pRecursionLevel.MarkState == ms_Selected
                                ? pRecursionLevel.MarkState
                                : ms_All;
  // NumberOfItems throws for a state without totals, so the mapping above must come first;
  // ms_UnSpecified, for example, is counted as ms_All.
  return fResultSummary->NumberOfItems(lState);
}

void TSearchViewModelProvider::GetStyleSettings(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                                                const Ref<IHierarchicalObject>& pCurrentObject,
                                                TCustomStyleSettings& pStyles)
{
  // The base runs first because it may set or leave bold by its own rules; the lines below then
  // have the last word, while its other styles remain.
  TResultListViewModelProvider<IHierarchicalObject>::GetStyleSettings(pObject, pColumn, pCurrentObject, pStyles);
  if (Supports<IFileGroup>(pObject))
    pStyles.FontStyle.Include(fsBold);
  else
    pStyles.FontStyle.Exclude(fsBold);
}

QString TSearchViewModelProvider::GetDescription(TMarkState pMarkState)
{
  (void)pMarkState;
  // The qualified call bypasses virtual dispatch. A plain GetTitle call would reach the override
  // below, which calls this method again, and never end.
  return TResultListViewModelProvider<IHierarchicalObject>::GetTitle(ms_UnSpecified);
}

QString TSearchViewModelProvider::GetTitle(TMarkState pMarkState)
{
  const QString lPlain = GetDescription(pMarkState);
  QString lResult = lPlain;
  // ms_UnSpecified must not reach the summary, which holds no totals for it and would throw.
  if (pMarkState != ms_UnSpecified && fResultSummary)
    lResult = fResultSummary->GetSummaryText(TSummaryFormatOptions::Create(
        pMarkState, ffFilesAndFolders, true, TModelSettings::Current()->SizeFormat, lPlain));
  Ref<ISearchContainer> lSearches;
  // The search is looked up afresh on every call; if the container or the search is gone, the
  // title ends with the text built so far.
  if (!fResultSummary || !TQivGlobalContainer::TryResolve(lSearches) || !lSearches)
    return lResult;
  const Ref<ISearch> lSearch = lSearches->GetSearch(fResultSummary->GetSearchID());
  if (!lSearch)
    return lResult;
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lErrors = lSearch->GetScanErrors();
  // Three errors add ", 3 objects could not be processed"; a missing error list counts as zero.
  if (const int lCount = lErrors ? lErrors->GetCount() : 0; lCount > 0)
    lResult +=
        QStringLiteral(", ") + FormatNumbered(ResStr("{0} objects could not be processed"), {QString::number(lCount)});
  QStringList lPaths;
  for (const QString& lPath : lSearch->GetSearchPaths())
    lPaths.append(QLatin1Char('"') + lPath + QLatin1Char('"'));
  // The paths follow on a second line, each in quotes and separated by commas, so a title from
  // here on is not a single line.
  return lResult + QLatin1Char('\n') + ResStr("Search path(s):") + QLatin1Char(' ') + lPaths.join(QStringLiteral(", "));
}
