/*
 * Drives a zip container through small archives made in a temporary folder and checks three things
 * after a run: the archive's content, the per-source reports, and which sources are left on disk.
 * The usual path is to write sources, build settings that point at a TZipResults, add items to a
 * TFileOperationsZip, then let a TWriteZipFileWorkItem write the archive. Adding and writing are
 * separate steps, and some tests step in between them. Results are read only after the write.
 * Archives are read back by the project's reader and, where it is installed, by Python's zipfile.
 */
#include "core/files/Qiv.IO.FaultInjection.h"
#include "tests/fileops/ZipOutputTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <ctime>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ZipOutputTest;

namespace {

// Googletest builds a new fixture for each test, so no folder or path is shared between tests.
// Within one test, the loops reuse the same folder and must reset what the previous pass left.
class ZipContainerTest : public ::testing::Test
{
protected:
  // A failed ASSERT here makes googletest skip the test body, so the tests can rely on fBase
  // existing. TearDown still runs in that case.
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    fBase = fFolder.path() + QStringLiteral("/zip-%1").arg(
                                 QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    ASSERT_TRUE(QDir().mkpath(fBase));
  }
  // Runs before fFolder is destroyed and takes its own folder away. The path is passed as encoded
  // bytes, the form in which the tests also create names that are no valid UTF-8.
  void TearDown() override { RemoveTreeAt(EncodeFileName(fBase)); }

  // Zips pSources (path to content) into pZip with the settings; adds every source with
  // the entry name its level gives.
  static void Zip(const TOperationWorkItemSettings& pSettings, const QStringList& pSources)
  {
    // The container holds on to the result lists inside the settings, so the caller's TZipResults
    // fills up without being passed here again.
    const Ref<IQivZIP> lZip = Make<TFileOperationsZip>(pSettings);
    for (const QString& lSource : pSources) {
      const Ref<IHierarchicalObject> lItem = ZipItemAt(lSource);
      const QString lPathInZip =
          TFileOperationsZip::PathInZip(lSource, pSettings.FileOperationOptions.PreserveDirLevel);
      // A source that CanAdd turns down is passed over without a failure at this point; callers
      // notice such things through the counts and entries they check afterwards.
      if (lZip->CanAdd(lItem, lPathInZip))
        lZip->AddFile(lItem, nullptr, lPathInZip);
    }
    // This step writes the archive and brings the reports; after the adds alone there is neither.
    // A test that must act between add and write builds the container itself instead of calling
    // this helper.
    Make<TWriteZipFileWorkItem>(lZip)->DoWork();
  }

  // Compares whole maps, so a missing entry, an extra one and a wrong content all fail. Both
  // readers must agree with the same expectation, which catches an archive that only the project's
  // own reader understands.
  static void ExpectArchive(const QString& pZip, const std::map<QString, QByteArray>& pExpected)
  {
    EXPECT_EQ(ReadArchive(pZip), pExpected);
    std::string lWhy;
    // Only a missing interpreter gives nullopt and the printed note. A Python run that fails
    // returns a map with a marker key, so it ends as a failed comparison and not as a skipped
    // check.
    if (const auto lPython = ReadArchiveWithPython(pZip, lWhy))
      EXPECT_EQ(*lPython, InPythonForm(pExpected)) << lWhy;
    else
      std::cout << lWhy << '\n';
  }

  QTemporaryDir fFolder;
  // A subfolder named after the running test; sources and archives are placed below it.
  QString fBase;
};

// The entries keep the parts of the source paths after the first n; the sources go.
TEST_F(ZipContainerTest, EntriesKeepThePathPartsAfterTheFirstNAndTheSourcesGo)
{
  // Counts the named parts of fBase; SkipEmptyParts drops the empty part before the leading slash.
  // For a base of /tmp/q/zip-T this gives 3, so level 3 cuts exactly the base and leaves
  // src/a/b/one.txt.
  const int lBaseParts = int(fBase.split(QLatin1Char('/'), Qt::SkipEmptyParts).size());
  const QString lOne = fBase + QStringLiteral("/src/a/b/one.txt");
  const QString lTwo = fBase + QStringLiteral("/src/a/two.txt");
  struct TCase
  {
    // The number of leading path parts to cut from the source path; One and Two are the entry
    // names expected for it.
    int Level;
    QString One, Two;
  };
  // Level 0 keeps the full path without its leading slash. Two parts past the base also cut src
  // and a, which leaves b/one.txt but only two.txt for the shorter path. A level beyond the path's
  // length still keeps the file name, and -1 gives the bare name as well.
  const TCase cCases[] = {
      {0, lOne.mid(1), lTwo.mid(1)},
      {lBaseParts, QStringLiteral("src/a/b/one.txt"), QStringLiteral("src/a/two.txt")},
      {lBaseParts + 2, QStringLiteral("b/one.txt"), QStringLiteral("two.txt")},
      {lBaseParts + 40, QStringLiteral("one.txt"), QStringLiteral("two.txt")},
      {-1, QStringLiteral("one.txt"), QStringLiteral("two.txt")},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Level);
    // Written again in each pass, because a successful run removes its sources.
    ASSERT_TRUE(WriteZipSource(lOne, "first content\n"));
    ASSERT_TRUE(WriteZipSource(lTwo, QByteArray(100000, 'x')));
    // One archive per level, so no pass meets the entries of another. The name has no extension;
    // the container appends it, which is why the check below adds .zip.
    const QString lZip = fBase + QStringLiteral("/out/level%1").arg(lCase.Level);
    TZipResults lResults;
    Zip(ZipSettings(lZip, lResults, lCase.Level), {lOne, lTwo});
    // The value 2 means both sources were reported exactly once and as successes; a failure or a
    // second report for either one would turn it into -1.
    EXPECT_EQ(lResults.CountOnceEach(true), 2);
    ExpectArchive(lZip + QStringLiteral(".zip"),
                  {{lCase.One, QByteArray("first content\n")}, {lCase.Two, QByteArray(100000, 'x')}});
    EXPECT_FALSE(QFileInfo::exists(lOne));
    EXPECT_FALSE(QFileInfo::exists(lTwo));
  }
}

// Two sources of one name flattened into one entry name: whatever the rule, the later never
// replaces the entry the earlier one made; it fails, named, and stays where it is.
TEST_F(ZipContainerTest, TwoSourcesOfOneEntryNameNeverReplaceEachOther)
{
  const QString lFirst = fBase + QStringLiteral("/src/a/x.txt");
  const QString lSecond = fBase + QStringLiteral("/src/b/x.txt");
  // The rules differ in how they treat an entry already in the archive. Here both sources come
  // from the same run, and the outcome must be equal for all five.
  for (const TFileCollisionBehavior lRule :
       {ReplaceExisting, RenameExisting, ReplaceOlderExisting, KeepExisting, RenameNewIfExisting}) {
    SCOPED_TRACE(EnumValueName(lRule).toStdString());
    ASSERT_TRUE(WriteZipSource(lFirst, "first"));
    ASSERT_TRUE(WriteZipSource(lSecond, "second"));
    // A new archive per rule, so the only possible collision is the one between the two sources.
    const QString lZip = fBase + QStringLiteral("/out/rule%1").arg(int(lRule));
    TZipResults lResults;
    // Level -1 cuts both paths down to x.txt, which creates the collision.
    Zip(ZipSettings(lZip, lResults, -1, lRule), {lFirst, lSecond});
    const auto lBySource = lResults.BySource();
    // Ends the test before at() could throw for a source that was not reported at all.
    ASSERT_EQ(lBySource.size(), 2u);
    EXPECT_EQ(lBySource.at(lFirst), (std::vector<std::pair<bool, QString>>{{true, QString()}}));
    // Must hold before front() is called below, which is undefined on an empty vector.
    ASSERT_EQ(lBySource.at(lSecond).size(), 1u);
    EXPECT_FALSE(lBySource.at(lSecond).front().first);
    EXPECT_TRUE(lBySource.at(lSecond).front().second.contains(QStringLiteral("x.txt")))
        << qPrintable(lBySource.at(lSecond).front().second);
    ExpectArchive(lZip + QStringLiteral(".zip"), {{QStringLiteral("x.txt"), QByteArray("first")}});
    EXPECT_FALSE(QFileInfo::exists(lFirst));
    EXPECT_TRUE(QFileInfo::exists(lSecond)) << "a source that is in no entry stays";
  }
}

// An existing archive keeps its entries; a name it holds already goes by the collision rule.
TEST_F(ZipContainerTest, AddingToAnExistingArchiveKeepsItsEntries)
{
  const QString lOld = fBase + QStringLiteral("/src/same.txt");
  const QString lKept = fBase + QStringLiteral("/src/kept.txt");
  const QString lNew = fBase + QStringLiteral("/src/new.txt");
  struct TCase
  {
    TFileCollisionBehavior Rule;
    QByteArray SameContent; // what "same.txt" holds afterwards
    bool OtherNameHoldsNew; // a renamed entry holds the new content (else the old)
    bool OtherName;         // an infixed "same (...).txt" entry exists
    bool SourceGone;
  };
  // With KeepExisting the archive stays at "old" and the source stays on disk, since its new
  // content is in no entry. RenameExisting moves the old content to the infixed name,
  // RenameNewIfExisting puts the new content there; in both cases the source was archived and
  // goes.
  const TCase cCases[] = {
      {KeepExisting, "old", false, false, false},
      {ReplaceExisting, "new", false, false, true},
      {RenameExisting, "new", false, true, true},
      {RenameNewIfExisting, "old", true, true, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(int(lCase.Rule));
    const QString lZip = fBase + QStringLiteral("/out/rule%1.zip").arg(int(lCase.Rule));
    ASSERT_TRUE(WriteZipSource(lOld, "old"));
    ASSERT_TRUE(WriteZipSource(lKept, "kept"));
    TZipResults lFirst;
    // KeepAfterZip leaves the sources in place, so this run only prepares the archive. The second
    // run omits the flag, and that makes the removal checks below meaningful.
    Zip(ZipSettings(lZip, lFirst, -1, lCase.Rule, true), {lOld, lKept});
    ASSERT_EQ(lFirst.CountOnceEach(true), 2);

    ASSERT_TRUE(WriteZipSource(lOld, "new"));
    ASSERT_TRUE(WriteZipSource(lNew, "added"));
    TZipResults lSecond;
    Zip(ZipSettings(lZip, lSecond, -1, lCase.Rule), {lOld, lNew});
    // Holds for KeepExisting too: a source left out by the rule is reported as a success, though
    // it is not removed.
    EXPECT_EQ(lSecond.CountOnceEach(true), 2);

    std::map<QString, QByteArray> lEntries = ReadArchive(lZip);
    EXPECT_EQ(lEntries[QStringLiteral("kept.txt")], "kept");
    EXPECT_EQ(lEntries[QStringLiteral("new.txt")], "added");
    // Indexing the map yields empty content for an absent name, so a lost entry fails the
    // comparison here.
    EXPECT_EQ(lEntries[QStringLiteral("same.txt")], lCase.SameContent);
    QStringList lOthers;
    for (const auto& [lName, lData] : lEntries)
      if (lName.startsWith(QStringLiteral("same (")) && lName.endsWith(QStringLiteral(").txt"))) {
        lOthers.append(lName);
        EXPECT_EQ(lData, lCase.OtherNameHoldsNew ? "new" : "old");
      }
    EXPECT_EQ(lOthers.size(), lCase.OtherName ? 1 : 0) << lOthers.join(QLatin1Char(' ')).toStdString();
    // Three names are same.txt, kept.txt and new.txt; the fourth is the renamed one.
    EXPECT_EQ(lEntries.size(), lCase.OtherName ? 4u : 3u);
    EXPECT_EQ(QFileInfo::exists(lOld), !lCase.SourceGone);
    EXPECT_FALSE(QFileInfo::exists(lNew));
    // Clears the source that KeepExisting left behind. After the other rules there is nothing to
    // remove, and the result is ignored.
    QFile::remove(lOld);
  }
}

// "Replace older" weighs a link by its own time, not by its target's: an older link
// leaves the entry of its name, however new the file it names.
TEST_F(ZipContainerTest, AnOlderLinkLeavesTheEntryWhateverItsTargetsTime)
{
  const QString lLink = fBase + QStringLiteral("/src/link"), lTarget = fBase + QStringLiteral("/outside/target.txt");
  const QString lZip = fBase + QStringLiteral("/out/older.zip");
  const time_t lNow = ::time(nullptr);
  // Sets access and modification time of the path itself. Without AT_SYMLINK_NOFOLLOW the call
  // would change the target's time and the link would keep its fresh one.
  const auto lSetTime = [](const QString& pPath, time_t pTime) {
    const timespec lTimes[2] = {{pTime, 0}, {pTime, 0}};
    return ::utimensat(AT_FDCWD, EncodeFileName(pPath).constData(), lTimes, AT_SYMLINK_NOFOLLOW) == 0;
  };
  ASSERT_TRUE(WriteZipSource(lLink, "old"));
  // The entry gets a time 1000 seconds back. The link is later set 5000 seconds back, so it is
  // older by 4000 seconds, while its target is newer than the entry. Following the link would
  // therefore replace the entry and fail the test.
  ASSERT_TRUE(lSetTime(lLink, lNow - 1000));
  TZipResults lFirst;
  Zip(ZipSettings(lZip, lFirst, -1, ReplaceOlderExisting, true), {lLink});
  ASSERT_EQ(lFirst.CountOnceEach(true), 1);

  // The first run kept this file, and symlink() fails on a path that exists.
  ASSERT_TRUE(QFile::remove(lLink));
  ASSERT_TRUE(WriteZipSource(lTarget, "new"));
  ASSERT_EQ(::symlink(EncodeFileName(lTarget).constData(), EncodeFileName(lLink).constData()), 0);
  ASSERT_TRUE(lSetTime(lLink, lNow - 5000));
  TZipResults lSecond;
  Zip(ZipSettings(lZip, lSecond, -1, ReplaceOlderExisting), {lLink});
  EXPECT_EQ(lSecond.CountOnceEach(true), 1);
  EXPECT_EQ(ReadArchive(lZip), (std::map<QString, QByteArray>{{QStringLiteral("link"), QByteArray("old")}}));
  struct stat lStat;
  // lstat looks at the link itself: it was not archived, so it must still be there.
  EXPECT_EQ(::lstat(EncodeFileName(lLink).constData(), &lStat), 0);
  EXPECT_EQ(ReadZipSource(lTarget), "new");
}

// A replaced entry goes only with the add of its successor: a source that cannot be read
// leaves the former entry.
TEST_F(ZipContainerTest, AReplacedEntryStaysWhenItsSuccessorFails)
{
  const QString lSame = fBase + QStringLiteral("/src/same.txt");
  const QString lZip = fBase + QStringLiteral("/out/replace.zip");
  ASSERT_TRUE(WriteZipSource(lSame, "old"));
  TZipResults lFirst;
  Zip(ZipSettings(lZip, lFirst, -1, ReplaceExisting, true), {lSame});
  ASSERT_EQ(lFirst.CountOnceEach(true), 1);
  ASSERT_TRUE(QFile::remove(lSame));
  // ZipItemAt is called below without its folder flag, so the item still claims to be a file while
  // the disk holds a folder.
  ASSERT_TRUE(QDir().mkpath(lSame)); // a folder where the file was: no regular file to read
  // Both passes use the same archive, so the second also depends on the first having left it
  // unchanged.
  for (TFileCollisionBehavior lRule : {ReplaceExisting, ReplaceOlderExisting}) {
    SCOPED_TRACE(int(lRule));
    TZipResults lSecond;
    Zip(ZipSettings(lZip, lSecond, -1, lRule), {lSame});
    EXPECT_EQ(lSecond.CountOnceEach(false), 1);
    EXPECT_EQ(ReadArchive(lZip), (std::map<QString, QByteArray>{{QStringLiteral("same.txt"), QByteArray("old")}}));
  }
}

// Names with a line end, a quote and bytes that are no UTF-8 come back as they were; a path
// in the archive never climbs out or begins at the root.
TEST_F(ZipContainerTest, HostileNamesStayInsideAndComeBackAsTheirBytes)
{
  // The bytes ff and fe occur in no valid UTF-8. The space after the second escape also ends it: a
  // hex digit placed there would be read as part of the escape.
  const QString lBad = DecodeFileName(QByteArray("bad\xff\xfe name.txt"));
  struct TCase
  {
    QString Source;
    QString PathInZip;
    QString Entry;
  };
  // A parent part cancels the part before it and is dropped when none is left: in
  // a/../../b/mid.txt the first one removes a, the second has nothing to remove, and b/mid.txt
  // remains. A leading slash and a single dot vanish. The name ..dots.txt merely starts with dots
  // and is kept whole.
  const TCase cCases[] = {
      {fBase + QStringLiteral("/src/line\nend.txt"), QStringLiteral("src/line\nend.txt"),
       QStringLiteral("src/line\nend.txt")},
      {fBase + QStringLiteral("/src/it's.txt"), QStringLiteral("it's.txt"), QStringLiteral("it's.txt")},
      {fBase + QStringLiteral("/src/") + lBad, QStringLiteral("x/") + lBad, QStringLiteral("x/") + lBad},
      {fBase + QStringLiteral("/src/up.txt"), QStringLiteral("../../etc/up.txt"), QStringLiteral("etc/up.txt")},
      {fBase + QStringLiteral("/src/root.txt"), QStringLiteral("/abs/./root.txt"), QStringLiteral("abs/root.txt")},
      {fBase + QStringLiteral("/src/mid.txt"), QStringLiteral("a/../../b/mid.txt"), QStringLiteral("b/mid.txt")},
      {fBase + QStringLiteral("/src/..dots.txt"), QStringLiteral("..dots.txt"), QStringLiteral("..dots.txt")},
  };
  const QString lZip = fBase + QStringLiteral("/out/hostile.zip");
  TZipResults lResults;
  // Built directly because the entry paths are given by hand here, while the Zip helper derives
  // them from the source paths.
  const Ref<IQivZIP> lContainer = Make<TFileOperationsZip>(ZipSettings(lZip, lResults, 0));
  std::map<QString, QByteArray> lExpected;
  for (const TCase& lCase : cCases) {
    // The content is the source's own encoded path, so it differs per source and an entry holding
    // another source's bytes would show.
    const QByteArray lData = EncodeFileName(lCase.Source);
    ASSERT_TRUE(WriteZipSource(lCase.Source, lData));
    const Ref<IHierarchicalObject> lItem = ZipItemAt(lCase.Source);
    ASSERT_TRUE(lContainer->CanAdd(lItem, lCase.PathInZip));
    EXPECT_TRUE(lContainer->AddFile(lItem, nullptr, lCase.PathInZip)) << lCase.PathInZip.toStdString();
    lExpected[lCase.Entry] = lData;
  }
  // Nothing is left of this one: refused, reported, kept.
  const QString lNothing = fBase + QStringLiteral("/src/nothing.txt");
  ASSERT_TRUE(WriteZipSource(lNothing, "n"));
  EXPECT_FALSE(lContainer->AddFile(ZipItemAt(lNothing), nullptr, QStringLiteral("../..")));
  Make<TWriteZipFileWorkItem>(lContainer)->DoWork();

  ExpectArchive(lZip, lExpected);
  // The refused source is reported as a failure, so the count of clean successes must be -1. The
  // block below then pins down which source failed.
  EXPECT_EQ(lResults.CountOnceEach(true), -1);
  {
    auto lBySource = lResults.BySource();
    // Seven cases plus the refused one make eight reported sources.
    EXPECT_EQ(lBySource.size(), std::size(cCases) + 1);
    ASSERT_EQ(lBySource[lNothing].size(), 1u);
    EXPECT_FALSE(lBySource[lNothing].front().first);
  }
  EXPECT_TRUE(QFileInfo::exists(lNothing));
}

// An archive that cannot be written or opened: the target stays as it was, every source is
// reported failed once and stays.
TEST_F(ZipContainerTest, AnArchiveThatCannotBeMadeLeavesTheTargetAndFailsEverySourceOnce)
{
  // Lies outside the out folder, so the listing at the end of the loop expects target.zip alone in
  // all three cases.
  const QString lElsewhere = fBase + QStringLiteral("/elsewhere.zip");
  enum TTarget { FormerArchive, LinkToArchive, NoArchive };
  struct TCase
  {
    const char* What;
    TTarget Target;
    bool FullDisk;
  };
  const TCase cCases[] = {
      {"a full disk while writing over a former archive", FormerArchive, true},
      {"a link planted at the target", LinkToArchive, false},
      {"a target that is no ZIP file", NoArchive, false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.What);
    const QString lZip = fBase + QStringLiteral("/out/target.zip");
    QDir().mkpath(fBase + QStringLiteral("/out"));
    // Removes the link itself when the previous pass left one, not the archive it points to.
    QFile::remove(lZip);
    QFile::remove(lElsewhere);
    QStringList lSources;
    for (int i = 0; i < 5; ++i) {
      lSources.append(fBase + QStringLiteral("/src/f%1.txt").arg(i));
      ASSERT_TRUE(WriteZipSource(lSources.last(), QByteArray::number(i)));
    }
    const QString lFormerSource = fBase + QStringLiteral("/former.txt");
    ASSERT_TRUE(WriteZipSource(lFormerSource, "former"));
    // Makes a real archive first in all cases. With LinkToArchive it is written to the other path
    // and linked from the target; with NoArchive its content is then overwritten with plain text.
    ASSERT_TRUE(ZipFiles({lFormerSource}, lCase.Target == LinkToArchive ? lElsewhere : lZip, false, false));
    if (lCase.Target == LinkToArchive) {
      ASSERT_TRUE(QFile::link(lElsewhere, lZip));
    }
    if (lCase.Target == NoArchive) {
      ASSERT_TRUE(WriteZipSource(lZip, "no zip at all"));
    }
    // The file whose bytes must survive: for the link case that is the archive behind the link.
    const QString lReal = lCase.Target == LinkToArchive ? lElsewhere : lZip;
    const QByteArray lBefore = ReadZipSource(lReal);

    TZipResults lResults;
    // Armed only after the former archive has been written to this same path, and cleared right
    // after the run so that later passes and tests write normally.
    if (lCase.FullDisk)
      TFaultInjection::Arm(TFaultPoint::Write, lZip, 112 /* disk full */);
    Zip(ZipSettings(lZip, lResults, -1), lSources);
    TFaultInjection::Clear();

    EXPECT_EQ(lResults.CountOnceEach(false), 5);
    EXPECT_EQ(ReadZipSource(lReal), lBefore);
    // The link must still be a link afterwards, not replaced by a new archive file.
    EXPECT_EQ(QFileInfo(lZip).isSymLink(), lCase.Target == LinkToArchive);
    for (const QString& lSource : lSources)
      EXPECT_TRUE(QFileInfo::exists(lSource)) << lSource.toStdString();
    // Hidden and System widen the listing to dot files and special files, so a leftover partial
    // file beside the target would show up under such a name too.
    EXPECT_EQ(QDir(fBase + QStringLiteral("/out")).entryList(QDir::Files | QDir::System | QDir::Hidden),
              QStringList{QStringLiteral("target.zip")});
  }
}

// An empty folder becomes a folder entry; a destination without ".zip" gets it.
TEST_F(ZipContainerTest, EmptyFoldersBecomeFolderEntries)
{
  const QString lFolder = fBase + QStringLiteral("/src/empty");
  ASSERT_TRUE(QDir().mkpath(lFolder));
  TZipResults lResults;
  const Ref<IQivZIP> lContainer = Make<TFileOperationsZip>(ZipSettings(fBase + QStringLiteral("/backup"), lResults, 0));
  // The completed name is known from construction on, before anything is written.
  EXPECT_EQ(lContainer->GetFileName(), fBase + QStringLiteral("/backup.zip"));
  EXPECT_TRUE(lContainer->AddFile(ZipItemAt(lFolder, true), nullptr, QStringLiteral("src/empty")));
  lContainer->WriteZipFile();
  std::string lWhy;
  const QString lPython = QStringLiteral("/usr/bin/python3");
  // The shared Python helper passes over folder entries, so this test runs its own script.
  // GTEST_SKIP leaves the test at this point when there is no interpreter.
  if (!QFileInfo(lPython).isExecutable())
    GTEST_SKIP() << "no /usr/bin/python3: the folder entry is not read back";
  const TProgramRun lRun =
      RunProgram(lPython, {QStringLiteral("-c"),
                           QStringLiteral("import sys, zipfile\nfor i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                          "    print(i.filename, i.is_dir(), i.external_attr & 0x10)\n"),
                           fBase + QStringLiteral("/backup.zip")});
  // The trailing slash in the name is what makes zipfile call the entry a folder, and 16 is the
  // masked 0x10 bit in decimal.
  EXPECT_EQ(lRun.Output, "src/empty/ True 16\n") << lRun.Errors.toStdString();
  EXPECT_TRUE(QFileInfo(lFolder).isDir());
}

// A link among the sources becomes a link entry: the file it names is neither archived nor
// removed, only the link goes. A source swapped for a link after it was added is not read:
// the archive is not written and nothing is removed.
TEST_F(ZipContainerTest, ALinkIsArchivedAsALinkAndOnlyWhatWasArchivedGoes)
{
  const QString lSecret = fBase + QStringLiteral("/outside/secret.txt");
  ASSERT_TRUE(WriteZipSource(lSecret, "secret bytes of another user"));
  const QString lPlain = fBase + QStringLiteral("/src/plain.txt"), lLink = fBase + QStringLiteral("/src/link");
  ASSERT_TRUE(WriteZipSource(lPlain, "plain"));
  ASSERT_EQ(::symlink(EncodeFileName(lSecret).constData(), EncodeFileName(lLink).constData()), 0);
  const QString lZip = fBase + QStringLiteral("/out/links");
  TZipResults lResults;
  Zip(ZipSettings(lZip, lResults, -1), {lPlain, lLink});
  EXPECT_EQ(lResults.CountOnceEach(true), 2);
  QMap<QString, bool> lIsLink;
  for (const TZipEntryInfo& lEntry : ListZipEntries(lZip + QStringLiteral(".zip")))
    lIsLink[lEntry.Name] = lEntry.IsLink;
  EXPECT_EQ(lIsLink, (QMap<QString, bool>{{QStringLiteral("link"), true}, {QStringLiteral("plain.txt"), false}}));
  std::string lWhy;
  if (const auto lPython = ReadArchiveWithPython(lZip + QStringLiteral(".zip"), lWhy)) {
    // The content of a link entry is the path it points to, as encoded bytes, and not the bytes of
    // the file there.
    EXPECT_EQ(*lPython, InPythonForm({{QStringLiteral("link"), EncodeFileName(lSecret)},
                                      {QStringLiteral("plain.txt"), QByteArray("plain")}}))
        << lWhy;
  }
  struct stat lStat;
  // lstat must fail, which shows the link itself is gone; the check on the secret file below shows
  // that the removal did not follow it.
  EXPECT_NE(::lstat(EncodeFileName(lLink).constData(), &lStat), 0);
  EXPECT_FALSE(QFileInfo::exists(lPlain));
  EXPECT_EQ(ReadZipSource(lSecret), "secret bytes of another user");

  // Swapped between the add and the write.
  const QString lMine = fBase + QStringLiteral("/src/mine.txt");
  ASSERT_TRUE(WriteZipSource(lMine, "my own bytes"));
  TZipResults lSwapped;
  // Assembled by hand because the swap has to happen after AddFile and before the write.
  const Ref<IQivZIP> lContainer =
      Make<TFileOperationsZip>(ZipSettings(fBase + QStringLiteral("/out/swap"), lSwapped, -1));
  ASSERT_TRUE(lContainer->AddFile(ZipItemAt(lMine), nullptr, QStringLiteral("mine.txt")));
  // Moved aside, not deleted, so the original bytes can be compared at the end.
  ASSERT_EQ(::rename(EncodeFileName(lMine).constData(), EncodeFileName(lMine + QStringLiteral(".orig")).constData()),
            0);
  ASSERT_EQ(::symlink(EncodeFileName(lSecret).constData(), EncodeFileName(lMine).constData()), 0);
  Make<TWriteZipFileWorkItem>(lContainer)->DoWork();
  EXPECT_EQ(lSwapped.CountOnceEach(false), 1);
  EXPECT_FALSE(QFileInfo::exists(fBase + QStringLiteral("/out/swap.zip")));
  // Must succeed before st_mode is read on the next line, as a failed call leaves no usable value
  // in it.
  ASSERT_EQ(::lstat(EncodeFileName(lMine).constData(), &lStat), 0);
  EXPECT_TRUE(S_ISLNK(lStat.st_mode));
  EXPECT_EQ(ReadZipSource(lMine + QStringLiteral(".orig")), "my own bytes");
  EXPECT_EQ(ReadZipSource(lSecret), "secret bytes of another user");
}

} // namespace
