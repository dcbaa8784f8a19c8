// Condition factories of the expression builder's rows.
#include "expressions/Qiv.Expressions.Factories.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.Special.h"
#include "expressions/Qiv.Expressions.h"

#include <optional>

namespace {

// A null type gives an empty name, so the error message can still be built for a row without a
// type.
QString DisplayNameOf(IExpressionType* pType)
{
  return pType ? pType->DisplayName() : QString();
}

// Marked noreturn so that callers may use a column right after the check that raises, and may end
// without a return value.
[[noreturn]] void RaiseNotSupported(IExpressionType* pType)
{
  throw ENotSupportedException(TConditionFactories::NotSupportedMessage(DisplayNameOf(pType)));
}

// Null for a null type. Null equals no class address, so the exact comparisons in the factories
// fail and such a row ends in their error or null result.
const QMetaObject* ClassOf(IExpressionType* pType)
{
  return pType ? pType->ExpressionClass() : nullptr;
}

// The type's class is pClass or a registered descendant of it.
bool CreatesKindOf(IExpressionType* pType, const QMetaObject& pClass)
{
  const QMetaObject* lClass = ClassOf(pType);
  return lClass && lClass->inherits(&pClass);
}

// The column of a column type; nothing for other types.
std::optional<TShellColumnId> ColumnOf(IExpressionType* pType)
{
  if (Ref<IMetaDataExpressionType> lColumnType = Supports<IMetaDataExpressionType>(pType))
    return lColumnType->MetaData();
  return std::nullopt;
}

// False for a type without a column, so callers need no separate check.
bool HasColumn(IExpressionType* pType, TPatternTarget pTarget)
{
  const std::optional<TShellColumnId> lColumn = ColumnOf(pType);
  return lColumn && *lColumn == TPatternTargetHelper::ToMetaData(pTarget);
}

QString CaptionOf(IOperator* pOperator)
{
  return pOperator ? pOperator->ToString() : QString();
}

} // namespace

QString TConditionFactories::NotSupportedMessage(const QString& pTypeCaption)
{
  return ResStr("Expression type not supported in this configuration: ") + pTypeCaption;
}

Ref<IExpression> TConditionFactories::CreateStringExpressionForType(IExpressionType* pType, IOperator* pOperator,
                                                                    TStringOperatorOptions pOptions,
                                                                    const QString& pValue)
{
  const QMetaObject* lClass = ClassOf(pType);
  // And/Or are matched by exact class, before the operator is read, since a compound uses neither
  // operator nor value.
  if (lClass == &TExpressionAnd::staticMetaObject)
    return Make<TExpressionAnd>();
  if (lClass == &TExpressionOr::staticMetaObject)
    return Make<TExpressionOr>();

  const QString lCaption = CaptionOf(pOperator);
  if (CreatesKindOf(pType, TStringExpression::staticMetaObject)) {
    // The result of FromCaption is not checked, so this initial value is what remains when the
    // caption is not recognised.
    TStringOperator lOperator = TStringOperator::Equals;
    TStringOperatorHelper::FromCaption(lCaption, lOperator);
    // The special text classes are tested before the plain one: each would also pass the
    // TStringExpression test and otherwise become a plain text condition.
    if (CreatesKindOf(pType, TFileTypeGroupExpression::staticMetaObject))
      return Make<TFileTypeGroupExpression>(pValue, lOperator, false);
    if (CreatesKindOf(pType, TFileContentExpression::staticMetaObject)) {
      // pOptions is a by-value copy, so removing the flag here does not change the caller's
      // options.
      if (HasColumn(pType, ptaFileContentCaseInsensitive))
        pOptions.Exclude(TStringOperatorOption::CaseSensitive);
      return Make<TFileContentExpression>(
          TStringExpressionParameters::CreateForFileContent(pValue, lOperator, pOptions, false));
    }
    // One class serves both parent folder rows; the type's column alone decides the flag that
    // tells them apart.
    if (CreatesKindOf(pType, TParentFolderNameExpression::staticMetaObject))
      return Make<TParentFolderNameExpression>(pValue, lOperator, HasColumn(pType, ptaAnyParentFolderName), false);
    // Only the plain text condition takes its column from the type, so a missing column is an
    // error here but not for the special classes above.
    const std::optional<TShellColumnId> lColumn = ColumnOf(pType);
    if (!lColumn)
      RaiseNotSupported(pType);
    return Make<TStringExpression>(
        TStringExpressionParameters::Create(pValue, lOperator, *lColumn, false, false, false));
  }

  if (CreatesKindOf(pType, TAttributeExpression::staticMetaObject)) {
    // Any other caption, including the empty one of a null operator, leaves the condition not
    // negated.
    const bool lNegate = lCaption.compare(ResStr("Not set"), Qt::CaseInsensitive) == 0;
    return Make<TAttributeExpression>(TAttributesHelper::FromCaptionList(pValue), lNegate);
  }

  if (lClass == &TInvalidShortcutExpression::staticMetaObject)
    return Make<TInvalidShortcutExpression>();

  // Also reached by a null type, as it matches no class above.
  RaiseNotSupported(pType);
}

Ref<IExpression> TConditionFactories::CreateNumericExpressionForType(IExpressionType* pType, IOperator* pOperator,
                                                                     int64_t pSize)
{
  const std::optional<TShellColumnId> lColumn = ColumnOf(pType);
  // Both checks come before any use of the column, so the dereferences below always find a value.
  if (!lColumn || !CreatesKindOf(pType, TNumericExpression::staticMetaObject))
    RaiseNotSupported(pType);
  TOperator lOperator = TOperator::Smaller;
  TOperatorHelper::FromSymbol(CaptionOf(pOperator), lOperator);
  // Size and recursion level pass the TNumericExpression test too, so they must be tried before
  // the general class at the end.
  if (CreatesKindOf(pType, TSizeExpression::staticMetaObject))
    return Make<TSizeExpression>(*lColumn, lOperator, pSize, false);
  if (CreatesKindOf(pType, TRecursionLevelExpression::staticMetaObject))
    return Make<TRecursionLevelExpression>(*lColumn, lOperator, pSize, false);
  return Make<TNumericExpression>(*lColumn, lOperator, pSize, false);
}

Ref<IExpression> TConditionFactories::CreateTimespanExpressionForType(IExpressionType* pType, bool pNegateCondition,
                                                                      const TTimespan& pTimespan)
{
  const std::optional<TShellColumnId> lColumn = ColumnOf(pType);
  // Exact class here, where the numeric factory also accepts descendants. A mismatch gives null
  // instead of an exception, so the caller has to test the result.
  if (!lColumn || ClassOf(pType) != &TTimespanExpression::staticMetaObject)
    return nullptr;
  return Make<TTimespanExpression>(pTimespan, *lColumn, pNegateCondition);
}

Ref<IExpression> TConditionFactories::CreatePermissionExpressionForType(IExpressionType* pType, IOperator* pOperator,
                                                                        const TPermissionSetting& pSetting)
{
  // The column is only required to exist; it is not passed on to the condition.
  if (!ColumnOf(pType) || ClassOf(pType) != &TPermissionExpression::staticMetaObject)
    return nullptr;
  const QString lCaption = CaptionOf(pOperator);
  // Starts with both access types, which stay when the caption equals none of the three below.
  // These comparisons are case-sensitive, unlike the "Not set" test for attributes.
  TAccessElementTypes lAccessTypes{aetAccessAllowed, aetAccessDenied};
  if (lCaption == TAccessOperatorHelper::GetCaption(TAccessOperator::Allowed))
    lAccessTypes = {aetAccessAllowed};
  else if (lCaption == TAccessOperatorHelper::GetCaption(TAccessOperator::Denied))
    lAccessTypes = {aetAccessDenied};
  else if (lCaption == TAccessOperatorHelper::GetCaption(TAccessOperator::EffectivelyDenied))
    lAccessTypes = {aetNoEffectiveAccess};
  return Make<TPermissionExpression>(pSetting, lAccessTypes, true);
}
