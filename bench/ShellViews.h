// The modes of bench_shell_views, one function each (ShellViews<Mode>.cpp): each builds what
// it shows offscreen, prints its lines to standard output and answers the program's exit
// code. They run on the QApplication (offscreen) that main() made.
#pragma once

#include <QString>
#include <QStringList>

// The drive list filled from the mount table with the space of every row:
// "mountpoint<TAB>free<TAB>total" per row in the list's order, the mount point's bytes as
// they are; -1 -1 for a drive whose reading did not answer in time.
int RunDrivesMode(const QStringList& pArguments);

// --thumbnails DIR: per entry of DIR, in name order, "name<TAB>cache|made|icon<TAB>#rrggbb"
// (where the 128-pixel thumbnail came from; the colour of its centre pixel).
int RunThumbnailsMode(const QString& pFolder);

// --list DIR: "size<TAB>type<TAB>name" per row of the folder list (hidden entries shown),
// each ended by NUL, in the list's order; then "first_paint_ms=N icons_done_ms=N".
int RunListMode(const QString& pFolder);
// --list-peer DIR: the folder in a QTreeView on QFileSystemModel: "peer_ms=N rows=N", the
// time until every row was in and painted.
int RunListPeerMode(const QString& pFolder);
// --watch DIR: "ready" once the list is filled, then "+ name", "- name", "~ old new" per
// change of its rows, until standard input ends.
int RunWatchMode(const QString& pFolder);
// --roots: the folder tree's top level, "caption<TAB>path" per root in the tree's order
// (Computer, Home, the XDG folders, the local bookmarks, the Trash folders).
int RunRootsMode();
