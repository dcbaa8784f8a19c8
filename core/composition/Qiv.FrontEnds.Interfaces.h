// The program's three front ends as the start-up enters them: the main window, the search
// window and the bulk renamer. Exactly one is created per run (see app/main.cpp). The
// windows register their implementation under the interface's default name; until they
// exist, the composition root registers headless ones.
#pragma once

#include "core/base/Qiv.Core.h"

// What the start-up needs of a front end: create it as the application's main form and
// hand it the command line; then whether the message loop must run: for a visible window,
// and for a run without a window that still has work (scans, exports) and ends itself.
// Main thread.
class IQivFrontEnd : public virtual IInterface
{
public:
  virtual void CreateAsMainForm() = 0;
  virtual bool IsVisible() const = 0;
  virtual bool NeedsEventLoop() const { return IsVisible(); }
};

// The main disk-space window; it handles the scan and export switches.
class IQivMainForm : public virtual IQivFrontEnd
{
};

// The search window (a process of its own, started with SEARCH, "Search:Start" or
// "Search:Internet").
class IQivSearchForm : public virtual IQivFrontEnd
{
};

// The bulk renamer (RENAMER): takes over the command line and creates its dialog as the
// main form.
class IQivRenamerDialog : public virtual IQivFrontEnd
{
};
