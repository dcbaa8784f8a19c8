// The enumerators of local folders ("file:" targets).
//
// TBaseFileSystemEnumerator is the common base: the enumerated folder, the full path of
// the current item, the cluster size, the hard-link and stream counters, the current
// entry's status (one statx per entry, relative to the folder's descriptor, links not
// followed) and the decision whether a folder that is a link or the root of a mount is
// entered (CanDescend, FollowLink).
//
// TCustomFileSystemEnumerator reads a folder through the C library's stream
// (opendir/readdir), may filter the entries by a mask in the last part of its path and may
// stand for one object; TFileSystemEnumerator is the class the factory asks after the
// native one (Qiv.Enumerators.NTApi).
//
// Items on Linux: a symbolic link is an item of its own (its own status, never its
// target's); a link to a folder is a folder with the reparse bit $400, like a junction,
// and so is the root of a mount inside a scan. Neither is entered unless the link rules
// allow it, and the mount of a pseudo file system (proc, sysfs, ...) is never entered.
// Hard-link counts are those of non-folders; alternate streams are the "user." extended
// attributes.
//
// A child enumerator opens its folder relative to a descriptor of the parent's folder,
// taken while the parent read it, so that a folder of any depth costs one open by its
// name: never a walk of its whole path (TAtPath from "/" for paths past PATH_MAX). Unless
// links are followed (heoFollowLinks), a folder the parent listed as a folder is opened
// without following a link, and its ".." must be the folder it was listed in: a link put
// in its place, or in place of a folder above it, after the listing makes it a folder not
// read (1921, "The name of the file cannot be resolved by the system."), never a walk of
// what the link leads to.
//
// One thread per enumerator; the scan gives each folder its own child enumerator.
#pragma once

#include "core/files/Qiv.IO.Files.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "platform/Platform.Directory.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <sys/stat.h>

class TBaseFileSystemEnumerator : public TBaseVisualHierarchicalEnumerator, public virtual IRawEntrySource
{
public:
  // An empty pPath raises EInvalidArgumentValue ("pPath", "no qualified path identifier").
  // With heoUseBackupPrivilege a scan root enables the backup privilege at once (at most
  // every 500 ms in the process).
  TBaseFileSystemEnumerator(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  explicit TBaseFileSystemEnumerator(const QString& pPath);

  static QString ProtocolPrefix() { return QStringLiteral("file:"); }
  QString GetProtocolPrefix() const override { return ProtocolPrefix(); }
  // Two backslashes alone address the network with every server on it.
  static QList<THierarchicalEnumeratorProtocol> AddressProtocols();

  // Whether the file-system enumerators take pPath: a "file:" prefix is stripped first
  // (pPath is rewritten); nil for what is no path and for an existing file named without
  // trailing delimiter (asked on the global pool, waiting at most 30 s: an unreachable
  // network path counts as a folder). T is built with (path, options).
  template <class T>
  static Ref<IHierarchicalEnumerator> CreateForPathOf(QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  // pLiteral: pPath is the address of an item already found ("*" and "?" are characters of
  // its names).
  static bool AcceptsPath(QString& pPath, bool pLiteral = false);

  // Whether a link from pLinkSourcePath to pLinkDestinationPath is followed in a scan of
  // pRootPath: never into or above the scanned tree, never back into the target of a
  // linked parent folder.
  static bool FollowLink(const QString& pLinkSourcePath, const QString& pLinkDestinationPath, const QString& pRootPath);

  // ---- the folder
  QString GetEnumeratedPath() const override { return fPath; }
  QChar GetPathDelimiter() const override { return QLatin1Char('/'); }
  QString IncludeTrailingPathDelimiter(const QString& pText) const override;

  // ---- the current item
  QString GetObjectName() override;
  // The enumerated folder and the name; folders end with "/".
  QString GetFullPath() override;
  TAttributes GetAttributes() override;
  bool IsFolder() override;
  // 0 for folders.
  int64_t GetSize() override;
  TQivFileTime GetLastAccessDate() override;
  // The last write.
  TQivFileTime GetLastChangeDate() override;
  // The birth time where the file system keeps one, else empty.
  TQivFileTime GetCreationDate() const override;
  // The status change (ctime).
  TQivFileTime GetLastModifyDate() const;
  QString GetOwner() const override;
  uint32_t GetInodeLinkCount() const noexcept { return fStat.stx_nlink; }

  // ---- columns
  QString GetFormattedString(const TShellColumnId& pViewType) override;
  int64_t GetPlainValue(const TShellColumnId& pViewType) override;
  // The inherited value; where that is Null, the value computed from the full path.
  QVariant GetVariantValue(const TShellColumnId& pMetaData) override;
  TMetaDataArray GetAdditionalMetaData() override;

  // ---- what the descendants supply or refine
  // True while a folder is open (also while a single object is current).
  virtual bool HasCurrentHandle() const = 0;
  // Whether GetChildHierarchicalEnumerator may enter the current folder.
  virtual bool CanDescend();
  // The path the folder is opened by.
  virtual QString GetAPIPath();
  // Reads the hard links and streams of the current item once: more than one link or any
  // stream. With heoTrackHardLinksAndADS a true answer adds $8000 to the attributes.
  virtual bool HasHardLinksOrStreams();
  virtual void SetAttributes(TAttributes pAttributes) { fAttributes = pAttributes; }
  // A new enumerator of the same folder with the same options, not yet positioned.
  virtual Ref<TBaseFileSystemEnumerator> Clone() = 0;

  // Bytes per cluster of the folder's volume, read once (4,096 when it cannot be told).
  int64_t GetClusterSize();
  // ---- IRawEntrySource: the current entry as the system gave it (its name's bytes are
  // valid until the next Next; the owner and the status are those of the link itself).
  // Enumerators without an entry of their own (the MFT enumerators) answer false and nil.
  bool GetRawName(std::string_view& pNameBytes) noexcept override
  {
    if (!fHasEntry || !fEntryName)
      return false;
    pNameBytes = std::string_view(fEntryName, fEntryNameLength);
    return true;
  }
  bool GetRawOwnerId(uint32_t& pUser) noexcept override
  {
    if (!fHasEntry || !fEntryName || (fStat.stx_mask & STATX_UID) == 0)
      return false;
    pUser = fStat.stx_uid;
    return true;
  }
  const struct statx* GetRawStatus() noexcept override { return fHasEntry && fEntryName ? &fStat : nullptr; }
  qsizetype GetRawFolderPathLength() override
  {
    const QString lPath = GetEnumeratedPath();
    return lPath.size() + (lPath.endsWith(u'/') ? 0 : 1);
  }

protected:
  // The current entry from a folder reader: its status relative to the folder (links not
  // followed; a link is asked once more, followed, whether it leads to a folder). False
  // when the entry vanished meanwhile (it is then skipped).
  // pStatName reaches the entry from pFolder (for a single object: its path); pName is its
  // name, which must stay valid as long as the entry is current.
  bool LoadEntry(int pFolder, const char* pStatName, const char* pName, size_t pNameLength, unsigned char pType);
  // The object at pPath itself as the current entry. 0 or the errno.
  int LoadObject(const QString& pPath);
  void ClearEntry() noexcept;
  bool HasEntry() const noexcept { return fHasEntry; }
  const struct statx& Status() const noexcept { return fStat; }
  // Opening a folder with the retries: access denied is retried with the backup privilege
  // (unless the options hold it already; at most every 500 ms in the process) and then as
  // the supplied account. pOpen answers 0 or the errno. The Windows code of the last
  // failure, or 0.
  uint32_t OpenWithRetries(const std::function<int()>& pOpen);
  // Logs on as the supplied account for the folder (heoForceUserImpersonation); raises
  // EOSError with the code when that fails.
  void LogOnForPath();
  void ReadSiblingLinks();
  // The entry's allocated size as the volume keeps it (st_blocks * 512).
  int64_t AllocatedOnDisk() const noexcept { return int64_t(fStat.stx_blocks) * 512; }

  // ---- the folder reached from its parent's descriptor
  // The descriptor the folder is read through while it is open (-1 otherwise, and for
  // enumerators that read no folder of their own).
  virtual int FolderDescriptor() const noexcept { return -1; }
  // Whether the children may hold FolderDescriptor itself instead of a descriptor of their
  // own (one openat and one close less per folder with sub-folders); the enumerator then
  // gives the descriptor up without closing it while FolderDescriptorIsLent (its last
  // holder closes it).
  virtual bool LendsFolderDescriptor() const noexcept { return false; }
  bool FolderDescriptorIsLent(int pDescriptor) const noexcept
  {
    return pDescriptor >= 0 && fFolderForChildren && fFolderForChildren->GetHandle() == pDescriptor;
  }
  // In a child's constructor: the parent's current entry is this enumerator's folder; its
  // first open goes relative to the parent's folder (when the parent has it open).
  void TakeParentFolder(TBaseFileSystemEnumerator& pParent);
  // pOpen(folder descriptor, name, link rule) for the enumerated folder pPath: relative to
  // the parent's folder while this enumerator holds it, else by the path; then the folder
  // opened is checked (CheckOpenedFolder). 0 or the errno; on an error the caller closes
  // what pOpen opened.
  int OpenFolderAt(const QString& pPath, const std::function<int(int, const char*, TFollowLinks)>& pOpen);
  // The parent's folder is let go once the folder has been opened (a later pass goes by
  // the path); the folder's own descriptor for children, when the folder is closed.
  void ReleaseParentFolder() noexcept { fParentFolder = nullptr; }
  void ReleaseFolderForChildren() noexcept { fFolderForChildren = nullptr; }

  QString fPath;
  // The current item's full path, made once per entry; a folder's ends with the delimiter
  // when the base class made it (its children are built from it).
  QString fFullPath;
  int64_t fClusterSize = 0;
  int64_t fADSSize = NoPlainValue;
  int fNumberOfHardLinks = -1;
  std::optional<bool> fAnyParentIsReparseTagCloud;
  std::optional<bool> fParentWasSymLink;
  std::optional<bool> fAllSiblingsAreLinks;
  // The attribute word of the current item as this enumerator reports it.
  TAttributes fAttributes = 0;

private:
  // The tests reach SetFolderOpeningHook through it.
  friend class TFileSystemEnumeratorTestSeam;
  // pHook is called with the enumerated path of every folder right before it is opened
  // (nil: nothing), so that tests can change a folder between its listing and its opening.
  // Set before the walk.
  static void SetFolderOpeningHook(void (*pHook)(const QString& pFolder));

  // A folder as the system knows it: its device and inode (0: not known).
  struct TFolderIdentity
  {
    uint64_t Device = 0;
    uint64_t Inode = 0;
    bool IsKnown() const noexcept { return Inode != 0; }
    bool operator==(const TFolderIdentity&) const = default;
  };
  static TFolderIdentity IdentityOf(const struct statx& pStat) noexcept
  {
    return {(uint64_t(pStat.stx_dev_major) << 32) | pStat.stx_dev_minor, pStat.stx_ino};
  }
  // Whether the folder just opened through pFolder is the one the walk listed. A folder
  // listed as a folder (no link) while links are not followed was opened without
  // following a link; its ".." must be the folder it was listed in, so that a link put in
  // place of it or of a folder above it after the listing does not lead the walk out of
  // the tree (ELOOP). Without a parent to compare (a scanned root, a followed link) the
  // folder's identity is read for its children. 0 or the errno.
  int CheckOpenedFolder(int pFolder);

  // ClearEntry but the status, for a load that writes the status whole.
  void ClearEntryButStatus() noexcept;

  bool fHasEntry = false;
  bool fLinkToFolder = false;
  struct statx fStat
  {
  };
  const char* fEntryName = nullptr; // inside the reader's buffer, valid until its next read
  size_t fEntryNameLength = 0;
  QByteArray fObjectName; // the single object's name
  QString fName;          // decoded on first request
  bool fNameDecoded = false;
  // A descriptor of the folder being read, shared by the children made from it: the read
  // descriptor itself where the enumerator lends it, else one opened O_PATH by the first
  // child; let go when the folder is closed.
  Ref<IHandle> fFolderForChildren;
  // The parent's shared descriptor and this folder's name in it, until the first open.
  Ref<IHandle> fParentFolder;
  QByteArray fNameInParent;
  // The folder's identity (from the parent's listing, or read once it was opened) and that
  // of the folder it was listed in; whether it is opened without following a link.
  TFolderIdentity fFolderIdentity;
  TFolderIdentity fParentIdentity;
  bool fOpenWithoutLinks = false;
};

// The stream reader (opendir/readdir). Masks: a path whose last part holds "*" or "?"
// lists the matching entries of its folder (letter case ignored, "*.*" takes every name).
class TCustomFileSystemEnumerator : public TBaseFileSystemEnumerator
{
public:
  TCustomFileSystemEnumerator(const QString& pPath, const THierarchicalEnumeratorOptions& pOptions);
  explicit TCustomFileSystemEnumerator(const QString& pPath);
  // The child for the parent's current folder, with the parent's options.
  TCustomFileSystemEnumerator(TBaseFileSystemEnumerator& pParent, const THierarchicalEnumeratorOptions& pOptions);

  // An enumerator positioned on the object pPathToObject itself; EOSError code 2 when it
  // does not exist.
  static Ref<IHierarchicalEnumerator> CreateForObject(const QString& pPathToObject,
                                                      const THierarchicalEnumeratorOptions& pOptions);
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
  {
    return CreateForPathOf<TCustomFileSystemEnumerator>(pPath, pOptions);
  }

  bool Next() override;
  void Reset(THierarchicalEnumeratorFlags pFlags) override;
  Ref<IHierarchicalEnumerator> GetChildHierarchicalEnumerator() override;
  // Raises EInvalidOperation without a current item.
  QString GetObjectName() override;
  QString GetFullPath() override;
  TAttributes GetAttributes() override;
  // The size rounded up to whole clusters (the size on disk for compressed items).
  int64_t GetAllocated() override;
  bool HasCurrentHandle() const override { return fStream.IsOpen() || (fSingleObjectOnly && HasEntry()); }
  QString GetAPIPath() override;
  Ref<IHierarchicalEnumerator> CreateFindFirstEnumerator() override;
  Ref<TBaseFileSystemEnumerator> Clone() override;

  // The single-object constructor (CreateForObject): positioned on the object.
  struct TSingleObject
  {
  };
  TCustomFileSystemEnumerator(const QString& pPathToObject, const THierarchicalEnumeratorOptions& pOptions,
                              TSingleObject);

protected:
  int FolderDescriptor() const noexcept override { return fStream.IsOpen() ? fStream.Descriptor() : -1; }

private:
  void OpenSearch();

  TDirectoryStream fStream;
  QString fMask;       // the wildcard part of the path; empty: every entry
  QString fObjectPath; // the single object
  bool fSingleObjectOnly = false;
  bool fSingleObjectDelivered = false;
};

// The class the factory asks (low priority, after the native enumerator).
class TFileSystemEnumerator : public TCustomFileSystemEnumerator
{
public:
  using TCustomFileSystemEnumerator::TCustomFileSystemEnumerator;
  static Ref<IHierarchicalEnumerator> CreateForPath(QString& pPath, const THierarchicalEnumeratorOptions& pOptions)
  {
    return CreateForPathOf<TFileSystemEnumerator>(pPath, pOptions);
  }
  static Ref<IHierarchicalEnumerator> CreateForObject(const QString& pPathToObject,
                                                      const THierarchicalEnumeratorOptions& pOptions);
  Ref<TBaseFileSystemEnumerator> Clone() override;

  // Appends the class to the factory's list (low priority).
  static void Register();
};

template <class T>
Ref<IHierarchicalEnumerator> TBaseFileSystemEnumerator::CreateForPathOf(QString& pPath,
                                                                        const THierarchicalEnumeratorOptions& pOptions)
{
  if (!AcceptsPath(pPath, pOptions.LiteralPath))
    return nullptr;
  return Make<T>(pPath, pOptions);
}
