// The operator vocabulary: negations, symbols, display formats and JSON names of the
// numeric operators, the captions of the yes/no, attribute and access operators and of
// the string options, and the lookup of the file type groups provider.
#include "ExpressionTestSupport.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "model/Qiv.FileTypeGroups.Interfaces.h"

#include <gtest/gtest.h>

namespace {

// Checks the helpers that turn operators and options into negations, symbols, formats, names and
// captions, and back where a lookup exists. The numeric operators run through one table, one row
// per operator, followed by a value just outside the enumeration. Such values either throw or give
// an empty text, depending on the helper. The last test uses the global container, which needs its
// registrations first, then Build, and Finalize at the end.
struct TOperatorCase
{
  TOperator Operator;
  TOperator Negation;
  const char* Symbol;
  const char* Format;
  const char* JsonName;
};

} // namespace

// Negations pair up: < with >=, <= with >, = with !=. Applying Negate twice must therefore return
// to the start for each row.
TEST(OperatorVocabulary, NumericOperatorTable)
{
  using enum TOperator;
  const TOperatorCase cCases[] = {
      {Smaller, LargerOrEqual, "<", "{0} < {1}", "LessThan"},
      {SmallerOrEqual, Larger, "<=", "{0} <= {1}", "LessThanOrEqual"},
      {Equal, NotEqual, "=", "{0} = {1}", "Equal"},
      {Larger, SmallerOrEqual, ">", "{0} > {1}", "GreaterThan"},
      {LargerOrEqual, Smaller, ">=", "{0} >= {1}", "GreaterThanOrEqual"},
      {NotEqual, Equal, "!=", "{0} \u2260 {1}", "NotEqual"},
  };
  // A new operator without a row in the table fails here instead of going untested.
  ASSERT_EQ(std::size(cCases), size_t(OperatorCount));
  for (const TOperatorCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Symbol);
    EXPECT_EQ(TOperatorHelper::Negate(lCase.Operator), lCase.Negation);
    EXPECT_EQ(TOperatorHelper::Negate(TOperatorHelper::Negate(lCase.Operator)), lCase.Operator);
    EXPECT_EQ(TOperatorHelper::GetSymbol(lCase.Operator), QString::fromUtf8(lCase.Symbol));
    // {0} takes the column's name and {1} the value. Only NotEqual has a sign in its format that
    // differs from its symbol.
    EXPECT_EQ(TOperatorHelper::GetFormat(lCase.Operator), QString::fromUtf8(lCase.Format));
    EXPECT_EQ(OperatorJsonName(lCase.Operator), QString::fromUtf8(lCase.JsonName));
    // Starts with a different operator, so the check below passes only if FromSymbol really writes
    // its result.
    TOperator lFound = lCase.Negation;
    EXPECT_TRUE(TOperatorHelper::FromSymbol(QString::fromUtf8(lCase.Symbol), lFound));
    EXPECT_EQ(lFound, lCase.Operator);
  }
  const auto lOutside = static_cast<TOperator>(OperatorCount);
  EXPECT_THROW(OperatorJsonName(lOutside), EUnknownEnumException);
  EXPECT_THROW(TOperatorHelper::Negate(lOutside), EUnknownEnumException);
  // Unlike the JSON name and the negation, the symbol lookup answers an invalid operator with an
  // empty text and does not throw.
  EXPECT_TRUE(TOperatorHelper::GetSymbol(lOutside).isEmpty());
  // EXPECT_THROW checks only the type, so the message needs a catch of its own. It has to contain
  // the number of the bad value, 6.
  try {
    OperatorJsonName(lOutside);
  } catch (const EUnknownEnumException& e) {
    EXPECT_STREQ(e.what(), "Unexpected flag found for enum type TOperator: 6");
  }
}

TEST(OperatorVocabulary, CaptionsOfTheOtherOperators)
{
  EXPECT_EQ(TBinaryOperatorHelper::GetCaption(TBinaryOperator::IsYes), QStringLiteral("Is"));
  EXPECT_EQ(TBinaryOperatorHelper::GetCaption(TBinaryOperator::IsNot), QStringLiteral("Is not"));
  EXPECT_EQ(TAttributesOperatorHelper::GetCaption(TAttributesOperator::IsSet), QStringLiteral("Set"));
  EXPECT_EQ(TAttributesOperatorHelper::GetCaption(TAttributesOperator::IsNotSet), QStringLiteral("Not set"));
  const QStringList lAccess{TAccessOperatorHelper::GetCaption(TAccessOperator::Allowed),
                            TAccessOperatorHelper::GetCaption(TAccessOperator::Denied),
                            TAccessOperatorHelper::GetCaption(TAccessOperator::EffectivelyDenied),
                            TAccessOperatorHelper::GetCaption(TAccessOperator::AllowedOrDenied)};
  EXPECT_EQ(lAccess, (QStringList{QStringLiteral("Access allowed"), QStringLiteral("Access denied"),
                                  QStringLiteral("No effective access"), QStringLiteral("Access allowed or denied")}));

  // Values outside their enumeration have no caption.
  EXPECT_TRUE(TBinaryOperatorHelper::GetCaption(static_cast<TBinaryOperator>(2)).isEmpty());
  EXPECT_TRUE(TAttributesOperatorHelper::GetCaption(static_cast<TAttributesOperator>(2)).isEmpty());
  EXPECT_TRUE(TAccessOperatorHelper::GetCaption(static_cast<TAccessOperator>(4)).isEmpty());
  EXPECT_TRUE(TStringOperatorOptionHelper::GetCaption(static_cast<TStringOperatorOption>(2)).isEmpty());
}

TEST(OperatorVocabulary, StringOptions)
{
  using enum TStringOperatorOption;
  EXPECT_EQ(TStringOperatorOptionHelper::GetCaption(CaseSensitive), QStringLiteral("Case sensitive"));
  EXPECT_EQ(TStringOperatorOptionHelper::GetCaption(WholeWord), QStringLiteral("Whole word"));

  TStringOperatorOption lOption = CaseSensitive;
  // Case is ignored, but the whole caption is needed: "whole" below finds nothing.
  EXPECT_TRUE(TStringOperatorOptionHelper::FromCaption(QStringLiteral("WHOLE WORD"), lOption));
  EXPECT_EQ(lOption, WholeWord);
  EXPECT_FALSE(TStringOperatorOptionHelper::FromCaption(QStringLiteral("whole"), lOption));
  EXPECT_EQ(lOption, WholeWord) << "a text that names no option leaves the target as it was";

  // The options are passed in reverse, yet the text lists Case sensitive first: the order does not
  // come from the caller.
  EXPECT_EQ(TStringOperatorOptionsHelper::ToString({WholeWord, CaseSensitive}),
            QStringLiteral("Case sensitive, Whole word"));
  EXPECT_EQ(TStringOperatorOptionsHelper::ToString({WholeWord}), QStringLiteral("Whole word"));
  EXPECT_EQ(TStringOperatorOptionsHelper::ToString({}), QString());
}

namespace {

// Behaves like the default provider below. Only its type differs, which is how the test tells the
// two registrations apart.
class TNamedGroupsProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
{
public:
  Ref<IFileTypeGroups> GetFileTypeGroups() override { return nullptr; }
};

class TDefaultGroupsProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
{
public:
  Ref<IFileTypeGroups> GetFileTypeGroups() override { return nullptr; }
};

} // namespace

// One interface is registered twice, without a name and as "Scan", and the name passed to the
// resolver selects between them.
TEST(OperatorVocabulary, FileTypeGroupsProviderByName)
{
  TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TDefaultGroupsProvider>();
  TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TNamedGroupsProvider>(QStringLiteral("Scan"));
  TQivGlobalContainer::Build();
  Ref<IFileTypeGroupsProvider> lDefault = ResolveFileTypeGroupsProvider();
  Ref<IFileTypeGroupsProvider> lNamed = ResolveFileTypeGroupsProvider(QStringLiteral("Scan"));
  EXPECT_TRUE(dynamic_cast<TDefaultGroupsProvider*>(lDefault.get()));
  EXPECT_TRUE(dynamic_cast<TNamedGroupsProvider*>(lNamed.get()));
  // An unknown name must throw and not fall back to the default provider.
  EXPECT_THROW(ResolveFileTypeGroupsProvider(QStringLiteral("Nope")), EResolveException);
  // The container is global to the process. The checks above do not end the test when they fail,
  // so this call is still reached.
  TQivGlobalContainer::Finalize();
}
