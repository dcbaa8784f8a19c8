// XML scan files of a scanned tree: writing (plain, with the files' own elements, zipped)
// and reading back into a root.
//
//   bench_xml_scan_file [TREE] [--out FOLDER] [benchmark options]
//   bench_xml_scan_file --read FILE
//
// TREE: a folder to scan first (for example one built by scripts/make-tree);
// without it a small tree of 20 folders with 50 files each is built in a temporary folder.
// The default columns of the settings are the XML medium's. The files go to a temporary
// folder that is removed at the end (to FOLDER with --out, where they stay); their sizes are
// printed. --read reads one file and
// prints the root's totals (for measuring the reader's memory on its own).
//
// What is timed: the writes time making the file; the reads time reading the file into a
// root (tokenizing, building the tree, its statistics), not freeing the tree afterwards,
// which runs with the timing paused (as the scan benchmark leaves its tree to the end:
// freeing a million nodes is not reading). --read is timed from the outside as a whole
// process; it leaves the tree to the process's end too.
#include "bench/BenchTrees.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/threading/Qiv.Progress.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "scanfiles/Korvalin.XML.Parser.h"
#include "scanfiles/Qiv.Hierarchical.Exporting.XML.h"
#include "scanning/Qiv.Roots.FileSystem.h"
#include "scanning/Qiv.Roots.List.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.Columns.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct TBenchTree
{
  QTemporaryDir Folder;
  // Where the files go: the temporary folder, or the one given with --out.
  QString Output;
  Ref<TBenchScanRoot> Root;
};

TBenchTree* gTree = nullptr;

QString FileOf(const char* pName)
{
  return gTree->Output + QLatin1Char('/') + QString::fromLatin1(pName);
}

void Write(const QString& pFile, bool pWithFiles)
{
  THierarchicalObjectTypes lTypes{htFolder, htFileCollection};
  if (pWithFiles)
    lTypes.Include(htFile);
  TExportSettings lSettings;
  lSettings.RecursionLevel = TRecursionLevel::Create(Own(vt_DirLevel), 2147483647.0, false, lTypes, nullptr);
  lSettings.RootFolder = gTree->Root->GetRootFolder();
  lSettings.Progress = Make<TDummyProgressControl>();
  const Ref<TCustomXMLExport> lExporter = Make<TCustomXMLExport>(pFile);
  lExporter->PerformExport(lSettings);
  lExporter->Dispose();
}

void WriteScanFile(benchmark::State& pState, const char* pName, bool pWithFiles)
{
  const QString lFile = FileOf(pName);
  for (auto _ : pState)
    Write(lFile, pWithFiles);
  pState.counters["MiB"] = benchmark::Counter(double(QFileInfo(lFile).size()) / (1024.0 * 1024.0));
}

void WriteDefault(benchmark::State& pState)
{
  WriteScanFile(pState, "scan.xml", false);
}
void WriteWithFiles(benchmark::State& pState)
{
  WriteScanFile(pState, "files.xml", true);
}
void WriteZipped(benchmark::State& pState)
{
  WriteScanFile(pState, "scan.xml.zip", false);
}

// Reads pFile into pRoots; answers the root's file count.
int64_t Read(const QString& pFile, const Ref<TDSMCustomRoots>& pRoots)
{
  const Ref<TKVXMLReader> lReader = Make<TKVXMLReader>(Ref<IScanRoots>(pRoots.get()));
  if (const Ref<IHierarchicalRoot> lRoot = lReader->Parse(pFile))
    return lRoot->GetPlainValue(Own(vt_Files));
  std::fprintf(stderr, "%s\n", qPrintable(lReader->LastErrorMessage()));
  return -1;
}

void ReadScanFile(benchmark::State& pState, const char* pName)
{
  const QString lFile = FileOf(pName);
  if (!QFileInfo::exists(lFile))
    Write(lFile, false);
  for (auto _ : pState) {
    const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
    if (Read(lFile, lRoots) < 0)
      pState.SkipWithError("the file could not be read");
    pState.PauseTiming();
    lRoots->Dispose();
    pState.ResumeTiming();
  }
}

void ReadDefault(benchmark::State& pState)
{
  ReadScanFile(pState, "scan.xml");
}
void ReadZipped(benchmark::State& pState)
{
  ReadScanFile(pState, "scan.xml.zip");
}

BENCHMARK(WriteDefault)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(WriteWithFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(WriteZipped)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ReadDefault)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(ReadZipped)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void RegisterRoots()
{
  TNTApiEnumerator::Register();
  TFileSystemEnumerator::Register();
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TBenchScanRoot>(QStringLiteral("file:"));
  RegisterScanRoots();
  TQivGlobalContainer::Build();
}

void PublishDefaultColumns()
{
  auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
  lSettings->MediaOptions = Ref<IMediaOptions>(Make<TMediaOptions>());
  lSettings->Columns = Ref<IViewTypeColumns>(Make<TColumns>());
  TModelSettings::SetCurrent(lSettings);
}

} // namespace

int main(int argc, char** argv)
{
  QCoreApplication lApplication(argc, argv);
  RegisterRoots();
  PublishDefaultColumns();
  if (argc == 3 && QByteArray(argv[1]) == "--read") {
    const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
    const int64_t lFiles = Read(QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath(), lRoots);
    std::printf("files=%lld\n", static_cast<long long>(lFiles));
    std::fflush(stdout);
    // The tree is left to the end of the process, as the scan benchmark leaves its own.
    std::_Exit(lFiles < 0 ? 1 : 0);
  }
  QString lTreePath;
  QString lOutput;
  std::vector<char*> lArguments{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (QByteArray(argv[i]) == "--out" && i + 1 < argc)
      lOutput = QFileInfo(QString::fromLocal8Bit(argv[++i])).absoluteFilePath();
    else if (lTreePath.isEmpty() && argv[i][0] != '-')
      lTreePath = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
    else
      lArguments.push_back(argv[i]);
  }
  TBenchTree lTree;
  if (!lTree.Folder.isValid())
    return 1;
  lTree.Output = lOutput.isEmpty() ? lTree.Folder.path() : lOutput;
  lTreePath = TreeOrSmallOne(lTreePath, lTree.Folder.path());
  lTree.Root = ScanBenchTree(lTreePath);
  gTree = &lTree;

  RunBenchmarks(lArguments);
  for (const char* lName : {"scan.xml", "files.xml", "scan.xml.zip"})
    std::printf("%s: %lld bytes\n", lName, static_cast<long long>(QFileInfo(FileOf(lName)).size()));
  gTree = nullptr;
  lTree.Root->Dispose();
  TModelSettings::SetCurrent(nullptr);
  TQivGlobalContainer::Finalize();
  return 0;
}
