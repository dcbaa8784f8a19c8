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

#include <QList>
#include <QString>

// The bookmark file's path.
QString RecentFilesPath();

// Records pFilePath (an absolute local path, through the file-name codec) as used now by
// the application pApplicationName (empty: the Qt application name, else "korvalin").
// False when the file could not be read or written.
bool AddToRecentFiles(const QString& pFilePath, const QString& pApplicationName = QString());

// One bookmark of the list as a reader takes it.
struct TRecentFile
{
  QString Path;     // the local file (empty when the bookmark names none usable)
  QString Href;     // the bookmark's href as written
  QString Modified; // its modified time as written
  QString Error;    // why the bookmark gives no local file; empty when it does
};

// What reading the list gave.
struct TRecentFilesList
{
  QList<TRecentFile> Files; // local "file:" bookmarks in the order of the file; bookmarks
                            // of other places (sftp:, recent:, ...) are not listed
  int Error = 0;            // 0 (a missing file is an empty list), or why the file cannot be used
  QString Message;          // that failure in words
};

// The local files of the bookmark file (RecentFilesPath()): read without following a
// link, up to 16 MiB, as XML without external entities. A file that does not parse, or
// whose top element is no "xbel", is the list's error (EINVAL); a bookmark whose href is a
// "file:" URI of another host, a relative path or a path with a NUL byte is that item's
// error.
TRecentFilesList ReadRecentFiles();
