/*
 * Runs the work that follows a scan: exporting reports to files, mailing them, starting a
 * comparison and deciding when the program may end. PerformPostProcessActions sorts the actions
 * and RunActions executes them one after another. Once an action has started a comparison, the
 * rest is parked as a wait and resumed when the comparison and its source scans are over. Exports
 * hold two counted references per file name, which RunExport releases and the mail waits for. The
 * actions find the handler, with its attachments and report choices, through the container. Paths
 * that may end the run meet in CloseAfterLastScan, which refuses while something is still pending.
 */
#include "postscan/Qiv.PostScanActions.h"

#include "classification/Qiv.FileFilters.h"
#include "core/base/Qiv.Format.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.Temporary.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionHandler.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/threading/Qiv.ExclusiveResource.h"
#include "enumerators/Qiv.Security.User.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/columns/Qiv.ViewTypes.Columns.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Email.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "scanning/Korvalin.Root.h"
#include "scanning/Qiv.Roots.List.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// A file has two reference keys: its plain name, released once the content is written, and the
// name with this suffix, released only after the exporter is closed. Code that needs the finished
// file waits on the second.
const QString cAfterWrite = QStringLiteral("%AFTERWRITE%");

// Falls back to a fresh TMediaSettings for the medium when the model's MediaOptions do not offer
// IMediaOptions.
Ref<TMediaSettings> MediaSettingsOf(TMediaType pMediaType)
{
  if (const Ref<IMediaOptions> lMedia = Supports<IMediaOptions>(TModelSettings::Current()->MediaOptions))
    return lMedia->GetItem(pMediaType);
  return Make<TMediaSettings>(pMediaType);
}

// Takes both keys of a file before its export runs. RunExport gives them back one by one, so the
// name used here must be the very one passed there. An empty name takes nothing.
void AddReferences(const QString& pFileName)
{
  if (pFileName.isEmpty())
    return;
  const Ref<IGlobalResourceReferences> lReferences = TGlobalResourceReferences::Instance();
  lReferences->AddReference(pFileName);
  lReferences->AddReference(pFileName + cAfterWrite);
}

// The counterpart for references that no export will release: both keys go at once. Calling it for
// an export that also runs would release them twice.
void RemoveReferences(const QString& pFileName)
{
  if (pFileName.isEmpty())
    return;
  const Ref<IGlobalResourceReferences> lReferences = TGlobalResourceReferences::Instance();
  lReferences->ReleaseReference(pFileName);
  lReferences->ReleaseReference(pFileName + cAfterWrite);
}

// Runs an export's steps: pWrite, then the writer's reference of pFileName goes, then
// pClose, then the "%AFTERWRITE%" reference goes; the references go and the exporter is
// closed also when writing failed. An error goes to the default handler at level mlError;
// one it declines is raised again, and an unattended run then ends with a failure code and
// says why on standard error.
void RunExport(const QString& pFileName, const std::function<void()>& pWrite, const std::function<void()>& pClose)
{
  const Ref<IGlobalResourceReferences> lReferences = TGlobalResourceReferences::Instance();
  std::exception_ptr lError;
  try {
    pWrite();
  } catch (...) {
    // Held back rather than raised, so that the references below are released and the exporter is
    // closed first.
    lError = std::current_exception();
  }
  lReferences->ReleaseReference(pFileName);
  try {
    pClose();
  } catch (...) {
    // The first error wins: a failure while closing is reported only when the writing went well.
    if (!lError)
      lError = std::current_exception();
  }
  // Released after a failure too. A reference left behind would keep a mail that attaches this
  // file waiting until its timeout.
  lReferences->ReleaseReference(pFileName + cAfterWrite);
  if (!lError)
    return;
  try {
    std::rethrow_exception(lError);
  } catch (Exception& lException) {
    // A true result means the handler took care of the error; the export then returns normally to
    // its caller.
    if (TExceptionHandler::DefaultExceptionHandler(lException, QString(), mlError))
      return;
    if (TRunMode::Unattended()) {
      TConsole::WriteError(lException.Message());
      // An exit code that is already set is kept, so the first failure decides what the process
      // returns.
      if (TRunMode::ExitCode() == 0)
        TRunMode::SetExitCode(1);
    }
    throw;
  }
}

bool ContainsAny(const QList<QUuid>& pIDs, std::initializer_list<QUuid> pWanted)
{
  return std::any_of(pWanted.begin(), pWanted.end(), [&pIDs](const QUuid& lID) { return pIDs.contains(lID); });
}

// The statistics the visible columns of a medium need (the dynamic column families).
TPostScanInformation StatisticsOfColumns(TMediaType pMediaType, bool pMapDetailsColumns)
{
  // Walks the visible columns of the medium and maps the format id of each to the statistic that
  // fills it. Columns of other families add nothing, and without column settings the result is 0.
  const Ref<IViewTypeColumns> lSettingsColumns = Supports<IViewTypeColumns>(TModelSettings::Current()->Columns);
  if (!lSettingsColumns)
    return 0;
  // The screen's column choice is copied within this object made here, which is then asked for the
  // visible columns.
  const Ref<IViewTypeColumns> lColumns = Make<TViewTypeColumns>(lSettingsColumns);
  if (pMapDetailsColumns)
    lColumns->GetUIListMapper()->CopyScreenSettingsTo(pMediaType);
  TPostScanInformation lResult = 0;
  const Ref<IEnumerator<Ref<IColumn>>> lVisible = lColumns->GetVisibleEnumerator(pMediaType);
  while (lVisible->MoveNext()) {
    const TFormatId& lFormat = lVisible->GetCurrent()->GetMetaData().Column.fmtid;
    // File type groups and single extensions are both served by the extension statistic.
    if (lFormat == FileTypeGroupColumnsFormatId || lFormat == ExtensionColumnsFormatId)
      lResult |= psiExtensionsStatistic;
    else if (lFormat == FileAgeColumnsFormatId)
      lResult |= psiFileAgeStatistics;
    else if (lFormat == UserColumnsFormatId)
      lResult |= psiUsersStatistic;
  }
  return lResult;
}

} // namespace

// ---- TPostProcessActionHandler ---------------------------------------------------------

// One procedure given to AfterComparison: it runs once both the comparison has ended on
// the comparing root and every scan that the comparison read has ended whole (its end
// still works on the tree the comparison reads), whichever comes last. The end of another
// root's scan says nothing about them: their own states are asked.
struct TPostProcessActionHandler::TComparisonWait
{
  // Moved in by AfterComparison and called at most once, by RunComparisonWait.
  std::function<void()> Procedure;
  // The list of roots whose active scans are counted again after the procedure has run.
  Ref<IInterface> Roots;
  // The roots made only for the comparison whose scans it reads; fixed when made.
  QList<Ref<IHierarchicalRoot>> Sources;
  bool ComparisonEnded = false; // under the handler's lock
  // Both the end of the comparison and the end of a source's scan can find the wait ready. Whoever
  // sets this flag first runs the procedure, the other one returns.
  std::atomic<bool> Ran{false};
};

namespace {

// The roots made only for pRoot's comparison (rsComparisonSource): its compare root, or
// those of the members of a group. A root of the list that is compared scans and ends as
// any other; none is waited for.
QList<Ref<IHierarchicalRoot>> ComparisonSourcesOf(const Ref<IHierarchicalRoot>& pRoot)
{
  // The root itself is asked as well as its members, so a single root and a group take the same
  // path.
  QList<Ref<IHierarchicalRoot>> lComparing{pRoot};
  if (const Ref<IRootEnumerable> lGroup = Supports<IRootEnumerable>(pRoot))
    for (const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lMembers = lGroup->GetEnumerator(); lMembers->MoveNext();)
      if (lMembers->GetCurrent())
        lComparing.append(lMembers->GetCurrent());
  QList<Ref<IHierarchicalRoot>> lSources;
  for (const Ref<IHierarchicalRoot>& lRoot : std::as_const(lComparing)) {
    const Ref<ICompareDataProvider> lProvider = Supports<ICompareDataProvider>(lRoot);
    const Ref<IHierarchicalRoot> lSource = lProvider ? lProvider->GetCompareData().CompareRoot : nullptr;
    // Members that compare with the same source give one entry. A compare root without the
    // rsComparisonSource state is left out.
    if (lSource && (lSource->GetState() & rsComparisonSource) != 0 && !lSources.contains(lSource))
      lSources.append(lSource);
  }
  return lSources;
}

// Whether the scan of a comparison's source, and the handling of its end, are over: it
// neither initializes nor scans nor is being ended, or it was stopped or closed.
bool ComparisonSourceEnded(const Ref<IHierarchicalRoot>& pSource)
{
  // The state is read once, so that both tests judge the same moment. With rsFinishing alone the
  // source has not ended; with rsFinishing and rsTerminated it has, because a stopped or closed
  // root counts as over whatever else is set.
  const TRootStates lState = pSource->GetState();
  return (lState & (rsDisposed | rsTerminated)) != 0 || (lState & (rsInitializing | rsScanning | rsFinishing)) == 0;
}

} // namespace

// The initial level is 0, counted in directory levels. Since MergedRecursionLevel takes any value
// from 0 up as given, this 0 applies as soon as UseRecursionlevel is on and no other level has
// been set.
TPostProcessActionHandler::TPostProcessActionHandler()
    : fRecursionlevel(TRecursionLevel::Create(TViewTypeHelper::ToMetaData(vt_DirLevel), 0, false,
                                              THierarchicalObjectTypes{htFolder, htFileCollection}, nullptr))
{
}

// Hands out a copy made under the lock. Callers can walk it while other threads change the
// handler's list, but changing the copy does not change the handler; that takes
// SetPostScanActions. The other list accessors work the same way.
TPostScanActions TPostProcessActionHandler::PostScanActions()
{
  std::lock_guard lGuard(fLock);
  return fPostScanActions;
}

void TPostProcessActionHandler::SetPostScanActions(const TPostScanActions& pValue)
{
  std::lock_guard lGuard(fLock);
  fPostScanActions = pValue;
}

QStringList TPostProcessActionHandler::Attachments()
{
  std::lock_guard lGuard(fLock);
  return fAttachments;
}

void TPostProcessActionHandler::SetAttachments(const QStringList& pValue)
{
  std::lock_guard lGuard(fLock);
  fAttachments = pValue;
}

// Looks and appends under one lock, so two exports that add the same file at the same time leave
// one entry.
void TPostProcessActionHandler::AddAttachment(const QString& pFile)
{
  std::lock_guard lGuard(fLock);
  if (!fAttachments.contains(pFile))
    fAttachments.append(pFile);
}

QList<QUuid> TPostProcessActionHandler::ViewTypesToIncludeWithMaster()
{
  std::lock_guard lGuard(fLock);
  return fViewTypesToIncludeWithMaster;
}

void TPostProcessActionHandler::SetViewTypesToIncludeWithMaster(const QList<QUuid>& pValue)
{
  std::lock_guard lGuard(fLock);
  fViewTypesToIncludeWithMaster = pValue;
}

bool TPostProcessActionHandler::UseViewTypes()
{
  std::lock_guard lGuard(fLock);
  return fUseViewTypes;
}

void TPostProcessActionHandler::SetUseViewTypes(bool pValue)
{
  std::lock_guard lGuard(fLock);
  fUseViewTypes = pValue;
}

bool TPostProcessActionHandler::UseRecursionlevel()
{
  std::lock_guard lGuard(fLock);
  return fUseRecursionlevel;
}

void TPostProcessActionHandler::SetUseRecursionlevel(bool pValue)
{
  std::lock_guard lGuard(fLock);
  fUseRecursionlevel = pValue;
}

Ref<IInterface> TPostProcessActionHandler::PresenterManager()
{
  std::lock_guard lGuard(fLock);
  return fPresenterManager;
}

void TPostProcessActionHandler::SetPresenterManager(const Ref<IInterface>& pValue)
{
  std::lock_guard lGuard(fLock);
  fPresenterManager = pValue;
}

TRecursionLevel TPostProcessActionHandler::Recursionlevel()
{
  std::lock_guard lGuard(fLock);
  return fRecursionlevel;
}

void TPostProcessActionHandler::SetRecursionlevel(const TRecursionLevel& pValue)
{
  std::lock_guard lGuard(fLock);
  fRecursionlevel = pValue;
}

bool TPostProcessActionHandler::IsEmpty()
{
  std::lock_guard lGuard(fLock);
  return fPostScanActions.isEmpty();
}

// Answers only whether the run is meant to end by itself; whether it may end now is decided in
// CloseAfterLastScan. Without a GUI the answer is yes even with no actions. With a GUI it takes
// both the CloseAfterExport setting and at least one action that reports psiCloseApplication.
bool TPostProcessActionHandler::ShouldCloseApplication()
{
  // A scan in a loop starts again after its actions: only an interruption ends that run.
  if (TCustomRoot::LoopSwitchGiven())
    return false;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  if (lSettings->NOGUI)
    return true;
  if (!lSettings->CloseAfterExport)
    return false;
  const TPostScanActions lActions = PostScanActions();
  return std::any_of(lActions.begin(), lActions.end(), [](const Ref<IPostScanAction>& lAction) {
    return lAction && (lAction->GetInformation() & psiCloseApplication) != 0;
  });
}

// Starts from the medium's own settings and lays the handler's level over them when
// UseRecursionlevel is on.
TRecursionLevel TPostProcessActionHandler::MergedRecursionLevel(TMediaType pMediaType)
{
  TRecursionLevel lResult = MediaSettingsOf(pMediaType)->RecursionLevel();
  const TRecursionLevel lOwn = Recursionlevel();
  if (UseRecursionlevel()) {
    // A negative value means that no level was given: the medium's level and its unit stay, while
    // the expanded-only, mark and size filters below are still taken from the handler.
    if (lOwn.Value >= 0) {
      lResult.MetaData = lOwn.MetaData;
      lResult.Value = lOwn.Value;
    }
    lResult.IncludeExpandedOnly = lOwn.IncludeExpandedOnly;
    lResult.MarkState = lOwn.MarkState;
    lResult.FilterSmallerThan = lOwn.FilterSmallerThan;
    // The size filter's value and its metadata belong together and are replaced together.
    lResult.FilterSmallerThanMetaData = lOwn.FilterSmallerThanMetaData;
  } else if (lResult.MetaData == TViewTypeHelper::ToMetaData(vt_DirLevel) && lResult.Value == 2147483647 &&
             lResult.IncludeExpandedOnly) {
    // After a scan without a user nothing is expanded: expanded-only means the first level.
    lResult.Value = 1;
    // Cleared together with setting the level. Example: directory levels, value 2147483647 (the
    // largest 32-bit int) and expanded-only become value 1 without expanded-only; a medium set to
    // value 3 is left as it is.
    lResult.IncludeExpandedOnly = false;
  }
  // Comes from the handler in both cases, even when its recursion level is not used.
  lResult.QueryablePresenter = lOwn.QueryablePresenter;
  return lResult;
}

QString TPostProcessActionHandler::TemporaryReportFile(TMediaType pMediaType)
{
  return TTemporaryFiles::Get(TFileFilterHelper::GetDefaultExtension(TMediaTypeHelper::ToFileFilter(pMediaType)),
                              TProductInfo::ProductName() + QStringLiteral(" Report"), false);
}

// Settles the file name of a report and whether the mail carries it. An empty pFile is replaced by
// a temporary name, which the caller gets back, and is attached regardless of pAttachAllFiles. A
// name that was given is attached only when pAttachAllFiles is set.
void TPostProcessActionHandler::CheckAttachments(QString& pFile, TMediaType pMediaType, bool pAttachAllFiles)
{
  if (pFile.isEmpty())
    pFile = TemporaryReportFile(pMediaType);
  else if (!pAttachAllFiles)
    return;
  AddAttachment(pFile);
}

// Gives up the file references of the listed actions without executing them, so that nobody goes
// on waiting for files that will not be written.
void TPostProcessActionHandler::ResolveRequirements()
{
  for (const Ref<IPostScanAction>& lAction : PostScanActions())
    if (const Ref<IRequiresGlobalResources> lRequires = Supports<IRequiresGlobalResources>(lAction))
      lRequires->RemoveResourceReferences();
}

// Writes the tree as formatted text to the console, limited by the recursion level of the text
// medium. Without a presenter manager or a tree presenter it prints nothing and raises no error.
void TPostProcessActionHandler::PrintConsoleReport(const Ref<IHierarchicalRoot>& pRoot)
{
  const Ref<IElementPresenterManager> lManager = Supports<IElementPresenterManager>(PresenterManager());
  if (!lManager)
    return;
  Ref<IElementPresenter> lTree;
  if (!lManager->TryGetPresenter(PresenterIDScantree, lTree) || !lTree)
    return;
  const Ref<IHierarchicalElement> lElement = pRoot->GetRootFolder();
  const TExportSettings lSettings =
      TExportSettings::Create(lElement, MergedRecursionLevel(cmText), {Ref<IInterface>(lTree)}, false, QString());
  const QString lReport = TFileStreamExport::GetReportAsString(
      [](const QString& pPath) { return Ref<TFileStreamExport>(Make<TFormattedTextExport>(pPath)); },
      QStringLiteral("txt"), lSettings, {});
  TConsole::Write(lReport);
}

// Entry point for a root whose scan has ended. The console report comes first and only when there
// are no actions and no GUI; then the sorted actions run.
void TPostProcessActionHandler::PerformPostProcessActions(const Ref<IHierarchicalRoot>& pRoot,
                                                          const Ref<IInterface>& pRoots)
{
  if (!pRoot)
    throw EInvalidArgumentValue(QStringLiteral("pRoot must not be nil"));
  TDebug::Log(ClassName() + QStringLiteral(".PerformPostProcessActions for: ") + pRoot->ToString());
  if (TApplicationHelper::Terminated())
    return;
  // Counted before the actions run. RunActions uses this answer unless it has to wait for a
  // comparison, in which case it counts again.
  const bool lNoActiveScans = TDSMCustomRoots::ActiveScans(Supports<IEnumerable<Ref<IHierarchicalRoot>>>(pRoots)) == 0;

  std::exception_ptr lReportError;
  try {
    if (IsEmpty() && TModelSettings::Current()->NOGUI)
      PrintConsoleReport(pRoot);
  } catch (...) {
    // Kept until RunActions is through: a failed console report must not skip the check that ends
    // a run without a GUI.
    lReportError = std::current_exception();
  }

  // Stable: actions of one order keep the order in which they were added.
  TPostScanActions lActions;
  {
    std::lock_guard lGuard(fLock);
    // Sorts the handler's own list, so PostScanActions returns the new order from here on.
    std::stable_sort(fPostScanActions.begin(), fPostScanActions.end(),
                     [](const Ref<IPostScanAction>& pLeft, const Ref<IPostScanAction>& pRight) {
                       // A nil entry sorts as order 0 instead of being dereferenced: orders 5,
                       // nil, -1 become -1, nil, 5. RunActions raises the error when it reaches
                       // the entry.
                       return (pLeft ? pLeft->GetExecutionOrder() : 0) < (pRight ? pRight->GetExecutionOrder() : 0);
                     });
    // The actions run on a copy and outside the lock, because they call back into the handler for
    // attachments, view types and recursion levels, and those calls take the same lock.
    lActions = fPostScanActions;
  }
  RunActions(lActions, 0, pRoot, pRoots, lNoActiveScans);
  if (lReportError)
    std::rethrow_exception(lReportError);
}

// Runs the actions from index pFirst on and calls itself again, through a wait, for those behind a
// comparison. Example: of three actions the second starts a comparison. Indexes 0 and 1 run now,
// and the closure later calls RunActions with pFirst 2.
void TPostProcessActionHandler::RunActions(const TPostScanActions& pActions, qsizetype pFirst,
                                           const Ref<IHierarchicalRoot>& pRoot, const Ref<IInterface>& pRoots,
                                           bool pNoActiveScans)
{
  const Ref<IHierarchicalElement> lRootFolder = pRoot->GetRootFolder();
  // Declared outside the block below because the close step after it needs the answer. That step
  // must stay behind the block: inside it, this call's own count would still be above 0 and would
  // refuse the end of the run.
  bool lWaits = false;
  {
    // A comparison an action starts reads a scan of its own, which may end before the
    // rest waits for it: no end ends the run until these actions have run or wait.
    fActionsRunning.fetch_add(1, std::memory_order_seq_cst);
    struct TActionsRan
    {
      // Counting down in the destructor covers the exceptions too. A count that stayed above 0
      // would keep the program from ever closing itself.
      std::atomic<int>& Count;
      ~TActionsRan() { Count.fetch_sub(1, std::memory_order_seq_cst); }
    } lRan{fActionsRunning};
    for (qsizetype i = pFirst; i < pActions.size(); ++i) {
      const Ref<IPostScanAction>& lAction = pActions.at(i);
      // The list is not checked beforehand, so the actions in front of a nil entry have already
      // run when this is raised.
      if (!lAction)
        throw EInvalidOperation(QStringLiteral("The PostScanActions array must not contain nil values!"));
      // Must have started any comparison by the time it returns, since the root's state is tested
      // right afterwards.
      lAction->Execute(lRootFolder, true, true);
      const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(pRoot);
      if (!lRoot || (pRoot->GetState() & rsComparing) == 0)
        continue;
      // A comparison started that reads a tree of its own (a folder, a snapshot): the
      // reports after it hold its result, so the rest, and the close step, run at its end.
      const Ref<TPostProcessActionHandler> lSelf(this);
      // The closure holds its own copy of the list, so index i + 1 stays right even if the
      // handler's actions are replaced or sorted again meanwhile. It also holds references to the
      // handler and the roots, which therefore live until it has run.
      AfterComparison(pRoot, pRoots, [lSelf, pActions, i, pRoot, pRoots] {
        if (!TApplicationHelper::Terminated())
          lSelf->RunActions(pActions, i + 1, pRoot, pRoots, false);
      });
      lWaits = true;
      // The remaining actions now belong to the closure; going on here would run them twice. This
      // also holds when the comparison ended in between and AfterComparison ran the closure at
      // once.
      break;
    }
  }
  // A comparison that has ended meanwhile ran the rest, whose end was put off while these
  // ran: the run's end is looked at again.
  CloseAfterLastScan(lWaits ? TDSMCustomRoots::ActiveScans(Supports<IEnumerable<Ref<IHierarchicalRoot>>>(pRoots)) == 0
                            : pNoActiveScans);
}

// To be called when the scan of a root has ended, whichever root it is: it starts the waits that
// this end made ready and then looks whether the run is over.
void TPostProcessActionHandler::ComparisonScanFinished(const Ref<IInterface>& pRoots)
{
  if (TApplicationHelper::Terminated())
    return;
  // The root that ended may be a source a wait reads, or any other root.
  QList<std::shared_ptr<TComparisonWait>> lReady;
  {
    std::lock_guard lGuard(fLock);
    // Ready waits are only collected here and run after the lock is released, because
    // RunComparisonWait takes the lock itself and its procedure runs whole actions.
    for (const std::shared_ptr<TComparisonWait>& lWait : std::as_const(fComparisonWaits))
      if (CanRunComparisonWait(*lWait))
        lReady.append(lWait);
  }
  for (const std::shared_ptr<TComparisonWait>& lWait : std::as_const(lReady))
    RunComparisonWait(lWait);
  CloseAfterLastScan(TDSMCustomRoots::ActiveScans(Supports<IEnumerable<Ref<IHierarchicalRoot>>>(pRoots)) == 0);
}

// Runs pProcedure at once, on the calling thread, when pRoot is not comparing. Otherwise it
// registers a wait and returns, and the procedure runs later on the thread that sees the last
// condition met.
void TPostProcessActionHandler::AfterComparison(const Ref<IHierarchicalRoot>& pRoot, const Ref<IInterface>& pRoots,
                                                std::function<void()> pProcedure)
{
  const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(pRoot);
  if (!lRoot || (pRoot->GetState() & rsComparing) == 0) {
    pProcedure();
    return;
  }
  const auto lWait = std::make_shared<TComparisonWait>();
  lWait->Procedure = std::move(pProcedure);
  lWait->Roots = pRoots;
  lWait->Sources = ComparisonSourcesOf(pRoot);
  {
    std::lock_guard lGuard(fLock);
    // Registered before the root is given the callback below. A callback that came at once would
    // otherwise remove nothing, and the wait added afterwards would block the end of the run for
    // good.
    fComparisonWaits.append(lWait);
  }
  const Ref<TPostProcessActionHandler> lSelf(this);
  lRoot->AfterComparison([lSelf, lWait] {
    bool lReady;
    {
      // Under the lock that the end of a source's scan looks under: one of the two sees
      // the other.
      std::lock_guard lGuard(lSelf->fLock);
      lWait->ComparisonEnded = true;
      lReady = CanRunComparisonWait(*lWait);
    }
    // When a source is still scanning, nothing happens here; ComparisonScanFinished picks the wait
    // up at the end of that scan.
    if (lReady)
      lSelf->RunComparisonWait(lWait);
  });
}

// Callers hold fLock, which guards ComparisonEnded. Without sources the second condition is met by
// itself, so the end of the comparison alone decides.
bool TPostProcessActionHandler::CanRunComparisonWait(const TComparisonWait& pWait)
{
  return pWait.ComparisonEnded && std::all_of(pWait.Sources.begin(), pWait.Sources.end(), ComparisonSourceEnded);
}

// Stays true while a wait's procedure is running, because the wait leaves the list only
// afterwards.
bool TPostProcessActionHandler::AwaitsComparison()
{
  std::lock_guard lGuard(fLock);
  return !fComparisonWaits.isEmpty();
}

void TPostProcessActionHandler::RunComparisonWait(const std::shared_ptr<TComparisonWait>& pWait)
{
  // Taking the flag and testing it is one atomic step, so two threads that both found the wait
  // ready cannot both pass.
  if (pWait->Ran.exchange(true))
    return;
  std::exception_ptr lError;
  // When the program is terminating the procedure is dropped, but the wait is still taken off the
  // list below.
  if (!TApplicationHelper::Terminated()) {
    try {
      pWait->Procedure();
    } catch (...) {
      // Raised only at the end: the wait has to leave the list first, or AwaitsComparison would
      // answer true forever.
      lError = std::current_exception();
    }
  }
  {
    std::lock_guard lGuard(fLock);
    fComparisonWaits.removeOne(pWait);
  }
  // Has to follow the removal above, since CloseAfterLastScan refuses as long as this wait is
  // listed.
  if (!TApplicationHelper::Terminated())
    CloseAfterLastScan(TDSMCustomRoots::ActiveScans(Supports<IEnumerable<Ref<IHierarchicalRoot>>>(pWait->Roots)) == 0);
  if (lError)
    std::rethrow_exception(lError);
}

// Keeps the program alive while scans are still being started: a first short scan could otherwise
// end, and end the run, before the next one begins. This is a flag and not a count, so one
// ReleaseRunEnd lifts any number of holds.
void TPostProcessActionHandler::HoldRunEnd()
{
  fRunEndHeld.store(true, std::memory_order_seq_cst);
}

// Without a preceding HoldRunEnd this does nothing.
void TPostProcessActionHandler::ReleaseRunEnd(const Ref<IInterface>& pRoots)
{
  // Sequentially consistent with a root's end: either that end sees the release, or this
  // sees the root still active or being ended, and that end looks again afterwards.
  if (!fRunEndHeld.exchange(false, std::memory_order_seq_cst) || TApplicationHelper::Terminated())
    return;
  // Makes up for the checks refused during the hold, for instance when the last scan ended before
  // the release.
  CloseAfterLastScan(TDSMCustomRoots::ActiveScans(Supports<IEnumerable<Ref<IHierarchicalRoot>>>(pRoots)) == 0);
}

// The reasons to stay come first and are merely logged; a refused end is not remembered. Whoever
// lifts a reason must therefore call again, as ReleaseRunEnd, RunActions and RunComparisonWait do
// once their own reason is gone.
void TPostProcessActionHandler::CloseAfterLastScan(bool pNoActiveScans)
{
  if (fRunEndHeld.load(std::memory_order_seq_cst))
    TDebug::Log(ClassName() + QStringLiteral(": Not terminating application while the command line starts scans."));
  else if (fActionsRunning.load(std::memory_order_seq_cst) > 0)
    TDebug::Log(ClassName() + QStringLiteral(": Not terminating application while post-scan actions run."));
  else if (AwaitsComparison())
    TDebug::Log(ClassName() + QStringLiteral(": Not terminating application before the comparison has ended."));
  else if (TDialog::ModalLevel() > 0)
    TDebug::Log(ClassName() + QStringLiteral(": Not terminating appplication because ModalLevel is > 0."));
  else if (pNoActiveScans && ShouldCloseApplication()) {
    TApplicationHelper::TerminateSecure();
    TDebug::Log(ClassName() + QStringLiteral(": Terminating application."));
  }
}

// ---- TBasePostScanAction ---------------------------------------------------------------

TBasePostScanAction::TBasePostScanAction(Ref<IElementPresenterManager> pPresenterManager, const QString& pFileName)
    : fPresenterManager(std::move(pPresenterManager))
    , fFileName(pFileName)
{
}

// A default level for actions that write no report of their own; the file and mail exports
// override it.
TRecursionLevel TBasePostScanAction::GetRecursionlevel()
{
  return {};
}

// Gives the views chosen at the handler, with the scan tree added if it is missing. An empty
// result means that the handler made no choice, and it stays empty so that derived actions can
// fall back to their own views. Example: a choice of the treemap alone gives treemap and tree.
QList<QUuid> TBasePostScanAction::GetPresenterIDs()
{
  const Ref<IParentAction> lHandler = Handler();
  QList<QUuid> lResult = lHandler ? lHandler->ViewTypesToIncludeWithMaster() : QList<QUuid>();
  if (!lResult.isEmpty() && !lResult.contains(PresenterIDScantree))
    lResult.append(PresenterIDScantree);
  return lResult;
}

QString TBasePostScanAction::GetFileName()
{
  return FileName();
}

// Returns a copy under the lock, since an export on another thread may read the name while it is
// being set.
QString TBasePostScanAction::FileName() const
{
  std::lock_guard lGuard(fFileNameLock);
  return fFileName;
}

void TBasePostScanAction::SetFileName(const QString& pFileName)
{
  std::lock_guard lGuard(fFileNameLock);
  fFileName = pFileName;
}

// Asks the container at every call and gives null when no handler can be resolved, so callers test
// the result before using it.
Ref<IParentAction> TBasePostScanAction::Handler()
{
  Ref<IParentAction> lHandler;
  TQivGlobalContainer::TryResolve<IParentAction>(lHandler);
  return lHandler;
}

// Tells which statistics the scan has to gather for the given views. With a user present it is all
// of them. Example for an unattended run: the users list and the age-of-files chart on cmScreen
// give psiUsersStatistic and psiFileAgeStatistics, nothing more.
TPostScanInformation TBasePostScanAction::NeededStatistics(const QList<QUuid>& pIDs, TMediaType pMediaType)
{
  if (!TRunMode::Unattended())
    return psiAllStatistics;
  TPostScanInformation lResult = 0;
  if (ContainsAny(pIDs,
                  {PresenterIDUsersMap, PresenterIDUsersBarChart, PresenterIDUsersPieChart, PresenterIDUsersList}))
    lResult |= psiUsersStatistic;
  if (ContainsAny(pIDs, {PresenterIDExtensionsMap, PresenterIDExtensionsBarChart, PresenterIDExtensionsPieChart,
                         PresenterIDExtensionsList}) ||
      (pIDs.contains(PresenterIDTreemap) && TModelSettings::Current()->TreeMapShowsExtensions))
    lResult |= psiExtensionsStatistic;
  if (pIDs.contains(PresenterIDAgeOfFilesChart))
    lResult |= psiFileAgeStatistics;
  if (pIDs.contains(PresenterIDTopFilesList))
    lResult |= psiTopFilesStatistics;
  // Columns matter only for reports that are written out; for cmScreen the views alone decide.
  if (pMediaType != cmScreen) {
    if (pIDs.contains(PresenterIDDetailsList))
      lResult |= StatisticsOfColumns(pMediaType, false);
    // The tree takes over the screen's column choice only when the medium is set to use the
    // columns of the details view.
    if (pIDs.contains(PresenterIDScantree))
      lResult |= StatisticsOfColumns(pMediaType, MediaSettingsOf(pMediaType)->UseDetailsViewColumns());
  }
  return lResult;
}

// ---- TFileExportPostScanAction ---------------------------------------------------------

TFileExportPostScanAction::TFileExportPostScanAction(TMediaType pMediaType, const QString& pFilePath,
                                                     Ref<IElementPresenterManager> pPresenterManager,
                                                     const QList<QUuid>& pPresenterIds, const QString& pSheetName)
    : TBasePostScanAction(std::move(pPresenterManager), pFilePath)
    , fMediaType(pMediaType)
    , fSheetName(pSheetName)
    , fPresenterIDs([&pPresenterIds] {
      QList<QUuid> lUnique;
      // Drops repeated views and keeps the first place of each: A, B, A becomes A, B.
      for (const QUuid& lID : pPresenterIds)
        if (!lUnique.contains(lID))
          lUnique.append(lID);
      return lUnique;
    }())
{
}

// Picks a temporary name the first time it is asked without one. Export reads plain FileName and
// releases the references under it, so this method has to run first; Execute and
// AddResourceReferences both see to that.
QString TFileExportPostScanAction::GetFileName()
{
  QString lFileName = FileName();
  if (lFileName.isEmpty()) {
    if (MediaSettingsOf(fMediaType)->AppendtoFiles())
      lFileName =
          TTemporaryFiles::Get(TFileFilterHelper::GetDefaultExtension(TMediaTypeHelper::ToFileFilter(fMediaType)));
    else
      lFileName = TPostProcessActionHandler::TemporaryReportFile(fMediaType);
    // Stored so that later calls give the same name. A new name per call would leave references
    // taken under one name and released under another.
    SetFileName(lFileName);
  }
  return lFileName;
}

TRecursionLevel TFileExportPostScanAction::GetRecursionlevel()
{
  const Ref<IParentAction> lHandler = Handler();
  return lHandler ? lHandler->MergedRecursionLevel(fMediaType) : MediaSettingsOf(fMediaType)->RecursionLevel();
}

// A choice made at the handler replaces the action's own views entirely; the two lists are not
// merged.
QList<QUuid> TFileExportPostScanAction::GetPresenterIDs()
{
  const QList<QUuid> lBase = TBasePostScanAction::GetPresenterIDs();
  return lBase.isEmpty() ? fPresenterIDs : lBase;
}

TPostScanInformation TFileExportPostScanAction::GetInformation()
{
  // An XML export asks for all statistics, whatever views are chosen and also when the run is
  // unattended.
  if (fMediaType == cmXML)
    return psiAllStatistics | psiCloseApplication;
  return NeededStatistics(GetPresenterIDs(), fMediaType) | psiCloseApplication;
}

void TFileExportPostScanAction::AddResourceReferences()
{
  // Settles the file name now if there is none yet, so the reference is taken under the name that
  // the export will later release.
  AddReferences(GetFileName());
}

void TFileExportPostScanAction::RemoveResourceReferences()
{
  RemoveReferences(GetFileName());
}

// Gives later executions on a SQLite target a file of their own, named after the scanned folder.
// The first execution and all other media keep the name unchanged.
QString TFileExportPostScanAction::TargetFileName(const QString& pFileName, TMediaType pMediaType, int pExecution,
                                                  const QString& pRootFolderPath)
{
  if (pExecution <= 1 || pMediaType != cmSQLite)
    return pFileName;
  const QFileInfo lInfo(pFileName);
  const QString lSuffix = lInfo.suffix();
  // The extra 1 is the dot. Example: "report.db" has 9 characters and a suffix of 2, so 6 remain:
  // "report". An execution after the first then gives "report_", the name made from the scan path,
  // and ".db". Only the part behind the last dot counts as suffix.
  const QString lBase = lSuffix.isEmpty() ? pFileName : pFileName.left(pFileName.size() - lSuffix.size() - 1);
  return lBase + QLatin1Char('_') + TQivExportHelper::GetFileNameFromScanPath(pRootFolderPath, nullptr) +
         (lSuffix.isEmpty() ? QString() : QLatin1Char('.') + lSuffix);
}

void TFileExportPostScanAction::Export(const Ref<IHierarchicalElement>& pRootFolder, int pExecution)
{
  // The references run under this name even when TargetFileName makes the export write to a
  // different file.
  const QString lFileName = FileName();
  // Lives outside both steps so that the closing step reaches it after a failed export. It is
  // still null when creating the exporter failed.
  Ref<IExportMaster> lExporter;
  RunExport(
      lFileName,
      [&] {
        const TExportPresenters lPresenters =
            TQivExportHelper::GetPresentersSorted(GetPresenterIDs(), fPresenterManager);
        const QString lTarget =
            TargetFileName(lFileName, fMediaType, pExecution, pRootFolder ? pRootFolder->GetFullPath() : QString());
        lExporter = TQivExportHelper::CreateExportMaster(fMediaType, lTarget, fSheetName);
        lExporter->PerformExport(
            TExportSettings::Create(pRootFolder, GetRecursionlevel(), lPresenters, false, QString()));
      },
      [&] {
        if (const Ref<IDisposable> lDisposable = Supports<IDisposable>(lExporter))
          lDisposable->Dispose();
      });
}

void TFileExportPostScanAction::Execute(const Ref<IHierarchicalElement>& pElement, bool pExecuteAsync, bool pWaitAsync)
{
  const Ref<IHierarchicalRoot> lRoot = pElement ? pElement->GetRoot() : nullptr;
  const Ref<IHierarchicalElement> lRootFolder = lRoot ? lRoot->GetRootFolder() : pElement;
  const QString lFileName = GetFileName();
  // fetch_add returns the old value, so the first call gets 1. The number is drawn here and not
  // inside the export, so it follows the order of the Execute calls.
  const int lExecution = fExecutionCount.fetch_add(1) + 1;
  const Ref<TFileExportPostScanAction> lSelf(this);
  // The closure holds lRoot only to keep a reference to the root until the export is done; Export
  // itself works on the folder.
  TWithResource::Execute([lSelf, lRoot, lRootFolder, lExecution] { lSelf->Export(lRootFolder, lExecution); }, lFileName,
                         TMediaTypeHelper::GetCaption(fMediaType), pExecuteAsync, true, lSelf, pWaitAsync);
}

// ---- TEmailPostScanAction --------------------------------------------------------------

namespace {

// Two hours, or 7,200,000 ms, for the attachments of a mail to be written. The value is shared by
// all mail actions of the process.
std::atomic<int64_t> gAttachmentsTimeoutMs{int64_t(2) * 60 * 60 * 1000};

} // namespace

TEmailPostScanAction::TEmailPostScanAction(const QString& pMailToAddress,
                                           Ref<IElementPresenterManager> pPresenterManager,
                                           const QList<QUuid>& pPresenterIds, const QString& pSubject)
    : TBasePostScanAction(std::move(pPresenterManager), TEmailExport::GetEmailBodyFile())
    , fMailToAddress(pMailToAddress)
    , fSubject(pSubject)
{
  // Goes through the setter to drop repeated views.
  SetPresenterIDs(pPresenterIds);
}

std::chrono::milliseconds TEmailPostScanAction::AttachmentsTimeout()
{
  return std::chrono::milliseconds(gAttachmentsTimeoutMs.load(std::memory_order_relaxed));
}

void TEmailPostScanAction::SetAttachmentsTimeout(std::chrono::milliseconds pTimeout)
{
  gAttachmentsTimeoutMs.store(pTimeout.count(), std::memory_order_relaxed);
}

TRecursionLevel TEmailPostScanAction::GetRecursionlevel()
{
  const Ref<IParentAction> lHandler = Handler();
  return lHandler ? lHandler->MergedRecursionLevel(cmMail) : MediaSettingsOf(cmMail)->RecursionLevel();
}

// The handler's choice comes first; the action's own list is used only when that is empty.
QList<QUuid> TEmailPostScanAction::GetPresenterIDs()
{
  const QList<QUuid> lBase = TBasePostScanAction::GetPresenterIDs();
  if (!lBase.isEmpty())
    return lBase;
  const std::lock_guard<std::mutex> lGuard(fPresenterLock);
  return fPresenterIDs;
}

void TEmailPostScanAction::SetPresenterIDs(const QList<QUuid>& pIDs)
{
  QList<QUuid> lUnique;
  for (const QUuid& lID : pIDs)
    if (!lUnique.contains(lID))
      lUnique.append(lID);
  const std::lock_guard<std::mutex> lGuard(fPresenterLock);
  fPresenterIDs = lUnique;
}

TPostScanInformation TEmailPostScanAction::GetInformation()
{
  return NeededStatistics(GetPresenterIDs(), cmMail) | psiCloseApplication;
}

// A body file written for several roots is counted once per call. Mail relies on this count to
// find out whether it is the last one and has to send.
void TEmailPostScanAction::AddResourceReferences()
{
  AddReferences(FileName());
}

void TEmailPostScanAction::RemoveResourceReferences()
{
  RemoveReferences(FileName());
}

// Writes the body for one root, attaches the extra files the exporter made, waits for the
// attachments, and sends once no other root still has to write the body.
void TEmailPostScanAction::Mail(const Ref<IHierarchicalElement>& pBodyElement)
{
  const QString lBodyFile = FileName();
  Ref<IExportMaster> lExporter;
  RunExport(
      lBodyFile,
      [&] {
        // Charts, the tree, lists: the mail keeps no separate place for statistics views.
        const TExportPresenters lPresenters =
            TQivExportHelper::GetPresentersSorted(GetPresenterIDs(), fPresenterManager, false);
        lExporter = TQivExportHelper::CreateExportMaster(cmMail, lBodyFile, QString());
        lExporter->PerformExport(
            TExportSettings::Create(pBodyElement, GetRecursionlevel(), lPresenters, false, QString()));
      },
      [&] {
        if (lExporter)
          lExporter->Dispose();
      });
  const Ref<IParentAction> lHandler = Handler();
  if (!lHandler)
    return;
  // Asked after the export has run; the files the exporter made besides the body have to go with
  // the mail.
  if (const Ref<IHasAdditionalFiles> lFiles = Supports<IHasAdditionalFiles>(lExporter))
    for (const QString& lFile : lFiles->GetAdditionalFiles())
      if (!lHandler->Attachments().contains(lFile))
        lHandler->AddAttachment(lFile);

  const Ref<IGlobalResourceReferences> lReferences = TGlobalResourceReferences::Instance();
  QStringList lWritten;
  // Waits on the second key, so an attachment is taken only after its exporter has been closed and
  // not merely after its content was written.
  for (const QString& lAttachment : lHandler->Attachments())
    lWritten.append(lAttachment + cAfterWrite);
  if (!lReferences->WaitUntilReleased(lWritten, AttachmentsTimeout())) {
    QStringList lPending;
    // Names only the attachments that still hold a reference, so that the message shows what the
    // mail was waiting for. With the default timeout it speaks of 7200 seconds.
    for (const QString& lAttachment : lHandler->Attachments())
      if (lReferences->GetReferenceCount(lAttachment + cAfterWrite) > 0)
        lPending.append(lAttachment);
    TEmailExport::ReportFailure(
        ::Format(ResStr("The mail to %s was not sent: its attachments were not written within %d "
                        "seconds: %s"),
                 {fMailToAddress,
                  QString::number(std::chrono::duration_cast<std::chrono::seconds>(AttachmentsTimeout()).count()),
                  lPending.join(QStringLiteral(", "))}));
    return;
  }
  // Further roots still write the body: the last of them sends.
  if (lReferences->GetReferenceCount(lBodyFile + cAfterWrite) > 0)
    return;
  try {
    QStringList lAttachments = lHandler->Attachments();
    QString lBody;
    // With the simple body the report itself travels as an attachment and a short text takes its
    // place; otherwise the text of the body file becomes the mail.
    if (TModelSettings::Current()->UseSimpleMailBody) {
      lAttachments.append(lBodyFile);
      lBody = TEmailExport::SimpleMailBody(TPath::ApplicationTitle());
    } else {
      lBody = TFile::ReadText(lBodyFile);
    }
    TEmailExport::SendTo(lBody, fMailToAddress, lAttachments, fSubject);
    // Reached only when SendTo raised nothing. Without this a later mail, such as one after the
    // next scan of a loop, would carry the same files again.
    lHandler->SetAttachments({});
  } catch (const EInvalidMailSettings& lError) {
    // Errors in the mail settings are shown and not raised, so an unattended run reports them
    // through its exit code. Other errors leave this method.
    TDialog::ShowError(lError,
                       ::Format(ResStr("Please review SMTP settings for user \"%s\" in \"%s > Tools > Options > "
                                       "Export > E-Mail\""),
                                {TUser::GetLoggedOnUser(), TPath::ApplicationTitle()}),
                       true);
    if (TRunMode::Unattended() && TRunMode::ExitCode() == 0)
      TRunMode::SetExitCode(1);
  }
}

void TEmailPostScanAction::Execute(const Ref<IHierarchicalElement>& pElement, bool pExecuteAsync, bool pWaitAsync)
{
  const Ref<IHierarchicalRoot> lRoot = pElement ? pElement->GetRoot() : nullptr;
  const Ref<IHierarchicalElement> lBodyElement = lRoot ? lRoot->GetRootFolder() : pElement;
  const Ref<TEmailPostScanAction> lSelf(this);
  TWithResource::Execute([lSelf, lRoot, lBodyElement] { lSelf->Mail(lBodyElement); }, FileName(),
                         TMediaTypeHelper::GetCaption(cmMail), pExecuteAsync, true, lSelf, pWaitAsync);
}

// ---- TComparePostScanAction ------------------------------------------------------------

TComparePostScanAction::TComparePostScanAction(const QString& pCompareXMLFile, TCompareXMLDoc pCompareProcedure,
                                               Ref<IInterface> pRoots)
    : TBasePostScanAction(nullptr, pCompareXMLFile)
    , fRoots(std::move(pRoots))
    , fCompareXMLDocProcedure(std::move(pCompareProcedure))
{
}

// Starts the comparison directly and ignores both async flags. RunActions relies on this: it looks
// at the root's comparing state as soon as the call returns.
void TComparePostScanAction::Execute(const Ref<IHierarchicalElement>& pElement, bool pExecuteAsync, bool pWaitAsync)
{
  const QString lFileName = FileName();
  if (lFileName.isEmpty())
    return;
  // Only the first root that finishes is compared.
  SetFileName(QString());
  // The name was cleared before this call, so a further Execute that happens while the procedure
  // runs finds it empty and returns.
  if (fCompareXMLDocProcedure)
    fCompareXMLDocProcedure(pElement ? pElement->GetRoot() : nullptr, lFileName, fRoots);
}

// ---- TCustomPresenterPostScanAction ----------------------------------------------------

TCustomPresenterPostScanAction::TCustomPresenterPostScanAction(const QString& pFileName, const QUuid& pPresenterID,
                                                               Ref<IElementPresenterManager> pPresenterManager)
    : TBasePostScanAction(std::move(pPresenterManager), pFileName)
    , fPresenterID(pPresenterID)
{
}

// Derives the medium from the type of the target file. A type without a medium counts as cmScreen,
// which leaves out the column statistics in NeededStatistics and the caption in Execute.
TMediaType TCustomPresenterPostScanAction::GetMediaType()
{
  try {
    return TFileFilterHelper::ToMediaType(TFileFilterHelper::GetFileType(FileName()));
  } catch (const EUnknownEnumException&) {
    return cmScreen;
  }
}

TPostScanInformation TCustomPresenterPostScanAction::GetInformation()
{
  return NeededStatistics(GetPresenterIDs(), GetMediaType()) | psiCloseApplication;
}

void TCustomPresenterPostScanAction::AddResourceReferences()
{
  AddReferences(FileName());
}

void TCustomPresenterPostScanAction::RemoveResourceReferences()
{
  RemoveReferences(FileName());
}

// Exports a single view, fPresenterID, and not the list that GetPresenterIDs gives. Without a
// presenter manager a null presenter is handed on.
void TCustomPresenterPostScanAction::Export(const Ref<IHierarchicalElement>& pRootFolder)
{
  const QString lFileName = FileName();
  Ref<IExportMaster> lExporter;
  RunExport(
      lFileName,
      [&] {
        const Ref<IElementPresenter> lPresenter =
            fPresenterManager ? fPresenterManager->GetPresenter(fPresenterID) : nullptr;
        lExporter = TQivExportHelper::PerformExportWithMaster(pRootFolder, lFileName, ffUndefined, lPresenter);
      },
      [&] {
        if (const Ref<IDisposable> lDisposable = Supports<IDisposable>(lExporter))
          lDisposable->Dispose();
      });
}

void TCustomPresenterPostScanAction::Execute(const Ref<IHierarchicalElement>& pElement, bool pExecuteAsync,
                                             bool pWaitAsync)
{
  const Ref<IHierarchicalRoot> lRoot = pElement ? pElement->GetRoot() : nullptr;
  const Ref<IHierarchicalElement> lRootFolder = lRoot ? lRoot->GetRootFolder() : pElement;
  const TMediaType lMediaType = GetMediaType();
  const Ref<TCustomPresenterPostScanAction> lSelf(this);
  TWithResource::Execute([lSelf, lRoot, lRootFolder] { lSelf->Export(lRootFolder); }, FileName(),
                         lMediaType == cmScreen ? QString() : TMediaTypeHelper::GetCaption(lMediaType), pExecuteAsync,
                         true, lSelf, pWaitAsync);
}

void RegisterPostScanActions()
{
  // It has to be a singleton: the actions resolve the handler anew at every use and must meet the
  // same attachments, waits and counters. Until this has run, Handler finds nothing here to
  // resolve, and the actions use their own views and the medium's settings.
  TQivGlobalContainer::RegisterType<IParentAction, TPostProcessActionHandler>().AsSingleton();
}
