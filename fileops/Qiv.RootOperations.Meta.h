// TMetaRootOperations: the operations object of views that show items of several roots at
// once, and of the combined root of all scans ("virtual"). It answers for each item through
// the item's own root's operations, hands whole-selection deletes, compress, decompress and
// paste to the file-operation engine (IFileOperationEngine from the container), and splits
// other commands by root, running each root's share on a thread of its own (copy and cut
// without a destination, which use the clipboard, on the calling thread).
//
// SplitByRoot groups a selection by root; the engine uses it too.
#pragma once

#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "fileops/Qiv.VizoZorerEvorizizuz.RootOperations.Base.h"

#include <QList>
#include <functional>

// One root's share of a selection: its items in selection order.
struct TRootShare
{
  Ref<IHierarchicalRoot> Root;
  THierarchicalObjects Objects;
};
using TRootShares = QList<TRootShare>;

class TMetaRootOperations : public TBaseRootOperations
{
public:
  TMetaRootOperations(const Ref<IHierarchicalRoot>& pRoot, const TOnOperationFinishedEvent& pOnOperationFinished);
  // The container's form: the root first, if any; no finish callback.
  explicit TMetaRootOperations(const QVariantList& pArguments);

  // Makes a TMetaRootOperations and runs InvokeOperation (pObjects, pOperation) on it.
  static void Invoke(const Ref<IHierarchicalRoot>& pRoot, const THierarchicalObjects& pObjects,
                     const TShellCommand& pOperation, const TOnOperationFinishedEvent& pOnOperationFinished);
  // The items grouped by root, roots in the order of their first item. Items without root
  // and the all-scans folder are left out; with pExpandFileGroups a "[Files]" node is
  // replaced by its files.
  static TRootShares SplitByRoot(const THierarchicalObjects& pMultiObjects, bool pExpandFileGroups);
  // Whether pObject is the root folder of a root that combines all scans.
  static bool IsAllScansFolder(const Ref<IHierarchicalObject>& pObject);

  // Delete, delete without undo, "compress", "decompress" and "PASTE" go to the engine;
  // any other command to the operations of each root that can run it. The finish callback
  // is told once: by the engine, or after the last root's share ended (on that share's
  // thread; the items of the shares that raised as failed, nothing of cancellation), or at
  // once when no root can run the command.
  void InvokeOperation(const THierarchicalObjects& pObjects, const TShellCommand& pOperation) override;
  // The item's root operations run it on this thread; nothing without them.
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;
  // The item's root operations answer; a root without them raises EInvalidCast.
  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override;
  // True when the item's root operations (not themselves meta ones) can run the command.
  bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) override;

  // The callback that a root's context menu calls before it runs a command: the view's
  // callback is asked first and a refusal stops the command; a delete never runs in the
  // root's operations but goes to the engine with the selection of the menu (pObjects).
  TBeforeCommandEvent CreateCommandInterceptor(const THierarchicalObjects& pObjects,
                                               const TBeforeCommandEvent& pBeforeCommand);

protected:
  // Runs one root's share: on this thread for the clipboard commands (errors through the
  // default exception handling), else on a new thread; pObjects must not be empty. pOnEnded
  // (may be empty) hears when the share has run, with pObjects and whether it raised.
  virtual void InvokeShare(const Ref<IRootOperations>& pRootOperations, const THierarchicalObjects& pObjects,
                           const TShellCommand& pOperation,
                           const std::function<void(const THierarchicalObjects&, bool)>& pOnEnded);

private:
  TOnOperationFinishedEvent fOnOperationFinished;
};
