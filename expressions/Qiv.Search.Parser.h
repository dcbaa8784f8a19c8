// The parser of the search box: turns a query text into a filter-expression tree through
// the lexer and the property functions of its grammar. AND (the blank, plain adjacency)
// binds tighter than OR and ","; brackets group. Each bracket group is parsed with a
// lexer of its own.
//
// A value that its property cannot take (a size or date that does not read, a regular
// expression that does not compile) and a property followed by a conjunction instead of
// its value fail the parse; the reason names the 1-based position of the value in the
// text. So do a quote left open, a bracket without its partner, an empty bracket group and
// AND, OR or "," without a condition on each side, at their own positions.
//
// Bounds on what a user types: at most cMaxQueryLength characters, cMaxNesting levels of
// brackets and cMaxJoinDepth conditions joined by OR; beyond them, and for any other text
// the language cannot take, Parse raises EInvalidArgumentValue "Failed to parse: " and
// the text, the reason as inner exception. The parser holds only its grammar, so parses
// may run on several threads at once.
#pragma once

#include "expressions/Qiv.Search.Lexer.h"

class TExpressionParser : public TInterfacedObject, public virtual IExpressionParser
{
public:
  static constexpr qsizetype cMaxQueryLength = 32 * 1024;
  static constexpr int cMaxNesting = 64;
  static constexpr int cMaxJoinDepth = 1000;

  explicit TExpressionParser(const Ref<ILexerGrammar>& pLexerGrammar);

  Ref<ILexerGrammar> GetLexerGrammar() override { return fLexerGrammar; }
  Ref<IExpression> Parse(const QString& pText) override;

protected:
  // What one parse carries through its recursions.
  struct TParseContext
  {
    int Nesting = 0;      // bracket levels
    int JoinDepth = 0;    // recursions of the joining (brackets and OR chains)
    qsizetype Offset = 0; // where the text being parsed starts in the whole query
  };

  // The state of one text (the whole query or one bracket group).
  struct TTextState
  {
    Ref<TExpressionLexer> Lexer;
    Ref<IExpression> Group;
    TConjunctionFunction GroupFunction;
    bool ReadNext = true;
  };

  // False for the empty text, an end marker without its start and a start marker without
  // its end. Raises for brackets nested deeper than cMaxNesting.
  bool HasBalancedMarkers(const QString& pText);
  // The 0-based place of a value that opens a quote and does not close it; -1 when every
  // quoted value is closed.
  qsizetype UnclosedQuote(const QString& pText);
  // Raises EInvalidArgumentValue with the 1-based position of a bracket that is not closed
  // (the innermost one), of an end bracket without its start, of an empty bracket group or
  // of a conjunction without a condition before or after it.
  void RefuseMalformedStructure(const QString& pText);
  Ref<IExpression> ParseExpression(const QString& pText, TParseContext& pContext);
  void ParseConjunctions(TTextState& pState, Ref<IExpression>& pResult, TParseContext& pContext);
  bool TryConjunctionGroup(TTextState& pState);
  // False when no value could be read. pDefaultPropertyTaken: the token has no property of
  // its own. pValueStart: the 0-based index of the value (or of what stands in its place)
  // in the lexer's text. Raises for a property of its own that a conjunction follows
  // instead of a value.
  bool ReadExpressionToken(TExpressionLexer& pLexer, TExpressionToken& pToken, bool& pDefaultPropertyTaken,
                           qsizetype& pValueStart);
  // Reads the next expression token and builds its condition into pResult (nothing when
  // no value could be read: false). A value its property function refuses raises
  // EInvalidArgumentValue that names its 1-based position in the whole query.
  bool ReadAndBuild(TExpressionLexer& pLexer, const TParseContext& pContext, TExpressionToken& pToken,
                    Ref<IExpression>& pResult);
  // The 0-based index of the first character of the raw text of the end marker that
  // closes the current start marker (the end of the text when there is none).
  qsizetype FindClosingMarker(TExpressionLexer& pLexer);
  Ref<IExpression> CreateExpression(const TExpressionToken& pToken);
  Ref<IExpression> ApplyLanguageProcessing(TExpressionLexer& pLexer, const TExpressionToken& pToken);
  Ref<IExpression> BuildExpression(TExpressionLexer& pLexer, const TExpressionToken& pToken,
                                   bool pDefaultPropertyTaken);
  // A date (or time) in the locale's short forms with a plausible length.
  static bool IsDateText(const QString& pText);

  Ref<ILexerGrammar> fLexerGrammar;
};

// The parser of the search box over its own TDSMLexerGrammar.
class TDSMExpressionParser : public TExpressionParser
{
public:
  explicit TDSMExpressionParser(const TGrammarSettings& pSettings);
};
