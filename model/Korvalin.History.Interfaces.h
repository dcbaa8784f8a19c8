// The scan history as its readers see it: one entry per recorded scan of a root
// (IHistoryData), the entries of one root in date order (IHistoryDataList), and what a list
// needs of the document that owns it (IHistoryListOwner).
#pragma once

#include "core/containers/Qiv.Interfaces.h"
#include "core/time/Qiv.DateTime.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QString>
#include <cstdint>

// One recorded scan of one root. Entries are not changed after they are built, except
// through Merge, SetValue and SetPatternSection while one list or reader owns them alone.
class IHistoryData : public virtual IInterface
{
public:
  // Adds pData's size values to this entry; the date becomes pData's when this one is 0 or
  // earlier.
  virtual void Merge(const Ref<IHistoryData>& pData) = 0;
  // By name, letter case ignored: "Date", "Freespace", "pattern"; other names are ignored.
  virtual void SetValue(const QString& pName, const QString& pValue) = 0;
  // "ExcludePatterns" or "IncludePatterns" (letter case ignored) chooses the section that
  // later "pattern" values belong to.
  virtual void SetPatternSection(const QString& pName) = 0;
  // "Date: ..., Size: ..., Files: ...".
  virtual QString GetDisplayText() = 0;
  virtual TDateTime GetDate() const = 0;
  virtual int64_t GetFreeSpace() const = 0;
  virtual QString GetPatterns() const = 0;
  // The ID of the entry's row in the database; -1 for an entry not from the database.
  virtual int GetTagIndex() const = 0;
  virtual Ref<ISizeData> GetSizeData() = 0;
};

// The entries of one root, in date order, loaded lazily from the history database.
class IHistoryDataList : public virtual IConcurrentList<Ref<IHistoryData>>
{
public:
  // Clears the list and appends a copy of every entry of pList in its order.
  virtual void Assign(const Ref<IHistoryDataList>& pList) = 0;
  // Sums pList into this list by date (one curve of several roots).
  virtual void Merge(const Ref<IHistoryDataList>& pList) = 0;
  // The list must be reloaded before it next answers.
  virtual void Invalidate() = 0;
  // Reloads the list when it is invalid.
  virtual void Refresh() = 0;
  // The entries' display texts joined with "; ".
  virtual QString GetDisplayText() = 0;
  // After Refresh: an entry's date is less than about 1.97 s away from pDate.
  virtual bool ContainsDate(TDateTime pDate) = 0;
  // The newest entry (refreshing first when the list is empty); nil when there is none.
  virtual Ref<IHistoryData> GetLast() = 0;
  virtual bool IsInvalid() const = 0;
};

// What a history list needs of the document that owns it: the one lock of the history
// database (re-entrant; readers and writers exclude each other) and the lists of the other
// roots (for the aggregate root that sums them).
class IHistoryListOwner : public virtual IInterface
{
public:
  virtual void BeginWrite() = 0;
  virtual void EndWrite() = 0;
  // The list the owner keeps for pRoot; pCreated tells that it was made by this call (a
  // new list is empty and invalid).
  virtual Ref<IHistoryDataList> GetRootHistoryList(const Ref<IHierarchicalRoot>& pRoot, bool& pCreated) = 0;
};
