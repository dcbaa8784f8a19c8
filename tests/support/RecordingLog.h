// A message handler of the tests that keeps every message down to the debug level, in order:
// registered with the message manager, it shows what a routine logged.
#pragma once

#include "core/diagnostics/Qiv.Messages.MessageHandler.h"

#include <QStringList>

class TRecordingLog : public TAbstractMessageHandler
{
public:
  TRecordingLog() { SetMessageLevel(mlDebug); }
  QStringList Lines;

protected:
  void DoWrite(const QString& pMessage, const QString&, TMessageLevel, const QString&) override
  {
    Lines.append(pMessage);
  }
};
