// The scan engine's part that the size tree calls itself: adding one enumerated file to a
// folder level's accumulator (a refresh re-sums a level the way a scan job does). The
// scan jobs, their queues and threads belong to the scan roots above the size tree.
#pragma once

#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"

class TScanEngine
{
public:
  // Adds the file pFindData to pFolderData (a free-standing node): the sizes of
  // pFileSizeData, the owner statistics (key: the file's owner), the extension statistics
  // (key: its extension), its file age, fsContainsLongPaths when its path reaches the
  // long-path length, the newest access and change dates, and an offer to pTopSizeList
  // (when given; pTopCheckForDuplicates: a member with the same path is updated instead).
  static void ProcessFile(const Ref<IFolderData>& pFolderData, const Ref<IBasicSizeData>& pFileSizeData,
                          const Ref<IHierarchicalBase>& pFindData, const Ref<ITopSizeList>& pTopSizeList,
                          bool pTopCheckForDuplicates);
};
