// Korvalin: the executable and the program's composition root. Composition and the front
// ends are added here as they are built; for now it wires diagnostics, the services of the
// container and the worker pools, reports its version and what it is, and ends with the
// exit code the run recorded.
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "enumerators/Qiv.Enumerators.Drive.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "enumerators/Qiv.Security.PermissionsReader.h"
#include "enumerators/Qiv.Security.User.h"
#include "model/Qiv.VizoZorerEvorizizuz.MetaDataSupplier.Base.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "sizetree/Korvalin.DataModel.Unloader.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {

// What the units' start-up registers with the container, in link order, then built once:
// nothing resolves a service before this has run.
void RegisterServices()
{
  RegisterCryptProvider();            // core
  RegisterMetaDataSuppliers();        // model
  RegisterSuppliedUserLogon();        // enumerators
  TNTApiEnumerator::Register();       // enumerators: local folders, native (asked first)
  TFileSystemEnumerator::Register();  // enumerators: local folders, find-first (asked last)
  TDriveEnumerator::Register();       // enumerators: the drives folder (after the folder ones)
  RegisterPermissionsReader();        // enumerators: access lists of permission conditions
  RegisterDataModelUnloader();        // sizetree
  RegisterScanRoots();                // scanning: the list of roots, the virtual root
  RegisterDiskSpaceOptionsServices(); // settings
  TQivGlobalContainer::Build();
}

} // namespace

int main(int argc, char** argv)
{
  QCoreApplication lApp(argc, argv);
  QCoreApplication::setApplicationName(TPath::ApplicationTitle());
  QCoreApplication::setApplicationVersion(
      QStringLiteral("%1.%2.%3").arg(KORVALIN_VERSION_MAJOR).arg(KORVALIN_VERSION_MINOR).arg(KORVALIN_VERSION_PATCH));
  const QStringList lArguments = QCoreApplication::arguments();
  TDebug::Initialize(lArguments);
  TExceptionLogUtils::Initialize(lArguments);
  SetBackgroundExceptionHandler([](TObject*, std::exception_ptr pException) {
    TExceptionLogUtils::ReportUnhandledException(pException, QStringLiteral("worker thread"));
  });
  RegisterServices();

  QTextStream lOut(stdout);
  lOut << QCoreApplication::applicationName() << ' ' << QCoreApplication::applicationVersion() << '\n'
       << QStringLiteral("The foundation libraries are built; scanning and the windows are not yet.") << '\n';
  lOut.flush();

  TWorkerPool::Finalize();
  TUser::Finalize();
  TDataModelUnloadPolicy::Reset();
  TQivGlobalContainer::Finalize();
  TDebug::Finalize();
  return TRunMode::ExitCode();
}
