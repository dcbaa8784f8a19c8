/*
 * Tests how the concurrent cache ages, replaces, reports and releases its entries. Time is a
 * number that the tests advance themselves: TRecordingCache hands the cache a function reading
 * that clock and writes its key and value hooks into a log. The fixture owns both and shares them
 * with each cache it creates, so a test adds entries, moves the clock, reads, and then compares
 * results or log. The last two tests use the cache through its interface, without a clock of their
 * own, for counted references and custom key comparison.
 */
#include "core/containers/Qiv.Generics.Cache.h"
#include "tests/core/ContainerTestTypes.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr uint64_t cNever = TConcurrentCache<QString, QString>::cNeverExpires;

// A clock the test moves by hand.
struct TManualClock
{
  // Starts at 1000 and not at 0, so the table can add cNever - 2000 and still stay below cNever.
  std::atomic<uint64_t> Now{1000};
};

// Records its hooks as "K+ key", "V- value"... into a log that outlives the cache.
class TRecordingCache : public TConcurrentCache<QString, QString>
{
public:
  // The clock function captures the shared pointer by value, so the clock lives at least as long
  // as the cache that reads it.
  TRecordingCache(uint64_t pTimeToLive, std::shared_ptr<TManualClock> pClock, std::shared_ptr<QStringList> pLog)
      : TConcurrentCache(nullptr, 0, pTimeToLive, [pClock] { return pClock->Now.load(); })
      , fLog(std::move(pLog))
  {
  }

protected:
  void KeyNotify(const QString& pKey, TCollectionNotification pAction) override
  {
    // The two-argument form of arg() fills both places in one pass, so a key that itself contains
    // "%1" would still be logged as it is.
    fLog->append(QStringLiteral("K%1 %2").arg(Sign(pAction), pKey));
  }
  void ValueNotify(const QString& pValue, TCollectionNotification pAction) override
  {
    fLog->append(QStringLiteral("V%1 %2").arg(Sign(pAction), pValue));
  }

private:
  static QString Sign(TCollectionNotification pAction)
  {
    // Whatever is not an addition is logged as "-", so the log can't tell different kinds of
    // removal apart.
    return pAction == cnAdded ? QStringLiteral("+") : QStringLiteral("-");
  }
  std::shared_ptr<QStringList> fLog;
};

class ConcurrentCache : public ::testing::Test
{
protected:
  Ref<TRecordingCache> Create(uint64_t pTimeToLive) { return Make<TRecordingCache>(pTimeToLive, fClock, fLog); }
  static QStringList Keys(const Ref<TRecordingCache>& pCache)
  {
    // Sorted because the tests don't rely on the order in which the cache walks its keys.
    QStringList lKeys = WalkAll(pCache->GetEnumerator());
    lKeys.sort();
    return lKeys;
  }

  std::shared_ptr<TManualClock> fClock = std::make_shared<TManualClock>();
  std::shared_ptr<QStringList> fLog = std::make_shared<QStringList>();
};

TEST_F(ConcurrentCache, ExpiryTable)
{
  struct TCase
  {
    const char* Name;
    uint64_t DefaultTimeToLive;
    uint64_t TimeToLive;
    uint64_t Elapsed;
    bool Valid;
  };
  // A lifetime ends exactly at its limit: added at 1000 with 50, an entry is valid at 1049 and
  // expired at 1050. A lifetime of 0 means the cache's default, and a default of 0 expires at
  // once. In the last row the end lies at 1000 + cNever - 10, which is 990 past cNever; it must
  // not wrap round to a small time and expire the entry.
  const TCase lCases[] = {
      {"default of 0 expires at the next read", 0, 0, 0, false},
      {"0 takes the default, before it runs out", 1000, 0, 999, true},
      {"0 takes the default, when it runs out", 1000, 0, 1000, false},
      {"own lifetime, before it runs out", 1000, 50, 49, true},
      {"own lifetime, when it runs out", cNever, 50, 50, false},
      {"never as the default", cNever, 0, cNever - 2000, true},
      {"never as the lifetime", 0, cNever, cNever - 2000, true},
      {"a lifetime past the end of the clock", 0, cNever - 10, 5000, true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    // The clock is shared by all rows, and the "never" rows leave it close to its end.
    fClock->Now = 1000;
    Ref<TRecordingCache> lCache = Create(lCase.DefaultTimeToLive);
    lCache->Add(QStringLiteral("k"), QStringLiteral("v"), lCase.TimeToLive);
    fClock->Now += lCase.Elapsed;
    QString lValue;
    EXPECT_EQ(lCache->TryGetValue(QStringLiteral("k"), lValue), lCase.Valid);
    // An expired read empties the out value just as a miss does, so a caller can't pick up the old
    // value by accident.
    EXPECT_EQ(lValue, lCase.Valid ? QStringLiteral("v") : QString());
    QString lKey;
    // The search by value applies the same expiry rule as the search by key.
    EXPECT_EQ(lCache->LookupKeyForValue(QStringLiteral("v"), lKey), lCase.Valid);
    EXPECT_EQ(Keys(lCache), QStringList{QStringLiteral("k")}); // expired entries stay stored
  }
}

TEST_F(ConcurrentCache, NotificationTable)
{
  struct TCase
  {
    const char* Name;
    std::function<void(const Ref<TRecordingCache>&)> Act;
    QStringList ExpectedLog;
    QStringList ExpectedKeys;
  };
  // Replacing reports the old value, then the new one, then "K- a" for the key, with no "K+"
  // although the key stays stored. A removal names the key before the value, the other way round.
  // Code that counts keys through the hooks has to allow for this.
  const TCase lCases[] = {
      {"new key",
       [](const auto& pCache) { pCache->Add(QStringLiteral("b"), QStringLiteral("2"), 0); },
       {QStringLiteral("K+ b"), QStringLiteral("V+ 2")},
       {QStringLiteral("a"), QStringLiteral("b")}},
      {"replacing a key",
       [](const auto& pCache) { pCache->Add(QStringLiteral("a"), QStringLiteral("9"), 0); },
       {QStringLiteral("V- 1"), QStringLiteral("V+ 9"), QStringLiteral("K- a")},
       {QStringLiteral("a")}},
      {"removing a key",
       [](const auto& pCache) { pCache->Remove(QStringLiteral("a")); },
       {QStringLiteral("K- a"), QStringLiteral("V- 1")},
       {}},
      {"removing an absent key",
       [](const auto& pCache) { pCache->Remove(QStringLiteral("x")); },
       {},
       {QStringLiteral("a")}},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    Ref<TRecordingCache> lCache = Create(cNever);
    lCache->Add(QStringLiteral("a"), QStringLiteral("1"), 0);
    // Drops the "K+ a" and "V+ 1" of the preparation, so the log holds just what Act caused.
    fLog->clear();
    lCase.Act(lCache);
    EXPECT_EQ(*fLog, lCase.ExpectedLog);
    EXPECT_EQ(Keys(lCache), lCase.ExpectedKeys);
  }
}

TEST_F(ConcurrentCache, ReplacingRestartsTheLifetime)
{
  Ref<TRecordingCache> lCache = Create(100);
  QString lValue;
  lCache->Add(QStringLiteral("k"), QStringLiteral("old"), 0);
  // The clock is now at 1150, past the end at 1100.
  fClock->Now += 150;
  EXPECT_FALSE(lCache->TryGetValue(QStringLiteral("k"), lValue));
  // Stored at 1150, the new entry lasts until 1250. Had the old end at 1100 been kept, the next
  // read would fail.
  lCache->Add(QStringLiteral("k"), QStringLiteral("new"), 0);
  EXPECT_TRUE(lCache->TryGetValue(QStringLiteral("k"), lValue));
  EXPECT_EQ(lValue, QStringLiteral("new"));
  // Reaches 1250 exactly, which already counts as expired.
  fClock->Now += 100;
  EXPECT_FALSE(lCache->TryGetValue(QStringLiteral("k"), lValue));
}

TEST_F(ConcurrentCache, ExpiryHandlerRunsOnEveryExpiredReadOnly)
{
  Ref<TRecordingCache> lCache = Create(10);
  QStringList lExpired;
  // The handler is given the value, not the key.
  lCache->SetOnCacheItemExpired([&lExpired](const QString& pValue) { lExpired.append(pValue); });
  QString lValue = QStringLiteral("stale");

  EXPECT_FALSE(lCache->TryGetValue(QStringLiteral("missing"), lValue));
  EXPECT_TRUE(lValue.isEmpty());
  lCache->Add(QStringLiteral("k"), QStringLiteral("v"), 0);
  EXPECT_TRUE(lCache->TryGetValue(QStringLiteral("k"), lValue));
  // Covers both reads so far: neither a missing key nor a valid entry may run the handler.
  EXPECT_TRUE(lExpired.isEmpty());

  fClock->Now += 10;
  EXPECT_FALSE(lCache->TryGetValue(QStringLiteral("k"), lValue));
  // The first expired read left the entry stored, so the second one finds it again and runs the
  // handler once more.
  EXPECT_FALSE(lCache->TryGetValue(QStringLiteral("k"), lValue));
  EXPECT_EQ(lExpired, (QStringList{QStringLiteral("v"), QStringLiteral("v")}));
}

TEST_F(ConcurrentCache, ExpiryHandlerMayChangeTheCache)
{
  Ref<TRecordingCache> lCache = Create(10);
  // A plain pointer, because a counted reference held by the cache's own handler would keep the
  // cache alive for good.
  TRecordingCache* lRaw = lCache.get();
  // Since the handler sees the value alone, the test stores "k" as both key and value. Remove and
  // Add run inside TryGetValue here, which would block if the cache still held a non-recursive
  // lock while calling the handler.
  lCache->SetOnCacheItemExpired([lRaw](const QString& pValue) {
    lRaw->Remove(pValue);
    lRaw->Add(pValue, QStringLiteral("reloaded"), cNever);
  });
  lCache->Add(QStringLiteral("k"), QStringLiteral("k"), 0);
  fClock->Now += 10;
  QString lValue;
  // The read that found the entry expired still fails, even though the handler has stored a new
  // value meanwhile; the next read gets it.
  EXPECT_FALSE(lCache->TryGetValue(QStringLiteral("k"), lValue));
  EXPECT_TRUE(lCache->TryGetValue(QStringLiteral("k"), lValue));
  EXPECT_EQ(lValue, QStringLiteral("reloaded"));
}

TEST_F(ConcurrentCache, LookupKeyForValue)
{
  Ref<TRecordingCache> lCache = Create(cNever);
  lCache->Add(QStringLiteral("a"), QStringLiteral("1"), 0);
  lCache->Add(QStringLiteral("b"), QStringLiteral("2"), 0);
  QString lKey = QStringLiteral("stale");
  EXPECT_FALSE(lCache->LookupKeyForValue(QStringLiteral("3"), lKey));
  // A failed search empties the key instead of leaving "stale" in it.
  EXPECT_TRUE(lKey.isEmpty());
  EXPECT_TRUE(lCache->LookupKeyForValue(QStringLiteral("2"), lKey));
  EXPECT_EQ(lKey, QStringLiteral("b"));
}

TEST_F(ConcurrentCache, DyingReportsEveryEntryKeyFirst)
{
  {
    // Leaving the block releases the last reference. C++ no longer reaches the overrides of
    // TRecordingCache once its destructor has finished, so the reports have to be made before
    // that.
    Ref<TRecordingCache> lCache = Create(10);
    lCache->Add(QStringLiteral("a"), QStringLiteral("1"), 0);
    lCache->Add(QStringLiteral("b"), QStringLiteral("2"), 0);
    fClock->Now += 100; // expired entries are reported as well
    fLog->clear();
  }
  // An ASSERT, because the loop reads at(i + 1) and needs complete pairs.
  ASSERT_EQ(fLog->size(), 4);
  for (int i = 0; i < fLog->size(); i += 2) {
    EXPECT_TRUE(fLog->at(i).startsWith(u"K- "));
    EXPECT_TRUE(fLog->at(i + 1).startsWith(u"V- "));
  }
  // Which entry goes first is left open; within the log a key line and a value line must
  // alternate.
  QStringList lSorted = *fLog;
  lSorted.sort();
  EXPECT_EQ(lSorted, (QStringList{QStringLiteral("K- a"), QStringLiteral("K- b"), QStringLiteral("V- 1"),
                                  QStringLiteral("V- 2")}));
}

TEST(ConcurrentCacheValues, ReadersHoldCountedReferences)
{
  std::atomic<int> lDestroyed{0};
  Ref<ICache<int, Ref<IProbe>>> lCache = Make<TConcurrentCache<int, Ref<IProbe>>>(nullptr, 0, cNever);
  lCache->Add(1, Make<TProbe>(1, &lDestroyed), 0);
  Ref<IProbe> lRead;
  ASSERT_TRUE(lCache->TryGetValue(1, lRead));
  lCache->Add(1, Make<TProbe>(2, &lDestroyed), 0); // replaces the value the reader holds
  // The cache has let go of the first probe, but lRead still counts as an owner. It dies when
  // lRead is reset.
  EXPECT_EQ(lDestroyed.load(), 0);
  EXPECT_EQ(lRead->Id(), 1);
  lRead.Reset();
  EXPECT_EQ(lDestroyed.load(), 1);

  ASSERT_TRUE(lCache->TryGetValue(1, lRead));
  lCache->Remove(1);
  EXPECT_EQ(lRead->Id(), 2);
  lRead.Reset();
  EXPECT_EQ(lDestroyed.load(), 2);
}

TEST(ConcurrentCacheValues, ComparerAndSystemClock)
{
  // Equal keys need equal hashes. The hash therefore folds case as the comparison ignores it;
  // otherwise "//SERVER/share" could be looked for in the wrong place and missed.
  Ref<IEqualityComparer<QString>> lComparer = TEqualityComparer<QString>::Construct(
      [](const QString& pLeft, const QString& pRight) { return pLeft.compare(pRight, Qt::CaseInsensitive) == 0; },
      [](const QString& pValue) { return qHash(pValue.toCaseFolded()); });
  Ref<ICache<QString, int>> lCache = Make<TConcurrentCache<QString, int>>(lComparer, 4, cNever);
  lCache->Add(QStringLiteral("//Server/Share"), 7, 0);
  int lValue = 0;
  EXPECT_TRUE(lCache->TryGetValue(QStringLiteral("//SERVER/share"), lValue));
  EXPECT_EQ(lValue, 7);
  EXPECT_TRUE(Supports<IEnumerable<QString>>(lCache));
}

} // namespace
