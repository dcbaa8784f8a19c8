// A program the worker pool tests start. One item on the process-wide pool leaves a value in
// Qt's thread storage of its worker, as a worker that draws text leaves its font cache there;
// then the program destroys its application object without ending the pool itself. It prints
// "released" and ends with 0 when Qt had freed the value by the time the application object
// was gone (the worker ended while Qt's globals existed), "held" and 1 when not, and 2 when
// the item did not run.
#include "core/threading/Qiv.Threading.h"

#include <QCoreApplication>
#include <QThreadStorage>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

namespace {

std::atomic<bool> gReleased{false};

struct TThreadKeptValue
{
  ~TThreadKeptValue() { gReleased.store(true); }
};

// Made on the worker's first use, after the pool, as Qt makes its font cache's storage.
QThreadStorage<TThreadKeptValue*>& ThreadKeptValues()
{
  static QThreadStorage<TThreadKeptValue*> sValues;
  return sValues;
}

} // namespace

int main(int argc, char** argv)
{
  auto lApplication = std::make_unique<QCoreApplication>(argc, argv);
  std::promise<void> lKept;
  {
    Ref<TAsyncProcedure> lItem = TAsyncProcedure::CreateNoAdd([&lKept] {
      ThreadKeptValues().setLocalData(new TThreadKeptValue);
      lKept.set_value();
    });
    lItem->SetFireOnWorkDoneSynchronized(false); // nothing waits in the main thread's queue
    TWorkerPool::GlobalInstance()->AddWorkItem(Ref<IWorkItem>(lItem), TPriority::Normal);
  }
  if (lKept.get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::puts("not run");
    return 2;
  }
  lApplication.reset();
  const bool lReleased = gReleased.load();
  std::puts(lReleased ? "released" : "held");
  return lReleased ? 0 : 1;
}
