// TQIVSQLiteDatabase: the one place where the program opens SQLite databases and runs
// statements on them (the scan history and the snapshot files use it). It holds no state:
// every operation receives a database path or an open connection.
//
// Values never enter the statement text: every statement is written with "?" markers and
// its values are bound to them (TSQLiteValues), so a path, name, pattern or date cannot
// change what a statement does. Texts are stored as UTF-8; the file-name codec's text is
// valid UTF-16, so names that are not valid UTF-8 on disk come back exactly.
//
// A connection or query is used by one thread at a time; threads open connections of their
// own. Connections to one file from several threads or processes are coordinated by
// SQLite's file locks: a connection opened with pWaitWhenLocked waits up to 10 s for a lock.
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// An error of the database engine. The message is the engine's, followed by " on sql: "
// and the statement text in single quotes when a statement failed. ErrorCode is the
// engine's extended result code (SQLITE_READONLY, SQLITE_CANTOPEN, SQLITE_FULL, ... in
// its low byte).
class ESQLiteError : public Exception
{
public:
  explicit ESQLiteError(const QString& pMessage, int pErrorCode = 0)
      : Exception(pMessage)
      , ErrorCode(pErrorCode)
  {
  }
  // The primary result code (the low byte of ErrorCode).
  int PrimaryCode() const noexcept { return ErrorCode & 0xFF; }

  int ErrorCode;
};

// The values bound to a statement's "?" markers in order: a null QVariant is NULL, texts
// (QString) are TEXT, QByteArray is a BLOB, double is REAL, integers and Booleans are
// INTEGER. An empty QString is an empty text, not NULL (see TQIVSQLiteDatabase::TextOrNull).
using TSQLiteValues = QList<QVariant>;

// An open database. Closed when released, after the statements it keeps prepared for
// reuse (TQIVSQLiteDatabase::OpenCachedQuery); every query of it is released first.
class TSQLiteConnection
{
public:
  explicit TSQLiteConnection(sqlite3* pHandle, const QString& pPath);
  ~TSQLiteConnection();
  TSQLiteConnection(const TSQLiteConnection&) = delete;
  TSQLiteConnection& operator=(const TSQLiteConnection&) = delete;

  sqlite3* Handle() const noexcept { return fHandle; }
  const QString& Path() const noexcept { return fPath; }

private:
  friend class TSQLiteQuery;
  friend class TQIVSQLiteDatabase;
  // A statement of the cache that no query holds, or null; the caller holds it then.
  sqlite3_stmt* TakeCached(const QString& pSQL) noexcept;
  // Takes back a statement of the cache (reset, bindings cleared); a second one for the
  // same text is finalised.
  void ReturnCached(const QString& pSQL, sqlite3_stmt* pStatement) noexcept;

  sqlite3* fHandle;
  QString fPath;
  QHash<QString, sqlite3_stmt*> fCached;
};

// A prepared statement with its result cursor, positioned on the first row once opened.
// Integer fields are read as 64-bit values. Finalised when released, or handed back to its
// connection's cache when it came from there.
class TSQLiteQuery
{
public:
  TSQLiteQuery(TSQLiteConnection& pConnection, sqlite3_stmt* pStatement, const QString& pSQL, bool pCached = false);
  ~TSQLiteQuery();
  TSQLiteQuery(const TSQLiteQuery&) = delete;
  TSQLiteQuery& operator=(const TSQLiteQuery&) = delete;

  // True when the cursor stands behind the last row (or the statement returns no rows).
  bool Eof() const noexcept { return fEof; }
  // Moves to the next row; raises ESQLiteError when the engine fails.
  void Next();
  int FieldCount() const;
  bool FieldIsNull(int pIndex) const;
  int64_t FieldAsInteger(int pIndex) const;
  double FieldAsFloat(int pIndex) const;
  QString FieldAsString(int pIndex) const;
  // The text of a field as UTF-8 bytes, valid until the cursor moves (empty for NULL).
  std::string_view FieldAsUtf8(int pIndex) const;
  const QString& SQL() const noexcept { return fSQL; }

  // The values of a statement run many times, bound one marker at a time (markers count
  // from 1): no value list is built, and a text is converted to UTF-8 once into a buffer
  // the query keeps for that marker. Values stay bound until bound again, also across
  // runs. An engine error names the statement.
  void BindNull(int pIndex);
  void BindInteger(int pIndex, int64_t pValue);
  void BindFloat(int pIndex, double pValue);
  // A text (never NULL: an empty text is an empty text).
  void BindText(int pIndex, const QString& pText);
  // A text given as its UTF-8 bytes.
  void BindUtf8(int pIndex, std::string_view pText);
  // A text given as its UTF-8 bytes, bound without a copy: the bytes must stay as they are
  // until the statement has run with them and the marker is bound anew (or the query is
  // released).
  void BindUtf8Kept(int pIndex, std::string_view pText);
  // Runs the statement with the values bound to its end and makes it ready for the next
  // run (the values stay bound).
  void Execute();

private:
  friend class TQIVSQLiteDatabase;
  // One step; false at the end. Raises ESQLiteError (message with the statement).
  bool Step();
  void CheckField(int pIndex) const;
  void CheckBind(int pResult);
  QByteArray& TextBuffer(int pIndex);

  TSQLiteConnection& fConnection;
  sqlite3_stmt* fStatement;
  QString fSQL;
  bool fEof = true;
  bool fCached = false;
  std::vector<QByteArray> fTexts;
};

// A write transaction on a connection: begun at construction (BEGIN IMMEDIATE, which waits
// for other writers like any statement), committed by Commit, rolled back when left without
// Commit (an error on the way).
class TSQLiteTransaction
{
public:
  explicit TSQLiteTransaction(TSQLiteConnection& pConnection);
  ~TSQLiteTransaction();
  TSQLiteTransaction(const TSQLiteTransaction&) = delete;
  TSQLiteTransaction& operator=(const TSQLiteTransaction&) = delete;

  void Commit();

private:
  TSQLiteConnection& fConnection;
  bool fOpen = false;
};

using TSQLiteConnectionPtr = std::unique_ptr<TSQLiteConnection>;
using TSQLiteQueryPtr = std::unique_ptr<TSQLiteQuery>;

// Read-only connections to one database file, each lent to one holder at a time and taken
// back when the holder is done, so that the next holder finds it open with its statements
// prepared. A connection taken is used by its holder's thread only, as every connection.
// At most pMaxIdle connections wait to be lent again; more are closed when given back.
//
// With pHoldReadLocks, for a file that is only ever replaced whole and never written in place
// (a snapshot): each connection keeps its read lock from its first read until it is closed,
// so a statement neither takes the lock again nor checks the file for a change first. A
// writer of that file then waits for the pool's end (or its busy time-out) while readers go
// on. A file in write-ahead-log mode that has its log (a writer holds it open) keeps the
// log's shared locks instead, which a read-only connection cannot hold exclusively.
class TSQLiteConnectionPool
{
public:
  explicit TSQLiteConnectionPool(const QString& pPath, qsizetype pMaxIdle = 64, bool pHoldReadLocks = false);
  ~TSQLiteConnectionPool();
  TSQLiteConnectionPool(const TSQLiteConnectionPool&) = delete;
  TSQLiteConnectionPool& operator=(const TSQLiteConnectionPool&) = delete;

  const QString& Path() const noexcept { return fPath; }
  // A waiting connection, or a new read-only one (waiting when locked).
  TSQLiteConnectionPtr Acquire();
  // Takes a connection back (every query of it released first); nil is ignored.
  void Release(TSQLiteConnectionPtr pConnection) noexcept;

private:
  QString fPath;
  qsizetype fMaxIdle;
  bool fHoldReadLocks;
  std::mutex fLock;
  std::vector<TSQLiteConnectionPtr> fIdle;
};

class TQIVSQLiteDatabase
{
public:
  // Milliseconds a statement waits for a lock another connection holds (pWaitWhenLocked).
  static constexpr int cBusyTimeoutMs = 10000;

  // Opens pPath for reading and writing (reading only when the file is write-protected;
  // writes then fail with the engine's "readonly" error). With pCreateIfNotExists the
  // parent folder and its missing ancestors are created first and a missing file is
  // created; otherwise a missing file fails ("unable to open database file"). With
  // pWaitWhenLocked statements wait up to cBusyTimeoutMs for locks, else they fail at once.
  // Normal locking (no exclusive lock between statements), no shared cache, each statement
  // commits on its own. Raises ESQLiteError, or EOSError when a folder cannot be made.
  static TSQLiteConnectionPtr ConnectToDatabase(const QString& pPath, bool pCreateIfNotExists, bool pWaitWhenLocked);
  // Opens an existing pPath for reading only (the engine refuses every write, also to a
  // file the user may write) and never creates it; otherwise as ConnectToDatabase. A file
  // in write-ahead-log mode whose log is gone (closed cleanly) is opened as immutable: no
  // lock is taken and nothing is made beside it.
  static TSQLiteConnectionPtr ConnectReadOnly(const QString& pPath, bool pWaitWhenLocked);
  // A new read-only connection to the file of pConnection, with the busy time-out.
  static TSQLiteConnectionPtr CloneReadOnly(const TSQLiteConnection& pConnection);
  // Closes the connection; nil is ignored.
  static void CloseConnection(TSQLiteConnectionPtr& pConnection);

  // Runs a statement text that returns no rows. The text may hold several statements
  // separated by ";", run in order; each takes as many of pValues as it has markers.
  static void ExecuteQuery(const QString& pSQL, TSQLiteConnection& pConnection, const TSQLiteValues& pValues = {});
  // A new query over one statement, with pValues bound, positioned on the first row.
  static TSQLiteQueryPtr OpenQuery(const QString& pSQL, TSQLiteConnection& pConnection,
                                   const TSQLiteValues& pValues = {});
  // Closes the query; nil is ignored.
  static void CloseQuery(TSQLiteQueryPtr& pQuery);

  // OpenQuery over a statement the connection keeps prepared: the first query of a text
  // prepares it, each later one (after the former is released) runs it again. For the
  // statements a reader runs for every item or level.
  static TSQLiteQueryPtr OpenCachedQuery(const QString& pSQL, TSQLiteConnection& pConnection,
                                         const TSQLiteValues& pValues = {});

  // A statement prepared once for many runs (one statement; nothing is run yet).
  static TSQLiteQueryPtr PrepareQuery(const QString& pSQL, TSQLiteConnection& pConnection);
  // Runs a prepared statement again with new values bound to all its markers: to its end
  // (pOnlyExecuteQuery), or positioned on its first row. An engine error names the
  // statement.
  static void RunPreparedQuery(TSQLiteQuery& pQuery, const TSQLiteValues& pValues, bool pOnlyExecuteQuery);

  // The ID of the row of pTable whose unique text column pColumn holds pValue, inserting
  // the row when it is missing (one INSERT OR IGNORE and one SELECT, both bound). Runs on
  // pConnection, or when that is nil on a connection to pPath (no creation, waits when
  // locked) closed at the end. An empty pValue raises EArgumentException (an empty text
  // would never find its row); a row that is not there after the insert raises ESQLiteError.
  static int64_t InsertIfDoesNotExists(const QString& pPath, const QString& pTable, const QString& pColumn,
                                       const QString& pValue, TSQLiteConnection* pConnection);

  // "CREATE INDEX IF NOT EXISTS name ON table (columns); ", preceded by
  // "DROP INDEX IF EXISTS name; " with pRecreateIfExists.
  static QString GetCreateIndexSQL(const QString& pName, const QString& pTable, const QString& pColumns,
                                   bool pRecreateIfExists);
  // "INSERT INTO table (a,b,c) VALUES (?,?,?)" for the columns pColumns.
  static QString GetInsertSQL(const QString& pTable, const QStringList& pColumns);
  // "DELETE FROM table WHERE condition" (the condition holds "?" markers, not values).
  static QString GetDeleteSQL(const QString& pTable, const QString& pCondition);
  // "SELECT fields FROM table", with " WHERE condition" when the condition is not empty.
  static QString GetSimpleSelectSQL(const QString& pTable, const QString& pFields, const QString& pCondition);
  // A null value for an empty text, else the text: for columns where an empty text means
  // "none".
  static QVariant TextOrNull(const QString& pText);
  // The REAL the engine stores for pText in a column of numeric affinity: a decimal number
  // ("-", digits, a "." and digits, "E" and an exponent), read as the engine reads one (the
  // first 18 significant digits as an integer, scaled by a power of ten in extended
  // precision), so that binding pValue stores bit for bit what binding the text stored.
  // False for any other text (and for exponents beyond ±307), which is to be bound as it is.
  static bool TryRealOfNumberText(std::string_view pText, double& pValue) noexcept;
  // TryRealOfNumberText of FloatToGeneralAscii's text of pNumber, read from its fifteen
  // digits without the text (for writers that bind a number for every row). False where
  // that text is not in fixed notation (first digit below 10^-5 or from 10^15), which is
  // then to be read from the text.
  static bool TryRealOfGeneralText(double pNumber, double& pValue) noexcept;

  // Whether pPath is a regular file that begins with the SQLite header (a FIFO, socket or
  // device is never opened for more than this test, and never blocks). pOpenError, when
  // given, receives the Windows code of a file that could not be opened (0 when it was).
  static bool IsDatabaseFile(const QString& pPath, uint32_t* pOpenError = nullptr);
  // Copies the database pSource into pTarget through the engine's online backup: a
  // consistent copy also while other connections, of this or other processes, write to it
  // (never a file copy of a live database). The copy is written beside pTarget and
  // replaces it only when complete, so a failed copy keeps a former pTarget; a replaced
  // file keeps its permissions, a new one is private to its owner. Missing folders of
  // pTarget are created. Raises EArgumentException when pTarget names pSource's file,
  // ESQLiteError for an engine error (a source that is no database among them), EOSError
  // when the target cannot be written.
  static void BackupDatabase(const QString& pSource, const QString& pTarget);

  // A row of sqlite_master with type 'table' and the name exists.
  static bool CheckTableExists(const QString& pTableName, TSQLiteConnection& pConnection);
  // COUNT(*) of the table is above 0.
  static bool CheckTableHasData(const QString& pTableName, TSQLiteConnection& pConnection);

protected:
  // Raises EArgumentException unless pName is a plain identifier (letters, digits, "_",
  // not starting with a digit): table and column names are the program's own, never data.
  static void CheckIdentifier(const QString& pName);

private:
  // Executes (true) or opens (false) a prepared query; an engine error gets " on sql: "
  // and the quoted statement appended to its message.
  static void OpenOrExecuteQuery(TSQLiteQuery& pQuery, bool pOnlyExecuteQuery);
};
