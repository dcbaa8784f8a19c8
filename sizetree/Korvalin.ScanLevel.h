// The per-file step that the size tree shares with the scan engine: the included files of
// one folder level are summed privately (sizes, file count, compression, the newest
// plausible dates, owner, extension and file-age statistics, long paths, the offer to the
// list of the largest files) and put into a level node once. A scan job sums a whole level
// and publishes it at the level's end; a refresh re-sums a level the same way, so that the
// two cannot drift apart. The scan engine, its jobs and threads live above the size tree
// (scanning/).
//
// Per file the step allocates nothing and makes no text when the enumerator answers
// IRawEntrySource: extension and owner keys come from per-thread caches in front of the
// process-wide key table (TStatisticKeys).
//
// An instance belongs to one thread; it keeps its memory from one level to the next.
#pragma once

#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.StatisticStore.h"
#include "sizetree/Korvalin.KeptFiles.h"

#include <vector>

class TCustomFolderData;

class TScanLevel
{
public:
  // Starts the sums of a level whose files go into nodes like pLevelNode: the statistics
  // pLevelNode collects, the file-age rules and the latest plausible date of its root.
  // pTopSizeList (may be nil; not owned: the caller holds it for the level) is offered
  // every file added; pTopCheckForDuplicates: a member with the same path is updated
  // instead.
  void Begin(const Ref<IFolderData>& pLevelNode, ITopSizeList* pTopSizeList, bool pTopCheckForDuplicates);
  // The same for a level whose node is made when it is published: the statistics a
  // "[Files]" node of pRoot collects.
  void Begin(IKorvalinRoot* pRoot, ITopSizeList* pTopSizeList, bool pTopCheckForDuplicates);
  // Adds the included file pItem with the sizes the root's filter gave it. pRaw (may be
  // nil) tells what the enumerator has of the entry without text.
  void AddFile(const Ref<IHierarchicalBase>& pItem, IRawEntrySource* pRaw, int64_t pSize, int64_t pAllocated,
               TCompressionStates pCompression);
  // Keeps the entry of pItem, any file the folder lists (included or not), for the fill of
  // the level's file nodes while the root keeps the files of its scan (Korvalin.KeptFiles.h);
  // an entry that cannot be kept drops the level's list.
  void KeepFile(const Ref<IHierarchicalBase>& pItem, IRawEntrySource* pRaw);
  bool KeepsFiles() const noexcept { return fKeptStore != nullptr; }
  // The level was not read whole: its fill reads the folder again.
  void DropKeptFiles() noexcept;
  int64_t Files() const noexcept { return fFiles; }
  // Puts the sums into pNode (a free-standing level node): totals, statistics, the newest
  // dates and fsContainsLongPaths. Nothing when no file was added.
  void PublishTo(const Ref<IFolderData>& pNode);
  // Puts the sums of the level of pFolder, a folder node of the size tree, and hands its
  // kept files to the root's store: a folder with
  // sub-folders gets them in a new "[Files]" node (PublishTo), one without keeps them
  // itself (TCustomFolderData::TakeLevel). Nothing when no file was added.
  void PublishToFolder(TCustomFolderData& pFolder);

  // A level of the one file pFindData with the sizes pFileSizeData, added to pFolderData
  // (a free-standing node): Begin, AddFile and PublishTo at once.
  static void ProcessFile(const Ref<IFolderData>& pFolderData, const Ref<IBasicSizeData>& pFileSizeData,
                          const Ref<IHierarchicalBase>& pFindData, const Ref<ITopSizeList>& pTopSizeList,
                          bool pTopCheckForDuplicates);

  // The file-age rules of one thread (defined with the step).
  struct TAgeRules;

private:
  // What Begin does once the kinds are known.
  void Begin(bool pExtensions, bool pOwners, bool pAges, IKorvalinRoot* pRoot, ITopSizeList* pTopSizeList,
             bool pTopCheckForDuplicates);
  // The statistics of the level in fTagged, tagged with their kinds and sorted by key id.
  void TagStatistics();
  IKorvalinRoot* fRoot = nullptr; // of the level; not owned
  int64_t fSize = 0;
  int64_t fAllocated = 0;
  int64_t fFiles = 0;
  TCompressionStates fCompression;
  TQivFileTime fLastAccess;
  TQivFileTime fLastChange;
  TQivFileTime fPlausibleLimit; // 0: every date is plausible
  bool fLongPaths = false;
  bool fExtensions = false;
  bool fOwners = false;
  int fLongPathLength = 0;
  qsizetype fFolderPathLength = -1; // of the raw entries' folder, with its delimiter, once asked
  const TAgeRules* fAges = nullptr;
  ITopSizeList* fTopSizeList = nullptr; // not owned
  bool fTopCheckForDuplicates = false;
  // The owner asked last: files of one folder often share it.
  uint32_t fLastOwner = 0;
  TStatisticKey fLastOwnerKey;
  bool fHasLastOwner = false;
  TStatisticAccumulator fExtensionSums;
  TStatisticAccumulator fOwnerSums;
  std::vector<TStatisticValues> fAgeSums;
  std::vector<TStatisticEntry> fTagged;
  // The root's store while the level keeps its files (not owned), and the entries so far.
  TKeptFileLists* fKeptStore = nullptr;
  TKeptFileList fKept;
};
