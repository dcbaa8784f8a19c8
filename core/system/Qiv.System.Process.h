// Starting other programs: documents and folders through the desktop's opener, programs
// directly from an argument list (never through a shell), waiting for their end, exit
// codes, and capturing what they print.
//
// Process handles: a handle is a pidfd (a descriptor that refers to one process and
// becomes readable when it ends). Handles of our own children can also report the exit
// status; closing such a handle reaps the child, at once when it has ended, otherwise in
// the background when it ends, so no zombie is left behind.
//
// Arguments: a program gets an argument list (argv). A caller that has only one argument
// text has it split by the Windows command-line rules (SplitCommandLineArguments), the one
// place where such texts become lists. Program paths, working folders and arguments reach
// the system through the lossless file-name codec.
//
// Threads: any thread may start processes and wait for them. A TProcess object itself is
// used by one thread at a time.
#pragma once

#include "core/base/Qiv.Core.h"
#include "platform/Platform.Logon.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

// How a started window is shown. Linux programs choose their own windows; the value is
// kept for the callers and has no effect here.
enum TProcessWindowStyle : int {
  pwsHidden,
  pwsNormal,
  pwsMinimized,
  pwsMaximized,
  pwsShowNoActivate,
  pwsShow,
  pwsMinimize,
  vShowNoActive,
  pwsShowNa,
  pwsRestore,
  pwsShowDefault
};

// The outcome of a wait.
enum TWaitResult : int { wrSignaled, wrTimeout, wrAbandoned, wrError, wrIOCompletion };

// A process handle (a pidfd); cInvalidProcessHandle means none.
using TProcessHandle = intptr_t;
constexpr TProcessHandle cInvalidProcessHandle = -1;
// The time-out that means "no limit" (milliseconds, unsigned).
constexpr uint32_t cInfiniteTimeout = 0xFFFFFFFFu;
// The program through which a start asks for administrator rights (verb "runas"): it gets
// the program and its arguments as an argument list, never a shell text.
constexpr const char* cElevatorProgram = "pkexec";
// The exit code reported while the process still runs.
constexpr uint32_t cStillActive = 259;

// --- Command-line texts ------------------------------------------------------------------

// Splits an argument text as the Microsoft C runtime splits the arguments after the
// program name: blanks and tabs separate arguments outside double quotes; 2n backslashes
// before a quote give n backslashes and the quote opens or closes quoting; 2n+1
// backslashes before a quote give n backslashes and a literal quote; other backslashes
// are literal; inside quotes a doubled quote is a literal quote and quoting goes on;
// "" outside quotes is an empty argument.
QStringList SplitCommandLineArguments(const QString& pCommandLine);
// The inverse: each argument quoted where needed, joined by blanks, so that
// SplitCommandLineArguments(JoinCommandLineArguments(l)) == l.
QString JoinCommandLineArguments(const QStringList& pArguments);
QString QuoteCommandLineArgument(const QString& pArgument);

// The executable that a start of pName runs: pName itself when it holds a "/", else the
// first folder of PATH that holds an executable regular file of that name; "" when none.
QString FindProgram(const QString& pName);

// --- Process handles -------------------------------------------------------------------

// Waits for the end of the process: the poll interval is lowered to pTimeout when that is
// smaller; after each interval the current exit code is read, and a code other than
// cStillActive counts as the end. wrTimeout once pTimeout (not cInfiniteTimeout) has
// passed; wrError for an invalid handle. Writes debug lines. Does not pump messages.
TWaitResult WaitForTermination(TProcessHandle pHandle, uint32_t pTimeout, uint32_t pPollInterval);
// The same wait for the main thread, which must not stop serving its messages: while the
// process runs it pumps all messages and runs the procedures queued to the main thread,
// and it ends as soon as the process ends (a helper thread waits on the handle and wakes
// it) or once pTimeout (not cInfiniteTimeout) has passed: wrSignaled, wrTimeout, or wrError
// for an invalid handle. On other threads, or without a QCoreApplication, it is
// WaitForTermination with its default interval.
TWaitResult WaitForTerminationServingMessages(TProcessHandle pHandle, uint32_t pTimeout);
// The exit code (cStillActive while running; 128 + signal number for a process ended by
// a signal); false with the last error set when it cannot be read (not our child).
bool TryGetProcessExitCode(TProcessHandle pHandle, uint32_t& pExitCode);
// Closes the handle (reaping our child, see above). An invalid handle is ignored.
void CloseProcessHandle(TProcessHandle pHandle);

// What a start runs: the program (a path, or a name looked up along PATH), its arguments
// and the working folder (empty: the caller's).
struct TStartCommand
{
  QString Program;
  QStringList Arguments;
  QString WorkingDirectory;
};

// How a program runs with administrator rights: elFull as root (effective user 0), elDefault
// as any other user; elLimited (a split token) does not occur here, elUnknown when a
// process's owner cannot be read.
enum TElevationType : int { elDefault, elFull, elLimited, elUnknown };

// One running process: its image name (file name, or full path when asked) and its id.
struct TProcessEntry
{
  QString Name;
  uint32_t ProcessID = 0;
};

// Not counted: created, configured, started once, optionally waited for, and freed by its
// owner (or a local variable).
class TProcess : public TObject
{
public:
  // Sets FileName through its setter and Arguments, then clears the working folder again.
  TProcess(const QString& pFileName, const QString& pArguments);
  // Closes Handle unless KeepHandle is set or it is invalid.
  ~TProcess() override;
  TProcess(const TProcess&) = delete;
  TProcess& operator=(const TProcess&) = delete;

  // The stored name: a folder gets a trailing "/", a name with a blank is enclosed in
  // double quotes (once); an empty working folder becomes the folder part of the value.
  // Raises EArgumentNilException for "pFileName" when empty.
  const QString& FileName() const { return fFileName; }
  void SetFileName(const QString& pValue);
  const QString& WorkingDirectory() const { return fWorkingDirectory; }
  void SetWorkingDirectory(const QString& pValue) { fWorkingDirectory = pValue; }
  // "runas" starts the program as administrator (pkexec); "", "open" and "explore" start
  // programs and open documents, folders and addresses; other verbs are not supported.
  const QString& Verb() const { return fVerb; }
  void SetVerb(const QString& pValue) { fVerb = pValue; }
  // The arguments as one text; a start splits it with SplitCommandLineArguments unless an
  // argument list was given.
  const QString& Arguments() const { return fArguments; }
  void SetArguments(const QString& pValue);
  // The arguments as a list, passed unchanged; also sets Arguments to their joined text.
  QStringList ArgumentList() const;
  void SetArgumentList(const QStringList& pValue);
  TProcessWindowStyle WindowStyle() const { return fWindowStyle; }
  void SetWindowStyle(TProcessWindowStyle pValue) { fWindowStyle = pValue; }
  bool Wait() const { return fWait; }
  void SetWait(bool pValue) { fWait = pValue; }
  TProcessHandle Handle() const { return fHandle; }
  bool KeepHandle() const { return fKeepHandle; }
  void SetKeepHandle(bool pValue) { fKeepHandle = pValue; }
  intptr_t ParentWindowHandle() const { return fParentWindowHandle; }
  uint32_t ProcessID() const { return fProcessID; }
  bool UseShellExecute() const { return fUseShellExecute; }
  void SetUseShellExecute(bool pValue) { fUseShellExecute = pValue; }
  // A start puts the program in a process group of its own, so that
  // KillProcessGroup ends whatever it started besides itself.
  bool OwnProcessGroup() const { return fOwnProcessGroup; }
  void SetOwnProcessGroup(bool pValue) { fOwnProcessGroup = pValue; }
  // A direct or shell start as another account: the child takes the account's groups, its
  // group and its user (each checked, in that order), proves that it cannot become root
  // again, then enters the working folder as that account and runs the program with HOME,
  // USER and LOGNAME of the account. A child that fails a step runs nothing; the start then
  // fails with the step's error. Needs the rights to change ids (root).
  const std::optional<TLogonIdentity>& RunAsUser() const { return fRunAsUser; }
  void SetRunAsUser(const std::optional<TLogonIdentity>& pValue) { fRunAsUser = pValue; }
  bool RedirectStandardInput() const { return fRedirectStandardInput; }
  void SetRedirectStandardInput(bool pValue) { fRedirectStandardInput = pValue; }
  bool RedirectStandardOutput() const { return fRedirectStandardOutput; }
  void SetRedirectStandardOutput(bool pValue) { fRedirectStandardOutput = pValue; }
  bool RedirectStandardError() const { return fRedirectStandardError; }
  void SetRedirectStandardError(bool pValue) { fRedirectStandardError = pValue; }
  // Captured text of a direct start, one item per line, trailing white space removed.
  const QStringList& StandardOutput() const { return fStandardOutput; }
  const QStringList& StandardError() const { return fStandardError; }

  // Starts (shell start or direct start by UseShellExecute); true on success. Raises
  // EFileNotFoundException when the program, document or folder does not exist.
  bool Start();
  // Starts, then waits up to pTimeout ms (cInfiniteTimeout: no limit); wrError when the
  // start failed; ExitCode is read on wrSignaled.
  TWaitResult StartAndWaitFor(uint32_t pTimeout);
  // The stored code when known or when Wait was set (-1: none yet), else the current code
  // of the running process (cStillActive while it runs). Raises EInvalidOperation when
  // it cannot be read.
  int32_t ExitCode();
  // Kills the process and waits for its end; a Windows error code (0 on success).
  uint32_t Terminate();
  // Kills every process left in the group of a program started with OwnProcessGroup; the
  // program itself must not have been reaped yet (its handle still open), so that the
  // group's number cannot have passed to another. False when there is no such group.
  bool KillProcessGroup() const;

  // What a shell start of the current settings runs; Program empty when nothing can run
  // the name (unknown verb, a name that is neither a program nor a document nor an address).
  TStartCommand ShellStartCommand() const;
  // What a direct start runs (the name must still be found when started).
  TStartCommand DirectStartCommand() const;

  // --- Class operations (each uses a temporary TProcess) ---------------------------------
  static bool Start(const QString& pFileName, const QString& pParameters = {}, bool pWait = false,
                    const QString& pExecutingPath = {}, bool pHideWindow = false, const QString& pOperation = {});
  static bool Start(const QString& pFileName, const QString& pParameters, bool pWait, const QString& pExecutingPath,
                    TProcessWindowStyle pWindowState, const QString& pOperation = {});
  // Opens the document or folder pFileName with the desktop's opener (xdg-open) and does
  // not wait for it. When the opener cannot be started, or ends with an error (it found
  // no program for the file, or that program failed), the user is told through an error
  // dialog naming the file and the opener; the end is watched from the main thread's event
  // loop (without a QCoreApplication it is not watched). Raises EFileNotFoundException as
  // Start does. Any thread.
  static void OpenDocument(const QString& pFileName);
  // ExitCode after a successful start, else -1.
  static int32_t StartAndReturnExitCode(const QString& pFileName, const QString& pParameters, bool pWait,
                                        const QString& pExecutingPath, TProcessWindowStyle pWindowState,
                                        const QString& pOperation = {});
  // Runs the tool directly, hidden, waiting, and returns its standard output (or its
  // standard error when pReturnErrors), lines joined by "\n". Start errors are reported
  // at debug level and give the empty text.
  static QString StartAndReturnOutput(const QString& pFilePath, const QString& pCommandLine, bool pReturnErrors);
  static QString StartAndReturnOutput(const QString& pFilePath, const QStringList& pArguments, bool pReturnErrors);

  // The exit code of a process; raises EOSError with the last error when it cannot be read.
  static uint32_t GetExitCode(TProcessHandle pHandle);
  // Kills the process, then waits for its end; 0 when both succeed, else the last error.
  static uint32_t TerminateByHandle(TProcessHandle pHandle, bool pCloseHandle);

  // --- Process queries (the processes this user may see in /proc) --------------------------
  // Fills pResultList with the running processes in the order of their ids: the image's
  // file name (its full path with pFullPaths), else the kernel's short name of the process
  // when the image cannot be read. Unless pProcessNameFilter is "*", only names equal to it
  // ignoring letter case are kept. False (and an empty list) when /proc cannot be listed.
  static bool GetNameAndPIDList(QList<TProcessEntry>& pResultList, const QString& pProcessNameFilter,
                                bool pFullPaths = false);
  // The id of the first process whose image name equals pProcessName ignoring letter case
  // (full paths compared when pProcessName has a folder part, file names otherwise); -1.
  static int32_t GetPID(const QString& pProcessName);
  // The image's file name (no folder) of the process; empty when there is none.
  static QString GetFileName(uint32_t pProcessID);
  // Whether the process exists and has not ended (a zombie has ended).
  static bool IsRunningByProcessID(uint32_t pProcessID);
  static bool IsRunning(const QString& pProcessName);
  // How many listed image file names match pProcessName as a list of wildcard masks
  // separated by ";" (ignoring letter case).
  static int RunningCount(const QString& pProcessName);
  // Kills the process; 0, or the Windows code of the failure (87 for id 0).
  static uint32_t TerminateByID(uint32_t pProcessID);
  // The account the process runs as (its effective user) and, as its domain, this
  // computer's name; 0, or a Windows code (87 for a process that cannot be read).
  static uint32_t GetUserAndDomain(uint32_t pProcessID, QString& pUserName, QString& pDomain);

  // --- Elevation -------------------------------------------------------------------------
  // The elevation of a process handle (cInvalidProcessHandle: this process), by the
  // effective user of the process; the handle is closed afterwards when asked.
  static TElevationType GetElevationType(TProcessHandle pProcessHandle, bool pCloseHandle);
  // Whether the process runs as root; raises EOSError with the last error when its owner
  // cannot be read.
  static bool IsElevated(TProcessHandle pProcessHandle = cInvalidProcessHandle, bool pCloseHandle = false);
  // The account a start from root that must not run as root drops to: the user id in
  // PKEXEC_UID (set by pkexec), else in SUDO_UID (set by sudo), with the account's groups
  // from the account database. Raises EInvalidOperation, naming the variable, when neither
  // is set, or when the one used is not a decimal number, is 0 or names no account: such a
  // start is refused, never run as root.
  static TLogonIdentity NonElevatedUser();
  // Starts pFileName with pParameters (an argument text, split by the Windows rules) in
  // pWorkingDirectory (empty: the program's folder), directly and not waiting. From root the
  // child runs as NonElevatedUser (refused as there when there is none); from any other user
  // it runs as that user. False when the start failed (the last error says why).
  static bool StartNonElevated(const QString& pFileName, const QString& pParameters, const QString& pWorkingDirectory);

private:
  bool ShellStart();
  bool DirectStart();
  // A ".ps1" name becomes the PowerShell host with the script as its argument.
  void RedirectScriptToHost();
  // Runs pCommand, keeps the child as Handle/ProcessID; false with the last error set.
  bool Spawn(const TStartCommand& pCommand, int pStdIn, int pStdOut, int pStdErr);
  // Shell start: waits for the end (WaitForTerminationServingMessages, no time-out), then
  // reads the exit code and closes the handle.
  void WaitAfterShellStart();
  void CloseHandle();
  QStringList EffectiveArguments() const;

  QString fFileName;
  QString fWorkingDirectory;
  QString fVerb;
  QString fArguments;
  QStringList fArgumentList;
  bool fHasArgumentList = false;
  TProcessWindowStyle fWindowStyle = pwsNormal;
  bool fWait = false;
  TProcessHandle fHandle = cInvalidProcessHandle;
  bool fKeepHandle = false;
  intptr_t fParentWindowHandle = -1;
  uint32_t fProcessID = 0;
  int32_t fExitCode = -1;
  bool fUseShellExecute = true;
  bool fOwnProcessGroup = false;
  std::optional<TLogonIdentity> fRunAsUser;
  bool fRedirectStandardInput = false;
  bool fRedirectStandardOutput = false;
  bool fRedirectStandardError = false;
  QStringList fStandardOutput;
  QStringList fStandardError;
};
