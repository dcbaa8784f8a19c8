#include "tests/support/TestPeerProcess.h"

#include "platform/Platform.FileNames.h"

#include <QFileInfo>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// How much of what a peer prints before it is ready is kept.
constexpr qsizetype cPrintedKept = 64 * 1024;

void CloseIfOpen(int& pDescriptor) noexcept
{
  if (pDescriptor >= 0)
    ::close(pDescriptor);
  pDescriptor = -1;
}

// True when pPath exists as a regular file with something in it.
bool FileWritten(const QByteArray& pPath)
{
  struct stat lStat;
  return ::stat(pPath.constData(), &lStat) == 0 && S_ISREG(lStat.st_mode) && lStat.st_size > 0;
}

} // namespace

int FreeLoopbackPort()
{
  const int lSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (lSocket < 0)
    return 0;
  sockaddr_in lAddress{};
  lAddress.sin_family = AF_INET;
  lAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t lLength = sizeof(lAddress);
  int lPort = 0;
  if (::bind(lSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof(lAddress)) == 0 &&
      ::getsockname(lSocket, reinterpret_cast<sockaddr*>(&lAddress), &lLength) == 0)
    lPort = ntohs(lAddress.sin_port);
  ::close(lSocket);
  return lPort;
}

TPeerProcess::~TPeerProcess()
{
  Stop();
}

bool TPeerProcess::Start(const QStringList& pArguments, const std::vector<QByteArray>& pEnvironment,
                         const TPeerReadiness& pReady, std::string& pWhyNot)
{
  Stop();
  fPrinted.clear();
  if (pArguments.isEmpty() || (pReady.Printed.isEmpty() && pReady.File.isEmpty())) {
    pWhyNot = "no program or no sign of readiness given";
    return false;
  }
  // Everything the child needs is made before the vfork: after it, only system calls.
  std::vector<QByteArray> lArguments;
  for (const QString& lArgument : pArguments)
    lArguments.push_back(EncodeFileName(lArgument));
  std::vector<char*> lArgv;
  for (QByteArray& lArgument : lArguments)
    lArgv.push_back(lArgument.data());
  lArgv.push_back(nullptr);
  std::vector<QByteArray> lEnvironment = pEnvironment;
  std::vector<char*> lEnvp;
  for (QByteArray& lEntry : lEnvironment)
    lEnvp.push_back(lEntry.data());
  lEnvp.push_back(nullptr);

  // The file is watched before the peer starts, so its making cannot be missed.
  int lWatch = -1;
  const QByteArray lFile = EncodeFileName(pReady.File);
  if (!pReady.File.isEmpty()) {
    lWatch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (lWatch < 0 || ::inotify_add_watch(lWatch, EncodeFileName(QFileInfo(pReady.File).absolutePath()).constData(),
                                          IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
      CloseIfOpen(lWatch);
      pWhyNot = "the peer's folder cannot be watched";
      return false;
    }
  }
  int lPipe[2];
  if (::pipe2(lPipe, O_CLOEXEC) != 0) {
    CloseIfOpen(lWatch);
    pWhyNot = "no pipe for the peer's output";
    return false;
  }
  // vfork, as RunProgram does (tests/support/TestSupport.cpp): no copy of the test program's
  // page tables for a child that only executes.
  const pid_t lChild = ::vfork();
  if (lChild == 0) {
    const int lNull = ::open("/dev/null", O_RDONLY);
    if (lNull < 0 || ::dup2(lNull, 0) != 0 || ::dup2(lPipe[1], 1) != 1 || ::dup2(lPipe[1], 2) != 2)
      ::_exit(127);
    ::setpgid(0, 0);
    ::execve(lArgv[0], lArgv.data(), lEnvp.data());
    ::_exit(127);
  }
  ::close(lPipe[1]);
  if (lChild < 0) {
    ::close(lPipe[0]);
    CloseIfOpen(lWatch);
    pWhyNot = "no child process for the peer";
    return false;
  }
  // Set here as well, so that Stop reaches the group even when the child had not got there.
  ::setpgid(lChild, lChild);
  fProcess = lChild;
  fOutput = lPipe[0];
  int lEnded = static_cast<int>(::syscall(SYS_pidfd_open, lChild, 0));

  auto lReady = [&] {
    return (!pReady.Printed.isEmpty() && fPrinted.contains(pReady.Printed)) ||
           (!pReady.File.isEmpty() && FileWritten(lFile));
  };
  int lOutput = fOutput;
  bool lGone = false;
  const auto lDeadline = std::chrono::steady_clock::now() + pReady.Guard;
  while (!lReady() && !lGone) {
    const auto lLeft =
        std::chrono::duration_cast<std::chrono::milliseconds>(lDeadline - std::chrono::steady_clock::now()).count();
    if (lLeft <= 0)
      break;
    pollfd lPolls[3];
    nfds_t lCount = 0;
    for (const int lDescriptor : {lOutput, lWatch, lEnded})
      if (lDescriptor >= 0)
        lPolls[lCount++] = pollfd{lDescriptor, POLLIN, 0};
    if (lCount == 0)
      break;
    if (::poll(lPolls, lCount, int(lLeft)) < 0 && errno != EINTR)
      break;
    for (nfds_t i = 0; i < lCount; ++i) {
      if (lPolls[i].revents == 0)
        continue;
      if (lPolls[i].fd == lOutput) {
        char lBuffer[4096];
        const ssize_t lRead = ::read(lOutput, lBuffer, sizeof(lBuffer));
        if (lRead > 0) {
          fPrinted.append(lBuffer, lRead);
          // A talkative peer keeps only its last words (enough for any sign and the reason).
          if (fPrinted.size() > cPrintedKept * 2)
            fPrinted.remove(0, fPrinted.size() - cPrintedKept);
        } else if (lRead == 0 || errno != EINTR)
          lOutput = -1; // the peer closed its output (it may still run: its log went to a file)
      } else if (lPolls[i].fd == lWatch) {
        char lEvents[4096];
        while (::read(lWatch, lEvents, sizeof(lEvents)) > 0) {
        }
      } else if (lPolls[i].fd == lEnded) {
        lGone = true;
      }
    }
    if (lEnded < 0 && ::waitpid(lChild, nullptr, WNOHANG) == lChild) {
      fProcess = -1;
      lGone = true;
    }
  }
  const bool lIsReady = lReady() && !lGone;
  CloseIfOpen(lWatch);
  CloseIfOpen(lEnded);
  if (!lIsReady) {
    pWhyNot = std::string(lGone ? "the peer ended before it was ready" : "the peer was not ready in time") + " (" +
              lArguments.front().toStdString() + "): " + fPrinted.toStdString();
    Stop();
    return false;
  }
  return true;
}

void TPeerProcess::Stop(std::chrono::seconds pBound) noexcept
{
  if (fProcess > 0) {
    ::kill(-fProcess, SIGTERM);
    ::kill(fProcess, SIGTERM);
    // The process's end wakes the wait; only a peer that ignores SIGTERM meets the bound.
    int lEnded = static_cast<int>(::syscall(SYS_pidfd_open, fProcess, 0));
    if (lEnded >= 0) {
      pollfd lWait{lEnded, POLLIN, 0};
      while (::poll(&lWait, 1, int(std::chrono::milliseconds(pBound).count())) < 0 && errno == EINTR) {
      }
      ::close(lEnded);
    }
    // Whatever is left of the group goes now (also what the peer started and left behind);
    // the unreaped peer keeps its id, so the group's number cannot have been given away.
    ::kill(-fProcess, SIGKILL);
    while (::waitpid(fProcess, nullptr, 0) < 0 && errno == EINTR) {
    }
    fProcess = -1;
  }
  CloseIfOpen(fOutput);
}
