/*
 * Gives each message level its own entry points and funnels them into two paths. Plain texts go
 * through WriteLevel, which tests for handlers and then writes to the singleton. Exceptions go to
 * the inherited WriteException together with a pointer to FormatException, so the costly stack
 * text is produced there on demand and not by the caller. Overloads with parameters expand them
 * with Format first, and that work too is done only while a handler is registered. For
 * EOleException the text comes from the store in TDotNetException instead of the exception itself.
 */
#include "core/logging/Qiv.Messages.CommonMessageManager.h"

#include "core/base/Qiv.Format.h"
#include "core/logging/Qiv.DotNetException.h"
#include "core/logging/Qiv.ExceptionLog.h"

// Must stay out of line: when no exception is being handled, the live stack begins with this
// function's frame, and the skip of 1 below removes exactly that one to show the caller.
[[gnu::noinline]] QString TCommonMessageManager::FormatException(const std::exception* pException)
{
  // The record is read with false, so it stays stored and DoSafeCall or a later write can still
  // use it. With no record the text is empty, even though the exception may have a message of its
  // own.
  if (dynamic_cast<const EOleException*>(pException)) {
    TDotNetException lRecord;
    return TDotNetException::GetLastException(lRecord, false) ? lRecord.ToString() : QString();
  }
  QString lText;
  if (pException)
    lText = ExceptionClassName(*pException) + QStringLiteral(": ") + ExceptionMessage(*pException) + QLatin1Char(' ');
  // Trimming removes the CRLF that ends the frame line, so the thread stack continues on the same
  // line after a blank. With a null pException the text is just a line break and this frame.
  lText += QStringLiteral("\r\n") + TExceptionLogUtils::GetCurrentCallStack(1, 1).trimmed();
  // The limit 0 means every line. This is the stack of the place that writes the message, whereas
  // the frame before it may come from the place where the exception was created.
  if (pException)
    lText += QLatin1Char(' ') + TExceptionLogUtils::GetThreadCallStack(0);
  return lText;
}

void TCommonMessageManager::WriteLevel(const QString& pMessage, TMessageLevel pMessageLevel, const QString& pCategory)
{
  if (HasHandlers())
    GetInstance()->WriteToHandlers(pMessage, QString(), pMessageLevel, pCategory);
}

void TCommonMessageManager::WriteLevel(const QString& pMessage, const QStringList& pParameters,
                                       TMessageLevel pMessageLevel, const QString& pCategory)
{
  // The test comes before Format because arguments are evaluated before the call; without it every
  // disabled message would still pay for its formatting.
  if (HasHandlers())
    GetInstance()->WriteToHandlers(Format(pMessage, pParameters), QString(), pMessageLevel, pCategory);
}

void TCommonMessageManager::Write(const std::exception* pException, const QString& pCategory)
{
  // No handler test is needed here, since nothing has been built yet: the formatter is passed as a
  // pointer, not called.
  WriteException(QString(), pException, mlDebug, pCategory, &TCommonMessageManager::FormatException);
}

void TCommonMessageManager::Write(const QString& pMessage, const std::exception* pException, const QString& pCategory)
{
  WriteException(pMessage, pException, mlDebug, pCategory, &TCommonMessageManager::FormatException);
}

void TCommonMessageManager::Write(const QString& pMessage, const QStringList& pParameters,
                                  const std::exception* pException, const QString& pCategory)
{
  // Unlike the overloads without parameters, this one has to test for itself, because Format would
  // run before WriteException is entered.
  if (HasHandlers())
    WriteException(Format(pMessage, pParameters), pException, mlDebug, pCategory,
                   &TCommonMessageManager::FormatException);
}

void TCommonMessageManager::WriteError(const QString& pMessage, const QString& pCategory)
{
  WriteLevel(pMessage, mlError, pCategory);
}
void TCommonMessageManager::WriteError(const QString& pMessage, const QStringList& pParameters,
                                       const QString& pCategory)
{
  WriteLevel(pMessage, pParameters, mlError, pCategory);
}
void TCommonMessageManager::WriteError(const std::exception* pException, const QString& pCategory)
{
  WriteException(QString(), pException, mlError, pCategory, &TCommonMessageManager::FormatException);
}
void TCommonMessageManager::WriteError(const QString& pMessage, const std::exception* pException,
                                       const QString& pCategory)
{
  WriteException(pMessage, pException, mlError, pCategory, &TCommonMessageManager::FormatException);
}
void TCommonMessageManager::WriteError(const QString& pMessage, const QStringList& pParameters,
                                       const std::exception* pException, const QString& pCategory)
{
  if (HasHandlers())
    WriteException(Format(pMessage, pParameters), pException, mlError, pCategory,
                   &TCommonMessageManager::FormatException);
}

void TCommonMessageManager::WriteWarning(const QString& pMessage, const QString& pCategory)
{
  WriteLevel(pMessage, mlWarning, pCategory);
}
void TCommonMessageManager::WriteWarning(const QString& pMessage, const QStringList& pParameters,
                                         const QString& pCategory)
{
  // Relies on the handler test in WriteLevel, so the parameters are passed on unexpanded.
  WriteLevel(pMessage, pParameters, mlWarning, pCategory);
}

void TCommonMessageManager::WriteInformation(const QString& pMessage, const QString& pCategory)
{
  WriteLevel(pMessage, mlInformation, pCategory);
}
void TCommonMessageManager::WriteInformation(const QString& pMessage, const QStringList& pParameters,
                                             const QString& pCategory)
{
  WriteLevel(pMessage, pParameters, mlInformation, pCategory);
}

void TCommonMessageManager::WriteDetail(const QString& pMessage, const QString& pCategory)
{
  WriteLevel(pMessage, mlDetail, pCategory);
}
void TCommonMessageManager::WriteDetail(const QString& pMessage, const QStringList& pParameters,
                                        const QString& pCategory)
{
  WriteLevel(pMessage, pParameters, mlDetail, pCategory);
}

void TCommonMessageManager::WriteDebug(const QString& pMessage, const QString& pCategory)
{
  WriteLevel(pMessage, mlDebug, pCategory);
}
void TCommonMessageManager::WriteDebug(const QString& pMessage, const QStringList& pParameters,
                                       const QString& pCategory)
{
  WriteLevel(pMessage, pParameters, mlDebug, pCategory);
}
void TCommonMessageManager::WriteDebug(const std::exception* pException, const QString& pCategory)
{
  // Hands WriteException the same arguments as Write with an exception does; a change to the level
  // or formatter of one has to be made in the other to keep them alike.
  WriteException(QString(), pException, mlDebug, pCategory, &TCommonMessageManager::FormatException);
}
void TCommonMessageManager::WriteDebug(const QString& pMessage, const std::exception* pException,
                                       const QString& pCategory)
{
  WriteException(pMessage, pException, mlDebug, pCategory, &TCommonMessageManager::FormatException);
}
void TCommonMessageManager::WriteDebug(const QString& pMessage, const QStringList& pParameters,
                                       const std::exception* pException, const QString& pCategory)
{
  // Same guard as in the other overloads that combine parameters with an exception: without
  // handlers neither Format nor FormatException runs.
  if (HasHandlers())
    WriteException(Format(pMessage, pParameters), pException, mlDebug, pCategory,
                   &TCommonMessageManager::FormatException);
}
