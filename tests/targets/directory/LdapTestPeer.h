// A real OpenLDAP server for the tests of the directory searches: slapd on 127.0.0.1 with
// a port chosen at start, its configuration (slapd.conf) and mdb database in a temporary
// folder D, loaded with slapadd before it starts:
//   dc=korv,dc=test; 20 accounts uid=user01 ... user20 and the account of the user running
//   the test, below ou=people (inetOrgPerson); three nested groups (groupOfNames, with
//   memberOf kept by the memberof overlay): Sales (user01 ... user10 and the running user)
//   in Staff (also user11 ... user15) in Everyone (also user16 ... user20). Primary groups,
//   which memberOf does not list: user16's is Sales by its SID (objectSid S-1-5-21-7-8-9-1116,
//   primaryGroupID 1200; Sales has S-1-5-21-7-8-9-1200), user17's Staff by its gidNumber
//   5000 (the schema file of the peer's folder defines the attributes).
// The administrator's password is made at start and kept in memory; the configuration
// holds only its salted hash. Anyone may read. A plain search answers at most 5 entries;
// paged searches are not limited. slapd is stopped by its process id when the peer goes.
#pragma once

#include "tests/support/TestPeerProcess.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

class TLdapTestPeer
{
public:
  TLdapTestPeer() = default;
  ~TLdapTestPeer() { Stop(); }
  TLdapTestPeer(const TLdapTestPeer&) = delete;
  TLdapTestPeer& operator=(const TLdapTestPeer&) = delete;

  static std::string UnavailableReason();
  bool Start(std::string& pWhyNot);
  void Stop() noexcept { fSlapd.Stop(); }

  static QString Domain() { return QStringLiteral("korv.test"); }
  static QString BaseDn() { return QStringLiteral("dc=korv,dc=test"); }
  static QString AdminDn() { return QStringLiteral("cn=admin,dc=korv,dc=test"); }
  static constexpr int cPlainSizeLimit = 5;
  // The name of the account running the test (it is also an account of the directory).
  static QString LocalAccount();

  const QByteArray& Password() const { return fPassword; }
  const QString& Folder() const { return fFolder; }
  int Port() const { return fPort; }
  QString Uri() const { return QStringLiteral("ldap://127.0.0.1:%1/").arg(fPort); }
  pid_t ProcessId() const { return fSlapd.ProcessId(); }

private:
  QString fFolder;
  QByteArray fPassword;
  int fPort = 0;
  TPeerProcess fSlapd;
};
