/*
 * Turns the text of a .NET exception into a record and raises that record as a native C++
 * exception. Create parses type and message out of the text, AddException keeps a record under a
 * thread id, and DoSafeCall answers an EOleException by fetching a stored record and raising it
 * through RaiseDotNetException. The store is shared by all threads under gStoreLock.
 */
#include "core/logging/Qiv.DotNetException.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/logging/Qiv.ExceptionLog.h"

#include <QHash>
#include <QRegularExpression>
#include <mutex>
#include <optional>

namespace {

// Group 2 is the class name, group 4 the message up to its ending. "System.IO.IOException (0x1):
// Disk full" plus a line break gives "IOException" and " Disk full", with the brackets taken by
// group 3. Text without one of the two endings does not match.
const QRegularExpression& ExceptionLineExpression()
{
  static const QRegularExpression sExpression(QStringLiteral("(.*?\\.(\\w+))( \\(.*?\\))?:(.*?)(\\r\\n| - gsmtp)"));
  return sExpression;
}

// Needs no ending after the colon, so it also finds a type whose message runs to the end of the
// text.
const QRegularExpression& AggregatedTypeExpression()
{
  static const QRegularExpression sExpression(QStringLiteral("(.*?\\.(\\w+))( \\(.*?\\))?:"));
  return sExpression;
}

// The first non-empty match of pExpression in pText.
std::optional<QRegularExpressionMatch> FirstMatch(const QRegularExpression& pExpression, const QString& pText)
{
  QRegularExpressionMatchIterator lMatches = pExpression.globalMatch(pText);
  while (lMatches.hasNext()) {
    QRegularExpressionMatch lMatch = lMatches.next();
    if (lMatch.capturedLength() > 0)
      return lMatch;
  }
  return std::nullopt;
}

QString TrimmedLeft(const QString& pText)
{
  qsizetype lStart = 0;
  while (lStart < pText.size() && pText.at(lStart).isSpace())
    ++lStart;
  return pText.mid(lStart);
}

// The last-exception store, made on first use; guarded by gStoreLock.
std::mutex gStoreLock;
QHash<uint32_t, TDotNetException>* gStore = nullptr;

// Throws E itself, so handlers for that type catch it; E needs a default constructor and
// SetMessage.
template <class E>
[[noreturn]] void RaiseMapped(const QString& pMessage)
{
  E lError;
  lError.SetMessage(pMessage);
  throw lError;
}

[[noreturn]] void RaiseOSError(const QString& pMessage, uint32_t pErrorCode)
{
  throw EOSError(pMessage, pErrorCode);
}

bool SameType(const QString& pType, const char* pName)
{
  return pType.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0;
}

} // namespace

// A lone "\n" becomes a blank and a lone "\r" a full pair, so "a\nb\rc" reads "a b\r\nc". The
// expressions can then treat "\r\n" as the one line end, and a message broken by "\n" is read on
// as one line.
QString TDotNetException::NormalizeLineBreaks(const QString& pText)
{
  QString lResult;
  lResult.reserve(pText.size());
  for (qsizetype i = 0; i < pText.size(); ++i) {
    const QChar lChar = pText.at(i);
    const bool lPairStart = lChar == QLatin1Char('\r') && i + 1 < pText.size() && pText.at(i + 1) == QLatin1Char('\n');
    if (lPairStart) {
      lResult += QStringLiteral("\r\n");
      // Steps over the "\n" of the pair, which would otherwise add a blank.
      ++i;
    } else if (lChar == QLatin1Char('\n')) {
      lResult += QLatin1Char(' ');
    } else if (lChar == QLatin1Char('\r')) {
      lResult += QStringLiteral("\r\n");
    } else {
      lResult += lChar;
    }
  }
  return lResult;
}

TDotNetException TDotNetException::Create(const QString& pMsg, const QString& pSourceDLL, const QString& pHelpLink)
{
  TDotNetException lRecord;
  lRecord.FSourceDLL = pSourceDLL;
  lRecord.FHelpLink = pHelpLink;
  // Keeps the text as received; only the copy given to the expression is normalized.
  lRecord.FCallStack = pMsg;
  lRecord.FNativeCallStack = TExceptionLogUtils::GetCurrentCallStack(0, 0);
  if (auto lMatch = FirstMatch(ExceptionLineExpression(), NormalizeLineBreaks(pMsg))) {
    lRecord.FType = TrimmedLeft(lMatch->captured(2));
    lRecord.FMessage = TrimmedLeft(lMatch->captured(4));
  } else {
    // The type stays empty here, so RaiseDotNetException ends in an EDotNetException.
    lRecord.FMessage = pMsg;
  }
  // Only the message is replaced; the received text is still in FCallStack.
  if (SameType(lRecord.FType, "SmtpCommandException"))
    lRecord.FMessage = ResStr("An SMTP command failed. Please check the connection and authentication settings.");
  return lRecord;
}

EDotNetException TDotNetException::CreateEDotNetException() const
{
  return EDotNetException(FMessage, FType, FCallStack, FNativeCallStack, FSourceDLL, FHelpLink);
}

// These names must stay in step with the tests in RaiseDotNetException, or the answer no longer
// tells which types it maps.
bool TDotNetException::HasNativeMapping() const
{
  for (const char* lName :
       {"UnauthorizedAccessException", "ArgumentException", "ArgumentOutOfRangeException", "FileNotFoundException",
        "DirectoryNotFoundException", "NullReferenceException", "InvalidCastException", "InvalidOperationException",
        "OutOfMemoryException", "ServiceNotAuthenticatedException", "AuthenticationException"}) {
    if (SameType(FType, lName))
      return true;
  }
  return false;
}

// Does not return: each branch throws, and an unmapped type leaves as EDotNetException. Whole
// names are compared, so ArgumentException does not catch ArgumentOutOfRangeException.
void TDotNetException::RaiseDotNetException() const
{
  const QString lText = ToString();
  if (SameType(FType, "UnauthorizedAccessException"))
    RaiseOSError(lText, 5);
  if (SameType(FType, "ArgumentException"))
    RaiseMapped<EArgumentException>(lText);
  if (SameType(FType, "ArgumentOutOfRangeException"))
    RaiseMapped<EArgumentOutOfRangeException>(lText);
  if (SameType(FType, "FileNotFoundException"))
    RaiseMapped<EFileNotFoundException>(lText);
  if (SameType(FType, "DirectoryNotFoundException"))
    RaiseMapped<EDirectoryNotFoundException>(lText);
  if (SameType(FType, "NullReferenceException"))
    RaiseMapped<EAccessViolation>(lText);
  if (SameType(FType, "InvalidCastException"))
    RaiseMapped<EInvalidCast>(lText);
  if (SameType(FType, "InvalidOperationException"))
    RaiseMapped<EInvalidOpException>(lText);
  if (SameType(FType, "OutOfMemoryException"))
    RaiseMapped<EOutOfMemory>(lText);
  // These two carry the bare message instead of the full dump of ToString, unless the message is
  // empty.
  if (SameType(FType, "ServiceNotAuthenticatedException") || SameType(FType, "AuthenticationException"))
    RaiseOSError(FMessage.isEmpty() ? lText : FMessage, 1244);
  throw CreateEDotNetException();
}

QString TDotNetException::ToString() const
{
  return Format(QStringLiteral("%s : %s\r\n%s\r\nSourceDLL: %s\r\n%s"),
                {FType, FMessage, FCallStack, FSourceDLL, FNativeCallStack});
}

// A second record for the same thread id replaces the first.
void TDotNetException::AddException(const TDotNetException& pDotNetException, uint32_t pThreadID)
{
  std::lock_guard lGuard(gStoreLock);
  if (!gStore)
    gStore = new QHash<uint32_t, TDotNetException>; // lives for the whole process
  gStore->insert(pThreadID, pDotNetException);
}

bool TDotNetException::GetLastException(TDotNetException& pException, bool pRemoveIfExists)
{
  // Cleared first, so a caller that gets false holds an empty record and not its old contents.
  pException = TDotNetException();
  std::lock_guard lGuard(gStoreLock);
  if (!gStore)
    return false;
  auto lEntry = gStore->find(0);
  if (lEntry == gStore->end())
    return false;
  pException = *lEntry;
  if (pRemoveIfExists)
    gStore->erase(lEntry);
  return true;
}

void TDotNetException::DoSafeCall(const std::function<void()>& pDelegate)
{
  try {
    pDelegate();
  } catch (const EOleException&) {
    TDotNetException lRecord;
    // The record is copied out and the lock released before anything is raised.
    // RaiseDotNetException does not return, so the bare throw passes on the EOleException only
    // when no record was found.
    if (GetLastException(lRecord, false))
      lRecord.RaiseDotNetException();
    throw;
  }
}

// An exception whose message begins "System.Net.WebException: " gives "WebException"; a message
// without such a type gives an empty string.
QString TDotNetException::FirstAggregatedExceptionType(const EDotNetException& pException)
{
  auto lMatch = FirstMatch(AggregatedTypeExpression(), NormalizeLineBreaks(pException.Message()));
  return lMatch ? lMatch->captured(2) : QString();
}

// Reports the exception and answers with a result code, so it is not thrown on to the caller.
int32_t TInterfacedObjectWithSafeCallExceptionHook::SafeCallException(std::exception_ptr pException)
{
  TExceptionLogUtils::ReportHandledException(std::move(pException));
  return E_UNEXPECTED_RESULT;
}
