// Command bars over command tables: the table registry, the menu bar and tool bars rendered
// from a markup (tab = menu, group = separator, tabbed tool bar), the size editor, the
// placement of a popup under its tool button, the gallery's display state and the recent
// items.
#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "platform/Platform.RibbonMarkup.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// The entries of a menu or tool bar: captions, "-" for a separator.
std::string RibbonEntries(const QList<QAction*>& pActions)
{
  // Captions are taken as they stand, so mnemonic ampersands stay, and hidden actions are listed
  // as well. One space joins the entries, so "Tree map" reads like two entries although it is a
  // single command.
  QStringList lEntries;
  for (const QAction* lAction : pActions)
    lEntries.append(lAction->isSeparator() ? QStringLiteral("-") : lAction->text());
  return lEntries.join(QLatin1Char(' ')).toStdString();
}

// A window whose actions serve a small table: two tabs, four groups (one without
// commands), one command of the markup without an action, one number without an element.
class TRibbonSampleWindow
{
public:
  TRibbonSampleWindow()
  {
    // HomeTab has an action that supplies its caption. ViewTab gets none, so its bare element name
    // serves as the title of its menu and tab.
    AddAction(QStringLiteral("HomeTab"), QStringLiteral("&Home"));
    Scan = AddAction(QStringLiteral("CmdScan"), QStringLiteral("&Scan"));
    Scan->setShortcut(QKeySequence(Qt::Key_F5));
    Scan->setToolTip(QStringLiteral("Scan the folder"));
    AddAction(QStringLiteral("CmdRefresh"), QStringLiteral("Refresh"));
    // The lower case is deliberate: the table spells this name "CmdTreeMap", and the expected bars
    // still hold "Tree map", so names must be matched without regard to case.
    AddAction(QStringLiteral("cmdtreemap"), QStringLiteral("Tree map"));
    AddAction(QStringLiteral("CmdStop"), QStringLiteral("Stop"));
    Table = &TRibbonMarkupElementList::Create(QStringLiteral("SAMPLE"));
    Table->Add(QStringLiteral("HomeTab"), 2);
    Table->Add(QStringLiteral("GrpScan"), 3);
    Table->Add(QStringLiteral("CmdScan"), 4);
    Table->Add(QStringLiteral("CmdRefresh"), 5);
    // With no action of this name in the window, number 6 is left out of the bars until a control
    // is made to carry it.
    Table->Add(QStringLiteral("CmdScanMore"), 6);
    Table->Add(QStringLiteral("ViewTab"), 10);
    Table->Add(QStringLiteral("GrpView"), 11);
    Table->Add(QStringLiteral("CmdTreeMap"), 12);
    Table->Add(QStringLiteral("GrpEmpty"), 13);
    Table->Add(QStringLiteral("GrpStop"), 14);
    Table->Add(QStringLiteral("CmdStop"), 15);
    // Each group gives its number, its commands in order and a mask of modes; the number after a
    // tab's groups is its contextual group, 0 for an ordinary tab. Group 3 shrinks from 4, 6, 5,
    // 99 to Scan and Refresh, since 6 has no action and 99 no element. The empty group 13 must not
    // leave a second separator before Stop.
    Markup = {{2, {{3, {4, 6, 5, 99}, 0}, {13, {}, 0}, {14, {15}, 0}}, 0, QString()},
              {10, {{11, {12}, 0}}, 0, QString()}};
  }

  QAction* AddAction(const QString& pName, const QString& pCaption)
  {
    // The action is made a child of the window, which deletes it and is where the builder looks
    // for it; the object name set next is what ties it to a table element.
    auto* lAction = new QAction(pCaption, &Window);
    lAction->setObjectName(pName);
    return lAction;
  }

  // Held by value, so each sample starts with fresh bars and takes its actions along when it goes
  // out of scope.
  QMainWindow Window;
  QAction* Scan = nullptr;
  TRibbonMarkupElementList* Table = nullptr;
  TRibbonMarkup Markup;
};

} // namespace

TEST(RibbonTest, TablesRegisterThemselvesAndAnswerByNumber)
{
  // Registered in mixed case and looked up in capitals below: the lookup ignores case and must
  // give back this very list, not a copy.
  TRibbonMarkupElementList& lTable = TRibbonMarkupElementList::Create(QStringLiteral("Registry"));
  lTable.Add(QStringLiteral("CmdOne"), 7);
  EXPECT_EQ(TRibbonMarkupElementList::LookupListByResourceName(QStringLiteral("REGISTRY")), &lTable);
  EXPECT_EQ(TRibbonMarkupElementList::LookupListByResourceName(QStringLiteral("Unknown")), nullptr);
  TRibbonMarkupElement lElement;
  ASSERT_TRUE(lTable.TryGetItem(7, lElement));
  EXPECT_EQ(lElement.Name, QStringLiteral("CmdOne"));
  // An element added with only a name and a number has -1 for a resource it lacks.
  EXPECT_EQ(lElement.TooltipDescriptionResourceID, -1);
  EXPECT_FALSE(lTable.TryGetItem(8, lElement));
}

TEST(RibbonTest, MarkupRendersAsMenusWithGroupSeparatorsAndOneToolBar)
{
  TRibbonSampleWindow lSample;
  const TRibbonCommandBars lBars = TRibbonCommandBarBuilder::Render(&lSample.Window, *lSample.Table, lSample.Markup);
  ASSERT_EQ(lBars.Menus.size(), 2);
  // Home shows its action's caption, ViewTab falls back to the element name.
  EXPECT_EQ(RibbonEntries(lSample.Window.menuBar()->actions()), "&Home ViewTab");
  EXPECT_EQ(RibbonEntries(lBars.Menus[0]->actions()), "&Scan Refresh - Stop");
  EXPECT_EQ(RibbonEntries(lBars.Menus[1]->actions()), "Tree map");
  ASSERT_EQ(lBars.ToolBars.size(), 1);
  // The shared bar strings the tabs together, with a separator at the boundary between tabs just
  // as between groups.
  EXPECT_EQ(RibbonEntries(lBars.ToolBars[0]->actions()), "&Scan Refresh - Stop - Tree map");
  EXPECT_EQ(lBars.Tabs, nullptr);
  // The actions themselves: caption, hint, shortcut as they were, and the command number.
  EXPECT_EQ(lBars.Menus[0]->actions().first(), lSample.Scan);
  EXPECT_EQ(lSample.Scan->shortcut(), QKeySequence(Qt::Key_F5));
  EXPECT_EQ(lSample.Scan->toolTip(), QStringLiteral("Scan the folder"));
  // Rendering marks the action with its number from the table, which allows the way back from an
  // action to its command. A menu's own action carries the number of its tab, 10 for the second.
  EXPECT_EQ(lSample.Scan->property(TRibbonCommandBarBuilder::cCommandIdProperty).toInt(), 4);
  EXPECT_EQ(lBars.Menus[1]->menuAction()->property(TRibbonCommandBarBuilder::cCommandIdProperty).toInt(), 10);
}

// A group that leads its tab's bar: its command stands first (before the commands of the
// tabs before it on the shared bar, set off by a separator), and its tab's menu leaves it out.
TEST(RibbonTest, ALeadingGroupStandsFirstOnItsBarAndNotInItsMenu)
{
  for (const bool lTabbed : {false, true}) {
    SCOPED_TRACE(lTabbed);
    TRibbonSampleWindow lSample;
    // The group is moved, not copied: it is taken from the first tab here and added to the second
    // below, so Stop has a single place in the markup.
    lSample.Markup[0].Groups.removeLast(); // Stop leaves Home
    // The last field, true, makes the group a leading one. The mask of 0 ties it to no mode.
    lSample.Markup[1].Groups.append(TRibbonMarkupGroup{14, {15}, 0, true});
    const TRibbonCommandBars lBars =
        TRibbonCommandBarBuilder::Render(&lSample.Window, *lSample.Table, lSample.Markup, lTabbed);
    EXPECT_EQ(RibbonEntries(lBars.Menus[0]->actions()), "&Scan Refresh");
    EXPECT_EQ(RibbonEntries(lBars.Menus[1]->actions()), "Tree map");
    if (lTabbed) {
      ASSERT_EQ(lBars.ToolBars.size(), 2);
      // With a bar for each tab, the group leads only the bar of its own tab; on the shared bar
      // below it passes the first tab's commands too.
      EXPECT_EQ(RibbonEntries(lBars.ToolBars[1]->actions()), "Stop - Tree map");
    } else {
      ASSERT_EQ(lBars.ToolBars.size(), 1);
      EXPECT_EQ(RibbonEntries(lBars.ToolBars[0]->actions()), "Stop - &Scan Refresh - Tree map");
    }
  }
}

TEST(RibbonTest, AControlCarriesACommandThatOnlyTheMarkupHas)
{
  TRibbonSampleWindow lSample;
  // "CmdScanMore" (6) has no action of its name; a size edit of the window stands for it.
  auto* lEdit = new TRibbonSizeValueEdit(&lSample.Window);
  // This name matches no table element, so only the number given by CarryCommand can link the edit
  // to the markup.
  lEdit->setObjectName(QStringLiteral("ScanSizeEdit"));
  lEdit->SetCaption(QStringLiteral("Threshold"));
  TRibbonCommandBarBuilder::CarryCommand(lEdit, 6);
  // Numbers the markup leaves without a control stay so, even with unmarked actions about.
  EXPECT_EQ(TRibbonCommandBarBuilder::CommandAction(&lSample.Window, *lSample.Table, 99), nullptr);
  // An unmarked action has no number property, and a missing property reads as 0 through toInt().
  // A plain comparison would therefore take the first unmarked action for command 0.
  EXPECT_EQ(TRibbonCommandBarBuilder::CommandAction(&lSample.Window, *lSample.Table, 0), nullptr);
  EXPECT_EQ(TRibbonCommandBarBuilder::CommandAction(&lSample.Window, *lSample.Table, 6), lEdit);
  const TRibbonCommandBars lBars = TRibbonCommandBarBuilder::Render(&lSample.Window, *lSample.Table, lSample.Markup);
  // The control takes the place the markup gives to 6, between 4 and 5, although it was added to
  // the window last.
  EXPECT_EQ(RibbonEntries(lBars.Menus[0]->actions()), "&Scan Threshold Refresh - Stop");
  EXPECT_EQ(RibbonEntries(lBars.ToolBars[0]->actions()), "&Scan Threshold Refresh - Stop - Tree map");
  EXPECT_NE(lBars.ToolBars[0]->widgetForAction(lEdit), nullptr);
}

TEST(RibbonTest, TabbedToolBarShowsTheBarOfTheCurrentTab)
{
  TRibbonSampleWindow lSample;
  const TRibbonCommandBars lBars =
      TRibbonCommandBarBuilder::Render(&lSample.Window, *lSample.Table, lSample.Markup, true);
  // isVisible() is false for children of a window that is not shown, so without this the checks of
  // the bars would say nothing about the tabs.
  lSample.Window.show();
  ASSERT_NE(lBars.Tabs, nullptr);
  ASSERT_EQ(lBars.ToolBars.size(), 2);
  EXPECT_EQ(lBars.Tabs->count(), 2);
  EXPECT_EQ(lBars.Tabs->tabText(1), QStringLiteral("ViewTab"));
  EXPECT_EQ(RibbonEntries(lBars.ToolBars[0]->actions()), "&Scan Refresh - Stop");
  EXPECT_TRUE(lBars.ToolBars[0]->isVisible());
  EXPECT_FALSE(lBars.ToolBars[1]->isVisible());
  // Changing the index is enough: the bars follow the tab bar's own change of tab, with no further
  // call to the builder's result.
  lBars.Tabs->setCurrentIndex(1);
  EXPECT_FALSE(lBars.ToolBars[0]->isVisible());
  EXPECT_TRUE(lBars.ToolBars[1]->isVisible());
}

// A group of mode 1 and a contextual tab (group 20, tab 21) added to the sample.
static void AddModesAndContextTab(TRibbonSampleWindow& pSample)
{
  pSample.AddAction(QStringLiteral("CmdExport"), QStringLiteral("Export"));
  pSample.AddAction(QStringLiteral("CmdCopy"), QStringLiteral("Copy"));
  pSample.Table->Add(QStringLiteral("GrpExport"), 16);
  pSample.Table->Add(QStringLiteral("CmdExport"), 17);
  pSample.Table->Add(QStringLiteral("ConTabGroupList"), 20);
  pSample.Table->Add(QStringLiteral("ListConTab"), 21);
  pSample.Table->Add(QStringLiteral("CmdCopy"), 22);
  // The mask has bit 1 set, which stands for mode 1. The group shows when this bit is also set in
  // the window's modes: 1 & 2 is 0 and hides it, 3 & 2 is 2 and shows it.
  pSample.Markup[0].Groups.append(TRibbonMarkupGroup{16, {17}, 1u << 1});
  // The tab reuses group number 11 of the View tab with other commands, so the contents of a group
  // belong to its place in the markup and not to its number.
  TRibbonMarkupTab lContext{21, {{11, {22}, 0}}, 20, QString()};
  pSample.Markup.append(lContext);
}

TEST(RibbonTest, ApplicationModesChooseTheGroupsShown)
{
  for (const bool lTabbed : {false, true}) {
    SCOPED_TRACE(lTabbed);
    TRibbonSampleWindow lSample;
    AddModesAndContextTab(lSample);
    auto* lSet = new TRibbonCommandBarSet(&lSample.Window, *lSample.Table, lSample.Markup, lTabbed);
    // The set can be found again from the window alone, so other code need not pass it around.
    EXPECT_EQ(TRibbonCommandBarSet::Of(&lSample.Window), lSet);
    // A new set starts with bit 0 only, that is in mode 0, which leaves the Export group out.
    EXPECT_EQ(lSet->ApplicationModes(), 1u);
    EXPECT_EQ(RibbonEntries(lSet->Bars().Menus[0]->actions()), "&Scan Refresh - Stop");
    lSet->SetApplicationModes(1u | (1u << 1));
    EXPECT_EQ(RibbonEntries(lSet->Bars().Menus[0]->actions()), "&Scan Refresh - Stop - Export");
    // Filled anew: the other bars keep their commands once, without separators piling up.
    lSet->SetApplicationModes(1u);
    lSet->SetApplicationModes(1u | (1u << 1));
    EXPECT_EQ(RibbonEntries(lSet->Bars().ToolBars[0]->actions()),
              lTabbed ? "&Scan Refresh - Stop - Export" : "&Scan Refresh - Stop - Export - Tree map");
    // Only mode 2 is on, so not even the starting mode applies. Groups with a mask of 0 stay
    // regardless, while Export goes, as 4 & 2 is 0.
    lSet->SetApplicationModes(1u << 2);
    EXPECT_EQ(RibbonEntries(lSet->Bars().Menus[0]->actions()), "&Scan Refresh - Stop");
  }
}

TEST(RibbonTest, ContextualTabsShowOnlyWhileAvailable)
{
  using enum TRibbonContextAvailability;
  for (const bool lTabbed : {false, true}) {
    SCOPED_TRACE(lTabbed);
    TRibbonSampleWindow lSample;
    AddModesAndContextTab(lSample);
    auto* lSet = new TRibbonCommandBarSet(&lSample.Window, *lSample.Table, lSample.Markup, lTabbed);
    lSample.Window.show();
    // The menu and bar are built even while their tab is unavailable. These pointers are used to
    // the end of the test, so changes of availability must show and hide the same objects and not
    // replace them.
    QMenu* lMenu = lSet->Bars().Menus[2];
    // A contextual tab has a bar of its own in both layouts; on the shared bar it could not be
    // hidden separately.
    QToolBar* lBar = lSet->Bars().ToolBars.last();
    EXPECT_EQ(RibbonEntries(lMenu->actions()), "Copy");
    // Its visibility is the set's alone: the window's menu of bars leaves it out.
    EXPECT_FALSE(lBar->toggleViewAction()->isVisible());
    EXPECT_EQ(lSet->ContextAvailability(20), NotAvailable);
    EXPECT_FALSE(lMenu->menuAction()->isVisible());
    EXPECT_FALSE(lBar->isVisible());
    if (lTabbed) {
      EXPECT_FALSE(lSet->Bars().Tabs->isTabVisible(2));
    }

    lSet->SetContextAvailability(20, Available);
    EXPECT_TRUE(lMenu->menuAction()->isVisible());
    EXPECT_TRUE(lSet->IsTabShown(2));
    if (lTabbed) {
      // Available: shown, not selected.
      EXPECT_TRUE(lSet->Bars().Tabs->isTabVisible(2));
      EXPECT_EQ(lSet->Bars().Tabs->currentIndex(), 0);
      EXPECT_FALSE(lBar->isVisible());
      // Active goes further than Available: it also selects the tab, and this is what brings up
      // its bar in the tabbed layout.
      lSet->SetContextAvailability(20, Active);
      EXPECT_EQ(lSet->Bars().Tabs->currentIndex(), 2);
    }
    EXPECT_TRUE(lBar->isVisible());

    // Numbers that name no contextual group change nothing.
    lSet->SetContextAvailability(4, Active);
    lSet->SetContextAvailability(99, NotAvailable);
    EXPECT_EQ(lSet->ContextAvailability(4), NotAvailable);
    EXPECT_TRUE(lMenu->menuAction()->isVisible());
    // The argument names the group to spare, so the only contextual tab here stays. The call
    // without an argument further down spares none.
    lSet->HideAllContextTabs(20);
    EXPECT_TRUE(lMenu->menuAction()->isVisible());

    lSet->HideAllContextTabs();
    EXPECT_EQ(lSet->ContextAvailability(20), NotAvailable);
    EXPECT_FALSE(lMenu->menuAction()->isVisible());
    EXPECT_FALSE(lBar->isVisible());
    if (lTabbed) {
      // The hidden current tab gave way to a shown one, whose bar shows.
      EXPECT_NE(lSet->Bars().Tabs->currentIndex(), 2);
      // Tabs and bars share their index, so the current tab's index finds its bar.
      EXPECT_TRUE(lSet->Bars().ToolBars[lSet->Bars().Tabs->currentIndex()]->isVisible());
    }
  }
}

TEST(RibbonTest, SizeEditorShowsTheLargestExactUnitAndReadsBackTheBytes)
{
  QToolBar lBar;
  TRibbonSizeValueEdit lEdit;
  // Set before any editor exists: the editor made later shows it.
  lEdit.SetValue(2048);
  // Adding the action to a bar is what creates an editor, so the value set before must be kept by
  // the action itself and handed on to the new editor.
  lBar.addAction(&lEdit);
  ASSERT_TRUE(lEdit.IsInitialized());
  const std::pair<int64_t, QString> lCases[] = {
      {2048, QStringLiteral("2 KB")},
      {1536, QStringLiteral("1536 Bytes")},
      {0, QStringLiteral("0 Bytes")},
      {int64_t(3) << 30, QStringLiteral("3 GB")},
  };
  // The unit is the largest that divides the value without remainder: 2048 is exactly 2 KB, but
  // 1536 would be 1.5 KB and so stays in bytes. Zero divides by every unit and is shown in bytes
  // all the same.
  for (const auto& [lValue, lText] : lCases) {
    lEdit.SetValue(lValue);
    EXPECT_EQ(lEdit.DisplayTexts(), QStringList{lText});
    EXPECT_EQ(lEdit.Value(), lValue);
  }
  // Back from gigabytes to a small value: the unit has to be chosen anew each time, or 2048 would
  // be shown in the unit left by the case before.
  lEdit.SetValue(2048);
  EXPECT_EQ(lEdit.DisplayTexts(), QStringList{QStringLiteral("2 KB")});
}

TEST(RibbonTest, SizeEditorReportsUserInputAndKeepsItsEditorsInStep)
{
  QToolBar lFirst;
  QToolBar lSecond;
  TRibbonSizeValueEdit lEdit;
  lEdit.SetHint(QStringLiteral("Hide folders smaller than this"));
  // One action in two bars has two editors, which is why DisplayTexts gives a list with one text
  // for each.
  lFirst.addAction(&lEdit);
  lSecond.addAction(&lEdit);
  QSignalSpy lInput(&lEdit, &TRibbonSizeValueEdit::OnUserInput);
  auto* lNumber = lFirst.findChild<QAbstractSpinBox*>(QStringLiteral("SizeValueNumber"));
  ASSERT_NE(lNumber, nullptr);
  // With the old number selected, the typed digit replaces it; otherwise it would be added to the
  // digits already there. A single key makes a single change, hence the one signal expected.
  lNumber->selectAll();
  QTest::keyClicks(lNumber, QStringLiteral("5"));
  EXPECT_EQ(lInput.size(), 1);
  EXPECT_EQ(lEdit.Value(), 5);
  // The second editor followed without being typed into, and its update was not reported as user
  // input, as the count of one above shows.
  EXPECT_EQ(lEdit.DisplayTexts(), (QStringList{QStringLiteral("5 Bytes"), QStringLiteral("5 Bytes")}));
  EXPECT_EQ(lSecond.widgetForAction(&lEdit)->toolTip(), QStringLiteral("Hide folders smaller than this"));
}

TEST(RibbonTest, PopupIsPlacedUnderItsButtonAndKeptOnTheScreen)
{
  const QRect lArea(0, 0, 1000, 700);
  const QSize lTarget(200, 300);
  struct TCase
  {
    const char* What;
    QRect Button;
    Qt::Alignment Alignment;
    QPoint Expected;
  };
  // Centred, x is 400 + (40 - 200) / 2 = 320 and y the button's lower edge, 50 + 60 = 110. At 950
  // this gives 870, which would end at 1070, so x is pulled back to 800; at 10 it gives -70,
  // raised to 0. Below a button at 500 the popup would end at 860, beyond 700, so it goes above,
  // at 500 - 300 = 200. For the strip, (1 - 200) / 2 truncates to -99, giving 401.
  const TCase lCases[] = {
      {"centred under the button", QRect(400, 50, 40, 60), Qt::AlignHCenter, QPoint(320, 110)},
      {"left edges together", QRect(400, 50, 40, 60), Qt::AlignLeft, QPoint(400, 110)},
      {"starting at the right edge", QRect(400, 50, 40, 60), Qt::AlignRight, QPoint(440, 110)},
      {"no room on the right", QRect(950, 50, 40, 60), Qt::AlignHCenter, QPoint(800, 110)},
      {"no room on the left", QRect(10, 50, 40, 60), Qt::AlignHCenter, QPoint(0, 110)},
      {"no room below: above the button", QRect(400, 500, 40, 60), Qt::AlignHCenter, QPoint(320, 200)},
      {"the pointer's strip", QRect(500, 300, 1, 32), Qt::AlignHCenter, QPoint(401, 332)},
  };
  for (const TCase& lCase : lCases)
    EXPECT_EQ(TQivRibbonPopupTrigger::PopupPosition(lCase.Button, lTarget, lCase.Alignment, lArea), lCase.Expected)
        << lCase.What;
}

TEST(RibbonTest, PopupTriggerFindsTheToolButtonOrFallsBackToThePointer)
{
  QMainWindow lWindow;
  QToolBar* lBar = lWindow.addToolBar(QStringLiteral("Main"));
  QAction* lCommand = lBar->addAction(QStringLiteral("Interval"));
  // The trigger uses the button only while it can be seen, so the window must be shown before the
  // rectangle is asked for.
  lWindow.show();
  QWidget lPopup(nullptr, Qt::Popup);
  lPopup.resize(120, 80);
  TQivRibbonPopupTrigger lTrigger(&lPopup);
  lTrigger.SetRibbonCommand(lCommand);
  auto* lButton = qobject_cast<QToolButton*>(lBar->widgetForAction(lCommand));
  ASSERT_NE(lButton, nullptr);
  EXPECT_EQ(lTrigger.ButtonRect(), QRect(lButton->mapToGlobal(QPoint(0, 0)), lButton->size()));
  lTrigger.ShowPopup();
  // ShowPopup only schedules the popup, which appears once events are processed. Code that calls
  // it must not count on the popup being open on return.
  EXPECT_FALSE(lTrigger.PopupShowing());
  QCoreApplication::processEvents();
  EXPECT_TRUE(lTrigger.PopupShowing());
  EXPECT_EQ(lPopup.frameGeometry().top(), lButton->mapToGlobal(QPoint(0, lButton->height())).y());
  lPopup.hide();

  lBar->hide();
  // With its bar hidden the button has no useful place on the screen, so a strip one pixel wide
  // and 32 high at the pointer stands in, and the popup opens below the pointer instead of under
  // it.
  EXPECT_EQ(lTrigger.ButtonRect(), QRect(QCursor::pos(), QSize(1, 32)));
}

// A button in the bar's overflow is stood for by the overflow button, not by the pointer.
TEST(RibbonTest, PopupTriggerStandsTheOverflowButtonForAnOverflowingCommand)
{
  QMainWindow lWindow;
  QToolBar* lBar = lWindow.addToolBar(QStringLiteral("Main"));
  for (int i = 0; i < 30; ++i)
    lBar->addAction(QStringLiteral("Command %1").arg(i));
  // Added after thirty others to a window 200 pixels wide, this command is sure to fall into the
  // overflow.
  QAction* lCommand = lBar->addAction(QStringLiteral("Interval"));
  lWindow.resize(200, 200);
  lWindow.show();
  auto* lButton = qobject_cast<QToolButton*>(lBar->widgetForAction(lCommand));
  ASSERT_NE(lButton, nullptr);
  // The bar lays out its buttons while events run, so the overflow has to be awaited; asked for
  // too early, the button could still count as visible.
  ASSERT_TRUE(QTest::qWaitFor([lButton] { return !lButton->isVisible(); }));
  // This is the object name Qt itself gives to a tool bar's extension button.
  auto* lMore = lBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
  ASSERT_NE(lMore, nullptr);
  ASSERT_TRUE(lMore->isVisible());
  QWidget lPopup(&lWindow, Qt::Popup);
  lPopup.resize(120, 80);
  TQivRibbonPopupTrigger lTrigger(&lPopup);
  lTrigger.SetRibbonCommand(lCommand);
  EXPECT_EQ(lTrigger.ButtonRect(), QRect(lMore->mapToGlobal(QPoint(0, 0)), lMore->size()));
}

TEST(RibbonTest, GalleryIsDisplayedOnlyWhileOpenOverTheActiveWindow)
{
  QMainWindow lWindow;
  QWidget lOther;
  auto* lGallery = new QMenu(&lWindow);
  lGallery->addAction(QStringLiteral("Pie chart"));
  auto* lAction = new TQivRibbonCollectionAction(&lWindow);
  lAction->setMenu(lGallery);
  lWindow.show();
  lOther.show();
  // The active window is set explicitly because the answer depends on it as well as on the open
  // menu.
  QApplication::setActiveWindow(&lWindow);
  EXPECT_FALSE(lAction->IsCurrentlyDisplayed());
  lGallery->popup(QPoint(10, 10));
  EXPECT_TRUE(lAction->IsCurrentlyDisplayed());
  QApplication::setActiveWindow(&lOther);
  // The gallery has not been closed here. It is the other window being active that turns the
  // answer to false.
  EXPECT_FALSE(lAction->IsCurrentlyDisplayed());
  lGallery->hide();
}

TEST(RibbonTest, RecentItemsRunTheirActionWithThePath)
{
  QMenu lMenu;
  QAction lOpen;
  QStringList lOpened;
  // The path travels in the action's data, so it must be set before the action is triggered; a
  // slot reads it from there, as triggered() itself carries no path.
  QObject::connect(&lOpen, &QAction::triggered, &lMenu,
                   [&lOpen, &lOpened] { lOpened.append(lOpen.data().toString()); });
  SetRibbonRecentItems(&lMenu, &lOpen, {QStringLiteral("/data/a.sqlite"), QStringLiteral("/data/b.sqlite")});
  EXPECT_EQ(RibbonEntries(lMenu.actions()), "/data/a.sqlite /data/b.sqlite");
  lMenu.actions()[1]->trigger();
  EXPECT_EQ(lOpened, QStringList{QStringLiteral("/data/b.sqlite")});
  // A second call replaces the earlier entries instead of adding to them, so the list can be
  // refreshed at will.
  SetRibbonRecentItems(&lMenu, &lOpen, {QStringLiteral("/data/c.sqlite")});
  EXPECT_EQ(RibbonEntries(lMenu.actions()), "/data/c.sqlite");
}
