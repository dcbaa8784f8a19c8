// TPath: the path-string toolkit every subsystem uses (components, extensions, canonical
// form, combining, comparisons, containment, wildcards, depth, validity cleaning, special
// folders and application-data paths, topmost roots, container paths and the shortened
// display form). It derives the textual functions (joining, canonical form, "." and ".."
// parts, long-path forms, the path model's delimiters and comparisons, address and IP
// tests) from TPathUtils (core/paths/Qiv.Shell.PathUtils.h), the part the layer below
// uses; code above core/files calls them all through TPath.
//
// The path model on Linux:
// - Local paths are POSIX. "/" is their only delimiter; "\" is an ordinary character of a
//   local file name. The root "/" stands where a drive root stands on Windows.
// - Windows forms keep their own rules wherever they still occur (scan files and settings
//   written on Windows, remote targets): a path that starts with "\\" (UNC, "\\?\" forms)
//   or with a drive letter and ":" takes both "\" and "/" as delimiters and is compared
//   ignoring case. Addresses ("ssh:", "s3://", "http://") take "/" only.
// - Comparisons of local paths are exact (case-sensitive), everywhere.
// - Long-path forms are inert: GetUnicodeAPICallPath returns every path unchanged (deep
//   trees are opened relative to parent descriptors, not through longer strings).
// - Canonical forms are textual; nothing resolves symbolic links.
//
// All operations are static and may run on any thread. Class-level state: the cached
// application-data path and the special-folder lists, built once under a lock.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "core/paths/Qiv.Shell.SpecialFolders.h"

#include <QString>
#include <QStringList>

class TPath : public TPathUtils
{
public:
  TPath() = delete;

  // --- Components and extensions ---------------------------------------------------
  static QString ExtractFileName(const QString& pFilePath);
  // Raises EInvalidArgumentValue for a root, a UNC server or a path ending in a delimiter.
  static QString ExtractFilePath(const QString& pFilePath);
  // Raises EInvalidArgumentValue for an empty path. The root "/" and drive roots give "".
  static QString GetParentFolder(const QString& pPath);
  static QString GetParentFolderName(const QString& pFullpath);
  static void GetAllParentFolderNames(const QString& pFullPath, QStringList& pParents);
  static QString ReplaceLastPart(const QString& pPath, const QString& pNewName);
  // The longest extension the extension column and statistics keep (longer ones give "").
  static constexpr int cMaxExtensionLength = 32;
  static QString ExtractFileExtension(const QString& pFileName, int pMaxExtensionsLength = 0);
  // The extension of a file as the extension column and the extension statistics have it:
  // from the last dot on, "" without a dot or past cMaxExtensionLength characters.
  static QString FileExtensionOf(const QString& pFileName)
  {
    return ExtractFileExtension(pFileName, cMaxExtensionLength);
  }
  static QString ExtractFullPathWithoutExtension(const QString& pPath);
  static QString RemoveFileExtension(const QString& pFilePath, const QString& pExtension);
  static QString RemoveFileExtension(const QString& pFilePath);
  static QString EnsureFileExtension(const QString& pFilePath, const QString& pExtension);
  static QString ReplaceFileExtension(const QString& pFilePath, const QString& pExtension);
  static QString AddFileNameInFix(const QString& pFileName, const QString& pInFix);
  static QString ExtractFullPathWithoutDrive(const QString& pFileName);
  // The drive part: "X:" or "\\server\share" for Windows forms, "/" for absolute local
  // paths (whatever pRemoveTrailingBackslash says: the root keeps its delimiter).
  static QString GetDrive(const QString& pPathOrFullFileName, bool pRemoveTrailingBackslash);
  // "\" for Windows forms, "/" for everything else.
  static QString GetPathDelimiter(const QString& pPath);
  static bool EndsWithPathDelimiter(const QString& pPath);
  static bool ContainsPathDelimiter(const QString& pPath);

  // --- Relative paths (combining, canonical and long-path forms: TPathUtils) -------
  // Raises EInvalidArgumentValue when pBasePath is no prefix of pFullPath.
  static QString MakeRelative(const QString& pFullPath, const QString& pBasePath);
  static QString GetSubPath(const QString& pFullPath, const QString& pFolder);
  static QString ReplaceRootDirectory(const QString& pFullPath, const QString& pOldRootDir, const QString& pNewRootDir);

  // --- Comparisons and containment -------------------------------------------------
  // pCheckAllPathConventions: the local and the UNC form of one place on a mounted share
  // compare equal (their ToLocal forms, else their ToUNC forms; two UNC forms by the rules
  // of their share kind). It reads the mount table.
  static bool Equals(const QString& pPath1, const QString& pPath2, bool pMakeCanonic = false,
                     bool pCheckAllPathConventions = false);
  static bool IsContainedIn(const QStringList& pPaths, const QString& pPath, bool pMakeCanonic = false,
                            bool pCheckAllPathConventions = false);
  static bool AreEqual(const QStringList& pPaths1, const QStringList& pPaths2, bool pMakeCanonic = false,
                       bool pCheckAllPathConventions = false);
  // pUnifyGivenPaths: both made canonical; when only one of them is a UNC form, both are
  // taken in their ToLocal forms instead.
  static bool IsSubPathOf(const QString& pPath, const QString& pSubPath, bool pUnifyGivenPaths = false);
  static bool IsSubPathOf(const QStringList& pPaths, const QString& pSubPath, bool pUnifyGivenPaths = false);
  static bool ArePathsRelated(const QString& pPath1, const QString& pPath2);
  // pPaths must not be null and pPath not empty (EArgumentException). A path on a mounted
  // share is also tested in its UNC form against the UNC forms in the list.
  static bool ContainsRelatedPath(const QStringList* pPaths, const QString& pPath);
  static bool InSameFolder(const QString& pPath1, const QString& pPath2);
  static bool ShareSameRoot(const QString& pPath1, const QString& pPath2);
  static bool ShareSameRoot(const QStringList& pPaths);
  static bool GetSuperiorPath(const QString& pPath1, const QString& pPath2, bool pPathsAreFiles,
                              QString& pSuperiorPath);
  static bool GetSuperiorPath(const QStringList* pPaths, bool pPathsAreFiles, QString& pSuperiorPath);

  // --- Splitting, depth and tests --------------------------------------------------
  static QString SplitPathWithWildcards(const QString& pPath, QString& pWilcardPart);
  static QStringList SplitPathToFolders(const QString& pPath);
  static int GetDepth(const QString& pPath, QChar pPathDelimiter);
  // Whether pString is a rooted local path (or one of Windows form). With pLiteral it is the
  // address of an item already found: "*" and "?" are characters of its local names, not a
  // pattern.
  static bool IsPath(const QString& pString, bool pLiteral = false);
  static bool IsNetworkRoot(const QString& pPath);
  static bool IsShadowCopy(const QString& pPath);
  static bool IsVolumeGUID(const QString& pPath);
  static bool IsSystemVolumeInformationFolder(const QString& pPath);
  static bool IsRecycleBinFolder(const QString& pPath);
  static bool IsSystemCriticalFolder(const QString& pPath);
  static QString ResolveShortCut(const QString& pPath);
  static QString GetValidDirectoryPath(const QString& pFolderPath, QChar pNewChar);
  static QString GetValidFileName(const QString& pFileName, QChar pNewChar, bool pDos8_3 = false,
                                  const QString& pAdditionalInvalidChars = QString());
  static QString GetValidFilePath(const QString& pFilepath, QChar pNewChar);
  // Why pName cannot be the name of an item in a folder: empty, "." or "..", or holding "/"
  // or NUL. Empty when it can. Every name a listing from outside gives passes here before
  // it becomes a child (an entry that fails is left out and named), as does every new name.
  static QString ChildNameError(const QString& pName);
  // The error of a folder listing that left out pNames (as the server gave them): the folder
  // pFolder and every left-out name in quotes; the other entries of the folder were kept.
  static QString LeftOutEntriesMessage(const QString& pFolder, const QStringList& pNames);
  static QString RemoveDriveIndicatorChar(const QString& pPath);

  // --- Network paths (Qiv.PathUtils.Network.cpp) ----------------------------------
  // A folder on a network share has two names here: its local path below the mount
  // point of the share, and the share's own form as the mount table gives it (the
  // "UNC form"): "//server/share/dir" for SMB (cifs, smb3), "host:/export/dir" for NFS
  // (nfs, nfs4). Mount points play the part of mapped drives. "\\server\share\dir"
  // is taken as the SMB form too. SMB forms compare ignoring case; NFS forms ignore the
  // case of the host only; local paths compare exactly.
  // "Fails" below: the result is "" when pRetunEmptyStringIfFails (or
  // pReturnInitialPathOnFailure false) asks for it, else the given path unchanged.
  class TLocalToUNCPathCache; // Qiv.PathUtils.Network.h
  // Local path on a network mount to its UNC form ("/mnt/share/dir" on //srv/share gives
  // "//srv/share/dir"). Empty, UNC and address texts and relative paths are returned
  // unchanged; a path on a mount that is no network share fails. Which share a mount
  // point holds is remembered for an hour unless pRefreshCacheForTheGivenPath is set.
  static QString ToUNC(const QString& pPath, bool pRetunEmptyStringIfFails = false,
                       bool pRefreshCacheForTheGivenPath = false);
  // UNC form to the local path: below the mount point of a mounted share, or below the
  // local folder of a share of this computer. Anything else fails (there are no
  // administrative shares here, so pForceConvertion changes nothing); so do shadow-copy
  // paths.
  static QString ToLocal(const QString& pPath, bool pRetunEmptyStringIfFails = false, bool pForceConvertion = false);
  // The UNC form of a local path as the mount table gives it now (no cache). A UNC path
  // is returned unchanged; a path that is not absolute or not on a network share fails.
  // pUseGetConnection changes nothing here.
  static QString MappedDriveToUNC(const QString& pPath, bool pReturnInitialPathOnFailure, bool pUseGetConnection);
  // The mount point (with a trailing "/") of the first network mount in table order whose
  // UNC form equals pUncPath; a path below a share's root matches none. Otherwise fails.
  static QString UNCToMappedDrive(const QString& pUncPath, bool pRetunEmptyStringIfFails);
  // UNC and address texts unchanged; else MappedDriveToUNC(pPath, false, false); "" for
  // any other path (there are no administrative shares, so pHostName is not used).
  static QString ToUNCCanonic(const QString& pPath, const QString& pHostName);
  // The local folder of the share "//server/share" (one trailing delimiter ignored) as the
  // server tells it: known only for the shares of this computer; "" otherwise.
  static QString NetShareToLocalPath(const QString& pPath);
  // The server of a UNC path, or of the share a local path is on; this computer's DNS
  // host name for other absolute paths; the current folder's for relative ones; "" for "".
  static QString GetServerName(const QString& pPath);
  // Both paths turned into UNC forms (ToUNC) and their servers compared ignoring ASCII case.
  static bool ServerEquals(const QString& pUNCPath1, const QString& pUNCPath2);
  // The process-wide cache, created (and filled) on first use; one instance even when
  // threads race to create it. Any thread.
  static Ref<TLocalToUNCPathCache> LocalToUNCPathCache();
  // Puts pCache in place of the process-wide cache and returns the one that was there
  // (nil: the next use creates a fresh one). Tests install a cache over a mount table of
  // their own.
  static Ref<TLocalToUNCPathCache> ReplaceLocalToUNCPathCache(const Ref<TLocalToUNCPathCache>& pCache);

  // --- Special folders and program paths -------------------------------------------
  // base ("/etc/xdg" for all users, $XDG_CONFIG_HOME otherwise) + "QIV Software" +
  // application name, with a trailing "/"; pForceDirectory creates it (mode 0700 for
  // the per-user form). An unresolved base raises EOSError.
  static QString GetAppDataPath(const QString& pAppName, bool pAllUserPath, bool pForceDirectory);
  // Creates the folder and every missing folder above it with pMode (narrowed by the
  // umask); folders that exist are left as they are. Raises EOSError.
  static void ForceDirectories(const QString& pPath, unsigned pMode);
  // GetAppDataPath("", false, false), computed once and cached.
  static QString GetAppDataPath();
  static void InvalidateCommonAppDataPath();
  static QString GetProductPathForSpecialFolder(TQivShellFolder pFolder, const QString& pAppName,
                                                bool pForceDirectories);
  static QString NormalizeSpecialFolder(const QString& pPath);
  static QString ExpandSpecialFolder(const QString& pPath);
  // Drops the special-folder lists so the next NormalizeSpecialFolder rebuilds them (tests
  // that change the XDG variables call it).
  static void InvalidateSpecialFolderLists();
  static QString GetExecutingModuleDir();
  static QString FileNameWithDate(const QString& pFileName);
  static QString GetUniqueFileName(const QString& pFileName, const QString& pFilePath);
  static QString GetUniqueFileName(const QString& pFullFileName);

  // --- Roots, container paths and shortening ---------------------------------------
  // The schemes' default ports are one table, read in three widths: the address parser
  // fills in the ports of http (80), https (443) and ftp (21) (dpsParsedAddress);
  // addresses compared and written back leave out those and ssh's 22 as well (dpsAddress);
  // topmost roots of path texts leave out those and the ports of ftps (990), sftp (22),
  // webdav and dav (80), webdavs and davs (443) and s3 (443) as well (dpsPathText).
  enum TDefaultPortScope : int { dpsParsedAddress, dpsAddress, dpsPathText };
  // The default port of pProtocol in pScope (letter case ignored); 0 when it has none there.
  static uint32_t DefaultPortOf(const QString& pProtocol, TDefaultPortScope pScope);
  // Whether pPort is pProtocol's default port in pScope; never for port 0.
  static bool IsDefaultPort(const QString& pProtocol, uint32_t pPort, TDefaultPortScope pScope);
  static QString GetTopmostRootpath(const QString& pPath, bool pReturnServerPathOnly);
  static QString ShortenPath(const QString& pPath, int pLength, const QString& pReplacement);
  static QString GetContainerBasePath(const QString& pPath, const QString& pContainerExtension);

  // --- Paths into ZIP files --------------------------------------------------------
  // A path may run through a file with the extension ".zip" and continue inside it:
  // "/data/a.zip/dir/file.txt". Inside a ZIP file "/" separates names and folder entries
  // end with "/". "\" is a delimiter only in Windows forms ("C:\a.zip\dir"); in local
  // paths and entry names it is an ordinary character, as everywhere on Linux.
  //
  // True when the ZIP file part has the extension ".zip", is an existing file (not a
  // folder) and is a valid ZIP file.
  static bool IsZipFilePath(const QString& pPath);
  // The path up to and including the first ".zip" that ends a component and is no folder.
  static QString ExtractZipFilePath(const QString& pPath);
  // The rest after the ZIP file part, "/"-delimited, without a leading "/".
  static QString ExtractPathInsideZip(const QString& pPath);
  // pText unchanged when it ends with a delimiter, else followed by "/".
  static QString IncludeTrailingZipDelimiter(const QString& pText);
  // The text after the last delimiter (all of it when there is none).
  static QString ExtractZipEntryName(const QString& pPath);
  // The last folder name followed by "/" ("dir/sub/" and "dir/sub" give "sub/").
  static QString ExtractZipFolderName(const QString& pPath);

  // The program's one application name: the Qt application name when the program has set
  // one (the start-up sets it to the product name), otherwise the product name of the
  // program's own version information up to a "/", trimmed; never the executable's file
  // name, so every executable of the product (and every test program) finds the same
  // folders. The settings folder and registry key, the machine-wide presets, the debug log
  // and (until the main window names the product) the exception log and event log use it,
  // and so does a special-folder path asked for "APPLICATION.TITLE". Any thread.
  static QString ApplicationTitle();
};
