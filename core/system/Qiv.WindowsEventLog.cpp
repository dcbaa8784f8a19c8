/*
 * Writes entries to an event log under a named source and reads them back as entry objects.
 * LogError composes the text and passes it, under one process-wide lock, to a shared TQIVEventLog,
 * which is rebuilt when another source is asked for. A TQIVEventLog sees to the log's registry key
 * first, then to the source's, and then opens the source; reading uses a second handle, opened on
 * first need. A refused source registration or write ends in a debug message, whereas a refused
 * creation or deletion of a log's key raises.
 */
#include "core/system/Qiv.WindowsEventLog.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Version.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/system/Qiv.RegUtils.h"
#include "core/system/Qiv.System.Process.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Registry.h"

#include <QDateTime>
#include <mutex>
#include <unistd.h>

namespace {

const QString cApplicationLog = QStringLiteral("Application");

void WriteEventLogDebug(const QString& pMessage)
{
  TMessageManager::Write(pMessage, mlDebug);
}

// The registry calls take paths relative to the root key, so the root's name is put in front here
// for the error text alone.
[[noreturn]] void RaiseRegistryError(uint32_t pCode, const QString& pPath)
{
  throw EOSError::CreateFromCodeWithInfo(pCode, QStringLiteral("HKEY_LOCAL_MACHINE\\") + pPath);
}

// Writes a string value, creating the key chain; a Windows error code.
uint32_t WriteMachineString(const QString& pKeyPath, const QString& pName, const QString& pValue)
{
  HKEY lKey{};
  uint32_t lCode = RegCreateKeyEx(HKEY_LOCAL_MACHINE, pKeyPath, KEY_WRITE, &lKey);
  // Without a key there is nothing to close, so this return may skip RegCloseKey; past this point
  // the key is closed whether or not the value could be set.
  if (lCode != ERROR_SUCCESS)
    return lCode;
  lCode = RegSetValueEx(lKey, pName, REG_SZ, RegStringData(pValue));
  RegCloseKey(lKey);
  return lCode;
}

// The SID text of the process user, as the program writes SIDs on Linux.
QString CurrentUserSid()
{
  return UserSidText(geteuid());
}

// The user name behind a user SID text; the SID itself otherwise.
QString UserNameOfSid(const QString& pSid)
{
  uid_t lUser = 0;
  QString lName;
  // The name is looked up only after the SID text has parsed, as lUser holds no real user before
  // that.
  return ParseUserSid(pSid, lUser) && FindUserName(lUser, lName) ? lName : pSid;
}

// Seconds since 1970 (UTC) as a local TDateTime.
TDateTime LocalDateTimeOf(int64_t pSeconds)
{
  const QDateTime lUtc = QDateTime::fromSecsSinceEpoch(pSeconds, Qt::UTC);
  // The offset is the one in force at that moment, not today's, so entries from summer and winter
  // each get their own. With an offset of 3600, second 0 becomes 3600, and the result is
  // UnixDateDelta plus 1/24 of a day.
  const int64_t lLocalSeconds = pSeconds + lUtc.toLocalTime().offsetFromUtc();
  return UnixDateDelta + double(lLocalSeconds) / 86400.0;
}

TQIVEventRecord EventRecordOf(const TEventLogRecord& pRecord)
{
  TQIVEventRecord lRecord;
  lRecord.RecordNumber = pRecord.RecordNumber;
  lRecord.DateTime = LocalDateTimeOf(pRecord.TimeGenerated);
  lRecord.EventType = pRecord.EventType;
  lRecord.Category = pRecord.EventCategory;
  lRecord.Source = pRecord.SourceName;
  lRecord.Computer = pRecord.ComputerName;
  // The upper half of the identifier is dropped: 0xC0000007 is returned as 7.
  lRecord.EventID = uint16_t(pRecord.EventID & 0xFFFFu);
  lRecord.UserName = UserNameOfSid(pRecord.UserSid);
  // An entry made by WriteEntry has a single string and comes back unchanged; several strings
  // become one text with a line each.
  lRecord.MessageText = pRecord.Strings.join(QStringLiteral("\r\n"));
  lRecord.BinData = QString::fromUtf8(pRecord.Data);
  return lRecord;
}

// The shared log of TWindowsEventLog and its lock.
struct TSharedLog
{
  std::mutex Lock;
  std::unique_ptr<TQIVEventLog> Log; // guarded by Lock; its source is the current source name
};

TSharedLog& Shared()
{
  // Made on the first call, which the language makes thread-safe, so the lock exists before any
  // thread can ask for it.
  static TSharedLog sShared;
  return sShared;
}

} // namespace

// === TEventLogEntry ===========================================================================

TEventLogEntry::TEventLogEntry(const TQIVEventRecord& pRecord)
    : fRecordNumber(pRecord.RecordNumber)
    , fDateTime(pRecord.DateTime)
    , fEventType(pRecord.EventType)
    , fCategory(pRecord.Category)
    , fSource(pRecord.Source)
    , fComputer(pRecord.Computer)
    , fEventID(pRecord.EventID)
    , fUserName(pRecord.UserName)
    , fMessageText(pRecord.MessageText)
    , fBinData(pRecord.BinData)
{
}

// === TQIVEventLog =============================================================================

TQIVEventLog::TQIVEventLog(const QString& pLogName, const QString& pSource)
    : fLogName(pLogName)
{
  // An empty source is replaced before the log is created, because CreateEventLog raises on an
  // empty one.
  const QString lSource = pSource.isEmpty() ? TExceptionLogUtils::GetApplicationName() : pSource;
  if (!Exists(pLogName))
    CreateEventLog(pLogName, lSource);
  SetupSource(lSource);
}

TQIVEventLog::~TQIVEventLog()
{
  // The reading handle exists only if something was read through this object.
  if (fEventLogReader != cNoEventLog)
    CloseEventLog(fEventLogReader);
  DeregisterSource();
}

QString TQIVEventLog::LogKeyPath(const QString& pLogName)
{
  return QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\") + pLogName;
}

QString TQIVEventLog::SourceKeyPath(const QString& pLogName, const QString& pSource)
{
  return LogKeyPath(pLogName) + u'\\' + pSource;
}

void TQIVEventLog::DeregisterSource()
{
  if (fEventSource == cNoEventLog)
    return;
  if (!DeregisterEventSource(fEventSource))
    WriteEventLogDebug(QStringLiteral("DeRegistereventsource failure"));
  // Cleared even after a failure, so that the destructor does not hand the same handle back a
  // second time.
  fEventSource = cNoEventLog;
}

void TQIVEventLog::SetEventSourceName(const QString& pValue)
{
  // SetupSource overwrites the handle without closing it, so the old source has to go first.
  DeregisterSource();
  SetupSource(pValue);
}

void TQIVEventLog::SetupSource(const QString& pSourceName)
{
  // The name is stored before the registration, which builds its registry path from this field.
  fEventSourceName = pSourceName.isEmpty() ? TExceptionLogUtils::GetApplicationName() : pSourceName;
  RegisterSourceInRegistry();
  fEventSource = RegisterEventSource(QString(), fEventSourceName);
  // The debug text takes the last system error, so no call that could replace that error belongs
  // between the registration and this test.
  if (fEventSource == cNoEventLog)
    WriteEventLogDebug(QStringLiteral("Could not register Event source for Windows Eventlog: ") +
                       TSystem::GetLastErrorMessage());
}

void TQIVEventLog::RegisterSourceInRegistry()
{
  const QString lSourceKey = SourceKeyPath(fLogName, fEventSourceName);
  // A source that is already registered keeps its message file; later runs do not write it again.
  if (TRegUtils::GetKeyExists(lSourceKey + QStringLiteral("\\EventMessageFile"), HKEY_LOCAL_MACHINE))
    return;
  const uint32_t lCode = WriteMachineString(lSourceKey, QStringLiteral("EventMessageFile"), MessageFile());
  // A refused write is reported and not raised, so SetupSource goes on to open the source. The
  // exception object is built just for its message text.
  if (lCode != ERROR_SUCCESS)
    WriteEventLogDebug(Format(
        QStringLiteral("TEventLog.SetEventSourceMessageFile: %s"),
        {EOSError::CreateFromCodeWithInfo(lCode, QStringLiteral("HKEY_LOCAL_MACHINE\\") + lSourceKey).Message()}));
}

QString TQIVEventLog::MessageFile()
{
  // Linux has no .NET Framework folders with a generic message file to look through.
  const QString lSystemFile =
      TRegUtils::GetKeyString(LogKeyPath(QStringLiteral("System")) + QStringLiteral("\\System"),
                              QStringLiteral("EventMessageFile"), QString(), HKEY_LOCAL_MACHINE);
  // The message file of the System log is preferred; the program's own executable serves when none
  // is entered there.
  return lSystemFile.isEmpty() ? TSystem::GetExecutingFile() : lSystemFile;
}

HEVENTLOG TQIVEventLog::Reader()
{
  // Opened on first use and kept until the destructor, so an object that just writes holds no
  // reading handle.
  if (fEventLogReader == cNoEventLog)
    fEventLogReader = OpenEventLog(QString(), fLogName);
  return fEventLogReader;
}

uint32_t TQIVEventLog::Entries()
{
  uint32_t lCount = 0;
  GetNumberOfEventLogRecords(Reader(), &lCount);
  return lCount;
}

uint32_t TQIVEventLog::OldestEntry()
{
  uint32_t lOldest = 0;
  GetOldestEventLogRecord(Reader(), &lOldest);
  return lOldest;
}

bool TQIVEventLog::WriteEntry(const QString& pMessage, int32_t pEventType, const QByteArray& pRawData,
                              uint16_t pCategory, uint16_t pEventID)
{
  if (pMessage.isEmpty())
    throw EArgumentException(QStringLiteral("The event log message must not be empty"));
  // A source that could not be opened earlier gets another attempt with each entry, now under the
  // application name.
  if (fEventSource == cNoEventLog)
    SetupSource(TExceptionLogUtils::GetApplicationName());
  // The event type is narrowed to 16 bits, so it should be one of the EVENTLOG_ types, as in the
  // Write methods below.
  const bool lReported = ReportEvent(fEventSource, uint16_t(pEventType), pCategory, pEventID, CurrentUserSid(),
                                     QStringList{pMessage}, pRawData);
  if (!lReported)
    WriteEventLogDebug(QStringLiteral("Could not Create Event"));
  return lReported;
}

bool TQIVEventLog::WriteError(const QString& pMessage, const QByteArray& pRawData, uint16_t pCategory,
                              uint16_t pEventID)
{
  return WriteEntry(pMessage, EVENTLOG_ERROR_TYPE, pRawData, pCategory, pEventID);
}

bool TQIVEventLog::WriteWarning(const QString& pMessage, const QByteArray& pRawData, uint16_t pCategory,
                                uint16_t pEventID)
{
  return WriteEntry(pMessage, EVENTLOG_WARNING_TYPE, pRawData, pCategory, pEventID);
}

bool TQIVEventLog::WriteInformation(const QString& pMessage, const QByteArray& pRawData, uint16_t pCategory,
                                    uint16_t pEventID)
{
  return WriteEntry(pMessage, EVENTLOG_INFORMATION_TYPE, pRawData, pCategory, pEventID);
}

bool TQIVEventLog::WriteSuccessAudit(const QString& pMessage, const QByteArray& pRawData, uint16_t pCategory,
                                     uint16_t pEventID)
{
  return WriteEntry(pMessage, EVENTLOG_AUDIT_SUCCESS, pRawData, pCategory, pEventID);
}

bool TQIVEventLog::WriteFailureAudit(const QString& pMessage, const QByteArray& pRawData, uint16_t pCategory,
                                     uint16_t pEventID)
{
  return WriteEntry(pMessage, EVENTLOG_AUDIT_FAILURE, pRawData, pCategory, pEventID);
}

TEventLogEntryList TQIVEventLog::ReadLogEntries(uint32_t pPosition, uint32_t pCount)
{
  if (pCount == 0)
    throw EInvalidArgumentValue(QStringLiteral("pCount"), QStringLiteral("0"),
                                QStringLiteral("Count cannot be less than 1"));
  const uint32_t lEntries = Entries();
  // The cap also keeps the sums below from overflowing when a caller passes a huge count to get
  // everything.
  const uint32_t lCount = std::min(pCount, lEntries);
  // An empty log has no valid position: with no entries even position 1 raises.
  if (pPosition == 0 || pPosition > lEntries)
    throw EQivEventLogException(
        QStringLiteral("Qiv.WindowsEventLog.TQIVEventLog.ReadLogEntries: Position out of bounds"));
  const uint32_t lOldest = OldestEntry();
  QList<TEventLogRecord> lRecords;
  // Positions count from 1 at the oldest record, while the log wants record numbers, first and
  // last included. With 101 as the oldest, position 3 and count 2 ask for records 103 to 104.
  ReadEventLogRecords(Reader(), pPosition + lOldest - 1, pPosition + lOldest + lCount - 2, &lRecords);
  TEventLogEntryList lEntryList;
  for (const TEventLogRecord& lRecord : lRecords)
    lEntryList.push_back(std::make_unique<TEventLogEntry>(EventRecordOf(lRecord)));
  return lEntryList;
}

bool TQIVEventLog::Exists(const QString& pLogName)
{
  // Answered without the registry, so the constructor does not try to create these logs, where a
  // refused write would raise. Letter case does not matter: "application" counts too.
  for (const char* lBuiltIn : {"Application", "System", "Security"})
    if (pLogName.compare(QString::fromLatin1(lBuiltIn), Qt::CaseInsensitive) == 0)
      return true;
  return TRegUtils::GetKeyExists(LogKeyPath(pLogName) + u'\\', HKEY_LOCAL_MACHINE);
}

void TQIVEventLog::CreateEventLog(const QString& pLogName, const QString& pSource)
{
  // Checked before the key is looked up, so an empty source raises even when the log exists.
  if (pSource.isEmpty())
    throw Exception(QStringLiteral("Qiv.WindowsEventLog: TEventLog.CreateEventLog: Source has to be set"));
  if (TRegUtils::GetKeyExists(LogKeyPath(pLogName) + u'\\', HKEY_LOCAL_MACHINE))
    return;
  // Creating the key and setting its value are one step here; a source added to the log later does
  // not change "Sources".
  const uint32_t lCode = WriteMachineString(LogKeyPath(pLogName), QStringLiteral("Sources"), pSource);
  if (lCode != ERROR_SUCCESS)
    RaiseRegistryError(lCode, LogKeyPath(pLogName));
}

bool TQIVEventLog::Delete(const QString& pLogName, const QString& pSource, bool pDelLog)
{
  // With an empty name the path would end at the Eventlog key itself, and the deletion would take
  // the logs below it along.
  if (pLogName.isEmpty())
    throw EQivEventLogException(QStringLiteral("Qiv.WindowsEventLog: TEventLog.Delete: LogName must be set"));
  // An empty source would likewise lead to the log's own key instead of one source's.
  if (!pDelLog && pSource.isEmpty())
    throw EQivEventLogException(QStringLiteral("Qiv.WindowsEventLog: TEventLog.Delete: Source must be set"));
  // Source keys lie below their log's key, so deleting the log removes them as well, and pSource
  // is then ignored.
  const QString lPath = pDelLog ? LogKeyPath(pLogName) : SourceKeyPath(pLogName, pSource);
  if (!TRegUtils::GetKeyExists(lPath + u'\\', HKEY_LOCAL_MACHINE))
    return false;
  const uint32_t lCode = RegDeleteTree(HKEY_LOCAL_MACHINE, lPath);
  if (lCode != ERROR_SUCCESS)
    RaiseRegistryError(lCode, lPath);
  return true;
}

void TQIVEventLog::RegisterSource(const QString& pEventSourceName)
{
  // The constructor does the registering; the object closes its source again on return, while the
  // registry entry stays.
  TQIVEventLog lLog(cApplicationLog, pEventSourceName);
}

// === TWindowsEventLog =========================================================================

bool TWindowsEventLog::LogError(const QString& pErrorText, int32_t pEventType, uint16_t pEventID,
                                const QString& pEventSource, bool pLogCallStack)
{
  const QString lSourceName = pEventSource.isEmpty() ? TExceptionLogUtils::GetApplicationName() : pEventSource;
  QString lText = pErrorText.trimmed();
  if (pLogCallStack)
    lText += QStringLiteral("\r\n\r\nCall Stack: ") + TExceptionLogUtils::GetCurrentCallStack(1, 51);
  // This suffix keeps the text from being empty, so a blank pErrorText does not make WriteEntry
  // raise. With file version 1.2, " Disk full " becomes "Disk full", CRLF, "(Version: 1.2)".
  lText += QStringLiteral("\r\n(Version: ") + TVersion::GetFileInfo(fiFileVersion, QString()) + u')';

  // Held through the write, since TQIVEventLog allows one thread at a time. The mutex is not
  // recursive: code reached from here, debug messages included, must not call LogError or Finalize
  // on the same thread. The text is composed beforehand, so collecting a call stack holds up no
  // other thread.
  std::lock_guard lGuard(Shared().Lock);
  // "MyApp" followed by "MYAPP" keeps the log; "Other" drops it, and it is made anew below.
  if (Shared().Log && Shared().Log->EventSourceName().compare(lSourceName, Qt::CaseInsensitive) != 0)
    Shared().Log.reset();
  if (!Shared().Log) {
    // The constructor starts under the application name; the next line moves the log to the source
    // wanted. If the constructor raises, the pointer stays empty and the next call tries again.
    Shared().Log = std::make_unique<TQIVEventLog>(cApplicationLog, QString());
    Shared().Log->SetEventSourceName(lSourceName);
  }
  return Shared().Log->WriteEntry(lText, pEventType, QByteArray(), 0, pEventID);
}

void TWindowsEventLog::InstallRegisterEventLog(const QString& pEventSourceName)
{
  TQIVEventLog::RegisterSource(pEventSourceName);
  TMessageManager::Write(ResStr("Event source for %s has been registered successfully during installation."),
                         {TExceptionLogUtils::GetApplicationName()}, mlDebug);
}

void TWindowsEventLog::StartEventLog(const QString& pSource)
{
  const QString lStore = EventLogStoreFile(cApplicationLog);
  // Without a store file the call does nothing and reports nothing.
  if (TFile::Exists(lStore))
    TProcess::Start(lStore);
}

void TWindowsEventLog::StartEventLogForCurrentApplication()
{
  StartEventLog(TExceptionLogUtils::GetApplicationName());
}

void TWindowsEventLog::Finalize()
{
  std::lock_guard lGuard(Shared().Lock);
  // Takes the same lock, so a write in progress ends first. A later LogError simply makes a new
  // log.
  Shared().Log.reset();
}
