// ZIP files: zipping a list of files or one file, extracting a whole ZIP file or one entry,
// and opening an entry of a path that runs into a ZIP file as a stream. The path syntax of
// such paths is in TPath (IsZipFilePath, ExtractZipFilePath, ExtractPathInsideZip, ...).
//
// Two implementations: the archive service IQivZipFile, when the container has one
// registered (resolved with the ZIP file's path as its argument), and libzip, which does
// the rest (lists, extraction, and everything when no service is registered). The listing
// of every entry's values (ListZipEntries) reads the central directory itself.
//
// Local paths reach the system and libzip through the file-name codec; deep paths through
// TAtPath. Entry names:
//   - reading: a name that is valid UTF-8 is text; otherwise a name written on MS-DOS,
//     OS/2 or Windows (the host byte of "version made by") is code page 437, and any other
//     is bytes, decoded losslessly with the file-name codec (so the name round-trips). Names
//     written on those Windows hosts take "\" as a folder delimiter too.
//   - writing: a name that is valid UTF-8 is written as UTF-8 (with the UTF-8 flag when it is
//     not ASCII); any other local name is written as its raw bytes without the flag, as
//     Info-ZIP does on Linux.
// Extraction never writes outside the destination folder: entries with ".." segments, rooted
// names ("/", "\" or a drive letter), and symbolic links leading out of the destination are
// refused with EZipException before anything is written, and no symbolic link below the
// destination folder is followed while writing. A link's target is resolved segment by
// segment from the link's folder: it is refused when it is absolute, climbs above the
// destination, or runs into or through another link (one of the archive, or one already in
// the destination), so chains of links cannot lead out; it is written in its plain form
// (leading ".." segments, then names: "a/../b" becomes "b"), which means the same wherever
// later links appear.
//
// Reading an archive opens regular files only (a FIFO, device or socket is refused without
// being read), and extraction keeps to the limits below. When an extraction fails, the files,
// links and folders it created below the destination are removed again.
//
// Free functions without state; any thread may call.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/time/Qiv.FileTime.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <sys/types.h>
#include <vector>

// The archive service: made by the container with the ZIP file's path; Dispose writes and
// closes the archive. Positions are places in the list of names (GetFileNames): the stored
// entries in archive order first, then the folders they imply without storing them. Names
// are "/"-delimited, folders end in "/". A change makes a new list: positions taken from an
// earlier one must be asked for again. Any thread may call.
class IQivZipFile : public virtual IDisposable
{
public:
  // The list of names, built on first use.
  virtual QStringList GetFileNames() = 0;
  // Values of one position; one outside the list raises EListError.
  virtual QString GetFileName(int pIndex) = 0;
  virtual QString GetFileComment(int pIndex) = 0;
  // File attribute bits (FILE_ATTRIBUTE_*): folder $10, read-only, link, encrypted.
  virtual uint32_t GetAttributes(int pIndex) = 0;
  virtual TQivFileTime GetLastModified(int pIndex) = 0;
  virtual int64_t GetUncompressedSize(int pIndex) = 0;
  virtual int64_t GetCompressedSize(int pIndex) = 0;
  virtual bool IsFolder(int pIndex) = 0;
  // False only for a stored entry of that name that is no folder.
  virtual bool IsFolderByName(const QString& pName) = 0;
  // The password of encrypted entries; never shown, wiped by Dispose.
  virtual void SetPassword(const QString& pPassword) = 0;
  // Adds a file, or a folder with its content, under pEntryName.
  virtual void Add(const QString& pPath, const QString& pEntryName) = 0;
  // The entry (its path inside the archive, "/"-delimited) as a stream owned by the
  // caller; nil when there is no such entry.
  virtual std::unique_ptr<QIODevice> OpenStream(const QString& pPathInsideZip) = 0;
  // Creates the folder entries of pParentFolder + "/" + pName that are missing.
  virtual void CreateFolder(const QString& pName, const QString& pParentFolder) = 0;
  // Removes an entry, or (pPath ending in "/") a folder with everything below it.
  virtual void Delete(const QString& pPath) = 0;
  // Gives an entry or a folder (ending in "/") the new last name part pNewName.
  virtual void Rename(const QString& pOldPath, const QString& pNewName) = 0;
  // Extracts the entries whose names match pFileMask ("*": all) below pFolder, with their
  // folders, safely and within the limits of UnzipFile.
  virtual void ExtractTo(const QString& pFolder, const QString& pFileMask) = 0;
};

// Files larger than this are not zipped without the archive service.
constexpr int64_t cMaxZipSingleFileSize = 4294967295LL;
// The deflate level of the files the writers here add: that of Info-ZIP's default (zip -6),
// not libzip's own default, which is the slowest level.
constexpr int cZipDeflateLevel = 6;

// --- Limits of reading archives ----------------------------------------------------------
// The sizes an archive declares in its central directory are checked before anything is
// written; an entry whose data grows past its declared size is stopped there. A breach
// raises EZipException naming the archive or the entry.
//
// The most entries an archive may hold to be extracted (what a ZIP file without ZIP64 can
// count). An archive that holds one name twice is refused by every way of reading.
constexpr int64_t cZipMaxEntries = 65535;
// The most entries an archive may hold to be listed (ZIP64 counts more than the above).
constexpr int64_t cZipMaxListedEntries = int64_t(1) << 22;
// The most bytes that the files of one extraction may hold together (4 GiB).
constexpr int64_t cZipMaxTotalBytes = int64_t(4) << 30;
// The most an archive may expand: an entry to at most cZipMaxRatio times its compressed
// size, all extracted entries together to at most cZipMaxRatio times the archive file's
// size. Deflate reaches about 1030:1 on a run of one byte; text and XML stay below 20:1.
constexpr int64_t cZipMaxRatio = 100;
// Sizes up to this floor pass both ratio checks, so that small, highly compressible files
// (and archives of them) still extract (4 MiB).
constexpr int64_t cZipRatioFloorBytes = int64_t(4) << 20;

// The limits of one extraction; the defaults hold where none are given.
struct TZipLimits
{
  int64_t MaxEntries = cZipMaxEntries;
  int64_t MaxTotalBytes = cZipMaxTotalBytes;
  // False: an archive holding a symbolic link is refused before anything is written.
  bool AllowLinks = true;
};

// Writes a new ZIP file (replacing one at pZipPath) holding every file of pFiles, deflated
// (a symbolic link as a link entry, never followed),
// named by its path without the root (pStorePaths; pKeepDriveLetter keeps the drive letter
// of a Windows form, a local path has none) or by its file name. True when every file
// became an entry (two files of one name make one entry). Raises EOSError when a file or
// the ZIP file cannot be opened or written.
bool ZipFiles(const QStringList& pFiles, const QString& pZipPath, bool pStorePaths, bool pKeepDriveLetter);
// Zips one file under its file name, through the archive service when registered.
// Without it, a file larger than cMaxZipSingleFileSize raises EInvalidOperation.
bool ZipSingleFile(const QString& pSourcePath, const QString& pZipPath);
// Zips pSourcePath to pZipPath (pSourcePath + ".zip" when empty; an older one is deleted
// first) and then deletes the source: true when both succeeded.
bool ZipFileAndDelete(const QString& pSourcePath, const QString& pZipPath);
// Extracts every entry into pDestFolder (created with its parents): with pCreateSubdirs
// with the entries' folders, else each file directly into pDestFolder (later entries
// overwrite earlier ones of the same name; folder entries are skipped). Raises EOSError
// when the ZIP file cannot be opened or a file cannot be written, EZipException for an
// invalid ZIP file (a damaged entry included), an unsafe entry (naming the entry) or an
// archive beyond pLimits. With pFileMask only the entries whose names match it (shell mask
// rules, "*" crossing "/") are extracted; an encrypted entry raises EOSError 1244.
void UnzipFile(const QString& pZipPath, const QString& pDestFolder, bool pCreateSubdirs,
               const TZipLimits& pLimits = TZipLimits(), const QString& pFileMask = QString());
// Extracts the first entry whose last name segment equals pFileName (ignoring case) into
// pDestFolder, with its folders when pKeepFolders; pExtractedPath becomes the written
// file's path. Raises EOSError: 110 when the ZIP file cannot be opened, 13 when the entry
// cannot be extracted (bad data, unsafe name, beyond the default limits), 2 when no entry
// matches.
void ExtractFileFromZip(QString& pExtractedPath, const QString& pZipPath, const QString& pDestFolder,
                        const QString& pFileName, bool pKeepFolders);
// The entry that a path into a ZIP file names, as a read-only stream owned by the caller;
// nil when the path does not run into a valid ZIP file or names no entry. Without the
// archive service, an entry beyond the ratio limits (or in an archive beyond cZipMaxEntries)
// raises EZipException, and reading fails once the entry's data grows past its declared
// size.
std::unique_ptr<QIODevice> OpenZipEntryStream(const QString& pPath);

// The first entry of the ZIP file pZipPath that is neither a folder nor a link, whatever
// its name, as a read-only stream owned by the caller (read through libzip); nil when the
// archive holds no such entry. Raises EOSError when the file cannot be opened and
// EZipException for an invalid archive or an entry beyond the ratio limits; reading fails
// once the entry's data grows past its declared size.
std::unique_ptr<QIODevice> OpenFirstZipEntryStream(const QString& pZipPath);

// The names of the entries of pZipPath that are neither folders nor links, in archive order
// (read through libzip). Raises EOSError when the file cannot be opened and EZipException for
// an invalid archive or one of more than cZipMaxEntries entries.
QStringList ZipEntryNames(const QString& pZipPath);
// The entry pEntryName of pZipPath (exact name first, then ignoring case) as a read-only
// stream owned by the caller, read through libzip; nil when there is no such entry. The
// ratio limits hold as for OpenFirstZipEntryStream. An encrypted entry is read with
// pPassword; none or a wrong one raises EOSError 1244 (the password is in no message).
std::unique_ptr<QIODevice> OpenZipEntry(const QString& pZipPath, const QString& pEntryName,
                                        const QByteArray& pPassword = QByteArray());

// One stored entry of an archive as its central directory describes it.
struct TZipEntryInfo
{
  QString Name; // decoded as the readers do (folders end in "/")
  QString Comment;
  bool IsFolder = false;
  bool IsLink = false;
  bool IsEncrypted = false;
  // File attribute bits: the MS-DOS attributes stored with the entry, the folder bit $10,
  // read-only $1 for a Unix mode without the owner's write bit, $400 for a link, $4000 for
  // an encrypted entry.
  uint32_t Attributes = 0;
  int64_t MTime = 0; // seconds since 1970, UTC
  int64_t Size = 0;
  int64_t CompressedSize = 0;
};
// The stored entries of pZipPath in archive order, read from its central directory directly
// (Qiv.ZipDirectory) with the names decoded as above. Raises EOSError when the file cannot be
// opened and EZipException for an invalid archive (a central directory that does not fit the
// file or its counts), one of more than cZipMaxListedEntries entries or one that holds a name
// twice.
std::vector<TZipEntryInfo> ListZipEntries(const QString& pZipPath);

// True when libzip can open pPath as a ZIP file (the central directory is found).
bool IsValidZipFile(const QString& pPath);

// --- Updating an archive -------------------------------------------------------------------
// An archive changed in place: the entries of the archive at pZipPath when one is there,
// then entries renamed, deleted and added, and on Commit the whole written to a temporary
// file beside pZipPath, which replaces it only when complete (then synced to disk). Until
// Commit, and when Commit fails, the former archive stays as it was; an uncommitted update
// is discarded on destruction. A link at pZipPath is never followed: it is refused, and so
// is anything that is no regular file. Files are read when Commit writes the archive, each
// once: Commit deflates them on the global pool, a window of them ahead of the entry it
// writes, and writes each entry as soon as its file is deflated.
// Entry names as the writers above: "/"-delimited, without the leading "/". Not for
// concurrent use: callers hold their own lock.
// What an entry was made of: the device and inode of the item archived, and whether it
// was a symbolic link (stored as a link, not followed).
struct TZipItemIdentity
{
  dev_t Device = 0;
  ino_t Inode = 0;
  bool IsLink = false;
};

class TZipArchiveUpdate
{
public:
  // Opens the archive at pZipPath, or prepares a new one when nothing is there. Raises
  // EOSError when it cannot be opened (a link: 1921) and EZipException when it is no
  // valid ZIP file.
  explicit TZipArchiveUpdate(const QString& pZipPath);
  ~TZipArchiveUpdate();
  TZipArchiveUpdate(const TZipArchiveUpdate&) = delete;
  TZipArchiveUpdate& operator=(const TZipArchiveUpdate&) = delete;

  // True when an archive was at pZipPath.
  bool Existed() const;
  // True when an entry (file or folder) of that exact name is in the archive.
  bool HasEntry(const QString& pEntryName) const;
  // The names of the entries now in the archive, in archive order, decoded as the readers
  // do; the name operations below find entries by these names.
  QStringList EntryNames() const;
  // The modification time of the entry (seconds since 1970, UTC); -1 when there is none.
  int64_t EntryModified(const QString& pEntryName) const;
  // Raises EOSError 2 for a missing entry, 183 for a taken new name.
  void RenameEntry(const QString& pEntryName, const QString& pNewName);
  // Raises EOSError 2 for a missing entry.
  void DeleteEntry(const QString& pEntryName);
  // Adds the item at pPath under pEntryName, never following a final link: a regular file
  // (read at Commit through a name that must still bear the file found now; deflated), or
  // a symbolic link as a link entry (its target text, stored, S_IFLNK in the Unix mode of
  // its external attributes). Raises EOSError when it cannot be opened or is a folder or
  // a special file, 183 when the name is taken and not pReplace (with pReplace the entry
  // of that name goes, once the item was found fit). Returns what was added.
  TZipItemIdentity AddFile(const QString& pPath, const QString& pEntryName, bool pReplace = false);
  // Adds an empty folder entry (pEntryName without the final "/") with the directory
  // attribute; 183 when the name is taken.
  void AddFolder(const QString& pEntryName);
  // Adds pData under pEntryName; 183 when the name is taken and not pReplace.
  void AddData(const QString& pEntryName, const QByteArray& pData, bool pReplace = false);
  // Writes the archive (see above) and ends the update. Raises EOSError (the fault point
  // Write at pZipPath included) or EZipException; the former archive is then untouched.
  void Commit();

private:
  struct TState;
  std::unique_ptr<TState> fState;
};
