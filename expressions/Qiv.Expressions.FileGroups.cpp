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

#include <QSet>

QIV_REGISTER_CLASS(TFileTypeGroupExpression, "Qiv.Expressions");

using namespace QivDetail::Expressions;

// ---- TFileTypeGroupExpression -------------------------------------------------------------

TFileTypeGroupExpression::TFileTypeGroupExpression(const QString& pValue, TStringOperator pOperator, bool pNegate)
    : TStringExpression(
          TStringExpressionParameters::Create(pValue, pOperator, PatternColumn(56), pNegate, false, false))
{
  Prepare();
}

// The group as matching needs it, never changed once published: the plain extension masks
// ("*.jpg") as a set of lower-case extensions, the other masks compiled into a mask list,
// all masks compiled for texts that are not ASCII, and all masks in group order (joined
// by ";") for the queries.
struct TFileTypeGroupExpression::TGroupPattern
{
  QSet<QString> Extensions;
  TPatterns OtherMasks;
  TPatterns Masks;
  QString MaskText;
  bool Fallback = false;
  bool Found = false;
};

namespace {

bool IsPlainExtensionCharacter(QChar pChar)
{
  return (pChar >= u'a' && pChar <= u'z') || (pChar >= u'A' && pChar <= u'Z') || (pChar >= u'0' && pChar <= u'9') ||
         pChar == u'_' || pChar == u'-';
}

// ".JPG" for "*.JPG": a mask that matches exactly the texts ending in a dot and those
// letters, digits, "_" or "-" (letter case ignored); empty for any other mask.
QString PlainExtensionOf(const QString& pMask)
{
  if (pMask.size() < 3 || !pMask.startsWith(QLatin1String("*.")))
    return QString();
  for (qsizetype i = 2; i < pMask.size(); ++i)
    if (!IsPlainExtensionCharacter(pMask[i]))
      return QString();
  return pMask.mid(1);
}

// An ASCII text from its last dot, its letters made lower-case; empty without a dot.
QString AsciiLowerSuffix(const QString& pText)
{
  const qsizetype lDot = pText.lastIndexOf(QLatin1Char('.'));
  if (lDot < 0)
    return QString();
  QString lSuffix = pText.mid(lDot);
  for (QChar& lChar : lSuffix)
    if (lChar >= u'A' && lChar <= u'Z')
      lChar = QChar(lChar.unicode() + (u'a' - u'A'));
  return lSuffix;
}

} // namespace

Ref<IFileTypeGroups> TFileTypeGroupExpression::GroupsInForce()
{
  Ref<IFileTypeGroupsProvider> lProvider;
  Ref<IFileTypeGroups> lGroups;
  if (TQivGlobalContainer::TryResolve(lProvider) && lProvider)
    lGroups = lProvider->GetFileTypeGroups();
  if (!lGroups) {
    // Built once and shared: the groups in force are only read (a provider's are its
    // settings' own list).
    static const Ref<IFileTypeGroups> sStandardGroups = Make<TStandardFileTypes>();
    lGroups = sStandardGroups;
  }
  return lGroups;
}

// Looks the group named pCaption up in the groups in force and compiles its masks; for
// the catch-all group, the masks of every other group (an item belongs to it when none of
// them claims it). An unknown caption is taken as a mask text of its own.
std::unique_ptr<const TFileTypeGroupExpression::TGroupPattern>
TFileTypeGroupExpression::ResolveGroupPattern(const QString& pCaption)
{
  const Ref<IFileTypeGroups> lGroups = GroupsInForce();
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
  lResult->OtherMasks.SetAutoWildcard(false);
  QStringList lAll;
  QStringList lOthers;
  for (const QString& lMask : lMasks) {
    const QString lTrimmed = lMask.trimmed();
    if (lTrimmed.isEmpty())
      continue;
    lAll.append(lTrimmed);
    const QString lExtension = PlainExtensionOf(lTrimmed);
    if (lExtension.isEmpty())
      lOthers.append(lTrimmed);
    else
      lResult->Extensions.insert(AsciiLowerSuffix(lExtension));
  }
  lResult->Masks.Assign(lAll);
  lResult->OtherMasks.Assign(lOthers);
  // Prepared here, on the resolving thread, so matches only read.
  lResult->Masks.Matches(QString());
  lResult->OtherMasks.Matches(QString());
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
  // "*.jpg" matches an ASCII text exactly when the text's part from its last dot is ".jpg";
  // other texts go through every mask.
  bool lMatches = false;
  if (lPattern.Extensions.isEmpty()) {
    lMatches = lPattern.Masks.Matches(lExtension);
  } else if (IsAscii(lExtension)) {
    lMatches = lPattern.Extensions.contains(AsciiLowerSuffix(lExtension)) || lPattern.OtherMasks.Matches(lExtension);
  } else {
    lMatches = lPattern.Masks.Matches(lExtension);
  }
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
    lParts.append(TMetaDataHelper::GetSearchPropertyName(fMetaData) + QLatin1Char(':') +
                  KeywordPhrase(QueryMask(lMask, true)));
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
