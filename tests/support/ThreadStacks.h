// Threads with a given amount of stack for their own code.
//
// glibc takes a new thread's static TLS and its descriptor out of the stack size it is
// given, so what the thread's code can use shrinks as the program's thread_locals grow
// (tens of KiB in a test program that links the product). Tests that mean "a stack that no
// call per level fits into" ask here for the bytes their code gets; the overhead is measured
// once in this process, and each thread checks before the test's body runs that what it got
// is within one page of what was meant, so the test cannot quietly become weaker or stronger.
#pragma once

#include <cstddef>
#include <functional>
#include <gtest/gtest.h>

// The bytes of stack left below the calling function's frame, down to the guard page. Only
// for threads the program made (not the main thread, whose stack grows on demand).
size_t UsableStackOfThisThread();

// The stack size to give a new thread so that its start routine has pUsable bytes below it,
// a whole number of pages.
size_t StackSizeForUsable(size_t pUsable);

// Runs pBody on a new thread whose code has pUsable bytes of stack and waits for it to end.
// Fails without running pBody when no such thread could be made or its stack is off by more
// than a page.
testing::AssertionResult RunWithUsableStack(size_t pUsable, const std::function<void()>& pBody);

// Makes pUsable bytes of usable stack the default for threads created from now on in this
// process (pthread_setattr_default_np), and checks that a thread made with the default
// attributes gets it within a page. Meant for forked children: nothing puts it back. glibc
// gives such a thread a stack of its cache when one holds the size (up to four times it):
// in a child of a process whose threads had 8 MiB stacks, ask for less than 2 MiB.
testing::AssertionResult SetDefaultUsableStack(size_t pUsable);
