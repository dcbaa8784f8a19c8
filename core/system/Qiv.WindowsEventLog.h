// The program's event log: errors, warnings and notices that must outlive a run without a
// user interface, written under an event source named after the application, and read
// back. TWindowsEventLog is the front door (class methods, any thread); TQIVEventLog wraps
// one log and one source; TEventLogEntry is one entry read back.
//
// On Linux the entries go to syslog and to a readable local store (platform/
// Platform.EventLog.h). Sources are registered under the local machine's registry key
// SYSTEM\CurrentControlSet\Services\Eventlog\<log>\<source>; that key is read-only for a
// normal account, which only costs a debug line: the entries are written all the same.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/time/Qiv.DateTime.h"
#include "platform/Platform.EventLog.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class EQivEventLogException : public Exception
{
  using Exception::Exception;
};

// One entry as read from a log.
struct TQIVEventRecord
{
  uint32_t RecordNumber = 0;
  TDateTime DateTime = 0; // local time
  int32_t EventType = 0;
  uint32_t Category = 0;
  QString Source;
  QString Computer;
  uint16_t EventID = 0; // the low 16 bits of the event identifier
  QString UserName;
  QString MessageText;
  QString BinData; // the entry's data decoded as UTF-8
};

class TEventLogEntry : public TObject
{
public:
  explicit TEventLogEntry(const TQIVEventRecord& pRecord);

  uint32_t RecordNumber() const { return fRecordNumber; }
  TDateTime DateTime() const { return fDateTime; }
  int32_t EventType() const { return fEventType; }
  uint32_t Category() const { return fCategory; }
  const QString& EventSource() const { return fSource; }
  const QString& Computer() const { return fComputer; }
  uint16_t EventID() const { return fEventID; }
  const QString& UserName() const { return fUserName; }
  const QString& MessageText() const { return fMessageText; }
  const QString& BinData() const { return fBinData; }

private:
  uint32_t fRecordNumber;
  TDateTime fDateTime;
  int32_t fEventType;
  uint32_t fCategory;
  QString fSource;
  QString fComputer;
  uint16_t fEventID;
  QString fUserName;
  QString fMessageText;
  QString fBinData;
};

using TEventLogEntryList = std::vector<std::unique_ptr<TEventLogEntry>>;

// One log and one source. Not thread-safe: one thread at a time (TWindowsEventLog
// serialises its shared instance).
class TQIVEventLog : public TObject
{
public:
  // The source is pSource, or the application name when empty. A log that does not exist
  // is created first (CreateEventLog); then the source is set up (registered where the
  // registry allows, and opened for writing).
  TQIVEventLog(const QString& pLogName, const QString& pSource);
  // Closes the reading handle and deregisters the source.
  ~TQIVEventLog() override;
  TQIVEventLog(const TQIVEventLog&) = delete;
  TQIVEventLog& operator=(const TQIVEventLog&) = delete;

  const QString& LogName() const { return fLogName; }
  const QString& EventSourceName() const { return fEventSourceName; }
  // Deregisters the current source and sets up the new one.
  void SetEventSourceName(const QString& pValue);
  // The number of records, and the record number of the oldest.
  uint32_t Entries();
  uint32_t OldestEntry();

  // Reports one event with the message as its only text; false (and a debug line) when the
  // log refused it. An empty message raises EArgumentException.
  bool WriteEntry(const QString& pMessage, int32_t pEventType, const QByteArray& pRawData = {}, uint16_t pCategory = 0,
                  uint16_t pEventID = 0);
  bool WriteError(const QString& pMessage, const QByteArray& pRawData = {}, uint16_t pCategory = 0,
                  uint16_t pEventID = 0);
  bool WriteWarning(const QString& pMessage, const QByteArray& pRawData = {}, uint16_t pCategory = 0,
                    uint16_t pEventID = 0);
  bool WriteInformation(const QString& pMessage, const QByteArray& pRawData = {}, uint16_t pCategory = 0,
                        uint16_t pEventID = 0);
  bool WriteSuccessAudit(const QString& pMessage, const QByteArray& pRawData = {}, uint16_t pCategory = 0,
                         uint16_t pEventID = 0);
  bool WriteFailureAudit(const QString& pMessage, const QByteArray& pRawData = {}, uint16_t pCategory = 0,
                         uint16_t pEventID = 0);

  // pCount entries from pPosition on (1 = the oldest record), limited to Entries.
  // pCount 0 raises EInvalidArgumentValue; pPosition 0 or past Entries raises
  // EQivEventLogException.
  TEventLogEntryList ReadLogEntries(uint32_t pPosition, uint32_t pCount);

  // The log's registry key exists. The built-in logs "Application", "System" and
  // "Security" always exist.
  static bool Exists(const QString& pLogName);
  // Creates the log's key with the string value "Sources" when it is missing. An empty
  // source raises Exception; a refused registry write raises EOSError.
  static void CreateEventLog(const QString& pLogName, const QString& pSource);
  // With pDelLog deletes the log's key, otherwise the source's key; false when it does not
  // exist. Raises EQivEventLogException for an empty log name, or for neither a source
  // nor pDelLog; EOSError for a refused deletion.
  static bool Delete(const QString& pLogName, const QString& pSource, bool pDelLog);
  // Registers the source for the log "Application".
  static void RegisterSource(const QString& pEventSourceName);

  // The registry path of a log's key and of a source's key (below HKEY_LOCAL_MACHINE).
  static QString LogKeyPath(const QString& pLogName);
  static QString SourceKeyPath(const QString& pLogName, const QString& pSource);

private:
  void SetupSource(const QString& pSourceName);
  void RegisterSourceInRegistry();
  void DeregisterSource();
  HEVENTLOG Reader();
  static QString MessageFile();

  HEVENTLOG fEventSource = cNoEventLog;
  HEVENTLOG fEventLogReader = cNoEventLog;
  QString fLogName;
  QString fEventSourceName;
};

class TWindowsEventLog
{
public:
  TWindowsEventLog() = delete;

  // Writes pErrorText (trimmed; with the call stack after "Call Stack: " when asked; then
  // CRLF "(Version: " file version ")") into the log "Application" under pEventSource (the
  // application name when empty). Serialised process-wide; the shared log is made on
  // first use and replaced when the source changes (letter case ignored).
  static bool LogError(const QString& pErrorText, int32_t pEventType = EVENTLOG_ERROR_TYPE, uint16_t pEventID = 0,
                       const QString& pEventSource = {}, bool pLogCallStack = false);
  // Registers the source for the log "Application" and writes a debug line.
  static void InstallRegisterEventLog(const QString& pEventSourceName);
  // Opens the local store of the log "Application" with the desktop's opener (Linux has
  // no event viewer to filter on sources; pSource is not used).
  static void StartEventLog(const QString& pSource);
  static void StartEventLogForCurrentApplication();
  // Frees the shared log (program end; tests).
  static void Finalize();
};
