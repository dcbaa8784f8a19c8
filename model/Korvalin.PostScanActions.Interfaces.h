// The contract of the post-scan actions: the handler that runs the configured actions after
// a scan (exports, comparisons, ...) and the actions themselves. The size tree's data model
// unloader reads the actions' media and levels to decide how much of the tree an
// unattended run must keep; the scan roots run the handler at the end of a scan; the
// command-line handling fills it. The handler sits in postscan/ and is registered in the
// service container as the singleton IParentAction; header only.
#pragma once

#include "core/base/Qiv.Core.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>

// The statistics a scan collects for its post-scan actions (a set of these bits).
enum TPostScanInformationItem : uint8_t {
  psiCloseApplication = 0x1,
  psiUsersStatistic = 0x2,
  psiExtensionsStatistic = 0x4,
  psiFileAgeStatistics = 0x8,
  psiTopFilesStatistics = 0x10,
};
using TPostScanInformation = uint8_t;
inline constexpr TPostScanInformation psiAllStatistics =
    psiUsersStatistic | psiExtensionsStatistic | psiFileAgeStatistics | psiTopFilesStatistics;

// One configured post-scan action. Any thread may ask.
class IPostScanAction : public virtual IInterface
{
public:
  // The statistics the action's output needs (an action that answers nothing needs none),
  // and psiCloseApplication when its run asks for the program to end afterwards.
  virtual TPostScanInformation GetInformation() { return 0; }
  // The medium of the action's output; cmScreen for an action without an export.
  virtual TMediaType GetMediaType() = 0;
  // The folder depth (and kinds of items) the action's output needs.
  virtual TRecursionLevel GetRecursionlevel() = 0;
  // The handler runs its actions by this key, ascending (comparison 1, presenter export 2,
  // file export 3, mail 4).
  virtual int GetExecutionOrder() { return 0; }
  // The views the action exports (presenter ids).
  virtual QList<QUuid> GetPresenterIDs() { return {}; }
  virtual void SetPresenterIDs(const QList<QUuid>& pIDs) { (void)pIDs; }
  // The action's file: the export file, the compare file or the presenter's picture.
  virtual QString GetFileName() { return {}; }
  // Runs the action for the root of pElement; with pWaitAsync its work is queued on the
  // global pool and the call returns at once. Main thread.
  virtual void Execute(const Ref<IHierarchicalElement>& pElement, bool pExecuteAsync, bool pWaitAsync)
  {
    (void)pElement;
    (void)pExecuteAsync;
    (void)pWaitAsync;
  }
};

using TPostScanActions = QList<Ref<IPostScanAction>>;

// The post-scan action handler: the one object of the process that runs the configured
// actions when the scan of a root has ended. The command-line handling fills it; the scan
// roots call it. Used on the main thread; the actions' work reads it from the pool.
class IParentAction : public virtual IInterface
{
public:
  // The configured post-scan actions, in the order they run.
  virtual TPostScanActions PostScanActions() = 0;
  virtual void SetPostScanActions(const TPostScanActions& pValue) { (void)pValue; }
  // Runs the configured actions on pRoot's finished scan (pRoots: the root's list, an
  // enumerable of IHierarchicalRoot; may be nil). A handler that runs nothing keeps this
  // answer.
  virtual void PerformPostProcessActions(const Ref<IHierarchicalRoot>& pRoot, const Ref<IInterface>& pRoots)
  {
    (void)pRoot;
    (void)pRoots;
  }
  // The scan of a root that a comparison reads has ended (its end runs no actions), or the
  // end of a root's scan has been handled: as at the end of a scan, the program ends when
  // no scan of pRoots (as in PerformPostProcessActions) is active or being ended any more
  // and the run closes after its last scan.
  virtual void ComparisonScanFinished(const Ref<IInterface>& pRoots) { (void)pRoots; }
  // While the command line still starts its scans, no scan's end ends the program (a
  // scan may end before the next one has started); the release ends it when no scan of
  // pRoots is active or being ended any more and the run closes after its last scan.
  virtual void HoldRunEnd() {}
  virtual void ReleaseRunEnd(const Ref<IInterface>& pRoots) { (void)pRoots; }
  // Runs pProcedure once pRoot's comparison in progress has ended, and the scan it reads
  // with it (at once when none is in progress), on the thread that ends the later of them.
  // Until it has run no scan's end ends the program; then the program ends as after the
  // last scan of pRoots.
  virtual void AfterComparison(const Ref<IHierarchicalRoot>& pRoot, const Ref<IInterface>& pRoots,
                               std::function<void()> pProcedure)
  {
    (void)pRoot;
    (void)pRoots;
    pProcedure();
  }
  // Whether a procedure given to AfterComparison has not run yet.
  virtual bool AwaitsComparison() { return false; }
  // Balances what the actions took before a scan whose end does not run them (a scan
  // grouped under another root passes its end on instead): each action lets go of the
  // shared resources it holds for its output.
  virtual void ResolveRequirements() {}

  // The files a mail action attaches (full paths, each once).
  virtual QStringList Attachments() { return {}; }
  virtual void SetAttachments(const QStringList& pValue) { (void)pValue; }
  // Adds pFile unless it is there already.
  virtual void AddAttachment(const QString& pFile) { (void)pFile; }
  // Views that every export without views of its own writes with the scan tree.
  virtual QList<QUuid> ViewTypesToIncludeWithMaster() { return {}; }
  virtual void SetViewTypesToIncludeWithMaster(const QList<QUuid>& pValue) { (void)pValue; }
  virtual bool UseViewTypes() { return false; }
  virtual void SetUseViewTypes(bool pValue) { (void)pValue; }
  // With it, the command line's level overrides parts of each medium's level.
  virtual bool UseRecursionlevel() { return false; }
  virtual void SetUseRecursionlevel(bool pValue) { (void)pValue; }
  // The presenter manager of the window whose views are exported, an
  // IPresenterManager<IHierarchicalElement> (the views sit above this layer); may be nil.
  virtual Ref<IInterface> PresenterManager() { return nullptr; }
  virtual void SetPresenterManager(const Ref<IInterface>& pValue) { (void)pValue; }
  // The level given on the command line.
  virtual TRecursionLevel Recursionlevel() { return {}; }
  virtual void SetRecursionlevel(const TRecursionLevel& pValue) { (void)pValue; }
  // Whether the end of the last scan ends the program.
  virtual bool ShouldCloseApplication() { return false; }
  // The medium's level with the command line's level merged in.
  virtual TRecursionLevel MergedRecursionLevel(TMediaType pMediaType)
  {
    (void)pMediaType;
    return {};
  }
  // No action configured.
  virtual bool IsEmpty() { return PostScanActions().isEmpty(); }
  // Names a report file a mail is to carry (an empty pFile gets a temporary name and is
  // always attached; a given one only with pAttachAllFiles).
  virtual void CheckAttachments(QString& pFile, TMediaType pMediaType, bool pAttachAllFiles)
  {
    (void)pFile;
    (void)pMediaType;
    (void)pAttachAllFiles;
  }
};
