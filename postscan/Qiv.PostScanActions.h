// The post-scan actions and their handler: what runs when the scan of a root has ended.
//
// TPostProcessActionHandler is the process's one IParentAction (a container singleton).
// The command-line handling fills it with actions; a root whose scan has ended calls
// PerformPostProcessActions, which runs the actions in their order (comparison, presenter
// export, file export), prints the text report of the scan tree to the console in a run
// without a window that has no action, and ends the program when no scan runs any more and
// the actions (or the run without a window) ask for it, unless the scans run in a loop.
// The end of a scan that a comparison reads runs no actions, but ends the program in the
// same way (ComparisonScanFinished): a comparison may be the last scan of a run.
//
// The exports run on the global pool as non-interruptible work items that hold two
// exclusive resources (their file and their medium's caption), so that two exports of one
// file or one medium never run at once; the program's end waits for them. Each export
// takes part in the process-wide count of writers per file (IRequiresGlobalResources).
//
// Threads: the handler and Execute are used on the main thread; the exports' work runs on a
// worker and reads the handler's levels and attachments.
#pragma once

#include "core/threading/Qiv.GlobalResource.h"
#include "core/threading/Qiv.Progress.h"
#include "model/Korvalin.PostScanActions.Interfaces.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Helper.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

// Compares the root with an XML scan file (pRoots: the root's list).
using TCompareXMLDoc =
    std::function<void(const Ref<IHierarchicalRoot>& pRoot, const QString& pFileName, const Ref<IInterface>& pRoots)>;

class TPostProcessActionHandler : public TInterfacedObject, public virtual IParentAction
{
public:
  TPostProcessActionHandler();

  TPostScanActions PostScanActions() override;
  void SetPostScanActions(const TPostScanActions& pValue) override;
  // Raises EInvalidArgumentValue for a nil root, EInvalidOperation for a nil action (the
  // actions after it and the close step are skipped). A failing console report is raised
  // after the actions and the close step have run.
  void PerformPostProcessActions(const Ref<IHierarchicalRoot>& pRoot, const Ref<IInterface>& pRoots) override;
  void ComparisonScanFinished(const Ref<IInterface>& pRoots) override;
  void HoldRunEnd() override;
  void ReleaseRunEnd(const Ref<IInterface>& pRoots) override;
  void AfterComparison(const Ref<IHierarchicalRoot>& pRoot, const Ref<IInterface>& pRoots,
                       std::function<void()> pProcedure) override;
  bool AwaitsComparison() override;
  void ResolveRequirements() override;

  QStringList Attachments() override;
  void SetAttachments(const QStringList& pValue) override;
  void AddAttachment(const QString& pFile) override;
  QList<QUuid> ViewTypesToIncludeWithMaster() override;
  void SetViewTypesToIncludeWithMaster(const QList<QUuid>& pValue) override;
  bool UseViewTypes() override;
  void SetUseViewTypes(bool pValue) override;
  bool UseRecursionlevel() override;
  void SetUseRecursionlevel(bool pValue) override;
  Ref<IInterface> PresenterManager() override;
  void SetPresenterManager(const Ref<IInterface>& pValue) override;
  TRecursionLevel Recursionlevel() override;
  void SetRecursionlevel(const TRecursionLevel& pValue) override;
  // Never while the command line asks for scans in a loop (LOOP); otherwise in a run
  // without a window always, else when an action asks for it and the CloseAfterExport
  // setting is on.
  bool ShouldCloseApplication() override;
  TRecursionLevel MergedRecursionLevel(TMediaType pMediaType) override;
  bool IsEmpty() override;
  void CheckAttachments(QString& pFile, TMediaType pMediaType, bool pAttachAllFiles) override;

  // The temporary report file of a medium: "<product> Report" with the medium's default
  // extension in the system temporary folder, made unique.
  static QString TemporaryReportFile(TMediaType pMediaType);

private:
  struct TComparisonWait;

  void PrintConsoleReport(const Ref<IHierarchicalRoot>& pRoot);
  // Runs pActions from index pFirst on pRoot's finished scan, then the close step. An
  // action after which pRoot compares with a tree still being read hands the rest, and
  // the close step, to the end of that comparison (AfterComparison).
  void RunActions(const TPostScanActions& pActions, qsizetype pFirst, const Ref<IHierarchicalRoot>& pRoot,
                  const Ref<IInterface>& pRoots, bool pNoActiveScans);
  // The close step after a scan: the program ends when pNoActiveScans and the run closes
  // after its last scan, unless a dialog is open, the command line still starts scans, a
  // root's actions run or a procedure waits for a comparison.
  void CloseAfterLastScan(bool pNoActiveScans);
  // Runs pWait's procedure once, then the close step.
  void RunComparisonWait(const std::shared_ptr<TComparisonWait>& pWait);
  // Whether pWait's comparison has ended and the scans of all its sources with it; under
  // fLock.
  static bool CanRunComparisonWait(const TComparisonWait& pWait);

  // Guards every field: the exports' work reads the levels and attachments on workers.
  mutable std::mutex fLock;
  std::atomic<bool> fRunEndHeld{false};
  // The runs of RunActions in progress: while there are any, no end ends the program.
  std::atomic<int> fActionsRunning{0};
  TPostScanActions fPostScanActions;
  QStringList fAttachments;
  QList<QUuid> fViewTypesToIncludeWithMaster;
  bool fUseViewTypes = false;
  bool fUseRecursionlevel = false;
  Ref<IInterface> fPresenterManager;
  TRecursionLevel fRecursionlevel;
  // The procedures given to AfterComparison that have not run yet.
  QList<std::shared_ptr<TComparisonWait>> fComparisonWaits;
};

// The base of the actions: no order, no medium, no views, nothing to do.
class TBasePostScanAction : public TInterfacedObject, public virtual IPostScanAction
{
public:
  TBasePostScanAction(Ref<IElementPresenterManager> pPresenterManager, const QString& pFileName);

  TRecursionLevel GetRecursionlevel() override;
  int GetExecutionOrder() override { return 0; }
  TPostScanInformation GetInformation() override { return 0; }
  // The handler's views to include with the scan tree, and the scan tree; else none.
  QList<QUuid> GetPresenterIDs() override;
  void SetPresenterIDs(const QList<QUuid>& pIDs) override {}
  TMediaType GetMediaType() override { return cmScreen; }
  QString GetFileName() override;
  void Execute(const Ref<IHierarchicalElement>& pElement, bool pExecuteAsync, bool pWaitAsync) override {}

  // The statistics a scan must gather for views pIDs written to pMediaType: all of them
  // outside an unattended run (a user may open any view later).
  static TPostScanInformation NeededStatistics(const QList<QUuid>& pIDs, TMediaType pMediaType);
  // The process's handler (nil when none is registered).
  static Ref<IParentAction> Handler();

protected:
  QString FileName() const;
  void SetFileName(const QString& pFileName);

  const Ref<IElementPresenterManager> fPresenterManager;

private:
  mutable std::mutex fFileNameLock;
  QString fFileName;
};

// A report of the finished root into a file of one medium (the same file for every root,
// except that every further root of a snapshot gets a file of its own).
class TFileExportPostScanAction : public TBasePostScanAction, public virtual IRequiresGlobalResources
{
public:
  TFileExportPostScanAction(TMediaType pMediaType, const QString& pFilePath,
                            Ref<IElementPresenterManager> pPresenterManager, const QList<QUuid>& pPresenterIds,
                            const QString& pSheetName);

  int GetExecutionOrder() override { return 3; }
  TMediaType GetMediaType() override { return fMediaType; }
  // Names a temporary report file when none was given.
  QString GetFileName() override;
  TRecursionLevel GetRecursionlevel() override;
  QList<QUuid> GetPresenterIDs() override;
  TPostScanInformation GetInformation() override;
  void Execute(const Ref<IHierarchicalElement>& pElement, bool pExecuteAsync, bool pWaitAsync) override;
  QString GetSheetName() const { return fSheetName; }

  void AddResourceReferences() override;
  void RemoveResourceReferences() override;

  // The file of run pExecution (1 for the first root) for the root folder pRootFolderPath.
  static QString TargetFileName(const QString& pFileName, TMediaType pMediaType, int pExecution,
                                const QString& pRootFolderPath);

private:
  void Export(const Ref<IHierarchicalElement>& pRootFolder, int pExecution);

  const TMediaType fMediaType;
  const QString fSheetName;
  const QList<QUuid> fPresenterIDs;
  std::atomic<int> fExecutionCount{0};
};

// Mails the report of the finished root: the body is written to the action's body file,
// then, once every attachment has been written (the writers' "%AFTERWRITE%" references of
// the attachments are gone, waited for at most AttachmentsTimeout), the mail goes out with
// the handler's attachments, which are then cleared. While further roots still write the
// body, nothing is sent; an attachment that is not written in time fails the mail.
class TEmailPostScanAction : public TBasePostScanAction, public virtual IRequiresGlobalResources
{
public:
  // The body file is a new temporary file (TEmailExport::GetEmailBodyFile).
  TEmailPostScanAction(const QString& pMailToAddress, Ref<IElementPresenterManager> pPresenterManager,
                       const QList<QUuid>& pPresenterIds, const QString& pSubject);

  int GetExecutionOrder() override { return 4; }
  TMediaType GetMediaType() override { return cmMail; }
  TRecursionLevel GetRecursionlevel() override;
  QList<QUuid> GetPresenterIDs() override;
  void SetPresenterIDs(const QList<QUuid>& pIDs) override;
  TPostScanInformation GetInformation() override;
  void Execute(const Ref<IHierarchicalElement>& pElement, bool pExecuteAsync, bool pWaitAsync) override;
  QString GetMailTo() const { return fMailToAddress; }
  QString GetSubject() const { return fSubject; }

  void AddResourceReferences() override;
  void RemoveResourceReferences() override;

  // How long a mail waits for its attachments to be written (2 hours unless a test sets
  // another time; any thread).
  static std::chrono::milliseconds AttachmentsTimeout();
  static void SetAttachmentsTimeout(std::chrono::milliseconds pTimeout);

private:
  void Mail(const Ref<IHierarchicalElement>& pBodyElement);

  mutable std::mutex fPresenterLock;
  QList<QUuid> fPresenterIDs;
  const QString fMailToAddress;
  const QString fSubject;
};

// Compares the first root that finishes with an XML scan file; later roots do nothing.
class TComparePostScanAction : public TBasePostScanAction
{
public:
  TComparePostScanAction(const QString& pCompareXMLFile, TCompareXMLDoc pCompareProcedure, Ref<IInterface> pRoots);

  int GetExecutionOrder() override { return 1; }
  void Execute(const Ref<IHierarchicalElement>& pElement, bool pExecuteAsync, bool pWaitAsync) override;

private:
  const Ref<IInterface> fRoots;
  const TCompareXMLDoc fCompareXMLDocProcedure;
};

// One view of the window into a file whose kind gives the medium.
class TCustomPresenterPostScanAction : public TBasePostScanAction, public virtual IRequiresGlobalResources
{
public:
  TCustomPresenterPostScanAction(const QString& pFileName, const QUuid& pPresenterID,
                                 Ref<IElementPresenterManager> pPresenterManager);

  int GetExecutionOrder() override { return 2; }
  // The medium of the file's kind; cmScreen for a kind without one.
  TMediaType GetMediaType() override;
  QList<QUuid> GetPresenterIDs() override { return {fPresenterID}; }
  TPostScanInformation GetInformation() override;
  void Execute(const Ref<IHierarchicalElement>& pElement, bool pExecuteAsync, bool pWaitAsync) override;

  void AddResourceReferences() override;
  void RemoveResourceReferences() override;

private:
  void Export(const Ref<IHierarchicalElement>& pRootFolder);

  const QUuid fPresenterID;
};

// Registers TPostProcessActionHandler as the singleton IParentAction.
void RegisterPostScanActions();
