// The modes of bench_shell_panes, one function each (ShellPanes<Mode>.cpp): each builds the
// address bar, preview or picker pane it shows offscreen, prints its lines to standard output
// and answers the program's exit code. They run on the QApplication (offscreen) that main()
// made.
#pragma once

#include <QString>
#include <QStringList>

// --breadcrumb PATH --width N: the shell breadcrumb bar at PATH, N pixels wide; the captions
// of the crumbs it shows, one per line in path order (the overflow chevron is no shown
// crumb), then "overflow=1" when crumbs were taken into the chevron, else "overflow=0".
int RunBreadcrumbMode(const QStringList& pArguments);
