// Several writers recording into one history database at once lose nothing: threads with
// connections of their own, and processes, coordinated by SQLite's locks and the busy
// time-out.
#include "tests/history/HistoryTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int cWriters = 4;
constexpr int cScansPerWriter = 25;

// Records the scans of writer pWriter: every writer shares one root and has one of its own.
void RecordScans(const QString& pDatabase, int pWriter)
{
  for (int i = 0; i < cScansPerWriter; ++i) {
    const TDateTime lDate = 45000 + pWriter + i / 1000.0;
    THistoryDatabaseReaderWriter::WriteRootHistoryData(pDatabase, QStringLiteral("//srv/shared"),
                                                       HistoryEntry(lDate, pWriter * 1000 + i), {}, 0);
    THistoryDatabaseReaderWriter::WriteRootHistoryData(pDatabase, QStringLiteral("//srv/own%1").arg(pWriter),
                                                       HistoryEntry(lDate, i, 0, 0, 0, QStringLiteral("(-)*.tmp")), {},
                                                       1);
  }
}

// Every scan arrived: the shared root holds all sizes once, each own root its own.
void ExpectAllScans(const QString& pDatabase)
{
  const TProgramRun lRun =
      RunProgram(QStringLiteral("sqlite3"), {pDatabase, QStringLiteral("PRAGMA integrity_check;")});
  EXPECT_EQ(lRun.Output.trimmed(), QByteArray("ok"));

  const Ref<THistoryTestOwner> lOwner = Make<THistoryTestOwner>();
  THistorySettingsScope lSettings(pDatabase);
  const Ref<THistoryDataList> lShared =
      THistoryDataList::Create(Make<THistoryTestRoot>(QStringLiteral("//srv/shared")), lOwner);
  lShared->LoadFromDatabase(pDatabase, {});
  QList<int64_t> lSizes;
  for (const Ref<IHistoryData>& lData : lShared->ToArray())
    lSizes << lData->GetSizeData()->GetSize();
  std::sort(lSizes.begin(), lSizes.end());
  QList<int64_t> lExpected;
  for (int w = 0; w < cWriters; ++w)
    for (int i = 0; i < cScansPerWriter; ++i)
      lExpected << w * 1000 + i;
  EXPECT_EQ(lSizes, lExpected);
  for (int w = 0; w < cWriters; ++w) {
    const Ref<THistoryDataList> lOwn =
        THistoryDataList::Create(Make<THistoryTestRoot>(QStringLiteral("//srv/own%1").arg(w)), lOwner);
    lOwn->LoadFromDatabase(pDatabase, QStringLiteral("(-)*.tmp"));
    EXPECT_EQ(lOwn->GetCount(), cScansPerWriter) << w;
    lOwn->Dispose();
  }
  lShared->Dispose();
}

TEST(HistoryDatabaseConcurrency, ThreadsRecordingAtOnceLoseNothing)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lDatabase = lFolder.filePath(QStringLiteral("h.sqlite"));
  THistoryDatabaseReaderWriter::CreateHistoryDatabase(lDatabase);
  std::atomic<int> lReady{0};
  std::atomic<int> lFailures{0};
  std::vector<std::thread> lThreads;
  for (int w = 0; w < cWriters; ++w)
    lThreads.emplace_back([&, w] {
      lReady.fetch_add(1);
      while (lReady.load() < cWriters)
        std::this_thread::yield();
      try {
        RecordScans(lDatabase, w);
      } catch (...) {
        lFailures.fetch_add(1);
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lFailures.load(), 0);
  ExpectAllScans(lDatabase);
}

TEST(HistoryDatabaseConcurrency, ProcessesRecordingAtOnceLoseNothing)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lDatabase = lFolder.filePath(QStringLiteral("h.sqlite"));
  THistoryDatabaseReaderWriter::CreateHistoryDatabase(lDatabase);
  // The children are forked one after the other from this thread while no other thread of
  // the test runs: a fork while another thread holds a lock (the allocator's, in sanitizer
  // builds) leaves that lock taken in the child. They then record side by side, each
  // leaving through _exit, and die by the alarm should one hang.
  std::vector<int> lChildren;
  for (int w = 0; w < cWriters; ++w) {
    const pid_t lChild = ::fork();
    ASSERT_GE(lChild, 0);
    if (lChild == 0) {
      ::alarm(120);
      int lResult = 0;
      try {
        RecordScans(lDatabase, w);
      } catch (...) {
        lResult = 1;
      }
      ::_exit(lResult);
    }
    lChildren.push_back(lChild);
  }
  EXPECT_EQ(WaitForChildren(lChildren), 0);
  ExpectAllScans(lDatabase);
}

} // namespace
