/*
 * Estimates how far a scan has come, as percent × 10000, from finished top-level folders and from
 * the files seen against an earlier scan. InitProgressMax counts the included top-level folders,
 * which become the divisor of the folder share. During the scan RecountFinishedFolders raises the
 * finished count, and GetProgress passes both counts, the files and the elapsed time to Estimate.
 * The counts live in fProgress as atomics, so they are read without the root's lock. While a
 * comparison runs, GetProgress reports the compare root's progress or none.
 */
#include "scanning/Korvalin.Root.Progress.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.LeftOutEntries.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Debug.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "scanning/Korvalin.Root.h"

#include <algorithm>

int64_t TScanProgress::Estimate(int64_t pFilesSeen, int64_t pPreviousFiles, int pNumFolders, int pFinishedFolders,
                                int64_t pElapsedMilliSeconds)
{
  if (pFilesSeen < cMinimumFiles || pElapsedMilliSeconds < cMinimumMilliSeconds)
    return 0;
  int64_t lFolderShare = 0;
  if (pNumFolders > 0)
    lFolderShare = std::min<int64_t>(100, Round(double(pFinishedFolders) * 100.0 / double(pNumFolders)));
  // Without a previous count the folder share stands alone: 1 of 8 folders is 12.5, rounded to 12,
  // giving 120000. With 25 of 100 previous files the shares 25 and 12 average to 18.5, rounded to
  // 18, giving 180000.
  int64_t lProgress = lFolderShare;
  if (pPreviousFiles > 0) {
    const int64_t lFileShare = std::min<int64_t>(100, Round(double(pFilesSeen) * 100.0 / double(pPreviousFiles)));
    lProgress = pNumFolders > 0 ? Round(double(lFileShare + lFolderShare) / 2.0) : lFileShare;
  }
  return lProgress * 10000;
}

void TScanProgress::RaiseFinishedFolders(int pCount) noexcept
{
  int lOld = fLastFinishedFolders.load(std::memory_order_acquire);
  // A failed exchange reloads lOld, so the loop ends once this count is stored or another thread
  // has stored one at least as large.
  while (pCount > lOld && !fLastFinishedFolders.compare_exchange_weak(lOld, pCount, std::memory_order_acq_rel)) {
  }
}

// ---- the root's side of the estimate --------------------------------------------------------

void TCustomRoot::InitProgressMax()
{
  // Zeroed first, so that each early return below leaves no folder share and the estimate rests on
  // the files alone.
  fProgress.SetNumFolders(0);
  bool lAllLinks = true;
  int lFolders = 0;
  try {
    AuthenticateStorageService();
    const Ref<IHierarchicalEnumerator> lEnumerator = CreateEnumerator({}, nullptr);
    if (!lEnumerator)
      return;
    try {
      for (int lEntries = 0; lEntries < TScanProgress::cMaximumCountedEntries && lEnumerator->Next(); ++lEntries) {
        // The enumerator is itself the current entry: what lItem answers changes with the next
        // call of Next.
        const Ref<IHierarchicalBase> lItem = lEnumerator;
        if (!lItem->IsFolder() || !IsIncluded(lItem, false))
          continue;
        ++lFolders;
        // A folder of this name still counts as a folder but has no say in whether all are links.
        if (lItem->GetObjectName() != QStringLiteral("DO_NOT_REMOVE_NtFrs_PreInstall_Directory"))
          lAllLinks = lAllLinks && (lItem->GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      }
    } catch (const ELeftOutEntries&) {
      // The root was read to its end but for names that cannot be its children: it is
      // scanned, and the scan's walk of it keeps the error on the root folder.
    }
  } catch (const EOSError& lError) {
    // The failure is kept on the root folder as code and text, and the folder count stays 0.
    if (const Ref<IViewTypeSetter> lRoot = Supports<IViewTypeSetter>(GetRootFolder())) {
      lRoot->SetValue(Own(vt_ErrorCode), static_cast<qint64>(static_cast<int32_t>(lError.ErrorCode)));
      lRoot->SetValue(Own(vt_Error), lError.Message());
    }
    TDebug::Log(QStringLiteral("No files have been found in this path. (Error Code: %1) %2 Path: %3")
                    .arg(static_cast<int32_t>(lError.ErrorCode))
                    .arg(lError.Message(), GetPath()));
    return;
  }
  fProgress.SetNumFolders(lFolders);
  // A target whose top-level folders are all links is shown as a link itself.
  if (lAllLinks && lFolders > 0)
    if (const Ref<IFolderData> lRoot = Supports<IFolderData>(GetRootFolder()))
      lRoot->SetAttributes(lRoot->GetAttributes() | FILE_ATTRIBUTE_REPARSE_POINT);
  if (const Ref<IHierarchicalEnumerator> lRootEnumerator = GetRootEnumerator())
    lRootEnumerator->Reset(TModelSettings::Current()->HierarchicalEnumeratorOptions);
}

int TCustomRoot::GetFinishedFolders()
{
  const Ref<IHierarchicalElement> lRoot = GetRootFolder();
  if (!lRoot || HasState(rsInitializing))
    return 0;
  const TFolderStates lState = lRoot->GetFolderState();
  if (lState.Contains(fsScanning))
    return 0;
  const int64_t lFolders = lRoot->GetPlainValue(Own(vt_Folders));
  if (lFolders <= 0)
    return 0;
  // Nothing is left to wait for, so all folders count as finished. A number above NumFolders does
  // no harm, as Estimate cuts the share at 100.
  if (lState.Contains(fsRemoving) || lState.Contains(fsSubFolderScanningFinished) || HasState(rsDisposed))
    return static_cast<int>(lFolders);
  if (fFinishedSubFolderUpdateAggregator)
    fFinishedSubFolderUpdateAggregator->Execute();
  return fProgress.LastFinishedFolders();
}

void TCustomRoot::RecountFinishedFolders()
{
  if (IsCancellationRequested())
    return;
  Ref<IHierarchicalElement> lRoot;
  {
    // The lock covers only the copy of the reference; the children are walked outside it.
    TReadLockGuard lLock(fSynchronizer);
    lRoot = fFolderData;
  }
  const Ref<IEnumerable<Ref<IHierarchicalElement>>> lChildren = Supports<IEnumerable<Ref<IHierarchicalElement>>>(lRoot);
  if (!lChildren)
    return;
  int lCount = 0;
  const Ref<IEnumerator<Ref<IHierarchicalElement>>> lEnumerator = lChildren->GetEnumerator();
  while (lEnumerator->MoveNext()) {
    const Ref<IHierarchicalElement> lItem = lEnumerator->GetCurrent();
    if (!lItem)
      throw EInvalidOperation(QStringLiteral("The enumerable subitems of the root must not contain a null value."));
    // A child without IPending is not counted as finished.
    const Ref<IPending> lPending = Supports<IPending>(lItem);
    if (lPending && !lPending->IsPending())
      ++lCount;
    // A cancelled walk is dropped, leaving the last full count in place.
    if (IsCancellationRequested())
      return;
  }
  fProgress.RaiseFinishedFolders(lCount);
}

int64_t TCustomRoot::PreviousScanNumberOfFiles()
{
  Ref<IHistoryDocument> lHistory;
  try {
    if (!TQivGlobalContainer::TryResolve(lHistory) || !lHistory)
      return 0;
  } catch (const Exception&) {
    // 0 means no previous count, so a failing history lookup costs only the file share.
    return 0;
  }
  return std::max<int64_t>(0, lHistory->LatestScanFileCount(Ref<IHierarchicalRoot>(this)));
}

int64_t TCustomRoot::GetProgress()
{
  // -1 tells that there is no progress to show, unlike 0, which means too early to estimate.
  if (!HasState(rsInitializing | rsScanning | rsComparing) || HasState(rsDisposed))
    return -1;
  if (HasState(rsComparing)) {
    const TCompareData lData = GetCompareData();
    if (lData.CompareRoot && (lData.CompareRoot->GetState() & rsComparisonSource) != 0)
      return lData.CompareRoot->GetPlainValue(RootProgressColumn);
    return -1;
  }
  const int64_t lFiles = TotalFilesFound();
  const int64_t lElapsed =
      (int64_t(CurrentTime().Date) - int64_t(GetScanTimeStamp().Date)) / int64_t(TQivFileTime::TicksPerMilliSecond);
  // Estimate has the same limits; testing them here spares the history lookup for short scans.
  if (lFiles < TScanProgress::cMinimumFiles || lElapsed < TScanProgress::cMinimumMilliSeconds)
    return 0;
  int64_t lPrevious = LastScanNumberOfFiles();
  // NoPlainValue marks a count not looked up yet. The result is kept, even 0, so the history is
  // asked once; if another thread stored a value meanwhile, the exchange fails and that value is
  // used.
  if (lPrevious == NoPlainValue) {
    lPrevious = PreviousScanNumberOfFiles();
    int64_t lExpected = NoPlainValue;
    fLastScanNumberOfFiles.compare_exchange_strong(lExpected, lPrevious, std::memory_order_acq_rel);
    lPrevious = LastScanNumberOfFiles();
  }
  return TScanProgress::Estimate(lFiles, lPrevious, fProgress.NumFolders(), GetFinishedFolders(), lElapsed);
}
