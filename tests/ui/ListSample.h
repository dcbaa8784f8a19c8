// The list view of a list presenter with sample rows, shared by the list window tests and
// korvalin_show_window (which shows it for scripts/screenshot as "list-view", and with
// pThumbnails as "list-thumbnails"): a folder's largest items with their share as a size
// bar, the large ones bold in the view model's colour, the matches of "report" marked, one
// row selected; the thumbnails show the icons of the items' types.
#pragma once

#include <QDialog>
#include <memory>

std::unique_ptr<QDialog> SampleListPresenterWindow(bool pThumbnails = false);
