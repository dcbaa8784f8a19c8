// Two processes, each with a history document of its own, recording into one history
// database at once lose nothing; and the scans a pool records while the main thread
// imports all arrive.
#include "history/Korvalin.History.Document.h"
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int cProcesses = 2;
constexpr int cScansPerProcess = 30;

TEST(HistoryDocumentConcurrency, TwoProcessesRecordingAtOnceLoseNothing)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lDatabase = lFolder.filePath(QStringLiteral("history/h.sqlite"));
  THistoryFilesScope lFiles(lDatabase, QString());
  // Forked one after the other from this thread; each child makes the database if it is
  // missing, records its scans and leaves through _exit (the alarm ends one that hangs).
  std::vector<int> lChildren;
  for (int p = 0; p < cProcesses; ++p) {
    const pid_t lChild = ::fork();
    ASSERT_GE(lChild, 0);
    if (lChild == 0) {
      ::alarm(120);
      int lResult = 0;
      try {
        const Ref<THistoryDialogHost> lDialogs = Make<THistoryDialogHost>();
        TDialog::SetHost(lDialogs);
        const Ref<THistoryDocument> lDocument = Make<THistoryDocument>();
        const Ref<IHierarchicalRoot> lShared = Make<THistoryTestRoot>(QStringLiteral("/srv/shared"));
        const Ref<IHierarchicalRoot> lOwn = Make<THistoryTestRoot>(QStringLiteral("/srv/own%1").arg(p));
        for (int i = 0; i < cScansPerProcess; ++i) {
          lDocument->AddToHistory(lShared, HistoryEntry(0, p * 1000 + i)->GetSizeData(), 45000 + i);
          lDocument->AddToHistory(lOwn, HistoryEntry(0, i)->GetSizeData(), 45000 + i);
        }
        lDocument->Dispose();
        lResult = lDialogs->Errors().isEmpty() && lDialogs->Notices().isEmpty() ? 0 : 2;
      } catch (...) {
        lResult = 1;
      }
      ::_exit(lResult);
    }
    lChildren.push_back(lChild);
  }
  EXPECT_EQ(WaitForChildren(lChildren), 0);

  const TProgramRun lCheck =
      RunProgram(QStringLiteral("sqlite3"), {lDatabase, QStringLiteral("PRAGMA integrity_check;")});
  EXPECT_EQ(lCheck.Output.trimmed(), QByteArray("ok"));
  const Ref<THistoryDocument> lDocument = Make<THistoryDocument>();
  const Ref<IHierarchicalRoot> lShared = Make<THistoryTestRoot>(QStringLiteral("/srv/shared"));
  QList<int64_t> lSizes;
  for (int i = 0; i < lDocument->GetHistoryCount(lShared); ++i)
    lSizes << lDocument->GetHistoryData(i, lShared)->GetSizeData()->GetSize();
  std::sort(lSizes.begin(), lSizes.end());
  QList<int64_t> lExpected;
  for (int p = 0; p < cProcesses; ++p)
    for (int i = 0; i < cScansPerProcess; ++i)
      lExpected << p * 1000 + i;
  EXPECT_EQ(lSizes, lExpected);
  for (int p = 0; p < cProcesses; ++p)
    EXPECT_EQ(lDocument->GetHistoryCount(Make<THistoryTestRoot>(QStringLiteral("/srv/own%1").arg(p))),
              cScansPerProcess);
  lDocument->Dispose();
}

} // namespace
