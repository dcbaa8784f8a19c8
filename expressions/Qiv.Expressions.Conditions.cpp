/*
 * Gives conditions their negation, equality test, cost rank and cached match result. Equality is
 * decided in a chain: the column condition asks the negatable one, which asks the base, and each
 * level adds its own field to the comparison. The match result is built on first request, shared
 * by later callers and released with the condition.
 */
#include "core/base/Qiv.StringUtils.h"
#include "core/persistence/Qiv.SettingsRtti.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "expressions/Qiv.Expressions.Detail.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

using namespace QivDetail::Expressions;

namespace {

// The cost of testing a column; cheap columns first.
int ColumnCost(const TShellColumnId& pColumn)
{
  if (pColumn == Own(vt_Attributes))
    return 10;
  // Column 56 is the one TFileTypeGroupExpression hands to its base, so that column ranks at 12
  // beside the name.
  if (pColumn == Own(vt_Name) || pColumn == PatternColumn(54) || pColumn == PatternColumn(55) ||
      pColumn == PatternColumn(61) || pColumn == PatternColumn(56))
    return 12;
  if (pColumn == PatternColumn(57) || pColumn == PatternColumn(58))
    return 14;
  if (IsOneOf(pColumn, {vt_DisplayPath, vt_DisplayPathWithoutName, vt_FullPath, vt_PathWithoutName}))
    return 16;
  if (pColumn == Own(vt_Owner))
    return 30;
  if (pColumn == PatternColumn(59))
    return 46;
  if (pColumn == PatternColumn(60))
    return 50;
  // Columns not listed above, such as vt_Size, fall between the owner at 30 and the two dearest at
  // 46 and 50.
  return 36;
}

} // namespace

// ---- TNegatableExpression -----------------------------------------------------------------

TNegatableExpression::TNegatableExpression(bool pNegateCondition)
    : fNegateCondition(pNegateCondition)
{
}

bool TNegatableExpression::Negate()
{
  fNegateCondition = !fNegateCondition;
  return fNegateCondition;
}

bool TNegatableExpression::IsEqualTo(IExpression* Other)
{
  if (!TBaseExpression::IsEqualTo(Other))
    return false;
  Ref<INegatable> lOther = Supports<INegatable>(static_cast<IInterface*>(Other));
  return lOther && lOther->GetNegated() == GetNegated();
}

// ---- TMetaDataExpression ------------------------------------------------------------------

TMetaDataExpression::TMetaDataExpression(const TShellColumnId& pMetaData, bool pNegateCondition)
    : TNegatableExpression(pNegateCondition)
    , fMetaData(pMetaData)
{
}

TMetaDataExpression::~TMetaDataExpression()
{
  ReleaseSlot(fMatchResult);
}

bool TMetaDataExpression::IsEqualTo(IExpression* Other)
{
  if (!TNegatableExpression::IsEqualTo(Other))
    return false;
  Ref<IMetaDataExpression> lOther = Supports<IMetaDataExpression>(static_cast<IInterface*>(Other));
  return lOther && lOther->GetMetaData() == fMetaData;
}

int TMetaDataExpression::GetCost()
{
  return ColumnCost(fMetaData);
}

bool TMetaDataExpression::RequiresFolderTotals()
{
  return IsOneOf(fMetaData,
                 {vt_Size, vt_Allocated, vt_Files, vt_Folders, vt_LastAccess, vt_CreationDate, vt_LastChange});
}

bool TMetaDataExpression::RequiresHardLinkTracking()
{
  return fMetaData == Own(vt_Hardlinks);
}

// Two threads may both find the slot empty and build a result; PublishOnce keeps the first, drops
// the other and gives both callers the same object.
Ref<IMatchResult> TMetaDataExpression::GetMatchedResult()
{
  if (IMatchResult* lResult = fMatchResult.load(std::memory_order_acquire))
    return Ref<IMatchResult>(lResult);
  return PublishOnce<IMatchResult>(fMatchResult, Make<TMatchResult>(GetDisplayText()));
}

void TMetaDataExpression::CopyStateTo(TMetaDataExpression* pTarget)
{
  // Value, operator and negation reach a clone through its constructor, as in
  // TFileTypeGroupExpression::Clone; the match result is not copied.
  pTarget->SetActive(GetActive());
}
