// The condition factories of the expression builder: each kind of row becomes the right
// condition with the right operator, column, options and negation; rows the factories
// cannot build are refused.
#include "ExpressionTestSupport.h"
#include "core/base/Qiv.StringUtils.h"
#include "expressions/Qiv.Expressions.Factories.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.Special.h"

#include <gtest/gtest.h>

namespace {

constexpr TAttributes cHidden = 0x2;
constexpr TAttributes cSystem = 0x4;

TExpressionRowType RowType(const QMetaObject& pClass, const QString& pCaption,
                           std::optional<TShellColumnId> pColumn = std::nullopt)
{
  return TExpressionRowType{&pClass, pCaption, pColumn};
}

QString Caption(TStringOperator pOperator)
{
  return TStringOperatorHelper::GetCaption(pOperator);
}

QString ClassName(const Ref<IExpression>& pExpression)
{
  return QString::fromLatin1(dynamic_cast<QObject*>(pExpression.get())->metaObject()->className());
}

const TStringOperatorOptions cBothOptions{TStringOperatorOption::CaseSensitive, TStringOperatorOption::WholeWord};

} // namespace

TEST(ConditionFactories, AttributeRowNegatedByNotSetCaption)
{
  const TExpressionRowType lType =
      RowType(TAttributeExpression::staticMetaObject, QStringLiteral("Attributes"), OwnColumn(vt_Attributes));
  struct TCase
  {
    const char* Operator;
    const char* Value;
    TAttributes Expected;
    bool Negated;
  };
  const TCase lCases[] = {
      {"Not set", "Hidden, System", cHidden | cSystem, true},
      {"NOT SET", "Hidden", cHidden, true},
      {"Set", "Hidden,System", cHidden | cSystem, false},
      {"Set", "Hidden, no such attribute", cHidden, false},
  };
  for (const TCase& lCase : lCases) {
    Ref<IExpression> lExpression = TConditionFactories::CreateStringExpressionForType(
        lType, QString::fromLatin1(lCase.Operator), {}, QString::fromLatin1(lCase.Value));
    auto* lAttributes = dynamic_cast<TAttributeExpression*>(lExpression.get());
    ASSERT_NE(lAttributes, nullptr) << lCase.Operator;
    EXPECT_EQ(lAttributes->GetValue(), lCase.Expected) << lCase.Value;
    EXPECT_EQ(lAttributes->GetNegated(), lCase.Negated) << lCase.Operator;
  }

  // The negated row excludes a hidden item and keeps a plain one.
  Ref<IExpression> lNotHiddenOrSystem = TConditionFactories::CreateStringExpressionForType(
      lType, QStringLiteral("Not set"), {}, QStringLiteral("Hidden, System"));
  Ref<TTestItem> lHidden = Make<TTestItem>(QStringLiteral("a.txt"));
  lHidden->SetPlain(vt_Attributes, cHidden);
  Ref<TTestItem> lPlain = Make<TTestItem>(QStringLiteral("b.txt"));
  lPlain->SetPlain(vt_Attributes, 0);
  EXPECT_EQ(lNotHiddenOrSystem->Matches(lHidden.get())->Value(), TMatchResultValue::NoMatch);
  EXPECT_EQ(lNotHiddenOrSystem->Matches(lPlain.get())->Value(), TMatchResultValue::Match);
}

TEST(ConditionFactories, TextRowsBecomeTheirConditionClass)
{
  const TShellColumnId lName = OwnColumn(vt_Name);
  const TShellColumnId lContentCaseSensitive = TPatternTargetHelper::ToMetaData(ptaFileContent);
  const TShellColumnId lContentAnyCase = TPatternTargetHelper::ToMetaData(ptaFileContentCaseInsensitive);
  struct TCase
  {
    TExpressionRowType Type;
    QString Operator;
    const char* Class;
    TStringOperator ExpectedOperator;
    TShellColumnId ExpectedColumn;
    bool CaseSensitive;
    bool WholeWord;
  };
  const TCase lCases[] = {
      // A plain text condition takes neither option.
      {RowType(TStringExpression::staticMetaObject, QStringLiteral("Name"), lName), Caption(TStringOperator::Contains),
       "TStringExpression", TStringOperator::Contains, lName, false, false},
      // No operator has this caption: the first one.
      {RowType(TStringExpression::staticMetaObject, QStringLiteral("Name"), lName), QStringLiteral("resembles"),
       "TStringExpression", TStringOperator::Equals, lName, false, false},
      {RowType(TFileContentExpression::staticMetaObject, QStringLiteral("File Content"), lContentCaseSensitive),
       Caption(TStringOperator::NotContains), "TFileContentExpression", TStringOperator::NotContains,
       lContentCaseSensitive, true, true},
      // The case-insensitive content column drops the case option, keeps whole word.
      {RowType(TFileContentExpression::staticMetaObject, QStringLiteral("File Content"), lContentAnyCase),
       Caption(TStringOperator::Contains), "TFileContentExpression", TStringOperator::Contains, lContentAnyCase, false,
       true},
      {RowType(TParentFolderNameExpression::staticMetaObject, QStringLiteral("Parent"),
               TPatternTargetHelper::ToMetaData(ptaParentFolderName)),
       Caption(TStringOperator::StartsWith), "TParentFolderNameExpression", TStringOperator::StartsWith,
       TPatternTargetHelper::ToMetaData(ptaParentFolderName), false, false},
      {RowType(TParentFolderNameExpression::staticMetaObject, QStringLiteral("Any parent"),
               TPatternTargetHelper::ToMetaData(ptaAnyParentFolderName)),
       Caption(TStringOperator::Equals), "TParentFolderNameExpression", TStringOperator::Equals,
       TPatternTargetHelper::ToMetaData(ptaAnyParentFolderName), false, false},
      {RowType(TFileTypeGroupExpression::staticMetaObject, QStringLiteral("File type"),
               TPatternTargetHelper::ToMetaData(ptaFileType)),
       Caption(TStringOperator::NotEquals), "TFileTypeGroupExpression", TStringOperator::NotEquals,
       TPatternTargetHelper::ToMetaData(ptaFileType), false, false},
  };
  for (const TCase& lCase : lCases) {
    Ref<IExpression> lExpression = TConditionFactories::CreateStringExpressionForType(
        lCase.Type, lCase.Operator, cBothOptions, QStringLiteral("x"));
    ASSERT_TRUE(lExpression) << lCase.Class;
    EXPECT_EQ(ClassName(lExpression), QString::fromLatin1(lCase.Class));
    auto* lString = dynamic_cast<TStringExpression*>(lExpression.get());
    ASSERT_NE(lString, nullptr) << lCase.Class;
    EXPECT_EQ(lString->GetOperator(), lCase.ExpectedOperator) << lCase.Class << " " << lCase.Operator.toStdString();
    EXPECT_EQ(lString->GetMetaData(), lCase.ExpectedColumn) << lCase.Class;
    EXPECT_EQ(lString->GetCaseSensitive(), lCase.CaseSensitive) << lCase.Class;
    EXPECT_EQ(lString->GetWholeWordOnly(), lCase.WholeWord) << lCase.Class;
    EXPECT_EQ(lString->GetValue(), QStringLiteral("x"));
    EXPECT_FALSE(lString->GetNegated()) << lCase.Class;
  }

  // The plain text condition made from a row works on an item.
  Ref<IExpression> lNameContains = TConditionFactories::CreateStringExpressionForType(
      lCases[0].Type, Caption(TStringOperator::Contains), {}, QStringLiteral("port"));
  EXPECT_EQ(lNameContains->Matches(Make<TTestItem>(QStringLiteral("report.txt")).get())->Value(),
            TMatchResultValue::Match);
  EXPECT_EQ(lNameContains->Matches(Make<TTestItem>(QStringLiteral("notes.txt")).get())->Value(),
            TMatchResultValue::NoMatch);
}

TEST(ConditionFactories, AndOrRowsGiveEmptyCompounds)
{
  Ref<IExpression> lAnd = TConditionFactories::CreateStringExpressionForType(
      RowType(TExpressionAnd::staticMetaObject, QStringLiteral("And")), {}, {}, {});
  Ref<IExpression> lOr = TConditionFactories::CreateStringExpressionForType(
      RowType(TExpressionOr::staticMetaObject, QStringLiteral("Or")), {}, {}, {});
  ASSERT_TRUE(dynamic_cast<TExpressionAnd*>(lAnd.get()));
  ASSERT_TRUE(dynamic_cast<TExpressionOr*>(lOr.get()));
  EXPECT_EQ(Supports<IMultiExpression>(lAnd)->Count(), 0);
  EXPECT_EQ(Supports<IMultiExpression>(lOr)->Count(), 0);
}

TEST(ConditionFactories, RowsThatCannotBeBuiltAreRefused)
{
  struct TCase
  {
    TExpressionRowType Type;
    bool Numeric;
  };
  const TCase lCases[] = {
      {RowType(TTimespanExpression::staticMetaObject, QStringLiteral("Last Change"), OwnColumn(vt_LastChange)), false},
      {TExpressionRowType{nullptr, QStringLiteral("More filter types..."), std::nullopt}, false},
      {RowType(TSizeExpression::staticMetaObject, QStringLiteral("Size"), OwnColumn(vt_Size)), false},
      {RowType(TStringExpression::staticMetaObject, QStringLiteral("Name"), OwnColumn(vt_Name)), true},
      {RowType(TAttributeExpression::staticMetaObject, QStringLiteral("Attributes"), OwnColumn(vt_Attributes)), true},
  };
  for (const TCase& lCase : lCases) {
    try {
      if (lCase.Numeric)
        TConditionFactories::CreateNumericExpressionForType(lCase.Type, QStringLiteral(">"), 1);
      else
        TConditionFactories::CreateStringExpressionForType(lCase.Type, QStringLiteral("Set"), {}, QStringLiteral("x"));
      ADD_FAILURE() << "built " << lCase.Type.DisplayName.toStdString();
    } catch (const ENotSupportedException& lError) {
      EXPECT_EQ(lError.Message(),
                QStringLiteral("Expression type not supported in this configuration: ") + lCase.Type.DisplayName);
    }
  }
}

TEST(ConditionFactories, NumericRowsTakeTheOperatorBySymbol)
{
  const TShellColumnId lSize = OwnColumn(vt_Size);
  const TShellColumnId lLevel = OwnColumn(vt_DirLevel);
  const TShellColumnId lFiles = OwnColumn(vt_Files);
  struct TCase
  {
    TExpressionRowType Type;
    const char* Symbol;
    const char* Class;
    TOperator Expected;
  };
  const TCase lCases[] = {
      {RowType(TSizeExpression::staticMetaObject, QStringLiteral("Size"), lSize), ">", "TSizeExpression",
       TOperator::Larger},
      {RowType(TSizeExpression::staticMetaObject, QStringLiteral("Size"), lSize), "about", "TSizeExpression",
       TOperator::Smaller},
      {RowType(TRecursionLevelExpression::staticMetaObject, QStringLiteral("Level"), lLevel),
       "<=", "TRecursionLevelExpression", TOperator::SmallerOrEqual},
      {RowType(TNumericExpression::staticMetaObject, QStringLiteral("Files"), lFiles), "!=", "TNumericExpression",
       TOperator::NotEqual},
  };
  for (const TCase& lCase : lCases) {
    Ref<IExpression> lExpression =
        TConditionFactories::CreateNumericExpressionForType(lCase.Type, QString::fromLatin1(lCase.Symbol), 52428800);
    EXPECT_EQ(ClassName(lExpression), QString::fromLatin1(lCase.Class)) << lCase.Symbol;
    auto* lNumeric = dynamic_cast<TNumericExpression*>(lExpression.get());
    ASSERT_NE(lNumeric, nullptr);
    EXPECT_EQ(lNumeric->GetOperator(), lCase.Expected) << lCase.Symbol;
    EXPECT_EQ(lNumeric->GetMetaData(), *lCase.Type.MetaData);
    EXPECT_EQ(lNumeric->GetValue(), 52428800);
    EXPECT_FALSE(lNumeric->GetNegated());
  }
}

TEST(ConditionFactories, TimespanRowsOnlyForDateTypes)
{
  const TTimespan lLastWeek = TTimespan::Create(0, 1, dvWeeks, false);
  const TShellColumnId lChanged = OwnColumn(vt_LastChange);
  Ref<IExpression> lDate = TConditionFactories::CreateTimespanExpressionForType(
      RowType(TTimespanExpression::staticMetaObject, QStringLiteral("Last Change"), lChanged), true, lLastWeek);
  auto* lTimespan = dynamic_cast<TTimespanExpression*>(lDate.get());
  ASSERT_NE(lTimespan, nullptr);
  EXPECT_TRUE(lTimespan->GetNegated());
  EXPECT_EQ(lTimespan->GetMetaData(), lChanged);
  EXPECT_TRUE(lTimespan->IsEqualTo(Make<TTimespanExpression>(lLastWeek, lChanged, true).get()));

  EXPECT_FALSE(TConditionFactories::CreateTimespanExpressionForType(
      RowType(TSizeExpression::staticMetaObject, QStringLiteral("Size"), OwnColumn(vt_Size)), false, lLastWeek));
}

TEST(ConditionFactories, PermissionRowTakesItsAccessTypesFromTheOperatorCaption)
{
  const TExpressionRowType lType =
      RowType(TPermissionExpression::staticMetaObject, QStringLiteral("Permissions"), OwnColumn(vt_Permissions));
  const TPermissionSetting lSetting =
      TPermissionSetting::Create(QStringLiteral("alice"), aiNonInheritedOnly, 0x120089u);
  struct TCase
  {
    QString Operator;
    TAccessElementTypes Expected;
  };
  const TCase lCases[] = {
      {TAccessOperatorHelper::GetCaption(TAccessOperator::Allowed), {aetAccessAllowed}},
      {TAccessOperatorHelper::GetCaption(TAccessOperator::Denied), {aetAccessDenied}},
      {TAccessOperatorHelper::GetCaption(TAccessOperator::EffectivelyDenied), {aetNoEffectiveAccess}},
      {TAccessOperatorHelper::GetCaption(TAccessOperator::AllowedOrDenied), {aetAccessAllowed, aetAccessDenied}},
      {QStringLiteral("no such operator"), {aetAccessAllowed, aetAccessDenied}},
  };
  for (const TCase& lCase : lCases) {
    Ref<IExpression> lExpression =
        TConditionFactories::CreatePermissionExpressionForType(lType, lCase.Operator, lSetting);
    Ref<IPermissionsExpression> lPermission = Supports<IPermissionsExpression>(lExpression);
    ASSERT_TRUE(lPermission) << lCase.Operator.toStdString();
    EXPECT_EQ(lPermission->AccessTypes(), lCase.Expected) << lCase.Operator.toStdString();
    EXPECT_EQ(lPermission->Value(), lSetting);
    EXPECT_TRUE(dynamic_cast<TPermissionExpression*>(lExpression.get())->GetIncludeParentGroups());
  }
  // Any other type: nothing is created.
  const TExpressionRowType lOther =
      RowType(TAttributeExpression::staticMetaObject, QStringLiteral("Attributes"), OwnColumn(vt_Attributes));
  EXPECT_FALSE(TConditionFactories::CreatePermissionExpressionForType(
      lOther, TAccessOperatorHelper::GetCaption(TAccessOperator::Allowed), lSetting));
}
