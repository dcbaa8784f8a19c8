// What permission conditions need from the security layer: the access control entries of
// an item and the groups an account belongs to. The enumerators register the
// implementation over the ACL model; conditions resolve it from the service container.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// One access control entry as a condition sees it, in the order of the list.
struct TPermissionEntry
{
  QString Trustee;           // account or group name ("Anyone" for everybody)
  bool Denies = false;       // a deny entry; else an allow entry
  bool Inherited = false;    // taken over from a parent folder
  uint32_t AccessRights = 0; // the access mask the entry grants or denies
};

class IPermissionsReader : public virtual IInterface
{
public:
  // The entries of the item at pFullPath, in order. Raises EOSError when the security
  // information cannot be read.
  virtual QList<TPermissionEntry> ReadEntries(const QString& pFullPath) = 0;
  // The groups pUsername belongs to and, recursively, the groups those belong to; each
  // name once.
  virtual QStringList GetParentGroups(const QString& pUsername) = 0;
};
