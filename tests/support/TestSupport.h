// Helpers shared by the tests.
#pragma once

#include <QString>

#include <functional>

// Runs pBody in a forked child process that has dropped root privileges (user and group
// "nobody"), so that tests of access denial work when the tests run as root. Returns the
// child's exit code: pBody's result, or 125 when privileges could not be dropped, or 126
// when the child died by a signal or pBody threw.
int RunUnprivileged(const std::function<int()>& pBody);

// Runs pBody in a forked child that SIGALRM stops after 60 seconds (a guard for a call
// that might block, not a measure) and that may take 1 GiB of address space beyond what it
// starts with (a guard for a call that might read without end). Returns pBody's result
// (0 to 254, the child's exit code), 255 when pBody threw, -1 when the child was stopped
// or died by a signal. The child leaves with _exit.
int RunGuarded(const std::function<int()>& pBody);

// True when the process runs as root (then files are readable whatever their mode).
bool IsRunningAsRoot();
