#include "scanning/Korvalin.Root.h"

#include "classification/Qiv.FileAge.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "enumerators/Qiv.Enumerators.Base.h"
#include "enumerators/Qiv.Net.URL.h"
#include "expressions/Qiv.Expressions.h"
#include "model/Korvalin.ScanErrors.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.HierarchicalObject.Comparer.h"
#include "model/Qiv.VizoZorerEvorizizuz.MetaDataSupplier.Base.h"
#include "platform/Platform.Errors.h"
#include "scanning/Qiv.Roots.Values.h"
#include "scanning/Qiv.Roots.Virtual.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Qiv.VizoZorerEvorizizuz.TopSizeList.h"

#include <QDateTime>

namespace {

// The pause between two scans of a root that scans in a loop.
constexpr int32_t cLoopPauseMs = 400;
// A scan that took longer than this many whole seconds ends with a notification.
constexpr int64_t cNotifiedScanSeconds = 30;

bool HasWildcards(const QString& pText)
{
  return pText.contains(QLatin1Char('*')) || pText.contains(QLatin1Char('?'));
}

TEnumeratorCapabilities CapabilitiesOf(const Ref<IHierarchicalEnumerator>& pEnumerator)
{
  if (!pEnumerator)
    return {};
  return TEnumeratorCapabilities::FromBits(
      static_cast<uint32_t>(pEnumerator->GetPlainValue(EnumeratorCapabilitiesColumn)));
}

// The start of the day after today, local time.
TQivFileTime StartOfTomorrow()
{
  const QDateTime lTomorrow(QDate::currentDate().addDays(1), QTime(0, 0));
  return TQivFileTime::FromUnixTime(lTomorrow.toSecsSinceEpoch(), 0);
}

// Publishes pNew into pSlot (which holds one reference) under pLock and answers the old
// value's reference, released by the caller after the lock.
template <class T>
Ref<T> ExchangeSlot(std::mutex& pLock, std::atomic<T*>& pSlot, const Ref<T>& pNew)
{
  Ref<T> lNew = pNew;
  T* lOld;
  {
    std::lock_guard lLock(pLock);
    lOld = pSlot.exchange(lNew.Detach(), std::memory_order_acq_rel);
  }
  return Ref<T>::Adopt(lOld);
}

// A counted copy of the value in pSlot. The slot's writers are the main thread and the end
// of a scan; readers take their copy under pLock, writers exchange under it too.
template <class T>
Ref<T> ReadSlot(std::mutex& pLock, std::atomic<T*>& pSlot)
{
  std::lock_guard lLock(pLock);
  return Ref<T>(pSlot.load(std::memory_order_acquire));
}

} // namespace

// The link between the root and its finished-folder recount: the recount runs on a pool
// thread and must not outlive the root, so it reaches the root only through this link,
// which the root cuts (waiting for a running recount) when it is disposed.
class TCustomRoot::TRecountLink : public TInterfacedObject
{
public:
  explicit TRecountLink(TCustomRoot* pRoot)
      : fRoot(pRoot)
  {
  }
  void Run()
  {
    std::lock_guard lLock(fLock);
    if (fRoot)
      fRoot->RecountFinishedFolders();
  }
  void Cut()
  {
    std::lock_guard lLock(fLock);
    fRoot = nullptr;
  }

private:
  std::mutex fLock;
  TCustomRoot* fRoot; // under fLock; not counted
};

// ---- construction -----------------------------------------------------------------------------

Ref<IFileAges> TCustomRoot::SettingsFileAges()
{
  const QString lText = TModelSettings::Current()->FileAgesText;
  if (lText.isEmpty())
    return Make<TFileAges>(true);
  const Ref<TFileAges> lAges = Make<TFileAges>(false);
  try {
    lAges->SetAsString(lText);
  } catch (const Exception&) {
    return Make<TFileAges>(true);
  }
  return lAges;
}

TCustomRoot::TCustomRoot(const Ref<IScanRoots>& pOwner, const Ref<IHierarchicalEnumerator>& pRootEnumerator,
                         const QString& pPath)
    : TBaseRoot(pPath)
{
  Init(pOwner, pRootEnumerator, pPath);
}

TCustomRoot::TCustomRoot(const TRootArguments& pArguments)
    : TCustomRoot(pArguments.Owner, pArguments.Enumerator, pArguments.Path)
{
}

TCustomRoot::~TCustomRoot()
{
  if (fRecountLink)
    fRecountLink->Cut();
  ExchangeSlot(fSlotLock, fScanEngine, Ref<IScanEngine>());
  ExchangeSlot(fSlotLock, fLastScannedFolder, Ref<IHierarchicalElement>());
}

void TCustomRoot::Init(const Ref<IScanRoots>& pOwner, const Ref<IHierarchicalEnumerator>& pRootEnumerator,
                       const QString& pPath)
{
  SetOwner(pOwner);
  SetRootEnumerator(pRootEnumerator);
  // Free-standing items of the root (the largest files, search results) get the columns
  // that follow from their others, their full path first, from here.
  SetMetaDataSupplier(Make<TBaseMetaDataSupplier>());
  fFileAges = SettingsFileAges();
  fErrors = TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  fRecountLink = Make<TRecountLink>(this);
  const Ref<TRecountLink> lLink = fRecountLink;
  fFinishedSubFolderUpdateAggregator = Make<TUpdateAggregator>([lLink] { lLink->Run(); }, true, 500, true);

  // The path: the whole text when it holds wildcards, else the folder the enumerator reads.
  // Without an enumerator the given path stays: it is what the enumerator will be made for.
  const QString lPath = PathWithoutCredentials(pPath);
  if (!HasWildcards(lPath) && pRootEnumerator)
    SetPath(pRootEnumerator->GetFormattedString(Own(vt_PathWithoutName)));
  else
    SetPath(lPath);
  NormalizePath();
  SetExpression(BuildScanExpression());
}

void TCustomRoot::NormalizePath()
{
  const Ref<IHierarchicalEnumerator> lEnumerator = GetRootEnumerator();
  const QString lUnsplit = GetPath();
  QString lDelimiter;
  if (lEnumerator) {
    const TEnumeratorCapabilities lCapabilities = CapabilitiesOf(lEnumerator);
    if (lCapabilities.Contains(ecNoSecurityInfo))
      IncludeStates(rsNoSecurityInfo);
    if (lCapabilities.Contains(ecStoredScan))
      ExcludeStates(rsModifiable);
    lDelimiter = lEnumerator->GetFormattedString(Own(vt_PathDelimiter));
  }
  // Without an enumerator to say it, the path's own form gives the delimiter: the split
  // below ends the base folder with it, and the wildcard filter appends it.
  if (lDelimiter.isEmpty() && !lUnsplit.isEmpty())
    lDelimiter = TPath::GetPathDelimiter(lUnsplit);
  if (!lDelimiter.isEmpty())
    SetPathDelimiter(lDelimiter.at(0));
  QString lPath = lUnsplit;
  QString lWildcards;
  TURL lUrl;
  if (TURL::IsURL(lPath) && TURL::TryParse(lPath, lUrl)) {
    try {
      lPath = TURL::SplitPathWithWildCards(TURL::StripCredentials(lPath), lWildcards);
    } catch (const EConvertError&) {
      lPath = TURL::StripCredentials(lUnsplit);
      lWildcards.clear();
    }
  } else {
    lPath = TPath::SplitPathWithWildcards(lUnsplit, lWildcards);
  }
  if (!lPath.isEmpty() && !lWildcards.isEmpty() && lPath.contains(PathDelimiter())) {
    fPathWithWildcards = lUnsplit;
    SetPath(lPath);
  } else if (lEnumerator) {
    lPath = lEnumerator->GetFormattedString(Own(vt_PathWithoutName));
    QString lTest = lPath;
    if (lTest.startsWith(QStringLiteral("\\\\?\\GLOBALROOT"), Qt::CaseInsensitive))
      lTest = lTest.mid(14);
    if (HasWildcards(lTest) && !lPath.startsWith(QStringLiteral("\\\\?\\")))
      lPath.clear();
    SetPath(lPath);
  } else {
    SetPath(lPath);
  }
  lPath = GetPath();
  if (lPath.isEmpty())
    return;
  // Asked of the enumerator only: the root folder is not made during construction.
  if (lEnumerator &&
      lEnumerator->GetFormattedString(Own(vt_ProtocolPrefix)).compare(QStringLiteral("file:"), Qt::CaseInsensitive) ==
          0) {
    lPath = TPath::MakeCanonic(lPath);
    if (!lPath.endsWith(PathDelimiter()))
      lPath += PathDelimiter();
    SetPath(lPath);
    // The top of the local file system is its drive root.
    if (lPath == QStringLiteral("/"))
      IncludeStates(rsDriveRoot);
  }
}

void* TCustomRoot::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<ITopSizeList>()) {
    const Ref<ITopSizeList> lList = GetTopSizeListInternal();
    return lList ? lList->QueryInterface(pQuery) : nullptr;
  }
  if (pQuery.Is<IExpression>()) {
    const Ref<IExpression> lExpression = GetExpression();
    return lExpression ? lExpression->QueryInterface(pQuery) : nullptr;
  }
  if (pQuery.Is<IStringEqualityComparer>()) {
    const Ref<IStringEqualityComparer> lComparer = GetPathComparer();
    return lComparer ? lComparer->QueryInterface(pQuery) : nullptr;
  }
  return TBaseRoot::QueryInterface(pQuery);
}

// ---- the tree ---------------------------------------------------------------------------------

Ref<IHierarchicalElement> TCustomRoot::GetRootFolder()
{
  {
    TReadLockGuard lLock(fSynchronizer);
    if (fFolderData || HasState(rsDisposed))
      return fFolderData;
  }
  TWriteLockGuard lLock(fSynchronizer);
  if (!fFolderData)
    fFolderData = NewRootFolder();
  return fFolderData;
}

Ref<IHierarchicalElement> TCustomRoot::NewRootFolder()
{
  const Ref<TFolderData> lFolder = Make<TFolderData>(static_cast<IKorvalinRoot*>(this));
  lFolder->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  const QString lPath = GetPath();
  if (!lPath.isEmpty())
    lFolder->SetValue(Own(vt_Name), lPath);
  return Ref<IHierarchicalElement>(lFolder.get());
}

void TCustomRoot::ResetTree()
{
  Ref<IHierarchicalElement> lOldParent;
  Ref<IHierarchicalElement> lOld;
  {
    TWriteLockGuard lLock(fSynchronizer);
    lOld = std::exchange(fFolderData, NewRootFolder());
  }
  if (lOld) {
    lOldParent = lOld->GetParent();
    if (const Ref<IDisposable> lDisposable = Supports<IDisposable>(lOld))
      lDisposable->Dispose();
  }
  const Ref<IHierarchicalElement> lNew = GetRootFolder();
  if (lOldParent && lNew)
    if (const Ref<IFolderData> lFolder = Supports<IFolderData>(lNew))
      lFolder->SetParentFolder(Supports<IFolderData>(lOldParent), true);
  if (lNew)
    Notify(Ref<IHierarchicalObject>(lNew), tvoAdd);
}

Ref<IHierarchicalEnumerator> TCustomRoot::CreateEnumerator(THierarchicalEnumeratorFlags pExtraFlags,
                                                           const Ref<IHierarchicalBase>& pElement)
{
  if (GetRootEnumerator())
    return TBaseRoot::CreateEnumerator(pExtraFlags, pElement);
  if (HasState(rsVirtual | rsDisposed))
    return nullptr;
  QString lPath = GetPath();
  bool lOnlyDelimiters = true;
  for (const QChar lChar : lPath)
    lOnlyDelimiters = lOnlyDelimiters && (lChar == QLatin1Char('\\') || lChar == QLatin1Char('/'));
  if (lOnlyDelimiters)
    lPath = ToString();
  try {
    const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
        lPath, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
    {
      std::lock_guard lLock(fConfigLock);
      if (!GetRootEnumerator())
        SetRootEnumerator(lEnumerator);
    }
  } catch (const ENotSupportedException& lError) {
    // The scan must not start on a target nobody can read: the message goes with the code,
    // so that Scan sees the error.
    if (const Ref<IViewTypeSetter> lRoot = Supports<IViewTypeSetter>(GetRootFolder())) {
      lRoot->SetValue(Own(vt_ErrorCode), 3);
      lRoot->SetValue(Own(vt_Error), lError.Message());
    }
    return nullptr;
  }
  return TBaseRoot::CreateEnumerator(pExtraFlags, pElement);
}

// ---- scanning ----------------------------------------------------------------------------------

TPostScanInformation TCustomRoot::WantedStatistics()
{
  if (!TRunMode::Unattended())
    return psiAllStatistics;
  TPostScanInformation lWanted = 0;
  Ref<IParentAction> lHandler;
  if (TQivGlobalContainer::TryResolve(lHandler) && lHandler)
    for (const Ref<IPostScanAction>& lAction : lHandler->PostScanActions())
      if (lAction)
        lWanted |= lAction->GetInformation();
  return lWanted;
}

Ref<IExpression> TCustomRoot::BuildScanExpression()
{
  const QString lXml = TModelSettings::Current()->FilterExpressionXml;
  Ref<IExpression> lExpression;
  // The settings persist the filter inside a container, which only carries it and refuses
  // to match: the scan matches what it holds.
  if (!lXml.isEmpty()) {
    const TExpressions lHeld = TContainerExpression::CreateFromXML(lXml)->GetSubExpressions();
    if (!lHeld.isEmpty())
      lExpression = lHeld.first();
  }
  if (!fPathWithWildcards.isEmpty()) {
    const QString lDelimiter(PathDelimiter());
    QString lPattern = fPathWithWildcards;
    if (!lPattern.endsWith(lDelimiter + QLatin1Char('*'), Qt::CaseInsensitive)) {
      if (!lPattern.endsWith(lDelimiter, Qt::CaseInsensitive))
        lPattern += lDelimiter;
      if (!lPattern.endsWith(QLatin1Char('*'), Qt::CaseInsensitive))
        lPattern += QLatin1Char('*');
    }
    const Ref<IExpression> lWildcards = Make<TStringExpression>(TStringExpressionParameters::Create(
        lPattern, TStringOperator::Matches, Own(vt_DisplayPath), false, false, false));
    if (lExpression) {
      const Ref<IMultiExpression> lAnd = lExpression->AndWith(lWildcards);
      lAnd->Optimize(true);
      lExpression = lAnd;
    } else {
      lExpression = lWildcards;
    }
  }
  return lExpression;
}

void TCustomRoot::Scan()
{
  TDebug::Log(QStringLiteral("Initiating Scan for path: ") + GetPath());
  ExchangeSlot(fSlotLock, fScanEngine, Ref<IScanEngine>());
  Terminate();
  CancellationTokenOf().Reset();

  IncludeStates(rsInitializing);
  ExcludeStates(rsScanFinished);
  // The group this root hangs in reports its end again once this scan has ended too.
  if (const Ref<IHierarchicalRoot> lParent = GetParent())
    if (TVirtualRoot* lGroup = dynamic_cast<TVirtualRoot*>(lParent.get()))
      lGroup->MemberScanStarted();
  fExcludedObjects.store(0, std::memory_order_release);
  fTotalFilesFound.store(0, std::memory_order_release);
  fProgress.Reset();
  {
    const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lErrors =
        TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
    const Ref<IFileAges> lAges = SettingsFileAges();
    std::lock_guard lLock(fConfigLock);
    fErrors = lErrors;
    fFileAges = lAges;
  }

  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const TPostScanInformation lWanted = WantedStatistics();
  fDoUsersStatistics.store((lWanted & psiUsersStatistic) != 0 && lSettings->GroupUsers, std::memory_order_release);
  fDoExtensionsStatistics.store((lWanted & psiExtensionsStatistic) != 0 && lSettings->GroupExtensions,
                                std::memory_order_release);
  TDateType lDateType = dtNone;
  if (lSettings->FileAgeStatistics && (lWanted & psiFileAgeStatistics) != 0)
    lDateType = HasState(rsLastChangeDatesOnly) ? dtLastChange : lSettings->FileAgesDateType;
  fFileAgesDateType.store(lDateType, std::memory_order_release);
  SetTopSizeList(nullptr);

  if (!GetRootEnumerator())
    CreateEnumerator({}, nullptr);
  const Ref<IHierarchicalEnumerator> lRootEnumerator = GetRootEnumerator();
  const bool lStoredScan = CapabilitiesOf(lRootEnumerator).Contains(ecStoredScan);
  if (!lStoredScan)
    IncludeStates(rsModifiable);
  // The old tree's kept files go with it; a run that exports every file keeps the new ones.
  fKeptFiles.Restart(!lStoredScan && TKeptFileLists::KeepsFilesOfScans());

  // The last scanned folder of the old tree would make the new root folder look like a
  // partial rescan until the first job is queued.
  ExchangeSlot(fSlotLock, fLastScannedFolder, Ref<IHierarchicalElement>());
  ResetTree();
  SetExpression(BuildScanExpression());
  if (HasState(rsDisposed))
    return;
  // The new root folder holds the volume's figures as they are when its scan starts.
  if (!lStoredScan)
    ReadVolumeInformation();

  IncludeStates(rsScanning);
  ClearCompareCache();
  const Ref<IHierarchicalElement> lRootFolder = GetRootFolder();
  TDebug::Log(QStringLiteral("Initializing progress bar for path: ") +
              (lRootFolder ? lRootFolder->GetFormattedString(Own(vt_DisplayPath)) : QString()));
  if (!lStoredScan)
    InitProgressMax();

  if (!lRootFolder || !lRootFolder->GetFormattedString(Own(vt_Error)).isEmpty()) {
    ExcludeStates(rsInitializing | rsScanning | rsModifiable);
    if (lRootFolder) {
      const QString lError = lRootFolder->GetFormattedString(Own(vt_Error));
      TDebug::Log(lError + QStringLiteral("  Path: ") + GetPath());
      if (TRunMode::Unattended()) {
        // No one answers a dialog: the error goes to standard error, and the first failure
        // of the run decides its exit code.
        TConsole::WriteError(ToString() + QStringLiteral(": ") + lError);
        if (TRunMode::ExitCode() == 0) {
          const int64_t lCode = lRootFolder->GetPlainValue(Own(vt_ErrorCode));
          TRunMode::SetExitCode(lCode > 0 && lCode <= INT32_MAX ? static_cast<int>(lCode) : 1);
        }
      } else {
        TDialog::ShowError(ToString(), lError);
      }
      Notify(Ref<IHierarchicalObject>(lRootFolder), tvoFinished);
    }
    // The group waits for every member: this one has ended, though without a tree.
    if (const Ref<IHierarchicalRoot> lParent = GetParent())
      if (TVirtualRoot* lGroup = dynamic_cast<TVirtualRoot*>(lParent.get()))
        lGroup->ScanFinished();
    return;
  }

  fExcludedObjects.store(0, std::memory_order_release);
  fTotalFilesFound.store(0, std::memory_order_release);
  fProgress.ResetFinishedFolders();
  if (HasState(rsPreviousState) && !fRenamed.load(std::memory_order_acquire))
    SetTitle(QString());
  ExcludeStates(rsTerminated | rsPreviousState);
  fLatestPlausibleItemDate.store(static_cast<int64_t>(StartOfTomorrow().Date), std::memory_order_release);

  if (lSettings->NumberOfTopFiles > 0 && (lWanted & psiTopFilesStatistics) != 0)
    SetTopSizeList(Make<TTopSizeFileList>(Ref<IHierarchicalRoot>(this), lSettings->NumberOfTopFiles,
                                          lSettings->UseSizeOnStorageforCompare));

  TDebug::Log(QStringLiteral("Applying settings from GlobalOptions."));
  int64_t lScanTime = lRootEnumerator ? lRootEnumerator->GetPlainValue(RootScanTimeColumn) : NoPlainValue;
  if (lScanTime == NoPlainValue || lScanTime <= 0)
    lScanTime = static_cast<int64_t>(CurrentTime().Date);
  SetScanTimeStamp(TQivFileTime(static_cast<uint64_t>(lScanTime)));
  TDebug::Log(QStringLiteral("Starting scan threads for path: ") +
              lRootFolder->GetFormattedString(Own(vt_DisplayPath)));
  if (lSettings->DefaultValueAutomaticUpdates && !TRunMode::Unattended() && !HasState(rsAutoUpdate))
    SetState(GetState() | rsAutoUpdate);

  // The job gets an enumerator of its own: the root enumerator may still be read by the
  // jobs of a stopped engine.
  Notify(Ref<IHierarchicalObject>(lRootFolder), tvoChanged);
  AddScanJob(lRootFolder, nullptr);
  NotifyOwner(tvoChanged);
  if (!HasState(rsComparisonSource)) {
    Ref<IRecentlyScannedPaths> lRecent;
    if (TQivGlobalContainer::TryResolve(lRecent) && lRecent)
      lRecent->Add(ToString());
  }
}

void TCustomRoot::AddScanJob(const Ref<IHierarchicalElement>& pFolder, const Ref<IHierarchicalEnumerator>& pEnumerator)
{
  if (!pFolder || HasState(rsDisposed) || pFolder->GetFolderState().Contains(fsRemoving))
    return;
  // A branch scanned again is newer than the whole scan's kept files.
  if (!pFolder->GetFolderState().Contains(fsIsRoot))
    fKeptFiles.Drop();
  pFolder->ChangeFolderStatesInterlocked({fsScanning}, {});
  ExchangeSlot(fSlotLock, fLastScannedFolder, pFolder);
  // Until an engine holds the job, the folder's mark and a scan state begun here are this
  // call's: every way out before (no enumerator, one that fails, an engine that a Terminate
  // on another thread stopped meanwhile) takes them off again, or a removal of the folder
  // would wait for a scan that nobody runs. The root's state goes first: the folder's
  // change wakes the waiters, which then see both.
  struct TUnqueuedJob
  {
    TCustomRoot& Root;
    const Ref<IHierarchicalElement>& Folder;
    const bool ScanBegun;
    bool Queued = false;
    ~TUnqueuedJob()
    {
      if (Queued)
        return;
      if (ScanBegun)
        Root.ExcludeStates(rsScanning);
      Folder->ChangeFolderStatesInterlocked({}, {fsScanning});
    }
  } lUnqueued{*this, pFolder, IncludeStates(rsScanning)};

  Ref<IHierarchicalEnumerator> lEnumerator = pEnumerator;
  if (!lEnumerator)
    lEnumerator = CreateEnumerator({heoNoCaching}, Ref<IHierarchicalBase>(pFolder));
  if (!lEnumerator)
    return;
  const TEnumeratorCapabilities lCapabilities = CapabilitiesOf(lEnumerator);
  if (lCapabilities.Contains(ecStoredScan)) {
    IncludeStates(rsPreviousState);
    SetExpression(Ref<IExpression>(
        TContainerExpression::CreateFromXML(lEnumerator->GetFormattedString(RootExpressionXmlColumn))));
    const int64_t lExcluded = lEnumerator->GetPlainValue(RootExcludedObjectsColumn);
    fExcludedObjects.store(lExcluded == NoPlainValue ? 0 : lExcluded, std::memory_order_release);
  }
  if (lCapabilities.Contains(ecCompleteFolderData))
    IncludeStates(rsSnapshotDatabase);

  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  const int lActive = std::max(1, TDSMCustomRoots::ActiveScans(GetOwner()));
  TScanEngineTuning lTuning;
  {
    std::lock_guard lLock(fConfigLock);
    lTuning = fTuning;
  }
  // The end of the work holds the root until it has run; the engine (and with it this
  // procedure) is released by the next scan, Terminate and Dispose.
  // The end of a stopped engine that another scan has replaced meanwhile is not this
  // root's end: it would finish the new scan.
  const Ref<TCustomRoot> lSelf(this);
  const uint64_t lGeneration = fEngineGeneration.fetch_add(1, std::memory_order_acq_rel) + 1;
  const Ref<IScanEngine> lEngine = Make<TScanEngine>(
      TScanEngine::RunningThreadsFor(lSettings->MaximumThreads, lActive), GetRootEnumerator(),
      lSettings->ThreadPriority,
      [lSelf, lGeneration](bool pTerminated) {
        if (pTerminated && lSelf->fEngineGeneration.load(std::memory_order_acquire) != lGeneration)
          return;
        lSelf->AllWorkDone();
      },
      lTuning);
  ExchangeScanEngine(lEngine);
  try {
    lEngine->QueueJob(Supports<IFolderData>(pFolder), lEnumerator, Ref<IScanConfiguration>(this),
                      lSettings->FolderDateBasedOnFilesOnly);
  } catch (const EInvalidOperation&) {
    // The root was terminated since the engine was made: the scan stops before it began.
    if (HasState(rsTerminated | rsDisposed))
      return;
    throw;
  }
  lUnqueued.Queued = true;
}

void TCustomRoot::ExchangeScanEngine(const Ref<IScanEngine>& pEngine)
{
  // The previous engine is released, not stopped: a partial rescan leaves a running full
  // scan alone.
  ExchangeSlot(fSlotLock, fScanEngine, pEngine);
}

Ref<IScanEngine> TCustomRoot::GetScanEngine() const
{
  return ReadSlot(fSlotLock, const_cast<std::atomic<IScanEngine*>&>(fScanEngine));
}

Ref<IHierarchicalElement> TCustomRoot::GetLastScannedFolder() const
{
  return ReadSlot(fSlotLock, const_cast<std::atomic<IHierarchicalElement*>&>(fLastScannedFolder));
}

void TCustomRoot::SetScanEngineTuning(const TScanEngineTuning& pTuning)
{
  std::lock_guard lLock(fConfigLock);
  fTuning = pTuning;
}

void TCustomRoot::NotifyOwner(TElementOperation pOperation)
{
  if (const Ref<IObservable<Ref<IHierarchicalRoot>>> lList = Supports<IObservable<Ref<IHierarchicalRoot>>>(GetOwner()))
    lList->Notify(Ref<IHierarchicalRoot>(this), pOperation);
}

void TCustomRoot::AllWorkDone()
{
  if (HasState(rsDisposed))
    return;
  // Until its actions have run, the root counts for the end of the run although it no
  // longer scans: another root that ends meanwhile does not end the run without them.
  IncludeStates(rsFinishing);
  FinishLastFolder();
  NotifyOwner(tvoFinished);
  if (!HasState(rsScanFinished))
    ScanFinished();
  else
    EndFinishing();
}

void TCustomRoot::EndFinishing()
{
  if (!HasState(rsFinishing))
    return;
  ExcludeStates(rsFinishing);
  // Watchers of the list learn that the end has been handled (the window's views show
  // the finished scan then).
  NotifyOwner(tvoChanged);
  // The last root out ends the run: one that ended while this one was finishing left
  // the end to it.
  Ref<IParentAction> lHandler;
  if (TQivGlobalContainer::TryResolve(lHandler) && lHandler)
    lHandler->ComparisonScanFinished(GetOwner());
}

void TCustomRoot::FinishLastFolder()
{
  ExcludeStates(rsInitializing | rsScanning);
  const Ref<IHierarchicalElement> lFolder = GetLastScannedFolder();
  if (!lFolder)
    return;
  if (!HasState(rsDisposed))
    Notify(Ref<IHierarchicalObject>(lFolder), tvoFinished);
  if (const Ref<IHierarchicalElement> lParent = lFolder->GetParent())
    Notify(Ref<IHierarchicalObject>(lParent), tvoChanged);
  lFolder->ChangeFolderStatesInterlocked({fsSubFolderScanningFinished}, {});
  if (lFolder != GetRootFolder() || HasState(rsScanFinished))
    Notify(Ref<IHierarchicalObject>(lFolder), tvoFinished);
}

void TCustomRoot::ScanFinished()
{
  // The end of the scan has been handled when this returns, on every path.
  struct TEnd
  {
    TCustomRoot* Root;
    ~TEnd() { Root->EndFinishing(); }
  } lEnd{this};
  IncludeStates(rsScanFinished);
  TDebug::Log(ClassName() + QStringLiteral(".ScanFinished(): AutomaticUpdates: ") +
              (HasState(rsAutoUpdate) ? QStringLiteral("True") : QStringLiteral("False")));
  if (const Ref<IHierarchicalEnumerator> lEnumerator = GetRootEnumerator())
    lEnumerator->Reset(TModelSettings::Current()->HierarchicalEnumeratorOptions);
  CancellationTokenOf().Reset();
  const Ref<IHierarchicalElement> lRootFolder = GetRootFolder();
  if (!lRootFolder || GetLastScannedFolder() != lRootFolder || HasState(rsDisposed))
    return;

  fLastScanNumberOfFiles.store(HasState(rsTerminated) ? NoPlainValue : TotalFilesFound(), std::memory_order_release);
  if (const Ref<IHasDebugInfo> lInfo = Supports<IHasDebugInfo>(GetScanEngine())) {
    const double lSeconds =
        double(int64_t(CurrentTime().Date) - int64_t(GetScanTimeStamp().Date)) / double(TQivFileTime::TicksPerSecond);
    TDebug::Log(QStringLiteral("%1 s   Path: %2   Files Seen: %3   Folders: %4  Excluded: %5  Extension Stats: %6  "
                               "User Stats: %7   %8")
                    .arg(lSeconds, 0, 'f', 6)
                    .arg(GetPath())
                    .arg(TotalFilesFound())
                    .arg(lRootFolder->GetPlainValue(Own(vt_Folders)))
                    .arg(ExcludedObjects())
                    .arg(GetDoExtensionsStatistics() ? QStringLiteral("True") : QStringLiteral("False"))
                    .arg(GetDoUsersStatistics() ? QStringLiteral("True") : QStringLiteral("False"))
                    .arg(lInfo->GetInfo({})));
    if (lRootFolder->GetPlainValue(Own(vt_Files)) != TotalFilesFound() + ExcludedObjects())
      TDebug::Log(QStringLiteral("Note: (Files Seen + Excluded) differs from HierarchicalObject.SizeData.Files (%1)!")
                      .arg(lRootFolder->GetPlainValue(Own(vt_Files))));
  }
  if (const Ref<THierarchicalObjectObservable> lTop = Supports<THierarchicalObjectObservable>(GetTopSizeListInternal()))
    lTop->Notify(Ref<IHierarchicalObject>(lRootFolder), tvoFinished);
  if (HasState(rsTerminated))
    return;
  if (!TRunMode::Unattended())
    GiveScanEndFeedback();
  else
    NoteUnreadItems();

  CompareAfterScanFinished();
  if (const Ref<IHierarchicalRoot> lParent = GetParent()) {
    // The actions run once, at the end of the group: what they took for this scan is
    // given back here.
    Ref<IParentAction> lHandler;
    if (TQivGlobalContainer::TryResolve(lHandler) && lHandler)
      lHandler->ResolveRequirements();
    if (TVirtualRoot* lVirtual = dynamic_cast<TVirtualRoot*>(lParent.get()))
      lVirtual->ScanFinished();
    else if (TCustomRoot* lCustom = dynamic_cast<TCustomRoot*>(lParent.get()))
      lCustom->ScanFinished();
    return;
  }
  if (HasState(rsComparisonSource)) {
    TDebug::Log(ClassName() + QStringLiteral(".ScanFinished: Not executing post process actions for compare root."));
    // The comparison may have been the run's last scan: its end may end the program.
    Ref<IParentAction> lHandler;
    if (TQivGlobalContainer::TryResolve(lHandler) && lHandler)
      lHandler->ComparisonScanFinished(GetOwner());
    return;
  }
  RunPostScanActions(Ref<IKorvalinRoot>(this), GetOwner(), ScansInLoop());
}

void TCustomRoot::NoteUnreadItems()
{
  // A source found damaged (a volume's file table, a snapshot) lost items of the tree, and a
  // folder with an error (access denied, a lost or silent connection after the one
  // reconnect, entries of its listing left out) was not read in full: the run without a
  // window says so on standard error, the folder named, and the first failure of the run
  // decides its exit code, as for a root that cannot be read at all.
  for (const Ref<IHierarchicalObject>& lItem : ItemsLeftUnread(GetErrors())) {
    const int64_t lCode = lItem->GetPlainValue(Own(vt_ErrorCode));
    const QString lError = lItem->GetFormattedString(Own(vt_Error));
    if (lCode == ERROR_FILE_CORRUPT)
      TConsole::WriteError(ToString() + QStringLiteral(": ") + lError);
    else
      TConsole::WriteError(lItem->GetFullPath() + QStringLiteral(": ") + lError);
    if (TRunMode::ExitCode() == 0)
      TRunMode::SetExitCode(lCode > 0 && lCode <= INT32_MAX ? int(lCode) : 1);
  }
}

void TCustomRoot::RunPostScanActions(const Ref<IKorvalinRoot>& pRoot, const Ref<IInterface>& pOwner, bool pInLoop)
{
  Ref<IParentAction> lHandler;
  if (TQivGlobalContainer::TryResolve(lHandler) && lHandler) {
    TDebug::Log(ClassNameOf(DynamicTypeOf(*pRoot)) +
                QStringLiteral(".ScanFinished: Found post processing information."));
    lHandler->PerformPostProcessActions(Ref<IHierarchicalRoot>(pRoot), pOwner);
  }
  if (pInLoop) {
    // The next scan starts after a short pause; stopping or closing the root ends the loop,
    // and so does the program's end (the closing step still pumps the main thread's events).
    TDelayedProcedure::CreateAndQueue(
        [pRoot] {
          if ((pRoot->GetState() & (rsDisposed | rsTerminated)) == 0 && !TApplicationHelper::Terminated())
            pRoot->RefreshElement(nullptr, true);
        },
        cLoopPauseMs, true, Supports<ICancellationIndicator>(pRoot));
  }
}

void TCustomRoot::GiveScanEndFeedback()
{
  Ref<IScanEndFeedback> lFeedback;
  if (!TQivGlobalContainer::TryResolve(lFeedback) || !lFeedback)
    return;
  if (TModelSettings::Current()->ShowErrors && ErrorCount() > 0) {
    lFeedback->ShowErrors(Ref<IScanErrorProvider>(this));
    return;
  }
  const int64_t lSeconds =
      (int64_t(CurrentTime().Date) - int64_t(GetScanTimeStamp().Date)) / int64_t(TQivFileTime::TicksPerSecond);
  if (lSeconds <= cNotifiedScanSeconds || HasState(rsVirtual))
    return;
  const QString lText = HasState(rsSnapshotDatabase)
                            ? FormatNumbered(ResStr("Scan from path \"{0}\" has been loaded"), {ToString()})
                            : FormatNumbered(ResStr("{0} files in path \"{1}\" have been processed."),
                                             {FormatFloatWithSeparators(double(TotalFilesFound()), 0), ToString()});
  lFeedback->Notify(TPath::ApplicationTitle(), lText);
}

bool TCustomRoot::ScansInLoop()
{
  return LoopSwitchGiven();
}

bool TCustomRoot::LoopSwitchGiven()
{
  return TQivCommandLineParser::FindSwitch(QStringLiteral("LOOP"));
}

// ---- stopping, state and pausing ------------------------------------------------------------

void TCustomRoot::Terminate()
{
  TBaseRoot::Terminate();
  if (const Ref<IScanEngine> lEngine = GetScanEngine())
    lEngine->Dispose();
  TerminateCompareRoot();
}

void TCustomRoot::SetState(TRootStates pState)
{
  const TRootStates lCurrent = GetState();
  if ((pState & rsCompared) == 0 && (lCurrent & (rsCompared | rsComparing)) != 0) {
    ResetCompareData();
    pState &= ~rsComparing;
    ClearCompareCache();
  }
  if ((pState & rsDisposed) != 0 && (lCurrent & rsDisposed) == 0) {
    Terminate();
    pState |= rsTerminated; // the word was read before the stop: it must not take it back
  }
  TBaseRoot::SetState(pState);
  // The comparison has ended (complete, or dropped before its end): what waits for it runs.
  // A disposed root's waits go.
  if ((lCurrent & rsComparing) != 0 && (pState & rsComparing) == 0 && (pState & rsDisposed) == 0)
    ComparisonEnded();
}

bool TCustomRoot::GetPaused()
{
  const Ref<IPausable> lPausable = Supports<IPausable>(GetScanEngine());
  return lPausable && lPausable->GetPaused();
}

void TCustomRoot::SetPaused(bool pValue)
{
  if (const Ref<IPausable> lPausable = Supports<IPausable>(GetScanEngine()))
    lPausable->SetPaused(pValue);
  if (HasState(rsComparing))
    PauseCompareRoot(pValue);
}

// ---- notifications and disposal -------------------------------------------------------------

void TCustomRoot::Notify(const Ref<IHierarchicalObject>& pValue, TElementOperation pOperation)
{
  // Only changes and removals care whether the node is the root folder: the additions of
  // a fill (one per file, from every thread that fills) take neither the lock nor a count.
  Ref<IHierarchicalElement> lRootFolder;
  if (pOperation == tvoChanged || pOperation == tvoRemove) {
    TReadLockGuard lLock(fSynchronizer);
    lRootFolder = fFolderData;
  }
  const bool lIsRootFolder =
      pValue && lRootFolder && pValue.get() == static_cast<IHierarchicalObject*>(lRootFolder.get());
  if (pOperation == tvoChanged && HasState(rsScanning) && !lIsRootFolder)
    return;
  if (pOperation == tvoChanged && lIsRootFolder) {
    NotifyOwner(tvoChanged);
    if (!fRenamed.load(std::memory_order_acquire)) {
      TDebug::Log(QStringLiteral("Resetting title because of a change notification of the root object"));
      SetTitle(QString());
    }
  }
  if (pOperation == tvoRemove && pValue) {
    Ref<IConcurrentList<Ref<IHierarchicalObject>>> lErrors;
    {
      std::lock_guard lLock(fConfigLock);
      lErrors = fErrors;
    }
    if (lErrors)
      lErrors->Remove(pValue);
    if (lIsRootFolder) {
      if (const Ref<ITopSizeList> lList = GetTopSizeListInternal()) {
        SetTopSizeList(nullptr);
        lList->Dispose();
      }
    } else if (const Ref<ITopSizeList> lList = GetTopSizeListInternal()) {
      const QString lPath = pValue->GetFullPath();
      if (!lPath.isEmpty())
        lList->RemovePath(lPath);
    }
  }
  TBaseRoot::Notify(pValue, pOperation);
}

void TCustomRoot::Dispose()
{
  // The change follower hands events to this root: it goes first.
  FollowChanges(false);
  fKeptFiles.Drop();
  {
    std::lock_guard lLock(fComparisonWaitLock);
    fComparisonWaits.clear();
  }
  if (fRecountLink)
    fRecountLink->Cut();
  ExchangeSlot(fSlotLock, fLastScannedFolder, Ref<IHierarchicalElement>());
  Ref<IHierarchicalElement> lRootFolder;
  {
    TReadLockGuard lLock(fSynchronizer);
    lRootFolder = fFolderData;
  }
  if (lRootFolder && !HasState(rsDisposed))
    Notify(Ref<IHierarchicalObject>(lRootFolder), tvoRemove);
  if (fFinishedSubFolderUpdateAggregator)
    fFinishedSubFolderUpdateAggregator->Dispose();
  if (const Ref<ITopSizeList> lList = GetTopSizeListInternal()) {
    SetTopSizeList(nullptr);
    lList->Dispose();
  }
  // The lists replaced by later scans end with the root too (the objects stay until it is
  // freed).
  QList<Ref<ITopSizeList>> lFormerLists;
  {
    std::lock_guard lLock(fConfigLock);
    lFormerLists = fTopSizeLists;
  }
  for (const Ref<ITopSizeList>& lList : lFormerLists)
    lList->Dispose();
  // The aggregate root takes the member out only while it still hangs below it.
  const Ref<IVirtualRoot> lParent = Supports<IVirtualRoot>(GetParent());
  const Ref<IScanRoots> lOwner = GetOwner();
  if (lParent) {
    try {
      lParent->RemoveChildRoot(Ref<IHierarchicalRoot>(this));
    } catch (const Exception&) {
    }
  }
  TBaseRoot::Dispose();
  // A follower started on another thread before the root was marked disposed goes too;
  // none can start after.
  FollowChanges(false);
  {
    TWriteLockGuard lLock(fSynchronizer);
    fCompareCache = nullptr;
  }
  if (lOwner)
    lOwner->RemoveRoot(Ref<IHierarchicalRoot>(this));
  {
    TWriteLockGuard lLock(fSynchronizer);
    lRootFolder = std::exchange(fFolderData, nullptr);
  }
  if (lRootFolder)
    if (const Ref<IDisposable> lDisposable = Supports<IDisposable>(lRootFolder))
      lDisposable->Dispose();
  ExchangeSlot(fSlotLock, fScanEngine, Ref<IScanEngine>());
  ResetCompareData();
}

// ---- IKorvalinRoot -----------------------------------------------------------------------------

bool TCustomRoot::GetDoUsersStatistics()
{
  return fDoUsersStatistics.load(std::memory_order_acquire) && !HasState(rsNoSecurityInfo);
}

bool TCustomRoot::GetDoExtensionsStatistics()
{
  return fDoExtensionsStatistics.load(std::memory_order_acquire);
}

Ref<IFileAges> TCustomRoot::GetFileAges()
{
  if (GetFileAgesDateType() == dtNone)
    return nullptr;
  std::lock_guard lLock(fConfigLock);
  return fFileAges;
}

void TCustomRoot::SetFileAges(const Ref<IFileAges>& pFileAges)
{
  if (!pFileAges)
    return;
  if (const Ref<IFileAgeProvider> lParent = Supports<IFileAgeProvider>(GetParent()))
    lParent->SetFileAges(pFileAges);
  const Ref<IFileAges> lCopy = Make<TFileAges>(Ref<IEnumerable<int64_t>>(pFileAges));
  std::lock_guard lLock(fConfigLock);
  fFileAges = lCopy;
}

TQivFileTime TCustomRoot::GetLatestPlausibleItemDate()
{
  return TQivFileTime(static_cast<uint64_t>(fLatestPlausibleItemDate.load(std::memory_order_acquire)));
}

Ref<IKorvalinRoot> TCustomRoot::GetParentOrSelf()
{
  if (const Ref<IKorvalinRoot> lParent = Supports<IKorvalinRoot>(GetParent()))
    return lParent;
  return Ref<IKorvalinRoot>(this);
}

// ---- the scan configuration -------------------------------------------------------------------

Ref<IExpression> TCustomRoot::GetExpression() const
{
  return Ref<IExpression>(fExpression.load(std::memory_order_acquire));
}

void TCustomRoot::SetExpression(const Ref<IExpression>& pExpression)
{
  // Scan threads read the expression without a lock; a replaced one is kept until the root
  // ends, so that a reader's pointer stays valid.
  std::lock_guard lLock(fConfigLock);
  if (pExpression)
    fExpressions.append(pExpression);
  fExpression.store(pExpression.get(), std::memory_order_release);
}

void TCustomRoot::JoinFilter(const Ref<IExpression>& pExpression)
{
  if (!pExpression)
    return;
  const Ref<IExpression> lCurrent = GetExpression();
  if (!lCurrent) {
    SetExpression(pExpression);
    return;
  }
  // A new compound: the current one may be read by scan threads meanwhile.
  const Ref<IMultiExpression> lAnd = Make<TExpressionAnd>();
  lAnd->Add(lCurrent);
  lAnd->Add(pExpression);
  SetExpression(lAnd);
}

bool TCustomRoot::IsIncluded(const Ref<IHierarchicalBase>& pItem, bool pCount)
{
  const Ref<IExpression> lExpression = GetExpression();
  if (!pItem || !lExpression || !TExpressionHelper::IsEffective(lExpression))
    return true;
  const TMatchResultValue lResult = lExpression->Matches(pItem.get())->Value();
  bool lIncluded;
  if (pItem->IsFolder()) {
    const Ref<IExpressionMetaInformation> lMeta = Supports<IExpressionMetaInformation>(lExpression);
    lIncluded = (lMeta && lMeta->CanReturnNeverMatch()) ? lResult != TMatchResultValue::NeverMatch
                                                        : lResult != TMatchResultValue::NoMatch;
  } else {
    lIncluded = lResult == TMatchResultValue::Match;
  }
  if (!lIncluded && pCount && HasState(rsScanning))
    fExcludedObjects.fetch_add(1, std::memory_order_acq_rel);
  return lIncluded;
}

bool TCustomRoot::CheckFile(const Ref<IHierarchicalBase>& pItem, bool pCountFile)
{
  if (pCountFile)
    AddFilesSeen(1);
  return IsIncluded(pItem, true);
}

bool TCustomRoot::IsIncludedWithSize(const Ref<IHierarchicalBase>& pItem, const Ref<ISizeData>& pSize, bool pCount)
{
  if (!CheckFile(pItem, pCount))
    return false;
  if (pSize)
    TBaseHierarchicalEnumerator::CalculateFileSize(pItem, pSize);
  return true;
}

bool TCustomRoot::IsIncludedWithValues(const Ref<IHierarchicalBase>& pItem, const Ref<IViewTypeSetter>& pSetter,
                                       bool pCount)
{
  if (!CheckFile(pItem, pCount))
    return false;
  if (pSetter)
    TBaseHierarchicalEnumerator::CalculateFileSize(pItem, pSetter);
  return true;
}

bool TCustomRoot::GetIncludesEveryFile()
{
  const Ref<IExpression> lExpression = GetExpression();
  return !lExpression || !TExpressionHelper::IsEffective(lExpression);
}

void TCustomRoot::AddFilesSeen(int64_t pCount)
{
  if (pCount <= 0)
    return;
  if (fTotalFilesFound.fetch_add(pCount, std::memory_order_acq_rel) == 0)
    ExcludeStates(rsInitializing);
}

Ref<ITopSizeList> TCustomRoot::GetTopSizeListInternal() const
{
  std::lock_guard lLock(fConfigLock);
  return fTopSizeList;
}

void TCustomRoot::SetTopSizeList(const Ref<ITopSizeList>& pList)
{
  std::lock_guard lLock(fConfigLock);
  if (pList)
    fTopSizeLists.append(pList);
  fTopSizeList = pList;
}

Ref<ITopSizeList> TCustomRoot::GetTopSizeList()
{
  if (HasState(rsComparing))
    return nullptr;
  return GetTopSizeListInternal();
}

void TCustomRoot::ReportError(const Ref<IHierarchicalObject>& pItem)
{
  HandleError(pItem);
}

void TCustomRoot::HandleError(const Ref<IHierarchicalObject>& pItem)
{
  if (!pItem || HasState(rsPreviousState | rsComparing))
    return;
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> lErrors;
  {
    std::lock_guard lLock(fConfigLock);
    lErrors = fErrors;
  }
  if (!lErrors || lErrors->Contains(pItem))
    return;
  lErrors->Add(pItem);
  if (TDebug::Active() || TModelSettings::Current()->NOGUI)
    TDebug::Log(pItem->GetFormattedString(Own(vt_Error)) + QStringLiteral("  Path: ") + pItem->GetFullPath());
  Notify(pItem, tvoChanged);
}

Ref<IEnumerable<Ref<IHierarchicalObject>>> TCustomRoot::GetErrors()
{
  Ref<IConcurrentList<Ref<IHierarchicalObject>>> lErrors;
  {
    std::lock_guard lLock(fConfigLock);
    lErrors = fErrors;
  }
  QList<Ref<IHierarchicalObject>> lItems = lErrors ? lErrors->ToArray() : QList<Ref<IHierarchicalObject>>();
  const Ref<IConcurrentList<Ref<IHierarchicalObject>>> lSnapshot =
      TConcurrentList<Ref<IHierarchicalObject>>::CreateList();
  for (const Ref<IHierarchicalObject>& lItem : lItems)
    lSnapshot->Add(lItem);
  return lSnapshot;
}

int TCustomRoot::ErrorCount()
{
  std::lock_guard lLock(fConfigLock);
  return fErrors ? fErrors->GetCount() : 0;
}

void TCustomRoot::AuthenticateStorageService()
{
  // The remote storage services offer no sign-in yet; a root without one has nothing to do.
  (void)GetRemoteStorageService();
}

void TCustomRoot::AddPathTo(const Ref<IHierarchicalRoot>& pRoot, QStringList& pList)
{
  if (!pRoot)
    return;
  if ((pRoot->GetState() & rsVirtual) != 0) {
    if (const Ref<IRootEnumerable> lMembers = Supports<IRootEnumerable>(pRoot)) {
      const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lEnumerator = lMembers->GetEnumerator();
      while (lEnumerator->MoveNext())
        AddPathTo(lEnumerator->GetCurrent(), pList);
    }
    return;
  }
  pList.append(pRoot->GetPath());
}

TQivFileTime TCustomRoot::CurrentTime()
{
  return TQivFileTime::Now();
}

// ---- TCustomUnixRoot ----------------------------------------------------------------------------

TCustomUnixRoot::TCustomUnixRoot(const Ref<IScanRoots>& pOwner, const Ref<IHierarchicalEnumerator>& pRootEnumerator,
                                 const QString& pPath)
    : TCustomRoot(pOwner, pRootEnumerator, pPath)
{
}

TCustomUnixRoot::TCustomUnixRoot(const TRootArguments& pArguments)
    : TCustomUnixRoot(pArguments.Owner, pArguments.Enumerator, pArguments.Path)
{
}

TCustomUnixRoot::TCustomUnixRoot(const QVariantList& pArguments)
    : TCustomUnixRoot(TRootArguments::From(pArguments))
{
}

void TCustomUnixRoot::AfterConstruction()
{
  TCustomRoot::AfterConstruction();
  SetPathDelimiter(QLatin1Char('/'));
  const QString lPath = GetPath();
  TURL lUrl;
  if (TURL::IsURL(lPath) && TURL::TryParse(lPath, lUrl)) {
    SetPath(TURL::StripCredentials(lPath));
    if (lUrl.Path.isEmpty() || lUrl.Path == QStringLiteral("/"))
      IncludeStates(rsDriveRoot);
  }
  IncludeStates(rsUnixPaths);
}

Ref<IStringEqualityComparer> TCustomUnixRoot::GetPathComparer()
{
  return TUnixRootComparer::Instance();
}
