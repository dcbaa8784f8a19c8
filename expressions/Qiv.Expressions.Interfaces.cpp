/*
 * Maps the operator and option enumerations to captions, symbols, format strings and JSON names,
 * maps captions and symbols back, and computes operator complements. The text lookups use the
 * enumerator's ordinal as an index into a constant table, so a table and its enumeration must keep
 * the same order. The ordinal is range-checked first; a value outside the enumeration gives an
 * empty string or an exception, depending on the function. Parsing renders the candidates in
 * ordinal order and compares them with the input, so it accepts what rendering produces.
 */
#include "expressions/Qiv.Expressions.Interfaces.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"

#include <array>

namespace {

// The texts double as keys for ResStr, so rewording one changes both the untranslated word and the
// lookup of its translation. An extra text without a higher count does not compile; a higher count
// without a text leaves a null pointer at the end.
constexpr std::array<const char*, StringOperatorCount> cStringOperatorTexts{"equals",
                                                                            "starts with",
                                                                            "contains",
                                                                            "ends with",
                                                                            "matches pattern",
                                                                            "matches Regular Expression",
                                                                            "does not equal",
                                                                            "does not start with",
                                                                            "does not contain",
                                                                            "does not end with",
                                                                            "does not match pattern",
                                                                            "does not match Regular Expression"};

constexpr std::array<const char*, OperatorCount> cOperatorSymbols{"<", "<=", "=", ">", ">=", "!="};
constexpr std::array<const char*, OperatorCount> cOperatorFormats{"{0} < {1}", "{0} <= {1}", "{0} = {1}",
                                                                  "{0} > {1}", "{0} >= {1}", "{0} \u2260 {1}"};

// One bound is enough: the underlying type is uint8_t, so the ordinal cannot be negative.
bool IsValid(TStringOperator pOperator) noexcept
{
  return static_cast<int>(pOperator) < StringOperatorCount;
}

bool IsValid(TOperator pOperator) noexcept
{
  return static_cast<int>(pOperator) < OperatorCount;
}

} // namespace

bool TStringOperatorHelper::IsNegated(TStringOperator pOperator) noexcept
{
  const int lOrdinal = static_cast<int>(pOperator);
  // The upper bound matters for values cast from plain numbers: ordinal 12 belongs to neither half
  // and answers false.
  return lOrdinal >= 6 && lOrdinal < StringOperatorCount;
}

bool TStringOperatorHelper::IsRegEx(TStringOperator pOperator) noexcept
{
  return pOperator == TStringOperator::MatchesRegEx || pOperator == TStringOperator::NotMatchesRegEx;
}

TStringOperator TStringOperatorHelper::Negate(TStringOperator pOperator)
{
  // Without this check ordinal 12 would become 6, a valid but unrelated operator.
  if (!IsValid(pOperator))
    throw EUnknownEnumException::CreateForValue(pOperator);
  const int lOrdinal = static_cast<int>(pOperator);
  // Contains (2) becomes NotContains (8) and 8 goes back to 2, so negating twice restores the
  // operator.
  return static_cast<TStringOperator>(lOrdinal < 6 ? lOrdinal + 6 : lOrdinal - 6);
}

QString TStringOperatorHelper::GetCaption(TStringOperator pOperator)
{
  return IsValid(pOperator) ? ResStr(cStringOperatorTexts[static_cast<size_t>(pOperator)]) : QString();
}

QString TStringOperatorHelper::GetText(TStringOperator pOperator)
{
  return IsValid(pOperator) ? QString::fromUtf8(cStringOperatorTexts[static_cast<size_t>(pOperator)]) : QString();
}

// Compares with the translated captions, so a word from GetText is found only where the
// translation equals it apart from case.
bool TStringOperatorHelper::FromCaption(const QString& pText, TStringOperator& pOperator)
{
  for (int i = 0; i < StringOperatorCount; ++i) {
    const auto lOperator = static_cast<TStringOperator>(i);
    if (GetCaption(lOperator).compare(pText, Qt::CaseInsensitive) == 0) {
      pOperator = lOperator;
      return true;
    }
  }
  return false;
}

// Complements the result and does not swap the operands: "not (x < 5)" has to include x = 5, hence
// LargerOrEqual and not Larger.
TOperator TOperatorHelper::Negate(TOperator pOperator)
{
  switch (pOperator) {
  case TOperator::Smaller: return TOperator::LargerOrEqual;
  case TOperator::SmallerOrEqual: return TOperator::Larger;
  case TOperator::Equal: return TOperator::NotEqual;
  case TOperator::Larger: return TOperator::SmallerOrEqual;
  case TOperator::LargerOrEqual: return TOperator::Smaller;
  case TOperator::NotEqual: return TOperator::Equal;
  }
  // Reached only by a value outside the enumeration, because each enumerator returns above.
  throw EUnknownEnumException::CreateForValue(pOperator);
}

QString TOperatorHelper::GetSymbol(TOperator pOperator)
{
  return IsValid(pOperator) ? QString::fromUtf8(cOperatorSymbols[static_cast<size_t>(pOperator)]) : QString();
}

QString TOperatorHelper::GetFormat(TOperator pOperator)
{
  if (!IsValid(pOperator))
    throw EUnknownEnumException::CreateForValue(pOperator);
  return QString::fromUtf8(cOperatorFormats[static_cast<size_t>(pOperator)]);
}

// NotEqual is recognised as "!="; the sign that GetFormat shows for it is not. An empty text finds
// nothing, since the loop visits only valid ordinals and their symbols are not empty.
bool TOperatorHelper::FromSymbol(const QString& pText, TOperator& pOperator)
{
  for (int i = 0; i < OperatorCount; ++i) {
    const auto lOperator = static_cast<TOperator>(i);
    if (GetSymbol(lOperator).compare(pText, Qt::CaseInsensitive) == 0) {
      pOperator = lOperator;
      return true;
    }
  }
  return false;
}

// ---- Yes/no, attribute and access operators, string options ------------------------------

namespace {

constexpr std::array<const char*, BinaryOperatorCount> cBinaryOperatorCaptions{"Is", "Is not"};
constexpr std::array<const char*, AttributesOperatorCount> cAttributesOperatorCaptions{"Set", "Not set"};
constexpr std::array<const char*, AccessOperatorCount> cAccessOperatorCaptions{
    "Access allowed", "Access denied", "No effective access", "Access allowed or denied"};
constexpr std::array<const char*, 2> cStringOperatorOptionCaptions{"Case sensitive", "Whole word"};
// Read without ResStr, so the JSON filter does not vary with the user's language.
constexpr std::array<const char*, OperatorCount> cOperatorJsonNames{"LessThan",    "LessThanOrEqual",    "Equal",
                                                                    "GreaterThan", "GreaterThanOrEqual", "NotEqual"};

// N is deduced from the table passed in, so the range check follows the table's own size.
template <class TEnum, size_t N>
QString CaptionOf(const std::array<const char*, N>& pCaptions, TEnum pValue)
{
  const auto lOrdinal = static_cast<size_t>(pValue);
  return lOrdinal < N ? ResStr(pCaptions[lOrdinal]) : QString();
}

} // namespace

QString TBinaryOperatorHelper::GetCaption(TBinaryOperator pOperator)
{
  return CaptionOf(cBinaryOperatorCaptions, pOperator);
}

QString TAttributesOperatorHelper::GetCaption(TAttributesOperator pOperator)
{
  return CaptionOf(cAttributesOperatorCaptions, pOperator);
}

QString TAccessOperatorHelper::GetCaption(TAccessOperator pOperator)
{
  return CaptionOf(cAccessOperatorCaptions, pOperator);
}

QString TStringOperatorOptionHelper::GetCaption(TStringOperatorOption pOption)
{
  return CaptionOf(cStringOperatorOptionCaptions, pOption);
}

bool TStringOperatorOptionHelper::FromCaption(const QString& pText, TStringOperatorOption& pOption)
{
  for (size_t i = 0; i < cStringOperatorOptionCaptions.size(); ++i) {
    const auto lOption = static_cast<TStringOperatorOption>(i);
    if (GetCaption(lOption).compare(pText, Qt::CaseInsensitive) == 0) {
      pOption = lOption;
      return true;
    }
  }
  return false;
}

QString TStringOperatorOptionsHelper::ToString(TStringOperatorOptions pOptions)
{
  QStringList lCaptions;
  // Walking the ordinals gives the same text however the set was built; an empty set gives an
  // empty string.
  for (size_t i = 0; i < cStringOperatorOptionCaptions.size(); ++i) {
    const auto lOption = static_cast<TStringOperatorOption>(i);
    if (pOptions.Contains(lOption))
      lCaptions << TStringOperatorOptionHelper::GetCaption(lOption);
  }
  return lCaptions.join(QStringLiteral(", "));
}

QString OperatorJsonName(TOperator pOperator)
{
  if (!IsValid(pOperator))
    throw EUnknownEnumException::CreateForValue(pOperator);
  return QString::fromUtf8(cOperatorJsonNames[static_cast<size_t>(pOperator)]);
}

// The header only forward-declares the provider interface, so callers need neither the container
// nor the provider header. The result is not kept here; each call asks the container again.
Ref<IFileTypeGroupsProvider> ResolveFileTypeGroupsProvider(const QString& pName)
{
  return TQivGlobalContainer::Resolve<IFileTypeGroupsProvider>(pName);
}
