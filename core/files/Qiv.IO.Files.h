// TFile: the file layer through which the program creates, opens, deletes, copies, moves
// and links files, reads and writes their time stamps and attributes, keeps numbered
// backups and reads file metadata (sizes on disk, hard links, reference numbers, streams,
// compression, link targets). TFileHandle: an owned descriptor for readers.
//
// Linux forms: every path goes through the file-name codec and, when it is too long for
// one system call, is reached relative to its parent folders (TAtPath). Failures raise
// EOSError with the Windows code of the errno (Platform.Errors); Try variants return the
// code or a Boolean. Windows attributes are derived from statx: directory $10, hidden $2
// for names beginning with ".", read-only $1 when no write bit is set, reparse point $400
// for symbolic links and mount roots, sparse $200 when fewer bytes are allocated than the
// size says, compressed $800 and encrypted $4000 from the statx attributes.
//
// Owners are POSIX: the user name comes from the user database (cached per user id for the
// whole process); where a security identifier is wanted, its text is S-1-22-1-<uid> for a
// user and S-1-22-2-<gid> for a group.
//
// All operations are static and may run on any thread. Process-wide state: the link
// resolution cache (never emptied), the cached user names and the cached file time of the
// executable.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/shell/Qiv.Shell.Types.ColumnId.h"
#include "core/time/Qiv.FileTime.h"
#include "platform/Platform.FileSystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <sys/types.h>

class QStringEncoder;
class QTextStream;

constexpr uint32_t ERROR_SUCCESS_REBOOT_REQUIRED = 3010;
constexpr uint32_t ERROR_DIRECTORY_NOT_SUPPORTED = 336;
constexpr uint32_t ERROR_DEVICE_FEATURE_NOT_SUPPORTED = 316;

// Access rights, sharing, dispositions and flags of TFile::TryCreateHandle, as Windows
// names them. Their Linux meaning is given there.
enum : uint32_t {
  FILE_READ_DATA = 0x1,
  FILE_WRITE_DATA = 0x2,
  FILE_APPEND_DATA = 0x4,
  FILE_READ_ATTRIBUTES = 0x80,
  FILE_WRITE_ATTRIBUTES = 0x100,
  GENERIC_WRITE = 0x40000000,
  GENERIC_READ = 0x80000000,

  FILE_SHARE_READ = 0x1,
  FILE_SHARE_WRITE = 0x2,
  FILE_SHARE_DELETE = 0x4,

  CREATE_NEW = 1,
  CREATE_ALWAYS = 2,
  OPEN_EXISTING = 3,
  OPEN_ALWAYS = 4,
  TRUNCATE_EXISTING = 5,

  FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000,
  FILE_FLAG_BACKUP_SEMANTICS = 0x02000000,
  FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000,
};

// The attribute word of an item whose attributes could not be read.
constexpr uint32_t cAttributesUnknown = 0x80000000;

// What GetFileInformation reads of an item (the Windows record, with 64-bit fields).
struct TByHandleFileInformation
{
  uint32_t FileAttributes = 0;
  TQivFileTime CreationTime;
  TQivFileTime LastAccessTime;
  TQivFileTime LastWriteTime;
  uint64_t VolumeSerialNumber = 0; // the device number
  int64_t FileSize = 0;
  uint32_t NumberOfLinks = 0; // as the system counts them, also for folders
  uint64_t FileIndex = 0;     // the inode number
};

// Kinds of time stamps, in the order of TDateType.
struct TFileTimeStamps
{
  TQivFileTime LastAccess;
  TQivFileTime LastChange;
  TQivFileTime Creation;

  static TFileTimeStamps Create(TQivFileTime pLastAccess, TQivFileTime pLastChange, TQivFileTime pCreation)
  {
    return TFileTimeStamps{pLastAccess, pLastChange, pCreation};
  }
  static TFileTimeStamps Empty() { return TFileTimeStamps{}; }
  bool HasAny() const { return LastAccess.IsValid() || LastChange.IsValid() || Creation.IsValid(); }
};

enum class TLinkType : uint8_t { ltHardLink, ltSymbolicLink, ltShortCut, ltAuto, ltNone };

// A move to another file system whose copy is in place but neither flushed nor its source
// removed yet (TFileMoveOptions::DeferSourceRemoval): the caller makes many such copies
// durable at once (TFile::FlushFileSystem) and then ends each move (TFile::FinishDeferredMove).
struct TDeferredMove
{
  bool Pending = false; // set by TFile::Move when the move took this way
  QString From;
  QString To;
  bool Replace = false;
  // The copy's identity: only this copy is ever taken back from the target.
  uint32_t DeviceMajor = 0;
  uint32_t DeviceMinor = 0;
  uint64_t Inode = 0;
  int64_t Size = 0;
};

// Move flags of the Windows move call.
enum : uint32_t { MOVEFILE_REPLACE_EXISTING = 1, MOVEFILE_COPY_ALLOWED = 2 };

struct TFileMoveOptions
{
  enum : uint8_t { KeepOwnerAndACL = 1, KeepTimeStamps = 2 };
  uint8_t Flags = 0;
  TLinkType LinkType = TLinkType::ltNone;
  bool RemoveEmptiedFolders = false;
  bool CreateTargetFolder = true;
  bool TakeOwnershipOnAccessDenied = true;
  int32_t RemovedFolderCount = 0;
  // 0 means the plain move, which may copy across file systems.
  uint32_t MoveFlags = 0;
  // Not nil: a move across file systems places its copy and stops there (see TDeferredMove).
  TDeferredMove* DeferSourceRemoval = nullptr;

  static TFileMoveOptions Create(bool pKeepOwnerAndACL, bool pKeepTimeStamps, TLinkType pLinkType,
                                 bool pRemoveEmptiedFolders, bool pCreateTargetFolder, bool pTakeOwnership,
                                 uint32_t pMoveFlags);
  static TFileMoveOptions Default() { return TFileMoveOptions{}; }
};

// Receives the steps of a backup rotation (the file-operation log).
class IQivFileOperationLogFile : public virtual IInterface
{
public:
  virtual void LogOperation(bool pSuccess, const QString& pStep, const QString& pSource, const QString& pTarget,
                            const QString& pResult) = 0;
};

// An owned descriptor; Dispose closes it (a second Dispose does nothing).
class IHandle : public virtual IDisposable
{
public:
  virtual int GetHandle() = 0;
  virtual bool IsValid() = 0;
  // True when valid; otherwise raises EOSError with the error of the open.
  virtual bool CheckValid() = 0;
};

class TFileHandle : public TDisposableObject, public virtual IHandle
{
public:
  TFileHandle(int pNativeHandle, uint32_t pErrorCode);
  // Opens the file for reading without following a final symbolic link and without
  // changing its access time where the caller may (O_NOATIME). Never raises: ask IsValid.
  static Ref<IHandle> Construct(const QString& pFullPath);
  // The same open for a caller that fstats what it opened and reads only a regular file: the
  // descriptor stays non-blocking (a FIFO or device in the file's place is never read) and
  // no read-ahead advice is given.
  static Ref<IHandle> ConstructForRegularRead(const QString& pFullPath);
  static Ref<IHandle> InvalidHandle();

  void Dispose() override;
  int GetHandle() override { return fHandle; }
  bool IsValid() override { return fHandle >= 0; }
  bool CheckValid() override;

private:
  int fHandle;
  uint32_t fErrorCode;
};

struct TLinkResolutionResult
{
  QString Destination;
  uint32_t ErrorCode = 0;
};

class TFile
{
public:
  TFile() = delete;

  static constexpr int64_t cUnknownSize = std::numeric_limits<int64_t>::min();

  // --- Handles ---------------------------------------------------------------------------
  // Opens pPath into pHandle (a descriptor, -1 on failure) and returns 0 or the Windows
  // code, which is also the last error. Linux meaning of the Windows arguments:
  // - read rights (GENERIC_READ, FILE_READ_DATA) and write rights (GENERIC_WRITE,
  //   FILE_WRITE_DATA, FILE_APPEND_DATA) choose the open mode; neither gives a handle for
  //   metadata only (O_PATH), which needs no read permission. FILE_WRITE_ATTRIBUTES with
  //   read rights asks that reading leaves the access time alone (O_NOATIME); only the
  //   owner may, others get 5. A read-only open never waits for the other end of a FIFO
  //   or a device; the descriptor it gives blocks as usual.
  // - pShareMode: Linux does not lock files against each other; kept for the callers.
  // - the dispositions as Windows knows them (CREATE_NEW ... TRUNCATE_EXISTING).
  // - FILE_FLAG_BACKUP_SEMANTICS: folders may be opened (else 5, as on Windows);
  //   FILE_FLAG_OPEN_REPARSE_POINT: a final symbolic link is not followed (a metadata
  //   handle then refers to the link itself; a data handle fails); FILE_FLAG_SEQUENTIAL_SCAN:
  //   read-ahead advice.
  static uint32_t TryCreateHandle(const QString& pPath, uint32_t pDesiredAccess, uint32_t pShareMode,
                                  uint32_t pCreationDisposition, uint32_t pFlagsAndAttributes, int& pHandle);
  // The handle only; -1 with the last error set on failure.
  static int CreateHandle(const QString& pPath, uint32_t pDesiredAccess, uint32_t pShareMode,
                          uint32_t pCreationDisposition, uint32_t pFlagsAndAttributes);
  // Read rights (plus FILE_WRITE_ATTRIBUTES when asked, retried without them on 5), folders
  // allowed, final link not followed, sequential. -1 with the last error on failure.
  static int OpenReadHandle(const QString& pPath, bool pWithWriteAttributes);
  // No data access, folders allowed, final link not followed. -1 with the last error.
  static int OpenMetadataHandle(const QString& pPath);
  // Reads the item itself (a final link is not followed); raises EOSError without the path.
  static void GetFileInformation(const QString& pPath, TByHandleFileInformation& pInformation);

  // --- Existence, attributes, access ------------------------------------------------
  // True for an existing item that is not a folder (links followed).
  static bool Exists(const QString& pPath);
  // True for an existing folder (links followed).
  static bool DirectoryExists(const QString& pPath);
  // Creates pFolder and its missing parents (mode 0777 before the umask); raises EOSError
  // when one cannot be created.
  static void ForceDirectories(const QString& pFolder);
  // The derived Windows attributes of the item itself (a link is not followed);
  // INVALID_FILE_ATTRIBUTES with the last error set when it cannot be read.
  static uint32_t GetAttributes(const QString& pPath);
  // Only the read-only bit has a Linux form (the write bits); the other bits are derived
  // and cannot be written: asking for them changes nothing.
  static void AddAttributes(const QString& pPath, uint32_t pAttributes);
  static void RemoveAttributes(const QString& pPath, uint32_t pAttributes);
  static void RemoveReadOnly(const QString& pPath);
  static uint32_t GetFindFirstError(const QString& pPath);
  static uint32_t CheckReadAccess(const QString& pPath);
  static bool IsInUse(const QString& pPath, bool pForDelete);
  // Linux has no deletion at restart: false, last error ERROR_NOT_SUPPORTED.
  static bool DeleteOnReboot(const QString& pPath);

  // --- Delete, copy, move, link -----------------------------------------------------
  // pForce, when access is denied to a file (not a folder or link): the read-only state is
  // lifted, then the user takes ownership, each followed by one more attempt.
  static void Delete(const QString& pPath, bool pForce, bool pRemoveEmptyFolders, int& pRemovedFolderCount);
  static void Delete(const QString& pPath, bool pForce = false);
  static uint32_t TryDelete(const QString& pPath, bool pForce);
  // A source the user may not read is copied with the backup privilege (CAP_DAC_READ_SEARCH)
  // when the process may raise it. The copy gets the source's permission bits without
  // set-user-id, set-group-id and sticky; those come along only with pKeepOwnerAndACL,
  // once owner and group are the source's too. The copy always keeps the source's
  // modification time (to the nanosecond); pKeepTimeStamps keeps its access time too, and
  // the target folder's own times.
  // A link at pToFile is never written through: the copy fails instead (1921).
  static void Copy(const QString& pFromFile, const QString& pToFile, bool pFailIfExists, bool pKeepOwnerAndACL = false,
                   bool pKeepTimeStamps = false);
  // The same copy into pTarget, an empty regular file this process made and holds open for
  // writing at pToFile (TTemporaryFiles::HoldBeside), written through that descriptor and
  // never reopened by name. The target folder's times are the caller's, who renames the
  // copy into place.
  static void CopyInto(const QString& pFromFile, const QString& pToFile, int pTarget, bool pKeepOwnerAndACL,
                       bool pKeepTimeStamps);
  // CopyInto from the entry pFromName (encoded) of the folder open at pFromFolder (an
  // O_PATH descriptor will do): no folder on the way is walked again. pFromFile names the
  // source in errors and where faults are injected.
  static void CopyIntoAt(int pFromFolder, const char* pFromName, const QString& pFromFile, const QString& pToFile,
                         int pTarget, bool pKeepOwnerAndACL, bool pKeepTimeStamps);
  // Renames pFrom to pTo, both entries (encoded) of the folder open at pFolder, over what
  // is at pTo only with pReplace (else a taken name answers 183), never through a link;
  // sharing violations are retried as Move retries them. pFromPath names pFrom where
  // faults are injected (the move step). Returns 0 or the Windows code, the last error set.
  static uint32_t RenameInFolder(int pFolder, const char* pFrom, const char* pTo, const QString& pFromPath,
                                 bool pReplace);
  // Sharing violations are retried four times; on access denied, with the option, the user
  // takes ownership of the target folder and the move is made once more. Across file
  // systems (the plain or the copy-allowed move) a file or link is copied under a fresh
  // name beside the target, flushed, renamed into place (replacing only with
  // MOVEFILE_REPLACE_EXISTING, and then never through a link at the target), and only
  // then is the source deleted.
  // With DeferSourceRemoval, a move that goes across file systems ends once the copy is in
  // place (with its owner and times): the copy is not flushed and the source stays, as
  // *DeferSourceRemoval (Pending) says; FinishDeferredMove ends it once it is durable.
  static void Move(const QString& pFileName, const QString& pNewFileName, TFileMoveOptions& pOptions);
  // Makes everything written to the file system of pFolder durable (syncfs through the
  // folder, opened without following a link). Returns 0 or the Windows code, the last error set.
  static uint32_t FlushFileSystem(const QString& pFolder);
  // Makes one file's data (or one folder's entries) durable: fsync of pPath, opened without
  // following a link (a link or special file has nothing to flush). The same fault point as
  // FlushFileSystem. Returns 0 or the Windows code, the last error set.
  static uint32_t FlushItem(const QString& pPath, bool pFolder);
  // The end of a deferred move whose copy is durable: the source is removed. When it cannot
  // be, the move did not happen: the copy goes again where it took a free name (while it is
  // still that copy), and EOSError is raised as Move raises it, naming a copy that stays.
  static void FinishDeferredMove(const TDeferredMove& pMove);
  // The end of a deferred move that is given up (its copy was not made durable): the copy
  // goes again as above; one that replaced a file or cannot be removed stays, and its path
  // is returned (empty when it went).
  static QString TakeBackDeferredMove(const TDeferredMove& pMove);
  static void MoveWithDefaults(const QString& pFileName, const QString& pNewFileName);
  static void CreateLink(const QString& pLinkPath, const QString& pTargetPath, TLinkType& pLinkType,
                         bool pCopyTimeStamps);
  static QString EnsureShortcutExtension(const QString& pPath);
  // Makes pNewLink a symbolic link with the target text of the link pLink and pLink's own
  // modification time to the nanosecond (its access time too with pKeepAccessTime, else the
  // time now), as a copy or a move of a file keeps the file's.
  static void CopySymbolicLink(const QString& pLink, const QString& pNewLink, bool pKeepAccessTime);

  // --- Time stamps ------------------------------------------------------------------
  static TFileTimeStamps GetTimeStamps(const QString& pPath);
  static TFileTimeStamps TryGetTimeStamps(const QString& pPath);
  // One time by its own column: last access (vt_LastAccess), last change (vt_LastChange) or
  // creation (vt_CreationDate). Any other column gives the empty time without touching the
  // file; for the three, an unreadable path raises EOSError.
  static TQivFileTime GetTimeStamp(const QString& pPath, const TShellColumnId& pColumnId);
  // Creation times cannot be set on Linux: a stamp with only a creation time changes
  // nothing; the other two are written.
  static void SetTimeStamps(const QString& pPath, const TFileTimeStamps& pStamps, bool pCreate, int pRetryCount = 0);
  static bool TrySetTimeStamps(const QString& pPath, const TFileTimeStamps& pStamps, int pRetryCount = 0);
  // pKinds: 1 last access, 2 last change, 4 creation.
  static void SetTimeStamp(const QString& pPath, TQivFileTime pTime, uint8_t pKinds, bool pCreate);
  static void Touch(const QString& pPath, bool pOnlyAccess);

  // The pause before a retry after a sharing violation: 500 to 1499 ms, chosen at random.
  // The handler sleeps that long; tests may put one in place that only records the
  // pauses (nullptr restores sleeping). Returns the handler that was in place.
  using TRetryPauseHandler = void (*)(int pMilliseconds);
  static TRetryPauseHandler SetRetryPauseHandler(TRetryPauseHandler pHandler);

  // --- Owners -----------------------------------------------------------------------------
  // The owner (a user) of the item, links followed, as SID text; returns 0 or the Windows
  // code (also the last error).
  static uint32_t GetOwnerSid(const QString& pPath, QString& pSid);
  // The owner's SID text; empty when it cannot be read.
  static QString GetOwnerSidText(const QString& pPath);
  // The owner's user name (GetOwnerNameOfId of its user id). Raises EOSError (code, path).
  static QString GetOwner(const QString& pPath);
  // The text an owner's user id shows as: its cached user name, its SID text when the user
  // database has no name for it. No system call once the id is cached.
  static QString GetOwnerNameOfId(uid_t pUser);
  // For display: empty for the network root and a server name; on EOSError "Error: " and
  // the system message of the code.
  static QString GetOwnerText(const QString& pPath);
  // pAccountName: a user name, a decimal user id, or a SID text. An unknown account raises
  // EOSError 1332 (no mapping) with the path.
  static void SetOwner(const QString& pPath, const QString& pAccountName, TFollowLinks pFollow = TFollowLinks::No);
  // A user SID changes the owning user, a group SID the owning group; any other SID text
  // raises EOSError 1337 (invalid SID). Changing owners needs CAP_CHOWN (root). The item is
  // opened (O_PATH) and checked before it is changed through that descriptor: a link at the
  // end of the path gets the owner itself unless pFollow says to follow it.
  static void SetOwnerSid(const QString& pPath, const QString& pSid, TFollowLinks pFollow = TFollowLinks::No);
  // Makes the effective user the owner (with the take-ownership privilege, CAP_CHOWN, when
  // the process may raise it) and gives the owner full access: read and write, and search
  // for folders. Raises EOSError (code, path).
  static void TakeOwnership(const QString& pPath);
  static bool TryTakeOwnership(const QString& pPath);
  // The names of user and group ids from the one cached owner lookup (read without a lock
  // once an id is known, an id without an account included); false when the database has
  // no entry. The ...OrSid forms give the SID text of such an id (also cached) and answer
  // true for a name.
  static bool FindUserName(uid_t pUser, QString& pName);
  static bool FindGroupName(gid_t pGroup, QString& pName);
  static bool UserNameOrSid(uid_t pUser, QString& pText);
  static bool GroupNameOrSid(gid_t pGroup, QString& pText);
  // SID texts of users and groups.
  static QString UserSidText(uid_t pUser);
  static QString GroupSidText(gid_t pGroup);

  // --- Backups, whole files, extensions ----------------------------------------------
  static QString CreateBackup(const QString& pPath, int pNumberOfBackups, const Ref<IQivFileOperationLogFile>& pLog);
  static QString RotateBackups(const QString& pPath, const QString& pTag, int pCount,
                               const Ref<IQivFileOperationLogFile>& pLog);
  // Whole-file reads take regular files only and hold at most a limit of bytes in memory.
  // The default limit of ReadAllBytes; callers that know their files pass a closer one.
  static constexpr int64_t cReadAllBytesLimit = int64_t(64) << 20;
  // Opens a regular file for reading (links followed). A FIFO, socket or device is refused
  // with ERROR_NOT_SUPPORTED (errno EOPNOTSUPP) before it is opened and again by the opened
  // descriptor, and the open never blocks; a folder gives ERROR_ACCESS_DENIED. Returns 0 or
  // the Windows code (also the last error); pHandle is the descriptor, or -1.
  static uint32_t TryOpenRegularFile(const QString& pPath, int& pHandle);
  // All bytes of a regular file (TryOpenRegularFile). A file of more than pMaxSize bytes,
  // also one that grows past it while being read, raises ERROR_FILE_TOO_LARGE (errno
  // EFBIG); no more than pMaxSize + 1 bytes are ever read. Errors are EOSError naming pPath.
  static QByteArray ReadAllBytes(const QString& pPath, int64_t pMaxSize = cReadAllBytesLimit);
  // The same from an open descriptor, from the start of the file whatever its position;
  // pPath only names the file in errors.
  static QByteArray ReadAllBytesByHandle(int pHandle, const QString& pPath, int64_t pMaxSize);
  // Reads with ReadAllBytes and its default limit.
  static QString ReadText(const QString& pPath, bool pKeepAccessDate = false, int pMaxLines = -1, int pSkipLines = 0);
  static void WriteText(const QString& pPath, const QString& pText, bool pAppend);
  // pEncoding: a QStringConverter encoding name ("UTF-8", "UTF-16LE", "UTF-16BE",
  // "windows-1252"); empty means none given.
  static void WriteTextWithEncoding(const QString& pPath, const QString& pText, bool pAppend, const QString& pEncoding);
  // Shell shortcuts have no Linux form: a path with the extension ".lnk" raises EOSError 50
  // (not supported); any other path is left alone.
  static void SetShortcutRunAsAdministrator(const QString& pPath);
  static bool HasExtension(const QString& pPath, const QString& pExtension);
  static bool HasAnyExtension(const QString& pPath, const QStringList& pExtensions);
  static bool IsExcelFile(const QString& pPath);
  static bool IsImageFile(const QString& pPath);
  static bool IsHTMLFile(const QString& pPath);

  // --- Metadata -----------------------------------------------------------------------
  // The inode number, all 64 bits. On an error it asks once for the backup privilege (at
  // most every 500 ms process-wide, when access was denied) and reads once more; the
  // second failure raises EOSError.
  static uint64_t GetFileReferenceNumber(const QString& pPath);
  // -1 stays -1; otherwise the 48-bit record number of an NTFS reference.
  static int64_t FileReferenceToRecordNumber(int64_t pReference) noexcept;
  static int64_t GetMftRecordNumber(const QString& pPath);
  // Hard links of a non-folder; pDefault for folders and when the item cannot be read.
  static uint32_t GetHardLinkCount(const QString& pPath, uint32_t pDefault);
  static uint32_t GetHardLinkCountByHandle(int pHandle, uint32_t pDefault);
  // The alternate streams are the extended attributes of the "user." namespace: the sum of
  // their value sizes; 0 when none or unreadable.
  static int64_t GetAlternateStreamsSize(const QString& pPath);
  // The same by handle (a metadata handle works): adds each stream's size to pSizeSum and,
  // when it is at least pMinimumAllocation, to pAllocationSum (an attribute has no
  // allocation of its own: its size stands for it). True when there is any stream.
  static bool GetAlternateStreamsSizeByHandle(int pHandle, int64_t pMinimumAllocation, int64_t& pSizeSum,
                                              int64_t& pAllocationSum);
  static uint32_t GetHardLinkCountAndStreamsSize(const QString& pPath, int64_t& pStreamsSize, bool& pHasStreams);
  // The size of the item itself; cUnknownSize (or EOSError when asked) when unreadable.
  static int64_t GetSize(const QString& pPath, bool pRaiseOnError);
  // Allocated bytes (st_blocks * 512): 0 for folders, cUnknownSize when unreadable.
  static int64_t GetSizeOnDisk(const QString& pPath, bool pFallBackToSize);
  // pAttributes as GetAttributes gives them (cAttributesUnknown when unread): 0 for a
  // folder; an offline file ($1000) that no method can measure counts 1.
  static int64_t GetSizeOnDiskByAttributes(const QString& pPath, uint32_t pAttributes);
  // Allocated bytes through a metadata handle; cUnknownSize when it cannot be opened.
  static int64_t GetAllocationSizeByHandle(const QString& pPath);
  // Linux has no shell property store to ask: always cUnknownSize.
  static int64_t GetAllocationSizeByShell(const QString& pPath);
  static bool IsEmptyFile(const QString& pPath, bool pDefault);
  // 5 (file-system compression) when statx says compressed, else 6. Raises EOSError.
  static uint8_t GetCompressionType(const QString& pPath);
  // Sets or clears the file system's compression flag (FS_COMPR_FL); file systems without
  // compression answer ERROR_NOT_SUPPORTED. Raises EOSError.
  static void SetCompressionState(const QString& pPath, bool pUncompress);
  // As SetCompressionState, lifting a read-only state meanwhile, and updating the
  // compressed bit of pAttributes.
  static void SetCompression(const QString& pPath, bool pUncompress, uint32_t& pAttributes);
  // The reparse tag of the item: symbolic links $A000000C, mount roots $A0000003, else 0.
  static uint32_t GetReparseTag(const QString& pPath);
  static bool IsCloudReparseTag(uint32_t pTag) noexcept;
  // The path or one of its parent folders carries a cloud reparse tag.
  static bool IsBelowCloudReparsePoint(const QString& pPath);
  // The last-change time of the running executable, cached after the first success.
  static TQivFileTime GetApplicationFileDate();

  // --- Links ------------------------------------------------------------------------
  // The target of a symbolic link as stored (readlink); empty when the item is no link,
  // with the last error set (ERROR_NOT_A_REPARSE_POINT, or the error of reading).
  // With pResolveParents the first linked folder on the way is resolved too, and every
  // answer is kept in the cache (never emptied).
  static QString ResolveLinkTarget(const QString& pPath, bool pResolveShortcuts, bool pResolveParents);
  static QString GetLinkTarget(const QString& pPath, bool pResolveShortcuts);
  // Linux has no DFS: empty, last error 50 (not supported).
  static QString GetDfsTarget(const QString& pPath);
  // Cached answers, keyed exactly by the queried path.
  static bool TryGetCachedLinkResolution(const QString& pPath, TLinkResolutionResult& pResult);
};

// Splices prepared text into a text writer's output.
class TStreamWriterHelper
{
public:
  TStreamWriterHelper() = delete;
  // Flushes pWriter, then writes all of pStream to its device. A writer without a device
  // (one that writes into a string) raises EInvalidOperation.
  static void WriteStream(QTextStream& pWriter, const QByteArray& pStream);
};
