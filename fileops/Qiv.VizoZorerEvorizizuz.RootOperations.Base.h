// TBaseRootOperations: the base of every root's operations object (IRootOperations). It
// holds what all kinds of target share: the command test, the before-command callback of a
// context menu, copying item paths, unique target names, and NotifyViaRoot, through which
// file operations tell the size tree what they changed (also from worker threads).
//
// The clipboard, which other parts of the program provide, comes from the global container
// (IRootOperationsClipboard); without one a copy of paths or items raises
// ENotSupportedException. A delete without undo is asked of the user with the file
// operations' question (ConfirmDeleteWithoutUndo), the one the engine asks too; one that
// is not confirmed is refused as cancelled (1223).
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "model/Qiv.RootOperations.Interfaces.h"

#include <QString>
#include <QVariantList>
#include <functional>

// The clipboard as the root operations use it: text, optionally marked for moving, or
// local files in the forms the desktop's file managers paste. Main thread.
class IRootOperationsClipboard : public virtual IInterface
{
public:
  virtual void SetText(const QString& pText, bool pMarkForMove) = 0;
  // The local paths as files to be copied, or moved when pCut is set.
  virtual void SetFiles(const QStringList& pPaths, bool pCut) = 0;
};

class TBaseRootOperations : public TInterfacedObject, public virtual IRootOperations
{
public:
  // pRoot may be nil.
  explicit TBaseRootOperations(const Ref<IHierarchicalRoot>& pRoot);
  // The container's form: the root is the first argument (a Ref<IHierarchicalRoot>), if any.
  explicit TBaseRootOperations(const QVariantList& pArguments);

  // True without root; else whether the root is modifiable.
  virtual bool CanModify();
  // The menu caption of the action, with its accelerator.
  virtual QString GetActionCaption(TShellAction pAction);
  // NotifyViaRoot (item, tvoRemove) for each item.
  virtual void NotifyObjectsRemoved(const THierarchicalObjects& pObjects);
  // Copy-path, copy and cut without destination go to the clipboard (copy and cut of local
  // items as files, of other items as their paths' text); a delete without undo
  // is confirmed first (a refusal raises EOSError 1223); anything else runs item by item.
  void InvokeOperation(const THierarchicalObjects& pObjects, const TShellCommand& pOperation) override;
  // Copy-path and copy without destination go to the clipboard; default and properties do
  // nothing; any other command raises ENotImplemented.
  void InvokeOperation(const Ref<IHierarchicalObject>& pObject, const TShellCommand& pOperation) override;
  // True, but a "[Files]" node raises EInvalidOperation; descendants add their test after it.
  bool CheckIfValid(const Ref<IHierarchicalObject>& pObject) override;
  // False here.
  virtual bool SupportsCommand(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject);
  // Nil here.
  Ref<IStream> GetStream(const Ref<IHierarchicalObject>& pObject, TStreamRetrieval pRetrieval) override;
  // Copy-path always; any other command when CanModify and SupportsCommand.
  bool CanInvoke(const TShellCommand& pCommand, const Ref<IHierarchicalObject>& pObject) final;

  // True without callback; else the callback's answer (its continue flag starts true).
  bool DoBeforeCommand(const TShellCommand& pCommand);
  // Whether the user lets the items be deleted for good: the file operations' question
  // (TFileOperationDialogs::ShowDeleteConfirmation; a run without windows answers yes).
  static bool ConfirmDeleteWithoutUndo(const THierarchicalObjects& pObjects);
  void SetBeforeCommand(const TBeforeCommandEvent& pBeforeCommand) { fBeforeCommand = pBeforeCommand; }
  const Ref<IHierarchicalRoot>& GetRoot() const { return fRoot; }

  // pPath when no item is there by pRootOperations' CheckIfValid; else " - Copy" before the
  // extension (at most 32 characters), then " - Copy 2", " - Copy 3", ...
  static QString GetUniquePath(const QString& pPath, const Ref<IRootOperations>& pRootOperations);
  // The same, with the names pAlsoTaken answers true for counted as taken too.
  static QString GetUniquePath(const QString& pPath, const Ref<IRootOperations>& pRootOperations,
                               const std::function<bool(const QString&)>& pAlsoTaken);
  QString GetUniquePath(const QString& pPath);
  // pFolder (with a "/" added unless it is empty or ends in one) and the file name of
  // pSourcePath, made unique.
  QString GetUniqueTargetPath(const QString& pSourcePath, const QString& pFolder);

  // The full paths of the items (credentials taken out of URLs), separated by CR LF.
  static QString PathListText(const THierarchicalObjects& pObjects);

  // Tells the size tree that pObject was added, removed or changed (tvoAdd, tvoRemove,
  // tvoChanged). Any thread.
  static void NotifyViaRoot(const Ref<IHierarchicalObject>& pObject, TElementOperation pOperation);
  // The same for a path, in every open root that holds it (the scan roots of the
  // container's IScanRoots); a path not in a root changes the parents the root holds.
  static void NotifyViaRoot(const QString& pPath, TElementOperation pOperation);

protected:
  // Puts the text on the clipboard through the container's IRootOperationsClipboard.
  static void SetClipboardText(const QString& pText, bool pMarkForMove);
  // Puts the items on that clipboard to be copied or, with pCut, moved: as files when every
  // path is a local one, else as the text of PathListText.
  static void SetClipboardItems(const THierarchicalObjects& pObjects, bool pCut);

  THierarchicalObjects fObjects;        // the items of the last context menu
  Ref<IHierarchicalRoot> fRoot;         // the root served; may be nil
  TShellCommand fOperation = saDefault; // the command last chosen in a context menu
  TBeforeCommandEvent fBeforeCommand;   // the callback of the last context menu
};
