// User quotas through quotactl on a loop-mounted ext4 image made inside the test's own
// temporary folder: what we read equals repquota's report, limits we set equal those
// setquota sets, and a file system without quotas answers "not supported". The image is
// unmounted and its loop device detached when the fixture goes, whatever the test did.
#include "platform/Platform.Quotas.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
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

// An ext4 image in a temporary folder, attached to a loop device of its own and mounted
// there. Skipped (Reason) where the tools, the loop devices or the mount are not available.
class TLoopVolume
{
public:
  TLoopVolume(const QStringList& pMakeOptions, const QString& pMountOptions)
  {
    if (!IsRunningAsRoot()) {
      fReason = "mounting a loop image needs root";
      return;
    }
    for (const char* lTool : {"mkfs.ext4", "losetup", "mount", "umount"})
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
    const TProgramRun lAttach = RunProgram(S("losetup"), {S("--find"), S("--show"), fImage});
    if (!lAttach.Succeeded()) {
      fReason = "no loop device could be attached: " + lAttach.Errors.trimmed().toStdString();
      return;
    }
    fDevice = QString::fromUtf8(lAttach.Output.trimmed());
    if (!QDir().mkpath(fMountPoint)) {
      fError = "no mount point";
      return;
    }
    QStringList lArguments{S("-t"), S("ext4")};
    if (!pMountOptions.isEmpty())
      lArguments << S("-o") << pMountOptions;
    const TProgramRun lMount = RunProgram(S("mount"), lArguments + QStringList{fDevice, fMountPoint});
    if (!lMount.Succeeded()) {
      fReason = "the image could not be mounted with \"" + pMountOptions.toStdString() +
                "\" (the kernel may lack the quota format): " + lMount.Errors.trimmed().toStdString();
      return;
    }
    fMounted = true;
  }

  ~TLoopVolume()
  {
    if (fMounted && !RunProgram(S("umount"), {fMountPoint}).Succeeded())
      RunProgram(S("umount"), {S("-l"), fMountPoint});
    if (!fDevice.isEmpty())
      RunProgram(S("losetup"), {S("-d"), fDevice});
  }
  TLoopVolume(const TLoopVolume&) = delete;
  TLoopVolume& operator=(const TLoopVolume&) = delete;

  bool Mounted() const { return fMounted; }
  const std::string& Reason() const { return fReason; } // why the test is skipped
  const std::string& Error() const { return fError; }   // why the fixture failed
  const QString& MountPoint() const { return fMountPoint; }

private:
  QTemporaryDir fFolder;
  QString fImage, fMountPoint, fDevice;
  bool fMounted = false;
  std::string fReason, fError;
};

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
  TLoopVolume lVolume({S("-O"), S("quota")}, S("usrquota"));
  REQUIRE_MOUNTED(lVolume);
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

TEST(Quotas, LimitsSetEqualThoseOfSetquota)
{
  TLoopVolume lVolume({S("-O"), S("quota")}, S("usrquota"));
  REQUIRE_MOUNTED(lVolume);
  struct TCase
  {
    int64_t SoftBytes, HardBytes;
  };
  // whole KiB, a part of one (rounded up, as the tools store limits), and no limit at all
  const TCase lCases[] = {{4096 * 1024, 8192 * 1024}, {1000, 1025}, {0, 0}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.HardBytes);
    ASSERT_TRUE(SetUserDiskQuotaLimits(lVolume.MountPoint(), cUsers[0], lCase.SoftBytes, lCase.HardBytes).Succeeded());
    const TProgramRun lSet = RunProgram(
        S("setquota"), {S("-u"), QString::number(cUsers[1]), QString::number((lCase.SoftBytes + 1023) / 1024),
                        QString::number((lCase.HardBytes + 1023) / 1024), S("0"), S("0"), lVolume.MountPoint()});
    ASSERT_TRUE(lSet.Succeeded()) << lSet.Errors.toStdString();
    const QMap<uid_t, TReportedQuota> lReported = Repquota(lVolume.MountPoint());
    EXPECT_EQ(lReported.value(cUsers[0]), lReported.value(cUsers[1]));
    TUserDiskQuota lOurs;
    ASSERT_TRUE(ReadUserDiskQuota(lVolume.MountPoint(), cUsers[0], lOurs).Succeeded());
    EXPECT_EQ(lOurs.SoftLimitBytes, (lCase.SoftBytes + 1023) / 1024 * 1024);
    EXPECT_EQ(lOurs.HardLimitBytes, (lCase.HardBytes + 1023) / 1024 * 1024);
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
