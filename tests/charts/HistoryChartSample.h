// The history chart with sample content for korvalin_show_window: a history database in a
// temporary folder with six scans of one root over a year, drawn by the history chart
// presenter with the size, allocated and average lines and their labels.
#pragma once

#include <QApplication>
#include <QWidget>
#include <functional>

// Opens the chart window and runs the application; pReportWhenPainted is called once with
// the window, whose id is reported once it is painted.
int ShowHistoryChartSample(QApplication& pApplication, const std::function<void(QWidget*)>& pReportWhenPainted);
