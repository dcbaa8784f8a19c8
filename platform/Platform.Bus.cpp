/*
 * Both public functions go through Connect, which fetches the module's entry point and calls it to
 * make the connection. The module is loaded on the first call, and a load failure reaches the
 * caller as null with pError set.
 */
#include "platform/Platform.Bus.h"

#include "platform/Platform.Bus.Module.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Libraries.h"

namespace {

struct TBusModule
{
  TConnectBusEntry Connect = nullptr;
};

// The module's entry point, loaded once per process; nil with pError set when it cannot be.
TConnectBusEntry ConnectEntry(QString& pError)
{
  // The static's initializer runs once, even with several threads calling, and its result is kept
  // either way: after a failure later calls repeat the same error without another attempt.
  static const TLoadedLibrary<TBusModule>* const sLoaded = [] {
    const QString lPath = ProgramModulePath("libkorvalin_dbus.so");
    if (lPath.isEmpty()) {
      auto* lMissing = new TLoadedLibrary<TBusModule>;
      lMissing->Error = QStringLiteral("the program's folder is unknown");
      return static_cast<const TLoadedLibrary<TBusModule>*>(lMissing);
    }
    const QByteArray lModule = EncodeFileName(lPath);
    return LoadLibraryTable<TBusModule>(lModule.constData(), [](void* pHandle, TBusModule& pTable, QString& pError) {
      return ResolveLibraryEntry(pHandle, cConnectBusEntryName, pTable.Connect, pError);
    });
  }();
  if (!sLoaded->Complete) {
    // With no program folder this reads "The D-Bus module cannot be loaded: the program's folder
    // is unknown".
    pError = QStringLiteral("The D-Bus module cannot be loaded: %1").arg(sLoaded->Error);
    return nullptr;
  }
  return sLoaded->Table.Connect;
}

std::unique_ptr<IBusConnection> Connect(bool pSession, const QString& pAddress, QString& pError)
{
  const TConnectBusEntry lConnect = ConnectEntry(pError);
  if (!lConnect)
    return {};
  // Takes ownership of the raw pointer; pError stays untouched on this path.
  return std::unique_ptr<IBusConnection>(lConnect(pSession, pAddress));
}

} // namespace

std::unique_ptr<IBusConnection> ConnectToSessionBus(QString& pError)
{
  return Connect(true, QString(), pError);
}

std::unique_ptr<IBusConnection> ConnectToBus(const QString& pAddress, QString& pError)
{
  return Connect(false, pAddress, pError);
}
