#include "search/settings/Search.SettingsFiles.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/files/Qiv.IO.AtPath.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Product.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/persistence/Qiv.GlobalOptions.Walkers.h"
#include "core/xml/Qiv.XMLOptionsReaderWriter.h"
#include "core/xml/Qiv.XMLUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Files.h"

#include <QIODevice>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Attempts at a free name of a scheduled file while other writers take the names found free.
constexpr int cScheduledNameAttempts = 100;
// Group and others may neither write a settings file nor the folder it is made in.
constexpr mode_t cForeignWriteBits = S_IWGRP | S_IWOTH;

// The document of a saved or scheduled file, as TFileSearchOptions::WriteOptions writes
// it into a new file (the same document element), with the caller's sections after it.
QByteArray SearchSettingsDocument(TFileSearchOptions& pOptions, const TSearchSettingsSectionWriter& pAlsoWrite)
{
  const Ref<TXMLOptionsReaderWriter> lStore =
      Make<TXMLOptionsReaderWriter>(QString(), QStringLiteral("TFileSearchOptions"), false, true, 0, true);
  WritePublishedProperties(&pOptions, lStore.get(), QString());
  if (pAlsoWrite)
    pAlsoWrite(*lStore);
  return lStore->GetXMLBytes();
}

// Gives the file exactly the owner's read and write bits, writes all of pContent and syncs
// it: 0, or the errno of the step that failed.
int WritePrivateSettingsFile(int pFile, const QByteArray& pContent)
{
  if (::fchmod(pFile, S_IRUSR | S_IWUSR) != 0)
    return errno;
  for (qsizetype lDone = 0; lDone < pContent.size();) {
    const ssize_t lWritten = ::write(pFile, pContent.constData() + lDone, size_t(pContent.size() - lDone));
    if (lWritten < 0 && errno == EINTR)
      continue;
    if (lWritten <= 0)
      return lWritten < 0 ? errno : ENOSPC;
    lDone += lWritten;
  }
  return ::fdatasync(pFile) != 0 ? errno : 0;
}

QString SettingsFileErrnoText(int pErrno)
{
  return SystemErrorText(SetLastErrorFromErrno(pErrno ? pErrno : EIO));
}

[[noreturn]] void RaiseSettingsFileWriteError(const QString& pFileName, int pErrno)
{
  const uint32_t lCode = SetLastErrorFromErrno(pErrno ? pErrno : EIO);
  throw EOSError(QStringLiteral("Cannot write \"%1\": %2").arg(pFileName, SystemErrorText(lCode)), lCode);
}

// Removes the file pFile was opened on, when the name still names it.
void RemoveUnfinishedSettingsFile(int pFile, int pDir, const char* pName)
{
  if (IsFileNamed(pFile, pDir, pName))
    ::unlinkat(pDir, pName, 0);
}

// Why the folder of scheduled files is not used; empty when pFolder (opened without
// following a link) is a folder of this user that group and others cannot write.
QString ScheduledFolderRefusal(int pFolder, const QString& pFolderName)
{
  struct stat lStat;
  if (::fstat(pFolder, &lStat) != 0)
    return SettingsFileErrnoText(errno);
  if (lStat.st_uid != ::geteuid())
    return Format(ResStr("The folder \"%s\" belongs to another user."), {pFolderName});
  if (lStat.st_mode & cForeignWriteBits)
    return Format(ResStr("Group or others can write to the folder \"%s\"."), {pFolderName});
  return QString();
}

// The folder of scheduled files, made when missing (0700) and opened without following a
// link; pReason says why when it cannot be used (the descriptor is then -1).
int OpenScheduledSearchFolder(const QString& pFolder, QString& pReason)
{
  const auto lLinkOr = [&pFolder](const QString& pOtherwise) {
    struct stat lNamed;
    const TAtPath lAt(pFolder);
    if (lAt.Error() == 0 && ::fstatat(lAt.Dir(), lAt.Name(), &lNamed, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(lNamed.st_mode))
      return Format(ResStr("The folder \"%s\" is a symbolic link."), {pFolder});
    return pOtherwise;
  };
  try {
    TPath::ForceDirectories(pFolder, S_IRWXU);
  } catch (const EOSError& E) {
    pReason = lLinkOr(E.Message());
    return -1;
  }
  const TAtPath lAt(pFolder);
  if (lAt.Error() != 0) {
    pReason = SettingsFileErrnoText(lAt.Error());
    return -1;
  }
  TDescriptor lFolder(::openat(lAt.Dir(), lAt.Name(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (lFolder.Get() < 0) {
    pReason = lLinkOr(SettingsFileErrnoText(errno));
    return -1;
  }
  pReason = ScheduledFolderRefusal(lFolder.Get(), pFolder);
  return pReason.isEmpty() ? lFolder.Release() : -1;
}

// Keeps the settings file name of the settings object: restored when the object goes.
class TKeptSearchSettingsFileName
{
public:
  explicit TKeptSearchSettingsFileName(TFileSearchOptions& pOptions)
      : fOptions(pOptions)
      , fXMLFileName(pOptions.XMLFileName)
  {
  }
  ~TKeptSearchSettingsFileName() { fOptions.XMLFileName = fXMLFileName; }
  TKeptSearchSettingsFileName(const TKeptSearchSettingsFileName&) = delete;
  TKeptSearchSettingsFileName& operator=(const TKeptSearchSettingsFileName&) = delete;

private:
  TFileSearchOptions& fOptions;
  const QString fXMLFileName;
};

// A private copy of bytes read from an archive: a new file 0600 in the user's temporary
// folder, removed when the object goes.
class TPrivateSearchSettingsCopy
{
public:
  explicit TPrivateSearchSettingsCopy(const QByteArray& pContent)
      : fPath(TTemporaryFiles::Get(QStringLiteral("xml")))
  {
    const TAtPath lAt(fPath);
    if (lAt.Error() != 0)
      RaiseSettingsFileWriteError(fPath, lAt.Error());
    TDescriptor lFile(::openat(lAt.Dir(), lAt.Name(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                               S_IRUSR | S_IWUSR));
    if (lFile.Get() < 0)
      RaiseSettingsFileWriteError(fPath, errno);
    fCreated = true;
    int lError = WritePrivateSettingsFile(lFile.Get(), pContent);
    if (lError == 0)
      lError = lFile.Close();
    if (lError != 0)
      RaiseSettingsFileWriteError(fPath, lError);
  }
  ~TPrivateSearchSettingsCopy()
  {
    if (fCreated)
      TFile::TryDelete(fPath, false);
  }
  TPrivateSearchSettingsCopy(const TPrivateSearchSettingsCopy&) = delete;
  TPrivateSearchSettingsCopy& operator=(const TPrivateSearchSettingsCopy&) = delete;

  const QString& Path() const { return fPath; }

private:
  QString fPath;
  bool fCreated = false;
};

// The bytes of the archive's entry "FileSearchOptions.xml" (its name without folders, any
// letter case; the first in archive order), at most a settings file's size.
QByteArray ReadSearchSettingsZipEntry(const QString& pZipPath)
{
  const QString lWanted = TFileSearchOptions::SettingsFileName();
  QString lCause;
  try {
    for (const QString& lName : ZipEntryNames(pZipPath)) {
      if (lName.mid(lName.lastIndexOf(QLatin1Char('/')) + 1).compare(lWanted, Qt::CaseInsensitive) != 0)
        continue;
      const std::unique_ptr<QIODevice> lEntry = OpenZipEntry(pZipPath, lName);
      if (!lEntry)
        break;
      constexpr qint64 cChunk = 65536;
      QByteArray lContent;
      for (;;) {
        const qsizetype lHeld = lContent.size();
        lContent.resize(lHeld + cChunk);
        const qint64 lRead = lEntry->read(lContent.data() + lHeld, cChunk);
        lContent.resize(lHeld + std::max<qint64>(lRead, 0));
        if (lRead < 0) {
          lCause = lEntry->errorString();
          break;
        }
        if (lContent.size() > TXMLUtils::cMaxSettingsFileSize) {
          lCause = SystemErrorText(ERROR_FILE_TOO_LARGE) + QStringLiteral(" \"") + lName + QLatin1Char('"');
          break;
        }
        if (lRead == 0)
          return lContent;
      }
      break;
    }
  } catch (const EOSError& E) {
    lCause = E.Message();
  } catch (const EZipException& E) {
    lCause = E.Message();
  }
  QString lMessage = Format(ResStr("Import search options from file \"%s\" failed. No matching file named \"%s\" "
                                   "found in the given zip archive."),
                            {pZipPath, lWanted});
  if (!lCause.isEmpty())
    lMessage += QStringLiteral("\r\n") + lCause;
  throw ESearchSettingsFileError(lMessage);
}

// Without a window: a fresh settings object reads the file, and pInto takes it over whole.
bool ReadWholeSearchSettingsFile(TFileSearchOptions& pInto, const QString& pXMLFileName)
{
  const Ref<TFileSearchOptions> lLoaded = Make<TFileSearchOptions>();
  if (!lLoaded->ReadOptions(pXMLFileName))
    return false;
  pInto.Assign(*lLoaded);
  return true;
}

} // namespace

QString ScheduledSearchOptionsFolder()
{
  const QString lProduct =
      TPath::GetProductPathForSpecialFolder(SF_APPDATA, QStringLiteral("APPLICATION.TITLE"), false);
  if (lProduct.isEmpty())
    throw EOSError::CreateFromCodeWithInfo(ERROR_PATH_NOT_FOUND, ShellFolderName(SF_APPDATA));
  return TPath::Combine(lProduct, ScheduledSearchOptionsFolderName());
}

QString ScheduleSearchOptions(TFileSearchOptions& pOptions, const TSearchSettingsSectionWriter& pAlsoWrite)
{
  QString lTried;
  const auto lFailure = [&lTried](const QString& pReason) {
    return ESearchSettingsFileError(
        FillPlaceholders(ResStr("Current search settings could not be written to: \"{0}\""), lTried) +
        QStringLiteral("\r\n") + pReason);
  };
  const QByteArray lDocument = SearchSettingsDocument(pOptions, pAlsoWrite);
  QString lFolderName;
  try {
    lFolderName = ScheduledSearchOptionsFolder();
  } catch (const EOSError& E) {
    throw lFailure(E.Message());
  }
  QString lReason;
  const TDescriptor lFolder(OpenScheduledSearchFolder(lFolderName, lReason));
  if (lFolder.Get() < 0)
    throw lFailure(lReason);
  for (int lAttempt = 0; lAttempt < cScheduledNameAttempts; ++lAttempt) {
    try {
      lTried = TPath::GetUniqueFileName(ScheduledSearchOptionsFileName(), lFolderName);
    } catch (const EArgumentException& E) {
      throw lFailure(E.Message());
    }
    const QByteArray lName = EncodeFileName(TPath::ExtractFileName(lTried));
    TDescriptor lFile(::openat(lFolder.Get(), lName.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (lFile.Get() < 0 && errno == EEXIST)
      continue; // taken since the name was found free
    if (lFile.Get() < 0)
      throw lFailure(SettingsFileErrnoText(errno));
    int lError = WritePrivateSettingsFile(lFile.Get(), lDocument);
    if (lError != 0)
      RemoveUnfinishedSettingsFile(lFile.Get(), lFolder.Get(), lName.constData());
    else if ((lError = lFile.Close()) != 0)
      ::unlinkat(lFolder.Get(), lName.constData(), 0); // the folder is this user's alone
    if (lError != 0)
      throw lFailure(SettingsFileErrnoText(lError));
    return lTried;
  }
  throw lFailure(SystemErrorText(ERROR_FILE_EXISTS));
}

void SaveSearchOptionsToFile(TFileSearchOptions& pOptions, const QString& pFileName,
                             const TSearchSettingsSectionWriter& pAlsoWrite)
{
  const QByteArray lDocument = SearchSettingsDocument(pOptions, pAlsoWrite);
  {
    const TAtPath lAt(pFileName);
    if (lAt.Error() != 0)
      RaiseSettingsFileWriteError(pFileName, lAt.Error());
    struct stat lNamed;
    if (::fstatat(lAt.Dir(), lAt.Name(), &lNamed, AT_SYMLINK_NOFOLLOW) == 0) {
      if (S_ISDIR(lNamed.st_mode))
        RaiseSettingsFileWriteError(pFileName, EISDIR);
      if (!S_ISREG(lNamed.st_mode) && !S_ISLNK(lNamed.st_mode))
        RaiseSettingsFileWriteError(pFileName, EOPNOTSUPP);
    } else if (errno != ENOENT) {
      RaiseSettingsFileWriteError(pFileName, errno);
    }
  }
  // Written beside the name and renamed over it: a link at the name is replaced, and a
  // failed save leaves the former file.
  TReportFile lFile(pFileName, TReportFile::TKind::Replace);
  lFile.SetPermissions(S_IRUSR | S_IWUSR);
  lFile.Write(lDocument.constData(), lDocument.size());
  lFile.Commit();
}

void LoadSearchOptionsFromFile(const QString& pFileName, TFileSearchOptions& pOptions,
                               const TSearchSettingsFileReader& pRead)
{
  const TKeptSearchSettingsFileName lKeptFileName(pOptions);
  if (!TFile::Exists(pFileName))
    throw EOSError::CreateFromCodeWithInfo(ERROR_FILE_NOT_FOUND, pFileName);
  const auto lRead = [&](const QString& pXMLFileName) {
    return pRead ? pRead(pXMLFileName) : ReadWholeSearchSettingsFile(pOptions, pXMLFileName);
  };
  bool lLoaded = false;
  if (IsValidZipFile(pFileName)) {
    const TPrivateSearchSettingsCopy lCopy(ReadSearchSettingsZipEntry(pFileName));
    lLoaded = lRead(lCopy.Path());
  } else {
    lLoaded = lRead(pFileName);
  }
  if (!lLoaded)
    throw ESearchSettingsFileError(
        Format(ResStr("Import options from file \"%s\" failed."), {pFileName}) + QStringLiteral("\r\n") +
        Format(ResStr("The given file contains no %s options."), {TProductInfo::ProductName()}));
}

void CheckUnattendedOptionsFile(const QString& pFileName, uid_t pUser)
{
  const auto lRefusal = [&pFileName](const QString& pReason) {
    return ESearchSettingsFileError(
        Format(ResStr("The search settings file \"%s\" is not used for an unattended run: %s"), {pFileName, pReason}));
  };
  const TAtPath lAt(pFileName);
  if (lAt.Error() != 0)
    throw lRefusal(SettingsFileErrnoText(lAt.Error()));
  struct stat lStat;
  if (::fstatat(lAt.Dir(), lAt.Name(), &lStat, AT_SYMLINK_NOFOLLOW) != 0)
    throw lRefusal(SettingsFileErrnoText(errno));
  if (S_ISLNK(lStat.st_mode)) {
    if (lStat.st_uid != pUser)
      throw lRefusal(ResStr("it is a symbolic link of another user."));
    if (::fstatat(lAt.Dir(), lAt.Name(), &lStat, 0) != 0)
      throw lRefusal(SettingsFileErrnoText(errno));
  }
  if (!S_ISREG(lStat.st_mode))
    throw lRefusal(ResStr("it is no regular file."));
  if (lStat.st_uid != pUser)
    throw lRefusal(ResStr("it belongs to another user."));
  if (lStat.st_mode & cForeignWriteBits)
    throw lRefusal(ResStr("group or others can write to it."));
}
