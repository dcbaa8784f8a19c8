// The size-array treemaps: the shown folder's distribution by extension (optionally inside
// its file type groups) or by owner, as one flat map of the cells of its keys instead of its
// folder tree. They never keep to the view's filter, colour every cell by its key and show
// no single files, free space or legend. A double click on a cell, or the popup menu's
// "&Limit to this Element", filters the whole window by the cell's extension, group or
// owner (the setting FilteredViewType, through IFilteredViewTypeSetting).
//
// Main thread, as the treemap presenter base. The popup menu is the window side's
// (BindSizeArrayMapMenu, Qiv.UI.Treemap.SizeArrayMenu), which calls LimitToCriteria.
#pragma once

#include "treemap/Qiv.Presenter.Charts.Treemap.h"

class TSizeArrayMapBasePresenter : public TTreeMapChartBasePresenter
{
public:
  using TTreeMapChartBasePresenter::TTreeMapChartBasePresenter;

  // The root cell shows no title.
  QString GetChartTitle() override { return QString(); }
  // No folder children: the cells of the shown folder are its keys.
  int GetFolderChildCount(const Ref<IHierarchicalElement>&, TTreemapLayoutData&) override { return 0; }
  Ref<IHierarchicalElement> GetFolderChild(const Ref<IHierarchicalElement>&, TTreemapElementID, int,
                                           TTreemapLayoutData&) override
  {
    return nullptr;
  }
  // The cell of a key under pPoint filters the window by it; folders and empty space do
  // nothing.
  void ChartDblClick(QPoint pPoint) override;
  // Notes the cell under pPoint (GetFocusElement) and has the views open the popup menu,
  // whose limit-to-criteria commands are enabled only over a cell.
  bool ChartContextPopup(QPoint pPoint) override;
  // Filters the window by the cell of the last context menu (nil clears the filter).
  virtual void LimitToCriteria();

  // The filter column a cell stands for: the extension, the file type group or the owner
  // column of its key; the invalid column (no filter) for anything else, nil included.
  static TShellColumnId GetFilterColumn(const Ref<ITreeMapElement>& pElement);
  // The options every size-array map starts from ($C1CA).
  static TTreeMapAdditionalOptions FixedOptions();

protected:
  void RefreshChartOptions() override;
  void CreateChart() override;

private:
  void SetFilteredViewType(const TShellColumnId& pColumn);
};

// The extensions map; inside file type groups while GroupExtensionsByFileType is on.
class TExtensionSizeArrayMapPresenter : public TSizeArrayMapBasePresenter
{
public:
  using TSizeArrayMapBasePresenter::TSizeArrayMapBasePresenter;

protected:
  void RefreshChartOptions() override;
};

// The owners map.
class TUserSizeArrayMapPresenter : public TSizeArrayMapBasePresenter
{
public:
  using TSizeArrayMapBasePresenter::TSizeArrayMapBasePresenter;

protected:
  void RefreshChartOptions() override;
};
