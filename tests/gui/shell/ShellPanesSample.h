// The panes of the shell address bar with sample content, for the screenshots
// (korvalin_show_window "shell-panes"): the navigation pane over a history of three folders
// in its middle (back and forward both lit), an empty search box naming the shown folder,
// one holding a query, and the refresh button.
#pragma once

#include <QDialog>
#include <memory>

std::unique_ptr<QDialog> SampleShellPanes();
