// The shell's special folders and their file-system paths on Linux (freedesktop base and
// user directories). Folders Linux has no counterpart for answer an empty path.
//
// Read from the environment and user-dirs.dirs directly (QStandardPaths would add the
// application name to some locations and caches nothing useful here).
// Mapping: AppData -> $XDG_CONFIG_HOME, Local AppData -> $XDG_DATA_HOME, Common AppData ->
// /etc/xdg, profile -> $HOME, documents/desktop/pictures/music/videos/downloads/templates
// -> the XDG user dirs (user-dirs.dirs), internet cache -> $XDG_CACHE_HOME. Every call reads
// the environment afresh (nothing is cached here). Any thread may call.
#pragma once

#include <QString>

enum TQivShellFolder : int
{
  SF_FILESYSTEMFOLDER, SF_BITBUCKET, SF_CONTROLS, SF_DESKTOP, SF_DESKTOPDIRECTORY, SF_DRIVES,
  SF_FONTS, SF_NETHOOD, SF_NETWORK, SF_PERSONAL, SF_PRINTERS, SF_PROGRAMS, SF_RECENT, SF_SENDTO,
  SF_STARTMENU, SF_STARTUP, SF_TEMPLATES, SF_FAVORITES, SF_COMMON_STARTMENU, SF_COMMON_STARTUP,
  SF_COMMON_DESKTOPDIRECTORY, SF_APPDATA, SF_PRINTHOOD, SF_COMMON_FAVORITES, SF_INTERNET_CACHE,
  SF_COOKIES, SF_HISTORY, SF_COMMON_PROGRAMS, SF_ALTSTARTUP, SF_COMMON_APPDATA,
  SF_COMMON_DOCUMENTS, SF_INTERNET, SF_LOCAL_APPDATA, SF_MYPICTURES, SF_PROGRAM_FILES, SF_SYSTEM,
  SF_PROGRAM_FILES_COMMON, SF_WINDOWS, SF_PROGRAM_FILESX86, SF_PROGRAM_FILES_COMMONX86,
  SF_SYSTEMX86, SF_MY_MUSIC, SF_MY_VIDEOS, SF_LIBRARIES, SF_LIBRARY_DOCUMENTS,
  SF_LIBRARY_PICTURES, SF_LIBRARY_MUSIC, SF_LIBRARY_VIDEOS, SF_LIBRARY_PUBLIC, SF_PROFILE,
  SF_HOME_GROUP, SF_LINKS, SF_QUICKACCESS, SF_DOWNLOADS, SF_ONEDRIVE, SF_QUICKLAUNCH, SF_UNKNOWN,
  SF_INVALID
};

constexpr int cShellFolderCount = SF_INVALID + 1;

// The enumeration value's name ("SF_APPDATA"), used by the special-folder placeholders.
QString ShellFolderName(TQivShellFolder pFolder);

// The file-system path of a special folder without trailing delimiter, or "".
QString GetSpecialFolderPath(TQivShellFolder pFolder);
