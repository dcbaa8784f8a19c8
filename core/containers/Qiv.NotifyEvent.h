// Closures as plain events: TNotifyEventWrapper turns a procedure into a TNotifyEvent,
// the handler type of click, change and end-of-update events.
#pragma once

#include "core/base/Qiv.Core.h"

#include <functional>
#include <type_traits>
#include <utility>

// A handler that receives the sending object.
template <class T2>
using TNotifyEventHandler = std::function<void(T2* Sender)>;

// Holds the closure(s) of one produced event; every copy of that event shares the one
// wrapper (and so the one closure), which lives as long as the last copy. T1 is the
// result type of a function closure, T2 the class of the sending object. DoEvent runs on
// the thread that fires the event and takes no lock; FromProc and FromSenderProc may be
// called from any thread.
template <class T1, class T2>
requires std::is_base_of_v<TObject, T2>
class TNotifyEventWrapper : public TInterfacedObject
{
public:
  // An event that runs pProc and ignores the sender.
  static TNotifyEvent FromProc(std::function<void()> pProc)
  {
    Ref<TNotifyEventWrapper> lWrapper = Make<TNotifyEventWrapper>();
    lWrapper->fClosureNoParam = std::move(pProc);
    return AsEvent(std::move(lWrapper));
  }
  // An event that runs pProc with the sender (nil when the sender is not a T2).
  static TNotifyEvent FromSenderProc(std::function<void(T2*)> pProc)
  {
    Ref<TNotifyEventWrapper> lWrapper = Make<TNotifyEventWrapper>();
    lWrapper->fClosureObjectParam = std::move(pProc);
    return AsEvent(std::move(lWrapper));
  }

  // The dispatch: the sender procedure, else the plain procedure, else the function
  // (its result dropped). With no closure set it does nothing. An exception from the
  // closure reaches the code that fired the event.
  void DoEvent(TObject* Sender) const
  {
    if (fClosureObjectParam)
      fClosureObjectParam(dynamic_cast<T2*>(Sender));
    else if (fClosureNoParam)
      fClosureNoParam();
    else if (fFuncNoParam)
      static_cast<void>(fFuncNoParam());
  }

private:
  static TNotifyEvent AsEvent(Ref<TNotifyEventWrapper> pWrapper)
  {
    return [pWrapper](TObject* Sender) { pWrapper->DoEvent(Sender); };
  }

  std::function<void(T2*)> fClosureObjectParam;
  std::function<void()> fClosureNoParam;
  std::function<T1()> fFuncNoParam;
};
