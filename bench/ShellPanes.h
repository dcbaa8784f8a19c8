// The modes of bench_shell_panes, one function each (ShellPanes<Mode>.cpp): each builds what
// it shows offscreen, prints its lines to standard output and answers the program's exit
// code. They run on the QApplication (offscreen) that main() made.
#pragma once

#include <QString>
#include <QStringList>

// --picker ADDRESS: the scan-target picker with ADDRESS typed into its "Selected path:" edit,
// confirmed once the card shows it: "card=NAME" (the active card's name) and "address=TEXT"
// (the address as the edit shows it: no credentials, a local path without "file://"). Exit
// code 1 when the picker gives no address.
int RunPickerMode(const QString& pAddress);
