/*
 * Keeps the controls, the schedule and the task list together and turns them into a saved task.
 * SetCommandLine parses text into fControls, the dialog's widgets change them through Controls(),
 * and BuildCommandLine writes them out again using the same mode and defaults. fMode steers most
 * decisions here: which pages and elements appear, which captions are used and which checks apply.
 * SaveTask joins the parts: it validates, builds the trigger and the command line, updates or
 * creates the task through fScheduler, and then resets the controls. Whether a save updates or
 * creates depends on the editing name held by fTaskList, which EditTask sets there.
 */
#include "windows/scheduler/Korvalin.UI.Scheduler.Dialog.Core.h"

#include "core/base/Qiv.Exceptions.h"
#include "core/base/Qiv.ResourceStrings.h"
#include "core/files/Qiv.Product.Programs.h"
#include "reports/text/Qiv.Mail.h"

#include <QFileInfo>
#include <utility>

namespace {

// An export that is not checked never counts as missing a path, so text left in a switched-off
// edit has no effect. A checked export whose path is just spaces counts as missing.
bool PathMissing(const TScheduledCommandLine& pControls, TScheduledExport pExport)
{
  return pControls.ExportChecked[pExport] && pControls.ExportPath[pExport].trimmed().isEmpty();
}

} // namespace

// The initializers follow the order in which the members are declared: pScheduler is moved into
// fScheduler first, and fTaskList then takes its reference from fScheduler, not from the emptied
// parameter. fProcessMode keeps the starting mode, because SetMode changes fMode alone and
// SaveTask has to return to the mode the dialog was opened in.
TSchedulerDialogCore::TSchedulerDialogCore(Ref<IScheduler> pScheduler, TScheduleDialogMode pMode,
                                           TScheduledCommandLineDefaults pDefaults, QString pExecutable,
                                           QString pProductName, bool pReadOnly, TScheduledTaskListCore::THost pHost)
    : fScheduler(std::move(pScheduler))
    , fMode(pMode)
    , fProcessMode(pMode)
    , fDefaults(std::move(pDefaults))
    , fExecutable(pExecutable.isEmpty() ? ProgramToStart() : std::move(pExecutable))
    , fProductName(std::move(pProductName))
    , fReadOnly(pReadOnly)
    , fTaskList(fScheduler, pMode, std::move(pHost))
{
}

// A position in this list is the item's TSchedulerItem value, since ItemCaption indexes it with
// that number; a new item must go into the enum and the list at the same place. The list is built
// on the first call and reused, so the captions are those ResStr gave at that moment.
const QList<TSchedulerNavigationItem>& TSchedulerDialogCore::Items()
{
  static const QList<TSchedulerNavigationItem> cItems = {
      {ResStr(" Export"), 0, QStringLiteral("ExportSheet")},
      {ResStr(" Options"), 0, QStringLiteral("OptionsSheet")},
      {ResStr(" File Operation"), 0, QStringLiteral("MoveOperationSheet")},
      {ResStr(" Advanced"), 0, QStringLiteral("AdvancedSheet")},
      {ResStr(" Command Line"), 0, QStringLiteral("CmdLineSheet")},
      {ResStr(" Schedule"), 0, QStringLiteral("ScheduleSheet")},
      {ResStr(" List of Tasks"), 1, QStringLiteral("AllTasksSheet")},
  };
  return cItems;
}

QStringList TSchedulerDialogCore::Groups()
{
  return {ResStr("Current Task"), ResStr("All Tasks")};
}

// The modes for the main program and the file search share the default caption.
QString TSchedulerDialogCore::Caption(TScheduleDialogMode pMode)
{
  switch (pMode) {
  case TScheduleDialogMode::AutomatedReporting: return ResStr("Automated Reporting");
  case TScheduleDialogMode::DataLifeCycle: return ResStr("Data Lifecycle");
  default: return ResStr("systemd Timers");
  }
}

// Static with the mode as a parameter, so it can answer for a mode other than the current one. For
// example, XmlExport is shown in every mode but the file search, while ArchiveAttribute is shown
// in the main mode alone. A new element needs its own case, or it falls through to false and stays
// hidden.
bool TSchedulerDialogCore::IsShown(TSchedulerElement pElement, TScheduleDialogMode pMode)
{
  using E = TSchedulerElement;
  const bool lMain = pMode == TScheduleDialogMode::KorvalinMain;
  const bool lSearch = pMode == TScheduleDialogMode::KorvalinFileSearch;
  const bool lReporting = pMode == TScheduleDialogMode::AutomatedReporting;
  const bool lLifeCycle = pMode == TScheduleDialogMode::DataLifeCycle;
  switch (pElement) {
  case E::StatisticsAndCharts:
  case E::XmlExport:
  case E::ScanFilters: return !lSearch;
  case E::ExpandableExcel:
  case E::IndexFileExport:
  case E::ArchiveAttribute: return lMain;
  case E::EmailIfResultsFound:
  case E::ExportPathsList: return lSearch;
  case E::DuplicatesAndSizes: return lReporting;
  case E::ExportedElements: return lMain || lReporting;
  case E::OptionsFile:
  case E::AdvancedSettings: return lMain || lSearch;
  case E::FileAgeGroups:
  case E::OptionsPageOnlyPaths: return lLifeCycle;
  }
  return false;
}

// Differs from IsShown in that it decides on whole navigation items and also looks at fReadOnly.
// In the DataLifeCycle mode with read-only settings, just Options and Command Line remain. Numbers
// outside 0 to cSchedulerItemCount - 1 give false in every mode. CheckSchedule relies on the
// answer for siSchedule.
bool TSchedulerDialogCore::IsItemVisible(int pItem) const
{
  switch (fMode) {
  case TScheduleDialogMode::KorvalinMain: return pItem != siFileOperation && pItem >= 0 && pItem < cSchedulerItemCount;
  case TScheduleDialogMode::KorvalinFileSearch:
    return pItem == siFileOperation ? !fReadOnly : pItem >= 0 && pItem < cSchedulerItemCount;
  case TScheduleDialogMode::AutomatedReporting:
    return pItem != siFileOperation && pItem != siAdvanced && pItem >= 0 && pItem < cSchedulerItemCount;
  case TScheduleDialogMode::DataLifeCycle:
    return pItem == siOptions || pItem == siCommandLine || (pItem == siFileOperation && !fReadOnly);
  }
  return false;
}

QString TSchedulerDialogCore::ItemCaption(int pItem) const
{
  if (pItem == siFileOperation && fMode == TScheduleDialogMode::DataLifeCycle)
    return ResStr(" Data Lifecycle");
  // QList::value returns a default-constructed item for an index out of range, so an unknown item
  // gets an empty caption instead of an assertion.
  return Items().value(pItem).Caption;
}

QString TSchedulerDialogCore::ExportGroupCaption() const
{
  return fMode == TScheduleDialogMode::KorvalinFileSearch ? ResStr("Export search results")
                                                          : ResStr("Directory tree Export");
}

void TSchedulerDialogCore::SetCommandLine(const QString& pCommandLine)
{
  // Parsed into a fresh local first: if ParseCommandLine throws, fControls keeps its former values
  // instead of a half-read mixture. The fresh object also means that no control survives from the
  // previous command line.
  TScheduledCommandLine lControls;
  ParseCommandLine(pCommandLine, fMode, fDefaults, lControls);
  fControls = lControls;
}

QString TSchedulerDialogCore::BuildCommandLine() const
{
  // The leading :: is needed, because inside the class the plain name finds this member, which
  // takes no arguments, and hides the free function.
  return ::BuildCommandLine(fControls, fMode, fDefaults);
}

QString TSchedulerDialogCore::MemoText() const
{
  return CommandLineMemoText(fExecutable, BuildCommandLine());
}

// The list page takes precedence, then a task being edited, then the text for a new task in the
// current mode. An edited task in either of the two action modes is called a Post Scan Action
// through the default case.
QString TSchedulerDialogCore::HeaderDescription(bool pListPage) const
{
  if (pListPage)
    return ResStr("Scheduled tasks");
  const QString& lName = fTaskList.EditingTaskName();
  if (!lName.isEmpty()) {
    QString lText;
    switch (fMode) {
    case TScheduleDialogMode::KorvalinMain: lText = ResStr("Edit existing task (%s)"); break;
    case TScheduleDialogMode::KorvalinFileSearch: lText = ResStr("Edit existing File Search task (%s)"); break;
    default: lText = ResStr("Edit existing Post Scan Action (%s)"); break;
    }
    return lText.replace(QStringLiteral("%s"), lName);
  }
  switch (fMode) {
  case TScheduleDialogMode::KorvalinMain: return ResStr("Create new task");
  case TScheduleDialogMode::KorvalinFileSearch: return ResStr("Create new File Search task");
  case TScheduleDialogMode::AutomatedReporting:
    return ResStr("Create a new Automated Reporting action for the selected scan target");
  case TScheduleDialogMode::DataLifeCycle:
    return ResStr("Create a new Data Lifecycle action for the selected scan target");
  }
  return {};
}

// Returns at the first failure, so the order of the checks decides which warning the user sees,
// and the item beside each message names the page that holds the problem. The method changes
// nothing and leaves the schedule to CheckSchedule. An empty result means that all checks passed.
TSchedulerCheck TSchedulerDialogCore::ValidateSettings() const
{
  const TScheduledCommandLine& c = fControls;
  // A file search may go without scan paths; the other modes need at least some text here.
  if (fMode != TScheduleDialogMode::KorvalinFileSearch && c.ScanPaths.trimmed().isEmpty())
    return {ResStr("No path to scan specified."), siOptions};
  // With e-mail checked, the exports need no file path of their own, so the path checks in the
  // else branch are skipped and the address is checked instead.
  if (c.EMailChecked) {
    QString lAddresses = c.EMail;
    lAddresses.replace(u',', u';');
    if (lAddresses.trimmed().isEmpty() || !TMail::IsValidAddress(lAddresses, true, true))
      return {ResStr("No or invalid Email address selected."), siExport};
  } else {
    const std::pair<TScheduledExport, const char*> cPaths[] = {
        {seExcel, "No path and filename for Excel export specified."},
        {seHtml, "No path and filename for HTML export specified."},
        {seText, "No path and filename for Text export specified."},
        {seXml, "No path and filename for XML export specified."},
        {seSqlite, "No path and filename for index file export specified."},
        {sePdf, "No path and filename for PDF export specified."},
        {seExportPathsList, "No path and filename for path list export specified."}};
    for (const auto& [lExport, lMessage] : cPaths)
      if (PathMissing(c, lExport))
        return {ResStr(lMessage), siExport};
  }
  const bool lMail = c.EMailChecked;
  const bool lExcel = c.ExportChecked[seExcel];
  // A chart needs its own file just when e-mail, Excel and PDF are all unchecked. With PDF checked
  // and a pie chart without a path the check passes; with HTML alone the same chart is refused.
  if (!lMail && !lExcel && !c.ExportChecked[sePdf])
    for (const TScheduledExport lChart : {sePieChart, seBarChart, seTreemap, seHistoryChart, seAgeOfFiles, seUsersChart,
                                          seUsersPieChart, seExtensionsChart, seExtensionsPieChart})
      if (PathMissing(c, lChart))
        return {ResStr("No path and filename for chart export specified."), siExport};
  // PDF does not release these lists from needing a path, unlike the charts above; e-mail or Excel
  // does.
  if (!lMail && !lExcel) {
    if (PathMissing(c, seExtensionsList))
      return {ResStr("No path and filename to export the statistics on file types specified."), siExport};
    if (PathMissing(c, seUsersList))
      return {ResStr("No path and filename to export the statistics on usernames specified."), siExport};
    if (PathMissing(c, seTopFilesList))
      return {ResStr("No path and filename to export the top 100 list specified."), siExport};
  }
  if (c.TitleChecked && c.Title.trimmed().isEmpty())
    return {ResStr("No title for the report specified."), siAdvanced};
  if (c.CompareChecked && c.ComparePath.trimmed().isEmpty())
    return {ResStr("No saved report for comparison specified."), siAdvanced};
  if (c.ExcludeChecked && c.ExcludePatterns.trimmed().isEmpty())
    return {ResStr("No pattern to exclude specified."), siOptions};
  if (c.IncludeChecked && c.IncludePatterns.trimmed().isEmpty())
    return {ResStr("No pattern to filter specified."), siOptions};
  // The operations listed here need a destination. Other operation types pass without one.
  const TFileOperationType lOperation = c.FileOperation.OperationType;
  if ((lOperation == MoveOperation || lOperation == CopyOperation || lOperation == ZipOperation ||
       lOperation == ExecOperation) &&
      c.FileOperation.Destination.trimmed().isEmpty())
    return {ResStr("No destination path has been specified."), siFileOperation};
  // E-mail counts as an export by itself, so a task that just sends mail passes the final check.
  bool lAnyExport = c.EMailChecked;
  for (int lIndex = 0; lIndex < cScheduledExportCount; ++lIndex)
    lAnyExport = lAnyExport || c.ExportChecked[lIndex];
  // In these two modes a file operation is enough without an export. In the others the operation
  // does not count, but a CREATESNAPSHOT custom parameter, in any letter case, or emptying the
  // recycle bin does.
  if (fMode == TScheduleDialogMode::KorvalinFileSearch || fMode == TScheduleDialogMode::DataLifeCycle) {
    if (lOperation == NoOperation && !lAnyExport)
      return {ResStr("No export or file operation selected.") + QStringLiteral("\r\n\r\n") +
                  ResStr("Please note that you have to select at least one type of export (\"Export\" tab) or a file "
                         "operation (\"File Operation\" tab)."),
              siExport};
  } else if (!lAnyExport && !c.CustomParameters.contains(QStringLiteral("CREATESNAPSHOT"), Qt::CaseInsensitive) &&
             !c.EmptyRecycleBin) {
    return {ResStr("No export type selected.") + QStringLiteral("\r\n\r\n") +
                ResStr("Please note that you have to select at least one type of export (\"Export\" tab)."),
            siExport};
  }
  return {};
}

// Where the mode has no Schedule page, as in DataLifeCycle, the check passes without looking at
// fSchedule, because the user would have no page on which to correct it.
TSchedulerCheck TSchedulerDialogCore::CheckSchedule(const QDateTime& pNow) const
{
  if (!IsItemVisible(siSchedule))
    return {};
  const QString lMessage = fSchedule.CheckBeforeSaving(pNow);
  return lMessage.isEmpty() ? TSchedulerCheck{} : TSchedulerCheck{lMessage, siSchedule};
}

// Date and time use fixed formats and not the user's locale, and the time has hyphens instead of
// colons. A start on 5 March 2024 at 14:00 ends the name with "2024-03-05 14-00-00)". The
// arguments go into one arg call, so a "%1" inside the product name is not replaced again. Throws
// where GetTriggerType does, so SaveTask calls it after the checks.
QString TSchedulerDialogCore::DefaultTaskName() const
{
  return QStringLiteral("%1 (%2 %3 %4)")
      .arg(fProductName, TriggerTypeToKey(fSchedule.GetTriggerType()),
           fSchedule.StartDate.toString(QStringLiteral("yyyy-MM-dd")),
           fSchedule.StartTime.toString(QStringLiteral("hh-mm-ss")));
}

// Has three outcomes. A failed check leaves Saved false and Error empty, with the message in
// pCheck; an exception puts its text into Error; otherwise Saved is true and Information holds the
// text to show. In the first two cases the controls and the editing name stay as they were, so the
// user can correct something and save again.
TSchedulerSaveResult TSchedulerDialogCore::SaveTask(const QDateTime& pNow, TSchedulerCheck& pCheck)
{
  TSchedulerSaveResult lResult;
  // The settings come before the schedule, so when both are wrong the settings' warning is shown.
  // pCheck is overwritten on each call.
  pCheck = ValidateSettings();
  if (pCheck.Passed())
    pCheck = CheckSchedule(pNow);
  if (!pCheck.Passed())
    return lResult;
  // Remembered now, because the editing name is cleared further down. The name is also copied into
  // the result, so the returned texts do not depend on the cleared state.
  const bool lEditing = IsEditingTask();
  lResult.TaskName = lEditing ? fTaskList.EditingTaskName() : DefaultTaskName();
  try {
    const TTriggerOptions lTrigger = fSchedule.GetTriggerOptions();
    const QString lParameters = BuildCommandLine();
    const TTaskCreationParameters lNew = TTaskCreationParameters::Create(lResult.TaskName, fExecutable, lParameters,
                                                                         lTrigger, {}, {}, TTaskRunLevel::NoAdmin);
    // The edited task is looked up again by its name. If the scheduler gives no task for it, the
    // code below creates one under that same name.
    Ref<IScheduledTask> lTask = lEditing ? fScheduler->GetTask(lResult.TaskName) : Ref<IScheduledTask>();
    if (lTask) {
      lTask->SetParameters(lParameters);
      lTask->SetTrigger(lTrigger);
      lTask->Save({}, {});
    } else {
      lTask = fScheduler->CreateTask(lNew);
    }
    lResult.Information =
        (lEditing ? ResStr("Task \"%s\" updated successfully.") : ResStr("Task \"%s\" added successfully."))
            .replace(QStringLiteral("%s"), lResult.TaskName);
    // Applies to the TScheduler implementation when it has no manager; with another IScheduler the
    // cast gives null and no advice is added.
    if (auto* lScheduler = dynamic_cast<TScheduler*>(fScheduler.get()); lScheduler && !lScheduler->Manager())
      lResult.Information += QStringLiteral("\n\n") + NoUserManagerAdvice();
  } catch (const std::exception& lError) {
    lResult.Error = QString::fromUtf8(lError.what());
    return lResult;
  }
  lResult.Saved = true;
  // Reached after a successful save. The mode must be restored before SetCommandLine, because
  // parsing the empty command line reads fMode. Without clearing the name, the next save would
  // update the same task again. The schedule page keeps its values.
  fTaskList.SetEditingTaskName({});
  fMode = fProcessMode;
  SetCommandLine({});
  return lResult;
}

// Works in two steps: a folder first gets a file name, then a name without an allowed extension
// gets the default one. With the title "Sales" and the default "pdf", "/data/out/" becomes
// "/data/out/Sales Export.pdf". Blank input stays empty, so ValidateSettings can still report the
// missing path.
QString TSchedulerDialogCore::CompleteExportPath(const QString& pPath, const QString& pTitle, TScheduleDialogMode pMode,
                                                 const QString& pDefaultExtension, const QStringList& pExtensions)
{
  QString lPath = pPath.trimmed();
  if (lPath.isEmpty())
    return lPath;
  // The folder test comes before the extension test, so an existing folder named "old.xlsx" is
  // treated as a folder and not as a finished file name.
  if (lPath.endsWith(u'/') || QFileInfo(lPath).isDir()) {
    // Stops at one character so that the root "/" survives. The next statement then adds no second
    // slash: "/" gives "/Sales Export", and "/data//" gives "/data/Sales Export".
    while (lPath.size() > 1 && lPath.endsWith(u'/'))
      lPath.chop(1);
    lPath += (lPath == QStringLiteral("/") ? QString() : QStringLiteral("/")) + pTitle + u' ' +
             (pMode == TScheduleDialogMode::KorvalinFileSearch ? QStringLiteral("File Search ") : QString()) +
             QStringLiteral("Export");
  }
  // An extension that is not allowed is kept and the default is added after it: for Excel,
  // "data.csv" becomes "data.csv.xlsx". The comparison ignores case, so "DATA.XLSX" is left alone.
  for (const QString& lExtension : pExtensions)
    if (lPath.endsWith(u'.' + lExtension, Qt::CaseInsensitive))
      return lPath;
  return lPath + u'.' + pDefaultExtension;
}

// Each default must also appear in ExportExtensions for the same export; otherwise
// CompleteExportPath would append it again every time the edit is left. Exports without a case of
// their own, the charts among them, use jpg.
QString TSchedulerDialogCore::ExportDefaultExtension(TScheduledExport pExport)
{
  switch (pExport) {
  case seExcel: return QStringLiteral("xlsx");
  case seHtml: return QStringLiteral("html");
  case seSqlite: return QStringLiteral("sqlite");
  case seXml: return QStringLiteral("xml.zip");
  case sePdf: return QStringLiteral("pdf");
  case seText:
  case seExportPathsList:
  case seExtensionsList:
  case seUsersList:
  case seTopFilesList:
  case seDuplicatesList: return QStringLiteral("txt");
  default: return QStringLiteral("jpg");
  }
}

// The entries have no leading dot, since CompleteExportPath adds it. A compound entry such as
// "xml.zip" is compared as a whole, so "a.zip" does not match and becomes "a.zip.xml.zip".
QStringList TSchedulerDialogCore::ExportExtensions(TScheduledExport pExport)
{
  switch (pExport) {
  case seExcel: return {QStringLiteral("xlsx"), QStringLiteral("xls"), QStringLiteral("xlsm")};
  case seHtml: return {QStringLiteral("html"), QStringLiteral("htm")};
  case seSqlite: return {QStringLiteral("sqlite")};
  case seXml: return {QStringLiteral("xml.zip"), QStringLiteral("xml")};
  case sePdf: return {QStringLiteral("pdf")};
  case seText:
  case seExportPathsList:
  case seDuplicatesList: return {QStringLiteral("txt"), QStringLiteral("csv")};
  case seExtensionsList:
  case seUsersList:
    return {QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("xls")};
  case seTopFilesList:
    return {QStringLiteral("txt"), QStringLiteral("html"), QStringLiteral("htm"),
            QStringLiteral("csv"), QStringLiteral("xlsx"), QStringLiteral("xls")};
  // These two charts can also be written as txt or csv, which the charts in the default case
  // cannot.
  case seHistoryChart:
  case seAgeOfFiles:
    return {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
            QStringLiteral("gif"), QStringLiteral("txt"), QStringLiteral("csv")};
  default:
    return {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
            QStringLiteral("gif")};
  }
}
