#include "targets/remote/Qiv.RemoteStorage.Service.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/logging/Qiv.Debug.h"
#include "platform/Platform.Errors.h"
#include "targets/remote/Qiv.UserLoginHelper.h"

// ---- TBaseRemoteStorageService ------------------------------------------------------------

TBaseRemoteStorageService::TBaseRemoteStorageService(const TURL& pBaseURL)
    : fBaseURL(pBaseURL)
{
}

TBaseRemoteStorageService::TBaseRemoteStorageService(const QString& pBasePath)
    : TBaseRemoteStorageService(BaseURLFromPath(pBasePath))
{
}

TBaseRemoteStorageService::TBaseRemoteStorageService(const QVariantList& pArguments)
    : TBaseRemoteStorageService(pArguments.isEmpty() ? QString() : pArguments.first().toString())
{
}

TURL TBaseRemoteStorageService::BaseURLFromPath(const QString& pBasePath)
{
  if (TURL::IsURL(pBasePath))
    return TURL::Create(pBasePath);
  TURL lURL = TURL::Empty();
  lURL.Path = pBasePath;
  lURL.Protocol = QStringLiteral("file");
  return lURL;
}

QByteArray TBaseRemoteStorageService::ReadUploadContent(const QString& pLocalFile)
{
  try {
    return TFile::ReadAllBytes(pLocalFile);
  } catch (const EOSError& lError) {
    if (lError.ErrorCode != ERROR_FILE_TOO_LARGE)
      throw;
    throw EOSError(ResStr("The file is larger than the %1 MB one upload to this target can take: ")
                           .arg(TFile::cReadAllBytesLimit >> 20) +
                       pLocalFile,
                   ERROR_FILE_TOO_LARGE);
  }
}

QString TBaseRemoteStorageService::ShownAddress(const QString& pAddressOrPath)
{
  TURL lURL;
  if (TURL::IsURL(pAddressOrPath) && TURL::TryParse(pAddressOrPath, lURL))
    return ShownAddress(lURL);
  return TLogRedaction::RedactAddress(pAddressOrPath);
}

QString TBaseRemoteStorageService::ShownAddress(const TURL& pURL)
{
  return pURL.AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials, TURLCompareOption::DontEncodePath});
}

TURL TBaseRemoteStorageService::GetBaseURL() const
{
  std::lock_guard lGuard(fBaseURLLock);
  return fBaseURL;
}

void TBaseRemoteStorageService::SetBaseURL(const TURL& pURL)
{
  std::lock_guard lGuard(fBaseURLLock);
  fBaseURL = pURL;
}

TAuthenticationState TBaseRemoteStorageService::GetAuthenticationState()
{
  return fAuthState.load(std::memory_order_acquire);
}

void TBaseRemoteStorageService::ResetAuthentication()
{
  fAuthState.store(TAuthenticationState::None, std::memory_order_release);
}

bool TBaseRemoteStorageService::PerformAnonymousAttempt(const TURL& pURL)
{
  (void)pURL;
  return false;
}

void TBaseRemoteStorageService::RaiseSettledState(TAuthenticationState pState) const
{
  if (pState == TAuthenticationState::Cancelled)
    throw EOSError::CreateFromCode(ERROR_CANCELLED);
  std::lock_guard lGuard(fFailureLock);
  if (fHasFailure)
    throw EOSError(fFailureText, fFailureCode);
  throw EOSError::CreateFromCode(ERROR_NOT_AUTHENTICATED);
}

void TBaseRemoteStorageService::SettleFailure(const EOSError& pError)
{
  if (pError.ErrorCode == ERROR_CANCELLED) {
    fAuthState.store(TAuthenticationState::Cancelled, std::memory_order_release);
    return;
  }
  {
    std::lock_guard lGuard(fFailureLock);
    fHasFailure = true;
    fFailureCode = pError.ErrorCode;
    fFailureText = pError.Message();
  }
  fAuthState.store(TAuthenticationState::Failed, std::memory_order_release);
}

void TBaseRemoteStorageService::Authenticate(bool pSingleAttempt)
{
  TAuthenticationState lState = GetAuthenticationState();
  if (lState == TAuthenticationState::Authenticated)
    return;
  if (lState == TAuthenticationState::Failed || lState == TAuthenticationState::Cancelled)
    RaiseSettledState(lState);
  TWriteLockGuard lGuard(fAuthLock);
  lState = GetAuthenticationState();
  if (lState == TAuthenticationState::Authenticated)
    return; // another thread signed in meanwhile
  if (lState == TAuthenticationState::Failed || lState == TAuthenticationState::Cancelled)
    RaiseSettledState(lState);
  if (lState == TAuthenticationState::Issued)
    throw EInvalidOperation(ResStr("A target should not have to be authenticated twice at the same time."));
  fAuthState.store(TAuthenticationState::Issued, std::memory_order_release);
  try {
    const TURL lURL = GetBaseURL();
    if (lURL.Username.isEmpty() && lURL.Password.isEmpty()) {
      bool lServed = false;
      try {
        lServed = PerformAnonymousAttempt(lURL);
      } catch (const EOSError& lError) {
        SettleFailure(lError);
        throw;
      }
      if (lServed) {
        TDebug::Log(QStringLiteral("RemoteStorageservice: Signed in without a login"));
        fAuthState.store(TAuthenticationState::Authenticated, std::memory_order_release);
        return;
      }
    }
    for (;;) {
      AuthenticationPass();
      lState = GetAuthenticationState();
      if (lState == TAuthenticationState::Cancelled || lState == TAuthenticationState::Authenticated || pSingleAttempt)
        break;
    }
  } catch (const EOSError&) {
    throw; // settled: Failed or Cancelled
  } catch (...) {
    // No outcome of the target's own: nothing is settled, the next call signs in afresh.
    fAuthState.store(TAuthenticationState::None, std::memory_order_release);
    throw;
  }
}

void TBaseRemoteStorageService::AuthenticationPass()
{
  TURL lURL = GetBaseURL();
  TDebug::Log(QStringLiteral("RemoteStorageservice: Query credentials"));
  try {
    TUserLoginHelper::Authenticate(lURL, GetAuthenticationState() != TAuthenticationState::Issued);
  } catch (const EOSError& lError) {
    SettleFailure(lError);
    throw;
  }
  TDebug::Log(QStringLiteral("RemoteStorageservice: Perform auth attempt"));
  try {
    PerformAuthAttempt(lURL);
  } catch (const EOSError& lError) {
    SettleFailure(lError);
    if (lError.ErrorCode == ERROR_NOT_AUTHENTICATED)
      return; // rejected: the loop asks again unless one attempt was asked for
    throw;
  }
  SetBaseURL(lURL);
  RefreshStoredLogins(lURL);
  fAuthState.store(TAuthenticationState::Authenticated, std::memory_order_release);
}

void TBaseRemoteStorageService::RefreshStoredLogins(const TURL& pURL)
{
  const TURL lBaseURL = GetBaseURL();
  // A login without a user name (a target that takes a password alone) is not stored by
  // name; there is nothing to refresh.
  if (lBaseURL.Username.isEmpty())
    return;
  TURL lLookup = pURL;
  if (TUserLoginHelper::TryGetPasswordAndUser(lLookup, TUserLoginHelper::GetPermanentLogins()))
    TUserLoginHelper::StoreCredentials(lBaseURL, true);
  lLookup = pURL;
  if (TUserLoginHelper::TryGetPasswordAndUser(lLookup, nullptr))
    TUserLoginHelper::StoreCredentials(lBaseURL, false);
}

// ---- TBaseUnixRemoteStorageService --------------------------------------------------------

namespace {

QString RemoteColumnText(const Ref<IMetaDataFormatter>& pItem, TViewType pColumn)
{
  return pItem->GetFormattedString(TViewTypeHelper::ToMetaData(pColumn));
}

bool IsFileCollectionItem(const Ref<IMetaDataFormatter>& pItem)
{
  const Ref<IHierarchicalObject> lObject = Supports<IHierarchicalObject>(pItem);
  return lObject && lObject->GetHierarchicalObjectType() == htFileCollection;
}

} // namespace

QString TBaseUnixRemoteStorageService::IncludeTrailingSlash(const QString& pPath)
{
  if (pPath.isEmpty() || pPath.endsWith(u'/'))
    return pPath;
  return pPath + u'/';
}

void TBaseUnixRemoteStorageService::GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter,
                                                const TShellColumnId& Column, bool& Cacheable)
{
  if (!TMetaDataHelper::IsViewType(Column)) {
    TBaseRemoteStorageService::GetMetaData(Value, Formatter, Column, Cacheable);
    return;
  }
  const TViewType lColumn = TMetaDataHelper::AsViewType(Column);
  QString lText;
  switch (lColumn) {
  case vt_FullPath: {
    lText = RemoteColumnText(Formatter, vt_PathWithoutName);
    while (lText.endsWith(u'/'))
      lText.chop(1);
    const QString lName = RemoteColumnText(Formatter, vt_Name);
    lText += TURL::IsFileNameAddress(lText) ? TURL::EncodeFileNamePath(lName) : TURL::EncodePath(lName);
    break;
  }
  case vt_DisplayPath: {
    QVariant lInherited;
    TBaseRemoteStorageService::GetMetaData(lInherited, Formatter, Column, Cacheable);
    lText = lInherited.toString();
    break;
  }
  case vt_PathDelimiter: lText = QStringLiteral("/"); break;
  case vt_PathWithoutName:
  case vt_DisplayPathWithoutName: {
    if (IsFileCollectionItem(Formatter)) {
      QVariant lInherited;
      TBaseRemoteStorageService::GetMetaData(lInherited, Formatter, Column, Cacheable);
      lText = lInherited.toString();
      break;
    }
    TURL lURL;
    if (TURL::TryParse(RemoteColumnText(Formatter, vt_FullPath), lURL) && !lURL.Path.isEmpty())
      lText = IncludeTrailingSlash(
          lURL.GetParentFolderURL().AsUrl(TURLCompareOptions{TURLCompareOption::IgnoreCredentials}));
    break;
  }
  default: TBaseRemoteStorageService::GetMetaData(Value, Formatter, Column, Cacheable); return;
  }
  if ((lColumn == vt_DisplayPath || lColumn == vt_DisplayPathWithoutName) && TURL::IsURL(lText))
    lText = ShownAddress(lText);
  Cacheable = true;
  Value = lText;
}
