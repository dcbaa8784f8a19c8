#include "targets/smb/Qiv.SMB.Client.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "core/net/Qiv.Net.HTTP.Client.h"
#include "core/threading/Qiv.SysUtils.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.Libraries.h"
#include "platform/Platform.Logon.h"
#include "targets/remote/Qiv.UserLoginHelper.h"

#include <QHash>
#include <QUrl>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <libsmbclient.h>
#include <mutex>
#include <sys/stat.h>

namespace {

// The entry points of libsmbclient this program uses, with the library's own signatures.
// The program does not link the library: with Samba's, Kerberos' and the directory
// client's libraries it brings, it is some 15 MB of resident memory from the start, so it
// is loaded when a run first opens a session.
struct TSmbClientLibrary
{
  decltype(&::smbc_new_context) NewContext = nullptr;
  decltype(&::smbc_free_context) FreeContext = nullptr;
  decltype(&::smbc_init_context) InitContext = nullptr;
  decltype(&::smbc_setDebug) SetDebug = nullptr;
  decltype(&::smbc_setTimeout) SetTimeout = nullptr;
  decltype(&::smbc_setPort) SetPort = nullptr;
  decltype(&::smbc_setOptionUseKerberos) SetOptionUseKerberos = nullptr;
  decltype(&::smbc_setOptionFallbackAfterKerberos) SetOptionFallbackAfterKerberos = nullptr;
  decltype(&::smbc_setOptionNoAutoAnonymousLogin) SetOptionNoAutoAnonymousLogin = nullptr;
  decltype(&::smbc_setFunctionAuthDataWithContext) SetFunctionAuthDataWithContext = nullptr;
  decltype(&::smbc_getFunctionOpendir) GetFunctionOpendir = nullptr;
  decltype(&::smbc_getFunctionReaddir) GetFunctionReaddir = nullptr;
  decltype(&::smbc_getFunctionReaddirPlus2) GetFunctionReaddirPlus2 = nullptr;
  decltype(&::smbc_getFunctionClosedir) GetFunctionClosedir = nullptr;
};

// The process's libsmbclient, loaded on the first call from any thread; raises an EOSError
// with the loader's reason when it cannot be (every later call answers the same).
const TSmbClientLibrary& SmbClient()
{
  static const TLoadedLibrary<TSmbClientLibrary>* const sLoaded = LoadLibraryTable<TSmbClientLibrary>(
      KORVALIN_SMBCLIENT_SONAME, [](void* pHandle, TSmbClientLibrary& pTable, QString& pError) {
        return ResolveLibraryEntry(pHandle, "smbc_new_context", pTable.NewContext, pError) &&
               ResolveLibraryEntry(pHandle, "smbc_free_context", pTable.FreeContext, pError) &&
               ResolveLibraryEntry(pHandle, "smbc_init_context", pTable.InitContext, pError) &&
               ResolveLibraryEntry(pHandle, "smbc_setDebug", pTable.SetDebug, pError) &&
               ResolveLibraryEntry(pHandle, "smbc_setTimeout", pTable.SetTimeout, pError) &&
               ResolveLibraryEntry(pHandle, "smbc_setPort", pTable.SetPort, pError) &&
               ResolveLibraryEntry(pHandle, "smbc_setOptionUseKerberos", pTable.SetOptionUseKerberos, pError) &&
               ResolveLibraryEntry(pHandle, "smbc_setOptionFallbackAfterKerberos",
                                   pTable.SetOptionFallbackAfterKerberos, pError) &&
               ResolveLibraryEntry(pHandle, "smbc_setOptionNoAutoAnonymousLogin", pTable.SetOptionNoAutoAnonymousLogin,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "smbc_setFunctionAuthDataWithContext",
                                   pTable.SetFunctionAuthDataWithContext, pError) &&
               ResolveLibraryEntry(pHandle, "smbc_getFunctionOpendir", pTable.GetFunctionOpendir, pError) &&
               ResolveLibraryEntry(pHandle, "smbc_getFunctionReaddir", pTable.GetFunctionReaddir, pError) &&
               ResolveLibraryEntry(pHandle, "smbc_getFunctionReaddirPlus2", pTable.GetFunctionReaddirPlus2, pError) &&
               ResolveLibraryEntry(pHandle, "smbc_getFunctionClosedir", pTable.GetFunctionClosedir, pError);
      });
  if (!sLoaded->Complete)
    throw EOSError(QStringLiteral("The SMB client library cannot be loaded: %1").arg(sLoaded->Error),
                   ERROR_MOD_NOT_FOUND);
  return sLoaded->Table;
}

// The library keeps its configuration and its stack of temporary memory frames for the
// whole process (this build offers no way to keep them per thread), so one thread at a
// time calls it, on any context: making and releasing contexts and every listing.
std::mutex sLibraryLock;

std::mutex sSettingsLock;
TSmbSettings sSettings;    // guarded by sSettingsLock
bool sSettingsSet = false; // guarded by sSettingsLock; else the program's settings count

std::mutex sCredentialsLock;
QHash<QString, TSmbCredentials>& Credentials() // guarded by sCredentialsLock
{
  static QHash<QString, TSmbCredentials> sCredentials;
  return sCredentials;
}

// Copies pText into the library's buffer of pLength bytes, always ending it.
void CopyOut(const QByteArray& pText, char* pBuffer, int pLength)
{
  if (pLength <= 0)
    return;
  const int lCount = std::min<int>(static_cast<int>(pText.size()), pLength - 1);
  std::memcpy(pBuffer, pText.constData(), static_cast<size_t>(lCount));
  pBuffer[lCount] = '\0';
}

// The library asks for the account of a server here; the answer comes from memory only.
void Authenticate(SMBCCTX*, const char* pServer, const char*, char* pWorkgroup, int pWorkgroupLength, char* pUser,
                  int pUserLength, char* pPassword, int pPasswordLength)
{
  TSmbCredentials lAccount = TSmbCredentialStore::Get(QString::fromUtf8(pServer));
  if (lAccount.IsEmpty()) {
    // Guest: no user, no password; the workgroup the library proposes stays.
    CopyOut(QByteArray(), pUser, pUserLength);
    CopyOut(QByteArray(), pPassword, pPasswordLength);
    return;
  }
  if (!lAccount.Domain.isEmpty())
    CopyOut(lAccount.Domain.toUtf8(), pWorkgroup, pWorkgroupLength);
  CopyOut(lAccount.User.toUtf8(), pUser, pUserLength);
  CopyOut(lAccount.Password, pPassword, pPasswordLength);
}

TQivFileTime FromTimespec(const timespec& pTime)
{
  if (pTime.tv_sec == 0 && pTime.tv_nsec == 0)
    return TQivFileTime();
  return TQivFileTime::FromUnixTime(pTime.tv_sec, static_cast<uint32_t>(pTime.tv_nsec));
}

TSmbEntry::TKind KindOfShare(unsigned pType)
{
  switch (pType) {
  case SMBC_FILE_SHARE: return TSmbEntry::skDiskShare;
  case SMBC_PRINTER_SHARE: return TSmbEntry::skPrinterShare;
  case SMBC_COMMS_SHARE: return TSmbEntry::skDeviceShare;
  case SMBC_IPC_SHARE: return TSmbEntry::skIpcShare;
  default: return TSmbEntry::skOther;
  }
}

} // namespace

TSmbSettings TSmbSettings::Current()
{
  {
    std::lock_guard lGuard(sSettingsLock);
    if (sSettingsSet)
      return sSettings;
  }
  // The port of the program's settings; one that is no port keeps the default.
  TSmbSettings lSettings;
  const int lPort = TNetSettings::Current()->SmbPort;
  if (lPort > 0 && lPort <= 65535)
    lSettings.Port = static_cast<uint16_t>(lPort);
  return lSettings;
}

void TSmbSettings::SetCurrent(const TSmbSettings& pSettings)
{
  std::lock_guard lGuard(sSettingsLock);
  sSettings = pSettings;
  sSettingsSet = true;
}

void TSmbSettings::UseProgramSettings()
{
  std::lock_guard lGuard(sSettingsLock);
  sSettings = TSmbSettings();
  sSettingsSet = false;
}

TSmbCredentials::TSmbCredentials(QString pUser, QString pDomain, const QByteArray& pPassword)
    : User(std::move(pUser))
    , Domain(std::move(pDomain))
    , Password(pPassword.constData(), pPassword.size())
{
}

TSmbCredentials::TSmbCredentials(const TSmbCredentials& pOther)
    : User(pOther.User)
    , Domain(pOther.Domain)
    , Password(pOther.Password.constData(), pOther.Password.size())
{
}

TSmbCredentials& TSmbCredentials::operator=(const TSmbCredentials& pOther)
{
  if (this != &pOther) {
    WipeSecret(Password);
    User = pOther.User;
    Domain = pOther.Domain;
    Password = QByteArray(pOther.Password.constData(), pOther.Password.size());
  }
  return *this;
}

TSmbCredentials::~TSmbCredentials()
{
  WipeSecret(Password);
}

void TSmbCredentialStore::Set(const QString& pServer, const TSmbCredentials& pCredentials)
{
  std::lock_guard lGuard(sCredentialsLock);
  Credentials().insert(pServer.toLower(), pCredentials);
}

void TSmbCredentialStore::Remove(const QString& pServer)
{
  std::lock_guard lGuard(sCredentialsLock);
  Credentials().remove(pServer.toLower());
}

TSmbCredentials TSmbCredentialStore::Get(const QString& pServer)
{
  {
    std::lock_guard lGuard(sCredentialsLock);
    const auto lFound = Credentials().constFind(pServer.toLower());
    if (lFound != Credentials().constEnd())
      return *lFound;
  }
  // The account the settings name for the server, with the login store's password.
  for (const QString& lEntry : TNetSettings::Current()->SmbServerAccounts) {
    const qsizetype lEqual = lEntry.indexOf(QLatin1Char('='));
    if (lEqual <= 0 || lEntry.left(lEqual).trimmed().compare(pServer, Qt::CaseInsensitive) != 0)
      continue;
    const QString lAccount = lEntry.mid(lEqual + 1).trimmed();
    const qsizetype lSlash = lAccount.indexOf(QLatin1Char('\\'));
    const QString lUser = lSlash >= 0 ? lAccount.mid(lSlash + 1) : lAccount;
    if (lUser.isEmpty())
      break;
    QString lPassword;
    TUserLoginHelper::TryGetStoredPassword(lAccount, QStringLiteral("smb"), lEntry.left(lEqual).trimmed(), lPassword);
    QByteArray lBytes = lPassword.toUtf8();
    lPassword.fill(QChar(0));
    TSmbCredentials lCredentials(lUser, lSlash >= 0 ? lAccount.left(lSlash) : QString(), lBytes);
    WipeSecret(lBytes);
    return lCredentials;
  }
  return TSmbCredentials();
}

TSmbSession::TSmbSession(const TSmbSettings& pSettings)
    : fSettings(pSettings)
{
  const TSmbClientLibrary& lSmb = SmbClient();
  std::lock_guard lGuard(sLibraryLock);
  fContext = lSmb.NewContext();
  if (!fContext)
    throw EOSError::CreateFromCodeWithPrefix(QStringLiteral("SMB client:"), static_cast<uint32_t>(errno), QString());
  lSmb.SetDebug(fContext, 0);
  lSmb.SetTimeout(fContext, fSettings.TimeOutMs);
  lSmb.SetPort(fContext, fSettings.Port);
  lSmb.SetOptionUseKerberos(fContext, false);
  lSmb.SetOptionFallbackAfterKerberos(fContext, true);
  lSmb.SetOptionNoAutoAnonymousLogin(fContext, false);
  lSmb.SetFunctionAuthDataWithContext(fContext, &Authenticate);
  if (!lSmb.InitContext(fContext)) {
    const int lError = errno;
    lSmb.FreeContext(fContext, 1);
    fContext = nullptr;
    throw EOSError::CreateFromCodeWithPrefix(QStringLiteral("SMB client:"), static_cast<uint32_t>(lError), QString());
  }
}

TSmbSession::~TSmbSession()
{
  std::lock_guard lGuard(sLibraryLock);
  if (fContext) // made through the library, so it is loaded
    SmbClient().FreeContext(fContext, 1);
}

QByteArray TSmbSession::Url(const QString& pServer, const QStringList& pSegments)
{
  QByteArray lUrl = QByteArrayLiteral("smb://") + QUrl::toPercentEncoding(pServer) + '/';
  for (const QString& lSegment : pSegments) {
    if (lSegment.isEmpty())
      continue;
    lUrl += QUrl::toPercentEncoding(lSegment);
    lUrl += '/';
  }
  return lUrl;
}

void TSmbSession::RaiseListError(const QString& pWhat, int pErrorCode, int64_t pElapsedMs) const
{
  // A server that stopped answering shows as a time-out, whatever code the library left.
  if (pErrorCode == ETIMEDOUT || (fSettings.TimeOutMs > 0 && pElapsedMs >= fSettings.TimeOutMs))
    throw EOSError(QStringLiteral("%1: the server did not answer within %2 ms.").arg(pWhat).arg(fSettings.TimeOutMs),
                   ERROR_TIMEOUT);
  throw EOSError::CreateFromCodeWithPrefix(pWhat + QLatin1Char(':'),
                                           WindowsErrorFromErrno(pErrorCode, TErrnoContext::Directory), QString());
}

std::vector<TSmbEntry> TSmbSession::ListShares(const QString& pServer)
{
  const TSmbClientLibrary& lSmb = SmbClient();
  const QByteArray lUrl = Url(pServer, {});
  const QString lWhat = QStringLiteral("Unable to list the shares of \\\\%1").arg(pServer);
  std::vector<TSmbEntry> lShares;
  std::lock_guard lGuard(sLibraryLock);
  const uint64_t lStart = TSystem::TickCount();
  SMBCFILE* lDir = lSmb.GetFunctionOpendir(fContext)(fContext, lUrl.constData());
  if (!lDir)
    RaiseListError(lWhat, errno, static_cast<int64_t>(TSystem::TickCount() - lStart));
  while (const smbc_dirent* lEntry = lSmb.GetFunctionReaddir(fContext)(fContext, lDir)) {
    TSmbEntry lShare;
    lShare.Name = QString::fromUtf8(static_cast<const char*>(lEntry->name));
    lShare.Kind = KindOfShare(lEntry->smbc_type);
    lShare.Comment = QString::fromUtf8(static_cast<const char*>(lEntry->comment));
    lShare.Attributes = 16;
    if (lShare.Kind != TSmbEntry::skOther)
      lShares.push_back(std::move(lShare));
  }
  lSmb.GetFunctionClosedir(fContext)(fContext, lDir);
  TDebugLog::LogDebugMessage(QStringLiteral("TShareEnumerator.QueryShares() was successful. Entries read: %1")
                                 .arg(static_cast<qsizetype>(lShares.size())));
  return lShares;
}

std::vector<TSmbEntry> TSmbSession::ListFolder(const QString& pServer, const QStringList& pSegments)
{
  const TSmbClientLibrary& lSmb = SmbClient();
  const QByteArray lUrl = Url(pServer, pSegments);
  const QString lWhat = QStringLiteral("Unable to list \\\\%1\\%2").arg(pServer, pSegments.join(QLatin1Char('\\')));
  std::vector<TSmbEntry> lItems;
  std::lock_guard lGuard(sLibraryLock);
  const uint64_t lStart = TSystem::TickCount();
  SMBCFILE* lDir = lSmb.GetFunctionOpendir(fContext)(fContext, lUrl.constData());
  if (!lDir)
    RaiseListError(lWhat, errno, static_cast<int64_t>(TSystem::TickCount() - lStart));
  struct stat lStat
  {
  };
  while (const libsmb_file_info* lInfo = lSmb.GetFunctionReaddirPlus2(fContext)(fContext, lDir, &lStat)) {
    const char* lName = lInfo->name;
    if (!lName || std::strcmp(lName, ".") == 0 || std::strcmp(lName, "..") == 0)
      continue;
    TSmbEntry lItem;
    lItem.Name = QString::fromUtf8(lName);
    lItem.Attributes = lInfo->attrs;
    const bool lFolder = (lInfo->attrs & 0x10) != 0 || S_ISDIR(lStat.st_mode);
    lItem.Kind = lFolder ? TSmbEntry::skFolder : TSmbEntry::skFile;
    if (lFolder)
      lItem.Attributes |= 0x10;
    lItem.Size = lFolder ? 0 : static_cast<int64_t>(lInfo->size);
    lItem.LastWrite = FromTimespec(lInfo->mtime_ts);
    lItem.LastAccess = FromTimespec(lInfo->atime_ts);
    lItem.Creation = FromTimespec(lInfo->btime_ts);
    lItems.push_back(std::move(lItem));
  }
  lSmb.GetFunctionClosedir(fContext)(fContext, lDir);
  return lItems;
}
