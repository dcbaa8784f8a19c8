/*
 * Stores the references handed to the constructors, so each target stays alive with its holder,
 * and forwards the cancellation query.
 */
#include "core/containers/Qiv.Generics.h"

TRefAggregator::TRefAggregator(const Ref<IInterface>& pRef, const Ref<IInterface>& pRef2, const Ref<IInterface>& pRef3,
                               const Ref<IInterface>& pRef4, const Ref<IInterface>& pRef5)
    : fRefs{pRef, pRef2, pRef3, pRef4, pRef5}
{
}

TWrappedCancellationIndicatorWithRef::TWrappedCancellationIndicatorWithRef(
    Ref<ICancellationIndicator> pCancellationIndicator, Ref<IInterface> pKeepAliveRef)
    : fCancellationIndicator(std::move(pCancellationIndicator))
    , fKeepAliveRef(std::move(pKeepAliveRef))
{
}

bool TWrappedCancellationIndicatorWithRef::IsCancellationRequested()
{
  // The null test short-circuits, so a nil indicator is never dereferenced.
  return !fCancellationIndicator || fCancellationIndicator->IsCancellationRequested();
}
