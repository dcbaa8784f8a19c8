// The per-item metadata cache: stored values and notification, synchronous and background
// computation, the no-async level, the intermediate value supplier, failing suppliers and
// disposal.
#include "core/base/Qiv.Exceptions.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "model/Qiv.MetaData.Cache.h"
#include "tests/model/MetaDataTestSupport.h"
#include "tests/model/ModelTestSupport.h"

#include <future>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>

namespace {

constexpr TShellColumnId cMD5 = TViewTypeHelper::ToMetaData(vt_MD5);
constexpr TShellColumnId cOwner = TViewTypeHelper::ToMetaData(vt_Owner);
constexpr TShellColumnId cSize = TViewTypeHelper::ToMetaData(vt_Size);
// A second size column, from the property system. The cache treats it differently from cSize: a
// value computed synchronously is kept, whereas cSize is asked for again on the next read.
const TShellColumnId cShellSize = TShellColumns::Size();

// Counts milliseconds. Atomic, because background queries can read the clock too. The tests share
// it and don't reset it, so they move it forward and count differences instead of relying on its
// value.
std::atomic<uint64_t> gFakeNow{1000};
uint64_t FakeClock()
{
  return gFakeNow.load();
}

// Runs pBody on another thread and answers its result (nullopt when the guard ran out).
template <class T>
std::optional<T> OnOtherThread(std::function<T()> pBody)
{
  auto lTask = std::async(std::launch::async, std::move(pBody));
  if (lTask.wait_for(cMetaDataGuard) != std::future_status::ready)
    return std::nullopt;
  return lTask.get();
}

QVariant Read(const Ref<IMetaDataCache>& pCache, const TShellColumnId& pColumn, bool pCompute = true)
{
  QVariant lValue;
  // The suppliers written in these tests ignore the item, so a one-byte file will do. With
  // pCompute false the cache answers from what it has stored.
  pCache->GetValue(lValue, pColumn, FileOf(1, 1), pCompute);
  return lValue;
}

// Computes on the calling thread for its lifetime.
class TNoAsyncScope
{
public:
  TNoAsyncScope() { TMetaDataCache::BeginNoAsync(); }
  ~TNoAsyncScope() { TMetaDataCache::EndNoAsync(); }
  // A copy would call EndNoAsync a second time for one BeginNoAsync and upset the count.
  TNoAsyncScope(const TNoAsyncScope&) = delete;
  TNoAsyncScope& operator=(const TNoAsyncScope&) = delete;
};

class MetaDataCache : public ::testing::Test
{
protected:
  void SetUp() override { TMetaDataCache::ResetIntermediateValueSupplier(); }
  void TearDown() override
  {
    TMetaDataCache::SetClock(nullptr);
    TMetaDataCache::ResetIntermediateValueSupplier();
    // A handler set by a test can refer to that test's locals and mustn't outlive it.
    SetBackgroundExceptionHandler(nullptr);
    // A test that stopped between Begin and End leaves the level raised. The check comes first
    // because an End at level zero raises.
    while (!TMetaDataCache::AsyncAllowed())
      TMetaDataCache::EndNoAsync();
  }
};

TEST_F(MetaDataCache, ReadingWithoutComputeAnswersNullAndAsksNobody)
{
  Ref<TScriptedSupplier> lSupplier = MakeEchoSupplier();
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(lSupplier, TMetaDataUpdated(), true);
  for (TShellColumnId lColumn : {cMD5, cOwner, cSize, cShellSize})
    EXPECT_TRUE(IsNullVariant(Read(lCache, lColumn, false)));
  lCache->Dispose(); // waits for every query of the cache: none may have started
  EXPECT_EQ(lSupplier->Calls(), 0);
}

TEST_F(MetaDataCache, MainThreadAnswersIntermediateValueWhileOneBackgroundQueryRuns)
{
  TIntermediateSupplierScope lIntermediate(Make<TCalculatingSupplier>());
  // Holds the queries back until the reads below are done, so those reads are sure to meet a
  // running one.
  TGate lGate;
  Ref<TScriptedSupplier> lSupplier = Make<TScriptedSupplier>([&](QVariant& Value, const TShellColumnId&, bool&) {
    lGate.Wait();
    Value = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");
  });
  TUpdateRecorder lUpdates;
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(lSupplier, lUpdates.Callback(), true);

  EXPECT_EQ(Read(lCache, cMD5).toString(), QStringLiteral("calculating..."));
  // Finds the first query still running and starts no second one; Calls() below would otherwise be
  // 3.
  EXPECT_EQ(Read(lCache, cMD5).toString(), QStringLiteral("calculating..."));
  EXPECT_TRUE(IsNullVariant(Read(lCache, cOwner))); // the intermediate value of the owner

  lGate.Open();
  ASSERT_TRUE(lUpdates.WaitFor(2));
  EXPECT_EQ(Read(lCache, cMD5).toString(), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
  EXPECT_EQ(lSupplier->Calls(), 2); // once per column
  for (std::thread::id lThread : lSupplier->Threads())
    EXPECT_NE(lThread, std::this_thread::get_id());
  lCache->Dispose();
}

TEST_F(MetaDataCache, OtherThreadsComputeOnTheirOwnThread)
{
  Ref<TScriptedSupplier> lSupplier = MakeEchoSupplier();
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(lSupplier, TMetaDataUpdated(), true);
  std::thread::id lReader;
  auto lValue = OnOtherThread<QVariant>([&] {
    lReader = std::this_thread::get_id();
    return Read(lCache, cMD5);
  });
  ASSERT_TRUE(lValue.has_value());
  EXPECT_EQ(lValue->toLongLong(), vt_MD5);
  ASSERT_EQ(lSupplier->Threads().size(), 1u);
  EXPECT_EQ(lSupplier->Threads()[0], lReader);
  // Now on the main thread, which would start a background query for a missing value; it finds the
  // stored one, and the count stays 1.
  EXPECT_EQ(Read(lCache, cMD5).toLongLong(), vt_MD5); // kept
  EXPECT_EQ(lSupplier->Calls(), 1);
  lCache->Dispose();
}

TEST_F(MetaDataCache, ShortWaitColumnStillInProgressAnswersNull)
{
  TGate lGate;
  Ref<TScriptedSupplier> lSupplier = Make<TScriptedSupplier>([&](QVariant& Value, const TShellColumnId&, bool&) {
    lGate.Wait();
    Value = QVariant(qint64(123456));
  });
  TUpdateRecorder lUpdates;
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(lSupplier, lUpdates.Callback(), true);
  // The gate stays shut during this read, so however short the wait for this column is, it runs
  // out and the reader gets null.
  EXPECT_TRUE(IsNullVariant(Read(lCache, TShellColumns::Volume_FreeSpace())));
  lGate.Open();
  ASSERT_TRUE(lUpdates.WaitFor(1));
  EXPECT_EQ(Read(lCache, TShellColumns::Volume_FreeSpace()).toLongLong(), 123456);
  lCache->Dispose();
}

TEST_F(MetaDataCache, NoAsyncSectionComputesOnTheMainThread)
{
  Ref<TScriptedSupplier> lSupplier = MakeEchoSupplier();
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(lSupplier, TMetaDataUpdated(), true);
  // Without this pair, a read of the owner on the main thread would go to the background and
  // answer null at first.
  TMetaDataCache::BeginNoAsync();
  EXPECT_FALSE(TMetaDataCache::AsyncAllowed());
  EXPECT_EQ(Read(lCache, cOwner).toLongLong(), vt_Owner);
  TMetaDataCache::EndNoAsync();
  EXPECT_TRUE(TMetaDataCache::AsyncAllowed());
  ASSERT_EQ(lSupplier->Threads().size(), 1u);
  EXPECT_EQ(lSupplier->Threads()[0], std::this_thread::get_id());
  lCache->Dispose();
}

TEST_F(MetaDataCache, UnbalancedEndNoAsyncRaisesAndKeepsTheLevelAtZero)
{
  try {
    TMetaDataCache::EndNoAsync();
    FAIL() << "ERangeError expected";
  } catch (const ERangeError& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("lAsyncLevel was <0, which indicates an asynchronous call count "
                                               "between BeginNoAsnyc() and EndNoAsync()."));
  }
  EXPECT_TRUE(TMetaDataCache::AsyncAllowed());
  // One Begin must end asynchrony again, one End restore it.
  TMetaDataCache::BeginNoAsync();
  // Had the failed End left the level at -1, this Begin would just bring it back to 0, and
  // asynchrony would still be allowed.
  EXPECT_FALSE(TMetaDataCache::AsyncAllowed());
  TMetaDataCache::EndNoAsync();
  EXPECT_TRUE(TMetaDataCache::AsyncAllowed());
}

TEST_F(MetaDataCache, SynchronousValuesAreKeptAsTheColumnAllows)
{
  struct TCase
  {
    const char* Name;
    TShellColumnId Column;
    bool SupplierClearsCacheable;
    // 1 means the first value was kept, 2 that the second read asked the supplier again.
    int CallsForTwoReads;
  };
  // Two things can stop a value from being kept: the column, as with cSize, and a supplier that
  // clears Cacheable, as in the second cShellSize case.
  const TCase cCases[] = {
      {"property-system column", cShellSize, false, 1},
      {"background own column", cOwner, false, 1},
      {"own column outside the background set", cSize, false, 2},
      {"supplier says not cacheable", cShellSize, true, 2},
      {"item-identifier column", TMetaDataCache::ItemIdListColumn(), false, 1},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    Ref<TScriptedSupplier> lSupplier =
        Make<TScriptedSupplier>([&](QVariant& Value, const TShellColumnId& Column, bool& Cacheable) {
          Value = QVariant(qint64(Column.Column.pid));
          if (lCase.SupplierClearsCacheable)
            Cacheable = false;
        });
    Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(lSupplier, TMetaDataUpdated(), true);
    // The item-identifier column is read with asynchrony still allowed, to show that it's computed
    // on the calling thread even so.
    const bool lAsync = lCase.Column != TMetaDataCache::ItemIdListColumn();
    if (lAsync)
      TMetaDataCache::BeginNoAsync();
    EXPECT_EQ(Read(lCache, lCase.Column).toLongLong(), qint64(lCase.Column.Column.pid));
    EXPECT_EQ(Read(lCache, lCase.Column).toLongLong(), qint64(lCase.Column.Column.pid));
    if (lAsync)
      TMetaDataCache::EndNoAsync();
    EXPECT_EQ(lSupplier->Calls(), lCase.CallsForTwoReads);
    // The item-identifier column never goes to the background.
    for (std::thread::id lThread : lSupplier->Threads())
      EXPECT_EQ(lThread, std::this_thread::get_id());
    lCache->Dispose();
  }
}

TEST_F(MetaDataCache, NonCacheableBackgroundValueIsKeptForFiveSeconds)
{
  TMetaDataCache::SetClock(&FakeClock);
  Ref<TScriptedSupplier> lSupplier =
      Make<TScriptedSupplier>([](QVariant& Value, const TShellColumnId&, bool& Cacheable) {
        Value = QStringLiteral("someone");
        // A synchronous read wouldn't keep such a value at all. A background one has to stay for a
        // while, because the reader that got null comes back for it after the notification;
        // without that, its return would start the next query.
        Cacheable = false;
      });
  TUpdateRecorder lUpdates;
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(lSupplier, lUpdates.Callback(), true);
  EXPECT_TRUE(IsNullVariant(Read(lCache, cOwner)));
  ASSERT_TRUE(lUpdates.WaitFor(1));
  // 4999 of 5000 milliseconds have passed, so the value still counts. One more and it's expired:
  // the lifetime ends at exactly 5000.
  gFakeNow += 4999;
  EXPECT_EQ(Read(lCache, cOwner).toString(), QStringLiteral("someone"));
  EXPECT_EQ(lSupplier->Calls(), 1);
  gFakeNow += 1;
  EXPECT_TRUE(IsNullVariant(Read(lCache, cOwner))); // expired: asked again in the background
  ASSERT_TRUE(lUpdates.WaitFor(2));
  EXPECT_EQ(lSupplier->Calls(), 2);
  lCache->Dispose();
}

TEST_F(MetaDataCache, SetValueNotifiesOnlyChanges)
{
  // Interface values: equal when they are the same object.
  const Ref<IMetaDataSupplier> lObject = Make<TNullSupplier>();
  const Ref<IMetaDataSupplier> lOther = Make<TNullSupplier>();
  struct TCase
  {
    const char* Name;
    QVariant First, Second;
    bool SecondNotifies;
  };
  // Type and value both count: the number 1 and the text "1" are different, and so are null and
  // the number 0. Two objects of the same class differ as well.
  const TCase cCases[] = {
      {"equal numbers", QVariant(qint64(7)), QVariant(qint64(7)), false},
      {"different numbers", QVariant(qint64(7)), QVariant(qint64(8)), true},
      {"equal texts", QVariant(QStringLiteral("a")), QVariant(QStringLiteral("a")), false},
      {"same value, other type", QVariant(qint64(1)), QVariant(QStringLiteral("1")), true},
      {"null twice", NullVariant(), NullVariant(), false},
      {"null then value", NullVariant(), QVariant(qint64(0)), true},
      {"the same object", QVariant::fromValue(lObject), QVariant::fromValue(lObject), false},
      {"another object", QVariant::fromValue(lObject), QVariant::fromValue(lOther), true},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    TUpdateRecorder lUpdates;
    // This supplier raises when asked to compute, so the read below can be answered from a stored
    // value alone.
    Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(Make<TNoMetaDataSupplier>(), lUpdates.Callback(), true);
    lCache->SetValue(cShellSize, lCase.First, TMetaDataCache::cNeverExpires);
    lCache->SetValue(cShellSize, lCase.Second, TMetaDataCache::cNeverExpires);
    // The first store notifies in each case, null included, so the count starts at 1 and goes to 2
    // if the second store is a change.
    EXPECT_EQ(lUpdates.Columns().size(), lCase.SecondNotifies ? 2u : 1u);
    EXPECT_EQ(Read(lCache, cShellSize, false), lCase.Second);
    lCache->Dispose();
  }
}

TEST_F(MetaDataCache, LifetimeOfStoredValues)
{
  TMetaDataCache::SetClock(&FakeClock);
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(Make<TNoMetaDataSupplier>(), TMetaDataUpdated(), true);
  // Lives for 100 milliseconds of the fake clock: still there after 99, gone after exactly 100.
  lCache->SetValue(cShellSize, QVariant(qint64(1)), 100);
  lCache->SetValue(TShellColumns::Name(), QVariant(qint64(2)), 0); // the default: never
  lCache->SetValue(TShellColumns::Path(), QVariant(qint64(3)), TMetaDataCache::cNeverExpires);
  gFakeNow += 99;
  EXPECT_EQ(Read(lCache, cShellSize, false).toLongLong(), 1);
  gFakeNow += 1;
  EXPECT_TRUE(IsNullVariant(Read(lCache, cShellSize, false)));
  gFakeNow += 1000000000;
  EXPECT_EQ(Read(lCache, TShellColumns::Name(), false).toLongLong(), 2);
  EXPECT_EQ(Read(lCache, TShellColumns::Path(), false).toLongLong(), 3);
  lCache->Dispose();
}

TEST_F(MetaDataCache, CacheFilledFromOutsideRaisesWhenAskedToCompute)
{
  // Keeps the computation on this thread; the exception of a background query would go to the
  // background handler and not to the catch below.
  TNoAsyncScope lNoAsync;
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(Make<TNoMetaDataSupplier>(), TMetaDataUpdated(), true);
  try {
    Read(lCache, cShellSize);
    FAIL() << "ENotImplemented expected";
  } catch (const ENotImplemented& lError) {
    EXPECT_EQ(lError.Message(), QStringLiteral("This is a dummy used for a cache that can be filled externally only!"));
  }
  lCache->SetValue(cShellSize, QVariant(qint64(42)), TMetaDataCache::cNeverExpires);
  EXPECT_EQ(Read(lCache, cShellSize).toLongLong(), 42);
  lCache->Dispose();
}

TEST_F(MetaDataCache, FailingSynchronousSupplierCanBeAskedAgain)
{
  TNoAsyncScope lNoAsync;
  std::atomic<bool> lFail{true};
  Ref<TScriptedSupplier> lSupplier = Make<TScriptedSupplier>([&](QVariant& Value, const TShellColumnId&, bool&) {
    if (lFail.load())
      throw std::runtime_error("unreadable");
    Value = QVariant(qint64(5));
  });
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(lSupplier, TMetaDataUpdated(), true);
  EXPECT_THROW(Read(lCache, cShellSize), std::runtime_error);
  EXPECT_TRUE(IsNullVariant(Read(lCache, cShellSize, false))); // nothing left in progress
  lFail = false;
  // A column still marked as in progress would answer null here instead of asking again, so the
  // failure must have cleared the mark.
  EXPECT_EQ(Read(lCache, cShellSize).toLongLong(), 5);
  EXPECT_EQ(lSupplier->Calls(), 2);
  lCache->Dispose();
}

TEST_F(MetaDataCache, FailingBackgroundSupplierDoesNotLeaveTheColumnInProgress)
{
  std::promise<void> lReported;
  SetBackgroundExceptionHandler([&](TObject*, std::exception_ptr) { lReported.set_value(); });
  TGate lGate;
  std::atomic<bool> lFail{true};
  Ref<TScriptedSupplier> lSupplier = Make<TScriptedSupplier>([&](QVariant& Value, const TShellColumnId&, bool&) {
    // The first call alone fails. The exchange tests and clears in one step, so of two calls on
    // different threads just one can get true.
    if (lFail.exchange(false)) {
      // Holds the failure back until the second reader has been launched; whether that reader is
      // already waiting or arrives later, it ends up asking the supplier itself.
      lGate.Wait();
      throw std::runtime_error("sharing violation");
    }
    Value = QStringLiteral("root");
  });
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(lSupplier, TMetaDataUpdated(), true);
  EXPECT_TRUE(IsNullVariant(Read(lCache, cOwner))); // background query starts
  // A reader on another thread waits for the running query; when it fails, the reader
  // asks the supplier itself instead of waiting for ever.
  auto lReader = std::async(std::launch::async, [&] { return Read(lCache, cOwner); });
  lGate.Open();
  const bool lAnswered = lReader.wait_for(cMetaDataGuard) == std::future_status::ready;
  // Has to come before the ASSERT, which leaves the test: the destructor of lReader waits for its
  // thread, and that could still be waiting in the cache.
  if (!lAnswered)
    lCache->Dispose(); // releases the waiting reader
  ASSERT_TRUE(lAnswered);
  EXPECT_EQ(lReader.get().toString(), QStringLiteral("root"));
  EXPECT_EQ(lSupplier->Calls(), 2);
  // The error isn't lost: the read that started the query has long returned, so it goes to the
  // background handler.
  ASSERT_EQ(lReported.get_future().wait_for(cMetaDataGuard), std::future_status::ready);
  lCache->Dispose();
}

TEST_F(MetaDataCache, ColumnAskedAgainFromItsOwnComputationAnswersNull)
{
  TNoAsyncScope lNoAsync;
  // Declared before the supplier, whose lambda reads through this variable; it's filled further
  // down, before the first call.
  Ref<TMetaDataCache> lCache;
  // Starting at -1 shows that the null below came from the inner read and not from a variable left
  // untouched.
  QVariant lInner = QVariant(qint64(-1));
  Ref<TScriptedSupplier> lSupplier = Make<TScriptedSupplier>([&](QVariant& Value, const TShellColumnId& Column, bool&) {
    // Asks for the column that this very thread is computing. Waiting for the result would mean
    // waiting for itself, so the cache answers null.
    lInner = Read(lCache, Column);
    Value = QVariant(qint64(9));
  });
  lCache = Make<TMetaDataCache>(lSupplier, TMetaDataUpdated(), true);
  EXPECT_EQ(Read(lCache, cShellSize).toLongLong(), 9);
  EXPECT_TRUE(IsNullVariant(lInner));
  EXPECT_EQ(lSupplier->Calls(), 1);
  lCache->Dispose();
}

TEST_F(MetaDataCache, RemoveAndClearDropValuesSilently)
{
  TUpdateRecorder lUpdates;
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(Make<TNoMetaDataSupplier>(), lUpdates.Callback(), true);
  lCache->SetValue(cShellSize, QVariant(qint64(1)), TMetaDataCache::cNeverExpires);
  lCache->SetValue(TShellColumns::Name(), QVariant(qint64(2)), TMetaDataCache::cNeverExpires);
  lCache->Remove(cShellSize);
  EXPECT_TRUE(IsNullVariant(Read(lCache, cShellSize, false)));
  EXPECT_EQ(Read(lCache, TShellColumns::Name(), false).toLongLong(), 2);
  lCache->Clear();
  EXPECT_TRUE(IsNullVariant(Read(lCache, TShellColumns::Name(), false)));
  EXPECT_EQ(lUpdates.Columns().size(), 2u); // the two stores only
  // Clear empties the cache without ending it, whereas after Dispose a store has no effect.
  lCache->SetValue(cShellSize, QVariant(qint64(1)), TMetaDataCache::cNeverExpires);
  EXPECT_EQ(Read(lCache, cShellSize, false).toLongLong(), 1); // a new store after Clear
  lCache->Dispose();
}

TEST_F(MetaDataCache, DisposedCacheAnswersNullAndStoresNothing)
{
  TUpdateRecorder lUpdates;
  Ref<TScriptedSupplier> lSupplier = MakeEchoSupplier();
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(lSupplier, lUpdates.Callback(), true);
  lCache->SetValue(cShellSize, QVariant(qint64(1)), TMetaDataCache::cNeverExpires);
  EXPECT_FALSE(lCache->IsCancellationRequested());
  lCache->Dispose();
  EXPECT_TRUE(lCache->IsCancellationRequested());
  // Computing is allowed here, yet the supplier isn't asked: a disposed cache starts no new work.
  EXPECT_TRUE(IsNullVariant(Read(lCache, cShellSize)));
  lCache->SetValue(cShellSize, QVariant(qint64(2)), TMetaDataCache::cNeverExpires);
  EXPECT_EQ(lUpdates.Columns().size(), 1u);
  EXPECT_EQ(lSupplier->Calls(), 0);
  lCache->Dispose(); // a second Dispose does nothing
}

TEST_F(MetaDataCache, DisposeWaitsForRunningQueriesThatThenStoreNothing)
{
  // lStarted tells the test that a query has reached the supplier; lGate keeps it there until the
  // cache counts as disposed.
  TGate lStarted, lGate;
  std::atomic<bool> lSupplierReturned{false};
  Ref<TScriptedSupplier> lSupplier = Make<TScriptedSupplier>([&](QVariant& Value, const TShellColumnId&, bool&) {
    lStarted.Open();
    lGate.Wait();
    Value = QStringLiteral("late");
    // Set as the last step, so that finding it true right after Dispose proves that Dispose waited
    // for a running supplier.
    lSupplierReturned = true;
  });
  TUpdateRecorder lUpdates;
  Ref<TMetaDataCache> lCache = Make<TMetaDataCache>(lSupplier, lUpdates.Callback(), true);
  Read(lCache, cOwner);
  Read(lCache, cMD5);
  ASSERT_TRUE(lStarted.Wait());
  // Runs on another thread, because Dispose blocks until the queries end and this thread has to
  // open the gate for them.
  auto lDisposed = std::async(std::launch::async, [&] {
    lCache->Dispose();
    return lSupplierReturned.load();
  });
  // Let the queries go on only once the cache counts as disposed.
  const auto lLimit = std::chrono::steady_clock::now() + cMetaDataGuard;
  // Opening the gate too early would let the queries store and notify while the cache is still
  // alive, and the check for no updates below would fail. The time limit keeps this loop from
  // running for ever.
  while (!lCache->IsCancellationRequested() && std::chrono::steady_clock::now() < lLimit)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  lGate.Open();
  ASSERT_EQ(lDisposed.wait_for(cMetaDataGuard), std::future_status::ready);
  EXPECT_TRUE(lDisposed.get()); // Dispose came back only after the running query
  EXPECT_TRUE(lUpdates.Columns().empty());
  EXPECT_TRUE(IsNullVariant(Read(lCache, cOwner)));
}

TEST_F(MetaDataCache, DisposeFromTheUpdateCallbackOfAQueryDoesNotWaitForItself)
{
  Ref<TMetaDataCache> lCache;
  std::promise<void> lDisposed;
  Ref<TScriptedSupplier> lSupplier = MakeEchoSupplier();
  lCache = Make<TMetaDataCache>(
      lSupplier,
      [&](const TShellColumnId&) {
        // Runs inside the query that brought the value. Dispose waits for running queries, so it
        // must leave out the one it's called from, or it wouldn't come back and the promise below
        // would stay unset.
        lCache->Dispose();
        lDisposed.set_value();
      },
      true);
  Read(lCache, cOwner);
  ASSERT_EQ(lDisposed.get_future().wait_for(cMetaDataGuard), std::future_status::ready);
  EXPECT_TRUE(lCache->IsCancellationRequested());
}

TEST_F(MetaDataCache, IntermediateValueSupplierRegistration)
{
  // Derived from the supplier class registered below, yet it counts as a different class and is
  // refused as a duplicate.
  class TOtherSupplier : public TCalculatingSupplier
  {
  };
  // Neither a TNullSupplier nor nullptr takes the place, so the real registration after them is no
  // duplicate.
  TMetaDataCache::SetIntermediateValueSupplier(Make<TNullSupplier>()); // replaces nothing
  TMetaDataCache::SetIntermediateValueSupplier(nullptr);
  Ref<IMetaDataSupplier> lFirst = Make<TCalculatingSupplier>();
  TMetaDataCache::SetIntermediateValueSupplier(lFirst);
  EXPECT_EQ(TMetaDataCache::GetIntermediateValueSupplier(), lFirst);
  TMetaDataCache::SetIntermediateValueSupplier(Make<TNullSupplier>());
  TMetaDataCache::SetIntermediateValueSupplier(nullptr);
  EXPECT_EQ(TMetaDataCache::GetIntermediateValueSupplier(), lFirst);
  try {
    TMetaDataCache::SetIntermediateValueSupplier(Make<TOtherSupplier>());
    FAIL() << "EInvalidOperation expected";
  } catch (const EInvalidOperation& lError) {
    EXPECT_TRUE(lError.Message().startsWith(QStringLiteral(
        "Duplicate registration for an IntermediateValueSupplier is not possible! Please disambiguate. Old class: ")));
    // The message ends with the class registered first, not with the rejected one.
    EXPECT_TRUE(lError.Message().endsWith(QStringLiteral("TCalculatingSupplier")));
  }
  EXPECT_EQ(TMetaDataCache::GetIntermediateValueSupplier(), lFirst);
}

TEST_F(MetaDataCache, NullSupplierAnswersNullNotCacheable)
{
  // Both variables start with the opposite of what's expected, so null and false must have been
  // written by the supplier.
  QVariant lValue(qint64(1));
  bool lCacheable = true;
  Make<TNullSupplier>()->GetMetaData(lValue, nullptr, cOwner, lCacheable);
  EXPECT_TRUE(IsNullVariant(lValue));
  EXPECT_FALSE(lCacheable);
}

} // namespace
