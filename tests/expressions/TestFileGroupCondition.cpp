// The file type group condition over the groups in force: resolved when the condition is
// prepared, or on its first match when the groups were not available yet.
#include "ExpressionTestSupport.h"
#include "classification/Qiv.FileTypeGroups.h"
#include "classification/Qiv.PatternMatching.h"
#include "core/composition/Qiv.ServiceLocator.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

// The groups of the settings, which raise while the settings are still being read.
class TLateGroupsProvider : public TInterfacedObject, public virtual IFileTypeGroupsProvider
{
public:
  // Static because the tests register the provider by type and hold no instance to configure. The
  // value outlives a test, which is why SetUp puts it back to false.
  static inline bool gReady = false;

  // Builds a new list on each call and throws while gReady is false, so a caller that asks too
  // early sees an exception rather than an empty list.
  Ref<IFileTypeGroups> GetFileTypeGroups() override
  {
    if (!gReady)
      throw EInvalidOperation(QStringLiteral("no settings yet"));
    Ref<TFileTypeGroups> lGroups = Make<TFileTypeGroups>();
    lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Docs"), QStringLiteral("*.txt;*.md"), QString(), QString()));
    lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Pictures"), QStringLiteral("*.jpg"), QString(), QString()));
    // The double quote inside this mask is there for the keyword query test, which checks how it
    // is escaped.
    lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Odd"), QStringLiteral("*.x\"y"), QString(), QString()));
    // Taken alone, this mask would accept every name. The tests expect the group to answer only
    // for names that the three groups above do not claim.
    lGroups->Add(Make<TFileTypeGroup>(QStringLiteral("Rest"), QStringLiteral("*"), QString(), QString()));
    return lGroups;
  }
};

// Gives each test a container whose provider still throws. A test sets gReady at the moment the
// groups are to become available: before it makes a condition to cover the normal path, after it
// to cover the late one.
class FileGroupCondition : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TLateGroupsProvider::gReady = false;
    TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TLateGroupsProvider>();
    TQivGlobalContainer::Build();
  }
  // Removes the registration again; the test of the standard groups further down relies on no
  // provider being registered when it starts.
  void TearDown() override { TQivGlobalContainer::Finalize(); }

  // Makes a fresh item for each call, so nothing that an earlier match may have stored on an item
  // can influence the next answer.
  static TMatchResultValue Match(const Ref<IExpression>& pCondition, const char* pName)
  {
    Ref<TTestItem> lItem = Make<TTestItem>(QString::fromUtf8(pName));
    return pCondition->Matches(lItem.get())->Value();
  }
};

TEST_F(FileGroupCondition, GroupsInForceDecideMembership)
{
  // Set before any condition is made, so the groups are already available to the constructor.
  TLateGroupsProvider::gReady = true;
  struct TCase
  {
    const char* Group;
    TStringOperator Operator;
    const char* Name;
    TMatchResultValue Expected;
  };
  // The rows also cover letter case, both in the caption (docs finds Docs) and in the name
  // (notes.TXT falls under *.txt). For Rest the answer is derived from the other groups: photo.jpg
  // belongs to Pictures, so Equals gives NoMatch and NotEquals gives Match.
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
    // Each row makes its own condition, so no row depends on groups resolved by an earlier one.
    EXPECT_EQ(Match(Make<TFileTypeGroupExpression>(QString::fromUtf8(lCase.Group), lCase.Operator, false), lCase.Name),
              lCase.Expected);
  }
}

// A mask holding a double quote stays inside its phrase of the keyword query.
TEST_F(FileGroupCondition, KeywordQueryKeepsEachMaskOnePhrase)
{
  TLateGroupsProvider::gReady = true;
  const Ref<IExpression> lCondition =
      Make<TFileTypeGroupExpression>(QStringLiteral("Odd"), TStringOperator::Equals, false);
  // The answer is dropped here; the test is about the query text that the condition gives
  // afterwards.
  lCondition->Matches(Make<TTestItem>(QStringLiteral("a.txt")).get());
  const QString lQuery = lCondition->ToSharePointQuery();
  EXPECT_TRUE(lQuery.contains(QStringLiteral("\\\""))) << lQuery.toStdString();
  QString lUnescaped = lQuery;
  // With the escaped quotes removed, just the opening and closing quote of one phrase may remain.
  // A phrase written as "x\"y" has three quote characters; taking out the escaped one leaves "xy"
  // with two. An unescaped quote in the mask would make the count three.
  lUnescaped.remove(QStringLiteral("\\\""));
  EXPECT_EQ(lUnescaped.count(QLatin1Char('"')), 2) << lQuery.toStdString();
}

TEST_F(FileGroupCondition, ConditionMadeBeforeTheGroupsResolvesThemOnItsFirstMatch)
{
  Ref<TFileTypeGroupExpression> lDocs;
  Ref<TFileTypeGroupExpression> lRest;
  // The provider throws at this point, and the constructor must not let that exception out. One
  // ordinary group and the catch-all group are made, because their answers are derived
  // differently.
  ASSERT_NO_THROW(lDocs = Make<TFileTypeGroupExpression>(QStringLiteral("Docs"), TStringOperator::Equals, false));
  ASSERT_NO_THROW(lRest = Make<TFileTypeGroupExpression>(QStringLiteral("Rest"), TStringOperator::Equals, false));
  // Switched on only after both conditions exist, so the right answers below can come only from
  // resolving the groups later.
  TLateGroupsProvider::gReady = true;
  EXPECT_EQ(Match(lDocs, "a.md"), TMatchResultValue::Match);
  EXPECT_EQ(Match(lDocs, "a.jpg"), TMatchResultValue::NoMatch);
  // Asked before lRest has matched anything, so the answer has to be right without a match coming
  // first.
  EXPECT_TRUE(lRest->IsFallbackGroup());
  // Docs claims a.md, so the catch-all group must refuse it; no group claims a.zip.
  EXPECT_EQ(Match(lRest, "a.md"), TMatchResultValue::NoMatch);
  EXPECT_EQ(Match(lRest, "a.zip"), TMatchResultValue::Match);
  // The masks of a group are kept sorted.
  EXPECT_EQ(lDocs->ToSharePointQuery(),
            QStringLiteral("(%1:\"md\" OR %1:\"txt\")").arg(TMetaDataHelper::GetSearchPropertyName(PatternColumn(56))));
}

} // namespace

namespace {

// Plain extension masks are looked up rather than matched: the answers stay those of the
// group's masks, for every standard group and extensions of any case and alphabet.
// Without a provider the standard groups are in force, built once for every caller and
// thread; a provider registered later takes over.
TEST(FileGroupsInForce, StandardGroupsAreBuiltOnceWithoutAProvider)
{
  constexpr int cThreads = 6;
  // Sized before the threads start: each thread writes only its own element and the vector never
  // reallocates, so the writes need no lock.
  std::vector<Ref<IFileTypeGroups>> lSeen(cThreads);
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cThreads; ++t)
    lThreads.emplace_back([&lSeen, t] { lSeen[t] = TFileTypeGroupExpression::GroupsInForce(); });
  for (std::thread& lThread : lThreads)
    lThread.join();
  const Ref<IFileTypeGroups> lStandard = Make<TStandardFileTypes>();
  // Stops the test before the null reference would be used below.
  ASSERT_TRUE(lSeen[0]);
  ASSERT_EQ(lSeen[0]->GetCount(), lStandard->GetCount());
  for (int i = 0; i < lStandard->GetCount(); ++i)
    EXPECT_EQ(lSeen[0]->GetItem(i)->GetCaption(), lStandard->GetItem(i)->GetCaption());
  // Compares addresses, not contents: equal captions would also come from six separate copies,
  // whereas one shared object proves a single build.
  for (const Ref<IFileTypeGroups>& lGroups : lSeen)
    EXPECT_EQ(lGroups.get(), lSeen[0].get());
  EXPECT_EQ(TFileTypeGroupExpression::GroupsInForce().get(), lSeen[0].get());

  // The provider would throw otherwise. The flag has to be set here because this test does not use
  // the fixture.
  TLateGroupsProvider::gReady = true;
  TQivGlobalContainer::RegisterType<IFileTypeGroupsProvider, TLateGroupsProvider>();
  TQivGlobalContainer::Build();
  const Ref<IFileTypeGroups> lProvided = TFileTypeGroupExpression::GroupsInForce();
  TQivGlobalContainer::Finalize();
  EXPECT_TRUE(lProvided->GetGroupByCaption(QStringLiteral("Docs")));
}

// Works out each answer twice, once by running the group's masks through MatchesSpecMultiple and
// once by asking the condition, and requires both to agree for every pairing of group and
// extension.
TEST(FileGroupConditionMasks, AnswersAreThoseOfTheGroupsMasks)
{
  Ref<IFileTypeGroups> lGroups = Make<TStandardFileTypes>();
  // Besides common extensions the list holds near misses (.jp, .jpg~), double extensions
  // (.tar.gz), an empty one, and characters that case or width folding could confuse with ASCII
  // letters: U+FF27 is a fullwidth G, and U+212A is the Kelvin sign, whose lower case is a plain
  // k.
  const QStringList lExtensions = {QStringLiteral(".jpg"),
                                   QStringLiteral(".JPG"),
                                   QStringLiteral(".Jpeg"),
                                   QStringLiteral(".tar.gz"),
                                   QStringLiteral(".gz"),
                                   QStringLiteral(".GZ"),
                                   QStringLiteral(""),
                                   QStringLiteral(".x"),
                                   QStringLiteral(".jpg~"),
                                   QStringLiteral(".jp"),
                                   QStringLiteral(".TMP"),
                                   QStringLiteral(".mp3"),
                                   QStringLiteral(".cpp"),
                                   QStringLiteral(".7z"),
                                   QStringLiteral(".a-b"),
                                   QStringLiteral(".doc"),
                                   QStringLiteral(".bak"),
                                   QStringLiteral(".iso"),
                                   QString::fromUtf8(".JP\uFF27"),
                                   QString::fromUtf8(".\u212Ab"),
                                   QString::fromUtf8(".é"),
                                   QString::fromUtf8(".\uEF80"),
                                   QStringLiteral(".pdf.zip"),
                                   QStringLiteral(".Dll")};
  // Counts the matches so that the test cannot pass merely because both sides answer no
  // everywhere.
  int lMatched = 0;
  for (int g = 0; g < lGroups->GetCount(); ++g) {
    Ref<IFileTypeGroup> lGroup = lGroups->GetItem(g);
    QStringList lMasks;
    for (int i = 0; i < lGroups->GetCount(); ++i) {
      Ref<IFileTypeGroup> lOther = lGroups->GetItem(i);
      // An ordinary group contributes only its own masks (i == g). For a fallback group the masks
      // of all groups that are not fallback groups are gathered, since its members are defined by
      // what those leave over.
      if (lGroup->IsFallbackGroup() ? !lOther->IsFallbackGroup() : i == g)
        lMasks.append(lOther->GetPatterns()->Items());
    }
    Ref<IExpression> lCondition = Make<TFileTypeGroupExpression>(lGroup->GetCaption(), TStringOperator::Equals, false);
    for (const QString& lExtension : lExtensions) {
      SCOPED_TRACE((lGroup->GetCaption() + QLatin1Char(' ') + lExtension).toStdString());
      // An item without an extension is tested against the masks as a single dot, while the item
      // itself keeps the empty text.
      const bool lInMasks =
          MatchesSpecMultiple(lExtension.isEmpty() ? QStringLiteral(".") : lExtension, lMasks.join(QLatin1Char(';')));
      // Inverted for a fallback group: an extension found in the gathered masks belongs to another
      // group, so the fallback group must not match it.
      const bool lExpected = lGroup->IsFallbackGroup() ? !lInMasks : lInMasks;
      // The name stays the same for every item, so the extension set on the next line is the only
      // thing that varies.
      Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("name"));
      lItem->SetText(vt_Extension, lExtension);
      const bool lMatches = lCondition->Matches(lItem.get())->Value() == TMatchResultValue::Match;
      EXPECT_EQ(lMatches, lExpected);
      lMatched += lMatches ? 1 : 0;
    }
  }
  EXPECT_GT(lMatched, 10) << "the table holds members of the groups";
}

} // namespace
