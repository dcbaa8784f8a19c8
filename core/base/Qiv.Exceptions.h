// Exception classes of the whole program: the general ones every layer raises
// (Exception, EInvalidOperation, EOSError, ...) and the program's own
// (EInvalidArgumentValue, EUnknownEnumException, ...). Every exception records the call
// stack at the point where it was created, which is where it is thrown.
#pragma once

#include "core/base/Qiv.Core.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <exception>
#include <string_view>
#include <type_traits>

class Exception : public std::exception
{
public:
  explicit Exception(const QString& pMessage = {});
  ~Exception() override;
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;

  const QString& Message() const noexcept { return fMessage; }
  void SetMessage(const QString& pMessage);
  const char* what() const noexcept override { return fWhat.constData(); }

  // The exception this one replaced (set by RaiseAsOSError and similar), or null.
  const std::exception_ptr& InnerException() const noexcept { return fInner; }
  void SetInnerException(std::exception_ptr pInner) { fInner = std::move(pInner); }

  // Return addresses of the stack at creation, innermost first.
  const QList<quintptr>& StackAddresses() const noexcept { return fStack; }

  QString ClassName() const { return ClassNameOf(typeid(*this)); }

private:
  QString fMessage;
  QByteArray fWhat;
  std::exception_ptr fInner;
  QList<quintptr> fStack;
};

// The class name and message of any exception: the program's own give their declared
// class and Message; other standard exceptions their C++ type and what().
QString ExceptionClassName(const std::exception& pException);
QString ExceptionMessage(const std::exception& pException);

// General classes the program raises and catches beside its own.
class EAbort : public Exception
{
  using Exception::Exception;
};
class EInvalidOperation : public Exception
{
  using Exception::Exception;
};
class EConvertError : public Exception
{
  using Exception::Exception;
};
class EArgumentException : public Exception
{
  using Exception::Exception;
};
class EArgumentOutOfRangeException : public EArgumentException
{
public:
  explicit EArgumentOutOfRangeException(const QString& pMessage = QStringLiteral("Argument out of range"))
      : EArgumentException(pMessage)
  {
  }
};
// A counter or index left its permitted range.
class ERangeError : public Exception
{
  using Exception::Exception;
};
class EListError : public Exception
{
  using Exception::Exception;
};
class ENetException : public Exception
{
  using Exception::Exception;
};
class EPrinter : public Exception
{
  using Exception::Exception;
};
// Stream, file-stream and archive errors; the default exception handler shows them.
class EStreamError : public Exception
{
  using Exception::Exception;
};
class EZipException : public Exception
{
  using Exception::Exception;
};
// Run-time errors that failures of hosted components are mapped to.
class EAccessViolation : public Exception
{
  using Exception::Exception;
};
class EInvalidCast : public Exception
{
  using Exception::Exception;
};
class EInvalidOpException : public Exception
{
  using Exception::Exception;
};
class EOutOfMemory : public Exception
{
  using Exception::Exception;
};

class EInOutError : public Exception
{
public:
  explicit EInOutError(const QString& pMessage = {}, int pErrorCode = 0)
      : Exception(pMessage)
      , ErrorCode(pErrorCode)
  {
  }
  int ErrorCode;
};
class EFileNotFoundException : public EInOutError
{
public:
  explicit EFileNotFoundException(const QString& pMessage = {})
      : EInOutError(pMessage, 2)
  {
  }
};
class EDirectoryNotFoundException : public EInOutError
{
public:
  explicit EDirectoryNotFoundException(const QString& pMessage = {})
      : EInOutError(pMessage, 3)
  {
  }
};

class EOleError : public Exception
{
  using Exception::Exception;
};
class EOleSysError : public EOleError
{
public:
  EOleSysError(const QString& pMessage, int32_t pErrorCode, int pHelpContext)
      : EOleError(pMessage)
      , ErrorCode(pErrorCode)
      , HelpContext(pHelpContext)
  {
  }
  int32_t ErrorCode;
  int HelpContext;
};
class EOleException : public EOleSysError
{
  using EOleSysError::EOleSysError;
};

// An error of the operating system, carrying a Windows error code (Linux errors are
// mapped to Windows codes by the platform layer).
class EOSError : public Exception
{
public:
  explicit EOSError(const QString& pMessage = {}, uint32_t pErrorCode = 0)
      : Exception(pMessage)
      , ErrorCode(pErrorCode)
  {
  }

  // The system text of the code, "prefix " before it when given, ": info" after it when
  // given. Each factory builds the class it is instantiated for (E is EOSError or a
  // subclass with the same constructor).
  template <class E = EOSError>
  static E CreateFromCodeWithPrefix(const QString& pPrefix, uint32_t pErrorCode, const QString& pInfo)
  {
    return E(MessageFromCode(pPrefix, pErrorCode, pInfo), pErrorCode);
  }
  template <class E = EOSError>
  static E CreateFromCodeWithInfo(uint32_t pErrorCode, const QString& pInfo)
  {
    return CreateFromCodeWithPrefix<E>(QString(), pErrorCode, pInfo);
  }
  // Plain Windows codes and failed HRESULTs alike: only the low 16 bits are kept.
  template <class E = EOSError>
  static E CreateFromCode(uint32_t pErrorCode)
  {
    return CreateFromCodeWithInfo<E>(pErrorCode & 0xFFFFu, QString());
  }
  // The message as given, or the system text of the code when the message is empty.
  template <class E = EOSError>
  static E CreateWithCode(const QString& pMessage, uint32_t pErrorCode)
  {
    if (pMessage.isEmpty())
      return CreateFromCodeWithInfo<E>(pErrorCode, QString());
    return E(pMessage, pErrorCode);
  }

  // The message up to the first "Path:" (translated), or all of it. An empty message of
  // a real error is first filled with the system text of the code.
  QString MessageWithoutPath();

  // Re-raises pException as an EOSError with pErrorCode (network, conversion and printer
  // errors; missing files as code 2, other I/O errors as 5) and pException as its inner
  // exception; any other exception is raised again unchanged.
  [[noreturn]] static void RaiseAsOSError(std::exception_ptr pException, uint32_t pErrorCode);

  uint32_t ErrorCode;

private:
  static QString MessageFromCode(const QString& pPrefix, uint32_t pErrorCode, const QString& pInfo);
};

// --- The program's own classes -------------------------------------------------------

class EInvalidArgumentValue : public EInvalidOperation
{
public:
  explicit EInvalidArgumentValue(const QString& pMessage)
      : EInvalidOperation(pMessage)
  {
  }
  // "The parameter NAME must not be empty." when value and error are empty, otherwise
  // "The parameter NAME was invalid: "VALUE"" with "     (ERROR)" after the value.
  EInvalidArgumentValue(const QString& pParameterName, const QString& pParameterValue, const QString& pError);
};

class EArgumentNilException : public EInvalidArgumentValue
{
public:
  // "The parameter "NAME" was not assigned."
  explicit EArgumentNilException(const QString& pParamName);
};

class EInvalidMailSettings : public EInvalidArgumentValue
{
  using EInvalidArgumentValue::EInvalidArgumentValue;
};

class ENotImplemented : public Exception
{
public:
  ENotImplemented()
      : Exception(QStringLiteral("Not implemented."))
  {
  }
  explicit ENotImplemented(const QString& pMessage)
      : Exception(pMessage)
  {
  }
};

// Names of the values of an enumeration, for messages about unhandled values. Declare
// them next to the enumeration with QIV_ENUM_NAMES(TMyEnum, "meFirst", "meSecond").
template <class T>
struct TEnumNames
{
  static constexpr bool Known = false;
};

#define QIV_ENUM_NAMES(EnumType, ...)                                                                                  \
  template <>                                                                                                          \
  struct TEnumNames<EnumType>                                                                                          \
  {                                                                                                                    \
    static constexpr bool Known = true;                                                                                \
    static constexpr std::array Names{__VA_ARGS__};                                                                    \
  }

// The declared name of an enumeration value: its registered name, else its ordinal.
template <class T>
requires std::is_enum_v<T> QString EnumValueName(T pValue)
{
  auto lOrdinal = static_cast<std::underlying_type_t<T>>(pValue);
  if constexpr (TEnumNames<T>::Known) {
    if (lOrdinal >= 0 && static_cast<size_t>(lOrdinal) < TEnumNames<T>::Names.size())
      return QString::fromUtf8(TEnumNames<T>::Names[static_cast<size_t>(lOrdinal)]);
  }
  return QString::number(static_cast<long long>(lOrdinal));
}

// The declared name of a type, nested names joined with "." ("TVersion.TFileVersionInfo").
QString DeclaredTypeName(const std::type_info& pType);

class EUnknownEnumException : public EInvalidOperation
{
  static QString FormatUnexpectedFlag(const QString& pTypeName, const QString& pValueName);

public:
  using EInvalidOperation::EInvalidOperation;

  // "Unexpected flag found for enum type %s: %s" with the type's declared name and the
  // value's name; for a type that is no enumeration the second part is "Supplied value
  // was not an enum!". Returns the exception; the caller raises it.
  template <class T>
  static EUnknownEnumException CreateForValue(const T& pValue)
  {
    QString lValueName;
    if constexpr (std::is_enum_v<T>)
      lValueName = EnumValueName(pValue);
    else
      lValueName = QStringLiteral("Supplied value was not an enum!");
    return EUnknownEnumException(FormatUnexpectedFlag(DeclaredTypeName(typeid(T)), lValueName));
  }
};

class EUnknownValueException : public EInvalidOperation
{
  using EInvalidOperation::EInvalidOperation;
};

class EApplicationTerminated : public EInvalidOperation
{
  using EInvalidOperation::EInvalidOperation;
};

// An exception that came out of a hosted .NET component.
class EDotNetException : public Exception
{
public:
  EDotNetException(const QString& pMsg, const QString& pType, const QString& pCallStack,
                   const QString& pOriginalCallStack, const QString& pSource, const QString& pHelpLink);

  const QString& ExceptionType() const noexcept { return FType; }
  const QString& ExceptionMessage() const noexcept { return FExceptionMessage; }
  const QString& CallStack() const noexcept { return FCallStack; }
  const QString& SourceDLL() const noexcept { return FSourceDLL; }
  const QString& OriginalCallStack() const noexcept { return fOriginalCallStack; }

private:
  QString FType;
  QString FExceptionMessage;
  QString FCallStack;
  QString FSourceDLL;
  QString FHelpLink;
  QString fOriginalCallStack;
};

class EInsufficientNetFrameworkError : public EOleSysError
{
public:
  explicit EInsufficientNetFrameworkError(const QString& pMessage)
      : EOleSysError(pMessage, 127, 0)
  {
  }
};

class EQIVRequiredFileNotFoundException : public EFileNotFoundException
{
public:
  // "File not found: %s"
  explicit EQIVRequiredFileNotFoundException(const QString& pFileName);
};

class EQIVRequiredFileCorruptedException : public EFileNotFoundException
{
public:
  // "The file could not be validated: %s"
  explicit EQIVRequiredFileCorruptedException(const QString& pFileName);
};

// A remote list query rejected by a server-side item threshold (code 68).
class EThresholdError : public EOSError
{
public:
  explicit EThresholdError(const QString& pMessage, uint32_t pErrorCode = 68)
      : EOSError(pMessage.isEmpty() ? CreateFromCode(pErrorCode).Message() : pMessage, pErrorCode)
  {
  }
};

class EFileSecurityError : public EOSError
{
  using EOSError::EOSError;
};
class EFileSecurityRecieveError : public EFileSecurityError
{
  using EFileSecurityError::EFileSecurityError;
};
class EFileSecurityApplyError : public EFileSecurityError
{
  using EFileSecurityError::EFileSecurityError;
};

// Raised on request (Ctrl+Shift+Alt+E in any window) to try the crash-report path:
// "This is a test Exception of" + " " + the application title.
class EQIVTestException : public Exception
{
public:
  EQIVTestException();
};
