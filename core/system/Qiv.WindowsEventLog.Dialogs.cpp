/*
 * Hands dialog text to LogError once RegisterDialogEventLog has run, so it is trimmed and gains
 * the version line.
 */
#include "core/system/Qiv.WindowsEventLog.Dialogs.h"

#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.WindowsEventLog.h"

void TDialogEventLog::WriteDialogText(const QString& pText, int32_t pEventType)
{
  TWindowsEventLog::LogError(pText, pEventType, 0, QString(), false);
}

void RegisterDialogEventLog()
{
  TDialog::SetEventLog(Make<TDialogEventLog>());
}
