// The keyword tables, the grammar that owns them and the lexer that cuts one query text
// into tokens under a grammar; the search box's own grammar TDSMLexerGrammar, whose
// vocabulary Qiv.Search.Syntax registers.
//
// Look-ahead: the tokens peeked from one state of the lexer (read position, ignore state,
// current token) are kept until the lexer moves, so that peeking 1, 2, 3 ... tokens ahead
// reads each token once. A peek reads the tokens that follow as one stretch from the
// lexer's state and leaves that state as it is.
#pragma once

#include "expressions/Qiv.Search.Parsing.Interfaces.h"

#include <QHash>
#include <QList>
#include <algorithm>
#include <array>

// The characters that begin (or end) the keys of a table: the lexer asks the tables about
// every character it reads, and most characters begin or end no keyword.
class TKeywordCharSet
{
public:
  void Add(QChar pChar)
  {
    if (pChar.unicode() < 128)
      fAscii[pChar.unicode() / 64] |= uint64_t(1) << (pChar.unicode() % 64);
    else if (!fOthers.contains(pChar))
      fOthers += pChar;
  }
  bool Contains(QChar pChar) const
  {
    if (pChar.unicode() < 128)
      return (fAscii[pChar.unicode() / 64] >> (pChar.unicode() % 64)) & 1u;
    return fOthers.contains(pChar);
  }

private:
  uint64_t fAscii[2] = {0, 0};
  QString fOthers;
};

// The cheap look before a table's hash lookup: no key is longer than the longest one, and
// every key starts with one of the characters keys start with.
class TKeywordStarts
{
public:
  void Note(const QString& pKey)
  {
    fLongestKey = std::max(fLongestKey, pKey.size());
    if (!pKey.isEmpty())
      fStarts.Add(pKey.front());
  }
  bool MayBeKey(const QString& pText) const
  {
    return !pText.isEmpty() && pText.size() <= fLongestKey && fStarts.Contains(pText.front());
  }

private:
  qsizetype fLongestKey = 0;
  TKeywordCharSet fStarts;
};

class TProperties : public TInterfacedObject, public virtual IProperties
{
public:
  void Add(const QString& pIdentifier, const TPropertyFunction& pFunction, const QString& pIgnoreChars,
           bool pMakeDefault) override;
  void Remove(const QString& pIdentifier) override;
  TProperty GetDefaultProperty() override { return fDefaultProperty; }
  TPropertySettings GetSettings(const QString& pIdentifier) override;
  QString GetIgnoreChars(const QString& pIdentifier) override { return GetSettings(pIdentifier).IgnoreChars; }
  bool Contains(const QString& pText) override;
  bool IsMetaDataProperty(const QString& pText) override;
  void SetSupportMetaData(bool pValue) override { fSupportMetaData = pValue; }
  bool GetSupportMetaData() override { return fSupportMetaData; }

  // The key of a keyword: trimmed and lower-cased without regard to the locale.
  static QString KeyOf(const QString& pIdentifier) { return pIdentifier.trimmed().toLower(); }

private:
  bool fSupportMetaData = false;
  TProperty fDefaultProperty;
  QHash<QString, TPropertySettings> fProperties;
  // Without metadata support no longer text is a key, nor one whose last character ends
  // none: the lexer asks for every character it reads.
  qsizetype fLongestKey = 0;
  TKeywordCharSet fKeyEnds; // lower case
};

class TOperators : public TInterfacedObject, public virtual IOperators
{
public:
  void Add(const QString& pIdentifier, const QString& pIgnoreChars, bool pMakeDefault) override;
  TLexerOperator GetDefaultOperator() override { return fDefaultOperator; }
  QString GetIgnoreChars(const QString& pIdentifier) override;
  bool Contains(const QString& pText) override;

private:
  TLexerOperator fDefaultOperator;
  QHash<QString, TOperatorSettings> fOperators;
  TKeywordStarts fKeyStarts;
};

class TConjunctions : public TInterfacedObject, public virtual IConjunctions
{
public:
  void Add(const QString& pIdentifier, const TConjunctionFunction& pFunction, bool pMakeDefault) override;
  TConjunction GetDefaultConjunction() override { return fDefaultConjunction; }
  TConjunctionFunction GetFunction(const QString& pIdentifier) override;
  bool Contains(const QString& pText) override;
  bool IsDefaultConjunction(const QString& pIdentifier) override;

private:
  TConjunction fDefaultConjunction;
  QHash<QString, TConjunctionFunction> fConjunctions;
  TKeywordStarts fKeyStarts;
};

// Owns its three tables; filled right after construction, then only read.
class TLexerGrammar : public TInterfacedObject, public virtual ILexerGrammar
{
public:
  explicit TLexerGrammar(const TGrammarSettings& pSettings);

  Ref<IProperties> GetProperties() override { return fProperties; }
  Ref<IOperators> GetOperators() override { return fOperators; }
  Ref<IConjunctions> GetConjunctions() override { return fConjunctions; }
  bool IsEndOfFile(QChar pChar) override { return pChar.unicode() == 0; }
  bool IsWhitespace(QChar pChar) override { return pChar == QLatin1Char(' '); }
  bool IsMarker(QChar pChar) override { return pChar == QLatin1Char('(') || pChar == QLatin1Char(')'); }
  TTokenType GetTokenType(const QString& pText) override;
  TGrammarSettings GetSettings() override { return fSettings; }

protected:
  Ref<IProperties> fProperties;
  Ref<IOperators> fOperators;
  Ref<IConjunctions> fConjunctions;
  TGrammarSettings fSettings;
};

// The grammar of the search box (its vocabulary: Qiv.Search.Syntax).
class TDSMLexerGrammar : public TLexerGrammar
{
public:
  explicit TDSMLexerGrammar(const TGrammarSettings& pSettings);
};

class TExpressionLexer : public TInterfacedObject, public virtual IExpressionLexer
{
public:
  TExpressionLexer(const QString& pBuffer, const Ref<ILexerGrammar>& pLexerGrammar);

  bool Next() override;
  TLexerToken Peek(int pCount) override;
  TLexerToken CurrentToken() override { return fCurrTok; }
  TLexerToken LastToken() override { return fLastTok; }
  void SetBuffer(const QString& pText) override;
  bool MoveTo(int pPosition) override;

  // The current token without a copy.
  const TLexerToken& Current() const noexcept { return fCurrTok; }
  // The 0-based index of the character after the current token.
  qsizetype ReadPosition() const noexcept { return fCurrPos; }

private:
  // Where reading stands: position, ignore state, the blanks counted since the last marker
  // in this read, and where a value was last turned into the blank conjunction (read
  // again as the value it is).
  struct TReadState
  {
    qsizetype Position = 0;
    QString Ignore;
    int Blanks = 0;
    qsizetype ConvertedAt = -1;
    bool Stopped = false; // the read delivers no further token
  };

  void Reset();
  TReadState StartState() const;
  // Reads one token from pState and moves pState past it.
  void ReadToken(TReadState& pState, TLexerToken& pToken);
  bool TryReadQuotedValue(TReadState& pState, TLexerToken& pToken);
  bool TryReadMarker(TReadState& pState, TLexerToken& pToken);
  // The general rule over the characters pStart to pEnd (exclusive) of the text.
  void ReadGeneralToken(TReadState& pState, TLexerToken& pToken);
  bool IsTokenEnd(qsizetype pStart, qsizetype& pEnd, TTokenType& pType);
  void ReadOperatorRest(qsizetype pStart, qsizetype& pEnd);
  QString TextAt(qsizetype pStart, qsizetype pEnd) const;
  bool TryBlankConjunction(TReadState& pState, TLexerToken& pToken, qsizetype pTokenStart, int pBlanksBefore);
  TTokenType TypeOf(const QString& pText) const { return fGrammar->GetTokenType(pText); }
  // The type of one character alone; those below 128 are asked once per lexer.
  TTokenType TypeOfChar(QChar pChar);

  qsizetype fCurrPos = 0;
  QString fBuffer;
  QString fCurrPropIgnoresSyntaxChars;
  TLexerToken fLastTok;
  TLexerToken fCurrTok;
  Ref<ILexerGrammar> fGrammar;
  Ref<IProperties> fProperties;
  Ref<IOperators> fOperators;
  Ref<IConjunctions> fConjunctions;
  QString fDefaultIgnoreChars;
  bool fSupportBrackets = true;
  std::array<int8_t, 128> fCharTypes; // -1: not asked yet

  // Tokens read ahead of the current state, each with the state after it.
  QList<TLexerToken> fAhead;
  QList<TReadState> fAheadStates;
};
