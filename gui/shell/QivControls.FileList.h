// TQivFileList: the ready-to-use list of arbitrary files and folders: a TQivCustomFileList
// with the columns Name, "In Folder", Size, Type and Date modified, optional thumbnails,
// live additions of new entries that match its search options, and a background file
// search (Search, Stop) that walks a folder tree and streams its hits into the list.
//
// The search: TQivFileSearch work items on a private pool of the list (made by the first
// Search, kept for later ones and for the re-searches of changed folders until Stop). A
// search matches each entry with its own copy of the search options, never follows links,
// walks at most cMaxFileSearchDepth levels and hands at most cMaxFileSearchResults hits to
// the list. Hits reach the list in batches, at most every cSearchBatchMs, each posted to the
// main thread (QueueOnMainThread); the walk never waits for the main thread. Stop cancels
// the walks; hits already handed over stay, and batches still on their way are dropped.
//
// Live updates (AutomaticRefresh): besides the base's deletions and renames, an entry created
// in (or moved into) a watched folder is checked on a worker and added when it matches the
// search options; a changed entry's row is filled again; a lost-events notice for a folder
// re-searches it (not recursively) for entries the list does not hold. Nothing of this runs
// above cMaxLiveUpdateItems rows.
//
// Threads: main thread only, but for the walks, which touch only their own options copy
// and results.
#pragma once

#include "core/shell/Qiv.Shell.Types.SearchOptions.h"
#include "gui/shell/Qiv.Shell.Controls.CustomFileList.h"

#include <QElapsedTimer>
#include <QSet>
#include <atomic>
#include <chrono>

enum class TFileListCaption : uint8_t { Auto, FileName, Path };

// The most hits one search hands to the list; its walk ends there.
constexpr int cMaxFileSearchResults = 100000;
// The deepest folder level below its folder that a search walks.
constexpr int cMaxFileSearchDepth = 256;
// Hits reach the list at most this often (a batch each time).
constexpr int cSearchBatchMs = 400;
// Above this many rows the list follows no changes but deletions and renames.
constexpr int cMaxLiveUpdateItems = 5000;

// The work item of one walk: hits and progress go to the list through its replies.
class TQivFileSearch : public TBasicWorkItem
{
public:
  TQivFileSearch(const TQivSearchOptions& pSearchOptions, std::shared_ptr<TFileListReplies> pReplies,
                 uint64_t pSearchGeneration, QString pInitialPath, bool pOnlyNewFiles,
                 Ref<ICancellationIndicator> pCancellationToken);
  void DoWork() override;
  // Whether the walk ended (Canceled or done).
  bool SearchComplete() const { return fSearchComplete.load(std::memory_order_acquire); }
  // The hits the walk found (also those still to be handed over).
  int FoundCount() const { return fFoundCount.load(std::memory_order_acquire); }

private:
  void SearchFolder(const QByteArray& pFolder, int pDepth);
  // Hands the waiting hits over (at most every cSearchBatchMs unless pNow).
  void FlushFoundItems(bool pNow);

  TQivSearchOptions fSearchOptions; // the walk's own copy
  const std::shared_ptr<TFileListReplies> fReplies;
  const uint64_t fSearchGeneration;
  const QString fInitialPath;
  const bool fOnlyNewFiles;
  QStringList fItemsToAdd; // the walk's thread only
  QString fCurrentlyScannedPath;
  std::chrono::steady_clock::time_point fLastUpdate;
  std::atomic<bool> fSearchComplete{false};
  std::atomic<int> fFoundCount{0};
};

class TQivFileList : public TQivCustomFileList
{
  Q_OBJECT

public:
  explicit TQivFileList(QWidget* pParent = nullptr);
  ~TQivFileList() override;

  // ---- the search
  // The criteria of Search and of the live additions.
  TQivSearchOptions& SearchOptions() { return fSearchOptions; }
  const TQivSearchOptions& SearchOptions() const { return fSearchOptions; }
  // Starts walking pPath (every drive when empty and recursive, else the desktop folder);
  // a second search while one runs walks beside it on the same pool.
  void Search(const QString& pPath);
  // Ends every walk; the hits handed over stay and the list is sorted.
  void Stop();
  bool IsSearching() const { return fSearchPool && fRunningSearches > 0; }

  // ---- what is shown
  TFileListCaption CaptionFormat() const { return fCaptionFormat; }
  void SetCaptionFormat(TFileListCaption pValue);
  bool Thumbnails() const { return fThumbnails; }
  void SetThumbnails(bool pValue) override;
  int ThumbnailWidth = 96;
  int ThumbnailHeight = 96;
  // Folders show only thumbnails the desktop's cache holds.
  bool FastFolderThumbnails = true;
  // The position of the "In Folder" column.
  int InFolderColumnIndex() const { return fInFolderColumnIndex; }
  // New entries are not added (cleared by Search).
  bool IgnoreNewFiles = false;
  // Files dropped onto the list are added as rows.
  bool AllowDropToBackground = true;

  // ---- the shell link
  // A linked control chose the file pFile of pFolder: its row, when listed, becomes the
  // selected and current one, unless several rows are selected.
  void ChangeFile(const Ref<IItemIdList>& pFolder, const Ref<IItemIdList>& pFile) override;

Q_SIGNALS:
  // The entry a walk is looking at.
  void SearchProgress(const QString& pPath);
  // The search pool has run out of work.
  void EndSearch();

protected:
  QString GetItemName(const QString& pPath) const override;
  void ShellChangeNotify(TNotificationEvent pEvent, const QString& pPath, const QString& pNewPath) override;
  void ItemFilled(int pRow) override;
  void keyPressEvent(QKeyEvent* pEvent) override;
  bool TakesDrops() const override { return AllowDropToBackground; }

private:
  friend class TQivFileSearch;
  void FoundItems(uint64_t pSearchGeneration, const QStringList& pPaths, bool pOnlyNewFiles);
  void ReportProgress(uint64_t pSearchGeneration, const QString& pPath);
  void SearchesFinished(uint64_t pSearchGeneration);
  void StartSearch(const QString& pPath, bool pOnlyNewFiles, bool pRecursive);
  void AddIfNotExists(const QString& pPath);
  // The rows of entries below pPath (a folder deleted or changed) are filled again, so that
  // the entries' state is read afresh: with CheckIfExists the rows of missing ones go.
  void RefreshItemsUnder(const QString& pPath);
  void SearchForNewFiles(const QString& pFolder);
  void MakeColumns();

  TQivSearchOptions fSearchOptions;
  TFileListCaption fCaptionFormat = TFileListCaption::Auto;
  bool fThumbnails = false;
  int fInFolderColumnIndex = 0;
  Ref<IWorkerThreadPool> fSearchPool;
  Ref<ICancellationToken> fSearchToken;
  uint64_t fSearchGeneration = 0;
  int fRunningSearches = 0;
  QString fSearchWatch; // the folder watched for the last search
  QString fLastSearchPath;
  QElapsedTimer fLastSearch;
  QElapsedTimer fLastResort;
  QSet<QString> fPendingChecks; // created entries waiting for their check on a worker
};
