#include "scanning/Qiv.Roots.FileSystem.h"

#include "core/columns/Qiv.StringUtils.Variants.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/persistence/Qiv.PathUtils.RecentlyUsed.h"
#include "core/threading/Qiv.Threading.h"
#include "enumerators/Qiv.IO.Drive.h"
#include "enumerators/Qiv.IO.FileInfo.h"
#include "enumerators/Qiv.Net.URL.h"
#include "sizetree/Korvalin.Custom.Folder.h"
#include "sizetree/Korvalin.Custom.SingleFile.h"

#include <QCoreApplication>
#include <QThread>

namespace {

bool IsUncForm(const QString& pPath)
{
  return pPath.startsWith(QStringLiteral("\\\\")) || pPath.startsWith(QStringLiteral("//"));
}

// What the drive watcher reports: the drive or its medium gone, its free space changed, the
// server of a share disconnected.
constexpr TNotificationEvents cDriveEvents{neDriveRemove, neDriveSpaceChange, neMediaRemove, neServerDisconnect};

// The thread the drive watcher's events arrive on: the main thread.
QThread* MainThreadObject()
{
  const QCoreApplication* lApplication = QCoreApplication::instance();
  return lApplication ? lApplication->thread() : nullptr;
}

// The columns an item's entry in the file system answers about its owner.
constexpr TViewTypes cFileSystemOwnerColumns{vt_Owner, vt_OwnerSID, vt_Permissions, vt_InheritPermissions,
                                             vt_OwnPermissions};

} // namespace

// ---- TFileSystemMetaDataSupplier --------------------------------------------------------------

void TFileSystemMetaDataSupplier::GetMetaData(QVariant& Value, const Ref<IMetaDataFormatter>& Formatter,
                                              const TShellColumnId& Column, bool& Cacheable)
{
  if (TMetaDataHelper::IsViewType(Column, vt_Owner)) {
    QString lOwner;
    TCustomFileData* lFile = DynamicCast<TCustomFileData>(Formatter.get());
    TCustomFolderData* lFolder = lFile ? nullptr : DynamicCast<TCustomFolderData>(Formatter.get());
    if ((lFile && lFile->GetFilledOwnerText(lOwner)) || (lFolder && lFolder->GetScannedOwnerText(lOwner))) {
      Value = lOwner;
      return;
    }
  }
  if (Formatter && TMetaDataHelper::IsInViewTypes(Column, cFileSystemOwnerColumns) &&
      GetObjectType(Formatter) != htFileCollection) {
    // A placeholder of a comparison stands for an item that is no longer there: there is
    // no entry to ask, and no owner or permissions to show.
    if (const Ref<IHierarchicalElement> lElement = Supports<IHierarchicalElement>(Formatter))
      if (lElement->GetFolderState().Contains(fsIsDummyForComparison)) {
        Value = VarNull();
        return;
      }
    const QString lPath = Formatter->GetFormattedString(Own(vt_FullPath));
    if (lPath.startsWith(QLatin1Char('/')) && !IsUncForm(lPath)) {
      Value = GetFileMetaData(lPath, Column);
      return;
    }
  }
  TBaseMetaDataSupplier::GetMetaData(Value, Formatter, Column, Cacheable);
}

// ---- TFileSystemRoot -----------------------------------------------------------------------------

TFileSystemRoot::TFileSystemRoot(const TRootArguments& pArguments)
    : TCustomRoot(pArguments)
{
  SetMetaDataSupplier(Make<TFileSystemMetaDataSupplier>());
  // A share form the set-up above left without a folder path (a server, or wildcards right
  // below the network's top): the root takes the network's top and shows what was asked for.
  if (GetPath().isEmpty() && pArguments.Path.startsWith(QStringLiteral("\\\\"))) {
    SetPath(QStringLiteral("\\\\"));
    SetTitle(pArguments.Path);
  }
  // Local paths are "/"-delimited; their names are not percent-encoded (that is what
  // rsUnixPaths means for the roots of remote stores), and they compare exactly (see
  // GetPathComparer of the base).
  const QString lPath = GetPath();
  if (lPath.startsWith(QLatin1Char('/')) && !IsUncForm(lPath)) {
    SetPathDelimiter(QLatin1Char('/'));
    if (lPath == QStringLiteral("/"))
      IncludeStates(rsDriveRoot);
  }
}

void TFileSystemRoot::SetState(TRootStates pState)
{
  TCustomRoot::SetState(pState);
  // Only local paths have a change notifier; web addresses are not followed. What is stored
  // decides, not pState: a root disposed meanwhile on another thread stays disposed.
  const TRootStates lState = GetState();
  const QString lPath = GetPath();
  const bool lFollow = (lState & rsAutoUpdate) != 0 && (lState & (rsDisposed | rsPreviousState)) == 0 &&
                       lPath.startsWith(QLatin1Char('/')) && !IsUncForm(lPath);
  if (lFollow != FollowsChanges())
    FollowChanges(lFollow);
}

bool TFileSystemRoot::IsNetworkPath(const QString& pPath)
{
  return TRecentlyUsedPaths::IsNetworkPath(pPath);
}

QString TFileSystemRoot::NetworkPathToUNC(const QString& pPath)
{
  return TPath::MappedDriveToUNC(pPath, false, false);
}

QString TFileSystemRoot::GetDefaultTitle()
{
  if (HasState(rsInitializing))
    return QString();
  const QString lTitle = TCustomRoot::GetDefaultTitle();
  if (HasState(rsDisposed))
    return lTitle;
  const QString lPath = GetPath();
  if (!IsUncForm(lPath) && !TURL::IsURL(lPath) && IsNetworkPath(lPath)) {
    QString lUnc = NetworkPathToUNC(lPath);
    if (lUnc.isEmpty())
      lUnc = lPath;
    return QStringLiteral("%1   (%2)").arg(lTitle, lUnc);
  }
  const QString lVolume = VarToDisplayText(CachedRootValue(RootVolumeNameColumn, false));
  if (!lVolume.isEmpty())
    return QStringLiteral("%1 %2 [%3]").arg(lTitle, QStringLiteral(" on "), lVolume);
  return lTitle;
}

Ref<IHierarchicalElement> TFileSystemRoot::GetElementByPath(const QString& pPath, bool pFill,
                                                            THierarchicalObjectTypes pObjectTypes,
                                                            const Ref<IHierarchicalElement>& pStartElement)
{
  QString lPath = pPath;
  if (lPath.startsWith(QStringLiteral("http"), Qt::CaseInsensitive)) {
    TURL lUrl;
    if (!TURL::TryParse(lPath, lUrl))
      return nullptr;
    lPath = lUrl.AsUnc();
  } else if (TPath::IsRooted(lPath)) {
    // The top of the local file system ("/") is a path of its own; short drive forms are not.
    if (lPath.size() <= 2 && !lPath.startsWith(QLatin1Char('/')))
      return nullptr;
    lPath = TPath::MakeCanonic(lPath);
  }
  return TBaseRoot::GetElementByPath(lPath, pFill, pObjectTypes, pStartElement);
}

// ---- the drive watcher -----------------------------------------------------------------------

TFileSystemRoot::~TFileSystemRoot() = default;

void TFileSystemRoot::HandleError(const Ref<IHierarchicalObject>& pItem)
{
  TCustomRoot::HandleError(pItem);
  if (!pItem || HasState(rsPreviousState | rsComparing))
    return;
  Ref<IScanErrorFeedback> lFeedback;
  try {
    if (!TQivGlobalContainer::TryResolve(lFeedback) || !lFeedback)
      return;
  } catch (const Exception&) {
    return;
  }
  const int64_t lCode = pItem->GetPlainValue(Own(vt_ErrorCode));
  if (lCode <= 0 || lCode == NoPlainValue)
    return;
  lFeedback->FolderError(GetOwner(), uint32_t(lCode), pItem->GetFormattedString(Own(vt_DisplayPath)));
}

void TFileSystemRoot::InitProgressMax()
{
  TCustomRoot::InitProgressMax();
  if (HasDriveWatcher())
    return; // a rescan keeps the watcher of the first scan
  // The root stays alive until the procedure ran or was dropped with the root's cancellation.
  const Ref<TFileSystemRoot> lSelf(this);
  TAsyncProcedure::CreateAndQueue([lSelf] { lSelf->StartDriveWatcher(); }, Supports<ICancellationIndicator>(lSelf));
}

void TFileSystemRoot::StartDriveWatcher()
{
  const auto lUnwanted = [this] {
    return fDriveChangeNotifier || fDriveWatcherClosed || HasState(rsDisposed | rsPreviousState);
  };
  {
    std::lock_guard lGuard(fDriveLock);
    if (lUnwanted())
      return;
  }
  // The drive may take a while to find (a slow mount): without the lock.
  const QString lDrive = DriveOfRoot();
  if (lDrive.isEmpty())
    return;
  std::lock_guard lGuard(fDriveLock);
  if (lUnwanted())
    return;
  std::unique_ptr<TQivShellChangeNotifier> lNotifier = NewDriveChangeNotifier(MainThreadObject());
  lNotifier->SetRecursive(true);
  // The notifier ends (Dispose, or the root's end) before the root does.
  TFileSystemRoot* const lRoot = this;
  lNotifier->OnChange = [lRoot](TQivShellChangeNotifier*, TNotificationEvent pEvent, const QString& pPath,
                                const QString&) { lRoot->TCustomRoot::HandleChangeNotifierMessage(pEvent, pPath, {}); };
  lNotifier->SetEventFilter(cDriveEvents);
  lNotifier->Directories().Clear();
  lNotifier->AddPath(lDrive);
  lNotifier->SetEnabled(true);
  fDriveChangeNotifier = std::move(lNotifier);
  fWatchedDrive = lDrive;
}

QString TFileSystemRoot::DriveOfRoot()
{
  QString lDrive = GetFormattedString(RootDriveInfoColumn);
  // The root information fills in the background and may not know it yet: a local path's
  // volume tells it at once.
  const QString lPath = GetPath();
  if (lDrive.isEmpty() && lPath.startsWith(QLatin1Char('/')) && !IsUncForm(lPath))
    lDrive = GetVolumeDrive(lPath);
  // Only local drives are watched (a web address or a share's own form has no mount point).
  if (!lDrive.startsWith(QLatin1Char('/')) || IsUncForm(lDrive))
    return QString();
  // The watcher compares paths without trailing delimiter ("/" stays).
  return TPath::ExcludeTrailingPathDelimiter(lDrive);
}

std::unique_ptr<TQivShellChangeNotifier> TFileSystemRoot::NewDriveChangeNotifier(QThread* pOwnerThread)
{
  return std::make_unique<TQivShellChangeNotifier>(true, TChangeWatcherLimits{}, pOwnerThread);
}

bool TFileSystemRoot::HasDriveWatcher() const
{
  std::lock_guard lGuard(fDriveLock);
  return fDriveChangeNotifier != nullptr;
}

QString TFileSystemRoot::WatchedDrive() const
{
  std::lock_guard lGuard(fDriveLock);
  return fWatchedDrive;
}

void TFileSystemRoot::Dispose()
{
  std::unique_ptr<TQivShellChangeNotifier> lNotifier;
  {
    std::lock_guard lGuard(fDriveLock);
    fDriveWatcherClosed = true;
    lNotifier = std::move(fDriveChangeNotifier);
    fWatchedDrive.clear();
  }
  // Outside the lock: the notifier's end waits for a handler that runs.
  lNotifier.reset();
  TCustomRoot::Dispose();
}
