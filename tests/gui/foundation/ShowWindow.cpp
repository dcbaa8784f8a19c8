// korvalin_show_window --window NAME: shows one of the program's windows with sample
// content, for scripts/screenshot. Once the window has been painted, its native window id
// goes to standard output as one line (decimal); the program ends when the window closes.
// The look is the windows' own (InstallWindowedUserInterface: KORVALIN_STYLE, else the
// desktop's scheme). The windows, one a line (cKnownWindows holds their names):
// - "task-dialog", "message-box", "input-query": the dialogs with sample questions;
// - "credentials-query", "certificate-query": the sign-in queries of stored logins;
// - "scan-progress": the progress dialog of a walk over the folders of --tree DIR, held at 40 %;
// - "action-searcher": the results popup open over a small window, a query typed (the small
//   window's id is printed, the popup lies inside its area);
// - "interval-picker": its field in a small window, the popup open (the popup is the window named);
// - "permissions-picker", "permissions-picker-advanced": the permissions field in a small
//   window, its popup open in basic or advanced mode on a sample value (the popup is named);
// - "navigation-panel": a navigation area of scan targets beside a card;
// - "controls": the common controls together on one page;
// - "combo-boxes": the combo boxes and the string list view, the file-mask list open;
// - "about", "splash": the About window and the start-up splash window;
// - "web-view": the page window over a local help page;
// - "save-dialog": the save dialog of a chart picture with the program's check boxes;
// - "dialog-header": a dialog with the header banner above its page;
// - "multi-filter-panel": the row of filter fields over the columns of a file list;
// - "owner-prompt": the prompt for the new owner of files, over sample users;
// - "change-owner-error": the question after an owner change that failed;
// - "column-chooser": the lists' "Select visible columns" dialog over sample columns of
//   every type, some of them shown;
// - "list-view": a list presenter's view over sample rows (size bars, styled rows, matches);
// - "list-thumbnails": the same rows as thumbnails;
// - "list-groups": a list of file types as group rows over their extensions, on row colours;
// - "report-list": the plain report list of the dialogs, its column menu open;
// - "styled-edit": the one-line styled edits of the search box coloured by the query colouring
//   (a query, one that does not fit the grammar, an empty one with its hint, one selected);
// - "search-edit": search boxes: empty with the magnifier and hint, with a query and the clear
//   button, with a left button;
// - "gradient-selector": the gradient selector of the options, one with colours, one disabled;
// - "pattern-list": the pattern list control with checked and unchecked patterns, one selected;
// - "pattern-editor": the include and exclude pattern editor with a pattern of each class;
// - "pattern-editor-menu": the same editor with the popup menu of its selected row open;
// - "pattern-editor-rows": the same editor with each row's Delete and Add buttons and its
//   Match Against list open on a row, ending with "Other...";
// - "pattern-preview", "pattern-preview-list": the pattern preview window over "*.txt" on
//   the sample folder, on its Explorer page (the folder's items green and red) or on its list
//   of paths (two paths added, a third in the path edit);
// - "navigation-list": the page navigation list of a multi-page dialog beside its pages;
// - "folder-content-preview": the popup list of a scanned sample folder's content;
// - "directory-tree": the directory tree over a scan of --tree DIR, its top folder and its
//   first folder open and the first folder selected;
// - "directory-tree-stopped": the same tree after a scan stopped on its way (one thread, the
//   stop given in the fifth folder below the top level): the top folder says so and the
//   folders the scan never reached are not scanned;
// - "directory-tree-menu": the same tree with the context menu of its first folder open (the
//   tree's id is printed, the menu lies inside its area);
// - "find-dialog": the find window of the directory tree with a text entered;
// - "tree-with-lists": the same tree with the details list of its top folder beside it and
//   the extensions and users lists below that, in one window over one presenter manager;
// - "overview-panel": the overview panel over a scanned sample folder, wide, too narrow and
//   wrapped;
// - "status-bar": the overview panel and the status bar with its panels for that sample.
// - "chart-pie", "chart-bar-vertical", "chart-bar-horizontal", "chart-line": the chart host
//   of each kind over a small sample of file types (the line: three measures over dates).
// - "chart-history": the history chart presenter over a history database of six scans.
// - "treemap-standard", "treemap-bevel", "treemap-cushion", "treemap-phong": the treemap
//   control over its sample tree in each paint mode, the frame of a cell under the pointer.
// - "chart-folders-pie", "chart-folders-bar", "chart-extensions-pie", "chart-users-pie",
//   "chart-extensions-map", "chart-users-map", "chart-age-of-files": the chart and map
//   presenters of the main window over the scan of a small generated tree.
// - "drive-list": the drive list over sample drives (one nearly full, one not answering,
//   one gone).
// - "shell-list": the folder list over --tree DIR with the parent-folder row and check boxes.
// - "shell-list-menu", "shell-list-background-menu": the same list with the menu of its
//   selected row, or of its empty area, open.
// - "shell-list-columns": the same list sorted by size, the attributes shown, its header's
//   menu of columns open over it.
// - "shell-list-thumbnails": the folder list in thumbnail mode over --tree DIR and pictures.
// - "shell-list-drop": the same list under a drag, its first folder row the drop target.
// - "shell-list-kinds": the folder list over --tree DIR with a hidden file ghosted and rows
//   drawn in the colours of compressed and encrypted entries.
// - "shell-list-background": the folder list over --tree DIR with a background picture at
//   its bottom right.
// - "shell-list-drop-menu": the same list with the drop menu of a drag with the right button
//   open over its first folder row.
// - "file-list": the file list with the hits of a search of --tree DIR, "In Folder" shown.
// - "shell-tree": the folder tree over a sample home, check boxes on, a folder ticked.
// - "shell-tree-places": the folder tree's roots of the desktop with its places: Quick
//   Access and Libraries open, Network open over two sample computers.
// - "shell-tree-network": the folder tree's Network open over three sample computers: one
//   opened to its shares and one share to its folders (one that cannot be read showing
//   why), one that did not answer showing why, one closed.
// - "properties": the Properties window of a sample folder, its contents counted.
// - "path-label-menu": path labels of a file and a folder, the file's menu open.
// - "rounded-folder-combo": the folder combo box in its rounded panel, its list open.
// - "thumbnail-image": thumbnail images of a picture and of a text file (its icon).
// - "breadcrumb-200", "breadcrumb-600", "breadcrumb-2000": the breadcrumb bar over a path of
//   twelve folders at that width, in each look, the last crumb under the keyboard.
// - "shell-panes": the address bar's navigation pane, search box and refresh button over one
//   group in the middle of its history, and a search box holding a query.
// - "shell-breadcrumb-edit": the shell breadcrumb bar over a sample project in edit mode, a
//   path typed; "shell-breadcrumb-dropdown": the same bar with a crumb's drop-down open;
//   "shell-breadcrumb-panes": the same bar with its history, refresh and search panes.
// - "details-pane": the details pane over a sample picture, with a search snippet.
// - "details-pane-text", "details-pane-pdf": the details pane over a text with the hits of a
//   search marked, and over a PDF document.
// - "balloon-help": a help button beside a label, its balloon shown to the right.
// - "sharepoint-device-code": the window of a SharePoint sign-in by code, with a sample code.
// - "drive-list-popup": the bar of search paths over the sample drives, its popup open;
//   "drive-list-panel": the same bar closed with more paths than fit, its labels shown;
//   "pin-drive-list-panel": the bar with pins, its popup open (pinned paths in the pin column).
// - "styled-dropdown": the styled search drop-down with a query, its earlier entries open.
// - "browse-for-folder": the folder browser over a sample home, a folder chosen.
// - "connect-to-server": the connection to a server filled in for a Windows share;
//   "connect-to-server-command" the same without GVfs, the command shown instead.
// - "shell-columns": the column chooser over a sample folder's columns, two chosen.
// - "scan-error-restart", "long-scan-hint": the main window's question after an access error
//   and its hint after ten minutes of a slow scan (every option offered).
// - "file-operation", "file-operation-zip": the file-operation dialog over three sample files
//   for a move with a log and an undo script, or for a zip that keeps the originals;
//   "scan-error-list": the list of the items a scan of a sample tree could not read.
// - "scheduler", "scheduler-options", "scheduler-command-line", "scheduler-schedule",
//   "scheduler-tasks": the scheduler dialog for a weekly scan of two sample folders on its
//   Export, Options, Command Line and Schedule pages, and its list of three sample tasks (one
//   disabled) in the run's own unit folder.
// - "bulk-renamer", "bulk-renamer-refused": the bulk renamer over sample photos with four
//   rules, the last being edited; or with a rule that would give two of them one name;
//   "bulk-renamer-cycle": photos whose numbers a serialize rule turns round (a cycle and a swap).
// - "search-basic", "search-advanced", "search-duplicates", "search-duplicates-checked" (all but the newest of each
// group checked): the file search window over a
//   sample project, that search type run over it and its results listed;
//   "search-basic-popup": the basic search's list, its rows checked, with the popup menu of
//   its file commands open on two selected rows; "search-basic-locks": its rows checked, two
//   of them locked, with the popup menu open; "search-basic-written-filter": the question for
//   a written filter, asked again with the message of a text that does not parse;
//   "search-basic-export": the export dialog over the basic search's results;
//   "search-basic-import": the open dialog of the path-list import over them;
//   "search-basic-view-menu": the basic search's results as large thumbnails, the View menu
//   open;
//   "search-basic-sort-menu": the basic search's results sorted by size, the "Sort by"
//   gallery open;
//   "search-wizard": the first-run wizard's first card over the basic search's results,
//   "search-wizard-step": its card that marks the files of "Find and delete temporary files",
//   with the frame around the Check menu.
// - "search-options-engine", "search-options-filter", "search-options-export",
//   "search-options-email", "search-options-view", "search-options-templates",
//   "search-options-application" (and "search-options-view-expert", "search-options-engine-expert":
//   in expert mode, scrolled to the end): the search window's options
//   dialog on that page over new settings (one advanced search; the Templates page with its
//   second template selected).
// - "search-duplicates-columns": the dialog of the columns the duplicate search compares,
//   size and last change checked and the owner picked in a row of its own;
//   "search-duplicates-check-filter": the window's filter
//   dialog of the check by a filter, a filter applied to the duplicates found.
// - "options-display" (and "options-display-expert": in expert mode, scrolled to the end), "options-directory-tree",
// "options-file-groups", "options-age-of-files", "options-charts",
//   "options-top-files", "options-scan", "options-filter", "options-printer", "options-pdf",
//   "options-excel", "options-html", "options-csv", "options-xml", "options-sqlite",
//   "options-text", "options-email", "options-application", "options-context-menu": the main
//   options dialog on that page, over the settings of the run's own home;
//   "options-file-groups-balloon": the File Groups page after a ";" was typed into the new
//   group's name, its balloon shown.
// - "shadow-copy": the window that picks a snapshot to compare the scan with, over three
//   snapshots of the sample folder (the latest selected).
// - "expression-dialog": the filter editor's modeless dialog over a tree of a size, a date,
//   an attribute and a group of two names, Apply pressed once (its summary shown);
//   "expression-dialog-operators" the same with the operator list of a name condition open;
//   "expression-dialog-checkboxes" the same with activation boxes, the first name condition
//   switched off and selected; "expression-dialog-menu" the same with the name conditions
//   selected and the menu of a right click on one open; "expression-dialog-floating" the same
//   with the mouse over the selected "report" condition (its floating panel shown);
// - "print-preview": the print-preview window over the report of a scanned sample project on A4,
//   at its second page, with its thumbnails and the preview export's "Customize Print...".
#include "bench/BenchScanRoot.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/system/Qiv.ShadowCopy.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "expressions/Qiv.Search.Lexer.h"
#include "expressions/Qiv.Search.Parser.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "gui/expressionbuilder/Qiv.UI.ExpressionBuilder.Dialog.h"
#include "gui/fileops/QIV.UI.MoveDialog.h"
#include "gui/fileops/Qiv.UI.VizoZorerEvorizizuz.h"
#include "gui/foundation/Qiv.UI.About.h"
#include "gui/foundation/Qiv.UI.ActionSearcherResults.h"
#include "gui/foundation/Qiv.UI.Actions.h"
#include "gui/foundation/Qiv.UI.BalloonHelpButton.h"
#include "gui/foundation/Qiv.UI.ChangeOwnerAction.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "gui/foundation/Qiv.UI.ColumnSelection.h"
#include "gui/foundation/Qiv.UI.ComboBox.h"
#include "gui/foundation/Qiv.UI.CustomStyleDropdown.h"
#include "gui/foundation/Qiv.UI.CustomStyleEdit.h"
#include "gui/foundation/Qiv.UI.DeviceCodeDialog.h"
#include "gui/foundation/Qiv.UI.DialogHeader.h"
#include "gui/foundation/Qiv.UI.DialogHost.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Control.h"
#include "gui/foundation/Qiv.UI.DirectoryTree.Model.h"
#include "gui/foundation/Qiv.UI.Filters.h"
#include "gui/foundation/Qiv.UI.FindDialog.h"
#include "gui/foundation/Qiv.UI.GradientSelector.h"
#include "gui/foundation/Qiv.UI.InputQuery.h"
#include "gui/foundation/Qiv.UI.IntervalPickerPopup.h"
#include "gui/foundation/Qiv.UI.ListPresenterView.h"
#include "gui/foundation/Qiv.UI.ListViewNavigation.h"
#include "gui/foundation/Qiv.UI.PageControl.h"
#include "gui/foundation/Qiv.UI.Panel.Navigation.h"
#include "gui/foundation/Qiv.UI.PermissionsPopup.h"
#include "gui/foundation/Qiv.UI.QueryOwner.h"
#include "gui/foundation/Qiv.UI.Resources.h"
#include "gui/foundation/Qiv.UI.ShadowCopyListView.h"
#include "gui/foundation/Qiv.UI.SingleControlDialog.h"
#include "gui/foundation/Qiv.UI.SplashScreen.h"
#include "gui/foundation/Qiv.UI.StringListView.h"
#include "gui/foundation/Qiv.UI.TaskDialog.h"
#include "gui/foundation/Qiv.UI.WebView.h"
#include "gui/foundation/Qiv.UI.WinProgressDialog.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.VirtualTree.h"
#include "gui/mainwindow/Korvalin.ShadowCopy.Form.h"
#include "gui/options/Korvalin.UI.Options.h"
#include "gui/options/Qiv.UI.PatternManager.h"
#include "gui/options/Qiv.UI.PatternManagerEx.h"
#include "gui/options/Qiv.UI.PatternPreview.h"
#include "gui/renamer/Qiv.UI.RenamerDialog.h"
#include "gui/scheduler/Qiv.UI.SchedulerForm.h"
#include "gui/search/Search.UI.DuplicatesDialog.h"
#include "gui/search/Search.UI.Options.h"
#include "gui/shell/Qiv.Shell.Controls.SearchEdit.h"
#include "gui/shell/Qiv.UI.DriveListPanel.h"
#include "gui/shell/QivControls.PathEdit.h"
#include "gui/treemap/Qiv.UI.Treemap.Chart.h"
#include "gui/treemap/Qiv.UI.Treemap.SampleData.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnManager.h"
#include "presenters/framework/Qiv.Presenter.Manager.h"
#include "presenters/lists/Korvalin.Presenter.Lists.h"
#include "scanning/Qiv.Roots.List.h"
#include "search/settings/Search.Options.GlobalSearch.h"
#include "search/settings/Search.Options.h"
#include "tests/charts/ChartPresenterSamples.h"
#include "tests/charts/ChartSamples.h"
#include "tests/charts/HistoryChartSample.h"
#include "tests/gui/fileops/FileOperationDialogsSample.h"
#include "tests/gui/foundation/ControlsSample.h"
#include "tests/gui/foundation/DialogSamples.h"
#include "tests/gui/foundation/FolderPreviewSample.h"
#include "tests/gui/foundation/ListSample.h"
#include "tests/gui/foundation/StatusSample.h"
#include "tests/gui/mainwindow/MainCommandBarsSample.h"
#include "tests/gui/mainwindow/MainDialogsSample.h"
#include "tests/gui/pickers/ScanTargetPickerSample.h"
#include "tests/gui/printpreview/PrintPreviewSample.h"
#include "tests/gui/renamer/RenamerDialogSample.h"
#include "tests/gui/scheduler/SchedulerFormSample.h"
#include "tests/gui/search/SearchWindowSample.h"
#include "tests/gui/shell/BreadCrumbSample.h"
#include "tests/gui/shell/DetailsPaneSample.h"
#include "tests/gui/shell/DriveListSample.h"
#include "tests/gui/shell/FileListSample.h"
#include "tests/gui/shell/PathControlsSample.h"
#include "tests/gui/shell/PropertiesDialogSample.h"
#include "tests/gui/shell/ShellBreadCrumbSample.h"
#include "tests/gui/shell/ShellDialogsSample.h"
#include "tests/gui/shell/ShellListSample.h"
#include "tests/gui/shell/ShellPanesSample.h"
#include "tests/gui/shell/ShellTreeSample.h"
#include "tests/support/TestAccountSource.h"
#include "windows/fileops/Qiv.UI.ScanErrorList.Core.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>

namespace {

// The names --window knows, one a line.
// clang-format off
const char* const cKnownWindows[] = {
    "task-dialog",
    "message-box",
    "input-query",
    "scan-progress",
    "action-searcher",
    "interval-picker",
    "permissions-picker",
    "permissions-picker-advanced",
    "navigation-panel",
    "controls",
    "combo-boxes",
    "about",
    "splash",
    "web-view",
    "save-dialog",
    "dialog-header",
    "multi-filter-panel",
    "owner-prompt",
    "change-owner-error",
    "folder-content-preview",
    "credentials-query",
    "certificate-query",
    "column-chooser",
    "list-view",
    "list-thumbnails",
    "list-groups",
    "report-list",
    "gradient-selector",
    "pattern-list",
    "pattern-editor",
    "pattern-editor-menu",
    "pattern-editor-rows",
    "pattern-preview",
    "pattern-preview-list",
    "styled-edit",
    "search-edit",
    "navigation-list",
    "directory-tree",
    "directory-tree-stopped",
    "tree-with-lists",
    "directory-tree-menu",
    "find-dialog",
    "overview-panel",
    "status-bar",
    "chart-pie",
    "chart-bar-vertical",
    "chart-bar-horizontal",
    "chart-line",
    "chart-history",
    "treemap-standard",
    "treemap-bevel",
    "treemap-cushion",
    "treemap-phong",
    "chart-folders-pie",
    "chart-folders-bar",
    "chart-extensions-pie",
    "chart-users-pie",
    "chart-extensions-map",
    "chart-users-map",
    "chart-age-of-files",
    "drive-list",
    "shell-list",
    "shell-list-columns",
    "shell-list-menu",
    "shell-list-background-menu",
    "shell-list-thumbnails",
    "shell-list-drop",
    "shell-list-kinds",
    "shell-list-background",
    "shell-list-drop-menu",
    "file-list",
    "folder-combo",
    "rounded-folder-combo",
    "path-edit",
    "path-label-menu",
    "thumbnail-image",
    "breadcrumb-200",
    "breadcrumb-600",
    "breadcrumb-2000",
    "shell-panes",
    "shell-breadcrumb-edit",
    "shell-breadcrumb-dropdown",
    "shell-breadcrumb-panes",
    "shell-tree",
    "shell-tree-places",
    "shell-tree-network",
    "scan-target-picker-drives",
    "scan-target-picker-directory",
    "scan-target-picker-ssh",
    "scan-target-picker-s3",
    "scan-target-picker-azure",
    "scan-target-picker-webdav",
    "scan-target-picker-sharepoint",
    "scan-target-picker-suggested",
    "scan-target-picker-places",
    "properties",
    "details-pane",
    "details-pane-text",
    "details-pane-pdf",
    "balloon-help",
    "sharepoint-device-code",
    "drive-list-popup",
    "drive-list-panel",
    "pin-drive-list-panel",
    "styled-dropdown",
    "browse-for-folder",
    "connect-to-server",
    "connect-to-server-command",
    "shell-columns",
    "main-command-bars",
    "main-command-bars-tabbed",
    "main-command-bars-menu",
    "scan-error-restart",
    "long-scan-hint",
    "file-operation",
    "file-operation-zip",
    "scan-error-list",
    "scheduler",
    "scheduler-options",
    "scheduler-command-line",
    "scheduler-schedule",
    "scheduler-tasks",
    "bulk-renamer",
    "bulk-renamer-refused",
    "bulk-renamer-cycle",
    "search-basic",
    "search-wizard",
    "search-wizard-step",
    "search-basic-popup",
    "search-basic-locks",
    "search-basic-written-filter",
    "search-basic-export",
    "search-basic-import",
    "search-basic-view-menu",
    "search-basic-sort-menu",
    "search-advanced",
    "search-duplicates",
    "search-duplicates-checked",
    "search-duplicates-columns",
    "search-duplicates-check-filter",
    "search-options-engine",
    "search-options-engine-expert",
    "search-options-filter",
    "search-options-export",
    "search-options-email",
    "search-options-view",
    "search-options-view-expert",
    "search-options-templates",
    "search-options-application",
    "options-display",
    "options-display-expert",
    "options-directory-tree",
    "options-file-groups",
    "options-file-groups-balloon",
    "options-age-of-files",
    "options-charts",
    "options-top-files",
    "options-scan",
    "options-filter",
    "options-printer",
    "options-pdf",
    "options-excel",
    "options-html",
    "options-csv",
    "options-xml",
    "options-sqlite",
    "options-text",
    "options-email",
    "options-application",
    "options-context-menu",
    "expression-dialog",
    "expression-dialog-operators",
    "expression-dialog-checkboxes",
    "expression-dialog-menu",
    "expression-dialog-floating",
    "shadow-copy",
    "print-preview",
};
// clang-format on

// The snapshots given, whatever the path.
class TSampleShadowCopyProvider : public TInterfacedObject, public virtual IShadowCopyProvider
{
public:
  explicit TSampleShadowCopyProvider(QList<Ref<IShadowCopy>> pCopies)
      : fCopies(std::move(pCopies))
  {
  }
  QList<Ref<IShadowCopy>> GetShadowCopies(const QString&) override { return fCopies; }

private:
  const QList<Ref<IShadowCopy>> fCopies;
};

// The sign-ins to stored logins: credentials with the explanatory text and the "save" box,
// and the certificate sign-in with the named login chosen.
TInputQueryRequest SampleSignInQuery(TInputQueryKind pKind)
{
  TInputQueryRequest lRequest;
  lRequest.Kind = pKind;
  lRequest.Caption = QStringLiteral("Sign in");
  lRequest.AdditionalText = QStringLiteral("The share //nas/media asks for a login.");
  lRequest.Prompt = QStringLiteral("&Username");
  lRequest.PasswordPrompt = QStringLiteral("&Password");
  lRequest.CheckBoxPrompt = QStringLiteral("Save these credentials for future usage");
  lRequest.Text = QStringLiteral("alice");
  lRequest.Password = QStringLiteral("sample");
  return lRequest;
}

// The combo boxes on one page: the image box, an editable box whose text is no item (red
// border), a typed box, the list separator box and the check-list field with groups; the
// editable box's list is opened once the page is shown.
std::unique_ptr<QDialog> SampleComboBoxes()
{
  auto lPage = std::make_unique<QDialog>();
  lPage->setWindowTitle(QStringLiteral("Combo boxes"));
  auto* lLayout = new QFormLayout(lPage.get());
  const auto lRow = [&lLayout](const QString& pCaption, QWidget* pField) {
    auto* lLabel = new QLabel(pCaption);
    lLabel->setBuddy(pField);
    lLayout->addRow(lLabel, pField);
  };
  TQivResources& lResources = TQivResources::Instance();
  auto* lView = new TQivComboBoxEx;
  lView->SetImages(TQivResources::GetVirtualImageList(lPage.get()));
  lView->AddImageItem(QStringLiteral("Details"), lResources.GetIndexForCurrentTheme(TQivResources::cViewDetailsIndex));
  lView->AddImageItem(QStringLiteral("Small icons"),
                      lResources.GetIndexForCurrentTheme(TQivResources::cViewSmallIconsIndex));
  lView->AddImageItem(QStringLiteral("Large icons"),
                      lResources.GetIndexForCurrentTheme(TQivResources::cViewLargeIconsIndex));
  lRow(QStringLiteral("&View:"), lView);
  auto* lMask = new TQivComboBox;
  lMask->setEditable(true);
  lMask->addItems({QStringLiteral("*.iso"), QStringLiteral("*.log"), QStringLiteral("*.tmp")});
  lMask->SetAutoValidate(true);
  lMask->setEditText(QStringLiteral("*.bak"));
  lMask->setObjectName(QStringLiteral("FileMask"));
  lRow(QStringLiteral("&File mask:"), lMask);
  auto* lUnit = new TTypedComboBox<TDateValue>;
  for (const TDateValue lValue : {dvDays, dvWeeks, dvMonths, dvYears})
    lUnit->AddTypedItem(lValue, [](TDateValue pValue) {
      const char* const lCaptions[] = {"Days", "Weeks", "Months", "Years"};
      return QString::fromLatin1(lCaptions[pValue]);
    });
  lUnit->setCurrentIndex(1);
  lRow(QStringLiteral("&Interval unit:"), lUnit);
  auto* lSeparator = new TListSeparatorCombobox;
  for (const TListSeparatorType lValue : {lsDefault, lsSemicolon, lsComma, lsTab, lsSpace, lsPipe})
    lSeparator->AddTypedItem(TListSeparatorTypeHelper::GetCaption(lValue), lValue);
  lSeparator->SetItemIndex(1);
  lRow(QStringLiteral("List &separator:"), lSeparator);
  auto* lDrives = new TCheckListCombobox;
  lDrives->SetItems({QStringLiteral("//Drives"), QStringLiteral("/"), QStringLiteral("/home"),
                     QStringLiteral("//Shares"), QStringLiteral("/mnt/archive")});
  lDrives->SetChecked(2, true);
  lDrives->SetChecked(4, true);
  lRow(QStringLiteral("&Scan targets:"), lDrives);
  auto* lRules = new TQivStringListView;
  lRules->SetCaption(QStringLiteral("Rename rules"));
  lRules->SetShowCheckboxes(true);
  for (const char* lRule : {"Replace \"_\" with \" \"", "Lower case extension", "Insert date before name"})
    lRules->AddEntry(QString::fromLatin1(lRule));
  lRules->ListView()->SetChecked(lRules->ListView()->Nodes()->RootNode()->Child(0), true);
  lRules->ListView()->SetSelected(lRules->ListView()->Nodes()->RootNode()->Child(1), true);
  lRules->setMinimumHeight(150);
  lLayout->addRow(lRules);
  lPage->resize(420, lPage->sizeHint().height());
  QTimer::singleShot(0, lMask, [lMask] { lMask->showPopup(); });
  return lPage;
}

// A local help page with a heading, a list and a link.
QString SampleWebPage(const QString& pFolder)
{
  const QString lPath = pFolder + QStringLiteral("/start.html");
  QFile lFile(lPath);
  if (lFile.open(QIODevice::WriteOnly))
    lFile.write(QByteArrayLiteral(
        "<html><head><title>Getting started</title></head><body><h1>Getting started</h1>"
        "<p>Choose a folder or a drive and press <b>Scan</b>. The largest folders come first.</p>"
        "<ul><li>Sort by size, by date or by owner.</li><li>Export the list as a report.</li></ul>"
        "<p>More in the <a href=\"https://example.org/manual\">online manual</a>.</p></body></html>"));
  return lPath;
}

// The save dialog of a chart picture: its types, the "open after saving" box, two radio buttons.
TQivSaveDialogProperties SampleSaveDialog(const QString& pFolder)
{
  TQivSaveDialogProperties lProperties = TQivSaveDialogProperties::GraphicExport(QStringLiteral("chart"), true);
  lProperties.DefaultFolder = pFolder;
  return lProperties;
}

// A wizard-like dialog: the banner with title and description above its page.
// A label with its help button, as the scan-target picker's cards place them; the balloon is
// shown once the window is on the screen.
std::unique_ptr<QDialog> SampleBalloonHelp()
{
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Balloon help"));
  auto* lLayout = new QGridLayout(lDialog.get());
  auto* lLabel = new QLabel(QStringLiteral("Server &name:"));
  lLayout->addWidget(lLabel, 0, 0);
  auto* lButton = new TQivBalloonHelpButton(lDialog.get());
  lButton->setObjectName(QStringLiteral("PathBallonHelpButton"));
  lButton->SetBalloonHelpText(QStringLiteral("The address of the server, for example intranet.example.com; "
                                             "the path below it names the site to scan."));
  lButton->SetBalloonHelpMaxWidth(40);
  lButton->SetBallonHelpMargin(5);
  lButton->SetBalloonHelpDuration(0);
  lLayout->addWidget(lButton, 0, 1);
  auto* lEdit = new QLineEdit();
  lLabel->setBuddy(lEdit);
  lLayout->addWidget(lEdit, 1, 0, 1, 2);
  lLayout->setColumnStretch(2, 1);
  lLayout->setRowStretch(2, 1);
  lDialog->resize(460, 150);
  return lDialog;
}

std::unique_ptr<QDialog> SampleHeaderDialog()
{
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Move files"));
  auto* lLayout = new QVBoxLayout(lDialog.get());
  lLayout->setContentsMargins(0, 0, 0, 12);
  auto* lHeader = new TDialogHeaderFrame(lDialog.get());
  lHeader->SetTitle(QStringLiteral("Move the selected files"));
  lHeader->SetDescription(QStringLiteral("Choose the folder the 12 selected files go to. Files of the same name "
                                         "there are kept; the moved ones get a number."));
  lLayout->addWidget(lHeader);
  auto* lPage = new QLabel(QStringLiteral("Target folder: /srv/archive/2026"), lDialog.get());
  lPage->setContentsMargins(16, 8, 16, 8);
  lLayout->addWidget(lPage);
  lDialog->resize(720, 200);
  return lDialog;
}

// The pattern list control and the include and exclude pattern editor, each in a dialog.
std::unique_ptr<QDialog> SamplePatternList()
{
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Patterns"));
  auto* lLayout = new QVBoxLayout(lDialog.get());
  auto* lControl = new TQivPatternManager(lDialog.get());
  lControl->Assign({QStringLiteral("*.tmp"), QStringLiteral("*.bak"), QStringLiteral("<||*.log"),
                    QStringLiteral("*/node_modules/*"), QStringLiteral("<||*/.cache/*")},
                   true);
  lControl->SetSelected(1, true);
  lControl->ListBox()->setCurrentIndex(lControl->Model()->index(1));
  lLayout->addWidget(lControl);
  lDialog->resize(420, 220);
  return lDialog;
}

std::unique_ptr<QDialog> SamplePatternEditor()
{
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Exclude Filter"));
  auto* lLayout = new QVBoxLayout(lDialog.get());
  auto* lEditor = new TPatternManagerEx(lDialog.get());
  const Ref<IPatterns> lPatterns = Make<TPatternList>(false, ptyInclude, false);
  lPatterns->Add(QStringLiteral("*.tmp"), TPatternTargetHelper::ToMetaData(ptaFileName), ptyExclude, pcWildcard);
  lPatterns->Add(QStringLiteral("/home/alex/.cache/*"), TPatternTargetHelper::ToMetaData(ptaFullPath), ptyExclude,
                 pcWildcard);
  lPatterns->Add(QStringLiteral("^build(-\\w+)?$"), TPatternTargetHelper::ToMetaData(ptaParentFolderName), ptyExclude,
                 pcRegEx);
  lPatterns->Add(QStringLiteral("alex"), TPatternTargetHelper::ToMetaData(ptaOwner), ptyInclude, pcExact);
  lEditor->Assign(lPatterns);
  lEditor->View()->selectRow(1);
  lLayout->addWidget(lEditor);
  lDialog->resize(760, 260);
  return lDialog;
}

// The pattern preview over "*.txt" on sample files of pFolder, on its Explorer page or on its
// list of paths.
std::unique_ptr<QDialog> SamplePatternPreview(const QString& pFolder, bool pListPage)
{
  QDir().mkpath(pFolder + QStringLiteral("/Letters"));
  for (const char* lName : {"notes.txt", "report.txt", "photo.jpg", "budget.ods", "readme.md"}) {
    QFile lFile(pFolder + QLatin1Char('/') + QLatin1String(lName));
    if (lFile.open(QIODevice::WriteOnly | QIODevice::NewOnly))
      lFile.write("sample");
  }
  auto lForm = std::make_unique<TPatternPreviewForm>();
  lForm->AddPattern(Make<TWildcardPattern>(pFolder + QStringLiteral("/*.txt"),
                                           TPatternTargetHelper::ToMetaData(ptaFullPath), ptyInclude));
  if (pListPage) {
    lForm->PageControl()->setCurrentIndex(1);
    for (const char* lName : {"notes.txt", "photo.jpg"}) {
      lForm->PathEdit()->SetPath(pFolder + QLatin1Char('/') + QLatin1String(lName));
      lForm->AddButtonClick();
    }
    lForm->PathEdit()->SetPath(QLatin1Char('"') + pFolder + QStringLiteral("/report.txt\""));
  }
  lForm->resize(760, 520);
  return lForm;
}

// The bar colours of the options: a blue-to-white gradient, a red one, and a disabled one.
std::unique_ptr<QDialog> SampleGradientSelector()
{
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Bar colors"));
  auto* lLayout = new QFormLayout(lDialog.get());
  const struct
  {
    const char* Caption;
    TColor Color1;
    TColor Color2;
    bool Enabled;
  } cSelectors[] = {{"Folders:", 0xC08040, 0xFFF0E0, true},
                    {"Files:", 0x2020C0, 0xE0E0FF, true},
                    {"Compared:", 0x208020, 0xE0FFE0, false}};
  for (const auto& lSample : cSelectors) {
    auto* lSelector = new TQivGradientSelector(lDialog.get());
    lSelector->SetColor1(lSample.Color1);
    lSelector->SetColor2(lSample.Color2);
    lSelector->setEnabled(lSample.Enabled);
    lSelector->setMinimumWidth(260);
    lLayout->addRow(QString::fromUtf8(lSample.Caption), lSelector);
  }
  return lDialog;
}

// Styled edits over the search box's grammar: a query, a query with misplaced words, an
// empty edit showing its hint, and a query with a piece selected.
std::unique_ptr<QDialog> SampleStyledEdits()
{
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Search"));
  auto* lLayout = new QFormLayout(lDialog.get());
  const Ref<ILexerGrammar> lGrammar = Make<TDSMLexerGrammar>(TGrammarSettings::Default());
  const struct
  {
    const char* Caption;
    const char* Query;
  } cEdits[] = {{"Query:", "name:*.log size:>10MB OR (ext:tmp AND attrib:h)"},
                {"Invalid:", "OR name:size:1 \"a b\""},
                {"Empty:", ""},
                {"Selected:", "name:report OR size:<2GB"}};
  TQivCustomStyleEdit* lLast = nullptr;
  for (const auto& lSample : cEdits) {
    auto* lEdit = new TQivCustomStyleEdit(lDialog.get());
    lEdit->SetCustomStyleMapping(TDSMSyntaxColorizing::GetColorMapping(lGrammar, lEdit->TemplateStyle()));
    lEdit->SetTextHint(QStringLiteral("Search (e.g. name:*.txt size:>1MB)"));
    lEdit->SetText(QString::fromUtf8(lSample.Query));
    lEdit->setMinimumWidth(420);
    lLayout->addRow(QString::fromUtf8(lSample.Caption), lEdit);
    lLast = lEdit;
  }
  // The piece " OR" of the last query selected once the window shows, the edit holding the
  // focus.
  lLast->setFocus();
  QTimer::singleShot(0, lLast, [lLast] {
    QTextCursor lCursor = lLast->textCursor();
    lCursor.setPosition(11);
    lCursor.setPosition(14, QTextCursor::KeepAnchor);
    lLast->setTextCursor(lCursor);
  });
  return lDialog;
}

// Search boxes: empty (magnifier, hint), filled with a coloured query (clear button), and
// one with a left button.
std::unique_ptr<QDialog> SampleSearchEdits()
{
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Search"));
  auto* lLayout = new QFormLayout(lDialog.get());
  const Ref<ILexerGrammar> lGrammar = Make<TDSMLexerGrammar>(TGrammarSettings::Default());
  const char* const cQueries[] = {"", "name:*.log OR size:>10MB", "report"};
  int lRow = 0;
  for (const char* lQuery : cQueries) {
    auto* lEdit = new TQivSearchEdit(lDialog.get());
    lEdit->SetCustomStyleMapping(TDSMSyntaxColorizing::GetColorMapping(lGrammar, lEdit->TemplateStyle()));
    lEdit->SetTextHint(QStringLiteral("Search"));
    if (lRow == 2) {
      lEdit->SetGetButtonIcon(
          [](TQivSearchEdit*, TQivSearchEditButtonType pButton, TQivSearchEditIconEventArgs& pArgs) {
            if (pButton == TQivSearchEditButtonType::LeftButton)
              pArgs.FontGlyph = QChar(u'\u2630');
          });
      lEdit->SetLeftButtonEnabled(true);
    }
    lEdit->SetText(QString::fromUtf8(lQuery));
    lEdit->setMinimumWidth(320);
    lLayout->addRow(QStringLiteral("Search %1:").arg(++lRow), lEdit);
  }
  return lDialog;
}

// A multi-page dialog: the navigation list beside four pages under two headings, the
// second page active.
std::unique_ptr<QDialog> SampleNavigationList()
{
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Options"));
  auto* lLayout = new QHBoxLayout(lDialog.get());
  auto* lList = new TListViewNavigation(lDialog.get());
  auto* lPages = new TQivPageControl(lDialog.get());
  lPages->tabBar()->hide();
  const char* const cPages[] = {"General", "Scanning", "Columns", "Export"};
  for (const char* lName : cPages) {
    auto* lPage = new QLabel(QStringLiteral("Settings of ") + QString::fromUtf8(lName));
    lPage->setObjectName(QString::fromUtf8(lName));
    lPage->setAlignment(Qt::AlignCenter);
    lPages->addTab(lPage, QString::fromUtf8(lName));
  }
  TNavigationGroups lGroups(2);
  lGroups[0].Caption = QStringLiteral("Program");
  lGroups[0].GroupIndex = 0;
  lGroups[1].Caption = QStringLiteral("Reports");
  lGroups[1].GroupIndex = 1;
  lList->MenuGroups() = lGroups;
  lList->SetPageControl(lPages);
  lList->SetAutoWidth(true);
  lList->Loaded();
  lList->MenuItems()[3].GroupIndex = 1;
  lList->Update();
  lList->SetSelectedItemIndex(1);
  lLayout->addWidget(lList);
  lLayout->addWidget(lPages, 1);
  lDialog->resize(520, 260);
  return lDialog;
}

// A file list with a filter field over each of its columns: a list of extensions, a check
// list of owners with two checked, the interval of the last change, and a list of names.
std::unique_ptr<QDialog> SampleMultiFilterPanel()
{
  auto lDialog = std::make_unique<QDialog>();
  lDialog->setWindowTitle(QStringLiteral("Largest files"));
  auto* lLayout = new QVBoxLayout(lDialog.get());
  auto* lFilters = new TMultiFilterPanel(lDialog.get());
  lLayout->addWidget(lFilters);
  auto* lList = new QTreeWidget(lDialog.get());
  lList->setRootIsDecorated(false);
  lList->setHeaderLabels(
      {QStringLiteral("Name"), QStringLiteral("Extension"), QStringLiteral("Owner"), QStringLiteral("Last Modified")});
  const QString lRows[][4] = {
      {QStringLiteral("backup-2026.tar"), QStringLiteral("tar"), QStringLiteral("root"),
       SampleDateText(2026, 11, 12, 8, 12)},
      {QStringLiteral("holiday.mkv"), QStringLiteral("mkv"), QStringLiteral("anna"),
       SampleDateText(2026, 8, 3, 19, 40)},
      {QStringLiteral("thesis.pdf"), QStringLiteral("pdf"), QStringLiteral("anna"),
       SampleDateText(2026, 12, 15, 22, 5)},
      {QStringLiteral("disk.img"), QStringLiteral("img"), QStringLiteral("build"), SampleDateText(2026, 12, 1, 10, 0)}};
  for (const auto& lRow : lRows)
    new QTreeWidgetItem(lList, {lRow[0], lRow[1], lRow[2], lRow[3]});
  const int lWidths[] = {170, 110, 150, 210};
  for (int lColumn = 0; lColumn < 4; ++lColumn)
    lList->setColumnWidth(lColumn, lWidths[lColumn]);
  lLayout->addWidget(lList);
  struct TSampleField
  {
    TShellColumnId Column;
    bool MultiSelect;
  };
  const TSampleField lFields[] = {
      {Own(vt_Name), false}, {Own(vt_Extension), false}, {Own(vt_Owner), true}, {Own(vt_LastChange), false}};
  for (int lColumn = 0; lColumn < 4; ++lColumn) {
    QStringList lValues;
    for (const auto& lRow : lRows)
      lValues.append(lRow[lColumn]);
    QWidget* lField = lFilters->AddFilterPanel(lFields[lColumn].Column, lValues, lFields[lColumn].MultiSelect);
    lField->setFixedWidth(lWidths[lColumn] - 5);
  }
  qobject_cast<TCheckListCombobox*>(lFilters->GetFilterPanelFromIndex(2))->SetText(QStringLiteral("anna, root"));
  lDialog->resize(680, 220);
  return lDialog;
}

// Hands the first dialog the application shows to pShown (for a modal dialog that a call
// makes and runs itself).
class TShownDialogReporter : public QObject
{
public:
  explicit TShownDialogReporter(std::function<void(QWidget*)> pShown)
      : fShown(std::move(pShown))
  {
    qApp->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (pEvent->type() == QEvent::Show && fShown)
      if (auto* lDialog = qobject_cast<QDialog*>(pWatched)) {
        fShown(lDialog);
        fShown = nullptr;
      }
    return false;
  }

private:
  std::function<void(QWidget*)> fShown;
};

// Prints the id of pReported (pWindow when not given) once, after pWindow's first paint
// has reached the screen.
class TPaintedWindowReporter : public QObject
{
public:
  explicit TPaintedWindowReporter(QWidget* pWindow, QWidget* pReported = nullptr)
      : QObject(pWindow)
      , fWindow(pWindow)
      , fReported(pReported ? pReported : pWindow)
  {
    pWindow->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (pWatched == fWindow && pEvent->type() == QEvent::Paint && !fDone) {
      fDone = true;
      QTimer::singleShot(fReported == fWindow ? 0 : 200, this, [this] {
        std::printf("%llu\n", static_cast<unsigned long long>(fReported->winId()));
        std::fflush(stdout);
      });
    }
    return false;
  }

private:
  QWidget* fWindow;
  QWidget* fReported;
  bool fDone = false;
};

// The progress dialog of a scan of pTree: its folders counted, 40 % of them stepped through
// with their paths, the window kept open at that point. The window reports its id once it
// shows that content.
Ref<TWinProgressDialog> ShowScanProgress(const QString& pTree, QApplication& pApplication)
{
  QStringList lFolders;
  QDirIterator lWalk(pTree, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (lWalk.hasNext())
    lFolders.append(lWalk.next());
  const Ref<TWinProgressDialog> lDialog = Make<TWinProgressDialog>(
      nullptr, TProgressDialogOptions(pdoShowImmediately | PROGDLG_AUTOTIME), 0, QStringLiteral("Folders"));
  lDialog->SetCaption(QStringLiteral("Scanning ") + pTree);
  lDialog->SetTextFooter(QStringLiteral("About 10 seconds remaining"));
  lDialog->SetMax(static_cast<int32_t>(lFolders.size()));
  lDialog->Show();
  TProgressDialogWindow* lWindow = lDialog->Window();
  if (!lWindow)
    return nullptr;
  for (qsizetype i = 0; i < lFolders.size() * 2 / 5; ++i)
    lDialog->StepIt(1, lFolders[i], QString());
  auto lReport = std::make_shared<QMetaObject::Connection>();
  *lReport = QObject::connect(lWindow, &TProgressDialogWindow::ContentShown, lWindow, [lWindow, lReport] {
    QObject::disconnect(*lReport);
    new TPaintedWindowReporter(lWindow);
    lWindow->update();
  });
  QObject::connect(lWindow, &TProgressDialogWindow::CancelRequested, &pApplication, &QApplication::quit);
  return lDialog;
}

// A small main window with the actions of a few menus and a tool bar.
std::unique_ptr<QMainWindow> SampleActionWindow()
{
  auto lWindow = std::make_unique<QMainWindow>();
  lWindow->setWindowTitle(QStringLiteral("Korvalin"));
  struct TSampleAction
  {
    const char* Category;
    const char* Caption;
    const char* Hint;
    QKeySequence ShortCut;
  };
  const TSampleAction lActions[] = {
      {"File", "&Scan folder...", "Scan a folder and its subfolders", QKeySequence(Qt::CTRL | Qt::Key_N)},
      {"File", "&Refresh", "Scan the selected folder again", QKeySequence(Qt::Key_F5)},
      {"File", "Export &report...", "Write the list as a text, CSV or PDF report", QKeySequence(Qt::CTRL | Qt::Key_E)},
      {"View", "&Tree map", "Show the folder sizes as a tree map", {}},
      {"View", "&More Columns...", "Choose the columns of the list", {}},
      {"View", "Show file &types", "Show the space taken by each file type", {}},
      {"Help", "Report a &problem", "Send us a report of what went wrong", {}},
  };
  QToolBar* lToolBar = lWindow->addToolBar(QStringLiteral("Main"));
  for (const TSampleAction& lSample : lActions) {
    auto* lAction = new TQivCustomAction(lWindow.get());
    lAction->setText(QString::fromUtf8(lSample.Caption));
    lAction->setToolTip(QString::fromUtf8(lSample.Hint));
    lAction->SetCategory(QString::fromUtf8(lSample.Category));
    lAction->setShortcut(lSample.ShortCut);
    lWindow->menuBar()->addAction(lAction);
    lToolBar->addAction(lAction);
  }
  for (TQivCustomAction* lAction : std::initializer_list<TQivCustomAction*>{new TShowKnowledgeBaseAction(lWindow.get()),
                                                                            new TShowChangesAction(lWindow.get())})
    lAction->SetCategory(QStringLiteral("Help"));
  auto* lCentral = new QLabel(QStringLiteral("Scanned: /home (12.4 GB in 48,210 files)"));
  lCentral->setMargin(12);
  lWindow->setCentralWidget(lCentral);
  lWindow->resize(560, 460);
  return lWindow;
}

// A popup field in a small window titled pTitle, its popup pPopup opened once the window
// shows; the program ends when the popup closes.
int ShowPopupOpen(QApplication& pApplication, const QString& pTitle, TQivCustomPopupPanel* pField, QWidget* pPopup)
{
  QWidget lHost;
  lHost.setWindowTitle(pTitle);
  auto* lLayout = new QVBoxLayout(&lHost);
  pField->setMinimumWidth(300);
  lLayout->addWidget(pField);
  lLayout->addStretch();
  lHost.setGeometry(20, 20, 340, 60);
  lHost.show();
  new TPaintedWindowReporter(pPopup);
  QObject::connect(pField, &TQivCustomPopupPanel::PopupHide, &pApplication, &QApplication::quit);
  QTimer::singleShot(0, pField, [pField] { pField->TogglePopup(); });
  return pApplication.exec();
}

// The interval picker's field with every choice, its popup open on the choice "Last week".
int ShowIntervalPicker(QApplication& pApplication)
{
  auto* lField = new TQivIntervalPickerPanel;
  TIntervalDefinitions lAll;
  for (int i = 0; i <= static_cast<int>(TIntervalDefinition::CustomInterval); ++i)
    lAll.Include(static_cast<TIntervalDefinition>(i));
  lField->SetPredefinedIntervals(lAll);
  lField->Popup()->SetTimespan(TIntervalDefinitionHelper::ToTimespan(TIntervalDefinition::LastWeek));
  return ShowPopupOpen(pApplication, QStringLiteral("Interval"), lField, lField->Popup());
}

// The permissions picker's field, its popup open on a sample value: read and execute in
// basic mode, or an account's own entries with the advanced rights.
int ShowPermissionsPicker(QApplication& pApplication, bool pAdvanced)
{
  auto* lField = new TPermissionsPanel;
  if (pAdvanced)
    lField->SetValue(TPermissionSetting::Create(QStringLiteral("alice"), aiNonInheritedOnly,
                                                cFileReadData | cFileExecute | cFileReadAttributes));
  else
    lField->SetValue(TPermissionSetting::Create(QStringLiteral("Anyone"), aiAll, cGenericRead | cGenericExecute));
  return ShowPopupOpen(pApplication, QStringLiteral("Permissions"), lField, lField->Popup());
}

// The bar of search paths in a small window; its popup open unless pClosed.
int ShowDriveListPanel(QApplication& pApplication, bool pPinned, bool pClosed)
{
  TQivDriveListPanel* lPanel = SampleDriveListPanel(pPinned);
  if (!pClosed)
    return ShowPopupOpen(pApplication, pPinned ? QStringLiteral("Pinned search paths") : QStringLiteral("Search paths"),
                         lPanel, lPanel->Popup());
  // more paths than the row holds: the last ones wrap out of sight behind the ellipsis
  lPanel->AddPaths({QStringLiteral("/mnt/archive"), QStringLiteral("/srv/backups"), QStringLiteral("/var/cache"),
                    QStringLiteral("/opt/projects"), QStringLiteral("/srv/photos"), QStringLiteral("/srv/videos"),
                    QStringLiteral("/var/mail")},
                   false);
  QWidget lHost;
  lHost.setWindowTitle(QStringLiteral("Search paths"));
  auto* lLayout = new QVBoxLayout(&lHost);
  lLayout->addWidget(lPanel);
  lHost.resize(560, 50);
  new TPaintedWindowReporter(&lHost);
  lHost.show();
  return pApplication.exec();
}

// The styled search drop-down with a query, its earlier entries open below it; the program
// ends when the list closes.
int ShowStyledDropdown(QApplication& pApplication)
{
  QWidget lHost;
  lHost.setWindowTitle(QStringLiteral("Search"));
  auto* lLayout = new QVBoxLayout(&lHost);
  auto* lDropdown = new TQivCustomStyleDropdown;
  lDropdown->setMinimumWidth(320);
  lDropdown->SetShowBookmarkButton(true);
  lDropdown->SetItems({QStringLiteral("report"), QStringLiteral("*.iso OR *.img"), QStringLiteral("size:>1GB"),
                       QStringLiteral("invoice 2025"), QStringLiteral("holiday photos")});
  lDropdown->SetText(QStringLiteral("report"));
  lLayout->addWidget(lDropdown);
  lLayout->addStretch();
  lHost.setGeometry(20, 20, 360, 60);
  lHost.show();
  new TPaintedWindowReporter(lDropdown->Popup());
  QObject::connect(lDropdown, &TQivCustomPopupPanel::PopupHide, &pApplication, &QApplication::quit);
  QTimer::singleShot(0, lDropdown, [lDropdown] { lDropdown->OpenHistory(); });
  return pApplication.exec();
}

// The scan-target kinds as a navigation area: one selected, one with a count, one running,
// one switched off.
int ShowNavigationPanel(QApplication& pApplication)
{
  QWidget lWindow;
  lWindow.setWindowTitle(QStringLiteral("Scan target"));
  auto* lLayout = new QHBoxLayout(&lWindow);
  auto* lArea = new TNavigationArea;
  lArea->setFixedWidth(200);
  const char* const cKinds[] = {"Directory", "Drives", "WebDAV", "SharePoint", "SSH", "S3", "Azure Blob", "Suggested"};
  for (const char* lKind : cKinds) {
    auto* lItem = new TNavigationPanel;
    lItem->SetCaption(QString::fromUtf8(lKind));
    lItem->SetShowCheckbox(false);
    lItem->setFixedHeight(30);
    lArea->AddControl(lItem);
    if (lItem->Caption() == QLatin1String("Drives"))
      lItem->SetSelected(true);
    else if (lItem->Caption() == QLatin1String("Suggested"))
      lItem->SetHighlightText(QStringLiteral("3"));
    else if (lItem->Caption() == QLatin1String("SSH"))
      lItem->SetInProgress(true);
    else if (lItem->Caption() == QLatin1String("SharePoint")) {
      lItem->SetActivated(false);
      lItem->setToolTip(QStringLiteral("Not available on this system"));
    }
  }
  lLayout->addWidget(lArea);
  auto* lCard = new TQivRoundablePanel;
  lCard->setMinimumWidth(220);
  lLayout->addWidget(lCard, 1);
  lWindow.resize(460, 300);
  new TPaintedWindowReporter(&lWindow);
  lWindow.show();
  return pApplication.exec();
}

// Reports the first modal window that shows once it is painted.
class TModalWindowReporter : public QObject
{
public:
  TModalWindowReporter() { qApp->installEventFilter(this); }

protected:
  bool eventFilter(QObject* pWatched, QEvent* pEvent) override
  {
    if (pWatched->isWidgetType() && pEvent->type() == QEvent::Show) {
      auto* lWidget = static_cast<QWidget*>(pWatched);
      if (lWidget->isWindow() && lWidget->isModal()) {
        qApp->removeEventFilter(this);
        new TPaintedWindowReporter(lWidget);
      }
    }
    return false;
  }
};

// The owner prompt as the program shows it, over a few sample users; its answer ends the run.
int ShowOwnerPrompt(QApplication& pApplication)
{
  const TModalWindowReporter lReporter;
  QTimer::singleShot(0, &pApplication, [] {
    TQueryOwner::PromptForOwner(
        Make<TFixedAccountSource>(QStringList{QStringLiteral("alice"), QStringLiteral("backup"), QStringLiteral("bob"),
                                              QStringLiteral("carol"), QStringLiteral("Administrator")}));
    QApplication::quit();
  });
  return pApplication.exec();
}

// The column chooser of a file list: own columns (name, size and owner shown), the shell
// columns of a local folder, file groups and extensions, as a manager offers them.
int ShowColumnChooser(QApplication& pApplication)
{
  TColumnSelectionDialog lDialog(nullptr);
  const auto lOwn = [](TViewType pColumn, bool pShown) {
    return TCanonicalColumnInfo{Own(pColumn), pShown, TMetaDataHelper::GetCaption(Own(pColumn)),
                                TMetaDataHelper::GetCanonicalName(Own(pColumn))};
  };
  const Ref<IColumnManager> lShell = Make<TBaseColumnManager>(TMetaDataArray{});
  lDialog.RegisterColumns(lShell->GetColumns(TBaseColumnManager::ShellColumnType()),
                          TBaseColumnManager::ShellColumnType());
  lDialog.RegisterColumns({lOwn(vt_Name, true), lOwn(vt_Size, true), lOwn(vt_Owner, true), lOwn(vt_Allocated, false),
                           lOwn(vt_LastChange, false), lOwn(vt_Attributes, false), lOwn(vt_Files, false)},
                          TColumnManager::OwnColumnType());
  lDialog.RegisterColumns(
      {TCanonicalColumnInfo{TShellColumnId(FileTypeGroupColumnsFormatId, 0), false, QStringLiteral("Documents"),
                            QStringLiteral("FileTypeGroups.Documents")},
       TCanonicalColumnInfo{TShellColumnId(FileTypeGroupColumnsFormatId, 1), false, QStringLiteral("Pictures"),
                            QStringLiteral("FileTypeGroups.Pictures")}},
      TColumnManager::FileTypeGroupColumnType());
  lDialog.RegisterColumns({TCanonicalColumnInfo{TShellColumnId(ExtensionColumnsFormatId, 2), false,
                                                QStringLiteral("*.txt"), QStringLiteral("Extensions.Documents.txt")}},
                          TColumnManager::ExtensionColumnType());
  TQivActionSearcherResultsForm* lForm = lDialog.SelectionDialog();
  new TPaintedWindowReporter(lForm);
  QTimer::singleShot(0, lForm, [&lDialog] { lDialog.ShowModal(); });
  QObject::connect(lForm, &QDialog::finished, &pApplication, &QApplication::quit);
  return pApplication.exec();
}

// The main window's views as far as the directory tree and the lists beside it need them:
// they are the ones shown.
class TDirectoryTreeSampleView : public TInterfacedObject, public virtual IPresenterView
{
public:
  bool IsPresenterVisible(const TPresenterID& pPresenterID) override
  {
    return pPresenterID == PresenterIDScantree || pPresenterID == PresenterIDDetailsList ||
           pPresenterID == PresenterIDExtensionsList || pPresenterID == PresenterIDUsersList;
  }
  void ActivateViewState(const TPresenterID&) override {}
};

// The details list of the top folder beside the tree, the extensions and users lists below
// it; the window shows the tree's control in its place.
QWidget* MakeTreeWithListsWindow(TDirectoryTreeControl& pControl,
                                 const Ref<IPresenterManager<IHierarchicalElement>>& pManager,
                                 const Ref<IHierarchicalElement>& pTop)
{
  RegisterListPresenters(pManager);
  pManager->SetCurrentHierarchicalObject(pTop);
  auto* lWindow = new QWidget;
  lWindow->setWindowTitle(QStringLiteral("Directory tree with lists"));
  lWindow->resize(1100, 640);
  auto* lLayout = new QHBoxLayout(lWindow);
  lLayout->addWidget(&pControl, 2);
  auto* lLists = new QVBoxLayout;
  auto* lStatistics = new QHBoxLayout;
  for (const TPresenterID& lID : {PresenterIDDetailsList, PresenterIDExtensionsList, PresenterIDUsersList}) {
    Ref<IPresenter<IHierarchicalElement>> lPresenter;
    if (!pManager->TryGetPresenter(lID, lPresenter))
      continue;
    auto* lList = new TListPresenterView(Supports<IListPresenterCells>(lPresenter), lWindow);
    if (lID == PresenterIDDetailsList)
      lLists->addWidget(lList, 3);
    else
      lStatistics->addWidget(lList);
    lPresenter->Update(pTop, ualFull);
  }
  lLists->addLayout(lStatistics, 2);
  lLayout->addLayout(lLists, 3);
  // The lists fill after the caller's event.
  for (int i = 0; i < 3; ++i) {
    ProcessMainThreadQueue();
    QCoreApplication::processEvents();
  }
  return lWindow;
}

// A sample root whose scan is stopped when its walk has met StopAt folders: the user's
// Stop at that moment.
class TStoppedSampleRoot : public TBenchScanRoot
{
public:
  using TBenchScanRoot::TBenchScanRoot;
  bool IsIncluded(const Ref<IHierarchicalBase>& pItem, bool pCount) override
  {
    // The walk counts what it leaves out; the progress estimate's look before it does not.
    if (pCount && StopAt > 0 && pItem->IsFolder() && fMet.fetch_add(1) + 1 == StopAt)
      Terminate();
    return TBenchScanRoot::IsIncluded(pItem, pCount);
  }
  int StopAt = 0;

private:
  std::atomic<int> fMet{0};
};

// The directory tree over a finished scan of pTree, in a window of its own, or with the
// lists (pWithLists), or with the context menu of its first folder open (pWithMenu), or
// over a scan stopped on its way (pStopped).
int ShowDirectoryTree(const QString& pTree, bool pWithLists, bool pWithMenu, QApplication& pApplication,
                      bool pStopped = false)
{
  TNTApiEnumerator::Register();
  TFileSystemEnumerator::Register();
  RegisterRootOperations();
  TQivGlobalContainer::Build();
  // The generated files are sparse: the sample shows and sorts by their sizes.
  auto lSettings = std::make_shared<TModelSettings>(*TModelSettings::Current());
  lSettings->ViewMode = Own(vt_Size);
  lSettings->SortBy = Own(vt_Size);
  lSettings->GroupUsers = pWithLists; // the users list shows the owners the scan gathered
  if (pStopped)
    lSettings->MaximumThreads = 1; // the top level's folders wait in the queue, in order
  TModelSettings::SetCurrent(lSettings);
  const Ref<TDSMCustomRoots> lRoots = Make<TDSMCustomRoots>();
  const Ref<TDirectoryTreeSampleView> lView = Make<TDirectoryTreeSampleView>();
  const Ref<TPresenterManager<IHierarchicalElement>> lManager =
      Make<TPresenterManager<IHierarchicalElement>>(lView.get());
  TDirectoryTreeControl lControl;
  lControl.setWindowTitle(QStringLiteral("Directory tree"));
  lControl.setHeaderHidden(true);
  lControl.resize(560, 420);
  const Ref<TDirectoryTreePresenterVirtualTree> lTree = Make<TDirectoryTreePresenterVirtualTree>(
      &lControl, Ref<IScanRoots>(lRoots), Ref<IPresenterManager<IHierarchicalElement>>(lManager), PresenterIDScantree);
  const Ref<IHierarchicalEnumerator> lEnumerator = THierarchicalEnumeratorFactory::CreateForPath(
      pTree, THierarchicalEnumeratorOptions::Create(TModelSettings::Current()->HierarchicalEnumeratorOptions));
  const Ref<TStoppedSampleRoot> lRoot =
      Make<TStoppedSampleRoot>(TRootArguments{Ref<IScanRoots>(lRoots), lEnumerator, pTree});
  if (pStopped)
    lRoot->StopAt = int(QDir(pTree).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size()) + 5;
  lRoots->AddRoot(Ref<IHierarchicalRoot>(lRoot));
  lRoot->ScanAndWait();
  lRoot->SetState(lRoot->GetState() | rsModifiable);
  ProcessMainThreadQueue();
  const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
  lTree->AddToView(lTop);
  lTree->SetStateInView(lTop, vsExpanded, true);
  lTree->SortDirectoryTree(nullptr, true);
  const Ref<TDirectoryTreeModel> lModel = lTree->Model();
  const QModelIndex lFirst = lModel->index(0, 0, lModel->IndexOf(lTop));
  if (lFirst.isValid()) {
    lControl.expand(lFirst);
    lTree->SortDirectoryTree(lModel->ElementOf(lFirst), false);
    lControl.selectionModel()->setCurrentIndex(lFirst, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  std::unique_ptr<QWidget> lWindow(
      pWithLists ? MakeTreeWithListsWindow(lControl, Ref<IPresenterManager<IHierarchicalElement>>(lManager), lTop)
                 : nullptr);
  QWidget* lShown = lWindow ? lWindow.get() : &lControl;
  std::unique_ptr<QMenu> lMenu;
  if (pWithMenu && lFirst.isValid()) {
    lShown->show();
    const QPoint lAt = lControl.visualRect(lFirst).center();
    lMenu = lTree->CreateContextMenu(lAt);
  }
  if (lMenu) {
    new TPaintedWindowReporter(lMenu.get(), lShown);
    QTimer::singleShot(0, lMenu.get(), [&lMenu, &lControl, lFirst] {
      lMenu->popup(lControl.viewport()->mapToGlobal(lControl.visualRect(lFirst).center()));
    });
  } else
    new TPaintedWindowReporter(lShown);
  lShown->show();
  const int lResult = pApplication.exec();
  lMenu.reset();
  if (lWindow)
    lControl.setParent(nullptr); // the control outlives the window
  lWindow.reset();
  lTree->Dispose();
  lManager->Dispose();
  lRoots->Dispose();
  TModelSettings::SetCurrent(nullptr);
  return lResult;
}

// The find window of the directory tree, a text entered.
int ShowFindDialogSample(QApplication& pApplication)
{
  auto* lPanel = new TFindPanel(TFindRequest{QStringLiteral("holiday"), false, false});
  TSingleControlDialog lDialog(lPanel);
  lDialog.SetTitle(FindDialogTitle());
  lDialog.SetCommitButtonCaption(FindNextCaption());
  new TPaintedWindowReporter(lDialog.Dialog());
  QObject::connect(lDialog.Dialog(), &QDialog::finished, &pApplication, &QApplication::quit);
  QTimer::singleShot(0, lDialog.Dialog(), [&lDialog] { lDialog.Show(); });
  return pApplication.exec();
}

// The treemap control over its sample tree in the paint mode pMode ("standard", "bevel",
// "cushion", "phong"), rendered on the first paint so that the picture is shown at once; the
// hover frame on the largest folder's first cell, the legend of the levels below.
std::unique_ptr<QDialog> SampleTreemapWindow(const QString& pMode)
{
  static const std::pair<const char*, TPaintAlgorithm> cModes[] = {
      {"standard", paStandard}, {"bevel", paBevelStyle}, {"cushion", paCushion}, {"phong", paCushionPhong}};
  const auto lMode = std::find_if(std::begin(cModes), std::end(cModes),
                                  [&](const auto& pEntry) { return pMode == QLatin1String(pEntry.first); });
  if (lMode == std::end(cModes))
    return nullptr;
  auto lWindow = std::make_unique<QDialog>();
  auto* lLayout = new QVBoxLayout(lWindow.get());
  auto* lChart = new TTreemapChart(lWindow.get());
  lChart->SetFlag(tmfPaintConcurrent, false);
  lChart->SetPaintAlgorithm(lMode->second);
  // with the legend strip, as a control placed in a form starts
  lChart->SetLegend(true);
  TInitSampleData::Instance().AttachTo(*lChart);
  lLayout->addWidget(lChart);
  lWindow->setWindowTitle(QStringLiteral("Treemap"));
  lWindow->resize(640, 440);
  // at once, so that the paint that takes the picture over draws the frame too (the window
  // is reported after its first paint); the pointer is put there as well, or the window
  // system's leave notice would take the frame away again. No hint pops up meanwhile.
  lChart->SetFlag(tmfShowHint, false);
  QObject::connect(lChart, &TTreemapChart::PictureTaken, lChart, [lChart] {
    const TSortArrayElement& lRoot = lChart->CachedElementsRoot();
    if (lRoot.Children.empty() || lRoot.Children[0].Children.empty())
      return;
    const QPoint lPoint = TTreemapRect::OfElement(lRoot.Children[0].Children[0]).ToQRect().center();
    QCursor::setPos(lChart->mapToGlobal(lPoint));
    lChart->TrackHover(lPoint);
  });
  return lWindow;
}
// Once the dialog is shown, its active page scrolled to the end (what lies below the first
// screen, for the pictures).
void ScrollActivePageToEnd(TQivOptionDlg* pDialog)
{
  QTimer::singleShot(0, pDialog, [pDialog] {
    if (QScrollArea* lArea = pDialog->ActiveScrollArea())
      lArea->verticalScrollBar()->setValue(lArea->verticalScrollBar()->maximum());
  });
}

} // namespace

int main(int argc, char** argv)
{
  QApplication lApplication(argc, argv);
  InstallWindowedUserInterface(lApplication);
  const QStringList lArguments = QCoreApplication::arguments();
  const qsizetype lAt = lArguments.indexOf(QStringLiteral("--window"));
  const QString lName = lAt > 0 && lAt + 1 < lArguments.size() ? lArguments[lAt + 1] : QString();
  if (lName == QLatin1String("scan-progress")) {
    const qsizetype lTreeAt = lArguments.indexOf(QStringLiteral("--tree"));
    const QString lTree = lTreeAt > 0 && lTreeAt + 1 < lArguments.size() ? lArguments[lTreeAt + 1] : QString();
    const Ref<TWinProgressDialog> lDialog = lTree.isEmpty() ? nullptr : ShowScanProgress(lTree, lApplication);
    if (!lDialog) {
      std::fprintf(stderr, "korvalin_show_window: scan-progress needs --tree DIR\n");
      return 2;
    }
    return lApplication.exec();
  }
  if (lName == QLatin1String("directory-tree") || lName == QLatin1String("tree-with-lists") ||
      lName == QLatin1String("directory-tree-menu") || lName == QLatin1String("directory-tree-stopped")) {
    const qsizetype lTreeAt = lArguments.indexOf(QStringLiteral("--tree"));
    if (lTreeAt < 0 || lTreeAt + 1 >= lArguments.size()) {
      std::fprintf(stderr, "korvalin_show_window: %s needs --tree DIR\n", qPrintable(lName));
      return 2;
    }
    return ShowDirectoryTree(lArguments[lTreeAt + 1], lName == QLatin1String("tree-with-lists"),
                             lName == QLatin1String("directory-tree-menu"), lApplication,
                             lName == QLatin1String("directory-tree-stopped"));
  }
  if (lName == QLatin1String("find-dialog"))
    return ShowFindDialogSample(lApplication);
  if (lName == QLatin1String("chart-history"))
    return ShowHistoryChartSample(lApplication, [](QWidget* pWindow) { new TPaintedWindowReporter(pWindow); });
  if (lName == QLatin1String("interval-picker"))
    return ShowIntervalPicker(lApplication);
  if (lName == QLatin1String("permissions-picker") || lName == QLatin1String("permissions-picker-advanced"))
    return ShowPermissionsPicker(lApplication, lName == QLatin1String("permissions-picker-advanced"));
  if (lName == QLatin1String("drive-list-popup") || lName == QLatin1String("drive-list-panel") ||
      lName == QLatin1String("pin-drive-list-panel"))
    return ShowDriveListPanel(lApplication, lName == QLatin1String("pin-drive-list-panel"),
                              lName == QLatin1String("drive-list-panel"));
  if (lName == QLatin1String("styled-dropdown"))
    return ShowStyledDropdown(lApplication);
  if (lName == QLatin1String("navigation-panel"))
    return ShowNavigationPanel(lApplication);
  if (lName == QLatin1String("owner-prompt"))
    return ShowOwnerPrompt(lApplication);
  if (lName == QLatin1String("column-chooser"))
    return ShowColumnChooser(lApplication);
  if (lName == QLatin1String("folder-content-preview"))
    return ShowFolderContentPreview(
        lApplication, [](QWidget* pPainted, QWidget* pReported) { new TPaintedWindowReporter(pPainted, pReported); });
  // Sample files of the windows that show files: in the folder --folder names (made when
  // missing), else in a temporary one.
  const qsizetype lFolderAt = lArguments.indexOf(QStringLiteral("--folder"));
  const QString lFolder = lFolderAt > 0 && lFolderAt + 1 < lArguments.size() ? lArguments[lFolderAt + 1] : QString();
  QTemporaryDir lTemporaryPages;
  const QString lPages = lFolder.isEmpty() ? lTemporaryPages.path() : lFolder;
  if (!lFolder.isEmpty())
    QDir().mkpath(lFolder);
  std::unique_ptr<QDialog> lWindow;
  std::unique_ptr<QMainWindow> lOwner;
  if (lName == QLatin1String("action-searcher")) {
    lOwner = SampleActionWindow();
    lOwner->show();
    auto* lResults = new TQivActionSearcherResultsForm(lOwner.get());
    lResults->ActionSearcher()->RegisterActions(lOwner.get(), {});
    lResults->ResultList()->SetEmptyListMessage(QStringLiteral("No option was found that matches your search"));
    QObject::connect(lResults, &QDialog::finished, &lApplication, &QApplication::quit);
    // Over the right end of the tool bar, the text typed once the popup shows.
    QTimer::singleShot(0, lResults, [lResults, lWindow = lOwner.get()] {
      lResults->ApplyItems({});
      lResults->move(lWindow->geometry().topRight() + QPoint(-lResults->width() - 12, 40));
      lResults->show();
      lResults->SearchInputEdit()->setText(QStringLiteral("re"));
    });
    new TPaintedWindowReporter(lResults, lOwner.get());
    return lApplication.exec();
  }
  if (lName == QLatin1String("file-operation") || lName == QLatin1String("file-operation-zip")) {
    const std::unique_ptr<TFileOperationDialogSample> lSample =
        SampleFileOperationDialog(lPages, lName.endsWith(QLatin1String("-zip")));
    lSample->Dialog->show();
    new TPaintedWindowReporter(lSample->Dialog.get());
    return lApplication.exec();
  }
  if (lName == QLatin1String("bulk-renamer-cycle")) {
    const std::unique_ptr<TRenamerDialog> lDialog = SampleRenamerCycleDialog(lPages);
    lDialog->show();
    new TPaintedWindowReporter(lDialog.get());
    return lApplication.exec();
  }
  if (lName == QLatin1String("bulk-renamer") || lName == QLatin1String("bulk-renamer-refused")) {
    const std::unique_ptr<TRenamerDialog> lDialog =
        SampleRenamerDialog(lPages, lName.endsWith(QLatin1String("-refused")));
    lDialog->show();
    new TPaintedWindowReporter(lDialog.get());
    return lApplication.exec();
  }
  if (lName == QLatin1String("search-duplicates-columns")) {
    const auto lDialog = std::make_unique<TDuplicatesForm>();
    lDialog->SetSelectedShellColumnIDs({Own(vt_Size), Own(vt_LastChange)});
    lDialog->AddColumn()->setCurrentText(TMetaDataHelper::GetCaption(Own(vt_Owner)));
    lDialog->show();
    new TPaintedWindowReporter(lDialog.get());
    return lApplication.exec();
  }
  if (lName.startsWith(QLatin1String("search-options-"))) {
    const std::pair<const char*, int> cSearchOptionPages[] = {{"search-options-engine", sopSearchEngine},
                                                              {"search-options-filter", sopExcludeFilter},
                                                              {"search-options-export", sopExport},
                                                              {"search-options-email", sopEmail},
                                                              {"search-options-view", sopView},
                                                              {"search-options-templates", sopTemplates},
                                                              {"search-options-application", sopApplication}};
    // "-expert": in expert mode, the page scrolled to its end (the application mode buttons).
    const bool lExpert = lName.endsWith(QLatin1String("-expert"));
    const QString lPageOf = lExpert ? lName.chopped(7) : lName;
    for (const auto& [lPageName, lPage] : cSearchOptionPages)
      if (lPageOf == QLatin1String(lPageName)) {
        const Ref<TGlobalOptions> lMain = Make<TGlobalOptions>();
        lMain->SetSaveOptionsBeforeDestroy(sbdNever);
        if (lExpert)
          lMain->SetInternalUILevelOptions(TUILevelHelper::UIOptions(TUILevel::Expert).get());
        const Ref<TGlobalSearchOptions> lWindow = Make<TGlobalSearchOptions>();
        const Ref<TFileSearchOptions> lFiles = Make<TFileSearchOptions>();
        lFiles->AddCustomSearch(QUuid::createUuid(), TFileSearchOptions::CreateTemplateLargeFiles());
        const Ref<TSearchOptionsForm> lDialog =
            Make<TSearchOptionsForm>(lMain.get(), lWindow.get(), lFiles.get(), [] {});
        lDialog->LoadControls();
        lDialog->SelectOptionsPage(lPage);
        if (lPage == sopTemplates)
          lDialog->TemplatesList()->setCurrentRow(1);
        lDialog->show();
        if (lExpert)
          ScrollActivePageToEnd(lDialog.get());
        new TPaintedWindowReporter(lDialog.get());
        return lApplication.exec();
      }
  }
  if (lName.startsWith(QLatin1String("search-")))
    return ShowSearchWindow(lApplication, lPages, lName.mid(7),
                            [](QWidget* pWindow) { new TPaintedWindowReporter(pWindow); });
  if (lName == QLatin1String("scan-error-list")) {
    Ref<IHierarchicalRoot> lRoot;
    const Ref<ISimpleList<Ref<IHierarchicalObject>>> lErrors = SampleScanErrors(lPages, lRoot);
    // The list dialog is modal: its window is reported when it first shows.
    TShownDialogReporter lReporter([](QWidget* pDialog) { new TPaintedWindowReporter(pDialog); });
    QTimer::singleShot(0, &lApplication,
                       [lErrors] { TDSMDialog::ShowErrors(lErrors, TScanErrorListCore::ScanMessage(), QString()); });
    return lApplication.exec();
  }
  if (lName == QLatin1String("scheduler") || lName.startsWith(QLatin1String("scheduler-"))) {
    const int lItem = lName.endsWith(QLatin1String("-tasks"))      ? int(siListOfTasks)
                      : lName.endsWith(QLatin1String("-schedule")) ? int(siSchedule)
                      : lName.endsWith(QLatin1String("-options"))  ? int(siOptions)
                      : lName.endsWith(QLatin1String("-line"))     ? int(siCommandLine)
                                                                   : int(siExport);
    const Ref<TSchedulerForm> lDialog = SampleSchedulerForm(lPages, lItem);
    lDialog->show();
    new TPaintedWindowReporter(lDialog.get());
    return lApplication.exec();
  }
  if (lName.startsWith(QLatin1String("options-"))) {
    const std::pair<const char*, int> cOptionPages[] = {{"options-display", odmpView},
                                                        {"options-directory-tree", odmpDirectoryTree},
                                                        {"options-file-groups", odmpFileGroups},
                                                        {"options-age-of-files", odmpAgeOfFiles},
                                                        {"options-charts", odmpCharts},
                                                        {"options-top-files", odmpTopFiles},
                                                        {"options-scan", odmpScan},
                                                        {"options-filter", odmpFilter},
                                                        {"options-printer", odmpPrinter},
                                                        {"options-pdf", odmpPdf},
                                                        {"options-excel", odmpExcel},
                                                        {"options-html", odmpHtml},
                                                        {"options-csv", odmpCsv},
                                                        {"options-xml", odmpXml},
                                                        {"options-sqlite", odmpSQlite},
                                                        {"options-text", odmpText},
                                                        {"options-email", odmpEmail},
                                                        {"options-application", odmpStart},
                                                        {"options-context-menu", odmpContextMenu}};
    // "-expert": in expert mode, the page scrolled to its end (the application mode buttons).
    const bool lExpert = lName.endsWith(QLatin1String("-expert"));
    const bool lBalloon = lName == QLatin1String("options-file-groups-balloon");
    const QString lPageOf = lExpert ? lName.chopped(7) : lBalloon ? lName.chopped(8) : lName;
    for (const auto& [lPageName, lPage] : cOptionPages)
      if (lPageOf == QLatin1String(lPageName)) {
        const Ref<TGlobalOptions> lSettings = Make<TGlobalOptions>();
        lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
        if (lExpert)
          lSettings->SetInternalUILevelOptions(TUILevelHelper::UIOptions(TUILevel::Expert).get());
        const Ref<TOptionDlg> lDialog = Make<TOptionDlg>(lSettings.get());
        lDialog->LoadControls();
        lDialog->SelectOptionsPage(lPage);
        lDialog->show();
        if (lExpert)
          ScrollActivePageToEnd(lDialog.get());
        if (lBalloon)
          if (auto* lCaption = lDialog->findChild<QLineEdit*>(QStringLiteral("LeditCaption"))) {
            lCaption->setFocus();
            lCaption->insert(QStringLiteral("Video;"));
          }
        new TPaintedWindowReporter(lDialog.get());
        return lApplication.exec();
      }
  }
  if (lName.startsWith(QLatin1String("expression-dialog"))) {
    Ref<IExpression> lTree =
        Make<TDSMExpressionParser>(TGrammarSettings::Default())
            ->Parse(QStringLiteral("size:>10MB (name:report OR name:draft) attribute:H content:invoice"));
    TExpressionDialogParameters lParameters;
    lParameters.Title = QStringLiteral("Check the items that match");
    lParameters.DialogMode = TExpressionDialogMode::ApplyClose;
    lParameters.AvailableExpressions = TAvailableExpressions::All;
    lParameters.OnGetSummaryText = [] { return QStringLiteral("12 items checked."); };
    TExpressionDialog::ShowDialog(lTree, lParameters);
    QDialog* lDialog = TExpressionDialog::CurrentDialog();
    // The menu of a right click needs the room below the rows.
    lDialog->resize(640, lName.endsWith(QLatin1String("-menu")) ? 560 : 420);
    for (QPushButton* lButton : lDialog->findChildren<QPushButton*>())
      if (lButton->isDefault())
        lButton->click();
    if (lName.endsWith(QLatin1String("-checkboxes")))
      if (auto* lBuilder = lDialog->findChild<TExpressionBuilder*>()) {
        lBuilder->SetShowCheckboxes(true);
        const TExpressionBuilderRow* lGroup = lBuilder->Model().Root()->Children().at(1).get();
        TExpressionPanel* lReport = lBuilder->PanelOf(lGroup->Children().front().get());
        lBuilder->Select(lReport);
        lBuilder->SetPanelActive(lReport, false);
      }
    if (lName.endsWith(QLatin1String("-menu")) || lName.endsWith(QLatin1String("-floating")))
      QTimer::singleShot(0, lDialog, [lDialog, lMenu = lName.endsWith(QLatin1String("-menu"))] {
        auto* lBuilder = lDialog->findChild<TExpressionBuilder*>();
        if (!lBuilder)
          return;
        const TExpressionBuilderRow* lGroup = lBuilder->Model().Root()->Children().at(1).get();
        TExpressionPanel* lReport = lBuilder->PanelOf(lGroup->Children().front().get());
        TExpressionPanel* lDraft = lBuilder->PanelOf(lGroup->Children().back().get());
        lBuilder->Select(lReport);
        if (lMenu) {
          lBuilder->Commands().SetSelected(lDraft->Row(), true);
          lBuilder->SyncSelection();
          lBuilder->ShowOperationsMenu(lDraft->mapToGlobal(QPoint(40, lDraft->height() / 2)), false);
        } else {
          lBuilder->PanelEntered(lReport);
        }
      });
    if (lName.endsWith(QLatin1String("-operators")))
      QTimer::singleShot(0, lDialog, [lDialog] {
        const QList<TExpressionOperatorSelector*> lLists = lDialog->findChildren<TExpressionOperatorSelector*>();
        if (!lLists.isEmpty())
          lLists.last()->ShowPopup();
      });
    new TPaintedWindowReporter(lDialog);
    return lApplication.exec();
  }
  if (lName.startsWith(QLatin1String("main-command-bars"))) {
    lOwner = SampleMainCommandBarsWindow(lName.endsWith(QLatin1String("-tabbed")));
    lOwner->show();
    if (lName.endsWith(QLatin1String("-menu")))
      // The Scan menu open: its groups as sections.
      QTimer::singleShot(0, lOwner.get(), [lWindow = lOwner.get()] {
        QMenuBar* lBar = lWindow->menuBar();
        QAction* lScan = lBar->actions().value(3);
        if (auto* lMenu = lScan ? lScan->menu() : nullptr)
          lMenu->popup(lBar->mapToGlobal(lBar->actionGeometry(lScan).bottomLeft()));
      });
    new TPaintedWindowReporter(lOwner.get());
    return lApplication.exec();
  }
  if (lName == QLatin1String("print-preview")) {
    const std::shared_ptr<QWidget> lWindow = SamplePrintPreview(lPages);
    new TPaintedWindowReporter(lWindow.get());
    return lApplication.exec();
  }
  if (lName == QLatin1String("shadow-copy")) {
    // Three snapshots of the sample folder, each a folder of it (the list shows only those
    // that exist).
    const QString lScanned = lPages;
    QList<Ref<IShadowCopy>> lCopies;
    const TDateTime lTimes[] = {46754.375, 46761.5, 46768.75};
    for (int lIndex = 0; lIndex < 3; ++lIndex) {
      const QString lCopy = lPages + QStringLiteral("/.korvalin-snapshots/2028-01-0%1").arg(lIndex + 1);
      QDir().mkpath(lCopy);
      lCopies.append(Ref<IShadowCopy>(Make<TShadowCopy>(lPages, lTimes[lIndex], lCopy)));
    }
    QDir().mkpath(lScanned);
    lOwner = std::make_unique<QMainWindow>();
    auto* lForm = new TShadowCopyForm(lOwner.get(), Make<TSampleShadowCopyProvider>(lCopies));
    lForm->SetRootPath(lScanned);
    QObject::connect(lForm->ShadowCopyListView(), &TShadowCopyListView::QueryFinished, lForm, [lForm] {
      TShadowCopyListView* lList = lForm->ShadowCopyListView();
      lList->setCurrentIndex(lList->model()->index(lList->model()->rowCount() - 1, 0));
    });
    lForm->show();
    new TPaintedWindowReporter(lForm);
    return lApplication.exec();
  }
  if (lName == QLatin1String("task-dialog"))
    lWindow = std::make_unique<TTaskDialogWindow>(SampleTaskDialog());
  else if (lName == QLatin1String("scan-error-restart"))
    lWindow = std::make_unique<TTaskDialogWindow>(SampleRestartQuestion());
  else if (lName == QLatin1String("long-scan-hint"))
    lWindow = std::make_unique<TTaskDialogWindow>(SampleLongScanHint());
  else if (lName == QLatin1String("message-box"))
    lWindow = std::make_unique<TTaskDialogWindow>(SampleMessageBox());
  else if (lName == QLatin1String("change-owner-error"))
    lWindow = std::make_unique<TTaskDialogWindow>(
        TChangeOwnerAction::ErrorQuestion(QStringLiteral("/home/alex/Documents/Project/report.pdf"),
                                          QStringLiteral("backup"), QStringLiteral("Access is denied.")));
  else if (lName == QLatin1String("input-query"))
    lWindow = std::make_unique<TInputQueryWindow>(SampleInputQuery());
  else if (lName == QLatin1String("credentials-query"))
    lWindow = std::make_unique<TInputQueryWindow>(SampleSignInQuery(TInputQueryKind::Credentials));
  else if (lName == QLatin1String("certificate-query")) {
    lWindow = std::make_unique<TInputQueryWindow>(SampleSignInQuery(TInputQueryKind::Certificate));
    if (auto* lNamed = lWindow->findChild<QAbstractButton*>(QStringLiteral("InputQueryNamedLogin")))
      lNamed->click();
  } else if (lName == QLatin1String("combo-boxes"))
    lWindow = SampleComboBoxes();
  else if (lName == QLatin1String("controls"))
    lWindow = CreateControlsSample();
  else if (lName == QLatin1String("about")) {
    auto lAbout = std::make_unique<TQivAboutForm>();
    lAbout->SetProductHomeLinkUrl(TProductInfo::ProductPage());
    lWindow = std::move(lAbout);
  } else if (lName == QLatin1String("splash"))
    lWindow = std::make_unique<TSplashAboutForm>();
  else if (lName == QLatin1String("web-view")) {
    auto lView = std::make_unique<TWebViewForm>();
    lView->SetURL(SampleWebPage(lPages));
    lWindow = std::move(lView);
  } else if (lName == QLatin1String("save-dialog")) {
    auto lDialog = std::make_unique<TQIVCheckBoxSaveDialog>(nullptr, SampleSaveDialog(lPages), nullptr);
    lDialog->RadioButtons() = {QStringLiteral("Append"), QStringLiteral("Replace")};
    lDialog->PrepareWindow();
    lWindow = std::move(lDialog);
  } else if (lName == QLatin1String("dialog-header"))
    lWindow = SampleHeaderDialog();
  else if (lName == QLatin1String("multi-filter-panel"))
    lWindow = SampleMultiFilterPanel();
  else if (lName == QLatin1String("list-view"))
    lWindow = SampleListPresenterWindow();
  else if (lName == QLatin1String("list-thumbnails"))
    lWindow = SampleListPresenterWindow(true);
  else if (lName == QLatin1String("list-groups"))
    lWindow = SampleGroupedListWindow();
  else if (lName == QLatin1String("report-list")) {
    lWindow = SampleReportListWindow();
    QTimer::singleShot(100, lWindow.get(), [lWindow = lWindow.get()] {
      if (QWidget* lMenu = OpenSampleColumnMenu(lWindow))
        new TPaintedWindowReporter(lMenu, lWindow);
    });
  } else if (lName == QLatin1String("gradient-selector"))
    lWindow = SampleGradientSelector();
  else if (lName == QLatin1String("pattern-list"))
    lWindow = SamplePatternList();
  else if (lName == QLatin1String("pattern-editor"))
    lWindow = SamplePatternEditor();
  else if (lName == QLatin1String("pattern-editor-menu")) {
    lWindow = SamplePatternEditor();
    lWindow->resize(760, 520); // room for the menu below the row, inside the window's picture
    QTimer::singleShot(100, lWindow.get(), [lWindow = lWindow.get()] {
      auto* lEditor = lWindow->findChild<TPatternManagerEx*>();
      const QRect lRow = lEditor->View()->visualRect(lEditor->Model()->index(1, TPatternEditorModel::colPattern));
      Q_EMIT lEditor->View()->customContextMenuRequested(lRow.center());
      if (auto* lMenu = lEditor->findChild<QMenu*>(QStringLiteral("PatternListMenu")))
        new TPaintedWindowReporter(lMenu, lWindow);
    });
  } else if (lName == QLatin1String("pattern-editor-rows")) {
    lWindow = SamplePatternEditor();
    lWindow->resize(860, 420); // room for the open list inside the window's picture
    auto* lEditor = lWindow->findChild<TPatternManagerEx*>();
    lEditor->SetOptionalColumns({hcActive, hcAction, hcPatternType, hcButtons});
    lEditor->SetAllowCustomTargets(true);
    QTimer::singleShot(100, lWindow.get(), [lEditor] {
      const QModelIndex lTarget = lEditor->Model()->index(1, TPatternEditorModel::colTarget);
      lEditor->View()->setCurrentIndex(lTarget);
      lEditor->View()->edit(lTarget);
      if (auto* lCombo = lEditor->View()->findChild<QComboBox*>()) {
        lCombo->showPopup();
        new TPaintedWindowReporter(lCombo->view()->viewport(), lEditor->window());
      }
    });
  } else if (lName == QLatin1String("pattern-preview") || lName == QLatin1String("pattern-preview-list"))
    lWindow = SamplePatternPreview(lPages, lName.endsWith(QLatin1String("-list")));
  else if (lName == QLatin1String("styled-edit"))
    lWindow = SampleStyledEdits();
  else if (lName == QLatin1String("search-edit"))
    lWindow = SampleSearchEdits();
  else if (lName == QLatin1String("navigation-list"))
    lWindow = SampleNavigationList();
  else if (lName == QLatin1String("overview-panel"))
    lWindow = SampleOverviewPanels();
  else if (lName == QLatin1String("status-bar"))
    lWindow = SampleStatusBar();
  else if (lName == QLatin1String("folder-combo"))
    lWindow = SampleFolderCombo();
  else if (lName == QLatin1String("rounded-folder-combo"))
    lWindow = SampleRoundedFolderCombo();
  else if (lName == QLatin1String("shell-tree"))
    lWindow = SampleShellTree();
  else if (lName == QLatin1String("shell-tree-places"))
    lWindow = SampleShellTreePlaces();
  else if (lName == QLatin1String("shell-tree-network"))
    lWindow = SampleShellTreeNetwork();
  else if (lName == QLatin1String("path-edit"))
    lWindow = SamplePathEdits();
  else if (lName == QLatin1String("shell-panes"))
    lWindow = SampleShellPanes();
  else if (lName == QLatin1String("breadcrumb-200"))
    lWindow = SampleBreadCrumbBars(200);
  else if (lName == QLatin1String("breadcrumb-600"))
    lWindow = SampleBreadCrumbBars(600);
  else if (lName == QLatin1String("breadcrumb-2000"))
    lWindow = SampleBreadCrumbBars(2000);
  else if (lName == QLatin1String("shell-breadcrumb-edit"))
    lWindow = SampleShellBreadCrumbEdit(
        lPages, [](QWidget* pPainted, QWidget* pWindow) { new TPaintedWindowReporter(pPainted, pWindow); });
  else if (lName == QLatin1String("shell-breadcrumb-dropdown"))
    lWindow = SampleShellBreadCrumbDropDown(
        lPages, [](QWidget* pPainted, QWidget* pWindow) { new TPaintedWindowReporter(pPainted, pWindow); });
  else if (lName == QLatin1String("shell-breadcrumb-panes"))
    lWindow = SampleShellBreadCrumbPanes(
        lPages, [](QWidget* pPainted, QWidget* pWindow) { new TPaintedWindowReporter(pPainted, pWindow); });
  else if (lName == QLatin1String("thumbnail-image"))
    lWindow = SampleThumbnailImages(lPages, [](QWidget* pWindow) {
      new TPaintedWindowReporter(pWindow);
      pWindow->update();
    });
  else if (lName == QLatin1String("properties"))
    lWindow = SamplePropertiesWindow(lPages, [](QWidget* pWindow) {
      new TPaintedWindowReporter(pWindow);
      pWindow->update();
    });
  else if (lName == QLatin1String("sharepoint-device-code"))
    lWindow = std::make_unique<TDeviceCodeDialog>(TDeviceCode{QStringLiteral("https://contoso.example/sites/team"),
                                                              QStringLiteral("F7KQ-29XM"),
                                                              QStringLiteral("https://microsoft.com/devicelogin")},
                                                  [] {});
  else if (lName == QLatin1String("balloon-help")) {
    lWindow = SampleBalloonHelp();
    QTimer::singleShot(100, lWindow.get(), [lWindow = lWindow.get()] {
      auto* lButton = lWindow->findChild<TQivBalloonHelpButton*>();
      lButton->click();
      new TPaintedWindowReporter(lButton->Balloon(), lWindow);
      lButton->Balloon()->update();
    });
  } else if (lName == QLatin1String("details-pane"))
    lWindow = SampleDetailsPane(lPages, [](QWidget* pWindow) {
      new TPaintedWindowReporter(pWindow);
      pWindow->update();
    });
  else if (lName == QLatin1String("details-pane-text") || lName == QLatin1String("details-pane-pdf"))
    lWindow = SampleDetailsPaneFile(lName.mid(13), lPages, [](QWidget* pWindow) {
      new TPaintedWindowReporter(pWindow);
      pWindow->update();
    });
  else if (lName == QLatin1String("browse-for-folder"))
    lWindow = SampleBrowseForFolder(lPages);
  else if (lName == QLatin1String("connect-to-server") || lName == QLatin1String("connect-to-server-command"))
    lWindow = SampleConnectToServer(lName == QLatin1String("connect-to-server"));
  else if (lName == QLatin1String("shell-columns"))
    lWindow = SampleShellColumnSelection(lPages);
  else if (lName.startsWith(QLatin1String("scan-target-picker-")))
    lWindow = SampleScanTargetPicker(lName.mid(19), lPages, [](QWidget* pWindow) {
      new TPaintedWindowReporter(pWindow);
      pWindow->update();
    });
  else if (lName == QLatin1String("path-label-menu")) {
    lWindow = SamplePathLabels(lPages);
    QTimer::singleShot(100, lWindow.get(), [lWindow = lWindow.get()] {
      if (QWidget* lMenu = OpenSamplePathLabelMenu(lWindow))
        new TPaintedWindowReporter(lMenu, lWindow);
    });
  } else if (lName.startsWith(QLatin1String("chart-"))) {
    lWindow = SampleScannedChartWindow(lName.mid(6), lFolder);
    if (!lWindow)
      lWindow = SampleChartWindow(lName.mid(6));
  } else if (lName.startsWith(QLatin1String("treemap-")))
    lWindow = SampleTreemapWindow(lName.mid(8));
  else if (lName == QLatin1String("drive-list"))
    lWindow = SampleDriveListWindow();
  else if (lName.startsWith(QLatin1String("shell-list")) || lName == QLatin1String("file-list")) {
    const qsizetype lTreeAt = lArguments.indexOf(QStringLiteral("--tree"));
    if (lTreeAt < 0 || lTreeAt + 1 >= lArguments.size()) {
      std::fprintf(stderr, "korvalin_show_window: %s needs --tree DIR\n", qPrintable(lName));
      return 2;
    }
    const QString lTree = lArguments[lTreeAt + 1];
    if (lName == QLatin1String("file-list"))
      lWindow = SampleFileListWindow(lTree);
    else if (lName == QLatin1String("shell-list-thumbnails"))
      lWindow = SampleShellListThumbnailsWindow(lTree);
    else if (lName == QLatin1String("shell-list-drop"))
      lWindow = SampleShellListDropWindow(lTree);
    else if (lName == QLatin1String("shell-list-kinds"))
      lWindow = SampleShellListKindsWindow(lTree);
    else if (lName == QLatin1String("shell-list-background"))
      lWindow = SampleShellListBackgroundWindow(lTree);
    else
      lWindow = SampleShellListWindow(lTree);
    if (lName == QLatin1String("shell-list-columns"))
      QTimer::singleShot(100, lWindow.get(), [lWindow = lWindow.get()] {
        if (QWidget* lMenu = OpenShellListHeaderMenu(lWindow))
          new TPaintedWindowReporter(lMenu, lWindow);
      });
    else if (lName == QLatin1String("shell-list-drop-menu"))
      QTimer::singleShot(100, lWindow.get(), [lWindow = lWindow.get()] {
        if (QWidget* lMenu = OpenSampleShellListDropMenu(lWindow))
          new TPaintedWindowReporter(lMenu, lWindow);
      });
    else if (lName.endsWith(QLatin1String("-menu"))) {
      const bool lBackground = lName == QLatin1String("shell-list-background-menu");
      QTimer::singleShot(100, lWindow.get(), [lWindow = lWindow.get(), lBackground] {
        if (QWidget* lMenu = OpenSampleShellListMenu(lWindow, lBackground))
          new TPaintedWindowReporter(lMenu, lWindow);
      });
    }
  }
  if (!lWindow) {
    QStringList lKnown;
    for (const char* lKnownName : cKnownWindows)
      lKnown.append(QString::fromLatin1(lKnownName));
    std::fprintf(stderr, "korvalin_show_window: unknown window \"%s\" (known: %s)\n", qPrintable(lName),
                 qPrintable(lKnown.join(QStringLiteral(", "))));
    return 2;
  }
  if (auto* lOpened = lWindow->findChild<TQivComboBox*>(QStringLiteral("FileMask")))
    new TPaintedWindowReporter(lOpened->view()->viewport(), lWindow.get());
  else if (auto* lFolders = lWindow->findChild<QComboBox*>(QString::fromLatin1(cOpenedFolderComboName)))
    new TPaintedWindowReporter(lFolders->view()->viewport(), lWindow.get());
  else if (lName != QLatin1String("report-list") && lName != QLatin1String("path-label-menu") &&
           lName != QLatin1String("pattern-editor-menu") && lName != QLatin1String("pattern-editor-rows") &&
           lName != QLatin1String("thumbnail-image") && lName != QLatin1String("properties") &&
           !lName.startsWith(QLatin1String("details-pane")) && lName != QLatin1String("balloon-help") &&
           !lName.startsWith(QLatin1String("shell-breadcrumb-")) &&
           !lName.startsWith(QLatin1String("scan-target-picker-")) &&
           // reported once their menu, pictures or figures are there
           !(lName.startsWith(QLatin1String("shell-list-")) &&
             (lName.endsWith(QLatin1String("-menu")) || lName == QLatin1String("shell-list-columns"))))
    new TPaintedWindowReporter(lWindow.get());
  lWindow->setAttribute(Qt::WA_DeleteOnClose, false);
  QObject::connect(lWindow.get(), &QDialog::finished, &lApplication, &QApplication::quit);
  lWindow->show();
  return lApplication.exec();
}
