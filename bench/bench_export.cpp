// CSV, fixed-width text and HTML reports of a scanned tree: rows written per second.
//
//   bench_export [TREE] [benchmark options]
//
// TREE: a folder to scan first (for example one built by scripts/make-tree);
// without it a small tree of 20 folders with 50 files each is built in a temporary folder.
// The reports go to a temporary folder that is removed at the end. The data-model unloader
// is registered as in the program: every export reads the files of the folders ahead of
// the writer and lets them go again as it leaves each folder (the UnloadFiles setting), so
// each row reads the files afresh and the memory stays that of the scanned tree. The
// Prefetch row also has the PrefetchFiles setting on, which without expensive columns
// adds nothing. The export gets the threads the program's settings give it by default
// (one per processor).
#include "bench/BenchTrees.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/Qiv.Progress.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.HTML.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "scanning/Qiv.Roots.FileSystem.h"
#include "settings/Korvalin.Options.h"
#include "sizetree/Korvalin.DataModel.Unloader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <mutex>

namespace {

struct TBenchTree
{
  QTemporaryDir Folder;
  Ref<TBenchScanRoot> Root;
  Ref<IViewTypeColumns> Columns;
};

TBenchTree* gTree = nullptr;

Ref<IViewTypeColumns> ReportColumns()
{
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmText, cmCSV, cmHTML});
  for (TViewType lType : {vt_Name, vt_Size, vt_Allocated, vt_Files, vt_Folders, vt_FullPath}) {
    lSet->AddColumn(Own(lType), TMediaTypes());
    const Ref<IColumn> lColumn = lSet->GetColumn(Own(lType));
    for (TMediaType lMedia : {cmText, cmCSV, cmHTML})
      lColumn->GetMedia()->GetItem(lMedia)->SetVisible(true);
    lColumn->GetMedia()->GetItem(cmText)->SetWidth(lType == vt_FullPath ? 60 : 14);
  }
  lSet->InvalidateVisibleOrder();
  return lSet;
}

template <class TExporter, bool cPrefetch = false>
void ExportTree(benchmark::State& pState)
{
  const std::shared_ptr<const TModelSettings> lFormer = TModelSettings::Current();
  auto lOptions = std::make_shared<TModelSettings>(*lFormer);
  lOptions->PrefetchFiles = cPrefetch;
  TModelSettings::SetCurrent(lOptions);
  const QString lFile = gTree->Folder.path() + QStringLiteral("/report");
  int64_t lRows = 0;
  for (auto _ : pState) {
    TExportSettings lSettings;
    lSettings.RecursionLevel = TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false,
                                                       THierarchicalObjectTypes{htFolder, htFile}, nullptr);
    lSettings.RootFolder = gTree->Root->GetRootFolder();
    lSettings.Presenter = {Ref<IInterface>(Make<TDefaultHierarchicalViewModelProvider>(QString()))};
    lSettings.Progress = Make<TDummyProgressControl>();
    const Ref<TExporter> lExporter = Make<TExporter>(lFile);
    lExporter->SetAppendToFile(false);
    lRows = 0;
    lExporter->SetFilterPredicate([&lRows](const Ref<IMetaDataFormatter>&) {
      ++lRows;
      return true;
    });
    lExporter->PerformExport(lSettings);
    lExporter->Dispose();
  }
  pState.counters["rows"] = benchmark::Counter(static_cast<double>(lRows));
  pState.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(lRows), benchmark::Counter::kIsIterationInvariantRate);
  QFile::remove(lFile);
  TModelSettings::SetCurrent(lFormer);
}

BENCHMARK_TEMPLATE(ExportTree, TCSVExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(ExportTree, TFormattedTextExport)->Unit(benchmark::kMillisecond)->UseRealTime();
// The expandable HTML report of the same rows and columns.
BENCHMARK_TEMPLATE(ExportTree, TDynamicHTMLExport)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_TEMPLATE(ExportTree, TCSVExport, true)
    ->Name("ExportTree<TCSVExport>/Prefetch")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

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
  TNTApiEnumerator::Register();
  TFileSystemEnumerator::Register();
  RegisterDataModelUnloader();
  TQivGlobalContainer::Build();
  lTree.Root = ScanBenchTree(lTreePath);
  lTree.Columns = ReportColumns();
  auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
  const Ref<TMediaOptions> lMedia = Make<TMediaOptions>();
  for (TMediaType lType : {cmText, cmCSV, cmHTML})
    lMedia->GetItem(lType)->SetUseDetailsViewColumns(false);
  lSettings->MediaOptions = Ref<IMediaOptions>(lMedia);
  lSettings->Columns = lTree.Columns;
  // The export's threads as the program sets them by default (the snapshot's own default
  // is a library's).
  lSettings->MaximumThreads = TGlobalOptions::DefaultMaxThreadCount();
  TModelSettings::SetCurrent(lSettings);
  gTree = &lTree;

  RunBenchmarks(lArguments);
  gTree = nullptr;
  TModelSettings::SetCurrent(nullptr);
  lTree.Root->Dispose();
  return 0;
}
