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
// Threads: every call into libssh holds the command lock (re-entrant); a transfer and the
// connect hold it throughout. Commands of several threads overlap: each runs alone on a
// shell of its own, the first opened with the connection, more (up to cSshMaxShells exec
// channels on the one connection) when every open one is busy, so the host runs several
// listings at once while each shell still sees one framed command after the other. One
// waiting thread at a time (the reader) waits on the connection's socket without the
// lock and takes in the replies of all busy shells; the others wait for it on a condition
// variable. No wait is longer than 50 ms at a time, so Cancel (any thread) ends a running
// read within 100 ms; a command whose reply is not complete within the time-out
// (SSHTimeOut) raises 1460. A timed-out or cancelled command leaves its shell out of step,
// so the connection is closed then (the commands still running on it end with 2250) and
// the next command connects again.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/threading/Qiv.Threading.h"
#include "targets/remote/Qiv.RemoteStorage.Service.h"
#include "targets/ssh/Qiv.SSH.FileAttributes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

struct ssh_session_struct;
struct ssh_channel_struct;
class TShellReply;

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
  // The most shells (exec channels running "sh -s") one connection opens.
  static constexpr size_t cSshMaxShells = 10;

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
  // The folder on the host and the name of the item at pAddress (an address of this target
  // or a plain path); false for the root folder, which has no name in a folder.
  static bool SplitHostPath(const QString& pAddress, QString& pFolder, QString& pName);

  // The files of ~/.ssh that are private keys ("id_*" without ".pub").
  static QStringList DefaultKeyFiles();

  // Connects, checks the host key, signs in and starts the shell; nothing when connected.
  // A connection that was lost is opened again once; after that, 2250 without a try.
  // Raises EQIVSSHConnectionError: 995 cancelled, 1244 sign-in refused, 1460 time-out,
  // 2250 lost again, 1 any other failure (network, host key).
  void Connect();
  // Gives the next loss its one reopening again: for a new piece of work on this
  // connection (a file operation after the scan), which the scan's loss must not fail.
  void AllowReopening();
  bool IsConnected() const { return fConnected.load(); }
  // "user@host:port" for texts (no password).
  QString DisplayName() const;

  // Runs one command line (connecting first when needed) and answers its reply. With
  // pTimeOutOnSilence the time-out counts from the last bytes of the reply instead of from
  // the start (a long listing that keeps sending is not cut).
  TShellResult ExecuteCommand(const QByteArray& pCommand, bool pTimeOutOnSilence = false);

  // The entries of the folder pPath (absolute, on the host). A folder that cannot be
  // entered raises EQIVCommunicatorError 5, "Invalid Catalog (Path: "%s")". A listing the
  // connection was lost under (or went silent in) is sent again once on the connection
  // opened again; when that fails too, EQIVSSHConnectionError 2250 (lost) or 1460 (silent).
  std::vector<TUnixFileAttributes> ListFolder(const QString& pPath);
  // The listings of pPath and of every folder below it on the same file system, through
  // one command (TUnixListing::SubtreeCommand) and a second that names its owners and
  // groups, keyed by their paths relative to pPath ("" for pPath itself, "a/b"). Folders
  // that cannot be entered and mount points are left out: ListFolder lists them (and raises
  // what they raise). Nothing when the host cannot give the listing (a find or stat
  // without the options it needs, no getent), when a command failed anywhere in the
  // subtree, or when the connection was lost under it or went
  // silent (the next command opens it again, as after any lost command): the folders are
  // then listed one by one. Raises 995 when cancelled and what connecting raises before
  // the connection was ever made.
  // pFolder (where given) gets pPath's own entry, named as the others.
  std::optional<TUnixSubtreeListing> ListSubtree(const QString& pPath, TUnixFileAttributes* pFolder = nullptr);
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
  // Raises EQIVSSHConnectionError 1244 when refused; fSignInRefusal keeps the reason of a
  // refusal that has one (an encrypted key file and no agent that holds it).
  void SignIn();
  // A new shell on the connection; nil when the host refuses one.
  ssh_channel_struct* OpenShell();
  // A shell no other command uses, marked as used by pReply; opens one when all are busy
  // and fewer than cSshMaxShells are open, else waits for one. Command lock held by pLock.
  size_t AcquireShell(std::unique_lock<std::recursive_mutex>& pLock, TShellReply& pReply);
  // Waits until pReply (the command on the shell pShell) is complete.
  void ReadReply(std::unique_lock<std::recursive_mutex>& pLock, size_t pShell, uint64_t pGeneration,
                 TShellReply& pReply, bool pTimeOutOnSilence);
  // Takes in what arrived for every busy shell; marks a shell that failed.
  void TakeInReplies();
  // Wakes the reader: the lock was held by a call that may have taken in replies.
  void WakeReader() noexcept;
  [[noreturn]] void RaiseCommandFailure(const TShellResult& pResult);
  // Runs one command of the subtree listing of pPath; nothing when the connection was lost
  // under it or went silent (opened again for the folders' listings).
  std::optional<TShellResult> ExecuteSubtreeCommand(const QByteArray& pCommand, const QString& pPath);

  // One shell: its channel and the reply of the command running there (nil: free).
  struct TShell
  {
    ssh_channel_struct* Channel = nullptr;
    TShellReply* Reply = nullptr;
    bool Failed = false; // the channel ended or failed before the reply was complete
  };

  TSshConnectionSettings fSettings;
  std::recursive_mutex fCommandLock;
  // A reply taken in, a shell freed, the reader's wait ended, the connection closed.
  std::condition_variable_any fShellEvent;
  std::atomic<bool> fTerminating{false};
  std::atomic<bool> fConnected{false};
  ssh_session_struct* fSession = nullptr;
  // Guarded by the command lock:
  std::vector<TShell> fShells;
  size_t fShellLimit = cSshMaxShells; // lowered when the host refuses a further shell
  uint64_t fGeneration = 0;           // counts the connections closed
  bool fEverConnected = false;        // a connection was made once (the next one reopens it)
  bool fReopened = false;             // the lost connection was opened again (only once)
  bool fReading = false;              // a thread waits on the socket as the reader
  QString fSignInRefusal;             // why the last sign-in was refused, when known (SignIn)
  // An eventfd that wakes the reader's wait on the socket (WakeReader).
  int fWakeReader = -1;
};
