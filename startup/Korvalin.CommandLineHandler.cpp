/*
 * Turns the arguments of the process into changed settings, post-scan actions, a list of paths to
 * scan and an exit code. HandleCommandLineSwitches runs the registered commands, refuses malformed
 * lines and then walks the arguments with a cursor that each handler moves on.
 * ProcessCommandlineTasks scans the gathered paths, and FinalizeCommandLineOptions decides whether
 * the run ends and drops the handler and the roots, so the three have to run in this order. They
 * share one static state. An export switch adds an action for the scans to come and, after an
 * opened scan file, also writes its report at once.
 */
#include "startup/Korvalin.CommandLineHandler.h"

#include "classification/Qiv.FileFilters.h"
#include "classification/Qiv.PatternMatchingEx.h"
#include "core/base/Qiv.Format.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/base/Qiv.StringUtils.h"
#include "core/composition/Qiv.ServiceLocator.h"
#include "core/diagnostics/Qiv.LogRedaction.h"
#include "core/diagnostics/Qiv.RunMode.h"
#include "core/files/Qiv.IO.Files.h"
#include "core/files/Qiv.PathUtils.h"
#include "core/logging/Qiv.CommandLineParser.h"
#include "core/logging/Qiv.Console.h"
#include "core/logging/Qiv.Debug.h"
#include "core/logging/Qiv.Dialogs.h"
#include "core/logging/Qiv.ExceptionHandler.h"
#include "core/logging/Qiv.ExceptionLog.h"
#include "core/system/Qiv.ApplicationHelper.h"
#include "core/system/Qiv.ShadowCopy.h"
#include "core/threading/Qiv.SysUtils.h"
#include "core/threading/Qiv.ThreadUtils.h"
#include "core/threading/Qiv.Threading.h"
#include "enumerators/Qiv.Enumerators.SQLite.h"
#include "enumerators/Qiv.IO.Directory.h"
#include "enumerators/Qiv.Security.User.h"
#include "expressions/Qiv.Expressions.h"
#include "expressions/Qiv.PatternMatchingEx.Expressions.h"
#include "platform/Platform.Errors.h"
#include "platform/Platform.FileSystem.h"
#include "platform/Platform.Trash.h"
#include "postscan/Qiv.PostScanActions.h"
#include "presenters/directorytree/Qiv.VizoZorerEvorizizuz.Presenter.DirectoryTree.h"
#include "reports/drawn/Qiv.Hierarchical.Exporting.Email.h"
#include "reports/text/Qiv.Hierarchical.Exporting.MediaOptions.h"
#include "reports/text/Qiv.Mail.Mapi.h"
#include "scanfiles/Korvalin.XML.Parser.h"
#include "scanning/Qiv.Roots.List.h"
#include "settings/Korvalin.Options.UITypes.h"
#include "settings/Korvalin.Options.h"
#include "sizetree/Korvalin.KeptFiles.h"
#include "startup/Qiv.CommandLineParser.GlobalOptions.h"

#include <QCoreApplication>
#include <QLocale>
#include <QThread>
#include <algorithm>

namespace {

// ---- The state of the process's command line ---------------------------------------------

struct TState
{
  // Resolved anew by HandleCommandLineSwitches and null again after FinalizeCommandLineOptions.
  // Between the two it gathers the actions, the recursion level, the extra views and the
  // attachments that the switches ask for.
  Ref<IParentAction> PostScanHandler;
  // The media asked for. An export switch enters its medium even when its file name is refused
  // afterwards, because a set that is not empty is what makes UpdateSilentFlag turn the run
  // silent.
  TMediaTypes ExportMediaTypes;
  QString ReportTitle;
  // Only gathered while the arguments are walked and scanned later by ProcessCommandlineTasks, so
  // that a switch standing behind a path still applies to its scan.
  QStringList PathsToScan;
  bool UseColumns = false;
  // Set when a scan file has been read and again for each path scanned by ProcessCommandlineTasks,
  // so the last root wins.
  Ref<IHierarchicalRoot> OpenedRoot;
  // Set by /OPEN alone. A scan file given as a free argument leaves it false, which is why
  // FinalizeCommandLineOptions has a test of its own for a run without a window.
  bool ScanFileOpened = false;
  // The root an opened scan file's -COMPARE compared (the opened root or the shown one).
  Ref<IHierarchicalRoot> ComparedRoot;
  // The code of a failure noted before the run was known to be unattended (a later
  // export switch makes it silent).
  int PendingExitCode = 0;
};

TState& State()
{
  // Made on first use, so the order in which the static objects of the program are initialised
  // does not matter.
  static TState lState;
  return lState;
}

// The cursor of one loop and what the loop keeps beside it.
struct TLoop
{
  // The parameters and the window are held by reference. A callback that can run after the loop
  // must therefore copy what it needs and not keep the TLoop.
  const QStringList& Params;
  const TCommandLineHandler::TWindow& Window;
  // Index 0 is the program's own name, so the walk begins at 1.
  int i = 1;
  // Set by /ATTACH without a file; it takes effect for the switches that stand behind it.
  bool AttachAll = false;
  QString SheetName{};
  QString Subject{};
  // Also the mark that /EMAIL was met: EmailSwitch stores "?" when no address was given, so that
  // the text is not empty after the first one.
  QString MailAddress{};
  // Worked out by PrepareExpand before the walk, so that /OPEN can use it even when /EXPAND stands
  // further on.
  TRecursionLevel Level{};
  // The argument after the cursor (empty at the end).
  QString Next() const { return Params.value(i + 1); }
  bool HasNext() const { return i + 1 < Params.size(); }
};

const TShellColumnId& DirLevelColumn()
{
  static const TShellColumnId cColumn = TViewTypeHelper::ToMetaData(vt_DirLevel);
  return cColumn;
}

// pValue is counted in the unit of the column: a number of folder levels for vt_DirLevel, bytes
// for vt_Size.
TRecursionLevel LevelOf(const TShellColumnId& pColumn, double pValue)
{
  return TRecursionLevel::Create(pColumn, pValue, false, THierarchicalObjectTypes{htFolder, htFileCollection}, nullptr);
}

TGlobalOptions& Settings()
{
  // Throws instead of returning null, so the handlers can use the reference without a test. Code
  // that may run without settings asks MainSettings() itself.
  TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    throw EInvalidOperation(QStringLiteral("The command line is handled before the settings exist"));
  return *lSettings;
}

// The list of roots groups its scans as the settings say (the command line, or a scan file
// of grouped scans that was read, switches grouping on); nothing without main settings.
void ApplyScanGroupingToRoots(const Ref<IScanRoots>& pRoots)
{
  const TGlobalOptions* lSettings = MainSettings();
  if (!lSettings)
    return;
  // A list of another class yields null from the cast and is left as it is. The setter is called
  // only on a real difference.
  if (const Ref<TDSMCustomRoots> lList = Ref<TDSMCustomRoots>(dynamic_cast<TDSMCustomRoots*>(pRoots.get())))
    if (lList->GroupScans() != lSettings->GroupScans())
      lList->SetGroupScans(lSettings->GroupScans());
}

Ref<TMediaSettings> Medium(TMediaType pMediaType)
{
  return Settings().Media()->GetItem(pMediaType);
}

// The eleven media, cmScreen to cmSQLite.
const QList<TMediaType>& AllMedia()
{
  static const QList<TMediaType> cMedia{cmScreen, cmExcel, cmText,    cmPrinter, cmHTML,  cmCSV,
                                        cmXML,    cmMail,  cmTouchUI, cmPDF,     cmSQLite};
  return cMedia;
}

bool StartsWithIndicator(const QString& pArgument)
{
  return pArgument.startsWith(QLatin1Char('-')) || pArgument.startsWith(QLatin1Char('/'));
}

// Whether pArgument is the switch pName (written without indicator): "-NAME" always,
// "/NAME" when nothing exists at that absolute path.
bool IsSwitch(const QString& pArgument, QStringView pName)
{
  // The lengths must agree, so "/EXPAND" is not taken for "/EXPANDABLEREPORT" or the reverse.
  if (pArgument.size() != pName.size() + 1 || !StartsWithIndicator(pArgument) ||
      !SameText(QStringView(pArgument).mid(1), pName))
    return false;
  // On a system whose paths begin with "/", a folder "/DATE" that exists turns the argument
  // "/DATE" into a path, while "-DATE" stays the switch.
  return pArgument.front() == QLatin1Char('-') || !PathExists(pArgument, TItemKind::Any, TFollowLinks::No);
}

bool AnyOf(const QString& pArgument, std::initializer_list<const char16_t*> pNames)
{
  for (const char16_t* lName : pNames)
    if (IsSwitch(pArgument, QStringView(lName)))
      return true;
  return false;
}

// Whether the switch stands anywhere on the command line.
bool OnCommandLine(const QStringList& pParams, const char* pName)
{
  // Looks at the whole line and not only at what the cursor has passed. That is how /DATE, /EMAIL
  // and /CREATESNAPSHOT influence switches that stand in front of them.
  for (int i = 1; i < pParams.size(); ++i)
    if (IsSwitch(pParams.at(i), QString::fromLatin1(pName)))
      return true;
  return false;
}

// The argument after the first occurrence of the switch (empty when none follows).
QString ValueAfter(const QStringList& pParams, const char* pName)
{
  // The bound leaves out the last argument as a candidate, since nothing follows it. The result
  // may itself be a switch, so callers that accept an optional value have to test it.
  for (int i = 1; i + 1 < pParams.size(); ++i)
    if (IsSwitch(pParams.at(i), QString::fromLatin1(pName)))
      return pParams.at(i + 1);
  return QString();
}

QString RemoveEnclosingQuotes(const QString& pText)
{
  // The length test keeps a lone double quote, which both begins and ends the text, from being
  // read as a pair.
  if (pText.size() >= 2 && pText.startsWith(QLatin1Char('"')) && pText.endsWith(QLatin1Char('"')))
    return pText.mid(1, pText.size() - 2);
  return pText;
}

QString Expanded(const QString& pText)
{
  return TSystem::ExpandEnvironmentStrings(pText);
}

// A path as the command line gives it, without enclosing double quotes, expanded, with a
// relative local path taken against the working folder; addresses ("sqlite:", "ssh://"),
// Windows forms and shell names ("::{...}") stay as they are.
QString CommandLinePath(const QString& pText)
{
  // The quotes go first and variables are expanded afterwards, so quotes that come out of a
  // variable's value stay in the path.
  const QString lPath = Expanded(RemoveEnclosingQuotes(pText));
  // A snapshot address names its file as a path does, and so do a mailbox file's
  // ("outlook:" without "//") and a virtual disk's ("vdisk:").
  const QString lSnapshot = TSQLiteEnumerator::ProtocolPrefix();
  const QString lMailbox = QStringLiteral("outlook:");
  const QString lDisk = QStringLiteral("vdisk:");
  qsizetype lPrefix = lPath.startsWith(lSnapshot, Qt::CaseInsensitive) ? lSnapshot.size() : 0;
  if (lPath.startsWith(lMailbox, Qt::CaseInsensitive) && !QStringView(lPath).sliced(lMailbox.size()).startsWith(u"//"))
    lPrefix = lMailbox.size();
  if (lPath.startsWith(lDisk, Qt::CaseInsensitive))
    lPrefix = lDisk.size();
  // Only the part behind the prefix is treated as a file name. In the working folder "/home/u",
  // "vdisk:disk.img" has a prefix of 6 characters and becomes "vdisk:/home/u/disk.img".
  const QString lFile = lPath.mid(lPrefix);
  // An empty text is returned unchanged, since combining it with the working folder would turn a
  // missing argument into a real folder.
  if (lFile.isEmpty() || TPath::IsRooted(lFile) || lFile.startsWith(QStringLiteral("::")))
    return lPath;
  return lPath.left(lPrefix) + TPath::Combine(TPath::GetCurrentDir(), lFile);
}

// A path to scan as the command line gives it (after /SCAN, a line of a path list, a free
// argument, the default scan): the command line's path with a shortcut taken to its target.
// The one step every path to scan takes before it is gathered and scanned.
QString ScanPath(const QString& pText)
{
  return TPath::ResolveShortCut(CommandLinePath(pText));
}

bool IsHelpSwitch(const QString& pArgument)
{
  const QStringList& lNames = TCommandLineHandler::HelpSwitches();
  return std::any_of(lNames.cbegin(), lNames.cend(),
                     [&pArgument](const QString& pName) { return IsSwitch(pArgument, pName); });
}

void ShowError(const QString& pTitle, const QString& pMessage)
{
  TDialog::ShowError(pTitle, pMessage);
}

void UpdateSilentFlag(const TLoop& pLoop)
{
  // The present value is part of the expression, so this can switch silent mode on but not off
  // again. HandleArgument calls it after an argument was handled, which means that dialogs shown
  // before the first export switch still appear in a run that turns silent later.
  const bool lSilent =
      TQIVCommonGlobalOptions::SilentMode() || !State().ExportMediaTypes.IsEmpty() || !pLoop.MailAddress.isEmpty();
  TQIVCommonGlobalOptions::SetSilentMode(lSilent);
}

bool IsAttachable(TMediaType pMediaType)
{
  // For the other media, such as HTML, plain text and the printer, AddExport leaves
  // CheckAttachments out even when its caller asks for an attachment.
  return pMediaType == cmExcel || pMediaType == cmPDF || pMediaType == cmXML || pMediaType == cmSQLite ||
         pMediaType == cmCSV;
}

// The exporter of a medium is built into this program (or registered by a unit that
// builds it): the registration the export helper resolves for it.
bool ExporterAvailable(TMediaType pMediaType)
{
  // Three exporters are looked up under the name of their format and the printer's under its
  // command line name. The media without a case are reported as present without a lookup, so a new
  // exporter that can be left out of a build needs a case here.
  switch (pMediaType) {
  case cmExcel: return TQivGlobalContainer::IsRegistered<IExportMaster>(QStringLiteral("xlsx"));
  case cmPDF: return TQivGlobalContainer::IsRegistered<IExportMaster>(QStringLiteral("pdf"));
  case cmHTML: return TQivGlobalContainer::IsRegistered<IExportMaster>(QStringLiteral("html"));
  case cmPrinter:
    return TQivGlobalContainer::IsRegistered<IExportMaster>(TMediaTypeHelper::ToCommandLineName(cmPrinter));
  default: return true;
  }
}

void AppendAction(const Ref<IPostScanAction>& pAction)
{
  // The list is read into a local, extended and set back as a whole. The actions therefore stand
  // in the order of their switches.
  TPostScanActions lActions = State().PostScanHandler->PostScanActions();
  lActions.append(pAction);
  State().PostScanHandler->SetPostScanActions(lActions);
}

bool HasRoots(const TLoop& pLoop)
{
  // Guards the exports that run at once: after an /OPEN that produced no root there is nothing to
  // write.
  return pLoop.Window.Roots && pLoop.Window.Roots->GetCount() > 0;
}

// An unattended run in which a switch, its value or a file it names was refused before
// the scans start: nothing is scanned and the run ends with the failure's code.
bool RefusedUnattendedRun()
{
  return TRunMode::Unattended() && TRunMode::ExitCode() != 0;
}

// The folder an immediate export writes: the top folder of the opened root's group root.
Ref<IHierarchicalElement> OpenedFolder()
{
  // Still null when /OPEN only queued a snapshot for scanning, or when the scan file is being read
  // in the background.
  const Ref<IHierarchicalRoot> lRoot = State().OpenedRoot;
  if (!lRoot)
    return nullptr;
  // In a grouped file each scan hangs below a common root, and GetParentOrSelf climbs to it, so
  // the report covers all the scans and not only the one that was opened.
  if (const Ref<IKorvalinRoot> lKorvalinRoot = Supports<IKorvalinRoot>(lRoot))
    if (const Ref<IKorvalinRoot> lGroup = lKorvalinRoot->GetParentOrSelf())
      return lGroup->GetRootFolder();
  return lRoot->GetRootFolder();
}

void NoteExportResult(const TExportResult& pResult)
{
  // Passes the failure on as the exit code only; no message is shown from here.
  if (!pResult.Succeeded())
    TCommandLineHandler::NoteFailure(pResult.Error);
}

// A report of the opened scan file asked for after its -COMPARE holds the comparison's
// result: pExport runs on the main thread once a comparison that reads a tree of its own
// (a folder, a snapshot) has ended, before the end of that scan ends the run; at once when
// no comparison runs.
void AfterOpenedComparison(const TLoop& pLoop, std::function<void()> pExport)
{
  const Ref<IParentAction>& lHandler = State().PostScanHandler;
  // ComparedRoot is set by CompareSwitch, so a report switch that stands in front of /COMPARE runs
  // immediately and shows the state before the comparison.
  if (!lHandler || !State().ComparedRoot) {
    pExport();
    return;
  }
  // Queued before the end of the run, which the handler asks for after this has run.
  lHandler->AfterComparison(State().ComparedRoot, Ref<IInterface>(pLoop.Window.Roots), [pExport] {
    // The callback can arrive on another thread, so the export is handed to the main thread unless
    // it is there already.
    if (IsMainThread())
      pExport();
    else
      QueueOnMainThread(pExport);
  });
}

// An export switch met after /OPEN: the export runs now (no scan follows), or at the end
// of the comparison asked for before it.
void ExportAtOnce(const TLoop& pLoop, TMediaType pMediaType, const QString& pFileName,
                  const Ref<IPostScanAction>& pAction)
{
  const Ref<IHierarchicalElement> lFolder = OpenedFolder();
  if (!lFolder)
    return;
  const Ref<IElementPresenterManager> lManager = pLoop.Window.PresenterManager;
  // pLoop is captured by reference only for the call made right away. The inner callback holds
  // copies of the file name and of the writer, because it can run after the loop and its TLoop
  // have gone.
  const auto lExport = [&pLoop, pFileName](std::function<TExportResult()> pWrite) {
    AfterOpenedComparison(pLoop, [pFileName, pWrite] {
      TDebug::Log(QStringLiteral("Command line: exporting the opened scan file at once to ") + pFileName);
      NoteExportResult(pWrite());
    });
  };
  // These two are written from the folder without a recursion level, unlike the media below.
  if (pMediaType == cmXML || pMediaType == cmSQLite) {
    lExport([=] { return TQivExportHelper::PerformExport(lFolder, pFileName, pMediaType, lManager); });
    return;
  }
  // The level comes from the action just made, so that an immediate report has the same depth as
  // one written after a scan; the medium's own level serves when there is no action.
  const TRecursionLevel lLevel = pAction ? pAction->GetRecursionlevel() : Medium(pMediaType)->RecursionLevel();
  if (pMediaType == cmExcel) {
    // The presenters are collected now and copied into the settings, so a report that waits for a
    // comparison uses the set that was valid when the switch was met.
    const TExportPresenters lPresenters =
        TQivExportHelper::GetPresentersSorted(Medium(cmExcel)->PresenterIDs(), lManager);
    TExportSettings lSettings = TExportSettings::Create(lFolder, lLevel, lPresenters, false, QString());
    lSettings.SheetName = pLoop.SheetName;
    lExport([=] { return TQivExportHelper::PerformExport(lFolder, pFileName, cmExcel, lSettings); });
    return;
  }
  if (pMediaType == cmPrinter) {
    TExportPresenters lPresenters;
    if (pLoop.Window.DirectoryTreePresenter)
      lPresenters.append(Ref<IInterface>(pLoop.Window.DirectoryTreePresenter));
    // The printer gets the folder of the opened root itself and not that of the group, together
    // with the directory tree of the window and no file name.
    Ref<IHierarchicalElement> lOwnFolder = State().OpenedRoot ? State().OpenedRoot->GetRootFolder() : lFolder;
    const TExportSettings lSettings = TExportSettings::Create(lOwnFolder, lLevel, lPresenters, false, QString());
    lExport([=] { return TQivExportHelper::PerformExport(lOwnFolder, QString(), cmPrinter, lSettings); });
    return;
  }
  lExport([=] { return TQivExportHelper::PerformExport(lFolder, pFileName, pMediaType, lManager, lLevel); });
}

// The common road of the export switches: the medium, the action, the immediate export.
void AddExport(TLoop& pLoop, TMediaType pMediaType, const QString& pFileName, bool pAttach)
{
  QString lFileName = pFileName;
  // The action and the immediate export below both use lFileName as it stands after this call, so
  // the two agree on the file.
  if (pAttach && IsAttachable(pMediaType))
    State().PostScanHandler->CheckAttachments(lFileName, pMediaType, pLoop.AttachAll);
  const Ref<IPostScanAction> lAction = Make<TFileExportPostScanAction>(
      pMediaType, lFileName, pLoop.Window.PresenterManager, Medium(pMediaType)->PresenterIDs(),
      pMediaType == cmExcel ? pLoop.SheetName : QString());
  AppendAction(lAction);
  // The action has been added in either case. The immediate export comes on top of it, and only
  // when a root from /OPEN is there to be written.
  if (State().ScanFileOpened && HasRoots(pLoop))
    ExportAtOnce(pLoop, pMediaType, lFileName, lAction);
}

// A medium whose exporter this program does not have: said clearly, and an unattended run
// fails. True when the medium is available.
bool RequireExporter(TMediaType pMediaType, const QString& pSwitch)
{
  // A caller that gets false makes no action. The switches that ask have entered their medium
  // before, so the run stays silent and ends with the failure's code instead of waiting in a
  // window.
  if (ExporterAvailable(pMediaType))
    return true;
  ShowError(QString(), Format(ResStr("The command line option %s is not available: this version has no exporter for "
                                     "%s."),
                              {pSwitch, TMediaTypeHelper::GetCaption(pMediaType)}));
  TCommandLineHandler::NoteFailure(1);
  return false;
}

// Compares a root with a scan file, folder or snapshot (each taken as what it holds); a
// failure is shown and noted.
void CompareForCommandLine(const Ref<IHierarchicalRoot>& pRoot, const QString& pFileName, const Ref<IInterface>& pRoots)
{
  QString lError;
  bool lCompared = false;
  try {
    // There are three outcomes. An exception is shown and its code noted; false comes with a text
    // or gets a general one below; true adds the columns of changes. The function serves both an
    // opened file, where it is called directly, and later scans, where the post-scan action calls
    // it.
    lCompared = TKVXMLCompareReader::CompareWithFile(pRoot, pFileName, Supports<IScanRoots>(pRoots), &lError);
  } catch (const std::exception& lException) {
    TDialog::ShowError(lException, QString(), true);
    TCommandLineHandler::NoteFailure(std::current_exception());
    return;
  }
  if (lCompared) {
    // As after a comparison in the window: where the settings show changes in columns,
    // the columns of changes join the details view, and so the reports that use its
    // columns.
    TKVXMLCompareReader::ShowSizeChangesAfterCompare();
    return;
  }
  if (lError.isEmpty())
    lError = Format(ResStr("The scan file %s could not be compared with the scan."), {pFileName});
  ShowError(QString(), lError);
  TCommandLineHandler::NoteFailure(1);
}

// ---- The registered commands --------------------------------------------------------------

// A column name that a switch gave and no column has, with the switch it came with.
QString UnknownColumnMessage(const QString& pName, const QString& pSwitch)
{
  return Format(ResStr("Unknown Column \"%s\"."), {pName}) + QLatin1Char(' ') +
         Format(ResStr("The command line parameter %s was not applied."), {pSwitch});
}

// The column names of a "/USECOLUMNS" value: separated by commas, a name may stand in
// double quotes (and then hold commas); blanks around a name are dropped, empty names
// skipped.
QStringList SplitColumnNames(const QString& pValue)
{
  QStringList lNames;
  QString lName;
  bool lQuoted = false;
  // Ends the current name. It runs at each comma outside quotes and once more after the last
  // character, since no comma closes the final name.
  const auto lTake = [&] {
    if (const QString lTrimmed = lName.trimmed(); !lTrimmed.isEmpty())
      lNames.append(lTrimmed);
    lName.clear();
  };
  // The value Name,"Size, MB",,Files gives three names: Name, then Size, MB with its comma kept,
  // then Files; the empty one is skipped. The quotes themselves are dropped, and one that is not
  // closed makes the rest of the text a single name.
  for (const QChar lChar : pValue) {
    if (lChar == QLatin1Char('"'))
      lQuoted = !lQuoted;
    else if (lChar == QLatin1Char(',') && !lQuoted)
      lTake();
    else
      lName.append(lChar);
  }
  lTake();
  return lNames;
}

// "USECOLUMNS": the screen shows exactly the listed columns (ShowColumns).
void UseColumnsCommand(const Ref<ICommandLineItem>& pItem)
{
  // Runs when HandleCommandLineSwitches fires tmCreate, which is before the walk. When the cursor
  // reaches /USECOLUMNS later, only the details list is updated and the columns are marked for the
  // exports.
  if (TCommandLineHandler::ShowColumns(pItem->GetValue(), QStringLiteral("/USECOLUMNS")))
    TDebug::Log(QStringLiteral("Command line: the columns shown are ") + pItem->GetValue());
}

std::function<QList<TMountEntry>()>& TrashMounts()
{
  // An empty function stands for the drives that ListDrives reports; SetTrashMounts puts another
  // source in its place.
  static std::function<QList<TMountEntry>()> lSource;
  return lSource;
}

// "EMPTYRECYCLEBIN": empties the user's trash folders, at home and on every volume.
void EmptyRecycleBinCommand(const Ref<ICommandLineItem>&)
{
  const TEmptyTrashResult lResult = EmptyTrash(TrashMounts() ? TrashMounts()() : ListDrives());
  TDebug::Log(QStringLiteral("Command line: the trash was emptied, items removed: ") +
              QString::number(lResult.RemovedItems));
  if (lResult.Error == 0)
    return;
  // The error arrives as an errno value and is converted, so the message and the exit code both
  // use Windows numbers, like ERROR_BAD_ARGUMENTS elsewhere in the file.
  const uint32_t lCode = WindowsErrorFromErrno(lResult.Error);
  ShowError(ResStr("The trash could not be emptied."),
            Format(QStringLiteral("%s \"%s\": %s"), {ResStr("Path"), lResult.FailedPath, SysErrorMessage(lCode)}));
  TCommandLineHandler::NoteFailure(int(lCode));
}

// ---- The switch rows ---------------------------------------------------------------------

// "/EXPAND": the level built before the loop; the number of arguments it takes.
int ExpandArguments(const TLoop& pLoop)
{
  // A full level means that PrepareExpand found no value, so only the switch itself is passed and
  // the argument behind it, often a path or another switch, gets its own turn. Otherwise "/EXPAND
  // 3" moves the cursor by 2.
  return pLoop.Level.IsFull() ? 1 : 2;
}

void PrepareExpand(TLoop& pLoop)
{
  // Without /EXPAND the level stays at 0 and the handler is not told to use it.
  pLoop.Level = LevelOf(DirLevelColumn(), 0);
  if (!OnCommandLine(pLoop.Params, "EXPAND"))
    return;
  State().PostScanHandler->SetUseRecursionlevel(true);
  const QString lValue = ValueAfter(pLoop.Params, "EXPAND");
  bool lIsNumber = false;
  // A plain number is a count of levels: "/EXPAND 3" opens three. Text that is not a number, such
  // as "10GB", is tried as a size next, and the level is then measured by vt_Size.
  const int lLevels = lValue.toInt(&lIsNumber);
  if (lIsNumber) {
    pLoop.Level = LevelOf(DirLevelColumn(), lLevels);
    return;
  }
  try {
    // StrToSize reports text that is no size by throwing EConvertError. It is swallowed here
    // because a missing value is allowed and is sorted out below.
    pLoop.Level = LevelOf(TViewTypeHelper::ToMetaData(vt_Size), double(StrToSize(lValue, true)));
    return;
  } catch (const EConvertError&) {
  }
  // No value, a switch or a path after it: a full expand. Any other text is refused before
  // anything is scanned.
  const bool lNoValue = lValue.isEmpty() || TQivCommandLineParser::IsSwitchArgument(lValue) ||
                        lValue.startsWith(QLatin1Char('-')) ||
                        PathExists(CommandLinePath(lValue), TItemKind::Any, TFollowLinks::No);
  // "/EXPAND /home/u" ends up with a full expand when that path exists, while "/EXPAND abc" with
  // nothing of that name is refused. The level is set to full in both cases.
  if (!lNoValue) {
    ShowError(QString(), Format(ResStr("The value \"%s\" of the command line parameter %s is neither a number of "
                                       "levels nor a size."),
                                {lValue, QStringLiteral("/EXPAND")}));
    TCommandLineHandler::NoteFailure(ERROR_BAD_ARGUMENTS);
  }
  TDebug::Log(QStringLiteral("Unexpected value after /EXPAND: ") + lValue +
              QStringLiteral(". Doing a full expand instead."));
  // The largest 32-bit signed number serves as a depth that no folder tree reaches.
  pLoop.Level = LevelOf(DirLevelColumn(), 2147483647);
}

void AddFilter(const Ref<IPatterns>& pPatterns)
{
  const Ref<IExpression> lCondition = PatternsToExpression(pPatterns.get());
  // Each call narrows the filter, since a file has to meet the old condition and the new one.
  // HandleCommandLineSwitches begins with an empty TExpressionAnd when the line holds such a
  // switch, so only the conditions of the line are joined.
  Ref<IExpression> lFilter = Settings().Expression()->AndWith(lCondition);
  if (const Ref<IMultiExpression> lMulti = Supports<IMultiExpression>(lFilter))
    lMulti->Optimize(false);
  Settings().SetExpression(lFilter);
}

// The first pattern of pPatterns that does not parse (a regular expression that does not
// compile) with the reason; empty when each of them parses.
QString PatternThatDoesNotParse(const Ref<IPatterns>& pPatterns)
{
  for (const Ref<IEnumerator<Ref<IPattern>>> lPatterns = pPatterns->GetEnumerator(); lPatterns->MoveNext();) {
    const Ref<IPattern> lPattern = lPatterns->GetCurrent();
    // A pattern that does not offer IValidate counts as one that parses. The search stops at the
    // first bad one, so the message names a single pattern.
    if (const Ref<IValidate> lCheck = Supports<IValidate>(lPattern); lCheck && !lCheck->IsValid())
      return Format(QStringLiteral("\"%s\": %s"), {lPattern->GetPattern(), lCheck->ErrorMessage()});
  }
  return QString();
}

// "/FILTER" and "/EXCLUDE": the value's patterns join the scan filter. A pattern that does
// not parse refuses the switch (nothing is filtered, and an unattended run is not scanned).
void FilterSwitch(TLoop& pLoop, bool pInclude)
{
  const QString lSwitch = pLoop.Params.at(pLoop.i);
  const QString lValue = pLoop.Next();
  // The cursor moves before the check, so a refused switch is passed over together with its value
  // and the value is not read as a path afterwards.
  pLoop.i += 2;
  // The two texts of CreateFor are what to include and what to exclude; the one that does not
  // apply stays empty.
  const Ref<IPatterns> lPatterns =
      pInclude ? TPatternList::CreateFor(lValue, QString()) : TPatternList::CreateFor(QString(), lValue);
  if (const QString lError = PatternThatDoesNotParse(lPatterns); !lError.isEmpty()) {
    ShowError(QString(), Format(ResStr("The value \"%s\" of the command line parameter %s holds a pattern that "
                                       "does not parse: %s"),
                                {lValue, lSwitch, lError}));
    TCommandLineHandler::NoteFailure(1);
    return;
  }
  AddFilter(lPatterns);
}

// Makes a snapshot of the volume that holds pPath through the provider that can make one; a
// failure is shown with its reason and fails the run.
void CreateSnapshotOf(const QString& pPath)
{
  Ref<IShadowCopyProvider> lProvider;
  QString lReason;
  // lReason is filled for the message when no provider fits, so the user reads why this path
  // cannot be snapshotted.
  if (!TShadowCopyProviderFactory::TryGetShadowCopyProvider(pPath, TShadowCopyInterface::Creator, lProvider, lReason)) {
    ShowError(ResStr("Failed to create snapshot."), pPath + QStringLiteral(": ") + lReason);
    TCommandLineHandler::NoteFailure(1);
    return;
  }
  try {
    const Ref<IShadowCopy> lCopy = Supports<IShadowCopyCreator>(lProvider)->CreateShadowCopy(pPath);
    // Both callers switch silent mode on before they come here, so success is reported in a silent
    // run.
    TDialog::Show(ResStr("Snapshot created."),
                  pPath + QStringLiteral(": ") + ResStr("The snapshot can be read at %1.").arg(lCopy->GetPath()),
                  dtInformation, TQivDialogButtons{dbOk}, drOk);
  } catch (const ECreateShadowCopyException& lError) {
    ShowError(ResStr("Failed to create snapshot."), lError.Message());
    TCommandLineHandler::NoteFailure(1);
  }
}

void ScanSwitch(TLoop& pLoop)
{
  if (!pLoop.HasNext()) {
    ++pLoop.i;
    return;
  }
  const QString lFirst = CommandLinePath(pLoop.Next());
  // An existing .txt or .csv file as the first value is a list of paths and not something to scan.
  // It uses up exactly two arguments; paths behind it are handled as free arguments.
  if (TFile::Exists(lFirst) && TFile::HasAnyExtension(lFirst, {QStringLiteral(".txt"), QStringLiteral(".csv")})) {
    try {
      State().PathsToScan.append(TCommandLineHandler::ReadScanPathList(lFirst));
    } catch (const Exception& lError) {
      // A list that cannot be read is shown and noted, and the walk goes on with the next
      // argument.
      ShowError(QString(), Format(QStringLiteral("%s \"%s\": %s"), {ResStr("Path"), lFirst, lError.Message()}));
      TCommandLineHandler::NoteFailure(std::current_exception());
    }
    pLoop.i += 2;
    return;
  }
  ++pLoop.i;
  // Takes every path up to the next switch, so "/SCAN /a /b /TEXT r.txt" queues /a and /b. An
  // argument that begins with "-" ends the paths even when it is no known switch.
  while (pLoop.i < pLoop.Params.size() && !TQivCommandLineParser::IsSwitchArgument(pLoop.Params.at(pLoop.i)) &&
         !(pLoop.Params.at(pLoop.i).startsWith(QLatin1Char('-')))) {
    const QString lPath = ScanPath(pLoop.Params.at(pLoop.i));
    if (!lPath.isEmpty()) {
      // The folders a run scans are snapshotted too when it asks for snapshots: the switch
      // is not passed over for them in silence.
      if (OnCommandLine(pLoop.Params, "CREATESNAPSHOT")) {
        TQIVCommonGlobalOptions::SetSilentMode(true);
        CreateSnapshotOf(lPath);
      }
      State().PathsToScan.append(lPath);
    }
    ++pLoop.i;
  }
}

void OpenSwitch(TLoop& pLoop)
{
  if (!pLoop.HasNext()) {
    ++pLoop.i;
    return;
  }
  // Three cases follow. A file with the content of a snapshot is queued under its address and
  // scanned. A snapshot name without a file is queued as well, so that ProcessCommandlineTasks
  // reports it as missing. Anything else is read as a scan file here and now, with the level that
  // PrepareExpand found.
  const QString lFile = CommandLinePath(pLoop.Next());
  // A snapshot is known by its content: /XML and /SQLITE write one under any name but
  // ".xml" and ".zip".
  if (const QString lSnapshot = TSQLiteEnumerator::AddressOfDatabaseFile(lFile); !lSnapshot.isEmpty())
    State().PathsToScan.append(lSnapshot);
  else if (TFileFilterHelper::GetFileType(lFile) == ffSQLite && !TFile::Exists(lFile))
    State().PathsToScan.append(lFile);
  else if (const Ref<IHierarchicalRoot> lRoot = TCommandLineHandler::LoadFromXMLFile(
               lFile, pLoop.Level, pLoop.Window, TCommandLineHandler::IsLoneScanFileCommandLine(pLoop.Params)))
    State().OpenedRoot = lRoot;
  // Also set when a snapshot was only queued. FinalizeCommandLineOptions therefore looks at the
  // number of active scans too before it ends a silent run.
  State().ScanFileOpened = true;
  pLoop.i += 2;
}

// "/INDEXFILE", "/SQLITE" and "/XML": the medium follows the file's type.
void ScanFileSwitch(TLoop& pLoop)
{
  const QString lSwitch = pLoop.Params.at(pLoop.i);
  ++pLoop.i;
  QString lFile = TCommandLineHandler::CheckFileName(pLoop.Params, pLoop.i, true);
  // The default for names whose type is neither XML nor ZIP, and for a missing name.
  TMediaType lMedium = cmSQLite;
  if (!lFile.isEmpty()) {
    const TFileFilter lType = TFileFilterHelper::GetFileType(lFile);
    if (lType == ffXml || lType == ffxmlZippedSave) {
      lMedium = cmXML;
    } else if (lType == ffZip) {
      lMedium = cmXML;
      // "report.zip" loses its last 4 characters and becomes "report.xml.zip".
      lFile = lFile.left(lFile.size() - 4) + QStringLiteral(".xml.zip");
    }
  }
  (void)lSwitch;
  State().ExportMediaTypes.Include(lMedium);
  AddExport(pLoop, lMedium, lFile, true);
}

// The export switches whose action needs a file name or a mail to carry it.
void FileExportSwitch(TLoop& pLoop, TMediaType pMediaType, bool pAttach)
{
  const QString lSwitch = pLoop.Params.at(pLoop.i);
  // Entered before the name is checked: even an export that is refused makes the run silent, so
  // that a script is not left with a window waiting for input.
  State().ExportMediaTypes.Include(pMediaType);
  ++pLoop.i;
  const QString lFile = TCommandLineHandler::CheckFileName(pLoop.Params, pLoop.i, true);
  // With /EMAIL anywhere on the line a report needs no file of its own, since the mail can carry
  // it. Without both there is nothing to write, and CheckFileName has already shown the error.
  if (lFile.isEmpty() && !OnCommandLine(pLoop.Params, "EMAIL"))
    return;
  if (!RequireExporter(pMediaType, lSwitch))
    return;
  AddExport(pLoop, pMediaType, lFile, pAttach);
}

void ExcelSwitch(TLoop& pLoop)
{
  const QString lSwitch = pLoop.Params.at(pLoop.i);
  State().ExportMediaTypes.Include(cmExcel);
  ++pLoop.i;
  const QString lDefault = Settings().DefaultExcelExportFileW();
  // The last argument asks for an error only when there is no default file, because with one a
  // bare /EXCEL is complete.
  QString lFile = TCommandLineHandler::CheckFileName(pLoop.Params, pLoop.i, lDefault.isEmpty());
  if (lFile.isEmpty())
    lFile = lDefault;
  if (lFile.isEmpty() && !OnCommandLine(pLoop.Params, "EMAIL"))
    return;
  // Looks ahead on the line, so /SHEETNAME works behind /EXCEL too. A name that the walk has
  // already met is kept.
  if (pLoop.SheetName.isEmpty())
    pLoop.SheetName = ValueAfter(pLoop.Params, "SHEETNAME");
  if (!RequireExporter(cmExcel, lSwitch))
    return;
  AddExport(pLoop, cmExcel, lFile, true);
}

void TextSwitch(TLoop& pLoop)
{
  ++pLoop.i;
  const QString lFile = TCommandLineHandler::CheckFileName(pLoop.Params, pLoop.i, true);
  // /TEXT and /SAVE choose the medium by the file's type: "list.csv" is written as CSV and may be
  // attached to a mail, other names are written as plain text and are not.
  const bool lCsv = !lFile.isEmpty() && TFileFilterHelper::GetFileType(lFile) == ffCsv;
  const TMediaType lMedium = lCsv ? cmCSV : cmText;
  // Asked for also without a file, as the other export switches are: the run is silent.
  State().ExportMediaTypes.Include(lMedium);
  if (lFile.isEmpty() && !OnCommandLine(pLoop.Params, "EMAIL"))
    return;
  AddExport(pLoop, lMedium, lFile, lCsv);
}

void ViewSwitch(TLoop& pLoop, const QUuid& pPresenterID)
{
  ++pLoop.i;
  // The file is optional here, so its absence is no error. With a file the view is exported on its
  // own; without one it joins the views that accompany the main report.
  const QString lFile = TCommandLineHandler::CheckFileName(pLoop.Params, pLoop.i, false);
  const Ref<IParentAction>& lHandler = State().PostScanHandler;
  if (!lFile.isEmpty()) {
    if (pLoop.AttachAll)
      lHandler->AddAttachment(lFile);
    AppendAction(Make<TCustomPresenterPostScanAction>(lFile, pPresenterID, pLoop.Window.PresenterManager));
  } else {
    QList<QUuid> lViews = lHandler->ViewTypesToIncludeWithMaster();
    // A view asked for twice is listed once.
    if (!lViews.contains(pPresenterID))
      lViews.append(pPresenterID);
    lHandler->SetViewTypesToIncludeWithMaster(lViews);
    lHandler->SetUseViewTypes(true);
  }
  TQIVCommonGlobalOptions::SetSilentMode(true);
  if (!lFile.isEmpty() && State().ScanFileOpened && HasRoots(pLoop)) {
    // Stays null when the window has no manager or does not know the view, and is passed on like
    // that.
    Ref<IElementPresenter> lPresenter;
    if (pLoop.Window.PresenterManager)
      pLoop.Window.PresenterManager->TryGetPresenter(pPresenterID, lPresenter);
    // The folder is worked out now, as the capture is made, and not when the callback runs; a
    // change of OpenedRoot in between does not redirect the export.
    AfterOpenedComparison(pLoop, [lFolder = OpenedFolder(), lFile, lPresenter] {
      // The callback can run long after the switch was handled, with no handler of this file
      // around it, so errors are caught, shown and noted inside.
      try {
        NoteExportResult(TQivExportHelper::PerformExport(lFolder, lFile, ffUndefined, lPresenter));
      } catch (const Exception& lError) {
        TDialog::ShowError(lError, QString(), true);
        TCommandLineHandler::NoteFailure(std::current_exception());
      }
    });
  }
}

void CompareSwitch(TLoop& pLoop)
{
  if (!pLoop.HasNext()) {
    ++pLoop.i;
    return;
  }
  const QString lFile = CommandLinePath(pLoop.Next());
  pLoop.i += 2;
  TVisibleChangesAfterCompare lAdjust = Settings().CompareAdjustView();
  // Added to the changes already chosen in the settings, not put in their place.
  lAdjust.Include(cacGrowthInTree);
  Settings().SetCompareAdjustView(lAdjust);
  // The action compares the scans still to come; the block below deals with a scan file that is
  // open already.
  AppendAction(Make<TComparePostScanAction>(lFile, &CompareForCommandLine, Ref<IInterface>(pLoop.Window.Roots)));
  if (State().ScanFileOpened && HasRoots(pLoop)) {
    Ref<IHierarchicalRoot> lRoot = State().OpenedRoot;
    // The root shown in the window goes before the opened one, as the comparison should meet what
    // the user sees.
    if (pLoop.Window.PresenterManager)
      if (const Ref<IHierarchicalElement> lCurrent = pLoop.Window.PresenterManager->GetCurrentHierarchicalObject())
        lRoot = lCurrent->GetRoot();
    // Set before the comparison starts, because AfterOpenedComparison uses it to decide whether a
    // report switch further on has to wait.
    State().ComparedRoot = lRoot;
    CompareForCommandLine(lRoot, lFile, Ref<IInterface>(pLoop.Window.Roots));
    // The shown element is asked for again, since the comparison may have changed it.
    Ref<IHierarchicalElement> lShown = OpenedFolder();
    if (pLoop.Window.PresenterManager)
      if (const Ref<IHierarchicalElement> lCurrent = pLoop.Window.PresenterManager->GetCurrentHierarchicalObject())
        lShown = lCurrent;
    TCommandLineHandler::ExpandDirectoryTree(pLoop.Window, lShown, State().PostScanHandler->Recursionlevel());
  }
}

void EmailSwitch(TLoop& pLoop)
{
  State().ExportMediaTypes.Include(cmMail);
  // Read before the address is stored below; a second /EMAIL is refused, but its arguments still
  // have to be stepped over.
  const bool lFirst = pLoop.MailAddress.isEmpty();
  if (!lFirst) {
    ShowError(QString(), Format(ResStr("The command line option %s is allowed only once. You may however specify "
                                       "multiple values separated by semicolon."),
                                {QStringLiteral("/EMAIL")}));
    TCommandLineHandler::NoteFailure(1);
  } else {
    pLoop.MailAddress = Expanded(pLoop.Next());
    if (pLoop.MailAddress.isEmpty())
      pLoop.MailAddress = QStringLiteral("?");
  }
  pLoop.i += 2;
  // /TEXT or /HTML directly behind the address names the format of the mail and is used up here.
  // Left to the walk, it would start an export of its own.
  if (pLoop.i < pLoop.Params.size() && AnyOf(pLoop.Params.at(pLoop.i), {u"TEXT", u"HTML"})) {
    if (lFirst) {
      IMail* lMail = Settings().Mail();
      lMail->SetFormat(AnyOf(pLoop.Params.at(pLoop.i), {u"TEXT"}) ? mfText : mfHtml);
      Settings().SetMail(lMail); // the exports read the format from the published settings
    }
    ++pLoop.i;
  }
  if (!lFirst)
    return;
  // /SUBJECT may stand on either side of /EMAIL: what the walk has met already goes first,
  // otherwise the line is searched.
  const QString lSubject = pLoop.Subject.isEmpty() ? ValueAfter(pLoop.Params, "SUBJECT") : pLoop.Subject;
  const QString lAddress = pLoop.MailAddress;
  const Ref<IPostScanAction> lAction =
      Make<TEmailPostScanAction>(lAddress, pLoop.Window.PresenterManager, Medium(cmMail)->PresenterIDs(), lSubject);
  AppendAction(lAction);
  if (!State().ScanFileOpened || !HasRoots(pLoop))
    return;
  TQIVCommonGlobalOptions::SetSilentMode(true);
  // The folder and the level are fixed here and copied into the callback, which may run only after
  // a comparison has ended.
  const Ref<IHierarchicalElement> lFolder = OpenedFolder();
  const TRecursionLevel lLevel = lAction->GetRecursionlevel();
  AfterOpenedComparison(pLoop, [lFolder, lLevel, lAddress, lSubject] {
    try {
      const Ref<TEmailExport> lExporter = Make<TEmailExport>(lAddress, false);
      if (!lSubject.isEmpty())
        lExporter->Mail()->SetSubject(TEmailExport::ExpandMailPlaceholders(lSubject));
      // The inner try is there for the exporter: on a failure it is abandoned and disposed of
      // before the error travels on to the messages below, and on success it is disposed of once
      // behind the block.
      try {
        lExporter->PerformExport(TExportSettings::Create(lFolder, lLevel, {}, false, QString()));
      } catch (...) {
        lExporter->Abandon();
        lExporter->Dispose();
        throw;
      }
      lExporter->Dispose();
    } catch (const EInvalidArgumentValue& lError) {
      // An argument error gets the hint to look at the SMTP settings, as a missing server or
      // address shows up in this form.
      TDialog::ShowError(lError, TCommandLineHandler::ReviewSmtpSettingsText(), true);
      TCommandLineHandler::NoteFailure(1);
    } catch (const Exception& lError) {
      TDialog::ShowError(lError, QString(), true);
      TCommandLineHandler::NoteFailure(std::current_exception());
    }
  });
}

// /SENDMAPIMAIL and its children (/EMAILTO, /EMAILSUBJECT, /EMAILFORMAT, /EMAILCONTENTFILE,
// /EMAILATTACHMENT, each with a value) in command-line order: the message is handed to the
// mail program, the console says so (or why not), and the run ends. A message without a
// subject or a body is not handed over.
void MailHandOffSwitch(TLoop& pLoop)
{
  ++pLoop.i;
  const Ref<TMapiMessage> lMessage = Make<TMapiMessage>();
  QStringList lAttachments;
  // Runs while a switch and a value are both left. The first argument that is not one of the five
  // ends the message; nothing behind it is handled, because the run ends below.
  while (pLoop.i + 1 < pLoop.Params.size()) {
    const QString lSwitch = pLoop.Params.at(pLoop.i);
    const QString lValue = pLoop.Next();
    if (IsSwitch(lSwitch, u"EMAILTO"))
      lMessage->SetMailTo(lValue);
    else if (IsSwitch(lSwitch, u"EMAILSUBJECT"))
      lMessage->SetSubject(lValue);
    else if (IsSwitch(lSwitch, u"EMAILFORMAT"))
      lMessage->SetFormat(lValue == QStringLiteral("HTML") ? mfHtml : mfText);
    else if (IsSwitch(lSwitch, u"EMAILCONTENTFILE")) {
      if (TFile::Exists(lValue)) {
        // An HTML file sets the format by itself. Format switches and content files are applied in
        // their order on the line, so the later one wins.
        if (TFile::IsHTMLFile(lValue))
          lMessage->SetFormat(mfHtml);
        lMessage->SetBody(TFile::ReadText(lValue));
      }
    } else if (IsSwitch(lSwitch, u"EMAILATTACHMENT")) {
      if (TFile::Exists(lValue))
        lAttachments.append(lValue);
    } else {
      break;
    }
    pLoop.i += 2;
  }
  lMessage->SetAttachments(lAttachments);
  TQIVCommonGlobalOptions::SetSilentMode(true);
  // A content file that does not exist has left the body empty, so that mistake is reported here
  // too. Attachments that do not exist are simply left out.
  if (lMessage->Subject().isEmpty() || lMessage->Body().isEmpty()) {
    ShowError(QString(), ResStr("The mail was not handed to the mail program: it has no subject or no body."));
    TCommandLineHandler::NoteFailure(1);
  } else {
    // A failure of the mail interface ends the run with 1, an error of the system with its own
    // number.
    try {
      lMessage->Send();
      TConsole::Write(ResStr("The report was handed to the mail program.") + QLatin1Char('\n'));
    } catch (const EMailException& lError) {
      TDialog::ShowError(lError, QString(), true);
      TCommandLineHandler::NoteFailure(1);
    } catch (const EOSError& lError) {
      TDialog::ShowError(lError, QString(), true);
      TCommandLineHandler::NoteFailure(std::current_exception());
    }
  }
  TApplicationHelper::TerminateSecure();
}

void HideSmallFolders(TLoop& pLoop)
{
  TGlobalOptions& lSettings = Settings();
  lSettings.SetHideSmallFolders(true);
  ++pLoop.i;
  if (pLoop.i < pLoop.Params.size()) {
    // The size is optional. StrToSize throws before the cursor moves, so an argument that is no
    // size stays in place and gets its own turn.
    try {
      lSettings.SetFinalExpandSize(StrToSize(pLoop.Params.at(pLoop.i), false));
      ++pLoop.i;
    } catch (const EConvertError&) {
    }
  }
  // The level is taken from the handler, changed and set back, because actions read it from there.
  // HandleCommandLineSwitches has put the /EXPAND level in place before the walk.
  const Ref<IParentAction>& lHandler = State().PostScanHandler;
  TRecursionLevel lLevel = lHandler->Recursionlevel();
  lLevel.FilterSmallerThan = lSettings.FinalExpandSize();
  lLevel.FilterSmallerThanMetaData = lSettings.FinalExpandLevel().MetaData;
  // Applies when folders are counted by levels and no /EXPAND was given: the starting level of 0
  // is replaced by -1. A depth that the user asked for is kept.
  if (lLevel.MetaData == DirLevelColumn() && lLevel.Value <= 0 && !OnCommandLine(pLoop.Params, "EXPAND"))
    lLevel.Value = -1;
  lHandler->SetRecursionlevel(lLevel);
  lHandler->SetUseRecursionlevel(true);
}

void ListSeparator(const QString& pValue)
{
  QString lSeparator;
  // Any text that begins with "TAB" in any letter case means the tab character. Of other values
  // only the first character is used, so ";x" gives ";".
  if (pValue.startsWith(QStringLiteral("TAB"), Qt::CaseInsensitive))
    lSeparator = QStringLiteral("\t");
  else if (!pValue.isEmpty())
    lSeparator = pValue.left(1);
  // An empty value leaves the separators as they were.
  if (lSeparator.isEmpty())
    return;
  Medium(cmText)->SetListSeparator(lSeparator);
  Medium(cmCSV)->SetListSeparator(lSeparator);
}

void NoUnits()
{
  for (TMediaType lMedium : AllMedia())
    Medium(lMedium)->SetIncludeUnits(false);
  // A size without a unit is a number of bytes: a unit chosen by the size would make
  // "14.9" of 14.9 GB.
  TSizeFormat lFormat = TMediaSettings::GlobalSizeFormat();
  // A unit chosen by the user, such as GB, keeps its scale and decimals; then only the unit's name
  // is missing from the numbers.
  if (lFormat.SizeUnit == suAuto || lFormat.SizeUnit == suDefault) {
    lFormat.SizeUnit = suByte;
    lFormat.Decimals = 0;
    TMediaSettings::SetGlobalSizeFormat(lFormat);
  }
  // Without the group separator 1234567 is written as such and not as 1,234,567, which a program
  // reading the report could take for three fields. The changed locale becomes the default for
  // QLocale objects made from here on.
  QLocale lLocale;
  lLocale.setNumberOptions(lLocale.numberOptions() | QLocale::OmitGroupSeparator);
  QLocale::setDefault(lLocale);
  TQIVCommonGlobalOptions::SetSilentMode(true);
}

// A free argument: a scan file to open, or a path to scan.
void FreeArgument(TLoop& pLoop)
{
  const QString lArgument = pLoop.Params.at(pLoop.i);
  ++pLoop.i;
  if (OnCommandLine(pLoop.Params, "CREATESNAPSHOT")) {
    TQIVCommonGlobalOptions::SetSilentMode(true);
    CreateSnapshotOf(CommandLinePath(lArgument));
    // Asked at this point of the walk: when the handler has nothing to do so far, the snapshot was
    // the whole job and the path is not scanned as well.
    if (State().PostScanHandler->IsEmpty())
      return;
  }
  const QString lPath = ScanPath(lArgument);
  const TFileFilter lType = TFileFilterHelper::GetFileType(lPath);
  // A scan file is recognised by its type and read at once, while other paths wait in PathsToScan.
  // When it is alone on the line it is read in the background and no root comes back here.
  if (lType == ffXml || lType == ffXmlZippedOpen || lType == ffxmlZippedSave) {
    if (const Ref<IHierarchicalRoot> lRoot = TCommandLineHandler::LoadFromXMLFile(
            lPath, pLoop.Level, pLoop.Window, TCommandLineHandler::IsLoneScanFileCommandLine(pLoop.Params)))
      State().OpenedRoot = lRoot;
    return;
  }
  State().PathsToScan.append(lPath);
}

// The rows of the loop; false ends the loop.
bool HandleArgument(TLoop& pLoop)
{
  // Each branch has to move the cursor, or end the walk by returning false or throwing; otherwise
  // HandleCommandLineSwitches would meet the same argument forever.
  const QString lArgument = pLoop.Params.at(pLoop.i);
  const auto Is = [&lArgument](const char16_t* pName) { return IsSwitch(lArgument, QStringView(pName)); };
  TGlobalOptions& lSettings = Settings();

  // A. Passed over.
  if (AnyOf(lArgument, {u"NOSPLASH",
                        u"NOGUI",
                        u"INSTALL",
                        u"UNINSTALL",
                        u"REMOVECONTEXTMENU",
                        u"LOOP",
                        u"CREATESNAPSHOT",
                        u"NONE",
                        u"SAVESETTINGS",
                        u"ForgetSettings",
                        u"NOHISTORY",
                        u"INSTALLPORTABLE",
                        u"NOADMIN",
                        u"UNINSTALLSURVEY",
                        u"DATE",
                        u"EMPTYRECYCLEBIN",
                        u"ShowAuthGui",
                        u"REGISTERPACKAGE",
                        u"UNREGISTERPACKAGE",
                        u"NOUTF8BOM",
                        u"EMBEDDING",
                        u"INSTALLCERTIFICATE"}) ||
      IsHelpSwitch(lArgument)) {
    // Some of these act elsewhere: CheckFileName looks for /DATE, ScanSwitch and FreeArgument look
    // for /CREATESNAPSHOT, and /EMPTYRECYCLEBIN is a registered command. Here they are stepped
    // over, so that they do not end up as paths.
    ++pLoop.i;
  } else if (Is(u"SCANDEFAULT")) {
    ++pLoop.i;
    // Scans only when the settings leave the start to the user. The newest path scanned before is
    // taken, or "/" when there is none, and the scan starts immediately instead of being queued.
    if (lSettings.StartupBehaviour() == sbNothing) {
      QString lPath = QStringLiteral("/");
      if (IRecentlyUsedStrings* lRecent = lSettings.RecentlyScannedPaths(); lRecent && lRecent->Count() > 0)
        lPath = lRecent->GetNewest();
      TCommandLineHandler::ScanCommandLinePath(ScanPath(lPath), pLoop.Window.Roots);
    }
  } else if (AnyOf(lArgument,
                   {u"SETADMINFLAG", u"USERFILTER", u"EXPORTDRIVELIST", u"EXPORTDRIVESLIST", u"Language",
                    u"SHORTDATEFORMAT", u"OPTIONS", u"USERNAME", u"PASSWORD", u"ENCRYPTEDPASSWORD", u"UIStyle"})) {
    // The value is stepped over with its switch, since it would otherwise be read as a path to
    // scan.
    pLoop.i += 2;
  } else if (StartsWithIndicator(lArgument) &&
             QStringView(lArgument).mid(1).startsWith(u"DEBUG", Qt::CaseInsensitive) &&
             (lArgument.front() == QLatin1Char('-') || !PathExists(lArgument, TItemKind::Any, TFollowLinks::No))) {
    // The row matches by the beginning, so it takes every switch that starts with DEBUG. The next
    // argument goes with it when /DEBUGLOG or /DEBUGMODE has a value on the line and that argument
    // is not a switch.
    const bool lWithValue = TQivCommandLineParser::IsValue(ValueAfter(pLoop.Params, "DEBUGLOG")) ||
                            TQivCommandLineParser::IsValue(ValueAfter(pLoop.Params, "DEBUGMODE"));
    pLoop.i += lWithValue && pLoop.HasNext() && !TQivCommandLineParser::IsSwitchArgument(pLoop.Next()) ? 2 : 1;
  } else if (Is(u"SHOWWIZARD")) {
    pLoop.i += pLoop.HasNext() && !TQivCommandLineParser::IsSwitchArgument(pLoop.Next()) ? 2 : 1;
  } else if (Is(u"SORTBY")) {
    TShellColumnId lColumn;
    if (TMetaDataHelper::TryParse(pLoop.Next(), lColumn)) {
      lSettings.SetSortBy(lColumn);
    } else {
      ShowError(QString(), UnknownColumnMessage(pLoop.Next(), lArgument));
      TCommandLineHandler::NoteFailure(ERROR_BAD_ARGUMENTS);
    }
    pLoop.i += 2;
  } else if (AnyOf(lArgument, {u"RESTRICTED", u"READONLY"})) {
    // The switch alone means true. "/READONLY false" reads the value and moves by 2; a next
    // argument that is not a truth value stays in place and is handled by itself.
    bool lValue = true;
    const bool lTaken = pLoop.HasNext() && TQivCommandLineParser::ReadBoolean(pLoop.Next(), lValue);
    if (Is(u"RESTRICTED"))
      lSettings.SetRestrictedMode(lValue);
    else
      lSettings.SetReadOnlyMode(lValue);
    pLoop.i += lTaken ? 2 : 1;
  } else if (Is(u"UILevel")) {
    // An unknown level falls back to Normal and leaves the level dialog enabled. An argument that
    // is no switch is stepped over even when it was not understood.
    TUILevel lLevel = TUILevel::Normal;
    const bool lKnown = pLoop.HasNext() && TUILevelHelper::TryFromString(pLoop.Next(), lLevel);
    if (lKnown)
      lSettings.SetShowUILevelDialog(false);
    else
      lLevel = TUILevel::Normal;
    lSettings.SetInternalUILevelOptions(TUILevelHelper::UIOptions(lLevel).get());
    pLoop.i += pLoop.HasNext() && !TQivCommandLineParser::IsSwitchArgument(pLoop.Next()) ? 2 : 1;
  } else if (Is(u"USECOLUMNS")) {
    // The columns themselves were set by the registered command; the details list shows
    // them at once.
    if (const Ref<IElementPresenterManager>& lManager = pLoop.Window.PresenterManager) {
      Ref<IElementPresenter> lDetails;
      if (lManager->TryGetPresenter(PresenterIDDetailsList, lDetails) && lDetails)
        lDetails->Update(lManager->GetCurrentHierarchicalObject(), ualConfigChanged);
    }
    // Makes ProcessCommandlineTasks copy the screen's columns to each medium that is exported.
    State().UseColumns = true;
    pLoop.i += 2;
  } else if (Is(u"EMAIL")) {
    EmailSwitch(pLoop);
  } else if (Is(u"SENDMAPIMAIL")) {
    MailHandOffSwitch(pLoop);
  } else if (Is(u"SUBJECT")) {
    pLoop.Subject = pLoop.Next();
    pLoop.i += 2;
  } else if (Is(u"AADApplicationID")) {
    lSettings.SetAADApplicationID(pLoop.Next());
    pLoop.i += 2;
  } else if (Is(u"AADRedirectURI")) {
    lSettings.SetAADRedirectURI(pLoop.Next());
    pLoop.i += 2;
  } else if (Is(u"DisableSharePointSiteCollections")) {
    bool lValue = false;
    TQivCommandLineParser::ReadBoolean(pLoop.Next(), lValue);
    lSettings.SetDisableSharePointSiteCollections(lValue);
    pLoop.i += 2;
  } else if (Is(u"ATTACH")) {
    ++pLoop.i;
    const QString lFile = TCommandLineHandler::CheckFileName(pLoop.Params, pLoop.i, false);
    // Without a file the switch asks for the reports themselves to be attached, and that reaches
    // only the export switches behind it.
    if (lFile.isEmpty())
      pLoop.AttachAll = true;
    else
      State().PostScanHandler->AddAttachment(lFile);
  } else if (Is(u"EXCEL")) {
    ExcelSwitch(pLoop);
  } else if (Is(u"PDF")) {
    FileExportSwitch(pLoop, cmPDF, true);
  } else if (Is(u"SHEETNAME")) {
    pLoop.SheetName = pLoop.Next();
    pLoop.i += 2;
  } else if (AnyOf(lArgument, {u"INDEXFILE", u"SQLITE", u"XML"})) {
    ScanFileSwitch(pLoop);
  } else if (AnyOf(lArgument, {u"SAVE", u"TEXT"})) {
    TextSwitch(pLoop);
  } else if (Is(u"CSV")) {
    FileExportSwitch(pLoop, cmCSV, true);
  } else if (Is(u"HTML")) {
    FileExportSwitch(pLoop, cmHTML, false);
  } else if (Is(u"COMPARE")) {
    CompareSwitch(pLoop);
  } else if (Is(u"FILESINTREE")) {
    bool lValue = true;
    const bool lTaken = pLoop.HasNext() && TQivCommandLineParser::ReadBoolean(pLoop.Next(), lValue);
    lSettings.SetFilesInTree(lValue);
    pLoop.i += lTaken ? 2 : 1;
  } else if (Is(u"ExportFiles")) {
    // Files are added to the element types a medium already exports, whereas /EXPORTEDELEMENTS
    // puts a new set in their place.
    for (TMediaType lMedium : AllMedia())
      if (lMedium != cmScreen && lMedium != cmXML) {
        const Ref<TMediaSettings> lMedia = Medium(lMedium);
        THierarchicalObjectTypes lTypes = lMedia->IncludedObjectTypes();
        lTypes.Include(htFile);
        lMedia->SetIncludedObjectTypes(lTypes);
      }
    lSettings.SetFilesInTree(true);
    ++pLoop.i;
  } else if (Is(u"EXPORTEDELEMENTS")) {
    bool lIsNumber = false;
    const int lBits = ValueAfter(pLoop.Params, "EXPORTEDELEMENTS").toInt(&lIsNumber);
    if (lIsNumber) {
      // Only the three lowest bits count: 12 is 1100 in binary and leaves 4. Text that is not a
      // number changes nothing, but both arguments are passed.
      const THierarchicalObjectTypes lTypes = THierarchicalObjectTypes::FromBits(uint8_t(lBits & 0x7));
      for (TMediaType lMedium : AllMedia())
        if (lMedium != cmScreen && lMedium != cmXML && lMedium != cmSQLite)
          Medium(lMedium)->SetIncludedObjectTypes(lTypes);
      if (lTypes.Contains(htFile))
        lSettings.SetFilesInTree(true);
    }
    pLoop.i += 2;
  } else if (AnyOf(lArgument, {u"PIECHART", u"CHART"})) {
    ViewSwitch(pLoop, PresenterIDPieChart);
  } else if (Is(u"BARCHART")) {
    ViewSwitch(pLoop, PresenterIDBarChart);
  } else if (Is(u"TREEMAP")) {
    ViewSwitch(pLoop, PresenterIDTreemap);
  } else if (AnyOf(lArgument, {u"FILEAGESCHART", u"AGEOFFILES"})) {
    // Switched on here because queued paths are scanned after the walk, when the figures for this
    // chart have to be collected. The group settings of the charts and lists below are set at this
    // point for the same reason.
    lSettings.SetFileAgeStatistics(true);
    ViewSwitch(pLoop, PresenterIDAgeOfFilesChart);
  } else if (Is(u"HISTORYCHART")) {
    ViewSwitch(pLoop, PresenterIDHistoryChart);
  } else if (Is(u"EXTENSIONSCHART")) {
    lSettings.SetGroupExtensions(true);
    ViewSwitch(pLoop, PresenterIDExtensionsMap);
  } else if (Is(u"USERSCHART")) {
    lSettings.SetGroupUsers(true);
    ViewSwitch(pLoop, PresenterIDUsersMap);
  } else if (Is(u"USERSPIECHART")) {
    lSettings.SetGroupUsers(true);
    ViewSwitch(pLoop, PresenterIDUsersPieChart);
  } else if (Is(u"EXTENSIONSPIECHART")) {
    lSettings.SetGroupExtensions(true);
    ViewSwitch(pLoop, PresenterIDExtensionsPieChart);
  } else if (Is(u"PRINT")) {
    State().ExportMediaTypes.Include(cmPrinter);
    ++pLoop.i;
    if (RequireExporter(cmPrinter, lArgument))
      AddExport(pLoop, cmPrinter, QString(), false);
  } else if (Is(u"DisableRightsElevation")) {
    lSettings.SetDisableRightsElevation(true);
    ++pLoop.i;
  } else if (Is(u"EXPAND")) {
    // The value was read by PrepareExpand; here the cursor only has to get past it.
    pLoop.i += ExpandArguments(pLoop);
  } else if (Is(u"HIDESMALLFOLDERS")) {
    HideSmallFolders(pLoop);
  } else if (Is(u"TOPFILESLIST")) {
    ViewSwitch(pLoop, PresenterIDTopFilesList);
  } else if (Is(u"EXTENSIONSLIST")) {
    lSettings.SetGroupExtensions(true);
    ViewSwitch(pLoop, PresenterIDExtensionsList);
  } else if (Is(u"USERSLIST")) {
    lSettings.SetGroupUsers(true);
    ViewSwitch(pLoop, PresenterIDUsersList);
  } else if (Is(u"TITLE")) {
    State().ReportTitle = Expanded(pLoop.Next());
    pLoop.i += 2;
  } else if (Is(u"EXPORTTITLE")) {
    lSettings.SetExportTitle(Expanded(pLoop.Next()));
    pLoop.i += 2;
  } else if (AnyOf(lArgument, {u"FILTER", u"EXCLUDE"})) {
    FilterSwitch(pLoop, Is(u"FILTER"));
  } else if (Is(u"IMPORTPATTERNS")) {
    const QString lFile = Expanded(pLoop.Next());
    pLoop.i += 2;
    try {
      // The file's patterns exclude by default and replace the whole expression, so conditions
      // that an earlier /FILTER added no longer apply, while a later one joins them.
      TExceptionHandler::HandleDefaultExceptions(
          [&] {
            const Ref<IPatterns> lPatterns = TPatternList::CreateFromFile(lFile, ptyExclude);
            lSettings.SetExpression(PatternsToExpression(lPatterns.get()));
          },
          QString(), mlError);
    } catch (const EConvertError&) {
      ShowError(QString(), FormatNumbered(ResStr("Could not parse content of file \"{0}\" to patterns."), {lFile}));
      TCommandLineHandler::NoteFailure(1);
      // Ends the walk: with an unknown filter the arguments behind it are not handled.
      return false;
    }
  } else if (Is(u"OPEN")) {
    OpenSwitch(pLoop);
  } else if (Is(u"NOOPTIONS")) {
    if (pLoop.Window.HideOptionsAction)
      pLoop.Window.HideOptionsAction();
    ++pLoop.i;
  } else if (Is(u"SCAN")) {
    ScanSwitch(pLoop);
  } else if (AnyOf(lArgument, {u"SEARCH", u"SEARCH:START", u"SEARCH:INTERNET"})) {
    // Leaves the walk by an exception, as searches are not started from here.
    throw Exception(ResStr("A search command line option was passed to the main module"));
  } else if (TCommandLineHandler::HandleReportSwitch(pLoop.Params, pLoop.i)) {
  } else {
    // H. A published setting, else a free argument ("-NAME" is always a switch: one the
    // settings refused is reported there and is no path).
    const int lUsed =
        StartsWithIndicator(lArgument) && !TQivCommandLineParser::IsValue(lArgument)
            ? TCommandLineGlobalOptions::TryApplyCommandLineOptionToGlobalOptions(lArgument, pLoop.Next(), &lSettings)
            : 0;
    // lUsed is the number of arguments the setting took, the switch included. An unknown "-NAME"
    // is stepped over, while an unknown "/name" is taken for a path.
    if (lUsed > 0)
      pLoop.i += lUsed;
    else if (lArgument.startsWith(QLatin1Char('-')) && !TQivCommandLineParser::IsValue(lArgument))
      ++pLoop.i;
    else
      FreeArgument(pLoop);
  }
  // Runs after each handled argument, so an export switch makes the rest of the walk silent,
  // including errors in the arguments behind it.
  UpdateSilentFlag(pLoop);
  return true;
}

// The switches of the loop whose value cannot be left out. "/CLOSEAFTEREXPORT" takes
// whatever follows it, a switch too.
const std::initializer_list<const char16_t*> cSwitchesNeedingAValue{u"TITLE",
                                                                    u"EXPORTTITLE",
                                                                    u"SUBJECT",
                                                                    u"SHEETNAME",
                                                                    u"SORTBY",
                                                                    u"FILTER",
                                                                    u"EXCLUDE",
                                                                    u"IMPORTPATTERNS",
                                                                    u"OPEN",
                                                                    u"COMPARE",
                                                                    u"LISTSEPARATOR",
                                                                    u"EXPORTEDELEMENTS",
                                                                    u"USERFILTER",
                                                                    u"EXPORTDRIVELIST",
                                                                    u"EXPORTDRIVESLIST",
                                                                    u"AADApplicationID",
                                                                    u"AADRedirectURI",
                                                                    u"DisableSharePointSiteCollections",
                                                                    u"UIStyle",
                                                                    u"EMAIL"};

// A switch of cSwitchesNeedingAValue that is the last argument or is followed by another
// switch is refused, naming the switch, before any switch acts: the switch after it is
// never taken as its value (a title "/TEXT" left a silent run without its report) and the
// value is never taken from further on. True when one was refused.
bool RefusedMissingValue(const QStringList& pParams)
{
  // The parser knows the switches registered by RegisterSwitches, among others. A next argument
  // that it does not know, such as "/data/report", is accepted as a value, so "/TITLE /TEXT" is
  // refused and "/OPEN /data/a.xml" is not.
  const Ref<TQivCommandLineParser> lParser = TQivCommandLineParser::GetInstance();
  for (int i = 1; i < pParams.size(); ++i) {
    if (!AnyOf(pParams.at(i), cSwitchesNeedingAValue))
      continue;
    const bool lLast = i + 1 >= pParams.size();
    if (!lLast && !lParser->IsKnownSwitch(pParams.at(i + 1)))
      continue;
    const QString lMessage =
        lLast ? Format(ResStr("A value was expected after the command line parameter %s, but none was given."),
                       {pParams.at(i)})
              : Format(ResStr("A value was expected after the command line parameter %s, but found the command line "
                              "parameter %s."),
                       {pParams.at(i), pParams.at(i + 1)});
    ShowError(QString(), lMessage);
    // Refused whether or not a later export switch would have made the run silent.
    TQIVCommonGlobalOptions::SetSilentMode(TQIVCommonGlobalOptions::SilentMode() ||
                                           TCommandLineHandler::NamesAnExport(pParams));
    TCommandLineHandler::NoteFailure(ERROR_BAD_ARGUMENTS);
    return true;
  }
  return false;
}

// An argument that begins or ends with a typographic quote is refused, as the parser
// refuses the value of a registered switch, before any switch acts: "/CSV „a/b.csv“" made
// a folder "„a". A password stands as its switch's name. True when one was refused.
bool RefusedQuotedValue(const QStringList& pParams)
{
  for (int i = 1; i < pParams.size(); ++i) {
    if (!TQivCommandLineParser::HasTypographicQuote(pParams.at(i)))
      continue;
    // The masked list keeps the positions of the arguments, so index i names the same one without
    // showing a password.
    ShowError(QString(), ResStr("Unsupported quotation marks: ") + TLogRedaction::RedactArguments(pParams).value(i));
    TQIVCommonGlobalOptions::SetSilentMode(TQIVCommonGlobalOptions::SilentMode() ||
                                           TCommandLineHandler::NamesAnExport(pParams));
    TCommandLineHandler::NoteFailure(ERROR_BAD_ARGUMENTS);
    return true;
  }
  return false;
}

// Registered with the parser as switches that bring a value. Whoever adds a row with a required
// value to HandleArgument or HandleReportSwitch needs an entry here, or the parser meets a name it
// was not told about.
const QStringList& LoopSwitchesWithValue()
{
  static const QStringList cNames{QStringLiteral("EMAILTO"),
                                  QStringLiteral("EMAILSUBJECT"),
                                  QStringLiteral("EMAILFORMAT"),
                                  QStringLiteral("EMAILCONTENTFILE"),
                                  QStringLiteral("EMAILATTACHMENT"),
                                  QStringLiteral("USERFILTER"),
                                  QStringLiteral("EXPORTDRIVELIST"),
                                  QStringLiteral("EXPORTDRIVESLIST"),
                                  QStringLiteral("SORTBY"),
                                  QStringLiteral("EMAIL"),
                                  QStringLiteral("SUBJECT"),
                                  QStringLiteral("AADApplicationID"),
                                  QStringLiteral("AADRedirectURI"),
                                  QStringLiteral("DisableSharePointSiteCollections"),
                                  QStringLiteral("SHEETNAME"),
                                  QStringLiteral("COMPARE"),
                                  QStringLiteral("EXPORTEDELEMENTS"),
                                  QStringLiteral("TITLE"),
                                  QStringLiteral("EXPORTTITLE"),
                                  QStringLiteral("FILTER"),
                                  QStringLiteral("EXCLUDE"),
                                  QStringLiteral("IMPORTPATTERNS"),
                                  QStringLiteral("OPEN"),
                                  QStringLiteral("LISTSEPARATOR"),
                                  QStringLiteral("CLOSEAFTEREXPORT"),
                                  QStringLiteral("UIStyle")};
  return cNames;
}

// Registered as switches without a value. HandleArgument decides by itself whether an optional
// value follows one of these.
const QStringList& LoopSwitchesAlone()
{
  // Switches whose values (optional, files, lists) the parser does not need to know.
  static const QStringList cNames{QStringLiteral("NOGUI"),
                                  QStringLiteral("SENDMAPIMAIL"),
                                  QStringLiteral("EMBEDDING"),
                                  QStringLiteral("INSTALL"),
                                  QStringLiteral("UNINSTALL"),
                                  QStringLiteral("SaveSettings"),
                                  QStringLiteral("ForgetSettings"),
                                  QStringLiteral("NOHISTORY"),
                                  QStringLiteral("NOSPLASH"),
                                  QStringLiteral("SCANDEFAULT"),
                                  QStringLiteral("LOOP"),
                                  QStringLiteral("CREATESNAPSHOT"),
                                  QStringLiteral("NONE"),
                                  QStringLiteral("INSTALLPORTABLE"),
                                  QStringLiteral("NOADMIN"),
                                  QStringLiteral("UNINSTALLSURVEY"),
                                  QStringLiteral("DATE"),
                                  QStringLiteral("ShowAuthGui"),
                                  QStringLiteral("REGISTERPACKAGE"),
                                  QStringLiteral("UNREGISTERPACKAGE"),
                                  QStringLiteral("SHOWWIZARD"),
                                  QStringLiteral("RESTRICTED"),
                                  QStringLiteral("READONLY"),
                                  QStringLiteral("UILevel"),
                                  QStringLiteral("ATTACH"),
                                  QStringLiteral("EXCEL"),
                                  QStringLiteral("PDF"),
                                  QStringLiteral("INDEXFILE"),
                                  QStringLiteral("SQLITE"),
                                  QStringLiteral("XML"),
                                  QStringLiteral("SAVE"),
                                  QStringLiteral("TEXT"),
                                  QStringLiteral("CSV"),
                                  QStringLiteral("HTML"),
                                  QStringLiteral("FILESINTREE"),
                                  QStringLiteral("ExportFiles"),
                                  QStringLiteral("PIECHART"),
                                  QStringLiteral("CHART"),
                                  QStringLiteral("BARCHART"),
                                  QStringLiteral("TREEMAP"),
                                  QStringLiteral("FILEAGESCHART"),
                                  QStringLiteral("AGEOFFILES"),
                                  QStringLiteral("HISTORYCHART"),
                                  QStringLiteral("EXTENSIONSCHART"),
                                  QStringLiteral("USERSCHART"),
                                  QStringLiteral("USERSPIECHART"),
                                  QStringLiteral("EXTENSIONSPIECHART"),
                                  QStringLiteral("PRINT"),
                                  QStringLiteral("DisableRightsElevation"),
                                  QStringLiteral("EXPAND"),
                                  QStringLiteral("HIDESMALLFOLDERS"),
                                  QStringLiteral("TOPFILESLIST"),
                                  QStringLiteral("EXTENSIONSLIST"),
                                  QStringLiteral("USERSLIST"),
                                  QStringLiteral("NOOPTIONS"),
                                  QStringLiteral("SCAN"),
                                  QStringLiteral("NOHEADERS"),
                                  QStringLiteral("NOHEADER"),
                                  QStringLiteral("NOUNITS"),
                                  QStringLiteral("EXPANDABLEREPORT")};
  return cNames;
}

} // namespace

// ---- TCommandLineHandler -----------------------------------------------------------------

void TCommandLineHandler::NoteFailure(int pExitCode)
{
  // The first failure decides the exit code; later ones do not replace it.
  if (TRunMode::ExitCode() != 0)
    return;
  // 0 would tell a script that all went well, so a failure without a number of its own becomes 1.
  const int lCode = pExitCode != 0 ? pExitCode : 1;
  // Outside an unattended run the code is only kept aside. HandleCommandLineSwitches notes it
  // again after the walk, when a later switch may have made the run unattended.
  if (TRunMode::Unattended())
    TRunMode::SetExitCode(lCode);
  else if (State().PendingExitCode == 0)
    State().PendingExitCode = lCode;
}

void TCommandLineHandler::NoteFailure(std::exception_ptr pError)
{
  int lCode = 1;
  try {
    // Thrown again only to learn its type: an EOSError gives its own number, any other exception
    // gives 1. pError must hold an exception, as std::rethrow_exception requires.
    std::rethrow_exception(pError);
  } catch (const EOSError& lError) {
    lCode = lError.ErrorCode != 0 ? int(lError.ErrorCode) : 1;
  } catch (...) {
  }
  NoteFailure(lCode);
}

void TCommandLineHandler::Reset()
{
  TState& lState = State();
  lState.ExportMediaTypes = {};
  lState.ReportTitle.clear();
  lState.UseColumns = false;
  lState.ScanFileOpened = false;
  lState.OpenedRoot = nullptr;
  lState.ComparedRoot = nullptr;
  lState.PathsToScan.clear();
  lState.PendingExitCode = 0;
  // The handler belongs to the container and may be handed out again, so what this command line
  // put into it is taken back before the reference is dropped.
  if (const Ref<IParentAction> lHandler = lState.PostScanHandler) {
    lHandler->SetRecursionlevel(LevelOf(DirLevelColumn(), 0));
    lHandler->SetUseRecursionlevel(false);
    lHandler->SetPostScanActions({});
    lHandler->SetPresenterManager(nullptr);
    lHandler->SetViewTypesToIncludeWithMaster({});
    lHandler->SetUseViewTypes(false);
    lHandler->SetAttachments({});
  }
  lState.PostScanHandler = nullptr;
}

void TCommandLineHandler::SetTrashMounts(std::function<QList<TMountEntry>()> pSource)
{
  TrashMounts() = std::move(pSource);
}

void TCommandLineHandler::RegisterSwitches()
{
  // Has to run before HandleCommandLineSwitches, which fires tmCreate and thereby the commands
  // registered here. The two lists of ignored names tell the parser which switches the walk deals
  // with and whether a value belongs to them.
  const Ref<TQivCommandLineParser> lParser = TQivCommandLineParser::GetInstance();
  lParser->RegisterParametersToIgnore(LoopSwitchesAlone() + HelpSwitches(), false);
  lParser->RegisterParametersToIgnore(LoopSwitchesWithValue(), true);
  lParser->RegisterCmdLineSwitch(QStringLiteral("USECOLUMNS"), &UseColumnsCommand, {tmCreate}, veYes, true);
  lParser->RegisterCmdLineSwitch(QStringLiteral("EMPTYRECYCLEBIN"), &EmptyRecycleBinCommand, {tmCreate}, veNo, true);
  lParser->RegisterCmdLineSwitch(
      QStringLiteral("REMOVECONTEXTMENU"),
      [](const Ref<ICommandLineItem>&) { TQIVDiskSpaceGlobalOptions::RemoveContextMenuCmdLineSwitch(); }, {tmCreate},
      veNo, true);
}

bool TCommandLineHandler::ShowColumns(const QString& pColumnNames, const QString& pSwitch)
{
  TGlobalOptions* lSettings = MainSettings();
  IViewTypeColumns* lColumns = lSettings ? lSettings->Columns() : nullptr;
  if (!lColumns)
    return false;
  // All names are parsed before a column is touched, so one unknown name leaves the display as it
  // was.
  QList<TShellColumnId> lListed;
  for (const QString& lName : SplitColumnNames(pColumnNames)) {
    TShellColumnId lColumn;
    if (!TMetaDataHelper::TryParse(lName, lColumn)) {
      ShowError(QString(), UnknownColumnMessage(lName, pSwitch));
      TCommandLineHandler::NoteFailure(ERROR_BAD_ARGUMENTS);
      return false;
    }
    // A column named twice keeps its first place.
    if (!lListed.contains(lColumn))
      lListed.append(lColumn);
  }
  // Everything is hidden first; the loop below then shows the listed columns alone.
  const Ref<IEnumerator<Ref<IColumn>>> lAll = lColumns->GetEnumerator();
  while (lAll->MoveNext())
    if (const Ref<IColumnSettings> lScreen = lAll->GetCurrent()->GetMedia()->GetItem(cmScreen))
      lScreen->SetVisible(false);
  for (int i = 0; i < lListed.size(); ++i) {
    Ref<IColumn> lColumn;
    // A column that is known but not yet part of the set is added as hidden for every medium
    // except the screen, and then fetched again.
    if (!lColumns->TryGetValue(lListed.at(i), lColumn)) {
      // A column the set lacks is added for the screen; the media show it where they copy
      // the screen's columns.
      TMediaTypes lHidden;
      for (TMediaType lMedium : AllMedia())
        if (lMedium != cmScreen)
          lHidden.Include(lMedium);
      lColumns->AddColumn(lListed.at(i), lHidden);
      lColumns->TryGetValue(lListed.at(i), lColumn);
    }
    if (!lColumn)
      continue;
    const Ref<IColumnSettings> lScreen = lColumn->GetMedia()->GetItem(cmScreen);
    lScreen->SetVisible(true);
    // The place in the list becomes the order: with "Name,Size" the name gets 0 and the size 1.
    lScreen->SetOrder(i);
  }
  // Comes after the last change, so the order of visible columns is worked out again from the new
  // values.
  lColumns->InvalidateVisibleOrder();
  return true;
}

bool TCommandLineHandler::HandleReportSwitch(const QStringList& pParams, int& pIndex)
{
  // pIndex must point at an argument. It is moved past the switch and its value when the switch is
  // known here; otherwise it stays and false lets the caller try other meanings.
  const QString& lArgument = pParams.at(pIndex);
  const QString lNext = pIndex + 1 < pParams.size() ? pParams.at(pIndex + 1) : QString();
  const auto Is = [&lArgument](const char16_t* pName) { return ::IsSwitch(lArgument, QStringView(pName)); };
  if (Is(u"LISTSEPARATOR")) {
    ListSeparator(lNext);
    pIndex += 2;
  } else if (AnyOf(lArgument, {u"NOHEADERS", u"NOHEADER"})) {
    for (TMediaType lMedium : AllMedia())
      Medium(lMedium)->SetIncludeHeader(false);
    TQIVCommonGlobalOptions::SetSilentMode(true);
    ++pIndex;
  } else if (Is(u"NOUNITS")) {
    NoUnits();
    ++pIndex;
  } else if (Is(u"CLOSEAFTEREXPORT")) {
    bool lValue = true;
    // A value that is no truth value counts as true, and is passed over all the same.
    if (!TQivCommandLineParser::ReadBoolean(lNext, lValue))
      lValue = true;
    Settings().SetCloseAfterExport(lValue);
    pIndex += 2;
  } else if (Is(u"EXPANDABLEREPORT")) {
    // Only the exact spellings "True" and "False" are values. With any other text the report
    // becomes expandable, and the text is left to be handled as the next argument.
    const bool lExplicit = lNext == QStringLiteral("True") || lNext == QStringLiteral("False");
    for (TMediaType lMedium : AllMedia())
      Medium(lMedium)->SetExpandableReport(lNext != QStringLiteral("False"));
    pIndex += lExplicit ? 2 : 1;
  } else
    return false;
  return true;
}

bool TCommandLineHandler::NamesAnExport(const QStringList& pParams)
{
  // Asked by the two refusals ahead of the walk, when ExportMediaTypes is still empty and cannot
  // tell whether the run is meant to be silent.
  static const QStringList cNames{QStringLiteral("CSV"),       QStringLiteral("TEXT"),  QStringLiteral("SAVE"),
                                  QStringLiteral("HTML"),      QStringLiteral("XML"),   QStringLiteral("SQLITE"),
                                  QStringLiteral("INDEXFILE"), QStringLiteral("EXCEL"), QStringLiteral("PDF"),
                                  QStringLiteral("PRINT"),     QStringLiteral("EMAIL")};
  return std::any_of(cNames.cbegin(), cNames.cend(),
                     [&pParams](const QString& pName) { return TQivCommandLineParser::FindSwitch(pName, pParams); });
}

bool TCommandLineHandler::IsSwitch(const QString& pArgument, QStringView pName)
{
  return ::IsSwitch(pArgument, pName);
}

QString TCommandLineHandler::ScanPath(const QString& pText)
{
  return ::ScanPath(pText);
}

QString TCommandLineHandler::PatternThatDoesNotParse(const Ref<IPatterns>& pPatterns)
{
  return ::PatternThatDoesNotParse(pPatterns);
}

QStringList TCommandLineHandler::ReadScanPathList(const QString& pFile)
{
  QStringList lPaths;
  // One path per line. Trimming also removes the carriage return that Windows line ends leave
  // behind, and blank lines are skipped.
  for (const QString& lLine : TFile::ReadText(pFile).split(QLatin1Char('\n')))
    if (const QString lPath = lLine.trimmed(); !lPath.isEmpty())
      lPaths.append(::ScanPath(lPath));
  return lPaths;
}

TMediaTypes TCommandLineHandler::ExportMediaTypes()
{
  return State().ExportMediaTypes;
}

QStringList TCommandLineHandler::PathsToScan()
{
  return State().PathsToScan;
}

QString TCommandLineHandler::ReportTitle()
{
  return State().ReportTitle;
}

bool TCommandLineHandler::UseColumns()
{
  return State().UseColumns;
}

bool TCommandLineHandler::ScanFileOpened()
{
  return State().ScanFileOpened;
}

Ref<IHierarchicalRoot> TCommandLineHandler::OpenedRoot()
{
  return State().OpenedRoot;
}

void TCommandLineHandler::HandleCommandLineSwitches(const TWindow& pWindow)
{
  HandleCommandLineSwitches(TGlobalOptions::CommandLine(), pWindow);
}

void TCommandLineHandler::HandleCommandLineSwitches(const QStringList& pParams, const TWindow& pWindow)
{
  TLoop lLoop{pParams, pWindow};
  // The registered commands go first, so the columns of /USECOLUMNS are set before a switch of the
  // walk can write a report with them.
  TQivCommandLineParser::GetInstance()->FireMoment(tmCreate);
  State().PostScanHandler = TQivGlobalContainer::Resolve<IParentAction>();
  State().PostScanHandler->SetPresenterManager(Ref<IInterface>(pWindow.PresenterManager));
  // /FILTER and /EXCLUDE join the present expression, so it is replaced by an empty one first; a
  // filter kept in the settings would otherwise narrow the result further.
  if (OnCommandLine(pParams, "FILTER") || OnCommandLine(pParams, "EXCLUDE"))
    Settings().SetExpression(Make<TExpressionAnd>());
  // Needs the handler resolved above. The level has to reach it before the walk, since /COMPARE
  // and /HIDESMALLFOLDERS read it from there.
  PrepareExpand(lLoop);
  State().PostScanHandler->SetRecursionlevel(lLoop.Level);
  // Both tests see the whole line before a switch of the walk acts, so a refused line opens no
  // file and queues no path.
  if (RefusedMissingValue(pParams) || RefusedQuotedValue(pParams))
    return;

  while (lLoop.i < pParams.size())
    if (!HandleArgument(lLoop))
      break;
  // A switch after a failure may have made the run unattended: the failure ends it.
  if (TRunMode::Unattended() && State().PendingExitCode != 0)
    NoteFailure(State().PendingExitCode);
}

QString TCommandLineHandler::ReviewSmtpSettingsText()
{
  return Format(ResStr("Please review SMTP settings for user \"%s\" in \"%s > Tools > Options > Export > E-Mail\""),
                {TUser::GetLoggedOnUser(), TPath::ApplicationTitle()});
}

QString TCommandLineHandler::CheckFileName(const QStringList& pParams, int& pParameterIndex, bool pShowError)
{
  const QString lArgument = pParams.value(pParameterIndex);
  const bool lMissing = pParameterIndex >= pParams.size() || lArgument.isEmpty();
  // Not a file name are: nothing at all, a switch, anything beginning with "-", a folder that
  // exists, and text ending in "/". So "/CSV /home/u/" is told apart from "/CSV /home/u/list.csv".
  const bool lNoFile = lMissing || TQivCommandLineParser::IsSwitchArgument(lArgument) ||
                       lArgument.startsWith(QLatin1Char('-')) || DirectoryExistsNT(lArgument) ||
                       lArgument.endsWith(QLatin1Char('/'));
  if (lNoFile) {
    // The index is not moved, so the argument that was found instead is handled in its own turn.
    // With /EMAIL on the line a missing name is no error, because the report can travel by mail.
    if (pShowError && !OnCommandLine(pParams, "EMAIL")) {
      // Quoted from the masked arguments: a password never reaches a message.
      const QStringList lShown = TLogRedaction::RedactArguments(pParams);
      ShowError(QString(), Format(ResStr("A file path was expected after the command line parameter %s, but found: %s"),
                                  {lShown.value(pParameterIndex - 1), lShown.value(pParameterIndex)}));
      NoteFailure(ERROR_BAD_ARGUMENTS);
    }
    return QString();
  }
  QString lFileName = CommandLinePath(lArgument);
  try {
    // With /DATE the name is passed through FileNameWithDate and no folder is made here; without
    // it the folder of the file is created when it is missing.
    if (OnCommandLine(pParams, "DATE")) {
      lFileName = TPath::FileNameWithDate(lFileName);
    } else if (const QString lFolder = TPath::GetParentFolder(lFileName); !lFolder.isEmpty()) {
      if (!TFile::DirectoryExists(lFolder))
        TPath::ForceDirectories(lFolder, 0777);
    }
  } catch (const EOSError& lError) {
    // The folder could not be made. Callers for which the file is optional hear nothing of it; in
    // both cases the name is returned.
    if (pShowError) {
      ShowError(QString(), Format(QStringLiteral("%s \"%s\": %s"), {ResStr("Path"), lFileName, lError.Message()}));
      NoteFailure(std::current_exception());
    }
  }
  // Only an accepted name moves the index, so callers go on at the right argument without asking
  // what was found.
  ++pParameterIndex;
  return lFileName;
}

const QStringList& TCommandLineHandler::HelpSwitches()
{
  // The names stand without their indicator, and IsSwitch takes off one character; the entry
  // "-help" therefore matches "--help".
  static const QStringList cNames{QStringLiteral("?"), QStringLiteral("HELP"), QStringLiteral("-help"),
                                  QStringLiteral("h")};
  return cNames;
}

bool TCommandLineHandler::AsksForHelp(const QStringList& pParams)
{
  // Skips the program's name. The minimum keeps the start from passing the end when the list is
  // empty.
  return std::any_of(pParams.cbegin() + qMin<qsizetype>(1, pParams.size()), pParams.cend(), IsHelpSwitch);
}

bool TCommandLineHandler::IsLoneScanFileCommandLine(const QStringList& pParams)
{
  // Counts the program's name: two entries are the program and a file, three are the program,
  // /OPEN and a file.
  return pParams.size() == 2 || (pParams.size() == 3 && IsSwitch(pParams.at(1), u"OPEN"));
}

void TCommandLineHandler::ExpandDirectoryTree(const TWindow& pWindow, const Ref<IHierarchicalElement>& pElement,
                                              const TRecursionLevel& pLevel)
{
  if (!pElement)
    return;
  if (const Ref<IDirectoryTreePresenter> lTree = Supports<IDirectoryTreePresenter>(pWindow.DirectoryTreePresenter))
    lTree->ExpandToLevel(pElement, pLevel);
}

Ref<IHierarchicalRoot> TCommandLineHandler::LoadFromXMLFile(const QString& pFilePath, const TRecursionLevel& pLevel,
                                                            const TWindow& pWindow, bool pDelayed)
{
  if (!pWindow.Roots)
    return nullptr;
  // The return value does not tell the caller whether the file was good: null comes back at once,
  // and the root reaches the window later. The queued call runs this method again without the
  // delay.
  if (pDelayed && IsMainThread()) {
    // A scan file alone on the command line: the window opens while the file is read.
    TDebug::Log(QStringLiteral("Command line: the scan file is read in the background: ") + pFilePath);
    // Path, level and window are copied, because the arguments of the caller may be gone when the
    // file is read.
    TDelayedProcedure::CreateAndQueue([pFilePath, pLevel, pWindow] {
      try {
        LoadFromXMLFile(pFilePath, pLevel, pWindow);
      } catch (const std::exception& lError) {
        TDialog::ShowError(lError, pFilePath, true);
      }
    });
    return nullptr;
  }
  const QString lFile = Expanded(pFilePath);
  const bool lOnMainThread = IsMainThread();
  QString lError;
  QString lWarning;
  Ref<IHierarchicalRoot> lRoot;
  // Reading a large file blocks the main thread on purpose, so reports of a frozen program are
  // held back. The mask has to be lifted on every way out, hence the catch that only unmasks and
  // throws again.
  if (lOnMainThread)
    TExceptionLogUtils::MaskFreezeReports();
  try {
    lRoot = TKVXMLReader::ReadRootFromXMLFile(pWindow.Roots, lFile, &lError, &lWarning);
  } catch (...) {
    if (lOnMainThread)
      TExceptionLogUtils::UnmaskFreezeReports();
    throw;
  }
  if (lOnMainThread)
    TExceptionLogUtils::UnmaskFreezeReports();
  // The reader's own text is preferred; a general one is used when it gave none.
  if (!lRoot) {
    ShowError(QString(), lError.isEmpty() ? Format(ResStr("The scan file %s could not be read."), {lFile}) : lError);
    NoteFailure(1);
    return nullptr;
  }
  if (!lWarning.isEmpty())
    TConsole::Write(lWarning + QLatin1Char('\n'));
  // The views show the root; they live on the main thread, so a file read in the
  // background hands its root over there (and does not take the place of a folder shown
  // meanwhile).
  const auto lShow = [lRoot, pLevel, pWindow, lOnMainThread] {
    // The step may run from the queue of the main thread, when the program is already on its way
    // out.
    if (TApplicationHelper::Terminated())
      return;
    // The roots of a grouped file hang below the aggregate root again, as when they were
    // written.
    ApplyScanGroupingToRoots(pWindow.Roots);
    const Ref<IHierarchicalElement> lTop = lRoot->GetRootFolder();
    if (pWindow.PresenterManager && (lOnMainThread || !pWindow.PresenterManager->GetCurrentHierarchicalObject()))
      pWindow.PresenterManager->SetCurrentHierarchicalObject(lTop);
    // Tells the observers of the root that it is finished, as at the end of a scan, since no scan
    // will tell them for a file that was read.
    if (const Ref<IObservable<Ref<IHierarchicalObject>>> lObservable =
            Supports<IObservable<Ref<IHierarchicalObject>>>(lRoot);
        lObservable && lTop)
      lObservable->Notify(Ref<IHierarchicalObject>(lTop), tvoFinished);
    ExpandDirectoryTree(pWindow, lTop, pLevel);
  };
  // When read in the background, the root is returned before the window shows it.
  if (lOnMainThread)
    lShow();
  else
    QueueOnMainThread(lShow);
  return lRoot;
}

Ref<IHierarchicalRoot> TCommandLineHandler::ScanCommandLinePath(const QString& pPath, const Ref<IScanRoots>& pRoots)
{
  if (!pRoots)
    return nullptr;
  // Done before the scan starts, so an action that depends on shared resources has its reference
  // in place by the time the scan ends.
  if (const Ref<IParentAction> lHandler = State().PostScanHandler)
    for (const Ref<IPostScanAction>& lAction : lHandler->PostScanActions())
      if (const Ref<IRequiresGlobalResources> lRequires = Supports<IRequiresGlobalResources>(lAction))
        lRequires->AddResourceReferences();
  const bool lSilent = TQIVCommonGlobalOptions::SilentMode();
  Ref<IHierarchicalRoot> lRoot;
  try {
    // The last argument is the reverse of silent mode, as read just before the scan.
    lRoot = TDSMCustomRoots::Scan(pPath, pRoots, !lSilent);
  } catch (const Exception& lError) {
    TDialog::ShowError(lError, pPath, false);
    NoteFailure(std::current_exception());
  }
  // A missing root is a failure except for the path that stands for all drives. After an exception
  // this second call changes nothing, since NoteFailure keeps the first code.
  if (!lRoot && pPath != TDSMCustomRoots::AllDrivesPath())
    NoteFailure(1);
  // In a grouped run the title belongs to the group, and ProcessCommandlineTasks sets it there
  // once the scans exist.
  if (lRoot && !State().ReportTitle.isEmpty() && !Settings().GroupScans())
    if (const Ref<IRenamable> lRenamable = Supports<IRenamable>(lRoot))
      lRenamable->Rename(State().ReportTitle);
  return lRoot;
}

void TCommandLineHandler::ProcessCommandlineTasks(const Ref<IScanRoots>& pRoots)
{
  TState& lState = State();
  TGlobalOptions& lSettings = Settings();
  // Empty entries go first, because the number of paths decides below about grouping, appending
  // and separate files.
  lState.PathsToScan.removeAll(QString());
  // The paths of the settings are scanned only when the line named none and the run is not silent,
  // so a script that only writes reports does not start scans it never asked for.
  if (lState.PathsToScan.isEmpty() &&
      (lSettings.StartupBehaviour() == sbLastPaths || lSettings.StartupBehaviour() == sbSpecifiedPaths) &&
      !TQIVCommonGlobalOptions::SilentMode()) {
    for (const QString& lPath : lSettings.StartupPathsPaths())
      if (!lPath.isEmpty() && pRoots)
        TDSMCustomRoots::Scan(Expanded(lPath), pRoots, true);
    return;
  }
  if (RefusedUnattendedRun()) {
    TDebug::Log(QStringLiteral("Command line: a switch was refused, nothing is scanned"));
    return;
  }
  const TMediaTypes lMedia = lState.ExportMediaTypes;
  const qsizetype lCount = lState.PathsToScan.size();
  if (!lMedia.IsEmpty() && lState.UseColumns) {
    // The exports write the columns of /USECOLUMNS: the screen's, copied to each medium.
    IViewTypeColumns* lColumns = lSettings.Columns();
    for (TMediaType lMedium : AllMedia())
      if (lMedia.Contains(lMedium)) {
        if (lColumns)
          lColumns->GetUIListMapper()->CopyScreenSettingsTo(lMedium);
        // Tells the medium to use its own columns, which now hold the copied screen settings.
        Medium(lMedium)->SetUseDetailsViewColumns(false);
      }
  }
  if (lCount > 1) {
    // Each scan writes its own PDF report to the same file name; appending keeps the earlier ones.
    if (lMedia.Contains(cmPDF))
      Medium(cmPDF)->SetAppendtoFiles(true);
    // The two formats need opposite settings: several scans share one XML file through grouping,
    // while SQLite takes one file per scan without grouping. The run is therefore ended before
    // anything is scanned.
    if (lMedia.Contains(cmXML) && lMedia.Contains(cmSQLite)) {
      ShowError(ResStr("Multiple scans can't be exported to XML and SQLite at the same time."),
                ResStr("Exporting multiple scans to XML and SQLite at once is not supported. Please run Korvalin for "
                       "each separate scan, or export only to one format."));
      NoteFailure(1);
      TApplicationHelper::TerminateSecure();
      return;
    }
    if (lMedia.Contains(cmXML))
      lSettings.SetGroupScans(true);
  }
  // Grouping is switched off for SQLite even with a single path, so a setting left on by the user
  // does not get in the way.
  if (lCount > 0 && lMedia.Contains(cmSQLite)) {
    lSettings.SetGroupScans(false);
    if (lCount > 1) {
      TTaskDialogProperties lWarning;
      lWarning.Title = ResStr("Multiple scans can't be exported to a single SQLite file.");
      lWarning.Text = ResStr("Exporting multiple scans to a single SQLite (Index) file is not possible. Korvalin will "
                             "create separate files and deduce their names. Please run separate instances of Korvalin "
                             "for each of the scans to use explicit filenames.");
      lWarning.IconType = diWarning;
      TDialog::ShowTaskDialog(lWarning);
    }
  }
  // Comes after the last change of the setting and before the first scan, because the new roots
  // are placed according to it.
  ApplyScanGroupingToRoots(pRoots);
  // The scans of a run whose exports list every file keep the files they read for them.
  bool lExportsFiles = false;
  for (TMediaType lMedium : AllMedia())
    if (lMedium != cmScreen && lMedia.Contains(lMedium) && Medium(lMedium)->IncludedObjectTypes().Contains(htFile))
      lExportsFiles = true;
  TKeptFileLists::KeepFilesOfScans(lExportsFiles);
  // A grouped run adds one reference per action here, besides the one ScanCommandLinePath adds for
  // each path: three paths make four.
  if (lSettings.GroupScans() && lState.PostScanHandler)
    for (const Ref<IPostScanAction>& lAction : lState.PostScanHandler->PostScanActions())
      if (const Ref<IRequiresGlobalResources> lRequires = Supports<IRequiresGlobalResources>(lAction))
        lRequires->AddResourceReferences();
  // Local paths that are not there are named once and skipped; an unattended run fails.
  // A path into a ZIP archive is there when the archive is (its enumerator checks the rest).
  QStringList lMissing;
  QStringList lPaths;
  for (const QString& lPath : lState.PathsToScan) {
    if (lPath.startsWith(QLatin1Char('/')) && !PathExists(lPath, TItemKind::Any, TFollowLinks::No) &&
        !TPath::IsZipFilePath(lPath))
      lMissing.append(lPath);
    else
      lPaths.append(lPath);
  }
  // The missing paths fail the run with the Windows code for a folder that was not found, while
  // the others are still scanned.
  if (ShowPathsNotFoundError(lMissing))
    NoteFailure(int(WindowsErrorFromErrno(ENOENT, TErrnoContext::Directory)));
  for (const QString& lPath : lPaths)
    if (const Ref<IHierarchicalRoot> lRoot = ScanCommandLinePath(lPath, pRoots))
      lState.OpenedRoot = lRoot;
  // The oldest root leads to the group it hangs below, and the title of the report becomes the
  // group's name.
  if (pRoots && pRoots->GetCount() > 0 && lSettings.GroupScans() && !lState.ReportTitle.isEmpty())
    if (const Ref<IKorvalinRoot> lFirst = Supports<IKorvalinRoot>(pRoots->GetOldestRoot()))
      if (const Ref<IRenamable> lGroup = Supports<IRenamable>(lFirst->GetParentOrSelf()))
        lGroup->Rename(lState.ReportTitle);
}

bool TCommandLineHandler::ShowPathsNotFoundError(const QStringList& pPaths)
{
  // False lets the caller note a failure only when something was missing.
  if (pPaths.isEmpty())
    return false;
  // The list as comma text: an item holding a blank, comma or double quote is quoted.
  QStringList lItems;
  for (const QString& lPath : pPaths) {
    const bool lQuote =
        lPath.contains(QLatin1Char(' ')) || lPath.contains(QLatin1Char(',')) || lPath.contains(QLatin1Char('"'));
    // A path holding a blank gets quotes around it, and a double quote inside is doubled: /a b
    // becomes "/a b", and /x"y becomes "/x""y". The items can thus be told apart after they are
    // joined with commas.
    lItems.append(lQuote ? QLatin1Char('"') + QString(lPath).replace(QStringLiteral("\""), QStringLiteral("\"\"")) +
                               QLatin1Char('"')
                         : lPath);
  }
  // Shown as an error: a run without a window reports it on standard error, where the
  // failures of an unattended run go.
  ShowError(lItems.join(QLatin1Char(',')), ResStr("The path(s) could not be accessed and will be skipped.\r\nClick the "
                                                  "button below for further information."));
  return true;
}

void TCommandLineHandler::FinalizeCommandLineOptions(const Ref<IScanRoots>& pRoots)
{
  TState& lState = State();
  const bool lSilent = TQIVCommonGlobalOptions::SilentMode();
  // A scan still under way ends the run by itself through its post-scan work, so the first two
  // tests below end it only when none is active.
  const int lActiveScans = TDSMCustomRoots::ActiveScans(Supports<IEnumerable<Ref<IHierarchicalRoot>>>(pRoots));
  // A snapshot opened with /OPEN is scanned: its end runs the exports and ends the run. A
  // refused run ends with its code, whatever it holds.
  // A report waiting for a comparison ends the run itself once it is under way.
  const bool lAwaits = lState.PostScanHandler && lState.PostScanHandler->AwaitsComparison();
  if (lSilent && (lState.ScanFileOpened || RefusedUnattendedRun()) && lActiveScans == 0 && !lAwaits)
    TApplicationHelper::TerminateSecure();
  const bool lNoGui = MainSettings() && MainSettings()->NOGUI();
  // Without a window a scan file given as a plain argument is all there is: nothing is
  // scanned and no scan's end would end the run.
  if (lNoGui && !lState.ScanFileOpened && lState.PathsToScan.isEmpty() && pRoots && pRoots->GetCount() > 0 &&
      lActiveScans == 0)
    TApplicationHelper::TerminateSecure();
  const QStringList lParams = TGlobalOptions::CommandLine();
  // A silent run without a root has nothing to export and no window to show, so it ends here. A
  // line with /EMAILCONTENTFILE is left alone.
  if ((lSilent || lNoGui) && (!pRoots || pRoots->GetCount() == 0) && !OnCommandLine(lParams, "EMAILCONTENTFILE")) {
    // At most one argument besides the program's name: probably a mistyped call, so a hint goes to
    // the error output. After a refused switch it is left out, as that failure has been reported
    // already.
    if (lParams.size() <= 2 && !RefusedUnattendedRun())
      TConsole::WriteError(ResStr("No valid command line option was passed in non-UI mode. Please see help file for a "
                                  "list of available command line options."));
    TApplicationHelper::TerminateSecure();
  }
  // The static state lives as long as the process, so the references are let go here and do not
  // keep closed scans in memory. The paths, the media and the title stay readable.
  lState.PostScanHandler = nullptr;
  lState.OpenedRoot = nullptr;
  lState.ComparedRoot = nullptr;
}
