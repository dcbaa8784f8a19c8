// TQivChartViews: the window side of one chart presenter (IQivChartViews). It makes the
// presenter's host of the kind asked for as the child of the panel given (filling it, or its
// layout), hands it the chart's menu and the shell anchor, and passes the host's signals on
// to the presenter; it opens the menu at the pointer after the hook that gives the menu's
// commands their state (the menu binders of the presenters set it).
//
// Ownership: the host is owned by its parent as any widget; the views keep a guarded pointer
// to it and destroy it in ReleaseChart. Panel, menu and anchor are not owned. Main thread.
#pragma once

#include "gui/charts/Qiv.UI.Charting.Kinds.h"

#include <QPointer>
#include <functional>

class TQivChartViews : public TInterfacedObject, public virtual IQivChartViews
{
public:
  // pParent receives the hosts (nil: they have no parent); pPopupMenu and pShellAnchor are
  // handed to them. None is owned.
  TQivChartViews(QWidget* pParent, QMenu* pPopupMenu, QAction* pShellAnchor);
  // A host without a parent belongs to the views and goes with them.
  ~TQivChartViews() override;

  IQivChartControl* CreateChart(TQivChartKind pKind, IQivChartEvents* pEvents) override;
  IQivChartControl* GetChart() override { return fChart.data(); }
  void ReleaseChart() override;
  void ShowPopupMenu() override;
  void ShowPopupMenuAt(const QPoint& pPoint) override;
  void ShowShellEntries(bool pVisible) override;
  void Detach() override;

  // The host made last, as the widget it is; nil as GetChart.
  TQivBaseChart* Host() const { return fChart.data(); }
  QMenu* PopupMenu() const { return fPopupMenu.data(); }
  // Runs before the menu opens; the presenter's commands get their state and handlers there.
  void SetOnBeforePopup(std::function<void(QMenu& pMenu)> pHandler) { fOnBeforePopup = std::move(pHandler); }
  // Runs once when the presenter goes: the binder cuts the handlers it gave the menu.
  void SetOnDetach(std::function<void()> pHandler) { fOnDetach = std::move(pHandler); }

private:
  void Unbind();
  void PopUp(const QPoint& pGlobal);

  QPointer<QWidget> fParent;
  QPointer<QMenu> fPopupMenu;
  QPointer<QAction> fShellAnchor;
  QPointer<TQivBaseChart> fChart;
  QList<QMetaObject::Connection> fBindings;
  std::function<void(QMenu&)> fOnBeforePopup;
  std::function<void()> fOnDetach;
};
