#include "exporting/Qiv.Hierarchical.Exporting.SQLite.h"

#include "core/composition/Qiv.ServiceLocator.h"
#include "core/database/Qiv.VizoZorerEvorizizuz.DB.SQLite.Utils.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Version.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/threading/Qiv.Progress.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Qiv.ScanRoots.Interfaces.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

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

// A file time as the stored date: the local date and time as days since 1899-12-30.
QString DateText(TQivFileTime pTime)
{
  if (!pTime.IsValid())
    return QStringLiteral("0");
  return TDateUtils::ToSQLString(pTime.ToLocalDateTime());
}

QVariant Integer(int64_t pValue)
{
  return QVariant::fromValue<qlonglong>(pValue);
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

void TCustomSQLiteExport::RunStatement(TSQLiteQuery& pQuery, const TSQLiteValues& pValues)
{
  TQIVSQLiteDatabase::RunPreparedQuery(pQuery, pValues, true);
}

void TCustomSQLiteExport::Initialize()
{
  TFileExport::Initialize();
  fParentFolders.clear();
  fMetaDataIds.clear();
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
      TSQLiteValues lValues{Integer(fCurrentFileId), lElement->GetObjectName(), Integer(lParent), Integer(lParent)};
      const TSQLiteValues lCommon = CommonValues(lElement, lColumns);
      // FILES: creation, size, allocated, access, change, owner, attributes, type.
      lValues << lCommon[0] << lCommon[1] << lCommon[2] << lCommon[3] << lCommon[4] << lCommon[5] << lCommon[6]
              << lElement->GetFormattedString(Own(vt_Extension));
      RunStatement(*fInsertFileQuery, lValues);
      WriteItemMetaData(lElement, fCurrentFileId, lColumns, *fInsertFileMetaDataQuery);
    } else {
      ++fCurrentNSLeftValue;
      const TSQLiteValues lCommon = CommonValues(lElement, lColumns);
      // FOLDERS: ids, name, size, allocated, counts, creation, access, change, owner,
      // attributes, path.
      TSQLiteValues lValues{Integer(fCurrentNSLeftValue),
                            Integer(ParentNumber(lElement)),
                            Integer(fCurrentNSLeftValue),
                            Integer(fCurrentNSLeftValue),
                            lElement->GetObjectName(),
                            lCommon[1],
                            lCommon[2],
                            Integer(lElement->GetPlainValue(Own(vt_Files))),
                            Integer(lElement->GetPlainValue(Own(vt_Folders))),
                            lCommon[0],
                            lCommon[3],
                            lCommon[4],
                            lCommon[5],
                            lCommon[6],
                            lElement->GetFullPath()};
      RunStatement(*fInsertFolderQuery, lValues);
      WriteItemMetaData(lElement, fCurrentNSLeftValue, lColumns, *fInsertFolderMetaDataQuery);
      if (lElement->GetHierarchicalObjectType() == htFolder)
        fParentFolders.insert(lElement.get(), fCurrentNSLeftValue);
    }
  } catch (...) {
    fFailed = true;
    throw;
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
  RunStatement(*fInsertRootMetaDataQuery, {Integer(pColumn.Column.pid), pColumn.Column.fmtid.ToString(),
                                           pValue.isNull() ? QStringLiteral("") : pValue});
}

void TCustomSQLiteExport::InsertMetaData(int pId, const TShellColumnId& pColumn)
{
  RunStatement(*fInsertMetaDataQuery, {pId, Integer(pColumn.Column.pid), pColumn.Column.fmtid.ToString()});
  fMetaDataIds.insert(pColumn, pId);
}

TSQLiteValues TCustomSQLiteExport::CommonValues(const Ref<IHierarchicalElement>& pElement,
                                                const QList<Ref<IColumn>>& pColumns) const
{
  // Creation date: "0" unless the time lies after the epoch of the date form.
  const TQivFileTime lCreation(pElement->GetPlainValue(Own(vt_CreationDate)));
  const QString lCreationText = lCreation.IsValid() && static_cast<TDateTime>(lCreation.ToUTCDateTime()) > 0
                                    ? TDateUtils::ToSQLString(lCreation.ToLocalDateTime())
                                    : QStringLiteral("0");
  QVariant lOwner; // NULL unless the owner column is exported
  for (const Ref<IColumn>& lColumn : pColumns)
    if (lColumn->GetMetaData() == Own(vt_Owner)) {
      lOwner = pElement->GetFormattedString(Own(vt_Owner));
      if (lOwner.toString().isNull())
        lOwner = QStringLiteral("");
      break;
    }
  return {lCreationText,
          Integer(pElement->GetPlainValue(Own(vt_Size))),
          Integer(pElement->GetPlainValue(Own(vt_Allocated))),
          DateText(TQivFileTime(pElement->GetPlainValue(Own(vt_LastAccess)))),
          DateText(TQivFileTime(pElement->GetPlainValue(Own(vt_LastChange)))),
          lOwner,
          Integer(static_cast<uint32_t>(pElement->GetAttributes()))};
}

void TCustomSQLiteExport::WriteItemMetaData(const Ref<IHierarchicalElement>& pElement, int64_t pKey,
                                            const QList<Ref<IColumn>>& pColumns, TSQLiteQuery& pQuery)
{
  for (const Ref<IColumn>& lColumn : pColumns) {
    const TShellColumnId lId = lColumn->GetMetaData();
    if (IsTableColumn(lId))
      continue;
    QString lValue =
        IsItemNumericColumn(lId) ? PlainText(pElement->GetPlainValue(lId)) : pElement->GetFormattedString(lId);
    RunStatement(pQuery, {Integer(pKey), fMetaDataIds.value(lId, 0), lValue.isNull() ? QStringLiteral("") : lValue});
  }
  if (fSaveComparedGrowth)
    RunStatement(pQuery, {Integer(pKey), fMetaDataIds.value(Own(vt_SizeChange), 0),
                          PlainText(pElement->GetPlainValue(Own(vt_SizeChange)))});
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
    RunStatement(*fUpdateNSRightQuery, {Integer(fCurrentNSLeftValue), Integer(lParentNumber)});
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
    TQIVSQLiteDatabase::ExecuteQuery(QStringLiteral("VACUUM;"), *fConnection);
    TQIVSQLiteDatabase::CloseConnection(fConnection);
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
