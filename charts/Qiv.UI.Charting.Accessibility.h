// What a screen reader sees of a chart host: the chart (role Chart, named by its title),
// and below it one child per laid-out segment (a pie slice, a bar, a line's point) named by
// its key (the legend text) with its value text. The selected segment is the focused child;
// the host reports the focus as the keyboard moves it. Children are made when a reader asks
// and deleted when the layout changes. Main thread only.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The factory that QAccessible asks for the interface of a chart host (TQivBaseChart and
// its kinds); installed once by the first host.
QAccessibleInterface* QivChartAccessibleFactory(const QString& pClassName, QObject* pObject);
void InstallQivChartAccessibleFactory();
