// The "vdisk:" target: the volumes of a VHD, VHDX, VMDK or ISO image scanned without mounting. An
// address is "vdisk:" followed by the image's path ("vdisk:/home/ann/disk.vhdx"); below it
// each volume is a folder ("vdisk:/home/ann/disk.vhdx/Volume 1/").
//
// - TVirtualDiskEnumerator: the scan's top level, one folder per volume of the disk (size
//   0, the directory attribute). Its first Next opens the image (Qiv.VirtualDisk.h); an
//   image that cannot be opened fails that Next with EOSError naming it.
// - An NTFS volume is read by the program's own master-file-table reader through the
//   "vdisk:" device source: no mount, no root. Its folder's child is a
//   THierarchicalMftEnumerator of the volume's index, filled when the child is made.
// - Any other file system can only be scanned mounted: a fixed VHD's volume (whose bytes
//   lie in the file as they are) is loop-mounted read-only through pkexec, and the
//   mounted folder is scanned natively. Without pkexec, when the user declines, or for a
//   dynamic, differencing, VHDX or VMDK image, the volume's child fails with EOSError 50 giving
//   the reason; the scan keeps it as that folder's error. A mount stays until the user
//   unmounts it.
// - An ISO image (".iso") is one volume, "Volume 1", whose ISO 9660 file system (with
//   Joliet or Rock Ridge names) the image's own tree lists (Qiv.Enumerators.IsoImage.h):
//   no mount, no library but libiso9660, read once per scan. An image that is cut short or
//   holds no ISO 9660 volume fails the first Next with EOSError 13 naming it.
// - A plain path of an image file ("/home/ann/disk.vhd", "/home/ann/cd.iso") is taken as
//   its "vdisk:" address; a relative path after "vdisk:" is taken against the working folder.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "targets/vdisk/Qiv.VirtualDisk.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class THierarchicalMftRoot;

// Runs pkexec with pArguments and waits for it: its exit status, or -1 when pkexec cannot
// be run (not installed). pkexec answers 126 when the user declined or was not allowed.
using TElevatedRunner = std::function<int(const QStringList& pArguments)>;

class TVirtualDiskEnumerator : public TBaseVisualHierarchicalEnumerator
{
public:
  TVirtualDiskEnumerator(const QString& pImagePath, const THierarchicalEnumeratorOptions& pOptions);

  static QString ProtocolPrefix() { return QStringLiteral("vdisk:"); }
  // FILE_DEVICE_DISK (7) for ".vhd", ".vhdx" and ".vmdk", FILE_DEVICE_CD_ROM (2) for ".iso",
  // FILE_DEVICE_UNKNOWN (0x22) for anything else; letter case ignored.
  static uint32_t GetDeviceType(const QString& pFileName);
  // Splits an address into the image and the path inside it (the volume, then folders;
  // without leading or trailing "/"); false when it is no "vdisk:" address of a ".vhd",
  // ".vhdx", ".vmdk" or ".iso" file.
  static bool SplitAddress(const QString& pAddress, QString& pImage, QString& pInside);
  // The factory's entry: the top level of a "vdisk:" address of an image file; an address
  // inside a volume gives that folder's level (NTFS and ISO volumes); nil for other paths and
  // for an image path that is a folder.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

  // The runner of pkexec (tests put a stand-in; nil: the system's pkexec again).
  static void SetElevatedRunner(TElevatedRunner pRunner);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QChar GetPathDelimiter() const override { return u'/'; }
  QString IncludeTrailingPathDelimiter(const QString& pText) const override;
  QString GetEnumeratedPath() const override { return ProtocolPrefix() + fImagePath; }
  TEnumeratorCapabilities GetCapabilities() const override;

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  QString GetFullPath() override;
  TAttributes GetAttributes() override;
  bool IsFolder() override { return true; }
  int64_t GetSize() override { return 0; }
  int64_t GetAllocated() override { return 0; }

  const std::shared_ptr<TVirtualDisk>& GetDisk() const noexcept { return fDisk; }

  // Registers the target: the enumerator with the factory (asked first), the root as
  // "IHierarchicalRoot" + "vdisk:", and the "vdisk:" device source of the NTFS reader.
  static void Register();

private:
  const TVirtualDiskVolume& Current() const;
  // The child of a volume that is not NTFS: the mounted folder's level, or EOSError 50.
  Ref<IHierarchicalEnumerator> MountedChild(const TVirtualDiskVolume& pVolume);

  // The filled index of an NTFS volume of this disk: made for the volume's first child and
  // kept while the enumerator lives, so that a folder read again (by its address) is
  // listed from it; nil when none was made.
  Ref<THierarchicalMftRoot> IndexOf(const TVirtualDiskVolume& pVolume, bool pMake);

  QString fImagePath;
  std::shared_ptr<TVirtualDisk> fDisk;
  std::mutex fIndexLock;
  QHash<QString, Ref<THierarchicalMftRoot>> fIndexes; // by volume name
  int fCurrent = 0;                                   // 1-based; 0 before the first Next and after the last
};
