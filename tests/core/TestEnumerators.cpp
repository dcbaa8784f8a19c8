/*
 * Checks an enumerator that copies its source before walking it, the behaviour of the enumerator
 * base, and an enumerator that yields nothing. A walk starts before the first element, MoveNext
 * steps forward, and outside the walk the current element is the default value. The end of a walk
 * matters in several tests: the snapshot goes back to its start when MoveNext answers false, while
 * TCountingEnumerator stays finished. WalkAll collects what is left from the present position, so
 * its result also shows where a cursor stood. Destruction counters and reference counts show who
 * keeps an element, a comparer or an enumerator alive.
 */
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "tests/core/ContainerTestTypes.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

using TIntSnapshot = TDeletionSafeEnumerator<int>;

// The parameter type lets a test write a plain braced list, as in MakeSnapshot({3, 1, 2}).
Ref<TIntSnapshot> MakeSnapshot(const QList<int>& pItems)
{
  return Make<TIntSnapshot>(pItems);
}

// A comparer that counts how often it is asked.
class TCountingComparer : public TInterfacedObject, public virtual IComparer<int>
{
public:
  // Sorts in descending order: Compare(1, 3) gives 2, a positive result, so 1 goes behind 3. The
  // difference must fit an int, which holds for the small values used here.
  int Compare(const int& Left, const int& Right) override
  {
    ++Calls;
    return Right - Left;
  }
  int Calls = 0;
};

} // namespace

// --- Snapshot enumerator -------------------------------------------------------------

TEST(DeletionSafeEnumerator, EveryEmptySourceGivesAnEmptyWalk)
{
  struct TCase
  {
    const char* Name;
    // A function and not a finished object, so that the construction itself runs under the trace
    // with the row's name.
    std::function<Ref<TIntSnapshot>()> Create;
  };
  // The rows reach different constructors. The nil rows pass typed references, since the type of
  // the reference selects the constructor.
  const TCase lCases[] = {
      {"empty array", [] { return Make<TIntSnapshot>(QList<int>()); }},
      {"empty range", [] { return Make<TIntSnapshot>(std::vector<int>()); }},
      {"nil enumerable", [] { return Make<TIntSnapshot>(Ref<IEnumerable<int>>()); }},
      {"nil enumerator", [] { return Make<TIntSnapshot>(Ref<IEnumerator<int>>()); }},
      {"empty enumerator", [] { return Make<TIntSnapshot>(Ref<IEnumerator<int>>(Make<TEmptyEnumerator<int>>())); }},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    Ref<TIntSnapshot> lSnapshot = lCase.Create();
    EXPECT_FALSE(lSnapshot->MoveNext());
    EXPECT_EQ(lSnapshot->GetCurrent(), 0);
    // Asked twice because a false answer puts the snapshot back to its start; an empty one must
    // refuse again from there.
    EXPECT_FALSE(lSnapshot->MoveNext());
  }
}

// Has no state and exists to run the test once per element type, as the default value differs
// between them: 0, an empty string, a nil reference, or a pair of such values.
template <class T>
class DeletionSafeEnumeratorCurrent : public ::testing::Test
{
};
using TElementTypes = ::testing::Types<int, QString, Ref<IProbe>, TPair<QString, Ref<IProbe>>, TMarkState>;
TYPED_TEST_SUITE(DeletionSafeEnumeratorCurrent, TElementTypes);

TYPED_TEST(DeletionSafeEnumeratorCurrent, IsTheDefaultValueOutsideTheWalk)
{
  using T = TypeParam;
  // Must end up different from T{}, or the comparisons below could not tell an element from the
  // default value.
  T lElement{};
  // The branches need if constexpr, because each assignment compiles only for its own type. The
  // last branch is left for the pair.
  if constexpr (std::is_same_v<T, int>)
    lElement = 5;
  else if constexpr (std::is_same_v<T, QString>)
    lElement = QStringLiteral("x");
  else if constexpr (std::is_same_v<T, Ref<IProbe>>)
    lElement = Make<TProbe>(1);
  else if constexpr (std::is_same_v<T, TMarkState>)
    lElement = ms_Selected;
  else
    lElement = T(QStringLiteral("k"), Make<TProbe>(2));

  auto lSnapshot = Make<TDeletionSafeEnumerator<T>>(QList<T>{lElement});
  EXPECT_TRUE(lSnapshot->Current() == T{});
  ASSERT_TRUE(lSnapshot->MoveNext());
  EXPECT_TRUE(lSnapshot->Current() == lElement);
  EXPECT_FALSE(lSnapshot->MoveNext());
  // The list still holds the element, but past the end the cursor no longer points to it.
  EXPECT_TRUE(lSnapshot->Current() == T{});
}

TEST(DeletionSafeEnumerator, CompleteWalkStartsAgainFromTheFirstElement)
{
  Ref<TIntSnapshot> lSnapshot = MakeSnapshot({3, 1, 2});
  EXPECT_EQ(WalkAll<int>(lSnapshot), (QList<int>{3, 1, 2}));
  // No Reset is needed in between: the MoveNext that ended the first walk has put the cursor back
  // before index 0.
  EXPECT_EQ(WalkAll<int>(lSnapshot), (QList<int>{3, 1, 2}));
}

TEST(DeletionSafeEnumerator, GetEnumeratorContinuesAnInterruptedWalk)
{
  Ref<TIntSnapshot> lSnapshot = MakeSnapshot({1, 2, 3, 4});
  ASSERT_TRUE(lSnapshot->MoveNext());
  ASSERT_TRUE(lSnapshot->MoveNext());

  // GetEnumerator hands out the object itself and not a fresh cursor. A range loop over a
  // half-walked snapshot therefore goes on with 3 and 4 and does not see 1 and 2 again.
  Ref<IEnumerator<int>> lAgain = lSnapshot->GetEnumerator();
  EXPECT_EQ(lAgain.get(), static_cast<IEnumerator<int>*>(lSnapshot.get()));
  EXPECT_EQ(lAgain->GetCurrent(), 2);
  EXPECT_EQ(WalkAll(lAgain), (QList<int>{3, 4}));
}

TEST(DeletionSafeEnumerator, ResetReturnsBeforeTheFirstElement)
{
  Ref<TIntSnapshot> lSnapshot = MakeSnapshot({1, 2});
  lSnapshot->MoveNext();
  // The arrow calls the enumerator's Reset, which moves the cursor. With a dot it would be the
  // Reset of the reference, which lets go of the object.
  lSnapshot->Reset();
  EXPECT_EQ(lSnapshot->GetCurrent(), 0);
  EXPECT_EQ(WalkAll<int>(lSnapshot), (QList<int>{1, 2}));
}

TEST(DeletionSafeEnumerator, ChangesOfTheSourceDoNotReachTheWalk)
{
  // Declared before the container and the snapshot so that it outlives the probes, which count
  // their destruction in it.
  std::atomic<int> lDestroyed{0};
  QList<Ref<IProbe>> lContainer{Make<TProbe>(1, &lDestroyed), Make<TProbe>(2, &lDestroyed)};
  auto lSnapshot = Make<TDeletionSafeEnumerator<Ref<IProbe>>>(lContainer);

  lContainer.removeFirst(); // the only other reference to probe 1 goes
  lContainer.append(Make<TProbe>(3, &lDestroyed));
  // Probe 1 has left the container, but the snapshot holds a reference of its own to each element.
  EXPECT_EQ(lDestroyed.load(), 0);

  QList<int> lIds;
  while (lSnapshot->MoveNext())
    lIds.append(lSnapshot->GetCurrent()->Id());
  EXPECT_EQ(lIds, (QList<int>{1, 2}));

  // Drops the snapshot. Probes 2 and 3 are still in the container, so only probe 1 dies and the
  // counter reads 1.
  lSnapshot.Reset();
  EXPECT_EQ(lDestroyed.load(), 1); // probe 1 lived exactly as long as the snapshot
}

TEST(DeletionSafeEnumerator, CopiesFromRanges)
{
  // Hash and set have no fixed order, so the results are sorted before they are compared.
  QHash<int, QString> lHash{{1, QStringLiteral("a")}, {2, QStringLiteral("b")}};
  QSet<int> lSet{5, 6, 7};

  auto lKeys = Make<TIntSnapshot>(std::ranges::subrange(lHash.keyBegin(), lHash.keyEnd()));
  QList<int> lKeysSeen = WalkAll<int>(lKeys);
  std::sort(lKeysSeen.begin(), lKeysSeen.end());
  EXPECT_EQ(lKeysSeen, (QList<int>{1, 2}));

  QList<int> lSetSeen = WalkAll<int>(Make<TIntSnapshot>(lSet));
  std::sort(lSetSeen.begin(), lSetSeen.end());
  EXPECT_EQ(lSetSeen, (QList<int>{5, 6, 7}));

  using TEntry = TPair<int, QString>;
  auto lPairs = Make<TDeletionSafeEnumerator<TEntry>>(lHash.asKeyValueRange());
  QList<TEntry> lPairsSeen = WalkAll<TEntry>(lPairs);
  // Comparing the keys is enough for a definite order, since each key occurs once in the hash.
  std::sort(lPairsSeen.begin(), lPairsSeen.end(), [](const TEntry& a, const TEntry& b) { return a.Key < b.Key; });
  EXPECT_EQ(lPairsSeen, (QList<TEntry>{TEntry(1, QStringLiteral("a")), TEntry(2, QStringLiteral("b"))}));

  std::vector<int> lVector{9, 8};
  lHash.clear();
  EXPECT_EQ(WalkAll<int>(Make<TIntSnapshot>(lVector)), (QList<int>{9, 8}));
}

TEST(DeletionSafeEnumerator, CopiesFromTheProgramsEnumerable)
{
  Ref<IEnumerable<int>> lSource = Make<TCountingEnumerator>(3);
  EXPECT_EQ(WalkAll<int>(Make<TIntSnapshot>(lSource)), (QList<int>{1, 2, 3}));
}

TEST(DeletionSafeEnumerator, AdvancedSourceContributesOnlyItsRemainingElements)
{
  Ref<TIntSnapshot> lSource = MakeSnapshot({1, 2, 3, 4, 5});
  ASSERT_TRUE(lSource->MoveNext());
  ASSERT_TRUE(lSource->MoveNext());

  // The snapshot is both an enumerator and an enumerable, so the argument names the interface that
  // is meant. The source stands on 2, and the copy begins with the next element, 3.
  auto lCopy = Make<TIntSnapshot>(Ref<IEnumerator<int>>(lSource));
  EXPECT_EQ(WalkAll<int>(lCopy), (QList<int>{3, 4, 5}));
  // The source was walked to its end, which puts it back before its first element.
  EXPECT_EQ(lSource->GetCurrent(), 0);
  ASSERT_TRUE(lSource->MoveNext());
  EXPECT_EQ(lSource->GetCurrent(), 1);

  Ref<IEnumerator<int>> lCursor = Make<TCountingEnumerator>(4);
  lCursor->MoveNext();
  // One step has put the cursor on 1, so the copy gets 2, 3 and 4.
  EXPECT_EQ(TIntSnapshot::CreateEnumerable(lCursor), (QList<int>{2, 3, 4}));
  // Unlike a snapshot, this cursor stays at its end once it has been read out.
  EXPECT_FALSE(lCursor->MoveNext());
}

TEST(DeletionSafeEnumerator, FailingSourceReleasesThePartialCopy)
{
  std::atomic<int> lProbesDestroyed{0};
  QList<Ref<IProbe>> lProbes{Make<TProbe>(1, &lProbesDestroyed), Make<TProbe>(2, &lProbesDestroyed),
                             Make<TProbe>(3, &lProbesDestroyed)};
  // A source that yields the probes and raises on the step after the second.
  class TFailingSource : public TEnumeratorIntf<Ref<IProbe>>
  {
  public:
    explicit TFailingSource(QList<Ref<IProbe>> pItems)
        : fItems(std::move(pItems))
    {
    }

  protected:
    // Valid only after a DoMoveNext that answered true: at the initial index -1 there is no
    // element to fetch.
    Ref<IProbe> DoGetCurrent() override { return fItems.at(fIndex); }
    bool DoMoveNext() override
    {
      // The index runs from -1 to 0 and 1. The third step finds 1 and raises, when two of the
      // three probes have been handed out.
      if (fIndex == 1)
        throw std::runtime_error("source failed");
      return ++fIndex < fItems.size();
    }

  private:
    QList<Ref<IProbe>> fItems;
    qsizetype fIndex = -1;
  };
  Ref<IEnumerator<Ref<IProbe>>> lSource = Make<TFailingSource>(lProbes);

  EXPECT_THROW(Make<TDeletionSafeEnumerator<Ref<IProbe>>>(lSource), std::runtime_error);
  lSource.Reset();
  lProbes.clear();
  // Source and list have given up their references, so all three probes must be gone. A reference
  // left over from the copy of probes 1 and 2 would keep the count below 3.
  EXPECT_EQ(lProbesDestroyed.load(), 3);
}

TEST(DeletionSafeEnumerator, SortUsesTheComparerOrTheDefault)
{
  Ref<TIntSnapshot> lSnapshot = MakeSnapshot({3, 1, 2});
  // Without a comparer the default order applies, which is ascending for int.
  lSnapshot->Sort(nullptr);
  EXPECT_EQ(WalkAll<int>(lSnapshot), (QList<int>{1, 2, 3}));

  auto lDescending = Make<TCountingComparer>();
  lSnapshot->Sort(lDescending);
  EXPECT_GT(lDescending->Calls, 0);
  EXPECT_EQ(WalkAll<int>(lSnapshot), (QList<int>{3, 2, 1}));

  auto lStrings = Make<TDeletionSafeEnumerator<QString>>(
      QList<QString>{QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a")});
  // The default order of strings goes by character code and not by alphabet: "B" (66) comes before
  // "a" (97) and "b" (98).
  lStrings->Sort(nullptr);
  EXPECT_EQ(WalkAll<QString>(lStrings),
            (QList<QString>{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(DeletionSafeEnumerator, SortDuringAWalkKeepsTheCursorIndex)
{
  QList<int> lContainer{5, 1, 4, 2, 3};
  auto lSnapshot = Make<TIntSnapshot>(lContainer);
  ASSERT_TRUE(lSnapshot->MoveNext()); // at index 0: 5
  ASSERT_TRUE(lSnapshot->MoveNext()); // at index 1: 1
  lSnapshot->Sort(nullptr);           // 1 2 3 4 5, cursor still at index 1
  EXPECT_EQ(lSnapshot->GetCurrent(), 2);
  // Sorting in the middle of a walk can repeat elements: 5 was the first element seen and now
  // comes up again at the end.
  EXPECT_EQ(WalkAll<int>(lSnapshot), (QList<int>{3, 4, 5}));
  EXPECT_EQ(lContainer, (QList<int>{5, 1, 4, 2, 3}));
}

TEST(DeletionSafeEnumerator, CreateEnumerableIsAnIndependentCopy)
{
  QList<int> lContainer{1, 2};
  QList<int> lFromRange = TIntSnapshot::CreateEnumerable(lContainer);
  QList<int> lFromEnumerator = TIntSnapshot::CreateEnumerable(Ref<IEnumerator<int>>(MakeSnapshot(lContainer)));
  lContainer.append(3);
  // Overwrites an element as well, since appending alone would not show whether the copies share
  // their elements with the container.
  lContainer[0] = 9;
  EXPECT_EQ(lFromRange, (QList<int>{1, 2}));
  EXPECT_EQ(lFromEnumerator, (QList<int>{1, 2}));
  // A nil enumerator counts as an empty source and raises nothing.
  EXPECT_TRUE(TIntSnapshot::CreateEnumerable(Ref<IEnumerator<int>>()).isEmpty());
}

TEST(DeletionSafeEnumerator, AnswersItsThreeInterfaces)
{
  Ref<IInterface> lSnapshot = MakeSnapshot({1});
  EXPECT_TRUE(Supports<ISortable<int>>(lSnapshot));
  EXPECT_TRUE(Supports<IEnumerator<int>>(lSnapshot));
  EXPECT_TRUE(Supports<IEnumerable<int>>(lSnapshot));
  EXPECT_FALSE(Supports<IDisposable>(lSnapshot));
  // The element type is part of the interface: an enumerable of int does not answer for qint64.
  EXPECT_FALSE(Supports<IEnumerable<qint64>>(lSnapshot));
}

// --- Enumerator base and empty enumerator ------------------------------------------

TEST(EnumeratorIntf, MapsTheInterfaceOntoTheCursor)
{
  Ref<IEnumerable<int>> lEnumerable = Make<TCountingEnumerator>(3);
  Ref<IEnumerator<int>> lEnumerator = lEnumerable->GetEnumerator();
  // Two interface pointers to one object can differ in address, so both are brought to a common
  // base before they are compared.
  EXPECT_EQ(static_cast<IInterface*>(lEnumerator.get()), ObjectIdentity(lEnumerable.get()));
  EXPECT_EQ(WalkAll(lEnumerator), (QList<int>{1, 2, 3}));
  // A second loop over the finished enumerator continues where the first stopped.
  EXPECT_TRUE(WalkAll(lEnumerable->GetEnumerator()).isEmpty());
}

TEST(EnumeratorIntf, DescendantWithoutSortableRefusesTheQuery)
{
  Ref<IInterface> lEmpty = Make<TEmptyEnumerator<int>>();
  Ref<IInterface> lCursor = Make<TCountingEnumerator>(1);
  EXPECT_TRUE(Supports<ISortable<int>>(lEmpty));
  EXPECT_FALSE(Supports<ISortable<int>>(lCursor));
  EXPECT_TRUE(Supports<IEnumerator<int>>(lCursor));
  EXPECT_TRUE(Supports<IEnumerable<int>>(lCursor));
}

TEST(EmptyEnumerator, YieldsNothingEver)
{
  auto lEmpty = Make<TEmptyEnumerator<Ref<IProbe>>>();
  EXPECT_FALSE(lEmpty->GetCurrent());
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(lEmpty->MoveNext());
  EXPECT_FALSE(lEmpty->GetCurrent());

  Ref<IEnumerable<Ref<IProbe>>> lAsEnumerable = lEmpty;
  // Like the snapshot, the empty enumerator is its own enumerator, and no second object is
  // created.
  EXPECT_EQ(lAsEnumerable->GetEnumerator().get(), static_cast<IEnumerator<Ref<IProbe>>*>(lEmpty.get()));
}

TEST(EmptyEnumerator, SortNeverCallsTheComparer)
{
  auto lEmpty = Make<TEmptyEnumerator<int>>();
  auto lComparer = Make<TCountingComparer>();
  lEmpty->Sort(lComparer);
  lEmpty->Sort(nullptr);
  EXPECT_EQ(lComparer->Calls, 0);
  // A Sort that stored the comparer would show a count of 2 here.
  EXPECT_EQ(lComparer->RefCount(), 1); // not kept
  EXPECT_FALSE(lEmpty->MoveNext());
}

TEST(EmptyEnumerator, CreateFutureIsCompletedAtOnceWithANewEmptyEnumerator)
{
  using TFutureOfEnumerator = Ref<IFuture<Ref<IEnumerator<Ref<IProbe>>>>>;
  TFutureOfEnumerator lFirst = TEmptyEnumerator<Ref<IProbe>>::CreateFuture();
  TFutureOfEnumerator lSecond = TEmptyEnumerator<Ref<IProbe>>::CreateFuture();
  ASSERT_TRUE(lFirst);
  EXPECT_EQ(lFirst->GetStatus(), TTaskStatus::Completed);

  Ref<IEnumerator<Ref<IProbe>>> lEnumerator = lFirst->GetValue();
  ASSERT_TRUE(lEnumerator);
  EXPECT_FALSE(lEnumerator->MoveNext());
  EXPECT_FALSE(lEnumerator->GetCurrent());
  EXPECT_TRUE(Supports<ISortable<Ref<IProbe>>>(lEnumerator));

  Ref<IEnumerator<Ref<IProbe>>> lFromTry;
  EXPECT_EQ(lFirst->TryGetValue(0, lFromTry), TTaskStatus::Completed);
  EXPECT_EQ(lFromTry, lEnumerator); // the one enumerator of that future

  // Two calls: two futures, two enumerators.
  EXPECT_NE(lFirst.get(), lSecond.get());
  EXPECT_NE(lSecond->GetValue(), lEnumerator);
}

TEST(EmptyEnumerator, FutureHoldsTheOnlyReferenceToItsEnumerator)
{
  auto lFuture = TEmptyEnumerator<int>::CreateFuture();
  Ref<IEnumerator<int>> lEnumerator = lFuture->GetValue();
  // The cast gives a plain pointer and adds no reference, so it does not disturb the counts
  // checked below.
  auto lObject = dynamic_cast<TEmptyEnumerator<int>*>(lEnumerator.get());
  ASSERT_NE(lObject, nullptr);
  EXPECT_EQ(lObject->RefCount(), 2); // the future and this test
  // The object survives this because lEnumerator still refers to it, which also keeps the plain
  // pointer valid.
  lFuture.Reset();
  EXPECT_EQ(lObject->RefCount(), 1); // the future released its reference
}
