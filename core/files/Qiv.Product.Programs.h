// The file names of the product's two programs, which lie in one folder: korvalin, which runs
// without windows and hands every run that needs them to korvalin-window, the program that
// holds them (app/Korvalin.Windows.h). An installation, and a portable copy of it, has both.
#pragma once

inline constexpr char cProgramFileName[] = "korvalin";
inline constexpr char cWindowProgramFileName[] = "korvalin-window";
