// A small main window for the screenshots of the command bars: an action for every command
// of the table "MAIN" that has one in the main window, with that action's label, hint, keys
// and icon, the bars built over them in the modes of the normal user-interface level, the
// details tab available.
#pragma once

#include <QMainWindow>
#include <memory>

std::unique_ptr<QMainWindow> SampleMainCommandBarsWindow(bool pTabbed);
