// The size-array treemaps: the shown folder's distribution by extension (optionally inside
// its file type groups) or by owner, as one flat map of the cells of its keys instead of its
// folder tree. They never keep to the view's filter, colour every cell by its key and show
// no single files, free space or legend. A double click on a cell, or the popup menu's
// "&Limit to this Element", filters the whole window by the cell's extension, group or
// owner (the setting FilteredViewType, through IFilteredViewTypeSetting).
//
// Main thread, as the treemap presenter base; the popup menu is not owned.
#pragma once

#include "treemap/Qiv.Presenter.Charts.Treemap.h"

#include <QMenu>

class TSizeArrayMapBasePresenter : public TTreeMapChartBasePresenter
{
public:
  using TTreeMapChartBasePresenter::TTreeMapChartBasePresenter;

  void Dispose() override;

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
  // Notes the cell under pPoint (GetFocusElement) and opens the popup menu, whose
  // limit-to-criteria actions are enabled only over a cell.
  bool ChartContextPopup(QPoint pPoint) override;
  // Filters the window by the cell of the last context menu (nil clears the filter).
  virtual void LimitToCriteria();
  // The menu shown on a right click; its "&Limit to this Element" actions get this
  // presenter's handlers.
  void SetPopupMenu(QMenu* pMenu);
  QMenu* GetPopupMenu() const { return fPopupMenu; }

  // The filter column a cell stands for: the extension, the file type group or the owner
  // column of its key; the invalid column (no filter) for anything else, nil included.
  static TShellColumnId GetFilterColumn(const Ref<ITreeMapElement>& pElement);
  // The options every size-array map starts from ($C1CA).
  static TTreeMapAdditionalOptions FixedOptions();

protected:
  void RefreshChartOptions() override;
  void CreateChart() override;
  void AssignChartEvents() override;

private:
  void SetFilteredViewType(const TShellColumnId& pColumn);
  void WireMenuActions(bool pConnect);

  QPointer<QMenu> fPopupMenu;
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
