// SQLite snapshots of a scanned tree: writing the snapshot (files included) and reading it
// back as a scan target: every level of the snapshot enumerated once, each sub-folder
// through its own child enumerator (and connection), as a scan or a fill of the tree does;
// and the statistics every folder of a scanned snapshot answers from the snapshot.
//
// SnapshotRowsFloor is the engine's own share: as many folder and file rows as the tree
// has, their values made before the timing, inserted through the snapshot's tables and
// statements in one transaction on one thread, with the indexes made before the rows
// (0) or after them with the engine's sorter on several threads (1). What the writer
// takes beyond it is the walk's and the values'.
//
//   bench_sqlite_snapshot [TREE] [benchmark options]
//
// TREE: a folder to scan first (for example one built by scripts/make-tree);
// without it a small tree of 20 folders with 50 files each is built in a temporary folder.
// The snapshot goes to a temporary folder that is removed at the end; its size is printed
// as the counter "bytes".
#include "bench/BenchTrees.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.Utils.h"
#include "core/threading/Qiv.Progress.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "enumerators/Qiv.Enumerators.SQLite.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "reports/text/Qiv.Hierarchical.Exporting.SQLite.h"
#include "scanning/Qiv.Roots.FileSystem.h"
#include "sizetree/Korvalin.DataModel.Unloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct TBenchTree
{
  QTemporaryDir Folder;
  Ref<TBenchScanRoot> Root;
  QString Snapshot;
};

TBenchTree* gTree = nullptr;

Ref<IViewTypeColumns> SnapshotColumns()
{
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmSQLite});
  for (TViewType lType : {vt_Name, vt_Size, vt_Allocated, vt_Files, vt_Folders, vt_Owner, vt_LastChange}) {
    lSet->AddColumn(Own(lType), TMediaTypes());
    lSet->GetColumn(Own(lType))->GetMedia()->GetItem(cmSQLite)->SetVisible(true);
  }
  lSet->InvalidateVisibleOrder();
  return lSet;
}

// Enumerates a level and every level below it; the items.
int64_t Walk(const Ref<IHierarchicalEnumerator>& pLevel)
{
  int64_t lItems = 0;
  while (pLevel->Next()) {
    ++lItems;
    if (pLevel->IsFolder())
      lItems += Walk(pLevel->GetChildHierarchicalEnumerator());
  }
  return lItems;
}

void WriteSnapshot(benchmark::State& pState)
{
  for (auto _ : pState) {
    TExportSettings lSettings;
    lSettings.RecursionLevel = TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false,
                                                       THierarchicalObjectTypes{htFolder, htFile}, nullptr);
    lSettings.RootFolder = gTree->Root->GetRootFolder();
    lSettings.Progress = Make<TDummyProgressControl>();
    const Ref<TCustomSQLiteExport> lExporter = Make<TCustomSQLiteExport>(gTree->Snapshot);
    lExporter->PerformExport(lSettings);
    lExporter->Dispose();
  }
  pState.counters["bytes"] = benchmark::Counter(static_cast<double>(QFileInfo(gTree->Snapshot).size()));
  pState.counters["files"] =
      benchmark::Counter(static_cast<double>(gTree->Root->GetRootFolder()->GetPlainValue(Own(vt_Files))));
}

void ReadSnapshot(benchmark::State& pState)
{
  if (!QFileInfo::exists(gTree->Snapshot)) {
    pState.SkipWithError("no snapshot: WriteSnapshot runs first");
    return;
  }
  int64_t lItems = 0;
  for (auto _ : pState)
    lItems = Walk(THierarchicalEnumeratorFactory::CreateForPath(
        TSQLiteEnumerator::ProtocolPrefix() + gTree->Snapshot,
        THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions)));
  pState.counters["items"] = benchmark::Counter(static_cast<double>(lItems));
}

void SnapshotRowsFloor(benchmark::State& pState)
{
  const bool lAfter = pState.range(0) != 0;
  const Ref<IHierarchicalElement> lRoot = gTree->Root->GetRootFolder();
  const int64_t lFiles = std::max<int64_t>(lRoot->GetPlainValue(Own(vt_Files)), 1);
  const int64_t lFolders = std::max<int64_t>(lRoot->GetPlainValue(Own(vt_Folders)) + 1, 1);
  const int64_t lPerFolder = (lFiles + lFolders - 1) / lFolders;
  // Values as the writer binds them: names, paths and date texts.
  std::vector<std::string> lNames(static_cast<size_t>(lFiles));
  std::vector<std::string> lDates(static_cast<size_t>(lFiles) * 3);
  std::vector<std::string> lPaths(static_cast<size_t>(lFolders));
  for (int64_t i = 0; i < lFiles; ++i) {
    lNames[size_t(i)] = "f" + std::to_string(i * 7919 % 1000003) + (i % 5 ? ".txt" : ".h");
    for (int k = 0; k < 3; ++k)
      lDates[size_t(i * 3 + k)] = std::to_string(45000.0 + double((i * 104729 + k * 7) % 1000003) / 997.0);
  }
  for (int64_t d = 0; d < lFolders; ++d)
    lPaths[size_t(d)] = "/bench/d" + std::to_string(d % 97) + "/d" + std::to_string(d) + "/";
  const QString lFile = gTree->Folder.path() + QStringLiteral("/floor.sqlite");
  const auto lIndexes = [](TSQLiteConnection& pConnection) {
    for (int i = SnapshotTableCount - 1; i >= 0; --i)
      if (const QString lSQL = TSnapshotTableHelper::CreateIndexSQL(static_cast<TSnapshotTable>(i)); !lSQL.isEmpty())
        TQIVSQLiteDatabase::ExecuteQuery(lSQL, pConnection);
  };
  for (auto _ : pState) {
    QFile::remove(lFile);
    TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectToDatabase(lFile, true, true);
    TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF"),
                                     *lConnection);
    for (int i = SnapshotTableCount - 1; i >= 0; --i)
      TQIVSQLiteDatabase::ExecuteQuery(TSnapshotTableHelper::CreateTableSQL(static_cast<TSnapshotTable>(i)),
                                       *lConnection);
    {
      TSQLiteTransaction lTransaction(*lConnection);
      if (!lAfter)
        lIndexes(*lConnection);
      TSQLiteQueryPtr lFolder = TQIVSQLiteDatabase::PrepareQuery(GetInsertFolderSQL(), *lConnection);
      TSQLiteQueryPtr lFileRow = TQIVSQLiteDatabase::PrepareQuery(GetInsertFileSQL(), *lConnection);
      int64_t lFile = 0;
      for (int64_t d = 0; d < lFolders; ++d) {
        const int64_t lId = d + 1;
        const std::string& lDate = lDates[size_t(d % lFiles) * 3];
        const int64_t lFolderValues[] = {lId, lId / 10, lId, lId + 3};
        for (int k = 0; k < 4; ++k)
          lFolder->BindInteger(k + 1, lFolderValues[k]);
        lFolder->BindUtf8Kept(5, std::string_view(lPaths[size_t(d)]).substr(7));
        for (int k = 6; k <= 9; ++k)
          lFolder->BindInteger(k, lId * k);
        for (int k = 10; k <= 12; ++k)
          lFolder->BindUtf8Kept(k, lDate);
        lFolder->BindNull(13);
        lFolder->BindInteger(14, 16);
        lFolder->BindUtf8Kept(15, lPaths[size_t(d)]);
        lFolder->Execute();
        for (int64_t j = 0; j < lPerFolder && lFile < lFiles; ++j, ++lFile) {
          lFileRow->BindInteger(1, lFile + 1);
          lFileRow->BindUtf8Kept(2, lNames[size_t(lFile)]);
          lFileRow->BindInteger(3, lId);
          lFileRow->BindInteger(4, lId);
          lFileRow->BindUtf8Kept(5, lDates[size_t(lFile * 3)]);
          lFileRow->BindInteger(6, lFile * 37);
          lFileRow->BindInteger(7, lFile * 40);
          lFileRow->BindUtf8Kept(8, lDates[size_t(lFile * 3 + 1)]);
          lFileRow->BindUtf8Kept(9, lDates[size_t(lFile * 3 + 2)]);
          lFileRow->BindNull(10);
          lFileRow->BindInteger(11, 32);
          lFileRow->BindUtf8Kept(12, lFile % 5 ? ".txt" : ".h");
          lFileRow->Execute();
        }
      }
      lFolder.reset();
      lFileRow.reset();
      if (lAfter) {
        TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("PRAGMA threads = 8"), *lConnection);
        lIndexes(*lConnection);
      }
      lTransaction.Commit();
    }
    TQIVSQLiteDatabase::CloseConnection(lConnection);
  }
  pState.counters["bytes"] = benchmark::Counter(static_cast<double>(QFileInfo(lFile).size()));
  pState.counters["rows"] = benchmark::Counter(static_cast<double>(lFiles + lFolders));
  QFile::remove(lFile);
}

// The folders of a scanned snapshot, at every depth, filled as the tree fills them.
void CollectFolders(const Ref<IHierarchicalElement>& pFolder, QList<Ref<IHierarchicalElement>>& pFolders)
{
  pFolders.append(pFolder);
  const TRecursionLevel lLevel =
      TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false, THierarchicalObjectTypes{htFolder}, nullptr);
  const Ref<IHierarchicalElementEnumerator> lChildren = pFolder->GetEnumeratorFiltered(lLevel)->GetValue();
  while (lChildren && lChildren->MoveNext())
    if (lChildren->GetCurrent()->GetHierarchicalObjectType() == htFolder)
      CollectFolders(lChildren->GetCurrent(), pFolders);
}

// Every folder of a scanned snapshot asked for its extension and owner statistics and its
// file ages: the first time each is read from the snapshot (one aggregate query per
// statistic and folder, per interval for the ages), afterwards the folder's kept answer.
void SnapshotFolderStatistics(benchmark::State& pState)
{
  if (!QFileInfo::exists(gTree->Snapshot)) {
    pState.SkipWithError("no snapshot: WriteSnapshot runs first");
    return;
  }
  const bool lKept = pState.range(0) != 0;
  Ref<TBenchScanRoot> lRoot;
  QList<Ref<IHierarchicalElement>> lFolders;
  auto lOpen = [&] {
    if (lRoot)
      lRoot->Dispose();
    lRoot = ScanBenchTree(TSQLiteEnumerator::ProtocolPrefix() + gTree->Snapshot);
    lFolders.clear();
    CollectFolders(lRoot->GetRootFolder(), lFolders);
  };
  int64_t lKeys = 0;
  auto lAskAll = [&] {
    lKeys = 0;
    for (const Ref<IHierarchicalElement>& lFolder : std::as_const(lFolders)) {
      const Ref<IDistributionProvider> lStatistics = Supports<IDistributionProvider>(lFolder);
      if (const Ref<ICustomAssocSizeArray> lExtensions = lStatistics->GetExtensionSizeArray())
        lKeys += lExtensions->GetKeys(false).size();
      if (const Ref<ICustomAssocSizeArray> lOwners = lStatistics->GetUserSizeArray())
        lKeys += lOwners->GetKeys(false).size();
      benchmark::DoNotOptimize(lStatistics->GetFileAgeDistribution(nullptr, dtNone));
    }
  };
  lOpen();
  if (lKept)
    lAskAll(); // the folders read their statistics once, untimed
  for (auto _ : pState) {
    if (!lKept) {
      pState.PauseTiming();
      lOpen();
      pState.ResumeTiming();
    }
    lAskAll();
  }
  pState.counters["folders"] = benchmark::Counter(static_cast<double>(lFolders.size()));
  pState.counters["keys"] = benchmark::Counter(static_cast<double>(lKeys));
  lRoot->Dispose();
}

BENCHMARK(WriteSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadSnapshot)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0: indexes before the rows; 1: after them.
BENCHMARK(SnapshotRowsFloor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0: read from the snapshot; 1: kept by the folders.
BENCHMARK(SnapshotFolderStatistics)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
  QCoreApplication lApplication(argc, argv);
  std::vector<char*> lArguments;
  QString lTreePath = TakeTreeArgument(argc, argv, lArguments);
  TBenchTree lTree;
  if (!lTree.Folder.isValid())
    return 1;
  lTreePath = TreeOrSmallOne(lTreePath, lTree.Folder.path());
  lTree.Snapshot = lTree.Folder.path() + QStringLiteral("/snapshot.sqlite");
  TNTApiEnumerator::Register();
  TSQLiteEnumerator::Register();
  TFileSystemEnumerator::Register();
  // As in the program: the files an export reads in are let go again behind it.
  RegisterDataModelUnloader();
  TQivGlobalContainer::Build();
  lTree.Root = ScanBenchTree(lTreePath);
  auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
  const Ref<TMediaOptions> lMedia = Make<TMediaOptions>();
  lMedia->GetItem(cmSQLite)->SetUseDetailsViewColumns(false);
  lSettings->MediaOptions = Ref<IMediaOptions>(lMedia);
  lSettings->Columns = SnapshotColumns();
  TModelSettings::SetCurrent(lSettings);
  gTree = &lTree;

  RunBenchmarks(lArguments);
  gTree = nullptr;
  TModelSettings::SetCurrent(nullptr);
  lTree.Root->Dispose();
  return 0;
}
