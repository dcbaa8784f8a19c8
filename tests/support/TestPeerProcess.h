// A server process the tests start as their peer on 127.0.0.1: forked and executed in this
// code (the child leaves through _exit when it cannot execute), in a process group of its
// own, its standard output and error on a pipe that this object reads. Start returns once
// the peer is ready, woken by the event that says so (a text it prints, or a file it makes,
// seen through inotify), or when it ended or the guard passed. The object stops the whole
// group when it goes: SIGTERM, then SIGKILL when it has not ended after a bound, so that no
// process is left behind, also when a test fails.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

// How a peer tells that it accepts connections.
struct TPeerReadiness
{
  // A text it prints on its standard output or error; empty: not this way.
  QByteArray Printed;
  // A file it makes (its PID file, written once it listens); empty: not this way.
  QString File;
  // A guard against hangs only.
  std::chrono::seconds Guard{30};
};

class TPeerProcess
{
public:
  TPeerProcess() = default;
  ~TPeerProcess();
  TPeerProcess(const TPeerProcess&) = delete;
  TPeerProcess& operator=(const TPeerProcess&) = delete;

  // Starts pArguments (pArguments[0] is the program's path) with pEnvironment ("NAME=value"
  // entries) and waits until pReady; false with the reason (and what the peer printed) when
  // it did not get ready. A peer that did not get ready is stopped.
  bool Start(const QStringList& pArguments, const std::vector<QByteArray>& pEnvironment, const TPeerReadiness& pReady,
             std::string& pWhyNot);
  // SIGTERM to the peer's group, waits (woken by the process's end) at most pBound, then
  // SIGKILL. Nothing happens when it is not running.
  void Stop(std::chrono::seconds pBound = std::chrono::seconds(10)) noexcept;

  bool Running() const { return fProcess > 0; }
  pid_t ProcessId() const { return fProcess; }
  // What the peer printed until it was ready (its last 64 KiB at least, at most 128 KiB).
  const QByteArray& Printed() const { return fPrinted; }

private:
  pid_t fProcess = -1;
  int fOutput = -1;
  QByteArray fPrinted;
};

// A free TCP port on 127.0.0.1 at this moment.
int FreeLoopbackPort();
