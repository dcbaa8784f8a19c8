// An observer that forwards every notification to another observer without keeping it
// alive. An object subscribes itself through such a wrapper where a counted reference
// from the source's observer set back to the object would keep the object alive as long
// as the source.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"

// The target is not owned: the wrapper neither counts it nor learns when it ends. Its
// creator must unsubscribe the wrapper from the source before the target ends. A nil
// target ignores every notification. Immutable; any thread.
template <class T>
class TUnsafeObserver : public TInterfacedObject, public virtual IObserver<T>
{
public:
  explicit TUnsafeObserver(IObserver<T>* pObserver)
      : fObserver(pObserver)
  {
  }
  explicit TUnsafeObserver(const Ref<IObserver<T>>& pObserver)
      : fObserver(pObserver.get())
  {
  }

  void Update(const T& pValue, TElementOperation pOperation) override
  {
    if (fObserver)
      fObserver->Update(pValue, pOperation);
  }

private:
  IObserver<T>* const fObserver; // not owned
};
