// The main window's command table "MAIN" (command numbers to the names of the window's
// actions) and its markup: the tabs of groups of commands that become the window's menu bar
// and tool bars (gui/foundation/Qiv.UI.Ribbon.h). The table is registered once, by
// RegisterMainRibbonTable at start-up, and lives until the program ends; captions and hints
// come from the actions, so every element's four resource ids are -1. Main thread.
#pragma once

#include "gui/foundation/Qiv.UI.Ribbon.h"
#include "platform/Platform.RibbonMarkup.h"

#include <cstdint>

inline constexpr const char* cMainRibbonResourceName = "MAIN";
inline constexpr int cMainRibbonCommandCount = 321;
// The size edit of the group that hides small folders: its number part carries the
// spinner command; its unit part is the collection command's, in the same editor.
inline constexpr int32_t cmdHideSmallFoldersSizeSpinner = 283;
inline constexpr int32_t cmdHideSmallFoldersSizeComboBox = 284;

// Application modes of the main window's groups (bit n of the mode word is mode n).
namespace MainRibbonMode {
inline constexpr uint32_t Always = 1u << 0;
inline constexpr uint32_t Exports = 1u << 1;
inline constexpr uint32_t ClipboardExports = 1u << 2;
inline constexpr uint32_t NoExports = 1u << 3;
inline constexpr uint32_t SearchAndAdminButton = 1u << 4;
inline constexpr uint32_t SearchWithoutAdminButton = 1u << 5;
inline constexpr uint32_t AdminButtonWithoutSearch = 1u << 6;
inline constexpr uint32_t NeitherSearchNorAdminButton = 1u << 7;
inline constexpr uint32_t SystemTools = 1u << 9;
inline constexpr uint32_t TaskScheduler = 1u << 10;
inline constexpr uint32_t CheckForUpdate = 1u << 11;
inline constexpr uint32_t NoCheckForUpdate = 1u << 12;
inline constexpr uint32_t CompareActions = 1u << 16;
} // namespace MainRibbonMode

// The table "MAIN", created and registered on the first call; every later call returns the
// same table.
TRibbonMarkupElementList& RegisterMainRibbonTable();

// The main window's markup over the table's numbers: the application menu, the tabs
// HomeTab, ViewTab, ScanTab, ToolsTab and HelpTab, then the contextual tabs, each under its
// contextual tab group (ConTabGroup...). Every command appears once among the ordinary tabs;
// the contextual tabs may repeat the list commands they share. Registers the table when
// that has not happened yet.
const TRibbonMarkup& MainRibbonMarkup();
