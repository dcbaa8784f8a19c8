/*
 * Reads the kernel's mount table and answers questions about mounts and the volumes behind them:
 * which mount holds a path, which mounts count as drives, what kind of volume one is, its space,
 * label and sector size. ParseMountInfo turns the text into entries, and the finders and
 * ListDrives work on such a list, relying on its order: a later entry for the same point lies on
 * top. Device questions go from an entry to its block device and from there to sysfs or a probe of
 * the device. No table is kept between calls, so each call without one reads it afresh.
 */
#include "platform/Platform.Volumes.h"

#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <blkid/blkid.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

constexpr qint64 cMountTableLimit = 16 * 1024 * 1024;
constexpr qint64 cSysFileLimit = 4096;

bool IsOctalDigit(char pChar) noexcept
{
  return pChar >= '0' && pChar <= '7';
}

// Whether the mount point pMountPoint (no trailing delimiter) holds pPath (no trailing
// delimiter), comparing whole components exactly.
bool MountPointHolds(const QString& pMountPoint, const QString& pPath)
{
  // The root needs its own case because it ends in the delimiter: for "/a" the general test would
  // look for a "/" at index 1 and find "a".
  if (pMountPoint == QLatin1String("/"))
    return pPath.startsWith(QLatin1Char('/'));
  if (!pPath.startsWith(pMountPoint))
    return false;
  // The character after the prefix decides: "/mnt/usb" holds "/mnt/usb/x", but not "/mnt/usb2",
  // where index 8 is "2".
  return pPath.size() == pMountPoint.size() || pPath.at(pMountPoint.size()) == QLatin1Char('/');
}

// The parent of an absolute path textually ("/a/b" -> "/a", "/a" -> "/"); empty for "/".
QString TextualParent(const QString& pPath)
{
  const QString lPath = WithoutTrailingDelimiter(pPath);
  if (lPath == QLatin1String("/"))
    return QString();
  const qsizetype lSlash = lPath.lastIndexOf(QLatin1Char('/'));
  if (lSlash < 0)
    return QString();
  return lSlash == 0 ? QStringLiteral("/") : lPath.left(lSlash);
}

// A small sysfs text file, trimmed; empty when it cannot be read.
QByteArray ReadSysFile(const QString& pPath)
{
  const int lFile = OpenRegularFileAt(AT_FDCWD, EncodeFileName(pPath).constData());
  if (lFile < 0)
    return QByteArray();
  QByteArray lContent;
  const bool lRead = ReadRegularFile(lFile, cSysFileLimit, lContent);
  ::close(lFile);
  // Trimming drops the closing newline, so that GetVolumeKind can compare with "1" directly.
  return lRead ? lContent.trimmed() : QByteArray();
}

// The block device a mount lives on: its own device number when that is a real block
// device, else the device node named as its source (btrfs and others report an anonymous
// device number). 0 when there is none.
dev_t BlockDeviceOf(const TMountEntry& pMount)
{
  // Major number 0 marks an anonymous device, which has no entry under /sys/dev/block to look up.
  if (major(pMount.Device) != 0)
    return pMount.Device;
  // Sources such as "server:/share" or "tmpfs" name no node. A "//server/share" passes this test
  // but is then no block device, which gives 0 as well.
  if (!pMount.Source.startsWith(QLatin1Char('/')))
    return 0;
  // Links are followed because device names are often links, such as those in /dev/mapper.
  struct statx lStat;
  if (StatPath(pMount.Source, TFollowLinks::Yes, STATX_TYPE, lStat) != 0 || !S_ISBLK(lStat.stx_mode))
    return 0;
  // The number the node stands for (rdev), not that of the file system the node lies on (dev).
  return makedev(lStat.stx_rdev_major, lStat.stx_rdev_minor);
}

// The sysfs folder of the disk (not the partition) of a block device.
QString SysDiskFolder(dev_t pDevice, const QString& pSysRoot)
{
  // For a partition such as 8:17 the entry is a link into the folder of its disk, and the kernel
  // resolves "/.." after following that link. The path must therefore not be shortened as text,
  // which would give "/dev/block" instead of the disk.
  const QString lFolder = pSysRoot + QStringLiteral("/dev/block/%1:%2").arg(major(pDevice)).arg(minor(pDevice));
  if (PathExists(lFolder + QStringLiteral("/partition"), TItemKind::RegularFile))
    return lFolder + QStringLiteral("/..");
  return lFolder;
}

// A device node or image file that may be opened for probing: never a FIFO or a
// character device, whose open could block or have effects.
bool IsProbeable(const QString& pDevice)
{
  // A NUL would end the name early in the C calls, and another path would be tested or opened.
  if (!pDevice.startsWith(QLatin1Char('/')) || FileNameHasNul(pDevice))
    return false;
  // A stat tells the type without opening anything; the callers open the path only after this
  // answer.
  struct statx lStat;
  if (StatPath(pDevice, TFollowLinks::Yes, STATX_TYPE, lStat) != 0)
    return false;
  return S_ISBLK(lStat.stx_mode) || S_ISREG(lStat.stx_mode);
}

} // namespace

// The table writes blanks and backslashes inside a field as three octal digits: in "My\040Disk"
// the digits give 0*64 + 4*8 + 0 = 32, a space.
QByteArray UnescapeMountField(const QByteArray& pField)
{
  if (!pField.contains('\\'))
    return pField;
  QByteArray lResult;
  lResult.reserve(pField.size());
  for (qsizetype i = 0; i < pField.size(); ++i) {
    // An escape needs three characters after the backslash; a shorter or non-octal one is copied
    // as it stands.
    if (pField.at(i) == '\\' && i + 3 < pField.size() && IsOctalDigit(pField.at(i + 1)) &&
        IsOctalDigit(pField.at(i + 2)) && IsOctalDigit(pField.at(i + 3))) {
      const int lValue = (pField.at(i + 1) - '0') * 64 + (pField.at(i + 2) - '0') * 8 + (pField.at(i + 3) - '0');
      // Three octal digits reach 511 ("\777"); what does not fit a byte stays literal.
      if (lValue <= 0xFF) {
        lResult.append(char(lValue));
        // With the loop's own step this passes all four characters. Decoded bytes are not looked
        // at again, so "\134040" becomes "\040" and not a space.
        i += 3;
        continue;
      }
    }
    lResult.append(pField.at(i));
  }
  return lResult;
}

// A line that does not fit is skipped without an error, as is the empty piece after the last
// newline.
QList<TMountEntry> ParseMountInfo(const QByteArray& pText)
{
  QList<TMountEntry> lTable;
  for (const QByteArray& lLine : pText.split('\n')) {
    // Split before unescaping: a decoded space in a mount point would otherwise add fields and
    // shift the rest.
    const QList<QByteArray> lFields = lLine.split(' ');
    // id parent major:minor root mount-point options [optional...] - type source super
    const qsizetype lSeparator = lFields.indexOf(QByteArray("-"), 6);
    // The number of optional fields varies, so type and source are counted from the "-". In "25 1
    // 8:2 / / rw shared:1 - ext4 /dev/sda2 rw" it is field 7, the type 8 and the source 9.
    // Searching from 6 passes over a "-" in the fixed fields, and a missing one (-1) fails the
    // first test.
    if (lSeparator < 6 || lSeparator + 2 >= lFields.size())
      continue;
    TMountEntry lEntry;
    bool lIdOk = false, lParentOk = false;
    lEntry.MountId = lFields.at(0).toInt(&lIdOk);
    lEntry.ParentId = lFields.at(1).toInt(&lParentOk);
    const QList<QByteArray> lDevice = lFields.at(2).split(':');
    bool lMajorOk = false, lMinorOk = false;
    // Without exactly two parts the flags stay false, and the line is dropped below.
    const unsigned lMajor = lDevice.size() == 2 ? lDevice.at(0).toUInt(&lMajorOk) : 0;
    const unsigned lMinor = lDevice.size() == 2 ? lDevice.at(1).toUInt(&lMinorOk) : 0;
    if (!lIdOk || !lParentOk || !lMajorOk || !lMinorOk)
      continue;
    lEntry.Device = makedev(lMajor, lMinor);
    lEntry.Root = DecodeFileName(UnescapeMountField(lFields.at(3)));
    lEntry.MountPoint = WithoutTrailingDelimiter(DecodeFileName(UnescapeMountField(lFields.at(4))));
    if (!lEntry.MountPoint.startsWith(QLatin1Char('/')))
      continue;
    lEntry.MountOptions = QString::fromUtf8(lFields.at(5));
    lEntry.FileSystemType = QString::fromUtf8(UnescapeMountField(lFields.at(lSeparator + 1)));
    lEntry.Source = DecodeFileName(UnescapeMountField(lFields.at(lSeparator + 2)));
    if (lSeparator + 3 < lFields.size())
      lEntry.SuperOptions = QString::fromUtf8(UnescapeMountField(lFields.at(lSeparator + 3)));
    // Compares whole options of the mount itself; SuperOptions are not consulted.
    lEntry.ReadOnly = lEntry.MountOptions.split(QLatin1Char(',')).contains(QLatin1String("ro"));
    lTable.append(lEntry);
  }
  return lTable;
}

QList<TMountEntry> ReadMountTable(int* pError)
{
  const int lFile = OpenRegularFileAt(AT_FDCWD, "/proc/self/mountinfo");
  if (lFile < 0) {
    if (pError)
      *pError = errno;
    return {};
  }
  QByteArray lText;
  const bool lRead = ReadRegularFile(lFile, cMountTableLimit, lText);
  // Saved before the close, which may change errno. It means something only when the read failed.
  const int lError = errno;
  ::close(lFile);
  if (!lRead) {
    if (pError)
      *pError = lError;
    return {};
  }
  // Zero tells a table that was read from the empty list of a failure.
  if (pError)
    *pError = 0;
  return ParseMountInfo(lText);
}

// Works on the text alone: links in pPath are not resolved, which is why FindMountOfPath asks the
// kernel first.
std::optional<TMountEntry> FindMountForPath(const QList<TMountEntry>& pTable, const QString& pPath)
{
  const QString lPath = WithoutTrailingDelimiter(pPath);
  qsizetype lBest = -1;
  for (qsizetype i = 0; i < pTable.size(); ++i) {
    const QString& lMountPoint = pTable.at(i).MountPoint;
    if (!MountPointHolds(lMountPoint, lPath))
      continue;
    // The longest mount point wins: for "/mnt/usb/a" among "/", "/mnt" and "/mnt/usb" it is the
    // last, with 8 characters. Two holders of equal length are the same point, and ">=" then takes
    // the later entry, the mount on top.
    if (lBest < 0 || lMountPoint.size() >= pTable.at(lBest).MountPoint.size())
      lBest = i;
  }
  if (lBest < 0)
    return std::nullopt;
  return pTable.at(lBest);
}

std::optional<TMountEntry> FindMountById(const QList<TMountEntry>& pTable, int pMountId)
{
  for (const TMountEntry& lEntry : pTable)
    if (lEntry.MountId == pMountId)
      return lEntry;
  return std::nullopt;
}

// For a path that does not exist yet the nearest existing ancestor answers, so the mount a new
// file would land on can be found. Links are followed.
int GetMountIdentity(const QString& pPath, TMountIdentity& pIdentity)
{
  pIdentity = TMountIdentity{};
  QString lPath = pPath;
  for (;;) {
    struct statx lStat;
    const int lError = StatPath(lPath, TFollowLinks::Yes, STATX_TYPE | STATX_MNT_ID, lStat);
    if (lError == 0) {
      // MountId stays unset when the kernel does not report it; FindMountOfPath then goes by the
      // device.
      if (lStat.stx_mask & STATX_MNT_ID)
        pIdentity.MountId = int(lStat.stx_mnt_id);
      pIdentity.Device = makedev(lStat.stx_dev_major, lStat.stx_dev_minor);
      // An ancestor reached by climbing may well be a mount root, which says nothing about pPath,
      // hence the comparison. The mask tells whether the kernel knows this attribute at all.
      pIdentity.IsMountRoot = lPath == pPath && (lStat.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) &&
                              (lStat.stx_attributes & STATX_ATTR_MOUNT_ROOT);
      return 0;
    }
    // Only a missing component is a reason to climb; a refusal such as EACCES goes back to the
    // caller.
    if (lError != ENOENT && lError != ENOTDIR)
      return lError;
    lPath = TextualParent(lPath);
    // Nothing is left above "/" or above a relative name without a "/", so the last error stands.
    if (lPath.isEmpty())
      return lError;
  }
}

std::optional<TMountEntry> FindMountOfPath(const QString& pPath)
{
  return FindMountOfPath(ReadMountTable(), pPath);
}

// Goes from the surest evidence to the weakest: the mount id, then the entries on the same device,
// then the text alone. If "/home/u/usb" links to "/mnt/usb", the text points to the mount of
// "/home", while the id names the one really reached.
std::optional<TMountEntry> FindMountOfPath(const QList<TMountEntry>& pTable, const QString& pPath)
{
  TMountIdentity lIdentity;
  if (GetMountIdentity(pPath, lIdentity) == 0) {
    if (lIdentity.MountId)
      if (auto lMount = FindMountById(pTable, *lIdentity.MountId))
        return lMount;
    // Several mounts can share a device (bind mounts), so the path's text picks among them.
    QList<TMountEntry> lSameDevice;
    for (const TMountEntry& lEntry : pTable)
      if (lEntry.Device == lIdentity.Device)
        lSameDevice.append(lEntry);
    if (auto lMount = FindMountForPath(lSameDevice, pPath))
      return lMount;
  }
  // Reached when the path cannot be examined or when the given table has no matching entry that
  // holds it.
  return FindMountForPath(pTable, pPath);
}

// Compares the type exactly. "tmpfs" is not in the set, since it also holds ordinary files;
// ListDrives drops those that lie inside a pseudo file system.
bool IsPseudoFileSystemType(const QString& pFileSystemType)
{
  // Never destroyed: a change watcher's thread may still list the drives while the process
  // runs its exit handlers.
  static const QSet<QString>& cPseudo =
      *new QSet<QString>{QStringLiteral("proc"),       QStringLiteral("sysfs"),       QStringLiteral("cgroup"),
                         QStringLiteral("cgroup2"),    QStringLiteral("cpuset"),      QStringLiteral("devtmpfs"),
                         QStringLiteral("devpts"),     QStringLiteral("securityfs"),  QStringLiteral("debugfs"),
                         QStringLiteral("tracefs"),    QStringLiteral("pstore"),      QStringLiteral("bpf"),
                         QStringLiteral("mqueue"),     QStringLiteral("hugetlbfs"),   QStringLiteral("configfs"),
                         QStringLiteral("fusectl"),    QStringLiteral("binfmt_misc"), QStringLiteral("autofs"),
                         QStringLiteral("efivarfs"),   QStringLiteral("rpc_pipefs"),  QStringLiteral("nfsd"),
                         QStringLiteral("nsfs"),       QStringLiteral("selinuxfs"),   QStringLiteral("smackfs"),
                         QStringLiteral("apparmorfs"), QStringLiteral("xenfs"),       QStringLiteral("usbfs"),
                         QStringLiteral("fuse.lxcfs"), QStringLiteral("fuse.portal"), QStringLiteral("fuse.gvfsd-fuse"),
                         QStringLiteral("rootfs"),     QStringLiteral("ipathfs"),     QStringLiteral("oprofilefs")};
  return cPseudo.contains(pFileSystemType);
}

// Only the top mount at exactly this point counts: with autofs below and nfs above, the answer is
// false. A path that is no mount point gives false, even inside /proc.
bool IsPseudoFileSystemMountPoint(const QList<TMountEntry>& pTable, const QString& pPath)
{
  const QString lPath = WithoutTrailingDelimiter(pPath);
  // The mount on top of a point is listed last.
  for (qsizetype i = pTable.size() - 1; i >= 0; --i)
    if (pTable.at(i).MountPoint == lPath)
      return IsPseudoFileSystemType(pTable.at(i).FileSystemType);
  return false;
}

bool IsPseudoFileSystemMountPoint(const QString& pPath)
{
  return IsPseudoFileSystemMountPoint(ReadMountTable(), pPath);
}

bool IsMountPoint(const QString& pPath)
{
  struct statx lStat;
  if (StatPath(pPath, TFollowLinks::Yes, STATX_TYPE | STATX_MNT_ID, lStat) != 0)
    return false;
  // When the kernel reports the attribute its answer is final. The table is the fallback and
  // compares the path as text, without resolving links.
  if (lStat.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
    return (lStat.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  const QString lPath = WithoutTrailingDelimiter(pPath);
  for (const TMountEntry& lEntry : ReadMountTable())
    if (lEntry.MountPoint == lPath)
      return true;
  return false;
}

QList<TMountEntry> ListDrives(const QList<TMountEntry>& pTable)
{
  // The mount on top of each point (listed last), in the order the points first appear.
  QList<TMountEntry> lTop;
  QHash<QString, qsizetype> lIndex;
  for (const TMountEntry& lEntry : pTable) {
    const auto lIt = lIndex.constFind(lEntry.MountPoint);
    if (lIt == lIndex.constEnd()) {
      // The size before the append is the index the entry is about to get, so these two lines must
      // keep their order.
      lIndex.insert(lEntry.MountPoint, lTop.size());
      lTop.append(lEntry);
    } else {
      // Replaces the covered mount in place: an nfs mount over an autofs one takes its position,
      // and the point then counts by its nfs type.
      lTop[*lIt] = lEntry;
    }
  }
  // Mounts inside a pseudo file system (the tmpfs at /sys/fs/cgroup) belong to it.
  QStringList lPseudoPoints;
  // Goes through the top mounts only, so a pseudo file system that is itself covered hides
  // nothing.
  for (const TMountEntry& lEntry : lTop)
    if (IsPseudoFileSystemType(lEntry.FileSystemType))
      lPseudoPoints.append(lEntry.MountPoint);
  const auto lInsidePseudo = [&lPseudoPoints](const QString& pMountPoint) {
    // The root is left out because it holds every path: a "rootfs" on top there would otherwise
    // remove all drives.
    for (const QString& lPoint : lPseudoPoints)
      if (lPoint != QLatin1String("/") && MountPointHolds(lPoint, pMountPoint))
        return true;
    return false;
  };
  QList<TMountEntry> lDrives;
  for (const TMountEntry& lEntry : lTop)
    if (!IsPseudoFileSystemType(lEntry.FileSystemType) && !lInsidePseudo(lEntry.MountPoint))
      lDrives.append(lEntry);
  return lDrives;
}

QList<TMountEntry> ListDrives()
{
  return ListDrives(ReadMountTable());
}

// GetVolumeKind counts these types as remote too.
bool IsCloudFileSystemType(const QString& pFileSystemType)
{
  // Never destroyed, as the pseudo file systems' set.
  static const QSet<QString>& cCloud = *new QSet<QString>{QStringLiteral("fuse.rclone"),
                                                          QStringLiteral("fuse.s3fs"),
                                                          QStringLiteral("fuse.gcsfuse"),
                                                          QStringLiteral("fuse.goofys"),
                                                          QStringLiteral("fuse.blobfuse"),
                                                          QStringLiteral("fuse.blobfuse2"),
                                                          QStringLiteral("fuse.mountpoint-s3"),
                                                          QStringLiteral("fuse.onedriver"),
                                                          QStringLiteral("fuse.google-drive-ocamlfuse")};
  return cCloud.contains(pFileSystemType);
}

// GetVolumeKind does not consult this set, so a caller that wants to tell phones and players apart
// has to ask here.
bool IsMobileDeviceFileSystemType(const QString& pFileSystemType)
{
  // Never destroyed, as the pseudo file systems' set.
  static const QSet<QString>& cMobile = *new QSet<QString>{
      QStringLiteral("fuse.jmtpfs"), QStringLiteral("fuse.simple-mtpfs"), QStringLiteral("fuse.go-mtpfs"),
      QStringLiteral("fuse.aft-mtp-mount"), QStringLiteral("fuse.ifuse")};
  return cMobile.contains(pFileSystemType);
}

// The type is judged first and the device last, so network mounts are answered without touching
// their source or sysfs. For a stick's partition 8:17 the flag is read from its disk, and "1"
// gives Removable.
TVolumeKind GetVolumeKind(const TMountEntry& pMount, const QString& pSysRoot)
{
  // Never destroyed, as the pseudo file systems' set.
  static const QSet<QString>& cRemote = *new QSet<QString>{QStringLiteral("nfs"),
                                                           QStringLiteral("nfs4"),
                                                           QStringLiteral("cifs"),
                                                           QStringLiteral("smb3"),
                                                           QStringLiteral("smbfs"),
                                                           QStringLiteral("ncpfs"),
                                                           QStringLiteral("afs"),
                                                           QStringLiteral("9p"),
                                                           QStringLiteral("ceph"),
                                                           QStringLiteral("glusterfs"),
                                                           QStringLiteral("lustre"),
                                                           QStringLiteral("davfs"),
                                                           QStringLiteral("sshfs"),
                                                           QStringLiteral("fuse.sshfs"),
                                                           QStringLiteral("fuse.glusterfs"),
                                                           QStringLiteral("fuse.rclone"),
                                                           QStringLiteral("fuse.s3fs"),
                                                           QStringLiteral("fuse.cephfs"),
                                                           QStringLiteral("fuse.davfs2"),
                                                           QStringLiteral("fuse.curlftpfs")};
  const QString& lType = pMount.FileSystemType;
  if (cRemote.contains(lType) || IsCloudFileSystemType(lType))
    return TVolumeKind::Remote;
  if (lType == QLatin1String("iso9660") || lType == QLatin1String("udf"))
    return TVolumeKind::CdRom;
  if (lType == QLatin1String("tmpfs") || lType == QLatin1String("ramfs"))
    return TVolumeKind::RamDisk;
  const dev_t lDevice = BlockDeviceOf(pMount);
  if (lDevice != 0 && ReadSysFile(SysDiskFolder(lDevice, pSysRoot) + QStringLiteral("/removable")) == "1")
    return TVolumeKind::Removable;
  // Also the answer when no block device is found or its flag cannot be read.
  return TVolumeKind::Fixed;
}

// Gives the logical block size of the whole disk ("512" becomes 512), or 0 when it is unknown;
// callers must not divide by it unchecked.
int64_t GetDeviceSectorSize(const TMountEntry& pMount, const QString& pSysRoot)
{
  const dev_t lDevice = BlockDeviceOf(pMount);
  if (lDevice == 0)
    return 0;
  bool lOk = false;
  const int64_t lSize =
      ReadSysFile(SysDiskFolder(lDevice, pSysRoot) + QStringLiteral("/queue/logical_block_size")).toLongLong(&lOk);
  return lOk && lSize > 0 ? lSize : 0;
}

int GetVolumeSpace(const QString& pPath, TVolumeSpace& pSpace)
{
  pSpace = TVolumeSpace{};
  if (pPath.isEmpty())
    return ENOENT;
  // A NUL would shorten the path in the C call, and the space of another folder would be reported.
  if (FileNameHasNul(pPath))
    return EINVAL;
  struct statvfs lStat;
  if (::statvfs(EncodeFileName(pPath).constData(), &lStat) != 0)
    return errno;
  // Block counts are in units of f_frsize; f_bsize steps in when a file system leaves that at 0.
  const int64_t lFragment = int64_t(lStat.f_frsize != 0 ? lStat.f_frsize : lStat.f_bsize);
  pSpace.FragmentSize = lFragment;
  // Widened before multiplying: 1,000,000 blocks of 4096 bytes are 4,096,000,000, more than a
  // signed 32-bit number holds.
  pSpace.TotalBytes = int64_t(lStat.f_blocks) * lFragment;
  // f_bavail is what ordinary users may still fill; f_bfree would include the blocks reserved for
  // root.
  pSpace.FreeBytes = int64_t(lStat.f_bavail) * lFragment;
  pSpace.ReadOnly = (lStat.f_flag & ST_RDONLY) != 0;
  return 0;
}

// The result is cleared first, so after false it holds no values of an earlier probe.
bool ProbeVolume(const QString& pDevice, TVolumeProbe& pProbe)
{
  pProbe = TVolumeProbe{};
  if (!IsProbeable(pDevice))
    return false;
  blkid_probe lProbe = blkid_new_probe_from_filename(EncodeFileName(pDevice).constData());
  if (!lProbe)
    return false;
  blkid_probe_enable_superblocks(lProbe, 1);
  blkid_probe_set_superblocks_flags(lProbe,
                                    BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE | BLKID_SUBLKS_VERSION);
  // Only 0 means one clear result; nothing found, an ambiguous device and an error all count as
  // not found.
  const bool lFound = blkid_do_safeprobe(lProbe) == 0;
  if (lFound) {
    const auto lValue = [lProbe](const char* pName) {
      const char* lData = nullptr;
      size_t lLength = 0;
      // A value the file system lacks, such as a label, is left empty and does not fail the probe.
      if (blkid_probe_lookup_value(lProbe, pName, &lData, &lLength) != 0 || !lData)
        return QString();
      // Stops at the first NUL within the reported length, so a closing NUL counted there does not
      // enter the text. The text is copied, as the data belongs to the probe freed below.
      return QString::fromUtf8(lData, qsizetype(::strnlen(lData, lLength)));
    };
    pProbe.Label = lValue("LABEL");
    pProbe.Uuid = lValue("UUID");
    pProbe.Type = lValue("TYPE");
    pProbe.Version = lValue("VERSION");
  }
  blkid_free_probe(lProbe);
  return lFound;
}

// Takes the last eight hexadecimal digits and ignores separators: "1A2B-3C4D" gives 0x1A2B3C4D,
// and a UUID ending in "0123456789ab" gives 0x456789AB. With fewer than eight digits the answer is
// 0.
uint32_t SerialNumberFromUuid(const QString& pUuid)
{
  QString lDigits;
  for (QChar lChar : pUuid)
    if (lChar.isDigit() || (lChar.toLower() >= QLatin1Char('a') && lChar.toLower() <= QLatin1Char('f')))
      lDigits.append(lChar);
  if (lDigits.size() < 8)
    return 0;
  bool lOk = false;
  const uint32_t lSerial = lDigits.right(8).toUInt(&lOk, 16);
  return lOk ? lSerial : 0;
}

bool HasNtfsBootSector(const QString& pDevice)
{
  if (!IsProbeable(pDevice))
    return false;
  const int lFile = ::open(EncodeFileName(pDevice).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (lFile < 0)
    return false;
  // Three bytes of jump code and the eight of the name at offset 3 make 11.
  char lHead[11] = {};
  ssize_t lRead;
  // A signal may interrupt the read before any byte arrives; that is no failure, so it is
  // repeated.
  do
    lRead = ::pread(lFile, lHead, sizeof lHead, 0);
  while (lRead < 0 && errno == EINTR);
  ::close(lFile);
  // An image shorter than 11 bytes gives a short read and thus false.
  return lRead == ssize_t(sizeof lHead) && std::memcmp(lHead + 3, "NTFS    ", 8) == 0;
}

// The caller owns the descriptor and must close it. On failure it is -1 with errno set, also when
// the source is refused before any open.
int OpenVolumeSource(const TMountEntry& pMount, int pExtraFlags)
{
  if (!IsProbeable(pMount.Source)) {
    errno = ENODEV;
    return -1;
  }
  // Only these three extra flags get through, so a caller cannot turn this into an open for
  // writing, creating or truncating.
  const int lFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (pExtraFlags & (O_DIRECT | O_NOATIME | O_NONBLOCK));
  return ::open(EncodeFileName(pMount.Source).constData(), lFlags);
}

// Tries a real open instead of judging mode bits, so access lists and read errors count too. The
// folder must be readable, a link to one is followed, and a file gives ENOTDIR.
int CheckFolderAccess(const QString& pPath)
{
  if (pPath.isEmpty())
    return ENOENT;
  if (FileNameHasNul(pPath))
    return EINVAL;
  const int lFolder = ::open(EncodeFileName(pPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lFolder < 0)
    return errno;
  ::close(lFolder);
  return 0;
}
