/*
 * Lists the mounted drives as folder items and passes each on to the enumerator the factory picks
 * for its root. The first Next of a pass reads the mount list, and each call then moves fIndex to
 * the next drive that the type filter lets through. Name, path, volume label and child enumerator
 * all derive from fIndex, so they are empty or nil until Next has answered true.
 */
#include "enumerators/Qiv.Enumerators.Drive.h"

#include "core/base/Qiv.FileAttributes.h"
#include "enumerators/Qiv.IO.Drive.h"
#include "platform/Platform.Volumes.h"

namespace {

// The volume label among the root columns.
constexpr int cVolumeNamePid = 53;

} // namespace

TDriveEnumerator::TDriveEnumerator()
    : TDriveEnumerator(TDriveTypes())
{
}

TDriveEnumerator::TDriveEnumerator(const THierarchicalEnumeratorOptions& pOptions)
    : TDriveEnumerator(TDriveTypes(), pOptions)
{
}

TDriveEnumerator::TDriveEnumerator(TDriveTypes pDriveTypes, const THierarchicalEnumeratorOptions& pOptions)
    : TBaseVisualHierarchicalEnumerator(pOptions)
    , fAllowedDriveTypes(pDriveTypes)
{
}

Ref<IHierarchicalEnumerator> TDriveEnumerator::CreateForPath(QString& pPath,
                                                             const THierarchicalEnumeratorOptions& pOptions)
{
  if (pPath.compare(DrivesFolderName(), Qt::CaseInsensitive) != 0)
    return nullptr;
  return Make<TDriveEnumerator>(pOptions);
}

void TDriveEnumerator::Register()
{
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TDriveEnumerator>(), false);
}

QString TDriveEnumerator::GetObjectName()
{
  // The index is -1 before the first Next and again after the last drive, because Next ends a pass
  // with Reset.
  if (fIndex < 0 || fIndex >= fDrives.size())
    return QString();
  return fDrives.at(fIndex);
}

QString TDriveEnumerator::GetFullPath()
{
  const QString lName = GetObjectName();
  // Without this test an absent drive would come out as "/", which is a valid path to the root
  // folder.
  return lName.isEmpty() ? lName : IncludeTrailingPathDelimiter(lName);
}

TAttributes TDriveEnumerator::GetAttributes()
{
  return FILE_ATTRIBUTE_DIRECTORY;
}

QString TDriveEnumerator::GetFormattedString(const TShellColumnId& pViewType)
{
  if (pViewType == TShellColumnId(RootColumnsFormatId, cVolumeNamePid)) {
    const QString lPath = GetFullPath();
    return lPath.isEmpty() ? QString() : TVolumeInformationCache::GetDriveInformation(lPath)->VolumeName();
  }
  return TBaseVisualHierarchicalEnumerator::GetFormattedString(pViewType);
}

bool TDriveEnumerator::Next()
{
  if (!fListed) {
    fDrives.clear();
    for (const TMountEntry& lDrive : ListDrives())
      fDrives.append(lDrive.MountPoint);
    fListed = true;
  }
  // The index moves first, since GetFullPath in the body reads the drive at fIndex; the first step
  // goes from -1 to 0.
  while (++fIndex < fDrives.size()) {
    // Cached for the life of the process; a type that cannot be told in time is dtUnknown.
    const TDriveType lType = GetVolumeDriveType(GetFullPath());
    if (lType == dtNoRootDir)
      continue;
    if (fAllowedDriveTypes.IsEmpty() || fAllowedDriveTypes.Contains(lType))
      return true;
  }
  // This also clears fListed, so one more Next starts a new pass with a fresh mount list.
  Reset(GetFlags());
  return false;
}

void TDriveEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  fIndex = -1;
  fListed = false;
  fDrives.clear();
  TBaseVisualHierarchicalEnumerator::Reset(pFlags);
}

Ref<IHierarchicalEnumerator> TDriveEnumerator::GetChildHierarchicalEnumerator()
{
  const QString lPath = GetFullPath();
  if (lPath.isEmpty())
    return nullptr;
  return THierarchicalEnumeratorFactory::CreateForPath(lPath, GetOptions(), true);
}
