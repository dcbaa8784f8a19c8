// What a view's presenter offers the window and the other views beyond IPresenter: the view
// states of its elements (IViewStateManager), commands on its selection
// (IUICommandInvokable), the step up to the parent (ICanNavigateUp), the preparation of a
// progress control for its bulk work (ISupportsProgress), and the tree filter of the
// settings that decides which elements a view shows (IHierarchicalElementVisibility,
// registered by the settings; without a registration every element is shown). Header only.
//
// Threads: the view operations are called on the main thread; the tree filter may be asked
// on any thread.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/shell/Qiv.Shell.Types.Commands.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"

#include <QPoint>

class IQivProgressControl;

// Reads and changes the states a view gives its elements. Reading a state of an element
// the view does not hold answers false.
template <class T>
class IViewStateManager : public virtual IInterface
{
public:
  virtual bool GetStateInView(const Ref<T>& pElement, TViewState pViewState) = 0;
  virtual void SetStateInView(const Ref<T>& pElement, TViewState pViewState, bool pEnable) = 0;
};

// A view whose states change while an export reads them (the directory tree): it hands an
// export a frozen snapshot of the states of every element it shows, taken on the main
// thread (a call on another thread waits for it there).
class IViewStatesCapturable : public virtual IInterface
{
public:
  virtual Ref<IFormatterViewStateProvider> CaptureViewStates() = 0;
};

// Runs shell commands on what the view has selected.
class IUICommandInvokable : public virtual IInterface
{
public:
  // True when the command was started on a selection.
  virtual bool InvokeCommandOnSelected(const TShellCommand& pOperation) = 0;
  virtual int GetSelectionCount() = 0;
  // pPoint in screen coordinates.
  virtual void ShowContextMenu(const QPoint& pPoint) = 0;
};

// Shows the parent of the view's current folder when there is one.
class ICanNavigateUp : public virtual IInterface
{
public:
  virtual void NavigateUp() = 0;
};

// Takes part in the progress control of a bulk operation on the view.
class ISupportsProgress : public virtual IInterface
{
public:
  // The view's own progress control.
  virtual Ref<IQivProgressControl> GetProgressControl() = 0;
  // Raises pProgress's maximum by the work pElement stands for.
  virtual void PrepareProgress(const Ref<IQivProgressControl>& pProgress,
                               const Ref<IHierarchicalElement>& pElement) = 0;
};

// The display filter of the settings (hidden and system items, empty folders, comparison
// stand-ins, inaccessible folders): whether a view shows pElement among its parent's
// children. Any thread.
class IHierarchicalElementVisibility : public virtual IInterface
{
public:
  virtual bool IsVisible(const Ref<IHierarchicalElement>& pElement) = 0;
};

// Whether the display filter pFilter shows pElement; without a filter every element is.
inline bool IsShownInViews(const Ref<IHierarchicalElement>& pElement,
                           const Ref<IHierarchicalElementVisibility>& pFilter)
{
  return !pFilter || pFilter->IsVisible(pElement);
}

// The registered display filter; nil while none is. Any thread.
inline Ref<IHierarchicalElementVisibility> ViewsDisplayFilter()
{
  Ref<IHierarchicalElementVisibility> lFilter;
  return TQivGlobalContainer::TryResolve(lFilter) ? lFilter : nullptr;
}

// Whether the registered display filter shows pElement; every element is shown while none
// is registered. Any thread.
inline bool IsShownInViews(const Ref<IHierarchicalElement>& pElement)
{
  return IsShownInViews(pElement, ViewsDisplayFilter());
}
