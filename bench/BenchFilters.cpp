// Scan filters on the hot path: a 20-pattern include/exclude list (wildcard, regular
// expression, exact and file-group patterns) and a 10-condition filter expression, each
// matched against 1,000,000 names split over 1 and 8 threads that share the one list or
// tree, as the scan threads do. Items per second is the throughput of all threads
// together (wall-clock time).
#include "classification/Qiv.FileGroupPattern.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <QStringList>
#include <benchmark/benchmark.h>
#include <thread>
#include <vector>

namespace {

// Three benchmarks each build one filter, then push the same made-up names through it with
// MatchAll in the timed loop. SampleItems makes the names on first use, and each benchmark calls
// it before its loop so that making them is not measured. MatchAll cuts the names into one range
// per thread, gives each thread its own TBenchItem and adds up the hits after joining. The filter
// is shared, so its Matches runs on several threads at once. This count sets both the sample size
// and the items reported per iteration.
constexpr int cNames = 1000000;

// 1,000,000 distinct names in a few hundred folders, mixed case and extensions, some
// without a dot; made once.
const std::vector<std::pair<QString, QString>>& SampleItems()
{
  // The initializer runs once, on the first call; afterwards the vector is const and never
  // changes, so threads may read it without a lock and pointers to its strings stay valid.
  static const std::vector<std::pair<QString, QString>> lItems = [] {
    static const char* const cStems[] = {"report", "IMG_",   "Thumbs", "readme", "node_", "libQt6Core",
                                         "notes",  "backup", "main",   ".#lock", "photo", "data_export"};
    static const char* const cExtensions[] = {".txt", ".JPG", ".db",  "",     ".tar.gz", ".so",  ".cpp",
                                              ".TMP", ".bak", ".png", ".ini", ".md",     ".zip", ".h"};
    static const char* const cFolders[] = {"/home/user/projects/src/", "/home/user/Pictures/2024/",
                                           "/srv/build/node_modules/pkg/", "/var/tmp/", "/data/archive/old/"};
    std::vector<std::pair<QString, QString>> lResult;
    lResult.reserve(cNames);
    for (int i = 0; i < cNames; ++i) {
      // The remainders by 5 and by 97 have no common factor, so they combine to 485 different
      // folders. For i = 12 the folder is /srv/build/node_modules/pkg/12/.
      const QString lFolder = QString::fromLatin1(cFolders[i % 5]) + QString::number(i % 97) + QLatin1Char('/');
      // The extension advances only after all 12 stems had their turn, so each stem meets each of
      // the 14 extensions (168 combinations); i % 14 would reach only half of them. The number
      // keeps the names distinct: i = 12 gives report12.JPG.
      lResult.emplace_back(lFolder, QString::fromLatin1(cStems[i % 12]) + QString::number(i) +
                                        QString::fromLatin1(cExtensions[(i / 12) % 14]));
    }
    return lResult;
  }();
  return lItems;
}

// One item per thread, pointed at each name in turn (filters keep no reference to an item).
class TBenchItem : public TInterfacedObject, public virtual IHierarchicalBase
{
public:
  // Keeps only the addresses, so moving to the next name copies no string. Both strings must
  // outlive their use here, and this must run before any getter that reads the name or folder, as
  // the pointers start out null.
  void Point(const QString& pFolder, const QString& pName)
  {
    fFolder = &pFolder;
    fName = &pName;
  }

  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    if (pColumn == TViewTypeHelper::ToMetaData(vt_Name))
      return *fName;
    if (pColumn == TViewTypeHelper::ToMetaData(vt_FullPath) || pColumn == TViewTypeHelper::ToMetaData(vt_DisplayPath))
      return GetFullPath();
    if (pColumn == TViewTypeHelper::ToMetaData(vt_Extension)) {
      // The extension starts at the last dot and includes it: report48.tar.gz gives .gz. A name
      // without a dot gives a null string, while .#lock45, whose only dot comes first, is its own
      // extension.
      const qsizetype lDot = fName->lastIndexOf(QLatin1Char('.'));
      return lDot < 0 ? QString() : fName->mid(lDot);
    }
    if (pColumn == TViewTypeHelper::ToMetaData(vt_PathDelimiter))
      return QStringLiteral("/");
    return QString();
  }
  int64_t GetPlainValue(const TShellColumnId& pColumn) override
  {
    // Names with a leading dot, here those of the .#lock stem (one in twelve), get 0x2, the value
    // the attribute condition in SampleExpression is built with.
    if (pColumn == TViewTypeHelper::ToMetaData(vt_Attributes))
      return fName->startsWith(QLatin1Char('.')) ? 0x2 : 0x20;
    if (pColumn == TViewTypeHelper::ToMetaData(vt_Size))
      return fName->size() * 1000;
    return NoPlainValue;
  }
  QString GetObjectName() override { return *fName; }
  // The sample folders end in a slash, so none is added. Each call builds a new string, and that
  // cost is part of the measured time of filters that ask for the path.
  QString GetFullPath() override { return *fFolder + *fName; }
  TAttributes GetAttributes() override
  {
    // Goes through GetPlainValue so that both ways of asking give the same attributes.
    return static_cast<TAttributes>(GetPlainValue(TViewTypeHelper::ToMetaData(vt_Attributes)));
  }
  TQivFileTime GetLastAccessDate() override { return {}; }
  TQivFileTime GetLastChangeDate() override { return {}; }
  // Must stay the same formula as the vt_Size case of GetPlainValue.
  int64_t GetSize() override { return fName->size() * 1000; }
  int64_t GetAllocated() override { return GetSize(); }
  bool IsFolder() override { return false; }
  TMetaDataArray GetAdditionalMetaData() override { return {}; }

private:
  const QString* fFolder = nullptr;
  const QString* fName = nullptr;
};

// Matches every name once, the names split evenly over pThreads threads; answers the matches.
template <typename TMatch>
int64_t MatchAll(int pThreads, const TMatch& pMatch)
{
  const auto& lItems = SampleItems();
  // One slot per thread, sized before the threads start: each thread writes only its own, so no
  // lock is needed.
  std::vector<int64_t> lHits(pThreads, 0);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < pThreads; ++t)
    lThreads.emplace_back([&, t] {
      // Point changes the item, so threads cannot share one.
      Ref<TBenchItem> lItem = Make<TBenchItem>();
      // Multiplying before dividing makes each range begin where the previous one ends, even when
      // the split is uneven: three threads would get 0 to 333333, 333333 to 666666 and 666666 to
      // 1000000, the end not included.
      const size_t lBegin = lItems.size() * t / pThreads;
      const size_t lEnd = lItems.size() * (t + 1) / pThreads;
      // Counted in a local and stored once at the end; neighbouring slots of lHits can share a
      // cache line, and writing them on each hit would slow the threads down.
      int64_t lCount = 0;
      for (size_t i = lBegin; i < lEnd; ++i) {
        lItem->Point(lItems[i].first, lItems[i].second);
        lCount += pMatch(lItem.get()) ? 1 : 0;
      }
      lHits[t] = lCount;
    });
  // The threads use locals of this function by reference, so all must end before it returns;
  // joining also makes their counts visible to the sum below.
  for (std::thread& lThread : lThreads)
    lThread.join();
  int64_t lTotal = 0;
  for (int64_t lCount : lHits)
    lTotal += lCount;
  return lTotal;
}

// 20 patterns: includes and excludes of every class.
Ref<IPatterns> SamplePatternList()
{
  Ref<TPatternList> lList = Make<TPatternList>(false, ptyInclude, true);
  const TShellColumnId lName = TPatternTargetHelper::ToMetaData(ptaObjectName);
  const TShellColumnId lPath = TPatternTargetHelper::ToMetaData(ptaFullPath);
  // Includes: 6 wildcard, 3 regular expressions, 2 exact, 2 file groups.
  for (const char* lMask : {"*.txt", "*.cpp", "*.h", "report*", "*.tar.gz", "*.md"})
    lList->Add(Make<TWildcardPattern>(QString::fromLatin1(lMask), lName, ptyInclude));
  for (const char* lRegEx : {"^IMG_\\d+\\.jpg$", "^libqt6\\w*\\d+\\.so$", "export_\\d{3,}"})
    lList->Add(Make<TRegExPattern>(QString::fromLatin1(lRegEx), lName, ptyInclude));
  lList->Add(Make<TExactPattern>(QStringLiteral("readme1.md"), lName, ptyInclude));
  lList->Add(Make<TExactPattern>(QStringLiteral("Thumbs2.db"), lName, ptyInclude));
  lList->Add(Make<TFileGroupPattern>(QStringLiteral("Images"), ptyInclude));
  lList->Add(Make<TFileGroupPattern>(QStringLiteral("Office"), ptyInclude));
  // Excludes: 3 wildcard, 2 regular expressions, 1 exact, 1 file group.
  for (const char* lMask : {"*.tmp", "*/node_modules/*", "*.bak"})
    lList->Add(Make<TWildcardPattern>(QString::fromLatin1(lMask), lMask[1] == '/' ? lPath : lName, ptyExclude));
  lList->Add(Make<TRegExPattern>(QStringLiteral("^\\.#"), lName, ptyExclude));
  // Not anchored, so it can hit anywhere in the path; one sample in five lies under this folder.
  lList->Add(Make<TRegExPattern>(QStringLiteral("/var/tmp/"), lPath, ptyExclude));
  lList->Add(Make<TExactPattern>(QStringLiteral("desktop.ini"), lName, ptyExclude));
  lList->Add(Make<TFileGroupPattern>(QStringLiteral("Temporary"), ptyExclude));
  return lList;
}

Ref<IExpression> Condition(TViewType pColumn, const char* pValue, TStringOperator pOperator)
{
  return Make<TStringExpression>(TStringExpressionParameters::Create(
      QString::fromLatin1(pValue), pOperator, TViewTypeHelper::ToMetaData(pColumn), false, false, false));
}

// 10 conditions: And(6 conditions, Or(4 name conditions)).
Ref<IExpression> SampleExpression()
{
  using enum TStringOperator;
  // The four alternatives form one operand of the And below, so a name needs just one of them but
  // must also pass the other six conditions. In the sample, report12.JPG contains report, yet its
  // path has /node_modules/ in it and it is rejected.
  Ref<IExpression> lWanted = TMultiExpression::Combine<TExpressionOr>(
      {Condition(vt_Name, "report", Contains), Condition(vt_Name, "img_", StartsWith),
       Condition(vt_Name, "^lib.*\\.so$", MatchesRegEx), Condition(vt_Name, "*.cpp", Matches)});
  return TMultiExpression::Combine<TExpressionAnd>(
      {Condition(vt_Name, "*.tmp", NotMatches), Condition(vt_Extension, ".bak", NotEquals),
       Make<TAttributeExpression>(TAttributes(0x2), true),
       Make<TFileTypeGroupExpression>(QStringLiteral("Temporary"), NotEquals, false),
       Condition(vt_FullPath, "/node_modules/", NotContains), Condition(vt_FullPath, "^/var/tmp/", NotMatchesRegEx),
       lWanted});
}

void BM_PatternList(benchmark::State& pState)
{
  SampleItems();
  Ref<IPatterns> lList = SamplePatternList();
  const int lThreads = static_cast<int>(pState.range(0));
  // Overwritten by each iteration, so the counter shows the hits of a single pass and not a sum
  // over iterations.
  int64_t lHits = 0;
  for (auto _ : pState)
    lHits = MatchAll(lThreads, [&](TBenchItem* pItem) { return lList->Matches(pItem, false); });
  pState.counters["matched"] = static_cast<double>(lHits);
  // The threads divide one set of names, so an iteration counts cNames items whatever the thread
  // count: 3 iterations are 3,000,000 items.
  pState.SetItemsProcessed(pState.iterations() * cNames);
}
// The argument is the number of threads MatchAll starts, not the library's own threading. Real
// time is needed because the benchmark's main thread mostly waits in join, and its CPU time would
// leave out the work of the others.
BENCHMARK(BM_PatternList)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FilterExpression(benchmark::State& pState)
{
  SampleItems();
  Ref<IExpression> lExpression = SampleExpression();
  const int lThreads = static_cast<int>(pState.range(0));
  // Only the value Match counts as a hit; any other result value adds nothing.
  int64_t lHits = 0;
  for (auto _ : pState)
    lHits = MatchAll(
        lThreads, [&](TBenchItem* pItem) { return lExpression->Matches(pItem)->Value() == TMatchResultValue::Match; });
  pState.counters["matched"] = static_cast<double>(lHits);
  pState.SetItemsProcessed(pState.iterations() * cNames);
}
BENCHMARK(BM_FilterExpression)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The file type group condition alone: its compiled masks are read by every thread
// without a lock.
void BM_FileTypeGroupCondition(benchmark::State& pState)
{
  SampleItems();
  // Stands alone, without a tree around it, so the time shows this one condition and not the cost
  // of combining several.
  Ref<IExpression> lCondition =
      Make<TFileTypeGroupExpression>(QStringLiteral("Images"), TStringOperator::Equals, false);
  const int lThreads = static_cast<int>(pState.range(0));
  int64_t lHits = 0;
  for (auto _ : pState)
    lHits = MatchAll(
        lThreads, [&](TBenchItem* pItem) { return lCondition->Matches(pItem)->Value() == TMatchResultValue::Match; });
  pState.counters["matched"] = static_cast<double>(lHits);
  pState.SetItemsProcessed(pState.iterations() * cNames);
}
// The same names are matched with 1 and with 8 threads, so the matched counters of both runs
// should agree and the rates show how the shared condition scales.
BENCHMARK(BM_FileTypeGroupCondition)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
