// The command protocol of the remote shell: how names are quoted into a command line, how
// a command is framed on the shell's input, and how its reply is recognised on the two
// output streams. The shell is "sh -s" on an exec channel without a terminal, so nothing
// is echoed and no prompt is printed; each command is followed by
//   ; printf '%s %d\0' SENTINEL $?; printf '%s\0' SENTINEL >&2
// with a sentinel made fresh for every command: its reply is complete when standard output
// ends with the sentinel, a blank, the exit status and a NUL, and standard error with the
// sentinel and a NUL. What the command printed before them is its output and its errors.
//
// Names are the bytes of the file-name codec (platform/Platform.FileNames.h), so a name
// read back from the host addresses exactly that item again. Pure functions and a plain
// value type; any thread may call.
#pragma once

#include <QByteArray>
#include <QString>
#include <initializer_list>
#include <optional>

class TShellText
{
public:
  TShellText() = delete;

  // The name's bytes in single quotes, each "'" written as "'\''": the shell reads every
  // other byte (blanks, "$", "`", "\", "*", newlines, a leading "-") as it is.
  static QByteArray Quote(const QString& pName);
  static QByteArray QuoteBytes(const QByteArray& pBytes);
  // The commands joined by " && ", so that a step runs only after the one before it
  // succeeded.
  static QByteArray JoinAll(std::initializer_list<QByteArray> pCommands);
  // A new random sentinel (letters and digits only).
  static QByteArray NewSentinel();
  // pCommand followed by the two sentinel prints and a line end.
  static QByteArray Framed(const QByteArray& pCommand, const QByteArray& pSentinel);
};

// The reply of one framed command as it arrives: feed the bytes of each stream, and ask
// whether both sentinels have come.
class TShellReply
{
public:
  explicit TShellReply(QByteArray pSentinel);

  void AddOutput(const char* pData, qsizetype pSize);
  void AddErrors(const char* pData, qsizetype pSize);
  // Standard output ended with its sentinel and the status.
  bool OutputComplete() const { return fExitStatus.has_value(); }
  // Both streams ended with their sentinel.
  bool IsComplete() const { return fExitStatus.has_value() && fErrorsComplete; }

  // What the command printed (without the sentinels); valid once complete.
  const QByteArray& Output() const { return fOutput; }
  const QByteArray& Errors() const { return fErrors; }
  int ExitStatus() const { return fExitStatus.value_or(-1); }
  // The first line of the errors, decoded (the tool's message of a failure table row).
  QString FirstErrorLine() const;

private:
  void CheckOutputEnd();

  QByteArray fSentinel;
  QByteArray fOutput;
  QByteArray fErrors;
  std::optional<int> fExitStatus;
  bool fErrorsComplete = false;
};
