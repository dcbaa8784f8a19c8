// The desktop's trash: which trash folders of a volume count, emptying them, and putting
// items into them, on trash folders made in temporary folders (XDG_DATA_HOME points there;
// the user's own trash is never touched). What a link in a trash points to stays where it
// is.
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Trash.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A failed ASSERT leaves only this helper: the test is marked as failed, but its next line still
// runs. Such assertions also require the helper to return void.
void WriteFile(const QString& pPath, const QByteArray& pContent = "x")
{
  ASSERT_TRUE(QDir().mkpath(QFileInfo(pPath).path()));
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(pContent);
}

// Hidden and System bring in dot names and links whose target is missing, which would otherwise go
// unnoticed. A folder that does not exist gives an empty list too, so an empty result alone does
// not prove that the folder is there.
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
  // The content has to be in place before the chmod: with mode 0500 nothing can be added to or
  // removed from "locked" by an ordinary user. Emptying therefore has to deal with the permission
  // before it can remove "inner".
  ASSERT_TRUE(QDir().mkpath(pTrash + S("/files/locked/inner")));
  WriteFile(pTrash + S("/files/locked/inner/f"));
  ASSERT_EQ(::chmod(QFile::encodeName(pTrash + S("/files/locked")).constData(), 0500), 0);
  // The target is an absolute path to a folder with a file in it, so a removal that followed the
  // link would be seen by the loss of that file.
  ASSERT_EQ(::symlink(QFile::encodeName(pOutside).constData(),
                      QFile::encodeName(pTrash + S("/files/outside-link")).constData()),
            0);
  for (const char* lName : {"report.txt", "old project", "locked", "outside-link"})
    WriteFile(pTrash + S("/info/") + S(lName) + S(".trashinfo"), "[Trash Info]\n");
  WriteFile(pTrash + S("/expunged/half-gone"));
  WriteFile(pTrash + S("/directorysizes"), "12 0 old%20project\n");
}

// Each test gets a new temporary folder, and the home trash is moved into it through the
// environment. Tests can therefore fill and empty the trash without seeing each other's items.
class Trash : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Without a valid temporary folder the paths built by In() would not lie below one, so the
    // test body must not run.
    ASSERT_TRUE(fTemp.isValid());
    fDataHome = std::make_unique<TScopedEnvironmentVariable>("XDG_DATA_HOME", QFile::encodeName(In("data")));
    fOutside = In("outside");
    WriteFile(fOutside + S("/keep.txt"), "keep");
  }
  // The scoped variable ends here, while the temporary folder it names still exists; fTemp is
  // removed later, when the fixture is destroyed.
  void TearDown() override { fDataHome.reset(); }

  // Builds the path only; nothing is created by it.
  QString In(const char* pName) const { return fTemp.path() + u'/' + S(pName); }

  // A volume mounted at pTop, as the mount table would list it.
  static TMountEntry Volume(const QString& pTop, bool pReadOnly = false)
  {
    // Nothing is mounted. The entry only describes an ordinary folder as a volume, so tests can
    // hand EmptyTrash a mount list of their own.
    TMountEntry lMount;
    lMount.MountPoint = pTop;
    lMount.FileSystemType = S("ext4");
    lMount.Source = S("/dev/korvalin-test-none");
    lMount.ReadOnly = pReadOnly;
    return lMount;
  }

  // Declared first and so destroyed last, after the members that depend on its path.
  QTemporaryDir fTemp;
  std::unique_ptr<TScopedEnvironmentVariable> fDataHome;
  QString fOutside;
};

TEST_F(Trash, TheHomeTrashIsBelowTheDataHome)
{
  EXPECT_EQ(HomeTrashFolder(), In("data/Trash"));
  // A relative XDG_DATA_HOME must be ignored, so the result falls back to .local/share below HOME.
  // HOME is redirected as well, to keep the fallback inside the temporary folder.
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
  // Only direct entries count: "old project" is one item however deep its tree is, and the link is
  // one item. The size cache is removed, as checked below, but is not part of the number.
  EXPECT_EQ(lResult.RemovedItems, 9); // four files, four info files, one expunged
  // The three folders themselves stay; only what is in them goes.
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
  // Here the whole "files" folder is a link, not just an entry in it. Listing it would show
  // keep.txt as if it were a trashed item.
  ASSERT_EQ(::symlink(QFile::encodeName(fOutside).constData(), QFile::encodeName(lTrash + S("/files")).constData()), 0);
  WriteFile(lTrash + S("/info/keep.txt.trashinfo"));
  const TEmptyTrashResult lResult = EmptyTrash({});
  EXPECT_EQ(lResult.Error, 0);
  // The one item is the info file. Had the link been followed, keep.txt would have been removed
  // and counted as well. The missing "expunged" folder is no error.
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
    // An empty list means that no trash folder of the volume is accepted.
    QStringList Expected; // relative to the top folder
  };
  const TCase cCases[] = {
      {"sticky shared trash",
       [&](const QString& pTop) {
         ASSERT_TRUE(QDir().mkpath(pTop + S("/.Trash/") + lUser));
         // The mode is set in a separate step because mkpath does not set the sticky bit. The next
         // case leaves this step out and is otherwise the same, so the sticky bit alone decides
         // between them.
         ASSERT_EQ(::chmod(QFile::encodeName(pTop + S("/.Trash")).constData(), 01777), 0);
       },
       {S("/.Trash/") + lUser}},
      {"shared trash without the sticky bit",
       [&](const QString& pTop) { ASSERT_TRUE(QDir().mkpath(pTop + S("/.Trash/") + lUser)); },
       {}},
      {"shared trash that is a link",
       [&](const QString& pTop) {
         ASSERT_TRUE(QDir().mkpath(pTop + S("/real/") + lUser));
         // The link's target has the right mode and the user's folder, so it would be accepted if
         // it were not reached through a link.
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
    // Every case gets a top folder of its own, volume1, volume2 and so on, so no case sees the
    // trash folders of another.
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
  // The folder behind "cdrom" is in fact writable; only the ReadOnly flag of its entry marks it.
  // That "b" survives shows that the flag was honoured and not that a removal failed.
  const TEmptyTrashResult lResult = EmptyTrash({Volume(In("disk")), Volume(In("cdrom"), true)});
  EXPECT_EQ(lResult.Error, 0);
  EXPECT_TRUE(Entries(lWritable + S("/files")).isEmpty());
  EXPECT_EQ(Entries(lReadOnly + S("/files")), QStringList{S("b")}); // a read-only mount is passed over
}

// --- putting items into the trash -----------------------------------------------------------

// Makes the file pPath (bytes) holding pContent, or the folder pPath with the file "inner"
// holding pContent. True when it was made.
bool MakeTrashTestItem(const QByteArray& pPath, const QByteArray& pContent, bool pFolder = false)
{
  // Paths are bytes here and go straight to the system calls, because some tests use names that
  // are not valid UTF-8 and might not survive a QString.
  QByteArray lFile = pPath;
  if (pFolder) {
    if (::mkdir(pPath.constData(), 0755) != 0)
      return false;
    lFile += "/inner";
  }
  // O_EXCL makes an existing name an error, a link without a target included, so a test can't
  // write over or through something by accident.
  const int lHandle = ::open(lFile.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (lHandle < 0)
    return false;
  const bool lWritten = ::write(lHandle, pContent.constData(), size_t(pContent.size())) == pContent.size();
  // The close comes first in the expression so that the handle is released even after a failed
  // write.
  return ::close(lHandle) == 0 && lWritten;
}

// The bytes of the file pPath (links not followed); empty when it cannot be read.
QByteArray TrashTestFileBytes(const QByteArray& pPath)
{
  // O_NOFOLLOW concerns the last part of the path only; links in the folders above it are still
  // followed.
  const int lHandle = ::open(pPath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (lHandle < 0)
    return {};
  // A single read of at most 4096 bytes, which is ample for the short contents used here; longer
  // files would be cut off.
  QByteArray lBytes(4096, '\0');
  const ssize_t lRead = ::read(lHandle, lBytes.data(), size_t(lBytes.size()));
  ::close(lHandle);
  lBytes.resize(lRead < 0 ? 0 : lRead);
  return lBytes;
}

// Uses lstat, so a link counts as existing even when its target is missing.
bool TrashTestItemExists(const QByteArray& pPath)
{
  struct stat lStat;
  return ::lstat(pPath.constData(), &lStat) == 0;
}

// An info file read the way the trash specification defines it: the group header, then
// "Key=Value" lines; the Path value percent-decoded.
struct TTrashInfoRead
{
  // Set only when the header is right and a path was found; the date is not needed for it.
  bool Valid = false;
  QByteArray Path;
  QByteArray DeletionDate;
};

TTrashInfoRead ReadTrashTestInfo(const QByteArray& pInfoFile)
{
  TTrashInfoRead lRead;
  // A file that can't be read gives no bytes and so no header, and ends as not valid, like one
  // with a wrong first line.
  const QList<QByteArray> lLines = TrashTestFileBytes(pInfoFile).split('\n');
  if (lLines.isEmpty() || lLines.first() != "[Trash Info]")
    return lRead;
  // Splitting at line breaks is sound only because a line break in a name is percent-encoded:
  // "line\nbreak" has to stand as "line%0Abreak". If a key occurs twice, the last one wins.
  for (const QByteArray& lLine : lLines) {
    if (lLine.startsWith("Path="))
      lRead.Path = QByteArray::fromPercentEncoding(lLine.mid(5));
    else if (lLine.startsWith("DeletionDate="))
      lRead.DeletionDate = lLine.mid(13);
  }
  lRead.Valid = !lRead.Path.isEmpty();
  return lRead;
}

// Whether pDate is a local time "YYYY-MM-DDThh:mm:ss" of the last minutes.
bool IsRecentDeletionDate(const QByteArray& pDate)
{
  // The pattern comes first because the ISO parser accepts more than this one form, such as a date
  // with a UTC offset.
  if (!QRegularExpression(S("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
           .match(QString::fromLatin1(pDate))
           .hasMatch())
    return false;
  const QDateTime lDate = QDateTime::fromString(QString::fromLatin1(pDate), Qt::ISODate);
  // Without an offset the date is read as local time. The difference may go either way by less
  // than 300 seconds, so a slow run still passes while a time written in UTC fails in zones that
  // differ from it by more.
  return lDate.isValid() && std::abs(lDate.secsTo(QDateTime::currentDateTime())) < 300;
}

TEST_F(Trash, FilesAndFoldersGoIntoTheHomeTrashWithInfoThatLeadsBack)
{
  const QByteArray lSource = EncodeFileName(In("source"));
  ASSERT_EQ(::mkdir(lSource.constData(), 0755), 0);
  struct TCase
  {
    QByteArray Name;
    bool Folder;
  };
  // With the ten bytes of ".trashinfo" this makes 260, more than the 255 that NAME_MAX allows,
  // although the name alone is still valid for a file.
  const QByteArray lLong = QByteArray(125, 'x').replace("x", "\xC3\xA9"); // 250 bytes of "é"
  // The names are chosen for the encoding of the info file. "%41" must be written as "%2541": left
  // as it is, it would be decoded to "A" and lead back to the wrong path. "\xE9" and "\xFF" are
  // not valid UTF-8 here and must survive byte for byte.
  const TCase cCases[] = {
      {"report.txt", false},       {"line\nbreak", false}, {"100% sure %41", false}, {"caf\xE9 \xFF.bin", false},
      {" spaces  around ", false}, {"a folder", true},     {"new\nfolder%", true},   {lLong, false},
  };
  QStringList lPaths;
  for (const TCase& lCase : cCases) {
    ASSERT_TRUE(MakeTrashTestItem(lSource + '/' + lCase.Name, "content of " + lCase.Name, lCase.Folder));
    lPaths.append(DecodeFileName(lSource + '/' + lCase.Name));
  }
  // All items go in one call. The loop below relies on the results coming in the order of the
  // paths, since it uses one index for cases, paths and results.
  const QList<TTrashPutResult> lResults = MoveToTrash(lPaths);
  ASSERT_EQ(lResults.size(), lPaths.size());
  const QByteArray lTrash = EncodeFileName(HomeTrashFolder());
  for (qsizetype i = 0; i < lResults.size(); ++i) {
    const TCase& lCase = cCases[i];
    const TTrashPutResult& lResult = lResults[i];
    const QByteArray lPath = lSource + '/' + lCase.Name;
    // Encoded because the names hold line breaks and invalid bytes that would garble the test's
    // output.
    SCOPED_TRACE(lPath.toPercentEncoding().toStdString());
    EXPECT_EQ(lResult.Source, lPaths[i]);
    ASSERT_EQ(lResult.Error, 0) << lResult.Message.toStdString();
    EXPECT_EQ(lResult.TrashFolder, HomeTrashFolder());
    EXPECT_FALSE(TrashTestItemExists(lPath));
    const QByteArray lName = EncodeFileName(lResult.TrashedName);
    // A name too long for its info file is shortened at a character's start; the others stay.
    if (lCase.Name.size() + 10 > NAME_MAX) {
      EXPECT_LE(lName.size() + 10, NAME_MAX);
      EXPECT_TRUE(lCase.Name.startsWith(lName));
      // Every character of the long name takes two bytes, so an odd length would mean that one was
      // cut in half. The limit is 245 bytes, which leaves 244 at most.
      EXPECT_EQ(lName.size() % 2, 0);
    } else {
      EXPECT_EQ(lName, lCase.Name);
    }
    // The content carries the item's own name, so mixed-up items would be noticed; for a folder
    // the file inside it is read.
    EXPECT_EQ(TrashTestFileBytes(lTrash + "/files/" + lName + (lCase.Folder ? "/inner" : "")),
              "content of " + lCase.Name);
    const QByteArray lInfoFile = lTrash + "/info/" + lName + ".trashinfo";
    struct stat lStat;
    ASSERT_EQ(::lstat(lInfoFile.constData(), &lStat), 0);
    EXPECT_TRUE(S_ISREG(lStat.st_mode));
    // The mask includes the setuid, setgid and sticky bits, so the mode must be exactly 0600: the
    // info file tells where things were and is for its owner alone.
    EXPECT_EQ(lStat.st_mode & 07777, 0600u);
    const TTrashInfoRead lInfo = ReadTrashTestInfo(lInfoFile);
    ASSERT_TRUE(lInfo.Valid);
    EXPECT_EQ(lInfo.Path, lPath);
    EXPECT_TRUE(IsRecentDeletionDate(lInfo.DeletionDate)) << lInfo.DeletionDate.toStdString();
  }
  // Names that are not valid UTF-8 are beyond QTemporaryDir.
  EXPECT_TRUE(RemoveTreeAt(EncodeFileName(In("data"))));
}

TEST_F(Trash, ATakenNameGivesTheNextFreeOneAndLeavesWhatHoldsItAlone)
{
  const QByteArray lTrash = EncodeFileName(HomeTrashFolder());
  ASSERT_TRUE(QDir().mkpath(HomeTrashFolder() + S("/files")));
  ASSERT_TRUE(QDir().mkpath(HomeTrashFolder() + S("/info")));
  // An info file without its item, and an item without its info file, hold their names too.
  ASSERT_TRUE(MakeTrashTestItem(lTrash + "/info/notes.trashinfo", "orphan info"));
  // With an orphan on either side, a search that looked only at "files" or only at "info" would
  // pick a name that is taken.
  ASSERT_TRUE(MakeTrashTestItem(lTrash + "/files/data.bin", "orphan item"));
  struct TCase
  {
    // The source folder. Items of the same name come from different folders, which is how they
    // meet in the trash.
    const char* Folder;
    QByteArray Name;
    QByteArray Expected;
  };
  // The order of the rows matters, since each item stays in the trash and holds its name for the
  // later ones. The number starts at 2 and goes before the extension, as in "report.2.txt". A
  // leading dot starts no extension, so ".profile" becomes ".profile.2".
  const TCase cCases[] = {
      {"one", "report.txt", "report.txt"},     {"two", "report.txt", "report.2.txt"},
      {"three", "report.txt", "report.3.txt"}, {"one", "notes", "notes.2"},
      {"one", "data.bin", "data.2.bin"},       {"one", ".profile", ".profile"},
      {"two", ".profile", ".profile.2"},
  };
  for (const TCase& lCase : cCases) {
    // Several cases share a folder, so the result of mkdir is ignored; if the folder could not be
    // made, creating the item fails instead.
    const QByteArray lFolder = EncodeFileName(In(lCase.Folder));
    ::mkdir(lFolder.constData(), 0755);
    const QByteArray lPath = lFolder + '/' + lCase.Name;
    // The item's content is its own path, which later tells which of the items with the same name
    // lies under a trashed name.
    ASSERT_TRUE(MakeTrashTestItem(lPath, lPath));
    const TTrashPutResult lResult = MoveToTrash(DecodeFileName(lPath));
    ASSERT_EQ(lResult.Error, 0) << lResult.Message.toStdString();
    EXPECT_EQ(EncodeFileName(lResult.TrashedName), lCase.Expected) << lPath.toStdString();
    EXPECT_EQ(TrashTestFileBytes(lTrash + "/files/" + lCase.Expected), lPath);
    EXPECT_EQ(ReadTrashTestInfo(lTrash + "/info/" + lCase.Expected + ".trashinfo").Path, lPath);
  }
  // Checked again after the loop: the later items of that name have not replaced the first one.
  EXPECT_EQ(TrashTestFileBytes(lTrash + "/files/report.txt"), EncodeFileName(In("one")) + "/report.txt");
  EXPECT_EQ(TrashTestFileBytes(lTrash + "/info/notes.trashinfo"), "orphan info");
  EXPECT_EQ(TrashTestFileBytes(lTrash + "/files/data.bin"), "orphan item");
  // The orphans were not completed either: no item was put beside the info file and no info file
  // beside the item.
  EXPECT_FALSE(TrashTestItemExists(lTrash + "/files/notes"));
  EXPECT_FALSE(TrashTestItemExists(lTrash + "/info/data.bin.trashinfo"));
}

TEST_F(Trash, LinksPlantedInTheTrashAreNotFollowed)
{
  const QByteArray lTrash = EncodeFileName(HomeTrashFolder());
  const QByteArray lOutside = EncodeFileName(fOutside);
  ASSERT_TRUE(QDir().mkpath(HomeTrashFolder() + S("/files")));
  ASSERT_TRUE(QDir().mkpath(HomeTrashFolder() + S("/info")));
  // This link has a target that exists, so writing through it would change keep.txt. The other
  // three lead to names that don't exist, where a careless create would make a new file outside
  // the trash.
  ASSERT_EQ(::symlink((lOutside + "/keep.txt").constData(), (lTrash + "/files/victim.txt").constData()), 0);
  ASSERT_EQ(::symlink((lOutside + "/planted-info").constData(), (lTrash + "/info/victim.txt.trashinfo").constData()),
            0);
  // For other.txt the obstacles are spread: the first name is taken in "files", the second in
  // "info". The first name free in both is therefore other.3.txt, while victim.txt, blocked only
  // under its first name, becomes victim.2.txt.
  ASSERT_EQ(::symlink((lOutside + "/planted-item").constData(), (lTrash + "/files/other.txt").constData()), 0);
  ASSERT_EQ(::symlink((lOutside + "/planted-info-2").constData(), (lTrash + "/info/other.2.txt.trashinfo").constData()),
            0);
  const QByteArray lSource = EncodeFileName(In("source"));
  ASSERT_EQ(::mkdir(lSource.constData(), 0755), 0);
  ASSERT_TRUE(MakeTrashTestItem(lSource + "/victim.txt", "victim"));
  ASSERT_TRUE(MakeTrashTestItem(lSource + "/other.txt", "other"));
  const QList<TTrashPutResult> lResults =
      MoveToTrash(QStringList{DecodeFileName(lSource + "/victim.txt"), DecodeFileName(lSource + "/other.txt")});
  ASSERT_EQ(lResults.size(), 2);
  EXPECT_EQ(lResults[0].Error, 0) << lResults[0].Message.toStdString();
  EXPECT_EQ(lResults[0].TrashedName, S("victim.2.txt"));
  EXPECT_EQ(lResults[1].Error, 0) << lResults[1].Message.toStdString();
  EXPECT_EQ(lResults[1].TrashedName, S("other.3.txt"));
  EXPECT_EQ(TrashTestFileBytes(lTrash + "/files/victim.2.txt"), "victim");
  EXPECT_EQ(TrashTestFileBytes(lTrash + "/files/other.3.txt"), "other");
  // What the links lead to is untouched, and nothing was made through them.
  EXPECT_EQ(TrashTestFileBytes(lOutside + "/keep.txt"), "keep");
  // Listing the whole folder also catches a file made under a name the test did not think of.
  EXPECT_EQ(Entries(fOutside), QStringList{S("keep.txt")});
  for (const char* lLink :
       {"/files/victim.txt", "/info/victim.txt.trashinfo", "/files/other.txt", "/info/other.2.txt.trashinfo"})
    EXPECT_TRUE(QFileInfo(HomeTrashFolder() + S(lLink)).isSymLink()) << lLink;
}

TEST_F(Trash, ATrashFolderThatIsALinkTakesNothing)
{
  const QByteArray lSource = EncodeFileName(In("item.txt"));
  ASSERT_TRUE(MakeTrashTestItem(lSource, "item"));
  for (const char* lPart : {"files", "info"}) {
    // Each round has its own data home, data-files and then data-info, so just one of the two
    // folders is a link at a time. The item can be used for both rounds because it must still be
    // in place after a refusal.
    const TScopedEnvironmentVariable lDataHome("XDG_DATA_HOME", EncodeFileName(In("data-") + S(lPart)));
    const QByteArray lTrash = EncodeFileName(HomeTrashFolder());
    ASSERT_TRUE(QDir().mkpath(HomeTrashFolder()));
    ASSERT_EQ(::symlink(EncodeFileName(fOutside).constData(), (lTrash + '/' + lPart).constData()), 0);
    const TTrashPutResult lResult = MoveToTrash(DecodeFileName(lSource));
    EXPECT_NE(lResult.Error, 0) << lPart;
    EXPECT_FALSE(lResult.Message.isEmpty()) << lPart;
    EXPECT_EQ(TrashTestFileBytes(lSource), "item") << lPart;
    EXPECT_EQ(Entries(fOutside), QStringList{S("keep.txt")}) << lPart;
    // The folder that is the link lists the outside folder's content, so it would not look empty;
    // for that one it is enough that it is still a link. The other must hold nothing, or not
    // exist.
    EXPECT_TRUE(Entries(HomeTrashFolder() + S("/files")).isEmpty() ||
                QFileInfo(HomeTrashFolder() + S("/files")).isSymLink());
    EXPECT_TRUE(Entries(HomeTrashFolder() + S("/info")).isEmpty() ||
                QFileInfo(HomeTrashFolder() + S("/info")).isSymLink());
  }
}

TEST_F(Trash, AnItemThatCannotBeRenamedLeavesNoInfoFileBehind)
{
  // The data home holds the trash: it cannot be renamed into its own trash.
  ASSERT_TRUE(QDir().mkpath(HomeTrashFolder() + S("/info")));
  ASSERT_TRUE(MakeTrashTestItem(EncodeFileName(In("data/kept.txt")), "kept"));
  // Three different failures in one call, each with its own result: a folder moved into itself, a
  // path that does not exist and an empty path. A failure must not keep the later paths from being
  // tried.
  const QList<TTrashPutResult> lResults = MoveToTrash(QStringList{In("data"), In("missing"), S("")});
  ASSERT_EQ(lResults.size(), 3);
  EXPECT_EQ(lResults[0].Error, EINVAL) << lResults[0].Message.toStdString();
  EXPECT_EQ(lResults[1].Error, ENOENT);
  EXPECT_EQ(lResults[2].Error, EINVAL);
  for (const TTrashPutResult& lResult : lResults) {
    EXPECT_FALSE(lResult.Message.isEmpty());
  }
  EXPECT_EQ(TrashTestFileBytes(EncodeFileName(In("data/kept.txt"))), "kept");
  // An info file written before the failed rename has to be removed again; otherwise it would hold
  // a name in the trash with no item behind it.
  EXPECT_TRUE(Entries(HomeTrashFolder() + S("/info")).isEmpty())
      << Entries(HomeTrashFolder() + S("/info")).join(u',').toStdString();
  EXPECT_TRUE(Entries(HomeTrashFolder() + S("/files")).isEmpty());
}

// Makes this child process a mount namespace of its own (with a user namespace of its own
// when it may not do that otherwise), in which it may mount file systems.
bool EnterOwnMountNamespace()
{
  // The plain call needs privileges. Without them, a new user namespace gives the process the
  // rights it needs over its own mounts.
  if (::unshare(CLONE_NEWNS) != 0) {
    // The numbers are read before the switch: inside the new user namespace they are not mapped
    // yet, and the calls would return the overflow ID instead.
    const uid_t lUser = ::getuid();
    const gid_t lGroup = ::getgid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return false;
    const auto lWrite = [](const char* pFile, const QByteArray& pText) {
      const int lHandle = ::open(pFile, O_WRONLY | O_CLOEXEC);
      // The text goes out in one write because the kernel accepts just a single write to each map
      // file.
      const bool lWritten = lHandle >= 0 && ::write(lHandle, pText.constData(), size_t(pText.size())) == pText.size();
      return (lHandle < 0 || ::close(lHandle) == 0) && lWritten;
    };
    // Maps the user to the same number, for 1000 the line "1000 1000 1", so getuid() returns what
    // it did before and names such as ".Trash-1000" still match.
    const QByteArray lUserMap = QByteArray::number(lUser) + ' ' + QByteArray::number(lUser) + " 1\n";
    const QByteArray lGroupMap = QByteArray::number(lGroup) + ' ' + QByteArray::number(lGroup) + " 1\n";
    // The order counts: an unprivileged process may write gid_map only after setgroups has been
    // denied.
    if (!lWrite("/proc/self/setgroups", "deny") || !lWrite("/proc/self/uid_map", lUserMap) ||
        !lWrite("/proc/self/gid_map", lGroupMap))
      return false;
  }
  // Makes all mounts private, so what is mounted afterwards does not spread to the namespace the
  // process came from.
  return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

TEST_F(Trash, AnItemOnAnotherVolumeGoesIntoThatVolumesTrashOrNowhere)
{
  const QByteArray lUser = QByteArray::number(::getuid());
  const bool lRoot = IsRunningAsRoot();
  struct TCase
  {
    const char* Name;
    std::function<bool(const QByteArray& pTop)> Make; // false: the volume could not be set up
    QByteArray Expected;                              // the trash folder below the top; empty: refused
  };
  const QByteArray lOutside = EncodeFileName(fOutside);
  // The first two cases must create a trash folder, the rest must refuse. In the refusals both
  // places, .Trash and .Trash-uid, are unusable or can't be created; one that was left usable
  // would be a legitimate choice.
  const TCase cCases[] = {
      {"no trash yet", [](const QByteArray&) { return true; }, ".Trash-" + lUser},
      {"sticky shared trash",
       [](const QByteArray& pTop) {
         // The chmod is needed since mkdir applies the umask to the mode it is given.
         return ::mkdir((pTop + "/.Trash").constData(), 0777) == 0 &&
                ::chmod((pTop + "/.Trash").constData(), 01777) == 0;
       },
       ".Trash/" + lUser},
      {"shared trash without the sticky bit, own trash a link",
       [&](const QByteArray& pTop) {
         return ::mkdir((pTop + "/.Trash").constData(), 0777) == 0 &&
                ::chmod((pTop + "/.Trash").constData(), 0777) == 0 &&
                ::symlink(lOutside.constData(), (pTop + "/.Trash-" + lUser).constData()) == 0;
       },
       {}},
      {"shared trash a link, own trash a file",
       [&](const QByteArray& pTop) {
         return ::symlink(lOutside.constData(), (pTop + "/.Trash").constData()) == 0 &&
                MakeTrashTestItem(pTop + "/.Trash-" + lUser, "not a folder");
       },
       {}},
      {"own trash of someone else",
       [&](const QByteArray& pTop) {
         const QByteArray lOwn = pTop + "/.Trash-" + lUser;
         // Returns false at once when not root, because only root can hand a folder to another
         // user. The open mode 0777 leaves the owner as the only reason for a refusal.
         return lRoot && ::mkdir(lOwn.constData(), 0777) == 0 && ::chmod(lOwn.constData(), 0777) == 0 &&
                ::chown(lOwn.constData(), 4242, 4242) == 0;
       },
       {}},
      {"read-only volume",
       [](const QByteArray& pTop) {
         // Works only because the item is already on the volume: the case's setup runs after the
         // item was made.
         return ::mount(nullptr, pTop.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
       },
       {}},
  };
  int lNumber = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QByteArray lTop = EncodeFileName(In("volume") + QString::number(++lNumber));
    ASSERT_EQ(::mkdir(lTop.constData(), 0755), 0);
    const QByteArray lItem = lTop + "/old\nnotes%.txt";
    // 77: no volume can be mounted here; 1..: the first check that failed.
    const int lResult = RunInChild([&]() -> int {
      // The tmpfs is mounted over the empty folder and only within the child's namespace, so it
      // goes away with the child. Results are handed back as numbers, which the parent then
      // checks.
      if (!EnterOwnMountNamespace() || ::mount("korvalin-test", lTop.constData(), "tmpfs", 0, "size=1m,mode=0755") != 0)
        return 77;
      // The item comes first, because the last case makes the volume read-only.
      if (!MakeTrashTestItem(lItem, "notes") || !lCase.Make(lTop))
        return 78;
      const TTrashPutResult lPut = MoveToTrash(DecodeFileName(lItem));
      if (lCase.Expected.isEmpty()) {
        // A refusal needs both an error and a message, and the item must still be where it was.
        if (lPut.Error == 0 || lPut.Message.isEmpty())
          return 1;
        if (TrashTestFileBytes(lItem) != "notes")
          return 2;
      } else {
        const QByteArray lTrash = lTop + '/' + lCase.Expected;
        if (lPut.Error != 0 || lPut.TrashFolder != DecodeFileName(lTrash))
          return 3;
        if (TrashTestItemExists(lItem) || TrashTestFileBytes(lTrash + "/files/old\nnotes%.txt") != "notes")
          return 4;
        if (ReadTrashTestInfo(lTrash + "/info/old\nnotes%.txt.trashinfo").Path != lItem)
          return 5;
        struct stat lStat;
        // The trash folder on the volume must be a real folder that is open to its owner alone,
        // even inside a shared trash with mode 01777.
        if (::lstat(lTrash.constData(), &lStat) != 0 || !S_ISDIR(lStat.st_mode) || (lStat.st_mode & 0777) != 0700)
          return 6;
      }
      // Nothing reached the home trash or what the links lead to.
      if (TrashTestItemExists(EncodeFileName(HomeTrashFolder()) + "/files/old\nnotes%.txt") ||
          Entries(fOutside) != QStringList{S("keep.txt")})
        return 7;
      return 0;
    });
    // Without a mount of its own no case can run, so the whole test is skipped at the first one.
    if (lResult == 77) {
      GTEST_SKIP() << "no private mount namespace with a tmpfs can be made here";
    }
    // Just this one case may go unprepared, and only without root. In any other case 78 fails the
    // comparison below.
    if (lResult == 78 && !lRoot && std::string_view(lCase.Name) == "own trash of someone else")
      continue; // only root can give a folder to someone else
    EXPECT_EQ(lResult, 0);
  }
}

} // namespace

TEST_F(Trash, ItemsComeBackOutOfTheTrashToWhereTheyWere)
{
  const QByteArray lSource = EncodeFileName(In("source"));
  ASSERT_EQ(::mkdir(lSource.constData(), 0755), 0);
  const QByteArray cNames[] = {"report.txt", "line\nbreak", "100% sure %41", "caf\xE9 \xFF.bin", "a folder"};
  QStringList lPaths;
  for (const QByteArray& lName : cNames) {
    ASSERT_TRUE(MakeTrashTestItem(lSource + '/' + lName, "content of " + lName, lName == "a folder"));
    lPaths.append(DecodeFileName(lSource + '/' + lName));
  }
  for (const TTrashPutResult& lPut : MoveToTrash(lPaths)) {
    ASSERT_EQ(lPut.Error, 0) << lPut.Message.toStdString();
  }
  for (const QString& lPath : lPaths) {
    SCOPED_TRACE(EncodeFileName(lPath).toPercentEncoding().toStdString());
    // An item is asked for by the path it came from, not by its name in the trash, so the info
    // file's decoded path has to match even for "caf\xE9 \xFF.bin".
    const TTrashRestoreResult lRestored = RestoreFromTrash(lPath);
    ASSERT_EQ(lRestored.Error, 0) << lRestored.Message.toStdString();
    EXPECT_EQ(lRestored.TrashFolder, HomeTrashFolder());
    struct stat lStat;
    EXPECT_EQ(::lstat(EncodeFileName(lPath).constData(), &lStat), 0);
  }
  // Nothing is left in the trash, neither item nor info file.
  EXPECT_TRUE(Entries(HomeTrashFolder() + S("/files")).isEmpty());
  EXPECT_TRUE(Entries(HomeTrashFolder() + S("/info")).isEmpty());
  // A restored item's entry is used up, so asking a second time finds nothing.
  EXPECT_EQ(RestoreFromTrash(lPaths.first()).Error, ENOENT);
}

TEST_F(Trash, TheNewestTrashingComesBackAndATakenPlaceIsNeverReplaced)
{
  const QString lPath = In("report.txt");
  WriteFile(lPath, "first");
  ASSERT_EQ(MoveToTrash(lPath).Error, 0);
  WriteFile(lPath, "second");
  // Both items came from the same path, so the second lies in the trash as report.2.txt;
  // report.txt.trashinfo, edited below, belongs to "first".
  ASSERT_EQ(MoveToTrash(lPath).Error, 0);
  // Two entries from one path: the one trashed last is the one asked for. The dates are
  // seconds apart at best, so the older entry's date is set back.
  const QString lInfo = HomeTrashFolder() + S("/info/report.txt.trashinfo");
  QFile lFirstInfo(lInfo);
  ASSERT_TRUE(lFirstInfo.open(QIODevice::ReadOnly));
  QByteArray lText = lFirstInfo.readAll();
  lFirstInfo.close();
  // The pattern takes the whole DeletionDate line up to its end, so only that line changes and the
  // path stays valid.
  lText.replace(QRegularExpression(S("DeletionDate=[^\n]*")).match(QString::fromUtf8(lText)).captured(0).toUtf8(),
                "DeletionDate=2000-01-01T00:00:00");
  WriteFile(lInfo, lText);

  // A place that is taken (by a link, too) keeps what is there; the trash stays as it was.
  ASSERT_EQ(::symlink(EncodeFileName(fOutside + S("/keep.txt")).constData(), EncodeFileName(lPath).constData()), 0);
  const TTrashRestoreResult lRefused = RestoreFromTrash(lPath);
  // Were the link followed or replaced, keep.txt or the link would be lost. The refusal must also
  // leave both entries in the trash, or the later restore would have nothing to find.
  EXPECT_EQ(lRefused.Error, EEXIST);
  EXPECT_EQ(Entries(HomeTrashFolder() + S("/files")).size(), 2);
  QFile lKeep(fOutside + S("/keep.txt"));
  ASSERT_TRUE(lKeep.open(QIODevice::ReadOnly));
  EXPECT_EQ(lKeep.readAll(), "keep");
  // Removes the link itself, not its target, which frees the place for the restore.
  ASSERT_EQ(::unlink(EncodeFileName(lPath).constData()), 0);

  ASSERT_EQ(RestoreFromTrash(lPath).Error, 0);
  QFile lBack(lPath);
  ASSERT_TRUE(lBack.open(QIODevice::ReadOnly));
  // "second" has the newer date although "first" holds the plain name, so the date decides and not
  // the name.
  EXPECT_EQ(lBack.readAll(), "second");
}

TEST_F(Trash, AnInfoFileThatIsALinkOrTooLargeIsNoEntry)
{
  const QString lPath = In("report.txt");
  WriteFile(lPath, "content");
  const TTrashPutResult lPut = MoveToTrash(lPath);
  ASSERT_EQ(lPut.Error, 0);
  const QString lInfo = HomeTrashFolder() + S("/info/report.txt.trashinfo");
  // The info file moved aside and a link to it in its place: not read.
  ASSERT_TRUE(QFile::rename(lInfo, In("elsewhere.trashinfo")));
  // The target is a complete info file with the right path, so being a link is the only reason not
  // to accept it.
  ASSERT_EQ(::symlink(EncodeFileName(In("elsewhere.trashinfo")).constData(), EncodeFileName(lInfo).constData()), 0);
  EXPECT_EQ(RestoreFromTrash(lPath).Error, ENOENT);
  // The link has to go before the next step, since WriteFile would otherwise write through it into
  // elsewhere.trashinfo.
  ASSERT_TRUE(QFile::remove(lInfo));
  // An info file beyond the limit: not read either.
  QFile lOriginal(In("elsewhere.trashinfo"));
  ASSERT_TRUE(lOriginal.open(QIODevice::ReadOnly));
  // The valid text stands at the front and 70 * 1024 = 71680 more bytes follow, so a reader that
  // took just the beginning would find the entry; its size alone must rule it out.
  WriteFile(lInfo, lOriginal.readAll() + QByteArray(70 * 1024, '#'));
  EXPECT_EQ(RestoreFromTrash(lPath).Error, ENOENT);
  EXPECT_FALSE(QFileInfo::exists(lPath));
}
