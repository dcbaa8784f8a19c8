// The contracts of the special scan targets (remote storage: cloud, SFTP, object stores)
// that the size tree passes along: a root of such a target hands out its storage service,
// from which the file-operation engine makes local temporary copies of items. The services
// sit above the size tree and are reached only through these interfaces.
#pragma once

#include "core/base/Qiv.Core.h"

// The storage service of one remote target. Its operations belong to the target's
// implementation; the size tree only hands it on.
class IRemoteStorageService : public virtual IInterface
{
};

// Answered by a root whose target is remote storage.
class IRemoteStorageServiceProvider : public virtual IInterface
{
public:
  // The target's storage service; nil when it is not available (not connected).
  virtual Ref<IRemoteStorageService> GetRemoteStorageService() = 0;
};
