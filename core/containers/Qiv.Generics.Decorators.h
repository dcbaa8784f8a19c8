// Decorators: an object that wraps another one, held through interface T, and answers as
// that object for every interface it does not implement itself; and views, small objects
// made on query that answer an interface on behalf of their owner (so that objects that
// exist by the million need not derive from every interface they answer).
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

// A view object that answers interfaces on behalf of its owner: queries for the
// interfaces the view derives from come to the view, every other query (IInterface
// included, so identity stays with the owner) goes to the owner. The view holds a counted
// reference to the owner and lives as long as somebody holds the view. Any thread.
template <class TOwner, CInterface... TInterfaces>
class TOwnerView : public TInterfacedObject, public virtual TInterfaces...
{
public:
  explicit TOwnerView(TOwner* pOwner)
      : fOwner(pOwner)
  {
  }

  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override
  {
    if (!pQuery.Is<IInterface>())
      if (void* lOwn = pQuery.Cast(this))
        return lOwn;
    return fOwner->QueryInterface(pQuery);
  }

protected:
  TOwner& Owner() const noexcept { return *fOwner; }

private:
  const Ref<TOwner> fOwner;
};

// Makes a view of class TView on pOwner (with pArgs after the owner, for a view that
// carries an object along) and answers pQuery from it, for QueryInterface overrides (which
// may not throw): nullptr when the view cannot be made or does not answer. The view
// answered holds no reference yet; the asker takes the first one (Supports does), and the
// view dies with the asker's last reference.
template <class TView, class TOwner, class... TArgs>
void* QueryView(TOwner* pOwner, const TInterfaceQuery& pQuery, TArgs&&... pArgs) noexcept
{
  try {
    TView* lView = CreateObject<TView>(pOwner, std::forward<TArgs>(pArgs)...);
    if (void* lResult = static_cast<TInterfacedObject*>(lView)->QueryInterface(pQuery))
      return lResult;
    Ref<TView> lDropped(lView); // frees the view nobody asked for
    return nullptr;
  } catch (...) {
    return nullptr;
  }
}
