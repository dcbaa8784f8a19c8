// The presenter managers of the two windows. TBaseZORPresenterManager<T> is the base of
// both: it makes and holds the window's drag manager (TDragManager) and refreshes the
// network drive mappings once in the background. TVizoZorerEvorizizuzPresenterManager is
// the main window's: it refuses current objects the screen settings exclude or that are
// being removed, skips updates with objects being removed, suppresses refreshes in runs
// without a window and while the shown root prepares a scan, and runs the scan refresh
// timer: while the root of the shown object scans, all visible views are refreshed every
// RefreshInterval ms, from one interval after the scan started.
//
// Threads: main thread, like the base (the timer fires in the main thread's event loop;
// settings changes from other threads reach the timer through the main thread). The only
// background work is the one-time refresh of the network drive mappings.
#pragma once

#include "core/time/Qiv.FileTime.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"

#include <QTimer>
#include <functional>
#include <memory>

template <class T>
class TBaseZORPresenterManager : public TPresenterManager<T>
{
public:
  // The inherited construction and the window's TDragManager (its default refreshable:
  // the current object), then the network drive mappings are refreshed on the global
  // pool (not waited for).
  explicit TBaseZORPresenterManager(IPresenterView* pView);

  // Answers IDragManager with the window's drag manager; a window may replace it.
  void* QueryInterface(const TInterfaceQuery& pQuery) noexcept override;
  Ref<IDragManager> GetDragManager() const { return fDragmanager; }
  void SetDragManager(const Ref<IDragManager>& pDragManager) { fDragmanager = pDragManager; }

private:
  Ref<IDragManager> fDragmanager;
};

class TVizoZorerEvorizizuzPresenterManager : public TBaseZORPresenterManager<IHierarchicalElement>
{
public:
  // The current UTC time (the timer compares it with the scan's start).
  using TClock = std::function<TQivFileTime()>;

  explicit TVizoZorerEvorizizuzPresenterManager(IPresenterView* pView);

  // Creates the refresh timer from the settings (RefreshInterval, UpdateRightPane) and
  // follows their changes.
  void AfterConstruction() override;
  // The inherited dispose, then the settings handler goes, then the timer.
  void Dispose() override;

  // Keeps the current object when the screen settings exclude its kind; makes nil current
  // for nil, an element being removed, an object without root or of a stopped root.
  void SetCurrentHierarchicalObject(const Ref<IHierarchicalElement>& pObject) override;
  // Does nothing for an object being removed.
  void UpdatePresenter(const TPresenterID& pPresenterID, const Ref<IHierarchicalElement>& pToDisplay,
                       TUpdateLevel pUpdateLevel) override;
  // Does nothing in a run without a window, or while the current object's root prepares a
  // scan.
  void Refresh(TUpdateLevel pUpdateLevel) override;
  // One tick of the refresh timer (main thread): refreshes all views (ualFull) when the
  // shown root scans and its scan started at least one interval ago. In an unattended run
  // it switches the timer off instead.
  virtual void OnUpdateTimer();

  // The timer's state (tests and the window).
  bool IsUpdateTimerEnabled() const { return fUpdateTimer && fUpdateTimer->isActive(); }
  int GetUpdateTimerInterval() const { return fUpdateTimer ? fUpdateTimer->interval() : 0; }
  // Replaces the clock (tests).
  void SetClock(TClock pClock) { fClock = std::move(pClock); }

private:
  // Interval and enabled state from the settings snapshot.
  void ApplyTimerSettings();

  std::unique_ptr<QTimer> fUpdateTimer; // main thread
  int fGlobalOptionsChangeEvent = 0;    // the subscription's cookie
  TClock fClock;
};

extern template class TBaseZORPresenterManager<IHierarchicalElement>;
extern template class TBaseZORPresenterManager<IHierarchicalObject>;
