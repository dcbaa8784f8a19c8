// The file search window with sample content, for korvalin_show_window (and so for
// scripts/screenshot): the window over a small project below a folder, with the search type
// shown run over it and its results listed.
#pragma once

#include <QString>
#include <functional>

class QApplication;
class QWidget;

// The window searching the project made below pFolder with the search type pKind ("basic",
// "advanced", "duplicates", or "duplicates-checked" with all but the newest file of each
// group checked); pReport is called with the window once its search has ended
// and its results are painted. Runs the application's loop; answers its exit code.
int ShowSearchWindow(QApplication& pApplication, const QString& pFolder, const QString& pKind,
                     const std::function<void(QWidget* pWindow)>& pReport);
