// Transformations of whole expression trees.
#include "core/base/Qiv.ResourceStrings.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.h"

// Builds a negated copy by De Morgan's rule: And(a, Or(b, c)) becomes Or(not a, And(not b, not
// c)). Null gives null, and a leaf that cannot be cloned throws.
Ref<IExpression> TExpressionHelper::Negate(const Ref<IExpression>& pExpression)
{
  if (!pExpression)
    return nullptr;
  Ref<IMultiExpression> lNegated;
  if (dynamic_cast<TExpressionAnd*>(pExpression.get()))
    lNegated = Make<TExpressionOr>();
  else if (dynamic_cast<TExpressionOr*>(pExpression.get()))
    lNegated = Make<TExpressionAnd>();
  if (lNegated) {
    for (const Ref<IExpression>& lSubExpression : Supports<IMultiExpression>(pExpression)->GetSubExpressions())
      lNegated->Add(Negate(lSubExpression));
    lNegated->SetActive(true);
    return lNegated;
  }
  Ref<ICloneable<IExpression>> lCloneable = Supports<ICloneable<IExpression>>(pExpression);
  if (!lCloneable)
    throw EInvalidOperation(ResStr("This expression cannot be negated: it cannot be copied."));
  // Negation is applied to the clone, so the tree passed in stays as it was.
  Ref<IExpression> lClone = lCloneable->Clone();
  if (Ref<INegatable> lNegatable = Supports<INegatable>(lClone))
    lNegatable->Negate();
  return lClone;
}

Ref<IExpression> TExpressionHelper::ExemptFolders(const Ref<IExpression>& pCondition)
{
  Ref<IMultiExpression> lEither = Make<TExpressionOr>();
  lEither->Add(Make<TFilesAndFoldersExpression>(ffFoldersOnly));
  lEither->Add(pCondition);
  return lEither;
}

// Changes the tree in place: And(name, span) becomes And(name, Or(folders only, span)). A span
// passed as the root stays unwrapped, having no parent to replace it in. Run it once per tree,
// since a second run would wrap the same spans again.
void TExpressionHelper::ExemptFoldersFromTimespans(const Ref<IExpression>& pExpression)
{
  const Ref<IMultiExpression> lCompound = Supports<IMultiExpression>(pExpression);
  if (!lCompound)
    return;
  TExpressions lRebuilt;
  for (const Ref<IExpression>& lSubExpression : lCompound->GetSubExpressions()) {
    if (Supports<ITimespanExpression>(lSubExpression)) {
      lRebuilt.append(ExemptFolders(lSubExpression));
      continue;
    }
    ExemptFoldersFromTimespans(lSubExpression);
    lRebuilt.append(lSubExpression);
  }
  // Replacement waits until the loop over the children is done. lRebuilt holds references, so they
  // survive the Clear.
  lCompound->Clear();
  for (const Ref<IExpression>& lSubExpression : lRebuilt)
    lCompound->Add(lSubExpression);
}
