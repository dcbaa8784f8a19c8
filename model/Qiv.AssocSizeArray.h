// Statistics arrays: a key (a file extension, an owner) mapped to the totals counted under
// it. Scan threads add to them while the main thread lists, sorts and colours them.
//
// - TNamedSizeData: one entry. Its Add and Subtract change size, allocated space and file
//   count with three independent atomic additions, so scan threads add to one entry
//   without the array lock.
// - TSizeDataGroup: an entry standing for a group of entries, with a child list made on
//   first request (installed with a compare-and-swap).
// - TCustomAssocSizeArray: a concurrent dictionary of key to entry behind one slim
//   reader/writer lock: lookups share it; creating an entry, Clear, SetEntry and the
//   rebuild of the non-empty key cache take it exclusively. Walks go over snapshots.
//   With aoToLower, keys given to GetOrCreate, GetValue, GetFormattedString and TryGetValue
//   are lower-cased (the locale's mapping); keys copied from another array stay as they are.
//   An empty key is stored as "(none)".
//
// Every operation may be called from any thread.
#pragma once

#include "core/containers/Qiv.Generics.Dictionaries.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.SizeData.h"

#include <QStringList>
#include <atomic>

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

  QString GetName() const { return fName; }
  void SetName(const QString& pName) { fName.Assign(pName); }
  // vt_Name answers the name.
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  // Atomic per counter.
  void Add(const Ref<IBasicSizeData>& Other) override;
  void Subtract(const Ref<IBasicSizeData>& Other) override;
  // Add of plain values (three atomic additions).
  void AddValues(int64_t pSize, int64_t pAllocated, int64_t pFiles) noexcept;
  // Takes size, allocated space, file count and (for a named source) the name.
  void Assign(const Ref<IBasicSizeData>& pSource);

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

class TCustomAssocSizeArray : public TConcurrentDictionary<QString, Ref<IBasicSizeData>>,
                              public virtual ICustomAssocSizeArray
{
  using TInherited = TConcurrentDictionary<QString, Ref<IBasicSizeData>>;

public:
  explicit TCustomAssocSizeArray(TAssocSizeArrayOptions pOptions = {});

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  using TInherited::Add;
  using TInherited::GetCount;
  using TInherited::GetKeys;

  // The key rule applies.
  bool TryGetValue(const QString& pKey, Ref<IBasicSizeData>& pValue) override;
  // Also drops the cache.
  void Clear() override;

  void Assign(const Ref<ICustomAssocSizeArray>& Source) override;
  int CompareKeys(const QString& Key1, const QString& Key2, const TShellColumnId& Column) override;
  bool IsEmpty() override;
  int GetCount(bool NonEmptyOnly) override;
  QStringList GetKeys(bool NonEmptyOnly) override;
  void AddSizes(const QString& Key, const Ref<IMetaDataFormatter>& pFormattable) override;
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

  // Replaces the key's entry (key taken as it is). Raises EInvalidArgumentValue for nil.
  virtual void SetEntry(const QString& Key, const Ref<IBasicSizeData>& Data);
  TAssocSizeArrayOptions GetOptions() const noexcept { return fFlags; }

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
  // A new empty array of this class with these options.
  virtual Ref<TCustomAssocSizeArray> CreateEmpty(TAssocSizeArrayOptions pOptions) const;
  virtual Ref<TNamedSizeData> CreateEntry(const QString& pName);
  // The stored form of a caller's key: lower-cased with aoToLower; "(none)" for empty.
  QString StoredKey(const QString& pKey) const;
  // The entry of a stored key, created with pName when missing.
  Ref<IBasicSizeData> GetOrCreateStored(const QString& pStoredKey, const QString& pName);
  // The entry of a caller's key, or nil.
  Ref<IBasicSizeData> FindEntry(const QString& pKey);
  void DropCache() noexcept;

private:
  const TAssocSizeArrayOptions fFlags;
  std::atomic<bool> fFilteredKeysArrayValid{false};
  QStringList fFilteredKeys; // guarded by fLock
};
