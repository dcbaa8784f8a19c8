// The event-log stand-in under concurrent writers: every record is stored whole, once,
// with a number of its own.
#include "platform/Platform.EventLog.h"
#include "tests/platform/EventLogTestFolder.h"

#include <QSet>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(EventLogConcurrency, WritersGetDistinctNumbersAndLoseNothing)
{
  TEventLogTestFolder lStore;
  constexpr int cThreads = 4;
  constexpr int cPerThread = 25;
  std::vector<std::thread> lWriters;
  for (int t = 0; t < cThreads; ++t)
    lWriters.emplace_back([t] {
      // Each thread has a handle of its own. None of these sources has a registry key, so all of
      // them write into the one log Application and compete for its numbers.
      const HEVENTLOG lSource = RegisterEventSource(QString(), QStringLiteral("Source %1").arg(t));
      for (int i = 0; i < cPerThread; ++i)
        ReportEvent(lSource, EVENTLOG_WARNING_TYPE, 0, 0, QString(), {QStringLiteral("%1/%2").arg(t).arg(i)}, {});
      DeregisterEventSource(lSource);
    });
  for (std::thread& lWriter : lWriters)
    lWriter.join();

  const HEVENTLOG lLog = OpenEventLog(QString(), QStringLiteral("Application"));
  QList<TEventLogRecord> lRecords;
  ASSERT_TRUE(ReadEventLogRecords(lLog, 1, 0xFFFFFFFFu, &lRecords));
  CloseEventLog(lLog);
  ASSERT_EQ(lRecords.size(), cThreads * cPerThread);
  QSet<QString> lTexts;
  for (int i = 0; i < lRecords.size(); ++i) {
    // Numbers must run from 1 to 100 in stored order, so a gap, a repeat or a swap fails here.
    EXPECT_EQ(lRecords[i].RecordNumber, uint32_t(i + 1));
    lTexts.insert(lRecords[i].Strings.join(QString()));
  }
  // The set drops repeats: 100 different texts among 100 records mean that none was lost while
  // another was stored twice.
  EXPECT_EQ(lTexts.size(), cThreads * cPerThread);
}

} // namespace
