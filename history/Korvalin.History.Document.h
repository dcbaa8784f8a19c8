// THistoryDocument: the program's one scan-history service (IHistoryDocument), registered
// in the container as a singleton by RegisterHistoryDocument. It observes the scan roots:
// when a root's scan ends it records the scan in the history database through a
// non-interruptible work item on the global pool; it keeps one history list per root for
// the history chart, deletes points, imports history files (a history database or the
// legacy XML history file), exports the database through the engine's online backup, and
// migrates the legacy XML history file once, when the database does not exist yet.
//
// The history's files are named by the settings snapshot (ScanHistoryDatabase,
// ScanHistoryFile, ShareHistoryFile); a relocation or migration writes the new location
// through IHistorySettings and keeps it for this process until the snapshot says the same.
//
// Threads: recording on pool threads, the rest on the caller's; one re-entrant lock
// serialises every access to the database (other processes are coordinated by SQLite's
// locks and the busy time-out). Notifications of changes (value -1, tvoChanged) go out on
// the thread that made them.
#pragma once

#include "core/containers/Qiv.Generics.Dictionaries.h"
#include "core/containers/Qiv.Generics.HashSet.h"
#include "core/threading/Qiv.Threading.h"
#include "history/Korvalin.DB.SQLiteDatabase.h"
#include "history/Korvalin.History.h"
#include "model/Korvalin.CompareData.h"

#include <QString>
#include <atomic>
#include <mutex>
#include <optional>

// The document's change notifications: value -1 with tvoChanged after each recorded scan
// and each import (the history chart subscribes to redraw).
class IHistoryElementIndexObservable : public virtual IObservable<int>
{
};

// The list of history lists: one per root, two roots being the same when their paths are
// (exact for local paths, letter case ignored for SMB shares, a trailing "/" ignored) and
// either the setting ChartHistoryIgnoreExcludePattern is on or their scan filters have the
// same text. A lookup of a missing root creates its list (empty and invalid) but answers
// false.
class TRootHistoryDictionary : public TConcurrentDictionary<Ref<IHierarchicalRoot>, Ref<IHistoryDataList>>
{
public:
  explicit TRootHistoryDictionary(Ref<IHistoryListOwner> pOwner);
  bool TryGetValue(const Ref<IHierarchicalRoot>& pKey, Ref<IHistoryDataList>& pValue) override;
  // Breaks the cycle of the owner, the dictionary and its lists.
  void DisposeLists();

private:
  const Ref<IHistoryListOwner> fOwner; // the lists' view of the document (no cycle)
};

class THistoryDocument;

// What the lists see of their document: it holds the document without counting it, so
// that the document, its dictionary and the lists form no cycle; once detached (the
// document was disposed) it does nothing and names no database.
class THistoryListOwnerProxy : public TInterfacedObject, public virtual IHistoryListOwner
{
public:
  explicit THistoryListOwnerProxy(THistoryDocument* pDocument)
      : fDocument(pDocument)
  {
  }
  void Detach() { fDocument.store(nullptr, std::memory_order_release); }
  void BeginWrite() override;
  void EndWrite() override;
  Ref<IHistoryDataList> GetRootHistoryList(const Ref<IHierarchicalRoot>& pRoot, bool& pCreated) override;
  QString HistoryDatabase() override;

private:
  std::atomic<THistoryDocument*> fDocument;
};

class THistoryDocument : public TDisposableObject,
                         public virtual IHistoryDocument,
                         public virtual IRootObserver,
                         public virtual IHistoryElementIndexObservable
{
public:
  THistoryDocument();

  // IHistoryListOwner, IHistoryDocument
  void BeginRead() override { Lock(); }
  void EndRead() override { Unlock(); }
  void BeginWrite() override { Lock(); }
  void EndWrite() override { Unlock(); }
  Ref<IHistoryDataList> GetRootHistoryList(const Ref<IHierarchicalRoot>& pRoot, bool& pCreated) override;
  QString HistoryDatabase() override;
  void DeleteHistoryPoint(int pIndex, const Ref<IHierarchicalRoot>& pRoot) override;
  Ref<IHistoryData> GetHistoryData(int pIndex, const Ref<IHierarchicalRoot>& pRoot) override;
  int GetHistoryCount(const Ref<IHierarchicalRoot>& pRoot) override;
  void AddToHistory(const Ref<IHierarchicalRoot>& pRoot, const Ref<IMetaDataFormatter>& pSizeData) override;
  void AddToHistory(const Ref<IHierarchicalRoot>& pRoot, const Ref<IMetaDataFormatter>& pSizeData,
                    TDateTime pDate) override;
  void DeleteHistoryBefore(TDateTime pDate, const Ref<IHierarchicalRoot>& pRoot) override;
  bool ImportFromFile(const QString& pFileName, QString& pErrorMessage) override;
  bool ExportToFile(const QString& pFileName, bool pApplyToGlobalOptions, QString& pErrorMessage) override;
  void InvalidateHistory(const Ref<IHierarchicalRoot>& pRoot) override;
  bool CanAddToHistory(const Ref<IHierarchicalRoot>& pRoot, QString& pReason) override;
  Ref<IHistoryData> GetLatestHistoryData(const Ref<IHierarchicalRoot>& pRoot) override;
  bool ContainsDate(const Ref<IHierarchicalRoot>& pRoot, TDateTime pDate) override;
  QList<QPair<Ref<IHierarchicalRoot>, Ref<IHistoryDataList>>> GetRootHistoryDictionary() override;
  void BackupDatabase(const QString& pFileName) override;

  // IRootObserver: tvoFinished records the root's scan (not a state read from a file),
  // tvoRemove drops its list.
  void Update(const Ref<IHierarchicalRoot>& pRoot, TElementOperation pOperation) override;

  // IHistoryElementIndexObservable (nothing after disposal)
  void Subscribe(const Ref<IObserver<int>>& pObserver) override;
  void Unsubscribe(const Ref<IObserver<int>>& pObserver) override;
  void Notify(const int& pValue, TElementOperation pOperation) override;
  // Releases the observers and the lists.
  void Dispose() override;

  // The history database in force, ensured first: created when missing, or migrated from
  // the legacy XML history file when that exists and the database does not.
  QString SQLiteHistoryDatabase();

  // The scans of a legacy XML history file (document element "SCANS", any letter case),
  // in document order; false when the file is missing, empty, not well-formed or another
  // document. Scan elements without a "path" attribute are left out.
  static bool TryReadAllHistoryData(const QString& pXMLFileName, THistoryPairs& pAllHistoryData);
  // What the history menu's "Import from file" does with the file the user chose: imports
  // it and shows "History file could not be imported." with the reason when it fails.
  static void ImportHistoryFile(const Ref<IHistoryDocument>& pHistoryDocument, const QString& pFileName);
  // What "Export to file" (pApplyToGlobalOptions false) and "Change storage location..."
  // (true) do with the file the user chose; a relocation invalidates every list.
  static void ExportHistoryFile(const Ref<IHistoryDocument>& pHistoryDocument, const QString& pFileName,
                                bool pApplyToGlobalOptions);

private:
  friend class TWriteToHistoryWorkItem;
  // The one lock (re-entrant); dialogs asked for under it are shown when the thread's
  // outermost hold ends.
  void Lock();
  void Unlock();
  struct TLockScope
  {
    explicit TLockScope(THistoryDocument& pDocument)
        : Document(pDocument)
    {
      Document.Lock();
    }
    ~TLockScope() { Document.Unlock(); }
    THistoryDocument& Document;
  };
  // The database file the settings name, or the one this process moved the history to.
  QString ConfiguredDatabase();
  void SetDatabaseLocation(const QString& pFileName, std::optional<bool> pShared);
  void EnsureDatabase(const QString& pFileName);
  void MigrateLegacyFile(const QString& pLegacyFile);
  void QueueForRecording(const Ref<IHierarchicalRoot>& pRoot, TScanCompareType pCompareType);
  Ref<IHistoryDataList> ListOf(const Ref<IHierarchicalRoot>& pRoot);
  void DeleteScan(int64_t pID, const QString& pDatabase);

  std::recursive_mutex fSaveToHistorySynchronizer;
  Ref<TRootHistoryDictionary> fRootHistoryDictionary;
  Ref<TObservable<int>> fObservable;
  const Ref<THistoryListOwnerProxy> fListOwner;
  std::mutex fLocationLock;
  QString fDatabaseOverride; // guarded by fLocationLock
};

// The work item that records one finished scan (not interrupted at shutdown); it counts as
// cancelled when the root's scan is.
class TWriteToHistoryWorkItem : public TBasicWorkItem, public virtual INonInterruptable
{
public:
  TWriteToHistoryWorkItem(const Ref<IHierarchicalRoot>& pRoot, const Ref<IHistoryDocument>& pHistoryDocument,
                          TScanCompareType pCompareType);
  void DoWork() override;

protected:
  void DoWorkDone() override;

private:
  Ref<IHierarchicalRoot> fRoot;
  Ref<IHistoryDocument> fHistoryDocument;
  TScanCompareType fCompareType;
};

// Registers THistoryDocument as the IHistoryDocument singleton of the container.
void RegisterHistoryDocument();
