/*
 * Runs background file searches for a list widget and keeps its rows current as files change. A
 * search walks folders on a pool thread and posts batches of hits to the main thread, where they
 * become rows. Every message carries a search generation, and one from an ended generation is
 * ignored, which lets Stop return without waiting for the walks. Change events go to the base
 * class first and are then turned into single checks, row refills or a shallow search of one
 * folder. Slow work remembers a row by its serial, because sorting and removals move row numbers.
 */
#include "gui/shell/QivControls.FileList.h"

#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/system/Qiv.Shell.ChangeNotifier.h"
#include "platform/Platform.Directory.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Volumes.h"
#include "shellitems/Qiv.Shell.ColumnProvider.h"
#include "shellitems/Qiv.Shell.ThumbnailExtractor.h"
#include "shellitems/QivItemIdList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Re-sorts while a search runs are this far apart at least, and stop at this many rows.
constexpr int cResortIntervalMs = 1000;
constexpr int cMaxResortItems = 10000;
// A changed folder is not searched again this soon after a search of it.
constexpr int cResearchDelayMs = 5000;

constexpr unsigned cFindDataMask = STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_ATIME | STATX_BTIME;

// Builds the record the search options are matched against, for the walk and for single new
// entries alike, so both judge an entry by the same data. Folders report size 0.
TWin32FindData FindDataOf(const QString& pName, const struct statx& pStat)
{
  TWin32FindData lData;
  lData.cFileName = pName;
  lData.dwFileAttributes = FileAttributesFromStatx(pName, pStat);
  lData.nFileSize = S_ISDIR(pStat.stx_mode) ? 0 : pStat.stx_size;
  lData.ftLastWriteTime = TQivFileTime::FromStatxTimestamp(pStat.stx_mtime);
  lData.ftLastAccessTime = TQivFileTime::FromStatxTimestamp(pStat.stx_atime);
  // Not every file system records a birth time; without the bit the creation time keeps its
  // default value.
  if (pStat.stx_mask & STATX_BTIME)
    lData.ftCreationTime = TQivFileTime::FromStatxTimestamp(pStat.stx_btime);
  return lData;
}

// Turns "/home" into "/home/" and leaves "/" alone. An empty path would become the root, which is
// why DoWork tests the initial and the desktop path for empty first.
QString WithDelimiter(const QString& pPath)
{
  return pPath.endsWith(QLatin1Char('/')) ? pPath : pPath + QLatin1Char('/');
}

} // namespace

// ---- TQivFileSearch ----------------------------------------------------------------------

TQivFileSearch::TQivFileSearch(const TQivSearchOptions& pSearchOptions, std::shared_ptr<TFileListReplies> pReplies,
                               uint64_t pSearchGeneration, QString pInitialPath, bool pOnlyNewFiles,
                               Ref<ICancellationIndicator> pCancellationToken)
    : TBasicWorkItem(std::move(pCancellationToken))
    , fReplies(std::move(pReplies))
    , fSearchGeneration(pSearchGeneration)
    , fInitialPath(std::move(pInitialPath))
    , fOnlyNewFiles(pOnlyNewFiles)
    , fLastUpdate(std::chrono::steady_clock::now())
{
  // StartSearch passes a local object that is gone when it returns, so the walk needs a copy. It
  // also shields the walk from later changes to the list's options.
  fSearchOptions.Assign(const_cast<TQivSearchOptions*>(&pSearchOptions));
  SetFireOnWorkDoneSynchronized(false);
}

// Picks the starting points: the given path, else every drive for a recursive search, else the
// desktop folder alone.
void TQivFileSearch::DoWork()
{
  if (!fInitialPath.isEmpty())
    SearchFolder(EncodeFileName(WithDelimiter(fInitialPath)), 0);
  else if (fSearchOptions.RecursiveSearch()) {
    // Every drive.
    for (const TMountEntry& lDrive : ListDrives()) {
      if (IsCancellationRequested())
        break;
      SearchFolder(EncodeFileName(WithDelimiter(lDrive.MountPoint)), 0);
    }
  } else {
    const Ref<IItemIdList> lDesktop = TQivItemIdList::CreateForSpecialFolder(SF_DESKTOP);
    if (!lDesktop->Path().isEmpty())
      SearchFolder(EncodeFileName(WithDelimiter(lDesktop->Path())), 0);
  }
  // Set for a cancelled walk too. The release store pairs with the acquire load in SearchComplete,
  // which may be called from another thread.
  fSearchComplete.store(true, std::memory_order_release);
  // Hands over the hits collected since the last batch, whatever the interval says; after a
  // cancellation it posts nothing.
  FlushFoundItems(true);
}

// Reads one folder completely, then descends into its subfolders. pFolder holds the encoded bytes
// of the path and must end in a slash, since names are simply appended. The raw bytes are kept for
// descending, so opening a subfolder does not depend on its name surviving a decode and encode.
void TQivFileSearch::SearchFolder(const QByteArray& pFolder, int pDepth)
{
  TDirectoryReader lReader;
  if (lReader.Open(AT_FDCWD, pFolder.constData()) != 0)
    return; // not listable: skipped, and nothing below it
  const QString lFolder = DecodeFileName(pFolder);
  std::vector<QByteArray> lSubFolders;
  while (lReader.Next()) {
    // The cancellation test comes after the wait, so a walk cancelled during a pause stops before
    // it handles another entry.
    WaitWhilePaused();
    if (IsCancellationRequested())
      return;
    struct statx lStat;
    // An entry can vanish between being listed and being read; it is passed over and the walk goes
    // on.
    if (lReader.Stat(cFindDataMask, lStat) != 0)
      continue;
    const QByteArray lNameBytes(lReader.Name(), qsizetype(lReader.NameLength()));
    const QString lName = DecodeFileName(lNameBytes);
    const bool lIsFolder = S_ISDIR(lStat.stx_mode);
    // Only this walk's thread changes the count, so a relaxed read is enough. The limit is tested
    // first, which spares the match once it is reached.
    if (fFoundCount.load(std::memory_order_relaxed) < cMaxFileSearchResults &&
        fSearchOptions.Matches(FindDataOf(lName, lStat), lFolder)) {
      // The trailing slash marks a folder in the paths given to the list; AddIfNotExists adds
      // folders in the same form.
      fItemsToAdd.push_back(lFolder + lName + (lIsFolder ? QStringLiteral("/") : QString()));
      fFoundCount.fetch_add(1, std::memory_order_acq_rel);
    }
    // A folder is walked even when it does not match itself: a search for certain file names must
    // still look inside folders with other names.
    if (lIsFolder && fSearchOptions.RecursiveSearch())
      lSubFolders.push_back(lNameBytes);
    fCurrentlyScannedPath = lFolder + lName;
    FlushFoundItems(false);
  }
  // Closed before descending, so that a deep tree does not keep one open directory per level.
  lReader.Close();
  // The starting folder has depth 0. One at depth 256 is still read, but nothing below it.
  if (fFoundCount.load(std::memory_order_relaxed) >= cMaxFileSearchResults || pDepth >= cMaxFileSearchDepth)
    return;
  for (const QByteArray& lSub : lSubFolders) {
    WaitWhilePaused();
    if (IsCancellationRequested())
      return;
    SearchFolder(pFolder + lSub + '/', pDepth + 1);
  }
}

void TQivFileSearch::FlushFoundItems(bool pNow)
{
  const auto lNow = std::chrono::steady_clock::now();
  // Hits and progress share one clock. It is a steady clock, so a change of the system time
  // neither stalls nor hurries the batches.
  if (!pNow && lNow - fLastUpdate < std::chrono::milliseconds(cSearchBatchMs))
    return;
  fLastUpdate = lNow;
  if (IsCancellationRequested())
    return;
  // The exchange empties the waiting list while the batch is captured, so no hit is posted twice
  // and the posted task shares no list with the walk. The downcast holds because only TQivFileList
  // starts these searches.
  if (!fItemsToAdd.isEmpty())
    fReplies->Post([lGeneration = fSearchGeneration, lPaths = std::exchange(fItemsToAdd, {}),
                    lOnlyNew = fOnlyNewFiles](TQivCustomFileList* pList) {
      static_cast<TQivFileList*>(pList)->FoundItems(lGeneration, lPaths, lOnlyNew);
    });
  if (!pNow && !fCurrentlyScannedPath.isEmpty())
    fReplies->Post([lGeneration = fSearchGeneration, lPath = fCurrentlyScannedPath](TQivCustomFileList* pList) {
      static_cast<TQivFileList*>(pList)->ReportProgress(lGeneration, lPath);
    });
}

// ---- TQivFileList ------------------------------------------------------------------------

TQivFileList::TQivFileList(QWidget* pParent)
    : TQivCustomFileList(pParent)
{
  setAccessibleName(ResStr("Found files"));
  // Searches may overlap and bring the same path twice, so code that looks for a path has to
  // expect several rows.
  AllowDuplicates = true;
  MakeColumns();
  SetAutomaticRefresh(true);
}

TQivFileList::~TQivFileList()
{
  // Cancels the walks before the members go.
  Stop();
}

void TQivFileList::MakeColumns()
{
  std::vector<TColumnInfo> lColumns;
  for (const TShellColumnId& lId : {TShellColumns::Name(), TShellColumns::ParentFolder(), TShellColumns::Size(),
                                    TShellColumns::ElementType(), TShellColumns::WriteTime()}) {
    TColumnInfo lColumn = TQivShellColumnProvider::GetColumnInfoFromPropertySystem(lId);
    if (lId == TShellColumns::Name())
      lColumn.fTitle = ResStr("Name");
    else if (lId == TShellColumns::ParentFolder())
      lColumn.fTitle = ResStr("In Folder");
    lColumns.push_back(lColumn);
  }
  fModel->SetColumns(std::move(lColumns));
  // Must match the place of ParentFolder in the list above.
  fInFolderColumnIndex = 1;
  header()->resizeSection(0, 200);
  header()->resizeSection(fInFolderColumnIndex, 260);
  // With the Auto format the caption depends on the number of columns, so the rows are captioned
  // again after the columns are set.
  RecaptionRows();
}

// Auto shows the full path only when there are fewer than two columns, because then no other
// column tells the folder. With the five columns of MakeColumns it gives the base class's name.
QString TQivFileList::GetItemName(const QString& pPath) const
{
  const bool lFullPath = fCaptionFormat == TFileListCaption::Path ||
                         (fCaptionFormat == TFileListCaption::Auto && fModel->Columns().size() < 2);
  return lFullPath ? pPath : TQivCustomFileList::GetItemName(pPath);
}

void TQivFileList::SetCaptionFormat(TFileListCaption pValue)
{
  if (std::exchange(fCaptionFormat, pValue) != pValue)
    RecaptionRows();
}

void TQivFileList::SetThumbnails(bool pValue)
{
  if (std::exchange(fThumbnails, pValue) == pValue)
    return;
  // An invalid size returns the view to the style's default icon size.
  setIconSize(pValue ? QSize(ThumbnailWidth, ThumbnailHeight) : QSize());
  for (int i = 0; i < fModel->Count(); ++i)
    if (pValue)
      ItemFilled(i);
    else
      fModel->SetThumbnail(i, QImage());
}

// Queues the thumbnail of one row. Everything the worker needs is copied out here, since the model
// belongs to the main thread and the row may have moved by the time the image is ready.
void TQivFileList::ItemFilled(int pRow)
{
  if (!fThumbnails)
    return;
  const TQivShellListItem& lItem = fModel->Item(pRow);
  const uint64_t lSerial = lItem.Serial;
  const Ref<IItemIdList> lItemIdList = lItem.AbsoluteItemIdList;
  // With FastFolderThumbnails a folder gets a picture only if one is cached already; files may
  // have theirs made.
  const bool lCachedOnly = FastFolderThumbnails && lItem.IsFolder;
  const int lWidth = ThumbnailWidth;
  const int lHeight = ThumbnailHeight;
  const Ref<ICancellationIndicator> lToken = ListCancellationToken();
  TThumbnailThreadPool::Instance()->AddWorkItem(
      TAsyncProcedure::CreateNoAdd(
          [lReplies = Replies(), lSerial, lItemIdList, lCachedOnly, lWidth, lHeight, lToken] {
            // The list may have been refreshed while the item waited in the queue, so the costly
            // extraction is skipped; the reply tests the token once more.
            if (lToken->IsCancellationRequested())
              return;
            const QImage lImage =
                TQivThumbnailExtractor::GetThumbnailBitmap(lItemIdList, lWidth, lHeight, true, clNone, lCachedOnly);
            lReplies->Post([lSerial, lImage, lToken](TQivCustomFileList* pList) {
              // Dropped when thumbnails were switched off meanwhile.
              if (!lToken->IsCancellationRequested() && static_cast<TQivFileList*>(pList)->Thumbnails())
                pList->Model()->SetThumbnail(pList->Model()->RowOfSerial(lSerial), lImage);
            });
          },
          lToken),
      TPriority::Highest);
}

// ---- the search --------------------------------------------------------------------------

void TQivFileList::Search(const QString& pPath)
{
  IgnoreNewFiles = false;
  // The searched folder is watched too, so that new entries right in it come.
  Watches().Release(fSearchWatch);
  // The old watch is released before its path is overwritten, as the path is what identifies it.
  fSearchWatch = pPath;
  Watches().Add(fSearchWatch);
  Notifier().SetEnabled(AutomaticRefresh());
  fLastSearchPath = pPath;
  // SearchForNewFiles measures its waiting time from here.
  fLastSearch.start();
  StartSearch(pPath, false, fSearchOptions.RecursiveSearch());
}

// Queues one walk and creates the pool if there is none. Searches that share a pool also share its
// generation and token, so Stop ends them together.
void TQivFileList::StartSearch(const QString& pPath, bool pOnlyNewFiles, bool pRecursive)
{
  if (!fSearchPool) {
    // Starting and stopping both raise the number: the first search runs as 1, Stop makes it 2 and
    // the next search runs as 3, so late messages tagged 1 match neither.
    ++fSearchGeneration;
    fSearchToken = TCancellationToken::Construct();
    fRunningSearches = 0;
    // The callback holds the replies object and the generation, not the list itself, and posts to
    // the main thread, where the generation is compared.
    fSearchPool = TWorkerPool::CreateInstance([lReplies = Replies(), lGeneration = fSearchGeneration](bool) {
      lReplies->Post([lGeneration](TQivCustomFileList* pList) {
        static_cast<TQivFileList*>(pList)->SearchesFinished(lGeneration);
      });
    });
    fLastResort.start();
  }
  TQivSearchOptions lOptions;
  lOptions.Assign(&fSearchOptions);
  // Recursion is set on the copy, so a shallow search of a changed folder leaves the user's
  // options as they are.
  lOptions.SetRecursiveSearch(pRecursive);
  ++fRunningSearches;
  fSearchPool->AddWorkItem(
      Make<TQivFileSearch>(lOptions, Replies(), fSearchGeneration, pPath, pOnlyNewFiles, fSearchToken));
}

void TQivFileList::Stop()
{
  // Without a pool nothing is running, and the sort is skipped as well.
  if (!fSearchPool)
    return;
  // Batches still on their way belong to the old generation and are dropped.
  ++fSearchGeneration;
  // Cancelling comes before the disposal, which would otherwise wait for complete walks. The
  // generation is raised already, so SearchesFinished ignores the old pool and a stopped search
  // emits no EndSearch.
  fSearchToken->Cancel();
  fRunningSearches = 0;
  // The pool waits for its walks to end, which a hung mount may delay: on a worker, so the
  // main thread never waits for it.
  TAsyncProcedure::CreateAndQueue([lPool = std::exchange(fSearchPool, nullptr)] { lPool->Dispose(); });
  // Batches that came after the last sort are not in order yet.
  fModel->DoSort();
}

void TQivFileList::FoundItems(uint64_t pSearchGeneration, const QStringList& pPaths, bool pOnlyNewFiles)
{
  if (pSearchGeneration != fSearchGeneration)
    return;
  // One insertion of rows per batch.
  const bool lAdded = AddPaths(pPaths, pOnlyNewFiles) > 0;
  // Sorting at every batch would cost too much. With batches at about 400, 800 and 1200 ms the
  // third one sorts and restarts the clock. From 10000 rows on, sorting waits for the end of the
  // search or for Stop.
  if (lAdded && fLastResort.elapsed() > cResortIntervalMs && fModel->Count() < cMaxResortItems) {
    fLastResort.start();
    fModel->DoSort();
  }
}

void TQivFileList::ReportProgress(uint64_t pSearchGeneration, const QString& pPath)
{
  if (pSearchGeneration == fSearchGeneration)
    Q_EMIT SearchProgress(pPath);
}

void TQivFileList::SearchesFinished(uint64_t pSearchGeneration)
{
  if (pSearchGeneration != fSearchGeneration)
    return;
  // The pool reports that all its work is done, so the count drops to zero at once instead of one
  // by one. The pool stays for later searches.
  fRunningSearches = 0;
  fModel->DoSort();
  // Also sent after a search started by SearchForNewFiles, since that runs on the same pool.
  Q_EMIT EndSearch();
}

// ---- live updates ------------------------------------------------------------------------

void TQivFileList::ShellChangeNotify(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath)
{
  // Has to be read before the base class handles the rename, after which the old path may no
  // longer be in the list.
  const bool lListedBefore = (pEvent == neFileRename || pEvent == neFolderRename) && IsItemInList(pPath);
  TQivCustomFileList::ShellChangeNotify(pEvent, pPath, pNewPath);
  // The thumbnails close ranks in their order once an entry went.
  if (fThumbnails && fModel->IsSorted && (pEvent == neFileDelete || pEvent == neFolderDelete))
    fModel->DoSort();
  // Deletions and renames are handled by the base class above, so they still take effect in a list
  // too long for the rest.
  if (fModel->Count() > cMaxLiveUpdateItems)
    return;
  switch (pEvent) {
  case neFileCreate:
  case neFolderCreate:
    if (!IgnoreNewFiles)
      AddIfNotExists(pPath);
    return;
  case neFileRename:
  case neFolderRename:
    // Moved into a watched folder: new to the list.
    if (!lListedBefore && !IgnoreNewFiles && !pNewPath.isEmpty())
      AddIfNotExists(pNewPath);
    return;
  case neFolderDelete:
    // The rows of entries below the folder are checked again (gone with CheckIfExists).
    RefreshItemsUnder(pPath);
    return;
  case neFileChange: {
    // The changed path may be a folder, so the rows below it are refreshed as well as its own.
    RefreshItemsUnder(pPath);
    int lRow = ReturnItemInList(pPath);
    if (lRow < 0) {
      // A change reported for a watched folder itself is no new entry; without this test the
      // searched folder would be added to its own results.
      if (!IgnoreNewFiles && !Watches().IsWatched(pPath))
        AddIfNotExists(pPath);
      return;
    }
    QList<uint64_t> lSerials;
    // Goes on from the row after each match, so duplicate rows of the path are all reset.
    for (; lRow >= 0; lRow = ReturnItemInList(pPath, lRow + 1)) {
      fModel->ResetItemData(lRow);
      fModel->SetFileData(lRow, -1, 0);
      lSerials.push_back(fModel->Item(lRow).Serial);
    }
    // The rows are filled in one request, by serial, as their numbers may change before the data
    // arrives.
    FillLater(lSerials);
    return;
  }
  case neFolderUpdate:
    if (!IgnoreNewFiles && !pPath.isEmpty())
      SearchForNewFiles(pPath);
    return;
  default: return;
  }
}

void TQivFileList::ChangeFile(const Ref<IItemIdList>& pFolder, const Ref<IItemIdList>& pFile)
{
  TQivCustomFileList::ChangeFile(pFolder, pFile);
  if (!pFolder || !pFile)
    return;
  // Several rows the user selected stay selected.
  if (selectionModel()->selectedRows().size() > 1)
    return;
  // Only the first row is chosen when the path is listed more than once.
  const int lRow = ReturnItemInList(pFolder->Concat(pFile)->Path());
  if (lRow < 0)
    return;
  // The link told it: the choice is not told back.
  const QScopedValueRollback lIgnore(fIgnoreChanges, true);
  const QModelIndex lIndex = fModel->index(lRow, 0);
  selectionModel()->setCurrentIndex(lIndex, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(lIndex);
}

void TQivFileList::RefreshItemsUnder(const QString& pPath)
{
  // Tested here as well, because each call compares the path with every row.
  if (pPath.isEmpty() || fModel->Count() > cMaxLiveUpdateItems)
    return;
  QList<uint64_t> lSerials;
  for (int lRow = fModel->Count() - 1; lRow >= 0; --lRow) {
    const TQivShellListItem& lItem = fModel->Item(lRow);
    if (!TQivPathList::IsSubPathOf(pPath, lItem.Path()))
      continue;
    // The reference points into the model, so the serial is taken before the row is reset.
    lSerials.push_back(lItem.Serial);
    fModel->ResetItemData(lRow);
    fModel->SetFileData(lRow, -1, 0);
  }
  if (!lSerials.isEmpty())
    FillLater(lSerials);
}

// Adds a single new entry if it matches the search options. The main thread rules out known and
// pending paths, a worker reads the entry, and the reply adds the row.
void TQivFileList::AddIfNotExists(const QString& pPath)
{
  if (pPath.isEmpty() || IsItemInList(pPath) || fPendingChecks.contains(pPath))
    return;
  // The entry is read on a worker; events that come meanwhile for it add nothing twice.
  fPendingChecks.insert(pPath);
  // Copied on the main thread, so the worker never reads options the user may be changing.
  auto lOptions = std::make_shared<TQivSearchOptions>();
  lOptions->Assign(&fSearchOptions);
  TAsyncProcedure::CreateAndQueue(
      // Not cancelled with the list: the answer always comes, so that the path is not kept
      // waiting; a refreshed list then adds nothing.
      [lReplies = Replies(), pPath, lOptions, lToken = ListCancellationToken()] {
        const QByteArray lBytes = EncodeFileName(pPath);
        struct statx lStat;
        bool lMatches = false;
        bool lIsFolder = false;
        // A link is judged as itself and not by its target, so a link to a folder is added as a
        // file. If the call fails, lMatches stays false but the reply is still posted.
        if (::statx(AT_FDCWD, lBytes.constData(), AT_SYMLINK_NOFOLLOW, cFindDataMask, &lStat) == 0) {
          // "/data/a/b.txt" has its last slash at 7 and splits into the name "b.txt" and the
          // folder "/data/a/", the same form in which SearchFolder passes them.
          const qsizetype lSlash = pPath.lastIndexOf(QLatin1Char('/'));
          lIsFolder = S_ISDIR(lStat.stx_mode);
          lMatches = lOptions->Matches(FindDataOf(pPath.mid(lSlash + 1), lStat), pPath.left(lSlash + 1));
        }
        lReplies->Post([pPath, lMatches, lIsFolder, lToken](TQivCustomFileList* pList) {
          auto* lList = static_cast<TQivFileList*>(pList);
          // Removed before any test, since a path left in the set would block every later check of
          // that entry.
          lList->fPendingChecks.remove(pPath);
          // The conditions are tested again because a search may have added the path, or the list
          // may have been refreshed, while the worker was reading.
          if (lMatches && !lToken->IsCancellationRequested() && !lList->IgnoreNewFiles && !lList->IsItemInList(pPath))
            lList->Add(lIsFolder ? WithDelimiter(pPath) : pPath, false, -1);
        });
      });
}

void TQivFileList::SearchForNewFiles(const QString& pFolder)
{
  // No pool means that nothing was searched yet or that Stop was called, and then events start no
  // new walk.
  if (!fSearchPool)
    return;
  // For the folder of the last Search, a notice 3 seconds after its start is ignored and one after
  // 6 seconds is followed. Other folders are searched at once.
  if (pFolder == fLastSearchPath && fLastSearch.isValid() && fLastSearch.elapsed() < cResearchDelayMs)
    return;
  StartSearch(pFolder, true, false);
}

void TQivFileList::keyPressEvent(QKeyEvent* pEvent)
{
  // Delete takes the selected rows off the list; with ExecuteDelete it deletes their files
  // (Shift: not into the Trash), never in a read-only list.
  if (pEvent->key() == Qt::Key_Delete && state() != QAbstractItemView::EditingState) {
    // While a caption is being edited, Delete does not get here and goes to the base class.
    if (!ExecuteDelete) {
      InvokeCommandOnSelected(saDelete);
    } else if (!ReadOnly()) {
      TShellCommand lCommand(saDelete);
      // Without soAllowUndo the files do not go to the Trash.
      if (pEvent->modifiers().testFlag(Qt::ShiftModifier))
        lCommand.OperationOptions.Exclude(soAllowUndo);
      InvokeCommandOnSelected(lCommand);
    }
    // Accepted even when a read-only list did nothing, so the key does not travel on to a parent
    // widget.
    pEvent->accept();
    return;
  }
  TQivCustomFileList::keyPressEvent(pEvent);
}
