// The shell views' slow questions as work items: a thumbnail, the icon numbers of an item,
// the space of a drive, whether a path exists, a resolved item, the size of a folder tree
// and the check state of an item in a selection. Each item is given what to ask, the viewer
// to tell, the tag of the viewer's element (a row or a node, handed back unchanged) and a
// cancellation indicator; it asks on a pool thread and tells its viewer on the main thread,
// at most once. The folder size has no viewer: its receiver sets the item's done event.
//
// The viewer is held without a reference: an item never keeps its viewer alive. A viewer
// terminates its pending items before it goes away (and when it no longer wants their
// answer): Terminate makes the item Canceled and clears its viewer, so a terminated item
// never calls back. Main thread: the viewer calls, DoWorkDone and, as a rule, Terminate;
// the pool's stop may terminate from elsewhere, so the viewer pointers are atomic.
//
// A Paused item (the pool pauses its work) waits until it runs again before it asks and
// again before it tells its viewer; an item that then finds itself Canceled delivers
// nothing.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Graphics.h"
#include "core/shell/Qiv.Shell.Types.ItemIdList.h"
#include "core/threading/Qiv.Threading.h"
#include "shellitems/Qiv.Shell.Controls.Types.h"

#include <QImage>
#include <QString>
#include <atomic>
#include <cstdint>

class TCheckBoxWorkItem;
class TPathExistsWorkItem;
class TQivSelectionList;

// The icons an icon item asks for; TQivIconTypes is a set of them (IconTypeBit).
enum TQivIconType : uint8_t { itNormal, itOverlay, itSelected };
using TQivIconTypes = uint8_t;
constexpr TQivIconTypes IconTypeBit(TQivIconType pType) noexcept
{
  return TQivIconTypes(1u << pType);
}

// What an item-identifier-list item checks besides resolving; TResolveItemIdListFlags is a
// set of them.
enum TResolveItemIdListFlag : uint8_t { CheckIfExists = 1 };
using TResolveItemIdListFlags = uint8_t;

// Takes a thumbnail (it may be null: none) for its image index.
class IThumbnailViewer : public virtual IInterface
{
public:
  virtual void SetThumbnailBitmap(const QImage& pBitmap, int32_t pIndex, int64_t pTag) = 0;
};

// Takes an icon number of an element; a negative number means none.
class IIconViewer : public virtual IInterface
{
public:
  virtual void SetIconIndex(int32_t pIndex, TQivIconType pIconType, int64_t pTag) = 0;
};

// A resolved item as an item-identifier-list item hands it over.
class IItemIdListWorkItem : public virtual IWorkItem
{
public:
  virtual QString Path() = 0;
  virtual Ref<IItemIdList> ItemIdList() = 0;
};

class IItemIDListViewer : public virtual IInterface
{
public:
  virtual void SetItemIdList(const Ref<IItemIdListWorkItem>& pWorkItem) = 0;
};

// Takes the total and free bytes of the drive of pPath; -1 stands for a failed query.
class IDiskSpaceViewer : public virtual IInterface
{
public:
  virtual void SetDiskSpace(const QString& pPath, int64_t pTotal, int64_t pFree) = 0;
};

// Reads Path, ItemIdList and Exists of the item it is given.
class IPathExistsViewer : public virtual IInterface
{
public:
  virtual void SetPathExists(TPathExistsWorkItem& pWorkItem) = 0;
};

// Reads the tag, CheckState and IsSubItemOf of the item it is given.
class ICheckBoxViewer : public virtual IInterface
{
public:
  virtual void SetCheckState(TCheckBoxWorkItem& pWorkItem) = 0;
};

// A thumbnail of an item, made by the thumbnail extractor with the item as the
// cancellation indicator.
class TThumbnailWorkItem : public TBasicWorkItem
{
public:
  TThumbnailWorkItem(const Ref<IItemIdList>& absItemIdList, int32_t aWidth, int32_t aHeight,
                     IThumbnailViewer* aThumbnailViewer, int32_t aIndex, int64_t aTag,
                     Ref<ICancellationIndicator> pCancellationToken, bool pIconInstead = true,
                     TColor pBackgroundColor = clNone, bool pCachedOnly = false);
  void DoWork() override;
  void Terminate() override;

protected:
  void DoWorkDone() override;

private:
  const int32_t fWidth;
  const int32_t fHeight;
  const TColor fBackgroundColor;
  QImage fBitmap; // the worker's result until the viewer takes it
  const Ref<IItemIdList> fAbsoluteItemIdList;
  std::atomic<IThumbnailViewer*> fThumbnailViewer;
  const int32_t fIndex;
  const bool fIconInstead;
  const bool fCachedOnly;
};

// The icon numbers of an item (small icons of the system image list) and its overlay;
// given a path, the item is parsed from it first.
class TIconWorkItem : public TBasicWorkItem
{
public:
  TIconWorkItem(const QString& aPath, TQivIconTypes aIconType, IIconViewer* aIconViewer, int64_t aTag,
                Ref<ICancellationIndicator> pCancellationToken, IItemIDListViewer* pItemIdListViewer = nullptr);
  TIconWorkItem(const Ref<IItemIdList>& aAbsoluteItemIdList, TQivIconTypes aIconType, IIconViewer* aIconViewer,
                int64_t aTag, Ref<ICancellationIndicator> pCancellationToken,
                IItemIDListViewer* pItemIdListViewer = nullptr);
  void DoWork() override;
  void Terminate() override;

protected:
  void DoWorkDone() override;

private:
  int32_t fNormalIconIndex = -1;
  int32_t fSelectedIconIndex = -1;
  int32_t fOverlayIconIndex = 0;
  std::atomic<IIconViewer*> fIconViewer;
  std::atomic<IItemIDListViewer*> fItemIdListViewer;
  const TQivIconTypes fIconType;
  Ref<IItemIdList> fAbsoluteItemIdList; // parsed from the path by DoWork when not given
  const QString fPath;
};

// A work item that tells one viewer its result once it is done (DoWorkDone, on the thread
// the item is handed back to): it waits while the item is paused and tells nothing once the
// item is cancelled or terminated (Terminate forgets the viewer, whose control may be gone).
template <class TViewer>
class TViewerWorkItem : public TBasicWorkItem
{
public:
  void Terminate() override
  {
    TBasicWorkItem::Terminate();
    fViewer.store(nullptr, std::memory_order_release);
  }

protected:
  TViewerWorkItem(TViewer* pViewer, Ref<ICancellationIndicator> pCancellationToken)
      : TBasicWorkItem(std::move(pCancellationToken))
      , fViewer(pViewer)
  {
  }
  // pTell(viewer) unless the viewer is forgotten or the item cancelled.
  template <class TTell>
  void TellViewer(TTell&& pTell)
  {
    if (!fViewer.load(std::memory_order_acquire))
      return;
    WaitWhilePaused();
    TViewer* const lViewer = fViewer.load(std::memory_order_acquire);
    if (!IsCancellationRequested() && lViewer)
      pTell(*lViewer);
  }

private:
  std::atomic<TViewer*> fViewer;
};

// The total bytes and the bytes free to this user of the drive of a path; when the volume
// query fails and an item was given, the item's volume properties.
class TCalculateSpaceWorkItem : public TViewerWorkItem<IDiskSpaceViewer>
{
public:
  TCalculateSpaceWorkItem(const QString& aPath, IDiskSpaceViewer* aDiskSpaceViewer, int64_t aTag,
                          Ref<ICancellationIndicator> pCancellationToken,
                          const Ref<IItemIdList>& pItemIdList = nullptr);
  // The volume space of aPath; -1 and -1 when the query fails.
  static void CalculateDriveSpace(const QString& aPath, int64_t& aTotalSpace, int64_t& aFreeSpace);
  void DoWork() override;

protected:
  void DoWorkDone() override;

private:
  const Ref<IItemIdList> fItemIdList;
  const QString fPath;
  int64_t fTotalSpace = -1;
  int64_t fFreeSpace = -1;
};

// Whether a path (or an item) exists: a path by its status (a UNC server name counts as
// existing), an item that is neither nil nor invalid by reloading it.
class TPathExistsWorkItem : public TViewerWorkItem<IPathExistsViewer>
{
public:
  TPathExistsWorkItem(const QString& aPath, IPathExistsViewer* aPathExistsViewer, int64_t aTag,
                      Ref<ICancellationIndicator> pCancellationToken);
  // The path stays empty.
  TPathExistsWorkItem(const Ref<IItemIdList>& pItemIdList, IPathExistsViewer* pPathExistsViewer, int64_t pTag,
                      Ref<ICancellationIndicator> pCancellationToken);
  void DoWork() override;

  const QString& Path() const { return fPath; }
  const Ref<IItemIdList>& ItemIdList() const { return fItemIdList; }
  // Set by DoWork; read by the viewer on the main thread.
  bool Exists() const { return fExists.load(std::memory_order_acquire); }

protected:
  void DoWorkDone() override;

private:
  const QString fPath;
  const Ref<IItemIdList> fItemIdList;
  std::atomic<bool> fExists{false};
};

// A resolved item of a path or of an item given: parsed from the path when none was given;
// with CheckIfExists, an item made from a path whose local path does not exist becomes nil.
// A path that names no local item ends the item Canceled: it tells its viewer nothing.
class TQivItemIdListWorkItem : public TViewerWorkItem<IItemIDListViewer>, public virtual IItemIdListWorkItem
{
public:
  TQivItemIdListWorkItem(const QString& pPath, IItemIDListViewer* pItemIDListViewer, int64_t pTag,
                         Ref<ICancellationIndicator> pCancellationToken, TResolveItemIdListFlags pFlags = 0);
  TQivItemIdListWorkItem(const Ref<IItemIdList>& pItemIdList, IItemIDListViewer* pItemIDListViewer, int64_t pTag,
                         Ref<ICancellationIndicator> pCancellationToken, TResolveItemIdListFlags pFlags = 0);
  void DoWork() override;

  // IItemIdListWorkItem: the path given (empty for an item given) and the item.
  QString Path() override { return fPath; }
  Ref<IItemIdList> ItemIdList() override;
  TResolveItemIdListFlags Flags() const { return fFlags; }

protected:
  void DoWorkDone() override;

private:
  const QString fPath;
  TSlimReaderWriterLock fLock; // guards fItemIdList, which DoWork replaces
  Ref<IItemIdList> fItemIdList;
  const TResolveItemIdListFlags fFlags;
};

// The size, files and folders of a tree, told through the item's done event (set by the
// receiver before it queues the item; it runs on the main thread). The root's own entry is
// read without following a link: a folder counts as one folder and, when recursive, adds
// everything below it (the walk of CountFolderContents: links are files, never followed,
// folders of other file systems counted, not entered); anything else counts as one file of
// its size; a root that is not there gives zeros. The factor (+1 or -1) is only carried for
// the receiver, which adds or subtracts the figures with it. A cancelled walk ends the item
// Canceled: its done event does not run.
class TQivFolderSizeWorkItem : public TBasicWorkItem
{
public:
  TQivFolderSizeWorkItem(const QString& RootPath, int64_t pTag, Ref<ICancellationIndicator> pCancellationToken,
                         bool Recursive = true, int32_t pFactor = 1);
  void DoWork() override;

  int32_t Factor() const { return fFactor; }
  const QString& Path() const { return fRootPath; }
  // Set by DoWork; read by the done event on the main thread.
  int64_t Size() const { return fSize; }
  int64_t FileCount() const { return fFileCount; }
  int64_t FolderCount() const { return fFolderCount; }

private:
  class TWalkIndicator;

  const int32_t fFactor;
  const QString fRootPath;
  int64_t fSize = 0;
  int64_t fFileCount = 0;
  int64_t fFolderCount = 0;
  const bool fRecursive;
};

// The check state of an item in a selection list (ssDisabled when the list raises), asked
// on a pool thread; the list is the control's and outlives the item, which the control
// terminates before it lets the list go.
class TCheckBoxWorkItem : public TBasicWorkItem
{
public:
  TCheckBoxWorkItem(const Ref<IItemIdList>& aPIDL, const TQivSelectionList* aSelectionList,
                    ICheckBoxViewer* aCheckBoxViewer, int64_t aTag, Ref<ICancellationIndicator> pCancellationToken);
  void DoWork() override;
  void Terminate() override;

  const Ref<IItemIdList>& ItemIdList() const { return fPIDL; }
  // Set by DoWork; read by the viewer on the main thread.
  TQivSelectionState CheckState() const { return fSelectionState; }
  bool IsSubItemOf() const { return fIsSubItemOf; }

protected:
  void DoWorkDone() override;

private:
  const Ref<IItemIdList> fPIDL;
  bool fIsSubItemOf = false;
  TQivSelectionState fSelectionState = ssDisabled;
  const TQivSelectionList* const fSelectionList;
  std::atomic<ICheckBoxViewer*> fCheckBoxViewer;
};
