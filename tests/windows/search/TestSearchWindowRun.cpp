// The built korvalin run from outside as the file search without a window: the paths of a
// CSV report read back with Python's csv module against what find finds, the search paths,
// unchecked paths, exclusions and conditions of the command line, and the bad command lines
// (a query that does not parse among them) that end the run with a message and a non-zero
// exit code before anything is written or deleted.
#include "core/files/Qiv.IO.Files.h"
#include "platform/Platform.FileNames.h"
#include "search/settings/Search.Options.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Prints the cells of the column "Path" of a CSV report, each followed by a NUL, read with
// Python's csv module: the rows after the header row whose only cell is "Path".
const char* const cReadCsvPaths = R"(import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))
start = next(i for i, row in enumerate(rows) if row == ['Path']) + 1
out = sys.stdout.buffer
for row in rows[start:]:
    if row:
        out.write(row[0].encode('utf-8') + b'\0')
)";

class SearchWindowRun : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fHome.isValid()); }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  KorvalinRun::TRun Run(const QStringList& pArguments) const
  {
    return KorvalinRun::Run(pArguments, KorvalinRun::Options(fHome.path()));
  }

  // The search of pQuery over pPaths written to "r.csv" with only the path column.
  KorvalinRun::TRun Search(const QString& pQuery, const QStringList& pPaths, const QStringList& pMore = {}) const
  {
    QStringList lArguments{S("/SEARCH"), S("/NOGUI"), S("/FILTER"), pQuery, S("/SCAN")};
    lArguments += pPaths;
    lArguments += pMore;
    lArguments += {S("/USECOLUMNS"), S("Fullpath"), S("/CSV"), InHome(S("r.csv"))};
    return Run(lArguments);
  }

  // The paths of the report pFile as Python's csv module reads them; a failure of the
  // reader fails the test.
  static QStringList CsvPaths(const QString& pFile)
  {
    const TProgramRun lRead = RunProgram(S("/usr/bin/python3"), {S("-c"), QString::fromUtf8(cReadCsvPaths), pFile});
    EXPECT_TRUE(lRead.Succeeded()) << lRead.Errors.toStdString();
    QStringList lPaths;
    for (const QByteArray& lPath : lRead.Output.split('\0'))
      if (!lPath.isEmpty())
        lPaths.append(QString::fromUtf8(lPath));
    return lPaths;
  }

  // What find prints for pArguments, each path decoded as the program decodes file names.
  static QStringList Find(const QStringList& pArguments)
  {
    const TProgramRun lFind = RunProgram(S("find"), pArguments + QStringList{S("-print0")});
    EXPECT_TRUE(lFind.Succeeded()) << lFind.Errors.toStdString();
    QStringList lPaths;
    for (const QByteArray& lPath : lFind.Output.split('\0'))
      if (!lPath.isEmpty())
        lPaths.append(DecodeFileName(lPath));
    return lPaths;
  }

  // Files below the home from "a/b.txt=12" (12 bytes).
  void MakeFiles(const QStringList& pEntries) const { ASSERT_TRUE(WriteSizedFiles(fHome.path(), pEntries)); }

  static QStringList Sorted(QStringList pList)
  {
    pList.sort();
    return pList;
  }

  QTemporaryDir fHome;
};

TEST_F(SearchWindowRun, TheCsvReportOfAHostileTreeHoldsThePathsFindFinds)
{
  if (const std::string lWhyNot = MakeTreeUnavailableReason(); !lWhyNot.empty())
    GTEST_SKIP() << lWhyNot;
  if (::access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/python3 is needed to read the CSV report";
  const QString lTree = InHome(S("T"));
  const TGeneratedTree lBuilt =
      BuildGeneratedTree(lTree, {S("--files"), S("300"), S("--dirs"), S("30"), S("--seed"), S("11"), S("--hostile")});
  ASSERT_FIXTURE(lBuilt.Outcome());
  // A link that leads back up: a walk that followed it would never end, or list files twice.
  ASSERT_EQ(::symlink("..", EncodeFileName(lTree + S("/d00000/up")).constData()), 0);

  const KorvalinRun::TRun lRun = Search(S("name:*.txt"), {lTree});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  const QStringList lReported = CsvPaths(InHome(S("r.csv")));
  const QStringList lFound = Find({lTree, S("-iname"), S("*.txt")});
  ASSERT_GT(lFound.size(), 20);
  EXPECT_EQ(lReported.size(), lFound.size());
  EXPECT_EQ(Sorted(lReported), Sorted(lFound));
  // Names that are not valid UTF-8 go only through descriptors.
  EXPECT_TRUE(RemoveTreeAt(EncodeFileName(lTree)));
}

TEST_F(SearchWindowRun, PathsExclusionsAndConditionsOfTheCommandLineChooseTheRows)
{
  if (::access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/python3 is needed to read the CSV report";
  MakeFiles({S("a/x.txt=10"), S("a/big.txt=5000"), S("a/.hidden.txt=30"), S("a/keep/k.txt=1"), S("b/y.txt=100"),
             S("b/sub/z.txt=7"), S("b/sub/deep/q.txt=8"), S("c/w.txt=3"), S("a/x.log=10")});
  const QString a = InHome(S("a")), b = InHome(S("b")), c = InHome(S("c"));
  const QString lPathList = InHome(S("paths.txt"));
  {
    QFile lFile(lPathList);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(EncodeFileName(a + S("\n\n") + c + S("\n")));
  }
  const QString lPatterns = InHome(S("patterns.txt"));
  {
    QFile lFile(lPatterns);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write("*.log\n");
  }
  struct TCase
  {
    const char* Name;
    QString Query;
    QStringList Paths;
    QStringList More;
    QStringList Expected; // relative to the home
  };
  const QList<TCase> lCases{
      {"several paths",
       S("name:*.txt"),
       {a, c},
       {},
       {S("a/.hidden.txt"), S("a/big.txt"), S("a/keep/k.txt"), S("a/x.txt"), S("c/w.txt")}},
      {"the paths of a path list",
       S("name:*.txt"),
       {lPathList},
       {},
       {S("a/.hidden.txt"), S("a/big.txt"), S("a/keep/k.txt"), S("a/x.txt"), S("c/w.txt")}},
      {"an unchecked path below a searched one", S("name:*.txt"), {b, S("-") + InHome(S("b/sub"))}, {}, {S("b/y.txt")}},
      {"exclude patterns",
       S("name:*.txt"),
       {a},
       {S("/EXCLUDE"), S("big*;.hidden*")},
       {S("a/keep/k.txt"), S("a/x.txt")}},
      {"a size condition", S("size:>=100"), {a, b}, {}, {S("a/big.txt"), S("b/y.txt")}},
      {"an attribute condition", S("attribute:h"), {a}, {}, {S("a/.hidden.txt")}},
      {"the patterns of a file instead of the query",
       S("name:*.txt"),
       {a},
       {S("/IMPORTPATTERNS"), lPatterns},
       {S("a/x.log")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    QFile::remove(InHome(S("r.csv")));
    const KorvalinRun::TRun lRun = Search(lCase.Query, lCase.Paths, lCase.More);
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    QStringList lRelative;
    for (const QString& lPath : CsvPaths(InHome(S("r.csv"))))
      lRelative.append(QDir(fHome.path()).relativeFilePath(lPath));
    EXPECT_EQ(Sorted(lRelative), lCase.Expected);
  }
}

TEST_F(SearchWindowRun, ABadCommandLineEndsTheRunWithItsReasonAndWritesNothing)
{
  MakeFiles({S("t/x.txt=1")});
  const QString lTree = InHome(S("t"));
  struct TCase
  {
    const char* Name;
    QStringList Switches;
    const char* Message;
  };
  const QList<TCase> lCases{
      {"a path list that does not exist", {S("/SCAN"), InHome(S("missing.txt"))}, "File not found"},
      {"a setting that does not exist",
       {S("/SCAN"), lTree, S("-NoSuchSetting"), S("5")},
       "The given property \"NoSuchSetting\" does not exist"},
      {"a value a setting does not take",
       {S("/SCAN"), lTree, S("/FollowReparsePoints"), S("perhaps")},
       "FollowReparsePoints"},
      {"a move without its folder", {S("/SCAN"), lTree, S("/MOVETO")}, "/MOVETO"},
      {"a copy whose folder is a switch", {S("/SCAN"), lTree, S("/COPYTO"), S("/NOGUI")}, "/COPYTO"},
      {"a move whose folder is empty",
       {S("/SCAN"), lTree, S("/MOVE"), QString()},
       "The destination path is not valid."},
      {"a zip whose file is another switch of the operation",
       {S("/SCAN"), lTree, S("/ZIP"), S("/RECYCLE")},
       "The destination path is not valid."},
      {"a second mail",
       {S("/SCAN"), lTree, S("/EMAIL"), S("a@example.org"), S("/EMAIL"), S("b@example.org")},
       "The command line option /EMAIL is allowed only once."},
      {"a mail only if found that is neither true nor false",
       {S("/SCAN"), lTree, S("/EMAILIFRESULTSFOUND"), S("perhaps")},
       "EMAILIFRESULTSFOUND"},
      {"a path list to import that does not exist",
       {S("/IMPORT"), InHome(S("missing.txt"))},
       "The system cannot find the file specified"},
      {"a folder as the path list to import", {S("/IMPORT"), lTree}, "Access is denied"},
      {"a settings file that does not exist",
       {S("/OPTIONS"), InHome(S("missing.xml")), S("/SCAN"), lTree},
       "The specified options file could not be loaded."},
      {"a query without a condition", {S("/SCAN"), lTree, S("/FILTER"), S("name:")}, "Search Configuration Incomplete"},
      {"a sort column that does not exist",
       {S("/SCAN"), lTree, S("/SORTBY"), S("NoSuchColumn")},
       "Unknown Column \"NoSuchColumn\"."},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lReport = InHome(S("r.csv"));
    QFile::remove(lReport);
    const KorvalinRun::TRun lRun = Run(QStringList{S("/SEARCH"), S("/NOGUI"), S("/FILTER"), S("name:*.txt")} +
                                       lCase.Switches + QStringList{S("/CSV"), lReport});
    EXPECT_NE(lRun.ExitCode, 0);
    EXPECT_TRUE(lRun.ErrorText().contains(lCase.Message)) << lRun.ErrorText().toStdString();
    EXPECT_FALSE(QFile::exists(lReport));
    // No temporary report beside it either.
    EXPECT_EQ(QDir(fHome.path()).entryList({S("*.csv*"), S(".*.csv*")}, QDir::Files | QDir::Hidden), QStringList());
  }
}

// -NOUTF8BOM is taken by the search as by a scan; a search path that is not there is named
// on standard error and fails the run with the code a scan of it gives, before anything is
// written; "/NAME" that names no setting or switch is such a path, not an unknown setting.
TEST_F(SearchWindowRun, NoUtf8BomAndMissingPathsAreTakenAsAScanTakesThem)
{
  MakeFiles({S("t/x.txt=1")});
  const QString lTree = InHome(S("t"));
  const QString lReport = InHome(S("r.csv"));

  const KorvalinRun::TRun lPlain =
      Run({S("/SEARCH"), S("/NOGUI"), S("-NOUTF8BOM"), S("/FILTER"), S("name:*.txt"), S("/SCAN"), lTree});
  EXPECT_EQ(lPlain.ExitCode, 0) << lPlain.ErrorText().toStdString();
  EXPECT_FALSE(lPlain.Output.startsWith("\xEF\xBB\xBF"));
  EXPECT_TRUE(lPlain.Output.contains("x.txt")) << lPlain.Output.toStdString();
  EXPECT_FALSE(lPlain.Error.startsWith("\xEF\xBB\xBF"));

  const QString lMissing = InHome(S("no-such-folder"));
  const KorvalinRun::TRun lScan = Run({S("/SCAN"), lMissing, S("/NOGUI"), S("/CSV"), lReport});
  ASSERT_GT(lScan.ExitCode, 0) << lScan.ErrorText().toStdString();
  EXPECT_FALSE(QFile::exists(lReport));
  // Nothing exists at the top-level path of this name: it is a path, not a setting.
  const QString lTopLevel = u'/' + QFileInfo(fHome.path()).fileName() + S("-missing");
  ASSERT_FALSE(QFileInfo::exists(lTopLevel));
  struct TCase
  {
    QStringList Paths;
    QString Named;
    bool Searched; // another path is there and is searched
  };
  const TCase cCases[] = {
      {{lMissing}, lMissing, false},
      {{lTopLevel}, lTopLevel, false},
      {{lTree, lMissing}, lMissing, true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Paths.join(u' ').toStdString());
    QFile::remove(lReport);
    const KorvalinRun::TRun lRun =
        Run(QStringList{S("/SEARCH"), S("/NOGUI"), S("/FILTER"), S("name:*.txt"), S("/SCAN")} + lCase.Paths +
            QStringList{S("/CSV"), lReport});
    EXPECT_EQ(lRun.ExitCode, lScan.ExitCode) << lRun.ErrorText().toStdString();
    EXPECT_TRUE(lRun.ErrorText().contains(lCase.Named.toUtf8())) << lRun.ErrorText().toStdString();
    EXPECT_FALSE(lRun.ErrorText().contains("does not exist")) << lRun.ErrorText().toStdString();
    EXPECT_EQ(QFile::exists(lReport), lCase.Searched);
  }
}

// A query whose value does not read ends the run with the position of that value and the
// exit code of an invalid value, before anything is searched, written or deleted: once the
// value became a bound that selected every item, and /DELETE removed the tree. A date
// written year first means that date.
TEST_F(SearchWindowRun, AQueryThatDoesNotParseEndsTheRunAtItsPositionAndDeletesNothing)
{
  MakeFiles({S("t/old.txt=10"), S("t/new.txt=20"), S("t/ANDROID.txt=30")});
  const QString lTree = InHome(S("t"));
  {
    QFile lOld(InHome(S("t/old.txt")));
    ASSERT_TRUE(lOld.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lOld.setFileTime(QDateTime(QDate(2020, 6, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
  }
  const QStringList lAll{S("ANDROID.txt"), S("new.txt"), S("old.txt")};
  struct TCase
  {
    const char* Query;
    const char* Position;
  };
  const QList<TCase> lCases{
      {"size:!=abc", "Position 8: \"abc\" is no size"},
      {"size:>10XB", "Position 7: \"10XB\" is no size"},
      {"created:>zzz", "Position 10: \"zzz\" is no date"},
      {"modified:2024-13-45", "Position 10: \"2024-13-45\" is no date"},
      {"name:ANDROID.txt", "Position 6: The property \"name:\" has no value"},
      {"ext:txt (name:old", "Position 9: the bracket that opens here is not closed"},
      {"name:old) ext:txt", "Position 9: the bracket here closes no open bracket"},
      {"name:old OR", "Position 10: \"OR\" has no condition after it"},
  };
  const QString lReport = InHome(S("r.csv"));
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Query);
    const KorvalinRun::TRun lRun = Run({S("/SEARCH"), S("/NOGUI"), S("/FILTER"), QString::fromUtf8(lCase.Query),
                                        S("/SCAN"), lTree, S("/CSV"), lReport, S("/DELETE")});
    EXPECT_EQ(lRun.ExitCode, 88) << lRun.ErrorText().toStdString();
    EXPECT_TRUE(lRun.ErrorText().contains(QByteArray("Failed to parse: ") + lCase.Query))
        << lRun.ErrorText().toStdString();
    EXPECT_TRUE(lRun.ErrorText().contains(lCase.Position)) << lRun.ErrorText().toStdString();
    EXPECT_EQ(Sorted(QDir(lTree).entryList(QDir::Files)), lAll);
    EXPECT_FALSE(QFile::exists(lReport));
  }
  // What the values say: the file modified before 2021, and the quoted name.
  const KorvalinRun::TRun lOlder =
      Run({S("/SEARCH"), S("/NOGUI"), S("/FILTER"), S("modified:<2021-01-01"), S("/SCAN"), lTree, S("/DELETE")});
  EXPECT_EQ(lOlder.ExitCode, 0) << lOlder.ErrorText().toStdString();
  EXPECT_EQ(Sorted(QDir(lTree).entryList(QDir::Files)), (QStringList{S("ANDROID.txt"), S("new.txt")}));
  const KorvalinRun::TRun lQuoted =
      Run({S("/SEARCH"), S("/NOGUI"), S("/FILTER"), S("name:\"ANDROID.txt\""), S("/SCAN"), lTree, S("/DELETE")});
  EXPECT_EQ(lQuoted.ExitCode, 0) << lQuoted.ErrorText().toStdString();
  EXPECT_EQ(QDir(lTree).entryList(QDir::Files), QStringList{S("new.txt")});
}

// SORTBY orders the rows of the report by the column given, largest first for sizes and
// counts, else ascending.
TEST_F(SearchWindowRun, TheRowsOfTheReportFollowTheSortColumnInItsDirection)
{
  if (::access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/python3 is needed to read the CSV report";
  MakeFiles(
      {S("s/c.txt=20"), S("s/e.txt=3"), S("s/a.txt=300"), S("s/d.txt=4000"), S("s/b.txt=1"), S("s/sub/f.txt=50")});
  struct TCase
  {
    const char* Column;
    QStringList Expected; // relative to the home
  };
  const QList<TCase> lCases{
      {"Size", {S("s/d.txt"), S("s/a.txt"), S("s/sub/f.txt"), S("s/c.txt"), S("s/e.txt"), S("s/b.txt")}},
      {"Name", {S("s/a.txt"), S("s/b.txt"), S("s/c.txt"), S("s/d.txt"), S("s/e.txt"), S("s/sub/f.txt")}},
      {"Fullpath", {S("s/a.txt"), S("s/b.txt"), S("s/c.txt"), S("s/d.txt"), S("s/e.txt"), S("s/sub/f.txt")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Column);
    QFile::remove(InHome(S("r.csv")));
    const KorvalinRun::TRun lRun =
        Search(S("name:*.txt"), {InHome(S("s"))}, {S("/SORTBY"), QString::fromLatin1(lCase.Column)});
    ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    QStringList lRelative;
    for (const QString& lPath : CsvPaths(InHome(S("r.csv"))))
      lRelative.append(QDir(fHome.path()).relativeFilePath(lPath));
    EXPECT_EQ(lRelative, lCase.Expected);
  }
}

// EXPORTTITLE, with the environment's variables in it, is the title line of the report.
TEST_F(SearchWindowRun, TheReportCarriesTheTitleOfTheCommandLine)
{
  MakeFiles({S("t/x.txt=1")});
  TProgramOptions lOptions = KorvalinRun::Options(fHome.path());
  lOptions.Environment.emplace_back(QByteArray("KORVALIN_RUN_NAME"), QByteArray("nightly"));
  const QString lReport = InHome(S("r.csv"));
  const KorvalinRun::TRun lRun =
      KorvalinRun::Run({S("/SEARCH"), S("/NOGUI"), S("/FILTER"), S("name:*.txt"), S("/SCAN"), InHome(S("t")),
                        S("/EXPORTTITLE"), S("Sweep %KORVALIN_RUN_NAME% of t"), S("/CSV"), lReport},
                       lOptions);
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  QString lText = TFile::ReadText(lReport);
  if (lText.startsWith(QChar(0xFEFF)))
    lText.remove(0, 1);
  EXPECT_EQ(lText.section(S("\r\n"), 0, 0), S("Sweep nightly of t"));
}

TEST_F(SearchWindowRun, APathListAndAReportWithoutHeadersHoldTheRowsAsAsked)
{
  MakeFiles({S("p/one.txt=1"), S("p/two.txt=2"), S("p/sub/three.txt=3"), S("p/skip.dat=4")});
  const QString lList = InHome(S("paths.txt"));
  const QString lReport = InHome(S("plain.csv"));
  const KorvalinRun::TRun lRun =
      Run({S("/SEARCH"), S("/NOGUI"), S("/FILTER"), S("name:*.txt"), S("/SCAN"), InHome(S("p")), S("/USECOLUMNS"),
           S("Fullpath,Size"), S("/NOHEADERS"), S("/NOUNITS"), S("/LISTSEPARATOR"), S("TAB"), S("/EXPORTPATHSLIST"),
           lList, S("/CSV"), lReport});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  // The path list: one path a line.
  QStringList lPaths = TFile::ReadText(lList).split(QRegularExpression(S("\\r?\\n")), Qt::SkipEmptyParts);
  EXPECT_EQ(Sorted(lPaths),
            (QStringList{InHome(S("p/one.txt")), InHome(S("p/sub/three.txt")), InHome(S("p/two.txt"))}));
  // The report: no header, a tab between path and size in bytes.
  QStringList lRows = TFile::ReadText(lReport).split(S("\r\n"), Qt::SkipEmptyParts);
  EXPECT_EQ(Sorted(lRows), (QStringList{S("\"") + InHome(S("p/one.txt")) + S("\"\t1"),
                                        S("\"") + InHome(S("p/sub/three.txt")) + S("\"\t3"),
                                        S("\"") + InHome(S("p/two.txt")) + S("\"\t2")}));
}

TEST_F(SearchWindowRun, TheSearchPathsOfASettingsFileAreSearched)
{
  if (::access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/python3 is needed to read the CSV report";
  MakeFiles({S("kept/in.txt=1"), S("kept/skip/out.txt=1"), S("other/not.txt=1")});
  const QString lSettings = InHome(S("saved.xml"));
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  lOptions->ScanPaths = {InHome(S("kept")), S("-") + InHome(S("kept/skip"))};
  lOptions->WriteOptions(lSettings);
  // The run reads only a settings file no one else may write, whatever the umask made it.
  ASSERT_EQ(::chmod(EncodeFileName(lSettings).constData(), 0600), 0);

  const KorvalinRun::TRun lRun = Run({S("/SEARCH"), S("/NOGUI"), S("/OPTIONS"), lSettings, S("/FILTER"),
                                      S("name:*.txt"), S("/USECOLUMNS"), S("Fullpath"), S("/CSV"), InHome(S("r.csv"))});
  ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
  EXPECT_EQ(CsvPaths(InHome(S("r.csv"))), QStringList{InHome(S("kept/in.txt"))});
}

// Settings files given to a run without a user: the run acts on one only when no one but
// the user could have written it; otherwise it ends with the reason before it searches.
TEST_F(SearchWindowRun, ASettingsFileOthersCouldWriteIsRefusedBeforeTheSearch)
{
  if (::access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/python3 is needed to read the CSV report";
  MakeFiles({S("kept/in.txt=1")});
  struct TCase
  {
    const char* Name;
    mode_t Mode;
    bool ThroughLink;
    bool Accepted;
  };
  const QList<TCase> lCases{
      {"the user's own private file", 0600, false, true},
      {"a file the group can write", 0620, false, false},
      {"a file others can write", 0602, false, false},
      {"a link to a file others can write", 0602, true, false},
  };
  int lNumber = 0;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lSettings = InHome(S("saved%1.xml").arg(++lNumber));
    const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
    lOptions->ScanPaths = {InHome(S("kept"))};
    lOptions->WriteOptions(lSettings);
    ASSERT_EQ(::chmod(EncodeFileName(lSettings).constData(), lCase.Mode), 0);
    QString lGiven = lSettings;
    if (lCase.ThroughLink) {
      lGiven = InHome(S("link%1.xml").arg(lNumber));
      ASSERT_EQ(::symlink(EncodeFileName(lSettings).constData(), EncodeFileName(lGiven).constData()), 0);
    }
    const QString lReport = InHome(S("r.csv"));
    QFile::remove(lReport);
    const KorvalinRun::TRun lRun = Run({S("/SEARCH"), S("/NOGUI"), S("/OPTIONS"), lGiven, S("/FILTER"), S("name:*.txt"),
                                        S("/USECOLUMNS"), S("Fullpath"), S("/CSV"), lReport});
    if (lCase.Accepted) {
      ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
      EXPECT_EQ(CsvPaths(lReport), QStringList{InHome(S("kept/in.txt"))});
    } else {
      EXPECT_NE(lRun.ExitCode, 0);
      const QString lErrors = QString::fromUtf8(lRun.ErrorText());
      EXPECT_TRUE(lErrors.contains(S("is not used for an unattended run"))) << lErrors.toStdString();
      EXPECT_TRUE(lErrors.contains(lGiven)) << lErrors.toStdString();
      EXPECT_FALSE(QFile::exists(lReport));
    }
  }
}

// A settings archive is read through its one settings entry, whatever folder and letter
// case the entry's name has in the archive; an archive without it is refused with the
// reason.
TEST_F(SearchWindowRun, TheSettingsEntryOfAnArchiveIsReadWhateverItsFolderAndCase)
{
  if (::access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/python3 is needed to make the archive and read the CSV report";
  MakeFiles({S("kept/in.txt=1"), S("other/out.txt=1")});
  const QString lSettings = InHome(S("saved.xml"));
  const Ref<TFileSearchOptions> lOptions = Make<TFileSearchOptions>();
  lOptions->ScanPaths = {InHome(S("kept"))};
  lOptions->WriteOptions(lSettings);
  struct TCase
  {
    const char* Name;
    QString EntryName;   // the settings file's name in the archive
    const char* Refusal; // nullptr: the settings are read
  };
  const QList<TCase> lCases{
      {"an entry in a folder, in other letters", S("Saved/filesearchoptions.XML"), nullptr},
      {"no settings entry", S("Saved/OtherOptions.xml"),
       "No matching file named \"FileSearchOptions.xml\" found in the given zip archive."},
  };
  int lNumber = 0;
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lArchive = InHome(S("saved%1.zip").arg(++lNumber));
    const TProgramRun lZip = RunProgram(
        S("/usr/bin/python3"), {S("-c"),
                                S("import sys, zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                  "    z.writestr('Notes/readme.txt', 'x')\n    z.write(sys.argv[2], sys.argv[3])\n"),
                                lArchive, lSettings, lCase.EntryName});
    ASSERT_TRUE(lZip.Succeeded()) << lZip.Errors.toStdString();
    ASSERT_EQ(::chmod(EncodeFileName(lArchive).constData(), 0600), 0);
    const QString lReport = InHome(S("r.csv"));
    QFile::remove(lReport);
    const KorvalinRun::TRun lRun = Run({S("/SEARCH"), S("/NOGUI"), S("/OPTIONS"), lArchive, S("/FILTER"),
                                        S("name:*.txt"), S("/USECOLUMNS"), S("Fullpath"), S("/CSV"), lReport});
    if (!lCase.Refusal) {
      ASSERT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
      EXPECT_EQ(CsvPaths(lReport), QStringList{InHome(S("kept/in.txt"))});
    } else {
      EXPECT_NE(lRun.ExitCode, 0);
      EXPECT_TRUE(lRun.ErrorText().contains(lCase.Refusal)) << lRun.ErrorText().toStdString();
      EXPECT_FALSE(QFile::exists(lReport));
    }
    // Nothing of the archive was unpacked beside it.
    EXPECT_FALSE(QFileInfo::exists(InHome(S("Saved"))));
    EXPECT_FALSE(QFileInfo::exists(InHome(S("Notes"))));
  }
}

// The path list one run writes, imported by another, gives back the rows of the first
// run's report, without any folder being searched again.
TEST_F(SearchWindowRun, AnImportedPathListGivesTheRowsOfTheRunThatWroteIt)
{
  if (::access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/python3 is needed to read the CSV report";
  MakeFiles({S("p/one.txt=1"), S("p/sub/two.txt=2"), S("p/sub/deep/three.txt=3"), S("p/other.dat=4")});
  const QString lList = InHome(S("paths.txt"));
  const KorvalinRun::TRun lSearch = Search(S("name:*.txt"), {InHome(S("p"))}, {S("/EXPORTPATHSLIST"), lList});
  ASSERT_EQ(lSearch.ExitCode, 0) << lSearch.ErrorText().toStdString();
  const QStringList lSearched = CsvPaths(InHome(S("r.csv")));
  ASSERT_EQ(lSearched.size(), 3);
  // The imported rows are the list's, not what the folder holds now.
  MakeFiles({S("p/later.txt=5")});

  const QString lReport = InHome(S("imported.csv"));
  const KorvalinRun::TRun lImport =
      Run({S("/SEARCH"), S("/NOGUI"), S("/IMPORT"), lList, S("/USECOLUMNS"), S("Fullpath"), S("/CSV"), lReport});
  ASSERT_EQ(lImport.ExitCode, 0) << lImport.ErrorText().toStdString();
  EXPECT_EQ(Sorted(CsvPaths(lReport)), Sorted(lSearched));
}

// The cells of the columns "Path", "Size", "Allocated" and "Last Modified" of a CSV report,
// read with Python's csv module: each row's cells joined by a unit separator, a NUL after
// each.
const char* const cReadCsvSizes = R"(import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig', newline='')))
start = next(i for i, row in enumerate(rows) if row and row[0] == 'Path')
head = rows[start]
cols = [head.index(name) for name in ('Path', 'Size', 'Allocated', 'Last Modified')]
out = sys.stdout.buffer
for row in rows[start + 1:]:
    if row:
        out.write('\x1f'.join(row[c] for c in cols).encode('utf-8') + b'\0')
)";

// A path list written by one run and imported by another: every kind of entry a list
// meets comes back as the item the file system holds (its size and allocation read from
// the entry itself, a large sparse file among them), a name that is no UTF-8 reaches the
// same entry, a name that no line can hold is named when the list is written, and a
// listed path that is gone is a scan error of the import, not a row.
TEST_F(SearchWindowRun, APathListCarriesEveryNameAndTheImportReadsTheEntries)
{
  if (::access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/python3 is needed to read the CSV report";
  MakeFiles({S("p/small.txt=5"), S("p/dir/in.txt=3")});
  const QString lBig = InHome(S("p/big.bin"));
  {
    QFile lFile(lBig);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_TRUE(lFile.resize(11 * 1024 * 1024)); // sparse: far fewer blocks than bytes
    lFile.seek(4096);
    lFile.write("data");
  }
  // A date no run of the test meets by chance.
  const timespec lTimes[2] = {{981173106, 0}, {981173106, 0}}; // 3 Feb 2001
  ASSERT_EQ(::utimensat(AT_FDCWD, EncodeFileName(InHome(S("p/small.txt"))).constData(), lTimes, 0), 0);
  const QString lBadName = InHome(S("p/")) + DecodeFileName(QByteArray("bad\xFF\xFE.txt"));
  const QString lBreakName = InHome(S("p/line\nbreak.txt"));
  // The temporary folder cannot remove a name that is no UTF-8 itself.
  struct TRemoveAtEnd
  {
    QString Name;
    ~TRemoveAtEnd() { ::unlink(EncodeFileName(Name).constData()); }
  } lRemoveBadName{lBadName};
  for (const QString& lName : {lBadName, lBreakName}) {
    const int lHandle = ::open(EncodeFileName(lName).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(lHandle, 0) << lName.toStdString();
    ASSERT_EQ(::write(lHandle, "1234567", 7), 7);
    ::close(lHandle);
  }
  const auto lSizes = [](const QString& pReport) {
    const TProgramRun lRead = RunProgram(S("/usr/bin/python3"), {S("-c"), QString::fromUtf8(cReadCsvSizes), pReport});
    EXPECT_TRUE(lRead.Succeeded()) << lRead.Errors.toStdString();
    QMap<QString, QStringList> lRows;
    for (const QByteArray& lRow : lRead.Output.split('\0'))
      if (!lRow.isEmpty()) {
        const QStringList lCells = QString::fromUtf8(lRow).split(QChar(0x1F));
        lRows.insert(lCells.value(0), lCells.mid(1));
      }
    return lRows;
  };
  const QStringList lColumns{S("/USECOLUMNS"), S("Fullpath,Size,Allocated,LastChange"), S("/NOUNITS")};

  const QString lList = InHome(S("paths.txt"));
  const KorvalinRun::TRun lSearch = Search(S("name:*"), {InHome(S("p"))}, {S("/EXPORTPATHSLIST"), lList});
  ASSERT_EQ(lSearch.ExitCode, 0) << lSearch.ErrorText().toStdString();
  // The name with a line break is counted and named, never dropped in silence.
  EXPECT_TRUE(lSearch.ErrorText().contains("1 item(s)")) << lSearch.ErrorText().toStdString();
  EXPECT_TRUE(lSearch.ErrorText().contains("break.txt")) << lSearch.ErrorText().toStdString();
  // The list holds the name's own bytes.
  const QByteArray lListBytes = [&] {
    QFile lFile(lList);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }();
  EXPECT_TRUE(lListBytes.contains(EncodeFileName(lBadName) + "\r\n")) << lListBytes.toStdString();
  // A folder (the search lists files only) and a path that is gone since.
  const QString lGone = InHome(S("p/gone.txt"));
  {
    QFile lFile(lList);
    ASSERT_TRUE(lFile.open(QIODevice::Append));
    lFile.write(EncodeFileName(InHome(S("p/dir"))) + "\r\n" + EncodeFileName(lGone) + "\r\n");
  }

  const QString lReport = InHome(S("imported.csv"));
  const KorvalinRun::TRun lImport =
      Run(QStringList{S("/SEARCH"), S("/NOGUI"), S("/IMPORT"), lList} + lColumns + QStringList{S("/CSV"), lReport});
  // The gone path fails the run and is named.
  EXPECT_NE(lImport.ExitCode, 0);
  EXPECT_TRUE(lImport.ErrorText().contains(EncodeFileName(lGone))) << lImport.ErrorText().toStdString();
  const QMap<QString, QStringList> lRows = lSizes(lReport);
  struct TCase
  {
    const char* Name;
    QString Path;
    bool Folder;
  };
  const QList<TCase> lCases = {
      {"a small file", InHome(S("p/small.txt")), false},
      {"an 11 MiB sparse file", lBig, false},
      {"a folder", InHome(S("p/dir")), true},
      {"a name that is no UTF-8", lBadName, false},
      {"a file in the folder", InHome(S("p/dir/in.txt")), false},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    struct stat lStat;
    ASSERT_EQ(::lstat(EncodeFileName(lCase.Path).constData(), &lStat), 0);
    ASSERT_TRUE(lRows.contains(lCase.Path)) << QStringList(lRows.keys()).join(u'|').toStdString();
    if (lCase.Folder)
      continue;
    EXPECT_EQ(lRows[lCase.Path].value(0), QString::number(lStat.st_size));
    EXPECT_EQ(lRows[lCase.Path].value(1), QString::number(int64_t(lStat.st_blocks) * 512));
    EXPECT_FALSE(lRows[lCase.Path].value(2).isEmpty());
  }
  EXPECT_TRUE(lRows[InHome(S("p/small.txt"))].value(2).contains(S("2001")))
      << lRows[InHome(S("p/small.txt"))].value(2).toStdString();
  EXPECT_FALSE(lRows.contains(lBreakName));
  // The gone path is no result row: at most the error list's row, without a size.
  EXPECT_TRUE(lRows.value(lGone).value(0).isEmpty());
}

// A path list with groups of files (a group's name line, then its members indented by
// three blanks) gives every member as a row of the report, each group's row above them.
TEST_F(SearchWindowRun, AnImportedPathListWithGroupsGivesEveryMember)
{
  if (::access("/usr/bin/python3", X_OK) != 0)
    GTEST_SKIP() << "/usr/bin/python3 is needed to read the CSV report";
  MakeFiles({S("g/a.txt=1"), S("g/b.txt=1"), S("g/sub/c.txt=2"), S("g/d.txt=2")});
  const QStringList lMembers{InHome(S("g/a.txt")), InHome(S("g/b.txt")), InHome(S("g/d.txt")),
                             InHome(S("g/sub/c.txt"))};
  const QString lList = InHome(S("groups.txt"));
  {
    QFile lFile(lList);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    lFile.write(EncodeFileName(S("a.txt\n   ") + lMembers[0] + S("\n   ") + lMembers[1] + S("\n\nc.txt\n   ") +
                               lMembers[3] + S("\n   ") + lMembers[2] + S("\n")));
  }
  const QString lReport = InHome(S("imported.csv"));
  const KorvalinRun::TRun lImport =
      Run({S("/SEARCH"), S("/NOGUI"), S("/IMPORT"), lList, S("/USECOLUMNS"), S("Fullpath"), S("/CSV"), lReport});
  ASSERT_EQ(lImport.ExitCode, 0) << lImport.ErrorText().toStdString();
  // Each group's own row has no one path: its members' paths differ.
  QStringList lPaths = CsvPaths(lReport);
  EXPECT_EQ(lPaths.removeAll(S("[multiple]")), 2);
  EXPECT_EQ(Sorted(lPaths), lMembers);
}

} // namespace
