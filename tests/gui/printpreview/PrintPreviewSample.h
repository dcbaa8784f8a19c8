// The print-preview window with sample content, for korvalin_show_window (and so for
// scripts/screenshot): the report of a scanned sample project of several pages, on A4, at
// its second page.
#pragma once

#include <QString>
#include <memory>

class QWidget;

// The window shown; it keeps the scan and the report's settings while it lives.
std::shared_ptr<QWidget> SamplePrintPreview(const QString& pFolder);
