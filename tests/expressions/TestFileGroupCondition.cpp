// The file type group condition over the groups in force: resolved when the condition is
// prepared, or on its first match when the groups were not available yet.
#include "ExpressionTestSupport.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "core/composition/Qiv.ServiceLocator.h"

#include <gtest/gtest.h>

namespace {

// The groups of the settings, which raise while the settings are still being read.
class TLateGroupsProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
{
public:
  static inline bool gReady = false;

  Ref<IFileTypeGroups> GetFileTypeGroups() override
  {
    if (!gReady)
      throw EInvalidOperation(QStringLiteral("no settings yet"));
    Ref<TFileTypeGroups> lGroups = Make<TFileTypeGroups>();
    lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Docs"), QStringLiteral("*.txt;*.md"), QString(), QString()));
    lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Pictures"), QStringLiteral("*.jpg"), QString(), QString()));
    lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Rest"), QStringLiteral("*"), QString(), QString()));
    return lGroups;
  }
};

class FileGroupCondition : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TLateGroupsProvider::gReady = false;
    TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TLateGroupsProvider>();
    TQivGlobalContainer::Build();
  }
  void TearDown() override { TQivGlobalContainer::Finalize(); }

  static TMatchResultValue Match(const Ref<IExpression>& pCondition, const char* pName)
  {
    Ref<TTestItem> lItem = Make<TTestItem>(QString::fromUtf8(pName));
    return pCondition->Matches(lItem.get())->Value();
  }
};

TEST_F(FileGroupCondition, GroupsInForceDecideMembership)
{
  TLateGroupsProvider::gReady = true;
  struct TCase
  {
    const char* Group;
    TStringOperator Operator;
    const char* Name;
    TMatchResultValue Expected;
  };
  const TCase lCases[] = {
      {"Docs", TStringOperator::Equals, "notes.TXT", TMatchResultValue::Match},
      {"docs", TStringOperator::Equals, "readme.md", TMatchResultValue::Match},
      {"Docs", TStringOperator::Equals, "photo.jpg", TMatchResultValue::NoMatch},
      {"Docs", TStringOperator::NotEquals, "photo.jpg", TMatchResultValue::Match},
      // The catch-all group holds what no other group claims.
      {"Rest", TStringOperator::Equals, "data.bin", TMatchResultValue::Match},
      {"Rest", TStringOperator::Equals, "noextension", TMatchResultValue::Match},
      {"Rest", TStringOperator::Equals, "photo.jpg", TMatchResultValue::NoMatch},
      {"Rest", TStringOperator::NotEquals, "photo.jpg", TMatchResultValue::Match},
      {"Rest", TStringOperator::NotEquals, "data.bin", TMatchResultValue::NoMatch},
      // A standard group that the groups in force do not have: its caption as a mask.
      {"Images", TStringOperator::Equals, "photo.jpg", TMatchResultValue::NoMatch},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(std::string(lCase.Group) + " " + lCase.Name);
    EXPECT_EQ(Match(Make<TFileTypeGroupExpression>(QString::fromUtf8(lCase.Group), lCase.Operator, false), lCase.Name),
              lCase.Expected);
  }
}

TEST_F(FileGroupCondition, ConditionMadeBeforeTheGroupsResolvesThemOnItsFirstMatch)
{
  Ref<TFileTypeGroupExpression> lDocs;
  Ref<TFileTypeGroupExpression> lRest;
  ASSERT_NO_THROW(lDocs = Make<TFileTypeGroupExpression>(QStringLiteral("Docs"), TStringOperator::Equals, false));
  ASSERT_NO_THROW(lRest = Make<TFileTypeGroupExpression>(QStringLiteral("Rest"), TStringOperator::Equals, false));
  TLateGroupsProvider::gReady = true;
  EXPECT_EQ(Match(lDocs, "a.md"), TMatchResultValue::Match);
  EXPECT_EQ(Match(lDocs, "a.jpg"), TMatchResultValue::NoMatch);
  EXPECT_TRUE(lRest->IsFallbackGroup());
  EXPECT_EQ(Match(lRest, "a.md"), TMatchResultValue::NoMatch);
  EXPECT_EQ(Match(lRest, "a.zip"), TMatchResultValue::Match);
  // The masks of a group are kept sorted.
  EXPECT_EQ(lDocs->ToSharePointQuery(),
            QStringLiteral("(%1:\"md\" OR %1:\"txt\")").arg(TMetaDataHelper::GetSearchPropertyName(PatternColumn(56))));
}

} // namespace
