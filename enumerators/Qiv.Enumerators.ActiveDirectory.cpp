#include "enumerators/Qiv.Enumerators.ActiveDirectory.h"

#include "core/logging/Qiv.Messages.CommonMessageManager.h"
#include "enumerators/Qiv.Security.User.h"
#include "platform/Platform.Accounts.h"

#include <algorithm>

QStringList TSystemDomainAccountSource::UserNames(const QString& pDomain, size_t pMaxCount,
                                                  std::chrono::steady_clock::time_point pDeadline, bool& pTimedOut)
{
  const bool lOwnDomain = pDomain.compare(TUser::GetLoggedOnUserDomainName(), Qt::CaseInsensitive) == 0;
  QStringList lNames;
  for (const QString& lName : ListAccountNames(TAccountDatabase::Users, pMaxCount, pDeadline, &pTimedOut)) {
    const qsizetype lSeparator = lName.indexOf(u'\\');
    const bool lOfDomain =
        lSeparator < 0 ? lOwnDomain : QStringView(lName).left(lSeparator).compare(pDomain, Qt::CaseInsensitive) == 0;
    if (lOfDomain)
      lNames.append(lName);
  }
  return lNames;
}

TDomainUserEnumerator::TDomainUserEnumerator(const QString& pDomain, uint64_t pTimeOut,
                                             Ref<IDomainAccountSource> pSource)
    : fDomain(pDomain.isEmpty() ? TUser::GetLoggedOnUserDomainName() : pDomain)
    , fTimeOut(pTimeOut)
    , fSource(pSource ? std::move(pSource) : Ref<IDomainAccountSource>(Make<TSystemDomainAccountSource>()))
{
}

void TDomainUserEnumerator::QueryNames()
{
  const auto lDeadline = fTimeOut == 0 ? std::chrono::steady_clock::time_point::max()
                                       : std::chrono::steady_clock::now() + std::chrono::milliseconds(fTimeOut);
  bool lTimedOut = false;
  const QStringList lRead = fSource->UserNames(fDomain, cMaxListedAccounts, lDeadline, lTimedOut);
  if (lTimedOut)
    TCommonMessageManager::WriteDebug(
        QStringLiteral("Exit TDomainUserEnumerator.DoADSIQuery() because timeout ({0} ms) reached."),
        QStringList{QString::number(fTimeOut)});
  QStringList lNames;
  for (const QString& lName : lRead)
    if (!lName.isEmpty() && !lName.endsWith(u'$'))
      lNames.append(lName);
  std::stable_sort(lNames.begin(), lNames.end(), [](const QString& pLeft, const QString& pRight) {
    return pLeft.compare(pRight, Qt::CaseInsensitive) < 0;
  });
  lNames.erase(std::unique(lNames.begin(), lNames.end(),
                           [](const QString& pLeft, const QString& pRight) {
                             return pLeft.compare(pRight, Qt::CaseInsensitive) == 0;
                           }),
               lNames.end());
  fNames = std::move(lNames);
}

bool TDomainUserEnumerator::Next()
{
  if (!fNames)
    QueryNames();
  if (fCurrentIndex + 1 >= fNames->size())
    return false;
  ++fCurrentIndex;
  return true;
}

void TDomainUserEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  fCurrentIndex = -1;
  TBaseHierarchicalEnumerator::Reset(pFlags);
}

QString TDomainUserEnumerator::GetObjectName()
{
  return fNames && fCurrentIndex >= 0 && fCurrentIndex < fNames->size() ? fNames->at(fCurrentIndex) : QString();
}

QString TDomainUserEnumerator::GetFullPath()
{
  return GetObjectName();
}

QString TDomainUserEnumerator::GetEnumeratedPath() const
{
  return QStringLiteral("LDAP://") + fDomain;
}
