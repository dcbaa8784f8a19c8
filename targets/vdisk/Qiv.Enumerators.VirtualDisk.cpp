/*
 * Lists the volumes of a disk image as folders and opens what they hold. An address is split into
 * the image, the volume and the folders below it, and the volume's file system decides the way on:
 * an ISO tree, an index of the NTFS records, or a read-only mount made with raised rights and
 * listed as a local folder. Mounting happens only when stepping down from the top level;
 * CreateForPath refuses such volumes. Enumerators of one scan share the disk and the indexes
 * through the root enumerator. The disk must be open before a volume is read, which Next or
 * CreateForPath sees to.
 */
#include "targets/vdisk/Qiv.Enumerators.VirtualDisk.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "enumerators/ntfs/Qiv.Enumerators.Mft.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.MftIndex.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "targets/vdisk/Korvalin.VirtualDisk.h"
#include "targets/vdisk/Qiv.Enumerators.IsoImage.h"
#include "targets/vdisk/Qiv.IsoImage.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <sys/stat.h>
#include <utility>

namespace {

constexpr uint32_t cFileDeviceCdRom = 2;
constexpr uint32_t cFileDeviceDisk = 7;
constexpr uint32_t cFileDeviceUnknown = 0x22;
// pkexec's answer when the user declined the request or may not make it.
constexpr int cPkexecDeclined = 126;

// Guards the runner in TestRunner, which SetElevatedRunner replaces and RunElevated copies.
std::mutex gRunnerLock;
TElevatedRunner& TestRunner()
{
  static TElevatedRunner sRunner;
  return sRunner;
}

// Gives the exit code, or -1 when pkexec is not found, does not start or ends abnormally; -1 thus
// stays apart from the codes of a command that ran.
int SystemRunner(const QStringList& pArguments)
{
  const QString lPkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
  if (lPkexec.isEmpty())
    return -1;
  QProcess lProcess;
  lProcess.start(lPkexec, pArguments);
  if (!lProcess.waitForStarted())
    return -1;
  // No time limit: the user may take long to answer the request for rights, and the default wait
  // would end after 30 seconds. The calling thread is blocked until then.
  lProcess.waitForFinished(-1);
  return lProcess.exitStatus() == QProcess::NormalExit ? lProcess.exitCode() : -1;
}

int RunElevated(const QStringList& pArguments)
{
  // The runner is copied under the lock and called after its release, so a long mount does not
  // hold up SetElevatedRunner.
  TElevatedRunner lRunner;
  {
    std::lock_guard lGuard(gRunnerLock);
    lRunner = TestRunner();
  }
  return lRunner ? lRunner(pArguments) : SystemRunner(pArguments);
}

bool IsImageName(QStringView pName)
{
  const uint32_t lType = TVirtualDiskEnumerator::GetDeviceType(pName.toString());
  return lType == cFileDeviceDisk || lType == cFileDeviceCdRom;
}

bool IsIsoVolume(const TVirtualDiskVolume& pVolume)
{
  return pVolume.FileSystem == QStringLiteral("ISO 9660");
}

// The tree of the ISO image a disk holds.
std::shared_ptr<const TIsoTree> IsoTreeOf(const TVirtualDisk& pDisk)
{
  auto* lImage = dynamic_cast<TIsoImage*>(pDisk.GetImage().get());
  if (!lImage)
    throw EInvalidOperation(QStringLiteral("TVirtualDiskEnumerator: no ISO image"));
  return lImage->GetTree();
}

bool IsFolderPath(const QString& pPath)
{
  struct stat lStat
  {
  };
  // A name with a NUL is turned down first, because stat would end the path there and test a
  // different one. Links are followed, so a link to a folder counts as a folder; a path that
  // cannot be read does not.
  return !FileNameHasNul(pPath) && ::stat(EncodeFileName(pPath).constData(), &lStat) == 0 && S_ISDIR(lStat.st_mode);
}

bool IsRegularFile(const QString& pPath)
{
  struct stat lStat
  {
  };
  // Not the opposite of IsFolderPath: for a missing path or a device both are false.
  return !FileNameHasNul(pPath) && ::stat(EncodeFileName(pPath).constData(), &lStat) == 0 && S_ISREG(lStat.st_mode);
}

// The "vdisk:" device source: "vdisk:" IMAGE "/" VOLUME.
std::shared_ptr<INtfsDevice> OpenVolumeDevice(const QString& pDrive)
{
  QString lImage, lInside;
  // A device is exactly one volume, so an address of the image alone or of a folder inside a
  // volume is refused.
  if (!TVirtualDiskEnumerator::SplitAddress(pDrive, lImage, lInside) || lInside.isEmpty() || lInside.contains(u'/'))
    throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, pDrive);
  std::shared_ptr<TVirtualDisk> lDisk = TVirtualDisk::Get(lImage);
  const TVirtualDiskVolume* lVolume = lDisk->FindVolume(lInside);
  if (!lVolume)
    throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, pDrive);
  return std::make_shared<TVirtualDiskDevice>(lDisk, *lVolume);
}

// The root folder of a volume listed from its index. The root is its own parent, so the
// index lists it among its own sub-folders; a volume's top level does not show it.
class TVolumeRootEnumerator : public THierarchicalMftEnumerator
{
public:
  TVolumeRootEnumerator(const Ref<THierarchicalMftRoot>& pRoot, const QString& pPath,
                        const THierarchicalEnumeratorOptions& pOptions)
      : THierarchicalMftEnumerator(pRoot, pPath, pOptions, cNtfsRootFolderRecord, false)
  {
  }
  bool Next() override
  {
    // Passes over the entry whose record is the root's own. Shown, it would make the volume
    // contain itself, and a scan going down would enter it again.
    while (THierarchicalMftEnumerator::Next())
      if (GetCurrentMftRecordNumber() != cNtfsRootFolderRecord)
        return true;
    return false;
  }
};

} // namespace

// The disk is taken over only from a root enumerator on the same image. Otherwise, or when that
// root has not opened it yet, it stays unset and the first Next opens it.
TVirtualDiskEnumerator::TVirtualDiskEnumerator(const QString& pImagePath,
                                               const THierarchicalEnumeratorOptions& pOptions)
    : TBaseVisualHierarchicalEnumerator(pOptions)
    , fImagePath(pImagePath)
{
  // The enumerators of one scan share the root's disk.
  if (const Ref<TVirtualDiskEnumerator> lRoot = Supports<TVirtualDiskEnumerator>(pOptions.RootEnumerator);
      lRoot && lRoot.get() != this && lRoot->fImagePath == fImagePath)
    fDisk = lRoot->fDisk;
}

// Goes by the ending alone, in any case, so full paths work as well as names: "Backup.VHDX" is a
// disk, "cd.iso" a CD-ROM, "notes.txt" unknown. The file is not opened.
uint32_t TVirtualDiskEnumerator::GetDeviceType(const QString& pFileName)
{
  if (pFileName.endsWith(QStringLiteral(".vhd"), Qt::CaseInsensitive) ||
      pFileName.endsWith(QStringLiteral(".vhdx"), Qt::CaseInsensitive) ||
      pFileName.endsWith(QStringLiteral(".vmdk"), Qt::CaseInsensitive))
    return cFileDeviceDisk;
  if (pFileName.endsWith(QStringLiteral(".iso"), Qt::CaseInsensitive))
    return cFileDeviceCdRom;
  return cFileDeviceUnknown;
}

// Writes pImage and pInside only when it returns true.
bool TVirtualDiskEnumerator::SplitAddress(const QString& pAddress, QString& pImage, QString& pInside)
{
  if (!pAddress.startsWith(ProtocolPrefix(), Qt::CaseInsensitive))
    return false;
  QString lRest = pAddress.mid(ProtocolPrefix().size());
  if (lRest.isEmpty() || lRest.startsWith(QStringLiteral("//")))
    return false;
  // A relative path is taken against the working folder.
  if (!lRest.startsWith(u'/'))
    lRest = QDir::cleanPath(QDir::currentPath() + u'/' + lRest);
  // The image ends at the first part named like an image that is no folder.
  qsizetype lEnd = 0;
  // For "/home/ann/cd.iso/Volume 1/docs/" the candidates are "/home", "/home/ann" and
  // "/home/ann/cd.iso"; the last one fits, leaving "Volume 1/docs" as the inside.
  while (lEnd < lRest.size()) {
    // The search starts behind the slash at lEnd; starting on it would find the same slash again
    // and never move on.
    qsizetype lNext = lRest.indexOf(u'/', lEnd + 1);
    if (lNext < 0)
      lNext = lRest.size();
    const QString lCandidate = lRest.left(lNext);
    // A folder named "old.vhd" is passed over, so "/data/old.vhd/b.vhdx" ends at "b.vhdx". An
    // image that does not exist is accepted here, and the error comes when it is opened.
    if (IsImageName(lCandidate) && !IsFolderPath(lCandidate)) {
      pImage = lCandidate;
      pInside = lRest.mid(lNext);
      // Slashes at both ends go, so that an address of the image alone gives an empty inside and
      // splitting gives no empty first or last part.
      while (pInside.startsWith(u'/'))
        pInside.remove(0, 1);
      while (pInside.endsWith(u'/'))
        pInside.chop(1);
      return true;
    }
    lEnd = lNext;
  }
  return false;
}

// Returns null for a path that is no disk address, and raises an error for an address whose volume
// or folder cannot be found.
Ref<IHierarchicalEnumerator> TVirtualDiskEnumerator::CreateForPath(QString& pPath,
                                                                   const THierarchicalEnumeratorOptions& pOptions)
{
  if (!pPath.startsWith(ProtocolPrefix(), Qt::CaseInsensitive)) {
    // A plain path of an image file (not of a folder so named) is a disk's top level too.
    QString lPlain = pPath;
    while (lPlain.size() > 1 && lPlain.endsWith(u'/'))
      lPlain.chop(1);
    // Stricter than the prefixed form: without "vdisk:" the path must be absolute and the image
    // must exist as a regular file, or the path is not taken.
    if (!lPlain.startsWith(u'/') || !IsImageName(lPlain) || !IsRegularFile(lPlain))
      return nullptr;
    return Make<TVirtualDiskEnumerator>(lPlain, pOptions);
  }
  QString lImage, lInside;
  if (!SplitAddress(pPath, lImage, lInside))
    return nullptr;
  // The image is not opened here; a missing one fails at the first Next.
  if (lInside.isEmpty())
    return Make<TVirtualDiskEnumerator>(lImage, pOptions);
  // A folder inside a volume: listed from the index the scan's top level keeps.
  Ref<TVirtualDiskEnumerator> lTop = Supports<TVirtualDiskEnumerator>(pOptions.RootEnumerator);
  // A top level that has not opened its disk yet is not changed from here (it may be
  // listing on another thread): the folder gets a top level of its own.
  if (!lTop || lTop->fImagePath != lImage || !lTop->fDisk) {
    lTop = Make<TVirtualDiskEnumerator>(lImage, pOptions);
    // Opened at once, unlike for a listing of the top level, because the volume is looked up just
    // below.
    lTop->fDisk = TVirtualDisk::Get(lImage);
  }
  const QStringList lParts = lInside.split(u'/');
  const TVirtualDiskVolume* lVolume = lTop->fDisk->FindVolume(lParts.front());
  if (!lVolume)
    throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, pPath);
  QString lFolder = pPath;
  if (!lFolder.endsWith(u'/'))
    lFolder += u'/';
  if (IsIsoVolume(*lVolume)) {
    const std::shared_ptr<const TIsoTree> lTree = IsoTreeOf(*lTop->fDisk);
    // The volume's name is dropped, as the tree starts at its root: "Volume 1/docs" is looked up
    // as "docs", and "Volume 1" alone as an empty text, which finds the root.
    const int lEntry = TIsoFolderEnumerator::FindEntry(*lTree, lParts.mid(1).join(u'/'));
    if (lEntry < 0 || !lTree->Entries[size_t(lEntry)].Folder)
      throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, pPath);
    return Make<TIsoFolderEnumerator>(lTree, lEntry, lImage, lFolder, pOptions);
  }
  if (!lVolume->IsNtfs())
    throw EOSError(QStringLiteral("%1: %2 is read only where it is mounted").arg(pPath, lVolume->Name),
                   ERROR_NOT_SUPPORTED);
  const Ref<THierarchicalMftRoot> lIndex = lTop->IndexOf(*lVolume, true);
  int64_t lRecord = cNtfsRootFolderRecord;
  // Starts at 1 because part 0 is the volume. Each name is looked for among the sub-folders of the
  // record reached so far, so for "Volume 1/a/b" the walk goes from the root's record to that of
  // "a" and then "b". Names must match in case, and the name of a file is not found.
  for (qsizetype i = 1; i < lParts.size(); ++i) {
    int64_t lFound = -1;
    for (const TMftHardlinkData& lSub : lIndex->GetSubFolders(lRecord))
      if (lSub.MftUniqueHardlinkData.Name == lParts[i]) {
        lFound = lSub.MftCommonHardlinkData.MftRecordNumber;
        break;
      }
    if (lFound < 0)
      throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, pPath);
    lRecord = lFound;
  }
  // An address that names only the volume leaves the record at the root, which needs the
  // enumerator that hides the root's entry for itself.
  if (lRecord == cNtfsRootFolderRecord)
    return Make<TVolumeRootEnumerator>(lIndex, lFolder, pOptions);
  return Make<THierarchicalMftEnumerator>(lIndex, lFolder, pOptions, lRecord, false);
}

void TVirtualDiskEnumerator::SetElevatedRunner(TElevatedRunner pRunner)
{
  std::lock_guard lGuard(gRunnerLock);
  // Setting an empty runner brings back pkexec.
  TestRunner() = std::move(pRunner);
}

QString TVirtualDiskEnumerator::IncludeTrailingPathDelimiter(const QString& pText) const
{
  return pText.endsWith(u'/') ? pText : pText + u'/';
}

TEnumeratorCapabilities TVirtualDiskEnumerator::GetCapabilities() const
{
  return TBaseVisualHierarchicalEnumerator::GetCapabilities() + TEnumeratorCapabilities{ecNoSecurityInfo};
}

bool TVirtualDiskEnumerator::Next()
{
  // Opening waits until the first step, so an image that cannot be opened raises its error from
  // Next and not from the constructor.
  if (!fDisk)
    fDisk = TVirtualDisk::Get(fImagePath);
  // fCurrent counts from 1, and 0 means before the first volume. With two volumes the calls give
  // 1, then 2, then false with fCurrent back at 0, so a further call starts over.
  if (fCurrent < fDisk->GetVolumes().size()) {
    ++fCurrent;
    return true;
  }
  fCurrent = 0;
  return false;
}

void TVirtualDiskEnumerator::Reset(THierarchicalEnumeratorFlags pFlags)
{
  TBaseVisualHierarchicalEnumerator::Reset(pFlags);
  fCurrent = 0;
}

const TVirtualDiskVolume& TVirtualDiskEnumerator::Current() const
{
  if (!fDisk || fCurrent <= 0 || fCurrent > fDisk->GetVolumes().size())
    throw EInvalidOperation(QStringLiteral("TVirtualDiskEnumerator: no current volume"));
  return fDisk->GetVolumes()[fCurrent - 1];
}

QString TVirtualDiskEnumerator::GetObjectName()
{
  return Current().Name;
}

QString TVirtualDiskEnumerator::GetFullPath()
{
  // The slash at the end marks the volume as a folder, and the child enumerators take this text as
  // their own path.
  return IncludeTrailingPathDelimiter(GetEnumeratedPath()) + GetObjectName() + u'/';
}

TAttributes TVirtualDiskEnumerator::GetAttributes()
{
  return FILE_ATTRIBUTE_DIRECTORY;
}

Ref<THierarchicalMftRoot> TVirtualDiskEnumerator::IndexOf(const TVirtualDiskVolume& pVolume, bool pMake)
{
  // Held during the scan as well: a second thread asking for the same volume waits and gets the
  // finished index instead of scanning again. The price is that requests for other volumes of this
  // enumerator wait too.
  std::lock_guard lGuard(fIndexLock);
  // The value is null for a volume not indexed yet; without pMake that null is the answer.
  Ref<THierarchicalMftRoot> lIndex = fIndexes.value(pVolume.Name);
  if (lIndex || !pMake)
    return lIndex;
  lIndex = Make<THierarchicalMftRoot>(GetEnumeratedPath() + u'/' + pVolume.Name + u'/', false);
  lIndex->Scan(); // raises the fill's error
  // Stored only after the scan has succeeded, so a failed one leaves nothing behind and the next
  // call tries again.
  fIndexes.insert(pVolume.Name, lIndex);
  return lIndex;
}

Ref<IHierarchicalEnumerator> TVirtualDiskEnumerator::GetChildHierarchicalEnumerator()
{
  const TVirtualDiskVolume& lVolume = Current();
  // An ISO image's tree is read by the image itself, once, for all levels of the scan.
  if (IsIsoVolume(lVolume))
    return Make<TIsoFolderEnumerator>(IsoTreeOf(*fDisk), 0, fImagePath, GetFullPath(), GetOptions());
  if (!lVolume.IsNtfs())
    return MountedChild(lVolume);
  // The index of a child of the top level stays with the top level (the scan's root
  // enumerator), where later reads of its folders find it.
  auto* lOwner = dynamic_cast<TVirtualDiskEnumerator*>(GetRootEnumerator());
  // The root enumerator may be of another kind or stand on another image; its indexes are kept by
  // volume name only, so this enumerator then keeps the index itself.
  if (!lOwner || lOwner->fImagePath != fImagePath)
    lOwner = this;
  return Make<TVolumeRootEnumerator>(lOwner->IndexOf(lVolume, true), GetFullPath(), GetOptions());
}

Ref<IHierarchicalEnumerator> TVirtualDiskEnumerator::MountedChild(const TVirtualDiskVolume& pVolume)
{
  const QString lWhat =
      pVolume.FileSystem.isEmpty() ? QStringLiteral("no file system this program recognises") : pVolume.FileSystem;
  // Always raises; the return type is there only so that the checks below can leave with "return
  // lRefuse(...)".
  auto lRefuse = [&](const QString& pReason) -> Ref<IHierarchicalEnumerator> {
    throw EOSError(QStringLiteral("%1: %2 holds %3, not NTFS; %4").arg(fImagePath, pVolume.Name, lWhat, pReason),
                   ERROR_NOT_SUPPORTED);
  };
  // Comes first because the mount command below needs the file system's name as its type.
  if (pVolume.FileSystem.isEmpty())
    return lRefuse(QStringLiteral("it cannot be scanned"));
  // A loop mount reads the image file's own bytes, so the volume must lie in the file at the same
  // offset as on the disk, which a fixed VHD provides. "VHD, fixed" passes, "VMDK, monolithic
  // sparse" fails by its ending and a VHDX by its start.
  if (!fDisk->GetImage()->GetFormatText().endsWith(QStringLiteral("fixed")) ||
      fDisk->GetImage()->GetFormatText().startsWith(QStringLiteral("VHDX")))
    return lRefuse(QStringLiteral("it could only be scanned loop-mounted, and only a fixed VHD can be loop-mounted"));
  // A folder of our own for the mount, outside any other user's reach.
  QTemporaryDir lFolder(QDir::tempPath() + QStringLiteral("/korvalin-vdisk-XXXXXX"));
  // Until automatic removal is switched off after a successful mount, every refusal from here on
  // also deletes the folder.
  if (!lFolder.isValid())
    return lRefuse(QStringLiteral("no folder could be made to mount it on"));
  // For a volume at offset 1048576 with 104857600 bytes the options read
  // "ro,loop,offset=1048576,sizelimit=104857600"; the limit keeps the loop device from reaching
  // past the volume. The arguments go as a list without a shell, and "--" keeps the paths from
  // being read as options.
  const int lResult = RunElevated(
      {QStringLiteral("/usr/bin/mount"), QStringLiteral("-t"), pVolume.FileSystem.toLower(), QStringLiteral("-o"),
       QStringLiteral("ro,loop,offset=%1,sizelimit=%2").arg(pVolume.Offset).arg(pVolume.Length), QStringLiteral("--"),
       fImagePath, lFolder.path()});
  if (lResult < 0)
    return lRefuse(QStringLiteral("mounting it needs pkexec, which is not installed"));
  // Tested before the general failure below, which would otherwise report the user's refusal as a
  // failed mount.
  if (lResult == cPkexecDeclined)
    return lRefuse(QStringLiteral("mounting it through pkexec was declined"));
  if (lResult != 0)
    return lRefuse(QStringLiteral("mounting it through pkexec failed (exit status %1)").arg(lResult));
  // The mount stays; so does its folder.
  lFolder.setAutoRemove(false);
  // From here on it is an ordinary local listing: the items have paths below the mount folder, not
  // "vdisk:" addresses.
  return THierarchicalEnumeratorFactory::CreateForLiteralPath(lFolder.path(), GetOptions());
}

void TVirtualDiskEnumerator::Register()
{
  // All three are needed for the prefix: the enumerator lists, the root class carries the scan,
  // and the device source opens a single volume for reading its NTFS records.
  THierarchicalEnumeratorFactory::RegisterEnumerator(THierarchicalEnumeratorClass::Of<TVirtualDiskEnumerator>(), true);
  TQivGlobalContainer::RegisterType<IHierarchicalRoot, TVirtualDiskRoot>(ProtocolPrefix());
  TNtfsDeviceSources::Register(ProtocolPrefix(), &OpenVolumeDevice);
}
