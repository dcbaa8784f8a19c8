// The desktop's list of recently used files: the freedesktop.org desktop-bookmark file
// $XDG_DATA_HOME/recently-used.xbel ($XDG_DATA_HOME defaults to $HOME/.local/share), which
// file choosers and "recent" menus of the desktop read. The variables are read at every
// call, so tests can move the file into a temporary folder.
//
// Adding a file updates its bookmark (modified and visited times, this program's use count)
// or appends a new one (with the MIME type guessed from the name); every other bookmark and
// element of the file is kept as it is. The file is replaced atomically (a temporary file in
// the same folder, flushed, renamed over it). A file that exists but cannot be read or
// parsed is left alone: the call then adds nothing and answers false.
//
// No lock is taken: other programs write the file the same way, without one. Any thread may
// call; calls do not serialise each other.
#pragma once

#include <QString>

// The bookmark file's path.
QString RecentFilesPath();

// Records pFilePath (an absolute local path, through the file-name codec) as used now by
// the application pApplicationName (empty: the Qt application name, else "korvalin").
// False when the file could not be read or written.
bool AddToRecentFiles(const QString& pFilePath, const QString& pApplicationName = QString());
