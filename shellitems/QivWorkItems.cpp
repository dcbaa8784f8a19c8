/*
 * Answers the shell views' slow queries in two steps: DoWork finds the answer off the main thread
 * and leaves it in the item's own fields, and DoWorkDone later reads those fields and passes them
 * to the viewer. The fields carry data from one step to the other, so DoWork has to finish before
 * DoWorkDone runs. Terminate may come at any point between; the viewer pointer is therefore atomic
 * and is read again just before use. A query that finds nothing usually still reports, with -1,
 * false or a null value, whereas a cancelled one stays silent. The folder walk is the exception
 * without a viewer: it only fills its counters.
 */
#include "shellitems/QivWorkItems.h"

#include "core/paths/Qiv.Shell.PathList.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Volumes.h"
#include "shellitems/Qiv.Shell.ItemProperties.h"
#include "shellitems/Qiv.Shell.Navlora.h"
#include "shellitems/Qiv.Shell.SelectionList.h"
#include "shellitems/Qiv.Shell.SystemImageList.h"
#include "shellitems/Qiv.Shell.ThumbnailExtractor.h"
#include "shellitems/QivItemIdList.Helpers.h"
#include "shellitems/QivItemIdList.h"

#include <cerrno>

// ---- TThumbnailWorkItem ----------------------------------------------------------------

TThumbnailWorkItem::TThumbnailWorkItem(const Ref<IItemIdList>& absItemIdList, int32_t aWidth, int32_t aHeight,
                                       IThumbnailViewer* aThumbnailViewer, int32_t aIndex, int64_t aTag,
                                       Ref<ICancellationIndicator> pCancellationToken, bool pIconInstead,
                                       TColor pBackgroundColor, bool pCachedOnly)
    : TBasicWorkItem(std::move(pCancellationToken))
    , fWidth(aWidth)
    , fHeight(aHeight)
    , fBackgroundColor(pBackgroundColor)
    , fAbsoluteItemIdList(absItemIdList)
    , fThumbnailViewer(aThumbnailViewer)
    , fIndex(aIndex)
    , fIconInstead(pIconInstead)
    , fCachedOnly(pCachedOnly)
{
  SetTag(aTag);
}

void TThumbnailWorkItem::DoWork()
{
  // Without an item fBitmap stays null, and DoWorkDone still hands that null image to the viewer
  // as the answer.
  if (!fAbsoluteItemIdList)
    return;
  TThumbnailOptions lOptions;
  lOptions.Size = QSize(fWidth, fHeight);
  lOptions.IconInstead = fIconInstead;
  lOptions.BackgroundColor = fBackgroundColor;
  lOptions.CachedOnly = fCachedOnly;
  // The work item passes itself as the indicator, so the extractor can ask it during a long
  // extraction whether the answer is still wanted.
  fBitmap =
      TQivThumbnailExtractor::GetThumbnailBitmap(fAbsoluteItemIdList, lOptions, Ref<ICancellationIndicator>(this));
}

void TThumbnailWorkItem::DoWorkDone()
{
  // This first look spares an item that has already lost its viewer the wait below.
  if (!fThumbnailViewer.load(std::memory_order_acquire))
    return;
  WaitWhilePaused();
  // Terminate may have run during the wait, so the pointer is read afresh; the value tested above
  // may be out of date.
  IThumbnailViewer* const lViewer = fThumbnailViewer.load(std::memory_order_acquire);
  if (IsCancellationRequested() || !lViewer) {
    // Drops the pixels at once instead of holding them for as long as someone references the item.
    fBitmap = QImage();
    return;
  }
  // The exchange leaves fBitmap null, so the item keeps no share of the image after delivery. The
  // temporary lives until the call returns, so a viewer that wants the image longer has to copy
  // it.
  lViewer->SetThumbnailBitmap(std::exchange(fBitmap, QImage()), fIndex, GetTag());
}

void TThumbnailWorkItem::Terminate()
{
  // Cancels first and forgets the viewer second: a DoWorkDone that reads the pointer between the
  // two steps still gets a viewer, but its cancellation test then stops the call.
  TBasicWorkItem::Terminate();
  fThumbnailViewer.store(nullptr, std::memory_order_release);
}

// ---- TIconWorkItem ---------------------------------------------------------------------

TIconWorkItem::TIconWorkItem(const QString& aPath, TQivIconTypes aIconType, IIconViewer* aIconViewer, int64_t aTag,
                             Ref<ICancellationIndicator> pCancellationToken, IItemIDListViewer* pItemIdListViewer)
    : TBasicWorkItem(std::move(pCancellationToken))
    , fIconViewer(aIconViewer)
    , fItemIdListViewer(pItemIdListViewer)
    , fIconType(aIconType)
    , fPath(aPath)
{
  SetTag(aTag);
}

TIconWorkItem::TIconWorkItem(const Ref<IItemIdList>& aAbsoluteItemIdList, TQivIconTypes aIconType,
                             IIconViewer* aIconViewer, int64_t aTag, Ref<ICancellationIndicator> pCancellationToken,
                             IItemIDListViewer* pItemIdListViewer)
    : TBasicWorkItem(std::move(pCancellationToken))
    , fIconViewer(aIconViewer)
    , fItemIdListViewer(pItemIdListViewer)
    , fIconType(aIconType)
    , fAbsoluteItemIdList(aAbsoluteItemIdList)
{
  SetTag(aTag);
}

void TIconWorkItem::DoWork()
{
  // An item given to the constructor wins; the path is parsed only when there is none.
  if (!fAbsoluteItemIdList && !fPath.isEmpty())
    fAbsoluteItemIdList = TQivItemIdList::Parse(fPath);
  // Nothing to ask: the index fields keep their initial values, and DoWorkDone reports those for
  // the requested types.
  if (!fAbsoluteItemIdList)
    return;
  // The set is a bit mask: itNormal is bit 1, itOverlay 2 and itSelected 4. A set of 5 thus looks
  // up the normal and selected icons and skips the overlay.
  if (fIconType & IconTypeBit(itSelected))
    fSelectedIconIndex = TQivSystemImageList::GetIndexFromItemIdList(fAbsoluteItemIdList, si_Small, true);
  if (fIconType & IconTypeBit(itNormal))
    fNormalIconIndex = TQivSystemImageList::GetIndexFromItemIdList(fAbsoluteItemIdList, si_Small, false);
  if (fIconType & IconTypeBit(itOverlay)) {
    // Caught here so that a failing overlay lookup costs only the overlay; the icon numbers found
    // above are still delivered.
    try {
      TNavlora lBrowser(fAbsoluteItemIdList);
      fOverlayIconIndex = lBrowser.GetOverlayIndex();
    } catch (const std::exception&) {
      fOverlayIconIndex = -1;
    }
  }
}

void TIconWorkItem::DoWorkDone()
{
  if (!fIconViewer.load(std::memory_order_acquire))
    return;
  WaitWhilePaused();
  if (IsCancellationRequested())
    return;
  IItemIDListViewer* const lItemIdListViewer = fItemIdListViewer.load(std::memory_order_acquire);
  // Only an item that is already resolved is passed on. The new work item is a mere carrier: it is
  // not queued here, its Path is empty, and it bears this item's tag and cancellation indicator.
  if (lItemIdListViewer && fAbsoluteItemIdList && fAbsoluteItemIdList->IsResolved())
    lItemIdListViewer->SetItemIdList(
        Make<TQivItemIdListWorkItem>(fAbsoluteItemIdList, lItemIdListViewer, GetTag(), CancellationIndicator()));
  // The item-identifier-list viewer may have terminated this item.
  const auto lTell = [this](TQivIconType pType, int32_t pIndex) {
    // Read anew for each icon type, because a viewer may terminate this item from inside
    // SetIconIndex; the remaining types are then skipped.
    IIconViewer* const lViewer = fIconViewer.load(std::memory_order_acquire);
    if ((fIconType & IconTypeBit(pType)) && lViewer)
      lViewer->SetIconIndex(pIndex, pType, GetTag());
  };
  lTell(itNormal, fNormalIconIndex);
  lTell(itSelected, fSelectedIconIndex);
  lTell(itOverlay, fOverlayIconIndex);
}

void TIconWorkItem::Terminate()
{
  TBasicWorkItem::Terminate();
  fIconViewer.store(nullptr, std::memory_order_release);
  fItemIdListViewer.store(nullptr, std::memory_order_release);
}

// ---- TCalculateSpaceWorkItem -----------------------------------------------------------

TCalculateSpaceWorkItem::TCalculateSpaceWorkItem(const QString& aPath, IDiskSpaceViewer* aDiskSpaceViewer, int64_t aTag,
                                                 Ref<ICancellationIndicator> pCancellationToken,
                                                 const Ref<IItemIdList>& pItemIdList)
    : TViewerWorkItem(aDiskSpaceViewer, std::move(pCancellationToken))
    , fItemIdList(pItemIdList)
    , fPath(aPath)
{
  SetTag(aTag);
}

void TCalculateSpaceWorkItem::CalculateDriveSpace(const QString& aPath, int64_t& aTotalSpace, int64_t& aFreeSpace)
{
  TVolumeSpace lSpace;
  // Both outputs are set on every path, so callers need not initialise them. An empty path counts
  // as a failed query without asking the system.
  if (aPath.isEmpty() || GetVolumeSpace(aPath, lSpace) != 0) {
    aTotalSpace = -1;
    aFreeSpace = -1;
    return;
  }
  aTotalSpace = lSpace.TotalBytes;
  aFreeSpace = lSpace.FreeBytes;
}

namespace {

// A volume property of an item as a number; -1 when it has none.
int64_t VolumeProperty(const Ref<IItemIdList>& pItemIdList, const TShellColumnId& pColumn)
{
  const TShellPropertyValue lValue = pItemIdList->GetPropertyValue(pColumn);
  if (lValue.IsEmpty() || lValue.IsNull())
    return -1;
  // A failed conversion returns 0, which would read as a real figure of zero bytes; the flag turns
  // it into -1 instead.
  bool lOk = false;
  const qlonglong lNumber = lValue.ToVariant().toLongLong(&lOk);
  return lOk ? int64_t(lNumber) : -1;
}

} // namespace

void TCalculateSpaceWorkItem::DoWork()
{
  CalculateDriveSpace(fPath, fTotalSpace, fFreeSpace);
  // The total alone decides on the fallback, and both figures are then replaced so that they come
  // from the same source. Each property can still be missing by itself, giving for example a known
  // total with a free space of -1.
  if (fTotalSpace == -1 && fItemIdList) {
    fTotalSpace = VolumeProperty(fItemIdList, TShellColumns::Volume_TotalSpace());
    fFreeSpace = VolumeProperty(fItemIdList, TShellColumns::Volume_FreeSpace());
  }
}

void TCalculateSpaceWorkItem::DoWorkDone()
{
  // Failures are reported too: the viewer then receives -1.
  TellViewer([this](IDiskSpaceViewer& pViewer) { pViewer.SetDiskSpace(fPath, fTotalSpace, fFreeSpace); });
}

// ---- TPathExistsWorkItem ---------------------------------------------------------------

TPathExistsWorkItem::TPathExistsWorkItem(const QString& aPath, IPathExistsViewer* aPathExistsViewer, int64_t aTag,
                                         Ref<ICancellationIndicator> pCancellationToken)
    : TViewerWorkItem(aPathExistsViewer, std::move(pCancellationToken))
    , fPath(aPath)
{
  SetTag(aTag);
}

TPathExistsWorkItem::TPathExistsWorkItem(const Ref<IItemIdList>& pItemIdList, IPathExistsViewer* pPathExistsViewer,
                                         int64_t pTag, Ref<ICancellationIndicator> pCancellationToken)
    : TViewerWorkItem(pPathExistsViewer, std::move(pCancellationToken))
    , fItemIdList(pItemIdList)
{
  SetTag(pTag);
}

void TPathExistsWorkItem::DoWork()
{
  // Cleared before the wait, so an item cancelled there reads as not existing.
  fExists.store(false, std::memory_order_release);
  WaitWhilePaused();
  if (IsCancellationRequested())
    return;
  bool lExists = false;
  // The path takes precedence over the item. The server test runs only when the status check
  // fails, and with neither a path nor a usable item the answer stays false.
  if (!fPath.isEmpty())
    lExists = PathExists(fPath) || TQivPathList::IsUncServer(fPath);
  else if (!TItemIdListHelper::IsNullOrInvalid(fItemIdList))
    lExists = fItemIdList->Reload();
  fExists.store(lExists, std::memory_order_release);
}

void TPathExistsWorkItem::DoWorkDone()
{
  // The viewer gets the work item itself and picks the answer from its accessors.
  TellViewer([this](IPathExistsViewer& pViewer) { pViewer.SetPathExists(*this); });
}

// ---- TQivItemIdListWorkItem ------------------------------------------------------------

TQivItemIdListWorkItem::TQivItemIdListWorkItem(const QString& pPath, IItemIDListViewer* pItemIDListViewer, int64_t pTag,
                                               Ref<ICancellationIndicator> pCancellationToken,
                                               TResolveItemIdListFlags pFlags)
    : TViewerWorkItem(pItemIDListViewer, std::move(pCancellationToken))
    , fPath(pPath)
    , fFlags(pFlags)
{
  SetTag(pTag);
}

TQivItemIdListWorkItem::TQivItemIdListWorkItem(const Ref<IItemIdList>& pItemIdList,
                                               IItemIDListViewer* pItemIDListViewer, int64_t pTag,
                                               Ref<ICancellationIndicator> pCancellationToken,
                                               TResolveItemIdListFlags pFlags)
    : TViewerWorkItem(pItemIDListViewer, std::move(pCancellationToken))
    , fItemIdList(pItemIdList)
    , fFlags(pFlags)
{
  SetTag(pTag);
}

Ref<IItemIdList> TQivItemIdListWorkItem::ItemIdList()
{
  // The returned reference is a copy taken under the lock, so the caller's item stays alive even
  // if DoWork replaces the field right after.
  TReadLockGuard lGuard(fLock);
  return fItemIdList;
}

void TQivItemIdListWorkItem::DoWork()
{
  WaitWhilePaused();
  if (IsCancellationRequested())
    return;
  // Works on a local reference, so the lock is not held during parsing and the file system
  // queries.
  Ref<IItemIdList> lItem = ItemIdList();
  if (!lItem)
    lItem = TQivItemIdList::Parse(fPath);
  // Parse answers the invalid item for what names no local path.
  if (!lItem || lItem.get() == TQivItemIdList::InvalidItem().get()) {
    // Clears the viewer as well, so DoWorkDone makes no call. This differs from the failed
    // existence check below, where the viewer is called and finds a null item.
    Terminate();
    return;
  }
  // Resolves the item (one status query) on this thread rather than on the viewer's.
  const bool lInvalid = lItem->IsInvalid();
  // An item given to the constructor has an empty fPath and is never checked. For a given path, an
  // invalid item is dropped without a further query; a valid one is dropped when its own path does
  // not exist.
  if ((fFlags & CheckIfExists) && !fPath.isEmpty() && (lInvalid || !PathExists(lItem->Path())))
    lItem = nullptr;
  TWriteLockGuard lGuard(fLock);
  fItemIdList = std::move(lItem);
}

void TQivItemIdListWorkItem::DoWorkDone()
{
  // Passes a counted reference to this item, so a viewer may keep it beyond the call.
  TellViewer([this](IItemIDListViewer& pViewer) { pViewer.SetItemIdList(Ref<IItemIdListWorkItem>(this)); });
}

// ---- TQivFolderSizeWorkItem ------------------------------------------------------------

// What the walk asks before each entry: a paused item waits there until it runs again.
class TQivFolderSizeWorkItem::TWalkIndicator : public TInterfacedObject, public virtual ICancellationIndicator
{
public:
  explicit TWalkIndicator(TQivFolderSizeWorkItem& pItem)
      : fItem(pItem)
  {
  }
  bool IsCancellationRequested() override
  {
    // The wait comes before the test, so a cancellation made during the pause is seen as soon as
    // the walk resumes.
    fItem.WaitWhilePaused();
    return fItem.IsCancellationRequested();
  }

private:
  // A plain reference is enough because the indicator is made and used within one DoWork call of
  // this item.
  TQivFolderSizeWorkItem& fItem;
};

TQivFolderSizeWorkItem::TQivFolderSizeWorkItem(const QString& RootPath, int64_t pTag,
                                               Ref<ICancellationIndicator> pCancellationToken, bool Recursive,
                                               int32_t pFactor)
    : TBasicWorkItem(std::move(pCancellationToken))
    , fFactor(pFactor)
    , fRootPath(RootPath)
    , fRecursive(Recursive)
{
  SetTag(pTag);
}

void TQivFolderSizeWorkItem::DoWork()
{
  // An empty path, like a root that cannot be read below, leaves all three figures at zero.
  if (fRootPath.isEmpty())
    return;
  const TItemProperties lRoot = ReadItemProperties(fRootPath);
  if (!lRoot.IsValid())
    return;
  if (!lRoot.IsFolder) {
    fSize = lRoot.Size;
    fFileCount = 1;
    return;
  }
  // The root counts itself. Without recursion the result is one folder, no files and size 0.
  fFolderCount = 1;
  if (!fRecursive)
    return;
  // The walk fills a local total, so a cancelled walk never puts partial sizes or file counts into
  // the fields.
  TFolderContents lBelow;
  const Ref<TWalkIndicator> lIndicator = Make<TWalkIndicator>(*this);
  // The second test catches a cancellation that arrives after the walk last asked its indicator.
  if (CountFolderContents(fRootPath, lBelow, *lIndicator) == ECANCELED || IsCancellationRequested()) {
    Terminate();
    return;
  }
  fSize = lBelow.Size;
  fFileCount = lBelow.Files;
  // Adds to the 1 set for the root: four folders below it give 5.
  fFolderCount += lBelow.Folders;
}

// ---- TCheckBoxWorkItem -----------------------------------------------------------------

TCheckBoxWorkItem::TCheckBoxWorkItem(const Ref<IItemIdList>& aPIDL, const TQivSelectionList* aSelectionList,
                                     ICheckBoxViewer* aCheckBoxViewer, int64_t aTag,
                                     Ref<ICancellationIndicator> pCancellationToken)
    : TBasicWorkItem(std::move(pCancellationToken))
    , fPIDL(aPIDL)
    , fSelectionList(aSelectionList)
    , fCheckBoxViewer(aCheckBoxViewer)
{
  SetTag(aTag);
}

void TCheckBoxWorkItem::DoWork()
{
  WaitWhilePaused();
  if (IsCancellationRequested())
    return;
  try {
    // Without a list the state is ssDisabled. IsPIDLSelected also fills fIsSubItemOf, the second
    // half of the answer.
    fSelectionState = fSelectionList ? fSelectionList->IsPIDLSelected(fPIDL, fIsSubItemOf) : ssDisabled;
  } catch (const std::exception&) {
    // The call may have written the flag before it threw, so both halves are reset together.
    fIsSubItemOf = false;
    fSelectionState = ssDisabled;
  }
}

void TCheckBoxWorkItem::DoWorkDone()
{
  ICheckBoxViewer* const lViewer = fCheckBoxViewer.load(std::memory_order_acquire);
  // Both tests are needed: Terminate clears the pointer, but a cancellation that did not go
  // through Terminate leaves it set.
  if (lViewer && !IsCancellationRequested())
    lViewer->SetCheckState(*this);
}

void TCheckBoxWorkItem::Terminate()
{
  // Cancelling comes before clearing the pointer, so DoWorkDone, which reads the pointer first and
  // tests for cancellation second, does not act on a pointer read in between.
  TBasicWorkItem::Terminate();
  fCheckBoxViewer.store(nullptr, std::memory_order_release);
}
