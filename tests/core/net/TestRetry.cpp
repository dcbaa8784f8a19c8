// The retry rules of the object stores' storage operations and the waits for throttled
// answers.
#include "core/base/Qiv.Exceptions.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/net/Qiv.Net.Retry.h"

#include <QDateTime>
#include <QLocale>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace {

enum class TRaise { Nothing, InvalidOrReset, Client, Timeout, Response, Cancelled, Other };

[[noreturn]] void RaiseFailure(TRaise pKind)
{
  switch (pKind) {
  case TRaise::InvalidOrReset: throw EHTTPError(QStringLiteral("reset"), 12030, THTTPFailure::InvalidOrReset);
  case TRaise::Client: throw EHTTPError(QStringLiteral("no connection"), 12007, THTTPFailure::Client);
  case TRaise::Timeout: throw EHTTPError(QStringLiteral("timed out"), 1460, THTTPFailure::Timeout);
  case TRaise::Response: throw EHTTPError(QStringLiteral("too large"), 12030, THTTPFailure::Response);
  case TRaise::Cancelled: throw EHTTPError(QStringLiteral("cancelled"), 995, THTTPFailure::Cancelled);
  default: throw std::runtime_error("not a network failure");
  }
}

struct TRetryCase
{
  const char* Name;
  bool Blob;
  TRaise Failure;
  int Failures; // attempts that fail before one succeeds
  int ExpectedAttempts;
  bool ExpectedSuccess;
  uint32_t ExpectedCode; // of the EOSError raised; 0 for another exception
};

class CloudRetryRules : public ::testing::TestWithParam<TRetryCase>
{
};

TEST_P(CloudRetryRules, RepeatWhatTheirFormRepeatsWithinTheBudget)
{
  const TRetryCase& lCase = GetParam();
  const TCloudRetryRule& lRule = lCase.Blob ? TCloudRetry::BlobForm() : TCloudRetry::S3Form();
  int lAttempts = 0;
  bool lSucceeded = false;
  uint32_t lCode = 0;
  try {
    const int lResult = TCloudRetry::Run(
        lRule,
        [&] {
          if (++lAttempts <= lCase.Failures)
            RaiseFailure(lCase.Failure);
          return 42;
        },
        1, TCloudRetry::cRetries);
    lSucceeded = lResult == 42;
  } catch (const EOSError& lError) {
    lCode = lError.ErrorCode;
  } catch (const std::runtime_error&) {
    lCode = 0;
  }
  EXPECT_EQ(lAttempts, lCase.ExpectedAttempts);
  EXPECT_EQ(lSucceeded, lCase.ExpectedSuccess);
  if (!lCase.ExpectedSuccess) {
    EXPECT_EQ(lCode, lCase.ExpectedCode);
  }
}

constexpr int cForever = 100;

INSTANTIATE_TEST_SUITE_P(
    Forms, CloudRetryRules,
    ::testing::Values(
        // S3: only an invalid answer or a reset is repeated, five attempts in all.
        TRetryCase{"S3SucceedsOnTheFifthAttempt", false, TRaise::InvalidOrReset, 4, 5, true, 0},
        TRetryCase{"S3GivesUpAfterFiveAttemptsWithCode1", false, TRaise::InvalidOrReset, cForever, 5, false, 1},
        TRetryCase{"S3MakesOtherNetworkFailuresCode1", false, TRaise::Timeout, cForever, 1, false, 1},
        TRetryCase{"S3DoesNotRepeatAConnectFailure", false, TRaise::Client, cForever, 1, false, 1},
        TRetryCase{"S3LetsACancelledRequestPass", false, TRaise::Cancelled, cForever, 1, false, 995},
        TRetryCase{"S3LetsOtherFailuresPass", false, TRaise::Other, cForever, 1, false, 0},
        // Blob: failures of the client are repeated, four attempts in all, then 12007.
        TRetryCase{"BlobSucceedsOnTheFourthAttempt", true, TRaise::Client, 3, 4, true, 0},
        TRetryCase{"BlobGivesUpAfterFourAttemptsWith12007", true, TRaise::Client, cForever, 4, false, 12007},
        TRetryCase{"BlobRepeatsAResetToo", true, TRaise::InvalidOrReset, cForever, 4, false, 12007},
        TRetryCase{"BlobRepeatsATimeout", true, TRaise::Timeout, 2, 3, true, 0},
        TRetryCase{"BlobKeepsAFailedAnswerAsItIs", true, TRaise::Response, cForever, 1, false, 12030},
        TRetryCase{"BlobLetsACancelledRequestPass", true, TRaise::Cancelled, cForever, 1, false, 995},
        TRetryCase{"BlobLetsOtherFailuresPass", true, TRaise::Other, cForever, 1, false, 0}),
    [](const ::testing::TestParamInfo<TRetryCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST(CloudRetry, TheFirstWaitIsBetween900And1099Milliseconds)
{
  for (int lRound = 0; lRound < 200; ++lRound) {
    const uint32_t lWait = TCloudRetry::FirstWait();
    EXPECT_GE(lWait, 900u);
    EXPECT_LT(lWait, 1100u);
  }
}

// The waits between attempts: doubled from the first wait for the storage operations;
// twice the first wait each time, without growth, for the bucket-region lookup.
TEST(CloudRetry, WaitsDoubleExceptForTheRegionLookupWhichWaitsTwiceTheFirstEachTime)
{
  const struct
  {
    const char* Name;
    const TCloudRetryRule* Rule;
    uint32_t Expected[4];
  } cCases[] = {
      {"S3", &TCloudRetry::S3Form(), {900, 1800, 3600, 7200}},
      {"Blob", &TCloudRetry::BlobForm(), {900, 1800, 3600, 7200}},
      {"S3Region", &TCloudRetry::S3RegionForm(), {1800, 1800, 1800, 1800}},
  };
  for (const auto& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    for (int lRetry = 0; lRetry < 4; ++lRetry)
      EXPECT_EQ(TCloudRetry::WaitBefore(*lCase.Rule, 900, lRetry), lCase.Expected[lRetry]) << lRetry;
  }
}

// The region lookup repeats what the S3 form repeats, within the same budget.
TEST(CloudRetry, TheRegionLookupRepeatsAsTheS3FormDoes)
{
  for (const auto& [lFailure, lAttempts, lCode] :
       {std::tuple{TRaise::InvalidOrReset, 5, 1u}, std::tuple{TRaise::Client, 1, 1u},
        std::tuple{TRaise::Cancelled, 1, 995u}}) {
    int lMade = 0;
    try {
      TCloudRetry::Run(
          TCloudRetry::S3RegionForm(),
          [&]() -> int {
            ++lMade;
            RaiseFailure(lFailure);
          },
          1, TCloudRetry::cRetries);
      ADD_FAILURE() << "no error";
    } catch (const EOSError& lError) {
      EXPECT_EQ(lError.ErrorCode, lCode);
    }
    EXPECT_EQ(lMade, lAttempts);
  }
}

QByteArray HttpDate(const QDateTime& pTime)
{
  return QLocale::c().toString(pTime.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
}

TEST(ThrottleWait, RetryAfterIsSecondsOrAnHttpDate)
{
  const QDateTime lNow(QDate(2026, 12, 28), QTime(16, 0, 0), Qt::UTC);
  const int64_t lNowMs = lNow.toMSecsSinceEpoch();
  const struct
  {
    QByteArray Value;
    int64_t Expected;
  } lCases[] = {
      {"5", 5000},
      {" 7 ", 7000},
      {"0", 0},
      {"-1", -1},
      {"soon", -1},
      {"", -1},
      {HttpDate(lNow.addSecs(10)), 10000},
      {HttpDate(lNow.addSecs(-30)), 0},
  };
  for (const auto& lCase : lCases)
    EXPECT_EQ(TThrottleWait::RetryAfterMs(lCase.Value, lNowMs), lCase.Expected) << lCase.Value.constData();
}

// What a throttle wait would do on a thread other than the main thread.
template <class F>
auto OffTheMainThread(F pWork)
{
  decltype(pWork()) lResult{};
  std::thread([&] { lResult = pWork(); }).join();
  return lResult;
}

TEST(ThrottleWait, WaitsOnlyForThrottledAnswersWithinTheMaximum)
{
  const struct
  {
    int MaxMinutes;
    int Status;
    QByteArray RetryAfter;
    int64_t Expected;
  } lCases[] = {
      {10, 429, "3", 3000},        // as the server asks
      {10, 503, "", 2000},         // no Retry-After: the first fallback wait
      {10, 500, "3", -1},          // not a throttled answer
      {10, 200, "", -1},           //
      {0, 429, "1", -1},           // a maximum of 0 never waits
      {1, 429, "61", -1},          // beyond the maximum of one minute
      {1, 429, "60", 60000},       // just within it
      {-1, 429, "100000", 120000}, // no limit, but one wait is at most two minutes
  };
  for (const auto& lCase : lCases) {
    const int64_t lWait = OffTheMainThread([&] {
      const TThrottleWait lThrottle(lCase.MaxMinutes);
      return lThrottle.NextWaitMs(lCase.Status, lCase.RetryAfter);
    });
    EXPECT_EQ(lWait, lCase.Expected) << lCase.MaxMinutes << " " << lCase.Status << " " << lCase.RetryAfter.constData();
  }
}

TEST(ThrottleWait, TheMainThreadNeverWaits)
{
  TThrottleWait lThrottle(-1);
  EXPECT_EQ(lThrottle.NextWaitMs(429, "1"), -1);
  EXPECT_FALSE(lThrottle.WaitOut(429, "0"));
}

TEST(ThrottleWait, AZeroWaitIsTakenAndACancelledOperationDoesNotWait)
{
  const auto lSteps = OffTheMainThread([] {
    std::vector<int64_t> lResult;
    TThrottleWait lThrottle(1);
    lResult.push_back(lThrottle.WaitOut(429, "0") ? lThrottle.Waited() : -1);
    lResult.push_back(lThrottle.NextWaitMs(503, ""));
    // A cancelled operation does not wait.
    lResult.push_back(lThrottle.WaitOut(429, "0", [] { return true; }) ? 1 : 0);
    return lResult;
  });
  ASSERT_EQ(lSteps.size(), 3u);
  EXPECT_EQ(lSteps[0], 0);
  EXPECT_EQ(lSteps[1], 2000);
  EXPECT_EQ(lSteps[2], 0);
}

} // namespace
