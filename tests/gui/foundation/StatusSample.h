// The status presenters' windows with sample content for korvalin_show_window: a sample
// folder written into a temporary folder and scanned, shown by the overview panel presenter
// and the status bar presenter.
#pragma once

#include <QDialog>
#include <memory>

// The overview panel three times over the scanned sample: wide, too narrow (the trailing
// "..."), too narrow with wrapping on.
std::unique_ptr<QDialog> SampleOverviewPanels();
// A main-window-like frame: the overview panel on top, the status bar with its four panels
// below, filled for the scanned sample.
std::unique_ptr<QDialog> SampleStatusBar();
