/*
 * Connects the first-steps wizard to the main window through a host of callbacks, and gives the
 * existing wizard action the handler that opens it. The host is built anew for each opening, so
 * its level is the one set at that moment. The callbacks look up roots, actions and settings when
 * called and hold the form's pointer, so the form must outlive the host.
 */
#include "gui/mainwindow/Korvalin.UI.Main.Wizard.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.Actions.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "model/Korvalin.Interfaces.h"
#include "scanning/Qiv.Roots.List.h"
#include "settings/Korvalin.Options.h"

TWizardHost MainWizardHost(IMainWindowContext& pForm)
{
  IMainWindowContext* const lForm = &pForm;
  TWizardHost lHost;
  lHost.Window = pForm.Window();
  lHost.Module = TWizardModule::Main;
  const TGlobalOptions* lSettings = MainSettings();
  // Without settings or level options, Level keeps the default of TWizardHost.
  if (IUIOptions* lOptions = lSettings ? lSettings->UILevelOptions() : nullptr)
    lHost.Level = lOptions->GetUILevel();
  lHost.ScanRunning = [lForm] {
    const Ref<IScanRoots> lRoots = lForm->Roots();
    if (!lRoots)
      return false;
    // One scanning root is enough; null entries are skipped.
    for (const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lList = lRoots->GetEnumerator(); lList->MoveNext();)
      if (const Ref<IHierarchicalRoot> lRoot = lList->GetCurrent(); lRoot && (lRoot->GetState() & rsScanning) != 0)
        return true;
    return false;
  };
  lHost.ExecuteAction = [lForm](const QString& pName) {
    // An unknown action name is ignored.
    if (TQivCustomAction* lAction = lForm->Action(pName))
      lAction->Execute();
  };
  lHost.ShowAtStart = [] { return MainSettings() && MainSettings()->ShowFirstRunWizard(); };
  lHost.SetShowAtStart = [](bool pValue) {
    if (TGlobalOptions* lMain = MainSettings())
      lMain->SetShowFirstRunWizard(pValue);
  };
  lHost.CountOwners = [] {
    if (TGlobalOptions* lMain = MainSettings())
      lMain->SetGroupUsers(true);
  };
  return lHost;
}

void CreateWizardAction(IMainWindowContext& pForm)
{
  TQivCustomAction* lAction = pForm.Action(QStringLiteral("ShowWizardAction"));
  // The form must have added the action before this call; otherwise nothing is set up.
  if (!lAction)
    return;
  IMainWindowContext* const lForm = &pForm;
  SetActionHint(lAction, ResStr("Show the wizard that guides you through your first steps."));
  lAction->setEnabled(true);
  lAction->SetOnExecute([lForm](TQivCustomAction*) { WizardHelper::ShowWizard(MainWizardHost(*lForm), QString()); });
  lAction->SetOnUpdate([](TQivCustomAction* pSender) { pSender->setEnabled(true); });
}
