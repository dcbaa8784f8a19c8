#include "enumerators/Qiv.IO.Directory.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/paths/Qiv.Shell.PathList.h"
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "enumerators/Qiv.IO.Drive.h"
#include "platform/Platform.Acl.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

[[noreturn]] void RaiseCode(uint32_t pCode, const QString& pPath)
{
  throw EOSError::CreateFromCodeWithInfo(pCode, pPath);
}

uint32_t CodeOfErrno(int pErrno)
{
  return WindowsErrorFromErrno(pErrno, TErrnoContext::Directory);
}

// Local paths are "/"-delimited; a name may hold "\".

// The folder part of a path without trailing delimiter ("/" for "/a", empty for "a").
QString FolderPart(const QString& pPath)
{
  const QString lPath = WithoutTrailingDelimiter(pPath);
  const qsizetype lSlash = lPath.lastIndexOf(u'/');
  if (lSlash < 0)
    return QString();
  return lSlash == 0 ? QStringLiteral("/") : lPath.left(lSlash);
}

bool IsRootFolder(const QString& pPath)
{
  return !pPath.isEmpty() && WithoutTrailingDelimiter(pPath) == QStringLiteral("/");
}

QString WithTrailingSlash(const QString& pPath)
{
  return pPath.endsWith(u'/') ? pPath : pPath + u'/';
}

// One entry of a listed level.
struct TListedItem
{
  QString Name;
  QString FullPath; // folders with trailing delimiter
  bool Folder = false;
  bool Enterable = false; // a real folder, not a link and not a mount root
};

// Every entry of the folder (or mask) pPath through the find-first enumerator with default
// options; an error ends the listing and keeps what was read.
std::vector<TListedItem> ListLevel(const QString& pPath)
{
  std::vector<TListedItem> lItems;
  try {
    Ref<TFileSystemEnumerator> lEnumerator = Make<TFileSystemEnumerator>(pPath, THierarchicalEnumeratorOptions{});
    while (lEnumerator->Next()) {
      TListedItem lItem;
      lItem.Name = lEnumerator->GetObjectName();
      lItem.FullPath = lEnumerator->GetFullPath();
      lItem.Folder = lEnumerator->IsFolder();
      lItem.Enterable = lItem.Folder && !(lEnumerator->GetAttributes() & FILE_ATTRIBUTE_REPARSE_POINT);
      lItems.push_back(std::move(lItem));
    }
  } catch (const EOSError&) {
  }
  return lItems;
}

} // namespace

// ---- Listing ------------------------------------------------------------------------------------

QStringList GetSubDirectories(const QString& pPath, bool pFullPaths)
{
  QStringList lResult;
  for (const TListedItem& lItem : ListLevel(pPath))
    if (lItem.Folder)
      lResult.append(pFullPaths ? WithTrailingSlash(lItem.FullPath) : lItem.Name);
  return lResult;
}

QStringList GetFileList(const QString& pPath, bool pFullPaths, bool pRecursive, bool pIncludeFolders)
{
  const QString lMask =
      pPath.contains(u'*') || pPath.contains(u'?') ? pPath.mid(pPath.lastIndexOf(u'/') + 1) : QString();
  QStringList lResult;
  // The levels being walked, each with the index of its next entry: an explicit stack, so
  // that the depth of a tree costs memory, not call frames.
  struct TLevel
  {
    std::vector<TListedItem> Items;
    size_t Next = 0;
  };
  std::vector<TLevel> lStack;
  lStack.push_back(TLevel{ListLevel(pPath), 0});
  while (!lStack.empty()) {
    TLevel& lLevel = lStack.back();
    if (lLevel.Next >= lLevel.Items.size()) {
      lStack.pop_back();
      continue;
    }
    const TListedItem lItem = lLevel.Items[lLevel.Next++];
    if (!lItem.Folder) {
      lResult.append(pFullPaths ? lItem.FullPath : lItem.Name);
      continue;
    }
    if (pIncludeFolders)
      lResult.append(pFullPaths ? WithTrailingSlash(lItem.FullPath) : lItem.Name);
    if (pRecursive && lItem.Enterable)
      lStack.push_back(TLevel{ListLevel(WithTrailingSlash(lItem.FullPath) + lMask), 0});
  }
  return lResult;
}

// ---- Questions ----------------------------------------------------------------------------------

bool DirectoryExistsNT(const QString& pPath)
{
  if (pPath.isEmpty())
    return false;
  // A local path that names nothing is no folder: answered without the enumerator, whose
  // open raises for it (a report's file, not written yet, is asked about on every such run).
  // Paths with ".." or a backslash are left to the enumerator, which reads them its own way.
  if (pPath.startsWith(u'/') && !pPath.contains(u'\\') && !pPath.contains(QLatin1String(".."))) {
    struct stat lStatus;
    if (lstat(EncodeFileName(pPath).constData(), &lStatus) != 0 && (errno == ENOENT || errno == ENOTDIR))
      return false;
  }
  try {
    const Ref<IHierarchicalEnumerator> lObject = TCustomNTApiEnumerator::CreateForObject(pPath);
    return lObject && lObject->IsFolder();
  } catch (const EOSError&) {
    return false;
  }
}

bool DirectoryExistsLong(const QString& pPath)
{
  return !pPath.isEmpty() && TFile::DirectoryExists(pPath);
}

int GetDirectoryContentState(const QString& pPath, bool pFilesOnly)
{
  if (pPath.isEmpty())
    return cDirectoryStateUnknown;
  if (TQivPathList::IsUncServer(pPath))
    return cDirectoryHasItems;
  try {
    const THierarchicalEnumeratorFlags lFlags{heoFollowLinks, heoNoRecursive};
    const Ref<IHierarchicalEnumerator> lEnumerator =
        THierarchicalEnumeratorFactory::CreateForPath(pPath, THierarchicalEnumeratorOptions::Create(lFlags), true);
    if (!lEnumerator)
      return cDirectoryStateUnknown;
    while (lEnumerator->Next())
      if (!pFilesOnly || !lEnumerator->IsFolder())
        return cDirectoryHasItems;
    return cDirectoryEmpty;
  } catch (const ENotSupportedException&) {
    return cDirectoryStateUnknown;
  } catch (const EOSError&) {
    return cDirectoryStateUnknown;
  }
}

uint32_t GetFolderAccessError(const QString& pPath)
{
  const int lError = ListFolder(pPath, TFollowLinks::Yes, [](int, const char*, unsigned char) { return false; });
  return lError == 0 ? 0 : CodeOfErrno(lError);
}

// ---- Creation -----------------------------------------------------------------------------------

namespace {

// What a new folder takes over from its template.
struct TTemplate
{
  bool Security = false;
  TPathSecurity PathSecurity;
  QString Owner; // empty when unknown
  bool Mode = false;
  mode_t FolderMode = 0;
  bool Times = false;
  TFileTimeStamps TemplateTimes;
  TFileTimeStamps ParentTimes;
};

// The path that reaches the folder of the descriptor pFolder, whatever the depth of its own.
QString DescriptorPath(int pFolder)
{
  return QStringLiteral("/proc/self/fd/") + QString::number(pFolder) + QStringLiteral("/.");
}

// Creates the folder pName in the folder pParent (named pPath in messages) and gives it
// what pFlags ask of pTemplate. 0 or the errno of the creation (EEXIST for a folder that
// was there); security and time errors raise. pMade receives an O_PATH descriptor of the
// folder now at pName whenever there is one (also with EEXIST), else -1.
int CreateFolder(int pParent, const QByteArray& pName, const QString& pPath, const QString& pTemplate, uint32_t pFlags,
                 int& pMade)
{
  pMade = -1;
  TTemplate lTemplate;
  const bool lUseTemplate = !pTemplate.isEmpty() && !IsRootFolder(pTemplate);
  if (lUseTemplate && (pFlags & cForceDirCopySecurity)) {
    try {
      lTemplate.Owner = TFile::GetOwner(pTemplate);
    } catch (const EOSError&) {
    }
    if (const int lError = ReadPathSecurity(pTemplate, TFollowLinks::Yes, lTemplate.PathSecurity))
      RaiseCode(CodeOfErrno(lError), pTemplate);
    lTemplate.Security = true;
  }
  if (lUseTemplate && (pFlags & cForceDirCopyTimeStamps)) {
    lTemplate.TemplateTimes = TFile::GetTimeStamps(pTemplate);
    lTemplate.ParentTimes = TFile::TryGetTimeStamps(DescriptorPath(pParent));
    lTemplate.Times = true;
  }

  if (lUseTemplate && (pFlags & cForceDirCopyMode) && !lTemplate.Security) {
    struct statx lStat;
    if (StatPath(pTemplate, TFollowLinks::No, STATX_TYPE | STATX_MODE, lStat) == 0 && S_ISDIR(lStat.stx_mode)) {
      lTemplate.Mode = true;
      lTemplate.FolderMode = lStat.stx_mode & (S_ISVTX | 0777);
      if (::geteuid() != 0)
        lTemplate.FolderMode |= S_IWUSR | S_IXUSR;
    }
  }

  // Born no wider than the template; its list (or its exact mode) follows at once.
  const mode_t lMode = lTemplate.Security ? (lTemplate.PathSecurity.Mode & 0777)
                       : lTemplate.Mode   ? lTemplate.FolderMode
                                          : 0777;
  const bool lCreated = ::mkdirat(pParent, pName.constData(), lMode) == 0;
  if (!lCreated && errno != EEXIST)
    return errno;
  const int lFolder = ::openat(pParent, pName.constData(), O_DIRECTORY | O_PATH | O_CLOEXEC);
  if (lFolder < 0)
    return errno;
  pMade = lFolder;
  if (!lCreated)
    return EEXIST;
  // The new folder is reached through its descriptor from here on: the path may be too long
  // for one call and may be renamed meanwhile.
  const QString lNew = QStringLiteral("/proc/self/fd/") + QString::number(lFolder);
  try {
    // The umask only narrows what mkdir made; a failure leaves it so.
    if (lTemplate.Mode)
      ::chmod(EncodeFileName(lNew).constData(), lTemplate.FolderMode);
    if (lTemplate.Security) {
      if (const int lError =
              WritePathAcl(lNew, TFollowLinks::Yes, lTemplate.PathSecurity.Access, &lTemplate.PathSecurity.Default)) {
        const uint32_t lCode = CodeOfErrno(lError);
        throw EFileSecurityApplyError(ResStr("File access control list could not be set.") + u' ' +
                                          EOSError::CreateFromCode(lCode).MessageWithoutPath(),
                                      lCode);
      }
      if (!lTemplate.Owner.isEmpty()) {
        try {
          TFile::SetOwner(lNew, lTemplate.Owner, TFollowLinks::Yes); // the descriptor's name is a link
        } catch (EOSError& lError) {
          throw EOSError(ResStr("File owner could not be set.") + u' ' + lError.MessageWithoutPath(), lError.ErrorCode);
        }
      }
      // The group as well, where this process may give it (root, or a group of its own).
      const QByteArray lNewPath = EncodeFileName(lNew);
      if (::chown(lNewPath.constData(), uid_t(-1), lTemplate.PathSecurity.Group) != 0 && errno != EPERM)
        RaiseCode(CodeOfErrno(errno), pPath);
      // The access list carries no sticky bit: a folder others may write keeps it.
      struct stat lMade;
      if ((lTemplate.PathSecurity.Mode & S_ISVTX) != 0 && ::stat(lNewPath.constData(), &lMade) == 0)
        ::chmod(lNewPath.constData(), (lMade.st_mode & 0777) | S_ISVTX);
    }
    if (lTemplate.Times) {
      try {
        TFile::SetTimeStamps(lNew, lTemplate.TemplateTimes, false);
      } catch (const EOSError& lError) {
        RaiseCode(lError.ErrorCode, pPath);
      }
      TFile::TrySetTimeStamps(DescriptorPath(pParent), lTemplate.ParentTimes);
    }
  } catch (...) {
    ::close(lFolder);
    pMade = -1;
    throw;
  }
  return 0;
}

} // namespace

void ForceDirectories(const QString& pPath)
{
  ForceDirectoriesEx(pPath, QString(), 0);
}

void ForceDirectoriesEx(const QString& pPath, const QString& pTemplatePath, uint32_t pFlags, QStringList* pMade)
{
  if (pPath.isEmpty())
    RaiseCode(ERROR_INVALID_PARAMETER, pPath);
  if (IsRootFolder(pPath))
    RaiseCode(ERROR_INVALID_DRIVE, pPath);
  if (DirectoryExistsLong(pPath))
    return;
  // The folders of pPath are walked down once, each from the one before, and the missing
  // ones are made the same way: the cost grows with the depth, not with its square.
  const QString lPath = WithoutTrailingDelimiter(pPath);
  if (FolderPart(lPath) == lPath)
    RaiseCode(ERROR_INVALID_DRIVE, lPath);
  const QByteArray lEncoded = EncodeFileName(lPath);
  QList<QByteArray> lNames = lEncoded.split('/');
  lNames.removeAll(QByteArray());
  TDescriptor lParent(::open(lEncoded.startsWith('/') ? "/" : ".", O_DIRECTORY | O_PATH | O_CLOEXEC));
  if (lParent.Get() < 0)
    RaiseCode(CodeOfErrno(errno), pPath);
  // The path of the folder walked to so far, for messages and the ownership retry.
  QString lWalked = lEncoded.startsWith('/') ? QStringLiteral("/") : QString();
  const auto lWalkedChild = [&](const QByteArray& pName) {
    return (lWalked.isEmpty() || lWalked.endsWith(u'/') ? lWalked : lWalked + u'/') + DecodeFileName(pName);
  };
  qsizetype lFirstMissing = 0;
  for (; lFirstMissing < lNames.size(); ++lFirstMissing) {
    const int lChild = ::openat(lParent.Get(), lNames[lFirstMissing].constData(), O_DIRECTORY | O_PATH | O_CLOEXEC);
    if (lChild < 0) {
      if (errno != ENOENT)
        RaiseCode(CodeOfErrno(errno), lWalkedChild(lNames[lFirstMissing]));
      break;
    }
    lParent.Reset(lChild);
    lWalked = lWalkedChild(lNames[lFirstMissing]);
  }
  // Each made folder's template is the template path's folder of the same level from the
  // end: the first one is reached by its path, the ones below it from it.
  QStringList lTemplateNames;
  const QString lTemplatePath = pTemplatePath.isEmpty() ? QString() : WithoutTrailingDelimiter(pTemplatePath);
  if (!lTemplatePath.isEmpty())
    lTemplateNames = lTemplatePath.split(u'/', Qt::SkipEmptyParts);
  const qsizetype lMissing = lNames.size() - lFirstMissing;
  TDescriptor lTemplate;
  for (qsizetype lIndex = lFirstMissing; lIndex < lNames.size(); ++lIndex) {
    const QByteArray& lName = lNames[lIndex];
    const QString lStepPath = lWalkedChild(lName);
    // The template of this level: the template path without its last (missing - k - 1)
    // names, k the level's number among the missing ones.
    const qsizetype lTemplateDepth = lTemplateNames.size() - (lMissing - (lIndex - lFirstMissing) - 1);
    QString lStepTemplate;
    if (!lTemplatePath.isEmpty() && lTemplateDepth > 0) {
      // The template's path of this level is spelled out only where it is needed (the first
      // level, or one that cannot be opened from the level above): once per level, it
      // would cost the square of the depth.
      const auto lTemplateAtDepth = [&] {
        QString lJoined = lTemplateNames.mid(0, lTemplateDepth).join(u'/');
        if (lTemplatePath.startsWith(u'/'))
          lJoined.prepend(u'/');
        return lJoined;
      };
      if (lTemplate.Get() >= 0)
        lTemplate.Reset(::openat(lTemplate.Get(), EncodeFileName(lTemplateNames[lTemplateDepth - 1]).constData(),
                                 O_DIRECTORY | O_PATH | O_NOFOLLOW | O_CLOEXEC));
      else {
        TAtPath lAt(lTemplateAtDepth());
        lTemplate.Reset(lAt.Error() != 0 ? -1 : ::openat(lAt.Dir(), lAt.Name(), O_DIRECTORY | O_PATH | O_CLOEXEC));
      }
      // A template that cannot be opened is named by its path: its errors are the caller's.
      lStepTemplate = lTemplate.Get() >= 0 ? DescriptorPath(lTemplate.Get()) : lTemplateAtDepth();
    }
    int lMade = -1;
    int lError = CreateFolder(lParent.Get(), lName, lStepPath, lStepTemplate, pFlags, lMade);
    if (lError == EACCES && lMade < 0) {
      if (!TFile::TryTakeOwnership(DescriptorPath(lParent.Get())))
        RaiseCode(ERROR_ACCESS_DENIED, lWalked);
      lError = CreateFolder(lParent.Get(), lName, lStepPath, lStepTemplate, pFlags, lMade);
    }
    if (lError != 0 && lError != EEXIST) {
      if (lMade >= 0)
        ::close(lMade);
      RaiseCode(CodeOfErrno(lError), lStepPath);
    }
    if (lMade < 0)
      RaiseCode(CodeOfErrno(ENOENT), lStepPath);
    lParent.Reset(lMade);
    lWalked = lStepPath;
    if (pMade && lError == 0)
      pMade->append(lStepPath);
  }
}

// ---- Removal ------------------------------------------------------------------------------------

uint32_t RemoveDirectoryRetry(const QString& pPath, bool pRetry)
{
  for (int lAttempt = 0;; ++lAttempt) {
    TAtPath lPath(pPath);
    int lError = lPath.Error();
    if (lError == 0 && ::unlinkat(lPath.Dir(), lPath.Name(), AT_REMOVEDIR) != 0)
      lError = errno;
    if (lError == ENOTDIR) {
      // A link to a folder stands where Windows has a junction: the link goes, its target
      // stays. Anything else is no folder.
      struct statx lItem, lTarget;
      if (StatAt(lPath.Dir(), lPath.Name(), TFollowLinks::No, STATX_TYPE, lItem) == 0 && S_ISLNK(lItem.stx_mode) &&
          StatAt(lPath.Dir(), lPath.Name(), TFollowLinks::Yes, STATX_TYPE, lTarget) == 0 && S_ISDIR(lTarget.stx_mode)) {
        lError = ::unlinkat(lPath.Dir(), lPath.Name(), 0) == 0 ? 0 : errno;
        if (lError == ENOENT)
          lError = 0;
      } else if (StatAt(lPath.Dir(), lPath.Name(), TFollowLinks::No, STATX_TYPE, lItem) == 0) {
        return ERROR_DIRECTORY;
      }
    }
    if (lError == 0)
      return 0;
    const uint32_t lCode = CodeOfErrno(lError);
    if (lCode == ERROR_FILE_NOT_FOUND || lCode == ERROR_PATH_NOT_FOUND)
      return 0;
    if (lCode == ERROR_DIR_NOT_EMPTY && pRetry && lAttempt == 0) {
      // A throttle, not a wait for an event: another program may still be taking the last
      // entries out, and nothing tells when it is done. One pause, one more try.
      TSystem::Delay(50, TSystem::pmNoMessages);
      continue;
    }
    return lCode;
  }
}

int RemoveEmptyParents(const QString& pPath)
{
  int lRemoved = 0;
  QString lPath = pPath;
  while (!lPath.isEmpty() && !IsRootFolder(lPath) && GetDirectoryContentState(lPath, false) == cDirectoryEmpty) {
    if (const uint32_t lCode = RemoveDirectoryRetry(lPath, true))
      RaiseCode(lCode, lPath);
    ++lRemoved;
    lPath = FolderPart(lPath);
  }
  return lRemoved;
}

int RemoveDirectoryCounted(const QString& pPath, bool pRemoveEmptyParents)
{
  if (const uint32_t lCode = RemoveDirectoryRetry(pPath, true))
    RaiseCode(lCode, pPath);
  return 1 + (pRemoveEmptyParents ? RemoveEmptyParents(FolderPart(pPath)) : 0);
}

uint32_t RemoveDirectoryGetErrorCode(const QString& pPath, bool pRemoveEmptyParents, int& pRemovedCount)
{
  pRemovedCount = 0;
  try {
    pRemovedCount = RemoveDirectoryCounted(pPath, pRemoveEmptyParents);
    return 0;
  } catch (const EOSError& lError) {
    return lError.ErrorCode;
  }
}

void DeleteDirectoryTree(const QString& pPath, bool pForce, bool pRemoveEmptyParents, int& pRemovedCount,
                         ICancellationIndicator* pCancellation)
{
  pRemovedCount = 0;
  if (pPath.isEmpty())
    RaiseCode(ERROR_INVALID_PARAMETER, pPath);
  const QString lPath = WithoutTrailingDelimiter(pPath);
  struct statx lStat;
  if (const int lError = StatDeepPath(lPath, TFollowLinks::No, STATX_TYPE, lStat))
    RaiseCode(CodeOfErrno(lError), pPath);
  if (S_ISLNK(lStat.stx_mode)) {
    // A link is removed as a link; its target is not touched.
    pRemovedCount = RemoveDirectoryCounted(lPath, pRemoveEmptyParents);
    return;
  }
  if (!S_ISDIR(lStat.stx_mode))
    RaiseCode(ERROR_DIRECTORY, pPath);

  TRemoveTreeControl lControl;
  lControl.Force = pForce;
  if (pCancellation)
    lControl.Cancelled = [pCancellation] { return pCancellation->IsCancellationRequested(); };
  TAtPath lAt(lPath);
  if (lAt.Error() != 0)
    RaiseCode(CodeOfErrno(lAt.Error()), pPath);
  QByteArray lFailed;
  int lRemoved = 0;
  const int lError = RemoveTreeAt(lAt.Dir(), lAt.Name(), lControl, lRemoved, &lFailed);
  pRemovedCount = lRemoved;
  if (lError != 0) {
    // lFailed starts with the name of the tree's folder.
    const QString lParent = FolderPart(lPath);
    const QString lFailedPath = lFailed.isEmpty()   ? lPath
                                : lParent.isEmpty() ? DecodeFileName(lFailed)
                                                    : WithTrailingSlash(lParent) + DecodeFileName(lFailed);
    RaiseCode(lError == ECANCELED ? ERROR_CANCELLED : CodeOfErrno(lError), lFailedPath);
  }
  if (pRemoveEmptyParents)
    pRemovedCount += RemoveEmptyParents(FolderPart(lPath));
}

uint32_t DeleteDirectoryTreeGetErrorCode(const QString& pPath, bool pForce)
{
  try {
    int lRemoved = 0;
    DeleteDirectoryTree(pPath, pForce, false, lRemoved, nullptr);
    return 0;
  } catch (const EOSError& lError) {
    return lError.ErrorCode;
  }
}

// ---- Path tests ---------------------------------------------------------------------------------

bool IsLocalPath(const QString& pPath)
{
  if (!TRecentlyUsedPaths::IsNetworkPath(pPath))
    return true;
  const QString lPath = TPath::RevertUnicodeAPICallPath(pPath);
  const QString lHost = TSystem::GetComputerName(ComputerNameDnsHostname);
  return (!lHost.isEmpty() && lPath.startsWith(QStringLiteral("\\\\") + lHost + u'\\', Qt::CaseInsensitive)) ||
         lPath.startsWith(QStringLiteral("\\\\LOCALHOST\\"), Qt::CaseInsensitive);
}

bool IsOnCdRomDrive(const QString& pFileName)
{
  // The volume of a local path is its mount; drive-letter forms name no local item.
  if (!pFileName.startsWith(u'/'))
    return false;
  return GetVolumeDriveType(pFileName) == dtCdRom;
}
