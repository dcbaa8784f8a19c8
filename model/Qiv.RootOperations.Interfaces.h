// The contracts of the file-operation engine that the size tree calls: a scan root that
// supports file operations answers IRootOperations; the implementation for each kind of
// target sits above the size tree and is reached only through this interface.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/files/Qiv.Streams.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <cstdint>

// Whether a stream may bring back the content of an item that the target keeps elsewhere
// (an offline or cloud file): NoRecall refuses, Always fetches it.
enum class TStreamRetrieval : std::uint8_t { NoRecall, Always };

// Answered by a root that supports file operations. Any thread.
class IRootOperations : public virtual IInterface
{
public:
  // Whether the item still exists on the target (for file-system roots: whether its path
  // exists). "[Files]" nodes are refused with EInvalidOperation.
  virtual bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) = 0;
  // A stream over the item's content; nil when there is none.
  virtual Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) = 0;
};
