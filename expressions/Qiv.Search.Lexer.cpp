#include "expressions/Qiv.Search.Lexer.h"

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Search.Syntax.h"

// ---- TProperties ----------------------------------------------------------------------------

void TProperties::Add(const QString& pIdentifier, const TPropertyFunction& pFunction, const QString& pIgnoreChars,
                      bool pMakeDefault)
{
  const QString lKey = KeyOf(pIdentifier);
  const TPropertySettings lSettings{pFunction, pIgnoreChars};
  fProperties.insert(lKey, lSettings);
  fLongestKey = std::max(fLongestKey, lKey.size());
  if (pMakeDefault)
    fDefaultProperty = TProperty{lKey, lSettings};
}

void TProperties::Remove(const QString& pIdentifier)
{
  if (pIdentifier == fDefaultProperty.Identifier)
    fDefaultProperty = TProperty{};
  fProperties.remove(KeyOf(pIdentifier));
}

TPropertySettings TProperties::GetSettings(const QString& pIdentifier)
{
  const QString lKey = KeyOf(pIdentifier);
  if (auto lFound = fProperties.constFind(lKey); lFound != fProperties.cend())
    return *lFound;
  if (fSupportMetaData && IsMetaDataProperty(pIdentifier))
    return fProperties.value(QStringLiteral("mdata:"));
  return {};
}

bool TProperties::Contains(const QString& pText)
{
  if (pText.size() <= fLongestKey + 2 && fProperties.contains(KeyOf(pText)))
    return true;
  return fSupportMetaData && IsMetaDataProperty(pText);
}

bool TProperties::IsMetaDataProperty(const QString& pText)
{
  TShellColumnId lColumn;
  return TMetaDataHelper::TryParse(KeyOf(pText), lColumn);
}

// ---- TOperators -----------------------------------------------------------------------------

void TOperators::Add(const QString& pIdentifier, const QString& pIgnoreChars, bool pMakeDefault)
{
  const QString lKey = pIdentifier.trimmed();
  fOperators.insert(lKey, TOperatorSettings{pIgnoreChars});
  fLongestKey = std::max(fLongestKey, lKey.size());
  if (pMakeDefault)
    fDefaultOperator = TLexerOperator{lKey, TOperatorSettings{pIgnoreChars}};
}

QString TOperators::GetIgnoreChars(const QString& pIdentifier)
{
  return fOperators.value(pIdentifier).IgnoreChars;
}

bool TOperators::Contains(const QString& pText)
{
  return pText.size() <= fLongestKey && fOperators.contains(pText);
}

// ---- TConjunctions --------------------------------------------------------------------------

void TConjunctions::Add(const QString& pIdentifier, const TConjunctionFunction& pFunction, bool pMakeDefault)
{
  fConjunctions.insert(pIdentifier, pFunction);
  fLongestKey = std::max(fLongestKey, pIdentifier.size());
  if (pMakeDefault) {
    fDefaultConjunction.ConjunctionFunction = pFunction;
    fDefaultConjunction.Identifiers.append(pIdentifier);
  }
}

TConjunctionFunction TConjunctions::GetFunction(const QString& pIdentifier)
{
  if (auto lFound = fConjunctions.constFind(pIdentifier); lFound != fConjunctions.cend())
    return *lFound;
  return fDefaultConjunction.ConjunctionFunction;
}

bool TConjunctions::Contains(const QString& pText)
{
  return pText.size() <= fLongestKey && fConjunctions.contains(pText);
}

bool TConjunctions::IsDefaultConjunction(const QString& pIdentifier)
{
  return fDefaultConjunction.Identifiers.contains(pIdentifier);
}

// ---- TLexerGrammar --------------------------------------------------------------------------

TLexerGrammar::TLexerGrammar(const TGrammarSettings& pSettings)
    : fProperties(Make<TProperties>())
    , fOperators(Make<TOperators>())
    , fConjunctions(Make<TConjunctions>())
    , fSettings(pSettings)
{
}

TTokenType TLexerGrammar::GetTokenType(const QString& pText)
{
  if (fProperties->Contains(pText))
    return TTokenType::PropertyToken;
  if (fOperators->Contains(pText))
    return TTokenType::OperatorToken;
  if (fConjunctions->Contains(pText))
    return TTokenType::ConjunctionToken;
  if (fSettings.SupportBrackets && pText.size() == 1) {
    if (pText.front() == QLatin1Char('('))
      return TTokenType::StartMarkerToken;
    if (pText.front() == QLatin1Char(')'))
      return TTokenType::EndMarkerToken;
  }
  if (pText.isEmpty())
    return TTokenType::EndOfFileToken;
  return TTokenType::ValueToken;
}

TDSMLexerGrammar::TDSMLexerGrammar(const TGrammarSettings& pSettings)
    : TLexerGrammar(pSettings)
{
  TDSMParserSyntax::RegisterSearchBoxVocabulary(this);
}

// ---- TExpressionLexer -----------------------------------------------------------------------

TExpressionLexer::TExpressionLexer(const QString& pBuffer, const Ref<ILexerGrammar>& pLexerGrammar)
    : fBuffer(pBuffer)
    , fGrammar(pLexerGrammar)
    , fProperties(pLexerGrammar->GetProperties())
    , fOperators(pLexerGrammar->GetOperators())
    , fConjunctions(pLexerGrammar->GetConjunctions())
    , fDefaultIgnoreChars(fProperties->GetDefaultProperty().Settings.IgnoreChars)
    , fSupportBrackets(pLexerGrammar->GetSettings().SupportBrackets)
{
  Reset();
}

void TExpressionLexer::Reset()
{
  fCurrPos = 0;
  fCurrPropIgnoresSyntaxChars = fDefaultIgnoreChars;
  fCurrTok.Initialize();
  fLastTok.Initialize();
  fAhead.clear();
  fAheadStates.clear();
}

void TExpressionLexer::SetBuffer(const QString& pText)
{
  fBuffer = pText;
  Reset();
}

TExpressionLexer::TReadState TExpressionLexer::StartState() const
{
  TReadState lState;
  lState.Position = fCurrPos;
  lState.Ignore = fCurrPropIgnoresSyntaxChars;
  return lState;
}

bool TExpressionLexer::Next()
{
  fLastTok = fCurrTok;
  TReadState lState;
  TLexerToken lToken;
  if (!fAhead.isEmpty()) { // the same read from the same state
    lToken = fAhead.front();
    lState = fAheadStates.front();
  } else {
    lState = StartState();
    ReadToken(lState, lToken); // the blank conjunction looks at the current token meanwhile
  }
  fCurrTok = lToken;
  fAhead.clear();
  fAheadStates.clear();
  fCurrPos = lState.Position;
  fCurrPropIgnoresSyntaxChars = lState.Ignore;
  return fCurrTok.TokenType != TTokenType::EndOfFileToken;
}

TLexerToken TExpressionLexer::Peek(int pCount)
{
  if (pCount <= 0)
    return fCurrTok;
  while (fAhead.size() < pCount && (fAheadStates.isEmpty() || !fAheadStates.back().Stopped)) {
    TReadState lState = fAheadStates.isEmpty() ? StartState() : fAheadStates.back();
    TLexerToken lToken;
    ReadToken(lState, lToken);
    fAhead.append(lToken);
    fAheadStates.append(lState);
  }
  return fAhead.at(std::min<qsizetype>(pCount, fAhead.size()) - 1);
}

bool TExpressionLexer::MoveTo(int pPosition)
{
  fCurrPos = std::clamp<qsizetype>(qsizetype(pPosition) - 1, 0, fBuffer.size());
  fAhead.clear();
  fAheadStates.clear();
  return Next();
}

void TExpressionLexer::ReadToken(TReadState& pState, TLexerToken& pToken)
{
  pToken.Initialize();
  const qsizetype lBlankStart = pState.Position;
  qsizetype lPosition = pState.Position;
  while (lPosition < fBuffer.size() && fBuffer.at(lPosition) == QLatin1Char(' ')) {
    pToken.TokenRawString += QLatin1Char(' ');
    ++lPosition;
  }
  const int lBlanksBefore = int(lPosition - lBlankStart);
  pState.Blanks += lBlanksBefore;
  if (lPosition >= fBuffer.size()) {
    // The end of the text: the read position stays in front of the trailing blanks.
    pToken.TokenType = TTokenType::EndOfFileToken;
    pState.Stopped = true;
    return;
  }
  pState.Position = lPosition;
  if (TryReadQuotedValue(pState, pToken)) {
    if (TryBlankConjunction(pState, pToken, lPosition, lBlanksBefore))
      pState.Stopped = true;
    return;
  }
  if (TryReadMarker(pState, pToken))
    return;
  ReadGeneralToken(pState, pToken);
  switch (pToken.TokenType) {
  case TTokenType::PropertyToken: pState.Ignore = fProperties->GetIgnoreChars(pToken.TokenString); break;
  case TTokenType::OperatorToken: pState.Ignore += fOperators->GetIgnoreChars(pToken.TokenString); break;
  case TTokenType::ConjunctionToken:
    if (pToken.TokenString == QLatin1String(",") && pState.Ignore.contains(QLatin1Char(',')))
      pToken.TokenType = TTokenType::ValueToken;
    else
      pState.Ignore = fDefaultIgnoreChars;
    break;
  default: break;
  }
  TryBlankConjunction(pState, pToken, lPosition, lBlanksBefore);
}

bool TExpressionLexer::TryReadQuotedValue(TReadState& pState, TLexerToken& pToken)
{
  const qsizetype lStart = pState.Position;
  if (fBuffer.at(lStart) != QLatin1Char('"'))
    return false;
  const qsizetype lClose = fBuffer.indexOf(QLatin1Char('"'), lStart + 1);
  if (lClose < 0)
    return false; // read by the general rule
  pToken.Add(fBuffer.mid(lStart, lClose - lStart + 1));
  pToken.TokenType = TTokenType::ValueToken;
  pState.Position = lClose + 1;
  return true;
}

bool TExpressionLexer::TryReadMarker(TReadState& pState, TLexerToken& pToken)
{
  const QChar lChar = fBuffer.at(pState.Position);
  if (!fSupportBrackets || !fGrammar->IsMarker(lChar) || pState.Ignore.contains(lChar))
    return false;
  pToken.Add(lChar);
  pToken.TokenType = lChar == QLatin1Char('(') ? TTokenType::StartMarkerToken : TTokenType::EndMarkerToken;
  ++pState.Position;
  pState.Blanks = 0;
  return true;
}

void TExpressionLexer::ReadGeneralToken(TReadState& pState, TLexerToken& pToken)
{
  bool lFirst = true;
  for (;;) {
    if (!lFirst && (pState.Position >= fBuffer.size() || IsTokenEnd(pState, pToken)))
      return;
    pToken.Add(fBuffer.at(pState.Position));
    ++pState.Position;
    lFirst = false;
    if (fProperties->Contains(pToken.TokenString)) {
      pToken.TokenType = TTokenType::PropertyToken;
      return;
    }
    if (fOperators->Contains(pToken.TokenString)) {
      pToken.TokenType = TTokenType::OperatorToken;
      ReadOperatorRest(pState, pToken);
      return;
    }
    if (fConjunctions->Contains(pToken.TokenString)) {
      pToken.TokenType = TTokenType::ConjunctionToken;
      return;
    }
    pToken.TokenType = TTokenType::ValueToken;
    if (pState.Position < fBuffer.size() && fBuffer.at(pState.Position) == QLatin1Char(' '))
      return;
  }
}

bool TExpressionLexer::IsTokenEnd(TReadState& pState, TLexerToken& pToken)
{
  const QChar lNext = fBuffer.at(pState.Position);
  const TTokenType lJoined = TypeOf(pToken.TokenString + lNext);
  if (lJoined != pToken.TokenType && lJoined != TTokenType::ValueToken) {
    pToken.TokenType = lJoined;
    pToken.Add(lNext);
    ++pState.Position;
    return true;
  }
  return TypeOf(QString(lNext)) != pToken.TokenType;
}

void TExpressionLexer::ReadOperatorRest(TReadState& pState, TLexerToken& pToken)
{
  while (pState.Position < fBuffer.size() && fOperators->Contains(pToken.TokenString + fBuffer.at(pState.Position))) {
    pToken.Add(fBuffer.at(pState.Position));
    ++pState.Position;
  }
}

bool TExpressionLexer::TryBlankConjunction(TReadState& pState, TLexerToken& pToken, qsizetype pTokenStart,
                                           int pBlanksBefore)
{
  if (pState.Blanks < 1 || pState.Ignore.contains(QLatin1Char(' ')) || fCurrTok.TokenType != TTokenType::ValueToken ||
      pToken.TokenType != TTokenType::ValueToken || pState.ConvertedAt == pTokenStart)
    return false;
  // The value is read again as itself by the next read.
  pState.Position = pTokenStart;
  pState.ConvertedAt = pTokenStart;
  pToken.TokenType = TTokenType::ConjunctionToken;
  pToken.TokenString = QStringLiteral(" ");
  pToken.TokenRawString = QString(pBlanksBefore, QLatin1Char(' '));
  return true;
}
