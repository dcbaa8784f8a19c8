// The desktop's trash: which trash folders of a volume count, and emptying them, on trash
// folders made in temporary folders (XDG_DATA_HOME points there; the user's own trash is
// never touched). What a link in a trash points to stays where it is.
#include "platform/Platform.Trash.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteFile(const QString& pPath, const QByteArray& pContent = "x")
{
  ASSERT_TRUE(QDir().mkpath(QFileInfo(pPath).path()));
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(pContent);
}

QStringList Entries(const QString& pFolder)
{
  return QDir(pFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A trash with a file, a folder tree (one folder without write permission), a link to
// a folder outside, their info files, something expunged and the size cache.
void FillTrash(const QString& pTrash, const QString& pOutside)
{
  WriteFile(pTrash + S("/files/report.txt"));
  WriteFile(pTrash + S("/files/old project/src/main.c"));
  ASSERT_TRUE(QDir().mkpath(pTrash + S("/files/locked/inner")));
  WriteFile(pTrash + S("/files/locked/inner/f"));
  ASSERT_EQ(::chmod(QFile::encodeName(pTrash + S("/files/locked")).constData(), 0500), 0);
  ASSERT_EQ(::symlink(QFile::encodeName(pOutside).constData(),
                      QFile::encodeName(pTrash + S("/files/outside-link")).constData()),
            0);
  for (const char* lName : {"report.txt", "old project", "locked", "outside-link"})
    WriteFile(pTrash + S("/info/") + S(lName) + S(".trashinfo"), "[Trash Info]\n");
  WriteFile(pTrash + S("/expunged/half-gone"));
  WriteFile(pTrash + S("/directorysizes"), "12 0 old%20project\n");
}

class Trash : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    fDataHome = std::make_unique<TScopedEnvironmentVariable>("XDG_DATA_HOME", QFile::encodeName(In("data")));
    fOutside = In("outside");
    WriteFile(fOutside + S("/keep.txt"), "keep");
  }
  void TearDown() override { fDataHome.reset(); }

  QString In(const char* pName) const { return fTemp.path() + u'/' + S(pName); }

  // A volume mounted at pTop, as the mount table would list it.
  static TMountEntry Volume(const QString& pTop, bool pReadOnly = false)
  {
    TMountEntry lMount;
    lMount.MountPoint = pTop;
    lMount.FileSystemType = S("ext4");
    lMount.Source = S("/dev/korvalin-test-none");
    lMount.ReadOnly = pReadOnly;
    return lMount;
  }

  QTemporaryDir fTemp;
  std::unique_ptr<TScopedEnvironmentVariable> fDataHome;
  QString fOutside;
};

TEST_F(Trash, TheHomeTrashIsBelowTheDataHome)
{
  EXPECT_EQ(HomeTrashFolder(), In("data/Trash"));
  const TScopedEnvironmentVariable lRelative("XDG_DATA_HOME", "relative/ignored");
  const TScopedEnvironmentVariable lHome("HOME", QFile::encodeName(In("home")));
  EXPECT_EQ(HomeTrashFolder(), In("home/.local/share/Trash"));
}

TEST_F(Trash, EmptyingRemovesEveryEntryAndNothingALinkLeadsTo)
{
  const QString lTrash = HomeTrashFolder();
  FillTrash(lTrash, fOutside);
  const TEmptyTrashResult lResult = EmptyTrash({});
  EXPECT_EQ(lResult.Error, 0) << lResult.FailedPath.toStdString();
  EXPECT_EQ(lResult.RemovedItems, 9); // four files, four info files, one expunged
  for (const char* lPart : {"/files", "/info", "/expunged"}) {
    EXPECT_TRUE(QFileInfo(lTrash + S(lPart)).isDir()) << lPart;
    EXPECT_TRUE(Entries(lTrash + S(lPart)).isEmpty()) << lPart << Entries(lTrash + S(lPart)).join(u',').toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(lTrash + S("/directorysizes")));
  EXPECT_TRUE(QFileInfo::exists(fOutside + S("/keep.txt")));
  // Emptying an empty trash does nothing and is no error.
  const TEmptyTrashResult lAgain = EmptyTrash({});
  EXPECT_EQ(lAgain.Error, 0);
  EXPECT_EQ(lAgain.RemovedItems, 0);
}

TEST_F(Trash, APartOfATrashThatIsALinkIsLeftAlone)
{
  const QString lTrash = HomeTrashFolder();
  ASSERT_TRUE(QDir().mkpath(lTrash));
  ASSERT_EQ(::symlink(QFile::encodeName(fOutside).constData(), QFile::encodeName(lTrash + S("/files")).constData()), 0);
  WriteFile(lTrash + S("/info/keep.txt.trashinfo"));
  const TEmptyTrashResult lResult = EmptyTrash({});
  EXPECT_EQ(lResult.Error, 0);
  EXPECT_EQ(lResult.RemovedItems, 1);
  EXPECT_TRUE(QFileInfo::exists(fOutside + S("/keep.txt")));
  EXPECT_TRUE(QFileInfo(lTrash + S("/files")).isSymLink());
}

TEST_F(Trash, AVolumeCountsOnlyTheTrashFoldersTheRulesAdmit)
{
  const QString lUser = QString::number(::getuid());
  struct TCase
  {
    const char* Name;
    std::function<void(const QString& pTop)> Make;
    QStringList Expected; // relative to the top folder
  };
  const TCase cCases[] = {
      {"sticky shared trash",
       [&](const QString& pTop) {
         ASSERT_TRUE(QDir().mkpath(pTop + S("/.Trash/") + lUser));
         ASSERT_EQ(::chmod(QFile::encodeName(pTop + S("/.Trash")).constData(), 01777), 0);
       },
       {S("/.Trash/") + lUser}},
      {"shared trash without the sticky bit",
       [&](const QString& pTop) { ASSERT_TRUE(QDir().mkpath(pTop + S("/.Trash/") + lUser)); },
       {}},
      {"shared trash that is a link",
       [&](const QString& pTop) {
         ASSERT_TRUE(QDir().mkpath(pTop + S("/real/") + lUser));
         ASSERT_EQ(::chmod(QFile::encodeName(pTop + S("/real")).constData(), 01777), 0);
         ASSERT_EQ(::symlink("real", QFile::encodeName(pTop + S("/.Trash")).constData()), 0);
       },
       {}},
      {"own trash",
       [&](const QString& pTop) { ASSERT_TRUE(QDir().mkpath(pTop + S("/.Trash-") + lUser)); },
       {S("/.Trash-") + lUser}},
      {"own trash that is a link",
       [&](const QString& pTop) {
         ASSERT_TRUE(QDir().mkpath(pTop + S("/elsewhere")));
         ASSERT_EQ(::symlink("elsewhere", QFile::encodeName(pTop + S("/.Trash-") + lUser).constData()), 0);
       },
       {}},
      {"nothing", [](const QString&) {}, {}},
  };
  int lNumber = 0;
  for (const TCase& lCase : cCases) {
    const QString lTop = In("volume") + QString::number(++lNumber);
    ASSERT_TRUE(QDir().mkpath(lTop));
    lCase.Make(lTop);
    QStringList lExpected;
    for (const QString& lRelative : lCase.Expected)
      lExpected.append(lTop + lRelative);
    EXPECT_EQ(VolumeTrashFolders(lTop, ::getuid()), lExpected) << lCase.Name;
  }
}

TEST_F(Trash, TheTrashOfEveryWritableVolumeIsEmptiedAsWell)
{
  const QString lUser = QString::number(::getuid());
  const QString lWritable = In("disk") + S("/.Trash-") + lUser;
  const QString lReadOnly = In("cdrom") + S("/.Trash-") + lUser;
  WriteFile(lWritable + S("/files/a"));
  WriteFile(lReadOnly + S("/files/b"));
  const TEmptyTrashResult lResult = EmptyTrash({Volume(In("disk")), Volume(In("cdrom"), true)});
  EXPECT_EQ(lResult.Error, 0);
  EXPECT_TRUE(Entries(lWritable + S("/files")).isEmpty());
  EXPECT_EQ(Entries(lReadOnly + S("/files")), QStringList{S("b")}); // a read-only mount is passed over
}

} // namespace
