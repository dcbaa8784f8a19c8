// The built korvalin scanning ZIP archives from outside, without a display: the CSV report
// of an archive against Info-ZIP's list of names and the folders they imply, hostile
// archives (names leading out, links, bombs, names met twice, code page 437) read by a scan
// without writing anything, and encrypted archives with and without the password.
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/core/ZipTestSupport.h"
#include "tests/support/ScanManifest.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Relative path inside the archive (folders ending in "/") to its size, as a report lists it.
using TZipRows = QMap<QString, qint64>;

class ZipScanRun : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fHome.isValid());
    if (RunTool(fHome.path(), S("zip"), {S("-v")}) != 0 || RunTool(fHome.path(), S("unzip"), {S("-v")}) != 0)
      GTEST_SKIP() << "Info-ZIP's zip and unzip are not installed";
  }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  KorvalinRun::TRun Run(const QStringList& pArguments) const
  {
    return KorvalinRun::Run(pArguments, KorvalinRun::Options(fHome.path()));
  }

  static void WriteFile(const QString& pPath, const QByteArray& pContent)
  {
    QDir().mkpath(pPath.left(pPath.lastIndexOf(u'/')));
    QFile lFile(pPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(lFile.write(pContent), pContent.size());
  }

  // Every row of the CSV report pCsv below pZip, "*.*" rows left out: its path inside the
  // archive and its size.
  static TZipRows ReportRows(const QString& pCsv, const QString& pZip)
  {
    const QString lScript = S("import csv,sys\n"
                              "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                              "head=next(i for i,r in enumerate(rows) if r and r[0]=='Path')\n"
                              "for r in rows[head+1:]:\n"
                              "  if r: sys.stdout.write(r[0]+'\\t'+r[rows[head].index('Size')]+'\\n')\n");
    const TProgramRun lPython = RunProgram(S("/usr/bin/python3"), {S("-c"), lScript, pCsv});
    EXPECT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString();
    TZipRows lRows;
    for (const QString& lLine : QString::fromUtf8(lPython.Output).split(u'\n', Qt::SkipEmptyParts)) {
      const QStringList lParts = lLine.split(u'\t');
      if (lParts.size() != 2 || lParts[0].endsWith(S("/*.*")) || !lParts[0].startsWith(pZip + u'/'))
        continue;
      lRows.insert(lParts[0].mid(pZip.size() + 1), lParts[1].toLongLong());
    }
    return lRows;
  }

  // The scan of pZip with every file and folder in the report; the run's exit code.
  int ScanEverything(const QString& pZip, const QString& pCsv, TZipRows& pRows,
                     const QStringList& pMore = QStringList(), QByteArray* pErrors = nullptr) const
  {
    const KorvalinRun::TRun lRun = Run(
        QStringList{S("/SCAN"), pZip, S("/NOGUI"), S("/NOUNITS"), S("/ExportFiles"), S("/EXPAND"), S("/CSV"), pCsv} +
        pMore);
    pRows = QFile::exists(pCsv) ? ReportRows(pCsv, pZip) : TZipRows();
    if (pErrors != nullptr)
      *pErrors = lRun.ErrorText() + lRun.Output;
    return lRun.ExitCode;
  }

  QTemporaryDir fHome;
};

TEST_F(ZipScanRun, TheReportListsUnzipsNamesAndTheImpliedFoldersWithTheirSizes)
{
  const QString lSource = InHome(S("source"));
  const QMap<QString, QByteArray> lFiles{
      {S("top.txt"), "top"},
      {S("docs/a.txt"), QByteArray(1500, 'a')},
      {S("docs/sub/deep/b.bin"), QByteArray(70000, 'b')},
      {S("docs/sub/c d.txt"), "spaced name"},
      {S("noten/zürich.txt"), "utf-8"},
  };
  for (auto lFile = lFiles.cbegin(); lFile != lFiles.cend(); ++lFile)
    WriteFile(lSource + u'/' + lFile.key(), lFile.value());
  QDir().mkpath(lSource + S("/empty"));
  const QString lZip = InHome(S("archive.zip"));
  ASSERT_EQ(RunTool(lSource, S("zip"),
                    {S("-q"), S("-r"), lZip, S("top.txt"), S("docs/a.txt"), S("docs/sub/deep/b.bin"),
                     S("docs/sub/c d.txt"), S("noten"), S("empty")}),
            0);
  QByteArray lListed;
  ASSERT_EQ(RunTool(fHome.path(), S("unzip"), {S("-Z1"), lZip}, &lListed), 0);

  // What unzip lists, every folder a name implies, and the sizes: a file its own, a folder
  // the sum of the files below it.
  TZipRows lExpected;
  qint64 lTotal = 0;
  for (const QString& lName : QString::fromUtf8(lListed).split(u'\n', Qt::SkipEmptyParts)) {
    QString lParent = lName.endsWith(u'/') ? lName.chopped(1) : lName;
    const qint64 lSize = lName.endsWith(u'/') ? 0 : lFiles.value(lName).size();
    lExpected[lName] += lSize;
    lTotal += lSize;
    for (qsizetype lCut = lParent.lastIndexOf(u'/'); lCut > 0; lCut = lParent.lastIndexOf(u'/')) {
      lParent.truncate(lCut);
      lExpected[lParent + u'/'] += lSize;
    }
  }
  ASSERT_TRUE(lExpected.contains(S("docs/sub/"))) << "an implied folder";

  // The plain report: the archive's totals.
  const QString lPlain = InHome(S("plain.csv"));
  const KorvalinRun::TRun lRun = Run({S("/SCAN"), lZip, S("/NOGUI"), S("/NOUNITS"), S("/CSV"), lPlain});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  const QByteArray lReport = [&] {
    QFile lFile(lPlain);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }();
  qint64 lFolders = 0;
  for (auto lRow = lExpected.cbegin(); lRow != lExpected.cend(); ++lRow)
    lFolders += lRow.key().endsWith(u'/') ? 1 : 0;
  EXPECT_TRUE(lReport.contains(QStringLiteral("\"%1\",%2,").arg(lZip).arg(lTotal).toUtf8())) << lReport.toStdString();
  EXPECT_TRUE(lReport.contains(QStringLiteral(",%1,%2,").arg(lFiles.size()).arg(lFolders).toUtf8()))
      << lReport.toStdString();

  // Every item in the report.
  TZipRows lRows;
  ASSERT_EQ(ScanEverything(lZip, InHome(S("all.csv")), lRows), 0);
  EXPECT_EQ(lRows, lExpected);
}

// A snapshot of an archive whose folder names hold "*" and "?": each file is in the FILES
// table once, under its own folder (a folder's address is never read as a pattern, which
// "starXqY" would match).
TEST_F(ZipScanRun, ASnapshotKeepsTheFilesOfFoldersNamedWithWildcards)
{
  const QString lSource = InHome(S("source"));
  WriteFile(lSource + S("/dirs/star*q?/inner.txt"), QByteArray(117, 'i'));
  WriteFile(lSource + S("/dirs/starXqY/other.txt"), "other");
  const QString lZip = InHome(S("wild.zip"));
  ASSERT_EQ(RunTool(lSource, S("zip"), {S("-q"), S("-r"), lZip, S("dirs")}), 0);
  const QString lSnapshot = InHome(S("wild.sqlite"));
  const KorvalinRun::TRun lRun = Run({S("/SCAN"), lZip, S("/NOGUI"), S("/SQLITE"), lSnapshot});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  const TProgramRun lQuery =
      RunProgram(S("sqlite3"), {S("-readonly"), lSnapshot,
                                S("SELECT d.FOLDER_NAME || '/' || f.FILE_NAME || ' ' || f.REAL_SIZE FROM FILES f "
                                  "JOIN FOLDERS d ON d.FO_ID = f.PARENT_ID ORDER BY 1")});
  ASSERT_TRUE(lQuery.Succeeded()) << lQuery.Errors.toStdString();
  EXPECT_EQ(QString::fromUtf8(lQuery.Output).split(u'\n', Qt::SkipEmptyParts),
            (QStringList{S("star*q?/inner.txt 117"), S("starXqY/other.txt 5")}));
}

// The hostile tree packed into an archive (each name as its bytes, flagged as UTF-8 where
// it is UTF-8) is written as a local scan of the tree writes it: the same names, sizes and
// counts in the scan file, the report and the snapshot.
TEST_F(ZipScanRun, AHostileTreeInAnArchiveIsWrittenAsALocalScanWritesIt)
{
  const QString lTree = InHome(S("local/tree"));
  ASSERT_TRUE(QDir().mkpath(InHome(S("local"))));
  ASSERT_TRUE(MakeHostileTree(EncodeFileName(lTree)));
  const QString lZip = InHome(S("tree.zip"));
  const QString lPack = S("import os,sys,zipfile\n"
                          "def names(self):\n"
                          "  b=os.fsencode(self.filename)\n"
                          "  try:\n"
                          "    b.decode('ascii')\n"
                          "    return b,self.flag_bits\n"
                          "  except UnicodeDecodeError:\n"
                          "    pass\n"
                          "  try:\n"
                          "    b.decode('utf-8')\n"
                          "    return b,self.flag_bits|0x800\n"
                          "  except UnicodeDecodeError:\n"
                          "    return b,self.flag_bits\n"
                          "zipfile.ZipInfo._encodeFilenameFlags=names\n"
                          "root=os.fsencode(sys.argv[1])\n"
                          "with zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED) as z:\n"
                          "  for d,subs,files in os.walk(root):\n"
                          "    for n in sorted(subs)+sorted(files):\n"
                          "      p=os.path.join(d,n)\n"
                          "      z.write(p,os.fsdecode(os.path.relpath(p,root)))\n");
  const TProgramRun lPacked = RunProgram(S("/usr/bin/python3"), {S("-c"), lPack, lTree, lZip});
  ASSERT_TRUE(lPacked.Succeeded()) << lPacked.Errors.toStdString();

  const auto lScan = [&](const QString& pPath, const QString& pName) {
    const KorvalinRun::TRun lRun =
        Run({S("/SCAN"), pPath, S("/NOGUI"), S("/NOUNITS"), S("/EXPAND"), S("/XML"), InHome(pName + S(".xml")),
             S("/CSV"), InHome(pName + S(".csv")), S("/SQLITE"), InHome(pName + S(".sqlite"))});
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    return ScanManifest(InHome(pName + S(".xml")), InHome(pName + S(".csv")), InHome(pName + S(".sqlite")), pPath);
  };
  const QStringList lLocal = lScan(lTree, S("local"));
  const QStringList lArchive = lScan(lZip, S("zip"));
  // The folder of bytes that are no UTF-8 and the file named with a line break are there.
  EXPECT_TRUE(lLocal.contains(S("sql-folder ") + QString::fromLatin1(QByteArray("dirs/\x80\x81\x82").toHex()) +
                              S(" name 808182 size 6 files 1 folders 0")))
      << lLocal.join(u'\n').toStdString();
  EXPECT_TRUE(
      lLocal.contains(S("sql-file ") + QString::fromLatin1(QByteArray("line\nbreak.txt").toHex()) + S(" size 11")))
      << lLocal.join(u'\n').toStdString();
  // The scan file's largest files are ranked by the space a file takes on its storage: on
  // the disk an empty file and a sparse one take none and are not ranked, in an archive
  // they take their compressed bytes.
  const QList<TManifestException> cExceptions{
      {"xml-file", "empty.txt", "no space on the disk, its compressed bytes in the archive"},
      {"xml-file", "sparse.bin", "no space on the disk, its compressed bytes in the archive"},
  };
  EXPECT_EQ(ManifestWithout(lArchive, cExceptions).join(u'\n').toStdString(),
            ManifestWithout(lLocal, cExceptions).join(u'\n').toStdString());
  // The tree's names are no text: a folder removes them as bytes.
  RunProgram(S("rm"), {S("-rf"), lTree});
}

TEST_F(ZipScanRun, AFolderInsideAnArchiveIsATargetOfItsOwn)
{
  const QString lSource = InHome(S("source"));
  WriteFile(lSource + S("/docs/a.txt"), "alpha!");
  WriteFile(lSource + S("/docs/sub/b.bin"), QByteArray(50, 'b'));
  WriteFile(lSource + S("/top.txt"), "top");
  const QString lZip = InHome(S("archive.zip"));
  ASSERT_EQ(RunTool(lSource, S("zip"), {S("-q"), S("-r"), lZip, S("docs"), S("top.txt")}), 0);
  struct TCase
  {
    const char* Inside;
    int Exit;
    TZipRows Rows; // below the folder
  };
  const TZipRows lDocs{{S("a.txt"), 6}, {S("sub/"), 50}, {S("sub/b.bin"), 50}};
  const QList<TCase> lCases{{"docs", 0, lDocs}, {"docs/", 0, lDocs}, {"missing", 3, {}}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Inside);
    const QString lTarget = lZip + u'/' + S(lCase.Inside);
    const QString lCsv = InHome(S("folder.csv"));
    QFile::remove(lCsv);
    TZipRows lRows;
    QByteArray lErrors;
    EXPECT_EQ(ScanEverything(lTarget, lCsv, lRows, {}, &lErrors), lCase.Exit) << lErrors.toStdString();
    if (lCase.Exit != 0) {
      EXPECT_TRUE(lErrors.contains(lTarget.toUtf8())) << lErrors.toStdString();
    }
    // The rows below the folder, read with the folder as the prefix.
    EXPECT_EQ(QFile::exists(lCsv) ? ReportRows(lCsv, lZip + S("/docs")) : TZipRows(), lCase.Rows);
  }
}

// The files of a search in an archive copied and moved out of it: each entry becomes a file
// at the path a folder of the archive's name would give it (also where that path keeps the
// archive's own name, and where the entry's own name ends in ".zip"), as the log says; the
// undo script of the copy removes the copies, and that of the move, which cannot put
// entries back into the archive, names each on standard error and ends with status 1, as
// the run's standard error says too.
TEST_F(ZipScanRun, FilesCopiedOrMovedOutOfAnArchiveAreFilesAndTheUndoScriptSaysWhatItCannotUndo)
{
  const QString lSource = InHome(S("source"));
  WriteFile(lSource + S("/docs/ant.txt"), "alpha");
  WriteFile(lSource + S("/docs/inner.zip"), "not an archive");
  WriteFile(lSource + S("/keep.dat"), "kept");
  const QString lZip = InHome(S("a.zip"));
  ASSERT_EQ(RunTool(lSource, S("zip"), {S("-q"), S("-r"), lZip, S("docs"), S("keep.dat")}), 0);
  // The zip's own folder part, as the target keeps it at level 0 (without the leading "/"),
  // and the levels that keep the archive's name first, and the entries' path alone.
  const QString lZipPart = lZip.mid(1);
  const qsizetype lZipParts = lZipPart.split(u'/').size();
  const QString lFromArchive = QString::number(lZipParts - 1);
  const QString lInside = QString::number(lZipParts);
  struct TCase
  {
    const char* Operation;
    QString Level;
    QStringList Targets; // below the destination, for docs/ant.txt and docs/inner.zip
  };
  const QList<TCase> lCases{
      {"/COPY", S("0"), {lZipPart + S("/docs/ant.txt"), lZipPart + S("/docs/inner.zip")}},
      {"/COPY", lFromArchive, {S("a.zip/docs/ant.txt"), S("a.zip/docs/inner.zip")}},
      {"/COPY", lInside, {S("docs/ant.txt"), S("docs/inner.zip")}},
      {"/COPY", S("-1"), {S("ant.txt"), S("inner.zip")}},
      {"/MOVE", S("0"), {lZipPart + S("/docs/ant.txt"), lZipPart + S("/docs/inner.zip")}},
  };
  const QString lSourceZip = InHome(S("source.zip"));
  ASSERT_TRUE(QFile::copy(lZip, lSourceZip));
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.Operation) + " " + lCase.Level.toStdString());
    const bool lMove = S(lCase.Operation) == S("/MOVE");
    QDir(InHome(S("out"))).removeRecursively();
    QFile::remove(lZip);
    ASSERT_TRUE(QFile::copy(lSourceZip, lZip));
    const QString lLog = InHome(S("log.txt"));
    const QString lUndo = InHome(S("undo.sh"));
    QFile::remove(lLog);
    QFile::remove(lUndo);
    const KorvalinRun::TRun lRun =
        Run({S("/SEARCH"), S("/NOGUI"), S("/FILTER"), S("name:*n*"), S("/SCAN"), lZip, S(lCase.Operation),
             InHome(S("out")), S("/PRESERVEDIRLEVEL"), lCase.Level, S("/OPERATIONLOG"), lLog, S("/UNDOSCRIPT"), lUndo});
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    const QStringList lEntries{S("docs/ant.txt"), S("docs/inner.zip")};
    const QList<QByteArray> lContents{"alpha", "not an archive"};
    QFile lLogFile(lLog);
    ASSERT_TRUE(lLogFile.open(QIODevice::ReadOnly));
    const QByteArray lLogText = lLogFile.readAll();
    for (qsizetype lIndex = 0; lIndex < lEntries.size(); ++lIndex) {
      const QString lTarget = InHome(S("out/") + lCase.Targets[lIndex]);
      QFile lFile(lTarget);
      ASSERT_TRUE(lFile.open(QIODevice::ReadOnly)) << lTarget.toStdString();
      EXPECT_EQ(lFile.readAll(), lContents[lIndex]);
      EXPECT_TRUE(lLogText.contains((lZip + u'/' + lEntries[lIndex] + u' ' + lTarget + S(" Success")).toUtf8()))
          << lLogText.toStdString();
      if (lMove) {
        EXPECT_TRUE(lRun.ErrorText().contains(
            (lZip + u'/' + lEntries[lIndex] + S(" was taken out of the archive ") + lZip).toUtf8()))
            << lRun.ErrorText().toStdString();
      }
    }
    // No archive was written out there.
    EXPECT_FALSE(QFileInfo(InHome(S("out/") + lZipPart)).isFile());
    QByteArray lNames;
    ASSERT_EQ(RunTool(fHome.path(), S("unzip"), {S("-Z1"), lZip}, &lNames), 0);
    EXPECT_EQ(QString::fromUtf8(lNames).split(u'\n', Qt::SkipEmptyParts).contains(lEntries[0]), !lMove);
    EXPECT_TRUE(lNames.contains("keep.dat"));

    const TProgramRun lScript = RunProgram(S("/bin/sh"), {lUndo});
    ASSERT_TRUE(lScript.Started);
    if (lMove) {
      EXPECT_EQ(lScript.ExitCode, 1);
      for (const QString& lEntry : lEntries)
        EXPECT_TRUE(lScript.Errors.contains(
            (lZip + u'/' + lEntry + S(" was taken out of the archive ") + lZip + S("; this script cannot put it back"))
                .toUtf8()))
            << lScript.Errors.toStdString();
      EXPECT_TRUE(QFile::exists(InHome(S("out/") + lCase.Targets[0]))) << "what the script cannot undo stays";
    } else {
      EXPECT_EQ(lScript.ExitCode, 0) << lScript.Errors.toStdString();
      EXPECT_FALSE(QFile::exists(InHome(S("out")))) << "the copies and the folders made for them are gone";
    }
  }
}

struct THostileScan
{
  const char* Label;
  QList<TRawZipEntry> Entries;
  // The names the report lists.
  QStringList Listed;
  // Part of the error the scan ends with; nil: the scan succeeds.
  const char* Error;
  // Whether a report is written: a scan whose archive cannot be read writes none.
  bool Reported = true;
};

TEST_F(ZipScanRun, HostileArchivesGiveClearErrorsOrTheirRightNamesAndWriteNothing)
{
  const QList<THostileScan> lCases{
      // Names leading outside are left out and named; the rest of the archive is reported.
      {"traversal", {{"ok.txt", "ok"}, {"../evil.txt", "evil"}}, {S("ok.txt")}, "\"../evil.txt\""},
      {"deep traversal", {{"ok.txt", "ok"}, {"a/../../evil.txt", "evil"}}, {S("ok.txt")}, "\"a/../../evil.txt\""},
      {"absolute", {{"ok.txt", "ok"}, {"/tmp/evil.txt", "evil"}}, {S("ok.txt")}, "\"/tmp/evil.txt\""},
      {"windows traversal", {{"ok.txt", "ok"}, {"..\\evil.txt", "evil", 0}}, {S("ok.txt")}, "\"../evil.txt\""},
      {"traversal and absolute",
       {{"ok.txt", "ok"}, {"../evil.txt", "evil"}, {"/tmp/evil.txt", "evil"}},
       {S("ok.txt")},
       "\"../evil.txt\", \"/tmp/evil.txt\""},
      {"only names leading outside", {{"../evil.txt", "evil"}, {"/tmp/evil.txt", "evil"}}, {}, "\"../evil.txt\""},
      {"link leading outside",
       {{"ok.txt", "ok"}, {"out", "../../outside", 3, 0120777}},
       {S("ok.txt"), S("out")},
       nullptr},
      {"name met twice", {{"ok.txt", "ok"}, {"twice.txt", "1"}, {"twice.txt", "2"}}, {}, "more than once", false},
      {"code page 437", {{"caf\x82/na\x8bve.txt", "dos", 0}}, {S("café/"), S("café/naïve.txt")}, nullptr},
      {"declared ten thousand to one",
       {{"zeros.bin", QByteArray(1000, '\0'), 3, 0100644, 10000000}},
       {S("zeros.bin")},
       nullptr},
  };
  for (const THostileScan& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    const QString lBase = InHome(S(lCase.Label).replace(u' ', u'_'));
    const QString lZip = lBase + S("/hostile.zip");
    WriteFile(lZip, BuildRawZip(lCase.Entries));
    TZipRows lRows;
    QByteArray lErrors;
    const QString lReport = lBase + S("/report.csv");
    const int lExit = ScanEverything(lZip, lReport, lRows, {}, &lErrors);
    EXPECT_EQ(QFile::exists(lReport), lCase.Reported) << lErrors.toStdString();
    if (lCase.Error == nullptr) {
      EXPECT_EQ(lExit, 0) << lErrors.toStdString();
    } else {
      EXPECT_NE(lExit, 0);
      EXPECT_TRUE(lErrors.contains(lCase.Error)) << lErrors.toStdString();
    }
    QStringList lNames = lRows.keys();
    lNames.sort();
    QStringList lExpected = lCase.Listed;
    lExpected.sort();
    EXPECT_EQ(lNames, lExpected);
    QStringList lLeft = ListFolder(lBase);
    lLeft.removeAll(S("report.csv"));
    EXPECT_EQ(lLeft, QStringList{S("hostile.zip")});
    EXPECT_EQ(ListFolder(fHome.path()).filter(S("evil")), QStringList());
    EXPECT_EQ(ListFolder(fHome.path() + S("/..")).filter(S("evil")), QStringList());
    EXPECT_FALSE(QFile::exists(S("/tmp/evil.txt")));
  }
  // A file named ".zip" that is no archive.
  const QString lNoArchive = InHome(S("no_archive/plain.zip"));
  WriteFile(lNoArchive, QByteArray(4096, 'x'));
  TZipRows lNothing;
  QByteArray lNoArchiveErrors;
  EXPECT_EQ(ScanEverything(lNoArchive, InHome(S("no_archive.csv")), lNothing, {}, &lNoArchiveErrors), 13);
  EXPECT_TRUE(lNoArchiveErrors.contains(lNoArchive.toUtf8())) << lNoArchiveErrors.toStdString();
  EXPECT_EQ(ListFolder(InHome(S("no_archive"))), QStringList{S("plain.zip")});
  // The declared size is what the report shows; nothing was inflated to find it.
  TZipRows lBomb;
  ScanEverything(InHome(S("declared_ten_thousand_to_one/hostile.zip")), InHome(S("bomb.csv")), lBomb);
  EXPECT_EQ(lBomb.value(S("zeros.bin")), 10000000);
}

TEST_F(ZipScanRun, AnEncryptedArchiveNeedsThePasswordWhichNothingShows)
{
  const QString lSource = InHome(S("source"));
  WriteFile(lSource + S("/secret.txt"), QByteArray(3000, 's'));
  WriteFile(lSource + S("/docs/plan.txt"), "plan");
  const QString lPassword = S("Opal-7-quartz");
  const QString lZip = InHome(S("locked.zip"));
  ASSERT_EQ(RunTool(lSource, S("zip"), {S("-q"), S("-P"), lPassword, lZip, S("secret.txt"), S("docs/plan.txt")}), 0);

  struct TCase
  {
    const char* Label;
    QStringList Login;
    bool Reads;
  };
  const QList<TCase> lCases{
      {"no password", {}, false},
      {"wrong password", {S("/USERNAME"), S("zip"), S("/PASSWORD"), S("opal-7-quartz")}, false},
      {"right password", {S("/USERNAME"), S("zip"), S("/PASSWORD"), lPassword}, true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Label);
    const QString lCsv = InHome(S(lCase.Label).replace(u' ', u'_') + S(".csv"));
    TZipRows lRows;
    QByteArray lErrors;
    const int lExit = ScanEverything(lZip, lCsv, lRows, lCase.Login, &lErrors);
    EXPECT_FALSE(lErrors.contains(lPassword.toUtf8()));
    if (lCase.Reads) {
      EXPECT_EQ(lExit, 0) << lErrors.toStdString();
      EXPECT_EQ(lRows, (TZipRows{{S("secret.txt"), 3000}, {S("docs/"), 4}, {S("docs/plan.txt"), 4}}));
      QFile lReport(lCsv);
      ASSERT_TRUE(lReport.open(QIODevice::ReadOnly));
      EXPECT_FALSE(lReport.readAll().contains(lPassword.toUtf8()));
    } else {
      EXPECT_NE(lExit, 0);
      EXPECT_TRUE(lErrors.contains(SysErrorMessage(ERROR_NOT_AUTHENTICATED).toUtf8())) << lErrors.toStdString();
      EXPECT_EQ(lRows, TZipRows());
    }
  }
  // Nothing the runs wrote (reports, settings, logs, history) holds the password.
  for (QDirIterator lFiles(fHome.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); lFiles.hasNext();) {
    const QString lPath = lFiles.next();
    if (lPath == lZip || lPath.startsWith(lSource + u'/'))
      continue;
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::ReadOnly)) << lPath.toStdString();
    EXPECT_FALSE(lFile.readAll().contains(lPassword.toUtf8())) << lPath.toStdString();
  }
}

} // namespace
