/*
 * Sums the files of one folder level in private fields and hands the result to a tree node in one
 * step, so the node is not updated file by file. Begin resets the sums and fixes which statistics
 * are gathered; AddFile adds to them, KeepFile collects entries beside them, and PublishTo or
 * PublishToFolder reads them out without clearing them, so each new level needs its own Begin
 * first. The file-age rules belong to the thread and not to the instance, so a level has to be
 * begun and filled on the same thread.
 */
#include "sizetree/Korvalin.ScanLevel.h"

#include "classification/Qiv.FileAge.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/time/Qiv.DateTime.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.SizeData.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "platform/Platform.FileNames.h"
#include "sizetree/Korvalin.Custom.Folder.h"

#include <algorithm>
#include <chrono>

// The file-age classification of one thread, read again when the root changes or after a
// second.
struct TScanLevel::TAgeRules
{
  // Only compared as an address and never dereferenced, so it may outlast the root it names.
  const void* Root = nullptr;
  std::chrono::steady_clock::time_point Read;
  std::vector<uint64_t> Limits;
  TDateType DateType = dtLastChange;
  int Intervals = 0;
};

namespace {

thread_local TScanLevel::TAgeRules tLevelAgeRules;

} // namespace

// Levels begun from a node never keep files: the private Begin clears fKeptStore and only the
// overload for a root sets it again.
void TScanLevel::Begin(const Ref<IFolderData>& pLevelNode, ITopSizeList* pTopSizeList, bool pTopCheckForDuplicates)
{
  // A level node of the size tree tells its kinds without making the statistics' views.
  auto* lFolder = DynamicCast<TCustomFolderData>(pLevelNode.get());
  // Any node other than a file collection is asked through its arrays below, like a foreign
  // implementation.
  if (lFolder && lFolder->GetHierarchicalObjectType() != htFileCollection)
    lFolder = nullptr;
  const bool lExtensions =
      lFolder ? lFolder->HasKind(TCustomFolderData::cExtensionKind) : bool(pLevelNode->GetExtensionSizeArray());
  const bool lOwners = lFolder ? lFolder->HasKind(TCustomFolderData::cUserKind) : bool(pLevelNode->GetUserSizeArray());
  const bool lAgesKind = lFolder ? lFolder->HasKind(TCustomFolderData::cAgeKind)
                                 : bool(pLevelNode->GetFileAgeDistribution(nullptr, dtNone));
  Begin(lExtensions, lOwners, lAgesKind, pLevelNode->GetScanRoot().get(), pTopSizeList, pTopCheckForDuplicates);
}

void TScanLevel::Begin(IKorvalinRoot* pRoot, ITopSizeList* pTopSizeList, bool pTopCheckForDuplicates)
{
  const TCustomFolderData::TStatisticKinds lKinds = TCustomFolderData::StatisticKindsOf(pRoot, false);
  Begin(lKinds.Extensions, lKinds.Users, lKinds.AgeIntervals > 0, pRoot, pTopSizeList, pTopCheckForDuplicates);
  // Has to follow the private Begin, which resets fKeptStore. IsKeeping is read once here, so the
  // level holds to that answer until it is published or dropped.
  if (IKeptFilesHolder* lHolder = DynamicCast<IKeptFilesHolder>(pRoot))
    if (lHolder->KeptFiles().IsKeeping())
      fKeptStore = &lHolder->KeptFiles();
}

// The first entry that cannot be kept ends keeping for the level: the store pointer becomes null
// and later calls do nothing. A partial list would otherwise pass for the whole folder. The sums
// are not affected.
void TScanLevel::KeepFile(const Ref<IHierarchicalBase>& pItem, IRawEntrySource* pRaw)
{
  if (fKeptStore && !fKept.Add(pItem, pRaw))
    DropKeptFiles();
}

void TScanLevel::DropKeptFiles() noexcept
{
  fKeptStore = nullptr;
  fKept.Clear();
}

// Resets everything that belongs to one level. The last owner and its key stay, because they
// depend on the user id and not on the folder.
void TScanLevel::Begin(bool pExtensions, bool pOwners, bool pAges, IKorvalinRoot* pRoot, ITopSizeList* pTopSizeList,
                       bool pTopCheckForDuplicates)
{
  fSize = fAllocated = fFiles = 0;
  fCompression = {};
  fLastAccess = {};
  fLastChange = {};
  fLongPaths = false;
  // Marks the length as not yet asked; a value left from the previous level would measure this
  // folder's names against the wrong path.
  fFolderPathLength = -1;
  fExtensionSums.Clear();
  fOwnerSums.Clear();
  fTagged.clear();
  fKeptStore = nullptr;
  fKept.Clear();
  fTopSizeList = pTopSizeList;
  fTopCheckForDuplicates = pTopCheckForDuplicates;
  fLongPathLength = TModelSettings::Current()->LongPathLength;
  fExtensions = pExtensions;
  fOwners = pOwners;
  IKorvalinRoot* lRoot = pRoot;
  fRoot = pRoot;
  fPlausibleLimit = lRoot ? lRoot->GetLatestPlausibleItemDate() : TQivFileTime();
  fAges = nullptr;
  if (pAges) {
    TAgeRules& lRules = tLevelAgeRules;
    const auto lClock = std::chrono::steady_clock::now();
    // Levels begun within a second for the same root reuse the rules: a Begin 0.4 s after the last
    // reading takes them as they are, one 1.0 s after it reads them again. The interval limits
    // depend on today's date, so they cannot be held for good.
    if (lRules.Root != lRoot || lClock - lRules.Read >= std::chrono::seconds(1)) {
      lRules.Root = lRoot;
      lRules.Read = lClock;
      Ref<IFileAges> lAges;
      if (Ref<IFileAgeProvider> lProvider = Supports<IFileAgeProvider>(lRoot))
        lAges = lProvider->GetFileAges();
      lRules.Intervals = lAges ? lAges->GetCount() : 0;
      lRules.Limits = TFileAgeRules::LimitsOf(TFileAgeRules::BoundsOf(lAges), DateOf(Now()));
      lRules.DateType = TModelSettings::Current()->FileAgesDateType;
      // Every setting but last access and creation becomes last change, so AddFile has just three
      // cases to tell apart.
      if (lRules.DateType != dtLastAccess && lRules.DateType != dtCreation)
        lRules.DateType = dtLastChange;
    }
    // Without limits or intervals fAges stays null, which switches the age statistics off for the
    // level.
    if (!lRules.Limits.empty() && lRules.Intervals > 0)
      fAges = &lRules;
  }
  // Sizes the vector and also zeroes what the previous level left in it.
  fAgeSums.assign(fAges ? size_t(fAges->Intervals) : 0, TStatisticValues{});
}

void TScanLevel::AddFile(const Ref<IHierarchicalBase>& pItem, IRawEntrySource* pRaw, int64_t pSize, int64_t pAllocated,
                         TCompressionStates pCompression)
{
  fSize += pSize;
  fAllocated += pAllocated;
  ++fFiles;
  fCompression = fCompression + pCompression;
  // The newest plausible dates, as a node raises its own date file by file.
  const TQivFileTime lAccess = pItem->GetLastAccessDate();
  const TQivFileTime lChange = pItem->GetLastChangeDate();
  auto lPlausible = [this](TQivFileTime pDate) {
    return fPlausibleLimit.Date == 0 || pDate.Date <= fPlausibleLimit.Date;
  };
  // An implausible date is passed over, not cut down to the limit. With a limit of 100, the dates
  // 90, 120 and 95 give 95.
  if (lAccess.Date > fLastAccess.Date && lPlausible(lAccess))
    fLastAccess = lAccess;
  if (lChange.Date > fLastChange.Date && lPlausible(lChange))
    fLastChange = lChange;

  std::string_view lName;
  const bool lHasName = pRaw && pRaw->GetRawName(lName);
  if (fOwners) {
    uint32_t lUser = 0;
    TStatisticKey lKey;
    if (pRaw && pRaw->GetRawOwnerId(lUser)) {
      // The flag is needed because user id 0 is valid and equals the initial fLastOwner. Starting
      // with no last owner, files owned by 1000, 1000, 0, 1000 cost three key lookups.
      if (!fHasLastOwner || lUser != fLastOwner) {
        fLastOwner = lUser;
        fLastOwnerKey = TStatisticKeys::OwnerKeyOf(uid_t(lUser));
        fHasLastOwner = true;
      }
      lKey = fLastOwnerKey;
    } else
      lKey = TStatisticKeys::KeyOf(pItem->GetFormattedString(Own(vt_Owner)), TUserSizeArray::DefaultOptions());
    fOwnerSums.AddFile(lKey, pSize, pAllocated);
  }
  if (fExtensions)
    fExtensionSums.AddFile(lHasName ? TStatisticKeys::ExtensionKeyOfName(lName)
                                    : TStatisticKeys::ExtensionKeyOf(pItem->GetObjectName()),
                           pSize, pAllocated);
  if (fAges) {
    const TQivFileTime lDate = fAges->DateType == dtLastAccess   ? lAccess
                               : fAges->DateType == dtLastChange ? lChange
                                                                 : TFileAgeRules::FileDateOf(*pItem, dtCreation);
    const int lIndex = TFileAgeRules::IntervalOf(fAges->Limits, lDate);
    // A file whose date falls in no interval is left out of the age sums but still counts in the
    // totals.
    if (lIndex >= 0 && lIndex < int(fAgeSums.size())) {
      TStatisticValues& lAge = fAgeSums[size_t(lIndex)];
      ++lAge.Files;
      lAge.Size += pSize;
      lAge.Allocated += pAllocated;
    }
  }
  // One long path settles the flag for the level, so later files skip the test.
  if (!fLongPaths) {
    if (lHasName) {
      // A name's bytes are never fewer than its characters: only names that may reach the
      // limit are decoded.
      if (fFolderPathLength < 0)
        fFolderPathLength = pRaw->GetRawFolderPathLength();
      // The byte count is a cheap upper bound. With a folder path of 250 and a limit of 260, a
      // name of 12 bytes passes the first test (262); if it decodes to 8 characters, the path is
      // 258 long and does not count.
      if (fFolderPathLength + qsizetype(lName.size()) >= fLongPathLength &&
          fFolderPathLength + DecodeFileName(lName.data(), qsizetype(lName.size())).size() >= fLongPathLength)
        fLongPaths = true;
    } else if (pItem->GetFullPath().size() >= fLongPathLength) {
      fLongPaths = true;
    }
  }
  if (fTopSizeList)
    fTopSizeList->AddItem(pItem, fTopCheckForDuplicates);
}

// Leaves the sums as they are, so it can run again for another node of the same level.
void TScanLevel::PublishTo(const Ref<IFolderData>& pNode)
{
  if (fFiles <= 0)
    return;
  const Ref<TSizeData> lTotals = Make<TSizeData>();
  lTotals->SetSize(fSize);
  lTotals->SetAllocated(fAllocated);
  lTotals->SetFiles(fFiles);
  lTotals->SetCompression(fCompression);
  pNode->AddSizes(Ref<IMetaDataFormatter>(lTotals), {});
  if (auto* lFolder = DynamicCast<TCustomFolderData>(pNode.get())) {
    TagStatistics();
    if (!fTagged.empty()) {
      lFolder->TakeLevelEntries(fTagged.data(), fTagged.size());
      lFolder->StatisticsChanged();
    }
  } else {
    // Another kind of node takes the statistics through its arrays, by their names.
    auto lAddTo = [](const Ref<ICustomAssocSizeArray>& pArray, const TStatisticAccumulator& pKind) {
      if (!pArray)
        return;
      for (const TStatisticEntry& lEntry : pKind.Entries()) {
        const Ref<TSizeData> lValues = Make<TSizeData>();
        lValues->SetSize(lEntry.Size);
        lValues->SetAllocated(lEntry.Allocated);
        lValues->SetFiles(lEntry.Files);
        pArray->AddSizes(TStatisticKeys::Text(lEntry.Name), Ref<IBasicSizeData>(lValues));
      }
    };
    if (fExtensions)
      lAddTo(pNode->GetExtensionSizeArray(), fExtensionSums);
    if (fOwners)
      lAddTo(pNode->GetUserSizeArray(), fOwnerSums);
  }
  // Zero means that no file had a plausible date; the node's own date is then left alone.
  if (fLastAccess.Date != 0)
    pNode->UpdateLastAccessDate(fLastAccess);
  if (fLastChange.Date != 0)
    pNode->UpdateLastChangeDate(fLastChange);
  if (fLongPaths)
    pNode->ChangeFolderStatesInterlocked({fsContainsLongPaths}, {});
}

void TScanLevel::TagStatistics()
{
  fTagged.clear();
  auto lTag = [this](const TStatisticAccumulator& pKind, int pKindIndex) {
    for (const TStatisticEntry& lEntry : pKind.Entries()) {
      // Works on a copy, so the accumulators keep their untagged keys and tagging can be repeated.
      TStatisticEntry lTagged = lEntry;
      lTagged.Key = TCustomFolderData::KindKey(pKindIndex, lEntry.Key);
      fTagged.push_back(lTagged);
    }
  };
  lTag(fExtensionSums, TCustomFolderData::cExtensionKind);
  lTag(fOwnerSums, TCustomFolderData::cUserKind);
  for (size_t i = 0; i < fAgeSums.size(); ++i)
    if (!fAgeSums[i].IsZero()) {
      // Age keys start at 1, so interval 0 gets key 1. With files only in the second of three
      // intervals, a single entry with key 2 results.
      const TStatisticKeyId lKey = TStatisticKeyId(i + 1);
      fTagged.push_back({TCustomFolderData::KindKey(TCustomFolderData::cAgeKind, lKey), lKey, fAgeSums[i].Files,
                         fAgeSums[i].Size, fAgeSums[i].Allocated});
    }
  // The kinds follow each other in the order of their tags, each sorted already.
  if (!std::is_sorted(fTagged.begin(), fTagged.end(),
                      [](const TStatisticEntry& pA, const TStatisticEntry& pB) { return pA.Key < pB.Key; }))
    std::sort(fTagged.begin(), fTagged.end(),
              [](const TStatisticEntry& pA, const TStatisticEntry& pB) { return pA.Key < pB.Key; });
}

void TScanLevel::PublishToFolder(TCustomFolderData& pFolder)
{
  // Also leaves before the kept list is handed over: a level with kept entries but no included
  // file puts nothing into the store.
  if (fFiles <= 0)
    return;
  // Kept before the sums appear: no fill of the folder's files can come first.
  if (fKeptStore && !fKept.IsEmpty())
    fKeptStore->Put(Ref<IFolderData>(&pFolder), fKept);
  // Makes the node only when called. It reads this level's sums, so it must run before the next
  // Begin.
  const auto lMakeNode = [this] {
    const Ref<IFolderData> lNode = TCustomFolderData::CreateChild(nullptr, fRoot, htFileCollection, nullptr);
    PublishTo(lNode);
    return lNode;
  };
  // The choice rests on the folder count at this moment, so the sub-folders have to be counted
  // before the level is published.
  if (pFolder.GetPlainValue(Own(vt_Folders)) > 0) {
    pFolder.AttachLevel(lMakeNode());
    return;
  }
  TagStatistics();
  TCustomFolderData::TLevelSums lSums;
  lSums.Size = fSize;
  lSums.Allocated = fAllocated;
  lSums.Files = fFiles;
  lSums.Compression = fCompression;
  lSums.LastAccess = fLastAccess;
  lSums.LastChange = fLastChange;
  lSums.LongPaths = fLongPaths;
  // Points into fTagged and is valid only until the next Begin or tagging with other sums. If
  // TakeLevel calls lMakeNode, PublishTo refills the vector with the same entries within its
  // existing capacity, so the pointer still holds.
  lSums.Entries = fTagged.data();
  lSums.Count = fTagged.size();
  pFolder.TakeLevel(lSums, lMakeNode);
}

void TScanLevel::ProcessFile(const Ref<IFolderData>& pFolderData, const Ref<IBasicSizeData>& pFileSizeData,
                             const Ref<IHierarchicalBase>& pFindData, const Ref<ITopSizeList>& pTopSizeList,
                             bool pTopCheckForDuplicates)
{
  if (!pFolderData || !pFileSizeData || !pFindData)
    return;
  // One instance per thread, so a call for a single file reuses the vectors and the last owner's
  // key.
  thread_local TScanLevel tOneFile;
  tOneFile.Begin(pFolderData, pTopSizeList.get(), pTopCheckForDuplicates);
  const Ref<ISizeData> lSizes = Supports<ISizeData>(pFileSizeData);
  tOneFile.AddFile(pFindData, DynamicCast<IRawEntrySource>(pFindData.get()), pFileSizeData->GetSize(),
                   pFileSizeData->GetAllocated(), lSizes ? lSizes->GetCompression() : TCompressionStates{});
  tOneFile.PublishTo(pFolderData);
  // The instance outlives the call while the list belongs to the caller, so no pointer to it is
  // left behind.
  tOneFile.fTopSizeList = nullptr;
}
