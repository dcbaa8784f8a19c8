/*
 * Derives domain membership, names and controllers from configuration files below a given root,
 * and offers two IPv4 lookups through the system resolver. File content flows from ReadConfigFile
 * through ParseConfig, which flattens sections and groups into a list, to FindValue, which takes
 * the first match; FirstHost or FirstListEntry then reduces a list to one name. ReadRealmJoin
 * reports unexpected read errors, whereas ReadDomainController moves on to its next source.
 * Nothing is kept between calls, so changed files are seen by the next one.
 */
#include "platform/Platform.Network.h"

#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Files.h"

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qint64 cMaxConfigFile = qint64(1) << 20;

// Guarantees a trailing slash, so callers append paths without a leading one: "/tmp/t" becomes
// "/tmp/t/", then "/tmp/t/etc/krb5.conf".
QString RootOf(const QString& pRootFolder)
{
  QString lRoot = pRootFolder.isEmpty() ? QStringLiteral("/") : pRootFolder;
  if (!lRoot.endsWith(QLatin1Char('/')))
    lRoot += QLatin1Char('/');
  return lRoot;
}

// The content of a configuration file: 0, or an errno (ENOENT and EACCES among them).
int ReadConfigFile(const QString& pPath, QByteArray& pContent)
{
  pContent.clear();
  const QByteArray lPath = EncodeFileName(pPath);
  const int lFile = OpenRegularFileAt(AT_FDCWD, lPath.constData());
  if (lFile < 0)
    return errno;
  const bool lRead = ReadRegularFile(lFile, cMaxConfigFile, pContent);
  // errno is taken before close, which could overwrite it.
  const int lError = lRead ? 0 : errno;
  ::close(lFile);
  return lError;
}

// Errors that count as "this file says nothing", so that an unprivileged process can go on to a
// fallback instead of failing.
bool IsMissingOrRefused(int pError)
{
  return pError == ENOENT || pError == ENOTDIR || pError == EACCES || pError == EPERM;
}

// One "key = value" of an INI-style file: its [section], the name of the "{ }" group it
// stands in (krb5.conf: "EXAMPLE.COM = {"), and the key and value, trimmed.
struct TConfigEntry
{
  QString Section;
  QString Group;
  QString Key;
  QString Value;
};

// The entries in file order; comment lines start with "#" or ";".
QList<TConfigEntry> ParseConfig(const QByteArray& pContent)
{
  // Example: "[realms]", "EXAMPLE.COM = {", "kdc = kdc1.example.com:88", "}" yields one entry with
  // section "realms", group "EXAMPLE.COM", key "kdc" and value "kdc1.example.com:88".
  QList<TConfigEntry> lEntries;
  QString lSection;
  QStringList lGroups;
  QString lPendingGroup; // "NAME =" with its "{" on the next line
  for (const QByteArray& lRawLine : pContent.split('\n')) {
    const QString lLine = QString::fromUtf8(lRawLine).trimmed();
    if (lLine.isEmpty() || lLine.startsWith(QLatin1Char('#')) || lLine.startsWith(QLatin1Char(';')))
      continue;
    // Opens the group named on the preceding meaningful line; blank lines and comments in between
    // do not matter, as they are skipped before the pending name is cleared.
    if (lLine == QLatin1String("{") && !lPendingGroup.isEmpty()) {
      lGroups.append(std::exchange(lPendingGroup, QString()));
      continue;
    }
    lPendingGroup.clear();
    // Closes the innermost group; a stray brace with no group open is ignored.
    if (lLine.startsWith(QLatin1Char('}'))) {
      if (!lGroups.isEmpty())
        lGroups.removeLast();
      continue;
    }
    if (lLine.startsWith(QLatin1Char('[')) && lLine.endsWith(QLatin1Char(']'))) {
      lSection = lLine.mid(1, lLine.size() - 2).trimmed();
      // A new section header also ends groups left unclosed, so a missing brace cannot spill into
      // the next section.
      lGroups.clear();
      continue;
    }
    const qsizetype lEquals = lLine.indexOf(QLatin1Char('='));
    // Drops lines without an equals sign and lines with nothing before it. The first sign splits
    // the line, so a value may itself contain "=".
    if (lEquals <= 0)
      continue;
    const QString lKey = lLine.left(lEquals).trimmed();
    const QString lValue = lLine.mid(lEquals + 1).trimmed();
    if (lValue == QLatin1String("{")) {
      lGroups.append(lKey);
      continue;
    }
    // A key without a value is never stored as an entry; it can only become a group name. An empty
    // result from FindValue therefore means "not found".
    if (lValue.isEmpty()) {
      lPendingGroup = lKey;
      continue;
    }
    // Only the innermost group name is recorded; the outer ones are on the stack just to be
    // returned to.
    lEntries.append(TConfigEntry{lSection, lGroups.isEmpty() ? QString() : lGroups.last(), lKey, lValue});
  }
  return lEntries;
}

// The first value of pKey in pSection (and pGroup), letter case ignored in all three.
QString FindValue(const QList<TConfigEntry>& pEntries, const QString& pSection, const QString& pKey,
                  const QString& pGroup = QString())
{
  // File order decides between repeated keys. With the default empty pGroup, entries inside a "{
  // }" group do not match.
  for (const TConfigEntry& lEntry : pEntries) {
    if (lEntry.Section.compare(pSection, Qt::CaseInsensitive) == 0 &&
        lEntry.Group.compare(pGroup, Qt::CaseInsensitive) == 0 && lEntry.Key.compare(pKey, Qt::CaseInsensitive) == 0)
      return lEntry.Value;
  }
  return QString();
}

// The first entry of a comma-separated list that names a host: "_srv_" (DNS discovery)
// is skipped, a port (":88") and a URI scheme ("ldap://") are cut off.
QString FirstHost(const QString& pList)
{
  for (QString lHost : pList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    lHost = lHost.trimmed();
    if (lHost.isEmpty() || lHost == QLatin1String("_srv_"))
      continue;
    const qsizetype lScheme = lHost.indexOf(QLatin1String("://"));
    if (lScheme >= 0)
      lHost = lHost.mid(lScheme + 3);
    // Brackets enclose an IPv6 address: "[2001:db8::1]:88" gives "2001:db8::1". Without a closing
    // bracket the entry becomes empty and the next one is tried.
    if (lHost.startsWith(QLatin1Char('['))) {
      const qsizetype lEnd = lHost.indexOf(QLatin1Char(']'));
      lHost = lEnd > 0 ? lHost.mid(1, lEnd - 1) : QString();
    } else if (lHost.count(QLatin1Char(':')) == 1) {
      // Exactly one colon marks a port; an unbracketed IPv6 address has several and is kept whole.
      lHost = lHost.left(lHost.indexOf(QLatin1Char(':')));
    }
    lHost = lHost.section(QLatin1Char('/'), 0, 0).trimmed();
    if (!lHost.isEmpty())
      return lHost;
  }
  return QString();
}

QString FirstListEntry(const QString& pList)
{
  for (const QString& lEntry : pList.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    if (!lEntry.trimmed().isEmpty())
      return lEntry.trimmed();
  }
  return QString();
}

} // namespace

bool IsPartOfDomain(const QString& pRootFolder)
{
  const QString lRoot = RootOf(pRootFolder);
  return PathExists(lRoot + QStringLiteral("etc/krb5.keytab"), TItemKind::Any, TFollowLinks::No) ||
         PathExists(lRoot + QStringLiteral("etc/sssd/sssd.conf"), TItemKind::Any, TFollowLinks::No);
}

int ReadRealmJoin(TRealmJoin& pJoin, const QString& pRootFolder)
{
  pJoin = TRealmJoin();
  const QString lRoot = RootOf(pRootFolder);
  pJoin.Joined = IsPartOfDomain(pRootFolder);
  QByteArray lContent;
  if (pJoin.Joined) {
    // A refused or missing file leaves DomainName empty, which leads to the krb5.conf step below;
    // other errors end the call with Joined already set.
    int lError = ReadConfigFile(lRoot + QStringLiteral("etc/sssd/sssd.conf"), lContent);
    if (lError == 0)
      pJoin.DomainName =
          FirstListEntry(FindValue(ParseConfig(lContent), QStringLiteral("sssd"), QStringLiteral("domains")));
    else if (!IsMissingOrRefused(lError))
      return lError;
    if (pJoin.DomainName.isEmpty()) {
      lError = ReadConfigFile(lRoot + QStringLiteral("etc/krb5.conf"), lContent);
      if (lError == 0)
        pJoin.DomainName =
            FindValue(ParseConfig(lContent), QStringLiteral("libdefaults"), QStringLiteral("default_realm"));
      else if (!IsMissingOrRefused(lError))
        return lError;
    }
    // A member leaves here, so WorkgroupName stays empty for it, and DomainName may be empty too.
    return 0;
  }
  const int lError = ReadConfigFile(lRoot + QStringLiteral("etc/samba/smb.conf"), lContent);
  if (lError == 0)
    pJoin.WorkgroupName = FindValue(ParseConfig(lContent), QStringLiteral("global"), QStringLiteral("workgroup"));
  else if (!IsMissingOrRefused(lError))
    return lError;
  // Covers a missing or unreadable smb.conf as well as one that sets no workgroup.
  if (pJoin.WorkgroupName.isEmpty())
    pJoin.WorkgroupName = QStringLiteral("WORKGROUP");
  return 0;
}

QString ReadDomainController(const QString& pDomain, const QString& pRootFolder)
{
  // A computer outside a domain has no controller of its own.
  if (pDomain.isEmpty() && !IsPartOfDomain(pRootFolder))
    return QString();
  const QString lRoot = RootOf(pRootFolder);
  QByteArray lContent;
  // The function has no way to report an error, so an unreadable file simply counts as one that
  // names no controller.
  if (ReadConfigFile(lRoot + QStringLiteral("etc/sssd/sssd.conf"), lContent) == 0) {
    const QList<TConfigEntry> lEntries = ParseConfig(lContent);
    const QString lDomain = pDomain.isEmpty()
                                ? FirstListEntry(FindValue(lEntries, QStringLiteral("sssd"), QStringLiteral("domains")))
                                : pDomain;
    if (!lDomain.isEmpty()) {
      const QString lSection = QStringLiteral("domain/") + lDomain;
      // The order is the preference: a later key is consulted only when the earlier ones yield no
      // usable host.
      for (const char* lKey : {"ad_server", "ipa_server", "krb5_server"}) {
        const QString lHost = FirstHost(FindValue(lEntries, lSection, QLatin1String(lKey)));
        if (!lHost.isEmpty())
          return lHost;
      }
    }
  }
  if (ReadConfigFile(lRoot + QStringLiteral("etc/krb5.conf"), lContent) == 0) {
    const QList<TConfigEntry> lEntries = ParseConfig(lContent);
    // A given domain name serves directly as the realm name; as FindValue ignores case,
    // "example.com" finds the group "EXAMPLE.COM".
    const QString lRealm = pDomain.isEmpty()
                               ? FindValue(lEntries, QStringLiteral("libdefaults"), QStringLiteral("default_realm"))
                               : pDomain;
    // With several "kdc" lines in the realm, the first one alone is looked at.
    if (!lRealm.isEmpty())
      return FirstHost(FindValue(lEntries, QStringLiteral("realms"), QStringLiteral("kdc"), lRealm));
  }
  return QString();
}

bool ReverseLookupIPv4(const QString& pAddress, QString& pHostName)
{
  pHostName.clear();
  if (pAddress.isEmpty() || pAddress.size() > 64)
    return false;
  const QByteArray lText = pAddress.toLatin1();
  // toLatin1 replaces characters it cannot represent, so comparing the round trip refuses such
  // text instead of parsing an altered version.
  if (QString::fromLatin1(lText) != pAddress)
    return false;
  sockaddr_in lAddress{};
  lAddress.sin_family = AF_INET;
  // inet_aton returns 0 for failure, unlike most socket calls. It also accepts short forms:
  // "127.1" means 127.0.0.1.
  if (::inet_aton(lText.constData(), &lAddress.sin_addr) == 0)
    return false;
  char lHost[NI_MAXHOST] = {};
  // NI_NAMEREQD makes an address without a name fail; otherwise the numeric address would come
  // back as if it were the host name.
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&lAddress), sizeof(lAddress), lHost, sizeof(lHost), nullptr, 0,
                    NI_NAMEREQD) != 0)
    return false;
  pHostName = QString::fromUtf8(lHost, static_cast<qsizetype>(::strnlen(lHost, sizeof(lHost))));
  return !pHostName.isEmpty();
}

bool LookupHostIPv4(const QString& pHostName, QString& pAddress)
{
  pAddress.clear();
  // A host name holds at most 253 characters; longer texts are no name.
  if (pHostName.isEmpty() || pHostName.size() > 253)
    return false;
  addrinfo lHints{};
  lHints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from listing the same address once per type.
  lHints.ai_socktype = SOCK_STREAM;
  addrinfo* lResult = nullptr;
  if (::getaddrinfo(pHostName.toUtf8().constData(), nullptr, &lHints, &lResult) != 0)
    return false;
  for (const addrinfo* lEntry = lResult; lEntry; lEntry = lEntry->ai_next)
    if (lEntry->ai_family == AF_INET && lEntry->ai_addr) {
      const auto* lAddress = reinterpret_cast<const sockaddr_in*>(lEntry->ai_addr);
      // In host order the highest byte is the first number: 0xC0000201 splits into 192, 0, 2 and
      // 1.
      const uint32_t lValue = ntohl(lAddress->sin_addr.s_addr);
      pAddress = QStringLiteral("%1.%2.%3.%4")
                     .arg(lValue >> 24)
                     .arg((lValue >> 16) & 0xFF)
                     .arg((lValue >> 8) & 0xFF)
                     .arg(lValue & 0xFF);
      // Leaves the loop instead of returning, so that the result list is still freed; the address
      // has already been copied into text.
      break;
    }
  ::freeaddrinfo(lResult);
  return !pAddress.isEmpty();
}
