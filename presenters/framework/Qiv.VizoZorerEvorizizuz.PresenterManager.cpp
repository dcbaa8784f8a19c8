/*
 * Decides what the main window may show and when its views are refreshed, leaving the showing
 * itself to the base manager. New current objects and single updates pass through filters on
 * object kind, removal and root state before they reach the base. Settings drive a timer through
 * ApplyTimerSettings, and its ticks run through OnUpdateTimer into Refresh. The timer exists from
 * AfterConstruction to Dispose. Callbacks that may come late or from another thread hold the
 * shared link and test its Manager pointer under the link's lock.
 */
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterManager.h"

#include "core/diagnostics/Qiv.RunMode.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "enumerators/Qiv.Network.Windows.h"
#include "model/Korvalin.Scan.Interfaces.h"
#include "model/Qiv.ModelSettings.h"
#include "model/Qiv.ScanRoots.Interfaces.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.DragManager.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.Presenter.h"

#include <QCoreApplication>
#include <cstdlib>

template <class T>
TBaseZORPresenterManager<T>::TBaseZORPresenterManager(IPresenterView* pView)
    : TPresenterManager<T>(pView)
{
  const std::shared_ptr<typename TPresenterManager<T>::TLink> lLink = this->Link();
  // The callback captures the link rather than this, because others can hold a reference to the
  // drag manager after the window's manager is gone. The lock is kept until the current object has
  // been read, so the pointer tested is the one used.
  fDragmanager = Make<TDragManager>([lLink]() -> Ref<IInterface> {
    std::lock_guard lGuard(lLink->Lock);
    if (!lLink->Manager)
      return nullptr;
    return Supports<IRefreshable>(lLink->Manager->GetCurrentHierarchicalObject());
  });
  // The task captures nothing, so it may finish after this manager has been destroyed.
  TAsyncProcedure::CreateAndQueue([] { TNetwork::RefreshNetworkDriveMappings(); });
}

template <class T>
void* TBaseZORPresenterManager<T>::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  // Gives whatever SetDragManager stored last; the query is not passed on to the base even when
  // that is null.
  if (pQuery.Is<IDragManager>())
    return fDragmanager.get();
  return TPresenterManager<T>::QueryInterface(pQuery);
}

template class TBaseZORPresenterManager<IHierarchicalElement>;
template class TBaseZORPresenterManager<IHierarchicalObject>;

TVizoZorerEvorizizuzPresenterManager::TVizoZorerEvorizizuzPresenterManager(IPresenterView* pView)
    : TBaseZORPresenterManager<IHierarchicalElement>(pView)
    , fClock([] { return TQivFileTime::Now(); })
{
}

void TVizoZorerEvorizizuzPresenterManager::AfterConstruction()
{
  TBaseZORPresenterManager<IHierarchicalElement>::AfterConstruction();
  fUpdateTimer = std::make_unique<QTimer>();
  // The timer is also the context object of the connection, so deleting the timer in Dispose ends
  // the connection that holds the bare this.
  QObject::connect(fUpdateTimer.get(), &QTimer::timeout, fUpdateTimer.get(), [this] { OnUpdateTimer(); });
  ApplyTimerSettings();
  const std::shared_ptr<TLink> lLink = Link();
  // The handler can run on the thread that changed the settings, while a QTimer has to be started
  // and stopped in its own thread; hence the detour through RunOnMainThread.
  fGlobalOptionsChangeEvent = TModelSettingsChange::Subscribe([lLink](TUpdateLevel) {
    std::lock_guard lGuard(lLink->Lock);
    if (auto* lManager = static_cast<TVizoZorerEvorizizuzPresenterManager*>(lLink->Manager))
      lManager->RunOnMainThread([](TPresenterManager<IHierarchicalElement>& pManager) {
        static_cast<TVizoZorerEvorizizuzPresenterManager&>(pManager).ApplyTimerSettings();
      });
  });
}

void TVizoZorerEvorizizuzPresenterManager::Dispose()
{
  if (IsDisposed())
    return;
  TBaseZORPresenterManager<IHierarchicalElement>::Dispose();
  // The cookie is zeroed while it is handed over, so the same subscription is not given back
  // twice.
  TModelSettingsChange::Unsubscribe(std::exchange(fGlobalOptionsChangeEvent, 0));
  fUpdateTimer.reset();
}

void TVizoZorerEvorizizuzPresenterManager::ApplyTimerSettings()
{
  // A call queued by the settings handler can arrive after Dispose has deleted the timer.
  if (!fUpdateTimer)
    return;
  const std::shared_ptr<const TModelSettings> lSettings = TModelSettings::Current();
  fUpdateTimer->setInterval(lSettings->RefreshInterval);
  // Starting a running QTimer restarts it, so a settings change begins a new full interval even if
  // RefreshInterval stayed the same.
  if (lSettings->UpdateRightPane)
    fUpdateTimer->start();
  else
    fUpdateTimer->stop();
}

void TVizoZorerEvorizizuzPresenterManager::SetCurrentHierarchicalObject(const Ref<IHierarchicalElement>& pObject)
{
  // This test comes before the removal tests: an element of an excluded kind leaves the current
  // object as it is, even if that element is being removed. Null skips the test and clears the
  // current object below.
  if (pObject && !TModelSettings::Current()->ScreenIncludedObjectTypes.Contains(pObject->GetHierarchicalObjectType()))
    return;
  if (!pObject || pObject->GetFolderState().Contains(fsRemoving)) {
    TBaseZORPresenterManager<IHierarchicalElement>::SetCurrentHierarchicalObject(nullptr);
    return;
  }
  const Ref<IHierarchicalRoot> lRoot = pObject->GetRoot();
  // A missing root counts as stopped, so the object is replaced by null instead of being shown
  // without a root.
  const bool lStopped = !lRoot || (lRoot->GetState() & RootStateStopped) != 0;
  TBaseZORPresenterManager<IHierarchicalElement>::SetCurrentHierarchicalObject(lStopped ? nullptr : pObject);
}

void TVizoZorerEvorizizuzPresenterManager::UpdatePresenter(const TPresenterID& pPresenterID,
                                                           const Ref<IHierarchicalElement>& pToDisplay,
                                                           TUpdateLevel pUpdateLevel)
{
  // A null pToDisplay is passed on; what it means is left to the base.
  if (pToDisplay && IsBeingRemoved(Ref<IInterface>(pToDisplay.get())))
    return;
  TBaseZORPresenterManager<IHierarchicalElement>::UpdatePresenter(pPresenterID, pToDisplay, pUpdateLevel);
}

void TVizoZorerEvorizizuzPresenterManager::Refresh(TUpdateLevel pUpdateLevel)
{
  if (TModelSettings::Current()->NOGUI)
    return;
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lCurrent ? lCurrent->GetRoot() : nullptr;
  // This flag is RootStateScanning, not the RootStateScanRunning that OnUpdateTimer asks for. A
  // tick therefore reaches the base only with that one set and this one clear.
  if (lRoot && (lRoot->GetState() & RootStateScanning) != 0)
    return;
  TBaseZORPresenterManager<IHierarchicalElement>::Refresh(pUpdateLevel);
}

void TVizoZorerEvorizizuzPresenterManager::OnUpdateTimer()
{
  // A tick may still be delivered while the application shuts down, so this is tested before
  // settings or roots are touched.
  if (!QCoreApplication::instance() || IsApplicationTerminated() || IsDisposed())
    return;
  if (TRunMode::Unattended()) {
    if (fUpdateTimer)
      fUpdateTimer->stop();
    return;
  }
  const Ref<IHierarchicalElement> lCurrent = GetCurrentHierarchicalObject();
  const Ref<IHierarchicalRoot> lRoot = lCurrent ? lCurrent->GetRoot() : nullptr;
  if (!lRoot)
    return;
  const int64_t lScanStart = lRoot->GetPlainValue(RootScanTimeColumn);
  const int64_t lNow = static_cast<int64_t>(fClock().Date);
  // Both times are in file-time ticks and the difference is turned into milliseconds. The absolute
  // value covers a clock that was set back: a start 5000 ms in the future counts as 5000, not
  // -5000, and cannot hold refreshes back until the clock catches up.
  const int64_t lElapsedMs = std::llabs(lNow - lScanStart) / static_cast<int64_t>(TQivFileTime::TicksPerMilliSecond);
  // With an interval of 2000 ms, a tick 1500 ms after the scan start does nothing and one at 3500
  // ms refreshes, provided the scan still runs.
  if (lElapsedMs >= GetUpdateTimerInterval() && (lRoot->GetState() & RootStateScanRunning) != 0)
    Refresh(ualFull);
}
