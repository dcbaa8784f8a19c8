/*
 * Describes the kinds of filter conditions that can be offered for choice: each type object ties
 * an expression class to a display name, a list of operators, suggested values and defaults. The
 * column-based types take their display name from the column and pass fixed operator lists up to
 * the shared base constructor. A comparer orders the types, keeping separators and special entries
 * behind the ordinary ones. The panel configuration holds a list of types and derives from it the
 * display names and the index of the default type, which it rebuilds when the list reports a
 * change.
 */
#include "expressions/Qiv.Expressions.Types.h"

#include "classification/Qiv.FileTypeGroups.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/containers/Qiv.Generics.Lists.h"
#include "core/persistence/Qiv.RTTIUtils.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.Special.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"

#include <functional>
#include <typeinfo>

namespace {

// The columns of the special text conditions.
constexpr uint32_t cFileTypePid = 56;
constexpr uint32_t cParentFolderNamePid = 57;
constexpr uint32_t cAnyParentFolderNamePid = 58;
constexpr uint32_t cFileContentPid = 59;

// Bit 4 (directory) is no attribute a condition offers.
constexpr int cDirectoryBit = 4;

// Wraps an enum value in its operator object and returns it as IOperator, so one list type can
// hold operators of different enums.
template <class TWrapper, class TEnum>
Ref<IOperator> Op(TEnum pValue)
{
  return Make<TWrapper>(pValue);
}

// Keeps the order of the arguments, which is therefore the order of the type's operator list.
TOperatorList StringOperators(std::initializer_list<TStringOperator> pOperators)
{
  TOperatorList lResult;
  for (TStringOperator lOperator : pOperators)
    lResult.append(Op<TStringOperatorWrapper>(lOperator));
  return lResult;
}

// Collects the captions of bits 0 to 31, leaving out the directory bit and bits without a caption.
// A position in the list is therefore not a bit number: even if bits 0 to 3 all have captions, bit
// 5 would stand at index 4.
QStringList AttributeCaptions()
{
  QStringList lResult;
  for (int lBit = 0; lBit < 32; ++lBit) {
    if (lBit == cDirectoryBit)
      continue;
    QString lCaption = TAttributeHelper::GetCaption(lBit);
    if (!lCaption.isEmpty())
      lResult.append(lCaption);
  }
  return lResult;
}

} // namespace

// ---- Operator objects -----------------------------------------------------------------

QString TOperatorWrapper::ToString()
{
  return TOperatorHelper::GetSymbol(fValue);
}

QString TStringOperatorWrapper::ToString()
{
  return TStringOperatorHelper::GetCaption(fValue);
}

QString TBinaryOperatorWrapper::ToString()
{
  return TBinaryOperatorHelper::GetCaption(fValue);
}

QString TAttributesOperatorWrapper::ToString()
{
  return TAttributesOperatorHelper::GetCaption(fValue);
}

QString TAccessOperatorWrapper::ToString()
{
  return TAccessOperatorHelper::GetCaption(fValue);
}

bool TOperatorEqualityComparer::Equals(const Ref<IOperator>& Left, const Ref<IOperator>& Right)
{
  if (Left.get() == Right.get())
    return true;
  // Two nulls were already found equal by the pointer test above, so this catches exactly one null
  // and keeps ToString from being called on it.
  if (!Left || !Right)
    return false;
  return Left->ToString() == Right->ToString();
}

size_t TOperatorEqualityComparer::GetHashCode(const Ref<IOperator>& Value)
{
  return std::hash<const IOperator*>()(Value.get());
}

// One shared comparer, created on the first call; C++ guarantees that a static local is
// initialised only once even with several threads.
Ref<IEqualityComparer<Ref<IOperator>>> TOperatorEqualityComparer::Instance()
{
  static const Ref<IEqualityComparer<Ref<IOperator>>> sInstance = Make<TOperatorEqualityComparer>();
  return sInstance;
}

// ---- Expression types -----------------------------------------------------------------

TExpressionType::TExpressionType(const QMetaObject* pExpressionClass, const QString& pDisplayName,
                                 const TOperatorList& pOperators, const QStringList& pValues,
                                 const Ref<IOperator>& pDefaultOperator, const QString& pDefaultValue)
    : fDisplayName(pDisplayName)
    , fOperators(pOperators)
    , fDefaultOperator(pDefaultOperator)
    , fDefaultValue(pDefaultValue)
    , fValues(pValues)
    , fExpressionClass(pExpressionClass)
{
}

// Two types are equal if they create the same expression class and their names differ at most in
// case. The name is needed because many columns share one class, for example all those using
// TStringExpression. Null is equal to nothing.
bool TExpressionType::Equals(IExpressionType* pExpressionType)
{
  if (!pExpressionType)
    return false;
  return pExpressionType->ExpressionClass() == ExpressionClass() &&
         pExpressionType->DisplayName().compare(DisplayName(), Qt::CaseInsensitive) == 0;
}

// Only a column-based type on the name column is the default. Null and types without a column give
// false, since dynamic_cast returns null for both.
bool TExpressionType::IsDefault(IExpressionType* pExpressionType)
{
  auto* lMetaDataType = dynamic_cast<IMetaDataExpressionType*>(pExpressionType);
  return lMetaDataType && TMetaDataHelper::IsViewType(lMetaDataType->MetaData(), vt_Name);
}

// Uses the caption of the column as display name, so derived types do not pass one themselves.
TExpressionTypeMetaData::TExpressionTypeMetaData(const QMetaObject* pExpressionClass, const TShellColumnId& pMetaData,
                                                 const TOperatorList& pOperators, const QStringList& pValues,
                                                 const Ref<IOperator>& pDefaultOperator, const QString& pDefaultValue)
    : TExpressionType(pExpressionClass, TMetaDataHelper::GetCaption(pMetaData), pOperators, pValues, pDefaultOperator,
                      pDefaultValue)
    , fMetaData(pMetaData)
{
}

TExpressionTypeMetaDataString::TExpressionTypeMetaDataString(const TShellColumnId& pMetaData,
                                                             const Ref<IOperator>& pDefaultOperator)
    : TExpressionTypeMetaData(&TStringExpression::staticMetaObject, pMetaData, GetStringOperators(), {},
                              pDefaultOperator, QString())
{
}

// Lists the six positive operators first and then their negations in the same order. It is also
// used by TExpressionTypeParentFolderName, so a change here affects both types.
TOperatorList TExpressionTypeMetaDataString::GetStringOperators()
{
  using enum TStringOperator;
  return StringOperators({StartsWith, Contains, EndsWith, Equals, Matches, MatchesRegEx, NotEquals, NotStartsWith,
                          NotContains, NotEndsWith, NotMatches, NotMatchesRegEx});
}

// Replaces the list with newly made operator objects. References taken from the old list stay
// valid but no longer point to members of fOperators.
void TExpressionTypeMetaDataString::Refresh(bool /*pRecursive*/)
{
  fOperators = GetStringOperators();
}

// Both variants create the same expression class and differ in their column, so
// TExpressionType::Equals can tell them apart only by the caption of that column.
TExpressionTypeParentFolderName::TExpressionTypeParentFolderName(bool pAnyParent)
    : TExpressionTypeMetaData(&TParentFolderNameExpression::staticMetaObject,
                              PatternColumn(pAnyParent ? cAnyParentFolderNamePid : cParentFolderNamePid),
                              TExpressionTypeMetaDataString::GetStringOperators(), {},
                              Op<TStringOperatorWrapper>(TStringOperator::Equals), QString())
{
}

// Offers a reduced set, containment and regular expressions with their negations, and names no
// default operator.
TExpressionTypeFileContent::TExpressionTypeFileContent()
    : TExpressionTypeMetaData(&TFileContentExpression::staticMetaObject, PatternColumn(cFileContentPid),
                              StringOperators({TStringOperator::Contains, TStringOperator::NotContains,
                                               TStringOperator::MatchesRegEx, TStringOperator::NotMatchesRegEx}),
                              {}, nullptr, QString())
{
}

// The default operator "Is" is none of the type's operators, so the builder selects the
// first one, "equals".
TExpressionTypeFileGroup::TExpressionTypeFileGroup()
    : TExpressionTypeMetaData(&TFileTypeGroupExpression::staticMetaObject, PatternColumn(cFileTypePid),
                              StringOperators({TStringOperator::Equals, TStringOperator::NotEquals}), {},
                              Op<TBinaryOperatorWrapper>(TBinaryOperator::IsYes), QString())
{
  // The base constructor received no values, so they are loaded here. Inside a constructor the
  // call runs this class's Refresh, not an override in a derived class.
  Refresh();
}

// Reads the groups in force anew, so the values follow changes made to the groups since the last
// call. The default becomes the first caption, or an empty string if there are no groups.
void TExpressionTypeFileGroup::Refresh(bool /*pRecursive*/)
{
  const Ref<IFileTypeGroups> lGroups = TFileTypeGroupExpression::GroupsInForce();
  QStringList lValues;
  const int lCount = lGroups->GetCount();
  for (int lIndex = 0; lIndex < lCount; ++lIndex) {
    Ref<IFileTypeGroup> lGroup = lGroups->GetItem(lIndex);
    // Null entries are skipped, so an index into fValues can be lower than the index of the same
    // group in lGroups.
    if (lGroup)
      lValues.append(lGroup->GetCaption());
  }
  fValues = lValues;
  fDefaultValue = lValues.isEmpty() ? QString() : lValues.first();
}

// For plain numeric columns: it fills in TNumericExpression and delegates to the constructor
// below, which the size and recursion level types call with their own expression class.
TExpressionTypeMetaDataNumber::TExpressionTypeMetaDataNumber(const TShellColumnId& pMetaData,
                                                             const Ref<IOperator>& pDefaultOperator,
                                                             const QString& pDefaultValue)
    : TExpressionTypeMetaDataNumber(&TNumericExpression::staticMetaObject, pMetaData, pDefaultOperator, pDefaultValue)
{
}

TExpressionTypeMetaDataNumber::TExpressionTypeMetaDataNumber(const QMetaObject* pExpressionClass,
                                                             const TShellColumnId& pMetaData,
                                                             const Ref<IOperator>& pDefaultOperator,
                                                             const QString& pDefaultValue)
    : TExpressionTypeMetaData(pExpressionClass, pMetaData, GetNumericOperators(), {}, pDefaultOperator, pDefaultValue)
{
}

// Makes new operator objects on each call, in the order in which they are to be listed.
TOperatorList TExpressionTypeMetaDataNumber::GetNumericOperators()
{
  TOperatorList lResult;
  using enum TOperator;
  for (TOperator lOperator : {Smaller, SmallerOrEqual, Equal, Larger, LargerOrEqual, NotEqual})
    lResult.append(Op<TOperatorWrapper>(lOperator));
  return lResult;
}

// 50 MiB in bytes.
TExpressionTypeMetaDataSize::TExpressionTypeMetaDataSize(const TShellColumnId& pMetaData)
    : TExpressionTypeMetaDataNumber(&TSizeExpression::staticMetaObject, pMetaData,
                                    Op<TOperatorWrapper>(TOperator::Larger), QStringLiteral("52428800"))
{
}

// Starts out as "smaller or equal 1".
TExpressionTypeMetaDataRecursionLevel::TExpressionTypeMetaDataRecursionLevel(const TShellColumnId& pMetaData)
    : TExpressionTypeMetaDataNumber(&TRecursionLevelExpression::staticMetaObject, pMetaData,
                                    Op<TOperatorWrapper>(TOperator::SmallerOrEqual), QStringLiteral("1"))
{
}

// The plain and the negated condition appear as the two operators IsYes and IsNot; no suggested
// values are given.
TExpressionTypeMetaDataTimespan::TExpressionTypeMetaDataTimespan(const TShellColumnId& pMetaData)
    : TExpressionTypeMetaData(
          &TTimespanExpression::staticMetaObject, pMetaData,
          {Op<TBinaryOperatorWrapper>(TBinaryOperator::IsYes), Op<TBinaryOperatorWrapper>(TBinaryOperator::IsNot)}, {},
          nullptr, QString())
{
}

// The captions are gathered once, when the type is constructed, and serve as the suggested values.
TExpressionTypeAttributes::TExpressionTypeAttributes()
    : TExpressionTypeMetaData(&TAttributeExpression::staticMetaObject, TViewTypeHelper::ToMetaData(vt_Attributes),
                              {Op<TAttributesOperatorWrapper>(TAttributesOperator::IsSet),
                               Op<TAttributesOperatorWrapper>(TAttributesOperator::IsNotSet)},
                              AttributeCaptions(), nullptr, QString())
{
}

// Distinguishes four access outcomes by operator and leaves the value list empty.
TExpressionTypePermissions::TExpressionTypePermissions()
    : TExpressionTypeMetaData(&TPermissionExpression::staticMetaObject, TViewTypeHelper::ToMetaData(vt_Permissions),
                              {Op<TAccessOperatorWrapper>(TAccessOperator::Allowed),
                               Op<TAccessOperatorWrapper>(TAccessOperator::Denied),
                               Op<TAccessOperatorWrapper>(TAccessOperator::EffectivelyDenied),
                               Op<TAccessOperatorWrapper>(TAccessOperator::AllowedOrDenied)},
                              {}, nullptr, QString())
{
}

// Has no expression class, operators or values, only a caption to choose. The comparer puts it
// behind the ordinary types by its rank of 2.
TExpressionTypeOther::TExpressionTypeOther()
    : TExpressionTypeStatic(nullptr, ResStr("More filter types..."), {}, {}, nullptr, QString())
{
}

// Its name is a line of 13 em dashes, and like TExpressionTypeOther it has no expression class.
// Both therefore compare equal in class, and only the name separates them in Equals.
TExpressionTypeDummy::TExpressionTypeDummy()
    : TExpressionType(nullptr, QString(13, QChar(0x2014)), {}, {}, nullptr, QString())
{
}

// ---- Sorting --------------------------------------------------------------------------

TExpressionTypeComparer::TExpressionTypeComparer()
    : fTypeOrder{{std::type_index(typeid(TExpressionTypeSeparator1)), 1},
                 {std::type_index(typeid(TExpressionTypeOther)), 2},
                 {std::type_index(typeid(TExpressionTypeSeparator2)), 3},
                 {std::type_index(typeid(TExpressionTypeAndOr)), 4}}
{
}

// Looks up the exact runtime class, so a class derived from a ranked one does not inherit its
// rank. Whatever is not in fTypeOrder gets 0 and sorts before the special entries.
int TExpressionTypeComparer::Rank(IExpressionType* pType) const
{
  // Needed before the typeid below, which throws std::bad_typeid when a null pointer is
  // dereferenced in it.
  if (!pType)
    return 0;
  auto lFound = fTypeOrder.find(std::type_index(typeid(*pType)));
  return lFound == fTypeOrder.end() ? 0 : lFound->second;
}

// Rank decides first and the name only within one rank. An ordinary type called "Size" (0) thus
// precedes TExpressionTypeOther (2) although "M" comes before "S".
int TExpressionTypeComparer::Compare(const Ref<IExpressionType>& pLeft, const Ref<IExpressionType>& pRight)
{
  if (pLeft.get() == pRight.get())
    return 0;
  const int lLeftRank = Rank(pLeft.get());
  const int lRightRank = Rank(pRight.get());
  if (lLeftRank != lRightRank)
    return lLeftRank < lRightRank ? -1 : 1;
  // A null entry counts as an empty name and so sorts ahead of the named types of rank 0.
  const QString lLeftName = pLeft ? pLeft->DisplayName() : QString();
  const QString lRightName = pRight ? pRight->DisplayName() : QString();
  // Compares character codes, not the rules of a language, so "Z" sorts before "a".
  return lLeftName.compare(lRightName, Qt::CaseSensitive);
}

// ---- Panel configuration --------------------------------------------------------------

TExpressionPanelConfiguration::TExpressionPanelConfiguration(
    const QList<Ref<IExpressionType>>& pSupportedExpressionTypes)
    : fSubscriber(std::make_shared<TExpressionPanelConfiguration*>(this))
{
  // The list may outlive the configuration: the handler reaches it only through the
  // subscriber slot, which the destructor empties.
  fSupportedExpressionTypes = Make<TConcurrentList<Ref<IExpressionType>>>(
      [lSubscriber = fSubscriber](const Ref<IExpressionType>&, TCollectionChangedAction) {
        // The slot is checked at call time, not when the handler is created, because the
        // configuration can be gone by then and the captured pointer slot is all that remains.
        if (*lSubscriber)
          (*lSubscriber)->Rebuild();
      });
  for (const Ref<IExpressionType>& lType : pSupportedExpressionTypes)
    fSupportedExpressionTypes->Add(lType);
  // Also covers an empty list, for which the loop above adds nothing.
  Rebuild();
}

TExpressionPanelConfiguration::~TExpressionPanelConfiguration()
{
  *fSubscriber = nullptr;
}

// Starts from an empty name list each time, so repeated calls do not pile up duplicates. Name and
// type share the same index afterwards, which callers need in order to get from a chosen name back
// to its type.
void TExpressionPanelConfiguration::Rebuild()
{
  fExpressionTypeDisplayNames.clear();
  // Works on a snapshot, so the size and the indexes stay consistent while the concurrent list may
  // change.
  const QList<Ref<IExpressionType>> lTypes = fSupportedExpressionTypes->ToArray();
  for (int lIndex = 0; lIndex < lTypes.size(); ++lIndex) {
    const Ref<IExpressionType>& lType = lTypes[lIndex];
    // A null type still gets an empty name; leaving it out would shift the later names. With null,
    // then the name column's type, the names are an empty string and its caption, and the default
    // index is 1.
    fExpressionTypeDisplayNames.append(lType ? lType->DisplayName() : QString());
    // The loop does not stop at a hit, so if several types qualify the last one becomes the
    // default.
    if (TExpressionType::IsDefault(lType.get()))
      fDefaultExpressionTypeIndex = lIndex;
  }
}
