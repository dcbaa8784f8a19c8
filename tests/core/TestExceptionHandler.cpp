/*
 * Checks which exceptions the default handler deals with and what it leaves behind: dialogs, log
 * lines and an exit code. HandleDefaultExceptions runs a function and answers true if it dealt
 * with an exception from it, false if there was none; other exceptions go on to the caller.
 * DefaultExceptionHandler decides about an exception already at hand. Log handlers, dialog host,
 * unattended mode and exit code are shared by the process, so the fixture sets up recorders before
 * each test and clears everything afterwards. A table covers the decisions, and the later tests
 * look at the texts and at the identity of a declined exception.
 */
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionHandler.h"
#include "core/logging/Qiv.Messages.CommonMessageManager.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace {

// Differs from the exit codes the handler sets in these tests (1, 5 and 32), so a kept code can be
// told from a written one.
constexpr int cUntouchedExitCode = -7;

// Records what reaches the log. The three lists grow together: the entries at one index belong to
// the same line.
class TLevelRecorder : public TAbstractMessageHandler
{
public:
  // The dialog path writes its line at debug level, and the recorder has to accept that level to
  // see it.
  TLevelRecorder() { SetMessageLevel(mlDebug); }
  QList<TMessageLevel> Levels;
  QStringList Messages;
  QStringList ExceptionTexts;

protected:
  void DoWrite(const QString& pMessage, const QString& pExceptionText, TMessageLevel pMessageLevel,
               const QString&) override
  {
    Levels.append(pMessageLevel);
    Messages.append(pMessage);
    ExceptionTexts.append(pExceptionText);
  }
};

class TDialogRecorder : public TInterfacedObject, public virtual IQivDialogHost
{
public:
  // Keeps the text instead of opening a window, so the tests run without anyone to close a dialog.
  // The title is not recorded.
  void ShowErrorDialog(const QString&, const QString& pMessage) override { Shown.append(pMessage); }
  QStringList Shown;
};

class ExceptionHandler : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // Removes handlers that are already registered, so that the recorder is the one that receives
    // the lines.
    TMessageManager::Clear();
    fLog = Make<TLevelRecorder>();
    TMessageManager::Enregister(fLog);
    fDialogs = Make<TDialogRecorder>();
    TDialog::SetHost(fDialogs);
    TRunMode::SetExitCode(cUntouchedExitCode);
  }
  // Both recorders are withdrawn and the exit code returns to 0; otherwise the value -7 or a code
  // from a test would stay set in the process.
  void TearDown() override
  {
    TMessageManager::Clear();
    TDialog::SetHost(nullptr);
    TRunMode::SetUnattended(false);
    TRunMode::SetExitCode(0);
  }

  Ref<TLevelRecorder> fLog;
  Ref<TDialogRecorder> fDialogs;
};

using TRaise = std::function<void()>;

// Packs an exception class and its arguments into a function that throws later. The arguments are
// captured by value because they must outlive this call: Raise<EOSError>(text, 32u) returns first,
// and the throw happens inside the handler.
template <class E, class... TArgs>
TRaise Raise(TArgs... pArgs)
{
  return [=] { throw E(pArgs...); };
}

TEST_F(ExceptionHandler, DecisionsDialogsLogLinesAndExitCodes)
{
  // Handled means the call answers true; Declined means the exception comes out of it again.
  enum TOutcome { Handled, Declined };
  struct TCase
  {
    const char* Name;
    TRaise RaiseIt;
    QString AdditionalText;
    TMessageLevel Level;
    bool Unattended;
    TOutcome Outcome;
    // Expected dialog texts. The additional text comes first, then CRLF and the exception's
    // message, as in "Could not save.\r\nStream read error". Without additional text the message
    // stands alone.
    QStringList Dialogs;
    QList<TMessageLevel> LogLevels;
    // Set only in unattended mode, and only for errors that are dealt with and are not
    // cancellations. An EOSError passes on its own code, for example 32; code 0 and the other
    // classes give 1, so that a failed run does not end with 0.
    int ExitCode;
  };
  const QString lAdd = QStringLiteral("Could not save.");
  const QString lCrLf = QStringLiteral("\r\n");
  // Compare "empty OS error" with the last row: both raise code 5 without a message. The first has
  // no additional text and is declined, while the last has one and is handled.
  const TCase cCases[] = {
      // Cancellations: dealt with, nothing shown or written, the exit code kept.
      {"cancelled by the user",
       Raise<EOSError>(QStringLiteral("The operation was canceled by the user."), 1223u),
       lAdd,
       mlError,
       true,
       Handled,
       {},
       {},
       cUntouchedExitCode},
      {"copy engine cancelled",
       Raise<EOSError>(QString(), 0x80270000u),
       lAdd,
       mlError,
       true,
       Handled,
       {},
       {},
       cUntouchedExitCode},
      {"copy engine skipped",
       Raise<EOSError>(QString(), 0x80270001u),
       {},
       mlSilent,
       true,
       Handled,
       {},
       {},
       cUntouchedExitCode},
      // Not the handler's classes: on to the crash reporter.
      {"invalid argument",
       Raise<EInvalidArgumentValue>(QStringLiteral("pPath")),
       lAdd,
       mlError,
       true,
       Declined,
       {},
       {},
       cUntouchedExitCode},
      {"access violation",
       Raise<EAccessViolation>(QStringLiteral("read of address 0")),
       lAdd,
       mlError,
       true,
       Declined,
       {},
       {},
       cUntouchedExitCode},
      // Nothing to say: declined.
      {"empty OS error",
       Raise<EOSError>(QString(), 5u),
       QString(),
       mlError,
       true,
       Declined,
       {},
       {},
       cUntouchedExitCode},
      // Shown: a dialog (which logs the exception at debug level) for every level but mlSilent.
      {"stream error, unattended",
       Raise<EStreamError>(QStringLiteral("Stream read error")),
       lAdd,
       mlError,
       true,
       Handled,
       {lAdd + lCrLf + QStringLiteral("Stream read error")},
       {mlDebug},
       1},
      {"sharing violation, unattended",
       Raise<EOSError>(QStringLiteral("in use"), 32u),
       QString(),
       mlDebug,
       true,
       Handled,
       {QStringLiteral("in use")},
       {mlDebug},
       32},
      {"sharing violation, attended",
       Raise<EOSError>(QStringLiteral("in use"), 32u),
       QString(),
       mlError,
       false,
       Handled,
       {QStringLiteral("in use")},
       {mlDebug},
       cUntouchedExitCode},
      {"OS error without a code, unattended",
       Raise<EOSError>(QStringLiteral("failed"), 0u),
       lAdd,
       mlError,
       true,
       Handled,
       {lAdd + lCrLf + QStringLiteral("failed")},
       {mlDebug},
       1},
      {"missing file",
       Raise<EFileNotFoundException>(QStringLiteral("a.xml")),
       QString(),
       mlInformation,
       false,
       Handled,
       {QStringLiteral("a.xml")},
       {mlDebug},
       cUntouchedExitCode},
      {"zip error",
       Raise<EZipException>(QStringLiteral("bad archive")),
       QString(),
       mlWarning,
       true,
       Handled,
       {QStringLiteral("bad archive")},
       {mlDebug},
       1},
      {"OLE error",
       Raise<EOleSysError>(QStringLiteral("COM failed"), -2147467259, 0),
       QString(),
       mlError,
       false,
       Handled,
       {QStringLiteral("COM failed")},
       {mlDebug},
       cUntouchedExitCode},
      // mlSilent: two error lines, no dialog.
      {"printer error, silent",
       Raise<EPrinter>(QStringLiteral("no paper")),
       lAdd,
       mlSilent,
       true,
       Handled,
       {},
       {mlError, mlError},
       1},
      {"OS error, silent, additional text only",
       Raise<EOSError>(QString(), 5u),
       lAdd,
       mlSilent,
       true,
       Handled,
       {},
       {mlError, mlError},
       5},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    fDialogs->Shown.clear();
    // SetUp runs once for the whole table, so each row clears what the row before it left.
    // Messages and ExceptionTexts go on growing, as this test does not read them.
    fLog->Levels.clear();
    TRunMode::SetExitCode(cUntouchedExitCode);
    TRunMode::SetUnattended(lCase.Unattended);
    if (lCase.Outcome == Handled) {
      EXPECT_TRUE(TExceptionHandler::HandleDefaultExceptions(lCase.RaiseIt, lCase.AdditionalText, lCase.Level));
    } else {
      // Checks just that the exception gets out. That it is the same object is the subject of the
      // last test.
      EXPECT_THROW(TExceptionHandler::HandleDefaultExceptions(lCase.RaiseIt, lCase.AdditionalText, lCase.Level),
                   Exception);
    }
    EXPECT_EQ(fDialogs->Shown, lCase.Dialogs);
    EXPECT_EQ(fLog->Levels, lCase.LogLevels);
    EXPECT_EQ(TRunMode::ExitCode(), lCase.ExitCode);
  }
}

TEST_F(ExceptionHandler, SilentLevelWritesTheTextThenTheException)
{
  EPrinter lError(QStringLiteral("no paper"));
  EXPECT_TRUE(TExceptionHandler::DefaultExceptionHandler(lError, QStringLiteral("Printing failed."), mlSilent));
  EXPECT_EQ(lError.Message(), QStringLiteral("Printer Error: no paper"));
  // Guards the index accesses below, which need two entries.
  ASSERT_EQ(fLog->Messages.size(), 2);
  EXPECT_EQ(fLog->Messages.at(0), QStringLiteral("Printing failed."));
  // The first line is the additional text alone. The exception has a line of its own, with its
  // message and the text that begins with the class name.
  EXPECT_TRUE(fLog->ExceptionTexts.at(0).isEmpty());
  EXPECT_EQ(fLog->Messages.at(1), QStringLiteral("Printer Error: no paper"));
  // Compares the beginning only; what follows the line break is left open.
  EXPECT_TRUE(fLog->ExceptionTexts.at(1).startsWith(QStringLiteral("EPrinter: Printer Error: no paper \r\n")));
  EXPECT_TRUE(fDialogs->Shown.isEmpty());
}

TEST_F(ExceptionHandler, DialogPathLogsTheExceptionWithTheAdditionalText)
{
  EOSError lError(QStringLiteral("Access denied"), 5);
  EXPECT_TRUE(TExceptionHandler::DefaultExceptionHandler(lError, QStringLiteral("Could not save."), mlError));
  ASSERT_EQ(fLog->Messages.size(), 1);
  // The log keeps the two texts apart: the additional text is the message, and the exception goes
  // into the exception text. They are joined only for the dialog.
  EXPECT_EQ(fLog->Messages.first(), QStringLiteral("Could not save."));
  EXPECT_EQ(fLog->ExceptionTexts.first(), QStringLiteral("EOSError: Access denied"));
}

TEST_F(ExceptionHandler, HandleDefaultExceptionsPassesOtherExceptionsUnchanged)
{
  bool lRan = false;
  // False tells the caller that nothing was raised, so true is left to mean that an error was
  // dealt with.
  EXPECT_FALSE(TExceptionHandler::HandleDefaultExceptions([&] { lRan = true; }, {}, mlError));
  EXPECT_TRUE(lRan);

  EXPECT_THROW(TExceptionHandler::HandleDefaultExceptions([] { throw std::runtime_error("not ours"); }, {}, mlError),
               std::runtime_error);
  // An int is no exception class at all; values of foreign types have to pass as well.
  EXPECT_THROW(TExceptionHandler::HandleDefaultExceptions([] { throw 42; }, {}, mlError), int);

  // A declined exception is the same object raised again.
  const EInvalidArgumentValue* lRaised = nullptr;
  try {
    TExceptionHandler::HandleDefaultExceptions(
        [&] {
          try {
            throw EInvalidArgumentValue(QStringLiteral("pRoot"), QStringLiteral("x"), QString());
          } catch (const EInvalidArgumentValue& e) {
            // Notes the address of the exception in flight. The plain throw that follows raises
            // this same object again and makes no copy.
            lRaised = &e;
            throw;
          }
        },
        QStringLiteral("text"), mlError);
    // Reached only if the handler returned instead of letting the exception through.
    FAIL() << "declined exception was swallowed";
  } catch (const EInvalidArgumentValue& e) {
    // The addresses match only if the handler raises the exception again as it is. A copy thrown
    // in its place would be another object and could lose the derived class.
    EXPECT_EQ(&e, lRaised);
    // The message is built from the parameter name and the value, here pRoot and x; the empty
    // third argument adds nothing to it.
    EXPECT_EQ(e.Message(), QStringLiteral("The parameter pRoot was invalid: \"x\""));
  }
  // Exceptions that pass through leave no dialog and no log line, so whoever catches them further
  // up can report them without a duplicate.
  EXPECT_TRUE(fDialogs->Shown.isEmpty());
  EXPECT_TRUE(fLog->Levels.isEmpty());
}

} // namespace
