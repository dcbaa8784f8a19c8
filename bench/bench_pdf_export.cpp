// PDF reports of a scanned tree: time per report, rows and pages per second, and the
// process's peak memory.
//
//   bench_pdf_export [TREE] [benchmark options]
//
// TREE: a folder to scan first (for example one built by scripts/make-tree,
// "make-tree DIR --dirs 100000 --files 0"); without it a small tree of 20 folders with 50
// files each is built in a temporary folder. The report lists the folders of the tree (the
// FoldersOnly row) or its folders and files (the FoldersAndFiles row) with four columns; it
// goes to a temporary folder that is removed at the end. "peak_rss_MiB" is the largest
// resident size of the whole process so far (the scanned tree included); "rss_growth_MiB"
// how much the reports added to what the scan left.
#include "bench/BenchTrees.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/Qiv.Progress.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "presenters/viewmodels/Qiv.ViewModels.Base.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.PDF.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

struct TBenchTree
{
  QTemporaryDir Folder;
  Ref<TBenchScanRoot> Root;
  double RssAfterScanMiB = 0;
};

TBenchTree* gTree = nullptr;

double PeakRssMiB()
{
  rusage lUsage{};
  getrusage(RUSAGE_SELF, &lUsage);
  return static_cast<double>(lUsage.ru_maxrss) / 1024.0;
}

Ref<IViewTypeColumns> ReportColumns()
{
  const Ref<TViewTypeColumns> lSet = Make<TViewTypeColumns>(TMediaTypes{cmScreen, cmPDF});
  for (TViewType lType : {vt_Name, vt_Size, vt_Files, vt_Folders}) {
    lSet->AddColumn(Own(lType), TMediaTypes());
    const Ref<IColumn> lColumn = lSet->GetColumn(Own(lType));
    lColumn->GetMedia()->GetItem(cmPDF)->SetVisible(true);
    lColumn->GetMedia()->GetItem(cmPDF)->SetWidth(lType == vt_Name ? 300 : 100);
  }
  lSet->InvalidateVisibleOrder();
  return lSet;
}

int PageCount(const QString& pFile)
{
  QProcess lInfo;
  lInfo.start(QStringLiteral("pdfinfo"), {pFile});
  if (!lInfo.waitForFinished(600000))
    return -1;
  for (const QByteArray& lLine : lInfo.readAllStandardOutput().split('\n'))
    if (lLine.startsWith("Pages:"))
      return lLine.mid(6).trimmed().toInt();
  return -1;
}

void ExportPdf(benchmark::State& pState, THierarchicalObjectTypes pTypes)
{
  const QString lFile = gTree->Folder.path() + QStringLiteral("/report.pdf");
  int64_t lRows = 0;
  for (auto _ : pState) {
    TExportSettings lSettings;
    lSettings.RecursionLevel = TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false, pTypes, nullptr);
    lSettings.RootFolder = gTree->Root->GetRootFolder();
    lSettings.Presenter = {Ref<IInterface>(Make<TDefaultHierarchicalViewModelProvider>(QStringLiteral("Folders")))};
    lSettings.Progress = Make<TDummyProgressControl>();
    const Ref<TPDFExport> lExporter = Make<TPDFExport>(lFile);
    lExporter->PerformExport(lSettings);
    lExporter->Dispose();
  }
  lRows = gTree->Root->GetRootFolder()->GetPlainValue(Own(vt_Folders));
  if (pTypes.Contains(htFile))
    lRows += gTree->Root->GetRootFolder()->GetPlainValue(Own(vt_Files));
  const int lPages = PageCount(lFile);
  pState.counters["rows"] = benchmark::Counter(static_cast<double>(lRows));
  pState.counters["rows/s"] =
      benchmark::Counter(static_cast<double>(lRows), benchmark::Counter::kIsIterationInvariantRate);
  pState.counters["pages"] = benchmark::Counter(lPages);
  pState.counters["peak_rss_MiB"] = benchmark::Counter(PeakRssMiB());
  pState.counters["rss_growth_MiB"] = benchmark::Counter(PeakRssMiB() - gTree->RssAfterScanMiB);
  pState.counters["file_MiB"] = benchmark::Counter(static_cast<double>(QFileInfo(lFile).size()) / (1024.0 * 1024.0));
  QFile::remove(lFile);
}

BENCHMARK_CAPTURE(ExportPdf, FoldersOnly, THierarchicalObjectTypes{htFolder})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK_CAPTURE(ExportPdf, FoldersAndFiles, THierarchicalObjectTypes{htFolder, htFile})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication lApplication(argc, argv);
  std::vector<char*> lArguments;
  QString lTreePath = TakeTreeArgument(argc, argv, lArguments);
  TBenchTree lTree;
  if (!lTree.Folder.isValid())
    return 1;
  lTreePath = TreeOrSmallOne(lTreePath, lTree.Folder.path());
  TNTApiEnumerator::Register();
  TFileSystemEnumerator::Register();
  TQivGlobalContainer::Build();
  lTree.Root = ScanBenchTree(lTreePath);
  auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
  const Ref<TMediaOptions> lMedia = Make<TMediaOptions>();
  lMedia->GetItem(cmPDF)->SetUseDetailsViewColumns(false);
  lMedia->GetItem(cmPDF)->SetAppendtoFiles(false);
  lMedia->GetItem(cmPDF)->SetHeaderSettings(THeaderSettings{ColumnHeaders, SummaryInformation});
  lMedia->GetItem(cmPDF)->SetPrintMargins(TRect::Create(100, 100, 100, 100));
  lSettings->MediaOptions = Ref<IMediaOptions>(lMedia);
  lSettings->Columns = ReportColumns();
  TModelSettings::SetCurrent(lSettings);
  lTree.RssAfterScanMiB = PeakRssMiB();
  gTree = &lTree;

  RunBenchmarks(lArguments);
  gTree = nullptr;
  TModelSettings::SetCurrent(nullptr);
  lTree.Root->Dispose();
  return 0;
}
