// The one place where the program asks the system about local paths by name: the status
// of an item (statx), whether something of a kind is there, the creation of a folder with
// its parents, and the listing of a folder. Names are encoded through the file-name codec.
// Everything outside platform/ and the file layer (core/files) reaches these questions
// here; the file layer adds paths deeper than PATH_MAX (TAtPath) on top of StatAt.
//
// Pure functions; any thread may call. Errors are errno values (the one table in
// Platform.Errors turns them into Windows codes).
#pragma once

#include <QString>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

// Whether a symbolic link at the end of a path is followed.
enum class TFollowLinks : bool { No, Yes };

// Whether statx may answer from cached attributes (network file systems) instead of
// asking the server first.
enum class TStatSync : bool { AsStat, DontSync };

// statx of pName relative to the folder descriptor pDir (or AT_FDCWD); automounts are not
// triggered. 0 or the errno.
int StatAt(int pDir, const char* pName, TFollowLinks pFollow, unsigned pMask, struct statx& pStat,
           TStatSync pSync = TStatSync::AsStat);

// statx of what the descriptor pHandle refers to (any descriptor, O_PATH ones too): 0 or
// the errno.
int StatDescriptor(int pHandle, unsigned pMask, struct statx& pStat);

// statx of a local path: 0 or the errno (ENOENT for an empty path, EINVAL for a path
// holding U+0000).
int StatPath(const QString& pPath, TFollowLinks pFollow, unsigned pMask, struct statx& pStat);

// What PathExists looks for.
enum class TItemKind {
  Any,         // anything, a dangling link included (when links are not followed)
  NotFolder,   // anything but a folder
  Folder,      // a folder
  RegularFile, // a regular file (no FIFO, socket or device)
};

bool PathExists(const QString& pPath, TItemKind pKind = TItemKind::Any, TFollowLinks pFollow = TFollowLinks::Yes);

// Whether this process may use the item at pPath as pMode asks (R_OK, W_OK, X_OK or
// several), judged with its effective ids (faccessat with AT_EACCESS): 0 or the errno.
int AccessPath(const QString& pPath, int pMode, TFollowLinks pFollow = TFollowLinks::Yes);

// The absolute form of an existing local path with every link resolved and no "." or ".."
// (realpath): no trailing delimiter except for "/" itself. "" with pError set to the errno
// when the path, or a part of it, does not exist or cannot be searched.
QString ResolvedPath(const QString& pPath, int* pError = nullptr);

// Creates the folder pFolder and its missing parents with pMode (less the umask), one
// component at a time relative to the parent's descriptor, so that the depth is not limited
// by PATH_MAX. Folders that exist already are taken as they are (links to folders
// followed). 0 or the errno: ENOTDIR when a component is no folder, EINVAL for an empty
// path or one holding U+0000. With pOpened, that receives an O_PATH descriptor of the
// folder (close-on-exec; the caller closes it), -1 on failure. With pCreated, that tells
// whether this call made the last component (false when it was there already).
int MakeFolderPath(const QString& pFolder, mode_t pMode, int* pOpened = nullptr, bool* pCreated = nullptr);

// Calls pOnEntry with the name of each entry of the folder open at pFolder ("." and ".."
// left out), its type as readdir gives it (DT_UNKNOWN where the file system does not tell)
// and a descriptor of the folder for *at calls on the entry; pOnEntry returns false to
// stop. pFolder (opened read-only or O_PATH) stays open and its position untouched: the
// listing reads through a descriptor of its own. Entries may be removed from the folder
// while it is listed. 0 or the errno.
using TFolderEntryHandler = std::function<bool(int pFolder, const char* pName, unsigned char pType)>;
int ListFolderAt(int pFolder, const TFolderEntryHandler& pOnEntry);
// The same for the folder at pPath; with TFollowLinks::No a link there is not listed
// (ENOTDIR).
int ListFolder(const QString& pPath, TFollowLinks pFollow, const TFolderEntryHandler& pOnEntry);

// What RemoveTreeAt may do besides removing.
struct TRemoveTreeControl
{
  // Asked before each entry and before each folder is entered; true ends the walk with
  // ECANCELED (what was removed stays removed). Empty: never cancelled.
  std::function<bool()> Cancelled;
  // When this user may not list or change a folder of the tree: give the folder owner
  // read, write and search permission (works where this user owns it, or may override
  // ownership) and try once more.
  bool Force = false;
};

// Removes the folder pName (relative to the folder descriptor pParent, or AT_FDCWD) and
// everything below it. The walk holds one folder descriptor at a time and keeps the names
// it went down by on the heap, so neither the depth nor the length of paths is limited; it
// goes back up through ".." and checks that it arrives where it came from (device and inode),
// so a folder moved away meanwhile ends the walk (ESTALE) instead of removing elsewhere.
// Symbolic links are removed, never followed (pName itself too: a link there gives
// ENOTDIR and stays). A mount inside the tree (or at pName) is not entered: its removal
// fails with EBUSY and the mounted content stays. pRemovedFolders counts the folders removed;
// pFailed receives the failing item relative to pParent ("pName/a/b"; unchanged on
// success). 0 or the errno.
int RemoveTreeAt(int pParent, const char* pName, const TRemoveTreeControl& pControl, int& pRemovedFolders,
                 QByteArray* pFailed = nullptr);

// The running program's file (from /proc/self/exe; the name decoded losslessly), empty when
// the system does not tell.
QString ExecutableFilePath();
