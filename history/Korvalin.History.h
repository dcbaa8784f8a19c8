// The scan history in memory: one entry per recorded scan (THistoryData), the entries of
// one root in date order loaded lazily from the history database (THistoryDataList), their
// date order (THistoryComparer) and the history's error class (EHistoryException).
#pragma once

#include "core/base/Qiv.Exceptions.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "model/Korvalin.History.Interfaces.h"

#include <QString>
#include <atomic>

// The error of the scan history: the message, " In file: " and the database path.
class EHistoryException : public EOSError
{
public:
  EHistoryException(const QString& pMessage, const QString& pFileName)
      : EOSError(pMessage + QStringLiteral(" In file: ") + pFileName)
  {
  }
};

// The suppressible notice that replaces the error message of a database error while the
// history records a scan: missing access rights (the engine's message holds "readonly" or
// "unable to open") or a full disk ("disk is full"); letter case counts. Such an error counts
// as handled: nothing is written and nothing further is shown.
struct THistoryNotice
{
  QString Key;  // the key under which the user suppresses the notice
  QString Text; // the notice's text
};
// True with pNotice set when pError is an engine error of a noticed kind.
bool GetHistoryNotice(const std::exception& pError, THistoryNotice& pNotice);

// What the history shows of a scan that left folders unread: "incomplete (N Errors)",
// with the count of the folders as the status bar counts a scan's errors.
QString IncompleteScanText(const THistoryUnreadFolders& pUnreadFolders);

class THistoryData : public TInterfacedObject, public virtual IHistoryData
{
public:
  // The size data is a copy of pSizeData's size, allocated size, file and folder counts
  // (no compression states); nil gives empty size data. pUnreadFolders: the folders the
  // scan could not read (none for a complete scan).
  THistoryData(int pTagIndex, TDateTime pDate, int64_t pFreeSpace, const QString& pPatterns,
               const Ref<IMetaDataFormatter>& pSizeData, THistoryUnreadFolders pUnreadFolders = {});
  // A copy of pData.
  explicit THistoryData(const Ref<IHistoryData>& pData);

  // Also takes over pData's unread folders: a sum with an incomplete scan is incomplete.
  void Merge(const Ref<IHistoryData>& pData) override;
  void SetValue(const QString& pName, const QString& pValue) override;
  void SetPatternSection(const QString& pName) override;
  QString GetDisplayText() override;
  TDateTime GetDate() const override { return fDate; }
  int64_t GetFreeSpace() const override { return fFreeSpace; }
  QString GetPatterns() const override { return fPatterns; }
  int GetTagIndex() const override { return fTagIndex; }
  Ref<ISizeData> GetSizeData() override;
  THistoryUnreadFolders GetUnreadFolders() const override { return fUnreadFolders; }

private:
  int fTagIndex;
  Ref<ISizeData> fSize;
  int64_t fFreeSpace;
  bool fReadingExclude = false;
  QString fPatterns;
  TDateTime fDate;
  THistoryUnreadFolders fUnreadFolders;
};

// Orders entries by date, earlier first; equal dates compare equal.
class THistoryComparer : public TInterfacedObject, public virtual IComparer<Ref<IHistoryData>>
{
public:
  int Compare(const Ref<IHistoryData>& pLeft, const Ref<IHistoryData>& pRight) override;
};

// The entries of one root. Loading reads the database its owner names (HistoryDatabase)
// under the owner's lock; the aggregate root of all scans sums the
// lists its owner keeps for the roots it groups. Any thread.
class THistoryDataList : public TConcurrentList<Ref<IHistoryData>>, public virtual IHistoryDataList
{
public:
  // Lists are made by Create.
  THistoryDataList(TCreateListKey pKey, const Ref<IComparer<Ref<IHistoryData>>>& pComparer, int pCapacity);

  // An empty, invalid list of pRoot kept by pOwner.
  static Ref<THistoryDataList> Create(const Ref<IHierarchicalRoot>& pRoot, const Ref<IHistoryListOwner>& pOwner);
  // A list of the same root and owner holding copies of pList's entries.
  static Ref<THistoryDataList> Create(const Ref<THistoryDataList>& pList);

  void Assign(const Ref<IHistoryDataList>& pList) override;
  void Merge(const Ref<IHistoryDataList>& pList) override;
  void Invalidate() override { fInvalid.store(true, std::memory_order_release); }
  void Refresh() override;
  QString GetDisplayText() override;
  bool ContainsDate(TDateTime pDate) override;
  Ref<IHistoryData> GetLast() override;
  bool IsInvalid() const override { return fInvalid.load(std::memory_order_acquire); }
  void Dispose() override;

  // Loads pRoot's entries from pFileName (nothing when the file or a table is missing).
  // pPatternText: the filter's text, empty for none. Raises EHistoryException on a read error.
  void LoadFromDatabase(const QString& pFileName, const QString& pPatternText);

private:
  std::atomic<bool> fInvalid{true};
  Ref<IHistoryListOwner> fOwner;
  Ref<IHierarchicalRoot> fRoot;
};
