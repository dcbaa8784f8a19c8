// The folder tree with sample content, for the screenshots (korvalin_show_window):
// "shell-tree" shows the tree over a sample home made in the temporary folder, Home expanded
// with a hidden folder dimmed, check boxes of a shell link with one folder ticked (its
// parent grayed), Computer, a bookmark and the Trash as further roots. "shell-tree-places"
// shows the roots of the user's desktop with the places: Quick Access, Libraries and
// Network (two sample computers) open, Computer selected. "shell-tree-network" shows the
// Network place alone over three sample computers: one opened to its shares, one that did
// not answer opened to the reason, one closed.
#pragma once

#include <QDialog>
#include <memory>

std::unique_ptr<QDialog> SampleShellTree();
std::unique_ptr<QDialog> SampleShellTreePlaces();
std::unique_ptr<QDialog> SampleShellTreeNetwork();
