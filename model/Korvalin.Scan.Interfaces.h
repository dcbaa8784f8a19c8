// The contracts between the size tree and the scan roots that the nodes call while a scan
// runs and afterwards: refreshing a node or a list, the root's list of largest files, the
// root's scan configuration (what is included, where errors go), and the policy that
// drops file children of scanned folders in unattended runs. Header only; the roots and
// the scan engine implement them above the size tree.
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QList>
#include <QString>

// Something that can bring itself up to date with its source: a folder node (one level,
// or with pRecursive its whole branch), a root (a full rescan), a list of items (drops
// what vanished; pRecursive means nothing there). Any thread.
class IRefreshable : public virtual IInterface
{
public:
  virtual void Refresh(bool pRecursive) = 0;
};

// The N largest files of one scan root, largest first. Scan workers offer every file;
// Dispose empties the list and cuts its link to the root (later offers are ignored).
class ITopSizeList : public virtual IDisposable
{
public:
  // Removes every member at or below pPath. Raises EInvalidArgumentValue for an empty path.
  virtual void RemovePath(const QString& pPath) = 0;
  // Offers a file. With pCheckExisting a member with the same full path takes the
  // candidate's values instead of a second entry.
  virtual void AddItem(const Ref<IHierarchicalBase>& pItem, bool pCheckExisting) = 0;
  // Empties the list and sets a new capacity and measure (allocated space or size).
  virtual void Reinitialize(int pMax, bool pUseSizeOnStorage) = 0;
};

// A list of largest files that also keeps them ranked by the other measure: the list
// itself ranks by the measure it was made with (what the scan files store), and a view
// that shows the other measure asks for the list ranked by it. Any thread.
class IRankedTopSizeList : public virtual IInterface
{
public:
  // The largest files ranked by allocated space (pUseSizeOnStorage) or by size.
  virtual Ref<IConcurrentList<Ref<IHierarchicalObject>>> RankedBy(bool pUseSizeOnStorage) = 0;
};

// The enumerator of a stored scan (a SQLite snapshot) that answers the largest files of its
// current item's subtree from the store, without a walk over the files (the folders of such
// a scan ask it when their list of largest files is wanted). The thread that asks.
class ITopSizeListFactory : public virtual IInterface
{
public:
  // Items standing on the pMaximum largest files of the subtree (by allocated space with
  // pUseSizeOnStorage, else by size), largest first; empty for a file item.
  virtual QList<Ref<IHierarchicalBase>> CreateTopSizeList(int pMaximum, bool pUseSizeOnStorage) = 0;
};

// What a scan root includes, and where it records errors. Any thread.
class IScanConfiguration : public virtual IInterface
{
public:
  // Folders by the exclusions, files by the root's filter. pCount: an excluded item is
  // counted in the root's number of excluded objects.
  virtual bool IsIncluded(const Ref<IHierarchicalBase>& pItem, bool pCount) = 0;
  // As IsIncluded; when included, the item's size, allocated space and file count (1)
  // are stored in pSize.
  virtual bool IsIncludedWithSize(const Ref<IHierarchicalBase>& pItem, const Ref<ISizeData>& pSize, bool pCount) = 0;
  // As IsIncluded; when included and pSetter is given, the item's size values are set on it.
  virtual bool IsIncludedWithValues(const Ref<IHierarchicalBase>& pItem, const Ref<IViewTypeSetter>& pSetter,
                                    bool pCount) = 0;
  // The root's list of largest files; nil when it keeps none.
  virtual Ref<ITopSizeList> GetTopSizeList() = 0;
  // Registers pItem once among the root's items with errors and tells the root's observers
  // (not while the root shows a previous state or its second comparison state).
  virtual void ReportError(const Ref<IHierarchicalObject>& pItem) = 0;
};

// Drops the file children of a scanned folder when the run's policy allows it (unattended
// runs that only feed exports), and the file nodes a reader had filled on demand once it
// is done with them; resolved from the service container.
class IDataModelUnloader : public virtual IInterface
{
public:
  // Tells every child of pFolder (an IFolderData; anything else is ignored) to unload;
  // with pUpdateParent their sizes also leave the ancestors.
  virtual void Unload(const Ref<IInterface>& pFolder, bool pUpdateParent) = 0;
  // Drops the file nodes of pFolder (an IFolderData) that an on-demand fill made, after a
  // reader that asked for them is done with them; with the UnloadFiles setting, in every
  // run: the folder keeps its totals and fills them again when next asked.
  virtual void ReleaseFiles(const Ref<IInterface>& pFolder) = 0;
};

class IFolderData;

// What the scan engine needs of a root beyond IScanConfiguration to take the files of a
// level without asking about each one. A root answers it through Supports on its scan
// configuration; a root that does not answer it is asked about every file.
class IScanFileCounter : public virtual IInterface
{
public:
  // True when every file of the scan is included (no file filter, no exclusion that
  // applies to files): the engine then sums files without IsIncludedWithSize.
  virtual bool GetIncludesEveryFile() = 0;
  // pCount more files were seen (and included) without IsIncludedWithSize; called once
  // per folder level.
  virtual void AddFilesSeen(int64_t pCount) = 0;
};

class IScanEngine;

// Which scan engine a root scans with; a root answers it through Supports on its scan
// configuration. A stopped engine's jobs mark the folders they leave unread only while it
// is still its root's engine: a new scan of the root has replaced the tree they belong to.
class IScanEngineOwner : public virtual IInterface
{
public:
  // Whether pEngine is the root's current scan engine (a stopped one stays it until the
  // next scan begins).
  virtual bool ScansWith(const IScanEngine* pEngine) = 0;
};

// The scan engine of one running scan: a private worker pool on which one job per folder
// walks that folder's level. Dispose stops the pool: queued jobs are dropped (their
// folders leave "scanning"), running ones are asked to end. The engine answers the pool's
// IPausable through Supports, so pausing a scan pauses its pool. Any thread.
class IScanEngine : public virtual IDisposable
{
public:
  // Unpauses the pool and queues a job that walks pFromFolder (which carries fsScanning)
  // with pEnumerator, asking pRoot what is included. With pFolderDateBasedOnFilesOnly a
  // folder's dates come from its own files only.
  virtual void QueueJob(const Ref<IFolderData>& pFromFolder, const Ref<IHierarchicalEnumerator>& pEnumerator,
                        const Ref<IScanConfiguration>& pRoot, bool pFolderDateBasedOnFilesOnly) = 0;
};
