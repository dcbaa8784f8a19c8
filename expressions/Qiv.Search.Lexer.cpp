/*
 * Splits a search text into typed tokens, with the vocabulary supplied by a grammar. The lexer
 * asks the grammar's tables about the text while it extends a token character by character.
 * ReadToken does the reading on a TReadState passed in: Next commits the resulting position and
 * ignore set, while Peek buffers tokens and states and leaves the lexer's position alone. The
 * ignore set holds characters that lose their syntax meaning, and keywords change it as they are
 * read. Register the vocabulary before reading starts, since answers for single characters are
 * cached.
 */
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
  // The longest key and the key ends serve as a quick filter in Contains. Remove leaves both as
  // they are, which costs at most a needless lookup, as the table itself decides.
  fLongestKey = std::max(fLongestKey, lKey.size());
  if (!lKey.isEmpty())
    fKeyEnds.Add(lKey.back());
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
  // Column names are not entered one by one: a text that parses as a column shares the settings
  // registered under "mdata:", or gets empty ones if that entry is missing.
  if (fSupportMetaData && IsMetaDataProperty(pIdentifier))
    return fProperties.value(QStringLiteral("mdata:"));
  return {};
}

bool TProperties::Contains(const QString& pText)
{
  // The quick filter below knows registered keys only and would reject column names, so it is
  // bypassed when metadata is supported.
  if (fSupportMetaData)
    return fProperties.contains(KeyOf(pText)) || IsMetaDataProperty(pText);
  if (pText.isEmpty() || pText.size() > fLongestKey + 2)
    return false;
  QChar lLast = pText.back();
  if (lLast.isSpace()) { // trimmed for the key
    const QString lTrimmed = pText.trimmed();
    if (lTrimmed.isEmpty())
      return false;
    lLast = lTrimmed.back();
  }
  // Folds the last character to lower case before the key-end test, with plain arithmetic for
  // ASCII ('E' becomes 'e') and toLower for characters from 128 up.
  if (lLast.unicode() >= u'A' && lLast.unicode() <= u'Z')
    lLast = QChar(lLast.unicode() + (u'a' - u'A'));
  else if (lLast.unicode() >= 128)
    lLast = lLast.toLower();
  return fKeyEnds.Contains(lLast) && fProperties.contains(KeyOf(pText));
}

bool TProperties::IsMetaDataProperty(const QString& pText)
{
  TShellColumnId lColumn;
  return TMetaDataHelper::TryParse(KeyOf(pText), lColumn);
}

// ---- TOperators -----------------------------------------------------------------------------

void TOperators::Add(const QString& pIdentifier, const QString& pIgnoreChars, bool pMakeDefault)
{
  // Only registration trims. Contains and GetIgnoreChars look up the text exactly as given, so
  // callers must pass it without blanks.
  const QString lKey = pIdentifier.trimmed();
  fOperators.insert(lKey, TOperatorSettings{pIgnoreChars});
  fKeyStarts.Note(lKey);
  if (pMakeDefault)
    fDefaultOperator = TLexerOperator{lKey, TOperatorSettings{pIgnoreChars}};
}

QString TOperators::GetIgnoreChars(const QString& pIdentifier)
{
  return fOperators.value(pIdentifier).IgnoreChars;
}

bool TOperators::Contains(const QString& pText)
{
  return fKeyStarts.MayBeKey(pText) && fOperators.contains(pText);
}

// ---- TConjunctions --------------------------------------------------------------------------

void TConjunctions::Add(const QString& pIdentifier, const TConjunctionFunction& pFunction, bool pMakeDefault)
{
  fConjunctions.insert(pIdentifier, pFunction);
  fKeyStarts.Note(pIdentifier);
  if (pMakeDefault) {
    // Several identifiers can be default conjunctions at once, but they share one function: the
    // one registered last as default.
    fDefaultConjunction.ConjunctionFunction = pFunction;
    fDefaultConjunction.Identifiers.append(pIdentifier);
  }
}

TConjunctionFunction TConjunctions::GetFunction(const QString& pIdentifier)
{
  if (auto lFound = fConjunctions.constFind(pIdentifier); lFound != fConjunctions.cend())
    return *lFound;
  // An identifier that is not in the table gets the default function, which also covers the " "
  // made by TryBlankConjunction if no such conjunction was added.
  return fDefaultConjunction.ConjunctionFunction;
}

bool TConjunctions::Contains(const QString& pText)
{
  return fKeyStarts.MayBeKey(pText) && fConjunctions.contains(pText);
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
  // The order settles conflicts: a text registered both as property and as operator is a property,
  // and a bracket counts as marker only if no table claims it.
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
  // The base constructor has already created the three tables that the registration fills.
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
  // -1 means that the grammar has not been asked about this character yet.
  fCharTypes.fill(-1);
  Reset();
}

TTokenType TExpressionLexer::TypeOfChar(QChar pChar)
{
  if (pChar.unicode() >= fCharTypes.size())
    return TypeOf(QString(pChar));
  // The answer stays for the lexer's lifetime; Reset and SetBuffer do not clear it. Characters
  // beyond the array are looked up each time.
  int8_t& lType = fCharTypes[pChar.unicode()];
  if (lType < 0)
    lType = int8_t(TypeOf(QString(pChar)));
  return TTokenType(lType);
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
  // Only the first buffered token can be used. The ones behind it were read while fCurrTok was
  // still the old token, and TryBlankConjunction depends on fCurrTok, so they are dropped and read
  // again when needed.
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
  // Reading ahead ends at a stopped state, and a larger count then gives the last token read: with
  // one value left, Peek(5) returns the end-of-file token.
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
  // Positions count from 1, so MoveTo(1) reads from offset 0; values out of range are clamped to
  // the text. The ignore set and the current token from before the move still influence the token
  // read here.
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
    // The position has not moved, so a further read yields the end of file again.
    pState.Stopped = true;
    return;
  }
  pState.Position = lPosition;
  // Quotes are tried first, so brackets and keywords between them remain plain text.
  if (TryReadQuotedValue(pState, pToken)) {
    if (TryBlankConjunction(pState, pToken, lPosition, lBlanksBefore))
      pState.Stopped = true;
    return;
  }
  if (TryReadMarker(pState, pToken))
    return;
  ReadGeneralToken(pState, pToken);
  switch (pToken.TokenType) {
  // A property replaces the ignore set, an operator adds to it, and a conjunction restores the
  // default. A comma that is being ignored becomes a value and leaves the set unchanged.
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
  // The quotes stay part of the token: for "ab" at offset 0 the closing quote is at 3, four
  // characters are taken and reading goes on at 4.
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
  // Without this, Peek on "a (b" with a as current token would count the blank before the bracket
  // again at b and report a conjunction there.
  pState.Blanks = 0;
  return true;
}

// The result is valid only while fBuffer is unchanged, and must not be stored.
QString TExpressionLexer::TextAt(qsizetype pStart, qsizetype pEnd) const
{
  // A view of the text, made without copying: the grammar only looks it up.
  return QString::fromRawData(fBuffer.constData() + pStart, pEnd - pStart);
}

void TExpressionLexer::ReadGeneralToken(TReadState& pState, TLexerToken& pToken)
{
  const qsizetype lStart = pState.Position;
  qsizetype lEnd = lStart + 1;
  // The first character alone may be a keyword (a marker here is in the ignore state).
  TTokenType lType = TypeOfChar(fBuffer.at(lStart));
  if (lType == TTokenType::StartMarkerToken || lType == TTokenType::EndMarkerToken)
    lType = TTokenType::ValueToken;
  // An operator grows to the longest match, a value until something ends it; a property or
  // conjunction of one character is complete at once.
  if (lType == TTokenType::OperatorToken)
    ReadOperatorRest(lStart, lEnd);
  else if (lType == TTokenType::ValueToken)
    // Each further character either completes a keyword (the end test takes it and ends
    // the token) or leaves a value: the end test has asked the grammar about the text.
    while (lEnd < fBuffer.size() && fBuffer.at(lEnd) != QLatin1Char(' ') && !IsTokenEnd(lStart, lEnd, lType))
      ++lEnd;
  pState.Position = lEnd;
  pToken.TokenType = lType;
  pToken.Add(fBuffer.mid(lStart, lEnd - lStart));
}

bool TExpressionLexer::IsTokenEnd(qsizetype pStart, qsizetype& pEnd, TTokenType& pType)
{
  // The joined text must be tested before the single character. If "!=" and "=" are operators but
  // "!" is not, "!=" becomes one operator here; the other order would end a value "!" in front of
  // "=".
  const TTokenType lJoined = TypeOf(TextAt(pStart, pEnd + 1));
  if (lJoined != pType && lJoined != TTokenType::ValueToken) {
    pType = lJoined; // the next character completes a keyword
    ++pEnd;
    return true;
  }
  return TypeOfChar(fBuffer.at(pEnd)) != pType;
}

void TExpressionLexer::ReadOperatorRest(qsizetype pStart, qsizetype& pEnd)
{
  // Grows one character at a time, so a longer operator is found only if each shorter step is an
  // operator too: "<<=" needs "<<".
  while (pEnd < fBuffer.size() && fOperators->Contains(TextAt(pStart, pEnd + 1)))
    ++pEnd;
}

bool TExpressionLexer::TryBlankConjunction(TReadState& pState, TLexerToken& pToken, qsizetype pTokenStart,
                                           int pBlanksBefore)
{
  // Two values separated by blanks get a conjunction between them, unless blanks are ignored.
  // ConvertedAt matters for Peek, where fCurrTok and the blank count stay the same and the same
  // value would otherwise be converted again and again.
  if (pState.Blanks < 1 || pState.Ignore.contains(QLatin1Char(' ')) || fCurrTok.TokenType != TTokenType::ValueToken ||
      pToken.TokenType != TTokenType::ValueToken || pState.ConvertedAt == pTokenStart)
    return false;
  // The value is read again as itself by the next read.
  pState.Position = pTokenStart;
  // For "a b" with a as current token, b is read at offset 2, turned into the conjunction " " and
  // the position set back to 2. The next read finds no blank in front of b and returns it as a
  // value.
  pState.ConvertedAt = pTokenStart;
  pToken.TokenType = TTokenType::ConjunctionToken;
  pToken.TokenString = QStringLiteral(" ");
  pToken.TokenRawString = QString(pBlanksBefore, QLatin1Char(' '));
  return true;
}
