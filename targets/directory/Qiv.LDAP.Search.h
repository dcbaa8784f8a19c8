// Directory searches over LDAP (libldap): where the directory of a domain is, how it is
// signed in to, and TADSISearch, the search the user and group enumerators run.
//
// A search covers the whole subtree below the base, combines its filter with the object
// class ("(&(objectClass=%s)(%s))", or "(objectClass=%s)" for an empty filter) and reads
// its answer in pages of PageSize entries through the simple paged results control: an
// answer of any length is held one page at a time, never whole. Rows come one at a time as
// lines "attribute=value", one line per value.
//
// The bind password is held in memory only (wiped when its directory entry goes) and
// handed to the library as a berval; no address, log line or error text holds it.
#pragma once

#include "core/base/Qiv.Exceptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

struct ldap;
struct ldapmsg;

class EADSISearchException : public Exception
{
public:
  using Exception::Exception;
};

// Where the directory of a domain is and how entries are told apart in it.
struct TLdapDirectory
{
  // "ldap://host:port/".
  QString Uri;
  // "dc=example,dc=com".
  QString BaseDn;
  // Empty: anonymous.
  QString BindDn;
  QByteArray Password;
  // The entry of one account or one group, "%s" standing for its escaped name.
  QString UserFilter = QStringLiteral("(&(objectClass=user)(sAMAccountName=%s))");
  QString GroupFilter = QStringLiteral("(&(objectClass=group)(sAMAccountName=%s))");
  int PageSize = 100;
  // For connecting and for each page; 0: no limit.
  int TimeOutMs = 20000;

  TLdapDirectory() = default;
  TLdapDirectory(const TLdapDirectory& pOther);
  TLdapDirectory& operator=(const TLdapDirectory& pOther);
  ~TLdapDirectory();

  // "dc=a,dc=b" for "a.b".
  static QString BaseDnOfDomain(const QString& pDomain);
};

// The directories of domains (compared without letter case), process-wide: those Set
// here, else those of the DomainDirectories setting (TNetSettings), whose bind password is
// the login store's ("BINDDN TAB ldap TAB DOMAIN"). A domain without either is asked at
// "ldap://DOMAIN/" with the base of its name, anonymously.
class TLdapDirectories
{
public:
  static void Set(const QString& pDomain, const TLdapDirectory& pDirectory);
  static void Remove(const QString& pDomain);
  static bool Has(const QString& pDomain);
  static TLdapDirectory Get(const QString& pDomain);

private:
  // The directory the setting gives for pDomain; false when it names none.
  static bool FromSettings(const QString& pDomain, TLdapDirectory& pDirectory);
};

// pText escaped for an LDAP filter (RFC 4515): "*", "(", ")", "\" and NUL.
QString EscapeLdapFilterValue(const QString& pText);
// The text form ("S-1-5-21-...") of a binary SID as a directory holds it (objectSid);
// empty when pBytes is no sound SID record of exactly its length.
QString SidBytesToString(const QByteArray& pBytes);
// The binary SID of pText ("S-..."), each byte escaped as "\\xx" for a filter; empty when
// pText is no SID.
QString SidFilterValue(const QString& pText);
// The value of the first relative name of pDn when its type is "cn" (any case); empty
// otherwise or when pDn does not parse.
QString CommonNameOfDn(const QString& pDn);

class TADSISearch
{
public:
  TADSISearch();
  ~TADSISearch();
  TADSISearch(const TADSISearch&) = delete;
  TADSISearch& operator=(const TADSISearch&) = delete;

  // "LDAP://" and the domain.
  QString BasePath;
  QString Filter;
  // Comma-separated names. The values of objectSid come in their text form.
  QString Attributes;
  QString ObjectClass = QStringLiteral("*");

  // The filter sent: the object class combined with Filter.
  QString CombinedFilter() const;
  // Connects, signs in and asks for the first page. Raises EADSISearchException.
  void Search();
  // The next row, reading the next page when this one is used up; nothing at the end.
  // Raises EADSISearchException.
  std::optional<QStringList> GetFirstRow();
  std::optional<QStringList> GetNextRow();
  // How many pages were read so far.
  int PagesRead() const { return fPagesRead; }

private:
  void Close();
  void RequestPage();
  [[noreturn]] void Raise(const QString& pWhat, int pCode) const;

  TLdapDirectory fDirectory;
  QString fDomain;
  ldap* fLdap = nullptr;
  ldapmsg* fPage = nullptr;
  ldapmsg* fEntry = nullptr;
  QByteArray fCookie;
  bool fMorePages = false;
  int fPagesRead = 0;
};
