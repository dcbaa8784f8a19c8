/*
 * Compares root paths either as addresses or as exact text, and hashes them to match, through one
 * shared instance that is created without a lock.
 */
#include "scanning/Qiv.Roots.Comparer.h"

#include "enumerators/Qiv.Net.URL.h"

#include <QHash>
#include <atomic>

namespace {

std::atomic<IStringEqualityComparer*> gUnixRootComparer{nullptr};

constexpr TURLCompareOptions cUrlIdentity{TURLCompareOption::IgnoreCredentials, TURLCompareOption::IgnoreSSL,
                                          TURLCompareOption::IgnoreParams, TURLCompareOption::IgnorePort,
                                          TURLCompareOption::ComparePathCaseSensitive};

// Parses only texts that look like addresses, so plain paths never pay for the splitter.
bool ParseUrl(const QString& pText, TURL& pUrl)
{
  return TURL::IsURL(pText) && TURL::TryParse(pText, pUrl);
}

} // namespace

Ref<IStringEqualityComparer> TUnixRootComparer::Instance()
{
  IStringEqualityComparer* lCurrent = gUnixRootComparer.load(std::memory_order_acquire);
  if (!lCurrent) {
    // The stored reference is held until the process ends.
    IStringEqualityComparer* lNew = Make<TUnixRootComparer>().Detach();
    // When another thread published first, the failed exchange loads its comparer into lCurrent,
    // so the own one is released and all callers share one instance.
    if (gUnixRootComparer.compare_exchange_strong(lCurrent, lNew, std::memory_order_acq_rel))
      lCurrent = lNew;
    else
      lNew->Release();
  }
  return Ref<IStringEqualityComparer>(lCurrent);
}

bool TUnixRootComparer::Equals(const QString& pLeft, const QString& pRight)
{
  TURL lLeft;
  TURL lRight;
  if (ParseUrl(pLeft, lLeft) && ParseUrl(pRight, lRight))
    return lLeft.Equals(lRight, cUrlIdentity);
  return pLeft == pRight;
}

size_t TUnixRootComparer::GetHashCode(const QString& pValue)
{
  TURL lUrl;
  if (ParseUrl(pValue, lUrl))
    return qHash(lUrl.Host.toLower(), size_t(1));
  return qHash(pValue, size_t(0));
}
