// One file search over a folder through the search engine, as a program of its own, so that
// a script can measure it against fdfind and find (bench/search-vs-fd): the query text is
// parsed by the search box's parser and becomes the basic search (files only), TSearch
// walks the folder on its private pool, and every row of the result list is written out.
//
//   bench_search DIR QUERY          e.g. bench_search /usr 'name:*.so*'
//
// Standard output: the full path of each match, one a line (the file-name bytes as they
// are on disk), then "matches=N first_ms=T rows_bytes=B": the rows, the milliseconds from
// the start of the search to the first row on the result list (-1 without one), and the
// heap bytes the rows hold as the search left them (freed when the list is emptied).
#include "core/composition/Qiv.ServiceLocator.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "expressions/Qiv.Search.Parser.h"
#include "model/Qiv.PresenterIDs.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Resources.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "scanning/Qiv.VizoZorerEvorizizuz.Search.h"
#include "search/engine/Search.Threads.h"
#include "search/settings/Search.Options.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <malloc.h>

namespace {

using TBenchClock = std::chrono::steady_clock;

// Notes when the first row reaches the result list (any worker thread).
class TFirstRowObserver : public TInterfacedObject, public virtual IObserver<Ref<IHierarchicalObject>>
{
public:
  explicit TFirstRowObserver(TBenchClock::time_point pStart)
      : fStart(pStart)
  {
  }
  void Update(const Ref<IHierarchicalObject>&, TElementOperation pOperation) override
  {
    if (pOperation != tvoAdd || fFirstMs.load(std::memory_order_relaxed) >= 0)
      return;
    const auto lElapsed = std::chrono::duration_cast<std::chrono::microseconds>(TBenchClock::now() - fStart);
    double lExpected = -1;
    fFirstMs.compare_exchange_strong(lExpected, double(lElapsed.count()) / 1000.0);
  }
  double FirstMs() const { return fFirstMs.load(); }

private:
  const TBenchClock::time_point fStart;
  std::atomic<double> fFirstMs{-1};
};

// The bytes the heap hands out at the moment (every arena, mapped blocks included).
size_t HeapBytesInUse()
{
  const struct mallinfo2 lInfo = mallinfo2();
  return lInfo.uordblks + lInfo.hblkhd;
}

} // namespace

int main(int argc, char** argv)
{
  RaiseOpenFileLimit();
  // A buffer of its own, so that the first line written allocates nothing the rows' heap
  // figure would see.
  static char sOutput[1 << 16];
  std::setvbuf(stdout, sOutput, _IOFBF, sizeof sOutput);
  QCoreApplication lApp(argc, argv);
  const QStringList lArguments = QCoreApplication::arguments();
  if (lArguments.size() != 3 || !QFileInfo(lArguments[1]).isDir()) {
    std::fprintf(stderr, "usage: bench_search DIR QUERY\n");
    return 2;
  }
  const QString lPath = QDir(lArguments[1]).absolutePath();

  TNTApiEnumerator::Register();
  TFileSystemEnumerator::Register();
  RegisterRootClasses();
  RegisterFileSearch();
  TQivGlobalContainer::Build();

  Ref<IExpression> lTree;
  try {
    lTree = Make<TDSMExpressionParser>(TGrammarSettings::Default())->Parse(lArguments[2]);
  } catch (const Exception& lError) {
    std::fprintf(stderr, "bench_search: %s\n", lError.Message().toUtf8().constData());
    return 2;
  }
  const Ref<TFileSearchOptions> lOptions = TFileSearchOptions::Instance();
  lOptions->ScanPaths = {lPath};
  lOptions->ActiveSearchIDs = {PresenterIDBasicSearch};
  lOptions->BasicSearchOptions()->ExpressionTree = lTree;
  lOptions->BasicSearchOptions()->FilesAndFolders = ffFilesOnly;

  const Ref<ISearchContainer> lContainer = TSearchContainer::Instance();
  const Ref<TSearchResults> lResults = lContainer->SearchCollection()->GetItem(PresenterIDBasicSearch);
  const TBenchClock::time_point lStart = TBenchClock::now();
  const Ref<TFirstRowObserver> lFirstRow = Make<TFirstRowObserver>(lStart);
  const Ref<IObservable<Ref<IHierarchicalObject>>> lObservable =
      Supports<IObservable<Ref<IHierarchicalObject>>>(lResults);
  if (lObservable)
    lObservable->Subscribe(lFirstRow);

  // The end of the walk reaches the main thread through its event loop, as in the program.
  const auto lQuitWhenFinished = [&lApp](const Ref<IInterface>&, TSearchState pState) {
    if (pState == ssFinished)
      QMetaObject::invokeMethod(&lApp, &QCoreApplication::quit, Qt::QueuedConnection);
  };
  const Ref<ISearch> lSearch = lContainer->StartSearch({PresenterIDBasicSearch}, lQuitWhenFinished);
  QCoreApplication::exec();
  if (lObservable)
    lObservable->Unsubscribe(lFirstRow);

  // The rows as the walk left them: what printing works out and keeps (full paths) is not
  // theirs.
  const size_t lWithRows = HeapBytesInUse();
  const int lErrors = lSearch->GetScanErrors() ? lSearch->GetScanErrors()->GetCount() : 0;
  int64_t lMatches = 0;
  {
    const QList<Ref<IHierarchicalObject>> lRows = lResults->ToArray();
    lMatches = lRows.size();
    for (const Ref<IHierarchicalObject>& lRow : lRows) {
      QByteArray lLine = EncodeFileName(lRow->GetFullPath());
      lLine.append('\n');
      std::fwrite(lLine.constData(), 1, size_t(lLine.size()), stdout);
    }
  }
  lResults->Clear();
  const size_t lWithoutRows = HeapBytesInUse();
  if (lErrors > 0)
    std::fprintf(stderr, "bench_search: %d scan errors\n", lErrors);
  std::printf("matches=%lld first_ms=%.1f rows_bytes=%lld\n", static_cast<long long>(lMatches), lFirstRow->FirstMs(),
              static_cast<long long>(lWithRows > lWithoutRows ? lWithRows - lWithoutRows : 0));
  std::fflush(stdout);
  lSearch->Stop();
  TSearchContainer::DisposeInstance();
  return 0;
}
