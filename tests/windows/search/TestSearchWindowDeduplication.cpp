// The built korvalin run from outside as the file search without a window that replaces
// duplicates by links (DEDUPLICATE): a path list of groups is imported, every group keeps
// its newest file, and what is not equal byte for byte stays as it is. Checked on disk
// (inodes, SHA-256 sums, the allocated bytes du counts), in the log and in the report.
#include "expressions/Qiv.Expressions.Numeric.h"
#include "fileops/Qiv.FileOperations.Delete.h"
#include "platform/Platform.FileNames.h"
#include "search/settings/Search.Options.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/search/DuplicatesTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utime.h>

namespace {

class SearchWindowDeduplication : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fHome.isValid()); }
  void TearDown() override { RemoveTreeAt(EncodeFileName(fHome.path())); }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }
  // A settings file whose duplicate search takes files of every size.
  QString EverySizeSettings() const
  {
    const QString lFile = InHome(S("every-size.xml"));
    const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
    lOptions->DuplicateSearchOptions()->ExpressionTree =
        Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(0), false);
    lOptions->WriteOptions(lFile);
    return lFile;
  }

  // pPath with pContent and a time of last change pAge seconds ago.
  void WriteFile(const QString& pPath, const QByteArray& pContent, int pAge) const
  {
    QDir().mkpath(pPath.left(pPath.lastIndexOf(u'/')));
    QFile lFile(pPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lFile.write(pContent), pContent.size());
    lFile.close();
    const time_t lTime = time(nullptr) - pAge;
    const struct utimbuf lTimes
    {
      lTime, lTime
    };
    ASSERT_EQ(::utime(EncodeFileName(pPath).constData(), &lTimes), 0);
  }
  static struct stat Stat(const QString& pPath)
  {
    struct stat lStat
    {
    };
    EXPECT_EQ(::lstat(EncodeFileName(pPath).constData(), &lStat), 0) << pPath.toStdString();
    return lStat;
  }
  static QByteArray Sha256(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(lFile.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
  }
  // The bytes du counts below pFolder; -1 without du.
  static int64_t DiskUsage(const QString& pFolder)
  {
    const TProgramRun lDu = RunProgram(S("du"), {S("-s"), S("-B1"), pFolder});
    return lDu.Succeeded() ? lDu.Output.split('\t').first().toLongLong() : -1;
  }

  QTemporaryDir fHome;
};

TEST_F(SearchWindowDeduplication, AnImportedListLinksOnlyTheEqualPairAndReportsTheOther)
{
  const QByteArray lData(256 * 1024 + 3, 'd');
  QByteArray lOtherData = lData;
  lOtherData[lOtherData.size() - 1] = 'e';
  // Two equal files (the newer is kept) and two that differ only in their last byte, with
  // names that need quoting.
  const QString lKept = InHome(S("t/equal 'kept'.bin")), lDuplicate = InHome(S("t/sub/equal \"copy\".bin"));
  const QString lDifferent1 = InHome(S("t/diff one.bin")), lDifferent2 = InHome(S("t/sub/diff two.bin"));
  WriteFile(lKept, lData, 100);
  WriteFile(lDuplicate, lData, 500);
  WriteFile(lDifferent1, lData, 100);
  WriteFile(lDifferent2, lOtherData, 500);
  // A group of three: both others become names of its newest file.
  const QString lTriple1 = InHome(S("t/three/x1.bin")), lTriple2 = InHome(S("t/three/x2.bin")),
                lTriple3 = InHome(S("t/x3.bin"));
  WriteFile(lTriple1, lOtherData, 300);
  WriteFile(lTriple2, lOtherData, 50);
  WriteFile(lTriple3, lOtherData, 200);
  // What a run that died between link and rename left beside the duplicate: a link to the
  // kept file under the temporary prefix. This run takes it away.
  const QString lLeftover = InHome(S("t/sub/") + TDeleteOperations::TemporaryLinkPrefix() + S("0123456789abcdef"));
  ASSERT_EQ(::link(EncodeFileName(lKept).constData(), EncodeFileName(lLeftover).constData()), 0);
  const QString lList = InHome(S("list.txt"));
  {
    QFile lFile(lList);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(EncodeFileName(S("equal\n   ") + lKept + S("\n   ") + lDuplicate + S("\n\ndifferent\n   ") +
                               lDifferent1 + S("\n   ") + lDifferent2 + S("\n\nthree\n   ") + lTriple1 + S("\n   ") +
                               lTriple2 + S("\n   ") + lTriple3 + S("\n")));
  }
  const QStringList lAll{lKept, lDuplicate, lDifferent1, lDifferent2, lTriple1, lTriple2, lTriple3};
  QMap<QString, QByteArray> lSha;
  for (const QString& lPath : lAll)
    lSha[lPath] = Sha256(lPath);
  int64_t lReplacedBytes = 0;
  for (const QString& lPath : {lDuplicate, lTriple1, lTriple3})
    lReplacedBytes += int64_t(Stat(lPath).st_blocks) * 512;
  const int64_t lUsedBefore = DiskUsage(InHome(S("t")));

  const KorvalinRun::TRun lRun = KorvalinRun::Run(
      {S("/SEARCH"), S("/NOGUI"), S("/IMPORT"), lList, S("/DEDUPLICATE"), S("/OPERATIONLOG"), S("l.txt")},
      KorvalinRun::Options(fHome.path()));
  // The pair that differs is reported: on standard error and in the exit code.
  EXPECT_NE(lRun.ExitCode, 0);
  EXPECT_TRUE(lRun.ErrorText().contains(EncodeFileName(lDifferent1)) ||
              lRun.ErrorText().contains(EncodeFileName(lDifferent2)))
      << lRun.ErrorText().toStdString();
  EXPECT_TRUE(lRun.ErrorText().contains("3 files have been replaced.")) << lRun.ErrorText().toStdString();

  for (const QString& lPath : lAll)
    EXPECT_EQ(Sha256(lPath), lSha[lPath]) << lPath.toStdString();
  EXPECT_EQ(Stat(lDuplicate).st_ino, Stat(lKept).st_ino);
  EXPECT_TRUE(S_ISREG(Stat(lDuplicate).st_mode));
  EXPECT_NE(Stat(lDifferent1).st_ino, Stat(lDifferent2).st_ino);
  EXPECT_EQ(Stat(lDifferent1).st_nlink, 1u);
  EXPECT_EQ(Stat(lDifferent2).st_nlink, 1u);
  EXPECT_FALSE(QFileInfo::exists(lLeftover));
  EXPECT_EQ(Stat(lKept).st_nlink, 2u);
  EXPECT_EQ(Stat(lTriple1).st_ino, Stat(lTriple2).st_ino);
  EXPECT_EQ(Stat(lTriple3).st_ino, Stat(lTriple2).st_ino);
  EXPECT_EQ(Stat(lTriple2).st_nlink, 3u);
  if (lUsedBefore >= 0) {
    EXPECT_EQ(DiskUsage(InHome(S("t"))), lUsedBefore - lReplacedBytes);
  }

  // The log, readable by its user alone, names the replaced file with the one it kept.
  const QString lLog = InHome(S("l.txt"));
  EXPECT_EQ(Stat(lLog).st_mode & 07777, 0600u);
  QFile lLogFile(lLog);
  ASSERT_TRUE(lLogFile.open(QIODevice::ReadOnly));
  const QList<QByteArray> lLines = lLogFile.readAll().split('\n');
  const auto lHasLine = [&lLines](const QList<QByteArray>& pParts) {
    return std::any_of(lLines.cbegin(), lLines.cend(), [&pParts](const QByteArray& pLine) {
      return std::all_of(pParts.cbegin(), pParts.cend(),
                         [&pLine](const QByteArray& pPart) { return pLine.contains(pPart); });
    });
  };
  EXPECT_TRUE(lHasLine({"Replace by link", EncodeFileName(lDuplicate), EncodeFileName(lKept), "Success."}));
  EXPECT_TRUE(lHasLine({"Remove leftover link", EncodeFileName(lLeftover)}));
  for (const QString& lReplaced : {lTriple1, lTriple3})
    EXPECT_TRUE(lHasLine({"Replace by link", EncodeFileName(lReplaced), EncodeFileName(lTriple2), "Success."}))
        << lReplaced.toStdString();
  // The refused file is named with the file it would have been linked to.
  EXPECT_TRUE(lHasLine({"Replace by link", EncodeFileName(lDifferent1), EncodeFileName(lDifferent2), "differs"}));
  EXPECT_TRUE(lHasLine({"Operation finished."}));
}

// Across volumes (the test's disk and the tmpfs of /dev/shm) with symbolic links allowed,
// as by default: a file on disk never becomes a link to its newer copy on tmpfs (named on
// standard error, non-zero exit code), while a copy on tmpfs that becomes a link to the
// file on disk is named on standard error too, in a run that otherwise succeeds.
TEST_F(SearchWindowDeduplication, NoFileBecomesALinkIntoTmpfsAndEveryLinkAcrossVolumesIsNamed)
{
  QTemporaryDir lVolatile(S("/dev/shm/korvalin-dedup-XXXXXX"));
  if (!lVolatile.isValid())
    GTEST_SKIP() << "no /dev/shm to put a file on tmpfs";
  struct statfs lFileSystem;
  ASSERT_EQ(::statfs(EncodeFileName(lVolatile.path()).constData(), &lFileSystem), 0);
  if (lFileSystem.f_type != TMPFS_MAGIC)
    GTEST_SKIP() << "/dev/shm is no tmpfs here";
  if (Stat(lVolatile.path()).st_dev == Stat(fHome.path()).st_dev)
    GTEST_SKIP() << "the test folder lies on the tmpfs of /dev/shm: no pair across volumes";
  struct TCase
  {
    const char* Label;
    int DiskAge, TmpfsAge; // the newer file is kept
    bool Refused;
  };
  const TCase cCases[] = {{"kept on tmpfs", 500, 100, true}, {"kept on disk", 100, 500, false}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Label);
    const QString lOnDisk = InHome(S("t/") + S(lCase.Label) + S(".bin"));
    const QString lOnTmpfs = lVolatile.path() + u'/' + S(lCase.Label) + S(".bin");
    const QByteArray lData(64 * 1024 + 5, 'v');
    WriteFile(lOnDisk, lData, lCase.DiskAge);
    WriteFile(lOnTmpfs, lData, lCase.TmpfsAge);
    const QString lList = InHome(S("list.txt"));
    {
      QFile lFile(lList);
      ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
      lFile.write(EncodeFileName(S("pair\n   ") + lOnDisk + S("\n   ") + lOnTmpfs + S("\n")));
    }
    const KorvalinRun::TRun lRun = KorvalinRun::Run({S("/SEARCH"), S("/NOGUI"), S("/IMPORT"), lList, S("/DEDUPLICATE")},
                                                    KorvalinRun::Options(fHome.path()));
    const QByteArray lErrors = lRun.ErrorText();
    EXPECT_EQ(Sha256(lOnDisk), Sha256(lOnTmpfs));
    if (lCase.Refused) {
      EXPECT_NE(lRun.ExitCode, 0);
      EXPECT_TRUE(S_ISREG(Stat(lOnDisk).st_mode));
      EXPECT_TRUE(lErrors.contains(EncodeFileName(lOnDisk) + ": The kept file \"" + EncodeFileName(lOnTmpfs) +
                                   "\" lies on a volatile or removable file system (tmpfs)"))
          << lErrors.toStdString();
    } else {
      EXPECT_EQ(lRun.ExitCode, 0) << lErrors.toStdString();
      EXPECT_TRUE(S_ISLNK(Stat(lOnTmpfs).st_mode));
      EXPECT_TRUE(lErrors.contains("1 files were replaced by symbolic links to a file on another volume"))
          << lErrors.toStdString();
      EXPECT_TRUE(lErrors.contains('"' + EncodeFileName(lOnTmpfs) + "\" -> \"" + EncodeFileName(lOnDisk) + '"'))
          << lErrors.toStdString();
    }
  }
}

// A file operation after the deduplication meets only what is still a duplicate: the
// replaced files and the groups left with one file have left the results.
TEST_F(SearchWindowDeduplication, AFileOperationAfterwardsTakesOnlyTheFilesNotReplaced)
{
  WriteFile(InHome(S("t/a1.bin")), "equal", 100);
  WriteFile(InHome(S("t/a2.bin")), "equal", 200);
  WriteFile(InHome(S("t/b1.bin")), "one", 100);
  WriteFile(InHome(S("t/b2.bin")), "two", 200);
  const QString lList = InHome(S("list.txt"));
  {
    QFile lFile(lList);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(EncodeFileName(S("a\n   ") + InHome(S("t/a1.bin")) + S("\n   ") + InHome(S("t/a2.bin")) +
                               S("\n\nb\n   ") + InHome(S("t/b1.bin")) + S("\n   ") + InHome(S("t/b2.bin")) + S("\n")));
  }
  const QString lTarget = InHome(S("copies"));
  const KorvalinRun::TRun lRun =
      KorvalinRun::Run({S("/SEARCH"), S("/NOGUI"), S("/IMPORT"), lList, S("/DEDUPLICATE"), S("/COPYTO"), lTarget},
                       KorvalinRun::Options(fHome.path()));
  EXPECT_EQ(Stat(InHome(S("t/a1.bin"))).st_ino, Stat(InHome(S("t/a2.bin"))).st_ino) << lRun.ErrorText().toStdString();
  const TProgramRun lFind = RunProgram(S("find"), {lTarget, S("-type"), S("f"), S("-printf"), S("%f\n")});
  ASSERT_TRUE(lFind.Succeeded());
  QStringList lCopied = QString::fromUtf8(lFind.Output).split(u'\n', Qt::SkipEmptyParts);
  lCopied.sort();
  EXPECT_EQ(lCopied, (QStringList{S("b1.bin"), S("b2.bin")})) << lRun.ErrorText().toStdString();
}

// Without a window: a pair that already is one file is done (exit 0, counted as such),
// and root's older script is never made a name of another user's newer copy (named on
// standard error; the run fails, the script keeps its inode, owner and mode).
TEST_F(SearchWindowDeduplication, OneFileUnderTwoNamesIsDoneAndAnotherOwnersCopyIsNeverLinked)
{
  const QString lList = InHome(S("list.txt"));
  const auto lWriteList = [&](const QStringList& pMembers) {
    QFile lFile(lList);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(EncodeFileName(S("g\n   ") + pMembers.join(S("\n   ")) + S("\n")));
  };
  const auto lRun = [&] {
    return KorvalinRun::Run(
        {S("/SEARCH"), S("/NOGUI"), S("/IMPORT"), lList, S("/DEDUPLICATE"), S("/OPERATIONLOG"), S("l.txt")},
        KorvalinRun::Options(fHome.path()));
  };
  const QByteArray lData(1024 * 1024 + 11, 'h');
  {
    SCOPED_TRACE("hard links of one file");
    const QString lFirst = InHome(S("l/one.bin")), lSecond = InHome(S("l/two.bin"));
    WriteFile(lFirst, lData, 100);
    ASSERT_EQ(::link(EncodeFileName(lFirst).constData(), EncodeFileName(lSecond).constData()), 0);
    lWriteList({lFirst, lSecond});
    const KorvalinRun::TRun lLinked = lRun();
    EXPECT_EQ(lLinked.ExitCode, 0) << lLinked.ErrorText().toStdString();
    QFile lLog(InHome(S("l.txt")));
    ASSERT_TRUE(lLog.open(QIODevice::ReadOnly));
    const QByteArray lLogText = lLog.readAll();
    EXPECT_TRUE(lLogText.contains("Already linked")) << lLogText.toStdString();
    EXPECT_FALSE(lLogText.contains("Failed to create link")) << lLogText.toStdString();
    EXPECT_EQ(Stat(lFirst).st_ino, Stat(lSecond).st_ino);
    EXPECT_EQ(Stat(lFirst).st_nlink, 2u);
  }
  if (::geteuid() != 0)
    GTEST_SKIP() << "not run as root, so no file can be given another owner";
  SCOPED_TRACE("root's script and another user's copy");
  const QString lScript = InHome(S("srv/x-script.sh")), lCopy = InHome(S("home/x-copy.sh"));
  WriteFile(lScript, lData, 500);
  WriteFile(lCopy, lData, 100);
  ASSERT_EQ(::chmod(EncodeFileName(lScript).constData(), 0755), 0);
  ASSERT_EQ(::chown(EncodeFileName(lCopy).constData(), 1234, 1234), 0);
  ASSERT_EQ(::chmod(EncodeFileName(lCopy).constData(), 0644), 0);
  const struct stat lScriptBefore = Stat(lScript), lCopyBefore = Stat(lCopy);
  lWriteList({lScript, lCopy});
  const KorvalinRun::TRun lOwners = lRun();
  EXPECT_NE(lOwners.ExitCode, 0);
  EXPECT_TRUE(lOwners.ErrorText().contains(EncodeFileName(lScript))) << lOwners.ErrorText().toStdString();
  for (const auto& [lPath, lBefore] : {std::pair{lScript, lScriptBefore}, std::pair{lCopy, lCopyBefore}}) {
    const struct stat lNow = Stat(lPath);
    EXPECT_EQ(lNow.st_ino, lBefore.st_ino) << lPath.toStdString();
    EXPECT_EQ(lNow.st_mode, lBefore.st_mode) << lPath.toStdString();
    EXPECT_EQ(lNow.st_uid, lBefore.st_uid) << lPath.toStdString();
    EXPECT_EQ(lNow.st_nlink, 1u) << lPath.toStdString();
  }
}

// Groups of a path list written with its groups, each as its members in list order.
QList<QStringList> DedupListedGroups(const QString& pFile)
{
  QFile lFile(pFile);
  EXPECT_TRUE(lFile.open(QIODevice::ReadOnly)) << pFile.toStdString();
  QByteArray lText = lFile.readAll();
  if (lText.startsWith("\xEF\xBB\xBF"))
    lText = lText.mid(3);
  QList<QStringList> lGroups{{}};
  for (QByteArray lLine : lText.split('\n')) {
    if (lLine.endsWith('\r'))
      lLine.chop(1);
    if (lLine.startsWith("   "))
      lGroups.last().append(DecodeFileName(lLine.mid(3)));
    else if (!lGroups.last().isEmpty())
      lGroups.append(QStringList());
  }
  lGroups.removeAll(QStringList());
  return lGroups;
}

// The duplicate search over a generated set and a hostile one, then the deduplication:
// the bytes of every name stay, each group ends as one file (one inode), du counts the
// replaced files' blocks less, and the log names every replaced file with its kept one.
TEST_F(SearchWindowDeduplication, ADuplicateSearchThenDeduplicationLeavesOneFilePerGroup)
{
  const QString lTree = InHome(S("T"));
  ASSERT_FIXTURE(
      DuplicatesTest::BuildMakeDupesSet(lTree + S("/generated"), {S("--seed"), S("13"), S("--files"), S("300"),
                                                                  S("--folders"), S("6"), S("--big-mib"), S("21")}));
  DuplicatesTest::BuildHostileDuplicates(lTree + S("/hostile"), 20971520 / 1024);
  struct TBefore
  {
    QByteArray Sha256;
    uint64_t Inode = 0;
    int64_t Bytes = 0; // allocated
  };
  QMap<QString, TBefore> lBefore;
  for (QDirIterator lFiles(lTree, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
       lFiles.hasNext();) {
    const QString lPath = lFiles.next();
    const struct stat lStat = Stat(lPath);
    lBefore[lPath] = {Sha256(lPath), uint64_t(lStat.st_ino), int64_t(lStat.st_blocks) * 512};
  }
  const int64_t lUsedBefore = DiskUsage(lTree);
  const QString lSettingsFile = EverySizeSettings();

  const QString lList = InHome(S("groups.txt"));
  const KorvalinRun::TRun lRun =
      KorvalinRun::Run({S("/SEARCH"), S("/NOGUI"), lSettingsFile, S("/TABS"), S("DuplicatesSearch"), S("/SCAN"), lTree,
                        S("/EXPORTPATHSLIST"), lList, S("/DEDUPLICATE"), S("/OPERATIONLOG"), S("l.txt")},
                       KorvalinRun::Options(fHome.path()));
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  const QList<QStringList> lGroups = DedupListedGroups(lList);
  ASSERT_GT(lGroups.size(), 30);

  for (auto lIt = lBefore.cbegin(); lIt != lBefore.cend(); ++lIt)
    EXPECT_EQ(Sha256(lIt.key()), lIt.value().Sha256) << lIt.key().toStdString();
  QFile lLogFile(InHome(S("l.txt")));
  ASSERT_TRUE(lLogFile.open(QIODevice::ReadOnly));
  const QByteArray lLog = lLogFile.readAll();
  int64_t lReplacedBytes = 0;
  int lReplaced = 0;
  for (const QStringList& lGroup : lGroups) {
    const uint64_t lInode = Stat(lGroup.first()).st_ino;
    QString lKept;
    for (const QString& lMember : lGroup) {
      EXPECT_EQ(Stat(lMember).st_ino, lInode) << lMember.toStdString();
      if (Stat(lMember).st_ino == lBefore.value(lMember).Inode)
        lKept = lMember;
    }
    ASSERT_FALSE(lKept.isEmpty()) << lGroup.join(u' ').toStdString();
    for (const QString& lMember : lGroup) {
      if (lMember == lKept)
        continue;
      ++lReplaced;
      lReplacedBytes += lBefore.value(lMember).Bytes;
      const QByteArray lLine = "Replace by link " + EncodeFileName(lMember) + ' ' + EncodeFileName(lKept) + " Success.";
      EXPECT_TRUE(lLog.contains(lLine)) << lLine.toStdString();
    }
  }
  // Nothing else was replaced, and nothing failed.
  EXPECT_EQ(lLog.count(" Success."), lReplaced);
  EXPECT_FALSE(lLog.contains("Failed to create link"));
  if (lUsedBefore >= 0) {
    EXPECT_EQ(DiskUsage(lTree), lUsedBefore - lReplacedBytes);
  }
}

// Many files of one size that only their last 4 KiB tell apart, beyond the first pass's
// read length: every folder's one equal pair is one group, listed once.
TEST_F(SearchWindowDeduplication, FilesAlikeButForTheirEndGiveEachPairOneGroup)
{
  constexpr int cFolders = 12;
  constexpr int64_t cSize = 20971520 + 1024 * 1024; // beyond the first pass's read length
  QMap<QString, QString> lPairOf;                   // a folder's f0 and f7 are equal
  for (int lFolder = 0; lFolder < cFolders; ++lFolder) {
    const QString lDir = InHome(S("T/d%1").arg(lFolder, 3, 10, QLatin1Char('0')));
    ASSERT_TRUE(QDir().mkpath(lDir));
    for (int lFile = 0; lFile < 8; ++lFile) {
      // Sparse up to the tail, which is the folder's and the file's own (f7 takes f0's).
      QByteArray lTail(4096, char(lFolder));
      lTail[0] = char(lFile == 7 ? 0 : lFile);
      QFile lOut(lDir + S("/f%1").arg(lFile));
      ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
      ASSERT_TRUE(lOut.seek(cSize - lTail.size()));
      ASSERT_EQ(lOut.write(lTail), lTail.size());
    }
    lPairOf[lDir + S("/f0")] = lDir + S("/f7");
  }
  const QString lSettingsFile = EverySizeSettings();
  const QString lList = InHome(S("groups.txt"));
  const KorvalinRun::TRun lRun =
      KorvalinRun::Run({S("/SEARCH"), S("/NOGUI"), lSettingsFile, S("/TABS"), S("DuplicatesSearch"), S("/SCAN"),
                        InHome(S("T")), S("/EXPORTPATHSLIST"), lList},
                       KorvalinRun::Options(fHome.path()));
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  QMap<QString, QString> lListed;
  for (QStringList lGroup : DedupListedGroups(lList)) {
    lGroup.sort();
    ASSERT_EQ(lGroup.size(), 2) << lGroup.join(u' ').toStdString();
    EXPECT_FALSE(lListed.contains(lGroup.first())) << "listed twice: " << lGroup.first().toStdString();
    lListed[lGroup.first()] = lGroup.last();
  }
  EXPECT_EQ(lListed, lPairOf);
}

} // namespace
