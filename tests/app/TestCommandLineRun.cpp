// The built korvalin run from outside without a display: scans of generated trees written
// as CSV, XML, SQLite and text reports and checked against an independent count with find,
// an opened scan file exported at once, a comparison after a change, and the failures
// that end an unattended run with a non-zero exit code.
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using KorvalinRun::CountWithFind;
using KorvalinRun::TCount;

using TRunResult = KorvalinRun::TRun;

class CommandLineRun : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fHome.isValid());
    if (const std::string lWhyNot = MakeTreeUnavailableReason(); !lWhyNot.empty())
      GTEST_SKIP() << lWhyNot;
  }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  TRunResult Run(const QStringList& pArguments) const
  {
    return KorvalinRun::Run(pArguments, KorvalinRun::Options(fHome.path()));
  }

  // A run whose working folder is pFolder (inside the home).
  TRunResult RunIn(const QString& pFolder, const QStringList& pArguments) const
  {
    TProgramOptions lOptions = KorvalinRun::Options(fHome.path());
    lOptions.WorkingDirectory = pFolder;
    return KorvalinRun::Run(pArguments, lOptions);
  }

  QString MakeTree(const char* pName, bool pHostile) const
  {
    const QString lRoot = InHome(S(pName));
    QStringList lArguments{S("--files"), S("200"), S("--dirs"), S("20"), S("--seed"), S("7")};
    if (pHostile)
      lArguments.append(S("--hostile"));
    BuildGeneratedTree(lRoot, lArguments);
    return lRoot;
  }

  static QByteArray ReadFile(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }

  // The first SizeData of a scan file: the root's; with pRootPath, that of the root of
  // that path (with its "/") among grouped roots.
  static TCount XmlRootTotals(const QString& pFile, const QString& pRootPath = QString())
  {
    const QString lText = QString::fromUtf8(ReadFile(pFile));
    qsizetype lFrom = 0;
    if (!pRootPath.isEmpty()) {
      lFrom = lText.indexOf(S("<Path>") + pRootPath + S("</Path>"));
      if (lFrom < 0)
        return {};
    }
    const QRegularExpression lData(
        S("<SizeData Size=\"(\\d+)\" Allocated=\"\\d+\" Files=\"(\\d+)\" Folders=\"(\\d+)\""));
    const QRegularExpressionMatch lMatch = lData.match(lText, lFrom);
    TCount lCount;
    if (lMatch.hasMatch())
      lCount = {lMatch.captured(1).toLongLong(), lMatch.captured(2).toLongLong(), lMatch.captured(3).toLongLong()};
    return lCount;
  }

  // The path of the root a scan file holds.
  static QString XmlRootPath(const QString& pFile)
  {
    const QRegularExpressionMatch lMatch =
        QRegularExpression(S("<Path>([^<]*)</Path>")).match(QString::fromUtf8(ReadFile(pFile)));
    return lMatch.hasMatch() ? lMatch.captured(1) : QString();
  }

  // The root row of a CSV report as Python's csv module reads it: size, files, folders.
  static TCount CsvRootTotals(const QString& pFile, const QString& pRoot)
  {
    const QString lScript = S("import csv,sys\n"
                              "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                              "head=next(r for r in rows if r and r[0]=='Path')\n"
                              "row=next(r for r in rows if r and r[0]==sys.argv[2])\n"
                              "print(row[head.index('Size')],row[head.index('Files')],row[head.index('Folders')])\n");
    const TProgramRun lPython = RunProgram(S("python3"), {S("-c"), lScript, pFile, pRoot + u'/'});
    EXPECT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString();
    const QList<QByteArray> lParts = lPython.Output.trimmed().split(' ');
    TCount lCount;
    if (lParts.size() == 3)
      lCount = {lParts[0].toLongLong(), lParts[1].toLongLong(), lParts[2].toLongLong()};
    return lCount;
  }

  // The value of pColumn in the row of pRow (a folder's path with its "/") of the CSV report
  // pFile; -1 when there is no such row or column.
  static qint64 CsvValue(const QString& pFile, const QString& pRow, const char* pColumn)
  {
    const QString lScript = S("import csv,sys\n"
                              "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                              "head=next(r for r in rows if r and r[0]=='Path')\n"
                              "row=next(r for r in rows if r and r[0]==sys.argv[2])\n"
                              "print(row[head.index(sys.argv[3])])\n");
    const TProgramRun lPython = RunProgram(S("python3"), {S("-c"), lScript, pFile, pRow, S(pColumn)});
    EXPECT_TRUE(lPython.Succeeded()) << pColumn << " of " << pRow.toStdString() << ": " << lPython.Errors.toStdString();
    bool lNumber = false;
    const qint64 lValue = lPython.Output.trimmed().toLongLong(&lNumber);
    return lNumber ? lValue : -1;
  }

  // The cells of the row of pRow (a folder's path with its "/") in a CSV report, read by
  // Python's csv module, or in a text report (pText), cut at the columns its line of dashes
  // marks, each caption joined from its header lines (a path too long for its column is
  // shortened in the middle); by caption, empty when there is no such row.
  static QMap<QString, QString> ReportRow(const QString& pFile, const QString& pRow, bool pText)
  {
    const QString lScript = S("import csv,json,sys\n"
                              "name,row,text=sys.argv[1],sys.argv[2],sys.argv[3]=='1'\n"
                              "if not text:\n"
                              "  rows=list(csv.reader(open(name,encoding='utf-8-sig',newline='')))\n"
                              "  head=next(r for r in rows if r and r[0]=='Path')\n"
                              "  found=[r for r in rows if r and r[0]==row]\n"
                              "else:\n"
                              "  lines=open(name,encoding='utf-8-sig').read().split('\\n')\n"
                              "  dash=next(i for i,l in enumerate(lines) if l.startswith('---'))\n"
                              "  spans,at=[],0\n"
                              "  for part in lines[dash].split(' '):\n"
                              "    spans.append((at,at+len(part)))\n"
                              "    at+=len(part)+1\n"
                              "  top=next(i for i in range(dash,0,-1) if not lines[i-1].strip())\n"
                              "  head=[''.join(l[a:b].strip() for l in lines[top:dash]) for a,b in spans]\n"
                              "  cells=[l.split('\\u200e')[1:] for l in lines[dash+1:]]\n"
                              "  def same(c):\n"
                              "    c=c.strip()\n"
                              "    return c==row or ('\\u2026' in c and row.startswith(c.split('\\u2026')[0])"
                              " and row.endswith(c.split('\\u2026')[-1]))\n"
                              "  found=[[c.strip() for c in r] for r in cells if r and same(r[0])]\n"
                              "print(json.dumps(dict(zip(head,found[0])) if found else {}))\n");
    const TProgramRun lPython = RunProgram(S("python3"), {S("-c"), lScript, pFile, pRow, pText ? S("1") : S("0")});
    EXPECT_TRUE(lPython.Succeeded()) << pRow.toStdString() << ": " << lPython.Errors.toStdString();
    QMap<QString, QString> lCells;
    const QJsonObject lObject = QJsonDocument::fromJson(lPython.Output).object();
    for (auto lCell = lObject.begin(); lCell != lObject.end(); ++lCell)
      lCells.insert(lCell.key(), lCell.value().toString());
    return lCells;
  }

  static QByteArray Sqlite(const QString& pFile, const char* pQuery)
  {
    const TProgramRun lRun = RunProgram(S("sqlite3"), {S("-readonly"), pFile, S(pQuery)});
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
    return lRun.Output.trimmed();
  }

  // The root folder of a snapshot file: size, files, folders.
  static TCount SqliteRootTotals(const QString& pFile)
  {
    const QList<QByteArray> lRoot =
        Sqlite(pFile, "SELECT REAL_SIZE, FILE_COUNT, FOLDER_COUNT FROM FOLDERS WHERE PARENT_ID = 0").split('|');
    TCount lCount;
    if (lRoot.size() == 3)
      lCount = {lRoot[0].toLongLong(), lRoot[1].toLongLong(), lRoot[2].toLongLong()};
    return lCount;
  }

  // The scans a run recorded in the history database pFile (none when there is no file).
  static qint64 ScansRecorded(const QString& pFile)
  {
    return QFileInfo::exists(pFile) ? Sqlite(pFile, "SELECT COUNT(*) FROM SCANS").toLongLong() : 0;
  }

  // A run that must end by itself well within the guard of a run.
  TRunResult RunBriefly(const QStringList& pArguments) const
  {
    TProgramOptions lOptions = KorvalinRun::Options(fHome.path());
    lOptions.Timeout = std::chrono::seconds(30);
    return KorvalinRun::Run(pArguments, lOptions);
  }

  QTemporaryDir fHome;
};

void ExpectTotals(const TCount& pSeen, const TCount& pExpected, const char* pWhere)
{
  EXPECT_EQ(pSeen.Size, pExpected.Size) << pWhere;
  EXPECT_EQ(pSeen.Files, pExpected.Files) << pWhere;
  EXPECT_EQ(pSeen.Folders, pExpected.Folders) << pWhere;
}

TEST_F(CommandLineRun, TheScanWritesAllFourReportsWithTheTotalsFindCounts)
{
  for (const bool lHostile : {false, true}) {
    SCOPED_TRACE(lHostile ? "hostile tree" : "plain tree");
    const QString lTree = MakeTree(lHostile ? "hostile" : "plain", lHostile);
    const QString lOut = InHome(lHostile ? S("out-hostile") : S("out-plain"));
    ASSERT_TRUE(QDir().mkpath(lOut));
    const TRunResult lRun =
        Run({S("/SCAN"), lTree, S("/NOGUI"), S("/NOUNITS"), S("/CSV"), lOut + S("/a.csv"), S("/XML"),
             lOut + S("/b.xml"), S("/SQLITE"), lOut + S("/c.sqlite"), S("/TEXT"), lOut + S("/d.txt")});
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
    const TCount lExpected = CountWithFind(lTree);

    ExpectTotals(CsvRootTotals(lOut + S("/a.csv"), lTree), lExpected, "CSV");

    EXPECT_TRUE(RunProgram(S("xmllint"), {S("--noout"), lOut + S("/b.xml")}).Succeeded());
    ExpectTotals(XmlRootTotals(lOut + S("/b.xml")), lExpected, "XML");

    EXPECT_EQ(Sqlite(lOut + S("/c.sqlite"), "PRAGMA integrity_check"), QByteArray("ok"));
    ExpectTotals(SqliteRootTotals(lOut + S("/c.sqlite")), lExpected, "SQLite");
    EXPECT_EQ(Sqlite(lOut + S("/c.sqlite"), "SELECT COUNT(*) FROM FILES").toLongLong(), lExpected.Files);

    const QByteArray lText = ReadFile(lOut + S("/d.txt"));
    EXPECT_TRUE(lText.contains(QFile::encodeName(lTree))) << lText.left(400).toStdString();
    EXPECT_TRUE(lText.contains(QByteArray::number(lExpected.Size)));
  }
}

// Without an export switch the run prints the tree report to standard output: the root's
// row first, with the totals find counts.
TEST_F(CommandLineRun, AScanWithoutExportsPrintsTheTreeReport)
{
  const QString lTree = MakeTree("tree", false);
  const TRunResult lRun = Run({S("/SCAN"), lTree, S("/NOGUI"), S("/NOUNITS")});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  const TCount lExpected = CountWithFind(lTree);
  EXPECT_TRUE(lRun.Output.contains(QFile::encodeName(lTree).right(20))) << lRun.Output.left(1500).toStdString();
  // The first row under the column headers' rule is the root's (a long path wraps, its
  // values stand on the row's first line).
  const QList<QByteArray> lLines = lRun.Output.split('\n');
  qsizetype lRule = 0;
  while (lRule < lLines.size() && !lLines[lRule].startsWith("-----"))
    ++lRule;
  ASSERT_LT(lRule + 1, lLines.size()) << lRun.Output.left(1500).toStdString();
  const QByteArray lRootRow = lLines[lRule + 1];
  EXPECT_TRUE(lRootRow.contains(" " + QByteArray::number(lExpected.Size) + " ")) << lRootRow.toStdString();
  EXPECT_TRUE(lRootRow.contains(" " + QByteArray::number(lExpected.Files) + " ")) << lRootRow.toStdString();
}

// A filter or an exclusion from the command line ends the scan, whose report keeps the files
// find keeps with the same name test (a pattern that names no file leaves them all) and
// every folder: a mask of names filters files, in every folder.
TEST_F(CommandLineRun, AFilterOrExclusionOfTheCommandLineEndsTheScanAndKeepsWhatFindKeeps)
{
  const QString lTree = MakeTree("tree", false);
  struct TCase
  {
    QStringList Switch;
    QStringList FindTest; // the files find keeps
  };
  const TCase cCases[] = {
      {{S("/FILTER"), S("*.txt")}, {S("-name"), S("*.txt")}},
      {{S("/EXCLUDE"), S("*.txt")}, {S("!"), S("-name"), S("*.txt")}},
      {{S("/EXCLUDE"), S("**/x")}, {}},
      {{S("-EXCLUDE"), S("--USERNAME")}, {}},
  };
  int lNumber = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Switch.join(u' ').toStdString());
    const QString lCsv = InHome(S("filtered-%1.csv").arg(++lNumber));
    const TRunResult lRun = RunBriefly(QStringList{S("/SCAN"), lTree, S("/NOGUI"), S("/NOUNITS")} + lCase.Switch +
                                       QStringList{S("/CSV"), lCsv});
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    const TProgramRun lFind = RunProgram(S("find"), QStringList{lTree, S("-type"), S("f")} + lCase.FindTest +
                                                        QStringList{S("-printf"), S("%s\\n")});
    ASSERT_TRUE(lFind.Succeeded());
    TCount lExpected;
    for (const QByteArray& lSize : lFind.Output.split('\n'))
      if (!lSize.isEmpty()) {
        ++lExpected.Files;
        lExpected.Size += lSize.toLongLong();
      }
    const TCount lSeen = CsvRootTotals(lCsv, lTree);
    EXPECT_EQ(lSeen.Files, lExpected.Files);
    EXPECT_EQ(lSeen.Size, lExpected.Size);
    EXPECT_EQ(lSeen.Folders, CountWithFind(lTree).Folders);
  }
}

// Every finished scan is recorded in the scan history, under the folder's canonical path.
TEST_F(CommandLineRun, TheScanIsRecordedInTheHistoryDatabase)
{
  const QString lTree = MakeTree("tree", false);
  const QString lHistory = InHome(S("history.sqlite"));
  const TRunResult lRun =
      Run({S("/SCAN"), lTree, S("/NOGUI"), S("/CSV"), InHome(S("a.csv")), S("-ScanHistoryDatabase"), lHistory});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  const TCount lExpected = CountWithFind(lTree);
  const QByteArray lRow =
      Sqlite(lHistory, "SELECT r.PATH, s.SIZE, s.FILES FROM SCANS s JOIN ROOTS r ON r.ID = s.ROOT_ID");
  EXPECT_EQ(lRow, QFile::encodeName(QFileInfo(lTree).canonicalFilePath()) + '|' + QByteArray::number(lExpected.Size) +
                      '|' + QByteArray::number(lExpected.Files));
}

// The Excel and PDF reports of a run without a display hold the root totals of its CSV
// report.
TEST_F(CommandLineRun, ExcelAndPdfReportsHoldTheTotalsOfTheCsvReport)
{
  const QString lTree = MakeTree("tree", false);
  const QString lCsv = InHome(S("a.csv"));
  const QString lExcel = InHome(S("a.xlsx"));
  const QString lPdf = InHome(S("b.pdf"));
  const TRunResult lRun =
      Run({S("/SCAN"), lTree, S("/NOGUI"), S("/NOUNITS"), S("/CSV"), lCsv, S("/EXCEL"), lExcel, S("/PDF"), lPdf});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  const TCount lCsvTotals = CsvRootTotals(lCsv, lTree);
  ExpectTotals(lCsvTotals, CountWithFind(lTree), "CSV");

  const QString lScript = S("import openpyxl,sys\n"
                            "ws=openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                            "rows=[r for r in ws.iter_rows(values_only=True)]\n"
                            "head=next(r for r in rows if r and r[0]=='Path')\n"
                            "row=next(r for r in rows[rows.index(head)+1:] if r and r[0]==sys.argv[2])\n"
                            "print(row[head.index('Size')],row[head.index('Files')],row[head.index('Folders')])\n");
  const TProgramRun lPython = RunProgram(S("/usr/bin/python3"), {S("-c"), lScript, lExcel, lTree + u'/'});
  if (lPython.Errors.contains("No module named 'openpyxl'"))
    GTEST_SKIP() << "python3-openpyxl is not installed";
  ASSERT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString();
  const QList<QByteArray> lParts = lPython.Output.trimmed().split(' ');
  ASSERT_EQ(lParts.size(), 3) << lPython.Output.toStdString();
  ExpectTotals({lParts[0].toLongLong(), lParts[1].toLongLong(), lParts[2].toLongLong()}, lCsvTotals, "Excel");

  const TProgramRun lText = RunProgram(S("pdftotext"), {S("-layout"), lPdf, S("-")});
  if (!lText.Started)
    GTEST_SKIP() << "pdftotext is not installed";
  ASSERT_TRUE(lText.Succeeded()) << lText.Errors.toStdString();
  const QRegularExpression lSummary(S("This Folder: Size: (\\d+)\\s+Allocated: \\d+\\s+(?:Percent of Drive: [\\d.,]+ "
                                      "%\\s+)?Files: (\\d+)\\s+Folders: (\\d+)"));
  const QRegularExpressionMatch lMatch = lSummary.match(QString::fromUtf8(lText.Output));
  ASSERT_TRUE(lMatch.hasMatch()) << lText.Output.left(800).toStdString();
  ExpectTotals({lMatch.captured(1).toLongLong(), lMatch.captured(2).toLongLong(), lMatch.captured(3).toLongLong()},
               lCsvTotals, "PDF");
}

TEST_F(CommandLineRun, AnExportSwitchMakesARunSilentWithoutNoGui)
{
  const QString lTree = MakeTree("tree", false);
  const QString lCsv = InHome(S("a.csv"));
  const TRunResult lRun = Run({S("/SCAN"), lTree, S("/NOUNITS"), S("/CSV"), lCsv});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  ExpectTotals(CsvRootTotals(lCsv, lTree), CountWithFind(lTree), "CSV");
}

TEST_F(CommandLineRun, AnOutputPathThatCannotBeMadeIsNamedAndTheRunFails)
{
  const QString lTree = MakeTree("tree", false);
  QFile lBlocker(InHome(S("plain-file")));
  ASSERT_TRUE(lBlocker.open(QIODevice::WriteOnly));
  lBlocker.close();
  const QString lTarget = InHome(S("plain-file/reports/a.csv"));
  const TRunResult lRun = Run({S("/SCAN"), lTree, S("/NOGUI"), S("/CSV"), lTarget});
  EXPECT_NE(lRun.ExitCode, 0);
  EXPECT_TRUE(lRun.Error.contains(QFile::encodeName(lTarget))) << lRun.Error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(lTarget));
  EXPECT_EQ(QFileInfo(InHome(S("plain-file"))).size(), 0); // the file in the way is left alone
}

TEST_F(CommandLineRun, AnOpenedScanFileIsExportedAtOnceWithTheSameTotals)
{
  const QString lTree = MakeTree("tree", false);
  const QString lScanFile = InHome(S("b.xml"));
  const QString lSnapshot = InHome(S("c.sqlite"));
  ASSERT_EQ(Run({S("/SCAN"), lTree, S("/NOGUI"), S("/XML"), lScanFile, S("/SQLITE"), lSnapshot}).ExitCode, 0);
  const TCount lExpected = CountWithFind(lTree);
  const QString lCsv = InHome(S("e.csv"));
  const TRunResult lRun = Run({S("/NOGUI"), S("/NOUNITS"), S("/OPEN"), lScanFile, S("/CSV"), lCsv});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  ExpectTotals(CsvRootTotals(lCsv, lTree), lExpected, "CSV of the opened scan file");

  // An opened snapshot is read as a scan: the run ends when its export is written.
  const QString lSnapshotCsv = InHome(S("f.csv"));
  const TRunResult lSnapshotRun = Run({S("/NOGUI"), S("/NOUNITS"), S("/OPEN"), lSnapshot, S("/CSV"), lSnapshotCsv});
  EXPECT_EQ(lSnapshotRun.ExitCode, 0) << lSnapshotRun.Error.toStdString();
  ExpectTotals(CsvRootTotals(lSnapshotCsv, lTree), lExpected, "CSV of the opened snapshot");
}

// /OPEN takes a file as what it holds, not as its name says: /XML and /SQLITE write a
// snapshot under any name but ".xml" and ".zip", and a scan file may be renamed.
TEST_F(CommandLineRun, AnOpenedFileIsReadAsWhatItHoldsWhateverItsName)
{
  const QString lTree = MakeTree("tree", false);
  const TCount lExpected = CountWithFind(lTree);
  const struct
  {
    const char* Switch;
    const char* Written;
    const char* Opened;
    bool Snapshot;
  } cCases[] = {
      {"/XML", "x.db", "x.db", true},
      {"/SQLITE", "y.snap", "y.snap", true},
      {"/XML", "z.xml", "z.sqlite", false},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Opened);
    const QString lWritten = InHome(S(lCase.Written));
    const QString lOpened = InHome(S(lCase.Opened));
    ASSERT_EQ(Run({S("/SCAN"), lTree, S("/NOGUI"), S(lCase.Switch), lWritten}).ExitCode, 0);
    if (lOpened != lWritten) {
      ASSERT_TRUE(QFile::rename(lWritten, lOpened));
    }
    EXPECT_EQ(ReadFile(lOpened).startsWith(QByteArray("SQLite format 3\0", 16)), lCase.Snapshot);
    const QString lCsv = InHome(S(lCase.Opened) + S(".csv"));
    const TRunResult lRun = Run({S("/NOGUI"), S("/NOUNITS"), S("/OPEN"), lOpened, S("/CSV"), lCsv});
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
    ExpectTotals(CsvRootTotals(lCsv, lTree), lExpected, lCase.Opened);
  }
}

// An opened scan file or snapshot holds the sizes of its own date: the history keeps the
// one point of the scan that wrote it.
TEST_F(CommandLineRun, OpeningAScanFileOrSnapshotAddsNoHistoryPoint)
{
  const QString lTree = MakeTree("tree", false);
  const QString lHistory = InHome(S("history.sqlite"));
  const QString lScanFile = InHome(S("b.xml"));
  const QString lSnapshot = InHome(S("c.sqlite"));
  ASSERT_EQ(Run({S("/SCAN"), lTree, S("/NOGUI"), S("/XML"), lScanFile, S("/SQLITE"), lSnapshot,
                 S("-ScanHistoryDatabase"), lHistory})
                .ExitCode,
            0);
  const QByteArray lPoints = "SELECT r.PATH, s.SIZE, s.FILES, s.DATE FROM SCANS s JOIN ROOTS r ON r.ID = s.ROOT_ID";
  const QByteArray lScanned = Sqlite(lHistory, lPoints.constData());
  ASSERT_EQ(lScanned.count('\n'), 0) << lScanned.toStdString();
  for (const QString& lFile : {lScanFile, lSnapshot}) {
    SCOPED_TRACE(lFile.toStdString());
    const TRunResult lRun =
        Run({S("/NOGUI"), S("/OPEN"), lFile, S("/CSV"), InHome(S("o.csv")), S("-ScanHistoryDatabase"), lHistory});
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
    EXPECT_EQ(Sqlite(lHistory, lPoints.constData()), lScanned);
  }
}

// A scan file whose names or numbers no scan can have is refused with the element named:
// the run fails and writes nothing.
TEST_F(CommandLineRun, AHostileScanFileIsRefusedNamingTheElement)
{
  const QString lTree = MakeTree("tree", false);
  const QString lScanFile = InHome(S("b.xml"));
  ASSERT_EQ(Run({S("/SCAN"), lTree, S("/NOGUI"), S("/XML"), lScanFile}).ExitCode, 0);
  const QByteArray lScan = ReadFile(lScanFile);
  ASSERT_TRUE(lScan.contains("<Name>d00000</Name>"));
  const QRegularExpression lRootSize(S("<SizeData Size=\"\\d+\""));
  ASSERT_TRUE(lRootSize.match(QString::fromUtf8(lScan)).hasMatch());
  const struct
  {
    const char* Name;
    QByteArray Bytes;
    const char* Error;
  } cCases[] = {
      {"a folder named ..", QByteArray(lScan).replace("<Name>d00000</Name>", "<Name>..</Name>"),
       "gives a folder the name \"..\""},
      {"a negative size", QString::fromUtf8(lScan).replace(lRootSize, S("<SizeData Size=\"-1\"")).toUtf8(),
       "The attribute \"Size\" of the element \"SizeData\" holds \"-1\""},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lHostile = InHome(S("hostile.xml"));
    QFile lFile(lHostile);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    lFile.write(lCase.Bytes);
    lFile.close();
    const QString lCsv = InHome(S("hostile.csv"));
    const TRunResult lRun = Run({S("/NOGUI"), S("/OPEN"), lHostile, S("/CSV"), lCsv});
    EXPECT_NE(lRun.ExitCode, 0);
    EXPECT_TRUE(lRun.Error.contains(lCase.Error)) << lRun.Error.toStdString();
    EXPECT_TRUE(lRun.Error.contains(QFile::encodeName(lHostile))) << lRun.Error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(lCsv));
  }
}

TEST_F(CommandLineRun, AScanFileGivenAsAPlainArgumentWithoutAWindowEndsTheRun)
{
  const QString lTree = MakeTree("tree", false);
  const QString lScanFile = InHome(S("scan.xml"));
  ASSERT_EQ(Run({S("/SCAN"), lTree, S("/NOGUI"), S("/XML"), lScanFile}).ExitCode, 0);
  const TRunResult lRun = Run({lScanFile, S("/NOGUI")});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
}

// Runs whose scans are grouped under the aggregate root (several scans written to one scan
// file, or grouping asked for) end with exit code 0 after writing their report: the
// window's core lets its presenters go before the roots whose nodes they hold, and the
// aggregate's folder leaves with it when grouping is switched off.
TEST_F(CommandLineRun, GroupedScansEndTheRunCleanlyAfterTheirReport)
{
  const QString lOne = MakeTree("one", false);
  const QString lTwo = InHome(S("two"));
  ASSERT_TRUE(QDir().mkpath(lTwo + S("/sub")));
  struct TCase
  {
    const char* Name;
    QStringList Arguments; // the report file follows
    const char* Report;
  };
  const TCase cCases[] = {
      {"two scans into one scan file", {S("/SCAN"), lOne, lTwo, S("/NOGUI"), S("/XML")}, "a.xml"},
      {"grouping asked for, CSV",
       {S("/SCAN"), lOne, lTwo, S("/NOGUI"), S("-GroupScans"), S("true"), S("/CSV")},
       "b.csv"},
      {"one grouped scan, scan file", {S("/SCAN"), lOne, S("/NOGUI"), S("-GroupScans"), S("true"), S("/XML")}, "c.xml"},
      // The file of the first case: read as the group, which leaves when grouping is off.
      {"grouped scan file opened, grouping switched off",
       {S("/NOGUI"), S("/OPEN"), InHome(S("a.xml")), S("-GroupScans"), S("false"), S("/CSV")},
       "d.csv"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lReport = InHome(S(lCase.Report));
    const TRunResult lRun = Run(QStringList(lCase.Arguments) << lReport);
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
    EXPECT_TRUE(ReadFile(lReport).contains(QFile::encodeName(lOne)));
  }
}

// The scan file of grouped scans whose last member is an empty folder closes every root
// element, and /OPEN reads it back as the group: its exports hold both members.
TEST_F(CommandLineRun, AGroupedScanFileWithAnEmptyMemberIsWellFormedAndOpensAsTheGroup)
{
  const QString lTree = MakeTree("tree", false);
  const QString lEmpty = InHome(S("empty"));
  ASSERT_TRUE(QDir().mkpath(lEmpty));
  const QString lScanFile = InHome(S("grouped.xml"));
  const TRunResult lScan = Run({S("/SCAN"), lTree, lEmpty, S("/NOGUI"), S("/NOUNITS"), S("/XML"), lScanFile});
  EXPECT_EQ(lScan.ExitCode, 0) << lScan.Error.toStdString();
  const QByteArray lText = ReadFile(lScanFile);
  EXPECT_EQ(lText.count("<Root "), 3) << "the aggregate and its two members";
  EXPECT_EQ(lText.count("</Root>"), 3);
  const TProgramRun lLint = RunProgram(S("xmllint"), {S("--noout"), lScanFile});
  EXPECT_TRUE(lLint.Succeeded()) << lLint.Errors.toStdString();

  const QString lCsv = InHome(S("back.csv"));
  const QString lAgain = InHome(S("again.xml"));
  const TRunResult lOpen = Run({S("/NOGUI"), S("/NOUNITS"), S("/OPEN"), lScanFile, S("/CSV"), lCsv, S("/XML"), lAgain});
  EXPECT_EQ(lOpen.ExitCode, 0) << lOpen.Error.toStdString();
  ExpectTotals(CsvRootTotals(lCsv, lTree), CountWithFind(lTree), "the first member read back");
  ExpectTotals(CsvRootTotals(lCsv, lEmpty), TCount{}, "the empty member read back");
  const QByteArray lAgainText = ReadFile(lAgain);
  EXPECT_EQ(lAgainText.count("<Root "), 3) << lAgainText.left(600).toStdString();
  EXPECT_TRUE(RunProgram(S("xmllint"), {S("--noout"), lAgain}).Succeeded());
}

// A PDF report that grouped scans append to stays open until the program ends; it is
// written then: the group's page with the totals of its members (the second holds no
// files).
TEST_F(CommandLineRun, APdfReportOfGroupedScansIsWrittenAtTheProgramsEnd)
{
  const QString lOne = MakeTree("one", false);
  const QString lTwo = InHome(S("two"));
  ASSERT_TRUE(QDir().mkpath(lTwo + S("/sub")));
  const QString lPdf = InHome(S("grouped.pdf"));
  const TRunResult lRun =
      Run({S("/SCAN"), lOne, lTwo, S("/NOGUI"), S("/NOUNITS"), S("-GroupScans"), S("true"), S("/PDF"), lPdf});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  ASSERT_TRUE(QFileInfo::exists(lPdf));
  const TProgramRun lText = RunProgram(S("pdftotext"), {S("-layout"), lPdf, S("-")});
  if (!lText.Started)
    GTEST_SKIP() << "pdftotext is not installed";
  ASSERT_TRUE(lText.Succeeded()) << lText.Errors.toStdString();
  EXPECT_TRUE(lText.Output.contains("ALL SCANS")) << lText.Output.left(800).toStdString();
  const QRegularExpressionMatch lMatch =
      QRegularExpression(S("This Folder: Size: (\\d+)\\s+Allocated: \\d+\\s+Files: (\\d+)"))
          .match(QString::fromUtf8(lText.Output));
  ASSERT_TRUE(lMatch.hasMatch()) << lText.Output.left(800).toStdString();
  const TCount lOneCount = CountWithFind(lOne);
  EXPECT_EQ(lMatch.captured(1).toLongLong(), lOneCount.Size);
  EXPECT_EQ(lMatch.captured(2).toLongLong(), lOneCount.Files);
}

// The earlier scan is read as what its file holds, whatever its name: /XML writes a
// snapshot under any name but ".xml" and ".zip", and a scan file may be renamed.
TEST_F(CommandLineRun, ACompareAfterAChangeShowsTheSizeChanges)
{
  const QString lTree = MakeTree("tree", false);
  const struct
  {
    const char* Written;
    const char* Compared;
    // A scan file is compared before the run writes; a snapshot is read by a scan of its
    // own, whose end the run's export waits for.
    bool Snapshot;
  } cCases[] = {
      {"before.xml", "before.xml", false},
      {"y.xml", "y.sqlite", false},
      {"before.sqlite", "before.sqlite", true},
      {"x.db", "x.db", true},
  };
  int lAdded = 0;
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Compared);
    const QString lWritten = InHome(S(lCase.Written));
    const QString lBefore = InHome(S(lCase.Compared));
    ASSERT_EQ(Run({S("/SCAN"), lTree, S("/NOGUI"), S("/XML"), lWritten}).ExitCode, 0);
    if (lBefore != lWritten) {
      ASSERT_TRUE(QFile::rename(lWritten, lBefore));
    }
    EXPECT_EQ(ReadFile(lBefore).startsWith(QByteArray("SQLite format 3\0", 16)), lCase.Snapshot);
    QFile lFile(lTree + S("/added%1.bin").arg(++lAdded));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(QByteArray(1000, 'x'));
    lFile.close();
    // A report written before the snapshot's scan has ended is not wrong every time.
    for (int lRound = 0; lRound < (lCase.Snapshot ? 5 : 1); ++lRound) {
      SCOPED_TRACE(lRound);
      const QString lAfter = InHome(S("after.xml"));
      QFile::remove(lAfter);
      const TRunResult lRun = Run({S("/SCAN"), lTree, S("/NOGUI"), S("/COMPARE"), lBefore, S("/XML"), lAfter});
      EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
      EXPECT_TRUE(lRun.ErrorText().isEmpty()) << lRun.Error.toStdString();
      EXPECT_TRUE(ReadFile(lAfter).contains("<IsCompared>-1</IsCompared>"));
      // A compared scan writes the differences: one file of 1000 bytes more.
      const TCount lChange = XmlRootTotals(lAfter);
      EXPECT_EQ(lChange.Size, 1000);
      EXPECT_EQ(lChange.Files, 1);
      EXPECT_EQ(lChange.Folders, 0);
    }
  }

  // A scan file that cannot be read fails the run.
  const TRunResult lBroken =
      Run({S("/SCAN"), lTree, S("/NOGUI"), S("/COMPARE"), InHome(S("missing.xml")), S("/CSV"), InHome(S("x.csv"))});
  EXPECT_NE(lBroken.ExitCode, 0);
  EXPECT_FALSE(lBroken.Error.isEmpty());
}

// A scan compared with an earlier scan file counts what the tree holds today, and its CSV
// and text reports carry the change of each folder against the earlier scan: a folder
// deleted since (with a folder inside it) is kept as a row for the report with nothing of
// today in it, its whole allocation lost and no owner; a file deleted, a file grown, a
// folder added (with one inside), a folder left as it was and the files at the top each
// show their change. A folder added has no change in per cent (it had nothing to grow
// from), where a folder that was empty before and holds a file now has grown without
// bound. The XML export still holds the differences.
TEST_F(CommandLineRun, AComparisonCountsTodaysTreeAndReportsTheChangeOfEachFolder)
{
  const QString lTree = InHome(S("compared"));
  const auto lWrite = [&lTree](const char* pName, qint64 pSize) {
    const QString lPath = lTree + u'/' + S(pName);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lPath).path()));
    QFile lFile(lPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(lFile.write(QByteArray(pSize, 'x')), pSize);
  };
  lWrite("gone/g.bin", 5000);
  lWrite("gone/sub/s.bin", 700);
  lWrite("shrunk/a.bin", 1000);
  lWrite("shrunk/del.bin", 30000);
  lWrite("grown/g.bin", 100);
  lWrite("same/s.bin", 2000);
  lWrite("top-del.bin", 4000);
  lWrite("top.bin", 10);
  ASSERT_TRUE(QDir().mkpath(lTree + S("/filled")));
  const QString lBeforeXml = InHome(S("before.xml"));
  const QString lBeforeCsv = InHome(S("before.csv"));
  ASSERT_EQ(Run({S("/SCAN"), lTree, S("/NOGUI"), S("/NOUNITS"), S("/XML"), lBeforeXml, S("/CSV"), lBeforeCsv}).ExitCode,
            0);
  ASSERT_TRUE(QDir(lTree + S("/gone")).removeRecursively());
  ASSERT_TRUE(QFile::remove(lTree + S("/shrunk/del.bin")));
  lWrite("grown/g.bin", 90000);
  lWrite("new/n.bin", 50);
  lWrite("new/inner/i.bin", 60);
  lWrite("new/inner/j.bin", 70);
  ASSERT_TRUE(QFile::remove(lTree + S("/top-del.bin")));
  lWrite("new/k.bin", 20);
  lWrite("filled/f.bin", 300);
  const TCount lToday = CountWithFind(lTree);

  const QString lCsv = InHome(S("after.csv"));
  const QString lText = InHome(S("after.txt"));
  const QString lXml = InHome(S("after.xml"));
  const TRunResult lRun = Run({S("/SCAN"), lTree, S("/NOGUI"), S("/COMPARE"), lBeforeXml, S("/NOUNITS"), S("/CSV"),
                               lCsv, S("/TEXT"), lText, S("/XML"), lXml});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  EXPECT_TRUE(lRun.ErrorText().isEmpty()) << lRun.Error.toStdString();

  const QString cGrowth = S("Growth (Allocated)");
  const QString cGrowthPercent = S("% Growth (Allocated)");
  const struct
  {
    const char* Row;
    qint64 Files;
    qint64 Folders;
    const char* Percent; // the text of the change in per cent, where it is exact
  } cCases[] = {
      {"", lToday.Files, lToday.Folders, nullptr},
      {"gone/", 0, 0, "-100 %"},
      {"shrunk/", 1, 0, nullptr},
      {"grown/", 1, 0, nullptr},
      {"new/", 4, 1, ""},
      {"filled/", 1, 0, "+\u221e"},
      {"same/", 1, 0, "0 %"},
      {"*.*", 1, 0, nullptr},
  };
  const QString lOwner = ReportRow(lCsv, lTree + u'/', false).value(S("Owner"));
  ASSERT_FALSE(lOwner.isEmpty());
  // The files at the top are one node in both scans, though their number changed.
  EXPECT_EQ(ReadFile(lCsv).count("\"" + QFile::encodeName(lTree) + "/*.*\","), 1);
  for (const auto& lCase : cCases) {
    const QString lRow = lTree + u'/' + S(lCase.Row);
    SCOPED_TRACE(lRow.toStdString());
    const QMap<QString, QString> lBefore = ReportRow(lBeforeCsv, lRow, false);
    const QMap<QString, QString> lAfter = ReportRow(lCsv, lRow, false);
    ASSERT_FALSE(lAfter.isEmpty());
    EXPECT_EQ(lAfter.value(S("Files")).toLongLong(), lCase.Files);
    EXPECT_EQ(lAfter.value(S("Folders")).toLongLong(), lCase.Folders);
    const qint64 lAllocated = lAfter.value(S("Allocated")).toLongLong();
    // A folder deleted since holds nothing today.
    if (std::string_view(lCase.Row) == "gone/") {
      EXPECT_EQ(lAfter.value(S("Size")), S("0"));
      EXPECT_EQ(lAllocated, 0);
    }
    // The change is today's allocation less the earlier scan's (none for a folder added).
    ASSERT_TRUE(lAfter.contains(cGrowth));
    const qint64 lGrowth = lAllocated - lBefore.value(S("Allocated")).toLongLong();
    EXPECT_EQ(lAfter.value(cGrowth), QString::number(lGrowth));
    ASSERT_TRUE(lAfter.contains(cGrowthPercent));
    const QString lPercent = lAfter.value(cGrowthPercent);
    if (lCase.Percent) {
      EXPECT_EQ(lPercent, QString::fromUtf8(lCase.Percent));
    } else if (!lBefore.isEmpty() && lGrowth != 0) {
      EXPECT_TRUE(lPercent.startsWith(lGrowth > 0 ? u'+' : u'-')) << lPercent.toStdString();
    }
    // A folder deleted since has no owner to read; the folders of today have the tree's.
    if (lRow.endsWith(u'/')) {
      EXPECT_EQ(lAfter.value(S("Owner"), S("(none)")), std::string_view(lCase.Row) == "gone/" ? QString() : lOwner);
    }
    // The text report has the same columns and figures (there with thousands separators).
    const QMap<QString, QString> lTextRow = ReportRow(lText, lRow, true);
    for (const QString& lColumn : {S("Files"), S("Folders"), S("Allocated"), S("Owner"), cGrowth, cGrowthPercent})
      EXPECT_EQ(lTextRow.value(lColumn, S("(none)")).remove(u','), lAfter.value(lColumn)) << lColumn.toStdString();
  }

  // The scan file still holds differences: the root has as many folders as before, one
  // file more (the one in the folder that was empty), and grew by the bytes written.
  EXPECT_TRUE(ReadFile(lXml).contains("<IsCompared>-1</IsCompared>"));
  const TCount lChange = XmlRootTotals(lXml);
  EXPECT_EQ(lChange.Size, lToday.Size - (5000 + 700 + 1000 + 30000 + 100 + 2000 + 4000 + 10));
  EXPECT_EQ(lChange.Files, 1);
  EXPECT_EQ(lChange.Folders, 0);
}

// Grouped roots compared with a folder or a snapshot (each member with the same earlier
// tree) write their report once every member's comparison has ended: each member holds
// its own differences. Run a few times, as a report written too early is not written
// wrong every time.
TEST_F(CommandLineRun, AGroupComparedWithAFolderOrASnapshotReportsEveryMembersChanges)
{
  const QString lBase = MakeTree("base", false);
  const QString lSnapshot = InHome(S("base.sqlite"));
  ASSERT_EQ(Run({S("/SCAN"), lBase, S("/NOGUI"), S("/XML"), lSnapshot}).ExitCode, 0);
  const struct
  {
    const char* Member;
    qint64 Added;
  } cMembers[] = {{"one", 1000}, {"two", 2000}};
  QStringList lMembers;
  for (const auto& lMember : cMembers) {
    const QString lPath = InHome(S(lMember.Member));
    ASSERT_TRUE(RunProgram(S("cp"), {S("-a"), lBase, lPath}).Succeeded());
    QFile lFile(lPath + S("/added.bin"));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(QByteArray(lMember.Added, 'x'));
    lFile.close();
    lMembers.append(lPath);
  }
  for (const QString& lCompared : {lBase, lSnapshot}) {
    for (int lRound = 0; lRound < 4; ++lRound) {
      SCOPED_TRACE(lCompared.toStdString() + " round " + std::to_string(lRound));
      const QString lAfter = InHome(S("grouped-after.xml"));
      QFile::remove(lAfter);
      const TRunResult lRun = Run(QStringList{S("/SCAN")} + lMembers +
                                  QStringList{S("/NOGUI"), S("/COMPARE"), lCompared, S("/XML"), lAfter});
      EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
      EXPECT_TRUE(lRun.ErrorText().isEmpty()) << lRun.Error.toStdString();
      const QByteArray lText = ReadFile(lAfter);
      // "ALL SCANS" and both members.
      EXPECT_EQ(lText.count("<IsCompared>-1</IsCompared>"), 3) << lText.left(600).toStdString();
      for (qsizetype i = 0; i < lMembers.size(); ++i) {
        const TCount lChange = XmlRootTotals(lAfter, lMembers[i] + u'/');
        EXPECT_EQ(lChange.Size, cMembers[i].Added) << cMembers[i].Member;
        EXPECT_EQ(lChange.Files, 1) << cMembers[i].Member;
        EXPECT_EQ(lChange.Folders, 0) << cMembers[i].Member;
      }
    }
  }
}

// An opened scan file compared with a folder (named relatively, or through a link), a
// snapshot or another scan file ends the run by itself: a folder or snapshot is read by a
// scan of its own, and the end of that scan is the end of the run. The report asked for
// after the comparison holds its result: each folder the compared tree has at its top and
// the opened one lacks is there as a placeholder row, which is not one of today's folders
// (the root counts what the opened scan holds). A
// comparison that cannot be read (a missing scan file, a damaged snapshot) fails the run,
// and the report holds the opened scan file alone.
TEST_F(CommandLineRun, AnOpenedScanFileComparedWithAnythingEndsTheRun)
{
  const QString lTree = MakeTree("tree", false);
  const QString lSub = lTree + S("/sub");
  ASSERT_TRUE(QDir().mkpath(lSub + S("/only-in-sub")));
  const QString lScanFile = InHome(S("scan.xml"));
  const QString lSnapshot = InHome(S("scan.sqlite"));
  const QString lSubSnapshot = InHome(S("sub.sqlite"));
  ASSERT_EQ(Run({S("/SCAN"), lTree, S("/NOGUI"), S("/XML"), lScanFile, S("/SQLITE"), lSnapshot}).ExitCode, 0);
  ASSERT_EQ(Run({S("/SCAN"), lSub, S("/NOGUI"), S("/SQLITE"), lSubSnapshot}).ExitCode, 0);
  ASSERT_EQ(
      symlink(QFile::encodeName(lScanFile).constData(), QFile::encodeName(InHome(S("scan-link.xml"))).constData()), 0);
  ASSERT_EQ(symlink(QFile::encodeName(lSub).constData(), QFile::encodeName(InHome(S("folder-link"))).constData()), 0);
  QFile lDamaged(InHome(S("damaged.sqlite")));
  ASSERT_TRUE(lDamaged.open(QIODevice::WriteOnly));
  lDamaged.write(QByteArray("SQLite format 3\0", 16) + QByteArray(200, 'x'));
  lDamaged.close();
  const TCount lScanned = CountWithFind(lTree);
  // The folders (and links to folders, which a scan counts as folders) at the top of
  // pCompared whose names the top of the tree does not have.
  const auto lOnlyCompared = [&lTree](const QString& pCompared) {
    const QStringList lOwn =
        QDir(lTree).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QStringList lOnly;
    for (const QFileInfo& lEntry : QDir(pCompared).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
      if (!lOwn.contains(lEntry.fileName()))
        lOnly.append(lEntry.fileName());
    return lOnly;
  };
  struct TCase
  {
    QString WorkingFolder;
    QString Compared;
    // The tree the comparison reads (the opened tree itself where it adds nothing).
    QString ComparedTree;
    int ExitCode;
  };
  const TCase cCases[] = {
      {lTree, S(".."), fHome.path(), 0},          {lSub, S("."), lSub, 0},
      {fHome.path(), S("folder-link"), lSub, 0},  {fHome.path(), S("scan-link.xml"), lTree, 0},
      {fHome.path(), lSnapshot, lTree, 0},        {fHome.path(), lSubSnapshot, lSub, 0},
      {fHome.path(), S("missing.xml"), lTree, 1}, {fHome.path(), S("damaged.sqlite"), lTree, 1},
  };
  ASSERT_EQ(lOnlyCompared(lSub).size(), 1);
  int lNumber = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Compared.toStdString() + " in " + lCase.WorkingFolder.toStdString());
    const QString lCsv = InHome(S("compared-%1.csv").arg(++lNumber));
    TProgramOptions lOptions = KorvalinRun::Options(fHome.path());
    lOptions.WorkingDirectory = lCase.WorkingFolder;
    lOptions.Timeout = std::chrono::seconds(30);
    const TRunResult lRun = KorvalinRun::Run(
        {S("-OPEN"), lScanFile, S("/NOGUI"), S("-COMPARE"), lCase.Compared, S("/NOUNITS"), S("/CSV"), lCsv}, lOptions);
    EXPECT_EQ(lRun.ExitCode, lCase.ExitCode) << lRun.Error.toStdString();
    EXPECT_EQ(lRun.ErrorText().isEmpty(), lCase.ExitCode == 0) << lRun.Error.toStdString();
    ExpectTotals(CsvRootTotals(lCsv, lTree), lScanned, "CSV of the opened scan file");
    for (const QString& lOnly : lOnlyCompared(lCase.ComparedTree))
      EXPECT_EQ(CsvValue(lCsv, lTree + u'/' + lOnly + u'/', "Folders"), 0) << lOnly.toStdString();
  }
}

// A chain of folders 10,000 levels deep, far beyond PATH_MAX: the scan reaches every level
// well within the run's guard of 120 s (each folder opened relative to its parent, not by
// its whole path), and each report holds all of it, on threads whose stacks of 256 KiB no
// call per level fits into.
TEST_F(CommandLineRun, AChainOfFoldersTenThousandLevelsDeepIsScannedWhole)
{
  constexpr int cDepth = 10000;
  const QString lTree = InHome(S("deep"));
  ASSERT_TRUE(QDir().mkpath(lTree));
  ASSERT_TRUE(MakeFolderChain(EncodeFileName(lTree), cDepth, 1000));
  const TCount lExpected = CountWithFind(lTree);
  ASSERT_EQ(lExpected.Folders, cDepth);
  ASSERT_EQ(lExpected.Files, cDepth / 1000);
  // the checkers' frames are several times larger
  const QString lStack = RunsUnderSanitizer() ? S("--stack=4194304") : S("--stack=262144");
  const struct
  {
    const char* Switch;
    const char* FileName;
    TCount (*Totals)(const QString& pFile, const QString& pTree);
  } cCases[] = {
      {"/CSV", "deep.csv", [](const QString& pFile, const QString& pTree) { return CsvRootTotals(pFile, pTree); }},
      {"/XML", "deep.xml", [](const QString& pFile, const QString&) { return XmlRootTotals(pFile); }},
      {"/SQLITE", "deep.sqlite", [](const QString& pFile, const QString&) { return SqliteRootTotals(pFile); }},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Switch);
    const QString lReport = InHome(S(lCase.FileName));
    // prlimit starts the program with that stack limit, which its threads take as their size.
    // Ten thousand levels and a report of each take minutes under AddressSanitizer on two
    // busy processors: the guard is against a hang, not a measure of speed.
    TProgramOptions lOptions = KorvalinRun::Options(fHome.path());
    lOptions.Timeout = std::chrono::seconds(900);
    const TProgramRun lRun = RunProgram(
        S("prlimit"),
        {lStack, KorvalinExecutable(), S("/SCAN"), lTree, S("/NOGUI"), S("/NOUNITS"), S(lCase.Switch), lReport},
        lOptions);
    ASSERT_TRUE(lRun.Started);
    EXPECT_FALSE(lRun.TimedOut);
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Errors.toStdString();
    ExpectTotals(lCase.Totals(lReport, lTree), lExpected, lCase.Switch);
  }
  // The home's own removal cannot go past PATH_MAX.
  EXPECT_TRUE(RemoveTreeAt(EncodeFileName(lTree)));
}

TEST_F(CommandLineRun, FailuresOfAnUnattendedRunEndWithANonZeroCodeAndTheErrorOnStandardError)
{
  const QString lTree = MakeTree("tree", false);
  {
    QFile lBlocker(InHome(S("blocker")));
    ASSERT_TRUE(lBlocker.open(QIODevice::WriteOnly));
  }
  struct TCase
  {
    QStringList Arguments;
    const char* Error;
  };
  const TCase cCases[] = {
      {{S("/SCAN"), InHome(S("no-such-folder")), S("/NOGUI"), S("/CSV"), InHome(S("a.csv"))}, "no-such-folder"},
      // No mail server in the settings.
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/EMAIL"), S("me@example.org")}, "No SMTP mail server address"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/EXCEL"), InHome(S("r.xls"))}, ".xlsx"},
      // The report's folder is a file.
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/HTML"), InHome(S("blocker/r.html"))}, "The directory name is invalid"},
      {{S("/SCAN"), lTree, lTree + S("/d00000"), S("/NOGUI"), S("/XML"), InHome(S("b.xml")), S("/SQLITE"),
        InHome(S("c.sqlite"))},
       "Multiple scans can't be exported to XML and SQLite at the same time."},
      {{S("/NOGUI"), S("/OPEN"), InHome(S("missing.xml")), S("/CSV"), InHome(S("o.csv"))}, "missing.xml"},
  };
  for (const TCase& lCase : cCases) {
    const TRunResult lRun = Run(lCase.Arguments);
    EXPECT_NE(lRun.ExitCode, 0) << lCase.Arguments.join(u' ').toStdString();
    EXPECT_TRUE(lRun.Error.contains(lCase.Error)) << lRun.Error.toStdString();
  }
  EXPECT_FALSE(QFileInfo::exists(InHome(S("b.xml"))));
  EXPECT_FALSE(QFileInfo::exists(InHome(S("c.sqlite"))));
}

TEST_F(CommandLineRun, UseColumnsGivesTheCsvReportExactlyThoseColumns)
{
  const QString lTree = MakeTree("tree", false);
  const QString lCsv = InHome(S("a.csv"));
  const TRunResult lRun =
      Run({S("/SCAN"), lTree, S("/NOGUI"), S("/NOUNITS"), S("/USECOLUMNS"), S("Size,Name"), S("/CSV"), lCsv});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  // The column header row, then every row below it: a size and a name, nothing else.
  const QString lScript = S("import csv,sys\n"
                            "rows=[r for r in csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')) if r]\n"
                            "i=next(i for i,r in enumerate(rows) if r==['Size','Name'])\n"
                            "body=rows[i+1:]\n"
                            "assert body and all(len(r)==2 and r[0].isdigit() for r in body), body[:3]\n"
                            "print(len(body))\n");
  const TProgramRun lPython = RunProgram(S("python3"), {S("-c"), lScript, lCsv});
  EXPECT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString() << ReadFile(lCsv).left(600).toStdString();
}

// Without a window the help is a usage of the switches such a run takes, then the address
// of the online help; "--help" and "-h" are the same switch as "/HELP" and "/?".
TEST_F(CommandLineRun, HelpWithoutAWindowPrintsTheUsageAndSaysWhereTheHelpIs)
{
  for (const char* lSwitch : {"/HELP", "/?", "--help", "-h", "-HELP"}) {
    SCOPED_TRACE(lSwitch);
    const TRunResult lRun = Run({S(lSwitch), S("/NOGUI")});
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
    EXPECT_FALSE(lRun.Error.contains("does not exist")) << lRun.Error.toStdString();
    const qsizetype lUsage = lRun.Output.indexOf("Usage: korvalin /SCAN PATH... /NOGUI");
    const qsizetype lHelp = lRun.Output.indexOf("Help: ");
    ASSERT_GE(lUsage, 0) << lRun.Output.toStdString();
    EXPECT_GT(lHelp, lUsage) << lRun.Output.toStdString();
    EXPECT_TRUE(lRun.Output.contains("?contextid=30")) << lRun.Output.toStdString();
    // One line for each switch of a run without a window.
    const QList<QByteArray> lLines = lRun.Output.mid(lUsage, lHelp - lUsage).split('\n');
    for (const char* lDocumented : {"/SCAN",
                                    "/CSV",
                                    "/TEXT",
                                    "/XML",
                                    "/SQLITE",
                                    "/OPEN",
                                    "/COMPARE",
                                    "/NOUNITS",
                                    "/NOHEADERS",
                                    "/EXPAND",
                                    "/TITLE",
                                    "/FILTER",
                                    "/EXCLUDE",
                                    "/LOOP",
                                    "/EXCEL",
                                    "/PDF",
                                    "/PRINT",
                                    "/USECOLUMNS",
                                    "/EXPORTDRIVELIST",
                                    "/EMPTYRECYCLEBIN",
                                    "/DATE",
                                    "/NOGUI"})
      EXPECT_TRUE(std::any_of(lLines.cbegin() + 1, lLines.cend(),
                              [&](const QByteArray& pLine) { return pLine.trimmed().startsWith(lDocumented); }))
          << lDocumented << "\n"
          << lRun.Output.toStdString();
  }
  // Without -NOGUI "--help" and "-h" answer as "/HELP" does.
  const TRunResult lHelp = Run({S("/HELP")});
  for (const char* lSwitch : {"--help", "-h"}) {
    const TRunResult lRun = Run({S(lSwitch)});
    EXPECT_EQ(lRun.ExitCode, lHelp.ExitCode) << lSwitch << lRun.Error.toStdString();
    EXPECT_EQ(lRun.Output, lHelp.Output) << lSwitch;
    EXPECT_EQ(lRun.Error, lHelp.Error) << lSwitch;
  }
}

// Without a display and without /NOGUI the help is still the usage on standard output
// (the environment of these runs has no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM).
TEST_F(CommandLineRun, HelpWithoutADisplayPrintsTheUsageWithoutNoGui)
{
  struct TCase
  {
    QStringList Arguments;
    const char* Usage;
  };
  const TCase cCases[] = {
      {{S("--help")}, "Usage: korvalin /SCAN PATH... /NOGUI"},
      {{S("/HELP")}, "Usage: korvalin /SCAN PATH... /NOGUI"},
      {{S("/?")}, "Usage: korvalin /SCAN PATH... /NOGUI"},
      {{S("/SEARCH"), S("/?")}, "Usage: korvalin /SEARCH /NOGUI"},
      {{S("/SEARCH"), S("--help")}, "Usage: korvalin /SEARCH /NOGUI"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Arguments.join(u' ').toStdString());
    const TRunResult lRun = Run(lCase.Arguments);
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
    EXPECT_TRUE(lRun.Output.contains(lCase.Usage)) << lRun.Output.toStdString();
    EXPECT_FALSE(lRun.Output.contains("needs a display")) << lRun.Output.toStdString();
    EXPECT_FALSE(lRun.Error.contains("needs a display")) << lRun.Error.toStdString();
  }
}

// The switches named in backquotes in the README sections pHeadings ("/NAME", "/?"), each
// section up to the next heading. A section that is not found fails the calling test.
QStringList SwitchesTheReadmeNames(std::initializer_list<const char*> pHeadings)
{
  QFile lFile(ProjectPath(S("README.md")));
  if (!lFile.open(QIODevice::ReadOnly)) {
    ADD_FAILURE() << "README.md cannot be read";
    return {};
  }
  const QStringList lLines = QString::fromUtf8(lFile.readAll()).split(u'\n');
  QStringList lNames;
  for (const char* lHeading : pHeadings) {
    const qsizetype lStart = lLines.indexOf(QString::fromUtf8(lHeading));
    if (lStart < 0) {
      ADD_FAILURE() << "README.md has no section " << lHeading;
      continue;
    }
    QStringList lSection;
    for (qsizetype i = lStart + 1; i < lLines.size() && !lLines.at(i).startsWith(u'#'); ++i)
      lSection.append(lLines.at(i));
    // A code span may go on over a line break.
    const QString lText = lSection.join(u' ');
    static const QRegularExpression cSpan(S("`([^`]+)`"));
    static const QRegularExpression cSwitch(S("(?:^|\\s)(/[A-Z][A-Za-z0-9:]*|/\\?)(?=$|\\s|\\[)"));
    for (const QRegularExpressionMatch& lSpan : cSpan.globalMatch(lText))
      for (const QRegularExpressionMatch& lName : cSwitch.globalMatch(lSpan.captured(1)))
        if (!lNames.contains(lName.captured(1)))
          lNames.append(lName.captured(1));
  }
  return lNames;
}

// The switches of a usage text: the first column of each line below the usage line ("  " and
// the switch texts, separated from what they do by two spaces), split at ", " and spaces.
QStringList SwitchesOfTheUsage(const QByteArray& pOutput)
{
  QStringList lSwitches;
  const QStringList lLines = QString::fromUtf8(pOutput).split(u'\n');
  for (const QString& lLine : lLines) {
    if (!lLine.startsWith(S("  ")) || lLine.size() < 3 || lLine.at(2).isSpace())
      continue;
    const QString lColumn = lLine.mid(2).split(S("  ")).first();
    for (const QString& lWord : lColumn.split(QRegularExpression(S("[\\s,]+")), Qt::SkipEmptyParts))
      lSwitches.append(lWord);
  }
  return lSwitches;
}

// Every switch the README's reference of runs without a window and of remote targets names
// has a line of its own in "--help"'s usage, and every switch of its file search one in
// "/SEARCH /?"'s. The recipes and what a user must know first mix the two: each switch they
// name is in one of the two usages.
TEST_F(CommandLineRun, TheUsageListsEverySwitchTheReadmeNames)
{
  struct TCase
  {
    std::initializer_list<QStringList> Usages; // the arguments that print each usage
    std::initializer_list<const char*> Sections;
  };
  const QStringList cHelp = {S("--help")};
  const QStringList cSearchHelp = {S("/SEARCH"), S("/?")};
  const TCase cCases[] = {
      {{cHelp}, {"## Command line", "### Runs without a window", "### Remote targets"}},
      {{cSearchHelp}, {"### File search without a window"}},
      {{cHelp, cSearchHelp}, {"## Know this first", "## Recipes"}},
  };
  for (const TCase& lCase : cCases) {
    std::string lTrace;
    for (const char* lSection : lCase.Sections)
      lTrace += std::string(lSection) + "; ";
    SCOPED_TRACE(lTrace);
    const QStringList lDocumented = SwitchesTheReadmeNames(lCase.Sections);
    ASSERT_GE(lDocumented.size(), 5) << "the README's switch reference was not found";
    QStringList lListed;
    QByteArray lUsages;
    for (const QStringList& lArguments : lCase.Usages) {
      const TRunResult lRun = Run(lArguments);
      ASSERT_EQ(lRun.ExitCode, 0) << lArguments.join(u' ').toStdString() << lRun.Error.toStdString();
      lListed += SwitchesOfTheUsage(lRun.Output);
      lUsages += lRun.Output;
    }
    for (const QString& lName : lDocumented)
      EXPECT_TRUE(lListed.contains(lName)) << lName.toStdString() << " is not in the usage:\n" << lUsages.toStdString();
  }
}

// The help names the switches of remote sign-ins and says that a password on the command
// line is readable by every local user; the password itself is never echoed.
TEST_F(CommandLineRun, TheHelpSaysThatACommandLinePasswordIsVisibleInProc)
{
  const QByteArray lSecret = "help-Secret-4711";
  const TRunResult lRun =
      Run({S("/HELP"), S("/NOGUI"), S("/USERNAME"), S("bob"), S("/PASSWORD"), QString::fromLatin1(lSecret)});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
  const QList<QByteArray> lLines = lRun.Output.split('\n');
  const auto lLineOf = [&](const char* pSwitch) {
    const auto lFound = std::find_if(lLines.cbegin(), lLines.cend(), [&](const QByteArray& pLine) {
      return pLine.trimmed().startsWith(QByteArray(pSwitch) + ' ');
    });
    return lFound == lLines.cend() ? QByteArray() : *lFound;
  };
  EXPECT_FALSE(lLineOf("/USERNAME").isEmpty()) << lRun.Output.toStdString();
  EXPECT_FALSE(lLineOf("/ENCRYPTEDPASSWORD").isEmpty()) << lRun.Output.toStdString();
  EXPECT_TRUE(lLineOf("/PASSWORD").contains("/proc")) << lRun.Output.toStdString();
  EXPECT_FALSE(lRun.Output.contains(lSecret));
  EXPECT_FALSE(lRun.Error.contains(lSecret));
}

// A relative path to scan is taken against the working folder: the root is the one the
// absolute form gives, after "/SCAN" and as a free argument alike.
TEST_F(CommandLineRun, RelativePathsToScanAreTakenAgainstTheWorkingFolder)
{
  const QString lTree = MakeTree("work/x/sub", false);
  ASSERT_TRUE(QDir().mkpath(InHome(S("work/y"))));
  const QString lAbsoluteFile = InHome(S("absolute.xml"));
  const TRunResult lAbsolute = Run({S("/SCAN"), lTree, S("/NOGUI"), S("/XML"), lAbsoluteFile});
  ASSERT_EQ(lAbsolute.ExitCode, 0) << lAbsolute.Error.toStdString();
  const QString lRootPath = XmlRootPath(lAbsoluteFile);
  ASSERT_FALSE(lRootPath.isEmpty());

  const struct
  {
    const char* WorkingFolder;
    const char* Path;
  } cCases[] = {
      {"work/x/sub", "."},
      {"work/x", "sub"},
      {"work/x", "./sub/"},
      {"work/y", "../x/sub"},
  };
  int lNumber = 0;
  for (const auto& lCase : cCases)
    for (const bool lAfterScan : {true, false}) {
      SCOPED_TRACE(std::string(lCase.Path) + " in " + lCase.WorkingFolder + (lAfterScan ? " after /SCAN" : " alone"));
      const QString lFile = InHome(S("relative-%1.xml").arg(++lNumber));
      QStringList lArguments{S(lCase.Path), S("/NOGUI"), S("/XML"), lFile};
      if (lAfterScan)
        lArguments.prepend(S("/SCAN"));
      const TRunResult lRun = RunIn(InHome(S(lCase.WorkingFolder)), lArguments);
      EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
      EXPECT_EQ(XmlRootPath(lFile), lRootPath);
      ExpectTotals(XmlRootTotals(lFile), CountWithFind(lTree), "XML");
    }
}

// Arguments are file names as bytes: a folder to scan and a report whose names hold bytes
// that are not UTF-8 (or a character of the codec's byte block) are reached at exactly
// those bytes, and the report lists the folder.
TEST_F(CommandLineRun, ArgumentsWithBytesThatAreNotUtf8AreTakenAsTheirBytes)
{
  const struct
  {
    const char* Name;
    QByteArray Bytes;
  } cCases[] = {
      {"a byte 0xFF", QByteArrayLiteral("tree-\xFF")},
      {"a stray continuation byte", QByteArrayLiteral("tree-\x80-x")},
      {"a Latin-1 letter", QByteArrayLiteral("caf\xE9")},
      {"an overlong slash", QByteArrayLiteral("over\xC0\xAFlong")},
      {"a character of the byte block", QByteArrayLiteral("block-\xEE\xBE\x80")},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lName = DecodeFileName(lCase.Bytes);
    const QString lTree = InHome(lName);
    const TGeneratedTree lBuilt =
        BuildGeneratedTree(lTree, {S("--files"), S("20"), S("--dirs"), S("3"), S("--seed"), S("5")});
    ASSERT_TRUE(lBuilt.Built) << lBuilt.WhyNot;
    const QString lReport = InHome(lName + S(".csv"));
    const TRunResult lRun = Run({S("/SCAN"), lTree, S("/NOGUI"), S("/NOUNITS"), S("/CSV"), lReport});
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
    struct stat lStatus = {};
    const bool lFound = ::lstat(EncodeFileName(lReport).constData(), &lStatus) == 0;
    EXPECT_TRUE(lFound && S_ISREG(lStatus.st_mode)) << "no report at exactly the name given";
    // The report holds the folder's path as text, in UTF-8; Python is handed those bytes.
    const QString lPathAsWritten = DecodeFileName(lTree.toUtf8());
    ExpectTotals(CsvRootTotals(lReport, lPathAsWritten), CountWithFind(lTree), "CSV");
    // QTemporaryDir cannot remove such names.
    EXPECT_TRUE(RemoveTreeAt(EncodeFileName(lTree)));
    EXPECT_TRUE(RemoveTreeAt(EncodeFileName(lReport)));
  }
}

TEST_F(CommandLineRun, ExportDriveListWritesTheDrivesWithoutADialog)
{
  for (const char* lSwitch : {"/EXPORTDRIVELIST", "-ExportDrivesList"}) {
    const QString lCsv = InHome(S("lists/drives.csv"));
    QFile::remove(lCsv);
    const TRunResult lRun = Run({S(lSwitch), lCsv, S("/NOGUI")});
    EXPECT_EQ(lRun.ExitCode, 0) << lSwitch << lRun.Error.toStdString();
    const QList<QByteArray> lLines = ReadFile(lCsv).split('\n');
    ASSERT_GE(lLines.size(), 2) << lSwitch;
    EXPECT_EQ(lLines[0].trimmed(), QByteArray("\xEF\xBB\xBFName,Total Size,Free,% Free")) << lSwitch;
    EXPECT_TRUE(lLines[1].startsWith("/")) << lLines[1].toStdString(); // a drive's mount point
    EXPECT_FALSE(lRun.Output.contains("No valid command line option")) << lSwitch;
  }
}

TEST_F(CommandLineRun, APasswordIsShownNowhereInTheRun)
{
  const QString lTree = MakeTree("tree", false);
  const QString lSecret = S("s3cr3t-Pass");
  const QString lLog = InHome(S("debug.txt"));
  const QString lCsv = InHome(S("a.csv"));
  const TRunResult lRun = Run({S("/SCAN"), lTree, S("/NOGUI"), S("/USERNAME"), S("bob"), S("/PASSWORD"), lSecret,
                               S("/CSV"), lCsv, S("-DEBUGLOG"), lLog});
  const QByteArray lBytes = lSecret.toUtf8();
  EXPECT_FALSE(lRun.Output.contains(lBytes));
  EXPECT_FALSE(lRun.Error.contains(lBytes)) << lRun.Error.toStdString();
  const QByteArray lLogText = ReadFile(lLog);
  EXPECT_TRUE(lLogText.contains("Creating main form. Command Line: "));
  EXPECT_FALSE(lLogText.contains(lBytes));
  EXPECT_TRUE(QFileInfo::exists(lCsv));
}

// A switch whose value is missing or refused (a filter pattern that does not parse among
// them) ends the run before anything is scanned: a non-zero exit code and an error naming
// the switch, also where the export switch alone made the run silent.
TEST_F(CommandLineRun, ARefusedSwitchEndsTheRunBeforeAnyScanAndNamesTheSwitch)
{
  const QString lTree = MakeTree("tree", false);
  const QString lFolder = InHome(S("reports"));
  ASSERT_TRUE(QDir().mkpath(lFolder));
  struct TCase
  {
    QStringList Arguments;
    const char* Switch;
  };
  const TCase cCases[] = {
      {{S("/SCAN"), lTree, S("/SAVE")}, "/SAVE"},
      {{S("/SCAN"), lTree, S("/TEXT")}, "/TEXT"},
      {{S("/SCAN"), lTree, S("/TEXT"), S("/NOGUI")}, "/TEXT"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/CSV")}, "/CSV"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/CSV"), lFolder}, "/CSV"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/HTML")}, "/HTML"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/EXPAND"), S("abc"), S("/CSV"), InHome(S("e.csv"))}, "/EXPAND"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/SORTBY"), S("NoSuchColumn")}, "/SORTBY"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/USECOLUMNS"), S("Size,NoSuchColumn")}, "/USECOLUMNS"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/EXCLUDE"), S("/(/")}, "/EXCLUDE"},
      {{S("/SCAN"), lTree, S("/FILTER"), S("*.txt;/[a/i"), S("/CSV"), InHome(S("f.csv"))}, "/FILTER"},
  };
  int lNumber = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Arguments.join(u' ').toStdString());
    const QString lHistory = InHome(S("history-%1.sqlite").arg(++lNumber));
    const TRunResult lRun = RunBriefly(lCase.Arguments + QStringList{S("-ScanHistoryDatabase"), lHistory});
    EXPECT_GT(lRun.ExitCode, 0);
    EXPECT_TRUE(lRun.Error.contains(lCase.Switch)) << lRun.Error.toStdString();
    EXPECT_FALSE(lRun.Output.contains("Korvalin Report")) << lRun.Output.left(400).toStdString();
    EXPECT_EQ(ScansRecorded(lHistory), 0);
  }
  EXPECT_FALSE(QFileInfo::exists(InHome(S("e.csv"))));
  EXPECT_FALSE(QFileInfo::exists(InHome(S("f.csv"))));
  EXPECT_TRUE(QDir(lFolder).isEmpty());
}

// A switch that takes a value, followed by another switch or last on the command line, is
// refused with the code of a missing value and its own name before anything is scanned
// or written, also where a later export switch alone makes the run silent: "-TITLE /TEXT"
// once took "/TEXT" as the title, and the silent run waited for a report it never got.
// A published setting given without its value names the setting and ends the run too.
TEST_F(CommandLineRun, ASwitchWithoutItsValueIsRefusedByNameBeforeAnyScan)
{
  const QString lTree = MakeTree("tree", false);
  const QString lCsv = InHome(S("v.csv"));
  const QString lText = InHome(S("v.txt"));
  constexpr int cMissingValue = 88; // the exit code the README gives a missing or invalid value
  struct TCase
  {
    QStringList Arguments;
    int ExitCode; // 0: any code but 0
    const char* Message;
  };
  const TCase cCases[] = {
      {{S("/SCAN"), lTree, S("-TITLE"), S("/TEXT")}, cMissingValue, "-TITLE"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("-TITLE"), S("/TEXT"), lText}, cMissingValue, "-TITLE"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/CSV"), lCsv, S("/TITLE")}, cMissingValue, "/TITLE"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("-EXPORTTITLE"), S("-NOUNITS"), S("/CSV"), lCsv},
       cMissingValue,
       "-EXPORTTITLE"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/SUBJECT"), S("/CSV"), lCsv}, cMissingValue, "/SUBJECT"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/SORTBY"), S("/CSV"), lCsv}, cMissingValue, "/SORTBY"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/FILTER"), S("/CSV"), lCsv}, cMissingValue, "/FILTER"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("-EXCLUDE"), S("-NOHEADERS"), S("/CSV"), lCsv}, cMissingValue, "-EXCLUDE"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/COMPARE"), S("/CSV"), lCsv}, cMissingValue, "/COMPARE"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/LISTSEPARATOR"), S("/CSV"), lCsv}, cMissingValue, "/LISTSEPARATOR"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/EXPORTEDELEMENTS"), S("/CSV"), lCsv}, cMissingValue, "/EXPORTEDELEMENTS"},
      {{S("/SCAN"), lTree, S("/NOGUI"), S("/CSV"), lCsv, S("/IMPORTPATTERNS")}, cMissingValue, "/IMPORTPATTERNS"},
      {{S("/NOGUI"), S("/OPEN"), S("/CSV"), lCsv}, cMissingValue, "/OPEN"},
      {{S("/SCAN"), lTree, S("-NumberOfTopFiles"), S("/TEXT")}, 0, "NumberOfTopFiles"},
  };
  int lNumber = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Arguments.join(u' ').toStdString());
    const QString lHistory = InHome(S("history-%1.sqlite").arg(++lNumber));
    // The setting first: a switch last on the command line stays last.
    const TRunResult lRun = RunBriefly(QStringList{S("-ScanHistoryDatabase"), lHistory} + lCase.Arguments);
    if (lCase.ExitCode != 0)
      EXPECT_EQ(lRun.ExitCode, lCase.ExitCode);
    else
      EXPECT_GT(lRun.ExitCode, 0);
    EXPECT_TRUE(lRun.ErrorText().contains(lCase.Message)) << lRun.ErrorText().toStdString();
    EXPECT_FALSE(lRun.Output.contains("Korvalin Report")) << lRun.Output.left(400).toStdString();
    EXPECT_EQ(ScansRecorded(lHistory), 0);
    EXPECT_FALSE(QFileInfo::exists(lCsv));
    EXPECT_FALSE(QFileInfo::exists(lText));
  }
  // A value that only looks like a switch is still a value.
  const TRunResult lTitled = RunBriefly({S("/SCAN"), lTree, S("/NOGUI"), S("/TITLE"), S("-dash"), S("/CSV"), lCsv});
  EXPECT_EQ(lTitled.ExitCode, 0) << lTitled.ErrorText().toStdString();
  EXPECT_TRUE(QFileInfo::exists(lCsv));
}

// A value that is missing, that the switch cannot take or that begins or ends with a
// typographic quote is refused with the code of an invalid value and a message naming the
// switch and the value, before anything is scanned or written: "/EXPAND abc" and "/CSV"
// alone ended with 1, "-NumberOfTopFiles xyz" named "True", and "/CSV „err/q2.csv“" wrote
// its report into a folder "„err" of the working folder. "/EXPAND" alone expands fully.
TEST_F(CommandLineRun, AMissingInvalidOrTypographicallyQuotedValueIsRefusedAndNothingIsWritten)
{
  const QString lTree = MakeTree("tree", false);
  const QString lWork = InHome(S("work"));
  ASSERT_TRUE(QDir().mkpath(lWork));
  const QString lCsv = InHome(S("i.csv"));
  constexpr int cInvalidValue = 88; // the exit code the README gives a missing or invalid value
  struct TCase
  {
    QStringList Arguments;
    QStringList Message; // each stands in standard error
  };
  const TCase cCases[] = {
      {{S("/EXPAND"), S("abc"), S("/CSV"), lCsv}, {S("/EXPAND"), S("\"abc\"")}},
      {{S("/CSV")}, {S("/CSV")}},
      {{S("-NumberOfTopFiles"), S("xyz"), S("/CSV"), lCsv}, {S("NumberOfTopFiles"), S("\"xyz\"")}},
      {{S("/CSV"), S("\u201Eerr/q2.csv\u201C")}, {S("Unsupported quotation marks: \u201Eerr/q2.csv\u201C")}},
      {{S("/TITLE"), S("\u201Cx\u201D"), S("/CSV"), lCsv}, {S("Unsupported quotation marks: \u201Cx\u201D")}},
      {{S("/CSV"), S("q3.csv\u201D")}, {S("Unsupported quotation marks: q3.csv\u201D")}},
      {{S("/USECOLUMNS"), S("Name,Bogus"), S("/CSV"), lCsv}, {S("/USECOLUMNS"), S("\"Bogus\"")}},
      {{S("/SORTBY"), S("Bogus"), S("/CSV"), lCsv}, {S("/SORTBY"), S("\"Bogus\"")}},
  };
  int lNumber = 0;
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Arguments.join(u' ').toStdString());
    const QString lHistory = InHome(S("history-%1.sqlite").arg(++lNumber));
    TProgramOptions lOptions = KorvalinRun::Options(fHome.path());
    lOptions.WorkingDirectory = lWork;
    lOptions.Timeout = std::chrono::seconds(30);
    const TRunResult lRun = KorvalinRun::Run(
        QStringList{S("-ScanHistoryDatabase"), lHistory, S("/SCAN"), lTree, S("/NOGUI")} + lCase.Arguments, lOptions);
    EXPECT_EQ(lRun.ExitCode, cInvalidValue) << lRun.ErrorText().toStdString();
    for (const QString& lPart : lCase.Message)
      EXPECT_TRUE(lRun.ErrorText().contains(lPart.toUtf8()))
          << lPart.toStdString() << " in " << lRun.ErrorText().toStdString();
    EXPECT_FALSE(lRun.Output.contains("Korvalin Report")) << lRun.Output.left(400).toStdString();
    EXPECT_EQ(ScansRecorded(lHistory), 0);
    EXPECT_FALSE(QFileInfo::exists(lCsv));
    EXPECT_TRUE(QDir(lWork).isEmpty())
        << QDir(lWork).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(u' ').toStdString();
  }
  // "/EXPAND" without a value is a full expand: the report is written.
  const TRunResult lFull = RunBriefly({S("/SCAN"), lTree, S("/NOGUI"), S("/CSV"), lCsv, S("/EXPAND")});
  EXPECT_EQ(lFull.ExitCode, 0) << lFull.ErrorText().toStdString();
  EXPECT_TRUE(QFileInfo::exists(lCsv));
}

// A size after "/EXPAND" makes rows of the folders of at least that size only: a scan
// smaller than it names its folder in the header and has no rows.
TEST_F(CommandLineRun, ASizeToExpandLeavesOutTheFoldersBelowIt)
{
  const QString lTree = InHome(S("small"));
  ASSERT_TRUE(QDir().mkpath(lTree + S("/sub")));
  {
    QFile lFile(lTree + S("/sub/a.txt"));
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lFile.write("some bytes"), 10);
  }
  const QString lCsv = InHome(S("s.csv"));
  const TRunResult lRun = RunBriefly({S("/SCAN"), lTree, S("/NOGUI"), S("/EXPAND"), S("500 MB"), S("/CSV"), lCsv});
  EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  const QByteArray lReport = ReadFile(lCsv);
  const qsizetype lHeader = lReport.indexOf("\nPath,");
  ASSERT_GE(lHeader, 0) << lReport.toStdString();
  EXPECT_TRUE(lReport.left(lHeader).contains(QFile::encodeName(lTree) + '/')) << lReport.toStdString();
  const qsizetype lRowsFrom = lReport.indexOf('\n', lHeader + 1);
  EXPECT_TRUE(lRowsFrom < 0 || lReport.mid(lRowsFrom).trimmed().isEmpty()) << lReport.toStdString();
}

// Two scans exported to XML alone become one group in the one file; to SQLite alone each
// goes into a file of its own, named from the given one, with a warning.
TEST_F(CommandLineRun, TwoScansGoIntoOneScanFileOrIntoOneSnapshotEach)
{
  const QString lTree = MakeTree("tree", false);
  const QString lSecond = lTree + S("/d00000");
  const QString lXml = InHome(S("two.xml"));
  const TRunResult lGrouped = RunBriefly({S("/SCAN"), lTree, lSecond, S("/NOGUI"), S("/XML"), lXml});
  EXPECT_EQ(lGrouped.ExitCode, 0) << lGrouped.ErrorText().toStdString();
  ExpectTotals(XmlRootTotals(lXml, lTree + u'/'), CountWithFind(lTree), "first root");
  ExpectTotals(XmlRootTotals(lXml, lSecond + u'/'), CountWithFind(lSecond), "second root");

  const QString lFolder = InHome(S("snapshots"));
  ASSERT_TRUE(QDir().mkpath(lFolder));
  const TRunResult lApart =
      RunBriefly({S("/SCAN"), lTree, lSecond, S("/NOGUI"), S("/SQLITE"), lFolder + S("/two.sqlite")});
  EXPECT_EQ(lApart.ExitCode, 0) << lApart.ErrorText().toStdString();
  EXPECT_TRUE(lApart.ErrorText().contains("Multiple scans can't be exported to a single SQLite file."))
      << lApart.ErrorText().toStdString();
  const QStringList lFiles = QDir(lFolder).entryList(QDir::Files);
  ASSERT_EQ(lFiles.size(), 2) << lFiles.join(u' ').toStdString();
  for (const QString& lFile : lFiles)
    EXPECT_EQ(Sqlite(lFolder + u'/' + lFile, "PRAGMA integrity_check"), QByteArray("ok")) << lFile.toStdString();
}

// An opened scan file ends the run by itself: one that cannot be read with its error and a
// non-zero code (also when only a later export switch makes the run silent), one whose
// root holds no folder as an empty root, after its export.
TEST_F(CommandLineRun, AnOpenedScanFileEndsTheRunWhetherItIsReadOrNot)
{
  const QString lFolder = InHome(S("folder"));
  ASSERT_TRUE(QDir().mkpath(lFolder));
  const auto lWrite = [this, &lFolder](const char* pName, const QStringList& pTypes) {
    QByteArray lText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    for (const QString& lType : pTypes)
      lText += "<Root Type=\"" + lType.toUtf8() + "\"><Path>" + QFile::encodeName(lFolder) + "</Path></Root>\n";
    QFile lFile(InHome(S(pName)));
    EXPECT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(lText);
    return lFile.fileName();
  };
  const QString lTwoRoots = lWrite("two-roots.xml", {S("TFileSystemRoot"), S("TFileSystemRoot")});
  const QString lUnknownType = lWrite("unknown-type.xml", {S("TEvilClass")});
  struct TCase
  {
    QStringList Arguments;
    int ExitCode;
    const char* Error;
    const char* Written;
  };
  const TCase cCases[] = {
      {{S("/OPEN"), lTwoRoots, S("/NOGUI")}, 1, "Extra content at the end of the document", nullptr},
      {{S("/OPEN"), lTwoRoots, S("/CSV"), InHome(S("a.csv"))}, 1, "Extra content at the end of the document", nullptr},
      {{S("/OPEN"), lUnknownType, S("/NOGUI")}, 0, "", nullptr},
      {{S("/OPEN"), lUnknownType, S("/NOGUI"), S("/CSV"), InHome(S("b.csv"))}, 0, "", "b.csv"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Arguments.join(u' ').toStdString());
    const TRunResult lRun = RunBriefly(lCase.Arguments);
    EXPECT_EQ(lRun.ExitCode, lCase.ExitCode) << lRun.Error.toStdString();
    EXPECT_TRUE(lRun.Error.contains(lCase.Error)) << lRun.Error.toStdString();
    if (lCase.Written) {
      EXPECT_TRUE(ReadFile(InHome(S(lCase.Written))).contains(QFile::encodeName(lFolder)));
    }
  }
  EXPECT_FALSE(QFileInfo::exists(InHome(S("a.csv"))));
}

// A snapshot address names its file as a path does, against the working folder, and
// "-FilesInTree" takes the value after it: neither leaves a path of its own to scan.
TEST_F(CommandLineRun, ASnapshotAddressAndFilesInTreeTakeTheirValuesAsPathsDo)
{
  const QString lTree = MakeTree("work/x", false);
  ASSERT_TRUE(QDir().mkpath(InHome(S("work/y"))));
  ASSERT_EQ(Run({S("/SCAN"), lTree, S("/NOGUI"), S("/SQLITE"), InHome(S("work/c.sqlite"))}).ExitCode, 0);
  const TCount lExpected = CountWithFind(lTree);
  const QStringList cCases[] = {
      {S("/SCAN"), S("sqlite:../c.sqlite")},
      {S("sqlite:../c.sqlite")},
      {S("/SCAN"), S("../x"), S("-FilesInTree"), S("true")},
      {S("/SCAN"), S("../x"), S("-FilesInTree"), S("false")},
  };
  int lNumber = 0;
  for (const QStringList& lCase : cCases) {
    SCOPED_TRACE(lCase.join(u' ').toStdString());
    const QString lFile = InHome(S("value-%1.xml").arg(++lNumber));
    const TRunResult lRun = RunIn(InHome(S("work/y")), lCase + QStringList{S("/NOGUI"), S("/XML"), lFile});
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
    ExpectTotals(XmlRootTotals(lFile), lExpected, "XML");
  }
}

// A file with three hard links: by default each link counts the file's whole space, as three
// files would; with the setting TrackHardLinksAndADS given on the command line the links
// share the space the file takes on disk, so the scan counts its blocks once, as du does.
TEST_F(CommandLineRun, HardLinksShareTheSpaceOfTheirFileOnlyWithTrackHardLinksAndADS)
{
  const QString lTree = InHome(S("links"));
  ASSERT_TRUE(QDir().mkpath(lTree + S("/sub")));
  {
    QFile lFile(lTree + S("/a.bin"));
    ASSERT_TRUE(lFile.open(QIODevice::NewOnly));
    ASSERT_EQ(lFile.write(QByteArray(40000, 'x')), 40000);
  }
  const QByteArray lFirst = QFile::encodeName(lTree + S("/a.bin"));
  ASSERT_EQ(::link(lFirst.constData(), QFile::encodeName(lTree + S("/sub/b.bin")).constData()), 0);
  ASSERT_EQ(::link(lFirst.constData(), QFile::encodeName(lTree + S("/c.bin")).constData()), 0);
  struct stat lStatus
  {
  };
  ASSERT_EQ(::stat(lFirst.constData(), &lStatus), 0);
  const qint64 lOnDisk = qint64(lStatus.st_blocks) * 512;
  ASSERT_GE(lOnDisk, 40000);

  const struct
  {
    const char* Name;
    QStringList Switches;
    bool Shared; // the links share the file's space
  } lCases[] = {
      {"default", {}, false},
      {"-TrackHardLinksAndADS", {S("-TrackHardLinksAndADS")}, true},
      {"-TrackHardLinksAndADS true", {S("-TrackHardLinksAndADS"), S("true")}, true},
      {"-TrackHardLinksAndADS false", {S("-TrackHardLinksAndADS"), S("false")}, false},
  };
  int lNumber = 0;
  for (const auto& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lCsv = InHome(S("links-%1.csv").arg(++lNumber));
    const TRunResult lRun =
        Run(QStringList{S("/SCAN"), lTree, S("/NOGUI"), S("/NOUNITS")} + lCase.Switches + QStringList{S("/CSV"), lCsv});
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
    const qint64 lRoot = CsvValue(lCsv, lTree + u'/', "Allocated");
    const qint64 lOneLink = CsvValue(lCsv, lTree + S("/sub/"), "Allocated");
    EXPECT_EQ(CsvValue(lCsv, lTree + u'/', "Size"), 3 * 40000); // every link counts its size
    EXPECT_EQ(lRoot, 3 * lOneLink);
    if (lCase.Shared)
      EXPECT_EQ(lOneLink, lOnDisk / 3);
    else
      EXPECT_GE(lOneLink, 40000);
  }
}

// A folder the run may not read is no empty folder: a run without a window names it on
// standard error, the report's error column holds its error, the run fails with that
// error's code, and the scan history records the scan as incomplete, the folder named with
// its error; the same tree with the folder open ends with code 0, says nothing and is a
// complete scan of the history. As
// root the run goes without the rights to pass over a file's mode (it stays root, so the
// program and its libraries are within its reach wherever the checkout lies).
TEST_F(CommandLineRun, AFolderTheRunMayNotReadIsNamedAndFailsTheRun)
{
  const bool lAsRoot = geteuid() == 0;
  const QStringList lWithoutOverride{S("--bounding-set=-dac_override,-dac_read_search"), S("--")};
  if (lAsRoot) {
    if (QStandardPaths::findExecutable(S("setpriv")).isEmpty())
      GTEST_SKIP() << "running as root without setpriv, which the run needs to go without the right to read any file";
    const TProgramRun lProbe = RunProgram(S("setpriv"), lWithoutOverride + QStringList{S("true")});
    if (!lProbe.Succeeded())
      GTEST_SKIP() << "setpriv may not drop the rights to read any file here: " << lProbe.Errors.toStdString();
  }
  const QString lTree = InHome(S("tree"));
  for (const char* lFile : {"top.txt", "open/a.txt", "closed/b.txt"}) {
    const QString lPath = lTree + u'/' + S(lFile);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(lPath).path()));
    QFile lOut(lPath);
    ASSERT_TRUE(lOut.open(QIODevice::WriteOnly));
    ASSERT_EQ(lOut.write("12345"), 5);
  }
  const QString lClosed = lTree + S("/closed");
  const auto lRunAsOwner = [&](const QStringList& pArguments) {
    if (!lAsRoot)
      return Run(pArguments);
    const TProgramRun lProgram =
        RunProgram(S("setpriv"), lWithoutOverride + QStringList{KorvalinExecutable()} + pArguments,
                   KorvalinRun::Options(fHome.path()));
    TRunResult lRun;
    EXPECT_TRUE(lProgram.Started && !lProgram.TimedOut);
    lRun.ExitCode = lProgram.ExitCode >= 0 ? lProgram.ExitCode : -2;
    lRun.Output = lProgram.Output;
    lRun.Error = lProgram.Errors;
    return lRun;
  };
  const struct
  {
    const char* Name;
    QFileDevice::Permissions ClosedMode;
    bool Fails;
  } cCases[] = {
      {"the folder closed", {}, true},
      {"the folder open", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner, false},
  };
  int lNumber = 0;
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    ASSERT_TRUE(QFile::setPermissions(lClosed, lCase.ClosedMode));
    const QString lCsv = InHome(S("unread-%1.csv").arg(++lNumber));
    const QString lHistory = InHome(S("unread-%1.sqlite").arg(lNumber));
    const TRunResult lRun = lRunAsOwner({S("/SCAN"), lTree, S("/NOGUI"), S("/NOUNITS"), S("/USECOLUMNS"),
                                         S("Path,Size,Error"), S("/CSV"), lCsv, S("-ScanHistoryDatabase"), lHistory});
    const QString lErrors = QString::fromUtf8(lRun.ErrorText());
    const QString lLine = lClosed + S("/: ");
    if (lCase.Fails) {
      EXPECT_GT(lRun.ExitCode, 0) << lErrors.toStdString();
      EXPECT_EQ(lErrors.count(lLine), 1) << lErrors.toStdString();
    } else {
      EXPECT_EQ(lRun.ExitCode, 0) << lErrors.toStdString();
      EXPECT_TRUE(lErrors.isEmpty()) << lErrors.toStdString();
    }
    // The report is written either way; its error column says what the folder's row is.
    const QString lScript = S("import csv,sys\n"
                              "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig',newline='')))\n"
                              "head=next(r for r in rows if r and r[0]=='Path')\n"
                              "row=next(r for r in rows if r and r[0]==sys.argv[2])\n"
                              "print(row[head.index(sys.argv[3])])\n");
    const TProgramRun lPython = RunProgram(S("python3"), {S("-c"), lScript, lCsv, lClosed + u'/', S("Error")});
    ASSERT_TRUE(lPython.Succeeded()) << lPython.Errors.toStdString();
    EXPECT_EQ(lPython.Output.trimmed().isEmpty(), !lCase.Fails) << lPython.Output.toStdString();
    if (lCase.Fails) {
      EXPECT_TRUE(lErrors.contains(lLine + QString::fromUtf8(lPython.Output.trimmed())))
          << lErrors.toStdString() << lPython.Output.toStdString();
    }
    // The scan is in the history either way, with the folder it could not read.
    EXPECT_EQ(Sqlite(lHistory, "SELECT COUNT(*) FROM SCANS"), "1");
    const QByteArray lUnread = Sqlite(lHistory, "SELECT u.PATH, u.ERROR FROM UNREAD_FOLDERS u JOIN SCANS s ON s.ID = "
                                                "u.SCAN_ID");
    if (lCase.Fails)
      EXPECT_EQ(lUnread, QFile::encodeName(lClosed) + "/|" + lPython.Output.trimmed());
    else
      EXPECT_EQ(lUnread, QByteArray());
  }
  ASSERT_TRUE(QFile::setPermissions(lClosed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

} // namespace
