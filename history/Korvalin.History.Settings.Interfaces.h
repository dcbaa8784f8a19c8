// What the scan history changes in the settings: the history database's location (after a
// relocation, and after the migration of the legacy XML history file) and whether it is
// shared between the users of the machine. The settings register the implementation;
// without one the change lasts only for this process (the history document keeps it). The
// history reads the values through the settings snapshot (model/Qiv.ModelSettings.h).
// Header only.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>

// Any thread; the settings apply a change on the main thread, where they live.
class IHistorySettings : public virtual IInterface
{
public:
  virtual void SetScanHistoryDatabase(const QString& pFileName) = 0;
  virtual void SetShareHistoryDatabase(bool pValue) = 0;
};
