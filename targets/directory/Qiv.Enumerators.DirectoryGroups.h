// The groups of a directory as enumerators, over LDAP searches (TADSISearch):
// - TBaseADSISearchEnumerator: the search enumerator base: the names a search finds, read
//   on the first Next, sorted without regard to case and each once;
// - TBaseGroupsEnumerator: the groups named by the memberOf values of the entries found
//   (the common name of each value's first relative name); each group is a folder whose
//   children are the groups it belongs to;
// - TUserGroupsEnumerator: the groups of one account;
// - TADGroupGroupsEnumerator: the groups one group belongs to;
// - TDomainGroupEnumerator: every group that some entry of the domain belongs to.
// Not scan targets: never registered with the enumerator factory.
//
// A domain is searched when a directory is set for it (TLdapDirectories) or this machine
// is part of it; otherwise the enumerators end at once, without error. A search error is
// written to the debug log and leaves the list empty, unless RaiseADSIException is set.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "targets/directory/Qiv.LDAP.Search.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TBaseADSISearchEnumerator : public TBaseHierarchicalEnumerator
{
public:
  TBaseADSISearchEnumerator();
  ~TBaseADSISearchEnumerator() override;

  bool RaiseADSIException = false;

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  QString GetObjectName() override;
  QString GetFullPath() override { return GetObjectName(); }
  QString GetEnumeratedPath() const override;
  TAttributes GetAttributes() override { return 0; }
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override { return nullptr; }
  static Ref<IHierarchicalEnumerator> CreateForPath(QString&, const THierarchicalEnumeratorOptions&) { return nullptr; }
  static QString ProtocolPrefix() { return QStringLiteral("ldap:"); }
  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }

  // The pages the last query read (the search's).
  int PagesRead() const { return fADSISearch ? fADSISearch->PagesRead() : 0; }

protected:
  virtual void InitADSISearch() = 0;
  virtual void DoADSIQuery() = 0;
  // Whether pDomain is searched (see the unit comment).
  static bool IsSearched(const QString& pDomain);
  // Adds pName to the list unless it holds it (any case); keeps the list sorted.
  void AddName(const QString& pName);

  std::unique_ptr<TADSISearch> fADSISearch;
  std::optional<QStringList> fAddresses;
  int fCurrentAddressIndex = -1;
};

class TBaseGroupsEnumerator : public TBaseADSISearchEnumerator
{
public:
  // pDomain empty: the domain this machine is joined to.
  explicit TBaseGroupsEnumerator(const QString& pDomain);

  const QString& Domain() const { return fDomain; }
  // 16: a group is a folder.
  TAttributes GetAttributes() override { return 16; }
  // The groups the current group belongs to.
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;

protected:
  void InitADSISearch() override;
  void DoADSIQuery() override;
  virtual void FillInternalList(const QStringList& pInput);

  QString fFilter;
  QString fDomain;
};

// The groups of one account: its memberOf groups, then its primary group, which a
// directory keeps apart from memberOf: the group whose objectSid is the account's domain
// SID with the account's primaryGroupID as the last part, or else the group (posixGroup,
// group, groupOfNames or groupOfUniqueNames) with the account's gidNumber. The group is
// named by its sAMAccountName, else its cn. A primary group that cannot be found is left
// out; a search error is handled as the first search's.
class TUserGroupsEnumerator : public TBaseGroupsEnumerator
{
public:
  TUserGroupsEnumerator(const QString& pUserName, const QString& pDomain);

protected:
  void FillInternalList(const QStringList& pInput) override;

private:
  // The name of the primary group of the account; empty when it has none that is found.
  QString PrimaryGroup() const;
  // The name of the first group pFilter finds; empty when none.
  QString GroupName(const QString& pFilter) const;

  QString fUserName;
  bool fPrimaryGroupAdded = false;
};

class TADGroupGroupsEnumerator : public TBaseGroupsEnumerator
{
public:
  TADGroupGroupsEnumerator(const QString& pGroupName, const QString& pDomain);
};

class TDomainGroupEnumerator : public TBaseGroupsEnumerator
{
public:
  // pDomain empty: the domain of the user running the process.
  explicit TDomainGroupEnumerator(const QString& pDomain);
};
