/*
 * Drives the user's systemd manager in two ways: by method calls on the session bus, or by running
 * systemctl. DefaultUserManager tries them in that order and gives a reason when neither can be
 * used. On the bus, CallManager turns an error reply into an exception, and a unit's property
 * takes a second call on the unit's own object path. Neither class has fields, so each operation
 * asks systemd afresh.
 */
#include "windows/scheduler/Qiv.Scheduler.UserManager.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/system/Qiv.System.Process.h"
#include "platform/Platform.Bus.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

namespace {

constexpr const char* cService = "org.freedesktop.systemd1";
constexpr const char* cManagerPath = "/org/freedesktop/systemd1";
constexpr const char* cManagerInterface = "org.freedesktop.systemd1.Manager";

// pCall's answer on the session bus; EInvalidOperation when the D-Bus module cannot be
// loaded.
TBusMessage CallOnSessionBus(const TBusMessage& pCall)
{
  QString lError;
  const std::unique_ptr<IBusConnection> lBus = ConnectToSessionBus(lError);
  if (!lBus)
    throw EInvalidOperation(lError);
  return lBus->Call(pCall);
}

TBusMessage CallManager(const char* pMethod, const QVariantList& pArguments)
{
  const TBusMessage lReply =
      CallOnSessionBus(TBusMessage::MethodCall(QLatin1String(cService), QLatin1String(cManagerPath),
                                               QLatin1String(cManagerInterface), QLatin1String(pMethod), pArguments));
  if (lReply.IsError())
    throw EInvalidOperation(
        ResStr("The user's service manager refused \"%1\": %2").arg(QLatin1String(pMethod), lReply.ErrorMessage));
  return lReply;
}

// LoadUnit gives the object path on which Get is then called. Unlike GetUnit, it also loads a unit
// that is not in memory, so an idle service can still be asked.
QVariant UnitProperty(const QString& pUnit, const char* pInterface, const char* pProperty)
{
  const TBusMessage lLoaded = CallManager("LoadUnit", {pUnit});
  const TBusMessage lReply = CallOnSessionBus(TBusMessage::MethodCall(
      QLatin1String(cService), lLoaded.Arguments.value(0).toString(), QStringLiteral("org.freedesktop.DBus.Properties"),
      QStringLiteral("Get"), {QLatin1String(pInterface), QLatin1String(pProperty)}));
  if (lReply.IsError())
    throw EInvalidOperation(ResStr("The user's service manager did not tell %1 of %2: %3")
                                .arg(QLatin1String(pProperty), pUnit, lReply.ErrorMessage));
  return lReply.Arguments.value(0);
}

// Runs "systemctl --user" with the arguments; its output, or EInvalidOperation with what it
// printed on errors when it failed and pMayFail is false.
QString RunSystemctl(const QStringList& pArguments, bool pMayFail = false)
{
  TProcess lProcess(QStringLiteral("systemctl"), QString());
  QStringList lArguments{QStringLiteral("--user")};
  lArguments += pArguments;
  lProcess.SetArgumentList(lArguments);
  lProcess.SetRedirectStandardOutput(true);
  lProcess.SetRedirectStandardError(true);
  lProcess.SetWindowStyle(pwsHidden);
  // Waits without a limit, so the calling thread stands still until systemctl exits. The exit code
  // is read only after this check.
  if (lProcess.StartAndWaitFor(cInfiniteTimeout) != wrSignaled)
    throw EInvalidOperation(ResStr("\"systemctl --user\" could not be started."));
  if (lProcess.ExitCode() != 0 && !pMayFail)
    throw EInvalidOperation(
        ResStr("\"systemctl --user %1\" failed: %2")
            .arg(pArguments.join(QLatin1Char(' ')), lProcess.StandardError().join(QLatin1Char('\n'))));
  return lProcess.StandardOutput().join(QLatin1Char('\n')).trimmed();
}

} // namespace

QString NoUserManagerAdvice()
{
  return ResStr("No systemd user manager runs for this account (on this machine, or in this session), so the "
                "task is saved but not enabled. Log on through a systemd session; for runs while you are not "
                "logged on, enable lingering once with \"loginctl enable-linger\".");
}

Ref<IUserServiceManager> DefaultUserManager(QString& pReason)
{
  pReason.clear();
  if (TDBusUserManager::IsAvailable())
    return Make<TDBusUserManager>();
  if (TSystemctlUserManager::IsAvailable())
    return Make<TSystemctlUserManager>();
  pReason = NoUserManagerAdvice();
  return {};
}

// --- D-Bus ------------------------------------------------------------------------------

bool TDBusUserManager::IsAvailable()
{
  QString lError;
  const std::unique_ptr<IBusConnection> lBus = ConnectToSessionBus(lError);
  return lBus && lBus->IsServiceRegistered(QLatin1String(cService));
}

void TDBusUserManager::Reload()
{
  CallManager("Reload", {});
}

// The order matters: the links are made, the reload lets the manager see them, then the unit
// starts. For EnableUnitFiles, false means that the links outlast a reboot, true that links in the
// way are replaced. A step that fails raises, and the later ones do not run.
void TDBusUserManager::EnableAndStart(const QString& pUnit)
{
  CallManager("EnableUnitFiles", {QStringList{pUnit}, false, true});
  CallManager("Reload", {});
  CallManager("StartUnit", {pUnit, QStringLiteral("replace")});
}

// Stops first, so that the unit does not stay active once its links are gone. "replace" lets this
// job displace a conflicting one already queued.
void TDBusUserManager::StopAndDisable(const QString& pUnit)
{
  CallManager("StopUnit", {pUnit, QStringLiteral("replace")});
  CallManager("DisableUnitFiles", {QStringList{pUnit}, false});
  CallManager("Reload", {});
}

void TDBusUserManager::Start(const QString& pUnit)
{
  // StartUnit answers when the job is queued, not when it is done, so the outcome of a run shows
  // later in ActiveState and LastExitStatus.
  CallManager("StartUnit", {pUnit, QStringLiteral("replace")});
}

void TDBusUserManager::Stop(const QString& pUnit)
{
  CallManager("StopUnit", {pUnit, QStringLiteral("replace")});
}

QString TDBusUserManager::UnitFileState(const QString& pUnit)
{
  // An unknown file comes back as an error reply and becomes the empty state. A failed bus
  // connection does too, as it raises the same exception type.
  try {
    return CallManager("GetUnitFileState", {pUnit}).Arguments.value(0).toString();
  } catch (const EInvalidOperation&) {
    return {};
  }
}

QString TDBusUserManager::ActiveState(const QString& pUnit)
{
  return UnitProperty(pUnit, "org.freedesktop.systemd1.Unit", "ActiveState").toString();
}

int32_t TDBusUserManager::LastExitStatus(const QString& pUnit)
{
  return UnitProperty(pUnit, "org.freedesktop.systemd1.Service", "ExecMainStatus").toInt();
}

// --- systemctl --------------------------------------------------------------------------

bool TSystemctlUserManager::IsAvailable()
{
  const QString lRuntime = EnvironmentPath("XDG_RUNTIME_DIR");
  if (lRuntime.isEmpty() || FindProgram(QStringLiteral("systemctl")).isEmpty())
    return false;
  // The socket shows that a manager runs; systemctl alone can be installed where none does. The
  // kind is Any because a socket is not a regular file.
  return PathExists(lRuntime + QStringLiteral("/systemd/private"), TItemKind::Any, TFollowLinks::No);
}

void TSystemctlUserManager::Reload()
{
  RunSystemctl({QStringLiteral("daemon-reload")});
}

void TSystemctlUserManager::EnableAndStart(const QString& pUnit)
{
  // One command does the work of the three bus calls: enable makes the links and reloads, --now
  // starts the unit. "--" ends the options, so a name that begins with "-" is not taken for one.
  RunSystemctl({QStringLiteral("enable"), QStringLiteral("--now"), QStringLiteral("--"), pUnit});
}

void TSystemctlUserManager::StopAndDisable(const QString& pUnit)
{
  RunSystemctl({QStringLiteral("disable"), QStringLiteral("--now"), QStringLiteral("--"), pUnit});
}

void TSystemctlUserManager::Start(const QString& pUnit)
{
  // Without --no-block systemctl waits for the start job, which for a one-shot service lasts until
  // its program has ended.
  RunSystemctl({QStringLiteral("start"), QStringLiteral("--"), pUnit});
}

void TSystemctlUserManager::Stop(const QString& pUnit)
{
  RunSystemctl({QStringLiteral("stop"), QStringLiteral("--"), pUnit});
}

QString TSystemctlUserManager::UnitFileState(const QString& pUnit)
{
  // is-enabled prints "disabled" but exits with a non-zero code, so failure is allowed here;
  // otherwise a disabled unit would raise instead of giving its state.
  return RunSystemctl({QStringLiteral("is-enabled"), QStringLiteral("--"), pUnit}, true);
}

QString TSystemctlUserManager::ActiveState(const QString& pUnit)
{
  return RunSystemctl({QStringLiteral("show"), QStringLiteral("--property=ActiveState"), QStringLiteral("--value"),
                       QStringLiteral("--"), pUnit});
}

int32_t TSystemctlUserManager::LastExitStatus(const QString& pUnit)
{
  return RunSystemctl({QStringLiteral("show"), QStringLiteral("--property=ExecMainStatus"), QStringLiteral("--value"),
                       QStringLiteral("--"), pUnit})
      .toInt();
}
