// The program's existing windows as an assistive program walks them: every interactive
// element that is shown has a role and a name.
#include "core/logging/Qiv.Dialogs.h"
#include "gui/foundation/Qiv.UI.About.h"
#include "gui/foundation/Qiv.UI.CheckBoxFileDialog.h"
#include "gui/foundation/Qiv.UI.InputQuery.h"
#include "gui/foundation/Qiv.UI.TaskDialog.h"
#include "tests/gui/foundation/AccessibleWalk.h"
#include "tests/gui/foundation/DialogSamples.h"

#include <QDialog>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One request serves each kind of query: both extra prompts, the check box text and two values are
// filled in whatever pKind is, so a kind that shows several fields finds a text for each. The
// prompts carry a mnemonic ampersand.
TInputQueryRequest AccessibleQuery(TInputQueryKind pKind)
{
  TInputQueryRequest lRequest;
  lRequest.Kind = pKind;
  lRequest.Caption = QStringLiteral("Query");
  lRequest.Prompt = QStringLiteral("&Value");
  lRequest.PasswordPrompt = QStringLiteral("&Password");
  lRequest.SecondPrompt = QStringLiteral("&Share");
  lRequest.CheckBoxPrompt = QStringLiteral("&Remember");
  lRequest.Values = {QStringLiteral("first"), QStringLiteral("second")};
  lRequest.Maximum = 100;
  return lRequest;
}

} // namespace

// Each window is built, shown and walked in turn. The walk reports how many interactive elements
// it met and a list of faults, and both are checked, because a walk that met nothing would also
// report no faults.
TEST(AccessibleWindowsTest, EveryInteractiveElementHasARoleAndAName)
{
  struct TCase
  {
    const char* Name;
    // A factory, not a finished window, so that a window exists only during its own turn of the
    // loop and is destroyed before the next one is made.
    std::function<std::unique_ptr<QDialog>()> Make;
    // A lower bound: a window may gain elements without breaking the test, but not fall below this
    // count.
    int MinimumInteractive;
  };
  // Returns a factory for the given kind. The inner lambda copies pKind, since the parameter is
  // gone by the time the loop calls the factory.
  const auto lQuery = [](TInputQueryKind pKind) {
    return [pKind] { return std::unique_ptr<QDialog>(new TInputQueryWindow(AccessibleQuery(pKind))); };
  };
  // Declared before the cases because the save dialog's factory holds a reference to it; the
  // folder has to exist until the loop has ended.
  const QTemporaryDir lEmptyFolder;
  ASSERT_TRUE(lEmptyFolder.isValid());
  const TCase cCases[] = {
      {"task dialog", [] { return std::unique_ptr<QDialog>(new TTaskDialogWindow(SampleTaskDialog())); }, 4},
      {"message box",
       [] {
         return std::unique_ptr<QDialog>(new TTaskDialogWindow(
             TDialog::MessageBoxProperties(QStringLiteral("Replace the report?"), QStringLiteral("It exists."),
                                           dtConfirmation, {dbYes, dbNo, dbCancel}, drNo)));
       },
       3},
      {"text query", lQuery(TInputQueryKind::Text), 3},
      {"integer query", lQuery(TInputQueryKind::Integer), 3},
      {"size query", lQuery(TInputQueryKind::Size), 3},
      {"date query", lQuery(TInputQueryKind::Date), 3},
      {"list query", lQuery(TInputQueryKind::List), 3},
      {"password query", lQuery(TInputQueryKind::Password), 3},
      {"user and password query", lQuery(TInputQueryKind::UserAndPassword), 4},
      {"credentials query", lQuery(TInputQueryKind::Credentials), 5},
      {"certificate query", lQuery(TInputQueryKind::Certificate), 8},
      {"three strings query", lQuery(TInputQueryKind::ThreeStrings), 6},
      {"date and time query",
       [] {
         // Starts from the plain date request and changes only the pickers, which raises the
         // expected minimum from 3 to 4.
         TInputQueryRequest lRequest = AccessibleQuery(TInputQueryKind::Date);
         lRequest.Pickers = TDatePickers::DateAndTime;
         return std::unique_ptr<QDialog>(new TInputQueryWindow(lRequest));
       },
       4},
      {"about window", [] { return std::unique_ptr<QDialog>(new TQivAboutForm); }, 5},
      {"save dialog with check boxes",
       [&lEmptyFolder] {
         // In an empty folder: the rows of another folder's files are not the dialog's.
         TQivSaveDialogProperties lProperties = TQivSaveDialogProperties::GraphicExport(QStringLiteral("chart"), true);
         lProperties.DefaultFolder = lEmptyFolder.path();
         auto lDialog = std::make_unique<TQIVCheckBoxSaveDialog>(nullptr, lProperties, nullptr);
         lDialog->RadioButtons() = {QStringLiteral("Append"), QStringLiteral("Replace")};
         lDialog->PrepareWindow();
         return std::unique_ptr<QDialog>(std::move(lDialog));
       },
       6},
  };
  for (const TCase& lCase : cCases) {
    SCOPED_TRACE(lCase.Name);
    const std::unique_ptr<QDialog> lWindow = lCase.Make();
    // Shown before the walk, which is about the elements a user can reach in an open window.
    lWindow->show();
    const TAccessibleWalk lWalk = WalkAccessibleWindow(lWindow.get());
    EXPECT_GE(lWalk.Interactive, lCase.MinimumInteractive);
    // On failure the faults are printed one to a line, under the name of the case from the trace.
    EXPECT_TRUE(lWalk.Faults.isEmpty()) << qPrintable(lWalk.Faults.join(QLatin1Char('\n')));
  }
}
