/*
 * Reads and changes one ZIP archive, answering queries from a cached listing and leaving the
 * archive format to the ZIP utilities. Queries by index take a snapshot from Listing and pass it
 * through StoredEntry, which checks the range and tells stored entries from implied folders.
 * CreateFolder, Delete, Rename and Add hand a function to Change, which drops the snapshot, runs
 * the function on an update and commits it. Those functions run with the exclusive lock held, so
 * they must look names up in the update and not through Listing, which takes the same lock.
 */
#include "targets/zip/Qiv.ZipFile.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 1,048,576 bytes: OpenStream reuses one block of this size, so an entry copied to a file never
// has to fit in memory.
constexpr qint64 cZipCopyBlockSize = qint64(1) << 20;

// An error of the ZIP utilities as the archive object raises it: EOSError pCode with the
// same text, the original kept as the inner exception. EOSErrors pass unchanged.
template <class F>
auto WithZipErrorsAsOSErrors(uint32_t pCode, F&& pCall)
{
  try {
    return pCall();
  } catch (const EZipException& lError) {
    EOSError lOSError(lError.Message(), pCode);
    // std::current_exception yields the original only while its handler is running, so it has to
    // be captured here.
    lOSError.SetInnerException(std::current_exception());
    throw lOSError;
  }
}

// A new temporary file that has no name any more: it goes when the descriptor closes.
int OpenUnlinkedTemporaryFile(const QString& pExtension)
{
  const QString lPath =
      TTemporaryFiles::Get(pExtension, TTemporaryFilesOptions(TTemporaryFilesOption::DeleteOnRestart));
  const QByteArray lName = EncodeFileName(lPath);
  // O_EXCL makes the open fail if the name already exists, so the path must be one that has not
  // been created yet. Mode 0600 limits access to the owner, and O_CLOEXEC keeps the descriptor out
  // of programs started with exec. The caller owns the returned descriptor.
  const int lFd = ::open(lName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lFd < 0)
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(errno, TErrnoContext::File), lPath);
  ::unlink(lName.constData());
  return lFd;
}

// pPath without a trailing "/" (a folder name as the list's key of the folder itself).
QString WithoutTrailingSlash(const QString& pPath)
{
  QString lPath = pPath;
  while (lPath.endsWith(u'/'))
    lPath.chop(1);
  return lPath;
}

// Whether pName (without a trailing "/") names an entry of pNames already: a file, a stored
// folder, or a folder that names below it imply.
bool ZipNameTaken(const QStringList& pNames, const QString& pName)
{
  // The added "/" keeps similar names apart: "doc" is taken by "doc/a.txt" but not by
  // "docs/a.txt".
  const QString lFolder = pName + u'/';
  for (const QString& lName : pNames)
    if (lName == pName || lName.startsWith(lFolder))
      return true;
  return false;
}

} // namespace

// One index serves all three lists. With 3 stored entries and 2 implied folders, Names has 5
// items, Stored covers 0 to 2, and ImpliedModified[0] belongs to Names[3].
struct TQivZipFile::TListing
{
  std::vector<TZipEntryInfo> Stored;
  // The stored names, then the implied folders.
  QStringList Names;
  // Of each implied folder: the newest modification time of the entries below it.
  std::vector<int64_t> ImpliedModified;
};

// A missing argument gives an empty path, because QList::value returns a default value outside the
// list.
TQivZipFile::TQivZipFile(const QVariantList& pArguments)
    : TQivZipFile(pArguments.value(0).toString())
{
}

TQivZipFile::TQivZipFile(const QString& pZipPath)
    : fZipPath(pZipPath)
{
}

bool TQivZipFile::LeadsOutsideArchive(QStringView pName)
{
  // Trailing "/" go first, because a folder name such as "dir/" would otherwise end in an empty
  // segment and be rejected. "C:" and "C:/x" count as rooted, "C:x" does not, and "a//b" fails on
  // its empty segment.
  while (pName.endsWith(u'/'))
    pName.chop(1);
  if (pName.startsWith(u'/') || pName.startsWith(u'\\') ||
      (pName.size() >= 2 && pName[0].isLetter() && pName[1] == u':' && (pName.size() == 2 || pName[2] == u'/')))
    return true;
  for (QStringView lSegment : pName.split(u'/'))
    if (lSegment.isEmpty() || lSegment == u"." || lSegment == u"..")
      return true;
  return false;
}

std::shared_ptr<const TQivZipFile::TListing> TQivZipFile::Listing()
{
  {
    TReadLockGuard lGuard(fLock);
    if (fListing)
      return fListing;
  }
  // Built without holding the lock, so reading a large archive does not block other threads.
  auto lListing = std::make_shared<TListing>();
  // An archive that is not there yet is empty; the first change creates it.
  if (TFile::Exists(fZipPath) || TFile::DirectoryExists(fZipPath)) {
    try {
      // A folder at the archive's path gets here too and is not mistaken for an archive that does
      // not exist yet.
      lListing->Stored = ListZipEntries(fZipPath);
    } catch (const EZipException& lError) {
      // The two handlers keep the causes apart: content the ZIP utilities reject gets this code, a
      // failure of the system gets ERROR_OPEN_FAILED.
      EOSError lOSError(lError.Message(), ERROR_UNSUPPORTED_COMPRESSION);
      lOSError.SetInnerException(std::current_exception());
      throw lOSError;
    } catch (const EOSError& lError) {
      EOSError lOSError(lError.Message(), ERROR_OPEN_FAILED);
      lOSError.SetInnerException(std::current_exception());
      throw lOSError;
    }
  }
  QStringList& lNames = lListing->Names;
  lNames.reserve(qsizetype(lListing->Stored.size()));
  // The positions of the folders, stored or implied (only they can be implied again).
  QHash<QString, qsizetype> lPositions;
  for (const TZipEntryInfo& lEntry : lListing->Stored) {
    if (lEntry.Name.endsWith(u'/'))
      lPositions.insert(lEntry.Name, lNames.size());
    // Nothing may be skipped here, not even names that lead outside, since position i in Names
    // must match position i in Stored.
    lNames.append(lEntry.Name);
  }
  // The folders of each name's path, in the order met. Entries of one folder mostly follow
  // each other: a name in the folder of the name before it reuses that one's folders.
  const qsizetype lStoredCount = lNames.size();
  // This view points at the characters of a name in lNames. Appending to the list may move the
  // QString objects but not their character data, so the view stays valid; a reference such as
  // lName does not, and must not be used after an append.
  QStringView lLastFolder;
  std::vector<qsizetype> lChain; // the positions of the last folder and its ancestors
  for (qsizetype i = 0; i < lStoredCount; ++i) {
    const QString& lName = lNames[i];
    if (LeadsOutsideArchive(lName))
      continue;
    // The parent folder with its "/": "a/b/c.txt" gives "a/b/", the folder "a/b/" gives "a/", and
    // "x.txt" gives an empty view because lastIndexOf returns -1.
    const QStringView lFolder = QStringView(lName).left(WithoutTrailingSlash(lName).lastIndexOf(u'/') + 1);
    if (lFolder != lLastFolder || lFolder.isEmpty()) {
      lLastFolder = lFolder;
      lChain.clear();
      QString lPath;
      for (const QStringView lPart : lFolder.split(u'/', Qt::SkipEmptyParts)) {
        lPath += lPart;
        lPath += u'/';
        auto lFound = lPositions.constFind(lPath);
        if (lFound == lPositions.cend()) {
          // If "a/b/c.txt" is the only stored entry, "a/" gets position 1 and "a/b/" position 2.
          // The name and its time must be appended together, since the time is found by position
          // minus the stored count.
          lFound = lPositions.insert(lPath, lNames.size());
          lNames.append(lPath);
          lListing->ImpliedModified.push_back(lListing->Stored[size_t(i)].MTime);
        }
        lChain.push_back(*lFound);
      }
    }
    // Implied folders take the newest time below them.
    const int64_t lModified = lListing->Stored[size_t(i)].MTime;
    // The chain holds every ancestor, so a time reaches all levels: entries of times 100 and 200
    // below "a/b/" give 200 to both "a/" and "a/b/" if these are implied. Stored folders keep
    // their own time.
    for (const qsizetype lPosition : lChain)
      if (lPosition >= lStoredCount) {
        int64_t& lNewest = lListing->ImpliedModified[size_t(lPosition - lStoredCount)];
        lNewest = std::max(lNewest, lModified);
      }
  }
  TWriteLockGuard lGuard(fLock);
  // Two threads may both build it: the first one stored wins.
  if (!fListing)
    fListing = std::move(lListing);
  return fListing;
}

// The pointer leads into pListing, so a caller must hold its snapshot for as long as it uses the
// entry.
const TZipEntryInfo* TQivZipFile::StoredEntry(const TListing& pListing, int pIndex) const
{
  if (pIndex < 0 || pIndex >= pListing.Names.size())
    throw EListError(ResStr("List index out of bounds (%1)").arg(pIndex));
  return size_t(pIndex) < pListing.Stored.size() ? &pListing.Stored[size_t(pIndex)] : nullptr;
}

QStringList TQivZipFile::GetFileNames()
{
  return Listing()->Names;
}

QString TQivZipFile::GetFileName(int pIndex)
{
  const auto lListing = Listing();
  // Called only for its range check, which has to come before the list is indexed.
  StoredEntry(*lListing, pIndex);
  return lListing->Names[pIndex];
}

QString TQivZipFile::GetFileComment(int pIndex)
{
  const auto lListing = Listing();
  const TZipEntryInfo* lEntry = StoredEntry(*lListing, pIndex);
  return lEntry != nullptr ? lEntry->Comment : QString();
}

uint32_t TQivZipFile::GetAttributes(int pIndex)
{
  const auto lListing = Listing();
  const TZipEntryInfo* lEntry = StoredEntry(*lListing, pIndex);
  if (lEntry == nullptr)
    return FILE_ATTRIBUTE_DIRECTORY;
  // The folder bit is added here because IsFolder tests nothing else.
  return lEntry->IsFolder ? lEntry->Attributes | FILE_ATTRIBUTE_DIRECTORY : lEntry->Attributes;
}

TQivFileTime TQivZipFile::GetLastModified(int pIndex)
{
  const auto lListing = Listing();
  const TZipEntryInfo* lEntry = StoredEntry(*lListing, pIndex);
  // A null entry means pIndex is at or past the stored count: with 3 stored entries, index 4 reads
  // ImpliedModified[1].
  const int64_t lSeconds =
      lEntry != nullptr ? lEntry->MTime : lListing->ImpliedModified[size_t(pIndex) - lListing->Stored.size()];
  return TQivFileTime::FromUnixTime(lSeconds, 0);
}

int64_t TQivZipFile::GetUncompressedSize(int pIndex)
{
  const auto lListing = Listing();
  const TZipEntryInfo* lEntry = StoredEntry(*lListing, pIndex);
  return lEntry != nullptr ? lEntry->Size : 0;
}

int64_t TQivZipFile::GetCompressedSize(int pIndex)
{
  const auto lListing = Listing();
  const TZipEntryInfo* lEntry = StoredEntry(*lListing, pIndex);
  return lEntry != nullptr ? lEntry->CompressedSize : 0;
}

bool TQivZipFile::IsFolder(int pIndex)
{
  return (GetAttributes(pIndex) & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool TQivZipFile::IsFolderByName(const QString& pName)
{
  const auto lListing = Listing();
  for (const TZipEntryInfo& lEntry : lListing->Stored)
    if (lEntry.Name == pName)
      return lEntry.IsFolder;
  // Any name that is not stored answers true. That covers implied folders, but also names the
  // archive does not have, so true does not prove that the entry exists.
  return true;
}

void TQivZipFile::SetPassword(const QString& pPassword)
{
  TWriteLockGuard lGuard(fLock);
  fPassword.fill('\0');
  fPassword = pPassword.toUtf8();
}

QByteArray TQivZipFile::Password()
{
  TReadLockGuard lGuard(fLock);
  return fPassword;
}

// Copies the whole entry before returning, so errors in its data surface here and the returned
// device no longer depends on the archive. The result is null when OpenZipEntry finds nothing to
// open.
std::unique_ptr<QIODevice> TQivZipFile::OpenStream(const QString& pPathInsideZip)
{
  QByteArray lPassword = Password();
  std::unique_ptr<QIODevice> lEntry =
      WithZipErrorsAsOSErrors(ERROR_INVALID_DATA, [&] { return OpenZipEntry(fZipPath, pPathInsideZip, lPassword); });
  // QByteArray copies on write, so filling this copy leaves fPassword usable for the next call.
  lPassword.fill('\0');
  if (!lEntry)
    return nullptr;
  const qint64 lSize = lEntry->size();
  std::unique_ptr<QIODevice> lCopy;
  if (lSize >= cStreamInMemoryLimit) {
    const int lFd = OpenUnlinkedTemporaryFile(TPath::ExtractFileExtension(pPathInsideZip));
    auto lFile = std::make_unique<QFile>();
    // AutoCloseHandle gives the descriptor to the QFile only if the open succeeds; after a failure
    // it must be closed here or it would leak.
    if (!lFile->open(lFd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
      ::close(lFd);
      throw EOSError::CreateFromCodeWithInfo(ERROR_OPEN_FAILED, pPathInsideZip);
    }
    lCopy = std::move(lFile);
  } else {
    auto lBuffer = std::make_unique<QBuffer>();
    lBuffer->buffer().reserve(lSize);
    lBuffer->open(QIODevice::ReadWrite);
    lCopy = std::move(lBuffer);
  }
  QByteArray lBlock(cZipCopyBlockSize, Qt::Uninitialized);
  for (;;) {
    const qint64 lRead = lEntry->read(lBlock.data(), lBlock.size());
    if (lRead < 0) {
      // A wrong password can pass the check byte of the old encryption; the data then
      // fails its checksum.
      const auto lListing = Listing();
      // The listing is consulted only after a failed read, to tell a likely wrong password from
      // damaged data.
      const bool lEncrypted =
          std::any_of(lListing->Stored.begin(), lListing->Stored.end(), [&](const TZipEntryInfo& pEntry) {
            return pEntry.IsEncrypted && pEntry.Name.compare(pPathInsideZip, Qt::CaseInsensitive) == 0;
          });
      if (lEncrypted)
        throw EOSError(SysErrorMessage(ERROR_NOT_AUTHENTICATED) + QStringLiteral(": ") + pPathInsideZip,
                       ERROR_NOT_AUTHENTICATED);
      throw EOSError(lEntry->errorString() + QStringLiteral(": ") + pPathInsideZip, ERROR_INVALID_DATA);
    }
    if (lRead == 0)
      break;
    // A short write counts as a failure too, since going on would leave a gap in the copy.
    if (lCopy->write(lBlock.constData(), lRead) != lRead)
      throw EOSError::CreateFromCodeWithInfo(ERROR_DISK_FULL, pPathInsideZip);
  }
  // Writing left the position at the end; without this the caller's first read would return
  // nothing.
  lCopy->seek(0);
  return lCopy;
}

// The snapshot is dropped before pChange runs, so the next query reads the archive again even if
// the change throws. Readers that already hold the old snapshot keep it alive through their shared
// pointer. An exception from pChange skips Commit, which is how the callers abandon an update
// after a failed check.
void TQivZipFile::Change(const std::function<void(TZipArchiveUpdate&)>& pChange)
{
  TWriteLockGuard lGuard(fLock);
  fListing.reset();
  WithZipErrorsAsOSErrors(ERROR_UNSUPPORTED_COMPRESSION, [&] {
    TZipArchiveUpdate lUpdate(fZipPath);
    pChange(lUpdate);
    lUpdate.Commit();
  });
}

void TQivZipFile::CreateFolder(const QString& pName, const QString& pParentFolder)
{
  QString lPath = pParentFolder.isEmpty() ? pName : TPath::IncludeTrailingZipDelimiter(pParentFolder) + pName;
  lPath.replace(u'\\', u'/');
  // Empty parts vanish, so "/a//b/" gives "a" and "b". If nothing is left, the method returns
  // without touching the archive.
  const QStringList lParts = lPath.split(u'/', Qt::SkipEmptyParts);
  if (lParts.contains(QStringLiteral("..")) || lParts.contains(QStringLiteral(".")))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, lPath);
  if (lParts.isEmpty())
    return;
  Change([&](TZipArchiveUpdate& pUpdate) {
    QString lPrefix;
    // Creates missing parents from the top down: "new/sub" in "docs" checks "docs", then
    // "docs/new", then "docs/new/sub".
    for (const QString& lPart : lParts) {
      lPrefix += lPart;
      if (!pUpdate.HasEntry(lPrefix))
        pUpdate.AddFolder(lPrefix);
      lPrefix += u'/';
    }
  });
}

void TQivZipFile::Delete(const QString& pPath)
{
  Change([&](TZipArchiveUpdate& pUpdate) {
    bool lFound = false;
    // The trailing "/" decides the reach: "docs/" removes the folder and everything below it, even
    // if the folder is only implied, while "docs" matches just an entry of exactly that name.
    for (const QString& lName : pUpdate.EntryNames())
      if (lName == pPath || (pPath.endsWith(u'/') && lName.startsWith(pPath))) {
        pUpdate.DeleteEntry(lName);
        lFound = true;
      }
    if (!lFound)
      throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pPath);
  });
}

void TQivZipFile::Rename(const QString& pOldPath, const QString& pNewName)
{
  const QString lNewName = WithoutTrailingSlash(pNewName);
  if (lNewName.isEmpty() || lNewName.contains(u'/') || lNewName.contains(u'\\') || lNewName == QStringLiteral(".") ||
      lNewName == QStringLiteral(".."))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pNewName);
  const QString lOld = WithoutTrailingSlash(pOldPath);
  const bool lFolder = pOldPath.endsWith(u'/');
  // Only the last segment changes: "a/b/old/" renamed to "new" becomes "a/b/new/", keeping the "/"
  // that marks a folder.
  const QString lNewPath =
      lOld.left(lOld.lastIndexOf(u'/') + 1) + lNewName + (lFolder ? QStringLiteral("/") : QString());
  if (lNewPath == pOldPath)
    return;
  Change([&](TZipArchiveUpdate& pUpdate) {
    const QStringList lNames = pUpdate.EntryNames();
    // The "/" is removed for this test so that a file and a folder cannot end up sharing a name.
    if (ZipNameTaken(lNames, WithoutTrailingSlash(lNewPath)))
      throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, lNewPath);
    bool lFound = false;
    for (const QString& lName : lNames)
      if (lName == pOldPath || (lFolder && lName.startsWith(pOldPath))) {
        // Replaces the old prefix and keeps the rest: for "a/b/old/x.txt", mid(8) is "x.txt",
        // giving "a/b/new/x.txt". For a file the rest is empty.
        pUpdate.RenameEntry(lName, lNewPath + lName.mid(pOldPath.size()));
        lFound = true;
      }
    if (!lFound)
      throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pOldPath);
  });
}

namespace {

// Adds the local folder pFolder's files and folders below the entry pEntryName (links are
// left out: their targets may lie anywhere).
void AddLocalFolderToZip(TZipArchiveUpdate& pUpdate, const QString& pFolder, const QString& pEntryName)
{
  // Adding the folder itself keeps it in the archive even when it has no content.
  if (!pUpdate.HasEntry(pEntryName))
    pUpdate.AddFolder(pEntryName);
  QList<std::pair<QString, bool>> lItems;
  const int lError = ListFolder(pFolder, TFollowLinks::No, [&](int pAt, const char* pName, unsigned char pType) {
    // Some file systems do not report a type while listing, so it is looked up without following
    // links. Whatever is neither a folder nor a regular file is marked DT_LNK and, like an item
    // whose lookup fails, left out below.
    if (pType == DT_UNKNOWN) {
      struct stat lStat
      {
      };
      if (::fstatat(pAt, pName, &lStat, AT_SYMLINK_NOFOLLOW) == 0)
        pType = S_ISDIR(lStat.st_mode) ? DT_DIR : S_ISREG(lStat.st_mode) ? DT_REG : DT_LNK;
    }
    if (pType == DT_DIR || pType == DT_REG)
      lItems.append(std::make_pair(DecodeFileName(QByteArray(pName)), pType == DT_DIR));
    return true;
  });
  if (lError != 0)
    throw EOSError::CreateFromCodeWithInfo(WindowsErrorFromErrno(lError, TErrnoContext::Directory), pFolder);
  // In name order, whatever order the file system lists them in.
  std::sort(lItems.begin(), lItems.end());
  // Recursion starts only after the listing has finished. Local and entry paths grow in step, so
  // "src/a.c" added as "lib" becomes "lib/a.c".
  for (const auto& [lName, lIsFolder] : lItems) {
    const QString lPath = pFolder + u'/' + lName;
    const QString lEntry = pEntryName + u'/' + lName;
    if (lIsFolder)
      AddLocalFolderToZip(pUpdate, lPath, lEntry);
    else
      pUpdate.AddFile(lPath, lEntry, true);
  }
}

// Removes a folder this object made for a copy; errors are ignored.
void RemoveZipCopyFolder(const QString& pFolder)
{
  int lRemoved = 0;
  RemoveTreeAt(AT_FDCWD, EncodeFileName(pFolder).constData(), TRemoveTreeControl(), lRemoved);
}

} // namespace

void TQivZipFile::Add(const QString& pPath, const QString& pEntryName)
{
  QString lEntryName = pEntryName;
  lEntryName.replace(u'\\', u'/');
  lEntryName = WithoutTrailingSlash(lEntryName);
  QString lSource = WithoutTrailingSlash(pPath);
  // A path that exists on disk is taken as local first, so "b.zip" itself is added as a file and
  // only a path into it is treated as an entry.
  const bool lLocal = TFile::Exists(lSource) || TFile::DirectoryExists(lSource);
  if (lEntryName.isEmpty())
    lEntryName = lLocal ? TPath::ExtractFileName(lSource) : TPath::ExtractZipEntryName(lSource);
  const QStringList lParts = lEntryName.split(u'/');
  // Checked after the default name is filled in, so a name derived from the source has to pass as
  // well.
  if (lEntryName.isEmpty() || lEntryName.startsWith(u'/') || lParts.contains(QStringLiteral("..")) ||
      lParts.contains(QStringLiteral(".")))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, pEntryName);
  QString lCopyFolder;
  if (!lLocal) {
    // An entry of this or another archive: extracted first (safely, within the limits),
    // then added from the copy.
    if (!TPath::IsZipFilePath(lSource))
      throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, pPath);
    const QString lZip = TPath::ExtractZipFilePath(lSource);
    const QString lInside = WithoutTrailingSlash(TPath::ExtractPathInsideZip(lSource));
    lCopyFolder = TPath::ExtractFilePath(TTemporaryFiles::Get(QStringLiteral("tmp"), QStringLiteral("zipcopy"), true));
    try {
      WithZipErrorsAsOSErrors(ERROR_INVALID_DATA, [&] {
        // The first mask fetches the entry itself, the second whatever lies below it if it is a
        // folder.
        UnzipFile(lZip, lCopyFolder, true, TZipLimits(), lInside);
        UnzipFile(lZip, lCopyFolder, true, TZipLimits(), lInside + QStringLiteral("/*"));
      });
    } catch (...) {
      RemoveZipCopyFolder(lCopyFolder);
      throw;
    }
    // Extraction keeps the path inside the archive, so "b.zip/dir/f.txt" is now at "dir/f.txt" in
    // the copy folder.
    lSource = TPath::ExcludeTrailingPathDelimiter(lCopyFolder) + u'/' + lInside;
    // Catches an entry that extraction did not produce, before the archive is changed.
    if (!TFile::Exists(lSource) && !TFile::DirectoryExists(lSource)) {
      RemoveZipCopyFolder(lCopyFolder);
      throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, pPath);
    }
  }
  try {
    // Any extraction is over by now, so an entry of this same archive was read before the
    // exclusive lock is taken.
    Change([&](TZipArchiveUpdate& pUpdate) {
      if (TFile::DirectoryExists(lSource))
        AddLocalFolderToZip(pUpdate, lSource, lEntryName);
      else {
        // A file may replace a file, never a folder.
        const QStringList lNames = pUpdate.EntryNames();
        // "docs" is refused as a file name when "docs/a.txt" exists, even if no entry "docs/" is
        // stored.
        const QString lAsFolder = lEntryName + u'/';
        if (std::any_of(lNames.begin(), lNames.end(),
                        [&](const QString& pName) { return pName.startsWith(lAsFolder); }))
          throw EOSError::CreateFromCodeWithInfo(ERROR_ALREADY_EXISTS, lEntryName);
        pUpdate.AddFile(lSource, lEntryName, true);
      }
    });
  } catch (...) {
    // An empty lCopyFolder means the source is the user's own file or folder, which must not be
    // removed.
    if (!lCopyFolder.isEmpty())
      RemoveZipCopyFolder(lCopyFolder);
    throw;
  }
  if (!lCopyFolder.isEmpty())
    RemoveZipCopyFolder(lCopyFolder);
}

void TQivZipFile::ExtractTo(const QString& pFolder, const QString& pFileMask)
{
  // Extraction reads its own handle of the archive: a change meanwhile replaces the file,
  // never the data being read.
  const QString lMask = pFileMask == QStringLiteral("*") ? QString() : pFileMask;
  // fLock is not taken, so a long extraction holds up neither queries nor changes.
  WithZipErrorsAsOSErrors(ERROR_INVALID_DATA, [&] { UnzipFile(fZipPath, pFolder, true, TZipLimits(), lMask); });
}

void TQivZipFile::Dispose()
{
  // The path is kept, so a later query would build the listing again.
  TWriteLockGuard lGuard(fLock);
  fListing.reset();
  fPassword.fill('\0');
  fPassword.clear();
}

void RegisterZipFile()
{
  TQivGlobalContainer::RegisterType<IQivZipFile, TQivZipFile>();
}
