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
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <random>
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
  const QString lName = lSlash >= 0 ? pTarget.mid(lSlash + 1) : pTarget;
  return lFolder + QLatin1Char('.') + lName + QLatin1Char('.') +
         QString::number(QRandomGenerator::system()->generate64(), 16) + QStringLiteral(".tmp");
}
