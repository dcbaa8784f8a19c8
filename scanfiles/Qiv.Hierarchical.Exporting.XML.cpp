#include "scanfiles/Qiv.Hierarchical.Exporting.XML.h"

#include "classification/Qiv.FileAge.h"
#include "classification/Qiv.PatternMatching.Interfaces.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Version.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/threading/Qiv.Progress.h"
#include "core/time/Qiv.DateUtils.h"
#include "model/Korvalin.Folder.Interfaces.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.AssocSizeArray.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "model/Qiv.SizeData.h"
#include "platform/Platform.Errors.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>

namespace {

TShellColumnId Own(TViewType pViewType)
{
  return TViewTypeHelper::ToMetaData(pViewType);
}

constexpr TShellColumnId cVolumeCapacityColumn{TShellColumns::Fmt_Volume, 3};
constexpr TShellColumnId cVolumeFreeSpaceColumn{TShellColumns::Fmt_Volume, 2};
constexpr TDateType cNoFileAges = TDateType(4);

QString Bool(bool pValue)
{
  return pValue ? QStringLiteral("-1") : QStringLiteral("0");
}

QString Number(int64_t pValue)
{
  return QString::number(pValue);
}

bool IsOneOf(const TShellColumnId& pColumn, std::initializer_list<TViewType> pTypes)
{
  return std::any_of(pTypes.begin(), pTypes.end(), [&](TViewType lType) { return Own(lType) == pColumn; });
}

bool HasZipExtension(const QString& pPath)
{
  return pPath.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive);
}

// A name beside pTarget that nobody else uses: "." + the target's name + a random part.
QString TemporaryNameBeside(const QString& pTarget)
{
  const qsizetype lSlash = pTarget.lastIndexOf(QLatin1Char('/'));
  const QString lFolder = lSlash >= 0 ? pTarget.left(lSlash + 1) : QString();
  const QString lName = lSlash >= 0 ? pTarget.mid(lSlash + 1) : pTarget;
  return lFolder + QLatin1Char('.') + lName + QLatin1Char('.') +
         QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".tmp");
}

void TryDelete(const QString& pPath)
{
  if (pPath.isEmpty())
    return;
  try {
    if (TFile::Exists(pPath))
      TFile::TryDelete(pPath, false);
  } catch (const Exception&) {
  }
}

// Renames pFrom over pTo (one step on one file system).
void ReplaceFile(const QString& pFrom, const QString& pTo)
{
  TFileMoveOptions lOptions;
  lOptions.MoveFlags = MOVEFILE_REPLACE_EXISTING;
  lOptions.CreateTargetFolder = false;
  lOptions.TakeOwnershipOnAccessDenied = false;
  TFile::Move(pFrom, pTo, lOptions);
}

} // namespace

// ---- construction ------------------------------------------------------------------------------

TCustomXMLExport::TCustomXMLExport(const QString& pFilePath)
    : TFileExport(pFilePath)
{
}

TCustomXMLExport::TCustomXMLExport(const QVariantList& pArguments)
    : TCustomXMLExport(pArguments.value(0).toString())
{
}

TCustomXMLExport::~TCustomXMLExport()
{
  fStream.reset();
  if (!fDone)
    Discard();
}

// ---- helpers -----------------------------------------------------------------------------------

QString TCustomXMLExport::HTMLEncode(const QString& pText)
{
  QString lResult;
  lResult.reserve(pText.size());
  for (const QChar lChar : pText) {
    switch (lChar.unicode()) {
    case u'&': lResult += QStringLiteral("&amp;"); break;
    case u'"': lResult += QStringLiteral("&quot;"); break;
    case u'<': lResult += QStringLiteral("&lt;"); break;
    case u'>': lResult += QStringLiteral("&gt;"); break;
    default: lResult += lChar;
    }
  }
  return lResult;
}

bool TCustomXMLExport::IsFullExport(const TRecursionLevel& pLevel)
{
  return pLevel.MetaData == Own(vt_DirLevel) && pLevel.Value > 100.0 &&
         pLevel.HierarchicalObjectTypes.Contains(htFolder) &&
         pLevel.HierarchicalObjectTypes.Contains(htFileCollection) && !pLevel.IncludeExpandedOnly;
}

TXMLFileStream& TCustomXMLExport::Stream()
{
  if (!fStream)
    throw EInvalidOperation(QStringLiteral("The XML scan file is not open for writing."));
  return *fStream;
}

// ---- the run -----------------------------------------------------------------------------------

void TCustomXMLExport::Initialize()
{
  TFileExport::Initialize();
  fCompressedXMLFileFullPath = fFilePath;
  fUseZipCompression = HasZipExtension(fFilePath);
  // The XML of an archive is a temporary file of its own; a plain file is written beside
  // its target.
  fTemporaryPath = fUseZipCompression ? TTemporaryFiles::Get(QStringLiteral("xml")) : TemporaryNameBeside(fFilePath);
  fFilePath = fTemporaryPath;
  fStream = std::make_unique<TXMLFileStream>(fTemporaryPath, false, QStringLiteral("UTF-8"));
  fStream->SetVersion(QStringLiteral("1.0"));
  fStream->SetStandAlone(false);
  fStream->SetIndent(true);
  fStream->SetEmptyShortForm(true);
  try {
    fStream->StartDocument();
  } catch (...) {
    fStream.reset();
    Discard();
    throw;
  }
}

void TCustomXMLExport::PerformExport(const TExportSettings& pExportSettings)
{
  try {
    TFileExport::PerformExport(pExportSettings);
    if (IsCanceled())
      Discard();
    else
      Commit();
  } catch (...) {
    fFailed = true;
    fStream.reset();
    Discard();
    throw;
  }
}

void TCustomXMLExport::Commit()
{
  if (fDone)
    return;
  Stream().EndDocument();
  fStream.reset();
  if (!fUseZipCompression) {
    ReplaceFile(fTemporaryPath, fCompressedXMLFileFullPath);
  } else {
    const QString lArchive = TemporaryNameBeside(fCompressedXMLFileFullPath);
    try {
      // The archive routine stores ZIP64 where it is needed, so no size limit applies.
      if (!ZipFiles(QStringList{fTemporaryPath}, lArchive, false, false))
        throw EOSError(
            QStringLiteral("The XML scan file could not be stored in \"%1\".").arg(fCompressedXMLFileFullPath),
            WindowsErrorFromErrno(EIO));
      ReplaceFile(lArchive, fCompressedXMLFileFullPath);
    } catch (...) {
      TryDelete(lArchive);
      throw;
    }
    TryDelete(fTemporaryPath);
  }
  fDone = true;
  fFilePath = fCompressedXMLFileFullPath;
}

void TCustomXMLExport::Discard()
{
  fStream.reset();
  TryDelete(fTemporaryPath);
  fTemporaryPath.clear();
  fDone = true;
  if (!fCompressedXMLFileFullPath.isEmpty())
    fFilePath = fCompressedXMLFileFullPath;
}

void TCustomXMLExport::Dispose()
{
  TFileExport::Dispose();
  if (!fDone && !fTemporaryPath.isEmpty())
    Discard();
  fOpenNodes.clear();
}

void TCustomXMLExport::OrderChildren(QList<Ref<IMetaDataFormatter>>& pRows)
{
  QList<std::pair<QString, Ref<IMetaDataFormatter>>> lNamed;
  lNamed.reserve(pRows.size());
  for (const Ref<IMetaDataFormatter>& lRow : std::as_const(pRows)) {
    const Ref<IHierarchicalBase> lBase = Supports<IHierarchicalBase>(lRow);
    lNamed.append({lBase ? lBase->GetObjectName() : QString(), lRow});
  }
  std::stable_sort(lNamed.begin(), lNamed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (qsizetype i = 0; i < lNamed.size(); ++i)
    pRows[i] = std::move(lNamed[i].second);
}

// ---- nodes -------------------------------------------------------------------------------------

void TCustomXMLExport::ProcessNode(const Ref<IMetaDataFormatter>& pItem, const TExportRowFlags& pFlags,
                                   const Ref<IViewTypeColumns>& pColumns, const Ref<IExportViewModel>& pViewModel)
{
  const Ref<IHierarchicalElement> lNode = Supports<IHierarchicalElement>(pItem);
  if (!lNode)
    return;
  if (!fOpenNodes.isEmpty())
    fOpenNodes.last().HasChildren = true;
  TOpenNode lOpen;
  lOpen.Node = lNode;
  lOpen.IsRootFolder = lNode->GetFolderState().Contains(fsIsRoot);
  if (lOpen.IsRootFolder) {
    const Ref<IHierarchicalRoot> lRoot = lNode->GetRoot();
    lOpen.IsAggregateRoot = lRoot && (lRoot->GetState() & rsVirtual) != 0;
    WriteRootHeader(lRoot);
  }
  if (!lOpen.IsAggregateRoot) {
    TXMLFileStream& lStream = Stream();
    fAttributes.Clear();
    fAttributes.AddAttribute(QStringLiteral("fullpath"), lNode->GetFullPath());
    fAttributes.AddAttribute(QStringLiteral("IsFilesNode"),
                             Bool(lNode->GetHierarchicalObjectType() == htFileCollection));
    lStream.StartElement(QStringLiteral("Folder"), &fAttributes);
    WriteColumns(lNode, pColumns, pViewModel);
    lStream.AddElement(QStringLiteral("FolderState"), Number(lNode->GetFolderState().Bits()));
    const TNodeSizeData lSize = GetNodeSizeData(lNode, false);
    fAttributes.Clear();
    WriteSizeAttributes(fAttributes, lSize.SizeData);
    lStream.AddElement(QStringLiteral("SizeData"), &fAttributes);
  }
  // The root's folder is always closed by the end of its level.
  if (pFlags.NoChildren && !lOpen.IsRootFolder) {
    if (!IsCanceled())
      WriteStatistics(lNode);
    CloseNode(lOpen);
    return;
  }
  fOpenNodes.append(lOpen);
}

void TCustomXMLExport::EndLevel(const Ref<IMetaDataFormatter>& pElement, const TExportRowFlags&)
{
  if (fOpenNodes.isEmpty())
    return;
  const TOpenNode lOpen = fOpenNodes.takeLast();
  if (fFailed || !fStream)
    return;
  // A node none of whose children was written is a leaf of the file.
  if (!lOpen.HasChildren && !lOpen.IsAggregateRoot && !IsCanceled())
    WriteStatistics(lOpen.Node);
  CloseNode(lOpen);
}

void TCustomXMLExport::CloseNode(const TOpenNode& pNode)
{
  TXMLFileStream& lStream = Stream();
  if (!pNode.IsAggregateRoot)
    lStream.EndElement(QStringLiteral("Folder"));
  if (pNode.IsRootFolder) {
    lStream.EndElement(QStringLiteral("Root"));
    if (!IsCanceled() && Progress())
      Progress()->StepIt(3, QString(), QString());
  }
}

void TCustomXMLExport::WriteRootHeader(const Ref<IHierarchicalRoot>& pRoot)
{
  TXMLFileStream& lStream = Stream();
  fAttributes.Clear();
  fAttributes.AddAttribute(QStringLiteral("Type"),
                           pRoot ? pRoot->GetRootTypeName() : QStringLiteral("TFileSystemRoot"));
  lStream.StartElement(QStringLiteral("Root"), &fAttributes);
  lStream.AddElement(QStringLiteral("Application"), TPath::ApplicationTitle());
  lStream.AddElement(QStringLiteral("Version"), TVersion::GetFileInfo(fiVersionAll, QString()));
  const TRootStates lState = pRoot ? pRoot->GetState() : 0;
  if ((lState & rsVirtual) == 0) {
    const int64_t lScanTime = pRoot ? pRoot->GetPlainValue(RootScanTimeColumn) : 0;
    QString lDate;
    if (lScanTime > 0 && lScanTime != NoPlainValue)
      lDate = TDateUtils::DateTimeToString(TQivFileTime(uint64_t(lScanTime)).ToLocalDateTime(), dfDateTimeISOTZD, true);
    lStream.AddElement(QStringLiteral("DateISO"), lDate);
  }
  lStream.AddElement(QStringLiteral("Path"), HTMLEncode(pRoot ? pRoot->GetPath() : QString()));
  if (const Ref<IPatterns> lPatterns = Supports<IPatterns>(pRoot))
    if (const Ref<IXMLSerializable> lSerializable = Supports<IXMLSerializable>(lPatterns))
      lSerializable->WriteToXML(lStream, QStringLiteral("TPatternList"));
  auto lPlain = [&pRoot](const TShellColumnId& pColumn) -> int64_t {
    return pRoot ? pRoot->GetPlainValue(pColumn) : 0;
  };
  lStream.AddElement(QStringLiteral("ExcludedObjects"), Number(lPlain(RootExcludedObjectsColumn)));
  lStream.AddElement(QStringLiteral("Filesystem"), pRoot ? pRoot->GetFormattedString(RootFileSystemColumn) : QString());
  lStream.AddElement(QStringLiteral("BytesPerCluster"), Number(lPlain(RootClusterSizeColumn)));
  lStream.AddElement(QStringLiteral("FoldersCount"), Number(lPlain(Own(vt_Folders))));
  lStream.AddElement(QStringLiteral("IsCompared"),
                     Bool((lState & rsCompared) != 0 && Options().ShowSizeChangesIfCompared));
  lStream.AddElement(QStringLiteral("Title"), HTMLEncode(pRoot ? pRoot->GetFormattedString(Own(vt_Title)) : QString()));
  lStream.AddElement(QStringLiteral("TotalBytesOnDrive"), Number(lPlain(cVolumeCapacityColumn)));
  lStream.AddElement(QStringLiteral("FreeBytesOnDrive"), Number(lPlain(cVolumeFreeSpaceColumn)));
  const int64_t lAgesType = lPlain(RootFileAgesDateTypeColumn);
  fAttributes.Clear();
  fAttributes.AddAttribute(QStringLiteral("FileAgesDateType"), int64_t(uint8_t(lAgesType)));
  lStream.AddElement(QStringLiteral("DoCreateFileAges"), Bool(uint8_t(lAgesType) != cNoFileAges), &fAttributes);
  if (const Ref<ITopSizeList> lTopFiles = Supports<ITopSizeList>(pRoot))
    WriteTopSizeListToXML(Supports<IEnumerable<Ref<IHierarchicalObject>>>(lTopFiles), lStream);
  lStream.AddElement(QStringLiteral("IsFullExport"), Bool(IsFullExport(GetExportSettings().RecursionLevel)));
}

void TCustomXMLExport::WriteTopSizeListToXML(const Ref<IEnumerable<Ref<IHierarchicalObject>>>& pTopFiles,
                                             TXMLFileStream& pXMLStream)
{
  const QString lTag = QStringLiteral("TTopSizeFileList");
  pXMLStream.StartElement(lTag);
  try {
    if (pTopFiles) {
      TXMLAttributes lAttributes;
      const Ref<IEnumerator<Ref<IHierarchicalObject>>> lFiles = pTopFiles->GetEnumerator();
      while (lFiles->MoveNext()) {
        const Ref<IHierarchicalObject> lFile = lFiles->GetCurrent();
        if (!lFile)
          continue;
        const TQivFileTime lChange(uint64_t(lFile->GetPlainValue(Own(vt_LastChange))));
        const TQivFileTime lAccess(uint64_t(lFile->GetPlainValue(Own(vt_LastAccess))));
        lAttributes.Clear();
        lAttributes.AddAttribute(QStringLiteral("name"), lFile->GetFormattedString(Own(vt_Name)));
        lAttributes.AddAttribute(QStringLiteral("Path"), lFile->GetFormattedString(Own(vt_PathWithoutName)));
        lAttributes.AddAttribute(QStringLiteral("Size"), int64_t(lFile->GetPlainValue(Own(vt_Size))));
        lAttributes.AddAttribute(QStringLiteral("Allocated"), int64_t(lFile->GetPlainValue(Own(vt_Allocated))));
        lAttributes.AddAttribute(QStringLiteral("FileAttributes"), int64_t(int32_t(lFile->GetAttributes())));
        lAttributes.AddAttribute(QStringLiteral("LastChangeLow"), uint32_t(lChange.dwLowDateTime()));
        lAttributes.AddAttribute(QStringLiteral("LastChangeHigh"), uint32_t(lChange.dwHighDateTime()));
        lAttributes.AddAttribute(QStringLiteral("LastAccessLow"), uint32_t(lAccess.dwLowDateTime()));
        lAttributes.AddAttribute(QStringLiteral("LastAccessHigh"), uint32_t(lAccess.dwHighDateTime()));
        lAttributes.AddAttribute(QStringLiteral("CreationDate"), int64_t(lFile->GetPlainValue(Own(vt_CreationDate))));
        pXMLStream.AddElement(QStringLiteral("TopFile"), &lAttributes);
      }
    }
  } catch (...) {
    pXMLStream.EndElement(lTag);
    throw;
  }
  pXMLStream.EndElement(lTag);
}

void TCustomXMLExport::WriteColumns(const Ref<IHierarchicalElement>& pNode, const Ref<IViewTypeColumns>& pColumns,
                                    const Ref<IExportViewModel>& pViewModel)
{
  TXMLFileStream& lStream = Stream();
  fOptionalSizeColumns.clear();
  for (const Ref<IColumn>& lColumn : VisibleColumns(pColumns)) {
    const TShellColumnId lId = lColumn->GetMetaData();
    if (IsOneOf(lId, {vt_CDSize, vt_Wasted}))
      fOptionalSizeColumns.append(lId);
    if (!TMetaDataHelper::IsViewType(lId))
      continue;
    if (IsOneOf(lId, {vt_DisplayPath, vt_Size, vt_Allocated, vt_Wasted, vt_CDSize, vt_Files, vt_Folders, vt_FileType,
                      vt_Extension, vt_Version, vt_Hardlinks, vt_ADS, vt_MD5, vt_OfficeAuthor, vt_OfficeLastSaveDate,
                      vt_SHA256}))
      continue;
    switch (TMetaDataHelper::AsViewType(lId)) {
    case vt_Attributes:
      lStream.AddElement(QStringLiteral("Attributes"), QString::number(uint32_t(pNode->GetAttributes())));
      break;
    case vt_Error: {
      const QString lError = pNode->GetFormattedString(lId);
      if (!lError.isEmpty())
        lStream.AddElement(QStringLiteral("ErrorMessage"), lError);
      break;
    }
    case vt_LastAccess:
      lStream.WriteFileTimeToXMLFile(QStringLiteral("LastAccessDate"),
                                     TQivFileTime(uint64_t(pNode->GetPlainValue(lId))));
      break;
    case vt_LastChange:
      lStream.WriteFileTimeToXMLFile(QStringLiteral("LastChangeDate"),
                                     TQivFileTime(uint64_t(pNode->GetPlainValue(lId))));
      break;
    case vt_CreationDate:
      lStream.WriteFileTimeToXMLFile(QStringLiteral("CreationDate"), TQivFileTime(uint64_t(pNode->GetPlainValue(lId))));
      break;
    default:
      lStream.AddElement(TColumn::MetaDataToXMLTagName(lId),
                         GetFormattedValue(Ref<IMetaDataFormatter>(pNode), lId, pViewModel));
      break;
    }
  }
}

void TCustomXMLExport::WriteSizeAttributes(TXMLAttributes& pAttributes, const Ref<IBasicSizeData>& pSize)
{
  if (!pSize)
    return;
  pAttributes.AddAttribute(QStringLiteral("Size"), int64_t(pSize->GetSize()));
  pAttributes.AddAttribute(QStringLiteral("Allocated"), int64_t(pSize->GetAllocated()));
  pAttributes.AddAttribute(QStringLiteral("Files"), int64_t(pSize->GetFiles()));
  const Ref<ISizeData> lSizeData = Supports<ISizeData>(pSize);
  if (!lSizeData)
    return;
  if (fOptionalSizeColumns.contains(Own(vt_Wasted)))
    pAttributes.AddAttribute(QStringLiteral("Wasted"), int64_t(lSizeData->GetPlainValue(Own(vt_Wasted))));
  if (fOptionalSizeColumns.contains(Own(vt_CDSize)))
    pAttributes.AddAttribute(QStringLiteral("CDRom"), int64_t(lSizeData->GetPlainValue(Own(vt_CDSize))));
  pAttributes.AddAttribute(QStringLiteral("Folders"), int64_t(lSizeData->GetFolders()));
  pAttributes.AddAttribute(QStringLiteral("Compression"), int64_t(lSizeData->GetCompression().Bits()));
}

TCustomXMLExport::TNodeSizeData TCustomXMLExport::GetNodeSizeData(const Ref<IHierarchicalElement>& pNode,
                                                                  bool pWithStatistics)
{
  TNodeSizeData lResult;
  const Ref<IFolderData> lFolder = Supports<IFolderData>(pNode);
  const Ref<IHierarchicalRoot> lRoot = pNode->GetRoot();
  Ref<IFolderData> lCompared;
  if (lRoot && (lRoot->GetState() & rsCompared) != 0 && Options().ShowSizeChangesIfCompared)
    if (const Ref<ICompareDataProvider> lProvider = Supports<ICompareDataProvider>(lRoot))
      lCompared = Supports<IFolderData>(lProvider->GetCompareElement(pNode));
  const Ref<TSizeData> lSize = Make<TSizeData>(Ref<IMetaDataFormatter>(pNode), TMetaDataArray());
  if (lCompared)
    lSize->Subtract(Ref<IBasicSizeData>(Make<TSizeData>(Ref<IMetaDataFormatter>(lCompared), TMetaDataArray())));
  lResult.SizeData = lSize;
  if (!pWithStatistics || !lFolder)
    return lResult;
  auto lDifference = [&lCompared](const Ref<ICustomAssocSizeArray>& pOwn,
                                  const Ref<ICustomAssocSizeArray>& pOther) -> Ref<ICustomAssocSizeArray> {
    if (!pOwn || !lCompared)
      return pOwn;
    const Ref<ICustomAssocSizeArray> lCopy = pOwn->Clone();
    if (pOther)
      lCopy->Subtract(pOther);
    return lCopy;
  };
  lResult.Extensions =
      lDifference(lFolder->GetExtensionSizeArray(), lCompared ? lCompared->GetExtensionSizeArray() : nullptr);
  lResult.Users = lDifference(lFolder->GetUserSizeArray(), lCompared ? lCompared->GetUserSizeArray() : nullptr);
  Ref<IFileAgeDistribution> lAges = lFolder->GetFileAgeDistribution(nullptr, dtNone);
  if (lAges && lCompared) {
    const Ref<IFileAgeDistribution> lCopy = Make<TFileAgeDistribution>(lAges);
    lCopy->SubtractDistribution(lCompared->GetFileAgeDistribution(nullptr, dtNone));
    lAges = lCopy;
  }
  lResult.FileAges = lAges;
  return lResult;
}

void TCustomXMLExport::WriteStatistics(const Ref<IHierarchicalElement>& pNode)
{
  const TNodeSizeData lData = GetNodeSizeData(pNode, true);
  WriteSizeArray(QStringLiteral("TExtensionSizeArray"), lData.Extensions);
  WriteSizeArray(QStringLiteral("TUserSizeArray"), lData.Users);
  if (lData.FileAges && !lData.FileAges->IsEmpty())
    lData.FileAges->WriteToXML(Stream(), QStringLiteral("FileAgeDistribution"));
}

void TCustomXMLExport::WriteSizeArray(const QString& pTag, const Ref<ICustomAssocSizeArray>& pArray)
{
  if (!pArray)
    return;
  // In the order of the keys, so that the same statistics give the same file. The arrays of
  // the tree give their entries sorted in one reading; an item of theirs has the three
  // totals only.
  if (auto* lArray = dynamic_cast<TCustomAssocSizeArray*>(pArray.get())) {
    const std::vector<std::pair<QString, TStatisticValues>> lItems = lArray->EntriesByKeyText();
    if (lItems.empty())
      return;
    TXMLFileStream& lStream = Stream();
    lStream.StartElement(pTag);
    for (const auto& [lKey, lValues] : lItems) {
      fAttributes.Clear();
      fAttributes.AddAttribute(QStringLiteral("name"), lKey);
      fAttributes.AddAttribute(QStringLiteral("Size"), lValues.Size);
      fAttributes.AddAttribute(QStringLiteral("Allocated"), lValues.Allocated);
      fAttributes.AddAttribute(QStringLiteral("Files"), lValues.Files);
      lStream.AddElement(QStringLiteral("Item"), &fAttributes);
    }
    lStream.EndElement(pTag);
    return;
  }
  if (pArray->GetCount(false) == 0)
    return;
  QList<TSizeArrayPair> lEntries;
  const Ref<IEnumerator<TSizeArrayPair>> lWalk = pArray->GetEnumerator();
  while (lWalk->MoveNext())
    lEntries.append(lWalk->GetCurrent());
  if (lEntries.isEmpty())
    return;
  std::stable_sort(lEntries.begin(), lEntries.end(),
                   [](const TSizeArrayPair& a, const TSizeArrayPair& b) { return a.Key < b.Key; });
  TXMLFileStream& lStream = Stream();
  lStream.StartElement(pTag);
  for (const TSizeArrayPair& lEntry : std::as_const(lEntries)) {
    fAttributes.Clear();
    fAttributes.AddAttribute(QStringLiteral("name"), lEntry.Key);
    WriteSizeAttributes(fAttributes, lEntry.Value);
    lStream.AddElement(QStringLiteral("Item"), &fAttributes);
  }
  lStream.EndElement(pTag);
}

void RegisterScanFileExporters()
{
  TQivGlobalContainer::RegisterType<IExportMaster, TCustomXMLExport>(QStringLiteral("xml"));
  TQivGlobalContainer::RegisterType<IExportMaster, TCustomXMLExport>(QStringLiteral("xml.zip"));
}
