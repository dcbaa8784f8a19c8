/*
 * Turns the visible views into questions to the settings about optional statistics, but only for a
 * live root that already has counted files. With a file count of zero it arms a single-shot timer
 * that calls the same method again, so each retry repeats all checks against the element current
 * by then. One full view refresh follows if any answer switched a statistic on.
 */
#include "gui/mainwindow/Korvalin.UI.Main.Statistics.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "model/Korvalin.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"
#include "settings/Korvalin.Options.h"

#include <QTimer>

TMainFormStatisticsQuestion::TMainFormStatisticsQuestion(QObject* pOwner, TForm pForm, TGlobalOptions* pSettings)
    : QObject(pOwner)
    , fForm(std::move(pForm))
    , fSettings(pSettings)
{
}

TPresenterIDs TMainFormStatisticsQuestion::VisiblePresenterIDs(const TPresenterIDs& pIDs, IPresenterView& pView)
{
  TPresenterIDs lVisible;
  for (const TPresenterID& lId : pIDs)
    if (!lVisible.contains(lId) && pView.IsPresenterVisible(lId))
      lVisible.append(lId);
  return lVisible;
}

void TMainFormStatisticsQuestion::AskForStatistics()
{
  const Ref<IHierarchicalElement> lElement = fForm.CurrentElement ? fForm.CurrentElement() : nullptr;
  if (!lElement || !fSettings || !fForm.View || (fForm.Visible && !fForm.Visible()))
    return;
  const Ref<IHierarchicalRoot> lRoot = lElement->GetRoot();
  if (lElement->GetFolderState().Contains(fsRemoving) || (lRoot && (lRoot->GetState() & rsDisposed) != 0))
    return;
  if (lElement->GetPlainValue(Own(vt_Files)) == 0) {
    // Nothing counted yet: ask again while the scan still runs.
    const bool lRunning = !lRoot || (lRoot->GetState() & (rsInitializing | rsScanning | rsComparing)) != 0;
    // The flag keeps at most one timer in flight, however often the form asks meanwhile. It is
    // cleared before the repeated call, so that call can arm the next one.
    if (lRunning && !fRetryPending) {
      fRetryPending = true;
      QTimer::singleShot(cRetryDelayMs, this, [this] {
        fRetryPending = false;
        AskForStatistics();
      });
    }
    return;
  }
  const Ref<IKorvalinRoot> lKorvalinRoot = Supports<IKorvalinRoot>(lRoot);
  if (!lKorvalinRoot)
    return;
  IPresenterView& lView = *fForm.View;
  bool lSwitchedOn = false;
  // The |= operator does not short-circuit: a first yes leaves the later questions to be asked,
  // and a single refresh at the end covers them all.
  if (!VisiblePresenterIDs({PresenterIDExtensionsList, PresenterIDExtensionsPieChart}, lView).isEmpty())
    lSwitchedOn |= fSettings->AskForStatistic(TKorvalinOptionalStatistic::ExtensionStats, lKorvalinRoot.get());
  if (!VisiblePresenterIDs({PresenterIDUsersList, PresenterIDUsersPieChart}, lView).isEmpty())
    lSwitchedOn |= fSettings->AskForStatistic(TKorvalinOptionalStatistic::UserStats, lKorvalinRoot.get());
  if (!VisiblePresenterIDs({PresenterIDAgeOfFilesChart}, lView).isEmpty())
    lSwitchedOn |= fSettings->AskForStatistic(TKorvalinOptionalStatistic::AgeOfFilesStats, lKorvalinRoot.get());
  if (lSwitchedOn && fForm.RefreshViewsFull)
    fForm.RefreshViewsFull();
}
