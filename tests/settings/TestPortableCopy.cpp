// The copying of the portable installation: what lies in the target folder already (links
// planted there, files of another user, a folder in the way, a settings file to keep), a
// write that fails half-way (the former file stays, no temporary is left), and the test
// whether a target lies inside the installation.
#include "core/threading/Qiv.Progress.h"
#include "settings/Korvalin.Options.Portable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs PortableCopy against real files in a temporary folder. GoogleTest builds a new fixture for
// each test, so SetUp gives it an empty source and an empty target folder of its own. A test
// plants files, links or folders there, makes the call, and then looks at the disk again: Read
// compares contents, and TargetNames shows what else was left behind. Where a call must fail, the
// returned error text is checked as well, mostly for the one word or file name a user would need.
class PortableCopyTest : public ::testing::Test
{
protected:
  // A failed ASSERT here keeps GoogleTest from running the test body, so the tests may take both
  // folders for granted.
  void SetUp() override
  {
    ASSERT_TRUE(fDir.isValid());
    ASSERT_TRUE(QDir(fDir.path()).mkpath(QStringLiteral("source")));
    ASSERT_TRUE(QDir(fDir.path()).mkpath(QStringLiteral("target")));
  }

  // Joins the text as it is and cleans nothing: "program/" keeps its slash and "program/../target"
  // its dots, which the test of IsInside needs.
  QString Path(const QString& pRelative) const { return fDir.path() + u'/' + pRelative; }

  // Returns void because the ASSERT macros leave by a plain return. They end this helper, not the
  // test that called it.
  static void Write(const QString& pPath, const QByteArray& pContent)
  {
    QFile lFile(pPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate)) << pPath.toStdString();
    ASSERT_EQ(lFile.write(pContent), pContent.size());
  }

  // The marker text sets a file that is missing or cannot be opened apart from an empty one.
  // Opening follows links, so the content alone does not tell whether the path is a link.
  static QByteArray Read(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray("<unreadable>");
  }

  // The names in the target folder, hidden ones (a left temporary) included.
  QStringList TargetNames() const
  {
    // System makes Qt list dangling links too, which it otherwise leaves out. Sorting by name lets
    // the tests compare with a fixed list.
    return QDir(Path(QStringLiteral("target")))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
  }

  // Its destructor deletes the folder with all that the test put there. A forked child holds a
  // copy of this object, so it must not run the destructor.
  QTemporaryDir fDir;
};

TEST_F(PortableCopyTest, AFileIsCopiedWithItsPermissionsAndAnOwnFileIsReplaced)
{
  const QString lSource = Path(QStringLiteral("source/korvalin"));
  Write(lSource, QByteArray(300000, 'k'));
  // 06755 is 0755 plus the set-user-id bit 04000 and the set-group-id bit 02000. The mode is set
  // after the content is written, since a write by an ordinary user can clear the set-id bits.
  ASSERT_EQ(::chmod(QFile::encodeName(lSource).constData(), 06755), 0);
  Write(Path(QStringLiteral("target/korvalin")), "an older version");
  QString lError;
  ASSERT_TRUE(PortableCopy::CopyFileInto(lSource, Path(QStringLiteral("target")), QStringLiteral("korvalin"), lError))
      << lError.toStdString();
  EXPECT_EQ(Read(Path(QStringLiteral("target/korvalin"))), QByteArray(300000, 'k'));
  struct stat lStat
  {
  };
  // lstat looks at the entry itself, so a link at this place would not pass for the copied file.
  ASSERT_EQ(::lstat(QFile::encodeName(Path(QStringLiteral("target/korvalin"))).constData(), &lStat), 0);
  // The mask 07777 drops the file type and keeps the set-id and sticky bits, so 06755 at the
  // source has to arrive as exactly 0755.
  EXPECT_EQ(lStat.st_mode & 07777, 0755u) << "set-id bits stay with the source";
  EXPECT_EQ(TargetNames(), QStringList{QStringLiteral("korvalin")});
}

TEST_F(PortableCopyTest, ALinkPlantedInTheTargetIsReplacedNotFollowed)
{
  const QString lSource = Path(QStringLiteral("source/GlobalOptions.xml"));
  Write(lSource, "<GlobalOptions/>");
  const QString lVictim = Path(QStringLiteral("victim.txt"));
  Write(lVictim, "keep me");
  // QFile::link takes the file pointed to first and the new link second. Writing through this link
  // would overwrite victim.txt.
  ASSERT_TRUE(QFile::link(lVictim, Path(QStringLiteral("target/GlobalOptions.xml"))));
  // A dangling link to where the copy would create a file.
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("created-elsewhere")), Path(QStringLiteral("target/korvalin"))));
  Write(Path(QStringLiteral("source/korvalin")), "program");

  QString lError;
  ASSERT_TRUE(
      PortableCopy::CopyFileInto(lSource, Path(QStringLiteral("target")), QStringLiteral("GlobalOptions.xml"), lError))
      << lError.toStdString();
  ASSERT_TRUE(PortableCopy::CopyFileInto(Path(QStringLiteral("source/korvalin")), Path(QStringLiteral("target")),
                                         QStringLiteral("korvalin"), lError))
      << lError.toStdString();
  EXPECT_EQ(Read(lVictim), QByteArray("keep me"));
  // Opening the dangling link for writing would have created this file, so its absence shows that
  // the link was replaced and not followed.
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("created-elsewhere"))));
  EXPECT_FALSE(QFileInfo(Path(QStringLiteral("target/GlobalOptions.xml"))).isSymLink());
  EXPECT_EQ(Read(Path(QStringLiteral("target/GlobalOptions.xml"))), QByteArray("<GlobalOptions/>"));
  EXPECT_EQ(Read(Path(QStringLiteral("target/korvalin"))), QByteArray("program"));
}

TEST_F(PortableCopyTest, ALinkAsTheSourceIsRefused)
{
  Write(Path(QStringLiteral("secret")), "not to be copied");
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("secret")), Path(QStringLiteral("source/FileSearchOptions.xml"))));
  QString lError;
  EXPECT_FALSE(PortableCopy::CopyFileInto(Path(QStringLiteral("source/FileSearchOptions.xml")),
                                          Path(QStringLiteral("target")), QStringLiteral("FileSearchOptions.xml"),
                                          lError));
  // The error must name the refused file, since a user copying many files could not tell otherwise
  // which one stopped the copy.
  EXPECT_TRUE(lError.contains(QStringLiteral("FileSearchOptions.xml"))) << lError.toStdString();
  EXPECT_TRUE(TargetNames().isEmpty());
}

TEST_F(PortableCopyTest, WhatCannotBeReplacedIsLeftAndNamed)
{
  Write(Path(QStringLiteral("source/korvalin")), "program");
  Write(Path(QStringLiteral("source/GlobalOptions.xml")), "<GlobalOptions/>");
  // A folder cannot be replaced by renaming a file over it, so the copy has to give up here and
  // leave the folder in place.
  ASSERT_TRUE(QDir(Path(QStringLiteral("target"))).mkdir(QStringLiteral("korvalin")));
  const QString lForeign = Path(QStringLiteral("target/GlobalOptions.xml"));
  Write(lForeign, "another user's settings");
  // Giving a file to another owner takes root. The id 54321 need only differ from that of the
  // running user, which is 0 whenever chown is called.
  const bool lCanChown = ::geteuid() == 0;
  if (lCanChown) {
    ASSERT_EQ(::chown(QFile::encodeName(lForeign).constData(), 54321, 54321), 0);
  }

  QString lError;
  EXPECT_FALSE(PortableCopy::CopyFileInto(Path(QStringLiteral("source/korvalin")), Path(QStringLiteral("target")),
                                          QStringLiteral("korvalin"), lError));
  EXPECT_TRUE(lError.contains(QStringLiteral("folder"))) << lError.toStdString();
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("target/korvalin"))).isDir());
  // The skip stands after the folder checks, so these run for an ordinary user too and only the
  // foreign file is left out.
  if (!lCanChown)
    GTEST_SKIP() << "a file of another user can be made only as root";
  // Emptied so that the text of the first failure cannot satisfy the next check.
  lError.clear();
  // Root could write to this file, so the refusal has to come from looking at the owner and not
  // from denied access.
  EXPECT_FALSE(PortableCopy::CopyFileInto(Path(QStringLiteral("source/GlobalOptions.xml")),
                                          Path(QStringLiteral("target")), QStringLiteral("GlobalOptions.xml"), lError));
  EXPECT_TRUE(lError.contains(QStringLiteral("another user"))) << lError.toStdString();
  EXPECT_EQ(Read(lForeign), QByteArray("another user's settings"));
  EXPECT_EQ(TargetNames(), (QStringList{QStringLiteral("GlobalOptions.xml"), QStringLiteral("korvalin")}));
}

// A write that stops half-way (the file-size limit stands for a full disk): the former file
// stays whole and no temporary copy is left. In a child process, since the limit is the
// process's.
TEST_F(PortableCopyTest, AWriteThatFailsHalfWayLeavesTheFormerFile)
{
  // 262144 bytes against a limit of 65536: the copy gets under way and fails only after part of
  // the data is written.
  Write(Path(QStringLiteral("source/korvalin")), QByteArray(256 * 1024, 'n'));
  Write(Path(QStringLiteral("target/korvalin")), "the former program");
  const pid_t lChild = ::fork();
  ASSERT_GE(lChild, 0);
  // The child reports by its exit status alone, because a failed expectation in it would never
  // reach the parent's results. It leaves through _exit, which runs no destructors; otherwise its
  // copy of fDir would delete the folder the parent still has to look at.
  if (lChild == 0) {
    // By default SIGXFSZ ends the process at the limit. Ignored, it lets the write fail with an
    // error, which the copy must then handle.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit lLimit
    {
      64 * 1024, 64 * 1024
    };
    ::setrlimit(RLIMIT_FSIZE, &lLimit);
    QString lError;
    const bool lCopied = PortableCopy::CopyFileInto(Path(QStringLiteral("source/korvalin")),
                                                    Path(QStringLiteral("target")), QStringLiteral("korvalin"), lError);
    ::_exit(lCopied ? 1 : (lError.contains(QStringLiteral("korvalin")) ? 0 : 2));
  }
  int lStatus = 0;
  ASSERT_EQ(::waitpid(lChild, &lStatus, 0), lChild);
  // False if a signal ended the child, in which case there would be no exit status to read.
  ASSERT_TRUE(WIFEXITED(lStatus));
  EXPECT_EQ(WEXITSTATUS(lStatus), 0) << "1: the copy claimed success, 2: the error named no file";
  EXPECT_EQ(Read(Path(QStringLiteral("target/korvalin"))), QByteArray("the former program"));
  EXPECT_EQ(TargetNames(), QStringList{QStringLiteral("korvalin")});
}

TEST_F(PortableCopyTest, TheInstallationAndWhatLiesBelowItCountAsInside)
{
  ASSERT_TRUE(QDir(fDir.path()).mkpath(QStringLiteral("program/bin")));
  ASSERT_TRUE(QDir(fDir.path()).mkpath(QStringLiteral("program2")));
  // The link lies outside the installation but leads into it, so comparing the path texts would
  // not be enough.
  ASSERT_TRUE(QFile::link(Path(QStringLiteral("program/bin")), Path(QStringLiteral("elsewhere"))));
  const QString lInstallation = Path(QStringLiteral("program/"));
  // "program2" begins with the same letters as "program" but is a sibling, so a match must end at
  // a folder boundary. "elsewhere/new" does not exist yet, so the link in its existing part has to
  // be resolved first. "program/../target" starts inside and ends outside once the dots are worked
  // out.
  const struct
  {
    const char* Folder;
    bool Inside;
  } cCases[] = {
      {"program", true},           {"program/", true},      {"program/bin", true}, {"program/not/yet/made", true},
      {"elsewhere", true},         {"elsewhere/new", true}, {"program2", false},   {"target", false},
      {"program/../target", false}};
  for (const auto& lCase : cCases)
    EXPECT_EQ(PortableCopy::IsInside(Path(QString::fromLatin1(lCase.Folder)), lInstallation), lCase.Inside)
        << lCase.Folder;
}

TEST_F(PortableCopyTest, ASettingsFileTheTargetHoldsIsKeptAndAMissingOneIsMadeEmpty)
{
  Write(Path(QStringLiteral("source/korvalin")), "program");
  ASSERT_TRUE(QDir(fDir.path()).mkpath(QStringLiteral("settings")));
  Write(Path(QStringLiteral("settings/GlobalOptions.xml")), "<GlobalOptions>new</GlobalOptions>");
  Write(Path(QStringLiteral("settings/FileSearchOptions.xml")), "<FileSearchOptions/>");
  // Differs from the source's "new", so the later comparison shows which of the two files
  // survived.
  Write(Path(QStringLiteral("target/GlobalOptions.xml")), "<GlobalOptions>kept</GlobalOptions>");
  const Ref<TDummyProgressControl> lProgress = Make<TDummyProgressControl>();
  QString lError;
  ASSERT_TRUE(PortableCopy::CopyInstallation(
      {Path(QStringLiteral("source/korvalin"))},
      {QStringLiteral("GlobalOptions.xml"), QStringLiteral("FileSearchOptions.xml"),
       QStringLiteral("GlobalSearchOptions.xml")},
      Path(QStringLiteral("settings")), Path(QStringLiteral("target")), lProgress.get(), lError))
      << lError.toStdString();
  EXPECT_EQ(Read(Path(QStringLiteral("target/GlobalOptions.xml"))), QByteArray("<GlobalOptions>kept</GlobalOptions>"));
  EXPECT_EQ(Read(Path(QStringLiteral("target/FileSearchOptions.xml"))), QByteArray("<FileSearchOptions/>"));
  // QFileInfo::size is 0 for a missing file too, so the size check below means something only
  // together with this one.
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("target/GlobalSearchOptions.xml"))).isFile());
  EXPECT_EQ(QFileInfo(Path(QStringLiteral("target/GlobalSearchOptions.xml"))).size(), 0);
  EXPECT_EQ(Read(Path(QStringLiteral("target/korvalin"))), QByteArray("program"));
  // Three settings names make three steps. The program and FileSearchOptions.xml are copied, which
  // adds two; the kept GlobalOptions.xml and the empty GlobalSearchOptions.xml add none, so the
  // sum is 5.
  EXPECT_EQ(lProgress->Position(), 5) << "one step per settings name and per file copied";
}

TEST_F(PortableCopyTest, ACancelledCopyStopsAndSaysSo)
{
  Write(Path(QStringLiteral("source/korvalin")), "program");
  const Ref<TDummyProgressControl> lProgress = Make<TDummyProgressControl>();
  // Cancelled before the call, so not even the first file may reach the target.
  lProgress->Cancel();
  QString lError;
  EXPECT_FALSE(PortableCopy::CopyInstallation({Path(QStringLiteral("source/korvalin"))}, {}, QString(),
                                              Path(QStringLiteral("target")), lProgress.get(), lError));
  EXPECT_FALSE(lError.isEmpty());
  EXPECT_TRUE(TargetNames().isEmpty());
}

} // namespace
