/*
 * Turns a query text into a tree of IExpression conditions by recursive descent over the tokens of
 * a TExpressionLexer. Parse checks the length first, then runs checking passes for open quotes,
 * brackets and conjunctions, each with a lexer of its own, and only then lets ParseExpression
 * build the tree. ParseExpression cuts out the text of a bracket group and parses it anew,
 * ParseConjunctions joins the terms between groups, and ReadAndBuild turns one term into a
 * condition. The first two hand over to each other through TTextState, while TParseContext carries
 * depths and the text offset, so that limits and error positions hold for the whole query.
 */
#include "expressions/Qiv.Search.Parser.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/time/Qiv.FormatSettings.h"
#include "expressions/Qiv.Search.Syntax.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"

// The methods below write no member: what is known about a text lives in the lexers and in the
// states passed by reference. The grammar is shared by all those lexers.
TExpressionParser::TExpressionParser(const Ref<ILexerGrammar>& pLexerGrammar)
    : fLexerGrammar(pLexerGrammar)
{
}

// The settings are not kept here; the base class reads them back through the grammar, where
// SupportBrackets and LanguageProcessing steer the parsing.
TDSMExpressionParser::TDSMExpressionParser(const TGrammarSettings& pSettings)
    : TExpressionParser(Make<TDSMLexerGrammar>(pSettings))
{
}

namespace {

// The 0-based index of the first character of the lexer's current token after its blanks.
qsizetype StartOfCurrentToken(const TExpressionLexer& pLexer)
{
  const QString& lRaw = pLexer.Current().TokenRawString;
  qsizetype lBlanks = 0;
  while (lBlanks < lRaw.size() && lRaw.at(lBlanks) == QLatin1Char(' '))
    ++lBlanks;
  // The raw string ends at the read position, so counting its length back gives its start. A raw
  // string of two blanks and "b" that ends at 4 gives 4 - 3 + 2 = 3, the index of "b".
  return pLexer.ReadPosition() - lRaw.size() + lBlanks;
}

} // namespace

// Returns the 0-based index of the first quote left open, or -1. For the text x "my file the value
// is cut to "my, which lacks the closing quote, and the result is 2; Parse reports it as position
// 3.
qsizetype TExpressionParser::UnclosedQuote(const QString& pText)
{
  const Ref<TExpressionLexer> lLexer = Make<TExpressionLexer>(pText, fLexerGrammar);
  for (;;) {
    lLexer->Next();
    const TLexerToken& lToken = lLexer->Current();
    if (lToken.TokenType == TTokenType::EndOfFileToken)
      return -1;
    // The lexer reads a quoted value up to its closing quote; without one the value is
    // cut at the next blank and keeps its opening quote alone.
    const QString& lValue = lToken.TokenString;
    // A lone quote both starts and ends with the quote character, so the size test is needed to
    // count it as open.
    if (lToken.TokenType == TTokenType::ValueToken && lValue.startsWith(u'"') &&
        (lValue.size() == 1 || !lValue.endsWith(u'"')))
      return StartOfCurrentToken(*lLexer);
  }
}

// Collects the tokens first and judges them afterwards, because a conjunction can only be judged
// by its neighbours on both sides. Throws at the first fault in reading order; brackets still open
// are known only at the end and are reported last.
void TExpressionParser::RefuseMalformedStructure(const QString& pText)
{
  struct TMark
  {
    TTokenType Type;
    QString Text;
    qsizetype Start;
  };
  // The tokens that shape the query; the blank conjunction only separates values.
  std::vector<TMark> lMarks;
  const Ref<TExpressionLexer> lLexer = Make<TExpressionLexer>(pText, fLexerGrammar);
  for (;;) {
    lLexer->Next();
    const TLexerToken& lToken = lLexer->Current();
    if (lToken.TokenType == TTokenType::EndOfFileToken)
      break;
    // Left in the list, the blank conjunction would hide the real neighbours: a blank before a
    // closing bracket could pass for something between the two markers.
    if (lToken.TokenType == TTokenType::ConjunctionToken && lToken.TokenString == QLatin1String(" "))
      continue;
    lMarks.push_back({lToken.TokenType, lToken.TokenString, StartOfCurrentToken(*lLexer)});
  }
  // Does not return, which the callers rely on: pop_back and back below run only on a list that is
  // not empty. The position placeholder comes first in the joined text, so its argument must come
  // first too; the reason's own arguments follow.
  const auto lRefuse = [](qsizetype pStart, const QString& pReason, const QStringList& pArguments = {}) {
    throw EInvalidArgumentValue(
        Format(ResStr("Position %s: ") + pReason, QStringList{QString::number(pStart + 1)} + pArguments));
  };
  std::vector<qsizetype> lOpen; // where the brackets not closed yet start
  for (size_t lIndex = 0; lIndex < lMarks.size(); ++lIndex) {
    const TMark& lMark = lMarks[lIndex];
    const TMark* lBefore = lIndex > 0 ? &lMarks[lIndex - 1] : nullptr;
    const TMark* lAfter = lIndex + 1 < lMarks.size() ? &lMarks[lIndex + 1] : nullptr;
    switch (lMark.Type) {
    case TTokenType::StartMarkerToken:
      if (lAfter && lAfter->Type == TTokenType::EndMarkerToken)
        lRefuse(lMark.Start, ResStr("the brackets that open here hold no condition"));
      lOpen.push_back(lMark.Start);
      break;
    case TTokenType::EndMarkerToken:
      if (lOpen.empty())
        lRefuse(lMark.Start, ResStr("the bracket here closes no open bracket"));
      lOpen.pop_back();
      break;
    case TTokenType::ConjunctionToken:
      // A word that begins with a conjunction is cut after it by the lexer ("ANDROID"):
      // no conjunction written by the user.
      if (lAfter && lAfter->Start == lMark.Start + lMark.Text.size() && lAfter->Type == TTokenType::ValueToken)
        break;
      // After a property the conjunction stands for its value; that case has its own
      // reason when the value is read.
      if (!lBefore || lBefore->Type == TTokenType::StartMarkerToken || lBefore->Type == TTokenType::ConjunctionToken)
        lRefuse(lMark.Start, ResStr("\"%s\" has no condition before it"), {lMark.Text});
      // In "a AND" nothing follows the conjunction at index 2, so position 3 is reported.
      if (!lAfter || lAfter->Type == TTokenType::EndMarkerToken || lAfter->Type == TTokenType::ConjunctionToken)
        lRefuse(lMark.Start, ResStr("\"%s\" has no condition after it"), {lMark.Text});
      break;
    default: break;
    }
  }
  // Reports the bracket opened last among those still open: in "((a)" the closing bracket pairs
  // with the second one, which leaves index 0 and position 1.
  if (!lOpen.empty())
    lRefuse(lOpen.back(), ResStr("the bracket that opens here is not closed"));
}

// Returns null when the text yields no condition. Argument and conversion errors leave as one
// EInvalidArgumentValue that names the whole query and keeps the cause as its inner exception;
// other exceptions pass through unchanged.
Ref<IExpression> TExpressionParser::Parse(const QString& pText)
{
  // Must be called inside a catch block, since std::current_exception() is null outside one and
  // the cause would be lost.
  const auto lFailed = [&pText]() {
    EInvalidArgumentValue lError(ResStr("Failed to parse: ") + pText);
    lError.SetInnerException(std::current_exception());
    return lError;
  };
  try {
    // Stands before the passes below, so that an overlong text is refused before a lexer reads it.
    if (pText.size() > cMaxQueryLength)
      throw EInvalidArgumentValue(Format(ResStr("The query has %s characters; at most %s are searched for."),
                                         {QString::number(pText.size()), QString::number(cMaxQueryLength)}));
    // A quote left open would make its words conditions of their own.
    if (const qsizetype lQuote = UnclosedQuote(pText); lQuote >= 0)
      throw EInvalidArgumentValue(
          Format(ResStr("Position %s: the quote that starts here is not closed"), {QString::number(lQuote + 1)}));
    // Brackets that do not pair and conjunctions without a condition on each side.
    RefuseMalformedStructure(pText);
    // Unpaired brackets have been refused above, so what comes back false here is the empty text,
    // which gives a null expression. The call is still needed for its limit on nesting, which it
    // enforces by throwing.
    if (fLexerGrammar->GetSettings().SupportBrackets && !HasBalancedMarkers(pText))
      return {};
    TParseContext lContext;
    return ParseExpression(pText, lContext);
  } catch (const EInvalidArgumentValue&) {
    throw lFailed();
  } catch (const EConvertError&) {
    throw lFailed(); // a size or date the readers refuse
  }
}

bool TExpressionParser::HasBalancedMarkers(const QString& pText)
{
  if (pText.isEmpty())
    return false;
  // Reading token by token finds the same markers as peeking further and further ahead
  // (only the blank conjunction depends on the current token), in one pass.
  const Ref<TExpressionLexer> lLexer = Make<TExpressionLexer>(pText, fLexerGrammar);
  int lDepth = 0;
  int lDeepest = 0;
  for (;;) {
    lLexer->Next();
    const TLexerToken& lToken = lLexer->Current();
    // The depth is lowered only for an end marker, as the && comes first; below zero a bracket
    // closes before one opens, and later tokens cannot mend that. For "((a))" lDeepest ends at 2
    // and lDepth at 0.
    if (lToken.TokenType == TTokenType::StartMarkerToken)
      lDeepest = std::max(lDeepest, ++lDepth);
    else if (lToken.TokenType == TTokenType::EndMarkerToken && --lDepth < 0)
      return false;
    else if (lToken.TokenType == TTokenType::EndOfFileToken)
      break;
  }
  if (lDepth != 0)
    return false;
  if (lDeepest > cMaxNesting)
    throw EInvalidArgumentValue(Format(ResStr("Brackets are nested %s levels deep; at most %s levels are allowed."),
                                       {QString::number(lDeepest), QString::number(cMaxNesting)}));
  return true;
}

// Each turn either takes a bracket group or lets ParseConjunctions run until it meets the next
// group or finds no further term. The depth counters are not restored when an exception passes,
// which is harmless because the context belongs to one Parse call and ends with it.
Ref<IExpression> TExpressionParser::ParseExpression(const QString& pText, TParseContext& pContext)
{
  if (pContext.Nesting > cMaxNesting)
    throw EInvalidArgumentValue(
        Format(ResStr("Brackets are nested deeper than %s levels."), {QString::number(cMaxNesting)}));
  const bool lSupportBrackets = fLexerGrammar->GetSettings().SupportBrackets;
  TTextState lState;
  lState.Lexer = Make<TExpressionLexer>(QString(), fLexerGrammar);
  lState.Lexer->SetBuffer(pText);
  TExpressionLexer& lLexer = *lState.Lexer;
  Ref<IExpression> lResult;
  for (;;) {
    // ReadNext is false only when TryConjunctionGroup stopped on a start marker; reading on then
    // would skip the bracket. It holds for one turn and is set back at once.
    if (lState.ReadNext && !lLexer.Next())
      break;
    lState.ReadNext = true;
    if (lSupportBrackets && lLexer.Current().TokenType == TTokenType::StartMarkerToken) {
      const qsizetype lStart = lLexer.ReadPosition(); // right after the start marker
      const qsizetype lEnd = FindClosingMarker(lLexer);
      lLexer.MoveTo(int(lEnd) + 1); // the end marker becomes the current token
      ++pContext.Nesting;
      // A group deepens the recursion as an OR does, so it also counts towards cMaxJoinDepth,
      // which ParseConjunctions checks.
      ++pContext.JoinDepth;
      // The inner text is parsed from index 0 again, so its start is added for error positions. In
      // "((a))" each level adds 1, and a fault in "a" at inner index 0 is reported at 2 + 0 + 1 =
      // 3.
      pContext.Offset += lStart;
      lState.Group = ParseExpression(pText.mid(lStart, lEnd - lStart), pContext);
      pContext.Offset -= lStart;
      --pContext.Nesting;
      --pContext.JoinDepth;
    }
    if (!lResult) {
      if (lState.Group) {
        lResult = lState.Group;
        lState.Group = nullptr;
        lState.GroupFunction = nullptr;
        lLexer.Next(); // past the end marker
      } else {
        TExpressionToken lToken;
        if (!ReadAndBuild(lLexer, pContext, lToken, lResult))
          break;
      }
      if (!lResult)
        break; // a first term without condition leaves the text without expression
    }
    if (lState.Group) {
      // No function is set when a group directly follows another group's end marker, as "(c)" in
      // "(a)(b)(c)"; the default conjunction joins it then.
      const TConjunctionFunction lJoin =
          lState.GroupFunction ? lState.GroupFunction
                               : fLexerGrammar->GetConjunctions()->GetDefaultConjunction().ConjunctionFunction;
      lResult = lJoin(lResult, lState.Group);
      lState.Group = nullptr;
      lState.GroupFunction = nullptr;
      continue; // the next turn moves past the group's end marker
    }
    ParseConjunctions(lState, lResult, pContext);
  }
  return lResult;
}

// Joins terms to pResult until no term is left or a group begins. For "a OR b c" the call for "a"
// reads "b", the nested call joins "c" to "b", and only then is "a" joined with the outcome. A
// chain of ORs therefore nests to the right, one level of recursion for each OR.
void TExpressionParser::ParseConjunctions(TTextState& pState, Ref<IExpression>& pResult, TParseContext& pContext)
{
  const Ref<IConjunctions> lConjunctions = fLexerGrammar->GetConjunctions();
  for (;;) {
    // The test does not move the lexer, so every nested call sees the same group in turn and
    // returns too. ParseExpression then joins the group to all that was read before it.
    if (TryConjunctionGroup(pState))
      return;
    TExpressionToken lToken;
    Ref<IExpression> lExpression;
    if (!ReadAndBuild(*pState.Lexer, pContext, lToken, lExpression))
      return;
    if (!lConjunctions->IsDefaultConjunction(lToken.TokenConjunction)) {
      // What follows joined by the default conjunction binds to this term first.
      if (++pContext.JoinDepth > cMaxJoinDepth)
        throw EInvalidArgumentValue(
            Format(ResStr("The query joins more than %s conditions with OR."), {QString::number(cMaxJoinDepth)}));
      ParseConjunctions(pState, lExpression, pContext);
      --pContext.JoinDepth;
    }
    const TConjunctionFunction lJoin = lConjunctions->GetFunction(lToken.TokenConjunction);
    // pResult can be null in a nested call, when the term before had a property without a
    // function; the next term then takes its place.
    pResult = pResult ? lJoin(pResult, lExpression) : lExpression;
  }
}

// Tells whether a group comes next and notes how to join it. In "a AND (b)" the conjunction stays
// the current token and ReadNext stays true, so the next turn of ParseExpression moves onto the
// bracket.
bool TExpressionParser::TryConjunctionGroup(TTextState& pState)
{
  if (!fLexerGrammar->GetSettings().SupportBrackets)
    return false;
  const TLexerToken& lCurrent = pState.Lexer->Current();
  if (lCurrent.TokenType == TTokenType::ConjunctionToken &&
      pState.Lexer->Peek(1).TokenType == TTokenType::StartMarkerToken) {
    pState.GroupFunction = fLexerGrammar->GetConjunctions()->GetFunction(lCurrent.TokenString);
    return true;
  }
  if (lCurrent.TokenType == TTokenType::StartMarkerToken) {
    pState.GroupFunction = fLexerGrammar->GetConjunctions()->GetDefaultConjunction().ConjunctionFunction;
    pState.ReadNext = false; // the start marker is the current token already
    return true;
  }
  return false;
}

// Returns false when no term could be read. A true result can still come with a null pResult,
// since CreateExpression may give none.
bool TExpressionParser::ReadAndBuild(TExpressionLexer& pLexer, const TParseContext& pContext, TExpressionToken& pToken,
                                     Ref<IExpression>& pResult)
{
  // Declared outside the try block because the handler needs it: ReadExpressionToken updates it as
  // it goes, so it points at the part being read when something throws.
  qsizetype lValueStart = 0;
  try {
    bool lDefaultProperty = false;
    if (!ReadExpressionToken(pLexer, pToken, lDefaultProperty, lValueStart))
      return false;
    pResult = BuildExpression(pLexer, pToken, lDefaultProperty);
    return true;
  } catch (const Exception& lError) {
    // Only a value that cannot be read gets a position; any other exception goes on as it is.
    if (!dynamic_cast<const EConvertError*>(&lError) && !dynamic_cast<const EInvalidArgumentValue*>(&lError))
      throw;
    EInvalidArgumentValue lAtValue(
        Format(ResStr("Position %s: %s"), {QString::number(pContext.Offset + lValueStart + 1), lError.Message()}));
    lAtValue.SetInnerException(std::current_exception());
    throw lAtValue;
  }
}

// Reads an optional conjunction, property and operator, then the value, filling absent parts with
// the grammar's defaults. Returns whether a value was read. After a value token the lexer stands
// on the first token behind the term, where ParseConjunctions and ApplyLanguageProcessing go on.
bool TExpressionParser::ReadExpressionToken(TExpressionLexer& pLexer, TExpressionToken& pToken,
                                            bool& pDefaultPropertyTaken, qsizetype& pValueStart)
{
  pToken.Initialize();
  pDefaultPropertyTaken = false;
  bool lValueRead = false;
  pValueStart = StartOfCurrentToken(pLexer);
  if (pLexer.Current().TokenType == TTokenType::EndOfFileToken)
    return false;

  if (pLexer.Current().TokenType == TTokenType::ConjunctionToken) {
    pToken.TokenConjunction = pLexer.Current().TokenString;
    if (!pLexer.Next())
      return false;
  } else {
    pToken.TokenConjunction = fLexerGrammar->GetConjunctions()->GetDefaultConjunction().Identifiers.value(0);
  }

  bool lOwnProperty = false;
  if (pLexer.Current().TokenType == TTokenType::PropertyToken) {
    pToken.TokenProperty = pLexer.Current().TokenString;
    lOwnProperty = true;
    if (!pLexer.Next())
      return false;
  } else {
    pToken.TokenProperty = fLexerGrammar->GetProperties()->GetDefaultProperty().Identifier;
    pDefaultPropertyTaken = true;
  }

  pValueStart = StartOfCurrentToken(pLexer);
  if (pLexer.Current().TokenType == TTokenType::OperatorToken) {
    pToken.TokenOperator = pLexer.Current().TokenString;
    // Only the first operator of a run is the operator; the further ones are text of the value.
    // That is why a term may have a value even if the text ends right after them.
    while (pLexer.Peek(1).TokenType == TTokenType::OperatorToken) {
      pLexer.Next();
      pToken.TokenValue += pLexer.Current().TokenRawString;
      lValueRead = true;
    }
    if (!pLexer.Next()) {
      pToken.TokenValue = pToken.TokenValue.trimmed();
      return lValueRead;
    }
    pValueStart = StartOfCurrentToken(pLexer);
  } else {
    pToken.TokenOperator = fLexerGrammar->GetOperators()->GetDefaultOperator().Identifier;
  }

  // A conjunction where the value of a property should stand (a value in capitals that
  // begins with AND or OR is cut there): the rest of the text would otherwise be dropped.
  if (lOwnProperty && !lValueRead && pLexer.Current().TokenType == TTokenType::ConjunctionToken &&
      pLexer.Current().TokenString != QLatin1String(" "))
    throw EInvalidArgumentValue(Format(ResStr("The property \"%s\" has no value: \"%s\" is a conjunction here (write "
                                              "the value in double quotes)."),
                                       {pToken.TokenProperty, pLexer.Current().TokenString}));

  if (pLexer.Current().TokenType == TTokenType::ValueToken) {
    // Raw strings keep the blanks between the pieces, which the trimmed end result would otherwise
    // lack inside the value. The blank conjunction is no value token and ends the run.
    pToken.TokenValue += pLexer.Current().TokenRawString;
    lValueRead = true;
    while (pLexer.Peek(1).TokenType == TTokenType::ValueToken) {
      pLexer.Next();
      pToken.TokenValue += pLexer.Current().TokenRawString;
    }
    pLexer.Next();
  }
  pToken.TokenValue = pToken.TokenValue.trimmed();
  return lValueRead;
}

// Finds the end of the group by peeking, so the lexer stays on the start marker. Adding up raw
// lengths works only because they include the blanks. In "((a))" it starts at 1, passes "(", "a"
// and ")" to reach 4, and returns there as the depth falls to 0.
qsizetype TExpressionParser::FindClosingMarker(TExpressionLexer& pLexer)
{
  qsizetype lPosition = pLexer.ReadPosition();
  int lDepth = 1;
  for (int lAhead = 1;; ++lAhead) {
    const TLexerToken lToken = pLexer.Peek(lAhead);
    if (lToken.TokenType == TTokenType::EndOfFileToken)
      return lPosition;
    if (lToken.TokenType == TTokenType::StartMarkerToken)
      ++lDepth;
    else if (lToken.TokenType == TTokenType::EndMarkerToken && --lDepth == 0)
      return lPosition;
    lPosition += lToken.TokenRawString.size();
  }
}

Ref<IExpression> TExpressionParser::CreateExpression(const TExpressionToken& pToken)
{
  const TPropertySettings lSettings = fLexerGrammar->GetProperties()->GetSettings(pToken.TokenProperty);
  if (!lSettings.PropertyFunction)
    return {};
  return lSettings.PropertyFunction(pToken.TokenProperty, pToken.TokenValue, pToken.TokenOperator);
}

// Guessing a property is reserved for terms without one; a property the user wrote is taken at its
// word.
Ref<IExpression> TExpressionParser::BuildExpression(TExpressionLexer& pLexer, const TExpressionToken& pToken,
                                                    bool pDefaultPropertyTaken)
{
  if (pDefaultPropertyTaken && fLexerGrammar->GetSettings().LanguageProcessing)
    return ApplyLanguageProcessing(pLexer, pToken);
  return CreateExpression(pToken);
}

// Keeps the condition on the default property and widens it with OR by at most one guess. The
// guesses are tried in the order extension, file type, size, date, and the first that fits wins.
// Quoted text is searched for as it stands.
Ref<IExpression> TExpressionParser::ApplyLanguageProcessing(TExpressionLexer& pLexer, const TExpressionToken& pToken)
{
  Ref<IExpression> lResult = CreateExpression(pToken);
  if (!lResult || TDSMParserSyntax::IsQuotedText(pToken.TokenValue))
    return lResult;
  const Ref<IProperties> lProperties = fLexerGrammar->GetProperties();
  const TGrammarSettings lSettings = fLexerGrammar->GetSettings();
  const QString& lValue = pToken.TokenValue;
  TExpressionToken lCopy = pToken;
  bool lFound = false;

  if (lProperties->Contains(QStringLiteral("extension:")) && lValue.startsWith(QLatin1Char('.'))) {
    lCopy.TokenProperty = QStringLiteral("extension:");
    lFound = true;
  } else if (lProperties->Contains(QStringLiteral("filetype:")) && lSettings.AvailableFileGroups) {
    const Ref<IFileTypeGroups>& lGroups = lSettings.AvailableFileGroups;
    for (int lIndex = 0; lIndex < lGroups->GetCount() && !lFound; ++lIndex) {
      const QString lCaption = lGroups->GetItem(lIndex)->GetCaption();
      QString lCandidate = lValue;
      int lAhead = 0;
      // Grows the value by the tokens behind it while it remains a beginning of the caption,
      // compared case-sensitively. Peeking leaves the lexer alone, so a caption that fails costs
      // nothing and the next one starts from the bare value again.
      while (lCaption.startsWith(lCandidate)) {
        if (lCaption == lCandidate) {
          lFound = true;
          break;
        }
        const TLexerToken lNext = pLexer.Peek(lAhead);
        if (lNext.TokenType == TTokenType::EndOfFileToken || lNext.TokenRawString.isEmpty())
          break;
        lCandidate += lNext.TokenRawString;
        ++lAhead;
      }
      if (!lFound)
        continue;
      // The further words of the caption.
      for (int lWord = 0; lWord < lAhead - 1; ++lWord) {
        TExpressionToken lFurther;
        bool lDefault = false;
        qsizetype lFurtherStart = 0;
        if (ReadExpressionToken(pLexer, lFurther, lDefault, lFurtherStart))
          lResult = lResult->AndWith(CreateExpression(lFurther));
      }
      lCopy.TokenProperty = QStringLiteral("filetype:");
      lCopy.TokenValue = lCaption;
      lCopy.TokenConjunction = QStringLiteral("OR");
    }
  }
  if (!lFound && lProperties->Contains(QStringLiteral("size:"))) {
    try {
      // Called only as a test, its result unused: a conversion error means the value is no size,
      // and the search for a meaning goes on.
      StrToSize(lValue, true);
      lCopy.TokenProperty = QStringLiteral("size:");
      lFound = true;
    } catch (const EConvertError&) {
    }
  }
  if (!lFound && lProperties->Contains(QStringLiteral("modified:"))) {
    bool lIsDate = false;
    if (lValue.contains(QLatin1Char('-'))) {
      const QStringList lParts = lValue.split(QLatin1Char('-'));
      // A hyphen makes the value a range, which needs exactly two parts that are both dates; an
      // open end such as "1.2.2024-" leaves an empty part and fails.
      lIsDate = lParts.size() == 2 && IsDateText(lParts[0]) && IsDateText(lParts[1]);
    } else {
      lIsDate = IsDateText(lValue);
    }
    if (lIsDate) {
      lCopy.TokenProperty = QStringLiteral("modified:");
      lFound = true;
    }
  }
  if (lFound)
    lResult = lResult->OrWith(CreateExpression(lCopy));
  return lResult;
}

// Being convertible is not enough: the text must also contain the date separator and have a
// plausible length, so that ordinary search words are not taken for dates.
bool TExpressionParser::IsDateText(const QString& pText)
{
  const std::shared_ptr<const TFormatSettings> lSettings = TFormatSettings::Current();
  if (!pText.contains(lSettings->DateSeparator))
    return false;
  if (lSettings->DateSeparator != QLatin1Char('\\') && pText.contains(QLatin1Char('\\')))
    return false;
  TDateTime lValue = 0;
  if (!TryStrToDateTime(pText, lValue, *lSettings))
    return false;
  // The separator is asked for as well because midnight, written as 0:00, converts to a time part
  // of 0.
  const bool lHasTime = pText.contains(lSettings->TimeSeparator) || TDateUtils::ExtractTime(lValue) != 0;
  // With the format d.M.yyyy the limit is 8 + 2 = 10 characters, just enough for "31.12.2024"; the
  // lower bound turns away texts of up to 5 characters.
  if (!lHasTime)
    return pText.size() > 5 && pText.size() <= lSettings->ShortDateFormat.size() + 2;
  // With d.M.yyyy and HH:mm:ss the limit is 8 + 8 + 3 = 19 characters, the length of "31.12.2024
  // 23:59:59" with its blank.
  return pText.size() > 10 && pText.size() <= lSettings->ShortDateFormat.size() + lSettings->LongTimeFormat.size() + 3;
}
