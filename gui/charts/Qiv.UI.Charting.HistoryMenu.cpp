/*
 * Adds a delete command to the history chart's popup menu and ties it to the presenter. The entry
 * is created hidden, gets its visibility and enabled state before each popup, and is destroyed on
 * detach together with the confirmation callback.
 */
#include "gui/charts/Qiv.UI.Charting.HistoryMenu.h"

#include "charts/Qiv.Presenter.Charts.History.h"
#include "gui/charts/Qiv.UI.Charting.Views.h"
#include "gui/foundation/Qiv.UI.DoNotAskAgain.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Values.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <QMenu>
#include <QPointer>

namespace {

bool DeletingPointsAllowed()
{
  try {
    return TQIVDiskSpaceGlobalOptions::Instance()->AllowDeleteHistoryPoints();
  } catch (const EInvalidOperation&) {
    // Missing settings count as a refusal, so the entry stays hidden.
    return false; // no settings: nothing is deleted
  }
}

} // namespace

void BindHistoryChartMenu(TQivChartViews& pViews, TKRVHistoryChartPresenter& pPresenter)
{
  TKRVHistoryChartPresenter* lPresenter = &pPresenter;
  const QPointer<QMenu> lMenu = pViews.PopupMenu();
  if (!lMenu)
    return;
  const QPointer<TChartDeletePointFromHistoryAction> lRemove = new TChartDeletePointFromHistoryAction(lMenu);
  lRemove->setObjectName(QStringLiteral("ChartDeletePointFromHistoryAction"));
  lRemove->setVisible(false);
  // value(0) gives null for an empty menu, and insertAction then appends the entry.
  lMenu->insertAction(lMenu->actions().value(0), lRemove);
  lRemove->SetOnExecute([lPresenter](TQivCustomAction*) { lPresenter->DeleteClickedPoint(); });
  pPresenter.SetOnConfirmDeletePoint([] {
    const TTaskDialogProperties lQuestion = TDialog::MessageBoxProperties(
        TKRVHistoryChartPresenter::DeletePointTitle(), TKRVHistoryChartPresenter::DeletePointQuestion(), dtConfirmation,
        TQivDialogButtons{dbOk, dbCancel}, drOk);
    // Any answer but Cancel counts as consent.
    return TDoNotAskAgainDialog::Show(lQuestion, TKRVHistoryChartPresenter::DeletePointQuestionID()) !=
           TDialog::ModalResultOf(drCancel);
  });
  pViews.SetOnBeforePopup([lPresenter, lRemove](QMenu&) {
    if (!lRemove)
      return;
    lRemove->setVisible(DeletingPointsAllowed());
    lRemove->setEnabled(lPresenter->CanDeleteClickedPoint());
  });
  pViews.SetOnDetach([lPresenter, lRemove] {
    lPresenter->SetOnConfirmDeletePoint(nullptr);
    if (lRemove) {
      lRemove->SetOnExecute(nullptr);
      // Deleting an action also removes it from its menu; the QPointer check prevents a second
      // delete if it is already gone.
      delete lRemove.data();
    }
  });
}
