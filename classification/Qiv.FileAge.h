// File-age intervals: the upper bounds, in days, of the intervals the file-age statistics
// sort files into (up to 1 day, up to 1 week, ...). TIntegerList is a sorted list of
// 64-bit integers with a ";"-text form; TDistributionList adds labels and colours;
// TFileAges is the interval list the settings hold (published AsString, the form stored
// in the settings file) and every scan root copies. Its interface IFileAges is the
// contract in model/Qiv.FileAge.Interfaces.h.
//
// Interval i holds ages greater than value i-1 and up to value i; the last interval also
// takes every older age.
//
// Threads: built and changed on the owner's thread; the lists take no locks and are not
// changed while scans read them.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Qiv.FileAge.Interfaces.h"

#include <QList>
#include <QString>
#include <QXmlStreamAttributes>
#include <cstdint>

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
