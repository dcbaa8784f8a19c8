// User quotas through quotactl on an ext4 image made inside the test's own temporary folder
// and loop-mounted with user and group quotas (mount -o loop,usrquota,grpquota), in a mount
// namespace of the program's own (ctest runs it through scripts/run-in-mount-namespace):
// limits we set are read back and are what repquota reports (where the quota tools are
// missing, the values set are the comparison), what we read equals repquota's report for
// each user, and a file system without quotas answers "not supported". The image is
// unmounted, its loop device freed and its folder removed when the fixture goes, whatever
// the test did; a test checks that nothing stays behind. Skipped where the run is not root,
// there are no loop devices, or the kernel refuses the mount.
#include "platform/Platform.Quotas.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// One user's line of "repquota -u -n -p": blocks in KiB, then files.
struct TReportedQuota
{
  int64_t UsedKiB = 0, SoftKiB = 0, HardKiB = 0;
  int64_t UsedFiles = 0, SoftFiles = 0, HardFiles = 0;
  bool operator==(const TReportedQuota&) const = default;
};

void PrintTo(const TReportedQuota& q, std::ostream* pStream)
{
  *pStream << "{" << q.UsedKiB << " KiB, soft " << q.SoftKiB << ", hard " << q.HardKiB << "; " << q.UsedFiles
           << " files, soft " << q.SoftFiles << ", hard " << q.HardFiles << "}";
}

TReportedQuota AsReported(const TUserDiskQuota& pQuota)
{
  // repquota shows the space used in KiB rounded up
  return {(pQuota.UsedBytes + 1023) / 1024,
          pQuota.SoftLimitBytes / 1024,
          pQuota.HardLimitBytes / 1024,
          pQuota.UsedFiles,
          pQuota.SoftLimitFiles,
          pQuota.HardLimitFiles};
}

// The mount points of a mount table in /proc (the fifth field of each line of mountinfo).
QStringList MountPointsOf(const QString& pMountInfo)
{
  QStringList lResult;
  QFile lFile(pMountInfo);
  if (!lFile.open(QIODevice::ReadOnly))
    return lResult;
  for (const QByteArray& lLine : lFile.readAll().split('\n')) {
    const QList<QByteArray> lFields = lLine.split(' ');
    if (lFields.size() > 4)
      lResult.append(QString::fromUtf8(lFields[4]));
  }
  return lResult;
}

// Whether this process has a mount namespace other than the first process's.
bool InMountNamespaceOfItsOwn()
{
  const QString lOwn = QFile::symLinkTarget(S("/proc/self/ns/mnt"));
  const QString lFirst = QFile::symLinkTarget(S("/proc/1/ns/mnt"));
  return !lOwn.isEmpty() && !lFirst.isEmpty() && lOwn != lFirst;
}

// The loop devices whose backing file is pImage.
QStringList LoopDevicesOf(const QString& pImage)
{
  QStringList lResult;
  const QDir lBlocks(S("/sys/block"));
  for (const QString& lDevice : lBlocks.entryList({S("loop*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile lBacking(lBlocks.filePath(lDevice + S("/loop/backing_file")));
    if (lBacking.open(QIODevice::ReadOnly) && QString::fromUtf8(lBacking.readAll().trimmed()).startsWith(pImage))
      lResult.append(lDevice);
  }
  return lResult;
}

// An ext4 image in a temporary folder, mounted there through a loop device of its own
// (mount -o loop: the device is freed with the mount). Skipped (Reason) where the run is not
// root, there are no loop devices or tools, or the kernel refuses the mount; unmounted and
// removed when the fixture goes, whatever the test did.
class TLoopVolume
{
public:
  TLoopVolume(const QStringList& pMakeOptions, const QString& pMountOptions)
  {
    if (!IsRunningAsRoot()) {
      fReason = "mounting a loop image needs root";
      return;
    }
    if (!QFileInfo::exists(S("/dev/loop-control"))) {
      fReason = "there are no loop devices here (/dev/loop-control is missing)";
      return;
    }
    for (const char* lTool : {"mkfs.ext4", "mount", "umount"})
      if (QStandardPaths::findExecutable(QString::fromLatin1(lTool),
                                         {S("/usr/sbin"), S("/sbin"), S("/usr/bin"), S("/bin")})
              .isEmpty()) {
        fReason = std::string(lTool) + " is not installed";
        return;
      }
    if (!fFolder.isValid()) {
      fError = "no temporary folder";
      return;
    }
    // others may pass through to the mount point (the unprivileged checks)
    QFile::setPermissions(fFolder.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    fImage = fFolder.filePath(S("volume.img"));
    fMountPoint = fFolder.filePath(S("mnt"));
    QFile lImage(fImage);
    if (!lImage.open(QIODevice::WriteOnly) || !lImage.resize(32 << 20)) {
      fError = "the image file could not be made";
      return;
    }
    lImage.close();
    const TProgramRun lMake =
        RunProgram(S("mkfs.ext4"), QStringList{S("-q"), S("-F")} + pMakeOptions + QStringList{fImage});
    if (!lMake.Succeeded()) {
      fError = "mkfs.ext4 failed: " + lMake.Errors.toStdString();
      return;
    }
    if (!QDir().mkpath(fMountPoint)) {
      fError = "no mount point";
      return;
    }
    const QString lOptions = pMountOptions.isEmpty() ? S("loop") : S("loop,") + pMountOptions;
    const TProgramRun lMount = RunProgram(S("mount"), {S("-t"), S("ext4"), S("-o"), lOptions, fImage, fMountPoint});
    if (!lMount.Succeeded()) {
      fReason = "the image could not be mounted with \"" + lOptions.toStdString() +
                "\" (without loop devices to spare, or a kernel without quota support: CONFIG_QUOTA, "
                "CONFIG_QFMT_V2): " +
                lMount.Errors.trimmed().toStdString();
      return;
    }
    fMounted = true;
  }

  ~TLoopVolume()
  {
    if (fMounted && !RunProgram(S("umount"), {fMountPoint}).Succeeded())
      RunProgram(S("umount"), {S("-l"), fMountPoint});
  }
  TLoopVolume(const TLoopVolume&) = delete;
  TLoopVolume& operator=(const TLoopVolume&) = delete;

  bool Mounted() const { return fMounted; }
  const std::string& Reason() const { return fReason; } // why the test is skipped
  const std::string& Error() const { return fError; }   // why the fixture failed
  const QString& MountPoint() const { return fMountPoint; }
  const QString& Image() const { return fImage; }
  QString Folder() const { return fFolder.path(); }

private:
  QTemporaryDir fFolder;
  QString fImage, fMountPoint;
  bool fMounted = false;
  std::string fReason, fError;
};

// The quota tools where they are installed.
bool QuotaToolsInstalled()
{
  for (const char* lTool : {"repquota", "setquota"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(lTool), {S("/usr/sbin"), S("/sbin"), S("/usr/bin")})
            .isEmpty())
      return false;
  return true;
}

#define REQUIRE_MOUNTED(pVolume)                                                                                       \
  do {                                                                                                                 \
    ASSERT_TRUE((pVolume).Error().empty()) << (pVolume).Error();                                                       \
    if (!(pVolume).Mounted())                                                                                          \
      GTEST_SKIP() << (pVolume).Reason();                                                                              \
  } while (false)

constexpr uid_t cUsers[] = {60001, 60002, 60003};

// Writes pBytes into a new file of pUser below the mount point.
void WriteFileOf(const QString& pPath, uid_t pUser, qint64 pBytes)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly)) << pPath.toStdString();
  ASSERT_EQ(lFile.write(QByteArray(pBytes, 'q')), pBytes);
  ASSERT_TRUE(lFile.flush());
  ASSERT_EQ(::fsync(lFile.handle()), 0);
  lFile.close();
  ASSERT_EQ(::chown(QFile::encodeName(pPath).constData(), pUser, pUser), 0) << pPath.toStdString();
}

// repquota's lines of the users in cUsers.
QMap<uid_t, TReportedQuota> Repquota(const QString& pMountPoint)
{
  QMap<uid_t, TReportedQuota> lResult;
  const TProgramRun lRun = RunProgram(S("repquota"), {S("-u"), S("-n"), S("-p"), S("-v"), pMountPoint});
  EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
  for (const QByteArray& lLine : lRun.Output.split('\n')) {
    const QList<QByteArray> lFields = lLine.simplified().split(' ');
    // "#uid flags used soft hard grace used soft hard grace"
    if (lFields.size() != 10 || !lFields[0].startsWith('#'))
      continue;
    const uid_t lUser = lFields[0].mid(1).toUInt();
    lResult[lUser] = {lFields[2].toLongLong(), lFields[3].toLongLong(), lFields[4].toLongLong(),
                      lFields[6].toLongLong(), lFields[7].toLongLong(), lFields[8].toLongLong()};
  }
  return lResult;
}

TEST(Quotas, ReadsWhatRepquotaReportsForEachUser)
{
  TLoopVolume lVolume({S("-O"), S("quota")}, S("usrquota,grpquota"));
  REQUIRE_MOUNTED(lVolume);
  if (!QuotaToolsInstalled())
    GTEST_SKIP() << "the quota tools (repquota, setquota) are not installed";
  // different usage and limits per user, set by the quota tools
  for (size_t i = 0; i < std::size(cUsers); ++i) {
    for (size_t j = 0; j <= i; ++j)
      WriteFileOf(lVolume.MountPoint() + QStringLiteral("/u%1-%2").arg(cUsers[i]).arg(j), cUsers[i],
                  (i + 1) * 70000 + j * 5000);
    const TProgramRun lSet =
        RunProgram(S("setquota"), {S("-u"), QString::number(cUsers[i]), QString::number(1000 * (i + 1)),
                                   QString::number(2000 * (i + 1)), QString::number(10 * (i + 1)),
                                   QString::number(20 * (i + 1)), lVolume.MountPoint()});
    ASSERT_TRUE(lSet.Succeeded()) << lSet.Errors.toStdString();
  }
  const QMap<uid_t, TReportedQuota> lReported = Repquota(lVolume.MountPoint());
  for (const uid_t lUser : cUsers) {
    SCOPED_TRACE(lUser);
    TUserDiskQuota lQuota;
    const TQuotaAnswer lAnswer = ReadUserDiskQuota(lVolume.MountPoint(), lUser, lQuota);
    ASSERT_TRUE(lAnswer.Succeeded()) << lAnswer.Errno;
    ASSERT_TRUE(lReported.contains(lUser));
    EXPECT_EQ(AsReported(lQuota), lReported[lUser]);
    EXPECT_GT(lQuota.UsedBytes, 0);
    EXPECT_GT(lQuota.HardLimitBytes, lQuota.SoftLimitBytes);
  }
  // another user's quota is not for an unprivileged caller
  const QString lMountPoint = lVolume.MountPoint();
  EXPECT_EQ(RunUnprivileged([&] {
              TUserDiskQuota lOwn, lOther;
              if (!ReadUserDiskQuota(lMountPoint, ::getuid(), lOwn).Succeeded())
                return 2; // the caller's own quota is readable
              return ReadUserDiskQuota(lMountPoint, cUsers[1], lOther).Status == TQuotaStatus::AccessDenied ? 0 : 1;
            }),
            0);
  // a path below the mount point names the same file system
  TUserDiskQuota lBelow;
  ASSERT_TRUE(ReadUserDiskQuota(lVolume.MountPoint() + QStringLiteral("/u60001-0"), cUsers[0], lBelow).Succeeded());
  EXPECT_EQ(AsReported(lBelow), lReported[cUsers[0]]);
}

TEST(Quotas, LimitsSetAreReadBackAndAreWhatTheToolsReport)
{
  TLoopVolume lVolume({S("-O"), S("quota")}, S("usrquota,grpquota"));
  REQUIRE_MOUNTED(lVolume);
  const bool lTools = QuotaToolsInstalled();
  struct TCase
  {
    int64_t SoftBytes, HardBytes;
  };
  // whole KiB, a part of one (rounded up, as the tools store limits), and no limit at all
  const TCase lCases[] = {{4096 * 1024, 8192 * 1024}, {1000, 1025}, {0, 0}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.HardBytes);
    ASSERT_TRUE(SetUserDiskQuotaLimits(lVolume.MountPoint(), cUsers[0], lCase.SoftBytes, lCase.HardBytes).Succeeded());
    TUserDiskQuota lOurs;
    ASSERT_TRUE(ReadUserDiskQuota(lVolume.MountPoint(), cUsers[0], lOurs).Succeeded());
    EXPECT_EQ(lOurs.SoftLimitBytes, (lCase.SoftBytes + 1023) / 1024 * 1024);
    EXPECT_EQ(lOurs.HardLimitBytes, (lCase.HardBytes + 1023) / 1024 * 1024);
    if (!lTools)
      continue; // the values set are all there is to compare with
    // repquota reports what we set, and what setquota sets for another user is the same.
    const TProgramRun lSet = RunProgram(
        S("setquota"), {S("-u"), QString::number(cUsers[1]), QString::number((lCase.SoftBytes + 1023) / 1024),
                        QString::number((lCase.HardBytes + 1023) / 1024), S("0"), S("0"), lVolume.MountPoint()});
    ASSERT_TRUE(lSet.Succeeded()) << lSet.Errors.toStdString();
    const QMap<uid_t, TReportedQuota> lReported = Repquota(lVolume.MountPoint());
    EXPECT_EQ(lReported.value(cUsers[0]), lReported.value(cUsers[1]));
    if (lCase.HardBytes > 0) {
      ASSERT_TRUE(lReported.contains(cUsers[0]));
      EXPECT_EQ(lReported.value(cUsers[0]), AsReported(lOurs));
    }
  }
  EXPECT_EQ(SetUserDiskQuotaLimits(lVolume.MountPoint(), cUsers[0], -1, 0).Status, TQuotaStatus::Failed);
}

TEST(Quotas, AFileSystemWithoutQuotasIsNotSupported)
{
  TLoopVolume lVolume({}, QString());
  REQUIRE_MOUNTED(lVolume);
  TUserDiskQuota lQuota;
  EXPECT_EQ(ReadUserDiskQuota(lVolume.MountPoint(), cUsers[0], lQuota).Status, TQuotaStatus::NotSupported);
  EXPECT_EQ(SetUserDiskQuotaLimits(lVolume.MountPoint(), cUsers[0], 1024, 2048).Status, TQuotaStatus::NotSupported);
}

// The mount is the program's: in a namespace of its own (as ctest runs it) no other process
// sees it; and when the volume goes, its mount, its loop device and its folder go too.
TEST(Quotas, TheVolumeIsTheProgramsAndLeavesNothingBehind)
{
  QString lMountPoint, lImage, lFolder;
  {
    TLoopVolume lVolume({}, QString());
    REQUIRE_MOUNTED(lVolume);
    lMountPoint = lVolume.MountPoint();
    lImage = lVolume.Image();
    lFolder = lVolume.Folder();
    EXPECT_TRUE(MountPointsOf(S("/proc/self/mountinfo")).contains(lMountPoint));
    EXPECT_FALSE(LoopDevicesOf(lImage).isEmpty());
    if (InMountNamespaceOfItsOwn()) {
      EXPECT_FALSE(MountPointsOf(S("/proc/1/mountinfo")).contains(lMountPoint)) << "seen outside the namespace";
    }
  }
  EXPECT_FALSE(MountPointsOf(S("/proc/self/mountinfo")).contains(lMountPoint));
  EXPECT_EQ(LoopDevicesOf(lImage), QStringList());
  EXPECT_FALSE(QFileInfo::exists(lFolder));
}

TEST(Quotas, ErrorsOfThePathAndOfTheCall)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  TUserDiskQuota lQuota;
  EXPECT_EQ(ReadUserDiskQuota(lFolder.filePath(S("missing")), 0, lQuota).Status, TQuotaStatus::NoSuchPath);
  struct TCase
  {
    int Errno;
    TQuotaStatus Status;
  };
  const TCase lCases[] = {{0, TQuotaStatus::Ok},
                          {ESRCH, TQuotaStatus::NotSupported},
                          {ENOSYS, TQuotaStatus::NotSupported},
                          {EOPNOTSUPP, TQuotaStatus::NotSupported},
                          {ENOTBLK, TQuotaStatus::NotSupported},
                          {EPERM, TQuotaStatus::AccessDenied},
                          {EACCES, TQuotaStatus::AccessDenied},
                          {ENOENT, TQuotaStatus::NoSuchPath},
                          {EIO, TQuotaStatus::Failed}};
  for (const TCase& lCase : lCases)
    EXPECT_EQ(QuotaStatusOfErrno(lCase.Errno), lCase.Status) << lCase.Errno;
}

} // namespace
