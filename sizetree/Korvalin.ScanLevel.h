// The per-file step that the size tree shares with the scan engine: adding one enumerated
// file to a folder level's accumulator (a refresh re-sums a level the way a scan job
// does). The scan engine, its jobs and threads live above the size tree (scanning/).
#pragma once

#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"

class TScanLevel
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
