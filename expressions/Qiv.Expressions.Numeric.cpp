/*
 * Tests an item's numeric column against a fixed value and renders the same condition as display
 * text, canonical text, SharePoint query and JSON filter. Matching reads the plain value, scales
 * it to the condition's unit and compares it under the effective operator, which the renderings
 * also use, so they agree on negation. The size and depth conditions reuse that comparison and
 * turn some failures on folders into NeverMatch, which rules out everything below. The
 * files/folders switch works differently: it is an attribute test plus a remembered choice, which
 * is rebuilt after reading.
 */
#include "expressions/Qiv.Expressions.Numeric.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "expressions/Qiv.Expressions.Detail.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <array>

QIV_REGISTER_CLASS(TNumericExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TSizeExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TRecursionLevelExpression, "Qiv.Expressions");
QIV_REGISTER_CLASS(TFilesAndFoldersExpression, "Qiv.Expressions");

using namespace QivDetail::Expressions;

namespace {

constexpr TAttributes cDirectory = 0x10u;

// Divisor is how many stored units make one unit of the condition; it must not be zero.
struct TUnitConversion
{
  TShellColumnId Column;
  int64_t Divisor;
};

// Properties whose stored unit is finer than the one conditions are written in: the
// duration in 100-nanosecond units (compared in seconds), rates in thousandths.
const std::array<TUnitConversion, 5>& UnitConversions()
{
  // Built on first use, and C++ guarantees that this happens once even when several threads match
  // at the same time.
  static const std::array<TUnitConversion, 5> sConversions{
      TUnitConversion{TShellColumnId::FromString(u"System.Media.Duration"), 10000000},
      TUnitConversion{TShellColumnId::FromString(u"System.Video.FrameRate"), 1000},
      TUnitConversion{TShellColumnId::FromString(u"System.Audio.EncodingBitrate"), 1000},
      TUnitConversion{TShellColumnId::FromString(u"System.Video.TotalBitrate"), 1000},
      TUnitConversion{TShellColumnId::FromString(u"System.Video.EncodingBitrate"), 1000}};
  return sConversions;
}

// The item's value in the unit the condition's value is written in (integer division).
// The missing-value marker takes part like any other number.
int64_t ComparisonValue(const TShellColumnId& pColumn, int64_t pValue)
{
  // View types are returned unscaled, before the conversion table is searched.
  if (TMetaDataHelper::IsViewType(pColumn))
    return pValue;
  for (const TUnitConversion& lConversion : UnitConversions())
    if (lConversion.Column == pColumn)
      return pValue / lConversion.Divisor;
  return pValue;
}

bool CompareBy(TOperator pOperator, int64_t pLeft, int64_t pRight)
{
  switch (pOperator) {
  case TOperator::Smaller: return pLeft < pRight;
  case TOperator::SmallerOrEqual: return pLeft <= pRight;
  case TOperator::Equal: return pLeft == pRight;
  case TOperator::Larger: return pLeft > pRight;
  case TOperator::LargerOrEqual: return pLeft >= pRight;
  case TOperator::NotEqual: return pLeft != pRight;
  }
  throw EUnknownEnumException::CreateForValue(pOperator);
}

} // namespace

// ---- TNumericExpression -------------------------------------------------------------------

TNumericExpression::TNumericExpression(const TShellColumnId& pMetaData, TOperator pOperator, int64_t pSize,
                                       bool pNegateCondition)
    : TMetaDataExpression(pMetaData, pNegateCondition)
    , fSize(pSize)
    , fOperator(pOperator)
{
}

// Combines two independent negations, the one Negate puts into fOperator and the Negated flag.
// Larger with the flag set acts as SmallerOrEqual; after Negate the stored operator is
// SmallerOrEqual and the effective one is Larger again.
TOperator TNumericExpression::EffectiveOperator() const
{
  return GetNegated() ? TOperatorHelper::Negate(fOperator) : fOperator;
}

bool TNumericExpression::Negate()
{
  fOperator = TOperatorHelper::Negate(fOperator);
  // The flag is unchanged by this call, so the result does not tell whether the operator was
  // flipped.
  return GetNegated();
}

// Derived classes need their own override: this one would turn a size condition into a plain
// numeric one and lose its NeverMatch answers.
Ref<IExpression> TNumericExpression::Clone()
{
  return CloneAs<TNumericExpression>();
}

bool TNumericExpression::IsEqualTo(IExpression* Other)
{
  if (!TMetaDataExpression::IsEqualTo(Other))
    return false;
  auto lOther = dynamic_cast<TNumericExpression*>(Other);
  // Compares the stored operators, not the effective ones.
  return lOther && lOther->fOperator == fOperator && lOther->fSize == fSize;
}

bool TNumericExpression::Compare(IMetaDataFormatter* pItem) const
{
  // Only the item's value is scaled; fSize is already in the condition's unit.
  const int64_t lValue = ComparisonValue(fMetaData, pItem->GetPlainValue(fMetaData));
  return CompareBy(EffectiveOperator(), lValue, fSize);
}

Ref<IMatchResult> TNumericExpression::Matches(IMetaDataFormatter* pItem)
{
  return Compare(pItem) ? GetMatchedResult() : TMatchResult::NoMatch();
}

QString TNumericExpression::FormatValue() const
{
  if (TMetaDataHelper::IsInViewTypes(fMetaData, SizeViewTypes))
    return TSizeFormat::Default().Format(fSize);
  return QString::number(fSize);
}

QString TNumericExpression::Render(const QString& pColumnText) const
{
  return Substitute(TOperatorHelper::GetFormat(EffectiveOperator()), {pColumnText, FormatValue()});
}

QString TNumericExpression::GetDisplayText()
{
  return Render(TMetaDataHelper::GetCaption(fMetaData));
}

QString TNumericExpression::GetStringRepresentation()
{
  return Render(TMetaDataHelper::GetCanonicalName(fMetaData));
}

// Writes the raw number, not the formatted size. SmallerOrEqual 10 gives property:<="10", while
// NotEqual is written as a negated plain term, NOT (property:"10").
QString TNumericExpression::ToSharePointQuery()
{
  const TOperator lOperator = EffectiveOperator();
  const QString lProperty = TMetaDataHelper::GetSearchPropertyName(fMetaData);
  const QString lValue = QLatin1Char('"') + QString::number(fSize) + QLatin1Char('"');
  if (lOperator == TOperator::NotEqual)
    return QStringLiteral("NOT (") + lProperty + QLatin1Char(':') + lValue + QLatin1Char(')');
  return lProperty + QLatin1Char(':') + TOperatorHelper::GetSymbol(lOperator) + lValue;
}

QString TNumericExpression::ToJSONFilter()
{
  return JsonFilter(TMetaDataHelper::GetCanonicalName(fMetaData), OperatorJsonName(EffectiveOperator()),
                    QString::number(fSize));
}

// ---- TSizeExpression ----------------------------------------------------------------------

TSizeExpression::TSizeExpression(const TShellColumnId& pMetaData, TOperator pOperator, int64_t pSize,
                                 bool pNegateCondition)
    : TNumericExpression(pMetaData, pOperator, pSize, pNegateCondition)
{
}

Ref<IMatchResult> TSizeExpression::Matches(IMetaDataFormatter* pItem)
{
  if (Compare(pItem))
    return GetMatchedResult();
  const TOperator lOperator = EffectiveOperator();
  // With "> 100", a folder of 80 cannot hold anything larger than 80, so the walk may skip its
  // content. With "< 100", a folder of 500 fails but may hold a file of 20, so it must answer
  // NoMatch. Using the effective operator lets a negated Smaller prune as well.
  if ((lOperator == TOperator::Larger || lOperator == TOperator::LargerOrEqual) && IsFolder(pItem))
    return TMatchResult::NeverMatch();
  return TMatchResult::NoMatch();
}

// ---- TRecursionLevelExpression ------------------------------------------------------------

TRecursionLevelExpression::TRecursionLevelExpression(const TShellColumnId& pMetaData, TOperator pOperator,
                                                     int64_t pSize, bool pNegateCondition)
    : TNumericExpression(pMetaData, pOperator, pSize, pNegateCondition)
{
}

Ref<IMatchResult> TRecursionLevelExpression::Matches(IMetaDataFormatter* pItem)
{
  if (Compare(pItem))
    return GetMatchedResult();
  const TOperator lOperator = EffectiveOperator();
  // With "<= 2", a folder at depth 3 fails and its content is deeper still. With "> 2", a folder
  // at depth 1 fails but deeper items may match, so that direction must not prune.
  if ((lOperator == TOperator::Smaller || lOperator == TOperator::SmallerOrEqual) && IsFolder(pItem))
    return TMatchResult::NeverMatch();
  return TMatchResult::NoMatch();
}

// ---- TFilesAndFoldersExpression -----------------------------------------------------------

TFilesAndFoldersExpression::TFilesAndFoldersExpression()
    : TFilesAndFoldersExpression(ffFilesAndFolders)
{
}

// Files only becomes the directory bit negated, folders only the same bit not negated, and both an
// empty attribute set.
TFilesAndFoldersExpression::TFilesAndFoldersExpression(TFilesFolders pFilesAndFolders)
    : TAttributeExpression(pFilesAndFolders == ffFilesAndFolders ? 0 : cDirectory, pFilesAndFolders == ffFilesOnly)
    , fFilesAndFolders(pFilesAndFolders)
{
}

Ref<IExpression> TFilesAndFoldersExpression::Clone()
{
  Ref<TFilesAndFoldersExpression> lClone = Make<TFilesAndFoldersExpression>(fFilesAndFolders);
  // The constructor derives bits and negation from the choice, but Negate changes only the
  // negation. Both are therefore copied afterwards; otherwise a negated "files only" clone would
  // return to its original meaning.
  lClone->SetValue(fAttributes);
  lClone->SetNegated(GetNegated());
  CopyStateTo(lClone.get());
  return lClone;
}

QString TFilesAndFoldersExpression::GetDisplayText()
{
  switch (fFilesAndFolders) {
  case ffFilesOnly: return ResStr("Include files only");
  case ffFoldersOnly: return ResStr("Include folders only");
  case ffFilesAndFolders: return ResStr("Include files and folders");
  }
  return TAttributeExpression::GetDisplayText();
}

void TFilesAndFoldersExpression::AfterRead()
{
  // The base class goes first, so that the attributes and the Negated flag are final before the
  // choice is derived from them. Any other attribute set leaves the choice as it was.
  TAttributeExpression::AfterRead();
  if (fAttributes == 0)
    fFilesAndFolders = ffFilesAndFolders;
  else if (fAttributes == cDirectory)
    fFilesAndFolders = GetNegated() ? ffFilesOnly : ffFoldersOnly;
}
