// Helpers over the nodes of scanned trees. EnsureDummyFolderForCompare completes a folder
// of a compared scan with placeholders for the children only its counterpart in the older
// data has, so that the tree shows what disappeared.
//
// Threads: any thread; the completed-once flag (fsDummySubFoldersAdded) is set with the
// node's compare-and-swap, so two threads opening the same folder complete it once.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"

#include <functional>

class THierarchicalElementsHelper
{
public:
  THierarchicalElementsHelper() = delete;

  // Decides whether a new placeholder is completed in turn (with true as the second
  // argument).
  using TDummyFilter = std::function<bool(const Ref<IHierarchicalElement>& pElement, bool pIsNew)>;

  // Adds to pFolder, once, a placeholder (fsIsDummyForComparison) for every child of
  // pCompareFolder whose name pFolder's children lack; with pFilter, placeholders it
  // accepts are completed the same way against their counterparts.
  static void EnsureDummyFolderForCompare(const Ref<IHierarchicalElement>& pFolder,
                                          const Ref<IHierarchicalElement>& pCompareFolder,
                                          const TDummyFilter& pFilter = {});
};
