// The contract of the file-age intervals: the upper bounds, in days, of the intervals the
// file-age statistics sort files into (up to 1 day, up to 1 week, ...). Header only; the
// intervals are implemented in classification/Qiv.FileAge.h. The per-folder distribution
// of sizes over the intervals, when it comes, declares its interface here too.
//
// Interval i holds ages greater than value i-1 and up to value i; the last interval also
// takes every older age.
//
// Threads: built and changed on the owner's thread; not changed while scans read them.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"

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

// The sizes of a folder's subtree by file-age interval (the intervals of the scan's file
// ages), as they were when the distribution was asked for.
class IFileAgeDistribution : public virtual IInterface
{
public:
  // The number of intervals.
  virtual int GetCount() = 0;
  // The file count, size and allocated space of interval pIndex; 0 outside the intervals.
  virtual int64_t GetFiles(int pIndex) = 0;
  virtual int64_t GetSize(int pIndex) = 0;
  virtual int64_t GetAllocated(int pIndex) = 0;
};
