// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Runs pBody in a forked child process that has dropped root privileges (user and group
// "nobody"), so that tests of access denial work when the tests run as root. Returns the
// child's exit code: pBody's result, or 125 when privileges could not be dropped, or 126
// when the child died by a signal or pBody threw.
int RunUnprivileged(const std::function<int()>& pBody);

// True when the process runs as root (then files are readable whatever their mode).
bool IsRunningAsRoot();

// Sets an environment variable to raw bytes (unset with pUnset) for the life of the
// object, then puts back what was there before, also when the test fails.
class TScopedEnvironmentVariable
{
public:
  TScopedEnvironmentVariable(const char* pName, const QByteArray& pValue, bool pUnset = false);
  ~TScopedEnvironmentVariable();
  TScopedEnvironmentVariable(const TScopedEnvironmentVariable&) = delete;
  TScopedEnvironmentVariable& operator=(const TScopedEnvironmentVariable&) = delete;

private:
  const char* fName;
  QByteArray fOldValue;
  bool fWasSet;
};

// Deletes a file or a folder with everything in it, by its raw bytes and without following
// links: for names that are not UTF-8, which QTemporaryDir cannot remove. A missing path is
// no error.
void RemoveTreeAtBytes(const QByteArray& pPath);
