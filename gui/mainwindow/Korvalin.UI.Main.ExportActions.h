// The main window's exports, prints, e-mail and clipboard copies: the current branch or
// every scan as a report file, on the printer or by e-mail; the list, chart or drive list of
// the page shown as a file; text reports and paths on the clipboard; the tree or list shown
// on the clipboard as that view shows it (ViewCopyToClipboardAction: the focused tree, else
// the page's list, else the tree; off while none shows rows), or in a text, CSV or HTML file
// (ViewExportToFileAction, also in the tree's and the lists' menus); the titles of scans and
// of reports. The window chooses what is exported, with which views, into which medium; the
// exporters of reports/text/ and reports/drawn/ write it.
//
// Actions whose window this program does not have (the options dialog's export and print
// pages, the page and printer setup) stay disabled and say so in their hint; the e-mail
// action is disabled while no mail exporter is registered.
//
// Threads: main thread. File exports of the branch and the report for all scans run on the
// global pool as export work items; the rest runs at once.
#pragma once

class IMainWindowContext;

// Adds the family's actions to pForm (while the form makes its actions).
void CreateExportActions(IMainWindowContext& pForm);
