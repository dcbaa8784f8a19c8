// Records of failures that came out of hosted .NET components, the process-wide store of
// the last one, and their mapping onto the program's own exception classes, so that
// callers catch EOSError, EFileNotFoundException and the like as for native code.
//
// No .NET runtime is hosted on this platform; the records, the store and the mapping
// serve whatever component reports such failures (their texts have the .NET form:
// "Namespace.TypeName: message" and a stack trace).
//
// The store is guarded by its own lock and may be used from any thread; every caller
// uses key 0, so it holds one last exception for the whole process.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"

#include <QString>
#include <cstdint>
#include <functional>

struct TDotNetException
{
  QString FType;            // the short type name ("FileNotFoundException"); empty when the text did not parse
  QString FMessage;         // the exception message
  QString FCallStack;       // the whole exception text as received
  QString FNativeCallStack; // the program's own call stack when the record was made
  QString FSourceDLL;       // the module that raised it
  QString FHelpLink;

  // Parses pMsg: the first line of the form "Namespace.Type: message" (an optional
  // " (...)" between type and colon; " - gsmtp" also ends the message) gives FType and
  // FMessage; otherwise FMessage is pMsg unchanged. The SMTP command failure gets a fixed
  // message.
  static TDotNetException Create(const QString& pMsg, const QString& pSourceDLL, const QString& pHelpLink);

  EDotNetException CreateEDotNetException() const;
  // Raises the exception FType maps to (UnauthorizedAccessException: EOSError 5,
  // FileNotFoundException: EFileNotFoundException, ...), or CreateEDotNetException().
  [[noreturn]] void RaiseDotNetException() const;
  // True when FType is one of the types with a mapping of their own.
  bool HasNativeMapping() const;
  // "%s : %s\r\n%s\r\nSourceDLL: %s\r\n%s" with type, message, call stack, source and the
  // native call stack.
  QString ToString() const;

  // Stores pDotNetException under pThreadID, replacing an older one.
  static void AddException(const TDotNetException& pDotNetException, uint32_t pThreadID = 0);
  // The record stored under key 0 (removed when pRemoveIfExists); false and an empty
  // record when none is stored.
  static bool GetLastException(TDotNetException& pException, bool pRemoveIfExists);

  // Runs pDelegate. When it raises EOleException (a failed call into a component) and a
  // last exception is stored, raises that record's mapped exception instead (the record
  // stays stored); every other exception passes unchanged.
  static void DoSafeCall(const std::function<void()>& pDelegate);

  // The first type named in the message of an aggregate exception, or empty.
  static QString FirstAggregatedExceptionType(const EDotNetException& pException);

  // CRLF pairs stay, every other line feed becomes a blank, every other carriage return
  // a CRLF pair.
  static QString NormalizeLineBreaks(const QString& pText);
};

// Base of objects that components call back: an exception escaping such a call is
// reported to the crash reporter as handled, and the call answers E_UNEXPECTED.
class TInterfacedObjectWithSafeCallExceptionHook : public TInterfacedObject
{
public:
  static constexpr int32_t E_UNEXPECTED_RESULT = static_cast<int32_t>(0x8000FFFF);
  // Call inside the catch block of a call-back (or with the caught exception).
  virtual int32_t SafeCallException(std::exception_ptr pException);
};
