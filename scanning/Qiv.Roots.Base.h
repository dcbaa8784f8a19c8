// TBaseRoot: the base of every scan root. It owns what every root has (the scanned path,
// the title, the state word, the cancellation and dispose tokens, the observers of tree
// elements, the metadata supplier, the remote storage service, the owning list and the root
// enumerator), creates enumerators for elements of its tree, finds elements by path, answers
// the root's own columns, resolves the per-target file operations and the remote storage
// service by protocol prefix, and disposes itself. The tree (root folder) and the scan belong
// to the descendants.
//
// The protocol prefix and the path delimiter come from the root enumerator when there is one,
// else from the root folder's metadata.
//
// Threads: the state word is read at any time from any thread; single bits change with
// IncludeStates/ExcludeStates (compare-and-swap loops), SetState and Terminate store the
// whole word, except rsDisposed: a disposal is final, so a word read before it (a stop
// running on another thread) cannot bring the root back. The owner and the parent are
// guarded by the parent lock (scan threads ask for the owner while the root is disposed).
// The title is guarded by its own lock; the remote storage service and the root operations
// are published once by compare-and-swap. Notify runs the observers with no lock held.
#pragma once

#include "core/containers/Qiv.Generics.HashSet.h"
#include "core/containers/Qiv.StringUtils.Comparer.h"
#include "core/threading/Qiv.Threading.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.RemoteStorage.Interfaces.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "scanning/Qiv.Roots.Comparer.h"

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

// The enumerator's path prefix (the text put in front of the paths of a target that needs
// one); empty for plain file-system paths.
inline constexpr TShellColumnId EnumeratorPathPrefixColumn{AdditionalColumnsFormatId, 205};

// The observers of the elements of one root's tree.
using THierarchicalObjectObservable = IObservable<Ref<IHierarchicalObject>>;

class TBaseRoot : public TDisposableObject,
                  public virtual IHierarchicalRoot,
                  public virtual IRemoteStorageServiceProvider,
                  public virtual IHasTitle,
                  public virtual ITerminatable,
                  public virtual ICancellationIndicator,
                  public virtual THierarchicalObjectObservable,
                  public virtual IHasParent<Ref<IHierarchicalRoot>>
{
public:
  // The state starts as rsNewRoot. A path that carries user name or password keeps neither:
  // the root's path, title and every text made from them are free of credentials (the
  // enumerator that reaches the target keeps them).
  explicit TBaseRoot(const QString& pPath);

  // Answers IDisposeToken with the root's dispose token and IRootOperations with the
  // operations of its target (GetRootOperations).
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // ---- IHierarchicalRoot
  // The dispose token is disposed, rsDisposed included and rsAutoUpdate excluded, the
  // observers dropped, the scan terminated. A second call changes nothing more.
  void Dispose() override;
  Ref<IHierarchicalEnumerator> CreateEnumerator(THierarchicalEnumeratorFlags pExtraFlags,
                                                const Ref<IHierarchicalBase>& pElement) override;
  Ref<IHierarchicalElement> GetElementByPath(const QString& pPath, bool pFill, THierarchicalObjectTypes pObjectTypes,
                                             const Ref<IHierarchicalElement>& pStartElement) override;
  QString GetPath() override { return fPath; }
  Ref<IHierarchicalElement> GetRootFolder() override = 0;
  // Told each element a look-up of a folder passes on its way down and where in the path
  // the element's name ends.
  using TNameVisitor = std::function<void(const Ref<IHierarchicalElement>&, qsizetype)>;
  // The walk of GetElementByPath(pPath, false, {htFolder}, nil) below the root folder, for
  // a path in canonical form, told to pVisit: an element told with the end k is what that look-up finds for the first k
  // characters of pPath before it checks the element's type; the walk ends where a name is
  // not found or below a file. Nothing is told for a path that is no sub-path of the root
  // folder. False where the walk of this root cannot be told so (an address, a delimiter
  // other than "/"): the caller then looks each path up.
  bool VisitFoldersBelowRootFolder(const QString& pPath, const TNameVisitor& pVisit);

  TRootStates GetState() override { return fState.load(std::memory_order_acquire); }
  // Stores the whole word, but keeps rsDisposed once it is set.
  void SetState(TRootStates pState) override;
  QString GetRootTypeName() override { return ClassName(); }
  void Scan() override = 0;
  // The path.
  QString ToString() override { return fPath; }

  // ---- columns
  int64_t GetPlainValue(const TShellColumnId& pColumn) override;
  QString GetFormattedString(const TShellColumnId& pColumn) override;

  // ---- title
  // The stored title; when empty, GetDefaultTitle, which is then stored.
  QString GetTitle() override;
  QString GetSubTitle() override { return QString(); }
  void SetTitle(const QString& pTitle) { fTitle.Assign(pTitle); }
  // The metadata supplier's title of the root folder; else the path (an address without
  // credentials, its path not encoded).
  virtual QString GetDefaultTitle();

  // ---- the target
  // Unix roots and roots of local paths compare paths exactly (TUnixRootComparer); others
  // ignore letter case.
  virtual Ref<IStringEqualityComparer> GetPathComparer();
  // The root folder's metadata cache; nil when it has none.
  virtual Ref<IMetaDataCache> GetMetaDataCache();
  // The supplier set with SetMetaDataSupplier, which is also what a query for
  // IMetaDataSupplier answers (without a count).
  virtual Ref<IMetaDataSupplier> GetMetaDataSupplier() { return fMetaDataSupplier; }
  // The file operations of the target, resolved from the container under "IRootOperations"
  // + the protocol prefix (letter case ignored, ResolveRootOperations) with the root as
  // argument; nil for a closed root, an empty prefix or an unregistered prefix. Made once,
  // kept until Dispose.
  virtual Ref<IRootOperations> GetRootOperations();
  // Asked of an enumerator of the root once; the first service found is kept.
  Ref<IRemoteStorageService> GetRemoteStorageService() override;
  Ref<IHierarchicalEnumerator> GetRootEnumerator() const { return fRootEnumerator; }
  // The list that owns the root; nil when none, and after Dispose. Any thread.
  Ref<IScanRoots> GetOwner() const;

  // ---- cancellation
  // Cancels the scan and stores rsTerminated.
  void Terminate() override;
  // True once the root is disposed or its scan cancelled.
  bool IsCancellationRequested() override;
  Ref<IDisposeToken> GetDisposeToken() const { return fDisposeToken; }

  // ---- observers of tree elements
  void Subscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>& pObserver) override;
  void Unsubscribe(const Ref<IObserver<Ref<IHierarchicalObject>>>& pObserver) override;
  void Notify(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation) override;

  // ---- grouping: the virtual root a root hangs below, or nil
  Ref<IHierarchicalRoot> GetParent() override;
  void SetParent(const Ref<IHierarchicalRoot>& pParent) override;

  // ---- state bits
  // True when a bit of pStates was newly set.
  bool IncludeStates(TRootStates pStates) noexcept;
  void ExcludeStates(TRootStates pStates) noexcept;
  bool HasState(TRootStates pStates) const noexcept { return (fState.load(std::memory_order_acquire) & pStates) != 0; }

  // The scan path without user name and password (texts that are no address, or carry no
  // credentials, stay as they are).
  static QString PathWithoutCredentials(const QString& pPath);

protected:
  // The root folder's value of a column from the metadata cache, computed live only while
  // rsModifiable is set (or always, with pAllowLive).
  QVariant CachedRootValue(const TShellColumnId& pColumn, bool pAllowLive);

  void SetMetaDataSupplier(const Ref<IMetaDataSupplier>& pSupplier) { fMetaDataSupplier = pSupplier; }
  void SetRootEnumerator(const Ref<IHierarchicalEnumerator>& pEnumerator) { fRootEnumerator = pEnumerator; }
  // The root enumerator without counting a reference (it is set before the root's nodes are
  // read): for the texts every node asks of its root, which the threads writing the rows of
  // one tree would otherwise all count on the same counter.
  IHierarchicalEnumerator* RootEnumeratorPointer() const { return fRootEnumerator.get(); }
  void SetOwner(const Ref<IScanRoots>& pOwner);
  void SetPath(const QString& pPath) { fPath = PathWithoutCredentials(pPath); }
  void SetPathDelimiter(QChar pDelimiter) { fPathDelimiter = pDelimiter; }
  QChar PathDelimiter() const { return fPathDelimiter; }
  TQivFileTime GetScanTimeStamp() const { return TQivFileTime(fScanTimeStamp.load(std::memory_order_acquire)); }
  void SetScanTimeStamp(TQivFileTime pTime)
  {
    fScanTimeStamp.store(static_cast<int64_t>(pTime.Date), std::memory_order_release);
  }
  CancellationToken& CancellationTokenOf() { return fCancellationToken; }
  // The plain value of the volume's capacity (0 when unknown).
  int64_t VolumeCapacity();
  // Asks the volume that holds the root's path once (a scan's start, on the calling thread):
  // its file system, cluster size, drive (the mount point), capacity and free space are kept
  // in the root folder's metadata cache, where the root's columns read them. Nothing for a
  // path that is no local one; a figure the volume cannot tell stays unknown.
  void ReadVolumeInformation();

private:
  // Walks from pCurrent through the names of pRest from pFrom on, split at pDelimiter, as a
  // look-up by path does: false where that look-up finds nothing (no first name, a name
  // below a file); else pCurrent is the element reached (nil where a name was not found).
  static bool WalkNames(Ref<IHierarchicalElement>& pCurrent, const QString& pRest, qsizetype pFrom,
                        const QString& pDelimiter, bool pFill, THierarchicalObjectTypes pObjectTypes,
                        const TNameVisitor& pVisit);

  CancellationToken fCancellationToken;
  Ref<IDisposeToken> fDisposeToken;
  QString fPath;
  TThreadSafeString fTitle;
  QChar fPathDelimiter = QLatin1Char('\\');
  Ref<IMetaDataSupplier> fMetaDataSupplier;
  std::atomic<IRemoteStorageService*> fRemoteStorageService{nullptr}; // holds one reference
  std::atomic<IRootOperations*> fRootOperations{nullptr};             // holds one reference
  std::atomic<TRootStates> fState{rsNewRoot};
  std::atomic<int64_t> fScanTimeStamp{0};
  Ref<THierarchicalObjectObservable> fObservers;
  Ref<IScanRoots> fOwner; // under fParentLock
  Ref<IHierarchicalEnumerator> fRootEnumerator;
  mutable std::mutex fParentLock;
  Ref<IHierarchicalRoot> fParent; // under fParentLock
};
