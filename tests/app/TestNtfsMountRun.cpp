// The built korvalin run from outside on an NTFS image mounted with ntfs-3g (root and
// /dev/fuse needed; skipped otherwise): the scan of the mount point takes the MFT path, so a
// file with a named stream three levels down carries the stream bit $8000 in the snapshot,
// every folder's files add up to what the scan counted for them, and the totals are those
// find counts on the mount; a volume whose table has damaged records fails the run with
// their number. The mount is undone on every path out of the test.
#include "platform/Platform.FileNames.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/enumerators/NtfsImageSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using NtfsTest::TNtfsMount;

using KorvalinRun::CountWithFind;
using KorvalinRun::TCount;

QByteArray Sqlite(const QString& pFile, const QString& pQuery)
{
  const TProgramRun lRun = RunProgram(S("sqlite3"), {S("-readonly"), pFile, pQuery});
  EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
  return lRun.Output.trimmed();
}

// korvalin with a home of its own, without a display, with the test hook that lets the
// folders below the first level wait for the complete index.
TProgramRun RunKorvalin(const QString& pHome, const QStringList& pArguments)
{
  TProgramOptions lOptions = KorvalinRun::Options(pHome);
  lOptions.Environment.emplace_back(QByteArray("KORVALIN_TEST_MFT_WAIT_FOR_INDEX"), QByteArray("1"));
  return RunProgram(KorvalinExecutable(), pArguments, lOptions);
}

// A mounted copy of the 4 KiB-cluster image is what both runs scan: they need root, /dev/fuse,
// ntfs-3g, sqlite3 and xz, and skip with the missing one named.
class NtfsMountRun : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0)
      GTEST_SKIP() << "needs root and /dev/fuse to mount an image with ntfs-3g";
    if (!RunProgram(S("ntfs-3g"), {S("--version")}).Started)
      GTEST_SKIP() << "ntfs-3g is not installed";
    if (!RunProgram(S("sqlite3"), {S("-version")}).Succeeded())
      GTEST_SKIP() << "sqlite3 is not installed";
    fImage = std::make_unique<NtfsTest::TExpandedImage>(S("ntfs/ntfs-4k.img.xz"));
    if (fImage->NoXz())
      GTEST_SKIP() << "xz is not installed";
    ASSERT_FALSE(fImage->Path().isEmpty()) << "the image could not be expanded with xz";
    fMountPoint = fImage->Folder() + S("/mnt");
    ASSERT_TRUE(QDir().mkpath(fMountPoint));
  }

  std::unique_ptr<NtfsTest::TExpandedImage> fImage; // outlives the mount of each test's body
  QString fMountPoint;
};

} // namespace

TEST_F(NtfsMountRun, TheScanOfAMountedVolumeCarriesTheIndexIntoTheSnapshot)
{
  TNtfsMount lMount(fImage->Path(), fMountPoint);

  // The named stream is written through the extended-attribute interface of ntfs-3g.
  const QByteArray lErrors = lMount.Mount(S("streams_interface=xattr"));
  if (!lErrors.isEmpty())
    GTEST_SKIP() << "ntfs-3g could not mount the image: " << lErrors.constData();
  ASSERT_TRUE(QDir(fMountPoint).mkpath(S("one/two/three")));
  const QString lStreamFile = fMountPoint + S("/one/two/three/streamed.txt");
  {
    QFile lFile(lStreamFile);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lFile.write("main stream"), 11);
  }
  ASSERT_EQ(::setxattr(EncodeFileName(lStreamFile).constData(), "user.extra", "stream data", 11, 0), 0);

  // Mounted again with the defaults: the stream is on the volume, not in a cache.
  lMount.Unmount();
  ASSERT_TRUE(lMount.Mount(QString()).isEmpty());
  char lNames[256] = {};
  const ssize_t lLength = ::listxattr(EncodeFileName(lStreamFile).constData(), lNames, sizeof(lNames));
  ASSERT_GT(lLength, 0) << "the named stream did not survive the remount";
  ASSERT_EQ(QByteArray(lNames, int(lLength)), QByteArray("user.extra", 11));

  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  const QString lSnapshot = lHome.path() + S("/s.sqlite");
  const TProgramRun lRun = RunKorvalin(lHome.path(), {S("/SCAN"), fMountPoint, S("/NOGUI"), S("/SQLITE"), lSnapshot});
  ASSERT_TRUE(lRun.Started && !lRun.TimedOut) << "korvalin did not start or did not end";
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Errors.toStdString();
  ASSERT_EQ(Sqlite(lSnapshot, S("PRAGMA integrity_check")), QByteArray("ok"));

  // The MFT index saw the stream; the native listing cannot.
  const QByteArray lAttributes =
      Sqlite(lSnapshot, S("SELECT f.ATTRIBUTES FROM FILES f JOIN FOLDERS d ON d.FO_ID = f.PARENT_ID "
                          "WHERE f.FILE_NAME = 'streamed.txt' AND d.FULL_PATH = '%1/one/two/three/'")
                            .arg(fMountPoint));
  ASSERT_FALSE(lAttributes.isEmpty()) << "the file three levels down is not in the snapshot";
  EXPECT_NE(lAttributes.toLongLong() & 0x8000, 0) << "attributes " << lAttributes.constData();

  // The totals are those of find on the mount.
  const TCount lExpected = CountWithFind(fMountPoint);
  const QList<QByteArray> lRoot =
      Sqlite(lSnapshot, S("SELECT REAL_SIZE, FILE_COUNT, FOLDER_COUNT FROM FOLDERS WHERE PARENT_ID = 0")).split('|');
  ASSERT_EQ(lRoot.size(), 3);
  EXPECT_EQ(lRoot[0].toLongLong(), lExpected.Size);
  EXPECT_EQ(lRoot[1].toLongLong(), lExpected.Files);
  EXPECT_EQ(lRoot[2].toLongLong(), lExpected.Folders);
  EXPECT_EQ(Sqlite(lSnapshot, S("SELECT COUNT(*) FROM FILES")).toLongLong(), lExpected.Files);

  // The files of every folder, read again for the snapshot, are what the scan counted for
  // it: its totals less those of its sub-folders.
  const QByteArray lDiffering = Sqlite(
      lSnapshot,
      S("SELECT d.FULL_PATH FROM FOLDERS d WHERE "
        "d.REAL_SIZE != IFNULL((SELECT SUM(REAL_SIZE) FROM FOLDERS c WHERE c.PARENT_ID = d.FO_ID), 0) + "
        "IFNULL((SELECT SUM(REAL_SIZE) FROM FILES f WHERE f.PARENT_ID = d.FO_ID), 0) OR "
        "d.ALLOCATED_SIZE != IFNULL((SELECT SUM(ALLOCATED_SIZE) FROM FOLDERS c WHERE c.PARENT_ID = d.FO_ID), 0) + "
        "IFNULL((SELECT SUM(ALLOCATED_SIZE) FROM FILES f WHERE f.PARENT_ID = d.FO_ID), 0)"));
  EXPECT_TRUE(lDiffering.isEmpty()) << "folders whose files differ from their totals: " << lDiffering.constData();
}

// Files whose records of the table are damaged are lost to the scan of the index: the run
// says how many records it skipped and ends with ERROR_FILE_CORRUPT, and still writes its
// snapshot.
TEST_F(NtfsMountRun, DamagedRecordsOfTheTableAreReportedAndFailTheRun)
{
  TNtfsMount lMount(fImage->Path(), fMountPoint);
  const QByteArray lMountErrors = lMount.Mount(QString());
  if (!lMountErrors.isEmpty())
    GTEST_SKIP() << "ntfs-3g could not mount the image: " << lMountErrors.constData();

  // Three files one level down; the records of two of them (their inode numbers on the
  // mount) get a first attribute whose length reaches past the record.
  ASSERT_TRUE(QDir(fMountPoint).mkpath(S("one")));
  std::vector<int64_t> lDamaged;
  for (const char* lName : {"kept.txt", "lost-1.txt", "lost-2.txt"}) {
    const QString lFile = fMountPoint + S("/one/") + QString::fromUtf8(lName);
    {
      QFile lOut(lFile);
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      ASSERT_EQ(lOut.write("content"), 7);
    }
    struct stat lStat = {};
    ASSERT_EQ(::stat(EncodeFileName(lFile).constData(), &lStat), 0);
    if (QByteArray(lName).startsWith("lost"))
      lDamaged.push_back(int64_t(lStat.st_ino & 0xFFFFFFFFFFFFull));
  }
  lMount.Unmount();
  {
    QByteArray lBytes = NtfsTest::ReadAll(fImage->Path());
    const TNtfsVolume lVolume(fImage->Path());
    for (const int64_t lRecord : lDamaged) {
      const qsizetype lAt = NtfsTest::LocateInImage(lVolume, lRecord, 60);
      ASSERT_GE(lAt, 0) << lRecord;
      NtfsTest::Put<uint32_t>(lBytes, lAt, 0xFFFFFFF0u);
    }
    ASSERT_TRUE(NtfsTest::WriteAll(fImage->Path(), lBytes));
  }
  ASSERT_TRUE(lMount.Mount(QString()).isEmpty());

  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  const QString lSnapshot = lHome.path() + S("/s.sqlite");
  const TProgramRun lRun = RunKorvalin(lHome.path(), {S("/SCAN"), fMountPoint, S("/NOGUI"), S("/SQLITE"), lSnapshot});
  ASSERT_TRUE(lRun.Started && !lRun.TimedOut) << "korvalin did not start or did not end";
  // ERROR_FILE_CORRUPT (1392), a damaged source: exit code 97 by the table.
  EXPECT_EQ(lRun.ExitCode, 97) << lRun.Errors.toStdString();
  EXPECT_TRUE(lRun.Errors.contains("holds 2 damaged records")) << lRun.Errors.toStdString();
  EXPECT_EQ(Sqlite(lSnapshot, S("PRAGMA integrity_check")), QByteArray("ok"));
}
