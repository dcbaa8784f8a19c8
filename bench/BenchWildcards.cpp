// Costs of the wildcard matchers on the hot path of scans and searches: one mask against
// many names (MatchesSpec, MatchesFileMask), a ";" list of masks (MatchesSpecMultiple and
// a file type group's TPatterns), and the "Matches" operator of a string condition.
// Each iteration matches one name; the names cycle through a fixed sample.
#include "classification/Qiv.PatternMatching.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/shell/Qiv.Shell.Types.SearchOptions.h"
#include "expressions/Qiv.Expressions.h"

#include <QHash>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// A fixed sample of names as a scan meets them: mixed case, several extensions, some
// without a dot, some long.
QStringList SampleNames()
{
  static const char* const cStems[] = {"report",
                                       "IMG_",
                                       "Thumbs",
                                       "readme",
                                       "node_modules",
                                       "libQt6Core.so",
                                       "a_rather_long_file_name_from_a_build_tree_of_some_project"};
  static const char* const cExtensions[] = {".txt", ".JPG", ".db", "", ".tar.gz", ".6.4.2", ".cpp", ".TMP"};
  QStringList lNames;
  for (int i = 0; i < 1024; ++i)
    lNames.append(QString::fromLatin1(cStems[i % 7]) + QString::number(i) +
                  QString::fromLatin1(cExtensions[(i / 7) % 8]));
  return lNames;
}

QStringList SamplePaths()
{
  QStringList lPaths;
  for (const QString& lName : SampleNames())
    lPaths.append(QStringLiteral("/home/user/projects/src/") + lName);
  return lPaths;
}

const char* const cMasks[] = {"*.txt", "r*.t?t", "*.*", "*.", "readme.*", "*"};

template <typename TMatcher>
void RunOverNames(benchmark::State& pState, const QStringList& pNames, TMatcher pMatcher)
{
  qsizetype i = 0;
  int64_t lHits = 0;
  for (auto _ : pState) {
    lHits += pMatcher(pNames[i]) ? 1 : 0;
    if (++i == pNames.size())
      i = 0;
  }
  benchmark::DoNotOptimize(lHits);
  pState.SetItemsProcessed(pState.iterations());
}

void BM_MatchesSpec(benchmark::State& pState)
{
  const QString lMask = QString::fromLatin1(cMasks[pState.range(0)]);
  pState.SetLabel(lMask.toStdString());
  RunOverNames(pState, SampleNames(), [&](const QString& s) { return MatchesSpec(s, lMask); });
}
BENCHMARK(BM_MatchesSpec)->DenseRange(0, 5);

void BM_MatchesFileMask(benchmark::State& pState)
{
  const QString lMask = QString::fromLatin1(cMasks[pState.range(0)]);
  pState.SetLabel(lMask.toStdString());
  RunOverNames(pState, SampleNames(), [&](const QString& s) { return MatchesFileMask(s, lMask); });
}
BENCHMARK(BM_MatchesFileMask)->DenseRange(0, 5);

void BM_MatchesSpecMultiple(benchmark::State& pState)
{
  const QString lMasks = QStringLiteral("*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.tif");
  RunOverNames(pState, SampleNames(), [&](const QString& s) { return MatchesSpecMultiple(s, lMasks, true); });
}
BENCHMARK(BM_MatchesSpecMultiple);

// A list of exclusions on full paths, with the automatic "folder anywhere" masks.
void BM_PatternsMatches(benchmark::State& pState)
{
  TPatterns lPatterns;
  lPatterns.AddStrings(
      {QStringLiteral("*.tmp"), QStringLiteral("*.bak"), QStringLiteral("node_modules"), QStringLiteral("~*")});
  RunOverNames(pState, SamplePaths(), [&](const QString& s) { return lPatterns.Matches(s); });
}
BENCHMARK(BM_PatternsMatches);

// One list matched by several scan threads at once, as a file type group is.
void BM_PatternsMatchesShared(benchmark::State& pState)
{
  static const TPatterns* const sPatterns = [] {
    auto lPatterns = new TPatterns(); // lives for the whole run
    lPatterns->AddStrings(
        {QStringLiteral("*.tmp"), QStringLiteral("*.bak"), QStringLiteral("node_modules"), QStringLiteral("~*")});
    return lPatterns;
  }();
  static const QStringList sPaths = SamplePaths();
  RunOverNames(pState, sPaths, [&](const QString& s) { return sPatterns->Matches(s); });
}
BENCHMARK(BM_PatternsMatchesShared)->Threads(1)->Threads(8)->UseRealTime();

// An item that answers its name column, as far as a string condition reads it.
class TBenchItem : public TInterfacedObject, public virtual IMetaDataFormatter
{
public:
  QString GetFormattedString(const TShellColumnId& pColumn) override
  {
    return pColumn == TViewTypeHelper::ToMetaData(vt_Name) ? fName : QString();
  }
  int64_t GetPlainValue(const TShellColumnId&) override { return NoPlainValue; }
  QString fName;
};

void BM_ExpressionMatches(benchmark::State& pState)
{
  const QString lMask = QString::fromLatin1(cMasks[pState.range(0)]);
  pState.SetLabel(lMask.toStdString());
  Ref<TStringExpression> lCondition = Make<TStringExpression>(TStringExpressionParameters::Create(
      lMask, TStringOperator::Matches, TViewTypeHelper::ToMetaData(vt_Name), false, false, false));
  Ref<TBenchItem> lItem = Make<TBenchItem>();
  RunOverNames(pState, SampleNames(), [&](const QString& s) {
    lItem->fName = s;
    return lCondition->Matches(lItem.get())->Value() == TMatchResultValue::Match;
  });
}
BENCHMARK(BM_ExpressionMatches)->DenseRange(0, 5);

} // namespace
