// The scan history as its readers see it: one entry per recorded scan of a root
// (IHistoryData), the entries of one root in date order (IHistoryDataList), what a list
// needs of the document that owns it (IHistoryListOwner), and the document itself
// (IHistoryDocument, a single service of the container that the history registers). The
// scan roots, the settings and the history chart use the document through this header.
#pragma once

#include "core/containers/Qiv.Interfaces.h"
#include "core/time/Qiv.DateTime.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>

// A folder a recorded scan could not read (its path as the tree gives it, and its error):
// the scan is incomplete.
struct THistoryUnreadFolder
{
  QString Path;
  int64_t ErrorCode = 0; // 0: the error has no code
  QString Error;
  bool operator==(const THistoryUnreadFolder&) const = default;
};
using THistoryUnreadFolders = QList<THistoryUnreadFolder>;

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
  // "Date: ..., Size: ..., Files: ...", and for an incomplete scan ", incomplete (N Errors)".
  virtual QString GetDisplayText() = 0;
  virtual TDateTime GetDate() const = 0;
  virtual int64_t GetFreeSpace() const = 0;
  virtual QString GetPatterns() const = 0;
  // The ID of the entry's row in the database; -1 for an entry not from the database.
  virtual int GetTagIndex() const = 0;
  virtual Ref<ISizeData> GetSizeData() = 0;
  // The folders the scan could not read, in the order of its error list; empty for a
  // complete scan.
  virtual THistoryUnreadFolders GetUnreadFolders() const = 0;
  // The scan left folders unread: its totals are below the target's.
  bool IsIncomplete() const { return !GetUnreadFolders().isEmpty(); }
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
  // The history database the lists load from (it need not exist).
  virtual QString HistoryDatabase() = 0;
};

// The program's one scan-history service: it records the finished scans of the roots it
// observes (as IRootObserver of the roots list) through a work item on the global pool,
// keeps one history list per root for the history chart, deletes points, imports and
// exports history files, and serialises every access to the history database with one
// re-entrant lock (BeginRead and BeginWrite take the same lock). A root whose state has
// rsDisposed counts as stopped: every per-root operation does nothing for it (nil, false,
// -1). Any thread; dialogs and notices go through the dialog service.
class IHistoryDocument : public virtual IHistoryListOwner
{
public:
  virtual void BeginRead() = 0;
  virtual void EndRead() = 0;
  // Deletes the point pIndex of pRoot's list as loaded (no refresh) from the database.
  virtual void DeleteHistoryPoint(int pIndex, const Ref<IHierarchicalRoot>& pRoot) = 0;
  // The entry pIndex of pRoot's refreshed list; nil for a stopped root.
  virtual Ref<IHistoryData> GetHistoryData(int pIndex, const Ref<IHierarchicalRoot>& pRoot) = 0;
  // The number of entries of pRoot's refreshed list; -1 for a stopped root; for nil the
  // number of roots that have a list (0 after disposal).
  virtual int GetHistoryCount(const Ref<IHierarchicalRoot>& pRoot) = 0;
  // Records a scan of pRoot with pSizeData's totals, dated now (local time) or pDate. When
  // pSizeData is pRoot's root folder, the folders its scan could not read (IScanErrorProvider)
  // are recorded with it: the scan is incomplete.
  virtual void AddToHistory(const Ref<IHierarchicalRoot>& pRoot, const Ref<IMetaDataFormatter>& pSizeData) = 0;
  virtual void AddToHistory(const Ref<IHierarchicalRoot>& pRoot, const Ref<IMetaDataFormatter>& pSizeData,
                            TDateTime pDate) = 0;
  // Deletes every point of pRoot older than pDate.
  virtual void DeleteHistoryBefore(TDateTime pDate, const Ref<IHierarchicalRoot>& pRoot) = 0;
  // Imports a history database (".sqlite") or a legacy XML history file (".xml"), letter
  // case of the extension ignored; false with pErrorMessage for a file that holds no
  // history or has another extension.
  virtual bool ImportFromFile(const QString& pFileName, QString& pErrorMessage) = 0;
  // Copies the history database to pFileName (the engine's online backup); with
  // pApplyToGlobalOptions pFileName becomes the history database (also when there was none
  // to copy). False with pErrorMessage when the copy failed; the setting then stays.
  virtual bool ExportToFile(const QString& pFileName, bool pApplyToGlobalOptions, QString& pErrorMessage) = 0;
  // Marks pRoot's list for reloading; nil: every list.
  virtual void InvalidateHistory(const Ref<IHierarchicalRoot>& pRoot) = 0;
  // False with pReason when pRoot's scan must not be recorded (its root folder is being
  // removed).
  virtual bool CanAddToHistory(const Ref<IHierarchicalRoot>& pRoot, QString& pReason) = 0;
  // The newest entry of pRoot's list, or nil.
  virtual Ref<IHistoryData> GetLatestHistoryData(const Ref<IHierarchicalRoot>& pRoot) = 0;
  // Whether pRoot's list has an entry less than about 1.97 s away from pDate.
  virtual bool ContainsDate(const Ref<IHierarchicalRoot>& pRoot, TDateTime pDate) = 0;
  // The roots that have a list, with their lists (a snapshot).
  virtual QList<QPair<Ref<IHierarchicalRoot>, Ref<IHistoryDataList>>> GetRootHistoryDictionary() = 0;
  // The number of files of the latest scan of pRoot's target in the history; 0 when the
  // history holds none.
  virtual int64_t LatestScanFileCount(const Ref<IHierarchicalRoot>& pRoot)
  {
    const Ref<IHistoryData> lLatest = GetLatestHistoryData(pRoot);
    return lLatest ? lLatest->GetSizeData()->GetFiles() : 0;
  }
  // Writes a consistent copy of the history database to pFileName through the engine's
  // online backup (the settings' backup copy); nothing when there is no database. Raises
  // the engine's or the file system's error.
  virtual void BackupDatabase(const QString& pFileName) = 0;
};
