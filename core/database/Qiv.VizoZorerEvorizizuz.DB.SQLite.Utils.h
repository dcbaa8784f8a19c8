// The statements of the SQLite snapshot file (one database holding a whole scanned tree):
// its six tables, eight indexes and every statement the snapshot writer and reader run.
//
// Folders are numbered 1, 2, 3 ... depth first, each before its children; the number is
// both FO_ID and NS_LEFT, and NS_RIGHT closes the folder's range, so the files of a
// folder's subtree are exactly those with NS_LEFT <= PARENT_NS_LEFT <= NS_RIGHT. Dates are
// REAL (days since 30 December 1899, local time; 0 for none), column ids are a property id
// and a "{UPPER-CASE}" GUID text, folder paths end with the path delimiter.
//
// No value ever enters a statement text: every routine writes named markers (":FO_ID") and
// the statements that take arguments come with the values to bind (TSnapshotStatement),
// bound in the order of the markers.
#pragma once

#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.h"

#include <QString>
#include <QStringList>
#include <cstdint>

// The page size of the snapshot files written now (the engine's default is 4 KiB; a file
// keeps the size it was written with, and every page size reads back the same). With
// larger pages the B-trees of a million rows have fewer levels and the rows and index
// entries go to fewer pages: a whole run that scanned a million files and wrote their
// snapshot took about 8 % less time (16 KiB did better than 8, 32 or 64 KiB), and the
// snapshot reads back as fast.
inline constexpr int SnapshotPageSize = 16384;

// The six tables, in this order; the writer and the reader walk them from the last
// (sstMetaData) to the first.
enum TSnapshotTable : uint8_t {
  sstRootMetaData,
  sstFolders,
  sstFiles,
  sstFolderMetaData,
  sstFileMetaData,
  sstMetaData
};
inline constexpr int SnapshotTableCount = 6;

// A statement text with the values of its markers, in marker order.
struct TSnapshotStatement
{
  QString SQL;
  TSQLiteValues Values;
};

// One column of a table as the CREATE TABLE statement declares it.
struct TSnapshotColumn
{
  const char* Name;
  const char* Type;
  bool NotNull;
};

class TSnapshotTableHelper
{
public:
  // Empty texts for a kind outside the six (also below).
  static QString TableName(TSnapshotTable pTable);
  // The columns in declaration order; empty for a kind outside the six.
  static QList<TSnapshotColumn> Columns(TSnapshotTable pTable);
  // CREATE TABLE with quoted names, the columns in declaration order, then the primary
  // key, foreign key and unique clauses.
  static QString CreateTableSQL(TSnapshotTable pTable);
  // The table's CREATE INDEX statements in index-number order, each ending in "; "; empty
  // for ROOT_META_DATA and META_DATA.
  static QString CreateIndexSQL(TSnapshotTable pTable);
  // The same statements one by one (each without the "; ").
  static QStringList CreateIndexStatements(TSnapshotTable pTable);
  // One DROP INDEX per index of the table, in number order, each ending in "; ".
  static QString DropIndexSQL(TSnapshotTable pTable);
};

// The inserts, with markers named like their columns; each ends in "; ".
QString GetInsertFolderSQL();
QString GetInsertFileSQL();
// The insert of pRows files in one statement: the columns of GetInsertFileSQL, each row's
// values in that order behind positional markers, row after row.
QString GetInsertFilesSQL(int pRows);
QString GetInsertMetaDataSQL();
QString GetInsertFolderMetaDataSQL();
QString GetInsertFileMetaDataSQL();
QString GetInsertRootMetaDataSQL();
// The folder whose FO_ID is :PARENT_ID gets :NS_RIGHT (markers in that order: NS_RIGHT,
// PARENT_ID).
QString GetUpdateNSRightSQL();

// The 15 folder columns (insert order) of folder pFolderId.
TSnapshotStatement GetSelectFolderSQL(int64_t pFolderId);
// FO_ID, PARENT_ID, NS_LEFT, NS_RIGHT of folder pFolderId.
TSnapshotStatement GetSelectFolderEntrySQL(int64_t pFolderId);
// The 15 folder columns of the sub-folders of pFolderId.
TSnapshotStatement GetSelectSubFoldersSQL(int64_t pFolderId);
// The 12 file columns (insert order) of the files of pFolderId, then the folder's FULL_PATH.
TSnapshotStatement GetSelectFilesSQL(int64_t pFolderId);
// META_DATA_ID, VALUE of a folder's or file's stored column values.
TSnapshotStatement GetSelectFolderMetaDataSQL(int64_t pFolderId);
TSnapshotStatement GetSelectFileMetaDataSQL(int64_t pFileId);
// REFERENCE_ID, GUID, VALUE of every root information row.
QString GetSelectRootMetaDataSQL();
// META_DATA_ID, REFERENCE_ID, GUID of every row of the column dictionary.
QString GetSelectMetaDataSQL();
// FO_ID, PARENT_ID, NS_LEFT, NS_RIGHT of the folder whose FULL_PATH is pFullPath.
TSnapshotStatement GetSelectFolderEntryByPathSQL(const QString& pFullPath);

// FILETYPE (OWNER), SUM(REAL_SIZE), SUM(ALLOCATED_SIZE), COUNT(FI_ID) grouped by the key,
// over the files of the range pLeft..pRight (the whole table when both are 0).
TSnapshotStatement GetExtensionTotalsSQL(int64_t pLeft, int64_t pRight);
TSnapshotStatement GetOwnerTotalsSQL(int64_t pLeft, int64_t pRight);
// The sums and the count of the files of the range whose pDateColumn lies before pBefore
// and at or after pFrom (date texts; an empty one is no bound).
TSnapshotStatement GetDateWindowTotalsSQL(int64_t pLeft, int64_t pRight, const QString& pDateColumn,
                                          const QString& pBefore, const QString& pFrom);
// FI_ID, PARENT_ID of the pMaximum files of the range with the largest pSizeColumn.
TSnapshotStatement GetTopFilesSQL(int64_t pLeft, int64_t pRight, const QString& pSizeColumn, int pMaximum);
