// Conditions with a fixed meaning matched from many threads at once: the permission
// condition resolves the account's groups once, and the invalid-link condition hands out
// one shared result.
#include "ExpressionTestSupport.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "expressions/Qiv.Expressions.Special.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Permission reader that gives the same answer for each path and account and counts the group
// lookups. The counter is static because the test registers the type, not an instance, and so has
// no object to ask. It is atomic because lookups may arrive from several threads.
class TCountingPermissions : public TInterfacedObject, public virtual IPermissionsReader
{
public:
  static inline std::atomic<int> gGroupLookups{0};

  QList<TPermissionEntry> ReadEntries(const QString&) override
  {
    // The entry names "staff" while the condition asks about "alice", so the match depends on the
    // group that GetParentGroups returns.
    return {{QStringLiteral("staff"), false, false, 0x1}};
  }
  QStringList GetParentGroups(const QString&) override
  {
    ++gGroupLookups;
    return {QStringLiteral("staff")};
  }
};

constexpr int cConditionThreads = 6;
constexpr int cRounds = 100;

TEST(SpecialConditionsConcurrency, PermissionGroupsAreResolvedOnceAcrossThreads)
{
  // The counter outlives a single test run, so a repeat in the same process must start from zero
  // again.
  TCountingPermissions::gGroupLookups = 0;
  TQivGlobalContainer::RegisterType<IPermissionsReader, TCountingPermissions>();
  TQivGlobalContainer::Build();
  TPermissionExpression lCondition(TPermissionSetting::Create(QStringLiteral("alice"), aiAll, cFileReadData),
                                   {aetAccessAllowed}, true);
  std::atomic<int> lMatches{0};
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cConditionThreads; ++t)
    lThreads.emplace_back([&] {
      // Each thread builds its own item; the condition is the only expression object they share.
      Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("x"));
      lItem->SetText(vt_FullPath, QStringLiteral("/f/x"));
      for (int i = 0; i < cRounds; ++i)
        if (lCondition.Matches(lItem.get())->Value() == TMatchResultValue::Match)
          ++lMatches;
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  // 6 threads times 100 rounds gives 600 expected matches, and a single wrong answer lowers the
  // count.
  EXPECT_EQ(cConditionThreads * cRounds, lMatches.load());
  EXPECT_EQ(1, TCountingPermissions::gGroupLookups.load());
  TQivGlobalContainer::Finalize();
}

TEST(SpecialConditionsConcurrency, InvalidLinkResultIsSharedAcrossThreads)
{
  QTemporaryDir lDir;
  ASSERT_TRUE(lDir.isValid());
  const QString lLink = lDir.path() + QStringLiteral("/dangling");
  // The relative target is looked up in the new temporary folder, where nothing is called "gone",
  // so the link dangles.
  ASSERT_EQ(0, symlink("gone", lLink.toUtf8().constData()));
  Ref<TInvalidShortcutExpression> lCondition = Make<TInvalidShortcutExpression>();
  std::mutex lLock;
  QSet<const void*> lResults;
  std::vector<std::thread> lThreads;
  for (int t = 0; t < cConditionThreads; ++t)
    lThreads.emplace_back([&] {
      Ref<TTestItem> lItem = Make<TTestItem>(QStringLiteral("dangling"));
      lItem->SetText(vt_FullPath, lLink);
      for (int i = 0; i < cRounds; ++i) {
        Ref<IMatchResult> lResult = lCondition->Matches(lItem.get());
        // Taken after Matches has returned, so the evaluations still overlap and only the
        // recording in the set is serialized.
        std::lock_guard lGuard(lLock);
        EXPECT_EQ(TMatchResultValue::Match, lResult->Value());
        lResults.insert(lResult.get());
      }
    });
  for (std::thread& lThread : lThreads)
    lThread.join();
  // The set holds addresses: 600 results leave one entry only if all have the same address.
  EXPECT_EQ(1, lResults.size());
}

} // namespace
