/*
 * Maps the fixed shell actions to verbs and captions and back, and builds TShellCommand values
 * from either side. One table, indexed by the action's value, serves both directions: action to
 * text is an array access behind a range check, text to action a search from the first row.
 * FindShellAction reports a miss as an empty optional, which its callers turn into an exception,
 * false or saUnknown.
 */
#include "core/shell/Qiv.Shell.Types.Commands.h"

#include "core/base/Qiv.ResourceStrings.h"

#include <array>
#include <optional>

namespace {

struct TActionText
{
  const char* Verb;
  const char* Caption;
};

// Indexed by TShellAction, saDefault..saGoUp.
constexpr std::array<TActionText, saUnknown> cActions{{
    {"DEFAULT", "&Open / Execute"},
    {"OPEN", "&Open"},
    {"EXPLORE", "&Open in File Manager"},
    {"COPY", "&Copy"},
    {"CUT", "Cu&t"},
    {"PASTE", "&Paste"},
    {"DELETE", "&Delete"},
    {"RENAME", "&Rename"},
    {"PROPERTIES", "P&roperties"},
    {"copypath", "Cop&y as Path"},
    {"PINTOHOME", "Pin to &Quick Access"},
    {"NewFolder", "New Folder"},
    {"cmd", "Open &Terminal"},
    {"DELETE", "&Delete"},
    {"unlock-bde", "&Unlock drive"},
    {"openas", "Open wit&h..."},
    {"GOUP", "Go &Up"},
}};

// saUnknown equals the table size, 17, so it and larger values fail here; indexing cActions needs
// this check first.
bool IsFixed(TShellAction pAction) noexcept
{
  return static_cast<unsigned>(pAction) < cActions.size();
}

std::optional<TShellAction> FindShellAction(const QString& pText)
{
  for (std::size_t i = 0; i < cActions.size(); ++i) {
    const auto action = static_cast<TShellAction>(i);
    // The first match wins: "DELETE" stands in two rows and gives saDelete, not saDeleteNoUndo.
    if (QString::compare(ShellActionToCaption(action, true), pText, Qt::CaseInsensitive) == 0 ||
        QString::compare(QLatin1StringView(cActions[i].Verb), pText, Qt::CaseInsensitive) == 0)
      return action;
  }
  return std::nullopt;
}

} // namespace

QString ShellActionToVerb(TShellAction pAction)
{
  if (!IsFixed(pAction))
    throw EInvalidOperation(QStringLiteral("It is not possible to deliver a string verb for saUnknown."));
  return QString::fromLatin1(cActions[pAction].Verb);
}

QString ShellActionToCaption(TShellAction pAction, bool pWithAccelerators)
{
  if (!IsFixed(pAction))
    throw EInvalidOperation(QStringLiteral("No string for TShellAction ") + QString::number(int(pAction)));
  QString caption = ResStr(cActions[pAction].Caption);
  if (!pWithAccelerators)
    caption.remove(QLatin1Char('&'));
  return caption;
}

TShellAction StringToShellAction(const QString& pText)
{
  if (const auto action = FindShellAction(pText))
    return *action;
  throw EInvalidCast(QStringLiteral("No TShellAction member could be found for: ") + pText);
}

bool IsShellActionVerb(TShellAction pAction, const QString& pText)
{
  const auto action = FindShellAction(pText);
  return action && *action == pAction;
}

TShellCommand TShellCommand::Create(TShellAction pCommand, const QString& pDestination)
{
  TShellCommand command;
  command.fCommand = pCommand;
  command.Destination = pDestination;
  if (IsFixed(pCommand))
    command.fVerb = ShellActionToVerb(pCommand);
  // The verb "DELETE" is the same as for saDelete, so the difference has to travel in fCommand and
  // in the options.
  if (pCommand == saDeleteNoUndo)
    command.OperationOptions.Exclude(soAllowUndo);
  return command;
}

TShellCommand::TShellCommand(TShellAction pCommand)
    : TShellCommand(Create(pCommand))
{
}

// An unmatched text does not raise, and a matched one keeps its spelling: "copy" gives saCopy with
// fVerb "copy", not "COPY".
TShellCommand::TShellCommand(const QString& pCommand)
    : fCommand(FindShellAction(pCommand).value_or(saUnknown))
    , fVerb(pCommand)
{
}

QString TShellCommand::ToCommand() const
{
  if (fVerb.isEmpty() && IsFixed(fCommand))
    return ShellActionToVerb(fCommand);
  return fVerb;
}

QString TShellCommand::ToString(bool pWithAccelerators) const
{
  if (IsFixed(fCommand))
    return ShellActionToCaption(fCommand, pWithAccelerators);
  // Works on a copy, so the stored verb keeps its underscores: "run_as" shows as "&run as".
  QString text = ToCommand();
  text.replace(QLatin1Char('_'), QLatin1Char(' '));
  if (pWithAccelerators)
    text.prepend(QLatin1Char('&'));
  return text;
}

bool TShellCommand::Equals(const QString& pCommand) const
{
  return QString::compare(ToCommand(), pCommand, Qt::CaseInsensitive) == 0;
}

bool TShellCommand::Equals(const TShellCommand& pCommand) const
{
  // The left side picks the rule; saDelete and saDeleteNoUndo differ here although their verbs are
  // equal.
  if (fCommand == saUnknown)
    return QString::compare(ToCommand(), pCommand.ToCommand(), Qt::CaseInsensitive) == 0;
  return fCommand == pCommand.fCommand;
}
