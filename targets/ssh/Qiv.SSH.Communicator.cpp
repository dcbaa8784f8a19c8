/*
 * Runs shell commands and SFTP transfers on a Unix host over one libssh session and turns the
 * replies into folder listings, file operations and volume figures. A command goes through
 * EnsureConnected, takes an idle shell channel (AcquireShell), is written with a sentinel that
 * marks its end, and waits in ReadReply. Several threads can wait at once: one of them reads the
 * socket for the others, and the rest sleep on fShellEvent. Session, shells and generation counter
 * are guarded by the recursive fCommandLock; Disconnect raises the generation so that waiting
 * commands notice that their shell is gone. Subtree listings fall back to folder-by-folder
 * listings when the host or the connection does not play along.
 */
#include "targets/ssh/Qiv.SSH.Communicator.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.IO.ReportFile.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Libraries.h"
#include "targets/ssh/Qiv.SSH.Errors.h"
#include "targets/ssh/Qiv.SSH.KnownHosts.h"
#include "targets/ssh/Qiv.SSH.Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <memory>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace {

// The longest single wait on the channel: a cancel is seen at the latest after it.
constexpr int cSshReadStepMs = 50;
// The SSH client gives up connecting after this.
constexpr long cSshConnectTimeoutSeconds = 30;

// The entry points of libssh this program uses, with the library's own signatures. The
// program does not link the library: with the Kerberos libraries it brings, it is about a
// megabyte of resident memory from the start, so it is loaded when a run first connects to
// a host.
struct TSshLibrary
{
  // A member added here needs its own ResolveLibraryEntry line in LibSsh(); without it the pointer
  // stays null and the first call through it crashes. The decltype takes each type from the libssh
  // headers, so a wrong argument at a call is still a compile error.
  decltype(&::sftp_close) SftpClose = nullptr;
  decltype(&::sftp_extension_supported) SftpExtensionSupported = nullptr;
  decltype(&::sftp_free) SftpFree = nullptr;
  decltype(&::sftp_init) SftpInit = nullptr;
  decltype(&::sftp_new) SftpNew = nullptr;
  decltype(&::sftp_open) SftpOpen = nullptr;
  decltype(&::sftp_read) SftpRead = nullptr;
  decltype(&::sftp_statvfs) SftpStatvfs = nullptr;
  decltype(&::sftp_statvfs_free) SftpStatvfsFree = nullptr;
  decltype(&::sftp_write) SftpWrite = nullptr;
  decltype(&::ssh_channel_free) ChannelFree = nullptr;
  decltype(&::ssh_channel_is_eof) ChannelIsEof = nullptr;
  decltype(&::ssh_channel_new) ChannelNew = nullptr;
  decltype(&::ssh_channel_open_session) ChannelOpenSession = nullptr;
  decltype(&::ssh_channel_poll) ChannelPoll = nullptr;
  decltype(&::ssh_channel_read_nonblocking) ChannelReadNonblocking = nullptr;
  decltype(&::ssh_channel_request_exec) ChannelRequestExec = nullptr;
  decltype(&::ssh_channel_write) ChannelWrite = nullptr;
  decltype(&::ssh_connect) Connect = nullptr;
  decltype(&::ssh_disconnect) Disconnect = nullptr;
  decltype(&::ssh_free) Free = nullptr;
  decltype(&::ssh_get_error) GetError = nullptr;
  decltype(&::ssh_get_fd) GetFd = nullptr;
  decltype(&::ssh_get_server_publickey) GetServerPublickey = nullptr;
  decltype(&::ssh_init) Init = nullptr;
  decltype(&::ssh_key_free) KeyFree = nullptr;
  decltype(&::ssh_key_type) KeyType = nullptr;
  decltype(&::ssh_key_type_to_char) KeyTypeToChar = nullptr;
  decltype(&::ssh_new) New = nullptr;
  decltype(&::ssh_options_set) OptionsSet = nullptr;
  decltype(&::ssh_pki_export_pubkey_base64) PkiExportPubkeyBase64 = nullptr;
  decltype(&::ssh_pki_import_privkey_file) PkiImportPrivkeyFile = nullptr;
  decltype(&::ssh_string_free_char) StringFreeChar = nullptr;
  decltype(&::ssh_userauth_agent) UserauthAgent = nullptr;
  decltype(&::ssh_userauth_kbdint) UserauthKbdint = nullptr;
  decltype(&::ssh_userauth_kbdint_getnprompts) UserauthKbdintGetnprompts = nullptr;
  decltype(&::ssh_userauth_kbdint_getprompt) UserauthKbdintGetprompt = nullptr;
  decltype(&::ssh_userauth_kbdint_setanswer) UserauthKbdintSetanswer = nullptr;
  decltype(&::ssh_userauth_list) UserauthList = nullptr;
  decltype(&::ssh_userauth_none) UserauthNone = nullptr;
  decltype(&::ssh_userauth_password) UserauthPassword = nullptr;
  decltype(&::ssh_userauth_publickey) UserauthPublickey = nullptr;
};

// The process's libssh, loaded on the first call from any thread; raises an
// EQIVSSHConnectionError with the loader's reason when it cannot be (every later call
// answers the same).
const TSshLibrary& LibSsh()
{
  // A function-local static is initialised once even when several threads arrive together: the
  // others wait for the load to end. A failed load is kept as well and is not tried again.
  static const TLoadedLibrary<TSshLibrary>* const sLoaded =
      LoadLibraryTable<TSshLibrary>(KORVALIN_LIBSSH_SONAME, [](void* pHandle, TSshLibrary& pTable, QString& pError) {
        // The && chain stops at the first entry that cannot be resolved, so one missing function
        // fails the whole table, and pError is what that call left in it.
        return ResolveLibraryEntry(pHandle, "sftp_close", pTable.SftpClose, pError) &&
               ResolveLibraryEntry(pHandle, "sftp_extension_supported", pTable.SftpExtensionSupported, pError) &&
               ResolveLibraryEntry(pHandle, "sftp_free", pTable.SftpFree, pError) &&
               ResolveLibraryEntry(pHandle, "sftp_init", pTable.SftpInit, pError) &&
               ResolveLibraryEntry(pHandle, "sftp_new", pTable.SftpNew, pError) &&
               ResolveLibraryEntry(pHandle, "sftp_open", pTable.SftpOpen, pError) &&
               ResolveLibraryEntry(pHandle, "sftp_read", pTable.SftpRead, pError) &&
               ResolveLibraryEntry(pHandle, "sftp_statvfs", pTable.SftpStatvfs, pError) &&
               ResolveLibraryEntry(pHandle, "sftp_statvfs_free", pTable.SftpStatvfsFree, pError) &&
               ResolveLibraryEntry(pHandle, "sftp_write", pTable.SftpWrite, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_channel_free", pTable.ChannelFree, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_channel_is_eof", pTable.ChannelIsEof, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_channel_new", pTable.ChannelNew, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_channel_open_session", pTable.ChannelOpenSession, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_channel_poll", pTable.ChannelPoll, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_channel_read_nonblocking", pTable.ChannelReadNonblocking, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_channel_request_exec", pTable.ChannelRequestExec, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_channel_write", pTable.ChannelWrite, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_connect", pTable.Connect, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_disconnect", pTable.Disconnect, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_free", pTable.Free, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_get_error", pTable.GetError, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_get_fd", pTable.GetFd, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_get_server_publickey", pTable.GetServerPublickey, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_init", pTable.Init, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_key_free", pTable.KeyFree, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_key_type", pTable.KeyType, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_key_type_to_char", pTable.KeyTypeToChar, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_new", pTable.New, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_options_set", pTable.OptionsSet, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_pki_export_pubkey_base64", pTable.PkiExportPubkeyBase64, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_pki_import_privkey_file", pTable.PkiImportPrivkeyFile, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_string_free_char", pTable.StringFreeChar, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_userauth_agent", pTable.UserauthAgent, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_userauth_kbdint", pTable.UserauthKbdint, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_userauth_kbdint_getnprompts", pTable.UserauthKbdintGetnprompts,
                                   pError) &&
               ResolveLibraryEntry(pHandle, "ssh_userauth_kbdint_getprompt", pTable.UserauthKbdintGetprompt, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_userauth_kbdint_setanswer", pTable.UserauthKbdintSetanswer, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_userauth_list", pTable.UserauthList, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_userauth_none", pTable.UserauthNone, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_userauth_password", pTable.UserauthPassword, pError) &&
               ResolveLibraryEntry(pHandle, "ssh_userauth_publickey", pTable.UserauthPublickey, pError);
      });
  if (!sLoaded->Complete)
    throw EQIVSSHConnectionError(QStringLiteral("The SSH client library cannot be loaded: %1").arg(sLoaded->Error),
                                 ERROR_MOD_NOT_FOUND);
  return sLoaded->Table;
}

// Connect calls this before it makes a session. When LibSsh() throws inside call_once the flag
// stays unset, so the error reaches the caller and a later connect gets the same error instead of
// going on without a library.
void InitialiseLibSsh()
{
  static std::once_flag lOnce;
  std::call_once(lOnce, [] { LibSsh().Init(); });
}

// Closes an SFTP session at the end of its scope. The session lives on the SSH session, so it has
// to go before fSession does: the methods below declare it after taking fCommandLock, which frees
// it while the lock is still held. unique_ptr skips the deleter for null, so a failed SftpNew
// needs no special case.
struct TSftpSessionDeleter
{
  void operator()(sftp_session pSession) const noexcept { LibSsh().SftpFree(pSession); }
};
using TSftpSession = std::unique_ptr<sftp_session_struct, TSftpSessionDeleter>;

// Frees the host's key in CheckHostKey and the private keys in SignIn, also when an exception
// leaves those methods.
struct TSshKeyDeleter
{
  void operator()(ssh_key pKey) const noexcept { LibSsh().KeyFree(pKey); }
};
using TSshKey = std::unique_ptr<ssh_key_struct, TSshKeyDeleter>;

// libssh asks here for the pass phrase of an encrypted key file. There is nobody to ask while
// signing in: the key is left out, and that it needed one is noted (pUserData, a bool).
int RefusePassphrase(const char*, char*, size_t, int, int, void* pUserData)
{
  *static_cast<bool*>(pUserData) = true;
  // A negative answer makes the key import fail; SignIn then reads the flag to tell an encrypted
  // key from a file that is no usable key.
  return -1;
}

} // namespace

// The base class is built before fSettings, so it still reads pSettings before the move empties
// it. No connection is made here: the first command makes it.
TUnixCommunicator::TUnixCommunicator(TSshConnectionSettings pSettings)
    : TBaseUnixRemoteStorageService(TURL::Construct(pSettings.Host, QStringLiteral("/"), uint32_t(pSettings.Port),
                                                    QStringLiteral("ssh"), pSettings.User, pSettings.Password,
                                                    QString()))
    , fSettings(std::move(pSettings))
{
  if (fSettings.KnownHostsPath.isEmpty())
    fSettings.KnownHostsPath = TSshKnownHosts::DefaultPath();
  // Non-blocking, because ReadReply reads the counter after each poll, also when no wake was
  // written; a blocking read would hang there. CLOEXEC keeps the descriptor out of programs this
  // process starts.
  fWakeReader = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Throwing from the constructor means the destructor does not run; with no descriptor made and
  // no session open there is nothing to release.
  if (fWakeReader < 0)
    throw EOSError::CreateFromCode(WindowsErrorFromErrno(errno));
  TDebug::Log(QStringLiteral("Unix communicator created (Current Thread ID %1)")
                  .arg(qulonglong(std::hash<std::thread::id>()(std::this_thread::get_id()))));
}

// Channels and session are freed first, the wake descriptor last. No thread may still be inside a
// command at this point, since ReadReply polls that descriptor without holding the lock.
TUnixCommunicator::~TUnixCommunicator()
{
  Disconnect();
  ::close(fWakeReader);
}

// Ends the poll of the thread that waits in ReadReply, after a call that may have read other
// shells' replies from the socket. The wake is not lost when it comes before the poll: the eventfd
// stays readable until it is read.
void TUnixCommunicator::WakeReader() noexcept
{
  // Writes add up in the eventfd's counter: three wakes before the next read are taken by one read
  // that returns 3. The result can be ignored, as a write that fails on a full counter finds the
  // descriptor readable already.
  const uint64_t lOne = 1;
  [[maybe_unused]] const ssize_t lWritten = ::write(fWakeReader, &lOne, sizeof(lOne));
}

// The private keys tried when the settings name none, sorted by name: a folder with id_rsa,
// id_rsa.pub and id_ed25519 gives id_ed25519, then id_rsa. A missing folder gives an empty list,
// and SignIn goes on to the password.
QStringList TUnixCommunicator::DefaultKeyFiles()
{
  const QDir lFolder(EnvironmentPath("HOME") + QStringLiteral("/.ssh"));
  QStringList lFiles;
  for (const QString& lName : lFolder.entryList({QStringLiteral("id_*")}, QDir::Files, QDir::Name)) {
    if (!lName.endsWith(QStringLiteral(".pub")))
      lFiles.append(lFolder.filePath(lName));
  }
  return lFiles;
}

// Names the connection in messages and logs, such as "admin@host:22"; the password is left out on
// purpose of that use.
QString TUnixCommunicator::DisplayName() const
{
  return QStringLiteral("%1@%2:%3").arg(fSettings.User, fSettings.Host).arg(fSettings.Port);
}

// Takes no lock, so it can be called while a command runs. The waiting loops look at the flag in
// each round and end with 995. Nothing below clears it: after a cancel, Connect refuses to open a
// new connection.
void TUnixCommunicator::Cancel()
{
  fTerminating.store(true);
}

void TUnixCommunicator::Dispose()
{
  Cancel();
  // A running command sees the cancel flag within one read step and ends the connection
  // itself; only an idle one is ended here.
  std::unique_lock lLock(fCommandLock, std::try_to_lock);
  // ReadReply gives the lock up while it polls, so the lock can be had here with a command under
  // way as well. That command checks fTerminating before it looks at its shell and ends with 995.
  if (lLock.owns_lock())
    Disconnect();
}

// Returns to the unconnected state; a second call finds nothing left to free. Callers often hold
// fCommandLock already, which is why the mutex is recursive. fEverConnected and fReopened are left
// as they are, because Connect counts the reopening with them.
void TUnixCommunicator::Disconnect() noexcept
{
  std::lock_guard lLock(fCommandLock);
  // Cleared first, since EnsureConnected reads the flag without the lock.
  fConnected.store(false);
  if (!fShells.empty()) {
    // The commands still running on these shells see the new generation and end.
    for (const TShell& lShell : fShells)
      LibSsh().ChannelFree(lShell.Channel);
    fShells.clear();
    // Commands remember their shell as an index into fShells. With the vector emptied the index
    // means nothing, or another command's shell after a reconnect, so a command compares
    // generations before it uses the index.
    ++fGeneration;
    fShellEvent.notify_all();
  }
  // A limit learnt from the old connection does not bind the next one; AcquireShell finds it out
  // again.
  fShellLimit = cSshMaxShells;
  if (fSession) {
    // Channels belong to the session, so they were freed above, before the session goes.
    LibSsh().Disconnect(fSession);
    LibSsh().Free(fSession);
    fSession = nullptr;
  }
}

// Grants one more reopening. After one loss and reopening, Connect would refuse the next loss with
// ERROR_NOT_CONNECTED; after this call it opens the connection once more first.
void TUnixCommunicator::AllowReopening()
{
  std::lock_guard lLock(fCommandLock);
  fReopened = false;
}

// Makes the whole connection or nothing: session, host key check, sign-in and a first shell, with
// fConnected set at the very end. It returns at once when connected, so callers simply call it
// after taking the lock. The host key is checked before SignIn so that no password goes to a host
// whose key was not accepted.
void TUnixCommunicator::Connect()
{
  std::lock_guard lLock(fCommandLock);
  if (fConnected.load())
    return;
  if (fTerminating.load())
    throw EQIVSSHConnectionError::CreateFromCode<EQIVSSHConnectionError>(995);
  // A host that drops or stalls every connection is not asked again for each folder: the
  // lost connection is opened once more, and the commands after that fail at once.
  if (fEverConnected) {
    // The flag is set before the attempt, so a reopening that fails is counted too. Losses after a
    // first success go: first loss, opened again; second loss, refused here. A first connect that
    // never succeeded leaves fEverConnected false and is not limited.
    if (fReopened)
      throw EQIVSSHConnectionError(
          Format(ResStr("The connection to %s was lost after it had been opened again once."), {DisplayName()}),
          ERROR_NOT_CONNECTED);
    fReopened = true;
    TDebug::Log(QStringLiteral("The connection to ") + DisplayName() + QStringLiteral(" was lost: opened again"));
  }
  // Clears what an earlier connection left, so that the assignment to fSession below leaks
  // nothing.
  Disconnect();
  InitialiseLibSsh();
  fSession = LibSsh().New();
  if (!fSession)
    throw EQIVSSHConnectionError(ResStr("Could not create an SSH session."), 1);
  const QByteArray lHost = fSettings.Host.toUtf8();
  const QByteArray lUser = fSettings.User.toUtf8();
  // libssh takes the port through a pointer to unsigned int, hence a variable of exactly that
  // type. The time-outs below are pointers to long for the same reason.
  const unsigned int lPort = unsigned(fSettings.Port);
  // The connect and the sign-in give up after 30 seconds, or after the time-out of one
  // command when that is shorter, so a host that goes silent ends in 1460 within SSHTimeOut.
  const int64_t lTimeoutMs = std::min<int64_t>(cSshConnectTimeoutSeconds * 1000, int64_t(fSettings.TimeWait));
  // Split into whole seconds and the rest in microseconds. A TimeWait of 60000 gives 30 s and 0;
  // one of 1500 gives 1 s and 500000, which seconds alone would cut to 1 s.
  const long lTimeout = long(lTimeoutMs / 1000);
  const long lTimeoutUsec = long(lTimeoutMs % 1000) * 1000;
  const int lNo = 0;
  LibSsh().OptionsSet(fSession, SSH_OPTIONS_HOST, lHost.constData());
  LibSsh().OptionsSet(fSession, SSH_OPTIONS_PORT, &lPort);
  // With the option left unset, libssh signs in with the name of the local user.
  if (!lUser.isEmpty())
    LibSsh().OptionsSet(fSession, SSH_OPTIONS_USER, lUser.constData());
  LibSsh().OptionsSet(fSession, SSH_OPTIONS_TIMEOUT, &lTimeout);
  LibSsh().OptionsSet(fSession, SSH_OPTIONS_TIMEOUT_USEC, &lTimeoutUsec);
  // Only what the settings say: no ~/.ssh/config, and no known_hosts of libssh's own.
  LibSsh().OptionsSet(fSession, SSH_OPTIONS_PROCESS_CONFIG, &lNo);
  const auto lStarted = std::chrono::steady_clock::now();
  // Covers the key check, the sign-in and the first shell too, so that a refusal in any of them
  // leaves no half-made session behind for the next Connect.
  try {
    if (LibSsh().Connect(fSession) != SSH_OK) {
      const QString lError = QString::fromUtf8(LibSsh().GetError(fSession));
      // libssh reports a time-out and a refused connection with the same result, so the elapsed
      // time tells them apart. With a limit of 30000 ms, a failure after 20 ms gets the code 1 and
      // one after 30000 ms gets 1460, which IsLostConnection treats as a time-out.
      if (std::chrono::steady_clock::now() - lStarted >= std::chrono::milliseconds(lTimeoutMs))
        throw EQIVSSHConnectionError(Format(ResStr("Timeout while connecting to %s: %s"), {DisplayName(), lError}),
                                     1460);
      throw EQIVSSHConnectionError(Format(ResStr("Could not connect to %s: %s"), {DisplayName(), lError}), 1);
    }
    CheckHostKey();
    SignIn();
    // One shell is opened here so that a host that permits the sign-in but no commands fails in
    // Connect. Further shells are opened by AcquireShell when commands overlap.
    ssh_channel lShell = OpenShell();
    if (!lShell)
      throw EQIVSSHConnectionError(Format(ResStr("Could not start the shell on %s: %s"),
                                          {DisplayName(), QString::fromUtf8(LibSsh().GetError(fSession))}),
                                   1);
    fShells.push_back(TShell{lShell});
  } catch (...) {
    Disconnect();
    throw;
  }
  fEverConnected = true;
  fConnected.store(true);
}

// Lets the connection go on only for a stored key or one the user confirms. It returns normally
// when the key is accepted and throws otherwise, and Connect then closes the session. fCommandLock
// is held meanwhile, also while the dialog is open.
void TUnixCommunicator::CheckHostKey()
{
  ssh_key lRawKey = nullptr;
  if (LibSsh().GetServerPublickey(fSession, &lRawKey) != SSH_OK)
    throw EQIVSSHConnectionError(Format(ResStr("The host %s sent no host key."), {DisplayName()}), 1);
  const TSshKey lKey(lRawKey);
  char* lBase64 = nullptr;
  if (LibSsh().PkiExportPubkeyBase64(lKey.get(), &lBase64) != SSH_OK)
    throw EQIVSSHConnectionError(Format(ResStr("The host key of %s cannot be read."), {DisplayName()}), 1);
  // The store works on the raw key bytes, so the base64 text is decoded once and given back to
  // libssh, which allocated it.
  const QByteArray lBlob = QByteArray::fromBase64(QByteArray(lBase64));
  LibSsh().StringFreeChar(lBase64);
  const QString lType = QString::fromLatin1(LibSsh().KeyTypeToChar(LibSsh().KeyType(lKey.get())));

  const TSshKnownHosts lStore(fSettings.KnownHostsPath);
  const QString lName = TSshKnownHosts::HostKeyName(fSettings.Host, fSettings.Port);
  const QString lFingerprint = TSshKnownHosts::Fingerprint(lBlob);
  const TSshKnownHosts::TLookup lLookup = lStore.Find(lName, lType, lBlob);
  switch (lLookup.Match) {
  case TSshKnownHosts::TMatch::Known: return;
  // A changed key is refused without a question, since it may mean that another machine answers
  // under this name. The stored key stays as it is, and the message shows both fingerprints for
  // comparison.
  case TSshKnownHosts::TMatch::Changed:
    throw EQIVSSHConnectionError(
        Format(ResStr("The host key of %s has changed: it offered %s %s, but %s %s is stored in \"%s\". "
                      "The connection was refused."),
               {lName, lType, lFingerprint, lLookup.StoredType, TSshKnownHosts::Fingerprint(lLookup.StoredBlob),
                lStore.Path()}),
        1);
  case TSshKnownHosts::TMatch::Unknown: break;
  }
  const QString lUnknown = Format(ResStr("The host key of %s is not known: %s %s."), {lName, lType, lFingerprint});
  // Must come before the dialog: in an unattended run nobody could answer it.
  if (TRunMode::Unattended())
    throw EQIVSSHConnectionError(
        lUnknown + QLatin1Char(' ') + ResStr("No key is accepted without a user to confirm it."), 1);
  // Anything but an explicit Yes refuses the host.
  if (TDialog::Show(lUnknown, ResStr("Do you trust this host and want to store its key?"), dtConfirmation,
                    TQivDialogButtons{dbYes, dbNo}, drNo) != drYes)
    throw EQIVSSHConnectionError(lUnknown + QLatin1Char(' ') + ResStr("The key was not accepted."), 1);
  // Stored before the sign-in is tried, so a wrong password afterwards does not bring the question
  // about the host back.
  lStore.Add(lName, lType, lBlob);
}

// Tries the ways to sign in from the one that needs nothing to the ones that need the password:
// none, agent, key files, password, keyboard-interactive. Success returns at once. A refusal by
// the host goes on to the next way and in the end throws 1244, on which EnsureConnected asks for
// another login. SSH_AUTH_ERROR means the exchange itself broke: the remaining ways are skipped
// and the code is 1.
void TUnixCommunicator::SignIn()
{
  fSignInRefusal.clear();
  // The first key file left out for want of its pass phrase, named when nothing else works.
  QString lEncryptedKey;
  // Has to be the first request: the host's answer to it carries the list of methods that
  // UserauthList returns below.
  int lResult = LibSsh().UserauthNone(fSession, nullptr);
  if (lResult == SSH_AUTH_SUCCESS)
    return;
  const int lMethods = LibSsh().UserauthList(fSession, nullptr);
  if (lResult != SSH_AUTH_ERROR && (lMethods & SSH_AUTH_METHOD_PUBLICKEY)) {
    // The agent is asked only where the environment names its socket.
    if (!qEnvironmentVariableIsEmpty("SSH_AUTH_SOCK")) {
      lResult = LibSsh().UserauthAgent(fSession, nullptr);
      if (lResult == SSH_AUTH_SUCCESS)
        return;
    }
    // Key files from the settings replace the default ones; they are not added to them.
    const QStringList lKeyFiles = fSettings.KeyFiles.isEmpty() ? DefaultKeyFiles() : fSettings.KeyFiles;
    for (const QString& lFile : lKeyFiles) {
      if (lResult == SSH_AUTH_ERROR)
        break;
      ssh_key lRawKey = nullptr;
      bool lNeedsPassphrase = false;
      // A file that cannot be read or is no private key is passed over just like an encrypted one;
      // only the latter sets the flag.
      if (LibSsh().PkiImportPrivkeyFile(EncodeFileName(lFile).constData(), nullptr, RefusePassphrase, &lNeedsPassphrase,
                                        &lRawKey) != SSH_OK) {
        if (lNeedsPassphrase && lEncryptedKey.isEmpty())
          lEncryptedKey = lFile;
        continue;
      }
      const TSshKey lKey(lRawKey);
      // A key the host does not accept leaves lResult at a refusal, and the loop takes the next
      // file. Only SSH_AUTH_ERROR ends it early.
      lResult = LibSsh().UserauthPublickey(fSession, nullptr, lKey.get());
      if (lResult == SSH_AUTH_SUCCESS)
        return;
    }
  }
  const QByteArray lPassword = fSettings.Password.toUtf8();
  // An empty password counts as none given, which skips this way and the interactive one.
  if (lResult != SSH_AUTH_ERROR && !lPassword.isEmpty() && (lMethods & SSH_AUTH_METHOD_PASSWORD)) {
    lResult = LibSsh().UserauthPassword(fSession, nullptr, lPassword.constData());
    if (lResult == SSH_AUTH_SUCCESS)
      return;
  }
  if (lResult != SSH_AUTH_ERROR && !lPassword.isEmpty() && (lMethods & SSH_AUTH_METHOD_INTERACTIVE)) {
    // Every prompt that does not echo is asked for the password; one that echoes (a user
    // name, a question) gets an empty answer.
    lResult = LibSsh().UserauthKbdint(fSession, nullptr, nullptr);
    // The host may ask in several rounds, and SSH_AUTH_INFO says another one is waiting. Eight
    // rounds at most, so that a host that keeps asking cannot hold the loop; a ninth question
    // counts as a refusal. A round without prompts is simply sent on.
    for (int lRound = 0; lResult == SSH_AUTH_INFO && lRound < 8; ++lRound) {
      const int lPrompts = LibSsh().UserauthKbdintGetnprompts(fSession);
      for (int i = 0; i < lPrompts; ++i) {
        char lEcho = 0;
        LibSsh().UserauthKbdintGetprompt(fSession, unsigned(i), &lEcho);
        LibSsh().UserauthKbdintSetanswer(fSession, unsigned(i), lEcho ? "" : lPassword.constData());
      }
      lResult = LibSsh().UserauthKbdint(fSession, nullptr, nullptr);
    }
    if (lResult == SSH_AUTH_SUCCESS)
      return;
  }
  if (lResult == SSH_AUTH_ERROR)
    throw EQIVSSHConnectionError(
        Format(ResStr("The sign-in to %s failed: %s"), {DisplayName(), QString::fromUtf8(LibSsh().GetError(fSession))}),
        1);
  if (!lEncryptedKey.isEmpty()) {
    // Kept in the member as well as thrown: EnsureConnected asks for another login first and
    // reports this reason when that brings none.
    fSignInRefusal =
        Format(ResStr("The host %s refused the sign-in: the key \"%s\" is encrypted and no agent holds it."),
               {DisplayName(), lEncryptedKey});
    throw EQIVSSHConnectionError(fSignInRefusal, 1244);
  }
  throw EQIVSSHConnectionError(Format(ResStr("The host %s refused the sign-in."), {DisplayName()}), 1244);
}

// Starts "sh -s", which reads its commands from standard input, so one channel serves many
// commands in turn. Answers null instead of throwing, because the callers differ: Connect fails on
// it, while AcquireShell makes do with the shells already open. Needs fCommandLock and a signed-in
// session.
ssh_channel TUnixCommunicator::OpenShell()
{
  ssh_channel lShell = LibSsh().ChannelNew(fSession);
  if (lShell && LibSsh().ChannelOpenSession(lShell) == SSH_OK && LibSsh().ChannelRequestExec(lShell, "sh -s") == SSH_OK)
    return lShell;
  if (lShell)
    LibSsh().ChannelFree(lShell);
  return nullptr;
}

// Tries to connect with the login in pURL. Only user and password go into fSettings; host, port,
// time-out, key files and known hosts path stay those of the constructor. A refusal leaves as the
// exception from Connect.
void TUnixCommunicator::PerformAuthAttempt(const TURL& pURL)
{
  std::lock_guard lLock(fCommandLock);
  SetBaseURL(pURL);
  fSettings.User = pURL.Username;
  fSettings.Password = pURL.Password;
  Connect();
}

// Connects in two stages: first with the login from the settings, then, when the host refuses it,
// through Authenticate. Must be called without fCommandLock, as the sign-in lock has to be taken
// first; callers take the command lock afterwards and call Connect once more.
void TUnixCommunicator::EnsureConnected()
{
  if (fConnected.load())
    return;
  if (GetAuthenticationState() == TAuthenticationState::None && !fTerminating.load()) {
    try {
      Connect();
      return;
    } catch (const EOSError& lError) {
      // Only a refused login is worth asking for another one. An unreachable host or a rejected
      // host key would fail the same way with any login.
      if (lError.ErrorCode != 1244)
        throw;
    }
  }
  // The sign-in lock is taken before the command lock (PerformAuthAttempt), never after.
  try {
    Authenticate(false);
  } catch (const EOSError& lError) {
    // No login made up for the refusal: its own reason says more than the failed sign-in.
    QString lRefusal;
    {
      std::lock_guard lLock(fCommandLock);
      // Copied under the lock, because SignIn clears and writes the string on whichever thread
      // connects.
      lRefusal = fSignInRefusal;
    }
    if (lError.ErrorCode != 1244 || lRefusal.isEmpty())
      throw;
    throw EQIVSSHConnectionError(lRefusal, 1244);
  }
  // Returns at once when the authentication has connected already; otherwise the connection is
  // made here, now with the login it settled on.
  Connect();
}

// Runs one command and returns its output, errors and exit status. A non-zero status is no
// exception here: the callers judge it. Exceptions stand for a cancel, a time-out or a lost
// connection. With pTimeOutOnSilence the time-out runs from the last data received instead of from
// the start.
TShellResult TUnixCommunicator::ExecuteCommand(const QByteArray& pCommand, bool pTimeOutOnSilence)
{
  EnsureConnected();
  std::unique_lock lLock(fCommandLock);
  // Another thread may have closed the connection between EnsureConnected and the lock.
  Connect();
  // The shell stays open after a command, so no end of stream marks the end of its reply. The
  // sentinel does, and a new one for each command keeps one reply's end from being taken for
  // another's.
  const QByteArray lSentinel = TShellText::NewSentinel();
  // The shell points to this local object while the command runs. lRelease is declared after it
  // and so is destroyed first, which clears the pointer before the reply is gone; lLock is
  // declared before both, so this happens under the lock.
  TShellReply lReply(lSentinel);
  const size_t lShell = AcquireShell(lLock, lReply);
  // Read after AcquireShell, which may itself have connected again and changed the generation.
  const uint64_t lGeneration = fGeneration;
  // The shell is free again when the command ends, however it ends (a closed connection
  // took it along).
  struct TShellRelease
  {
    TUnixCommunicator& Owner;
    size_t Shell;
    uint64_t Generation;
    ~TShellRelease()
    {
      // Once the connection was closed, the index may lie outside fShells or name a shell that a
      // newer command uses. Clearing its Reply would then cut off that command.
      if (Owner.fGeneration == Generation) {
        Owner.fShells[Shell].Reply = nullptr;
        Owner.fShellEvent.notify_all();
      }
    }
  } lRelease{*this, lShell, lGeneration};
  const QByteArray lFramed = TShellText::Framed(pCommand, lSentinel);
  qsizetype lWritten = 0;
  // A channel write may take only part of the data, for example when the host's receive window is
  // small, so the rest is sent in further rounds.
  while (lWritten < lFramed.size()) {
    const int lCount = LibSsh().ChannelWrite(fShells[lShell].Channel, lFramed.constData() + lWritten,
                                             uint32_t(lFramed.size() - lWritten));
    if (lCount <= 0) {
      // The text is fetched before Disconnect, which frees the session that holds it.
      const QString lError = QString::fromUtf8(LibSsh().GetError(fSession));
      Disconnect();
      throw EQIVSSHConnectionError(Format(ResStr("Could not send a command to %s: %s"), {DisplayName(), lError}), 1);
    }
    lWritten += lCount;
  }
  // The write may have taken in replies of other shells.
  WakeReader();
  ReadReply(lLock, lShell, lGeneration, lReply, pTimeOutOnSilence);
  return TShellResult{lReply.Output(), lReply.Errors(), lReply.ExitStatus()};
}

// Returns the index of a shell now reserved for pReply: an idle one first, then a new one up to
// fShellLimit, else it waits. The index holds only as long as fGeneration does not change. Waiting
// gives the lock up, so each round starts again from the cancel flag and the connection.
size_t TUnixCommunicator::AcquireShell(std::unique_lock<std::recursive_mutex>& pLock, TShellReply& pReply)
{
  for (;;) {
    if (fTerminating.load())
      throw EQIVCommunicatorError::CreateFromCode<EQIVCommunicatorError>(995);
    // Closed meanwhile (another command timed out): connected again, as a command that
    // comes later would be.
    Connect();
    for (size_t i = 0; i < fShells.size(); ++i) {
      // A failed shell is not handed out again; it stays in the list until Disconnect.
      if (!fShells[i].Reply && !fShells[i].Failed) {
        fShells[i].Reply = &pReply;
        return i;
      }
    }
    // When a host permits three sessions, the fourth OpenShell fails and the limit drops to 3, so
    // later commands wait for a free shell instead of asking the host again and again.
    if (fShells.size() < fShellLimit) {
      ssh_channel lShell = OpenShell();
      // Opening a channel reads from the socket and may have taken in data for other shells, so
      // the polling thread is woken to look.
      WakeReader();
      if (lShell) {
        fShells.push_back(TShell{lShell, &pReply});
        return fShells.size() - 1;
      }
      // The host allows no more sessions on one connection: the open shells serve.
      fShellLimit = fShells.size();
    }
    // A busy shell is freed when its command ends, which its own time-out bounds.
    fShellEvent.wait_for(pLock, std::chrono::milliseconds(cSshReadStepMs));
  }
}

// Moves what has arrived for the busy shells into their replies, without waiting. Runs under
// fCommandLock. libssh sorts incoming packets into the buffers of their channels, so one thread
// can collect for the commands of several. It throws nothing for a dead shell but marks it Failed,
// and the command that owns it raises the error.
void TUnixCommunicator::TakeInReplies()
{
  char lBuffer[65536];
  // Reading one shell may take in what came for another one already looked at: again
  // until a round brings nothing.
  for (bool lMore = true; lMore;) {
    lMore = false;
    for (TShell& lShell : fShells) {
      if (!lShell.Reply || lShell.Failed || lShell.Reply->IsComplete())
        continue;
      // Stream 0 is the command's standard output, stream 1 its standard error.
      for (const int lStream : {0, 1}) {
        int lCount = 0;
        while ((lCount = LibSsh().ChannelReadNonblocking(lShell.Channel, lBuffer, sizeof(lBuffer), lStream)) > 0) {
          if (lStream == 0)
            lShell.Reply->AddOutput(lBuffer, lCount);
          else
            lShell.Reply->AddErrors(lBuffer, lCount);
          lMore = true;
        }
        // A negative count is an error or the end of the stream. It matters only while the
        // sentinel is missing; a reply that is complete stays valid.
        if (lCount < 0 && !lShell.Reply->IsComplete())
          lShell.Failed = true;
      }
      // The shell ended before the sentinel came, for instance because the host killed it. Both
      // streams must be empty first, since data can still lie in the buffers when the end of the
      // stream is already known.
      if (!lShell.Failed && !lShell.Reply->IsComplete() && LibSsh().ChannelIsEof(lShell.Channel) &&
          LibSsh().ChannelPoll(lShell.Channel, 0) <= 0 && LibSsh().ChannelPoll(lShell.Channel, 1) <= 0)
        lShell.Failed = true;
    }
  }
}

// Waits until pReply is complete. The first thread to find fReading false polls the socket and
// reads for the others; the rest wait on fShellEvent. It is entered and left with pLock held, also
// by an exception, which the shell's release in ExecuteCommand relies on.
void TUnixCommunicator::ReadReply(std::unique_lock<std::recursive_mutex>& pLock, size_t pShell, uint64_t pGeneration,
                                  TShellReply& pReply, bool pTimeOutOnSilence)
{
  const auto lTimeWait = std::chrono::milliseconds(fSettings.TimeWait);
  auto lDeadline = std::chrono::steady_clock::now() + lTimeWait;
  qsizetype lReceived = 0;
  for (;;) {
    if (fTerminating.load()) {
      Disconnect();
      throw EQIVCommunicatorError::CreateFromCode<EQIVCommunicatorError>(995);
    }
    // Has to come before fShells[pShell] is touched, because the index is valid only in its own
    // generation.
    if (fGeneration != pGeneration)
      throw EQIVSSHConnectionError(Format(ResStr("The connection to %s was closed."), {DisplayName()}), 2250);
    // Checked before Failed, so a reply that came in whole counts even when its channel closed
    // right after it.
    if (pReply.IsComplete())
      return;
    if (fShells[pShell].Failed) {
      Disconnect();
      throw EQIVSSHConnectionError(Format(ResStr("The connection to %s was closed."), {DisplayName()}), 2250);
    }
    // New data moves the deadline. With a TimeWait of 60000, a subtree listing that sends
    // something every 10 s may run for an hour, while an ordinary command ends after 60 s however
    // much it sends.
    if (pTimeOutOnSilence && pReply.Output().size() + pReply.Errors().size() != lReceived) {
      lReceived = pReply.Output().size() + pReply.Errors().size();
      lDeadline = std::chrono::steady_clock::now() + lTimeWait;
    }
    const auto lLeft =
        std::chrono::duration_cast<std::chrono::milliseconds>(lDeadline - std::chrono::steady_clock::now()).count();
    if (lLeft <= 0) {
      // The shell is still busy with the command that ran out of time and cannot take another, so
      // the connection is given up. Commands on its other shells end with 2250 through the new
      // generation.
      Disconnect();
      throw EQIVCommunicatorError(ResStr("Timeout while reading from SSH"), 1460);
    }
    // With 20 ms left the wait is 20 ms, with 5000 ms left it is 50 ms, so neither the deadline
    // nor a cancel is overslept.
    const int lStep = int(std::min<int64_t>(lLeft, cSshReadStepMs));
    if (fReading) {
      // The reader takes in this reply too and says so.
      fShellEvent.wait_for(pLock, std::chrono::milliseconds(lStep));
      continue;
    }
    TakeInReplies();
    // The round may have completed or failed the replies of threads that wait above.
    fShellEvent.notify_all();
    if (pReply.IsComplete() || fShells[pShell].Failed)
      continue;
    // Wait for the host (or for a thread whose call may have taken in replies) without
    // the lock, so that other threads send their commands meanwhile.
    pollfd lWaits[2] = {{LibSsh().GetFd(fSession), POLLIN, 0}, {fWakeReader, POLLIN, 0}};
    // Set while the lock is still held, so no second thread can start to poll once it is free. The
    // session's descriptor was taken above for the same reason: fSession may be read only under
    // the lock.
    fReading = true;
    pLock.unlock();
    ::poll(lWaits, 2, lStep);
    uint64_t lWakes = 0;
    // Sets the wake counter back to zero; otherwise each later poll would return at once. With no
    // wake pending the read fails without blocking, which is fine.
    [[maybe_unused]] const ssize_t lRead = ::read(fWakeReader, &lWakes, sizeof(lWakes));
    pLock.lock();
    fReading = false;
  }
}

// Always throws, with the first line of the command's error output as the message, or with the
// exit status when that line is empty. Later lines are dropped.
void TUnixCommunicator::RaiseCommandFailure(const TShellResult& pResult)
{
  const qsizetype lEnd = pResult.Errors.indexOf('\n');
  QString lMessage = DecodeFileName(lEnd < 0 ? pResult.Errors : pResult.Errors.left(lEnd)).trimmed();
  if (lMessage.isEmpty())
    lMessage = Format(ResStr("The command ended with the status %s."), {QString::number(pResult.ExitStatus)});
  throw EQIVCommunicatorError(lMessage, 1);
}

namespace {

// pError (raised by a command) says the connection was lost under it or went silent.
bool IsLostConnection(const EQIVCommunicatorError& pError)
{
  // ReadReply raises its time-out as a plain EQIVCommunicatorError, so the code alone decides
  // there. Otherwise it must be a connection error that is neither a cancel (995) nor a refused
  // login (1244), as repeating the command helps with neither. So 2250 from ReadReply counts as
  // lost, and the 5 of a folder that cannot be entered does not.
  return pError.ErrorCode == ERROR_TIMEOUT ||
         (dynamic_cast<const EQIVSSHConnectionError*>(&pError) && pError.ErrorCode != 995 && pError.ErrorCode != 1244);
}

} // namespace

// Lists one folder with one command and parses the output into entries. Throws when the folder
// cannot be entered, when the command failed without any output, or when the connection failed
// twice.
std::vector<TUnixFileAttributes> TUnixCommunicator::ListFolder(const QString& pPath)
{
  // What was listed is kept when an entry went away while listed (find and stat end with 1).
  const QByteArray lCommand = TUnixListing::Command(pPath);
  TShellResult lResult;
  for (bool lRetried = false;; lRetried = true) {
    try {
      lResult = ExecuteCommand(lCommand);
      break;
    } catch (const EQIVCommunicatorError& lError) {
      // The connection went under this listing (lost, or silent past the time-out): once
      // more on the connection opened again (Connect allows one); else the folder fails
      // with a code that says its connection did.
      if (!IsLostConnection(lError) || fTerminating.load())
        throw;
      // The second failure is reduced to two codes: a time-out keeps ERROR_TIMEOUT, and the
      // others, such as 2250 or 1, become ERROR_NOT_CONNECTED.
      if (lRetried)
        throw EQIVSSHConnectionError(lError.Message(),
                                     lError.ErrorCode == ERROR_TIMEOUT ? ERROR_TIMEOUT : ERROR_NOT_CONNECTED);
    }
  }
  // Looked at before the output, since this status means that nothing of the folder was listed.
  if (lResult.ExitStatus == TUnixListing::cFolderNotEntered)
    throw EQIVCommunicatorError(Format(ResStr("Invalid Catalog (Path: \"%s\")"), {pPath}), 5);
  // A failure counts only when there is nothing to show. With some output the entries read are
  // kept, whatever the status.
  if (lResult.ExitStatus != 0 && lResult.Output.isEmpty())
    RaiseCommandFailure(lResult);
  return TUnixListing::Parse(lResult.Output);
}

// Runs a command of ListSubtree and answers nullopt where listing folder by folder can take over.
// A cancel, a host that was never connected and errors other than a lost connection are passed on
// as exceptions. The time-out runs on silence, because a large subtree may send for much longer
// than TimeWait.
std::optional<TShellResult> TUnixCommunicator::ExecuteSubtreeCommand(const QByteArray& pCommand, const QString& pPath)
{
  try {
    return ExecuteCommand(pCommand, true);
  } catch (const EQIVCommunicatorError& lError) {
    // A connection that was never made fails here as the first listing would; one lost
    // under this listing leaves the folders to ListFolder, whose first command opens it
    // again.
    bool lEverConnected = false;
    {
      std::lock_guard lLock(fCommandLock);
      lEverConnected = fEverConnected;
    }
    if (!lEverConnected || !IsLostConnection(lError) || fTerminating.load())
      throw;
    TDebug::Log(QStringLiteral("Listing the subtree of ") + pPath + QStringLiteral(" failed (") + lError.Message() +
                QStringLiteral("): listed folder by folder"));
    // The loss of this one listing costs the folders nothing: they get the connection
    // opened again here and still their one reopening after it.
    try {
      std::lock_guard lLock(fCommandLock);
      Connect();
      // Connect has just set the flag for this reopening, and clearing it leaves the folders one
      // of their own. When Connect throws, this line is not reached and the reopening stays used
      // up.
      fReopened = false;
    } catch (const EQIVCommunicatorError& lReopenError) {
      // A failed reopening is not reported here: the first ListFolder meets the same condition and
      // raises it for its folder.
      if (fTerminating.load())
        throw;
    }
    return std::nullopt;
  }
}

// Lists the subtree in one command and names its owners in a second one. It is all or nothing: any
// step that fails gives nullopt, and the caller lists the folders one by one. pFolder may be null;
// otherwise it receives the entry of pPath itself, and only on success.
std::optional<TUnixSubtreeListing> TUnixCommunicator::ListSubtree(const QString& pPath, TUnixFileAttributes* pFolder)
{
  const std::optional<TShellResult> lResult = ExecuteSubtreeCommand(TUnixListing::SubtreeCommand(pPath), pPath);
  if (!lResult)
    return std::nullopt;
  // Stricter than ListFolder: output that came with a failure is not used, as a listing cut short
  // could pass for complete folders.
  if (lResult->ExitStatus != 0) {
    TDebug::Log(QStringLiteral("Listing the subtree of ") + pPath + QStringLiteral(" ended with ") +
                QString::number(lResult->ExitStatus) + QStringLiteral(": listed folder by folder"));
    return std::nullopt;
  }
  TUnixAccounts lAccounts;
  TUnixSubtreeListing lListing;
  TUnixFileAttributes lFolder;
  try {
    // Also fills lAccounts with the ids met in the listing, which the next command turns into
    // names.
    lListing = TUnixListing::ParseSubtree(lResult->Output, lAccounts, pFolder ? &lFolder : nullptr);
  } catch (const EQIVCommunicatorError& lError) {
    TDebug::Log(QStringLiteral("Listing the subtree of ") + pPath + QStringLiteral(" did not parse (") +
                lError.Message() + QStringLiteral("): listed folder by folder"));
    return std::nullopt;
  }
  // The listing gave ids; one command names them all (a host without getent has the
  // folders listed with their names one by one).
  const std::optional<TShellResult> lNames = ExecuteSubtreeCommand(TUnixListing::AccountNamesCommand(lAccounts), pPath);
  if (!lNames)
    return std::nullopt;
  if (lNames->ExitStatus != 0) {
    TDebug::Log(QStringLiteral("Naming the owners of the subtree of ") + pPath + QStringLiteral(" ended with ") +
                QString::number(lNames->ExitStatus) + QStringLiteral(": listed folder by folder"));
    return std::nullopt;
  }
  TUnixListing::ParseAccountNames(lNames->Output, lAccounts);
  // Runs after ParseAccountNames, which puts the names into lAccounts; before it the entries could
  // carry only ids.
  TUnixListing::NameAccounts(lListing, lAccounts);
  // Written last, so a caller that gets nullopt finds its object unchanged.
  if (pFolder) {
    TUnixListing::NameAccounts(lFolder, lAccounts);
    *pFolder = std::move(lFolder);
  }
  return lListing;
}

// The -n leaves out readlink's closing line break, so the output is exactly the target. A path
// that is no symbolic link ends with a non-zero status and throws.
QString TUnixCommunicator::ReadLinkTarget(const QString& pPath)
{
  const TShellResult lResult = ExecuteCommand("readlink -n -- " + TShellText::Quote(pPath));
  if (lResult.ExitStatus != 0)
    RaiseCommandFailure(lResult);
  return DecodeFileName(lResult.Output);
}

// Changes into the folder and removes the name relative to it. The "--" ends the options, so an
// entry called "-rf" is taken as a name. rm -f does not complain about a missing entry, so
// deleting something already gone succeeds.
void TUnixCommunicator::Delete(const QString& pFolder, const QString& pName, bool pIsFolder)
{
  const QByteArray lRemove = QByteArray(pIsFolder ? "rm -rf -- " : "rm -f -- ") + TShellText::Quote(pName);
  const TShellResult lResult = ExecuteCommand(TShellText::JoinAll({"cd -- " + TShellText::Quote(pFolder), lRemove}));
  if (lResult.ExitStatus != 0)
    RaiseCommandFailure(lResult);
}

// Both names are relative to pFolder. With -T the new name is the target itself: renaming "a" to
// the name of an existing folder "b" does not move it to "b/a".
void TUnixCommunicator::Rename(const QString& pFolder, const QString& pName, const QString& pNewName)
{
  const TShellResult lResult =
      ExecuteCommand(TShellText::JoinAll({"cd -- " + TShellText::Quote(pFolder),
                                          "mv -T -- " + TShellText::Quote(pName) + ' ' + TShellText::Quote(pNewName)}));
  if (lResult.ExitStatus != 0)
    RaiseCommandFailure(lResult);
}

// With -p missing parent folders are made too, and a folder that exists already is no error.
void TUnixCommunicator::MakeDirectory(const QString& pPath)
{
  const TShellResult lResult = ExecuteCommand("mkdir -p -- " + TShellText::Quote(pPath));
  if (lResult.ExitStatus != 0)
    RaiseCommandFailure(lResult);
}

// Without pRecursive cp refuses a folder, which raises here. With it, a destination that already
// exists as a folder receives the source inside it, as cp does.
void TUnixCommunicator::CopyFile(const QString& pSource, const QString& pDestination, bool pRecursive)
{
  const TShellResult lResult = ExecuteCommand(QByteArray(pRecursive ? "cp -R -- " : "cp -- ") +
                                              TShellText::Quote(pSource) + ' ' + TShellText::Quote(pDestination));
  if (lResult.ExitStatus != 0)
    RaiseCommandFailure(lResult);
}

bool TUnixCommunicator::Exists(const QString& pPath)
{
  try {
    const QByteArray lPath = TShellText::Quote(pPath);
    // "test -e" follows links and says no for a link whose target is missing; "test -L" finds that
    // one as an entry of its own.
    return ExecuteCommand("test -e " + lPath + " || test -L " + lPath).ExitStatus == 0;
  } catch (const EOSError&) {
    // A failed connection or sign-in answers false as well, so false does not prove that the path
    // is absent.
    return false;
  }
}

// Asks for the figures over SFTP. It does not connect by itself and throws 2250 when there is no
// connection. A host without the statvfs extension or a path it cannot examine gives false, with
// the three results left untouched.
bool TUnixCommunicator::GetVolumeInformation(const QString& pPath, int64_t& pFreeBytes, int64_t& pTotalBytes,
                                             int64_t& pBlockSize)
{
  std::lock_guard lLock(fCommandLock);
  if (!fConnected.load())
    throw EOSError::CreateFromCode(2250);
  // SFTP calls read the shared socket and may take in replies of the shells. The guard wakes the
  // polling thread on each way out, while the lock is still held.
  const auto lWake = qScopeGuard([this] { WakeReader(); });
  const TSftpSession lSftp(LibSsh().SftpNew(fSession));
  if (!lSftp || LibSsh().SftpInit(lSftp.get()) != SSH_OK ||
      !LibSsh().SftpExtensionSupported(lSftp.get(), "statvfs@openssh.com", "2")) {
    TDebug::Log(QStringLiteral("Error: Could not obtain volume information"));
    return false;
  }
  const QByteArray lPath = EncodeFileName(pPath.isEmpty() ? QStringLiteral("/") : pPath);
  sftp_statvfs_t lFigures = LibSsh().SftpStatvfs(lSftp.get(), lPath.constData());
  if (!lFigures) {
    TDebug::Log(QStringLiteral("Error: Could not obtain volume information"));
    return false;
  }
  // Block counts are in units of f_frsize; f_bsize stands in when the host reports 0. With 1000000
  // blocks of 4096 bytes the total is 4096000000 bytes.
  pBlockSize = int64_t(lFigures->f_frsize ? lFigures->f_frsize : lFigures->f_bsize);
  pTotalBytes = int64_t(lFigures->f_blocks) * pBlockSize;
  // f_bfree includes the blocks reserved for root, so an ordinary user may be able to write less
  // than this.
  pFreeBytes = int64_t(lFigures->f_bfree) * pBlockSize;
  LibSsh().SftpStatvfsFree(lFigures);
  return true;
}

// Reads a whole file into memory and throws when it is larger than pMaxSize. fCommandLock is held
// for the whole transfer, so commands of other threads wait until it ends.
QByteArray TUnixCommunicator::ReadFile(const QString& pPath, int64_t pMaxSize)
{
  EnsureConnected();
  std::lock_guard lLock(fCommandLock);
  Connect();
  // The transfer may take in replies of the shells.
  const auto lWake = qScopeGuard([this] { WakeReader(); });
  const TSftpSession lSftp(LibSsh().SftpNew(fSession));
  if (!lSftp || LibSsh().SftpInit(lSftp.get()) != SSH_OK)
    throw EQIVCommunicatorError(Format(ResStr("Could not start SFTP on %s: %s"),
                                       {DisplayName(), QString::fromUtf8(LibSsh().GetError(fSession))}),
                                1);
  sftp_file lFile = LibSsh().SftpOpen(lSftp.get(), EncodeFileName(pPath).constData(), O_RDONLY, 0);
  if (!lFile)
    throw EQIVCommunicatorError(
        Format(ResStr("Could not open \"%s\": %s"), {pPath, QString::fromUtf8(LibSsh().GetError(fSession))}), 1);
  QByteArray lContent;
  char lBuffer[65536];
  for (;;) {
    // Checked before each block of at most 64 KiB, so a cancel does not wait for the whole file.
    if (fTerminating.load()) {
      LibSsh().SftpClose(lFile);
      throw EQIVCommunicatorError::CreateFromCode<EQIVCommunicatorError>(995);
    }
    const ssize_t lCount = LibSsh().SftpRead(lFile, lBuffer, sizeof(lBuffer));
    if (lCount == 0)
      break;
    // The limit is inclusive and tested before the block is appended: with a pMaxSize of 100, a
    // file of 100 bytes is returned and one of 101 bytes fails with 223.
    if (lCount < 0 || lContent.size() + lCount > pMaxSize) {
      LibSsh().SftpClose(lFile);
      if (lCount < 0)
        throw EQIVCommunicatorError(
            Format(ResStr("Could not read \"%s\": %s"), {pPath, QString::fromUtf8(LibSsh().GetError(fSession))}), 1);
      throw EOSError::CreateFromCodeWithInfo(223, pPath);
    }
    lContent.append(lBuffer, lCount);
  }
  LibSsh().SftpClose(lFile);
  return lContent;
}

QString TUnixCommunicator::HostPath(const QString& pAddress)
{
  TURL lUrl;
  if (TURL::IsURL(pAddress) && TURL::TryParse(pAddress, lUrl))
    return lUrl.Path.isEmpty() ? QStringLiteral("/") : lUrl.Path;
  return pAddress;
}

// Splits the path into the parent folder and the last name: "/var/log/" gives "/var" and "log",
// "/etc" gives "/" and "etc". Answers false and leaves the results alone for "/" and for a name
// without a slash.
bool TUnixCommunicator::SplitHostPath(const QString& pAddress, QString& pFolder, QString& pName)
{
  QString lPath = HostPath(pAddress);
  while (lPath.size() > 1 && lPath.endsWith(QLatin1Char('/')))
    lPath.chop(1);
  const qsizetype lSlash = lPath.lastIndexOf(QLatin1Char('/'));
  // "/" still holds its only slash here and so has no name. This keeps Delete from being run on
  // the root folder.
  if (lSlash < 0 || lSlash == lPath.size() - 1)
    return false;
  pFolder = lSlash == 0 ? QStringLiteral("/") : lPath.left(lSlash);
  pName = lPath.mid(lSlash + 1);
  return true;
}

void TUnixCommunicator::Delete(const Ref<IHierarchicalBase>& pObject, bool /*pPermanently*/)
{
  QString lFolder;
  QString lName;
  if (!SplitHostPath(pObject->GetFullPath(), lFolder, lName))
    throw EQIVCommunicatorError(Format(ResStr("Cannot delete \"%s\"."), {ShownAddress(pObject->GetFullPath())}), 5);
  Delete(lFolder, lName, pObject->IsFolder());
}

// Writes a local file into pTargetFolder under its own name, replacing a file of that name. The
// whole content is held in memory, and a failure while writing leaves what was already sent on the
// host.
void TUnixCommunicator::Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
                               bool /*pPreserveTimeStamps*/)
{
  if (!pTargetFolder->IsFolder())
    throw EArgumentException(
        Format(QStringLiteral("Destination \"%s\" is no directory."), {ShownAddress(pTargetFolder->GetFullPath())}));
  const QString lFolder = HostPath(pTargetFolder->GetFullPath());
  // Read before the host is touched, so a local file that cannot be read neither makes a folder
  // nor empties an existing target.
  const QByteArray lContent = TFile::ReadAllBytes(pLocalFile);
  // Both run as commands that take the lock themselves, and so does EnsureConnected below; the
  // lock for the transfer is taken only after them.
  if (!Exists(lFolder))
    MakeDirectory(lFolder);
  EnsureConnected();
  std::lock_guard lLock(fCommandLock);
  Connect();
  // The transfer may take in replies of the shells.
  const auto lWake = qScopeGuard([this] { WakeReader(); });
  const TSftpSession lSftp(LibSsh().SftpNew(fSession));
  const QString lTarget = IncludeTrailingSlash(lFolder) + QFileInfo(pLocalFile).fileName();
  // A missing session, a failed SFTP start and a failed open all end in null and share the error
  // below. O_TRUNC empties an existing file at this point, and an empty local file is finished
  // with the open alone.
  sftp_file lFile =
      lSftp && LibSsh().SftpInit(lSftp.get()) == SSH_OK
          ? LibSsh().SftpOpen(lSftp.get(), EncodeFileName(lTarget).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
          : nullptr;
  if (!lFile)
    throw EQIVCommunicatorError(
        Format(ResStr("Could not open \"%s\": %s"), {lTarget, QString::fromUtf8(LibSsh().GetError(fSession))}), 1);
  qsizetype lWritten = 0;
  while (lWritten < lContent.size()) {
    // At most 64 KiB per call: 150000 bytes go as 65536, 65536 and 18928. The position moves by
    // what was really taken, so a shorter write is continued where it stopped.
    const ssize_t lCount = LibSsh().SftpWrite(lFile, lContent.constData() + lWritten,
                                              size_t(std::min<qsizetype>(lContent.size() - lWritten, 65536)));
    if (lCount <= 0) {
      LibSsh().SftpClose(lFile);
      throw EQIVCommunicatorError(
          Format(ResStr("Could not write \"%s\": %s"), {lTarget, QString::fromUtf8(LibSsh().GetError(fSession))}), 1);
    }
    lWritten += lCount;
  }
  LibSsh().SftpClose(lFile);
}

// Fetches the whole file before anything local is made, so a read that fails leaves an existing
// local file and its folder alone. Files above TFile::cReadAllBytesLimit are refused by ReadFile.
void TUnixCommunicator::Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath)
{
  const QByteArray lContent = ReadFile(HostPath(pObject->GetFullPath()), TFile::cReadAllBytesLimit);
  QDir().mkpath(QFileInfo(pLocalPath).path());
  TReportFile lFile(pLocalPath, TReportFile::TKind::Replace);
  lFile.Write(lContent.constData(), lContent.size());
  lFile.Commit();
}

// Copies within the host. A trailing slash on the source asks for a recursive copy: "/srv/data/"
// copies the folder "/srv/data", while "/srv/data" is copied as a file. A source of just "/" is
// not treated as recursive.
void TUnixCommunicator::CopyFile(const QString& pSource, const QString& pDestination)
{
  QString lSource = HostPath(pSource);
  const bool lRecursive = lSource.size() > 1 && lSource.endsWith(QLatin1Char('/'));
  if (lRecursive)
    lSource.chop(1);
  const QString lDestination = HostPath(pDestination);
  // QFileInfo::path only cuts the text and looks at no local file, so it also works for host
  // paths: "/backup/a/b" gives "/backup/a".
  const QString lParent = QFileInfo(lDestination).path();
  if (!Exists(lParent))
    MakeDirectory(lParent);
  CopyFile(lSource, lDestination, lRecursive);
}

// pRelativePath may have several levels, since MakeDirectory makes missing parents: "/srv" and
// "a/b" give "/srv/a/b". The template folder has no effect here.
void TUnixCommunicator::CreateFolder(const QString& pBasePath, const QString& pRelativePath,
                                     const QString& /*pTemplateFolder*/)
{
  MakeDirectory(IncludeTrailingSlash(HostPath(pBasePath)) + pRelativePath);
}
