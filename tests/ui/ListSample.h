// The list view of a list presenter with sample rows, shared by the list window tests and
// korvalin_show_window (which shows it for scripts/screenshot as "list-view"): a folder's
// largest items with their share as a size bar, the large ones bold in the view model's
// colour, the matches of "report" marked, one row selected.
#pragma once

#include <QDialog>
#include <memory>

std::unique_ptr<QDialog> SampleListPresenterWindow();
