// The places of the "shell:" scan target on this system, and the addresses that name them.
//
// An address is "shell:" followed by a place name and, optionally, "/" and the names below
// it ("shell:Trash", "shell:/Trash/report.txt"; the name in any case). The places:
// - the folders of the user (xdg-user-dirs: Desktop, Documents, Downloads, Music, Pictures,
//   Videos, Templates, Public) and Home: their address stands for the folder itself;
// - Trash: the items of every trash folder of this user, each with its original path and
//   deletion date;
// - Recent: the local files of the desktop's list of recently used files;
// - Libraries: the user folders Documents, Music, Pictures and Videos;
// - QuickAccess: the user folders and the local bookmarks of the file chooser
//   ($XDG_CONFIG_HOME/gtk-3.0/bookmarks);
// - "shell:" alone: the user folders, Trash and Recent.
// A few names the Windows shell uses stand for the same places ("Personal", "My Music",
// "My Pictures", "My Video", "RecycleBinFolder", "Profile").
//
// The virtual places (Trash, Recent, Libraries, QuickAccess and "shell:") are listed by
// ListShellPlace; the items below them are local files and folders, reached through their
// local path (LocalPathOf). Everything reads the environment and the files afresh; any
// thread.
#pragma once

#include "core/time/Qiv.FileTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

enum class TShellPlaceKind { Places, Folder, Trash, Recent, Libraries, QuickAccess };

struct TShellAddress
{
  TShellPlaceKind Kind = TShellPlaceKind::Places;
  QString Place;     // the place's own name ("Trash", "Documents"); empty for "shell:" alone
  QString Folder;    // a folder place: its local folder
  QStringList Below; // the names below the place
};

// Parses pPath; false for a text that is no "shell:" address, names no known place, or
// names a user folder that user-dirs.dirs switched off (pointed at $HOME). A user folder
// that does not exist is still a place: scanning it reports the missing folder.
bool ParseShellAddress(const QString& pPath, TShellAddress& pAddress);
// The address of a place ("shell:Trash"; "shell:" for the top).
QString ShellPlaceAddress(const QString& pPlace);

// One item of a virtual place.
struct TShellItem
{
  QString Name;         // unique within the place
  QString LocalPath;    // the local file or folder; empty for a virtual place
  QString PlaceAddress; // a virtual place listed as an item ("shell:Trash"); else empty
  bool Folder = false;
  bool Link = false;
  uint32_t Attributes = 0; // the Windows-style attribute bits of the item
  int64_t Size = 0;
  int64_t Allocated = 0;
  TQivFileTime LastChange;
  TQivFileTime LastAccess;
  QString OriginalPath; // trash items: where the item was
  QString DeletionDate; // trash items: when it was deleted ("YYYY-MM-DDThh:mm:ss", local time)
  QString Error;        // what is wrong with the item (its trash information); empty when nothing
};

struct TShellLevel
{
  QList<TShellItem> Items;
  QStringList LeftOut; // entries that give no item, each with its reason
  int Error = 0;       // errno of a failure that stops the listing (then no items)
  QString Message;
};

// The items of a virtual place (Kind Trash, Recent, Libraries, QuickAccess or Places).
TShellLevel ListShellPlace(TShellPlaceKind pKind);

// The local path an address stands for: a folder place and the names below it, or the
// item of a virtual place its first name names and the names below that. Empty (with the
// reason in pError) for a virtual place itself or a name the place does not hold.
QString LocalPathOf(const TShellAddress& pAddress, QString* pError = nullptr);

// The local folders of a bookmarks file of the file chooser ("file://" lines of this host,
// percent-decoded) with their labels (the text after the first blank, else empty): read
// without following a link, at most 64 KiB and 1000 lines.
struct TShellBookmark
{
  QString Path;
  QString Label;
};
QList<TShellBookmark> ReadShellBookmarks(const QString& pFileName);
