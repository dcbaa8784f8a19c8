// Scans as administrator without a window running as root. The window never gains rights:
// TElevatedScan runs this program once more through pkexec, headless, as
//     pkexec <this program> /SCAN PATH... /XML FILE /NOGUI /ForgetSettings /NOHISTORY
// (an argument list, never a shell text), where FILE lies in a fresh folder of this user
// (mode 0700). The child keeps its settings and the scan history as they are and writes
// nothing but its scan file (the scan-file writer makes it O_EXCL beside FILE and renames it
// into place, never through a link). When the child ends with 0 the window reads FILE with
// the scan-file reader (bounded, on a worker of the global pool) into its roots list, where
// it shows as a loaded scan; then file and folder are removed, whatever happened. A child
// that fails, or a FILE that is not a regular file of its own (a link planted there), gives
// an error dialog and loads nothing.
//
// The start and the wait are behind IElevatedProcessRunner, so that tests can fake the child.
//
// Threads: main thread (the runner's report and the end of the reading arrive there).
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/system/Qiv.System.Process.h"
#include "gui/mainwindow/Korvalin.UI.Main.Dialogs.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "scanning/Korvalin.Root.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>

// Starts a program and reports its end.
class IElevatedProcessRunner : public virtual IInterface
{
public:
  // pExitCode: the child's exit code, or cNotStarted with pError saying why.
  using TFinished = std::function<void(int pExitCode, const QString& pError)>;
  static constexpr int cNotStarted = -1;
  // Starts pProgram with the argument list pArguments; pFinished runs once, on the main
  // thread, after this call has returned.
  virtual void Start(const QString& pProgram, const QStringList& pArguments, TFinished pFinished) = 0;
};

// The real runner: a direct start (no shell) whose end is seen through its process handle
// becoming readable in the main thread's event loop; nothing waits or polls.
class TProcessRunner : public TInterfacedObject, public virtual IElevatedProcessRunner
{
public:
  void Start(const QString& pProgram, const QStringList& pArguments, TFinished pFinished) override;
};

class TElevatedScan : public TInterfacedObject
{
public:
  // The program that asks for the rights (the one TProcess's "runas" starts through).
  static constexpr const char* cElevator = cElevatorProgram;
  // The name of the scan file in its folder.
  static constexpr const char* cScanFileName = "scan.xml";

  // pRunner nil: a TProcessRunner.
  TElevatedScan(Ref<IScanRoots> pRoots, Ref<IElevatedProcessRunner> pRunner = nullptr);

  // The arguments of the elevator for the child that scans pPaths into pScanFile; each local
  // path with a trailing "/", so that no path reads as a switch.
  static QStringList ChildArguments(const QString& pProgram, const QStringList& pPaths, const QString& pScanFile);
  // The paths of pRoots that a scan as administrator takes over: local paths (beginning with
  // "/") of roots that are neither the aggregate root nor a stored scan, each once, in order.
  static QStringList LocalRootPaths(const Ref<IScanRoots>& pRoots);

  // Starts the child for pPaths (empty entries left out); false, with an error dialog, when
  // nothing was started (no path, the folder could not be made). The outcome arrives later
  // through OnFinished.
  bool Scan(const QStringList& pPaths);
  // The program the child runs: this executable unless set.
  void SetProgram(const QString& pProgram) { fProgram = pProgram; }
  QString Program() const;

  // After each Scan that started: the root loaded (nil on failure) and the error shown
  // (empty on success). Main thread.
  std::function<void(const Ref<IHierarchicalRoot>& pRoot, const QString& pError)> OnFinished;

  // The texts of the failures.
  static QString FailureTitle();
  static QString ExitCodeMessage(int pExitCode);

private:
  void ChildEnded(const QString& pFolder, const QString& pScanFile, int pExitCode, const QString& pError);
  void Finish(const QString& pFolder, const Ref<IHierarchicalRoot>& pRoot, const QString& pError);

  Ref<IScanRoots> fRoots;
  Ref<IElevatedProcessRunner> fRunner;
  QString fProgram;
};

// A snapshot made as administrator when this user may not make it: this program once more
// through pkexec, headless,
//     pkexec <this program> /CREATESNAPSHOT PATH/ /NOGUI /ForgetSettings /NOHISTORY
// (an argument list, never a shell text). The child's exit code says whether it was made;
// it writes nothing but the snapshot.
class TElevatedSnapshot : public TInterfacedObject
{
public:
  // pRunner nil: a TProcessRunner.
  explicit TElevatedSnapshot(Ref<IElevatedProcessRunner> pRunner = nullptr);

  // The elevator's arguments for the child that snapshots the volume of pPath.
  static QStringList ChildArguments(const QString& pProgram, const QString& pPath);
  // Starts the child; pFinished runs on the main thread with an empty error on success.
  void Create(const QString& pPath, std::function<void(const QString& pError)> pFinished);
  void SetProgram(const QString& pProgram) { fProgram = pProgram; }

private:
  Ref<IElevatedProcessRunner> fRunner;
  QString fProgram;
};

// The window's answer to a folder of a local root that cannot be read: on the main thread,
// the scan error dialog (TKorvalinDialog::ShowErrorMessage); its drRetry scans the local roots
// of the root's list as administrator (TElevatedScan). At most one error waits for the main
// thread at a time, and none once the restart question was shown, so a scan full of
// unreadable folders queues no flood. Any thread.
class TScanErrorRestartOffer : public TInterfacedObject, public virtual IScanErrorFeedback
{
public:
  // pRunner: how the elevated scans start (nil: TProcessRunner).
  explicit TScanErrorRestartOffer(Ref<IElevatedProcessRunner> pRunner = nullptr);

  void FolderError(const Ref<IScanRoots>& pRoots, uint32_t pErrorCode, const QString& pPath) override;

  // The situation the question is asked in (TScanDialogSituation::Current). Main thread.
  std::function<TScanDialogSituation()> Situation;

private:
  void Offer(const Ref<IScanRoots>& pRoots, uint32_t pErrorCode, const QString& pPath);

  Ref<IElevatedProcessRunner> fRunner;
  std::atomic<bool> fWaiting{false};
  std::atomic<bool> fQuestionShown{false};
};

// Registers TScanErrorRestartOffer as the container's IScanErrorFeedback (runs with windows).
void RegisterScanErrorRestartOffer();
