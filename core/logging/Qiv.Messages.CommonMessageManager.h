// The message manager's class methods as most code uses them: one method per level, and
// exception texts with the call stack (or, for a failed component call, the component's
// recorded exception). Never instantiated; writes go to TMessageManager's singleton.
// Exception texts are built only while a handler is registered. Any thread.
#pragma once

#include "core/diagnostics/Qiv.Messages.MessageManager.h"

class TCommonMessageManager : public TMessageManager
{
public:
  TCommonMessageManager() = delete;

  // For an EOleException: the recorded component exception (TDotNetException::ToString),
  // or empty. Otherwise "Class: message ", CRLF, the innermost frame of the current call
  // stack, a blank and the whole call stack of the thread; without an exception CRLF and
  // the frame line only.
  static QString FormatException(const std::exception* pException);

  using TMessageManager::Write;
  // Level mlDebug, the exception's message.
  static void Write(const std::exception* pException, const QString& pCategory = {});
  static void Write(const QString& pMessage, const std::exception* pException, const QString& pCategory = {});
  static void Write(const QString& pMessage, const QStringList& pParameters, const std::exception* pException,
                    const QString& pCategory = {});

  static void WriteError(const QString& pMessage, const QString& pCategory = {});
  static void WriteError(const QString& pMessage, const QStringList& pParameters, const QString& pCategory = {});
  static void WriteError(const std::exception* pException, const QString& pCategory = {});
  static void WriteError(const QString& pMessage, const std::exception* pException, const QString& pCategory = {});
  static void WriteError(const QString& pMessage, const QStringList& pParameters, const std::exception* pException,
                         const QString& pCategory = {});

  static void WriteWarning(const QString& pMessage, const QString& pCategory = {});
  static void WriteWarning(const QString& pMessage, const QStringList& pParameters, const QString& pCategory = {});

  static void WriteInformation(const QString& pMessage, const QString& pCategory = {});
  static void WriteInformation(const QString& pMessage, const QStringList& pParameters, const QString& pCategory = {});

  static void WriteDetail(const QString& pMessage, const QString& pCategory = {});
  static void WriteDetail(const QString& pMessage, const QStringList& pParameters, const QString& pCategory = {});

  static void WriteDebug(const QString& pMessage, const QString& pCategory = {});
  static void WriteDebug(const QString& pMessage, const QStringList& pParameters, const QString& pCategory = {});
  static void WriteDebug(const std::exception* pException, const QString& pCategory = {});
  static void WriteDebug(const QString& pMessage, const std::exception* pException, const QString& pCategory = {});
  static void WriteDebug(const QString& pMessage, const QStringList& pParameters, const std::exception* pException,
                         const QString& pCategory = {});

private:
  static void WriteLevel(const QString& pMessage, TMessageLevel pMessageLevel, const QString& pCategory);
  static void WriteLevel(const QString& pMessage, const QStringList& pParameters, TMessageLevel pMessageLevel,
                         const QString& pCategory);
};
