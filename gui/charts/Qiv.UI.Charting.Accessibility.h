// What a screen reader sees of a chart host: the chart (role Chart, named by its title),
// and below it one child per laid-out segment (a pie slice, a bar, a line's point) named by
// its key (the legend text) with its value text. The selected segment is the focused child;
// the host reports the focus as the keyboard moves it. Children are made when a reader asks
// and deleted when the layout changes (TPaintedCellsAccessible). Main thread only.
#pragma once

// Registers the interface of a chart host (TQivBaseChart and its kinds) with QAccessible;
// called by every host, registered once.
void InstallQivChartAccessibleFactory();
