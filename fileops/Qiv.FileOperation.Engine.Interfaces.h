// The file-operation engine as the root operations call it: one request over a selection,
// run in the background, with a callback at its end. The engine registers its
// implementation in the global container; the meta root operations resolve it when they
// hand a whole-selection delete, compress, decompress or paste over.
#pragma once

#include "core/base/Qiv.Core.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.FileOperationOptions.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <functional>

// Fired once at the end of an operation: the request, the items handled, the items that
// failed, and whether it was cancelled.
using TOnOperationFinishedEvent =
    std::function<void(const TFileOperationOptions& pOptions, const THierarchicalObjects& pHandled,
                       const THierarchicalObjects& pFailed, bool pCancelled)>;

class IFileOperationEngine : public virtual IInterface
{
public:
  // Queues the operation and returns; pOnFinished (may be empty) is called at its end.
  virtual void Execute(const THierarchicalObjects& pObjects, const TFileOperationOptions& pOptions,
                       const TOnOperationFinishedEvent& pOnFinished) = 0;
};
