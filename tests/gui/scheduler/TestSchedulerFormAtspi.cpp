// The scheduler dialog as an assistive program reads it: over AT-SPI, from another process
// (scripts/atspi-dump), on each of its pages, with two tasks in the list. Runs under
// scripts/run-on-atspi (label atspi).
#include "gui/scheduler/Qiv.UI.SchedulerForm.h"
#include "tests/gui/foundation/AtspiDump.h"
#include "tests/windows/scheduler/SchedulerDialogTestSupport.h"

#include <QTableView>

namespace {

// The roles of the controls a user operates; a line of one of them must carry a name.
bool IsControlRole(const QString& pRole)
{
  static const QStringList cRoles = {
      QStringLiteral("check box"),   QStringLiteral("radio button"), QStringLiteral("push button"),
      QStringLiteral("spin button"), QStringLiteral("combo box"),    QStringLiteral("text"),
      QStringLiteral("entry"),       QStringLiteral("list"),         QStringLiteral("table")};
  // The comparison is exact and case-sensitive, so a role outside the list, such as "label", is
  // not required to have a name.
  return cRoles.contains(pRole);
}

using SchedulerFormAtspi = SchedulerDialogFixture;

} // namespace

// Selects one page after another, reads the program's accessibility tree afresh for each, and
// checks it twice: no operable control may lack a name, and the controls expected on that page
// must be listed.
TEST_F(SchedulerFormAtspi, EveryControlOfEachPageIsNamedWithItsRole)
{
  // The tasks exist before the dialog is built, so the list page has a row 0 to select.
  for (const QString& lName : {QStringLiteral("alpha"), QStringLiteral("beta")})
    ASSERT_TRUE(fScheduler->CreateTask(TTaskCreationParameters::Create(
        lName, fProgram, QStringLiteral("/SCAN \"/srv/%1\" /TEXT \"/srv/%1.txt\"").arg(lName),
        TTriggerOptions::Create(TASK_TIME_TRIGGER_DAILY, QDate::currentDate().addDays(1), QTime(3, 0), 1, 0, 0, 0, 0, 0,
                                0, 0),
        {}, {}, TTaskRunLevel::NoAdmin)));
  const Ref<TSchedulerForm> lForm =
      Make<TSchedulerForm>(TScheduleDialogOptions::Create(TScheduleDialogMode::KorvalinMain,
                                                          QStringLiteral("/SCAN \"/srv/data\""), {}, {}, fProgram),
                           Ref<IScheduler>(fScheduler));
  lForm->show();
  // One known control for each page: finding it shows that the tree read is that of the selected
  // page and not of the one before.
  const struct
  {
    int Item;
    const char* Role;
    const char* Name;
  } cPages[] = {{siExport, "check box", "Excel file"},
                {siOptions, "text", "Path(s) to scan"},
                {siAdvanced, "check box", "Start without user interface"},
                {siCommandLine, "push button", "Copy to Clipboard"},
                {siSchedule, "radio button", "Daily"},
                {siListOfTasks, "push button", "Delete Task"}};
  for (const auto& lPage : cPages) {
    SCOPED_TRACE(lPage.Name);
    lForm->SelectOptionsPage(lPage.Item);
    if (lPage.Item == siListOfTasks)
      lForm->TasksList()->selectRow(0);
    QString lError;
    const QStringList lTree = AtspiTreeOfThisProgram(lError);
    // An empty tree would pass the loop below without checking a line, so the test ends here with
    // the reader's error.
    ASSERT_FALSE(lTree.isEmpty()) << qPrintable(lError);
    const QString lDump = lTree.join(QLatin1Char('\n'));
    for (const QString& lLine : lTree) {
      // The role is the text before the first tab, without its indentation: "  check box\tExcel
      // file" gives "check box".
      const QString lRole = lLine.trimmed().section(QLatin1Char('\t'), 0, 0);
      if (IsControlRole(lRole)) {
        // The name is looked for in all that follows the first tab; "  check box\t" leaves nothing
        // there and fails, with the whole tree printed.
        EXPECT_FALSE(lLine.section(QLatin1Char('\t'), 1).trimmed().isEmpty()) << qPrintable(lLine) << "\n"
                                                                              << qPrintable(lDump);
      }
    }
    EXPECT_TRUE(AtspiTreeLists(lTree, QString::fromLatin1(lPage.Role), QString::fromLatin1(lPage.Name)))
        << qPrintable(lDump);
    // The two dialog buttons must be listed whichever page is selected.
    EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("push button"), QStringLiteral("Save Task"))) << qPrintable(lDump);
    EXPECT_TRUE(AtspiTreeLists(lTree, QStringLiteral("push button"), QStringLiteral("Close"))) << qPrintable(lDump);
  }
  lForm->close();
}
