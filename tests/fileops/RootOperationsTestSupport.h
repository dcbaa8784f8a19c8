// The registrations and items of the root operations tests: local roots with the
// file-system operations of this library, an engine that records what it is given (and
// runs it on the file-operation engine when asked), and items at paths of a test's own
// folder.
#pragma once

#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/logging/Qiv.Dialogs.h"
#include "fileops/Qiv.FileOperation.Engine.Interfaces.h"
#include "fileops/Qiv.FileOperations.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "sizetree/Qiv.Hierarchical.Data.h"
#include "tests/scanning/ScanEngineTestSupport.h"

#include <QList>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace RootOperationsTest {

// One request the engine was given.
struct TEngineRequest
{
  THierarchicalObjects Objects;
  TFileOperationType Type = NoOperation;
  QString Destination;
  TFileOperationOptions Options;
};

// What the finish callback of a run the engine carried out was told.
struct TEngineRunEnd
{
  THierarchicalObjects Handled;
  THierarchicalObjects Failed;
  bool Cancelled = false;
};

// Records the requests; nothing runs, unless a TRunningEngineScope is alive: then each
// request also runs on the file-operation engine, and its end (after the caller's finish
// callback) can be waited for.
class TRecordingEngine : public TInterfacedObject, public virtual IFileOperationEngine
{
public:
  void Execute(const THierarchicalObjects& pObjects, const TFileOperationOptions& pOptions,
               const TOnOperationFinishedEvent& pOnFinished) override
  {
    bool lRun = false;
    {
      std::lock_guard lGuard(Lock());
      Requests().append(TEngineRequest{pObjects, pOptions.OperationType, pOptions.Destination, pOptions});
      lRun = Runs();
    }
    if (!lRun)
      return;
    TFileOperation::Execute(pObjects, pOptions,
                            [pOnFinished](const TFileOperationOptions& pDone, const THierarchicalObjects& pHandled,
                                          const THierarchicalObjects& pFailed, bool pCancelled) {
                              if (pOnFinished)
                                pOnFinished(pDone, pHandled, pFailed, pCancelled);
                              std::lock_guard lGuard(Lock());
                              Ends().append(TEngineRunEnd{pHandled, pFailed, pCancelled});
                              Ended().notify_all();
                            });
  }
  static QList<TEngineRequest> Take()
  {
    std::lock_guard lGuard(Lock());
    return std::exchange(Requests(), {});
  }
  // The end of the next run, once its finish callback has returned; false when none ended
  // within the generous time-out.
  static bool WaitForRunEnd(TEngineRunEnd& pEnd)
  {
    std::unique_lock lLock(Lock());
    if (!Ended().wait_for(lLock, std::chrono::seconds(60), [] { return !Ends().isEmpty(); }))
      return false;
    pEnd = Ends().takeFirst();
    return true;
  }
  static void SetRuns(bool pRuns)
  {
    std::lock_guard lGuard(Lock());
    Runs() = pRuns;
    Ends().clear();
  }

private:
  static std::mutex& Lock()
  {
    static std::mutex sLock;
    return sLock;
  }
  static std::condition_variable& Ended()
  {
    static std::condition_variable sEnded;
    return sEnded;
  }
  static QList<TEngineRequest>& Requests()
  {
    static QList<TEngineRequest> sRequests;
    return sRequests;
  }
  static QList<TEngineRunEnd>& Ends()
  {
    static QList<TEngineRunEnd> sEnds;
    return sEnds;
  }
  static bool& Runs()
  {
    static bool sRuns = false;
    return sRuns;
  }
};

// The requests run on the file-operation engine for the life of the object.
struct TRunningEngineScope
{
  TRunningEngineScope() { TRecordingEngine::SetRuns(true); }
  ~TRunningEngineScope() { TRecordingEngine::SetRuns(false); }
  TRunningEngineScope(const TRunningEngineScope&) = delete;
  TRunningEngineScope& operator=(const TRunningEngineScope&) = delete;
};

// The local enumerators and roots, the list of roots, the root operations of this library
// and the recording engine; once per process.
inline void RegisterRootOperationsServices()
{
  static const bool lRegistered = [] {
    ScanTest::RegisterLocalEnumerators();
    RegisterScanRoots();
    RegisterRootClasses();
    RegisterRootOperations();
    TQivGlobalContainer::RegisterType<IFileOperationEngine, TRecordingEngine>().AsSingleton();
    TQivGlobalContainer::Build();
    return true;
  }();
  (void)lRegistered;
}

// The root of pPath in the process's list of roots (not scanned).
// The roots the tests make live in the program's roots list; disposing the list when the
// tests end lets each root and the file operations it holds go.
class TLocalRootsTearDown : public ::testing::Environment
{
public:
  void TearDown() override
  {
    Ref<IScanRoots> lRoots;
    if (TQivGlobalContainer::TryResolve<IScanRoots>(lRoots))
      if (const Ref<IDisposable> lList = Supports<IDisposable>(lRoots))
        lList->Dispose();
  }
};
inline ::testing::Environment* const gLocalRootsTearDown = ::testing::AddGlobalTestEnvironment(new TLocalRootsTearDown);

inline Ref<IHierarchicalRoot> LocalRoot(const QString& pPath)
{
  RegisterRootOperationsServices();
  return TQivGlobalContainer::Resolve<IScanRoots>()->CreateRootIfNotExists(pPath, true);
}

// An item of pRoot at pPath; a folder when pFolder.
inline Ref<IHierarchicalObject> ItemAt(const Ref<IHierarchicalRoot>& pRoot, const QString& pPath, bool pFolder = false)
{
  const Ref<THierarchicalObject> lItem = Make<THierarchicalObject>(pRoot);
  lItem->SetFullPath(pPath);
  lItem->SetValue(Own(vt_Attributes), QVariant::fromValue<qint64>(pFolder ? 0x10 : 0x20));
  return lItem;
}

// Answers every question with one button and records the texts asked.
class TAnsweringDialogHost : public TInterfacedObject, public virtual IQivDialogHost, public virtual IQivTaskDialogHost
{
public:
  explicit TAnsweringDialogHost(int pAnswer)
      : fAnswer(pAnswer)
  {
  }
  void ShowErrorDialog(const QString&, const QString& pMessage) override
  {
    std::lock_guard lGuard(fLock);
    fErrors.append(pMessage);
  }
  int ShowTaskDialog(const TTaskDialogProperties& pProperties) override
  {
    std::lock_guard lGuard(fLock);
    fQuestions.append(pProperties.Text);
    return fAnswer;
  }
  QStringList Questions()
  {
    std::lock_guard lGuard(fLock);
    return fQuestions;
  }
  QStringList Errors()
  {
    std::lock_guard lGuard(fLock);
    return fErrors;
  }

private:
  const int fAnswer;
  std::mutex fLock;
  QStringList fQuestions;
  QStringList fErrors;
};

// Installs the host for the life of the object.
struct TAnsweringDialogScope
{
  explicit TAnsweringDialogScope(int pAnswer)
      : Host(Make<TAnsweringDialogHost>(pAnswer))
  {
    TDialog::SetHost(Host);
  }
  ~TAnsweringDialogScope() { TDialog::SetHost(nullptr); }
  Ref<TAnsweringDialogHost> Host;
};

} // namespace RootOperationsTest
