/*
 * Routes a shell command over a selection that may span several roots. InvokeOperation first looks
 * for an engine operation and, if there is one, passes on the whole selection; otherwise
 * SplitByRoot groups the items, roots whose operations cannot run the command drop out, and
 * InvokeShare runs each group that is left. The shares report to one TShareEnds, which gathers
 * their items under a lock and calls the finish callback when its countdown reaches zero, so each
 * share has to report exactly once. CreateCommandInterceptor leads deletes from a root's context
 * menu back into the same path.
 */
#include "fileops/Qiv.RootOperations.Meta.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.ExceptionHandler.h"
#include "core/threading/ThreadPool.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "platform/Platform.Errors.h"

#include <functional>
#include <memory>
#include <mutex>

namespace {

// The engine operation of a command that the meta operations hand over whole, or
// NoOperation.
TFileOperationType EngineOperationOfCommand(const TShellCommand& pCommand)
{
  if (pCommand == saDelete)
    return DeleteOperation;
  if (pCommand == saDeleteNoUndo)
    return DeleteNoUndoOperation;
  // Only a command whose code is saUnknown is told apart by its name; any other built-in command
  // leaves here, whatever its text.
  if (pCommand.fCommand != saUnknown)
    return NoOperation;
  if (pCommand.Equals(QStringLiteral("compress")))
    return CompressOperation;
  if (pCommand.Equals(QStringLiteral("decompress")))
    return DeCompressOperation;
  if (pCommand.Equals(QStringLiteral("PASTE")))
    return PasteOperation;
  return NoOperation;
}

bool SameRootObject(const Ref<IHierarchicalRoot>& pLeft, const Ref<IHierarchicalRoot>& pRight)
{
  return ObjectIdentity(pLeft.get()) == ObjectIdentity(pRight.get());
}

// The finish callback of a command split by root: told once, on the thread of the share that
// ends last, of the items of the shares that ran through and of those that raised.
class TShareEnds
{
public:
  TShareEnds(TOnOperationFinishedEvent pOnFinished, qsizetype pShares)
      : fOnFinished(std::move(pOnFinished))
      , fRemaining(pShares)
  {
  }
  void Ended(const THierarchicalObjects& pObjects, bool pFailed)
  {
    TOnOperationFinishedEvent lOnFinished;
    {
      // The append and the countdown share one lock, so whoever brings the count to zero finds the
      // items of every share in the lists. With three shares the count goes 2, 1, 0 and only the
      // third caller gets past the return.
      std::lock_guard lGuard(fLock);
      (pFailed ? fFailed : fHandled).append(pObjects);
      if (--fRemaining > 0)
        return;
      // Moved out so that the callback runs after the lock is released and cannot block on it.
      lOnFinished = std::move(fOnFinished);
    }
    if (lOnFinished)
      lOnFinished(TFileOperationOptions::NoOperation(), fHandled, fFailed, false);
  }

private:
  std::mutex fLock;
  TOnOperationFinishedEvent fOnFinished; // guarded
  qsizetype fRemaining;                  // guarded
  THierarchicalObjects fHandled;         // guarded; read alone once the last share ended
  THierarchicalObjects fFailed;          // guarded; read alone once the last share ended
};

} // namespace

TMetaRootOperations::TMetaRootOperations(const Ref<IHierarchicalRoot>& pRoot,
                                         const TOnOperationFinishedEvent& pOnOperationFinished)
    : TBaseRootOperations(pRoot)
    , fOnOperationFinished(pOnOperationFinished)
{
}

TMetaRootOperations::TMetaRootOperations(const QVariantList& pArguments)
    : TBaseRootOperations(pArguments)
{
}

void TMetaRootOperations::Invoke(const Ref<IHierarchicalRoot>& pRoot, const THierarchicalObjects& pObjects,
                                 const TShellCommand& pOperation, const TOnOperationFinishedEvent& pOnOperationFinished)
{
  // The shares run on threads with their own copies and hold nothing of this object, so it may go
  // while they are still running.
  const Ref<TMetaRootOperations> lOperations = Make<TMetaRootOperations>(pRoot, pOnOperationFinished);
  lOperations->InvokeOperation(pObjects, pOperation);
}

bool TMetaRootOperations::IsAllScansFolder(const Ref<IHierarchicalObject>& pObject)
{
  if (!pObject)
    return false;
  const Ref<IHierarchicalRoot> lRoot = pObject->GetRoot();
  if (!lRoot || (lRoot->GetState() & rsVirtual) == 0)
    return false;
  const Ref<IHierarchicalElement> lRootFolder = lRoot->GetRootFolder();
  // Only the root folder itself counts; any other item of a virtual root is an ordinary item and
  // stays in a selection.
  return lRootFolder && ObjectIdentity(lRootFolder.get()) == ObjectIdentity(pObject.get());
}

TRootShares TMetaRootOperations::SplitByRoot(const THierarchicalObjects& pMultiObjects, bool pExpandFileGroups)
{
  TRootShares lShares;
  Ref<IHierarchicalRoot> lPreviousRoot;
  qsizetype lShare = -1;
  for (const Ref<IHierarchicalObject>& lObject : pMultiObjects) {
    if (!lObject)
      continue;
    const Ref<IHierarchicalRoot> lRoot = lObject->GetRoot();
    if (!lRoot || IsAllScansFolder(lObject))
      continue;
    // A run of items from one root reuses the last index; the list is searched only when the root
    // changes. Items of roots A, A, B, A give share 0 with the first, second and fourth item and
    // share 1 with the third.
    if (lShare < 0 || !SameRootObject(lRoot, lPreviousRoot)) {
      lShare = -1;
      for (qsizetype lIndex = 0; lIndex < lShares.size() && lShare < 0; ++lIndex)
        if (SameRootObject(lShares[lIndex].Root, lRoot))
          lShare = lIndex;
      if (lShare < 0) {
        lShares.append(TRootShare{lRoot, {}});
        lShare = lShares.size() - 1;
      }
      lPreviousRoot = lRoot;
    }
    // Taken after the append above, which may move the list's elements and would leave an earlier
    // reference dangling.
    THierarchicalObjects& lObjects = lShares[lShare].Objects;
    if (pExpandFileGroups && lObject->GetHierarchicalObjectType() == htFileCollection) {
      // Expanded in a list of its own, so the files land where the node stood in the selection
      // order.
      THierarchicalObjects lFiles{lObject};
      THierarchicalObjectsHelper::ExpandFileCollections(lFiles);
      lObjects.append(lFiles);
    } else {
      lObjects.append(lObject);
    }
  }
  return lShares;
}

void TMetaRootOperations::InvokeOperation(const THierarchicalObjects& pObjects, const TShellCommand& pOperation)
{
  const TFileOperationType lType = EngineOperationOfCommand(pOperation);
  if (lType != NoOperation) {
    Ref<IFileOperationEngine> lEngine;
    if (!TQivGlobalContainer::TryResolve(lEngine))
      throw EOSError::CreateFromCodeWithInfo(ERROR_NOT_SUPPORTED, pOperation.ToString(false));
    lEngine->Execute(pObjects, TFileOperationOptions::Create(QString(), lType, {}, KeepExisting, 0),
                     fOnOperationFinished);
    return;
  }
  // All shares are collected before one is started, because TShareEnds needs the final count;
  // counting while shares run could reach zero too early. File groups stay unexpanded, so each
  // share holds at least the item that opened it, as InvokeShare demands.
  QList<std::pair<Ref<IRootOperations>, THierarchicalObjects>> lShares;
  for (const TRootShare& lShare : SplitByRoot(pObjects, false)) {
    Ref<IRootOperations> lOperations = Supports<IRootOperations>(lShare.Root);
    if (lOperations && lOperations->CanInvoke(pOperation, nullptr))
      lShares.append({std::move(lOperations), lShare.Objects});
  }
  // With no share there is nobody to count down, so the callback is told here. Items of roots that
  // cannot run the command appear in neither list.
  if (lShares.isEmpty()) {
    if (fOnOperationFinished)
      fOnOperationFinished(TFileOperationOptions::NoOperation(), {}, {}, false);
    return;
  }
  std::function<void(const THierarchicalObjects&, bool)> lOnShareEnded;
  if (fOnOperationFinished) {
    // Each share's callback holds a reference, which keeps the counter alive until the last thread
    // is done with it.
    const auto lEnds = std::make_shared<TShareEnds>(fOnOperationFinished, lShares.size());
    lOnShareEnded = [lEnds](const THierarchicalObjects& pObjects, bool pFailed) { lEnds->Ended(pObjects, pFailed); };
  }
  for (const auto& [lOperations, lObjects] : std::as_const(lShares))
    InvokeShare(lOperations, lObjects, pOperation, lOnShareEnded);
}

void TMetaRootOperations::InvokeShare(const Ref<IRootOperations>& pRootOperations, const THierarchicalObjects& pObjects,
                                      const TShellCommand& pOperation,
                                      const std::function<void(const THierarchicalObjects&, bool)>& pOnEnded)
{
  if (pObjects.isEmpty())
    throw EInvalidArgumentValue(QStringLiteral("The passed pObjects must not be empty"));
  if ((pOperation == saCopy || pOperation == saCut) && pOperation.Destination.isEmpty()) {
    const bool lFailed = TExceptionHandler::HandleDefaultExceptions(
        [&] { pRootOperations->InvokeOperation(pObjects, pOperation); }, QString(), mlError);
    if (pOnEnded)
      pOnEnded(pObjects, lFailed);
    return;
  }
  // Everything is captured by value: the caller's share list may be gone before the thread gets to
  // run.
  TCOMThread::Run(
      [pRootOperations, pObjects, pOperation, pOnEnded] {
        bool lFailed = false;
        try {
          pRootOperations->InvokeOperation(pObjects, pOperation);
        } catch (Exception& lError) {
          // A handled error falls through to the common report below, with this flag putting the
          // items among the failed ones.
          lFailed = true;
          TExceptionHandler::DefaultExceptionHandler(lError, QString(), mlError);
        } catch (...) {
          // Reported before the rethrow, which skips the report below; without it the countdown
          // would never reach zero and the finish callback would stay silent.
          if (pOnEnded)
            pOnEnded(pObjects, true);
          throw;
        }
        if (pOnEnded)
          pOnEnded(pObjects, lFailed);
      },
      pRootOperations, pOperation != saDefault && pOperation != saOpen);
}

// This form does not tell the finish callback, whether or not the item's operations ran.
void TMetaRootOperations::InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation)
{
  if (!pObject)
    return;
  if (const Ref<IRootOperations> lOperations = Supports<IRootOperations>(pObject->GetRoot()))
    lOperations->InvokeOperation(pObject, pOperation);
}

bool TMetaRootOperations::CheckIfValid(const Ref<IHierarchicalObject>& pObject)
{
  // A null item takes the same way as a root without operations and raises too.
  const Ref<IRootOperations> lOperations = pObject ? Supports<IRootOperations>(pObject->GetRoot()) : nullptr;
  if (!lOperations)
    throw EInvalidCast(QStringLiteral("The root of the item has no root operations"));
  return lOperations->CheckIfValid(pObject);
}

bool TMetaRootOperations::SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject)
{
  if (!pObject)
    return false;
  const Ref<IRootOperations> lOperations = Supports<IRootOperations>(pObject->GetRoot());
  if (!lOperations || dynamic_cast<TMetaRootOperations*>(lOperations.get()))
    return false;
  return lOperations->CanInvoke(pCommand, pObject);
}

TBeforeCommandEvent TMetaRootOperations::CreateCommandInterceptor(const THierarchicalObjects& pObjects,
                                                                  const TBeforeCommandEvent& pBeforeCommand)
{
  // The interceptor reads these fields when a command arrives, so a later call on the same object
  // also changes the selection that an earlier interceptor deletes.
  fObjects = pObjects;
  fBeforeCommand = pBeforeCommand;
  // The reference keeps this object alive for as long as the menu holds the callback.
  const Ref<TMetaRootOperations> lSelf(this);
  return [lSelf](const TShellCommand& pCommand, bool& pContinue) {
    if (!lSelf->DoBeforeCommand(pCommand)) {
      pContinue = false; // the view refused: the command does not run
      return;
    }
    if (pCommand == saDelete || pCommand == saDeleteNoUndo) {
      // Cleared before the delete starts, so the root does not run it as well even if the call
      // below raises. Other commands leave pContinue as it came in.
      pContinue = false;
      lSelf->InvokeOperation(lSelf->fObjects, pCommand);
    }
  };
}
