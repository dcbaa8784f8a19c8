// The account names of a domain as an enumerator, for the lists that offer accounts to choose
// from (the owner prompt's combo box). Not a scan target: it is never registered with the
// enumerator factory; its users create it and walk it with Next and GetObjectName.
//
// The names come from an account source. The system's source is the user database of this
// machine (passwd through NSS): a name of the form "DOMAIN\user" (as winbind lists domain
// accounts) belongs to DOMAIN, any other name to this machine's own domain
// (TUser::GetLoggedOnUserDomainName); domains are compared without regard to case. Tests
// hand the enumerator a source of their own.
//
// One enumerator is driven by one thread; the system source may be asked from any thread.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <optional>

// Where account names come from.
class IDomainAccountSource : public virtual IInterface
{
public:
  // The user names of pDomain in the source's own order: at most pMaxCount, none read after
  // pDeadline (pTimedOut then true).
  virtual QStringList UserNames(const QString& pDomain, size_t pMaxCount,
                                std::chrono::steady_clock::time_point pDeadline, bool& pTimedOut) = 0;
};

class TSystemDomainAccountSource : public TInterfacedObject, public virtual IDomainAccountSource
{
public:
  QStringList UserNames(const QString& pDomain, size_t pMaxCount, std::chrono::steady_clock::time_point pDeadline,
                        bool& pTimedOut) override;
};

// The user names of one domain, sorted without regard to case, each once; names ending in
// "$" (computer accounts) are left out. The names are read on the first Next and kept;
// Reset goes back before the first one without reading them again.
class TDomainUserEnumerator : public TBaseHierarchicalEnumerator
{
public:
  // No more names than this are read from a source.
  static constexpr size_t cMaxListedAccounts = 10000;

  // pDomain empty: the domain of the user running the process. pTimeOut in ms, 0 for no
  // limit: the names read until then are listed. pSource nullptr: the system's.
  TDomainUserEnumerator(const QString& pDomain, uint64_t pTimeOut, Ref<IDomainAccountSource> pSource = nullptr);

  const QString& Domain() const { return fDomain; }
  uint64_t TimeOut() const { return fTimeOut; }

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  QString GetObjectName() override;
  QString GetFullPath() override;
  // "LDAP://" and the domain.
  QString GetEnumeratedPath() const override;
  // 0: accounts are plain items.
  TAttributes GetAttributes() override { return 0; }
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override { return nullptr; }

private:
  void QueryNames();

  QString fDomain;
  uint64_t fTimeOut;
  Ref<IDomainAccountSource> fSource;
  std::optional<QStringList> fNames;
  int fCurrentIndex = -1;
};
