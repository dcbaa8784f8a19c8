// The file search as the program registers it: one search container resolved from the
// service container, shared with TSearchContainer::Instance, that starts a search of its
// own registration and fills the result list of the search's id.
#include "app/Korvalin.Startup.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "expressions/Qiv.Expressions.Numeric.h"
#include "tests/search/SearchRunTestSupport.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace SearchRunTest;

TEST(FileSearchRegistration, TheProgramsContainerIsOneAndRunsASearchOfItsOwn)
{
  ScanTest::RegisterLocalEnumerators();
  RegisterRootClasses();
  RegisterFileSearchServices();
  TQivGlobalContainer::Build();

  Ref<ISearchContainer> lResolved;
  ASSERT_TRUE(TQivGlobalContainer::TryResolve<ISearchContainer>(lResolved));
  Ref<ISearchContainer> lAgain;
  ASSERT_TRUE(TQivGlobalContainer::TryResolve<ISearchContainer>(lAgain));
  EXPECT_EQ(lResolved.get(), lAgain.get());

  const TSearchTree lTree({QStringLiteral("a/"), QStringLiteral("a/small.txt=5"), QStringLiteral("a/big.dat=300"),
                           QStringLiteral("top.bin=200")});
  ASSERT_TRUE(lTree.IsValid());
  TSearchSettingsScope lSettings;
  EXPECT_EQ(TSearchContainer::Instance().get(), lResolved.get());
  lSettings->ScanPaths = {lTree.Path()};
  lSettings->BasicSearchOptions()->ExpressionTree =
      Make<TSizeExpression>(Own(vt_Size), TOperator::LargerOrEqual, int64_t(100), false);

  // The handler runs on the thread that changes the state.
  std::mutex lStatesLock;
  QList<TSearchState> lStates;
  const Ref<ISearch> lSearch =
      lResolved->StartSearch({PresenterIDBasicSearch}, [&](const Ref<IInterface>&, TSearchState pState) {
        std::lock_guard lGuard(lStatesLock);
        lStates.append(pState);
      });
  ASSERT_TRUE(lSearch);
  ASSERT_TRUE(WaitForSearchState(lSearch, ssFinished));
  EXPECT_EQ(lResolved->GetSearch(PresenterIDBasicSearch).get(), lSearch.get());
  EXPECT_EQ(RelativePaths(lResolved->SearchCollection()->GetItem(PresenterIDBasicSearch), lTree),
            Rel({"a/big.dat", "top.bin"}));
  {
    std::lock_guard lGuard(lStatesLock);
    ASSERT_FALSE(lStates.isEmpty());
    EXPECT_EQ(lStates.last(), ssFinished);
  }
  EXPECT_EQ(lSearch->GetSearchPaths(), QStringList{lTree.Path()});
}
