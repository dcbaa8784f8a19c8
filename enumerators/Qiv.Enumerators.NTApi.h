// The native enumerator of local folders: one folder level read as raw directory entries
// (getdents64) into a 64 KiB buffer, and one statx per entry relative to the folder's
// descriptor, so that no path is built and no file is opened per entry. It is the
// enumerator of scans unless the settings ask for the classic one (heoLegacy, the setting
// "UseLegacyEnumerator") and the command line does not force it ("QIV_ForceNTEnumerator").
//
// Before its first Next an enumerator holds no descriptor of its own and no buffer (a
// child shares the descriptor of its parent's folder, one for all children of that
// folder, until it has opened its own); the last entry releases both, and a later Next
// starts a new pass.
//
// One thread per enumerator.
#pragma once

#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "platform/Platform.Directory.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TCustomNTApiEnumerator : public TBaseFileSystemEnumerator
{
public:
  TCustomNTApiEnumerator(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  explicit TCustomNTApiEnumerator(const QString& pPath);
  // The child for the parent's current folder, with the parent's options and cluster size
  // (0: read again, below links and mount roots).
  TCustomNTApiEnumerator(TBaseFileSystemEnumerator& pParent, const THierarchicalEnumeratorOptions& pOptions,
                         int64_t pClusterSize);
  ~TCustomNTApiEnumerator() override;

  // The single-object constructor (CreateForObject): positioned on the object.
  struct TSingleObject
  {
  };
  TCustomNTApiEnumerator(const QString& pPathToObject, const THierarchicalEnumeratorOptions& pOptions, TSingleObject);

  // The class options: none, plus heoLegacy when the command line says
  // "UseLegacyEnumerator" with a true value (read once).
  static THierarchicalEnumeratorOptions DefaultOptions();
  static THierarchicalEnumeratorOptions DefaultOptions(const QStringList& pCommandLine);
  // Whether the native enumerator serves: the command line holds "QIV_ForceNTEnumerator"
  // (after "-" or "/", any letter case), or pFlags lack heoLegacy. pCommandLine as the
  // process arguments (the program first).
  static bool UseNTApi(THierarchicalEnumeratorFlags pFlags);
  static bool UseNTApi(THierarchicalEnumeratorFlags pFlags, const QStringList& pCommandLine);

  // An enumerator positioned on the object pPathToObject (EOSError code 2 when it does
  // not exist): the find-first one while UseNTApi is false or for web addresses, the
  // native one otherwise. The one-argument form uses DefaultOptions.
  static Ref<IHierarchicalEnumerator> CreateForObject(const QString& pPathToObject);
  static Ref<IHierarchicalEnumerator> CreateForObject(const QString& pPathToObject,
                                                      const THierarchicalEnumeratorOptions& pOptions);
  // Nil for web addresses and while UseNTApi is false; otherwise the base rule.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  // Empty without a current entry.
  QString GetObjectName() override;
  TAttributes GetAttributes() override;
  // 0 for folders; the space on disk (st_blocks * 512), with heoTrackHardLinksAndADS
  // plus the streams and shared among the hard links.
  int64_t GetAllocated() override;
  bool HasCurrentHandle() const override { return fReader.IsOpen() || (fSingleObject && HasEntry()); }
  bool HasHardLinksOrStreams() override;
  Ref<TBaseFileSystemEnumerator> Clone() override;

  // Whether the entry buffer is held (for the checks that an idle enumerator holds none).
  bool HasBuffer() const noexcept { return fReader.HasBuffer(); }

protected:
  int FolderDescriptor() const noexcept override { return fReader.Descriptor(); }
  bool LendsFolderDescriptor() const noexcept override { return true; }

private:
  void CloseDirectory() noexcept;
  void OpenHandle();

  TDirectoryReader fReader;
  QString fObjectPath; // the single object
  bool fSingleObject = false;
  bool fSingleObjectDelivered = false;
};

// The class the factory asks first (high priority).
class TNTApiEnumerator : public TCustomNTApiEnumerator
{
public:
  using TCustomNTApiEnumerator::TCustomNTApiEnumerator;
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

  // Puts the class in front of the factory's list.
  static void Register();
};
