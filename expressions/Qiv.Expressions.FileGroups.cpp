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

// The group as matching needs it: its masks compiled once into a mask list, and the masks
// in group order (joined by ";") for the queries. Never changed once published.
struct TFileTypeGroupExpression::TGroupPattern
{
  TPatterns Masks;
  QString MaskText;
  bool Fallback = false;
  bool Found = false;
};

// Looks the group named pCaption up in the groups in force and compiles its masks; for
// the catch-all group, the masks of every other group (an item belongs to it when none of
// them claims it). An unknown caption is taken as a mask text of its own.
std::unique_ptr<const TFileTypeGroupExpression::TGroupPattern>
TFileTypeGroupExpression::ResolveGroupPattern(const QString& pCaption)
{
  Ref<IFileTypeGroupsProvider> lProvider;
  Ref<IFileTypeGroups> lGroups;
  if (TQivGlobalContainer::TryResolve(lProvider) && lProvider)
    lGroups = lProvider->GetFileTypeGroups();
  if (!lGroups)
    lGroups = Make<TStandardFileTypes>();
  auto lResult = std::make_unique<TGroupPattern>();
  QStringList lMasks;
  Ref<IFileTypeGroup> lGroup = lGroups->GetGroupByCaption(pCaption);
  if (!lGroup) {
    lResult->MaskText = pCaption;
    lMasks = pCaption.split(QLatin1Char(';'));
  } else if (!lGroup->IsFallbackGroup()) {
    lResult->Found = true;
    lMasks = lGroup->GetPatterns()->Items();
    lResult->MaskText = lMasks.join(QLatin1Char(';'));
  } else {
    lResult->Found = true;
    lResult->Fallback = true;
    for (int i = 0; i < lGroups->GetCount(); ++i) {
      Ref<IFileTypeGroup> lOther = lGroups->GetItem(i);
      if (!lOther->IsFallbackGroup())
        lMasks.append(lOther->GetPatterns()->Items());
    }
    lResult->MaskText = lMasks.join(QLatin1Char(';'));
  }
  // The masks are tested against the extension: no folder forms of plain names.
  lResult->Masks.SetAutoWildcard(false);
  QStringList lTrimmed;
  for (const QString& lMask : lMasks)
    if (!lMask.trimmed().isEmpty())
      lTrimmed.append(lMask.trimmed());
  lResult->Masks.Assign(lTrimmed);
  // Prepared here, on the resolving thread, so matches only read.
  lResult->Masks.Matches(QString());
  return lResult;
}

TFileTypeGroupExpression::~TFileTypeGroupExpression()
{
  DropGroupPattern();
}

// Owner's thread (construction, reading): no match runs meanwhile.
void TFileTypeGroupExpression::DropGroupPattern()
{
  delete fGroupPattern.exchange(nullptr, std::memory_order_acq_rel);
}

void TFileTypeGroupExpression::Prepare()
{
  TStringExpression::Prepare();
  DropGroupPattern();
  try {
    fGroupPattern.store(ResolveGroupPattern(fValue).release(), std::memory_order_release);
  } catch (const EInvalidOperation&) {
    // The groups are not available yet (their settings are still being read): the first
    // match resolves them.
  }
}

const TFileTypeGroupExpression::TGroupPattern& TFileTypeGroupExpression::GroupPattern() const
{
  if (const TGroupPattern* lPattern = fGroupPattern.load(std::memory_order_acquire))
    return *lPattern;
  std::unique_ptr<const TGroupPattern> lOwn = ResolveGroupPattern(fValue);
  const TGroupPattern* lExpected = nullptr;
  if (fGroupPattern.compare_exchange_strong(lExpected, lOwn.get(), std::memory_order_acq_rel,
                                            std::memory_order_acquire))
    return *lOwn.release();
  return *lExpected;
}

bool TFileTypeGroupExpression::IsFallbackGroup() const
{
  return GroupPattern().Fallback;
}

bool TFileTypeGroupExpression::MatchesGroup(IMetaDataFormatter* pItem) const
{
  const TGroupPattern& lPattern = GroupPattern();
  QString lExtension = pItem->GetFormattedString(TViewTypeHelper::ToMetaData(vt_Extension));
  if (lExtension.isEmpty())
    lExtension = QStringLiteral(".");
  const bool lMatches = lPattern.Masks.Matches(lExtension);
  return lPattern.Fallback ? !lMatches : lMatches;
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
  QStringList lParts;
  for (const QString& lMask : UsableMasks(GroupPattern().MaskText))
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
  const TGroupPattern& lPattern = GroupPattern();
  const QStringList lSource =
      lPattern.Found && !lPattern.Fallback ? UsableMasks(lPattern.MaskText) : QStringList{fValue};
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
