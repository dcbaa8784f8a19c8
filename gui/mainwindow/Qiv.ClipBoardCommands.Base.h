// A window driven by a short script on the clipboard: a text whose first ";"-separated item
// is the activation word "ActivateClipBoardCommands", followed by commands that run one
// after the other on the calling thread. TClipBoardCommandHandler holds the command
// dictionary, the text format and the run; TDSMClipBoardCommandHandler adds the commands any
// window of the program may offer (a message, a wait, usage events, the freeze-report mask).
//
// The clipboard is outside input: at most cMaxScriptLength characters are taken, and the
// text is only split and matched against the registered commands; nothing of it reaches a
// shell or a program start.
//
// Command words match without regard to case. A command receives its item exactly as it
// stood in the text; ArgumentOf gives the argument after the command word.
//
// Threads: main thread (the clipboard is read there, and the commands act on windows).
#pragma once

#include <QHash>
#include <QString>
#include <functional>
#include <optional>

class TClipBoardCommandHandler
{
public:
  // One command: receives the item as it stood in the clipboard text.
  using TClipBoardCommandProcedure = std::function<void(const QString& pItem)>;

  static inline const QString cActivationWord = QStringLiteral("ActivateClipBoardCommands");
  // The most characters of clipboard text read as a script; a longer text is none.
  static constexpr qsizetype cMaxScriptLength = 64 * 1024;

  TClipBoardCommandHandler() = default;
  virtual ~TClipBoardCommandHandler() = default;
  TClipBoardCommandHandler(const TClipBoardCommandHandler&) = delete;
  TClipBoardCommandHandler& operator=(const TClipBoardCommandHandler&) = delete;

  // Reads the clipboard's text and runs it (RunText). Content the clipboard reader refuses
  // is shown in the error box "Clipboard" and nothing runs.
  void Run();
  // Runs a script: the commands are registered on first need; a text that is no script
  // (fewer than two items, or a first item that is not the activation word) does nothing.
  // A command word that is not registered raises EInvalidArgumentValue with the item as
  // message, after the commands before it ran; errors of commands pass through.
  void RunText(const QString& pText);

  // Adds a command under the key of pName (GetCommandName). Raises EInvalidOperation when
  // the key is taken.
  void RegisterCommand(const QString& pName, TClipBoardCommandProcedure pProcedure);
  // Whether the key of pName is registered.
  bool HasCommand(const QString& pName) const;

  // pItem equals pWord, or begins with pWord followed by one blank; case ignored, pItem not
  // trimmed.
  static bool MatchesCommand(const QString& pItem, const QString& pWord);
  // The first blank-separated word of the trimmed text, lower-cased; empty when there is
  // none.
  static QString GetCommandName(const QString& pText);
  // The argument of a command's item: the rest after pWord when the item begins with it
  // (case ignored), else the whole item; trimmed.
  static QString ArgumentOf(const QString& pItem, const QString& pWord);
  // pText without the characters of codes 0 to 32 at both ends.
  static QString TrimControls(const QString& pText);

protected:
  // Registers the command set; this class registers none.
  virtual void InitializeCommands() {}

private:
  std::optional<QHash<QString, TClipBoardCommandProcedure>> fCommands; // absent until the first command
};

// The base command set: "ShowDialog", "TriggerTelemetryEvent", "DebugTelemetry",
// "SendTelemetryData", "Sleep" and "MaskFreezeReports".
class TDSMClipBoardCommandHandler : public TClipBoardCommandHandler
{
public:
  // The waiting of "Sleep"; blocks the thread by default.
  using TSleepProcedure = std::function<void(int pMilliseconds)>;
  static constexpr int cDefaultSleepMs = 1000;

  // The milliseconds of a "Sleep" argument: the number it holds, cDefaultSleepMs for a
  // missing, non-numeric, negative or out-of-range one.
  static int SleepDurationOf(const QString& pArgument);
  // The name and value of a "TriggerTelemetryEvent" argument ("name" or "name:count"): the
  // value 1 without a count or with one that is no integer.
  static std::pair<QString, int> TelemetryEventOf(const QString& pArgument);

  void SetSleepProcedure(TSleepProcedure pProcedure) { fSleep = std::move(pProcedure); }

protected:
  void InitializeCommands() override;

private:
  TSleepProcedure fSleep;
};
