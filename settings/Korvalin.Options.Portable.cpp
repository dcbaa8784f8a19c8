/*
 * Copies the running program, its companion program, its modules and the settings files into a
 * chosen folder, then empties the history settings in the copied settings file.
 * CreatePortableInstance drives the work: it refuses unsuitable folders, writes the current
 * settings out, gathers both file lists and hands them to CopyInstallation, which stops at the
 * first failed copy. CopyFileInto writes to a temporary name and renames it, so the target name
 * shows either the former file or the finished one. Error texts come back by reference and end in
 * fPortableCopyError, which each new attempt clears first.
 */
#include "settings/Korvalin.Options.Portable.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Product.Programs.h"
#include "core/threading/Qiv.Progress.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/xml/Qiv.XMLUtils.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"
#include "platform/Platform.Libraries.h"
#include "settings/Korvalin.Options.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PortableCopy {

namespace {

QString SystemText(int pErrno)
{
  return QString::fromLocal8Bit(std::strerror(pErrno));
}

// The folder resolved through its links; a folder that does not exist yet by its nearest
// existing parent with the rest appended.
QString Resolved(const QString& pFolder)
{
  // Each round that finds no existing folder moves the last path piece from lFolder to the front
  // of lRest. If /media/usb is a link to /mnt/a and nothing lies below it, "/media/usb/new/k"
  // collects "/new/k" and gives "/mnt/a/new/k".
  QString lRest;
  QString lFolder = QDir::cleanPath(QFileInfo(pFolder).absoluteFilePath());
  while (!lFolder.isEmpty()) {
    const QString lCanonical = QFileInfo(lFolder).canonicalFilePath();
    if (!lCanonical.isEmpty())
      return QDir::cleanPath(lCanonical + lRest);
    const qsizetype lSlash = lFolder.lastIndexOf(u'/');
    if (lSlash < 0)
      break;
    lRest.prepend(lFolder.mid(lSlash));
    lFolder = lFolder.left(lSlash);
  }
  return QDir::cleanPath(pFolder);
}

// The folder opened for the *at calls (a link at the folder itself is followed: the user
// named it), or -1 with errno.
int OpenFolder(const QString& pFolder)
{
  return ::open(EncodeFileName(pFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// A fresh name beside pName for the copy under way.
QByteArray TemporaryName(const QByteArray& pName)
{
  // The random part is a 64-bit number written in base 36. It makes a clash unlikely, not
  // impossible, so the caller still opens the name with O_EXCL and asks for another one when it is
  // taken.
  return QByteArray(".") + pName + QByteArray(".portable-") +
         QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

// Copies the data of pSource to pTarget from their positions; 0 or the errno.
int CopyData(int pSource, int pTarget)
{
  QByteArray lBuffer(1 << 20, Qt::Uninitialized);
  for (;;) {
    const ssize_t lRead = ::read(pSource, lBuffer.data(), static_cast<size_t>(lBuffer.size()));
    if (lRead < 0) {
      // A read interrupted by a signal has delivered nothing, so it is simply repeated; any other
      // failure ends the copy with its errno.
      if (errno == EINTR)
        continue;
      return errno;
    }
    if (lRead == 0)
      return 0;
    // fromRawData wraps the buffer without copying it and is limited to the lRead bytes just read.
    // A short read therefore never writes left-over bytes of the round before.
    if (const int lError = WriteAllBytes(pTarget, QByteArray::fromRawData(lBuffer.constData(), lRead)))
      return lError;
  }
}

} // namespace

bool IsInside(const QString& pFolder, const QString& pInstallation)
{
  const QString lFolder = Resolved(pFolder);
  const QString lInstallation = Resolved(pInstallation);
  if (lFolder == lInstallation)
    return true;
  // The slash keeps neighbours apart: without it "/opt/k2" would count as lying inside "/opt/k".
  // An installation at the root ends in a slash already and gets no second one.
  const QString lPrefix = lInstallation.endsWith(u'/') ? lInstallation : lInstallation + u'/';
  return lFolder.startsWith(lPrefix);
}

// The name itself is examined, so a link to nothing still counts as taken. Any failure of the
// lookup reads as "not taken"; the functions that create files make their own check when they open
// the name.
bool NameTaken(const QString& pTargetFolder, const QString& pName)
{
  struct stat lStat
  {
  };
  const QByteArray lPath = EncodeFileName(QDir(pTargetFolder).filePath(pName));
  return ::fstatat(AT_FDCWD, lPath.constData(), &lStat, AT_SYMLINK_NOFOLLOW) == 0;
}

bool IsOwnRegularFile(const QString& pTargetFolder, const QString& pName)
{
  struct stat lStat
  {
  };
  const QByteArray lPath = EncodeFileName(QDir(pTargetFolder).filePath(pName));
  // Type and owner come from one lookup, so both describe the same object. A link fails S_ISREG
  // because it is not followed.
  return ::fstatat(AT_FDCWD, lPath.constData(), &lStat, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(lStat.st_mode) &&
         lStat.st_uid == ::geteuid();
}

bool CreateEmptyFile(const QString& pTargetFolder, const QString& pName)
{
  const QByteArray lPath = EncodeFileName(QDir(pTargetFolder).filePath(pName));
  // O_EXCL makes the test for a free name and the creation one step; a separate NameTaken before
  // it could be outdated by the time the file is made. Mode 0600 leaves the new file to its owner.
  const int lFile = ::open(lPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lFile < 0)
    return false;
  ::close(lFile);
  return true;
}

bool CopyFileInto(const QString& pSource, const QString& pTargetFolder, const QString& pName, QString& pError)
{
  const QString lTargetPath = QDir(pTargetFolder).filePath(pName);
  const auto lFail = [&](const QString& pWhy) {
    pError = ResStr("Could not copy \"%1\" to \"%2\": %3").arg(pSource, lTargetPath, pWhy);
    return false;
  };
  struct stat lSourceStat
  {
  };
  // lSourceStat describes the file that was opened. It is used twice below: its device and inode
  // show whether the target is the same file, and its mode becomes the mode of the copy.
  TDescriptor lSource(OpenRegularFileAt(AT_FDCWD, EncodeFileName(pSource).constData(), &lSourceStat, false));
  if (lSource.Get() < 0)
    return lFail(SystemText(errno));
  TDescriptor lFolder(OpenFolder(pTargetFolder));
  if (lFolder.Get() < 0)
    return lFail(SystemText(errno));
  const QByteArray lName = EncodeFileName(pName);
  struct stat lTaken
  {
  };
  // The checks on a taken name come before a temporary file is made, so a refusal leaves nothing
  // behind. Here ENOENT is the good case, a free name; any other errno means the name could not be
  // examined and ends the copy.
  if (::fstatat(lFolder.Get(), lName.constData(), &lTaken, AT_SYMLINK_NOFOLLOW) == 0) {
    if (S_ISDIR(lTaken.st_mode))
      return lFail(ResStr("a folder of that name is in the way"));
    if (lTaken.st_uid != ::geteuid())
      return lFail(ResStr("the file there belongs to another user and is left as it is"));
    // Equal device and inode mean one file under two names, for example through a hard link.
    if (lTaken.st_dev == lSourceStat.st_dev && lTaken.st_ino == lSourceStat.st_ino)
      return lFail(ResStr("it is the same file"));
  } else if (errno != ENOENT) {
    return lFail(SystemText(errno));
  }

  QByteArray lTemporary;
  int lTarget = -1;
  // Only a clash of names (EEXIST) is worth another try, at most 16 in all. Any other error leaves
  // the loop at once, with errno still holding the reason for the message below.
  for (int lAttempt = 0; lTarget < 0 && lAttempt < 16; ++lAttempt) {
    lTemporary = TemporaryName(lName);
    lTarget =
        ::openat(lFolder.Get(), lTemporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lTarget < 0 && errno != EEXIST)
      break;
  }
  if (lTarget < 0)
    return lFail(SystemText(errno));
  TDescriptor lTargetFile(lTarget);
  int lError = CopyData(lSource.Get(), lTarget);
  // The copy keeps the permission bits of its source, without set-id and sticky bits.
  if (lError == 0 && ::fchmod(lTarget, lSourceStat.st_mode & 0777) != 0)
    lError = errno;
  // The data must be on disk before the rename. Otherwise a crash could leave the final name
  // pointing at a file whose contents were never written, with the former file already gone.
  if (lError == 0 && ::fsync(lTarget) != 0)
    lError = errno;
  if (lError == 0 && ::renameat(lFolder.Get(), lTemporary.constData(), lFolder.Get(), lName.constData()) != 0)
    lError = errno;
  // lError was saved at the step that failed, because unlinkat may change errno. The steps above
  // are chained on lError == 0, so the first failure is the one reported.
  if (lError != 0) {
    ::unlinkat(lFolder.Get(), lTemporary.constData(), 0);
    return lFail(SystemText(lError));
  }
  ::fsync(lFolder.Get());
  return true;
}

bool CopyInstallation(const QStringList& pProgramFiles, const QStringList& pSettingsFiles,
                      const QString& pSettingsFolder, const QString& pDestination, IQivProgressControl* pProgress,
                      QString& pError)
{
  const auto lStep = [pProgress](const QString& pName) {
    if (pProgress)
      pProgress->StepIt(1, ResStr("Copying files"), pName);
  };
  // Cancellation is asked for between files only: a file under way is finished, and files already
  // copied stay in the destination.
  const auto lCancelled = [pProgress, &pError] {
    if (!pProgress || !pProgress->IsCancellationRequested())
      return false;
    pError = ResStr("The copy was cancelled.");
    return true;
  };
  // Settings files are appended behind the program files and so are copied last. Only those whose
  // name is still free in the destination join the list.
  QStringList lFiles = pProgramFiles;
  for (const QString& lName : pSettingsFiles) {
    if (!NameTaken(pDestination, lName)) {
      const QString lPath = QDir(pSettingsFolder).filePath(lName);
      if (QFileInfo(lPath).isFile())
        lFiles.append(lPath);
      else
        CreateEmptyFile(pDestination, lName); // a failure leaves the copy with its defaults
    }
    lStep(lName);
  }
  for (const QString& lFile : lFiles) {
    if (lCancelled())
      return false;
    if (!CopyFileInto(lFile, pDestination, QFileInfo(lFile).fileName(), pError))
      return false;
    lStep(QFileInfo(lFile).fileName());
  }
  return true;
}

} // namespace PortableCopy

// ---- The settings' side: what is copied, the progress window, the copy's adjustment ---------
// (TQIVDiskSpaceGlobalOptions and TGlobalOptions keep their portable-copy operations here,
// beside the copying they use.)

namespace {

const QString cFileSearchSettings = QStringLiteral("FileSearchOptions.xml");
const QString cGlobalSearchSettings = QStringLiteral("GlobalSearchOptions.xml");
// The history files' settings, emptied in the copy: the copy then takes its defaults,
// beside itself.
const char* const cHistorySettings[] = {"GlobalOptions.ScanHistoryFile", "GlobalOptions.ScanHistoryDatabase"};

} // namespace

QStringList TQIVDiskSpaceGlobalOptions::GetPortableFileList()
{
  // The running program and the other of the two beside it: a copy of the program without
  // windows alone could open none.
  const QString lRunning = TSystem::GetExecutingFile();
  QStringList lFiles{lRunning};
  const QDir lFolder = QFileInfo(lRunning).dir();
  for (const char* lName : {cProgramFileName, cWindowProgramFileName}) {
    const QString lFile = lFolder.filePath(QString::fromLatin1(lName));
    // The running program heads the list already; the comparison keeps it from being listed a
    // second time under its own name.
    if (lFile != lRunning && QFileInfo(lFile).isFile())
      lFiles << lFile;
  }
  // The modules the programs load on first use go beside them (where a copy looks for them).
  for (const char* lModule : cProgramModules) {
    const QString lFile = ProgramModulePath(lModule);
    if (!lFile.isEmpty() && QFileInfo(lFile).isFile())
      lFiles << lFile;
  }
  return lFiles;
}

QStringList TQIVDiskSpaceGlobalOptions::GetPortableSettingsFileList()
{
  return {QFileInfo(XMLFileName()).fileName()};
}

// There is nothing to adjust at this level; TGlobalOptions overrides it to empty the history
// settings.
void TQIVDiskSpaceGlobalOptions::AdjustPortableInstance(const QString&) {}

bool TQIVDiskSpaceGlobalOptions::CreatePortableInstance(const QString& pDestination)
{
  fPortableCopyError.clear();
  const auto lFail = [this](const QString& pWhy) {
    fPortableCopyError = pWhy;
    return false;
  };
  if (pDestination.trimmed().isEmpty())
    return lFail(ResStr("No folder was given for the portable installation."));
  const QString lDestination = QDir::cleanPath(QFileInfo(pDestination).absoluteFilePath());
  if (!QFileInfo(lDestination).isDir())
    return lFail(ResStr("The folder \"%1\" does not exist.").arg(lDestination));
  const QString lProgramFolder = TSystem::GetExecutingDir();
  if (PortableCopy::IsInside(lDestination, lProgramFolder))
    return lFail(ResStr("A portable installation cannot be made in the program's own folder \"%1\" or below it. "
                        "Choose another folder.")
                     .arg(QDir::cleanPath(lProgramFolder)));
  // Settings kept in a file are written first, so that the copy receives the values in force now
  // and not those of the last save. If writing fails, nothing has been copied yet.
  if (SaveAsXML()) {
    try {
      WriteOptions();
    } catch (const Exception& lError) {
      return lFail(lError.Message());
    }
  }

  const QStringList lProgramFiles = GetPortableFileList();
  const QStringList lSettingsFiles = GetPortableSettingsFileList();
  const Ref<IQivProgressControl> lProgress = CreateProgressControl(
      0x080B,
      TProgressDialogStrings::Create(ResStr("Creating portable installation"), ResStr("Copying files"), QString(),
                                     ResStr("Files"), QString()),
      nullptr);
  lProgress->SetMax(static_cast<int32_t>(lProgramFiles.size() + lSettingsFiles.size() + 2));
  lProgress->Show();
  lProgress->StepIt(1, ResStr("Copying files"), QString());
  QString lSettingsFolder = QFileInfo(XMLFileName()).path();
  // Without a settings file name there is no folder to derive from it, so the settings files are
  // looked up in the application data folder.
  if (XMLFileName().isEmpty())
    lSettingsFolder = TPath::GetAppDataPath(TPath::ApplicationTitle(), false, false);
  QString lError;
  const bool lCopied = PortableCopy::CopyInstallation(lProgramFiles, lSettingsFiles, lSettingsFolder, lDestination,
                                                      lProgress.get(), lError);
  if (lCopied) {
    AdjustPortableInstance(lDestination);
    lProgress->StepIt(1, ResStr("Copying files"), QString());
  }
  lProgress->Close();
  // lFail stores the message and returns false, so this one expression covers success, a failed
  // copy and a cancelled one.
  return lCopied || lFail(lError);
}

QStringList TGlobalOptions::GetPortableSettingsFileList()
{
  QStringList lNames = TQIVDiskSpaceGlobalOptions::GetPortableSettingsFileList();
  lNames << cFileSearchSettings << cGlobalSearchSettings;
  return lNames;
}

void TGlobalOptions::AdjustPortableInstance(const QString& pBasePath)
{
  TQIVDiskSpaceGlobalOptions::AdjustPortableInstance(pBasePath);
  // The copy keeps the bare file name of the current settings, so that name is looked up in
  // pBasePath. It is empty when the settings have no file, and then there is nothing to adjust.
  const QString lName = QFileInfo(XMLFileName()).fileName();
  // Only a settings file of our own is changed (a kept file of another user stays as it is).
  if (lName.isEmpty() || !PortableCopy::IsOwnRegularFile(pBasePath, lName))
    return;
  for (const char* lSetting : cHistorySettings)
    TXMLUtils::ReplaceTagContent(QDir(pBasePath).filePath(lName), QString::fromLatin1(lSetting), QString());
}
