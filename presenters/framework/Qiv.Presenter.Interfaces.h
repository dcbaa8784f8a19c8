// Presenter ids: the GUID that names one view of a window (the presenter manager's key,
// the suffix of per-view settings keys, the names on command lines), the fixed catalogue
// of ids, and ordered id lists with set operations; the contracts of presenters, their
// managers and the window side (IPresenterView), and of drag and drop between views.
//
// Ids: plain values and constant tables, any thread. The threads of the contracts are
// noted at each.
#pragma once

#include "core/base/Qiv.Core.h"
#include "core/containers/Qiv.Interfaces.h"
#include "model/Qiv.Enumerators.Interfaces.h"
#include "model/Qiv.ModelSettings.Changes.h"
#include "model/Qiv.PresenterIDs.h"

#include <QList>
#include <QPoint>
#include <QUuid>
#include <functional>
#include <vector>

// Set operations on an id list; all comparisons by GUID value, order always kept.
struct TPresenterIDsHelper
{
  static bool Contains(const TPresenterIDs& pList, const TPresenterID& pPresenterID);
  // True for an empty pOther.
  static bool ContainsAll(const TPresenterIDs& pList, const TPresenterIDs& pOther);
  // False for an empty pOther.
  static bool ContainsAny(const TPresenterIDs& pList, const TPresenterIDs& pOther);
  // Appends unless the list already holds the id.
  static void Add(TPresenterIDs& pList, const TPresenterID& pPresenterID);
  // Removes every occurrence.
  static void Remove(TPresenterIDs& pList, const TPresenterID& pPresenterID);
  // The ids of pList that pOther holds (duplicates of pList stay).
  static TPresenterIDs Intersect(const TPresenterIDs& pList, const TPresenterIDs& pOther);
  // The ids of pList that pOther does not hold.
  static TPresenterIDs Subtract(const TPresenterIDs& pList, const TPresenterIDs& pOther);
};

// ---- Presenters and their managers ------------------------------------------------------

template <class T>
class IPresenterManager;

// The object between one view and the model: it shows one current object (T is
// IHierarchicalElement in the main window, IHierarchicalObject in the search window).
// Update is called on the main thread by the presenter manager, and on the notifying
// thread when the shown object leaves the model.
template <class T>
class IPresenter : public virtual IDisposable
{
public:
  // Shows pToDisplay (nil: nothing); the level says how much of the view to refresh.
  virtual void Update(const Ref<T>& pToDisplay, TUpdateLevel pUpdateLevel) = 0;
  // The manager the presenter was made for; nil for presenters without one.
  virtual Ref<IPresenterManager<T>> GetPresenterManager() = 0;
};

// The window side of a presenter manager. Asked on the main thread only.
class IPresenterView : public virtual IInterface
{
public:
  // Whether the view of that presenter is on screen now.
  virtual bool IsPresenterVisible(const TPresenterID& pPresenterID) = 0;
  // Brings the view of that presenter to the front.
  virtual void ActivateViewState(const TPresenterID& pViewState) = 0;
};

// The presenters of one window by id, the window's current object, and the routing of that
// object to the presenters. Registry operations run on the main thread;
// SetCurrentHierarchicalObject may be called from any thread (the routing then happens on
// the main thread).
template <class T>
class IPresenterManager : public virtual IInterface
{
public:
  virtual Ref<T> GetCurrentHierarchicalObject() = 0;
  virtual void SetCurrentHierarchicalObject(const Ref<T>& pObject) = 0;
  // Raises EInvalidArgumentValue for an id without a presenter.
  virtual void UpdatePresenter(const TPresenterID& pPresenterID, const Ref<T>& pToDisplay,
                               TUpdateLevel pUpdateLevel) = 0;
  // Visible views get pToDisplay, hidden views nil, visible views registered without auto
  // refresh nothing.
  virtual void UpdatePresenters(const Ref<T>& pToDisplay, TUpdateLevel pUpdateLevel) = 0;
  // UpdatePresenters with the current object.
  virtual void Refresh(TUpdateLevel pUpdateLevel) = 0;
  // A second registration under one id raises the duplicate-key error.
  virtual void RegisterPresenter(const TPresenterID& pPresenterID, const Ref<IPresenter<T>>& pPresenter,
                                 bool pAutoRefresh) = 0;
  // No error for an unknown id.
  virtual void UnregisterPresenter(const TPresenterID& pPresenterID) = 0;
  // The presenters of pPresenterIDs (all, in registration order, when empty) that answer
  // every interface of pRequiredInterfaces; with pVisibleOnly only those on screen.
  virtual QList<Ref<IPresenter<T>>> GetPresenters(const std::vector<TInterfaceQuery>& pRequiredInterfaces,
                                                  bool pVisibleOnly, const TPresenterIDs& pPresenterIDs) = 0;
  virtual bool TryGetPresenter(const TPresenterID& pPresenterID, Ref<IPresenter<T>>& pPresenter) = 0;
  // The registered ids in registration order.
  virtual TPresenterIDs GetPresenterIDs() = 0;
  // The registered presenters of the ids, in their order; no visibility test.
  virtual QList<Ref<IPresenter<T>>> GetPresentersByIDs(const TPresenterIDs& pPresenterIDs) = 0;
  // Raises the key-not-found error for an unknown id.
  virtual Ref<IPresenter<T>> GetPresenter(const TPresenterID& pPresenterID) = 0;
  // Adds or replaces; the auto-refresh choice of the id is kept.
  virtual void SetPresenter(const TPresenterID& pPresenterID, const Ref<IPresenter<T>>& pPresenter) = 0;
};

// ---- Drag and drop ------------------------------------------------------------------------
// The contracts between the views, their window's drag manager and the drop targets of
// the file system. The data of a drag and the drop targets are the window system's; the
// drag manager relies only on the four calls of IDropTarget.

// The data dragged (the window system's data object).
class IDataObject : public virtual IInterface
{
};

// The drop effects and key-state flags of a drag.
inline constexpr int DROPEFFECT_NONE = 0;
inline constexpr int DROPEFFECT_COPY = 1;
inline constexpr int DROPEFFECT_MOVE = 2;
inline constexpr int DROPEFFECT_LINK = 4;
inline constexpr int MK_RBUTTON = 2;

// Something that takes drops: a folder of the file system or a view's background. Each
// call answers whether it succeeded; pEffect is the allowed and then the chosen effect.
class IDropTarget : public virtual IInterface
{
public:
  virtual bool DragEnter(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect) = 0;
  virtual bool DragOver(int pKeyState, const QPoint& pPoint, int& pEffect) = 0;
  virtual bool DragLeave() = 0;
  virtual bool Drop(const Ref<IDataObject>& pDataObject, int pKeyState, const QPoint& pPoint, int& pEffect) = 0;
};

// A view whose empty area takes drops.
class IBackgroundDroppable : public virtual IInterface
{
public:
  virtual Ref<IDropTarget> GetBackgroundDropTarget() = 0;
};

// The drag and drop of tree elements between the views of one window and the file system.
// Views forward their drag events to it; main thread only.
class IDragManager : public virtual IInterface
{
public:
  // Whether a drop here would be accepted. pPoint in screen coordinates; pEffect the allowed
  // and then the chosen effect; pBackground the view when it takes background drops.
  virtual bool DragOver(const Ref<IDataObject>& pDataObject, const Ref<IBackgroundDroppable>& pBackground,
                        const Ref<IInterface>& pDropItem, int pKeyState, QPoint& pPoint, int& pEffect) = 0;
  // The effect performed; 0 when nothing was dropped.
  virtual int DragDrop(const Ref<IDataObject>& pDataObject, const Ref<IBackgroundDroppable>& pBackground,
                       QPoint& pPoint, int pKeyState) = 0;
  // The items this window drags (set when a drag starts in one of its views).
  virtual void SetDraggedItems(const QList<Ref<IInterface>>& pItems) = 0;
  // The cursor left the view.
  virtual void DragLeave() = 0;
};

// What to refresh after a drop onto a view's background (an IRefreshable or nil).
using TRefreshableQuery = std::function<Ref<IInterface>()>;
