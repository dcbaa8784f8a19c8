// Enumerators that wrap another enumerator (the nested one) and are full enumerators
// themselves: every question goes to the wrapped enumerator unless a wrapper kind changes
// the answer.
// - TSummarizingEnumerator adds up, while a tree is walked depth-first, the sizes, counts
//   and newest dates below each folder, so a folder item answers its subtree's totals.
// - TCachingEnumerator keeps every column value asked of the current item until Next or
//   Reset.
// - TFileFilterEnumerator skips the items of one level that its pattern list rejects.
//
// Threads: a wrapper has the thread rules of the enumerator it wraps (one thread drives it
// at a time). A tree of summarizing enumerators is walked by one thread: a child changes
// its ancestors' totals without a lock.
#pragma once

#include "classification/Qiv.PatternMatching.Interfaces.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.VariantMetaDataProvider.h"

#include <QString>
#include <QVariant>
#include <cstdint>
#include <unordered_map>

// Forwards every question to the wrapped enumerator. Interface queries are answered by
// this object first and then by the wrapped enumerator, so the wrapped enumerator's
// markers (ISingleThreaded, IHighLatency) and its remote storage service provider show
// through the wrapper.
class TBaseNestedHierarchicalEnumerator : public TBaseVariantMetaDataProvider,
                                          public virtual IHierarchicalEnumerator,
                                          public virtual IImageProvider,
                                          public virtual IEnumerable<QString>
{
public:
  // Raises EArgumentNilException for a nil pNestedEnumerator.
  explicit TBaseNestedHierarchicalEnumerator(Ref<IHierarchicalEnumerator> pNestedEnumerator);

  QString GetFormattedString(const TShellColumnId& pViewType) override;
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;
  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  // Nil when the wrapped enumerator has no child; otherwise WrapChild of the wrapped child.
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  int64_t GetSize() override;
  int64_t GetAllocated() override;
  TQivFileTime GetLastAccessDate() override;
  TQivFileTime GetLastChangeDate() override;
  TMetaDataArray GetAdditionalMetaData() override;
  // The full paths of the items; walking it moves this enumerator.
  Ref<IEnumerator<QString>> GetEnumerator() override;

  // Always the wrapped enumerator's answers.
  QString GetObjectName() final;
  QString GetFullPath() final;
  TAttributes GetAttributes() final;
  bool IsFolder() final;

  // Through the wrapped enumerator's IImageProvider; index -1 and no list without one.
  void GetImage(TImageKind pImageKind, int pLongestEdge, TImageIndex& pImageIndex,
                Ref<IInterface>& pImageList) override;

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

protected:
  // A new wrapper of this object's class around pNestedChild, taking over this wrapper's
  // settings. Every class whose children are wrapped again overrides it.
  virtual Ref<IHierarchicalEnumerator> WrapChild(const Ref<IHierarchicalEnumerator>& pNestedChild);

  const Ref<IHierarchicalEnumerator>& NestedEnumerator() const noexcept { return fNestedEnumerator; }

private:
  const Ref<IHierarchicalEnumerator> fNestedEnumerator; // never nil
};

// The totals of a summarizing enumerator: sizes in bytes, counts, and the newest dates
// (0: none).
struct TSummarizedTotals
{
  int64_t PlainSize = 0;
  int64_t SizeOnStorage = 0;
  int64_t NumberOfFiles = 0;
  int64_t NumberOfFolders = 0;
  TQivFileTime LastAccessDate;
  TQivFileTime LastChangeDate;

  friend bool operator==(const TSummarizedTotals&, const TSummarizedTotals&) = default;
};

// Adds up a tree level by level. The "summarized" totals are this level's own: sizes and
// count of its files, the count of its folders and the newest dates. The "child" totals
// belong to the current item: for a folder, the totals of everything below it, added by
// the child levels as they finish. A folder item then answers vt_Size, vt_Allocated,
// vt_Files, vt_Folders and its dates from its subtree.
//
// Each level holds its parent (the chain lives as long as the deepest child); a parent
// does not hold its children. Walk depth-first: the parent's Next clears the child totals,
// so a folder's child level must be finished before the parent moves on.
class TSummarizingEnumerator : public TBaseNestedHierarchicalEnumerator
{
public:
  // pParentEnumerator is nil for the top level. With pFolderDateBasedOnFilesOnly the dates
  // of a folder come from the files below it only.
  TSummarizingEnumerator(Ref<IHierarchicalEnumerator> pNestedEnumerator, Ref<TSummarizingEnumerator> pParentEnumerator,
                         bool pFolderDateBasedOnFilesOnly);

  // Adds the current item to this level's totals. At the end of the level the totals go to
  // the parent once; another Next at the end hands nothing further.
  bool Next() override;
  // Resets the wrapped enumerator; the totals stay.
  void Reset(THierarchicalEnumeratorFlags pFlags) override;

  QString GetFormattedString(const TShellColumnId& pViewType) override;
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;
  int64_t GetSize() override;
  int64_t GetAllocated() override;
  TQivFileTime GetLastAccessDate() override;
  TQivFileTime GetLastChangeDate() override;
  // The wrapped enumerator's columns, then vt_Files and vt_Folders.
  TMetaDataArray GetAdditionalMetaData() override;

  // Adds a finished level's totals to the current item's child totals here and at every
  // level above.
  void AddChildTotals(const TSummarizedTotals& pTotals);
  // The same level, summed on its own: it hands its totals to no parent. For a level that
  // is walked on another thread, while the parent (which must not receive them then) moves
  // on.
  Ref<TSummarizingEnumerator> Detached() const;

  const TSummarizedTotals& SummarizedTotals() const noexcept { return fSummarized; }
  const TSummarizedTotals& ChildTotals() const noexcept { return fChild; }

protected:
  Ref<IHierarchicalEnumerator> WrapChild(const Ref<IHierarchicalEnumerator>& pNestedChild) override;

private:
  // The rule of a folder's date: its own date unless files below it give one.
  TQivFileTime FolderDate(TQivFileTime pChildDate, TQivFileTime pOwnDate) const;

  TSummarizedTotals fSummarized;
  TSummarizedTotals fChild;
  const Ref<TSummarizingEnumerator> fParentEnumerator; // nil at the top
  const bool fFolderDateBasedOnFilesOnly;
  bool fTotalsHandedOn = false; // this walk's totals reached the parent
};

// Remembers every column value asked of the current item (text, number and variant each in
// its own dictionary) until Next or Reset, so a value that costs a system call is read
// once per item. The dictionaries are emptied, not reallocated. Children are caching
// enumerators again.
class TCachingEnumerator : public TBaseNestedHierarchicalEnumerator
{
public:
  explicit TCachingEnumerator(Ref<IHierarchicalEnumerator> pNestedEnumerator);

  // The common variant rules over this object's cached texts and numbers.
  QVariant GetVariantValue(const TShellColumnId& pMetaData) override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;
  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;

protected:
  Ref<IHierarchicalEnumerator> WrapChild(const Ref<IHierarchicalEnumerator>& pNestedChild) override;

private:
  void ClearCaches();

  std::unordered_map<TShellColumnId, QVariant> fVariantCache;
  std::unordered_map<TShellColumnId, QString> fFormattedStringsCache;
  std::unordered_map<TShellColumnId, int64_t> fPlainValuesCache;
};

// Skips the items AcceptItem rejects.
class TBaseFilterEnumerator : public TBaseNestedHierarchicalEnumerator
{
public:
  using TBaseNestedHierarchicalEnumerator::TBaseNestedHierarchicalEnumerator;

  // The next item the filter accepts; false at the end of the level.
  bool Next() override;

protected:
  // Whether the wrapped enumerator's current item is shown.
  virtual bool AcceptItem() = 0;
  Ref<IHierarchicalEnumerator> WrapChild(const Ref<IHierarchicalEnumerator>& pNestedChild) override = 0;
};

// Shows the items of one level that match a pattern list (folders are tested like files).
// The filter works on this level only: the child enumerator is the wrapped child itself.
class TFileFilterEnumerator : public TBaseFilterEnumerator
{
public:
  TFileFilterEnumerator(Ref<IHierarchicalEnumerator> pHierarchicalEnumerator, Ref<IPatterns> pPatterns);

protected:
  // The pattern list's answer for the current item, not traversing a whole hierarchy.
  bool AcceptItem() override;
  // pNestedChild itself, unfiltered.
  Ref<IHierarchicalEnumerator> WrapChild(const Ref<IHierarchicalEnumerator>& pNestedChild) override;

private:
  const Ref<IPatterns> fPatterns; // never nil
};
