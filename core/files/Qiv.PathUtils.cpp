/*
 * Answers questions about path texts and builds new ones: parts and extensions, relation and
 * containment, cleaned names, special folders, root and shortened forms, and paths into ZIP files.
 * Nearly every method asks the path's own form (local with "/", Windows form, or address) which
 * characters delimit and whether case counts, through a few shared helpers that find or strip
 * delimiters. Comparisons build on each other: containment uses Equals, and both turn to ToLocal
 * and ToUNC where a share and its mount point may name the same place. The special-folder lists
 * and the application data path are computed once and kept under one lock until an Invalidate
 * method drops them. Most methods work on text alone; the unique-name, ZIP, container and
 * folder-creating ones also look at the disk.
 */
#include "core/files/Qiv.PathUtils.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.Network.h"
#include "core/files/Qiv.Version.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/paths/Qiv.Shell.PathUtils.h"
#include "core/time/Qiv.DateTime.h"
#include "core/time/Qiv.DateUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The folder level between a special folder and the program's own folder, used for application
// data and program folders.
const char* const cMakerFolder = "QIV Software";

// An index outside the text answers false, so callers may pass size() - 1 of an empty path without
// a check of their own.
bool IsDelimiterAt(const QString& pPath, qsizetype pIndex0)
{
  return pIndex0 >= 0 && pIndex0 < pPath.size() && TPath::IsDelimiterIn(pPath, pPath[pIndex0]);
}

// The whole path decides which characters delimit, so a "\" inside a local name does not split it.
// The -1 for "none" is chosen to work with callers that add 1: the last name then starts at 0.
qsizetype LastDelimiter(const QString& pPath)
{
  for (qsizetype i = pPath.size() - 1; i >= 0; --i)
    if (TPath::IsDelimiterIn(pPath, pPath[i]))
      return i;
  return -1;
}

// Removes exactly one trailing delimiter, the root "/" included (it becomes "").
QString StripOneDelimiter(const QString& pPath)
{
  return IsDelimiterAt(pPath, pPath.size() - 1) ? pPath.left(pPath.size() - 1) : pPath;
}

// Accepts the drive with or without its delimiter: "C:" and "C:\" are both roots, "C:\dir" is not.
bool IsDriveRoot(const QString& pPath)
{
  const QString lPath = StripOneDelimiter(pPath);
  return lPath.size() == 2 && TPath::StartsWithDriveLetter(lPath);
}

bool IsLocalRoot(const QString& pPath)
{
  return pPath == QStringLiteral("/");
}

// A leading "/" is not enough: a text the path model takes for a Windows form is excluded, so
// callers may treat "/" as the root and as the one delimiter.
bool IsLocalAbsolute(const QString& pPath)
{
  return pPath.startsWith(cSlash) && !TPath::IsWindowsForm(pPath);
}

// The drive part as the platform computes it: "X:", "\\server\share" (or "\\server").
QString ExtractFileDrive(const QString& pPath)
{
  if (TPath::StartsWithDriveLetter(pPath))
    return pPath.left(2);
  if (!pPath.startsWith(QStringLiteral("\\\\")))
    return QString();
  // Counts the delimiters after the leading "\\" and stops on the second. For "\\server\share\dir"
  // i stops at 14, the "\" after "share"; for "\\server" it stops at the last character with no
  // delimiter counted.
  int lCount = 0;
  qsizetype i = 2;
  while (i < pPath.size() - 1 && lCount < 2) {
    if (pPath[i] == cBackslash)
      ++lCount;
    if (lCount < 2)
      ++i;
  }
  // Steps back from a delimiter so that the result does not end with one: i goes from 14 to 13 and
  // left(14) is "\\server\share". "\\server\" gives "\\server" the same way.
  if (i < pPath.size() && pPath[i] == cBackslash)
    --i;
  return pPath.left(i + 1);
}

Qt::CaseSensitivity CaseOf(const QString& pPath1, const QString& pPath2)
{
  // One local path is enough to make the comparison exact, because local names that differ in case
  // are different items.
  return TPath::IsWindowsForm(pPath1) && TPath::IsWindowsForm(pPath2) ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

bool HasWildcard(const QString& pText)
{
  return pText.contains(QLatin1Char('*')) || pText.contains(QLatin1Char('?'));
}

bool EqualsIgnoringOneDelimiter(const QString& pPath1, const QString& pPath2)
{
  return TPath::SamePathText(StripOneDelimiter(pPath1), StripOneDelimiter(pPath2));
}

bool ItemExists(const QString& pPath)
{
  // Links are not followed, so a link whose target is gone still counts as an item. MakeUniqueName
  // relies on this: such a name is taken too.
  return PathExists(pPath, TItemKind::Any, TFollowLinks::No);
}

bool DirectoryExists(const QString& pPath)
{
  return PathExists(pPath, TItemKind::Folder);
}

// Creates a folder with all missing parents. Raises EOSError: 123 for an empty name or one
// holding U+0000, 267 when a component is no folder, else the code of the errno.
void ForceDirectories(const QString& pPath, mode_t pMode)
{
  const QString lPath = TPath::ExcludeTrailingPathDelimiter(pPath);
  // Checked before any system call, since a system call would end the name at the U+0000 and work
  // on a different, shorter path.
  if (lPath.isEmpty() || FileNameHasNul(lPath))
    throw EOSError::CreateFromCodeWithInfo(ERROR_INVALID_NAME, lPath);
  if (const int lError = MakeFolderPath(lPath, pMode))
    throw EOSError::CreateFromCodeWithInfo(
        lError == ENOTDIR ? ERROR_DIRECTORY : WindowsErrorFromErrno(lError, TErrnoContext::Directory), lPath);
}

QString WithTrailingDelimiter(const QString& pPath)
{
  // An empty path stays empty. A delimiter added to it would turn "no folder given" into the root.
  if (pPath.isEmpty() || IsDelimiterAt(pPath, pPath.size() - 1))
    return pPath;
  return pPath + TPath::DelimiterOf(pPath);
}

// The special-folder lists: paths sorted (exactly), each with the name of the folder of
// the highest ordinal that has that path.
struct TSpecialFolderLists
{
  QStringList Paths;
  QStringList Names;
};

// Guards both values below. It is not recursive: nothing called while it is held may come back to
// a method that takes it.
std::mutex gStateLock;
// Replaced as a whole and never changed after it is published, so a reader that holds the pointer
// keeps a consistent pair of lists even when InvalidateSpecialFolderLists runs meanwhile.
std::shared_ptr<const TSpecialFolderLists> gSpecialFolders;
// Empty means "not computed yet".
QString gAppDataPath;

std::shared_ptr<const TSpecialFolderLists> SpecialFolderLists()
{
  // Held while the lists are built, so concurrent first callers wait for one build instead of each
  // making their own.
  std::lock_guard lGuard(gStateLock);
  if (gSpecialFolders)
    return gSpecialFolders;
  auto lLists = std::make_shared<TSpecialFolderLists>();
  std::vector<std::pair<QString, QString>> lEntries;
  // Runs from the highest ordinal down and keeps the first entry found for a path, which is what
  // gives a path shared by several folders the name of the highest ordinal. Folders without a path
  // are left out.
  for (int lFolder = SF_INVALID; lFolder >= SF_FILESYSTEMFOLDER; --lFolder) {
    const QString lPath = GetSpecialFolderPath(TQivShellFolder(lFolder));
    if (lPath.isEmpty() ||
        std::any_of(lEntries.begin(), lEntries.end(), [&](const auto& e) { return e.first == lPath; }))
      continue;
    lEntries.emplace_back(lPath, ShellFolderName(TQivShellFolder(lFolder)));
  }
  // A path sorts before the longer paths that begin with it ("/home/me" before
  // "/home/me/Documents"). NormalizeSpecialFolder depends on this order: it walks the list
  // backwards to meet the deeper folder first.
  std::sort(lEntries.begin(), lEntries.end());
  for (const auto& lEntry : lEntries) {
    lLists->Paths.append(lEntry.first);
    lLists->Names.append(lEntry.second);
  }
  gSpecialFolders = lLists;
  return gSpecialFolders;
}

// A name that does not exist yet in pFolder, made from pTemplate the way the shell does:
// "name (2).ext", "name (3).ext", ...
QString MakeUniqueName(const QString& pFolder, const QString& pTemplate)
{
  const QString lExtension = TPath::ExtractFileExtension(pTemplate);
  const QString lBase = pTemplate.left(pTemplate.size() - lExtension.size());
  // The number goes before the last extension: "a.tar.gz" becomes "a.tar (2).gz", then "a.tar
  // (3).gz". After 99999 the search gives up with an empty text, which the caller must test for.
  // Nothing is created here.
  for (int i = 2; i < 100000; ++i) {
    const QString lCandidate = pFolder + lBase + QStringLiteral(" (%1)").arg(i) + lExtension;
    if (!ItemExists(lCandidate))
      return lCandidate;
  }
  return QString();
}

} // namespace

// --- Components and extensions ---------------------------------------------------------

QString TPath::ExtractFileName(const QString& pFilePath)
{
  if (IsDriveRoot(pFilePath) || TQivPathList::IsUncServer(pFilePath) || IsLocalRoot(pFilePath))
    return QString();
  const QString lPath = StripOneDelimiter(pFilePath);
  // Without a delimiter LastDelimiter gives -1 and the whole text is the name. One trailing
  // delimiter was taken off before, so "/a/b/" answers "b" and not an empty name.
  return lPath.mid(LastDelimiter(lPath) + 1);
}

// Stricter than GetParentFolder: a root, a server or a path with a trailing delimiter raises
// instead of giving an answer. The result has no trailing delimiter, even on a drive:
// "C:\file.txt" gives "C:", where GetParentFolder gives "C:\".
QString TPath::ExtractFilePath(const QString& pFilePath)
{
  const QString lDrive = ExtractFileDrive(pFilePath);
  const bool lIsRoot = !lDrive.isEmpty() && (pFilePath == lDrive || pFilePath == lDrive + cBackslash);
  if (lIsRoot || TQivPathList::IsUncServer(pFilePath) || pFilePath.endsWith(TPath::DelimiterOf(pFilePath)))
    throw EInvalidArgumentValue(
        QStringLiteral("pFilePath"), pFilePath,
        ResStr("The path \"%1\" is not a path to a file. Consider using GetParentFolder() instead.").arg(pFilePath));
  const qsizetype lLast = LastDelimiter(pFilePath);
  // The delimiter of "/file" is the root itself and must be kept; cutting before it would leave an
  // empty text.
  if (lLast == 0 && IsLocalAbsolute(pFilePath))
    return QStringLiteral("/");
  const QString lResult = pFilePath.left(std::max<qsizetype>(lLast, 0));
  return lResult.size() <= 1 ? QString() : lResult;
}

// Climbs one level and ends with an empty text at a root, so a caller that walks upwards must stop
// there: an empty argument raises.
QString TPath::GetParentFolder(const QString& pPath)
{
  if (pPath.isEmpty())
    throw EInvalidArgumentValue(ResStr("The parameter pPath must no be empty"));
  if (IsDriveRoot(pPath) || IsLocalRoot(pPath))
    return QString();
  const QString lPath = StripOneDelimiter(pPath);
  const qsizetype lLast = LastDelimiter(lPath);
  // "/home" has its last delimiter at 0, and its parent is the root rather than the empty text
  // before it.
  if (IsLocalAbsolute(lPath) && lLast == 0)
    return QStringLiteral("/");
  QString lResult = lPath.left(std::max<qsizetype>(lLast, 0));
  if (!TPath::IsWindowsForm(lPath) && !TPath::IsURL(lPath) && lResult.size() < 3)
    return lResult; // a local path: short components are ordinary names
  if (lResult.size() >= 3) {
    if (lResult.size() > 3 && lResult.endsWith(QStringLiteral(":/")))
      lResult += cSlash;
    return lResult;
  }
  // Two characters are left of a Windows form or address: ".." is a folder and stays, "C:" needs
  // its delimiter to mean the drive's root ("C:\"), and any other pair yields an empty text.
  if (lResult.size() == 2) {
    if (lResult == QStringLiteral(".."))
      return lResult;
    lResult += cBackslash;
    return IsDriveRoot(lResult) ? lResult : QString();
  }
  return lResult == QStringLiteral(".") ? lResult : QString();
}

QString TPath::GetParentFolderName(const QString& pFullpath)
{
  // A path directly below the root has no parent name: for "/home" the parent is "/", and the name
  // of "/" is empty.
  return ExtractFileName(GetParentFolder(pFullpath));
}

// Adds to pParents without clearing it first, outermost folder first: "/a/b/c.txt" adds "a" and
// "b". Leading and doubled delimiters make empty parts, which are skipped.
void TPath::GetAllParentFolderNames(const QString& pFullPath, QStringList& pParents)
{
  const QString lParent = GetParentFolder(pFullPath);
  QString lPart;
  for (QChar lChar : lParent) {
    if (TPath::IsDelimiterIn(lParent, lChar)) {
      if (!lPart.isEmpty())
        pParents.append(lPart);
      lPart.clear();
    } else
      lPart += lChar;
  }
  // The parent normally ends without a delimiter, so its last part is still pending when the loop
  // ends.
  if (!lPart.isEmpty())
    pParents.append(lPart);
}

QString TPath::ReplaceLastPart(const QString& pPath, const QString& pNewName)
{
  // The trailing delimiter is dropped and not put back: "/a/b/" with "c" gives "/a/c". The root
  // becomes an empty text here and therefore raises below, like a bare name.
  const QString lPath = StripOneDelimiter(pPath);
  const qsizetype lLast = LastDelimiter(lPath);
  if (lLast < 0)
    throw EInvalidArgumentValue(QStringLiteral("pPath"), pPath, ResStr("Cannot replace lat part in this path"));
  return lPath.left(lLast + 1) + pNewName;
}

// The result includes the dot and starts at the last one: "a.tar.gz" gives ".gz". A dot at the
// very start counts as well, so ".bashrc" is all extension.
QString TPath::ExtractFileExtension(const QString& pFileName, int pMaxExtensionsLength)
{
  // Windows forms end the search at "\" and ":" (not at "/"); local paths at "/".
  const bool lWindows = TPath::IsWindowsForm(pFileName);
  qsizetype lDot = -1;
  for (qsizetype i = pFileName.size() - 1; i >= 0; --i) {
    const QChar lChar = pFileName[i];
    if (lChar == QLatin1Char('.')) {
      lDot = i;
      break;
    }
    if (lWindows ? (lChar == cBackslash || lChar == QLatin1Char(':')) : lChar == cSlash)
      break;
  }
  if (lDot < 0)
    return QString();
  const QString lExtension = pFileName.mid(lDot);
  // The limit counts the characters after the dot, hence the + 1; zero or less means no limit. A
  // longer tail is taken as part of the name, as in "Notes on v1.some long remark".
  if (pMaxExtensionsLength > 0 && lExtension.size() > pMaxExtensionsLength + 1)
    return QString();
  return lExtension;
}

QString TPath::ExtractFullPathWithoutExtension(const QString& pPath)
{
  return pPath.left(pPath.size() - ExtractFileExtension(pPath).size());
}

QString TPath::RemoveFileExtension(const QString& pFilePath, const QString& pExtension)
{
  // Accepts "txt" and ".txt" alike. The dot is part of the comparison, so "mytxt" does not lose
  // its end to "txt".
  const QString lExtension = pExtension.startsWith(QLatin1Char('.')) ? pExtension : QLatin1Char('.') + pExtension;
  if (pFilePath.endsWith(lExtension, Qt::CaseInsensitive))
    return pFilePath.left(pFilePath.size() - lExtension.size());
  return pFilePath;
}

QString TPath::RemoveFileExtension(const QString& pFilePath)
{
  // A tail of more than 32 characters after the last dot is not taken for an extension and stays.
  const QString lExtension = ExtractFileExtension(pFilePath, 32);
  return pFilePath.left(pFilePath.size() - lExtension.size());
}

// Adds an extension and does not replace another one: "a.jpg" with "txt" gives "a.jpg.txt", while
// "a.TXT" with "txt" comes back as it is, in its own case. ReplaceFileExtension removes the old
// one first.
QString TPath::EnsureFileExtension(const QString& pFilePath, const QString& pExtension)
{
  if (pFilePath.isEmpty())
    return QString();
  QString lWanted = pExtension;
  if (lWanted.startsWith(QLatin1Char('.')))
    lWanted.remove(0, 1);
  QString lPresent = ExtractFileExtension(StripOneDelimiter(pFilePath));
  if (lPresent.startsWith(QLatin1Char('.')))
    lPresent.remove(0, 1);
  if (!lPresent.isEmpty() && lPresent.compare(lWanted, Qt::CaseInsensitive) == 0)
    return pFilePath;
  QString lResult = pFilePath;
  // Dots at the end would double with the new one: "a." and "a.." both give "a.txt". With an empty
  // pExtension this trimming is the whole effect.
  while (lResult.endsWith(QLatin1Char('.')))
    lResult.chop(1);
  if (pExtension.isEmpty() || pExtension.startsWith(QLatin1Char('.')))
    return lResult + pExtension;
  return lResult + QLatin1Char('.') + pExtension;
}

QString TPath::ReplaceFileExtension(const QString& pFilePath, const QString& pExtension)
{
  // Takes off one extension, then adds the new one unless it is already there: "a.tar.gz" with
  // "zip" gives "a.tar.zip", but "a.zip.gz" gives "a.zip".
  return EnsureFileExtension(ExtractFullPathWithoutExtension(pFilePath), pExtension);
}

QString TPath::AddFileNameInFix(const QString& pFileName, const QString& pInFix)
{
  if (pInFix.isEmpty())
    return pFileName;
  // The addition goes before the last extension: "a.jpg" with "_1" gives "a_1.jpg".
  return ExtractFullPathWithoutExtension(pFileName) + pInFix + ExtractFileExtension(pFileName);
}

QString TPath::ExtractFullPathWithoutDrive(const QString& pFileName)
{
  // A leading single "\" means "the current drive" only on Windows; here it is part of a
  // local name, so such a path is left alone.
  if (IsNetworkRoot(pFileName))
    return QString();
  QString lDrive = GetDrive(pFileName, false);
  // A path without a drive may still lie under a special-folder root, which is then removed in the
  // same way.
  if (lDrive.isEmpty())
    lDrive = TPath::GetSpecialFolderRoot(pFileName);
  if (lDrive.isEmpty())
    return pFileName;
  if (lDrive.size() >= pFileName.size())
    return QString();
  // The drive goes together with its delimiter, so the result is relative: "C:\dir\f" gives
  // "dir\f" and "/home/me" gives "home/me". A path that is no longer than its drive was answered
  // above with an empty text.
  const QString lPrefix = WithTrailingDelimiter(lDrive);
  const qsizetype lPos = pFileName.indexOf(lPrefix, 0, CaseOf(pFileName, lPrefix));
  if (lPos < 0)
    return pFileName;
  QString lResult = pFileName;
  lResult.remove(lPos, lPrefix.size());
  return lResult;
}

QString TPath::GetDrive(const QString& pPathOrFullFileName, bool pRemoveTrailingBackslash)
{
  // "\\?\" forms name Windows volumes, which do not exist here.
  if (pPathOrFullFileName.startsWith(QStringLiteral("\\\\?\\"), Qt::CaseInsensitive))
    return QString();
  // The flag has no effect on local paths: the root is its own delimiter and would vanish without
  // it.
  if (IsLocalAbsolute(pPathOrFullFileName))
    return QStringLiteral("/");
  QString lResult = ExtractFileDrive(pPathOrFullFileName);
  // Drops parts that hold a wildcard, from the end: "\\srv\*" becomes "\\srv". "\\*" shrinks to
  // "\", which the next test turns into an empty text because it names no server.
  if (lResult.startsWith(QStringLiteral("\\\\")))
    while (HasWildcard(lResult) && lResult.lastIndexOf(cBackslash) >= 0)
      lResult.truncate(lResult.lastIndexOf(cBackslash));
  if (lResult == QStringLiteral("\\\\") || lResult == QStringLiteral("\\") || lResult == QStringLiteral("\\\\*"))
    lResult.clear();
  if (!pRemoveTrailingBackslash && !lResult.isEmpty())
    lResult += cBackslash;
  return lResult;
}

QString TPath::GetPathDelimiter(const QString& pPath)
{
  if (!TPath::IsWindowsForm(pPath))
    return QStringLiteral("/");
  // A Windows form written with "/" alone keeps that delimiter. Mixed delimiters, or none at all,
  // answer "\".
  return pPath.contains(cSlash) && !pPath.contains(cBackslash) ? QStringLiteral("/") : QStringLiteral("\\");
}

bool TPath::EndsWithPathDelimiter(const QString& pPath)
{
  return IsPathDelimiter(pPath, int(pPath.size()));
}

bool TPath::ContainsPathDelimiter(const QString& pPath)
{
  return LastDelimiter(pPath) >= 0;
}

// --- Relative paths --------------------------------------------------------------------

QString TPath::MakeRelative(const QString& pFullPath, const QString& pBasePath)
{
  if (!pFullPath.startsWith(pBasePath, CaseOf(pFullPath, pBasePath)))
    throw EInvalidArgumentValue(ResStr("The given root path must be a true parent of the givern full path"));
  const bool lBaseEndsWithDelimiter = IsDelimiterAt(pBasePath, pBasePath.size() - 1);
  // Skips the delimiter after the base when the base does not bring it: for "/a/b/c" both "/a/b"
  // (4 + 1) and "/a/b/" (5 + 0) give "c". Equal paths give an empty text.
  return pFullPath.mid(pBasePath.size() + (lBaseEndsWithDelimiter ? 0 : 1));
}

QString TPath::GetSubPath(const QString& pFullPath, const QString& pFolder)
{
  // Starts at the first place where pFolder occurs and keeps it: "/a/b/c" with "b" gives "b/c".
  // The search is exact in case, also for Windows forms.
  const qsizetype lPos = pFullPath.indexOf(pFolder);
  return lPos < 0 ? pFullPath : pFullPath.mid(lPos);
}

QString TPath::ReplaceRootDirectory(const QString& pFullPath, const QString& pOldRootDir, const QString& pNewRootDir)
{
  const QString lOld = StripOneDelimiter(pOldRootDir);
  const QString lNew = StripOneDelimiter(pNewRootDir);
  // The root "/" is empty once stripped. The path's own leading "/" then serves as the delimiter:
  // "/x/y" moved from "/" to "/mnt/" gives "/mnt" + "/x/y". An old root that was empty to begin
  // with changes nothing.
  if (lOld.isEmpty())
    return IsLocalRoot(pOldRootDir) && IsLocalAbsolute(pFullPath) ? lNew + pFullPath : pFullPath;
  const qsizetype lPos = pFullPath.indexOf(lOld, 0, CaseOf(pFullPath, lOld));
  if (lPos < 0)
    return pFullPath;
  QString lResult = pFullPath;
  // Both roots lost their trailing delimiter, so the one that follows the old root in the path
  // stays in place: "/old/a" from "/old/" to "/new/" gives "/new/a".
  return lResult.replace(lPos, lOld.size(), lNew);
}

// --- Comparisons and containment -------------------------------------------------------

namespace {

// The same place: two UNC forms by the rules of their share kind, anything else by the
// path model's comparison.
bool SamePlace(const QString& pPath1, const QString& pPath2)
{
  // A pair with just one UNC form is compared as plain text, so callers bring both sides to the
  // same form first.
  if (IsUNCForm(pPath1) && IsUNCForm(pPath2))
    return RelateUNC(pPath1, pPath2) == TUNCRelation::Equal;
  return TPath::SamePathText(pPath1, pPath2);
}

} // namespace

bool TPath::Equals(const QString& pPath1, const QString& pPath2, bool pMakeCanonic, bool pCheckAllPathConventions)
{
  // The delimiter is taken off after MakeCanonic, so that one in the canonic form does not count
  // either.
  const QString lPath1 = ExcludeTrailingPathDelimiter(pMakeCanonic ? MakeCanonic(pPath1) : pPath1);
  const QString lPath2 = ExcludeTrailingPathDelimiter(pMakeCanonic ? MakeCanonic(pPath2) : pPath2);
  if (!pCheckAllPathConventions)
    return TPath::SamePathText(lPath1, lPath2);
  // One match is enough: both as local paths, or both as share forms. The conversions may read the
  // mount table, which makes this much dearer than the text comparison above; over long lists
  // pCheckAllPathConventions is best left off where shares do not matter.
  return SamePlace(ToLocal(lPath1), ToLocal(lPath2)) || SamePlace(ToUNC(lPath1), ToUNC(lPath2));
}

bool TPath::IsContainedIn(const QStringList& pPaths, const QString& pPath, bool pMakeCanonic,
                          bool pCheckAllPathConventions)
{
  return std::any_of(pPaths.begin(), pPaths.end(), [&](const QString& lElement) {
    return Equals(lElement, pPath, pMakeCanonic, pCheckAllPathConventions);
  });
}

bool TPath::AreEqual(const QStringList& pPaths1, const QStringList& pPaths2, bool pMakeCanonic,
                     bool pCheckAllPathConventions)
{
  if (pPaths1.size() != pPaths2.size())
    return false;
  // The order of the lists does not matter: each path of the first is looked up in the whole
  // second list.
  return std::all_of(pPaths1.begin(), pPaths1.end(), [&](const QString& lElement) {
    return IsContainedIn(pPaths2, lElement, pMakeCanonic, pCheckAllPathConventions);
  });
}

bool TPath::IsSubPathOf(const QString& pPath, const QString& pSubPath, bool pUnifyGivenPaths)
{
  // Stripping makes both "" and "/" empty, but they differ as parents: nothing lies below an empty
  // path, while every other absolute local path lies below "/".
  if (StripOneDelimiter(pPath).isEmpty() && !IsLocalRoot(pPath))
    return false;
  if (StripOneDelimiter(pSubPath).isEmpty())
    return false;
  QString lParent = pUnifyGivenPaths ? MakeCanonic(pPath) : pPath;
  QString lSub = pUnifyGivenPaths ? MakeCanonic(pSubPath) : pSubPath;
  // A share's form and a local path: both as local paths where a mount says so.
  if (pUnifyGivenPaths && IsUNCForm(pPath) != IsUNCForm(pSubPath)) {
    // One side is a share form and the other is not, so their texts cannot match as they stand.
    // Both are taken anew from the arguments and converted.
    lParent = ToLocal(pPath);
    lSub = ToLocal(pSubPath);
  }
  const QString lBare = StripOneDelimiter(lParent);
  // A path is not its own subpath: equal places are sorted out here, while a common beginning is
  // still needed for what follows.
  if (!lSub.startsWith(lBare, CaseOf(lSub, lBare)) || Equals(lParent, lSub))
    return false;
  // The match must end at a whole component. With parent "/home/me", position 8 of "/home/me/x" is
  // "/", but that of "/home/me2/x" is "2". For the parent "/" the bare text is empty and position
  // 0 is the leading "/".
  return IsDelimiterAt(lSub, lBare.size());
}

bool TPath::IsSubPathOf(const QStringList& pPaths, const QString& pSubPath, bool pUnifyGivenPaths)
{
  return std::any_of(pPaths.begin(), pPaths.end(),
                     [&](const QString& lPath) { return IsSubPathOf(lPath, pSubPath, pUnifyGivenPaths); });
}

bool TPath::ArePathsRelated(const QString& pPath1, const QString& pPath2)
{
  const QString lPath1 = MakeCanonic(pPath1);
  const QString lPath2 = MakeCanonic(pPath2);
  // Symmetric, unlike IsSubPathOf: equal paths, or either one below the other. Siblings are not
  // related.
  return Equals(lPath1, lPath2) || IsSubPathOf(lPath1, lPath2) || IsSubPathOf(lPath2, lPath1);
}

bool TPath::ContainsRelatedPath(const QStringList* pPaths, const QString& pPath)
{
  if (!pPaths)
    throw EArgumentException(ResStr("pPaths must be assigned but was not."));
  if (pPath.isEmpty())
    throw EArgumentException(ResStr("pPath must not be empty."));
  // Works in one direction: an element matches when it equals the path or holds it, not when it
  // lies below the path.
  auto lRelated = [](const QString& pElement, const QString& pCandidate) {
    return EqualsIgnoringOneDelimiter(pElement, pCandidate) || IsSubPathOf(pElement, pCandidate);
  };
  if (std::any_of(pPaths->begin(), pPaths->end(), [&](const QString& e) { return lRelated(e, pPath); }))
    return true;
  // The path again in its share's form. Only a share form can meet it, so the mount
  // table is not read for lists without one.
  if (std::none_of(pPaths->begin(), pPaths->end(), [](const QString& e) { return IsUNCForm(e); }))
    return false;
  // With "//srv/share" in the list and that share mounted at "/mnt/share", the path "/mnt/share/x"
  // becomes "//srv/share/x" here and is found to lie below the element. A path on no share stays a
  // local form and ends the search.
  const QString lUnc = IsUNCForm(pPath) ? pPath : ToUNC(pPath, false, false);
  return IsUNCForm(lUnc) && std::any_of(pPaths->begin(), pPaths->end(),
                                        [&](const QString& e) { return RelateUNC(lUnc, e) != TUNCRelation::None; });
}

bool TPath::InSameFolder(const QString& pPath1, const QString& pPath2)
{
  // Tested first because GetParentFolder raises for an empty path.
  if (pPath1.isEmpty() || pPath2.isEmpty())
    return false;
  return Equals(GetParentFolder(pPath1), GetParentFolder(pPath2), true, false);
}

bool TPath::ShareSameRoot(const QString& pPath1, const QString& pPath2)
{
  // Compares roots as texts, not file systems: all absolute local paths share "/", wherever their
  // mounts are.
  return TPath::SamePathText(GetDrive(pPath1, false), GetDrive(pPath2, false));
}

bool TPath::ShareSameRoot(const QStringList& pPaths)
{
  if (pPaths.size() <= 1)
    return true;
  QString lReference;
  for (const QString& lPath : pPaths) {
    // The first path that has a drive sets the reference; paths without one before it are passed
    // over. Later paths are each compared with the reference.
    if (lReference.isEmpty()) {
      lReference = GetDrive(lPath, false);
      continue;
    }
    if (!ShareSameRoot(lReference, lPath))
      return false;
  }
  return true;
}

// Finds which of the two paths holds the other, not a common ancestor: "/a" and "/a/b" give "/a",
// while "/a/b" and "/a/c" give false and leave pSuperiorPath empty. With pPathsAreFiles the
// folders of the files are compared.
bool TPath::GetSuperiorPath(const QString& pPath1, const QString& pPath2, bool pPathsAreFiles, QString& pSuperiorPath)
{
  pSuperiorPath.clear();
  if (pPath1.isEmpty() || pPath2.isEmpty())
    return false;
  const QString lPath1 = pPathsAreFiles ? ExtractFilePath(pPath1) : pPath1;
  const QString lPath2 = pPathsAreFiles ? ExtractFilePath(pPath2) : pPath2;
  // Equal folders are handled first because IsSubPathOf denies them. After that the shorter text
  // is the one possible parent, so containment is tested in that direction only.
  if (EqualsIgnoringOneDelimiter(lPath1, lPath2))
    pSuperiorPath = lPath1;
  else if (lPath1.size() <= lPath2.size() && IsSubPathOf(lPath1, lPath2))
    pSuperiorPath = lPath1;
  else if (lPath2.size() < lPath1.size() && IsSubPathOf(lPath2, lPath1))
    pSuperiorPath = lPath2;
  else
    return false;
  return true;
}

bool TPath::GetSuperiorPath(const QStringList* pPaths, bool pPathsAreFiles, QString& pSuperiorPath)
{
  pSuperiorPath.clear();
  if (!pPaths || pPaths->isEmpty())
    return false;
  QString lCandidate = pPathsAreFiles ? ExtractFilePath(pPaths->first()) : pPaths->first();
  for (qsizetype i = 1; i < pPaths->size(); ++i) {
    const QString lNext = pPathsAreFiles ? ExtractFilePath((*pPaths)[i]) : (*pPaths)[i];
    // A separate result is needed: the call clears its output before it reads its inputs, so
    // passing lCandidate for both would empty the candidate.
    QString lFolded;
    if (!GetSuperiorPath(lCandidate, lNext, false, lFolded))
      return false;
    lCandidate = lFolded;
  }
  // Reached only when every path fitted, so on failure pSuperiorPath stays empty and does not hold
  // a partial answer.
  pSuperiorPath = lCandidate;
  return true;
}

// --- Splitting, depth and tests --------------------------------------------------------

QString TPath::SplitPathWithWildcards(const QString& pPath, QString& pWilcardPart)
{
  pWilcardPart.clear();
  if (pPath.startsWith(QStringLiteral("::{")))
    return pPath;
  QString lBare = pPath;
  // The "?" of the "\\?\" prefix is no wildcard. It is left out of this test alone; the result is
  // still cut from the full path.
  while (lBare.startsWith(QStringLiteral("\\\\?\\"), Qt::CaseInsensitive))
    lBare.remove(0, 4);
  if (!HasWildcard(lBare))
    return pPath;
  QString lCandidate = pPath;
  QString lBase;
  for (;;) {
    lBase = lCandidate.isEmpty() ? QString() : GetParentFolder(lCandidate);
    if (!HasWildcard(lBase) || lBase.size() >= lCandidate.size())
      break;
    lCandidate = lBase;
  }
  QString lResult = lBase;
  // The first wildcard stands in the server name, as in "\\srv*": there is no parent folder, and
  // the network root "\\" takes its place, leaving "srv*" as the pattern.
  if (lResult.isEmpty() && pPath.startsWith(QStringLiteral("\\\\")) && !lCandidate.contains(QLatin1Char('.')))
    lResult = QStringLiteral("\\\\");
  if (!lResult.isEmpty() && !IsDelimiterAt(lResult, lResult.size() - 1) && lResult.size() < pPath.size())
    lResult += pPath[lResult.size()];
  pWilcardPart = pPath.mid(lResult.size());
  return lResult;
}

QStringList TPath::SplitPathToFolders(const QString& pPath)
{
  TAddress lAddress;
  QString lText;
  if (TryParseAddress(pPath, lAddress)) {
    lText = lAddress.Host + lAddress.Path;
    lText.replace(QStringLiteral("//"), QString());
    return lText.split(cSlash);
  }
  lText = RevertUnicodeAPICallPath(pPath);
  if (!TPath::IsWindowsForm(lText)) {
    // Local: "/" delimits; ":" and "\" are name characters. The root is no component.
    if (lText.startsWith(cSlash))
      lText.remove(0, 1);
    lText.replace(QStringLiteral("//"), QString());
    return lText.split(cSlash);
  }
  // Delimiters are unified first, so that the "\\" of a share becomes the "//" removed below:
  // "\\srv\share" gives "srv", "share". The ":" goes as well: "C:\a" gives "C", "a".
  lText.replace(cBackslash, cSlash);
  lText.remove(QLatin1Char(':'));
  lText.replace(QStringLiteral("//"), QString());
  return lText.split(cSlash);
}

// Counts the components below the root: "/" is 0, "/home/me/" is 2. In an address the host does
// not count, but in "\\srv\share\x" server and share do, which makes 3. pPathDelimiter must be the
// delimiter the path is written with.
int TPath::GetDepth(const QString& pPath, QChar pPathDelimiter)
{
  if (IsNetworkRoot(pPath))
    return 0;
  QString lPath = RevertUnicodeAPICallPath(pPath);
  // Replaced one for one, so a pattern has the depth of a path of the same shape.
  lPath.replace(QLatin1Char('*'), QLatin1Char('_'));
  lPath.replace(QLatin1Char('?'), QLatin1Char('_'));
  TAddress lAddress;
  const QString lDelimiter(pPathDelimiter);
  if (TryParseAddress(lPath, lAddress)) {
    lPath = lAddress.Path;
    if (lPath.startsWith(pPathDelimiter))
      lPath.remove(0, 1);
  } else if (lPath.startsWith(QStringLiteral("\\\\")))
    lPath.remove(0, 2);
  else {
    // Relative paths and those with "." or ".." inside would give a wrong count, so they are
    // resolved first. Other paths skip that work.
    if (!IsRooted(lPath) || lPath.contains(lDelimiter + QLatin1Char('.') + lDelimiter) ||
        lPath.contains(lDelimiter + QStringLiteral("..") + lDelimiter))
      lPath = MakeCanonic(lPath);
    lPath = ExtractFullPathWithoutDrive(lPath);
  }
  if (lPath.endsWith(pPathDelimiter))
    lPath.chop(1);
  if (lPath.isEmpty())
    return 0;
  // There is one component more than there are delimiters left: "home/me" holds one and has depth
  // 2. Leading and trailing ones had to go before for this to hold.
  return int(lPath.count(pPathDelimiter)) + 1;
}

bool TPath::IsPath(const QString& pString, bool pLiteral)
{
  if (!IsRooted(pString) || IsNetworkRoot(pString) || TQivPathList::IsUncServer(pString))
    return false;
  QString lText = pString;
  // The prefix holds a "?", which would otherwise fail the character test below.
  while (lText.startsWith(QStringLiteral("\\\\?\\")))
    lText.remove(0, 4);
  // A local name may hold every character but "/" and NUL (quotes, "<", "|", tabs, ...): only
  // the wildcards make such a text a pattern rather than a path. Windows forms keep the
  // characters Windows refuses in names.
  static const QString cInvalidLocal = QStringLiteral("*?") + QChar(u'\0');
  static const QString cInvalidLocalLiteral = QString(QChar(u'\0'));
  static const QString cInvalidWindows = QStringLiteral("/*?<>|\"\x7f\t");
  // pLiteral matters for local paths alone: "/a/b*" is a path when taken literally and a pattern
  // otherwise. Windows forms are held to their own list in both cases, and that list includes "/".
  const QString& lInvalid = TPath::IsWindowsForm(pString) ? cInvalidWindows
                            : pLiteral                    ? cInvalidLocalLiteral
                                                          : cInvalidLocal;
  return std::none_of(lText.begin(), lText.end(), [&](QChar c) { return lInvalid.contains(c); });
}

bool TPath::IsNetworkRoot(const QString& pPath)
{
  return pPath == QStringLiteral("\\\\*") || pPath == QStringLiteral("\\\\");
}

// Recognises the device form of a snapshot and the "@GMT-" marker anywhere in the path. ToLocal
// leaves such paths unconverted.
bool TPath::IsShadowCopy(const QString& pPath)
{
  return pPath.startsWith(QStringLiteral("\\\\?\\GLOBALROOT\\Device\\HarddiskVolumeShadowCopy"), Qt::CaseInsensitive) ||
         pPath.contains(QStringLiteral("@GMT-"));
}

bool TPath::IsVolumeGUID(const QString& pPath)
{
  return pPath.startsWith(QStringLiteral("\\\\?\\volume{"), Qt::CaseInsensitive);
}

bool TPath::IsSystemVolumeInformationFolder(const QString& pPath)
{
  // Also on Windows volumes mounted here ("/mnt/win/System Volume Information").
  return pPath.contains(QStringLiteral("\\SYSTEM VOLUME INFORMATION"), Qt::CaseInsensitive) ||
         pPath.contains(QStringLiteral("/SYSTEM VOLUME INFORMATION"), Qt::CaseInsensitive);
}

bool TPath::IsRecycleBinFolder(const QString& pPath)
{
  return pPath.contains(QStringLiteral("\\$RECYCLE"), Qt::CaseInsensitive) ||
         pPath.contains(QStringLiteral("/$RECYCLE"), Qt::CaseInsensitive);
}

// Works in two steps: the path becomes a candidate by its place, then temporary folders, update
// downloads and the extensions ".old" and ".tmp" take it out again.
bool TPath::IsSystemCriticalFolder(const QString& pPath)
{
  bool lCandidate = IsSystemVolumeInformationFolder(pPath);
  for (const char* lVariable : {"windir", "programfiles", "programfiles(x86)", "programdata"}) {
    if (lCandidate)
      break;
    // An unset variable must be skipped: every path contains the empty text, so each one would
    // become a candidate.
    const QString lValue = EnvironmentPath(lVariable);
    lCandidate = !lValue.isEmpty() && pPath.contains(lValue, Qt::CaseInsensitive);
  }
  if (!lCandidate)
    return false;
  if (pPath.contains(QStringLiteral("\\TEMP\\"), Qt::CaseInsensitive) ||
      pPath.contains(QStringLiteral("\\Windows\\SoftwareDistribution\\"), Qt::CaseInsensitive))
    return false;
  const QString lExtension = ExtractFileExtension(pPath);
  return lExtension.compare(QStringLiteral(".OLD"), Qt::CaseInsensitive) != 0 &&
         lExtension.compare(QStringLiteral(".TMP"), Qt::CaseInsensitive) != 0;
}

QString TPath::ResolveShortCut(const QString& pPath)
{
  // A pattern or a bare server names no single file that could be a shortcut.
  if (HasWildcard(pPath) || TQivPathList::IsUncServer(pPath))
    return pPath;
  const QString lTarget = TQivPathList::GetShortcutTarget(pPath);
  return lTarget.isEmpty() ? pPath : lTarget;
}

QString TPath::GetValidDirectoryPath(const QString& pFolderPath, QChar pNewChar)
{
  static const QString cInvalid = QStringLiteral("\"*:<>?|\x7f");
  QString lResult;
  bool lLastWasDelimiter = false;
  for (QChar lChar : pFolderPath) {
    if (lChar.unicode() < 0x20 || cInvalid.contains(lChar)) {
      // A ":" survives as the second character of the result, where it belongs to a drive ("C:").
      // Elsewhere it is replaced like the other invalid characters; a null pNewChar drops them
      // instead.
      if (lChar == QLatin1Char(':') && lResult.size() == 1)
        lResult += lChar;
      else if (!pNewChar.isNull())
        lResult += pNewChar;
      continue;
    }
    if (TPath::IsDelimiterIn(pFolderPath, lChar)) {
      // Spaces around a delimiter are removed, here those before it and further down those after
      // it. With "_" as the new character "/a /  b?c" becomes "/a/b_c".
      while (lResult.endsWith(QLatin1Char(' ')))
        lResult.chop(1);
      // Repeated delimiters shrink to one, except that a second one at the very start is kept,
      // since it opens a share form such as "\\srv".
      if (!lLastWasDelimiter || lResult.size() == 1)
        lResult += lChar;
      lLastWasDelimiter = true;
      continue;
    }
    if (lChar == QLatin1Char(' ') && lLastWasDelimiter)
      continue;
    lResult += lChar;
    lLastWasDelimiter = false;
  }
  return lResult.trimmed();
}

QString TPath::GetValidFileName(const QString& pFileName, QChar pNewChar, bool pDos8_3,
                                const QString& pAdditionalInvalidChars)
{
  QString lResult = pFileName;
  // Makes a base name without extension: the cut to eight characters comes first, then the dots
  // go. With "_" as the new character "report.final.doc" is cut to "report.f" and ends as
  // "report_f".
  if (pDos8_3) {
    lResult.truncate(8);
    lResult.replace(QLatin1Char('.'), pNewChar);
  }
  // Both delimiters are in the list whatever the platform, so the result is a single name in local
  // and Windows forms alike.
  static const QString cInvalid = QStringLiteral(":\\/*?<>|\"\x7f\t");
  for (QChar lChar : cInvalid + pAdditionalInvalidChars)
    lResult.replace(lChar, pNewChar);
  for (qsizetype i = 0; i + 1 < lResult.size(); ++i)
    if (lResult[i].unicode() < 0x20)
      lResult[i] = pNewChar;
  return lResult.trimmed();
}

QString TPath::GetValidFilePath(const QString& pFilepath, QChar pNewChar)
{
  const QString lName = ExtractFileName(pFilepath);
  const qsizetype lLast = LastDelimiter(pFilepath);
  // For an item directly below the root the "/" itself is the parent and must be kept, or the
  // result would become relative.
  const QString lParent = lLast < 0 ? QString() : pFilepath.left(lLast == 0 ? 1 : lLast);
  if (lParent.isEmpty() && lName.isEmpty())
    return pFilepath;
  const QString lValidName = GetValidFileName(lName, pNewChar, false, QString());
  if (lParent.isEmpty())
    return lValidName;
  // Folder and name are cleaned apart because their rules differ: the folder part keeps its
  // delimiters and a drive's ":", the name may hold neither.
  return Combine(GetValidDirectoryPath(lParent, pNewChar), lValidName);
}

// Turns an absolute path into one that can be put below another folder: "C:\a" gives "C\a",
// "\\srv\share" gives "_UNC_\srv\share" and "/home/me" gives "_UNC_/home/me". One delimiter
// follows the marker whether the path began with one or two.
QString TPath::RemoveDriveIndicatorChar(const QString& pPath)
{
  if (pPath.startsWith(QStringLiteral("\\\\")) || pPath.startsWith(cSlash)) {
    const QString lRest = pPath.mid(1);
    return QStringLiteral("_UNC_") + (lRest.startsWith(pPath[0]) ? lRest : pPath[0] + lRest);
  }
  if (TPath::StartsWithDriveLetter(pPath) && IsRooted(pPath))
    return pPath.left(1) + pPath.mid(2);
  return pPath;
}

// --- Special folders and program paths -------------------------------------------------

QString TPath::ApplicationTitle()
{
  // Until the program sets a name, Qt answers the executable's file name, taken from its
  // own argv[0]: compared with that, never with the recorded program arguments, whose first
  // entry may be another (a process that records a command line of its own), so that the
  // title, and with it the settings file, stays the same for the life of the process.
  if (QCoreApplication::instance()) {
    const QString lName = QCoreApplication::applicationName();
    if (!lName.isEmpty() && lName != QCoreApplication::arguments().value(0).section(cSlash, -1))
      return lName;
  }
  // Only the text before the first "/" is used, since the title also serves as a folder name in
  // GetAppDataPath.
  return TVersion::ProductVersionInfo().ProductName.section(cSlash, 0, 0).trimmed();
}

QString TPath::GetAppDataPath(const QString& pAppName, bool pAllUserPath, bool pForceDirectory)
{
  const TQivShellFolder lFolder = pAllUserPath ? SF_COMMON_APPDATA : SF_APPDATA;
  const QString lBase = GetSpecialFolderPath(lFolder);
  // Raises, because a path built on an empty base would be relative to wherever the process runs.
  // GetProductPathForSpecialFolder answers an empty text in the same case.
  if (lBase.isEmpty())
    throw EOSError(ResStr("GetPathFromSpecialFolder returned emtpy string for %1").arg(ShellFolderName(lFolder)),
                   ERROR_PATH_NOT_FOUND);
  QString lResult = WithTrailingDelimiter(lBase) + QLatin1String(cMakerFolder) + cSlash;
  lResult += (pAppName.isEmpty() ? ApplicationTitle() : pAppName);
  lResult = WithTrailingDelimiter(lResult);
  // The folder shared by all users must be readable for them (0755); the personal one is closed to
  // others (0700). The modes apply to newly created folders; an existing one is left as it is.
  if (pForceDirectory && !DirectoryExists(lResult))
    ForceDirectories(lResult, pAllUserPath ? 0755 : 0700);
  return lResult;
}

// The "::" is needed: within the class the plain name finds this method again and would recurse.
// The other methods here reach the helper through this one.
void TPath::ForceDirectories(const QString& pPath, unsigned pMode)
{
  ::ForceDirectories(pPath, mode_t(pMode));
}

QString TPath::GetAppDataPath()
{
  {
    std::lock_guard lGuard(gStateLock);
    if (!gAppDataPath.isEmpty())
      return gAppDataPath;
  }
  // Computed without the lock, and without creating the folder. Two threads may both get here; the
  // first to store its value wins, and both return that one.
  const QString lPath = GetAppDataPath(QString(), false, false);
  std::lock_guard lGuard(gStateLock);
  if (gAppDataPath.isEmpty())
    gAppDataPath = lPath;
  return gAppDataPath;
}

// The path contains the application title, so it must be dropped when the title or the base folder
// changes; the next GetAppDataPath() computes it again.
void TPath::InvalidateCommonAppDataPath()
{
  std::lock_guard lGuard(gStateLock);
  gAppDataPath.clear();
}

// The next use builds the lists anew. Needed after a special folder has moved, or
// NormalizeSpecialFolder keeps matching the old place.
void TPath::InvalidateSpecialFolderLists()
{
  std::lock_guard lGuard(gStateLock);
  gSpecialFolders.reset();
}

QString TPath::GetProductPathForSpecialFolder(TQivShellFolder pFolder, const QString& pAppName, bool pForceDirectories)
{
  QString lBase = GetSpecialFolderPath(pFolder);
  if (lBase.isEmpty())
    return QString();
  // Application data and program folders get the maker's level in between. In any other special
  // folder the program's folder lies directly below the base.
  switch (pFolder) {
  case SF_APPDATA:
  case SF_COMMON_APPDATA:
  case SF_LOCAL_APPDATA:
  case SF_PROGRAM_FILES:
  case SF_PROGRAM_FILES_COMMON:
  case SF_PROGRAM_FILESX86:
  case SF_PROGRAM_FILES_COMMONX86: lBase = Combine(lBase, QLatin1String(cMakerFolder)); break;
  default: break;
  }
  // This literal text asks for the application title; any other name, the empty one included, is
  // used as given.
  const QString lName = pAppName == QStringLiteral("APPLICATION.TITLE") ? ApplicationTitle() : pAppName;
  const QString lResult = WithTrailingDelimiter(Combine(lBase, lName));
  if (pForceDirectories && !DirectoryExists(lResult))
    ForceDirectories(lResult, 0700);
  return lResult;
}

QString TPath::NormalizeSpecialFolder(const QString& pPath)
{
  if (pPath.isEmpty())
    return pPath;
  const auto lLists = SpecialFolderLists();
  // Backwards, so the deepest folder wins: "/home/me/Documents/x" is matched by
  // "/home/me/Documents" before "/home/me" is tried. A listed folder that ends with its own
  // delimiter, such as "/", already ends at a component boundary.
  for (qsizetype i = lLists->Paths.size() - 1; i >= 0; --i) {
    const QString& lFolder = lLists->Paths[i];
    // Only whole components: "/home/me2" does not lie in "/home/me".
    if (!pPath.startsWith(lFolder, CaseOf(pPath, lFolder)) ||
        !(pPath.size() == lFolder.size() || IsDelimiterAt(pPath, lFolder.size()) ||
          IsDelimiterAt(lFolder, lFolder.size() - 1)))
      continue;
    QString lResult = pPath;
    return lResult.replace(lFolder, QLatin1Char('%') + lLists->Names[i] + QLatin1Char('%'), CaseOf(pPath, lFolder));
  }
  return pPath;
}

QString TPath::ExpandSpecialFolder(const QString& pPath)
{
  if (pPath.isEmpty())
    return pPath;
  QString lResult = pPath;
  // Each known name is tried in turn, and the path of a folder is asked for only when its
  // placeholder occurs in the text. Unknown placeholders stay as they are.
  for (int lFolder = SF_FILESYSTEMFOLDER; lFolder <= SF_INVALID; ++lFolder) {
    const QString lPlaceholder = QLatin1Char('%') + ShellFolderName(TQivShellFolder(lFolder)) + QLatin1Char('%');
    if (lResult.contains(lPlaceholder))
      lResult.replace(lPlaceholder, GetSpecialFolderPath(TQivShellFolder(lFolder)), Qt::CaseInsensitive);
  }
  return lResult;
}

QString TPath::GetExecutingModuleDir()
{
  const QString lFile = ExecutableFilePath();
  return lFile.isEmpty() ? QString() : ExtractFilePath(lFile);
}

QString TPath::FileNameWithDate(const QString& pFileName)
{
  const QString lStamp = QLatin1Char('_') + TDateUtils::GetPrefixByDateTime(Now());
  const QString lExtension = ExtractFileExtension(pFileName);
  QString lBase = ExtractFullPathWithoutExtension(pFileName);
  // A second extension is kept with the first: "/log/app.tar.gz" is split into "/log/app", ".tar"
  // and ".gz", and the date goes before ".tar".
  const QString lInner = ExtractFileExtension(lBase);
  if (!lInner.isEmpty())
    lBase.remove(lInner);
  const QString lResult = MakeCanonic(lBase + lStamp + lInner + lExtension);
  const QString lFolder = GetParentFolder(lResult);
  // More than a name is made here: the folder is created when missing, with the widest mode, which
  // the process's umask then narrows.
  if (!lFolder.isEmpty() && !DirectoryExists(lFolder))
    ForceDirectories(lFolder, 0777);
  return lResult;
}

QString TPath::GetUniqueFileName(const QString& pFileName, const QString& pFilePath)
{
  // Without a folder the name is tested relative to the current directory.
  const QString lFolder = pFilePath.isEmpty() ? QString() : WithTrailingDelimiter(pFilePath);
  const QString lCandidate = lFolder + pFileName;
  if (!ItemExists(lCandidate))
    return lCandidate;
  const QString lUnique = MakeUniqueName(lFolder, pFileName);
  if (lUnique.isEmpty())
    throw EArgumentException(ResStr("Call of Windows API function shell32.PathMakeUniqueName() failed for path ") +
                             QLatin1Char('"') + lCandidate + QLatin1Char('"'));
  return lUnique;
}

QString TPath::GetUniqueFileName(const QString& pFullFileName)
{
  // The path must name a file: ExtractFilePath raises for a root or a trailing delimiter.
  return GetUniqueFileName(ExtractFileName(pFullFileName), ExtractFilePath(pFullFileName));
}

// --- Roots, container paths and shortening ---------------------------------------------

uint32_t TPath::DefaultPortOf(const QString& pProtocol, TDefaultPortScope pScope)
{
  // Each scheme with the narrowest width that knows its default.
  static const struct
  {
    const char* Protocol;
    uint32_t Port;
    TDefaultPortScope Scope;
  } cDefaultPorts[] = {{"http", 80, dpsParsedAddress}, {"https", 443, dpsParsedAddress}, {"ftp", 21, dpsParsedAddress},
                       {"ssh", 22, dpsAddress},        {"ftps", 990, dpsPathText},       {"sftp", 22, dpsPathText},
                       {"webdav", 80, dpsPathText},    {"webdavs", 443, dpsPathText},    {"dav", 80, dpsPathText},
                       {"davs", 443, dpsPathText},     {"s3", 443, dpsPathText}};
  // A scope knows its own entries and those of the narrower ones: "ftps" is 990 for dpsPathText
  // but 0 for dpsAddress, while "http" is 80 for all. This rests on the order of the enum's
  // values. Callers cannot tell an unknown scheme from one out of scope.
  for (const auto& lEntry : cDefaultPorts)
    if (pProtocol.compare(QLatin1String(lEntry.Protocol), Qt::CaseInsensitive) == 0)
      return lEntry.Scope <= pScope ? lEntry.Port : 0;
  return 0;
}

bool TPath::IsDefaultPort(const QString& pProtocol, uint32_t pPort, TDefaultPortScope pScope)
{
  // Port 0 means "none given". Without this test it would equal the 0 that DefaultPortOf answers
  // for unknown schemes.
  return pPort != 0 && pPort == DefaultPortOf(pProtocol, pScope);
}

QString TPath::GetTopmostRootpath(const QString& pPath, bool pReturnServerPathOnly)
{
  TAddress lAddress;
  if (TryParseAddress(pPath, lAddress)) {
    QString lRoot = lAddress.Protocol + QStringLiteral("://") + lAddress.Host;
    if (lAddress.Port != 0 && !IsDefaultPort(lAddress.Protocol, uint32_t(lAddress.Port), dpsPathText))
      lRoot += QLatin1Char(':') + QString::number(lAddress.Port);
    return lRoot;
  }
  QString lResult;
  // A ZIP file on the way is the topmost root of what lies in it: "/a/b.zip/c" gives "/a/b.zip".
  // When that name turns out to be a folder, GetContainerBasePath answers empty and the ordinary
  // root is taken.
  const QString lZipMarker = QStringLiteral(".ZIP") + TPath::DelimiterOf(pPath);
  if (pPath.contains(lZipMarker, Qt::CaseInsensitive))
    lResult = GetContainerBasePath(pPath, QStringLiteral("zip"));
  if (lResult.isEmpty()) {
    lResult = IsLocalAbsolute(pPath) ? QStringLiteral("/") : ExtractFileDrive(pPath);
    if (lResult.size() == 2 && TPath::StartsWithDriveLetter(lResult))
      lResult += cBackslash;
  }
  if (lResult.isEmpty()) {
    const int lStart = pPath.startsWith(QStringLiteral("\\\\")) || pPath.startsWith(QStringLiteral("//")) ? 2 : 0;
    // For texts without a drive, the first two components stand for the root: "a/b/c" gives "a/b"
    // and "a/b" is returned whole. An empty result means the delimiter does not occur, and the
    // next one is tried.
    auto lFirstTwo = [&](QChar pDelimiter) -> QString {
      if (pPath.count(pDelimiter) <= lStart)
        return QString();
      const qsizetype lFirst = pPath.indexOf(pDelimiter, lStart);
      const qsizetype lSecond = lFirst < 0 ? -1 : pPath.indexOf(pDelimiter, lFirst + 1);
      return lSecond < 0 ? pPath : pPath.left(lSecond);
    };
    lResult = lFirstTwo(cSlash);
    if (lResult.isEmpty() && TPath::IsWindowsForm(pPath))
      lResult = lFirstTwo(cBackslash);
    if (lResult.isEmpty())
      lResult = pPath;
  }
  if (lResult.startsWith(cBackslash) && !lResult.startsWith(QStringLiteral("\\\\")) && TPath::IsWindowsForm(pPath))
    lResult = pPath.mid(1);
  if (pReturnServerPathOnly) {
    // Cuts the share from the server: "\\srv\share" gives "\\srv". The "\\?\" forms have no server
    // and are left alone. An unrooted result is cut to its first component below.
    if (lResult.startsWith(QStringLiteral("\\\\")) && lResult.size() > 2 && lResult[2] != QLatin1Char('?')) {
      const qsizetype lThird = lResult.indexOf(cBackslash, 2);
      if (lThird >= 0)
        lResult.truncate(lThird);
    } else if (!IsRooted(lResult)) {
      const qsizetype lCut = lResult.contains(cSlash) ? lResult.indexOf(cSlash) : lResult.indexOf(cBackslash);
      if (lCut >= 0)
        lResult.truncate(lCut);
    }
  }
  return lResult;
}

QString TPath::ShortenPath(const QString& pPath, int pLength, const QString& pReplacement)
{
  const QChar lEllipsis(0x2026);
  if (pPath.size() <= pLength)
    return pPath;
  // A plain name is cut at its end. The ellipsis is one character, so the result has exactly
  // pLength of them.
  if (!ContainsPathDelimiter(pPath))
    return pLength <= 0 ? QString() : pPath.left(pLength - 1) + lEllipsis;
  if (pLength <= 2)
    return pReplacement.repeated(std::max(pLength, 0));
  TAddress lAddress;
  QChar lDelimiter;
  QString lRoot;
  QString lRest;
  if (TryParseAddress(pPath, lAddress)) {
    lDelimiter = cSlash;
    lRoot = lAddress.Protocol + QStringLiteral("://") + lAddress.Host + cSlash;
    lRest = lAddress.Path.mid(1);
  } else {
    lDelimiter = TPath::DelimiterOf(pPath);
    lRoot = GetTopmostRootpath(pPath, false);
    if (!lRoot.endsWith(lDelimiter))
      lRoot += lDelimiter;
    lRest = ExtractFullPathWithoutDrive(pPath);
  }
  // The last name of the rest (a delimiter at its end left aside) and the folders before
  // it, each followed by its delimiter, taken as they stand in the rest.
  const qsizetype lEnd = lRest.endsWith(lDelimiter) ? lRest.size() - 1 : lRest.size();
  // The test of lEnd matters: lastIndexOf takes a start of -1 as "from the end" and would find the
  // very delimiter that was left aside. Without any delimiter the + 1 turns -1 into 0, and there
  // are no folders before the name.
  const qsizetype lCut = lEnd > 0 ? lRest.lastIndexOf(lDelimiter, lEnd - 1) + 1 : 0;
  QString lLast = lRest.mid(lCut, lEnd - lCut);
  if (IsDelimiterAt(pPath, pPath.size() - 1))
    lLast += lDelimiter;
  QString lMiddle = lRest.left(lCut);
  // A name that is too long keeps its beginning and leaves two characters of the length unused.
  // pLength is at least 3 here because of the earlier return, so the count cannot be negative.
  if (lLast.size() > pLength - 2)
    lLast = lLast.left(pLength - 3) + lEllipsis;
  // Used when not even the root fits beside the name: the replacement then stands for the root and
  // all folders.
  auto lReplaced = [&]() {
    return lLast.startsWith(lDelimiter) ? pReplacement + lLast : pReplacement + lDelimiter + lLast;
  };
  if (!lMiddle.isEmpty()) {
    if (pLength - lLast.size() < 2 + lRoot.size())
      return lReplaced();
    // The folders get what root and name leave over, and lose their beginning first.
    // "/home/me/projects/report.txt" at 20 leaves 20 - 10 - 1 = 9: the ellipsis and the last 8
    // characters, giving "/…rojects/report.txt".
    const qsizetype lRoom = pLength - lLast.size() - lRoot.size();
    if (lMiddle.size() > lRoom)
      lMiddle = lEllipsis + lMiddle.right(lRoom - 1);
    return lRoot + lMiddle + lLast;
  }
  if (pLength - lLast.size() < lRoot.size())
    return lReplaced();
  return lLast.startsWith(lDelimiter) ? lRoot + lLast.mid(1) : lRoot + lLast;
}

QString TPath::GetContainerBasePath(const QString& pPath, const QString& pContainerExtension)
{
  const QString lExtension =
      pContainerExtension.startsWith(QLatin1Char('.')) ? pContainerExtension : QLatin1Char('.') + pContainerExtension;
  QString lRest = pPath;
  QString lResult;
  // Grows the result from one occurrence of the extension to the next. In "/a.zip.d/b.ZIP/c" the
  // first stop "/a.zip" is followed by "." and passed over; the second, "/a.zip.d/b.ZIP", is
  // followed by "/" and is the answer.
  while (!lRest.isEmpty()) {
    const qsizetype lPos = lRest.indexOf(lExtension, 0, Qt::CaseInsensitive);
    const qsizetype lTaken = lPos < 0 ? lRest.size() : lPos + lExtension.size();
    lResult += lRest.left(lTaken);
    lRest.remove(0, lTaken);
    const bool lAtBoundary = lRest.isEmpty() || TPath::IsDelimiterIn(pPath, lRest[0]);
    // The ending is tested again because the last piece may hold no extension at all. Folders with
    // such a name are passed over, so a container further down is still found. That the file
    // exists is not checked.
    if (lAtBoundary && lResult.endsWith(lExtension, Qt::CaseInsensitive) && !DirectoryExists(lResult))
      return lResult;
  }
  return QString();
}

// --- Paths into ZIP files -------------------------------------------------------------

namespace {

// "\" delimits only in Windows forms: there it becomes "/" (the delimiter inside ZIP files).
QString WithZipDelimiters(const QString& pPath)
{
  QString lResult = pPath;
  if (TPath::IsWindowsForm(pPath))
    lResult.replace(cBackslash, cSlash);
  return lResult;
}

} // namespace

// Also true for a path inside a ZIP file, since the ZIP file's own part is what gets tested. The
// file is opened last, after the tests of name and kind.
bool TPath::IsZipFilePath(const QString& pPath)
{
  const QString lZipFile = ExtractZipFilePath(pPath);
  return TFile::HasExtension(lZipFile, QStringLiteral(".zip")) && !DirectoryExists(lZipFile) &&
         TFile::Exists(lZipFile) && IsValidZipFile(lZipFile);
}

QString TPath::ExtractZipFilePath(const QString& pPath)
{
  // Windows forms are brought to one delimiter first, because GetContainerBasePath accepts an
  // extension only where a delimiter of the path or the end follows.
  QString lPath = pPath;
  if (TPath::IsWindowsForm(pPath))
    lPath.replace(cSlash, cBackslash);
  return GetContainerBasePath(lPath, QStringLiteral("zip"));
}

QString TPath::ExtractPathInsideZip(const QString& pPath)
{
  const bool lWindowsForm = TPath::IsWindowsForm(pPath);
  QString lPath = pPath;
  if (lWindowsForm)
    lPath.replace(cSlash, cBackslash);
  // This call unifies the delimiters the same way as above, so its answer is a true beginning of
  // lPath: "/a/b.zip/dir/f.txt" leaves "dir/f.txt", and the ZIP file itself leaves an empty text.
  const QString lZipFile = ExtractZipFilePath(pPath);
  if (lPath.startsWith(lZipFile, lWindowsForm ? Qt::CaseInsensitive : Qt::CaseSensitive))
    lPath.remove(0, lZipFile.size());
  if (lWindowsForm)
    lPath.replace(cBackslash, cSlash);
  if (lPath.startsWith(cSlash))
    lPath.remove(0, 1);
  return lPath;
}

QString TPath::IncludeTrailingZipDelimiter(const QString& pText)
{
  // An empty text falls through and becomes "/", unlike in WithTrailingDelimiter, where it stays
  // empty.
  if (!pText.isEmpty() && TPath::IsDelimiterIn(pText, pText.back()))
    return pText;
  return pText + cSlash;
}

// The name after the last delimiter. A folder entry such as "dir/sub/" therefore has an empty name
// here; ExtractZipFolderName is the one for folders.
QString TPath::ExtractZipEntryName(const QString& pPath)
{
  const QString lPath = WithZipDelimiters(pPath);
  return lPath.mid(lPath.lastIndexOf(cSlash) + 1);
}

QString TPath::ExtractZipFolderName(const QString& pPath)
{
  // The result ends with "/", as folder entries in ZIP files do, whether the path had one or not:
  // "dir/sub" and "dir/sub/" both give "sub/".
  QString lPath = WithZipDelimiters(pPath);
  if (lPath.endsWith(cSlash))
    lPath.chop(1);
  return lPath.mid(lPath.lastIndexOf(cSlash) + 1) + cSlash;
}

// Answers the reason why a name cannot be an item of a folder, or an empty text when it can.
// Joined to the folder, a refused name would lead to the folder itself, to its parent, further
// down, or to a name cut short at the NUL. A "\" is accepted, being an ordinary character in local
// names.
QString TPath::ChildNameError(const QString& pName)
{
  if (pName.isEmpty())
    return ResStr("A name must not be empty.");
  if (pName == QStringLiteral(".") || pName == QStringLiteral(".."))
    return ResStr("The name \"%1\" is reserved for the folder itself or its parent.").arg(pName);
  if (pName.contains(QLatin1Char('/')))
    return ResStr("A name must not contain \"/\".");
  if (pName.contains(QChar(0)))
    return ResStr("A name must not contain a NUL character.");
  return QString();
}

QString TPath::LeftOutEntriesMessage(const QString& pFolder, const QStringList& pNames)
{
  // The message supplies the outermost quotes and the separator those between the names, so each
  // name stands in quotes of its own: "a", "b".
  return ResStr("The listing of \"%1\" names %2 entries that cannot be items of the folder; they were left out: "
                "\"%3\"")
      .arg(pFolder)
      .arg(pNames.size())
      .arg(pNames.join(QStringLiteral("\", \"")));
}
