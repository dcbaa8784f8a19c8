/*
 * Checks how mount tables are parsed and searched, and what is derived from an entry: whether it
 * is a drive, its kind, sector size, serial number, free space and label. Most tests feed fixed
 * text through ParseMountInfo and pass the resulting list on to the lookup functions, so the
 * results do not depend on the machine. Where a device has to be looked up, a fixture builds a
 * small sysfs tree in a temporary folder and hands its path to the function under test. The last
 * tests use the real system: the mount table of this process, temporary folders, image files and a
 * child without privileges. They skip what the machine does not offer, such as a mounted /proc or
 * mkfs.ext4.
 */
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// A mount table as the kernel writes it: optional fields, escapes, stacked mounts,
// pseudo file systems, and lines that do not parse.
const QByteArray cMountInfo = "28 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
                              "22 28 0:21 / /proc rw,nosuid - proc proc rw\n"
                              "23 28 0:22 / /sys rw - sysfs sysfs rw\n"
                              "32 23 0:29 / /sys/fs/cgroup rw - tmpfs tmpfs rw,mode=755\n"
                              "33 32 0:30 / /sys/fs/cgroup/cpu rw - cgroup cgroup rw,cpu\n"
                              "26 28 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
                              "31 26 0:28 / /dev/shm rw shared:4 master:2 - tmpfs tmpfs2 rw\n"
                              "40 28 8:17 / /media/usb\\040stick ro,nosuid - vfat /dev/sdb1 rw,fmask=0022\n"
                              "41 28 0:45 /export /net/back\\134slash rw - nfs4 server:/export rw,vers=4.2\n"
                              "42 28 0:46 / /mnt/\xff\xfe rw - fuse.sshfs user@host: rw\n"
                              "43 28 11:0 / /cdrom ro - iso9660 /dev/sr0 ro\n"
                              "44 28 8:1 / /data rw - ext4 /dev/sda1 rw\n"
                              "45 44 8:2 / /data/sub rw - xfs /dev/sda2 rw\n"
                              "46 28 8:3 / /database rw - btrfs /dev/sda3 rw\n"
                              "this line does not parse\n"
                              "47 28 8:4 / relative rw - ext4 /dev/sda4 rw\n"
                              "48 28 x:4 / /bad rw - ext4 /dev/sda4 rw\n"
                              "49 28 8:5 / /nosep rw ext4 /dev/sda5 rw\n"
                              "\n";

// Finds an entry by its exact mount point. A missing one is recorded as a failure and answered
// with a default entry, so the calling test goes on and reports its other checks too.
TMountEntry EntryAt(const QList<TMountEntry>& pTable, const QString& pMountPoint)
{
  // Searched from the end, so of stacked mounts the top one is found: for /dev/shm that is mount
  // 31, not 26.
  for (qsizetype i = pTable.size() - 1; i >= 0; --i)
    if (pTable.at(i).MountPoint == pMountPoint)
      return pTable.at(i);
  ADD_FAILURE() << "no mount at " << pMountPoint.toStdString();
  return TMountEntry();
}

TEST(VolumesTest, ParsesTheMountTableAndSkipsWhatDoesNotParse)
{
  const QList<TMountEntry> lTable = ParseMountInfo(cMountInfo);
  // Of the lines above, 14 parse. Dropped are the plain sentence, the relative mount point, the
  // device number "x:4", the line without the " - " separator and the empty line. The check is
  // fatal because the fixed indexes below rely on this count.
  ASSERT_EQ(lTable.size(), 14);
  const TMountEntry& lRoot = lTable.at(0);
  EXPECT_EQ(lRoot.MountId, 28);
  EXPECT_EQ(lRoot.ParentId, 1);
  EXPECT_EQ(lRoot.Device, makedev(254, 0));
  EXPECT_EQ(lRoot.Root, QStringLiteral("/"));
  EXPECT_EQ(lRoot.MountPoint, QStringLiteral("/"));
  EXPECT_EQ(lRoot.FileSystemType, QStringLiteral("ext4"));
  EXPECT_EQ(lRoot.Source, QStringLiteral("/dev/vda"));
  EXPECT_FALSE(lRoot.ReadOnly);
  // Two optional fields before the separator.
  const TMountEntry lShm = lTable.at(6);
  // Index 6 is the second /dev/shm line. Its fields "shared:4 master:2" must both be skipped, or
  // the type and source would be read from the wrong columns.
  EXPECT_EQ(lShm.MountId, 31);
  EXPECT_EQ(lShm.Source, QStringLiteral("tmpfs2"));
  // The table holds the name as usb\040stick; it is found here under its unescaped form, with a
  // space.
  const TMountEntry lUsb = EntryAt(lTable, QStringLiteral("/media/usb stick"));
  // The mount's own options say ro while the options of the file system say rw, so a read-only
  // mount of a writable file system counts as read-only.
  EXPECT_TRUE(lUsb.ReadOnly);
  EXPECT_EQ(lUsb.SuperOptions, QStringLiteral("rw,fmask=0022"));
  const TMountEntry lNfs = EntryAt(lTable, QStringLiteral("/net/back\\slash"));
  // Only a part of the file system is mounted here, so the root differs from "/".
  EXPECT_EQ(lNfs.Root, QStringLiteral("/export"));
  EXPECT_EQ(lNfs.Source, QStringLiteral("server:/export"));
  // Bytes that are not UTF-8 come through the file-name codec and go back unchanged.
  const TMountEntry lSsh = lTable.at(9);
  EXPECT_EQ(EncodeFileName(lSsh.MountPoint), QByteArray("/mnt/\xff\xfe"));
}

TEST(VolumesTest, UndoesOctalEscapesOnly)
{
  // An escape is a backslash and exactly three octal digits: \040 is 32, a space, and \101 is 65,
  // an "A". Anything else stays as it is: \04 has too few digits, 8 and 9 in \089 are not octal,
  // and a backslash at the end has nothing after it.
  const struct
  {
    QByteArray Field;
    QByteArray Expected;
  } cCases[] = {
      {"/a\\040b", "/a b"},         {"/tab\\011x", "/tab\tx"},      {"/nl\\012", "/nl\n"},
      {"\\134\\134", "\\\\"},       {"/no\\escape", "/no\\escape"}, {"/short\\04", "/short\\04"},
      {"/nine\\089", "/nine\\089"}, {"/end\\", "/end\\"},           {"/plain", "/plain"},
      {"\\101\\102", "AB"},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(UnescapeMountField(lCase.Field), lCase.Expected) << lCase.Field.constData();
}

TEST(VolumesTest, FindsTheMountWithTheLongestMountPointPrefix)
{
  const QList<TMountEntry> lTable = ParseMountInfo(cMountInfo);
  // A prefix counts only up to the end of a path component. "/data/subway" begins with "/data/sub"
  // but belongs to "/data", and "/datax" belongs to "/". "/media/usb" is shorter than the mount
  // point "/media/usb stick" and so falls to "/" as well.
  const struct
  {
    const char* Path;
    const char* MountPoint;
  } cCases[] = {
      {"/data", "/data"},
      {"/data/", "/data"},
      {"/data/x/y", "/data"},
      {"/data/sub", "/data/sub"},
      {"/data/sub/z", "/data/sub"},
      {"/data/subway", "/data"},
      {"/database/x", "/database"},
      {"/datax", "/"},
      {"/", "/"},
      {"/media/usb stick/a", "/media/usb stick"},
      {"/media/usb", "/"},
  };
  for (const auto& lCase : cCases) {
    const std::optional<TMountEntry> lMount = FindMountForPath(lTable, QString::fromUtf8(lCase.Path));
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(lMount) << lCase.Path;
    EXPECT_EQ(lMount->MountPoint, QString::fromUtf8(lCase.MountPoint)) << lCase.Path;
  }
  // Stacked mounts: the one listed last is on top.
  EXPECT_EQ(FindMountForPath(lTable, QStringLiteral("/dev/shm/x"))->MountId, 31);
  // Even with "/" in the table a relative path has no mount, and an empty table has none for any
  // path.
  EXPECT_FALSE(FindMountForPath(lTable, QStringLiteral("relative/path")));
  EXPECT_FALSE(FindMountForPath({}, QStringLiteral("/data")));
  EXPECT_EQ(FindMountById(lTable, 45)->MountPoint, QStringLiteral("/data/sub"));
  EXPECT_FALSE(FindMountById(lTable, 4711));
}

TEST(VolumesTest, DrivesAreTheMountsWithoutPseudoFileSystems)
{
  // Of the 14 entries nine remain: /proc, /sys and the two cgroup mounts are dropped, and the two
  // mounts on /dev/shm count as one.
  const QList<TMountEntry> lDrives = ListDrives(ParseMountInfo(cMountInfo));
  QStringList lPoints;
  for (const TMountEntry& lDrive : lDrives)
    lPoints.append(lDrive.MountPoint);
  // /sys/fs/cgroup is a tmpfs inside sysfs: part of the pseudo tree. /dev/shm once, the top.
  EXPECT_EQ(lPoints,
            (QStringList{QStringLiteral("/"), QStringLiteral("/dev/shm"), QStringLiteral("/media/usb stick"),
                         QStringLiteral("/net/back\\slash"), DecodeFileName("/mnt/\xff\xfe"), QStringLiteral("/cdrom"),
                         QStringLiteral("/data"), QStringLiteral("/data/sub"), QStringLiteral("/database")}));
  // The position in the list does not tell which of the stacked mounts was kept; the id does.
  EXPECT_EQ(lDrives.at(1).MountId, 31);

  // The types that make a mount pseudo by name alone. A tmpfs is not among them, so the one on
  // /sys/fs/cgroup is left out for its place in the tree and not for its type.
  for (const char* lType :
       {"proc", "sysfs", "cgroup", "cgroup2", "devtmpfs", "devpts", "securityfs", "debugfs", "tracefs", "pstore", "bpf",
        "mqueue", "hugetlbfs", "configfs", "fusectl", "binfmt_misc", "autofs", "efivarfs"})
    EXPECT_TRUE(IsPseudoFileSystemType(QString::fromLatin1(lType))) << lType;
  // tmpfs and ramfs hold files of the user, so they count as real file systems. An empty type is
  // not pseudo either.
  for (const char* lType : {"ext4", "tmpfs", "ramfs", "nfs4", "vfat", "overlay", "fuseblk", "btrfs", ""})
    EXPECT_FALSE(IsPseudoFileSystemType(QString::fromLatin1(lType))) << lType;
  // Cloud clients' and phones' file systems by their FUSE subtype; the plain types are neither.
  for (const char* lType : {"fuse.rclone", "fuse.s3fs", "fuse.gcsfuse", "fuse.onedriver"})
    EXPECT_TRUE(IsCloudFileSystemType(QString::fromLatin1(lType))) << lType;
  for (const char* lType : {"fuse.jmtpfs", "fuse.simple-mtpfs", "fuse.ifuse"})
    EXPECT_TRUE(IsMobileDeviceFileSystemType(QString::fromLatin1(lType))) << lType;
  // A bare "fuse" or another subtype must not be taken for a cloud client or a phone: the subtype
  // decides, not the prefix.
  for (const char* lType : {"fuse", "fuse.sshfs", "nfs4", "fuse.gvfsd-fuse", "ext4", ""}) {
    EXPECT_FALSE(IsCloudFileSystemType(QString::fromLatin1(lType))) << lType;
    EXPECT_FALSE(IsMobileDeviceFileSystemType(QString::fromLatin1(lType))) << lType;
  }
}

// A sysfs tree as the kernel lays it out for a removable stick with a partition (8:17),
// a fixed whole disk (8:0), a partition of it (8:1) and a CD drive with 2,048-byte
// sectors (11:0).
class FakeSysTest : public ::testing::Test
{
protected:
  // The flag "removable" stands only in the folder of a whole disk, as in sysfs. For a partition
  // such as sdb1 it has to be found one level up, in sdb.
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    Write(QStringLiteral("block/sdb/removable"), "1\n");
    Write(QStringLiteral("block/sdb/sdb1/partition"), "1\n");
    Write(QStringLiteral("block/sda/removable"), "0\n");
    Write(QStringLiteral("block/sda/sda1/partition"), "1\n");
    Write(QStringLiteral("block/sr0/removable"), "1\n");
    Write(QStringLiteral("block/sr0/queue/logical_block_size"), "2048\n");
    ASSERT_TRUE(QDir(fDir.path()).mkpath(QStringLiteral("dev/block")));
    // The targets are relative to dev/block, so two steps up lead to the root of the fake tree.
    // The link names are major:minor, the form in which a device number is looked up.
    Link(QStringLiteral("../../block/sdb/sdb1"), QStringLiteral("dev/block/8:17"));
    Link(QStringLiteral("../../block/sda"), QStringLiteral("dev/block/8:0"));
    Link(QStringLiteral("../../block/sda/sda1"), QStringLiteral("dev/block/8:1"));
    Link(QStringLiteral("../../block/sr0"), QStringLiteral("dev/block/11:0"));
  }
  // Creates the parent folders as needed. It returns void because the ASSERT macros leave the
  // function with a plain return. The file is closed, and its content written out, when lFile goes
  // out of scope.
  void Write(const QString& pRelative, const QByteArray& pContent)
  {
    const QString lPath = fDir.filePath(pRelative);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lPath).path()));
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(pContent);
  }
  // The target is stored in the link as given and resolved from the link's own folder, not from
  // the working folder.
  void Link(const QString& pTarget, const QString& pRelative)
  {
    ASSERT_EQ(::symlink(EncodeFileName(pTarget).constData(), EncodeFileName(fDir.filePath(pRelative)).constData()), 0);
  }
  // Builds an entry without parsing, for tests in which only type, device and source matter; the
  // mount point is a filler.
  static TMountEntry Mount(const char* pType, dev_t pDevice, const char* pSource = "none")
  {
    TMountEntry lEntry;
    lEntry.MountPoint = QStringLiteral("/m");
    lEntry.FileSystemType = QString::fromLatin1(pType);
    lEntry.Device = pDevice;
    lEntry.Source = QString::fromLatin1(pSource);
    return lEntry;
  }
  // Root of the fake tree. GoogleTest makes a new fixture object for each test, so each one has a
  // tree of its own, removed with the object.
  QTemporaryDir fDir;
};

// One mount of each kind, as the kernel lists them.
const QByteArray cKindsMountInfo = "1 0 0:50 / /nfs rw - nfs srv:/a rw\n"
                                   "2 0 0:51 / /nfs4 rw - nfs4 srv:/b rw\n"
                                   "3 0 0:52 / /cifs rw - cifs //srv/c rw\n"
                                   "4 0 0:53 / /smb3 rw - smb3 //srv/d rw\n"
                                   "5 0 0:54 / /sshfs rw - fuse.sshfs user@srv: rw\n"
                                   "6 0 0:55 / /9p rw - 9p host rw\n"
                                   "7 0 11:0 / /cd rw - iso9660 /dev/sr0 ro\n"
                                   "8 0 11:0 / /dvd rw - udf /dev/sr0 ro\n"
                                   "9 0 0:24 / /tmp rw - tmpfs tmpfs rw\n"
                                   "10 0 0:25 / /ram rw - ramfs ramfs rw\n"
                                   "11 0 8:17 / /media/stick rw - vfat /dev/sdb1 rw\n"
                                   "12 0 8:0 / /disk rw - ext4 /dev/sda rw\n"
                                   "13 0 8:1 / /part rw - ext4 /dev/sda1 rw\n"
                                   "14 0 0:45 / /btrfs rw - btrfs none rw\n"
                                   "15 0 9:9 / /unlisted rw - xfs /dev/md9 rw\n"
                                   "16 0 0:56 / /gcs rw - fuse.gcsfuse bucket rw\n"
                                   "17 0 0:57 / /phone rw - fuse.jmtpfs jmtpfs rw\n";

TEST_F(FakeSysTest, DriveKindsFollowTheTypeAndSysfs)
{
  // The type comes first where it settles the kind: /cd and /dvd lie on sr0, whose flag
  // "removable" is 1, and are still CD drives. Block devices follow sysfs: 8:17 leads to sdb1 and
  // from there to the 1 of sdb, 8:1 to the 0 of sda. 0:45 and 9:9 have no link in the tree and
  // count as fixed.
  const struct
  {
    const char* MountPoint;
    TVolumeKind Expected;
  } cCases[] = {
      {"/nfs", TVolumeKind::Remote},
      {"/nfs4", TVolumeKind::Remote},
      {"/cifs", TVolumeKind::Remote},
      {"/smb3", TVolumeKind::Remote},
      {"/sshfs", TVolumeKind::Remote},
      {"/9p", TVolumeKind::Remote},
      {"/cd", TVolumeKind::CdRom},
      {"/dvd", TVolumeKind::CdRom},
      {"/tmp", TVolumeKind::RamDisk},
      {"/ram", TVolumeKind::RamDisk},
      {"/media/stick", TVolumeKind::Removable},
      {"/disk", TVolumeKind::Fixed},
      {"/part", TVolumeKind::Fixed},
      {"/btrfs", TVolumeKind::Fixed},
      {"/unlisted", TVolumeKind::Fixed},
      // A cloud client's mount is a network file system; a phone's is no block device.
      {"/gcs", TVolumeKind::Remote},
      {"/phone", TVolumeKind::Fixed},
  };
  const QList<TMountEntry> lTable = ParseMountInfo(cKindsMountInfo);
  // Ties the two lists together: a mount added to the text without an expected kind fails here.
  ASSERT_EQ(lTable.size(), qsizetype(std::size(cCases)));
  for (const auto& lCase : cCases) {
    // This table has no mount on "/", so a lookup that misses its entry gives no result instead of
    // a wrong one.
    const std::optional<TMountEntry> lMount = FindMountForPath(lTable, QString::fromLatin1(lCase.MountPoint));
    ASSERT_TRUE(lMount) << lCase.MountPoint;
    // The second argument stands in for the sysfs root, so the device numbers are looked up in the
    // fake tree and not among the disks of this machine.
    EXPECT_EQ(GetVolumeKind(*lMount, fDir.path()), lCase.Expected) << lCase.MountPoint;
  }
}

TEST_F(FakeSysTest, SectorSizeComesFromTheDisk)
{
  // The size is read from queue/logical_block_size of the disk. 0 stands for unknown: sda has no
  // such file, and 0:24 is no device of the tree.
  EXPECT_EQ(GetDeviceSectorSize(Mount("iso9660", makedev(11, 0)), fDir.path()), 2048);
  EXPECT_EQ(GetDeviceSectorSize(Mount("ext4", makedev(8, 1)), fDir.path()), 0); // not listed
  EXPECT_EQ(GetDeviceSectorSize(Mount("tmpfs", makedev(0, 24)), fDir.path()), 0);
}

TEST(VolumesTest, SerialNumbersAreTheLastEightDigitsOfTheUuid)
{
  // Hyphens are left out before the digits are counted. The 16 digits 1A2B3C4D5E6F7081 give
  // 5E6F7081, and a long UUID ending in 0123456789ab gives 456789AB. "12-34" has four digits,
  // fewer than eight, and gives 0 like an empty one.
  EXPECT_EQ(SerialNumberFromUuid(QStringLiteral("ABCD-1234")), 0xABCD1234u);
  EXPECT_EQ(SerialNumberFromUuid(QStringLiteral("1A2B3C4D5E6F7081")), 0x5E6F7081u);
  EXPECT_EQ(SerialNumberFromUuid(QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-0123456789ab")), 0x456789ABu);
  EXPECT_EQ(SerialNumberFromUuid(QStringLiteral("12-34")), 0u);
  EXPECT_EQ(SerialNumberFromUuid(QString()), 0u);
}

TEST(VolumesTest, TheRealTableAnswersForThisProcess)
{
  // Starts at -1 so that the 0 below must have been set by the call.
  int lError = -1;
  const QList<TMountEntry> lTable = ReadMountTable(&lError);
  EXPECT_EQ(lError, 0);
  ASSERT_FALSE(lTable.isEmpty());
  EXPECT_TRUE(IsMountPoint(QStringLiteral("/")));

  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  // The folder lies on some mount but is not itself the place where one is mounted.
  EXPECT_FALSE(IsMountPoint(lDir.path()));
  EXPECT_FALSE(IsPseudoFileSystemMountPoint(lDir.path()));
  // A missing path is answered for its nearest existing parent.
  TMountIdentity lFolder, lMissing;
  // The identity of the existing folder is the reference; two missing levels below it must give
  // the same mount and device.
  ASSERT_EQ(GetMountIdentity(lDir.path(), lFolder), 0);
  ASSERT_EQ(GetMountIdentity(lDir.path() + QStringLiteral("/missing/deeper"), lMissing), 0);
  EXPECT_EQ(lMissing.MountId, lFolder.MountId);
  EXPECT_EQ(lMissing.Device, lFolder.Device);
  const std::optional<TMountEntry> lMount = FindMountOfPath(lDir.path());
  ASSERT_TRUE(lMount);
  // The id is optional and is compared only where the system supplied one.
  if (lFolder.MountId) {
    EXPECT_EQ(lMount->MountId, *lFolder.MountId);
  }

  const std::optional<TMountEntry> lProc = FindMountOfPath(QStringLiteral("/proc"));
  // Leaves the test here if there is no /proc, as in some containers. The checks above have run by
  // then; those below all need it.
  if (!lProc || lProc->FileSystemType != QLatin1String("proc"))
    GTEST_SKIP() << "/proc is not mounted here";
  EXPECT_TRUE(IsMountPoint(QStringLiteral("/proc")));
  EXPECT_TRUE(IsPseudoFileSystemMountPoint(QStringLiteral("/proc")));
  EXPECT_TRUE(IsPseudoFileSystemMountPoint(lTable, QStringLiteral("/proc")));
  // The question is whether the path is itself the mount point of a pseudo file system. /proc/self
  // lies inside one and is therefore answered with no, while a slash at the end makes no
  // difference.
  EXPECT_FALSE(IsPseudoFileSystemMountPoint(lTable, QStringLiteral("/proc/self")));
  EXPECT_TRUE(IsPseudoFileSystemMountPoint(QStringLiteral("/proc/")));
  EXPECT_FALSE(IsPseudoFileSystemMountPoint(QStringLiteral("/")));
  for (const TMountEntry& lDrive : ListDrives())
    EXPECT_NE(lDrive.MountPoint, QStringLiteral("/proc"));
}

TEST(VolumesTest, SpaceAndFolderAccess)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  TVolumeSpace lSpace;
  ASSERT_EQ(GetVolumeSpace(lDir.path(), lSpace), 0);
  EXPECT_GT(lSpace.TotalBytes, 0);
  EXPECT_GE(lSpace.FreeBytes, 0);
  EXPECT_LE(lSpace.FreeBytes, lSpace.TotalBytes);
  EXPECT_GT(lSpace.FragmentSize, 0);
  // lSpace still holds the real numbers of the first call, so the -1 values below show that a
  // failure resets them.
  EXPECT_EQ(GetVolumeSpace(lDir.path() + QStringLiteral("/missing"), lSpace), ENOENT);
  EXPECT_EQ(lSpace.TotalBytes, -1);
  EXPECT_EQ(lSpace.FreeBytes, -1);

  const QString lFile = lDir.filePath(QStringLiteral("file"));
  // The temporary QFile is closed at the end of the statement and leaves an empty file behind.
  ASSERT_TRUE(QFile(lFile).open(QIODevice::WriteOnly));
  // The unprivileged child must be able to reach the folder (QTemporaryDir makes it 0700).
  ASSERT_EQ(::chmod(EncodeFileName(lDir.path()).constData(), 0755), 0);
  const QString lLocked = lDir.filePath(QStringLiteral("locked"));
  // Mode 0 gives nobody access. The umask can only take bits away, so the mode is the same under
  // any umask.
  ASSERT_EQ(::mkdir(EncodeFileName(lLocked).constData(), 0), 0);
  EXPECT_EQ(CheckFolderAccess(lDir.path()), 0);
  EXPECT_EQ(CheckFolderAccess(lDir.path() + QStringLiteral("/missing")), ENOENT);
  // The path exists but is no folder, which is told apart from a missing one.
  EXPECT_EQ(CheckFolderAccess(lFile), ENOTDIR);
  EXPECT_EQ(CheckFolderAccess(QString()), ENOENT);
  // Run as another user because root passes the permission check and would get 0 here.
  EXPECT_EQ(RunUnprivileged([lLocked] { return CheckFolderAccess(lLocked); }), EACCES);
  ::chmod(EncodeFileName(lLocked).constData(), 0700);
}

TEST(VolumesTest, NtfsBootSectorIsReadFromImagesOnly)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  // Writes a sector of 512 zero bytes with the given name at offset 3, behind the three bytes of
  // the jump instruction, and returns its path. The name replaces as many bytes as it has, so the
  // size stays 512. The file is closed when the lambda returns, so the reader sees it complete.
  const auto lImage = [&lDir](const QString& pName, const QByteArray& pOem) {
    QByteArray lSector(512, '\0');
    lSector.replace(3, pOem.size(), pOem);
    QFile lFile(lDir.filePath(pName));
    EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lSector);
    return lFile.fileName();
  };
  // The name field has eight bytes, padded with spaces. "NTFS2   " shows that beginning with NTFS
  // is not enough.
  EXPECT_TRUE(HasNtfsBootSector(lImage(QStringLiteral("ntfs.img"), "NTFS    ")));
  EXPECT_FALSE(HasNtfsBootSector(lImage(QStringLiteral("fat.img"), "MSDOS5.0")));
  EXPECT_FALSE(HasNtfsBootSector(lImage(QStringLiteral("ntfs2.img"), "NTFS2   ")));
  QFile lShort(lDir.filePath(QStringLiteral("short.img")));
  ASSERT_TRUE(lShort.open(QIODevice::WriteOnly));
  // Seven bytes: the jump and the first four letters of the name. The file ends within the name
  // field, so there is no match.
  lShort.write("\xEB\x52\x90NTFS");
  lShort.close();
  EXPECT_FALSE(HasNtfsBootSector(lShort.fileName()));
  EXPECT_FALSE(HasNtfsBootSector(lDir.filePath(QStringLiteral("missing"))));
  // A FIFO is never opened (an open would wait for a writer).
  const QString lFifo = lDir.filePath(QStringLiteral("fifo"));
  ASSERT_EQ(::mkfifo(EncodeFileName(lFifo).constData(), 0600), 0);
  EXPECT_FALSE(HasNtfsBootSector(lFifo));
  TVolumeProbe lProbe;
  // The probe must refuse the FIFO as well; if it waited for a writer, the test would hang here.
  EXPECT_FALSE(ProbeVolume(lFifo, lProbe));
  TMountEntry lMount;
  lMount.Source = lFifo;
  // Cleared so that ENODEV below can only come from this call.
  errno = 0;
  EXPECT_EQ(OpenVolumeSource(lMount), -1);
  EXPECT_EQ(errno, ENODEV);
  // The source of a network mount is no local device and cannot be opened.
  lMount.Source = QStringLiteral("server:/export");
  EXPECT_EQ(OpenVolumeSource(lMount), -1);
  // An image in a regular file is accepted as a source, as for a loop mount.
  lMount.Source = lDir.filePath(QStringLiteral("ntfs.img"));
  // The descriptor belongs to the caller, who has to close it.
  const int lOpened = OpenVolumeSource(lMount);
  EXPECT_GE(lOpened, 0);
  if (lOpened >= 0)
    ::close(lOpened);
  EXPECT_FALSE(ProbeVolume(QStringLiteral("server:/export"), lProbe));
}

TEST(VolumesTest, ProbesLabelAndUuidOfAnImage)
{
  QString lMkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"));
  // The folders for system programs are often missing from the PATH of an ordinary user, so they
  // are searched in a second step.
  if (lMkfs.isEmpty())
    lMkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.ext4"),
                                           {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
  if (lMkfs.isEmpty())
    GTEST_SKIP() << "mkfs.ext4 is not installed";
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lImage = lDir.filePath(QStringLiteral("ext4.img"));
  QFile lFile(lImage);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  // Gives the image its 4 MiB without writing data; mkfs.ext4 takes the size of the file system
  // from it.
  ASSERT_TRUE(lFile.resize(4 * 1024 * 1024));
  lFile.close();
  // -F makes mkfs.ext4 accept a regular file in place of a block device. Label and UUID are given
  // so that the probe has known values to return.
  const TProgramRun lMade =
      RunProgram(lMkfs, {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-L"), QStringLiteral("Backup 1"),
                         QStringLiteral("-U"), QStringLiteral("0f1e2d3c-aaaa-bbbb-cccc-0123456789ab"), lImage});
  ASSERT_TRUE(lMade.Started);
  ASSERT_EQ(lMade.ExitCode, 0) << lMade.Errors.toStdString();
  TVolumeProbe lProbe;
  ASSERT_TRUE(ProbeVolume(lImage, lProbe));
  EXPECT_EQ(lProbe.Label, QStringLiteral("Backup 1"));
  EXPECT_EQ(lProbe.Type, QStringLiteral("ext4"));
  // The fixed UUID ends in 0123456789ab, so its last eight digits are 456789ab.
  EXPECT_EQ(SerialNumberFromUuid(lProbe.Uuid), 0x456789ABu);
  EXPECT_FALSE(HasNtfsBootSector(lImage));
  // Without read access there is no label and no error (the folder itself is reachable).
  ASSERT_EQ(::chmod(EncodeFileName(lDir.path()).constData(), 0755), 0);
  // Only the owner may read the image now, so for the child the file permission is what stops the
  // probe.
  ASSERT_EQ(::chmod(EncodeFileName(lImage).constData(), 0600), 0);
  // Runs in the child and reports through its result: 1 if the probe succeeded or left a label, 0
  // if it did neither.
  EXPECT_EQ(RunUnprivileged([lImage] {
              TVolumeProbe lOther;
              return ProbeVolume(lImage, lOther) || !lOther.Label.isEmpty() ? 1 : 0;
            }),
            0);
}

} // namespace
