// The event log that dialogs not shown write to (an unattended run, a host without windows):
// the log "Application" through TWindowsEventLog::LogError, under the application's source,
// event id 0, no call stack.
#pragma once

#include "core/logging/Qiv.Dialogs.EventLog.h"

class TDialogEventLog : public TInterfacedObject, public virtual IQivDialogEventLog
{
public:
  void WriteDialogText(const QString& pText, int32_t pEventType) override;
};

// Installs TDialogEventLog for TDialog (the composition root, at start).
void RegisterDialogEventLog();
