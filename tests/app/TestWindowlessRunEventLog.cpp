// The built korvalin run without a window leaves the text of each dialog it does not show in
// the event log "Application", with the type of the dialog's kind: a warning of a silent run
// as a warning entry, an error as an error entry.
#include "core/system/Qiv.WindowsEventLog.h"
#include "platform/Platform.EventLog.h"
#include "tests/app/KorvalinRunSupport.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the program twice without a window on a generated tree, then reads back the event log
// entries the runs left. The fixture makes the tree in a temporary folder, which also takes the
// exported files and the log's store. KORVALIN_EVENTLOG_ROOT ties both sides together: the runs
// get it in their environment, and the test sets it to the same folder in its own process before
// it opens the log.
class WindowlessRunEventLog : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fHome.isValid());
    // A skip in SetUp also keeps the test body from running, so a machine that cannot make the
    // tree reports no failure.
    if (const std::string lWhyNot = MakeTreeUnavailableReason(); !lWhyNot.empty())
      GTEST_SKIP() << lWhyNot;
    fTree = fHome.path() + S("/tree");
    const TGeneratedTree lTree =
        BuildGeneratedTree(fTree, {S("--files"), S("50"), S("--dirs"), S("5"), S("--seed"), S("3")});
    ASSERT_FIXTURE(lTree.Outcome());
  }

  QTemporaryDir fHome;
  QString fTree;
};

} // namespace

TEST_F(WindowlessRunEventLog, DialogsNotShownLeaveTheirTextsInTheApplicationLog)
{
  const QString lStore = fHome.path() + S("/eventlog");
  TProgramOptions lOptions = KorvalinRun::Options(fHome.path());
  lOptions.Environment.emplace_back(QByteArrayLiteral("KORVALIN_EVENTLOG_ROOT"), EncodeFileName(lStore));
  // Two roots, the tree and its folder d00000, go to one SQLite file: this brings the warning, yet
  // the exit code must stay 0.
  const TProgramRun lWarned = RunProgram(
      KorvalinExecutable(),
      {S("/SCAN"), fTree, fTree + S("/d00000"), S("/NOGUI"), S("/SQLITE"), fHome.path() + S("/c.sqlite")}, lOptions);
  ASSERT_TRUE(lWarned.Started && !lWarned.TimedOut);
  EXPECT_EQ(lWarned.ExitCode, 0) << lWarned.Errors.toStdString();
  const TProgramRun lFailed = RunProgram(
      KorvalinExecutable(),
      {S("/SCAN"), fTree, S("/NOGUI"), S("/USECOLUMNS"), S("Size,Bogus"), S("/CSV"), fHome.path() + S("/a.csv")},
      lOptions);
  ASSERT_TRUE(lFailed.Started && !lFailed.TimedOut);
  EXPECT_GT(lFailed.ExitCode, 0);

  const TScopedEnvironmentVariable lRoot("KORVALIN_EVENTLOG_ROOT", EncodeFileName(lStore));
  TQIVEventLog lLog(QStringLiteral("Application"), QStringLiteral("Reader"));
  const uint32_t lCount = lLog.Entries();
  ASSERT_GT(lCount, 0u);
  int lWarnings = 0;
  int lErrors = 0;
  // Entries with other texts are passed over. The exact counts below fail on a dialog logged twice
  // as well as on one not logged.
  for (const auto& lEntry : lLog.ReadLogEntries(1, lCount)) {
    const QString& lText = lEntry->MessageText();
    if (lText.startsWith(S("Multiple scans can't be exported to a single SQLite file.\r\n\r\nExporting multiple"))) {
      EXPECT_EQ(lEntry->EventType(), EVENTLOG_WARNING_TYPE);
      ++lWarnings;
    } else if (lText.contains(S("Unknown Column \"Bogus\"."))) {
      EXPECT_EQ(lEntry->EventType(), EVENTLOG_ERROR_TYPE) << lText.toStdString();
      ++lErrors;
    }
  }
  EXPECT_EQ(lWarnings, 1);
  EXPECT_EQ(lErrors, 1);
}
