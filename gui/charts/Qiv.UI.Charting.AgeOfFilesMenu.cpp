/*
 * Connects the age-of-files chart's popup menu to its presenter. The column command gets its
 * handlers once, at binding; the search and copy commands get state and handlers in the
 * before-popup callback, since these depend on the last click and the chart's content. The
 * handlers hold the presenter as a bare pointer, so the detach callback has to run before the
 * presenter is gone.
 */
#include "gui/charts/Qiv.UI.Charting.AgeOfFilesMenu.h"

#include "charts/Qiv.Presenter.Charts.AgeOfFiles.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "gui/charts/Qiv.UI.Charting.Views.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"

#include <QMenu>

void BindAgeOfFilesChartMenu(TQivChartViews& pViews, TAgeOfFilesBaseChartPresenter& pPresenter)
{
  TAgeOfFilesBaseChartPresenter* lPresenter = &pPresenter;
  const QPointer<QMenu> lMenu = pViews.PopupMenu();
  for (TAddDetailsColumnAction* lAction : ActionsOfMenu<TAddDetailsColumnAction>(lMenu)) {
    lAction->SetOnExecute([lPresenter](TQivCustomAction*) { lPresenter->ToggleClickedIntervalInDetails(); });
    lAction->SetOnUpdate([lPresenter](TQivCustomAction* pSender) {
      // A negative index means that no interval was clicked.
      pSender->setEnabled(lPresenter->GetLastClickedIndex() >= 0);
      pSender->setText(lPresenter->IsClickedIntervalInDetails()
                           ? ResStr("Remove column for this interval from the &Details list")
                           : ResStr("Add column for this interval to the &Details list"));
    });
  }
  pViews.SetOnBeforePopup([lPresenter](QMenu& pMenu) {
    const bool lHit = lPresenter->GetLastClickedIndex() >= 0;
    for (TQivCustomAction* lAction : TopLevelActionsOfMenu(&pMenu)) {
      if (qobject_cast<TChartShowFilesOfFileAgeAction*>(lAction) ||
          qobject_cast<TChartLimitDistributionAction*>(lAction)) {
        lAction->setEnabled(lHit);
        // Both search commands share this handler, so the action itself is passed on to the
        // presenter.
        lAction->SetOnExecute([lPresenter](TQivCustomAction* pSender) { lPresenter->ShowFilesOfFileAge(pSender); });
      } else if (qobject_cast<TChartCopyPlainTextAction*>(lAction)) {
        lAction->setEnabled(!lPresenter->GetFileAgesAsText().isEmpty());
        lAction->SetOnExecute([lPresenter](TQivCustomAction*) { lPresenter->CopyToClipboard(ctmText); });
      }
    }
  });
  // Captures the menu as a QPointer, which turns null if the menu is destroyed first.
  pViews.SetOnDetach([lMenu] {
    // Every handler the binding gave the menu's actions (the right click gives some).
    for (TQivCustomAction* lAction : TopLevelActionsOfMenu(lMenu))
      if (qobject_cast<TAddDetailsColumnAction*>(lAction) || qobject_cast<TChartShowFilesOfFileAgeAction*>(lAction) ||
          qobject_cast<TChartLimitDistributionAction*>(lAction) || qobject_cast<TChartCopyPlainTextAction*>(lAction)) {
        // Both handlers are cleared because each may still hold the presenter's pointer.
        lAction->SetOnExecute(nullptr);
        lAction->SetOnUpdate(nullptr);
      }
  });
}
