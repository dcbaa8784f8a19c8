/*
 * Starts, follows, ends and inspects processes on Linux behind an interface with Windows-style
 * error codes and wait results. A start turns a file name and arguments into a TStartCommand,
 * either through ShellStart, which may pick an opener or an elevator, or through DirectStart,
 * which can capture output; both end in Spawn, which launches the child and keeps a pidfd as its
 * handle. Waiting, exit codes and termination by handle work on that pidfd, and a child's status
 * stays readable until CloseProcessHandle collects it. Many failures come back as a false or error
 * result with the last error set, while missing files and unusable accounts raise exceptions.
 * Queries about other processes read /proc.
 */
#include "core/system/Qiv.System.Process.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/base/Qiv.Wildcards.h"
#include "core/diagnostics/Qiv.Messages.MessageManager.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionHandler.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "platform/Platform.Accounts.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.FileSystem.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// The pidfd calls (glibc's header of 2.36 lacks C linkage, so they are made directly).
int PidfdOpen(pid_t pPid)
{
  // The kernel sets close-on-exec on the new descriptor, so a handle does not leak into programs
  // started later.
  return static_cast<int>(syscall(SYS_pidfd_open, pPid, 0u));
}
int PidfdSendSignal(int pDescriptor, int pSignal)
{
  return static_cast<int>(syscall(SYS_pidfd_send_signal, pDescriptor, pSignal, nullptr, 0u));
}

constexpr uint32_t cWaitObject0 = 0;
// Also serves as the "no outcome yet" mark that WaitForTerminationServingMessages shares with its
// helper thread, so it must differ from the other two results.
constexpr uint32_t cWaitTimeout = 258;
constexpr uint32_t cWaitFailed = 0xFFFFFFFFu;
// Milliseconds per round of WaitForTermination. A round ends as soon as the process does, so this
// sets how often the log and the time-out check run, not how late the end is noticed.
constexpr uint32_t cDefaultPollInterval = 5000;
constexpr qsizetype cReadChunk = 65536;

void WriteDebug(const QString& pMessage, const QStringList& pParameters = {})
{
  // A text without parameters does not go through the overload that takes them, so a ready-made
  // text such as a command line may contain percent signs.
  if (pParameters.isEmpty())
    TMessageManager::Write(pMessage, mlDebug);
  else
    TMessageManager::Write(pMessage, pParameters, mlDebug);
}

// --- Command-line texts ---------------------------------------------------------------------

bool IsBlank(QChar pChar)
{
  return pChar == u' ' || pChar == u'\t';
}

// Reads the run of backslashes at pIndex and what it stands for; pIndex ends after the
// run, or after the quote that an odd run escapes.
void ReadBackslashes(const QString& pText, qsizetype& pIndex, QString& pArgument)
{
  // Three backslashes and a quote give one backslash and a literal quote, with pIndex past the
  // quote. Two backslashes and a quote give one backslash and leave the quote to the caller, for
  // whom it opens or closes a quoted part.
  qsizetype lCount = 0;
  while (pIndex < pText.size() && pText[pIndex] == u'\\') {
    ++lCount;
    ++pIndex;
  }
  // Backslashes that no quote follows are literal and are not halved.
  if (pIndex >= pText.size() || pText[pIndex] != u'"') {
    pArgument += QString(lCount, u'\\');
    return;
  }
  pArgument += QString(lCount / 2, u'\\');
  if (lCount % 2 == 1) {
    pArgument += u'"';
    ++pIndex;
  }
}

// Writes one argument so that SplitCommandLineArguments reads the same text back. Text without
// blanks, line breaks or quotes is returned as it is unless pAlways is set. An empty argument
// becomes a pair of quotes, since it would otherwise vanish from a joined line.
QString QuoteArgument(const QString& pArgument, bool pAlways)
{
  const bool lNeedsQuotes = pArgument.isEmpty() || pArgument.contains(u' ') || pArgument.contains(u'\t') ||
                            pArgument.contains(u'"') || pArgument.contains(u'\n') || pArgument.contains(u'\v');
  if (!lNeedsQuotes && !pAlways)
    return pArgument;
  QString lResult(1, u'"');
  // Backslashes are held back until the next character shows whether they stand before a quote.
  // For one backslash and a quote, 1 * 2 + 1 = 3 backslashes are written and then the quote; for
  // one backslash before a letter, just the one.
  qsizetype lBackslashes = 0;
  for (QChar lChar : pArgument) {
    if (lChar == u'\\') {
      ++lBackslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote itself escaped.
    lResult += QString(lChar == u'"' ? lBackslashes * 2 + 1 : lBackslashes, u'\\');
    lBackslashes = 0;
    lResult += lChar;
  }
  // Backslashes before the closing quote are doubled.
  lResult += QString(lBackslashes * 2, u'\\');
  lResult += u'"';
  return lResult;
}

// --- Process handles ------------------------------------------------------------------------

int HandleDescriptor(TProcessHandle pHandle)
{
  // A value outside 0..INT_MAX becomes -1 instead of being cut down to the number of some
  // unrelated descriptor.
  return (pHandle >= 0 && pHandle <= INT_MAX) ? static_cast<int>(pHandle) : -1;
}

// Keeps a descriptor away from 0..2, so that it can neither pass for "no handle" (0) nor
// collide with a standard stream a child gets.
int AboveStandardStreams(int pDescriptor)
{
  // A negative value passes through with errno untouched, so callers can wrap the opening call
  // directly and test the result once.
  if (pDescriptor < 0 || pDescriptor > 2)
    return pDescriptor;
  // The duplicate gets the lowest free number from 3 up and has close-on-exec set, which a plain
  // dup would leave off. It is -1 when no descriptor is free.
  const int lMoved = fcntl(pDescriptor, F_DUPFD_CLOEXEC, 3);
  // close may overwrite errno, and callers report the errno of a failed fcntl.
  const int lErrno = errno;
  ::close(pDescriptor);
  errno = lErrno;
  return lMoved;
}

// A WaitForSingleObject on a pidfd: 0 when the process ended, 258 on a time-out,
// 0xFFFFFFFF on errors (last error set).
uint32_t WaitOnHandle(TProcessHandle pHandle, uint32_t pMilliseconds)
{
  const int lDescriptor = HandleDescriptor(pHandle);
  if (lDescriptor < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return cWaitFailed;
  }
  // A pidfd becomes readable when its process ends, so poll can serve as the wait. It does not
  // collect the exit status, which stays available to TryGetProcessExitCode.
  pollfd lPoll{lDescriptor, POLLIN, 0};
  // Times above INT_MAX become -1, an endless poll; 5000 stays 5000.
  const int lTimeout = pMilliseconds > static_cast<uint32_t>(INT_MAX) ? -1 : static_cast<int>(pMilliseconds);
  int lResult;
  // A signal may interrupt poll; the wait then starts again with the full time-out.
  while ((lResult = poll(&lPoll, 1, lTimeout)) < 0 && errno == EINTR) {
  }
  if (lResult < 0) {
    SetLastErrorFromErrno(errno);
    return cWaitFailed;
  }
  if (lResult == 0)
    return cWaitTimeout;
  // poll counts a closed descriptor as ready, so this case has to be sorted out before the result
  // may pass for an ended process.
  if (lPoll.revents & POLLNVAL) {
    SetLastError(ERROR_INVALID_HANDLE);
    return cWaitFailed;
  }
  return cWaitObject0;
}

// Reaps an ended child in the background: the handle's owner has gone, the child has not.
void ReapWhenEnded(int pDescriptor)
{
  // The thread takes over pDescriptor and closes it once waitid has collected the status; without
  // that the ended child would remain a zombie. It is detached and uses nothing but its own copy
  // of the number, so no object has to outlive it. The caller must not use the descriptor
  // afterwards.
  std::thread([pDescriptor] {
    siginfo_t lInfo{};
    while (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(pDescriptor), &lInfo, WEXITED) != 0 &&
           errno == EINTR) {
    }
    ::close(pDescriptor);
  }).detach();
}

// --- Programs ------------------------------------------------------------------------------

bool IsRegularFile(const QString& pPath, bool pExecutable)
{
  if (!PathExists(pPath, TItemKind::RegularFile))
    return false;
  // Spawn and DirectStart do not ask for the execute right, so a file that lacks it is found there
  // and then fails in exec with that error, not as a missing file.
  return !pExecutable || access(EncodeFileName(pPath).constData(), X_OK) == 0;
}

// pName itself when it names a folder part, else the first folder of PATH that holds it.
QString FindAlongSearchPath(const QString& pName, bool pExecutable)
{
  if (pName.isEmpty())
    return QString();
  // As in a shell, a name with a slash is not searched for: ./tool is taken from the current
  // folder, tool only from PATH.
  if (pName.contains(u'/'))
    return IsRegularFile(pName, pExecutable) ? pName : QString();
  // Empty entries of PATH are skipped, so they do not stand for the current folder.
  const QStringList lFolders = EnvironmentPath("PATH").split(u':', Qt::SkipEmptyParts);
  for (const QString& lFolder : lFolders) {
    const QString lCandidate = lFolder.endsWith(u'/') ? lFolder + pName : lFolder + u'/' + pName;
    if (IsRegularFile(lCandidate, pExecutable))
      return lCandidate;
  }
  return QString();
}

// Recognises a leading scheme such as https: or mailto:. The pattern wants at least two characters
// before the colon, so a text like c:\file does not count as an address.
bool IsAddress(const QString& pName)
{
  static const QRegularExpression lScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
  return lScheme.match(pName).hasMatch();
}

// For the starts that treat a missing program as an exception and not as a false result. The name
// follows the system's text, so the message shows which path was looked for.
[[noreturn]] void RaiseNotFound(const QString& pName)
{
  throw EFileNotFoundException(SystemErrorText(ERROR_FILE_NOT_FOUND) + u' ' + ResStr("Path") + QStringLiteral(": ") +
                               pName);
}

// The folder part with its trailing delimiter ("" when there is none).
QString FolderPart(const QString& pPath)
{
  // /usr/bin/tool gives /usr/bin/, while a bare tool gives an empty text.
  const qsizetype lSlash = pPath.lastIndexOf(u'/');
  return lSlash < 0 ? QString() : pPath.left(lSlash + 1);
}

// --- Pipes and captured output ---------------------------------------------------------------

struct TPipe
{
  // -1 marks an end that is not open. Spawn takes it as "leave the stream inherited" and ReadBoth
  // as "already finished", so a pipe that was not asked for needs no special handling. There is no
  // destructor: the user of the struct closes the ends on each way out.
  int Read = -1;
  int Write = -1;

  bool Open()
  {
    int lEnds[2];
    if (pipe2(lEnds, O_CLOEXEC) != 0)
      return false;
    // pipe2 may hand out 0..2 when this process runs with closed standard streams. Moving the ends
    // up keeps the dup2 calls for the child from overwriting an end that is still needed as a
    // source.
    Read = AboveStandardStreams(lEnds[0]);
    Write = AboveStandardStreams(lEnds[1]);
    return Read >= 0 && Write >= 0;
  }
  // Sets the end to -1, so closing it again does nothing. DirectStart counts on this when it
  // closes single ends first and the whole pipe later.
  static void CloseEnd(int& pEnd)
  {
    if (pEnd >= 0)
      ::close(pEnd);
    pEnd = -1;
  }
  void Close()
  {
    CloseEnd(Read);
    CloseEnd(Write);
  }
};

// Drains both pipes at once until each reports its end, so that a child that fills one
// pipe while the other is being read never blocks.
void ReadBoth(int pOutput, int pError, QByteArray& pOutputBytes, QByteArray& pErrorBytes)
{
  // poll ignores negative descriptors, so a stream passed as -1 counts as finished from the start,
  // and with both at -1 the loop does not run at all.
  std::array<pollfd, 2> lPolls{pollfd{pOutput, POLLIN, 0}, pollfd{pError, POLLIN, 0}};
  std::array<QByteArray*, 2> lTargets{&pOutputBytes, &pErrorBytes};
  std::vector<char> lBuffer(cReadChunk);
  // A pipe reports its end only when the last copy of its write end is closed. A grandchild that
  // inherited the end therefore keeps this loop waiting after the child itself has gone.
  while (lPolls[0].fd >= 0 || lPolls[1].fd >= 0) {
    if (poll(lPolls.data(), lPolls.size(), -1) < 0) {
      if (errno == EINTR)
        continue;
      break;
    }
    for (size_t i = 0; i < lPolls.size(); ++i) {
      // After the writer has gone, revents may hold POLLHUP without POLLIN. Any value but 0 leads
      // to a read, which delivers the remaining bytes first and then 0.
      if (lPolls[i].fd < 0 || lPolls[i].revents == 0)
        continue;
      // An interrupted read is simply tried again in the next round; the end of the data or
      // another error takes this pipe out of the poll.
      const ssize_t lRead = ::read(lPolls[i].fd, lBuffer.data(), lBuffer.size());
      if (lRead > 0)
        lTargets[i]->append(lBuffer.data(), lRead);
      else if (lRead == 0 || (errno != EINTR && errno != EAGAIN))
        lPolls[i].fd = -1;
    }
  }
}

// The captured bytes as lines: a leading UTF-8 byte-order mark dropped, the rest decoded
// losslessly (file names in the output survive), trailing white space removed.
QStringList CapturedLines(QByteArray pBytes)
{
  if (pBytes.startsWith("\xEF\xBB\xBF"))
    pBytes.remove(0, 3);
  QString lText = DecodeFileName(pBytes);
  // This goes back over final line breaks too: "a\r\nb\r\n" gives the two lines a and b, and
  // output of nothing but white space gives an empty list. Empty lines at the start or in the
  // middle stay.
  while (!lText.isEmpty() && lText.back().isSpace())
    lText.chop(1);
  if (lText.isEmpty())
    return {};
  // The pair is replaced before the single carriage return; in the other order each pair would
  // turn into two line breaks.
  lText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  lText.replace(u'\r', u'\n');
  return lText.split(u'\n');
}

// The null-ended pointers that posix_spawn and execve take, over byte strings the vector
// owns (it is neither copied nor moved, so the pointers stay valid).
class TCStringVector
{
public:
  explicit TCStringVector(QList<QByteArray> pStrings)
      : fStrings(std::move(pStrings))
  {
    // data() on a non-const byte array detaches it, so the pointers lead to writable bytes that
    // belong to this object alone. They are taken only after the list has moved into the member.
    for (QByteArray& lString : fStrings)
      fPointers.push_back(lString.data());
    fPointers.push_back(nullptr);
  }
  TCStringVector(const TCStringVector&) = delete;
  TCStringVector& operator=(const TCStringVector&) = delete;
  char* const* Data() const { return fPointers.data(); }

private:
  QList<QByteArray> fStrings;
  std::vector<char*> fPointers;
};

// The argument vector of pCommand: the program's name as given, then its arguments.
QList<QByteArray> ArgumentsOf(const TStartCommand& pCommand)
{
  // The first entry is Program as the command states it, while the file to execute is the resolved
  // path that Spawn passes separately. For an opener these are, for example, xdg-open and
  // /usr/bin/xdg-open.
  QList<QByteArray> lArguments{EncodeFileName(pCommand.Program)};
  for (const QString& lArgument : pCommand.Arguments)
    lArguments.append(EncodeFileName(lArgument));
  return lArguments;
}

// Starts pProgram (a path) with pArguments; false with errno in pErrno.
bool SpawnChild(const QString& pProgram, const TStartCommand& pCommand, const std::array<int, 3>& pStandard,
                bool pOwnProcessGroup, pid_t& pPid, int& pErrno)
{
  const QByteArray lProgram = EncodeFileName(pProgram);
  TCStringVector lArgv(ArgumentsOf(pCommand));

  posix_spawn_file_actions_t lActions;
  posix_spawn_file_actions_init(&lActions);
  // An entry of -1 leaves that stream as this process has it. The copy that dup2 makes has
  // close-on-exec clear, so it survives into the program although the pipe ends themselves do not.
  for (int lStream = 0; lStream < 3; ++lStream)
    if (pStandard[lStream] >= 0)
      posix_spawn_file_actions_adddup2(&lActions, pStandard[lStream], lStream);
  const QByteArray lFolder = EncodeFileName(pCommand.WorkingDirectory);
  if (!lFolder.isEmpty())
    posix_spawn_file_actions_addchdir_np(&lActions, lFolder.constData());
  // File actions run in the order they were added, so this must follow the dup2 actions, whose
  // sources lie at 3 and above. It also closes descriptors that were opened without close-on-exec.
  posix_spawn_file_actions_addclosefrom_np(&lActions, 3);

  posix_spawnattr_t lAttributes;
  posix_spawnattr_init(&lAttributes);
  // The signal mask and ignored signals are inherited through exec. Without the empty mask and the
  // default dispositions, a child started from a thread that blocks SIGTERM could not be ended by
  // it.
  sigset_t lSignals;
  sigemptyset(&lSignals);
  posix_spawnattr_setsigmask(&lAttributes, &lSignals);
  sigfillset(&lSignals);
  posix_spawnattr_setsigdefault(&lAttributes, &lSignals);
  short lFlags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  // KillProcessGroup depends on the group number being equal to the child's process id.
  if (pOwnProcessGroup) {
    posix_spawnattr_setpgroup(&lAttributes, 0); // a new group numbered by the child
    lFlags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&lAttributes, lFlags);

  // The error number is the return value here, not errno. The child gets this process's
  // environment unchanged.
  pErrno = posix_spawn(&pPid, lProgram.constData(), &lActions, &lAttributes, lArgv.Data(), environ);
  posix_spawnattr_destroy(&lAttributes);
  posix_spawn_file_actions_destroy(&lActions);
  return pErrno == 0;
}

// What the child of a start as another account reports before it runs the program: the
// step that failed and its errno. Nothing arrives when the program runs (the pipe closes
// on exec).
struct TDropFailure
{
  // The report is far smaller than PIPE_BUF, so a single write puts it into the pipe undivided;
  // the parent uses it only when it arrives whole.
  int Step;
  int Errno;
};
// Listed in the order in which the child takes the steps. The first three share one text in
// DropStepText, and the parent falls back on dsSignals when no whole report could be read.
enum TDropStep : int { dsSignals, dsGroup, dsStreams, dsGroups, dsSetGid, dsSetUid, dsRootRegained, dsFolder, dsExec };

QString DropStepText(int pStep)
{
  switch (pStep) {
  case dsGroups: return QStringLiteral("setgroups");
  case dsSetGid: return QStringLiteral("setgid");
  case dsSetUid: return QStringLiteral("setuid");
  case dsRootRegained: return QStringLiteral("the check that root rights cannot be regained");
  case dsFolder: return QStringLiteral("the working folder");
  case dsExec: return QStringLiteral("exec");
  default: return QStringLiteral("the preparation of the child");
  }
}

// The environment of a child that runs as pIdentity: this process's, with HOME, USER and
// LOGNAME of the account.
QList<QByteArray> EnvironmentFor(const TLogonIdentity& pIdentity)
{
  QString lHome;
  FindUser(pIdentity.User, nullptr, &lHome);
  const QByteArray lName = EncodeFileName(pIdentity.Name);
  const QList<QByteArray> lOwn{"HOME=" + EncodeFileName(lHome), "USER=" + lName, "LOGNAME=" + lName};
  QList<QByteArray> lEnvironment;
  // Entries for the three names are left out before the account's own are added, since with two
  // entries of one name it would be up to the program which it sees. HOME=/root, for example, goes
  // out and the account's home folder comes in.
  for (char** lEntry = environ; lEntry && *lEntry; ++lEntry) {
    const QByteArray lText(*lEntry);
    if (!lText.startsWith("HOME=") && !lText.startsWith("USER=") && !lText.startsWith("LOGNAME="))
      lEnvironment.append(lText);
  }
  lEnvironment.append(lOwn);
  return lEnvironment;
}

// In the forked child (one thread, async-signal-safe calls only): reports the failed step
// to the parent and leaves.
[[noreturn]] void FailDrop(int pReport, int pStep)
{
  // errno is copied here, before write can replace it.
  const TDropFailure lFailure{pStep, errno};
  [[maybe_unused]] const ssize_t lWritten = ::write(pReport, &lFailure, sizeof lFailure);
  // _exit skips the exit handlers and buffered output that the child copied from its parent. The
  // parent learns of the failure from the pipe and does not look at the code.
  _exit(127);
}

// SpawnChild for a child that runs as pIdentity. posix_spawn cannot change ids, so the
// child is forked: with every signal blocked, it puts back the default dispositions and an
// empty mask, takes its streams, then drops its rights by raw system calls (the forked
// child has one thread, so they concern the whole process): supplementary groups, group,
// user, each checked, then proves that setuid(0) fails; only then does it enter the
// working folder and exec. The parent waits for the report pipe to close (exec) or to
// deliver the failed step.
bool SpawnChildAs(const QString& pProgram, const TStartCommand& pCommand, const std::array<int, 3>& pStandard,
                  bool pOwnProcessGroup, const TLogonIdentity& pIdentity, pid_t& pPid, int& pErrno,
                  QString& pFailedStep)
{
  // Everything that allocates memory is built before the fork. In the child another thread's heap
  // lock may be held for good, so it only reads these finished buffers.
  const QByteArray lProgram = EncodeFileName(pProgram);
  TCStringVector lArgv(ArgumentsOf(pCommand));
  TCStringVector lEnvp(EnvironmentFor(pIdentity));
  const QByteArray lFolder = EncodeFileName(pCommand.WorkingDirectory);
  const std::vector<gid_t> lGroups = pIdentity.Groups;
  const uid_t lUser = pIdentity.User;
  const gid_t lGroup = pIdentity.Group;

  int lReport[2];
  if (::pipe2(lReport, O_CLOEXEC) != 0) {
    pErrno = errno;
    return false;
  }
  sigset_t lAll, lOld;
  // With all signals blocked across the fork, no handler of this process can run in the child
  // before the dispositions are reset.
  sigfillset(&lAll);
  pthread_sigmask(SIG_SETMASK, &lAll, &lOld);
  const pid_t lPid = ::fork();
  if (lPid == 0) {
    const int lOut = lReport[1];
    struct sigaction lDefault
    {
    };
    lDefault.sa_handler = SIG_DFL;
    for (int lSignal = 1; lSignal < NSIG; ++lSignal)
      if (lSignal != SIGKILL && lSignal != SIGSTOP)
        ::sigaction(lSignal, &lDefault, nullptr); // unknown real-time numbers just fail
    // The mask opens only after the dispositions are back at their defaults; the other way round,
    // a signal could still run one of the parent's handlers in the child.
    sigset_t lNone;
    sigemptyset(&lNone);
    if (::sigprocmask(SIG_SETMASK, &lNone, nullptr) != 0)
      FailDrop(lOut, dsSignals);
    if (pOwnProcessGroup && ::setpgid(0, 0) != 0)
      FailDrop(lOut, dsGroup);
    for (int lStream = 0; lStream < 3; ++lStream) {
      const int lSource = pStandard[lStream];
      if (lSource < 0)
        continue;
      // dup2 onto the same number does nothing and would leave close-on-exec set, so that case
      // clears the flag itself. A copy to a different number has it clear anyway.
      if (lSource == lStream ? ::fcntl(lStream, F_SETFD, 0) != 0 : ::dup2(lSource, lStream) < 0)
        FailDrop(lOut, dsStreams);
    }
    // Everything above the standard streams closes on exec (the report pipe too).
    if (::syscall(SYS_close_range, 3u, ~0u, 4u /* CLOSE_RANGE_CLOEXEC */) != 0)
      FailDrop(lOut, dsStreams);
    // Groups and group id must change before the user id, because a process that has given up root
    // may no longer change them.
    if (::syscall(SYS_setgroups, lGroups.size(), lGroups.empty() ? nullptr : lGroups.data()) != 0)
      FailDrop(lOut, dsGroups);
    if (::syscall(SYS_setgid, lGroup) != 0)
      FailDrop(lOut, dsSetGid);
    // With an effective user of root, setuid sets the real, effective and saved id together, so no
    // saved root id remains to switch back to.
    if (::syscall(SYS_setuid, lUser) != 0)
      FailDrop(lOut, dsSetUid);
    if (::syscall(SYS_setuid, 0) == 0 || ::getuid() != lUser || ::geteuid() != lUser || ::getgid() != lGroup ||
        ::getegid() != lGroup) {
      // A setuid(0) that succeeds and the id queries set no errno, so the report gets one here.
      errno = EPERM;
      FailDrop(lOut, dsRootRegained);
    }
    // Entered with the account's own rights, so a folder that the account may not enter fails at
    // this step.
    if (!lFolder.isEmpty() && ::chdir(lFolder.constData()) != 0)
      FailDrop(lOut, dsFolder);
    ::execve(lProgram.constData(), lArgv.Data(), lEnvp.Data());
    // execve returns only when it fails.
    FailDrop(lOut, dsExec);
  }
  // Keeps fork's errno from the calls that follow. The parent's copy of the write end has to be
  // closed before the read below, or the pipe would not report its end after exec.
  const int lForkErrno = errno;
  pthread_sigmask(SIG_SETMASK, &lOld, nullptr);
  ::close(lReport[1]);
  if (lPid < 0) {
    ::close(lReport[0]);
    pErrno = lForkErrno;
    return false;
  }
  TDropFailure lFailure{};
  ssize_t lRead;
  do
    lRead = ::read(lReport[0], &lFailure, sizeof lFailure);
  while (lRead < 0 && errno == EINTR);
  ::close(lReport[0]);
  if (lRead == 0) {
    pPid = lPid;
    return true;
  }
  // The child is on its way out here, and no handle will go to the caller, so this is the place to
  // collect it.
  while (::waitpid(lPid, nullptr, 0) < 0 && errno == EINTR) {
  }
  // A read that failed or came up short carries no usable errno; EPERM then stands for it.
  pErrno = lRead == sizeof lFailure && lFailure.Errno != 0 ? lFailure.Errno : EPERM;
  pFailedStep = lRead == sizeof lFailure ? DropStepText(lFailure.Step) : DropStepText(dsSignals);
  return false;
}

// Masks freeze reports while a waiting start runs on the main thread.
class TFreezeMask
{
public:
  // fWasMasked records the state before this object changes it, so that of two nested masks only
  // the outer one unmasks. Off the main thread, or with pActive false, the object does nothing.
  explicit TFreezeMask(bool pActive)
      : fActive(pActive && IsMainThread())
      , fWasMasked(TExceptionLogUtils::FreezeReportsMasked())
  {
    if (fActive)
      TExceptionLogUtils::MaskFreezeReports();
  }
  ~TFreezeMask()
  {
    if (fActive && !fWasMasked)
      TExceptionLogUtils::UnmaskFreezeReports();
  }
  TFreezeMask(const TFreezeMask&) = delete;
  TFreezeMask& operator=(const TFreezeMask&) = delete;

private:
  bool fActive;
  bool fWasMasked;
};

} // namespace

// Unlike the lookup in Spawn this asks for the execute right, so a file that may not be run gives
// an empty result just as a missing one does.
QString FindProgram(const QString& pName)
{
  return FindAlongSearchPath(pName, true);
}

// === Command-line texts ======================================================================

QStringList SplitCommandLineArguments(const QString& pCommandLine)
{
  // The line a "b c" "" d\"e gives four arguments: a, then b c, then an empty one, then d"e.
  QStringList lResult;
  QString lArgument;
  // Kept apart from the question whether lArgument is empty: a pair of quotes starts an argument,
  // even an empty one, while a run of blanks starts none.
  bool lInArgument = false;
  bool lInQuotes = false;
  qsizetype i = 0;
  while (i < pCommandLine.size()) {
    const QChar lChar = pCommandLine[i];
    if (!lInQuotes && IsBlank(lChar)) {
      if (lInArgument)
        lResult.append(std::exchange(lArgument, QString()));
      lInArgument = false;
      ++i;
      continue;
    }
    lInArgument = true;
    if (lChar == u'\\') {
      ReadBackslashes(pCommandLine, i, lArgument);
    } else if (lChar == u'"') {
      // Inside a quoted part, two quotes stand for one literal quote and the part goes on: "a""b"
      // gives a"b.
      if (lInQuotes && i + 1 < pCommandLine.size() && pCommandLine[i + 1] == u'"') {
        lArgument += u'"';
        i += 2;
      } else {
        lInQuotes = !lInQuotes;
        ++i;
      }
    } else {
      lArgument += lChar;
      ++i;
    }
  }
  // Text that ends inside an argument, even within open quotes, still yields what was gathered so
  // far.
  if (lInArgument)
    lResult.append(lArgument);
  return lResult;
}

QString QuoteCommandLineArgument(const QString& pArgument)
{
  return QuoteArgument(pArgument, false);
}

// Splitting the result gives the same list back. The arguments "a b" and "c", for example, are
// written as "a b" c, with quotes only around the first.
QString JoinCommandLineArguments(const QStringList& pArguments)
{
  QStringList lQuoted;
  lQuoted.reserve(pArguments.size());
  for (const QString& lArgument : pArguments)
    lQuoted.append(QuoteArgument(lArgument, false));
  return lQuoted.join(u' ');
}

// === Process handles ========================================================================

TWaitResult WaitForTermination(TProcessHandle pHandle, uint32_t pTimeout, uint32_t pPollInterval)
{
  // A round must not last longer than the whole wait: with a time-out of 1000 and an interval of
  // 5000, each round takes 1000.
  if (pTimeout < pPollInterval)
    pPollInterval = pTimeout;
  WriteDebug(QStringLiteral("WaitForTermination: Using a timeout of %d milliseconds."), {QString::number(pTimeout)});
  const uint64_t lStart = TSystem::TickCount();
  for (;;) {
    WriteDebug(QStringLiteral("WaitForTermination: Calling WaitForSingleObject with a polling interval of %d "
                              "milliseconds."),
               {QString::number(pPollInterval)});
    const uint32_t lResult = WaitOnHandle(pHandle, pPollInterval);
    WriteDebug(QStringLiteral("WaitForTermination: Return code of WaitForSingleObject: %d"),
               {QString::number(static_cast<int32_t>(lResult))});
    if (lResult == cWaitObject0)
      return wrSignaled;
    if (lResult != cWaitTimeout)
      return wrError;
    // Starts as cStillActive, so a query that fails counts as "still running" and does not end the
    // wait. The query itself notices a process that ended just after the round did.
    uint32_t lExitCode = cStillActive;
    TryGetProcessExitCode(pHandle, lExitCode);
    WriteDebug(QStringLiteral("WaitForTermination: Process returned exit code: %d"), {QString::number(lExitCode)});
    if (lExitCode != cStillActive)
      return wrSignaled;
    // Checked after the wait, so even a time-out of 0 looks at the process once. With
    // cInfiniteTimeout the loop ends only when the process does or the wait fails.
    if (pTimeout != cInfiniteTimeout && TSystem::IsTimeElapsed(lStart, pTimeout))
      return wrTimeout;
  }
}

TWaitResult WaitForTerminationServingMessages(TProcessHandle pHandle, uint32_t pTimeout)
{
  // Only the main thread of a running application has messages to serve; everyone else gets the
  // plain wait.
  if (!IsMainThread() || !QCoreApplication::instance())
    return WaitForTermination(pHandle, pTimeout, cDefaultPollInterval);
  // A look without waiting spares the helper thread when the process has already ended or the
  // handle is unusable.
  const uint32_t lNow = WaitOnHandle(pHandle, 0);
  if (lNow != cWaitTimeout)
    return lNow == cWaitObject0 ? wrSignaled : wrError;
  // The helper polls without a time limit; this descriptor is how the main thread wakes it after
  // giving up.
  const int lStop = eventfd(0, EFD_CLOEXEC);
  if (lStop < 0) {
    SetLastErrorFromErrno(errno);
    return wrError;
  }
  // The helper waits on the handle and on lStop, and hands the outcome to the main
  // thread's wait, which pumps meanwhile.
  std::atomic<uint32_t> lOutcome{cWaitTimeout};
  // The helper holds lOutcome by reference, so it has to be joined before this function returns.
  std::thread lWatcher([pHandle, lStop, &lOutcome] {
    pollfd lPolls[2] = {{HandleDescriptor(pHandle), POLLIN, 0}, {lStop, POLLIN, 0}};
    int lResult;
    while ((lResult = poll(lPolls, 2, -1)) < 0 && errno == EINTR) {
    }
    if (lResult < 0 || (lPolls[0].revents & POLLNVAL) != 0)
      lOutcome.store(cWaitFailed, std::memory_order_release);
    else if (lPolls[0].revents != 0)
      lOutcome.store(cWaitObject0, std::memory_order_release);
    else
      return; // stopped: the main thread no longer waits
    // Comes after the store, so the main thread finds the outcome when it wakes.
    SignalMainThreadWait();
  });
  const auto lEnded = [&lOutcome] { return lOutcome.load(std::memory_order_acquire) != cWaitTimeout; };
  // Delay takes at most a uint32_t of milliseconds: an endless wait goes on in rounds of a
  // day, each of which ends at once when the process ends.
  constexpr uint32_t cRound = 24u * 60u * 60u * 1000u;
  const uint64_t lStart = TSystem::TickCount();
  for (;;) {
    uint32_t lSlice = cRound;
    if (pTimeout != cInfiniteTimeout) {
      // A time-out of 25 hours (90,000,000 ms) first gets a slice of 86,400,000 and then one of at
      // most 3,600,000. The cast loses nothing, since lElapsed is below pTimeout at that point.
      const uint64_t lElapsed = TSystem::TickCount() - lStart;
      if (lElapsed >= pTimeout)
        break;
      lSlice = std::min<uint32_t>(cRound, pTimeout - static_cast<uint32_t>(lElapsed));
    }
    if (TSystem::Delay(lSlice, TSystem::pmAllMessages, lEnded))
      break;
  }
  // Written on each way out of the loop. A helper that is still waiting wakes up and ends; one
  // that has finished does not notice.
  const uint64_t lOne = 1;
  (void)!::write(lStop, &lOne, sizeof(lOne));
  // Joined before lStop is closed and before the outcome is read, as the helper uses both. An end
  // that it notices just as the time runs out therefore still counts as wrSignaled.
  lWatcher.join();
  ::close(lStop);
  switch (lOutcome.load(std::memory_order_acquire)) {
  case cWaitObject0: return wrSignaled;
  case cWaitFailed: SetLastError(ERROR_INVALID_HANDLE); return wrError;
  default: return wrTimeout;
  }
}

// Returns true for a running process too, with cStillActive as the code. pExitCode is left alone
// when the result is false.
bool TryGetProcessExitCode(TProcessHandle pHandle, uint32_t& pExitCode)
{
  const int lDescriptor = HandleDescriptor(pHandle);
  if (lDescriptor < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // WNOHANG returns at once, and WNOWAIT leaves the status in place, so the code can be asked for
  // again until CloseProcessHandle collects it.
  siginfo_t lInfo{};
  if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(lDescriptor), &lInfo, WEXITED | WNOHANG | WNOWAIT) !=
      0) {
    // ECHILD means that the process is not a child of this one or has been collected already. It
    // is passed on as a lack of access.
    SetLastErrorFromErrno(errno == ECHILD ? EACCES : errno);
    return false;
  }
  // While the child runs waitid succeeds too, and only the process id of 0 tells that nothing has
  // ended. A child ended by a signal gets 128 plus the signal's number, as in shells: SIGKILL (9)
  // gives 137.
  if (lInfo.si_pid == 0)
    pExitCode = cStillActive;
  else if (lInfo.si_code == CLD_EXITED)
    pExitCode = static_cast<uint32_t>(lInfo.si_status);
  else
    pExitCode = 128u + static_cast<uint32_t>(lInfo.si_status);
  return true;
}

// Gives up the handle without ending the process. The caller must treat the handle as closed in
// each case, also when the descriptor lives on in the background.
void CloseProcessHandle(TProcessHandle pHandle)
{
  const int lDescriptor = HandleDescriptor(pHandle);
  if (lDescriptor < 0 || !TSystem::IsValidHandle(pHandle))
    return;
  // Without WNOWAIT this call collects an ended child, so no zombie stays behind and its code
  // cannot be read any more. For a process that is no child of this one waitid fails, and only the
  // descriptor is closed.
  siginfo_t lInfo{};
  if (waitid(static_cast<idtype_t>(P_PIDFD), static_cast<id_t>(lDescriptor), &lInfo, WEXITED | WNOHANG) == 0 &&
      lInfo.si_pid == 0) {
    // The child still runs: the descriptor now belongs to the background thread, which closes it.
    ReapWhenEnded(lDescriptor);
    return;
  }
  ::close(lDescriptor);
}

// === TProcess ===============================================================================

TProcess::TProcess(const QString& pFileName, const QString& pArguments)
{
  SetFileName(pFileName);
  fArguments = pArguments;
  // SetFileName fills in the folder of the file when no working folder is set; this takes that
  // back. A new object thus has none, and DirectStartCommand works it out when it is needed.
  fWorkingDirectory.clear();
}

TProcess::~TProcess()
{
  // With fKeepHandle set the handle outlives the object, and whoever took it has to close it, as
  // OpenDocument arranges. Otherwise a child that still runs goes on and is collected in the
  // background.
  if (!fKeepHandle)
    CloseHandle();
}

void TProcess::SetFileName(const QString& pValue)
{
  if (pValue.isEmpty())
    throw EArgumentNilException(QStringLiteral("pFileName"));
  // An existing folder is stored with a trailing slash whether or not it was given with one.
  const QString lWithDelimiter = pValue.endsWith(u'/') ? pValue : pValue + u'/';
  fFileName = TFile::DirectoryExists(lWithDelimiter) ? lWithDelimiter : pValue;
  // The name is stored quoted when it contains a space: /opt/my tool becomes "/opt/my tool". Code
  // that needs the path has to go through Unquote first.
  if (fFileName.contains(u' ') && !IsQuoted(fFileName, u'"'))
    fFileName = u'"' + fFileName + u'"';
  // A working folder that was set earlier is kept.
  if (fWorkingDirectory.isEmpty())
    fWorkingDirectory = FolderPart(Unquote(pValue));
}

// A text replaces a list set before. If the list stayed, EffectiveArguments would go on returning
// it and the new text would have no effect.
void TProcess::SetArguments(const QString& pValue)
{
  fArguments = pValue;
  fHasArgumentList = false;
  fArgumentList.clear();
}

QStringList TProcess::ArgumentList() const
{
  return EffectiveArguments();
}

// The list is what the child gets; the joined text serves the log and RedirectScriptToHost. Both
// are set together so that they describe the same arguments.
void TProcess::SetArgumentList(const QStringList& pValue)
{
  fArguments = JoinCommandLineArguments(pValue);
  fArgumentList = pValue;
  fHasArgumentList = true;
}

QStringList TProcess::EffectiveArguments() const
{
  // A list goes to the child untouched; only a text is subject to the quoting rules.
  return fHasArgumentList ? fArgumentList : SplitCommandLineArguments(fArguments);
}

bool TProcess::Start()
{
  // Lives until Start returns or throws, and so covers the wait that takes place inside a waiting
  // start.
  TFreezeMask lMask(fWait);
  return fUseShellExecute ? ShellStart() : DirectStart();
}

TWaitResult TProcess::StartAndWaitFor(uint32_t pTimeout)
{
  if (!Start())
    return wrError;
  // After a waiting start the handle is already closed, so the stored code has to answer; -1
  // counts as "no code known".
  if (!TSystem::IsValidHandle(fHandle))
    return fExitCode != -1 ? wrSignaled : wrError;
  const TWaitResult lResult = WaitForTermination(fHandle, pTimeout, cDefaultPollInterval);
  // On a time-out the handle stays open and the child goes on, so the caller can wait again or
  // call Terminate.
  if (lResult == wrSignaled)
    fExitCode = static_cast<int32_t>(GetExitCode(fHandle));
  return lResult;
}

int32_t TProcess::ExitCode()
{
  // -1 means that no code is stored yet. After a waiting start the stored value is all there is,
  // since the handle has been closed.
  if (fExitCode != -1 || fWait)
    return fExitCode;
  uint32_t lExitCode = 0;
  if (!TSystem::IsValidHandle(fHandle) || !TryGetProcessExitCode(fHandle, lExitCode))
    throw EInvalidOperation(QStringLiteral("TProcess Can only provide ExitCode with \"Wait=True\"."));
  // The code of a running process is returned but not stored, so a later call asks again.
  if (lExitCode != cStillActive)
    fExitCode = static_cast<int32_t>(lExitCode);
  return static_cast<int32_t>(lExitCode);
}

uint32_t TProcess::Terminate()
{
  const uint32_t lResult = TerminateByHandle(fHandle, true);
  // TerminateByHandle has closed the handle, even when it failed, so the member must not refer to
  // it any longer.
  fHandle = cInvalidProcessHandle;
  return lResult;
}

// Works out what a shell start would run without starting or changing anything, which lets
// OpenDocument ask for the opener beforehand. An empty Program means that there is no way to open
// the name.
TStartCommand TProcess::ShellStartCommand() const
{
  const QString lName = Unquote(fFileName, u'"');
  const QString lVerb = fVerb.toLower();
  // The program becomes the first argument of the elevator and its own arguments follow. A name
  // that is not found is passed on as it stands.
  if (lVerb == QStringLiteral("runas")) {
    const QString lProgram = FindAlongSearchPath(lName, true);
    return {QString::fromLatin1(cElevatorProgram),
            QStringList{lProgram.isEmpty() ? lName : lProgram} + EffectiveArguments(), fWorkingDirectory};
  }
  if (!lVerb.isEmpty() && lVerb != QStringLiteral("open") && lVerb != QStringLiteral("explore"))
    return {};
  // Folders go to the opener. A file with the execute right runs itself with the arguments, while
  // another existing file, such as a PDF document, is handed to xdg-open by name alone.
  if (!TFile::DirectoryExists(lName)) {
    const QString lProgram = FindAlongSearchPath(lName, true);
    if (!lProgram.isEmpty())
      return {lProgram, EffectiveArguments(), fWorkingDirectory};
  }
  if (TFile::DirectoryExists(lName) || TFile::Exists(lName) || IsAddress(lName))
    return {QStringLiteral("xdg-open"), {lName}, fWorkingDirectory};
  return {};
}

TStartCommand TProcess::DirectStartCommand() const
{
  const QString lName = Unquote(fFileName, u'"');
  // Without a working folder the child starts in the folder of its program. A bare name has no
  // folder part, and an empty folder here leaves the child where this process is.
  const QString lFolder = fWorkingDirectory.isEmpty() ? FolderPart(lName) : fWorkingDirectory;
  return {lName, EffectiveArguments(), lFolder};
}

void TProcess::RedirectScriptToHost()
{
  const QString lName = Unquote(fFileName, u'"');
  if (!lName.endsWith(QStringLiteral("ps1")))
    return;
  // A script "/s/my job.ps1" with the argument -x becomes pwsh with -File "/s/my job.ps1" -x after
  // the fixed options. The path is always quoted, so the later split keeps it in one piece.
  fArguments = Format(QStringLiteral("-ExecutionPolicy Bypass -NonInteractive -NoProfile -File %s %s"),
                      {QuoteArgument(lName, true), fArguments});
  // A list would still hold the script's own arguments without the new options. Dropping it makes
  // EffectiveArguments split the rewritten text, which already contains them in joined form.
  fHasArgumentList = false;
  fArgumentList.clear();
  fFileName = QStringLiteral("pwsh");
  WriteDebug(QStringLiteral("Filename was identified as PowerShell script. Calling %s with arguments \"%s\""),
             {fFileName, fArguments});
}

bool TProcess::Spawn(const TStartCommand& pCommand, int pStdIn, int pStdOut, int pStdErr)
{
  // DirectStart passes a resolved path, which comes back unchanged; the commands of a shell start
  // may still be bare names such as xdg-open.
  const QString lProgram = FindAlongSearchPath(pCommand.Program, false);
  if (lProgram.isEmpty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  pid_t lPid = 0;
  int lErrno = 0;
  QString lFailedStep;
  // An account in fRunAsUser selects the forked start that drops rights; only that one can name a
  // failed step.
  const bool lStarted =
      fRunAsUser ? SpawnChildAs(lProgram, pCommand, {pStdIn, pStdOut, pStdErr}, fOwnProcessGroup, *fRunAsUser, lPid,
                                lErrno, lFailedStep)
                 : SpawnChild(lProgram, pCommand, {pStdIn, pStdOut, pStdErr}, fOwnProcessGroup, lPid, lErrno);
  if (!lStarted) {
    if (!lFailedStep.isEmpty())
      WriteDebug(QStringLiteral("The start as user %s failed at %s."),
                 {QString::number(fRunAsUser->User), lFailedStep});
    SetLastErrorFromErrno(lErrno);
    return false;
  }
  // An uncollected child keeps its number even after it has ended, so the pidfd opened now refers
  // to the process just started.
  const int lHandle = AboveStandardStreams(PidfdOpen(lPid));
  if (lHandle < 0) {
    // Cannot follow the child: collect it when it ends, report the start as failed.
    SetLastErrorFromErrno(errno);
    std::thread([lPid] { waitpid(lPid, nullptr, 0); }).detach();
    return false;
  }
  fHandle = lHandle;
  fProcessID = static_cast<uint32_t>(lPid);
  return true;
}

bool TProcess::KillProcessGroup() const
{
  // Without a group of its own the child's id names no group to address, and an id of 0 would turn
  // the call below into a signal to this process's own group. After the handle is closed the child
  // may have been collected and its number given away.
  if (!fOwnProcessGroup || fProcessID == 0 || fHandle == cInvalidProcessHandle)
    return false;
  // A negative number addresses the whole group, so descendants of the child that stayed in it end
  // too.
  return ::kill(-pid_t(fProcessID), SIGKILL) == 0;
}

void TProcess::CloseHandle()
{
  CloseProcessHandle(fHandle);
  // Lets the destructor, or a second call, find nothing left to close.
  fHandle = cInvalidProcessHandle;
}

bool TProcess::ShellStart()
{
  const QString lName = Unquote(fFileName, u'"');
  // Only what TPath::IsPath takes for a path is checked up front; other names go on to the lookup
  // in ShellStartCommand.
  if (TPath::IsPath(lName) && !TFile::Exists(lName) && !TFile::DirectoryExists(lName))
    RaiseNotFound(lName);
  // Must come before ShellStartCommand, which reads the file name and arguments that this may
  // rewrite.
  RedirectScriptToHost();
  const TStartCommand lCommand = ShellStartCommand();
  // ShellStartCommand sets no last error itself. An existing file counts as not supported, for
  // instance with a verb that is not known there.
  if (lCommand.Program.isEmpty())
    SetLastError(TFile::Exists(lName) ? ERROR_NOT_SUPPORTED : ERROR_FILE_NOT_FOUND);
  // The three -1 leave the standard streams inherited, so the redirection settings play no part in
  // a shell start.
  if (lCommand.Program.isEmpty() || !Spawn(lCommand, -1, -1, -1)) {
    WriteDebug(QStringLiteral("ShellExecuteEx() not succesfull. Last Error: %s"), {SystemErrorText(GetLastError())});
    return false;
  }
  if (fWait)
    WaitAfterShellStart();
  return true;
}

void TProcess::WaitAfterShellStart()
{
  // On the main thread windows stay responsive meanwhile; other threads simply wait.
  WaitForTerminationServingMessages(fHandle, cInfiniteTimeout);
  // The code has to be read before CloseHandle, which collects the child and its status.
  uint32_t lExitCode = 0;
  if (TryGetProcessExitCode(fHandle, lExitCode))
    fExitCode = static_cast<int32_t>(lExitCode);
  if (fExitCode != 0)
    WriteDebug(QStringLiteral("ShellExecuteEx() call was succesfull, but exit code was: %d"),
               {QString::number(fExitCode)});
  CloseHandle();
}

bool TProcess::DirectStart()
{
  TStartCommand lCommand = DirectStartCommand();
  // Looked up here already, so that a missing program raises an exception; Spawn would only return
  // false.
  const QString lProgram = FindAlongSearchPath(lCommand.Program, false);
  if (lProgram.isEmpty())
    RaiseNotFound(lCommand.Program);
  lCommand.Program = lProgram;

  // Nothing is written to a redirected input: once its ends are closed below, the child finds it
  // empty.
  TPipe lInput, lOutput, lError;
  // Each pipe is opened only when those before it succeeded. What did open is closed in the
  // failure branch.
  const bool lPipesOpen = (!fRedirectStandardInput || lInput.Open()) && (!fRedirectStandardOutput || lOutput.Open()) &&
                          (!fRedirectStandardError || lError.Open());
  if (lPipesOpen)
    WriteDebug(QStringLiteral("CreateProcess API call: ") + QuoteArgument(lProgram, false) + u' ' + fArguments);
  if (!lPipesOpen || !Spawn(lCommand, lInput.Read, lOutput.Write, lError.Write)) {
    // Taken at once, because the logging and closing below may change errno or the last error, and
    // set again at the end.
    const uint32_t lCode = lPipesOpen ? GetLastError() : SetLastErrorFromErrno(errno);
    WriteDebug(QStringLiteral("CreateProcess failed with: ") + QString::number(lCode));
    lInput.Close();
    lOutput.Close();
    lError.Close();
    SetLastError(lCode);
    return false;
  }
  // The child holds its ends now; closing ours lets it see the end of its input and lets
  // us see the end of its output.
  lInput.Close();
  TPipe::CloseEnd(lOutput.Write);
  TPipe::CloseEnd(lError.Write);
  QByteArray lOutputBytes, lErrorBytes;
  // Comes before the wait, since a child whose pipe is full could not end. It blocks until the
  // redirected outputs end, even without fWait, and returns at once when neither is redirected.
  ReadBoth(lOutput.Read, lError.Read, lOutputBytes, lErrorBytes);
  lOutput.Close();
  lError.Close();
  if (fRedirectStandardOutput)
    fStandardOutput = CapturedLines(lOutputBytes);
  if (fRedirectStandardError)
    fStandardError = CapturedLines(lErrorBytes);

  if (fWait) {
    WaitForTermination(fHandle, cInfiniteTimeout, cDefaultPollInterval);
    uint32_t lExitCode = 0;
    if (TryGetProcessExitCode(fHandle, lExitCode))
      fExitCode = static_cast<int32_t>(lExitCode);
    WriteDebug(QStringLiteral("CreateProcess ExitCode is: ") + QString::number(fExitCode));
    CloseHandle();
  }
  return true;
}

// --- Class operations --------------------------------------------------------------------------

bool TProcess::Start(const QString& pFileName, const QString& pParameters, bool pWait, const QString& pExecutingPath,
                     bool pHideWindow, const QString& pOperation)
{
  return Start(pFileName, pParameters, pWait, pExecutingPath, pHideWindow ? pwsHidden : pwsNormal, pOperation);
}

bool TProcess::Start(const QString& pFileName, const QString& pParameters, bool pWait, const QString& pExecutingPath,
                     TProcessWindowStyle pWindowState, const QString& pOperation)
{
  // The object ends with this function. Without pWait its destructor passes a child that still
  // runs to ReapWhenEnded, so the caller has nothing to close.
  TProcess lProcess(pFileName, pParameters);
  lProcess.SetWait(pWait);
  // Replaces the working folder even when pExecutingPath is empty; a direct start then falls back
  // on the program's folder.
  lProcess.SetWorkingDirectory(pExecutingPath);
  lProcess.SetWindowStyle(pWindowState);
  lProcess.SetVerb(pOperation);
  return lProcess.Start();
}

namespace {

// "<file>" could not be opened: the program "<opener>" <what happened>
void ShowOpenFailure(const QString& pFileName, const QString& pOpener, const QString& pWhat)
{
  TDialog::ShowError(ResStr("Open file"),
                     Format(ResStr("\"%s\" could not be opened: the program \"%s\" %s"), {pFileName, pOpener, pWhat}));
}

// Tells the user when the opener of pFileName behind pHandle ends with an error; the
// handle is closed at its end. Main thread.
void WatchOpener(TProcessHandle pHandle, const QString& pFileName, const QString& pOpener)
{
  // The pidfd becomes readable when the opener ends, which is what fires the notifier. The
  // application object owns it until then.
  auto* lNotifier =
      new QSocketNotifier(static_cast<qintptr>(pHandle), QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(lNotifier, &QSocketNotifier::activated, lNotifier, [=] {
    // The descriptor stays readable, so without this the notifier could fire again if the error
    // dialog runs an event loop.
    lNotifier->setEnabled(false);
    lNotifier->deleteLater();
    uint32_t lExitCode = 0;
    // Read before the close, which collects the child and with it the code.
    const bool lRead = TryGetProcessExitCode(pHandle, lExitCode);
    CloseProcessHandle(pHandle);
    if (lRead && lExitCode != 0)
      ShowOpenFailure(pFileName, pOpener, Format(ResStr("exited with error code %d."), {QString::number(lExitCode)}));
  });
}

} // namespace

void TProcess::OpenDocument(const QString& pFileName)
{
  TProcess lProcess(pFileName, QString());
  // Serves the messages only; Start works out the command again for itself.
  const TStartCommand lCommand = lProcess.ShellStartCommand();
  const QString lOpener =
      lCommand.Program.isEmpty() ? QStringLiteral("xdg-open") : QFileInfo(lCommand.Program).fileName();
  // The child goes on after this function returns. Without this the destructor would close the
  // handle that WatchOpener still needs.
  lProcess.SetKeepHandle(true);
  if (!lProcess.Start()) {
    ShowOpenFailure(pFileName, lOpener, ResStr("could not be started.") + u' ' + SystemErrorText(GetLastError()));
    return;
  }
  const TProcessHandle lHandle = lProcess.Handle();
  if (!TSystem::IsValidHandle(lHandle))
    return;
  // Without an application there is no event loop to report the end, so the child is left to the
  // background.
  if (!QCoreApplication::instance()) {
    CloseProcessHandle(lHandle);
    return;
  }
  // A socket notifier has to be created on the thread whose event loop serves it, so other threads
  // pass the handle on to the main thread.
  if (IsMainThread())
    WatchOpener(lHandle, pFileName, lOpener);
  else
    QueueOnMainThread([lHandle, pFileName, lOpener] { WatchOpener(lHandle, pFileName, lOpener); });
}

int32_t TProcess::StartAndReturnExitCode(const QString& pFileName, const QString& pParameters, bool pWait,
                                         const QString& pExecutingPath, TProcessWindowStyle pWindowState,
                                         const QString& pOperation)
{
  TProcess lProcess(pFileName, pParameters);
  lProcess.SetWait(pWait);
  lProcess.SetWorkingDirectory(pExecutingPath);
  lProcess.SetWindowStyle(pWindowState);
  lProcess.SetVerb(pOperation);
  // A failed start also gives -1, with the reason in the last error. Without pWait the result is
  // the cStillActive value for as long as the program runs.
  if (!lProcess.Start())
    return -1;
  return lProcess.ExitCode();
}

QString TProcess::StartAndReturnOutput(const QString& pFilePath, const QString& pCommandLine, bool pReturnErrors)
{
  return StartAndReturnOutput(pFilePath, SplitCommandLineArguments(pCommandLine), pReturnErrors);
}

QString TProcess::StartAndReturnOutput(const QString& pFilePath, const QStringList& pArguments, bool pReturnErrors)
{
  TProcess lProcess(pFilePath, QString());
  // Set as a list, so the arguments reach the child without being joined and split on the way.
  lProcess.SetArgumentList(pArguments);
  lProcess.SetWindowStyle(pwsHidden);
  lProcess.SetWait(true);
  lProcess.SetUseShellExecute(false);
  // One of the two streams is captured, and the other stays inherited from this process.
  lProcess.SetRedirectStandardError(pReturnErrors);
  lProcess.SetRedirectStandardOutput(!pReturnErrors);
  WriteDebug(QStringLiteral("Executing ") + pFilePath + QStringLiteral("tool now..."));
  // DirectStart raises an exception for a missing program, which is why the start runs inside the
  // handler.
  TExceptionHandler::HandleDefaultExceptions([&lProcess] { lProcess.Start(); }, QString(), mlDebug);
  // Does not throw after a failed start either, because fWait is set and ExitCode then returns the
  // stored value.
  if (lProcess.ExitCode() != 0)
    WriteDebug(QStringLiteral("A problem occurred while trying to retrieve the shadow copies using vssadmin tool: "
                              "\r\nThe exit code was: [%d]. Aborting further processing."),
               {QString::number(lProcess.ExitCode())});
  // A code other than 0 is only logged; the captured lines are returned in any case, without a
  // final line break.
  return (pReturnErrors ? lProcess.StandardError() : lProcess.StandardOutput()).join(u'\n');
}

// Does not wait: a running process gives cStillActive, and an exception means that the status
// could not be read.
uint32_t TProcess::GetExitCode(TProcessHandle pHandle)
{
  uint32_t lExitCode = 0;
  if (!TryGetProcessExitCode(pHandle, lExitCode))
    throw EOSError::CreateFromCode(GetLastError());
  return lExitCode;
}

uint32_t TProcess::TerminateByHandle(TProcessHandle pHandle, bool pCloseHandle)
{
  // After the signal comes an endless wait, so success means that the process has really ended and
  // not just that SIGKILL was sent. ESRCH, no process left behind the pidfd, is reported as
  // ERROR_ACCESS_DENIED.
  uint32_t lResult = ERROR_SUCCESS;
  const int lDescriptor = HandleDescriptor(pHandle);
  if (lDescriptor < 0 || !TSystem::IsValidHandle(pHandle))
    lResult = ERROR_INVALID_HANDLE;
  else if (PidfdSendSignal(lDescriptor, SIGKILL) != 0)
    lResult = errno == ESRCH ? ERROR_ACCESS_DENIED : WindowsErrorFromErrno(errno);
  else if (WaitForTermination(pHandle, cInfiniteTimeout, cDefaultPollInterval) != wrSignaled)
    lResult = GetLastError();
  if (lResult != ERROR_SUCCESS)
    SetLastError(lResult);
  if (pCloseHandle)
    CloseProcessHandle(pHandle);
  return lResult;
}

// --- Process queries ---------------------------------------------------------------------------

namespace {

// One line "pKey:\t..." of a small /proc text, its value trimmed; empty when absent.
QByteArray ProcField(const QString& pPath, const QByteArray& pKey)
{
  QFile lFile(pPath);
  if (!lFile.open(QIODevice::ReadOnly))
    return {};
  // Files in /proc report a size of 0, so a fixed upper bound is read instead of asking for the
  // size.
  const QList<QByteArray> lLines = lFile.read(64 * 1024).split('\n');
  // The colon belongs to the match, so a key does not hit a longer name that begins with it.
  for (const QByteArray& lLine : lLines)
    if (lLine.startsWith(pKey + ':'))
      return lLine.mid(pKey.size() + 1).trimmed();
  return {};
}

// The image of a process: its full path (the link /proc/<id>/exe), else its short name.
QString ProcessImageName(uint32_t pProcessID, bool pFullPath)
{
  const QString lFolder = QStringLiteral("/proc/%1/").arg(pProcessID);
  // The link cannot be read for kernel threads, nor for other users' processes without the rights
  // to do so. The name then comes from comm, which holds at most 15 characters and no folder, even
  // when pFullPath is set.
  const QString lPath = TFile::GetLinkTarget(lFolder + QStringLiteral("exe"), false);
  if (!lPath.isEmpty())
    return pFullPath ? lPath : lPath.mid(lPath.lastIndexOf(u'/') + 1);
  QFile lComm(lFolder + QStringLiteral("comm"));
  if (!lComm.open(QIODevice::ReadOnly))
    return {};
  return DecodeFileName(lComm.read(64).trimmed());
}

} // namespace

bool TProcess::GetNameAndPIDList(QList<TProcessEntry>& pResultList, const QString& pProcessNameFilter, bool pFullPaths)
{
  pResultList.clear();
  QList<uint32_t> lIds;
  const int lError = ListFolder(QStringLiteral("/proc"), TFollowLinks::No, [&](int, const char* pName, unsigned char) {
    uint32_t lId = 0;
    // Processes are the entries of /proc with a number for a name; others, such as self, are
    // passed over.
    if (ParseDecimalId(QString::fromLatin1(pName), lId) && lId != 0)
      lIds.append(lId);
    return true;
  });
  if (lError != 0)
    return false;
  // The folder's own order is not fixed. Through the sorting GetPID returns the lowest of several
  // matching ids.
  std::sort(lIds.begin(), lIds.end());
  const bool lAll = pProcessNameFilter == QStringLiteral("*");
  for (uint32_t lId : lIds) {
    const QString lName = ProcessImageName(lId, pFullPaths);
    if (lName.isEmpty())
      continue; // ended meanwhile
    // The filter is the whole name or a single "*"; other patterns are not expanded here, unlike
    // in RunningCount.
    if (lAll || lName.compare(pProcessNameFilter, Qt::CaseInsensitive) == 0)
      pResultList.append({lName, lId});
  }
  return true;
}

int32_t TProcess::GetPID(const QString& pProcessName)
{
  QList<TProcessEntry> lList;
  // A name with a slash is compared with full paths, a bare one with short names. -1 stands both
  // for "not running" and for a list that could not be read.
  if (!GetNameAndPIDList(lList, pProcessName, pProcessName.contains(u'/')) || lList.isEmpty())
    return -1;
  return static_cast<int32_t>(lList.first().ProcessID);
}

QString TProcess::GetFileName(uint32_t pProcessID)
{
  return pProcessID == 0 ? QString() : ProcessImageName(pProcessID, false);
}

bool TProcess::IsRunningByProcessID(uint32_t pProcessID)
{
  if (pProcessID == 0)
    return false;
  // "State:\tZ (zombie)": the process has ended, only its exit status waits to be read.
  const QByteArray lState = ProcField(QStringLiteral("/proc/%1/status").arg(pProcessID), "State");
  // An empty text means that there is no such process; X marks one that is just disappearing.
  return !lState.isEmpty() && !lState.startsWith('Z') && !lState.startsWith('X');
}

bool TProcess::IsRunning(const QString& pProcessName)
{
  const int32_t lId = GetPID(pProcessName);
  return lId > 0 && IsRunningByProcessID(static_cast<uint32_t>(lId));
}

int TProcess::RunningCount(const QString& pProcessName)
{
  QList<TProcessEntry> lList;
  // The result can be ignored: the list is cleared first, so a failure leads to a count of 0.
  GetNameAndPIDList(lList, QStringLiteral("*"));
  int lCount = 0;
  for (const TProcessEntry& lEntry : lList)
    if (WildcardMatchesAny(lEntry.Name, pProcessName, cShellMaskRules, true))
      ++lCount;
  return lCount;
}

uint32_t TProcess::TerminateByID(uint32_t pProcessID)
{
  // An id above INT_MAX would turn negative as a pid_t.
  if (pProcessID == 0 || pProcessID > uint32_t(INT_MAX))
    return ERROR_INVALID_PARAMETER;
  // Through a pidfd, so that the signal cannot reach another process that took the id.
  const int lHandle = AboveStandardStreams(PidfdOpen(static_cast<pid_t>(pProcessID)));
  if (lHandle < 0)
    return SetLastErrorFromErrno(errno);
  // Does not wait for the end, unlike TerminateByHandle: ERROR_SUCCESS only means that the signal
  // was sent.
  const uint32_t lResult = PidfdSendSignal(lHandle, SIGKILL) == 0 ? ERROR_SUCCESS : SetLastErrorFromErrno(errno);
  ::close(lHandle);
  return lResult;
}

uint32_t TProcess::GetUserAndDomain(uint32_t pProcessID, QString& pUserName, QString& pDomain)
{
  pUserName.clear();
  pDomain.clear();
  // "Uid:" lists the real, effective, saved and file-system user.
  const QList<QByteArray> lIds =
      ProcField(QStringLiteral("/proc/%1/status").arg(pProcessID), "Uid").simplified().split(' ');
  bool lOk = false;
  // The second number is the effective user: "1000 0 0 0" gives 0. simplified() has turned the
  // tabs between the numbers into the spaces that split needs.
  const uint lUser = lIds.size() >= 2 ? lIds[1].toUInt(&lOk) : 0;
  // For an unknown process the field is empty and leaves fewer than two numbers, so lOk stays
  // false and both results stay empty.
  if (pProcessID == 0 || !lOk)
    return ERROR_INVALID_PARAMETER;
  pUserName = UserNameOf(static_cast<uid_t>(lUser));
  pDomain = TSystem::GetComputerName(ComputerNameNetBIOS);
  return ERROR_SUCCESS;
}

// --- Elevation ---------------------------------------------------------------------------------

namespace {

// The effective user of the process behind pHandle (cInvalidProcessHandle: this one).
bool EffectiveUserOf(TProcessHandle pHandle, uid_t& pUser)
{
  if (pHandle == cInvalidProcessHandle) {
    pUser = ::geteuid();
    return true;
  }
  bool lOk = false;
  // The fdinfo text of a pidfd names its process in "Pid:", with -1 once that has been collected.
  // Other descriptors have no such line, so both cases end as an invalid handle.
  const int lPid = ProcField(QStringLiteral("/proc/self/fdinfo/%1").arg(pHandle), "Pid").toInt(&lOk);
  if (!lOk || lPid <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // "Uid:" lists the real, effective, saved and file-system user.
  const QList<QByteArray> lIds = ProcField(QStringLiteral("/proc/%1/status").arg(lPid), "Uid").simplified().split(' ');
  const uint lUser = lIds.size() >= 2 ? lIds[1].toUInt(&lOk) : 0;
  if (lIds.size() < 2 || !lOk) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  pUser = static_cast<uid_t>(lUser);
  return true;
}

// The user that one variable names for a start without root rights; false with the reason.
bool AccountOfVariable(const char* pVariable, const QByteArray& pValue, TLogonIdentity& pIdentity, QString& pError)
{
  uint32_t lId = 0;
  const QString lName = QString::fromLatin1(pVariable);
  if (!ParseDecimalId(QString::fromUtf8(pValue), lId)) {
    pError = ResStr("The program was not started: %1 \"%2\" is not a user id.").arg(lName, QString::fromUtf8(pValue));
    return false;
  }
  // Root is refused as a target, since the child would then keep the very rights it is meant to
  // lose.
  if (lId == 0) {
    pError = ResStr("The program was not started: %1 names root, and it must not run as root.").arg(lName);
    return false;
  }
  TLogonIdentity lIdentity;
  // The id leads to a name and the name back to an account with its groups. The last comparison
  // rejects a name that leads to a different id.
  if (!FindUser(lId, &lIdentity.Name) ||
      !UserAccountOfName(lIdentity.Name, lIdentity.User, lIdentity.Group, lIdentity.Groups) || lIdentity.User != lId) {
    pError = ResStr("The program was not started: %1 %2 names no user account.").arg(lName).arg(lId);
    return false;
  }
  // pIdentity is filled only on success, so a caller never sees half an account.
  pIdentity = std::move(lIdentity);
  return true;
}

} // namespace

TElevationType TProcess::GetElevationType(TProcessHandle pProcessHandle, bool pCloseHandle)
{
  uid_t lUser = 0;
  // Asked before the handle is closed, because the lookup goes through the open descriptor.
  const bool lKnown = EffectiveUserOf(pProcessHandle, lUser);
  if (pCloseHandle)
    CloseProcessHandle(pProcessHandle);
  if (!lKnown)
    return elUnknown;
  return lUser == 0 ? elFull : elDefault;
}

bool TProcess::IsElevated(TProcessHandle pProcessHandle, bool pCloseHandle)
{
  uid_t lUser = 0;
  const bool lKnown = EffectiveUserOf(pProcessHandle, lUser);
  // Kept before the handle is closed, so that the exception carries the lookup's error.
  const uint32_t lError = GetLastError();
  if (pCloseHandle)
    CloseProcessHandle(pProcessHandle);
  if (!lKnown)
    throw EOSError::CreateFromCode(lError);
  return lUser == 0;
}

TLogonIdentity TProcess::NonElevatedUser()
{
  // pkexec's variable wins: it is set by the elevation this program asks for itself.
  for (const char* lVariable : {"PKEXEC_UID", "SUDO_UID"}) {
    // The first variable that is set decides alone: if its value is unusable the search ends with
    // an exception and does not go on to the next.
    if (!qEnvironmentVariableIsSet(lVariable))
      continue;
    TLogonIdentity lIdentity;
    QString lError;
    if (!AccountOfVariable(lVariable, qgetenv(lVariable), lIdentity, lError))
      throw EInvalidOperation(lError);
    return lIdentity;
  }
  throw EInvalidOperation(
      ResStr("The program was not started: it must not run as root, and neither PKEXEC_UID nor SUDO_UID names "
             "the user to run it as."));
}

bool TProcess::StartNonElevated(const QString& pFileName, const QString& pParameters, const QString& pWorkingDirectory)
{
  TProcess lProcess(pFileName, pParameters);
  // A direct start runs the file itself, without the verbs and openers of a shell start, and
  // raises an exception when it is missing.
  lProcess.SetUseShellExecute(false);
  if (!pWorkingDirectory.isEmpty())
    lProcess.SetWorkingDirectory(pWorkingDirectory);
  // One of the two ids being root is enough, since either would let the child get root rights
  // back. NonElevatedUser throws when no account is named, so nothing is started as root instead.
  // Without root the child simply keeps this process's user.
  if (::geteuid() == 0 || ::getuid() == 0)
    lProcess.SetRunAsUser(NonElevatedUser());
  WriteDebug(QStringLiteral("Starting process non-elevated."));
  return lProcess.Start();
}
