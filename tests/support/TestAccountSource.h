// An account source for tests: a fixed list of user names for any domain, optionally ending
// as a time-out would (the names read before it), recording what it was asked.
#pragma once

#include "enumerators/Qiv.Enumerators.ActiveDirectory.h"

#include <QStringList>
#include <chrono>

class TFixedAccountSource : public TInterfacedObject, public virtual IDomainAccountSource
{
public:
  explicit TFixedAccountSource(QStringList pNames, bool pTimesOut = false)
      : fNames(std::move(pNames))
      , fTimesOut(pTimesOut)
  {
  }

  QStringList UserNames(const QString& pDomain, size_t pMaxCount, std::chrono::steady_clock::time_point pDeadline,
                        bool& pTimedOut) override
  {
    ++Asked;
    AskedDomain = pDomain;
    AskedMaxCount = pMaxCount;
    AskedDeadline = pDeadline;
    pTimedOut = fTimesOut;
    return fNames.mid(0, qsizetype(pMaxCount));
  }

  int Asked = 0;
  QString AskedDomain;
  size_t AskedMaxCount = 0;
  std::chrono::steady_clock::time_point AskedDeadline;

private:
  QStringList fNames;
  bool fTimesOut;
};
