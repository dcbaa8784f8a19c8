#include "gui/mainwindow/Qiv.ClipBoardCommands.Base.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/net/Qiv.Telemetry.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "shellitems/Qiv.Shell.Clipboard.h"

#include <QStringList>

namespace {

bool IsControlOrBlank(QChar pChar)
{
  return pChar.unicode() <= 32;
}

// The clipboard's text, or nothing when the reader refuses the content (shown in the error
// box) or the text is longer than a script may be.
std::optional<QString> ReadScript()
{
  QString lText;
  try {
    lText = TQivShellClipboard::ReadWindowClipboard().Text;
  } catch (const EOSError& lError) {
    TDialog::ShowError(ResStr("Clipboard"),
                       ResStr("An error occurred while trying to open the clipboard") + u'\n' + lError.Message());
    return std::nullopt;
  }
  if (lText.size() > TClipBoardCommandHandler::cMaxScriptLength)
    return std::nullopt;
  return lText;
}

} // namespace

void TClipBoardCommandHandler::Run()
{
  if (!fCommands)
    InitializeCommands();
  if (!fCommands)
    return;
  if (const std::optional<QString> lText = ReadScript())
    RunText(*lText);
}

void TClipBoardCommandHandler::RunText(const QString& pText)
{
  if (!fCommands)
    InitializeCommands();
  if (!fCommands)
    return;
  // Items of blanks or line breaks only are not empty: they stay, and are skipped below.
  const QStringList lItems = pText.split(u';', Qt::SkipEmptyParts);
  if (lItems.size() < 2 || !MatchesCommand(lItems.first(), cActivationWord))
    return;
  for (const QString& lItem : lItems) {
    if (MatchesCommand(lItem, cActivationWord))
      continue;
    const QString lKey = GetCommandName(lItem);
    if (lKey.isEmpty())
      continue; // no command word at all (a final ";" and a line break)
    const auto lCommand = fCommands->constFind(lKey);
    if (lCommand == fCommands->constEnd())
      throw EInvalidArgumentValue(lItem);
    // A copy: a command may not reach the dictionary, but the procedure outlives nothing.
    const TClipBoardCommandProcedure lProcedure = lCommand.value();
    lProcedure(lItem);
  }
}

void TClipBoardCommandHandler::RegisterCommand(const QString& pName, TClipBoardCommandProcedure pProcedure)
{
  if (!fCommands)
    fCommands.emplace();
  const QString lKey = GetCommandName(pName);
  if (lKey.isEmpty() || fCommands->contains(lKey))
    throw EInvalidOperation(ResStr("The clipboard command \"%1\" is already registered.").arg(pName));
  fCommands->insert(lKey, std::move(pProcedure));
}

bool TClipBoardCommandHandler::HasCommand(const QString& pName) const
{
  return fCommands && fCommands->contains(GetCommandName(pName));
}

bool TClipBoardCommandHandler::MatchesCommand(const QString& pItem, const QString& pWord)
{
  if (pItem.compare(pWord, Qt::CaseInsensitive) == 0)
    return true;
  return pItem.size() > pWord.size() && pItem.at(pWord.size()) == u' ' && pItem.startsWith(pWord, Qt::CaseInsensitive);
}

QString TClipBoardCommandHandler::GetCommandName(const QString& pText)
{
  const QStringList lWords = TrimControls(pText).split(u' ', Qt::SkipEmptyParts);
  return lWords.isEmpty() ? QString() : lWords.first().toLower();
}

QString TClipBoardCommandHandler::ArgumentOf(const QString& pItem, const QString& pWord)
{
  return TrimControls(pItem.startsWith(pWord, Qt::CaseInsensitive) ? pItem.mid(pWord.size()) : pItem);
}

QString TClipBoardCommandHandler::TrimControls(const QString& pText)
{
  qsizetype lStart = 0;
  qsizetype lEnd = pText.size();
  while (lStart < lEnd && IsControlOrBlank(pText.at(lStart)))
    ++lStart;
  while (lEnd > lStart && IsControlOrBlank(pText.at(lEnd - 1)))
    --lEnd;
  return pText.mid(lStart, lEnd - lStart);
}

int TDSMClipBoardCommandHandler::SleepDurationOf(const QString& pArgument)
{
  bool lOk = false;
  const int lMs = pArgument.toInt(&lOk);
  return lOk && lMs >= 0 ? lMs : cDefaultSleepMs;
}

std::pair<QString, int> TDSMClipBoardCommandHandler::TelemetryEventOf(const QString& pArgument)
{
  const QStringList lPieces = pArgument.split(u':');
  int lValue = 1;
  if (lPieces.size() > 1) {
    bool lOk = false;
    const int lRead = lPieces.at(1).toInt(&lOk);
    if (lOk)
      lValue = lRead;
  }
  return {lPieces.first(), lValue};
}

void TDSMClipBoardCommandHandler::InitializeCommands()
{
  TClipBoardCommandHandler::InitializeCommands();
  RegisterCommand(QStringLiteral("ShowDialog"), [](const QString& pItem) {
    TDialog::Show(ArgumentOf(pItem, QStringLiteral("ShowDialog")), dtCustom, TQivDialogButtons{dbOk}, drOk);
  });
  // Usage events go to the usage statistics (recorded only when the user turned them on)
  // and, as the start-up's do, to the debug log; sending them does not wait for the service.
  RegisterCommand(QStringLiteral("TriggerTelemetryEvent"), [](const QString& pItem) {
    const auto [lName, lValue] = TelemetryEventOf(ArgumentOf(pItem, QStringLiteral("TriggerTelemetryEvent")));
    if (!lName.isEmpty()) {
      TDebug::Log(QStringLiteral("Usage event ") + lName + QStringLiteral(" = ") + QString::number(lValue));
      TTelemetry::TrackEvent(lName, lValue);
    }
  });
  RegisterCommand(QStringLiteral("DebugTelemetry"), [](const QString&) {});
  RegisterCommand(QStringLiteral("SendTelemetryData"), [](const QString&) { TTelemetry::FlushEvents(false); });
  RegisterCommand(QStringLiteral("Sleep"), [this](const QString& pItem) {
    const int lMs = SleepDurationOf(ArgumentOf(pItem, QStringLiteral("Sleep")));
    // The script asks the window to wait; the end of the program ends the wait.
    if (fSleep)
      fSleep(lMs);
    else
      SleepUnlessTerminated(lMs);
  });
  RegisterCommand(QStringLiteral("MaskFreezeReports"), [](const QString& pItem) {
    if (pItem.contains(QStringLiteral("True"), Qt::CaseSensitive))
      TExceptionLogUtils::MaskFreezeReports();
    else
      TExceptionLogUtils::UnmaskFreezeReports();
  });
}
