/*
 * Builds debug-log lines tagged with the calling thread and passes them to TDebug::LogFmt. The
 * writing methods ask TDebug::Active first, so an object's description is not even built while the
 * log is off.
 */
#include "core/logging/Qiv.Utils.Debug.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/logging/Qiv.Debug.h"

#include <unistd.h>

namespace {

QString ThreadId()
{
  // Text, because the argument lists below hold strings even where the pattern says %d.
  return QString::number(::gettid());
}

} // namespace

QString TDebugLog::WithDebugInfo(const QString& msg, const Ref<IInterface>& pDebugObj)
{
  if (const Ref<IHasDebugInfo> lInfo = Supports<IHasDebugInfo>(pDebugObj))
    return msg + QStringLiteral(" Internal data: ") + lInfo->GetInfo(TItemIdListInfoLevel::Normal);
  return msg;
}

void TDebugLog::LogMessage(const QString& msg, const Ref<IInterface>& pDebugObj)
{
  if (TDebug::Active())
    TDebug::LogFmt(QStringLiteral("Thread %d: %s"), {ThreadId(), WithDebugInfo(msg, pDebugObj)});
}

void TDebugLog::LogException(const QString& msg, const std::exception& e, const Ref<IInterface>& pDebugObj)
{
  if (TDebug::Active())
    TDebug::LogFmt(QStringLiteral("Thread %d: %s: %s"),
                   {ThreadId(), WithDebugInfo(msg, pDebugObj), ExceptionMessage(e)});
}

void TDebugLog::LogHResult(const QString& msg, int32_t hRes, const Ref<IInterface>& pDebugObj)
{
  // The code is made unsigned before masking, so a negative failure value still prints as a number
  // from 0 to 65535.
  if (TDebug::Active())
    TDebug::LogFmt(QStringLiteral("Thread %d: %s: %d"),
                   {ThreadId(), WithDebugInfo(msg, pDebugObj), QString::number(uint32_t(hRes) & 0xFFFFu)});
}

void TDebugLog::LogDebugMessage(const QString&, const Ref<IInterface>&) {}

void TDebugLog::LogDebugVerboseMessage(const QString&, const Ref<IInterface>&) {}
