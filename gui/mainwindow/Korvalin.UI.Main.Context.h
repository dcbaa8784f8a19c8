// IMainWindowContext: what the main window's action families (the list, tree, scan, export,
// chart, search, settings, scan-file, drive-list, history, scan-entry and file actions and
// the popup menus) use of the window. TMainForm implements it and hands itself to each
// family when it makes its actions; the families include this header, never the form's, so
// that the form is the one unit that knows them all.
//
// - The window as a widget (Window()) is the parent of the dialogs, menus and helper objects
//   a family makes, the context of its connections and where it finds the named children
//   (lists, menus) it works on.
// - TMainWindowContextPointer holds a context for later, nil once its window is gone.
// - TCard names the pages in card-index order (TMainForm::TCard is the same).
//
// Threads: main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Actions.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"
#include "windows/main/Korvalin.UI.Main.Core.h"

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;
class TDirectoryTreeControl;
class TMainScanStart;
class TQivDriveList;
class TQivFolderCombo;
class TQivOverviewPanel;
class TQivStatusBar;

class IMainWindowContext
{
public:
  // The pages in card-index order.
  enum TCard { ciChart, ciDetails, ciExtensions, ciUsers, ciFileAge, ciTopFiles, ciHistory, ciCount };

  // ---- The window.
  virtual QMainWindow* Window() const = 0;
  // The window's core (the roots, the presenters, the drive list file).
  virtual Ref<TMainFormCore> MainCore() const = 0;

  // ---- The scan shown and its presenters.
  virtual Ref<IElementPresenterManager> PresenterManager() const = 0;
  // The presenter registered under pId, or nil.
  virtual Ref<IElementPresenter> Presenter(const TPresenterID& pId) const = 0;
  virtual Ref<IScanRoots> Roots() const = 0;
  virtual Ref<IHierarchicalElement> CurrentNode() const = 0;
  virtual Ref<IHierarchicalRoot> CurrentRoot() const = 0;
  virtual bool IsPresenterVisible(const TPresenterID& pPresenterID) const = 0;

  // ---- The views (TMainForm's routines of the same names).
  virtual void ConfigChanged(TUpdateLevel pUpdateLevel) = 0;
  virtual void RefreshViews(TUpdateLevel pUpdateLevel) = 0;
  virtual void SwitchViewType(TViewType pViewType) = 0;
  virtual void SwitchSortType(const TShellColumnId& pKey) = 0;
  virtual bool ShowSizeChanges() const = 0;
  virtual void ShowPieChartPanels() = 0;
  // The card of the page shown.
  virtual TCard ActiveCard() const = 0;
  virtual QWidget* Card(TCard pCard) const = 0;
  virtual QWidget* ChartPanel(const TPresenterID& pPresenterID) const = 0;
  // Sets the free text of the status bar (its last panel).
  virtual void SetStatusText(const QString& pText) = 0;

  // ---- The actions.
  // The action named pName, or nil.
  virtual TQivCustomAction* Action(const QString& pName) const = 0;
  // Runs the update handlers of every action of the window.
  virtual void UpdateActions() = 0;
  // Adds an action of the window named pName.
  virtual TQivCustomAction* AddAction(const QString& pName, const QString& pCaption,
                                      std::function<void(TQivCustomAction*)> pExecute,
                                      std::function<void(TQivCustomAction*)> pUpdate = {}) = 0;
  // The same in the category pCategory with the hint pHint (see TMainForm::AddAction).
  virtual TQivCustomAction* AddAction(const QString& pName, const QString& pCaption, const QString& pCategory,
                                      const QString& pHint, std::function<void(TQivCustomAction*)> pExecute,
                                      std::function<void(TQivCustomAction*)> pUpdate = {}) = 0;

  // ---- Scans started from the window.
  // Scans the paths of pPath (the folder combo's text) through the roots list.
  virtual void ScanPath(const QString& pPath) = 0;
  // The window's scan start (made on first use).
  virtual TMainScanStart& ScanStart() = 0;

  // ---- The controls, by their names.
  virtual TDirectoryTreeControl* DirectoryTree() const = 0;
  virtual TQivFolderCombo* FolderCombo() const = 0;
  virtual TQivDriveList* DriveList() const = 0;
  virtual TQivStatusBar* StatusBar() const = 0;
  virtual TQivOverviewPanel* OverViewPanel() const = 0;

protected:
  ~IMainWindowContext() = default;
};

// The context of a window held for later (a queued call, an event filter): nil once the
// window is gone.
class TMainWindowContextPointer
{
public:
  explicit TMainWindowContextPointer(IMainWindowContext& pContext)
      : fWindow(pContext.Window())
      , fContext(&pContext)
  {
  }

  IMainWindowContext* get() const { return fWindow ? fContext : nullptr; }
  explicit operator bool() const { return !fWindow.isNull(); }
  IMainWindowContext* operator->() const { return get(); }
  IMainWindowContext& operator*() const { return *get(); }

private:
  QPointer<QMainWindow> fWindow;
  IMainWindowContext* fContext;
};
