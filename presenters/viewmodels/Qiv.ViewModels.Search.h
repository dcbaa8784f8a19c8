// The view model of a search result list: a result list with the search's running totals.
// Its title counts the found, checked or selected items, and names the items that could
// not be processed and the paths searched; an unsorted list keeps the order in which the
// items were found; only group rows (a group of duplicates) are bold. Its clone is a plain
// result-list view model titled with the full title.
//
// No lock of its own: the result list and the totals are thread-safe and are read at the
// moment of each call.
#pragma once

#include "presenters/viewmodels/Qiv.ViewModels.ResultList.h"
#include "presenters/viewmodels/Qiv.ViewModels.SearchSummary.h"

class TSearchViewModelProvider : public TResultListViewModelProvider<IHierarchicalObject>
{
public:
  TSearchViewModelProvider(const Ref<ISimpleList<Ref<IHierarchicalObject>>>& pResultList, const QString& pTitle,
                           const Ref<ISearchResultSummary>& pResultSummary);

  // 0 while the list is unsorted (the invalid sort column), else the base order.
  int Compare(const Ref<IMetaDataFormatter>& pItem1, const Ref<IMetaDataFormatter>& pItem2,
              const Ref<IHierarchicalObject>& pCurrentObject) override;
  // The summary's count of the level's mark state: checked, selected, or all found items
  // for any other state. pIncludesSubItems false.
  int64_t GetExportItemCount(const Ref<IHierarchicalObject>& pObject, const TRecursionLevel& pRecursionLevel,
                             bool& pIncludesSubItems) override;
  // The base style, then bold exactly for group rows.
  void GetStyleSettings(const Ref<IMetaDataFormatter>& pObject, const TShellColumnId& pColumn,
                        const Ref<IHierarchicalObject>& pCurrentObject, TCustomStyleSettings& pStyles) override;
  // The plain title for ms_UnSpecified, else the summary's text for the mark state; then,
  // while the search is known, ", {0} objects could not be processed" (when there are
  // such items) and a line with the paths searched.
  QString GetTitle(TMarkState pMarkState) override;
  // The plain title.
  QString GetDescription(TMarkState pMarkState) override;

private:
  Ref<ISearchResultSummary> fResultSummary;
};
