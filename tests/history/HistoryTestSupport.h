// Stand-ins for the history tests: a scan root with a path, a state and optional members
// (the aggregate root of all scans), an owner of history lists with the one re-entrant
// lock of the database, a dialog host that records errors and notices, a history-settings
// service that records the moves of the database, and a counter of the document's change
// notifications. The history's files are published through the settings snapshot.
#pragma once

#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/logging/Qiv.Dialogs.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "history/Korvalin.DB.SQLiteDatabase.h"
#include "history/Korvalin.History.Settings.Interfaces.h"
#include "history/Korvalin.History.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "model/Qiv.SizeData.h"
#include "tests/model/HierarchicalTestSupport.h"

#include <QHash>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>

class THistoryTestRoot : public TTestRoot, public virtual IRootEnumerable
{
public:
  explicit THistoryTestRoot(QString pPath, TRootStates pState = 0, QList<Ref<IHierarchicalRoot>> pMembers = {})
      : TTestRoot(std::move(pPath), pState)
      , fMembers(std::move(pMembers))
  {
  }
  QString GetRootTypeName() override { return QStringLiteral("THistoryTestRoot"); }
  Ref<IEnumerator<Ref<IHierarchicalRoot>>> GetEnumerator() override
  {
    return Make<TDeletionSafeEnumerator<Ref<IHierarchicalRoot>>>(fMembers);
  }

private:
  QList<Ref<IHierarchicalRoot>> fMembers;
};

// A root scanned with a filter: it answers the filter's text and the number of objects the
// filter excluded.
class THistoryFilteredRoot : public THistoryTestRoot, public virtual IExpression
{
public:
  THistoryFilteredRoot(QString pPath, QString pFilterText, int64_t pExcludedObjects)
      : THistoryTestRoot(std::move(pPath))
      , fFilterText(std::move(pFilterText))
      , fExcludedObjects(pExcludedObjects)
  {
  }
  int64_t GetPlainValue(const TShellColumnId& pColumn) override
  {
    return pColumn == TShellColumnId{RootColumnsFormatId, 102} ? fExcludedObjects : NoPlainValue;
  }
  QString ToString() override { return GetPath(); }
  QString GetStringRepresentation() override { return fFilterText; }
  void SetActive(bool) override {}
  bool GetActive() const override { return true; }
  bool IsEmpty() override { return false; }
  Ref<IMatchResult> Matches(IMetaDataFormatter*) override { return nullptr; }
  Ref<IMultiExpression> AndWith(const Ref<IExpression>&) override { return nullptr; }
  Ref<IMultiExpression> OrWith(const Ref<IExpression>&) override { return nullptr; }
  QString ToXMLString() override { return {}; }
  QString ToSharePointQuery() override { return {}; }
  QString ToJSONFilter() override { return {}; }
  int GetCost() override { return 0; }
  bool IsEqualTo(IExpression*) override { return false; }

private:
  QString fFilterText;
  int64_t fExcludedObjects;
};

class THistoryTestOwner : public TInterfacedObject, public virtual IHistoryListOwner
{
public:
  void BeginWrite() override { fLock.lock(); }
  void EndWrite() override { fLock.unlock(); }
  Ref<IHistoryDataList> GetRootHistoryList(const Ref<IHierarchicalRoot>& pRoot, bool& pCreated) override
  {
    std::lock_guard lGuard(fListsLock);
    Ref<IHistoryDataList> lList = fLists.value(pRoot.get());
    pCreated = !lList;
    if (pCreated) {
      lList = THistoryDataList::Create(pRoot, Ref<IHistoryListOwner>(this));
      fLists.insert(pRoot.get(), lList);
    }
    return lList;
  }
  QString HistoryDatabase() override { return TModelSettings::Current()->ScanHistoryDatabase; }
  // Breaks the owner-list cycle.
  void Clear()
  {
    std::lock_guard lGuard(fListsLock);
    for (const Ref<IHistoryDataList>& lList : std::as_const(fLists))
      if (const Ref<IDisposable> lDisposable = Supports<IDisposable>(lList))
        lDisposable->Dispose();
    fLists.clear();
  }

private:
  std::recursive_mutex fLock;
  std::mutex fListsLock;
  QHash<IHierarchicalRoot*, Ref<IHistoryDataList>> fLists;
};

// Publishes pDatabase as the history database of the settings snapshot for the life of the
// object, then restores the defaults.
class THistorySettingsScope
{
public:
  explicit THistorySettingsScope(const QString& pDatabase, bool pIgnorePattern = false)
  {
    auto lSettings = std::make_shared<TModelSettings>();
    lSettings->ScanHistoryDatabase = pDatabase;
    lSettings->ChartHistoryIgnoreExcludePattern = pIgnorePattern;
    TModelSettings::SetCurrent(std::move(lSettings));
  }
  ~THistorySettingsScope() { TModelSettings::SetCurrent(nullptr); }
  THistorySettingsScope(const THistorySettingsScope&) = delete;
  THistorySettingsScope& operator=(const THistorySettingsScope&) = delete;
};

// An entry of a scan with these totals.
inline Ref<IHistoryData> HistoryEntry(TDateTime pDate, int64_t pSize, int64_t pAllocated = 0, int64_t pFiles = 0,
                                      int64_t pFreeSpace = 0, const QString& pPatterns = {})
{
  auto lSize = Make<TSizeData>();
  lSize->SetSize(pSize);
  lSize->SetAllocated(pAllocated);
  lSize->SetFiles(pFiles);
  return Make<THistoryData>(-1, pDate, pFreeSpace, pPatterns, lSize);
}

// Records the error dialogs and task dialogs (notices) shown while it is installed, and
// answers task dialogs with their default button.
class THistoryDialogHost : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivTaskDialogHost
{
public:
  void ShowErrorDialog(const QString& pTitle, const QString& pMessage) override
  {
    std::lock_guard lGuard(fLock);
    fErrors.append(pTitle.isEmpty() ? pMessage : pTitle + QStringLiteral(": ") + pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    std::lock_guard lGuard(fLock);
    fNotices.append(pProperties.Title);
    return pProperties.DefaultButton;
  }
  QStringList Errors()
  {
    std::lock_guard lGuard(fLock);
    return fErrors;
  }
  QStringList Notices()
  {
    std::lock_guard lGuard(fLock);
    return fNotices;
  }

private:
  std::mutex fLock;
  QStringList fErrors;
  QStringList fNotices;
};

// The settings a history document reads: the database and the legacy XML file, published
// for the life of the object (then the defaults again).
class THistoryFilesScope
{
public:
  THistoryFilesScope(const QString& pDatabase, const QString& pLegacyFile, bool pShareLegacyFile = false)
  {
    auto lSettings = std::make_shared<TModelSettings>();
    lSettings->ScanHistoryDatabase = pDatabase;
    lSettings->ScanHistoryFile = pLegacyFile;
    lSettings->ShareHistoryFile = pShareLegacyFile;
    TModelSettings::SetCurrent(std::move(lSettings));
  }
  ~THistoryFilesScope() { TModelSettings::SetCurrent(nullptr); }
  THistoryFilesScope(const THistoryFilesScope&) = delete;
  THistoryFilesScope& operator=(const THistoryFilesScope&) = delete;
};

// A history-settings service that keeps what the history moved its database to.
class TRecordedHistorySettings : public TInterfacedObject, public virtual IHistorySettings
{
public:
  void SetScanHistoryDatabase(const QString& pFileName) override { Record(QStringLiteral("database ") + pFileName); }
  void SetShareHistoryDatabase(bool pValue) override
  {
    Record(pValue ? QStringLiteral("shared") : QStringLiteral("not shared"));
  }
  static QStringList Take()
  {
    std::lock_guard lGuard(Lock());
    return std::exchange(Lines(), {});
  }

private:
  static void Record(const QString& pLine)
  {
    std::lock_guard lGuard(Lock());
    Lines().append(pLine);
  }
  static std::mutex& Lock()
  {
    static std::mutex sLock;
    return sLock;
  }
  static QStringList& Lines()
  {
    static QStringList sLines;
    return sLines;
  }
};

// Counts the document's change notifications and lets a test wait for them.
class THistoryChangeCounter : public TInterfacedObject, public virtual IObserver<int>
{
public:
  void Update(const int& pValue, TElementOperation pOperation) override
  {
    std::lock_guard lGuard(fLock);
    if (pValue == -1 && pOperation == tvoChanged)
      ++fCount;
    fChanged.notify_all();
  }
  // Waits until pCount notifications came (a guard, not a timing).
  bool WaitFor(int pCount)
  {
    std::unique_lock lGuard(fLock);
    return fChanged.wait_for(lGuard, std::chrono::seconds(60), [&] { return fCount >= pCount; });
  }
  int Count()
  {
    std::lock_guard lGuard(fLock);
    return fCount;
  }

private:
  std::mutex fLock;
  std::condition_variable fChanged;
  int fCount = 0;
};
