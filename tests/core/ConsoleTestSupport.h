// Runs a body in a forked child whose standard output and error go to pipes or to pseudo
// terminals, and collects what arrived on each. The console's set-up is done afresh in the
// child with the given arguments.
#pragma once

#include "core/logging/Qiv.Console.h"
#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QStringList>
#include <fcntl.h>
#include <functional>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

enum class TStreamKind { Pipe, Terminal };

struct TConsoleCapture
{
  int ExitCode = -2;
  QByteArray Output;
  QByteArray Error;
};

class TConsoleStream
{
public:
  explicit TConsoleStream(TStreamKind pKind)
  {
    if (pKind == TStreamKind::Pipe) {
      int lPipe[2];
      if (::pipe2(lPipe, O_CLOEXEC) == 0) {
        fRead = lPipe[0];
        fWrite = lPipe[1];
      }
    } else if (::openpty(&fRead, &fWrite, nullptr, nullptr, nullptr) == 0) {
      termios lRaw{};
      ::tcgetattr(fWrite, &lRaw);
      ::cfmakeraw(&lRaw); // the bytes as written, without line-end translation
      ::tcsetattr(fWrite, TCSANOW, &lRaw);
    }
    if (fRead >= 0)
      ::fcntl(fRead, F_SETFL, ::fcntl(fRead, F_GETFL) | O_NONBLOCK);
  }
  ~TConsoleStream()
  {
    for (int lDescriptor : {fRead, fWrite})
      if (lDescriptor >= 0)
        ::close(lDescriptor);
  }
  TConsoleStream(const TConsoleStream&) = delete;
  TConsoleStream& operator=(const TConsoleStream&) = delete;

  bool IsValid() const { return fRead >= 0 && fWrite >= 0; }
  int WriteEnd() const { return fWrite; }
  // Everything that has arrived (the writer has ended; the parent still holds the write
  // end, so a terminal never reports its other side closed).
  QByteArray ReadAll() const
  {
    QByteArray lResult;
    char lBuffer[4096];
    for (;;) {
      const ssize_t lRead = ::read(fRead, lBuffer, sizeof lBuffer);
      if (lRead <= 0)
        return lResult;
      lResult.append(lBuffer, lRead);
    }
  }

private:
  int fRead = -1;
  int fWrite = -1;
};

// pBody runs in the child after its standard output and error were put on the streams and
// the console was set up with pArguments (index 0 the program); its result is the child's
// exit code. Everything written by the console is flushed before the child leaves.
inline TConsoleCapture CaptureConsole(TStreamKind pOutput, TStreamKind pError, const QStringList& pArguments,
                                      const std::function<int()>& pBody)
{
  TConsoleStream lOutput(pOutput);
  TConsoleStream lError(pError);
  TConsoleCapture lCapture;
  if (!lOutput.IsValid() || !lError.IsValid())
    return lCapture;
  lCapture.ExitCode = RunInChild([&] {
    if (::dup2(lOutput.WriteEnd(), STDOUT_FILENO) < 0 || ::dup2(lError.WriteEnd(), STDERR_FILENO) < 0)
      return 125;
    TConsole::Finalize();
    TConsole::EnsureInitialized(pArguments);
    const int lResult = pBody();
    TConsole::Flush();
    return lResult;
  });
  lCapture.Output = lOutput.ReadAll();
  lCapture.Error = lError.ReadAll();
  return lCapture;
}
