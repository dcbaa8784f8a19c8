/*
 * Checks how Linux volumes are described in Windows terms: file system names, cluster sizes, drive
 * types, free space, readiness codes and drive-letter paths. Fixed rules run over tables, while
 * live answers are compared with what the platform functions report for the mount of a temporary
 * folder, so no particular file system is required there. The volume cache is shared by the whole
 * process, so entries are counted relative to a count taken in the same test, or right after the
 * cache was finalised. Tests of the free space on the main thread make volume objects of their
 * own, because a cached one may already hold a value, and dispose of them afterwards.
 */
#include "core/base/Qiv.Exceptions.h"
#include "enumerators/Qiv.IO.Drive.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>

namespace {

// The number of entries of the process-wide cache.
int CacheEntryCount()
{
  Ref<IEnumerable<QString>> lKeys = Supports<IEnumerable<QString>>(TVolumeInformationCache::GetCacheInstance());
  // An ASSERT macro returns without a value and cannot stand in a function that returns int. The
  // failure is therefore recorded here, and -1, which no real count can equal, goes back to the
  // caller.
  EXPECT_TRUE(lKeys);
  if (!lKeys)
    return -1;
  int lCount = 0;
  for (Ref<IEnumerator<QString>> lIt = lKeys->GetEnumerator(); lIt->MoveNext();)
    ++lCount;
  return lCount;
}

// The mount id of a path, when the kernel tells it.
std::optional<int> MountIdOf(const QString& pPath)
{
  TMountIdentity lIdentity;
  // Any result but 0 is an error, and the id is then not read.
  if (GetMountIdentity(pPath, lIdentity) != 0)
    return std::nullopt;
  return lIdentity.MountId;
}

// Runs pCall and returns the text of the argument error it raises. Any other exception type passes
// through and fails the test in the framework; a call that raises nothing yields a text that
// matches none of the expected messages.
template <class F>
QString MessageOf(F pCall)
{
  try {
    pCall();
  } catch (const EInvalidArgumentValue& e) {
    return e.Message();
  }
  return QStringLiteral("(nothing raised)");
}

// The probed type decides where the mount type is too vague: fuseblk becomes NTFS or exFAT by the
// probe, and FUSEBLK without one. For vfat the probed version decides, so FAT16 stays FAT16 and an
// empty version gives FAT32. Types without a Windows name are put in upper case, such as ext4 to
// EXT4.
TEST(DriveTest, FileSystemNamesAsTheProgramTestsThem)
{
  const struct
  {
    const char* MountType;
    const char* ProbedType;
    const char* ProbedVersion;
    const char* Expected;
    bool FoldersOccupySpace;
  } cCases[] = {
      {"ntfs", "", "", "NTFS", false},
      {"ntfs3", "ntfs", "", "NTFS", false},
      {"fuseblk", "ntfs", "", "NTFS", false},
      {"fuseblk", "exfat", "", "exFAT", true},
      {"fuseblk", "", "", "FUSEBLK", false},
      {"vfat", "vfat", "FAT16", "FAT16", true},
      {"vfat", "", "", "FAT32", true},
      {"msdos", "", "", "FAT", true},
      {"exfat", "exfat", "", "exFAT", true},
      {"iso9660", "iso9660", "Joliet Extension", "CDFS", true},
      {"udf", "udf", "", "UDF", false},
      {"ext4", "ext4", "1.0", "EXT4", false},
      {"fuse.sshfs", "", "", "FUSE.SSHFS", false},
      {"tmpfs", "", "", "TMPFS", false},
  };
  for (const auto& lCase : cCases) {
    const QString lName =
        TVolumeInformation::FileSystemName(QString::fromLatin1(lCase.MountType), QString::fromLatin1(lCase.ProbedType),
                                           QString::fromLatin1(lCase.ProbedVersion));
    EXPECT_EQ(lName, QString::fromLatin1(lCase.Expected)) << lCase.MountType;
    // The computed name is passed on, not the expected one, so this also checks that both
    // functions agree on the spelling.
    EXPECT_EQ(TVolumeInformation::FoldersOccupySpaceOn(lName), lCase.FoldersOccupySpace) << lCase.Expected;
  }
  // Both results share the bits 0x6. EXT4 with false adds 0x1, FAT32 with true adds 0x80000
  // instead.
  EXPECT_EQ(TVolumeInformation::FileSystemFlags(QStringLiteral("EXT4"), false), 0x7u);
  EXPECT_EQ(TVolumeInformation::FileSystemFlags(QStringLiteral("FAT32"), true), 0x80006u);
}

// The expected size is the fragment size, or for CDFS the sector size when that is known, and 4096
// when the result cannot be used. With fragment 4096 and sector 2048, CDFS gives 2048 while
// another file system would give 4096. The largest size accepted lies between the two neighbouring
// rows of 32 MiB and 64 MiB.
TEST(DriveTest, ClusterSizeRules)
{
  const struct
  {
    bool Queried;
    int64_t Fragment;
    int64_t Sector;
    const char* FileSystem;
    // With Queried false the reported sizes are ignored: the first row passes 65536 and still
    // expects 4096.
    int64_t Expected;
  } cCases[] = {
      {false, 65536, 0, "EXT4", 4096},         // the volume could not be asked
      {true, 1024, 512, "EXT4", 1024},         // the fragment size
      {true, 65536, 512, "NTFS", 65536},       //
      {true, 4096, 2048, "CDFS", 2048},        // CD file systems take the sector size
      {true, 2048, 0, "cdfs", 2048},           // sector size unknown: the fragment size
      {true, 0, 0, "EXT4", 4096},              // nothing reported
      {true, 0x2000000, 0, "EXT4", 0x2000000}, // 32 MiB is still taken
      {true, 0x4000000, 0, "EXT4", 4096},      // 64 MiB is not
      {true, 4096, 0x4000000, "CDFS", 4096},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(TVolumeInformation::ClusterSizeFrom(lCase.Queried, lCase.Fragment, lCase.Sector,
                                                  QString::fromLatin1(lCase.FileSystem)),
              lCase.Expected)
        << lCase.Fragment << " " << lCase.Sector << " " << lCase.FileSystem;
}

// An object made without values must still be usable: sizes are 0, texts empty, the cluster size
// is 4096 and the volume counts as ready.
TEST(DriveTest, TheBaseAnswersGivenValuesAndDefaults)
{
  Ref<IVolumeInformation> lEmpty = Make<TVolumeInformationBase>();
  EXPECT_EQ(lEmpty->VolumeName(), QString());
  EXPECT_EQ(lEmpty->ClusterSize(), 4096);
  EXPECT_EQ(lEmpty->VolumeSerialNumber(), 0u);
  EXPECT_EQ(lEmpty->DriveType(), dtUnknown);
  EXPECT_EQ(lEmpty->FileSystem(), QString());
  EXPECT_FALSE(lEmpty->FoldersOccupySpace());
  EXPECT_EQ(lEmpty->Flags(), 0u);
  EXPECT_EQ(lEmpty->TotalSize(), 0);
  EXPECT_EQ(lEmpty->FreeSpace(), 0);
  EXPECT_TRUE(lEmpty->IsReady());

  Ref<IVolumeInformation> lGiven =
      Make<TVolumeInformationBase>(1000, 400, QStringLiteral("NTFS"), QStringLiteral("Data"), 65536);
  EXPECT_EQ(lGiven->TotalSize(), 1000);
  EXPECT_EQ(lGiven->FreeSpace(), 400);
  EXPECT_EQ(lGiven->FileSystem(), QStringLiteral("NTFS"));
  EXPECT_EQ(lGiven->VolumeName(), QStringLiteral("Data"));
  EXPECT_EQ(lGiven->ClusterSize(), 65536);
  // The marker for a missing value is replaced by the default cluster size, whereas a small real
  // value such as 512 is kept.
  EXPECT_EQ(Make<TVolumeInformationBase>(0, 0, QString(), QString(), cVolumeNoValue)->ClusterSize(), 4096);
  EXPECT_EQ(Make<TVolumeInformationBase>(0, 0, QString(), QString(), 512)->ClusterSize(), 512);
}

// The whole message is compared, including the name of the function or parameter, so rewording one
// of these errors has to be matched here.
TEST(DriveTest, ArgumentErrors)
{
  EXPECT_EQ(MessageOf([] { TVolumeInformationCache::GetDriveInformation(QString()); }),
            QStringLiteral("The path given to TVolumeInformationCache.GetDriveInformation() must not be empty"));
  EXPECT_EQ(MessageOf([] { Make<TVolumeInformation>(QStringLiteral("relative/path")); }),
            QStringLiteral("The parameter pDrive of TVolumeInformation.Create must be an absolute path, but was: "
                           "relative/path"));
  EXPECT_EQ(MessageOf([] { TDrive::IsReady(QString(), false); }),
            QStringLiteral("The parameter pPath of TDrive.IsReady() must not be empty."));
  EXPECT_EQ(MessageOf([] { CanAccessMFT(QString()); }),
            QStringLiteral("$mft cannot be accessed. Parameter pDriveName must not be empty."));
}

TEST(DriveTest, OneCacheEntryAndObjectPerVolume)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  ASSERT_TRUE(QDir(lDir.path()).mkpath(QStringLiteral("a/b")));
  const QString lPath = lDir.path();
  Ref<IVolumeInformation> lInfo = TVolumeInformationCache::GetDriveInformation(lPath);
  ASSERT_TRUE(lInfo);
  // Counted after the first question, so the entry of this volume is already included and the
  // paths below must leave the number as it is.
  const int lEntries = CacheEntryCount();
  // The last path does not exist, yet it has to lead to the volume that would hold it.
  for (const QString& lOther : {lPath + QStringLiteral("/"), lPath + QStringLiteral("/a"),
                                lPath + QStringLiteral("/a/b/"), lPath + QStringLiteral("/missing/x/y")})
    EXPECT_EQ(TVolumeInformationCache::GetDriveInformation(lOther).get(), lInfo.get()) << lOther.toStdString();
  EXPECT_EQ(CacheEntryCount(), lEntries); // folders add no entries

  // The object stands for the mount point.
  const std::optional<TMountEntry> lMount = FindMountOfPath(lPath);
  ASSERT_TRUE(lMount);
  auto* lVolume = dynamic_cast<TVolumeInformation*>(lInfo.get());
  ASSERT_NE(lVolume, nullptr);
  // The drive is the mount point with a closing slash. A mount at /tmp gives /tmp/, while the root
  // stays / and does not become //.
  EXPECT_EQ(lVolume->Drive(),
            lMount->MountPoint == QLatin1String("/") ? QStringLiteral("/") : lMount->MountPoint + QStringLiteral("/"));

  // Another mount is another entry.
  bool lComparedAnother = false;
  for (const QString& lOther : {QStringLiteral("/proc"), QStringLiteral("/dev/shm")}) {
    // A candidate counts only if it exists, its mount id is known and it lies on another mount
    // than the temporary folder; otherwise sharing one object would be correct.
    if (!QDir(lOther).exists() || !MountIdOf(lOther) || MountIdOf(lOther) == MountIdOf(lPath))
      continue;
    EXPECT_NE(TVolumeInformationCache::GetDriveInformation(lOther).get(), lInfo.get()) << lOther.toStdString();
    lComparedAnother = true;
  }
  if (!lComparedAnother)
    GTEST_SKIP() << "no second mount (/proc, /dev/shm) to compare with";

  // Removing drops the entry of the volume: the next question makes a new object.
  TVolumeInformationCache::RemoveDriveInformation(lPath + QStringLiteral("/a"));
  // lInfo still holds the old object, so its address cannot be reused and different pointers prove
  // that a new object was made. lHeld does the same for the check after the finalisation.
  EXPECT_NE(TVolumeInformationCache::GetDriveInformation(lPath).get(), lInfo.get());

  // After the finalisation the cache starts empty; objects held elsewhere stay valid.
  Ref<IVolumeInformation> lHeld = TVolumeInformationCache::GetDriveInformation(lPath);
  TVolumeInformationCache::Finalize();
  EXPECT_EQ(CacheEntryCount(), 0);
  EXPECT_NE(TVolumeInformationCache::GetDriveInformation(lPath).get(), lHeld.get());
  EXPECT_EQ(lHeld->FileSystem(), lInfo->FileSystem());
}

TEST(DriveTest, TheVolumeOfATemporaryFolder)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const std::optional<TMountEntry> lMount = FindMountOfPath(lDir.path());
  ASSERT_TRUE(lMount);
  Ref<IVolumeInformation> lInfo = TVolumeInformationCache::GetDriveInformation(lDir.path());
  TVolumeProbe lProbe;
  ProbeVolume(lMount->Source, lProbe);
  // The expected name is built from the same mount type and probe that describe this volume, so
  // the check holds on whichever file system the temporary folder lies.
  EXPECT_EQ(lInfo->FileSystem(),
            TVolumeInformation::FileSystemName(lMount->FileSystemType, lProbe.Type, lProbe.Version));
  EXPECT_EQ(lInfo->VolumeName(), lProbe.Label);
  EXPECT_EQ(lInfo->ClusterSize(), TVolumeInformation::ClusterSizeFrom(
                                      true,
                                      [&] {
                                        TVolumeSpace lSpace;
                                        GetVolumeSpace(lDir.path(), lSpace);
                                        return lSpace.FragmentSize;
                                      }(),
                                      0, lInfo->FileSystem()));
  // The cast takes the number of the volume kind as a drive type, so the two must be numbered
  // alike.
  EXPECT_EQ(lInfo->DriveType(), TDriveType(GetVolumeKind(*lMount)));
  EXPECT_TRUE(lInfo->IsReady());
  EXPECT_GT(lInfo->TotalSize(), 0);
  // Off the main thread the free space is read at once.
  int64_t lFree = cVolumeNoValue;
  // The join comes before lFree is read, so the checks below see the finished result and the
  // captured references outlive the thread.
  std::thread([&lInfo, &lFree] { lFree = lInfo->FreeSpace(); }).join();
  EXPECT_GE(lFree, 0);
  EXPECT_LE(lFree, lInfo->TotalSize());
  // Paths that are relative or are web addresses answer false here instead of raising an error.
  EXPECT_FALSE(IsNTFSVolume(QStringLiteral("relative")));
  EXPECT_FALSE(IsReFSVolume(QStringLiteral("https://host/share")));
  EXPECT_EQ(IsNTFSVolume(lDir.path()), lInfo->FileSystem() == QLatin1String("NTFS"));
  EXPECT_FALSE(IsReFSVolume(lDir.path()));
  if (lInfo->FileSystem() != QLatin1String("NTFS")) {
    EXPECT_FALSE(CanAccessMFT(lDir.path(), true));
  }

  const std::optional<TMountEntry> lShm = FindMountOfPath(QStringLiteral("/dev/shm"));
  // The mount found is the one that holds the path, which need not be a tmpfs on every system, so
  // the type is checked before a RAM disk is expected.
  if (lShm && lShm->FileSystemType == QLatin1String("tmpfs")) {
    EXPECT_EQ(GetVolumeDriveType(QStringLiteral("/dev/shm")), dtRamDisk);
  }
}

TEST(DriveTest, FreeSpaceOnTheMainThreadArrivesThroughTheAggregator)
{
  // Off the main thread the value is read directly, so the path through the refresh is tested only
  // if this holds.
  ASSERT_TRUE(IsMainThread());
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  // An object of its own, so that no earlier read has filled the value.
  Ref<IVolumeInformation> lInfo = Make<TVolumeInformation>(lDir.path() + QStringLiteral("/"));
  int64_t lFree = lInfo->FreeSpace(); // the marker, or the value when the refresh was quick
  const auto lGuard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Nothing but FreeSpace() is called in the loop, so repeated questions alone must bring the
  // value. The guard ends the loop after 30 seconds if the marker never gives way.
  while (lFree == cVolumeNoValue && std::chrono::steady_clock::now() < lGuard)
    lFree = lInfo->FreeSpace();
  EXPECT_GE(lFree, 0);
  // The object was made outside the cache, so the test disposes of it itself, through the
  // interface that offers this.
  Supports<IDisposable>(lInfo)->Dispose();
}

// The first read on the main thread waits for the refresh it asked for: each of twenty
// fresh objects of a local volume answers the value, never the marker a wait that ran out
// answers. The wait's bound is far beyond any refresh, so that a loaded machine cannot run
// it out; a wait that slept to its bound instead of waking with the refresh would hold the
// test past its time-out.
TEST(DriveTest, FreeSpaceOnTheMainThreadWaitsForTheRefreshNotForItsTimeOut)
{
  ASSERT_TRUE(IsMainThread());
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  constexpr int cRounds = 20;
  constexpr std::chrono::milliseconds cBound = std::chrono::minutes(10);
  for (int lRound = 0; lRound < cRounds; ++lRound) {
    Ref<IVolumeInformation> lInfo = Make<TVolumeInformation>(lDir.path() + QStringLiteral("/"), std::nullopt, cBound);
    // Asked once per object, without the retry loop of the test before, so a marker in any round
    // is a failure.
    EXPECT_GE(lInfo->FreeSpace(), 0) << "round " << lRound;
    Supports<IDisposable>(lInfo)->Dispose();
  }
}

TEST(DriveTest, AVolumeThatCannotBeAskedKeepsTheDefaults)
{
  // Windows forms have no volume here; their trailing delimiter is their own.
  Ref<IVolumeInformation> lWindows = TVolumeInformationCache::GetDriveInformation(QStringLiteral("C:\\Data"));
  EXPECT_EQ(TVolumeInformationCache::GetDriveInformation(QStringLiteral("C:\\Data\\")).get(), lWindows.get());
  EXPECT_NE(TVolumeInformationCache::GetDriveInformation(QStringLiteral("C:\\")).get(), lWindows.get());
  EXPECT_EQ(lWindows->DriveType(), dtNoRootDir);
  EXPECT_EQ(OpenVolume(QStringLiteral("C:\\")), -1);
  // The error code belongs to the call just before, so no other call that could set it may come
  // between the two lines.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DRIVE);
  if (FindMountOfPath(QStringLiteral("/proc"))) {
    EXPECT_EQ(OpenVolume(QStringLiteral("/proc")), -1); // no device behind it
  }

  // A drive root passes the constructor's test for an absolute path, unlike relative/path,
  // although Linux has no volume for it.
  Ref<IVolumeInformation> lInfo = Make<TVolumeInformation>(QStringLiteral("C:\\"));
  EXPECT_EQ(lInfo->FileSystem(), QString());
  EXPECT_EQ(lInfo->VolumeSerialNumber(), 0u);
  EXPECT_EQ(lInfo->ClusterSize(), 4096);
  // An unknown total is -1 here, not the 0 that the base class gives when it was made without
  // values.
  EXPECT_EQ(lInfo->TotalSize(), -1);
  EXPECT_FALSE(lInfo->IsReady());
}

// The codes are the Windows ones: 0 for ready, 3 for path not found and 5 for access denied. A
// plain file gives 3 as well, since only a folder can be ready.
TEST(DriveTest, ReadinessGivesTheWindowsCode)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lFile = lDir.filePath(QStringLiteral("file"));
  ASSERT_TRUE(QFile(lFile).open(QIODevice::WriteOnly));
  EXPECT_EQ(TDrive::IsReady(lDir.path(), false), 0u);
  EXPECT_EQ(TDrive::IsReady(lDir.path() + QStringLiteral("/missing"), true), 3u);
  EXPECT_EQ(TDrive::IsReady(lDir.path() + QStringLiteral("/missing/deeper"), false), 3u);
  EXPECT_EQ(TDrive::IsReady(lFile, false), 3u);
  // QTemporaryDir makes its folder for the owner alone. The unprivileged child must be able to
  // pass through it, so that the refusal comes from the locked folder itself.
  ASSERT_EQ(::chmod(EncodeFileName(lDir.path()).constData(), 0755), 0);
  const QString lLocked = lDir.filePath(QStringLiteral("locked"));
  ASSERT_EQ(::mkdir(EncodeFileName(lLocked).constData(), 0), 0);
  // Permission bits do not stop root, so the question is asked without privileges, and the code
  // comes back as the child's result.
  EXPECT_EQ(RunUnprivileged([lLocked] { return int(TDrive::IsReady(lLocked, false)); }), 5);
  ::chmod(EncodeFileName(lLocked).constData(), 0700);
}

// A drive root is one letter of either case and a colon, with at most a single slash or backslash
// after it. C:\Data has more behind the delimiter and CC: has two letters, so both are refused.
TEST(DriveTest, WindowsDriveFormsOnLinux)
{
  const struct
  {
    const char* Path;
    bool Expected;
  } cCases[] = {
      {"c:\\", true}, {"C:", true},  {"z:/", true}, {"C:\\Data", false}, {"/", false},
      {"CC:", false}, {"1:", false}, {":", false},  {"", false},         {"\\\\server\\share", false},
  };
  for (const auto& lCase : cCases)
    EXPECT_EQ(IsDriveLetterRoot(QString::fromLatin1(lCase.Path), false), lCase.Expected) << lCase.Path;
  EXPECT_TRUE(IsDriveLetterRoot(QStringLiteral("C:\\"), true)); // no such drive is remote here
  EXPECT_FALSE(IsSubstDrive(QStringLiteral("X")));
  EXPECT_FALSE(IsSubstDrive(QString()));
  EXPECT_EQ(GetVolumeGuidName(QStringLiteral("/")), QString());
}

} // namespace
