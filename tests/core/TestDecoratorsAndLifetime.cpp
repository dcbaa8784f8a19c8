/*
 * Pins down who owns what, and who answers for whom, among the reference-counted helpers:
 * decorators, dispose tokens, keep-alive wrappers and notify events. Lifetimes are observed
 * through an atomic counter handed to the probes, which rises as they are destroyed, so a test can
 * drop one reference at a time and see when the last one went. Identity is compared with
 * IsSameObject or ObjectIdentity, because one object can be reached through several interface
 * pointers.
 */
#include "core/containers/Qiv.Generics.Decorators.h"
#include "core/containers/Qiv.Generics.DisposeToken.h"
#include "core/containers/Qiv.Generics.h"
#include "core/containers/Qiv.NotifyEvent.h"
#include "tests/core/ContainerTestTypes.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// The decorated item: answers IProbe and IOtherProbe.
class TItem : public TProbe, public virtual IOtherProbe
{
public:
  using TProbe::TProbe;
  // Derived from the id, so a result of 101 proves that the call reached the item with id 1.
  int Other() override { return 100 + Id(); }
};

using TPlainDecorator = TInterfaceDecorator<IProbe>;

// A decorator that implements IProbe itself, hiding the decorated object's IProbe.
class TProbeDecorator : public TInterfaceDecorator<IProbe>, public virtual IProbe
{
public:
  using TInterfaceDecorator<IProbe>::TInterfaceDecorator;
  // A value that no item in these tests uses, so it shows that the decorator answered.
  int Id() override { return -1; }
};

using TReasonDecorator = TDataInterfaceDecorator<IProbe, Ref<IProbe>>;

class TFixedIndicator : public TInterfacedObject, public virtual ICancellationIndicator
{
public:
  explicit TFixedIndicator(bool pAnswer)
      : fAnswer(pAnswer)
  {
  }
  bool IsCancellationRequested() override { return fAnswer; }

private:
  bool fAnswer;
};

// An owner that hands out its dispose token on query, as the scan roots do.
class TTokenOwner : public TDisposableObject
{
public:
  // Only the token query is redirected. The caller then holds a reference to the token, not to the
  // owner, and so does not keep the owner alive.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (pQuery.Is<IDisposeToken>())
      return fToken->QueryInterface(pQuery);
    return TDisposableObject::QueryInterface(pQuery);
  }
  void Dispose() override { fToken->Dispose(); }

private:
  Ref<IDisposeToken> fToken = Make<TDisposeToken>();
};

class TSender : public TObject
{
};

} // namespace

// --- Decorators ----------------------------------------------------------------------

TEST(InterfaceDecorator, IdentityStaysWithTheDecorator)
{
  // One item under two decorators makes three identities: neither decorator passes the identity
  // query on to the item.
  Ref<IProbe> lItem = Make<TItem>(1);
  Ref<IInterface> lFirst = Make<TPlainDecorator>(lItem);
  Ref<IInterface> lSecond = Make<TPlainDecorator>(lItem);

  EXPECT_EQ(ObjectIdentity(lFirst.get()), lFirst.get());
  EXPECT_FALSE(TGenerics::IsSameObject(lFirst, lItem));
  EXPECT_FALSE(TGenerics::IsSameObject(lFirst, lSecond));
}

TEST(InterfaceDecorator, PassesOtherQueriesToTheDecoratedObject)
{
  Ref<IProbe> lItem = Make<TItem>(1);
  Ref<IInterface> lDecorator = Make<TPlainDecorator>(lItem);

  Ref<IOtherProbe> lOther = Supports<IOtherProbe>(lDecorator);
  ASSERT_TRUE(lOther);
  EXPECT_EQ(lOther->Other(), 101);
  // The handed-out interface belongs to the decorated object; queries on it stay there.
  EXPECT_TRUE(TGenerics::IsSameObject(lOther, lItem));
  EXPECT_EQ(Supports<IProbe>(lOther)->Id(), 1);
  // An interface that neither the decorator nor the item implements gives an empty reference.
  EXPECT_FALSE(Supports<IUntypedEnumerable>(lDecorator));
}

TEST(InterfaceDecorator, OwnInterfaceHidesTheDecoratedObjects)
{
  Ref<IProbe> lItem = Make<TItem>(1);
  Ref<IInterface> lDecorator = Make<TProbeDecorator>(lItem);
  // The decorator's own interfaces are tried first, giving -1; only what it lacks goes on to the
  // item, giving 100 + 1.
  EXPECT_EQ(Supports<IProbe>(lDecorator)->Id(), -1);
  EXPECT_EQ(Supports<IOtherProbe>(lDecorator)->Other(), 101);
}

TEST(InterfaceDecorator, NilDecoratedObjectAnswersOnlyOwnInterfaces)
{
  // With nothing to forward to, a query the decorator cannot answer itself must fail quietly and
  // not reach through the null reference.
  auto lDecorator = Make<TProbeDecorator>(nullptr);
  EXPECT_FALSE(lDecorator->DecoratedObject());
  EXPECT_TRUE(Supports<IProbe>(Ref<IInterface>(lDecorator)));
  EXPECT_FALSE(Supports<IOtherProbe>(Ref<IInterface>(lDecorator)));
}

TEST(InterfaceDecorator, ReleasesTheDecoratedObjectOnceAndKeepsNoInterfaceAlive)
{
  std::atomic<int> lDestroyed{0};
  Ref<IProbe> lItem = Make<TItem>(1, &lDestroyed);
  Ref<IInterface> lDecorator = Make<TPlainDecorator>(lItem);
  Ref<IOtherProbe> lOther = Supports<IOtherProbe>(lDecorator);

  // The count would stay above 2 if the decorator leaked its reference, and lOther must remain
  // usable because it refers to the item directly.
  lDecorator.Reset();
  EXPECT_EQ(dynamic_cast<TItem*>(lItem.get())->RefCount(), 2); // lItem and lOther
  lItem.Reset();
  EXPECT_EQ(lDestroyed.load(), 0);
  EXPECT_EQ(lOther->Other(), 101);
  lOther.Reset();
  EXPECT_EQ(lDestroyed.load(), 1);
}

TEST(DataInterfaceDecorator, ReplacingDataReleasesThePreviousValue)
{
  std::atomic<int> lDestroyed{0};
  // The decorator holds the only references to both temporaries, and all three probes share one
  // counter. SetData destroys probe 2, making it 1; the final Reset destroys probe 3 and the item,
  // making it 3.
  auto lDecorator = Make<TReasonDecorator>(Make<TItem>(1, &lDestroyed), Make<TProbe>(2, &lDestroyed));
  EXPECT_EQ(lDecorator->Data()->Id(), 2);

  lDecorator->SetData(Make<TProbe>(3, &lDestroyed));
  EXPECT_EQ(lDestroyed.load(), 1);
  EXPECT_EQ(lDecorator->Data()->Id(), 3);

  lDecorator.Reset();
  EXPECT_EQ(lDestroyed.load(), 3); // the last data value and the decorated item
}

// --- Dispose token -------------------------------------------------------------------

TEST(DisposeToken, TurnsDisposedForGood)
{
  Ref<IDisposeToken> lToken = Make<TDisposeToken>();
  EXPECT_FALSE(lToken->IsDisposed());
  lToken->Dispose();
  EXPECT_TRUE(lToken->IsDisposed());
  // A second Dispose must neither fail nor flip the state back.
  lToken->Dispose();
  EXPECT_TRUE(lToken->IsDisposed());
  EXPECT_TRUE(Supports<IDisposable>(lToken));
}

TEST(DisposeToken, OutlivesItsOwnerAndTellsThatItIsGone)
{
  Ref<IDisposable> lOwner = Make<TTokenOwner>();
  Ref<IDisposeToken> lToken = Supports<IDisposeToken>(lOwner);
  ASSERT_TRUE(lToken);
  EXPECT_FALSE(TGenerics::IsSameObject(lToken, lOwner));
  EXPECT_FALSE(lToken->IsDisposed());

  // lOwner is the last reference to the owner. If the token had kept the owner alive, nothing
  // would be disposed here.
  lOwner.Reset(); // destruction disposes the owner, which disposes the token
  EXPECT_TRUE(lToken->IsDisposed());
}

// --- Keep-alive objects --------------------------------------------------------------

TEST(RefAggregator, ReleasesEachReferenceOnce)
{
  std::atomic<int> lDestroyed{0};
  Ref<IProbe> lKept = Make<TProbe>(1, &lDestroyed);
  // Null arguments are allowed and skipped. lKept is referenced from outside as well, so it shows
  // a count of 2 and survives the aggregator, while probes 2 and 3 die with it.
  Ref<IInterface> lAggregator =
      Make<TRefAggregator>(Make<TProbe>(2, &lDestroyed), nullptr, lKept, Make<TProbe>(3, &lDestroyed), nullptr);
  EXPECT_EQ(lDestroyed.load(), 0);
  EXPECT_EQ(dynamic_cast<TProbe*>(lKept.get())->RefCount(), 2);

  lAggregator.Reset();
  EXPECT_EQ(lDestroyed.load(), 2);
  EXPECT_EQ(dynamic_cast<TProbe*>(lKept.get())->RefCount(), 1);

  // Even with nothing to hold, the result is a proper object with its own identity.
  Ref<IInterface> lEmpty = Make<TRefAggregator>(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(ObjectIdentity(lEmpty.get()), lEmpty.get());
}

TEST(WrappedCancellationIndicator, ForwardsAndKeepsAlive)
{
  struct TCase
  {
    const char* Name;
    Ref<ICancellationIndicator> Indicator;
    bool Expected;
  };
  // Without an indicator the wrapper reports cancelled, so a missing indicator reads as a request
  // to stop.
  const TCase lCases[] = {{"no indicator", nullptr, true},
                          {"not cancelled", Make<TFixedIndicator>(false), false},
                          {"cancelled", Make<TFixedIndicator>(true), true}};
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    std::atomic<int> lDestroyed{0};
    // The probe plays no part in the answer; it is there to be kept alive. The wrapper has its
    // only reference, so it must die on Reset and not before.
    Ref<ICancellationIndicator> lWrapper =
        Make<TWrappedCancellationIndicatorWithRef>(lCase.Indicator, Make<TProbe>(1, &lDestroyed));
    EXPECT_EQ(lWrapper->IsCancellationRequested(), lCase.Expected);
    EXPECT_EQ(lDestroyed.load(), 0);
    lWrapper.Reset();
    EXPECT_EQ(lDestroyed.load(), 1);
  }
}

// --- Notify events and generic helpers -----------------------------------------------

TEST(NotifyEventWrapper, SenderProcReceivesTheSender)
{
  TSender lSender;
  TObject* lReceived = nullptr;
  TNotifyEvent lEvent =
      TNotifyEventWrapper<bool, TObject>::FromSenderProc([&](TObject* pSender) { lReceived = pSender; });
  lEvent(&lSender);
  EXPECT_EQ(lReceived, &lSender);
  // A null sender is passed on too, overwriting the address stored by the first call.
  lEvent(nullptr);
  EXPECT_EQ(lReceived, nullptr);
}

TEST(NotifyEventWrapper, ProcIgnoresTheSenderAndOutlivesTheCallersClosure)
{
  std::atomic<int> lDestroyed{0};
  int lCalls = 0;
  TNotifyEvent lEvent;
  {
    // lCaptured and lProc end with this block. From then on only the closure stored in the event
    // keeps the probe alive, and each call adds its id, 7: 14 after two calls, 21 after the third.
    Ref<IProbe> lCaptured = Make<TProbe>(7, &lDestroyed);
    std::function<void()> lProc = [lCaptured, &lCalls] { lCalls += lCaptured->Id(); };
    lEvent = TNotifyEventWrapper<bool, TObject>::FromProc(lProc);
  }
  TSender lSender;
  lEvent(&lSender);
  lEvent(nullptr);
  EXPECT_EQ(lCalls, 14);

  // Every copy of the event shares the one closure; it goes with the last copy.
  TNotifyEvent lCopy = lEvent;
  lEvent = nullptr;
  EXPECT_EQ(lDestroyed.load(), 0);
  lCopy(nullptr);
  EXPECT_EQ(lCalls, 21);
  lCopy = nullptr;
  EXPECT_EQ(lDestroyed.load(), 1);
}

TEST(NotifyEventWrapper, CopiesShareOneClosureState)
{
  int lSeen = 0;
  // The count lives inside the closure. Had the copy its own closure, its call would start again
  // from 0 and leave lSeen at 1; 2 proves that both use the same one.
  TNotifyEvent lEvent =
      TNotifyEventWrapper<bool, TObject>::FromProc([&lSeen, lCount = 0]() mutable { lSeen = ++lCount; });
  TNotifyEvent lCopy = lEvent;
  lEvent(nullptr);
  lCopy(nullptr);
  EXPECT_EQ(lSeen, 2);
}

TEST(NotifyEventWrapper, ClosureErrorReachesTheCaller)
{
  // The wrapper must not swallow exceptions; they leave through the event call.
  TNotifyEvent lEvent =
      TNotifyEventWrapper<bool, TObject>::FromProc([] { throw std::runtime_error("handler failed"); });
  EXPECT_THROW(lEvent(nullptr), std::runtime_error);
}

TEST(Generics, IsSameObject)
{
  // lItem and lAnother have equal ids but are separate objects, while lOtherView is a second
  // interface of lItem. The table borrows raw pointers, so these references have to outlive it.
  Ref<IProbe> lItem = Make<TItem>(1);
  Ref<IOtherProbe> lOtherView = Supports<IOtherProbe>(lItem);
  Ref<IProbe> lAnother = Make<TItem>(1);
  Ref<IProbe> lNil;
  struct TCase
  {
    const char* Name;
    IInterface* First;
    IInterface* Second;
    bool Expected;
  };
  const TCase lCases[] = {
      {"nil and nil", nullptr, nullptr, true},
      {"object and nil", lItem.get(), nullptr, false},
      {"nil and object", nullptr, lItem.get(), false},
      {"two interfaces of one object", lItem.get(), lOtherView.get(), true},
      {"two objects", lItem.get(), lAnother.get(), false},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TGenerics::IsSameObject(lCase.First, lCase.Second), lCase.Expected) << lCase.Name;
  // The same comparison called with references in place of raw pointers, including an empty one.
  EXPECT_TRUE(TGenerics::IsSameObject(lItem, lOtherView));
  EXPECT_FALSE(TGenerics::IsSameObject(lNil, lItem));
}

TEST(Generics, IfThen)
{
  // True picks the first value and false the second.
  EXPECT_EQ(TGenerics::IfThen(false, QStringLiteral("'"), QStringLiteral("\"")), QStringLiteral("\""));
  EXPECT_EQ(TGenerics::IfThen(true, QStringLiteral("'"), QStringLiteral("\"")), QStringLiteral("'"));
  EXPECT_EQ(TGenerics::IfThen<TMarkState>(false, ms_Checked, ms_Selected), ms_Selected);
}
