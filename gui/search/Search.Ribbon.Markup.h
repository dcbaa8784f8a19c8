// The search window's command table "SEARCH" (command numbers to the names of the window's
// actions) and its markup: the tabs of groups of commands that become the window's menu bar
// and tool bars (gui/foundation/Qiv.UI.Ribbon.h), the settings of each search type on a
// contextual tab of its own. The table is registered once, by RegisterSearchRibbonTable, and
// lives until the program ends; captions and hints come from the actions, so every element's
// four resource ids are -1. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "platform/Platform.RibbonMarkup.h"

#include <cstdint>

inline constexpr const char* cSearchRibbonResourceName = "SEARCH";
inline constexpr int cSearchRibbonCommandCount = 248;

// The table "SEARCH", created and registered on the first call; every later call returns the
// same table.
TRibbonMarkupElementList& RegisterSearchRibbonTable();

// The search window's markup over the table's numbers: the application menu, the Home tab
// with the start and stop of searches, then the contextual tabs of the basic, the advanced
// and the duplicate search under their groups (ConTabGroup...). Registers the table when that
// has not happened yet.
const TRibbonMarkup& SearchRibbonMarkup();
