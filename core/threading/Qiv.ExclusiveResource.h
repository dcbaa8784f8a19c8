// Exclusive resources: process-wide names that at most one piece of work holds at a time.
// The post-scan exports hold the name of their output file and the caption of their medium
// while they run, so that two exports never write one file at once and two exports of one
// medium never run side by side.
//
// A name is held from a successful TryAcquire until the last reference to the resource
// object goes. Names are compared exactly (letter case counts); an empty name is always
// free and its resource releases nothing. The table lives for the whole process.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.Threading.h"

#include <QString>
#include <functional>

class IExclusiveResource : public virtual IInterface
{
public:
  virtual QString GetID() = 0;
};

class IExclusiveResources : public virtual IInterface
{
public:
  // The reference count's Release stays visible beside the name's.
  using IInterface::Release;
  // True when pID was free and is now held (always true for an empty pID). Any thread.
  virtual bool TryReserve(const QString& pID) = 0;
  // Gives pID back; a name that is not held changes nothing. Any thread.
  virtual void Release(const QString& pID) = 0;
  // The held resource, or nullptr when pID is held already. Any thread.
  virtual Ref<IExclusiveResource> TryAcquire(const QString& pID) = 0;
};

class TExclusiveResources : public TInterfacedObject, public virtual IExclusiveResources
{
public:
  // The one table of the process, created on first use.
  static Ref<IExclusiveResources> Instance();

  using TInterfacedObject::Release;
  bool TryReserve(const QString& pID) override;
  void Release(const QString& pID) override;
  Ref<IExclusiveResource> TryAcquire(const QString& pID) override;
};

// Holds its name for as long as it lives.
class TExclusiveResource : public TInterfacedObject, public virtual IExclusiveResource
{
public:
  TExclusiveResource(const QString& pID, Ref<IExclusiveResources> pOwner);
  ~TExclusiveResource() override;

  QString GetID() override { return fID; }

private:
  const QString fID;
  const Ref<IExclusiveResources> fOwner;
};

// Runs a procedure once it holds up to two resource names.
class TWithResource
{
public:
  TWithResource() = delete;

  // Waits until it holds both names (both are taken in one step or none, so two items
  // that need the same names in opposite roles never block each other; it tries again
  // when a name is given back, at the latest after cRetryInterval ms, and makes no attempt
  // while paused), then runs the procedure: on its
  // own thread with pExecuteAsync, else on the main thread, waiting for it. Cancelled
  // while it waits, it ends without running the procedure. The names go back when it ends,
  // also when the procedure raised.
  class TWithResourceWorkItem : public TBasicWorkItem
  {
  public:
    TWithResourceWorkItem(std::function<void()> pProcedure, const QString& pResourceID1, const QString& pResourceID2,
                          bool pExecuteAsync, Ref<IInterface> pRef);
    void DoWork() override;

  private:
    enum class TReservation { Taken, Held, Cancelled, Paused };
    // Takes both names when both are free and the item is neither cancelled nor paused;
    // pReleases receives the count of names given back so far.
    TReservation TryReserveBoth(uint64_t& pReleases);
    // Waits for a name given back after pReleases; false when the item was cancelled
    // while it waited.
    bool SleepBeforeRetry(uint64_t pReleases);

    const std::function<void()> fProcedure;
    const QString fResourceID1;
    const QString fResourceID2;
    const bool fExecuteAsync;
    // Held only to keep objects alive while the item exists.
    const Ref<IInterface> fRef;
  };

  // The variant the program waits for before it ends.
  class TWithResourceWorkItemNonInteruptable : public TWithResourceWorkItem, public virtual INonInterruptable
  {
  public:
    using TWithResourceWorkItem::TWithResourceWorkItem;
  };

  static constexpr int32_t cRetryInterval = 2000;

  // With pWaitAsync the item is queued on the global pool and returned at once; otherwise
  // it runs (and waits for its names) on the calling thread before it is returned.
  static Ref<IWorkItem> Execute(std::function<void()> pProcedure, const QString& pResourceID1,
                                const QString& pResourceID2, bool pExecuteAsync, bool pUseNonInteruptable,
                                Ref<IInterface> pRef, bool pWaitAsync);
  // One name, queued on the global pool.
  static Ref<IWorkItem> Execute(std::function<void()> pProcedure, const QString& pResourceID, bool pExecuteAsync,
                                bool pUseNonInteruptable, Ref<IInterface> pRef);
};
