// The desktop's trash (the freedesktop.org trash specification): the user's home trash
// ("$XDG_DATA_HOME/Trash", else "~/.local/share/Trash") and the trash folders on the other
// mounted volumes ("$topdir/.Trash/$uid" below a sticky ".Trash" that is no link, and
// "$topdir/.Trash-$uid" owned by the user). Emptying removes what the "files", "info" and
// "expunged" folders of each trash hold, and the size cache "directorysizes".
//
// What is removed never leads elsewhere: links are removed, not followed; a folder of a
// trash that is a link is left alone; mounts below a trash are not entered (their removal
// fails with EBUSY). Read-only mounts, pseudo file systems and network file systems (which
// may not answer) are passed over.
//
// Pure functions; any thread may call. Errors are errno values.
#pragma once

#include "platform/Platform.Volumes.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// The user's home trash folder (it need not exist).
QString HomeTrashFolder();

// The trash folders of this user on the volume mounted at pTopFolder that the
// specification admits: "$topdir/.Trash/$uid" when ".Trash" is a folder (no link) with the
// sticky bit and "$uid" in it a folder (no link), and "$topdir/.Trash-$uid" when it is a
// folder (no link) owned by pUserId. Those that do not exist are left out.
QStringList VolumeTrashFolders(const QString& pTopFolder, uid_t pUserId);

// Every trash folder of this user: the home trash (when it exists), then the volumes'
// trash folders of pMounts (the drives of the mount table when not given), each once.
QStringList TrashFolders(const QList<TMountEntry>& pMounts, uid_t pUserId);
QStringList TrashFolders();

// What emptying did.
struct TEmptyTrashResult
{
  int RemovedItems = 0; // entries removed from the trash folders' "files"/"info"/"expunged"
  int Error = 0;        // the first error, 0 when everything went
  QString FailedPath;   // where that error happened
};

// Empties one trash folder (the folder itself stays); pTrashFolder may be a link only when
// pFollowLink (the home trash).
TEmptyTrashResult EmptyTrashFolder(const QString& pTrashFolder, bool pFollowLink);
// Empties every trash folder of TrashFolders(pMounts, this user); the first error is kept,
// the other folders are emptied all the same.
TEmptyTrashResult EmptyTrash(const QList<TMountEntry>& pMounts);
// The same over the drives of the mount table.
TEmptyTrashResult EmptyTrash();
