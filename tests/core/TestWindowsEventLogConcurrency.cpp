// The event log's front door from many threads: every entry arrives once, under its own
// source, while the shared log is replaced whenever the source changes.
#include "core/system/Qiv.WindowsEventLog.h"
#include "tests/platform/EventLogTestFolder.h"

#include <QSet>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(WindowsEventLogConcurrency, LogErrorFromManyThreads)
{
  TEventLogTestFolder lStore;
  TWindowsEventLog::Finalize();
  constexpr int cThreads = 4;
  constexpr int cPerThread = 10;
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([t] {
      for (int i = 0; i < cPerThread; ++i)
        EXPECT_TRUE(TWindowsEventLog::LogError(QStringLiteral("%1/%2").arg(t).arg(i), EVENTLOG_ERROR_TYPE, 0,
                                               QStringLiteral("Source%1").arg(t)));
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  TWindowsEventLog::Finalize();

  TQIVEventLog lLog(QStringLiteral("Application"), QStringLiteral("Reader"));
  const TEventLogEntryList lEntries = lLog.ReadLogEntries(1, 1000);
  ASSERT_EQ(lEntries.size(), size_t(cThreads * cPerThread));
  QSet<QString> lSeen;
  for (const auto& lEntry : lEntries) {
    const QString lText = lEntry->MessageText().section(QStringLiteral("\r\n"), 0, 0);
    EXPECT_EQ(QStringLiteral("Source") + lText.section(u'/', 0, 0), lEntry->EventSource());
    lSeen.insert(lText);
  }
  EXPECT_EQ(lSeen.size(), cThreads * cPerThread);
}

} // namespace
