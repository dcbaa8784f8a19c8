// The contracts of the file-operation engine that the size tree calls: a scan root that
// supports file operations answers IRootOperations; the implementation for each kind of
// target sits above the size tree and is reached only through this interface.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.Streams.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "model/Qiv.Enumerators.Interfaces.h"

#include <cstdint>
#include <functional>

// Whether a stream may bring back the content of an item that the target keeps elsewhere
// (an offline or cloud file): NoRecall refuses, Always fetches it.
enum class TStreamRetrieval : std::uint8_t { NoRecall, Always };

// Asked before a command that the user picked runs: pContinue is true on entry; clearing it
// stops the command.
using TBeforeCommandEvent = std::function<void(const TShellCommand& pCommand, bool& pContinue)>;

// Answered by a root that supports file operations. Any thread.
//
// The commands have the answers of a target that runs none: CanInvoke is false and
// InvokeOperation raises ENotImplemented. Operations objects derive from
// TBaseRootOperations (fileops/), which gives the shared behaviour; a root that only
// checks existence may implement the two lookups alone.
class IRootOperations : public virtual IInterface
{
public:
  // Whether the item still exists on the target (for file-system roots: whether its path
  // exists). "[Files]" nodes are refused with EInvalidOperation.
  virtual bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) = 0;
  // A stream over the item's content; nil when there is none.
  virtual Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) = 0;

  // Runs pOperation on the items, in their order.
  virtual void InvokeOperation(const THierarchicalObjects& pObjects, const TShellCommand& pOperation);
  // Runs pOperation on one item.
  virtual void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation);
  // Whether pCommand may run on pObject (nil: on items of this target in general).
  virtual bool CanInvoke(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
  {
    (void)pCommand;
    (void)pObject;
    return false;
  }
};

inline void IRootOperations::InvokeOperation(const THierarchicalObjects& pObjects, const TShellCommand& pOperation)
{
  for (const Ref<IHierarchicalObject>& lObject : pObjects)
    InvokeOperation(lObject, pOperation);
}

inline void IRootOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  (void)pObject;
  throw ENotImplemented(pOperation.ToString(true) + QStringLiteral(" is not implemented in ") +
                        ClassNameOf(typeid(*this)));
}

// The operations object registered for the protocol prefix pProtocolPrefix ("IRootOperations"
// followed by the prefix; letter case ignored) serving pRoot; nil when none is registered.
inline Ref<IRootOperations> ResolveRootOperations(const QString& pProtocolPrefix, const Ref<IHierarchicalRoot>& pRoot)
{
  if (pProtocolPrefix.isEmpty())
    return nullptr;
  try {
    return TQivGlobalContainer::Resolve<IRootOperations>(pProtocolPrefix.toLower(), {QVariant::fromValue(pRoot)});
  } catch (const EContainerException&) {
    return nullptr;
  }
}
