#include "RemoteServiceTestSupport.h"

#include <future>
#include <thread>

namespace {

class RemoteStorageServiceConcurrency : public TRemoteSignInTest
{
};

} // namespace

// While one thread's sign-in shows the login dialog, a second caller waits for it and then
// shares its outcome: it is neither asked nor makes an attempt of its own.
TEST_F(RemoteStorageServiceConcurrency, ConcurrentSignInsShareOneAttempt)
{
  struct TCase
  {
    const char* Name;
    TLoginAnswer Dialog;
    uint32_t Raised;
    TAuthenticationState State;
    QStringList Attempts;
  };
  const TCase lCases[] = {
      {"signed in",
       {true, QStringLiteral("bob"), QStringLiteral("right"), false},
       0,
       TAuthenticationState::Authenticated,
       {QStringLiteral("bob:right")}},
      {"cancelled", CancelledLogin(), ERROR_CANCELLED, TAuthenticationState::Cancelled, {}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    fLoginHost = Make<TScriptedLoginHost>();
    TDialog::SetHost(fLoginHost);
    fLoginHost->Answer({lCase.Dialog});
    fLoginHost->HoldDialogs();
    TUserLoginHelper::GetTempLogins()->Clear();
    const Ref<TOneLoginService> lService = Make<TOneLoginService>(QStringLiteral("ssh://files.example.test/data"),
                                                                  QStringLiteral("bob"), QStringLiteral("right"));
    const auto lSignIn = [lService] { return RaisedCode([&] { lService->Authenticate(false); }); };
    std::future<uint32_t> lFirst = std::async(std::launch::async, lSignIn);
    ASSERT_TRUE(fLoginHost->WaitUntilShown(1));
    std::future<uint32_t> lSecond = std::async(std::launch::async, lSignIn);
    fLoginHost->ReleaseDialogs();
    EXPECT_EQ(lFirst.get(), lCase.Raised);
    EXPECT_EQ(lSecond.get(), lCase.Raised);
    EXPECT_EQ(fLoginHost->Shown().size(), 1);
    EXPECT_EQ(lService->Attempts(), lCase.Attempts);
    EXPECT_EQ(lService->GetAuthenticationState(), lCase.State);
  }
}

// Many callers on a fresh service: one attempt, everybody signed in.
TEST_F(RemoteStorageServiceConcurrency, ManyCallersOneAttempt)
{
  const Ref<TOneLoginService> lService = Make<TOneLoginService>(
      QStringLiteral("ssh://bob:right@files.example.test/data"), QStringLiteral("bob"), QStringLiteral("right"));
  std::vector<std::future<uint32_t>> lCallers;
  for (int i = 0; i < 8; ++i)
    lCallers.push_back(
        std::async(std::launch::async, [lService] { return RaisedCode([&] { lService->Authenticate(false); }); }));
  for (std::future<uint32_t>& lCaller : lCallers)
    EXPECT_EQ(lCaller.get(), 0u);
  EXPECT_EQ(lService->Attempts(), QStringList{QStringLiteral("bob:right")});
  EXPECT_EQ(lService->GetAuthenticationState(), TAuthenticationState::Authenticated);
}
