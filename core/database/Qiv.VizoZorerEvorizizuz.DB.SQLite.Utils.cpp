#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.Utils.h"

#include "core/base/Qiv.Exceptions.h"

#include <algorithm>

namespace {

QString Quoted(const char* pName)
{
  return QLatin1Char('"') + QLatin1String(pName) + QLatin1Char('"');
}

const QList<TSnapshotColumn>& FolderColumns()
{
  static const QList<TSnapshotColumn> lColumns{{"FO_ID", "INTEGER", true},
                                               {"PARENT_ID", "INTEGER", false},
                                               {"NS_LEFT", "INTEGER", true},
                                               {"NS_RIGHT", "INTEGER", true},
                                               {"FOLDER_NAME", "TEXT", true},
                                               {"CREATION_TIME", "REAL", true},
                                               {"REAL_SIZE", "INTEGER", true},
                                               {"ALLOCATED_SIZE", "INTEGER", true},
                                               {"LASTACCESSED_TIME", "REAL", true},
                                               {"LASTMODIFIED_TIME", "REAL", true},
                                               {"FILE_COUNT", "INTEGER", true},
                                               {"FOLDER_COUNT", "INTEGER", true},
                                               {"OWNER", "TEXT", false},
                                               {"ATTRIBUTES", "INTEGER", true},
                                               {"FULL_PATH", "TEXT", true}};
  return lColumns;
}

const QList<TSnapshotColumn>& FileColumns()
{
  static const QList<TSnapshotColumn> lColumns{{"FI_ID", "INTEGER", true},          {"FILE_NAME", "TEXT", true},
                                               {"PARENT_ID", "INTEGER", true},      {"PARENT_NS_LEFT", "INTEGER", true},
                                               {"CREATION_TIME", "REAL", true},     {"REAL_SIZE", "INTEGER", true},
                                               {"ALLOCATED_SIZE", "INTEGER", true}, {"LASTACCESSED_TIME", "REAL", true},
                                               {"LASTMODIFIED_TIME", "REAL", true}, {"OWNER", "TEXT", false},
                                               {"ATTRIBUTES", "INTEGER", true},     {"FILETYPE", "TEXT", true}};
  return lColumns;
}

// The insert and select orders.
const QStringList& FolderFieldOrder()
{
  static const QStringList lFields{
      QStringLiteral("FO_ID"),          QStringLiteral("PARENT_ID"),         QStringLiteral("NS_LEFT"),
      QStringLiteral("NS_RIGHT"),       QStringLiteral("FOLDER_NAME"),       QStringLiteral("REAL_SIZE"),
      QStringLiteral("ALLOCATED_SIZE"), QStringLiteral("FILE_COUNT"),        QStringLiteral("FOLDER_COUNT"),
      QStringLiteral("CREATION_TIME"),  QStringLiteral("LASTACCESSED_TIME"), QStringLiteral("LASTMODIFIED_TIME"),
      QStringLiteral("OWNER"),          QStringLiteral("ATTRIBUTES"),        QStringLiteral("FULL_PATH")};
  return lFields;
}

const QStringList& FileFieldOrder()
{
  static const QStringList lFields{
      QStringLiteral("FI_ID"),          QStringLiteral("FILE_NAME"),         QStringLiteral("PARENT_ID"),
      QStringLiteral("PARENT_NS_LEFT"), QStringLiteral("CREATION_TIME"),     QStringLiteral("REAL_SIZE"),
      QStringLiteral("ALLOCATED_SIZE"), QStringLiteral("LASTACCESSED_TIME"), QStringLiteral("LASTMODIFIED_TIME"),
      QStringLiteral("OWNER"),          QStringLiteral("ATTRIBUTES"),        QStringLiteral("FILETYPE")};
  return lFields;
}

QString InsertSQL(const QString& pTable, const QStringList& pFields)
{
  QStringList lMarkers;
  for (const QString& lField : pFields)
    lMarkers << QLatin1Char(':') + lField;
  return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3); ")
      .arg(pTable, pFields.join(QStringLiteral(", ")), lMarkers.join(QStringLiteral(", ")));
}

struct TIndex
{
  int Number;
  TSnapshotTable Table;
  QList<std::pair<const char*, bool>> Columns; // name, descending
};

const QList<TIndex>& Indexes()
{
  static const QList<TIndex> lIndexes{{1, sstFolders, {{"PARENT_ID", false}}},
                                      {1, sstFiles, {{"PARENT_ID", false}}},
                                      {2, sstFiles, {{"PARENT_NS_LEFT", false}}},
                                      {3, sstFiles, {{"PARENT_NS_LEFT", false}, {"CREATION_TIME", true}}},
                                      {4, sstFiles, {{"PARENT_NS_LEFT", false}, {"LASTACCESSED_TIME", true}}},
                                      {5, sstFiles, {{"PARENT_NS_LEFT", false}, {"LASTMODIFIED_TIME", true}}},
                                      {1, sstFolderMetaData, {{"FO_ID", false}}},
                                      {1, sstFileMetaData, {{"FI_ID", false}}}};
  return lIndexes;
}

QString IndexName(const TIndex& pIndex)
{
  return QStringLiteral("INDEX_%1_%2").arg(pIndex.Number).arg(TSnapshotTableHelper::TableName(pIndex.Table));
}

bool InRange(int64_t pLeft, int64_t pRight)
{
  return pLeft != 0 || pRight != 0;
}

// Only the program's own column names are ever placed in a text.
QString CheckedColumn(const QString& pColumn, std::initializer_list<const char*> pAllowed)
{
  for (const char* lName : pAllowed)
    if (pColumn == QLatin1String(lName))
      return pColumn;
  throw EArgumentException(QStringLiteral("Not a column of the snapshot's file table: ") + pColumn);
}

TSnapshotStatement TotalsSQL(const char* pKey, int64_t pLeft, int64_t pRight)
{
  TSnapshotStatement lStatement;
  lStatement.SQL = QStringLiteral("SELECT %1, SUM(REAL_SIZE) AS REAL_SIZE, SUM(ALLOCATED_SIZE) AS ALLOCATED_SIZE, "
                                  "COUNT(FI_ID) AS FILE_COUNT FROM FILES ")
                       .arg(QLatin1String(pKey));
  if (InRange(pLeft, pRight)) {
    lStatement.SQL += QStringLiteral("WHERE PARENT_NS_LEFT >= :NS_LEFT AND PARENT_NS_LEFT <= :NS_RIGHT ");
    lStatement.Values = {QVariant::fromValue<qlonglong>(pLeft), QVariant::fromValue<qlonglong>(pRight)};
  }
  lStatement.SQL += QStringLiteral("GROUP BY %1").arg(QLatin1String(pKey));
  return lStatement;
}

TSnapshotStatement ById(const QString& pSQL, int64_t pId)
{
  return {pSQL, {QVariant::fromValue<qlonglong>(pId)}};
}

} // namespace

QString TSnapshotTableHelper::TableName(TSnapshotTable pTable)
{
  switch (pTable) {
  case sstRootMetaData: return QStringLiteral("ROOT_META_DATA");
  case sstFolders: return QStringLiteral("FOLDERS");
  case sstFiles: return QStringLiteral("FILES");
  case sstFolderMetaData: return QStringLiteral("FOLDER_META_DATA");
  case sstFileMetaData: return QStringLiteral("FILE_META_DATA");
  case sstMetaData: return QStringLiteral("META_DATA");
  }
  return QString();
}

QList<TSnapshotColumn> TSnapshotTableHelper::Columns(TSnapshotTable pTable)
{
  switch (pTable) {
  case sstRootMetaData: return {{"REFERENCE_ID", "INTEGER", true}, {"GUID", "TEXT", true}, {"VALUE", "TEXT", true}};
  case sstFolders: return FolderColumns();
  case sstFiles: return FileColumns();
  case sstFolderMetaData:
    return {{"FO_ID", "INTEGER", true}, {"META_DATA_ID", "INTEGER", true}, {"VALUE", "TEXT", true}};
  case sstFileMetaData: return {{"FI_ID", "INTEGER", true}, {"META_DATA_ID", "INTEGER", true}, {"VALUE", "TEXT", true}};
  case sstMetaData:
    return {{"META_DATA_ID", "INTEGER", true}, {"REFERENCE_ID", "INTEGER", true}, {"GUID", "TEXT", true}};
  }
  return {};
}

QString TSnapshotTableHelper::CreateTableSQL(TSnapshotTable pTable)
{
  const QString lName = TableName(pTable);
  if (lName.isEmpty())
    return QString();
  QStringList lParts;
  for (const TSnapshotColumn& lColumn : Columns(pTable))
    lParts << Quoted(lColumn.Name) + QLatin1Char(' ') + QLatin1String(lColumn.Type) +
                  (lColumn.NotNull ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL"));
  switch (pTable) {
  case sstRootMetaData: lParts << QStringLiteral("PRIMARY KEY (\"REFERENCE_ID\", \"GUID\")"); break;
  case sstFolders: lParts << QStringLiteral("PRIMARY KEY (\"FO_ID\")"); break;
  case sstFiles:
    lParts << QStringLiteral("PRIMARY KEY (\"FI_ID\")")
           << QStringLiteral("FOREIGN KEY (\"PARENT_ID\") REFERENCES \"FOLDERS\" (\"FO_ID\") ON DELETE CASCADE");
    break;
  case sstFolderMetaData:
    lParts << QStringLiteral("PRIMARY KEY (\"FO_ID\", \"META_DATA_ID\")")
           << QStringLiteral("FOREIGN KEY (\"FO_ID\") REFERENCES \"FOLDERS\" (\"FO_ID\") ON DELETE CASCADE")
           << QStringLiteral(
                  "FOREIGN KEY (\"META_DATA_ID\") REFERENCES \"META_DATA\" (\"META_DATA_ID\") ON DELETE CASCADE");
    break;
  case sstFileMetaData:
    lParts << QStringLiteral("PRIMARY KEY (\"FI_ID\", \"META_DATA_ID\")")
           << QStringLiteral("FOREIGN KEY (\"FI_ID\") REFERENCES \"FILES\" (\"FI_ID\") ON DELETE CASCADE")
           << QStringLiteral(
                  "FOREIGN KEY (\"META_DATA_ID\") REFERENCES \"META_DATA\" (\"META_DATA_ID\") ON DELETE CASCADE");
    break;
  case sstMetaData:
    lParts << QStringLiteral("PRIMARY KEY (\"META_DATA_ID\")") << QStringLiteral("UNIQUE (\"REFERENCE_ID\", \"GUID\")");
    break;
  }
  return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(lName, lParts.join(QStringLiteral(", ")));
}

QString TSnapshotTableHelper::CreateIndexSQL(TSnapshotTable pTable)
{
  QString lSQL;
  for (const QString& lStatement : CreateIndexStatements(pTable))
    lSQL += lStatement + QStringLiteral("; ");
  return lSQL;
}

QStringList TSnapshotTableHelper::CreateIndexStatements(TSnapshotTable pTable)
{
  QStringList lStatements;
  for (const TIndex& lIndex : Indexes()) {
    if (lIndex.Table != pTable)
      continue;
    QStringList lColumns;
    for (const auto& [lColumn, lDescending] : lIndex.Columns)
      lColumns << Quoted(lColumn) + (lDescending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    lStatements << QStringLiteral("CREATE INDEX \"%1\" ON \"%2\" (%3)")
                       .arg(IndexName(lIndex), TableName(pTable), lColumns.join(QStringLiteral(", ")));
  }
  return lStatements;
}

QString TSnapshotTableHelper::DropIndexSQL(TSnapshotTable pTable)
{
  QString lSQL;
  for (const TIndex& lIndex : Indexes())
    if (lIndex.Table == pTable)
      lSQL += QStringLiteral("DROP INDEX \"%1\"; ").arg(IndexName(lIndex));
  return lSQL;
}

QString GetInsertFolderSQL()
{
  return InsertSQL(QStringLiteral("FOLDERS"), FolderFieldOrder());
}

QString GetInsertFileSQL()
{
  return InsertSQL(QStringLiteral("FILES"), FileFieldOrder());
}

QString GetInsertFilesSQL(int pRows)
{
  const QStringList& lFields = FileFieldOrder();
  const QString lRow =
      QLatin1Char('(') + QStringList(lFields.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
  return QStringLiteral("INSERT INTO FILES (%1) VALUES %2; ")
      .arg(lFields.join(QStringLiteral(", ")), QStringList(std::max(pRows, 1), lRow).join(QStringLiteral(", ")));
}

QString GetInsertMetaDataSQL()
{
  return InsertSQL(QStringLiteral("META_DATA"),
                   {QStringLiteral("META_DATA_ID"), QStringLiteral("REFERENCE_ID"), QStringLiteral("GUID")});
}

QString GetInsertFolderMetaDataSQL()
{
  return InsertSQL(QStringLiteral("FOLDER_META_DATA"),
                   {QStringLiteral("FO_ID"), QStringLiteral("META_DATA_ID"), QStringLiteral("VALUE")});
}

QString GetInsertFileMetaDataSQL()
{
  return InsertSQL(QStringLiteral("FILE_META_DATA"),
                   {QStringLiteral("FI_ID"), QStringLiteral("META_DATA_ID"), QStringLiteral("VALUE")});
}

QString GetInsertRootMetaDataSQL()
{
  return InsertSQL(QStringLiteral("ROOT_META_DATA"),
                   {QStringLiteral("REFERENCE_ID"), QStringLiteral("GUID"), QStringLiteral("VALUE")});
}

QString GetUpdateNSRightSQL()
{
  return QStringLiteral("UPDATE %1 SET %2 = :%3 WHERE %4 = :%5")
      .arg(QStringLiteral("FOLDERS"), QStringLiteral("NS_RIGHT"), QStringLiteral("NS_RIGHT"), QStringLiteral("FO_ID"),
           QStringLiteral("PARENT_ID"));
}

// The statement texts a reader runs for every level are made once.
TSnapshotStatement GetSelectFolderSQL(int64_t pFolderId)
{
  static const QString lSQL =
      QStringLiteral("SELECT %1 FROM FOLDERS WHERE FO_ID = :FO_ID").arg(FolderFieldOrder().join(u", "));
  return ById(lSQL, pFolderId);
}

TSnapshotStatement GetSelectFolderEntrySQL(int64_t pFolderId)
{
  return ById(QStringLiteral("SELECT FO_ID, PARENT_ID, NS_LEFT, NS_RIGHT FROM FOLDERS WHERE FO_ID = :FO_ID"),
              pFolderId);
}

TSnapshotStatement GetSelectSubFoldersSQL(int64_t pFolderId)
{
  static const QString lSQL =
      QStringLiteral("SELECT %1 FROM FOLDERS WHERE PARENT_ID = :PARENT_ID").arg(FolderFieldOrder().join(u", "));
  return ById(lSQL, pFolderId);
}

TSnapshotStatement GetSelectFilesSQL(int64_t pFolderId)
{
  static const QString lSQL = [] {
    QStringList lFields;
    for (const QString& lField : FileFieldOrder())
      lFields << QStringLiteral("fi.") + lField;
    return QStringLiteral("SELECT %1, fo.FULL_PATH FROM FILES fi INNER JOIN FOLDERS fo ON fi.PARENT_ID = fo.FO_ID "
                          "WHERE fo.FO_ID = :FO_ID")
        .arg(lFields.join(u", "));
  }();
  return ById(lSQL, pFolderId);
}

TSnapshotStatement GetSelectFolderMetaDataSQL(int64_t pFolderId)
{
  return ById(QStringLiteral("SELECT META_DATA_ID, VALUE FROM FOLDER_META_DATA WHERE FO_ID = :FO_ID"), pFolderId);
}

TSnapshotStatement GetSelectFileMetaDataSQL(int64_t pFileId)
{
  return ById(QStringLiteral("SELECT META_DATA_ID, VALUE FROM FILE_META_DATA WHERE FI_ID = :FI_ID"), pFileId);
}

QString GetSelectRootMetaDataSQL()
{
  return QStringLiteral("SELECT REFERENCE_ID, GUID, VALUE FROM ROOT_META_DATA");
}

QString GetSelectMetaDataSQL()
{
  return QStringLiteral("SELECT META_DATA_ID, REFERENCE_ID, GUID FROM META_DATA");
}

TSnapshotStatement GetSelectFolderEntryByPathSQL(const QString& pFullPath)
{
  return {QStringLiteral("SELECT FO_ID, PARENT_ID, NS_LEFT, NS_RIGHT FROM FOLDERS WHERE FULL_PATH = :FULL_PATH"),
          {pFullPath}};
}

TSnapshotStatement GetExtensionTotalsSQL(int64_t pLeft, int64_t pRight)
{
  return TotalsSQL("FILETYPE", pLeft, pRight);
}

TSnapshotStatement GetOwnerTotalsSQL(int64_t pLeft, int64_t pRight)
{
  return TotalsSQL("OWNER", pLeft, pRight);
}

TSnapshotStatement GetDateWindowTotalsSQL(int64_t pLeft, int64_t pRight, const QString& pDateColumn,
                                          const QString& pBefore, const QString& pFrom)
{
  const QString lColumn = CheckedColumn(pDateColumn, {"CREATION_TIME", "LASTACCESSED_TIME", "LASTMODIFIED_TIME"});
  TSnapshotStatement lStatement;
  lStatement.SQL = QStringLiteral("SELECT SUM(REAL_SIZE) AS REAL_SIZE, SUM(ALLOCATED_SIZE) AS ALLOCATED_SIZE, "
                                  "COUNT(FI_ID) AS FILE_COUNT FROM FILES ");
  QStringList lConditions;
  if (InRange(pLeft, pRight)) {
    lConditions << QStringLiteral("(PARENT_NS_LEFT >= :NS_LEFT AND PARENT_NS_LEFT <= :NS_RIGHT)");
    lStatement.Values << QVariant::fromValue<qlonglong>(pLeft) << QVariant::fromValue<qlonglong>(pRight);
  }
  // Date texts are bound as numbers, so the comparison is numeric as with the stored REAL.
  if (!pBefore.isEmpty()) {
    lConditions << lColumn + QStringLiteral(" < :BEFORE");
    lStatement.Values << pBefore.toDouble();
  }
  if (pBefore.isEmpty() || !pFrom.isEmpty()) {
    lConditions << lColumn + QStringLiteral(" >= :DATE_FROM");
    lStatement.Values << pFrom.toDouble();
  }
  lStatement.SQL += QStringLiteral("WHERE ") + lConditions.join(QStringLiteral(" AND "));
  return lStatement;
}

TSnapshotStatement GetTopFilesSQL(int64_t pLeft, int64_t pRight, const QString& pSizeColumn, int pMaximum)
{
  const QString lColumn = CheckedColumn(pSizeColumn, {"REAL_SIZE", "ALLOCATED_SIZE"});
  TSnapshotStatement lStatement;
  lStatement.SQL = QStringLiteral("SELECT FI_ID, PARENT_ID FROM FILES ");
  if (InRange(pLeft, pRight)) {
    lStatement.SQL += QStringLiteral("WHERE (PARENT_NS_LEFT >= :NS_LEFT AND PARENT_NS_LEFT <= :NS_RIGHT) ");
    lStatement.Values << QVariant::fromValue<qlonglong>(pLeft) << QVariant::fromValue<qlonglong>(pRight);
  }
  lStatement.SQL += QStringLiteral("ORDER BY %1 DESC LIMIT :MAXIMUM").arg(lColumn);
  lStatement.Values << pMaximum;
  return lStatement;
}
