// Snapshots of btrfs subvolumes on a volume the test makes and mounts (root, loop devices,
// btrfs in the kernel and btrfs-progs needed: skipped without them; a mount that fails with
// them fails the test): the provider lists what btrfs lists, maps a folder into each
// snapshot of its subvolume, makes read-only snapshots where no one else can plant a name,
// and the built korvalin makes one with /CREATESNAPSHOT and scans it as find counts it. The
// volume is unmounted on every path out of a test.
#include "core/system/Qiv.ShadowCopy.Btrfs.h"
#include "core/time/Qiv.DateTime.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Snapshots.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using KorvalinRun::CountWithFind;
using KorvalinRun::TCount;

void WriteFile(const QString& pPath, const QByteArray& pContent)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly)) << pPath.toStdString();
  ASSERT_EQ(lFile.write(pContent), pContent.size());
}

// A local time as btrfs writes it ("2027-01-02 10:20:30").
QString AsBtrfsWritesIt(TDateTime pTime)
{
  const TDateTimeParts lParts = DecodeDateTime(pTime);
  return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", lParts.Year, lParts.Month, lParts.Day, lParts.Hour,
                           lParts.Minute, lParts.Second);
}

bool Btrfs(const QStringList& pArguments, QString* pOutput = nullptr)
{
  return ToolSucceeded(S("btrfs"), pArguments, pOutput);
}

// A btrfs volume in an image file of the test's own temporary folder, mounted through a loop
// device below it; unmounted (and so the loop device freed) when the object goes.
class BtrfsSnapshots : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (::geteuid() != 0)
      GTEST_SKIP() << "needs root to mount a btrfs image";
    if (!RunProgram(S("mkfs.btrfs"), {S("--version")}).Started || !RunProgram(S("btrfs"), {S("--version")}).Started)
      GTEST_SKIP() << "btrfs-progs (mkfs.btrfs, btrfs) is not installed";
    if (::access("/dev/loop-control", R_OK | W_OK) != 0)
      GTEST_SKIP() << "no loop devices on this machine (/dev/loop-control)";
    {
      QFile lKnown(S("/proc/filesystems"));
      if (!lKnown.open(QIODevice::ReadOnly) || !lKnown.readAll().contains("\tbtrfs\n"))
        GTEST_SKIP() << "the kernel has no btrfs (/proc/filesystems)";
    }
    ASSERT_TRUE(fTemp.isValid());
    ASSERT_EQ(::chmod(EncodeFileName(fTemp.path()).constData(), 0755), 0);
    const QString lImage = fTemp.path() + S("/volume.img");
    {
      QFile lFile(lImage);
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
      ASSERT_TRUE(lFile.resize(256ll << 20));
    }
    ASSERT_TRUE(ToolSucceeded(S("mkfs.btrfs"), {S("-q"), lImage})) << "mkfs.btrfs failed on the image";
    fMountPoint = fTemp.path() + S("/mnt");
    ASSERT_TRUE(QDir().mkpath(fMountPoint));
    const TProgramRun lMount = RunProgram(S("mount"), {S("-o"), S("loop"), lImage, fMountPoint});
    ASSERT_TRUE(lMount.Succeeded()) << "the image could not be mounted through a loop device: "
                                    << lMount.Errors.constData();
    fMounted = true;
    fData = fMountPoint + S("/data");
    ASSERT_TRUE(Btrfs({S("-q"), S("subvolume"), S("create"), fData}));
    ASSERT_EQ(::chmod(EncodeFileName(fData).constData(), 0755), 0);
    ASSERT_TRUE(QDir().mkpath(fData + S("/sub/deeper")));
    WriteFile(fData + S("/sub/a.txt"), QByteArray(1000, 'a'));
    WriteFile(fData + S("/sub/deeper/b.bin"), QByteArray(70000, 'b'));
    WriteFile(fData + S("/top.txt"), "top");
  }
  void TearDown() override
  {
    if (fMounted && !RunProgram(S("umount"), {fMountPoint}).Succeeded())
      RunProgram(S("umount"), {S("-l"), fMountPoint});
  }

  // The snapshots btrfs lists below the mount: path below it -> creation time as written.
  QMap<QString, QString> ListedByBtrfs()
  {
    QString lOutput;
    EXPECT_TRUE(Btrfs({S("subvolume"), S("list"), S("-s"), fMountPoint}, &lOutput));
    QMap<QString, QString> lListed;
    static const QRegularExpression cLine(S("otime (\\S+ \\S+) path (.+)$"));
    for (const QString& lLine : lOutput.split(u'\n', Qt::SkipEmptyParts)) {
      const QRegularExpressionMatch lMatch = cLine.match(lLine);
      EXPECT_TRUE(lMatch.hasMatch()) << lLine.toStdString();
      lListed.insert(lMatch.captured(2), lMatch.captured(1));
    }
    return lListed;
  }

  Ref<TBtrfsShadowCopyProvider> Provider(const QString& pPath)
  {
    Ref<IShadowCopyProvider> lProvider;
    QString lReason;
    EXPECT_TRUE(
        TShadowCopyProviderFactory::TryGetShadowCopyProvider(pPath, TShadowCopyInterface::Creator, lProvider, lReason))
        << lReason.toStdString();
    return Ref<TBtrfsShadowCopyProvider>(dynamic_cast<TBtrfsShadowCopyProvider*>(lProvider.get()));
  }

  QTemporaryDir fTemp;
  QString fMountPoint;
  QString fData;
  bool fMounted = false;
};

} // namespace

TEST_F(BtrfsSnapshots, TheSnapshotsListedAreThoseBtrfsListsEachMappedFromItsSubvolume)
{
  // Read-only and writable snapshots taken by btrfs itself, snapper's numbered one, a
  // subvolume that is no snapshot, and one the provider makes.
  ASSERT_TRUE(Btrfs({S("-q"), S("subvolume"), S("snapshot"), S("-r"), fData, fMountPoint + S("/by-btrfs")}));
  ASSERT_TRUE(Btrfs({S("-q"), S("subvolume"), S("snapshot"), fData, fMountPoint + S("/writable")}));
  ASSERT_TRUE(QDir().mkpath(fData + S("/.snapshots/1")));
  ASSERT_TRUE(Btrfs({S("-q"), S("subvolume"), S("snapshot"), S("-r"), fData, fData + S("/.snapshots/1/snapshot")}));
  ASSERT_TRUE(Btrfs({S("-q"), S("subvolume"), S("create"), fMountPoint + S("/plain")}));
  const Ref<TBtrfsShadowCopyProvider> lProvider = Provider(fData + S("/sub"));
  ASSERT_TRUE(lProvider);
  const Ref<IShadowCopy> lMade = lProvider->CreateShadowCopy(fData + S("/sub"));
  ASSERT_TRUE(lMade);
  EXPECT_TRUE(lMade->GetPath().startsWith(fData + S("/.korvalin-snapshots/"))) << lMade->GetPath().toStdString();
  EXPECT_EQ(lMade->GetDriveLetter(), fData);
  struct stat lFolder
  {
  };
  ASSERT_EQ(::stat(EncodeFileName(fData + S("/.korvalin-snapshots")).constData(), &lFolder), 0);
  EXPECT_EQ(lFolder.st_mode & 0777, 0700u);
  TBtrfsSubvolume lMadeSubvolume;
  ASSERT_EQ(GetSubvolumeOf(lMade->GetPath(), lMadeSubvolume), 0);
  EXPECT_TRUE(lMadeSubvolume.ReadOnly);

  const QMap<QString, QString> lListed = ListedByBtrfs();
  ASSERT_EQ(lListed.size(), 4) << QStringList(lListed.keys()).join(u' ').toStdString();
  QMap<QString, QString> lOurs;
  for (const Ref<IShadowCopy>& lCopy : lProvider->GetAllShadowCopies()) {
    ASSERT_TRUE(lCopy->GetPath().startsWith(fMountPoint + u'/')) << lCopy->GetPath().toStdString();
    lOurs.insert(lCopy->GetPath().mid(fMountPoint.size() + 1), AsBtrfsWritesIt(lCopy->GetDateTime()));
    EXPECT_EQ(lCopy->GetDriveLetter(), fData) << lCopy->GetPath().toStdString();
  }
  EXPECT_EQ(lOurs, lListed);

  // A folder of the subvolume is the same folder inside each of its snapshots.
  const QList<Ref<IShadowCopy>> lMapped = lProvider->GetShadowCopies(fData + S("/sub/deeper"));
  ASSERT_EQ(lMapped.size(), 4);
  for (const Ref<IShadowCopy>& lCopy : lMapped) {
    EXPECT_TRUE(lCopy->GetPath().endsWith(S("/sub/deeper"))) << lCopy->GetPath().toStdString();
    EXPECT_TRUE(QFile::exists(lCopy->GetPath() + S("/b.bin"))) << lCopy->GetPath().toStdString();
    EXPECT_TRUE(TCustomShadowCopyProvider::ContainsShadowCopy(lCopy->GetPath(), fData + S("/sub/deeper")));
  }
  EXPECT_FALSE(TCustomShadowCopyProvider::ContainsShadowCopy(fMountPoint + S("/plain"), fData + S("/sub/deeper")));
  // The plain subvolume has no snapshots of its own.
  EXPECT_TRUE(lProvider->GetShadowCopies(fMountPoint + S("/plain")).isEmpty());
}

TEST_F(BtrfsSnapshots, ANameThatIsNoSingleEntryOrAFolderOthersMayWriteIsRefused)
{
  for (const QString& lName : {S("a/b"), S(".."), S("."), QString(), S("../escape")})
    EXPECT_EQ(CreateReadOnlySnapshot(fData, fMountPoint, lName), EINVAL) << lName.toStdString();
  EXPECT_FALSE(QFile::exists(fMountPoint + S("/escape")));

  // A folder of the snapshots that another user made, or that anyone may write, gets none.
  const QString lFolder = fData + S("/.korvalin-snapshots");
  ASSERT_TRUE(QDir().mkpath(lFolder));
  ASSERT_EQ(::chmod(EncodeFileName(lFolder).constData(), 0777), 0);
  EXPECT_EQ(CreateReadOnlySnapshot(fData, lFolder, S("planted")), EPERM);
  const Ref<TBtrfsShadowCopyProvider> lProvider = Provider(fData);
  ASSERT_TRUE(lProvider);
  try {
    lProvider->CreateShadowCopy(fData);
    ADD_FAILURE() << "a snapshot was made in a folder anyone may write";
  } catch (const ECreateShadowCopyException& lError) {
    EXPECT_TRUE(lError.Message().contains(S("no one else may write"))) << lError.Message().toStdString();
  }
  EXPECT_TRUE(QDir(lFolder).isEmpty());
  ASSERT_EQ(::chmod(EncodeFileName(lFolder).constData(), 0700), 0);

  // A user who may not write the subvolume is refused with the reason.
  const int lChild = RunUnprivileged([&] {
    Ref<IShadowCopyProvider> lOwn;
    QString lReason;
    if (!TShadowCopyProviderFactory::TryGetShadowCopyProvider(fData, TShadowCopyInterface::Creator, lOwn, lReason))
      return 10;
    try {
      Supports<IShadowCopyCreator>(lOwn)->CreateShadowCopy(fData);
      return 11;
    } catch (const ECreateShadowCopyException& lError) {
      // The reason in the words every other system error of the program has.
      const QString lReason = S("(") + SysErrorMessage(ERROR_ACCESS_DENIED) + S(")");
      return lError.Message().contains(S("Administrator privileges required.")) && lError.Message().contains(lReason)
                 ? 0
                 : 12;
    }
  });
  EXPECT_EQ(lChild, 0);
  EXPECT_TRUE(QDir(lFolder).isEmpty());
}

TEST_F(BtrfsSnapshots, TheRunMakesASnapshotAndItsScanIsWhatFindCounts)
{
  QTemporaryDir lHome;
  ASSERT_TRUE(lHome.isValid());
  const TProgramOptions lOptions = KorvalinRun::Options(lHome.path());
  const KorvalinRun::TRun lCreate = KorvalinRun::Run({S("/CREATESNAPSHOT"), fData + S("/sub"), S("/NOGUI")}, lOptions);
  ASSERT_EQ(lCreate.ExitCode, 0) << lCreate.ErrorText().toStdString() << lCreate.Output.toStdString();
  const QString lSaid = QString::fromUtf8(lCreate.Output + lCreate.ErrorText());
  static const QRegularExpression cAt(S("The snapshot can be read at (\\S+)\\."));
  const QRegularExpressionMatch lAt = cAt.match(lSaid);
  ASSERT_TRUE(lAt.hasMatch()) << lSaid.toStdString();
  const QString lSnapshot = lAt.captured(1);
  ASSERT_EQ(ListedByBtrfs().size(), 1);

  // The live folder changes; the snapshot keeps what was.
  WriteFile(fData + S("/sub/later.txt"), QByteArray(5000, 'l'));
  ASSERT_TRUE(QFile::remove(fData + S("/sub/a.txt")));

  const QString lDatabase = lHome.path() + S("/s.sqlite");
  const KorvalinRun::TRun lScan =
      KorvalinRun::Run({S("/SCAN"), lSnapshot + S("/sub"), S("/NOGUI"), S("/SQLITE"), lDatabase}, lOptions);
  ASSERT_EQ(lScan.ExitCode, 0) << lScan.ErrorText().toStdString();
  const TCount lExpected = CountWithFind(lSnapshot + S("/sub"));
  EXPECT_EQ(lExpected.Files, 2);
  const TProgramRun lRoot =
      RunProgram(S("sqlite3"), {S("-readonly"), lDatabase,
                                S("SELECT REAL_SIZE, FILE_COUNT, FOLDER_COUNT FROM FOLDERS WHERE PARENT_ID = 0")});
  ASSERT_TRUE(lRoot.Succeeded()) << lRoot.Errors.toStdString();
  const QList<QByteArray> lFigures = lRoot.Output.trimmed().split('|');
  ASSERT_EQ(lFigures.size(), 3) << lRoot.Output.toStdString();
  EXPECT_EQ(lFigures[0].toLongLong(), lExpected.Size);
  EXPECT_EQ(lFigures[1].toLongLong(), lExpected.Files);
  EXPECT_EQ(lFigures[2].toLongLong(), lExpected.Folders);

  // The live folder compared with the snapshot: each folder's change is what find's two
  // listings differ by below it.
  const QString lChanges = lHome.path() + S("/changes.xml");
  const KorvalinRun::TRun lCompare = KorvalinRun::Run(
      {S("/SCAN"), fData + S("/sub"), S("/NOGUI"), S("/COMPARE"), lSnapshot + S("/sub"), S("/XML"), lChanges},
      lOptions);
  ASSERT_EQ(lCompare.ExitCode, 0) << lCompare.ErrorText().toStdString();
  const TCount lLive = CountWithFind(fData + S("/sub"));
  QFile lChangesFile(lChanges);
  ASSERT_TRUE(lChangesFile.open(QIODevice::ReadOnly));
  const QString lXml = QString::fromUtf8(lChangesFile.readAll());
  static const QRegularExpression cRootChange(
      S("<Folder fullpath=\"([^\"]*)\"[^>]*>[^<]*(?:<(?!Folder |SizeData )[^>]*>[^<]*)*"
        "<SizeData Size=\"(-?\\d+)\"[^>]*Files=\"(-?\\d+)\" Folders=\"(-?\\d+)\""));
  const QRegularExpressionMatch lRootChange = cRootChange.match(lXml);
  ASSERT_TRUE(lRootChange.hasMatch()) << lXml.left(2000).toStdString();
  EXPECT_EQ(lRootChange.captured(1), fData + S("/sub/"));
  EXPECT_EQ(lRootChange.captured(2).toLongLong(), lLive.Size - lExpected.Size) << lXml.left(2000).toStdString();
  EXPECT_EQ(lRootChange.captured(3).toLongLong(), lLive.Files - lExpected.Files);
  EXPECT_EQ(lRootChange.captured(4).toLongLong(), lLive.Folders - lExpected.Folders);

  // A snapshot that is gone by the time its scan reads it is an error of that scan's root,
  // and fails the run, no crash.
  ASSERT_TRUE(Btrfs({S("-q"), S("subvolume"), S("delete"), lSnapshot}));
  const KorvalinRun::TRun lGone = KorvalinRun::Run(
      {S("/SCAN"), lSnapshot + S("/sub"), S("/NOGUI"), S("/SQLITE"), lHome.path() + S("/gone.sqlite")}, lOptions);
  EXPECT_GT(lGone.ExitCode, 0) << lGone.ErrorText().toStdString();
  EXPECT_TRUE(lGone.ErrorText().contains(lSnapshot.toUtf8())) << lGone.ErrorText().toStdString();

  // Off btrfs the switch says why and fails the run, also for a folder the run scans.
  const KorvalinRun::TRun lOff =
      KorvalinRun::Run({S("/SCAN"), lHome.path(), S("/CREATESNAPSHOT"), S("/NOGUI")}, lOptions);
  bool lHomeOnBtrfs = true;
  ASSERT_EQ(IsOnBtrfs(lHome.path(), lHomeOnBtrfs), 0);
  if (!lHomeOnBtrfs) {
    EXPECT_NE(lOff.ExitCode, 0);
    EXPECT_TRUE(lOff.ErrorText().contains("Snapshots are only supported on btrfs volumes"))
        << lOff.ErrorText().toStdString();
  }
}
