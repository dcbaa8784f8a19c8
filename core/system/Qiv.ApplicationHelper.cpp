/*
 * Carries out the program's requests to pump events, end and restart through a few process-wide
 * variables: two atomic flags and a set of hooks behind one mutex. TerminateSecure queues
 * Terminate on the main thread, and Terminate raises its flag before it leaves the event loop.
 * Interrupt signals take a longer way: the signal handler writes to a pipe, a notifier on the main
 * thread reads it and calls the installed procedure. That procedure therefore has to be installed
 * while the application object exists.
 */
#include "core/system/Qiv.ApplicationHelper.h"

#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/system/Qiv.RegUtils.OptionsReader.h"
#include "core/system/Qiv.System.Process.h"
#include "core/threading/Qiv.Threading.h"
#include "platform/Platform.FileNames.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMutex>
#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

std::atomic<bool> gTerminated{false};
std::atomic<bool> gShowMainForm{true};

struct THooks
{
  QMutex Lock;
  std::function<bool()> MainFormVisible;
  std::function<void()> ModalStart;
  std::function<void()> WriteSettings;
  std::function<void(int)> Interrupt;
};

// Built on first use, so a hook can be installed from a static initialiser without depending on
// the order of initialisation.
THooks& Hooks()
{
  static THooks lHooks;
  return lHooks;
}

// Returns a copy so that the caller runs the hook after the lock is released: a hook may then call
// the setters itself, which would deadlock on this non-recursive mutex otherwise. A copy already
// taken can still run after the hook was replaced.
template <typename T>
T HookCopy(T THooks::*pMember)
{
  QMutexLocker lLock(&Hooks().Lock);
  return Hooks().*pMember;
}

// The replaced function is destroyed while the lock is held, so nothing its captures release may
// come back to the hooks.
template <typename T>
void SetHook(T THooks::*pMember, T pValue)
{
  QMutexLocker lLock(&Hooks().Lock);
  Hooks().*pMember = std::move(pValue);
}

// The interrupt signals reach the main thread through a pipe: the handler writes the
// signal's number, the notifier on the main thread reads it.
constexpr int cInterruptSignals[] = {SIGINT, SIGTERM};
// Read end, then write end; -1 means not made yet. Once made, the pipe is reused by later calls of
// SetInterruptProcedure.
int gInterruptPipe[2] = {-1, -1};
std::unique_ptr<QSocketNotifier> gInterruptNotifier;

// Restricted to what a signal handler may do: write is async-signal-safe, locks and allocation are
// not. errno is put back because the signal can arrive between a failed call and the interrupted
// code's look at errno.
void OnInterruptSignal(int pSignal)
{
  const int lSavedErrno = errno;
  const unsigned char lNumber = static_cast<unsigned char>(pSignal);
  [[maybe_unused]] const ssize_t lWritten = ::write(gInterruptPipe[1], &lNumber, 1);
  errno = lSavedErrno;
}

// Empties the pipe; the read end is non-blocking, so the loop ends with EAGAIN instead of holding
// up the main thread. After EINTR the count is -1 and the inner loop does nothing. The hook is
// fetched for each number, so a replacement made by one call holds for the next.
void RunInterruptProcedures()
{
  unsigned char lNumbers[16];
  ssize_t lRead;
  while ((lRead = ::read(gInterruptPipe[0], lNumbers, sizeof(lNumbers))) > 0 || (lRead < 0 && errno == EINTR))
    for (ssize_t i = 0; i < lRead; ++i)
      if (const auto lProcedure = HookCopy(&THooks::Interrupt))
        lProcedure(int(lNumbers[i]));
}

void SetInterruptAction(void (*pHandler)(int))
{
  struct sigaction lAction = {};
  lAction.sa_handler = pHandler;
  sigemptyset(&lAction.sa_mask);
  // Caught once: the default action is back for the next one.
  lAction.sa_flags = pHandler == SIG_DFL ? 0 : SA_RESETHAND | SA_RESTART;
  for (const int lSignal : cInterruptSignals)
    ::sigaction(lSignal, &lAction, nullptr);
}

} // namespace

QCoreApplication* GetApplication()
{
  return QCoreApplication::instance();
}

QString TApplicationHelper::GetCommandLineArguments()
{
  return GetCommandLineArguments(ProgramArguments());
}

// The arguments {"qiv", "a b", "", "c"} give "a b" "" c, with the quotes in the text. A list that
// is empty or holds just the program gives an empty string.
QString TApplicationHelper::GetCommandLineArguments(const QStringList& pArguments)
{
  QStringList lParts;
  for (qsizetype i = 1; i < pArguments.size(); ++i) {
    const QString& lArgument = pArguments[i];
    const bool lQuote = lArgument.isEmpty() || lArgument.contains(QLatin1Char(' '));
    lParts.append(lQuote ? QLatin1Char('"') + lArgument + QLatin1Char('"') : lArgument);
  }
  return lParts.join(QLatin1Char(' ')).trimmed();
}

QString TApplicationHelper::GetExecutableFolder()
{
  return TPath::GetExecutingModuleDir();
}

void TApplicationHelper::ProcessMessagesKeepQuit()
{
  if (!QCoreApplication::instance())
    return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  // A quit asked for meanwhile is kept: Terminated stays set and the loop entered later
  // returns at once (see Terminate).
}

// Input and timer events stay in the queue, so no user action can run in the middle of the
// caller's work.
void TApplicationHelper::ProcessPaintMessages()
{
  if (!QCoreApplication::instance())
    return;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::Paint);
}

void TApplicationHelper::Terminate()
{
  // Raised before the loop is told to exit, so code that runs once the loop returns already finds
  // it set. Without an application object the flag is the only effect.
  gTerminated.store(true, std::memory_order_release);
  if (QCoreApplication::instance())
    QCoreApplication::exit(0);
}

bool TApplicationHelper::Terminated() noexcept
{
  return gTerminated.load(std::memory_order_acquire);
}

void TApplicationHelper::ClearTermination() noexcept
{
  gTerminated.store(false, std::memory_order_release);
}

void TApplicationHelper::TerminateSecure()
{
  TDebug::Log(QStringLiteral("Application.TerminateSecure - schedule termination"));
  // The main thread runs its queue when it is back in its event loop (or in a wait that
  // pumps it): the handler that asked has returned by then.
  QueueOnMainThread([] {
    TDebug::Log(QStringLiteral("Application.TerminateSecure - terminate"));
    Terminate();
  });
}

void TApplicationHelper::Restart(bool pAsAdmin, const QString& pParameters)
{
  // Comes before the start of the new process, which can then find the written settings.
  if (const auto lWrite = HookCopy(&THooks::WriteSettings))
    lWrite();
  const QString lExecutable = QCoreApplication::applicationFilePath();
  const bool lStarted = TProcess::Start(lExecutable, pParameters, false, QString(), false,
                                        pAsAdmin ? QStringLiteral("runas") : QString());
  if (!lStarted && pAsAdmin)
    return;
  TerminateSecure();
}

bool TApplicationHelper::IsMainFormVisible()
{
  if (!ShowMainForm())
    return false;
  const auto lTest = HookCopy(&THooks::MainFormVisible);
  return !lTest || lTest();
}

void TApplicationHelper::SetShowMainForm(bool pValue) noexcept
{
  gShowMainForm.store(pValue, std::memory_order_release);
}

bool TApplicationHelper::ShowMainForm() noexcept
{
  return gShowMainForm.load(std::memory_order_acquire);
}

void TApplicationHelper::SetMainFormVisibleTest(std::function<bool()> pTest)
{
  SetHook(&THooks::MainFormVisible, std::move(pTest));
}

void TApplicationHelper::NotifyModalStarted()
{
  if (const auto lHook = HookCopy(&THooks::ModalStart))
    lHook();
}

void TApplicationHelper::SetModalStartHook(std::function<void()> pHook)
{
  SetHook(&THooks::ModalStart, std::move(pHook));
}

std::function<void()> TApplicationHelper::ModalStartHook()
{
  return HookCopy(&THooks::ModalStart);
}

void TApplicationHelper::SetWriteSettingsProcedure(std::function<void()> pProcedure)
{
  SetHook(&THooks::WriteSettings, std::move(pProcedure));
}

void TApplicationHelper::SetInterruptProcedure(std::function<void(int pSignal)> pProcedure)
{
  // Taken before the move below, after which pProcedure's content is unspecified.
  const bool lCatch = bool(pProcedure);
  SetHook(&THooks::Interrupt, std::move(pProcedure));
  if (!lCatch) {
    // The handler goes before the notifier, so no signal is written to the pipe after its reader
    // is gone.
    SetInterruptAction(SIG_DFL);
    gInterruptNotifier.reset(); // while the application object still exists
    return;
  }
  // Without an event loop to hand them to, the signals keep their default action.
  if (!QCoreApplication::instance() ||
      (gInterruptPipe[0] < 0 && ::pipe2(gInterruptPipe, O_CLOEXEC | O_NONBLOCK) != 0)) {
    TDebug::Log(QStringLiteral("Application: interrupt signals are not caught"));
    return;
  }
  // Made once and kept for later calls. It belongs to the thread that creates it, which is why the
  // procedure runs on the main thread.
  if (!gInterruptNotifier) {
    gInterruptNotifier = std::make_unique<QSocketNotifier>(gInterruptPipe[0], QSocketNotifier::Read);
    QObject::connect(gInterruptNotifier.get(), &QSocketNotifier::activated, gInterruptNotifier.get(),
                     [] { RunInterruptProcedures(); });
  }
  // Last, when hook, pipe and notifier are all ready for the first signal. Calling
  // SetInterruptProcedure again also re-arms a signal that was already caught once.
  SetInterruptAction(&OnInterruptSignal);
}

bool TApplicationHelper::Is64BitApplication() noexcept
{
  return sizeof(void*) == 8;
}

bool TApplicationHelper::IsServiceApplication() noexcept
{
  return false;
}

bool TApplicationHelper::IsTestRun()
{
  return IsTestRun(QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString());
}

// "/opt/App.Tests.exe" loses its last four characters and matches by ".Tests"; "MyTests" does not
// match, as the dot is missing. An empty path, which the overload above passes without an
// application object, gives false.
bool TApplicationHelper::IsTestRun(const QString& pExecutablePath)
{
  QString lName = QFileInfo(pExecutablePath).fileName();
  if (lName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
    lName.chop(4);
  return lName.compare(QLatin1String("Tests"), Qt::CaseInsensitive) == 0 ||
         lName.endsWith(QLatin1String(".Tests"), Qt::CaseInsensitive);
}

QString TApplicationHelper::GetRegistryKey()
{
  return TSimpleRegistryOptionsReader::DefaultRegPath();
}
