// Statistics arrays: a key (a file extension, an owner) mapped to the totals counted under
// it. Scan threads add to them while the main thread lists, sorts and colours them.
//
// - TCustomAssocSizeArray: the array interface over a compact TStatisticStore (flat
//   entries with interned keys, see Qiv.StatisticStore.h). The store is the array's own,
//   or one that another object holds (a folder node), which the array then keeps alive
//   through a counted reference: an array over a node's store is a view made when a
//   reader asks. Changes through the array change the store; walks go over snapshots.
//   With aoToLower, keys given to GetOrCreate, GetValue, GetFormattedString and TryGetValue
//   are lower-cased (the locale's mapping); keys copied from another array stay as they are.
//   An empty key is stored as "(none)".
// - The entries handed out (GetOrCreate, TryGetValue, the enumerator) are views of the live
//   entry of the store: reading one reads the store, adding through one adds to the store.
//   A view whose entry is gone (Clear, Remove) reads zero and drops changes until an entry
//   of its key is created again. Entries given to the array (Add, AddOrSetValue, SetEntry)
//   are copied in: later changes of that object do not reach the array.
// - An array over a statistic source (a folder's subtree statistics, summed when asked)
//   reads a copy of the source's sum, made again when the source's generation moved, so a
//   reader holding the array sees later changes of the source. Changes through such an
//   array go to the source's own store (Target) and then notify it (Changed), so that the
//   next read of this and every other array of the source includes them. Operations that
//   set values (SetEntry, AddOrSetValue, Add of a key, the entries' setters, Remove, Clear,
//   Assign) change the source's store by the difference to the current sum: a key removed
//   or cleared this way stays listed with zero totals.
// - TNamedSizeData: a stand-alone entry (the type of the views too, so that callers see
//   one entry type). Its Add and Subtract change size, allocated space and file count with
//   three independent atomic additions.
// - TSizeDataGroup: an entry standing for a group of entries, with a child list made on
//   first request (installed with a compare-and-swap).
//
// Every operation may be called from any thread.
#pragma once

#include "core/threading/Qiv.ThreadUtils.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.SizeData.h"
#include "model/Qiv.StatisticStore.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

using TSizeArrayPair = TPair<QString, Ref<IBasicSizeData>>;

class ICustomAssocSizeArray : public virtual ISimpleDictionary<QString, Ref<IBasicSizeData>>
{
public:
  using ISimpleDictionary<QString, Ref<IBasicSizeData>>::Add;
  using ISimpleReadOnlyDictionary<QString, Ref<IBasicSizeData>>::GetKeys;
  using ISimpleReadOnlyDictionary<QString, Ref<IBasicSizeData>>::GetCount;

  // Clear, then copy every entry of Source (keys as they are, with their names). Source
  // nil leaves the array empty; Source this array changes nothing.
  virtual void Assign(const Ref<ICustomAssocSizeArray>& Source) = 0;
  // Compare of the two keys' entries, which are created when missing.
  virtual int CompareKeys(const QString& Key1, const QString& Key2, const TShellColumnId& Column) = 0;
  // No entry that is not zero.
  virtual bool IsEmpty() = 0;
  // The number of keys whose entry is not zero, or of all keys.
  virtual int GetCount(bool NonEmptyOnly) = 0;
  // The keys whose entry is not zero (cached), or all keys; in no particular order.
  virtual QStringList GetKeys(bool NonEmptyOnly) = 0;
  // Adds the size, allocated space and file count that pFormattable answers to the key's
  // entry (created when missing).
  virtual void AddSizes(const QString& Key, const Ref<IMetaDataFormatter>& pFormattable) = 0;
  // Adds each entry of Other to the entry of the same key here (created with Other's name).
  virtual void Add(const Ref<ICustomAssocSizeArray>& Other) = 0;
  // The same with subtraction; Other this very array empties it.
  virtual void Subtract(const Ref<ICustomAssocSizeArray>& Other) = 0;
  // A name pattern that selects the key's items.
  virtual QString KeyToPattern(const QString& Key) = 0;
  // A cell of a statistics list.
  virtual QString GetFormattedString(const QString& Key, const TShellColumnId& Column, const TSizeFormat& SizeFormat,
                                     const Ref<IBasicSizeData>& Parent) = 0;
  // The plain value of a cell; 0 when the key has no entry. vt_Percent: the share of the
  // parent in ppm, by the settings' DefaultViewTypeForPercent column.
  virtual int64_t GetValue(const QString& Key, const TShellColumnId& Column, const Ref<IBasicSizeData>& Parent) = 0;
  // The value for charts. Raises EUnknownEnumException for other columns.
  virtual double GetValueAsDouble(const QString& Key, const TShellColumnId& Column, const TSizeFormat& SizeFormat,
                                  const Ref<IBasicSizeData>& Parent) = 0;
  // The key's entry, created empty when missing (never two entries for one key).
  virtual Ref<IBasicSizeData> GetOrCreate(const QString& Key) = 0;
  // A new array of the same class and options with the same entries (copies).
  virtual Ref<ICustomAssocSizeArray> Clone() = 0;
};

// One entry. fName is the key as first seen.
class TNamedSizeData : public TBasicSizeData
{
public:
  explicit TNamedSizeData(const QString& pName);

  virtual QString GetName() const { return fName; }
  virtual void SetName(const QString& pName) { fName.Assign(pName); }
  // vt_Name and vt_Title answer the name.
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  // Atomic per counter.
  void Add(const Ref<IBasicSizeData>& Other) override;
  void Subtract(const Ref<IBasicSizeData>& Other) override;
  // Add of plain values (three atomic additions).
  virtual void AddValues(int64_t pSize, int64_t pAllocated, int64_t pFiles);
  // Takes size, allocated space, file count and (for a named source) the name.
  void Assign(const Ref<IBasicSizeData>& pSource);

protected:
  TNamedSizeData() = default; // views keep no name of their own

private:
  TThreadSafeString fName;
};

// An entry for a group of entries (an extension group of the file type groups). Answers
// IParent of IBasicSizeData, and its child list as its enumerable of IBasicSizeData.
class TSizeDataGroup : public TNamedSizeData, public virtual IParent<Ref<IBasicSizeData>>
{
public:
  using TNamedSizeData::TNamedSizeData;
  ~TSizeDataGroup() override;

  // Made once, on first request, by whichever thread comes first.
  Ref<IConcurrentList<Ref<IBasicSizeData>>> GetChildList() override;
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

private:
  std::atomic<IConcurrentList<Ref<IBasicSizeData>>*> fChildren{nullptr}; // counted reference
};

// The statistics behind an array that are summed when asked (see above). Called from any
// thread; Sum may take short locks of its own, never one a caller of the array holds.
class IStatisticSource
{
public:
  virtual ~IStatisticSource() = default;
  // Moves (never back) whenever the sum may have changed.
  virtual uint64_t Generation() const = 0;
  // The current sum, sorted by key id.
  virtual std::vector<TStatisticEntry> Sum() = 0;
  // Changes through the array go to the source's own part: adds (pSign < 0: subtracts)
  // entries sorted by key id, created with their names when missing; ...
  virtual void Add(const TStatisticEntry* pEntries, size_t pCount, int pSign) = 0;
  // ... creates a missing entry with zero totals; renames an existing one ...
  virtual void Ensure(TStatisticKey pKey) = 0;
  virtual void SetName(TStatisticKeyId pKey, TStatisticKeyId pName) = 0;
  // ... and the notice after each change.
  virtual void Changed() = 0;
  // Whether pOther's changes go to the same part as this source's.
  virtual bool SameTarget(const IStatisticSource& pOther) const = 0;
};

class TCustomAssocSizeArray : public TInterfacedObject, public virtual ICustomAssocSizeArray
{
public:
  // An array with a store of its own.
  explicit TCustomAssocSizeArray(TAssocSizeArrayOptions pOptions = {});
  // An array over pStore, which pOwner holds: the array keeps pOwner alive.
  TCustomAssocSizeArray(TAssocSizeArrayOptions pOptions, TStatisticStore& pStore, const Ref<IInterface>& pOwner);
  // An array over a source that pOwner keeps alive.
  TCustomAssocSizeArray(TAssocSizeArrayOptions pOptions, std::unique_ptr<IStatisticSource> pSource,
                        const Ref<IInterface>& pOwner);
  ~TCustomAssocSizeArray() override;

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // The dictionary operations: keys as they are given (TryGetValue: the key rule applies).
  Ref<IEnumerator<TSizeArrayPair>> GetEnumerator() override;
  Ref<IEnumerator<QString>> GetKeys() override;
  int GetCount() override;
  bool TryGetValue(const QString& pKey, Ref<IBasicSizeData>& pValue) override;
  bool ContainsKey(const QString& pKey) override;
  // A present key raises EListError ("Duplicates not allowed"). The entry's values and
  // name (of a TNamedSizeData; else the key) are copied in.
  void Add(const QString& pKey, const Ref<IBasicSizeData>& pValue) override;
  void AddOrSetValue(const QString& pKey, const Ref<IBasicSizeData>& pValue) override;
  // An absent key is no error.
  void Remove(const QString& pKey) override;
  // Also drops the cache.
  void Clear() override;

  void Assign(const Ref<ICustomAssocSizeArray>& Source) override;
  int CompareKeys(const QString& Key1, const QString& Key2, const TShellColumnId& Column) override;
  bool IsEmpty() override;
  int GetCount(bool NonEmptyOnly) override;
  // Whether the next read sums the source anew (it moved since the last sum). Any thread.
  bool NeedsSum() const { return fSource && fSeen.load(std::memory_order_acquire) != fSource->Generation(); }
  QStringList GetKeys(bool NonEmptyOnly) override;
  void AddSizes(const QString& Key, const Ref<IMetaDataFormatter>& pFormattable) override;
  // AddSizes of each key with its sizes, in order, as one change (a reader's list).
  void AddSizesOf(const std::vector<std::pair<QString, Ref<IMetaDataFormatter>>>& pItems);
  // The same with the totals of each item given as they are.
  void AddSizesOf(const std::vector<std::pair<QString, TStatisticValues>>& pItems);
  // Every entry's key text with its totals, in the order of the texts (as QString orders
  // them): an enumeration sorted by key, read from the store at once (for writers of
  // files).
  std::vector<std::pair<QString, TStatisticValues>> EntriesByKeyText() const;
  void Add(const Ref<ICustomAssocSizeArray>& Other) override;
  void Subtract(const Ref<ICustomAssocSizeArray>& Other) override;
  QString KeyToPattern(const QString& Key) override;
  QString GetFormattedString(const QString& Key, const TShellColumnId& Column, const TSizeFormat& SizeFormat,
                             const Ref<IBasicSizeData>& Parent) override;
  int64_t GetValue(const QString& Key, const TShellColumnId& Column, const Ref<IBasicSizeData>& Parent) override;
  double GetValueAsDouble(const QString& Key, const TShellColumnId& Column, const TSizeFormat& SizeFormat,
                          const Ref<IBasicSizeData>& Parent) override;
  Ref<IBasicSizeData> GetOrCreate(const QString& Key) override;
  Ref<ICustomAssocSizeArray> Clone() override;

  // Replaces the key's entry (key taken as it is; values and name copied in). Raises
  // EInvalidArgumentValue for nil.
  virtual void SetEntry(const QString& Key, const Ref<IBasicSizeData>& Data);
  TAssocSizeArrayOptions GetOptions() const noexcept { return fFlags; }
  // The store read (the array's own or its owner's; over a source, the copy of the sum
  // made current first).
  TStatisticStore& Store() const;
  // Adds (pSign < 0: subtracts) entries sorted by key id where changes go (over a source:
  // the source's own part); call Changed after.
  void TargetAdd(const TStatisticEntry* pEntries, size_t pCount, int pSign);
  // Whether changes through pOther go where this array's go.
  bool SameTarget(const TCustomAssocSizeArray& pOther) const;
  void Changed();
  // The changes of one entry the entry views make: add to it, set one total (0 files,
  // 1 size, 2 allocated), rename; nothing when the entry does not exist.
  void AddToEntry(TStatisticKeyId pKey, const TStatisticValues& pValues);
  void SetEntryField(TStatisticKeyId pKey, int pField, int64_t pValue);
  void SetEntryName(TStatisticKeyId pKey, TStatisticKeyId pName);
  // The ids of a caller's key by this array's key rule.
  TStatisticKey KeyOf(const QString& pKey) const { return TStatisticKeys::KeyOf(pKey, fFlags); }

  // The plain value of a cell over an entry with these totals, as GetValue answers it.
  static int64_t ValueOf(const TStatisticValues& pValues, const TShellColumnId& Column,
                         const Ref<IBasicSizeData>& Parent);
  // −1, 0 or 1 by the plain values of pCompareType (vt_Percent compares the settings'
  // DefaultViewTypeForPercent column).
  static int Compare(const Ref<IBasicSizeData>& pSizeData1, const Ref<IBasicSizeData>& pSizeData2,
                     const TShellColumnId& pCompareType);
  // The keys whose entry is not zero, largest value of pSortBy first (values as read once
  // at the start; equal values in no particular order).
  static QStringList GetKeysSorted(const Ref<ICustomAssocSizeArray>& pSizeArray, const TShellColumnId& pSortBy);
  // The user's colour for the key, else the chart colour list at the key's FNV-1a hash.
  static TColor GetColorForKey(const QString& pKey);
  // The 32-bit FNV-1a hash over the UTF-16 code units of pKey.
  static uint32_t HashOfKey(const QString& pKey) noexcept;

  // Called by FillCustomAssocSizeArrayGrouped for each key and group it falls into.
  using TKeyMatchesGroup = std::function<void(const QString& Key, int GroupIndex, bool AlreadyMatched)>;
  // Assigns the keys of pArray (GetKeys(pIgnoreEmptyEntries)) to the file type groups
  // (pGroups nil: the groups in force): pKeyMatchesGroup(key, index, AlreadyMatched) for
  // every ordinary group whose masks match the key, AlreadyMatched false for the first of
  // them only; a key no ordinary group matches goes to the catch-all group (the last one
  // when there are several) with AlreadyMatched false, and to none when there is none.
  static void FillCustomAssocSizeArrayGrouped(const Ref<ICustomAssocSizeArray>& pArray,
                                              const TKeyMatchesGroup& pKeyMatchesGroup, bool pIgnoreEmptyEntries,
                                              Ref<IFileTypeGroups> pGroups = nullptr);

  // Orders keys by their entries' values, descending.
  class TSizeArrayComparer : public TInterfacedObject, public virtual IComparer<QString>
  {
  public:
    TSizeArrayComparer(const Ref<ICustomAssocSizeArray>& pSizeArray, const TShellColumnId& pSortBy);
    int Compare(const QString& Left, const QString& Right) override;

  private:
    Ref<ICustomAssocSizeArray> fSizeArray;
    TShellColumnId fSortType;
  };

protected:
  // The key AddSizes counts pKey's sizes under.
  virtual QString AddedKey(const QString& pKey) const { return pKey; }
  // A new empty array of this class with these options.
  virtual Ref<TCustomAssocSizeArray> CreateEmpty(TAssocSizeArrayOptions pOptions) const;
  // The stored form of a caller's key: lower-cased with aoToLower; "(none)" for empty.
  QString StoredKey(const QString& pKey) const;
  // A view of the entry of an interned key.
  Ref<IBasicSizeData> ViewOf(TStatisticKeyId pKey);
  // The entry of a caller's key (key rule applied), or nil; nothing is created.
  Ref<IBasicSizeData> FindEntry(const QString& pKey);
  // The entry of a key taken as it is, or nil.
  Ref<IBasicSizeData> FindStored(const QString& pStoredKey);
  // Copies of another array's entries as this store's entries (keys as they are), sorted.
  static std::vector<TStatisticEntry> EntriesOf(const Ref<ICustomAssocSizeArray>& pOther);
  void DropCache() noexcept;

private:
  // Over a source: sets the key's totals by adding the difference to the current sum.
  void SetBySource(TStatisticKey pKey, const TStatisticValues& pValues);
  void Refresh();

  const TAssocSizeArrayOptions fFlags;
  TStatisticStore fOwnStore;     // used when the array has no owner
  TStatisticStore* const fStore; // fOwnStore or the owner's
  const Ref<IInterface> fOwner;  // keeps an outside store alive
  const std::unique_ptr<IStatisticSource> fSource;
  // The source generation the copy was made at; guarded by fRefreshLock for writing.
  std::atomic<uint64_t> fSeen{UINT64_MAX};
  TSlimReaderWriterLock fRefreshLock;
  std::atomic<bool> fFilteredKeysArrayValid{false};
  mutable TSlimReaderWriterLock fCacheLock;
  QStringList fFilteredKeys; // guarded by fCacheLock
};
