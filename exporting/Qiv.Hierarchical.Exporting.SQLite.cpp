#include "exporting/Qiv.Hierarchical.Exporting.SQLite.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.Utils.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Version.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/threading/Qiv.Progress.h"
#include "core/time/Qiv.DateUtils.h"
#include "core/time/Qiv.FormatSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

TShellColumnId Own(TViewType pViewType)
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

constexpr TShellColumnId cVolumeFreeSpace{TShellColumns::Fmt_Volume, 2};

bool IsOneOf(const TShellColumnId& pColumn, std::initializer_list<TViewType> pTypes)
{
  for (TViewType lType : pTypes)
    if (Own(lType) == pColumn)
      return true;
  return false;
}

// The columns that have table columns of their own.
bool IsTableColumn(const TShellColumnId& pColumn)
{
  return IsOneOf(pColumn, {vt_Name, vt_Size, vt_Allocated, vt_Files, vt_Folders, vt_CreationDate, vt_LastAccess,
                           vt_LastChange, vt_Owner, vt_Attributes, vt_Extension, vt_DisplayPath});
}

// The item columns stored as the decimal text of their plain value.
bool IsItemNumericColumn(const TShellColumnId& pColumn)
{
  return pColumn == cVolumeFreeSpace || IsOneOf(pColumn, {vt_SizeChange, vt_Error, vt_Percent, vt_CompressionRate,
                                                          vt_AverageFileSize, vt_CDSize, vt_ADS});
}

bool IsRootNumericColumn(const TShellColumnId& pColumn)
{
  return pColumn == Own(vt_Allocated) || pColumn == cVolumeFreeSpace || pColumn == RootExcludedObjectsColumn ||
         pColumn == RootStateColumn;
}

QString PlainText(int64_t pValue)
{
  return pValue == NoPlainValue ? QString() : QString::number(pValue);
}

// A file time as the stored date: the local date and time as days since 1899-12-30, in
// the text of TDateUtils::ToSQLString (which the engine stores as REAL).
QString DateText(TQivFileTime pTime)
{
  if (!pTime.IsValid())
    return QStringLiteral("0");
  return TDateUtils::ToSQLString(pTime.ToLocalDateTime());
}

// DateText bound to marker pIndex, without a QString on the way (a text per date and row).
void BindDate(TSQLiteQuery& pQuery, int pIndex, TQivFileTime pTime)
{
  if (!pTime.IsValid()) {
    pQuery.BindUtf8(pIndex, "0");
    return;
  }
  char lText[cFloatTextSize];
  pQuery.BindUtf8(pIndex, std::string_view(lText, size_t(FloatToGeneralAscii(pTime.ToLocalDateTime(), lText))));
}

// The creation date: "0" unless it lies after the epoch of the date form.
void BindCreationDate(TSQLiteQuery& pQuery, int pIndex, TQivFileTime pTime)
{
  if (pTime.IsValid() && static_cast<TDateTime>(pTime.ToUTCDateTime()) > 0)
    BindDate(pQuery, pIndex, pTime);
  else
    pQuery.BindUtf8(pIndex, "0");
}

// A text that may be null from its source: stored as an empty text.
void BindNotNullText(TSQLiteQuery& pQuery, int pIndex, const QString& pText)
{
  pQuery.BindText(pIndex, pText); // a null QString binds as an empty text
}

// Writes the file's data through to the storage; raises EInOutError when that fails.
void SyncFile(const QString& pPath)
{
  int lHandle = -1;
  if (const uint32_t lCode = TFile::TryOpenRegularFile(pPath, lHandle); lCode != 0)
    throw EOSError::CreateFromCodeWithInfo(lCode, pPath);
  const int lResult = ::fsync(lHandle);
  const int lError = errno;
  ::close(lHandle);
  if (lResult != 0)
    throw EInOutError(QStringLiteral("The snapshot \"%1\" cannot be written: %2")
                          .arg(pPath, QString::fromLocal8Bit(std::strerror(lError))));
}

} // namespace

TCustomSQLiteExport::TCustomSQLiteExport(const QString& pFilePath)
    : TFileExport(pFilePath)
{
}

TCustomSQLiteExport::TCustomSQLiteExport(const QVariantList& pArguments)
    : TCustomSQLiteExport(pArguments.value(0).toString())
{
}

TCustomSQLiteExport::~TCustomSQLiteExport()
{
  Abandon();
}

void TCustomSQLiteExport::PerformExport(const TExportSettings& pExportSettings)
{
  // A snapshot is the tree itself: written from its root folder down, never from the
  // rows a presenter shows.
  TExportSettings lSettings = pExportSettings;
  lSettings.Presenter.clear();
  try {
    TFileExport::PerformExport(lSettings);
    if (fConnection && !fFinished)
      // A run that never reached the end of its list (nothing to export, or cancelled
      // before) leaves the target as it was.
      Abandon();
  } catch (...) {
    Abandon();
    throw;
  }
}

void TCustomSQLiteExport::Dispose()
{
  TFileExport::Dispose();
  Abandon();
}

void TCustomSQLiteExport::RunStatement(TSQLiteQuery& pQuery)
{
  pQuery.Execute();
}

void TCustomSQLiteExport::Initialize()
{
  TFileExport::Initialize();
  fParentFolders.clear();
  fMetaDataIds.clear();
  fNotedColumns.clear();
  fFailed = false;
  fFinished = false;
  fRootWritten = false;
  // The snapshot is written beside the target and replaces it only when complete; the
  // medium's append setting does not apply to snapshots.
  const QFileInfo lTarget(fFilePath);
  TFile::ForceDirectories(lTarget.absolutePath());
  {
    QTemporaryFile lTemporary(lTarget.absolutePath() + QStringLiteral("/.") + lTarget.fileName() +
                              QStringLiteral(".XXXXXX.tmp"));
    lTemporary.setAutoRemove(false);
    if (!lTemporary.open())
      throw EInOutError(QStringLiteral("The temporary file for \"%1\" cannot be created: %2")
                            .arg(fFilePath, lTemporary.errorString()));
    fTemporaryPath = lTemporary.fileName();
  }
  try {
    fConnection = TQIVSQLiteDatabase::ConnectToDatabase(fTemporaryPath, false, true);
    // The temporary file is nobody's until it is renamed over the target: a crash or a
    // failed write leaves the former target as it was, whatever state the temporary file
    // is in. So the journal stays in memory (a rollback still works) and nothing is synced
    // while writing; the finished file is synced once before the rename.
    TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF"),
                                     *fConnection);
    PrepareTables();
    fCurrentNSLeftValue = 0;
    fCurrentFileId = 0;
    fTransaction = std::make_unique<TSQLiteTransaction>(*fConnection);
    PrepareQueries();
  } catch (...) {
    Abandon();
    throw;
  }
}

void TCustomSQLiteExport::PrepareTables()
{
  for (int i = SnapshotTableCount - 1; i >= 0; --i) {
    const auto lTable = static_cast<TSnapshotTable>(i);
    const QString lName = TSnapshotTableHelper::TableName(lTable);
    if (TQIVSQLiteDatabase::CheckTableExists(lName, *fConnection)) {
      TQIVSQLiteDatabase::ExecuteQuery(TQIVSQLiteDatabase::GetDeleteSQL(lName, QStringLiteral("1=1")), *fConnection);
      const QString lDrop = TSnapshotTableHelper::DropIndexSQL(lTable);
      if (!lDrop.isEmpty())
        TQIVSQLiteDatabase::ExecuteQuery(lDrop, *fConnection);
    } else
      TQIVSQLiteDatabase::ExecuteQuery(TSnapshotTableHelper::CreateTableSQL(lTable), *fConnection);
  }
}

void TCustomSQLiteExport::PrepareQueries()
{
  fInsertRootMetaDataQuery = TQIVSQLiteDatabase::PrepareQuery(GetInsertRootMetaDataSQL(), *fConnection);
  fInsertFolderQuery = TQIVSQLiteDatabase::PrepareQuery(GetInsertFolderSQL(), *fConnection);
  fInsertFileQuery = TQIVSQLiteDatabase::PrepareQuery(GetInsertFileSQL(), *fConnection);
  fUpdateNSRightQuery = TQIVSQLiteDatabase::PrepareQuery(GetUpdateNSRightSQL(), *fConnection);
  fInsertMetaDataQuery = TQIVSQLiteDatabase::PrepareQuery(GetInsertMetaDataSQL(), *fConnection);
  fInsertFolderMetaDataQuery = TQIVSQLiteDatabase::PrepareQuery(GetInsertFolderMetaDataSQL(), *fConnection);
  fInsertFileMetaDataQuery = TQIVSQLiteDatabase::PrepareQuery(GetInsertFileMetaDataSQL(), *fConnection);
}

void TCustomSQLiteExport::ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags&,
                                      const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>&)
{
  if (fFailed || !fConnection)
    return;
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pItem);
  if (!lElement)
    throw EInvalidCast(QStringLiteral("Interface not supported"));
  const QList<Ref<IColumn>> lColumns = VisibleColumns(pColumns);
  NoteColumns(lColumns);
  try {
    // The root information and the column dictionary come with the first element, also
    // when the export starts below the root folder: the value rows always name their
    // column.
    if (!fRootWritten) {
      fRootWritten = true;
      WriteRoot(lElement, lColumns);
    }
    if (lElement->GetHierarchicalObjectType() == htFile) {
      ++fCurrentFileId;
      const int64_t lParent = ParentNumber(lElement);
      TSQLiteQuery& lQuery = *fInsertFileQuery;
      // FILES: id, name, parent, parent's left end, then the common columns, then the type.
      lQuery.BindInteger(1, fCurrentFileId);
      BindNotNullText(lQuery, 2, lElement->GetObjectName());
      lQuery.BindInteger(3, lParent);
      lQuery.BindInteger(4, lParent);
      BindCommonValues(lElement, lQuery, {5, 6, 7, 8, 9, 10, 11});
      BindNotNullText(lQuery, 12, lElement->GetFormattedString(Own(vt_Extension)));
      RunStatement(lQuery);
      WriteItemMetaData(lElement, fCurrentFileId, lColumns, *fInsertFileMetaDataQuery);
    } else {
      ++fCurrentNSLeftValue;
      TSQLiteQuery& lQuery = *fInsertFolderQuery;
      // FOLDERS: ids, name, size, allocated, counts, creation, access, change, owner,
      // attributes, path.
      lQuery.BindInteger(1, fCurrentNSLeftValue);
      lQuery.BindInteger(2, ParentNumber(lElement));
      lQuery.BindInteger(3, fCurrentNSLeftValue);
      lQuery.BindInteger(4, fCurrentNSLeftValue);
      BindNotNullText(lQuery, 5, lElement->GetObjectName());
      lQuery.BindInteger(8, lElement->GetPlainValue(Own(vt_Files)));
      lQuery.BindInteger(9, lElement->GetPlainValue(Own(vt_Folders)));
      BindCommonValues(lElement, lQuery, {10, 6, 7, 11, 12, 13, 14});
      BindNotNullText(lQuery, 15, lElement->GetFullPath());
      RunStatement(lQuery);
      WriteItemMetaData(lElement, fCurrentNSLeftValue, lColumns, *fInsertFolderMetaDataQuery);
      if (lElement->GetHierarchicalObjectType() == htFolder)
        fParentFolders.insert(lElement.get(), fCurrentNSLeftValue);
    }
  } catch (...) {
    fFailed = true;
    throw;
  }
}

void TCustomSQLiteExport::NoteColumns(const QList<Ref<IColumn>>& pColumns)
{
  if (pColumns.constData() == fNotedColumns.constData() && pColumns.size() == fNotedColumns.size())
    return;
  fNotedColumns = pColumns; // held, so that its data cannot come again for another list
  fOwnerExported = false;
  fHasValueColumns = false;
  for (const Ref<IColumn>& lColumn : pColumns) {
    const TShellColumnId lId = lColumn->GetMetaData();
    fOwnerExported = fOwnerExported || lId == Own(vt_Owner);
    fHasValueColumns = fHasValueColumns || !IsTableColumn(lId);
  }
}

void TCustomSQLiteExport::WriteRoot(const Ref<IHierarchicalElement>& pElement, const QList<Ref<IColumn>>& pColumns)
{
  const Ref<IHierarchicalRoot> lRoot = pElement->GetRoot();
  if (lRoot) {
    WriteRootMetaData(lRoot, Own(vt_Name));
    WriteRootMetaData(lRoot, Own(vt_PathDelimiter));
    InsertRootMetaData(RootScanTimeColumn, DateText(TQivFileTime(lRoot->GetPlainValue(RootScanTimeColumn))));
    for (const TShellColumnId& lColumn : {Own(vt_Allocated), cVolumeFreeSpace, Own(vt_Files), Own(vt_ProtocolPrefix),
                                          RootExpressionXmlColumn, RootExcludedObjectsColumn, RootStateColumn})
      WriteRootMetaData(lRoot, lColumn);
    InsertRootMetaData(Own(vt_Version), TVersion::GetFileInfo(fiFileVersion, QString()));
    fSaveComparedGrowth = (lRoot->GetState() & 0x80) != 0;
  }
  int lNumber = 0;
  for (const Ref<IColumn>& lColumn : pColumns) {
    const TShellColumnId lId = lColumn->GetMetaData();
    if (fMetaDataIds.contains(lId))
      continue; // one dictionary row per column (the pair is unique)
    InsertMetaData(++lNumber, lId);
    if (lId == Own(vt_SizeChange))
      fSaveComparedGrowth = false;
  }
  if (fSaveComparedGrowth && !fMetaDataIds.contains(Own(vt_SizeChange)))
    InsertMetaData(++lNumber, Own(vt_SizeChange));
}

void TCustomSQLiteExport::WriteRootMetaData(const Ref<IHierarchicalRoot>& pRoot, const TShellColumnId& pColumn)
{
  InsertRootMetaData(pColumn, IsRootNumericColumn(pColumn) ? PlainText(pRoot->GetPlainValue(pColumn))
                                                           : pRoot->GetFormattedString(pColumn));
}

void TCustomSQLiteExport::InsertRootMetaData(const TShellColumnId& pColumn, const QString& pValue)
{
  TSQLiteQuery& lQuery = *fInsertRootMetaDataQuery;
  lQuery.BindInteger(1, pColumn.Column.pid);
  lQuery.BindText(2, pColumn.Column.fmtid.ToString());
  BindNotNullText(lQuery, 3, pValue);
  RunStatement(lQuery);
}

void TCustomSQLiteExport::InsertMetaData(int pId, const TShellColumnId& pColumn)
{
  TSQLiteQuery& lQuery = *fInsertMetaDataQuery;
  lQuery.BindInteger(1, pId);
  lQuery.BindInteger(2, pColumn.Column.pid);
  lQuery.BindText(3, pColumn.Column.fmtid.ToString());
  RunStatement(lQuery);
  fMetaDataIds.insert(pColumn, pId);
}

void TCustomSQLiteExport::BindCommonValues(const Ref<IHierarchicalElement>& pElement, TSQLiteQuery& pQuery,
                                           const TCommonMarkers& pMarkers) const
{
  BindCreationDate(pQuery, pMarkers.Creation, TQivFileTime(pElement->GetPlainValue(Own(vt_CreationDate))));
  pQuery.BindInteger(pMarkers.Size, pElement->GetPlainValue(Own(vt_Size)));
  pQuery.BindInteger(pMarkers.Allocated, pElement->GetPlainValue(Own(vt_Allocated)));
  BindDate(pQuery, pMarkers.Access, TQivFileTime(pElement->GetPlainValue(Own(vt_LastAccess))));
  BindDate(pQuery, pMarkers.Change, TQivFileTime(pElement->GetPlainValue(Own(vt_LastChange))));
  // NULL unless the owner column is exported.
  if (fOwnerExported)
    BindNotNullText(pQuery, pMarkers.Owner, pElement->GetFormattedString(Own(vt_Owner)));
  else
    pQuery.BindNull(pMarkers.Owner);
  pQuery.BindInteger(pMarkers.Attributes, static_cast<uint32_t>(pElement->GetAttributes()));
}

void TCustomSQLiteExport::WriteItemMetaData(const Ref<IHierarchicalElement>& pElement, int64_t pKey,
                                            const QList<Ref<IColumn>>& pColumns, TSQLiteQuery& pQuery)
{
  if (!fHasValueColumns && !fSaveComparedGrowth)
    return;
  for (const Ref<IColumn>& lColumn : pColumns) {
    const TShellColumnId lId = lColumn->GetMetaData();
    if (IsTableColumn(lId))
      continue;
    pQuery.BindInteger(1, pKey);
    pQuery.BindInteger(2, fMetaDataIds.value(lId, 0));
    BindNotNullText(pQuery, 3,
                    IsItemNumericColumn(lId) ? PlainText(pElement->GetPlainValue(lId))
                                             : pElement->GetFormattedString(lId));
    RunStatement(pQuery);
  }
  if (fSaveComparedGrowth) {
    pQuery.BindInteger(1, pKey);
    pQuery.BindInteger(2, fMetaDataIds.value(Own(vt_SizeChange), 0));
    BindNotNullText(pQuery, 3, PlainText(pElement->GetPlainValue(Own(vt_SizeChange))));
    RunStatement(pQuery);
  }
}

int64_t TCustomSQLiteExport::ParentNumber(const Ref<IHierarchicalElement>& pElement) const
{
  const Ref<IHierarchicalElement> lParent = pElement->GetParent();
  if (!lParent)
    return 0;
  const auto lFound = fParentFolders.constFind(lParent.get());
  if (lFound != fParentFolders.constEnd())
    return lFound.value();
  if (pElement->GetHierarchicalObjectType() != htFile)
    return 0;
  // The files of a "[Files]" node belong to the node's folder.
  const Ref<IHierarchicalElement> lGrandParent = lParent->GetParent();
  return lGrandParent ? fParentFolders.value(lGrandParent.get(), 0) : 0;
}

void TCustomSQLiteExport::EndLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags&)
{
  if (fFailed || !fConnection)
    return;
  const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(pElement);
  if (!lElement || !lElement->IsFolder())
    return;
  try {
    const Ref<IHierarchicalElement> lParent = lElement->GetParent();
    const int64_t lParentNumber = lParent ? fParentFolders.value(lParent.get(), 0) : 0;
    fUpdateNSRightQuery->BindInteger(1, fCurrentNSLeftValue);
    fUpdateNSRightQuery->BindInteger(2, lParentNumber);
    RunStatement(*fUpdateNSRightQuery);
  } catch (...) {
    fFailed = true;
    throw;
  }
  fParentFolders.remove(lElement.get());
}

void TCustomSQLiteExport::EndList(const Ref<IViewTypeColumns>&)
{
  if (fFailed || !fConnection || IsCanceled())
    return; // rolled back by PerformExport: the former target stays
  try {
    for (int i = SnapshotTableCount - 1; i >= 0; --i) {
      const QString lIndexes = TSnapshotTableHelper::CreateIndexSQL(static_cast<TSnapshotTable>(i));
      if (!lIndexes.isEmpty())
        TQIVSQLiteDatabase::ExecuteQuery(lIndexes, *fConnection);
    }
    CloseQueries();
    fTransaction->Commit();
    fTransaction.reset();
    // The file is compacted once the rows are in. Written once from empty (rows appended,
    // indexes built afterwards), it holds no unused page: a VACUUM would then copy the
    // whole file twice to a file of the same pages and rows.
    bool lCompact = false;
    {
      const TSQLiteQueryPtr lFreePages =
          TQIVSQLiteDatabase::OpenQuery(QStringLiteral("PRAGMA freelist_count"), *fConnection);
      lCompact = !lFreePages->Eof() && lFreePages->FieldAsInteger(0) > 0;
    }
    if (lCompact)
      TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("VACUUM;"), *fConnection);
    TQIVSQLiteDatabase::CloseConnection(fConnection);
    SyncFile(fTemporaryPath);
    // A replaced snapshot keeps its permissions; a new one stays private to its owner (a
    // listing of the user's files).
    if (TFile::Exists(fFilePath))
      QFile::setPermissions(fTemporaryPath, QFile::permissions(fFilePath));
    TFileMoveOptions lMove = TFileMoveOptions::Default();
    lMove.MoveFlags = MOVEFILE_REPLACE_EXISTING;
    lMove.TakeOwnershipOnAccessDenied = false;
    TFile::Move(fTemporaryPath, fFilePath, lMove);
    fTemporaryPath.clear();
    fFinished = true;
  } catch (...) {
    fFailed = true;
    throw;
  }
}

void TCustomSQLiteExport::CloseQueries() noexcept
{
  for (TSQLiteQueryPtr* lQuery :
       {&fInsertRootMetaDataQuery, &fInsertFolderQuery, &fInsertFileQuery, &fUpdateNSRightQuery, &fInsertMetaDataQuery,
        &fInsertFolderMetaDataQuery, &fInsertFileMetaDataQuery})
    lQuery->reset();
}

void TCustomSQLiteExport::Abandon() noexcept
{
  CloseQueries();
  fTransaction.reset(); // rolls back what is not committed
  fConnection.reset();
  if (!fTemporaryPath.isEmpty()) {
    for (const QString& lSuffix : {QString(), QStringLiteral("-journal")})
      if (TFile::Exists(fTemporaryPath + lSuffix))
        TFile::TryDelete(fTemporaryPath + lSuffix, false);
    fTemporaryPath.clear();
  }
}

void RegisterSQLiteExporter()
{
  TQivGlobalContainer::RegisterType<IExportMaster, TCustomSQLiteExport>(QStringLiteral("sqlite"));
}
