/*
 * Keeps scan results in an SQLite file: a path is turned into a root key, the key into a ROOTS
 * row, and each scan becomes a SCANS row that points to its root and, when filtered, to a PATTERNS
 * row. Writing and reading go through the same key function, so a root is found again only while
 * that function gives the same text. Recording, deleting and the two bulk writers each work in one
 * transaction, and what an exception interrupts before the commit is not kept. Reading hands out
 * the SCANS ID with the entry, and deleting takes that ID back. The bulk writers report progress
 * and can be stopped halfway with the finished part kept.
 */
#include "history/Korvalin.DB.SQLiteDatabase.h"

#include "core/files/Qiv.PathUtils.h"
#include "core/threading/Qiv.Progress.h"
#include "history/Korvalin.History.h"
#include "model/Qiv.SizeData.h"
#include "platform/Platform.FileSystem.h"

#include <QDir>
#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// Table names handed to the statement builders. The creation SQL and the joined query spell the
// same names out, so a renamed table has to change in both places.
const QString cRoots = QStringLiteral("ROOTS");
const QString cScans = QStringLiteral("SCANS");
const QString cPatterns = QStringLiteral("PATTERNS");
const QString cUnreadFolders = QStringLiteral("UNREAD_FOLDERS");

// The folders a recorded scan could not read, keyed by the scan's row. A table of its own
// beside the three of the format: programs that do not know it read and write the file as
// before. Its rows go with their scan where the connection enforces foreign keys; where it
// does not, rows of a scan deleted elsewhere stay behind unseen (scan IDs are never used
// again).
const QString cUnreadFoldersSQL =
    QStringLiteral("CREATE TABLE IF NOT EXISTS UNREAD_FOLDERS ("
                   "'SCAN_ID' INTEGER NOT NULL, "
                   "'PATH' TEXT NOT NULL, "
                   "'ERROR_CODE' INTEGER, "
                   "'ERROR' TEXT, "
                   "PRIMARY KEY('SCAN_ID', 'PATH'), "
                   "FOREIGN KEY('SCAN_ID') REFERENCES 'SCANS'('ID') ON DELETE CASCADE); ");
// The order is that of the values WriteUnreadFolders binds; the two lists have to change together.
const QStringList cUnreadFolderColumns{QStringLiteral("SCAN_ID"), QStringLiteral("PATH"), QStringLiteral("ERROR_CODE"),
                                       QStringLiteral("ERROR")};

// A colon counts only when the path does not start with "/": "host:/export" is remote, while
// "/data/a:b" is a local path with a colon in a name. An empty path is not remote.
bool IsRemoteForm(const QString& pPath)
{
  // "//server/share", "\\server\share", "scheme://...", "host:/export".
  return pPath.startsWith(QStringLiteral("//")) || pPath.startsWith(QStringLiteral("\\\\")) ||
         (!pPath.startsWith(QLatin1Char('/')) && pPath.contains(QLatin1Char(':')));
}

QString WithoutTrailingSlashes(QString pPath)
{
  while (pPath.size() > 1 && pPath.endsWith(QLatin1Char('/')) && !pPath.endsWith(QStringLiteral("://")))
    pPath.chop(1);
  return pPath;
}

// The ID of the row the connection inserted last.
int64_t LastInsertedRow(TSQLiteConnection& pConnection)
{
  // SQLite keeps this value per connection: inserts on other connections do not disturb it, the
  // next insert on this one does. Callers therefore ask for it before they write the unread
  // folders.
  return TQIVSQLiteDatabase::OpenQuery(QStringLiteral("SELECT last_insert_rowid()"), pConnection)->FieldAsInteger(0);
}

// Records pFolders for the scan pScanId; a file without the table gains it here, also for
// a complete scan. A path named twice is kept once.
void WriteUnreadFolders(TSQLiteConnection& pConnection, int64_t pScanId, const THistoryUnreadFolders& pFolders)
{
  TQIVSQLiteDatabase::ExecuteQuery(cUnreadFoldersSQL, pConnection);
  if (pFolders.isEmpty())
    return;
  // The primary key is scan and path, so a second row for the same path would be an error; OR
  // IGNORE drops it and the first error recorded for the path stays. The replacement relies on the
  // builder's text containing "INSERT INTO" in exactly this spelling.
  TSQLiteQueryPtr lInsert = TQIVSQLiteDatabase::PrepareQuery(
      TQIVSQLiteDatabase::GetInsertSQL(cUnreadFolders, cUnreadFolderColumns)
          .replace(QStringLiteral("INSERT INTO"), QStringLiteral("INSERT OR IGNORE INTO")),
      pConnection);
  // An error code of 0 is stored as NULL, and ReadUnreadFolders turns NULL back into 0, so callers
  // see the same value on both sides.
  for (const THistoryUnreadFolder& lFolder : pFolders)
    TQIVSQLiteDatabase::RunPreparedQuery(
        *lInsert,
        {QVariant::fromValue<qint64>(pScanId), lFolder.Path,
         lFolder.ErrorCode != 0 ? QVariant::fromValue<qint64>(lFolder.ErrorCode) : QVariant(),
         TQIVSQLiteDatabase::TextOrNull(lFolder.Error)},
        true);
}

// The unread folders of the scans pCondition selects ("" for all, else a condition on the
// SCANS row s), by scan ID, in the order they were recorded; none in a file without the
// table.
QHash<int64_t, THistoryUnreadFolders> ReadUnreadFolders(TSQLiteConnection& pConnection, const QString& pCondition,
                                                        const TSQLiteValues& pValues)
{
  QHash<int64_t, THistoryUnreadFolders> lFolders;
  // A SELECT on a missing table would raise an error, so the table is looked for first.
  if (!TQIVSQLiteDatabase::CheckTableExists(cUnreadFolders, pConnection))
    return lFolders;
  // The join drops rows whose scan no longer exists and gives pCondition the row s to test. The
  // condition becomes part of the statement text, so its values belong in pValues behind "?"
  // marks.
  for (TSQLiteQueryPtr lQuery = TQIVSQLiteDatabase::OpenQuery(
           QStringLiteral("SELECT u.SCAN_ID, u.PATH, u.ERROR_CODE, u.ERROR FROM UNREAD_FOLDERS u "
                          "JOIN SCANS s ON s.ID = u.SCAN_ID %1 ORDER BY u.rowid")
               .arg(pCondition.isEmpty() ? QString() : QStringLiteral("WHERE ") + pCondition),
           pConnection, pValues);
       !lQuery->Eof(); lQuery->Next())
    lFolders[lQuery->FieldAsInteger(0)].append({lQuery->FieldAsString(1),
                                                lQuery->FieldIsNull(2) ? 0 : lQuery->FieldAsInteger(2),
                                                lQuery->FieldIsNull(3) ? QString() : lQuery->FieldAsString(3)});
  return lFolders;
}

} // namespace

QString THistoryDatabaseReaderWriter::GetCreationSQL()
{
  // SCANS refers to PATTERNS before that table is created. SQLite allows this, because it looks
  // for the referenced table only when rows are changed. PATH and PATTERN are unique, so a lookup
  // by exact text meets one row at most.
  QString lSQL = QStringLiteral("CREATE TABLE IF NOT EXISTS ROOTS ("
                                "'ID' INTEGER NOT NULL UNIQUE, "
                                "'PATH' TEXT NOT NULL UNIQUE, "
                                "PRIMARY KEY('ID' AUTOINCREMENT)); "
                                "CREATE TABLE IF NOT EXISTS SCANS ("
                                "'ID' INTEGER NOT NULL UNIQUE, "
                                "'ROOT_ID' INTEGER NOT NULL, "
                                "'DATE' REAL NOT NULL, "
                                "'VERSION' TEXT, "
                                "'SIZE' INTEGER NOT NULL, "
                                "'ALLOCATED' INTEGER NOT NULL, "
                                "'FILES' INTEGER NOT NULL, "
                                "'FREE_SPACE' INTEGER NOT NULL, "
                                "'PATTERN_ID' INTEGER, "
                                "'EXCLUDED_OBJECTS' INTEGER, "
                                "PRIMARY KEY('ID' AUTOINCREMENT), "
                                "FOREIGN KEY('ROOT_ID') REFERENCES 'ROOTS'('ID'), "
                                "FOREIGN KEY('PATTERN_ID') REFERENCES 'PATTERNS'('ID')); "
                                "CREATE TABLE IF NOT EXISTS PATTERNS ("
                                "'ID' INTEGER NOT NULL UNIQUE, "
                                "'PATTERN' TEXT NOT NULL UNIQUE, "
                                "PRIMARY KEY('ID' AUTOINCREMENT)); ");
  lSQL += cUnreadFoldersSQL;
  // INDEX_1 serves the search by root alone and INDEX_2 the search by root and pattern, the two
  // conditions ReadRootHistoryData builds.
  lSQL += GetCreateIndexSQL(QStringLiteral("INDEX_1"), cScans, QStringLiteral("'ROOT_ID' ASC"), false);
  lSQL +=
      GetCreateIndexSQL(QStringLiteral("INDEX_2"), cScans, QStringLiteral("'ROOT_ID' ASC, 'PATTERN_ID' ASC"), false);
  lSQL += GetCreateIndexSQL(QStringLiteral("INDEX_3"), cRoots, QStringLiteral("'PATH' ASC"), false);
  lSQL += GetCreateIndexSQL(QStringLiteral("INDEX_4"), cPatterns, QStringLiteral("'PATTERN' ASC"), false);
  return lSQL;
}

void THistoryDatabaseReaderWriter::CreateHistoryDatabase(const QString& pFileName)
{
  // The first flag permits creating the file; the other methods here that open for writing pass
  // false. As the tables are created with IF NOT EXISTS, a file that holds some of them keeps its
  // rows and gains the rest.
  TSQLiteConnectionPtr lConnection = ConnectToDatabase(pFileName, true, true);
  ExecuteQuery(GetCreationSQL(), *lConnection);
}

bool THistoryDatabaseReaderWriter::CheckTableStructure(const QString& pFileName)
{
  TSQLiteConnectionPtr lConnection = ConnectToDatabase(pFileName, false, true);
  return CheckTableExists(cRoots, *lConnection) && CheckTableExists(cScans, *lConnection) &&
         CheckTableExists(cPatterns, *lConnection);
}

// Three kinds of path are told apart: a remote form is kept as text, an absolute local path is
// resolved, and anything else leaves the key empty and raises. "//srv/share/" gives "//srv/share";
// "docs/a" is neither remote nor absolute and throws. Changing the result for a path cuts it off
// from the scans already stored under the old key.
QString THistoryDatabaseReaderWriter::GetRootKey(const QString& pPath)
{
  QString lKey;
  if (IsRemoteForm(pPath)) {
    lKey = pPath;
  } else if (pPath.startsWith(QLatin1Char('/'))) {
    // An empty result means that the path could not be resolved, for example because the folder
    // was deleted. Its old scans should still be found, hence the textual fallback below.
    lKey = ResolvedPath(pPath);
    if (lKey.isEmpty())
      lKey = QDir::cleanPath(pPath); // the root is gone: its text is all there is
    // On a network mount the share's form, so that every client of the share finds it.
    lKey = TPath::MappedDriveToUNC(lKey, true, false);
  }
  // Trimming comes last so that it also covers the share's form the mapping may have produced.
  lKey = WithoutTrailingSlashes(lKey);
  if (lKey.isEmpty())
    throw EArgumentException(QStringLiteral("The path \"%1\" gives no history key").arg(pPath));
  return lKey;
}

bool THistoryDatabaseReaderWriter::IsCaseInsensitiveKey(const QString& pKey)
{
  return pKey.startsWith(QStringLiteral("//")) || pKey.startsWith(QStringLiteral("\\\\"));
}

// Works in three steps: key to root IDs, pattern text to a condition, then one query per root ID.
// Entries are appended, so what pHistoryList already holds stays.
void THistoryDatabaseReaderWriter::ReadRootHistoryData(const QString& pFileName, const QString& pRootPath,
                                                       const QString& pPatternText, bool pIgnorePattern,
                                                       IHistoryDataList& pHistoryList)
{
  const QString lKey = GetRootKey(pRootPath);
  TSQLiteConnectionPtr lConnection = ConnectToDatabase(pFileName, false, true);

  QList<int64_t> lRootIds;
  {
    // NOCASE in SQLite folds ASCII letters only; other letters still have to match exactly.
    const QString lCondition =
        IsCaseInsensitiveKey(lKey) ? QStringLiteral("PATH = ? COLLATE NOCASE") : QStringLiteral("PATH = ?");
    TSQLiteQueryPtr lQuery =
        OpenQuery(GetSimpleSelectSQL(cRoots, QStringLiteral("ID"), lCondition), *lConnection, {lKey});
    // A share can have several rows, such as "//srv/Data" and "//srv/data", since PATH is unique
    // only by exact text. The scans of all of them are read as one history.
    for (; !lQuery->Eof(); lQuery->Next())
      lRootIds << lQuery->FieldAsInteger(0);
  }
  if (lRootIds.isEmpty())
    return;

  QString lPatternCondition;
  TSQLiteValues lPatternValues;
  if (!pIgnorePattern) {
    if (pPatternText.isEmpty()) {
      // Scans without a filter have NULL here, and "= NULL" is true for no row in SQL, so the test
      // must be IS NULL.
      lPatternCondition = QStringLiteral(" AND PATTERN_ID IS NULL");
    } else {
      TSQLiteQueryPtr lQuery =
          OpenQuery(GetSimpleSelectSQL(cPatterns, QStringLiteral("ID"), QStringLiteral("PATTERN = ?")), *lConnection,
                    {pPatternText});
      // No row for this text means that no stored scan can refer to it, so there is nothing to
      // read.
      if (lQuery->Eof())
        return;
      lPatternCondition = QStringLiteral(" AND PATTERN_ID = ?");
      // The value is bound after the root ID, in the order of the two "?" marks in the condition.
      lPatternValues << QVariant::fromValue<qint64>(lQuery->FieldAsInteger(0));
    }
  }
  const QString lEntryPattern = pIgnorePattern ? QString() : pPatternText;

  // The field numbers in the loop below follow this column order: 0 is the ID, 1 the date, 5 the
  // free space.
  const QString lSelect = GetSimpleSelectSQL(cScans, QStringLiteral("ID, DATE, SIZE, ALLOCATED, FILES, FREE_SPACE"),
                                             QStringLiteral("ROOT_ID = ?") + lPatternCondition);
  for (const int64_t lRootId : lRootIds) {
    // The unread folders of a root are fetched with one query and then looked up by scan ID,
    // instead of asking once per scan.
    const QHash<int64_t, THistoryUnreadFolders> lUnread =
        ReadUnreadFolders(*lConnection, QStringLiteral("s.ROOT_ID = ?"), {QVariant::fromValue<qint64>(lRootId)});
    TSQLiteQueryPtr lQuery =
        OpenQuery(lSelect, *lConnection, TSQLiteValues{QVariant::fromValue<qint64>(lRootId)} + lPatternValues);
    for (; !lQuery->Eof(); lQuery->Next()) {
      auto lSize = Make<TSizeData>();
      lSize->SetSize(lQuery->FieldAsInteger(2));
      lSize->SetAllocated(lQuery->FieldAsInteger(3));
      lSize->SetFiles(lQuery->FieldAsInteger(4));
      // The scan ID goes into the entry so that the entry can later be deleted by it. For a scan
      // without unread folders the hash gives an empty list.
      pHistoryList.Add(Make<THistoryData>(int(lQuery->FieldAsInteger(0)), lQuery->FieldAsFloat(1),
                                          lQuery->FieldAsInteger(5), lEntryPattern, lSize,
                                          lUnread.value(lQuery->FieldAsInteger(0))));
    }
  }
}

int64_t THistoryDatabaseReaderWriter::WriteRootHistoryData(const QString& pFileName, const QString& pRootPath,
                                                           const Ref<IHistoryData>& pHistoryData,
                                                           const QString& pVersion, int pExcludedObjects)
{
  // Computed before the file is opened, so a path that gives no key raises without touching the
  // database.
  const QString lKey = GetRootKey(pRootPath);
  TSQLiteConnectionPtr lConnection = ConnectToDatabase(pFileName, false, true);
  // One transaction: a deletion on another connection cannot take the root row away
  // between its lookup and the insert of the scan.
  TSQLiteTransaction lTransaction(*lConnection);
  const int64_t lRootId = InsertIfDoesNotExists(pFileName, cRoots, QStringLiteral("PATH"), lKey, lConnection.get());

  QVariant lPatternId;
  QVariant lExcluded;
  // With 0 the scan gets PATTERN_ID NULL and is found by the unfiltered read. With -1 the pattern
  // row is linked and the count stays NULL; with 12 the row is linked and 12 is stored.
  if (pExcludedObjects != 0 && !pHistoryData->GetPatterns().isEmpty()) {
    lPatternId = QVariant::fromValue<qint64>(InsertIfDoesNotExists(pFileName, cPatterns, QStringLiteral("PATTERN"),
                                                                   pHistoryData->GetPatterns(), lConnection.get()));
    if (pExcludedObjects != -1)
      lExcluded = QVariant::fromValue<qint64>(pExcludedObjects);
  }
  const Ref<ISizeData> lSize = pHistoryData->GetSizeData();
  // The columns and the bound values run in parallel; a new column needs its value at the same
  // position.
  ExecuteQuery(GetInsertSQL(cScans, {QStringLiteral("ROOT_ID"), QStringLiteral("DATE"), QStringLiteral("VERSION"),
                                     QStringLiteral("SIZE"), QStringLiteral("ALLOCATED"), QStringLiteral("FILES"),
                                     QStringLiteral("FREE_SPACE"), QStringLiteral("PATTERN_ID"),
                                     QStringLiteral("EXCLUDED_OBJECTS")}),
               *lConnection,
               {QVariant::fromValue<qint64>(lRootId), pHistoryData->GetDate(), TextOrNull(pVersion),
                QVariant::fromValue<qint64>(lSize->GetSize()), QVariant::fromValue<qint64>(lSize->GetAllocated()),
                QVariant::fromValue<qint64>(lSize->GetFiles()),
                QVariant::fromValue<qint64>(pHistoryData->GetFreeSpace()), lPatternId, lExcluded});
  // Has to be read right after the insert into SCANS, before the unread folders are inserted on
  // the same connection.
  const int64_t lScanId = LastInsertedRow(*lConnection);
  WriteUnreadFolders(*lConnection, lScanId, pHistoryData->GetUnreadFolders());
  // SQLite discards uncommitted work when the connection closes, so an exception before this point
  // leaves neither a new root nor half a scan.
  lTransaction.Commit();
  return lScanId;
}

void THistoryDatabaseReaderWriter::DeleteHistoryData(const QString& pFileName, int64_t pID)
{
  TSQLiteConnectionPtr lConnection = ConnectToDatabase(pFileName, false, true);
  TSQLiteTransaction lTransaction(*lConnection);
  int64_t lRootId = 0;
  {
    // The root ID must be read while the scan row still exists; it is needed to decide whether the
    // root goes too.
    TSQLiteQueryPtr lQuery = OpenQuery(GetSimpleSelectSQL(cScans, QStringLiteral("ROOT_ID"), QStringLiteral("ID = ?")),
                                       *lConnection, {QVariant::fromValue<qint64>(pID)});
    if (lQuery->Eof())
      return;
    lRootId = lQuery->FieldAsInteger(0);
  }
  // Deleted before the root is examined, otherwise the NOT EXISTS test would still find this scan
  // and keep the root.
  ExecuteQuery(GetDeleteSQL(cScans, QStringLiteral("ID = ?")), *lConnection, {QVariant::fromValue<qint64>(pID)});
  // The rows are deleted explicitly because the cascade works only where foreign keys are
  // enforced. An older file may lack the table.
  if (CheckTableExists(cUnreadFolders, *lConnection))
    ExecuteQuery(GetDeleteSQL(cUnreadFolders, QStringLiteral("SCAN_ID = ?")), *lConnection,
                 {QVariant::fromValue<qint64>(pID)});
  // The root row goes with its last scan.
  ExecuteQuery(GetDeleteSQL(cRoots, QStringLiteral("ID = ? AND NOT EXISTS (SELECT 1 FROM SCANS WHERE ROOT_ID = ?)")),
               *lConnection, {QVariant::fromValue<qint64>(lRootId), QVariant::fromValue<qint64>(lRootId)});
  lTransaction.Commit();
}

bool THistoryDatabaseReaderWriter::IsHistoryDatabase(const QString& pFileName)
{
  if (!IsDatabaseFile(pFileName))
    return false;
  try {
    TSQLiteConnectionPtr lConnection = ConnectReadOnly(pFileName, true);
    return CheckTableExists(cRoots, *lConnection) && CheckTableExists(cScans, *lConnection) &&
           CheckTableExists(cPatterns, *lConnection);
  } catch (const ESQLiteError&) {
    return false; // damaged beyond its header
  }
}

namespace {

// Closes a progress control when the scope ends.
struct TProgressScope
{
  // A reference, not a copy: the progress control passed in has to outlive the scope. Callers
  // declare the scope first, so it is destroyed last, after the transaction and the connection.
  const Ref<IQivProgressControl>& Progress;
  ~TProgressScope()
  {
    if (Progress)
      Progress->Close();
  }
};

// int64_t can be long where qint64 is long long; naming qint64 gives QVariant the same type on
// each platform.
QVariant Integer(int64_t pValue)
{
  return QVariant::fromValue<qint64>(pValue);
}

// The order matches the values WriteHistoryDataList binds. VERSION and EXCLUDED_OBJECTS are
// missing on purpose and so become NULL.
const QStringList& MigratedColumns()
{
  static const QStringList sColumns{QStringLiteral("ROOT_ID"),   QStringLiteral("DATE"),  QStringLiteral("SIZE"),
                                    QStringLiteral("ALLOCATED"), QStringLiteral("FILES"), QStringLiteral("FREE_SPACE"),
                                    QStringLiteral("PATTERN_ID")};
  return sColumns;
}

} // namespace

void THistoryDatabaseReaderWriter::WriteHistoryDataList(const QString& pFileName, const THistoryPairs& pList,
                                                        const Ref<IQivProgressControl>& pProgress)
{
  TProgressScope lScope{pProgress};
  if (pProgress)
    pProgress->Show();
  TSQLiteConnectionPtr lConnection = ConnectToDatabase(pFileName, false, true);
  TSQLiteTransaction lTransaction(*lConnection);
  // Prepared once and run for each pair, which spares parsing the same statement again and again.
  TSQLiteQueryPtr lInsert = PrepareQuery(GetInsertSQL(cScans, MigratedColumns()), *lConnection);
  for (const THistoryPair& lPair : pList) {
    QString lKey;
    try {
      lKey = GetRootKey(lPair.first);
    } catch (const EArgumentException&) {
      lKey.clear(); // an empty or relative path names no root
    }
    // A pair without a key or without an entry writes nothing but still counts as a step, so the
    // progress reaches its maximum.
    if (!lKey.isEmpty() && lPair.second) {
      const int64_t lRootId = InsertIfDoesNotExists(pFileName, cRoots, QStringLiteral("PATH"), lKey, lConnection.get());
      QVariant lPatternId;
      if (!lPair.second->GetPatterns().isEmpty())
        lPatternId = Integer(InsertIfDoesNotExists(pFileName, cPatterns, QStringLiteral("PATTERN"),
                                                   lPair.second->GetPatterns(), lConnection.get()));
      const Ref<ISizeData> lSize = lPair.second->GetSizeData();
      RunPreparedQuery(*lInsert,
                       {Integer(lRootId), lPair.second->GetDate(), Integer(lSize->GetSize()),
                        Integer(lSize->GetAllocated()), Integer(lSize->GetFiles()),
                        Integer(lPair.second->GetFreeSpace()), lPatternId},
                       true);
    }
    // Cancellation is asked for after the pair is written: if it is noticed after the second of
    // five pairs, two stay.
    if (pProgress) {
      if (pProgress->IsCancellationRequested())
        break;
      pProgress->StepIt(1, QString(), QString());
    }
  }
  // The statement is released before the commit, so it is no longer open when the transaction
  // ends.
  lInsert.reset();
  lTransaction.Commit();
}

void THistoryDatabaseReaderWriter::ImportDataFromTo(const QString& pFromFile, const QString& pToFile,
                                                    const Ref<IQivProgressControl>& pProgress)
{
  TProgressScope lScope{pProgress};
  TSQLiteConnectionPtr lSource = ConnectReadOnly(pFromFile, true);
  if (pProgress) {
    TSQLiteQueryPtr lCount = OpenQuery(GetSimpleSelectSQL(cScans, QStringLiteral("COUNT(ID)"), {}), *lSource);
    // The control takes 32 bits: a count of 3000000000 is shown as 2147483647.
    pProgress->SetMax(int32_t(std::min<int64_t>(lCount->FieldAsInteger(0), INT32_MAX)));
  }
  TSQLiteConnectionPtr lTarget = ConnectToDatabase(pToFile, false, true);
  TSQLiteTransaction lTransaction(*lTarget);

  // Maps root IDs of the source to those of the target. If "/data" is root 3 in the source and 17
  // in the target, a scan with ROOT_ID 3 is written with 17. Patterns are mapped in the same way.
  QHash<int64_t, int64_t> lRoots;
  // Remembered apart from the mapped roots so that their scans are skipped quietly instead of
  // being reported as damage.
  QSet<int64_t> lUnkeyedRoots;
  for (TSQLiteQueryPtr lQuery = OpenQuery(GetSimpleSelectSQL(cRoots, QStringLiteral("ID, PATH"), {}), *lSource);
       !lQuery->Eof(); lQuery->Next()) {
    const QString lPath = lQuery->FieldAsString(1);
    if (lPath.isEmpty())
      lUnkeyedRoots.insert(lQuery->FieldAsInteger(0));
    else
      lRoots.insert(lQuery->FieldAsInteger(0),
                    InsertIfDoesNotExists(pToFile, cRoots, QStringLiteral("PATH"), lPath, lTarget.get()));
  }
  QHash<int64_t, int64_t> lPatterns;
  for (TSQLiteQueryPtr lQuery = OpenQuery(GetSimpleSelectSQL(cPatterns, QStringLiteral("ID, PATTERN"), {}), *lSource);
       !lQuery->Eof(); lQuery->Next()) {
    const QString lPattern = lQuery->FieldAsString(1);
    if (!lPattern.isEmpty())
      lPatterns.insert(lQuery->FieldAsInteger(0),
                       InsertIfDoesNotExists(pToFile, cPatterns, QStringLiteral("PATTERN"), lPattern, lTarget.get()));
  }

  // The unread folders of the source's scans, by the source's scan ID.
  const QHash<int64_t, THistoryUnreadFolders> lUnread = ReadUnreadFolders(*lSource, {}, {});

  if (pProgress)
    pProgress->Show();
  TSQLiteQueryPtr lInsert =
      PrepareQuery(GetInsertSQL(cScans, {QStringLiteral("ROOT_ID"), QStringLiteral("DATE"), QStringLiteral("VERSION"),
                                         QStringLiteral("SIZE"), QStringLiteral("ALLOCATED"), QStringLiteral("FILES"),
                                         QStringLiteral("FREE_SPACE"), QStringLiteral("PATTERN_ID"),
                                         QStringLiteral("EXCLUDED_OBJECTS")}),
                   *lTarget);
  bool lCancelled = false;
  // The numbers used below follow this column list: 6 is the root, 7 the excluded objects, 8 the
  // pattern and 9 the source's scan ID.
  for (TSQLiteQueryPtr lScan =
           OpenQuery(GetSimpleSelectSQL(cScans,
                                        QStringLiteral("DATE, VERSION, SIZE, ALLOCATED, FILES, FREE_SPACE, ROOT_ID, "
                                                       "EXCLUDED_OBJECTS, PATTERN_ID, ID"),
                                        {}),
                     *lSource);
       !lScan->Eof(); lScan->Next()) {
    const int64_t lSourceRoot = lScan->FieldAsInteger(6);
    if (!lUnkeyedRoots.contains(lSourceRoot)) {
      // Throwing here skips the commit, so nothing of the import is kept, including the scans
      // already copied.
      if (!lRoots.contains(lSourceRoot))
        throw EHistoryException(
            QStringLiteral("A scan names the root %1, which the file does not hold.").arg(lSourceRoot), pFromFile);
      QVariant lPatternId;
      if (!lScan->FieldIsNull(8)) {
        const int64_t lSourcePattern = lScan->FieldAsInteger(8);
        if (!lPatterns.contains(lSourcePattern))
          throw EHistoryException(
              QStringLiteral("A scan names the pattern %1, which the file does not hold.").arg(lSourcePattern),
              pFromFile);
        lPatternId = Integer(lPatterns.value(lSourcePattern));
      }
      RunPreparedQuery(*lInsert,
                       {Integer(lRoots.value(lSourceRoot)), lScan->FieldAsFloat(0),
                        lScan->FieldIsNull(1) ? QVariant() : TextOrNull(lScan->FieldAsString(1)),
                        Integer(lScan->FieldAsInteger(2)), Integer(lScan->FieldAsInteger(3)),
                        Integer(lScan->FieldAsInteger(4)), Integer(lScan->FieldAsInteger(5)), lPatternId,
                        lScan->FieldIsNull(7) ? QVariant() : Integer(lScan->FieldAsInteger(7))},
                       true);
      // Looked up by the source's scan ID but written under the ID the target has just assigned,
      // for instance read for 5 and stored for 112. The new ID is fetched before
      // WriteUnreadFolders inserts rows of its own.
      if (const auto lFolders = lUnread.constFind(lScan->FieldAsInteger(9)); lFolders != lUnread.cend())
        WriteUnreadFolders(*lTarget, LastInsertedRow(*lTarget), *lFolders);
    }
    if (pProgress) {
      if (pProgress->IsCancellationRequested()) {
        lCancelled = true;
        break;
      }
      pProgress->StepIt(1, QString(), QString());
    }
  }
  lInsert.reset();
  // Roots and patterns were inserted up front for the whole source, so stopping early can leave
  // some without scans. The clean-up covers all unused rows of the target, not just those added by
  // this import.
  if (lCancelled) {
    // What the imported scans do not use goes again.
    ExecuteQuery(GetDeleteSQL(cRoots, QStringLiteral("ID NOT IN (SELECT ROOT_ID FROM SCANS)")), *lTarget);
    // NULLs are filtered out because NOT IN is never true against a list that contains NULL; with
    // one unfiltered scan in the file, no pattern would be deleted.
    ExecuteQuery(GetDeleteSQL(cPatterns,
                              QStringLiteral("ID NOT IN (SELECT PATTERN_ID FROM SCANS WHERE PATTERN_ID IS NOT NULL)")),
                 *lTarget);
  }
  lTransaction.Commit();
}
