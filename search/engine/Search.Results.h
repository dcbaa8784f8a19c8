// The rows of the result lists of the file search: TSearchResultData wraps a found item
// and adds why it matched, a parent row and child rows.
//
// Threads: rows are made on the search's worker threads and read on the main thread; the
// child list is made on first use and published once, and the parent is changed only by
// its one owner.
#pragma once

#include "core/containers/Qiv.Generics.Lists.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <atomic>

class TSearchResultData : public THierarchicalObjectDecorator<Ref<IMatchReason>>,
                          public virtual IHasParent<Ref<IHierarchicalObject>>,
                          public virtual IHierarchicalParent
{
  using TInherited = THierarchicalObjectDecorator<Ref<IMatchReason>>;

public:
  // pParent and pMatchReason may be nil; the row joins its parent's children.
  TSearchResultData(const Ref<IHierarchicalObject>& pDecoratedObject, const Ref<IHierarchicalObject>& pParent,
                    const Ref<IMatchReason>& pMatchReason);
  ~TSearchResultData() override;

  // vt_MatchReason: the text of the reason (empty without one); every other column is the
  // found item's.
  QString GetFormattedString(const TShellColumnId& pViewType) override;

  // Leaves the old parent's children and joins the new parent's.
  void SetParent(const Ref<IHierarchicalObject>& pParent) override;
  Ref<IHierarchicalObject> GetParent() override { return fParent; }
  // Made on first use.
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> GetChildList() override;

  // Leaves the parent, then disposes the found item.
  void Dispose() override;

private:
  Ref<IHierarchicalObject> fParent;
  std::atomic<IConcurrentList<Ref<IHierarchicalObject>>*> fChildItems{nullptr}; // counted; published once
};
