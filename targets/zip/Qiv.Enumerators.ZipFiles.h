// The enumerator of the ZIP target: the inside of an archive scanned as a folder tree. A
// ZIP address is a plain path that runs into an archive ("/data/a.zip" or
// "/data/a.zip/docs/sub", TPath's zip path routines): the archive file, then a folder inside
// it. Full paths of entries are the archive's path, "/" and the entry's name (without the
// trailing "/" of a folder entry), so they read like the local paths around them.
//
// The root enumerator of a scan makes the target's storage service (TZipStorageService)
// and reads the archive's list of names once (stored entries and the folders they imply),
// with an index of each folder's children; its child enumerators share both, so listing a
// folder costs its own children only and no content is read while scanning. An archive
// with encrypted entries signs in first (the service's Authenticate: 1244 without the right
// password). Reset drops the archive object and the list: the next listing reads the
// archive again. A second enumerator of the root's own folder made before the root has read
// (the progress estimate's) reads the list through the root, and the root's next Reset keeps
// that list for its first pass, so a scan reads the archive once.
//
// Threads: an enumerator is moved by one thread at a time; what its levels share is read
// only, and the archive object guards itself.
#pragma once

#include "enumerators/Qiv.Enumerators.Base.h"
#include "enumerators/Qiv.Enumerators.LevelCursor.h"
#include "targets/zip/Qiv.ZipStorageService.h"

#include <QHash>
#include <memory>
#include <span>

class TZipEnumerator : public TBaseVisualHierarchicalEnumerator
{
public:
  // The list of names an archive had when a scan read it, and each folder's children.
  using TListing = TZipFolderListing;

  // pChildEnumPrefix: the folder inside the archive, empty or ending in "/". pService and
  // pListing: what the scan's root enumerator shares (nil for a root).
  TZipEnumerator(const QString& pZipPath, const THierarchicalEnumeratorOptions& pOptions,
                 const QString& pChildEnumPrefix, Ref<TZipStorageService> pService = nullptr,
                 std::shared_ptr<const TListing> pListing = nullptr);

  static QString ProtocolPrefix() { return QStringLiteral("zip:"); }
  // An enumerator for a path whose archive part has the extension ".zip" (any case); nil
  // for any other path, so that the factory asks the next class.
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);

  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  QChar GetPathDelimiter() const override { return u'/'; }
  QString GetEnumeratedPath() const override;
  // No owners or permissions inside an archive.
  TEnumeratorCapabilities GetCapabilities() const override;

  // The first call of a scan's root reads the archive (EOSError 13 for a file that is no
  // archive, 1244 for encrypted entries without the password, 3 for a folder prefix that no
  // entry begins with).
  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  // For a folder: the enumerator of its entries, on the same service and list; nil for a
  // file.
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  QString GetObjectName() override;
  TAttributes GetAttributes() override;
  bool IsFolder() override;
  // The uncompressed size.
  int64_t GetSize() override;
  // The compressed size: the space the entry takes inside the archive.
  int64_t GetAllocated() override;
  TQivFileTime GetLastChangeDate() override;
  // vt_Description is the entry's comment; the rest as the base answers.
  QString GetFormattedString(const TShellColumnId& pViewType) override;

  // The target's storage service, made on first use.
  Ref<IRemoteStorageService> GetRemoteStorageService() override;
  Ref<TZipStorageService> GetZipStorageService();
  const QString& GetZipPath() const noexcept { return fZipPath; }

private:
  std::shared_ptr<const TListing> ReadListing();
  // The list, read now when there is none; a Reset before the next Next keeps it.
  std::shared_ptr<const TListing> ListingForPeer();
  // The archive position of the current item; -1 before the first Next and after the last
  // (the item is then the enumerated folder itself).
  int Current() const;

  QString fZipPath;
  QString fChildEnumPrefix;
  Ref<TZipStorageService> fService;
  // The service came from the scan's root enumerator, which closes the archive: this one's
  // Reset leaves it open for the other folders of the scan or report.
  bool fServiceShared = false;
  std::shared_ptr<const TListing> fListing;
  // The positions of this folder's entries in fListing (a view into it).
  TListedLevelCursor<std::span<const int>> fLevel;
  Ref<TZipEnumerator> fListingSource; // the root whose list the first Next takes
  bool fKeepListingOnReset = false;   // the list was read for a peer and is still unused here
};

// Registers the ZIP target: the enumerator with the factory (asked first), TZipRoot as
// "IHierarchicalRoot" + "zip:" and TZipOperations as "IRootOperations" + "zip:".
void RegisterZipTarget();
