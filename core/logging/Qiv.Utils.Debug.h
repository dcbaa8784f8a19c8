// Thread-tagged lines for the debug log, as the shell code writes them: each line starts
// with "Thread <id>: " (the kernel's id of the calling thread), and an object that can
// describe itself (IHasDebugInfo) adds " Internal data: " and its description to the
// message. Lines go
// through TDebug::Log, so nothing is written while the debug log is off. Any thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/shell/Qiv.Shell.Types.Commands.h" // IHasDebugInfo

#include <QString>
#include <cstdint>
#include <exception>

class TDebugLog
{
public:
  TDebugLog() = delete;

  // "Thread %d: %s".
  static void LogMessage(const QString& msg, const Ref<IInterface>& pDebugObj = nullptr);
  // "Thread %d: %s: %s" with the exception's message.
  static void LogException(const QString& msg, const std::exception& e, const Ref<IInterface>& pDebugObj = nullptr);
  // "Thread %d: %s: %d" with the low 16 bits of the code, unsigned (0x80070005 gives 5).
  static void LogHResult(const QString& msg, int32_t hRes, const Ref<IInterface>& pDebugObj = nullptr);
  // These two write nothing: the calls stay in the code as markers.
  static void LogDebugMessage(const QString& msg, const Ref<IInterface>& pDebugObj = nullptr);
  static void LogDebugVerboseMessage(const QString& msg, const Ref<IInterface>& pDebugObj = nullptr);

  // msg, then " Internal data: " and the object's normal-level description when it has one.
  static QString WithDebugInfo(const QString& msg, const Ref<IInterface>& pDebugObj);
};
