// The shell verb actions: one shell command (open, properties, delete, copy as path, paste,
// compress, decompress or any named verb) run on what a presenter of the window has
// selected, through the presenter's own command invocation (IUICommandInvokable).
//
// Whether the command can run depends on the scan target of the selection (a local folder,
// an archive, a remote store), and asking the target may be slow: the action asks on the
// global worker pool, once per change of the selection (the presenter's selection clock,
// ISelectionAge, and the identity of the first selected item), and takes the answer as its
// enabled state when the check ends. A newer selection cancels the pending check. Only the
// first selected item's target is asked; a paste is never checked.
//
// Threads: the actions live on the main thread; the check runs on a worker and touches
// only its own copy of the command, the item and the item's root operations.
#pragma once

#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "core/threading/Qiv.Threading.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"

#include <functional>

class TQivShellCommandAction : public TQivPresenterAction
{
  Q_OBJECT
  // The command as its verb text; a caption or verb of a fixed command names that command,
  // any other text is a free verb.
  Q_PROPERTY(QString Verb READ Verb WRITE SetVerb)

public:
  explicit TQivShellCommandAction(QObject* pOwner = nullptr);
  // Cancels the pending check.
  ~TQivShellCommandAction() override;

  // The command's text without accelerators.
  QString Verb() const { return fShellCommand.ToString(false); }
  void SetVerb(const QString& pVerb) { fShellCommand = TShellCommand(pVerb); }
  const TShellCommand& ShellCommand() const { return fShellCommand; }

  // Runs the command on the presenter's selection (the execute handler instead, when one is
  // set); a delete becomes a delete without undo while Shift is held down. True also when
  // there is no presenter (nothing to run).
  bool Execute() override;

protected:
  // Read-only mode hides what changes the disk (only open, explore, properties and copy
  // path stay); enabled by a selection, then by the background check (see the top).
  void UpdateTarget() override;
  void SetShellCommand(const TShellCommand& pCommand) { fShellCommand = pCommand; }

private:
  class TCheckOperationSupportWorkItem;

  // The selection clock's value at the last check; 0 when the presenter has no clock.
  int64_t fLastSelectionAge = 0;
  CancellationToken fCancellationToken;
  // The first selected item of the last check, by address only: never dereferenced.
  const void* fLastCheckedSingleItem = nullptr;
  TShellCommand fShellCommand;
};

// A shell verb action over a fixed command, captioned with the command's caption.
class TQivShellAction : public TQivShellCommandAction
{
  Q_OBJECT

public:
  using TQivShellCommandAction::TQivShellCommandAction;

  // The fixed command; saUnknown for a free verb.
  TShellAction ShellAction() const;
  // The command becomes pAction and the caption its caption with accelerators.
  void SetShellAction(TShellAction pAction);
};
