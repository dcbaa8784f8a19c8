// The storage service of the ZIP target: one object per archive, made by the target's root
// enumerator (never registered in the container), which hands it to its child enumerators
// and to the root operations. Every access to the archive goes through the one IQivZipFile
// it opens on first use, so the enumerators, the service and the operations of a root share
// the archive's lock and its list of names.
//
// Inside paths: the part of a full path after the archive ("/a.zip/dir/f" has "dir/f"),
// by TPath's zip path routines. Folder entries end with "/".
//
// Sign-in: an archive needs none, unless it holds encrypted entries. Then the password comes
// through the login helper (the command line's PASSWORD, the stores, the login dialog; a
// silent run without one fails with 1244), keyed by the archive's path as the host of the
// protocol "zip", and is tried on the smallest encrypted file entry: a wrong one is 1244.
//
// Threads: any thread; the archive object guards itself.
#pragma once

#include "core/files/Qiv.ZipUtils.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <memory>
#include <mutex>

// The names an archive object listed when a scan or a report read it, and each folder's
// children (made by the target's enumerators, see TZipEnumerator).
struct TZipFolderListing
{
  Ref<IQivZipFile> ZipFile; // the object the list was read from
  QStringList Names;
  // Folder prefix ("" for the top, else ending in "/") to the positions of its children.
  QHash<QString, QList<int>> Children;
  // The prefixes of the folder entries, also of those without children.
  QSet<QString> Folders;
  // Names that could address something outside the archive's tree (rooted, or with a
  // "." or ".." segment): not listed; the top level ends with an error naming them.
  QStringList LeftOut;
};

class IZipStorageService : public virtual IRemoteStorageService
{
public:
  using IRemoteStorageService::CreateFolder;
  // A new folder pName inside the folder object pParent.
  virtual void CreateFolder(const QString& pName, const Ref<IHierarchicalBase>& pParent) = 0;
  // Gives the object the last name part pNewName (its vt_Name follows where it can be set).
  virtual void Rename(const Ref<IHierarchicalBase>& pObject, const QString& pNewName) = 0;
  // The archive's ExtractTo.
  virtual void ExtractTo(const QString& pFolder, const QString& pFileMask) = 0;
  // Writes the entry pPathInZip to the local file pFileName (replaced when present; its
  // folder made when missing).
  virtual void ExtractEntry(const QString& pPathInZip, const QString& pFileName) = 0;
  // The archive, opened on first use. Raises EOSError 13 naming the path when the file is
  // missing or no valid archive.
  virtual Ref<IQivZipFile> GetZipFile() = 0;
  virtual QString GetZipPath() const = 0;
  // The inside path of one of this archive's full paths; empty for the archive itself.
  virtual QString InsidePath(const QString& pFullPath) const = 0;
};

class TZipStorageService : public TBaseRemoteStorageService, public virtual IZipStorageService
{
public:
  // pZipPath: the archive's file (a trailing delimiter is dropped).
  explicit TZipStorageService(const QString& pZipPath);

  // IRemoteStorageService
  // Always final (an archive keeps no recycle bin).
  void Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently) override;
  void Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
              bool pPreserveTimeStamps) override;
  // The entry, then made read-only.
  void Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath) override;
  // Within this archive, into another archive, or to a local path (by the destination).
  void CopyFile(const QString& pSource, const QString& pDestination) override;
  void CreateFolder(const QString& pBasePath, const QString& pRelativePath, const QString& pTemplateFolder) override;

  // IZipStorageService
  void CreateFolder(const QString& pName, const Ref<IHierarchicalBase>& pParent) override;
  void Rename(const Ref<IHierarchicalBase>& pObject, const QString& pNewName) override;
  void ExtractTo(const QString& pFolder, const QString& pFileMask) override;
  void ExtractEntry(const QString& pPathInZip, const QString& pFileName) override;
  Ref<IQivZipFile> GetZipFile() override;
  QString GetZipPath() const override { return fZipPath; }
  QString InsidePath(const QString& pFullPath) const override;

  // vt_ImageIndex is Null (and not cached) while the program has no image list; every
  // other column is the inherited one.
  void GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter, const TShellColumnId& Column,
                   bool& Cacheable) override;

  // The address the login helper keys the archive's password by.
  static TURL LoginAddress(const QString& pZipPath);
  // Whether the archive holds an encrypted entry.
  bool HasEncryptedEntries();
  // Signs in when the archive holds encrypted entries (see the file comment).
  void AuthenticateWhenEncrypted();
  // Drops the opened archive (its Dispose) and the list kept of it; the next use opens it
  // again.
  void DisposeZipFile();
  // The list of folders an enumerator made of the archive object, kept for the next one:
  // a report reads each folder of the archive with an enumerator of its own, and each read
  // the whole list anew, time in folders times entries. The enumerator checks that the
  // list is still the object's own.
  std::shared_ptr<const TZipFolderListing> KeptFolderListing();
  void KeepFolderListing(std::shared_ptr<const TZipFolderListing> pListing);

protected:
  void PerformAuthAttempt(const TURL& pURL) override;

private:
  static QString FullPathOf(const Ref<IHierarchicalBase>& pObject);

  QString fZipPath;
  std::mutex fZipFileLock; // guards fZipFile (the reference, not the archive) and fFolderListing
  Ref<IQivZipFile> fZipFile;
  std::shared_ptr<const TZipFolderListing> fFolderListing;
};
