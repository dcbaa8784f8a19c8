/*
 * Tests the capture of call stacks, their conversion to text, and the exception log's functions
 * that report stacks, exceptions and freezes. Helpers that are never inlined capture or throw at a
 * known place; the tests then look for the helper's name in the first frame and often for their
 * own name in the second. The text checks need a binary named test_core whose symbols and source
 * lines can be found. The last tests change process-wide state, so they take out the destruction
 * error handler, and the crash reporter where one was set, before they end.
 */
#include "core/base/Qiv.CallStack.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/logging/Qiv.ExceptionLog.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The exception log ends its lines with CRLF, whereas StackAddressesToText ends them with a line
// feed alone.
const QString cCrLf = QStringLiteral("\r\n");

// Set on each run of CaptureInStaticHelper, so the expected source line follows edits to this
// file.
int gCaptureLine = 0;

// Inlining would merge this function into its caller and leave it without a frame of its own,
// which the tests expect first in the list.
[[gnu::noinline]] QList<quintptr> CaptureInStaticHelper()
{
  // The capture has to stay on the very next line: __LINE__ + 1 is the number the test expects in
  // the text.
  gCaptureLine = __LINE__ + 1;
  QList<quintptr> lStack = CaptureStackAddresses();
  asm volatile(""); // keeps the call from becoming a tail call
  return lStack;
}

// The skip of 1 leaves out this function's own frame, so the list begins with whoever called it.
[[gnu::noinline]] QList<quintptr> CaptureSkippingOneCaller()
{
  QList<quintptr> lStack = CaptureStackAddresses(1);
  asm volatile("");
  return lStack;
}

// The first frame expected from this capture is this function, since the helper it calls skips
// itself. It therefore needs its own frame just as the helper does.
[[gnu::noinline]] QList<quintptr> CaptureThroughAHelper()
{
  QList<quintptr> lStack = CaptureSkippingOneCaller();
  asm volatile("");
  return lStack;
}

// The capture runs through std::function, whose own call frames may lie between the lambda and
// this function. The test therefore names no second frame for this case.
[[gnu::noinline]] QList<quintptr> CaptureInALambda()
{
  // The attribute keeps the lambda's body in a separate frame; its name in the text begins with
  // that of the enclosing function.
  const std::function<QList<quintptr>()> lCapture = []() __attribute__((noinline))
  {
    QList<quintptr> lStack = CaptureStackAddresses();
    asm volatile("");
    return lStack;
  };
  QList<quintptr> lStack = lCapture();
  asm volatile("");
  return lStack;
}

// A pMaxLines of 0 sets no limit.
[[gnu::noinline]] QString ThreadStackInStaticHelper(int pMaxLines)
{
  QString lText = TExceptionLogUtils::GetThreadCallStack(pMaxLines);
  asm volatile("");
  return lText;
}

// Gives the exception a raising function whose name differs from that of the test handling it.
[[gnu::noinline]] void ThrowFromStaticHelper()
{
  throw EInvalidOperation(QStringLiteral("raised here"));
}

TEST(CallStack, TextNamesStaticFunctionsWithTheirSourceLine)
{
  const QList<quintptr> lStack = CaptureInStaticHelper();
  ASSERT_FALSE(lStack.isEmpty());
  const QString lFirst = StackAddressToText(lStack.first());
  EXPECT_TRUE(lFirst.contains(QStringLiteral("CaptureInStaticHelper()"))) << qPrintable(lFirst);
  EXPECT_TRUE(lFirst.contains(QStringLiteral("(TestCallStack.cpp:%1)").arg(gCaptureLine))) << qPrintable(lFirst);
  // Address with 16 hex digits, then module and offset; the closing space shows that the symbol
  // follows.
  EXPECT_TRUE(lFirst.contains(QRegularExpression(QStringLiteral("^0x[0-9a-f]{16} test_core\\+0x[0-9a-f]+ "))))
      << qPrintable(lFirst);
  // The next frame is this test's body.
  EXPECT_TRUE(StackAddressToText(lStack.at(1)).contains(QStringLiteral("TextNamesStaticFunctionsWithTheirSourceLine")));
  // One line per address, each ended by a line feed.
  const QString lText = StackAddressesToText(lStack);
  EXPECT_EQ(lText.count(QLatin1Char('\n')), lStack.size());
  EXPECT_TRUE(lText.startsWith(lFirst + QLatin1Char('\n')));
}

// Where libdw cannot be loaded (not installed, or a library without its entry points), a
// line still gives the address, and its module with the offset that libdw would give.
TEST(CallStack, TextWithoutLibDwKeepsTheAddressAndItsModule)
{
  const QList<quintptr> lStack = CaptureInStaticHelper();
  ASSERT_FALSE(lStack.isEmpty());
  const quintptr lAddress = lStack.first();
  const QString lFull = StackAddressToText(lAddress);
  // Without a symbol in the full text, the comparison below could not show that anything was left
  // out.
  ASSERT_TRUE(lFull.contains(QStringLiteral("CaptureInStaticHelper()"))) << qPrintable(lFull);
  // The address and "module+offset" of the full text, without the symbol and the line.
  const QString lAddressAndModule = lFull.section(QLatin1Char(' '), 0, 1);
  struct TCase
  {
    const char* Shape;
    const char* Library;
  };
  // The first name fails when the library is loaded. The second library can load but lacks the
  // libdw functions, so the failure comes when they are looked up.
  const TCase cCases[] = {
      {"not installed", "libkorvalin-absent-dw.so.1"},
      {"no libdw entry points", "libz.so.1"},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Shape);
    const QString lText = StackAddressToTextWithLibDw(lAddress, lCase.Library);
    EXPECT_EQ(lText, lAddressAndModule);
    // The $ directly after the offset also rules out a trailing space or an empty symbol part.
    EXPECT_TRUE(lText.contains(QRegularExpression(QStringLiteral("^0x[0-9a-f]{16} test_core\\+0x[0-9a-f]+$"))))
        << qPrintable(lText);
  }
}

// The capture begins at its caller's frame (and pSkip frames further out) whatever frames
// the unwinder itself reports before it.
TEST(CallStack, CaptureBeginsAtTheCallersFrame)
{
  struct TCase
  {
    const char* Shape;
    QList<quintptr> (*Capture)();
    const char* FirstFrame;
    // Null when the second frame is not checked.
    const char* SecondFrame;
  };
  const TCase cCases[] = {
      {"direct", &CaptureInStaticHelper, "CaptureInStaticHelper()", "CaptureBeginsAtTheCallersFrame"},
      {"one caller skipped", &CaptureThroughAHelper, "CaptureThroughAHelper()", "CaptureBeginsAtTheCallersFrame"},
      {"in a lambda", &CaptureInALambda, "CaptureInALambda()::", nullptr},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Shape);
    const QList<quintptr> lStack = lCase.Capture();
    ASSERT_GE(lStack.size(), 2);
    const QString lFirst = StackAddressToText(lStack.at(0));
    EXPECT_TRUE(lFirst.contains(QString::fromLatin1(lCase.FirstFrame))) << qPrintable(lFirst);
    if (lCase.SecondFrame) {
      const QString lSecond = StackAddressToText(lStack.at(1));
      EXPECT_TRUE(lSecond.contains(QString::fromLatin1(lCase.SecondFrame))) << qPrintable(lSecond);
    }
  }
}

TEST(CallStack, ThreadCallStackSelectsItsLines)
{
  const QString lAll = ThreadStackInStaticHelper(0);
  const QStringList lLines = lAll.split(cCrLf, Qt::SkipEmptyParts);
  // More than two lines are needed, or the limits of 1 and 2 below would cut nothing off.
  ASSERT_GT(lLines.size(), 2);
  EXPECT_TRUE(lAll.endsWith(cCrLf));
  EXPECT_FALSE(lAll.contains(QStringLiteral("GetThreadCallStack")));
  EXPECT_TRUE(lLines.first().contains(QStringLiteral("ThreadStackInStaticHelper"))) << qPrintable(lAll);

  const QString lOne = ThreadStackInStaticHelper(1);
  // The whole line can be compared although the helper is called from another place: the first
  // address lies inside the helper and is the same for each call. The second frame's address
  // differs, so below just its name is checked.
  EXPECT_EQ(lOne, lLines.first() + cCrLf);
  // The second frame is this test's body, from another call site.
  const QStringList lTwo = ThreadStackInStaticHelper(2).split(cCrLf);
  ASSERT_EQ(lTwo.size(), 3); // two lines, each ended by CRLF
  EXPECT_EQ(lTwo.at(0), lLines.at(0));
  EXPECT_TRUE(lTwo.at(1).contains(QStringLiteral("ThreadCallStackSelectsItsLines"))) << qPrintable(lTwo.at(1));
  EXPECT_TRUE(lTwo.at(2).isEmpty());
}

TEST(CallStack, CurrentCallStackIsTheHandledExceptionsWhileOneIsHandled)
{
  try {
    ThrowFromStaticHelper();
  } catch (const Exception&) {
    // ThrowFromStaticHelper has already been unwound here, so its frame can only come from a stack
    // recorded for the exception, not from one taken now.
    const QString lFrame = TExceptionLogUtils::GetCurrentCallStack(0, 1);
    EXPECT_TRUE(lFrame.contains(QStringLiteral("ThrowFromStaticHelper"))) << qPrintable(lFrame);
    EXPECT_TRUE(lFrame.endsWith(cCrLf));
  }
  // Outside a handler: the caller of GetCurrentCallStack; pSkip leaves frames out.
  const QString lHere = TExceptionLogUtils::GetCurrentCallStack(0, 1);
  EXPECT_TRUE(lHere.contains(QStringLiteral("CurrentCallStackIsTheHandledExceptionsWhileOneIsHandled")))
      << qPrintable(lHere);
  const QString lTwo = TExceptionLogUtils::GetCurrentCallStack(0, 2);
  // Skipping one line and taking one must give the second line of the two-line text. Both sides
  // are compared from after the first space, so the address is left out, and the CRLF removed by
  // split is put back.
  EXPECT_EQ(TExceptionLogUtils::GetCurrentCallStack(1, 1).section(QLatin1Char(' '), 1),
            lTwo.split(cCrLf).at(1).section(QLatin1Char(' '), 1) + cCrLf);
}

TEST(CallStack, ExceptionTexts)
{
  const EOSError lError(QStringLiteral("Access denied"), 5);
  // Here 0 means no stack lines at all, unlike in GetThreadCallStack, where it means all of them.
  // The error code 5 does not appear in the text.
  EXPECT_EQ(TExceptionLogUtils::GetExceptionText(&lError, 0),
            QStringLiteral("Exception Class : EOSError\r\nException Message : Access denied"));
  EXPECT_EQ(TExceptionLogUtils::GetExceptionText(nullptr, 0), QStringLiteral("Unknown last exception class name!"));
  const std::runtime_error lStandard("plain");
  EXPECT_EQ(TExceptionLogUtils::GetExceptionText(&lStandard, 0),
            QStringLiteral("Exception Class : std::runtime_error\r\nException Message : plain"));

  const QString lWithStack = TExceptionLogUtils::GetExceptionText(&lError, 2);
  const QStringList lLines = lWithStack.split(cCrLf, Qt::SkipEmptyParts);
  // Two lines for class and message plus the two stack lines asked for. The exception was built
  // but never thrown, and still gets a stack.
  ASSERT_EQ(lLines.size(), 4) << qPrintable(lWithStack);
  EXPECT_TRUE(lLines.at(2).startsWith(QStringLiteral("0x")));
}

TEST(CallStack, LineSelection)
{
  // Mixes both line ends on purpose; the selected lines come out with CRLF throughout.
  const QString lText = QStringLiteral("a\nb\r\nc\nd\n");
  struct TCase
  {
    int Start;
    int MaxLines;
    QString Expected;
  };
  // Start counts from 0, and a limit of 0 or below takes everything to the end. Start 1 with 2
  // lines gives b and c; start 3 with 5 gives just d, as no more remain; start 4 is past the last
  // line and gives an empty text.
  const TCase cCases[] = {
      {0, 0, QStringLiteral("a\r\nb\r\nc\r\nd\r\n")},
      {0, 1, QStringLiteral("a\r\n")},
      {1, 2, QStringLiteral("b\r\nc\r\n")},
      {2, -1, QStringLiteral("c\r\nd\r\n")},
      {3, 5, QStringLiteral("d\r\n")},
      {4, 0, QString()},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TExceptionLogUtils::SelectLines(lText, lCase.Start, lCase.MaxLines), lCase.Expected)
        << lCase.Start << " " << lCase.MaxLines;
}

TEST(CallStack, FreezeMaskingIsAPlainFlag)
{
  TExceptionLogUtils::MaskFreezeReports();
  // Masked twice but unmasked once below: the calls are not counted.
  TExceptionLogUtils::MaskFreezeReports();
  EXPECT_TRUE(TExceptionLogUtils::FreezeReportsMasked());
  TExceptionLogUtils::UnmaskFreezeReports();
  EXPECT_FALSE(TExceptionLogUtils::FreezeReportsMasked());

  // The switch keeps reports unmasked even under a debugger; without it the flag says
  // whether one is attached.
  TExceptionLogUtils::MaskFreezeReports();
  // The mask is set first so that the switch has something to clear.
  TExceptionLogUtils::Initialize({QStringLiteral("korvalin"), QStringLiteral("-IgnoreAttachedDebugger")});
  EXPECT_FALSE(TExceptionLogUtils::FreezeReportsMasked());
  TExceptionLogUtils::Initialize({QStringLiteral("korvalin")});
  // Compared with the actual state rather than false, so the test also passes when run under a
  // debugger.
  EXPECT_EQ(TExceptionLogUtils::FreezeReportsMasked(), TExceptionLogUtils::DebuggerAttached());
  SetDestructionErrorHandler(nullptr);
}

// Records what it is handed. The kept exception pointers hold the exceptions alive, so a test can
// rethrow them later and look at type and message.
class TRecordingCrashReporter : public TInterfacedObject, public virtual ICrashReporter
{
public:
  void ReportHandledException(std::exception_ptr pException) override { Handled.append(pException); }
  void ReportUnhandledException(std::exception_ptr pException, const QString& pContext) override
  {
    Unhandled.append(pException);
    Contexts.append(pContext);
  }
  void StopFreezeDetection() override { ++Stops; }
  void PauseFreezeDetection() override { ++Pauses; }

  QList<std::exception_ptr> Handled;
  QList<std::exception_ptr> Unhandled;
  QStringList Contexts;
  int Stops = 0;
  int Pauses = 0;
};

class TFailingDisposal : public TDisposableObject
{
public:
  void Dispose() override { throw EInvalidOperation(QStringLiteral("dispose failed")); }
};

TEST(CallStack, DestructionErrorsAndFreezeControlsGoToTheCrashReporter)
{
  Ref<TRecordingCrashReporter> lReporter = Make<TRecordingCrashReporter>();
  TExceptionLogUtils::SetCrashReporter(lReporter);
  TExceptionLogUtils::Initialize({QStringLiteral("korvalin")});

  // The temporary holds the sole reference, so Reset destroys the object and its Dispose throws.
  // The error must reach the reporter as an unhandled one instead of leaving Reset.
  Make<TFailingDisposal>().Reset();
  ASSERT_EQ(lReporter->Unhandled.size(), 1);
  EXPECT_TRUE(lReporter->Contexts.first().startsWith(QStringLiteral("Exception while destroying ")));
  EXPECT_TRUE(lReporter->Contexts.first().contains(QStringLiteral("TFailingDisposal")));
  try {
    // An exception of another type would pass the handler below and fail the test.
    std::rethrow_exception(lReporter->Unhandled.first());
  } catch (const EInvalidOperation& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("dispose failed"));
  }

  TExceptionLogUtils::PauseFreezeDetection();
  EXPECT_EQ(lReporter->Pauses, 1);
  TExceptionLogUtils::StopFreezeDetection(); // queued to the main thread
  EXPECT_EQ(lReporter->Stops, 0);
  // Delivers the queued call without running an event loop. The count of 0 before it and 1 after
  // it shows that the stop was posted, while the pause above took effect at once.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
  EXPECT_EQ(lReporter->Stops, 1);

  // Both settings outlive the test; left in place, they would send errors of later tests to this
  // recorder.
  SetDestructionErrorHandler(nullptr);
  TExceptionLogUtils::SetCrashReporter(nullptr);
}

} // namespace
