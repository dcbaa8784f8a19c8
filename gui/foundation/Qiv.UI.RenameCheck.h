// The check before an in-place rename starts: whether the item's root can rename it (its
// IRootOperations answer CanInvoke for saRename). A root may be slow to answer (a network
// share, a stalled mount), so the check runs as a future on the process-wide pool and the
// main thread waits for it at most cRenameCheckTimeout ms, woken by the future's end. An
// answer that is late, cancelled or failed refuses the edit; the check then runs to its end
// on the pool and its answer is dropped.
//
// Threads: RenameCheckAllows is called on the main thread; the check itself runs on a pool
// thread and must never wait for the main thread.
#pragma once

#include "model/Qiv.Enumerators.Interfaces.h"

#include <cstdint>
#include <functional>

// Whether pObject may be renamed; called on a pool thread.
using TRenameCheck = std::function<bool(const Ref<IHierarchicalObject>&)>;

// The longest wait for the rename check, in ms.
inline constexpr uint64_t cRenameCheckTimeout = 3000;

// The check of the item's root: a TMetaRootOperations without root asked CanInvoke for
// saRename on pObject; a nil object is refused.
bool CanRenameThroughRoot(const Ref<IHierarchicalObject>& pObject);

// Runs pCheck (CanRenameThroughRoot when empty) for pObject on the pool and waits at most
// pTimeout ms: true only when it finished within that time with true.
bool RenameCheckAllows(const Ref<IHierarchicalObject>& pObject, const TRenameCheck& pCheck = {},
                       uint64_t pTimeout = cRenameCheckTimeout);
