// The contracts of the file-age statistics (header only):
// - IFileAges: the upper bounds, in days, of the intervals the file-age statistics sort
//   files into (up to 1 day, up to 1 week, ...); implemented in classification/Qiv.FileAge.h.
//   Interval i holds ages greater than value i-1 and up to value i; the last interval also
//   takes every older age.
// - IFileAgeProvider: whoever answers a set of intervals (scan roots, distributions).
// - IFileAgeDistribution: the sizes of a folder's files (or subtree) per interval. The
//   free-standing distribution is TFileAgeDistribution (classification/Qiv.FileAge.h); a
//   folder node hands out a view over the counters it keeps inline.
//
// Threads: intervals are built and changed on the owner's thread and not changed while
// scans read them. Distributions may be added to from scan threads and read from the main
// thread at once.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/xml/Qiv.XML.Parser.h"
#include "core/xml/Qiv.XMLUtils.FileStream.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QList>
#include <QString>
#include <cstdint>

// A colour as $00BBGGRR.
using TFileAgeColor = uint32_t;

class IFileAges : public virtual IEnumerable<int64_t>
{
public:
  // Makes the set of values equal to pValue's (raises for an empty result).
  virtual void Assign(const Ref<IEnumerable<int64_t>>& pValue) = 0;
  // Inserts at the sorted position; answers -1.
  virtual int Add(int64_t pValue) = 0;
  virtual int GetCount() = 0;
  // "1;7;30" (ascending, no trailing separator).
  virtual QString GetAsString() = 0;
  virtual void SetAsString(const QString& Value) = 0;
  virtual int64_t GetItem(int pIndex) = 0;
  // Same values in the same order.
  virtual bool EqualsTo(const Ref<IEnumerable<int64_t>>& pIntegerList) = 0;
  virtual QString GetLabel(int pIndex) = 0;
  virtual TFileAgeColor GetColor(int pIndex) = 0;
  // pIndex < 0: now; else today 00:00 minus value pIndex days (zero date when negative).
  virtual double FileAgeFromNow(int pIndex) = 0;
  // The first index whose value is at least pValue; Count-1 when none; -1 when empty.
  virtual int GetIndexOfMatchingInterval(int64_t pValue) = 0;
};

// Answers the file-age intervals of a scan root (or of a distribution); nil when the root
// collects no file-age statistics. Implemented by the scan roots.
class IFileAgeProvider : public virtual IInterface
{
public:
  virtual Ref<IFileAges> GetFileAges() = 0;
  virtual void SetFileAges(const Ref<IFileAges>& pFileAges) = 0;
};

// The file count, size and allocated space per file-age interval, in interval order.
// SetFileAges raises EInvalidArgumentValue for nil or empty intervals and resets the
// distribution. The XML form is one empty element whose attributes are, per interval with
// bound d, "Days_<d>" (file count), "Size_<d>" and "Allocated_<d>" in this order; nothing
// is written when every entry is zero. Reading raises EConvertError for a value that is
// no integer.
class IFileAgeDistribution : public virtual IFileAgeProvider, public virtual IXMLSerializable
{
public:
  // Takes pFileAgeDistribution's intervals (resetting), then adds its entries.
  virtual void Assign(const Ref<IFileAgeDistribution>& pFileAgeDistribution) = 0;
  // ReadFromXML from the bytes of a start tag (readers of scan files).
  virtual void ReadFromRawXML(const TXMLRawAttributes& pAttributes) { ReadFromXML(pAttributes.Qt()); }
  // Every entry zero; the intervals stay.
  virtual void Reset() = 0;
  // No intervals, or every entry zero.
  virtual bool IsEmpty() = 0;
  // The number of intervals.
  virtual int GetCount() = 0;
  // Entry i of the other distribution added to (subtracted from) entry i of this one, as
  // far as both have entries; nil changes nothing. Both are expected to share intervals.
  virtual void AddDistribution(const Ref<IFileAgeDistribution>& pFileAgeDistribution) = 0;
  virtual void SubtractDistribution(const Ref<IFileAgeDistribution>& pFileAgeDistribution) = 0;
  // Adds pSizeData (its size, allocated space and file count) to the interval of pItem's
  // date of type pDateType, its age measured from today 00:00 local time. dtNone and
  // dtLastSave raise EUnknownEnumException.
  virtual void AddFile(const Ref<IHierarchicalBase>& pItem, TDateType pDateType,
                       const Ref<IMetaDataFormatter>& pSizeData) = 0;
  // The entries at the moment of the call, in interval order.
  virtual QList<Ref<IBasicSizeData>> GetItems() = 0;
  // Entry pIndex; EArgumentOutOfRangeException outside the intervals.
  virtual Ref<IBasicSizeData> GetItem(int pIndex) = 0;
};
