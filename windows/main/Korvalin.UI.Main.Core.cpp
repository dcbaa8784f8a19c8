/*
 * Carries a run from creation to closing around three shared objects: the scan roots, the
 * presenter manager over them and the global settings. FormCreate has to run first, because the
 * command line, the progress line and the view refreshes all read what it sets up; Dispose takes
 * the same objects down again. Settings changes come in through a subscription, are moved to the
 * main thread by ConfigChanged and end in RefreshViews. Errors caught while the command line is
 * handled are shown and passed to TCommandLineHandler::NoteFailure, so that startup still reaches
 * its closing calls. Callbacks that may outlive the core reach it through fSelf, a shared atomic
 * pointer that Dispose sets to null.
 */
#include "windows/main/Korvalin.UI.Main.Core.h"

#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/columns/Qiv.Enumerators.Interfaces.Columns.h"
#include "core/composition/Qiv.Help.Interfaces.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.Product.h"
#include "core/files/Qiv.ZipUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionHandler.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/threading/Qiv.GlobalResource.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/ThreadPool.h"
#include "expressions/Qiv.Expressions.h"
#include "fileops/Qiv.FileOperations.WorkItem.h"
#include "model/Korvalin.Interfaces.h"
#include "model/Korvalin.PostScanActions.Interfaces.h"
#include "model/Korvalin.ScanErrors.h"
#include "platform/Platform.FileNames.h"
#include "presenters/framework/Qiv.VizoZorerEvorizizuz.PresenterManager.h"
#include "scanning/Korvalin.Root.h"
#include "scanning/Qiv.Roots.List.h"
#include "settings/Korvalin.Options.h"
#include "startup/Korvalin.CommandLineHandler.h"
#include "windows/main/Korvalin.UI.Main.DriveList.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// Without an application object the answer is false, so ConfigChanged then queues its work instead
// of doing it on the spot.
bool OnMainThread()
{
  return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Without settings the run counts as one with a user interface. The value is read anew at each
// call, so a change of NOGUI during the run counts from the next question on.
bool NoGui()
{
  const TGlobalOptions* lSettings = MainSettings();
  return lSettings && lSettings->NOGUI();
}

} // namespace

// The registrations are only stored here; nothing is made from them before FormCreate. fSelf lives
// on the heap on its own, so a callback holding a copy can still read it after the core is gone.
TMainFormCore::TMainFormCore(TMainPresenterRegistrations pPresenters)
    : fPresenterRegistrations(std::move(pPresenters))
    , fSelf(std::make_shared<std::atomic<TMainFormCore*>>(this))
{
}

// FormCreate also uses this answer to decide whether the run catches interrupts and shows
// progress. After the first Dispose it is false, whatever the settings say.
bool TMainFormCore::NeedsEventLoop() const
{
  return !fDisposed.load() && (TQIVCommonGlobalOptions::SilentMode() || NoGui());
}

bool TMainFormCore::IsPresenterVisible(const TPresenterID& pPresenterID)
{
  (void)pPresenterID;
  // No view is on screen without a form; NOGUI hides every view of a form as well.
  return false;
}

// Null before FormCreate has made the manager and again once Dispose has let it go, so callers
// have to check the result.
Ref<IHierarchicalElement> TMainFormCore::CurrentNode() const
{
  return fPresenterManager ? fPresenterManager->GetCurrentHierarchicalObject() : nullptr;
}

// Needs fPresenterManager and fRoots to be set, as each Create function receives both through the
// context. An entry without a Create function, or one whose function returns null, is passed over
// without an error.
void TMainFormCore::CreatePresenters()
{
  // Asked once, so that the whole list is judged by the same value.
  const bool lNoGui = NoGui();
  const TMainPresenterContext lContext{fPresenterManager, fRoots};
  for (const TMainPresenterRegistration& lEntry : fPresenterRegistrations) {
    if (lEntry.NeedsUserInterface && lNoGui)
      continue;
    const Ref<IElementPresenter> lPresenter = lEntry.Create ? lEntry.Create(lContext) : nullptr;
    if (!lPresenter)
      continue;
    fPresenterManager->RegisterPresenter(lEntry.Id, lPresenter, lEntry.AutoRefresh);
    // The scan tree's presenter is also kept in a field because HandleCommandLine hands it to the
    // command-line handler. It stays null if no such entry was created.
    if (lEntry.Id == PresenterIDScantree)
      fDirectoryTreePresenter = lPresenter;
  }
}

// The order matters: the roots are resolved before the presenters, whose context copies the
// reference, and the settings are subscribed to before the command line, whose switches may change
// them.
void TMainFormCore::FormCreate()
{
  // The arguments are redacted before they are joined into one text, because a switch such as
  // /PASSWORD carries a value that must not reach the log.
  TDebug::Log(QStringLiteral("Creating main form. Command Line: ") +
              TApplicationHelper::GetCommandLineArguments(TLogRedaction::RedactArguments(ProgramArguments())));
  // String conditions made from now on also check sub-folder paths and unwanted folder
  // matches.
  SetSubFolderPathCheckMode(2);
  fScanPathsGivenOnStartup = false;
  fPresenterManager = Make<TVizoZorerEvorizizuzPresenterManager>(this);
  fRoots = TQivGlobalContainer::Resolve<IScanRoots>();
  CreatePresenters();

  ApplyGlobalOptions();
  if (TGlobalOptions* lSettings = MainSettings()) {
    // The callback captures the shared pointer and not the core itself, so a notification that
    // arrives after Dispose finds null and does nothing.
    const std::shared_ptr<std::atomic<TMainFormCore*>> lSelf = fSelf;
    fSettingsChangeCookie = lSettings->OnChange().Add([lSelf](TObject*, TUpdateLevel pLevel) {
      if (TMainFormCore* lCore = lSelf->load())
        lCore->ConfigChanged(pLevel);
    });
  }
  HandleCommandLine();
  // Counted after the command line, since that is where paths given as switches become roots. A
  // run without a path keeps false and gets no progress line.
  fScanPathsGivenOnStartup = fRoots && fRoots->GetCount() > 0;
  // The command line may already have ended the run; then there is nothing left to interrupt or to
  // show.
  if (NeedsEventLoop() && !TApplicationHelper::Terminated()) {
    TApplicationHelper::SetInterruptProcedure(&TMainFormCore::Interrupted);
    // Remembers that the handler was installed: Dispose removes it, and reports stopped scans,
    // only if this is set.
    fInterruptsCaught = true;
    if (fScanPathsGivenOnStartup)
      StartScanProgress();
  }
}

// Static, and limited to process-wide state, so it needs no core to be alive.
void TMainFormCore::Interrupted(int pSignal)
{
  TDebug::Log(QStringLiteral("Main form: interrupted by signal ") + QString::number(pSignal));
  // The signal is recorded before the run is told to end, so that Dispose can ask for it. A run in
  // a loop records none, because an interrupt is its regular end.
  if (!TCustomRoot::LoopSwitchGiven())
    TRunMode::SetEndedBySignal(pSignal);
  // A file operation under way is cancelled, not waited for to its end.
  TFileOperationWorkItem::CancelRunningOperations();
  TApplicationHelper::Terminate();
}

// Negative input counts as zero. Minutes get a leading zero only behind an hour: 75 gives "1:15",
// 3599 gives "59:59" and 3725 gives "1:02:05".
QString TMainFormCore::ElapsedText(int64_t pSeconds)
{
  const int64_t lSeconds = std::max<int64_t>(0, pSeconds);
  // A template used for both minutes and seconds: arg returns a new string and leaves this one
  // unchanged.
  const QString lTwoDigits = QStringLiteral("%1");
  const QString lTail = lTwoDigits.arg(lSeconds % 60, 2, 10, QLatin1Char('0'));
  return lSeconds >= 3600 ? QString::number(lSeconds / 3600) + QLatin1Char(':') +
                                lTwoDigits.arg(lSeconds / 60 % 60, 2, 10, QLatin1Char('0')) + QLatin1Char(':') + lTail
                          : QString::number(lSeconds / 60) + QLatin1Char(':') + lTail;
}

// Each number is raised to at least zero before it is formatted. Milliseconds are cut down to
// whole seconds, not rounded: 59999 shows as "0:59".
QString TMainFormCore::ScanProgressText(int64_t pFolders, int64_t pFiles, int64_t pSize, int64_t pElapsedMs)
{
  const QString lElapsed = ElapsedText(std::max<int64_t>(0, pElapsedMs) / 1000);
  return FormatNumbered(ResStr("Scanning: {0} folders, {1} files, {2}, {3}"),
                        {FormatFloatWithSeparators(double(std::max<int64_t>(0, pFolders)), 0),
                         FormatFloatWithSeparators(double(std::max<int64_t>(0, pFiles)), 0),
                         TSizeFormat::Create(suAuto, 1, iuSizeValues).Format(std::max<int64_t>(0, pSize)), lElapsed});
}

// If standard error is not a terminal, no timer is made at all, so redirected output holds no
// progress lines.
void TMainFormCore::StartScanProgress()
{
  if (!TConsole::IsErrorOnTerminal())
    return;
  fProgressTimer = std::make_unique<QTimer>();
  fProgressTimer->setInterval(cProgressIntervalMs);
  // The timer is also the context object of the connection, so destroying it in StopScanProgress
  // ends the connection, and the captured core is not called afterwards.
  QObject::connect(fProgressTimer.get(), &QTimer::timeout, fProgressTimer.get(), [this] { UpdateScanProgress(false); });
  fProgressTimer->start();
  // The scans have just been started: the line appears at once, however short they are.
  UpdateScanProgress(true);
}

// Called with true only from StartScanProgress, which forces the first line even if no scan is
// active any more; the timer passes false and lets the line go once nothing runs.
void TMainFormCore::UpdateScanProgress(bool pScansStarted)
{
  const Ref<IEnumerable<Ref<IHierarchicalRoot>>> lList = Supports<IEnumerable<Ref<IHierarchicalRoot>>>(fRoots);
  if (!pScansStarted && TDSMCustomRoots::ActiveScans(lList) == 0) {
    // Done, or between the scans of a loop: no line until a scan runs again.
    if (fProgressShown)
      TConsole::ClearProgress();
    // Resetting the flag also makes the next line restart the clock, so in a loop the shown time
    // starts again from zero after a pause between scans.
    fProgressShown = false;
    return;
  }
  // The totals cover all roots of the list, including those whose scan has already ended, so the
  // numbers do not drop when one of several scans finishes.
  int64_t lFolders = 0, lFiles = 0, lSize = 0;
  if (lList) {
    const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = lList->GetEnumerator();
    while (lRoots->MoveNext()) {
      const Ref<IHierarchicalRoot> lRoot = lRoots->GetCurrent();
      // A root that has no root folder yet adds nothing to the totals.
      if (const Ref<IHierarchicalElement> lFolder = lRoot ? lRoot->GetRootFolder() : nullptr) {
        // A negative value is taken as zero, so that one root cannot lower the sum of the others.
        lFolders += std::max<int64_t>(0, lFolder->GetPlainValue(Own(vt_Folders)));
        lFiles += std::max<int64_t>(0, lFolder->GetPlainValue(Own(vt_Files)));
        lSize += std::max<int64_t>(0, lFolder->GetSize());
      }
    }
  }
  // The clock starts when the line appears and not at every redraw; otherwise the time shown would
  // stay at zero.
  if (!fProgressShown)
    fProgressClock.start();
  fProgressShown = true;
  TConsole::ShowProgress(ScanProgressText(lFolders, lFiles, lSize, fProgressClock.elapsed()));
}

// May be called at any time, also twice or without a start. The timer goes first, so that no tick
// can draw the line again after it was cleared.
void TMainFormCore::StopScanProgress()
{
  if (fProgressTimer)
    fProgressTimer->stop();
  fProgressTimer.reset();
  if (fProgressShown)
    TConsole::ClearProgress();
  fProgressShown = false;
}

// The settings file comes first, so that the switches handled after it act on the settings it
// brought. A run that is already terminated skips everything, the closing calls included.
void TMainFormCore::HandleCommandLine()
{
  if (TApplicationHelper::Terminated())
    return;
  const QStringList lParams = TGlobalOptions::CommandLine();
  TGlobalOptions* lSettings = MainSettings();

  // OPTIONS: another settings file, or a settings archive holding one.
  const QString lOptions = TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("OPTIONS"), lParams);
  if (!lOptions.isEmpty()) {
    try {
      TExceptionHandler::HandleDefaultExceptions(
          [&] {
            // Only the ending of the name decides, in any case: "Setup.XML" is read directly,
            // while "setup.zip" or a name without an extension is opened as an archive.
            QString lFile = lOptions;
            // A settings archive: its settings file is read from a folder of its own,
            // removed afterwards.
            QTemporaryDir lFolder;
            if (!lFile.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive)) {
              if (!lFolder.isValid())
                throw EOSError(ResStr("No temporary folder for the settings archive"), 82);
              ExtractFileFromZip(lFile, lOptions, lFolder.path(), QStringLiteral("GlobalOptions.xml"), false);
            }
            // Has to happen inside this block, because lFolder deletes its content when it goes
            // out of scope.
            LoadOptionsFile(lFile);
          },
          QString(), mlError);
    } catch (const Exception& lError) {
      // An error here ends only this step: the other switches are still handled, with the settings
      // as they stand.
      TDialog::ShowError(lError, QString(), true);
      TCommandLineHandler::NoteFailure(std::current_exception());
    }
  }

  // Opened only now, because LoadOptionsFile brackets its own changes through ApplyGlobalOptions.
  // The matching EndUpdate follows the catch below, so it is reached after an error as well.
  if (lSettings)
    lSettings->BeginUpdate();
  // Keeps an error until the update is closed and the registration ended; it is shown only then.
  std::exception_ptr lError;
  Ref<IParentAction> lEndHandler;
  TQivGlobalContainer::TryResolve(lEndHandler);
  try {
    // Help does not end the handling; the switches after it are still carried out.
    if (TCommandLineHandler::AsksForHelp(lParams))
      ShowHelp();
    // USERFILTER: only the items of one owner (a name or a pattern).
    if (lSettings && TQivCommandLineParser::FindSwitch(QStringLiteral("USERFILTER"), lParams)) {
      const QString lOwner =
          TQivCommandLineParser::FindParameterAfterSwitch(QStringLiteral("USERFILTER"), lParams, 1, false);
      // A star or question mark anywhere turns the owner into a pattern: "back*" is matched, while
      // "backup" has to be equal.
      const bool lPattern = lOwner.contains(QLatin1Char('*')) || lOwner.contains(QLatin1Char('?'));
      const Ref<IExpression> lCondition = Make<TStringExpression>(
          TStringExpressionParameters::Create(lOwner, lPattern ? TStringOperator::Matches : TStringOperator::Equals,
                                              TViewTypeHelper::ToMetaData(vt_Owner), false, false, false));
      // Joined with the expression already set, so an item has to meet both the existing filter
      // and the owner condition.
      lSettings->SetExpression(lSettings->Expression()->AndWith(lCondition));
      lSettings->SetGroupUsers(true);
      lSettings->SetHideEmptyFolders(true);
    }
    // EXPORTDRIVELIST (or EXPORTDRIVESLIST) with a file: the drive list, without dialogs.
    QString lDriveList = TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("EXPORTDRIVELIST"), lParams);
    // The second spelling is looked up only if the first gave no path; with both on the command
    // line, only the first one's file is written.
    if (lDriveList.isEmpty())
      lDriveList = TQivCommandLineParser::FindPathAfterSwitch(QStringLiteral("EXPORTDRIVESLIST"), lParams);
    if (!lDriveList.isEmpty()) {
      // Silent mode also makes NeedsEventLoop true, so such a run catches interrupts even without
      // NOGUI.
      TQIVCommonGlobalOptions::SetSilentMode(true);
      SaveDriveList(lDriveList);
    }
    TCommandLineHandler::TWindow lWindow;
    lWindow.PresenterManager = fPresenterManager;
    lWindow.Roots = fRoots;
    lWindow.DirectoryTreePresenter = fDirectoryTreePresenter;
    lWindow.HideOptionsAction = [this] { fOptionsHidden = true; };
    // A scan that ends while the command line still starts others does not end the run.
    if (lEndHandler)
      lEndHandler->HoldRunEnd();
    TCommandLineHandler::HandleCommandLineSwitches(lParams, lWindow);
    TCommandLineHandler::ProcessCommandlineTasks(fRoots);
  } catch (...) {
    // Catches everything, so that a failing switch cannot leave the settings in their update state
    // or the registration open.
    lError = std::current_exception();
  }
  if (lSettings)
    lSettings->EndUpdate();
  TGlobalResourceReferences::Instance()->EndRegistration();
  if (lError) {
    try {
      // Thrown again only to get at the message; NoteFailure receives the stored original.
      std::rethrow_exception(lError);
    } catch (const std::exception& lException) {
      TDialog::ShowError(lException, QString(), true);
      TCommandLineHandler::NoteFailure(lError);
    }
  }
  TCommandLineHandler::FinalizeCommandLineOptions(fRoots);
  // Comes after the final options, so that a run whose scans have already ended is not ended while
  // they are still being completed.
  if (lEndHandler)
    lEndHandler->ReleaseRunEnd(fRoots);
}

// Text starts after 28 characters: two spaces, the 24 of the switch column and two more. A switch
// of exactly 24 characters, such as "/EMAIL ADDRESS[;ADDRESS]", still shares its line; "/SQLITE
// FILE, /INDEXFILE FILE" with 29 gets a line of its own.
QString TMainFormCore::UsageText(const char* pUsageLine, std::initializer_list<TUsageLine> pSwitches)
{
  // The switch in a column of its own; a longer switch text puts its words on the next
  // line, so that every line stays short.
  constexpr int cSwitchWidth = 24;
  QString lText = ResStr(pUsageLine) + QLatin1Char('\n');
  for (const auto& [lSwitch, lWhat] : pSwitches) {
    // The switch is taken as it is, without ResStr, because users have to type it exactly so; only
    // the explanations go through the resource lookup.
    const QString lName = QString::fromUtf8(lSwitch);
    if (lName.size() > cSwitchWidth)
      lText += QStringLiteral("  ") + lName + QLatin1Char('\n');
    // The negative width aligns the switch to the left. An empty switch, or one already printed
    // above, leaves the column blank.
    lText += QStringLiteral("  %1  %2\n")
                 .arg(lName.size() > cSwitchWidth ? QString() : lName, -cSwitchWidth)
                 .arg(ResStr(lWhat));
  }
  return lText;
}

// The pairs are printed in this order. A pair with an empty switch continues the explanation above
// it, so it has to stay directly behind the pair it belongs to.
QString TMainFormCore::CommandLineUsage()
{
  // Switch and what it does, as the README's "Command line" and "Runs without a window"
  // name them.
  return UsageText("Usage: korvalin /SCAN PATH... /NOGUI [switches]",
                   {
                       {"/SCAN PATH...", "scans the paths (or those a .txt or .csv file lists)"},
                       {"PATH", "a path to scan as well (a scan file is opened)"},
                       {"/NOGUI", "runs without a window"},
                       {"/CSV FILE", "writes a CSV report"},
                       {"/TEXT FILE, /SAVE FILE", "writes a text report (a .csv name writes CSV)"},
                       {"/XML FILE", "writes an XML scan file (or by the file's type)"},
                       {"/SQLITE FILE, /INDEXFILE FILE", "writes a snapshot (or by the file's type)"},
                       {"/HTML FILE.html", "writes the expandable HTML report"},
                       {"/EXCEL FILE.xlsx", "writes an Excel report"},
                       {"/PDF FILE", "writes a PDF report"},
                       {"/PRINT", "prints the report on the default printer"},
                       {"/DATE", "adds \"_yyyy-MM-dd_hh-nn-ss\" to export file names"},
                       {"/OPEN FILE.xml", "reads a scan file instead of scanning"},
                       {"/COMPARE FILE.xml", "compares each scan with an earlier scan file"},
                       {"/NOUNITS", "writes sizes as plain numbers of bytes"},
                       {"/NOHEADERS", "leaves the report header out"},
                       {"/EXPAND N", "how deep reports go (levels, or a size: \"500 MB\")"},
                       {"/TITLE TEXT", "names the scans"},
                       {"/FILTER PATTERNS", "scans only what the patterns match"},
                       {"/EXCLUDE PATTERNS", "leaves out what the patterns match"},
                       {"/LOOP", "scans again after each scan until interrupted"},
                       {"/USECOLUMNS \"Name,Size\"", "exactly those columns, in that order"},
                       {"/SORTBY COLUMN", "orders the report's rows by that column"},
                       {"/EMAIL ADDRESS[;ADDRESS]", "mails the report of each scan over SMTP"},
                       {"/SUBJECT TEXT", "the subject of that mail"},
                       {"/ATTACH [FILE]", "attaches the file, or alone the reports of the run"},
                       {"/SENDMAPIMAIL", "hands a mail to the mail program (xdg-email)"},
                       {"/EMAILTO ADDRESS", "the recipient of that mail"},
                       {"/EMAILSUBJECT TEXT", "its subject"},
                       {"/EMAILFORMAT TEXT|HTML", "its format"},
                       {"/EMAILCONTENTFILE FILE", "the file that holds its text"},
                       {"/EMAILATTACHMENT FILE", "a file it attaches"},
                       {"/EXPORTDRIVELIST FILE", "writes the drives of the mount table"},
                       {"/EXPORTDRIVESLIST FILE", "the same"},
                       {"/EMPTYRECYCLEBIN", "empties the user's trash"},
                       {"/CREATESNAPSHOT", "says that volume snapshots are not supported"},
                       {"/USERNAME NAME", "the user name for remote scan targets"},
                       {"/PASSWORD PASSWORD", "its password: all local users read it in /proc"},
                       {"", "while the program runs (prefer /ENCRYPTEDPASSWORD"},
                       {"", "or a stored login); it is never printed or logged"},
                       {"/ENCRYPTEDPASSWORD TEXT", "the password encrypted with CommandLinePassPhrase"},
                       {"-NAME VALUE, /NAME VALUE", "sets the published setting NAME for this run"},
                       {"/DEBUGLOG [FILE], /DEBUGMODE", "writes a debug log"},
                       {"/SEARCH", "the file search, its reports and file operations"},
                       {"", "(korvalin /SEARCH /? lists their switches)"},
                       {"/Search:Start", "opens the file search and starts it"},
                       {"/HELP, /?, --help, -h", "prints this text and the online help's address"},
                   });
}

void TMainFormCore::ShowHelp()
{
  Ref<IQivHelp> lHelp;
  // The conditions are tried from left to right: a registered help, then its topic, then its
  // contents. The first display that succeeds returns; the console text follows only if none did.
  if (TQivGlobalContainer::IsRegistered<IQivHelp>() && TQivGlobalContainer::TryResolve(lHelp) &&
      (lHelp->ShowHelpContext(cCommandLineHelpContext) || lHelp->ShowHelpContents()))
    return;
  // No window shows it: the run says where the help is.
  const QString lAddress =
      TProductInfo::HelpPage() + QStringLiteral("?contextid=") + QString::number(cCommandLineHelpContext);
  TDebug::Log(QStringLiteral("Help asked for on the command line (help context ") +
              QString::number(cCommandLineHelpContext) + QStringLiteral("): ") + lAddress);
  TConsole::Write(CommandLineUsage() + ResStr("Help") + QStringLiteral(": ") + lAddress + QLatin1Char('\n'));
}

void TMainFormCore::SaveDriveList(const QString& pPath)
{
  Ref<IElementPresenter> lPresenter;
  Ref<ISimpleFileExportable> lExportable;
  // lExportable stays null if there is no such presenter or it cannot export itself; both cases
  // lead to the mount table below.
  if (fPresenterManager && fPresenterManager->TryGetPresenter(PresenterIDScansList, lPresenter))
    lExportable = Supports<ISimpleFileExportable>(lPresenter);
  TGlobalOptions* lSettings = MainSettings();
  // Matters only for the export from the mount table: the "Used" column is added if the user's
  // visible drive list columns contain it.
  const bool lWithUsed = lSettings && TMetaDataHelper::IsIn(TShellColumns::CreateCustomId(cDriveListUsedSizePid),
                                                            lSettings->VisibleDriveListCustomColumns());
  // The view's export fails the same way as the one from the mount table: shown, and
  // noted as the run's failure.
  try {
    if (lExportable)
      lExportable->SaveToFile(pPath);
    else
      TDriveListExport::SaveToFile(pPath, TDriveListExport::ReadDrives(), lSettings ? lSettings->Media() : nullptr,
                                   TDriveListExport::DefaultColumns(lWithUsed));
    TDebug::Log(QStringLiteral("The drive list was exported to ") + pPath);
  } catch (const Exception& lError) {
    // Names the file ahead of the reason. Other exception types pass through to the caller;
    // HandleCommandLine catches them there and notes the failure.
    TDialog::ShowError(QString(), ResStr("An error occurred while exporting to file: ") + pPath +
                                      QStringLiteral("\r\n") + lError.Message());
    TCommandLineHandler::NoteFailure(std::current_exception());
  }
}

// The settings object reads from the file it is named after, so the name is switched for the read
// and put back afterwards; the given file does not become the run's usual settings file.
void TMainFormCore::LoadOptionsFile(const QString& pPath)
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  if (!TFile::Exists(pPath)) {
    TDialog::ShowError(QString(), ResStr("The specified options file was not found.") + QStringLiteral("\r\n\r\n") +
                                      Format(QStringLiteral("%s: %s"), {ResStr("Path"), pPath}));
    // The method returns normally here, so the caller sees no exception, and the failure has to be
    // noted on the spot.
    TCommandLineHandler::NoteFailure(2);
    return;
  }
  const QString lUsual = lSettings->XMLFileName();
  lSettings->SetXMLFileName(pPath);
  try {
    lSettings->ReadOptions(true);
  } catch (...) {
    // A failed read must restore the name too. The error then goes on to the caller, and the
    // settings are not applied.
    lSettings->SetXMLFileName(lUsual);
    throw;
  }
  lSettings->SetXMLFileName(lUsual);
  // Applied only after the usual name is back, so whatever reacts to the change already sees that
  // name.
  ApplyGlobalOptions();
}

void TMainFormCore::ApplyGlobalOptions()
{
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  lSettings->BeginUpdate();
  try {
    // Called directly, because FormCreate applies the settings before it subscribes, when no
    // notification would arrive yet.
    ConfigChanged(ualConfigChanged);
    // A view type without a value column is no view type of the window.
    if (lSettings->ViewType() == vt_Name || lSettings->ViewType() == vt_DisplayPath)
      lSettings->SetViewType(vt_Size);
  } catch (...) {
    // The update is closed on both ways out, as each BeginUpdate needs its EndUpdate.
    lSettings->EndUpdate();
    throw;
  }
  lSettings->EndUpdate();
}

// Works in two passes when called from another thread: the first only queues, the second runs on
// the main thread and makes the checks below.
void TMainFormCore::ConfigChanged(TUpdateLevel pUpdateLevel)
{
  if (!OnMainThread()) {
    const std::shared_ptr<std::atomic<TMainFormCore*>> lSelf = fSelf;
    // Goes through fSelf, since the core may be disposed before the queued call runs; the call is
    // then dropped.
    QueueOnMainThread([lSelf, pUpdateLevel] {
      if (TMainFormCore* lCore = lSelf->load())
        lCore->ConfigChanged(pUpdateLevel);
    });
    return;
  }
  // Checked after the change of thread, because the run may have ended while the call was waiting
  // in the queue.
  if (fDisposed.load() || TApplicationHelper::Terminated())
    return;
  // The level decides only about the log entry; the refresh below runs for every level.
  if (pUpdateLevel == ualFull || pUpdateLevel == ualConfigChanged)
    if (const Ref<IHierarchicalElement> lCurrent = CurrentNode())
      TDebug::Log(QStringLiteral("Performing full update of main form. Current folder: ") + lCurrent->GetFullPath());
  RefreshViews(pUpdateLevel);
}

// The manager is null before FormCreate and after Dispose, and a refresh is then simply left out.
void TMainFormCore::RefreshViews(TUpdateLevel pUpdateLevel)
{
  if (NoGui() || !fPresenterManager)
    return;
  fPresenterManager->Refresh(pUpdateLevel);
}

void TMainFormCore::WaitForNonInterruptibleWork(int pWaitStepMs)
{
  // Only looks at the pool: a window closed after the pools ended (at the program's end)
  // has nothing left to wait for, and must not ask for a pool that is gone.
  const Ref<IWorkerThreadPool> lPool = TWorkerPool::ExistingGlobalInstance();
  if (!lPool)
    return;
  // Looks again whenever a non-interruptible item ends or leaves the pool, or something is
  // handed to the main thread; the step bounds each wait. The ends of other items (the row
  // jobs of an export that runs meanwhile) do not wake it.
  TMainThreadWait lWait(TWorkItemEnds::NonInterruptible);
  // There is no upper limit for the whole wait: the loop goes on as long as such work is in the
  // pool.
  while (lPool->ContainsWorkItem<INonInterruptable>()) {
    TApplicationHelper::ProcessMessagesKeepQuit();
    // The deadline is set anew in each round, so the step limits a single wait and not their sum.
    lWait.Wait(std::chrono::steady_clock::now() + std::chrono::milliseconds(pWaitStepMs));
  }
  // One more pass after the loop, for what the last item handed to the main thread just before it
  // ended.
  TApplicationHelper::ProcessMessagesKeepQuit();
}

// Has to run before the list of roots is disposed, since it reads each root's state, name and
// errors.
void TMainFormCore::ReportStoppedScans()
{
  if (!fRoots)
    return;
  const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = fRoots->GetEnumerator();
  while (lRoots->MoveNext()) {
    const Ref<IHierarchicalRoot> lRoot = lRoots->GetCurrent();
    // A root whose scan had already ended is not reported, as its tree is complete.
    if (!lRoot || !IsActiveRootState(lRoot->GetState()))
      continue;
    // Stopped as Stop stops it: the folders it had not read get their not-scanned mark
    // before the roots are closed (a closed root's folders get none).
    if (const Ref<ITerminatable> lStop = Supports<ITerminatable>(lRoot))
      lStop->Terminate();
    // Counts only unread items marked as cancelled; a folder left unread for another reason, such
    // as missing access rights, is not included. With a count of zero the second sentence is left
    // out.
    int64_t lNotScanned = 0;
    if (const Ref<IScanErrorProvider> lErrors = Supports<IScanErrorProvider>(lRoot))
      for (const Ref<IHierarchicalObject>& lItem : ItemsLeftUnread(lErrors->GetErrors()))
        if (lItem->GetPlainValue(Own(vt_ErrorCode)) == ERROR_CANCELLED)
          ++lNotScanned;
    QString lText = FormatNumbered(
        ResStr("The scan of \"{0}\" was stopped and is incomplete; the reports of this run do not hold it."),
        {lRoot->ToString()});
    if (lNotScanned > 0)
      lText += QLatin1Char(' ') +
               FormatNumbered(ResStr("Folders not scanned: {0}."), {FormatFloatWithSeparators(double(lNotScanned), 0)});
    TDebug::Log(lText);
    TConsole::WriteError(lText);
  }
}

// Waits first, then cuts the links to the settings, saves the paths, and lets go of the presenters
// and then the roots. Steps that may happen only once depend on lFirst.
void TMainFormCore::Dispose()
{
  TDebug::Log(QStringLiteral("TMainForm.Dispose"));
  // exchange returns the old value, so exactly one call sees itself as the first. The flag is set
  // before the wait, which handles messages: a settings change arriving meanwhile returns early in
  // ConfigChanged.
  const bool lFirst = !fDisposed.exchange(true);
  StopScanProgress();
  WaitForNonInterruptibleWork();
  // Zero means that nothing is subscribed, either because FormCreate did not get that far or
  // because an earlier call already removed it.
  if (fSettingsChangeCookie != 0) {
    if (TGlobalOptions* lSettings = MainSettings())
      lSettings->OnChange().Remove(fSettingsChangeCookie);
    fSettingsChangeCookie = 0;
  }
  // From here on, notifications and queued calls that still hold the shared pointer do nothing.
  fSelf->store(nullptr);
  // The paths are read while the roots still exist, and only if the settings ask for the last
  // paths at startup. Silent runs leave the stored list alone, so a scripted export does not
  // replace what the user had open.
  if (lFirst && fPresenterManager && MainSettings() && MainSettings()->StartupBehaviour() == sbLastPaths &&
      !TQIVCommonGlobalOptions::SilentMode() && fRoots) {
    QStringList lPaths;
    const Ref<IEnumerator<Ref<IHierarchicalRoot>>> lRoots = fRoots->GetEnumerator();
    while (lRoots->MoveNext())
      lPaths.append(lRoots->GetCurrent()->GetPath());
    MainSettings()->SetStartupPathsPaths(lPaths);
  }
  // The presenters go first: they observe the roots and hold nodes of their trees (the
  // current folder, notifications not yet handled), and a node let go after its root holds
  // the root no more.
  if (const Ref<IDisposable> lManager = Supports<IDisposable>(fPresenterManager))
    lManager->Dispose();
  fDirectoryTreePresenter = nullptr;
  fPresenterManager = nullptr;
  // Only for a run that a recorded signal ended; a loop ended by an interrupt records none and
  // names no scans here.
  if (lFirst && fInterruptsCaught && TRunMode::EndingSignal() != 0)
    ReportStoppedScans();
  // The list terminates, removes and disposes its roots.
  if (fRoots && lFirst)
    if (const Ref<IDisposable> lList = Supports<IDisposable>(fRoots))
      lList->Dispose();
  // Removed last, so that a signal arriving during the wait above still goes to Interrupted.
  if (fInterruptsCaught)
    TApplicationHelper::SetInterruptProcedure({});
  fInterruptsCaught = false;
}
