// The meaning of the search box's query language: the registrations that put keywords,
// operators and conjunctions into a grammar's tables, each property keyword with the
// function that turns its value and operator into a filter expression.
//
// No instances and no state: every property function is a closure that holds only the
// column (or columns) it was registered for. The functions run on the parsing thread and
// read the settings snapshot (MatchNormalizedText) and the file type groups in force.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Search.Parsing.Interfaces.h"

class TDSMParserSyntax
{
public:
  TDSMParserSyntax() = delete;

  // The search box's vocabulary in its order: the properties (the second group only with
  // UseAdditionalSyntax), the conjunctions and the operators.
  static void RegisterSearchBoxVocabulary(ILexerGrammar* pGrammar);

  static void RegisterNameProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterPathProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterExtensionProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterGroupProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterContentProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterAttributesProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterSizeProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterAllocatedProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterAccessedProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterCreatedProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterModifiedProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterDateTakenProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterOwnerProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterCreatorProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);
  static void RegisterKeyWordsProperty(ILexerGrammar* pGrammar, const QString& pIdentifier, bool pMakeDefault);

  static void RegisterStringProperties(ILexerGrammar* pGrammar, const TMetaDataArray& pMetadata,
                                       const QString& pIdentifier, bool pMakeDefault);
  static void RegisterStringProperty(ILexerGrammar* pGrammar, const TShellColumnId& pMetadata,
                                     const QString& pIdentifier, bool pMakeDefault);
  static void RegisterNumericProperty(ILexerGrammar* pGrammar, const QString& pIdentifier,
                                      const TShellColumnId& pSizeValue, bool pMakeDefault);
  static void RegisterDateProperty(ILexerGrammar* pGrammar, const QString& pIdentifier,
                                   const TShellColumnId& pDateValue, bool pMakeDefault);
  // Any column name becomes a property keyword ("mdata:").
  static void RegisterMetaDataProperties(ILexerGrammar* pGrammar);

  static void RegisterANDConjunction(ILexerGrammar* pGrammar, const QString& pIdentifier);
  static void RegisterORConjunction(ILexerGrammar* pGrammar, const QString& pIdentifier);

  static void RegisterEqualsOperator(ILexerGrammar* pGrammar, const QString& pIdentifier);
  static void RegisterNotEqualsOperator(ILexerGrammar* pGrammar, const QString& pIdentifier);
  static void RegisterSmallerOperator(ILexerGrammar* pGrammar, const QString& pIdentifier);
  static void RegisterSmallerOrEqualOperator(ILexerGrammar* pGrammar, const QString& pIdentifier);
  static void RegisterLargerOperator(ILexerGrammar* pGrammar, const QString& pIdentifier);
  static void RegisterLargerOrEqualOperator(ILexerGrammar* pGrammar, const QString& pIdentifier);
  static void RegisterRegExOperator(ILexerGrammar* pGrammar, const QString& pIdentifier);
  static void RegisterNotRegExOperator(ILexerGrammar* pGrammar, const QString& pIdentifier);

  // Name conditions, one per item of a ";" list, joined by Or; nil for an empty value. A
  // regular expression is one condition; one that does not compile raises
  // EInvalidArgumentValue with the compiler's message.
  static Ref<IExpression> GetNameExpression(const QString& pPropertyValue, TStringOperator pOperator,
                                            const TShellColumnId& pMetaData);
  // A full-path condition for a value with a path delimiter, else a condition on the name
  // of any parent folder; nil for an empty value.
  static Ref<IExpression> GetPathExpression(const QString& pPropertyValue, TStringOperator pOperator);

  // "~" MatchesRegEx, "!~" NotMatchesRegEx, "!=" NotMatches, everything else Matches.
  static TStringOperator GetStringOperator(const QString& pOperator);
  // The comparison of an operator symbol; Equal for a text that is no comparison.
  static TOperator GetComparison(const QString& pOperator);
  // "*" (for regular expressions ".*") on both sides of a value without "*" (with
  // pForce, of every value); an empty value stays empty.
  static QString PrepareWildcard(const QString& pValue, TStringOperator pOperator, bool pForce);
  // A group caption of the groups in force stays; otherwise a bare extension gains its dot.
  static QString GetExtensionOrGroupValue(const QString& pValue);
  static QString GetExtensionOrGroupValue(const QString& pValue, IFileTypeGroups* pGroups);
  static Ref<IExpression> GetFileTypeGroupExpression(const QString& pValue, const QString& pOperator);
  // The span of a date value (dates in the locale's form or year first, "2021-12-31");
  // raises EConvertError for a text that is no date or range the operator takes, and for a
  // date beyond the calendar.
  static TTimespan GetTimespan(const QString& pValue, const QString& pOperator);
  // The size of a "size:" value for pComparison; raises EConvertError for a text that is no
  // size and for a size beyond the 64-bit range.
  static int64_t GetSizeValue(const QString& pValue, TOperator pComparison, bool pUnitRequired);

  // At least three characters with a double quote at both ends.
  static bool IsQuotedText(const QString& pText);
  // Cut at every ";", items trimmed, empty ones dropped.
  static QStringList SplitPlainList(const QString& pValue);
  // Cut at ";" outside double-quoted runs (a doubled quote in a run is one quote); quoted
  // items lose their quotes.
  static QStringList SplitQuotedList(const QString& pValue);
  // Raises EInvalidArgumentValue with the compiler's message and offset when pPattern is
  // no valid regular expression.
  static void CheckRegularExpression(const QString& pPattern);
};
