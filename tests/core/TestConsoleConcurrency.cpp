#include "core/logging/Qiv.Console.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "tests/core/ConsoleTestSupport.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

const QStringList cNoMark{QStringLiteral("korvalin"), QStringLiteral("-NOUTF8BOM")};

// A worker's write waits for the main thread: main-thread writes made meanwhile go out
// first, and the worker's lines come out, in their order, when the main thread flushes (no
// event loop runs here).
TEST(ConsoleConcurrency, AWorkerLineGoesOutWhenTheMainThreadFlushes)
{
  const TConsoleCapture lCapture = CaptureConsole(TStreamKind::Pipe, TStreamKind::Pipe, cNoMark, [] {
    TConsole::Write(QStringLiteral("A"));
    std::thread lWorker([] {
      TConsole::Write(QStringLiteral("B"));
      TConsole::WriteError(QStringLiteral("E"));
      TConsole::Write(QStringLiteral("D"));
    });
    lWorker.join();
    TConsole::Write(QStringLiteral("C"));
    TConsole::Flush();
    TConsole::Write(QStringLiteral("F"));
    return 0;
  });
  EXPECT_EQ(lCapture.ExitCode, 0);
  EXPECT_EQ(lCapture.Output, QByteArrayLiteral("ACBDF"));
  EXPECT_EQ(lCapture.Error, QByteArrayLiteral("E\r\n"));
}

// With an event loop, running the main thread's queued calls writes the worker's lines.
TEST(ConsoleConcurrency, AWorkerLineGoesOutWithTheMainThreadsQueuedCalls)
{
  const TConsoleCapture lCapture = CaptureConsole(TStreamKind::Pipe, TStreamKind::Pipe, cNoMark, [] {
    std::thread lWorker([] {
      for (int i = 0; i < 100; ++i)
        TConsole::Write(QString::number(i % 10));
    });
    lWorker.join();
    ProcessMainThreadQueue();
    TConsole::Write(QStringLiteral("|"));
    return 0;
  });
  EXPECT_EQ(lCapture.ExitCode, 0);
  QByteArray lExpected;
  for (int i = 0; i < 100; ++i)
    lExpected += QByteArray::number(i % 10);
  EXPECT_EQ(lCapture.Output, lExpected + "|");
}

} // namespace
