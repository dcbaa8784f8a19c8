// The built korvalin run from outside without a window, as a user at a terminal or a script
// meets it: the dialogs of a silent run on standard error.
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class WindowlessRunConsole : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fHome.isValid());
    if (const std::string lWhyNot = MakeTreeUnavailableReason(); !lWhyNot.empty())
      GTEST_SKIP() << lWhyNot;
    fTree = InHome(S("tree"));
    const TGeneratedTree lTree =
        BuildGeneratedTree(fTree, {S("--files"), S("300"), S("--dirs"), S("30"), S("--seed"), S("11")});
    if (!lTree.Built)
      GTEST_SKIP() << lTree.WhyNot;
  }

  QString InHome(const QString& pName) const { return fHome.path() + u'/' + pName; }

  TProgramOptions Options() const { return KorvalinRun::Options(fHome.path()); }

  // The whole run of korvalin (started, ended, not killed by the guard).
  static TProgramRun RunKorvalin(const QStringList& pArguments, const TProgramOptions& pOptions)
  {
    const TProgramRun lRun = RunProgram(QStringLiteral(KORVALIN_EXECUTABLE), pArguments, pOptions);
    EXPECT_TRUE(lRun.Started && !lRun.TimedOut) << pArguments.join(u' ').toStdString();
    return lRun;
  }

  static qsizetype Occurrences(const QByteArray& pText, const QByteArray& pPart) { return pText.count(pPart); }

  QTemporaryDir fHome;
  QString fTree;
};

// Every dialog of a silent run is a line on standard error, once, and answered at once:
// standard output holds the reports only.
TEST_F(WindowlessRunConsole, EveryDialogOfASilentRunReachesStandardErrorOnce)
{
  struct TCase
  {
    const char* Name;
    QStringList Arguments;
    QList<QByteArray> Texts; // each on standard error once
    bool Fails;
  };
  const TCase cCases[] = {
      {"a warning: several scans into one snapshot",
       {S("/SCAN"), fTree, fTree + S("/d00000"), S("/NOGUI"), S("/SQLITE"), InHome(S("c.sqlite"))},
       {"Multiple scans can't be exported to a single SQLite file.",
        "Korvalin will create separate files and deduce their names."},
       false},
      {"an error: an unknown column",
       {S("/SCAN"), fTree, S("/NOGUI"), S("/USECOLUMNS"), S("Size,Bogus"), S("/CSV"), InHome(S("a.csv"))},
       {"Unknown Column \"Bogus\"."},
       true},
      {"an error: a medium without an exporter",
       {S("/SCAN"), fTree, S("/NOGUI"), S("/HTML"), InHome(S("r.html"))},
       {"no exporter for HTML"},
       true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const TProgramRun lRun = RunKorvalin(lCase.Arguments, Options());
    if (lCase.Fails)
      EXPECT_GT(lRun.ExitCode, 0);
    else
      EXPECT_EQ(lRun.ExitCode, 0) << lRun.Errors.toStdString();
    for (const QByteArray& lText : lCase.Texts) {
      EXPECT_EQ(Occurrences(lRun.Errors, lText), 1) << lText.toStdString() << "\n" << lRun.Errors.toStdString();
      EXPECT_EQ(Occurrences(lRun.Output, lText), 0) << lText.toStdString() << "\n" << lRun.Output.toStdString();
    }
  }
  // The warned-about scans were written all the same, each to a file of its own.
  EXPECT_TRUE(QFileInfo(InHome(S("c.sqlite"))).isFile());
  EXPECT_EQ(QDir(fHome.path()).entryList({S("c_*.sqlite")}, QDir::Files).size(), 1);
}

} // namespace
