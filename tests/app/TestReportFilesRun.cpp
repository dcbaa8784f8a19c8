// The built korvalin run from outside without a display, on how its report files are
// opened and written: a link at the report's path, the views' pictures, several runs writing
// one new report at once, a full disk, and the temporary files a killed run left beside a
// report.
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

using TReportRunResult = KorvalinRun::TRun;

// A switch of the command line and the report file it writes; Scans: the report is of a
// scan (else the switch writes its file without one).
struct TReportMedium
{
  const char* Switch;
  const char* FileName;
  bool Scans = true;
};

class ReportFilesRun : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fHome.isValid());
    fTree = InHome(S("tree"));
    const TGeneratedTree lTree =
        BuildGeneratedTree(fTree, {S("--files"), S("60"), S("--dirs"), S("6"), S("--seed"), S("3")});
    ASSERT_FIXTURE(lTree.Outcome());
  }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  TReportRunResult RunExport(const TReportMedium& pMedium, const QString& pTarget) const
  {
    QStringList lArguments;
    if (pMedium.Scans)
      lArguments << S("/SCAN") << fTree;
    lArguments << S("/NOGUI") << S("/NOUNITS") << S(pMedium.Switch) << pTarget;
    return KorvalinRun::Run(lArguments, KorvalinRun::Options(fHome.path()));
  }

  static QByteArray ReadBytes(const QString& pPath)
  {
    QFile lFile(pPath);
    return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
  }

  static void WriteBytes(const QString& pPath, const QByteArray& pBytes)
  {
    QFile lFile(pPath);
    ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lFile.write(pBytes), pBytes.size());
  }

  QTemporaryDir fHome;
  QString fTree;
};

// A link at the path of a report: an appending writer refuses it and names it; a medium
// that writes a temporary file and renames it replaces the link. The link's target is
// never written, whether it exists or not.
TEST_F(ReportFilesRun, ALinkAtTheReportPathIsRefusedOrReplacedNeverWrittenThrough)
{
  const struct
  {
    TReportMedium Medium;
    bool Replaced;
  } cCases[] = {
      {{"/CSV", "link.csv"}, false},
      {{"/TEXT", "link.txt"}, false},
      {{"/HTML", "link.html"}, false},
      {{"/PDF", "link.pdf"}, true},
      {{"/XML", "link.xml"}, true},
      {{"/SQLITE", "link.sqlite"}, true},
      {{"/EXCEL", "link.xlsx"}, true},
      // The drive list appends to its text and CSV files by default.
      {{"/EXPORTDRIVELIST", "link.csv", false}, false},
      {{"/EXPORTDRIVESLIST", "link.txt", false}, false},
  };
  const QByteArray cSecret("keep me as I am\n");
  int lNumber = 0;
  for (const auto& lCase : cCases)
    for (const bool lDangling : {false, true}) {
      SCOPED_TRACE(std::string(lCase.Medium.Switch) + (lDangling ? " to a missing file" : " to a file"));
      const QString lFolder = InHome(S("links-%1").arg(++lNumber));
      ASSERT_TRUE(QDir().mkpath(lFolder));
      const QString lSecret = lFolder + S("/secret");
      if (!lDangling)
        WriteBytes(lSecret, cSecret);
      const QString lLink = lFolder + u'/' + S(lCase.Medium.FileName);
      ASSERT_TRUE(QFile::link(lSecret, lLink));

      const TReportRunResult lRun = RunExport(lCase.Medium, lLink);
      if (lDangling)
        EXPECT_FALSE(QFileInfo::exists(lSecret));
      else
        EXPECT_EQ(ReadBytes(lSecret).left(200).toStdString(), cSecret.toStdString());
      if (lCase.Replaced) {
        EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
        EXPECT_FALSE(QFileInfo(lLink).isSymLink());
        EXPECT_GT(QFileInfo(lLink).size(), 0);
      } else {
        EXPECT_EQ(lRun.ExitCode, 5);
        EXPECT_TRUE(lRun.Error.contains(QFile::encodeName(lLink))) << lRun.Error.toStdString();
        EXPECT_TRUE(lRun.Error.contains("symbolic link")) << lRun.Error.toStdString();
        EXPECT_TRUE(QFileInfo(lLink).isSymLink());
      }
    }
}

// Without a display the charts and treemaps write their pictures all the same (drawn
// offscreen), at the unattended size; GIF, which nothing here writes, is refused with the
// reason and leaves no file.
TEST_F(ReportFilesRun, TheViewsWriteTheirPicturesWithoutADisplay)
{
  const TReportMedium cPictures[] = {{"/PIECHART", "pie.png"},
                                     {"/BARCHART", "bars.bmp"},
                                     {"/TREEMAP", "map.jpg"},
                                     {"/EXTENSIONSPIECHART", "extensions.png"},
                                     {"/USERSCHART", "owners.png"}};
  for (const TReportMedium& lPicture : cPictures) {
    SCOPED_TRACE(lPicture.Switch);
    const QString lTarget = InHome(S(lPicture.FileName));
    const TReportRunResult lRun = RunExport(lPicture, lTarget);
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.ErrorText().toStdString();
    EXPECT_EQ(QImage(lTarget).size(), QSize(800, 800));
  }
  const QString lGif = InHome(S("pie.gif"));
  const TReportRunResult lRun = RunExport({"/PIECHART", "pie.gif"}, lGif);
  EXPECT_NE(lRun.ExitCode, 0);
  EXPECT_TRUE(lRun.ErrorText().contains("Pictures cannot be written as \"gif\" files"))
      << lRun.ErrorText().toStdString();
  EXPECT_FALSE(QFileInfo::exists(lGif));
}

// Four runs that create one new CSV report at the same time: one makes the file, the
// others append to it, each report whole after the other (one byte-order mark, at the
// start).
TEST_F(ReportFilesRun, RunsCreatingOneNewReportAtOnceKeepEveryReport)
{
  const QString lCsv = InHome(S("shared.csv"));
  // The shell starts the four runs at once and fails when one of them fails.
  const QString lScript = S("p=''; for i in 1 2 3 4; do \"$0\" /SCAN \"$1\" /NOGUI /NOUNITS /CSV \"$2\" & p=\"$p $!\"; "
                            "done; s=0; for x in $p; do wait $x || s=1; done; exit $s");
  const TProgramRun lRuns =
      RunProgram(S("sh"), {S("-c"), lScript, KorvalinExecutable(), fTree, lCsv}, KorvalinRun::Options(fHome.path()));
  ASSERT_TRUE(lRuns.Succeeded()) << lRuns.Errors.toStdString();
  const QByteArray lText = ReadBytes(lCsv);
  EXPECT_TRUE(lText.startsWith("\xEF\xBB\xBF"));
  EXPECT_EQ(lText.count("\xEF\xBB\xBF"), 1);
  // Each report has one row of the scanned folder itself, and its rows follow it.
  const QByteArray lRootRow = "\r\n\"" + QFile::encodeName(fTree) + "/\",";
  EXPECT_EQ(lText.count(lRootRow), 4) << lText.left(600).toStdString();
}

// A full disk: the run ends with 112 and says which file could not be written and why;
// the former report is left as it was and nothing else is left beside it. The disk is a
// small tmpfs in a mount namespace of the run's own (a user namespace, so no root is
// needed).
TEST_F(ReportFilesRun, AFullDiskIsNamedWithItsCauseAndLosesNothing)
{
  if (!RunProgram(S("unshare"), {S("-Urm"), S("true")}).Succeeded())
    GTEST_SKIP() << "no user and mount namespaces can be made here";
  const TReportMedium cCases[] = {{"/CSV", "a.csv"}, {"/TEXT", "a.txt"}, {"/PDF", "a.pdf"}, {"/XML", "a.xml"}};
  // In the namespace: a 256 KiB tmpfs on $1 holding the former report $2 (one whole page,
  // so that nothing more fits into it) and a file that fills the rest; then the run (its
  // errors into $3); then its exit code, the names in the folder and the report.
  const QString lScript =
      S("set -e; mount -t tmpfs -o size=256k tmpfs \"$1\"; head -c 4096 /dev/zero | tr '\\0' - > \"$1/$2\"; "
        "cat /dev/zero > \"$1/filler\" 2>/dev/null || true; d=\"$1\"; n=\"$2\"; e=\"$3\"; shift 3; set +e; "
        "\"$@\" > /dev/null 2> \"$e\"; echo \"exit=$?\"; ls -A \"$d\"; cat \"$d/$n\"");
  for (const TReportMedium& lCase : cCases) {
    SCOPED_TRACE(lCase.Switch);
    const QString lFull = InHome(S("full"));
    ASSERT_TRUE(QDir().mkpath(lFull));
    const QString lErrors = InHome(S("errors.txt"));
    const QString lTarget = lFull + u'/' + S(lCase.FileName);
    const TProgramRun lRun =
        RunProgram(S("unshare"),
                   {S("-Urm"), S("sh"), S("-c"), lScript, S("sh"), lFull, S(lCase.FileName), lErrors,
                    KorvalinExecutable(), S("/SCAN"), fTree, S("/NOGUI"), S("/NOUNITS"), S(lCase.Switch), lTarget},
                   KorvalinRun::Options(fHome.path()));
    ASSERT_TRUE(lRun.Succeeded()) << lRun.Errors.toStdString();
    const QList<QByteArray> lLines = lRun.Output.split('\n');
    ASSERT_GE(lLines.size(), 4) << lRun.Output.toStdString();
    EXPECT_EQ(lLines[0].toStdString(), "exit=112");
    const QByteArray lError = ReadBytes(lErrors);
    EXPECT_TRUE(lError.contains(QFile::encodeName(lTarget))) << lError.toStdString();
    EXPECT_TRUE(lError.contains("There is not enough space on the disk.")) << lError.toStdString();
    // The folder holds the former report and the filler, nothing else; the report is the
    // former one.
    const QByteArray lNames = lRun.Output.mid(lLines[0].size() + 1);
    EXPECT_EQ(lNames.toStdString(), std::string(lCase.FileName) + "\nfiller\n" + std::string(4096, '-'));
  }
}

// A temporary file that a killed run left beside a report (the writers' names: "." + the
// report's name + a random number in hexadecimal + ".tmp") is removed by the next export
// of that report; one that a running writer holds (locked) is left alone.
TEST_F(ReportFilesRun, TheNextExportRemovesTheTemporaryFilesAKilledRunLeft)
{
  const TReportMedium cCases[] = {
      {"/CSV", "r.csv"}, {"/TEXT", "r.txt"},      {"/PDF", "r.pdf"},
      {"/XML", "r.xml"}, {"/SQLITE", "r.sqlite"}, {"/EXCEL", "r.xlsx"},
  };
  for (const TReportMedium& lCase : cCases) {
    SCOPED_TRACE(lCase.Switch);
    const QString lName = S(lCase.FileName);
    const QString lLeft = InHome(u'.' + lName + S(".4f2a9c01d3b7e655.tmp"));
    const QString lHeld = InHome(u'.' + lName + S(".be0d5c3a1f296e47.tmp"));
    WriteBytes(lLeft, "half a report");
    WriteBytes(lHeld, "a report being written");
    const int lHolder = ::open(QFile::encodeName(lHeld).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lHolder, 0);
    ASSERT_EQ(::flock(lHolder, LOCK_EX | LOCK_NB), 0);

    const TReportRunResult lRun = RunExport(lCase, InHome(lName));
    ::close(lHolder);
    EXPECT_EQ(lRun.ExitCode, 0) << lRun.Error.toStdString();
    EXPECT_GT(QFileInfo(InHome(lName)).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(lLeft));
    EXPECT_EQ(ReadBytes(lHeld).toStdString(), "a report being written");
    QFile::remove(lHeld);
  }
}

} // namespace
