// The permissions reader of permission conditions over the ACL model: the access list of a
// path and the groups of an account from the group database.
#pragma once

#include "model/Qiv.Permissions.Interfaces.h"

class TPermissionsReader : public TInterfacedObject, public virtual IPermissionsReader
{
public:
  // Elements that grant nothing on the item itself (rights cut away by the mask, entries
  // of a folder's default list) are left out; the world entry is named "Anyone".
  QList<TPermissionEntry> ReadEntries(const QString& pFullPath) override;
  // POSIX groups do not nest: the account's primary and supplementary groups.
  QStringList GetParentGroups(const QString& pUsername) override;
};

// Registers the reader in the service container.
void RegisterPermissionsReader();
