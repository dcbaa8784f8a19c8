// The main window's core, free of widgets: the scan roots of the window, its presenter
// manager and presenters, the window's own switches, the command-line run, the settings
// applied, and the closing step that waits for the work that must finish (recordings,
// exports). A run without a window uses the core alone; the windowed run puts its form on
// the same core.
//
// Creation (FormCreate): the presenter manager with the core as its view, the roots from
// the container, the presenters of the registration list in its order (those that need a
// user interface only without NOGUI), the settings applied, then the command line (the
// window's switches, then the command-line handler), the end of the output-file
// registration, and the end of a silent run that has nothing left to do. A silent run
// then ends cleanly on SIGINT or SIGTERM (Interrupted; a scan it stops is named on standard
// error as incomplete, ReportStoppedScans), and shows the progress of its scans
// on a terminal's standard error (ScanProgressText, redrawn at most every
// cProgressIntervalMs, taken away when no scan runs).
//
// Threads: main thread. ConfigChanged may be called from any thread and re-queues itself
// onto the main thread.
#pragma once

#include "core/composition/Qiv.FrontEnds.Interfaces.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

// What a presenter of the main window is made with.
struct TMainPresenterContext
{
  Ref<IElementPresenterManager> PresenterManager;
  Ref<IScanRoots> Roots;
};

// One presenter of the main window: its id, whether the manager refreshes it with the
// others, whether it exists only with a user interface (not with NOGUI), and how it is made.
struct TMainPresenterRegistration
{
  TPresenterID Id;
  bool AutoRefresh = true;
  bool NeedsUserInterface = false;
  std::function<Ref<IElementPresenter>(const TMainPresenterContext&)> Create;
};
using TMainPresenterRegistrations = QList<TMainPresenterRegistration>;

class TMainFormCore : public TDisposableObject, public virtual IQivMainForm, public virtual IPresenterView
{
public:
  explicit TMainFormCore(TMainPresenterRegistrations pPresenters);

  // ---- IQivFrontEnd: FormCreate; a core is never visible itself. The event loop runs
  // for a silent run (NOGUI, or an export switch): it ends itself when its work is done.
  void CreateAsMainForm() override { FormCreate(); }
  bool IsVisible() const override { return false; }
  bool NeedsEventLoop() const override;

  // ---- IPresenterView: every view is hidden while NOGUI is set (and without a form).
  bool IsPresenterVisible(const TPresenterID& pPresenterID) override;
  void ActivateViewState(const TPresenterID& pViewState) override { (void)pViewState; }

  void FormCreate();
  // The window's own switches (OPTIONS, help, USERFILTER, EXPORTDRIVELIST), then the
  // command-line handler.
  void HandleCommandLine();
  // "/?" and "/HELP" ("--help", "-h"): the help at the command line's topic, else its
  // contents; without a help to show (no window), the usage of the switches goes to the
  // console and the help's address to the debug log and the console.
  void ShowHelp();
  // The switches of a run without a window, one line each, under a usage line.
  static QString CommandLineUsage();
  // A switch (empty: the line goes on with the text of the switch above) and what it does.
  using TUsageLine = std::pair<const char*, const char*>;
  // pUsageLine, then one short line for each of pSwitches: the switch, then what it does.
  static QString UsageText(const char* pUsageLine, std::initializer_list<TUsageLine> pSwitches);
  static constexpr int cCommandLineHelpContext = 30;
  // Writes the drive list to pPath (the type by its extension): the "ScansList" view
  // exports itself when the window has one, else the drives of the mount table are
  // written. A file that cannot be written is reported naming it.
  void SaveDriveList(const QString& pPath);
  // The property id of the drive list's "Used" column (a custom column).
  static constexpr int cDriveListUsedSizePid = 254;
  // Reads the settings from another settings file and applies them; an error when the
  // file does not exist.
  void LoadOptionsFile(const QString& pPath);
  // Takes over a complete set of settings. A window adds its own steps (pages, panels).
  virtual void ApplyGlobalOptions();
  // A settings change notification; from another thread it is re-queued to the main thread
  // (where a window's override runs as well).
  virtual void ConfigChanged(TUpdateLevel pUpdateLevel);
  // Refreshes the visible presenters (nothing with NOGUI).
  virtual void RefreshViews(TUpdateLevel pUpdateLevel);

  // The closing step: hides nothing (no form), waits while the global pool holds work
  // that must finish, then disposes the presenter manager with its presenters, then the
  // roots they observed. A second call only waits again.
  void Dispose() override;
  // Waits while the global pool holds work that must finish, pumping the main thread's
  // events each time a non-interruptible work item ends or leaves the pool or something is
  // handed to the main thread, and at the latest every pWaitStepMs. Without a global pool
  // (none yet, or the pools ended) it returns at once.
  static void WaitForNonInterruptibleWork(int pWaitStepMs = 10);

  // What an interrupt signal does to a silent run: the event loop ends, and the closing
  // step lets the exports and recordings under way finish. A run that scans in a loop
  // (LOOP) ends this way with its own exit code; any other run, cut short, with 128 +
  // pSignal unless a failure already gave it a code.
  static void Interrupted(int pSignal);
  // A run that a signal ended names on standard error each scan it stopped (its path, and
  // the count of folders it had not read where the stop marked any): the scan's tree is
  // incomplete, and no report of the run holds it (a stopped scan runs no post-scan
  // actions; a report file it shares with a scan that ended holds that scan alone).
  void ReportStoppedScans();
  // The progress line: "Scanning: N folders, N files, SIZE, M:SS" (H:MM:SS from an hour).
  static QString ScanProgressText(int64_t pFolders, int64_t pFiles, int64_t pSize, int64_t pElapsedMs);
  // A scan's running time as a clock: M:SS, from an hour H:MM:SS.
  static QString ElapsedText(int64_t pSeconds);
  static constexpr int cProgressIntervalMs = 100;

  Ref<IElementPresenterManager> PresenterManager() const { return fPresenterManager; }
  Ref<IScanRoots> Roots() const { return fRoots; }
  Ref<IHierarchicalElement> CurrentNode() const;
  // At least one root existed after the command line was handled.
  bool ScanPathsGivenOnStartup() const { return fScanPathsGivenOnStartup; }

protected:
  // A window makes its presenters over its own controls: it hands its list over before
  // FormCreate (which creates them in list order).
  void SetPresenterRegistrations(TMainPresenterRegistrations pPresenters)
  {
    fPresenterRegistrations = std::move(pPresenters);
  }
  // Whether the core was disposed (the first Dispose ran).
  bool Disposed() const { return fDisposed.load(); }

private:
  void CreatePresenters();
  // The progress line, at once and then every cProgressIntervalMs while a scan runs (or,
  // with pScansStarted, whether or not one still runs).
  void StartScanProgress();
  void UpdateScanProgress(bool pScansStarted);
  void StopScanProgress();

  TMainPresenterRegistrations fPresenterRegistrations;
  Ref<IElementPresenterManager> fPresenterManager;
  Ref<IElementPresenter> fDirectoryTreePresenter;
  Ref<IScanRoots> fRoots;
  bool fScanPathsGivenOnStartup = false;
  bool fOptionsHidden = false;
  std::atomic<bool> fDisposed{false};
  std::shared_ptr<std::atomic<TMainFormCore*>> fSelf;
  int fSettingsChangeCookie = 0;
  bool fInterruptsCaught = false;
  std::unique_ptr<QTimer> fProgressTimer;
  QElapsedTimer fProgressClock; // since the line appeared
  bool fProgressShown = false;
};
