/*
 * Checks how the text of a .NET exception is split into type and message, how it becomes a C++
 * exception again, and how the last one is kept for component calls that fail. Create parses the
 * text into a record, and RaiseDotNetException throws a mapped exception class or an
 * EDotNetException from it. AddException and GetLastException pass records through one store,
 * which DoSafeCall consults when a call ends in an OLE exception. Both tests of that store empty
 * it first, as a leftover record would change their results. The crash reporter set in the last
 * test is shared state too and is taken out again.
 */
#include "core/logging/Qiv.DotNetException.h"
#include "core/logging/Qiv.ExceptionLog.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

// The message has a colon of its own in C:\x.txt. The expected type FileNotFoundException shows
// that this second colon takes no part in the split.
const QString cFileNotFoundText = QStringLiteral(
    "System.IO.FileNotFoundException: Could not find file 'C:\\x.txt'.\r\n   at System.IO.File.Open()\r\n");

// Empties the process-wide store, so that each test starts without a last exception.
void ClearStore()
{
  TDotNetException lRecord;
  // Passing true removes the record while it is read. The answer is ignored because the store may
  // already be empty.
  TDotNetException::GetLastException(lRecord, true);
}

TEST(DotNetException, ParsesTypeAndMessage)
{
  struct TCase
  {
    QString Text;
    // Last part of the dotted name, without the namespace. It is empty when the text does not
    // parse, and Message is then the whole text, line breaks included.
    QString Type;
    QString Message;
  };
  // In the last row the message "550 denied" gives way to a fixed text. The type is found although
  // it is written in lower case, and it keeps that spelling in the record.
  const TCase cCases[] = {
      {cFileNotFoundText, QStringLiteral("FileNotFoundException"), QStringLiteral("Could not find file 'C:\\x.txt'.")},
      // A parenthesised part between type and colon; the message loses its leading blanks.
      {QStringLiteral("System.Net.Mail.SmtpException (0x80004005):   Failure sending mail.\r\nat x"),
       QStringLiteral("SmtpException"), QStringLiteral("Failure sending mail.")},
      // A lone line feed is a blank: the message runs on to the next CRLF pair.
      {QStringLiteral("System.InvalidOperationException: first\nsecond\r\nat x"),
       QStringLiteral("InvalidOperationException"), QStringLiteral("first second")},
      // A lone carriage return ends the line.
      {QStringLiteral("System.ArgumentException: first\rsecond"), QStringLiteral("ArgumentException"),
       QStringLiteral("first")},
      // A mail server's suffix also ends the message.
      {QStringLiteral("MailKit.Net.Smtp.SmtpProtocolException: 5.7.0 rejected - gsmtp"),
       QStringLiteral("SmtpProtocolException"), QStringLiteral("5.7.0 rejected")},
      // Does not parse: no colon, or no line break after the message.
      {QStringLiteral("Something failed\r\n"), QString(), QStringLiteral("Something failed\r\n")},
      {QStringLiteral("System.Exception: no line break"), QString(), QStringLiteral("System.Exception: no line break")},
      {QStringLiteral("MailKit.Net.Smtp.smtpcommandexception: 550 denied\r\n"), QStringLiteral("smtpcommandexception"),
       QStringLiteral("An SMTP command failed. Please check the connection and authentication settings.")},
  };
  for (const TCase& lCase : cCases) {
    const TDotNetException lRecord = TDotNetException::Create(lCase.Text, QStringLiteral("Mail.dll"), QString());
    EXPECT_EQ(lRecord.FType, lCase.Type) << qPrintable(lCase.Text);
    EXPECT_EQ(lRecord.FMessage, lCase.Message) << qPrintable(lCase.Text);
    // The record keeps the complete text as its call stack, first line included, and not just the
    // lines that begin with "at".
    EXPECT_EQ(lRecord.FCallStack, lCase.Text);
    EXPECT_EQ(lRecord.FSourceDLL, QStringLiteral("Mail.dll"));
    // Create is given no native stack and has to supply one itself. Its content is not predictable
    // here, so the test only asks that there is some.
    EXPECT_FALSE(lRecord.FNativeCallStack.isEmpty());
  }
}

TEST(DotNetException, ToStringLayout)
{
  // One-letter values make the separators visible: " : " between type and message, CRLF between
  // the parts, a label before the DLL and no line break at the end.
  TDotNetException lRecord;
  lRecord.FType = QStringLiteral("T");
  lRecord.FMessage = QStringLiteral("M");
  lRecord.FCallStack = QStringLiteral("C");
  lRecord.FSourceDLL = QStringLiteral("S");
  lRecord.FNativeCallStack = QStringLiteral("N");
  EXPECT_EQ(lRecord.ToString(), QStringLiteral("T : M\r\nC\r\nSourceDLL: S\r\nN"));
}

// The cast also succeeds for classes derived from E, so a predicate tells the family of an
// exception and not its exact class.
template <class E>
std::function<bool(const std::exception&)> IsA()
{
  return [](const std::exception& e) { return dynamic_cast<const E*>(&e) != nullptr; };
}

TEST(DotNetException, MapsTypesToTheProgramsExceptions)
{
  struct TCase
  {
    const char* Type;
    std::function<bool(const std::exception&)> Check;
    uint32_t OSErrorCode; // 0: not an EOSError
  };
  // "argumentexception" is in lower case on purpose: the look-up of the mapping ignores case.
  const TCase cCases[] = {
      {"UnauthorizedAccessException", IsA<EOSError>(), 5},
      {"argumentexception", IsA<EArgumentException>(), 0},
      {"ArgumentOutOfRangeException", IsA<EArgumentOutOfRangeException>(), 0},
      {"FileNotFoundException", IsA<EFileNotFoundException>(), 0},
      {"DirectoryNotFoundException", IsA<EDirectoryNotFoundException>(), 0},
      {"NullReferenceException", IsA<EAccessViolation>(), 0},
      {"InvalidCastException", IsA<EInvalidCast>(), 0},
      {"InvalidOperationException", IsA<EInvalidOpException>(), 0},
      {"OutOfMemoryException", IsA<EOutOfMemory>(), 0},
      {"ServiceNotAuthenticatedException", IsA<EOSError>(), 1244},
  };
  for (const TCase& lCase : cCases) {
    // The namespace is made up, so a row can only match by the last part of its name. The line
    // break is needed, since the text would not parse without it.
    const TDotNetException lRecord = TDotNetException::Create(
        QStringLiteral("Some.Namespace.%1: went wrong\r\n   at Some.Method()").arg(QLatin1String(lCase.Type)), {}, {});
    EXPECT_TRUE(lRecord.HasNativeMapping()) << lCase.Type;
    try {
      lRecord.RaiseDotNetException();
    } catch (const Exception& e) {
      EXPECT_TRUE(lCase.Check(e)) << lCase.Type << " gave " << qPrintable(e.ClassName());
      EXPECT_FALSE(dynamic_cast<const EDotNetException*>(&e)) << lCase.Type;
      if (lCase.OSErrorCode != 0) {
        // Guards the reference cast below, which would throw std::bad_cast for another class. A
        // failed ASSERT leaves the test at once.
        ASSERT_TRUE(dynamic_cast<const EOSError*>(&e));
        EXPECT_EQ(dynamic_cast<const EOSError&>(e).ErrorCode, lCase.OSErrorCode);
      }
      // A mapped exception carries the formatted record, for example "InvalidCastException : went
      // wrong" followed by the stacks. The row with code 1244 carries the bare message "went
      // wrong" instead.
      const QString lExpected = lCase.OSErrorCode == 1244 ? lRecord.FMessage : lRecord.ToString();
      EXPECT_EQ(e.Message(), lExpected) << lCase.Type;
    }
  }
}

TEST(DotNetException, UnmappedAndUnparsedTextsRaiseDotNetExceptions)
{
  const TDotNetException lOther = TDotNetException::Create(QStringLiteral("System.IO.IOException: disk full\r\n"),
                                                           QStringLiteral("a.dll"), QStringLiteral("help"));
  // IOException parses well but has no class of its own in the mapping, so the raise falls back to
  // EDotNetException.
  EXPECT_FALSE(lOther.HasNativeMapping());
  try {
    lOther.RaiseDotNetException();
  } catch (const EDotNetException& e) {
    // Here the message stays bare, because type, DLL and stack travel in fields of their own and
    // need not be packed into the text.
    EXPECT_EQ(e.Message(), QStringLiteral("disk full"));
    EXPECT_EQ(e.ExceptionType(), QStringLiteral("IOException"));
    EXPECT_EQ(e.SourceDLL(), QStringLiteral("a.dll"));
    EXPECT_EQ(e.OriginalCallStack(), lOther.FNativeCallStack);
  }
  // Without a colon and a line break the type stays empty, and the whole text serves as the
  // message.
  const QString lText = QStringLiteral("no exception text at all");
  try {
    TDotNetException::Create(lText, {}, {}).RaiseDotNetException();
  } catch (const EDotNetException& e) {
    EXPECT_EQ(e.Message(), lText);
  }
}

TEST(DotNetException, AuthenticationWithoutMessageCarriesTheFormattedRecord)
{
  // A colon directly followed by CRLF still parses: the type is set and the message is empty.
  const TDotNetException lRecord =
      TDotNetException::Create(QStringLiteral("System.Security.Authentication.AuthenticationException:\r\n"), {}, {});
  EXPECT_EQ(lRecord.FType, QStringLiteral("AuthenticationException"));
  EXPECT_TRUE(lRecord.FMessage.isEmpty());
  try {
    lRecord.RaiseDotNetException();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 1244u);
    // An empty message would tell the user nothing, so this code 1244 error carries the formatted
    // record, unlike the 1244 row of the mapping test, which has a message.
    EXPECT_EQ(e.Message(), lRecord.ToString());
  }
}

TEST(DotNetException, StoreKeepsTheLastException)
{
  ClearStore();
  TDotNetException lRead;
  // Filled beforehand to show that a read from an empty store clears the caller's record instead
  // of leaving old values in it.
  lRead.FType = QStringLiteral("stale");
  EXPECT_FALSE(TDotNetException::GetLastException(lRead, false));
  EXPECT_TRUE(lRead.FType.isEmpty());

  TDotNetException::AddException(TDotNetException::Create(QStringLiteral("A.First: one\r\n"), {}, {}), 0);
  TDotNetException::AddException(TDotNetException::Create(QStringLiteral("A.Second: two\r\n"), {}, {}), 0);
  ASSERT_TRUE(TDotNetException::GetLastException(lRead, false));
  EXPECT_EQ(lRead.FType, QStringLiteral("Second"));
  ASSERT_TRUE(TDotNetException::GetLastException(lRead, true));
  // The removing read took Second, and First does not come back in its place.
  EXPECT_FALSE(TDotNetException::GetLastException(lRead, false));
}

TEST(DotNetException, SafeCallMapsOnlyFailedComponentCalls)
{
  ClearStore();
  const auto lFailedCall = [] { throw EOleException(QStringLiteral("call failed"), -2147467259, 0); };
  // Nothing recorded: the OLE exception passes unchanged.
  EXPECT_THROW(TDotNetException::DoSafeCall(lFailedCall), EOleException);

  TDotNetException::AddException(TDotNetException::Create(cFileNotFoundText, {}, {}));
  // The recorded exception replaces the OLE exception, so the caller sees the cause and not just
  // the failed call.
  EXPECT_THROW(TDotNetException::DoSafeCall(lFailedCall), EFileNotFoundException);
  TDotNetException lRead;
  EXPECT_TRUE(TDotNetException::GetLastException(lRead, false)); // the record stays
  // Other exceptions pass unchanged even with a record.
  EXPECT_THROW(TDotNetException::DoSafeCall([] { throw EInvalidOperation(QStringLiteral("x")); }), EInvalidOperation);
  bool lRan = false;
  // A call that succeeds raises nothing, although the record is still in the store.
  TDotNetException::DoSafeCall([&] { lRan = true; });
  EXPECT_TRUE(lRan);
  // DoSafeCall leaves the record in place, so it has to be removed here or later tests would find
  // it.
  ClearStore();
}

TEST(DotNetException, FirstAggregatedExceptionType)
{
  const EDotNetException lAggregate(
      QStringLiteral(
          "One or more errors occurred.\n(System.IO.IOException: disk full) (System.TimeoutException: late)"),
      {}, {}, {}, {}, {});
  // The text names two inner exceptions in parentheses. The first one counts, again without its
  // namespace.
  EXPECT_EQ(TDotNetException::FirstAggregatedExceptionType(lAggregate), QStringLiteral("IOException"));
  const EDotNetException lPlain(QStringLiteral("nothing typed here"), {}, {}, {}, {}, {});
  EXPECT_EQ(TDotNetException::FirstAggregatedExceptionType(lPlain), QString());
}

class TRecordingReporter : public TInterfacedObject, public virtual ICrashReporter
{
public:
  // Holding the exception_ptr keeps the exception object alive after the call, so the test can
  // rethrow it and check its class.
  void ReportHandledException(std::exception_ptr pException) override { Handled.append(pException); }
  void ReportUnhandledException(std::exception_ptr, const QString&) override {}
  void StopFreezeDetection() override {}
  void PauseFreezeDetection() override {}
  QList<std::exception_ptr> Handled;
};

// Adds nothing to its base; it only gives the test an object whose SafeCallException can be
// called.
class TCallBackTarget : public TInterfacedObjectWithSafeCallExceptionHook
{
};

TEST(DotNetException, SafeCallExceptionReportsAsHandled)
{
  Ref<TRecordingReporter> lReporter = Make<TRecordingReporter>();
  TExceptionLogUtils::SetCrashReporter(lReporter);
  Ref<TCallBackTarget> lTarget = Make<TCallBackTarget>();
  const int32_t lResult =
      lTarget->SafeCallException(std::make_exception_ptr(EInvalidOperation(QStringLiteral("in call-back"))));
  // Taken out before the checks, because a failing ASSERT ends the test and would leave the
  // recorder registered for later tests.
  TExceptionLogUtils::SetCrashReporter(nullptr);
  // The result is a signed 32-bit value and negative here; the cast allows a comparison with the
  // unsigned constant.
  EXPECT_EQ(static_cast<uint32_t>(lResult), 0x8000FFFFu);
  ASSERT_EQ(lReporter->Handled.size(), 1);
  EXPECT_THROW(std::rethrow_exception(lReporter->Handled.first()), EInvalidOperation);
}

} // namespace
