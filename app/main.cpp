// Korvalin: the executable and the program's composition root. main registers the
// services of every layer in link order, builds the container, then runs the start-up
// sequence: the command line's first moment (tmInitialize), the product information, the
// settings, the program-start count, the SQLite requirement and exactly one front end,
// then the event loop while that front end is visible, and the shutdown. It ends with the
// exit code the run recorded (TRunMode), or the code of the error that ended the
// start-up.
//
// Every step writes "Start-up: <step>" to the debug log, so a run with DEBUGLOG shows the
// order in which they ran.
#include "app/Korvalin.Startup.h"
#include "app/Korvalin.Windows.h"
#include "core/composition/Qiv.FrontEnds.Interfaces.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/crypto/Qiv.CryptProvider.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/files/Qiv.Product.h"
#include "core/logging/Qiv.CmdLineSwitches.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/net/Qiv.Telemetry.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/system/Qiv.Localization.h"
#include "core/system/Qiv.RegUtils.h"
#include "core/system/Qiv.WindowsEventLog.Dialogs.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "desktop/Korvalin.Desktop.ServiceMenus.h"
#include "enumerators/Qiv.Enumerators.Drive.h"
#include "enumerators/Qiv.Enumerators.FileSystem.h"
#include "enumerators/Qiv.Enumerators.NTApi.h"
#include "enumerators/Qiv.Enumerators.SQLite.h"
#include "enumerators/Qiv.Security.PermissionsReader.h"
#include "enumerators/Qiv.Security.User.h"
#include "enumerators/ntfs/Qiv.Enumerators.Mft.h"
#include "fileops/Qiv.FileOperations.Delete.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "fileops/Qiv.RemoteStorage.Clipboard.h"
#include "fileops/Qiv.RootOperations.Registration.h"
#include "history/Korvalin.History.Document.h"
#include "model/Qiv.VizoZorerEvorizizuz.MetaDataSupplier.Base.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileNames.h"
#include "platform/Platform.Resources.h"
#include "postscan/Qiv.PostScanActions.h"
#include "presenters/columns/Qiv.VizoZorerEvorizizuz.ColumnInfoProvider.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "presenters/lists/Korvalin.Presenter.Lists.h"
#include "presenters/lists/Qiv.Presenter.Details.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Email.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Excel.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.HTML.h"
#include "reports/text/Qiv.Hierarchical.Exporting.SQLite.h"
#include "reports/text/Qiv.Hierarchical.Exporting.Text.h"
#include "scanfiles/Qiv.Hierarchical.Exporting.XML.h"
#include "scanning/Qiv.Roots.Registration.h"
#include "settings/Korvalin.Options.h"
#include "settings/Qiv.VizoZorerEvorizizuz.Options.Logins.h"
#include "sizetree/Korvalin.DataModel.Unloader.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"
#include "targets/azure/Qiv.Enumerators.AzureBlob.h"
#include "targets/outlook/Qiv.Enumerators.Outlook.h"
#include "targets/remote/Qiv.RemoteStorage.WebDav.h"
#include "targets/s3/Qiv.Enumerators.S3.h"
#include "targets/sharepoint/Qiv.Enumerators.Sharepoint.h"
#include "targets/shell/Qiv.Enumerators.Shell.h"
#include "targets/smb/Qiv.Enumerators.Network.h"
#include "targets/ssh/Qiv.Enumerators.SSH.h"
#include "targets/vdisk/Qiv.Enumerators.VirtualDisk.h"
#include "targets/wpd/Qiv.Enumerators.WPD.h"
#include "targets/zip/Qiv.Enumerators.ZipFiles.h"
#include "targets/zip/Qiv.ZipFile.h"

#include <QCoreApplication>
#include <QUrl>
#include <memory>

namespace {

// The presenters of the main window, in the order the window creates them (directory
// tree, details list, folder charts, history and age-of-files charts, extension and owner
// treemaps and pies, folder treemap, extension, owner and top-files lists, folder combo,
// drive list; then, with a user interface only, overview panel, status bar, preview and
// jump list). One line per presenter: {id, auto refresh, needs a user interface, factory}.
// The charts and treemaps draw on hosts of their own, which need the widgets' application:
// a run without windows has one (offscreen) when it writes their pictures
// (CreateApplication), and without it they are not made.
TMainPresenterRegistrations MainPresenters()
{
  return {
      {PresenterIDScantree, true, false,
       [](const TMainPresenterContext& pContext) -> Ref<IElementPresenter> {
         return Make<TDirectoryTreePresenter>(pContext.Roots, pContext.PresenterManager, PresenterIDScantree);
       }},
      {PresenterIDDetailsList, true, false,
       [](const TMainPresenterContext& pContext) { return CreateDetailsListPresenter(pContext.PresenterManager); }},
      {PresenterIDPieChart, true, false, DrawnPresenter(PresenterIDPieChart)},
      {PresenterIDBarChart, true, false, DrawnPresenter(PresenterIDBarChart)},
      {PresenterIDHistoryChart, true, false, DrawnPresenter(PresenterIDHistoryChart)},
      {PresenterIDAgeOfFilesChart, true, false, DrawnPresenter(PresenterIDAgeOfFilesChart)},
      {PresenterIDExtensionsMap, true, false, DrawnPresenter(PresenterIDExtensionsMap)},
      {PresenterIDUsersMap, true, false, DrawnPresenter(PresenterIDUsersMap)},
      {PresenterIDExtensionsPieChart, true, false, DrawnPresenter(PresenterIDExtensionsPieChart)},
      {PresenterIDUsersPieChart, true, false, DrawnPresenter(PresenterIDUsersPieChart)},
      {PresenterIDTreemap, true, false, DrawnPresenter(PresenterIDTreemap)},
      {PresenterIDExtensionsList, true, false,
       [](const TMainPresenterContext& pContext) { return CreateExtensionsListPresenter(pContext.PresenterManager); }},
      {PresenterIDUsersList, true, false,
       [](const TMainPresenterContext& pContext) { return CreateUsersListPresenter(pContext.PresenterManager); }},
      {PresenterIDTopFilesList, true, false,
       [](const TMainPresenterContext& pContext) { return CreateTopFilesListPresenter(pContext.PresenterManager); }},
  };
}

// The scan history, except in a run that must leave it alone (NOHISTORY: the scan as
// administrator writes nothing but its scan file).
void RegisterHistoryUnlessLeftAlone()
{
  if (!FindCmdLineSwitch(ProgramArguments(), QStringLiteral("NOHISTORY")))
    RegisterHistoryDocument();
}

// What the units' start-up registers with the container, in link order, then built once:
// nothing resolves a service before this has run.
void RegisterServices()
{
  RegisterCryptProvider();                // core
  RegisterDialogEventLog();               // core: dialogs not shown leave their text in the event log
  RegisterMetaDataSuppliers();            // model
  RegisterSuppliedUserLogon();            // enumerators: USERNAME hands its account to TUser
  TNTApiEnumerator::Register();           // enumerators: local folders, native
  TMixedFileSystemEnumerator::Register(); // enumerators: NTFS volume roots through the MFT (asked first)
  TSQLiteEnumerator::Register();          // enumerators: snapshot files, asked before the folders
  TFileSystemEnumerator::Register();      // enumerators: local folders, find-first (asked last)
  TDriveEnumerator::Register();           // enumerators: the drives folder (after the folder ones)
  TFileSystemEnumeratorUnix::Register();  // targets/ssh: "ssh:" folders of Unix hosts, and their root
  RegisterNetworkEnumerators();           // targets/smb: servers, shares, class-C nets over SMB (asked first)
  RegisterPermissionsReader();            // enumerators: access lists of permission conditions
  RegisterDataModelUnloader();            // sizetree
  RegisterHistoryUnlessLeftAlone();       // history: records finished scans (before any roots list exists)
  RegisterScanRoots();                    // scanning: the list of roots, the virtual root
  RegisterRootClasses();                  // scanning: the roots of local folders and snapshot files
  RegisterRootOperations();               // fileops: the operations of file-system roots and of all scans
  RegisterWebDavTarget();                 // targets/remote: WebDAV folders (after the file-system ones)
  // The object stores come after WebDAV, so that their http addresses (blob hosts, the S3
  // endpoint) are asked of them before the WebDAV enumerator takes any http address.
  RegisterAzureBlobTarget();                   // targets/azure: "azureblob:" containers (asked first)
  RegisterSharePointTarget();                  // targets/sharepoint: "sharepoint:" sites (asked first)
  RegisterS3Targets();                         // targets/s3: "s3:" and "s3c:" object stores (asked first)
  RegisterRecycleBinPutter();                  // fileops: deletes with undo go to the desktop's trash
  RegisterFileOperationEngine();               // fileops: every file operation runs through the engine
  RegisterFileSearchServices();                // scanning, search: the search container and its searches
  RegisterColumnInfoProviders();               // presenters: captions of the dynamic column families
  RegisterDirectoryTreePresenter();            // presenters: the directory tree, resolvable from the container
  RegisterTextExporters();                     // reports/text: the text and CSV reports
  RegisterExcelExporter();                     // reports/drawn: Excel workbooks ("xlsx", "xlsm"; "xls" is refused)
  RegisterHTMLExporter();                      // reports/drawn: the expandable HTML report ("html", "htm")
  RegisterEmailExporters();                    // reports/drawn: the mailed report ("EMAIL") and its bodies
  RegisterSQLiteExporter();                    // reports/text: the SQLite snapshot writer ("sqlite")
  RegisterScanFileExporters();                 // scanfiles: the XML scan-file writer ("xml", "xml.zip")
  RegisterPostScanActions();                   // postscan: the handler of what runs after a scan
  RegisterDiskSpaceOptionsServices();          // settings
  RegisterMainOptionsServices();               // settings: the filter of later scans
  RegisterHeadlessFrontEnds(MainPresenters()); // the front ends (the main window's core), until the windows exist
  TCommandLineHandler::RegisterSwitches();     // startup: the switches of the main module's command line
  RegisterZipFile();                           // targets/zip: the archive object behind IQivZipFile
  RegisterZipTarget();                         // targets/zip: archives scanned as folders ("zip:", asked first)
  RegisterOutlookTarget();                     // targets/outlook: mailbox files read-only ("outlook:", asked first)
  RegisterWPDTarget();                         // targets/wpd: portable devices read-only ("mtp", asked first)
  RegisterShellTarget();                       // targets/shell: the places of "shell:" (asked first)
  TVirtualDiskEnumerator::Register();          // targets/vdisk: disk and ISO images read-only ("vdisk:", asked first)
  // The windows, the PDF and printer reports and the window clipboard, in the window program
  // (app/Korvalin.Windows.h).
  RegisterWindowServices();
  TQivGlobalContainer::Build();
}

void Step(const char* pText)
{
  TDebug::Log(QStringLiteral("Start-up: ") + QString::fromLatin1(pText));
}

void TrackUsage(const char* pEvent)
{
  TDebug::Log(QStringLiteral("Usage event ") + QString::fromLatin1(pEvent) + QStringLiteral(" = 1"));
  TTelemetry::TrackEvent(QString::fromLatin1(pEvent), 1);
}

Ref<IQivFrontEnd> CreateFrontEnd(TFrontEnd pFrontEnd)
{
  switch (pFrontEnd) {
  case TFrontEnd::SearchForm: TrackUsage("AppStart_Search"); return TQivGlobalContainer::Resolve<IQivSearchForm>();
  case TFrontEnd::Renamer: TrackUsage("AppStart_Renamer"); return TQivGlobalContainer::Resolve<IQivRenamerDialog>();
  case TFrontEnd::MainForm: TrackUsage("AppStart_Main"); return TQivGlobalContainer::Resolve<IQivMainForm>();
  case TFrontEnd::None: break;
  }
  return nullptr;
}

// The application of a run that shows windows: a widgets application with a display (a run
// without one draws offscreen and shows nothing); nil for every other run.
bool WindowedApplication(QCoreApplication* pApp)
{
  return IsWidgetsApplication(pApp) && !DrawsOffscreen();
}

// "/INSTALLPORTABLE FOLDER": the program and its settings copied into FOLDER (a portable
// installation), then the run ends; a failure is named on standard error (and in a message
// box when the run has windows) and ends the run with exit code 1.
void CreatePortableCopy(TGlobalOptions& pSettings, const QStringList& pArguments)
{
  const QString lFolder = TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("INSTALLPORTABLE"), pArguments);
  if (pSettings.CreatePortableInstance(lFolder)) {
    TConsole::Write(QStringLiteral("Created a portable installation in \"%1\".\n").arg(lFolder));
    return;
  }
  TConsole::WriteError(pSettings.PortableCopyError());
  if (WindowedApplication(QCoreApplication::instance()))
    TDialog::ShowError(QString(), pSettings.PortableCopyError());
  TRunMode::SetExitCode(1);
}

// The start-up sequence after the registrations; pSettings receives the main settings
// object, which lives until the shutdown. Raises what ends the start-up.
void RunStartup(QCoreApplication& pApp, const QStringList& pArguments, Ref<TGlobalOptions>& pSettings)
{
  InstallCertificatesWhenAsked(pArguments);
  // The command line's first moment; the key of encrypted passwords must be known by then.
  SupplyCommandLineDecryptionKey();
  ConnectCommandLineEnd();
  TCommandLineGlobalOptions::Install();
  Step("moment tmInitialize");
  const Ref<TQivCommandLineParser> lParser = TQivCommandLineParser::GetInstance();
  TQivCommandLineParser::SetApplicationTerminatedTest([] { return TApplicationHelper::Terminated(); });
  if (const int lExitCode = lParser->FireMoment(tmInitialize); lExitCode != 0) {
    TRunMode::SetExitCode(lExitCode);
    return;
  }

  Step("product information");
  TProductInfo::Assign(QString::fromLatin1(TProductInfo::cProductName), QString(), false,
                       QString::fromLatin1(TProductInfo::cShortName), 0);

  Step("container");
  TQivGlobalContainer::Build();
  TApplicationHelper::ProcessMessagesKeepQuit();
  if (TApplicationHelper::Terminated())
    return;

  if (FindCmdLineSwitch(pArguments, QStringLiteral("INSTALL"))) {
    Step("older settings renamed");
    TGlobalOptions::RenameOldSettings();
  }
  Step("settings");
  pSettings = Make<TGlobalOptions>();
  TGlobalOptions* const lSettings = pSettings.get();
  SetMainSettings(lSettings);
  TApplicationHelper::SetWriteSettingsProcedure([] {
    if (TGlobalOptions* lMain = MainSettings())
      lMain->WriteOptionsIfIntended();
  });
  // A run that forgets its settings (the scan as administrator among them) leaves the count too.
  if (!FindCmdLineSwitch(pArguments, QStringLiteral("ForgetSettings")))
    TGlobalOptions::CountProgramStart();
  // The windows' look follows the UI style from here on (a run with windows only).
  if (WindowedApplication(&pApp))
    InstallWindows(pApp, *lSettings, pArguments);

  bool lAlwaysAsAdmin = false;
  if (TQivCommandLineParser::FindBooleanValueAfterSwitch(QStringLiteral("AlwaysStartAsAdministrator"), lAlwaysAsAdmin,
                                                         pArguments))
    lSettings->SetAlwaysStartAsAdministrator(lAlwaysAsAdmin);
  // A run with windows never restarts as root: its window sends its scans to an elevated
  // child instead (the main window's TElevatedScan).
  if (!IsWidgetsApplication(&pApp) && lSettings->CheckStartAsAdmin()) {
    Step("ends for the elevated instance");
    lSettings->SetSaveOptionsBeforeDestroy(sbdNever);
    return;
  }

  if (FindCmdLineSwitch(pArguments, QStringLiteral("UNINSTALL"))) {
    Step("moment tmCreate for the uninstallation");
    lParser->FireMoment(tmCreate);
    Step("file managers' menus removed");
    try {
      RemoveServiceMenus();
    } catch (const EServiceMenuError& lError) {
      TDialog::ShowError(QString(), lError.Message());
    }
    return;
  }
  if (FindCmdLineSwitch(pArguments, QStringLiteral("INSTALLPORTABLE"))) {
    Step("portable copy");
    CreatePortableCopy(*lSettings, pArguments);
    return;
  }
  if (FindCmdLineSwitch(pArguments, QStringLiteral("INSTALL"))) {
    Step("file managers' menus");
    TGlobalOptions::InstallCmdLineSwitch();
  }

  Step("product information with the edition");
  TProductInfo::Assign(QString::fromLatin1(TProductInfo::cProductName), InstalledEdition(), false,
                       QString::fromLatin1(TProductInfo::cShortName), 0);
  Step("SQLite library");
  RequireSQLiteLibrary();
  if (TRegUtils::GetKeyValue(lSettings->RegPath() + QStringLiteral("\\DisableRightsElevation"), 0) == 1)
    lSettings->SetDisableRightsElevation(true);

  // The main window's and the search window's command-line runs apply published settings
  // given as switches in their own loops; for the other front ends they are applied here:
  // each switch the parser neither knows nor ignores, apart from those this sequence reads
  // itself (and a password that looks like a switch).
  const TFrontEnd lChoice = ChooseFrontEnd(pArguments);
  if (lChoice != TFrontEnd::MainForm && lChoice != TFrontEnd::SearchForm) {
    Step("settings from the command line");
    QStringList lHandled = TCommandLineGlobalOptions::StartUpSwitches();
    // The renamer's own switch: the path list its items come from.
    if (lChoice == TFrontEnd::Renamer)
      lHandled << QStringLiteral("IMPORT");
    TCommandLineGlobalOptions::ApplyUnknownSwitches(*lParser, lHandled, lSettings);
  }

  Step("front end");
  const Ref<IQivFrontEnd> lFrontEnd = CreateFrontEnd(lChoice);
  if (lFrontEnd) {
    TApplicationHelper::SetMainFormVisibleTest([lFrontEnd] { return lFrontEnd->IsVisible(); });
    lFrontEnd->CreateAsMainForm();
  }
  // The front end closes: it waits for the work that must finish (exports, recordings).
  // Also when the event loop ends with an error: its windows are closed while the pools
  // they wait on still run.
  const auto lCloseFrontEnd = [&lFrontEnd] {
    if (const Ref<IDisposable> lDisposable = Supports<IDisposable>(lFrontEnd))
      lDisposable->Dispose();
    TApplicationHelper::SetMainFormVisibleTest(nullptr);
    // A closing front end sends its usage events; the hand-off waits a bounded time only.
    TTelemetry::FlushEvents(true);
  };
  if (lFrontEnd && lFrontEnd->NeedsEventLoop() && !TApplicationHelper::Terminated()) {
    Step("event loop");
    try {
      pApp.exec();
    } catch (...) {
      lCloseFrontEnd();
      throw;
    }
  }
  lCloseFrontEnd();
  Step("front end closed");
}

// The switches that decide a run's application and its program, read from the arguments as
// the process got them, before anything else. A path that merely looks like such a switch
// costs an offscreen application or the window program, nothing more.
struct TApplicationSwitches
{
  bool Draws = false;          // PDF, PRINT: the reports that draw need QtGui's application
  bool DrawsViews = false;     // the pictures of charts and treemaps, whose hosts are widgets
  bool WithoutWindows = false; // NOGUI
  bool Prints = false;         // PRINT: the printers, which load Qt Widgets
  bool Renames = false;        // RENAMER: the renamer, a window
};

TApplicationSwitches ReadApplicationSwitches(int pArgc, char** pArgv)
{
  TApplicationSwitches lSwitches;
  const auto lIs = [](const QByteArray& pArgument, const char* pName) {
    return pArgument == QByteArray("/") + pName || pArgument == QByteArray("-") + pName;
  };
  for (int i = 1; i < pArgc; ++i) {
    const QByteArray lArgument = QByteArray(pArgv[i]).toUpper();
    for (const char* lSwitch : {"PDF", "PRINT"})
      lSwitches.Draws |= lIs(lArgument, lSwitch);
    for (const char* lView : {"PIECHART", "CHART", "BARCHART", "TREEMAP", "FILEAGESCHART", "AGEOFFILES", "HISTORYCHART",
                              "EXTENSIONSCHART", "USERSCHART", "USERSPIECHART", "EXTENSIONSPIECHART"})
      lSwitches.DrawsViews |= lIs(lArgument, lView);
    lSwitches.WithoutWindows |= lIs(lArgument, "NOGUI");
    lSwitches.Prints |= lIs(lArgument, "PRINT");
    lSwitches.Renames |= lIs(lArgument, "RENAMER");
  }
  return lSwitches;
}

// A run with QtGui's or the widgets' application (CreateApplication), a print or the renamer
// runs in the window program (HandOverToWindowProgram): korvalin links no QtGui. The Excel,
// HTML and mailed reports draw nothing and stay in korvalin.
bool NeedsWindowProgram(const TApplicationSwitches& pSwitches)
{
  return !pSwitches.WithoutWindows || pSwitches.Draws || pSwitches.DrawsViews || pSwitches.Prints || pSwitches.Renames;
}

// The application of a run without windows, on Qt's own event dispatcher: such a run needs
// no GLib main loop, whose code would be paged in at every start for nothing. Qt reads
// QT_NO_GLIB when it makes a thread's dispatcher, so it is set while the application (and
// the main thread's dispatcher) is made and then put back as it was: the children the run
// starts get the user's environment unchanged, as korvalin-window, started before, did.
std::unique_ptr<QCoreApplication> NewApplicationWithoutGlib(int& pArgc, char** pArgv)
{
  struct TRestore
  {
    bool WasSet = qEnvironmentVariableIsSet("QT_NO_GLIB");
    QByteArray Value = qgetenv("QT_NO_GLIB");
    ~TRestore()
    {
      if (WasSet)
        qputenv("QT_NO_GLIB", Value);
      else
        qunsetenv("QT_NO_GLIB");
    }
  } lRestore;
  qputenv("QT_NO_GLIB", "1");
  return std::make_unique<QCoreApplication>(pArgc, pArgv);
}

// A run without NOGUI is a windowed one: a QApplication, with the windows' style and dialog
// host (InstallWindowedUserInterface) when it has a display. Without a display it runs
// offscreen and keeps the headless dialog host, since nobody could answer a dialog there.
// A NOGUI run makes the widgets' application only to write the pictures of the charts and
// treemaps, whose hosts are widgets, and then always offscreen; the reports that draw (PDF,
// printing) need QtGui's (CreateDrawingApplication), which without a display draws
// offscreen; every other such run runs on QCoreApplication.
std::unique_ptr<QCoreApplication> CreateApplication(const TApplicationSwitches& pSwitches, int& pArgc, char** pArgv)
{
  if (pSwitches.WithoutWindows && !pSwitches.Draws && !pSwitches.DrawsViews)
    return NewApplicationWithoutGlib(pArgc, pArgv);
  // A run without windows draws offscreen, also on a display: it shows nothing.
  if ((pSwitches.WithoutWindows && pSwitches.DrawsViews) ||
      (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
       qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  if (pSwitches.WithoutWindows && !pSwitches.DrawsViews)
    return CreateDrawingApplication(pArgc, pArgv);
  return CreateWidgetsApplication(pArgc, pArgv);
}

// The code the process ends with, by the table of exit codes. Where the table gives a
// system error another number, standard error names the system's code and text.
int ProcessExitCodeNamed()
{
  const int lCode = TRunMode::ExitCode();
  const int lExitCode = TRunMode::ProcessExitCode();
  if (lExitCode != lCode && lCode > 1) {
    TConsole::WriteError(QStringLiteral("Exit code %1: system error %2 (%3)")
                             .arg(lExitCode)
                             .arg(lCode)
                             .arg(SysErrorMessage(static_cast<uint32_t>(lCode))));
  }
  return lExitCode;
}

// The end of the run after the start-up (see main). An error raised on the way is written
// to standard error and ends the run with its code (1 when it has none) instead of the
// process's termination.
int Shutdown(Ref<TGlobalOptions>& pSettings)
{
  try {
    // The settings go first (they write themselves when that is intended), then the
    // command line's last moment, the PDF reports still held open for appending, the
    // pools, the services and the debug log. The reports are saved while the threads that
    // drew them and the application object still exist: saving embeds the fonts of their
    // pages, and a font lives no longer than the thread that loaded it.
    Step("shutdown");
    SetMainSettings(nullptr);
    TApplicationHelper::SetWriteSettingsProcedure(nullptr);
    pSettings = nullptr;
    TCommandLineGlobalOptions::Uninstall();
    if (TQivCommandLineParser::GetInstance()->IsTimeMomentUsed(tmFinalize))
      TQivCommandLineParser::GetInstance()->FireMoment(tmFinalize);
    SaveOpenDrawnReports();
    // The last usage events are handed over, waited for a bounded time only.
    TTelemetry::Finalize();
    TWorkerPool::Finalize();
    const int lExitCode = ProcessExitCodeNamed();
    TConsole::Flush();
    TUser::Finalize();
    TDataModelUnloadPolicy::Reset();
    TQivGlobalContainer::Finalize();
    TProductInfo::Finalize();
    TDebug::Finalize();
    return lExitCode;
  } catch (...) {
    const std::exception_ptr lException = std::current_exception();
    TExceptionLogUtils::ReportUnhandledException(lException, QStringLiteral("Shutdown"));
    try {
      std::rethrow_exception(lException);
    } catch (const std::exception& lError) {
      TConsole::WriteError(QStringLiteral("Error while ending the program: ") + QString::fromUtf8(lError.what()));
    } catch (...) {
      TConsole::WriteError(QStringLiteral("Error while ending the program"));
    }
    TConsole::Flush();
    TRunMode::SetExitCode(ExitCodeOfStartupError(lException));
    const int lExitCode = TRunMode::ProcessExitCode();
    return lExitCode != 0 ? lExitCode : 1;
  }
}

} // namespace

int main(int argc, char** argv)
{
  // A run that needs the windows goes to the program that holds them, as it was started.
  const TApplicationSwitches lSwitches = ReadApplicationSwitches(argc, argv);
  if (NeedsWindowProgram(lSwitches))
    HandOverToWindowProgram(argv);
  // A scan keeps a folder descriptor per level of the tree on every thread.
  RaiseOpenFileLimit();
  const std::unique_ptr<QCoreApplication> lOwnApp = CreateApplication(lSwitches, argc, argv);
  QCoreApplication& lApp = *lOwnApp;
  QCoreApplication::setApplicationName(TPath::ApplicationTitle());
  QCoreApplication::setApplicationVersion(
      QStringLiteral("%1.%2.%3").arg(KORVALIN_VERSION_MAJOR).arg(KORVALIN_VERSION_MINOR).arg(KORVALIN_VERSION_PATCH));
  // Every reader of the command line takes it from here, decoded like file names.
  SetProgramArguments(argc, argv);
  const QStringList lArguments = ProgramArguments();
  if (lArguments.size() == 2 && lArguments[1] == QLatin1String("--version")) {
    TConsole::Write(ProgramNameAndVersion() + QLatin1Char('\n'));
    return 0;
  }
  TDebug::Initialize(lArguments);
  // Runs that install, uninstall or register parts of the program record no usage.
  TTelemetry::SetSuppressed(TTelemetry::SuppressedByCommandLine(lArguments));
  TExceptionLogUtils::Initialize(lArguments);
  // The language of every text from here on: the switch Language, else the user's.
  TLocalization::Initialize(lArguments);
  SetBackgroundExceptionHandler([](TObject*, std::exception_ptr pException) {
    TExceptionLogUtils::ReportUnhandledException(pException, QStringLiteral("worker thread"));
  });
  RegisterServices();

  Ref<TGlobalOptions> lSettings;
  try {
    RunStartup(lApp, lArguments, lSettings);
  } catch (const std::exception& lError) {
    // The program-wide handler: an error dialog, which a run without a user interface
    // writes to the console.
    const std::exception_ptr lException = std::current_exception();
    if (!dynamic_cast<const ECommandLineParserException*>(&lError)) // the parser logged it
      TExceptionLogUtils::ReportUnhandledException(lException, QStringLiteral("Start-up"));
    TDialog::ShowError(lError, QString(), true);
    TRunMode::SetExitCode(ExitCodeOfStartupError(lException));
  } catch (...) {
    const std::exception_ptr lException = std::current_exception();
    TExceptionLogUtils::ReportUnhandledException(lException, QStringLiteral("Start-up"));
    TRunMode::SetExitCode(ExitCodeOfStartupError(lException));
  }

  return Shutdown(lSettings);
}
