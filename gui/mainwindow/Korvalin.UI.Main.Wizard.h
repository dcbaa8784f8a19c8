// The first-run wizard of the main window (gui/wizard/Korvalin.UI.Wizard.h) with what it
// asks of this window: its scans, its actions, the settings' ShowFirstRunWizard and GroupUsers.
// The window opens it at the end of showing itself (when the setting or /SHOWWIZARD asks) and
// through "Show first run wizard". Main thread.
#pragma once

#include "gui/wizard/Korvalin.UI.Wizard.h"

class IMainWindowContext;

// What the wizard asks of pForm (which must outlive the wizard: the wizard is its child).
TWizardHost MainWizardHost(IMainWindowContext& pForm);

// Makes "ShowWizardAction" open the wizard.
void CreateWizardAction(IMainWindowContext& pForm);
