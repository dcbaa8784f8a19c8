// The trees of the whole-tree benchmarks (exports, scan files, snapshots): the tree given
// on the command line or a small generated one, and a file-system root whose end of scan
// can be waited for (bench/BenchScanRoot.h).
#pragma once

#include "bench/BenchScanRoot.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "model/Qiv.ModelSettings.h"
#include "scanning/Qiv.Roots.FileSystem.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QVariantList>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <mutex>
#include <vector>

// Runs the benchmarks the command line selects; pArguments as TakeTreeArgument left them.
inline void RunBenchmarks(std::vector<char*>& pArguments)
{
  int lCount = static_cast<int>(pArguments.size());
  benchmark::Initialize(&lCount, pArguments.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}

// The first argument that is no option is the tree to read (made absolute); the others go
// to pRest after the program's name, for Google Benchmark. Empty when none is given.
inline QString TakeTreeArgument(int argc, char** argv, std::vector<char*>& pRest)
{
  QString lTreePath;
  pRest = {argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (lTreePath.isEmpty() && argv[i][0] != '-')
      lTreePath = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
    else
      pRest.push_back(argv[i]);
  }
  return lTreePath;
}

// 20 folders with a sub-folder of 50 files each, of 0 to 1813 bytes.
inline void BuildSmallTree(const QString& pPath)
{
  for (int lFolder = 0; lFolder < 20; ++lFolder) {
    const QString lDir = pPath + QStringLiteral("/folder%1/sub").arg(lFolder);
    QDir().mkpath(lDir);
    for (int lFile = 0; lFile < 50; ++lFile) {
      QFile lOut(lDir + QStringLiteral("/file%1.dat").arg(lFile));
      if (lOut.open(QIODevice::WriteOnly))
        lOut.write(QByteArray(lFile * 37, 'x'));
    }
  }
}

// The tree given on the command line, or else a small one built as "tree" in pScratch.
inline QString TreeOrSmallOne(const QString& pGiven, const QString& pScratch)
{
  if (!pGiven.isEmpty())
    return pGiven;
  const QString lTree = pScratch + QStringLiteral("/tree");
  BuildSmallTree(lTree);
  return lTree;
}

// A finished scan of pAddress (a folder, or any address the registered enumerators take)
// through the factory's enumerator for it.
inline Ref<TBenchScanRoot> ScanBenchTree(const QString& pAddress)
{
  Ref<IHierarchicalEnumerator> lEnumerator;
  try {
    lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
        pAddress, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  } catch (const Exception&) {
  }
  const Ref<TBenchScanRoot> lRoot = Make<TBenchScanRoot>(TRootArguments{nullptr, lEnumerator, pAddress});
  lRoot->ScanAndWait();
  return lRoot;
}
