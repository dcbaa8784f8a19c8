#include "scanning/Qiv.Roots.Virtual.h"

#include "classification/Qiv.FileAge.h"
#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.FileAttributes.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/containers/Qiv.Generics.Enumerators.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Utils.Debug.h"
#include "core/shell/Qiv.Shell.Types.Columns.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.VizoZorerEvorizizuz.MetaDataSupplier.Base.h"
#include "scanning/Korvalin.Root.h"
#include "scanning/Qiv.Roots.List.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Qiv.VizoZorerEvorizizuz.TopSizeList.h"

#include <QSet>
#include <algorithm>
#include <memory>

namespace {

constexpr TRootStates cMemberStatesShown = rsScanning | rsComparing | rsCompared;

QString Caption()
{
  return ResStr("ALL SCANS");
}

} // namespace

TVirtualRoot::TVirtualRoot(const Ref<IScanRoots>& pOwner)
    : TBaseRoot(QString())
{
  SetOwner(pOwner);
  SetState(rsVirtual | rsModifiable);
  SetTitle(Caption());
  // Free-standing items of "ALL SCANS" (its largest files) get the columns that follow
  // from their others from here.
  SetMetaDataSupplier(Make<TBaseMetaDataSupplier>());
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  fTopSizeList = Make<TTopSizeFileList>(Ref<IHierarchicalRoot>(static_cast<IHierarchicalRoot*>(this)),
                                        lSettings->NumberOfTopFiles, lSettings->UseSizeOnStorageforCompare);
  fFileAges = TCustomRoot::SettingsFileAges(); // before the folder, which counts its intervals
  // Made while both statistics switches are on, so that the folder holds every kind; the
  // settings' switches take effect with each rebuild of the totals.
  fRootFolder = NewRootFolder();
  fDoExtensionsStatistics.store(lSettings->GroupExtensions, std::memory_order_release);
  fDoUsersStatistics.store(lSettings->GroupUsers, std::memory_order_release);
}

Ref<TCustomFolderData> TVirtualRoot::NewRootFolder()
{
  const Ref<TCustomFolderData> lFolder = Make<TCustomFolderData>(static_cast<IKorvalinRoot*>(this));
  lFolder->ChangeFolderStatesInterlocked({fsIsRoot}, {});
  lFolder->SetValue(Own(vt_Name), Caption());
  lFolder->SetValue(Own(vt_Attributes), qint64(FILE_ATTRIBUTE_DIRECTORY));
  return lFolder;
}

void* TVirtualRoot::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  if (pQuery.Is<ITopSizeList>())
    return fTopSizeList->QueryInterface(pQuery);
  return TBaseRoot::QueryInterface(pQuery);
}

Ref<IHierarchicalElement> TVirtualRoot::GetRootFolder()
{
  return Ref<IHierarchicalElement>(fRootFolder.get());
}

TVirtualRoot::TVirtualRoot(const QVariantList& pArguments)
    : TVirtualRoot(pArguments.isEmpty() ? Ref<IScanRoots>() : pArguments[0].value<Ref<IScanRoots>>())
{
}

QList<Ref<IHierarchicalRoot>> TVirtualRoot::Members()
{
  std::lock_guard lLock(fMembersLock);
  QList<Ref<IHierarchicalRoot>> lMembers = fMembers;
  lMembers.detach();
  return lMembers;
}

Ref<IEnumerator<Ref<IHierarchicalRoot>>> TVirtualRoot::GetEnumerator()
{
  return Make<TDeletionSafeEnumerator<Ref<IHierarchicalRoot>>>(Members());
}

// ---- members --------------------------------------------------------------------------------

void TVirtualRoot::AddChildRoot(const Ref<IHierarchicalRoot>& pRoot)
{
  if (!pRoot)
    throw EArgumentNilException(QStringLiteral("pRoot"));
  if (pRoot.get() == static_cast<IHierarchicalRoot*>(this))
    throw EInvalidOperation(QStringLiteral("A virtual root should not be its own child"));
  {
    std::lock_guard lLock(fMembersLock);
    if (HasState(rsDisposed) || fMembers.contains(pRoot))
      return;
    fMembers.append(pRoot);
  }
  if (const Ref<IHasParent<Ref<IHierarchicalRoot>>> lChild = Supports<IHasParent<Ref<IHierarchicalRoot>>>(pRoot))
    lChild->SetParent(Ref<IHierarchicalRoot>(static_cast<IHierarchicalRoot*>(this)));
  // A member that joins while it scans reports its end here later.
  if (IsActiveRootState(pRoot->GetState()))
    MemberScanStarted();
  AttachRootFolder(pRoot);
  // The member's totals (and files) join those of "ALL SCANS".
  RebuildTotals();
  if (const Ref<THierarchicalObjectObservable> lObservers = Supports<THierarchicalObjectObservable>(pRoot))
    lObservers->Notify(Ref<IHierarchicalObject>(pRoot->GetRootFolder()), tvoChanged);
}

void TVirtualRoot::AttachRootFolder(const Ref<IHierarchicalRoot>& pRoot)
{
  // Asked before the member's lock is taken: the member takes that lock to answer.
  const Ref<IFolderData> lFolder = Supports<IFolderData>(pRoot->GetRootFolder());
  if (!lFolder)
    return;
  const Ref<IFolderData> lVirtualFolder(fRootFolder.get());
  auto lAttach = [&] {
    if (HasState(rsDisposed) || lFolder->GetParent().get() == static_cast<IHierarchicalElement*>(fRootFolder.get()))
      return;
    // The new child counts as a folder of "ALL SCANS" at once; its totals come with the
    // rebuild that follows.
    lFolder->SetParentFolder(lVirtualFolder, true);
  };
  if (TCustomRoot* lMember = dynamic_cast<TCustomRoot*>(pRoot.get())) {
    TWriteLockGuard lLock(lMember->Synchronizer());
    lAttach();
  } else {
    lAttach();
  }
}

void TVirtualRoot::DetachRootFolder(const Ref<IHierarchicalRoot>& pRoot)
{
  const Ref<IFolderData> lFolder = Supports<IFolderData>(pRoot->GetRootFolder());
  if (lFolder && lFolder->GetParent().get() == static_cast<IHierarchicalElement*>(fRootFolder.get()))
    lFolder->SetParentFolder(nullptr, true);
}

Ref<IFileAges> TVirtualRoot::GetFileAges()
{
  std::lock_guard lLock(fFileAgesLock);
  return fFileAges;
}

bool TVirtualRoot::HasCompatibleFileAges(const Ref<IHierarchicalRoot>& pRoot)
{
  if (dynamic_cast<TVirtualRoot*>(pRoot.get()))
    return true;
  const Ref<IFileAgeProvider> lProvider = Supports<IFileAgeProvider>(pRoot);
  const Ref<IFileAges> lAges = lProvider ? lProvider->GetFileAges() : nullptr;
  return !lAges || TFileAgeRules::BoundsOf(lAges) == TFileAgeRules::BoundsOf(GetFileAges());
}

void TVirtualRoot::AddMemberTotals(TCustomFolderData& pTarget, const Ref<IFolderData>& pSource, bool pOtherAges)
{
  pTarget.AddSizesRecursive(pSource);
  // A switched-off kind leaves again; so do file ages counted in other intervals, which
  // would be summed wrongly.
  if (!GetDoExtensionsStatistics())
    if (const Ref<ICustomAssocSizeArray> lOwn = pTarget.GetExtensionSizeArray())
      if (const Ref<ICustomAssocSizeArray> lTheirs = pSource->GetExtensionSizeArray())
        lOwn->Subtract(lTheirs);
  if (!GetDoUsersStatistics())
    if (const Ref<ICustomAssocSizeArray> lOwn = pTarget.GetUserSizeArray())
      if (const Ref<ICustomAssocSizeArray> lTheirs = pSource->GetUserSizeArray())
        lOwn->Subtract(lTheirs);
  if (pOtherAges)
    if (const Ref<IFileAgeDistribution> lOwn = pTarget.GetFileAgeDistribution(nullptr, dtNone))
      if (const Ref<IDistributionProvider> lTheirs = Supports<IDistributionProvider>(pSource))
        lOwn->SubtractDistribution(lTheirs->GetFileAgeDistribution(nullptr, dtNone));
}

void TVirtualRoot::RebuildTotals()
{
  if (HasState(rsDisposed))
    return;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  fDoExtensionsStatistics.store(lSettings->GroupExtensions, std::memory_order_release);
  fDoUsersStatistics.store(lSettings->GroupUsers, std::memory_order_release);
  {
    const Ref<IFileAges> lAges = TCustomRoot::SettingsFileAges();
    std::lock_guard lLock(fFileAgesLock);
    fFileAges = lAges;
  }
  // The members are asked before the lock is taken.
  QSet<IHierarchicalRoot*> lOtherAges;
  for (const Ref<IHierarchicalRoot>& lMember : Members())
    if (!HasCompatibleFileAges(lMember))
      lOtherAges.insert(lMember.get());
  {
    std::lock_guard lLock(fTotalsLock);
    const Ref<IFolderData> lFolder(fRootFolder.get());
    // Every total of "ALL SCANS" to zero; its own part of the statistics then cancels the
    // children's, until they are added again below. Dates only ever rise while sizes are
    // added: they start again from none, so that they are the latest of the members there
    // are now.
    fRootFolder->SubSizesRecursive(lFolder, false);
    fRootFolder->SetValue(Own(vt_LastChange), qint64(0));
    fRootFolder->SetValue(Own(vt_LastAccess), qint64(0));
    const Ref<IHierarchicalElementEnumerator> lChildren = fRootFolder->GetEnumerator();
    while (lChildren->MoveNext())
      if (const Ref<IFolderData> lChild = Supports<IFolderData>(lChildren->GetCurrent())) {
        AddMemberTotals(*fRootFolder, lChild, lOtherAges.contains(lChildren->GetCurrent()->GetRoot().get()));
        fRootFolder->IncrementFolderCount();
      }
  }
  RebuildTopSizeList();
  ResetCompareData();
}

// ---- comparison -----------------------------------------------------------------------------

TCompareData TVirtualRoot::GetCompareData()
{
  std::lock_guard lLock(fCompareLock);
  return fCompareData;
}

void TVirtualRoot::ResetCompareData()
{
  TCompareData lData;
  {
    std::lock_guard lLock(fCompareLock);
    std::swap(lData, fCompareData);
  }
  // Outside the lock: it disposes the comparison folder.
  lData.Reset();
}

Ref<IHierarchicalElement> TVirtualRoot::GetCompareElement(const Ref<IHierarchicalElement>&)
{
  {
    std::lock_guard lLock(fCompareLock);
    if (const Ref<IHierarchicalElement> lStart = fCompareData.CompareStartNode())
      return lStart;
  }
  if (HasState(rsDisposed))
    return nullptr;
  // Built with no lock of this root held: the members take their own locks to answer.
  const Ref<TCustomFolderData> lFolder = NewRootFolder();
  for (const Ref<IHierarchicalRoot>& lMember : Members()) {
    if ((lMember->GetState() & (rsCompared | rsDisposed)) != rsCompared)
      continue;
    const Ref<ICompareDataProvider> lProvider = Supports<ICompareDataProvider>(lMember);
    const Ref<IFolderData> lStart =
        lProvider ? Supports<IFolderData>(lProvider->GetCompareData().CompareStartNode()) : nullptr;
    if (lStart)
      AddMemberTotals(*lFolder, lStart, !HasCompatibleFileAges(lMember));
  }
  // The data refer to the folder only: the folder's root is this root, which must not keep
  // itself alive through its own comparison.
  TCompareData lData(Ref<IHierarchicalElement>(lFolder.get()), nullptr, QString(), sctUnknown, TQivFileTime());
  lData.CompareRoot = nullptr;
  Ref<IHierarchicalElement> lResult;
  {
    std::lock_guard lLock(fCompareLock);
    if (!fCompareData.CompareStartNode())
      std::swap(fCompareData, lData);
    lResult = fCompareData.CompareStartNode();
  }
  lData.Reset(); // the folder of a caller that came second
  return lResult;
}

void TVirtualRoot::CompareWithPath(const QString& pPath, TScanCompareType pCompareType, TQivFileTime pDate)
{
  for (const Ref<IHierarchicalRoot>& lMember : Members())
    if (const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(lMember))
      lRoot->CompareWithPath(pPath, pCompareType, pDate);
}

void TVirtualRoot::CompareWithRoot(const Ref<IHierarchicalRoot>& pCompareRoot, TScanCompareType pCompareType,
                                   TQivFileTime pDate)
{
  for (const Ref<IHierarchicalRoot>& lMember : Members())
    if (const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(lMember))
      lRoot->CompareWithRoot(pCompareRoot, pCompareType, pDate);
}

void TVirtualRoot::AfterComparison(std::function<void()> pProcedure)
{
  if (!pProcedure)
    return;
  // One count for each member that is asked, one for this call: whoever takes away the
  // last runs the procedure, so it runs once, after every member's comparison.
  struct TMembersCompared
  {
    std::function<void()> Procedure;
    std::atomic<int> Pending{1};
  };
  const auto lJoin = std::make_shared<TMembersCompared>();
  lJoin->Procedure = std::move(pProcedure);
  const auto lMemberDone = [lJoin] {
    if (lJoin->Pending.fetch_sub(1, std::memory_order_acq_rel) == 1)
      lJoin->Procedure();
  };
  for (const Ref<IHierarchicalRoot>& lMember : Members())
    if (const Ref<IKorvalinRoot> lRoot = Supports<IKorvalinRoot>(lMember)) {
      lJoin->Pending.fetch_add(1, std::memory_order_acq_rel);
      lRoot->AfterComparison(lMemberDone);
    }
  lMemberDone();
}

void TVirtualRoot::RebuildTopSizeList()
{
  // The members' lists are asked for with no lock of this root held. Both rankings of a
  // member are offered: each of this root's rankings keeps the largest by its measure.
  QList<Ref<IEnumerable<Ref<IHierarchicalObject>>>> lLists;
  for (const Ref<IHierarchicalRoot>& lMember : Members())
    if (const Ref<ITopSizeList> lList = Supports<ITopSizeList>(lMember)) {
      if (const Ref<IEnumerable<Ref<IHierarchicalObject>>> lItems =
              Supports<IEnumerable<Ref<IHierarchicalObject>>>(lList))
        lLists.append(lItems);
      if (const Ref<IRankedTopSizeList> lRanked = Supports<IRankedTopSizeList>(lList))
        for (const bool lOnStorage : {true, false})
          if (const Ref<IEnumerable<Ref<IHierarchicalObject>>> lItems =
                  Supports<IEnumerable<Ref<IHierarchicalObject>>>(lRanked->RankedBy(lOnStorage)))
            if (!lLists.contains(lItems))
              lLists.append(lItems);
    }
  std::lock_guard lLock(fTopListLock);
  if (HasState(rsDisposed))
    return;
  fTopSizeList->Clear();
  for (const Ref<IEnumerable<Ref<IHierarchicalObject>>>& lItems : lLists)
    fTopSizeList->AddRange(lItems);
}

void TVirtualRoot::RemoveChildRoot(const Ref<IHierarchicalRoot>& pRoot)
{
  if (!pRoot)
    throw EArgumentNilException(QStringLiteral("pRoot"));
  const Ref<IHasParent<Ref<IHierarchicalRoot>>> lChild = Supports<IHasParent<Ref<IHierarchicalRoot>>>(pRoot);
  if (!lChild || !lChild->GetParent())
    throw EInvalidOperation(QStringLiteral("A scan root with no parent cannot be remvoed from a ") + ClassName());
  bool lEmpty;
  {
    std::lock_guard lLock(fMembersLock);
    fMembers.removeAll(pRoot);
    lEmpty = fMembers.isEmpty();
  }
  lChild->SetParent(nullptr);
  DetachRootFolder(pRoot);
  if (const Ref<THierarchicalObjectObservable> lObservers = Supports<THierarchicalObjectObservable>(pRoot))
    lObservers->Notify(Ref<IHierarchicalObject>(pRoot->GetRootFolder()), tvoChanged);
  // Its totals and its files leave "ALL SCANS" (nothing for a closed root).
  RebuildTotals();
  if (lEmpty && !HasState(rsDisposed))
    Dispose();
}

// ---- state and commands ---------------------------------------------------------------------

TRootStates TVirtualRoot::GetState()
{
  TRootStates lState = TBaseRoot::GetState() | rsVirtual;
  if ((lState & rsDisposed) == 0)
    for (const Ref<IHierarchicalRoot>& lMember : Members())
      lState |= lMember->GetState() & cMemberStatesShown;
  return lState;
}

QString TVirtualRoot::GetDefaultTitle()
{
  return Caption();
}

void TVirtualRoot::Scan()
{
  RefreshElement(nullptr, true);
}

void TVirtualRoot::RefreshElement(const Ref<IHierarchicalElement>&, bool)
{
  for (const Ref<IHierarchicalRoot>& lMember : Members())
    if (const Ref<IRefreshable> lRefreshable = Supports<IRefreshable>(lMember))
      lRefreshable->Refresh(true);
}

void TVirtualRoot::Terminate()
{
  for (const Ref<IHierarchicalRoot>& lMember : Members())
    if (const Ref<ITerminatable> lTerminatable = Supports<ITerminatable>(lMember))
      lTerminatable->Terminate();
}

void TVirtualRoot::Dispose()
{
  if (!IncludeStates(rsDisposed))
    return;
  const Ref<IHierarchicalRoot> lSelf(static_cast<IHierarchicalRoot*>(this)); // alive until the end
  for (;;) {
    Ref<IHierarchicalRoot> lMember;
    {
      std::lock_guard lLock(fMembersLock);
      if (fMembers.isEmpty())
        break;
      lMember = fMembers.first();
    }
    RemoveChildRoot(lMember);
    lMember->Dispose();
  }
  // A rebuild of the list under way adds nothing more once the list is closed.
  fTopSizeList->Dispose();
  ResetCompareData();
  TBaseRoot::Dispose();
  // The folder goes with the root, once its observers have stopped: whoever lets it go
  // later (a view's notification not yet handled) no longer reaches the root through it.
  if (const Ref<IDisposable> lFolder = Supports<IDisposable>(Ref<IHierarchicalElement>(fRootFolder.get())))
    lFolder->Dispose();
}

void TVirtualRoot::ScanFinished()
{
  RebuildTotals();
  for (const Ref<IHierarchicalRoot>& lMember : Members())
    if (IsActiveRootState(lMember->GetState())) {
      TDebugLog::LogMessage(
          QStringLiteral("TVirtualRoot.ScanFinished: Subscans are running, do nothing in virtual root folder"));
      return;
    }
  if (!IncludeStates(rsScanFinished))
    return;
  TDebug::Log(ClassName() + QStringLiteral(".ScanFinished(): AutomaticUpdates: ") +
              (HasState(rsAutoUpdate) ? QStringLiteral("True") : QStringLiteral("False")));
  const Ref<IHierarchicalObject> lFolder(fRootFolder.get());
  if (const Ref<THierarchicalObjectObservable> lTop = Supports<THierarchicalObjectObservable>(fTopSizeList))
    lTop->Notify(lFolder, tvoFinished);
  Notify(lFolder, tvoFinished);
  if (const Ref<IRootObservable> lOwner = Supports<IRootObservable>(GetOwner()))
    lOwner->Notify(Ref<IHierarchicalRoot>(static_cast<IHierarchicalRoot*>(this)), tvoFinished);
  if (!HasState(rsDisposed | rsTerminated))
    TCustomRoot::RunPostScanActions(Ref<IKorvalinRoot>(static_cast<IKorvalinRoot*>(this)), GetOwner(),
                                    TCustomRoot::LoopSwitchGiven());
}

void TVirtualRoot::MemberScanStarted()
{
  ExcludeStates(rsScanFinished);
}

// ---- values ---------------------------------------------------------------------------------

int64_t TVirtualRoot::GetProgress()
{
  if (HasState(rsDisposed))
    return -1;
  int64_t lLowest = -1;
  for (const Ref<IHierarchicalRoot>& lMember : Members()) {
    if ((lMember->GetState() & (rsInitializing | rsScanning | rsComparing)) == 0)
      continue;
    const int64_t lProgress = lMember->GetPlainValue(RootProgressColumn);
    if (lLowest < 0 || lProgress < lLowest)
      lLowest = lProgress;
  }
  return lLowest;
}

int64_t TVirtualRoot::MemberSum(const TShellColumnId& pColumn)
{
  int64_t lSum = 0;
  for (const Ref<IHierarchicalRoot>& lMember : Members()) {
    const int64_t lValue = lMember->GetPlainValue(pColumn);
    if (lValue != NoPlainValue)
      lSum += lValue;
  }
  return lSum;
}

int64_t TVirtualRoot::DriveSum(const TShellColumnId& pColumn)
{
  QSet<QString> lDrives;
  int64_t lSum = 0;
  for (const Ref<IHierarchicalRoot>& lMember : Members()) {
    const QString lDrive = lMember->GetFormattedString(RootDriveInfoColumn).toLower();
    if (lDrives.contains(lDrive))
      continue;
    lDrives.insert(lDrive);
    const int64_t lValue = lMember->GetPlainValue(pColumn);
    if (lValue != NoPlainValue)
      lSum += lValue;
  }
  return lSum;
}

int64_t TVirtualRoot::GetPlainValue(const TShellColumnId& pColumn)
{
  if (pColumn == RootProgressColumn)
    return GetProgress();
  if (pColumn == RootFileAgesDateTypeColumn) {
    const QList<Ref<IHierarchicalRoot>> lMembers = Members();
    return lMembers.isEmpty() ? static_cast<int64_t>(TModelSettings::Current()->FileAgesDateType)
                              : lMembers.first()->GetPlainValue(pColumn);
  }
  if (pColumn == RootClusterSizeColumn || pColumn == RootScanTimeColumn)
    return 0;
  if (pColumn == TShellColumns::Volume_TotalSpace() || pColumn == TShellColumns::Volume_FreeSpace())
    return DriveSum(pColumn);
  return MemberSum(pColumn);
}

QString TVirtualRoot::GetFormattedString(const TShellColumnId& pColumn)
{
  if (pColumn == Own(vt_ProtocolPrefix))
    return QStringLiteral("virtual");
  if (pColumn == Own(vt_PathDelimiter))
    return QStringLiteral("\\");
  if (pColumn == RootFileSystemColumn || pColumn == Own(vt_Percent))
    return QString();
  // The sizes of "ALL SCANS" are those of its members together.
  if (!HasState(rsDisposed) && TMetaDataHelper::IsInViewTypes(pColumn, SizeViewTypes))
    return TModelSettings::Current()->SizeFormat.Format(GetPlainValue(pColumn));
  return TBaseRoot::GetFormattedString(pColumn);
}
