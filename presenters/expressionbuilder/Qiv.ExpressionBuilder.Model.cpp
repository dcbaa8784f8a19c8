/*
 * Holds a filter as a tree of editable rows and converts it to and from expression objects. A
 * row's type decides which value it edits: SetType picks the operator and resets the values,
 * Expression builds a filter from them, and Show goes the other way, calling SetType before it
 * fills in value and operator. The model owns the root group and a group owns its children, so
 * removing a row frees all below it. The condition types on offer start from a fixed set and grow
 * when a shown filter uses a kind not yet in it.
 */
#include "presenters/expressionbuilder/Qiv.ExpressionBuilder.Model.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "expressions/Qiv.Expressions.Factories.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.Special.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.Search.QueryText.h"

#include <algorithm>

namespace {

using TTypes = QList<Ref<IExpressionType>>;

template <class TWrapper, class TEnum>
Ref<IOperator> Op(TEnum pValue)
{
  return Make<TWrapper>(pValue);
}

Ref<IExpressionType> StringType(TViewType pColumn, TStringOperator pDefault)
{
  return Make<TExpressionTypeMetaDataString>(Own(pColumn), Op<TStringOperatorWrapper>(pDefault));
}

// The default value is kept as text; SetType turns it into a number when a row takes the type.
Ref<IExpressionType> NumberType(TViewType pColumn, TOperator pDefault, const char* pDefaultValue)
{
  return Make<TExpressionTypeMetaDataNumber>(Own(pColumn), Op<TOperatorWrapper>(pDefault),
                                             QString::fromLatin1(pDefaultValue));
}

Ref<IExpressionType> DateType(TViewType pColumn)
{
  return Make<TExpressionTypeMetaDataTimespan>(Own(pColumn));
}

// Null when the expression does not tell its class; Inherits accepts that null and answers false.
const QMetaObject* ClassOf(IExpression* pExpression)
{
  const Ref<IClassType> lClassType = Supports<IClassType>(pExpression);
  return lClassType ? lClassType->ClassType() : nullptr;
}

bool Inherits(const QMetaObject* pClass, const QMetaObject& pBase)
{
  return pClass && pClass->inherits(&pBase);
}

// Being noreturn, it can end TypeForExpression, which has no type left to return at that point.
[[noreturn]] void RaiseNotSupported(IExpression* pExpression)
{
  throw ENotSupportedException(ResStr("Expression type is not supported in the current configuration: ") +
                               pExpression->ToXMLString());
}

// The kind a column condition gets when the full set has none for its column: numbers and
// dates of the program's own columns by their meaning, other columns as text. A number
// condition always gets a number kind, so that its value and operator can be shown.
Ref<IExpressionType> TypeForColumn(IExpression* pExpression, const TShellColumnId& pColumn)
{
  static const std::vector<TViewType> cNumberColumns = {vt_Files,      vt_Folders,     vt_DirLevel,     vt_Hardlinks,
                                                        vt_PathLength, vt_FilesChange, vt_VersionCount, vt_NameLength};
  static const std::vector<TViewType> cDateColumns = {vt_LastChange, vt_LastAccess, vt_CreationDate, vt_CurrentDate,
                                                      vt_OfficeLastSaveDate};
  const auto IsOwn = [&pColumn](const std::vector<TViewType>& pColumns) {
    return std::any_of(pColumns.begin(), pColumns.end(), [&pColumn](TViewType pType) { return pColumn == Own(pType); });
  };
  // The expression is tested before the column, so a number condition on a date column gets the
  // number kind, not the timespan kind.
  if (Supports<INumberExpression>(pExpression) || IsOwn(cNumberColumns))
    return Make<TExpressionTypeMetaDataNumber>(pColumn, Op<TOperatorWrapper>(TOperator::Larger), QString());
  if (IsOwn(cDateColumns))
    return Make<TExpressionTypeMetaDataTimespan>(pColumn);
  return Make<TExpressionTypeMetaDataString>(pColumn, nullptr);
}

TTypes Sorted(TTypes pTypes)
{
  const Ref<TExpressionTypeComparer> lComparer = Make<TExpressionTypeComparer>();
  // A stable sort keeps kinds that compare as equal in the order the set lists them.
  std::stable_sort(pTypes.begin(), pTypes.end(),
                   [&lComparer](const Ref<IExpressionType>& pLeft, const Ref<IExpressionType>& pRight) {
                     return lComparer->Compare(pLeft, pRight) < 0;
                   });
  return pTypes;
}

} // namespace

// ---- Kinds ------------------------------------------------------------------------------

TTypes TExpressionBuilderTypes::AndOrExpressionTypes()
{
  // Built on the first call and shared from then on. The order counts: the model takes the first
  // as the type of a new root, and the "Or" type is looked up at index 1.
  static const TTypes sTypes = {Make<TExpressionTypeAndOr>(&TExpressionAnd::staticMetaObject, ResStr("And"),
                                                           TOperatorList{}, QStringList{}, nullptr, QString()),
                                Make<TExpressionTypeAndOr>(&TExpressionOr::staticMetaObject, ResStr("Or"),
                                                           TOperatorList{}, QStringList{}, nullptr, QString())};
  return sTypes;
}

TTypes TExpressionBuilderTypes::AFewExpressionTypes()
{
  // The sets build on each other: this one is the base of Some, Some of Many, and Many of All. A
  // kind added here therefore shows up in all four.
  TTypes lTypes = {StringType(vt_Name, TStringOperator::Contains),
                   StringType(vt_DisplayPath, TStringOperator::StartsWith),
                   StringType(vt_Owner, TStringOperator::Equals), Make<TExpressionTypeParentFolderName>(true),
                   Make<TExpressionTypeParentFolderName>(false)};
  lTypes.append(AndOrExpressionTypes());
  return lTypes;
}

TTypes TExpressionBuilderTypes::SomeExpressionTypes()
{
  TTypes lTypes = AFewExpressionTypes();
  lTypes.append({Make<TExpressionTypeFileGroup>(), DateType(vt_CreationDate), DateType(vt_LastChange),
                 DateType(vt_LastAccess), Make<TExpressionTypeAttributes>()});
  return lTypes;
}

TTypes TExpressionBuilderTypes::ManyExpressionTypes()
{
  TTypes lTypes = SomeExpressionTypes();
  lTypes.append(
      {StringType(vt_Extension, TStringOperator::Equals), Make<TExpressionTypeMetaDataSize>(Own(vt_Size)),
       Make<TExpressionTypeMetaDataSize>(Own(vt_Allocated)), NumberType(vt_PathLength, TOperator::LargerOrEqual, "255"),
       NumberType(vt_Hardlinks, TOperator::LargerOrEqual, "2"), NumberType(vt_Files, TOperator::Equal, "0"),
       NumberType(vt_Folders, TOperator::Equal, "0"), Make<TExpressionTypeMetaDataRecursionLevel>(Own(vt_DirLevel)),
       Make<TExpressionTypeMetaDataRecursionLevel>(Own(vt_DirLevelAbsolute))});
  return lTypes;
}

TTypes TExpressionBuilderTypes::AllExpressionTypes()
{
  // Built once, while the smaller sets create new condition types on each call. Types from
  // different calls therefore have to be compared with Equals and not by address.
  static const TTypes sTypes = [] {
    TTypes lTypes = ManyExpressionTypes();
    lTypes.append({Make<TExpressionTypeFileContent>(),
                   Make<TExpressionTypeStatic>(&TInvalidShortcutExpression::staticMetaObject,
                                               Make<TInvalidShortcutExpression>()->ToString(), TOperatorList{},
                                               QStringList{}, nullptr, QString()),
                   Make<TExpressionTypePermissions>(), Make<TExpressionTypeSeparator1>(), Make<TExpressionTypeOther>(),
                   Make<TExpressionTypeSeparator2>()});
    return lTypes;
  }();
  return sTypes;
}

TTypes TExpressionBuilderTypes::SimpleExpressionTypes()
{
  // A set of its own, outside the chain above. It has no "And" and "Or"; the model gives its root
  // the type straight from AndOrExpressionTypes.
  return {Make<TExpressionTypeFileContent>(),
          StringType(vt_Extension, TStringOperator::Equals),
          NumberType(vt_PathLength, TOperator::LargerOrEqual, "255"),
          Make<TExpressionTypeMetaDataSize>(Own(vt_Size)),
          Make<TExpressionTypeFileGroup>(),
          StringType(vt_Name, TStringOperator::Contains),
          StringType(vt_DisplayPath, TStringOperator::StartsWith),
          DateType(vt_LastChange),
          Make<TExpressionTypeSeparator1>(),
          Make<TExpressionTypeOther>(),
          Make<TExpressionTypeSeparator2>()};
}

TTypes TExpressionBuilderTypes::ForAvailable(TAvailableExpressions pAvailable)
{
  switch (pAvailable) {
  case TAvailableExpressions::AFew: return Sorted(AFewExpressionTypes());
  case TAvailableExpressions::Some: return Sorted(SomeExpressionTypes());
  case TAvailableExpressions::Many: return Sorted(ManyExpressionTypes());
  case TAvailableExpressions::All: return Sorted(AllExpressionTypes());
  case TAvailableExpressions::Simple: return Sorted(SimpleExpressionTypes());
  }
  // Reached just for a value outside the enumeration, as each case returns.
  throw EUnknownEnumException::CreateForValue(pAvailable);
}

TExpressionValueKind TExpressionBuilderTypes::ValueKindOf(IExpressionType* pType)
{
  const QMetaObject* lClass = pType ? pType->ExpressionClass() : nullptr;
  // A null type, a type without a class and a group have no value to edit.
  if (!lClass || Inherits(lClass, TMultiExpression::staticMetaObject))
    return TExpressionValueKind::None;
  // The first test that fits decides, so the order matters for a class that inherits from several
  // of the tested ones. TMetaDataExpression comes last and stands for plain text; a new kind
  // derived from it has to be tested before it.
  if (Inherits(lClass, TTimespanExpression::staticMetaObject))
    return TExpressionValueKind::Timespan;
  if (Inherits(lClass, TSizeExpression::staticMetaObject))
    return TExpressionValueKind::Size;
  if (Inherits(lClass, TNumericExpression::staticMetaObject))
    return TExpressionValueKind::Number;
  if (Inherits(lClass, TAttributeExpression::staticMetaObject))
    return TExpressionValueKind::Attributes;
  if (Inherits(lClass, TFileTypeGroupExpression::staticMetaObject))
    return TExpressionValueKind::ValueList;
  if (Inherits(lClass, TPermissionExpression::staticMetaObject))
    return TExpressionValueKind::Permissions;
  if (Inherits(lClass, TMetaDataExpression::staticMetaObject))
    return TExpressionValueKind::Text;
  return TExpressionValueKind::None;
}

Ref<IExpressionType> TExpressionBuilderTypes::TypeForExpression(IExpression* pExpression)
{
  const QMetaObject* lClass = ClassOf(pExpression);
  const TTypes lAll = AllExpressionTypes();
  Ref<IExpressionType> lResult;
  // Groups and static conditions are looked up by class alone, and it must be the very same class,
  // not a derived one.
  if (Supports<IStaticExpression>(pExpression) || Supports<IMultiExpression>(pExpression)) {
    for (const Ref<IExpressionType>& lType : AndOrExpressionTypes() + lAll)
      if (lType->ExpressionClass() == lClass)
        return lType;
  } else if (const Ref<IMetaDataExpression> lColumnOf = Supports<IMetaDataExpression>(pExpression)) {
    const TShellColumnId lColumn = lColumnOf->GetMetaData();
    // Class and column must both fit, or a text condition on one column would get the kind of
    // another column.
    for (const Ref<IExpressionType>& lType : lAll) {
      const Ref<IMetaDataExpressionType> lColumnType = Supports<IMetaDataExpressionType>(lType);
      if (lColumnType && lType->ExpressionClass() == lClass && lColumnType->MetaData() == lColumn) {
        lResult = lType;
        break;
      }
    }
    if (!lResult)
      lResult = TypeForColumn(pExpression, lColumn);
    // A text condition can sit on a column that TypeForColumn treats as numeric. For a string
    // expression on vt_Files the full set has a number kind alone, and TypeForColumn answers a
    // number kind as well; this swaps it for a text kind, so that text and operator can be shown.
    if (Supports<IStringExpression>(pExpression) &&
        !Inherits(lResult->ExpressionClass(), TStringExpression::staticMetaObject))
      lResult = Make<TExpressionTypeMetaDataString>(lColumn, nullptr);
    return lResult;
  } else if (Supports<IPermissionsExpression>(pExpression)) {
    for (const Ref<IExpressionType>& lType : lAll)
      if (lType->ExpressionClass() == &TPermissionExpression::staticMetaObject)
        return lType;
  }
  // Also reached when a group or static condition found no kind of its class.
  RaiseNotSupported(pExpression);
}

// ---- Operator list text -----------------------------------------------------------------

QString TOperatorSelectionText::Format(IOperator* pOperator, TStringOperatorOptions pOptions)
{
  // A null operator gives an empty caption. Options follow in brackets, in the form that Read
  // takes apart.
  QString lText = pOperator ? pOperator->ToString() : QString();
  if (!pOptions.IsEmpty())
    lText += QStringLiteral(" (") + TStringOperatorOptionsHelper::ToString(pOptions) + QLatin1Char(')');
  return lText;
}

TOperatorSelectionText::TReading TOperatorSelectionText::Read(const QString& pText, const TOperatorList& pOperators,
                                                              TStringOperatorOptions pOffered)
{
  TReading lResult;
  // The text before the first " (" is the operator's caption, compared without regard to case.
  const qsizetype lSplit = pText.indexOf(QLatin1String(" ("));
  const QString lOperatorText = lSplit < 0 ? pText : pText.left(lSplit);
  for (const Ref<IOperator>& lOperator : pOperators)
    if (lOperator->ToString().compare(lOperatorText, Qt::CaseInsensitive) == 0) {
      lResult.Operator = lOperator;
      break;
    }
  if (lSplit < 0) {
    lResult.Valid = bool(lResult.Operator);
  } else {
    // For "X (a, b)" this starts as " (a, b)", becomes "a, b" and splits into "a" and "b". An
    // option that is unknown or not in pOffered makes the text invalid, while the others are still
    // taken.
    QString lOptionText = pText.mid(lSplit);
    lOptionText.remove(QLatin1String(" ("));
    lOptionText.remove(QLatin1Char(')'));
    lResult.Valid = true;
    for (const QString& lPart : lOptionText.trimmed().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
      TStringOperatorOption lOption{};
      if (TStringOperatorOptionHelper::FromCaption(lPart.trimmed(), lOption) && pOffered.Contains(lOption))
        lResult.Options.Include(lOption);
      else
        lResult.Valid = false;
    }
  }
  // An unknown caption falls back to the first operator, so the result has one whenever the list
  // is not empty, even if Valid is false.
  if (!lResult.Operator && !pOperators.isEmpty())
    lResult.Operator = pOperators.first();
  return lResult;
}

// ---- Rows -------------------------------------------------------------------------------

void TExpressionBuilderRow::SetType(const Ref<IExpressionType>& pType)
{
  // Must be read before fType is replaced, as the check further down compares the former kind with
  // the new one.
  const TExpressionValueKind lBefore = fType ? ValueKind() : TExpressionValueKind::None;
  const bool lHadType = bool(fType);
  fType = pType;
  fOptions = {};
  fOperator = nullptr;
  if (!fType)
    return;
  // A change between "And" and "Or" keeps the rows below, while a change to a condition frees
  // them. Pointers to those rows, such as a selection, have to be dropped before.
  if (!IsGroup())
    fChildren.clear();
  const TOperatorList lOperators = fType->Operators();
  if (!lOperators.isEmpty()) {
    // Without a default, SelectOperator gets an empty caption and falls back to the first
    // operator.
    const Ref<IOperator> lDefault = fType->DefaultOperator();
    SelectOperator(lDefault ? lDefault->ToString() : QString());
  }
  const TExpressionValueKind lKind = ValueKind();
  // Going from path length to hard links keeps a typed 300 instead of setting the default 2, as
  // both are of the Number kind. Going from Number to Size changes the kind and resets the value.
  if (lHadType && lKind == lBefore)
    return; // the same editor keeps what was typed
  const QString lDefaultValue = fType->DefaultValue();
  Text.clear();
  Number = 0;
  Timespan = {};
  Permission = {};
  switch (lKind) {
  case TExpressionValueKind::Timespan:
    // A timespan type must come without a default text, since nothing here converts one.
    if (!lDefaultValue.isEmpty())
      throw ENotImplemented(ResStr("Default Values are not supported for Timespan Expressions yet"));
    break;
  case TExpressionValueKind::Number:
  // The default "255" becomes 255; toLongLong answers 0 for text that is not a number.
  case TExpressionValueKind::Size: Number = lDefaultValue.isEmpty() ? 0 : lDefaultValue.toLongLong(); break;
  case TExpressionValueKind::ValueList: {
    const QStringList lValues = fType->Values();
    // With an empty list value(0) gives an empty text, and IsValid then refuses the row.
    Text = lDefaultValue.isEmpty() ? lValues.value(0) : lDefaultValue;
    break;
  }
  default: Text = lDefaultValue;
  }
}

bool TExpressionBuilderRow::SelectOperator(const QString& pCaption)
{
  // The answer tells whether the caption was known. The row gets an operator either way, as long
  // as its type has any.
  fOperator = nullptr;
  const TOperatorList lOperators = fType ? fType->Operators() : TOperatorList{};
  for (const Ref<IOperator>& lOperator : lOperators)
    if (lOperator->ToString().compare(pCaption, Qt::CaseInsensitive) == 0) {
      fOperator = lOperator;
      return true;
    }
  if (!lOperators.isEmpty())
    fOperator = lOperators.first();
  return false;
}

void TExpressionBuilderRow::SetOptions(TStringOperatorOptions pOptions)
{
  // Options that are not offered are dropped, so a row of another kind than file content ends up
  // with none.
  const TStringOperatorOptions lOffered = OfferedOptions();
  fOptions = {};
  for (TStringOperatorOption lOption : {TStringOperatorOption::CaseSensitive, TStringOperatorOption::WholeWord})
    if (pOptions.Contains(lOption) && lOffered.Contains(lOption))
      fOptions.Include(lOption);
}

TStringOperatorOptions TExpressionBuilderRow::OfferedOptions() const
{
  if (fType && fType->ExpressionClass() == &TFileContentExpression::staticMetaObject)
    return {TStringOperatorOption::CaseSensitive, TStringOperatorOption::WholeWord};
  return {};
}

bool TExpressionBuilderRow::ApplyOperatorText(const QString& pText)
{
  const TOperatorSelectionText::TReading lReading =
      TOperatorSelectionText::Read(pText, fType ? fType->Operators() : TOperatorList{}, OfferedOptions());
  // Operator and options are taken over even from invalid text, so after false the row holds the
  // fallback operator and the options that could be read.
  fOperator = lReading.Operator;
  fOptions = lReading.Options;
  return lReading.Valid;
}

bool TExpressionBuilderRow::IsGroup() const
{
  return fType && Inherits(fType->ExpressionClass(), TMultiExpression::staticMetaObject);
}

bool TExpressionBuilderRow::GetActive() const
{
  // An empty group counts as active. A group with rows is judged by them and its own fActive is
  // not read: one active child among three makes it active.
  if (!IsGroup() || fChildren.empty())
    return fActive || IsGroup();
  return std::any_of(fChildren.begin(), fChildren.end(), [](const auto& pChild) { return pChild->GetActive(); });
}

void TExpressionBuilderRow::SetActive(bool pValue)
{
  // Passed on to all rows below, because a group's state is read from its rows.
  fActive = pValue;
  for (const auto& lChild : fChildren)
    lChild->SetActive(pValue);
}

bool TExpressionBuilderRow::IsValid() const
{
  if (!fType)
    return false;
  if (!fType->Operators().isEmpty() && !fOperator)
    return false;
  // The text must equal a listed value, including case. The value of other kinds is not checked,
  // so an empty text or 0 passes.
  if (ValueKind() == TExpressionValueKind::ValueList)
    return fType->Values().contains(Text);
  return true;
}

Ref<IExpression> TExpressionBuilderRow::Expression() const
{
  if (!IsValid())
    return nullptr;
  Ref<IExpression> lResult;
  IExpressionType* lType = fType.get();
  IOperator* lOperator = fOperator.get();
  switch (ValueKind()) {
  case TExpressionValueKind::None:
    // Groups take this path too, as their kind is None; their members are added after the switch.
    lResult = TConditionFactories::CreateStringExpressionForType(lType, nullptr, {}, QString());
    break;
  case TExpressionValueKind::Text:
    lResult = TConditionFactories::CreateStringExpressionForType(lType, lOperator, fOptions, Text);
    break;
  case TExpressionValueKind::Number:
  case TExpressionValueKind::Size:
    lResult = TConditionFactories::CreateNumericExpressionForType(lType, lOperator, Number);
    break;
  case TExpressionValueKind::Timespan: {
    // The factory takes a flag instead of an operator, so the negation is read from the caption.
    // This text has to match the caption of the type's negating operator, or the negation is lost.
    const bool lNegated = lOperator && lOperator->ToString().compare(ResStr("Is not"), Qt::CaseInsensitive) == 0;
    lResult = TConditionFactories::CreateTimespanExpressionForType(lType, lNegated, Timespan);
    break;
  }
  case TExpressionValueKind::ValueList:
  case TExpressionValueKind::Attributes:
    lResult = TConditionFactories::CreateStringExpressionForType(lType, lOperator, {}, Text);
    break;
  case TExpressionValueKind::Permissions:
    lResult = TConditionFactories::CreatePermissionExpressionForType(lType, lOperator, Permission);
    break;
  }
  if (!lResult)
    return nullptr;
  // A child that yields no filter is skipped, so an unfinished row does not invalidate its group:
  // the rows a, unfinished, b give And(a, b).
  if (const Ref<IMultiExpression> lGroup = Supports<IMultiExpression>(lResult))
    for (const auto& lChild : fChildren)
      if (const Ref<IExpression> lMember = lChild->Expression())
        lGroup->Add(lMember);
  // For a group this is the state read from its rows. Inactive members are still part of the
  // filter, with their own state.
  lResult->SetActive(GetActive());
  return lResult;
}

void TExpressionBuilderRow::Show(IExpression* pExpression)
{
  // Comes first because it throws for an unsupported filter, and the row is then still unchanged.
  const Ref<IExpressionType> lType = TExpressionBuilderTypes::TypeForExpression(pExpression);
  // With no former type SetType cannot take its early return, so the values are reset even when
  // the kind stays the same.
  fType = nullptr; // a shown value replaces whatever the editor held
  SetType(lType);
  // SetType keeps the rows of a group, so the old ones have to go before the new members are
  // added.
  fChildren.clear();
  if (const Ref<IMultiExpression> lGroup = Supports<IMultiExpression>(pExpression)) {
    for (const Ref<IExpression>& lMember : lGroup->GetSubExpressions())
      AddChild()->Show(lMember.get());
    // The members bring their own activation, and GetActive reads the group's state from them.
    fActive = true;
    return;
  }
  fActive = pExpression->GetActive();
  if (Supports<IStaticExpression>(pExpression))
    return;

  const Ref<INegatable> lNegatable = Supports<INegatable>(pExpression);
  // A row has no mark for negation: a negated filter is shown with the opposite operator, and
  // Expression later builds it from that operator.
  const bool lNegated = lNegatable && lNegatable->GetNegated();
  QString lOperatorText;
  TStringOperatorOptions lOptions;
  // The first interface that fits decides which field is filled. It has to be the field that
  // Expression reads for the row's kind, or the value would not come back.
  if (const Ref<ITimespanExpression> lTimespan = Supports<ITimespanExpression>(pExpression)) {
    lOperatorText = TBinaryOperatorHelper::GetCaption(lNegated ? TBinaryOperator::IsNot : TBinaryOperator::IsYes);
    Timespan = lTimespan->GetValue();
  } else if (const Ref<INumberExpression> lNumber = Supports<INumberExpression>(pExpression)) {
    Number = lNumber->GetValue();
    lOperatorText =
        TOperatorHelper::GetSymbol(lNegated ? TOperatorHelper::Negate(lNumber->GetOperator()) : lNumber->GetOperator());
  } else if (const Ref<IValueListExpression> lValues = Supports<IValueListExpression>(pExpression)) {
    lOperatorText =
        TAttributesOperatorHelper::GetCaption(lNegated ? TAttributesOperator::IsNotSet : TAttributesOperator::IsSet);
    Text = lValues->GetValueCaptions();
  } else if (const Ref<IStringExpression> lString = Supports<IStringExpression>(pExpression)) {
    lOptions = lString->GetOptions();
    Text = lString->GetValue();
    lOperatorText = TStringOperatorHelper::GetCaption(lNegated ? TStringOperatorHelper::Negate(lString->GetOperator())
                                                               : lString->GetOperator());
  } else if (auto* lPermission = dynamic_cast<TPermissionExpression*>(pExpression)) {
    Permission = lPermission->GetValue();
    const TAccessElementTypes lAccess = lPermission->GetAccessTypes();
    // Whole sets are compared, so each caption needs exactly that one access type; other
    // combinations get the last caption.
    if (lAccess == TAccessElementTypes{aetAccessAllowed})
      lOperatorText = TAccessOperatorHelper::GetCaption(TAccessOperator::Allowed);
    else if (lAccess == TAccessElementTypes{aetAccessDenied})
      lOperatorText = TAccessOperatorHelper::GetCaption(TAccessOperator::Denied);
    else if (lAccess == TAccessElementTypes{aetNoEffectiveAccess})
      lOperatorText = TAccessOperatorHelper::GetCaption(TAccessOperator::EffectivelyDenied);
    else
      lOperatorText = ResStr("Access allowed or denied");
  } else {
    RaiseNotSupported(pExpression);
  }
  // Must follow SetType, which puts in the default operator and clears the options. A caption the
  // type does not have selects its first operator.
  SelectOperator(lOperatorText);
  SetOptions(lOptions);
}

TExpressionBuilderRow* TExpressionBuilderRow::AddChild(int pIndex)
{
  // The row is allocated on its own and the list holds its pointer, so its address stays the same
  // when the list grows or rows move. The selection's raw pointers rely on that.
  auto lChild = std::make_unique<TExpressionBuilderRow>();
  lChild->fParent = this;
  TExpressionBuilderRow* lResult = lChild.get();
  // A negative index or one past the last row appends: with three rows, -1 and 3 both give the
  // last place.
  if (pIndex < 0 || pIndex >= int(fChildren.size()))
    fChildren.push_back(std::move(lChild));
  else
    fChildren.insert(fChildren.begin() + pIndex, std::move(lChild));
  return lResult;
}

void TExpressionBuilderRow::RemoveChild(TExpressionBuilderRow* pChild)
{
  // Frees the row with all rows below it. A pointer that is not a child changes nothing.
  std::erase_if(fChildren, [pChild](const auto& pItem) { return pItem.get() == pChild; });
}

void TExpressionBuilderRow::MoveChild(TExpressionBuilderRow* pChild, int pIndex)
{
  const int lFrom = IndexOf(pChild);
  if (lFrom < 0)
    return;
  // pIndex is the place the row has afterwards. Moving A to 2 in A, B, C first leaves B, C and
  // then inserts at 2, giving B, C, A. The old size minus one is thus the highest place to insert
  // at.
  const int lTo = std::clamp(pIndex, 0, int(fChildren.size()) - 1);
  std::unique_ptr<TExpressionBuilderRow> lChild = std::move(fChildren[lFrom]);
  fChildren.erase(fChildren.begin() + lFrom);
  fChildren.insert(fChildren.begin() + lTo, std::move(lChild));
}

void TExpressionBuilderRow::MoveChildTo(TExpressionBuilderRow* pChild, TExpressionBuilderRow* pNewParent, int pIndex)
{
  const int lFrom = IndexOf(pChild);
  if (lFrom < 0 || !pNewParent)
    return;
  // pIndex counts after the row has left, which matters when both parents are the same. The row
  // keeps its address and its children. pNewParent must not be the row itself or lie below it, or
  // the subtree would lose its link to the root; CanDrop checks that for drops.
  std::unique_ptr<TExpressionBuilderRow> lChild = std::move(fChildren[lFrom]);
  fChildren.erase(fChildren.begin() + lFrom);
  lChild->fParent = pNewParent;
  auto& lInto = pNewParent->fChildren;
  if (pIndex < 0 || pIndex >= int(lInto.size()))
    lInto.push_back(std::move(lChild));
  else
    lInto.insert(lInto.begin() + pIndex, std::move(lChild));
}

int TExpressionBuilderRow::IndexOf(const TExpressionBuilderRow* pChild) const
{
  for (size_t lIndex = 0; lIndex < fChildren.size(); ++lIndex)
    if (fChildren[lIndex].get() == pChild)
      return int(lIndex);
  return -1;
}

// ---- Model ------------------------------------------------------------------------------

TExpressionBuilderModel::TExpressionBuilderModel()
    : fConditionTypes(TExpressionBuilderTypes::ForAvailable(TAvailableExpressions::Simple))
    , fRoot(std::make_unique<TExpressionBuilderRow>())
{
  // The initialisers have already filled fConditionTypes, from which AddCondition takes the type
  // of the first row.
  fRoot->SetType(TExpressionBuilderTypes::AndOrExpressionTypes().first());
  AddCondition(fRoot.get());
}

void TExpressionBuilderModel::SetAvailableExpressions(TAvailableExpressions pValue)
{
  // An unchanged value returns early, which also keeps the kinds that OfferTypesOf has appended.
  if (pValue == fAvailableExpressions)
    return;
  const Ref<IExpression> lTree = ExpressionTree();
  fAvailableExpressions = pValue;
  fConditionTypes = TExpressionBuilderTypes::ForAvailable(pValue);
  SetExpressionTree(lTree);
}

TExpressionBuilderRow* TExpressionBuilderModel::AddCondition(TExpressionBuilderRow* pGroup, int pIndex)
{
  TExpressionBuilderRow* lRow = pGroup->AddChild(pIndex);
  Ref<IExpressionType> lDefault;
  for (const Ref<IExpressionType>& lType : fConditionTypes)
    if (TExpressionType::IsDefault(lType.get())) {
      lDefault = lType;
      break;
    }
  // Without a default kind the first in the list is taken. An empty list leaves the row without a
  // type, and such a row yields no filter.
  lRow->SetType(lDefault ? lDefault : fConditionTypes.value(0));
  return lRow;
}

Ref<IExpression> TExpressionBuilderModel::ExpressionTree() const
{
  const Ref<IExpression> lTree = fRoot->Expression();
  // Optimize works on the expression just built, so the rows keep their shape.
  if (const Ref<IMultiExpression> lGroup = Supports<IMultiExpression>(lTree))
    lGroup->Optimize(false);
  return lTree;
}

void TExpressionBuilderModel::SetExpressionTree(const Ref<IExpression>& pExpression)
{
  const Ref<IExpression> lCurrent = ExpressionTree();
  // An equal filter leaves the rows in place, so pointers to them stay valid, and unfinished rows,
  // which are not part of the filter, survive.
  if (lCurrent && pExpression && lCurrent->IsEqualTo(pExpression.get()))
    return;
  Ref<IExpression> lTree = pExpression;
  // The root has to be a group, so a single condition x becomes And(x).
  if (lTree && !Supports<IMultiExpression>(lTree)) {
    const Ref<IMultiExpression> lAnd = Make<TExpressionAnd>();
    lAnd->Add(lTree);
    lTree = lAnd;
  }
  if (!lTree) {
    // SetType would keep the rows of a group, so they are cleared here. What remains is an "And"
    // group with one new condition.
    fRoot->ClearChildren();
    fRoot->SetType(TExpressionBuilderTypes::AndOrExpressionTypes().first());
    AddCondition(fRoot.get());
    return;
  }
  fRoot->Show(lTree.get());
  if (fRoot->Children().empty())
    AddCondition(fRoot.get());
  for (const auto& lChild : fRoot->Children())
    OfferTypesOf(lChild.get());
}

void TExpressionBuilderModel::OfferTypesOf(const TExpressionBuilderRow* pRow)
{
  // Groups are not offered as condition kinds; the walk just passes through them to their rows.
  if (pRow->IsGroup()) {
    for (const auto& lChild : pRow->Children())
      OfferTypesOf(lChild.get());
    return;
  }
  const Ref<IExpressionType> lType = pRow->GetType();
  // Compared by Equals, because TypeForExpression can create a new object for a kind already
  // listed. An added kind goes to the end, outside the sorted order.
  if (lType && std::none_of(fConditionTypes.begin(), fConditionTypes.end(),
                            [&lType](const Ref<IExpressionType>& pType) { return pType->Equals(lType.get()); }))
    fConditionTypes.append(lType);
}

void TExpressionBuilderModel::ShowExpression(TExpressionBuilderRow* pRow, IExpression* pExpression)
{
  // Frees the rows below pRow, so a caller holding pointers to them has to let go of them first.
  pRow->Show(pExpression);
  OfferTypesOf(pRow);
}

QString TExpressionBuilderModel::QueryText() const
{
  return TSearchQueryText::FromExpression(ExpressionTree());
}

bool TExpressionBuilderModel::CanDrop(const TExpressionBuilderRow* pDragged, const TExpressionBuilderRow* pTarget)
{
  if (!pDragged || !pTarget || !pDragged->Parent())
    return false;
  // Starts at the target itself, so a row can be dropped neither on itself nor on a row below it.
  for (const TExpressionBuilderRow* lRow = pTarget; lRow; lRow = lRow->Parent())
    if (lRow == pDragged)
      return false;
  return true;
}

bool TExpressionBuilderModel::DropRow(TExpressionBuilderRow* pDragged, TExpressionBuilderRow* pTarget, bool pUpperHalf)
{
  if (!CanDrop(pDragged, pTarget))
    return false;
  TExpressionBuilderRow* lFrom = pDragged->Parent();
  TExpressionBuilderRow* lInto = nullptr;
  int lIndex = -1;
  // The lower half of a group means into it, as the last row; the upper half means before it.
  // Nothing can stand before the root, so its upper half makes the row its first.
  if (pTarget->IsGroup() && (!pUpperHalf || !pTarget->Parent())) {
    lInto = pTarget;
    lIndex = pUpperHalf ? 0 : -1;
  } else {
    lInto = pTarget->Parent();
    // In A, B, C with A dragged to the lower half of condition B, this gives 1 + 1 = 2. The step
    // below lowers it to 1, because A leaves place 0, and the result is B, A, C.
    lIndex = lInto->IndexOf(pTarget) + (pUpperHalf ? 0 : 1);
  }
  // Within the same group the row's own place goes first.
  if (lInto == lFrom && lIndex > lFrom->IndexOf(pDragged))
    --lIndex;
  // The size is counted without the dragged row, and an index at or beyond it becomes -1, which
  // appends.
  if (lIndex >= int(lInto->Children().size()) + (lInto == lFrom ? -1 : 0))
    lIndex = -1;
  lFrom->MoveChildTo(pDragged, lInto, lIndex);
  return true;
}
