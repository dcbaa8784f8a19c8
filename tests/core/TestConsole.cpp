/*
 * Runs console and dialog calls inside CaptureConsole, which gives each standard stream the form
 * of a pipe or a terminal, and compares the captured bytes exactly. The body passed to it reports
 * its own checks through its return value, which the test then reads as ExitCode, so 0 means that
 * they held. The other numbers tell the failures apart. Marks, colour and the progress line all
 * depend on where the streams lead, so the pair of stream kinds is the main input of these tests.
 */
#include "core/base/Qiv.Exceptions.h"
#include "core/diagnostics/Qiv.DebugFlag.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Dialogs.h"
#include "tests/core/ConsoleTestSupport.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

const QByteArray cMark("\xEF\xBB\xBF");
const QByteArray cRed("\x1b[91m");
const QByteArray cReset("\x1b[0m");
const QString cText = QStringLiteral("Gr\u00FC\u00DFe \u4E16\u754C"); // not ASCII: UTF-8 on every stream

TEST(Console, MarkColourAndEncodingFollowWhereTheStreamsGo)
{
  const QByteArray lText = cText.toUtf8();
  // WriteError ends its text with a carriage return and line feed on every platform, while Write
  // adds nothing; that is why only this expectation has a line end.
  const QByteArray lErrorLine = QByteArrayLiteral("failed\r\n");
  struct TCase
  {
    TStreamKind Output;
    TStreamKind Error;
    bool NoMark;
    QByteArray ExpectedOutput;
    // On a terminal the reset follows the line end, so the coloured bytes are red, "failed\r\n",
    // reset.
    QByteArray ExpectedError;
    // True as soon as either stream is redirected: the row with output on the terminal and errors
    // on a pipe expects true as well.
    bool Redirected;
  };
  const TCase cCases[] = {
      // Both redirected: a mark on each, no colour.
      {TStreamKind::Pipe, TStreamKind::Pipe, false, cMark + lText, cMark + lErrorLine, true},
      // NOUTF8BOM: no mark, still UTF-8.
      {TStreamKind::Pipe, TStreamKind::Pipe, true, lText, lErrorLine, true},
      // Output redirected, errors on the terminal: errors in red, no mark on the terminal.
      {TStreamKind::Pipe, TStreamKind::Terminal, false, cMark + lText, cRed + lErrorLine + cReset, true},
      {TStreamKind::Pipe, TStreamKind::Terminal, true, lText, cRed + lErrorLine + cReset, true},
      // Errors redirected, output on the terminal: no colour.
      {TStreamKind::Terminal, TStreamKind::Pipe, false, lText, cMark + lErrorLine, true},
      // Both on the terminal: the texts unchanged.
      {TStreamKind::Terminal, TStreamKind::Terminal, false, lText, lErrorLine, false},
  };
  int lIndex = 0;
  for (const TCase& lCase : cCases) {
    QStringList lArguments{QStringLiteral("korvalin")};
    if (lCase.NoMark)
      lArguments.append(lIndex % 2 ? QStringLiteral("-noutf8bom") : QStringLiteral("/NOUTF8BOM"));
    const TConsoleCapture lCapture = CaptureConsole(lCase.Output, lCase.Error, lArguments, [&lCase] {
      TConsole::Write(cText);
      TConsole::WriteError(QStringLiteral("failed"));
      // Checked within the body, because the answer depends on the streams set up for the capture;
      // 3 marks a wrong answer.
      return TConsole::IsOutputRedirected() == lCase.Redirected ? 0 : 3;
    });
    EXPECT_EQ(lCapture.ExitCode, 0) << "case " << lIndex;
    EXPECT_EQ(lCapture.Output, lCase.ExpectedOutput) << "case " << lIndex;
    EXPECT_EQ(lCapture.Error, lCase.ExpectedError) << "case " << lIndex;
    ++lIndex;
  }
}

TEST(Console, AnErrorCodeAndPathMakeOneLine)
{
  // The number selects the message, the path is put in double quotes, and two spaces stand before
  // the bracket. ErrorLine itself adds no line end.
  EXPECT_EQ(TConsole::ErrorLine(2, QStringLiteral("/srv/data/a b.txt")),
            QStringLiteral("The system cannot find the file specified. Path: \"/srv/data/a b.txt\"  (Error Code 2)"));
  const TConsoleCapture lCapture = CaptureConsole(TStreamKind::Pipe, TStreamKind::Pipe,
                                                  {QStringLiteral("korvalin"), QStringLiteral("-NOUTF8BOM")}, [] {
                                                    // This overload takes the code and path directly and
                                                    // writes the same line form, followed by the line
                                                    // end.
                                                    TConsole::WriteError(5, QStringLiteral("/root/x"));
                                                    return 0;
                                                  });
  EXPECT_EQ(lCapture.Error, QByteArrayLiteral("Access is denied. Path: \"/root/x\"  (Error Code 5)\r\n"));
}

// In a forked child: standard output becomes a pipe whose reader is gone (only the child's
// own write end stays).
bool LoseStandardOutputReader()
{
  // Closing the read end first leaves nobody to read. The write end must be copied onto standard
  // output before its original descriptor is closed, or the pipe would have no writer left to test
  // with. Later writes to standard output then fail with EPIPE.
  int lPipe[2];
  if (::pipe(lPipe) != 0)
    return false;
  ::close(lPipe[0]);
  ::dup2(lPipe[1], STDOUT_FILENO);
  ::close(lPipe[1]);
  return true;
}

TEST(Console, AClosedReaderNeitherEndsTheProgramNorRaises)
{
  // A write to a pipe without a reader also raises SIGPIPE, whose default action ends the process.
  // An exit code of 0 together with the second text shows that neither the signal nor an exception
  // stopped the body.
  const TConsoleCapture lCapture =
      CaptureConsole(TStreamKind::Pipe, TStreamKind::Pipe, {QStringLiteral("korvalin")}, [] {
        // 125 tells a failed setup from a wrong console result.
        if (!LoseStandardOutputReader())
          return 125;
        TConsole::Write(QStringLiteral("nobody reads this"));
        TConsole::WriteError(QStringLiteral("still here"));
        return 0;
      });
  EXPECT_EQ(lCapture.ExitCode, 0);
  // Only the end is compared, since without NOUTF8BOM a redirected error stream begins with the
  // mark.
  EXPECT_TRUE(lCapture.Error.endsWith("still here\r\n")) << lCapture.Error.constData();

  // In the debug mode the output error is raised instead.
  const TConsoleCapture lDebug = CaptureConsole(TStreamKind::Pipe, TStreamKind::Pipe, {QStringLiteral("korvalin")}, [] {
    if (!LoseStandardOutputReader())
      return 125;
    // Must be set before the write, as it decides whether the output error is raised or swallowed.
    TDebugFlag::Exchange(true);
    try {
      TConsole::Write(QStringLiteral("nobody reads this"));
    } catch (const EInOutError& e) {
      // 0 is the expected EPIPE, 4 another error code, and 3 below means that nothing was raised.
      return e.ErrorCode == EPIPE ? 0 : 4;
    }
    return 3;
  });
  EXPECT_EQ(lDebug.ExitCode, 0);
}

TEST(Console, SilentDialogsWriteToTheConsole)
{
  const TConsoleCapture lCapture = CaptureConsole(
      TStreamKind::Pipe, TStreamKind::Pipe, {QStringLiteral("korvalin"), QStringLiteral("-NOUTF8BOM")}, [] {
        // With no host set, the dialogs have nowhere to be shown and become error lines.
        TDialog::SetHost(nullptr);
        TDialog::ShowError(QStringLiteral("Export"), QStringLiteral("The disk is full."));
        // An empty title drops the separator too: the line is "No title." and not ": No title.".
        TDialog::ShowError(QString(), QStringLiteral("No title."));
        TTaskDialogProperties lDialog;
        lDialog.Title = QStringLiteral("Careful");
        lDialog.Text = QStringLiteral("a warning");
        lDialog.IconType = diWarning;
        // A silent task dialog has nobody to press a button, so it must return this default; 101
        // is what each call below is checked against.
        lDialog.DefaultButton = 101;
        // Each wrong answer adds one, so the exit code is the number of dialogs that failed, from
        // 0 to 3.
        int lFailures = TDialog::ShowTaskDialog(lDialog) == 101 ? 0 : 1;
        lDialog.Text = QStringLiteral("an error");
        // Changing the icon must not change the form of the line: all three kinds come out as
        // title, colon, text.
        lDialog.IconType = diError;
        lFailures += TDialog::ShowTaskDialog(lDialog) == 101 ? 0 : 1;
        lDialog.Text = QStringLiteral("an information");
        lDialog.IconType = diInformation;
        lFailures += TDialog::ShowTaskDialog(lDialog) == 101 ? 0 : 1;
        return lFailures;
      });
  EXPECT_EQ(lCapture.ExitCode, 0);
  // Every dialog is an error line, once; standard output is left to the reports.
  EXPECT_EQ(lCapture.Output, QByteArray());
  EXPECT_EQ(lCapture.Error, QByteArrayLiteral("Export: The disk is full.\r\nNo title.\r\nCareful: a warning\r\n"
                                              "Careful: an error\r\nCareful: an information\r\n"));
}

} // namespace

namespace {

// The progress line exists on a terminal's standard error only: each drawing replaces the
// line in place, any other write takes it away first, and a removal happens once.
TEST(Console, TheProgressLineIsDrawnInPlaceOnlyOnATerminal)
{
  struct TCase
  {
    TStreamKind Error;
    QByteArray ExpectedError;
  };
  // In the terminal row, ESC[K erases to the end of the line, so a shorter text leaves no remains.
  // WriteError first sends "\r ESC[K" (without the space) to remove "2 files", then its own line;
  // "3 files" is drawn afresh. The first ClearProgress removes it and the second sends nothing.
  // "failed" is not red because standard output is a terminal too.
  const TCase cCases[] = {
      {TStreamKind::Terminal,
       QByteArrayLiteral("\r1 file\x1b[K\r2 files\x1b[K\r\x1b[Kfailed\r\n\r3 files\x1b[K\r\x1b[K")},
      {TStreamKind::Pipe, QByteArrayLiteral("failed\r\n")},
  };
  for (const TCase& lCase : cCases) {
    // Standard output is a terminal in both rows, so the pipe row proves that standard error alone
    // decides whether progress is drawn.
    const TConsoleCapture lCapture = CaptureConsole(TStreamKind::Terminal, lCase.Error,
                                                    {QStringLiteral("korvalin"), QStringLiteral("-NOUTF8BOM")}, [] {
                                                      TConsole::ShowProgress(QStringLiteral("1 file"));
                                                      TConsole::ShowProgress(QStringLiteral("2 files"));
                                                      TConsole::WriteError(QStringLiteral("failed"));
                                                      TConsole::ShowProgress(QStringLiteral("3 files"));
                                                      TConsole::ClearProgress();
                                                      TConsole::ClearProgress();
                                                      return 0;
                                                    });
    EXPECT_EQ(lCapture.ExitCode, 0);
    EXPECT_EQ(lCapture.Error, lCase.ExpectedError);
    EXPECT_EQ(lCapture.Output, QByteArray());
  }
}

} // namespace
