// The first-run wizard of the file search window (gui/wizard/Korvalin.UI.Wizard.h) with
// what it asks of this window: its searches, its actions and the settings' ShowFirstRunWizard.
// The window opens it at the end of showing itself (when the setting or /SHOWWIZARD asks, as
// the main window's tour does when it continues here) and through "Show first run wizard".
// Main thread.
#pragma once

#include "gui/wizard/Korvalin.UI.Wizard.h"

class TSearchForm;

// What the wizard asks of pForm (which must outlive the wizard: the wizard is its child).
TWizardHost SearchWizardHost(TSearchForm& pForm);

// Adds "ShowWizardAction" to pForm (before its command bars are made).
void CreateSearchWizardAction(TSearchForm& pForm);
