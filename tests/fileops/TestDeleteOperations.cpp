// Deleting to the trash and for good, numbered backups, the replacement of duplicates by
// links and the removal of emptied folders, on real files in a temporary folder (the home
// trash below a temporary XDG_DATA_HOME), each checked on disk and in its log lines.
#include "core/files/Qiv.IO.FaultInjection.h"
#include "core/files/Qiv.IO.Files.h"
#include "fileops/Qiv.FileOperations.Delete.h"
#include "fileops/Qiv.FileOperations.DeleteEmptyFolders.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Trash.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs the delete, backup, link and empty-folder operations on real files and checks what they
// return, leave on disk and log. A test makes its files below the fixture's temporary folder,
// calls the operation with Log(), then reads the lines back through LogLines(), which closes the
// log so that the next Log() opens it again. Reopening keeps the lines already there, so tests
// that loop remove log.csv after each round to count from zero. The link-placed hook and the armed
// faults outlive the call that set them and must be cleared before another replacement runs.
class TDeleteOperationsTestSeam
{
public:
  // Ends the calling process with exit code 42 where a replacement has made its temporary link
  // and not yet renamed it: a run that dies there.
  static void DieAfterTheLink()
  {
    // _exit runs no destructors, so the forked child that dies here cannot remove the temporary
    // folder its parent still tests. The code 42 tells this death from the 1 the child ends with
    // if the replacement returns.
    TDeleteOperations::SetLinkPlacedHook([](const QString&) { ::_exit(42); });
  }
  // Where a replacement has made its temporary link: moves gSwapName away (to
  // gSwapName + ".orig") and puts a copy of gSwapWith in its place, as someone who can
  // write the folder may; nil again afterwards.
  static void SwapAtTheLink(const QString& pName, const QString& pWith)
  {
    // The hook captures nothing and reads these two statics when it runs, so they must be set
    // before the replacement starts and stay unchanged until it returns.
    gSwapName = pName;
    gSwapWith = pWith;
    TDeleteOperations::SetLinkPlacedHook([](const QString&) {
      ::rename(EncodeFileName(gSwapName).constData(), EncodeFileName(gSwapName + QStringLiteral(".orig")).constData());
      // QFile::copy refuses to overwrite an existing file, so the rename before it has to free the
      // name first. The copy has the same bytes as gSwapWith but an inode of its own.
      QFile::copy(gSwapWith, gSwapName);
    });
  }
  // The hook stays set after the call it was meant for. Without this a later replacement would
  // have its duplicate swapped too.
  static void NoHook() { TDeleteOperations::SetLinkPlacedHook(nullptr); }

private:
  static inline QString gSwapName, gSwapWith;
};

namespace {

// One CSV line's fields: a field in double quotes may hold commas and doubled quotes.
QStringList DeleteTestCsvFields(const QString& pLine)
{
  // Starting with one empty field means there is a last field to append to from the first
  // character on; an empty line gives one empty field.
  QStringList lFields(1);
  bool lQuoted = false;
  for (qsizetype lPos = 0; lPos < pLine.size(); ++lPos) {
    const QChar lChar = pLine.at(lPos);
    // This test has to come before the plain quote below, or a doubled quote would switch lQuoted
    // twice and vanish. For example "a""b",c gives the two fields a"b and c: the second quote of
    // the pair is skipped by the extra ++lPos.
    if (lChar == u'"' && lQuoted && lPos + 1 < pLine.size() && pLine.at(lPos + 1) == u'"') {
      lFields.last() += lChar;
      ++lPos;
    } else if (lChar == u'"')
      lQuoted = !lQuoted;
    else if (lChar == u',' && !lQuoted)
      lFields.append(QString());
    else
      lFields.last() += lChar;
  }
  return lFields;
}

// The last four fields of each CSV log line: operation, source, destination, information
// (no field of these tests holds a line break).
QList<QStringList> DeleteTestLogLines(const QString& pLogFile)
{
  QFile lFile(pLogFile);
  QList<QStringList> lLines;
  // A log that cannot be opened reads as no lines, so the tests' checks on the number of lines
  // fail instead of passing unnoticed.
  if (!lFile.open(QIODevice::ReadOnly))
    return lLines;
  for (const QByteArray& lLine : lFile.readAll().split('\n')) {
    const QStringList lFields = DeleteTestCsvFields(QString::fromUtf8(lLine.trimmed()));
    // Counting from the end keeps the callers independent of the columns in front: with six
    // fields, mid starts at index 2. Shorter lines are dropped, among them the empty piece that
    // split leaves after the last line break.
    if (lFields.size() >= 6)
      lLines.append(lFields.mid(lFields.size() - 4));
  }
  return lLines;
}

// Makes missing parent folders first, so writing "x/sub/inner.txt" also creates the folder x.
// WriteOnly truncates, so an existing file gets exactly pContent.
bool DeleteTestWrite(const QString& pPath, const QByteArray& pContent)
{
  QDir().mkpath(QFileInfo(pPath).path());
  QFile lFile(pPath);
  return lFile.open(QIODevice::WriteOnly) && lFile.write(pContent) == pContent.size();
}

// The marker for a file that cannot be opened keeps it apart from an empty one, which gives an
// empty array. A link is followed, so this reads the target's bytes.
QByteArray DeleteTestRead(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray("<missing>");
}

// lstat looks at the name itself, so a link counts even when its target is gone; a missing path
// gives false.
bool DeleteTestIsLink(const QString& pPath)
{
  struct stat lStat;
  return ::lstat(EncodeFileName(pPath).constData(), &lStat) == 0 && S_ISLNK(lStat.st_mode);
}

// The names in pFolder that begin with the prefix of the temporary links.
QStringList DeleteTestTemporaryLinks(const QString& pFolder)
{
  // Hidden lets names beginning with a dot through, and System lets links through whose target is
  // gone; without these a leftover could go unseen and the emptiness checks would prove nothing.
  return QDir(pFolder).entryList({TDeleteOperations::TemporaryLinkPrefix() + QStringLiteral("*")},
                                 QDir::AllEntries | QDir::Hidden | QDir::System);
}

// Unlike QFile::exists this does not follow links, so a dangling link still counts as present.
bool DeleteTestExists(const QString& pPath)
{
  struct stat lStat;
  return ::lstat(EncodeFileName(pPath).constData(), &lStat) == 0;
}

// Gives each test a folder, a home trash and a log of its own. Members are destroyed in reverse
// order, so the folder, declared first, goes last.
class DeleteOperations : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fTemp.isValid());
    // Has to happen before anything is deleted: from here on the home trash lies in data/Trash
    // below the test's folder, and no test touches the user's own.
    fDataHome = std::make_unique<TScopedEnvironmentVariable>("XDG_DATA_HOME", QFile::encodeName(In(S("data"))));
  }
  // Also runs after an ASSERT has left a test early, when the log may still be open or a fault
  // still armed; both would otherwise reach beyond that test.
  void TearDown() override
  {
    if (fLog)
      fLog->Dispose();
    fDataHome.reset();
    TFaultInjection::Clear();
  }

  QString In(const QString& pName) const { return fTemp.path() + u'/' + pName; }
  // Opens the log at first use and again after LogLines() has let go of it, so a test can log,
  // read and log on.
  const Ref<IFileOperationLogFile>& Log()
  {
    if (!fLog)
      fLog = TTextLog::Open(In(S("log.csv")));
    return fLog;
  }
  // Closes the log before reading it and drops the reference, so that Log() does not hand out a
  // disposed object. The file itself stays, so a second call returns the earlier lines as well
  // unless the test has removed log.csv.
  QList<QStringList> LogLines()
  {
    if (fLog)
      fLog->Dispose();
    fLog = nullptr;
    return DeleteTestLogLines(In(S("log.csv")));
  }

  QTemporaryDir fTemp;
  std::unique_ptr<TScopedEnvironmentVariable> fDataHome;
  Ref<IFileOperationLogFile> fLog;
};

// ---- Deleting ------------------------------------------------------------------------------------

TEST_F(DeleteOperations, DeletingToTheTrashOrForGoodRemovesTheItemAndLogsItOnce)
{
  struct TCase
  {
    const char* Name;
    bool Folder;
    bool NoUndo;
  };
  for (const TCase& lCase : {TCase{"file.txt", false, false}, TCase{"folder", true, false},
                             TCase{"gone.txt", false, true}, TCase{"tree", true, true}}) {
    SCOPED_TRACE(lCase.Name);
    const QString lPath = In(S("items/") + S(lCase.Name));
    // For the folder cases only the inner file is written; its missing parents, lPath among them,
    // are made on the way.
    ASSERT_TRUE(DeleteTestWrite(lCase.Folder ? lPath + S("/sub/inner.txt") : lPath, "content"));
    const TDeleteItemResult lResult = TDeleteOperations::DeleteItem(lPath, lCase.NoUndo, Log());
    EXPECT_EQ(lResult.Error, 0u) << lResult.Message.toStdString();
    EXPECT_FALSE(lResult.Skipped);
    EXPECT_FALSE(DeleteTestExists(lPath));
    // Each round uses a name of its own, so nothing in the trash collides and the item keeps its
    // name there.
    const QString lTrashed = HomeTrashFolder() + S("/files/") + S(lCase.Name);
    EXPECT_EQ(DeleteTestExists(lTrashed), !lCase.NoUndo);
    if (!lCase.NoUndo) {
      EXPECT_EQ(DeleteTestRead(lCase.Folder ? lTrashed + S("/sub/inner.txt") : lTrashed), "content");
    }
    const QList<QStringList> lLines = LogLines();
    // A folder with content gives one line for the whole, not one for each file inside.
    ASSERT_EQ(lLines.size(), 1);
    EXPECT_EQ(lLines[0][0],
              TFileOperationTypeHelper::GetCaption(lCase.NoUndo ? DeleteNoUndoOperation : DeleteOperation));
    EXPECT_EQ(lLines[0][1], lPath);
    EXPECT_EQ(lLines[0][2], lCase.NoUndo ? S("Deleted") : S("Recycle Bin"));
    EXPECT_TRUE(lLines[0][3].startsWith(S("Success."))) << lLines[0][3].toStdString();
    // Without this the next round would find two lines where it expects one.
    QFile::remove(In(S("log.csv")));
  }
}

// A file of the listing that became a folder since (a user swapped it): neither the trash
// nor a delete for good takes the folder with what it holds; the item fails, named.
TEST_F(DeleteOperations, AListedFileThatIsAFolderNowIsLeftWithItsContent)
{
  for (const bool lNoUndo : {false, true}) {
    SCOPED_TRACE(lNoUndo ? "for good" : "into the trash");
    const QString lPath = In(S("listed.txt"));
    ASSERT_TRUE(DeleteTestWrite(lPath + S("/a.txt"), "theirs"));
    ASSERT_TRUE(DeleteTestWrite(lPath + S("/sub/b.txt"), "theirs too"));
    // The last argument says that the item was listed as a file, while the path holds a folder by
    // now. This mismatch alone makes the call fail: the same folder passed with false below is
    // deleted.
    const TDeleteItemResult lResult = TDeleteOperations::DeleteItem(lPath, lNoUndo, Log(), true);
    EXPECT_NE(lResult.Error, 0u);
    EXPECT_FALSE(lResult.Skipped);
    EXPECT_TRUE(lResult.Message.contains(lPath)) << lResult.Message.toStdString();
    EXPECT_EQ(DeleteTestRead(lPath + S("/a.txt")), "theirs");
    EXPECT_EQ(DeleteTestRead(lPath + S("/sub/b.txt")), "theirs too");
    EXPECT_FALSE(DeleteTestExists(HomeTrashFolder() + S("/files/listed.txt")));
    const QList<QStringList> lLines = LogLines();
    ASSERT_EQ(lLines.size(), 1);
    EXPECT_EQ(lLines[0][1], lPath);
    EXPECT_TRUE(lLines[0][3].startsWith(S("Error: "))) << lLines[0][3].toStdString();
    QFile::remove(In(S("log.csv")));
    // Listed as a folder, the same folder goes as asked.
    const TDeleteItemResult lAsFolder = TDeleteOperations::DeleteItem(lPath, lNoUndo, Log(), false);
    EXPECT_EQ(lAsFolder.Error, 0u) << lAsFolder.Message.toStdString();
    EXPECT_FALSE(DeleteTestExists(lPath));
    // Called for its side effect: it closes the log. Otherwise Log() would go on writing to the
    // file removed on the next line, and the next round would read nothing.
    LogLines();
    QFile::remove(In(S("log.csv")));
    // The folder trashed at the end of the first round would otherwise still be there when the
    // second round checks that files/listed.txt does not exist.
    QDir(HomeTrashFolder()).removeRecursively();
  }
}

// Keeps two outcomes apart: an item already gone counts as success with Skipped set, while an item
// the trash cannot take is an error and must not be deleted for good instead.
TEST_F(DeleteOperations, AVanishedItemIsSkippedAndAnItemNoTrashTakesStays)
{
  for (const bool lNoUndo : {false, true}) {
    const TDeleteItemResult lGone = TDeleteOperations::DeleteItem(In(S("never-there.txt")), lNoUndo, Log());
    EXPECT_EQ(lGone.Error, 0u);
    EXPECT_TRUE(lGone.Skipped);
    const QList<QStringList> lLines = LogLines();
    ASSERT_EQ(lLines.size(), 1);
    EXPECT_EQ(lLines[0][2], lNoUndo ? S("Deleted") : S("Recycle Bin"));
    EXPECT_EQ(lLines[0][3], S("Success.Skipped. File not found."));
    QFile::remove(In(S("log.csv")));
  }
  // The home trash cannot be made (its place is a file): nothing is deleted.
  ASSERT_TRUE(DeleteTestWrite(In(S("data/Trash")), "no folder"));
  const QString lPath = In(S("kept.txt"));
  ASSERT_TRUE(DeleteTestWrite(lPath, "kept"));
  // The trash's place was made a file just before, so its folder cannot be created below it. The
  // second argument asks for the trash, and a failure there must not turn into a final delete.
  const TDeleteItemResult lResult = TDeleteOperations::DeleteItem(lPath, false, Log());
  EXPECT_NE(lResult.Error, 0u);
  EXPECT_FALSE(lResult.Skipped);
  EXPECT_EQ(DeleteTestRead(lPath), "kept");
  const QList<QStringList> lLines = LogLines();
  ASSERT_EQ(lLines.size(), 1);
  EXPECT_EQ(lLines[0][2], S("Recycle Bin"));
  EXPECT_TRUE(lLines[0][3].startsWith(S("Error: "))) << lLines[0][3].toStdString();
  // All of a root's items at once: the error line says "Deleted", the item stays.
  const QList<TDeleteItemResult> lAll = TDeleteOperations::RecycleItems({lPath}, Log());
  ASSERT_EQ(lAll.size(), 1);
  EXPECT_NE(lAll[0].Error, 0u);
  EXPECT_EQ(DeleteTestRead(lPath), "kept");
  const QList<QStringList> lRootLines = LogLines();
  ASSERT_EQ(lRootLines.size(), 2);
  EXPECT_EQ(lRootLines[1][2], S("Deleted"));
  // The recycle bin class reports the same failure by an exception where the calls above return it
  // in the result.
  EXPECT_THROW(TTrashRecycleBin().DeleteWithUndo(lPath), EOSError);
  EXPECT_EQ(DeleteTestRead(lPath), "kept");
}

TEST_F(DeleteOperations, RecyclingARootsItemsReportsEachItemsOwnResult)
{
  const QString lFirst = In(S("root/a.txt")), lSecond = In(S("root/b.txt")), lMissing = In(S("root/missing.txt"));
  ASSERT_TRUE(DeleteTestWrite(lFirst, "a"));
  ASSERT_TRUE(DeleteTestWrite(lSecond, "b"));
  // The missing file stands between two existing ones, which shows that it does not stop those
  // after it and that results and log lines keep the order of the input.
  const QList<TDeleteItemResult> lResults = TDeleteOperations::RecycleItems({lFirst, lMissing, lSecond}, Log());
  ASSERT_EQ(lResults.size(), 3);
  EXPECT_EQ(lResults[0].Error, 0u);
  EXPECT_TRUE(lResults[1].Skipped);
  EXPECT_EQ(lResults[2].Error, 0u);
  EXPECT_EQ(DeleteTestRead(HomeTrashFolder() + S("/files/b.txt")), "b");
  const QList<QStringList> lLines = LogLines();
  ASSERT_EQ(lLines.size(), 3);
  EXPECT_EQ(lLines[0][1], lFirst);
  EXPECT_EQ(lLines[0][2], S("Recycle Bin"));
  EXPECT_EQ(lLines[1][1], lMissing);
  EXPECT_EQ(lLines[1][3], S("Success.Skipped. File not found."));
  EXPECT_EQ(lLines[2][1], lSecond);
  // The root operations' recycle bin is the same trash.
  const QString lThird = In(S("root/c.txt"));
  ASSERT_TRUE(DeleteTestWrite(lThird, "c"));
  TTrashRecycleBin().DeleteWithUndo(lThird);
  EXPECT_FALSE(DeleteTestExists(lThird));
  EXPECT_EQ(DeleteTestRead(HomeTrashFolder() + S("/files/c.txt")), "c");
}

// ---- Backups -------------------------------------------------------------------------------------

TEST_F(DeleteOperations, BackupsAreNumberedFromTheNewestAndNoneIsDropped)
{
  // Three rounds on one name: the first leaves bak0 = first; the second moves that to bak1 and
  // makes bak0 = second; the third moves bak1 to bak2, then bak0 to bak1, and makes bak0 = third.
  const QString lFile = In(S("report.txt"));
  for (const char* lContent : {"first", "second", "third"}) {
    ASSERT_TRUE(DeleteTestWrite(lFile, lContent));
    EXPECT_EQ(TDeleteOperations::BackupFile(lFile, TDeleteOperations::cKeepAllBackups, Log()),
              In(S("report.bak0.txt")));
  }
  EXPECT_EQ(DeleteTestRead(In(S("report.bak0.txt"))), "third");
  EXPECT_EQ(DeleteTestRead(In(S("report.bak1.txt"))), "second");
  EXPECT_EQ(DeleteTestRead(In(S("report.bak2.txt"))), "first");
  // The backup is a copy: the file itself stays in place with its newest content.
  EXPECT_EQ(DeleteTestRead(lFile), "third");
  const QList<QStringList> lLines = LogLines();
  // One copy per call, after the renames of the backups before it (bak1 to bak2 first).
  ASSERT_EQ(lLines.size(), 6);
  EXPECT_EQ(lLines[3],
            (QStringList{S("Rename old backup"), In(S("report.bak1.txt")), In(S("report.bak2.txt")), S("Success.")}));
  EXPECT_EQ(lLines[4],
            (QStringList{S("Rename old backup"), In(S("report.bak0.txt")), In(S("report.bak1.txt")), S("Success.")}));
  EXPECT_EQ(lLines[5], (QStringList{S("Back up existing"), lFile, In(S("report.bak0.txt")), S("Success.")}));
  EXPECT_THROW(TDeleteOperations::BackupFile(In(S("none.txt")), 3, nullptr), EOSError);
}

// ---- Replacing duplicates by links ---------------------------------------------------------------

TEST_F(DeleteOperations, ADuplicateBecomesALinkToTheFileThatRemains)
{
  for (const bool lSymbolic : {false, true}) {
    const QString lKept = In(S("kept.bin")), lDuplicate = In(S("dup.bin"));
    ASSERT_TRUE(DeleteTestWrite(lKept, "same content"));
    ASSERT_TRUE(DeleteTestWrite(lDuplicate, "same content"));
    // Both on one volume: always a hard link, whatever the switch for other volumes.
    EXPECT_EQ(TDeleteOperations::ReplaceFileByHardLink(lDuplicate, lKept, lSymbolic, Log()), 0u);
    struct stat lKeptStat, lDuplicateStat;
    ASSERT_EQ(::lstat(EncodeFileName(lKept).constData(), &lKeptStat), 0);
    ASSERT_EQ(::lstat(EncodeFileName(lDuplicate).constData(), &lDuplicateStat), 0);
    // Equal inodes prove a hard link: lstat does not follow links, so a symbolic link would show
    // an inode of its own.
    EXPECT_EQ(lKeptStat.st_ino, lDuplicateStat.st_ino);
    EXPECT_TRUE(DeleteTestTemporaryLinks(fTemp.path()).isEmpty());
    const QList<QStringList> lLines = LogLines();
    ASSERT_EQ(lLines.size(), 1);
    EXPECT_EQ(lLines[0], (QStringList{S("Replace by link"), lDuplicate, lKept, S("Success.")}));
    QFile::remove(In(S("log.csv")));
    QFile::remove(lKept);
    QFile::remove(lDuplicate);
  }
}

// Across volumes a duplicate becomes a symbolic link to the kept file, but never one into
// a file system that loses its files on a restart: that pair stays as it is, named in the
// log. The other way round (the link on tmpfs, the data on the test's disk) is fine.
TEST_F(DeleteOperations, NoDuplicateBecomesASymbolicLinkIntoAVolatileFileSystem)
{
  // Made outside the fixture's folder to get a second volume; like fTemp it is removed when the
  // object goes out of scope.
  QTemporaryDir lVolatile(S("/dev/shm/korvalin-dedup-XXXXXX"));
  if (!lVolatile.isValid())
    GTEST_SKIP() << "no /dev/shm to put a file on tmpfs";
  struct statfs lFileSystem;
  struct stat lVolatileStat, lTempStat;
  ASSERT_EQ(::statfs(EncodeFileName(lVolatile.path()).constData(), &lFileSystem), 0);
  ASSERT_EQ(::stat(EncodeFileName(lVolatile.path()).constData(), &lVolatileStat), 0);
  ASSERT_EQ(::stat(EncodeFileName(fTemp.path()).constData(), &lTempStat), 0);
  if (lFileSystem.f_type != TMPFS_MAGIC)
    GTEST_SKIP() << "/dev/shm is no tmpfs here";
  // On one volume the replacement would make a hard link, and the rule for symbolic links would
  // never be reached.
  if (lVolatileStat.st_dev == lTempStat.st_dev)
    GTEST_SKIP() << "the test folder lies on the tmpfs of /dev/shm: no pair across volumes";
  TDeleteOperations::ForgetLinkTargetVolumes();
  const QString lOnDisk = In(S("on-disk.bin")), lOnTmpfs = lVolatile.path() + S("/on-tmpfs.bin");

  // The kept file on tmpfs: the file on disk keeps its bytes.
  ASSERT_TRUE(DeleteTestWrite(lOnDisk, "same content"));
  ASSERT_TRUE(DeleteTestWrite(lOnTmpfs, "same content"));
  QString lMessage;
  // Symbolic links are allowed here by the third argument, so the refusal comes from where the
  // kept file lies and not from the switch.
  EXPECT_EQ(TDeleteOperations::ReplaceFileByHardLink(lOnDisk, lOnTmpfs, true, Log(), &lMessage), 17u);
  EXPECT_FALSE(DeleteTestIsLink(lOnDisk));
  EXPECT_EQ(DeleteTestRead(lOnDisk), "same content");
  EXPECT_TRUE(lMessage.contains(S("volatile or removable file system (tmpfs)"))) << lMessage.toStdString();
  QList<QStringList> lLines = LogLines();
  ASSERT_EQ(lLines.size(), 1);
  EXPECT_EQ(lLines[0].mid(0, 3), (QStringList{S("Replace by link"), lOnDisk, lOnTmpfs}));
  EXPECT_EQ(lLines[0][3], S("Failed to create link: ") + lMessage);
  // The second half expects a single line again, so the first half's line has to go.
  QFile::remove(In(S("log.csv")));

  // The kept file on disk: the duplicate on tmpfs becomes a link to it.
  EXPECT_EQ(TDeleteOperations::ReplaceFileByHardLink(lOnTmpfs, lOnDisk, true, Log()), 0u);
  EXPECT_TRUE(DeleteTestIsLink(lOnTmpfs));
  // The read follows the link from tmpfs to the disk, so equal content also shows that the link
  // resolves.
  EXPECT_EQ(DeleteTestRead(lOnTmpfs), "same content");
  lLines = LogLines();
  ASSERT_EQ(lLines.size(), 1);
  EXPECT_EQ(lLines[0], (QStringList{S("Replace by link"), lOnTmpfs, lOnDisk, S("Success.")}));
}

TEST_F(DeleteOperations, ALinkThatCannotBeMadeOrPlacedLeavesTheDuplicateIntact)
{
  const QString lKept = In(S("kept.bin")), lDuplicate = In(S("dup.bin")), lFolder = In(S("folder"));
  ASSERT_TRUE(DeleteTestWrite(lKept, "kept data"));
  ASSERT_TRUE(QDir().mkpath(lFolder));
  struct TCase
  {
    const char* Name;
    QString Source;
    QString Destination;
    uint32_t Fault; // injected into the rename over the duplicate, 0: none
    uint32_t Expected;
  };
  // The first four cases are refused because of the paths given; the last two get as far as the
  // rename over the duplicate and fail there with the injected code, which has to come back
  // unchanged.
  const QList<TCase> lCases = {
      {"empty destination", lDuplicate, QString(), 0, 87},
      {"target gone", lDuplicate, In(S("gone.bin")), 0, 2},
      {"duplicate is a folder", lFolder, lKept, 0, 336},
      {"one file already", lKept, lKept, 0, 183},
      {"rename over fails (other volume)", lDuplicate, lKept, 17, 17},
      {"rename over is denied", lDuplicate, lKept, 5, 5},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // Written anew each round, with content that differs from the kept file's, so the reads below
    // would show a replacement that went through after all.
    ASSERT_TRUE(DeleteTestWrite(lDuplicate, "duplicate data"));
    if (lCase.Fault != 0)
      TFaultInjection::Arm(TFaultPoint::Move, QString(), lCase.Fault); // the one move: the rename over
    // With symbolic links switched off, the "other volume" error is handed back to the caller
    // instead of leading to a symbolic link.
    EXPECT_EQ(TDeleteOperations::ReplaceFileByHardLink(lCase.Source, lCase.Destination, false, Log()), lCase.Expected);
    TFaultInjection::Clear();
    EXPECT_EQ(DeleteTestRead(lDuplicate), "duplicate data");
    EXPECT_FALSE(DeleteTestIsLink(lDuplicate));
    EXPECT_EQ(DeleteTestRead(lKept), "kept data");
    EXPECT_TRUE(QDir(lFolder).exists());
    // In the two rename cases the temporary link already exists when the error comes, so this
    // checks that it is cleaned up again.
    EXPECT_TRUE(DeleteTestTemporaryLinks(fTemp.path()).isEmpty());
    const QList<QStringList> lLines = LogLines();
    // A replacement refused before it touches anything is logged too, with one line like the
    // others.
    ASSERT_EQ(lLines.size(), 1);
    EXPECT_EQ(lLines[0][0], S("Replace by link"));
    EXPECT_NE(lLines[0][3], S("Success."));
    QFile::remove(In(S("log.csv")));
  }
}

TEST_F(DeleteOperations, ADuplicateWithOtherNamesOrWritersIsReportedAndKeptAsItIs)
{
  const QString lKept = In(S("kept.bin")), lDuplicate = In(S("dup.bin")), lOtherName = In(S("other-name.bin"));
  struct TCase
  {
    const char* Name;
    bool OtherHardLink;
    bool OpenForWriting;
    uint32_t Expected;
  };
  const QList<TCase> lCases = {
      {"another hard link keeps its data reachable", true, false, 50},
      {"open for writing", false, true, 32},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    ASSERT_TRUE(DeleteTestWrite(lKept, "same content"));
    ASSERT_TRUE(DeleteTestWrite(lDuplicate, "same content"));
    if (lCase.OtherHardLink) {
      // The duplicate now has two names. Replacing one of them would free no space, since the
      // other still holds the data.
      ASSERT_EQ(::link(EncodeFileName(lDuplicate).constData(), EncodeFileName(lOtherName).constData()), 0);
    }
    // Declared outside the if so that the file stays open during the replacement; it is closed
    // right after the call.
    QFile lWriter(lDuplicate);
    if (lCase.OpenForWriting) {
      // ReadWrite opens without truncating. WriteOnly would empty the duplicate and spoil the
      // content check below.
      ASSERT_TRUE(lWriter.open(QIODevice::ReadWrite));
    }
    QString lMessage;
    EXPECT_EQ(TDeleteOperations::ReplaceFileByHardLink(lDuplicate, lKept, false, Log(), &lMessage), lCase.Expected);
    lWriter.close();
    struct stat lKeptStat, lDuplicateStat;
    ASSERT_EQ(::lstat(EncodeFileName(lKept).constData(), &lKeptStat), 0);
    ASSERT_EQ(::lstat(EncodeFileName(lDuplicate).constData(), &lDuplicateStat), 0);
    EXPECT_NE(lKeptStat.st_ino, lDuplicateStat.st_ino);
    // A link count of 1 shows that no link to the kept file was left behind under any name; a
    // forgotten temporary link would make it 2.
    EXPECT_EQ(lKeptStat.st_nlink, 1u);
    EXPECT_EQ(DeleteTestRead(lDuplicate), "same content");
    EXPECT_TRUE(DeleteTestTemporaryLinks(fTemp.path()).isEmpty());
    const QList<QStringList> lLines = LogLines();
    ASSERT_EQ(lLines.size(), 1);
    EXPECT_EQ(lLines[0].mid(0, 3), (QStringList{S("Replace by link"), lDuplicate, lKept}));
    EXPECT_EQ(lLines[0][3], S("Failed to create link: ") + lMessage);
    EXPECT_FALSE(lMessage.isEmpty());
    // The other name exists in the first case alone; for the second, remove just returns false.
    for (const QString& lPath : {lKept, lDuplicate, lOtherName, In(S("log.csv"))})
      QFile::remove(lPath);
  }
}

TEST_F(DeleteOperations, ANameThatNoLongerBearsTheFileComparedIsNeitherReplacedNorLinkedTo)
{
  const QString lKept = In(S("kept.bin")), lDuplicate = In(S("dup.bin")), lVictim = In(S("victim.bin"));
  // Volume and index together identify a file whatever its name, which is what the replacement
  // checks the names against.
  const auto lIdentity = [](const QString& pPath, uint64_t& pVolume, uint64_t& pIndex) {
    TByHandleFileInformation lInformation;
    TFile::GetFileInformation(pPath, lInformation);
    pVolume = lInformation.VolumeSerialNumber;
    pIndex = lInformation.FileIndex;
  };
  // Each swap happens after the two files were compared.
  struct TCase
  {
    const char* Name;
    std::function<void()> Swap;
    bool AtTheLink; // the duplicate is swapped while the temporary link exists
  };
  const auto lMoveAway = [](const QString& pPath) {
    return ::rename(EncodeFileName(pPath).constData(), EncodeFileName(pPath + S(".orig")).constData()) == 0;
  };
  const QList<TCase> lCases = {
      {"the kept name becomes a symbolic link to another file",
       [&] {
         // A failed ASSERT in here leaves this lambda, not the test around it; it also needs the
         // lambda to return void, as Swap does.
         ASSERT_TRUE(lMoveAway(lKept));
         ASSERT_EQ(::symlink(EncodeFileName(lVictim).constData(), EncodeFileName(lKept).constData()), 0);
       },
       false},
      {"the kept name becomes another file",
       [&] {
         ASSERT_TRUE(lMoveAway(lKept));
         ASSERT_TRUE(QFile::copy(lVictim, lKept));
       },
       false},
      {"the duplicate's name becomes another file",
       [&] {
         ASSERT_TRUE(lMoveAway(lDuplicate));
         ASSERT_TRUE(QFile::copy(lVictim, lDuplicate));
       },
       false},
      {"the duplicate's name becomes another file at the link", [] {}, true},
  };
  for (const bool lSymbolic : {false, true})
    for (const TCase& lCase : lCases) {
      SCOPED_TRACE(std::string(lCase.Name) + (lSymbolic ? " (symbolic links allowed)" : ""));
      ASSERT_TRUE(DeleteTestWrite(lKept, "same content"));
      ASSERT_TRUE(DeleteTestWrite(lDuplicate, "same content"));
      // All three files hold the same bytes, so comparing content could not notice the swap; the
      // identity has to.
      ASSERT_TRUE(DeleteTestWrite(lVictim, "same content"));
      TLinkPairIdentity lCompared;
      // Both identities have to be taken before Swap runs, as they stand for the files that were
      // compared.
      lIdentity(lDuplicate, lCompared.SourceVolume, lCompared.SourceIndex);
      lIdentity(lKept, lCompared.KeptVolume, lCompared.KeptIndex);
      lCase.Swap();
      // This swap cannot be done up front: the hook makes it in the middle of the replacement,
      // after the temporary link exists, so a check made only at the start would miss it.
      if (lCase.AtTheLink)
        TDeleteOperationsTestSeam::SwapAtTheLink(lDuplicate, lVictim);
      struct stat lDuplicateBefore;
      // When the swap happens at the link, the duplicate's inode changes during the call itself,
      // so an inode noted beforehand could not be compared afterwards.
      if (!lCase.AtTheLink) {
        ASSERT_EQ(::lstat(EncodeFileName(lDuplicate).constData(), &lDuplicateBefore), 0);
      }
      QString lMessage;
      EXPECT_EQ(TDeleteOperations::ReplaceFileByHardLink(lDuplicate, lKept, lSymbolic, Log(), &lMessage, &lCompared),
                13u);
      // Cleared right after the call, before the ASSERTs below can leave the test with the hook
      // still set.
      TDeleteOperationsTestSeam::NoHook();
      EXPECT_TRUE(lMessage.contains(S("is no longer the file that was compared"))) << lMessage.toStdString();
      // Whatever bears the duplicate's name now is left as it is: its own inode, one name.
      struct stat lDuplicateNow, lVictimNow;
      ASSERT_EQ(::lstat(EncodeFileName(lDuplicate).constData(), &lDuplicateNow), 0);
      ASSERT_EQ(::lstat(EncodeFileName(lVictim).constData(), &lVictimNow), 0);
      EXPECT_TRUE(S_ISREG(lDuplicateNow.st_mode));
      EXPECT_EQ(lDuplicateNow.st_nlink, 1u);
      // The file swapped in must not have been linked to either: a hard link to it would raise
      // this count to 2.
      EXPECT_EQ(lVictimNow.st_nlink, 1u);
      if (!lCase.AtTheLink) {
        EXPECT_EQ(lDuplicateNow.st_ino, lDuplicateBefore.st_ino);
      }
      EXPECT_EQ(DeleteTestRead(lDuplicate), "same content");
      EXPECT_TRUE(DeleteTestTemporaryLinks(fTemp.path()).isEmpty());
      const QList<QStringList> lLines = LogLines();
      ASSERT_EQ(lLines.size(), 1);
      EXPECT_EQ(lLines[0][3], S("Failed to create link: ") + lMessage);
      // The next case needs all names free, including the .orig ones: lMoveAway and the copies
      // would otherwise meet files of this round.
      for (const QString& lPath :
           {lKept, lDuplicate, lVictim, lKept + S(".orig"), lDuplicate + S(".orig"), In(S("log.csv"))})
        QFile::remove(lPath);
    }
}

TEST_F(DeleteOperations, ARunThatDiesBetweenLinkAndRenameLeavesTheDuplicateAndALinkTheNextRunRemoves)
{
  const QString lKept = In(S("kept.bin")), lDuplicate = In(S("dup.bin"));
  ASSERT_TRUE(DeleteTestWrite(lKept, "same content"));
  ASSERT_TRUE(DeleteTestWrite(lDuplicate, "same content"));
  // A file of someone else's that merely carries the prefix: no link, so it stays.
  const QString lStranger = In(TDeleteOperations::TemporaryLinkPrefix() + S("stranger"));
  ASSERT_TRUE(DeleteTestWrite(lStranger, "not ours"));
  const pid_t lChild = ::fork();
  ASSERT_GE(lChild, 0);
  if (lChild == 0) {
    TDeleteOperationsTestSeam::DieAfterTheLink();
    // The child gets no log, so the two lines counted at the end both come from the parent.
    TDeleteOperations::ReplaceFileByHardLink(lDuplicate, lKept, false, nullptr);
    ::_exit(1);
  }
  int lStatus = 0;
  ASSERT_EQ(::waitpid(lChild, &lStatus, 0), lChild);
  ASSERT_TRUE(WIFEXITED(lStatus));
  // 42 proves that the child died in the hook, between link and rename. A 1 would mean that the
  // replacement returned and the state below was not the one to be tested.
  ASSERT_EQ(WEXITSTATUS(lStatus), 42);

  struct stat lKeptStat, lDuplicateStat;
  ASSERT_EQ(::lstat(EncodeFileName(lKept).constData(), &lKeptStat), 0);
  ASSERT_EQ(::lstat(EncodeFileName(lDuplicate).constData(), &lDuplicateStat), 0);
  // Different inodes: the rename had not happened yet, so the duplicate is still its own file with
  // its own data.
  EXPECT_NE(lKeptStat.st_ino, lDuplicateStat.st_ino);
  EXPECT_EQ(DeleteTestRead(lDuplicate), "same content");
  QStringList lLeft = DeleteTestTemporaryLinks(fTemp.path());
  lLeft.removeAll(QFileInfo(lStranger).fileName());
  ASSERT_EQ(lLeft.size(), 1);
  struct stat lLeftStat;
  ASSERT_EQ(::lstat(EncodeFileName(In(lLeft[0])).constData(), &lLeftStat), 0);
  // The leftover is a second name of the kept file, so removing it takes no data away.
  EXPECT_EQ(lLeftStat.st_ino, lKeptStat.st_ino);

  // The next run: the leftover goes, the stranger stays, and the replacement succeeds.
  EXPECT_EQ(TDeleteOperations::RemoveLeftoverLinks(fTemp.path(), Log()), 1);
  EXPECT_EQ(DeleteTestTemporaryLinks(fTemp.path()), QStringList{QFileInfo(lStranger).fileName()});
  EXPECT_EQ(DeleteTestRead(lStranger), "not ours");
  EXPECT_EQ(TDeleteOperations::ReplaceFileByHardLink(lDuplicate, lKept, false, Log()), 0u);
  // Read again because the replacement has given the duplicate's name another inode; the kept file
  // is untouched, so its earlier values still hold.
  ASSERT_EQ(::lstat(EncodeFileName(lDuplicate).constData(), &lDuplicateStat), 0);
  EXPECT_EQ(lDuplicateStat.st_ino, lKeptStat.st_ino);
  const QList<QStringList> lLines = LogLines();
  ASSERT_EQ(lLines.size(), 2);
  EXPECT_EQ(lLines[0], (QStringList{S("Remove leftover link"), In(lLeft[0]), QString(), S("Success.")}));
  EXPECT_EQ(lLines[1], (QStringList{S("Replace by link"), lDuplicate, lKept, S("Success.")}));
}

// ---- Removing emptied folders --------------------------------------------------------------------

TEST_F(DeleteOperations, OnlyFoldersReallyEmptyAreRemovedDeepestFirstAndNoLinkIsFollowed)
{
  const QString lTop = In(S("top"));
  // Only c is empty at first; b and a become so as the folder below each is removed, which works
  // only if children go before their parents.
  ASSERT_TRUE(QDir().mkpath(lTop + S("/a/b/c")));
  ASSERT_TRUE(DeleteTestWrite(lTop + S("/full/keep.txt"), "keep"));
  // The link made below points to this empty folder, so following the link would remove it and be
  // noticed.
  ASSERT_TRUE(QDir().mkpath(In(S("elsewhere/empty"))));
  ASSERT_EQ(
      ::symlink(EncodeFileName(In(S("elsewhere/empty"))).constData(), EncodeFileName(lTop + S("/link")).constData()),
      0);
  ASSERT_TRUE(QDir().mkpath(lTop + S("/notcandidate/x")));
  // Shallow before deep, repeated, with a trailing delimiter: c, b and a all go; the
  // parent of x is no candidate and stays.
  const QStringList lCandidates = {
      lTop + S("/a"),    lTop + S("/a/b/"), lTop + S("/a/b/c"),          lTop + S("/a/b/c"),
      lTop + S("/full"), lTop + S("/link"), lTop + S("/notcandidate/x"), lTop + S("/missing")};
  QStringList lFailed;
  // The four are c, b, a and x. The repeated c counts once, and the full folder, the link and the
  // missing path are passed over without being listed as failed.
  EXPECT_EQ(TDeleteEmptyFolders::Run(lCandidates, Log(), &lFailed), 4);
  EXPECT_TRUE(lFailed.isEmpty());
  EXPECT_FALSE(DeleteTestExists(lTop + S("/a")));
  EXPECT_EQ(DeleteTestRead(lTop + S("/full/keep.txt")), "keep");
  EXPECT_TRUE(DeleteTestIsLink(lTop + S("/link")));
  EXPECT_TRUE(QDir(In(S("elsewhere/empty"))).exists());
  EXPECT_FALSE(DeleteTestExists(lTop + S("/notcandidate/x")));
  EXPECT_TRUE(QDir(lTop + S("/notcandidate")).exists());
  const QList<QStringList> lLines = LogLines();
  QStringList lRemoved;
  for (const QStringList& lLine : lLines) {
    EXPECT_EQ(lLine[0], S("Deleting empty folder"));
    EXPECT_EQ(lLine[2], S("Deleted"));
    EXPECT_EQ(lLine[3], S("Success."));
    lRemoved.append(lLine[1]);
  }
  // The order is not strictly by depth: notcandidate/x, two levels below top, comes before a/b/c,
  // three levels down. What the removal depends on is that a folder comes after those inside it.
  // The candidate "/a/b/" is logged without its trailing delimiter.
  EXPECT_EQ(lRemoved, (QStringList{lTop + S("/notcandidate/x"), lTop + S("/a/b/c"), lTop + S("/a/b"), lTop + S("/a")}));
}

} // namespace
