// TPresenterManager<T>: the presenters of one window by id, the window's current object,
// and the routing of that object to them: visible views get it, hidden views get nil (and
// so drop their root subscription), visible views registered without auto refresh are left
// to the window. Every change of the program settings refreshes all views.
//
// Threads: the registry and the view are used on the main thread only.
// SetCurrentHierarchicalObject and the settings change handler may be called on any thread;
// from other threads they queue their routing to the main thread, which reads the current
// object when it runs. Queued routings of a disposed manager do nothing.
//
// Ownership: the manager holds its presenters (counted) and the current object; the window
// (IPresenterView) is not counted, it owns the manager. Presenters hold their manager, so
// Dispose breaks the cycle: it disposes every presenter and clears the registry.
#pragma once

#include "core/base/Qiv.Core.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"

#include <QHash>
#include <QList>
#include <memory>
#include <mutex>
#include <vector>

namespace QivDetail {
// The way back from queued procedures and settings handlers to a manager that may be gone:
// the manager clears the pointer in Dispose, under the lock that every call through the
// link holds (recursive: a routing may dispose its own manager).
template <class TManager>
struct TManagerLink
{
  std::recursive_mutex Lock;
  TManager* Manager = nullptr; // guarded by Lock; nil once disposed
};
} // namespace QivDetail

template <class T>
class TPresenterManager : public TInterfacedObject, public virtual IDisposable, public virtual IPresenterManager<T>
{
public:
  // Keeps pView uncounted and subscribes to the settings' change event.
  explicit TPresenterManager(IPresenterView* pView);
  ~TPresenterManager() override;

  // Answers IPresenterView with the window.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;

  // ---- IPresenterManager
  Ref<T> GetCurrentHierarchicalObject() override;
  // The same object again does nothing; otherwise stores it and routes it to the
  // presenters with ualFull (on the main thread).
  void SetCurrentHierarchicalObject(const Ref<T>& pObject) override;
  void UpdatePresenter(const TPresenterID& pPresenterID, const Ref<T>& pToDisplay, TUpdateLevel pUpdateLevel) override;
  void UpdatePresenters(const Ref<T>& pToDisplay, TUpdateLevel pUpdateLevel) override;
  void Refresh(TUpdateLevel pUpdateLevel) override;
  void RegisterPresenter(const TPresenterID& pPresenterID, const Ref<IPresenter<T>>& pPresenter,
                         bool pAutoRefresh) override;
  void UnregisterPresenter(const TPresenterID& pPresenterID) override;
  QList<Ref<IPresenter<T>>> GetPresenters(const std::vector<TInterfaceQuery>& pRequiredInterfaces, bool pVisibleOnly,
                                          const TPresenterIDs& pPresenterIDs) override;
  bool TryGetPresenter(const TPresenterID& pPresenterID, Ref<IPresenter<T>>& pPresenter) override;
  TPresenterIDs GetPresenterIDs() override { return fOrder; }
  QList<Ref<IPresenter<T>>> GetPresentersByIDs(const TPresenterIDs& pPresenterIDs) override;
  Ref<IPresenter<T>> GetPresenter(const TPresenterID& pPresenterID) override;
  void SetPresenter(const TPresenterID& pPresenterID, const Ref<IPresenter<T>>& pPresenter) override;

  // ---- IDisposable: releases the current object, unsubscribes from the settings,
  // disposes every presenter once (registration order), clears the registry, forgets the
  // view. A second call does nothing.
  void Dispose() override;

  IPresenterView* GetView() const { return fView; }

protected:
  using TLink = QivDetail::TManagerLink<TPresenterManager<T>>;

  // A manager released without Dispose is disposed at its last release.
  void BeforeDestruction() override { Dispose(); }

  // The settings change handler: Refresh (pUpdateLevel), on the main thread.
  virtual void GlobalOptionsChanged(TUpdateLevel pUpdateLevel);
  // Runs pCall with the manager on the main thread: at once there, otherwise queued; a
  // queued call of a manager disposed meanwhile does nothing.
  void RunOnMainThread(std::function<void(TPresenterManager<T>&)> pCall);
  bool IsDisposed() const { return fDisposed; }
  // The link that handlers and queued procedures reach the manager through.
  const std::shared_ptr<TLink>& Link() const { return fLink; }

private:
  // The routing of the current object, as queued from other threads.
  void UpdatePresentersWithCurrent();

  int fGlobalOptionsChangeEvent = 0; // the subscription's cookie
  mutable std::mutex fCurrentLock;   // guards fCurrentHierarchicalObject
  Ref<T> fCurrentHierarchicalObject;
  IPresenterView* fView; // not owned: the window owns the manager
  TPresenterIDs fOrder;  // registration order
  QHash<TPresenterID, Ref<IPresenter<T>>> fDictionary;
  TPresenterIDs fNoAutoRefresh;
  const std::shared_ptr<TLink> fLink;
  bool fDisposed = false; // main thread
};

extern template class TPresenterManager<IHierarchicalElement>;
extern template class TPresenterManager<IHierarchicalObject>;
