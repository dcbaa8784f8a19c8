#include "targets/remote/Qiv.UserLoginHelper.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Dictionaries.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Dialogs.Input.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "platform/Platform.Errors.h"
#include "settings/Qiv.GlobalOptions.Common.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.h"

#include <atomic>

namespace {

const QChar cLoginKeyTab = u'\t';

QString LoginHelperMSALUser()
{
  return QStringLiteral("auth:MSAL");
}
QString LoginHelperCertificatePrefix()
{
  return QStringLiteral("certificate:");
}

// The target's kind as the sign-in rules tell it apart: the prefix without its colon.
QString LoginPrefixOf(const TURL& pURL)
{
  QString lPrefix = TBaseHierarchicalEnumerator::GetPrefixFromUrl(pURL);
  if (lPrefix.endsWith(u':'))
    lPrefix.chop(1);
  return lPrefix;
}

QString DefaultLoginKey(const TURL& pURL)
{
  return TUserLoginHelper::LoginKey(TUserLoginHelper::DefaultLogonUser(), pURL.Protocol, pURL.Host);
}

QString GoogleDriveLoginKey()
{
  return TUserLoginHelper::DefaultLogonUser() + cLoginKeyTab + QStringLiteral("gdrive");
}

// "user TAB password" into its two parts, split at the first TAB.
void SplitUserAndPassword(const QString& pValue, QString& pUser, QString& pPassword)
{
  const qsizetype lTab = pValue.indexOf(cLoginKeyTab);
  pUser = lTab < 0 ? pValue : pValue.left(lTab);
  pPassword = lTab < 0 ? QString() : pValue.mid(lTab + 1);
}

// The process's temporary store, published once (compare and swap).
std::atomic<TLoginStore*> gTempLogins{nullptr};

} // namespace

QString TUserLoginHelper::LoginKey(const QString& pUser, const QString& pProtocol, const QString& pHost)
{
  return pUser + cLoginKeyTab + pProtocol + cLoginKeyTab + pHost;
}

bool TUserLoginHelper::IsGoogleDrive(const TURL& pURL)
{
  return LoginPrefixOf(pURL).compare(QStringLiteral("gdrive"), Qt::CaseInsensitive) == 0;
}

Ref<TLoginStore> TUserLoginHelper::GetTempLogins()
{
  if (TLoginStore* lKnown = gTempLogins.load(std::memory_order_acquire))
    return Ref<TLoginStore>(lKnown);
  Ref<TLoginStore> lNew = Make<TConcurrentDictionary<QString, QString>>();
  TLoginStore* lExpected = nullptr;
  if (gTempLogins.compare_exchange_strong(lExpected, lNew.get(), std::memory_order_acq_rel)) {
    lNew->AddRef(); // the process-wide reference, held until the process ends
    return lNew;
  }
  return Ref<TLoginStore>(lExpected); // another thread published first; lNew goes
}

Ref<TLoginStore> TUserLoginHelper::GetPermanentLogins()
{
  return Ref<TLoginStore>(TQIVDiskSpaceGlobalOptions::Instance()->UserLogins());
}

void TUserLoginHelper::Authenticate(TURL& pURL, bool pIgnoreStoredValues)
{
  if (pURL.Host.isEmpty())
    return; // nothing to sign in to
  if (!pIgnoreStoredValues && !pURL.Username.isEmpty() && !pURL.Password.isEmpty())
    return;
  const QStringList lArguments = TQivCommandLineParser::ProcessArguments();
  if (pURL.Username.isEmpty())
    pURL.Username = TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("USERNAME"), lArguments);
  if (pURL.Username.startsWith(LoginHelperCertificatePrefix()) && !pIgnoreStoredValues && pURL.Password.isEmpty() &&
      !TQivCommandLineParser::FindSwitch(QStringLiteral("PASSWORD"), lArguments))
    return; // a certificate needs no password
  if (pURL.Username.startsWith(LoginHelperMSALUser())) {
    if (!pIgnoreStoredValues)
      return;
    pURL.Username.clear();
  }
  if (pURL.Password.isEmpty())
    pURL.Password = TQivCommandLineParser::CommandLinePassword(lArguments);
  if (!pIgnoreStoredValues && !pURL.Username.isEmpty() && !pURL.Password.isEmpty())
    return;
  // With pIgnoreStoredValues both lookups still run: they pre-fill the dialog.
  if (TryGetPasswordAndUser(pURL, GetTempLogins()) && !pIgnoreStoredValues)
    return;
  if (TryGetPasswordAndUser(pURL, GetPermanentLogins()) && !pIgnoreStoredValues)
    return;
  if (TQIVCommonGlobalOptions::SilentMode() &&
      !TQivCommandLineParser::FindSwitch(QStringLiteral("ShowAuthGui"), lArguments)) {
    if (pIgnoreStoredValues || LoginPrefixOf(pURL).compare(QStringLiteral("sharepoint"), Qt::CaseInsensitive) != 0)
      throw EOSError::CreateFromCode(ERROR_NOT_AUTHENTICATED);
    pURL.Username = LoginHelperMSALUser(); // the first SharePoint attempt signs in without a password
    return;
  }
  AskUser(pURL);
}

void TUserLoginHelper::Authenticate(const QString& pProtocol, const QString& pHost, QString& pUserName,
                                    QString& pPassword, bool pIgnoreStoredValues)
{
  TURL lURL = TURL::Construct(pHost, QString(), 0, pProtocol, pUserName, pPassword, QString());
  Authenticate(lURL, pIgnoreStoredValues);
  pUserName = lURL.Username;
  pPassword = lURL.Password;
}

void TUserLoginHelper::AskUser(TURL& pURL)
{
  TInputQuerySettings lSettings = TInputQuerySettings::Create(Format(ResStr("Login to: %s"), {pURL.Host}), QString());
  lSettings.User = pURL.Username;
  lSettings.Password = pURL.Password;
  lSettings.Persist = true;
  if (pURL.Protocol.compare(QStringLiteral("s3"), Qt::CaseInsensitive) == 0 ||
      pURL.Protocol.compare(QStringLiteral("s3c"), Qt::CaseInsensitive) == 0) {
    lSettings.UserPrompt = ResStr("Access Key");
    lSettings.PwdPrompt = ResStr("Secret Access Key");
  } else if (pURL.Protocol.compare(QStringLiteral("azureblob"), Qt::CaseInsensitive) == 0) {
    lSettings.UserPrompt = ResStr("Storage account name");
    lSettings.PwdPrompt = ResStr("Access Key");
  }
  bool lAnswered;
  if (LoginPrefixOf(pURL).compare(QStringLiteral("sharepoint"), Qt::CaseInsensitive) == 0) {
    lSettings.UserPrompt = ResStr("Username or path to certificate");
    lAnswered = TInputQuery::Certificate(lSettings);
  } else
    lAnswered = TInputQuery::Credentials(lSettings);
  if (!lAnswered) {
    TInputQuery::WipeText(lSettings.Password);
    throw EOSError::CreateFromCode(ERROR_CANCELLED);
  }
  pURL.Username = lSettings.User;
  pURL.Password = pURL.Username.startsWith(LoginHelperMSALUser()) ? QStringLiteral("empty") : lSettings.Password;
  TInputQuery::WipeText(lSettings.Password);
  StoreCredentials(pURL, lSettings.Persist);
}

bool TUserLoginHelper::TryGetStoredPassword(const QString& pUser, const QString& pProtocol, const QString& pHost,
                                            QString& pPassword)
{
  if (pUser.isEmpty())
    return false;
  const QString lKey = LoginKey(pUser, pProtocol, pHost);
  if (GetTempLogins()->TryGetValue(lKey, pPassword))
    return true;
  try {
    return GetPermanentLogins()->TryGetValue(lKey, pPassword);
  } catch (const EInvalidOperation&) {
    return false; // no settings object
  }
}

bool TUserLoginHelper::TryGetPasswordAndUser(TURL& pURL, const Ref<TLoginStore>& pFromStore)
{
  const Ref<TLoginStore> lStore = pFromStore ? pFromStore : GetTempLogins();
  QString lValue;
  if (!pURL.Username.isEmpty()) {
    if (!lStore->TryGetValue(LoginKey(pURL.Username, pURL.Protocol, pURL.Host), lValue))
      return false;
    pURL.Password = lValue;
    return true;
  }
  if (IsGoogleDrive(pURL)) {
    if (lStore->TryGetValue(GoogleDriveLoginKey(), lValue)) {
      pURL.Username = DefaultLogonUser();
      pURL.Password = lValue;
      return true;
    }
  }
  if (lStore->TryGetValue(DefaultLoginKey(pURL), lValue)) {
    SplitUserAndPassword(lValue, pURL.Username, pURL.Password);
    return true;
  }
  // Any user's login for this protocol and host, or for every host of the protocol. A
  // login of another protocol on the same host is another account and never applies.
  const QString lExactEnd = cLoginKeyTab + pURL.Protocol + cLoginKeyTab + pURL.Host;
  const QString lWildcardEnd = cLoginKeyTab + pURL.Protocol + cLoginKeyTab + u'*';
  const QString lPlaceholderStart = DefaultLogonUser() + cLoginKeyTab;
  bool lFound = false;
  const Ref<IEnumerator<TPair<QString, QString>>> lEntries = lStore->GetEnumerator();
  while (lEntries->MoveNext()) {
    const TPair<QString, QString> lEntry = lEntries->GetCurrent();
    if (!lEntry.Key.endsWith(lExactEnd) && !lEntry.Key.endsWith(lWildcardEnd))
      continue;
    if (lEntry.Key.startsWith(lPlaceholderStart))
      SplitUserAndPassword(lEntry.Value, pURL.Username, pURL.Password);
    else if (lEntry.Key.startsWith(LoginHelperMSALUser())) {
      pURL.Username = LoginHelperMSALUser();
      pURL.Password.clear();
    } else {
      pURL.Username = lEntry.Key.left(lEntry.Key.indexOf(cLoginKeyTab));
      pURL.Password = lEntry.Value;
    }
    lFound = true;
    if (lEntry.Key.endsWith(lExactEnd))
      break;
  }
  return lFound;
}

void TUserLoginHelper::StoreCredentials(const TURL& pURL, bool pPermanent)
{
  const Ref<TLoginStore> lTemp = GetTempLogins();
  if (IsGoogleDrive(pURL)) {
    if (pPermanent) {
      GetPermanentLogins()->AddOrSetValue(GoogleDriveLoginKey(), pURL.Password);
      lTemp->Remove(GoogleDriveLoginKey());
    } else
      lTemp->AddOrSetValue(GoogleDriveLoginKey(), pURL.Password);
    return;
  }
  if (pURL.Username.isEmpty())
    throw EInvalidArgumentValue(ResStr("To store credentials, a username is required."));
  const QString lLoginKey = LoginKey(pURL.Username, pURL.Protocol, pURL.Host);
  const QString lDefaultKey = DefaultLoginKey(pURL);
  const QString lDefaultValue = pURL.Username + cLoginKeyTab + pURL.Password;
  const Ref<TLoginStore> lTarget = pPermanent ? GetPermanentLogins() : lTemp;
  lTarget->AddOrSetValue(lLoginKey, pURL.Password);
  lTarget->AddOrSetValue(lDefaultKey, lDefaultValue);
  if (pPermanent) {
    lTemp->Remove(lLoginKey);
    lTemp->Remove(lDefaultKey);
  }
}

bool TUserLoginHelper::TryRemoveGoogleDriveLogin(const Ref<TLoginStore>& pFromStore)
{
  TURL lURL;
  if (!TURL::TryParse(QStringLiteral("gdrive://"), lURL))
    return false;
  if (!TryGetPasswordAndUser(lURL, pFromStore))
    return false;
  (pFromStore ? pFromStore : GetTempLogins())->Remove(GoogleDriveLoginKey());
  return true;
}
