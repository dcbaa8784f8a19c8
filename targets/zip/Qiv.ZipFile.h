// TQivZipFile: the program's one object for reading and changing a ZIP archive on disk,
// reached through IQivZipFile (core/files/Qiv.ZipUtils.h), which the container makes with
// the archive's path (RegisterZipFile). Everything it reads and writes goes through the ZIP
// utilities, so their limits hold here too: names decoded losslessly (code page 437 from
// Windows hosts), an archive holding a name twice refused, extraction kept inside its
// folder (no "..", rooted names or links leading out) and within the ratio and size limits.
//
// The list of names is built once per state of the archive and shared as an immutable
// snapshot: a reader keeps the snapshot it took, so a change on another thread never frees
// what it reads (its positions may then be stale: ask for the list again). Every change is
// one TZipArchiveUpdate under the exclusive lock, written beside the archive and renamed
// over it at once, after which the snapshot is dropped. Nothing is left pending, so Dispose
// only drops the snapshot and wipes the password. Any thread may call.
#pragma once

#include "core/files/Qiv.ZipUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"

#include <QVariantList>
#include <memory>

class TQivZipFile : public TDisposableObject, public virtual IQivZipFile
{
public:
  // Entries of this size and more are handed out through a temporary file, smaller ones
  // from memory (100 MiB).
  static constexpr int64_t cStreamInMemoryLimit = 104857600;

  // The container's constructor: the archive's path is the one argument.
  explicit TQivZipFile(const QVariantList& pArguments);
  explicit TQivZipFile(const QString& pZipPath);

  // Whether an entry's name could address something outside the archive's tree: rooted
  // ("/", "\\" or a drive letter), or holding an empty, "." or ".." segment. Such entries
  // are no items of the archive, and imply no folders.
  static bool LeadsOutsideArchive(QStringView pName);

  QStringList GetFileNames() override;
  QString GetFileName(int pIndex) override;
  QString GetFileComment(int pIndex) override;
  uint32_t GetAttributes(int pIndex) override;
  TQivFileTime GetLastModified(int pIndex) override;
  int64_t GetUncompressedSize(int pIndex) override;
  int64_t GetCompressedSize(int pIndex) override;
  bool IsFolder(int pIndex) override;
  bool IsFolderByName(const QString& pName) override;
  void SetPassword(const QString& pPassword) override;
  // pPath is a local file or folder, or a path into this or another archive
  // ("a.zip/dir/file"); pEntryName is the name it gets here (a folder's content goes below
  // it at its relative paths); empty: the source's own name. Local links are not added.
  void Add(const QString& pPath, const QString& pEntryName) override;
  std::unique_ptr<QIODevice> OpenStream(const QString& pPathInsideZip) override;
  void CreateFolder(const QString& pName, const QString& pParentFolder) override;
  // Raises EOSError 2 when nothing has that name.
  void Delete(const QString& pPath) override;
  // Raises EOSError 2 when nothing has that name, 123 for a new name that is empty or
  // holds a delimiter (or is "." or ".."), 183 when the new name is taken.
  void Rename(const QString& pOldPath, const QString& pNewName) override;
  void ExtractTo(const QString& pFolder, const QString& pFileMask) override;
  void Dispose() override;

  const QString& ZipPath() const noexcept { return fZipPath; }

private:
  struct TListing;
  std::shared_ptr<const TListing> Listing();
  // The stored entry at pIndex, nil for an implied folder; EListError outside the list.
  const TZipEntryInfo* StoredEntry(const TListing& pListing, int pIndex) const;
  // Runs pChange on an update of the archive under the exclusive lock and commits it.
  void Change(const std::function<void(TZipArchiveUpdate&)>& pChange);
  QByteArray Password();

  QString fZipPath;
  TSlimReaderWriterLock fLock; // guards fListing, fPassword and every change
  std::shared_ptr<const TListing> fListing;
  QByteArray fPassword;
};

// Registers TQivZipFile as the container's IQivZipFile.
void RegisterZipFile();
