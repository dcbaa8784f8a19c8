#include "core/threading/Qiv.ClaimedWork.h"

#include "core/threading/Qiv.Threading.h"

#include <algorithm>
#include <exception>
#include <memory>

namespace {

// The pieces of one RunPieces call, shared with the workers it asked to help: a worker
// that starts after the call returned still finds it, with every piece taken.
struct TPieces
{
  // The caller's routine: used only between the claim of a piece and the count of its end,
  // which the caller waits for.
  const std::function<void(size_t)>* Piece = nullptr;
  size_t Count = 0;
  std::atomic<size_t> Next{0};
  std::mutex Lock;
  std::condition_variable AllEnded;
  size_t Ended = 0;         // guarded by Lock
  std::exception_ptr Error; // guarded by Lock

  // Runs pieces until none is left to take; the one that ends the last wakes the caller.
  void RunSome()
  {
    size_t lEnded = 0;
    std::exception_ptr lError;
    for (size_t lIndex; (lIndex = Next.fetch_add(1, std::memory_order_relaxed)) < Count; ++lEnded) {
      try {
        (*Piece)(lIndex);
      } catch (...) {
        if (!lError)
          lError = std::current_exception();
      }
    }
    if (lEnded == 0)
      return;
    std::lock_guard lGuard(Lock);
    if (lError && !Error)
      Error = std::move(lError);
    Ended += lEnded;
    if (Ended == Count)
      AllEnded.notify_all();
  }
};

} // namespace

void RunPieces(IWorkerThreadPool* pPool, size_t pCount, int pHelpers, const std::function<void(size_t)>& pPiece)
{
  if (pCount == 0)
    return;
  const auto lPieces = std::make_shared<TPieces>();
  lPieces->Piece = &pPiece;
  lPieces->Count = pCount;
  const size_t lHelpers = pPool ? std::min(size_t(std::max(pHelpers, 0)), pCount - 1) : 0;
  if (lHelpers > 0) {
    IWorkItems lItems;
    lItems.reserve(lHelpers);
    for (size_t lHelper = 0; lHelper < lHelpers; ++lHelper) {
      const Ref<TAsyncProcedure> lItem = Make<TAsyncProcedure>([lPieces] { lPieces->RunSome(); });
      // Nothing to tell the main thread when a helper is done.
      lItem->SetFireOnWorkDoneSynchronized(false);
      lItems.push_back(Ref<IWorkItem>(lItem));
    }
    try {
      pPool->AddWorkItems(lItems, TPriority::Normal);
    } catch (const Exception&) {
      // A pool that is ending takes no work: the caller runs every piece.
    }
  }
  lPieces->RunSome();
  std::exception_ptr lError;
  {
    std::unique_lock lGuard(lPieces->Lock);
    lPieces->AllEnded.wait(lGuard, [&] { return lPieces->Ended == pCount; });
    // Taken out of the shared pieces: a helper that lets them go later must not be the one
    // to free the exception the caller is handling.
    lError = std::move(lPieces->Error);
  }
  if (lError)
    std::rethrow_exception(lError);
}
