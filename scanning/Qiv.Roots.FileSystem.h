// TFileSystemRoot: the behaviour the root of local folders, mounted network shares and
// WebDAV paths adds to the root base: titles that name the volume or the network share it
// is on, and a path lookup that takes web addresses and non-canonical local paths.
// Scanning and the root folder come from the main module's root it derives from. Each scan's
// progress set-up also starts a drive watcher (once per root): a change notifier on the
// mount point of the volume that holds the root's path, whose removal events reach the
// root's change handler, which then takes rsModifiable away.
//
// The items of the tree take their owners and permissions from the file system, for their
// full path (TFileSystemMetaDataSupplier), while the root's items may be queried live.
//
// Threads: the drive watcher is set up on a worker of the global pool for the main thread
// (its events arrive there); Dispose (main thread) frees it. fDriveLock orders the two: a
// set-up that comes after, or waits for, the disposal makes nothing.
#pragma once

#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "model/Qiv.VizoZorerEvorizizuz.MetaDataSupplier.Base.h"
#include "scanning/Korvalin.Root.h"
#include "scanning/Qiv.Roots.List.h"

#include <memory>
#include <mutex>

// The supplier of a file-system root's items: owner, owner SID and permissions are read from
// the file system for an item's local full path (a "[Files]" node has none of its own),
// except the owner of a file node that keeps the user id its folder's fill read, which is
// only named; every other column as the base works it out. Stateless: any thread.
class TFileSystemMetaDataSupplier : public TBaseMetaDataSupplier
{
public:
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override;
};

class TFileSystemRoot : public TCustomRoot
{
public:
  // Owner, enumerator and path as the list of roots passes them. Local paths take "/" as
  // delimiter ("/" itself is a drive root); the enumerator's capabilities may take away the
  // security columns (no owners on the target) and the live queries (a stored scan).
  explicit TFileSystemRoot(const TRootArguments& pArguments);
  // The same from the list's arguments as the container passes them.
  explicit TFileSystemRoot(const QVariantList& pArguments)
      : TFileSystemRoot(TRootArguments::From(pArguments))
  {
  }

  // Empty while the root initializes. A local path on a network mount is followed by three
  // blanks and the share's own form in parentheses; otherwise a named volume adds " on " and
  // its name in square brackets.
  QString GetDefaultTitle() override;
  // A web address is looked up in its UNC form; a rooted local path in its canonical form.
  // A drive form of one or two characters ("C:") finds nothing.
  Ref<IHierarchicalElement> GetElementByPath(const QString& pPath, bool pFill, THierarchicalObjectTypes pObjectTypes,
                                             const Ref<IHierarchicalElement>& pStartElement) override;
  // Automatic updates: switching rsAutoUpdate on starts following the changes of a local
  // root's path, switching it off or disposing the root stops it. A previous state read
  // from a scan file is never followed.
  void SetState(TRootStates pState) override;
  // The inherited estimate, then the drive watcher started on a worker (cancelled with the
  // root): nothing when it exists, or for a disposed root or a previous state.
  void InitProgressMax() override;
  // The inherited handling, then the item's error goes to the container's
  // IScanErrorFeedback (when one is registered) with the root's list.
  void HandleError(const Ref<IHierarchicalObject>& pItem) override;
  // Frees the drive watcher (no watcher is made after this), then the inherited disposal.
  void Dispose() override;
  ~TFileSystemRoot() override;

  // Whether the drive watcher exists, and the drive it watches (empty without one).
  bool HasDriveWatcher() const;
  QString WatchedDrive() const;

protected:
  // The drive watcher's set-up (the queued procedure of InitProgressMax; a worker).
  void StartDriveWatcher();
  // The drive of the root: the root-information drive text (or, while that is not known,
  // the volume of a local path), the mount point of the volume that holds the root's path,
  // without trailing delimiter. Empty for anything but a local drive.
  virtual QString DriveOfRoot();
  // A new notifier for the drive watcher whose events arrive on pOwnerThread (tests stand
  // in for it).
  virtual std::unique_ptr<TQivShellChangeNotifier> NewDriveChangeNotifier(QThread* pOwnerThread);

  // Whether pPath lies on a network file system, and its UNC form; separate so that tests
  // can stand in for the mount table.
  virtual bool IsNetworkPath(const QString& pPath);
  virtual QString NetworkPathToUNC(const QString& pPath);

private:
  // Guards the three below.
  mutable std::mutex fDriveLock;
  std::unique_ptr<TQivShellChangeNotifier> fDriveChangeNotifier;
  QString fWatchedDrive;
  // Set by Dispose: no drive watcher is made any more.
  bool fDriveWatcherClosed = false;
};
