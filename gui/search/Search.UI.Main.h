// The file search window on Qt Widgets, over the window's core of windows/search/
// (TSearchFormCore: the settings of the process, the command line, the start of searches)
// and the search types it shows (TSearchWindowTypes).
// - TSearchForm: the navigation area with one panel per search type (the basic search, the
//   duplicate search, the advanced searches; a panel's check box enables its search type, a
//   click shows its card), the query box and the path panel above the cards, one card per
//   search type with the search's settings (the query for the basic search, the filter
//   editor for an advanced and for the duplicate search) above its result list (the list
//   view of the search's presenter), the status bar (the status text, the number of
//   results, a bar that moves while searches run), and the menu bar and tool bar made from
//   the command table "SEARCH". Searches start from the Start command or Enter in the query
//   box and stop with Stop; while they run their panels show a bar, and a search whose
//   settings change after it ran is marked as modified until its results are cleared.
// - TSearchFormFrontEnd: the search window as the front end of the start-up (IQivSearchForm)
//   in a run with windows; a run without (NOGUI, an export, no display) keeps the core.
//
// Threads: main thread. The search container's state changes arrive on workers and are
// queued onto the main thread; after the form is gone they do nothing.
#pragma once

#include "core/composition/Qiv.FrontEnds.Interfaces.h"
#include "gui/foundation/Qiv.VizoZorerEvorizizuz.Actions.h"
#include "model/Qiv.OptionsUI.Interfaces.h"
#include "model/Qiv.PresenterIDs.h"
#include "model/Qiv.VizoZorerEvorizizuz.Interfaces.h"
#include "platform/Platform.Volumes.h"
#include "windows/fileops/QIV.UI.MoveDialog.Core.h"
#include "windows/search/Search.UI.Main.ComparisonMethods.h"
#include "windows/search/Search.UI.Main.FileCommands.h"
#include "windows/search/Search.UI.Main.SearchTypes.h"
#include "windows/search/Search.UI.Main.Templates.h"

#include <QHash>
#include <QMainWindow>
#include <atomic>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QTimer;
class QToolButton;
class TExpressionBuilder;
class TFileSearchPresenter;
class TFileSearchStatusPresenter;
class IListPresenterCells;
class TListPresenterView;
class TNavigationArea;
class TNavigationPanel;
class TQivCustomStyleDropdown;
class TQivPinDriveListPanel;
class TRibbonCommandBarSet;
class TSearchFormCore;
struct TQivSaveDialogProperties;
class TSearchFormView;

class TSearchForm : public QMainWindow, public TQivPresenterManagerOwner
{
  Q_OBJECT

public:
  explicit TSearchForm(QWidget* pParent = nullptr);
  ~TSearchForm() override;

  // Builds the presenters, lets the core read the settings and the command line, and shows
  // the settings in the window.
  void FormCreate();
  // Shows the first enabled search type (the first when none is) and focuses the query box
  // when it shows.
  void FormShow();
  // Stops the searches, writes the settings as far as they may be saved, and lets the core
  // go. Harmless a second time.
  void Dispose();
  // The program's title, " - File Search", and the mode the settings restrict the window to.
  void UpdateWindowCaption();

  const Ref<TSearchFormCore>& Core() const { return fCore; }
  const TSearchWindowTypes& SearchTypes() const { return fTypes; }

  // ---- search types
  TPresenterID GetCurrentSearchType() const { return fTypes.Selected(); }
  bool GetSearchTypeEnabled(const TPresenterID& pSearchType) const;
  void SetSearchTypeEnabled(const TPresenterID& pSearchType, bool pValue);
  // Shows the card of pSearchType and selects its panel.
  void ShowPresenter(const TPresenterID& pSearchType);
  // Adds an advanced search under pID (its settings from the search settings, else new ones
  // under a name of its own) and selects it.
  void AddCustomSearch(const TPresenterID& pID, bool pEnabled);
  void RenameSearch(const TPresenterID& pID, const QString& pName);
  // Removes an advanced search with its panel, card and presenter.
  void DeleteCustomSearch(const TPresenterID& pID);
  TNavigationPanel* NavigationPanel(const TPresenterID& pID) const { return fPanels.value(pID); }
  QWidget* Card(const TPresenterID& pID) const { return fCards.value(pID); }
  TListPresenterView* ResultList(const TPresenterID& pID) const { return fLists.value(pID); }
  TExpressionBuilder* FilterEditor(const TPresenterID& pID) const { return fFilterEditors.value(pID); }
  Ref<TFileSearchPresenter> Presenter(const TPresenterID& pID) const;
  TQivCustomStyleDropdown* BasicSearchEdit() const { return fBasicSearchEdit; }
  TQivPinDriveListPanel* DriveListPanel() const { return fDriveListPanel; }
  QLabel* QueryErrorLabel() const { return fQueryErrorLabel; }
  QProgressBar* SearchProgress() const { return fProgress; }
  QLabel* StatusLabel() const { return fStatusLabel; }
  QLabel* ResultCountLabel() const { return fResultCountLabel; }
  // The status bar's presenter (made with the presenters); nil before.
  TFileSearchStatusPresenter* StatusPresenter() const { return fStatusPresenter; }
  TRibbonCommandBarSet* CommandBars() const { return fCommandBars; }
  QMenu* ResultListPopup() const { return fResultListPopup; }
  // Between the opening of the result list's popup menu and the command chosen from it.
  bool ResultListPopupShowing() const { return fResultListPopupShowing; }
  QAction* Action(const char* pName) const;
  // The window's presenters for its presenter actions: the lists of found items.
  Ref<IPresenterManager<IHierarchicalElement>> OwnedPresenterManager() const override;
  Ref<IPresenterManager<IHierarchicalObject>> OwnedObjectPresenterManager() const override;

  // ---- running searches
  // Copies the window's state into the search settings and starts the searches: not while
  // the query does not parse (its message shows below the query box, nothing is searched),
  // nor while a search of the kind runs. True when started.
  bool StartSearches();
  // "Schedule current search": the window's settings written to a new file of the scheduled
  // searches' folder, then the scheduler dialog on a new task that runs the search with that
  // file; the file's path, or empty when it could not be written (the error was shown).
  QString ScheduleCurrentSearch();
  // The scheduler dialog in file-search mode on pPageIndex, with the checked search paths and
  // the settings file of the task (empty: none, as for the list of tasks).
  void ShowSchedulerDialog(int pPageIndex, const QString& pOptionsFile);
  void StopSearches(bool pWait);
  // Clears the result lists of pSearchIDs (all when empty) and their modified marking.
  void ClearResults(const TPresenterIDs& pSearchIDs);
  bool IsAnySearchRunning() const;
  bool IsSelectedSearchRunning() const;
  // Marks pID as modified while the container holds its search.
  void MarkModified(const TPresenterID& pID);
  // The empty-list message of the current result list.
  void UpdateEmptyListMessage();
  // The count of every search type in its panel, and the status bar.
  void UpdateResultCounts();
  void UpdateStatusBar();
  // The window's state into the search settings (the start reads them).
  void ApplyFormToSearchOptions();

  // ---- how the duplicate search compares files ("Compare files by")
  const TDuplicateComparisonMethods& ComparisonMethods() const { return fComparisonMethods; }
  // The entry chosen in the menu; -1 while none is.
  qsizetype SelectedComparisonMethod() const { return fSelectedComparisonMethod; }
  // pMethod becomes the settings' method and is chosen in the menu.
  void ApplyComparisonMethod(const TMetaDataArray& pMethod);
  // The menu's entry pIndex chosen: the custom combination first asks for its columns (a
  // new combination joins the list before that entry; none chosen keeps the settings'
  // method); the method is applied, and the duplicate search enabled and marked modified.
  void ChooseComparisonMethod(qsizetype pIndex);
  // The columns of a custom combination, pColumns preselected; none when cancelled.
  using TColumnsChooser = std::function<TMetaDataArray(const TMetaDataArray& pColumns)>;
  // Replaces the dialog that asks for them (TDuplicatesForm).
  void SetCustomColumnsChooser(TColumnsChooser pChooser) { fCustomColumnsChooser = std::move(pChooser); }
  // The search settings into the window.
  void ApplySearchOptionsToForm();

  // ---- the file commands on the results (Search.UI.Main.FileCommands.cpp)
  // What their states are made of now.
  TSearchFileCommandState FileCommandState() const;
  // The command's action in the window.
  QAction* FileCommandAction(TSearchFileCommand pCommand) const;
  // Runs a command on the checked rows of the lists the settings name: the file-operation
  // dialog on them, opened with the last used options and the command's operation; the
  // options it leaves are kept unless cancelled. Its end takes what was moved or deleted
  // out of every list. The dialog's result; Cancel without a checked row.
  TMoveDialogResult RunOnChecked(TSearchFileCommand pCommand);
  // Shows the file-operation dialog (the TMoveToDialog by default; tests answer it).
  using TFileOperationDialog = std::function<TMoveDialogResult(TMoveToDialogCore&)>;
  void SetFileOperationDialog(TFileOperationDialog pDialog) { fFileOperationDialog = std::move(pDialog); }
  // Takes the rows whose files no longer exist out of every list; answers how many went.
  int RemoveNonExisting();
  // The commands' states from the list shown now (they follow it once per turn of the
  // event loop).
  void UpdateFileCommands();
  // ---- options and templates (Search.UI.Main.Templates.cpp)
  // "Options": the window's state into the search settings, then the options dialog on
  // pPageIndex (the page it last showed when negative); the settings back into the window.
  void ShowOptions(int pPageIndex = -1);
  // "Save current filters as template": the filter of the advanced search shown, under the
  // name asked for; the template menu then opens. True when a template was stored.
  bool SaveCurrentSearchAsTemplate();
  // A template chosen from the template menu: a new advanced search from a copy of it,
  // enabled, named after it and shown. Its id.
  TPresenterID ExecuteTemplate(const Ref<TKRVFileMatchOptions>& pTemplate);
  // The template menu of the button that adds advanced searches: an empty advanced search,
  // a separator, one entry per template in order.
  QMenu* TemplatesMenu() const { return fTemplatesMenu; }
  void FillTemplatesMenu();
  // Replaces the name query and the name-conflict question (tests).
  void SetTemplateQuestions(TTemplateQuestions pQuestions) { fTemplateQuestions = std::move(pQuestions); }
  // The options dialog of the window (made on first use).
  Ref<IOptionsUI> OptionsDialog();
  // ---- locks of rows, removal by a filter, folder lists, the trash (Search.UI.Main.RowLocks.cpp)
  // The folder lists of the check, uncheck, lock and duplicates commands (their collections'
  // menus): an entry per checked search path in panel order, then the entry of the focused
  // row's folder. Rebuilt when searches start.
  void RebuildFolderLists();
  void ClearFolderLists();
  QMenu* FolderListMenu(const char* pCollectionName) const;
  // The removal by a filter written as in the query box: asks for the text (again, with the
  // parser's message, while it does not parse); the number of rows removed, 0 when cancelled.
  int RemoveByWrittenFilter();
  // Replaces the question for the written filter (tests): fills the edit, answers OK.
  using TWrittenFilterQuestion = std::function<bool(QLineEdit& pEdit, const QString& pMessage)>;
  void SetWrittenFilterQuestion(TWrittenFilterQuestion pQuestion) { fWrittenFilterQuestion = std::move(pQuestion); }
  // The duplicates of files inside pFolder (outside it) checked, within the context's rows.
  void CheckDuplicatesInFolder(const QString& pFolder);
  // "Empty trash": asks first, then empties the trash folders on a worker; TrashEmptied at
  // the end (an error is shown unless a question was set).
  void EmptyTrash();
  using TTrashQuestion = std::function<bool()>;
  using TTrashMounts = std::function<QList<TMountEntry>()>;
  // Replace the question and the volumes whose trash folders are emptied (tests).
  void SetTrashQuestion(TTrashQuestion pQuestion) { fTrashQuestion = std::move(pQuestion); }
  void SetTrashMounts(TTrashMounts pMounts) { fTrashMounts = std::move(pMounts); }

  // ---- exports and clipboard reports (Search.UI.Main.Exports.cpp)
  // The export dialog over the result lists: the file types of a path list (pPathsOnly) or
  // of a full report, pSelected preselected (ffUndefined: none); the chosen file is written
  // as a run of the command line writes it, an error shown. False when cancelled.
  bool ShowExportDialog(TFileFilter pSelected, bool pPathsOnly);
  // Replaces the save dialog (tests): fills in the file and type, answers OK.
  using TExportDialog = std::function<bool(TQivSaveDialogProperties& pProperties)>;
  void SetExportDialog(TExportDialog pDialog) { fExportDialog = std::move(pDialog); }
  // The text report of the current list's rows with pMarkState on the clipboard.
  void CopyReportToClipboard(TMarkState pMarkState);
  // One column of the current list's selected rows on the clipboard, a line each.
  void CopySelectedMetaDataToClipboard(const TShellColumnId& pColumn);
  // Their commands' states from the lists (they follow them once per turn of the event loop).
  void UpdateExportCommands();

  // ---- e-mail and path-list import (Search.UI.Main.Mail.cpp)
  // "Send by E-mail": the report of the current list (of every enabled list with the
  // settings' EmailExportAllLists), only its checked rows with EmailCheckedItemsOnly, mailed
  // as the command line's e-mail mails it. Mail settings that cannot be used send nothing
  // and offer the options dialog's e-mail page.
  void SendResultsByEmail();
  // The search ids a mail holds, in panel order.
  TPresenterIDs MailedSearchIDs() const;
  // "Import path list...": the open dialog (the file, "Exclude non existing paths" and
  // "Checkmark imported files", kept in the settings), then ReadPaths. False when cancelled
  // or refused.
  bool ShowImportDialog();
  // Replaces the open dialog (tests): fills in the file and the check boxes, answers OK.
  void SetImportDialog(TExportDialog pDialog) { fImportDialog = std::move(pDialog); }
  // The path list pFileName into a result list of its own (a list of duplicate groups into
  // the duplicate search's): not while a search or an import runs; a file that cannot be
  // read or is not a path list is refused with its error and changes nothing. False then.
  // PathListImported follows once the rows are in.
  bool ReadPaths(const QString& pFileName, bool pExcludeNonExistingPaths);
  // The list the import fills (made, as an advanced search named pTitle, for a new id).
  Ref<TFileSearchPresenter> ImportedListPresenter(const TPresenterID& pID, const QString& pTitle);

Q_SIGNALS:
  // The searches of a start have all finished (after the window showed their results).
  void SearchesFinished();
  // A file operation of the window has ended and the lists have been told what went.
  void FileOperationEnded();
  // An emptying of the trash has ended.
  void TrashEmptied(int pRemovedItems, int pError);
  // A path-list import has ended: pCount rows in the list of pSearchID (null: no path).
  void PathListImported(const TPresenterID& pSearchID, int pCount);

protected:
  void closeEvent(QCloseEvent* pEvent) override;

private:
  friend class TSearchFormView;

  bool IsPresenterVisible(const TPresenterID& pPresenterID) const;
  void CreateActions();
  // A command of the window's own: pName is its object name, pHint its tool and status tip.
  QAction* AddCommand(const char* pName, const QString& pCaption, const QString& pHint);
  void CreateControls();
  TNavigationPanel* CreateNavigationPanel(const TPresenterID& pID, const QString& pCaption, const QString& pHint);
  QWidget* CreateCard(const TPresenterID& pID, const QString& pName, bool pWithFilterEditor);
  void RegisterSearchPresenter(const TPresenterID& pID, const Ref<TFileSearchPresenter>& pPresenter);
  void PanelClicked(const TPresenterID& pID);
  void PanelCheckChanged(const TPresenterID& pID);
  void FilterEdited(const TPresenterID& pID);
  void CurrentSearchChanged();
  void UpdateActions();
  // The commands on the rows of the list shown: enabled while they have rows to act on.
  void UpdateResultListActions();
  void ScheduleResultListActionsUpdate();
  // The result list's popup menu: the check, uncheck and removal menus and the group rules
  // of the duplicates list; the removals show while rows are selected.
  void CreateResultListPopup();
  void CheckPopupMenuPopup();
  void CreateFileCommands();
  // The check, uncheck and removal commands on the focused row's folder and file type, and
  // their captions and states from the focused row.
  void CreateFocusedRowCommands();
  // The lock commands, the removals by a filter, the folder lists and the trash command;
  // their states from the list shown.
  void CreateLockCommands();
  void UpdateLockCommands();
  // The filter dialog over the remembered lock filter: each Apply locks (pLock) the rows it
  // matches or removes them from the list.
  void LockOrRemoveByFilter(bool pLock);
  // The export and clipboard commands.
  void CreateExportCommands();
  // The e-mail and import commands, and their states (pHasResults: some list has rows).
  void CreateMailAndImportCommands();
  void UpdateMailAndImportCommands(bool pHasResults);
  // The import's end: the list enabled and shown, its rows checked or unchecked as the
  // settings' CheckImportedPaths says, the count as a notification.
  void PathImportFinished(const TPresenterID& pSearchID);
  // "So&rt by": the column commands of the list shown, made as the gallery opens, the sort
  // column checked; the direction, no-sorting and check-mark sort commands, and their
  // states from the list shown.
  void CreateSortColumnCommands();
  void FillSortColumnCommands();
  void UpdateSortCommands();
  // The thumbnail commands of the list shown, and their marks and picture from its mode.
  void CreateThumbnailCommands();
  void UpdateThumbnailCommands();
  // A search's result list in a pane that shows it as the list or as thumbnails; the list
  // view is the pane's.
  TListPresenterView* CreateResultList(const Ref<IListPresenterCells>& pCells, QWidget* pParent);
  // The widget that holds pList in its card (its pane).
  static QWidget* ResultListWidget(TListPresenterView* pList);
  void UpdateFocusedRowCommands();
  void AddFileCommandsToPopup();
  // The end of a command on pList's selection reaches the core's FileOperationFinished.
  void ConnectFileCommands(TFileSearchPresenter& pList);
  // Runs pCommand on the selection of the list shown (through its presenter).
  void RunOnSelected(const TShellCommand& pCommand);
  // The end of a file operation of the window (any thread): the core's FileOperationFinished
  // on the main thread, then FileOperationEnded; nothing once the window is gone.
  TOnOperationFinishedEvent FileOperationEndHandler() const;
  void UpdatePanel(const TPresenterID& pID);
  void ContainerStateChanged();
  void AllSearchesFinished();
  QStringList PanelScanPaths() const;
  void LoadSearchPaths(const TPresenterID& pID);
  Ref<TKRVFileMatchOptions> SettingsOf(const TPresenterID& pID) const;
  bool AllowMultipleSearches() const;
  void NewCustomSearch();
  void RenameCurrentCustomSearch();
  void SetDuplicatesMode(int pMode);
  // "Files and folders that match a custom filter...": the filter dialog over the kept
  // filter; each Apply checks (pCheck) or unchecks the rows with pMarkState it matches.
  void CheckOrUncheckMatching(bool pCheck, TMarkState pMarkState);
  // The menu "Compare files by" from the list of comparison methods.
  void RebuildComparisonMethodItems();
  TMetaDataArray SelectCustomComparisonColumns();
  void IncludeFilesFolders(QAction* pSender);
  // The actions of the templates and of the options dialog, and the template menu on pButton.
  void CreateTemplateActions();
  void AttachTemplatesMenu(QToolButton* pButton);

  Ref<TSearchFormCore> fCore;
  Ref<TSearchFormView> fView;
  TSearchWindowTypes fTypes;
  // The search type whose card, commands and paths the window shows.
  TPresenterID fShownSearch;
  QHash<TPresenterID, TNavigationPanel*> fPanels;
  QHash<TPresenterID, QWidget*> fCards;
  QHash<TPresenterID, TListPresenterView*> fLists;
  QHash<TPresenterID, TExpressionBuilder*> fFilterEditors;
  TNavigationArea* fNavigationArea = nullptr;
  QWidget* fNavigationContent = nullptr;
  QStackedWidget* fCardPanel = nullptr;
  TQivCustomStyleDropdown* fBasicSearchEdit = nullptr;
  QLabel* fQueryErrorLabel = nullptr;
  TQivPinDriveListPanel* fDriveListPanel = nullptr;
  QLabel* fStatusLabel = nullptr;
  QLabel* fResultCountLabel = nullptr;
  QProgressBar* fProgress = nullptr;
  QTimer* fRunningTimer = nullptr;
  TFileSearchStatusPresenter* fStatusPresenter = nullptr;
  TRibbonCommandBarSet* fCommandBars = nullptr;
  QMenu* fResultListPopup = nullptr;
  bool fResultListPopupShowing = false;
  bool fResultListActionsUpdatePending = false;
  int fContainerCookie = 0;
  bool fSearchWasExecuted = false;
  bool fApplyingOptions = false;
  bool fDisposed = false;
  TDuplicateComparisonMethods fComparisonMethods;
  qsizetype fSelectedComparisonMethod = -1;
  // Set from a method applied until the menu shows it.
  bool fUpdateComparisonMethod = false;
  QActionGroup* fComparisonMethodItems = nullptr;
  TColumnsChooser fCustomColumnsChooser;
  TFileOperationDialog fFileOperationDialog;
  std::shared_ptr<std::atomic<TSearchForm*>> fSelf;
  QMenu* fTemplatesMenu = nullptr;
  TTemplateQuestions fTemplateQuestions;
  Ref<IOptionsUIProvider> fOptionsProvider;
  TWrittenFilterQuestion fWrittenFilterQuestion;
  TTrashQuestion fTrashQuestion;
  TTrashMounts fTrashMounts;
  TExportDialog fExportDialog;
  TExportDialog fImportDialog;
  bool fTrashEmptying = false;
};

// The window as the front end of the start-up: FormCreate, then shown unless the command line
// ended the run. A run without a widgets application on a display, or with NOGUI, keeps the
// headless core (WindowedRun says which).
class TSearchFormFrontEnd : public TInterfacedObject, public virtual IQivSearchForm, public virtual IDisposable
{
public:
  TSearchFormFrontEnd();
  ~TSearchFormFrontEnd() override;

  void CreateAsMainForm() override;
  bool IsVisible() const override;
  bool NeedsEventLoop() const override;
  void Dispose() override;

  TSearchForm* Form() const { return fForm.get(); }
  static bool WindowedRun();

private:
  std::unique_ptr<TSearchForm> fForm;
  Ref<IQivSearchForm> fCore;
};

// Registers the search window as the IQivSearchForm of the service container: the window in
// a run with windows, the core alone otherwise (after RegisterSearchFormCore, which it
// replaces).
void RegisterSearchWindow();
