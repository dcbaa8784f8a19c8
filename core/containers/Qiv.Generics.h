// Small generic utilities of the containers: the list change event and its conversion to
// element operations, identity and conditional helpers, and two keep-alive objects.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "core/threading/Qiv.Threading.h"

#include <array>
#include <functional>

// The change event of a concurrent list; called after the list's lock is released, on the
// thread that made the change.
template <class T>
using TListChangeEvent = std::function<void(const T& pItem, TCollectionChangedAction pAction)>;

// The element operation observers receive for a list's change action.
constexpr TElementOperation ToElementOperation(TCollectionChangedAction pAction) noexcept
{
  switch (pAction) {
  case caAdded: return tvoAdd;
  case caRemoved:
  case caExtracted: return tvoRemove;
  case caReplaced:
  case caChanged: return tvoChanged;
  case caReseted: return tvoFinished;
  case caMoved: break;
  }
  return tvoInvalid;
}

class TGenerics
{
public:
  TGenerics() = delete;

  // Whether both references lead to the same object, whatever interface each one is.
  // Two nils are the same; nil and non-nil are not.
  static bool IsSameObject(IInterface* pObject1, IInterface* pObject2) noexcept
  {
    return ObjectIdentity(pObject1) == ObjectIdentity(pObject2);
  }
  template <CInterface T1, CInterface T2>
  static bool IsSameObject(const Ref<T1>& pObject1, const Ref<T2>& pObject2) noexcept
  {
    return IsSameObject(static_cast<IInterface*>(pObject1.get()), static_cast<IInterface*>(pObject2.get()));
  }

  template <class T>
  static T IfThen(bool pCondition, const T& pTrueValue, const T& pFalseValue)
  {
    return pCondition ? pTrueValue : pFalseValue;
  }
};

// Keeps up to five objects alive through one reference, e.g. for the duration of
// asynchronous work. Immutable after construction; each non-nil reference is released
// once, when the aggregator dies.
class TRefAggregator : public TInterfacedObject
{
public:
  TRefAggregator(const Ref<IInterface>& pRef, const Ref<IInterface>& pRef2, const Ref<IInterface>& pRef3,
                 const Ref<IInterface>& pRef4, const Ref<IInterface>& pRef5);

private:
  std::array<Ref<IInterface>, 5> fRefs;
};

// A cancellation indicator that forwards to another one and keeps a further object alive
// for as long as the work that holds the indicator. Without an indicator it reports that
// cancellation is requested. Immutable; any thread.
class TWrappedCancellationIndicatorWithRef : public TInterfacedObject, public virtual ICancellationIndicator
{
public:
  TWrappedCancellationIndicatorWithRef(Ref<ICancellationIndicator> pCancellationIndicator,
                                       Ref<IInterface> pKeepAliveRef);
  bool IsCancellationRequested() override;

private:
  const Ref<ICancellationIndicator> fCancellationIndicator;
  const Ref<IInterface> fKeepAliveRef;
};
