// Shell commands: the fixed actions with their verbs and captions, and TShellCommand, the
// value passed whenever views, file operations and shell items ask each other to run a
// verb. Plain values; any thread. Captions are user-visible texts (ResStr).
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/shell/Qiv.Shell.Types.Enums.h"

#include <QString>

// The verb of a fixed action. saUnknown raises EInvalidOperation.
QString ShellActionToVerb(TShellAction pAction);
// The caption of a fixed action; without accelerators every "&" is removed. An ordinal
// outside the table (saUnknown included) raises EInvalidOperation.
QString ShellActionToCaption(TShellAction pAction, bool pWithAccelerators = true);
// The first action from saDefault to saGoUp whose caption with accelerators, or else
// whose verb, equals pText ignoring case. None: raises EInvalidCast.
TShellAction StringToShellAction(const QString& pText);
// True when StringToShellAction of pText gives pAction; never raises.
bool IsShellActionVerb(TShellAction pAction, const QString& pText);

struct TShellCommand
{
  TShellAction fCommand = saUnknown;
  // Filled from the table for a fixed command; the given text for saUnknown.
  QString fVerb;
  // A path that goes with the command; the working folder when a file is opened.
  QString Destination;
  TOperationOptions OperationOptions = DefaultOptions();

  // {soAllowUndo, soNoConfirmMkDir, soAsync}.
  static constexpr TOperationOptions DefaultOptions() noexcept
  {
    return TOperationOptions{soAllowUndo, soNoConfirmMkDir, soAsync};
  }

  TShellCommand() = default;
  static TShellCommand Create(TShellAction pCommand, const QString& pDestination = QString());
  // Implicit from an action: Create with an empty destination.
  TShellCommand(TShellAction pCommand);
  // Implicit from a verb: the fixed action that the text names (StringToShellAction),
  // else saUnknown; the verb is the text as given.
  TShellCommand(const QString& pCommand);

  operator TShellAction() const noexcept { return fCommand; }
  // The verb: fVerb, or the fixed action's verb while fVerb is still empty.
  QString ToCommand() const;
  explicit operator QString() const { return ToCommand(); }
  // A fixed command's caption; for saUnknown the verb with "&" in front when
  // pWithAccelerators, each "_" shown as a blank.
  QString ToString(bool pWithAccelerators) const;

  bool In(const TShellActions& pActions) const noexcept { return pActions.Contains(fCommand); }
  // The verb equals pCommand ignoring case.
  bool Equals(const QString& pCommand) const;
  // Left saUnknown: verbs equal ignoring case; otherwise the two fCommand values equal (a
  // fixed command never equals an saUnknown one, even with the same verb).
  bool Equals(const TShellCommand& pCommand) const;

  friend bool operator==(const TShellCommand& pLeft, TShellAction pRight) noexcept { return pLeft.fCommand == pRight; }
  friend bool operator==(const TShellCommand& pLeft, const QString& pRight) { return pLeft.Equals(pRight); }
  friend bool operator==(const TShellCommand& pLeft, const TShellCommand& pRight) { return pLeft.Equals(pRight); }
};

// The parent of shell items and item collections: anything a shell command can run on.
class ICommandInvokable : public virtual IInterface
{
public:
  virtual void InvokeCommand(const TShellCommand& pCommand) = 0;
};

// Objects that describe themselves for debugging.
class IHasDebugInfo : public virtual IInterface
{
public:
  virtual QString GetInfo(TItemIdListInfoLevel pLevel) = 0;
};
