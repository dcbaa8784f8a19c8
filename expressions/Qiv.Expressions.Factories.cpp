// Condition factories of the expression builder's rows.
#include "expressions/Qiv.Expressions.Factories.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.Special.h"
#include "expressions/Qiv.Expressions.h"

namespace {

// The invalid-shortcut condition lives beside the other special conditions; it is made
// from its class reference so that this unit need not know its declaration.
constexpr const char* cInvalidShortcutClassName = "TInvalidShortcutExpression";

[[noreturn]] void RaiseNotSupported(const TExpressionRowType& pType)
{
  throw ENotSupportedException(TConditionFactories::NotSupportedMessage(pType.DisplayName));
}

bool HasColumn(const TExpressionRowType& pType, TPatternTarget pTarget)
{
  return pType.MetaData && *pType.MetaData == TPatternTargetHelper::ToMetaData(pTarget);
}

Ref<IExpression> CreateInstance(const QMetaObject& pClass)
{
  Ref<IExpression> lExpression = Supports<IExpression>(TRTTI::CreateInstance(&pClass));
  if (!lExpression)
    throw ENotSupportedException(TConditionFactories::NotSupportedMessage(QString::fromLatin1(pClass.className())));
  return lExpression;
}

} // namespace

bool TExpressionRowType::CreatesKindOf(const QMetaObject& pClass) const
{
  return ExpressionClass && ExpressionClass->inherits(&pClass);
}

QString TConditionFactories::NotSupportedMessage(const QString& pTypeCaption)
{
  return ResStr("Expression type not supported in this configuration: ") + pTypeCaption;
}

Ref<IExpression> TConditionFactories::CreateStringExpressionForType(const TExpressionRowType& pType,
                                                                    const QString& pOperatorCaption,
                                                                    TStringOperatorOptions pOptions,
                                                                    const QString& pValue)
{
  if (pType.ExpressionClass == &TExpressionAnd::staticMetaObject)
    return Make<TExpressionAnd>();
  if (pType.ExpressionClass == &TExpressionOr::staticMetaObject)
    return Make<TExpressionOr>();

  if (pType.CreatesKindOf(TStringExpression::staticMetaObject)) {
    TStringOperator lOperator = TStringOperator::Equals;
    TStringOperatorHelper::FromCaption(pOperatorCaption, lOperator);
    if (pType.CreatesKindOf(TFileTypeGroupExpression::staticMetaObject))
      return Make<TFileTypeGroupExpression>(pValue, lOperator, false);
    if (pType.CreatesKindOf(TFileContentExpression::staticMetaObject)) {
      if (HasColumn(pType, ptaFileContentCaseInsensitive))
        pOptions.Exclude(TStringOperatorOption::CaseSensitive);
      return Make<TFileContentExpression>(
          TStringExpressionParameters::CreateForFileContent(pValue, lOperator, pOptions, false));
    }
    if (pType.CreatesKindOf(TParentFolderNameExpression::staticMetaObject))
      return Make<TParentFolderNameExpression>(pValue, lOperator, HasColumn(pType, ptaAnyParentFolderName), false);
    if (!pType.MetaData)
      RaiseNotSupported(pType);
    return Make<TStringExpression>(
        TStringExpressionParameters::Create(pValue, lOperator, *pType.MetaData, false, false, false));
  }

  if (pType.CreatesKindOf(TAttributeExpression::staticMetaObject)) {
    const bool lNegate = pOperatorCaption.compare(ResStr("Not set"), Qt::CaseInsensitive) == 0;
    return Make<TAttributeExpression>(TAttributesHelper::FromCaptionList(pValue), lNegate);
  }

  if (pType.ExpressionClass && qstrcmp(pType.ExpressionClass->className(), cInvalidShortcutClassName) == 0)
    return CreateInstance(*pType.ExpressionClass);

  RaiseNotSupported(pType);
}

Ref<IExpression> TConditionFactories::CreateNumericExpressionForType(const TExpressionRowType& pType,
                                                                     const QString& pOperatorSymbol, int64_t pSize)
{
  if (!pType.MetaData || !pType.CreatesKindOf(TNumericExpression::staticMetaObject))
    RaiseNotSupported(pType);
  TOperator lOperator = TOperator::Smaller;
  TOperatorHelper::FromSymbol(pOperatorSymbol, lOperator);
  if (pType.CreatesKindOf(TSizeExpression::staticMetaObject))
    return Make<TSizeExpression>(*pType.MetaData, lOperator, pSize, false);
  if (pType.CreatesKindOf(TRecursionLevelExpression::staticMetaObject))
    return Make<TRecursionLevelExpression>(*pType.MetaData, lOperator, pSize, false);
  return Make<TNumericExpression>(*pType.MetaData, lOperator, pSize, false);
}

Ref<IExpression> TConditionFactories::CreateTimespanExpressionForType(const TExpressionRowType& pType,
                                                                      bool pNegateCondition, const TTimespan& pTimespan)
{
  if (!pType.MetaData || pType.ExpressionClass != &TTimespanExpression::staticMetaObject)
    return nullptr;
  return Make<TTimespanExpression>(pTimespan, *pType.MetaData, pNegateCondition);
}

Ref<IExpression> TConditionFactories::CreatePermissionExpressionForType(const TExpressionRowType& pType,
                                                                        const QString& pOperatorCaption,
                                                                        const TPermissionSetting& pSetting)
{
  if (pType.ExpressionClass != &TPermissionExpression::staticMetaObject)
    return nullptr;
  TAccessElementTypes lAccessTypes{aetAccessAllowed, aetAccessDenied};
  if (pOperatorCaption == TAccessOperatorHelper::GetCaption(TAccessOperator::Allowed))
    lAccessTypes = {aetAccessAllowed};
  else if (pOperatorCaption == TAccessOperatorHelper::GetCaption(TAccessOperator::Denied))
    lAccessTypes = {aetAccessDenied};
  else if (pOperatorCaption == TAccessOperatorHelper::GetCaption(TAccessOperator::EffectivelyDenied))
    lAccessTypes = {aetNoEffectiveAccess};
  return Make<TPermissionExpression>(pSetting, lAccessTypes, true);
}
