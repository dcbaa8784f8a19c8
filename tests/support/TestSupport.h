// Helpers shared by the tests.
#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

// Runs pBody in a forked child, which leaves through _exit: the exit handlers and static
// objects of the parent's copy never run there. Returns pBody's result, 126 when pBody
// threw or the child died by a signal, 125 when no child could be made, and -1 when the
// child had not ended after pGuard (a guard against hangs only; the child is killed then).
int RunInChild(const std::function<int()>& pBody, std::chrono::seconds pGuard = std::chrono::seconds(60));

// Runs pBody in a forked child process that has dropped root privileges (user and group
// "nobody"), so that tests of access denial work when the tests run as root. Returns the
// child's exit code: pBody's result, or 125 when privileges could not be dropped, or 126
// when the child died by a signal, pBody threw or it hung past the guard of RunInChild.
int RunUnprivileged(const std::function<int()>& pBody);

// As RunInChild, and the child may take only 1 GiB of address space beyond what it starts
// with (a guard for a call that might read without end; left out in sanitizer builds, which
// reserve far more up front). The results are RunInChild's.
int RunGuarded(const std::function<int()>& pBody);

// True when the process runs as root (then files are readable whatever their mode).
bool IsRunningAsRoot();

// Removes pPath and everything below it through descriptors (openat/unlinkat), so that
// names that are not valid UTF-8 and trees deeper than PATH_MAX go too; pPath is the
// file-system name as bytes. Links are removed, never followed. True when nothing is left.
bool RemoveTreeAt(const QByteArray& pPath);

// The path of a tool in the shared folder beside the repository ("../shared/tools/"), as
// found when the tests were configured; the file may be missing (the caller skips then).
QString SharedToolPath(const QString& pName);
// A file of tests/fixtures, by its path relative to that folder ("xml/a.xml").
QString FixturePath(const QString& pRelative);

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
