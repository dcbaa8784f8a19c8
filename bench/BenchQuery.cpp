// The search box's query language: IExpressionParser::Parse and the colouring of a fixed
// 200-character query (properties, operators, brackets, quoted values, a regular
// expression, OR and blanks), and of the same query ten times (2,000 characters) to show
// that the cost grows linearly.
#include "QueryBenchSupport.h"
#include "expressions/Qiv.Search.Parser.h"
#include "expressions/Qiv.Search.Syntax.Colorizing.h"

#include <benchmark/benchmark.h>

namespace {

// 200 characters.
QString Query200()
{
  QString lQuery = QStringLiteral("name:*.log size:>10MB OR ext:tmp (path:program files OR content:\"annual report\") "
                                  "AND modified:>=1/2/2024 name:~^rep[0-9]+ OR attribute:RH cont:budget "
                                  "name:\"q1 notes\" ");
  while (lQuery.size() < 200)
    lQuery += QLatin1Char('x');
  return lQuery.left(200);
}

QString Query2000()
{
  QStringList lParts;
  for (int lIndex = 0; lIndex < 10; ++lIndex)
    lParts.append(Query200().left(199));
  return lParts.join(QLatin1Char(','));
}

void ParseQuery(benchmark::State& pState, const QString& pQuery)
{
  RegisterStandardGroupsOnce();
  const Ref<IExpressionParser> lParser = Make<TDSMExpressionParser>(TGrammarSettings::Default());
  for (auto _ : pState)
    benchmark::DoNotOptimize(lParser->Parse(pQuery));
  pState.counters["chars"] = double(pQuery.size());
}

void ColourQuery(benchmark::State& pState, const QString& pQuery)
{
  RegisterStandardGroupsOnce();
  const Ref<IExpressionParser> lParser = Make<TDSMExpressionParser>(TGrammarSettings::Default());
  const TStringCustomStyleMappingFunction lColouring =
      TDSMSyntaxColorizing::GetColorMapping(lParser->GetLexerGrammar(), TCustomStyleSettings::Create());
  for (auto _ : pState)
    benchmark::DoNotOptimize(lColouring(pQuery));
  pState.counters["chars"] = double(pQuery.size());
}

void BM_ParseQuery200(benchmark::State& pState)
{
  ParseQuery(pState, Query200());
}
void BM_ParseQuery2000(benchmark::State& pState)
{
  ParseQuery(pState, Query2000());
}
void BM_ColourQuery200(benchmark::State& pState)
{
  ColourQuery(pState, Query200());
}
void BM_ColourQuery2000(benchmark::State& pState)
{
  ColourQuery(pState, Query2000());
}

} // namespace

BENCHMARK(BM_ParseQuery200);
BENCHMARK(BM_ParseQuery2000);
BENCHMARK(BM_ColourQuery200);
BENCHMARK(BM_ColourQuery2000);
