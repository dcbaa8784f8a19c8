// An SSH server on libssh's server API for the sign-in cases an OpenSSH peer without PAM
// cannot give: one account signing in by password or by keyboard-interactive (one prompt
// that does not echo), or a server that takes the connection and then says nothing. It
// listens on 127.0.0.1 with a port chosen at start and serves one connection on a thread
// of its own: after a sign-in it accepts a session channel and an "exec" request, which is
// all a connection needs to count as set up. Stopped (and joined) when it goes.
#pragma once

#include <QByteArray>
#include <QString>
#include <atomic>
#include <string>
#include <thread>

struct ssh_bind_struct;
struct ssh_key_struct;

class TSshSignInServer
{
public:
  enum class TMode { Password, KeyboardInteractive, SilentDrop };

  TSshSignInServer(TMode pMode, QByteArray pUser, QByteArray pPassword);
  ~TSshSignInServer();
  TSshSignInServer(const TSshSignInServer&) = delete;
  TSshSignInServer& operator=(const TSshSignInServer&) = delete;

  // False with the reason when it cannot listen.
  bool Start(std::string& pWhyNot);
  int Port() const { return fPort; }
  // A known_hosts line for its host key.
  QByteArray KnownHostsLine() const;
  // The sign-in attempts that carried a password or an answer.
  int Attempts() const { return fAttempts.load(); }

private:
  void Serve();

  TMode fMode;
  QByteArray fUser;
  QByteArray fPassword;
  int fPort = 0;
  int fSilentSocket = -1;
  ssh_bind_struct* fBind = nullptr;
  ssh_key_struct* fHostKey = nullptr;
  std::thread fThread;
  std::atomic<int> fAttempts{0};
  std::atomic<bool> fAccepted{false};
  QByteArray fHostKeyLine; // type and base64, without the host
};
