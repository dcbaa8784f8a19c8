// The main window's popup menus: one QMenu child of the window per menu, named after it,
// composed from the window's actions by name (a name the window has no action for is
// left out):
//
// - RootPopupMenu and FolderPopupMenu: the directory tree's own menu (beside the shell
//   commands of the rows the tree offers itself): the root's menu while the shown folder
//   is the top folder of its scan, the folder's menu otherwise (the window's selection
//   observer switches them). Both hold an expand sub-menu (ExpandSubMenu in the folder's).
// - DetailsListPopup (details list; with the column information sub-menu KORVALINSubMenu),
//   TopFilesListPopup, UserListPopup, ExtensionListPopup (lists); ListHeaderPopupMenu is
//   the header menu of the details list and of the top-files list (each list's own, named
//   so): one item per column of the list, then the list's column chooser.
// - ChartPopupMenu (folder pies and bars, the extension and user pies, the folder treemap),
//   HistoryChartPopup, FileAgesChartPopup, ExtensionsChartPopupMenu, UsersChartPopupMenu:
//   the chart presenters find their own actions in them by class; each ends with the items
//   of ChartPopupSubmenu (zoom, copy, save, print, mail).
// - DriveListPopup (drive list), OverviewPanelPopupMenu (scan overview), ExpandPopupMenu.
//
// Items that stand for the file manager's own context menu (ChartPopupWindowsExplorer,
// TreePopupWindowsExplorerHost) are kept, hidden: the desktop has no such menu to merge.
//
// An item of a shared window action in a menu whose opening shows or hides items by itself
// is an item of its own (it shows the action's state and runs the action), so that the
// menu's rules do not hide the action in the menu bar.
//
// Threads: main thread.
#pragma once

#include <QString>

class QAction;
class QMenu;
class IMainWindowContext;
class TQivCustomAction;

// Builds the menus and their menu-only actions (while the form makes its actions, after
// every family made its own and before the command bars are built).
void CreatePopupMenus(IMainWindowContext& pForm);
// Gives the controls that the presenters made their menus (after the presenters exist),
// and the "Korvalin" items the application title.
void AttachPopupMenus(IMainWindowContext& pForm);
// The popup menu named pName, or nil.
QMenu* MainPopupMenu(const IMainWindowContext& pForm, const QString& pName);
// The item standing for the file manager's menu in the chart menu.
QAction* ChartPopupWindowsExplorer(const IMainWindowContext& pForm);

// The selection of the directory tree changed: the tree's menu is the root's while the
// shown folder is the top folder of its scan, the folder's otherwise.
void PopupMenusSelectionChanged(IMainWindowContext& pForm);
// DetailsListPopup opens: compress, decompress and the column information with a
// selection; paste, properties and new folder in the background without one.
void DetailsListPopupPopup(IMainWindowContext& pForm);
// FolderPopupMenu opens: the expand sub-menu shows for a folder.
void FolderPopupMenuPopup(IMainWindowContext& pForm);
// The folder menu's file search shows for a folder.
void FileSearchPopupActionUpdate(IMainWindowContext& pForm, TQivCustomAction* pSender);
// The column information sub-menu opens: one item per column of the column set with the
// selected row's text for it (one row selected), or none (several rows).
void KORVALINSubMenuClick(IMainWindowContext& pForm);
// An item of a column: its column is switched on or off in the Details view.
void ColumnPopupClick(IMainWindowContext& pForm, QAction* pItem);
// The text of a column's item: caption, ":   " and the row's text, a text over 60
// characters cut to 59 and "...".
QString ColumnInformationCaption(const QString& pColumnCaption, const QString& pText);
