// Helpers shared by the tests.
#pragma once

#include <QString>

#include <functional>

// Runs pBody in a forked child process that has dropped root privileges (user and group
// "nobody"), so that tests of access denial work when the tests run as root. Returns the
// child's exit code: pBody's result, or 125 when privileges could not be dropped, or 126
// when the child died by a signal or pBody threw.
int RunUnprivileged(const std::function<int()>& pBody);

// True when the process runs as root (then files are readable whatever their mode).
bool IsRunningAsRoot();
