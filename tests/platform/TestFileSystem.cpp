/*
 * Checks the file system helpers on real files: queries, making folder paths, listing, opening and
 * reading. A fixture builds the same small tree for each of its tests, which walk through tables
 * of name, link handling and expected errno. StatPath, MakeFolderPath and the listing calls return
 * 0 or an errno value, whereas OpenRegularFileAt returns a descriptor or a negative value and
 * leaves the reason in errno. The last test needs no tree and reads kernel files below /proc.
 */
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder with a file, a sub-folder, a link to each, a dangling link and a file below a
// name that is not valid UTF-8. Built with raw calls.
class FileSystemTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fRoot.isValid());
    const QByteArray lRoot = EncodeFileName(fRoot.path());
    ASSERT_EQ(::mkdir((lRoot + "/folder").constData(), 0755), 0);
    const int lFile = ::open((lRoot + "/file").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lFile, 0);
    // Later tests rely on this size of five bytes.
    ASSERT_EQ(::write(lFile, "12345", 5), 5);
    ::close(lFile);
    // The link targets are relative, so they are resolved in the folder that holds the link,
    // wherever the temporary root lies.
    ASSERT_EQ(::symlink("file", (lRoot + "/link-to-file").constData()), 0);
    ASSERT_EQ(::symlink("folder", (lRoot + "/link-to-folder").constData()), 0);
    ASSERT_EQ(::symlink("missing", (lRoot + "/dangling").constData()), 0);
    ASSERT_EQ(::mkfifo((lRoot + "/fifo").constData(), 0644), 0);
    // A lone 0xE9 at the end of a name is not valid UTF-8. This is the only entry of the folder,
    // and the listing tests count on that.
    const int lOdd = ::open((lRoot + "/folder/caf\xE9").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lOdd, 0);
    ::close(lOdd);
  }

  // QTemporaryDir cannot remove a name that is not valid UTF-8: the tree goes through
  // descriptors.
  void TearDown() override
  {
    // Without a valid root there is no tree to remove, and its path must not reach a call that
    // deletes.
    if (fRoot.isValid()) {
      EXPECT_TRUE(RemoveTreeAt(EncodeFileName(fRoot.path())));
    }
  }

  // Meant for ASCII names. Read as Latin-1, the byte 0xE9 would become the letter U+00E9, which
  // encodes to the two bytes C3 A9 and names another file.
  QString Path(const char* pName) const { return fRoot.path() + u'/' + QLatin1StringView(pName); }

  QTemporaryDir fRoot;
};

} // namespace

TEST_F(FileSystemTest, StatPathAnswersTheItemOrTheErrno)
{
  struct TCase
  {
    const char* Name;
    TFollowLinks Follow;
    int Error;
    mode_t Type;
  };
  // The links appear with and without following: a dangling link is found as the link it is, but
  // following it gives ENOENT. "file/below" gives ENOTDIR, as a file stands where a folder is
  // needed.
  const TCase lCases[] = {
      {"file", TFollowLinks::Yes, 0, S_IFREG},           {"folder", TFollowLinks::Yes, 0, S_IFDIR},
      {"link-to-file", TFollowLinks::Yes, 0, S_IFREG},   {"link-to-file", TFollowLinks::No, 0, S_IFLNK},
      {"link-to-folder", TFollowLinks::Yes, 0, S_IFDIR}, {"dangling", TFollowLinks::No, 0, S_IFLNK},
      {"dangling", TFollowLinks::Yes, ENOENT, 0},        {"missing", TFollowLinks::Yes, ENOENT, 0},
      {"file/below", TFollowLinks::Yes, ENOTDIR, 0},     {"fifo", TFollowLinks::Yes, 0, S_IFIFO},
  };
  for (const TCase& lCase : lCases) {
    // The word struct is required, because statx is also the name of a function and that hides the
    // type.
    struct statx lStat
    {
    };
    EXPECT_EQ(StatPath(Path(lCase.Name), lCase.Follow, STATX_TYPE | STATX_SIZE, lStat), lCase.Error) << lCase.Name;
    if (lCase.Error == 0) {
      // The mode also carries the permission bits, so it is masked down to the file type first.
      EXPECT_EQ(lStat.stx_mode & S_IFMT, lCase.Type) << lCase.Name;
    }
  }
  struct statx lStat
  {
  };
  ASSERT_EQ(StatPath(Path("file"), TFollowLinks::Yes, STATX_SIZE, lStat), 0);
  EXPECT_EQ(lStat.stx_size, 5u);
  EXPECT_EQ(StatPath(QString(), TFollowLinks::Yes, STATX_TYPE, lStat), ENOENT);
  // A C call would end the path at the NUL and find the existing file. EINVAL shows that such a
  // name is refused instead of being cut short.
  EXPECT_EQ(StatPath(Path("file") + QChar(u'\0'), TFollowLinks::Yes, STATX_TYPE, lStat), EINVAL);
}

TEST_F(FileSystemTest, StatPathReachesNamesThatAreNotUtf8)
{
  struct statx lStat
  {
  };
  EXPECT_EQ(
      StatPath(DecodeFileName(EncodeFileName(fRoot.path()) + "/folder/caf\xE9"), TFollowLinks::No, STATX_TYPE, lStat),
      0);
  // The proper letter encodes to C3 A9, not to the single byte E9 on disk, so this is a different
  // name and does not exist.
  EXPECT_EQ(StatPath(Path("folder") + QStringLiteral("/caf\u00E9"), TFollowLinks::No, STATX_TYPE, lStat), ENOENT);
}

TEST_F(FileSystemTest, PathExistsTellsTheKinds)
{
  struct TCase
  {
    const char* Name;
    bool Any, AnyNoFollow, NotFolder, Folder, Regular;
  };
  // Links are followed unless stated otherwise, so a link counts as its target and the dangling
  // one exists only without following. A FIFO is no folder but no regular file either, which is
  // where NotFolder and RegularFile differ.
  const TCase lCases[] = {
      {"file", true, true, true, false, true},         {"folder", true, true, false, true, false},
      {"link-to-file", true, true, true, false, true}, {"link-to-folder", true, true, false, true, false},
      {"dangling", false, true, false, false, false},  {"fifo", true, true, true, false, false},
      {"missing", false, false, false, false, false},  {"file/below", false, false, false, false, false},
  };
  for (const TCase& lCase : lCases) {
    const QString lPath = Path(lCase.Name);
    EXPECT_EQ(PathExists(lPath), lCase.Any) << lCase.Name;
    EXPECT_EQ(PathExists(lPath, TItemKind::Any, TFollowLinks::No), lCase.AnyNoFollow) << lCase.Name;
    EXPECT_EQ(PathExists(lPath, TItemKind::NotFolder), lCase.NotFolder) << lCase.Name;
    EXPECT_EQ(PathExists(lPath, TItemKind::Folder), lCase.Folder) << lCase.Name;
    EXPECT_EQ(PathExists(lPath, TItemKind::RegularFile), lCase.Regular) << lCase.Name;
  }
  EXPECT_FALSE(PathExists(QString()));
  // A link is no folder when links are not followed.
  EXPECT_FALSE(PathExists(Path("link-to-folder"), TItemKind::Folder, TFollowLinks::No));
}

TEST_F(FileSystemTest, MakeFolderPathCreatesMissingFoldersOrAnswersTheErrno)
{
  struct TCase
  {
    const char* Name;
    int Error;
  };
  const TCase lCases[] = {
      {"new/a/b/c", 0},        {"new/a/b/c", 0}, // exists already
      {"new/a//b/./d/", 0},                      // empty and "." components
      {"link-to-folder/e", 0},                   // a link to a folder on the way is followed
      {"file", ENOTDIR},                         // a file in the folder's place
      {"file/below", ENOTDIR},                   // a file on the way
      {"dangling/x", ENOENT},                    // a dangling link on the way
  };
  // The cases share one tree and run in order: the second row finds the folders that the first one
  // made and must succeed all the same.
  for (const TCase& lCase : lCases) {
    EXPECT_EQ(MakeFolderPath(Path(lCase.Name), 0755), lCase.Error) << lCase.Name;
    if (lCase.Error == 0) {
      EXPECT_TRUE(PathExists(Path(lCase.Name), TItemKind::Folder)) << lCase.Name;
    }
  }
  // The folder made through the link has to appear in the link's target.
  EXPECT_TRUE(PathExists(Path("folder/e"), TItemKind::Folder));
  EXPECT_EQ(MakeFolderPath(QString(), 0755), EINVAL);
  EXPECT_EQ(MakeFolderPath(Path("nul") + QChar(u'\0') + u'x', 0755), EINVAL);
  // A path cut off at the NUL would have left a folder "nul" behind.
  EXPECT_FALSE(PathExists(Path("nul"), TItemKind::Any, TFollowLinks::No));
}

TEST_F(FileSystemTest, MakeFolderPathKeepsTheModeAndHandsOutTheFolder)
{
  // A fixed mask keeps the result independent of the caller's: 0700 without the bits of 022 is
  // still 0700. The mask belongs to the whole process, so the old one must come back.
  const mode_t lOldMask = ::umask(022);
  int lFolder = -1;
  const int lError = MakeFolderPath(Path("private/inner"), 0700, &lFolder);
  ::umask(lOldMask);
  // Checked only after the mask is restored, because a failed ASSERT leaves the test at once.
  ASSERT_EQ(lError, 0);
  ASSERT_GE(lFolder, 0);
  struct statx lStat
  {
  };
  // Asks the descriptor itself by way of "."; the same inode number below shows that it is the
  // folder the path names.
  ASSERT_EQ(StatAt(lFolder, ".", TFollowLinks::Yes, STATX_TYPE | STATX_MODE | STATX_INO, lStat), 0);
  struct statx lByPath
  {
  };
  ASSERT_EQ(StatPath(Path("private/inner"), TFollowLinks::Yes, STATX_MODE | STATX_INO, lByPath), 0);
  EXPECT_EQ(lStat.stx_ino, lByPath.stx_ino);
  EXPECT_EQ(lByPath.stx_mode & 0777, 0700u);
  ::close(lFolder);
  // lFolder still holds the number of the closed descriptor. The failing call has to replace it
  // with -1, or a caller could close a number that meanwhile belongs to something else.
  EXPECT_EQ(MakeFolderPath(Path("file"), 0700, &lFolder), ENOTDIR);
  EXPECT_EQ(lFolder, -1);
}

TEST_F(FileSystemTest, MakeFolderPathReachesBeyondPathMax)
{
  QString lPath = Path("deep");
  // 200 characters stay below the usual limit of 255 bytes for one name, so only the whole path is
  // too long. Each round adds 201 bytes, the slash included.
  const QString lPart = QString(200, u'd');
  while (EncodeFileName(lPath).size() < PATH_MAX + 200)
    lPath += u'/' + lPart;
  ASSERT_EQ(MakeFolderPath(lPath, 0755), 0);
  int lFolder = -1;
  // The second call has nothing to create but must still get through the whole depth to hand out
  // the last folder.
  ASSERT_EQ(MakeFolderPath(lPath, 0755, &lFolder), 0); // all there: walked again
  struct statx lStat
  {
  };
  // The kernel refuses a path beyond PATH_MAX in a single call, so the result is checked through
  // the descriptor.
  EXPECT_EQ(StatAt(lFolder, ".", TFollowLinks::Yes, STATX_TYPE, lStat), 0);
  EXPECT_TRUE(S_ISDIR(lStat.stx_mode));
  ::close(lFolder);
  EXPECT_TRUE(RemoveTreeAt(EncodeFileName(Path("deep"))));
}

TEST_F(FileSystemTest, MakeFolderPathAnswersAccessDenied)
{
  // A folder the unprivileged user may enter but not write.
  ASSERT_EQ(::chmod(EncodeFileName(fRoot.path()).constData(), 0755), 0);
  // QTemporaryDir makes its root for the owner alone, which is why the root was opened up first:
  // otherwise the refusal could come from there and not from this folder.
  ASSERT_EQ(::chmod(EncodeFileName(Path("folder")).constData(), 0555), 0);
  const QString lTarget = Path("folder/denied/inner");
  // The comparison happens in the unprivileged run, since root would pass the permission check; 0
  // means that EACCES came back.
  EXPECT_EQ(RunUnprivileged([&] { return MakeFolderPath(lTarget, 0755) == EACCES ? 0 : 1; }), 0);
  // Write permission must return before TearDown, which has to remove the entry inside this
  // folder.
  ASSERT_EQ(::chmod(EncodeFileName(Path("folder")).constData(), 0755), 0);
  EXPECT_FALSE(PathExists(Path("folder/denied"), TItemKind::Any, TFollowLinks::No));
}

TEST_F(FileSystemTest, ListFolderGivesEachEntryOnceWithItsType)
{
  std::map<QByteArray, unsigned char> lSeen;
  const int lError =
      ListFolder(fRoot.path(), TFollowLinks::Yes, [&](int pFolder, const char* pName, unsigned char pType) {
        struct statx lStat
        {
        };
        // The name is looked up relative to the descriptor passed along, which shows that a
        // callback can work on the entry without building a path.
        EXPECT_EQ(StatAt(pFolder, pName, TFollowLinks::No, STATX_TYPE, lStat), 0) << pName;
        // The insertion fails for a name seen before, so an entry reported twice is caught here.
        EXPECT_TRUE(lSeen.emplace(QByteArray(pName), pType).second) << pName;
        return true;
      });
  EXPECT_EQ(lError, 0);
  const std::map<QByteArray, unsigned char> lExpected = {{"file", DT_REG},         {"folder", DT_DIR},
                                                         {"link-to-file", DT_LNK}, {"link-to-folder", DT_LNK},
                                                         {"dangling", DT_LNK},     {"fifo", DT_FIFO}};
  // With six expected entries, "." and ".." would raise the count to eight: they must not be
  // passed on.
  ASSERT_EQ(lSeen.size(), lExpected.size());
  for (const auto& [lName, lType] : lExpected) {
    ASSERT_TRUE(lSeen.count(lName)) << lName.constData();
    // Some file systems do not tell the type while listing and report DT_UNKNOWN, so only a known
    // type is compared.
    if (lSeen[lName] != DT_UNKNOWN) {
      EXPECT_EQ(lSeen[lName], lType) << lName.constData();
    }
  }
}

TEST_F(FileSystemTest, ListFolderStopsWhenAskedAndLeavesTheDescriptorAlone)
{
  const int lFolder = ::open(EncodeFileName(Path("folder")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lFolder, 0);
  int lCalls = 0;
  // A callback that returns false ends the listing, and that still counts as success: the answer
  // is 0, not an error.
  EXPECT_EQ(ListFolderAt(lFolder,
                         [&](int, const char* pName, unsigned char) {
                           EXPECT_EQ(QByteArray(pName), QByteArray("caf\xE9"));
                           ++lCalls;
                           return false;
                         }),
            0);
  EXPECT_EQ(lCalls, 1);
  // Listing through the caller's own file position would have moved it. It stays at 0, so the same
  // descriptor can be listed again from the start, as happens next.
  EXPECT_EQ(::lseek(lFolder, 0, SEEK_CUR), 0);
  // Entries may go while the folder is listed.
  EXPECT_EQ(ListFolderAt(lFolder, [&](int pParent, const char* pName,
                                      unsigned char) { return ::unlinkat(pParent, pName, 0) == 0; }),
            0);
  // The folder is empty now, so the callback is not reached and the count stays at 1.
  EXPECT_EQ(ListFolderAt(lFolder, [&](int, const char*, unsigned char) { return ++lCalls, true; }), 0);
  EXPECT_EQ(lCalls, 1);
  ::close(lFolder);
}

TEST_F(FileSystemTest, ListFolderAnswersTheErrno)
{
  struct TCase
  {
    const char* Name;
    TFollowLinks Follow;
    int Error;
  };
  const TCase lCases[] = {
      {"missing", TFollowLinks::Yes, ENOENT},
      {"file", TFollowLinks::Yes, ENOTDIR},
      {"link-to-folder", TFollowLinks::No, ENOTDIR},
      {"link-to-folder", TFollowLinks::Yes, 0},
  };
  for (const TCase& lCase : lCases) {
    int lCalls = 0;
    EXPECT_EQ(
        ListFolder(Path(lCase.Name), lCase.Follow, [&](int, const char*, unsigned char) { return ++lCalls, true; }),
        lCase.Error)
        << lCase.Name;
    // The folder has a single entry, so success means one call; after an error the callback must
    // not have run at all.
    EXPECT_EQ(lCalls, lCase.Error == 0 ? 1 : 0) << lCase.Name;
  }
  EXPECT_EQ(ListFolder(QString(), TFollowLinks::Yes, [](int, const char*, unsigned char) { return true; }), ENOENT);
  // An invalid descriptor is answered with an error value like a bad path.
  EXPECT_EQ(ListFolderAt(-1, [](int, const char*, unsigned char) { return true; }), EBADF);
}

// Only regular files open; without following, a final link is refused as the link it is
// (its target never opened), where following opens a link to a file as that file.
TEST_F(FileSystemTest, OpenRegularFileAtFollowsAFinalLinkOnlyWhenAsked)
{
  struct TCase
  {
    const char* Name;
    bool Follow;
    int Error; // 0: opened
  };
  // Each kind that is refused has its own errno: ELOOP for a link that is not followed, EISDIR for
  // a folder, EOPNOTSUPP for a FIFO. A followed link gives the answer of its target, so the link
  // to the folder ends in EISDIR.
  const TCase lCases[] = {
      {"file", false, 0},
      {"file", true, 0},
      {"link-to-file", true, 0},
      {"link-to-file", false, ELOOP},
      {"link-to-folder", false, ELOOP},
      {"link-to-folder", true, EISDIR},
      {"dangling", false, ELOOP},
      {"dangling", true, ENOENT},
      {"fifo", false, EOPNOTSUPP},
      {"folder", false, EISDIR},
  };
  // The same answers whether the descriptor is made blocking again or keeps O_NONBLOCK
  // (a copy's reader): only a regular file is ever opened, a FIFO never waited on.
  for (const bool lBlocking : {true, false})
    for (const TCase& lCase : lCases) {
      SCOPED_TRACE(lBlocking ? "blocking" : "non-blocking");
      struct stat lStat
      {
      };
      // Cleared first, so a failure that sets no errno shows up as 0 and not as a value left by an
      // earlier call.
      errno = 0;
      const int lFile =
          OpenRegularFileAt(AT_FDCWD, EncodeFileName(Path(lCase.Name)).constData(), &lStat, lCase.Follow, lBlocking);
      // Saved at once, before the checks and their output can change errno.
      const int lError = lFile < 0 ? errno : 0;
      EXPECT_EQ(lError, lCase.Error) << lCase.Name << (lCase.Follow ? " followed" : " not followed");
      if (lFile >= 0) {
        EXPECT_TRUE(S_ISREG(lStat.st_mode)) << lCase.Name;
        EXPECT_EQ(lStat.st_size, 5) << lCase.Name;
        // The flag must be gone from a blocking descriptor and still be set on the other.
        EXPECT_EQ((::fcntl(lFile, F_GETFL) & O_NONBLOCK) != 0, !lBlocking) << lCase.Name;
        char lBytes[8];
        // Eight bytes are asked for and five come back, so the descriptor really reads the file's
        // content up to its end.
        EXPECT_EQ(::pread(lFile, lBytes, sizeof lBytes, 0), 5) << lCase.Name;
        ::close(lFile);
      }
    }
}

// Kernel files report no size, and a sysctl answers only the read at offset 0: a whole-file
// read must still give the text that one sequential read of the file gives.
TEST(ReadRegularFile, ReadsKernelFilesThatReportNoSize)
{
  for (const char* lPath : {"/proc/sys/kernel/pid_max", "/proc/self/mountinfo"}) {
    SCOPED_TRACE(lPath);
    QFile lReference(QString::fromLatin1(lPath));
    ASSERT_TRUE(lReference.open(QIODevice::ReadOnly));
    // The expected text comes from QFile, an independent reader of the same file, because the
    // content differs from one machine to the next.
    const QByteArray lExpected = lReference.readAll();
    // Without this check two empty results would compare equal and the test would prove nothing.
    ASSERT_FALSE(lExpected.isEmpty());
    const int lFile = OpenRegularFileAt(AT_FDCWD, lPath);
    ASSERT_GE(lFile, 0);
    QByteArray lContent;
    EXPECT_TRUE(ReadRegularFile(lFile, 1 << 20, lContent));
    ::close(lFile);
    EXPECT_EQ(lContent, lExpected);
  }
}
