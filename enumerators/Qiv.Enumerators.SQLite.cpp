#include "enumerators/Qiv.Enumerators.SQLite.h"

#include "classification/Qiv.FileAge.h"
#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.Utils.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "model/Qiv.SizeData.h"
#include "model/Qiv.VizoZorerEvorizizuz.SizeArrays.h"
#include "platform/Platform.Errors.h"

#include <QFileInfo>
#include <limits>

namespace {

// The enumerator's address prefix column and the row id column.
constexpr TShellColumnId cPathPrefixColumn{AdditionalColumnsFormatId, 205};
// Folder levels below the walked one that a snapshot may nest; deeper rows are refused.
constexpr qsizetype cMaxDepth = 4096;

const QString& IdPrefix()
{
  static const QString lPrefix = QStringLiteral("{SQLiteID:");
  return lPrefix;
}

[[noreturn]] void RaiseNoSnapshot(const QString& pPath, const QString& pReason)
{
  throw ESQLiteSnapshotError(
      QStringLiteral("The file \"%1\" is not a snapshot that can be read: %2").arg(pPath, pReason));
}

THierarchicalDatabaseEntry EntryOf(const TSQLiteQuery& pQuery)
{
  return {QStringLiteral("FOLDERS"), pQuery.FieldAsInteger(0), pQuery.FieldAsInteger(1), pQuery.FieldAsInteger(2),
          pQuery.FieldAsInteger(3)};
}

// The statements of a level and of its items run on every level and item: kept prepared
// on the connection, which the levels of one snapshot hand on to each other.
TSQLiteQueryPtr Open(TSQLiteConnection& pConnection, const TSnapshotStatement& pStatement)
{
  return TQIVSQLiteDatabase::OpenCachedQuery(pStatement.SQL, pConnection, pStatement.Values);
}

// The text of a field, converted again only when its bytes differ from the former row's
// (a folder's path on every file row, owners and types that repeat).
void ReadRepeatedText(const TSQLiteQuery& pQuery, int pIndex, QByteArray& pBytes, QString& pText)
{
  const std::string_view lBytes = pQuery.FieldAsUtf8(pIndex);
  if (!pText.isNull() && std::string_view(pBytes.constData(), size_t(pBytes.size())) == lBytes)
    return;
  pBytes = QByteArray(lBytes.data(), qsizetype(lBytes.size()));
  pText = QString::fromUtf8(pBytes);
  if (pText.isNull())
    pText = QLatin1String(""); // empty, but known
}

// A stored date (days since 30 December 1899; 0 or less for none) as a file time: local
// time, except the creation dates of snapshots without a version, which are UTC.
TQivFileTime StoredSnapshotDate(double pValue, bool pUtc)
{
  if (!(pValue > 0))
    return TQivFileTime();
  return pUtc ? TQivFileTime::FromUTCDateTime(TUTCDateTime(pValue)) : TQivFileTime::FromLocalDateTime(pValue);
}

// A stored date into a row's field, converted only when it differs from the value that
// field was read from before (the former row's) and from pSameValue, a date of the row
// already converted to pSameTime: the dates of a row, and of rows side by side, are often
// the same moment. A field starts at -1 (no date).
void ReadStoredDate(double pValue, bool pUtc, double& pValueRead, TQivFileTime& pTime, double pSameValue,
                    const TQivFileTime& pSameTime)
{
  if (pValue == pValueRead)
    return;
  pValueRead = pValue;
  pTime = pValue == pSameValue ? pSameTime : StoredSnapshotDate(pValue, pUtc);
}

// The three dates of a row: the creation date shares a conversion only with a local one.
void ReadStoredDates(double pChange, double pAccess, double pCreation, bool pCreationInUtc, double (&pValues)[3],
                     TQivFileTime& pChangeTime, TQivFileTime& pAccessTime, TQivFileTime& pCreationTime)
{
  constexpr double cNone = std::numeric_limits<double>::quiet_NaN();
  ReadStoredDate(pChange, false, pValues[0], pChangeTime, cNone, TQivFileTime());
  ReadStoredDate(pAccess, false, pValues[1], pAccessTime, pValues[0], pChangeTime);
  ReadStoredDate(pCreation, pCreationInUtc, pValues[2], pCreationTime, pCreationInUtc ? cNone : pValues[0],
                 pChangeTime);
}

// The file an address names that does not end in ".sqlite" (a snapshot written under
// another name): the shortest leading part of pPath, ended at a "/", that exists and is no
// folder; empty when there is none.
QString SnapshotFileOfAddress(const QString& pPath)
{
  qsizetype lEnd = pPath.indexOf(QLatin1Char('/'), 1);
  for (;;) {
    const QString lPart = lEnd < 0 ? pPath : pPath.left(lEnd);
    if (!lPart.isEmpty() && TFile::Exists(lPart) && !TFile::DirectoryExists(lPart))
      return lPart;
    if (lEnd < 0)
      return QString();
    lEnd = pPath.indexOf(QLatin1Char('/'), lEnd + 1);
  }
}

} // namespace

struct TSQLiteEnumerator::TFolderRow
{
  int64_t Id = 0;
  int64_t ParentId = 0;
  int64_t NSLeft = 0;
  int64_t NSRight = 0;
  QString Name;
  int64_t Size = 0;
  int64_t Allocated = 0;
  int64_t Files = 0;
  int64_t Folders = 0;
  // Converted once when the row is read: every item asks for its dates more than once.
  TQivFileTime Creation;
  TQivFileTime Access;
  TQivFileTime Change;
  double DateValues[3]{-1, -1, -1}; // change, access, creation as stored
  QString Owner;
  int64_t Attributes = 0;
  QString FullPath;

  void Read(const TSQLiteQuery& pQuery, bool pCreationInUtc)
  {
    Id = pQuery.FieldAsInteger(0);
    ParentId = pQuery.FieldAsInteger(1);
    NSLeft = pQuery.FieldAsInteger(2);
    NSRight = pQuery.FieldAsInteger(3);
    Name = pQuery.FieldAsString(4);
    Size = pQuery.FieldAsInteger(5);
    Allocated = pQuery.FieldAsInteger(6);
    Files = pQuery.FieldAsInteger(7);
    Folders = pQuery.FieldAsInteger(8);
    ReadStoredDates(pQuery.FieldAsFloat(11), pQuery.FieldAsFloat(10), pQuery.FieldAsFloat(9), pCreationInUtc,
                    DateValues, Change, Access, Creation);
    Owner = pQuery.FieldAsString(12);
    Attributes = pQuery.FieldAsInteger(13);
    FullPath = pQuery.FieldAsString(14);
  }
};

struct TSQLiteEnumerator::TFileRow
{
  int64_t Id = 0;
  QString Name;
  int64_t ParentId = 0;
  int64_t ParentNSLeft = 0;
  TQivFileTime Creation;
  int64_t Size = 0;
  int64_t Allocated = 0;
  TQivFileTime Access;
  TQivFileTime Change;
  double DateValues[3]{-1, -1, -1}; // change, access, creation as stored
  QString Owner;
  int64_t Attributes = 0;
  QString FileType;
  QString FolderPath;
  QByteArray OwnerBytes, FileTypeBytes, FolderPathBytes;

  void Read(const TSQLiteQuery& pQuery, bool pCreationInUtc)
  {
    Id = pQuery.FieldAsInteger(0);
    Name = pQuery.FieldAsString(1);
    ParentId = pQuery.FieldAsInteger(2);
    ParentNSLeft = pQuery.FieldAsInteger(3);
    Size = pQuery.FieldAsInteger(5);
    Allocated = pQuery.FieldAsInteger(6);
    ReadStoredDates(pQuery.FieldAsFloat(8), pQuery.FieldAsFloat(7), pQuery.FieldAsFloat(4), pCreationInUtc, DateValues,
                    Change, Access, Creation);
    if (pQuery.FieldIsNull(9)) {
      Owner = QString();
      OwnerBytes.clear();
    } else
      ReadRepeatedText(pQuery, 9, OwnerBytes, Owner);
    Attributes = pQuery.FieldAsInteger(10);
    ReadRepeatedText(pQuery, 11, FileTypeBytes, FileType);
    ReadRepeatedText(pQuery, 12, FolderPathBytes, FolderPath);
  }
};

// What every enumerator of one snapshot shares: read once by the root level.
struct TSQLiteEnumerator::TShared
{
  QString DatabasePath;
  QString ProtocolPrefix;
  QString Version;
  // Snapshots without a version hold their creation dates in UTC.
  bool CreationInUtc = false;
  QChar PathDelimiter = QLatin1Char('/');
  QHash<int64_t, TShellColumnId> MetaDataIDs;
  QHash<TShellColumnId, QString> RootValues;
  bool HasOwners = false;
  // Whether the value tables hold any row: without, no item needs its value query.
  bool HasFolderValues = false;
  bool HasFileValues = false;
  // The connections the levels take and hand back.
  std::shared_ptr<TSQLiteConnectionPool> Connections;
  // The columns an item hands on beyond its name, sizes, dates and attributes (which the
  // node takes directly): those of the items without stored values, one list for all of
  // them. A folder hands on its stored totals, dates and attributes again (it arrives
  // complete, and its dates may come only from here); a file does not.
  TMetaDataArray FolderColumns;
  TMetaDataArray FileColumns;

  // The columns of an item: pStored (the item's stored values) between the stored totals
  // and the columns that every item carries.
  TMetaDataArray ColumnsWith(bool pFolder, const TMetaDataArray& pStored) const
  {
    if (pStored.isEmpty())
      return pFolder ? FolderColumns : FileColumns;
    TMetaDataArray lColumns;
    if (pFolder)
      lColumns = FolderTotals();
    lColumns << pStored << Tail();
    return lColumns;
  }
  void MakeColumns()
  {
    FolderColumns = FolderTotals() + Tail();
    FileColumns = Tail();
  }

private:
  static TMetaDataArray FolderTotals()
  {
    return {Own(vt_Size),       Own(vt_Allocated),    Own(vt_LastChange), Own(vt_LastAccess),
            Own(vt_Attributes), Own(vt_CreationDate), Own(vt_Files)};
  }
  TMetaDataArray Tail() const
  {
    TMetaDataArray lTail{Own(vt_Folders), Own(vt_FullPath), StoredItemIdColumn};
    // The nodes made of a snapshot keep the owners it holds: a stored scan is not asked live.
    if (HasOwners)
      lTail << Own(vt_Owner);
    return lTail;
  }
};

// ---- opening ---------------------------------------------------------------------------------

void TSQLiteEnumerator::CheckSnapshot(const QString& pPath)
{
  const QFileInfo lInfo(pPath);
  if (!lInfo.isFile())
    RaiseNoSnapshot(pPath, QStringLiteral("it is no regular file"));
  uint32_t lOpenError = 0;
  if (!TQIVSQLiteDatabase::IsDatabaseFile(pPath, &lOpenError))
    RaiseNoSnapshot(pPath, lOpenError != 0 ? SysErrorMessage(lOpenError) : QStringLiteral("it is no SQLite database"));
  try {
    TSQLiteConnectionPtr lConnection = TQIVSQLiteDatabase::ConnectReadOnly(pPath, true);
    for (int i = SnapshotTableCount - 1; i >= 0; --i) {
      const auto lTable = static_cast<TSnapshotTable>(i);
      const QString lName = TSnapshotTableHelper::TableName(lTable);
      if (!TQIVSQLiteDatabase::CheckTableExists(lName, *lConnection))
        RaiseNoSnapshot(pPath, QStringLiteral("the table %1 is missing").arg(lName));
      const QList<TSnapshotColumn> lExpected = TSnapshotTableHelper::Columns(lTable);
      TSQLiteQueryPtr lColumns = TQIVSQLiteDatabase::OpenQuery(
          QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), *lConnection, {lName});
      qsizetype lIndex = 0;
      for (; !lColumns->Eof(); lColumns->Next(), ++lIndex)
        if (lIndex >= lExpected.size() ||
            lColumns->FieldAsString(0).compare(QLatin1String(lExpected[lIndex].Name), Qt::CaseInsensitive) != 0 ||
            lColumns->FieldAsString(1).compare(QLatin1String(lExpected[lIndex].Type), Qt::CaseInsensitive) != 0)
          RaiseNoSnapshot(pPath, QStringLiteral("the table %1 does not have the columns of a snapshot").arg(lName));
      if (lIndex != lExpected.size())
        RaiseNoSnapshot(pPath, QStringLiteral("the table %1 does not have the columns of a snapshot").arg(lName));
    }
    if (!TQIVSQLiteDatabase::CheckTableHasData(QStringLiteral("ROOT_META_DATA"), *lConnection) ||
        !TQIVSQLiteDatabase::CheckTableHasData(QStringLiteral("FOLDERS"), *lConnection))
      RaiseNoSnapshot(pPath, QStringLiteral("it holds no scan"));
    TSQLiteQueryPtr lRoot = Open(*lConnection, GetSelectFolderEntrySQL(1));
    if (lRoot->Eof())
      RaiseNoSnapshot(pPath, QStringLiteral("its root folder row is missing"));
  } catch (const ESQLiteError& lError) {
    RaiseNoSnapshot(pPath, lError.Message());
  }
}

QString TSQLiteEnumerator::AddressOfDatabaseFile(const QString& pFile)
{
  if (!TQIVSQLiteDatabase::IsDatabaseFile(pFile))
    return QString();
  return TPath::GetContainerBasePath(pFile, QStringLiteral(".sqlite")) == pFile ? pFile : ProtocolPrefix() + pFile;
}

Ref<IHierarchicalEnumerator> TSQLiteEnumerator::CreateForPath(QString& pPath,
                                                              const THierarchicalEnumeratorOptions& pOptions)
{
  QString lPath = pPath;
  const bool lPrefixed = lPath.startsWith(ProtocolPrefix(), Qt::CaseInsensitive);
  if (lPrefixed)
    lPath.remove(0, ProtocolPrefix().size());
  const Ref<TSQLiteEnumerator> lRoot = Supports<TSQLiteEnumerator>(pOptions.RootEnumerator);
  // A folder below the snapshot read is of that file (every level of a scan asks); a
  // snapshot of another name is taken only as an address, or below the snapshot read.
  const bool lBelowRoot =
      lRoot && lPath.startsWith(lRoot->fShared->DatabasePath) &&
      (lPath.size() == lRoot->fShared->DatabasePath.size() || lPath.at(lRoot->fShared->DatabasePath.size()) == u'/');
  QString lFile =
      lBelowRoot ? lRoot->fShared->DatabasePath : TPath::GetContainerBasePath(lPath, QStringLiteral(".sqlite"));
  if (lFile.isEmpty() && lPrefixed)
    lFile = SnapshotFileOfAddress(lPath);
  if (lFile.isEmpty() || !TFile::Exists(lFile))
    return nullptr;
  QString lInner = lPath.mid(lFile.size());
  // A folder below a snapshot that is being read was checked with its root level (the
  // checks read the schema: once per snapshot, not once per folder opened).
  const bool lChecked = lRoot && lRoot->fShared->DatabasePath == lFile && !lInner.isEmpty();
  // Other programs keep their own databases in ".sqlite" files: named without the
  // prefix, such a file is left to the classes after this one; asked for as a snapshot,
  // it is refused with the reason.
  if (!lChecked && (lPrefixed || lRoot))
    CheckSnapshot(lFile);
  else if (!lChecked) {
    try {
      CheckSnapshot(lFile);
    } catch (const ESQLiteSnapshotError&) {
      return nullptr;
    }
  }

  if (lRoot) {
    if (lChecked) {
      if (lInner.startsWith(QLatin1Char('\\')))
        lInner.remove(0, 1);
      if (lInner.startsWith(QLatin1Char('/')))
        lInner.remove(0, 1);
      TSQLiteConnectionPtr lConnection = lRoot->fShared->Connections->Acquire();
      TSQLiteQueryPtr lFound;
      if (lInner.startsWith(IdPrefix()) && lInner.endsWith(QLatin1Char('}'))) {
        QString lNumber = lInner;
        lNumber.remove(IdPrefix());
        while (!lNumber.isEmpty() && lNumber.front().unicode() < 33)
          lNumber.remove(0, 1);
        lNumber.chop(1);
        bool lOk = !lNumber.isEmpty();
        for (const QChar lChar : lNumber)
          lOk = lOk && lChar >= QLatin1Char('0') && lChar <= QLatin1Char('9');
        const int64_t lId = lOk ? lNumber.toLongLong(&lOk) : 0;
        if (!lOk)
          return Make<TPathNotFoundEnumerator>(pPath, 3);
        if (lId != 0) {
          // The level stands on the row read here: one query for the folder.
          lFound = Open(*lConnection, GetSelectFolderSQL(lId));
          if (lFound->Eof()) {
            lFound.reset();
            lRoot->fShared->Connections->Release(std::move(lConnection));
            return Make<TPathNotFoundEnumerator>(pPath, 3);
          }
          TFolderRow lSelf;
          lSelf.Read(*lFound, lRoot->fShared->CreationInUtc);
          lFound.reset();
          return Make<TSQLiteEnumerator>(std::move(lConnection), lSelf, lRoot->fShared, pOptions);
        }
        lFound = Open(*lConnection, GetSelectFolderEntrySQL(lId));
      } else {
        const QChar lDelimiter = lRoot->fShared->PathDelimiter;
        lFound = Open(*lConnection,
                      GetSelectFolderEntryByPathSQL(lInner.endsWith(lDelimiter) ? lInner : lInner + lDelimiter));
        if (lFound->Eof()) {
          while (lInner.endsWith(lDelimiter))
            lInner.chop(1);
          lFound = Open(*lConnection, GetSelectFolderEntryByPathSQL(lInner));
        }
      }
      if (lFound->Eof()) {
        lFound.reset();
        lRoot->fShared->Connections->Release(std::move(lConnection));
        return Make<TPathNotFoundEnumerator>(pPath, 3);
      }
      const THierarchicalDatabaseEntry lEntry = EntryOf(*lFound);
      lFound.reset();
      return Make<TSQLiteEnumerator>(std::move(lConnection), lEntry, lRoot->fShared, QList<int64_t>{}, pOptions);
    }
  }
  return Make<TSQLiteEnumerator>(lFile, pOptions);
}

void TSQLiteEnumerator::Register()
{
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TSQLiteEnumerator>(), true);
}

TSQLiteEnumerator::TSQLiteEnumerator(const QString& pDatabasePath, const THierarchicalEnumeratorOptions& pOptions)
    : TBaseHierarchicalEnumerator(pOptions)
{
  auto lShared = std::make_shared<TShared>();
  lShared->DatabasePath = pDatabasePath;
  // A snapshot is replaced whole, never written in place: its readers keep their locks.
  lShared->Connections = std::make_shared<TSQLiteConnectionPool>(pDatabasePath, 64, true);
  fConnection = lShared->Connections->Acquire();
  {
    TSQLiteQueryPtr lRows = TQIVSQLiteDatabase::OpenQuery(GetSelectRootMetaDataSQL(), *fConnection);
    for (; !lRows->Eof(); lRows->Next()) {
      const std::optional<TFormatId> lFormat = TFormatId::FromString(lRows->FieldAsString(1));
      if (!lFormat)
        continue;
      const TShellColumnId lColumn(*lFormat, static_cast<uint32_t>(lRows->FieldAsInteger(0)));
      if (!lShared->RootValues.contains(lColumn))
        lShared->RootValues.insert(lColumn, lRows->FieldAsString(2));
    }
  }
  lShared->ProtocolPrefix = lShared->RootValues.value(Own(vt_ProtocolPrefix));
  lShared->Version = lShared->RootValues.value(Own(vt_Version));
  lShared->CreationInUtc = lShared->Version.isEmpty();
  const QString lDelimiter = lShared->RootValues.value(Own(vt_PathDelimiter));
  if (!lDelimiter.isEmpty())
    lShared->PathDelimiter = lDelimiter.front();
  {
    TSQLiteQueryPtr lRows = TQIVSQLiteDatabase::OpenQuery(GetSelectMetaDataSQL(), *fConnection);
    for (; !lRows->Eof(); lRows->Next())
      if (const std::optional<TFormatId> lFormat = TFormatId::FromString(lRows->FieldAsString(2)))
        lShared->MetaDataIDs.insert(lRows->FieldAsInteger(0),
                                    TShellColumnId(*lFormat, static_cast<uint32_t>(lRows->FieldAsInteger(1))));
  }
  {
    TSQLiteQueryPtr lOwner = TQIVSQLiteDatabase::OpenQuery(
        QStringLiteral("SELECT 1 FROM FOLDERS WHERE OWNER IS NOT NULL LIMIT 1"), *fConnection);
    lShared->HasOwners = !lOwner->Eof();
  }
  for (const auto& [lTable, lFlag] : {std::pair{QStringLiteral("FOLDER_META_DATA"), &lShared->HasFolderValues},
                                      std::pair{QStringLiteral("FILE_META_DATA"), &lShared->HasFileValues}})
    *lFlag = TQIVSQLiteDatabase::CheckTableHasData(lTable, *fConnection);
  lShared->MakeColumns();
  fShared = lShared;
  OpenRootQuery();
  LoadItemMetaData();
}

TSQLiteEnumerator::TSQLiteEnumerator(TSQLiteConnectionPtr pConnection, const THierarchicalDatabaseEntry& pEntry,
                                     std::shared_ptr<const TShared> pShared, QList<int64_t> pAncestors,
                                     const THierarchicalEnumeratorOptions& pOptions)
    : TBaseHierarchicalEnumerator(pOptions)
    , fShared(std::move(pShared))
    , fConnection(std::move(pConnection))
    , fCurrentDatabaseEntry(pEntry)
    , fAncestors(std::move(pAncestors))
{
  OpenRootQuery();
  LoadItemMetaData();
}

TSQLiteEnumerator::TSQLiteEnumerator(TSQLiteConnectionPtr pConnection, const TFolderRow& pSelf,
                                     std::shared_ptr<const TShared> pShared,
                                     const THierarchicalEnumeratorOptions& pOptions)
    : TBaseHierarchicalEnumerator(pOptions)
    , fShared(std::move(pShared))
    , fConnection(std::move(pConnection))
    , fCurrentDatabaseEntry{QStringLiteral("FOLDERS"), pSelf.Id, pSelf.ParentId, pSelf.NSLeft, pSelf.NSRight}
    , fSelf(std::make_unique<TFolderRow>(pSelf))
    , fAncestors{pSelf.Id}
{
  LoadItemMetaData();
}

TSQLiteEnumerator::TSQLiteEnumerator(std::shared_ptr<const TShared> pShared, const TFolderRow& pSelf,
                                     QHash<TShellColumnId, QString> pValues, TMetaDataArray pAdditionalMetaData,
                                     QList<int64_t> pAncestors, const THierarchicalEnumeratorOptions& pOptions)
    : TBaseHierarchicalEnumerator(pOptions)
    , fShared(std::move(pShared))
    , fCurrentDatabaseEntry{QStringLiteral("FOLDERS"), pSelf.Id, pSelf.ParentId, pSelf.NSLeft, pSelf.NSRight}
    , fSelf(std::make_unique<TFolderRow>(pSelf))
    , fCache(std::move(pValues))
    , fAdditionalMetaData(std::move(pAdditionalMetaData))
    , fSelfValues(fCache)
    , fSelfAdditional(fAdditionalMetaData)
    , fSelfValuesKept(true)
    , fAncestors(std::move(pAncestors))
{
  if (!fAncestors.contains(fSelf->Id))
    fAncestors.append(fSelf->Id);
}

TSQLiteEnumerator::~TSQLiteEnumerator()
{
  ReleaseConnection();
}

void TSQLiteEnumerator::ReleaseConnection() noexcept
{
  fFoldersQuery.reset();
  fFilesQuery.reset();
  if (fShared && fShared->Connections)
    fShared->Connections->Release(std::move(fConnection));
  fConnection.reset();
}

TSQLiteConnection& TSQLiteEnumerator::Connection()
{
  if (!fConnection)
    fConnection = fShared->Connections->Acquire();
  return *fConnection;
}

void TSQLiteEnumerator::OpenRootQuery()
{
  const int64_t lId = fCurrentDatabaseEntry.EntryId != 0 ? fCurrentDatabaseEntry.EntryId : 1;
  TSQLiteQueryPtr lRow = Open(*fConnection, GetSelectFolderSQL(lId));
  if (lRow->Eof())
    throw EOSError::CreateFromCodeWithInfo(3, fShared->DatabasePath + QStringLiteral("/{SQLiteID:%1}").arg(lId));
  fSelf = std::make_unique<TFolderRow>();
  fSelf->Read(*lRow, fShared->CreationInUtc);
  if (fCurrentDatabaseEntry.EntryId == 0)
    fCurrentDatabaseEntry = {QStringLiteral("FOLDERS"), fSelf->Id, fSelf->ParentId, fSelf->NSLeft, fSelf->NSRight};
  if (!fAncestors.contains(fSelf->Id))
    fAncestors.append(fSelf->Id);
}

void TSQLiteEnumerator::EnsureOpen()
{
  TSQLiteConnection& lConnection = Connection();
  if (!fFoldersQuery) {
    fFoldersQuery = Open(lConnection, GetSelectSubFoldersSQL(fCurrentDatabaseEntry.EntryId));
    fLevel.Restart();
  }
  if (!fFilesQuery) {
    fFilesQuery = Open(lConnection, GetSelectFilesSQL(fCurrentDatabaseEntry.EntryId));
    fLevel.Restart();
  }
}

// ---- the cursor ------------------------------------------------------------------------------

bool TSQLiteEnumerator::ReadFolderRow()
{
  // Rows that would walk a folder of the path again (a row that is its own parent, or a
  // parent loop) are left out and reported at the end of the level; so are rows that name
  // the folder as their parent but cannot be of its subtree, and rows beyond the number of
  // folders it holds: they are neither read nor kept. Folders are numbered depth first,
  // so the subtree's rows are the numbers after the folder's own, as many as its folder
  // count (its NS_RIGHT is not asked: the writer sets it only from its sub-folders' ends).
  while (!fFoldersQuery->Eof()) {
    const int64_t lId = fFoldersQuery->FieldAsInteger(0);
    const int64_t lLeft = fFoldersQuery->FieldAsInteger(2);
    if (fAncestors.contains(lId) || fAncestors.size() >= cMaxDepth)
      fLoopRows.append(lId);
    else if (lLeft <= fSelf->NSLeft || lLeft - fSelf->NSLeft > fSelf->Folders || fFoldersRead >= fSelf->Folders)
      ++fStrayRows;
    else {
      if (!fFolder)
        fFolder = std::make_unique<TFolderRow>();
      fFolder->Read(*fFoldersQuery, fShared->CreationInUtc);
      ++fFoldersRead;
      return true;
    }
    fFoldersQuery->Next();
  }
  return false;
}

bool TSQLiteEnumerator::ReadFileRow()
{
  // A file of the folder carries the folder's left bound, and the folder holds no more
  // files than its count: other rows are left out unread and reported at the end.
  for (; !fFilesQuery->Eof(); fFilesQuery->Next()) {
    if (fFilesQuery->FieldAsInteger(3) != fSelf->NSLeft || fFilesRead >= fSelf->Files) {
      ++fStrayRows;
      continue;
    }
    if (!fFile)
      fFile = std::make_unique<TFileRow>();
    fFile->Read(*fFilesQuery, fShared->CreationInUtc);
    ++fFilesRead;
    return true;
  }
  return false;
}

bool TSQLiteEnumerator::MoveToFolderRow(bool pFirst)
{
  if (!pFirst)
    fFoldersQuery->Next();
  return ReadFolderRow();
}

bool TSQLiteEnumerator::MoveToFileRow(bool pFirst)
{
  if (!pFirst)
    fFilesQuery->Next();
  return ReadFileRow();
}

bool TSQLiteEnumerator::Next()
{
  try {
    return DoNext();
  } catch (const ESQLiteError& lError) {
    // A damaged or vanished snapshot fails the level like an unreadable folder.
    const int lCode = lError.PrimaryCode();
    throw EOSError(lError.Message(), lCode == 11 /* corrupt */ || lCode == 26 /* not a database */
                                         ? uint32_t(ERROR_FILE_CORRUPT)
                                         : uint32_t(ERROR_LOCK_VIOLATION));
  }
}

bool TSQLiteEnumerator::DoNext()
{
  if (fLevel.AtEnd())
    return false;
  EnsureOpen();
  const bool lFound = fLevel.Step(
      [this](int pPart, bool pFirst) { return pPart == 0 ? MoveToFolderRow(pFirst) : MoveToFileRow(pFirst); });
  if (!lFound) {
    // Behind the last row the enumerator stands on its folder again (as before the first
    // move), so its own values stay answerable; another Next answers false again.
    // The level's rows are read: its connection goes back for the levels still to come
    // (a later question takes one again).
    ReleaseConnection();
    LoadItemMetaData();
    QStringList lFaults;
    if (!fLoopRows.isEmpty()) {
      QStringList lRows;
      for (int64_t lId : std::as_const(fLoopRows))
        lRows << QString::number(lId);
      lFaults << QStringLiteral("names the folder rows %1 below their own sub-folders")
                     .arg(lRows.join(QStringLiteral(", ")));
    }
    if (fStrayRows > 0)
      lFaults << QStringLiteral("holds %1 rows below the folder row %2 that lie outside its range or beyond its "
                                "counts")
                     .arg(fStrayRows)
                     .arg(fSelf->Id);
    fLoopRows.clear();
    fStrayRows = 0;
    if (!lFaults.isEmpty())
      throw EOSError(QStringLiteral("The snapshot \"%1\" %2; they were left out")
                         .arg(fShared->DatabasePath, lFaults.join(QStringLiteral(" and "))),
                     ERROR_FILE_CORRUPT);
    return false;
  }
  LoadItemMetaData();
  return true;
}

void TSQLiteEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TBaseHierarchicalEnumerator::Reset(pFlags);
  fFoldersQuery.reset();
  fFilesQuery.reset();
  fLoopRows.clear();
  fStrayRows = 0;
  fFoldersRead = 0;
  fFilesRead = 0;
  fLevel.Restart();
  LoadItemMetaData();
}

void TSQLiteEnumerator::LoadItemMetaData()
{
  // The folder's own values are read once: behind the last row and after a Reset the
  // level stands on its folder again without a query.
  if (fLevel.OnFolder() && fSelfValuesKept) {
    fCache = fSelfValues;
    fAdditionalMetaData = fSelfAdditional;
    return;
  }
  LoadCurrentMetaData();
  if (fLevel.OnFolder()) {
    fSelfValues = fCache;
    fSelfAdditional = fAdditionalMetaData;
    fSelfValuesKept = true;
  }
}

void TSQLiteEnumerator::LoadCurrentMetaData()
{
  fCache.clear();
  // One shared list for every item; an item with stored values gets its own.
  const bool lFolder = !OnFile();
  fAdditionalMetaData = lFolder ? fShared->FolderColumns : fShared->FileColumns;
  if (fLevel.OnFolder() && fSelf && fSelf->Id == 1) {
    fCache = fShared->RootValues;
    return;
  }
  // A snapshot without value rows of the kind asks for none (no statement made per item).
  if (!(OnFile() ? fShared->HasFileValues : fShared->HasFolderValues))
    return;
  TSnapshotStatement lStatement;
  if (fLevel.OnFolder())
    lStatement = GetSelectFolderMetaDataSQL(fSelf->Id);
  else if (OnFile())
    lStatement = GetSelectFileMetaDataSQL(fFile->Id);
  else
    lStatement = GetSelectFolderMetaDataSQL(fFolder->Id);
  TMetaDataArray lStored;
  for (TSQLiteQueryPtr lRows = Open(Connection(), lStatement); !lRows->Eof(); lRows->Next()) {
    const TShellColumnId lColumn = fShared->MetaDataIDs.value(lRows->FieldAsInteger(0));
    if (!lColumn.IsValid())
      continue;
    fCache.insert(lColumn, lRows->FieldAsString(1));
    lStored.append(lColumn);
  }
  if (!lStored.isEmpty())
    fAdditionalMetaData = fShared->ColumnsWith(lFolder, lStored);
}

Ref<IHierarchicalEnumerator> TSQLiteEnumerator::GetChildHierarchicalEnumerator()
{
  if (!fLevel.InPart(0) || !fFolder)
    return nullptr;
  QList<int64_t> lAncestors = fAncestors;
  lAncestors.append(fFolder->Id);
  // The child stands on the row this level stands on, with the values read for it: it
  // needs no query (and no connection) until it moves.
  if (fFolder->Id == 1)
    return Make<TSQLiteEnumerator>(fShared, *fFolder, fShared->RootValues, fShared->FolderColumns,
                                   std::move(lAncestors), GetOptions());
  return Make<TSQLiteEnumerator>(fShared, *fFolder, fCache, fAdditionalMetaData, std::move(lAncestors), GetOptions());
}

// ---- the current item ------------------------------------------------------------------------

const TSQLiteEnumerator::TFolderRow& TSQLiteEnumerator::CurrentFolder() const
{
  return fLevel.OnFolder() || !fFolder ? *fSelf : *fFolder;
}

QChar TSQLiteEnumerator::GetPathDelimiter() const
{
  return fShared->PathDelimiter;
}

TEnumeratorCapabilities TSQLiteEnumerator::GetCapabilities() const
{
  return {ecStoredScan, ecCompleteFolderData, ecItemIds};
}

QString TSQLiteEnumerator::GetEnumeratedPath() const
{
  if (fLevel.OnFolder())
    return const_cast<TSQLiteEnumerator*>(this)->GetObjectName();
  QString lPath;
  QString lName;
  if (OnFile()) {
    lPath = fFile->FolderPath + fFile->Name;
    lName = fFile->Name;
  } else {
    lPath = fFolder->FullPath;
    lName = fFolder->Name + GetPathDelimiter();
  }
  if (lPath.endsWith(lName))
    lPath.chop(lName.size());
  return lPath;
}

QString TSQLiteEnumerator::GetObjectName()
{
  if (fLevel.OnFolder()) {
    if (fSelf->Name.endsWith(QLatin1Char('\\')) || fSelf->Name.endsWith(QLatin1Char('/')))
      return fSelf->Name;
    return fSelf->FullPath;
  }
  return OnFile() ? fFile->Name : fFolder->Name;
}

QString TSQLiteEnumerator::GetFullPath()
{
  if (!OnFile())
    return CurrentFolder().FullPath;
  if (TURL::IsURL(fFile->FolderPath))
    return fFile->FolderPath + TURL::EncodePath(fFile->Name);
  return fFile->FolderPath + fFile->Name;
}

TAttributes TSQLiteEnumerator::GetAttributes()
{
  const int64_t lValue = OnFile() ? fFile->Attributes : CurrentFolder().Attributes;
  if (lValue == 4294967295LL)
    return 0x80000000u;
  return static_cast<TAttributes>(static_cast<uint32_t>(lValue));
}

bool TSQLiteEnumerator::IsFolder()
{
  return !OnFile();
}

int64_t TSQLiteEnumerator::GetSize()
{
  return OnFile() ? fFile->Size : CurrentFolder().Size;
}

int64_t TSQLiteEnumerator::GetAllocated()
{
  return OnFile() ? fFile->Allocated : CurrentFolder().Allocated;
}

TQivFileTime TSQLiteEnumerator::GetLastAccessDate()
{
  return OnFile() ? fFile->Access : CurrentFolder().Access;
}

TQivFileTime TSQLiteEnumerator::GetLastChangeDate()
{
  return OnFile() ? fFile->Change : CurrentFolder().Change;
}

TQivFileTime TSQLiteEnumerator::GetCreationDate() const
{
  return OnFile() ? fFile->Creation : CurrentFolder().Creation;
}

QString TSQLiteEnumerator::GetOwner() const
{
  return OnFile() ? fFile->Owner : CurrentFolder().Owner;
}

TMetaDataArray TSQLiteEnumerator::GetAdditionalMetaData()
{
  return fAdditionalMetaData;
}

QString TSQLiteEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == cPathPrefixColumn)
    return IncludeTrailingPathDelimiter(fShared->DatabasePath);
  if (pViewType == RootExpressionXmlColumn)
    return fCache.value(pViewType);
  if (pViewType == Own(vt_ProtocolPrefix))
    return fShared->ProtocolPrefix;
  if (pViewType == Own(vt_Extension) && OnFile())
    return fFile->FileType;
  const auto lCached = fCache.constFind(pViewType);
  if (lCached != fCache.constEnd())
    return lCached.value();
  return TBaseHierarchicalEnumerator::GetFormattedString(pViewType);
}

int64_t TSQLiteEnumerator::GetPlainValue(const TShellColumnId& pViewType)
{
  const bool lFile = OnFile();
  if (pViewType == RootScanTimeColumn) {
    const auto lCached = fCache.constFind(pViewType);
    if (lCached == fCache.constEnd())
      return 0;
    QString lText = lCached.value();
    lText.replace(QLatin1Char(','), QLatin1Char('.'));
    bool lOk = false;
    const double lValue = lText.toDouble(&lOk);
    if (!lOk)
      throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(lCached.value()));
    return static_cast<int64_t>(StoredSnapshotDate(lValue, false).Date);
  }
  if (pViewType == RootExcludedObjectsColumn || pViewType == RootStateColumn)
    return fCache.value(pViewType).toInt();
  if (pViewType == StoredItemIdColumn)
    return lFile ? 0 : CurrentFolder().Id;
  if (pViewType == Own(vt_Files) && !lFile)
    return CurrentFolder().Files;
  if (pViewType == Own(vt_Folders))
    return lFile ? 0 : CurrentFolder().Folders;
  if (pViewType != Own(vt_Allocated) && pViewType != EnumeratorCapabilitiesColumn) {
    const auto lCached = fCache.constFind(pViewType);
    if (lCached != fCache.constEnd())
      return lCached.value().toLongLong();
  }
  return TBaseHierarchicalEnumerator::GetPlainValue(pViewType);
}

QVariant TSQLiteEnumerator::GetVariantValue(const TShellColumnId& pMetaData)
{
  if (pMetaData == StoredItemIdColumn)
    return QVariant::fromValue<qlonglong>(GetPlainValue(pMetaData));
  if (pMetaData == Own(vt_Owner))
    return QVariant(GetOwner());
  const auto lCached = fCache.constFind(pMetaData);
  if (lCached != fCache.constEnd() && !TMetaDataHelper::IsViewType(pMetaData))
    return lCached.value();
  return TBaseHierarchicalEnumerator::GetVariantValue(pMetaData);
}

// ---- statistics ------------------------------------------------------------------------------

void TSQLiteEnumerator::GetRange(int64_t& pLeft, int64_t& pRight) const
{
  if (fLevel.OnFolder()) {
    pLeft = fCurrentDatabaseEntry.NSLeft;
    pRight = fCurrentDatabaseEntry.NSRight;
  } else if (fLevel.InPart(0) && fFolder) {
    pLeft = fFolder->NSLeft;
    pRight = fFolder->NSRight;
  } else {
    pLeft = pRight = -1; // a file: no folder range
  }
}

namespace {

Ref<ICustomAssocSizeArray> SizeArray(TSQLiteConnection& pConnection, const TSnapshotStatement& pStatement,
                                     const Ref<TCustomAssocSizeArray>& pArray, bool pNilWithoutKeys)
{
  TSQLiteQueryPtr lRows = Open(pConnection, pStatement);
  if (pNilWithoutKeys && !lRows->Eof() && lRows->FieldIsNull(0))
    return nullptr;
  for (; !lRows->Eof(); lRows->Next()) {
    const Ref<TBasicSizeData> lSizes = Make<TBasicSizeData>();
    lSizes->SetSize(lRows->FieldAsInteger(1));
    lSizes->SetAllocated(lRows->FieldAsInteger(2));
    lSizes->SetFiles(lRows->FieldAsInteger(3));
    pArray->Add(lRows->FieldAsString(0), Ref<IBasicSizeData>(lSizes));
  }
  return Ref<ICustomAssocSizeArray>(pArray);
}

} // namespace

Ref<ICustomAssocSizeArray> TSQLiteEnumerator::GetExtensionSizeArray()
{
  const Ref<TExtensionSizeArray> lArray = Make<TExtensionSizeArray>();
  int64_t lLeft = 0, lRight = 0;
  GetRange(lLeft, lRight);
  if (lLeft < 0) {
    const Ref<TBasicSizeData> lSizes = Make<TBasicSizeData>();
    lSizes->SetSize(fFile->Size);
    lSizes->SetAllocated(fFile->Allocated);
    lSizes->SetFiles(1);
    lArray->Add(fFile->FileType, Ref<IBasicSizeData>(lSizes));
    return Ref<ICustomAssocSizeArray>(lArray);
  }
  return SizeArray(Connection(), GetExtensionTotalsSQL(lLeft, lRight), lArray, false);
}

Ref<ICustomAssocSizeArray> TSQLiteEnumerator::GetUserSizeArray()
{
  if (!fShared->HasOwners)
    return nullptr;
  const Ref<TUserSizeArray> lArray = Make<TUserSizeArray>();
  int64_t lLeft = 0, lRight = 0;
  GetRange(lLeft, lRight);
  if (lLeft < 0) {
    const Ref<TBasicSizeData> lSizes = Make<TBasicSizeData>();
    lSizes->SetSize(fFile->Size);
    lSizes->SetAllocated(fFile->Allocated);
    lSizes->SetFiles(1);
    lArray->Add(fFile->Owner, Ref<IBasicSizeData>(lSizes));
    return Ref<ICustomAssocSizeArray>(lArray);
  }
  return SizeArray(Connection(), GetOwnerTotalsSQL(lLeft, lRight), lArray, true);
}

Ref<IFileAgeDistribution> TSQLiteEnumerator::GetFileAgeDistribution(const Ref<IFileAges>& pFileAges,
                                                                    TDateType pDateType)
{
  QString lColumn;
  switch (pDateType) {
  case dtLastAccess: lColumn = QStringLiteral("LASTACCESSED_TIME"); break;
  case dtLastChange: lColumn = QStringLiteral("LASTMODIFIED_TIME"); break;
  case dtCreation: lColumn = QStringLiteral("CREATION_TIME"); break;
  default: return nullptr;
  }
  if (!pFileAges)
    return nullptr;
  const Ref<TFileAgeDistribution> lDistribution = Make<TFileAgeDistribution>(pFileAges);
  if (OnFile()) {
    const Ref<TBasicSizeData> lSizes = Make<TBasicSizeData>();
    lSizes->SetSize(fFile->Size);
    lSizes->SetAllocated(fFile->Allocated);
    lSizes->SetFiles(1);
    lDistribution->AddFile(Ref<IHierarchicalBase>(this), pDateType, Ref<IMetaDataFormatter>(lSizes));
    return Ref<IFileAgeDistribution>(lDistribution);
  }
  // Interval 0 holds the dates from its bound on, each later one those before the bound
  // of the one before it and from its own, the last all before the bound of the one
  // before it.
  const int lCount = pFileAges->GetCount();
  for (int i = 0; i < lCount; ++i) {
    const TDateTime lBefore = i > 0 ? pFileAges->FileAgeFromNow(i - 1) : 0;
    const TDateTime lFrom = i == 0 || i < lCount - 1 ? pFileAges->FileAgeFromNow(i) : 0;
    const TSnapshotTotals lTotals = GetDateWindowTotals(lColumn, lBefore, lFrom);
    if (lTotals.Files == 0)
      continue;
    const Ref<TBasicSizeData> lSizes = Make<TBasicSizeData>();
    lSizes->SetSize(lTotals.Size);
    lSizes->SetAllocated(lTotals.Allocated);
    lSizes->SetFiles(lTotals.Files);
    lDistribution->GetItem(i)->Add(Ref<IBasicSizeData>(lSizes));
  }
  return Ref<IFileAgeDistribution>(lDistribution);
}

TSnapshotTotals TSQLiteEnumerator::GetDateWindowTotals(const QString& pDateColumn, TDateTime pBefore, TDateTime pFrom)
{
  int64_t lLeft = 0, lRight = 0;
  GetRange(lLeft, lRight);
  TSnapshotTotals lTotals;
  if (lLeft < 0)
    return lTotals;
  TSQLiteQueryPtr lRow =
      Open(Connection(), GetDateWindowTotalsSQL(lLeft, lRight, pDateColumn,
                                                pBefore != 0 ? TDateUtils::ToSQLString(pBefore) : QString(),
                                                pFrom != 0 ? TDateUtils::ToSQLString(pFrom) : QString()));
  if (!lRow->Eof() && !lRow->FieldIsNull(0))
    lTotals = {lRow->FieldAsInteger(0), lRow->FieldAsInteger(1), lRow->FieldAsInteger(2)};
  return lTotals;
}

QList<Ref<TSQLiteEnumerator>> TSQLiteEnumerator::CreateTopFiles(int pMaximum, bool pUseSizeOnStorage)
{
  QList<Ref<TSQLiteEnumerator>> lResult;
  int64_t lLeft = 0, lRight = 0;
  GetRange(lLeft, lRight);
  if (lLeft < 0)
    return lResult;
  QList<std::pair<int64_t, int64_t>> lFiles;
  {
    TSQLiteQueryPtr lRows = Open(
        Connection(),
        GetTopFilesSQL(lLeft, lRight,
                       pUseSizeOnStorage ? QStringLiteral("ALLOCATED_SIZE") : QStringLiteral("REAL_SIZE"), pMaximum));
    for (; !lRows->Eof(); lRows->Next())
      lFiles.append({lRows->FieldAsInteger(0), lRows->FieldAsInteger(1)});
  }
  for (const auto& [lFileId, lFolderId] : lFiles) {
    TSQLiteQueryPtr lFolder = Open(Connection(), GetSelectFolderEntrySQL(lFolderId));
    if (lFolder->Eof())
      continue; // a row whose folder is gone is left out
    const THierarchicalDatabaseEntry lEntry = EntryOf(*lFolder);
    lFolder.reset();
    const Ref<TSQLiteEnumerator> lEnumerator =
        Make<TSQLiteEnumerator>(fShared->Connections->Acquire(), lEntry, fShared, QList<int64_t>{}, GetOptions());
    if (lEnumerator->LocateFile(lFileId))
      lResult.append(lEnumerator);
  }
  return lResult;
}

QList<Ref<IHierarchicalBase>> TSQLiteEnumerator::CreateTopSizeList(int pMaximum, bool pUseSizeOnStorage)
{
  QList<Ref<IHierarchicalBase>> lItems;
  for (const Ref<TSQLiteEnumerator>& lFile : CreateTopFiles(pMaximum, pUseSizeOnStorage))
    lItems.append(Ref<IHierarchicalBase>(lFile));
  return lItems;
}

bool TSQLiteEnumerator::LocateFile(int64_t pFileId)
{
  EnsureOpen();
  fLevel.EnterPart(1);
  for (; !fFilesQuery->Eof(); fFilesQuery->Next())
    if (fFilesQuery->FieldAsInteger(0) == pFileId) {
      // A row that is not of the tree is not stood on.
      if (!ReadFileRow() || fFile->Id != pFileId)
        return false;
      LoadItemMetaData();
      return true;
    }
  return false;
}
