/*
 * Wires the limit commands of a popup menu to one presenter and takes the handlers back when
 * another menu is bound or the views detach.
 */
#include "gui/treemap/Qiv.UI.Treemap.SizeArrayMenu.h"

#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"
#include "gui/treemap/Qiv.UI.Treemap.Views.h"
#include "treemap/Qiv.Presenter.Charts.Treemap.SizeArrays.h"

namespace {

void UnwireLimitActions(const QMenu* pMenu)
{
  for (TListLimitToCriteriaAction* lAction : ActionsOfMenu<TListLimitToCriteriaAction>(pMenu)) {
    lAction->SetOnExecute(nullptr);
    lAction->SetOnUpdate(nullptr);
  }
}

} // namespace

void BindSizeArrayMapMenu(TTreemapViews& pViews, TSizeArrayMapBasePresenter& pPresenter, QMenu* pMenu)
{
  // Done while the views still name the old menu; binding the same menu again thus clears it first
  // and then gives it fresh handlers.
  UnwireLimitActions(pViews.PopupMenu());
  pViews.SetPopupMenu(pMenu);
  TSizeArrayMapBasePresenter* lPresenter = &pPresenter;
  for (TListLimitToCriteriaAction* lAction : ActionsOfMenu<TListLimitToCriteriaAction>(pMenu)) {
    lAction->SetOnExecute([lPresenter](TQivCustomAction*) { lPresenter->LimitToCriteria(); });
    lAction->SetOnUpdate(
        [lPresenter](TQivCustomAction* pSender) { pSender->setEnabled(bool(lPresenter->GetFocusElement())); });
    lAction->setEnabled(bool(lPresenter->GetFocusElement()));
  }
  pViews.SetOnBeforePopup([](QMenu& pShown) {
    for (TQivCustomAction* lAction : TopLevelActionsOfMenu(&pShown))
      lAction->Update();
  });
  const QPointer<QMenu> lMenu = pMenu;
  // The guarded pointer turns null if the menu is deleted before the detach.
  pViews.SetOnDetach([lMenu] { UnwireLimitActions(lMenu); });
}
