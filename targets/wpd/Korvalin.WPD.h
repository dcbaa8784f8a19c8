// The root and the root operations of the "mtp" target (portable devices).
// - TWPDRoot: an ordinary root whose enumerator is the target's; it answers IQivWPDevice
//   with its enumerator's device, and stopping the scan stops the device, so that a
//   listing or a read that runs ends at its next step (the next scan uses it again).
// - TWPDRoot's items take their columns from TWPDRemoteStorageService, which answers the
//   volume columns (free space, capacity) with those of the storage an item is on.
// - TWPDRootOperations ("IRootOperations" + "mtp"): the device is read-only here. Opening
//   (a copy under the safe local name in a new folder of the user's own temporary folder,
//   handed to the desktop's opener) and copying out read the object's content
//   (GetStream); deleting, renaming, pasting and
//   new folders raise the service's read-only error (EOSError 19) without touching the
//   device or the tree. Copying out is offered for the items of one folder at a time.
#pragma once

#include "scanning/Korvalin.Root.h"
#include "targets/remote/Qiv.RemoteStorage.RootOperations.h"
#include "targets/wpd/Qiv.WPDevice.h"

#include <QVariantList>

class TWPDRoot : public TCustomRoot
{
public:
  explicit TWPDRoot(const TRootArguments& pArguments);
  explicit TWPDRoot(const QVariantList& pArguments)
      : TWPDRoot(TRootArguments::From(pArguments))
  {
  }
  ~TWPDRoot() override;

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

private:
  Ref<IQivWPDevice> fDevice; // the root enumerator's, whose stop query this root answers
};

class TWPDRootOperations : public TBaseRemoteStorageRootOperations, public virtual ISingleThreaded
{
public:
  using TBaseRemoteStorageRootOperations::TBaseRemoteStorageRootOperations;

  // Open, the default action and copy (for files; copies of objects of one folder), and
  // both deletes (refused, so that the user is told why); anything else false.
  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;
  // A file collection raises EInvalidOperation; any other object is valid while its
  // device is attached and the object's folder can be listed.
  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override;
  // The content of a file item (TWPDStreamAdapter); nil for anything else.
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) override;
  using TBaseRemoteStorageRootOperations::InvokeOperation;
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;

  // Whether the objects may be copied together: all of them are in one folder.
  static bool InOneFolder(const THierarchicalObjects& pObjects);

protected:
  QString ProtocolPrefix() const override;
  // WPDLocalFileName of the object's name.
  QString LocalFileName(const Ref<IHierarchicalObject>& pObject) override;
};

// The name a copy of an object gets on this machine: its name with "/" (and NUL) as "_",
// and "_" before an empty name, "." and "..", so that it is one file in the folder copied
// into, never a path.
QString WPDLocalFileName(const QString& pObjectName);

// Registers TWPDRootOperations as "IRootOperations" + "mtp".
void RegisterWPDOperations();
