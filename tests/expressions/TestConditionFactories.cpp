// The condition factories of the expression builder: each kind of row becomes the right
// condition with the right operator, column, options and negation; rows the factories
// cannot build are refused.
#include "ExpressionTestSupport.h"
#include "core/base/Qiv.StringUtils.h"
#include "expressions/Qiv.Expressions.Factories.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "expressions/Qiv.Expressions.Special.h"
#include "expressions/Qiv.Expressions.Types.h"

#include <gtest/gtest.h>

namespace {

constexpr TAttributes cHidden = 0x2;
constexpr TAttributes cSystem = 0x4;

// A kind of the catalogue: a column kind when pColumn is given (its caption is the
// column's), else a kind without a column named pCaption.
Ref<IExpressionType> RowType(const QMetaObject& pClass, const QString& pCaption,
                             std::optional<TShellColumnId> pColumn = std::nullopt)
{
  if (pColumn)
    return Make<TExpressionTypeMetaData>(&pClass, *pColumn, TOperatorList{}, QStringList{}, nullptr, QString());
  return Make<TExpressionType>(&pClass, pCaption, TOperatorList{}, QStringList{}, nullptr, QString());
}

// An operator known only by its caption, as the builder's operator list hands it over.
class TCaptionOperator : public TInterfacedObject, public virtual IOperator
{
public:
  explicit TCaptionOperator(const QString& pCaption)
      : fCaption(pCaption)
  {
  }
  QString ToString() override { return fCaption; }

private:
  QString fCaption;
};

Ref<IOperator> Op(const QString& pCaption)
{
  return Make<TCaptionOperator>(pCaption);
}

Ref<IOperator> Op(const char* pCaption)
{
  return Op(QString::fromLatin1(pCaption));
}

Ref<IOperator> Op(TStringOperator pOperator)
{
  return Make<TStringOperatorWrapper>(pOperator);
}

QString ClassName(const Ref<IExpression>& pExpression)
{
  return QString::fromLatin1(dynamic_cast<QObject*>(pExpression.get())->metaObject()->className());
}

const TStringOperatorOptions cBothOptions{TStringOperatorOption::CaseSensitive, TStringOperatorOption::WholeWord};

} // namespace

TEST(ConditionFactories, AttributeRowNegatedByNotSetCaption)
{
  // The catalogue's own attribute kind and its operator objects.
  const Ref<IExpressionType> lType = Make<TExpressionTypeAttributes>();
  struct TCase
  {
    Ref<IOperator> Operator;
    const char* Value;
    TAttributes Expected;
    bool Negated;
  };
  const TCase lCases[] = {
      {Make<TAttributesOperatorWrapper>(TAttributesOperator::IsNotSet), "Hidden, System", cHidden | cSystem, true},
      {Op("NOT SET"), "Hidden", cHidden, true},
      {Make<TAttributesOperatorWrapper>(TAttributesOperator::IsSet), "Hidden,System", cHidden | cSystem, false},
      {Op("Set"), "Hidden, no such attribute", cHidden, false},
      {nullptr, "System", cSystem, false},
  };
  for (const TCase& lCase : lCases) {
    const QString lCaption = lCase.Operator ? lCase.Operator->ToString() : QString();
    Ref<IExpression> lExpression = TConditionFactories::CreateStringExpressionForType(
        lType.get(), lCase.Operator.get(), {}, QString::fromLatin1(lCase.Value));
    auto* lAttributes = dynamic_cast<TAttributeExpression*>(lExpression.get());
    ASSERT_NE(lAttributes, nullptr) << lCaption.toStdString();
    EXPECT_EQ(lAttributes->GetValue(), lCase.Expected) << lCase.Value;
    EXPECT_EQ(lAttributes->GetNegated(), lCase.Negated) << lCaption.toStdString();
  }

  // The negated row excludes a hidden item and keeps a plain one.
  Ref<IExpression> lNotHiddenOrSystem = TConditionFactories::CreateStringExpressionForType(
      lType.get(), Op("Not set").get(), {}, QStringLiteral("Hidden, System"));
  Ref<TTestItem> lHidden = Make<TTestItem>(QStringLiteral("a.txt"));
  lHidden->SetPlain(vt_Attributes, cHidden);
  Ref<TTestItem> lPlain = Make<TTestItem>(QStringLiteral("b.txt"));
  lPlain->SetPlain(vt_Attributes, 0);
  EXPECT_EQ(lNotHiddenOrSystem->Matches(lHidden.get())->Value(), TMatchResultValue::NoMatch);
  EXPECT_EQ(lNotHiddenOrSystem->Matches(lPlain.get())->Value(), TMatchResultValue::Match);
}

TEST(ConditionFactories, TextRowsBecomeTheirConditionClass)
{
  const TShellColumnId lName = Own(vt_Name);
  const TShellColumnId lContentCaseSensitive = TPatternTargetHelper::ToMetaData(ptaFileContent);
  const TShellColumnId lContentAnyCase = TPatternTargetHelper::ToMetaData(ptaFileContentCaseInsensitive);
  struct TCase
  {
    Ref<IExpressionType> Type;
    Ref<IOperator> Operator;
    const char* Class;
    TStringOperator ExpectedOperator;
    TShellColumnId ExpectedColumn;
    bool CaseSensitive;
    bool WholeWord;
  };
  const TCase lCases[] = {
      // A plain text condition takes neither option.
      {RowType(TStringExpression::staticMetaObject, QStringLiteral("Name"), lName), Op(TStringOperator::Contains),
       "TStringExpression", TStringOperator::Contains, lName, false, false},
      // No operator has this caption, or there is no operator: the first one.
      {RowType(TStringExpression::staticMetaObject, QStringLiteral("Name"), lName), Op("resembles"),
       "TStringExpression", TStringOperator::Equals, lName, false, false},
      {RowType(TStringExpression::staticMetaObject, QStringLiteral("Name"), lName), nullptr, "TStringExpression",
       TStringOperator::Equals, lName, false, false},
      {Make<TExpressionTypeFileContent>(), Op(TStringOperator::NotContains), "TFileContentExpression",
       TStringOperator::NotContains, lContentCaseSensitive, true, true},
      // The case-insensitive content column drops the case option, keeps whole word; the
      // prepared condition sits on the content column and keeps the choice in CaseSensitive.
      {RowType(TFileContentExpression::staticMetaObject, QStringLiteral("File Content"), lContentAnyCase),
       Op(TStringOperator::Contains), "TFileContentExpression", TStringOperator::Contains, lContentCaseSensitive, false,
       true},
      {Make<TExpressionTypeParentFolderName>(false), Op(TStringOperator::StartsWith), "TParentFolderNameExpression",
       TStringOperator::StartsWith, TPatternTargetHelper::ToMetaData(ptaParentFolderName), false, false},
      {Make<TExpressionTypeParentFolderName>(true), Op(TStringOperator::Equals), "TParentFolderNameExpression",
       TStringOperator::Equals, TPatternTargetHelper::ToMetaData(ptaAnyParentFolderName), false, false},
      {RowType(TFileTypeGroupExpression::staticMetaObject, QStringLiteral("File type"),
               TPatternTargetHelper::ToMetaData(ptaFileType)),
       Op(TStringOperator::NotEquals), "TFileTypeGroupExpression", TStringOperator::NotEquals,
       TPatternTargetHelper::ToMetaData(ptaFileType), false, false},
  };
  for (const TCase& lCase : lCases) {
    const std::string lTrace = std::string(lCase.Class) + " " + lCase.Type->DisplayName().toStdString();
    Ref<IExpression> lExpression = TConditionFactories::CreateStringExpressionForType(
        lCase.Type.get(), lCase.Operator.get(), cBothOptions, QStringLiteral("x"));
    ASSERT_TRUE(lExpression) << lTrace;
    EXPECT_EQ(ClassName(lExpression), QString::fromLatin1(lCase.Class));
    auto* lString = dynamic_cast<TStringExpression*>(lExpression.get());
    ASSERT_NE(lString, nullptr) << lTrace;
    EXPECT_EQ(lString->GetOperator(), lCase.ExpectedOperator) << lTrace;
    EXPECT_EQ(lString->GetMetaData(), lCase.ExpectedColumn) << lTrace;
    EXPECT_EQ(lString->GetCaseSensitive(), lCase.CaseSensitive) << lTrace;
    EXPECT_EQ(lString->GetWholeWordOnly(), lCase.WholeWord) << lTrace;
    EXPECT_EQ(lString->GetValue(), QStringLiteral("x"));
    EXPECT_FALSE(lString->GetNegated()) << lTrace;
  }

  // The plain text condition made from a row works on an item.
  Ref<IExpression> lNameContains = TConditionFactories::CreateStringExpressionForType(
      lCases[0].Type.get(), Op(TStringOperator::Contains).get(), {}, QStringLiteral("port"));
  EXPECT_EQ(lNameContains->Matches(Make<TTestItem>(QStringLiteral("report.txt")).get())->Value(),
            TMatchResultValue::Match);
  EXPECT_EQ(lNameContains->Matches(Make<TTestItem>(QStringLiteral("notes.txt")).get())->Value(),
            TMatchResultValue::NoMatch);
}

TEST(ConditionFactories, StaticRowsGiveEmptyCompoundsAndInvalidLinks)
{
  Ref<IExpression> lAnd = TConditionFactories::CreateStringExpressionForType(
      RowType(TExpressionAnd::staticMetaObject, QStringLiteral("And")).get(), nullptr, {}, {});
  Ref<IExpression> lOr = TConditionFactories::CreateStringExpressionForType(
      RowType(TExpressionOr::staticMetaObject, QStringLiteral("Or")).get(), nullptr, {}, {});
  ASSERT_TRUE(dynamic_cast<TExpressionAnd*>(lAnd.get()));
  ASSERT_TRUE(dynamic_cast<TExpressionOr*>(lOr.get()));
  EXPECT_EQ(Supports<IMultiExpression>(lAnd)->Count(), 0);
  EXPECT_EQ(Supports<IMultiExpression>(lOr)->Count(), 0);

  Ref<IExpression> lLink = TConditionFactories::CreateStringExpressionForType(
      Make<TExpressionTypeStatic>(&TInvalidShortcutExpression::staticMetaObject, QStringLiteral("Invalid link"),
                                  TOperatorList{}, QStringList{}, nullptr, QString())
          .get(),
      nullptr, {}, {});
  auto* lInvalidLink = dynamic_cast<TInvalidShortcutExpression*>(lLink.get());
  ASSERT_NE(lInvalidLink, nullptr);
  EXPECT_FALSE(lInvalidLink->GetNegated());
}

TEST(ConditionFactories, RowsThatCannotBeBuiltAreRefused)
{
  struct TCase
  {
    Ref<IExpressionType> Type;
    bool Numeric;
  };
  const TCase lCases[] = {
      {RowType(TTimespanExpression::staticMetaObject, QStringLiteral("Last Change"), Own(vt_LastChange)), false},
      {Make<TExpressionTypeOther>(), false},
      {RowType(TSizeExpression::staticMetaObject, QStringLiteral("Size"), Own(vt_Size)), false},
      {Make<TExpressionTypePermissions>(), false},
      {RowType(TStringExpression::staticMetaObject, QStringLiteral("Name"), Own(vt_Name)), true},
      {Make<TExpressionTypeAttributes>(), true},
      // a size kind without a column
      {RowType(TSizeExpression::staticMetaObject, QStringLiteral("Size without column")), true},
  };
  for (const TCase& lCase : lCases) {
    const QString lCaption = lCase.Type->DisplayName();
    try {
      if (lCase.Numeric)
        TConditionFactories::CreateNumericExpressionForType(lCase.Type.get(), Op(">").get(), 1);
      else
        TConditionFactories::CreateStringExpressionForType(lCase.Type.get(), Op("Set").get(), {}, QStringLiteral("x"));
      ADD_FAILURE() << "built " << lCaption.toStdString();
    } catch (const ENotSupportedException& lError) {
      EXPECT_EQ(lError.Message(), QStringLiteral("Expression type not supported in this configuration: ") + lCaption);
    }
  }
}

TEST(ConditionFactories, NumericRowsTakeTheOperatorBySymbol)
{
  const TShellColumnId lSize = Own(vt_Size);
  const TShellColumnId lLevel = Own(vt_DirLevel);
  const TShellColumnId lFiles = Own(vt_Files);
  struct TCase
  {
    Ref<IExpressionType> Type;
    Ref<IOperator> Operator;
    const char* Class;
    TOperator Expected;
    TShellColumnId Column;
  };
  const TCase lCases[] = {
      {Make<TExpressionTypeMetaDataSize>(lSize), Make<TOperatorWrapper>(TOperator::Larger), "TSizeExpression",
       TOperator::Larger, lSize},
      {Make<TExpressionTypeMetaDataSize>(lSize), Op("about"), "TSizeExpression", TOperator::Smaller, lSize},
      {Make<TExpressionTypeMetaDataRecursionLevel>(lLevel), Op("<="), "TRecursionLevelExpression",
       TOperator::SmallerOrEqual, lLevel},
      {RowType(TNumericExpression::staticMetaObject, QStringLiteral("Files"), lFiles),
       Make<TOperatorWrapper>(TOperator::NotEqual), "TNumericExpression", TOperator::NotEqual, lFiles},
  };
  for (const TCase& lCase : lCases) {
    const std::string lSymbol = lCase.Operator->ToString().toStdString();
    Ref<IExpression> lExpression =
        TConditionFactories::CreateNumericExpressionForType(lCase.Type.get(), lCase.Operator.get(), 52428800);
    EXPECT_EQ(ClassName(lExpression), QString::fromLatin1(lCase.Class)) << lSymbol;
    auto* lNumeric = dynamic_cast<TNumericExpression*>(lExpression.get());
    ASSERT_NE(lNumeric, nullptr);
    EXPECT_EQ(lNumeric->GetOperator(), lCase.Expected) << lSymbol;
    EXPECT_EQ(lNumeric->GetMetaData(), lCase.Column);
    EXPECT_EQ(lNumeric->GetValue(), 52428800);
    EXPECT_FALSE(lNumeric->GetNegated());
  }
}

TEST(ConditionFactories, TimespanRowsOnlyForDateTypes)
{
  const TTimespan lLastWeek = TTimespan::Create(0, 1, dvWeeks, false);
  const TShellColumnId lChanged = Own(vt_LastChange);
  Ref<IExpression> lDate = TConditionFactories::CreateTimespanExpressionForType(
      Make<TExpressionTypeMetaDataTimespan>(lChanged).get(), true, lLastWeek);
  auto* lTimespan = dynamic_cast<TTimespanExpression*>(lDate.get());
  ASSERT_NE(lTimespan, nullptr);
  EXPECT_TRUE(lTimespan->GetNegated());
  EXPECT_EQ(lTimespan->GetMetaData(), lChanged);
  EXPECT_TRUE(lTimespan->IsEqualTo(Make<TTimespanExpression>(lLastWeek, lChanged, true).get()));

  EXPECT_FALSE(TConditionFactories::CreateTimespanExpressionForType(
      Make<TExpressionTypeMetaDataSize>(Own(vt_Size)).get(), false, lLastWeek));
  EXPECT_FALSE(TConditionFactories::CreateTimespanExpressionForType(nullptr, false, lLastWeek));
}

TEST(ConditionFactories, PermissionRowTakesItsAccessTypesFromTheOperatorCaption)
{
  const Ref<IExpressionType> lType = Make<TExpressionTypePermissions>();
  const TPermissionSetting lSetting =
      TPermissionSetting::Create(QStringLiteral("alice"), aiNonInheritedOnly, 0x120089u);
  struct TCase
  {
    Ref<IOperator> Operator;
    TAccessElementTypes Expected;
  };
  const TCase lCases[] = {
      {Make<TAccessOperatorWrapper>(TAccessOperator::Allowed), {aetAccessAllowed}},
      {Make<TAccessOperatorWrapper>(TAccessOperator::Denied), {aetAccessDenied}},
      {Make<TAccessOperatorWrapper>(TAccessOperator::EffectivelyDenied), {aetNoEffectiveAccess}},
      {Make<TAccessOperatorWrapper>(TAccessOperator::AllowedOrDenied), {aetAccessAllowed, aetAccessDenied}},
      {Op("no such operator"), {aetAccessAllowed, aetAccessDenied}},
      {nullptr, {aetAccessAllowed, aetAccessDenied}},
  };
  for (const TCase& lCase : lCases) {
    const std::string lCaption = lCase.Operator ? lCase.Operator->ToString().toStdString() : std::string("(none)");
    Ref<IExpression> lExpression =
        TConditionFactories::CreatePermissionExpressionForType(lType.get(), lCase.Operator.get(), lSetting);
    Ref<IPermissionsExpression> lPermission = Supports<IPermissionsExpression>(lExpression);
    ASSERT_TRUE(lPermission) << lCaption;
    EXPECT_EQ(lPermission->AccessTypes(), lCase.Expected) << lCaption;
    EXPECT_EQ(lPermission->Value(), lSetting) << lCaption;
    EXPECT_TRUE(dynamic_cast<TPermissionExpression*>(lExpression.get())->GetIncludeParentGroups());
  }
  // Any other type: nothing is created.
  EXPECT_FALSE(TConditionFactories::CreatePermissionExpressionForType(
      Make<TExpressionTypeAttributes>().get(), Make<TAccessOperatorWrapper>(TAccessOperator::Allowed).get(), lSetting));
}
