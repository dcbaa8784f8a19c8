// A real OpenSSH server for the tests of the SSH target, on 127.0.0.1 with a port chosen at
// start, its keys, account files and configuration in a temporary folder D:
//   hostkey, userkey (ed25519, no pass phrase); authorized_keys = userkey.pub;
//   passwd and group with the account "korvtest" (home D/home, shell /bin/sh), given to
//   sshd through nss_wrapper, so no system account is touched;
//   sshd_config: Port, ListenAddress 127.0.0.1, HostKey/AuthorizedKeysFile/PidFile in D,
//   PasswordAuthentication no, UsePAM no, StrictModes no, the sftp subsystem.
// A non-root sshd signs in only as its own user; as root, D is given to 65534 and sshd runs
// under setpriv as 65534, so korvtest is that user. The user key is held by an ssh-agent the
// peer starts (SSH_AUTH_SOCK is set for the life of the peer). Both processes are stopped
// by their process ids when the peer goes, also when a test fails.
#pragma once

#include "tests/support/TestPeerProcess.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <sys/types.h>

class TScopedEnvironmentVariable;

class TSshTestPeer
{
public:
  TSshTestPeer();
  ~TSshTestPeer();
  TSshTestPeer(const TSshTestPeer&) = delete;
  TSshTestPeer& operator=(const TSshTestPeer&) = delete;

  // Which of the peer's programs this machine lacks; empty when it has them all.
  static std::string UnavailableReason();
  // Starts sshd and the agent; false with the reason when the peer's programs are missing
  // (UnavailableReason) or it did not come up.
  bool Start(std::string& pWhyNot);
  void Stop() noexcept;

  const QString& Folder() const { return fFolder; }
  int Port() const { return fPort; }
  static QString User() { return QStringLiteral("korvtest"); }
  // The uid and gid the peer's account has (files it must own are given to them).
  uid_t AccountUser() const { return fUid; }
  gid_t AccountGroup() const { return fGid; }
  // Gives pPath and everything below it to the peer's account.
  bool GiveToAccount(const QString& pPath) const;

  // A known_hosts line for the peer's host key ("[127.0.0.1]:port ssh-ed25519 AAAA...").
  QByteArray KnownHostsLine() const;
  // "SHA256:..." of the host key and of the user key, as ssh-keygen -l prints them.
  QString HostKeyFingerprint() const;
  QString UserKeyFingerprint() const;
  // The user key's public line made into a known_hosts line for this host (a wrong key).
  QByteArray WrongKnownHostsLine() const;

private:
  QString fFolder;
  int fPort = 0;
  uid_t fUid = 0;
  gid_t fGid = 0;
  TPeerProcess fSshd;
  TPeerProcess fAgent;
  std::unique_ptr<TScopedEnvironmentVariable> fAgentSocket;
};
