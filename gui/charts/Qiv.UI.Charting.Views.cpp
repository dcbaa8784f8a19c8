/*
 * Makes and tears down the chart widget for one presenter and connects its signals to the
 * presenter's event interface. Creating a chart releases the previous one first, so there is one
 * host at a time, reached through a guarded pointer that turns nil if the panel destroys the
 * widget. The connections are kept in a list so that they can be cut while the host lives on, and
 * both menu entry points end in one routine that runs the state hook before opening.
 */
#include "gui/charts/Qiv.UI.Charting.Views.h"

#include <QCursor>
#include <QLayout>
#include <QMenu>

TQivChartViews::TQivChartViews(QWidget* pParent, QMenu* pPopupMenu, QAction* pShellAnchor)
    : fParent(pParent)
    , fPopupMenu(pPopupMenu)
    , fShellAnchor(pShellAnchor)
{
}

TQivChartViews::~TQivChartViews()
{
  if (fChart && !fChart->parent())
    ReleaseChart();
}

IQivChartControl* TQivChartViews::CreateChart(TQivChartKind pKind, IQivChartEvents* pEvents)
{
  ReleaseChart();
  TQivBaseChart* lChart = nullptr;
  switch (pKind) {
  case qckBar: lChart = new TQivBarChart(); break;
  case qckLine: lChart = new TQivLineChart(); break;
  case qckPie: lChart = new TQivPieChart(); break;
  }
  // By now the old host is already gone, so after this exception GetChart returns nil.
  if (!lChart)
    throw EUnknownEnumException::CreateForValue(pKind);
  fChart = lChart;
  lChart->SetPopupMenu(fPopupMenu);
  lChart->SetPopUpShellAnchor(fShellAnchor);
  if (fParent) {
    lChart->setParent(fParent);
    if (QLayout* lLayout = fParent->layout())
      lLayout->addWidget(lChart);
    else
      lChart->setGeometry(fParent->rect());
    // The host goes beneath its siblings, so other children of the panel stay on top of it; show
    // is needed because setParent hides a widget.
    lChart->lower();
    lChart->show();
  }
  if (pEvents) {
    // The handlers hold no reference: ReleaseChart and Detach cut them.
    fBindings.append(QObject::connect(lChart, &TQivBaseChart::Click, lChart,
                                      [pEvents](const TQivMouseEvent& pEvent) { pEvents->ChartClick(pEvent); }));
    fBindings.append(QObject::connect(lChart, &TQivBaseChart::Hint, lChart,
                                      [pEvents](TQivHintEvent& pEvent) { pEvents->ChartHint(pEvent); }));
    fBindings.append(QObject::connect(lChart, &TQivBaseChart::Key, lChart,
                                      [pEvents](const TQivKeyEvent& pEvent) { pEvents->ChartKey(pEvent); }));
    fBindings.append(
        QObject::connect(lChart, &TQivBaseChart::PropertyChanged, lChart, [pEvents] { pEvents->ChartZoomChanged(); }));
  }
  return lChart;
}

void TQivChartViews::Unbind()
{
  for (const QMetaObject::Connection& lBinding : std::exchange(fBindings, {}))
    QObject::disconnect(lBinding);
}

void TQivChartViews::ReleaseChart()
{
  Unbind();
  if (TQivBaseChart* lChart = fChart.data()) {
    // Cleared before the teardown, so a call that comes back in meanwhile finds no chart instead
    // of a dying one.
    fChart = nullptr;
    lChart->DisposeControl();
    lChart->hide();
    lChart->setParent(nullptr);
    delete lChart;
  }
}

void TQivChartViews::PopUp(const QPoint& pGlobal)
{
  if (!fPopupMenu)
    return;
  if (fOnBeforePopup)
    fOnBeforePopup(*fPopupMenu);
  fPopupMenu->popup(pGlobal);
}

void TQivChartViews::ShowPopupMenu()
{
  PopUp(QCursor::pos());
}

void TQivChartViews::ShowPopupMenuAt(const QPoint& pPoint)
{
  // The point is in the chart's coordinates; without a chart it is taken as global.
  PopUp(fChart ? fChart->mapToGlobal(pPoint) : pPoint);
}

void TQivChartViews::ShowShellEntries(bool pVisible)
{
  if (fShellAnchor)
    if (auto* lParentMenu = qobject_cast<QMenu*>(fShellAnchor->parent()))
      lParentMenu->menuAction()->setVisible(pVisible);
}

void TQivChartViews::Detach()
{
  Unbind();
  fOnBeforePopup = nullptr;
  // The exchange empties the member before the call, so a second or nested Detach does not run the
  // handler again.
  if (const std::function<void()> lOnDetach = std::exchange(fOnDetach, nullptr))
    lOnDetach();
}
