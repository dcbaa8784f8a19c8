#include "gui/mainwindow/Korvalin.UI.Main.PopupMenus.h"

#include "charts/Korvalin.Presenter.Charts.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.Debug.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.ListTreeModel.h"
#include "gui/foundation/Qiv.UI.OverviewPanel.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.Values.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"
#include "gui/mainwindow/Korvalin.UI.Main.ChartActions.h"
#include "gui/mainwindow/Korvalin.UI.Main.Context.h"
#include "gui/shell/Qiv.Shell.Controls.DriveList.h"
#include "gui/treemap/Qiv.UI.Treemap.SizeArrayMenu.h"
#include "gui/treemap/Qiv.UI.Treemap.Views.h"
#include "model/Qiv.ModelSettings.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "presenters/lists/Qiv.Presenter.Lists.AssocSizeArray.h"
#include "settings/Korvalin.Options.UITypes.h"
#include "settings/Korvalin.Options.h"
#include "treemap/Qiv.Presenter.Charts.Treemap.SizeArrays.h"
#include "treemap/Qiv.Treemap.Types.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>

namespace MainPopupMenusImpl {
namespace {

// Has to stay above the name lists further down that contain it: constants of one file are
// initialised in the order of their definition, and those lists copy this string while they are
// being built.
const QString cSeparator = QStringLiteral("-");
// The caption the program's sub-menus are made with; the application title replaces it.
const QString cProductCaption = QStringLiteral("Korvalin");
// The names of the column items of the column information sub-menu begin with it.
const QString cColumnItemPrefix = QStringLiteral("_KorvalinPopupMenuItem");
// The column items of a list header's menu.
const char* const cHeaderColumnItem = "HeaderColumnItem";
// The column an item stands for (TShellColumnId).
const char* const cColumnProperty = "KorvalinColumn";
// Counts the characters of the cell's text alone; the column caption put before it comes on top.
constexpr int cColumnTextLimit = 60;

// An item of its own for a window action: it shows the action's caption, hint, image,
// checked and enabled state, is visible while the action is and the menu does not hide it,
// and runs the action. Its shortcut is shown, and taken only while the menu is open. It
// follows the action's changes while shown too (a background check that enables the action
// answers after the menu opened).
class TPopupMenuItem : public QAction
{
public:
  // pAction has to be non-null, as its name is read at once. The item belongs to the menu and goes
  // away with it, while the action stays the window's.
  TPopupMenuItem(TQivCustomAction* pAction, QMenu* pMenu)
      : QAction(pMenu)
      , fAction(pAction)
  {
    setObjectName(pAction->objectName() + QStringLiteral("Item"));
    // The window's action carries the same key. With a window-wide context here Qt would find two
    // actions for one key press, call it ambiguous and trigger neither.
    setShortcutContext(Qt::WidgetShortcut);
    // The enabled state is asked of the action again at the click, so an action that was disabled
    // or deleted in the meantime is not run.
    QObject::connect(this, &QAction::triggered, this, [this] {
      if (fAction && fAction->isEnabled())
        fAction->trigger();
    });
    QObject::connect(pAction, &QAction::changed, this, [this] { Sync(); });
    Sync();
  }
  TQivCustomAction* Action() const { return fAction; }
  // The wish to hide is kept in fHidden and not just applied, since a later change of the action
  // calls Sync, which would otherwise bring the item back.
  void SetHiddenByMenu(bool pHidden)
  {
    fHidden = pHidden;
    Sync();
  }
  void Sync()
  {
    // The pointer turns null when the window's action is destroyed; the item then disappears at
    // the next Sync instead of showing a command that can no longer run.
    if (!fAction) {
      setVisible(false);
      return;
    }
    setText(fAction->text());
    setToolTip(fAction->toolTip());
    setStatusTip(fAction->statusTip());
    setIcon(fAction->icon());
    setShortcut(fAction->shortcut());
    // Set before the checked state, because a check mark counts only on a checkable action.
    setCheckable(fAction->isCheckable());
    setChecked(fAction->isChecked());
    setEnabled(fAction->isEnabled());
    // Both sides have to agree: an action that is itself invisible stays invisible here even when
    // the menu does not hide it.
    setVisible(fAction->isVisible() && !fHidden);
  }

private:
  QPointer<TQivCustomAction> fAction;
  bool fHidden = false;
};

// The callers here test the result for null and choose their own fallback: the program's sub-menu
// is then shown, the history commands are then hidden.
TGlobalOptions* Settings()
{
  return MainSettings();
}

// pParent decides how the menu is found later: with the window as parent MainPopupMenu finds it,
// with another menu as parent only a recursive search does. The handler holds pForm by reference,
// so pForm has to live as long as the window.
QMenu* NewMenu(IMainWindowContext& pForm, QWidget* pParent, const QString& pName, const QString& pTitle = QString())
{
  auto* lMenu = new QMenu(pTitle, pParent);
  lMenu->setObjectName(pName);
  lMenu->setToolTipsVisible(true);
  // What the menu shows is the actions' present state.
  QObject::connect(lMenu, &QMenu::aboutToShow, pForm.Window(), [&pForm, lMenu] {
    // This handler is connected while the menu is made and Qt calls handlers in the order of
    // connection. It therefore runs before those the Create functions add, which can rely on
    // refreshed actions and have the last word on what is hidden.
    pForm.UpdateActions();
    for (QAction* lItem : lMenu->actions())
      if (auto* lOwn = dynamic_cast<TPopupMenuItem*>(lItem))
        lOwn->Sync();
  });
  return lMenu;
}

// The sub-menu takes its place in pParent at the moment of the call, even though it is still
// empty; that is why the callers make it between two AddActions calls. Hiding it goes through its
// menuAction, which is the entry in the parent.
QMenu* SubMenu(IMainWindowContext& pForm, QMenu* pParent, const QString& pName, const QString& pTitle)
{
  QMenu* lMenu = NewMenu(pForm, pParent, pName, pTitle);
  pParent->addMenu(lMenu);
  lMenu->menuAction()->setObjectName(pName + QStringLiteral("Item"));
  return lMenu;
}

// Adds the window's actions of pNames ("-" a separator) to pMenu: the actions themselves,
// or with pOwnItems items of their own. A name the window has no action for is left out,
// and so is a separator that would follow another or begin the menu.
void AddActions(IMainWindowContext& pForm, QMenu* pMenu, const QStringList& pNames, bool pOwnItems = false)
{
  // Example: for A, -, B, -, C with no action for B, the menu gets A, one separator and C, because
  // the second separator would follow the first. A separator at the end of a list is kept, so that
  // the next call or sub-menu starts a new group.
  for (const QString& lName : pNames) {
    if (lName == cSeparator) {
      const QList<QAction*> lItems = pMenu->actions();
      if (!lItems.isEmpty() && !lItems.constLast()->isSeparator())
        pMenu->addSeparator();
      continue;
    }
    // The lookup happens once, while the menu is filled. An action made later under this name does
    // not enter the menu by itself.
    TQivCustomAction* lAction = pForm.Action(lName);
    if (!lAction)
      continue;
    if (pOwnItems)
      pMenu->addAction(new TPopupMenuItem(lAction, pMenu));
    else
      pMenu->addAction(lAction);
  }
}

// A menu-only action of the window (a presenter action or a placeholder) named pName.
template <class T>
T* AddPresenterAction(IMainWindowContext& pForm, QMenu* pMenu, const QString& pName, bool pWindowAction)
{
  // With pWindowAction the window owns the action and also has it in its own list of actions;
  // otherwise the menu owns it and it is destroyed together with the menu.
  auto* lAction = new T(pWindowAction ? static_cast<QObject*>(pForm.Window()) : static_cast<QObject*>(pMenu));
  lAction->setObjectName(pName);
  if (pWindowAction)
    pForm.Window()->addAction(lAction);
  pMenu->addAction(lAction);
  return lAction;
}

// The window's action pName, made with pMake when no family made it.
TQivCustomAction* EnsureAction(IMainWindowContext& pForm, const QString& pName,
                               const std::function<TQivCustomAction*()>& pMake)
{
  // An action that exists already is returned as it is, with its own handlers, and pMake does not
  // run.
  if (TQivCustomAction* lAction = pForm.Action(pName))
    return lAction;
  return pMake();
}

TListPresenterView* ListView(const IMainWindowContext& pForm, const char* pName)
{
  // Searches at any depth, since the lists sit inside the window's pages. The result is null when
  // no such view exists, and the functions given it accept that.
  return pForm.Window()->findChild<TListPresenterView*>(QString::fromLatin1(pName));
}

// The size-array list presenter of pId (users, extensions).
TQivSizeArrayBaseListPresenter* SizeArrayList(const IMainWindowContext& pForm, const TPresenterID& pId)
{
  // The pointer returned holds no reference to the presenter. The handlers therefore fetch it anew
  // at each run and do not keep it. It is null when the presenter is missing or of another class.
  return dynamic_cast<TQivSizeArrayBaseListPresenter*>(pForm.Presenter(pId).get());
}

// A missing presenter, or one without a selection, counts as nothing selected, so the details menu
// then opens in its form for the list's background.
int DetailsSelectionCount(const IMainWindowContext& pForm)
{
  const Ref<IFolderSelectable> lSelectable = Supports<IFolderSelectable>(pForm.Presenter(PresenterIDDetailsList));
  return lSelectable ? lSelectable->GetSelectedCount() : 0;
}

bool ProductMenuAllowed()
{
  const TGlobalOptions* lSettings = Settings();
  IUIOptions* lOptions = lSettings ? lSettings->UILevelOptions() : nullptr;
  // Missing settings or options mean allowed; the sub-menu is hidden only when the options exist
  // and lack this entry.
  return !lOptions || lOptions->Contains(TUIOption::ShowKorvalinContextMenu);
}

// Compares the name of the action behind the item, not the item's own name, which has "Item" at
// its end. Window actions added directly and the contents of sub-menus are not found, so the
// result may be null.
TPopupMenuItem* OwnItem(const QMenu* pMenu, const char* pActionName)
{
  for (QAction* lItem : pMenu->actions())
    if (auto* lOwn = dynamic_cast<TPopupMenuItem*>(lItem);
        lOwn && lOwn->Action() && lOwn->Action()->objectName() == QLatin1String(pActionName))
      return lOwn;
  return nullptr;
}

// The column set a list view shows.
Ref<IViewTypeColumns> ViewColumns(const TListPresenterView* pView)
{
  // Takes in the null checks for the view, its model and its cells, so callers can pass on what
  // ListView found and test just this result.
  if (!pView || !pView->ListModel() || !pView->ListModel()->Cells())
    return nullptr;
  return pView->ListModel()->Cells()->GetColumns();
}

// Accepts a null column, which lets callers ask first and test the column and the settings
// together afterwards. Null also comes back for a column without an entry for the default screen
// media type; such a column cannot be switched.
Ref<IColumnSettings> ScreenSettings(const Ref<IColumn>& pColumn)
{
  Ref<IColumnSettings> lOnScreen;
  if (pColumn && pColumn->GetMedia() &&
      pColumn->GetMedia()->TryGetValue(TModelSettings::Current()->DefaultScreenMediaType, lOnScreen))
    return lOnScreen;
  return nullptr;
}

// pView's column of pColumnId switched on screen; the header shows it and the details
// list's views hear of it.
void ToggleViewColumn(TListPresenterView* pView, const TShellColumnId& pColumnId, bool pVisible)
{
  const Ref<IViewTypeColumns> lColumns = ViewColumns(pView);
  Ref<IColumn> lColumn;
  if (!lColumns || !lColumns->TryGetValue(pColumnId, lColumn))
    return;
  const Ref<IColumnSettings> lOnScreen = ScreenSettings(lColumn);
  if (!lOnScreen)
    return;
  // The flag is changed first, then the order of visible columns is invalidated, and only then
  // does the view apply the columns. Applying earlier would show the state from before the change.
  lOnScreen->SetVisible(pVisible);
  lColumns->InvalidateVisibleOrder();
  pView->ApplyColumns();
  // The model and its cells need no further check, because ViewColumns returned a column set
  // through them. For a list with another presenter, such as the top files, the cast gives null
  // and the work ends with the view.
  if (const Ref<TQivDetailsListPresenter> lDetails = Supports<TQivDetailsListPresenter>(pView->ListModel()->Cells()))
    lDetails->HeaderColumnsChanged(true);
}

// The header menu of pView: one checkable item per column of its set (the view's own
// column chooser after them).
void FillHeaderMenu(TListPresenterView* pView, QMenu* pMenu)
{
  // The loop walks over a copy of the menu's list, so items can be removed on the way. The mark
  // set on the items and on their separator tells them from the view's own entries, which stay.
  for (QAction* lItem : pMenu->actions())
    if (lItem->property(cHeaderColumnItem).toBool()) {
      pMenu->removeAction(lItem);
      lItem->deleteLater();
    }
  const Ref<IViewTypeColumns> lColumns = ViewColumns(pView);
  if (!lColumns)
    return;
  // The first entry that is left serves as a fixed point: each column goes in directly before it,
  // which keeps the columns in the order of the set. With nothing left it is null and the items
  // are appended. Example: a menu holding Choose and the columns Name and Size becomes Name, Size,
  // separator, Choose.
  QAction* const lBefore = pMenu->actions().isEmpty() ? nullptr : pMenu->actions().constFirst();
  for (const Ref<IEnumerator<Ref<IColumn>>> lWalk = lColumns->GetEnumerator(); lWalk->MoveNext();) {
    const Ref<IColumn> lColumn = lWalk->GetCurrent();
    const Ref<IColumnSettings> lOnScreen = ScreenSettings(lColumn);
    if (!lColumn || !lOnScreen)
      continue;
    // Qt takes a single ampersand as the mark of a shortcut letter; doubled, a caption such as R&D
    // is shown as it is written.
    auto* lItem = new QAction(QString(lColumn->GetCaption()).replace(QLatin1Char('&'), QStringLiteral("&&")), pMenu);
    lItem->setProperty(cHeaderColumnItem, true);
    // The property keeps the whole column id, while the data holds just its pid number. The click
    // handler uses neither but the id it captured.
    lItem->setProperty(cColumnProperty, QVariant::fromValue(lColumn->GetMetaData()));
    lItem->setData(int(lColumn->GetMetaData().Column.pid));
    lItem->setCheckable(true);
    lItem->setChecked(lOnScreen->GetVisible());
    const TShellColumnId lId = lColumn->GetMetaData();
    // Connected to triggered, which follows a user's click and not a setChecked call; pChecked is
    // the state after the click. With pView as the context the connection ends when the view is
    // destroyed.
    QObject::connect(lItem, &QAction::triggered, pView,
                     [pView, lId](bool pChecked) { ToggleViewColumn(pView, lId, pChecked); });
    pMenu->insertAction(lBefore, lItem);
  }
  if (lBefore)
    pMenu->insertSeparator(lBefore)->setProperty(cHeaderColumnItem, true);
}

// The menu of a list for what reaches the list itself: the menu event of the tree form
// that shows a list's groups, which the tree form leaves to its parent.
class TListMenuFilter : public QObject
{
public:
  // The view is the parent, so the filter lives exactly as long as the view it watches and nobody
  // has to keep a pointer to it. The menu may be destroyed earlier, hence the QPointer.
  TListMenuFilter(TListPresenterView* pView, QMenu* pMenu)
      : QObject(pView)
      , fView(pView)
      , fMenu(pMenu)
  {
    pView->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (pWatched != fView || pEvent->type() != QEvent::ContextMenu || !fMenu)
      return QObject::eventFilter(pWatched, pEvent);
    const auto* lEvent = static_cast<QContextMenuEvent*>(pEvent);
    // This event was sent to the view itself, so its position is relative to the view. The signal
    // used in AttachToList reports a position in the viewport; each path needs its own mapping or
    // the menu opens beside the click.
    fMenu->popup(fView->mapToGlobal(lEvent->pos()));
    pEvent->accept();
    // True ends the handling here. Passed on, the event would also make the view emit its custom
    // menu request, and the menu would be opened a second time.
    return true;
  }

private:
  TListPresenterView* fView;
  QPointer<QMenu> fMenu;
};

// The list view shows pMenu for a right click (or the menu key) in it.
void AttachToList(TListPresenterView* pView, QMenu* pMenu)
{
  // Meant to be called once per view: a second call would add another connection and another
  // filter. A missing view or menu is passed over silently.
  if (!pView || !pMenu)
    return;
  pView->setContextMenuPolicy(Qt::CustomContextMenu);
  // The connection ends with either end, the view as sender or the menu as context, so neither
  // captured pointer is used after its object has gone.
  QObject::connect(pView, &QWidget::customContextMenuRequested, pMenu, [pView, pMenu](const QPoint& pPosition) {
    pMenu->popup(pView->viewport()->mapToGlobal(pPosition));
  });
  new TListMenuFilter(pView, pMenu);
}

void AttachHeaderMenu(TListPresenterView* pView)
{
  if (!pView || !pView->HeaderMenu())
    return;
  QMenu* lMenu = pView->HeaderMenu();
  lMenu->setObjectName(QStringLiteral("ListHeaderPopupMenu"));
  // The columns are listed anew each time the menu opens, so changes made elsewhere, for instance
  // through the details menu's column items, show up in the ticks.
  QObject::connect(lMenu, &QMenu::aboutToShow, pView, [pView, lMenu] { FillHeaderMenu(pView, lMenu); });
}

// ---- the menus ------------------------------------------------------------------------------

const QStringList cExpandItems = {QStringLiteral("ExpandLevel1Action"),
                                  QStringLiteral("ExpandLevel2Action"),
                                  QStringLiteral("ExpandLevel3Action"),
                                  QStringLiteral("ExpandLevel4Action"),
                                  QStringLiteral("ExpandLevel5Action"),
                                  QStringLiteral("ExpandLevel6Action"),
                                  cSeparator,
                                  QStringLiteral("ExpandFullAction"),
                                  QStringLiteral("ExpandOverAction"),
                                  QStringLiteral("ExpandSetSizeAction"),
                                  cSeparator,
                                  QStringLiteral("ExpandFullCollapseAction")};

const QStringList cChartSubmenuItems = {
    QStringLiteral("ZoomInAction"),         QStringLiteral("ZoomOutAction"),
    QStringLiteral("Zoom100PercentAction"), cSeparator,
    QStringLiteral("CopyChartAction"),      QStringLiteral("SaveChartAction"),
    QStringLiteral("PrintChartAction"),     QStringLiteral("SendChartByMailAction")};

// The end of every chart menu: the items of ChartPopupSubmenu.
void AddChartSubmenuItems(IMainWindowContext& pForm, QMenu* pMenu)
{
  // Takes over the actions that ChartPopupSubmenu holds at this moment, so that menu has to be
  // filled before any chart menu calls this. Without it nothing is added. The actions, separators
  // included, are shared and not copied.
  if (QMenu* lSubmenu = MainPopupMenu(pForm, QStringLiteral("ChartPopupSubmenu"))) {
    if (!pMenu->actions().isEmpty())
      pMenu->addSeparator();
    pMenu->addActions(lSubmenu->actions());
  }
}

// The chart toggles of the extensions and users pages show or hide the page's treemap.
void CreateChartToggle(IMainWindowContext& pForm, const char* pName, const TPresenterID& pMap, const char* pHint)
{
  EnsureAction(pForm, QString::fromLatin1(pName), [&pForm, pName, pMap, pHint] {
    IMainWindowContext* const lForm = &pForm;
    TQivCustomAction* lAction = pForm.AddAction(
        QString::fromLatin1(pName), QStringLiteral("&Chart"),
        [lForm, pMap](TQivCustomAction* pSender) {
          // The panel follows the check mark, which a click has already switched when this runs.
          // The update handler goes the other way and sets the mark from the panel.
          if (QWidget* lPanel = lForm->ChartPanel(pMap))
            lPanel->setVisible(pSender->isChecked());
          if (pSender->isVisible())
            lForm->RefreshViews(ualQuick);
        },
        [lForm, pMap](TQivCustomAction* pSender) {
          const QWidget* lPanel = lForm->ChartPanel(pMap);
          // Asks isHidden and not isVisible: a panel on a page that is not in front is not
          // visible, though nobody hid it, and the mark would be lost whenever another page is
          // shown.
          pSender->setChecked(lPanel && !lPanel->isHidden());
        });
    lAction->setCheckable(true);
    lAction->SetCategory(ResStr("Extensions / Users"));
    SetActionHint(lAction, ResStr(pHint));
    return lAction;
  });
}

void CreateOverviewWrapAction(IMainWindowContext& pForm)
{
  EnsureAction(pForm, QStringLiteral("ToggleOverviewPanelWrapAction"), [&pForm] {
    IMainWindowContext* const lForm = &pForm;
    TQivCustomAction* lAction = pForm.AddAction(
        QStringLiteral("ToggleOverviewPanelWrapAction"), QStringLiteral("&Wrap Text"),
        [lForm](TQivCustomAction*) {
          // The setting is what counts, not the check mark: it is inverted here, and the update
          // handler sets the mark from it. Without settings nothing is inverted and the mark stays
          // off.
          if (TGlobalOptions* lSettings = Settings())
            lSettings->SetWrapOverviewPanel(!lSettings->WrapOverviewPanel());
          // The panel is rebuilt for the current node, so the new wrapping shows at once and not
          // at the next change of folder.
          if (const Ref<IElementPresenter> lOverview = lForm->Presenter(PresenterIDOverviewPanel))
            lOverview->Update(lForm->CurrentNode(), ualFull);
        },
        [](TQivCustomAction* pSender) { pSender->setChecked(Settings() && Settings()->WrapOverviewPanel()); });
    lAction->setCheckable(true);
    return lAction;
  });
}

// The users' and extensions' list commands run on their list presenter, which also gives
// their state.
void WireListCommands(IMainWindowContext& pForm, TQivCustomAction* pLimit, TQivCustomAction* pAddColumn,
                      const TPresenterID& pList)
{
  IMainWindowContext* const lForm = &pForm;
  using TList = TQivSizeArrayBaseListPresenter;
  // Pairs a command of the list presenter with the method that gives its state. Both handlers hold
  // the presenter's id and look it up when they run, so the presenter need not exist yet while the
  // menus are made.
  const auto lWire = [lForm, pList](TQivCustomAction* pAction, void (TList::*pRun)(),
                                    TListCommandState (TList::*pState)()) {
    pAction->SetOnExecute([lForm, pList, pRun](TQivCustomAction*) {
      if (TList* lList = SizeArrayList(*lForm, pList))
        (lList->*pRun)();
    });
    pAction->SetOnUpdate([lForm, pList, pState](TQivCustomAction* pSender) {
      TList* lList = SizeArrayList(*lForm, pList);
      // Without a list a default-made state decides whether the action is enabled, and its caption
      // goes through the same test as any other.
      const TListCommandState lState = lList ? (lList->*pState)() : TListCommandState();
      pSender->setEnabled(lState.Enabled);
      // An empty caption means no change: the action keeps the text it had, so a menu never shows
      // a blank entry on this account.
      if (!lState.Caption.isEmpty())
        pSender->setText(lState.Caption);
    });
  };
  lWire(pLimit, &TList::LimitToCriteria, &TList::GetLimitToCriteriaState);
  lWire(pAddColumn, &TList::AddDetailsColumns, &TList::GetAddDetailsColumnState);
}

void CreateTreeMenus(IMainWindowContext& pForm)
{
  // The tree offers the shell commands of the rows (open, copy path, rename, delete,
  // properties) itself; its menus add the window's commands.
  QMenu* lRoot = NewMenu(pForm, pForm.Window(), QStringLiteral("RootPopupMenu"));
  // The separator at the end divides this group from the Expand sub-menu added next.
  AddActions(pForm, lRoot,
             {QStringLiteral("UpdateAction"), QStringLiteral("StopScanAction"), QStringLiteral("PauseResumeScanAction"),
              QStringLiteral("AutomaticUpdatesAction"), cSeparator});
  AddActions(pForm, SubMenu(pForm, lRoot, QStringLiteral("RootPopupExpandSubMenu"), ResStr("&Expand")), cExpandItems);
  AddActions(pForm, lRoot,
             {QStringLiteral("FileSearchPopupAction"), QStringLiteral("DirectoryTreeSearchAction"), cSeparator,
              QStringLiteral("GroupAllScansAction"), QStringLiteral("ScanAlwaysOnStartupAction"),
              QStringLiteral("RemoveFromKorvalinAction"), cSeparator, QStringLiteral("ExcludeTempAction"),
              QStringLiteral("ExcludePermanentlyAction"), cSeparator, QStringLiteral("ShowAllErrorsAction")});

  QMenu* lFolder = NewMenu(pForm, pForm.Window(), QStringLiteral("FolderPopupMenu"));
  AddActions(pForm, SubMenu(pForm, lFolder, QStringLiteral("ExpandSubMenu"), ResStr("&Expand")), cExpandItems);
  AddActions(pForm, lFolder,
             {QStringLiteral("FileSearchPopupAction"), cSeparator, QStringLiteral("UpdateBranchAction"),
              QStringLiteral("UpdateFolderNonRecusivelyAction"), cSeparator, QStringLiteral("ExcludeTempAction"),
              QStringLiteral("ExcludePermanentlyAction"), cSeparator});
  AddActions(pForm, SubMenu(pForm, lFolder, QStringLiteral("FolderPopupMenuKorvalinSubMenu"), cProductCaption),
             {QStringLiteral("FindDeepestNestingAction"), QStringLiteral("DirectoryTreeSearchAction"), cSeparator,
              QStringLiteral("CopyBranchDataAction"), QStringLiteral("CopyListOfFilesAction"),
              QStringLiteral("ViewExportToFileAction")});
  // Where the file manager's menu of the folder would be merged in.
  QAction* lExplorer = lFolder->addAction(ResStr("File manager menu"));
  lExplorer->setObjectName(QStringLiteral("TreePopupWindowsExplorerHost"));
  // Kept as a named but invisible entry; FolderPopupMenuPopup does not change it.
  lExplorer->setVisible(false);
  // Both tree menus use the same handler, which looks up the parts of either one by name. It is
  // connected after the general refresh of NewMenu and so works on top of it.
  QObject::connect(lFolder, &QMenu::aboutToShow, pForm.Window(), [&pForm] { FolderPopupMenuPopup(pForm); });
  QObject::connect(lRoot, &QMenu::aboutToShow, pForm.Window(), [&pForm] { FolderPopupMenuPopup(pForm); });

  // Sets the action's own update handler, so its visibility follows the current node wherever the
  // action is shown, not just in these two menus.
  if (TQivCustomAction* lSearch = pForm.Action(QStringLiteral("FileSearchPopupAction")))
    lSearch->SetOnUpdate([lForm = &pForm](TQivCustomAction* pSender) { FileSearchPopupActionUpdate(*lForm, pSender); });

  AddActions(pForm, NewMenu(pForm, pForm.Window(), QStringLiteral("ExpandPopupMenu")), cExpandItems);
}

void CreateListMenus(IMainWindowContext& pForm)
{
  // This menu uses items of its own, because DetailsListPopupPopup hides some of them depending on
  // the selection. Hiding the window's actions instead would take them out of the other places
  // that show them too.
  QMenu* lDetails = NewMenu(pForm, pForm.Window(), QStringLiteral("DetailsListPopup"));
  AddActions(pForm, lDetails,
             {QStringLiteral("CmdExplorerOpen"), QStringLiteral("DetailsOpenContainingFolderAction"), cSeparator,
              QStringLiteral("RenameSelectedItemsAction"), QStringLiteral("MoveDialogAction"),
              QStringLiteral("DetailsListDeleteSelectedAction"), QStringLiteral("DetailsListCopyPathAction"),
              cSeparator, QStringLiteral("DetailsCompressAction"), QStringLiteral("DetailsDecompressAction"),
              QStringLiteral("ChangeOwnerAction"), cSeparator},
             true);
  QMenu* lProduct = SubMenu(pForm, lDetails, QStringLiteral("KORVALINSubMenu"), cProductCaption);
  AddActions(pForm, lProduct, {QStringLiteral("ShowColumnSelectionDialogAction")});
  // KORVALINSubMenuClick relies on this order: separator, then the information item, then the
  // column items. It removes from the end until the separator is the last but one, so nothing may
  // be put between these two.
  lProduct->addSeparator();
  QAction* lInformation = lProduct->addAction(ResStr("Additional information:"));
  lInformation->setObjectName(QStringLiteral("AdditionalInformationMenuItem"));
  lInformation->setEnabled(false);
  // The column items are made when the sub-menu itself opens, so their cost arises only if someone
  // goes into it.
  QObject::connect(lProduct, &QMenu::aboutToShow, pForm.Window(), [&pForm] { KORVALINSubMenuClick(pForm); });
  AddActions(pForm, lDetails,
             {cSeparator, QStringLiteral("DetailsBackgroundPasteAction"),
              QStringLiteral("DetailsBackgroundNewFolderAction"), QStringLiteral("DetailsBackgroundPropertiesAction"),
              cSeparator, QStringLiteral("DetailsListCommandPromptAction"), QStringLiteral("SaveListDefaultAction"),
              QStringLiteral("ViewExportToFileAction"), QStringLiteral("DetailsListEmailAction"), cSeparator,
              QStringLiteral("SelectAllAction"), QStringLiteral("InvertSelectionAction")},
             true);
  // Connected after the handler from NewMenu, so the choice by selection is made on items that are
  // already in step with their actions.
  QObject::connect(lDetails, &QMenu::aboutToShow, pForm.Window(), [&pForm] { DetailsListPopupPopup(pForm); });

  AddActions(pForm, NewMenu(pForm, pForm.Window(), QStringLiteral("TopFilesListPopup")),
             {QStringLiteral("TopFilesOpenContainingFolderAction"), cSeparator, QStringLiteral("Top100DeleteAction"),
              QStringLiteral("TopFilesListCopyPathAction"), QStringLiteral("Top100PropertiesAction"), cSeparator,
              QStringLiteral("SaveListDefaultAction"), QStringLiteral("Top100EmailAction"),
              QStringLiteral("CmdListToClipboard"), QStringLiteral("ViewExportToFileAction")});

  // The two toggles are made before the lists below name them, as AddActions skips unknown names.
  // The treemap menus of CreateChartMenus name them as well, which is why the list menus are
  // created first.
  CreateChartToggle(pForm, "ChartForUsersAction", PresenterIDUsersMap, "Show the chart of the users below the list.");
  CreateChartToggle(pForm, "ChartForExtensionsAction", PresenterIDExtensionsMap,
                    "Show the chart of the extensions below the list.");
  // One row per menu. The entries come out as Limit, Middle, AddColumn, Tail; List is the
  // presenter that carries out the Limit and AddColumn commands.
  const struct
  {
    const char* Menu;
    const char* Limit;
    const char* AddColumn;
    TPresenterID List;
    QStringList Middle;
    QStringList Tail;
  } cLists[] = {
      {"UserListPopup",
       "LimitUserAction",
       "AddUserToDetailsAction",
       PresenterIDUsersList,
       {QStringLiteral("ShowAllUsersAction"), cSeparator, QStringLiteral("ShowFilesOfUserAction"),
        QStringLiteral("UsersCopyListOfFilesAction")},
       {cSeparator, QStringLiteral("ChartForUsersAction"), cSeparator, QStringLiteral("SaveListDefaultAction"),
        QStringLiteral("UserStatisticsEmailAction")}},
      {"ExtensionListPopup",
       "LimitExtensionAction",
       "AddExtensionToDetailsAction",
       PresenterIDExtensionsList,
       {QStringLiteral("ShowAllExtensionsAction"), cSeparator, QStringLiteral("ExtensionsCopyFileListAction")},
       {cSeparator, QStringLiteral("GroupFileTypesAction"), QStringLiteral("ExpandAllGroupsAction"),
        QStringLiteral("CollapseAllGroupsAction"), QStringLiteral("ChartForExtensionsAction"), cSeparator,
        QStringLiteral("SaveListDefaultAction"), QStringLiteral("ExtensionsStatisticsEmailAction")}},
  };
  for (const auto& lList : cLists) {
    QMenu* lMenu = NewMenu(pForm, pForm.Window(), QString::fromLatin1(lList.Menu));
    // An action already made under this name is used again; otherwise one is created as the
    // window's. In both cases WireListCommands then sets its handlers, replacing those it may have
    // had.
    TQivCustomAction* lLimit = pForm.Action(QString::fromLatin1(lList.Limit));
    if (lLimit)
      lMenu->addAction(lLimit);
    else
      lLimit = AddPresenterAction<TListLimitToCriteriaAction>(pForm, lMenu, QString::fromLatin1(lList.Limit), true);
    AddActions(pForm, lMenu, lList.Middle);
    TQivCustomAction* lAddColumn = pForm.Action(QString::fromLatin1(lList.AddColumn));
    if (lAddColumn)
      lMenu->addAction(lAddColumn);
    else
      lAddColumn =
          AddPresenterAction<TAddDetailsColumnAction>(pForm, lMenu, QString::fromLatin1(lList.AddColumn), true);
    WireListCommands(pForm, lLimit, lAddColumn, lList.List);
    AddActions(pForm, lMenu, lList.Tail);
  }
}

void CreateChartMenus(IMainWindowContext& pForm)
{
  // Comes first, because AddChartSubmenuItems copies from this menu into the chart menus made
  // after it.
  AddActions(pForm, NewMenu(pForm, pForm.Window(), QStringLiteral("ChartPopupSubmenu")), cChartSubmenuItems);

  QMenu* lChart = NewMenu(pForm, pForm.Window(), QStringLiteral("ChartPopupMenu"));
  AddActions(pForm, lChart,
             {QStringLiteral("PieShowFoldersAction"), QStringLiteral("ShowExtensionsPieChartAction"),
              QStringLiteral("ShowUsersPieChartAction"), QStringLiteral("ShowBarChartAction"),
              QStringLiteral("ShowTreeMapAction"), cSeparator, QStringLiteral("ChartShowFreeSpaceAction"),
              QStringLiteral("SetOtherSliceValueAction"), QStringLiteral("ChartLegendOrLabelAction"),
              QStringLiteral("Chart3DAction"), cSeparator, QStringLiteral("PickColorAction"),
              QStringLiteral("ResetChartColorsAction")});
  // The folder treemap's colour schemes (all but the one the desktop's dark style takes).
  QMenu* lSchemes =
      SubMenu(pForm, lChart, QStringLiteral("TreemapChartColorSchemeMenuAnchor"), ResStr("Color &scheme"));
  for (const TTreemapColorScheme lScheme :
       {TTreemapColorScheme::Default, TTreemapColorScheme::DefaultV5, TTreemapColorScheme::DefaultV6,
        TTreemapColorScheme::HighContrast, TTreemapColorScheme::GrayTones, TTreemapColorScheme::TouchUI}) {
    QAction* lItem = lSchemes->addAction(TreemapColorSchemeCaption(lScheme));
    lItem->setCheckable(true);
    // The scheme travels as a number in the item's data; the handler for opening the sub-menu
    // turns it back to find out which item to tick.
    lItem->setData(int(lScheme));
    QObject::connect(lItem, &QAction::triggered, pForm.Window(), [&pForm, lScheme] {
      if (const Ref<ITreemapSchemeable> lMap = Supports<ITreemapSchemeable>(pForm.Presenter(PresenterIDTreemap)))
        lMap->SetColorScheme(lScheme);
    });
  }
  QObject::connect(lSchemes, &QMenu::aboutToShow, pForm.Window(), [&pForm, lSchemes] {
    const Ref<ITreemapSchemeable> lMap = Supports<ITreemapSchemeable>(pForm.Presenter(PresenterIDTreemap));
    // The ticks come from the presenter each time the sub-menu opens. This also corrects the item
    // that a click has switched by itself, and without a treemap no item is ticked.
    for (QAction* lItem : lSchemes->actions())
      lItem->setChecked(lMap && lMap->IsSchemeActive(TTreemapColorScheme(lItem->data().toInt())));
  });
  // Where the file manager's menu of the clicked folder would be merged in: kept hidden.
  QMenu* lExplorerHost =
      SubMenu(pForm, lChart, QStringLiteral("ChartPopupWindowsExplorerHost"), ResStr("File manager menu"));
  // The inner action gets the name under which ChartPopupWindowsExplorer looks for it; the
  // sub-menu around it is the part kept hidden.
  lExplorerHost->addAction(ResStr("File manager menu"))->setObjectName(QStringLiteral("ChartPopupWindowsExplorer"));
  lExplorerHost->menuAction()->setVisible(false);
  AddChartSubmenuItems(pForm, lChart);
  // ChartPopupMenuPopup runs first, since the two lines after it settle the visibility of the
  // sub-menus and have to have the last word.
  QObject::connect(lChart, &QMenu::aboutToShow, pForm.Window(), [&pForm, lExplorerHost, lSchemes] {
    ChartPopupMenuPopup(pForm);
    // The charts show the host for a folder; there is nothing to merge into it.
    lExplorerHost->menuAction()->setVisible(false);
    // The colour schemes belong to the treemap alone, so the sub-menu is left out while another
    // chart is shown.
    lSchemes->menuAction()->setVisible(pForm.IsPresenterVisible(PresenterIDTreemap));
  });

  QMenu* lHistory = NewMenu(pForm, pForm.Window(), QStringLiteral("HistoryChartPopup"));
  AddActions(pForm, lHistory,
             {QStringLiteral("HistoryShowPointsAction"), QStringLiteral("ShowMarksAction"),
              QStringLiteral("ChartShowZeroAction"), QStringLiteral("ChartHistoryShowTotalDiskSpaceAction"),
              QStringLiteral("ShowSecondSeriesAction"), QStringLiteral("ShowAverageSeriesAction"),
              QStringLiteral("HistoryChartIgnoreExcludePatternAction"), cSeparator,
              QStringLiteral("ImportHistoryDataAction"), QStringLiteral("ExportHistoryDataAction")});
  // The relocation and the purge of the history show in the chart's menu as the
  // user-interface level allows them (items of their own: the menu bar keeps them).
  AddActions(pForm, lHistory,
             {QStringLiteral("HistoryFileLocationAction"), QStringLiteral("HistoryPurgeOldDataAction")}, true);
  QObject::connect(lHistory, &QMenu::aboutToShow, pForm.Window(), [lHistory] {
    const TGlobalOptions* lSettings = Settings();
    for (QAction* lItem : lHistory->actions())
      if (auto* lOwn = dynamic_cast<TPopupMenuItem*>(lItem)) {
        // Recognised by the class of the action and not by name. Missing settings hide both
        // commands, in contrast to ProductMenuAllowed, where they mean allowed. An item allowed
        // here still follows the visibility of its action.
        if (qobject_cast<TChartHistorySelectLocationAction*>(lOwn->Action()))
          lOwn->SetHiddenByMenu(!lSettings || !lSettings->AllowRelocateHistory());
        else if (qobject_cast<TChartPurgeHistoryAction*>(lOwn->Action()))
          lOwn->SetHiddenByMenu(!lSettings || !lSettings->AllowClearHistory());
      }
  });
  AddChartSubmenuItems(pForm, lHistory);

  // The age-of-files chart gives its actions their work (it finds them by class).
  QMenu* lAges = NewMenu(pForm, pForm.Window(), QStringLiteral("FileAgesChartPopup"));
  // These actions get no handler here. They belong to the window, so they can be found there as
  // well as in the menu.
  AddPresenterAction<TChartShowFilesOfFileAgeAction>(pForm, lAges, QStringLiteral("ShowFilesOfFileAgeAction"), true);
  AddPresenterAction<TChartLimitDistributionAction>(pForm, lAges, QStringLiteral("LimitDistributionAction"), true);
  // The same class as the add-column actions of the users' and extensions' lists, hence the object
  // name and the text of its own. It is not passed to WireListCommands.
  AddPresenterAction<TAddDetailsColumnAction>(pForm, lAges, QStringLiteral("AddFileAgeToDetailsAction"), true)
      ->setText(ResStr("Add column for this interval to the &Details list"));
  if (TQivCustomAction* lCopyText = pForm.Action(QStringLiteral("ChartCopyPlainTextAction")))
    lAges->addAction(lCopyText);
  else
    AddPresenterAction<TChartCopyPlainTextAction>(pForm, lAges, QStringLiteral("ChartCopyPlainTextAction"), true);
  AddActions(
      pForm, lAges,
      {cSeparator, QStringLiteral("CustomizeFileAgeIntervalsAction"), QStringLiteral("AgeOfFilesGradientAction")});
  AddChartSubmenuItems(pForm, lAges);

  // The extensions' and users' treemaps: their limit action is theirs alone.
  const struct
  {
    const char* Menu;
    const char* Limit;
    QStringList Items;
  } cMaps[] = {
      {"ExtensionsChartPopupMenu",
       "ExtensionsMapLimitAction",
       {QStringLiteral("ChartForExtensionsAction"), QStringLiteral("GroupFileTypesAction")}},
      {"UsersChartPopupMenu", "UsersMapLimitAction", {QStringLiteral("ChartForUsersAction")}},
  };
  for (const auto& lMap : cMaps) {
    QMenu* lMenu = NewMenu(pForm, pForm.Window(), QString::fromLatin1(lMap.Menu));
    // Passed as false: the menu owns this action and the window does not list it. It stays
    // separate from LimitExtensionAction and LimitUserAction, which run on the list presenters.
    AddPresenterAction<TListLimitToCriteriaAction>(pForm, lMenu, QString::fromLatin1(lMap.Limit), false);
    // The separator in front is kept, because the limit action is already in the menu and so it is
    // not at the beginning.
    AddActions(pForm, lMenu, QStringList{cSeparator} + lMap.Items);
    AddChartSubmenuItems(pForm, lMenu);
  }
}

void CreateOtherMenus(IMainWindowContext& pForm)
{
  AddActions(pForm, NewMenu(pForm, pForm.Window(), QStringLiteral("DriveListPopup")),
             {QStringLiteral("ScanSelectedDriveAction"), QStringLiteral("OpenDriveInExplorerAction"), cSeparator,
              QStringLiteral("RemoveFromDriveListAction"), QStringLiteral("AddUncPathAction"),
              QStringLiteral("AddAllSharesServerAction"), QStringLiteral("ImportPathsFromClipboard"), cSeparator,
              QStringLiteral("DriveListSaveAction"), QStringLiteral("ListViewCopyAction"),
              QStringLiteral("PrintDriveListAction"), QStringLiteral("ExportDriveListToTxtAction"),
              QStringLiteral("ExportDriveListToCsvAction"), QStringLiteral("ExportDriveListToExcelAction"), cSeparator,
              QStringLiteral("DriveListShowShellObjectNames"), QStringLiteral("ShowDrivesPanelContextMenuAction")});
  // Has to come before the menu that names the action; otherwise AddActions would find nothing and
  // leave the entry out.
  CreateOverviewWrapAction(pForm);
  AddActions(pForm, NewMenu(pForm, pForm.Window(), QStringLiteral("OverviewPanelPopupMenu")),
             {QStringLiteral("ToggleOverviewPanelWrapAction"), QStringLiteral("OverviewToolbarVisibility")});
}

} // namespace
} // namespace MainPopupMenusImpl

using namespace MainPopupMenusImpl;

// The list menus have to precede the chart menus, which use the chart toggles made there. The
// window's other actions have to exist by now, as names are looked up during these calls.
void CreatePopupMenus(IMainWindowContext& pForm)
{
  CreateTreeMenus(pForm);
  CreateListMenus(pForm);
  CreateChartMenus(pForm);
  CreateOtherMenus(pForm);
}

QMenu* MainPopupMenu(const IMainWindowContext& pForm, const QString& pName)
{
  // Restricted to direct children, so it finds the menus made with the window as parent and none
  // of the sub-menus, which belong to their parent menu. Null when there is no menu of that name.
  return pForm.Window()->findChild<QMenu*>(pName, Qt::FindDirectChildrenOnly);
}

QAction* ChartPopupWindowsExplorer(const IMainWindowContext& pForm)
{
  // Searched at any depth, because the action is a child of a sub-menu inside ChartPopupMenu. Null
  // until CreatePopupMenus has run.
  return pForm.Window()->findChild<QAction*>(QStringLiteral("ChartPopupWindowsExplorer"));
}

void AttachPopupMenus(IMainWindowContext& pForm)
{
  // The program's sub-menus carry the application's title.
  for (const char* lMenu : {"FolderPopupMenu", "DetailsListPopup"})
    if (QMenu* lPopup = MainPopupMenu(pForm, QString::fromLatin1(lMenu)))
      for (QAction* lItem : lPopup->actions())
        if (lItem->text() == cProductCaption)
          lItem->setText(TPath::ApplicationTitle());

  // The root menu is the starting choice. PopupMenusSelectionChanged replaces it when a node is
  // current; without one it remains.
  if (TDirectoryTreeControl* lTree = pForm.DirectoryTree())
    lTree->SetPopupMenu(MainPopupMenu(pForm, QStringLiteral("RootPopupMenu")));
  PopupMenusSelectionChanged(pForm);

  AttachToList(ListView(pForm, "DetailsList"), MainPopupMenu(pForm, QStringLiteral("DetailsListPopup")));
  AttachToList(ListView(pForm, "TopFilesList"), MainPopupMenu(pForm, QStringLiteral("TopFilesListPopup")));
  AttachToList(ListView(pForm, "UsersList"), MainPopupMenu(pForm, QStringLiteral("UserListPopup")));
  AttachToList(ListView(pForm, "ExtensionsList"), MainPopupMenu(pForm, QStringLiteral("ExtensionListPopup")));
  // The header menu belongs to the view, so it is not looked up by name like the others. The
  // users' and extensions' lists are not given the column items.
  AttachHeaderMenu(ListView(pForm, "DetailsList"));
  AttachHeaderMenu(ListView(pForm, "TopFilesList"));

  // A map is skipped when its presenter is missing or when the presenter or its views are of
  // another class.
  for (const auto& [lId, lMenu] : {std::pair{PresenterIDExtensionsMap, "ExtensionsChartPopupMenu"},
                                   std::pair{PresenterIDUsersMap, "UsersChartPopupMenu"}})
    if (auto* lMap = dynamic_cast<TSizeArrayMapBasePresenter*>(pForm.Presenter(lId).get()))
      if (auto* lViews = dynamic_cast<TTreemapViews*>(lMap->GetViews().get()))
        BindSizeArrayMapMenu(*lViews, *lMap, MainPopupMenu(pForm, QString::fromLatin1(lMenu)));

  if (auto* lMap = dynamic_cast<TKRVTreeMapChartPresenter*>(pForm.Presenter(PresenterIDTreemap).get()))
    if (auto* lViews = dynamic_cast<TTreemapViews*>(lMap->GetViews().get()))
      lViews->SetPopupMenu(MainPopupMenu(pForm, QStringLiteral("ChartPopupMenu")));

  if (TQivDriveList* lDrives = pForm.DriveList())
    if (QMenu* lMenu = MainPopupMenu(pForm, QStringLiteral("DriveListPopup")))
      lDrives->OnContextPopup = [lDrives, lMenu](QObject*, const QPoint& pPosition, bool& pHandled) {
        lMenu->popup(lDrives->viewport()->mapToGlobal(pPosition));
        pHandled = true;
      };

  if (TQivOverviewPanel* lOverview = pForm.OverViewPanel())
    if (QMenu* lMenu = MainPopupMenu(pForm, QStringLiteral("OverviewPanelPopupMenu"))) {
      // The panel reports positions relative to itself, so they are mapped from the panel and not
      // from a viewport. The menu is the context of the connection, which ends when either of them
      // is destroyed.
      lOverview->setContextMenuPolicy(Qt::CustomContextMenu);
      QObject::connect(
          lOverview, &QWidget::customContextMenuRequested, lMenu,
          [lOverview, lMenu](const QPoint& pPosition) { lMenu->popup(lOverview->mapToGlobal(pPosition)); });
    }
}

// To be called whenever the current node changes, because the tree holds one menu at a time.
void PopupMenusSelectionChanged(IMainWindowContext& pForm)
{
  TDirectoryTreeControl* lTree = pForm.DirectoryTree();
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  // Without a tree or a current node the menu set last is kept.
  if (!lTree || !lNode)
    return;
  lTree->SetPopupMenu(MainPopupMenu(pForm, lNode->GetFolderState().Contains(fsIsRoot)
                                               ? QStringLiteral("RootPopupMenu")
                                               : QStringLiteral("FolderPopupMenu")));
}

void DetailsListPopupPopup(IMainWindowContext& pForm)
{
  QMenu* lMenu = MainPopupMenu(pForm, QStringLiteral("DetailsListPopup"));
  if (!lMenu)
    return;
  // The count decides between two forms of the menu. With 3 items selected, compress and
  // decompress may show and the paste, new folder and properties entries of the background are
  // hidden; with 0 it is the other way round.
  const int lSelected = DetailsSelectionCount(pForm);
  for (const char* lName : {"DetailsCompressAction", "DetailsDecompressAction"})
    if (TPopupMenuItem* lItem = OwnItem(lMenu, lName))
      lItem->SetHiddenByMenu(lSelected == 0);
  for (const char* lName :
       {"DetailsBackgroundPasteAction", "DetailsBackgroundPropertiesAction", "DetailsBackgroundNewFolderAction"})
    if (TPopupMenuItem* lItem = OwnItem(lMenu, lName))
      lItem->SetHiddenByMenu(lSelected > 0);
  // Sits in the sub-menu, which findChild reaches because it searches at any depth. This is the
  // state for the moment; KORVALINSubMenuClick hides the item again when more than one object is
  // selected.
  if (QAction* lInformation = lMenu->findChild<QAction*>(QStringLiteral("AdditionalInformationMenuItem")))
    lInformation->setVisible(lSelected > 0);
  if (QMenu* lProduct = lMenu->findChild<QMenu*>(QStringLiteral("KORVALINSubMenu")))
    lProduct->menuAction()->setVisible(ProductMenuAllowed());
}

void FolderPopupMenuPopup(IMainWindowContext& pForm)
{
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  // A missing node counts as not being a folder, so the Expand sub-menus are then hidden.
  const bool lFolder = lNode && lNode->GetHierarchicalObjectType() == htFolder;
  for (const char* lName : {"ExpandSubMenu", "RootPopupExpandSubMenu"})
    if (QMenu* lExpand = pForm.Window()->findChild<QMenu*>(QString::fromLatin1(lName)))
      lExpand->menuAction()->setVisible(lFolder);
  if (QMenu* lProduct = pForm.Window()->findChild<QMenu*>(QStringLiteral("FolderPopupMenuKorvalinSubMenu")))
    lProduct->menuAction()->setVisible(ProductMenuAllowed());
  // The tree shows the menu's items in a menu of its own: the states are those of now.
  if (TQivCustomAction* lSearch = pForm.Action(QStringLiteral("FileSearchPopupAction")))
    lSearch->Update();
}

void FileSearchPopupActionUpdate(IMainWindowContext& pForm, TQivCustomAction* pSender)
{
  const Ref<IHierarchicalElement> lNode = pForm.CurrentNode();
  // The action is hidden and not greyed out, so the entry takes no room in the menu for anything
  // but a folder.
  pSender->setVisible(lNode && lNode->GetHierarchicalObjectType() == htFolder);
}

QString ColumnInformationCaption(const QString& pColumnCaption, const QString& pText)
{
  // A text of 60 characters stays whole; one of 61 is cut to its first 59 with three dots after
  // them. Size and 1.5 GB give "Size:   1.5 GB".
  const QString lText =
      pText.size() > cColumnTextLimit ? pText.left(cColumnTextLimit - 1) + QStringLiteral("...") : pText;
  return pColumnCaption + QStringLiteral(":   ") + lText;
}

void KORVALINSubMenuClick(IMainWindowContext& pForm)
{
  const Ref<IFolderSelectable> lSelectable = Supports<IFolderSelectable>(pForm.Presenter(PresenterIDDetailsList));
  QMenu* lMenu = pForm.Window()->findChild<QMenu*>(QStringLiteral("KORVALINSubMenu"));
  if (!lMenu || !lSelectable || lSelectable->GetSelectedCount() == 0)
    return;
  TDebug::Log(QStringLiteral("Filling submenu with column information"));
  // The items after the information item go: the one before the last is the separator
  // above that item once they are gone.
  for (QList<QAction*> lItems = lMenu->actions(); lItems.size() >= 2 && !lItems.at(lItems.size() - 2)->isSeparator();
       lItems = lMenu->actions()) {
    // Traced for the entries Select, separator, Information, A, B: the last but one is A, so B
    // goes; then it is Information, so A goes; then it is the separator and the loop ends. The
    // list is read again in each round, because actions() returns a copy.
    QAction* lLast = lItems.constLast();
    lMenu->removeAction(lLast);
    delete lLast;
  }
  QAction* lInformation = lMenu->findChild<QAction*>(QStringLiteral("AdditionalInformationMenuItem"));
  const THierarchicalObjects lSelected = lSelectable->GetSelectedObjects();
  // The items show the values of one object, so with several selected there is nothing definite to
  // show. The old items are gone by this point, and the heading is hidden along with them.
  if (lSelected.size() != 1) {
    if (lInformation)
      lInformation->setVisible(false);
    return;
  }
  if (lInformation)
    lInformation->setVisible(true);
  TListPresenterView* lView = ListView(pForm, "DetailsList");
  const Ref<IViewTypeColumns> lColumns = ViewColumns(lView);
  const Ref<IMetaDataFormatter> lObject = Supports<IMetaDataFormatter>(lSelected.constFirst());
  if (!lColumns || !lObject)
    return;
  // Goes through the whole column set, hidden columns included, since a click on an item is also
  // the way to bring a hidden column into the list.
  for (const Ref<IEnumerator<Ref<IColumn>>> lWalk = lColumns->GetEnumerator(); lWalk->MoveNext();) {
    const Ref<IColumn> lColumn = lWalk->GetCurrent();
    if (!lColumn)
      continue;
    const TShellColumnId lId = lColumn->GetMetaData();
    const Ref<IColumnSettings> lOnScreen = ScreenSettings(lColumn);
    // A column without screen settings is listed with its value but unticked, and a click on it
    // changes nothing, because ColumnPopupClick stops there.
    const bool lVisible = lOnScreen && lOnScreen->GetVisible();
    // An ampersand of the texts is shown, not taken as the item's key.
    auto* lItem = new QAction(ColumnInformationCaption(lColumn->GetCaption(), lObject->GetFormattedString(lId))
                                  .replace(QLatin1Char('&'), QStringLiteral("&&")),
                              lMenu);
    lItem->setObjectName(cColumnItemPrefix + QString::number(lId.Column.pid));
    lItem->setData(int(lId.Column.pid));
    // ColumnPopupClick reads the id back from this property; the pid in the name and the data is
    // just a part of it.
    lItem->setProperty(cColumnProperty, QVariant::fromValue(lId));
    lItem->setCheckable(true);
    lItem->setChecked(lVisible);
    lItem->setEnabled(true);
    lItem->setToolTip(lVisible ? ResStr("Click to deactivate column in Details view.")
                               : ResStr("Click to activate column in Details view."));
    // The click itself does not check the item: the column's state is what shows.
    QObject::connect(lItem, &QAction::triggered, pForm.Window(), [&pForm, lItem] { ColumnPopupClick(pForm, lItem); });
    lMenu->addAction(lItem);
  }
}

void ColumnPopupClick(IMainWindowContext& pForm, QAction* pItem)
{
  TListPresenterView* lView = ListView(pForm, "DetailsList");
  const Ref<IViewTypeColumns> lColumns = ViewColumns(lView);
  if (!pItem || !lColumns)
    return;
  // An item without the property yields a default-made id; if the set has no such column, the
  // lookup below ends the call without a change.
  const TShellColumnId lId = pItem->property(cColumnProperty).value<TShellColumnId>();
  Ref<IColumn> lColumn;
  if (!lColumns->TryGetValue(lId, lColumn))
    return;
  // The new state is derived from the column's settings, not from the item's tick, which the click
  // has already switched. A visible column gives true here and is therefore turned off.
  const Ref<IColumnSettings> lOnScreen = ScreenSettings(lColumn);
  if (!lOnScreen)
    return;
  // Checked (shown) before the click: off; else on.
  ToggleViewColumn(lView, lId, !lOnScreen->GetVisible());
}
