#include "history/Korvalin.DB.SQLiteDatabase.h"

#include "core/files/Qiv.PathUtils.h"
#include "history/Korvalin.History.h"
#include "model/Qiv.SizeData.h"
#include "platform/Platform.FileSystem.h"

#include <QDir>

namespace {

const QString cRoots = QStringLiteral("ROOTS");
const QString cScans = QStringLiteral("SCANS");
const QString cPatterns = QStringLiteral("PATTERNS");

bool IsRemoteForm(const QString& pPath)
{
  // "//server/share", "\\server\share", "scheme://...", "host:/export".
  return pPath.startsWith(QStringLiteral("//")) || pPath.startsWith(QStringLiteral("\\\\")) ||
         (!pPath.startsWith(QLatin1Char('/')) && pPath.contains(QLatin1Char(':')));
}

QString WithoutTrailingDelimiter(QString pPath)
{
  while (pPath.size() > 1 && pPath.endsWith(QLatin1Char('/')) && !pPath.endsWith(QStringLiteral("://")))
    pPath.chop(1);
  return pPath;
}

} // namespace

QString THistoryDatabaseReaderWriter::GetCreationSQL()
{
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
  lSQL += GetCreateIndexSQL(QStringLiteral("INDEX_1"), cScans, QStringLiteral("'ROOT_ID' ASC"), false);
  lSQL +=
      GetCreateIndexSQL(QStringLiteral("INDEX_2"), cScans, QStringLiteral("'ROOT_ID' ASC, 'PATTERN_ID' ASC"), false);
  lSQL += GetCreateIndexSQL(QStringLiteral("INDEX_3"), cRoots, QStringLiteral("'PATH' ASC"), false);
  lSQL += GetCreateIndexSQL(QStringLiteral("INDEX_4"), cPatterns, QStringLiteral("'PATTERN' ASC"), false);
  return lSQL;
}

void THistoryDatabaseReaderWriter::CreateHistoryDatabase(const QString& pFileName)
{
  TSQLiteConnectionPtr lConnection = ConnectToDatabase(pFileName, true, true);
  ExecuteQuery(GetCreationSQL(), *lConnection);
}

bool THistoryDatabaseReaderWriter::CheckTableStructure(const QString& pFileName)
{
  TSQLiteConnectionPtr lConnection = ConnectToDatabase(pFileName, false, true);
  return CheckTableExists(cRoots, *lConnection) && CheckTableExists(cScans, *lConnection) &&
         CheckTableExists(cPatterns, *lConnection);
}

QString THistoryDatabaseReaderWriter::GetRootKey(const QString& pPath)
{
  QString lKey;
  if (IsRemoteForm(pPath)) {
    lKey = pPath;
  } else if (pPath.startsWith(QLatin1Char('/'))) {
    lKey = ResolvedPath(pPath);
    if (lKey.isEmpty())
      lKey = QDir::cleanPath(pPath); // the root is gone: its text is all there is
    // On a network mount the share's form, so that every client of the share finds it.
    lKey = TPath::MappedDriveToUNC(lKey, true, false);
  }
  lKey = WithoutTrailingDelimiter(lKey);
  if (lKey.isEmpty())
    throw EArgumentException(QStringLiteral("The path \"%1\" gives no history key").arg(pPath));
  return lKey;
}

bool THistoryDatabaseReaderWriter::IsCaseInsensitiveKey(const QString& pKey)
{
  return pKey.startsWith(QStringLiteral("//")) || pKey.startsWith(QStringLiteral("\\\\"));
}

void THistoryDatabaseReaderWriter::ReadRootHistoryData(const QString& pFileName, const QString& pRootPath,
                                                       const QString& pPatternText, bool pIgnorePattern,
                                                       IHistoryDataList& pHistoryList)
{
  const QString lKey = GetRootKey(pRootPath);
  TSQLiteConnectionPtr lConnection = ConnectToDatabase(pFileName, false, true);

  QList<int64_t> lRootIds;
  {
    const QString lCondition =
        IsCaseInsensitiveKey(lKey) ? QStringLiteral("PATH = ? COLLATE NOCASE") : QStringLiteral("PATH = ?");
    TSQLiteQueryPtr lQuery =
        OpenQuery(GetSimpleSelectSQL(cRoots, QStringLiteral("ID"), lCondition), *lConnection, {lKey});
    for (; !lQuery->Eof(); lQuery->Next())
      lRootIds << lQuery->FieldAsInteger(0);
  }
  if (lRootIds.isEmpty())
    return;

  QString lPatternCondition;
  TSQLiteValues lPatternValues;
  if (!pIgnorePattern) {
    if (pPatternText.isEmpty()) {
      lPatternCondition = QStringLiteral(" AND PATTERN_ID IS NULL");
    } else {
      TSQLiteQueryPtr lQuery =
          OpenQuery(GetSimpleSelectSQL(cPatterns, QStringLiteral("ID"), QStringLiteral("PATTERN = ?")), *lConnection,
                    {pPatternText});
      if (lQuery->Eof())
        return;
      lPatternCondition = QStringLiteral(" AND PATTERN_ID = ?");
      lPatternValues << QVariant::fromValue<qint64>(lQuery->FieldAsInteger(0));
    }
  }
  const QString lEntryPattern = pIgnorePattern ? QString() : pPatternText;

  const QString lSelect = GetSimpleSelectSQL(cScans, QStringLiteral("ID, DATE, SIZE, ALLOCATED, FILES, FREE_SPACE"),
                                             QStringLiteral("ROOT_ID = ?") + lPatternCondition);
  for (const int64_t lRootId : lRootIds) {
    TSQLiteQueryPtr lQuery =
        OpenQuery(lSelect, *lConnection, TSQLiteValues{QVariant::fromValue<qint64>(lRootId)} + lPatternValues);
    for (; !lQuery->Eof(); lQuery->Next()) {
      auto lSize = Make<TSizeData>();
      lSize->SetSize(lQuery->FieldAsInteger(2));
      lSize->SetAllocated(lQuery->FieldAsInteger(3));
      lSize->SetFiles(lQuery->FieldAsInteger(4));
      pHistoryList.Add(Make<THistoryData>(int(lQuery->FieldAsInteger(0)), lQuery->FieldAsFloat(1),
                                          lQuery->FieldAsInteger(5), lEntryPattern, lSize));
    }
  }
}

int64_t THistoryDatabaseReaderWriter::WriteRootHistoryData(const QString& pFileName, const QString& pRootPath,
                                                           const Ref<IHistoryData>& pHistoryData,
                                                           const QString& pVersion, int pExcludedObjects)
{
  const QString lKey = GetRootKey(pRootPath);
  TSQLiteConnectionPtr lConnection = ConnectToDatabase(pFileName, false, true);
  // One transaction: a deletion on another connection cannot take the root row away
  // between its lookup and the insert of the scan.
  TSQLiteTransaction lTransaction(*lConnection);
  const int64_t lRootId = InsertIfDoesNotExists(pFileName, cRoots, QStringLiteral("PATH"), lKey, lConnection.get());

  QVariant lPatternId;
  QVariant lExcluded;
  if (pExcludedObjects != 0 && !pHistoryData->GetPatterns().isEmpty()) {
    lPatternId = QVariant::fromValue<qint64>(InsertIfDoesNotExists(pFileName, cPatterns, QStringLiteral("PATTERN"),
                                                                   pHistoryData->GetPatterns(), lConnection.get()));
    if (pExcludedObjects != -1)
      lExcluded = QVariant::fromValue<qint64>(pExcludedObjects);
  }
  const Ref<ISizeData> lSize = pHistoryData->GetSizeData();
  ExecuteQuery(GetInsertSQL(cScans, {QStringLiteral("ROOT_ID"), QStringLiteral("DATE"), QStringLiteral("VERSION"),
                                     QStringLiteral("SIZE"), QStringLiteral("ALLOCATED"), QStringLiteral("FILES"),
                                     QStringLiteral("FREE_SPACE"), QStringLiteral("PATTERN_ID"),
                                     QStringLiteral("EXCLUDED_OBJECTS")}),
               *lConnection,
               {QVariant::fromValue<qint64>(lRootId), pHistoryData->GetDate(), TextOrNull(pVersion),
                QVariant::fromValue<qint64>(lSize->GetSize()), QVariant::fromValue<qint64>(lSize->GetAllocated()),
                QVariant::fromValue<qint64>(lSize->GetFiles()),
                QVariant::fromValue<qint64>(pHistoryData->GetFreeSpace()), lPatternId, lExcluded});
  int64_t lScanId = 0;
  {
    TSQLiteQueryPtr lQuery = OpenQuery(QStringLiteral("SELECT last_insert_rowid()"), *lConnection);
    lScanId = lQuery->FieldAsInteger(0);
  }
  lTransaction.Commit();
  return lScanId;
}

void THistoryDatabaseReaderWriter::DeleteHistoryData(const QString& pFileName, int64_t pID)
{
  TSQLiteConnectionPtr lConnection = ConnectToDatabase(pFileName, false, true);
  TSQLiteTransaction lTransaction(*lConnection);
  int64_t lRootId = 0;
  {
    TSQLiteQueryPtr lQuery = OpenQuery(GetSimpleSelectSQL(cScans, QStringLiteral("ROOT_ID"), QStringLiteral("ID = ?")),
                                       *lConnection, {QVariant::fromValue<qint64>(pID)});
    if (lQuery->Eof())
      return;
    lRootId = lQuery->FieldAsInteger(0);
  }
  ExecuteQuery(GetDeleteSQL(cScans, QStringLiteral("ID = ?")), *lConnection, {QVariant::fromValue<qint64>(pID)});
  // The root row goes with its last scan.
  ExecuteQuery(GetDeleteSQL(cRoots, QStringLiteral("ID = ? AND NOT EXISTS (SELECT 1 FROM SCANS WHERE ROOT_ID = ?)")),
               *lConnection, {QVariant::fromValue<qint64>(lRootId), QVariant::fromValue<qint64>(lRootId)});
  lTransaction.Commit();
}
