/*
 * Exercises a lock-protected set, an observable whose observers form such a set, and an observer
 * that merely forwards to a target. Helper objects make the effects visible: a recording observer
 * logs what Notify hands it and can then run an action, so a test can unsubscribe, subscribe,
 * notify again or throw in the middle of a pass. Destruction is seen through a shared counter, or
 * through a probe that calls back into the container while it dies. Set order is not insertion
 * order, so tests either sort the contents or read the order from ToArray before they rely on it.
 */
#include "core/containers/Qiv.Generics.HashSet.h"
#include "core/containers/Qiv.Generics.Observer.Unsafe.h"
#include "tests/core/ContainerTestTypes.h"

#include <QList>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// Records every call; an optional action runs inside Update (after the call was recorded).
class TRecordingObserver : public TInterfacedObject, public virtual IObserver<int>
{
public:
  // The counter is borrowed, not owned, and is touched in the destructor, so it must outlive the
  // observer. The tests declare it before the observable that may hold the last reference.
  explicit TRecordingObserver(std::atomic<int>* pDestroyed = nullptr)
      : fDestroyed(pDestroyed)
  {
  }
  ~TRecordingObserver() override
  {
    if (fDestroyed)
      fDestroyed->fetch_add(1);
  }
  void Update(const int& pValue, TElementOperation pOperation) override
  {
    // Recording comes first so that the action can tell calls apart by Calls.size(): it reads 1
    // during the first call, even if that call then throws or notifies again.
    Calls.append({pValue, pOperation});
    if (OnUpdate)
      OnUpdate(this);
  }

  QList<std::pair<int, TElementOperation>> Calls;
  // The observer is passed in as a plain pointer, so an action can reach it without capturing a
  // counted reference to its own owner, which would be a cycle that never frees either.
  std::function<void(TRecordingObserver*)> OnUpdate;

private:
  std::atomic<int>* fDestroyed;
};

// A probe that runs an action when it is destroyed.
class TDestructionProbe : public TInterfacedObject, public virtual IProbe
{
public:
  explicit TDestructionProbe(std::function<void()> pOnDestroy)
      : fOnDestroy(std::move(pOnDestroy))
  {
  }
  // Runs in the destructor body, while the captures of the action are still alive. The action must
  // not be empty: calling an empty std::function throws, and a throw out of a destructor ends the
  // program.
  ~TDestructionProbe() override { fOnDestroy(); }
  int Id() override { return 0; }

private:
  std::function<void()> fOnDestroy;
};

Ref<IObserver<int>> AsObserver(const Ref<TRecordingObserver>& pObserver)
{
  return pObserver;
}

} // namespace

// The set does not count how often a value was added, so the second Add of 7 changes nothing and a
// single Remove is enough.
TEST(ConcurrentHashSet, AddTwiceGivesOneMemberAndOneRemoveRemovesIt)
{
  Ref<TConcurrentHashSet<int>> lSet = Make<TConcurrentHashSet<int>>();
  lSet->Add(7);
  lSet->Add(7);
  EXPECT_EQ(lSet->ToArray(), QList<int>{7});
  lSet->Remove(7);
  EXPECT_FALSE(lSet->Contains(7));
  EXPECT_TRUE(lSet->ToArray().isEmpty());
}

TEST(ConcurrentHashSet, RemoveAndContainsOfANonMemberAreNoError)
{
  Ref<TConcurrentHashSet<int>> lSet = Make<TConcurrentHashSet<int>>();
  lSet->Add(1);
  EXPECT_NO_THROW(lSet->Remove(2));
  EXPECT_FALSE(lSet->Contains(2));
  EXPECT_TRUE(lSet->Contains(1));
}

// Both probes are made with the same argument 1, yet only the added one is found: membership goes
// by reference, not by content.
TEST(ConcurrentHashSet, InterfaceMembersAreTheSameMemberOnlyAsTheSameReference)
{
  Ref<TConcurrentHashSet<Ref<IProbe>>> lSet = Make<TConcurrentHashSet<Ref<IProbe>>>();
  Ref<IProbe> lFirst = Make<TProbe>(1);
  Ref<IProbe> lTwin = Make<TProbe>(1);
  lSet->Add(lFirst);
  EXPECT_TRUE(lSet->Contains(lFirst));
  EXPECT_FALSE(lSet->Contains(lTwin));
}

// The runtime query and the C++ type give different answers: Supports denies IEnumerable, while
// the plain conversion to that base compiles and yields a working enumerator.
TEST(ConcurrentHashSet, AnswersOnlyTheSetAndDisposableButUpcastsToEnumerable)
{
  Ref<ISimpleSet<int>> lSet = Make<TConcurrentHashSet<int>>();
  lSet->Add(3);
  EXPECT_TRUE(Supports<ISimpleSet<int>>(lSet));
  EXPECT_TRUE(Supports<IDisposable>(lSet));
  EXPECT_FALSE(Supports<IEnumerable<int>>(lSet));
  Ref<IEnumerable<int>> lUpcast = lSet;
  EXPECT_EQ(WalkAll(lUpcast->GetEnumerator()), QList<int>{3});
}

// Dispose clears the members but does not close the set, so a later Add starts again from empty.
TEST(ConcurrentHashSet, DisposeEmptiesTheSetAndLeavesItUsable)
{
  Ref<TConcurrentHashSet<int>> lSet = Make<TConcurrentHashSet<int>>();
  for (int i = 0; i < 20; ++i)
    lSet->Add(i);
  lSet->Dispose();
  for (int i = 0; i < 20; ++i)
    EXPECT_FALSE(lSet->Contains(i)) << i;
  lSet->Add(5);
  EXPECT_EQ(lSet->ToArray(), QList<int>{5});
}

TEST(ConcurrentHashSet, DestructionReleasesEveryMemberExactlyOnce)
{
  // Covers both ways a member can be released. After an explicit Dispose the counter already reads
  // 5 and must still read 5 once the set itself is gone; without it, the destructor alone has to
  // bring it to 5.
  for (bool lDisposeFirst : {true, false}) {
    std::atomic<int> lDestroyed{0};
    {
      Ref<TConcurrentHashSet<Ref<IProbe>>> lSet = Make<TConcurrentHashSet<Ref<IProbe>>>();
      // The temporary reference ends with the statement, which leaves the set as the sole owner of
      // each probe.
      for (int i = 0; i < 5; ++i)
        lSet->Add(Make<TProbe>(i, &lDestroyed));
      if (lDisposeFirst) {
        lSet->Dispose();
        EXPECT_EQ(lDestroyed.load(), 5);
      }
    }
    EXPECT_EQ(lDestroyed.load(), 5) << "dispose first: " << lDisposeFirst;
  }
}

TEST(ConcurrentHashSet, MembersDroppedByDisposeAreReleasedAfterTheLock)
{
  Ref<TConcurrentHashSet<Ref<IProbe>>> lSet = Make<TConcurrentHashSet<Ref<IProbe>>>();
  Ref<IProbe> lKept = Make<TProbe>(2);
  bool lSawSetEmpty = false;
  lSet->Add(lKept);
  // The destructor asks the set about the other member. The flag turns true only if that member is
  // already gone when the probe dies, so the set must be emptied before its old members are
  // released. Holding lKept outside keeps a valid reference to ask about.
  lSet->Add(Make<TDestructionProbe>([&] { lSawSetEmpty = !lSet->Contains(lKept); }));
  lSet->Dispose(); // a destructor calling the set under its lock would deadlock here
  EXPECT_TRUE(lSawSetEmpty);
}

TEST(ConcurrentHashSet, OrderIsStableForAnUnchangedSet)
{
  Ref<TConcurrentHashSet<int>> lSet = Make<TConcurrentHashSet<int>>();
  QList<int> lAdded;
  for (int i = 0; i < 40; ++i) {
    // 7919 shares no factor with 1000, so the 40 values (0, 919, 838 and so on) are all different.
    // A duplicate would be dropped by the set and break the comparison of the sorted lists below.
    lAdded.append(i * 7919 % 1000);
    lSet->Add(lAdded.last());
  }
  QList<int> lArray = lSet->ToArray();
  // The enumerator and repeated ToArray calls have to agree on one sequence, whatever that
  // sequence is.
  EXPECT_EQ(WalkAll(lSet->GetEnumerator()), lArray);
  EXPECT_EQ(lSet->ToArray(), lArray);
  QList<int> lSortedArray = lArray;
  std::sort(lSortedArray.begin(), lSortedArray.end());
  std::sort(lAdded.begin(), lAdded.end());
  EXPECT_EQ(lSortedArray, lAdded);

  auto lObservable = Make<TObservable<int>>();
  QList<int> lNotified;
  QList<Ref<IObserver<int>>> lObservers;
  for (int i = 0; i < 10; ++i) {
    auto lObserver = Make<TRecordingObserver>();
    // The number is captured by value, since the loop variable is gone when Notify runs; the
    // shared list is captured by reference.
    lObserver->OnUpdate = [&lNotified, i](TRecordingObserver*) { lNotified.append(i); };
    lObservers.append(AsObserver(lObserver));
    lObservable->Subscribe(lObservers.last());
  }
  QList<int> lExpected;
  // Translates the observable's own order back into subscription numbers, which is the order in
  // which Notify must then reach the observers.
  for (const Ref<IObserver<int>>& lObserver : lObservable->ToArray())
    lExpected.append(static_cast<int>(lObservers.indexOf(lObserver)));
  lObservable->Notify(1, tvoAdd);
  EXPECT_EQ(lNotified, lExpected);
}

TEST(ConcurrentHashSet, SnapshotKeepsMembersRemovedAfterItWasTaken)
{
  Ref<TConcurrentHashSet<int>> lSet = Make<TConcurrentHashSet<int>>();
  lSet->Add(1);
  lSet->Add(2);
  // The enumerator is taken before the removal but walked after it, so it must own a copy of the
  // members. It still yields 1 and 2, while one taken later yields only 2.
  Ref<IEnumerator<int>> lBefore = lSet->GetEnumerator();
  lSet->Remove(1);
  Ref<IEnumerator<int>> lAfter = lSet->GetEnumerator();
  QList<int> lOld = WalkAll(lBefore);
  std::sort(lOld.begin(), lOld.end());
  EXPECT_EQ(lOld, (QList<int>{1, 2}));
  EXPECT_EQ(WalkAll(lAfter), QList<int>{2});
}

TEST(Observable, SubscribingTwiceCallsOncePerNotifyAndOneUnsubscribeEndsIt)
{
  auto lObservable = Make<TObservable<int>>();
  EXPECT_NO_THROW(lObservable->Notify(0, tvoAdd)); // no observers: nothing to call
  auto lObserver = Make<TRecordingObserver>();
  lObservable->Subscribe(AsObserver(lObserver));
  // This is a separately made reference to the same object. It counts as the same member, so one
  // Notify makes one call and one Unsubscribe ends them.
  lObservable->Subscribe(AsObserver(lObserver));
  lObservable->Notify(4, tvoChanged);
  // ASSERT stops the test here if the list is empty, because reading element 0 of it would be out
  // of range.
  ASSERT_EQ(lObserver->Calls.size(), 1);
  EXPECT_EQ(lObserver->Calls.at(0), std::make_pair(4, tvoChanged));
  lObservable->Unsubscribe(AsObserver(lObserver));
  lObservable->Notify(5, tvoAdd);
  EXPECT_EQ(lObserver->Calls.size(), 1);
  EXPECT_NO_THROW(lObservable->Unsubscribe(AsObserver(lObserver)));
}

TEST(Observable, AnswersObservableAndSetQueries)
{
  Ref<IObservable<int>> lObservable = Make<TObservable<int>>();
  EXPECT_TRUE(Supports<ISimpleSet<Ref<IObserver<int>>>>(lObservable));
  EXPECT_TRUE(Supports<IDisposable>(lObservable));
  // The element type is part of the interface's identity, so an observable of int does not answer
  // for another element type.
  EXPECT_FALSE(Supports<IObservable<TMarkState>>(lObservable));
}

TEST(Observable, ChangesOfTheObserverSetDuringAPassTakeEffectInTheNextPass)
{
  auto lObservable = Make<TObservable<int>>();
  auto lLeaver = Make<TRecordingObserver>();
  auto lLate = Make<TRecordingObserver>();
  auto lInviter = Make<TRecordingObserver>();
  // Builds a new counted reference from the plain pointer. This works because the count lives in
  // the object, and the set finds the member because it is the same object.
  lLeaver->OnUpdate = [&](TRecordingObserver* pSelf) { lObservable->Unsubscribe(Ref<IObserver<int>>(pSelf)); };
  lInviter->OnUpdate = [&](TRecordingObserver*) { lObservable->Subscribe(AsObserver(lLate)); };
  lObservable->Subscribe(AsObserver(lLeaver));
  lObservable->Subscribe(AsObserver(lInviter));

  // The pass runs over the observers present at its start, in whichever order. The leaver is still
  // called, and the late one is subscribed but not called until the second pass.
  lObservable->Notify(1, tvoAdd);
  EXPECT_EQ(lLeaver->Calls.size(), 1);
  EXPECT_EQ(lInviter->Calls.size(), 1);
  EXPECT_EQ(lLate->Calls.size(), 0);

  lObservable->Notify(2, tvoRemove);
  EXPECT_EQ(lLeaver->Calls.size(), 1);
  // In the second pass the inviter subscribes the late observer again, which has no effect as it
  // is already a member.
  EXPECT_EQ(lInviter->Calls.size(), 2);
  ASSERT_EQ(lLate->Calls.size(), 1);
  EXPECT_EQ(lLate->Calls.at(0), std::make_pair(2, tvoRemove));
}

TEST(Observable, NestedNotifyFromInsideUpdateDoesNotDeadlock)
{
  auto lObservable = Make<TObservable<int>>();
  auto lObserver = Make<TRecordingObserver>();
  lObserver->OnUpdate = [&](TRecordingObserver*) {
    // Limits the nesting to one level: the call with 1 makes the size 1 and notifies 99, whose
    // call makes it 2 and stops. Without the check the recursion would not end. A plain lock held
    // during Update would block the inner Notify.
    if (lObserver->Calls.size() == 1)
      lObservable->Notify(99, tvoFinished);
  };
  lObservable->Subscribe(AsObserver(lObserver));
  lObservable->Notify(1, tvoAdd);
  EXPECT_EQ(lObserver->Calls, (QList<std::pair<int, TElementOperation>>{{1, tvoAdd}, {99, tvoFinished}}));
}

TEST(Observable, ObserverErrorEndsThePassAndTheNextPassCallsEveryone)
{
  auto lObservable = Make<TObservable<int>>();
  QList<Ref<TRecordingObserver>> lObservers;
  for (int i = 0; i < 6; ++i) {
    lObservers.append(Make<TRecordingObserver>());
    lObservable->Subscribe(AsObserver(lObservers.last()));
  }
  // The failing observer is chosen by its place in the pass, not by when it subscribed, so the
  // order has to be read first.
  const QList<Ref<IObserver<int>>> lOrder = lObservable->ToArray();
  const qsizetype lFailingPosition = 2;
  Ref<TRecordingObserver> lFailing;
  for (const Ref<TRecordingObserver>& lObserver : lObservers)
    if (lOrder.at(lFailingPosition) == AsObserver(lObserver))
      lFailing = lObserver;
  lFailing->OnUpdate = [](TRecordingObserver* pSelf) {
    // Throws on the first call only, so that the second pass can run through to the end.
    if (pSelf->Calls.size() == 1)
      throw std::runtime_error("observer failed");
  };

  EXPECT_THROW(lObservable->Notify(1, tvoAdd), std::runtime_error);
  for (qsizetype i = 0; i < lOrder.size(); ++i) {
    auto lObserver = dynamic_cast<TRecordingObserver*>(lOrder.at(i).get());
    // With position 2 failing, positions 0 to 2 have one call each and 3 to 5 have none. The
    // failing one counts as called because it records before it throws.
    EXPECT_EQ(lObserver->Calls.size(), i <= lFailingPosition ? 1 : 0) << i;
  }
  lObservable->Notify(2, tvoAdd);
  for (const Ref<TRecordingObserver>& lObserver : lObservers)
    EXPECT_EQ(lObserver->Calls.last(), std::make_pair(2, tvoAdd));
}

TEST(Observable, ObserverUnsubscribedDuringThePassLivesUntilThePassEnds)
{
  std::atomic<int> lDestroyed{0};
  auto lObservable = Make<TObservable<int>>();
  int lDestroyedInsideUpdate = -1;
  {
    auto lObserver = Make<TRecordingObserver>(&lDestroyed);
    lObserver->OnUpdate = [&](TRecordingObserver* pSelf) {
      lObservable->Unsubscribe(Ref<IObserver<int>>(pSelf));
      // The set's reference and the temporary one are both gone here, so a count of 0 shows that
      // the running pass holds its own. Without that, the observer would be destroyed while its
      // action is still executing.
      lDestroyedInsideUpdate = lDestroyed.load();
    };
    lObservable->Subscribe(AsObserver(lObserver));
  } // the observable holds the only reference now
  EXPECT_EQ(lDestroyed.load(), 0);
  lObservable->Notify(1, tvoAdd);
  // The start value of -1 would show that the action never ran.
  EXPECT_EQ(lDestroyedInsideUpdate, 0);
  EXPECT_EQ(lDestroyed.load(), 1);
}

TEST(Observable, DisposeUnsubscribesEveryObserverAndSubscribeWorksAfterwards)
{
  std::atomic<int> lDestroyed{0};
  auto lObservable = Make<TObservable<int>>();
  lObservable->Subscribe(Make<TRecordingObserver>(&lDestroyed));
  lObservable->Subscribe(Make<TRecordingObserver>(&lDestroyed));
  Ref<IObservable<int>>(lObservable)->Dispose();
  EXPECT_EQ(lDestroyed.load(), 2);
  auto lObserver = Make<TRecordingObserver>();
  lObservable->Subscribe(AsObserver(lObserver));
  lObservable->Notify(3, tvoChanged);
  EXPECT_EQ(lObserver->Calls.size(), 1);
}

TEST(Observable, ObserverDroppedByDisposeMaySubscribeFromItsDestructor)
{
  std::atomic<int> lDestroyed{0};
  auto lObservable = Make<TObservable<int>>();
  auto lLater = Make<TRecordingObserver>();
  {
    // The probe lives as long as the observer's action: it dies with the observer.
    Ref<IProbe> lProbe = Make<TDestructionProbe>([&] { lObservable->Subscribe(AsObserver(lLater)); });
    auto lObserver = Make<TRecordingObserver>(&lDestroyed);
    // The captured copy ties the probe to this observer. When Dispose drops the observer, its
    // action is destroyed, then the probe, whose destructor calls Subscribe while Dispose is still
    // at work.
    lObserver->OnUpdate = [lProbe](TRecordingObserver*) {};
    lObservable->Subscribe(AsObserver(lObserver));
  } // the observable holds the only reference now
  lObservable->Notify(1, tvoAdd);
  Ref<IObservable<int>>(lObservable)->Dispose();
  EXPECT_EQ(lDestroyed.load(), 1);
  lObservable->Notify(2, tvoChanged);
  // The later observer missed the first pass, as it joined only during Dispose, and that Dispose
  // must not sweep it out again. Its single call is therefore the one with 2.
  ASSERT_EQ(lLater->Calls.size(), 1);
  EXPECT_EQ(lLater->Calls[0].first, 2);
}

TEST(UnsafeObserver, ForwardsBothArgumentsOrNothingWithoutTarget)
{
  auto lTarget = Make<TRecordingObserver>();
  auto lObservable = Make<TObservable<int>>();
  lObservable->Subscribe(Make<TUnsafeObserver<int>>(AsObserver(lTarget)));
  // A wrapper around a null target is a valid member that swallows its calls, so the target's list
  // below holds only what the first wrapper passed on.
  lObservable->Subscribe(Make<TUnsafeObserver<int>>(static_cast<IObserver<int>*>(nullptr)));
  lObservable->Notify(42, tvoFinished);
  lObservable->Notify(-1, tvoInvalid);
  EXPECT_EQ(lTarget->Calls, (QList<std::pair<int, TElementOperation>>{{42, tvoFinished}, {-1, tvoInvalid}}));
}

TEST(UnsafeObserver, SubscribingDoesNotCountTheTarget)
{
  auto lTarget = Make<TRecordingObserver>();
  const int32_t lBefore = lTarget->RefCount();
  auto lObservable = Make<TObservable<int>>();
  auto lWrapper = Make<TUnsafeObserver<int>>(AsObserver(lTarget));
  lObservable->Subscribe(lWrapper);
  // The wrapper holds its target without counting it, and the temporary reference used to build it
  // is gone. The target's owner must therefore keep it alive for as long as the wrapper can be
  // notified.
  EXPECT_EQ(lTarget->RefCount(), lBefore);
  lObservable->Unsubscribe(lWrapper);
}
