#include "targets/directory/Qiv.LDAP.Search.h"

#include <QHash>
#include <cstring>
#include <lber.h>
#include <ldap.h>
#include <mutex>
#include <sys/time.h>

namespace {

void Wipe(QByteArray& pBytes)
{
  if (!pBytes.isEmpty()) {
    pBytes.detach();
    volatile char* lData = pBytes.data();
    for (qsizetype i = 0; i < pBytes.size(); ++i)
      lData[i] = 0;
  }
  pBytes.clear();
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
    Wipe(Password);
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
  Wipe(Password);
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
  std::lock_guard lGuard(sDirectoriesLock);
  return Directories().contains(pDomain.toLower());
}

TLdapDirectory TLdapDirectories::Get(const QString& pDomain)
{
  {
    std::lock_guard lGuard(sDirectoriesLock);
    const auto lFound = Directories().constFind(pDomain.toLower());
    if (lFound != Directories().constEnd())
      return *lFound;
  }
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

QString CommonNameOfDn(const QString& pDn)
{
  const QByteArray lDn = pDn.toUtf8();
  LDAPDN lParsed = nullptr;
  if (ldap_str2dn(lDn.constData(), &lParsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS || !lParsed)
    return QString();
  QString lName;
  if (lParsed[0] && lParsed[0][0]) {
    const LDAPAVA* lAva = lParsed[0][0];
    const QByteArray lType(lAva->la_attr.bv_val, static_cast<qsizetype>(lAva->la_attr.bv_len));
    if (lType.compare("cn", Qt::CaseInsensitive) == 0)
      lName = QString::fromUtf8(lAva->la_value.bv_val, static_cast<qsizetype>(lAva->la_value.bv_len));
  }
  ldap_dnfree(lParsed);
  return lName;
}

TADSISearch::TADSISearch() = default;

TADSISearch::~TADSISearch()
{
  Close();
}

void TADSISearch::Close()
{
  if (fPage)
    ldap_msgfree(fPage);
  fPage = nullptr;
  fEntry = nullptr;
  if (fLdap)
    ldap_unbind_ext_s(fLdap, nullptr, nullptr);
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
      QStringLiteral("%1 (%2): %3 (%4)").arg(pWhat, BasePath, QString::fromUtf8(ldap_err2string(pCode))).arg(pCode));
}

void TADSISearch::Search()
{
  Close();
  fPagesRead = 0;
  fDomain = BasePath;
  if (fDomain.startsWith(QStringLiteral("LDAP://"), Qt::CaseInsensitive))
    fDomain = fDomain.mid(7);
  fDirectory = TLdapDirectories::Get(fDomain);
  // libldap sets up its process-wide options on its first call, and two threads making
  // their first connections at once both set them up (ThreadSanitizer sees the library's
  // own mutex made twice): the first call is made once, before any connection.
  static std::once_flag sLibraryReady;
  std::call_once(sLibraryReady, [] {
    int lVersion = 0;
    ldap_get_option(nullptr, LDAP_OPT_PROTOCOL_VERSION, &lVersion);
  });
  const QByteArray lUri = fDirectory.Uri.toUtf8();
  int lCode = ldap_initialize(&fLdap, lUri.constData());
  if (lCode != LDAP_SUCCESS) {
    fLdap = nullptr;
    Raise(QStringLiteral("Unable to reach the directory"), lCode);
  }
  const int lVersion = LDAP_VERSION3;
  ldap_set_option(fLdap, LDAP_OPT_PROTOCOL_VERSION, &lVersion);
  ldap_set_option(fLdap, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
  if (fDirectory.TimeOutMs > 0) {
    const timeval lTimeOut = TimeValOf(fDirectory.TimeOutMs);
    ldap_set_option(fLdap, LDAP_OPT_NETWORK_TIMEOUT, &lTimeOut);
    ldap_set_option(fLdap, LDAP_OPT_TIMEOUT, &lTimeOut);
  }
  const QByteArray lBindDn = fDirectory.BindDn.toUtf8();
  berval lPassword{};
  lPassword.bv_val = fDirectory.Password.isEmpty() ? nullptr : fDirectory.Password.data();
  lPassword.bv_len = static_cast<ber_len_t>(fDirectory.Password.size());
  lCode = ldap_sasl_bind_s(fLdap, lBindDn.isEmpty() ? nullptr : lBindDn.constData(), LDAP_SASL_SIMPLE, &lPassword,
                           nullptr, nullptr, nullptr);
  if (lCode != LDAP_SUCCESS)
    Raise(QStringLiteral("Unable to sign in to the directory"), lCode);
  RequestPage();
}

void TADSISearch::RequestPage()
{
  if (fPage)
    ldap_msgfree(fPage);
  fPage = nullptr;
  fEntry = nullptr;
  berval lCookie{};
  lCookie.bv_val = fCookie.isEmpty() ? nullptr : fCookie.data();
  lCookie.bv_len = static_cast<ber_len_t>(fCookie.size());
  LDAPControl* lPageControl = nullptr;
  int lCode = ldap_create_page_control(fLdap, fDirectory.PageSize, &lCookie, 1, &lPageControl);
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
  lCode = ldap_search_ext_s(fLdap, lBase.constData(), LDAP_SCOPE_SUBTREE, lFilter.constData(),
                            lNames.empty() ? nullptr : lAttributes.data(), 0, lControls, nullptr,
                            fDirectory.TimeOutMs > 0 ? &lTimeOut : nullptr, LDAP_NO_LIMIT, &lPage);
  ldap_control_free(lPageControl);
  fPage = lPage;
  if (lCode != LDAP_SUCCESS)
    Raise(QStringLiteral("Unable to search the directory"), lCode);

  int lResult = LDAP_SUCCESS;
  LDAPControl** lAnswered = nullptr;
  lCode = ldap_parse_result(fLdap, fPage, &lResult, nullptr, nullptr, nullptr, &lAnswered, 0);
  if (lCode != LDAP_SUCCESS)
    Raise(QStringLiteral("Unable to search the directory"), lCode);
  if (lResult != LDAP_SUCCESS) {
    ldap_controls_free(lAnswered);
    Raise(QStringLiteral("Unable to search the directory"), lResult);
  }
  fCookie.clear();
  fMorePages = false;
  if (LDAPControl* lResponse = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, lAnswered, nullptr)) {
    ber_int_t lEstimate = 0;
    berval lNext{};
    if (ldap_parse_pageresponse_control(fLdap, lResponse, &lEstimate, &lNext) == LDAP_SUCCESS) {
      if (lNext.bv_val && lNext.bv_len > 0) {
        fCookie = QByteArray(lNext.bv_val, static_cast<qsizetype>(lNext.bv_len));
        fMorePages = true;
      }
      ber_memfree(lNext.bv_val);
    }
  }
  ldap_controls_free(lAnswered);
  ++fPagesRead;
  fEntry = ldap_first_entry(fLdap, fPage);
}

std::optional<QStringList> TADSISearch::GetFirstRow()
{
  return GetNextRow();
}

std::optional<QStringList> TADSISearch::GetNextRow()
{
  if (!fLdap)
    return std::nullopt;
  while (!fEntry) {
    if (!fMorePages)
      return std::nullopt;
    RequestPage();
  }
  QStringList lLines;
  BerElement* lBer = nullptr;
  for (char* lName = ldap_first_attribute(fLdap, fEntry, &lBer); lName;
       lName = ldap_next_attribute(fLdap, fEntry, lBer)) {
    const QString lAttribute = QString::fromUtf8(lName);
    if (berval** lValues = ldap_get_values_len(fLdap, fEntry, lName)) {
      for (berval** lValue = lValues; *lValue; ++lValue)
        lLines.append(lAttribute + QLatin1Char('=') +
                      QString::fromUtf8((*lValue)->bv_val, static_cast<qsizetype>((*lValue)->bv_len)));
      ldap_value_free_len(lValues);
    }
    ldap_memfree(lName);
  }
  if (lBer)
    ber_free(lBer, 0);
  fEntry = ldap_next_entry(fLdap, fEntry);
  return lLines;
}
