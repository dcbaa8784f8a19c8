// Volume snapshots on Linux: the read-only snapshots of btrfs subvolumes (libbtrfsutil).
// snapper's numbered snapshots (".snapshots/N/snapshot") are such snapshots too.
//
// A subvolume is reached at its root folder; a snapshot is a subvolume whose parent UUID
// names the subvolume it was taken of. Only what is mounted can be reached: the snapshots
// listed are those below the subvolume a mount shows.
//
// Pure functions; any thread may call. Errors are errno values (ENOTSUP: not on btrfs).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

struct TBtrfsSubvolume
{
  QString Path;          // the folder it is reached at (its root)
  uint64_t Id = 0;       // the subvolume's id in its file system
  QByteArray Uuid;       // 16 bytes
  QByteArray ParentUuid; // 16 bytes: the subvolume it was taken of; all zero when none
  int64_t CreatedSeconds = 0;
  int32_t CreatedNanoseconds = 0;
  bool ReadOnly = false;

  // Whether it was taken of another subvolume (btrfs lists it as a snapshot).
  bool IsSnapshot() const;
};

// Whether pPath (links followed, as a path the user names) lies on btrfs. 0 and the
// answer in pOnBtrfs, or the errno.
int IsOnBtrfs(const QString& pPath, bool& pOnBtrfs);

// The subvolume that holds the folder pPath, with Path its root folder above pPath (found by
// going up while the folders stay on the same device; a subvolume has a device of its own).
// ENOTSUP when pPath is not on btrfs; ENOENT when the subvolume's root is not mounted where
// the way up from pPath meets it (a bind mount of a folder inside it).
int GetSubvolumeOf(const QString& pPath, TBtrfsSubvolume& pSubvolume);

// The subvolumes below the subvolume whose root is pTopFolder (it excluded), each with the
// folder it is reached at below pTopFolder, in the order btrfs lists them. Root lists them
// all; another user those the kernel lets it see.
int ListSubvolumesBelow(const QString& pTopFolder, QList<TBtrfsSubvolume>& pSubvolumes);

// Creates the read-only snapshot of the subvolume whose root is pSourceRoot as the new entry
// pName of the folder pParentFolder. Neither folder is opened through a link at its end;
// pName must be a single name (no "/", not "." or ".."): EINVAL otherwise. pParentFolder
// must belong to this user (or root) and be writable by no one else: EPERM otherwise. EEXIST
// when the name is taken; EPERM or EACCES when this user may not.
int CreateReadOnlySnapshot(const QString& pSourceRoot, const QString& pParentFolder, const QString& pName);
