// Mounted file systems: the mount table (/proc/self/mountinfo), the mount that holds a
// path, which mounts are pseudo file systems (proc, sysfs, cgroup, ...), the drives (the
// mounted file systems minus the pseudo ones), space figures (statvfs), label and serial
// (libblkid) and the kind of drive a mount is.
//
// Pure functions; any thread may call. Every call that needs the table reads it afresh
// (the table changes whenever something is mounted). Errors are errno values.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <optional>
#include <sys/types.h>

// One line of the mount table. Paths are decoded through the file-name codec after their
// octal escapes ("\040" for a blank) are undone.
struct TMountEntry
{
  int MountId = -1;
  int ParentId = -1;
  dev_t Device = 0;       // makedev(major, minor) of the mounted file system
  QString Root;           // the folder of the file system mounted here ("/" mostly)
  QString MountPoint;     // without trailing delimiter, "/" for the root
  QString MountOptions;   // per mount ("rw,nosuid,relatime")
  QString FileSystemType; // "ext4", "nfs4", "fuse.sshfs", ...
  QString Source;         // "/dev/sda1", "server:/export", "tmpfs", ...
  QString SuperOptions;   // per file system
  bool ReadOnly = false;  // "ro" among the mount options
};

// Reads the mount table text as /proc/self/mountinfo gives it. Lines that do not parse
// are skipped.
QList<TMountEntry> ParseMountInfo(const QByteArray& pText);
// Undoes the octal escapes of one mountinfo field ("\040" -> " ", "\134" -> "\").
QByteArray UnescapeMountField(const QByteArray& pField);

// The mount table of this process (at most 16 MiB of it). Empty with the errno in
// pError (when given) when it cannot be read.
QList<TMountEntry> ReadMountTable(int* pError = nullptr);

// The mount whose mount point is the longest prefix of pPath (an absolute path; compared
// exactly, component by component; a trailing delimiter is ignored). When mounts are
// stacked on one point, the last one listed (the one on top) wins. Empty when none.
std::optional<TMountEntry> FindMountForPath(const QList<TMountEntry>& pTable, const QString& pPath);
std::optional<TMountEntry> FindMountById(const QList<TMountEntry>& pTable, int pMountId);

// The mount identity of a path: its mount id and device (statx, links followed). A path
// that does not exist is answered for its nearest existing parent. 0 or the errno.
struct TMountIdentity
{
  std::optional<int> MountId; // where the kernel tells it (Linux 5.8 and later)
  dev_t Device = 0;
  bool IsMountRoot = false; // the path itself is the root of a mount
};
int GetMountIdentity(const QString& pPath, TMountIdentity& pIdentity);

// The mount that holds pPath: by the mount id of the path where the kernel tells it,
// else by device and longest mount-point prefix, else by prefix alone. The second form looks
// in a table read before (for many paths at once).
std::optional<TMountEntry> FindMountOfPath(const QString& pPath);
std::optional<TMountEntry> FindMountOfPath(const QList<TMountEntry>& pTable, const QString& pPath);

// Pseudo file systems: kernel interfaces and the like that hold no user data (proc,
// sysfs, cgroup, cgroup2, devtmpfs, devpts, securityfs, debugfs, tracefs, pstore, bpf,
// mqueue, hugetlbfs, configfs, fusectl, binfmt_misc, autofs, efivarfs, ...). tmpfs is
// no pseudo file system: it holds files.
bool IsPseudoFileSystemType(const QString& pFileSystemType);
// Whether pPath is the mount point of a pseudo file system (a scan does not enter it).
// Reads the mount table: a scan asks only for folders that IsMountPoint reports, or reads
// the table once and asks the second form.
bool IsPseudoFileSystemMountPoint(const QString& pPath);
bool IsPseudoFileSystemMountPoint(const QList<TMountEntry>& pTable, const QString& pPath);
// Whether pPath is the root of a mount (links followed; false when it cannot be asked).
bool IsMountPoint(const QString& pPath);
// The drives: the mounted file systems minus the pseudo ones and the mounts inside them,
// in table order, each mount point once (the mount on top wins).
QList<TMountEntry> ListDrives();
QList<TMountEntry> ListDrives(const QList<TMountEntry>& pTable);

// File systems that a cloud storage client mounts (the files live at a provider and are
// fetched on use): rclone, s3fs, gcsfuse, goofys, blobfuse, mountpoint-s3, onedriver,
// google-drive-ocamlfuse. They are network file systems too (GetVolumeKind: Remote).
bool IsCloudFileSystemType(const QString& pFileSystemType);
// File systems over a phone or media player attached by USB (MTP: jmtpfs, simple-mtpfs,
// go-mtpfs, aft-mtp-mount; ifuse for Apple devices).
bool IsMobileDeviceFileSystemType(const QString& pFileSystemType);

// The kinds of drive, in the order and meaning of the program's drive types.
enum class TVolumeKind : uint8_t { Unknown, NoRootDir, Removable, Fixed, Remote, CdRom, RamDisk };
// Remote for network file systems (nfs, cifs, smb3, sshfs, 9p, the cloud ones, ...), CdRom for iso9660
// and udf, RamDisk for tmpfs and ramfs, Removable when the block device's disk says so in
// sysfs (pSysRoot: "/sys", or a fake tree in tests), Fixed otherwise.
TVolumeKind GetVolumeKind(const TMountEntry& pMount, const QString& pSysRoot = QStringLiteral("/sys"));
// The logical sector size of the block device of the mount (sysfs), 0 when unknown.
int64_t GetDeviceSectorSize(const TMountEntry& pMount, const QString& pSysRoot = QStringLiteral("/sys"));

// statvfs of a path: total and available bytes and the fragment size. 0 or the errno.
struct TVolumeSpace
{
  int64_t TotalBytes = -1;
  int64_t FreeBytes = -1; // available to unprivileged users
  int64_t FragmentSize = 0;
  bool ReadOnly = false;
};
int GetVolumeSpace(const QString& pPath, TVolumeSpace& pSpace);

// What libblkid finds on a device or image: label, UUID, type ("ntfs", "vfat", ...) and
// version ("FAT32"). An unreadable device (no root) answers false, no error.
struct TVolumeProbe
{
  QString Label;
  QString Uuid;
  QString Type;
  QString Version;
};
bool ProbeVolume(const QString& pDevice, TVolumeProbe& pProbe);
// The serial number a UUID stands for: its last eight hexadecimal digits (the FAT volume
// id, the low half of the NTFS serial). 0 when there are fewer.
uint32_t SerialNumberFromUuid(const QString& pUuid);
// Whether the device or image at pDevice can be opened and its boot sector says NTFS
// ("NTFS    " at offset 3). False when it cannot be read.
bool HasNtfsBootSector(const QString& pDevice);

// Opens the device or image a mount lives on (its source) read-only, with pExtraFlags
// among O_DIRECT, O_NOATIME and O_NONBLOCK. Sources that are no block device or regular
// file (network shares, FIFOs) are refused with ENODEV. A close-on-exec descriptor the
// caller closes, or -1 with errno set.
int OpenVolumeSource(const TMountEntry& pMount, int pExtraFlags = 0);

// Whether the folder pPath can be opened for listing. 0 or the errno.
int CheckFolderAccess(const QString& pPath);
