/*
 * Gives the first-run wizard its callbacks into the search window and adds the action that opens
 * it; the callbacks keep a plain pointer to the form, so they must not be called after it is gone.
 */
#include "gui/search/Search.UI.Main.Wizard.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/search/Search.UI.Main.h"
#include "settings/Korvalin.Options.h"

#include <QAction>

TWizardHost SearchWizardHost(TSearchForm& pForm)
{
  TSearchForm* const lForm = &pForm;
  TWizardHost lHost;
  lHost.Window = lForm;
  lHost.Module = TWizardModule::Search;
  const TGlobalOptions* lSettings = MainSettings();
  // Without settings or their UI options the host keeps the level it was constructed with.
  if (IUIOptions* lOptions = lSettings ? lSettings->UILevelOptions() : nullptr)
    lHost.Level = lOptions->GetUILevel();
  lHost.SearchRunning = [lForm] { return lForm->IsAnySearchRunning(); };
  lHost.ExecuteAction = [lForm](const QString& pName) {
    if (QAction* lAction = lForm->Action(pName.toLatin1().constData()))
      lAction->trigger();
  };
  // The settings are looked up at each call, not captured. Without them the wizard is not shown at
  // start and the setter does nothing.
  lHost.ShowAtStart = [] { return MainSettings() && MainSettings()->ShowFirstRunWizard(); };
  lHost.SetShowAtStart = [](bool pValue) {
    if (TGlobalOptions* lMain = MainSettings())
      lMain->SetShowFirstRunWizard(pValue);
  };
  return lHost;
}

void CreateSearchWizardAction(TSearchForm& pForm)
{
  auto* lAction = new QAction(ResStr("Show first run wizard"), &pForm);
  lAction->setObjectName(QStringLiteral("ShowWizardAction"));
  lAction->setToolTip(ResStr("Show the wizard that guides you through your first steps."));
  lAction->setStatusTip(lAction->toolTip());
  pForm.addAction(lAction);
  TSearchForm* const lForm = &pForm;
  QObject::connect(lAction, &QAction::triggered, lForm,
                   [lForm] { WizardHelper::ShowWizard(SearchWizardHost(*lForm), QString()); });
}
