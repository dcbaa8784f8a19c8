/*
 * Computes the value of one column for one path. GetFileMetaData sends view-type columns to
 * OwnColumnValue and the other keys to ForeignColumnValue, then turns a date into local time;
 * GetFileMetaDataAsString formats what it answers. Helpers that catch EOSError answer Null or an
 * empty text instead, so an unreadable item gives an empty cell rather than an exception.
 * IsOfflineFileToSkip goes back through GetFileMetaData for the attributes and guards the reading
 * of content, so the attributes column itself must not depend on that check.
 */
#include "enumerators/Qiv.IO.FileInfo.h"

#include "classification/Qiv.PatternMatching.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Version.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/system/Qiv.HashUtils.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "enumerators/Qiv.IO.Drive.h"
#include "enumerators/Qiv.Security.PermissionTexts.h"
#include "enumerators/Qiv.Security.Sid.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VariantMetaDataProvider.h"
#include "platform/Platform.Files.h"
#include "platform/Platform.Volumes.h"

#include <QDateTime>
#include <QFile>
#include <cmath>
#include <unistd.h>

// The version column tests this list before the document list, so a name that fits both ("*.dic",
// "*.lex" and "*.sam" stand in each) is handled as a file with a version resource.
const QString cVersionResourceFilePatterns = QStringLiteral(
    "*.0058;*.005b;*.005e;*.0096;*.1031;*.acm;*.ax;*.bin;*.bpl;*.cjstyles;*.cnv;*.com;*.cpl;*.dat;*.de;*.dic;*.dll*;"
    "*.drv;*.ds;*.dub;*.e32;*.efi;*.exe;*.fae;*.fil;*.flt;*.flt_1031;*.fon;*.fpi;*.fr;*.gsp;*.hxi;*.hxs;*.ico;*.iec;"
    "*.ime;*.ja;*.lex;*.lnk;*.msstyles;*.mui*;*.node;*.ocx;*.olb;*.old;*.otf;*.prearm;*.pyd;*.r0;*.rbf;*.rc;*.res*;"
    "*.rll*;*.rs;*.sam;*.scr;*.sfx;*.svn-base;*.svndll;*.svnexe;*.sys;*.tlb;*.tmp;*.tsp;*.ttc;*.ttf;*.vdm;*.w10;"
    "*.winmd;*.x64;*.x86;*.xll*;");

const QString cVersionDocumentFilePatterns = QStringLiteral(
    "*.123;*.book;*.dic;*.doc;*.doc?;*.dot;*.dot?;*.fm;*.frx;*.lex;*.lwp;*.mde;*.mdt;*.mpp;*.mwp;*.nk2;*.odp;*.odt;"
    "*.odm;*.one*;*.pdf;*.pip;*.pot;*.potx;*.pps;*.ppt;*.ppt?;*.pwi;*.pub;*.rtf;*.sam;*.thmx;*.vdx;*.vsd;*.vsdx;*.vss;"
    "*.vst;*.vsx;*.wk?;*.xla;*.xlam;*.xlk;*.xls;*.xls?;*.xlt;*.xlt?;");

// Built from the list above while the program starts. Initialisation follows the order of
// definition within a source file, so this line has to stay below cVersionDocumentFilePatterns.
const QString cOfficeFilePatterns = cVersionDocumentFilePatterns + QStringLiteral(";*.eml;*.exe;*.dll;*.msi");

namespace {

constexpr int64_t cOpticalSectorSize = 2048;
// The document-version property of document summaries.
constexpr TShellColumnId cDocumentVersionColumn{TShellColumns::Fmt_DocSummary, 29};
// Drive information keys of the scan roots' own property set.
constexpr uint32_t cRootClusterSizePid = 1;
constexpr uint32_t cRootFileSystemPid = 4;
constexpr uint32_t cRootVolumeNamePid = 53;
constexpr uint32_t cRootDriveInfoPid = 100;

QVariant Int64Value(int64_t pValue)
{
  // int64_t and qint64 can be different types of equal width (long and long long on 64-bit Linux).
  // Naming qint64 keeps the variant's type at LongLong, whatever int64_t is.
  return QVariant::fromValue<qint64>(pValue);
}

QVariant TextValue(const QString& pText)
{
  // An empty text stays a text here and does not become Null; columns that have to tell "no value"
  // from "empty" use PropertyText.
  return QVariant(pText);
}

// A text that stands for a property the item may lack: Null when empty.
QVariant PropertyText(const QString& pText)
{
  return pText.isEmpty() ? VarNull() : QVariant(pText);
}

// A UTC file time as a local date-time; Null for no date.
QVariant DateValue(TQivFileTime pTime)
{
  if (!pTime.IsValid())
    return VarNull();
  // Counts from the Unix epoch in whole milliseconds; any finer part of the file time is dropped.
  // The result is still UTC, and GetFileMetaData makes the local time of it.
  const int64_t lMilliSeconds =
      static_cast<int64_t>((pTime.Date - TQivFileTime::UnixEpoch) / TQivFileTime::TicksPerMilliSecond);
  return QDateTime::fromMSecsSinceEpoch(lMilliSeconds, Qt::UTC);
}

// The name the pattern lists are matched against.
bool MatchesPatterns(const QString& pPath, const QString& pPatterns)
{
  // Only the last part of the path is matched, so a folder called "x.exe" does not make the files
  // below it match.
  return MatchesSpecMultiple(TPath::ExtractFileName(pPath), pPatterns);
}

// The folder part of a path with its trailing delimiter; empty without a delimiter.
QString FolderPartOf(const QString& pPath)
{
  // The index is 1-based, as the loop bounds and left(i) show: in "/home/a.txt" the last delimiter
  // is at 6 and left(6) gives "/home/". A path that ends with a delimiter comes back whole.
  for (qsizetype i = pPath.size(); i >= 1; --i)
    if (TPath::IsPathDelimiter(pPath, int(i)))
      return pPath.left(i);
  return QString();
}

QString DisplayPathOf(const QString& pPath)
{
  // A rooted path is answered as written. A relative one is completed with the process's current
  // directory, so its result changes when that directory does.
  if (TPath::IsRooted(pPath))
    return pPath;
  return TPath::RemoveRelativeParts(TPath::Combine(TPath::GetCurrentDir(), pPath));
}

// A plain value of the item through a single-object enumerator; Null when it cannot be
// read or has none.
QVariant EnumeratorValue(const QString& pPath, TViewType pViewType)
{
  try {
    // Both the creation of the enumerator and the query stay inside the try, since an EOSError
    // from either means "no value" here. Other exceptions pass to the caller.
    const Ref<IHierarchicalEnumerator> lObject = TCustomNTApiEnumerator::CreateForObject(pPath);
    const int64_t lValue = lObject->GetPlainValue(TViewTypeHelper::ToMetaData(pViewType));
    // NoPlainValue is a marker and not a number to show, so it has to become Null before it is
    // wrapped.
    return lValue == NoPlainValue ? VarNull() : Int64Value(lValue);
  } catch (const EOSError&) {
    return VarNull();
  }
}

// The digest text of a regular file (links followed); empty when it cannot be read.
// Other kinds of items (folders, FIFOs, devices) have no content digest and are not opened
// for reading at all.
QString DigestText(const QString& pPath, THashType pHashType)
{
  // Has to come before the file is opened: reading the content of an offline file could make the
  // system fetch it.
  if (IsOfflineFileToSkip(pPath))
    return QString();
  int lHandle = -1;
  if (TFile::TryOpenRegularFile(pPath, lHandle) != 0)
    return QString();
  TDescriptorFile lFile;
  if (!lFile.OpenDescriptor(lHandle, QIODevice::ReadOnly))
    return QString();
  try {
    // Any type other than ht_md5 is calculated as SHA-256, so a further hash type needs its own
    // branch here.
    if (pHashType == ht_md5)
      return TMD5::Calculate(&lFile, 0).ToString();
    return TSHA256::Calculate(&lFile, 0).ToString();
  } catch (const EOSError&) {
    // A read error in the middle of the file gives the empty text too; a digest of part of the
    // content is not answered.
    return QString();
  }
}

QString OwnerTextOf(const QString& pPath)
{
  return TFile::GetOwnerText(pPath);
}

QVariant OwnColumnValue(const QString& pPath, const TShellColumnId& pColumn)
{
  // Valid only for a column that IsViewType accepts; GetFileMetaData makes that test before it
  // calls. View types without a case of their own leave the switch and are looked up as shell
  // columns at the end.
  const TViewType lViewType = TMetaDataHelper::AsViewType(pColumn);
  switch (lViewType) {
  case vt_Name: return TextValue(TPath::ExtractFileName(pPath));
  case vt_DisplayPath: return TextValue(DisplayPathOf(pPath));
  case vt_Size:
  case vt_Allocated:
  case vt_Attributes: return EnumeratorValue(pPath, lViewType);
  case vt_CDSize: return Int64Value(CDSizeOf(TFile::GetSize(pPath, false)));
  // A constant: the item counts as one, whether it is a file or a folder.
  case vt_Files: return Int64Value(1);
  case vt_LastChange:
  case vt_LastAccess:
  case vt_CreationDate: try { return DateValue(TFile::GetTimeStamp(pPath, pColumn));
    } catch (const EOSError&) {
      return VarNull();
    }
  case vt_Owner: return TextValue(OwnerTextOf(pPath));
  case vt_FileType:
    // The type names of extensions come from the shell, which this system lacks; volumes
    // are named as such.
    if (pPath == QStringLiteral("/") || IsMountPoint(pPath))
      return TextValue(ResStr("Drive"));
    return VarNull();
  case vt_Extension: return TextValue(TPath::FileExtensionOf(pPath));
  case vt_DisplayPathWithoutName:
  case vt_PathWithoutName: return TextValue(FolderPartOf(pPath));
  case vt_CompressionRate:
    return Int64Value(CompressionRateOf(TFile::GetSize(pPath, false), TFile::GetSizeOnDisk(pPath, false)));
  case vt_Version:
    // The first list that fits decides. A name without extension is looked up as a version
    // resource, "a.pdf" goes to the document property, and a name that fits neither answers an
    // empty text, not Null.
    if (MatchesPatterns(pPath, cVersionResourceFilePatterns) || TPath::FileExtensionOf(pPath).isEmpty())
      return TextValue(TVersion::GetFileInfo(fiFileVersion, pPath, true));
    if (MatchesPatterns(pPath, cVersionDocumentFilePatterns))
      return TextValue(GetShellDetailsText(pPath, {cDocumentVersionColumn}, true));
    return TextValue(QString());
  case vt_Error:
  case vt_ErrorCode: return VarNull();
  case vt_Hardlinks: {
    // The call is given 0xFFFFFFFF as its fallback. Cast to int32_t that is -1, so the test for a
    // negative number below turns a failed query into Null.
    const auto lLinks = static_cast<int32_t>(TFile::GetHardLinkCount(pPath, uint32_t(-1)));
    return lLinks < 0 ? VarNull() : Int64Value(lLinks);
  }
  case vt_ADS: return Int64Value(TFile::GetAlternateStreamsSize(pPath));
  case vt_MD5: return TextValue(DigestText(pPath, ht_md5));
  case vt_SHA256: return TextValue(DigestText(pPath, ht_sha256));
  case vt_UserFullName: return TextValue(TUser::GetUserFullName(OwnerTextOf(pPath)));
  case vt_UserComment: return TextValue(TUser::GetUserComment(OwnerTextOf(pPath)));
  case vt_OfficeAuthor:
  case vt_OfficeLastSaveDate:
    // The name is tested first, so the property query is made just for documents, mails and the
    // few other types in the list.
    if (!MatchesPatterns(pPath, cOfficeFilePatterns))
      return VarNull();
    return GetShellPropertyValue(pPath, TMetaDataHelper::ToShellColumn(pColumn));
  // Counts the UTF-16 units of the path as it was passed, not of the completed display path.
  case vt_PathLength: return Int64Value(pPath.size());
  case vt_LinkTarget: return TextValue(TFile::GetLinkTarget(pPath, true));
  case vt_FRN: try { return Int64Value(static_cast<int64_t>(TFile::GetFileReferenceNumber(pPath)));
    } catch (const EOSError&) {
      return VarNull();
    }
  case vt_Description:
    // Title, comment and file description are offered in this order and the first with a text is
    // wanted. PropertyText turns "none of them" into Null.
    return PropertyText(GetShellDetailsText(
        pPath, {TShellColumns::Title(), TShellColumns::Comment(), TShellColumns::FileDescription()}, true));
  case vt_OwnerSID: return TextValue(TFile::GetOwnerSidText(pPath));
  case vt_EffectiveFullPath: {
    // The link's target stands for the item when there is one; an empty target means the item is
    // no link, and its own display path is answered.
    const QString lTarget = TFile::GetLinkTarget(pPath, true);
    return TextValue(lTarget.isEmpty() ? DisplayPathOf(pPath) : lTarget);
  }
  // The depth is counted with the delimiter of this very path. at(0) needs GetPathDelimiter to
  // answer a text that is not empty.
  case vt_DirLevelAbsolute: return Int64Value(TPath::GetDepth(pPath, TPath::GetPathDelimiter(pPath).at(0)));
  // The name, as the enumerators answer it (the path without its extension is no name).
  case vt_NameWithoutExtension: return TextValue(TPath::RemoveFileExtension(TPath::ExtractFileName(pPath)));
  case vt_PathDelimiter: return TextValue(TPath::GetPathDelimiter(pPath));
  // The list is read only for these columns, once per call.
  case vt_Permissions: return TextValue(GetPermissions(pPath, aiAll));
  case vt_InheritPermissions: return TextValue(GetPermissions(pPath, aiInheritedOnly));
  case vt_OwnPermissions: return TextValue(GetPermissions(pPath, aiNonInheritedOnly));
  case vt_ImageIndex: return VarNull();
  default: break;
  }
  // Reached by view types without a case above. One without a shell counterpart maps to Invalid
  // and has no value; the others are asked for as shell text, where empty means Null.
  const TShellColumnId lShellColumn = TViewTypeHelper::ToShellColumn(lViewType);
  if (lShellColumn == TShellColumns::Invalid())
    return VarNull();
  return PropertyText(GetShellDetailsText(pPath, {lShellColumn}, true));
}

QVariant VolumeValue(int64_t pValue)
{
  // The volume cache has a marker of its own for an unknown number, different in meaning from
  // NoPlainValue, so it is translated here.
  return pValue == cVolumeNoValue ? VarNull() : Int64Value(pValue);
}

QVariant ForeignColumnValue(const QString& pPath, const TShellColumnId& pColumn)
{
  const TFormatId& lFormat = pColumn.Column.fmtid;
  const uint32_t lPid = pColumn.Column.pid;
  // The order matters: the drive keys are answered from the volume information, and only what none
  // of these tests takes reaches the general property query at the end, which answers Null.
  if (pColumn == TShellColumns::Volume_FreeSpace())
    return VolumeValue(TVolumeInformationCache::GetDriveInformation(pPath)->FreeSpace());
  if (pColumn == TShellColumns::Volume_TotalSpace())
    return VolumeValue(TVolumeInformationCache::GetDriveInformation(pPath)->TotalSize());
  if (lFormat == RootColumnsFormatId && lPid == cRootFileSystemPid)
    return TextValue(TVolumeInformationCache::GetDriveInformation(pPath)->FileSystem());
  if (lFormat == RootColumnsFormatId && lPid == cRootClusterSizePid)
    return Int64Value(TVolumeInformationCache::GetDriveInformation(pPath)->ClusterSize());
  if (lFormat == RootColumnsFormatId && lPid == cRootVolumeNamePid)
    return TextValue(TVolumeInformationCache::GetDriveInformation(pPath)->VolumeName());
  if (lFormat == RootColumnsFormatId && lPid == cRootDriveInfoPid)
    return TextValue(GetVolumeDrive(pPath));
  // The item's shell item: this system builds no item-id lists for paths.
  if (lFormat == ItemIdListFormatId && lPid == InterfaceColumnPid)
    return VarNull();
  // Keywords of a PDF go through the content filter instead of the property query; its empty text
  // becomes Null, like any other missing property.
  if (pColumn == TShellColumns::Keywords() && TFile::HasExtension(pPath, QStringLiteral("PDF")))
    return PropertyText(GetIFilterMetaDataText(pPath, pColumn));
  return GetShellPropertyValue(pPath, pColumn);
}

// The characters shell display texts carry for text direction, and noncharacters.
bool IsDisplayMark(char16_t pChar) noexcept
{
  // Looks at single UTF-16 units. Surrogates lie outside these ranges, so a character beyond
  // U+FFFF is never cut in half. The control character U+0005 is dropped as well.
  return pChar == 0x200E || pChar == 0x200F || pChar == 0x202A || pChar == 0x202C ||
         (pChar >= 0xFDD0 && pChar <= 0xFDEF) || pChar == 0xFFFE || pChar == 0xFFFF || pChar == 0x0005;
}

} // namespace

int64_t CDSizeOf(int64_t pSize) noexcept
{
  // Tested before the rounding, which could turn the marker into an ordinary number. Otherwise
  // 2048 stays 2048 and 2049 becomes 4096.
  if (pSize == NoPlainValue)
    return NoPlainValue;
  return RoundUpToMultiple(pSize, cOpticalSectorSize);
}

int64_t CompressionRateOf(int64_t pSize, int64_t pOnDisk) noexcept
{
  // Keeps a size of 0 out of the division below, and an unknown size on disk out of the
  // calculation.
  if (pSize < 1 || pOnDisk == TFile::cUnknownSize)
    return 0;
  // 1000 bytes that take 250 on disk give 100 - 25 = 75. In the default rounding mode a half goes
  // to the even number, so 375 on disk gives 62.5 and then 62.
  const double lRate = std::nearbyint(100.0 - static_cast<double>(pOnDisk) / static_cast<double>(pSize) * 100.0);
  // A small file often takes more room than its size: 100 bytes in 4096 give -3996, which is
  // answered as 0.
  return lRate < 1 ? 0 : static_cast<int64_t>(lRate);
}

QVariant GetFileMetaData(const QString& pPath, const TShellColumnId& pColumn)
{
  if (pPath.isEmpty() || pPath == QStringLiteral("\\\\"))
    return VarNull();
  QVariant lResult =
      TMetaDataHelper::IsViewType(pColumn) ? OwnColumnValue(pPath, pColumn) : ForeignColumnValue(pPath, pColumn);
  // Decided by the type of the value and not by the column, so a date from either branch above
  // becomes local. DateValue delivers UTC.
  if (lResult.typeId() == QMetaType::QDateTime)
    lResult = lResult.toDateTime().toLocalTime();
  return lResult;
}

QString GetFileMetaDataAsString(const QString& pPath, const TShellColumnId& pColumn)
{
  const QVariant lValue = GetFileMetaData(pPath, pColumn);
  // Only a real number gets the size format. toLongLong would also read digits out of a text, so
  // the variant's type is tested too; Null and texts fall through to the general cell text.
  if (TMetaDataHelper::IsInViewTypes(pColumn, SizeViewTypes) && !VarIsNullOrEmpty(lValue)) {
    bool lIsNumber = false;
    const qint64 lSize = lValue.toLongLong(&lIsNumber);
    if (lIsNumber && lValue.typeId() != QMetaType::QString)
      return TSizeFormat::Default().Format(lSize);
  }
  QString lText = VarToColumnText(lValue, pColumn);
  // The view-type columns keep these characters, since a file name may really contain them and has
  // to be shown unchanged.
  if (!TMetaDataHelper::IsViewType(pColumn))
    lText.removeIf([](QChar pChar) { return IsDisplayMark(pChar.unicode()); });
  return lText;
}

QString GetShellDetailsText(const QString& pPath, const QList<TShellColumnId>& pColumns, bool pFirstOnly)
{
  Q_UNUSED(pPath);
  Q_UNUSED(pColumns);
  Q_UNUSED(pFirstOnly);
  // Callers see this as "no text": PropertyText makes Null of it, while the version column passes
  // the empty text on.
  return QString();
}

QVariant GetShellPropertyValue(const QString& pPath, const TShellColumnId& pColumn)
{
  Q_UNUSED(pPath);
  Q_UNUSED(pColumn);
  return VarNull();
}

QString GetIFilterMetaDataText(const QString& pPath, const TShellColumnId& pColumn)
{
  Q_UNUSED(pColumn);
  if (IsOfflineFileToSkip(pPath))
    return QString();
  // No content filter reads document metadata on this system yet.
  return QString();
}

bool IsOfflineFileToSkip(const QString& pPath)
{
  // Read first, so that no attributes are fetched when the setting is off.
  if (!TModelSettings::Current()->DoNotDownloadOfflineFiles)
    return false;
  // This comes back through GetFileMetaData, but the attributes are answered by EnumeratorValue,
  // which does not ask this method, so the calls do not circle.
  const QVariant lAttributes = GetFileMetaData(pPath, TViewTypeHelper::ToMetaData(vt_Attributes));
  if (VarIsNullOrEmpty(lAttributes))
    return false;
  const TAttributes lValue = TAttributesHelper::FromVariant(lAttributes);
  // The marker for unknown attributes is excluded first, because its bits say nothing about the
  // file.
  return lValue != AttributesUnknown && (lValue & FILE_ATTRIBUTE_OFFLINE) != 0;
}

int32_t SetShellProperty(const Ref<IItemIdList>& pItem, const TShellColumnId& pColumn, const QVariant& pValue)
{
  Q_UNUSED(pItem);
  Q_UNUSED(pColumn);
  Q_UNUSED(pValue);
  return cHResultNoInterface;
}

int32_t SetShellPropertyForPath(const QString& pPath, const TShellColumnId& pColumn, const QVariant& pValue)
{
  if (pPath.isEmpty())
    return cHResultUnexpected;
  // Passes no item, which is enough as long as SetShellProperty ignores its arguments.
  return SetShellProperty(nullptr, pColumn, pValue);
}
