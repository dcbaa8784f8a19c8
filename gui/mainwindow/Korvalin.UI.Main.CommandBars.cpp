/*
 * Renders the ribbon table and its markup into the window's bars, gives them a search box, and
 * computes the bit word that selects the groups shown. The bars have to exist first, because the
 * search box is placed in a tool bar that is either part of them or hung into the menu bar's
 * corner. The mode computation touches no widget and depends on its arguments alone.
 */
#include "gui/mainwindow/Korvalin.UI.Main.CommandBars.h"

#include "gui/foundation/Qiv.UI.ActionSearchBox.h"
#include "gui/mainwindow/Korvalin.Ribbon.Markup.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QToolBar>

namespace {

const QString cSearchBarName = QStringLiteral("TitleSearchBar");
const QString cHelpMenuName = QStringLiteral("HelpTab");

} // namespace

TRibbonCommandBarSet* BuildMainCommandBars(QMainWindow* pForm, bool pTabbed)
{
  auto* lSet = new TRibbonCommandBarSet(pForm, RegisterMainRibbonTable(), MainRibbonMarkup(), pTabbed);
  // Help is the last menu of the bar, after the contextual ones, where desktop programs keep
  // it; the tabs of a tabbed bar keep the markup's order.
  for (QMenu* lMenu : lSet->Bars().Menus)
    if (lMenu->objectName() == cHelpMenuName) {
      // Taking the menu's action out and adding it again moves it behind all others; the menu
      // itself stays the same object.
      pForm->menuBar()->removeAction(lMenu->menuAction());
      pForm->menuBar()->addAction(lMenu->menuAction());
    }
  QToolBar* lSearchBar = nullptr;
  if (QTabBar* lTabs = lSet->Bars().Tabs) {
    // The tool bar around the tabs becomes the host of the search box. If the tabs' parent is not
    // a tool bar, the cast gives null and no box is made.
    lSearchBar = qobject_cast<QToolBar*>(lTabs->parentWidget());
  } else {
    lSearchBar = new QToolBar(pForm->menuBar());
    lSearchBar->setObjectName(cSearchBarName);
    lSearchBar->setMovable(false);
    pForm->menuBar()->setCornerWidget(lSearchBar, Qt::TopRightCorner);
  }
  if (lSearchBar) {
    // Ctrl+Q quits the main window, as on every Linux desktop: "Find option" keeps F6 here.
    auto* lBox = new TTitleSearchBox(pForm, lSearchBar);
    lBox->SearchBoxHelper().ShortcutAction()->setShortcut(QKeySequence(Qt::Key_F6));
  }
  return lSet;
}

TTitleSearchBox* MainTitleSearchBox(const QMainWindow* pForm)
{
  // findChild looks through all descendants of the form, so the box is found in whichever bar
  // hosts it.
  return pForm->findChild<TTitleSearchBox*>(QStringLiteral("TitleSearchBox"));
}

uint32_t MainRibbonApplicationModes(uint32_t pCurrent, const QSet<TUIOption>& pOptions, bool pShowCheckForUpdate,
                                    bool pIsAdmin)
{
  using O = TUIOption;
  const auto lHas = [&pOptions](TUIOption pOption) { return pOptions.contains(pOption); };
  const bool lExports = lHas(O::AllowExports);
  const bool lAdminButton = !pIsAdmin && lHas(O::ShowStartAsAdminButton);
  const bool lSearch = lHas(O::ShowStartFileSearch);
  const bool lUpdateCheck = lHas(O::ShowCheckForUpdateButton) && pShowCheckForUpdate;
  // The index in this array is the bit number, so the order of the entries must not change.
  // Exactly one of bits 4 to 7 is true, for the four combinations of admin button and file search;
  // bit 3 is the opposite of bits 1 and 2, and bit 12 of bit 11. Example: pCurrent 0, no
  // administrator, only ShowStartAsAdminButton and ShowStartFileSearch set: bits 0, 3, 4 and 12
  // give 1 + 8 + 16 + 4096 = 4121.
  const bool lModes[17] = {
      true,
      lExports,
      lExports,
      !lExports,
      lAdminButton && lSearch,
      lSearch && !lAdminButton,
      lAdminButton && !lSearch,
      !lSearch && !lAdminButton,
      false,
      lHas(O::ShowConnectNetworkDriveButton) || lHas(O::ShowSystemSettingsButton) ||
          lHas(O::ShowUninstallSoftwareButton) || lHas(O::ShowTaskScheduler),
      lHas(O::ShowTaskScheduler),
      lUpdateCheck,
      !lUpdateCheck,
      false,
      false,
      false,
      lHas(O::ShowCompareActions),
  };
  uint32_t lWord = pCurrent;
  // False entries clear their bit, so a mode from an earlier word does not linger after its option
  // is gone.
  for (uint32_t lBit = 0; lBit < 17; ++lBit)
    lWord = lModes[lBit] ? (lWord | (1u << lBit)) : (lWord & ~(1u << lBit));
  return lWord;
}
