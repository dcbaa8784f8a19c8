// The main window's command bars over a window with some of its actions: every bound action
// in the menu bar and the tool bar with its caption and hint, the rest of the table leaving
// nothing behind; the tabbed tool bar; the title search box at the end; the groups of the
// application modes and the contextual tabs; the mode word of the user-interface options.
#include "gui/foundation/Qiv.UI.ActionSearchBox.h"
#include "gui/mainwindow/Korvalin.Ribbon.Markup.h"
#include "gui/mainwindow/Korvalin.UI.Main.CommandBars.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// Actions of several tabs and groups, a contextual tab's, and tab actions that caption menus.
const char* const cBoundActions[] = {"ExitAction",          "LoadXMLAction",         "ExportSaveAsAction",
                                     "StartScanningAction", "StopScanAction",        "UpdateAction",
                                     "ShowOptionsAction",   "ShowSizeChangesAction", "ImportScanPathsFromFile",
                                     "UnitMBAction",        "SortBySizeAction",      "AboutAction",
                                     "FileSearchAction",    "KorvalinAsAdminAction", "DetailsListCopyPathAction"};

class TMainCommandBarsWindow : public QMainWindow
{
public:
  TMainCommandBarsWindow()
  {
    setObjectName(QStringLiteral("MainForm"));
    for (const char* lName : cBoundActions) {
      auto* lAction = new QAction(this);
      lAction->setObjectName(QString::fromLatin1(lName));
      lAction->setText(QStringLiteral("Caption of %1").arg(QLatin1String(lName)));
      lAction->setToolTip(QStringLiteral("Hint of %1").arg(QLatin1String(lName)));
    }
    for (const auto& [lName, lCaption] :
         {std::pair{"HomeTab", "&Home"}, std::pair{"ViewTab", "&Looks"}, std::pair{"DetailsConTab", "Details"}}) {
      auto* lTab = new QAction(QString::fromLatin1(lCaption), this);
      lTab->setObjectName(QString::fromLatin1(lName));
    }
  }

  QAction* Action(const char* pName) const { return findChild<QAction*>(QString::fromLatin1(pName)); }
};

// Every action shown in pWidgets (menus or bars), separators and widget entries left out.
QList<QAction*> Commands(const QList<QWidget*>& pWidgets)
{
  QList<QAction*> lCommands;
  for (const QWidget* lWidget : pWidgets)
    for (QAction* lAction : lWidget->actions())
      if (!lAction->isSeparator() && !qobject_cast<QWidgetAction*>(lAction))
        lCommands.append(lAction);
  return lCommands;
}

template <class T>
QList<QWidget*> Widgets(const QList<T*>& pList)
{
  return QList<QWidget*>(pList.begin(), pList.end());
}

uint32_t AllModes()
{
  using namespace MainRibbonMode;
  return Always | Exports | ClipboardExports | SearchAndAdminButton | SystemTools | TaskScheduler | CheckForUpdate |
         CompareActions;
}

} // namespace

TEST(MainCommandBarsTest, EveryBoundActionIsInTheMenusAndTheToolBarWithItsCaptionAndHint)
{
  for (const bool lTabbed : {false, true}) {
    SCOPED_TRACE(lTabbed);
    TMainCommandBarsWindow lWindow;
    TRibbonCommandBarSet* lSet = BuildMainCommandBars(&lWindow, lTabbed);
    ASSERT_NE(lSet, nullptr);
    lSet->SetApplicationModes(AllModes());
    lSet->SetContextAvailability(190, TRibbonContextAvailability::Available);
    // What shows: the menus and bars of the ordinary tabs and the available contextual one.
    QList<QWidget*> lMenus, lBars;
    for (qsizetype i = 0; i < lSet->Markup().size(); ++i)
      if (lSet->IsTabShown(i)) {
        lMenus.append(lSet->Bars().Menus[i]);
        if (lTabbed)
          lBars.append(lSet->Bars().ToolBars[i]);
      }
    if (!lTabbed)
      for (QToolBar* lBar : lSet->Bars().ToolBars)
        if (!lBar->isHidden())
          lBars.append(lBar);
    const QList<QAction*> lInMenus = Commands(lMenus);
    const QList<QAction*> lInBars = Commands(lBars);
    for (const char* lName : cBoundActions) {
      SCOPED_TRACE(lName);
      const QAction* lAction = lWindow.Action(lName);
      EXPECT_EQ(lInMenus.count(lAction), 1);
      EXPECT_EQ(lInBars.count(lAction), 1);
      EXPECT_EQ(lAction->text(), QStringLiteral("Caption of %1").arg(QLatin1String(lName)));
      EXPECT_EQ(lAction->toolTip(), QStringLiteral("Hint of %1").arg(QLatin1String(lName)));
      TRibbonMarkupElement lElement;
      ASSERT_TRUE(RegisterMainRibbonTable().TryGetItem(
          lAction->property(TRibbonCommandBarBuilder::cCommandIdProperty).toInt(), lElement));
      EXPECT_EQ(lElement.Name, QLatin1String(lName));
    }
    // Nothing but the bound actions: the markup's other names leave no entry.
    EXPECT_EQ(lInMenus.size(), qsizetype(std::size(cBoundActions)));
    EXPECT_EQ(lInBars.size(), qsizetype(std::size(cBoundActions)));
    // Menus are titled by their tab actions, else by the markup's caption.
    QStringList lTitles;
    for (const QMenu* lMenu : lSet->Bars().Menus)
      lTitles.append(lMenu->title());
    EXPECT_EQ(lTitles.mid(0, 4), (QStringList{QStringLiteral("&File"), QStringLiteral("&Home"),
                                              QStringLiteral("&Looks"), QStringLiteral("&Scan")}));
    EXPECT_TRUE(lTitles.contains(QStringLiteral("Details")));
    // The title search box, once, at the end of its bar.
    TTitleSearchBox* lBox = MainTitleSearchBox(&lWindow);
    ASSERT_NE(lBox, nullptr);
    const auto* lBoxBar = qobject_cast<QToolBar*>(lBox->parentWidget());
    ASSERT_NE(lBoxBar, nullptr);
    EXPECT_EQ(lBoxBar->widgetForAction(lBoxBar->actions().last()), lBox);
    if (lTabbed) {
      ASSERT_NE(lSet->Bars().Tabs, nullptr);
      EXPECT_EQ(lBoxBar, lSet->Bars().Tabs->parentWidget());
      EXPECT_EQ(lSet->Bars().Tabs->count(), lSet->Bars().Menus.size());
    } else {
      EXPECT_EQ(lWindow.menuBar()->cornerWidget(Qt::TopRightCorner), lBoxBar);
    }
  }
}

TEST(MainCommandBarsTest, ModesAndContextualTabsChooseWhatShows)
{
  using namespace MainRibbonMode;
  TMainCommandBarsWindow lWindow;
  TRibbonCommandBarSet* lSet = BuildMainCommandBars(&lWindow, false);
  lWindow.show();
  const auto lInMenus = [lSet](const QAction* pAction) {
    return Commands(Widgets(lSet->Bars().Menus)).contains(pAction);
  };
  struct TCase
  {
    uint32_t Modes;
    const char* Action;
    bool Shown;
  };
  const TCase cCases[] = {
      {Always, "ExitAction", true},
      {Always, "ExportSaveAsAction", false},
      {Always | Exports, "ExportSaveAsAction", true},
      {Always | NoExports, "ExportSaveAsAction", false},
      {Always, "ShowSizeChangesAction", false},
      {Always | CompareActions, "ShowSizeChangesAction", true},
      {Always | SearchAndAdminButton, "FileSearchAction", true},
      {Always | SearchAndAdminButton, "KorvalinAsAdminAction", true},
      {Always | SearchWithoutAdminButton, "KorvalinAsAdminAction", false},
      {Always | AdminButtonWithoutSearch, "KorvalinAsAdminAction", true},
      {Always | AdminButtonWithoutSearch, "FileSearchAction", false},
      {Always | NeitherSearchNorAdminButton, "FileSearchAction", false},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(testing::Message() << lCase.Modes << ' ' << lCase.Action);
    lSet->SetApplicationModes(lCase.Modes);
    EXPECT_EQ(lInMenus(lWindow.Action(lCase.Action)), lCase.Shown);
  }

  // The details tab: its menu and bar only while its group is available.
  QAction* lCopyPath = lWindow.Action("DetailsListCopyPathAction");
  const auto lDetailsMenu = [lSet, lCopyPath]() -> QMenu* {
    for (QMenu* lMenu : lSet->Bars().Menus)
      if (lMenu->actions().contains(lCopyPath) && lMenu->objectName() == QLatin1String("DetailsConTab"))
        return lMenu;
    return nullptr;
  };
  ASSERT_NE(lDetailsMenu(), nullptr);
  EXPECT_FALSE(lDetailsMenu()->menuAction()->isVisible());
  lSet->SetContextAvailability(190, TRibbonContextAvailability::Active);
  EXPECT_TRUE(lDetailsMenu()->menuAction()->isVisible());
  // The simple variant is a group of its own.
  EXPECT_EQ(lSet->ContextAvailability(324), TRibbonContextAvailability::NotAvailable);
  lSet->HideAllContextTabs();
  EXPECT_FALSE(lDetailsMenu()->menuAction()->isVisible());
}

TEST(MainCommandBarsTest, ModeWordFollowsTheUserInterfaceOptions)
{
  using O = TUIOption;
  using namespace MainRibbonMode;
  const uint32_t cHighBits = 0xFFFE0000u;
  struct TCase
  {
    QSet<TUIOption> Options;
    bool ShowCheckForUpdate;
    bool Admin;
    uint32_t Expected;
  };
  const TCase cCases[] = {
      {{}, false, false, Always | NoExports | NeitherSearchNorAdminButton | NoCheckForUpdate},
      {{O::AllowExports},
       false,
       false,
       Always | Exports | ClipboardExports | NeitherSearchNorAdminButton | NoCheckForUpdate},
      {{O::ShowStartAsAdminButton, O::ShowStartFileSearch},
       false,
       false,
       Always | NoExports | SearchAndAdminButton | NoCheckForUpdate},
      // an administrator gets no button to become one
      {{O::ShowStartAsAdminButton, O::ShowStartFileSearch},
       false,
       true,
       Always | NoExports | SearchWithoutAdminButton | NoCheckForUpdate},
      {{O::ShowStartAsAdminButton}, false, false, Always | NoExports | AdminButtonWithoutSearch | NoCheckForUpdate},
      {{O::ShowTaskScheduler},
       false,
       false,
       Always | NoExports | NeitherSearchNorAdminButton | SystemTools | TaskScheduler | NoCheckForUpdate},
      {{O::ShowSystemSettingsButton},
       false,
       false,
       Always | NoExports | NeitherSearchNorAdminButton | SystemTools | NoCheckForUpdate},
      {{O::ShowCheckForUpdateButton}, true, false, Always | NoExports | NeitherSearchNorAdminButton | CheckForUpdate},
      {{O::ShowCheckForUpdateButton},
       false,
       false,
       Always | NoExports | NeitherSearchNorAdminButton | NoCheckForUpdate},
      {{O::ShowCompareActions},
       false,
       false,
       Always | NoExports | NeitherSearchNorAdminButton | NoCheckForUpdate | CompareActions},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Expected);
    // Bits 8 and 13 to 15 are cleared, the bits above 16 kept.
    EXPECT_EQ(MainRibbonApplicationModes(cHighBits | 0xE100u, lCase.Options, lCase.ShowCheckForUpdate, lCase.Admin),
              cHighBits | lCase.Expected);
    EXPECT_EQ(MainRibbonApplicationModes(0, lCase.Options, lCase.ShowCheckForUpdate, lCase.Admin), lCase.Expected);
  }
}
