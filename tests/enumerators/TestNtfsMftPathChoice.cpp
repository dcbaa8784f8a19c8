// Which mounts the MFT path believes: the source a mount names must be the volume mounted
// there (a FUSE mount's source is whatever its maker wrote).
#include "enumerators/ntfs/Qiv.Enumerators.Mft.h"
#include "platform/Platform.FileNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Asks TBaseMftEnumerator::IsTrustedMountSource about hand-built mount entries and compares its
// answers with the expected ones. The first cases need nothing but an empty image file in a
// temporary folder and turn on the file system type, the user_id in the super options and the user
// who asks. The rest need a real block device, found by walking /dev, and turn on the device
// number; they come last, so a machine without one skips them after the others have run.
TMountEntry Mount(const char* pType, const QString& pSource, const char* pSuperOptions, dev_t pDevice = 0)
{
  TMountEntry lMount;
  lMount.FileSystemType = QString::fromLatin1(pType);
  lMount.Source = pSource;
  lMount.SuperOptions = QString::fromLatin1(pSuperOptions);
  lMount.Device = pDevice;
  lMount.MountPoint = QStringLiteral("/mnt/volume");
  return lMount;
}

// The first block device of /dev, if any.
QString AnyBlockDevice(dev_t& pDevice)
{
  // Device nodes count as system entries for QDir, so without QDir::System the list would leave
  // them out.
  for (const QString& lName : QDir(QStringLiteral("/dev")).entryList(QDir::System | QDir::Files)) {
    struct stat lStat
    {
    };
    const QString lPath = QStringLiteral("/dev/") + lName;
    // st_rdev is the number of the device the node stands for; st_dev would be that of the file
    // system holding /dev.
    if (::stat(EncodeFileName(lPath).constData(), &lStat) == 0 && S_ISBLK(lStat.st_mode)) {
      pDevice = lStat.st_rdev;
      return lPath;
    }
  }
  return QString();
}

} // namespace

TEST(NtfsMftPathChoice, BelievesOnlySourcesThatAreTheMountedVolume)
{
  QTemporaryDir lFolder;
  const QString lImage = lFolder.filePath(QStringLiteral("volume.img"));
  QFile lFile(lImage);
  ASSERT_TRUE(lFile.open(QIODevice::WriteOnly));
  lFile.close();
  struct TCase
  {
    const char* Name;
    TMountEntry Mount;
    uid_t User;
    bool Trusted;
  };
  // The image counts only when user_id equals the asking user: 0 asked by 0 passes, 1000 asked by
  // 0 and 0 asked by 1000 do not, and without a user_id the answer is no.
  const TCase lCases[] = {
      {"ntfs-3g image mounted by this user", Mount("fuse", lImage, "rw,user_id=0,group_id=0"), 0, true},
      {"image mounted by another user", Mount("fuse", lImage, "rw,user_id=1000,group_id=1000"), 0, false},
      {"image mounted by root, asked by a user", Mount("fuse", lImage, "rw,user_id=0,group_id=0"), 1000, false},
      {"FUSE mount without its maker", Mount("fuse", lImage, "rw"), 0, false},
      {"fuseblk on something that is no block device", Mount("fuseblk", QStringLiteral("/dev/null"), "user_id=0"), 0,
       false},
      {"ntfs3 on an image file", Mount("ntfs3", lImage, "rw"), 0, false},
      {"ext4", Mount("ext4", lImage, "rw"), 0, false},
      {"sshfs", Mount("fuse.sshfs", lImage, "user_id=0"), 0, false},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TBaseMftEnumerator::IsTrustedMountSource(lCase.Mount, lCase.User), lCase.Trusted) << lCase.Name;

  dev_t lDevice = 0;
  const QString lBlock = AnyBlockDevice(lDevice);
  if (lBlock.isEmpty())
    GTEST_SKIP() << "no block device in /dev for the device-number cases";
  EXPECT_TRUE(TBaseMftEnumerator::IsTrustedMountSource(Mount("ntfs3", lBlock, "rw", lDevice), 0));
  EXPECT_TRUE(TBaseMftEnumerator::IsTrustedMountSource(Mount("fuseblk", lBlock, "user_id=0", lDevice), 0));
  // A mount whose device is another than the source it names.
  EXPECT_FALSE(TBaseMftEnumerator::IsTrustedMountSource(Mount("ntfs3", lBlock, "rw", lDevice + 1), 0));
  EXPECT_FALSE(TBaseMftEnumerator::IsTrustedMountSource(Mount("fuseblk", lBlock, "user_id=0", lDevice + 1), 0));
}
