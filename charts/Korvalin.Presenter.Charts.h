// The chart presenters that the main window creates, one class per chart view. The two
// pies of a folder's distributions (ExtensionsPieChart, UsersPieChart) are instances of one
// class that differ only by their presenter id; the folder pie and bars add nothing to
// their general classes, the folder treemap (Treemap) its context menu. The age-of-files chart
// (AgeOfFilesChart) is in Korvalin.Presenter.Charts.AgeOfFiles, which links no widgets.
#pragma once

#include "charts/Korvalin.Presenter.Charts.AgeOfFiles.h"
#include "charts/Qiv.Presenter.Charts.Folders.h"
#include "charts/Qiv.Presenter.Charts.SizeArrays.h"
#include "treemap/Qiv.Presenter.Charts.Treemap.h"

#include <QMenu>
#include <QPointer>

class TKRVSizeArrayPieChartPresenter : public TSizeArrayPieBaseChartPresenter
{
public:
  using TSizeArrayPieBaseChartPresenter::TSizeArrayPieBaseChartPresenter;

  // Tells statistics that are switched off apart from statistics that are switched on but
  // missing from the shown scan (made before they were switched on).
  QString GetNoDataMessage() override;
};

class TKRVFoldersPieChartPresenter : public TQivFoldersPieChartBasePresenter
{
public:
  using TQivFoldersPieChartBasePresenter::TQivFoldersPieChartBasePresenter;
};

class TKRVFoldersBarChartPresenter : public TQivFoldersBarChartBasePresenter
{
public:
  using TQivFoldersBarChartBasePresenter::TQivFoldersBarChartBasePresenter;
};

class TKRVTreeMapChartPresenter : public TKorvalinTreeMapChartPresenter
{
public:
  using TKorvalinTreeMapChartPresenter::TKorvalinTreeMapChartPresenter;

  // The window's menu of the map (not owned; nil: none).
  void SetPopupMenu(QMenu* pMenu) { fPopupMenu = pMenu; }
  QMenu* GetPopupMenu() const { return fPopupMenu; }
  // The menu opens at the pointer over a cell, and anywhere while nothing is shown; true
  // when it opened.
  bool ChartContextPopup(QPoint pPoint) override;

private:
  QPointer<QMenu> fPopupMenu;
};
