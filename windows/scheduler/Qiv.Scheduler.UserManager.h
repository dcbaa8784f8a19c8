// The user's service manager (systemd --user) as the scheduler sees it: reloading the unit
// files, enabling and disabling a timer, starting and stopping a unit, and its states.
//
// TDBusUserManager talks to org.freedesktop.systemd1 on the session bus (Qt DBus, through
// the module that platform/Platform.Bus.h loads on first use); TSystemctlUserManager runs
// "systemctl --user" with an argument list, never through a shell, where no session bus
// answers but the manager's private socket is there. DefaultUserManager picks the first
// that can be used, or none: a machine whose PID 1 is not systemd, or a user without a
// session and without lingering, has no user manager.
//
// Failures raise EInvalidOperation with the manager's or the tool's message.
//
// Threads: the thread that made the object.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>
#include <cstdint>

class IUserServiceManager : public virtual IInterface
{
public:
  // Reads the unit files again (after they were written or removed).
  virtual void Reload() = 0;
  // Enables the unit (its [Install] links) and starts it, or stops it and removes the links.
  virtual void EnableAndStart(const QString& pUnit) = 0;
  virtual void StopAndDisable(const QString& pUnit) = 0;
  virtual void Start(const QString& pUnit) = 0;
  virtual void Stop(const QString& pUnit) = 0;
  // "enabled", "disabled", ...; empty when the manager does not know the file.
  virtual QString UnitFileState(const QString& pUnit) = 0;
  // "active", "activating", "inactive", "failed", ...
  virtual QString ActiveState(const QString& pUnit) = 0;
  // The exit status of the service's last run (0 when it has not run).
  virtual int32_t LastExitStatus(const QString& pUnit) = 0;
};

// The manager to use, or null with pReason saying why there is none.
Ref<IUserServiceManager> DefaultUserManager(QString& pReason);

// What the user can do when there is no manager: the text the scheduler shows.
QString NoUserManagerAdvice();

class TDBusUserManager : public TInterfacedObject, public virtual IUserServiceManager
{
public:
  // Whether the session bus has org.freedesktop.systemd1.
  static bool IsAvailable();

  void Reload() override;
  void EnableAndStart(const QString& pUnit) override;
  void StopAndDisable(const QString& pUnit) override;
  void Start(const QString& pUnit) override;
  void Stop(const QString& pUnit) override;
  QString UnitFileState(const QString& pUnit) override;
  QString ActiveState(const QString& pUnit) override;
  int32_t LastExitStatus(const QString& pUnit) override;
};

class TSystemctlUserManager : public TInterfacedObject, public virtual IUserServiceManager
{
public:
  // Whether "systemctl" is found and the manager's private socket
  // ($XDG_RUNTIME_DIR/systemd/private) exists.
  static bool IsAvailable();

  void Reload() override;
  void EnableAndStart(const QString& pUnit) override;
  void StopAndDisable(const QString& pUnit) override;
  void Start(const QString& pUnit) override;
  void Stop(const QString& pUnit) override;
  QString UnitFileState(const QString& pUnit) override;
  QString ActiveState(const QString& pUnit) override;
  int32_t LastExitStatus(const QString& pUnit) override;
};
