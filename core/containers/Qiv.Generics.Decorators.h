// Decorators: an object that wraps another one, held through interface T, and answers as
// that object for every interface it does not implement itself.
#pragma once

#include "core/base/Qiv.Core.h"

#include <utility>

// Queries are answered first by the decorator (any interface the most derived class
// implements, IInterface included, so identity stays with the decorator: two decorators
// of one object are two identities), then by the decorated object. An interface handed
// out by the decorated object belongs to it and is counted on it, not on the decorator;
// queries made on it never come back to the decorator.
//
// The decorated object is fixed for the decorator's life (it may be nil; then only the
// decorator's own interfaces are answered). References may be taken and dropped on any
// thread.
template <CInterface T>
class TInterfaceDecorator : public TInterfacedObject
{
public:
  explicit TInterfaceDecorator(Ref<T> pDecoratedObject)
      : fDecoratedObject(std::move(pDecoratedObject))
  {
  }

  const Ref<T>& DecoratedObject() const noexcept { return fDecoratedObject; }

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (void* lOwn = TInterfacedObject::QueryInterface(pQuery))
      return lOwn;
    return fDecoratedObject ? fDecoratedObject->QueryInterface(pQuery) : nullptr;
  }

protected:
  const Ref<T> fDecoratedObject;
};

// A decorator carrying one value along with the decorated object. Data is read and
// written without a lock: an owner that replaces it while other threads read it must
// coordinate them itself.
template <CInterface T, class TData>
class TDataInterfaceDecorator : public TInterfaceDecorator<T>
{
public:
  TDataInterfaceDecorator(Ref<T> pDecoratedObject, TData pData)
      : TInterfaceDecorator<T>(std::move(pDecoratedObject))
      , fData(std::move(pData))
  {
  }

  const TData& Data() const noexcept { return fData; }
  void SetData(TData pData) { fData = std::move(pData); }

private:
  TData fData;
};
