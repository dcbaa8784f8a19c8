// The chart presenters over a scanned sample, for korvalin_show_window: the folder pie and
// bars, the extension and owner pies and maps and the age-of-files bars of a small generated
// tree.
#pragma once

#include <QDialog>
#include <memory>

// A window with the chart of pKind ("folders-pie", "folders-bar", "extensions-pie",
// "users-pie", "extensions-map", "users-map", "age-of-files") over the scan of a small
// generated tree, made at pFolder (absent or empty; a temporary folder when pFolder is empty);
// nil for another name or when the tree cannot be made.
std::unique_ptr<QDialog> SampleScannedChartWindow(const QString& pKind, const QString& pFolder = QString());
