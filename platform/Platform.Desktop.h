// Desktop facts and switches the settings consult: the high-contrast test, the two
// process-wide style switches (style hooks of system controls, styled task dialogs; the
// user interface reads them when it styles its windows) and the administrator test.
//
// High contrast: the GTK_THEME environment variable naming a high-contrast theme
// ("HighContrast", "HighContrastInverse", any letter case) is the one cheap signal Linux
// offers; anything else answers false. The desktop background counts as dark for the
// inverse theme and for a theme with the ":dark" variant.
//
// Every function may be called from any thread (the switches are atomics; the others
// read the environment or the process credentials at every call).
#pragma once

bool IsHighContrastOn();
// High contrast with a dark desktop background.
bool IsHighContrastWithDarkBackground();

bool SystemStyleHooksEnabled() noexcept;
void SetSystemStyleHooksEnabled(bool pEnabled) noexcept;
bool TaskDialogStylesEnabled() noexcept;
void SetTaskDialogStylesEnabled(bool pEnabled) noexcept;

// The process runs with administrator rights: effective user id 0.
bool IsUserAnAdmin() noexcept;
