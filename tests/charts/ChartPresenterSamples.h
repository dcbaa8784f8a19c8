// The chart presenters over a scanned sample, for korvalin_show_window: the extension and
// owner pies of a small generated tree.
#pragma once

#include <QDialog>
#include <memory>

// A window with the pie of pKind ("extensions-pie", "users-pie") over the scan of a small
// generated tree; nil for another name or when the tree cannot be made.
std::unique_ptr<QDialog> SampleScannedChartWindow(const QString& pKind);
