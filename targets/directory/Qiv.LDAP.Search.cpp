#include "targets/directory/Qiv.LDAP.Search.h"

#include "core/net/Qiv.Net.HTTP.Client.h"
#include "enumerators/Qiv.Security.Sid.h"
#include "platform/Platform.Libraries.h"
#include "platform/Platform.Logon.h"
#include "targets/remote/Qiv.UserLoginHelper.h"

#include <QHash>
#include <cstring>
#include <lber.h>
#include <ldap.h>
#include <mutex>
#include <sys/time.h>

namespace {

// The entry points of libldap (and of liblber, which it brings) this program uses, with the
// libraries' own signatures. The program does not link them: they are loaded when a run
// first searches a directory.
struct TLdapLibrary
{
  decltype(&::ldap_initialize) Initialize = nullptr;
  decltype(&::ldap_get_option) GetOption = nullptr;
  decltype(&::ldap_set_option) SetOption = nullptr;
  decltype(&::ldap_sasl_bind_s) SaslBindS = nullptr;
  decltype(&::ldap_unbind_ext_s) UnbindExtS = nullptr;
  decltype(&::ldap_err2string) Err2String = nullptr;
  decltype(&::ldap_create_page_control) CreatePageControl = nullptr;
  decltype(&::ldap_search_ext_s) SearchExtS = nullptr;
  decltype(&::ldap_control_free) ControlFree = nullptr;
  decltype(&::ldap_controls_free) ControlsFree = nullptr;
  decltype(&::ldap_control_find) ControlFind = nullptr;
  decltype(&::ldap_parse_result) ParseResult = nullptr;
  decltype(&::ldap_parse_pageresponse_control) ParsePageResponseControl = nullptr;
  decltype(&::ldap_msgfree) MsgFree = nullptr;
  decltype(&::ldap_first_entry) FirstEntry = nullptr;
  decltype(&::ldap_next_entry) NextEntry = nullptr;
  decltype(&::ldap_first_attribute) FirstAttribute = nullptr;
  decltype(&::ldap_next_attribute) NextAttribute = nullptr;
  decltype(&::ldap_get_values_len) GetValuesLen = nullptr;
  decltype(&::ldap_value_free_len) ValueFreeLen = nullptr;
  decltype(&::ldap_memfree) MemFree = nullptr;
  decltype(&::ldap_str2dn) Str2Dn = nullptr;
  decltype(&::ldap_dnfree) DnFree = nullptr;
  decltype(&::ber_free) BerFree = nullptr;
  decltype(&::ber_memfree) BerMemFree = nullptr;
};

// The process's libldap, loaded on the first call from any thread; raises
// EADSISearchException with the loader's reason when it cannot be (every later call
// answers the same). libldap sets up its process-wide options on its first call, and two
// threads making their first connections at once would both set them up (ThreadSanitizer
// saw the library's own mutex made twice): that first call is made here, once.
const TLdapLibrary& Ldap()
{
  static const TLoadedLibrary<TLdapLibrary>* const sLoaded =
      LoadLibraryTable<TLdapLibrary>(KORVALIN_LIBLDAP_SONAME, [](void* pHandle, TLdapLibrary& pTable, QString& pError) {
        if (!(ResolveLibraryEntry(pHandle, "ldap_initialize", pTable.Initialize, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_get_option", pTable.GetOption, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_set_option", pTable.SetOption, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_sasl_bind_s", pTable.SaslBindS, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_unbind_ext_s", pTable.UnbindExtS, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_err2string", pTable.Err2String, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_create_page_control", pTable.CreatePageControl, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_search_ext_s", pTable.SearchExtS, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_control_free", pTable.ControlFree, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_controls_free", pTable.ControlsFree, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_control_find", pTable.ControlFind, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_parse_result", pTable.ParseResult, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_parse_pageresponse_control", pTable.ParsePageResponseControl,
                                  pError) &&
              ResolveLibraryEntry(pHandle, "ldap_msgfree", pTable.MsgFree, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_first_entry", pTable.FirstEntry, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_next_entry", pTable.NextEntry, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_first_attribute", pTable.FirstAttribute, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_next_attribute", pTable.NextAttribute, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_get_values_len", pTable.GetValuesLen, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_value_free_len", pTable.ValueFreeLen, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_memfree", pTable.MemFree, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_str2dn", pTable.Str2Dn, pError) &&
              ResolveLibraryEntry(pHandle, "ldap_dnfree", pTable.DnFree, pError) &&
              ResolveLibraryEntry(pHandle, "ber_free", pTable.BerFree, pError) &&
              ResolveLibraryEntry(pHandle, "ber_memfree", pTable.BerMemFree, pError)))
          return false;
        int lVersion = 0;
        pTable.GetOption(nullptr, LDAP_OPT_PROTOCOL_VERSION, &lVersion);
        return true;
      });
  if (!sLoaded->Complete)
    throw EADSISearchException(QStringLiteral("The directory client library cannot be loaded: %1").arg(sLoaded->Error));
  return sLoaded->Table;
}

std::mutex sDirectoriesLock;
QHash<QString, TLdapDirectory>& Directories() // guarded by sDirectoriesLock
{
  static QHash<QString, TLdapDirectory> sDirectories;
  return sDirectories;
}

timeval TimeValOf(int pMs)
{
  timeval lTime{};
  lTime.tv_sec = pMs / 1000;
  lTime.tv_usec = (pMs % 1000) * 1000;
  return lTime;
}

} // namespace

TLdapDirectory::TLdapDirectory(const TLdapDirectory& pOther)
    : Uri(pOther.Uri)
    , BaseDn(pOther.BaseDn)
    , BindDn(pOther.BindDn)
    , Password(pOther.Password.constData(), pOther.Password.size())
    , UserFilter(pOther.UserFilter)
    , GroupFilter(pOther.GroupFilter)
    , PageSize(pOther.PageSize)
    , TimeOutMs(pOther.TimeOutMs)
{
}

TLdapDirectory& TLdapDirectory::operator=(const TLdapDirectory& pOther)
{
  if (this != &pOther) {
    WipeSecret(Password);
    Uri = pOther.Uri;
    BaseDn = pOther.BaseDn;
    BindDn = pOther.BindDn;
    Password = QByteArray(pOther.Password.constData(), pOther.Password.size());
    UserFilter = pOther.UserFilter;
    GroupFilter = pOther.GroupFilter;
    PageSize = pOther.PageSize;
    TimeOutMs = pOther.TimeOutMs;
  }
  return *this;
}

TLdapDirectory::~TLdapDirectory()
{
  WipeSecret(Password);
}

QString TLdapDirectory::BaseDnOfDomain(const QString& pDomain)
{
  QStringList lParts;
  for (const QString& lPart : pDomain.split(QLatin1Char('.'), Qt::SkipEmptyParts))
    lParts.append(QStringLiteral("dc=") + lPart);
  return lParts.join(QLatin1Char(','));
}

void TLdapDirectories::Set(const QString& pDomain, const TLdapDirectory& pDirectory)
{
  std::lock_guard lGuard(sDirectoriesLock);
  Directories().insert(pDomain.toLower(), pDirectory);
}

void TLdapDirectories::Remove(const QString& pDomain)
{
  std::lock_guard lGuard(sDirectoriesLock);
  Directories().remove(pDomain.toLower());
}

bool TLdapDirectories::Has(const QString& pDomain)
{
  {
    std::lock_guard lGuard(sDirectoriesLock);
    if (Directories().contains(pDomain.toLower()))
      return true;
  }
  TLdapDirectory lDirectory;
  return FromSettings(pDomain, lDirectory);
}

bool TLdapDirectories::FromSettings(const QString& pDomain, TLdapDirectory& pDirectory)
{
  for (const QString& lEntry : TNetSettings::Current()->DomainDirectories) {
    const qsizetype lEqual = lEntry.indexOf(QLatin1Char('='));
    if (lEqual <= 0 || lEntry.left(lEqual).trimmed().compare(pDomain, Qt::CaseInsensitive) != 0)
      continue;
    const QStringList lFields = lEntry.mid(lEqual + 1).split(QLatin1Char(';'));
    pDirectory = TLdapDirectory();
    pDirectory.Uri = lFields.value(0).trimmed();
    pDirectory.BaseDn = TLdapDirectory::BaseDnOfDomain(pDomain);
    for (const QString& lField : lFields.mid(1)) {
      const qsizetype lAt = lField.indexOf(QLatin1Char('='));
      const QString lName = lField.left(lAt).trimmed();
      const QString lValue = lAt < 0 ? QString() : lField.mid(lAt + 1).trimmed();
      if (lName.compare(QStringLiteral("Base"), Qt::CaseInsensitive) == 0)
        pDirectory.BaseDn = lValue;
      else if (lName.compare(QStringLiteral("BindDn"), Qt::CaseInsensitive) == 0)
        pDirectory.BindDn = lValue;
      else if (lName.compare(QStringLiteral("UserFilter"), Qt::CaseInsensitive) == 0)
        pDirectory.UserFilter = lValue;
      else if (lName.compare(QStringLiteral("GroupFilter"), Qt::CaseInsensitive) == 0)
        pDirectory.GroupFilter = lValue;
    }
    if (!pDirectory.BindDn.isEmpty()) {
      QString lPassword;
      TUserLoginHelper::TryGetStoredPassword(pDirectory.BindDn, QStringLiteral("ldap"), lEntry.left(lEqual).trimmed(),
                                             lPassword);
      pDirectory.Password = lPassword.toUtf8();
      lPassword.fill(QChar(0));
    }
    return true;
  }
  return false;
}

TLdapDirectory TLdapDirectories::Get(const QString& pDomain)
{
  {
    std::lock_guard lGuard(sDirectoriesLock);
    const auto lFound = Directories().constFind(pDomain.toLower());
    if (lFound != Directories().constEnd())
      return *lFound;
  }
  if (TLdapDirectory lSet; FromSettings(pDomain, lSet))
    return lSet;
  TLdapDirectory lDirectory;
  lDirectory.Uri = QStringLiteral("ldap://%1/").arg(pDomain);
  lDirectory.BaseDn = TLdapDirectory::BaseDnOfDomain(pDomain);
  return lDirectory;
}

QString EscapeLdapFilterValue(const QString& pText)
{
  QString lEscaped;
  lEscaped.reserve(pText.size());
  for (const QChar lChar : pText) {
    switch (lChar.unicode()) {
    case '*': lEscaped += QStringLiteral("\\2a"); break;
    case '(': lEscaped += QStringLiteral("\\28"); break;
    case ')': lEscaped += QStringLiteral("\\29"); break;
    case '\\': lEscaped += QStringLiteral("\\5c"); break;
    case 0: lEscaped += QStringLiteral("\\00"); break;
    default: lEscaped += lChar;
    }
  }
  return lEscaped;
}

QString SidBytesToString(const QByteArray& pBytes)
{
  // Revision, count, six bytes of authority, then four bytes per sub-authority.
  if (pBytes.size() < 8 || pBytes.size() > static_cast<qsizetype>(sizeof(SID)) ||
      pBytes.size() != 8 + 4 * static_cast<uint8_t>(pBytes.at(1)))
    return QString();
  SID lSid{};
  std::memcpy(&lSid, pBytes.constData(), static_cast<size_t>(pBytes.size()));
  return SidToString(&lSid);
}

QString SidFilterValue(const QString& pText)
{
  SID* lSid = nullptr;
  if (!TryStringToSid(pText, lSid))
    return QString();
  const QByteArray lBytes(reinterpret_cast<const char*>(lSid), static_cast<qsizetype>(GetLengthSid(lSid)));
  FreeSidBuffer(lSid);
  QString lEscaped;
  for (const char lByte : lBytes)
    lEscaped += QStringLiteral("\\%1").arg(static_cast<uint8_t>(lByte), 2, 16, QLatin1Char('0'));
  return lEscaped;
}

QString CommonNameOfDn(const QString& pDn)
{
  const TLdapLibrary& lLdap = Ldap();
  const QByteArray lDn = pDn.toUtf8();
  LDAPDN lParsed = nullptr;
  if (lLdap.Str2Dn(lDn.constData(), &lParsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS || !lParsed)
    return QString();
  QString lName;
  if (lParsed[0] && lParsed[0][0]) {
    const LDAPAVA* lAva = lParsed[0][0];
    const QByteArray lType(lAva->la_attr.bv_val, static_cast<qsizetype>(lAva->la_attr.bv_len));
    if (lType.compare("cn", Qt::CaseInsensitive) == 0)
      lName = QString::fromUtf8(lAva->la_value.bv_val, static_cast<qsizetype>(lAva->la_value.bv_len));
  }
  lLdap.DnFree(lParsed);
  return lName;
}

TADSISearch::TADSISearch() = default;

TADSISearch::~TADSISearch()
{
  Close();
}

void TADSISearch::Close()
{
  // A page or a connection exists only once the library is loaded.
  if (fPage)
    Ldap().MsgFree(fPage);
  fPage = nullptr;
  fEntry = nullptr;
  if (fLdap)
    Ldap().UnbindExtS(fLdap, nullptr, nullptr);
  fLdap = nullptr;
  fCookie.clear();
  fMorePages = false;
}

QString TADSISearch::CombinedFilter() const
{
  if (Filter.isEmpty())
    return QStringLiteral("(objectClass=%1)").arg(ObjectClass);
  return QStringLiteral("(&(objectClass=%1)(%2))").arg(ObjectClass, Filter);
}

void TADSISearch::Raise(const QString& pWhat, int pCode) const
{
  throw EADSISearchException(
      QStringLiteral("%1 (%2): %3 (%4)").arg(pWhat, BasePath, QString::fromUtf8(Ldap().Err2String(pCode))).arg(pCode));
}

void TADSISearch::Search()
{
  Close();
  fPagesRead = 0;
  fDomain = BasePath;
  if (fDomain.startsWith(QStringLiteral("LDAP://"), Qt::CaseInsensitive))
    fDomain = fDomain.mid(7);
  fDirectory = TLdapDirectories::Get(fDomain);
  const TLdapLibrary& lLdap = Ldap();
  const QByteArray lUri = fDirectory.Uri.toUtf8();
  int lCode = lLdap.Initialize(&fLdap, lUri.constData());
  if (lCode != LDAP_SUCCESS) {
    fLdap = nullptr;
    Raise(QStringLiteral("Unable to reach the directory"), lCode);
  }
  const int lVersion = LDAP_VERSION3;
  lLdap.SetOption(fLdap, LDAP_OPT_PROTOCOL_VERSION, &lVersion);
  lLdap.SetOption(fLdap, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  if (fDirectory.TimeOutMs > 0) {
    const timeval lTimeOut = TimeValOf(fDirectory.TimeOutMs);
    lLdap.SetOption(fLdap, LDAP_OPT_NETWORK_TIMEOUT, &lTimeOut);
    lLdap.SetOption(fLdap, LDAP_OPT_TIMEOUT, &lTimeOut);
  }
  const QByteArray lBindDn = fDirectory.BindDn.toUtf8();
  berval lPassword{};
  lPassword.bv_val = fDirectory.Password.isEmpty() ? nullptr : fDirectory.Password.data();
  lPassword.bv_len = static_cast<ber_len_t>(fDirectory.Password.size());
  lCode = lLdap.SaslBindS(fLdap, lBindDn.isEmpty() ? nullptr : lBindDn.constData(), LDAP_SASL_SIMPLE, &lPassword,
                          nullptr, nullptr, nullptr);
  if (lCode != LDAP_SUCCESS)
    Raise(QStringLiteral("Unable to sign in to the directory"), lCode);
  RequestPage();
}

void TADSISearch::RequestPage()
{
  const TLdapLibrary& lLdap = Ldap();
  if (fPage)
    lLdap.MsgFree(fPage);
  fPage = nullptr;
  fEntry = nullptr;
  berval lCookie{};
  lCookie.bv_val = fCookie.isEmpty() ? nullptr : fCookie.data();
  lCookie.bv_len = static_cast<ber_len_t>(fCookie.size());
  LDAPControl* lPageControl = nullptr;
  int lCode = lLdap.CreatePageControl(fLdap, fDirectory.PageSize, &lCookie, 1, &lPageControl);
  if (lCode != LDAP_SUCCESS)
    Raise(QStringLiteral("Unable to search the directory"), lCode);
  LDAPControl* lControls[] = {lPageControl, nullptr};

  const QByteArray lBase = fDirectory.BaseDn.toUtf8();
  const QByteArray lFilter = CombinedFilter().toUtf8();
  std::vector<QByteArray> lNames;
  for (const QString& lName : Attributes.split(QLatin1Char(','), Qt::SkipEmptyParts))
    lNames.push_back(lName.trimmed().toUtf8());
  std::vector<char*> lAttributes;
  for (QByteArray& lName : lNames)
    lAttributes.push_back(lName.data());
  lAttributes.push_back(nullptr);
  timeval lTimeOut = TimeValOf(fDirectory.TimeOutMs);
  LDAPMessage* lPage = nullptr;
  lCode = lLdap.SearchExtS(fLdap, lBase.constData(), LDAP_SCOPE_SUBTREE, lFilter.constData(),
                           lNames.empty() ? nullptr : lAttributes.data(), 0, lControls, nullptr,
                           fDirectory.TimeOutMs > 0 ? &lTimeOut : nullptr, LDAP_NO_LIMIT, &lPage);
  lLdap.ControlFree(lPageControl);
  fPage = lPage;
  if (lCode != LDAP_SUCCESS)
    Raise(QStringLiteral("Unable to search the directory"), lCode);

  int lResult = LDAP_SUCCESS;
  LDAPControl** lAnswered = nullptr;
  lCode = lLdap.ParseResult(fLdap, fPage, &lResult, nullptr, nullptr, nullptr, &lAnswered, 0);
  if (lCode != LDAP_SUCCESS)
    Raise(QStringLiteral("Unable to search the directory"), lCode);
  if (lResult != LDAP_SUCCESS) {
    lLdap.ControlsFree(lAnswered);
    Raise(QStringLiteral("Unable to search the directory"), lResult);
  }
  fCookie.clear();
  fMorePages = false;
  if (LDAPControl* lResponse = lLdap.ControlFind(LDAP_CONTROL_PAGEDRESULTS, lAnswered, nullptr)) {
    ber_int_t lEstimate = 0;
    berval lNext{};
    if (lLdap.ParsePageResponseControl(fLdap, lResponse, &lEstimate, &lNext) == LDAP_SUCCESS) {
      if (lNext.bv_val && lNext.bv_len > 0) {
        fCookie = QByteArray(lNext.bv_val, static_cast<qsizetype>(lNext.bv_len));
        fMorePages = true;
      }
      lLdap.BerMemFree(lNext.bv_val);
    }
  }
  lLdap.ControlsFree(lAnswered);
  ++fPagesRead;
  fEntry = lLdap.FirstEntry(fLdap, fPage);
}

std::optional<QStringList> TADSISearch::GetFirstRow()
{
  return GetNextRow();
}

std::optional<QStringList> TADSISearch::GetNextRow()
{
  if (!fLdap)
    return std::nullopt;
  const TLdapLibrary& lLdap = Ldap();
  while (!fEntry) {
    if (!fMorePages)
      return std::nullopt;
    RequestPage();
  }
  QStringList lLines;
  BerElement* lBer = nullptr;
  for (char* lName = lLdap.FirstAttribute(fLdap, fEntry, &lBer); lName;
       lName = lLdap.NextAttribute(fLdap, fEntry, lBer)) {
    const QString lAttribute = QString::fromUtf8(lName);
    if (berval** lValues = lLdap.GetValuesLen(fLdap, fEntry, lName)) {
      for (berval** lValue = lValues; *lValue; ++lValue) {
        const QByteArray lBytes((*lValue)->bv_val, static_cast<qsizetype>((*lValue)->bv_len));
        // A SID is binary: its text form ("S-1-5-21-..."), or nothing for an unsound one.
        lLines.append(lAttribute + QLatin1Char('=') +
                      (lAttribute.compare(QStringLiteral("objectSid"), Qt::CaseInsensitive) == 0
                           ? SidBytesToString(lBytes)
                           : QString::fromUtf8(lBytes)));
      }
      lLdap.ValueFreeLen(lValues);
    }
    lLdap.MemFree(lName);
  }
  if (lBer)
    lLdap.BerFree(lBer, 0);
  fEntry = lLdap.NextEntry(fLdap, fEntry);
  return lLines;
}
