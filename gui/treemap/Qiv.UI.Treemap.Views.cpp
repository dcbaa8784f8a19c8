/*
 * Makes or takes over the treemap control and routes its input to one presenter. CreateChart binds
 * the control: drags and drops come through three callbacks of the chart, double clicks and
 * context menus through an event filter, and both end in the ITreemapViewEvents given. They share
 * fEvents as a switch: once Unbind has cleared it, the drag callbacks still on the control refuse.
 * Detach also drops the menu hooks, and the destructor takes the callbacks off the control.
 */
#include "gui/treemap/Qiv.UI.Treemap.Views.h"

#include "gui/foundation/Qiv.UI.GraphicsUtils.h"
#include "gui/foundation/Qiv.UI.ViewDragDrop.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QLayout>
#include <QMouseEvent>

// The double click and the context menu of the control, handed to the presenter.
class TTreemapViews::TEventFilter : public QObject
{
public:
  explicit TEventFilter(ITreemapViewEvents& pEvents)
      : fEvents(pEvents)
  {
  }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    // A double click still goes on to the control; a context menu ends here when ChartContextPopup
    // returns true.
    if (pEvent->type() == QEvent::MouseButtonDblClick) {
      const auto* lMouse = static_cast<QMouseEvent*>(pEvent);
      if (lMouse->button() == Qt::LeftButton)
        fEvents.ChartDblClick(lMouse->position().toPoint());
    } else if (pEvent->type() == QEvent::ContextMenu) {
      const auto* lMenu = static_cast<QContextMenuEvent*>(pEvent);
      if (fEvents.ChartContextPopup(lMenu->pos()))
        return true;
    }
    return QObject::eventFilter(pWatched, pEvent);
  }

private:
  ITreemapViewEvents& fEvents;
};

TTreemapViews::TTreemapViews(QWidget* pParent)
    : fParent(pParent)
{
}

TTreemapViews::TTreemapViews(TTreemapChart* pChart)
    : fChart(pChart)
    , fMadeByCaller(true)
{
}

TTreemapViews::~TTreemapViews()
{
  Unbind();
  // The control may outlive the views (its parent owns it): its drops reach them no more.
  if (fChart) {
    fChart->OnDragOver = nullptr;
    fChart->OnDrop = nullptr;
    fChart->OnDragLeave = nullptr;
  }
  DeleteOwnChart();
}

void TTreemapViews::DeleteOwnChart()
{
  // A control made here without a parent (a run without windows that writes the map's
  // picture) belongs to nobody else.
  if (!fMadeByCaller && fChart && !fChart->parent())
    delete fChart.data();
}

ITreemapControl* TTreemapViews::CreateChart(ITreemapViewEvents* pEvents)
{
  // Comes before the old control can be deleted, as the filter is taken off through fChart.
  Unbind();
  if (!fMadeByCaller) {
    DeleteOwnChart();
    auto* lChart = new TTreemapChart(fParent);
    fChart = lChart;
    lChart->setFocusPolicy(Qt::StrongFocus);
    if (fParent) {
      if (QLayout* lLayout = fParent->layout())
        lLayout->addWidget(lChart);
      // The map goes beneath the panel's other children. A child added to a panel already on
      // screen stays hidden until it is shown explicitly.
      lChart->lower();
      lChart->setVisible(true);
    }
  }
  if (fChart)
    Bind(*fChart, pEvents);
  return fChart.data();
}

void TTreemapViews::Bind(TTreemapChart& pChart, ITreemapViewEvents* pEvents)
{
  fEvents = pEvents;
  if (!pEvents)
    return;
  pChart.OnDragOver = [this, lChart = &pChart](const QMimeData& pData, const THintData& pTarget,
                                               const QDragMoveEvent& pEvent, Qt::DropAction& pAction) {
    if (!fEvents)
      return false;
    // Starts as the effects the drag's source allows; after the call it is turned back into a Qt
    // action.
    int lEffect = TViewDragDrop::EffectsOf(pEvent.possibleActions());
    const bool lAccept = fEvents->ChartDragOver(pData, pTarget.TreemapItem.ID,
                                                TViewDragDrop::KeyStateOf(pEvent.modifiers(), pEvent.buttons()),
                                                lChart->mapToGlobal(pEvent.position().toPoint()), lEffect);
    pAction = TViewDragDrop::ActionOf(lEffect);
    return lAccept;
  };
  pChart.OnDrop = [this, lChart = &pChart](const QMimeData& pData, const THintData&, const QDropEvent& pEvent) {
    if (!fEvents)
      return Qt::IgnoreAction;
    const int lEffect = fEvents->ChartDrop(pData, TViewDragDrop::KeyStateOf(pEvent.modifiers(), pEvent.buttons()),
                                           lChart->mapToGlobal(pEvent.position().toPoint()));
    // An effect of 0 is answered here and does not reach ActionOf.
    return lEffect == 0 ? Qt::IgnoreAction : TViewDragDrop::ActionOf(lEffect);
  };
  pChart.OnDragLeave = [this] {
    if (fEvents)
      fEvents->ChartDragLeave();
  };
  fEventFilter = std::make_unique<TEventFilter>(*pEvents);
  pChart.installEventFilter(fEventFilter.get());
}

void TTreemapViews::Unbind()
{
  fEvents = nullptr;
  if (fChart && fEventFilter)
    fChart->removeEventFilter(fEventFilter.get());
  fEventFilter.reset();
}

bool TTreemapViews::ShowPopupMenu()
{
  if (!fPopupMenu)
    return false;
  // The hook has to run first: popup returns at once, without waiting for a choice.
  if (fOnBeforePopup)
    fOnBeforePopup(*fPopupMenu);
  fPopupMenu->popup(QCursor::pos());
  return true;
}

QImage TTreemapViews::FileTypeIcon(const QString& pFileName, bool pFolder, int pSize)
{
  return FileTypeIconImage(pFileName, pFolder, pSize);
}

void TTreemapViews::Detach()
{
  Unbind();
  fOnBeforePopup = nullptr;
  // The handler is moved out before it runs, so a second Detach finds none and does not call it
  // again.
  if (const std::function<void()> lOnDetach = std::exchange(fOnDetach, nullptr))
    lOnDetach();
}
