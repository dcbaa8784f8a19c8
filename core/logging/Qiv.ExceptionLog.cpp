/*
 * Turns call stacks and exceptions into text and passes exceptions on to whichever crash reporter
 * is installed. Until there is one, THeadlessCrashReporter writes to the message manager, whose
 * FormatException calls back into the stack functions here. Initialize sets the freeze flag and
 * routes destruction errors to ReportUnhandledException. GetCurrentCallStack prefers the addresses
 * kept in the exception being handled, so its result depends on whether it runs inside a catch
 * block. The shared state is the atomic flag and gReporter.
 */
#include "core/logging/Qiv.ExceptionLog.h"

#include "core/base/Qiv.CallStack.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/logging/Qiv.CmdLineSwitches.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"

#include <QCoreApplication>
#include <QFile>
#include <atomic>

namespace {

std::atomic<bool> gFreezeReportsMasked{false};

// Writes what is reported to the message manager; freezes are not watched without the
// user interface's reporter.
class THeadlessCrashReporter : public TInterfacedObject, public virtual ICrashReporter
{
public:
  void ReportHandledException(std::exception_ptr pException) override { Write(pException, QString()); }
  void ReportUnhandledException(std::exception_ptr pException, const QString& pContext) override
  {
    Write(pException, pContext);
  }
  void StopFreezeDetection() override {}
  void PauseFreezeDetection() override {}

private:
  // Raising the exception again gives access to its class and also makes it the current one, so
  // the stack lookup behind WriteError finds the addresses it carries. pException must not be
  // null, as std::rethrow_exception requires.
  static void Write(const std::exception_ptr& pException, const QString& pContext)
  {
    try {
      std::rethrow_exception(pException);
    } catch (const std::exception& e) {
      TCommonMessageManager::WriteError(pContext, &e);
    } catch (...) {
      TCommonMessageManager::WriteError(pContext.isEmpty() ? QStringLiteral("Unknown exception") : pContext);
    }
  }
};

TInstallableService<ICrashReporter, THeadlessCrashReporter> gReporter;

void ReportDestructionErrorToCrashReporter(const TObject& pObject, const std::exception& pError)
{
  // Called inside the handler that caught the error, so it is the current exception.
  std::exception_ptr lException = std::current_exception();
  // The substitute carries only the what() text; the class of pError is lost.
  if (!lException)
    lException = std::make_exception_ptr(std::runtime_error(pError.what()));
  TExceptionLogUtils::ReportUnhandledException(lException,
                                               QStringLiteral("Exception while destroying ") + pObject.ClassName());
}

QString AddressLines(const QList<quintptr>& pAddresses, int pStart, int pMaxLines)
{
  QString lText;
  // lEnd is exclusive: with 10 addresses, pStart 2 and pMaxLines 3 it is 5, giving entries 2, 3
  // and 4. The sum is formed in qsizetype so that large int arguments do not overflow before qMin
  // caps it.
  const qsizetype lEnd =
      pMaxLines < 1 ? pAddresses.size() : qMin<qsizetype>(pAddresses.size(), qsizetype(pStart) + pMaxLines);
  for (qsizetype i = qMax(0, pStart); i < lEnd; ++i)
    lText += StackAddressToText(pAddresses.at(i)) + cCrLf;
  return lText;
}

QList<quintptr> HandledExceptionStack()
{
  // A bare throw with no exception in flight ends the program through std::terminate, so this test
  // has to come first. An empty result, also given for foreign exception classes, makes
  // GetCurrentCallStack capture the live stack.
  if (!std::current_exception())
    return {};
  try {
    throw;
  } catch (const Exception& e) {
    return e.StackAddresses();
  } catch (...) {
    return {};
  }
}

} // namespace

void TExceptionLogUtils::Initialize(const QStringList& pArguments)
{
  // Stores true or false, so a mask set before this call is overwritten.
  gFreezeReportsMasked.store(DebuggerAttached() &&
                             !FindCmdLineSwitch(pArguments, QStringLiteral("IGNOREATTACHEDDEBUGGER")));
  SetDestructionErrorHandler(&ReportDestructionErrorToCrashReporter);
}

void TExceptionLogUtils::MaskFreezeReports() noexcept
{
  gFreezeReportsMasked.store(true);
}

void TExceptionLogUtils::UnmaskFreezeReports() noexcept
{
  gFreezeReportsMasked.store(false);
}

bool TExceptionLogUtils::FreezeReportsMasked() noexcept
{
  return gFreezeReportsMasked.load();
}

void TExceptionLogUtils::StopFreezeDetection()
{
  // Without an application object nothing is queued. The lambda asks for the reporter when it
  // runs, so one installed in the meantime receives the call.
  if (QCoreApplication* lApp = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        lApp, [] { CrashReporter()->StopFreezeDetection(); }, Qt::QueuedConnection);
}

void TExceptionLogUtils::PauseFreezeDetection()
{
  CrashReporter()->PauseFreezeDetection();
}

// Kept out of line so that the function has a frame of its own; the 1 given to
// CaptureStackAddresses relies on it to begin with the caller.
[[gnu::noinline]] QString TExceptionLogUtils::GetCurrentCallStack(int pSkip, int pMaxLines)
{
  QList<quintptr> lStack = HandledExceptionStack();
  if (lStack.isEmpty())
    lStack = CaptureStackAddresses(1);
  return AddressLines(lStack, pSkip, pMaxLines);
}

[[gnu::noinline]] QString TExceptionLogUtils::GetThreadCallStack(int pMaxLines)
{
  return AddressLines(CaptureStackAddresses(1), 0, pMaxLines);
}

QString TExceptionLogUtils::GetExceptionText(const std::exception* pException, int pMaxLines)
{
  QString lText = pException ? QStringLiteral("Exception Class : ") + ExceptionClassName(*pException) + cCrLf +
                                   QStringLiteral("Exception Message : ") + ExceptionMessage(*pException)
                             : QStringLiteral("Unknown last exception class name!");
  // Here 0 means no stack at all, while a negative limit passes the test and yields every line.
  if (pMaxLines != 0)
    lText += cCrLf + GetThreadCallStack(pMaxLines);
  return lText;
}

// Accepts LF and CRLF input alike. For "a\r\nb\r\n" the split gives "a\r", "b\r" and an empty
// piece that is dropped; pStart 1 with pMaxLines 1 then returns "b\r\n". Empty text gives an empty
// result.
QString TExceptionLogUtils::SelectLines(const QString& pText, int pStart, int pMaxLines)
{
  QStringList lLines = pText.split(QLatin1Char('\n'));
  if (!lLines.isEmpty() && lLines.last().isEmpty())
    lLines.removeLast(); // the break that ends the last line opens no further line
  QString lText;
  const qsizetype lEnd = pMaxLines < 1 ? lLines.size() : qMin<qsizetype>(lLines.size(), qsizetype(pStart) + pMaxLines);
  for (qsizetype i = qMax(0, pStart); i < lEnd; ++i) {
    QString lLine = lLines.at(i);
    if (lLine.endsWith(QLatin1Char('\r')))
      lLine.chop(1);
    lText += lLine + cCrLf;
  }
  return lText;
}

void TExceptionLogUtils::ReportHandledException(std::exception_ptr pException)
{
  CrashReporter()->ReportHandledException(std::move(pException));
}

void TExceptionLogUtils::ReportUnhandledException(std::exception_ptr pException, const QString& pContext)
{
  CrashReporter()->ReportUnhandledException(std::move(pException), pContext);
}

void TExceptionLogUtils::SetCrashReporter(Ref<ICrashReporter> pReporter)
{
  gReporter.Install(std::move(pReporter));
}

Ref<ICrashReporter> TExceptionLogUtils::CrashReporter()
{
  return gReporter.Get();
}

bool TExceptionLogUtils::DebuggerAttached()
{
  QFile lStatus(QStringLiteral("/proc/self/status"));
  if (!lStatus.open(QIODevice::ReadOnly))
    return false;
  const QList<QByteArray> lLines = lStatus.readAll().split('\n');
  for (const QByteArray& lLine : lLines) {
    // The prefix is 10 characters long: "TracerPid:\t4711" leaves 4711 after trimming, which is
    // not 0 and so means a tracer; "TracerPid:\t0" means none.
    if (lLine.startsWith("TracerPid:"))
      return lLine.mid(10).trimmed().toLongLong() != 0;
  }
  return false;
}
