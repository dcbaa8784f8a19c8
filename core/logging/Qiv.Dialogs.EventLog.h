// Where a dialog that is not shown leaves its text: the program's event log. The dialogs sit
// below the event log (core/system), so the system layer installs the writer
// (TDialog::SetEventLog; RegisterDialogEventLog in core/system/Qiv.WindowsEventLog.Dialogs.h,
// called by the composition root). Until one is installed such texts reach only the message
// manager and the console.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QString>
#include <cstdint>

class IQivDialogEventLog : public virtual IInterface
{
public:
  // One entry: pText under the application's source, event id 0, no call stack; pEventType
  // is one of the EVENTLOG_*_TYPE numbers of platform/Platform.EventLog.h. Any thread.
  virtual void WriteDialogText(const QString& pText, int32_t pEventType) = 0;
};
