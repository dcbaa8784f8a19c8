// The SQLite access class: statement texts, bound values that no text can turn into SQL,
// insert-or-find of lookup rows, connections with folder creation, and error messages that
// name the failing statement. The sqlite3 tool reads the files back independently.
#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.h"
#include "core/time/Qiv.FormatSettings.h"
#include "platform/Platform.FileNames.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>
#include <thread>

namespace {

class SQLiteDatabaseTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    ASSERT_TRUE(fFolder.isValid());
    fPath = fFolder.filePath(QStringLiteral("test.sqlite"));
    fConnection = TQIVSQLiteDatabase::ConnectToDatabase(fPath, true, true);
    TQIVSQLiteDatabase::ExecuteQuery(
        QStringLiteral("CREATE TABLE NAMES (ID INTEGER NOT NULL UNIQUE, NAME TEXT NOT NULL UNIQUE, "
                       "PRIMARY KEY(ID AUTOINCREMENT)); CREATE TABLE OTHER (X INTEGER)"),
        *fConnection);
  }

  // The NAME of each row in ID order, read by the sqlite3 tool (hex, so any byte shows).
  QStringList NamesBySqliteTool()
  {
    const TProgramRun lRun =
        RunProgram(QStringLiteral("sqlite3"), {fPath, QStringLiteral("SELECT hex(NAME) FROM NAMES ORDER BY ID;")});
    EXPECT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
    QStringList lNames;
    for (const QByteArray& lLine : lRun.Output.split('\n'))
      if (!lLine.isEmpty())
        lNames << QString::fromUtf8(QByteArray::fromHex(lLine));
    return lNames;
  }

  QTemporaryDir fFolder;
  QString fPath;
  TSQLiteConnectionPtr fConnection;
};

TEST(SQLiteStatementTexts, AreBuiltFromNamesAndMarkersOnly)
{
  struct TCase
  {
    QString Actual;
    QString Expected;
  };
  const TCase lCases[] = {
      {TQIVSQLiteDatabase::GetSimpleSelectSQL(QStringLiteral("T"), QStringLiteral("A, B"), {}),
       QStringLiteral("SELECT A, B FROM T")},
      {TQIVSQLiteDatabase::GetSimpleSelectSQL(QStringLiteral("T"), QStringLiteral("A"), QStringLiteral("B = ?")),
       QStringLiteral("SELECT A FROM T WHERE B = ?")},
      {TQIVSQLiteDatabase::GetCreateIndexSQL(QStringLiteral("I"), QStringLiteral("T"), QStringLiteral("A"), false),
       QStringLiteral("CREATE INDEX IF NOT EXISTS I ON T (A); ")},
      {TQIVSQLiteDatabase::GetCreateIndexSQL(QStringLiteral("I"), QStringLiteral("T"), QStringLiteral("A"), true),
       QStringLiteral("DROP INDEX IF EXISTS I; CREATE INDEX IF NOT EXISTS I ON T (A); ")},
      {TQIVSQLiteDatabase::GetInsertSQL(QStringLiteral("T"), {QStringLiteral("A"), QStringLiteral("B")}),
       QStringLiteral("INSERT INTO T (A,B) VALUES (?,?)")},
      {TQIVSQLiteDatabase::GetDeleteSQL(QStringLiteral("T"), QStringLiteral("ID = ?")),
       QStringLiteral("DELETE FROM T WHERE ID = ?")},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(lCase.Actual, lCase.Expected);
}

// Values that would break or change a statement built as text come back unchanged, and
// the tables stay as they were.
TEST_F(SQLiteDatabaseTest, HostileValuesAreStoredAndFoundUnchanged)
{
  const QString lValues[] = {
      QStringLiteral("it's"),
      QStringLiteral("x'); DROP TABLE OTHER; --"),
      QStringLiteral("a;b;c"),
      QStringLiteral("line one\nline two\r\n"),
      QStringLiteral("INSERT INTO NAMES (NAME) VALUES ('sneaked')"),
      QStringLiteral("\"double\" and `back` quotes"),
      DecodeFileName(QByteArray("bad\xff\xfe utf8 \xc3(")),
      QStringLiteral("insert"),
  };
  QList<int64_t> lIds;
  for (const QString& lValue : lValues)
    lIds << TQIVSQLiteDatabase::InsertIfDoesNotExists(fPath, QStringLiteral("NAMES"), QStringLiteral("NAME"), lValue,
                                                      fConnection.get());

  // Each value found again by equality, under the ID it was given, through a bound select.
  for (qsizetype i = 0; i < std::ssize(lValues); ++i) {
    TSQLiteQueryPtr lQuery = TQIVSQLiteDatabase::OpenQuery(QStringLiteral("SELECT ID, NAME FROM NAMES WHERE NAME = ?"),
                                                           *fConnection, {lValues[i]});
    ASSERT_FALSE(lQuery->Eof()) << lValues[i].toStdString();
    EXPECT_EQ(lQuery->FieldAsInteger(0), lIds[i]);
    EXPECT_EQ(lQuery->FieldAsString(1), lValues[i]);
  }
  EXPECT_TRUE(TQIVSQLiteDatabase::CheckTableExists(QStringLiteral("OTHER"), *fConnection));

  // Read independently: the stored bytes are the values' UTF-8, and the bytes that are not
  // UTF-8 in the file name come back as those bytes.
  fConnection.reset();
  const QStringList lStored = NamesBySqliteTool();
  ASSERT_EQ(lStored.size(), std::ssize(lValues));
  for (qsizetype i = 0; i < std::ssize(lValues); ++i)
    EXPECT_EQ(lStored[i], lValues[i]);
  EXPECT_EQ(EncodeFileName(lValues[6]), QByteArray("bad\xff\xfe utf8 \xc3("));
}

TEST_F(SQLiteDatabaseTest, InsertIfDoesNotExistsGivesOneRowPerValue)
{
  const int64_t lFirst = TQIVSQLiteDatabase::InsertIfDoesNotExists(
      fPath, QStringLiteral("NAMES"), QStringLiteral("NAME"), QStringLiteral("a"), nullptr);
  const int64_t lOther = TQIVSQLiteDatabase::InsertIfDoesNotExists(
      fPath, QStringLiteral("NAMES"), QStringLiteral("NAME"), QStringLiteral("b"), nullptr);
  const int64_t lAgain = TQIVSQLiteDatabase::InsertIfDoesNotExists(
      fPath, QStringLiteral("NAMES"), QStringLiteral("NAME"), QStringLiteral("a"), fConnection.get());
  EXPECT_EQ(lAgain, lFirst);
  EXPECT_NE(lOther, lFirst);
  fConnection.reset();
  EXPECT_EQ(NamesBySqliteTool(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
}

// An empty value would never find its row: it fails at once instead of trying again.
TEST_F(SQLiteDatabaseTest, InsertIfDoesNotExistsRefusesEmptyValuesAndForeignNames)
{
  EXPECT_THROW(TQIVSQLiteDatabase::InsertIfDoesNotExists(fPath, QStringLiteral("NAMES"), QStringLiteral("NAME"), {},
                                                         fConnection.get()),
               EArgumentException);
  EXPECT_THROW(TQIVSQLiteDatabase::InsertIfDoesNotExists(fPath, QStringLiteral("NAMES; DROP TABLE OTHER"),
                                                         QStringLiteral("NAME"), QStringLiteral("x"),
                                                         fConnection.get()),
               EArgumentException);
  EXPECT_FALSE(TQIVSQLiteDatabase::CheckTableHasData(QStringLiteral("NAMES"), *fConnection));
  EXPECT_TRUE(TQIVSQLiteDatabase::CheckTableExists(QStringLiteral("OTHER"), *fConnection));
}

TEST_F(SQLiteDatabaseTest, FailingStatementNamesItself)
{
  const QString lSQL = QStringLiteral("SELECT 'x' FROM MISSING_TABLE");
  try {
    TQIVSQLiteDatabase::OpenQuery(lSQL, *fConnection);
    FAIL() << "the statement ran";
  } catch (const ESQLiteError& lError) {
    EXPECT_EQ(lError.Message(),
              QStringLiteral("no such table: MISSING_TABLE on sql: 'SELECT ''x'' FROM MISSING_TABLE'"));
  }
}

TEST_F(SQLiteDatabaseTest, ExecuteQueryRunsEveryStatementWithItsValues)
{
  TQIVSQLiteDatabase::ExecuteQuery(
      QStringLiteral("INSERT INTO OTHER (X) VALUES (?); INSERT INTO OTHER (X) VALUES (?);"), *fConnection, {7, 9});
  TSQLiteQueryPtr lQuery =
      TQIVSQLiteDatabase::OpenQuery(QStringLiteral("SELECT X FROM OTHER ORDER BY X"), *fConnection);
  QList<int64_t> lValues;
  for (; !lQuery->Eof(); lQuery->Next())
    lValues << lQuery->FieldAsInteger(0);
  EXPECT_EQ(lValues, QList<int64_t>({7, 9}));
  // Too few or too many values for the markers are refused before anything runs.
  EXPECT_THROW(TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("INSERT INTO OTHER (X) VALUES (?)"), *fConnection, {}),
               EArgumentException);
  EXPECT_THROW(TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("DELETE FROM OTHER"), *fConnection, {1}),
               EArgumentException);
}

TEST(SQLiteConnection, CreatesMissingFoldersOnlyWhenAsked)
{
  QTemporaryDir lFolder;
  ASSERT_TRUE(lFolder.isValid());
  const QString lPath = lFolder.filePath(QStringLiteral("a/b/c/new.sqlite"));
  try {
    TQIVSQLiteDatabase::ConnectToDatabase(lPath, false, true);
    FAIL() << "a missing database was opened";
  } catch (const ESQLiteError& lError) {
    EXPECT_TRUE(lError.Message().contains(QStringLiteral("unable to open"))) << lError.Message().toStdString();
  }
  EXPECT_FALSE(QDir(lFolder.filePath(QStringLiteral("a"))).exists());

  TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectToDatabase(lPath, true, true);
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("CREATE TABLE T (X)"), *lConnection);
  TQIVSQLiteDatabase::CloseConnection(lConnection);
  EXPECT_EQ(lConnection, nullptr);
  TQIVSQLiteDatabase::CloseConnection(lConnection); // nil is ignored
  const TProgramRun lRun = RunProgram(QStringLiteral("sqlite3"), {lPath, QStringLiteral("PRAGMA integrity_check;")});
  EXPECT_TRUE(lRun.Succeeded());
  EXPECT_EQ(lRun.Output.trimmed(), QByteArray("ok"));
}

} // namespace

TEST_F(SQLiteDatabaseTest, PreparedStatementsRunAgainWithNewValues)
{
  TSQLiteQueryPtr lInsert =
      TQIVSQLiteDatabase::PrepareQuery(QStringLiteral("INSERT INTO NAMES (NAME) VALUES (:NAME)"), *fConnection);
  for (const QString& lName : {QStringLiteral("one"), QStringLiteral("two'; DROP TABLE NAMES; --")})
    TQIVSQLiteDatabase::RunPreparedQuery(*lInsert, {lName}, true);
  EXPECT_THROW(TQIVSQLiteDatabase::RunPreparedQuery(*lInsert, {}, true), EArgumentException);
  try {
    TQIVSQLiteDatabase::RunPreparedQuery(*lInsert, {QStringLiteral("one")}, true);
    ADD_FAILURE() << "a duplicate name was inserted";
  } catch (const ESQLiteError& E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral(" on sql: 'INSERT INTO NAMES")));
  }
  lInsert.reset();
  TSQLiteQueryPtr lSelect =
      TQIVSQLiteDatabase::PrepareQuery(QStringLiteral("SELECT NAME FROM NAMES WHERE ID = ?"), *fConnection);
  TQIVSQLiteDatabase::RunPreparedQuery(*lSelect, {2}, false);
  ASSERT_FALSE(lSelect->Eof());
  EXPECT_EQ(lSelect->FieldAsString(0), QStringLiteral("two'; DROP TABLE NAMES; --"));
  TQIVSQLiteDatabase::RunPreparedQuery(*lSelect, {3}, false);
  EXPECT_TRUE(lSelect->Eof());
}

// The statements a connection holds (prepared and not finalised).
int StatementsOf(const TSQLiteConnection& pConnection)
{
  int lCount = 0;
  for (sqlite3_stmt* lStatement = sqlite3_next_stmt(pConnection.Handle(), nullptr); lStatement;
       lStatement = sqlite3_next_stmt(pConnection.Handle(), lStatement))
    ++lCount;
  return lCount;
}

TEST_F(SQLiteDatabaseTest, ValuesBoundOneByOneAreStoredAsGivenAndStayBoundAcrossRuns)
{
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("CREATE TABLE ROWS (N INTEGER, F REAL, T TEXT, U TEXT)"),
                                   *fConnection);
  TSQLiteQueryPtr lInsert = TQIVSQLiteDatabase::PrepareQuery(
      QStringLiteral("INSERT INTO ROWS (N, F, T, U) VALUES (?, ?, ?, ?)"), *fConnection);
  const QString lHostile = QStringLiteral("x'); DROP TABLE ROWS; -- \u00e4\u20ac\U0001F600");
  lInsert->BindInteger(1, int64_t(5000000000));
  lInsert->BindFloat(2, 0.25);
  lInsert->BindText(3, lHostile);
  lInsert->BindUtf8(4, "45418.5");
  lInsert->Execute();
  // Only the first marker changes: the others keep their values for the second row.
  lInsert->BindInteger(1, -1);
  lInsert->Execute();
  lInsert->BindText(3, QString()); // an empty text, not NULL
  lInsert->BindNull(4);
  lInsert->Execute();
  lInsert.reset();

  const TProgramRun lRun = RunProgram(
      QStringLiteral("sqlite3"),
      {fPath, QStringLiteral("SELECT N, F, hex(T), typeof(T), quote(U), typeof(U) FROM ROWS ORDER BY rowid;")});
  ASSERT_TRUE(lRun.Succeeded()) << lRun.Errors.constData();
  const QByteArray lHex = lHostile.toUtf8().toHex().toUpper();
  EXPECT_EQ(lRun.Output, "5000000000|0.25|" + lHex + "|text|'45418.5'|text\n-1|0.25|" + lHex +
                             "|text|'45418.5'|text\n-1|0.25||text|NULL|null\n");
}

// A number text bound as the real TryRealOfNumberText makes of it is stored exactly as the
// text itself: same value to the last bit, same type. Random dates (days since 1899 with
// a time of day, 15 significant digits) cover the cases where the engine's reading is not
// the nearest double; texts that are no plain number are left to be bound as text.
TEST_F(SQLiteDatabaseTest, NumberTextsReadAsRealsAreStoredAsTheTextWouldBe)
{
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("CREATE TABLE DATES (T REAL, R REAL)"), *fConnection);
  TSQLiteQueryPtr lInsert =
      TQIVSQLiteDatabase::PrepareQuery(QStringLiteral("INSERT INTO DATES (T, R) VALUES (?, ?)"), *fConnection);
  int lStored = 0;
  const auto lStore = [&](const std::string& pText) {
    double lReal = 0;
    ASSERT_TRUE(TQIVSQLiteDatabase::TryRealOfNumberText(pText, lReal)) << pText;
    lInsert->BindUtf8(1, pText);
    lInsert->BindFloat(2, lReal);
    lInsert->Execute();
    ++lStored;
  };
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("BEGIN"), *fConnection);
  for (const char* lText :
       {"0", "45000", "45000.5", "-1.5", "0.000123456789012345", "1.5E-7", "4.5E+20", "1E300",
        "12345678901234567890123", "3.14159265358979323846264", ".5", "7.", "+2", "1e22", "9.99999999999999E-5"})
    lStore(lText);
  std::mt19937_64 lRandom(7);
  std::uniform_real_distribution<double> lDays(10000.0, 80000.0);
  std::uniform_real_distribution<double> lMantissa(1.0, 10.0);
  std::uniform_int_distribution<int> lPower(-30, 30);
  char lText[64];
  for (int i = 0; i < 200000; ++i) {
    const double lValue = i % 4 == 3 ? lMantissa(lRandom) * std::pow(10.0, lPower(lRandom)) : lDays(lRandom);
    std::snprintf(lText, sizeof lText, "%.15G", lValue);
    lStore(lText);
  }
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("COMMIT"), *fConnection);
  lInsert.reset();

  TSQLiteQueryPtr lCheck = TQIVSQLiteDatabase::PrepareQuery(
      QStringLiteral("SELECT COUNT(*), SUM(T IS NOT R OR typeof(T) <> typeof(R)) FROM DATES"), *fConnection);
  TQIVSQLiteDatabase::RunPreparedQuery(*lCheck, {}, false);
  ASSERT_FALSE(lCheck->Eof());
  EXPECT_EQ(lCheck->FieldAsInteger(0), lStored);
  EXPECT_EQ(lCheck->FieldAsInteger(1), 0);

  double lReal = 0;
  for (const char* lNoNumber : {"", "-", ".", "1e", "1E+", "abc", "1.5x", " 1", "1,5", "NAN", "INF", "1E400"})
    EXPECT_FALSE(TQIVSQLiteDatabase::TryRealOfNumberText(lNoNumber, lReal)) << lNoNumber;
}

// A number read from its fifteen digits is the real the engine reads from the number's
// general text, to the last bit (dates of any time of day, before and after 1899, powers
// of ten and the numbers that round up to them); a number whose text is in scientific
// notation is left to the text.
TEST(SQLiteNumberTexts, NumbersReadFromTheirDigitsAreTheRealsOfTheirGeneralTexts)
{
  const auto lCheck = [](double pNumber) {
    char lText[cFloatTextSize];
    const std::string lGeneral(lText, size_t(FloatToGeneralAscii(pNumber, lText)));
    double lFromText = 0;
    ASSERT_TRUE(TQIVSQLiteDatabase::TryRealOfNumberText(lGeneral, lFromText)) << lGeneral;
    double lFromDigits = 0;
    if (!TQIVSQLiteDatabase::TryRealOfGeneralText(pNumber, lFromDigits)) {
      EXPECT_NE(lGeneral.find('E'), std::string::npos) << lGeneral;
      return;
    }
    EXPECT_EQ(std::bit_cast<uint64_t>(lFromDigits), std::bit_cast<uint64_t>(lFromText))
        << lGeneral << " read as " << lFromDigits << " from its digits";
  };
  for (const double lNumber : {0.0,
                               -0.0,
                               1.0,
                               -1.0,
                               45000.0,
                               45000.5,
                               -693593.25,
                               0.1,
                               0.3,
                               1e-5,
                               9.99999999999999e-6,
                               1.5e-7,
                               99999.99999999999,
                               999999999999999.0,
                               1e15,
                               123456789012345.6,
                               2958465.99999999,
                               1.0 / 3,
                               -2.0 / 3,
                               1e300})
    lCheck(lNumber);
  std::mt19937_64 lRandom(11);
  std::uniform_real_distribution<double> lDays(-700000.0, 3000000.0);
  std::uniform_real_distribution<double> lMantissa(1.0, 10.0);
  std::uniform_int_distribution<int> lPower(-8, 16);
  for (int i = 0; i < 300000; ++i)
    lCheck(i % 3 == 2 ? lMantissa(lRandom) * std::pow(10.0, lPower(lRandom)) : lDays(lRandom));
}

TEST_F(SQLiteDatabaseTest, AFailedRunNamesItsStatementAndTheNextRunWorks)
{
  TSQLiteQueryPtr lInsert =
      TQIVSQLiteDatabase::PrepareQuery(QStringLiteral("INSERT INTO NAMES (NAME) VALUES (?)"), *fConnection);
  lInsert->BindText(1, QStringLiteral("one"));
  lInsert->Execute();
  try {
    lInsert->Execute(); // the same name again
    ADD_FAILURE() << "a duplicate name was inserted";
  } catch (const ESQLiteError& E) {
    EXPECT_TRUE(E.Message().contains(QStringLiteral(" on sql: 'INSERT INTO NAMES"))) << E.Message().toStdString();
  }
  lInsert->BindText(1, QStringLiteral("two"));
  lInsert->Execute();
  EXPECT_THROW(lInsert->BindInteger(2, 1), ESQLiteError); // no such marker
  lInsert.reset();
  EXPECT_EQ(NamesBySqliteTool(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

TEST_F(SQLiteDatabaseTest, CachedQueriesRunAgainWithTheirNewValuesAndAreHeldByOneQueryAtATime)
{
  for (const QString& lName : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")})
    TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("INSERT INTO NAMES (NAME) VALUES (?)"), *fConnection, {lName});
  const QString lSQL = QStringLiteral("SELECT NAME FROM NAMES WHERE ID >= ? ORDER BY ID");
  ASSERT_EQ(StatementsOf(*fConnection), 0);
  {
    TSQLiteQueryPtr lFirst = TQIVSQLiteDatabase::OpenCachedQuery(lSQL, *fConnection, {2});
    ASSERT_FALSE(lFirst->Eof());
    EXPECT_EQ(lFirst->FieldAsString(0), QStringLiteral("b"));
    // A second query of the same text while the first is open gets a statement of its own.
    TSQLiteQueryPtr lSecond = TQIVSQLiteDatabase::OpenCachedQuery(lSQL, *fConnection, {1});
    EXPECT_EQ(lSecond->FieldAsString(0), QStringLiteral("a"));
    EXPECT_EQ(lFirst->FieldAsString(0), QStringLiteral("b"));
    lFirst->Next();
    EXPECT_EQ(lFirst->FieldAsString(0), QStringLiteral("c"));
    EXPECT_EQ(StatementsOf(*fConnection), 2);
  }
  // One statement is kept (the second one given back is finalised), reset: the next query
  // starts from its first row with its own values.
  EXPECT_EQ(StatementsOf(*fConnection), 1);
  TSQLiteQueryPtr lAgain = TQIVSQLiteDatabase::OpenCachedQuery(lSQL, *fConnection, {3});
  EXPECT_EQ(StatementsOf(*fConnection), 1);
  ASSERT_FALSE(lAgain->Eof());
  EXPECT_EQ(lAgain->FieldAsString(0), QStringLiteral("c"));
  lAgain->Next();
  EXPECT_TRUE(lAgain->Eof());
  EXPECT_THROW(TQIVSQLiteDatabase::OpenCachedQuery(lSQL, *fConnection, {}), EArgumentException);
  lAgain.reset();
  // A kept statement holds no lock: another connection writes.
  const TSQLiteConnectionPtr lWriter = TQIVSQLiteDatabase::ConnectToDatabase(fPath, false, false);
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("DELETE FROM NAMES"), *lWriter);
}

TEST_F(SQLiteDatabaseTest, APoolLendsEachConnectionToOneHolderAndKeepsThoseGivenBack)
{
  TSQLiteConnectionPool lPool(fPath, 1);
  TSQLiteConnectionPtr lFirst = lPool.Acquire();
  TSQLiteConnectionPtr lSecond = lPool.Acquire();
  ASSERT_TRUE(lFirst && lSecond);
  EXPECT_NE(lFirst.get(), lSecond.get());
  // Read-only, as every connection of the pool.
  EXPECT_THROW(TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("DELETE FROM NAMES"), *lFirst), ESQLiteError);
  TQIVSQLiteDatabase::OpenCachedQuery(QStringLiteral("SELECT COUNT(*) FROM NAMES"), *lFirst).reset();
  const TSQLiteConnection* lKept = lFirst.get();
  lPool.Release(std::move(lFirst));
  lPool.Release(std::move(lSecond)); // beyond the one that may wait: closed
  lPool.Release(nullptr);
  TSQLiteConnectionPtr lBack = lPool.Acquire();
  EXPECT_EQ(lBack.get(), lKept);
  EXPECT_EQ(StatementsOf(*lBack), 1); // with its statement prepared
  TSQLiteConnectionPtr lNew = lPool.Acquire();
  EXPECT_NE(lNew.get(), lKept);
  EXPECT_THROW(TSQLiteConnectionPool(fFolder.filePath(QStringLiteral("missing.sqlite"))).Acquire(), ESQLiteError);
}

TEST_F(SQLiteDatabaseTest, APoolForAFileNeverWrittenInPlaceKeepsItsReadLocksUntilItGoes)
{
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("INSERT INTO NAMES (NAME) VALUES (?)"), *fConnection,
                                   {QStringLiteral("a")});
  const QString lDelete = QStringLiteral("DELETE FROM NAMES");
  for (const bool lHold : {false, true}) {
    auto lPool = std::make_unique<TSQLiteConnectionPool>(fPath, 4, lHold);
    TSQLiteConnectionPtr lReader = lPool->Acquire();
    EXPECT_TRUE(TQIVSQLiteDatabase::CheckTableHasData(QStringLiteral("NAMES"), *lReader));
    lPool->Release(std::move(lReader));
    // The read is over; a writer that does not wait finds the file locked only while the
    // pool holds its read locks.
    const TSQLiteConnectionPtr lWriter = TQIVSQLiteDatabase::ConnectToDatabase(fPath, false, false);
    if (lHold) {
      try {
        TQIVSQLiteDatabase::ExecuteQuery(lDelete, *lWriter);
        ADD_FAILURE() << "the pool's read lock did not hold";
      } catch (const ESQLiteError& E) {
        EXPECT_EQ(E.PrimaryCode(), SQLITE_BUSY);
      }
      // Other readers read on.
      TSQLiteConnectionPtr lOther = TQIVSQLiteDatabase::ConnectReadOnly(fPath, false);
      EXPECT_TRUE(TQIVSQLiteDatabase::CheckTableHasData(QStringLiteral("NAMES"), *lOther));
      lPool.reset();
      TQIVSQLiteDatabase::ExecuteQuery(lDelete, *lWriter);
    } else {
      TQIVSQLiteDatabase::ExecuteQuery(lDelete, *lWriter);
      TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("INSERT INTO NAMES (NAME) VALUES (?)"), *lWriter,
                                       {QStringLiteral("a")});
    }
  }
}

TEST_F(SQLiteDatabaseTest, ReadOnlyConnectionsReadButNeverWriteOrCreate)
{
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("INSERT INTO NAMES (NAME) VALUES (?)"), *fConnection,
                                   {QStringLiteral("a")});
  TSQLiteConnectionPtr lReader = TQIVSQLiteDatabase::ConnectReadOnly(fPath, true);
  EXPECT_TRUE(TQIVSQLiteDatabase::CheckTableHasData(QStringLiteral("NAMES"), *lReader));
  try {
    TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("DELETE FROM NAMES"), *lReader);
    ADD_FAILURE() << "a read-only connection wrote";
  } catch (const ESQLiteError& E) {
    EXPECT_EQ(E.PrimaryCode(), 8); // SQLITE_READONLY
  }
  const TSQLiteConnectionPtr lClone = TQIVSQLiteDatabase::CloneReadOnly(*lReader);
  EXPECT_EQ(lClone->Path(), fPath);
  const QString lMissing = fFolder.filePath(QStringLiteral("missing.sqlite"));
  EXPECT_THROW(TQIVSQLiteDatabase::ConnectReadOnly(lMissing, false), ESQLiteError);
  EXPECT_FALSE(QFileInfo::exists(lMissing));
}

// A database in write-ahead-log mode is read by read-only connections and by a pool that
// holds its read locks: closed cleanly (no log beside it) as it is, without a -wal or -shm
// file made beside it, whatever its name; with the log of a writer that still holds it
// open, with the rows only the log holds.
TEST_F(SQLiteDatabaseTest, WriteAheadLogFilesAreReadWithOrWithoutTheirLog)
{
  struct TCase
  {
    const char* Name;
    bool WriterKeepsLog;
  };
  const TCase cCases[] = {{"closed.sqlite", false},
                          {"closed 100% #1?a=b&.sqlite", false},
                          {"\xc3\xa9t\xc3\xa9.sqlite", false},
                          {"open.sqlite", true}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const QString lPath = fFolder.filePath(QString::fromUtf8(lCase.Name));
    TSQLiteConnectionPtr lWriter = TQIVSQLiteDatabase::ConnectToDatabase(lPath, true, true);
    TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("PRAGMA journal_mode = WAL; CREATE TABLE T (X INTEGER); "
                                                    "INSERT INTO T VALUES (1), (2), (3)"),
                                     *lWriter);
    if (!lCase.WriterKeepsLog)
      lWriter.reset();
    ASSERT_EQ(QFileInfo::exists(lPath + QStringLiteral("-wal")), lCase.WriterKeepsLog);
    {
      TSQLiteConnectionPtr lReader = TQIVSQLiteDatabase::ConnectReadOnly(lPath, false);
      EXPECT_THROW(TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("DELETE FROM T"), *lReader), ESQLiteError);
      TSQLiteConnectionPool lPool(lPath, 4, true);
      TSQLiteConnectionPtr lFirst = lPool.Acquire();
      TSQLiteConnectionPtr lSecond = lPool.Acquire();
      for (TSQLiteConnection* lConnection : {lReader.get(), lFirst.get(), lSecond.get()}) {
        TSQLiteQueryPtr lCount = TQIVSQLiteDatabase::OpenQuery(QStringLiteral("SELECT COUNT(*) FROM T"), *lConnection);
        EXPECT_EQ(lCount->FieldAsInteger(0), 3);
      }
    }
    if (!lCase.WriterKeepsLog) {
      EXPECT_FALSE(QFileInfo::exists(lPath + QStringLiteral("-wal")));
      EXPECT_FALSE(QFileInfo::exists(lPath + QStringLiteral("-shm")));
    }
  }
}

namespace {

QByteArray ReadFile(const QString& pPath)
{
  QFile lFile(pPath);
  return lFile.open(QIODevice::ReadOnly) ? lFile.readAll() : QByteArray();
}

void WriteFile(const QString& pPath, const QByteArray& pContent)
{
  QFile lFile(pPath);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.write(pContent);
}

// The rows of NAMES in a database file, through the sqlite3 tool; with the integrity check.
QStringList NamesIn(const QString& pFile)
{
  const TProgramRun lCheck = RunProgram(QStringLiteral("sqlite3"), {pFile, QStringLiteral("PRAGMA integrity_check;")});
  EXPECT_EQ(lCheck.Output.trimmed(), QByteArray("ok")) << pFile.toStdString();
  const TProgramRun lRun =
      RunProgram(QStringLiteral("sqlite3"), {pFile, QStringLiteral("SELECT NAME FROM NAMES ORDER BY ID;")});
  return QString::fromUtf8(lRun.Output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// The online backup copies what is committed, waits for a writer of another connection
// that holds the file, and replaces a former copy only when it is complete.
TEST_F(SQLiteDatabaseTest, BackupCopiesTheCommittedDatabaseAndWaitsForAWriter)
{
  TQIVSQLiteDatabase::InsertIfDoesNotExists(fPath, QStringLiteral("NAMES"), QStringLiteral("NAME"),
                                            QStringLiteral("first"), fConnection.get());
  const QString lCopy = fFolder.filePath(QStringLiteral("copies/deeper/copy.sqlite"));
  TQIVSQLiteDatabase::BackupDatabase(fPath, lCopy);
  EXPECT_EQ(NamesIn(lCopy), QStringList{QStringLiteral("first")});

  // A writer holds the file exclusively while the backup starts; the backup waits for its
  // commit and copies the row it wrote.
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("BEGIN EXCLUSIVE"), *fConnection);
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("INSERT INTO NAMES (NAME) VALUES (?)"), *fConnection,
                                   {QStringLiteral("second")});
  std::atomic<bool> lStarted{false};
  std::exception_ptr lFailure;
  std::thread lBackup([&] {
    lStarted = true;
    try {
      TQIVSQLiteDatabase::BackupDatabase(fPath, lCopy);
    } catch (...) {
      lFailure = std::current_exception();
    }
  });
  while (!lStarted)
    std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(200)); // lets the backup meet the lock
  TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("COMMIT"), *fConnection);
  lBackup.join();
  EXPECT_FALSE(lFailure);
  EXPECT_EQ(NamesIn(lCopy), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
  EXPECT_EQ(QDir(QFileInfo(lCopy).path()).entryList(QDir::Files | QDir::Hidden),
            QStringList{QStringLiteral("copy.sqlite")});
}

TEST_F(SQLiteDatabaseTest, FailedBackupKeepsTheFormerCopyAndLeavesNothingBehind)
{
  const QString lCopy = fFolder.filePath(QStringLiteral("copy.sqlite"));
  TQIVSQLiteDatabase::BackupDatabase(fPath, lCopy);
  const QByteArray lBefore = ReadFile(lCopy);
  const QString lNoDatabase = fFolder.filePath(QStringLiteral("text.sqlite"));
  WriteFile(lNoDatabase, QByteArray(4096, 'x'));
  EXPECT_THROW(TQIVSQLiteDatabase::BackupDatabase(lNoDatabase, lCopy), ESQLiteError);
  EXPECT_THROW(TQIVSQLiteDatabase::BackupDatabase(fFolder.filePath(QStringLiteral("missing.sqlite")), lCopy),
               ESQLiteError);
  EXPECT_EQ(ReadFile(lCopy), lBefore);
  // A copy onto the database itself is refused before anything is written.
  EXPECT_THROW(TQIVSQLiteDatabase::BackupDatabase(fPath, fPath), EArgumentException);
  QStringList lFiles = QDir(fFolder.path()).entryList(QDir::Files | QDir::Hidden);
  lFiles.sort();
  EXPECT_EQ(lFiles,
            (QStringList{QStringLiteral("copy.sqlite"), QStringLiteral("test.sqlite"), QStringLiteral("text.sqlite")}));
  EXPECT_TRUE(TQIVSQLiteDatabase::IsDatabaseFile(fPath));
  EXPECT_FALSE(TQIVSQLiteDatabase::IsDatabaseFile(lNoDatabase));
  EXPECT_FALSE(TQIVSQLiteDatabase::IsDatabaseFile(fFolder.path()));
}
