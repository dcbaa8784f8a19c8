// The scheduler dialog's core without widgets: the items and parts each mode shows, the
// checks before saving (a table of controls and the warning each gives), the schedule's
// checks, the header texts, saving a new and an edited task as the scheduler's own unit
// files, and the name an export's path is completed to.
#include "core/system/Qiv.System.Process.h"
#include "tests/windows/scheduler/SchedulerDialogTestSupport.h"

#include <functional>

namespace {

// A fixed clock, handed to SetDefaults and SaveTask in place of the real time. The expected values
// below depend on it: the 10:00 default start, the date in the task name, and 8:00 counting as
// past while 11:00 does not.
const QDateTime cNow(QDate(2027, 1, 2), QTime(9, 30));

class SchedulerDialogCoreTest : public SchedulerDialogFixture
{
protected:
  // Builds a core on the fixture's scheduler, so that what a test saves shows up in UnitFiles()
  // and fManager. The false before Host() is the read-only flag; the read-only check below passes
  // true in the same place.
  std::unique_ptr<TSchedulerDialogCore> Core(TScheduleDialogMode pMode = TScheduleDialogMode::KorvalinMain)
  {
    auto lCore =
        std::make_unique<TSchedulerDialogCore>(Ref<IScheduler>(fScheduler), pMode, TScheduledCommandLineDefaults{},
                                               fProgram, QStringLiteral("Korvalin"), false, Host());
    // Must come before a test reads or saves the schedule: it derives the start time from cNow, so
    // names and triggers do not change with the moment of the run.
    lCore->Schedule().SetDefaults(cNow);
    return lCore;
  }
};

} // namespace

TEST_F(SchedulerDialogCoreTest, EachModeShowsItsItemsAndParts)
{
  struct TCase
  {
    TScheduleDialogMode Mode;
    // Listed in ascending item order, because the loop below collects the visible items by
    // counting upwards and QList compares by position.
    QList<int> Items;
    const char* Caption;
  };
  const TCase cCases[] = {
      {TScheduleDialogMode::KorvalinMain,
       {siExport, siOptions, siAdvanced, siCommandLine, siSchedule, siListOfTasks},
       "systemd Timers"},
      {TScheduleDialogMode::KorvalinFileSearch,
       {siExport, siOptions, siFileOperation, siAdvanced, siCommandLine, siSchedule, siListOfTasks},
       "systemd Timers"},
      {TScheduleDialogMode::AutomatedReporting,
       {siExport, siOptions, siCommandLine, siSchedule, siListOfTasks},
       "Automated Reporting"},
      {TScheduleDialogMode::DataLifeCycle, {siOptions, siFileOperation, siCommandLine}, "Data Lifecycle"}};
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(int(lCase.Mode));
    const auto lCore = Core(lCase.Mode);
    QList<int> lShown;
    // Asks about the whole item range, not just the expected ones, so an item that wrongly appears
    // fails the comparison just as a missing one does.
    for (int lItem = 0; lItem < cSchedulerItemCount; ++lItem)
      if (lCore->IsItemVisible(lItem))
        lShown << lItem;
    EXPECT_EQ(lShown, lCase.Items);
    EXPECT_EQ(TSchedulerDialogCore::Caption(lCase.Mode), QString::fromLatin1(lCase.Caption));
  }
  // Read-only settings offer no file operation.
  TSchedulerDialogCore lReadOnly(Ref<IScheduler>(fScheduler), TScheduleDialogMode::KorvalinFileSearch, {}, fProgram,
                                 QStringLiteral("Korvalin"), true, Host());
  // The table above expects this item for the same mode with the flag off, so its absence here
  // comes from the read-only flag alone.
  EXPECT_FALSE(lReadOnly.IsItemVisible(siFileOperation));
  using E = TSchedulerElement;
  const auto lMain = Core(TScheduleDialogMode::KorvalinMain);
  const auto lSearch = Core(TScheduleDialogMode::KorvalinFileSearch);
  // The parts fall into three groups: the main program alone, the file search alone, and both.
  // Each loop tests both cores at once, so a part that moves to another group fails, with its enum
  // value as the trace.
  for (const E lElement : {E::StatisticsAndCharts, E::ExpandableExcel, E::XmlExport, E::IndexFileExport, E::ScanFilters,
                           E::ArchiveAttribute, E::ExportedElements})
    EXPECT_TRUE(lMain->IsShown(lElement) && !lSearch->IsShown(lElement)) << int(lElement);
  for (const E lElement : {E::EmailIfResultsFound, E::ExportPathsList})
    EXPECT_TRUE(!lMain->IsShown(lElement) && lSearch->IsShown(lElement)) << int(lElement);
  for (const E lElement : {E::OptionsFile, E::AdvancedSettings})
    EXPECT_TRUE(lMain->IsShown(lElement) && lSearch->IsShown(lElement)) << int(lElement);
  EXPECT_EQ(lMain->ExportGroupCaption(), QStringLiteral("Directory tree Export"));
  EXPECT_EQ(lSearch->ExportGroupCaption(), QStringLiteral("Export search results"));
  // The leading space is part of the expected caption. The mode replaces the item's text here,
  // although the item is still siFileOperation.
  EXPECT_EQ(Core(TScheduleDialogMode::DataLifeCycle)->ItemCaption(siFileOperation), QStringLiteral(" Data Lifecycle"));
}

TEST_F(SchedulerDialogCoreTest, ChecksBeforeSavingNameTheFirstProblemAndItsPage)
{
  using TSetup = std::function<void(TScheduledCommandLine&)>;
  // The least a main mode task needs before its exports are looked at. Alone it does not pass: the
  // "no export" case uses just this.
  const auto lScan = [](TScheduledCommandLine& c) { c.ScanPaths = QStringLiteral("\"/srv\""); };
  // A complete setup that passes by itself, as the "a text export" case shows. Cases built on it
  // add or remove one thing, so the warning they expect can come from nothing else.
  const auto lText = [lScan](TScheduledCommandLine& c) {
    lScan(c);
    c.ExportChecked[seText] = true;
    c.ExportPath[seText] = QStringLiteral("/srv/out.txt");
  };
  struct TCase
  {
    const char* Name;
    // Decides which checks apply. The file search cases set no scan path, and the deleting one
    // still passes, while the same gap in the main mode gives the scan path warning.
    TScheduleDialogMode Mode;
    TSetup Setup;
    QString Message; // the start of the warning; empty: passes
    // The page the warning belongs to. It is compared for failing cases only, so the -1 of passing
    // cases is a filler.
    int Item;
  };
  const TCase cCases[] = {
      {"no path to scan", TScheduleDialogMode::KorvalinMain,
       [lText](TScheduledCommandLine& c) {
         lText(c);
         // Has to follow lText, which fills the scan path itself; the other way round the case
         // would pass.
         c.ScanPaths.clear();
       },
       QStringLiteral("No path to scan specified."), siOptions},
      {"a text export", TScheduleDialogMode::KorvalinMain, lText, {}, -1},
      {"no export", TScheduleDialogMode::KorvalinMain, lScan, QStringLiteral("No export type selected.\r\n\r\n"),
       siExport},
      {"a snapshot in the custom parameters",
       TScheduleDialogMode::KorvalinMain,
       [lScan](TScheduledCommandLine& c) {
         lScan(c);
         // Free text, yet it counts as something to do: the same setup without it fails with "No
         // export type selected."
         c.CustomParameters = QStringLiteral("/createsnapshot");
       },
       {},
       -1},
      {"emptying the trash alone",
       TScheduleDialogMode::KorvalinMain,
       [lScan](TScheduledCommandLine& c) {
         lScan(c);
         // Like the snapshot, this is a task of its own and needs no export beside it.
         c.EmptyRecycleBin = true;
       },
       {},
       -1},
      {"Excel without a path", TScheduleDialogMode::KorvalinMain,
       [lScan](TScheduledCommandLine& c) {
         lScan(c);
         // A ticked export without a path is enough to get past the "no export" check, so the
         // warning is about the missing Excel path instead.
         c.ExportChecked[seExcel] = true;
       },
       QStringLiteral("No path and filename for Excel export specified."), siExport},
      {"mail makes empty paths pass",
       TScheduleDialogMode::KorvalinMain,
       [lScan](TScheduledCommandLine& c) {
         lScan(c);
         // Takes three exports whose path checks are separate, a table, a chart and a file list,
         // all without paths. With a valid mail address none of them is reported. The address
         // field holds two addresses with a comma between them, which must be accepted too.
         c.ExportChecked[seExcel] = c.ExportChecked[sePieChart] = c.ExportChecked[seTopFilesList] = true;
         c.EMailChecked = true;
         c.EMail = QStringLiteral("ops@example.org, it@example.org");
       },
       {},
       -1},
      {"an invalid address", TScheduleDialogMode::KorvalinMain,
       [lScan](TScheduledCommandLine& c) {
         lScan(c);
         c.EMailChecked = true;
         // No export is ticked here either, but with mail ticked the address is the problem
         // reported, not the missing export.
         c.EMail = QStringLiteral("ops at example");
       },
       QStringLiteral("No or invalid Email address selected."), siExport},
      {"a chart without a path", TScheduleDialogMode::KorvalinMain,
       [lText](TScheduledCommandLine& c) {
         lText(c);
         // The text export from lText has a path, but that does not serve the chart, which needs
         // its own.
         c.ExportChecked[seBarChart] = true;
       },
       QStringLiteral("No path and filename for chart export specified."), siExport},
      {"a chart goes into the PDF file",
       TScheduleDialogMode::KorvalinMain,
       [lScan](TScheduledCommandLine& c) {
         lScan(c);
         // The counterpart of the case before: the chart again has no path, but a PDF export with
         // one takes it in, so nothing is missing.
         c.ExportChecked[sePdf] = c.ExportChecked[seBarChart] = true;
         c.ExportPath[sePdf] = QStringLiteral("/srv/r.pdf");
       },
       {},
       -1},
      {"the user statistics without a path", TScheduleDialogMode::KorvalinMain,
       [lText](TScheduledCommandLine& c) {
         lText(c);
         c.ExportChecked[seUsersList] = true;
       },
       QStringLiteral("No path and filename to export the statistics on usernames specified."), siExport},
      {"a title without text", TScheduleDialogMode::KorvalinMain,
       [lText](TScheduledCommandLine& c) {
         lText(c);
         c.TitleChecked = true;
       },
       QStringLiteral("No title for the report specified."), siAdvanced},
      {"a comparison without a file", TScheduleDialogMode::KorvalinMain,
       [lText](TScheduledCommandLine& c) {
         lText(c);
         c.CompareChecked = true;
       },
       QStringLiteral("No saved report for comparison specified."), siAdvanced},
      {"excluding nothing", TScheduleDialogMode::KorvalinMain,
       [lText](TScheduledCommandLine& c) {
         lText(c);
         // This warning leads to the options page, unlike the title and comparison ones, which
         // lead to the advanced page.
         c.ExcludeChecked = true;
       },
       QStringLiteral("No pattern to exclude specified."), siOptions},
      {"a search without export or operation", TScheduleDialogMode::KorvalinFileSearch, [](TScheduledCommandLine&) {},
       QStringLiteral("No export or file operation selected.\r\n\r\n"), siExport},
      {"a search that moves without destination", TScheduleDialogMode::KorvalinFileSearch,
       [](TScheduledCommandLine& c) { c.FileOperation = TFileOperationOptions::Create({}, MoveOperation); },
       QStringLiteral("No destination path has been specified."), siFileOperation},
      {"a search that deletes",
       TScheduleDialogMode::KorvalinFileSearch,
       [](TScheduledCommandLine& c) { c.FileOperation = TFileOperationOptions::Create({}, DeleteOperation); },
       {},
       -1},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    // A fresh core for each case, so that boxes ticked by one setup cannot reach the next.
    const auto lCore = Core(lCase.Mode);
    // Setup changes the core's own controls in place, and ValidateSettings then judges those same
    // controls.
    lCase.Setup(lCore->Controls());
    const TSchedulerCheck lCheck = lCore->ValidateSettings();
    if (lCase.Message.isEmpty()) {
      EXPECT_TRUE(lCheck.Passed()) << lCheck.Message.toStdString();
    } else {
      // Compares the beginning only, since some warnings go on after the blank line that ends the
      // expected text.
      EXPECT_TRUE(lCheck.Message.startsWith(lCase.Message)) << lCheck.Message.toStdString();
      EXPECT_EQ(lCheck.Item, lCase.Item);
    }
  }
}

// A new task: both unit files are exactly those the scheduler writes for its name, program,
// arguments and trigger; the controls are reset and the message names the task. A start in
// the past, or a check that fails, writes nothing.
TEST_F(SchedulerDialogCoreTest, SavingWritesTheSchedulersUnitsAndResets)
{
  const auto lCore = Core();
  // The path holds a space and a percent sign, both special in a systemd unit: a space separates
  // arguments and a percent sign starts a specifier.
  lCore->SetCommandLine(QStringLiteral("/SCAN \"/srv/data\" /TEXT \"/srv/out 100%.txt\" /NOGUI"));
  TSchedulePageCore& lSchedule = lCore->Schedule();
  lSchedule.Kind = TSchedulePageCore::TKind::Daily;
  lSchedule.DailyInterval = 3;
  // Lies after cNow's 9:30, so the save below passes the check on the start time without setting
  // it.
  EXPECT_EQ(lSchedule.StartTime, QTime(10, 0));
  // Built from the program name, the kind of schedule and the start; the time is written with
  // hyphens, 10-00-00, not colons.
  EXPECT_EQ(lCore->DefaultTaskName(), QStringLiteral("Korvalin (daily 2027-01-02 10-00-00)"));
  EXPECT_EQ(lCore->HeaderDescription(false), QStringLiteral("Create new task"));
  // Taken before saving, because a successful save resets the controls and the command line built
  // afterwards would no longer be the one written.
  const QString lParameters = lCore->BuildCommandLine();
  const TTriggerOptions lTrigger = lSchedule.GetTriggerOptions();

  TSchedulerCheck lCheck;
  // Failure is told in two ways: lCheck carries a warning from the checks, the result's Error a
  // failure while writing. The assertion prints both.
  const TSchedulerSaveResult lSaved = lCore->SaveTask(cNow, lCheck);
  ASSERT_TRUE(lSaved.Saved) << lCheck.Message.toStdString() << lSaved.Error.toStdString();
  EXPECT_EQ(lSaved.Information, QStringLiteral("Task \"Korvalin (daily 2027-01-02 10-00-00)\" added successfully."));
  const QString lStem = TaskUnitStem(lSaved.TaskName);
  // Compared with everything UnitFiles() returns, so a surplus file fails as well as a wrong byte.
  // Both names share one stem, by which systemd pairs a timer with its service.
  const std::map<QString, QByteArray> lExpected = {
      {lStem + QStringLiteral(".service"),
       ServiceUnitText(lSaved.TaskName, fProgram, SplitCommandLineArguments(lParameters))},
      {lStem + QStringLiteral(".timer"), TimerUnitText(lSaved.TaskName, lTrigger)}};
  EXPECT_EQ(UnitFiles(), lExpected);
  // The timer is the unit that gets enabled; it starts the service of the same name when it is
  // due.
  EXPECT_TRUE(fManager->Enabled.contains(lStem + QStringLiteral(".timer")));
  // Parsing an empty command line in the same mode gives the state the controls must return to.
  TScheduledCommandLine lReset;
  ParseCommandLine(QString(), TScheduleDialogMode::KorvalinMain, {}, lReset);
  EXPECT_EQ(lCore->Controls(), lReset);
  EXPECT_TRUE(lCore->Controls().ScanPaths.isEmpty());
  EXPECT_FALSE(lCore->IsEditingTask());

  // Editing it: the same two files, with the new arguments and trigger.
  lCore->TaskList().Refill();
  // EditTask hands the stored arguments and trigger back through these two variables. They reach
  // the dialog through the SetCommandLine and SetTriggerOptions calls that follow. Index 0 is the
  // task just saved, found after the refill.
  QString lCommandLine;
  TTriggerOptions lLoaded;
  ASSERT_TRUE(lCore->TaskList().EditTask({0}, lCommandLine, lLoaded));
  lCore->SetCommandLine(lCommandLine);
  lSchedule.SetTriggerOptions(lLoaded);
  EXPECT_EQ(lCore->HeaderDescription(false), S("Edit existing task (%1)").arg(lSaved.TaskName));
  lCore->Controls().ExportChecked[seHtml] = true;
  lCore->Controls().ExportPath[seHtml] = QStringLiteral("/srv/out.html");
  lSchedule.Kind = TSchedulePageCore::TKind::Weekly;
  lSchedule.WeeklyDay = 3;
  const QString lEdited = lCore->BuildCommandLine();
  const TTriggerOptions lWeekly = lSchedule.GetTriggerOptions();
  const TSchedulerSaveResult lUpdated = lCore->SaveTask(cNow, lCheck);
  ASSERT_TRUE(lUpdated.Saved) << lCheck.Message.toStdString() << lUpdated.Error.toStdString();
  // The task keeps its name although it now runs weekly and the name still says "daily". The files
  // below are therefore expected under the old stem, with no second pair beside them.
  EXPECT_EQ(lUpdated.Information, S("Task \"%1\" updated successfully.").arg(lSaved.TaskName));
  const std::map<QString, QByteArray> lRewritten = {
      {lStem + QStringLiteral(".service"),
       ServiceUnitText(lSaved.TaskName, fProgram, SplitCommandLineArguments(lEdited))},
      {lStem + QStringLiteral(".timer"), TimerUnitText(lSaved.TaskName, lWeekly)}};
  EXPECT_EQ(UnitFiles(), lRewritten);

  // In the past, or failing its checks: nothing is written.
  lCore->SetCommandLine(QStringLiteral("/SCAN \"/srv/b\" /TEXT \"/srv/b.txt\""));
  // Earlier than cNow's 9:30, while the command line just set is complete, so the start time is
  // the one thing wrong.
  lSchedule.StartTime = QTime(8, 0);
  EXPECT_FALSE(lCore->SaveTask(cNow, lCheck).Saved);
  EXPECT_EQ(lCheck.Message, QStringLiteral("The configured start date/time is in the past."));
  EXPECT_EQ(lCheck.Item, siSchedule);
  // Puts the start after cNow again, so that the emptied scan path is what stops the second
  // attempt.
  lSchedule.StartTime = QTime(11, 0);
  lCore->Controls().ScanPaths.clear();
  EXPECT_FALSE(lCore->SaveTask(cNow, lCheck).Saved);
  EXPECT_EQ(lCheck.Item, siOptions);
  // Checked after both refused saves: the files still hold what the edit wrote.
  EXPECT_EQ(UnitFiles(), lRewritten);
}

// A path with a line break cannot stand in a unit: saving fails with the reason and writes
// nothing; the controls stay as they were, so the user can mend the path.
TEST_F(SchedulerDialogCoreTest, APathWithALineBreakIsRefusedWithItsReason)
{
  const auto lCore = Core();
  lCore->SetCommandLine(QStringLiteral("/SCAN \"/srv/data\" /TEXT \"/srv/out.txt\""));
  // Set on the controls directly, after the command line has been parsed, so the break reaches
  // SaveTask exactly as written here.
  lCore->Controls().ExportPath[seText] = QStringLiteral("/srv/two\nlines.txt");
  TSchedulerCheck lCheck;
  const TSchedulerSaveResult lResult = lCore->SaveTask(cNow, lCheck);
  // The checks do not object to a line break. The refusal comes later, from the save itself, and
  // so stands in Error and not in lCheck.
  EXPECT_TRUE(lCheck.Passed());
  EXPECT_FALSE(lResult.Saved);
  EXPECT_TRUE(lResult.Error.contains(QStringLiteral("cannot hold a line break"))) << lResult.Error.toStdString();
  EXPECT_TRUE(UnitFiles().empty());
  // A successful save would have reset this field.
  EXPECT_EQ(lCore->Controls().ExportPath[seText], QStringLiteral("/srv/two\nlines.txt"));
}

// Without a user manager the task is written and the message says how to enable it.
TEST_F(SchedulerDialogCoreTest, WithoutAManagerTheMessageSaysHowToEnable)
{
  // A scheduler given no manager takes the machine's; this needs a machine without one.
  QString lReason;
  // With a manager running, the scheduler below would use it and the expected advice would not
  // appear, so the test is skipped.
  if (DefaultUserManager(lReason))
    GTEST_SKIP() << "a user service manager runs here; the advice is shown only without one";
  const Ref<TScheduler> lScheduler = Make<TScheduler>(QString(), QStringLiteral("korvalin"));
  TSchedulerDialogCore lCore(Ref<IScheduler>(lScheduler), TScheduleDialogMode::KorvalinMain, {}, fProgram,
                             QStringLiteral("Korvalin"), false, Host());
  lCore.Schedule().SetDefaults(cNow);
  lCore.SetCommandLine(QStringLiteral("/SCAN \"/srv\" /TEXT \"/srv/a.txt\""));
  TSchedulerCheck lCheck;
  const TSchedulerSaveResult lSaved = lCore.SaveTask(cNow, lCheck);
  ASSERT_TRUE(lSaved.Saved) << lSaved.Error.toStdString();
  // Lingering keeps a user's service manager running without a login session, which timers need in
  // order to fire while the user is logged out.
  EXPECT_TRUE(lSaved.Information.contains(QStringLiteral("loginctl enable-linger")));
  EXPECT_EQ(UnitFiles().size(), 2u);
}

TEST_F(SchedulerDialogCoreTest, ExportPathsAreCompletedToAFileName)
{
  // An existing folder, given without a trailing slash: it must be recognised as a folder and get
  // a file name, not an extension.
  const QString lFolder = fRoot.path();
  struct TCase
  {
    QString Typed;
    // Chooses the words of the default name: "Korvalin Export" for the main program, "Korvalin
    // File Search Export" for the search.
    TScheduleDialogMode Mode;
    // Supplies both the extension to append and the list of extensions accepted as typed.
    TScheduledExport Export;
    QString Expected;
  };
  // A trailing slash, as in "/srv/new/", asks for the default file name, while "/srv/report" is
  // taken as a file and becomes "/srv/report.xml.zip". For a text export "/srv/report.CSV" stays
  // as typed, capitals included, since its extension is accepted whatever the case. Blanks alone
  // give an empty path, not a default name.
  const TCase cCases[] = {
      {lFolder, TScheduleDialogMode::KorvalinMain, seExcel, lFolder + QStringLiteral("/Korvalin Export.xlsx")},
      {QStringLiteral("/srv/new/"), TScheduleDialogMode::KorvalinFileSearch, seText,
       QStringLiteral("/srv/new/Korvalin File Search Export.txt")},
      {QStringLiteral("/srv/report.CSV"), TScheduleDialogMode::KorvalinMain, seText, QStringLiteral("/srv/report.CSV")},
      {QStringLiteral("/srv/report"), TScheduleDialogMode::KorvalinMain, seXml, QStringLiteral("/srv/report.xml.zip")},
      {QStringLiteral("/srv/pie.png"), TScheduleDialogMode::KorvalinMain, sePieChart, QStringLiteral("/srv/pie.png")},
      {QStringLiteral("  "), TScheduleDialogMode::KorvalinMain, sePdf, QString()},
  };
  for (const TCase& lCase : cCases)
    EXPECT_EQ(TSchedulerDialogCore::CompleteExportPath(lCase.Typed, QStringLiteral("Korvalin"), lCase.Mode,
                                                       TSchedulerDialogCore::ExportDefaultExtension(lCase.Export),
                                                       TSchedulerDialogCore::ExportExtensions(lCase.Export)),
              lCase.Expected)
        << lCase.Typed.toStdString();
}
