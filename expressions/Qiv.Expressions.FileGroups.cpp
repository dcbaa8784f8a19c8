#include "classification/Qiv.FileTypeGroups.h"
#include "classification/Qiv.PatternMatching.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.Detail.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

QIV_REGISTER_CLASS(TFileTypeGroupExpression, "Qiv.Expressions");

using namespace QivDetail::Expressions;

// ---- TFileTypeGroupExpression -------------------------------------------------------------

TFileTypeGroupExpression::TFileTypeGroupExpression(const QString& pValue, TStringOperator pOperator, bool pNegate)
    : TStringExpression(
          TStringExpressionParameters::Create(pValue, pOperator, PatternColumn(56), pNegate, false, false))
{
  Prepare();
}

TFileTypeGroupExpression::~TFileTypeGroupExpression() = default;

void TFileTypeGroupExpression::Prepare()
{
  TStringExpression::Prepare();
  std::lock_guard lGuard(fGroupLock);
  fGroupResolved = false;
  fIsFallbackGroup = false;
  fGroupFound = false;
  fGroupMasks.clear();
}

void TFileTypeGroupExpression::ResolveGroup()
{
  Ref<IFileTypeGroupsProvider> lProvider;
  Ref<IFileTypeGroups> lGroups;
  if (TQivGlobalContainer::TryResolve(lProvider) && lProvider)
    lGroups = lProvider->GetFileTypeGroups();
  if (!lGroups)
    lGroups = Make<TStandardFileTypes>();
  Ref<IFileTypeGroup> lGroup = lGroups->GetGroupByCaption(fValue);
  if (!lGroup) {
    fGroupMasks = fValue;
    return;
  }
  fGroupFound = true;
  if (!lGroup->IsFallbackGroup()) {
    fGroupMasks = lGroup->GetPatterns()->Items().join(QLatin1Char(';'));
    return;
  }
  fIsFallbackGroup = true;
  QStringList lMasks;
  for (int i = 0; i < lGroups->GetCount(); ++i) {
    Ref<IFileTypeGroup> lOther = lGroups->GetItem(i);
    if (!lOther->IsFallbackGroup())
      lMasks.append(lOther->GetPatterns()->Items());
  }
  fGroupMasks = lMasks.join(QLatin1Char(';'));
}

void TFileTypeGroupExpression::GetGroupState(QString& pMasks, bool& pFallback, bool& pFound)
{
  std::lock_guard lGuard(fGroupLock);
  if (!fGroupResolved) {
    ResolveGroup();
    fGroupResolved = true;
  }
  pMasks = fGroupMasks;
  pFallback = fIsFallbackGroup;
  pFound = fGroupFound;
}

bool TFileTypeGroupExpression::MatchesGroup(IMetaDataFormatter* pItem)
{
  QString lMasks;
  bool lFallback = false;
  bool lFound = false;
  GetGroupState(lMasks, lFallback, lFound);
  QString lExtension = pItem->GetFormattedString(TViewTypeHelper::ToMetaData(vt_Extension));
  if (lExtension.isEmpty())
    lExtension = QStringLiteral(".");
  const bool lMatches = MatchesSpecMultiple(lExtension, lMasks);
  return lFallback ? !lMatches : lMatches;
}

namespace {

// "*.jpg" -> "jpg", "?" -> "*".
QString QueryMask(const QString& pMask, bool pReplaceQuestionMarks)
{
  QString lMask = pMask;
  if (lMask.startsWith(QLatin1Char('*')))
    lMask.remove(0, 1);
  if (lMask.startsWith(QLatin1Char('.')))
    lMask.remove(0, 1);
  if (pReplaceQuestionMarks)
    lMask.replace(QLatin1Char('?'), QLatin1Char('*'));
  return lMask;
}

QStringList UsableMasks(const QString& pMasks)
{
  QStringList lResult;
  for (const QString& lMask : pMasks.split(QLatin1Char(';'))) {
    const QString lTrimmed = lMask.trimmed();
    if (!lTrimmed.isEmpty() && lTrimmed != QStringLiteral("*"))
      lResult.append(lTrimmed);
  }
  return lResult;
}

} // namespace

QString TFileTypeGroupExpression::ToSharePointQuery()
{
  QString lMasks;
  bool lFallback = false;
  bool lFound = false;
  GetGroupState(lMasks, lFallback, lFound);
  QStringList lParts;
  for (const QString& lMask : UsableMasks(lMasks))
    lParts.append(TMetaDataHelper::GetSearchPropertyName(fMetaData) + QStringLiteral(":\"") + QueryMask(lMask, true) +
                  QLatin1Char('"'));
  if (lParts.isEmpty())
    return QString();
  const QString lQuery = QLatin1Char('(') + lParts.join(QStringLiteral(" OR ")) + QLatin1Char(')');
  return TStringOperatorHelper::IsNegated(EffectiveOperator()) ? QStringLiteral("NOT (") + lQuery + QLatin1Char(')')
                                                               : lQuery;
}

QString TFileTypeGroupExpression::ToJSONFilter()
{
  QString lMasks;
  bool lFallback = false;
  bool lFound = false;
  GetGroupState(lMasks, lFallback, lFound);
  const QStringList lSource = lFound && !lFallback ? UsableMasks(lMasks) : QStringList{fValue};
  const bool lNegative = EffectiveOperator() == TStringOperator::NotEquals;
  QStringList lItems;
  for (const QString& lMask : lSource) {
    const QString lValue = QueryMask(lMask, false);
    const bool lWildcard = lValue.contains(QLatin1Char('*')) || lValue.contains(QLatin1Char('?'));
    const QString lOperator = lNegative ? (lWildcard ? QStringLiteral("NotLike") : QStringLiteral("NotEqual"))
                                        : (lWildcard ? QStringLiteral("Like") : QStringLiteral("Equal"));
    lItems.append(JsonFilter(TMetaDataHelper::GetCanonicalName(fMetaData), lOperator, lValue));
  }
  const QString lJoined = lItems.join(QLatin1Char(','));
  return lItems.size() > 1 ? QStringLiteral("{ \"or\": [ ") + lJoined + QStringLiteral(" ] }") : lJoined;
}

Ref<IExpression> TFileTypeGroupExpression::Clone()
{
  Ref<TFileTypeGroupExpression> lClone = Make<TFileTypeGroupExpression>(fValue, fOperator, GetNegated());
  CopyStateTo(lClone.get());
  return lClone;
}

bool TFileTypeGroupExpression::Evaluate(IMetaDataFormatter* pItem, TStringOperator pOperator)
{
  if (pOperator == TStringOperator::NotEquals)
    return !Evaluate(pItem, TStringOperator::Equals);
  if (pOperator != TStringOperator::Equals)
    throw EInvalidArgumentValue(
        ResStr("This type of expression can only be executed for operators \"Equals\" and \"Not Equals\""));
  return MatchesGroup(pItem);
}
