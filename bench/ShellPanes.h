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

// --preview FILE [--highlight WORD]: the file preview panel on FILE, once its load ended:
// "kind=image|svg|text|pdf|thumbnail|none|refused width=N height=N pages=N matches=N" (the
// size the file gives, a PDF's first page in points; the hits of WORD, case ignored).
int RunPreviewMode(const QStringList& pArguments);
// --preview-timing DIR: selecting a 24-megapixel JPEG (made in DIR) to its painted preview
// beside a bare scaled decode of it, medians of 5; the gaps of a 16 ms timer on the main
// thread while the panel steps through 100 such files. Last line
// "preview_ratio=R gap_p99_ms=N".
int RunPreviewTimingMode(const QStringList& pArguments);
