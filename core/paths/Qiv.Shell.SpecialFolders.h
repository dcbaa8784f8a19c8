// The shell's special folders and their file-system paths on Linux (freedesktop base and
// user directories). Folders Linux has no counterpart for answer an empty path.
//
// Read from the environment and user-dirs.dirs directly (QStandardPaths would add the
// application name to some locations and caches nothing useful here).
// Mapping: AppData -> $XDG_CONFIG_HOME, Local AppData -> $XDG_DATA_HOME, Common AppData ->
// /etc/xdg, profile -> $HOME, documents/desktop/pictures/music/videos/downloads/templates
// -> the XDG user dirs (user-dirs.dirs, read up to cMaxUserDirsFileSize; names as bytes
// through the file-name codec), internet cache -> $XDG_CACHE_HOME. Every call reads
// the environment afresh (nothing is cached here). Any thread may call.
#pragma once

#include "core/shell/Qiv.Shell.Types.Enums.h"

#include <QString>

constexpr int cShellFolderCount = SF_INVALID + 1;

// The most bytes of user-dirs.dirs that are read; a longer file counts as missing (the
// folders then are their defaults below $HOME).
constexpr qint64 cMaxUserDirsFileSize = 64 * 1024;

// The enumeration value's name ("SF_APPDATA"), used by the special-folder placeholders.
QString ShellFolderName(TQivShellFolder pFolder);

// The file-system path of a special folder without trailing delimiter, or "".
QString GetSpecialFolderPath(TQivShellFolder pFolder);
