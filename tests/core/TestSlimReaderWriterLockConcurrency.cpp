// The slim reader/writer lock and the thread-safe string under real threads: readers share,
// writers exclude, a waiting writer is not starved by a stream of readers, and the lock
// word is all zeros whenever nobody holds or waits for it.
#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Generous limit for waits that only end when the lock works; reaching it fails the test
// instead of hanging it.
constexpr auto cDeadlockLimit = 30s;

bool IsAllZero(const TSlimReaderWriterLock& pLock)
{
  const unsigned char lZero[sizeof(TSlimReaderWriterLock)] = {};
  return std::memcmp(&pLock, lZero, sizeof(pLock)) == 0;
}

// Waits until pCondition holds or the deadlock limit passed; returns the condition.
template <class TCondition>
bool YieldUntil(TCondition pCondition)
{
  const auto lLimit = std::chrono::steady_clock::now() + cDeadlockLimit;
  while (!pCondition()) {
    if (std::chrono::steady_clock::now() > lLimit)
      return false;
    std::this_thread::yield();
  }
  return true;
}

enum class TAccess { Read, Write };

void Begin(TSlimReaderWriterLock& pLock, TAccess pAccess)
{
  pAccess == TAccess::Read ? pLock.BeginRead() : pLock.BeginWrite();
}
void End(TSlimReaderWriterLock& pLock, TAccess pAccess)
{
  pAccess == TAccess::Read ? pLock.EndRead() : pLock.EndWrite();
}
bool TryBegin(TSlimReaderWriterLock& pLock, TAccess pAccess)
{
  return pAccess == TAccess::Read ? pLock.TryBeginRead() : pLock.TryBeginWrite();
}

struct TTryCase
{
  TAccess Held;
  TAccess Tried;
  bool Granted;
};

class SlimReaderWriterLockTry : public ::testing::TestWithParam<TTryCase>
{
};

TEST_P(SlimReaderWriterLockTry, TryWhileAnotherThreadHoldsTheLock)
{
  const TTryCase lCase = GetParam();
  TSlimReaderWriterLock lLock;
  std::latch lHeld(1);
  std::latch lRelease(1);
  std::thread lHolder([&] {
    Begin(lLock, lCase.Held);
    lHeld.count_down();
    lRelease.wait();
    End(lLock, lCase.Held);
  });
  lHeld.wait();
  const bool lGranted = TryBegin(lLock, lCase.Tried);
  EXPECT_EQ(lGranted, lCase.Granted);
  if (lGranted)
    End(lLock, lCase.Tried);
  lRelease.count_down();
  lHolder.join();
  // Once the holder is gone, the same attempt succeeds.
  ASSERT_TRUE(TryBegin(lLock, lCase.Tried));
  End(lLock, lCase.Tried);
  EXPECT_TRUE(IsAllZero(lLock));
}

INSTANTIATE_TEST_SUITE_P(Cases, SlimReaderWriterLockTry,
                         ::testing::Values(TTryCase{TAccess::Read, TAccess::Read, true},
                                           TTryCase{TAccess::Read, TAccess::Write, false},
                                           TTryCase{TAccess::Write, TAccess::Read, false},
                                           TTryCase{TAccess::Write, TAccess::Write, false}),
                         [](const ::testing::TestParamInfo<TTryCase>& pInfo) {
                           auto lName = [](TAccess pAccess) { return pAccess == TAccess::Read ? "Read" : "Write"; };
                           return std::string(lName(pInfo.param.Held)) + "HeldTry" + lName(pInfo.param.Tried);
                         });

TEST(SlimReaderWriterLock, IsOneWordThatIsZeroWhenUnlocked)
{
  static_assert(sizeof(TSlimReaderWriterLock) <= sizeof(void*));
  static_assert(std::is_trivially_destructible_v<TSlimReaderWriterLock>);
  TSlimReaderWriterLock lLock;
  EXPECT_TRUE(IsAllZero(lLock));
  lLock.BeginRead();
  lLock.BeginRead();
  EXPECT_FALSE(IsAllZero(lLock));
  lLock.EndRead();
  lLock.EndRead();
  EXPECT_TRUE(IsAllZero(lLock));
  lLock.BeginWrite();
  EXPECT_FALSE(IsAllZero(lLock));
  lLock.EndWrite();
  EXPECT_TRUE(IsAllZero(lLock));
}

class TLockOwner : public TInterfacedObject
{
public:
  TSlimReaderWriterLock Lock;
  int Value = 0;
};

// Static storage is zero-filled before any code runs.
struct TStaticOwner
{
  TSlimReaderWriterLock Lock;
  int Value;
};
TStaticOwner gStaticOwner;

TEST(SlimReaderWriterLock, ZeroInitialisedFieldIsReadyWithoutSetUp)
{
  Ref<TLockOwner> lOwner = Make<TLockOwner>();
  std::thread lOther([lOwner] {
    TWriteLockGuard lGuard(lOwner->Lock);
    ++lOwner->Value;
  });
  lOther.join();
  {
    TReadLockGuard lGuard(lOwner->Lock);
    EXPECT_EQ(lOwner->Value, 1);
  }
  EXPECT_TRUE(IsAllZero(gStaticOwner.Lock));
  EXPECT_TRUE(gStaticOwner.Lock.TryBeginWrite());
  EXPECT_FALSE(gStaticOwner.Lock.TryBeginRead());
  gStaticOwner.Lock.EndWrite();
}

TEST(SlimReaderWriterLock, GuardsReleaseWhenTheGuardedCodeThrows)
{
  TSlimReaderWriterLock lLock;
  auto lThrowUnder = [&lLock](TAccess pAccess) {
    try {
      if (pAccess == TAccess::Read) {
        TReadLockGuard lGuard(lLock);
        throw std::runtime_error("read");
      }
      TWriteLockGuard lGuard(lLock);
      throw std::runtime_error("write");
    } catch (const std::runtime_error&) {
    }
  };
  lThrowUnder(TAccess::Read);
  EXPECT_TRUE(IsAllZero(lLock));
  lThrowUnder(TAccess::Write);
  EXPECT_TRUE(IsAllZero(lLock));
}

TEST(SlimReaderWriterLockConcurrency, ReadersHoldTheLockAtTheSameTime)
{
  // Every reader waits, inside the lock, until all of them are inside: this only ends when
  // the readers really share the lock.
  constexpr int cReaders = 6;
  TSlimReaderWriterLock lLock;
  std::atomic<int> lInside{0};
  std::atomic<bool> lAllMet{true};
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cReaders; ++i)
    lThreads.emplace_back([&] {
      TReadLockGuard lGuard(lLock);
      lInside.fetch_add(1);
      if (!YieldUntil([&] { return lInside.load() == cReaders; }))
        lAllMet = false;
    });
  for (auto& lThread : lThreads)
    lThread.join();
  EXPECT_TRUE(lAllMet.load());
  EXPECT_TRUE(IsAllZero(lLock));
}

TEST(SlimReaderWriterLockConcurrency, WritersExcludeEachOtherAndReaders)
{
  constexpr int cWriters = 8;
  constexpr int cReaders = 4;
  constexpr int cIncrements = 5000;
  TSlimReaderWriterLock lLock;
  // Plain integers: only the lock orders the accesses (ThreadSanitizer reports any race).
  int lFirst = 0;
  int lSecond = 0;
  std::atomic<bool> lWritersDone{false};
  std::atomic<int> lTornReads{0};
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cReaders; ++i)
    lThreads.emplace_back([&] {
      while (!lWritersDone.load()) {
        TReadLockGuard lGuard(lLock);
        if (lFirst != lSecond)
          lTornReads.fetch_add(1);
      }
    });
  std::vector<std::thread> lWriters;
  for (int i = 0; i < cWriters; ++i)
    lWriters.emplace_back([&] {
      for (int j = 0; j < cIncrements; ++j) {
        TWriteLockGuard lGuard(lLock);
        ++lFirst;
        std::this_thread::yield();
        ++lSecond;
      }
    });
  for (auto& lWriter : lWriters)
    lWriter.join();
  lWritersDone = true;
  for (auto& lThread : lThreads)
    lThread.join();
  EXPECT_EQ(lFirst, cWriters * cIncrements);
  EXPECT_EQ(lSecond, cWriters * cIncrements);
  EXPECT_EQ(lTornReads.load(), 0);
  EXPECT_TRUE(IsAllZero(lLock));
}

TEST(SlimReaderWriterLockConcurrency, WriterGetsInWhileReadersKeepComing)
{
  // Readers hand over to each other: one leaves only while another is inside, so the
  // number of readers never drops to zero as long as new readers get in. A waiting writer
  // must make new readers wait; then the present ones drain and the writer gets in.
  constexpr int cReaders = 4;
  TSlimReaderWriterLock lLock;
  std::atomic<int> lInside{0};
  std::atomic<bool> lRelease{false}; // readers may leave without a successor
  std::vector<std::thread> lReaders;
  for (int i = 0; i < cReaders; ++i)
    lReaders.emplace_back([&] {
      while (!lRelease.load()) {
        lLock.BeginRead();
        lInside.fetch_add(1);
        for (;;) {
          int lCount = lInside.load();
          if (lCount >= 2 && lInside.compare_exchange_weak(lCount, lCount - 1))
            break;
          if (lRelease.load()) {
            lInside.fetch_sub(1);
            break;
          }
          std::this_thread::yield();
        }
        lLock.EndRead();
      }
    });
  const bool lReading = YieldUntil([&] { return lInside.load() > 0; });
  std::atomic<bool> lWriterDone{false};
  std::thread lWriter([&] {
    TWriteLockGuard lGuard(lLock);
    lWriterDone = true;
  });
  // While the readers still hold the lock, a new reader must be turned away.
  const bool lHeldBack = YieldUntil([&] {
    if (!lLock.TryBeginRead())
      return true;
    lLock.EndRead();
    return false;
  });
  lRelease = true;
  lWriter.join();
  for (auto& lReader : lReaders)
    lReader.join();
  EXPECT_TRUE(lReading);
  EXPECT_TRUE(lHeldBack);
  EXPECT_TRUE(lWriterDone.load());
  EXPECT_TRUE(IsAllZero(lLock));
}

TEST(SlimReaderWriterLockConcurrency, MixedTrafficLeavesTheLockUnlocked)
{
  // Sleeping readers and writers of every kind: afterwards no flag may stay behind.
  constexpr int cThreads = 8;
  constexpr int cRounds = 3000;
  TSlimReaderWriterLock lLock;
  int lValue = 0;
  std::vector<std::thread> lThreads;
  for (int i = 0; i < cThreads; ++i)
    lThreads.emplace_back([&, i] {
      for (int j = 0; j < cRounds; ++j) {
        if ((i + j) % 5 == 0) {
          TWriteLockGuard lGuard(lLock);
          ++lValue;
        } else if ((i + j) % 7 == 0 && lLock.TryBeginWrite()) {
          ++lValue;
          lLock.EndWrite();
        } else if ((i + j) % 11 == 0 && lLock.TryBeginRead()) {
          [[maybe_unused]] volatile int lRead = lValue;
          lLock.EndRead();
        } else {
          TReadLockGuard lGuard(lLock);
          [[maybe_unused]] volatile int lRead = lValue;
        }
      }
    });
  for (auto& lThread : lThreads)
    lThread.join();
  EXPECT_GE(lValue, cThreads * cRounds / 5);
  EXPECT_TRUE(IsAllZero(lLock));
}

TEST(ThreadSafeString, IsEmptyUntilAssigned)
{
  TThreadSafeString lString;
  EXPECT_TRUE(QString(lString).isEmpty());
  lString.Assign(QStringLiteral("value"));
  EXPECT_EQ(QString(lString), QStringLiteral("value"));
  TThreadSafeString lCopy = lString;
  lString.Assign(QStringLiteral("changed"));
  EXPECT_EQ(QString(lCopy), QStringLiteral("value"));
}

TEST(ThreadSafeStringConcurrency, ReadersNeverSeeAHalfWrittenValue)
{
  const QString lShort = QString(3, QLatin1Char('a'));
  const QString lLong = QString(5000, QLatin1Char('b'));
  TThreadSafeString lString;
  std::atomic<bool> lStop{false};
  std::atomic<int> lBadReads{0};
  std::vector<std::thread> lReaders;
  for (int i = 0; i < 4; ++i)
    lReaders.emplace_back([&] {
      while (!lStop.load()) {
        const QString lValue = lString;
        if (!lValue.isEmpty() && lValue != lShort && lValue != lLong)
          lBadReads.fetch_add(1);
      }
    });
  std::vector<std::thread> lWriters;
  for (int i = 0; i < 2; ++i)
    lWriters.emplace_back([&, i] {
      for (int j = 0; j < 5000; ++j)
        lString.Assign((i + j) % 2 ? lShort : QString(lLong));
    });
  for (auto& lWriter : lWriters)
    lWriter.join();
  lStop = true;
  for (auto& lReader : lReaders)
    lReader.join();
  EXPECT_EQ(lBadReads.load(), 0);
}

TEST(ProcedureEvent, OneAndTwoArgumentFormsCallTheClosure)
{
  static_assert(std::is_same_v<TProcedureEvent<int>, std::function<void(int)>>);
  static_assert(std::is_same_v<TProcedureEvent<int, QString>, std::function<void(int, QString)>>);
  int lSum = 0;
  TProcedureEvent<int> lOne = [&lSum](int aParam) { lSum += aParam; };
  TProcedureEvent<int, int> lTwo = [&lSum](int Param1, int Param2) { lSum += Param1 * Param2; };
  lOne(2);
  lTwo(3, 4);
  EXPECT_EQ(lSum, 14);
}

} // namespace
