// The hints of the lists that send the user to a setting of the options dialog, each with
// the page that holds the setting, and the one routine that opens the registered options
// dialog on a page (the main window's commands and the hints use it alike).
//
// A hint is found by its sentence anywhere in a list's empty-list text (the text may carry
// more lines, such as a link's target). Main thread only, as the dialog.
#pragma once

#include <QString>
#include <vector>

struct TOptionsHint
{
  QString Text;     // the hint's sentence as the lists show it (translated)
  int Page;         // the options dialog's page index (IOptionsUI)
  QString PagePath; // the page as the navigation names it, e.g. "Scan > General"
};

// Every hint that names a setting of the options dialog, in no particular order.
const std::vector<TOptionsHint>& OptionsHints();
// The hint that pMessage holds; nil when it holds none.
const TOptionsHint* OptionsHintIn(const QString& pMessage);
// The caption of the command that follows a hint: "Open Options > " and the page's path.
QString OptionsHintCommandCaption(const TOptionsHint& pHint);

// Opens the registered options dialog on the page with index pPage (below 0: where it opens
// by itself); nothing without a dialog.
void ShowOptionsPage(int pPage);
// Whether an options dialog is registered.
bool HasOptionsUI();
