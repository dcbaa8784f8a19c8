/*
 * Races eight threads through the process-wide debug log to see that its first use builds one file
 * handler and that lines never run into each other. Because TDebug is static, the fixture
 * finalizes it on both sides of the test. The first round races the creation and accepts lost
 * lines; the second writes to the finished handler and counts exactly.
 */
#include "FileTestSupport.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Messages.FileMessageHandler.h"
#include "core/logging/Qiv.Utils.Debug.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

class DebugLogConcurrency : public TFileTestFolder
{
protected:
  void SetUp() override
  {
    TFileTestFolder::SetUp();
    TDebug::Finalize();
  }
  void TearDown() override { TDebug::Finalize(); }

  // Drops the first three bytes before decoding, then splits at CRLF. Text ending in CRLF leaves
  // an empty last piece, which is removed: "a\r\nb\r\n" gives two lines.
  static QStringList LinesOf(const QString& pPath)
  {
    QStringList lLines = QString::fromUtf8(ReadFile(pPath).mid(3)).split(QStringLiteral("\r\n"));
    lLines.removeLast();
    return lLines;
  }
};

// Many threads write the first lines at once: one handler is made, the opening lines are
// written once, and every line that arrives is whole (lines written while the handler is
// being made may be lost).
TEST_F(DebugLogConcurrency, ThreadsWritingAtOnceMakeOneHandlerAndWholeLines)
{
  const QString lFile = PathOf(QStringLiteral("log.txt"));
  TDebug::Initialize({QStringLiteral("korvalin"), QStringLiteral("-DEBUGLOG"), lFile, QStringLiteral("-PASSWORD"),
                      QStringLiteral("SecretValue")});
  constexpr int cThreads = 8;
  constexpr int cLines = 200;
  std::atomic<int> lReady{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([t, &lReady] {
      ++lReady;
      // Spins until all eight threads have arrived, so that their first writes, which trigger the
      // creation, fall close together.
      while (lReady.load() < cThreads) {
      }
      for (int i = 0; i < cLines; ++i) {
        // Odd lines take the LogMessage route. Even ones alternate 1 and -1, 50 of each per
        // thread, so the two arguments balance.
        if (i % 2 == 0)
          TDebug::Log(QStringLiteral("worker %1 line %2").arg(t).arg(i), i % 4 == 0 ? 1 : -1);
        else
          TDebugLog::LogMessage(QStringLiteral("worker %1 line %2").arg(t).arg(i));
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();

  const QStringList lLines = LinesOf(lFile);
  // Anchored at both ends, so a torn or joined line fails. One digit is enough for the worker
  // because t stays within 0 to 7.
  static const QRegularExpression cLine(
      QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\S+ -- DBUG \[\] +(Thread \d+: )?worker \d line \d+$)"));
  int lOpening = 0;
  int lWorkerLines = 0;
  for (const QString& lLine : lLines) {
    if (lLine.endsWith(QStringLiteral("Qiv.Debug.TDebug.Create: ACTIVE via CmdLineSwitch")))
      ++lOpening;
    else if (lLine.contains(QStringLiteral("worker"))) {
      ++lWorkerLines;
      EXPECT_TRUE(cLine.match(lLine).hasMatch()) << lLine.toStdString();
    }
  }
  EXPECT_EQ(lOpening, 1);
  EXPECT_EQ(std::count_if(lLines.cbegin(), lLines.cend(),
                          [&lFile](const QString& pLine) {
                            return pLine.endsWith(QStringLiteral("Command line: korvalin -DEBUGLOG ") + lFile +
                                                  QStringLiteral(" -PASSWORD *****"));
                          }),
            1);
  EXPECT_GT(lWorkerLines, 0);
  EXPECT_LE(lWorkerLines, cThreads * cLines);
  EXPECT_GE(TDebug::Indentation(), 0);
  EXPECT_LE(TDebug::Indentation(), TDebug::cMaxIndentation);

  // Once made, no line is lost.
  const int lBefore = lLines.size();
  // The joined threads must go first: the join loop below would throw on a thread that is no
  // longer joinable.
  lThreads.clear();
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([t] {
      for (int i = 0; i < cLines; ++i)
        TDebug::Log(QStringLiteral("worker %1 line %2").arg(t).arg(i));
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(LinesOf(lFile).size(), lBefore + cThreads * cLines);
}

} // namespace
