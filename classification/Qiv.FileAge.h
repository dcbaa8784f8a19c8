// File-age intervals: the upper bounds, in days, of the intervals the file-age statistics
// sort files into (up to 1 day, up to 1 week, ...). TIntegerList is a sorted list of
// 64-bit integers with a ";"-text form; TDistributionList adds labels and colours;
// TFileAges is the interval list the settings hold (published AsString, the form stored
// in the settings file) and every scan root copies. TFileAgeDistribution is a free-standing
// distribution of sizes over the intervals that owns its entries; TFileAgeRules holds the
// rules every distribution (also a folder node's view over its inline counters) follows.
// The interfaces are the contracts in model/Qiv.FileAge.Interfaces.h.
//
// Interval i holds ages greater than value i-1 and up to value i; the last interval also
// takes every older age. Ages are measured from today 00:00 local time, in days with
// fraction (negative for dates in the future); a file without date falls into the last
// interval.
//
// Threads: built and changed on the owner's thread; the interval lists take no locks and
// are not changed while scans read them. A distribution is added to by many threads and
// read by others at once: see TFileAgeDistribution.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FileTime.h"
#include "model/Qiv.FileAge.Interfaces.h"
#include "model/Qiv.StatisticStore.h"

#include <QList>
#include <QString>
#include <QXmlStreamAttributes>
#include <cstdint>
#include <vector>

// Sorted list of 64-bit integers (ascending; duplicates allowed unless switched off).
class TIntegerList : public TPublishedObject, public virtual IEnumerable<int64_t>
{
  Q_OBJECT
  Q_PROPERTY(QString AsString READ GetAsString WRITE SetAsString)

public:
  TIntegerList() = default;

  Ref<IEnumerator<int64_t>> GetEnumerator() override;
  virtual void Assign(const Ref<IEnumerable<int64_t>>& pValue);
  void Assign(const QList<int64_t>& pValue);
  int Add(int64_t pValue);
  int GetCount() const { return static_cast<int>(fValues.size()); }
  // Raises EArgumentOutOfRangeException outside the list.
  int64_t GetItem(int pIndex) const;
  const QList<int64_t>& Values() const { return fValues; }
  bool EqualsTo(const Ref<IEnumerable<int64_t>>& pIntegerList);
  void Clear() { fValues.clear(); }
  bool Contains(int64_t pValue) const { return fValues.contains(pValue); }

  QString GetAsString() const;
  // Parts that are not integers are skipped and logged.
  virtual void SetAsString(const QString& Value);

protected:
  bool fAllowDuplicates = true;
  QList<int64_t> fValues;
};

// Adds labels and colours; Assign keeps the values common to both lists.
class TDistributionList : public TIntegerList
{
  Q_OBJECT

public:
  TDistributionList() = default;

  using TIntegerList::Assign;
  void Assign(const Ref<IEnumerable<int64_t>>& pValue) override;
  virtual QString GetLabel(int pIndex) = 0;
  // Raises EListError "List index out of bounds (%d)" outside the list.
  TFileAgeColor GetColor(int pIndex) const;
};

class TFileAges : public TDistributionList, public virtual IFileAges
{
  Q_OBJECT

public:
  // The parameterless form (class registry) is the empty list.
  Q_INVOKABLE TFileAges()
      : TFileAges(false)
  {
  }
  explicit TFileAges(bool pInitWithDefaultValues);
  // An empty list, then Assign(pCopyFrom).
  explicit TFileAges(const Ref<IEnumerable<int64_t>>& pCopyFrom);

  static const QList<int64_t>& DefaultValues();

  Ref<IEnumerator<int64_t>> GetEnumerator() override { return TIntegerList::GetEnumerator(); }
  void Assign(const Ref<IEnumerable<int64_t>>& pValue) override { TDistributionList::Assign(pValue); }
  int Add(int64_t pValue) override { return TIntegerList::Add(pValue); }
  int GetCount() override { return TIntegerList::GetCount(); }
  QString GetAsString() override { return TIntegerList::GetAsString(); }
  // Raises EInvalidArgumentValue when no value could be parsed.
  void SetAsString(const QString& Value) override;
  int64_t GetItem(int pIndex) override { return TIntegerList::GetItem(pIndex); }
  bool EqualsTo(const Ref<IEnumerable<int64_t>>& pIntegerList) override { return TIntegerList::EqualsTo(pIntegerList); }
  QString GetLabel(int pIndex) override;
  TFileAgeColor GetColor(int pIndex) override { return TDistributionList::GetColor(pIndex); }
  double FileAgeFromNow(int pIndex) override;
  int GetIndexOfMatchingInterval(int64_t pValue) override;

  // "1 day", "2 weeks", "6 months", "2 years".
  static QString FileAgeLabelFromDays(int pDays);
  // The caption of the date an age is measured from; empty for dtNone.
  static QString DateTypeToStr(TDateType pValue);
  // The intervals named by the "Days_<n>" attributes of a scan file's age distribution
  // element. Raises EInvalidArgumentValue when there is none, EConvertError for a bound
  // that is no integer.
  static Ref<IFileAges> CreateFromXML(const QXmlStreamAttributes& pAttributes);
};

// The rules of a file-age distribution, for every implementation of IFileAgeDistribution.
struct TFileAgeRules
{
  // The bounds of pFileAges in order (empty for nil).
  static std::vector<int64_t> BoundsOf(const Ref<IFileAges>& pFileAges);
  // Raises EInvalidArgumentValue for nil or empty intervals.
  static void CheckFileAges(const Ref<IFileAges>& pFileAges);
  // The date of type pDateType of pItem (0 when the item has none). dtNone and dtLastSave
  // raise EUnknownEnumException.
  static TQivFileTime FileDateOf(IHierarchicalBase& pItem, TDateType pDateType);
  // Per bound b, the file time of local time pToday - b days (pToday: a local midnight):
  // a file dated at or after it is at most b days old. 0 where that lies before 1900.
  static std::vector<uint64_t> LimitsOf(const std::vector<int64_t>& pBounds, TDateTime pToday);
  // The interval of a file dated pDate by the limits of LimitsOf: the first limit the date
  // reaches (future dates: the first interval); the last interval beyond every bound;
  // -1 without limits. A file without date is as old as the day count of pToday.
  static int IntervalOf(const std::vector<uint64_t>& pLimits, TQivFileTime pDate) noexcept;
  // The file count, size and allocated space of pSizeData: its own fields when it is
  // size data, else its plain values of vt_Files, vt_Size and vt_Allocated.
  static TStatisticValues SizesOf(const Ref<IMetaDataFormatter>& pSizeData);
  // Applies the "Days_<d>", "Size_<d>" and "Allocated_<d>" attributes, in attribute order,
  // to pValues (one per bound): "Days_" selects the interval of d and sets its file count;
  // "Size_" and "Allocated_" set the selected interval's sizes (the allocated space also
  // takes the size while it is 0). Other attributes are ignored. Raises EConvertError for a
  // number that is no integer.
  static void ReadValues(const QXmlStreamAttributes& pAttributes, const std::vector<int64_t>& pBounds,
                         std::vector<TStatisticValues>& pValues);
  // The same from the bytes of a start tag.
  static void ReadValues(const TXMLRawAttributes& pAttributes, const std::vector<int64_t>& pBounds,
                         std::vector<TStatisticValues>& pValues);
  // One empty element pTag with Days_<d>, Size_<d>, Allocated_<d> per bound d, in order;
  // nothing without bounds or when every value is zero.
  static void WriteValues(TXMLFileStream& pStream, const QString& pTag, const std::vector<int64_t>& pBounds,
                          const std::vector<TStatisticValues>& pValues);
  // The attributes WriteValues writes, appended to pAttributes; false when it writes nothing.
  static bool AddValueAttributes(TXMLAttributes& pAttributes, const std::vector<int64_t>& pBounds,
                                 const std::vector<TStatisticValues>& pValues);
};

// The element a distribution's WriteToXML writes, made without a stream: a writer that
// makes its text on other threads than the stream's asks for it (dynamic_cast) and writes
// the element itself. The distributions of this program answer it.
class IFileAgeXMLAttributes
{
public:
  virtual ~IFileAgeXMLAttributes() = default;
  // The element's attributes appended to pAttributes; false when WriteToXML writes nothing.
  virtual bool AddXMLAttributes(TXMLAttributes& pAttributes) = 0;
};

// A distribution that owns its entries (one TBasicSizeData per interval, handed out as
// they are). The intervals object is shared with whoever gave it (a root's), not copied.
// Threads: the entries are added to with atomic additions under the shared lock, so scan
// threads adding files never wait for each other; re-creating or resetting the entries,
// and exchanging the intervals, take the lock exclusively. The lock is never held while
// another distribution or the intervals are called.
class TFileAgeDistribution : public TInterfacedObject, public virtual IFileAgeDistribution, public IFileAgeXMLAttributes
{
public:
  // Zero entries for pFileAges (which may be nil: no intervals).
  explicit TFileAgeDistribution(const Ref<IFileAges>& pFileAges);
  // A copy with the same intervals object.
  explicit TFileAgeDistribution(const Ref<IFileAgeDistribution>& pAssignFrom);
  ~TFileAgeDistribution() override;
  // Nil for nil intervals.
  static Ref<IFileAgeDistribution> Construct(const Ref<IFileAges>& pFileAges);
  // Zero entries for pFileAges, then ReadFromXML(pAttributes).
  static Ref<IFileAgeDistribution> CreateFromXML(const Ref<IFileAges>& pFileAges,
                                                 const QXmlStreamAttributes& pAttributes);

  Ref<IFileAges> GetFileAges() override;
  void SetFileAges(const Ref<IFileAges>& pFileAges) override;
  void Assign(const Ref<IFileAgeDistribution>& pFileAgeDistribution) override;
  void Reset() override;
  bool IsEmpty() override;
  int GetCount() override;
  void AddDistribution(const Ref<IFileAgeDistribution>& pFileAgeDistribution) override;
  void SubtractDistribution(const Ref<IFileAgeDistribution>& pFileAgeDistribution) override;
  void AddFile(const Ref<IHierarchicalBase>& pItem, TDateType pDateType,
               const Ref<IMetaDataFormatter>& pSizeData) override;
  QList<Ref<IBasicSizeData>> GetItems() override;
  Ref<IBasicSizeData> GetItem(int pIndex) override;
  void ReadFromXML(const QXmlStreamAttributes& pAttributes) override;
  void ReadFromRawXML(const TXMLRawAttributes& pAttributes) override;
  void WriteToXML(TXMLFileStream& pXMLStream, const QString& pName) override;
  bool AddXMLAttributes(TXMLAttributes& pAttributes) override;

  // The local midnight ages are measured from: set when the entries are made or reset.
  TDateTime Today();

private:
  // pRead applied to the bounds and a copy of the values, which then become the entries'.
  template <class TRead>
  void ReadValuesWith(const TRead& pRead);
  class TEntry;
  // Re-creates the entries when the intervals' count no longer matches them.
  void BringInLine();
  void ChangeBy(const Ref<IFileAgeDistribution>& pOther, int pSign);
  std::vector<TStatisticValues> Values();

  TSlimReaderWriterLock fLock;
  Ref<IFileAges> fFileAges;          // guarded by fLock
  std::vector<int64_t> fBounds;      // the intervals' bounds; guarded by fLock
  std::vector<uint64_t> fLimits;     // the bounds as file times (TFileAgeRules::LimitsOf); fLock
  std::vector<Ref<TEntry>> fEntries; // one per bound; guarded by fLock
  TDateTime fToday = 0;              // guarded by fLock
};
