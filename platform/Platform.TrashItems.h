// What a trash folder holds, as a listing shows it: each item of its "files" folder with
// the original path and the deletion date from its "info/NAME.trashinfo" (the desktops'
// shared trash layout), and the item's own status (not followed: a link in
// the trash is a link).
//
// The trash folder's "files" and "info" are entered only when they are folders, not links;
// info files are opened without following a link and read up to 64 KiB. A missing,
// oversized or malformed info file is the item's error (Error), never a failure of the
// listing: the item is still listed with what is known of it. An info file without an item
// in "files" (left behind by another program) is not listed.
//
// Pure functions; any thread may call. Errors are errno values.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <sys/stat.h>

struct TTrashItem
{
  QString TrashFolder;  // the trash folder that holds the item
  QByteArray Name;      // its name in "files" (the bytes)
  QString ItemPath;     // TrashFolder + "/files/" + the name
  QString OriginalPath; // the absolute path the item had (empty when the info file names none)
  QString DeletionDate; // the info file's DeletionDate ("YYYY-MM-DDThh:mm:ss", local time)
  QString Error;        // why the info file cannot be used; empty when it can
  struct statx Status
  {
  }; // the item itself (a link not followed); stx_mask 0 when unknown
};

struct TTrashListing
{
  QList<TTrashItem> Items; // by name
  int Error = 0;           // 0, or why the trash folder cannot be listed
  QString Message;         // that failure in words
};

// The items of one trash folder. pFollowLink: whether the trash folder itself may be a
// link (the home trash); its "files" and "info" never are. A volume trash
// ("$topdir/.Trash/$uid", "$topdir/.Trash-$uid") resolves relative original paths against
// its $topdir, as the shared trash layout allows; in the home trash a relative path is an error.
TTrashListing ListTrashFolder(const QString& pTrashFolder, bool pFollowLink);

// The items of every trash folder of this user (TrashFolders()), folder after folder; the
// first folder that cannot be listed gives the error, the others are listed all the same.
TTrashListing ListTrash();
