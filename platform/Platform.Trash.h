// The desktop's trash (the freedesktop.org trash specification): the user's home trash
// ("$XDG_DATA_HOME/Trash", else "~/.local/share/Trash") and the trash folders on the other
// mounted volumes ("$topdir/.Trash/$uid" below a sticky ".Trash" that is no link, and
// "$topdir/.Trash-$uid" owned by the user). Emptying removes what the "files", "info" and
// "expunged" folders of each trash hold, and the size cache "directorysizes". Putting an
// item into the trash writes "info/NAME.trashinfo" first (made exclusively, mode 0600) and
// then renames the item into "files/NAME" without replacing anything there; the item goes
// to the trash of its own volume or nowhere (it is never copied, and never deleted).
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
#include <functional>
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

// The value of pKey in the "[Trash Info]" group of an info file's text; empty without one.
QByteArray TrashInfoValue(const QByteArray& pInfo, const QByteArray& pKey);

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

// What putting one item into the trash did.
struct TTrashPutResult
{
  QString Source;       // the item as it was asked for
  int Error = 0;        // 0: the item is in the trash; else the errno, and the item stays where it was
  QString Message;      // what failed, in words (empty when done)
  QString TrashFolder;  // the trash folder that took the item
  QString TrashedName;  // its name there: "files/NAME" and "info/NAME.trashinfo"
  QString OriginalPath; // the item's absolute path, as its info file holds it
};

// Moves the item pPath (a file, a link (not what it points to) or a whole folder, in one
// rename) into the trash of its volume: the home trash when the item lies on the home
// trash's volume (the trash and its "files" and "info" folders are made, mode 0700, when
// missing), else on the volume mounted at $topdir "$topdir/.Trash/$uid" (below a sticky
// ".Trash" that is no link) or "$topdir/.Trash-$uid" (made, mode 0700, when missing), each
// a folder of this user that is no link, on the item's device. Read-only mounts, pseudo and
// network file systems (which emptying passes over) take nothing. The info file holds the
// item's absolute path as percent-encoded bytes and the local time of the deletion. A name
// taken in "files" or "info" (by anything, links too: nothing there is followed) gives the
// next free name ("report.2.txt", ...); a name too long for "NAME.trashinfo" is shortened.
// When the rename fails, the info file made for it is removed again.
// pAhead (may be empty) is called for each name tried, once its info file is written and
// just before the item is renamed to it: with the item's path, the trash folder and the
// name there. The item need not end up under that name (the rename may fail, or the name
// be taken meanwhile and the next one tried); the result tells where it went.
using TTrashPutAhead =
    std::function<void(const QString& pSource, const QString& pTrashFolder, const QString& pTrashedName)>;
TTrashPutResult MoveToTrash(const QString& pPath, const TTrashPutAhead& pAhead = {});
// The same for each item of pPaths, in order: one result per item; one failing item does
// not stop the others.
QList<TTrashPutResult> MoveToTrash(const QStringList& pPaths, const TTrashPutAhead& pAhead = {});

// What putting one item back from the trash did.
struct TTrashRestoreResult
{
  QString Path;        // where the item went back to (as asked for)
  int Error = 0;       // 0: the item is back; else the errno, and the trash is unchanged
  QString Message;     // what failed, in words (empty when done)
  QString TrashFolder; // the trash folder that held it
};

// Puts the item that was most recently moved to the trash from pPath back there: among the
// info files of every trash folder of this user (TrashFolders()) the newest whose Path
// names pPath; its "files/NAME" is renamed to pPath without replacing anything (a name
// there, a link too, gives EEXIST and the item stays in the trash), then its info file is
// removed. Info files are opened without following a link and read only up to 64 KiB; the
// trash folders' "files" and "info" are entered only when they are folders, not links.
// ENOENT when no trash holds an item from pPath.
TTrashRestoreResult RestoreFromTrash(const QString& pPath);
