// The SQLite snapshot reader: a snapshot file (written by the snapshot exporter; format in
// core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.Utils.h) opened as a scan target. A
// scan of "sqlite:FILE" (or of FILE itself) builds an ordinary size tree whose folder
// levels, names, sizes, dates, owners, attributes and stored column values all come from
// the database. Folders below a snapshot are addressed as FILE + "/{SQLiteID:" + row
// number + "}" (or by their stored full path).
//
// Outside input: a snapshot is opened read-only and is never written. A file asked for as
// "sqlite:FILE" that is no SQLite database, lacks one of the six tables, has a table whose
// columns are not the snapshot's, or holds no root row is refused with
// ESQLiteSnapshotError naming the file and the fault (without the prefix such a file is
// left to the other enumerators). A folder row that is its own parent or ancestor is not
// walked again: it is left out, and its parent's level ends with an error that names the
// row. Rows that name a folder as their parent but cannot belong to it (a folder row
// numbered outside its subtree, a file row without its left bound, rows beyond the
// folder's file and folder counts) are skipped unread, so that a level never holds more
// than its folder's counts; the level ends with an error that gives their number.
//
// Threads: an enumerator is used by one thread at a time; every folder level has its own
// connection, so levels walked on different workers share none.
#pragma once

#include "core/base/Qiv.StringUtils.h"
#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "enumerators/Qiv.Enumerators.LevelCursor.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.AssocSizeArray.h"
#include "model/Qiv.FileAge.Interfaces.h"

#include <QHash>
#include <memory>

// A snapshot that cannot be read: not a database, or not a snapshot.
class ESQLiteSnapshotError : public ENotSupportedException
{
public:
  using ENotSupportedException::ENotSupportedException;
};

// The folder row whose level an enumerator walks.
struct THierarchicalDatabaseEntry
{
  QString TableName; // "FOLDERS"; empty for no entry
  int64_t EntryId = 0;
  int64_t ParentId = 0;
  int64_t NSLeft = 0;
  int64_t NSRight = 0;
};

// The sums of a set of files.
struct TSnapshotTotals
{
  int64_t Size = 0;
  int64_t Allocated = 0;
  int64_t Files = 0;
};

class TSQLiteEnumerator : public TBaseHierarchicalEnumerator,
                          public virtual IDistributionProvider,
                          public virtual ITopSizeListFactory
{
public:
  // The enumerator of the snapshot's root folder level (pDatabasePath without prefix).
  TSQLiteEnumerator(const QString& pDatabasePath, const THierarchicalEnumeratorOptions& pOptions);
  ~TSQLiteEnumerator() override;

  static QString ProtocolPrefix() { return QStringLiteral("sqlite:"); }
  // An enumerator for "sqlite:FILE" (FILE of any name), "FILE" (extension ".sqlite") or a
  // folder below it; nil for other addresses, and for a FILE named without the prefix that
  // is not a snapshot (another program's database). Raises ESQLiteSnapshotError for a file
  // asked for with the prefix that is not a snapshot.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // Registers the class with the enumerator factory, asked before the folder enumerators.
  static void Register();
  // Raises ESQLiteSnapshotError unless pPath is a readable snapshot.
  static void CheckSnapshot(const QString& pPath);
  // The address that reads the file pFile as a scan target when it holds a SQLite database
  // (TQIVSQLiteDatabase::IsDatabaseFile: its content decides, not its name): pFile itself
  // when named ".sqlite", otherwise with the prefix. Empty for any other file, a folder and
  // a missing file.
  static QString AddressOfDatabaseFile(const QString& pFile);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QChar GetPathDelimiter() const override;
  QString GetEnumeratedPath() const override;
  // A stored scan whose items carry their row ids.
  TEnumeratorCapabilities GetCapabilities() const override;

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  QString GetFullPath() override;
  TAttributes GetAttributes() override;
  bool IsFolder() override;
  int64_t GetSize() override;
  int64_t GetAllocated() override;
  TQivFileTime GetLastAccessDate() override;
  TQivFileTime GetLastChangeDate() override;
  TQivFileTime GetCreationDate() const override;
  QString GetOwner() const override;
  TMetaDataArray GetAdditionalMetaData() override;
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;
  QVariant GetVariantValue(const TShellColumnId& pMetaData) override;

  // ---- statistics of the current item's subtree, from SQL aggregates
  // Sums by extension (FILETYPE) and by owner; the owner array is nil when the snapshot
  // holds no owners.
  Ref<ICustomAssocSizeArray> GetExtensionSizeArray() override;
  Ref<ICustomAssocSizeArray> GetUserSizeArray() override;
  // The totals per interval of pFileAges by the date pDateType names (last access, last
  // change or creation); nil without intervals or for another date type.
  Ref<IFileAgeDistribution> GetFileAgeDistribution(const Ref<IFileAges>& pFileAges, TDateType pDateType) override;
  // The sums of the files whose date column (CREATION_TIME, LASTACCESSED_TIME or
  // LASTMODIFIED_TIME) lies before pBefore and at or after pFrom (local dates; 0: no bound).
  TSnapshotTotals GetDateWindowTotals(const QString& pDateColumn, TDateTime pBefore, TDateTime pFrom);
  // Enumerators standing on the pMaximum largest files of the subtree, largest first.
  QList<Ref<TSQLiteEnumerator>> CreateTopFiles(int pMaximum, bool pUseSizeOnStorage);
  // ITopSizeListFactory: CreateTopFiles as items.
  QList<Ref<IHierarchicalBase>> CreateTopSizeList(int pMaximum, bool pUseSizeOnStorage) override;
  // The range of the current item (the whole table for 0 and 0).
  void GetRange(int64_t& pLeft, int64_t& pRight) const;

  struct TFolderRow;
  struct TFileRow;
  // What the levels of one snapshot share (read once by the root level).
  struct TShared;

  // The enumerator of a deeper level: it takes over pConnection; pAncestors are the folder
  // rows above it on the walked path.
  TSQLiteEnumerator(TSQLiteConnectionPtr pConnection, const THierarchicalDatabaseEntry& pEntry,
                    std::shared_ptr<const TShared> pShared, QList<int64_t> pAncestors,
                    const THierarchicalEnumeratorOptions& pOptions);

  // The enumerator of the level of pSelf, a folder row just read on pConnection (which it
  // takes over), below the folder the scan walks.
  TSQLiteEnumerator(TSQLiteConnectionPtr pConnection, const TFolderRow& pSelf, std::shared_ptr<const TShared> pShared,
                    const THierarchicalEnumeratorOptions& pOptions);

  // The enumerator of the level of pSelf, a row another level stands on, with the values
  // that level read for it (no query until it moves).
  TSQLiteEnumerator(std::shared_ptr<const TShared> pShared, const TFolderRow& pSelf,
                    QHash<TShellColumnId, QString> pValues, TMetaDataArray pAdditionalMetaData,
                    QList<int64_t> pAncestors, const THierarchicalEnumeratorOptions& pOptions);

private:
  // The level's connection, taken from the snapshot's connections when it has none.
  TSQLiteConnection& Connection();
  // Hands the connection back (the level's queries closed first); never raises.
  void ReleaseConnection() noexcept;
  bool DoNext();
  void OpenRootQuery();
  void EnsureOpen();
  void LoadItemMetaData();
  void LoadCurrentMetaData();
  bool ReadFolderRow();
  bool ReadFileRow();
  // Part 0 and part 1 of the level: the next sub-folder or file row (the first when
  // pFirst).
  bool MoveToFolderRow(bool pFirst);
  bool MoveToFileRow(bool pFirst);
  // On a file row, not on a folder.
  bool OnFile() const noexcept { return fLevel.InPart(1); }
  bool LocateFile(int64_t pFileId);
  const TFolderRow& CurrentFolder() const;
  std::shared_ptr<const TShared> fShared;

  TSQLiteConnectionPtr fConnection;
  THierarchicalDatabaseEntry fCurrentDatabaseEntry;
  std::unique_ptr<TFolderRow> fSelf;
  std::unique_ptr<TFolderRow> fFolder;
  std::unique_ptr<TFileRow> fFile;
  TSQLiteQueryPtr fFoldersQuery;
  TSQLiteQueryPtr fFilesQuery;
  // The sub-folder rows (part 0), then the file rows (part 1); on the walked folder itself
  // before the first row and behind the last, when the level's rows are all read (until
  // Reset).
  TLevelCursor fLevel{2};
  QHash<TShellColumnId, QString> fCache;
  TMetaDataArray fAdditionalMetaData;
  // The walked folder's own values, once read.
  QHash<TShellColumnId, QString> fSelfValues;
  TMetaDataArray fSelfAdditional;
  bool fSelfValuesKept = false;
  // The folder rows from the walked folder up to the root level: a row among them is a
  // loop.
  QList<int64_t> fAncestors;
  QList<int64_t> fLoopRows;
  // The rows of the level left out as not of the tree (outside the folder's range, or
  // beyond its counts), and the rows read so far against those counts.
  int64_t fStrayRows = 0;
  int64_t fFoldersRead = 0;
  int64_t fFilesRead = 0;
};
