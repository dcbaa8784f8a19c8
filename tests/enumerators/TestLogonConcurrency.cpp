// Supplied accounts on worker threads: an impersonation ends with the work item that made
// it, the end-of-item clean-up runs after every item, and first logons of one account on
// several threads keep one token.
#include "core/threading/Qiv.Threading.h"
#include "core/threading/ThreadPool.h"
#include "enumerators/Qiv.Security.User.h"
#include "model/Qiv.ModelSettings.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Logon.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <sys/fsuid.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

uid_t CurrentFsUid()
{
  return static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1)));
}

Ref<IWorkerThreadPool> SingleThreadPool()
{
  TWorkerPoolConfig lConfig = TWorkerPoolConfig::Create();
  lConfig.MaxRunningThreads = 1;
  lConfig.MinRunningThreads = 1;
  return TWorkerPool::CreateInstance(lConfig);
}

// Runs pWork as one item on pPool and waits for it.
void RunItem(const Ref<IWorkerThreadPool>& pPool, std::function<void()> pWork)
{
  const Ref<TAsyncProcedure> lItem = TAsyncProcedure::CreateNoAdd(std::move(pWork));
  lItem->SetFireOnWorkDoneSynchronized(false);
  pPool->AddWorkItem(Ref<IWorkItem>(lItem));
  lItem->WaitFor();
}

// The account "nobody" supplied; its token made from the user database, as a logon
// would make it, so that no password check is needed on the workers.
class LogonOnWorkers : public ::testing::Test
{
protected:
  void SetUp() override
  {
    TLogonIdentity lIdentity;
    lIdentity.Name = QStringLiteral("nobody");
    if (!UserAccountOfName(lIdentity.Name, lIdentity.User, lIdentity.Group, lIdentity.Groups))
      GTEST_SKIP() << "this system has no account \"nobody\"";
    fNobody = lIdentity.User;
    TUser::Finalize();
    auto lSettings = std::make_shared<TModelSettings>();
    lSettings->PamServiceName = QStringLiteral("korvalin-test");
    TModelSettings::SetCurrent(lSettings);
    TUser::SupplyUser(lIdentity.Name, QStringLiteral("right-password"));
    fToken = Make<TUser::TUserToken>(std::move(lIdentity));
  }
  void TearDown() override
  {
    TUser::Finalize();
    TModelSettings::SetCurrent(nullptr);
  }
  // Stores the token in the account's entry, as its first logon does.
  void KeepToken()
  {
    Ref<TUser::TUserTokenCacheItem> lItem;
    ASSERT_TRUE(TUser::GetLogonUserTokenCache()->TryGetValue(QStringLiteral("nobody"), lItem));
    ASSERT_EQ(lItem->KeepToken(fToken).get(), fToken.get());
  }

  uid_t fNobody = 0;
  Ref<TUser::TUserToken> fToken;
};

} // namespace

TEST(WorkItemEnd, CleanUpRunsAfterEachItemNewestFirstAlsoWhenTheItemRaised)
{
  EXPECT_FALSE(TWorkItemEnd::Register([] {})) << "no work item runs on the test's thread";
  EXPECT_FALSE(TWorkItemEnd::InWorkItem());
  const Ref<IWorkerThreadPool> lPool = SingleThreadPool();
  std::mutex lLock;
  std::vector<int> lOrder; // guarded by lLock
  const auto lNote = [&lLock, &lOrder](int pStep) {
    std::lock_guard lGuard(lLock);
    lOrder.push_back(pStep);
  };
  RunItem(lPool, [&] {
    lNote(1);
    EXPECT_TRUE(TWorkItemEnd::Register([&] { lNote(3); }));
    EXPECT_TRUE(TWorkItemEnd::Register([&] {
      lNote(2);
      throw std::runtime_error("a failing clean-up does not stop the others");
    }));
  });
  RunItem(lPool, [&] {
    lNote(4);
    TWorkItemEnd::Register([&] { lNote(5); });
    throw std::runtime_error("the item fails");
  });
  bool lStillInItem = true;
  RunItem(lPool, [&] { lStillInItem = false; });
  std::lock_guard lGuard(lLock);
  EXPECT_EQ(lOrder, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_FALSE(lStillInItem);
}

TEST_F(LogonOnWorkers, TheImpersonationEndsWithItsWorkItem)
{
  if (!IsRunningAsRoot())
    GTEST_SKIP() << "acting as another account needs CAP_SETUID and CAP_SETGID (run as root)";
  KeepToken();
  const uid_t lNobody = fNobody;
  const Ref<IWorkerThreadPool> lPool = SingleThreadPool();
  uint32_t lFirstResult = 0xFFFFFFFF;
  uid_t lFirstFsUid = 0;
  uint32_t lFirstThread = 0;
  uint32_t lSecondThread = 1;
  uid_t lSecondFsUid = 1;
  bool lSecondSwitched = true;
  bool lSecondListed = true;
  uint64_t lSwitchesBefore = 0;
  uint64_t lSwitchesAfter = 0;
  RunItem(lPool, [&] {
    lFirstResult = TUser::LogOn(false, QStringLiteral("/root"));
    lFirstFsUid = CurrentFsUid();
    lFirstThread = static_cast<uint32_t>(::gettid());
    // Within the item a second LogOn asks nothing.
    lSwitchesBefore = LogonCallCounts().Switches;
    TUser::LogOn(false, QStringLiteral("/root"));
    lSwitchesAfter = LogonCallCounts().Switches;
  });
  RunItem(lPool, [&] {
    lSecondThread = static_cast<uint32_t>(::gettid());
    lSecondFsUid = CurrentFsUid();
    lSecondSwitched = ThreadFileSystemIdentitySwitched();
    lSecondListed = TUser::GetLoggedOnThreadIDs()->Contains(lSecondThread);
  });
  EXPECT_EQ(lFirstResult, ERROR_SUCCESS);
  EXPECT_EQ(lFirstFsUid, lNobody);
  EXPECT_EQ(lSwitchesAfter, lSwitchesBefore);
  ASSERT_EQ(lSecondThread, lFirstThread) << "the single-thread pool changed its worker";
  EXPECT_EQ(lSecondFsUid, ::geteuid());
  EXPECT_FALSE(lSecondSwitched);
  EXPECT_FALSE(lSecondListed);
}

TEST_F(LogonOnWorkers, FirstLogonsOfOneAccountOnManyThreadsKeepOneToken)
{
  if (!PamWrapperLoaded())
    GTEST_SKIP() << "pam_wrapper is not loaded (the CTest entry sets LD_PRELOAD and PAM_WRAPPER; not in sanitizer "
                    "builds)";
  const Ref<TUser::IUserTokenCache> lCache = TUser::GetLogonUserTokenCache();
  constexpr int cThreads = 6;
  std::vector<Ref<TUser::TUserToken>> lTokens(cThreads);
  std::vector<uint32_t> lResults(cThreads, 0xFFFFFFFF);
  std::atomic<int> lReady{0};
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cThreads; ++i) {
    lThreads.emplace_back([&, i] {
      lReady.fetch_add(1);
      while (lReady.load() < cThreads)
        std::this_thread::yield();
      lResults[i] = lCache->GetToken(QStringLiteral("nobody"), lTokens[i]);
    });
  }
  for (std::thread& lThread : lThreads)
    lThread.join();
  Ref<TUser::TUserToken> lKept;
  ASSERT_EQ(lCache->GetToken(QStringLiteral("nobody"), lKept), ERROR_SUCCESS);
  for (int i = 0; i < cThreads; ++i) {
    EXPECT_EQ(lResults[i], ERROR_SUCCESS) << i;
    EXPECT_EQ(lTokens[i].get(), lKept.get()) << i;
  }
}
