// A real Samba server for the tests of the SMB target: smbd on 127.0.0.1 with a port
// chosen at start, its configuration, private, lock, pid, state and cache folders and its
// log in a temporary folder D. Every share of Shares() is served, read-only for guests,
// from the folder D/share. smbd runs as root (it needs to here); as another user the peer
// is unavailable. It is stopped by its process id when the peer goes, also when a test
// fails.
//
// smbd tells that it listens only at debug level 2 ("waiting for connections"; its PID file
// is written before it listens), so its log goes to the pipe the peer process reads until
// then, and nobody reads it afterwards: about 1.5 KB a connection, so one peer serves some
// forty connections before the pipe (64 KB) is full. A test that needs more starts a peer
// of its own.
#pragma once

#include "tests/support/TestPeerProcess.h"

#include <QString>
#include <QStringList>
#include <string>

class TSmbTestPeer
{
public:
  TSmbTestPeer() = default;
  ~TSmbTestPeer() { Stop(); }
  TSmbTestPeer(const TSmbTestPeer&) = delete;
  TSmbTestPeer& operator=(const TSmbTestPeer&) = delete;

  static std::string UnavailableReason();
  bool Start(std::string& pWhyNot);
  // Stops smbd, then the RPC helper samba-dcerpcd it started (in a process group of its
  // own, with its workers), by the process id in its PID file.
  void Stop() noexcept;

  // The share names the server offers: a plain one, a hidden one, and names with "%",
  // "$", non-ASCII letters and 80 characters.
  static QStringList Shares();
  // The one that "data" names.
  static QString PlainShare() { return QStringLiteral("data"); }

  const QString& Folder() const { return fFolder; }
  QString ShareFolder() const { return fFolder + QStringLiteral("/share"); }
  int Port() const { return fPort; }
  pid_t ProcessId() const { return fSmbd.ProcessId(); }

private:
  QString fFolder;
  int fPort = 0;
  TPeerProcess fSmbd;
};
