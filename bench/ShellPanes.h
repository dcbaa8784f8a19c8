// The modes of bench_shell_panes, one function each (ShellPanes<Mode>.cpp): each builds the
// pane it shows offscreen, prints its lines to standard output and answers the program's
// exit code. They run on the QApplication (offscreen) that main() made.
#pragma once

#include <QStringList>

// --preview FILE [--highlight WORD]: the file preview panel on FILE, once its load ended:
// "kind=image|svg|text|pdf|thumbnail|none|refused width=N height=N pages=N matches=N" (the
// size the file gives, a PDF's first page in points; the hits of WORD, case ignored).
int RunPreviewMode(const QStringList& pArguments);
// --preview-timing DIR: selecting a 24-megapixel JPEG (made in DIR) to its painted preview
// beside a bare scaled decode of it, medians of 5; the gaps of a 16 ms timer on the main
// thread while the panel steps through 100 such files. Last line
// "preview_ratio=R gap_p99_ms=N".
int RunPreviewTimingMode(const QStringList& pArguments);
