// The file names of the product's two programs, which lie in one folder: korvalin, which runs
// without windows and hands every run that needs them to korvalin-window, the program that
// holds them (app/Korvalin.Windows.h). An installation, and a portable copy of it, has both.
#pragma once

#include <QString>

inline constexpr char cProgramFileName[] = "korvalin";
inline constexpr char cWindowProgramFileName[] = "korvalin-window";

// The program a run of the product's own starts (a scheduled task, the elevated scan): the
// running file, except that the window program names korvalin beside it (when it is there),
// so that a run without windows maps none of their libraries. Any thread.
QString ProgramToStart();
// The same for the running file pRunning (a full path).
QString ProgramToStartFor(const QString& pRunning);
