// The contract of the search box's query language: the tokens a lexer delivers, the
// keyword tables of a grammar (properties with the function that turns a property's value
// into a condition, operators, conjunctions with the function that joins two conditions),
// the lexer that reads one text under a grammar and the parser that turns a text into a
// filter expression.
//
// A grammar is filled right after it is made and only read afterwards, so any number of
// threads may read one grammar. A lexer holds the state of one text and is used by one
// thread at a time.
#pragma once

#include "core/base/Qiv.Core.h"
#include "expressions/Qiv.Expressions.Interfaces.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"

#include <QString>
#include <QStringList>
#include <functional>

enum class TTokenType : uint8_t {
  PropertyToken,
  OperatorToken,
  ConjunctionToken,
  ValueToken,
  StartMarkerToken,
  EndMarkerToken,
  InvalidToken, // only a token not read yet; never delivered
  EndOfFileToken
};
QIV_ENUM_NAMES(TTokenType, "PropertyToken", "OperatorToken", "ConjunctionToken", "ValueToken", "StartMarkerToken",
               "EndMarkerToken", "InvalidToken", "EndOfFileToken");

// One token as read. TokenString: the characters that make the token (a quoted value with
// its quotes, the blank conjunction as one blank); TokenRawString: the characters as they
// stand in the text, the blanks skipped in front of the token included. The raw strings of
// consecutive tokens join back to the text.
struct TLexerToken
{
  TTokenType TokenType = TTokenType::InvalidToken;
  QString TokenString;
  QString TokenRawString;

  void Initialize()
  {
    TokenType = TTokenType::InvalidToken;
    TokenString.clear();
    TokenRawString.clear();
  }
  void Set_(const QString& pString)
  {
    TokenString = pString;
    TokenRawString = pString;
  }
  void Add(const QString& pString)
  {
    TokenString += pString;
    TokenRawString += pString;
  }
  void Add(QChar pChar)
  {
    TokenString += pChar;
    TokenRawString += pChar;
  }
};

// One expression token as the parser groups it: the conjunction that joins it to what
// precedes, the property, the operator and the value.
struct TExpressionToken
{
  QString TokenProperty;
  QString TokenOperator;
  QString TokenValue;
  QString TokenConjunction;

  void Initialize()
  {
    TokenProperty.clear();
    TokenOperator.clear();
    TokenValue.clear();
    TokenConjunction.clear();
  }
};

struct TGrammarSettings
{
  // The second group of properties (sizes, dates, owner, creator, keywords).
  bool UseAdditionalSyntax = true;
  // Guessed interpretations of values written without a property.
  bool LanguageProcessing = false;
  // "(" and ")" group sub-expressions.
  bool SupportBrackets = true;
  // The groups language processing recognises by caption; may be nil.
  Ref<IFileTypeGroups> AvailableFileGroups;

  // The settings of the file search's parser.
  static TGrammarSettings Default() { return {}; }
};

// (property text, value text, operator text) -> a condition or nil.
using TPropertyFunction =
    std::function<Ref<IExpression>(const QString& pProperty, const QString& pValue, const QString& pOperator)>;
// (left, right) -> the joined expression.
using TConjunctionFunction =
    std::function<Ref<IExpression>(const Ref<IExpression>& pLeft, const Ref<IExpression>& pRight)>;

struct TPropertySettings
{
  TPropertyFunction PropertyFunction;
  // Characters that stop acting as syntax after this property.
  QString IgnoreChars;
};

struct TProperty
{
  QString Identifier;
  TPropertySettings Settings;
};

struct TOperatorSettings
{
  QString IgnoreChars;
};

// An operator keyword of a grammar (not the comparison enumeration TOperator).
struct TLexerOperator
{
  QString Identifier;
  TOperatorSettings Settings;
};

struct TConjunction
{
  QStringList Identifiers;
  TConjunctionFunction ConjunctionFunction;
};

// Property keywords. Keys are trimmed and lower-cased the same way in every locale.
class IProperties : public virtual IInterface
{
public:
  // Replaces an earlier entry of the key; pMakeDefault makes it the default property.
  virtual void Add(const QString& pIdentifier, const TPropertyFunction& pFunction, const QString& pIgnoreChars,
                   bool pMakeDefault) = 0;
  virtual void Remove(const QString& pIdentifier) = 0;
  // Empty when none was registered.
  virtual TProperty GetDefaultProperty() = 0;
  // The settings of the key; with metadata support, those of "mdata:" for a column name;
  // otherwise empty settings.
  virtual TPropertySettings GetSettings(const QString& pIdentifier) = 0;
  virtual QString GetIgnoreChars(const QString& pIdentifier) = 0;
  virtual bool Contains(const QString& pText) = 0;
  // The text names a column (TMetaDataHelper::TryParse).
  virtual bool IsMetaDataProperty(const QString& pText) = 0;
  virtual void SetSupportMetaData(bool pValue) = 0;
  virtual bool GetSupportMetaData() = 0;
};

// Operator keywords; keys trimmed, case preserved, compared exactly.
class IOperators : public virtual IInterface
{
public:
  virtual void Add(const QString& pIdentifier, const QString& pIgnoreChars, bool pMakeDefault) = 0;
  virtual TLexerOperator GetDefaultOperator() = 0;
  // Empty for a key that is not registered.
  virtual QString GetIgnoreChars(const QString& pIdentifier) = 0;
  virtual bool Contains(const QString& pText) = 0;
};

// Conjunction keywords; keys exactly as registered (the single blank is one).
class IConjunctions : public virtual IInterface
{
public:
  // pMakeDefault: the default conjunction takes pFunction and adds pIdentifier to its
  // identifiers.
  virtual void Add(const QString& pIdentifier, const TConjunctionFunction& pFunction, bool pMakeDefault) = 0;
  virtual TConjunction GetDefaultConjunction() = 0;
  // The default conjunction's function for an identifier that is not registered.
  virtual TConjunctionFunction GetFunction(const QString& pIdentifier) = 0;
  virtual bool Contains(const QString& pText) = 0;
  virtual bool IsDefaultConjunction(const QString& pIdentifier) = 0;
};

class ILexerGrammar : public virtual IInterface
{
public:
  virtual Ref<IProperties> GetProperties() = 0;
  virtual Ref<IOperators> GetOperators() = 0;
  virtual Ref<IConjunctions> GetConjunctions() = 0;
  // #0, which stands for the end of the text.
  virtual bool IsEndOfFile(QChar pChar) = 0;
  // The blank U+0020 only (a tab is an ordinary character).
  virtual bool IsWhitespace(QChar pChar) = 0;
  // "(" or ")".
  virtual bool IsMarker(QChar pChar) = 0;
  virtual TTokenType GetTokenType(const QString& pText) = 0;
  virtual TGrammarSettings GetSettings() = 0;
};

class IExpressionLexer : public virtual IInterface
{
public:
  // Reads the next token; false when it is the end of the text.
  virtual bool Next() = 0;
  // The pCount-th token ahead of the read position without moving it; 0 is the current
  // token; the end of the text when it comes first.
  virtual TLexerToken Peek(int pCount) = 0;
  virtual TLexerToken CurrentToken() = 0;
  virtual TLexerToken LastToken() = 0;
  // A new text; the lexer starts again.
  virtual void SetBuffer(const QString& pText) = 0;
  // The read position becomes the 1-based character position pPosition, then Next.
  virtual bool MoveTo(int pPosition) = 0;
};

class IExpressionParser : public virtual IInterface
{
public:
  virtual Ref<ILexerGrammar> GetLexerGrammar() = 0;
  // The expression of the text, or nil. Raises EInvalidArgumentValue "Failed to parse: "
  // and the text, with the reason as inner exception.
  virtual Ref<IExpression> Parse(const QString& pText) = 0;
};
