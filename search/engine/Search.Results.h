// The rows of the result lists of the file search: TSearchResultData wraps a found item
// and adds why it matched, a parent row and child rows; TDuplicatesGroup heads one group
// of duplicates (its members are its child rows) and is named after them.
//
// Threads: rows are made on the search's worker threads and read on the main thread; the
// child list is made on first use and published once, and the parent is changed only by
// its one owner.
#pragma once

#include "core/containers/Qiv.Generics.Lists.h"
#include "core/system/Qiv.HashUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "sizetree/Qiv.Hierarchical.Data.h"

#include <atomic>

class IMetaDataCache;

// A row that holds the MD5 digest of its file once the duplicate finder worked it out.
class IHasMD5Hash : public virtual IInterface
{
public:
  virtual TMD5Hash GetMD5Hash() = 0;
  virtual void SetMD5Hash(const TMD5Hash& pHash) = 0;
};

class TSearchResultData : public THierarchicalObjectDecorator<Ref<IMatchReason>>,
                          public virtual IHasMD5Hash,
                          public virtual IHasParent<Ref<IHierarchicalObject>>,
                          public virtual IHierarchicalParent
{
  using TInherited = THierarchicalObjectDecorator<Ref<IMatchReason>>;

public:
  // pParent and pMatchReason may be nil; the row joins its parent's children.
  TSearchResultData(const Ref<IHierarchicalObject>& pDecoratedObject, const Ref<IHierarchicalObject>& pParent,
                    const Ref<IMatchReason>& pMatchReason);
  ~TSearchResultData() override;

  // vt_MatchReason: the text of the reason (empty without one). vt_LongHintText: the
  // item's hint and, with a reason, a line "Matching Criteria: " (padded with blanks to 30
  // characters) and the reason. vt_MD5: the row's digest when it has one, else empty for a
  // folder and the value of the item's metadata cache for a file. vt_SHA256: empty for a folder. Every other column is
  // the found item's.
  QString GetFormattedString(const TShellColumnId& pViewType) override;

  // Invalid (all bytes $FF) until set. Any thread.
  TMD5Hash GetMD5Hash() override;
  void SetMD5Hash(const TMD5Hash& pHash) override;

  // Leaves the old parent's children and joins the new parent's.
  void SetParent(const Ref<IHierarchicalObject>& pParent) override;
  Ref<IHierarchicalObject> GetParent() override { return fParent; }
  // Made on first use.
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> GetChildList() override;

  // Leaves the parent, then disposes the found item.
  void Dispose() override;

protected:
  // Called after every change of the child list (on the thread that changed it).
  virtual void ChildItemsChanged() {}

private:
  Ref<IHierarchicalObject> fParent;
  std::atomic<IConcurrentList<Ref<IHierarchicalObject>>*> fChildItems{nullptr}; // counted; published once
  TSlimReaderWriterLock fMD5HashLock;                                           // guards fMD5Hash
  TMD5Hash fMD5Hash;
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
  ~TDuplicatesGroup() override;

  // A snapshot of the members, in their order.
  Ref<IEnumerator<Ref<IMetaDataFormatter>>> GetEnumerator() override;

  THierarchicalObjectType GetHierarchicalObjectType() override { return htFileCollection; }
  QString GetFullPath() override { return QString(); }
  // vt_Name and vt_Title: the group's name; vt_MatchReason: empty; the date columns: empty
  // when no member has a date, "[multiple]" when the members' dates differ, else the date
  // in the display format; any other column: the group's value as text.
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  // The group's value as a number (0 when it has none).
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;
  // The common dates of the members (the empty time when they differ or have none).
  TQivFileTime GetLastAccessDate() override;
  TQivFileTime GetLastChangeDate() override;
  TQivFileTime GetCreationDate();
  // The dates, sizes and counts a group shows (GroupMetaData).
  TMetaDataArray GetAdditionalMetaData() override;
  // The sum of the members' plain values of pColumn, skipping the not-computed marker;
  // the marker itself when no member has a value.
  int64_t GetChildSize(const TShellColumnId& pColumn);

  // The additional columns of a group, in their order.
  static const TMetaDataArray& GroupMetaData();

protected:
  // Drops the cached values: they were worked out from the old members.
  void ChildItemsChanged() override;

private:
  // The group's value of pColumn: cached, else worked out from the members and kept.
  QVariant GroupValue(const TShellColumnId& pColumn);
  // Made on first use.
  Ref<IMetaDataCache> MetaDataCache();

  const QString fName;
  std::atomic<IMetaDataCache*> fMetaDataCache{nullptr}; // counted; published once
};

// Works out the values of a group of duplicates from its members (the child rows of the
// item it is asked about); one shared stateless instance.
//
// - Size columns (SizeMetaData): the sum of the members' plain values, skipping the
//   not-computed marker; the marker itself when no member has a value. Not cacheable:
//   members get their sizes while the group is shown.
// - Date columns (DateTypeMetaData): the members' common date as a file time. A member
//   whose date lies 2 seconds or more from the previous member's makes the dates differ:
//   the answer is 0. Without any date the answer is Null.
// - vt_AverageFileSize: the summed size divided by the number of members, rounded to the
//   nearest integer with halves to the even neighbour; the marker without members or
//   sizes.
// - Any other column: the members' common text, compared without regard to case (the last
//   member's spelling); "[multiple]" when two differ, also when an empty text follows a
//   non-empty one.
class TDuplicatesGroupMetaDataSupplier : public TInterfacedObject, public virtual IMetaDataSupplier
{
public:
  static Ref<IMetaDataSupplier> Instance();
  static const TViewTypes& SizeMetaData();
  static const TViewTypes& DateTypeMetaData();

  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override;
};

// Orders duplicate entries by a list of columns: the first column on which two entries
// differ decides. vt_LastChange compares the change times in blocks of 2^24 ticks (about
// 1.68 s), so times of copies a little apart compare equal; vt_MD5 compares the rows'
// digests (both must be IHasMD5Hash rows); any other column compares as the hierarchical
// comparer does, ascending.
class TDuplicateFileListEntryComparer : public TInterfacedObject, public virtual IComparer<Ref<IHierarchicalObject>>
{
public:
  // By vt_Size.
  TDuplicateFileListEntryComparer();
  explicit TDuplicateFileListEntryComparer(TMetaDataArray pCompareTypes);

  int Compare(const Ref<IHierarchicalObject>& Left, const Ref<IHierarchicalObject>& Right) override;

private:
  const TMetaDataArray fCompareTypes;
};
