// A stand-in for the user's service manager that keeps the enabled and active states it was
// asked for, for the scheduler dialog's tests and samples.
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "windows/scheduler/Qiv.Scheduler.UserManager.h"

#include <QSet>
#include <QString>

class TKeptStateManager : public TInterfacedObject, public virtual IUserServiceManager
{
public:
  QSet<QString> Enabled, Active;
  QString FailStartOf; // a unit whose start is refused
  void Reload() override {}
  void EnableAndStart(const QString& pUnit) override { Enabled.insert(pUnit); }
  void StopAndDisable(const QString& pUnit) override { Enabled.remove(pUnit); }
  void Start(const QString& pUnit) override
  {
    if (pUnit == FailStartOf)
      throw EInvalidOperation(QStringLiteral("refused"));
    Active.insert(pUnit);
  }
  void Stop(const QString& pUnit) override { Active.remove(pUnit); }
  QString UnitFileState(const QString& pUnit) override
  {
    return Enabled.contains(pUnit) ? QStringLiteral("enabled") : QStringLiteral("disabled");
  }
  QString ActiveState(const QString& pUnit) override
  {
    return Active.contains(pUnit) ? QStringLiteral("active") : QStringLiteral("inactive");
  }
  int32_t LastExitStatus(const QString&) override { return 0; }
};
