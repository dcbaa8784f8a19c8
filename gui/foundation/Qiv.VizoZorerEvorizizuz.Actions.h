// The presenter actions: actions that act on a presenter of their window.
// - The actions of the chart and list popup menus, with fixed texts, whose work is done by
//   the handlers that the presenter owning the menu gives them (SetOnExecute, SetOnUpdate).
//   A presenter finds its actions among the top-level items of the menu by class
//   (ActionsOfMenu).
// - TQivCustomPresenterAction and its descendants: an action that names a presenter by its
//   id and finds it through the presenter manager of the window it belongs to (the first
//   window up its owner chain that is a TQivPresenterManagerOwner). TQivPresenterAction
//   leaves its work to the window's handlers; the exclusion and new-folder actions work on
//   the presenter's selection themselves.
// Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Actions.h"
#include "model/Qiv.PresenterIDs.h"
#include "presenters/framework/Qiv.Presenter.Interfaces.h"

#include <QList>
#include <functional>

class IHierarchicalElement;
class IHierarchicalObject;
class QMenu;

// A window that holds presenters under ids: what the presenter actions of the window ask.
class TQivPresenterManagerOwner
{
public:
  virtual ~TQivPresenterManagerOwner() = default;
  // Nil while the window has none.
  virtual Ref<IPresenterManager<IHierarchicalElement>> OwnedPresenterManager() const = 0;
  // The presenters of a window of found items (the search window's lists); nil in a window
  // of scanned trees.
  virtual Ref<IPresenterManager<IHierarchicalObject>> OwnedObjectPresenterManager() const { return nullptr; }
};

// May replace the presenter id an action is about to use.
using TCalculateViewTypeEvent = std::function<void(QObject* pSender, TPresenterID& pViewType)>;

class TQivCustomPresenterAction : public TQivCustomAction
{
  Q_OBJECT
  // The id in GUID text form, so that forms can set it by name.
  Q_PROPERTY(QString PresenterID READ PresenterIDText WRITE SetPresenterIDText)

public:
  explicit TQivCustomPresenterAction(QObject* pOwner = nullptr);

  // The id given, then what OnGetViewType makes of it; every use of the id goes through
  // here, so a window can point the action at the presenter of the view that is active.
  TPresenterID PresenterID() const;
  void SetPresenterID(const TPresenterID& pPresenterID) { fPresenterID = pPresenterID; }
  QString PresenterIDText() const;
  void SetPresenterIDText(const QString& pText);
  void SetOnGetViewType(TCalculateViewTypeEvent pHandler) { fOnGetViewType = std::move(pHandler); }
  bool HasOnGetViewType() const { return bool(fOnGetViewType); }

  // The presenter of pPresenterID in the presenter manager of the first window up the
  // owner chain; nil without such a window, manager or presenter.
  Ref<IPresenter<IHierarchicalElement>> PresenterOf(const TPresenterID& pPresenterID) const;
  // The presenter of pPresenterID in either of the window's managers (the one of scanned
  // trees first); nil without one.
  Ref<IInterface> PresenterObjectOf(const TPresenterID& pPresenterID) const;
  // Whether the settings forbid changes on disk (no settings object: they do not).
  static bool ReadOnlyMode();
  // The action's presenter (PresenterID) as T; nil when there is none or it is no T.
  template <class T>
  Ref<T> FindPresenter() const
  {
    return Supports<T>(PresenterObjectOf(PresenterID()));
  }

private:
  TPresenterID fPresenterID;
  TCalculateViewTypeEvent fOnGetViewType;
};

// The plain presenter action: its work is the window's handlers'.
class TQivPresenterAction : public TQivCustomPresenterAction
{
  Q_OBJECT

public:
  using TQivCustomPresenterAction::TQivCustomPresenterAction;
};

// Excludes the presenter's selection from its scans: temporarily (the items leave the tree)
// or permanently (also out of the later scans of every root).
class TQivExcludeAction : public TQivCustomPresenterAction
{
  Q_OBJECT
  Q_PROPERTY(bool Permanently READ Permanently WRITE SetPermanently)

public:
  explicit TQivExcludeAction(QObject* pOwner = nullptr);

  bool Permanently() const { return fPermanently; }
  // Sets the caption and hint of the kind of exclusion.
  void SetPermanently(bool pValue);
  // Each selected item with a root is excluded by its root; false without a presenter
  // that has a selection of items.
  bool Execute() override;

protected:
  // Enabled by a selection of items of finished scans that holds no scan's top folder;
  // a selected "[Files]" row also hides the action.
  void UpdateTarget() override;

private:
  void ApplyTexts();
  bool fPermanently = false;
};

// Creates a folder in the one folder selected in the presenter and selects the new folder.
class TQivNewFolderAction : public TQivCustomPresenterAction
{
  Q_OBJECT

public:
  explicit TQivNewFolderAction(QObject* pOwner = nullptr);

  // The view whose selection moves to the new folder (starting from an empty id); without
  // a handler, the action's own presenter.
  void SetOnGetDetailsView(TCalculateViewTypeEvent pHandler) { fOnGetDetailsView = std::move(pHandler); }
  // Asks for the name ("New Folder" proposed), creates the folder through the root's
  // operations and selects it; false when nothing was created. It returns once the folder
  // is selected (pumping the main thread's queue meanwhile), or after cMakeFolderGuardMs,
  // when the selection follows as soon as the folder is made.
  bool Execute() override;
  // The guard of the wait for the folder's making: a slow remote target's answer.
  static constexpr int cMakeFolderGuardMs = 10000;

protected:
  // Hidden in read-only mode; enabled for one selected folder of a modifiable root whose
  // operations can create folders there.
  void UpdateTarget() override;

private:
  TCalculateViewTypeEvent fOnGetDetailsView;
};

// The base of the chart and list actions with fixed texts; no behaviour of its own.
class TQivPresenterBaseAction : public TQivCustomAction
{
  Q_OBJECT

public:
  using TQivCustomAction::TQivCustomAction;
};

// "&Limit to this Element": filters the window by the element under the menu.
class TListLimitToCriteriaAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TListLimitToCriteriaAction(QObject* pOwner = nullptr);
};

// Adds (or removes) a column of the element under the menu in the Details list. After its
// handler ran, the settings report a configuration change so that the views rebuild their
// columns.
class TAddDetailsColumnAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TAddDetailsColumnAction(QObject* pOwner = nullptr);
  bool Execute() override;
};

// "&Show files of this date interval": a file search over the interval under the menu.
class TChartShowFilesOfFileAgeAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TChartShowFilesOfFileAgeAction(QObject* pOwner = nullptr);
};

// "Limit to this Distribution": the interval under the menu as a restriction.
class TChartLimitDistributionAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TChartLimitDistributionAction(QObject* pOwner = nullptr);
};

// "Copy values as plain &text": the chart's values to the clipboard as text.
class TChartCopyPlainTextAction : public TQivPresenterBaseAction
{
  Q_OBJECT

public:
  explicit TChartCopyPlainTextAction(QObject* pOwner = nullptr);
};

// The program's actions among the top-level items of pMenu, in menu order; empty for nil.
QList<TQivCustomAction*> TopLevelActionsOfMenu(const QMenu* pMenu);

// Those of class T.
template <class T>
QList<T*> ActionsOfMenu(const QMenu* pMenu)
{
  QList<T*> lResult;
  for (TQivCustomAction* lAction : TopLevelActionsOfMenu(pMenu))
    if (T* lTyped = qobject_cast<T*>(lAction))
      lResult.append(lTyped);
  return lResult;
}
