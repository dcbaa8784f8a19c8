// The contract of filter expressions: the match results, the expression interfaces and
// the operator enumerations with their negations.
//
// An expression tree is built or edited on one thread and then only read; reading
// (Matches, the renderings, the costs, the meta information) may happen on many threads
// at once. Editing (Add, Remove, Clear, SetActive, Optimize, reading from a store) is not
// safe while the tree is matched.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/time/Qiv.DateUtils.Timespan.h"
#include "core/time/Qiv.DateUtils.h"

#include <QList>
#include <QMetaObject>
#include <QString>
#include <cstdint>

// NeverMatch: the item does not match and nothing below it can match either.
enum class TMatchResultValue : uint8_t { NoMatch, Match, NeverMatch };
QIV_ENUM_NAMES(TMatchResultValue, "NoMatch", "Match", "NeverMatch");

// Text conditions. Operator n and operator n + 6 negate each other.
enum class TStringOperator : uint8_t {
  Equals,
  StartsWith,
  Contains,
  EndsWith,
  Matches,      // wildcard pattern
  MatchesRegEx, // regular expression
  NotEquals,
  NotStartsWith,
  NotContains,
  NotEndsWith,
  NotMatches,
  NotMatchesRegEx
};
QIV_ENUM_NAMES(TStringOperator, "Equals", "StartsWith", "Contains", "EndsWith", "Matches", "MatchesRegEx", "NotEquals",
               "NotStartsWith", "NotContains", "NotEndsWith", "NotMatches", "NotMatchesRegEx");
inline constexpr int StringOperatorCount = 12;

// Numeric conditions.
enum class TOperator : uint8_t { Smaller, SmallerOrEqual, Equal, Larger, LargerOrEqual, NotEqual };
QIV_ENUM_NAMES(TOperator, "Smaller", "SmallerOrEqual", "Equal", "Larger", "LargerOrEqual", "NotEqual");
inline constexpr int OperatorCount = 6;

enum class TStringOperatorOption : uint8_t { CaseSensitive, WholeWord };
QIV_ENUM_NAMES(TStringOperatorOption, "CaseSensitive", "WholeWord");
using TStringOperatorOptions = TEnumSet<TStringOperatorOption, 2>;

// Operator texts and negations. A value outside its enumeration raises
// EUnknownEnumException when negated or formatted; its caption, word and symbol are empty.
struct TStringOperatorHelper
{
  // Ordinals 6 to 11.
  static bool IsNegated(TStringOperator pOperator) noexcept;
  static bool IsRegEx(TStringOperator pOperator) noexcept;
  // Equals <-> NotEquals, StartsWith <-> NotStartsWith, ...
  static TStringOperator Negate(TStringOperator pOperator);
  // The translated caption ("equals", "does not match Regular Expression").
  static QString GetCaption(TStringOperator pOperator);
  // The untranslated word (the same English texts).
  static QString GetText(TStringOperator pOperator);
  // The first operator whose caption equals pText ignoring case; pOperator unchanged when none.
  static bool FromCaption(const QString& pText, TStringOperator& pOperator);
};

struct TOperatorHelper
{
  // The complement: Smaller <-> LargerOrEqual, SmallerOrEqual <-> Larger, Equal <-> NotEqual.
  static TOperator Negate(TOperator pOperator);
  // "<", "<=", "=", ">", ">=", "!=".
  static QString GetSymbol(TOperator pOperator);
  // "{0} < {1}" ... "{0} \u2260 {1}".
  static QString GetFormat(TOperator pOperator);
  static bool FromSymbol(const QString& pText, TOperator& pOperator);
};

// ---- Yes/no, attribute and access operators, string options ------------------------------

// Yes/no conditions.
enum class TBinaryOperator : uint8_t { IsYes, IsNot };
QIV_ENUM_NAMES(TBinaryOperator, "IsYes", "IsNot");
inline constexpr int BinaryOperatorCount = 2;

// Attribute conditions.
enum class TAttributesOperator : uint8_t { IsSet, IsNotSet };
QIV_ENUM_NAMES(TAttributesOperator, "IsSet", "IsNotSet");
inline constexpr int AttributesOperatorCount = 2;

// Permission conditions.
enum class TAccessOperator : uint8_t { Allowed, Denied, EffectivelyDenied, AllowedOrDenied };
QIV_ENUM_NAMES(TAccessOperator, "Allowed", "Denied", "EffectivelyDenied", "AllowedOrDenied");
inline constexpr int AccessOperatorCount = 4;

// Captions of the operators above; empty for a value outside the enumeration.
struct TBinaryOperatorHelper
{
  // "Is", "Is not".
  static QString GetCaption(TBinaryOperator pOperator);
};

struct TAttributesOperatorHelper
{
  // "Set", "Not set".
  static QString GetCaption(TAttributesOperator pOperator);
};

struct TAccessOperatorHelper
{
  // "Access allowed", "Access denied", "No effective access", "Access allowed or denied".
  static QString GetCaption(TAccessOperator pOperator);
};

struct TStringOperatorOptionHelper
{
  // "Case sensitive", "Whole word".
  static QString GetCaption(TStringOperatorOption pOption);
  // True and the option whose caption equals pText ignoring case; pOption unchanged when none.
  static bool FromCaption(const QString& pText, TStringOperatorOption& pOption);
};

struct TStringOperatorOptionsHelper
{
  // The captions of the options in the set, in ordinal order, joined with ", ".
  static QString ToString(TStringOperatorOptions pOptions);
};

class IFileTypeGroupsProvider;

// The file type groups in force from the service container: the default registration
// without a name, else the one registered under that name. Raises EResolveException when
// nothing (or no provider) is registered under the name.
Ref<IFileTypeGroupsProvider> ResolveFileTypeGroupsProvider(const QString& pName = {});

// The operator names of the JSON filter ("LessThan" ... "NotEqual"); raises
// EUnknownEnumException for a value outside TOperator.
QString OperatorJsonName(TOperator pOperator);

// Why an item matched.
class IMatchReason : public virtual IInterface
{
public:
  virtual QString ToString() = 0;
};

class IMatchResult : public virtual IMatchReason
{
public:
  virtual TMatchResultValue Value() = 0;
};

using TMatchResults = QList<Ref<IMatchResult>>;

class IHasStringRepresentation : public virtual IInterface
{
public:
  // Translated text for the user.
  virtual QString ToString() = 0;
  // Canonical, untranslated text: equal conditions give equal texts whatever their order.
  virtual QString GetStringRepresentation() = 0;
};

class IMultiExpression;

class IExpression : public virtual IHasStringRepresentation
{
public:
  virtual void SetActive(bool Value) = 0;
  virtual bool GetActive() const = 0;
  // The condition has nothing to test (an empty text, an empty attribute set); compounds
  // skip such members.
  virtual bool IsEmpty() = 0;
  // pItem: any item that answers its column values; IHierarchicalBase adds folder and
  // attribute information.
  virtual Ref<IMatchResult> Matches(IMetaDataFormatter* pItem) = 0;
  // AND-/OR-combination. On an And, AndWith appends Other and answers the And itself; on an
  // Or, OrWith does the same. Otherwise a new And (Or) holding this and Other (when not nil).
  virtual Ref<IMultiExpression> AndWith(const Ref<IExpression>& Other) = 0;
  virtual Ref<IMultiExpression> OrWith(const Ref<IExpression>& Other) = 0;
  // The standalone XML document of the expression (one element named after the class).
  virtual QString ToXMLString() = 0;
  virtual QString ToSharePointQuery() = 0;
  virtual QString ToJSONFilter() = 0;
  // Relative cost of Matches; cheap tests run first in an optimised And.
  virtual int GetCost() = 0;
  // Same class, same Active state and same values (compounds: same members in the same order).
  virtual bool IsEqualTo(IExpression* Other) = 0;
};

using TExpressions = QList<Ref<IExpression>>;

class IMultiExpression : public virtual IExpression
{
public:
  // Raises EInvalidArgumentValue for nil.
  virtual void Add(const Ref<IExpression>& Expression) = 0;
  // Removes every entry that is the same object.
  virtual void Remove(IExpression* Expression) = 0;
  virtual void Clear() = 0;
  virtual int Count() = 0;
  virtual int ActiveCount() = 0;
  // Flattens nested compounds of the same class, drops empty ones, sorts by cost when Sort.
  virtual void Optimize(bool Sort) = 0;
  // A copy of all sub-expressions in order, active or not.
  virtual TExpressions GetSubExpressions() = 0;
};

class INegatable : public virtual IInterface
{
public:
  // Negates the condition and answers the Negated state afterwards.
  virtual bool Negate() = 0;
  virtual bool GetNegated() const = 0;
};

// ---- Numeric, date and value-list conditions ----------------------------------------------

// A condition comparing a column with a number.
class INumberExpression : public virtual IInterface
{
public:
  virtual int64_t GetValue() const = 0;
  virtual TOperator GetOperator() const = 0;
};

// A condition on a date range; GetNegated comes from INegatable.
class ITimespanExpression : public virtual INegatable
{
public:
  virtual TTimespan GetValue() const = 0;
};

// A condition on a set of values (attribute bits); GetNegated comes from INegatable.
class IValueListExpression : public virtual INegatable
{
public:
  // The captions of the set values in order, joined with ", ".
  virtual QString GetValueCaptions() const = 0;
  // The set from attribute letters; raises EConvertError for an unknown or repeated letter.
  virtual void SetValueFromLetters(const QString& pText) = 0;
};

// Questions a traversal asks before it starts.
class IExpressionMetaInformation : public virtual IInterface
{
public:
  virtual bool MatchesFilesOnly() = 0;
  virtual bool RequiresFolderTotals() = 0;
  virtual bool RequiresHardLinkTracking() = 0;
  virtual bool CanReturnNeverMatch() = 0;
};

// Marker of conditions with a fixed meaning.
class IStaticExpression : public virtual IInterface
{
};

class IMetaDataExpression : public virtual IInterface
{
public:
  virtual TShellColumnId GetMetaData() const = 0;
};

class IStringExpression : public virtual IInterface
{
public:
  virtual QString GetValue() const = 0;
  virtual TStringOperator GetOperator() const = 0;
  virtual TStringOperatorOptions GetOptions() const = 0;
  virtual bool GetWholeWordOnly() const = 0;
  virtual bool GetCaseSensitive() const = 0;
};

// ---- Class of the object behind an interface ----------------------------------------------

// Answers the class of the implementing object (its registered class name, for example).
class IClassType : public virtual IInterface
{
public:
  virtual const QMetaObject* ClassType() = 0;
};
