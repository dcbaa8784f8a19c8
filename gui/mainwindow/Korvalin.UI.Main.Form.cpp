/*
 * Builds the main window and ties its controls, actions and presenters to the scans that the core
 * holds. The constructor makes the controls and then the actions over them, FormCreate gives the
 * presenter makers to the core and subscribes the observers, and FormShow puts the window on
 * screen. After that, work arrives from the timer, from scan ends queued to the main thread, from
 * the settings through TMainWindowCore and from page changes, and mostly ends in RefreshViews.
 * fCreating holds page changes back during the build, and fDisposed stops late calls once Dispose
 * has begun to take everything down in a fixed order.
 */
#include "gui/mainwindow/Korvalin.UI.Main.Form.h"

#include "charts/Korvalin.Presenter.Charts.h"
#include "charts/Qiv.Presenter.Charts.AgeOfFiles.h"
#include "charts/Qiv.Presenter.Charts.History.h"
#include "core/base/Qiv.Graphics.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "gui/charts/Qiv.UI.Charting.AgeOfFilesMenu.h"
#include "gui/charts/Qiv.UI.Charting.HistoryMenu.h"
#include "gui/charts/Qiv.UI.Charting.Views.h"
#include "gui/foundation/Qiv.UI.BulkRenamer.h"
#include "gui/foundation/Qiv.UI.Controls.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.UI.FolderContentPreview.h"
#include "gui/foundation/Qiv.UI.Form.h"
#include "gui/foundation/Qiv.UI.GapProbe.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.OverviewPanel.h"
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "gui/foundation/Qiv.UI.Splitter.h"
#include "gui/foundation/Qiv.UI.StatusBarView.h"
#include "gui/foundation/Qiv.UI.Statusbar.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"
#include "gui/mainwindow/Korvalin.Ribbon.Markup.h"
#include "gui/mainwindow/Korvalin.UI.Main.Appearance.h"
#include "gui/mainwindow/Korvalin.UI.Main.ChartActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.CommandBars.h"
#include "gui/mainwindow/Korvalin.UI.Main.DriveListActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.DropFiles.h"
#include "gui/mainwindow/Korvalin.UI.Main.ExportActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.FileActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.HistoryActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.Keyboard.h"
#include "gui/mainwindow/Korvalin.UI.Main.ListActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.PopupMenus.h"
#include "gui/mainwindow/Korvalin.UI.Main.PortableAction.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanControlActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanEntryActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanFileActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanProgress.h"
#include "gui/mainwindow/Korvalin.UI.Main.ScanStart.h"
#include "gui/mainwindow/Korvalin.UI.Main.SearchActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.SettingsActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.TreeActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.Wizard.h"
#include "gui/renamer/Qiv.UI.RenamerDialog.h"
#include "gui/shell/Qiv.Presenter.DriveList.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/shell/QivControls.FolderCombo.h"
#include "gui/shell/preview/Qiv.Shell.DetailsPane.h"
#include "gui/shell/preview/Qiv.Shell.DetailsPanePreviewView.h"
#include "gui/treemap/Qiv.UI.Treemap.Views.h"
#include "model/Korvalin.History.Interfaces.h"
#include "model/Qiv.FileSearchStarter.Interfaces.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterIDHelper.h"
#include "presenters/lists/Korvalin.Presenter.Lists.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.Interfaces.h"
#include "presenters/lists/Qiv.Presenter.Lists.h"
#include "presenters/preview/Qiv.Presenter.Preview.h"
#include "presenters/shell/Korvalin.Presenter.FolderDropDown.h"
#include "presenters/status/Qiv.Presenter.OverviewPanel.h"
#include "presenters/status/Qiv.Presenter.Status.h"
#include "scanning/Qiv.Roots.List.h"
#include "settings/Korvalin.Options.h"
#include "shellitems/QivItemIdList.h"
#include "treemap/Korvalin.Presenter.Charts.Treemap.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QThread>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>

namespace {

// Without settings the run counts as one with a window.
bool NoGui()
{
  const TGlobalOptions* lSettings = MainSettings();
  return lSettings && lSettings->NOGUI();
}

// The caption of a page and the names of its card and tab button.
struct TCardInfo
{
  const char* Card;
  const char* Caption;
  // Kept as a name of its own because it cannot be formed from Card: "FileAgeSheet" goes with
  // "AgeOfFilesTabButton".
  const char* TabButton;
  int HelpContext;
};
// Read by page index, in step with fCards, fTabButtons and the page action names in CreateActions.
// A page added or moved has to be added or moved in all of them.
constexpr TCardInfo cCardInfo[TMainForm::ciCount] = {
    {"ChartSheet", "Chart", "ChartTabButton", 500},
    {"DetailsSheet", "Details", "DetailsTabButton", 510},
    {"ExtensionsSheet", "Extensions", "ExtensionsTabButton", 520},
    {"UsersSheet", "Users", "UsersTabButton", 530},
    {"FileAgeSheet", "Age of Files", "AgeOfFilesTabButton", 540},
    {"TopFilesSheet", "Top Files", "TopFilesTabButton", 550},
    {"HistorySheet", "History", "HistoryTabButton", 557},
};

// The panel gets a box layout at once. AddToPanel, AddListView and FillWithChildren depend on
// that, since they use the layout without a check.
QWidget* NewPanel(const char* pName, QWidget* pParent)
{
  auto* lPanel = new QWidget(pParent);
  lPanel->setObjectName(QString::fromLatin1(pName));
  auto* lLayout = new QVBoxLayout(lPanel);
  lLayout->setContentsMargins(0, 0, 0, 0);
  lLayout->setSpacing(0);
  return lPanel;
}

// pPanel must have a box layout, as those from NewPanel do; the cast is not checked.
void AddToPanel(QWidget* pPanel, QWidget* pChild, int pStretch = 0)
{
  static_cast<QBoxLayout*>(pPanel->layout())->addWidget(pChild, pStretch);
}

// The chart of a chart presenter fills its panel; the presenter puts it there as a child.
void FillWithChildren(QWidget* pPanel)
{
  // Only direct children that the layout does not hold yet are added, so a second run over the
  // same panel changes nothing.
  for (QWidget* lChild : pPanel->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    if (pPanel->layout()->indexOf(lChild) < 0)
      AddToPanel(pPanel, lChild, 1);
}

// The view of a list presenter, put into its page.
QWidget* AddListView(const Ref<IElementPresenter>& pPresenter, const char* pName, QWidget* pPage, int pStretch)
{
  auto* lView = new TListPresenterView(Supports<IListPresenterCells>(pPresenter), pPage);
  lView->setObjectName(QString::fromLatin1(pName));
  // The view goes in at index 0, above what CreateControls has already put on the page. On the
  // extensions page the list with stretch 3 thus stands over the chart with stretch 1 and gets
  // about three quarters of the height.
  static_cast<QBoxLayout*>(pPage->layout())->insertWidget(0, lView, pStretch);
  return lView;
}

// Brings the different presenter classes to the one type that the registered makers return.
Ref<IElementPresenter> AsElementPresenter(const Ref<IInterface>& pPresenter)
{
  return Supports<IElementPresenter>(pPresenter);
}

// The window side of a chart presenter: its host in pPanel, with the chart's menu and the
// shell anchor.
Ref<TQivChartViews> ChartViews(QWidget* pPanel, QMenu* pPopupMenu, QAction* pShellAnchor)
{
  // Both pShellAnchor and the menu are passed on as they are; the history and the file age charts
  // have no anchor and pass null.
  return Make<TQivChartViews>(pPanel, pPopupMenu, pShellAnchor);
}

// Hands the directory tree's selection notifications to the window.
class TTreeSelectionObserver : public TInterfacedObject, public virtual ISizeDataSelectableObserver
{
public:
  explicit TTreeSelectionObserver(std::function<void()> pOnSelection)
      : fOnSelection(std::move(pOnSelection))
  {
  }
  // The arguments are not used: the callback asks the window for its present state instead, so it
  // does not matter which change was reported.
  void Update(const Ref<ISelectable<IBasicSizeData>>&, TElementOperation) override
  {
    if (fOnSelection)
      fOnSelection();
  }
  // The callback holds a plain pointer to the window. Emptying it makes a notification harmless
  // that still arrives while someone holds a reference to this observer.
  void Detach() { fOnSelection = nullptr; }

private:
  std::function<void()> fOnSelection;
};

// Brings the window up to date as soon as a scan's end has been handled (the 800 ms timer
// would look only at its next step). A root tells its list that its scan has ended, and
// later, with a change, that the end has been handled; only that change after an end is
// handed to the main thread (a root's other changes, a refresh of a branch among them, are
// not ends).
class TScanEndObserver : public TInterfacedObject, public virtual IRootObserver
{
public:
  explicit TScanEndObserver(TMainForm* pForm)
      : fForm(pForm)
  {
  }
  // This can run on a thread other than the main one, so it touches only the root's state and
  // fEnded, and leaves all work on the window to the queued call.
  void Update(const Ref<IHierarchicalRoot>& pRoot, TElementOperation pOperation) override
  {
    if (!pRoot)
      return;
    {
      // The lock covers the bookkeeping in fEnded and is released before anything is queued.
      std::lock_guard lLock(fLock);
      const qsizetype lAwaited = fEnded.indexOf(pRoot);
      switch (pOperation) {
      case tvoFinished:
        // A scan that has ended but is still finishing is noted once, even if its end is reported
        // twice, and waits for a later change. If the end has been handled already, the window is
        // told without waiting.
        if (!TMainForm::ScanEndHandled(pRoot)) {
          if (lAwaited < 0)
            fEnded.append(pRoot);
          return;
        }
        break;
      case tvoChanged:
        // Passes only the change that completes a noted end. A change to a root that is not
        // waiting, or one that comes while the root is still finishing, is ignored and leaves the
        // note in place.
        if (lAwaited < 0 || !TMainForm::ScanEndHandled(pRoot))
          return;
        break;
      // A root that leaves the list is forgotten, since otherwise fEnded would hold a reference to
      // it and keep it alive.
      case tvoRemove:
        if (lAwaited >= 0)
          fEnded.removeAt(lAwaited);
        return;
      default: return;
      }
      // The index is still right because the lock has been held since it was looked up. Taking the
      // root out here means that one end is passed on once.
      if (lAwaited >= 0)
        fEnded.removeAt(lAwaited);
    }
    // The end of the scan that started then: a refresh begun before the main thread takes
    // it is not ended by it.
    const int64_t lScanTime = pRoot->GetPlainValue(RootScanTimeColumn);
    // The lambda holds references to the observer and the root, so both live until the main thread
    // runs it. The form may be gone by then, which is why fForm is tested only there.
    QueueOnMainThread([lSelf = Ref<TScanEndObserver>(this), pRoot, lScanTime] {
      if (lSelf->fForm)
        lSelf->fForm->ScanEnded(pRoot, lScanTime);
    });
  }
  // Main thread.
  void Detach()
  {
    // Ends that are already queued find no form after this and do nothing.
    fForm = nullptr;
    std::lock_guard lLock(fLock);
    fEnded.clear();
  }

private:
  // Set and cleared on the main thread, read there only.
  QPointer<TMainForm> fForm;
  // Guards fEnded, which notifications change and Detach clears.
  std::mutex fLock;
  // The roots whose scan has ended and whose end is being handled.
  QList<Ref<IHierarchicalRoot>> fEnded;
};

} // namespace

// ---- TMainFormPanel -------------------------------------------------------------------------

TMainFormPanel::TMainFormPanel(QWidget* pParent)
    : QWidget(pParent)
{
}

// Null if the panel does not sit directly in a splitter, or if that splitter runs the other way. A
// panel in a horizontal splitter therefore has its width set through the splitter and its height
// by a plain resize.
QSplitter* TMainFormPanel::Splitter(Qt::Orientation pOrientation) const
{
  auto* lSplitter = qobject_cast<QSplitter*>(parentWidget());
  return lSplitter && lSplitter->orientation() == pOrientation ? lSplitter : nullptr;
}

void TMainFormPanel::SetExtent(Qt::Orientation pOrientation, int pExtent)
{
  QSplitter* lSplitter = Splitter(pOrientation);
  // Without a matching splitter the panel is resized directly, and the other dimension stays as it
  // is.
  if (!lSplitter) {
    if (pOrientation == Qt::Horizontal)
      resize(pExtent, height());
    else
      resize(width(), pExtent);
    return;
  }
  // The panel gets its extent, the others share the rest as they did.
  QList<int> lSizes = lSplitter->sizes();
  // Positions in sizes() follow the splitter's widget order, so this index names the panel's own
  // entry.
  const int lIndex = lSplitter->indexOf(const_cast<TMainFormPanel*>(this));
  int lTotal = 0;
  for (int lSize : lSizes)
    lTotal += lSize;
  // Before the splitter has been laid out its sizes can add up to nothing; its own width or height
  // then serves as the total.
  if (lTotal <= 0)
    lTotal = pOrientation == Qt::Horizontal ? lSplitter->width() : lSplitter->height();
  const int lOthers = lSizes.size() - 1;
  // What the panel leaves is divided evenly among the others: with a total of 1000 and an extent
  // of 400, one other part gets 600 and two get 300 each. Both max calls matter at the edges: the
  // inner one avoids a division by zero for a panel that is alone, and the outer one keeps each
  // part at 1 or more when the extent exceeds the total.
  for (int i = 0; i < lSizes.size(); ++i)
    lSizes[i] = i == lIndex ? pExtent : std::max(1, (lTotal - pExtent) / std::max(1, lOthers));
  lSplitter->setSizes(lSizes);
}

void TMainFormPanel::resizeEvent(QResizeEvent* pEvent)
{
  QWidget::resizeEvent(pEvent);
  // What the user made of the panel on screen is its extent from now on.
  if (window() && window()->isVisible() && isVisible()) {
    // Sizes are taken over only while the panel is on screen. The layout passes before the window
    // is shown would otherwise overwrite an extent that came from the settings.
    fWidth = width();
    fHeight = height();
  }
}

void TMainFormPanel::SetPanelWidth(int pWidth)
{
  // A panel that was never on screen has no width to keep: nothing is changed then.
  if (pWidth <= 0)
    return;
  // Remembered before the splitter is asked, because the splitter may grant less. If the panel is
  // visible, resizeEvent then puts the width it really got in place of this one.
  fWidth = pWidth;
  SetExtent(Qt::Horizontal, fWidth);
}

void TMainFormPanel::SetPanelHeight(int pHeight)
{
  // As with the width, zero or a negative height is no extent and leaves everything as it was.
  if (pHeight <= 0)
    return;
  fHeight = pHeight;
  SetExtent(Qt::Vertical, fHeight);
}

// ---- TMainCardPanel -------------------------------------------------------------------------

void TMainCardPanel::SetActiveCardIndex(int pIndex)
{
  // The index can come from stored settings, so one that names no page is ignored and the present
  // page stays.
  if (pIndex >= 0 && pIndex < count())
    setCurrentIndex(pIndex);
}

// ---- TMainWindowCore ------------------------------------------------------------------------

TMainWindowCore::TMainWindowCore(TMainForm* pForm)
    : TMainFormCore({})
    , fForm(pForm)
{
}

// The core is reference counted and may outlive the window, which detaches itself in its
// destructor. Without a form, no presenter counts as visible.
bool TMainWindowCore::IsPresenterVisible(const TPresenterID& pPresenterID)
{
  return fForm && fForm->IsPresenterVisible(pPresenterID);
}

void TMainWindowCore::ActivateViewState(const TPresenterID& pViewState)
{
  // The leading colons choose the free function that works on a form; without them the name would
  // mean this method.
  if (fForm)
    ::ActivateViewState(*fForm, pViewState);
}

void TMainWindowCore::ApplyGlobalOptions()
{
  // The core's own part runs before the window's, so the window builds on options that the core
  // has applied already.
  TMainFormCore::ApplyGlobalOptions();
  if (fForm)
    fForm->ApplyGlobalOptions();
}

void TMainWindowCore::ConfigChanged(TUpdateLevel pUpdateLevel)
{
  // Off the main thread the core re-queues the call, which then comes back here.
  const bool lOnMainThread =
      QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
  // Only a call on the main thread, with a form and a core still in use, goes to the window. In
  // every other case the base class takes it.
  if (lOnMainThread && fForm && !Disposed())
    fForm->ConfigChanged(pUpdateLevel);
  else
    TMainFormCore::ConfigChanged(pUpdateLevel);
}

void TMainWindowCore::RefreshViews(TUpdateLevel pUpdateLevel)
{
  // With a form the refresh goes through the window, which skips it in a run without a user
  // interface and shows the wait cursor for the slower levels.
  if (fForm)
    fForm->RefreshViews(pUpdateLevel);
  else
    TMainFormCore::RefreshViews(pUpdateLevel);
}

// ---- TMainForm ------------------------------------------------------------------------------

TMainForm::TMainForm(QWidget* pParent)
    : QMainWindow(pParent)
    , fCore(Make<TMainWindowCore>(this))
{
  setObjectName(QStringLiteral("MainForm"));
  // The window's panes are plain splitters: their handles read as separators too.
  InstallSplitterHandleAccessibleFactory();
  setWindowTitle(TPath::ApplicationTitle());
  setMinimumSize(cMinimumWidth, cMinimumHeight);
  resize(cClientWidth, cClientHeight);
  // Controls come before actions: CreateActions puts the progress panel into the main panel's
  // layout, gives the tab buttons their tool tips and makes handlers that use the controls.
  CreateControls();
  CreateActions();
  // The timer is a member and also a child of the window. Members are destroyed before QObject
  // deletes the children, and the timer leaves the child list as it goes, so it is not deleted a
  // second time.
  fTimer.setParent(this);
  fTimer.setObjectName(QStringLiteral("Timer"));
  // The timer is only prepared here; FormShow starts it, and a run without a user interface never
  // does.
  fTimer.setInterval(cTimerIntervalMs);
  QObject::connect(&fTimer, &QTimer::timeout, this, [this] { TimerTimer(); });
}

TMainForm::~TMainForm()
{
  // Usually closeEvent has done this already and the call returns at once. It matters for a window
  // that was never closed.
  Dispose();
  // Others may still hold the core, so its pointer to this window is cut before the window goes.
  fCore->DetachForm();
}

// Lays out three rows: navigation bar, main splitter and status bar. The main splitter holds the
// tree over the drive list on the left, and the tab row over the pages and the preview on the
// right. The order of the addWidget calls is the order on screen.
void TMainForm::CreateControls()
{
  auto* lClient = new QWidget(this);
  lClient->setObjectName(QStringLiteral("ClientPanel"));
  auto* lClientLayout = new QVBoxLayout(lClient);
  lClientLayout->setContentsMargins(0, 0, 0, 0);
  lClientLayout->setSpacing(0);
  setCentralWidget(lClient);

  // Navigation bar: the folder combo, then the overview panel.
  fRibbonNavigationContainer = new QWidget(lClient);
  fRibbonNavigationContainer->setObjectName(QStringLiteral("RibbonNavigationContainer"));
  auto* lNavigationLayout = new QHBoxLayout(fRibbonNavigationContainer);
  lNavigationLayout->setContentsMargins(3, 3, 3, 3);
  fNavigationPanelSplitter = new QSplitter(Qt::Horizontal, fRibbonNavigationContainer);
  fNavigationPanelSplitter->setObjectName(QStringLiteral("NavigationPanelSplitter"));
  fNavigationPanelSplitter->setChildrenCollapsible(false);
  lNavigationLayout->addWidget(fNavigationPanelSplitter);
  fNavigationPanel = new TMainFormPanel(fNavigationPanelSplitter);
  fNavigationPanel->setObjectName(QStringLiteral("NavigationPanel"));
  fNavigationPanel->setMinimumWidth(200);
  auto* lComboLayout = new QHBoxLayout(fNavigationPanel);
  lComboLayout->setContentsMargins(0, 0, 0, 0);
  fFolderCombo =
      new TQivFolderCombo([](const QString& pPath) { return TQivItemIdList::Parse(pPath); }, fNavigationPanel);
  fFolderCombo->setObjectName(QStringLiteral("FolderComboPanel"));
  fFolderCombo->SetEditable(true);
  fFolderCombo->setMaxVisibleItems(24);
  // Stays disabled until FormShow enables it in a run with a user interface.
  fFolderCombo->setEnabled(false);
  lComboLayout->addWidget(fFolderCombo);
  fNavigationPanelSplitter->addWidget(fNavigationPanel);
  fOverViewPanel = new TQivOverviewPanel(fNavigationPanelSplitter);
  fOverViewPanel->setObjectName(QStringLiteral("OverViewPanel"));
  fOverViewPanel->setToolTip(ResStr("Scan Overview"));
  fOverViewPanel->SetAutoWrap(false);
  fNavigationPanelSplitter->addWidget(fOverViewPanel);
  fNavigationPanelSplitter->setSizes({300, cClientWidth - 300});
  // Records what UpdateOverviewPanelVisibility last decided. The panel starts shown, so the first
  // call with the same result leaves the splitter sizes alone.
  fOverviewShown = true;
  lClientLayout->addWidget(fRibbonNavigationContainer);

  // The tree with the drive list on the left, the pages on the right.
  fSplitter = new QSplitter(Qt::Horizontal, lClient);
  fSplitter->setObjectName(QStringLiteral("Splitter"));
  fSplitter->setChildrenCollapsible(false);
  lClientLayout->addWidget(fSplitter, 1);
  fLeftPanel = new TMainFormPanel(fSplitter);
  fLeftPanel->setObjectName(QStringLiteral("LeftPanel"));
  fLeftPanel->setMinimumWidth(12);
  auto* lLeftLayout = new QVBoxLayout(fLeftPanel);
  lLeftLayout->setContentsMargins(0, 0, 0, 0);
  fDriveListSplitter = new QSplitter(Qt::Vertical, fLeftPanel);
  fDriveListSplitter->setObjectName(QStringLiteral("DriveListSplitter"));
  fDriveListSplitter->setChildrenCollapsible(false);
  lLeftLayout->addWidget(fDriveListSplitter);
  QWidget* lTreePanel = NewPanel("DirectoryTreePanel", fDriveListSplitter);
  fDirectoryTree = new TDirectoryTreeControl(lTreePanel);
  fDirectoryTree->setObjectName(QStringLiteral("DirectoryTree"));
  AddToPanel(lTreePanel, fDirectoryTree, 1);
  fDriveListSplitter->addWidget(lTreePanel);
  fDriveListPanel = new TMainFormPanel(fDriveListSplitter);
  fDriveListPanel->setObjectName(QStringLiteral("DriveListPanel"));
  auto* lDriveLayout = new QVBoxLayout(fDriveListPanel);
  lDriveLayout->setContentsMargins(0, 0, 0, 0);
  fDriveList = new TQivDriveList(fDriveListPanel);
  fDriveList->setObjectName(QStringLiteral("DriveList"));
  fDriveList->setToolTip(ResStr("Drive List. Right Click for more actions ..."));
  lDriveLayout->addWidget(fDriveList);
  fDriveListSplitter->addWidget(fDriveListPanel);
  fDriveListSplitter->setSizes({cClientHeight - 150, 150});
  // Hidden and disabled until ApplyDriveListVisibility reads from the settings whether the list is
  // wanted.
  fDriveListPanel->hide();
  fDriveList->setEnabled(false);
  fSplitter->addWidget(fLeftPanel);

  fMainPanel = NewPanel("MainPanel", fSplitter);
  fSplitter->addWidget(fMainPanel);
  fTabButtonsPanel = new TQivCardTabRow(fMainPanel);
  fTabButtonsPanel->setObjectName(QStringLiteral("TabButtonsPanel"));
  auto* lTabsLayout = new QHBoxLayout(fTabButtonsPanel);
  lTabsLayout->setContentsMargins(4, 4, 4, 0);
  lTabsLayout->setSpacing(2);
  AddToPanel(fMainPanel, fTabButtonsPanel);
  fPreviewPaneSplitter = new QSplitter(Qt::Horizontal, fMainPanel);
  fPreviewPaneSplitter->setObjectName(QStringLiteral("PreviewPaneSplitter"));
  fPreviewPaneSplitter->setChildrenCollapsible(false);
  AddToPanel(fMainPanel, fPreviewPaneSplitter, 1);
  fPageControl = new TMainCardPanel(fPreviewPaneSplitter);
  fPageControl->setObjectName(QStringLiteral("PageControl"));
  fPreviewPaneSplitter->addWidget(fPageControl);
  // The card, its tab button and its place in the page control all get the same index. ActiveCard
  // and PageControlCardChange depend on this when they turn a page index into a card.
  for (int i = 0; i < ciCount; ++i) {
    fCards[i] = NewPanel(cCardInfo[i].Card, fPageControl);
    fCards[i]->setWhatsThis(QString::number(cCardInfo[i].HelpContext));
    auto* lButton = new TQivCardTabButton(fTabButtonsPanel);
    lButton->setObjectName(QString::fromLatin1(cCardInfo[i].TabButton));
    lButton->setText(ResStr(cCardInfo[i].Caption));
    lButton->setCheckable(true);
    lButton->setAutoRaise(true);
    fTabButtons[i] = lButton;
    lTabsLayout->addWidget(lButton);
    fPageControl->addWidget(fCards[i]);
    fPageControl->AddTab(lButton, fCards[i]);
  }
  // The stretch takes the free width, so the tab buttons stay together on the left.
  lTabsLayout->addStretch(1);
  fDirectoryBarChartPanel = NewPanel("DirectoryBarChartPanel", fCards[ciChart]);
  fTreemapPanel = NewPanel("TreemapPanel", fCards[ciChart]);
  fDirectoryPieChartPanel = NewPanel("DirectoryPieChartPanel", fCards[ciChart]);
  fExtensionsPieChartPanel = NewPanel("ExtensionsPieChartPanel", fCards[ciChart]);
  fUsersPieChartPanel = NewPanel("UsersPieChartPanel", fCards[ciChart]);
  // All five chart panels share the chart page. ShowChartKind and ShowPieChartPanels decide which
  // of them is visible.
  for (QWidget* lPanel :
       {fDirectoryBarChartPanel, fTreemapPanel, fDirectoryPieChartPanel, fExtensionsPieChartPanel, fUsersPieChartPanel})
    AddToPanel(fCards[ciChart], lPanel, 1);
  fExtensionsChartPanel = NewPanel("ExtensionsChartPanel", fCards[ciExtensions]);
  fExtensionsChartPanel->setMinimumHeight(67);
  AddToPanel(fCards[ciExtensions], fExtensionsChartPanel, 1);
  fUsersChartPanel = NewPanel("UsersChartPanel", fCards[ciUsers]);
  fUsersChartPanel->setMinimumHeight(68);
  AddToPanel(fCards[ciUsers], fUsersChartPanel, 1);
  fPageControl->setCurrentWidget(fCards[ciDetails]);

  fPreviewPanel = new TMainFormPanel(fPreviewPaneSplitter);
  fPreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
  auto* lPreviewLayout = new QVBoxLayout(fPreviewPanel);
  lPreviewLayout->setContentsMargins(0, 0, 0, 0);
  fPreviewPane = new TDetailsPane([](const QString& pPath) { return TQivItemIdList::Parse(pPath); }, fPreviewPanel);
  fPreviewPane->setObjectName(QStringLiteral("PreviewPane"));
  lPreviewLayout->addWidget(fPreviewPane);
  fPreviewPaneSplitter->addWidget(fPreviewPanel);
  fPreviewPaneSplitter->setSizes({cClientWidth - 185, 185});
  fPreviewPanel->hide();
  fSplitter->setSizes({306, cClientWidth - 306});

  fStatusBar = new TQivStatusBar(lClient);
  fStatusBar->setObjectName(QStringLiteral("StatusBar"));
  // The fourth panel made here, index 3, is the one SetStatusText writes to, so a change in the
  // number or order of panels has to be followed there.
  for (int lWidth : {240, 160, 94, 524})
    fStatusBar->AddPanel()->SetWidth(lWidth);
  fStatusBar->Panel(3)->SetAutoSize(true);
  lClientLayout->addWidget(fStatusBar);

  // Connected only after the pages were added and the details page was chosen, so that building
  // the window does not run the page actions, which do not exist yet.
  QObject::connect(fPageControl, &TQivCardPanel::CardChanged, this,
                   [this](QWidget* pPrevious, QWidget* pNext) { PageControlCardChange(pPrevious, pNext); });
}

TQivCustomAction* TMainForm::AddAction(const QString& pName, const QString& pCaption,
                                       std::function<void(TQivCustomAction*)> pExecute,
                                       std::function<void(TQivCustomAction*)> pUpdate)
{
  auto* lAction = new TQivCustomAction(this);
  lAction->setObjectName(pName);
  // The caption is also the key under which ResStr looks up the text to show, mnemonic included,
  // so changing a caption in the code changes its key.
  lAction->setText(ResStr(qPrintable(pCaption)));
  lAction->SetOnExecute(std::move(pExecute));
  // Without an update handler UpdateActions cannot correct the action's state; whoever changes
  // that state has to set the mark too, as ApplyGlobalOptions does for the status bar.
  if (pUpdate)
    lAction->SetOnUpdate(std::move(pUpdate));
  addAction(lAction);
  return lAction;
}

TQivCustomAction* TMainForm::AddAction(const QString& pName, const QString& pCaption, const QString& pCategory,
                                       const QString& pHint, std::function<void(TQivCustomAction*)> pExecute,
                                       std::function<void(TQivCustomAction*)> pUpdate)
{
  // pCategory and pHint are used as given, unlike the caption, so the caller passes them looked up
  // already.
  TQivCustomAction* lAction = AddAction(pName, pCaption, std::move(pExecute), std::move(pUpdate));
  lAction->SetCategory(pCategory);
  if (pHint.isEmpty())
    return lAction;
  // A hint of two parts, "short|long": the short one as the tool tip, the long one in the
  // status bar.
  const qsizetype lBar = pHint.indexOf(QLatin1Char('|'));
  // "Open|Open a saved scan" gives the tool tip "Open" and the status text "Open a saved scan".
  // Without a bar both get the whole hint, and a second bar would stay in the long part.
  lAction->setToolTip(lBar < 0 ? pHint : pHint.left(lBar));
  lAction->setStatusTip(lBar < 0 ? pHint : pHint.mid(lBar + 1));
  return lAction;
}

void TMainForm::CreateActions()
{
  AddAction(QStringLiteral("ExitAction"), QStringLiteral("E&xit"), [this](TQivCustomAction*) {
    close();
  })->setShortcuts({QKeySequence(Qt::ALT | Qt::Key_F4), QKeySequence(Qt::CTRL | Qt::Key_Q)});

  // The value shown in the tree (radio group).
  auto* lViewTypes = new QActionGroup(this);
  const struct
  {
    const char* Name;
    const char* Caption;
    TViewType Type;
    QKeyCombination Key;
  } cViewTypes[] = {
      {"ActionShowSize", "&Size", vt_Size, Qt::CTRL | Qt::Key_1},
      {"ActionShowAllocated", "&Allocated space", vt_Allocated, Qt::CTRL | Qt::Key_2},
      {"ActionShowPercent", "&Percent", vt_Percent, Qt::CTRL | Qt::Key_3},
      {"ActionShowFileCount", "N&umber of files", vt_Files, Qt::CTRL | Qt::Key_6},
  };
  for (const auto& lEntry : cViewTypes) {
    // Copied out of the entry, because the handlers outlive the local table they are made from.
    const TViewType lType = lEntry.Type;
    TQivCustomAction* lAction = AddAction(
        QString::fromLatin1(lEntry.Name), QString::fromLatin1(lEntry.Caption),
        [this, lType](TQivCustomAction*) { SwitchViewType(lType); },
        [lType](TQivCustomAction* pSender) {
          // The mark is read from the settings, so a value chosen elsewhere moves it at the next
          // update.
          pSender->setChecked(MainSettings() && MainSettings()->ViewType() == lType);
        });
    lAction->setCheckable(true);
    lAction->setShortcut(QKeySequence(lEntry.Key));
    lAction->SetCategory(ResStr("View Type"));
    lAction->setData(int(lType));
    lViewTypes->addAction(lAction);
  }

  AddAction(
      QStringLiteral("GroupAllScansAction"), QStringLiteral("Group s&cans"),
      [](TQivCustomAction* pSender) {
        // The setting is flipped and the mark is then set from it, so the setting decides and the
        // mark cannot drift away from it.
        if (TGlobalOptions* lSettings = MainSettings()) {
          lSettings->SetGroupScans(!lSettings->GroupScans());
          pSender->setChecked(lSettings->GroupScans());
        }
      },
      [](TQivCustomAction* pSender) { pSender->setChecked(MainSettings() && MainSettings()->GroupScans()); })
      ->setCheckable(true);
  AddAction(
      QStringLiteral("GroupFileTypesAction"), QStringLiteral("Group file t&ypes"),
      [](TQivCustomAction* pSender) {
        // Here the mark is the input: the state the sender has when the handler runs is written to
        // the settings.
        if (TGlobalOptions* lSettings = MainSettings())
          lSettings->SetGroupExtensionsByFileType(pSender->isChecked());
      },
      [this](TQivCustomAction* pSender) {
        pSender->setEnabled(true);
        pSender->setChecked(MainSettings() && MainSettings()->GroupExtensionsByFileType());
        // The command is offered only while something it affects is shown, the extensions pie
        // chart or the extensions list.
        pSender->setVisible(IsPresenterVisible(PresenterIDExtensionsPieChart) ||
                            IsPresenterVisible(PresenterIDExtensionsList));
      })
      ->setCheckable(true);

  // The pages (radio group 3) and the chart kinds of the chart page (group 33).
  auto* lPages = new QActionGroup(this);
  // A second group beside the pages, so that the chart page and one chart kind can be marked at
  // the same time while each group marks one action.
  auto* lChartKinds = new QActionGroup(this);
  const auto lPage = [&](const char* pName, const char* pCaption, std::function<void(TQivCustomAction*)> pExecute,
                         QActionGroup* pGroup) {
    TQivCustomAction* lAction = AddAction(QString::fromLatin1(pName), QString::fromLatin1(pCaption), pExecute);
    lAction->setCheckable(true);
    pGroup->addAction(lAction);
  };
  lPage(
      "ShowChartAction", "&Chart", [this](TQivCustomAction* pSender) { ShowChartActionExecute(pSender); }, lPages);
  lPage(
      "ShowDetailsAction", "&Details", [this](TQivCustomAction*) { ShowCard(ciDetails); }, lPages);
  lPage(
      "ShowExtensionsListAction", "&Extensions", [this](TQivCustomAction*) { ShowCard(ciExtensions); }, lPages);
  lPage(
      "ShowUsersListAction", "&Users", [this](TQivCustomAction*) { ShowCard(ciUsers); }, lPages);
  lPage(
      "ShowAgeOfFilesAction", "&Age of Files", [this](TQivCustomAction*) { ShowCard(ciFileAge); }, lPages);
  lPage(
      "ShowTopFilesAction", "&Top Files", [this](TQivCustomAction*) { ShowCard(ciTopFiles); }, lPages);
  lPage(
      "ShowHistoryAction", "&History", [this](TQivCustomAction*) { ShowCard(ciHistory); }, lPages);
  lPage(
      "ShowPieChartAction", "&Pie Chart",
      [this](TQivCustomAction*) {
        // While a chart shows, the folder pie; from another page, the last pie kind again.
        TGlobalOptions* lSettings = MainSettings();
        if (lSettings && IsPresenterVisible(lSettings->ChartTypeOnChartPageID()))
          lSettings->SetChartTypeOnChartPageID(PresenterIDPieChart);
        ShowPieChartPanels();
      },
      lChartKinds);
  lPage(
      "ShowBarChartAction", "&Bar Chart", [this](TQivCustomAction*) { ShowChartKind(PresenterIDBarChart); },
      lChartKinds);
  lPage(
      "ShowTreeMapAction", "&Treemap", [this](TQivCustomAction*) { ShowChartKind(PresenterIDTreemap); }, lChartKinds);
  lPage(
      "ShowExtensionsPieChartAction", "&Extensions",
      [this](TQivCustomAction*) { ShowChartKind(PresenterIDExtensionsPieChart); }, lChartKinds);
  lPage(
      "ShowUsersPieChartAction", "&Users", [this](TQivCustomAction*) { ShowChartKind(PresenterIDUsersPieChart); },
      lChartKinds);

  AddAction(
      QStringLiteral("ShowSizeChangesAction"), QStringLiteral("S&how size changes"),
      [this](TQivCustomAction*) {
        TGlobalOptions* lSettings = MainSettings();
        const Ref<IHierarchicalRoot> lRoot = CurrentRoot();
        if (!lSettings || !lRoot)
          return;
        // The toggle has something to show only if the root was compared with other data. For any
        // other root the click leads to the question below and the setting stays as it is.
        if ((lRoot->GetState() & rsCompared) == 0) {
          // Never compared: the user is offered the comparison instead.
          TTaskDialogProperties lQuestion;
          lQuestion.Title = ResStr("Compare scan data now?");
          lQuestion.Text = ResStr("Please select the data the currently selected scan shall be compared with.");
          lQuestion.Caption = ResStr("Question");
          lQuestion.IconType = diQuestion;
          lQuestion.DefaultButton = 100;
          lQuestion.CommandButtons = {
              {ResStr("Compare with XML"), ResStr("Select a former saved XML report to compare the current scan with."),
               100},
              {ResStr("C&ompare with snapshot"), ResStr("Select a snapshot to compare the current scan with."), 101},
              {ResStr("Cancel"), ResStr("Don't compare now."), 102}};
          // The answer is the number of the chosen button: 100 and 101 each name a compare action,
          // which is then run. Cancel, or any other answer, gives a null name, and nothing
          // happens.
          const int lAnswer = TDialog::ShowTaskDialog(lQuestion);
          const char* lCompare = lAnswer == 100   ? "CompareIndexFileAction"
                                 : lAnswer == 101 ? "CompareSnapshotAction"
                                                  : nullptr;
          if (TQivCustomAction* lAction = lCompare ? Action(QString::fromLatin1(lCompare)) : nullptr)
            lAction->Execute();
          return;
        }
        // The set is copied, changed in this one element and written back, so the other choices in
        // it are kept.
        TVisibleChangesAfterCompare lView = lSettings->CompareAdjustView();
        if (lView.Contains(cacGrowthInTree))
          lView.Exclude(cacGrowthInTree);
        else
          lView.Include(cacGrowthInTree);
        lSettings->SetCompareAdjustView(lView);
        RefreshViews(ualFull);
      },
      [this](TQivCustomAction* pSender) {
        // Without a scan the command is off. The mark needs more than the setting: ShowSizeChanges
        // also wants the shown root to have been compared.
        pSender->setEnabled(bool(CurrentRoot()));
        pSender->setChecked(ShowSizeChanges());
      })
      ->setCheckable(true);
  AddAction(
      QStringLiteral("OverviewToolbarVisibility"), QStringLiteral("Scan overvie&w"),
      [this](TQivCustomAction* pSender) {
        // Either choice is stored as an explicit one. From then on the default that depends on the
        // user interface level no longer applies.
        if (TGlobalOptions* lSettings = MainSettings())
          lSettings->SetShowOverViewPanel(pSender->isChecked() ? TUserSelectionState::Enabled
                                                               : TUserSelectionState::Disabled);
        // Reads back the setting just written, so the click and a change of the options take the
        // same path to the panel.
        UpdateOverviewPanelVisibility();
      },
      [this](TQivCustomAction* pSender) { pSender->setChecked(!fOverViewPanel->isHidden()); })
      ->setCheckable(true);
  AddAction(QStringLiteral("ShowStatusBarAction"), QStringLiteral("Status ba&r"), [this](TQivCustomAction* pSender) {
    // Nothing is stored here. The bar's visibility is one of the persisted properties, and
    // UnregisterPersisted writes it when the window closes.
    fStatusBar->setVisible(pSender->isChecked());
  })->setCheckable(true);
  AddAction(QStringLiteral("TogglePreviewPaneAction"), QStringLiteral("Previe&w pane"),
            [this](TQivCustomAction* pSender) {
              // The pane reads the toggle's mark itself, so the mark must be set before this call.
              // On a page other than the details the pane stays hidden.
              ShowPreviewPane();
              // The preview is fed by hand after the toggle: switched on it gets the first
              // selected item, and switched off it gets null and so lets go of what it showed.
              Ref<IElementPresenter> lPreview;
              if (fCore->PresenterManager() && fCore->PresenterManager()->TryGetPresenter(PresenterIDPreview, lPreview))
                lPreview->Update(pSender->isChecked() ? FirstSelectedDetailsElement() : nullptr, ualFull);
            })
      ->setCheckable(true);

  // The file-age intervals as items of two collections (their items are made as needed).
  for (const auto& [lName, lCaption] :
       {std::pair{"AddAgeOfFilesToDetailsRibbonCollectionAction", "&Add Age of Files to Details View"},
        std::pair{"SearchForFilesOfAgeRibbonCollectionAction", "&Search for files of a date interval"}}) {
    auto* lCollection = new TQivRibbonCollectionAction(this);
    lCollection->setObjectName(QString::fromLatin1(lName));
    lCollection->setText(ResStr(lCaption));
    // The menu starts empty; UpdateAgeOfFilesRibbonCollections finds the collection by its object
    // name and fills it once the intervals are known.
    lCollection->setMenu(new QMenu(this));
    addAction(lCollection);
  }

  // The threshold below which the tree hides folders, edited in place in the command bars.
  fSmallFoldersSizeValueEdit = new TRibbonSizeValueEdit(this);
  fSmallFoldersSizeValueEdit->setObjectName(QStringLiteral("SmallFoldersSizeValueEdit"));
  fSmallFoldersSizeValueEdit->SetCaption(ResStr("Set size threshold"));
  fSmallFoldersSizeValueEdit->SetHint(ResStr("Specify the minimum size for expanding and removing:"));
  TRibbonCommandBarBuilder::CarryCommand(fSmallFoldersSizeValueEdit, cmdHideSmallFoldersSizeSpinner);
  // The stored threshold is put in before the signal is connected, so that loading it is not taken
  // for input and written back.
  if (const TGlobalOptions* lSettings = MainSettings())
    fSmallFoldersSizeValueEdit->SetValue(lSettings->FinalExpandSize());
  connect(fSmallFoldersSizeValueEdit, &TRibbonSizeValueEdit::OnUserInput, this, [this] {
    if (TGlobalOptions* lSettings = MainSettings())
      lSettings->SetFinalExpandSize(fSmallFoldersSizeValueEdit->Value());
  });

  // The families run before the popup menus and the command bars, so the actions exist by the time
  // menus are made over them.
  CreateListActions(*this);
  CreateTreeActions(*this);
  CreateScanControlActions(*this);
  CreateExportActions(*this);
  CreateChartActions(*this);
  CreateSearchActions(*this);
  CreateSettingsActions(*this);
  CreateScanFileActions(*this);
  CreateDriveListActions(*this);
  CreateHistoryActions(*this);
  CreateScanEntryActions(*this);
  CreateFileActions(*this);
  CreatePortableAction(*this);
  CreateWizardAction(*this);
  CreatePopupMenus(*this);
  // The menu bar and tool bar come from the command table over these actions; a menu
  // about to open shows its actions' present states.
  BuildMainCommandBars(this, false);
  // Above the pages, while the current scan runs: its progress and the button that stops it.
  fScanProgress = new TMainScanProgressPanel(Action(QStringLiteral("StopOrResumeAction")), fMainPanel);
  // Index 1 lies between the tab row at 0 and the splitter with the pages, so the panel pushes the
  // pages down and leaves the tabs where they are.
  static_cast<QBoxLayout*>(fMainPanel->layout())->insertWidget(1, fScanProgress);
  // The search goes through all levels, so submenus update their actions as well. Menus added to
  // the menu bar later would not be connected.
  for (QMenu* lMenu : menuBar()->findChildren<QMenu*>())
    QObject::connect(lMenu, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
  // The tab buttons run the page actions.
  static const char* const cPageActions[ciCount] = {
      "ShowChartAction",      "ShowDetailsAction",  "ShowExtensionsListAction", "ShowUsersListAction",
      "ShowAgeOfFilesAction", "ShowTopFilesAction", "ShowHistoryAction"};
  // The names stand in the order of the pages. The mnemonic mark has to go, because a tool tip
  // would show it: "&Age of Files" becomes "Age of Files".
  for (int i = 0; i < ciCount; ++i)
    fTabButtons[i]->setToolTip(Action(QString::fromLatin1(cPageActions[i]))->text().remove(QLatin1Char('&')));
}

// Finds direct children only, so an action must have the window itself as its parent. An unknown
// name gives null; the callers that use the result without a test name actions that CreateActions
// has made.
TQivCustomAction* TMainForm::Action(const QString& pName) const
{
  return findChild<TQivCustomAction*>(pName, Qt::FindDirectChildrenOnly);
}

// Runs at every tick of the timer while the window is visible, and before a menu opens. Update
// handlers therefore have to be quick and must not start work.
void TMainForm::UpdateActions()
{
  for (TQivCustomAction* lAction : findChildren<TQivCustomAction*>(QString(), Qt::FindDirectChildrenOnly))
    lAction->Update();
}

TMainPresenterRegistrations TMainForm::Presenters()
{
  // The window's presenters over its controls, in the order the window creates them.
  TMainPresenterRegistrations lList;
  // The two flags are passed in the order automatic refresh, then need of a user interface. As
  // both are plain bools, a swap would go unnoticed by the compiler.
  const auto lAdd = [&lList](const TPresenterID& pId, bool pAutoRefresh, bool pNeedsUserInterface,
                             std::function<Ref<IElementPresenter>(const TMainPresenterContext&)> pCreate) {
    lList.append({pId, pAutoRefresh, pNeedsUserInterface, std::move(pCreate)});
  };
  lAdd(PresenterIDScantree, true, false, [this](const TMainPresenterContext& pContext) {
    // The tree's folder preview shows its rows in the view every list of the window has.
    SetFolderContentPreviewListView([](const Ref<TQivDetailsListPresenter>& pPresenter, QWidget* pParent) {
      return static_cast<QAbstractItemView*>(
          new TListPresenterView(Supports<IListPresenterCells>(pPresenter), pParent));
    });
    return AsElementPresenter(Make<TDirectoryTreePresenterVirtualTree>(fDirectoryTree, pContext.Roots,
                                                                       pContext.PresenterManager, PresenterIDScantree));
  });
  lAdd(PresenterIDDetailsList, true, false, [this](const TMainPresenterContext& pContext) {
    const Ref<IElementPresenter> lPresenter = CreateDetailsListPresenter(pContext.PresenterManager);
    // ShowCard tests this pointer before it sets the focus, since the page can be shown without
    // the list having been made.
    fDetailsList = AddListView(lPresenter, "DetailsList", fCards[ciDetails], 1);
    return lPresenter;
  });
  lAdd(PresenterIDPieChart, true, false, [this](const TMainPresenterContext& pContext) {
    // The menu is fetched by name when the maker runs. The folder, extensions and users charts of
    // the chart page share this one menu.
    return AsElementPresenter(Make<TKRVFoldersPieChartPresenter>(
        ChartViews(fDirectoryPieChartPanel, MainPopupMenu(*this, QStringLiteral("ChartPopupMenu")),
                   ChartPopupWindowsExplorer(*this)),
        pContext.PresenterManager, PresenterIDPieChart));
  });
  lAdd(PresenterIDBarChart, true, false, [this](const TMainPresenterContext& pContext) {
    return AsElementPresenter(Make<TKRVFoldersBarChartPresenter>(
        ChartViews(fDirectoryBarChartPanel, MainPopupMenu(*this, QStringLiteral("ChartPopupMenu")),
                   ChartPopupWindowsExplorer(*this)),
        pContext.PresenterManager, PresenterIDBarChart));
  });
  lAdd(PresenterIDHistoryChart, true, false, [this](const TMainPresenterContext& pContext) {
    Ref<IHistoryDocument> lHistory;
    // The result of the lookup is not tested: if no history document is registered, the presenter
    // is made with a null one.
    TQivGlobalContainer::TryResolve(lHistory);
    const Ref<TQivChartViews> lViews =
        ChartViews(fCards[ciHistory], MainPopupMenu(*this, QStringLiteral("HistoryChartPopup")), nullptr);
    const Ref<TKRVHistoryChartPresenter> lPresenter =
        Make<TKRVHistoryChartPresenter>(lViews, pContext.PresenterManager, PresenterIDHistoryChart, lHistory);
    // The menu entries are bound last because they need both the views and the finished presenter.
    BindHistoryChartMenu(*lViews, *lPresenter);
    return AsElementPresenter(lPresenter);
  });
  lAdd(PresenterIDAgeOfFilesChart, true, false, [this](const TMainPresenterContext& pContext) {
    Ref<IFileSearchStarter> lSearch;
    // As with the history, a search starter that is not registered leaves this null, and the chart
    // is made all the same.
    TQivGlobalContainer::TryResolve(lSearch);
    const Ref<TQivChartViews> lViews =
        ChartViews(fCards[ciFileAge], MainPopupMenu(*this, QStringLiteral("FileAgesChartPopup")), nullptr);
    const Ref<TKRVAgeOfFilesChartPresenter> lPresenter =
        Make<TKRVAgeOfFilesChartPresenter>(lViews, pContext.PresenterManager, lSearch, PresenterIDAgeOfFilesChart);
    BindAgeOfFilesChartMenu(*lViews, *lPresenter);
    return AsElementPresenter(lPresenter);
  });
  lAdd(PresenterIDExtensionsMap, true, false, [this](const TMainPresenterContext& pContext) {
    return AsElementPresenter(
        Make<TKorvalinExtensionsTreeMapChartPresenter>(Make<TTreemapViews>(fExtensionsChartPanel), nullptr, nullptr,
                                                       pContext.PresenterManager, PresenterIDExtensionsMap));
  });
  lAdd(PresenterIDUsersMap, true, false, [this](const TMainPresenterContext& pContext) {
    return AsElementPresenter(Make<TKorvalinUsersTreeMapChartPresenter>(
        Make<TTreemapViews>(fUsersChartPanel), nullptr, nullptr, pContext.PresenterManager, PresenterIDUsersMap));
  });
  lAdd(PresenterIDExtensionsPieChart, true, false, [this](const TMainPresenterContext& pContext) {
    return AsElementPresenter(Make<TKRVSizeArrayPieChartPresenter>(
        ChartViews(fExtensionsPieChartPanel, MainPopupMenu(*this, QStringLiteral("ChartPopupMenu")),
                   ChartPopupWindowsExplorer(*this)),
        pContext.PresenterManager, PresenterIDExtensionsPieChart));
  });
  lAdd(PresenterIDUsersPieChart, true, false, [this](const TMainPresenterContext& pContext) {
    return AsElementPresenter(Make<TKRVSizeArrayPieChartPresenter>(
        ChartViews(fUsersPieChartPanel, MainPopupMenu(*this, QStringLiteral("ChartPopupMenu")),
                   ChartPopupWindowsExplorer(*this)),
        pContext.PresenterManager, PresenterIDUsersPieChart));
  });
  lAdd(PresenterIDTreemap, true, false, [this](const TMainPresenterContext& pContext) {
    return AsElementPresenter(Make<TKRVTreeMapChartPresenter>(Make<TTreemapViews>(fTreemapPanel), nullptr, nullptr,
                                                              pContext.PresenterManager, PresenterIDTreemap));
  });
  lAdd(PresenterIDUsersList, true, false, [this](const TMainPresenterContext& pContext) {
    const Ref<IElementPresenter> lPresenter = CreateUsersListPresenter(pContext.PresenterManager);
    fUsersList = AddListView(lPresenter, "UsersList", fCards[ciUsers], 3);
    return lPresenter;
  });
  lAdd(PresenterIDExtensionsList, true, false, [this](const TMainPresenterContext& pContext) {
    const Ref<IElementPresenter> lPresenter = CreateExtensionsListPresenter(pContext.PresenterManager);
    fExtensionsList = AddListView(lPresenter, "ExtensionsList", fCards[ciExtensions], 3);
    return lPresenter;
  });
  lAdd(PresenterIDTopFilesList, true, false, [this](const TMainPresenterContext& pContext) {
    const Ref<IElementPresenter> lPresenter = CreateTopFilesListPresenter(pContext.PresenterManager);
    fTopFilesList = AddListView(lPresenter, "TopFilesList", fCards[ciTopFiles], 1);
    return lPresenter;
  });
  lAdd(PresenterIDShellCombo, true, false, [this](const TMainPresenterContext&) {
    return AsElementPresenter(Make<TShellComboPresenter>(fFolderCombo, [] {
      // Read anew each time the function is called, so paths scanned since the start are included.
      // Without settings or a recent list the result is empty.
      QStringList lPaths;
      if (TGlobalOptions* lSettings = MainSettings())
        if (IRecentlyUsedStrings* lRecent = lSettings->RecentlyScannedPaths()) {
          const Ref<IEnumerator<QString>> lEntries = lRecent->GetEnumerator();
          while (lEntries->MoveNext())
            lPaths.append(lEntries->GetCurrent());
        }
      return lPaths;
    }));
  });
  lAdd(PresenterIDScansList, true, false, [this](const TMainPresenterContext& pContext) {
    return AsElementPresenter(
        Make<TQivDriveListPresenter>(fDriveList, pContext.PresenterManager, PresenterIDScansList,
                                     [](QStringList& pAdditionalDrives, QStringList& pExcludedDrives) {
                                       // Without settings both lists stay as the caller passed
                                       // them in.
                                       if (const TGlobalOptions* lSettings = MainSettings()) {
                                         pAdditionalDrives = lSettings->AdditionalDrivesForDriveList();
                                         pExcludedDrives = lSettings->DriveListExcludesPaths();
                                       }
                                     }));
  });
  // With a user interface only: overview panel, status bar and preview. The jump list has
  // no counterpart on the Linux desktop and is left out.
  lAdd(PresenterIDOverviewPanel, true, true, [this](const TMainPresenterContext& pContext) {
    return AsElementPresenter(Make<TOverviewPanelPresenter>(
        Ref<IOverviewPanelView>(Make<TQivOverviewPanelView>(fOverViewPanel)), pContext.PresenterManager,
        PresenterIDOverviewPanel, Supports<IObservable<Ref<IHierarchicalRoot>>>(pContext.Roots)));
  });
  lAdd(PresenterIDStatusBar, true, true, [this](const TMainPresenterContext& pContext) {
    return AsElementPresenter(
        Make<TStatusBarPresenter>(Ref<IStatusBarView>(Make<TQivStatusBarView>(fStatusBar)), pContext.PresenterManager,
                                  PresenterIDStatusBar, Supports<IObservable<Ref<IHierarchicalRoot>>>(pContext.Roots),
                                  std::function<void()>(), [this] { StatusBarFilterClick(*this); }));
  });
  // The only presenter registered without automatic refresh. TogglePreviewPaneAction updates it
  // explicitly with the element to show.
  lAdd(PresenterIDPreview, false, true, [this](const TMainPresenterContext& pContext) {
    return AsElementPresenter(Make<TQivPreviewPresenter<IHierarchicalElement>>(
        Ref<IPreviewPaneView>(Make<TDetailsPanePreviewView>(fPreviewPane)), pContext.PresenterManager,
        PresenterIDPreview));
  });
  return lList;
}

void TMainForm::FormCreate()
{
  // While this is set PageControlCardChange returns at once, because the presenters and actions
  // behind a page may not be ready. ApplyGlobalOptions lifts it for a single call.
  fCreating = true;
  // The makers must be handed over before the core's FormCreate, which builds the presenters from
  // them.
  fCore->SetRegistrations(Presenters());
  // Presenters, settings (the core's and the window's), command line.
  fCore->FormCreate();
  // Files and folders dropped on the window are scanned in its scans.
  if (Roots() && !findChild<TMainFormDropFiles*>())
    new TMainFormDropFiles(this, Roots());
  // The lists' F2 on several rows and "&Bulk Rename" open the bulk renamer over this window.
  SetBulkRenamer([this](const THierarchicalObjects& pObjects) { TRenamerDialog::ShowRenameDialog(pObjects, this); });
  // The keys the window handles itself (Backspace goes up, F4 to the folder combo, ...).
  if (!findChild<TMainFormKeyboard*>(QString(), Qt::FindDirectChildrenOnly))
    new TMainFormKeyboard(this, Roots(), MainSettings());
  // The window's look (style, colours, scaling) follows the settings and the desktop.
  if (!NoGui())
    ApplyMainWindowStyle(this, PresenterManager());
  // A run filtered to one owner shows no owners' page where the owners are not to be seen.
  if (const TGlobalOptions* lSettings = MainSettings();
      lSettings && lSettings->RestrictedMode() &&
      TQivCommandLineParser::FindSwitch(QStringLiteral("USERFILTER"), TGlobalOptions::CommandLine()))
    fTabButtons[ciUsers]->hide();
  // Each selection in the tree names the shown scan in the title.
  Ref<IElementPresenter> lTree;
  if (PresenterManager() && PresenterManager()->TryGetPresenter(PresenterIDScantree, lTree))
    if (const Ref<ISelectionObservable> lObservable = Supports<ISelectionObservable>(lTree)) {
      // The callback captures this window by plain pointer, so Dispose has to detach the observer
      // before the window goes.
      const Ref<TTreeSelectionObserver> lObserver = Make<TTreeSelectionObserver>([this] {
        UpdateTitle();
        PopupMenusSelectionChanged(*this);
      });
      lObservable->Subscribe(Ref<ISizeDataSelectableObserver>(lObserver));
      // Both the source and the observer are kept, since Dispose needs the same pair to end the
      // subscription.
      fTreeSelection = lObservable;
      fTreeSelectionObserver = Ref<IInterface>(lObserver);
    }
  // The end of each scan brings the views up to date at once.
  if (const Ref<IRootObservable> lRoots = Supports<IRootObservable>(Roots())) {
    const Ref<TScanEndObserver> lObserver = Make<TScanEndObserver>(this);
    lRoots->Subscribe(Ref<IRootObserver>(lObserver));
    // Stored under the general interface; Dispose gets the observer class back through Supports in
    // order to detach it.
    fScanEndObserver = Ref<IInterface>(lObserver);
  }
  // The scan the command line started is shown: the one the tree shows already, else the
  // first root.
  if (const Ref<IHierarchicalRoot> lShown = CurrentRoot())
    SelectWhenShown(lShown);
  else if (const Ref<IScanRoots> lRoots = Roots()) {
    const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lList = lRoots->GetEnumerator();
    if (lList->MoveNext())
      SelectWhenShown(lList->GetCurrent());
  }
  // This has to come after the core's FormCreate, because only then have the chart presenters put
  // their widgets into these panels. The history and file age pages hold their chart directly, so
  // the pages themselves are in the list.
  for (QWidget* lPanel :
       {fDirectoryPieChartPanel, fDirectoryBarChartPanel, fTreemapPanel, fExtensionsPieChartPanel, fUsersPieChartPanel,
        fExtensionsChartPanel, fUsersChartPanel, fCards[ciHistory], fCards[ciFileAge]})
    FillWithChildren(lPanel);
  AttachPopupMenus(*this);
  UpdateTitle();
  // From here on a page change runs the page's action again.
  fCreating = false;
  // SIGTERM, SIGINT and the end of the session close the window as ExitAction does; the
  // run then ends with 0. A signal first cancels the file operations, those under way and
  // any that would start, so that the close does not wait for them to run to their end.
  if (!TQIVCommonGlobalOptions::SilentMode() && !NoGui()) {
    TApplicationHelper::SetInterruptProcedure([this](int) {
      TFileOperationWorkItem::CancelRunningOperations();
      CloseLikeExit();
    });
    // The signal belongs to QGuiApplication, so a plain core application gives null here and
    // nothing is connected.
    if (auto* lApplication = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
      QObject::connect(lApplication, &QGuiApplication::commitDataRequest, this, [this] { CloseLikeExit(); });
  }
}

void TMainForm::RegisterPersisted(QObject* pObject, const char* pProperty, const QString& pIdentifier)
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  const QString lProperty = QString::fromLatin1(pProperty);
  // Without a name of its own the entry is called after the object and the property: the preview
  // panel's width is stored as "PreviewPanel.Width". The object name is therefore part of the
  // stored key.
  const QString lIdentifier =
      pIdentifier.isEmpty() ? pObject->objectName() + QLatin1Char('.') + lProperty : pIdentifier;
  // ApplyGlobalOptions may run again while the window lives. An object already registered under
  // the same identifier is left alone, so there is no second entry to write at the end.
  for (const TPersisted& lEntry : fPersisted)
    if (lEntry.Object == pObject && lEntry.Identifier == lIdentifier)
      return;
  lSettings->RegisterProperty(pObject, lProperty, lIdentifier);
  fPersisted.append({pObject, pProperty, lIdentifier});
}

void TMainForm::UnregisterPersisted()
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  // What the user made of them goes to the store before the controls leave it.
  for (const TPersisted& lEntry : std::as_const(fPersisted)) {
    QVariant lValue = lEntry.Object->property(lEntry.Property);
    // A control's own visibility, not whether the closed window still shows it.
    if (auto* lWidget = qobject_cast<QWidget*>(lEntry.Object); lWidget && qstrcmp(lEntry.Property, "visible") == 0)
      lValue = !lWidget->isHidden();
    // Only two kinds are stored: a visibility goes out as a bool, while widths, heights and the
    // page index go out as integers. A property of another type would be squeezed through toInt,
    // which gives 0 if it cannot convert.
    if (lValue.typeId() == QMetaType::Bool)
      lSettings->WriteBool(lEntry.Identifier, lValue.toBool());
    else
      lSettings->WriteInteger(lEntry.Identifier, lValue.toInt());
    lSettings->UnregisterProperty(lEntry.Object, lEntry.Identifier, false);
  }
  // An empty list makes a second call do nothing.
  fPersisted.clear();
}

void TMainForm::ConfigurePersistedProperties()
{
  // On the first run through here no property is registered yet, so a third of the client width is
  // set as a default before registration, and a stored width can then replace it. Later runs must
  // not reset the width the user has chosen.
  if (fPersisted.isEmpty())
    fLeftPanel->SetPanelWidth(cClientWidth / 3);
  // These identifiers are keys in the settings store. Renaming one would lose the value users have
  // stored under it.
  RegisterPersisted(fLeftPanel, "Width", QStringLiteral("SplitterV4"));
  RegisterPersisted(fDriveListPanel, "Height", QStringLiteral("DriveList.Height"));
  RegisterPersisted(fPreviewPanel, "Width");
  RegisterPersisted(fNavigationPanel, "Width");
}

void TMainForm::PlaceOnScreen()
{
  QScreen* lScreen = screen() ? screen() : QGuiApplication::primaryScreen();
  // The restore is tried first, and the default bounds are worked out only if it fails and a
  // screen is known.
  if (!RestoreWindowPlacement(this) && lScreen) {
    const QRect lArea = lScreen->availableGeometry();
    // Takes the fixed share of the free screen area, but at least the window's minimum size.
    const QSize lSize =
        QSize(qRound(lArea.width() * cScreenShare), qRound(lArea.height() * cScreenShare)).expandedTo(minimumSize());
    // The limit to the screen area comes after the minimum and so wins over it: with a minimum
    // width of 800 and an area 700 wide, the bounds are 700 wide.
    QRect lBounds(QPoint(), lSize.boundedTo(lArea.size()));
    lBounds.moveCenter(lArea.center());
    setGeometry(lBounds);
  }
  // Runs for restored bounds as well, because the screen they were saved on may have changed
  // since.
  FitIntoMonitor(this, nullptr);
}

void TMainForm::FormShow()
{
  // In a run without a user interface the timer never starts and the folder combo stays disabled.
  if (!NoGui()) {
    fTimer.start();
    fFolderCombo->setEnabled(true);
    // The connection is queued because ScanEndShown is emitted at the end of a refresh. A direct
    // call would dispose of the window while the code that emitted the signal is still running.
    if (const TMainThreadGapProbe* lProbe = TMainThreadGapProbe::InstallIfAsked(this);
        lProbe && lProbe->ClosesAfterScan())
      connect(this, &TMainForm::ScanEndShown, this, &TMainForm::CloseLikeExit, Qt::QueuedConnection);
  }
  PlaceOnScreen();
  show();
  // Done after show, when the window has its real width. At least 20 pixels stay free beside the
  // left panel: a stored width of 1200 in a window of 1000 becomes 980.
  fLeftPanel->SetPanelWidth(std::min(fLeftPanel->PanelWidth(), width() - 20));
  ShowPreviewPane();
  // ConfigChanged leaves the views alone while the window is not visible, so the first full
  // refresh on screen is made here.
  RefreshViews(ualFull);
  UpdateTitle();
  UpdateActions();
  // With no scan shown the next step is to enter a path, so the keyboard goes to the folder combo.
  if (!CurrentNode())
    fFolderCombo->setFocus();
  // The first-run wizard, in a run that shows its window.
  WizardHelper::CheckShowWizard(MainWizardHost(*this), TQivCommandLineParser::ProcessArguments(),
                                !NoGui() && QGuiApplication::platformName() != QLatin1String("offscreen"));
}

void TMainForm::CloseLikeExit()
{
  // The action is run rather than close called, so that this way out and the user's own stay the
  // same. Plain close serves if the action cannot be found.
  if (TQivCustomAction* lExit = Action(QStringLiteral("ExitAction")))
    lExit->Execute();
  else
    close();
}

void TMainForm::closeEvent(QCloseEvent* pEvent)
{
  // The close is never refused. Dispose then hides the window and waits for work that must not be
  // cut off before this handler returns.
  pEvent->accept();
  Dispose();
}

void TMainForm::Dispose()
{
  if (fDisposed)
    return;
  // Set before anything else, so that the destructor's call after closeEvent returns at once, and
  // calls that arrive while the window is being taken down see that it is going.
  fDisposed = true;
  TDebug::Log(QStringLiteral("TMainForm.Dispose"));
  // The renamer goes with the window that opened it.
  SetBulkRenamer(nullptr);
  if (TRenamerDialog* lRenamer = TRenamerDialog::Existing(); lRenamer && lRenamer->parent() == this)
    lRenamer->close();
  // Tested before hide, since a window that was never on screen has no placement worth keeping and
  // must not overwrite the stored one.
  if (isVisible())
    SaveWindowPlacement(this);
  hide();
  fTimer.stop();
  // Neither the timer nor a scan's end brings the views up to date any more.
  if (const Ref<TScanEndObserver> lObserver = Supports<TScanEndObserver>(fScanEndObserver)) {
    // Detached first and unsubscribed second: ends that are already queued to the main thread
    // would still arrive after the unsubscription alone.
    lObserver->Detach();
    if (const Ref<IRootObservable> lRoots = Supports<IRootObservable>(Roots()))
      lRoots->Unsubscribe(Ref<IRootObserver>(lObserver));
  }
  fScanEndObserver = nullptr;
  // The hidden window lives on while exports, recordings and file operations run.
  TMainFormCore::WaitForNonInterruptibleWork(cCloseWaitStepMs);
  // Removed only after the wait, so a signal during the wait can still cancel the file operations.
  // It has to go before the window does, because the procedure captures it.
  TApplicationHelper::SetInterruptProcedure({});
  if (const Ref<TTreeSelectionObserver> lObserver = Supports<TTreeSelectionObserver>(fTreeSelectionObserver)) {
    lObserver->Detach();
    if (fTreeSelection)
      fTreeSelection->Unsubscribe(Ref<ISizeDataSelectableObserver>(lObserver));
  }
  fTreeSelection = nullptr;
  fTreeSelectionObserver = nullptr;
  // The references to roots and the scan starter, which was given the same list of scans, are
  // released before the core is disposed of.
  fRootToSelect = nullptr;
  fRefreshedScan = nullptr;
  fScanStart.reset();
  fCore->Dispose();
  // Comes last and still needs the settings, into which it writes the panel sizes, the page and
  // the status bar's visibility.
  UnregisterPersisted();
}

Ref<IElementPresenterManager> TMainForm::PresenterManager() const
{
  return fCore->PresenterManager();
}

Ref<IElementPresenter> TMainForm::Presenter(const TPresenterID& pId) const
{
  Ref<IElementPresenter> lPresenter;
  const Ref<IElementPresenterManager> lManager = PresenterManager();
  // Covers both cases, no manager and an id without a presenter, so callers have a single null to
  // test.
  if (!lManager || !lManager->TryGetPresenter(pId, lPresenter))
    return nullptr;
  return lPresenter;
}

Ref<TMainFormCore> TMainForm::MainCore() const
{
  return fCore;
}

Ref<IScanRoots> TMainForm::Roots() const
{
  return fCore->Roots();
}

Ref<IHierarchicalElement> TMainForm::CurrentNode() const
{
  return fCore->CurrentNode();
}

Ref<IHierarchicalRoot> TMainForm::CurrentRoot() const
{
  // Null while nothing is shown; the timer, the title and many actions take that to mean that
  // there is no scan.
  const Ref<IHierarchicalElement> lNode = CurrentNode();
  return lNode ? lNode->GetRoot() : nullptr;
}

TMainForm::TCard TMainForm::ActiveCard() const
{
  const int lIndex = fPageControl->currentIndex();
  // An index outside the known pages, such as the -1 of an empty page control, counts as the
  // details page.
  return lIndex >= 0 && lIndex < ciCount ? TCard(lIndex) : ciDetails;
}

QAbstractButton* TMainForm::TabButton(TCard pCard) const
{
  return fTabButtons[pCard];
}

// Null for an id that has no panel of its own, which IsPresenterVisible takes as not shown.
QWidget* TMainForm::ChartPanel(const TPresenterID& pPresenterID) const
{
  if (pPresenterID == PresenterIDPieChart)
    return fDirectoryPieChartPanel;
  if (pPresenterID == PresenterIDBarChart)
    return fDirectoryBarChartPanel;
  if (pPresenterID == PresenterIDTreemap)
    return fTreemapPanel;
  if (pPresenterID == PresenterIDExtensionsPieChart)
    return fExtensionsPieChartPanel;
  if (pPresenterID == PresenterIDUsersPieChart)
    return fUsersPieChartPanel;
  if (pPresenterID == PresenterIDExtensionsMap)
    return fExtensionsChartPanel;
  if (pPresenterID == PresenterIDUsersMap)
    return fUsersChartPanel;
  return nullptr;
}

bool TMainForm::IsPresenterVisible(const TPresenterID& pPresenterID) const
{
  // Once Dispose has begun nothing counts as visible, just as in a run without a user interface.
  if (NoGui() || fDisposed)
    return false;
  const TGlobalOptions* lSettings = MainSettings();
  const TCard lCard = ActiveCard();
  // A control counts as shown when nothing inside the window hides it, whether or not the
  // window itself is on screen yet (the command line runs before it is).
  const auto lShown = [this](const QWidget* pWidget) { return pWidget && pWidget->isVisibleTo(this); };
  // Unlike the test above, this one ignores the parents and looks only at the control's own flag.
  // It is used together with a check of the active page, which stands for the parents.
  const auto lOwnFlag = [](const QWidget* pWidget) { return pWidget && !pWidget->isHidden(); };
  if (pPresenterID == PresenterIDScantree)
    return lShown(fDirectoryTree);
  if (pPresenterID == PresenterIDDetailsList)
    return lCard == ciDetails;
  // For a pie, the page, the stored chart kind and the panel's flag must all agree. A stored kind
  // that changes before the panels follow thus does not count as shown.
  if (pPresenterID == PresenterIDPieChart || pPresenterID == PresenterIDExtensionsPieChart ||
      pPresenterID == PresenterIDUsersPieChart)
    return lCard == ciChart && lSettings && lSettings->ChartTypeOnChartPageID() == pPresenterID &&
           lOwnFlag(ChartPanel(pPresenterID));
  // The bar chart and the treemap need no look at the settings, since the panel's own flag already
  // tells whether it is the one chosen.
  if (pPresenterID == PresenterIDBarChart || pPresenterID == PresenterIDTreemap)
    return lCard == ciChart && lOwnFlag(ChartPanel(pPresenterID));
  if (pPresenterID == PresenterIDHistoryChart)
    return lCard == ciHistory;
  if (pPresenterID == PresenterIDAgeOfFilesChart)
    return lCard == ciFileAge;
  if (pPresenterID == PresenterIDExtensionsMap)
    return lCard == ciExtensions && lOwnFlag(fExtensionsChartPanel);
  if (pPresenterID == PresenterIDUsersMap)
    return lCard == ciUsers && lOwnFlag(fUsersChartPanel);
  if (pPresenterID == PresenterIDUsersList)
    return lCard == ciUsers && lOwnFlag(fUsersList);
  if (pPresenterID == PresenterIDExtensionsList)
    return lCard == ciExtensions && lOwnFlag(fExtensionsList);
  if (pPresenterID == PresenterIDTopFilesList)
    return lCard == ciTopFiles && lOwnFlag(fTopFilesList);
  if (pPresenterID == PresenterIDShellCombo)
    return lShown(fFolderCombo);
  if (pPresenterID == PresenterIDScansList)
    return lShown(fDriveList);
  if (pPresenterID == PresenterIDOverviewPanel)
    return lShown(fOverViewPanel);
  if (pPresenterID == PresenterIDStatusBar)
    return lShown(fStatusBar);
  // The pane belongs to the details page, so it counts as shown only together with that list.
  if (pPresenterID == PresenterIDPreview)
    return lOwnFlag(fPreviewPanel) && IsPresenterVisible(PresenterIDDetailsList);
  return false;
}

void TMainForm::ApplyGlobalOptions()
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  // Each BeginUpdate needs its EndUpdate, so an exception in between is caught, the update is
  // closed, and the exception goes on to the caller.
  lSettings->BeginUpdate();
  try {
    ConfigurePersistedProperties();
    // The stored page comes back at once; the page's own switch runs as after a click.
    RegisterPersisted(fPageControl, "ActiveCardIndex", QStringLiteral("ActiveCard"));
    // During FormCreate the page change would return without doing anything. The flag is lifted
    // for this one call and then put back as it was.
    const bool lCreating = fCreating;
    fCreating = false;
    // Called by hand because the page control reports only real changes: if the stored page is the
    // one already shown, no signal would come and its action would not run.
    PageControlCardChange(nullptr, fPageControl->currentWidget());
    fCreating = lCreating;
    if (TQivCustomAction* lGroup = Action(QStringLiteral("GroupFileTypesAction")))
      lGroup->setChecked(lSettings->GroupExtensionsByFileType());
    RegisterPersisted(fStatusBar, "visible", QStringLiteral("StatusBar.Visible"));
    // ShowStatusBarAction has no update handler, so its mark must be set here to match the
    // restored bar.
    if (TQivCustomAction* lStatus = Action(QStringLiteral("ShowStatusBarAction")))
      lStatus->setChecked(!fStatusBar->isHidden());
    UpdateOverviewPanelVisibility();
  } catch (...) {
    lSettings->EndUpdate();
    throw;
  }
  lSettings->EndUpdate();
  // Both run after the update is closed. The first may itself change the sort key, to follow the
  // shown value; the second reads the key afterwards and hands it to the views, which also covers
  // a tree sorted by name.
  SwitchViewType(lSettings->ViewType());
  SwitchSortType(lSettings->SortBy());
}

void TMainForm::ApplyDriveListVisibility()
{
  const TGlobalOptions* lSettings = MainSettings();
  const bool lShow = lSettings && lSettings->ShowDrivesPanel();
  fDriveListPanel->setVisible(lShow);
  // The list is also disabled while hidden, and without settings it is neither shown nor enabled.
  fDriveList->setEnabled(lShow);
}

void TMainForm::ConfigChanged(TUpdateLevel pUpdateLevel)
{
  TGlobalOptions* lSettings = MainSettings();
  // This part concerns settings and runs even while the window is hidden, so tool tips, panels and
  // read-only mode are right when it appears.
  if (pUpdateLevel == ualConfigChanged && lSettings) {
    QString lEmpty = ResStr("To start a scan choose a path from the folder dropdown box above");
    lEmpty += QLatin1Char(' ') +
              ResStr("or double click on a {0} below.")
                  .replace(QStringLiteral("{0}"), lSettings->ShowDrivesPanel() ? ResStr("Drive") : QStringLiteral("."));
    fDirectoryTree->setToolTip(lEmpty);
    // The call runs later, when the window may have been disposed of, hence the test inside.
    ExecuteLater(this, [this] {
      if (!fDisposed)
        UpdateAgeOfFilesRibbonCollections();
    });
    TMainFileActions::ApplyReadOnlyMode(*this, lSettings->ReadOnlyMode());
    // A threshold set elsewhere (the size question, imported options) shows in the edit.
    if (fSmallFoldersSizeValueEdit && fSmallFoldersSizeValueEdit->Value() != lSettings->FinalExpandSize())
      fSmallFoldersSizeValueEdit->SetValue(lSettings->FinalExpandSize());
    ApplyDriveListVisibility();
    UpdateOverviewPanelVisibility();
  }
  // From here on it is about drawing, which a hidden window or an ending run does not need.
  if (TApplicationHelper::Terminated() || !isVisible())
    return;
  if (pUpdateLevel == ualFull || pUpdateLevel == ualConfigChanged) {
    if (const Ref<IHierarchicalElement> lCurrent = CurrentNode())
      TDebug::Log(QStringLiteral("Performing full update of main form. Current folder: ") + lCurrent->GetFullPath());
    if (QWidget* lCard = fPageControl->currentWidget())
      lCard->update();
  }
  RefreshViews(pUpdateLevel);
}

void TMainForm::RefreshViews(TUpdateLevel pUpdateLevel)
{
  const Ref<IElementPresenterManager> lManager = fCore->PresenterManager();
  if (NoGui() || !lManager)
    return;
  // The cursor is held by this reference until the refresh has returned. Quick refreshes go
  // without it, as they come often and are short.
  Ref<IQivWaitCursor> lCursor;
  if (pUpdateLevel > ualQuick)
    lCursor = TQivWaitCursor::CreateAndApply(crHourGlass);
  lManager->Refresh(pUpdateLevel);
}

void TMainForm::UpdateTitle()
{
  // The parts are put together as path, title and mode, for example "/home - Title    (Read-only
  // Mode)". Read-only mode is tested first, so it alone is named when both modes are on.
  QString lCaption = TPath::ApplicationTitle();
  if (const Ref<IHierarchicalRoot> lRoot = CurrentRoot())
    lCaption = lRoot->GetPath() + QStringLiteral(" - ") + lCaption;
  if (const TGlobalOptions* lSettings = MainSettings()) {
    if (lSettings->ReadOnlyMode())
      lCaption += QStringLiteral("    (") + ResStr("Read-only Mode") + QLatin1Char(')');
    else if (lSettings->RestrictedMode())
      lCaption += QStringLiteral("    (") + ResStr("Restricted Mode") + QLatin1Char(')');
  }
  setWindowTitle(lCaption);
}

void TMainForm::SetStatusText(const QString& pText)
{
  if (TQivStatusPanel* lPanel = fStatusBar->Panel(3))
    lPanel->SetText(pText);
}

void TMainForm::TimerTimer()
{
  // The actions follow what the window shows (which of them may run, which are checked).
  if (isVisible())
    UpdateActions();
  // Comes before the current root is read, so that a root selected now is dealt with in the same
  // tick.
  SelectPendingRoot();
  // Called before the early return and also with a null root, so the progress panel hears that no
  // scan is shown any more.
  fScanProgress->ShowRoot(CurrentRoot());
  const Ref<IElementPresenterManager> lManager = fCore->PresenterManager();
  const Ref<IHierarchicalRoot> lRoot = CurrentRoot();
  if (!lManager || TApplicationHelper::Terminated() || !lRoot)
    return;
  UpdateTitle();
  const TRootStates lState = lRoot->GetState();
  const bool lScanning = (lState & rsScanning) != 0;
  // Catches ends that ScanEnded did not show, such as that of a scan the user turned to only
  // later. An end already shown is recognised in RefreshForScanEnd.
  if (ScanEndHandled(lRoot))
    RefreshForScanEnd(lRoot);
  // With no scan running the tick ends here, so an idle window costs little more than updating its
  // actions and title.
  if (!lScanning)
    return;
  // Each presenter reads the counters the scan keeps on the shown folder; none walks the
  // tree here.
  const Ref<IHierarchicalElement> lCurrent = CurrentNode();
  lManager->UpdatePresenter(PresenterIDScantree, lCurrent, ualQuick);
  for (const TPresenterID& lId : {PresenterIDStatusBar, PresenterIDOverviewPanel}) {
    Ref<IElementPresenter> lPresenter;
    if (lManager->TryGetPresenter(lId, lPresenter))
      lPresenter->Update(lCurrent, ualQuick);
  }
  const TGlobalOptions* lSettings = MainSettings();
  // The details follow a running scan only if the setting asks for it and their page is shown, and
  // then with a repaint.
  if (lSettings && lSettings->UpdateRightPane() && !TQIVCommonGlobalOptions::SilentMode() &&
      IsPresenterVisible(PresenterIDDetailsList))
    lManager->UpdatePresenter(PresenterIDDetailsList, lCurrent, ualRepaint);
}

void TMainForm::ScanEnded(const Ref<IHierarchicalRoot>& pRoot, int64_t pScanTime)
{
  // The scan time tells one scan of a root from the next. If the root has been started again since
  // the call was queued, the times differ and the call is dropped.
  if (fDisposed || !pRoot || TApplicationHelper::Terminated() || !fCore->PresenterManager() ||
      pRoot->GetPlainValue(RootScanTimeColumn) != pScanTime)
    return;
  SelectPendingRoot();
  // Only the shown root brings the views up to date here. Another root's end is picked up by the
  // timer once that root is shown.
  if (pRoot != CurrentRoot() || !ScanEndHandled(pRoot))
    return;
  UpdateTitle();
  RefreshForScanEnd(pRoot);
}

// Only three state bits are compared: finished alone gives true, finished together with finishing
// gives false, and so does a root still scanning. Other bits, such as rsCompared, do not matter,
// and a null root gives false. TScanEndObserver calls this from its notification, so it must not
// touch the window.
bool TMainForm::ScanEndHandled(const Ref<IHierarchicalRoot>& pRoot)
{
  // Finished, and no longer finishing: the root's lists (its top files among them) are
  // complete only once the end has been handled.
  return pRoot && (pRoot->GetState() & (rsScanning | rsScanFinished | rsFinishing)) == rsScanFinished;
}

void TMainForm::RefreshForScanEnd(const Ref<IHierarchicalRoot>& pRoot)
{
  // The views skip refreshes while the shown scan runs: the end of each scan (a root and
  // the time its scan started) brings them up to date once.
  const int64_t lScanTime = pRoot->GetPlainValue(RootScanTimeColumn);
  // The queued call and the timer can both report the same end. The second one finds the same root
  // and start time and stops here, while a new scan of the same root has another time and gets
  // through.
  if (fRefreshedScan == pRoot && fRefreshedScanTime == lScanTime)
    return;
  // Noted before the refresh, so that a further report of this end during the refresh does not
  // start another one.
  fRefreshedScan = pRoot;
  fRefreshedScanTime = lScanTime;
  RefreshViews(ualFull);
  Q_EMIT ScanEndShown();
}

void TMainForm::ScanPath(const QString& pPath)
{
  if (pPath.isEmpty() || !Roots())
    return;
  TDebug::Log(QStringLiteral("Main form: scan of the folder combo's text ") + pPath);
  TGlobalOptions* lSettings = MainSettings();
  // ScanStart dereferences the settings without a test, so their absence has to be caught before
  // it is called.
  if (!lSettings)
    return;
  // The first root the start adds becomes the shown one.
  QList<IHierarchicalRoot*> lBefore;
  // The plain pointers serve only for comparison further down and are never followed.
  for (const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = Roots()->GetEnumerator(); lRoots->MoveNext();)
    lBefore.append(lRoots->GetCurrent().get());
  ScanStart().StartScanning(pPath);
  for (const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = Roots()->GetEnumerator(); lRoots->MoveNext();)
    if (!lBefore.contains(lRoots->GetCurrent().get())) {
      // A start can add several roots, and only the first new one is taken. If the path adds none,
      // for instance because it is in the list already, the shown scan stays.
      SelectWhenShown(lRoots->GetCurrent());
      break;
    }
}

// Made on first use and dropped by Dispose, so the reference should not be kept. The settings must
// exist when this is called.
TMainScanStart& TMainForm::ScanStart()
{
  if (!fScanStart) {
    fScanStart = std::make_unique<TMainScanStart>(Roots(), *MainSettings(), this);
    // Run later (after a delay, on the main thread): the tree may be gone by then.
    fScanStart->OnFocusDirectoryTree = [lTree = QPointer<TDirectoryTreeControl>(fDirectoryTree)] {
      if (lTree)
        lTree->setFocus();
    };
  }
  return *fScanStart;
}

void TMainForm::SelectWhenShown(const Ref<IHierarchicalRoot>& pRoot)
{
  // A new scan becomes the shown object unless the user looks at another scan already. Its
  // top folder is made anew when the scan begins (the one shown before goes): until the
  // scan has ended with its folder shown, the timer looks again.
  const Ref<IHierarchicalRoot> lShown = CurrentRoot();
  // If another scan is shown, null is stored, which also drops a root that was still waiting from
  // an earlier start.
  fRootToSelect = !lShown || lShown == pRoot ? pRoot : nullptr;
  SelectPendingRoot();
}

void TMainForm::SelectPendingRoot()
{
  // The tree may not have this model yet, in which case the root stays pending for a later call.
  auto* lModel = qobject_cast<TDirectoryTreeModel*>(fDirectoryTree->model());
  if (!fRootToSelect || !lModel)
    return;
  // Until the scan has ended the folder shown may still be replaced.
  const Ref<IHierarchicalElement> lCurrent = CurrentNode();
  // Only a root with the finished bit and without the scanning bit goes on; one that has not
  // started, or is being scanned again, keeps waiting.
  if ((fRootToSelect->GetState() & (rsScanning | rsScanFinished)) != rsScanFinished)
    return;
  // The scan's present top folder shown, or a folder below it (the user's pick), ends the
  // wait; the folder the scan replaced does not.
  const Ref<IHierarchicalElement> lTop = fRootToSelect->GetRootFolder();
  // Walks from the shown folder up through its parents. With "/a/b/c" shown and "/a" as the scan's
  // top folder the third step matches, and the root is no longer pending. Objects are compared,
  // not paths, so an older folder object with the same path does not match.
  for (Ref<IHierarchicalElement> lAbove = lCurrent; lAbove && lTop; lAbove = lAbove->GetParent())
    if (lAbove.get() == lTop.get()) {
      fRootToSelect = nullptr;
      return;
    }
  // The index is invalid while the scan has no top folder with a path or the model does not hold
  // it. The root then stays pending and the timer tries again. After a selection, too, the root is
  // cleared only by the next call, once the walk above has found it.
  const QModelIndex lIndex = lTop && !lTop->GetFullPath().isEmpty() ? lModel->IndexOf(lTop) : QModelIndex();
  // Kept until the shown object is there: a selection made while the scan replaces the
  // rows may come to nothing.
  if (lIndex.isValid() && !fDirectoryTree->selectionModel()->isSelected(lIndex))
    fDirectoryTree->selectionModel()->setCurrentIndex(lIndex,
                                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

Ref<IFileAges> TMainForm::FileAgeIntervals() const
{
  // The current scan's own intervals, else those of the settings.
  if (const Ref<IFileAgeProvider> lProvider = Supports<IFileAgeProvider>(CurrentRoot()))
    if (const Ref<IFileAges> lAges = lProvider->GetFileAges())
      return lAges;
  const TGlobalOptions* lSettings = MainSettings();
  return lSettings ? Ref<IFileAges>(lSettings->FileAges()) : nullptr;
}

void TMainForm::UpdateAgeOfFilesRibbonCollections()
{
  // The count is taken once and a missing set of intervals counts as none, which hides all the
  // items.
  const Ref<IFileAges> lAges = FileAgeIntervals();
  const int lCount = lAges ? lAges->GetCount() : 0;
  const struct
  {
    QList<TAddDetailsColumnAction*>* Items;
    const char* Collection;
    bool AddsColumn;
  } cCollections[] = {{&fAddAgeColumnItems, "AddAgeOfFilesToDetailsRibbonCollectionAction", true},
                      {&fSearchAgeItems, "SearchForFilesOfAgeRibbonCollectionAction", false}};
  // Both collections go through the same steps. With five intervals and later three, items 0 to 2
  // get new labels and items 3 and 4 are hidden; if a fourth interval comes back, item 3 is used
  // again.
  for (const auto& lCollection : cCollections) {
    QMenu* lMenu = Action(QString::fromLatin1(lCollection.Collection))->menu();
    for (int i = 0; i < lCount; ++i) {
      if (i >= lCollection.Items->size()) {
        auto* lItem = new TAddDetailsColumnAction(this);
        if (lCollection.AddsColumn) {
          // The handler asks for the intervals when it runs and takes its position from the item's
          // data, so it stays right when another scan with other intervals is shown.
          lItem->SetOnExecute([this](TQivCustomAction* pSender) {
            TAgeOfFilesBaseChartPresenter::ToogleFileAgeColumnInDetails(FileAgeIntervals(), pSender->data().toInt());
          });
          lItem->SetOnUpdate([this](TQivCustomAction* pSender) {
            pSender->setChecked(TAgeOfFilesBaseChartPresenter::IsFileAgeColumnVisibleInDetails(
                FileAgeIntervals(), pSender->data().toInt()));
          });
          lItem->setCheckable(true);
        } else {
          lItem->setToolTip(ResStr("Start the file search module and search for files of this date interval."));
        }
        lCollection.Items->append(lItem);
        if (lMenu)
          lMenu->addAction(lItem);
      }
      // Old and new items are treated alike: shown again, numbered and relabelled, since the label
      // of a position can change with the intervals.
      TAddDetailsColumnAction* lItem = lCollection.Items->at(i);
      lItem->setVisible(true);
      lItem->setData(i);
      lItem->setText(lAges->GetLabel(i));
    }
    // Items are never deleted, only hidden: their number only grows.
    for (int i = lCount; i < lCollection.Items->size(); ++i)
      lCollection.Items->at(i)->setVisible(false);
  }
}

void TMainForm::SwitchViewType(TViewType pViewType)
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  // Held until the end, because the sort below can take a while on a large tree.
  const Ref<IQivWaitCursor> lCursor = TQivWaitCursor::CreateAndApply(crHourGlass);
  // Written only if it differs, so that applying the present value again does not count as a
  // change. The sort below runs either way: a tree sorted by size that is switched to percent is
  // then sorted by percent, while one sorted by name keeps its order.
  if (pViewType != lSettings->ViewType())
    lSettings->SetViewType(pViewType);
  // A tree sorted by its value follows the new value.
  if (lSettings->SortBy() != Own(vt_Name))
    SwitchSortType(lSettings->ViewMode());
}

void TMainForm::SwitchSortType(const TShellColumnId& pKey)
{
  TGlobalOptions* lSettings = MainSettings();
  const Ref<IElementPresenterManager> lManager = fCore->PresenterManager();
  if (!lSettings)
    return;
  const Ref<IQivWaitCursor> lCursor = TQivWaitCursor::CreateAndApply(crHourGlass);
  // Stored before the manager is tested, so the order is kept even if there are no presenters yet
  // to sort.
  lSettings->SetSortBy(pKey);
  if (!lManager)
    return;
  // Hidden views sort as well, so that they show the order when they appear.
  for (const Ref<IElementPresenter>& lPresenter : lManager->GetPresentersByIDs(lManager->GetPresenterIDs()))
    if (const Ref<ISortableBy<TShellColumnId>> lSortable = Supports<ISortableBy<TShellColumnId>>(lPresenter))
      lSortable->SortBy(lSettings->SortBy());
}

bool TMainForm::ShowSizeChanges() const
{
  const Ref<IHierarchicalRoot> lRoot = CurrentRoot();
  const TGlobalOptions* lSettings = MainSettings();
  // The setting alone is not enough: it applies to all scans, while the changes exist only for a
  // root that was compared.
  return lRoot && lSettings && (lRoot->GetState() & rsCompared) != 0 &&
         lSettings->CompareAdjustView().Contains(cacGrowthInTree);
}

void TMainForm::ShowCard(TCard pCard)
{
  // A page change runs the page's action, which calls this method again. That second call finds
  // the page current, and the circle ends there.
  if (fPageControl->currentWidget() != fCards[pCard])
    fPageControl->setCurrentWidget(fCards[pCard]); // the card change runs the page's refresh
  if (pCard == ciDetails && fDetailsList && isVisible())
    fDetailsList->setFocus();
}

void TMainForm::ShowChartActionExecute(QAction* pSender)
{
  ShowCard(ciChart);
  // The action for the stored kind is run, so the right panel appears and the radio mark follows.
  // A kind not in the list leaves the panels as they are.
  if (pSender == Action(QStringLiteral("ShowChartAction"))) {
    const TGlobalOptions* lSettings = MainSettings();
    const TPresenterID lKind = lSettings ? lSettings->ChartTypeOnChartPageID() : TPresenterID();
    const char* lAction = lKind == PresenterIDTreemap              ? "ShowTreeMapAction"
                          : lKind == PresenterIDBarChart           ? "ShowBarChartAction"
                          : lKind == PresenterIDPieChart           ? "ShowPieChartAction"
                          : lKind == PresenterIDUsersPieChart      ? "ShowUsersPieChartAction"
                          : lKind == PresenterIDExtensionsPieChart ? "ShowExtensionsPieChartAction"
                                                                   : nullptr;
    if (lAction)
      Action(QString::fromLatin1(lAction))->Execute();
  }
  // The focus is set only on screen; the same code runs while the stored page is restored before
  // the window shows.
  if (isVisible())
    fCards[ciChart]->setFocus();
}

void TMainForm::ShowChartKind(const TPresenterID& pKind)
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  // Stored first, because both ShowPieChartPanels and IsPresenterVisible read the kind from the
  // settings.
  lSettings->SetChartTypeOnChartPageID(pKind);
  if (pKind == PresenterIDPieChart || pKind == PresenterIDExtensionsPieChart || pKind == PresenterIDUsersPieChart) {
    ShowPieChartPanels();
    return;
  }
  // The panels are switched before the page, so that the refresh caused by the page change already
  // finds the right chart visible.
  fDirectoryBarChartPanel->setVisible(pKind == PresenterIDBarChart);
  fTreemapPanel->setVisible(pKind == PresenterIDTreemap);
  for (QWidget* lPie : {fDirectoryPieChartPanel, fExtensionsPieChartPanel, fUsersPieChartPanel})
    lPie->hide();
  if (fPageControl->currentWidget() != fCards[ciChart])
    fPageControl->setCurrentWidget(fCards[ciChart]);
  // Needed even after a page change has refreshed, because when the chart page is current already
  // no such change takes place.
  RefreshViews(ualFull);
}

void TMainForm::ShowPieChartPanels()
{
  const TGlobalOptions* lSettings = MainSettings();
  const TPresenterID lKind = lSettings ? lSettings->ChartTypeOnChartPageID() : TPresenterID();
  // The stored kind decides, so a caller that wants a particular pie must set it before the call.
  fDirectoryPieChartPanel->setVisible(lKind == PresenterIDPieChart);
  fExtensionsPieChartPanel->setVisible(lKind == PresenterIDExtensionsPieChart);
  fUsersPieChartPanel->setVisible(lKind == PresenterIDUsersPieChart);
  // The switch leads through PageControlCardChange and may call this method again from inside. By
  // then the chart page is current, so the inner call does not switch once more.
  if (fPageControl->currentWidget() != fCards[ciChart])
    fPageControl->setCurrentWidget(fCards[ciChart]);
  fTreemapPanel->hide();
  fDirectoryBarChartPanel->hide();
  RefreshViews(ualFull);
}

void TMainForm::ShowPreviewPane()
{
  const TQivCustomAction* lToggle = Action(QStringLiteral("TogglePreviewPaneAction"));
  // The pane needs the details page as well as the toggle. Leaving the page hides it but keeps the
  // toggle's mark, so it comes back together with the page.
  const bool lShow = ActiveCard() == ciDetails && lToggle && lToggle->isChecked();
  fPreviewPanel->setVisible(lShow);
  // A narrower stored width would leave a pane that is hard to see or grab: 12 becomes 30, while
  // 185 stays.
  if (lShow && fPreviewPanel->PanelWidth() < 30)
    fPreviewPanel->SetPanelWidth(30);
}

Ref<IHierarchicalElement> TMainForm::FirstSelectedDetailsElement() const
{
  const Ref<IFolderSelectable> lDetails = Supports<IFolderSelectable>(Presenter(PresenterIDDetailsList));
  // The count is asked before the objects are fetched, which avoids building the list when nothing
  // is selected.
  if (!lDetails || lDetails->GetSelectedCount() == 0)
    return nullptr;
  const THierarchicalObjects lSelected = lDetails->GetSelectedObjects();
  return lSelected.isEmpty() ? nullptr : Supports<IHierarchicalElement>(lSelected.first());
}

void TMainForm::UpdateOverviewPanelVisibility()
{
  const TGlobalOptions* lSettings = MainSettings();
  // Without settings the panel is shown.
  bool lShow = true;
  if (lSettings) {
    switch (lSettings->ShowOverViewPanel()) {
    case TUserSelectionState::Enabled: lShow = true; break;
    case TUserSelectionState::Disabled: lShow = false; break;
    // With no choice by the user the options of the user interface level decide, and the panel is
    // shown if there are none.
    case TUserSelectionState::UseDefault: {
      IUIOptions* lOptions = lSettings->UILevelOptions();
      lShow = !lOptions || lOptions->Contains(TUIOption::ShowOverviewToolbar);
      break;
    }
    }
  }
  if (!lShow) {
    fOverViewPanel->hide();
    fOverviewShown = false;
    return;
  }
  // Taken before the flag is set below. It tells a panel that comes back from one that was there
  // already, whose splitter position must be left alone.
  const bool lWasHidden = !fOverviewShown;
  fOverViewPanel->show();
  fOverviewShown = true;
  if (lWasHidden) {
    // Back again: the folder combo takes a fifth of the window.
    const int lWidth = std::max(1, width());
    // The second part is the remainder, so the two always add up to the width: 1003 gives 200 and
    // 803.
    fNavigationPanelSplitter->setSizes({lWidth / 5, lWidth - lWidth / 5});
  }
  const Ref<IElementPresenterManager> lManager = fCore->PresenterManager();
  Ref<IElementPresenter> lPresenter;
  // While hidden the panel does not count as visible, so it is given the current folder explicitly
  // when it is shown.
  if (lManager && lManager->TryGetPresenter(PresenterIDOverviewPanel, lPresenter))
    lPresenter->Update(CurrentNode(), ualFull);
}

void TMainForm::PageControlCardChange(QWidget* pPreviousCard, QWidget* pNextCard)
{
  (void)pPreviousCard;
  // While the window is built the actions' targets are not ready, and while it is taken down they
  // are going away.
  if (fCreating || fDisposed)
    return;
  if (isVisible())
    ShowPreviewPane();
  // Every page starts without the chart highlight.
  if (TGlobalOptions* lSettings = MainSettings())
    lSettings->SetChartColorizeColor(clNone);
  // The mark is set before the handler runs, so the radio group agrees with the page even when the
  // change came from a tab button or from the settings.
  const auto lRun = [this](const char* pName) {
    if (TQivCustomAction* lAction = Action(QString::fromLatin1(pName))) {
      lAction->setChecked(true);
      lAction->Execute();
    }
  };
  // The index is -1 for a null or foreign page, which falls through to the default and runs no
  // action.
  const int lIndex = fPageControl->indexOf(pNextCard);
  switch (lIndex) {
  case ciDetails: lRun("ShowDetailsAction"); break;
  case ciExtensions: lRun("ShowExtensionsListAction"); break;
  case ciUsers: lRun("ShowUsersListAction"); break;
  case ciTopFiles: lRun("ShowTopFilesAction"); break;
  case ciHistory: lRun("ShowHistoryAction"); break;
  case ciFileAge: lRun("ShowAgeOfFilesAction"); break;
  case ciChart: {
    // Only the mark is set here. Executing the action would run the stored kind's action as well,
    // which the lines below take care of.
    Action(QStringLiteral("ShowChartAction"))->setChecked(true);
    const TGlobalOptions* lSettings = MainSettings();
    const TPresenterID lKind = lSettings ? lSettings->ChartTypeOnChartPageID() : TPresenterID();
    // Pies go to their panels directly and not through ShowPieChartAction, because that action
    // sets the stored kind to the folder pie while a chart shows. The extensions or users pie
    // would then be lost by returning to the page.
    if (lKind == PresenterIDBarChart)
      lRun("ShowBarChartAction");
    else if (lKind == PresenterIDTreemap)
      lRun("ShowTreeMapAction");
    else
      ShowPieChartPanels();
    break;
  }
  default: break;
  }
  RefreshViews(ualFull);
}

// ---- TMainFormFrontEnd ----------------------------------------------------------------------

TMainFormFrontEnd::TMainFormFrontEnd() = default;

TMainFormFrontEnd::~TMainFormFrontEnd()
{
  Dispose();
}

// False also for a process that runs on a core application without widgets, because the cast then
// gives null.
bool TMainFormFrontEnd::WindowedRun()
{
  // Without a display the run draws offscreen, where nobody would see or close a window.
  return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
         QGuiApplication::platformName() != QLatin1String("offscreen") && !NoGui();
}

void TMainFormFrontEnd::CreateAsMainForm()
{
  // Construction and FormCreate are two steps: the second one lets the core create presenters and
  // run the command line, which call back into a window that has to be complete and stored in
  // fForm.
  fForm = std::make_unique<TMainForm>();
  fForm->FormCreate();
  // A command line that ended the run (help, a silent export) leaves the window unshown.
  if (!TApplicationHelper::Terminated() && !TQIVCommonGlobalOptions::SilentMode())
    fForm->FormShow();
}

bool TMainFormFrontEnd::IsVisible() const
{
  return fForm && fForm->isVisible();
}

bool TMainFormFrontEnd::NeedsEventLoop() const
{
  // A run without a visible window still needs the loop as long as the core says so.
  return IsVisible() || (fForm && fForm->Core()->NeedsEventLoop());
}

void TMainFormFrontEnd::Dispose()
{
  // Disposed of explicitly before it is deleted, so that the waiting and saving happen on a
  // complete window; the destructor's own call then returns at once. A second call here finds no
  // form and does nothing.
  if (fForm)
    fForm->Dispose();
  fForm.reset();
}
