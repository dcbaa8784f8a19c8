/*
 * Runs a file search: Start copies the options, makes one work item per usable path and queues the
 * items in the search's thread pool. An item walks one folder level, matches its entries against
 * the search definitions, and either walks subfolders itself or queues them as further items.
 * Matches go to the result lists or, when they need filtering afterwards, to candidate lists.
 * After the walk, ThreadsDone moves to the main thread and starts the duplicate search and the
 * topmost filter on the global pool; the end of either calls it again. fLock guards the search's
 * options, lists and follow-up items.
 */
#include "search/engine/Search.Threads.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.LeftOutEntries.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "enumerators/Qiv.Enumerators.Nested.h"
#include "expressions/Qiv.Expressions.LinkSetting.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.Lists.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"
#include "search/engine/Search.Duplicates.WorkItems.h"
#include "search/engine/Search.Progress.h"
#include "search/engine/Search.Results.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <sys/stat.h>
#include <utility>

namespace {

// The reparse attribute: a folder that is a link (or the root of a mount).
constexpr TAttributes cSearchReparseAttribute = 0x400;
// Set on a root the search made.
constexpr TRootStates cSearchRootState = 0x20;
constexpr TRootStates cSearchRootInitializing = 0x1;

Ref<TSearchCollection> NewCandidatesCollection()
{
  return Make<TSearchCollection>(
      []() -> Ref<TSearchResults> { return TObservableConcurrentList<Ref<IHierarchicalObject>>::CreateList(); });
}

Ref<TSearchResults> SearchListOf(const Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>>& pCollection,
                                 const TPresenterID& pID)
{
  return pCollection ? pCollection->GetItem(pID) : nullptr;
}

void ShowSearchPathError(const QString& pMessage, const QString& pPath)
{
  TDialog::ShowError(QString(), pMessage + QStringLiteral("\n") + pPath);
}

bool IsOnMainThread()
{
  // Without an application object no event loop could run a queued call, so the thread at hand
  // counts as the main one.
  QCoreApplication* lApplication = QCoreApplication::instance();
  return !lApplication || QThread::currentThread() == lApplication->thread();
}

} // namespace

// ---- TTraversalOptions ------------------------------------------------------------------------

TTraversalOptions TTraversalOptions::Create(const TSearchDefinitions& pDefinitions)
{
  TTraversalOptions lResult;
  bool lNeedsFolderContents = false;
  for (const TSearchDefinition& lDefinition : pDefinitions) {
    lResult.AllSearchIDs.append(lDefinition.SearchID);
    if (Ref<IExpressionMetaInformation> lInfo = Supports<IExpressionMetaInformation>(lDefinition.ExpressionTree)) {
      if (!lInfo->MatchesFilesOnly())
        lResult.FoldersIncluded = true;
      if (lInfo->RequiresFolderTotals())
        lNeedsFolderContents = true;
    } else {
      lResult.FoldersIncluded = true;
      lNeedsFolderContents = false;
    }
  }
  // A condition on folder totals can be answered only after the contents were read: such a run
  // walks a folder first, matches it afterwards and stays on one thread. Without one, a files-only
  // run hands subfolders to other threads, and a run that can match folders does so only below
  // folders that did not match.
  if (lNeedsFolderContents && lResult.FoldersIncluded) {
    lResult.TraverseFoldersBeforeMatching = true;
    lResult.SpawnThreads = TSpawnThreads::Never;
  } else {
    lResult.TraverseFoldersBeforeMatching = false;
    lResult.SpawnThreads = lResult.FoldersIncluded ? TSpawnThreads::IfNoMatch : TSpawnThreads::Always;
  }
  lResult.ResetOptimizationSettings();
  lResult.Initialized = true;
  return lResult;
}

void TTraversalOptions::MakeSingleThreaded()
{
  // The two settings belong together: walking the contents first completes a folder's totals
  // before it is matched only if no part of the walk is handed to another thread.
  TraverseFoldersBeforeMatching = true;
  SpawnThreads = TSpawnThreads::Never;
}

void TTraversalOptions::ResetOptimizationSettings()
{
  SearchesToStopTraversing.clear();
  SearchesToStopMatching.clear();
}

void TTraversalOptions::StopMatching(const TSearchDefinition& pDefinition)
{
  // Read back by CanStopMatching in the walk below the entry that matched, so a topmost search
  // reports no further hits there.
  SearchesToStopMatching.append(pDefinition.SearchID);
}

void TTraversalOptions::StopTraversing(const TSearchDefinition& pDefinition)
{
  SearchesToStopTraversing.append(pDefinition.SearchID);
}

bool TTraversalOptions::CanStopMatching(const TSearchDefinition& pDefinition) const
{
  return SearchesToStopMatching.contains(pDefinition.SearchID);
}

bool TTraversalOptions::CanStopTraversing() const
{
  if (SearchesToStopTraversing.size() != AllSearchIDs.size())
    return false;
  return std::all_of(AllSearchIDs.cbegin(), AllSearchIDs.cend(),
                     [this](const TPresenterID& pID) { return SearchesToStopTraversing.contains(pID); });
}

void TTraversalOptions::Assign(const TTraversalOptions& pSource)
{
  // Options that Create has not filled hold no search IDs, and with two empty lists
  // CanStopTraversing is true at once, which would keep the walk out of subfolders. Such a source
  // is refused.
  if (!pSource.Initialized)
    throw EInvalidOperation(QStringLiteral("Cannot assign from uninitialized TTraversalOptions"));
  *this = pSource;
  Initialized = true;
}

TMatch TMatch::Create(const TSearchDefinition& pDefinition, const Ref<IMatchResult>& pMatchResult,
                      const TTraversalOptions& pOptions)
{
  TMatch lMatch{pDefinition, pMatchResult, false};
  // When contents are walked before their folder is matched, the folder's match comes too late to
  // silence the ones below it. With /a and /a/b both matching, both become candidates and the
  // topmost filter drops /a/b afterwards. A duplicate search collects candidates in any case, for
  // the finder.
  lMatch.UseCandidatesList = (pDefinition.TopmostMatchesOnly && pOptions.TraverseFoldersBeforeMatching) ||
                             pDefinition.SearchID == PresenterIDDuplicatesSearch;
  return lMatch;
}

// ---- TSearchWorkItem --------------------------------------------------------------------------

TSearchWorkItem::TSearchWorkItem(const TSearchWorkItemParameters& pParameters)
    : TBasicWorkItem(pParameters.CancellationToken)
    , fInitialParameters(pParameters)
{
  SetFireOnWorkDoneSynchronized(false);
}

TSearchWorkItem::TSearchWorkItem(TSearchWorkItem& pParent, const Ref<IHierarchicalEnumerator>& pEnumerator,
                                 const Ref<IHierarchicalRoot>& pRoot, const QSet<TFolderIdentity>& pFoldersAbove)
    : TBasicWorkItem(pParent.fInitialParameters.CancellationToken, pParent.GetOnWorkDone())
    , fInitialParameters(pParent.fInitialParameters)
    , fSearchRoot(pRoot ? pRoot : pParent.fSearchRoot)
    , fEnumerator(pEnumerator)
    , fFoldersAbove(pFoldersAbove)
    , fSummarizing(pParent.fSummarizing)
{
  SetFireOnWorkDoneSynchronized(false);
  // A spawned item starts from the options of the item that made it, without the stops recorded
  // for a single entry. A folder that matched a search is therefore walked inline, where Traverse
  // passes the changed options on.
  fTraversalMode.Assign(pParent.fTraversalMode);
}

TItemCount TSearchWorkItem::GetNumberOfProcessedItems()
{
  TItemCount lCount;
  // Folders are the unit counted here. The estimates for the next run are stored from these same
  // counts, so both sides of the percentage stay comparable.
  lCount.Folders = fProcessedFolders.load(std::memory_order_relaxed);
  return lCount;
}

void TSearchWorkItem::Terminate()
{
  TBasicWorkItem::Terminate();
  // The enumerator is cancelled as well, so that a read in progress can end before the next call
  // of Proceed. Prepare publishes it on the worker thread, hence the copy under the lock; Cancel
  // runs after the lock is released.
  Ref<IHierarchicalEnumerator> lEnumerator;
  {
    const std::lock_guard lGuard(fEnumeratorLock);
    lEnumerator = fEnumerator;
  }
  if (Ref<ICancellationToken> lToken = Supports<ICancellationToken>(lEnumerator))
    lToken->Cancel();
}

bool TSearchWorkItem::Proceed()
{
  TTaskStatus lStatus = GetStatus();
  // Loops because the item may be paused again between waking up and reading the status.
  while (lStatus == TTaskStatus::Paused) {
    WaitWhilePaused();
    lStatus = GetStatus();
  }
  return lStatus != TTaskStatus::Canceled;
}

void TSearchWorkItem::DoWork()
{
  // The conditions that read an item's content follow links as the search does.
  const TLinkSettingScope lLinks(fInitialParameters.FollowReparsePoints);
  // Items made by Traverse come here too. Their root, options and enumerator are set already, so
  // Prepare has little left to do for them.
  if (Prepare())
    Walk(fEnumerator, fTraversalMode);
}

bool TSearchWorkItem::Prepare()
{
  if (!Proceed())
    return false;
  const QString& lPath = fInitialParameters.Path;
  if (!fSearchRoot) {
    try {
      fSearchRoot = fInitialParameters.Search->GetSearchRoots()->CreateRootIfNotExists(lPath, true);
    } catch (const ENotSupportedException&) {
      ShowSearchPathError(ResStr("The given path was not found or could not be processed"), lPath);
      return false;
    }
    if (!fSearchRoot)
      return false;
    fSearchRoot->SetState(fSearchRoot->GetState() | cSearchRootState);
  }
  if (!fTraversalMode.Initialized)
    fTraversalMode = TTraversalOptions::Create(fInitialParameters.SearchDefinitions);
  if (!fEnumerator) {
    THierarchicalEnumeratorFlags lFlags = fInitialParameters.EnumeratorOptions;
    lFlags.Include(heoNoCaching);
    Ref<IHierarchicalEnumerator> lEnumerator = fSearchRoot->CreateEnumerator(lFlags, nullptr);
    if (!lEnumerator) {
      ShowSearchPathError(ResStr("The given path was not found or could not be processed"), lPath);
      return false;
    }
    fSearchRoot->SetState(fSearchRoot->GetState() & ~cSearchRootInitializing);
    if (fTraversalMode.FoldersIncluded) {
      lEnumerator = Make<TSummarizingEnumerator>(lEnumerator, nullptr, false);
      fSummarizing = true;
    }
    {
      const std::lock_guard lGuard(fEnumeratorLock);
      fEnumerator = std::move(lEnumerator);
    }
    // The start folder counts as a folder above all others. Without it, a link back to the search
    // path would be walked once more before the loop is noticed.
    if (fInitialParameters.FollowReparsePoints) {
      TFolderIdentity lIdentity;
      if (FolderIdentityOf(lPath, lIdentity))
        fFoldersAbove.insert(lIdentity);
    }
  }
  if (Supports<ISingleThreaded>(fEnumerator))
    fTraversalMode.MakeSingleThreaded();
  return true;
}

void TSearchWorkItem::Walk(const Ref<IHierarchicalEnumerator>& pEnumerator, const TTraversalOptions& pOptions)
{
  QString lLevelPath;
  try {
    lLevelPath = pEnumerator->GetFormattedString(Own(vt_PathWithoutName));
    if (Ref<IHasStatusInformation> lStatus = Supports<IHasStatusInformation>(fInitialParameters.Search))
      lStatus->SetStatusInformation(lLevelPath);
    fSubWorkItems.clear();
    while (Proceed() && pEnumerator->Next()) {
      // Most items change nothing of the level's options: an item reads them as they are,
      // and only one that stops a search works on a copy of its own.
      const TTraversalOptions* lItemOptions = &pOptions;
      TTraversalOptions lChangedOptions;
      // Copies the options on the first change; further changes for the same entry go to the same
      // copy. pOptions stays untouched, so the next entry starts from the level's options again.
      const auto lChange = [&]() -> TTraversalOptions& {
        if (lItemOptions != &lChangedOptions) {
          lChangedOptions.Assign(pOptions);
          lItemOptions = &lChangedOptions;
        }
        return lChangedOptions;
      };
      QList<TMatch> lMatches;
      // The unchanged options go down here, as no match is known yet. This is why TMatch::Create
      // sends the topmost matches of such a level to the candidates.
      if (pOptions.TraverseFoldersBeforeMatching && CanTraverse(pEnumerator))
        Traverse(pEnumerator, pOptions, false);
      const bool lUnfollowedLink = UnfollowedLinkStatus(pEnumerator) != nullptr;
      // lLink is set for a symbolic link to a folder that is not followed, which is then matched
      // and listed as the link itself. lUnfollowedLink also covers links to files; these get no
      // object of their own and are matched through the enumerator.
      const Ref<IHierarchicalObject> lLink = lUnfollowedLink ? LinkToFolderItem(pEnumerator) : nullptr;
      for (const TSearchDefinition& lDefinition : std::as_const(fInitialParameters.SearchDefinitions)) {
        // A link has no contents of its own to compare, and nothing is read through it: the
        // duplicate search leaves links out, as neither candidates nor errors.
        const bool lDuplicates = lDefinition.SearchID == PresenterIDDuplicatesSearch;
        const bool lAsLink = lLink && !lDuplicates;
        Ref<IMatchResult> lResult;
        if (!lItemOptions->CanStopMatching(lDefinition) && !(lUnfollowedLink && lDuplicates)) {
          // A condition that fails to read this entry counts as no match and leaves a scan error.
          // The other searches and the rest of the level go on.
          try {
            lResult = lDefinition.ExpressionTree->Matches(lAsLink ? static_cast<IMetaDataFormatter*>(lLink.get())
                                                                  : pEnumerator.get());
          } catch (EOSError& lError) {
            AddScanError(pEnumerator->GetFullPath(), lError.MessageWithoutPath(), lError.ErrorCode);
            lResult = nullptr;
          }
        }
        const TMatchResultValue lValue = lResult ? lResult->Value() : TMatchResultValue::NoMatch;
        if (lValue == TMatchResultValue::Match) {
          if (lDefinition.TopmostMatchesOnly) {
            // Matching stops below the entry, but a matched folder is still entered: its totals
            // come from that walk, and other searches may match inside. An entry without contents
            // can give up traversing at once.
            lChange().StopMatching(lDefinition);
            if (lAsLink || !pEnumerator->IsFolder())
              lChange().StopTraversing(lDefinition);
          }
          lMatches.append(TMatch::Create(lDefinition, lResult, pOptions));
        } else if (lValue == TMatchResultValue::NeverMatch) {
          lChange().StopTraversing(lDefinition);
        }
      }
      // Stands before AddResult, so that the inline walk of a matched folder is over and its
      // totals are in when the row is made. A level that walks contents first has entered the
      // folder already and must not do so twice.
      if (!lItemOptions->CanStopTraversing() && !lItemOptions->TraverseFoldersBeforeMatching &&
          CanTraverse(pEnumerator))
        Traverse(pEnumerator, *lItemOptions, !lMatches.isEmpty());
      for (const TMatch& lMatch : lMatches)
        AddResult(pEnumerator, lMatch, lLink);
    }
    QueueSubWorkItems();
  } catch (const ELeftOutEntries& lError) {
    // Raised after the level's last entry: the level was read but for the names its message
    // lists, so its folders are searched and the names left out are a scan error (also at
    // the search's own path, which could be read).
    QueueSubWorkItems();
    AddScanError(lLevelPath, lError.Message(), lError.ErrorCode);
  } catch (EOSError& lError) {
    TDebug::Log(QStringLiteral("Error occurred for path \"") + lLevelPath + QStringLiteral("\":   ") +
                QString::fromUtf8(lError.what()));
    // Folders collected from a level that broke off are not queued; rows already added stay.
    fSubWorkItems.clear();
    // Trouble with the path the user entered is shown at once, while trouble deeper down goes to
    // the error list. Delimiters are cut off on both sides, so /srv/ and /srv count as the same
    // path.
    if (TPath::Equals(TPath::ExcludeTrailingPathDelimiter(lLevelPath),
                      TPath::ExcludeTrailingPathDelimiter(fInitialParameters.Path)))
      ShowSearchPathError(lError.MessageWithoutPath(), lLevelPath);
    else
      AddScanError(lLevelPath, lError.MessageWithoutPath());
  }
}

bool TSearchWorkItem::FolderIdentityOf(const QString& pPath, TFolderIdentity& pIdentity)
{
  struct statx lStat = {};
  if (StatPath(pPath, TFollowLinks::Yes, STATX_INO, lStat) != 0)
    return false;
  // Inode numbers repeat across file systems, so the device belongs to the identity: major 8 and
  // minor 1 become 0x800000001. The status call follows links, which gives a link the identity of
  // its target.
  pIdentity = {(uint64_t(lStat.stx_dev_major) << 32) | lStat.stx_dev_minor, lStat.stx_ino};
  return true;
}

bool TSearchWorkItem::CanTraverse(const Ref<IHierarchicalEnumerator>& pItem)
{
  if (!pItem->IsFolder())
    return false;
  const TAttributes lAttributes = pItem->GetAttributes();
  // The attribute marks links as well as roots of mounts, so without following links the walk also
  // stays out of folders mounted below the path. A folder with unknown attributes is entered.
  if (lAttributes != AttributesUnknown && (lAttributes & cSearchReparseAttribute) != 0 &&
      !fInitialParameters.FollowReparsePoints)
    return false;
  return true;
}

const struct statx* TSearchWorkItem::UnfollowedLinkStatus(const Ref<IHierarchicalEnumerator>& pItem)
{
  // The entry's own status tells a symbolic link from the root of a mount, which carries
  // the same attribute.
  if (fInitialParameters.FollowReparsePoints)
    return nullptr;
  const TAttributes lAttributes = pItem->GetAttributes();
  if (lAttributes == AttributesUnknown || (lAttributes & cSearchReparseAttribute) == 0)
    return nullptr;
  const Ref<IRawEntrySource> lRaw = Supports<IRawEntrySource>(pItem);
  const struct statx* lStatus = lRaw ? lRaw->GetRawStatus() : nullptr;
  if (!lStatus || (lStatus->stx_mask & STATX_TYPE) == 0 || !S_ISLNK(lStatus->stx_mode))
    return nullptr;
  return lStatus;
}

Ref<IHierarchicalObject> TSearchWorkItem::LinkToFolderItem(const Ref<IHierarchicalEnumerator>& pItem)
{
  // What CanTraverse keeps out for being a link.
  if (!pItem->IsFolder())
    return nullptr;
  const struct statx* lStatus = UnfollowedLinkStatus(pItem);
  if (!lStatus)
    return nullptr;
  const TAttributes lAttributes = pItem->GetAttributes();
  Ref<THierarchicalObject> lLink = Make<THierarchicalObject>(Ref<IHierarchicalBase>(pItem), fSearchRoot);
  // Without the folder bit the object passes for a file, so conditions and lists do not take it
  // for the folder it points to.
  lLink->SetValue(Own(vt_Attributes),
                  QVariant::fromValue<qint64>(lAttributes & ~TAttributes(FILE_ATTRIBUTE_DIRECTORY)));
  // A symbolic link's size is the length of its target: a link to /srv/data has 9 bytes.
  // stx_blocks counts units of 512 bytes, whatever the block size of the file system, so 8 blocks
  // are 4096 bytes.
  lLink->SetSize(int64_t(lStatus->stx_size));
  lLink->SetAllocated(int64_t(lStatus->stx_blocks) * 512);
  lLink->SetFullPath(TPath::ExcludeTrailingPathDelimiter(pItem->GetFullPath()));
  return lLink;
}

void TSearchWorkItem::Traverse(const Ref<IHierarchicalEnumerator>& pItem, const TTraversalOptions& pOptions,
                               bool pHasMatch)
{
  fProcessedFolders.fetch_add(1, std::memory_order_relaxed);
  QSet<TFolderIdentity> lFoldersAbove = fFoldersAbove;
  if (fInitialParameters.FollowReparsePoints) {
    // A folder reached again through a link below it would be walked without end.
    TFolderIdentity lIdentity;
    if (FolderIdentityOf(pItem->GetFullPath(), lIdentity)) {
      // The set holds the folders on the way down to this one, not all that were visited. A folder
      // linked from two places is walked twice, while a link /a/b/link to /a ends here, because /a
      // is above it.
      if (lFoldersAbove.contains(lIdentity))
        return;
      lFoldersAbove.insert(lIdentity);
    }
  }
  Ref<IHierarchicalEnumerator> lChildren = pItem->GetChildHierarchicalEnumerator();
  if (!lChildren || !Proceed())
    return;
  const bool lInline =
      pOptions.SpawnThreads == TSpawnThreads::Never || (pOptions.SpawnThreads == TSpawnThreads::IfNoMatch && pHasMatch);
  // A level walked on another thread sums up on its own: its totals would reach levels
  // that have moved on (and race with their own thread). Only folders that matched show
  // totals, and those are walked here.
  if (!lInline)
    if (const auto* lSummarizing = dynamic_cast<const TSummarizingEnumerator*>(lChildren.get()))
      lChildren = lSummarizing->Detached();
  Ref<TSearchWorkItem> lSubItem = Make<TSearchWorkItem>(*this, lChildren, nullptr, lFoldersAbove);
  if (lInline) {
    TTraversalOptions lSingle;
    // The options passed in, with the stops recorded for this entry, go down here. Making them
    // single-threaded keeps deeper levels from queueing items while the totals of this folder are
    // still being summed up.
    lSingle.Assign(pOptions);
    lSingle.MakeSingleThreaded();
    lSubItem->Walk(lChildren, lSingle);
    // An inline item does not go through the pool and reports nothing on its own, so its count is
    // added here or it would be lost.
    fProcessedFolders.fetch_add(lSubItem->fProcessedFolders.load(), std::memory_order_relaxed);
  } else {
    fSubWorkItems.push_back(lSubItem);
  }
}

void TSearchWorkItem::AddResult(const Ref<IHierarchicalEnumerator>& pItem, const TMatch& pMatch,
                                const Ref<IHierarchicalObject>& pListed)
{
  const TPresenterID& lID = pMatch.SearchDefinition.SearchID;
  Ref<IHierarchicalObject> lObject =
      pListed && lID != PresenterIDDuplicatesSearch ? pListed : Supports<IHierarchicalObject>(pItem);
  if (!lObject) {
    // Walk moves the enumerator on, so the entry's values are copied into an object the row can
    // keep.
    Ref<THierarchicalObject> lCopy = Make<THierarchicalObject>(Ref<IHierarchicalBase>(pItem), fSearchRoot);
    // Nothing has summed up this folder, so a size of 0 would pass for an empty one. The marker
    // says that the size is not computed.
    if (lCopy->IsFolder() && lCopy->GetSize() == 0 && !fSummarizing)
      lCopy->SetValue(Own(vt_Size), QVariant::fromValue<qint64>(NoPlainValue));
    lObject = lCopy;
  }
  Ref<IHierarchicalObject> lRow = Make<TSearchResultData>(lObject, nullptr, Ref<IMatchReason>(pMatch.MatchResult));
  Ref<TSearchResults> lList;
  if (pMatch.UseCandidatesList || lID == PresenterIDDuplicatesSearch)
    lList = fInitialParameters.Search->CandidatesLists()->GetItem(lID);
  else
    lList = SearchListOf(fInitialParameters.Search->ResultLists(), lID);
  if (lList)
    lList->Add(lRow);
}

void TSearchWorkItem::QueueSubWorkItems()
{
  // Queued while this item is still running, so the pool does not fall idle between a level and
  // its subfolders and report the end of the walk too early. Highest lets them go ahead of paths
  // still waiting at Normal. After a cancel they are not queued.
  if (Proceed() && !fSubWorkItems.empty()) {
    IWorkItems lItems = std::exchange(fSubWorkItems, {});
    fInitialParameters.Search->GetThreadPool()->AddWorkItems(lItems, TPriority::Highest);
  }
}

void TSearchWorkItem::AddScanError(const QString& pPath, const QString& pMessage, uint32_t pCode)
{
  Ref<THierarchicalObject> lError = Make<THierarchicalObject>(fSearchRoot);
  lError->SetFullPath(pPath);
  lError->SetValue(Own(vt_Error), pMessage);
  if (pCode != 0)
    lError->SetValue(Own(vt_ErrorCode), static_cast<qint64>(pCode));
  if (Ref<TSearchResults> lErrors = fInitialParameters.Search->GetScanErrors())
    lErrors->Add(lError);
}

// ---- TSearch ------------------------------------------------------------------------------------

TSearch::TSearch() = default;

Ref<TSearchCollection> TSearch::CandidatesLists()
{
  {
    TReadLockGuard lGuard(fLock);
    if (fCandidatesLists)
      return fCandidatesLists;
  }
  Ref<TSearchCollection> lCreated = NewCandidatesCollection();
  TWriteLockGuard lGuard(fLock);
  // Another thread may have created the collection between the two locks; then that one stays and
  // lCreated is discarded. After ThreadsDone has taken the collection away, a call here makes a
  // new, empty one.
  if (!fCandidatesLists)
    fCandidatesLists = lCreated;
  return fCandidatesLists;
}

Ref<TFileSearchOptions> TSearch::SearchOptions()
{
  TReadLockGuard lGuard(fLock);
  return fSearchOptions;
}

THierarchicalEnumeratorFlags TSearch::EnumeratorFlagsFor(const Ref<TFileSearchOptions>& pOptions,
                                                         const TSearchDefinitions& pDefinitions)
{
  THierarchicalEnumeratorFlags lFlags;
  if (pOptions->FollowReparsePoints)
    lFlags.Include(heoFollowLinks);
  for (const TSearchDefinition& lDefinition : pDefinitions)
    if (Ref<IExpressionMetaInformation> lInfo = Supports<IExpressionMetaInformation>(lDefinition.ExpressionTree))
      if (lInfo->RequiresHardLinkTracking())
        lFlags.Include(heoTrackHardLinksAndADS);
  return lFlags;
}

void TSearch::SetThreadPoolLimitations(const Ref<IWorkerThreadPool>& pPool)
{
  auto* lPool = dynamic_cast<TWorkerThreadPool*>(pPool.get());
  if (!lPool)
    return;
  const auto lSettings = TModelSettings::Current();
  lPool->SetPriority(lSettings->ThreadPriority);
  lPool->SetMaxRunningThreads(std::max(1, lSettings->MaximumThreads));
}

void TSearch::Start(const TPresenterIDs& pSearchIDs)
{
  TBaseSearch::Start(pSearchIDs);
  Ref<TFileSearchOptions> lOwnOptions;
  {
    TReadLockGuard lGuard(fLock);
    lOwnOptions = fOwnOptions;
  }
  // The run works on a copy, so changes made to the options meanwhile do not reach it. Options set
  // by SetOwnRun go before the shared ones.
  Ref<TFileSearchOptions> lOptions =
      TFileSearchOptions::CreateCopyOf(lOwnOptions ? lOwnOptions : TFileSearchOptions::Instance());
  if (!pSearchIDs.isEmpty())
    lOptions->ActiveSearchIDs = pSearchIDs;
  {
    TWriteLockGuard lGuard(fLock);
    fSearchOptions = lOptions;
  }
  TDebug::Log(QStringLiteral("Starting ") + QCoreApplication::applicationName() +
              QStringLiteral(" file search for paths: "));

  QStringList lPaths;
  for (const QString& lEntry : lOptions->ScanPaths) {
    if (lEntry.startsWith(QLatin1Char('-')))
      continue;
    TDebug::Log(lEntry);
    if (lEntry.contains(QLatin1Char('*')) || lEntry.contains(QLatin1Char('?'))) {
      ShowSearchPathError(ResStr("Wildcards in search paths are not supported. Please create a \"Path\" filter in the "
                                 "\"Advanced\" or \"Duplicates\" search instead"),
                          lEntry);
      continue;
    }
    // With /srv and /srv/media checked, /srv/media is left out, since the walk of /srv reaches it
    // and its files would be listed twice. An entry does not shut itself out, and unchecked
    // entries do not count.
    const bool lBelowAnother =
        std::any_of(lOptions->ScanPaths.cbegin(), lOptions->ScanPaths.cend(), [&](const QString& pOther) {
          return !pOther.startsWith(QLatin1Char('-')) && pOther != lEntry && TPath::IsSubPathOf(pOther, lEntry);
        });
    if (lBelowAnother) {
      TDebug::Log(QStringLiteral("Excluding path \"") + lEntry +
                  QStringLiteral("\" because it is a subpath of another scanned path"));
      continue;
    }
    lPaths.append(lEntry);
  }
  SetSearchPaths(lPaths);

  Ref<IWorkerThreadPool> lPool = GetThreadPool();
  SetThreadPoolLimitations(lPool);
  // The user waits for the walk: its threads start with it, not one per growth interval.
  if (auto* lWorkers = dynamic_cast<TWorkerThreadPool*>(lPool.get()))
    lWorkers->SetMinWorkerThreads(lWorkers->MaxRunningThreads());
  const TSearchDefinitions lDefinitions = lOptions->SearchDefinitions();
  const auto lCollection = ResultLists();
  // The returned lists are not used; asking for them up front lets the active searches have their
  // lists before the workers look them up.
  for (const TPresenterID& lID : lOptions->ActiveSearchIDs) {
    SearchListOf(lCollection, lID);
    CandidatesLists()->GetItem(lID);
  }

  IWorkItems lItems;
  Ref<IKRVSearch> lSelf(this);
  for (const QString& lPath : lPaths) {
    TSearchWorkItemParameters lParameters;
    lParameters.Path = lPath;
    lParameters.Search = lSelf;
    lParameters.EnumeratorOptions = EnumeratorFlagsFor(lOptions, lDefinitions);
    lParameters.SearchDefinitions = lDefinitions;
    lParameters.CancellationToken = GetCancellationToken();
    lParameters.FollowReparsePoints = lOptions->FollowReparsePoints;
    Ref<TSearchWorkItem> lItem = Make<TSearchWorkItem>(lParameters);
    lItem->SetOnWorkDone([this](const Ref<IWorkItem>& pItem) { SearchWorkItemDone(pItem); });
    lItems.push_back(lItem);
  }
  // Without items there is no end of work to react to, so the finished state is set here and not
  // by way of ThreadsDone.
  if (lItems.empty()) {
    TDialog::ShowError(QString(), ResStr("No available path for searching was checked."));
    SetState(ssFinished);
    return;
  }
  lPool->AddWorkItems(lItems, TPriority::Normal);
}

void TSearch::SearchWorkItemDone(const Ref<IWorkItem>& pWorkItem)
{
  Ref<ISearchWorkItem> lItem = Supports<ISearchWorkItem>(pWorkItem);
  if (!lItem)
    return;
  const TItemCount lDone = lItem->GetNumberOfProcessedItems();
  // Items of one path can end on several threads. The lock spans reading and writing back, or two
  // additions could start from the same count and one be lost: 40 folders plus 3 and 5 must make
  // 48.
  std::lock_guard lGuard(fCountLock);
  TItemCount lCount;
  NumberOfProcessedItems()->TryGetValue(lItem->GetPath(), lCount);
  lCount.Files += lDone.Files;
  lCount.Folders += lDone.Folders;
  NumberOfProcessedItems()->AddOrSetValue(lItem->GetPath(), lCount);
}

Ref<IReadOnlyDictionary<TPresenterID, Ref<TSearchResults>>> TSearch::ResultLists()
{
  {
    TReadLockGuard lGuard(fLock);
    if (fOwnResults)
      return fOwnResults;
  }
  return TSearchContainer::Instance()->SearchCollection();
}

void TSearch::SetOwnRun(const Ref<TFileSearchOptions>& pOptions, const Ref<TSearchCollection>& pResults)
{
  TWriteLockGuard lGuard(fLock);
  fOwnOptions = pOptions;
  fOwnResults = pResults;
}

bool TSearch::IsFinal(const Ref<IWorkItem>& pWorkItem)
{
  // A step that was not started counts as done, so ThreadsDone need not know which steps this run
  // has.
  if (!pWorkItem)
    return true;
  const TTaskStatus lStatus = pWorkItem->GetStatus();
  return lStatus == TTaskStatus::Completed || lStatus == TTaskStatus::Canceled;
}

void TSearch::ThreadsDone(bool pWasTerminated)
{
  TDebug::Log(QStringLiteral("TSearch.ThreadsDone: OnAllWorkItemsDone has been triggered"));
  if (IsApplicationTerminated())
    return;
  if (!IsOnMainThread()) {
    // The queued call holds a reference, so the search outlives the wait for the main thread.
    Ref<TSearch> lSelf(this);
    QueueOnMainThread([lSelf, pWasTerminated] { lSelf->ThreadsDone(pWasTerminated); });
    return;
  }
  bool lStarted = false;
  const Ref<TFileSearchOptions> lOptions = SearchOptions();
  // A cancelled walk leaves partial counts, which as estimates would make the percentages of the
  // next run too high. It gets no follow-up steps either.
  if (!IsCancellationRequested() && lOptions) {
    StoreSearchItemEstimates(lOptions->ScanPaths, NumberOfProcessedItems());
    Ref<IWorkItem> lDuplicates, lTopmost;
    {
      TReadLockGuard lGuard(fLock);
      lDuplicates = fDuplicatesSearchWorkItem;
      lTopmost = fTopmostItemsWorkItem;
    }
    // While the item is set, a later call, such as the one at the end of the other step, does not
    // start the finder again.
    if (lOptions->ActiveSearchIDs.contains(PresenterIDDuplicatesSearch) && !lDuplicates)
      lStarted = StartDuplicatesSearchWorkItem() || lStarted;
    if (!lTopmost && !lOptions->ActiveSearchIDs.isEmpty()) {
      const TSearchDefinitions lDefinitions = lOptions->SearchDefinitions();
      if (std::any_of(lDefinitions.cbegin(), lDefinitions.cend(),
                      [](const TSearchDefinition& pDefinition) { return pDefinition.TopmostMatchesOnly; })) {
        StartTopMostItemsWorkItem();
        lStarted = true;
      }
    }
  }
  Ref<IWorkItem> lDuplicates, lTopmost;
  Ref<TSearchCollection> lReleased;
  {
    TWriteLockGuard lGuard(fLock);
    // The candidates are dropped after the starts above, which still look lists up; the started
    // items were given the lists they need. lReleased is declared outside the lock's scope, so
    // rows that go with it are freed after the lock is released.
    lReleased = std::exchange(fCandidatesLists, nullptr);
    lDuplicates = fDuplicatesSearchWorkItem;
    lTopmost = fTopmostItemsWorkItem;
  }
  // The base class finishes the search once this call has started nothing and both steps have
  // ended. Otherwise the end of a running step leads back here.
  if (!lStarted && IsFinal(lDuplicates) && IsFinal(lTopmost)) {
    TBaseSearch::ThreadsDone(pWasTerminated);
    TWriteLockGuard lGuard(fLock);
    lDuplicates = std::exchange(fDuplicatesSearchWorkItem, nullptr);
    lTopmost = std::exchange(fTopmostItemsWorkItem, nullptr);
  }
}

bool TSearch::StartDuplicatesSearchWorkItem()
{
  Ref<TSearchResults> lCandidates = CandidatesLists()->GetItem(PresenterIDDuplicatesSearch);
  TDebug::Log(QStringLiteral("TSearch.StartDuplicatesSearchWorkItem: Items in InternalDuplicateFileList: ") +
              QString::number(lCandidates->GetCount()));
  Ref<IDuplicatesSearchHandOff> lHandOff;
  if (!TQivGlobalContainer::TryResolve<IDuplicatesSearchHandOff>(lHandOff))
    return false;
  Ref<IWorkItem> lItem = lHandOff->CreateDuplicateSearchWorkItem(Ref<IKRVSearch>(this), SearchOptions(), lCandidates);
  if (!lItem)
    return false;
  {
    TWriteLockGuard lGuard(fLock);
    // Stored before the item is queued: it may end at once, and ThreadsDone has to find it then.
    // From here on GetProgress reports the second half.
    fDuplicatesSearchWorkItem = lItem;
  }
  lItem->SetOnWorkDone([this](const Ref<IWorkItem>& pItem) { PostSearchWorkItemDone(pItem); });
  SetStatusInformation(ResStr("Preparing candidates list. {0} potential duplicates found.")
                           .replace(QStringLiteral("{0}"), QString::number(lCandidates->GetCount())));
  TWorkerPool::GlobalInstance()->AddWorkItem(lItem, TPriority::Normal);
  return true;
}

void TSearch::StartTopMostItemsWorkItem()
{
  // The constructor fetches the candidate lists now, before ThreadsDone drops their collection.
  Ref<IWorkItem> lItem = Make<TTopmostItemsWorkItem>(Ref<IKRVSearch>(this));
  {
    TWriteLockGuard lGuard(fLock);
    fTopmostItemsWorkItem = lItem;
  }
  lItem->SetOnWorkDone([this](const Ref<IWorkItem>& pItem) { PostSearchWorkItemDone(pItem); });
  int64_t lCandidates = 0;
  for (const TPresenterID& lID : SearchOptions()->ActiveSearchIDs)
    if (lID != PresenterIDDuplicatesSearch)
      lCandidates += CandidatesLists()->GetItem(lID)->GetCount();
  SetStatusInformation(ResStr("Filtering Topmost items. {0} potential candidates found")
                           .replace(QStringLiteral("{0}"), QString::number(lCandidates)));
  TWorkerPool::GlobalInstance()->AddWorkItem(lItem, TPriority::Normal);
}

void TSearch::PostSearchWorkItemDone(const Ref<IWorkItem>& pWorkItem)
{
  const bool lCancelled = pWorkItem->GetStatus() == TTaskStatus::Canceled;
  if (IsOnMainThread()) {
    ThreadsDone(lCancelled);
    return;
  }
  Ref<TSearch> lSelf(this);
  QueueOnMainThread([lSelf, lCancelled] { lSelf->ThreadsDone(lCancelled); });
}

Ref<TSearchExpressions> TSearch::GetSearchExpressions()
{
  Ref<TConcurrentDictionary<TPresenterID, Ref<IExpression>>> lResult =
      Make<TConcurrentDictionary<TPresenterID, Ref<IExpression>>>();
  const Ref<TFileSearchOptions> lOptions = SearchOptions();
  if (!lOptions)
    return lResult;
  lOptions->IterateActiveCustomSearchOptions([&](const Ref<TKRVFileMatchOptions>& pSearch, const TPresenterID& pID) {
    lResult->AddOrSetValue(pID, pSearch->ExpressionTree);
  });
  lResult->AddOrSetValue(PresenterIDBasicSearch, lOptions->BasicSearchOptions()->ExpressionTree);
  lResult->AddOrSetValue(PresenterIDDuplicatesSearch, lOptions->DuplicateSearchOptions()->ExpressionTree);
  lResult->AddOrSetValue(PresenterIDResults, lOptions->GetGlobalExcludeExpressions());
  return lResult;
}

int TSearch::GetProgress()
{
  const Ref<TFileSearchOptions> lOptions = SearchOptions();
  if (!lOptions)
    return 0;
  Ref<IWorkItem> lDuplicates;
  {
    TReadLockGuard lGuard(fLock);
    lDuplicates = fDuplicatesSearchWorkItem;
  }
  return SearchRunProgress(lOptions->ScanPaths, NumberOfProcessedItems(),
                           lOptions->ActiveSearchIDs.contains(PresenterIDDuplicatesSearch), lDuplicates);
}

void RegisterFileSearch()
{
  TQivGlobalContainer::RegisterType<ISearch, TSearch>();
  RegisterDuplicateSearch();
}

// ---- topmost filter -----------------------------------------------------------------------------

TTopmostWorkItemPerSearch::TTopmostWorkItemPerSearch(const Ref<ICancellationIndicator>& pCancellationToken,
                                                     const Ref<TSearchResults>& pCandidatesList,
                                                     const Ref<TSearchResults>& pResultList)
    : TBasicWorkItem(pCancellationToken)
    , fCandidatesList(pCandidatesList)
    , fResultList(pResultList)
{
  SetFireOnWorkDoneSynchronized(false);
}

void TTopmostWorkItemPerSearch::DoWork()
{
  TDebug::Log(QStringLiteral("TTopmostWorkItemPerSearch.DoWork: Items in CandidatesList: ") +
              QString::number(fCandidatesList->GetCount()));
  if (IsCancellationRequested() || fCandidatesList->GetCount() == 0)
    return;
  QList<Ref<IHierarchicalObject>> lItems = fCandidatesList->ToArray();
  Ref<TSubfolderComparer> lComparer = Make<TSubfolderComparer>(CancellationIndicator());
  // The filter below needs a folder directly ahead of everything beneath it, which this order has
  // to provide. Sorting stably leaves rows that compare equal in the order they were found, so of
  // two with the same path the first is kept.
  std::stable_sort(lItems.begin(), lItems.end(),
                   [&](const Ref<IHierarchicalObject>& pLeft, const Ref<IHierarchicalObject>& pRight) {
                     return lComparer->Compare(pLeft, pRight) < 0;
                   });
  // With /a, /a/b, /a/b/c and /d, the row /a is kept and the next two are nulled. /d is not below
  // /a, so it becomes the kept row, and as the last one it ends the loop.
  qsizetype lKept = 0;
  while (lKept < lItems.size() - 1) {
    if (IsCancellationRequested())
      return;
    const QString lKeptPath = lItems[lKept]->GetFullPath();
    qsizetype lNext = -1;
    for (qsizetype i = lKept + 1; i < lItems.size(); ++i) {
      if (IsCancellationRequested())
        return;
      if (!lItems[i])
        continue;
      const QString lPath = lItems[i]->GetFullPath();
      if (TPath::IsSubPathOf(lKeptPath, lPath) || TPath::Equals(lKeptPath, lPath)) {
        lItems[i] = nullptr;
        continue;
      }
      lNext = i;
      break;
    }
    if (lNext < 0)
      break;
    lKept = lNext;
  }
  // Rows reach the result list after the whole filter has run, so a cancel during the filtering
  // adds none.
  for (const Ref<IHierarchicalObject>& lItem : lItems) {
    if (IsCancellationRequested())
      return;
    if (lItem)
      fResultList->Add(lItem);
  }
}

TTopmostItemsWorkItem::TTopmostItemsWorkItem(const Ref<IKRVSearch>& pSearch)
    : TBasicWorkItem(Supports<ICancellationIndicator>(pSearch))
{
  SetFireOnWorkDoneSynchronized(false);
  const auto lCollection = pSearch->ResultLists();
  const Ref<ICancellationIndicator> lToken = Supports<ICancellationIndicator>(pSearch);
  // One item per search, as a match is topmost only among the hits of its own search.
  for (const TPresenterID& lID : pSearch->SearchOptions()->ActiveSearchIDs)
    if (lID != PresenterIDDuplicatesSearch)
      fSubWorkItems.push_back(Make<TTopmostWorkItemPerSearch>(lToken, pSearch->CandidatesLists()->GetItem(lID),
                                                              SearchListOf(lCollection, lID)));
}

void TTopmostItemsWorkItem::DoWork()
{
  TWorkerPoolConfig lConfig = TWorkerPoolConfig::Create();
  lConfig.MaxRunningThreads = std::max(1, TModelSettings::Current()->MaximumThreads);
  // This item blocks a worker of the global pool while it waits. Its sub items run in a pool of
  // their own and so do not depend on a worker being free there.
  Ref<IWorkerThreadPool> lPool = TWorkerPool::CreateInstance(lConfig);
  lPool->AddWorkItems(fSubWorkItems, TPriority::Normal);
  WaitForWorkItems(fSubWorkItems);
}
