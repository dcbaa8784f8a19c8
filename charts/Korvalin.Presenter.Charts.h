// The chart presenters that the main window creates, one class per chart view: the folder
// treemap's (Treemap), which adds its context menu and is bound to the treemap control, and,
// included here for the window, those of the other charts, which link no widget library
// (Korvalin.Presenter.Charts.AgeOfFiles, .Folders and .SizeArrays).
#pragma once

#include "charts/Korvalin.Presenter.Charts.AgeOfFiles.h"
#include "charts/Korvalin.Presenter.Charts.Folders.h"
#include "charts/Korvalin.Presenter.Charts.SizeArrays.h"
#include "treemap/Qiv.Presenter.Charts.Treemap.h"

#include <QMenu>
#include <QPointer>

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
