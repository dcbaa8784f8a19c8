// Folder operations many parts of the program share: listing sub-folders and files,
// whether a folder exists or is empty, creating a folder with its missing parents (copying
// the access control list, owner and times of a template folder on request), removing
// folders and whole trees, and small path tests.
//
// Linux forms: listings go through the find-first enumerator (TFileSystemEnumerator);
// creation goes one component at a time relative to the parent's descriptor
// (MakeFolderPath) and trees are removed by descriptors (RemoveTreeAt), so neither is
// limited by PATH_MAX. A tree removal never follows a symbolic link (a link is removed as
// an item, its target stays) and never enters another mount: a mount root inside the tree
// fails to be removed (EOSError with ERROR_BUSY) and its content stays.
//
// Plain functions without state; any thread may call. Errors are EOSError with the Windows
// code and the path.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class ICancellationIndicator;

// What GetDirectoryContentState answers.
enum : int { cDirectoryEmpty = 0, cDirectoryHasItems = 1, cDirectoryStateUnknown = 2 };

// ForceDirectoriesEx flags: copy owner and access control list, copy the time stamps, copy
// the permission bits.
enum : uint32_t { cForceDirCopySecurity = 1, cForceDirCopyTimeStamps = 2, cForceDirCopyMode = 4 };

// The sub-folders of pPath (links to folders included): full paths with trailing
// delimiter, or names. An error ends the list quietly.
QStringList GetSubDirectories(const QString& pPath, bool pFullPaths);

// The files of pPath (names or full paths), folders too with pIncludeFolders, recursively
// with pRecursive. A last path part holding "*" or "?" is a mask for every level; the
// recursion enters only the sub-folders that the mask lets through, and never a link to a
// folder or a mount root (they are listed, not entered). An error ends the listing; what
// was collected is returned.
QStringList GetFileList(const QString& pPath, bool pFullPaths, bool pRecursive, bool pIncludeFolders);

// True when pPath names an existing folder (a link to a folder counts); an empty path or an
// error gives false.
bool DirectoryExistsNT(const QString& pPath);
// The same question by the item's status alone.
bool DirectoryExistsLong(const QString& pPath);

// cDirectoryEmpty, cDirectoryHasItems, or cDirectoryStateUnknown (empty path, no such
// folder, unreadable, no enumerator for the address). With pFilesOnly sub-folders do not
// count.
int GetDirectoryContentState(const QString& pPath, bool pFilesOnly);

// 0 when the folder can be searched, else the Windows code.
uint32_t GetFolderAccessError(const QString& pPath);

// ForceDirectoriesEx without template.
void ForceDirectories(const QString& pPath);
// Creates pPath and every missing parent. A new folder whose template part exists (the
// template's folder of the same level) gets, with cForceDirCopySecurity, the template's
// access control list (access and default list, mode bits with them) and owner, and with
// cForceDirCopyTimeStamps the template's access and modification times, while its parent
// keeps its own times, and with cForceDirCopyMode (when security is not copied) the
// template's permission bits and sticky bit, whatever the umask (set-user-id and
// set-group-id are not copied; a process other than root keeps its own write and search
// right in a folder it makes, so that it can fill it). Raises EOSError 87 for an empty
// path, 15 for "/", and the code of the call that failed; EFileSecurityApplyError when
// security cannot be copied. pMade, when given, receives the path of each folder this call
// made, from the top down (also when it raises later).
void ForceDirectoriesEx(const QString& pPath, const QString& pTemplatePath, uint32_t pFlags,
                        QStringList* pMade = nullptr);

// Deletes the content of pPath and then pPath itself. A link at pPath (to a folder or
// not) is removed as a link. With pForce a folder this user owns but may not change is
// made writable first. pRemovedCount counts the folders removed (with
// pRemoveEmptyParents also the parents that became empty). A set pCancellation ends the
// removal with EOSError 1223. Raises EOSError (code, path of the item that failed).
void DeleteDirectoryTree(const QString& pPath, bool pForce, bool pRemoveEmptyParents, int& pRemovedCount,
                         ICancellationIndicator* pCancellation = nullptr);
// 0 or the code of the EOSError.
uint32_t DeleteDirectoryTreeGetErrorCode(const QString& pPath, bool pForce);

// Removes the empty folder pPath (a link to a folder: the link); 0 when it is already
// gone; ERROR_DIR_NOT_EMPTY (145) is tried once more after 50 ms with pRetry. 0 or the
// Windows code.
uint32_t RemoveDirectoryRetry(const QString& pPath, bool pRetry);
// RemoveDirectoryRetry with retry; raises EOSError (code, pPath). The number of folders
// removed: 1, plus with pRemoveEmptyParents the parents that became empty.
int RemoveDirectoryCounted(const QString& pPath, bool pRemoveEmptyParents);
// 0 or the code of the EOSError; pRemovedCount as RemoveDirectoryCounted gives it (0 on
// failure).
uint32_t RemoveDirectoryGetErrorCode(const QString& pPath, bool pRemoveEmptyParents, int& pRemovedCount);
// Removes pPath and its parents upwards while each is empty; the number removed.
int RemoveEmptyParents(const QString& pPath);

// True unless pPath is a network path; "\\<this host>\..." and "\\LOCALHOST\..." (letter
// case ignored) count as local.
bool IsLocalPath(const QString& pPath);
// Whether pFileName is on an optical drive: the volume (mount) of the absolute local path
// is of drive type CD-ROM. Other forms (drive letters) name no local item: false.
bool IsOnCdRomDrive(const QString& pFileName);
