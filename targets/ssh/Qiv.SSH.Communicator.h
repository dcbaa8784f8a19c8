// TUnixCommunicator: one SSH connection to a Unix host over libssh, and the shell commands
// the SSH target runs there. The connection carries one exec channel running "sh -s" (no
// terminal: nothing is echoed, no prompt, no history) into which commands are written as
// TShellText frames them; SFTP sessions on the same connection do the transfers and the
// volume figures (statvfs@openssh.com).
//
// Connecting verifies the host key against TSshKnownHosts: a changed key is always refused
// (both fingerprints in the error); an unknown key is stored only after the user confirmed
// its fingerprint through the dialog interfaces, and refused without asking in an
// unattended run (TRunMode). Sign-in tries the agent (SSH_AUTH_SOCK), the key files, the
// password and keyboard-interactive, in that order, as far as the server offers them.
// Error texts name the user and the host, never the password.
//
// The communicator is the target's IRemoteStorageService (TBaseUnixRemoteStorageService):
// a connection is first tried with the login it was made with (the agent and key files
// need no password); a refused sign-in (1244) then goes through the shared sign-in, which
// asks the login helper (command line, stores, login dialog; 1244 in a silent run) and
// tries again with what it gives (PerformAuthAttempt).
//
// Threads: every command, transfer and the connect hold the command lock (re-entrant), so a
// command and its reply never interleave with another's. Reads wait on the channel with a
// time-out of at most 50 ms at a time, so Cancel (any thread) ends a running read within
// 100 ms; a command whose reply is not complete within the time-out (SSHTimeOut) raises
// 1460. A timed-out or cancelled command leaves the channel out of step, so the connection
// is closed then and the next command connects again.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.Threading.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"
#include "targets/ssh/Qiv.SSH.FileAttributes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

struct ssh_session_struct;
struct ssh_channel_struct;

// Where and how to sign in.
struct TSshConnectionSettings
{
  QString Host;
  int Port = 22;
  QString User;
  QString Password; // empty: no password or keyboard-interactive sign-in
  // Private key files tried after the agent; DefaultKeyFiles() unless the setting says so.
  QStringList KeyFiles;
  QString KnownHostsPath; // empty: TSshKnownHosts::DefaultPath()
  // Milliseconds to wait for the reply of one command (the setting SSHTimeOut).
  uint64_t TimeWait = 60000;
};

// What one command did.
struct TShellResult
{
  QByteArray Output;
  QByteArray Errors;
  int ExitStatus = -1;
};

class TUnixCommunicator : public TBaseUnixRemoteStorageService, public virtual ICancellationToken
{
public:
  explicit TUnixCommunicator(TSshConnectionSettings pSettings);
  ~TUnixCommunicator() override;

  // IRemoteStorageService. Objects are items of this host (their full paths are its
  // addresses); deletes are final whatever pPermanently says.
  void Delete(const Ref<IHierarchicalBase>& pObject, bool pPermanently) override;
  void Upload(const QString& pLocalFile, const Ref<IHierarchicalBase>& pTargetFolder,
              bool pPreserveTimeStamps) override;
  void Download(const Ref<IHierarchicalBase>& pObject, const QString& pLocalPath) override;
  void CopyFile(const QString& pSource, const QString& pDestination) override;
  void CreateFolder(const QString& pBasePath, const QString& pRelativePath, const QString& pTemplateFolder) override;
  // The path on the host of an address of this target (or a plain path).
  static QString HostPath(const QString& pAddress);

  // The files of ~/.ssh that are private keys ("id_*" without ".pub").
  static QStringList DefaultKeyFiles();

  // Connects, checks the host key, signs in and starts the shell; nothing when connected.
  // Raises EQIVSSHConnectionError: 995 cancelled, 1244 sign-in refused, 1460 time-out,
  // 1 any other failure (network, host key).
  void Connect();
  bool IsConnected() const { return fConnected.load(); }
  // "user@host:port" for texts (no password).
  QString DisplayName() const;

  // Runs one command line (connecting first when needed) and answers its reply.
  TShellResult ExecuteCommand(const QByteArray& pCommand);

  // The entries of the folder pPath (absolute, on the host). A folder that cannot be
  // entered raises EQIVCommunicatorError 5, "Invalid Catalog (Path: "%s")".
  std::vector<TUnixFileAttributes> ListFolder(const QString& pPath);
  // The raw target of the symbolic link pPath.
  QString ReadLinkTarget(const QString& pPath);
  // Removes pName in the folder pFolder (a folder with everything below it); final.
  void Delete(const QString& pFolder, const QString& pName, bool pIsFolder);
  // Gives pName in pFolder the name pNewName.
  void Rename(const QString& pFolder, const QString& pName, const QString& pNewName);
  // Makes pPath and its missing parents.
  void MakeDirectory(const QString& pPath);
  // Copies pSource to pDestination on the host (a folder with pRecursive).
  void CopyFile(const QString& pSource, const QString& pDestination, bool pRecursive);
  bool Exists(const QString& pPath);
  // Free and total bytes and the block size of the file system holding pPath, through
  // SFTP; false when the host does not tell. 2250 when not connected.
  bool GetVolumeInformation(const QString& pPath, int64_t& pFreeBytes, int64_t& pTotalBytes, int64_t& pBlockSize);
  // The content of the remote file pPath (SFTP); more than pMaxSize bytes raise 223.
  QByteArray ReadFile(const QString& pPath, int64_t pMaxSize);

  // ICancellationToken. Cancel is final: reads stop, Connect refuses with 995.
  void Cancel() override;
  bool IsCancellationRequested() override { return fTerminating.load(); }
  // Cancels and ends the connection; a running command is not waited for.
  void Dispose() override;

protected:
  // One sign-in with the login pURL carries.
  void PerformAuthAttempt(const TURL& pURL) override;

private:
  // Connects when not connected: first with the login at hand, then through the shared
  // sign-in when that was refused.
  void EnsureConnected();
  void Disconnect() noexcept;
  void CheckHostKey();
  void SignIn();
  void OpenShell();
  TShellResult ReadReply(const QByteArray& pSentinel);
  [[noreturn]] void RaiseCommandFailure(const TShellResult& pResult);

  TSshConnectionSettings fSettings;
  std::recursive_mutex fCommandLock;
  std::atomic<bool> fTerminating{false};
  std::atomic<bool> fConnected{false};
  ssh_session_struct* fSession = nullptr;
  ssh_channel_struct* fShell = nullptr;
};
