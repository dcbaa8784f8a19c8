// TDSMCustomRoots: the list of scan roots of a window (IScanRoots). It creates the root of a
// path (the root class is chosen by the protocol prefix of the enumerator the factory finds
// for the path), finds an existing root for a path instead of scanning it twice (the bare
// prefix of a protocol that addresses a whole service, as the enumerator registrations
// declare it, is looked up and created as prefix + "*"), keeps at most a maximum number of
// roots by dropping the oldest, groups its roots under the virtual "ALL SCANS" root while
// asked to, and tells its observers of every root added (tvoAdd) or removed (tvoRemove),
// after its lock is released.
//
// Threads: the list is a concurrent list with its own lock; walking it works on a snapshot,
// so roots may come and go meanwhile. The virtual root is published once by compare-and-swap.
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <atomic>
#include <climits>

// The construction arguments of a root class registered under "IHierarchicalRoot" + a
// protocol prefix: the owning list (may be nil), the enumerator of the path, the path.
struct TRootArguments
{
  Ref<IScanRoots> Owner;
  Ref<IHierarchicalEnumerator> Enumerator;
  QString Path;

  QVariantList ToVariants() const;
  // Missing or mistyped entries stay nil or empty.
  static TRootArguments From(const QVariantList& pArguments);
};

class TDSMCustomRoots : public TDisposableObject,
                        public virtual IScanRoots,
                        public virtual IRootObservable,
                        public virtual IRefreshable
{
public:
  // At most INT_MAX roots (no practical limit).
  TDSMCustomRoots();
  // A maximum below 1 is taken as 1: the list always has room for the root being created.
  explicit TDSMCustomRoots(int pMaxCount);
  // The given roots, added in order.
  explicit TDSMCustomRoots(const Ref<IEnumerable<Ref<IHierarchicalRoot>>>& pRoots);

  // Terminates every root, disposes the virtual root, and removes and disposes the roots
  // one by one.
  void Dispose() override;

  // ---- IScanRoots
  void RemoveRoot(const Ref<IHierarchicalRoot>& pRoot) override;
  Ref<IHierarchicalRoot> CreateRootIfNotExists(const QString& pPath, bool pAddToList) override;
  Ref<IHierarchicalRoot> FindRootByPath(const QString& pPath) override;
  int GetCount() override;
  Ref<IHierarchicalRoot> GetOldestRoot() override;
  Ref<IEnumerator<Ref<IHierarchicalRoot>>> GetEnumerator() override;

  // ---- observers of roots
  void Subscribe(const Ref<IObserver<Ref<IHierarchicalRoot>>>& pObserver) override;
  void Unsubscribe(const Ref<IObserver<Ref<IHierarchicalRoot>>>& pObserver) override;
  void Notify(const Ref<IHierarchicalRoot>& pValue, TElementOperation pOperation) override;

  // Passes a refresh to every root other than the virtual one.
  void Refresh(bool pFull) override;

  // Appends the root; with grouping on, a root other than the virtual one also goes under
  // the virtual root.
  void AddRoot(const Ref<IHierarchicalRoot>& pRoot);
  // The "ALL SCANS" root, resolved from the container (IVirtualRoot, with this list as
  // argument) and added on first need.
  Ref<IVirtualRoot> VirtualRoot();
  // Whether the roots are grouped under the virtual root: the setting GroupScans when the
  // list was made, then what SetGroupScans says.
  virtual bool GroupScans() { return fGroupScans.load(std::memory_order_acquire); }
  // Switches grouping and brings the roots in line: on hangs every ungrouped, open root under
  // the virtual root; off takes the grouped ones out again (the virtual root stays listed).
  void SetGroupScans(bool pGroupScans);

  // A root for pPath that no list holds yet, owned by pOwner (nil: by the caller alone).
  // Raises ENotSupportedException "This path type is not supported: {0}" when no
  // enumerator or no root class handles the path.
  static Ref<IHierarchicalRoot> CreateRoot(const QString& pPath, const Ref<IScanRoots>& pOwner);

  // Scans pPath in pRoots: the root is found or created and its Scan runs here, or with
  // pRunInitializationAsync on the global worker pool (the root is then answered at once).
  // An unsupported path is shown to the user and gives nil; a root whose scan fails at once
  // (its root folder carries an error) is disposed and gives nil. pPath is scanned as
  // given: a path the command line or the settings name was expanded where it was read.
  static Ref<IHierarchicalRoot> Scan(const QString& pPath, const Ref<IScanRoots>& pRoots, bool pRunInitializationAsync);
  // Scans every drive (the mounted file systems minus the pseudo ones) with Scan.
  static void ScanAllDrives(const Ref<IScanRoots>& pRoots, bool pRunInitializationAsync);
  // The address of the folder of all drives ("::" and its class id); Scan of it scans every
  // drive and answers nil.
  static QString AllDrivesPath();
  // The roots of pPath and of each folder above it, nearest first.
  static QList<Ref<IHierarchicalRoot>> GetRootsWithPath(const Ref<IScanRoots>& pRoots, const QString& pPath);
  // For a local path in canonical form, whose folders above are its leading parts (each of
  // them canonical too): the length of the path and then of each folder above it, nearest
  // first, as TPath::GetParentFolder gives them (one trailing delimiter goes, then each
  // name, down to "/"). Empty for any other path.
  static QList<qsizetype> CanonicalFolderEnds(const QString& pPath);
  // Each root's path in double quotes (unless already quoted) followed by pSeperator.
  static QString GetScannedPaths(const Ref<IEnumerable<Ref<IHierarchicalRoot>>>& pRoots, const QString& pSeperator);
  // The roots that initialize, scan or compare and are not closed; 0 for nil.
  static int ActiveScans(const Ref<IEnumerable<Ref<IHierarchicalRoot>>>& pRoots);

private:
  void UpdateGrouping();
  // GetRootsWithPath for a local path in canonical form, with one walk of the path per root:
  // false (and nothing added to pResult) for any other path.
  bool FindRootsAbove(const QString& pPath, QList<Ref<IHierarchicalRoot>>& pResult);

  Ref<IConcurrentList<Ref<IHierarchicalRoot>>> fList;
  Ref<IObservable<Ref<IHierarchicalRoot>>> fObservers;
  std::atomic<IHierarchicalRoot*> fVirtualRoot{nullptr}; // holds one reference
  std::atomic<bool> fGroupScans{false};
  int fMaxCount = INT_MAX;
};
