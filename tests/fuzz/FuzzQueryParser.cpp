// libFuzzer target over the search box's query language: every input (read as UTF-8) is
// cut into tokens, coloured and parsed with the search box's default grammar. The raw
// texts of the tokens and the texts of the runs must each join back to the input, and a
// parse must end with a tree, nothing, or the error "Failed to parse: " and the text;
// anything else (another exception, a crash, a hang) is a finding.
//
//   fuzz_query_parser [corpus folder] [libFuzzer options]
//
// Built only by clang (libFuzzer). The query units are built into it, so that the fuzzer
// sees their coverage.
#include "core/composition/Qiv.ServiceLocator.h"
#include "expressions/Qiv.Search.Parser.h"
#include "expressions/Qiv.Search.Syntax.Colorizing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct TFuzzQueryLanguage
{
  TFuzzQueryLanguage()
  {
    TQivGlobalContainer::Build();
    Parser = Make<TDSMExpressionParser>(TGrammarSettings::Default());
    Lexer = Make<TExpressionLexer>(QString(), Parser->GetLexerGrammar());
    Colouring = TDSMSyntaxColorizing::GetColorMapping(Parser->GetLexerGrammar(), TCustomStyleSettings::Create());
  }
  Ref<IExpressionParser> Parser;
  Ref<IExpressionLexer> Lexer;
  TStringCustomStyleMappingFunction Colouring;
};

TFuzzQueryLanguage& Language()
{
  static TFuzzQueryLanguage sLanguage;
  return sLanguage;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
  TFuzzQueryLanguage& lLanguage = Language();
  const QString lText = QString::fromUtf8(reinterpret_cast<const char*>(pData), qsizetype(pSize));

  QString lJoined;
  lLanguage.Lexer->SetBuffer(lText);
  for (bool lMore = true; lMore;) {
    lMore = lLanguage.Lexer->Next();
    lJoined += lLanguage.Lexer->CurrentToken().TokenRawString;
    if (lJoined.size() > lText.size())
      std::abort(); // a token read twice
  }
  if (lJoined != lText)
    std::abort();

  lJoined.clear();
  for (const TStringColorPair& lRun : lLanguage.Colouring(lText))
    lJoined += lRun.first;
  if (lJoined != lText)
    std::abort();

  try {
    lLanguage.Parser->Parse(lText);
  } catch (const EInvalidArgumentValue& lError) {
    if (lError.Message() != QStringLiteral("Failed to parse: ") + lText)
      std::abort();
  }
  return 0;
}
