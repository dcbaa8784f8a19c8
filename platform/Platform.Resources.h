// The process's own resource limits.
#pragma once

#include <cstdint>

// Raises the soft limit of open files to the hard limit, so that a scan that keeps one
// folder descriptor per level of a deep tree, on several threads, does not run out of
// descriptors (EMFILE). Answers the soft limit in force afterwards (0 when it cannot be
// read). Call once at start-up, before threads start.
uint64_t RaiseOpenFileLimit();
