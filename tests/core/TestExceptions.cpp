/*
 * Builds exceptions of the base library and pins what a handler can read from them: message texts,
 * error codes, base classes and the captured call stack. Most tests construct an object and
 * compare its fields directly. The RaiseAsOSError tests throw first, because they pass on the
 * exception being handled, and then look at what is raised from it. The sample enum and record
 * types serve only as input for EUnknownEnumException.
 */
#include "core/base/Qiv.CallStack.h"
#include "core/base/Qiv.Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(Exceptions, InvalidArgumentValueTexts)
{
  struct TCase
  {
    QString Value;
    QString Error;
    QString Expected;
  };
  // An empty value counts as missing only while the error text is empty too; with the error "e"
  // the same empty value is quoted as "" and the error follows in parentheses after five spaces.
  const TCase cCases[] = {
      {{}, {}, QStringLiteral("The parameter pPath must not be empty.")},
      {QStringLiteral("x"), {}, QStringLiteral("The parameter pPath was invalid: \"x\"")},
      {QStringLiteral("x"), QStringLiteral("e"), QStringLiteral("The parameter pPath was invalid: \"x\"     (e)")},
      {{}, QStringLiteral("e"), QStringLiteral("The parameter pPath was invalid: \"\"     (e)")},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(EInvalidArgumentValue(QStringLiteral("pPath"), lCase.Value, lCase.Error).Message(), lCase.Expected);
  EXPECT_EQ(EInvalidArgumentValue(QStringLiteral("plain text")).Message(), QStringLiteral("plain text"));
}

TEST(Exceptions, FixedMessagesAndHierarchy)
{
  EArgumentNilException lNil(QStringLiteral("pRoot"));
  EXPECT_EQ(lNil.Message(), QStringLiteral("The parameter \"pRoot\" was not assigned."));
  // A pointer cast gives null instead of throwing, so this fails once EArgumentNilException no
  // longer derives from EInvalidOperation and handlers for the base would miss it.
  EXPECT_NE(dynamic_cast<EInvalidOperation*>(&lNil), nullptr);
  EXPECT_EQ(ENotImplemented().Message(), QStringLiteral("Not implemented."));
  EXPECT_EQ(EQIVRequiredFileNotFoundException(QStringLiteral("/opt/x.so")).Message(),
            QStringLiteral("File not found: /opt/x.so"));
  EXPECT_EQ(EQIVRequiredFileCorruptedException(QStringLiteral("a.dll")).Message(),
            QStringLiteral("The file could not be validated: a.dll"));
  EInsufficientNetFrameworkError lFramework(QStringLiteral("missing"));
  EXPECT_EQ(lFramework.ErrorCode, 127);
  EXPECT_EQ(lFramework.HelpContext, 0);
  EThresholdError lThreshold(QStringLiteral("too many items"));
  EXPECT_EQ(lThreshold.ErrorCode, 68u);
  EXPECT_EQ(lThreshold.Message(), QStringLiteral("too many items"));
  EXPECT_STREQ(ENotImplemented().what(), "Not implemented.");
}

TEST(Exceptions, DotNetExceptionComposesItsMessage)
{
  EDotNetException lError(QStringLiteral("M"), QStringLiteral("T"), QStringLiteral("C"), QStringLiteral("O"),
                          QStringLiteral("S"), QStringLiteral("H"));
  EXPECT_EQ(lError.Message(), QStringLiteral("M"));
  EXPECT_EQ(lError.ExceptionMessage(), QStringLiteral("M\r\nException Type: \r\nT\r\nCallstack: \r\nC\r\n\r\nO"));
  EXPECT_EQ(lError.ExceptionType(), QStringLiteral("T"));
  EXPECT_EQ(lError.CallStack(), QStringLiteral("C"));
  EXPECT_EQ(lError.OriginalCallStack(), QStringLiteral("O"));
  EXPECT_EQ(lError.SourceDLL(), QStringLiteral("S"));
}

TEST(Exceptions, OSErrorFactories)
{
  // The HRESULT 0x80070005 carries facility 7 (Win32) and the plain code in its low 16 bits, so 5
  // is kept and its text is looked up.
  EOSError lFromHResult = EOSError::CreateFromCode(0x80070005u);
  EXPECT_EQ(lFromHResult.ErrorCode, 5u);
  EXPECT_EQ(lFromHResult.Message(), QStringLiteral("Access is denied"));

  EOSError lWithInfo = EOSError::CreateFromCodeWithInfo(2, QStringLiteral("/tmp/x"));
  EXPECT_EQ(lWithInfo.Message(), QStringLiteral("The system cannot find the file specified: /tmp/x"));

  EOSError lWithPrefix = EOSError::CreateFromCodeWithPrefix(QStringLiteral("Move:"), 5, QStringLiteral("/a"));
  EXPECT_EQ(lWithPrefix.Message(), QStringLiteral("Move: Access is denied: /a"));

  // The code supplies the message only when no text is given: 87 does not show in the first
  // message and is spelled out for the null string.
  EXPECT_EQ(EOSError::CreateWithCode(QStringLiteral("own text"), 87).Message(), QStringLiteral("own text"));
  EXPECT_EQ(EOSError::CreateWithCode(QString(), 87).Message(), QStringLiteral("The parameter is incorrect"));

  // The template argument picks the class that is returned, so the object keeps its own type and a
  // handler for EFileSecurityError can catch it.
  auto lApply = EOSError::CreateFromCodeWithInfo<EFileSecurityApplyError>(5, QStringLiteral("acl"));
  EXPECT_EQ(lApply.ErrorCode, 5u);
  EXPECT_NE(dynamic_cast<EFileSecurityError*>(&lApply), nullptr);
}

TEST(Exceptions, MessageWithoutPath)
{
  EOSError lWithPath(QStringLiteral("Access is denied. Path: /root/x"), 5);
  EXPECT_EQ(lWithPath.MessageWithoutPath(), QStringLiteral("Access is denied. "));
  EOSError lWithoutPath(QStringLiteral("Access is denied"), 5);
  EXPECT_EQ(lWithoutPath.MessageWithoutPath(), QStringLiteral("Access is denied"));
  EOSError lEmpty(QString(), 3);
  // An empty text is replaced by the text for code 3, which has no path part and so comes back
  // whole from both methods.
  EXPECT_EQ(lEmpty.MessageWithoutPath(), QStringLiteral("The system cannot find the path specified"));
  EXPECT_EQ(lEmpty.Message(), QStringLiteral("The system cannot find the path specified"));
}

// RaiseAsOSError: which code each kind of exception becomes, and its inner exception.
template <class E>
uint32_t CodeAfterRaiseAsOSError(const E& pOriginal, uint32_t pCode, QString* pMessage = nullptr)
{
  // std::current_exception() is null outside a handler, so the original is thrown and caught
  // first. The result is the new code only if the raised EOSError carries an E as its inner
  // exception. The values from 0xFFFFFFFD up tell the other outcomes apart: nothing raised, wrong
  // inner type, no inner exception.
  try {
    try {
      throw pOriginal;
    } catch (...) {
      EOSError::RaiseAsOSError(std::current_exception(), pCode);
    }
  } catch (const EOSError& e) {
    if (pMessage)
      *pMessage = e.Message();
    if (!e.InnerException())
      return 0xFFFFFFFFu;
    try {
      std::rethrow_exception(e.InnerException());
    } catch (const E&) {
      return e.ErrorCode;
    } catch (...) {
      return 0xFFFFFFFEu;
    }
  }
  return 0xFFFFFFFDu;
}

TEST(Exceptions, RaiseAsOSErrorMapsKindsToCodes)
{
  QString lMessage;
  // ENetException, EConvertError and EPrinter take over the code passed in; EFileNotFoundException
  // and EInOutError have codes of their own, so their 99 is dropped for 2 and 5.
  EXPECT_EQ(CodeAfterRaiseAsOSError(ENetException(QStringLiteral("net down")), 53, &lMessage), 53u);
  EXPECT_EQ(lMessage, QStringLiteral("net down"));
  EXPECT_EQ(CodeAfterRaiseAsOSError(EConvertError(QStringLiteral("bad number")), 13), 13u);
  EXPECT_EQ(CodeAfterRaiseAsOSError(EPrinter(QStringLiteral("no paper")), 1, &lMessage), 1u);
  EXPECT_EQ(lMessage, QStringLiteral("Printer Error: no paper"));
  EXPECT_EQ(CodeAfterRaiseAsOSError(EFileNotFoundException(QStringLiteral("gone")), 99), 2u);
  EXPECT_EQ(CodeAfterRaiseAsOSError(EInOutError(QStringLiteral("io")), 99), 5u);
}

TEST(Exceptions, RaiseAsOSErrorRaisesOtherExceptionsUnchanged)
{
  try {
    try {
      throw EOSError(QStringLiteral("original"), 32);
    } catch (...) {
      EOSError::RaiseAsOSError(std::current_exception(), 5);
    }
  } catch (const EOSError& e) {
    // An EOSError already has a code: it keeps 32 instead of taking 5, and it is not wrapped in a
    // second one.
    EXPECT_EQ(e.ErrorCode, 32u);
    EXPECT_EQ(e.Message(), QStringLiteral("original"));
    EXPECT_FALSE(e.InnerException());
  }
  EXPECT_THROW(
      {
        try {
          throw EInvalidOperation(QStringLiteral("x"));
        } catch (...) {
          EOSError::RaiseAsOSError(std::current_exception(), 5);
        }
      },
      EInvalidOperation);
}

enum class TSampleState { ssFirst, ssSecond, ssThird };
struct TOuter
{
  enum TInner { inA, inB };
  struct TRecord
  {
    int Value;
  };
};

} // namespace

// The names follow the order of the enumerators, so ordinal 1 reads as ssSecond. The unnamed
// namespace is closed around this line, and TSampleState can still be named here without a
// qualifier.
QIV_ENUM_NAMES(TSampleState, "ssFirst", "ssSecond", "ssThird");

namespace {

TEST(Exceptions, UnknownEnumExceptionNamesTypeAndValue)
{
  EXPECT_EQ(EUnknownEnumException::CreateForValue(TSampleState::ssSecond).Message(),
            QStringLiteral("Unexpected flag found for enum type (anonymous namespace).TSampleState: ssSecond"));
  // Without registered names the ordinal stands in for the name; nested types keep their outer name.
  EXPECT_EQ(EUnknownEnumException::CreateForValue(TOuter::inB).Message(),
            QStringLiteral("Unexpected flag found for enum type (anonymous namespace).TOuter.TInner: 1"));
  EXPECT_EQ(EUnknownEnumException::CreateForValue(TOuter::TRecord{3}).Message(),
            QStringLiteral("Unexpected flag found for enum type (anonymous namespace).TOuter.TRecord: Supplied "
                           "value was not an enum!"));
}

// Inlined into the test, this function would have no frame of its own, and the address comparison
// below could fail.
[[gnu::noinline]] Exception MakeExceptionHere()
{
  return Exception(QStringLiteral("with stack"));
}

TEST(Exceptions, CallStackIsCapturedWhereTheExceptionIsCreated)
{
  Exception lError = MakeExceptionHere();
  ASSERT_FALSE(lError.StackAddresses().isEmpty());
  // The innermost frame is the creating function (the constructor's own frames are skipped).
  const quintptr lFunction = reinterpret_cast<quintptr>(&MakeExceptionHere);
  const quintptr lReturnAddress = lError.StackAddresses().first();
  EXPECT_GT(lReturnAddress, lFunction);
  // The return address lies behind the constructor call inside the function. With a start of
  // 0x1000 the values 0x1001 to 0x11FF pass; a smaller address would wrap the unsigned difference
  // to a huge number.
  EXPECT_LT(lReturnAddress - lFunction, 512u) << qPrintable(StackAddressesToText(lError.StackAddresses()));
}

} // namespace
