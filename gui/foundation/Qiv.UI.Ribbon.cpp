/*
 * Turns a window's command-bar markup into menus and tool bars filled with the window's own
 * actions, and places popups at the buttons of such commands. The set of bars makes its empty
 * menus, bars and tabs once, in its constructor; filling and visibility are separate steps that
 * can be repeated. A change of application modes refills the bars, while a change of a context
 * group's availability just shows or hides tabs. Markup numbers become actions by name through the
 * command table, else by a number stored on the action. The size edit action and the recent items
 * both report user input through an action, whose state is updated before its signal goes out.
 */
#include "gui/foundation/Qiv.UI.Ribbon.h"

#include "core/base/Qiv.ResourceStrings.h"
#include "gui/foundation/Qiv.UI.SizeValueEdit.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// The number is a dynamic property of the action, so plain QActions can carry it; CommandAction
// reads it back.
void MarkRibbonCommand(QAction* pAction, int32_t pID)
{
  pAction->setProperty(TRibbonCommandBarBuilder::cCommandIdProperty, pID);
}

// An empty name for an unknown number makes FindAction return nullptr, which sends CommandAction
// on to its search by number.
QString RibbonElementName(const TRibbonMarkupElementList& pTable, int32_t pID)
{
  TRibbonMarkupElement lElement;
  return pTable.TryGetItem(pID, lElement) ? lElement.Name : QString();
}

} // namespace

// Looks at the window's direct children alone, ignoring case; of several actions with the same
// name the first child wins.
QAction* TRibbonCommandBarBuilder::FindAction(const QWidget* pWindow, const QString& pName)
{
  // Without this, an empty name would match the first action that has no object name.
  if (pName.isEmpty())
    return nullptr;
  for (QObject* lChild : pWindow->children())
    if (auto* lAction = qobject_cast<QAction*>(lChild);
        lAction && lAction->objectName().compare(pName, Qt::CaseInsensitive) == 0)
      return lAction;
  return nullptr;
}

// The table's name goes before the stored number, so an action marked with pID is found just when
// no child action bears the name.
QAction* TRibbonCommandBarBuilder::CommandAction(const QWidget* pWindow, const TRibbonMarkupElementList& pTable,
                                                 int32_t pID)
{
  if (QAction* lNamed = FindAction(pWindow, RibbonElementName(pTable, pID)))
    return lNamed;
  // A missing property converts to 0; the isValid test keeps unmarked actions from matching a pID
  // of 0.
  for (QObject* lChild : pWindow->children())
    if (auto* lAction = qobject_cast<QAction*>(lChild); lAction && lAction->property(cCommandIdProperty).isValid() &&
                                                        lAction->property(cCommandIdProperty).toInt() == pID)
      return lAction;
  return nullptr;
}

// For an action whose object name is not the table's name for pID. Mark it before Render: an
// action marked later appears with the next Fill.
void TRibbonCommandBarBuilder::CarryCommand(QAction* pAction, int32_t pID)
{
  MarkRibbonCommand(pAction, pID);
}

// The set is a child of the window and dies with it, so the caller has nothing to delete; Of finds
// it again.
TRibbonCommandBars TRibbonCommandBarBuilder::Render(QMainWindow* pWindow, const TRibbonMarkupElementList& pTable,
                                                    const TRibbonMarkup& pMarkup, bool pTabbedToolBar)
{
  return (new TRibbonCommandBarSet(pWindow, pTable, pMarkup, pTabbedToolBar))->Bars();
}

// Menus, fTabBars and the tabs share the index of fMarkup; ToolBars does so only in the tabbed
// layout. Untabbed, with tabs A, B (contextual) and C, ToolBars is {shared, B} but fTabBars is
// {shared, B, shared}.
TRibbonCommandBarSet::TRibbonCommandBarSet(QMainWindow* pWindow, const TRibbonMarkupElementList& pTable,
                                           TRibbonMarkup pMarkup, bool pTabbedToolBar)
    : QObject(pWindow)
    , fWindow(pWindow)
    , fTable(pTable)
    , fMarkup(std::move(pMarkup))
{
  setObjectName(pTable.ResourceName() + QStringLiteral("CommandBars"));
  QToolBar* lSingleBar = nullptr;
  if (pTabbedToolBar) {
    auto* lTabRow = pWindow->addToolBar(QStringLiteral("RibbonTabs"));
    lTabRow->setObjectName(QStringLiteral("RibbonTabs"));
    lTabRow->setMovable(false);
    fBars.Tabs = new QTabBar(lTabRow);
    fBars.Tabs->setObjectName(QStringLiteral("RibbonTabBar"));
    fBars.Tabs->setAccessibleName(pTable.ResourceName());
    lTabRow->addWidget(fBars.Tabs);
    pWindow->addToolBarBreak();
  } else {
    lSingleBar = pWindow->addToolBar(pTable.ResourceName());
    lSingleBar->setObjectName(pTable.ResourceName() + QStringLiteral("ToolBar"));
    fBars.ToolBars.append(lSingleBar);
  }
  for (const TRibbonMarkupTab& lTab : fMarkup) {
    const QString lTabName = RibbonElementName(pTable, lTab.ID);
    const QAction* lTabAction = TRibbonCommandBarBuilder::FindAction(pWindow, lTabName);
    // The tab action's text goes first, then the markup's caption, then the bare table name.
    const QString lTitle = lTabAction ? lTabAction->text() : lTab.Caption.isEmpty() ? lTabName : lTab.Caption;
    QMenu* lMenu = pWindow->menuBar()->addMenu(lTitle);
    lMenu->setObjectName(lTabName);
    MarkRibbonCommand(lMenu->menuAction(), lTab.ID);
    fBars.Menus.append(lMenu);
    QToolBar* lBar = lSingleBar;
    // A contextual tab needs a bar of its own even in the untabbed layout: hiding the shared bar
    // would take the other tabs' commands with it.
    if (pTabbedToolBar || lTab.ContextGroupID != 0) {
      lBar = pWindow->addToolBar(lTitle);
      lBar->setObjectName(lTabName + QStringLiteral("ToolBar"));
      // The set shows and hides this bar: the window's menu of bars does not offer it.
      lBar->toggleViewAction()->setVisible(false);
      fBars.ToolBars.append(lBar);
    }
    if (pTabbedToolBar)
      fBars.Tabs->addTab(lTitle);
    fTabBars.append(lBar);
    // This also registers the group: SetContextAvailability ignores a group that has no entry
    // here.
    if (lTab.ContextGroupID != 0)
      fContextAvailability.insert(lTab.ContextGroupID, TRibbonContextAvailability::NotAvailable);
  }
  // A bar's overflow button shows only an arrow: screen readers get its name from here.
  for (QToolBar* lBar : std::as_const(fBars.ToolBars))
    if (auto* lMore = lBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
      lMore->setAccessibleName(ResStr("More commands"));
  Fill();
  // Connected after the tabs are added, because adding the first one already changes the current
  // tab, while the lists are still incomplete.
  if (pTabbedToolBar)
    connect(fBars.Tabs, &QTabBar::currentChanged, this, [this](int pIndex) { ShowTab(pIndex); });
  // Brings menus, tabs and bars to their first state; contextual tabs start hidden.
  for (qsizetype i = 0; i < fMarkup.size(); ++i)
    ShowTab(i);
}

// The empty name matches a set of any name; nullptr for a window without one.
TRibbonCommandBarSet* TRibbonCommandBarSet::Of(const QMainWindow* pWindow)
{
  return pWindow->findChild<TRibbonCommandBarSet*>(QString(), Qt::FindDirectChildrenOnly);
}

void TRibbonCommandBarSet::SetApplicationModes(uint32_t pModes)
{
  if (pModes == fApplicationModes)
    return;
  fApplicationModes = pModes;
  Fill();
}

// The modes are bits and one in common is enough: a group with modes 6 is shown in mode 2 (6 & 2 =
// 2) and left out in mode 1 (6 & 1 = 0).
bool TRibbonCommandBarSet::IsGroupShown(const TRibbonMarkupGroup& pGroup) const
{
  return pGroup.ApplicationModes == 0 || (pGroup.ApplicationModes & fApplicationModes) != 0;
}

TRibbonContextAvailability TRibbonCommandBarSet::ContextAvailability(int32_t pContextGroupID) const
{
  return fContextAvailability.value(pContextGroupID, TRibbonContextAvailability::NotAvailable);
}

// Several tabs can belong to one group: all of them follow its availability, and Active also
// selects the first. Without a tab bar, Active shows no more than any other available state.
void TRibbonCommandBarSet::SetContextAvailability(int32_t pContextGroupID, TRibbonContextAvailability pAvailability)
{
  const auto lAt = fContextAvailability.find(pContextGroupID);
  if (lAt == fContextAvailability.end())
    return;
  *lAt = pAvailability;
  qsizetype lFirst = -1;
  for (qsizetype i = 0; i < fMarkup.size(); ++i)
    if (fMarkup[i].ContextGroupID == pContextGroupID) {
      ShowTab(i);
      if (lFirst < 0)
        lFirst = i;
    }
  if (pAvailability == TRibbonContextAvailability::Active && fBars.Tabs && lFirst >= 0)
    fBars.Tabs->setCurrentIndex(int(lFirst));
}

// The group pExceptID keeps the state it has; it is not made available by this.
void TRibbonCommandBarSet::HideAllContextTabs(int32_t pExceptID)
{
  for (const int32_t lID : fContextAvailability.keys())
    if (lID != pExceptID)
      SetContextAvailability(lID, TRibbonContextAvailability::NotAvailable);
}

bool TRibbonCommandBarSet::IsTabShown(qsizetype pTab) const
{
  const int32_t lGroup = fMarkup[pTab].ContextGroupID;
  return lGroup == 0 || ContextAvailability(lGroup) != TRibbonContextAvailability::NotAvailable;
}

// Brings the tab's visibility up to date; it does not select the tab. The range check also takes
// the -1 that QTabBar reports when no tab is current.
void TRibbonCommandBarSet::ShowTab(qsizetype pTab)
{
  if (pTab < 0 || pTab >= fMarkup.size())
    return;
  const bool lShown = IsTabShown(pTab);
  fBars.Menus[pTab]->menuAction()->setVisible(lShown);
  if (fBars.Tabs) {
    // Must come before the loop: hiding the current tab moves the selection, and the loop has to
    // read the new index.
    fBars.Tabs->setTabVisible(int(pTab), lShown);
    // Hiding the current tab selects another one, which shows its bar through currentChanged.
    for (qsizetype i = 0; i < fBars.ToolBars.size(); ++i)
      fBars.ToolBars[i]->setVisible(i == fBars.Tabs->currentIndex());
  } else if (fMarkup[pTab].ContextGroupID != 0) {
    fTabBars[pTab]->setVisible(lShown);
  }
}

// Rebuilds all menus and bars from the markup. A command without an action in the window is
// skipped, so actions have to exist before the fill that is to show them.
void TRibbonCommandBarSet::Fill()
{
  for (QMenu* lMenu : fBars.Menus)
    lMenu->clear();
  for (QToolBar* lBar : fBars.ToolBars) {
    // The separators are the bar's own; the commands are the window's.
    const QList<QAction*> lEntries = lBar->actions();
    // QToolBar::clear() detaches actions without deleting them, whereas QMenu::clear() deletes
    // those the menu owns. Without the delete below, every refill would leave the old separators
    // behind as children of the bar.
    lBar->clear();
    for (QAction* lEntry : lEntries)
      if (lEntry->isSeparator() && lEntry->parent() == lBar)
        delete lEntry;
  }
  // Per bar: how many leading commands stand in front of it so far.
  QHash<QToolBar*, qsizetype> lLeading;
  for (qsizetype lTabIndex = 0; lTabIndex < fMarkup.size(); ++lTabIndex) {
    const TRibbonMarkupTab& lTab = fMarkup[lTabIndex];
    QMenu* lMenu = fBars.Menus[lTabIndex];
    QToolBar* lBar = fTabBars[lTabIndex];
    for (const TRibbonMarkupGroup& lGroup : lTab.Groups) {
      if (!lGroup.LeadsToolBar || !IsGroupShown(lGroup))
        continue;
      for (const int32_t lID : lGroup.Commands)
        if (QAction* lAction = TRibbonCommandBarBuilder::CommandAction(fWindow, fTable, lID)) {
          MarkRibbonCommand(lAction, lID);
          qsizetype& lAt = lLeading[lBar];
          // Past the end, value() gives nullptr and the action is appended. On a shared bar
          // holding X and Y, a later tab's leading L and M go in as L | X Y, then L M | X Y.
          QAction* const lBefore = lBar->actions().value(lAt);
          lBar->insertAction(lBefore, lAction);
          // The first leading command is set off from what the bar held already.
          if (lAt == 0 && lBefore)
            lBar->insertSeparator(lBefore);
          ++lAt;
        }
    }
    // Each tab starts a section of a shared bar; a separator before each group that adds
    // a command, unless it is the tab's first.
    bool lBarStarted = !lBar->actions().isEmpty();
    bool lTabHasCommands = false;
    for (const TRibbonMarkupGroup& lGroup : lTab.Groups) {
      if (lGroup.LeadsToolBar || !IsGroupShown(lGroup))
        continue;
      bool lGroupStarted = false;
      for (const int32_t lID : lGroup.Commands) {
        QAction* lAction = TRibbonCommandBarBuilder::CommandAction(fWindow, fTable, lID);
        if (!lAction)
          continue;
        // Separators wait for the group's first command found, so a group without any leaves no
        // gap. On a bar holding A, groups {B, C} and {D} give A | B C | D, and the menu gets B C |
        // D.
        if (!lGroupStarted && lTabHasCommands)
          lMenu->addSeparator();
        if (!lGroupStarted && (lTabHasCommands || lBarStarted)) {
          lBar->addSeparator();
          lBarStarted = false;
        }
        lGroupStarted = lTabHasCommands = true;
        MarkRibbonCommand(lAction, lID);
        lMenu->addAction(lAction);
        lBar->addAction(lAction);
      }
    }
  }
}

TRibbonSizeValueEdit::TRibbonSizeValueEdit(QObject* pParent)
    : QWidgetAction(pParent)
{
}

// A negative value becomes 0. The value lives in the action; the casts here hold because
// createWidget makes nothing but TSizeValueEdit.
void TRibbonSizeValueEdit::SetValue(int64_t pValue)
{
  fValue = pValue < 0 ? 0 : pValue;
  for (QWidget* lWidget : createdWidgets())
    static_cast<TSizeValueEdit*>(lWidget)->SetValue(fValue);
}

QStringList TRibbonSizeValueEdit::DisplayTexts() const
{
  QStringList lTexts;
  for (QWidget* lWidget : createdWidgets())
    lTexts.append(static_cast<TSizeValueEdit*>(lWidget)->DisplayText());
  return lTexts;
}

void TRibbonSizeValueEdit::SetHint(const QString& pHint)
{
  setToolTip(pHint);
  for (QWidget* lWidget : createdWidgets())
    lWidget->setToolTip(pHint);
}

// Qt calls this for each container the action is added to, so several edits can show the one
// value.
QWidget* TRibbonSizeValueEdit::createWidget(QWidget* pParent)
{
  auto* lEdit = new TSizeValueEdit(pParent);
  lEdit->setObjectName(objectName().isEmpty() ? QStringLiteral("RibbonSizeValueEdit") : objectName());
  lEdit->setAccessibleName(text().isEmpty() ? toolTip() : text());
  lEdit->setToolTip(toolTip());
  lEdit->SetValue(fValue);
  // Connected after the initial SetValue, so that call cannot count as user input.
  connect(lEdit, &TSizeValueEdit::ValueEdited, this, [this, lEdit] {
    fValue = lEdit->Value();
    for (QWidget* lOther : createdWidgets())
      if (lOther != lEdit)
        static_cast<TSizeValueEdit*>(lOther)->SetValue(fValue);
    // Emitted last: a handler finds fValue and all the edits already in agreement.
    Q_EMIT OnUserInput();
  });
  return lEdit;
}

TQivRibbonPopupTrigger::TQivRibbonPopupTrigger(QWidget* pTarget)
    : QObject(pTarget)
    , fTarget(pTarget)
{
}

// Moves the popup at once; with nullptr it goes to the mouse pointer.
void TQivRibbonPopupTrigger::SetRibbonCommand(QAction* pCommand)
{
  fRibbonCommand = pCommand;
  UpdatePosition();
}

// Without a command the popup stays put, as placing it now would make it jump to the pointer.
void TQivRibbonPopupTrigger::SetAlignment(Qt::Alignment pAlignment)
{
  if (fAlignment == pAlignment)
    return;
  fAlignment = pAlignment;
  if (fRibbonCommand)
    UpdatePosition();
}

// Runs from the event loop, so a hidden popup is still hidden when this returns. The timer is
// bound to this object and lapses if it is destroyed first.
void TQivRibbonPopupTrigger::ShowPopup()
{
  QTimer::singleShot(0, this, [this] {
    if (!fTarget)
      return;
    UpdatePosition();
    fTarget->show();
    // Placed again: a window's frame is known only once it is shown.
    UpdatePosition();
  });
}

bool TQivRibbonPopupTrigger::PopupShowing() const
{
  return fTarget && fTarget->isVisible();
}

// Tries the command's visible button on any shown bar, then the overflow button of the first shown
// bar that holds the command, then that bar itself. nullptr when no shown bar has the command.
QWidget* TQivRibbonPopupTrigger::Anchor() const
{
  if (!fRibbonCommand)
    return nullptr;
  QToolBar* lOverflowing = nullptr;
  for (QObject* lObject : fRibbonCommand->associatedObjects())
    if (auto* lBar = qobject_cast<QToolBar*>(lObject); lBar && lBar->isVisible()) {
      if (auto* lButton = qobject_cast<QToolButton*>(lBar->widgetForAction(fRibbonCommand));
          lButton && lButton->isVisible())
        return lButton;
      // A shown bar without the button has it in its overflow.
      if (!lOverflowing)
        lOverflowing = lBar;
    }
  if (!lOverflowing)
    return nullptr;
  if (auto* lMore = lOverflowing->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
      lMore && lMore->isVisible())
    return lMore;
  return lOverflowing;
}

QRect TQivRibbonPopupTrigger::ButtonRect() const
{
  if (const QWidget* lAnchor = Anchor())
    return QRect(lAnchor->mapToGlobal(QPoint(0, 0)), lAnchor->size());
  // Stands in for a button at the pointer: its height of 32 puts the popup's top 32 pixels below
  // the pointer position.
  return QRect(QCursor::pos(), QSize(1, 32));
}

QPoint TQivRibbonPopupTrigger::PopupPosition(const QRect& pButton, const QSize& pTarget, Qt::Alignment pAlignment,
                                             const QRect& pWorkArea)
{
  // Edges as the rectangle's outside: right and bottom are the first pixels past it.
  const int lButtonRight = pButton.x() + pButton.width();
  const int lButtonBottom = pButton.y() + pButton.height();
  // Centred by default. For a button at x 100, 40 wide, and a popup 200 wide, the left edge is 100
  // - 160 / 2 = 20; AlignLeft gives 100 and AlignRight 140, where the button ends.
  int lLeft = pButton.x() - (pTarget.width() - pButton.width()) / 2;
  if (pAlignment & Qt::AlignLeft)
    lLeft = pButton.x();
  else if (pAlignment & Qt::AlignRight)
    lLeft = lButtonRight;
  int lTop = lButtonBottom;
  const int lAreaRight = pWorkArea.x() + pWorkArea.width();
  const int lAreaBottom = pWorkArea.y() + pWorkArea.height();
  if (lLeft + pTarget.width() > lAreaRight)
    lLeft = lAreaRight - pTarget.width();
  // Checked after the right edge, so a popup wider than the work area keeps its left side visible.
  if (lLeft < pWorkArea.x())
    lLeft = pWorkArea.x();
  // No room below: the popup goes above the button. With a button at y 700, 20 high, a popup 300
  // high and an area ending at 800, 720 + 300 is too low and the top becomes 400.
  if (lTop + pTarget.height() > lAreaBottom)
    lTop = pButton.y() - pTarget.height();
  // With too little room above as well, the popup starts at the area's top and may cover the
  // button.
  if (lTop < pWorkArea.y())
    lTop = pWorkArea.y();
  return {lLeft, lTop};
}

void TQivRibbonPopupTrigger::UpdatePosition()
{
  if (!fTarget)
    return;
  const QRect lButton = ButtonRect();
  // The screen of what shows the command, else of the window the popup belongs to: the
  // pointer may be on another screen.
  const QScreen* lScreen = nullptr;
  if (const QWidget* lAnchor = Anchor())
    lScreen = lAnchor->screen();
  else if (const QWidget* lOwner = fTarget->parentWidget())
    lScreen = lOwner->window()->screen();
  if (!lScreen)
    lScreen = QGuiApplication::screenAt(lButton.center());
  if (!lScreen)
    lScreen = QGuiApplication::primaryScreen();
  const QRect lWorkArea = lScreen ? lScreen->availableGeometry() : QRect();
  // The position is in global coordinates, which move() takes as such for a top-level window.
  fTarget->move(PopupPosition(lButton, fTarget->frameGeometry().size(), fAlignment, lWorkArea));
}

bool TQivRibbonCollectionAction::IsCurrentlyDisplayed() const
{
  const QMenu* lGallery = menu<QMenu*>();
  // An empty gallery, or one whose first entry has no text, does not count as displayed.
  if (!lGallery || lGallery->actions().isEmpty() || lGallery->actions().first()->text().isEmpty())
    return false;
  const auto* lOwner = qobject_cast<const QWidget*>(parent());
  if (!lOwner || lOwner->window() != QApplication::activeWindow())
    return false;
  return lGallery->isVisible();
}

// Clicking an item triggers pAction with the path as its data, so one handler serves the whole
// list. An empty list leaves the menu empty.
void SetRibbonRecentItems(QMenu* pMenu, QAction* pAction, const QStringList& pPaths)
{
  pMenu->clear();
  for (const QString& lPath : pPaths) {
    QAction* lItem = pMenu->addAction(lPath);
    lItem->setData(lPath);
    QObject::connect(lItem, &QAction::triggered, pAction, [pAction, lPath] {
      // Set before the trigger, since handlers read the chosen path from the action's data.
      pAction->setData(lPath);
      pAction->trigger();
    });
  }
}
