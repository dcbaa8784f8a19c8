// Enumerators over the master-file-table index of an NTFS volume.
//
// - THierarchicalMftEnumerator lists one folder level from the index of a
//   THierarchicalMftRoot: first the folder's sub-folders, then its files, with names,
//   dates, attributes, sizes, hard links and streams as the table recorded them, without
//   opening anything on the volume. When the fill skipped damaged records or broke parent
//   cycles, the first level of the index to end says so (an EOSError with
//   ERROR_FILE_CORRUPT, which the scan keeps as that folder's error). Made through the
//   factory path (CreateForPath) it owns a root of its own and fills the whole index in its
//   constructor.
// - TMixedFileSystemEnumerator is the one the factory asks: a native enumerator of the
//   volume's root folder that owns, for its whole tree, one root filled in the background.
//   While the index fills, its children go on natively (each item paced by up to 50 ms,
//   over when the fill ends); once the index is complete, new children are
//   THierarchicalMftEnumerators. A root whose fill failed is terminated, so the tree stays
//   native.
// - The files of a scanned folder are read again later (file nodes are made on demand):
//   the tree hands its index to the root enumerator its options name (the scan root's own
//   mixed enumerator, which keeps it as long as the scan root keeps that enumerator), and a
//   folder an MFT enumerator listed from that index is listed from it again, so that its
//   files carry what the scan counted; every other folder is read natively again. Once a
//   folder of the volume is read afresh (heoNoCaching: a refresh or rescan), the index is
//   let go.
// - Test hook: KORVALIN_TEST_MFT_WAIT_FOR_INDEX=1 makes child levels wait for the complete
//   index instead of pacing themselves, so that a small volume is listed from the index
//   below its first level.
//
// The MFT path (TBaseMftEnumerator::IsAllowed) is taken only for the root of a mount
// whose source is a device or image file this process can read and whose boot sector
// says NTFS (ntfs3, ntfs-3g as fuseblk), with flags holding heoUseBackupPrivilege without
// heoLegacy and heoNoRecursive, and memory enough for the index; otherwise the factory
// moves on. A folder a test named an image for (TMftVolumeInformation::
// SetImageFolder) counts as the root of that image's volume.
//
// Record numbers keep their 48 bits (TFile::FileReferenceToRecordNumber).
#pragma once

#include "enumerators/Qiv.Enumerators.LevelCursor.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "enumerators/ntfs/Qiv.IO.Ntfs.MftIndex.h"
#include "platform/Platform.Volumes.h"

#include <QList>
#include <QString>
#include <cstdint>
#include <sys/types.h>

class TBaseMftEnumerator
{
public:
  // The memory limit of the index: 90 % of 2 GiB.
  static constexpr uint64_t cMemoryLimit = 1932735283;

  static bool IsAllowed(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // Whether the source a mount names is the volume mounted there: ntfs3 (or ntfs) on a
  // block device whose device number is the mount's; ntfs-3g (fuseblk, fuse for an image
  // file) only when pUser made the mount, since a FUSE mount's source is whatever its
  // maker wrote.
  static bool IsTrustedMountSource(const TMountEntry& pMount, uid_t pUser);
  // n records in use × 1,000 bytes within the smaller of the available memory and the
  // limit. The form with the figures is the rule itself.
  static bool HasSufficientMemory(const QString& pDrive);
  static bool HasSufficientMemory(int64_t pRecordsInUse, uint64_t pAvailableMemory);
};

class THierarchicalMftEnumerator : public TBaseFileSystemEnumerator
{
public:
  // The factory's constructor: a root of its own for the volume at pPath, filled here
  // (raises the fill's error).
  THierarchicalMftEnumerator(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // The main constructor: pRoot nil makes a root without background filling (not filled).
  THierarchicalMftEnumerator(const Ref<THierarchicalMftRoot>& pRoot, const QString& pPath,
                             const THierarchicalEnumeratorOptions& pOptions, int64_t pParentMftRecordNumber,
                             bool pFoldersOnly);
  // The child for pParent's current folder.
  THierarchicalMftEnumerator(TBaseFileSystemEnumerator& pParent, const THierarchicalEnumeratorOptions& pOptions,
                             const Ref<THierarchicalMftRoot>& pRoot, int64_t pParentMftRecordNumber, bool pFoldersOnly);

  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  QString GetFullPath() override;
  TAttributes GetAttributes() override;
  bool IsFolder() override;
  int64_t GetSize() override;
  int64_t GetAllocated() override;
  TQivFileTime GetLastAccessDate() override;
  TQivFileTime GetLastChangeDate() override;
  TQivFileTime GetCreationDate() const override;
  QString GetOwner() const override { return QString(); }
  bool HasCurrentHandle() const override;
  bool HasHardLinksOrStreams() override;
  void SetAttributes(TAttributes pAttributes) override;
  Ref<TBaseFileSystemEnumerator> Clone() override;

  int64_t GetCurrentMftRecordNumber() const;
  int64_t GetParentMftRecordNumber() const noexcept { return fParentMftRecordNumber; }
  int32_t GetNumberOfHardlinks() const;
  int64_t GetADSSize() const;
  const Ref<THierarchicalMftRoot>& GetRoot() const noexcept { return fRoot; }

private:
  void ResetCursor();
  const TMftCommonHardlinkData* CurrentCommon() const;
  // At the end of the level: raises EOSError (ERROR_FILE_CORRUPT) with what the fill found
  // damaged, when this is the level that reports it.
  void ReportDamagedRecords();

  Ref<THierarchicalMftRoot> fRoot;
  bool fFoldersOnly = false;
  int64_t fParentMftRecordNumber = -1;
  // The folder's sub-folders (part 0), then its files (part 1; none when fFoldersOnly), taken
  // from the index on the first Next.
  TListedLevelCursor<QList<TMftHardlinkData>, QList<TMftItemData>> fLevel;
};

class TMixedFileSystemEnumerator : public TCustomNTApiEnumerator
{
public:
  // The root level: a root for the volume at pPath, filled in the background once a child
  // asks for its first item.
  TMixedFileSystemEnumerator(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // A child level sharing pRoot.
  TMixedFileSystemEnumerator(TBaseFileSystemEnumerator& pParent, const THierarchicalEnumeratorOptions& pOptions,
                             const Ref<THierarchicalMftRoot>& pRoot);
  ~TMixedFileSystemEnumerator() override;

  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // Puts the class in front of the factory's list (before the native enumerator).
  static void Register();

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  Ref<TBaseFileSystemEnumerator> Clone() override;

  Ref<THierarchicalMftRoot> GetRoot() const;
  // The index of the latest tree that began to fill with this enumerator as its root
  // enumerator (a scan root's own enumerator keeps the index of its scan this way, for as
  // long as the root keeps it); nil when none, or after a folder of the volume was asked
  // for afresh (heoNoCaching).
  Ref<THierarchicalMftRoot> GetPublishedIndex() const;

private:
  Ref<IHierarchicalEnumerator> NativeChild();
  // The root-level mixed enumerator that pOptions name as root enumerator (not pExcept).
  static TMixedFileSystemEnumerator* OwnerOfTree(const THierarchicalEnumeratorOptions& pOptions,
                                                 const TMixedFileSystemEnumerator* pExcept);
  // Hands this tree's index, as its fill starts, to the root enumerator of the options,
  // when that is a root-level mixed enumerator of the same volume.
  void PublishIndex(const Ref<THierarchicalMftRoot>& pIndex);
  void ForgetPublishedIndex();
  // A folder below the volume root whose files are read again (the files of a scanned
  // folder): listed from the published index of the options' root enumerator when that
  // index is complete and an MFT enumerator listed this folder from it, so that the files
  // carry what the scan saw; nil otherwise (the factory moves on to the native enumerator).
  static Ref<IHierarchicalEnumerator> CreateForListedFolder(const QString& pPath,
                                                            const THierarchicalEnumeratorOptions& pOptions);

  bool fIsRootLevel = false;
  mutable std::mutex fRootLock; // the root is replaced by Reset; guards fPublishedIndex too
  Ref<THierarchicalMftRoot> fRoot;
  Ref<THierarchicalMftRoot> fPublishedIndex;
};
