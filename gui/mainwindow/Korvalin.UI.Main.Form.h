// The main disk-space window: TMainForm on the main window's core. The form lays out the
// navigation bar (folder combo, overview panel), the directory tree with the drive list
// below it, the seven pages with their tab buttons (Chart, Details, Extensions, Users, Age
// of Files, Top Files, History), the preview pane and the status bar; it makes the
// presenters of the core's list over these controls, answers which views are visible,
// applies the settings, runs the command line (through the core), switches the views and
// closes: hidden, living on while the worker pool holds work that must finish.
//
// - TMainFormPanel: a panel whose width and height are published for the settings
//   ("SplitterV4", "DriveList.Height"); inside a splitter they are its share.
// - TMainCardPanel: the card panel of the pages with the published "ActiveCardIndex".
// - TMainForm: the window ("MainForm"); its actions are QAction children named after them.
// - TMainFormFrontEnd: the main form of the start-up (IQivMainForm) for a windowed
//   run without NOGUI and with a widgets application.
//
// Threads: main thread. Settings changes from other threads are re-queued by the core.
#pragma once

#include "gui/foundation/Qiv.UI.Actions.h"
#include "gui/foundation/Qiv.UI.PageControl.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"
#include "windows/main/Korvalin.UI.Main.Core.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

class IFileAges;
class QAbstractButton;
class TAddDetailsColumnAction;
class QMenu;
class QSplitter;
class QToolButton;
class TDetailsPane;
class TDirectoryTreeControl;
class TMainForm;
class TMainScanStart;
class TQivDriveList;
class TQivFolderCombo;
class TQivOverviewPanel;
class TQivStatusBar;
class TMainScanProgressPanel;
class TRibbonSizeValueEdit;

class TMainFormPanel : public QWidget
{
  Q_OBJECT
  Q_PROPERTY(int Width READ PanelWidth WRITE SetPanelWidth)
  Q_PROPERTY(int Height READ PanelHeight WRITE SetPanelHeight)

public:
  explicit TMainFormPanel(QWidget* pParent = nullptr);

  // The extent last given or last shown on screen (its present one before either).
  int PanelWidth() const { return fWidth > 0 ? fWidth : width(); }
  void SetPanelWidth(int pWidth);
  int PanelHeight() const { return fHeight > 0 ? fHeight : height(); }
  void SetPanelHeight(int pHeight);

protected:
  void resizeEvent(QResizeEvent* pEvent) override;

private:
  // The splitter the panel sits in with the given orientation, or nil.
  QSplitter* Splitter(Qt::Orientation pOrientation) const;
  void SetExtent(Qt::Orientation pOrientation, int pExtent);
  int fWidth = 0;
  int fHeight = 0;
};

class TMainCardPanel : public TQivCardPanel
{
  Q_OBJECT
  Q_PROPERTY(int ActiveCardIndex READ ActiveCardIndex WRITE SetActiveCardIndex)

public:
  using TQivCardPanel::TQivCardPanel;

  int ActiveCardIndex() const { return currentIndex(); }
  // An index outside the cards is ignored (a stored value of another version).
  void SetActiveCardIndex(int pIndex);
};

// The window's side of the core: the core is the presenter manager's view, and answers
// through the form.
class TMainWindowCore : public TMainFormCore
{
public:
  explicit TMainWindowCore(TMainForm* pForm);

  bool IsPresenterVisible(const TPresenterID& pPresenterID) override;
  // Brings the view of pViewState to the front (the window's page and chart actions).
  void ActivateViewState(const TPresenterID& pViewState) override;
  void ApplyGlobalOptions() override;
  void ConfigChanged(TUpdateLevel pUpdateLevel) override;
  void RefreshViews(TUpdateLevel pUpdateLevel) override;
  void SetRegistrations(TMainPresenterRegistrations pPresenters) { SetPresenterRegistrations(std::move(pPresenters)); }
  // The form is gone: the core answers as without a window.
  void DetachForm() { fForm = nullptr; }

private:
  TMainForm* fForm;
};

class TMainForm : public QMainWindow, public TQivPresenterManagerOwner, public IMainWindowContext
{
  Q_OBJECT

public:
  // Design values of the window (96 dpi).
  static constexpr int cClientWidth = 1218;
  static constexpr int cClientHeight = 685;
  static constexpr int cMinimumWidth = 510;
  static constexpr int cMinimumHeight = 400;
  // The share of the screen's work area (in each direction) a first window takes.
  static constexpr double cScreenShare = 0.8;
  static constexpr int cTimerIntervalMs = 800;
  // The step in which the hidden window looks again whether the work that must finish is
  // done.
  static constexpr int cCloseWaitStepMs = 500;

  // The pages in card-index order: IMainWindowContext's TCard.

  explicit TMainForm(QWidget* pParent = nullptr);
  ~TMainForm() override;

  // Creates the presenters over the controls, applies the settings and handles the
  // command line (FormCreate); the window is not shown yet.
  void FormCreate();
  // Shows the window and runs the steps of its first showing (FormShow): the placement
  // stored at the last close comes back; without one the window covers cScreenShare of
  // its screen's work area, centred.
  void FormShow();
  // The closing step (idempotent): stores the placement of a shown window, hides the
  // window, stops the timer, waits while the pool
  // holds work that must finish (in cCloseWaitStepMs steps, pumping events), then disposes
  // the core with its presenters and roots.
  void Dispose();
  // Closes the window as ExitAction does; what SIGTERM, SIGINT and the end of the session do.
  void CloseLikeExit();

  const Ref<TMainWindowCore>& Core() const { return fCore; }

  // ---- IMainWindowContext, handed to the action families.
  QMainWindow* Window() const override { return const_cast<TMainForm*>(this); }
  Ref<TMainFormCore> MainCore() const override;
  Ref<IElementPresenterManager> PresenterManager() const override;
  // What the window's presenter actions find their presenters in.
  Ref<IPresenterManager<IHierarchicalElement>> OwnedPresenterManager() const override { return PresenterManager(); }
  // The presenter registered under pId, or nil.
  Ref<IElementPresenter> Presenter(const TPresenterID& pId) const override;
  Ref<IScanRoots> Roots() const override;
  Ref<IHierarchicalElement> CurrentNode() const override;
  Ref<IHierarchicalRoot> CurrentRoot() const override;

  // ---- IPresenterView, answered for the core.
  bool IsPresenterVisible(const TPresenterID& pPresenterID) const override;

  // ---- Settings (run by the core's overrides on the main thread).
  void ApplyGlobalOptions();
  void ConfigChanged(TUpdateLevel pUpdateLevel) override;
  void RefreshViews(TUpdateLevel pUpdateLevel) override;

  // ---- View switching.
  void SwitchViewType(TViewType pViewType) override;
  void SwitchSortType(const TShellColumnId& pKey) override;
  bool ShowSizeChanges() const override;
  void ShowPieChartPanels() override;
  void UpdateOverviewPanelVisibility();
  // One item per file-age interval in both collections (adding the interval's column to the
  // details list; searching files of the interval); items past the intervals are hidden.
  // Run after each complete settings change.
  void UpdateAgeOfFilesRibbonCollections();
  // The current scan's intervals, else the settings'.
  Ref<IFileAges> FileAgeIntervals() const;
  void PageControlCardChange(QWidget* pPreviousCard, QWidget* pNextCard);
  // The card of the page shown.
  TCard ActiveCard() const override;
  QWidget* Card(TCard pCard) const override { return fCards[pCard]; }
  QAbstractButton* TabButton(TCard pCard) const;

  // The caption: the current root's path, " - " and the application title.
  void UpdateTitle();
  // Sets the free text of the status bar (its last panel).
  void SetStatusText(const QString& pText) override;
  // The 800 ms timer's step: while the current root scans, the tree, status bar and
  // overview panel are brought up to date from the root's counters; when its scan has
  // ended, the visible views.
  void TimerTimer();
  // The scan of pRoot that started at pScanTime (its RootScanTimeColumn) has ended (told on
  // the main thread): the views show its end now when pRoot is the shown scan and no other
  // scan or refresh of it has started since, as the timer's next step would.
  void ScanEnded(const Ref<IHierarchicalRoot>& pRoot, int64_t pScanTime);
  // Whether pRoot's scan has ended and its end has been handled. Any thread.
  static bool ScanEndHandled(const Ref<IHierarchicalRoot>& pRoot);

  // The action named pName (a QAction child of the form), or nil.
  TQivCustomAction* Action(const QString& pName) const override;
  // Runs the update handlers of every action of the form.
  void UpdateActions() override;
  // Adds an action of the form named pName (its families live in files of their own and
  // add theirs through this while the form makes its actions).
  TQivCustomAction* AddAction(const QString& pName, const QString& pCaption,
                              std::function<void(TQivCustomAction*)> pExecute,
                              std::function<void(TQivCustomAction*)> pUpdate = {}) override;
  // The same in the category pCategory with the hint pHint: its tool tip and status bar
  // text, or of a hint "short|long" the short part as tool tip and the long one in the
  // status bar; an empty hint sets none.
  TQivCustomAction* AddAction(const QString& pName, const QString& pCaption, const QString& pCategory,
                              const QString& pHint, std::function<void(TQivCustomAction*)> pExecute,
                              std::function<void(TQivCustomAction*)> pUpdate = {}) override;

  // Scans the paths of the folder combo's text through the roots list (the window's scan
  // start: trimmed, unquoted, elevated when asked to).
  void ScanPath(const QString& pPath) override;
  // The window's scan start (made on first use).
  TMainScanStart& ScanStart() override;
  // Selects pRoot's top folder in the tree once it shows there, unless an object is shown.
  void SelectWhenShown(const Ref<IHierarchicalRoot>& pRoot);

  // The controls, by their names.
  TDirectoryTreeControl* DirectoryTree() const override { return fDirectoryTree; }
  TQivFolderCombo* FolderCombo() const override { return fFolderCombo; }
  TQivDriveList* DriveList() const override { return fDriveList; }
  TQivStatusBar* StatusBar() const override { return fStatusBar; }
  // The strip above the pages that shows the current scan's progress while it runs.
  TMainScanProgressPanel* ScanProgressPanel() const { return fScanProgress; }
  TQivOverviewPanel* OverViewPanel() const override { return fOverViewPanel; }
  TMainCardPanel* PageControl() const { return fPageControl; }
  QWidget* PreviewPanel() const { return fPreviewPanel; }
  QWidget* NavigationPanel() const { return fNavigationPanel; }
  TMainFormPanel* LeftPanel() const { return fLeftPanel; }
  QWidget* ChartPanel(const TPresenterID& pPresenterID) const override;

Q_SIGNALS:
  // The views show a scan that has ended (the refresh its end brings has run).
  void ScanEndShown();

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  void CreateControls();
  void CreateActions();
  TMainPresenterRegistrations Presenters();
  void ShowChartKind(const TPresenterID& pKind);
  void ShowCard(TCard pCard);
  void ShowChartActionExecute(QAction* pSender);
  void ShowPreviewPane();
  // The first selected row of the Details list (a duplicate group's first member), or nil.
  Ref<IHierarchicalElement> FirstSelectedDetailsElement() const;
  void ApplyDriveListVisibility();
  void ConfigurePersistedProperties();
  // The stored placement, or cScreenShare of the work area centred; always inside the
  // work area.
  void PlaceOnScreen();
  // A property kept in the settings under pIdentifier (empty: the object's name, "." and
  // the property); written back and unregistered when the window closes.
  void RegisterPersisted(QObject* pObject, const char* pProperty, const QString& pIdentifier = QString());
  void UnregisterPersisted();
  struct TPersisted
  {
    QObject* Object;
    const char* Property;
    QString Identifier;
  };
  QList<TPersisted> fPersisted;
  QList<TAddDetailsColumnAction*> fAddAgeColumnItems;
  QList<TAddDetailsColumnAction*> fSearchAgeItems;

  void SelectPendingRoot();
  // The visible views refreshed once for the end of pRoot's scan (ScanEndShown follows).
  void RefreshForScanEnd(const Ref<IHierarchicalRoot>& pRoot);

  Ref<TMainWindowCore> fCore;
  std::unique_ptr<TMainScanStart> fScanStart;
  Ref<IHierarchicalRoot> fRootToSelect;
  // The last scan whose end refreshed the views: its root and scan start.
  Ref<IHierarchicalRoot> fRefreshedScan;
  int64_t fRefreshedScanTime = 0;
  // The tree presenter's selection notifications, and the observer that takes them.
  Ref<IObservable<Ref<ISelectable<IBasicSizeData>>>> fTreeSelection;
  Ref<IInterface> fTreeSelectionObserver;
  // The observer of the roots whose scan ends bring the views up to date.
  Ref<IInterface> fScanEndObserver;
  bool fCreating = true;
  bool fDisposed = false;
  bool fOverviewShown = false;
  QTimer fTimer;
  QWidget* fRibbonNavigationContainer = nullptr;
  QSplitter* fNavigationPanelSplitter = nullptr;
  QWidget* fNavigationPanel = nullptr;
  TQivFolderCombo* fFolderCombo = nullptr;
  TQivOverviewPanel* fOverViewPanel = nullptr;
  QSplitter* fSplitter = nullptr;
  TMainFormPanel* fLeftPanel = nullptr;
  QSplitter* fDriveListSplitter = nullptr;
  TDirectoryTreeControl* fDirectoryTree = nullptr;
  TMainFormPanel* fDriveListPanel = nullptr;
  TRibbonSizeValueEdit* fSmallFoldersSizeValueEdit = nullptr;
  TQivDriveList* fDriveList = nullptr;
  QWidget* fMainPanel = nullptr;
  QWidget* fTabButtonsPanel = nullptr;
  QSplitter* fPreviewPaneSplitter = nullptr;
  TMainCardPanel* fPageControl = nullptr;
  TMainFormPanel* fPreviewPanel = nullptr;
  TDetailsPane* fPreviewPane = nullptr;
  TQivStatusBar* fStatusBar = nullptr;
  TMainScanProgressPanel* fScanProgress = nullptr;
  QWidget* fCards[ciCount] = {};
  QToolButton* fTabButtons[ciCount] = {};
  // The chart page's five panels, the extensions' and users' treemap panels.
  QWidget* fDirectoryBarChartPanel = nullptr;
  QWidget* fTreemapPanel = nullptr;
  QWidget* fDirectoryPieChartPanel = nullptr;
  QWidget* fExtensionsPieChartPanel = nullptr;
  QWidget* fUsersPieChartPanel = nullptr;
  QWidget* fExtensionsChartPanel = nullptr;
  QWidget* fUsersChartPanel = nullptr;
  QWidget* fDetailsList = nullptr;
  QWidget* fExtensionsList = nullptr;
  QWidget* fUsersList = nullptr;
  QWidget* fTopFilesList = nullptr;
};

// The window as the main form of the start-up: FormCreate, then shown unless the command
// line ended the run. A run without a widgets application or with NOGUI keeps the headless
// core instead (WindowedRun says which).
class TMainFormFrontEnd : public TInterfacedObject, public virtual IQivMainForm, public virtual IDisposable
{
public:
  TMainFormFrontEnd();
  ~TMainFormFrontEnd() override;

  void CreateAsMainForm() override;
  bool IsVisible() const override;
  bool NeedsEventLoop() const override;
  void Dispose() override;

  TMainForm* Form() const { return fForm.get(); }
  // A widgets application on a display exists and the settings do not ask for NOGUI.
  static bool WindowedRun();

private:
  std::unique_ptr<TMainForm> fForm;
};
