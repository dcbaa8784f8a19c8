/*
 * Builds a filter expression tree from patterns. PatternsToExpression walks the list once, has
 * PatternToExpression translate each active pattern, puts excludes straight into an And and
 * collects includes in groups keyed by GroupKey. The groups join the And only after the loop,
 * because a later pattern may still extend an earlier group. Nothing is kept between calls.
 */
#include "expressions/Qiv.PatternMatchingEx.Expressions.h"

#include "expressions/Qiv.Expressions.h"

#include <QList>
#include <utility>

namespace {

TStringOperator OperatorFor(TPatternType pType, TStringOperator pInclude)
{
  return pType == ptyExclude ? TStringOperatorHelper::Negate(pInclude) : pInclude;
}

TStringOperator ClassOperator(TPatternClass pClass)
{
  switch (pClass) {
  case pcWildcard: return TStringOperator::Matches;
  case pcRegEx: return TStringOperator::MatchesRegEx;
  case pcExact: return TStringOperator::Equals;
  }
  // Reached for a value outside the three classes. Targets that return early in
  // PatternToExpression do not ask for the class, so they cannot end up here.
  throw EUnknownEnumException::CreateForValue(pClass);
}

// The key of the target group: the name-like targets share the file-name column.
TShellColumnId GroupKey(const TShellColumnId& pTarget)
{
  // Only the grouping is shared: an include on the full path and one on the file name are ORed,
  // yet each condition still tests the column that PatternToExpression chose.
  for (TPatternTarget lTarget :
       {ptaFileName, ptaFullPath, ptaParentFolderName, ptaAnyParentFolderName, ptaFolderName, ptaObjectName})
    if (pTarget == TPatternTargetHelper::ToMetaData(lTarget))
      return TPatternTargetHelper::ToMetaData(ptaFileName);
  return pTarget;
}

} // namespace

Ref<IExpression> PatternToExpression(const Ref<IPattern>& pPattern)
{
  if (!pPattern)
    return nullptr;
  const QString lText = pPattern->GetPattern();
  const TPatternType lType = pPattern->GetPatternType();
  TShellColumnId lColumn = pPattern->GetTarget();
  // The special columns return before the pattern class is consulted, so a content pattern is a
  // Contains test even if its class is regex or exact.
  if (lColumn == PatternColumn(59) || lColumn == PatternColumn(60))
    return Make<TFileContentExpression>(TStringExpressionParameters::Create(
        lText, OperatorFor(lType, TStringOperator::Contains), lColumn, false, false, lColumn == PatternColumn(59)));
  if (lColumn == PatternColumn(56))
    return Make<TFileTypeGroupExpression>(lText, OperatorFor(lType, TStringOperator::Equals), false);
  if (lColumn == PatternColumn(57) || lColumn == PatternColumn(58))
    return Make<TParentFolderNameExpression>(lText, OperatorFor(lType, TStringOperator::Matches),
                                             lColumn == PatternColumn(58), false);
  // A mask of file or folder names that includes filters the files: folders pass, and hold
  // the files that match. One that excludes leaves out files and folders of that name.
  const bool lFileMask = lColumn == PatternColumn(61) && lType == ptyInclude;
  // lFileMask has to be computed before this line, because the rewrite makes columns 55 and 61
  // indistinguishable.
  if (lColumn == PatternColumn(55) || lColumn == PatternColumn(61))
    lColumn = TViewTypeHelper::ToMetaData(vt_Name);
  const Ref<IExpression> lCondition = Make<TStringExpression>(TStringExpressionParameters::Create(
      lText, OperatorFor(lType, ClassOperator(pPattern->PatternClass())), lColumn, false, false, false));
  return lFileMask ? TExpressionHelper::ExemptFolders(lCondition) : lCondition;
}

Ref<IExpression> PatternsToExpression(IPatterns* pPatterns)
{
  Ref<IMultiExpression> lResult = Make<TExpressionAnd>();
  if (!pPatterns)
    return lResult;
  bool lHasExclude = false;
  QList<std::pair<TShellColumnId, Ref<IExpression>>> lGroups; // in order of first appearance
  Ref<IEnumerator<Ref<IPattern>>> lEnumerator = pPatterns->GetEnumerator();
  while (lEnumerator->MoveNext()) {
    const Ref<IPattern> lPattern = lEnumerator->GetCurrent();
    if (!lPattern || !lPattern->GetActive())
      continue;
    Ref<IExpression> lExpression = PatternToExpression(lPattern);
    if (lPattern->GetPatternType() == ptyExclude) {
      lResult = lResult->AndWith(lExpression);
      lHasExclude = true;
      continue;
    }
    const TShellColumnId lKey = GroupKey(lPattern->GetTarget());
    auto lGroup =
        std::find_if(lGroups.begin(), lGroups.end(), [&lKey](const auto& pEntry) { return pEntry.first == lKey; });
    // Includes A (file name), B (another target) and C (full path) give two groups, "A or C" and
    // B, and so the result "(A or C) and B".
    if (lGroup == lGroups.end())
      lGroups.append({lKey, lExpression});
    else
      lGroup->second = lGroup->second->OrWith(lExpression);
  }
  Ref<IExpression> lFinal;
  // With no include left there is no group either, and the else branch returns the And with just
  // the excludes, or empty.
  if (lGroups.size() == 1 && !lHasExclude)
    lFinal = lGroups.first().second;
  else {
    for (const auto& lGroup : std::as_const(lGroups))
      lResult = lResult->AndWith(lGroup.second);
    lFinal = lResult;
  }
  // A single include may be a plain condition without this interface; it is then returned as it
  // is.
  if (Ref<IMultiExpression> lMulti = Supports<IMultiExpression>(lFinal))
    lMulti->Optimize(false);
  return lFinal;
}
