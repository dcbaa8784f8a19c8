// Snapshots of btrfs subvolumes (platform/Platform.Snapshots): the read-only snapshots of the
// subvolume that holds a folder, snapper's numbered ones among them, and new read-only
// snapshots in the folder ".korvalin-snapshots" at the subvolume's root (made for this user
// only, mode 0700). The factory tries it for every local path; it registers itself.
#pragma once

#include "core/system/Qiv.ShadowCopy.h"

class TBtrfsShadowCopyProvider : public TCustomShadowCopyProvider, public virtual IShadowCopyCreator
{
public:
  // The folder at the root of a subvolume that new snapshots are made in.
  static constexpr const char* cSnapshotFolderName = ".korvalin-snapshots";

  explicit TBtrfsShadowCopyProvider(QString pPath);

  using TCustomShadowCopyProvider::GetShadowCopies;
  // Every snapshot below the subvolume at the root of the mount that holds the provider's
  // path, each with the subvolume it was taken of (empty where that one is not reached).
  QList<Ref<IShadowCopy>> GetAllShadowCopies() override;
  Ref<IShadowCopy> CreateShadowCopy(const QString& pDrive) override;

  // A local folder on btrfs whose subvolume's root is reached; otherwise false and why.
  static bool TryCreateInstance(const QString& pPath, Ref<IShadowCopyProvider>& pInstance, QString& pFailureReason);
  // The name a snapshot made at pTime gets ("2027-01-02_10-20-30"), before any suffix.
  static QString SnapshotName(const QDateTime& pTime);

protected:
  QString VolumeRootOf(const QString& pPath) override;

private:
  const QString fPath;
};
