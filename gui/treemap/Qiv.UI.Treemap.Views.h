// TTreemapViews: the window side of one treemap presenter (ITreemapViews). It makes the
// presenter's control as the child of the panel given (in its layout), or takes over one made
// by the caller; it hands the control's double clicks, context menus and drops to the
// presenter (the drop events as the drag manager takes them), opens the map's menu at the
// pointer after the hook that gives the menu's commands their state (the menu binders of the
// presenters set it), and draws the icons of file types in the window's style.
//
// Ownership: the control is owned by its parent as any widget; the views keep a guarded
// pointer to it. Panel and menu are not owned. Main thread.
#pragma once

#include "gui/treemap/Qiv.UI.Treemap.Chart.h"

#include <QMenu>
#include <QPointer>
#include <functional>
#include <memory>

class TTreemapViews : public TInterfacedObject, public virtual ITreemapViews
{
public:
  // The controls are made in pParent (nil: without parent).
  explicit TTreemapViews(QWidget* pParent);
  // Over a control made by the caller (not owned), which CreateChart hands out.
  explicit TTreemapViews(TTreemapChart* pChart);
  ~TTreemapViews() override;

  ITreemapControl* CreateChart(ITreemapViewEvents* pEvents) override;
  ITreemapControl* GetChart() override { return fChart.data(); }
  bool ShowPopupMenu() override;
  QImage FileTypeIcon(const QString& pFileName, bool pFolder, int pSize) override;
  void Detach() override;

  // The control as the widget it is; nil as GetChart.
  TTreemapChart* Host() const { return fChart.data(); }
  // The menu shown on a right click (not owned; nil: none).
  void SetPopupMenu(QMenu* pMenu) { fPopupMenu = pMenu; }
  QMenu* PopupMenu() const { return fPopupMenu.data(); }
  // Runs before the menu opens; the presenter's commands get their state there.
  void SetOnBeforePopup(std::function<void(QMenu& pMenu)> pHandler) { fOnBeforePopup = std::move(pHandler); }
  // Runs once when the presenter goes: the binder cuts the handlers it gave the menu.
  void SetOnDetach(std::function<void()> pHandler) { fOnDetach = std::move(pHandler); }

private:
  class TEventFilter;
  void Bind(TTreemapChart& pChart, ITreemapViewEvents* pEvents);
  void Unbind();
  void DeleteOwnChart();

  QPointer<QWidget> fParent;
  QPointer<TTreemapChart> fChart;
  bool fMadeByCaller = false;
  ITreemapViewEvents* fEvents = nullptr;
  std::unique_ptr<TEventFilter> fEventFilter;
  QPointer<QMenu> fPopupMenu;
  std::function<void(QMenu&)> fOnBeforePopup;
  std::function<void()> fOnDetach;
};
