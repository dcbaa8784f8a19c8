// The event log on Linux: the functions the program was written against (register a
// source, report an event, open a log, count and read its records) over two places:
//   - syslog: every reported event also goes to syslog(3), identified by its source name,
//     at a priority that follows its type (error: LOG_ERR, warning: LOG_WARNING, failure
//     audit: LOG_NOTICE, the rest: LOG_INFO);
//   - a local store that can be read back: one file per log,
//     $XDG_STATE_HOME/korvalin/eventlog/<log>.jsonl ($XDG_STATE_HOME defaults to
//     $HOME/.local/state), one JSON object per line and record. When a file grows past
//     16 MiB it becomes "<log>.jsonl.1" (replacing the previous one) and a new file starts;
//     reading covers both, and takes at most the last 32 MiB of each (more only when a
//     file was made larger outside the store; then its older records are not read, and
//     record numbers may start again). A store file that is no regular file reads as empty.
// KORVALIN_EVENTLOG_ROOT=<folder> moves the store into that folder and keeps events out of
// syslog (tests). The variable is read at every call.
//
// Sources and logs: a source writes into the log whose registry key
// (HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\EventLog\<log>) has a subkey named
// after it; "Application" when none has.
//
// Files and concurrency: a record is appended with one write under an exclusive flock on
// "<log>.lock" (which also hands out the record numbers, counting up from 1), so writers
// in several processes neither interleave nor share numbers. Readers take no lock. Lines
// that cannot be parsed (a write cut short, a damaged file) are skipped; a later append
// starts on a line of its own. Folders are made with mode 0700, files 0600.
//
// Handles are owned by the caller and freed with DeregisterEventSource or CloseEventLog.
// Every function may be called from any thread; a false result or cNoEventLog sets the
// calling thread's last error (Platform.Errors.h).
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// Event types, as Windows numbers them.
enum : uint16_t {
  EVENTLOG_SUCCESS = 0x0000,
  EVENTLOG_ERROR_TYPE = 0x0001,
  EVENTLOG_WARNING_TYPE = 0x0002,
  EVENTLOG_INFORMATION_TYPE = 0x0004,
  EVENTLOG_AUDIT_SUCCESS = 0x0008,
  EVENTLOG_AUDIT_FAILURE = 0x0010,
};

// A registered source or a log opened for reading; cNoEventLog is none.
enum class HEVENTLOG : quintptr {};
constexpr HEVENTLOG cNoEventLog = HEVENTLOG(0);

// One record as stored.
struct TEventLogRecord
{
  uint32_t RecordNumber = 0;
  int64_t TimeGenerated = 0; // seconds since 1970-01-01 00:00 UTC
  uint16_t EventType = 0;
  uint16_t EventCategory = 0;
  uint32_t EventID = 0;
  QString SourceName;
  QString ComputerName;
  QString UserSid;
  QStringList Strings;
  QByteArray Data;
};

// pServerName must be empty, "." or this computer's name (ERROR_BAD_NETPATH otherwise).
HEVENTLOG RegisterEventSource(const QString& pServerName, const QString& pSourceName);
bool DeregisterEventSource(HEVENTLOG pEventLog);
// Appends a record to the source's log and writes it to syslog. The record counts as
// reported when the store took it.
bool ReportEvent(HEVENTLOG pEventLog, uint16_t pType, uint16_t pCategory, uint32_t pEventID, const QString& pUserSid,
                 const QStringList& pStrings, const QByteArray& pRawData);

HEVENTLOG OpenEventLog(const QString& pServerName, const QString& pLogName);
bool CloseEventLog(HEVENTLOG pEventLog);
// The number of readable records, and the number of the oldest (0 when the log is empty).
bool GetNumberOfEventLogRecords(HEVENTLOG pEventLog, uint32_t* pNumberOfRecords);
bool GetOldestEventLogRecord(HEVENTLOG pEventLog, uint32_t* pOldestRecord);
// The readable records numbered pFirst to pLast (both included), oldest first.
bool ReadEventLogRecords(HEVENTLOG pEventLog, uint32_t pFirst, uint32_t pLast, QList<TEventLogRecord>* pRecords);

// The store file of a log now (see above).
QString EventLogStoreFile(const QString& pLogName);
