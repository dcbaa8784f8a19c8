#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.h"

#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.Utils.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/time/Qiv.FormatSettings.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace {

QString QuotedStatement(const QString& pSQL)
{
  QString lText = pSQL;
  lText.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + lText + QLatin1Char('\'');
}

QString EngineMessage(sqlite3* pHandle)
{
  return pHandle ? QString::fromUtf8(sqlite3_errmsg(pHandle)) : QStringLiteral("out of memory");
}

[[noreturn]] void RaiseEngineError(sqlite3* pHandle, int pCode, const QString& pSQL)
{
  QString lMessage = EngineMessage(pHandle);
  if (!pSQL.isEmpty())
    lMessage += QStringLiteral(" on sql: ") + QuotedStatement(pSQL);
  throw ESQLiteError(lMessage, pHandle ? sqlite3_extended_errcode(pHandle) : pCode);
}

void BindValue(sqlite3* pHandle, sqlite3_stmt* pStatement, int pIndex, const QVariant& pValue, const QString& pSQL)
{
  int lResult = SQLITE_OK;
  if (pValue.isNull()) {
    lResult = sqlite3_bind_null(pStatement, pIndex);
  } else {
    switch (pValue.typeId()) {
    case QMetaType::QString: {
      const QByteArray lText = pValue.toString().toUtf8();
      lResult = sqlite3_bind_text64(pStatement, pIndex, lText.constData(), sqlite3_uint64(lText.size()),
                                    SQLITE_TRANSIENT, SQLITE_UTF8);
      break;
    }
    case QMetaType::QByteArray: {
      const QByteArray lBytes = pValue.toByteArray();
      lResult =
          sqlite3_bind_blob64(pStatement, pIndex, lBytes.constData(), sqlite3_uint64(lBytes.size()), SQLITE_TRANSIENT);
      break;
    }
    case QMetaType::Double:
    case QMetaType::Float: lResult = sqlite3_bind_double(pStatement, pIndex, pValue.toDouble()); break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: lResult = sqlite3_bind_int64(pStatement, pIndex, pValue.toLongLong()); break;
    default:
      throw EArgumentException(QStringLiteral("A value of the type %1 cannot be bound to a statement")
                                   .arg(QString::fromLatin1(pValue.typeName())));
    }
  }
  if (lResult != SQLITE_OK)
    RaiseEngineError(pHandle, lResult, pSQL);
}

// Prepares the statement at pText (UTF-8, NUL-terminated); pTail receives the rest. Null
// statement for a text of only blanks and comments.
sqlite3_stmt* Prepare(TSQLiteConnection& pConnection, const char* pText, const char** pTail, const QString& pSQL)
{
  sqlite3_stmt* lStatement = nullptr;
  const int lResult = sqlite3_prepare_v2(pConnection.Handle(), pText, -1, &lStatement, pTail);
  if (lResult != SQLITE_OK) {
    sqlite3_finalize(lStatement);
    RaiseEngineError(pConnection.Handle(), lResult, pSQL);
  }
  return lStatement;
}

// Binds the next markers' values from pValues (from pNext on) and advances pNext.
// Every value given must have met a marker of the statement text.
void CheckValueCount(qsizetype pGiven, qsizetype pBound, const QString& pSQL)
{
  if (pBound != pGiven)
    throw EArgumentException(
        QStringLiteral("%1 values were given for %2 markers: %3").arg(pGiven).arg(pBound).arg(QuotedStatement(pSQL)));
}

void BindValues(TSQLiteConnection& pConnection, sqlite3_stmt* pStatement, const TSQLiteValues& pValues,
                qsizetype& pNext, const QString& pSQL)
{
  const int lCount = sqlite3_bind_parameter_count(pStatement);
  if (pNext + lCount > pValues.size())
    throw EArgumentException(QStringLiteral("The statement needs %1 more values than given: %2")
                                 .arg(pNext + lCount - pValues.size())
                                 .arg(QuotedStatement(pSQL)));
  for (int i = 1; i <= lCount; ++i)
    BindValue(pConnection.Handle(), pStatement, i, pValues[pNext++], pSQL);
}

bool IsBlank(const char* pText)
{
  for (; *pText; ++pText)
    if (!(*pText == ' ' || *pText == '\t' || *pText == '\r' || *pText == '\n' || *pText == ';'))
      return false;
  return true;
}

} // namespace

// --- TSQLiteConnection ------------------------------------------------------------------

TSQLiteConnection::TSQLiteConnection(sqlite3* pHandle, const QString& pPath)
    : fHandle(pHandle)
    , fPath(pPath)
{
}

TSQLiteConnection::~TSQLiteConnection()
{
  // Every query is finalised or handed back by its owner first, so the close cannot be
  // refused.
  for (sqlite3_stmt* lStatement : std::as_const(fCached))
    sqlite3_finalize(lStatement);
  sqlite3_close_v2(fHandle);
}

sqlite3_stmt* TSQLiteConnection::TakeCached(const QString& pSQL) noexcept
{
  const auto lFound = fCached.find(pSQL);
  if (lFound == fCached.end())
    return nullptr;
  sqlite3_stmt* lStatement = lFound.value();
  fCached.erase(lFound);
  return lStatement;
}

void TSQLiteConnection::ReturnCached(const QString& pSQL, sqlite3_stmt* pStatement) noexcept
{
  sqlite3_reset(pStatement);
  sqlite3_clear_bindings(pStatement);
  if (fCached.contains(pSQL))
    sqlite3_finalize(pStatement);
  else
    fCached.insert(pSQL, pStatement);
}

// --- TSQLiteQuery -----------------------------------------------------------------------

TSQLiteQuery::TSQLiteQuery(TSQLiteConnection& pConnection, sqlite3_stmt* pStatement, const QString& pSQL, bool pCached)
    : fConnection(pConnection)
    , fStatement(pStatement)
    , fSQL(pSQL)
    , fCached(pCached)
{
}

TSQLiteQuery::~TSQLiteQuery()
{
  if (fCached)
    fConnection.ReturnCached(fSQL, fStatement);
  else
    sqlite3_finalize(fStatement);
}

void TSQLiteQuery::CheckBind(int pResult)
{
  if (pResult != SQLITE_OK)
    RaiseEngineError(fConnection.Handle(), pResult, fSQL);
}

QByteArray& TSQLiteQuery::TextBuffer(int pIndex)
{
  if (pIndex < 1)
    throw EArgumentOutOfRangeException(QStringLiteral("Marker %1 is out of range").arg(pIndex));
  if (fTexts.size() < size_t(pIndex))
    fTexts.resize(size_t(pIndex));
  return fTexts[size_t(pIndex - 1)];
}

void TSQLiteQuery::BindNull(int pIndex)
{
  CheckBind(sqlite3_bind_null(fStatement, pIndex));
}

void TSQLiteQuery::BindInteger(int pIndex, int64_t pValue)
{
  CheckBind(sqlite3_bind_int64(fStatement, pIndex, pValue));
}

void TSQLiteQuery::BindFloat(int pIndex, double pValue)
{
  CheckBind(sqlite3_bind_double(fStatement, pIndex, pValue));
}

void TSQLiteQuery::BindText(int pIndex, const QString& pText)
{
  QByteArray& lBuffer = TextBuffer(pIndex);
  // Names are mostly ASCII: those are copied as they are into the kept buffer; any other
  // text takes Qt's conversion, as the value lists do.
  const qsizetype lLength = pText.size();
  const char16_t* lChars = reinterpret_cast<const char16_t*>(pText.constData());
  bool lAscii = true;
  for (qsizetype i = 0; i < lLength && lAscii; ++i)
    lAscii = lChars[i] < 0x80;
  if (lAscii) {
    lBuffer.resize(lLength);
    char* lOut = lBuffer.data();
    for (qsizetype i = 0; i < lLength; ++i)
      lOut[i] = char(lChars[i]);
  } else
    lBuffer = pText.toUtf8();
  CheckBind(sqlite3_bind_text64(fStatement, pIndex, lBuffer.constData(), sqlite3_uint64(lBuffer.size()), SQLITE_STATIC,
                                SQLITE_UTF8));
}

void TSQLiteQuery::BindUtf8(int pIndex, std::string_view pText)
{
  QByteArray& lBuffer = TextBuffer(pIndex);
  lBuffer.resize(qsizetype(pText.size()));
  if (!pText.empty())
    std::memcpy(lBuffer.data(), pText.data(), pText.size());
  CheckBind(sqlite3_bind_text64(fStatement, pIndex, lBuffer.constData(), sqlite3_uint64(lBuffer.size()), SQLITE_STATIC,
                                SQLITE_UTF8));
}

void TSQLiteQuery::BindUtf8Kept(int pIndex, std::string_view pText)
{
  CheckBind(sqlite3_bind_text64(fStatement, pIndex, pText.empty() ? "" : pText.data(), sqlite3_uint64(pText.size()),
                                SQLITE_STATIC, SQLITE_UTF8));
}

void TSQLiteQuery::Execute()
{
  fEof = true;
  try {
    while (Step()) {
    }
  } catch (...) {
    sqlite3_reset(fStatement);
    throw;
  }
  sqlite3_reset(fStatement);
}

bool TSQLiteQuery::Step()
{
  const int lResult = sqlite3_step(fStatement);
  if (lResult == SQLITE_ROW) {
    fEof = false;
    return true;
  }
  fEof = true;
  if (lResult == SQLITE_DONE)
    return false;
  RaiseEngineError(fConnection.Handle(), lResult, fSQL);
}

void TSQLiteQuery::Next()
{
  if (!fEof)
    Step();
}

int TSQLiteQuery::FieldCount() const
{
  return sqlite3_column_count(fStatement);
}

void TSQLiteQuery::CheckField(int pIndex) const
{
  if (fEof)
    throw EInvalidOperation(QStringLiteral("No current row to read a field of: ") + QuotedStatement(fSQL));
  if (pIndex < 0 || pIndex >= FieldCount())
    throw EArgumentOutOfRangeException(QStringLiteral("Field index %1 is out of range").arg(pIndex));
}

bool TSQLiteQuery::FieldIsNull(int pIndex) const
{
  CheckField(pIndex);
  return sqlite3_column_type(fStatement, pIndex) == SQLITE_NULL;
}

int64_t TSQLiteQuery::FieldAsInteger(int pIndex) const
{
  CheckField(pIndex);
  return sqlite3_column_int64(fStatement, pIndex);
}

double TSQLiteQuery::FieldAsFloat(int pIndex) const
{
  CheckField(pIndex);
  return sqlite3_column_double(fStatement, pIndex);
}

std::string_view TSQLiteQuery::FieldAsUtf8(int pIndex) const
{
  CheckField(pIndex);
  const auto* lText = reinterpret_cast<const char*>(sqlite3_column_text(fStatement, pIndex));
  const int lBytes = sqlite3_column_bytes(fStatement, pIndex);
  return lText ? std::string_view(lText, size_t(lBytes)) : std::string_view();
}

QString TSQLiteQuery::FieldAsString(int pIndex) const
{
  CheckField(pIndex);
  const auto* lText = reinterpret_cast<const char*>(sqlite3_column_text(fStatement, pIndex));
  const int lBytes = sqlite3_column_bytes(fStatement, pIndex);
  return lText ? QString::fromUtf8(lText, lBytes) : QString();
}

// --- TSQLiteTransaction ------------------------------------------------------------------

TSQLiteTransaction::TSQLiteTransaction(TSQLiteConnection& pConnection)
    : fConnection(pConnection)
{
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("BEGIN IMMEDIATE"), fConnection);
  fOpen = true;
}

TSQLiteTransaction::~TSQLiteTransaction()
{
  if (fOpen)
    sqlite3_exec(fConnection.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSQLiteTransaction::Commit()
{
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("COMMIT"), fConnection);
  fOpen = false;
}

namespace {

// Opens pPath with pFlags (the name goes to the system as the file-name codec's bytes, never
// as a URI), with extended result codes and the busy time-out when asked to wait. A
// connection is used by one thread at a time (a pool hands it on under its lock), so the
// engine's own lock around every call of a connection is left out.
// The engine's settings for the whole process, before its first connection: no memory
// statistics, which would take a lock of the whole process on every allocation of every
// connection (the program reads none of them); and a sort keeps up to cSortRunPages pages
// of keys in memory (the engine counts them in pages of the database it sorts for: 32 MiB
// of a snapshot's pages, 8 MiB of the default 4 KiB pages) before it writes them out as a
// run to merge later, whatever the connection's page cache. With runs as large as a
// snapshot's page cache (8 MiB), the five file indexes of a snapshot of a million files
// were sorted in several runs each and merged, about 6 % more work than with the larger
// runs; a sort holds that memory only while it runs and only as far as its keys need it.
constexpr int cSortRunBytes = 32 * 1024 * 1024;
constexpr int cSortRunPages = cSortRunBytes / SnapshotPageSize;

void ConfigureEngine()
{
  static std::once_flag lOnce;
  std::call_once(lOnce, [] {
    // Refused (and then without effect) when the engine was started before; never fatal.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    sqlite3_config(SQLITE_CONFIG_PMASZ, cSortRunPages);
  });
}

// The name of pPath as an engine URI that opens the file as immutable (no locks, no
// change checks, no -shm or -wal file made beside it): every byte of the codec's name but
// the unreserved ones escaped, and an absolute path after an empty authority, so that a
// name beginning with "//" is no host.
QByteArray ImmutableFileUri(const QByteArray& pName)
{
  QByteArray lUri = pName.startsWith('/') ? QByteArray("file://") : QByteArray("file:");
  for (const char lChar : pName) {
    const auto lByte = static_cast<unsigned char>(lChar);
    if (std::isalnum(lByte) || lChar == '/' || lChar == '-' || lChar == '.' || lChar == '_' || lChar == '~')
      lUri.append(lChar);
    else
      lUri.append('%').append(QByteArray::number(lByte, 16).rightJustified(2, '0'));
  }
  return lUri.append("?immutable=1");
}

// How the engine keeps the log of the database pPath: in write-ahead-log mode (header
// bytes 18 and 19 are 2) with its -wal file beside it (another program writes it), or
// without (closed cleanly, its whole content is in the file). Unreadable files answer
// sjlOther and fail in the engine with its own message.
enum TSQLiteJournalOfFile { sjlOther, sjlWalWithLog, sjlWalWithoutLog };

TSQLiteJournalOfFile JournalOfFile(const QString& pPath)
{
  int lHandle = -1;
  if (TFile::TryOpenRegularFile(pPath, lHandle) != 0)
    return sjlOther;
  unsigned char lHeader[20] = {};
  const ssize_t lRead = ::pread(lHandle, lHeader, sizeof(lHeader), 0);
  ::close(lHandle);
  if (lRead != ssize_t(sizeof(lHeader)) || std::memcmp(lHeader, "SQLite format 3", 16) != 0 || lHeader[18] != 2 ||
      lHeader[19] != 2)
    return sjlOther;
  return TFile::Exists(pPath + QStringLiteral("-wal")) ? sjlWalWithLog : sjlWalWithoutLog;
}

TSQLiteConnectionPtr OpenConnection(const QString& pPath, int pFlags, bool pWaitWhenLocked, bool pImmutable = false)
{
  const QByteArray lName = pImmutable ? ImmutableFileUri(EncodeFileName(pPath)) : EncodeFileName(pPath);
  if (pImmutable)
    pFlags |= SQLITE_OPEN_URI;
  ConfigureEngine();
  sqlite3* lHandle = nullptr;
  const int lResult = sqlite3_open_v2(lName.constData(), &lHandle, pFlags | SQLITE_OPEN_NOMUTEX, nullptr);
  if (lResult != SQLITE_OK) {
    const QString lMessage = EngineMessage(lHandle);
    const int lCode = lHandle ? sqlite3_extended_errcode(lHandle) : lResult;
    sqlite3_close_v2(lHandle);
    throw ESQLiteError(lMessage, lCode);
  }
  auto lConnection = std::make_unique<TSQLiteConnection>(lHandle, pPath);
  sqlite3_extended_result_codes(lHandle, 1);
  sqlite3_busy_timeout(lHandle, pWaitWhenLocked ? TQIVSQLiteDatabase::cBusyTimeoutMs : 0);
  return lConnection;
}

} // namespace

// --- TQIVSQLiteDatabase -------------------------------------------------------------------

TSQLiteConnectionPtr TQIVSQLiteDatabase::ConnectToDatabase(const QString& pPath, bool pCreateIfNotExists,
                                                           bool pWaitWhenLocked)
{
  int lFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_PRIVATECACHE;
  if (pCreateIfNotExists) {
    const QString lFolder = QFileInfo(pPath).path();
    if (!lFolder.isEmpty())
      TFile::ForceDirectories(lFolder);
    lFlags |= SQLITE_OPEN_CREATE;
  }
  return OpenConnection(pPath, lFlags, pWaitWhenLocked);
}

TSQLiteConnectionPtr TQIVSQLiteDatabase::ConnectReadOnly(const QString& pPath, bool pWaitWhenLocked)
{
  // A reader of a write-ahead-log file needs its -shm file, which a read-only connection
  // may neither make nor lock (the engine answers "disk I/O error"); without a log the
  // file is complete and is read as immutable, writing nothing beside it.
  const bool lImmutable = JournalOfFile(pPath) == sjlWalWithoutLog;
  TSQLiteConnectionPtr lConnection =
      OpenConnection(pPath, SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE, pWaitWhenLocked, lImmutable);
  // A read-only file may still hold statements that would write (triggers are not run by
  // reads, but a second line of defence costs nothing).
  ExecuteQuery(QStringLiteral("PRAGMA query_only = 1"), *lConnection);
  return lConnection;
}

TSQLiteConnectionPtr TQIVSQLiteDatabase::CloneReadOnly(const TSQLiteConnection& pConnection)
{
  return ConnectReadOnly(pConnection.Path(), true);
}

// --- TSQLiteConnectionPool ---------------------------------------------------------------

TSQLiteConnectionPool::TSQLiteConnectionPool(const QString& pPath, qsizetype pMaxIdle, bool pHoldReadLocks)
    : fPath(pPath)
    , fMaxIdle(pMaxIdle)
    , fHoldReadLocks(pHoldReadLocks)
{
}

TSQLiteConnectionPool::~TSQLiteConnectionPool() = default;

TSQLiteConnectionPtr TSQLiteConnectionPool::Acquire()
{
  {
    std::lock_guard lGuard(fLock);
    if (!fIdle.empty()) {
      TSQLiteConnectionPtr lConnection = std::move(fIdle.back());
      fIdle.pop_back();
      return lConnection;
    }
  }
  TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectReadOnly(fPath, true);
  // A file in write-ahead-log mode with its log (another program writes it) is read with
  // the log's shared locks: an exclusive read lock needs a write to the log.
  if (fHoldReadLocks && JournalOfFile(fPath) != sjlWalWithLog)
    TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"), *lConnection);
  return lConnection;
}

void TSQLiteConnectionPool::Release(TSQLiteConnectionPtr pConnection) noexcept
{
  if (!pConnection)
    return;
  {
    std::lock_guard lGuard(fLock);
    if (qsizetype(fIdle.size()) < fMaxIdle) {
      fIdle.push_back(std::move(pConnection));
      return;
    }
  }
  pConnection.reset(); // closed outside the lock
}

void TQIVSQLiteDatabase::CloseConnection(TSQLiteConnectionPtr& pConnection)
{
  pConnection.reset();
}

void TQIVSQLiteDatabase::ExecuteQuery(const QString& pSQL, TSQLiteConnection& pConnection, const TSQLiteValues& pValues)
{
  const QByteArray lText = pSQL.toUtf8();
  const char* lNext = lText.constData();
  qsizetype lValue = 0;
  while (*lNext && !IsBlank(lNext)) {
    const char* lTail = nullptr;
    sqlite3_stmt* lStatement = Prepare(pConnection, lNext, &lTail, pSQL);
    lNext = lTail;
    if (!lStatement)
      continue;
    TSQLiteQuery lQuery(pConnection, lStatement, pSQL);
    BindValues(pConnection, lStatement, pValues, lValue, pSQL);
    OpenOrExecuteQuery(lQuery, true);
  }
  CheckValueCount(pValues.size(), lValue, pSQL);
}

TSQLiteQueryPtr TQIVSQLiteDatabase::OpenQuery(const QString& pSQL, TSQLiteConnection& pConnection,
                                              const TSQLiteValues& pValues)
{
  const QByteArray lText = pSQL.toUtf8();
  const char* lTail = nullptr;
  sqlite3_stmt* lStatement = Prepare(pConnection, lText.constData(), &lTail, pSQL);
  if (!lStatement)
    throw EArgumentException(QStringLiteral("The query holds no statement: ") + QuotedStatement(pSQL));
  auto lQuery = std::make_unique<TSQLiteQuery>(pConnection, lStatement, pSQL);
  if (lTail && !IsBlank(lTail))
    throw EArgumentException(QStringLiteral("A query is one statement: ") + QuotedStatement(pSQL));
  qsizetype lValue = 0;
  BindValues(pConnection, lStatement, pValues, lValue, pSQL);
  CheckValueCount(pValues.size(), lValue, pSQL);
  OpenOrExecuteQuery(*lQuery, false);
  return lQuery;
}

TSQLiteQueryPtr TQIVSQLiteDatabase::OpenCachedQuery(const QString& pSQL, TSQLiteConnection& pConnection,
                                                    const TSQLiteValues& pValues)
{
  sqlite3_stmt* lStatement = pConnection.TakeCached(pSQL);
  if (!lStatement) {
    const QByteArray lText = pSQL.toUtf8();
    const char* lTail = nullptr;
    lStatement = Prepare(pConnection, lText.constData(), &lTail, pSQL);
    if (!lStatement)
      throw EArgumentException(QStringLiteral("The query holds no statement: ") + QuotedStatement(pSQL));
    if (lTail && !IsBlank(lTail)) {
      sqlite3_finalize(lStatement);
      throw EArgumentException(QStringLiteral("A query is one statement: ") + QuotedStatement(pSQL));
    }
  }
  auto lQuery = std::make_unique<TSQLiteQuery>(pConnection, lStatement, pSQL, true);
  qsizetype lValue = 0;
  BindValues(pConnection, lStatement, pValues, lValue, pSQL);
  CheckValueCount(pValues.size(), lValue, pSQL);
  OpenOrExecuteQuery(*lQuery, false);
  return lQuery;
}

void TQIVSQLiteDatabase::CloseQuery(TSQLiteQueryPtr& pQuery)
{
  pQuery.reset();
}

TSQLiteQueryPtr TQIVSQLiteDatabase::PrepareQuery(const QString& pSQL, TSQLiteConnection& pConnection)
{
  const QByteArray lText = pSQL.toUtf8();
  const char* lTail = nullptr;
  sqlite3_stmt* lStatement = Prepare(pConnection, lText.constData(), &lTail, pSQL);
  if (!lStatement)
    throw EArgumentException(QStringLiteral("The query holds no statement: ") + QuotedStatement(pSQL));
  auto lQuery = std::make_unique<TSQLiteQuery>(pConnection, lStatement, pSQL);
  if (lTail && !IsBlank(lTail))
    throw EArgumentException(QStringLiteral("A query is one statement: ") + QuotedStatement(pSQL));
  return lQuery;
}

void TQIVSQLiteDatabase::RunPreparedQuery(TSQLiteQuery& pQuery, const TSQLiteValues& pValues, bool pOnlyExecuteQuery)
{
  sqlite3_reset(pQuery.fStatement);
  sqlite3_clear_bindings(pQuery.fStatement);
  pQuery.fEof = true;
  qsizetype lValue = 0;
  BindValues(pQuery.fConnection, pQuery.fStatement, pValues, lValue, pQuery.fSQL);
  if (lValue != pValues.size())
    throw EArgumentException(QStringLiteral("%1 values were given for %2 markers: %3")
                                 .arg(pValues.size())
                                 .arg(lValue)
                                 .arg(QuotedStatement(pQuery.fSQL)));
  OpenOrExecuteQuery(pQuery, pOnlyExecuteQuery);
}

void TQIVSQLiteDatabase::OpenOrExecuteQuery(TSQLiteQuery& pQuery, bool pOnlyExecuteQuery)
{
  // The step raises the engine's error with the statement appended.
  if (pOnlyExecuteQuery) {
    while (pQuery.Step()) {
    }
  } else {
    pQuery.Step();
  }
}

int64_t TQIVSQLiteDatabase::InsertIfDoesNotExists(const QString& pPath, const QString& pTable, const QString& pColumn,
                                                  const QString& pValue, TSQLiteConnection* pConnection)
{
  CheckIdentifier(pTable);
  CheckIdentifier(pColumn);
  if (pValue.isEmpty())
    throw EArgumentException(QStringLiteral("An empty value cannot key a row of %1.%2").arg(pTable, pColumn));
  TSQLiteConnectionPtr lOwn;
  if (!pConnection) {
    lOwn = ConnectToDatabase(pPath, false, true);
    pConnection = lOwn.get();
  }
  ExecuteQuery(QStringLiteral("INSERT OR IGNORE INTO %1 (%2) VALUES (?)").arg(pTable, pColumn), *pConnection, {pValue});
  TSQLiteQueryPtr lQuery = OpenQuery(GetSimpleSelectSQL(pTable, QStringLiteral("ID"), pColumn + QStringLiteral(" = ?")),
                                     *pConnection, {pValue});
  if (lQuery->Eof() || lQuery->FieldAsInteger(0) <= 0)
    throw ESQLiteError(
        QStringLiteral("The row of %1 with the %2 given was neither found nor inserted").arg(pTable, pColumn),
        SQLITE_NOTFOUND);
  return lQuery->FieldAsInteger(0);
}

QString TQIVSQLiteDatabase::GetCreateIndexSQL(const QString& pName, const QString& pTable, const QString& pColumns,
                                              bool pRecreateIfExists)
{
  QString lSQL;
  if (pRecreateIfExists)
    lSQL = QStringLiteral("DROP INDEX IF EXISTS %1; ").arg(pName);
  return lSQL + QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3); ").arg(pName, pTable, pColumns);
}

QString TQIVSQLiteDatabase::GetInsertSQL(const QString& pTable, const QStringList& pColumns)
{
  QStringList lMarkers;
  for (qsizetype i = 0; i < pColumns.size(); ++i)
    lMarkers << QStringLiteral("?");
  return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
      .arg(pTable, pColumns.join(QLatin1Char(',')), lMarkers.join(QLatin1Char(',')));
}

QString TQIVSQLiteDatabase::GetDeleteSQL(const QString& pTable, const QString& pCondition)
{
  return QStringLiteral("DELETE FROM %1 WHERE %2").arg(pTable, pCondition);
}

QString TQIVSQLiteDatabase::GetSimpleSelectSQL(const QString& pTable, const QString& pFields, const QString& pCondition)
{
  QString lSQL = QStringLiteral("SELECT %1 FROM %2").arg(pFields, pTable);
  if (!pCondition.isEmpty())
    lSQL += QStringLiteral(" WHERE %1").arg(pCondition);
  return lSQL;
}

QVariant TQIVSQLiteDatabase::TextOrNull(const QString& pText)
{
  return pText.isEmpty() ? QVariant() : QVariant(pText);
}

namespace {

// The REAL the engine reads from a decimal number of significand pSignificand (at most
// 18 digits) and exponent pExponent.
bool TryRealOfDecimal(int64_t pSignificand, int pExponent, double& pValue) noexcept
{
  constexpr int64_t cLargest = std::numeric_limits<int64_t>::max();
  if (pSignificand == 0) {
    pValue = 0.0;
    return true;
  }
  const int lSign = pSignificand < 0 ? -1 : 1;
  int64_t lSignificand = pSignificand < 0 ? -pSignificand : pSignificand;
  int lExponent = pExponent;
  // Trailing zeros leave the significand, or the significand takes up the exponent.
  while (lExponent > 0 && lSignificand < cLargest / 10) {
    lSignificand *= 10;
    --lExponent;
  }
  while (lExponent < 0 && lSignificand % 10 == 0) {
    lSignificand /= 10;
    ++lExponent;
  }
  lSignificand *= lSign;
  if (lExponent == 0) {
    pValue = double(lSignificand);
    return true;
  }
  if (lExponent > 307 || lExponent < -307)
    return false;
  // Ten to the power by squaring, in extended precision.
  int lPower = lExponent < 0 ? -lExponent : lExponent;
  long double lScale = 1.0L;
  for (long double lTen = 10.0L;; lTen *= lTen) {
    if ((lPower & 1) != 0)
      lScale *= lTen;
    lPower >>= 1;
    if (lPower == 0)
      break;
  }
  pValue = double(lExponent < 0 ? lSignificand / lScale : lSignificand * lScale);
  return true;
}

} // namespace

bool TQIVSQLiteDatabase::TryRealOfNumberText(std::string_view pText, double& pValue) noexcept
{
  // The engine's reading, step by step: its integer significand takes digits until it
  // reaches (2^63 - 10) / 10; later digits of the integer part only move the point, later
  // ones of the fraction are dropped.
  constexpr int64_t cLargest = std::numeric_limits<int64_t>::max();
  const char* p = pText.data();
  const char* const lEnd = p + pText.size();
  const auto lDigit = [&] { return p < lEnd && *p >= '0' && *p <= '9'; };
  int lSign = 1;
  if (p < lEnd && (*p == '-' || *p == '+'))
    lSign = *p++ == '-' ? -1 : 1;
  int64_t lSignificand = 0;
  int lShift = 0;
  int lDigits = 0;
  for (; lDigit(); ++p, ++lDigits) {
    if (lSignificand < (cLargest - 9) / 10)
      lSignificand = lSignificand * 10 + (*p - '0');
    else
      ++lShift;
  }
  if (p < lEnd && *p == '.')
    for (++p; lDigit(); ++p, ++lDigits)
      if (lSignificand < (cLargest - 9) / 10) {
        lSignificand = lSignificand * 10 + (*p - '0');
        --lShift;
      }
  int lExponent = 0;
  if (p < lEnd && (*p == 'E' || *p == 'e')) {
    ++p;
    int lExponentSign = 1;
    if (p < lEnd && (*p == '-' || *p == '+'))
      lExponentSign = *p++ == '-' ? -1 : 1;
    if (!lDigit())
      return false;
    for (; lDigit(); ++p)
      lExponent = lExponent < 10000 ? lExponent * 10 + (*p - '0') : 10000;
    lExponent *= lExponentSign;
  }
  if (p != lEnd || lDigits == 0)
    return false;
  lExponent += lShift;
  if (lSignificand == 0) {
    pValue = lSign < 0 ? -0.0 : 0.0;
    return true;
  }
  return TryRealOfDecimal(lSignificand * lSign, lExponent, pValue);
}

bool TQIVSQLiteDatabase::TryRealOfGeneralText(double pNumber, double& pValue) noexcept
{
  if (pNumber == 0) { // the text "0"
    pValue = 0;
    return true;
  }
  int64_t lDigits = 0;
  int lExponent = 0;
  if (!std::isfinite(pNumber) || !FifteenDigits(std::fabs(pNumber), lDigits, lExponent) || lExponent < -5 ||
      lExponent >= 15)
    return false;
  return TryRealOfDecimal(pNumber < 0 ? -lDigits : lDigits, lExponent - 14, pValue);
}

bool TQIVSQLiteDatabase::CheckTableExists(const QString& pTableName, TSQLiteConnection& pConnection)
{
  TSQLiteQueryPtr lQuery = OpenQuery(
      GetSimpleSelectSQL(QStringLiteral("sqlite_master"), QStringLiteral("1"), QStringLiteral("type = ? AND name = ?")),
      pConnection, {QStringLiteral("table"), pTableName});
  return !lQuery->Eof();
}

bool TQIVSQLiteDatabase::CheckTableHasData(const QString& pTableName, TSQLiteConnection& pConnection)
{
  CheckIdentifier(pTableName);
  TSQLiteQueryPtr lQuery = OpenQuery(GetSimpleSelectSQL(pTableName, QStringLiteral("COUNT(*)"), {}), pConnection);
  return !lQuery->Eof() && lQuery->FieldAsInteger(0) > 0;
}

void TQIVSQLiteDatabase::CheckIdentifier(const QString& pName)
{
  bool lValid = !pName.isEmpty() && !pName.front().isDigit();
  for (const QChar lChar : pName)
    lValid = lValid && lChar.unicode() < 0x80 && (lChar.isLetterOrNumber() || lChar == QLatin1Char('_'));
  if (!lValid)
    throw EArgumentException(QStringLiteral("Not a table or column name: ") + QuotedStatement(pName));
}

bool TQIVSQLiteDatabase::IsDatabaseFile(const QString& pPath, uint32_t* pOpenError)
{
  int lHandle = -1;
  const uint32_t lError = TFile::TryOpenRegularFile(pPath, lHandle);
  if (pOpenError)
    *pOpenError = lError;
  if (lError != 0)
    return false;
  char lHeader[16] = {};
  const ssize_t lRead = ::read(lHandle, lHeader, sizeof(lHeader));
  ::close(lHandle);
  return lRead == ssize_t(sizeof(lHeader)) &&
         QByteArray(lHeader, sizeof(lHeader)) == QByteArray("SQLite format 3\0", 16);
}

void TQIVSQLiteDatabase::BackupDatabase(const QString& pSource, const QString& pTarget)
{
  const QString lSourceFile = ResolvedPath(pSource);
  if (!lSourceFile.isEmpty() && ResolvedPath(pTarget) == lSourceFile)
    throw EArgumentException(QStringLiteral("The database \"%1\" cannot be copied onto itself").arg(pSource));
  TSQLiteConnectionPtr lSource = ConnectReadOnly(pSource, true);

  const QFileInfo lTarget(pTarget);
  TFile::ForceDirectories(lTarget.absolutePath());
  QString lTemporaryPath;
  {
    QTemporaryFile lTemporary(lTarget.absolutePath() + QStringLiteral("/.") + lTarget.fileName() +
                              QStringLiteral(".XXXXXX.tmp"));
    lTemporary.setAutoRemove(false);
    if (!lTemporary.open())
      throw EInOutError(
          QStringLiteral("The temporary file for \"%1\" cannot be created: %2").arg(pTarget, lTemporary.errorString()));
    lTemporaryPath = lTemporary.fileName();
  }
  auto lRemoveTemporary = [&lTemporaryPath] {
    for (const QString& lSuffix : {QString(), QStringLiteral("-journal")})
      if (TFile::Exists(lTemporaryPath + lSuffix))
        TFile::TryDelete(lTemporaryPath + lSuffix, false);
  };
  try {
    {
      TSQLiteConnectionPtr lCopy = ConnectToDatabase(lTemporaryPath, false, true);
      sqlite3_backup* lBackup = sqlite3_backup_init(lCopy->Handle(), "main", lSource->Handle(), "main");
      if (!lBackup)
        RaiseEngineError(lCopy->Handle(), SQLITE_ERROR, QString());
      // The source's busy time-out covers its locks; a step that still meets one (a writer
      // of another process) is tried again until the same time-out has passed. The pause
      // between tries is a throttle: another process's lock sends no event when it goes.
      const auto lDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(cBusyTimeoutMs);
      int lResult = SQLITE_OK;
      do {
        lResult = sqlite3_backup_step(lBackup, -1);
        if ((lResult == SQLITE_BUSY || lResult == SQLITE_LOCKED) && std::chrono::steady_clock::now() < lDeadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        else if (lResult != SQLITE_OK)
          break;
      } while (true);
      sqlite3_backup_finish(lBackup);
      if (lResult != SQLITE_DONE)
        throw ESQLiteError(QString::fromUtf8(sqlite3_errstr(lResult)), lResult);
    }
    if (TFile::Exists(pTarget))
      QFile::setPermissions(lTemporaryPath, QFile::permissions(pTarget));
    TFileMoveOptions lMove = TFileMoveOptions::Default();
    lMove.MoveFlags = MOVEFILE_REPLACE_EXISTING;
    lMove.TakeOwnershipOnAccessDenied = false;
    TFile::Move(lTemporaryPath, pTarget, lMove);
  } catch (...) {
    lRemoveTemporary();
    throw;
  }
}
