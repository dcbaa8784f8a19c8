/*
 * Turns a new current object or a settings change into a pass over the registered presenters. Both
 * triggers go through RunOnMainThread into UpdatePresenters, which asks the view about each id and
 * ends in the presenter's Update. Three containers form one registry and have to stay in step: the
 * hash finds a presenter, fOrder gives the sequence of a pass, and fNoAutoRefresh holds the ids
 * that opted out. Work arriving from other threads enters through the shared link, which Dispose
 * cuts before it takes the registry apart.
 */
#include "presenters/framework/Qiv.Presenter.Manager.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"

template <class T>
TPresenterManager<T>::TPresenterManager(IPresenterView* pView)
    : fView(pView)
    , fLink(std::make_shared<TLink>())
{
  fLink->Manager = this;
  // The handler holds its own share of the link, so the lock it takes still exists when the
  // manager is gone; a captured this could dangle.
  const std::shared_ptr<TLink> lLink = fLink;
  // Calls reach the manager only through the link, which Dispose cuts before it goes.
  fGlobalOptionsChangeEvent = TModelSettingsChange::Subscribe([lLink](TUpdateLevel pUpdateLevel) {
    std::lock_guard lGuard(lLink->Lock);
    if (lLink->Manager)
      lLink->Manager->GlobalOptionsChanged(pUpdateLevel);
  });
}

template <class T>
TPresenterManager<T>::~TPresenterManager()
{
  // Dispose ran at the last release (BeforeDestruction); nothing reaches this object now.
  TModelSettingsChange::Unsubscribe(std::exchange(fGlobalOptionsChangeEvent, 0));
}

template <class T>
void* TPresenterManager<T>::QueryInterface(const TInterfaceQuery& pQuery) noexcept
{
  // After Dispose fView is nil, so the query is then answered with nil.
  if (pQuery.Is<IPresenterView>())
    return fView;
  return TInterfacedObject::QueryInterface(pQuery);
}

template <class T>
Ref<T> TPresenterManager<T>::GetCurrentHierarchicalObject()
{
  std::lock_guard lGuard(fCurrentLock);
  return fCurrentHierarchicalObject;
}

template <class T>
void TPresenterManager<T>::SetCurrentHierarchicalObject(const Ref<T>& pObject)
{
  Ref<T> lOld;
  {
    std::lock_guard lGuard(fCurrentLock);
    if (fCurrentHierarchicalObject == pObject)
      return;
    // The old object is carried out of the locked block: its last release may run a destructor
    // that asks for the current object, and fCurrentLock is not recursive.
    lOld = std::exchange(fCurrentHierarchicalObject, pObject);
  }
  lOld.Reset();
  // Only the request is queued, not pObject: if a worker sets A and then B before the main thread
  // runs, both passes show B.
  RunOnMainThread([](TPresenterManager<T>& pManager) { pManager.UpdatePresentersWithCurrent(); });
}

template <class T>
void TPresenterManager<T>::UpdatePresentersWithCurrent()
{
  UpdatePresenters(GetCurrentHierarchicalObject(), ualFull);
}

template <class T>
void TPresenterManager<T>::UpdatePresenter(const TPresenterID& pPresenterID, const Ref<T>& pToDisplay,
                                           TUpdateLevel pUpdateLevel)
{
  // This reference keeps the presenter alive while its Update runs, even if that unregisters it.
  Ref<IPresenter<T>> lPresenter;
  if (!TryGetPresenter(pPresenterID, lPresenter))
    throw EInvalidArgumentValue(QStringLiteral("pPresenterID"), TPresenterIDHelper::ToString(pPresenterID),
                                ResStr("There is no presenter registered for this ID"));
  lPresenter->Update(pToDisplay, pUpdateLevel);
}

template <class T>
void TPresenterManager<T>::UpdatePresenters(const Ref<T>& pToDisplay, TUpdateLevel pUpdateLevel)
{
  // A copy: a presenter's update may register or unregister presenters.
  const TPresenterIDs lIds = fOrder;
  for (const TPresenterID& lId : lIds) {
    // An id unregistered earlier in this pass would make UpdatePresenter raise. Ids registered
    // during the pass wait for the next one.
    if (!fDictionary.contains(lId))
      continue;
    // With A visible, B visible but without auto refresh and C hidden, A gets pToDisplay, B is not
    // called and C gets nil. Without a view every id counts as hidden.
    if (fView && fView->IsPresenterVisible(lId)) {
      if (!fNoAutoRefresh.contains(lId))
        UpdatePresenter(lId, pToDisplay, pUpdateLevel);
    } else {
      UpdatePresenter(lId, nullptr, pUpdateLevel);
    }
  }
}

template <class T>
void TPresenterManager<T>::Refresh(TUpdateLevel pUpdateLevel)
{
  UpdatePresenters(GetCurrentHierarchicalObject(), pUpdateLevel);
}

template <class T>
void TPresenterManager<T>::RegisterPresenter(const TPresenterID& pPresenterID, const Ref<IPresenter<T>>& pPresenter,
                                             bool pAutoRefresh)
{
  // Tested before anything changes, so a refused registration leaves all three containers as they
  // were.
  if (fDictionary.contains(pPresenterID))
    throw EListError(ResStr("Duplicates not allowed"));
  fDictionary.insert(pPresenterID, pPresenter);
  fOrder.append(pPresenterID);
  if (!pAutoRefresh)
    fNoAutoRefresh.append(pPresenterID);
}

template <class T>
void TPresenterManager<T>::UnregisterPresenter(const TPresenterID& pPresenterID)
{
  Ref<IPresenter<T>> lPresenter = fDictionary.take(pPresenterID); // released after the lists changed
  fOrder.removeAll(pPresenterID);
  fNoAutoRefresh.removeAll(pPresenterID);
}

template <class T>
QList<Ref<IPresenter<T>>> TPresenterManager<T>::GetPresenters(const std::vector<TInterfaceQuery>& pRequiredInterfaces,
                                                              bool pVisibleOnly, const TPresenterIDs& pPresenterIDs)
{
  QList<Ref<IPresenter<T>>> lResult;
  // Empty means the whole registry, so a caller whose own filter left no ids gets every presenter
  // rather than none.
  const TPresenterIDs lIds = pPresenterIDs.isEmpty() ? fOrder : pPresenterIDs;
  for (const TPresenterID& lId : lIds) {
    const auto lFound = fDictionary.constFind(lId);
    if (lFound == fDictionary.cend())
      continue;
    if (pVisibleOnly && !(fView && fView->IsPresenterVisible(lId)))
      continue;
    const Ref<IPresenter<T>>& lPresenter = *lFound;
    bool lSupportsAll = true;
    // Without required interfaces the loop does not run and even an id registered with nil passes;
    // a single requirement leaves nil out.
    for (const TInterfaceQuery& lQuery : pRequiredInterfaces)
      if (!lPresenter || !lPresenter->QueryInterface(lQuery)) {
        lSupportsAll = false;
        break;
      }
    if (lSupportsAll)
      lResult.append(lPresenter);
  }
  return lResult;
}

template <class T>
bool TPresenterManager<T>::TryGetPresenter(const TPresenterID& pPresenterID, Ref<IPresenter<T>>& pPresenter)
{
  const auto lFound = fDictionary.constFind(pPresenterID);
  // The caller's reference is overwritten on failure too. The result tells whether the id is
  // known, so true can come with a nil presenter.
  pPresenter = lFound == fDictionary.cend() ? nullptr : *lFound;
  return lFound != fDictionary.cend();
}

template <class T>
QList<Ref<IPresenter<T>>> TPresenterManager<T>::GetPresentersByIDs(const TPresenterIDs& pPresenterIDs)
{
  QList<Ref<IPresenter<T>>> lResult;
  // An empty list gives an empty result here, unlike in GetPresenters; a repeated id yields its
  // presenter again.
  for (const TPresenterID& lId : pPresenterIDs)
    if (const auto lFound = fDictionary.constFind(lId); lFound != fDictionary.cend())
      lResult.append(*lFound);
  return lResult;
}

template <class T>
Ref<IPresenter<T>> TPresenterManager<T>::GetPresenter(const TPresenterID& pPresenterID)
{
  const auto lFound = fDictionary.constFind(pPresenterID);
  if (lFound == fDictionary.cend())
    throw EListError(ResStr("Item not found"));
  return *lFound;
}

template <class T>
void TPresenterManager<T>::SetPresenter(const TPresenterID& pPresenterID, const Ref<IPresenter<T>>& pPresenter)
{
  // Has to come before the exchange, whose operator[] inserts a missing id: tested afterwards, a
  // new id would never reach fOrder and passes would skip it.
  if (!fDictionary.contains(pPresenterID))
    fOrder.append(pPresenterID);
  Ref<IPresenter<T>> lOld = std::exchange(fDictionary[pPresenterID], pPresenter);
}

template <class T>
void TPresenterManager<T>::Dispose()
{
  if (fDisposed)
    return;
  // Set first, so a presenter that calls back into Dispose returns at once.
  fDisposed = true;
  {
    // Waits for a call still running through the link on another thread; later ones find nil and
    // do nothing.
    std::lock_guard lGuard(fLink->Lock);
    fLink->Manager = nullptr;
  }
  Ref<T> lCurrent;
  {
    std::lock_guard lGuard(fCurrentLock);
    lCurrent = std::exchange(fCurrentHierarchicalObject, nullptr);
  }
  lCurrent.Reset();
  // The exchange leaves 0 behind, so the destructor does not hand back the same cookie twice.
  TModelSettingsChange::Unsubscribe(std::exchange(fGlobalOptionsChangeEvent, 0));
  // The list holds its own references, so a presenter may unregister itself while it is disposed.
  // Registry and view are still in place for its calls.
  const QList<Ref<IPresenter<T>>> lPresenters = GetPresenters({InterfaceQueryOf<IDisposable>()}, false, {});
  for (const Ref<IPresenter<T>>& lPresenter : lPresenters)
    lPresenter->Dispose();
  // The local takes over the references, so presenters released at the end of the method meet an
  // already empty registry.
  const QHash<TPresenterID, Ref<IPresenter<T>>> lDictionary = std::exchange(fDictionary, {});
  fOrder.clear();
  fNoAutoRefresh.clear();
  fView = nullptr;
}

template <class T>
void TPresenterManager<T>::GlobalOptionsChanged(TUpdateLevel pUpdateLevel)
{
  RunOnMainThread([pUpdateLevel](TPresenterManager<T>& pManager) { pManager.Refresh(pUpdateLevel); });
}

template <class T>
void TPresenterManager<T>::RunOnMainThread(std::function<void(TPresenterManager<T>&)> pCall)
{
  // fDisposed has no lock and is read here on the main thread only; the queued path tests the
  // link's pointer instead.
  if (IsMainThread()) {
    if (!fDisposed)
      pCall(*this);
    return;
  }
  const std::shared_ptr<TLink> lLink = fLink;
  QueueOnMainThread([lLink, lCall = std::move(pCall)] {
    // Held for the whole call, so the manager cannot finish Dispose on another thread in the
    // middle of a pass.
    std::lock_guard lGuard(lLink->Lock);
    if (lLink->Manager)
      lCall(*lLink->Manager);
  });
}

// The member bodies exist only in this source and the header declares these instances extern, so
// another T needs its line in both places to link.
template class TPresenterManager<IHierarchicalElement>;
template class TPresenterManager<IHierarchicalObject>;
