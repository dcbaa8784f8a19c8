// The event-log stand-in: syslog plus a local store of JSON lines (see the header).
//
// A line of the store:
//   {"n":12,"t":1766000000,"type":1,"cat":0,"id":0,"src":"Korvalin","computer":"host",
//    "sid":"S-1-22-1-1000","strings":["text"],"data":"<base64>"}
#include "platform/Platform.EventLog.h"

#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"
#include "platform/Platform.Registry.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace {

constexpr qint64 cRotateSize = 16 * 1024 * 1024;
constexpr qint64 cTailSize = 64 * 1024;
// The most a read takes of one store file: its newest part. A file grows past the rotation
// size only by its last record, so this holds every file the store writes itself.
constexpr qint64 cReadLimit = 2 * cRotateSize;
const char* const cStoreVariable = "KORVALIN_EVENTLOG_ROOT";

// --- Handles ---------------------------------------------------------------------------------

struct TOpenLog
{
  QString LogName;
  QString SourceName; // empty for a log opened for reading
};

struct THandleTable
{
  std::mutex Lock;
  std::map<quintptr, TOpenLog> Open; // guarded by Lock
  quintptr Next = 1;                 // guarded by Lock
};

// Never destroyed: logs held by other static objects close their handles during static
// destruction, after a function-local table would already be gone.
THandleTable& Handles()
{
  static THandleTable* const sTable = new THandleTable;
  return *sTable;
}

HEVENTLOG AddHandle(TOpenLog pLog)
{
  std::lock_guard lGuard(Handles().Lock);
  const quintptr lHandle = Handles().Next++;
  Handles().Open.emplace(lHandle, std::move(pLog));
  return HEVENTLOG(lHandle);
}

bool FindHandle(HEVENTLOG pHandle, bool pSource, TOpenLog& pLog)
{
  std::lock_guard lGuard(Handles().Lock);
  const auto lFound = Handles().Open.find(quintptr(pHandle));
  if (lFound == Handles().Open.end() || lFound->second.SourceName.isEmpty() == pSource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  pLog = lFound->second;
  return true;
}

bool RemoveHandle(HEVENTLOG pHandle, bool pSource)
{
  std::lock_guard lGuard(Handles().Lock);
  const auto lFound = Handles().Open.find(quintptr(pHandle));
  if (lFound == Handles().Open.end() || lFound->second.SourceName.isEmpty() == pSource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  Handles().Open.erase(lFound);
  return true;
}

bool IsLocalComputer(const QString& pServerName)
{
  QString lName = pServerName;
  while (lName.startsWith(u'\\'))
    lName.remove(0, 1);
  return lName.isEmpty() || lName == QStringLiteral(".") ||
         lName.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0 ||
         lName.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0;
}

// The log whose registry key lists the source; "Application" when none does.
QString LogOfSource(const QString& pSourceName)
{
  const QString lRoot = QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\EventLog");
  HKEY lKey{};
  QStringList lLogs;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, lRoot, KEY_READ, &lKey) == ERROR_SUCCESS) {
    RegEnumKeyNames(lKey, &lLogs);
    RegCloseKey(lKey);
  }
  for (const QString& lLog : lLogs) {
    HKEY lSource{};
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, lRoot + u'\\' + lLog + u'\\' + pSourceName, KEY_READ, &lSource) ==
        ERROR_SUCCESS) {
      RegCloseKey(lSource);
      return lLog;
    }
  }
  return QStringLiteral("Application");
}

// --- The store -------------------------------------------------------------------------------

bool StoreRedirected()
{
  return !qEnvironmentVariableIsEmpty(cStoreVariable);
}

QString StoreFolder()
{
  if (StoreRedirected())
    return EnvironmentPath(cStoreVariable);
  QString lState = EnvironmentPath("XDG_STATE_HOME");
  if (lState.isEmpty() || !lState.startsWith(u'/'))
    lState = EnvironmentPath("HOME") + QStringLiteral("/.local/state");
  return lState + QStringLiteral("/korvalin/eventlog");
}

QString SafeLogName(const QString& pLogName)
{
  QString lName = pLogName;
  lName.replace(u'/', u'_');
  lName.replace(QChar(u'\0'), u'_');
  if (lName.isEmpty() || lName == QStringLiteral(".") || lName == QStringLiteral(".."))
    lName = u'_' + lName;
  return lName;
}

bool MakeStoreFolders(const QString& pFolder)
{
  return MakeFolderPath(pFolder, 0700) == 0;
}

// Opens a store file for reading; -1 unless it is a regular file. A FIFO or device put in
// its place is neither opened (the name is checked first) nor waited for.
int OpenStoreFile(const QString& pPath, struct stat& pStat)
{
  return OpenRegularFileAt(AT_FDCWD, EncodeFileName(pPath).constData(), &pStat);
}

// The content of a store file, at most its last cReadLimit bytes; a line cut by that
// start is left out.
QByteArray ReadWhole(const QString& pPath)
{
  QByteArray lContent;
  struct stat lStat;
  const int lFile = OpenStoreFile(pPath, lStat);
  if (lFile < 0)
    return lContent;
  const off_t lStart = std::max<off_t>(0, lStat.st_size - cReadLimit);
  lContent.resize(qsizetype(std::min<off_t>(lStat.st_size, cReadLimit))); // what was there when opened
  qsizetype lDone = 0;
  while (lDone < lContent.size()) {
    const ssize_t lRead = pread(lFile, lContent.data() + lDone, size_t(lContent.size() - lDone), lStart + lDone);
    if (lRead < 0 && errno == EINTR)
      continue;
    if (lRead <= 0)
      break;
    lDone += lRead;
  }
  close(lFile);
  lContent.truncate(lDone);
  if (lStart > 0)
    lContent.remove(0, lContent.indexOf('\n') + 1); // nothing when no line ends
  return lContent;
}

QJsonObject RecordToJson(const TEventLogRecord& pRecord)
{
  QJsonObject lObject;
  lObject.insert(QStringLiteral("n"), qint64(pRecord.RecordNumber));
  lObject.insert(QStringLiteral("t"), qint64(pRecord.TimeGenerated));
  lObject.insert(QStringLiteral("type"), pRecord.EventType);
  lObject.insert(QStringLiteral("cat"), pRecord.EventCategory);
  lObject.insert(QStringLiteral("id"), qint64(pRecord.EventID));
  lObject.insert(QStringLiteral("src"), pRecord.SourceName);
  lObject.insert(QStringLiteral("computer"), pRecord.ComputerName);
  lObject.insert(QStringLiteral("sid"), pRecord.UserSid);
  lObject.insert(QStringLiteral("strings"), QJsonArray::fromStringList(pRecord.Strings));
  lObject.insert(QStringLiteral("data"), QString::fromLatin1(pRecord.Data.toBase64()));
  return lObject;
}

bool InRange(const QJsonValue& pValue, double pMax)
{
  return pValue.isDouble() && pValue.toDouble() >= 0 && pValue.toDouble() <= pMax &&
         pValue.toDouble() == double(qint64(pValue.toDouble()));
}

// False for a line that is no whole record.
bool RecordFromLine(const QByteArray& pLine, TEventLogRecord& pRecord)
{
  QJsonParseError lError;
  const QJsonDocument lDocument = QJsonDocument::fromJson(pLine, &lError);
  if (lError.error != QJsonParseError::NoError || !lDocument.isObject())
    return false;
  const QJsonObject lObject = lDocument.object();
  if (!InRange(lObject.value(QStringLiteral("n")), 4294967295.0) || lObject.value(QStringLiteral("n")).toDouble() < 1 ||
      !InRange(lObject.value(QStringLiteral("type")), 65535) || !InRange(lObject.value(QStringLiteral("cat")), 65535) ||
      !InRange(lObject.value(QStringLiteral("id")), 4294967295.0) || !lObject.value(QStringLiteral("t")).isDouble() ||
      !lObject.value(QStringLiteral("strings")).isArray())
    return false;
  pRecord.RecordNumber = uint32_t(lObject.value(QStringLiteral("n")).toInteger());
  pRecord.TimeGenerated = lObject.value(QStringLiteral("t")).toInteger();
  pRecord.EventType = uint16_t(lObject.value(QStringLiteral("type")).toInteger());
  pRecord.EventCategory = uint16_t(lObject.value(QStringLiteral("cat")).toInteger());
  pRecord.EventID = uint32_t(lObject.value(QStringLiteral("id")).toInteger());
  pRecord.SourceName = lObject.value(QStringLiteral("src")).toString();
  pRecord.ComputerName = lObject.value(QStringLiteral("computer")).toString();
  pRecord.UserSid = lObject.value(QStringLiteral("sid")).toString();
  pRecord.Strings.clear();
  const QJsonArray lStrings = lObject.value(QStringLiteral("strings")).toArray();
  for (const QJsonValue& lString : lStrings)
    pRecord.Strings.append(lString.toString());
  pRecord.Data = QByteArray::fromBase64(lObject.value(QStringLiteral("data")).toString().toLatin1());
  return true;
}

void AppendRecords(const QByteArray& pContent, QList<TEventLogRecord>& pRecords)
{
  const QList<QByteArray> lLines = pContent.split('\n');
  for (const QByteArray& lLine : lLines) {
    TEventLogRecord lRecord;
    if (RecordFromLine(lLine, lRecord))
      pRecords.append(std::move(lRecord));
  }
}

// Every readable record of the log, older file first.
QList<TEventLogRecord> LoadRecords(const QString& pLogName)
{
  const QString lFile = EventLogStoreFile(pLogName);
  QList<TEventLogRecord> lRecords;
  AppendRecords(ReadWhole(lFile + QStringLiteral(".1")), lRecords);
  AppendRecords(ReadWhole(lFile), lRecords);
  return lRecords;
}

// The number of the last readable record of a file, 0 when none: the end of the file is
// searched first, the whole file only when its end holds no whole record.
uint32_t LastRecordNumber(const QString& pPath)
{
  struct stat lStat;
  const int lFile = OpenStoreFile(pPath, lStat);
  if (lFile < 0)
    return 0;
  QByteArray lTail;
  if (lStat.st_size > cTailSize) {
    lTail.resize(cTailSize);
    const ssize_t lRead = pread(lFile, lTail.data(), cTailSize, lStat.st_size - cTailSize);
    lTail.resize(lRead > 0 ? lRead : 0);
  }
  close(lFile);
  for (const QByteArray& lContent : {lTail, ReadWhole(pPath)}) {
    const QList<QByteArray> lLines = lContent.split('\n');
    for (auto lLine = lLines.crbegin(); lLine != lLines.crend(); ++lLine) {
      TEventLogRecord lRecord;
      if (RecordFromLine(*lLine, lRecord))
        return lRecord.RecordNumber;
    }
  }
  return 0;
}

// Holds the exclusive lock of a log's store while it lives.
class TStoreLock
{
public:
  explicit TStoreLock(const QString& pLogName)
  {
    const QString lPath = EventLogStoreFile(pLogName);
    if (!MakeStoreFolders(lPath.left(lPath.lastIndexOf(u'/'))))
      return;
    fFile = open(EncodeFileName(lPath.left(lPath.size() - 6) + QStringLiteral(".lock")).constData(),
                 O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    while (fFile >= 0 && flock(fFile, LOCK_EX) != 0) {
      if (errno != EINTR) {
        close(fFile);
        fFile = -1;
      }
    }
  }
  ~TStoreLock()
  {
    if (fFile >= 0)
      close(fFile); // releases the lock
  }
  TStoreLock(const TStoreLock&) = delete;
  TStoreLock& operator=(const TStoreLock&) = delete;
  bool Held() const { return fFile >= 0; }

private:
  int fFile = -1;
};

// Under the store lock: moves a full file aside.
void RotateWhenFull(const QString& pFile)
{
  struct statx lStat;
  if (StatPath(pFile, TFollowLinks::Yes, STATX_SIZE, lStat) == 0 && qint64(lStat.stx_size) >= cRotateSize)
    rename(EncodeFileName(pFile).constData(), EncodeFileName(pFile + QStringLiteral(".1")).constData());
}

bool WriteStoreBytes(int pFile, const QByteArray& pBytes)
{
  qsizetype lDone = 0;
  while (lDone < pBytes.size()) {
    const ssize_t lWritten = write(pFile, pBytes.constData() + lDone, size_t(pBytes.size() - lDone));
    if (lWritten < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    lDone += lWritten;
  }
  return true;
}

// Appends the record under the store lock and gives it the next number.
bool StoreRecord(const QString& pLogName, TEventLogRecord& pRecord)
{
  TStoreLock lLock(pLogName);
  if (!lLock.Held()) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  const QString lPath = EventLogStoreFile(pLogName);
  RotateWhenFull(lPath);
  uint32_t lLast = LastRecordNumber(lPath);
  if (lLast == 0)
    lLast = LastRecordNumber(lPath + QStringLiteral(".1"));
  pRecord.RecordNumber = lLast + 1;

  const int lFile = open(EncodeFileName(lPath).constData(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (lFile < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  QByteArray lLine = QJsonDocument(RecordToJson(pRecord)).toJson(QJsonDocument::Compact) + '\n';
  // A line cut short by an earlier failure stays a line of its own.
  char lLastByte = '\n';
  struct stat lStat;
  if (fstat(lFile, &lStat) == 0 && lStat.st_size > 0 && pread(lFile, &lLastByte, 1, lStat.st_size - 1) == 1 &&
      lLastByte != '\n')
    lLine.prepend('\n');
  const bool lWritten = WriteStoreBytes(lFile, lLine);
  const int lErrno = errno;
  close(lFile);
  if (!lWritten)
    SetLastErrorFromErrno(lErrno);
  return lWritten;
}

int SyslogPriority(uint16_t pType)
{
  switch (pType) {
  case EVENTLOG_ERROR_TYPE: return LOG_ERR;
  case EVENTLOG_WARNING_TYPE: return LOG_WARNING;
  case EVENTLOG_AUDIT_FAILURE: return LOG_NOTICE;
  default: return LOG_INFO;
  }
}

void WriteToSyslog(const QString& pSourceName, uint16_t pType, const QStringList& pStrings)
{
  static std::mutex sLock; // openlog keeps the identity for the whole process
  const std::string lIdentity = pSourceName.toStdString();
  const QByteArray lText = pStrings.join(u' ').toUtf8();
  std::lock_guard lGuard(sLock);
  openlog(lIdentity.c_str(), LOG_PID, LOG_USER);
  syslog(SyslogPriority(pType), "%s", lText.constData());
  closelog();
}

} // namespace

QString EventLogStoreFile(const QString& pLogName)
{
  return StoreFolder() + u'/' + SafeLogName(pLogName) + QStringLiteral(".jsonl");
}

HEVENTLOG RegisterEventSource(const QString& pServerName, const QString& pSourceName)
{
  if (!IsLocalComputer(pServerName)) {
    SetLastError(ERROR_BAD_NETPATH);
    return cNoEventLog;
  }
  if (pSourceName.isEmpty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return cNoEventLog;
  }
  return AddHandle({LogOfSource(pSourceName), pSourceName});
}

bool DeregisterEventSource(HEVENTLOG pEventLog)
{
  return RemoveHandle(pEventLog, true);
}

bool ReportEvent(HEVENTLOG pEventLog, uint16_t pType, uint16_t pCategory, uint32_t pEventID, const QString& pUserSid,
                 const QStringList& pStrings, const QByteArray& pRawData)
{
  TOpenLog lLog;
  if (!FindHandle(pEventLog, true, lLog))
    return false;
  TEventLogRecord lRecord;
  lRecord.TimeGenerated = QDateTime::currentSecsSinceEpoch();
  lRecord.EventType = pType;
  lRecord.EventCategory = pCategory;
  lRecord.EventID = pEventID;
  lRecord.SourceName = lLog.SourceName;
  lRecord.ComputerName = QSysInfo::machineHostName();
  lRecord.UserSid = pUserSid;
  lRecord.Strings = pStrings;
  lRecord.Data = pRawData;
  if (!StoreRedirected())
    WriteToSyslog(lLog.SourceName, pType, pStrings);
  return StoreRecord(lLog.LogName, lRecord);
}

HEVENTLOG OpenEventLog(const QString& pServerName, const QString& pLogName)
{
  if (!IsLocalComputer(pServerName)) {
    SetLastError(ERROR_BAD_NETPATH);
    return cNoEventLog;
  }
  if (pLogName.isEmpty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return cNoEventLog;
  }
  return AddHandle({pLogName, QString()});
}

bool CloseEventLog(HEVENTLOG pEventLog)
{
  return RemoveHandle(pEventLog, false);
}

bool GetNumberOfEventLogRecords(HEVENTLOG pEventLog, uint32_t* pNumberOfRecords)
{
  TOpenLog lLog;
  if (!FindHandle(pEventLog, false, lLog))
    return false;
  *pNumberOfRecords = uint32_t(LoadRecords(lLog.LogName).size());
  return true;
}

bool GetOldestEventLogRecord(HEVENTLOG pEventLog, uint32_t* pOldestRecord)
{
  TOpenLog lLog;
  if (!FindHandle(pEventLog, false, lLog))
    return false;
  const QList<TEventLogRecord> lRecords = LoadRecords(lLog.LogName);
  *pOldestRecord = lRecords.isEmpty() ? 0 : lRecords.first().RecordNumber;
  return true;
}

bool ReadEventLogRecords(HEVENTLOG pEventLog, uint32_t pFirst, uint32_t pLast, QList<TEventLogRecord>* pRecords)
{
  TOpenLog lLog;
  if (!FindHandle(pEventLog, false, lLog))
    return false;
  pRecords->clear();
  const QList<TEventLogRecord> lRecords = LoadRecords(lLog.LogName);
  for (const TEventLogRecord& lRecord : lRecords)
    if (lRecord.RecordNumber >= pFirst && lRecord.RecordNumber <= pLast)
      pRecords->append(lRecord);
  return true;
}
