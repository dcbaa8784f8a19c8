#include "core/net/Qiv.Net.Retry.h"

#include "core/base/Qiv.Core.h"
#include "core/logging/Qiv.Debug.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/threading/Qiv.SysUtils.h"

#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>
#include <QString>
#include <algorithm>

namespace {

const EHTTPError* AsHTTPError(const std::exception& pFailure)
{
  return dynamic_cast<const EHTTPError*>(&pFailure);
}

bool RepeatsInvalidOrReset(const std::exception& pFailure)
{
  const EHTTPError* lError = AsHTTPError(pFailure);
  return lError && lError->IsInvalidResponseOrReset();
}

bool RepeatsClientFailures(const std::exception& pFailure)
{
  const EHTTPError* lError = AsHTTPError(pFailure);
  if (!lError)
    return false;
  switch (lError->Failure) {
  case THTTPFailure::Client:
  case THTTPFailure::InvalidOrReset:
  case THTTPFailure::Timeout: return true;
  default: // a refused request, a failed answer (too large, a refused redirect), a cancel
    return false;
  }
}

// The longest single wait for a throttled answer: a server that asks for more is asked
// again after this long.
constexpr int64_t cLongestThrottleWaitMs = 120000;

} // namespace

uint32_t TCloudRetry::FirstWait()
{
  if (const uint32_t lSet = TNetSettings::Current()->RetryFirstWaitMs; lSet > 0)
    return lSet;
  return 900 + QRandomGenerator::global()->bounded(200u);
}

const TCloudRetryRule& TCloudRetry::S3Form()
{
  static const TCloudRetryRule sRule{&RepeatsInvalidOrReset, 0, 1, 1};
  return sRule;
}

const TCloudRetryRule& TCloudRetry::S3RegionForm()
{
  static const TCloudRetryRule sRule{&RepeatsInvalidOrReset, 0, 1, 1, 2, 1};
  return sRule;
}

uint32_t TCloudRetry::WaitBefore(const TCloudRetryRule& pRule, uint32_t pWait, int pRetry) noexcept
{
  for (int i = 0; i < pRetry; ++i)
    pWait *= pRule.WaitGrowth;
  return pWait * pRule.WaitScale;
}

const TCloudRetryRule& TCloudRetry::BlobForm()
{
  static const TCloudRetryRule sRule{&RepeatsClientFailures, 1, 12007, 0};
  return sRule;
}

void TCloudRetry::HandleFailure(const TCloudRetryRule& pRule, const std::exception& pFailure, int pRetriesLeft)
{
  const EHTTPError* lNetwork = AsHTTPError(pFailure);
  if (!pRule.Repeats(pFailure)) {
    if (lNetwork && pRule.OtherNetworkFailureCode != 0 && lNetwork->Failure != THTTPFailure::Cancelled)
      throw EOSError(lNetwork->Message(), pRule.OtherNetworkFailureCode);
    throw;
  }
  if (pRetriesLeft < pRule.LowestRetry) {
    const QString lMessage = lNetwork ? lNetwork->Message() : QString::fromUtf8(pFailure.what());
    throw EOSError(lMessage, pRule.GiveUpCode);
  }
}

void TCloudRetry::WaitBeforeRetry(int pRetriesLeft, uint32_t pWait, const std::function<bool()>& pCancelled)
{
  TDebug::Log(QStringLiteral("Retry: ") + QString::number(pRetriesLeft));
  TSystem::Delay(pWait, TSystem::pmDefault, pCancelled);
}

// ---- TThrottleWait ---------------------------------------------------------------------

TThrottleWait::TThrottleWait(int pMaxThrottleWaitMinutes) noexcept
    : fMaxMinutes(pMaxThrottleWaitMinutes)
    , fNextFallbackMs(std::max<int64_t>(1, TNetSettings::Current()->ThrottleFirstWaitMs))
{
}

bool TThrottleWait::IsThrottled(int pStatus) noexcept
{
  return pStatus == 429 || pStatus == 503;
}

int64_t TThrottleWait::RetryAfterMs(const QByteArray& pValue, int64_t pNowUtcMs)
{
  const QByteArray lValue = pValue.trimmed();
  if (lValue.isEmpty())
    return -1;
  bool lNumber = false;
  const qlonglong lSeconds = lValue.toLongLong(&lNumber);
  if (lNumber)
    return lSeconds < 0 ? -1 : std::min<qlonglong>(lSeconds, INT64_MAX / 1000) * 1000;
  // An HTTP date ("Sun, 06 Nov 1994 08:49:37 GMT"); a date already past asks for no wait.
  const QDateTime lTime =
      QLocale::c().toDateTime(QString::fromLatin1(lValue), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
  if (!lTime.isValid())
    return -1;
  QDateTime lUtc = lTime;
  lUtc.setTimeSpec(Qt::UTC);
  return std::max<int64_t>(0, lUtc.toMSecsSinceEpoch() - pNowUtcMs);
}

int64_t TThrottleWait::NextWaitMs(int pStatus, const QByteArray& pRetryAfter) const
{
  if (!IsThrottled(pStatus) || fMaxMinutes == 0 || IsMainThread())
    return -1;
  const int64_t lAsked = RetryAfterMs(pRetryAfter, QDateTime::currentMSecsSinceEpoch());
  const int64_t lWait = std::min(lAsked >= 0 ? lAsked : fNextFallbackMs, cLongestThrottleWaitMs);
  if (fMaxMinutes > 0 && fWaitedMs + lWait > int64_t(fMaxMinutes) * 60000)
    return -1;
  return lWait;
}

bool TThrottleWait::WaitOut(int pStatus, const QByteArray& pRetryAfter, const std::function<bool()>& pCancelled)
{
  const int64_t lWait = NextWaitMs(pStatus, pRetryAfter);
  if (lWait < 0 || (pCancelled && pCancelled()))
    return false;
  TDebug::Log(QStringLiteral("Throttled (%1): waiting %2 ms").arg(pStatus).arg(lWait));
  const bool lCancelled = TSystem::Delay(uint32_t(lWait), TSystem::pmDefault, pCancelled);
  fWaitedMs += lWait;
  if (pRetryAfter.trimmed().isEmpty())
    fNextFallbackMs = std::min(fNextFallbackMs * 2, cLongestThrottleWaitMs);
  return !lCancelled;
}
