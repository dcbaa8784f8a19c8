// The Excel report of a scanned tree: time per export and the peak memory it adds.
//
//   bench_excel_export [TREE] [benchmark options]
//
// TREE: a folder to scan first (for example one built by scripts/make-tree,
// "make-tree --dirs 100000 --files 100000 DEST"); without it a small tree of 20 folders with
// 50 files each is built in a temporary folder. The workbook goes to a temporary folder that
// is removed at the end. Columns: name, size, allocated size, files, folders, last change
// and full path (links), as an expandable report (row groups).
//
// A first export (not measured) loads the files of the tree. "peak MiB" is the resident
// memory an export added at its highest (the peak resident set is reset before every export
// through /proc/self/clear_refs); "rows" the rows written.
#include "bench/BenchTrees.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/Qiv.Progress.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Excel.h"
#include "scanning/Qiv.Roots.FileSystem.h"
#include "sizetree/Korvalin.DataModel.Unloader.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <fstream>
#include <string>

namespace {

struct TBenchTree
{
  QTemporaryDir Folder;
  Ref<TBenchScanRoot> Root;
};

TBenchTree* gTree = nullptr;

// A value of /proc/self/status in KiB ("VmRSS", "VmHWM").
int64_t StatusKiB(const char* pName)
{
  std::ifstream lStatus("/proc/self/status");
  std::string lLine;
  const std::string lPrefix = std::string(pName) + ":";
  while (std::getline(lStatus, lLine))
    if (lLine.rfind(lPrefix, 0) == 0)
      return std::stoll(lLine.substr(lPrefix.size()));
  return 0;
}

void ResetPeak()
{
  std::ofstream lClear("/proc/self/clear_refs");
  lClear << "5";
}

Ref<IViewTypeColumns> ReportColumns()
{
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmExcel});
  for (TViewType lType : {vt_Name, vt_Size, vt_Allocated, vt_Files, vt_Folders, vt_LastChange, vt_FullPath}) {
    lSet->AddColumn(Own(lType), TMediaTypes());
    lSet->GetColumn(Own(lType))->GetMedia()->GetItem(cmExcel)->SetVisible(true);
  }
  lSet->InvalidateVisibleOrder();
  return lSet;
}

// One export of the tree into pFile.
void ExportOnce(const QString& pFile)
{
  TExportSettings lSettings;
  lSettings.RecursionLevel = TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false,
                                                     THierarchicalObjectTypes{htFolder, htFile}, nullptr);
  lSettings.RootFolder = gTree->Root->GetRootFolder();
  lSettings.Presenter = {Ref<IInterface>(Make<TDefaultHierarchicalViewModelProvider>(QString()))};
  lSettings.Progress = Make<TDummyProgressControl>();
  const Ref<TExcelExport> lExporter = Make<TExcelExport>(pFile, QStringLiteral("Tree"));
  lExporter->SetAppendToFile(false);
  lExporter->PerformExport(lSettings);
  lExporter->Dispose();
}

void ExcelExportTree(benchmark::State& pState)
{
  const QString lFile = gTree->Folder.path() + QStringLiteral("/report.xlsx");
  const Ref<IHierarchicalElement> lRoot = gTree->Root->GetRootFolder();
  const int64_t lRows = lRoot->GetPlainValue(Own(vt_Folders)) + lRoot->GetPlainValue(Own(vt_Files));
  // A first export loads the files of the tree, which then stay: the runs measured see the
  // export's own time and memory.
  ExportOnce(lFile);
  int64_t lPeak = 0;
  for (auto _ : pState) {
    const int64_t lBefore = StatusKiB("VmRSS");
    ResetPeak();
    ExportOnce(lFile);
    lPeak = std::max(lPeak, StatusKiB("VmHWM") - lBefore);
  }
  pState.counters["rows"] = benchmark::Counter(static_cast<double>(lRows));
  pState.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(lRows), benchmark::Counter::kIsIterationInvariantRate);
  pState.counters["peak MiB"] = benchmark::Counter(static_cast<double>(lPeak) / 1024.0);
  pState.counters["file MiB"] = benchmark::Counter(static_cast<double>(QFile(lFile).size()) / 1048576.0);
  QFile::remove(lFile);
}

BENCHMARK(ExcelExportTree)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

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
  auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
  const Ref<TMediaOptions> lMedia = Make<TMediaOptions>();
  TMediaSettings* lExcel = lMedia->GetItem(cmExcel).get();
  lExcel->SetUseDetailsViewColumns(false);
  lExcel->SetExpandableReport(true);
  lExcel->SetUseHyperLinks(hetClickable);
  lSettings->MediaOptions = Ref<IMediaOptions>(lMedia);
  lSettings->Columns = ReportColumns();
  TModelSettings::SetCurrent(lSettings);
  gTree = &lTree;

  RunBenchmarks(lArguments);
  gTree = nullptr;
  TModelSettings::SetCurrent(nullptr);
  lTree.Root->Dispose();
  return 0;
}
