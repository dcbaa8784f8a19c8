// The view model of the top-files list: the rows are the largest files of the scan, taken
// from the top-size list the scan root keeps up to date while it scans (the current object's
// own list when it is one, else its root's). Each ComputeViewModel hands out a snapshot of
// the list at that moment; an object without such a list gives no rows.
//
// Threads: as every view model (no locks; the list locks itself).
#pragma once

#include "presenters/viewmodels/Qiv.ViewModels.Base.h"

class TTopFilesViewModelProvider : public TBaseViewModelProvider<IHierarchicalElement>
{
public:
  using TBaseViewModelProvider::TBaseViewModelProvider;

  Ref<IViewModelRows> ComputeViewModel(const Ref<IHierarchicalElement>& pObject) override;
  // The number of files in the list (0 without one); pIncludesSubItems := false.
  int64_t GetExportItemCount(const Ref<IHierarchicalElement>& pObject, const TRecursionLevel& pRecursionLevel,
                             bool& pIncludesSubItems) override;
  // A new top-files view model with this one's plain title.
  Ref<IViewModelProvider<IHierarchicalElement>> Clone() override;

  // The list of largest files that pObject shows: its own, else its root's; nil when
  // there is none.
  static Ref<IConcurrentList<Ref<IHierarchicalObject>>> TopSizeListOf(const Ref<IHierarchicalElement>& pObject);
};
