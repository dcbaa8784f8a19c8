#include "targets/directory/Qiv.Enumerators.DirectoryGroups.h"

#include "core/logging/Qiv.Utils.Debug.h"
#include "enumerators/Qiv.Network.Windows.h"
#include "enumerators/Qiv.Security.User.h"

#include <algorithm>

// ---- TBaseADSISearchEnumerator ------------------------------------------------------------

TBaseADSISearchEnumerator::TBaseADSISearchEnumerator() = default;
TBaseADSISearchEnumerator::~TBaseADSISearchEnumerator() = default;

bool TBaseADSISearchEnumerator::IsSearched(const QString& pDomain)
{
  return !pDomain.isEmpty() && (TLdapDirectories::Has(pDomain) || TNetwork::IsPartOfDomain());
}

void TBaseADSISearchEnumerator::AddName(const QString& pName)
{
  QStringList& lList = *fAddresses;
  const auto lLess = [](const QString& pLeft, const QString& pRight) {
    return pLeft.compare(pRight, Qt::CaseInsensitive) < 0;
  };
  const auto lAt = std::lower_bound(lList.begin(), lList.end(), pName, lLess);
  if (lAt == lList.end() || lAt->compare(pName, Qt::CaseInsensitive) != 0)
    lList.insert(lAt, pName);
}

bool TBaseADSISearchEnumerator::Next()
{
  if (!fAddresses)
    DoADSIQuery();
  if (!fAddresses || fCurrentAddressIndex + 1 >= static_cast<int>(fAddresses->size()))
    return false;
  ++fCurrentAddressIndex;
  return true;
}

void TBaseADSISearchEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  fCurrentAddressIndex = -1;
  TBaseHierarchicalEnumerator::Reset(pFlags);
}

QString TBaseADSISearchEnumerator::GetObjectName()
{
  if (!fAddresses || fCurrentAddressIndex < 0 || fCurrentAddressIndex >= static_cast<int>(fAddresses->size()))
    return QString();
  return (*fAddresses)[fCurrentAddressIndex];
}

QString TBaseADSISearchEnumerator::GetEnumeratedPath() const
{
  return fADSISearch ? fADSISearch->BasePath : QString();
}

// ---- TBaseGroupsEnumerator ----------------------------------------------------------------

TBaseGroupsEnumerator::TBaseGroupsEnumerator(const QString& pDomain)
    : fDomain(pDomain.isEmpty() ? TNetwork::GetMachineDomainName() : pDomain)
{
}

void TBaseGroupsEnumerator::InitADSISearch()
{
  fADSISearch = std::make_unique<TADSISearch>();
  fADSISearch->BasePath = QStringLiteral("LDAP://") + fDomain;
  fADSISearch->Filter = fFilter;
  fADSISearch->Attributes = QStringLiteral("memberof");
}

void TBaseGroupsEnumerator::DoADSIQuery()
{
  if (!IsSearched(fDomain))
    return;
  if (!fADSISearch)
    InitADSISearch();
  if (fAddresses)
    fAddresses->clear();
  else
    fAddresses.emplace();
  try {
    fADSISearch->Search();
    for (std::optional<QStringList> lRow = fADSISearch->GetFirstRow(); lRow; lRow = fADSISearch->GetNextRow())
      FillInternalList(*lRow);
  } catch (const EADSISearchException& lError) {
    TDebugLog::LogDebugMessage(
        QStringLiteral("Unable to get user groups because this machine is not part of the domain %1: %2")
            .arg(fDomain, lError.Message()));
    if (RaiseADSIException)
      throw;
  }
}

void TBaseGroupsEnumerator::FillInternalList(const QStringList& pInput)
{
  for (const QString& lLine : pInput) {
    const qsizetype lEqual = lLine.indexOf(QLatin1Char('='));
    if (lEqual < 0 || lLine.left(lEqual).compare(QStringLiteral("memberOf"), Qt::CaseInsensitive) != 0)
      continue;
    const QString lName = CommonNameOfDn(lLine.mid(lEqual + 1));
    if (!lName.trimmed().isEmpty())
      AddName(lName);
  }
}

Ref<IHierarchicalEnumerator> TBaseGroupsEnumerator::GetChildHierarchicalEnumerator()
{
  const QString lName = GetObjectName();
  if (lName.isEmpty())
    return nullptr;
  return Make<TADGroupGroupsEnumerator>(lName, fDomain);
}

// ---- the groups of an account, of a group, of a domain ------------------------------------

TUserGroupsEnumerator::TUserGroupsEnumerator(const QString& pUserName, const QString& pDomain)
    : TBaseGroupsEnumerator(pDomain)
    , fUserName(pUserName)
{
  fFilter = TLdapDirectories::Get(fDomain).UserFilter;
  fFilter.replace(QStringLiteral("%s"), EscapeLdapFilterValue(pUserName));
  // The filter is a whole expression already: the object class is part of it.
  InitADSISearch();
  fADSISearch->Filter = fFilter.mid(1, fFilter.size() - 2);
}

void TUserGroupsEnumerator::FillInternalList(const QStringList& pInput)
{
  TBaseGroupsEnumerator::FillInternalList(pInput);
  // One account, one primary group (the filter names one account).
  if (fPrimaryGroupAdded)
    return;
  fPrimaryGroupAdded = true;
  if (const QString lGroup = PrimaryGroup(); !lGroup.trimmed().isEmpty())
    AddName(lGroup);
}

QString TUserGroupsEnumerator::GroupName(const QString& pFilter) const
{
  TADSISearch lSearch;
  lSearch.BasePath = fADSISearch->BasePath;
  lSearch.Filter = pFilter;
  lSearch.Attributes = QStringLiteral("sAMAccountName,cn");
  lSearch.Search();
  const std::optional<QStringList> lRow = lSearch.GetFirstRow();
  if (!lRow)
    return QString();
  QString lCommonName;
  for (const QString& lLine : *lRow) {
    const qsizetype lEqual = lLine.indexOf(QLatin1Char('='));
    const QString lName = lLine.left(lEqual);
    if (lName.compare(QStringLiteral("sAMAccountName"), Qt::CaseInsensitive) == 0)
      return lLine.mid(lEqual + 1);
    if (lCommonName.isEmpty() && lName.compare(QStringLiteral("cn"), Qt::CaseInsensitive) == 0)
      lCommonName = lLine.mid(lEqual + 1);
  }
  return lCommonName;
}

QString TUserGroupsEnumerator::PrimaryGroup() const
{
  TADSISearch lAccount;
  lAccount.BasePath = fADSISearch->BasePath;
  lAccount.Filter = fADSISearch->Filter;
  lAccount.Attributes = QStringLiteral("primaryGroupID,objectSid,gidNumber");
  lAccount.Search();
  const std::optional<QStringList> lRow = lAccount.GetFirstRow();
  if (!lRow)
    return QString();
  QString lRid, lSid, lGid;
  for (const QString& lLine : *lRow) {
    const qsizetype lEqual = lLine.indexOf(QLatin1Char('='));
    const QString lName = lLine.left(lEqual);
    const QString lValue = lLine.mid(lEqual + 1).trimmed();
    if (lName.compare(QStringLiteral("primaryGroupID"), Qt::CaseInsensitive) == 0)
      lRid = lValue;
    else if (lName.compare(QStringLiteral("objectSid"), Qt::CaseInsensitive) == 0)
      lSid = lValue;
    else if (lName.compare(QStringLiteral("gidNumber"), Qt::CaseInsensitive) == 0)
      lGid = lValue;
  }
  const auto lIsNumber = [](const QString& pText) {
    bool lOk = false;
    (void)pText.toUInt(&lOk);
    return lOk && !pText.startsWith(QLatin1Char('+'));
  };
  // The domain part of the account's SID, up to and including its last "-", with the RID.
  if (lIsNumber(lRid) && lSid.lastIndexOf(QLatin1Char('-')) > 0) {
    const QString lGroupSid = SidFilterValue(lSid.left(lSid.lastIndexOf(QLatin1Char('-')) + 1) + lRid);
    if (!lGroupSid.isEmpty())
      if (const QString lGroup = GroupName(QStringLiteral("objectSid=") + lGroupSid); !lGroup.isEmpty())
        return lGroup;
  }
  if (lIsNumber(lGid))
    return GroupName(QStringLiteral("&(gidNumber=%1)(|(objectClass=posixGroup)(objectClass=group)"
                                    "(objectClass=groupOfNames)(objectClass=groupOfUniqueNames))")
                         .arg(lGid));
  return QString();
}

TADGroupGroupsEnumerator::TADGroupGroupsEnumerator(const QString& pGroupName, const QString& pDomain)
    : TBaseGroupsEnumerator(pDomain)
{
  fFilter = TLdapDirectories::Get(fDomain).GroupFilter;
  fFilter.replace(QStringLiteral("%s"), EscapeLdapFilterValue(pGroupName));
  InitADSISearch();
  fADSISearch->Filter = fFilter.mid(1, fFilter.size() - 2);
}

TDomainGroupEnumerator::TDomainGroupEnumerator(const QString& pDomain)
    : TBaseGroupsEnumerator(pDomain.isEmpty() ? TUser::GetLoggedOnUserDomainName() : pDomain)
{
  InitADSISearch();
}
