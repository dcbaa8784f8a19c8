#include "core/logging/Qiv.Console.h"

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/diagnostics/Qiv.DebugFlag.h"
#include "core/files/Qiv.Streams.h"
#include "core/logging/Qiv.CmdLineSwitches.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <QCoreApplication>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct TConsoleState
{
  std::mutex Lock; // the set-up
  std::atomic<bool> Initialized{false};
  bool FlushAtExitAdded = false; // guarded by Lock
  // Written before Initialized is published, read after it.
  bool OutputRedirected = false;
  bool ErrorRedirected = false;
  bool ErrorOnTerminal = false;
  // The progress line is on the terminal now (main thread only).
  bool ProgressShown = false;
};

TConsoleState& ConsoleState()
{
  static TConsoleState sState;
  return sState;
}

struct TPendingWrite
{
  TConsoleType Type;
  QString Message;
};

// The writes of other threads, in queued order, until the main thread writes them.
struct TConsoleQueue
{
  std::mutex Lock;
  std::deque<TPendingWrite> Writes; // guarded by Lock
};

TConsoleQueue& Queue()
{
  static TConsoleQueue sQueue;
  return sQueue;
}

int Descriptor(TConsoleType pType)
{
  return pType == TConsoleType::Output ? STDOUT_FILENO : STDERR_FILENO;
}

FILE* StdStream(TConsoleType pType)
{
  return pType == TConsoleType::Output ? stdout : stderr;
}

bool IsOpen(int pDescriptor)
{
  return ::fcntl(pDescriptor, F_GETFD) != -1;
}

bool IsRedirected(int pDescriptor)
{
  return IsOpen(pDescriptor) && !::isatty(pDescriptor);
}

// Writes all of pBytes to the stream's descriptor after what the C library still buffers
// for it. SIGPIPE of a closed pipe is held back for the call and discarded, so the error
// comes back as EPIPE instead of ending the process. Returns 0 or the errno value.
int WriteBytes(TConsoleType pType, const QByteArray& pBytes)
{
  const int lDescriptor = Descriptor(pType);
  if (!IsOpen(lDescriptor))
    return 0; // nothing to write to: no effect, no error
  std::fflush(StdStream(pType));
  sigset_t lPipe;
  sigemptyset(&lPipe);
  sigaddset(&lPipe, SIGPIPE);
  sigset_t lPending;
  sigpending(&lPending);
  const bool lWasPending = sigismember(&lPending, SIGPIPE) == 1;
  sigset_t lOldMask;
  pthread_sigmask(SIG_BLOCK, &lPipe, &lOldMask);
  int lError = 0;
  qsizetype lDone = 0;
  while (lDone < pBytes.size()) {
    const ssize_t lWritten = ::write(lDescriptor, pBytes.constData() + lDone, size_t(pBytes.size() - lDone));
    if (lWritten < 0) {
      if (errno == EINTR)
        continue;
      lError = errno;
      break;
    }
    lDone += lWritten;
  }
  if (lError == EPIPE && !lWasPending) {
    const timespec lNoWait{0, 0};
    while (sigtimedwait(&lPipe, nullptr, &lNoWait) == -1 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &lOldMask, nullptr);
  return lError;
}

QString ErrnoText(int pErrno)
{
  return SysErrorMessage(WindowsErrorFromErrno(pErrno));
}

// An output error is dropped, except in the debug mode.
void HandleWriteError(int pErrno)
{
  if (pErrno != 0 && TDebugFlag::Active())
    throw EInOutError(ErrnoText(pErrno), pErrno);
}

void WriteMark(TConsoleType pType)
{
  const int lError = WriteBytes(pType, EncodingPreamble(TEncodingKind::Utf8));
  if (lError != 0)
    WriteBytes(TConsoleType::Error, (ErrnoText(lError) + cCrLf).toUtf8());
}

// The application object's end (on the main thread) writes what is still queued, for a
// program that never reaches its own Flush.
void FlushAtExit()
{
  try {
    TConsole::Flush();
  } catch (...) {
    // the program is ending: an output error in the debug mode has nowhere to go
  }
}

} // namespace

void TConsole::EnsureInitialized()
{
  if (!ConsoleState().Initialized.load(std::memory_order_acquire))
    EnsureInitialized(ProgramArguments());
}

void TConsole::EnsureInitialized(const QStringList& pArguments)
{
  std::lock_guard lGuard(ConsoleState().Lock);
  if (ConsoleState().Initialized.load(std::memory_order_relaxed))
    return;
  ConsoleState().OutputRedirected = IsRedirected(STDOUT_FILENO);
  ConsoleState().ErrorRedirected = IsRedirected(STDERR_FILENO);
  ConsoleState().ErrorOnTerminal = IsOpen(STDERR_FILENO) && ::isatty(STDERR_FILENO) == 1;
  const bool lMark = !FindCmdLineSwitch(pArguments, QStringLiteral("NOUTF8BOM"));
  if (lMark && ConsoleState().OutputRedirected)
    WriteMark(TConsoleType::Output);
  if (lMark && ConsoleState().ErrorRedirected)
    WriteMark(TConsoleType::Error);
  if (!ConsoleState().FlushAtExitAdded && QCoreApplication::instance()) {
    qAddPostRoutine(FlushAtExit);
    ConsoleState().FlushAtExitAdded = true;
  }
  ConsoleState().Initialized.store(true, std::memory_order_release);
}

bool TConsole::IsOutputRedirected()
{
  EnsureInitialized();
  return ConsoleState().OutputRedirected || ConsoleState().ErrorRedirected;
}

bool TConsole::IsErrorOnTerminal()
{
  EnsureInitialized();
  return ConsoleState().ErrorOnTerminal;
}

void TConsole::Write(const QString& pMessage)
{
  WriteConsole(TConsoleType::Output, pMessage);
}

void TConsole::WriteError(const QString& pMessage)
{
  WriteConsole(TConsoleType::Error, pMessage + cCrLf);
}

QString TConsole::ErrorLine(uint32_t pErrorCode, const QString& pPath)
{
  return SysErrorMessage(pErrorCode) + QStringLiteral(". ") + ResStr("Path") + QStringLiteral(": \"") + pPath +
         QStringLiteral("\"  (Error Code ") + QString::number(pErrorCode) + QLatin1Char(')');
}

void TConsole::WriteError(uint32_t pErrorCode, const QString& pPath)
{
  WriteError(ErrorLine(pErrorCode, pPath));
}

void TConsole::WriteConsole(TConsoleType pConsoleType, const QString& pMessage)
{
  if (!IsMainThread()) {
    bool lWasEmpty = false;
    {
      std::lock_guard lGuard(Queue().Lock);
      lWasEmpty = Queue().Writes.empty();
      Queue().Writes.push_back({pConsoleType, pMessage});
    }
    // One run of the queue per burst; Flush at the end catches what no event loop ran.
    if (lWasEmpty)
      QueueOnMainThread([] { TConsole::Flush(); });
    return;
  }
  EnsureInitialized();
  ClearProgress();
  QString lText = pMessage;
  if (pConsoleType == TConsoleType::Error && ConsoleState().OutputRedirected && !ConsoleState().ErrorRedirected)
    lText = QStringLiteral("\x1b[91m") + lText + QStringLiteral("\x1b[0m");
  HandleWriteError(WriteBytes(pConsoleType, lText.toUtf8()));
}

void TConsole::ShowProgress(const QString& pText)
{
  if (!IsMainThread())
    return;
  if (!IsErrorOnTerminal())
    return;
  QString lText = pText;
  winsize lSize = {};
  // One column stays free: a line as wide as the terminal would wrap the cursor onto the next
  // line, and the next carriage return would leave this one standing.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &lSize) == 0 && lSize.ws_col > 1 && lText.size() >= lSize.ws_col)
    lText.truncate(lSize.ws_col - 1);
  ConsoleState().ProgressShown = true;
  HandleWriteError(WriteBytes(TConsoleType::Error, (QLatin1Char('\r') + lText + QStringLiteral("\x1b[K")).toUtf8()));
}

void TConsole::ClearProgress()
{
  if (!IsMainThread() || !ConsoleState().ProgressShown)
    return;
  ConsoleState().ProgressShown = false;
  HandleWriteError(WriteBytes(TConsoleType::Error, QByteArrayLiteral("\r\x1b[K")));
}

void TConsole::Flush()
{
  if (!IsMainThread())
    return;
  for (;;) {
    std::deque<TPendingWrite> lWrites;
    {
      std::lock_guard lGuard(Queue().Lock);
      lWrites.swap(Queue().Writes);
    }
    if (lWrites.empty())
      return;
    for (const TPendingWrite& lWrite : lWrites)
      WriteConsole(lWrite.Type, lWrite.Message);
  }
}

void TConsole::Finalize()
{
  {
    std::lock_guard lGuard(Queue().Lock);
    Queue().Writes.clear();
  }
  std::lock_guard lGuard(ConsoleState().Lock);
  ConsoleState().Initialized.store(false, std::memory_order_release);
  ConsoleState().OutputRedirected = false;
  ConsoleState().ErrorRedirected = false;
  ConsoleState().ErrorOnTerminal = false;
  ConsoleState().ProgressShown = false;
}
