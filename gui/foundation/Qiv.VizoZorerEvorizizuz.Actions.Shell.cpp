/*
 * Runs a shell command on the selected items of a presenter and keeps the action's visible and
 * enabled state in step with that selection. UpdateTarget settles the cheap cases at once and
 * otherwise queues a work item that asks the root of the first selected item. The answer comes
 * back through DoWorkDone, so the enabled state may change after UpdateTarget has returned. The
 * selection age and the identity of the last checked item keep repeated updates from queuing the
 * same check again.
 */
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Shell.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionHandler.h"
#include "gui/foundation/Qiv.UI.Keyboard.h"
#include "model/Qiv.RootOperations.Interfaces.h"
#include "presenters/framework/Qiv.Presenter.Views.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"

#include <QPointer>
#include <cstdint>

// Asks the operations of the item's root whether they can run the command; the answer
// becomes the action's enabled state on the main thread, unless the check was cancelled
// or the action is gone by then.
class TQivShellCommandAction::TCheckOperationSupportWorkItem : public TBasicWorkItem
{
public:
  TCheckOperationSupportWorkItem(TQivShellCommandAction* pParentAction, const Ref<IHierarchicalObject>& pElement,
                                 const TShellCommand& pShellCommand, const Ref<ICancellationIndicator>& pCancellation)
      : TBasicWorkItem(pCancellation)
      , fParentAction(pParentAction)
      , fElement(pElement)
      , fShellCommand(pShellCommand)
  {
  }

  void DoWork() override
  {
    if (!fElement)
      throw EInvalidOperation(QStringLiteral("GetSelection() must not return elements that are nil."));
    if (reinterpret_cast<std::uintptr_t>(fElement.get()) == UINTPTR_MAX)
      throw EInvalidOperation(QStringLiteral("GetSelection() did not return valid elements, but $FFFFFFFFFFFFFF."));
    const Ref<IRootOperations> lOperations = Supports<IRootOperations>(fElement->GetRoot());
    if (!lOperations)
      return;
    // Delete also counts as supported when only the variant without undo is, because Execute
    // switches to that variant while Shift is held.
    fCheckResult = lOperations->CanInvoke(fShellCommand, nullptr) ||
                   (fShellCommand == saDelete && lOperations->CanInvoke(TShellCommand(saDeleteNoUndo), nullptr));
  }

protected:
  void DoWorkDone() override
  {
    if (fParentAction)
      fParentAction->setEnabled(fCheckResult);
  }

private:
  // Read on the main thread only (where the action lives and dies).
  const QPointer<TQivShellCommandAction> fParentAction;
  const Ref<IHierarchicalObject> fElement;
  const TShellCommand fShellCommand;
  // Stays false when the root offers no operations, which disables the action.
  bool fCheckResult = false;
};

TQivShellCommandAction::TQivShellCommandAction(QObject* pOwner)
    : TQivPresenterAction(pOwner)
{
}

TQivShellCommandAction::~TQivShellCommandAction()
{
  fCancellationToken.Reset();
}

// Answers true also when no presenter is found or the command failed with an Exception.
bool TQivShellCommandAction::Execute()
{
  // A window's own handler runs instead of the command.
  if (HasExecuteHandler())
    return TQivPresenterAction::Execute();
  const Ref<IUICommandInvokable> lInvokable = FindPresenter<IUICommandInvokable>();
  if (!lInvokable)
    return true;
  TShellCommand lCommand = fShellCommand;
  // Changes only the local copy, so the next run without Shift is a plain delete again.
  if (lCommand == saDelete && TKeyboard::ShiftKeyDown())
    lCommand = TShellCommand(saDeleteNoUndo);
  try {
    lInvokable->InvokeCommandOnSelected(lCommand);
  } catch (Exception& lError) {
    // A refusal the user asked for stays quiet; anything else is shown.
    if (!TExceptionHandler::DefaultExceptionHandler(lError, QString(), mlError))
      TDialog::ShowError(lError, QString(), false);
  }
  return true;
}

void TQivShellCommandAction::UpdateTarget()
{
  bool lVisible = isVisible();
  // In read-only mode a command outside this set, such as saDelete, is hidden and through lEnabled
  // also disabled without a check.
  if (lVisible && ReadOnlyMode())
    lVisible = fShellCommand.In(TShellActions{saOpen, saExplore, saProperties, saCopyPath});
  setVisible(lVisible);

  const Ref<IUICommandInvokable> lInvokable = FindPresenter<IUICommandInvokable>();
  const bool lEnabled = lVisible && lInvokable && lInvokable->GetSelectionCount() > 0;
  // A paste needs no check: what it takes is on the clipboard, not at the target.
  if (!lEnabled || fShellCommand == saPaste) {
    setEnabled(lEnabled);
    return;
  }
  const Ref<IFolderSelectable> lSelectable = Supports<IFolderSelectable>(lInvokable);
  if (!lSelectable) {
    setEnabled(lEnabled);
    return;
  }
  if (const Ref<ISelectionAge> lClock = Supports<ISelectionAge>(lInvokable)) {
    const int64_t lAge = lClock->GetSelectionAge();
    // With 5 remembered, an age of 5 returns here and keeps the enabled state; 6 goes on to a new
    // check.
    if (fLastSelectionAge > 0 && fLastSelectionAge >= lAge)
      return; // the last answer still holds
    fLastSelectionAge = lAge;
    // Must be cleared along with the disabling below: if the same item were still first, the
    // identity test would return early and the action would stay disabled.
    fLastCheckedSingleItem = nullptr;
    setEnabled(false);
  } else {
    fLastSelectionAge = 0;
  }
  const THierarchicalObjects lSelection = lSelectable->GetSelectedObjects();
  if (lSelection.isEmpty()) {
    fCancellationToken.Reset();
    fLastCheckedSingleItem = nullptr;
    return;
  }
  const Ref<IHierarchicalObject>& lFirst = lSelection.first();
  const void* lIdentity = lFirst ? static_cast<const void*>(ObjectIdentity(lFirst.get())) : nullptr;
  // A null first item never matches, so it reaches the work item, which throws for it.
  if (lFirst && lIdentity == fLastCheckedSingleItem)
    return;
  // Comes before the token is handed to the new check, so that it affects the earlier check and
  // not this one.
  fCancellationToken.Reset();
  fLastCheckedSingleItem = lIdentity;
  const Ref<IWorkItem> lCheck = Make<TCheckOperationSupportWorkItem>(this, lFirst, fShellCommand,
                                                                     Ref<ICancellationIndicator>(fCancellationToken));
  TWorkerPool::GlobalInstance()->AddWorkItem(lCheck, TPriority::Normal);
}

TShellAction TQivShellAction::ShellAction() const
{
  return ShellCommand().fCommand;
}

void TQivShellAction::SetShellAction(TShellAction pAction)
{
  SetShellCommand(TShellCommand(pAction));
  // The text is derived from the command just stored, so this has to follow SetShellCommand.
  setText(ShellCommand().ToString(true));
}
