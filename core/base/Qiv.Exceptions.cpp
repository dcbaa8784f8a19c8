/*
 * Builds the message texts of the exception classes and turns other kinds of exception into
 * operating-system errors. The base constructor stores the text as QString and as UTF-8 and
 * captures the call stack. Derived constructors pass a finished text up to it, or compose more in
 * their body. RaiseAsOSError sorts a captured exception by type and throws an EOSError that
 * carries the original inside.
 */
#include "core/base/Qiv.Exceptions.h"

#include "core/base/Qiv.CallStack.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "platform/Platform.Errors.h"

#include <QCoreApplication>

namespace {
const QChar cQuote = QLatin1Char('"');
}

Exception::Exception(const QString& pMessage)
    : fMessage(pMessage)
    , fWhat(pMessage.toUtf8())
    , fStack(CaptureStackAddresses(1))
{
}

Exception::~Exception() = default;

// Both forms change together, because what() returns a pointer into fWhat; a pointer obtained
// before this call must not be used afterwards. The recorded stack stays that of the creation.
void Exception::SetMessage(const QString& pMessage)
{
  fMessage = pMessage;
  fWhat = pMessage.toUtf8();
}

QString ExceptionClassName(const std::exception& pException)
{
  // typeid on a reference to a polymorphic class yields the dynamic type, so a caught base
  // reference still names the derived class.
  return ClassNameOf(typeid(pException));
}

QString ExceptionMessage(const std::exception& pException)
{
  if (auto* lException = dynamic_cast<const Exception*>(&pException))
    return lException->Message();
  return QString::fromUtf8(pException.what());
}

QString EOSError::MessageFromCode(const QString& pPrefix, uint32_t pErrorCode, const QString& pInfo)
{
  QString lMessage = SysErrorMessage(pErrorCode);
  // Prefix "Copy" and info "a.txt" give "Copy <system text>: a.txt"; an empty part also drops its
  // separator.
  if (!pPrefix.isEmpty())
    lMessage = pPrefix + QLatin1Char(' ') + lMessage;
  if (!pInfo.isEmpty())
    lMessage += QStringLiteral(": ") + pInfo;
  return lMessage;
}

QString EOSError::MessageWithoutPath()
{
  // Codes 0 and 1 leave an empty message empty. The filled-in text is stored, so Message() and
  // what() return it from then on.
  if (Message().isEmpty() && ErrorCode > 1)
    SetMessage(SysErrorMessage(ErrorCode));
  const QString lMarker = ResStr("Path") + QLatin1Char(':');
  qsizetype lPosition = Message().indexOf(lMarker);
  return lPosition < 0 ? Message() : Message().left(lPosition);
}

void EOSError::RaiseAsOSError(std::exception_ptr pException, uint32_t pErrorCode)
{
  auto lRaise = [&](EOSError lError) {
    lError.SetInnerException(pException);
    throw lError;
  };
  // Rethrowing lets the handlers below select by type; pException must not be null. An exception
  // thrown inside one handler is not caught by its siblings.
  try {
    std::rethrow_exception(pException);
  } catch (const ENetException& e) {
    lRaise(CreateWithCode(e.Message(), pErrorCode));
  } catch (const EConvertError& e) {
    lRaise(CreateWithCode(e.Message(), pErrorCode));
  } catch (const EPrinter& e) {
    lRaise(CreateWithCode(ResStr("Printer Error") + QStringLiteral(": ") + e.Message(), pErrorCode));
  } catch (const EFileNotFoundException& e) {
    // Must stand before the EInOutError handler, which would otherwise take this derived class and
    // give code 5. Both handlers ignore pErrorCode.
    lRaise(CreateWithCode(e.Message(), 2));
  } catch (const EInOutError& e) {
    lRaise(CreateWithCode(e.Message(), 5));
  }
  // Anything else was raised again unchanged by the rethrow above.
  std::abort(); // unreachable: every branch throws
}

EInvalidArgumentValue::EInvalidArgumentValue(const QString& pParameterName, const QString& pParameterValue,
                                             const QString& pError)
    : EInvalidOperation(QString())
{
  QString lMessage = QStringLiteral("The parameter ") + pParameterName;
  if (pParameterValue.isEmpty() && pError.isEmpty()) {
    lMessage += QStringLiteral(" must not be empty.");
  } else {
    // An empty value with an error text also lands here and shows as "" before the bracketed
    // error.
    lMessage += QStringLiteral(" was invalid: ") + cQuote + pParameterValue;
    if (!pError.isEmpty())
      lMessage += cQuote + QStringLiteral("     (") + pError + QLatin1Char(')');
    else
      lMessage += cQuote;
  }
  SetMessage(lMessage);
}

EArgumentNilException::EArgumentNilException(const QString& pParamName)
    : EInvalidArgumentValue(QStringLiteral("The parameter ") + cQuote + pParamName + cQuote +
                            QStringLiteral(" was not assigned."))
{
}

QString DeclaredTypeName(const std::type_info& pType)
{
  QString lName = ClassNameOf(pType);
  lName.replace(QStringLiteral("::"), QStringLiteral("."));
  return lName;
}

QString EUnknownEnumException::FormatUnexpectedFlag(const QString& pTypeName, const QString& pValueName)
{
  return Format(QStringLiteral("Unexpected flag found for enum type %s: %s"), {pTypeName, pValueName});
}

EDotNetException::EDotNetException(const QString& pMsg, const QString& pType, const QString& pCallStack,
                                   const QString& pOriginalCallStack, const QString& pSource, const QString& pHelpLink)
    : Exception(pMsg)
    , FType(pType)
    , FCallStack(pCallStack)
    , FSourceDLL(pSource)
    , FHelpLink(pHelpLink)
    , fOriginalCallStack(pOriginalCallStack)
{
  const QString lCrLf = QStringLiteral("\r\n");
  // Only FExceptionMessage holds this long text; Message() and what() keep the bare pMsg.
  FExceptionMessage = pMsg + lCrLf + QStringLiteral("Exception Type: ") + lCrLf + pType + lCrLf +
                      QStringLiteral("Callstack: ") + lCrLf + pCallStack + lCrLf + lCrLf + pOriginalCallStack;
}

EQIVRequiredFileNotFoundException::EQIVRequiredFileNotFoundException(const QString& pFileName)
    : EFileNotFoundException(Format(ResStr("File not found: %s"), {pFileName}))
{
}

// Deriving from EFileNotFoundException gives this error code 2, and handlers for missing files
// catch it too.
EQIVRequiredFileCorruptedException::EQIVRequiredFileCorruptedException(const QString& pFileName)
    : EFileNotFoundException(Format(ResStr("The file could not be validated: %s"), {pFileName}))
{
}

EQIVTestException::EQIVTestException()
    : Exception(ResStr("This is a test Exception of") + QLatin1Char(' ') + QCoreApplication::applicationName())
{
}
