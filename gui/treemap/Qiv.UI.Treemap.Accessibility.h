// What a screen reader sees of a treemap control: the control (role Chart), and below it one
// child per laid-out cell of the shown picture, depth first, named by its path with its size
// text as value. The keyboard's cell is the focused child; the control reports the focus as
// the arrow keys move it. Children are made when a reader asks and deleted with the picture
// (TPaintedCellsAccessible). Main thread only.
#pragma once

// Registers the interface of a treemap control with QAccessible; called by every control,
// registered once.
void InstallTreemapAccessibleFactory();
