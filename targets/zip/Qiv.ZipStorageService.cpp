/*
 * Reads and changes one zip archive for the storage interface, and turns full paths into paths
 * inside the archive before calling the archive object. That object is opened on first use, shared
 * by the operations here, and dropped together with its kept folder listing under one lock.
 * Sign-in looks for encrypted entries and tries the password on one of them. Extraction goes
 * through a partial file beside the target, so downloads and copies out of the archive replace a
 * file in one step.
 */
#include "targets/zip/Qiv.ZipStorageService.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"

#include <QScopeGuard>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace {

// The user name under which the password of an archive is asked for and stored: an
// archive has none of its own.
const QString cZipLoginUser = QStringLiteral("zip");
// 1 << 20 is 1,048,576 bytes: the memory one copy needs, however large the entry is.
constexpr qint64 cZipEntryCopyBlock = 1 << 20;

QString WithoutTrailingDelimiters(QString pPath)
{
  // The size test keeps a lone "/" as it is, while "/a.zip//" becomes "/a.zip".
  while (pPath.size() > 1 && (pPath.endsWith(u'/') || pPath.endsWith(u'\\')))
    pPath.chop(1);
  return pPath;
}

// pStream's content written to pFileName: into a file beside it that is renamed over it
// once complete, so a failure leaves what was there, and no link at pFileName is followed.
void WriteStreamToFile(QIODevice& pStream, const QString& pFileName)
{
  QString lPartial;
  const int lHandle = TTemporaryFiles::CreateBeside(pFileName, lPartial);
  // Does not return: it ends in a throw, and the loop below relies on that after a failed read or
  // write. The error names the wanted file, not the partial one.
  const auto lFail = [&](uint32_t pCode) {
    ::close(lHandle);
    ::unlink(EncodeFileName(lPartial).constData());
    throw EOSError::CreateFromCodeWithInfo(pCode, pFileName);
  };
  QByteArray lBlock(cZipEntryCopyBlock, Qt::Uninitialized);
  for (;;) {
    const qint64 lRead = pStream.read(lBlock.data(), lBlock.size());
    if (lRead < 0)
      lFail(ERROR_INVALID_DATA);
    if (lRead == 0)
      break;
    // write may take only part of the block: of 1000 bytes read, a first write of 600 leaves lDone
    // at 600, and the next one sends the other 400. An interrupted call is repeated from the same
    // place.
    for (qint64 lDone = 0; lDone < lRead;) {
      const ssize_t lWritten = ::write(lHandle, lBlock.constData() + lDone, size_t(lRead - lDone));
      if (lWritten < 0 && errno == EINTR)
        continue;
      if (lWritten <= 0)
        lFail(ERROR_DISK_FULL);
      lDone += lWritten;
    }
  }
  // Flushed before the rename, so the final name does not come to stand for data the disk has not
  // taken; an error reported only now still leaves the old file in place.
  if (::fsync(lHandle) != 0)
    lFail(ERROR_DISK_FULL);
  ::close(lHandle);
  // rename replaces a link at the target itself, never what it points to.
  if (::rename(EncodeFileName(lPartial).constData(), EncodeFileName(pFileName).constData()) != 0) {
    // Taken before unlink, which may overwrite errno.
    const uint32_t lCode = SetLastErrorFromErrno(errno);
    ::unlink(EncodeFileName(lPartial).constData());
    throw EOSError::CreateFromCodeWithInfo(lCode, pFileName);
  }
}

} // namespace

// The path is trimmed twice because the base class is constructed before fZipPath exists.
TZipStorageService::TZipStorageService(const QString& pZipPath)
    : TBaseRemoteStorageService(LoginAddress(WithoutTrailingDelimiters(pZipPath)))
    , fZipPath(WithoutTrailingDelimiters(pZipPath))
{
}

TURL TZipStorageService::LoginAddress(const QString& pZipPath)
{
  return TURL::Construct(pZipPath, QString(), 0, QStringLiteral("zip"), cZipLoginUser, QString(), QString());
}

QString TZipStorageService::FullPathOf(const Ref<IHierarchicalBase>& pObject)
{
  if (!pObject)
    throw EInvalidArgumentValue(QStringLiteral("pObject"), QString(),
                                QStringLiteral("An item of the archive is required."));
  return pObject->GetFullPath();
}

// For the archive "/a.zip", "/a.zip/dir/f" has "/" at position 6 and gives "dir/f"; "/a.zipper/f"
// has "p" there and is left to TPath. The size test comes first, so the archive's own path is not
// read past its end.
QString TZipStorageService::InsidePath(const QString& pFullPath) const
{
  QString lInside;
  if (pFullPath.startsWith(fZipPath) && (pFullPath.size() == fZipPath.size() || pFullPath.at(fZipPath.size()) == u'/'))
    lInside = pFullPath.mid(fZipPath.size());
  else
    lInside = TPath::ExtractPathInsideZip(pFullPath);
  while (lInside.startsWith(u'/'))
    lInside.remove(0, 1);
  return lInside;
}

Ref<IQivZipFile> TZipStorageService::GetZipFile()
{
  // Held while the archive is opened and listed: a second first caller waits and gets the same
  // object.
  std::lock_guard lGuard(fZipFileLock);
  if (!fZipFile) {
    if (!TFile::Exists(fZipPath) || TFile::DirectoryExists(fZipPath))
      throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_DATA, fZipPath);
    const Ref<IQivZipFile> lZipFile = TQivGlobalContainer::Resolve<IQivZipFile>(QString(), QVariantList{fZipPath});
    // Reading the list of names is the test of a valid archive (one opening of the file
    // instead of two); its errors name the archive and the fault.
    try {
      lZipFile->GetFileNames();
    } catch (const EOSError& lError) {
      // Keeps the message but sets one code for an unreadable archive; the original error stays
      // attached as the inner exception.
      EOSError lInvalid(lError.Message(), ERROR_INVALID_DATA);
      lInvalid.SetInnerException(std::current_exception());
      throw lInvalid;
    }
    // Stored only after the names were read, so a failed opening leaves nothing behind and the
    // next call tries again.
    fZipFile = lZipFile;
  }
  return fZipFile;
}

std::shared_ptr<const TZipFolderListing> TZipStorageService::KeptFolderListing()
{
  std::lock_guard lGuard(fZipFileLock);
  return fFolderListing;
}

void TZipStorageService::KeepFolderListing(std::shared_ptr<const TZipFolderListing> pListing)
{
  std::lock_guard lGuard(fZipFileLock);
  // A listing made from an archive object that has since been disposed or replaced is dropped
  // here: its positions belong to that object's names.
  if (pListing && pListing->ZipFile == fZipFile)
    fFolderListing = std::move(pListing);
}

void TZipStorageService::DisposeZipFile()
{
  // Both references are moved out under the lock and released after it, so Dispose does not run
  // while other callers wait for the lock.
  Ref<IQivZipFile> lZipFile;
  std::shared_ptr<const TZipFolderListing> lListing;
  {
    std::lock_guard lGuard(fZipFileLock);
    lZipFile = std::move(fZipFile);
    fZipFile = nullptr;
    lListing = std::move(fFolderListing);
    fFolderListing = nullptr;
  }
  if (lZipFile)
    lZipFile->Dispose();
  // The password went with the archive object: the next use signs in again.
  ResetAuthentication();
}

bool TZipStorageService::HasEncryptedEntries()
{
  const Ref<IQivZipFile> lZip = GetZipFile();
  const int lCount = int(lZip->GetFileNames().size());
  for (int i = 0; i < lCount; ++i)
    if (lZip->GetAttributes(i) & FILE_ATTRIBUTE_ENCRYPTED)
      return true;
  return false;
}

void TZipStorageService::AuthenticateWhenEncrypted()
{
  // The state is tested first, which spares a signed-in service the walk over all entries.
  if (GetAuthenticationState() == TAuthenticationState::Authenticated || !HasEncryptedEntries())
    return;
  Authenticate(false);
}

void TZipStorageService::PerformAuthAttempt(const TURL& pURL)
{
  const Ref<IQivZipFile> lZip = GetZipFile();
  const QStringList lNames = lZip->GetFileNames();
  int lSmallest = -1;
  // With encrypted files of 500 and 20 compressed bytes and a plain one of 5, the one of 20 is
  // chosen; on a tie the earlier entry stays.
  for (int i = 0; i < int(lNames.size()); ++i)
    if ((lZip->GetAttributes(i) & FILE_ATTRIBUTE_ENCRYPTED) && !lZip->IsFolder(i) &&
        (lSmallest < 0 || lZip->GetCompressedSize(i) < lZip->GetCompressedSize(lSmallest)))
      lSmallest = i;
  if (lSmallest < 0)
    return; // nothing encrypted: no sign-in
  lZip->SetPassword(pURL.Password);
  // Raises 1244 naming the entry for a wrong password; the stream goes at once.
  lZip->OpenStream(lNames[lSmallest]);
}

void TZipStorageService::GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter,
                                     const TShellColumnId& Column, bool& Cacheable)
{
  if (Column == Own(vt_ImageIndex)) {
    Value = QVariant();
    Cacheable = false;
    return;
  }
  TBaseRemoteStorageService::GetMetaData(Value, Formatter, Column, Cacheable);
}

void TZipStorageService::Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently)
{
  (void)pPermanently;
  QString lInside = InsidePath(FullPathOf(pObject));
  if (lInside.isEmpty())
    throw EOSError::CreateFromCodeWithInfo(ERROR_ACCESS_DENIED, fZipPath);
  // Folder entries are named with a closing "/", so the folder "dir" is addressed as "dir/".
  if (pObject->IsFolder() && !lInside.endsWith(u'/'))
    lInside += u'/';
  GetZipFile()->Delete(lInside);
}

void TZipStorageService::Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
                                bool pPreserveTimeStamps)
{
  (void)pPreserveTimeStamps; // entries always keep the file's modification time
  // The top level gives an empty prefix. "/home/x/" uploaded into "dir" becomes "dir/x", as the
  // closing delimiter is cut before the name is taken.
  QString lFolder = InsidePath(FullPathOf(pTargetFolder));
  if (!lFolder.isEmpty() && !lFolder.endsWith(u'/'))
    lFolder += u'/';
  GetZipFile()->Add(pLocalFile, lFolder + TPath::ExtractFileName(WithoutTrailingDelimiters(pLocalFile)));
}

void TZipStorageService::Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath)
{
  ExtractEntry(InsidePath(FullPathOf(pObject)), pLocalPath);
  // Set last: extraction renames a new file over the path, which would discard an attribute set
  // earlier.
  TFile::AddAttributes(pLocalPath, FILE_ATTRIBUTE_READONLY);
}

void TZipStorageService::CopyFile(const QString& pSource, const QString& pDestination)
{
  const QString lSourceZip = TPath::ExtractZipFilePath(pSource);
  const QString lDestinationZip = TPath::ExtractZipFilePath(pDestination);
  // Tested before the general archive case, which would open a second object on the archive this
  // service already holds.
  if (!lDestinationZip.isEmpty() && lDestinationZip == lSourceZip) {
    GetZipFile()->Add(pSource, TPath::ExtractPathInsideZip(pDestination));
    return;
  }
  if (!lDestinationZip.isEmpty() &&
      (lDestinationZip.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive) || TPath::IsZipFilePath(pDestination))) {
    TFile::ForceDirectories(TPath::GetParentFolder(lDestinationZip));
    const QString lTemporary = TTemporaryFiles::Get(TPath::ExtractFileExtension(pDestination));
    ExtractEntry(InsidePath(pSource), lTemporary);
    // Runs on leaving the block, also when opening the other archive or adding to it throws.
    const auto lRemove = qScopeGuard([&] { ::unlink(EncodeFileName(lTemporary).constData()); });
    const Ref<IQivZipFile> lOther = TQivGlobalContainer::Resolve<IQivZipFile>(QString(), QVariantList{lDestinationZip});
    lOther->Add(lTemporary, TPath::ExtractPathInsideZip(pDestination));
    lOther->Dispose();
    return;
  }
  TFile::ForceDirectories(TPath::GetParentFolder(pDestination));
  ExtractEntry(InsidePath(pSource), pDestination);
}

void TZipStorageService::CreateFolder(const QString& pBasePath, const QString& pRelativePath,
                                      const QString& pTemplateFolder)
{
  (void)pTemplateFolder;
  GetZipFile()->CreateFolder(pRelativePath, InsidePath(pBasePath));
}

void TZipStorageService::CreateFolder(const QString& pName, const Ref<IHierarchicalBase>& pParent)
{
  GetZipFile()->CreateFolder(pName, InsidePath(FullPathOf(pParent)));
}

void TZipStorageService::Rename(const Ref<IHierarchicalBase>& pObject, const QString& pNewName)
{
  QString lInside = InsidePath(FullPathOf(pObject));
  if (lInside.isEmpty())
    throw EOSError::CreateFromCodeWithInfo(ERROR_ACCESS_DENIED, fZipPath);
  if (pObject->IsFolder() && !lInside.endsWith(u'/'))
    lInside += u'/';
  // The archive comes first: if its rename throws, the object keeps its old name.
  GetZipFile()->Rename(lInside, pNewName);
  if (const Ref<IViewTypeSetter> lSetter = Supports<IViewTypeSetter>(pObject))
    lSetter->SetValue(Own(vt_Name), pNewName);
}

void TZipStorageService::ExtractTo(const QString& pFolder, const QString& pFileMask)
{
  GetZipFile()->ExtractTo(pFolder, pFileMask);
}

void TZipStorageService::ExtractEntry(const QString& pPathInZip, const QString& pFileName)
{
  // Opened before any folder is made, so a missing entry leaves the local disk as it was.
  const std::unique_ptr<QIODevice> lEntry = GetZipFile()->OpenStream(pPathInZip);
  if (!lEntry)
    throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, fZipPath + u'/' + pPathInZip);
  TFile::ForceDirectories(TPath::GetParentFolder(pFileName));
  WriteStreamToFile(*lEntry, pFileName);
}
