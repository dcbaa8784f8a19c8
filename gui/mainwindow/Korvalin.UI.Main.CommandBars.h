// The main window's command bars: the table "MAIN" and its markup rendered over the window's
// actions (found by their object names) as a menu bar and a tool bar, or a tabbed tool bar,
// with the title search box (the action searcher) at the end. The window then keeps the bars
// in step through the returned set: the application modes choose the groups shown, and the
// contextual tab groups show while it makes them available. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "settings/Korvalin.Options.UITypes.h"

#include <QSet>
#include <cstdint>

class QMainWindow;
class TTitleSearchBox;

// Renders the bars into pForm (the table is registered when that has not happened yet). The
// set and the bars are pForm's; commands without an action of pForm are left out. The search
// box ends the tab row with pTabbed, else the menu bar (a menu bar has room for it where a tool
// bar holding every command has none).
TRibbonCommandBarSet* BuildMainCommandBars(QMainWindow* pForm, bool pTabbed);

// The title search box of pForm's command bars; nullptr before BuildMainCommandBars.
TTitleSearchBox* MainTitleSearchBox(const QMainWindow* pForm);

// The mode word of the main window's groups for the user-interface options pOptions:
// pCurrent with bits 0 to 16 set or cleared (bits 13 to 15 cleared, 8 never set), the
// bits above left as they are. pShowCheckForUpdate is the settings' ShowCheckForUpdate,
// pIsAdmin whether the program runs with administrator rights.
uint32_t MainRibbonApplicationModes(uint32_t pCurrent, const QSet<TUIOption>& pOptions, bool pShowCheckForUpdate,
                                    bool pIsAdmin);
