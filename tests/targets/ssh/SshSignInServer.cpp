#include "tests/targets/ssh/SshSignInServer.h"

#include <arpa/inet.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Asks the socket for the port the kernel chose after a bind to port 0. A result of 0 means
// failure, and Start then returns false.
int BoundPort(int pSocket)
{
  sockaddr_in lAddress{};
  socklen_t lLength = sizeof(lAddress);
  if (::getsockname(pSocket, reinterpret_cast<sockaddr*>(&lAddress), &lLength) != 0)
    return 0;
  return ntohs(lAddress.sin_port);
}

} // namespace

TSshSignInServer::TSshSignInServer(TMode pMode, QByteArray pUser, QByteArray pPassword)
    : fMode(pMode)
    , fUser(std::move(pUser))
    , fPassword(std::move(pPassword))
{
}

TSshSignInServer::~TSshSignInServer()
{
  // Once a connection was accepted, Serve ends when the client's side closes, so the join waits
  // for that. The join has to precede ssh_bind_free because Serve uses fBind.
  if (fThread.joinable()) {
    // A server nobody connected to still waits in accept: a connection that closes at once
    // ends it (its key exchange fails).
    if (!fAccepted.load()) {
      const int lSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in lAddress{};
      lAddress.sin_family = AF_INET;
      lAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      lAddress.sin_port = htons(uint16_t(fPort));
      if (lSocket >= 0) {
        ::connect(lSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress));
        ::close(lSocket);
      }
    }
    fThread.join();
  }
  if (fBind)
    ssh_bind_free(fBind);
  // Still set only if Start failed after making the key and before the bind took it over;
  // otherwise Start has cleared it, which prevents a second free.
  if (fHostKey)
    ssh_key_free(fHostKey);
  if (fSilentSocket >= 0)
    ::close(fSilentSocket);
}

bool TSshSignInServer::Start(std::string& pWhyNot)
{
  ssh_init();
  if (fMode == TMode::SilentDrop) {
    // The kernel completes the connection in the backlog; nothing ever answers it.
    fSilentSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 from the zeroed structure, so the kernel picks a free one and BoundPort
    // reads it back.
    sockaddr_in lAddress{};
    lAddress.sin_family = AF_INET;
    lAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fSilentSocket < 0 || ::bind(fSilentSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress)) != 0 ||
        ::listen(fSilentSocket, 4) != 0) {
      pWhyNot = "no socket on 127.0.0.1";
      return false;
    }
    fPort = BoundPort(fSilentSocket);
    return fPort != 0;
  }
  if (ssh_pki_generate(SSH_KEYTYPE_ED25519, 0, &fHostKey) != SSH_OK) {
    pWhyNot = "libssh made no host key";
    return false;
  }
  // libssh allocates this string, so it goes back through ssh_string_free_char once it has been
  // copied into the line.
  char* lBase64 = nullptr;
  if (ssh_pki_export_pubkey_base64(fHostKey, &lBase64) != SSH_OK) {
    pWhyNot = "libssh gave no public host key";
    return false;
  }
  fHostKeyLine = QByteArray(ssh_key_type_to_char(ssh_key_type(fHostKey))) + ' ' + lBase64;
  ssh_string_free_char(lBase64);
  fBind = ssh_bind_new();
  // The option takes a pointer to an unsigned int, not the number itself; 0 again leaves the
  // choice to the kernel.
  const unsigned int lAnyPort = 0;
  if (!fBind || ssh_bind_options_set(fBind, SSH_BIND_OPTIONS_BINDADDR, "127.0.0.1") != SSH_OK ||
      ssh_bind_options_set(fBind, SSH_BIND_OPTIONS_BINDPORT, &lAnyPort) != SSH_OK ||
      ssh_bind_options_set(fBind, SSH_BIND_OPTIONS_IMPORT_KEY, fHostKey) != SSH_OK ||
      ssh_bind_listen(fBind) != SSH_OK) {
    // fBind is null if ssh_bind_new failed, and then there is no object to ask for an error text.
    pWhyNot = std::string("libssh cannot listen: ") + (fBind ? ssh_get_error(fBind) : "");
    return false;
  }
  // The bind owns the imported key now.
  fHostKey = nullptr;
  fPort = BoundPort(ssh_bind_get_fd(fBind));
  // Started last, when the bind is listening and the port is known. A client may connect before
  // Serve reaches accept; it waits in the backlog.
  fThread = std::thread([this] { Serve(); });
  return fPort != 0;
}

// The form known_hosts uses for a port other than 22: the host in brackets, a colon and the port,
// then the key type and the key in base64.
QByteArray TSshSignInServer::KnownHostsLine() const
{
  return "[127.0.0.1]:" + QByteArray::number(fPort) + ' ' + fHostKeyLine + '\n';
}

void TSshSignInServer::Serve()
{
  ssh_session lSession = ssh_new();
  const bool lAccepted = ssh_bind_accept(fBind, lSession) == SSH_OK;
  // Set even if accept failed, since it tells the destructor that the thread no longer waits
  // there.
  fAccepted.store(true);
  if (!lAccepted || ssh_handle_key_exchange(lSession) != SSH_OK) {
    ssh_free(lSession);
    return;
  }
  const int lMethods = fMode == TMode::Password ? SSH_AUTH_METHOD_PASSWORD : SSH_AUTH_METHOD_INTERACTIVE;
  bool lSignedIn = false;
  // The answers of keyboard-interactive come without the user name of their request.
  bool lAskedRightUser = false;
  // Returns null once the connection has ended, which is the way out of this loop. Each message is
  // freed at the end of its round.
  while (ssh_message lMessage = ssh_message_get(lSession)) {
    const int lType = ssh_message_type(lMessage);
    const int lSubtype = ssh_message_subtype(lMessage);
    bool lAnswered = false;
    if (lType == SSH_REQUEST_AUTH && !lSignedIn) {
      const bool lRightUser = fUser == ssh_message_auth_user(lMessage);
      if (lSubtype == SSH_AUTH_METHOD_PASSWORD && fMode == TMode::Password) {
        // Counts right and wrong passwords alike.
        ++fAttempts;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        lSignedIn = lRightUser && fPassword == ssh_message_auth_password(lMessage);
#pragma GCC diagnostic pop
      } else if (lSubtype == SSH_AUTH_METHOD_INTERACTIVE && fMode == TMode::KeyboardInteractive) {
        // This method takes two messages. The request is answered with one prompt, whose echo flag
        // of 0 hides the typed text, and only the response that follows counts as an attempt.
        if (!ssh_message_auth_kbdint_is_response(lMessage)) {
          const char* lPrompts[] = {"Password: "};
          char lEcho[] = {0};
          lAskedRightUser = lRightUser;
          ssh_message_auth_interactive_request(lMessage, "", "", 1, lPrompts, lEcho);
          lAnswered = true;
        } else {
          ++fAttempts;
          // The answers are read from the session, not from the message. Any number other than the
          // one asked for leaves null and fails the sign-in.
          const char* lAnswer =
              ssh_userauth_kbdint_getnanswers(lSession) == 1 ? ssh_userauth_kbdint_getanswer(lSession, 0) : nullptr;
          lSignedIn = lAskedRightUser && lAnswer && fPassword == lAnswer;
        }
      }
      if (!lAnswered) {
        if (lSignedIn) {
          ssh_message_auth_reply_success(lMessage, 0);
        } else {
          // The default reply to a sign-in request is a refusal that lists these methods, so they
          // have to be set first. A client that asks with another method, such as "none", learns
          // here what is offered, and no attempt is counted.
          ssh_message_auth_set_methods(lMessage, lMethods);
          ssh_message_reply_default(lMessage);
        }
        lAnswered = true;
      }
    } else if (lSignedIn && lType == SSH_REQUEST_CHANNEL_OPEN && lSubtype == SSH_CHANNEL_SESSION) {
      lAnswered = ssh_message_channel_request_open_reply_accept(lMessage) != nullptr;
    } else if (lSignedIn && lType == SSH_REQUEST_CHANNEL && lSubtype == SSH_CHANNEL_REQUEST_EXEC) {
      // The exec request is only confirmed; no command runs and no output is sent.
      lAnswered = ssh_message_channel_request_reply_success(lMessage) == SSH_OK;
    }
    // Whatever was not handled above, such as a channel request before the sign-in, gets libssh's
    // default reply.
    if (!lAnswered)
      ssh_message_reply_default(lMessage);
    ssh_message_free(lMessage);
  }
  ssh_disconnect(lSession);
  ssh_free(lSession);
}
