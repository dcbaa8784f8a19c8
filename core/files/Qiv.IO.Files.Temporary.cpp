#include "core/files/Qiv.IO.Files.Temporary.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Product.h"
#include "core/files/Qiv.Streams.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::mutex sExitListLock;
QStringList* sExitList = nullptr; // guarded by sExitListLock; created on first registration

void CleanupAtExit()
{
  TTemporaryFiles::Cleanup();
}

void AddToExitList(const QString& pPath)
{
  std::lock_guard lGuard(sExitListLock);
  if (!sExitList) {
    sExitList = new QStringList();
    std::atexit(CleanupAtExit);
  }
  sExitList->append(pPath);
}

uint32_t RandomNumber()
{
  static std::mutex sLock;
  static std::mt19937 sRandom(std::random_device{}());
  std::lock_guard lGuard(sLock);
  return std::uniform_int_distribution<uint32_t>(0, 2147483646)(sRandom);
}

// Deletes the folder's content (descriptor pFolder, which it closes), never following links.
void DeleteContent(int pFolder)
{
  ListFolderAt(pFolder, [pFolder](int, const char* pName, unsigned char) {
    if (::unlinkat(pFolder, pName, 0) == 0)
      return true;
    const int lChild = ::openat(pFolder, pName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lChild >= 0) {
      DeleteContent(lChild);
      ::unlinkat(pFolder, pName, AT_REMOVEDIR);
    }
    return true;
  });
  ::close(pFolder);
}

void DeleteTree(const QString& pFolder)
{
  QString lFolder = pFolder;
  while (lFolder.size() > 1 && lFolder.endsWith(u'/'))
    lFolder.chop(1);
  TAtPath lPath(lFolder);
  if (lPath.Error() != 0)
    return;
  const int lHandle = ::openat(lPath.Dir(), lPath.Name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (lHandle < 0)
    return;
  DeleteContent(lHandle);
  ::unlinkat(lPath.Dir(), lPath.Name(), AT_REMOVEDIR);
}

// A folder that belongs to this user alone: a real folder (no link), owned by the
// effective user, without any access for group and others.
bool IsPrivateFolder(const QByteArray& pPath)
{
  struct statx lStat;
  return StatAt(AT_FDCWD, pPath.constData(), TFollowLinks::No, STATX_TYPE | STATX_MODE | STATX_UID, lStat) == 0 &&
         S_ISDIR(lStat.stx_mode) && lStat.stx_uid == ::geteuid() && (lStat.stx_mode & 077) == 0;
}

QString MakeUserTempPath()
{
  const QString lBase = TTemporaryFiles::GetSysTempPath();
  const QByteArray lPath = EncodeFileName(lBase + QStringLiteral("korvalin-") + QString::number(::geteuid()));
  if (::mkdir(lPath.constData(), 0700) != 0 && errno != EEXIST)
    throw EOSError::CreateFromCodeWithInfo(SetLastErrorFromErrno(errno, TErrnoContext::Directory),
                                           DecodeFileName(lPath));
  if (IsPrivateFolder(lPath))
    return DecodeFileName(lPath) + u'/';
  // Someone else's folder, or one that others can enter: a fresh one with a random name.
  QByteArray lTemplate = lPath + "-XXXXXX";
  if (!::mkdtemp(lTemplate.data()))
    throw EOSError::CreateFromCodeWithInfo(SetLastErrorFromErrno(errno, TErrnoContext::Directory),
                                           DecodeFileName(lPath));
  return DecodeFileName(lTemplate) + u'/';
}

QString AppDataPath()
{
  QString lBase = EnvironmentPath("XDG_CONFIG_HOME");
  if (lBase.isEmpty()) {
    const QString lHome = EnvironmentPath("HOME");
    if (lHome.isEmpty())
      throw EOSError(QStringLiteral("GetPathFromSpecialFolder returned emtpy string for SF_APPDATA"),
                     ERROR_PATH_NOT_FOUND);
    lBase = lHome + QStringLiteral("/.config");
  }
  QString lApplication = QCoreApplication::applicationName();
  if (lApplication.isEmpty())
    lApplication = QString::fromUtf8(TProductInfo::cProductName);
  return lBase + QStringLiteral("/QIV Software/") + lApplication + u'/';
}

// The folder of pTarget ("." for a bare name) and the target's name in it, encoded.
QString FolderOfTarget(const QString& pTarget, QByteArray& pName)
{
  const qsizetype lSlash = pTarget.lastIndexOf(QLatin1Char('/'));
  pName = EncodeFileName(pTarget.mid(lSlash + 1));
  if (lSlash < 0)
    return QStringLiteral(".");
  return lSlash == 0 ? QStringLiteral("/") : pTarget.left(lSlash);
}

// The part of a target's name (encoded) that the names beside it carry: the whole name
// while "." + name + "." + 16 hexadecimal digits + ".tmp" fits NAME_MAX, else its head, cut
// before a character that the cut would split.
QByteArray NamePartBeside(const QByteArray& pName)
{
  constexpr qsizetype cRoom = NAME_MAX - 22;
  if (pName.size() <= cRoom)
    return pName;
  qsizetype lCut = cRoom;
  // A UTF-8 character is at most four bytes: three continuation bytes at most are given up.
  for (int lBack = 0; lBack < 3 && (uchar(pName[lCut]) & 0xC0) == 0x80; ++lBack)
    --lCut;
  return pName.left(lCut);
}

// pEntry has the form of NameBeside for the target named pTargetName: "." + the name (or
// its head, NamePartBeside) + "." + up to 16 hexadecimal digits + ".tmp". With an empty
// pTargetName, the form for any target: "." + a name + "." + 16 hexadecimal digits +
// ".tmp" (the whole width NameBeside gives, so that few names of one's own fit it).
bool IsNameBesideTarget(const QByteArray& pEntry, const QByteArray& pTargetName)
{
  const QByteArray lTail(".tmp");
  qsizetype lHeadSize = 0;
  if (pTargetName.isEmpty()) {
    if (pEntry.size() < 3 + 16 + lTail.size() || !pEntry.startsWith('.'))
      return false;
    lHeadSize = pEntry.size() - lTail.size() - 16;
    if (pEntry.at(lHeadSize - 1) != '.')
      return false;
  } else {
    const QByteArray lHead = '.' + NamePartBeside(pTargetName) + '.';
    if (pEntry.size() <= lHead.size() + lTail.size() || !pEntry.startsWith(lHead))
      return false;
    lHeadSize = lHead.size();
  }
  if (!pEntry.endsWith(lTail))
    return false;
  const QByteArray lRandom = pEntry.mid(lHeadSize, pEntry.size() - lHeadSize - lTail.size());
  return lRandom.size() <= 16 && std::all_of(lRandom.cbegin(), lRandom.cend(), [](char pChar) {
           return (pChar >= '0' && pChar <= '9') || (pChar >= 'a' && pChar <= 'f');
         });
}

// Removes pName from pFolder when it is a regular file of this user, of one name, that
// nobody locks. A file of more names is more than a leftover (a hard link being put in
// place names a finished file).
void RemoveUnlockedFile(int pFolder, const char* pName)
{
  const TDescriptor lFile(::openat(pFolder, pName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat lStat;
  if (lFile.Get() < 0 || ::fstat(lFile.Get(), &lStat) != 0 || !S_ISREG(lStat.st_mode) || lStat.st_uid != ::geteuid() ||
      lStat.st_nlink != 1)
    return;
  if (::flock(lFile.Get(), LOCK_EX | LOCK_NB) != 0)
    return; // its writer still runs
  if (IsFileNamed(lFile.Get(), pFolder, pName))
    ::unlinkat(pFolder, pName, 0);
}

// The leftovers in pFolder of the targets named pTargetName (every target when empty).
void RemoveStaleIn(const QString& pFolder, const QByteArray& pTargetName)
{
  const TAtPath lFolderPath(pFolder);
  if (lFolderPath.Error() != 0)
    return;
  const TDescriptor lFolder(::openat(lFolderPath.Dir(), lFolderPath.Name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (lFolder.Get() < 0)
    return;
  ListFolderAt(lFolder.Get(), [&pTargetName, &lFolder](int, const char* pEntry, unsigned char) {
    if (IsNameBesideTarget(QByteArray(pEntry), pTargetName))
      RemoveUnlockedFile(lFolder.Get(), pEntry);
    return true;
  });
}

// Makes the new file pName in the folder pFolder and holds it: its descriptor, or -1 with
// the error in pError (EEXIST also when the file was lost meanwhile). Locked before it
// counts as held: another writer's clean-up that took it for a leftover in between has
// removed it, and the caller tries the next name.
int HoldNewFileAt(int pFolder, const char* pName, int& pError)
{
  TDescriptor lFile(::openat(pFolder, pName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666));
  pError = lFile.Get() < 0 ? errno : 0;
  if (pError == 0 && ::flock(lFile.Get(), LOCK_EX | LOCK_NB) == 0 && IsFileNamed(lFile.Get(), pFolder, pName))
    return lFile.Release();
  if (pError == 0)
    pError = EEXIST;
  return -1;
}

// Raises the error of a temporary file beside pTarget that could not be made.
[[noreturn]] void RaiseNoTemporaryBeside(const QString& pTarget, int pError)
{
  const uint32_t lCode = SetLastErrorFromErrno(pError);
  throw EOSError(
      QStringLiteral("Cannot create a temporary file beside \"%1\": %2").arg(pTarget, SystemErrorText(lCode)), lCode);
}

} // namespace

QString TTemporaryFiles::GetSysTempPath()
{
  QString lPath = EnvironmentPath("TMPDIR");
  if (lPath.isEmpty() || !lPath.startsWith(u'/'))
    lPath = QStringLiteral("/tmp");
  return lPath.endsWith(u'/') ? lPath : lPath + u'/';
}

QString TTemporaryFiles::GetUserTempPath()
{
  static std::mutex sLock;
  static QString sPath; // guarded by sLock; checked again on every call (TMPDIR may change)
  std::lock_guard lGuard(sLock);
  if (sPath.isEmpty() || !sPath.startsWith(GetSysTempPath()) || !IsPrivateFolder(EncodeFileName(sPath.chopped(1))))
    sPath = MakeUserTempPath();
  return sPath;
}

QString TTemporaryFiles::CreateFreshFolder()
{
  const QString lBase = GetUserTempPath();
  QByteArray lTemplate = EncodeFileName(lBase + QStringLiteral("qiv_XXXXXX"));
  if (!::mkdtemp(lTemplate.data()))
    throw EOSError::CreateFromCodeWithInfo(SetLastErrorFromErrno(errno, TErrnoContext::Directory), lBase);
  return DecodeFileName(lTemplate) + u'/';
}

QString TTemporaryFiles::GetNewFileName(const QString& pFileExtension, TTemporaryFilesOptions pOptions)
{
  QString lFolder;
  if (pOptions & uint8_t(TTemporaryFilesOption::ForExecution)) {
    try {
      lFolder = AppDataPath();
    } catch (const EOSError&) {
      return GetNewFileName(pFileExtension, pOptions & ~uint8_t(TTemporaryFilesOption::ForExecution));
    }
  } else {
    lFolder = GetUserTempPath();
  }
  QString lName = lFolder + QStringLiteral("qiv_") + QString::number(::gettid()) +
                  QString::number(TSystem::TickCount()) + QString::number(RandomNumber());
  if (!pFileExtension.isEmpty())
    lName += pFileExtension.startsWith(u'.') ? pFileExtension : u'.' + pFileExtension;
  return lName;
}

QString TTemporaryFiles::Get(const QString& pFileExtension, TTemporaryFilesOptions pOptions)
{
  const QString lName = GetNewFileName(pFileExtension, pOptions);
  if (!(pOptions & uint8_t(TTemporaryFilesOption::DeleteOnRestart))) {
    AddToExitList(lName);
  } else if (!TFile::DeleteOnReboot(lName)) {
    // The least form of the event log: an error message.
    const uint32_t lCode = GetLastError();
    TMessageManager::Write(
        ResStr("File \"{0}\" could not be flagged as delete after reboot.").replace(QStringLiteral("{0}"), lName) +
            QStringLiteral("\r\n") + QStringLiteral("%1: %2.").arg(ResStr("Error"), SysErrorMessage(lCode)),
        mlError);
  }
  return lName;
}

QString TTemporaryFiles::Get(const QString& pDefaultExtension, const QString& pFilenamePrefix, bool pUseUniqueFolder)
{
  QString lFolder;
  if (pUseUniqueFolder) {
    lFolder = GetNewFileName(QString()) + u'/';
    TAtPath lPath(lFolder.chopped(1));
    if (lPath.Error() != 0 || (::mkdirat(lPath.Dir(), lPath.Name(), 0700) != 0 && errno != EEXIST))
      throw EOSError::CreateFromCodeWithInfo(
          SetLastErrorFromErrno(lPath.Error() ? lPath.Error() : errno, TErrnoContext::Directory), lFolder);
    AddToExitList(lFolder);
  } else {
    lFolder = GetUserTempPath();
  }
  QString lName = lFolder + pFilenamePrefix + u'.' + pDefaultExtension;
  // A free variant of the name: "prefix (n).ext".
  for (int lNumber = 1; TFile::Exists(lName) || TFile::DirectoryExists(lName); ++lNumber)
    lName = lFolder + pFilenamePrefix + QStringLiteral(" (%1).").arg(lNumber) + pDefaultExtension;
  AddToExitList(lName);
  return lName;
}

QStringList TTemporaryFiles::ExitList()
{
  std::lock_guard lGuard(sExitListLock);
  return sExitList ? *sExitList : QStringList();
}

void TTemporaryFiles::Cleanup()
{
  QStringList lEntries;
  {
    std::lock_guard lGuard(sExitListLock);
    if (!sExitList)
      return;
    lEntries.swap(*sExitList);
  }
  for (const QString& lEntry : lEntries) {
    if (TFile::DirectoryExists(lEntry))
      DeleteTree(lEntry);
    else
      TFile::TryDelete(lEntry, true);
  }
}

// --- TTemporaryFile ------------------------------------------------------------------------

TTemporaryFile::TTemporaryFile(const QString& pFilePath)
    : fFilePath(pFilePath)
{
}

Ref<ITemporaryFile> TTemporaryFile::Construct(const QString& pFileExtension)
{
  return Make<TTemporaryFile>(TTemporaryFiles::GetNewFileName(pFileExtension));
}

QFile& TTemporaryFile::Stream()
{
  if (!fStream.isOpen()) {
    if (const int lError = OpenFileDescriptor(fStream, fFilePath, O_RDWR, QIODevice::ReadWrite)) {
      const uint32_t lCode = SetLastErrorFromErrno(lError);
      throw EOSError(QStringLiteral("Cannot open file \"%1\". %2").arg(fFilePath, SystemErrorText(lCode)), lCode);
    }
  }
  return fStream;
}

qint64 TTemporaryFile::Read(char* pBuffer, qint64 pCount)
{
  return Stream().read(pBuffer, pCount);
}

qint64 TTemporaryFile::Write(const char* pBuffer, qint64 pCount)
{
  return Stream().write(pBuffer, pCount);
}

qint64 TTemporaryFile::Seek(qint64 pPosition)
{
  Stream().seek(pPosition);
  return fStream.pos();
}

void TTemporaryFile::SetSize(qint64 pSize)
{
  Stream().resize(pSize);
}

qint64 TTemporaryFile::Size()
{
  return Stream().size();
}

void TTemporaryFile::Dispose()
{
  if (fStream.isOpen())
    fStream.close();
  TFile::TryDelete(fFilePath, true);
}

QString TTemporaryFiles::NameBeside(const QString& pTarget)
{
  const qsizetype lSlash = pTarget.lastIndexOf(QLatin1Char('/'));
  const QString lFolder = lSlash >= 0 ? pTarget.left(lSlash + 1) : QString();
  const QString lName = DecodeFileName(NamePartBeside(EncodeFileName(lSlash >= 0 ? pTarget.mid(lSlash + 1) : pTarget)));
  return lFolder + QLatin1Char('.') + lName + QLatin1Char('.') +
         QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')) +
         QStringLiteral(".tmp");
}

void TTemporaryFiles::RemoveStaleBeside(const QString& pTarget)
{
  QByteArray lName;
  const QString lFolder = FolderOfTarget(pTarget, lName);
  if (!lName.isEmpty())
    RemoveStaleIn(lFolder, lName);
}

QString TTemporaryFiles::HoldBeside(const QString& pSource, const QString& pTarget, TDescriptor& pHold)
{
  struct stat lSource;
  const TAtPath lPath(pSource);
  if (lPath.Error() != 0 || ::fstatat(lPath.Dir(), lPath.Name(), &lSource, AT_SYMLINK_NOFOLLOW) != 0 ||
      !S_ISREG(lSource.st_mode))
    return NameBeside(pTarget);
  QString lTemporary;
  pHold.Reset(CreateBeside(pTarget, lTemporary, false));
  return lTemporary;
}

void TTemporaryFiles::RemoveStaleInFolder(const QString& pFolder)
{
  RemoveStaleIn(pFolder, QByteArray());
}

int TTemporaryFiles::CreateBesideAt(int pFolder, const QByteArray& pTargetName, const QString& pTarget,
                                    QByteArray& pName)
{
  const QByteArray lHead = '.' + NamePartBeside(pTargetName) + '.';
  for (int lAttempt = 0;; ++lAttempt) {
    const QByteArray lCandidate =
        lHead + QByteArray::number(quint64(QRandomGenerator::system()->generate64()), 16).rightJustified(16, '0') +
        ".tmp";
    int lError = 0;
    const int lFile = HoldNewFileAt(pFolder, lCandidate.constData(), lError);
    if (lFile >= 0) {
      pName = lCandidate;
      return lFile;
    }
    if (lError != EEXIST || lAttempt >= 100)
      RaiseNoTemporaryBeside(pTarget, lError);
  }
}

int TTemporaryFiles::CreateBeside(const QString& pTarget, QString& pPath, bool pRemoveStale)
{
  if (pRemoveStale)
    RemoveStaleBeside(pTarget);
  for (int lAttempt = 0;; ++lAttempt) {
    const QString lCandidate = NameBeside(pTarget);
    const TAtPath lPath(lCandidate);
    int lError = lPath.Error();
    if (lError == 0) {
      const int lFile = HoldNewFileAt(lPath.Dir(), lPath.Name(), lError);
      if (lFile >= 0) {
        pPath = lCandidate;
        return lFile;
      }
    }
    if (lError != EEXIST || lAttempt >= 100)
      RaiseNoTemporaryBeside(pTarget, lError);
  }
}
