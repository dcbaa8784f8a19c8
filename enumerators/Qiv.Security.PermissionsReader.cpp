/*
 * Reads a path's access list into plain permission entries, looks up an account's group names, and
 * binds this reader to IPermissionsReader in the global container.
 */
#include "enumerators/Qiv.Security.PermissionsReader.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "enumerators/Qiv.Security.AccessControl.h"
#include "platform/Platform.Accounts.h"

QList<TPermissionEntry> TPermissionsReader::ReadEntries(const QString& pFullPath)
{
  TFileSecurity lSecurity(pFullPath);
  QList<TPermissionEntry> lEntries;
  for (const auto& lElement : lSecurity.AccessControlList()) {
    if (lElement->AccessElementType() == aetNoEffectiveAccess || (lElement->Inheritance() & cInheritOnly) != 0)
      continue;
    TPermissionEntry lEntry;
    // Matched by SID and not by name, so the label stays the same whatever name the account lookup
    // gives.
    lEntry.Trustee = IsWellKnownSid(lElement->SID(), TWellKnownSid::Everyone) ? QStringLiteral("Anyone")
                                                                              : lElement->LogonName().ToString();
    lEntry.Denies = lElement->AccessElementType() == aetAccessDenied;
    lEntry.Inherited = lElement->IsInherited();
    lEntry.AccessRights = lElement->AccessRights();
    lEntries.append(lEntry);
  }
  return lEntries;
}

QStringList TPermissionsReader::GetParentGroups(const QString& pUsername)
{
  uid_t lUser = 0;
  gid_t lGroup = 0;
  std::vector<gid_t> lGroups;
  QStringList lNames;
  // An unknown account gives an empty list, just like an account whose groups have no names.
  if (!UserAccountOfName(pUsername, lUser, lGroup, lGroups))
    return lNames;
  for (const gid_t lId : lGroups) {
    QString lName;
    // Group ids without a name are dropped, and two ids sharing a name give one entry; the order
    // of the ids is kept.
    if (FindGroupName(lId, lName) && !lNames.contains(lName))
      lNames.append(lName);
  }
  return lNames;
}

void RegisterPermissionsReader()
{
  TQivGlobalContainer::RegisterType<IPermissionsReader, TPermissionsReader>();
}
