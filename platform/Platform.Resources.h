// The process's own resource limits.
#pragma once

#include <cstdint>

// Raises the soft limit of open files to the hard limit, so that a scan that keeps one
// folder descriptor per level of a deep tree, on several threads, does not run out of
// descriptors (EMFILE). Answers the soft limit in force afterwards (0 when it cannot be
// read). Call once at start-up, before threads start.
uint64_t RaiseOpenFileLimit();

// The processors this process may run on: the processors of its affinity mask
// (sched_getaffinity), fewer where its control group caps the CPU time it gets (cgroup v2
// "cpu.max" of its group and every group above, or v1 "cpu.cfs_quota_us" and
// "cpu.cfs_period_us"), a quota rounded up to whole processors. At least 1. Read anew on
// every call; callers keep what they read.
int UsableProcessorCount();

// The processors a quota allows: pQuota microseconds of CPU time per pPeriod, rounded up;
// 0 where there is no cap (a quota of 0 or below, or no period).
int ProcessorsOfQuota(int64_t pQuota, int64_t pPeriod);

// The quota and period of a cgroup v2 "cpu.max" text ("max 100000", "150000 100000"):
// false where it sets no cap or cannot be read.
bool ParseCpuMax(const char* pText, int64_t& pQuota, int64_t& pPeriod);
