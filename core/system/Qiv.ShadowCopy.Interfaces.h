// The snapshots ("shadow copies") of the volume that holds a path, as the windows list them:
// a snapshot is the volume it was taken of, its time and the folder it is reached at; a
// provider answers the snapshots of a path (it may block: the windows ask it on a worker); a
// creator also takes new ones; a provider of remote volumes first signs in to the server.
// Providers register with the factory (Qiv.ShadowCopy); the query facade of system facts
// (Qiv.Net.Wmi) answers Win32_ShadowCopy from the container's provider, else the factory's.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/time/Qiv.DateUtils.h"

#include <QList>
#include <QString>

class IShadowCopy : public virtual IInterface
{
public:
  // The volume the snapshot was taken of: the root folder of the volume (a btrfs
  // subvolume's root) that holds the paths it answers for.
  virtual QString GetDriveLetter() = 0;
  virtual TDateTime GetDateTime() = 0;
  // The folder the snapshot's copy of the volume is read at; it identifies the snapshot.
  virtual QString GetPath() = 0;
};

class IShadowCopyProvider : public virtual IInterface
{
public:
  // The snapshots of the volume of pPath, oldest first. Any thread; raises on failure (the
  // error's message is shown to the user).
  virtual QList<Ref<IShadowCopy>> GetShadowCopies(const QString& pPath) = 0;
};

// A snapshot that could not be made; its message says why.
class ECreateShadowCopyException : public EOSError
{
public:
  using EOSError::EOSError;
};

// A provider that also makes snapshots.
class IShadowCopyCreator : public virtual IShadowCopyProvider
{
public:
  // Makes a snapshot of the volume that holds pDrive (a folder on it); raises
  // ECreateShadowCopyException when it cannot. Any thread; it may block.
  virtual Ref<IShadowCopy> CreateShadowCopy(const QString& pDrive) = 0;
};

// A failed sign-in of a remote provider; its message says why.
class ERemoteShadowCopyProviderException : public EOSError
{
public:
  using EOSError::EOSError;
};

// A provider of the snapshots of network volumes.
class IRemoteShadowCopyProvider : public virtual IInterface
{
public:
  // Signs in to pServerName; raises ERemoteShadowCopyProviderException when it cannot.
  virtual void Authenticate(const QString& pServerName) = 0;
};

// A query of a provider under way on a worker; its results once it has finished.
class IQueryShadowCopyWorkItem : public virtual IInterface
{
public:
  virtual bool Success() = 0;
  virtual QString ErrorMessage() = 0;
  virtual QList<Ref<IShadowCopy>> ResultList() = 0;
  // Asks the query to end; its completion is not delivered afterwards.
  virtual void Terminate() = 0;
};
