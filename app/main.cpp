// Korvalin: the executable. Composition and the front ends are added here as they are
// built; for now it wires diagnostics and the worker pools, reports its version and what
// it is, and ends with the exit code the run recorded.
#include "core/diagnostics/Qiv.Debug.h"
#include "core/diagnostics/Qiv.ExceptionLog.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
  QCoreApplication lApp(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("Korvalin"));
  QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(KORVALIN_VERSION_MAJOR)
                                            .arg(KORVALIN_VERSION_MINOR)
                                            .arg(KORVALIN_VERSION_PATCH));
  const QStringList lArguments = QCoreApplication::arguments();
  TDebug::Initialize(lArguments);
  TExceptionLogUtils::Initialize(lArguments);
  SetBackgroundExceptionHandler([](TObject*, std::exception_ptr pException) {
    TExceptionLogUtils::ReportUnhandledException(pException, QStringLiteral("worker thread"));
  });

  QTextStream lOut(stdout);
  lOut << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n'
       << QStringLiteral("The foundation libraries are built; scanning and the windows are not yet.") << '\n';
  lOut.flush();

  TWorkerPool::Finalize();
  TDebug::Finalize();
  return TRunMode::ExitCode();
}
