// The rows of the result lists of the file search: TSearchResultData wraps a found item
// and adds why it matched, a parent row and child rows; TDuplicatesGroup heads one group
// of duplicates (its members are its child rows) and is named after them.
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

// The row that heads a group of duplicates: a file collection without a path of its own,
// shown by its name; exporters and the path-list import know it as an IFileGroup, and an
// export walks its members as the rows below it.
class TDuplicatesGroup : public TSearchResultData,
                         public virtual IFileGroup,
                         public virtual IEnumerable<Ref<IMetaDataFormatter>>
{
public:
  explicit TDuplicatesGroup(const QString& pName);

  // A snapshot of the members, in their order.
  Ref<IEnumerator<Ref<IMetaDataFormatter>>> GetEnumerator() override;

  THierarchicalObjectType GetHierarchicalObjectType() override { return htFileCollection; }
  QString GetFullPath() override { return QString(); }
  // vt_Name and vt_Title: the group's name; vt_MatchReason: empty; any other column:
  // empty until the values of the members are worked out for the group.
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  // vt_Size, vt_Allocated, vt_Files: the sum over the members (GetChildSize); any other
  // column: the not-computed marker.
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;
  // The sum of the members' plain values of pColumn, skipping the not-computed marker;
  // the marker itself when no member has a value.
  int64_t GetChildSize(const TShellColumnId& pColumn);

private:
  const QString fName;
};
